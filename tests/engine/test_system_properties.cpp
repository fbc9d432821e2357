// The property sums of an equilibrium: the stoichiometric species take their
// properties from one evaluation of them all, and each must get exactly the
// values an evaluation of its own gives (their standard states do not depend
// on one another).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine_state.hpp"
#include "models/phase_evaluation.hpp"
#include "models/phase_properties.hpp"
#include "models/system_properties.hpp"
#include "properties/standard_state.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

struct Case {
    const char* file;
    double t;
    std::vector<std::pair<const char*, double>> amounts;
};

int32_t setc(const char* option, int32_t ic, double value) {
    int32_t ip = 0, numcon = 0, err = 0;
    TQSETC(option, static_cast<int64_t>(std::strlen(option)), &ip, &ic, &value, &numcon, &err);
    return err;
}

// The equilibrium of a case at 1 bar; false (with a failed assertion) when
// it cannot be set or calculated.
bool equilibrate(const Case& c) {
    EXPECT_EQ(setc("T", 0, c.t), 0);
    EXPECT_EQ(setc("P", 0, 1.0), 0);
    for (const auto& [name, amount] : c.amounts) {
        int32_t index = 0, err = 0;
        TQINSC(name, static_cast<int64_t>(std::strlen(name)), &index, &err);
        EXPECT_EQ(err, 0) << name;
        if (err != 0 || setc("IA", index, amount) != 0) return false;
    }
    int32_t zero = 0, err = 0;
    double vals[2] = {0.0, 0.0};
    TQCE(" ", 1, &zero, &zero, vals, &err);
    EXPECT_EQ(err, 0);
    return err == 0;
}

}  // namespace

TEST(SystemProperties, StoichiometricSpeciesTakeTheValuesOfTheirOwnEvaluation) {
    // Files with several stoichiometric species, magnetic ones among them
    // (ZrH-Dupin), and gas or solution phases beside them.
    const std::vector<Case> cases = {
        {"CsI-Pham.dat", 1600.0, {{"Cs", 2.0}, {"I", 1.0}}},
        {"ZrH-Dupin.dat", 1000.0, {{"Zr", 1.0}, {"H", 0.1}}},
        {"CO.dat", 1600.0, {{"C", 1.0}, {"O", 1.0}}},
        {"ClAlNa.dat", 1000.0, {{"Cl", 3.0}, {"Na", 1.0}, {"Al", 1.0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (test_support::load_datafile(c.file) != 0) GTEST_SKIP() << c.file << " absent or unreadable";
        ASSERT_TRUE(equilibrate(c));

        const int32_t first = FIRST_PURE_SPECIES, last = NUM_SPECIES;
        ASSERT_LT(first, last) << "needs several stoichiometric species";
        SUM_SYSTEM_PROPERTIES();
        std::vector<std::array<double, 5>> summed;
        for (int32_t i = first; i <= last; ++i)
            summed.push_back({SPECIES_PROPERTY(i, 1), SPECIES_PROPERTY(i, 2), SPECIES_PROPERTY(i, 3),
                              SPECIES_PROPERTY(i, 4), SPECIES_PROPERTY(i, 5)});
        for (int32_t i = first; i <= last; ++i) {
            EVALUATE_PHASE_PROPERTIES(0, i, i, 0);
            for (int32_t k = 1; k <= 5; ++k)
                EXPECT_EQ(SPECIES_PROPERTY(i, k), summed[static_cast<size_t>(i - first)][static_cast<size_t>(k - 1)])
                    << "species " << i << " property " << k;
        }
    }
}

// After an equilibrium the standard-state tables stand as a whole evaluation
// at its state point leaves them, STANDARD_G aside: within a calculation the
// restores skip that evaluation where every evaluation since the last whole
// one ran at the state point and the models' tables depend on it alone. An
// evaluation at another temperature ends that, as does the end of a
// calculation; a whole one at the state point brings it back. Sublattice
// phases with site-scaled rows are never taken as standing.
TEST(SystemProperties, TablesStandAsTheWholeEvaluationLeavesThem) {
    struct TableCase {
        Case c;
        bool standing;
    };
    const std::vector<TableCase> cases = {
        {{"WAuArO-1.dat", 1455.0, {{"W", 1.95}, {"Au", 1.0}, {"Ar", 2.0}, {"O", 10.0}}}, true},
        {{"CsI-Pham.dat", 1600.0, {{"Cs", 2.0}, {"I", 1.0}}}, true},
        {{"CO.dat", 1600.0, {{"C", 1.0}, {"O", 1.0}}}, true},
        {{"NobleMetals-Kaye.dat", 1973.0, {{"Mo", 0.3}, {"Pd", 0.4}, {"Ru", 0.3}}}, true},
        {{"ZrH-Dupin.dat", 1000.0, {{"Zr", 1.0}, {"H", 0.1}}}, false},
    };
    for (const TableCase& t : cases) {
        SCOPED_TRACE(t.c.file);
        if (test_support::load_datafile(t.c.file) != 0) GTEST_SKIP() << t.c.file << " absent or unreadable";
        ASSERT_TRUE(equilibrate(t.c));
        EXPECT_FALSE(STANDARD_STATE_WHOLE_AT_CURRENT_POINT()) << "after the calculation";

        auto tables = [] {
            std::vector<double> v;
            for (int32_t k = 1; k <= 13; ++k) v.push_back(GIBBS_T_FUNCTIONS(k));
            v.push_back(CURRENT_RT);
            int32_t terms = 0;
            for (int32_t p = 1; p <= NUM_SOLUTION_PHASES; ++p) {
                terms = std::max(terms, std::min<int32_t>(EXCESS_LAST(p), MAX_EXCESS_TERMS));
                v.push_back(PHASE_SITE_SCALE(p));
            }
            for (int32_t q = 1; q <= terms; ++q) v.push_back(EXCESS_TERM_VALUE(q));
            return v;
        };
        const auto after_equilibrium = tables();
        std::vector<double> standard_g;
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) standard_g.push_back(STANDARD_G(i));
        EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
        EXPECT_FALSE(STANDARD_STATE_WHOLE_AT_CURRENT_POINT()) << "outside a calculation";
        // As within a calculation.
        BEGIN_RANGE_REUSE();
        EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
        EXPECT_EQ(STANDARD_STATE_WHOLE_AT_CURRENT_POINT(), t.standing);
        const auto whole = tables();
        ASSERT_EQ(after_equilibrium.size(), whole.size());
        for (size_t k = 0; k < whole.size(); ++k)
            EXPECT_EQ(std::memcmp(&after_equilibrium[k], &whole[k], sizeof(double)), 0) << "table entry " << k;
        // The sums in full evaluate at trial temperatures and pressures.
        SUM_SYSTEM_PROPERTIES();
        const auto after_sums = tables();
        for (size_t k = 0; k < whole.size(); ++k)
            EXPECT_EQ(std::memcmp(&after_sums[k], &whole[k], sizeof(double)), 0) << "table entry " << k << " after the sums";

        if (t.standing) {
            // One species at another temperature, then the whole at the point.
            const double T0 = CURRENT_TEMPERATURE;
            CURRENT_TEMPERATURE = T0 + 0.1;
            EVALUATE_STANDARD_PROPERTIES(0, NUM_SPECIES, NUM_SPECIES);
            CURRENT_TEMPERATURE = T0;
            EXPECT_FALSE(STANDARD_STATE_WHOLE_AT_CURRENT_POINT());
            EVALUATE_STANDARD_PROPERTIES(0, 1, NUM_SPECIES);
            EXPECT_FALSE(STANDARD_STATE_WHOLE_AT_CURRENT_POINT()) << "a whole evaluation without the model parameters";
            EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
            EXPECT_TRUE(STANDARD_STATE_WHOLE_AT_CURRENT_POINT());
            // Evaluations of ranges at the point give the values again, also
            // where a standard Gibbs energy was changed since (the
            // minimiser adjusts some): those ranges are evaluated anew.
            const std::vector<double> fresh(&STANDARD_G(1), &STANDARD_G(1) + NUM_SPECIES);
            const int32_t first_phase = PHASE_LAST(1) >= PHASE_FIRST(1) ? 1 : 2;
            const int32_t ranges[2][2] = {{PHASE_FIRST(first_phase), PHASE_END(first_phase)}, {NUM_SPECIES, NUM_SPECIES}};
            for (const auto& r : ranges) {
                for (bool adjusted : {false, true}) {
                    if (adjusted) STANDARD_G(r[0]) += 1.0;
                    EVALUATE_STANDARD_PROPERTIES(3, r[0], r[1]);
                    for (int32_t i = 1; i <= NUM_SPECIES; ++i)
                        EXPECT_EQ(STANDARD_G(i), fresh[static_cast<size_t>(i - 1)]) << "species " << i;
                }
            }
            EXPECT_TRUE(STANDARD_STATE_WHOLE_AT_CURRENT_POINT());
        }
        END_RANGE_REUSE();
        EXPECT_FALSE(STANDARD_STATE_WHOLE_AT_CURRENT_POINT());
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) STANDARD_G(i) = standard_g[static_cast<size_t>(i - 1)];
    }
}

// The property evaluations of the absent phases run at trial temperatures and
// pressures and put back what they change of the phases they reach: after the
// sums every phase holds the fractions and amounts of the equilibrium.
TEST(SystemProperties, SumsLeaveEveryPhaseAsTheEquilibriumLeftIt) {
    const std::vector<Case> cases = {
        // Many absent phases of one model.
        {"PdRuTcMo.dat", 1600.0, {{"Mo", 0.25}, {"Pd", 0.25}, {"Ru", 0.25}, {"Tc", 0.25}}},
        // Sublattice phases, whose evaluation rebuilds their fractions.
        {"ZIRC-noSUBI.dat", 300.0, {{"O", 0.1}, {"Cr", 0.2}, {"Zr", 0.7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (test_support::load_datafile(c.file) != 0) GTEST_SKIP() << c.file << " absent or unreadable";
        ASSERT_TRUE(equilibrate(c));

        // Fraction and amount of each species, then the amount of each phase.
        auto state = [] {
            std::vector<double> v;
            for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
                v.push_back(MOLE_FRACTION(i));
                v.push_back(SPECIES_AMOUNT(i));
            }
            for (int32_t p = 1; p <= NUM_SOLUTION_PHASES; ++p) v.push_back(PHASE_AMOUNT(p));
            return v;
        };
        auto what = [](size_t k) {
            const auto n = static_cast<size_t>(2 * NUM_SPECIES);
            if (k >= n) return "amount of phase " + std::to_string(k - n + 1);
            return (k % 2 == 0 ? "fraction of species " : "amount of species ") + std::to_string(k / 2 + 1);
        };
        int32_t absent = 0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p)
            if (!(PHASE_AMOUNT(p) > 0.0) && PHASE_CALC_STATUS(p) > 0) ++absent;
        ASSERT_GE(absent, 2) << "needs several absent solution phases";
        const auto before = state();
        SUM_SYSTEM_PROPERTIES();
        const auto after = state();
        ASSERT_EQ(before.size(), after.size());
        for (size_t k = 0; k < before.size(); ++k)
            EXPECT_EQ(std::memcmp(&before[k], &after[k], sizeof(double)), 0) << what(k);
    }
}

// The volumes of the constituents of every solution phase present are those
// of its pressure trials: the phase evaluated at P0 -/+ dP at the
// equilibrium's fractions, bit for bit. The gas (dP = 0.001 P0) may take the
// standard parts of the reference evaluation (ln P alone depends on the
// pressure); a phase that is the same at every pressure may leave out its
// second trial. A constituent given a molar volume (20 cm3/mol) has a
// pressure term of its own and must be evaluated at both pressures: its
// volume then differs from RT/P (gas) or from 0 (other phases).
TEST(SystemProperties, VolumesAreThoseOfThePressureTrials) {
    struct VolumeCase {
        Case c;
        double pressure;
        int32_t molar_volume;  // 0 none, else the first constituent of the gas (1) or of the first other present phase (2)
    };
    const std::vector<VolumeCase> cases = {
        {{"CO.dat", 1600.0, {{"C", 1.0}, {"O", 1.0}}}, 1.0, 0},
        {{"CO.dat", 900.0, {{"C", 1.0}, {"O", 1.5}}}, 50.0, 0},
        {{"CO.dat", 1600.0, {{"C", 1.0}, {"O", 1.0}}}, 1.0, 1},
        {{"HO.dat", 1200.0, {{"H", 2.0}, {"O", 1.0}}}, 1.0, 0},
        {{"CsI-Pham.dat", 1600.0, {{"Cs", 2.0}, {"I", 1.0}}}, 1.0, 0},
        // A Redlich-Kister liquid; sublattice phases; a salt liquid.
        {{"WAuArO-1.dat", 1455.0, {{"W", 1.95}, {"Au", 1.0}, {"Ar", 2.0}, {"O", 10.0}}}, 1.0, 0},
        {{"WAuArO-1.dat", 1455.0, {{"W", 1.95}, {"Au", 1.0}, {"Ar", 2.0}, {"O", 10.0}}}, 30.0, 2},
        {{"ZIRC-noSUBI.dat", 300.0, {{"O", 0.1}, {"Cr", 0.2}, {"Zr", 0.7}}}, 1.0, 0},
        {{"ZIRC-noSUBI.dat", 300.0, {{"O", 0.1}, {"Cr", 0.2}, {"Zr", 0.7}}}, 1.0, 2},
        {{"ClAlNa.dat", 1000.0, {{"Cl", 3.0}, {"Na", 1.0}, {"Al", 1.0}}}, 1.0, 0},
    };
    for (const VolumeCase& v : cases) {
        SCOPED_TRACE(std::string(v.c.file) + " at " + std::to_string(v.c.t) + " K, " + std::to_string(v.pressure) +
                     " bar, molar volume " + std::to_string(v.molar_volume));
        if (test_support::load_datafile(v.c.file) != 0) GTEST_SKIP() << v.c.file << " absent or unreadable";
        ASSERT_TRUE(equilibrate(v.c));
        ASSERT_EQ(setc("P", 0, v.pressure), 0);
        auto calculate = [] {
            int32_t zero = 0, err = 0;
            double vals[2] = {0.0, 0.0};
            TQCE(" ", 1, &zero, &zero, vals, &err);
            return err;
        };
        ASSERT_EQ(calculate(), 0);
        int32_t given = 0;  // the phase whose first constituent has a molar volume
        for (int32_t p = v.molar_volume; p >= 1 && p <= NUM_SOLUTION_PHASES && given == 0; ++p)
            if (PHASE_AMOUNT(p) > 0.0) given = p;
        if (v.molar_volume != 0) {
            ASSERT_EQ(given == 1, v.molar_volume == 1) << "needs the phase present";
            VOLUME_TERM_COUNT(PHASE_FIRST(given)) = 2;
            MOLAR_VOLUME(PHASE_FIRST(given)) = 20.0;
            ASSERT_EQ(calculate(), 0);
            ASSERT_GT(PHASE_AMOUNT(given), 0.0) << "the phase must stay present";
        }

        SUM_SYSTEM_PROPERTIES();
        std::vector<std::vector<double>> summed(static_cast<size_t>(NUM_SOLUTION_PHASES) + 1);
        for (int32_t p = 1; p <= NUM_SOLUTION_PHASES; ++p)
            if (PHASE_AMOUNT(p) > 0.0)
                for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i)
                    summed[static_cast<size_t>(p)].push_back(SPECIES_PROPERTY(i, 5));

        const double P0 = CURRENT_PRESSURE;
        int32_t present = 0;
        for (int32_t p = 1; p <= NUM_SOLUTION_PHASES; ++p) {
            if (!(PHASE_AMOUNT(p) > 0.0)) continue;
            ++present;
            const int32_t first = PHASE_FIRST(p), last = PHASE_LAST(p);
            const double dp = p == 1 ? 0.001 * P0 : PRESSURE_STEP(P0);
            auto potentials_at = [&](double P) {
                EVAL_RANGE_COUNT = 1;
                EVAL_RANGE_FIRST(1) = first;
                EVAL_RANGE_LAST(1) = PHASE_END(p);
                EVAL_LIST_PHASE(1) = p;
                EVAL_LIST_DERIVED_FIRST(1) = first;
                EVAL_PHASE = p;
                CURRENT_PRESSURE = P;
                EVALUATE_PHASES(2, 2);
                std::vector<double> mu;
                for (int32_t i = first; i <= last; ++i) mu.push_back(CHEMICAL_POTENTIAL(i));
                return mu;
            };
            const auto low = potentials_at(P0 - dp), high = potentials_at(P0 + dp);
            CURRENT_PRESSURE = P0;
            bool pressure_term = false;
            for (int32_t i = first; i <= last; ++i) {
                const auto k = static_cast<size_t>(i - first);
                const double V = summed[static_cast<size_t>(p)][k];
                double delta = high[k] - low[k];
                if (std::fabs(low[k]) > 1e13 * std::fabs(delta)) delta = 0.0;
                const double trials = delta * 0.01 / (2.0 * dp);
                EXPECT_EQ(std::memcmp(&trials, &V, sizeof V), 0)
                    << "phase " << p << " species " << i << ": " << V << " vs " << trials;
                // V/RT = 0.01/P in dm3/J for an ideal gas.
                const double plain = p == 1 ? 0.01 / P0 : 0.0;
                if (std::fabs(V - plain) > 1e-6 * std::max(plain, 1e-12)) pressure_term = true;
            }
            EXPECT_EQ(pressure_term, p == given) << "phase " << p;
        }
        EXPECT_GE(present, 1);
    }
}
