// The property sums of an equilibrium: the stoichiometric species take their
// properties from one evaluation of them all, and each must get exactly the
// values an evaluation of its own gives (their standard states do not depend
// on one another).
#include <gtest/gtest.h>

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

// The volumes of the gas constituents are those of the pressure trials: the
// gas evaluated at P0 -/+ 0.001 P0 at the equilibrium's fractions, bit for
// bit, whether the trials can take the standard parts of the reference
// evaluation (ln P alone depends on the pressure) or not (a constituent given
// a molar volume, whose standard state then has a pressure term of its own:
// 20 cm3/mol adds about 1e-4 of RT/P to its volume).
TEST(SystemProperties, GasVolumesAreThoseOfTheTrialEvaluations) {
    struct GasCase {
        Case c;
        double pressure;
        bool molar_volume;  // give the first gas constituent V0 = 20 cm3/mol
    };
    const std::vector<GasCase> cases = {
        {{"CO.dat", 1600.0, {{"C", 1.0}, {"O", 1.0}}}, 1.0, false},
        {{"CO.dat", 900.0, {{"C", 1.0}, {"O", 1.5}}}, 50.0, false},
        {{"CO.dat", 1600.0, {{"C", 1.0}, {"O", 1.0}}}, 1.0, true},
        {{"HO.dat", 1200.0, {{"H", 2.0}, {"O", 1.0}}}, 1.0, false},
        {{"CsI-Pham.dat", 1600.0, {{"Cs", 2.0}, {"I", 1.0}}}, 1.0, false},
    };
    for (const GasCase& g : cases) {
        SCOPED_TRACE(std::string(g.c.file) + " at " + std::to_string(g.c.t) + " K, " + std::to_string(g.pressure) +
                     " bar" + (g.molar_volume ? ", with a molar volume" : ""));
        if (test_support::load_datafile(g.c.file) != 0) GTEST_SKIP() << g.c.file << " absent or unreadable";
        const int32_t first = PHASE_FIRST(1), last = PHASE_LAST(1);
        ASSERT_LT(first, last) << "needs a gas phase";
        if (g.molar_volume) {
            VOLUME_TERM_COUNT(first) = 2;
            MOLAR_VOLUME(first) = 20.0;
        }
        ASSERT_TRUE(equilibrate(g.c));
        ASSERT_EQ(setc("P", 0, g.pressure), 0);
        int32_t zero = 0, err = 0;
        double vals[2] = {0.0, 0.0};
        TQCE(" ", 1, &zero, &zero, vals, &err);
        ASSERT_EQ(err, 0);
        ASSERT_GT(PHASE_AMOUNT(1), 0.0) << "the gas must be present";

        SUM_SYSTEM_PROPERTIES();
        std::vector<double> summed;
        for (int32_t i = first; i <= last; ++i) summed.push_back(SPECIES_PROPERTY(i, 5));

        const double P0 = CURRENT_PRESSURE, dp = 0.001 * P0;
        auto potentials_at = [&](double P) {
            EVAL_RANGE_COUNT = 1;
            EVAL_RANGE_FIRST(1) = first;
            EVAL_RANGE_LAST(1) = PHASE_END(1);
            EVAL_LIST_PHASE(1) = 1;
            EVAL_LIST_DERIVED_FIRST(1) = first;
            EVAL_PHASE = 1;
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
            double delta = high[k] - low[k];
            if (std::fabs(low[k]) > 1e13 * std::fabs(delta)) delta = 0.0;
            const double v = delta * 0.01 / (2.0 * dp);
            EXPECT_EQ(std::memcmp(&v, &summed[k], sizeof v), 0) << "species " << i << ": " << summed[k] << " vs " << v;
            // RT/P of an ideal gas (V/RT = 0.01/P in dm3/J), and more for the
            // constituent given a molar volume.
            const double ideal = 0.01 / P0;
            if (std::fabs(summed[k] - ideal) > 1e-6 * ideal) pressure_term = true;
        }
        EXPECT_EQ(pressure_term, g.molar_volume);
    }
}
