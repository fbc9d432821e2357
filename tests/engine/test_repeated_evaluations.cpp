// Evaluations the minimiser asks for again at unchanged inputs: the kept
// potentials of a phase evaluation (phase_potentials_again) and the
// potentials of the basis species at the end of the basis estimate
// (COMPUTE_ELEMENT_POTENTIALS_AGAIN). Each must give what a fresh
// evaluation gives, and must evaluate afresh as soon as anything it read
// changed.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "minimiser/minimiser.hpp"
#include "models/excess.hpp"
#include "models/models.hpp"
#include "properties/standard_state.hpp"
#include "test_support.hpp"

using namespace thermocore;

namespace {

constexpr double kT = 1455.0;

std::vector<uint64_t> bits_of(const double* v, int32_t n) {
    std::vector<uint64_t> out;
    for (int32_t k = 0; k < n; ++k) out.push_back(std::bit_cast<uint64_t>(v[k]));
    return out;
}

// WAuArO-1 at 1455 K: its Redlich-Kister mixture at a composition of all
// its constituents.
class RepeatedEvaluation : public ::testing::Test {
public:
    int32_t p = 0;
    int32_t f = 0, n = 0;

    void SetUp() override {
        if (test_support::load_datafile("WAuArO-1.dat") != 0) GTEST_SKIP() << "data-file WAuArO-1.dat not readable";
        at_temperature(kT);
        for (int32_t q = FIRST_PHASE_INDEX; q <= NUM_SOLUTION_PHASES && p == 0; ++q)
            if (MODEL_CODE(q).begins_with(" RKMP") && PHASE_END(q) > PHASE_FIRST(q)) p = q;
        if (p == 0) GTEST_SKIP() << "no Redlich-Kister mixture of two constituents";
        f = PHASE_FIRST(p);
        n = PHASE_END(p) - f + 1;
        set_fractions();
    }

    void set_fractions() {
        for (int32_t k = 0; k < n; ++k) MOLE_FRACTION(f + k) = (k + 1.0) / (n * (n + 1) / 2.0);
    }

    static void at_temperature(double t) {
        CURRENT_TEMPERATURE = EVAL_TEMPERATURE = t;
        CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
        CURRENT_RT = GAS_CONSTANT * t;
        EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    }

    void keep() {
        begin_kept_potentials(p);
        COMPUTE_PHASE_POTENTIALS(p, 3);
        end_kept_potentials(p, 3);
    }

    std::vector<uint64_t> potentials() const { return bits_of(CHEMICAL_POTENTIAL.ptr(f), n); }
    // The work areas an evaluation of the mixture leaves.
    std::vector<uint64_t> work_areas() const {
        std::vector<uint64_t> w = bits_of(EXCESS_FRACTION.ptr(f), n);
        const std::vector<uint64_t> partial = bits_of(EXCESS_PARTIAL.ptr(f), n);
        w.insert(w.end(), partial.begin(), partial.end());
        return w;
    }
    void scribble_potentials() {
        for (int32_t k = 0; k < n; ++k) CHEMICAL_POTENTIAL(f + k) = 1e300;
    }
    // Evaluates the mixture with `evaluate` at its first two fractions
    // exchanged, then puts the fractions back.
    void evaluate_elsewhere(void (*evaluate)(int32_t, int32_t)) {
        const double x0 = MOLE_FRACTION(f), x1 = MOLE_FRACTION(f + 1);
        std::swap(MOLE_FRACTION(f), MOLE_FRACTION(f + 1));
        evaluate(p, 3);
        MOLE_FRACTION(f) = x0;
        MOLE_FRACTION(f + 1) = x1;
    }
};

TEST_F(RepeatedEvaluation, UnchangedInputsGiveTheKeptEvaluationBack) {
    keep();
    const auto mu = potentials();
    const auto work = work_areas();
    scribble_potentials();
    phase_potentials_again(p, 4);  // modes 3 and 4 evaluate the mixture alike
    EXPECT_EQ(potentials(), mu);
    EXPECT_EQ(work_areas(), work);
}

// After each change the result must be that of a fresh evaluation, work
// areas included: a kept evaluation taken there would leave the potentials
// or the work areas of other inputs.
TEST_F(RepeatedEvaluation, AnyChangedInputEvaluatesAfresh) {
    struct Change {
        const char* what;
        std::function<void(RepeatedEvaluation&)> apply;
    };
    const std::vector<Change> changes = {
        {"a fraction by one ulp",
         [](RepeatedEvaluation& t) { MOLE_FRACTION(t.f) = std::nextafter(MOLE_FRACTION(t.f), 1.0); }},
        {"a standard value", [](RepeatedEvaluation& t) { STANDARD_G(t.f + 1) += 1e-3; }},
        {"the temperature", [](RepeatedEvaluation&) { at_temperature(kT + 1.0); }},
        {"another evaluation at other fractions",
         [](RepeatedEvaluation& t) { t.evaluate_elsewhere(COMPUTE_PHASE_POTENTIALS); }},
        {"the excess part alone at other fractions",
         [](RepeatedEvaluation& t) { t.evaluate_elsewhere(COMPUTE_EXCESS_GIBBS); }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.what);
        at_temperature(kT);
        set_fractions();
        keep();
        c.apply(*this);
        scribble_potentials();
        phase_potentials_again(p, 4);
        const auto mu = potentials();
        const auto work = work_areas();
        COMPUTE_PHASE_POTENTIALS(p, 4);
        EXPECT_EQ(mu, potentials());
        EXPECT_EQ(work, work_areas());
    }
}

// A basis of one-element species, two of them constituents of the mixture:
// the potentials of the basis species take an evaluation of the mixture.
class BasisPotentials : public RepeatedEvaluation {
protected:
    double amounts[MAX_COMPONENTS + 1] = {};
    int32_t in_mixture = 0;  // a component whose basis species is in the mixture

    void SetUp() override {
        RepeatedEvaluation::SetUp();
        if (IsSkipped()) return;
        NUM_FIXED_POTENTIALS = 0;
        FIRST_FREE_COMPONENT = 1;
        NUM_MINIMISER_COMPONENTS = NUM_ELEMENTS;
        for (int32_t i = 1; i <= NUM_SPECIES; ++i)
            for (int32_t j = 1; j <= NUM_ELEMENTS; ++j) MINIMISER_STOICHIOMETRY(i, j) = MODEL_STOICHIOMETRY(i, j);
        int32_t mixed = 0;
        for (int32_t k = 1; k <= NUM_ELEMENTS; ++k) {
            BASIS_SPECIES(k) = 0;
            // Constituents of the mixture first, then any species.
            for (int32_t pass = 0; pass < 2 && BASIS_SPECIES(k) == 0; ++pass) {
                for (int32_t i = pass == 0 ? f : 1; i <= (pass == 0 ? PHASE_END(p) : NUM_SPECIES); ++i) {
                    bool only_k = MINIMISER_STOICHIOMETRY(i, k) != 0.0;
                    for (int32_t j = 1; j <= NUM_ELEMENTS && only_k; ++j)
                        only_k = j == k || MINIMISER_STOICHIOMETRY(i, j) == 0.0;
                    if (!only_k) continue;
                    BASIS_SPECIES(k) = i;
                    if (pass == 0) {
                        ++mixed;
                        in_mixture = k;
                    }
                    break;
                }
            }
            if (BASIS_SPECIES(k) == 0) GTEST_SKIP() << "no species of element " << k << " alone";
            amounts[k] = 0.5 + 0.25 * k;
        }
        if (mixed < 2) GTEST_SKIP() << "fewer than two basis species in the mixture";
    }

    std::vector<uint64_t> element_potentials() const {
        return bits_of(ELEMENT_POTENTIAL.ptr(1), NUM_MINIMISER_COMPONENTS);
    }
};

TEST_F(BasisPotentials, AgainAtTheNotedAmountsSolvesAsAFreshCall) {
    COMPUTE_ELEMENT_POTENTIALS(amounts);
    const auto fresh = element_potentials();
    COMPUTE_ELEMENT_POTENTIALS_NOTED(amounts);
    COMPUTE_ELEMENT_POTENTIALS_AGAIN(amounts);
    EXPECT_EQ(element_potentials(), fresh);
}

// The end of the estimate may cut a small basis amount: the potentials of
// the basis species are those of the new amounts then.
TEST_F(BasisPotentials, AgainAtOtherAmountsEvaluatesAfresh) {
    double cut[MAX_COMPONENTS + 1];
    for (int32_t k = 0; k <= MAX_COMPONENTS; ++k) cut[k] = amounts[k];
    cut[in_mixture] *= 0.5;
    COMPUTE_ELEMENT_POTENTIALS(cut);
    const auto fresh = element_potentials();
    COMPUTE_ELEMENT_POTENTIALS_NOTED(amounts);
    COMPUTE_ELEMENT_POTENTIALS_AGAIN(cut);
    EXPECT_EQ(element_potentials(), fresh);
}

}  // namespace

namespace {

// Successive equilibria at one temperature and pressure start from the
// standard state the last whole evaluation left; each must end where an
// equilibrium after a fresh load ends, whatever ran in between: another
// temperature, or the heat capacity read (trial evaluations at other
// points outside the calculation).
struct EquilibriumCase {
    const char* file;
    double temperature;
    std::vector<std::pair<std::string, double>> amounts;
};

class RepeatedEquilibria : public ::testing::TestWithParam<EquilibriumCase> {
public:
    void SetUp() override {
        if (test_support::load_datafile(GetParam().file) != 0)
            GTEST_SKIP() << "data-file " << GetParam().file << " not readable";
        load();
    }

    static void load() {
        ASSERT_EQ(test_support::load_datafile(GetParam().file), 0);
        for (const auto& [name, value] : GetParam().amounts) {
            int32_t index = 0, err = 0, zero = 0, numcon = 0;
            double v = value;
            TQINSC(name.c_str(), static_cast<int64_t>(name.size()), &index, &err);
            ASSERT_EQ(err, 0) << name;
            TQSETC("IA", 2, &zero, &index, &v, &numcon, &err);
            ASSERT_EQ(err, 0) << name;
        }
    }

    // G, then the amount and activity of every species, as bits.
    static std::vector<uint64_t> equilibrium(double t) {
        int32_t zero = 0, err = 0, numcon = 0;
        TQSETC("T", 1, &zero, &zero, &t, &numcon, &err);
        double vals[2] = {0.0, 0.0};
        TQCE(" ", 1, &zero, &zero, vals, &err);
        EXPECT_EQ(err, 0);
        std::vector<double> out(1, 0.0);
        TQGETR("G", 1, &zero, &zero, out.data(), &err);
        EXPECT_EQ(err, 0);
        for (int32_t s = 1; s <= NUM_SPECIES; ++s) {
            out.push_back(SPECIES_AMOUNT(s));
            out.push_back(SPECIES_ACTIVITY(s));
        }
        return bits_of(out.data(), static_cast<int32_t>(out.size()));
    }
};

TEST_P(RepeatedEquilibria, EndWhereAFreshLoadEnds) {
    const double t = GetParam().temperature, other = t - 300.0;
    const std::vector<uint64_t> fresh_other = equilibrium(other);
    load();
    const std::vector<uint64_t> fresh = equilibrium(t);
    EXPECT_EQ(equilibrium(t), fresh) << "again at once";
    EXPECT_EQ(equilibrium(other), fresh_other) << "at another temperature";
    EXPECT_EQ(equilibrium(t), fresh) << "after another temperature";
    int32_t zero = 0, err = 0;
    double cp = 0.0;
    TQGETR("CP", 2, &zero, &zero, &cp, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(equilibrium(t), fresh) << "after the heat capacity was read";
}

INSTANTIATE_TEST_SUITE_P(Files, RepeatedEquilibria,
                         ::testing::Values(EquilibriumCase{"CO.dat", 1600.0, {{"C", 1.0}, {"O", 1.0}}},
                                           EquilibriumCase{"WAuArO-1.dat", 1455.0,
                                                           {{"W", 1.95}, {"Au", 1.0}, {"Ar", 2.0}, {"O", 10.0}}}),
                         [](const auto& info) { return info.index == 0 ? "CO" : "WAuArO"; });

}  // namespace
