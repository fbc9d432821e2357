// Temperature targets and one-dimensional temperature maps against the phase
// boundaries of the independent program (reference/transitions.json, 1 atm).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calculation/calculation.hpp"
#include "calculation/calculation_control.hpp"
#include "minimiser/minimiser.hpp"
#include "exported_guard.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

std::string trimmed(std::string_view v) {
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    return std::string(v);
}

int32_t set_condition(const char* option, int32_t ip, int32_t ic, double value) {
    int32_t numcon = 0;
    int32_t err = 0;
    TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &ip, &ic, &value, &numcon, &err);
    return err;
}

int32_t component(const std::string& name) {
    int32_t index = 0;
    int32_t err = 0;
    TQINSC(name.c_str(), static_cast<int64_t>(name.size()), &index, &err);
    EXPECT_EQ(err, 0) << name;
    return index;
}

int32_t phase_named(std::string_view name) {
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p)
        if (trimmed(PHASE_NAMES(p).view()) == name) return p;
    return 0;
}

// Any instance of the phase (miscibility-gap copies count by base name).
// Loads the file and sets 1 atm (the pressure unit is bar) and the amounts.
bool load(const char* file, const std::vector<std::pair<std::string, double>>& amounts, double t) {
    if (test_support::load_datafile(file) != 0) return false;
    EXPECT_EQ(set_condition("T", 0, 0, t), 0);
    EXPECT_EQ(set_condition("P", 0, 0, 1.01325), 0);
    for (const auto& [element, n] : amounts) EXPECT_EQ(set_condition("IA", 0, component(element), n), 0);
    return true;
}

struct FormationCase {
    const char* file;
    std::vector<std::pair<std::string, double>> amounts;
    const char* phase;
    double estimate;   // K, below the boundary
    double reference;  // K, the reference's bisection (0.01 K)
};

// Boundaries where a phase forms on heating, on files whose equilibria agree
// with the reference (CsI-Pham.dat at Cs:I = 2:1, away from its faulty window
// at 1:1). The reference brackets each boundary to 0.01 K; the search stops
// on a residual of about 1e-9 in the phase's stability, which is far finer.
const std::vector<FormationCase>& formation_cases() {
    static const std::vector<FormationCase> cases = {
        {"AlMg-Liang.dat", {{"Al", 0.5}, {"Mg", 0.5}}, "LIQUID", 700.0, 729.9961},
        {"AlMg-Liang.dat", {{"Al", 0.5}, {"Mg", 0.5}}, "GAS", 1400.0, 1449.5195},
        {"CsI-Pham.dat", {{"Cs", 2.0}, {"I", 1.0}}, "gas_ideal", 940.0, 970.9961},
    };
    return cases;
}

TEST(PhaseMapTarget, TemperatureWherePhaseForms) {
    for (const FormationCase& k : formation_cases()) {
        SCOPED_TRACE(std::string(k.file) + " " + k.phase);
        if (!load(k.file, k.amounts, k.estimate)) GTEST_SKIP() << k.file << " absent";
        const int32_t p = phase_named(k.phase);
        ASSERT_NE(p, 0);
        ASSERT_EQ(set_condition("A", p - PHASE_INDEX_OFFSET, 0, 0.0), 0);
        int32_t ip = 0, ic = 0, err = 0;
        double vals[2] = {k.estimate, 0.0};
        try {
            TQCE("T", 1, &ip, &ic, vals, &err);
        } catch (const NotBuilt& e) {
            GTEST_SKIP() << e.what();
        }
        ASSERT_EQ(err, 0);
        EXPECT_NEAR(CURRENT_TEMPERATURE, k.reference, 0.05);
        std::printf("  %s %s forms at %.4f K (reference %.4f K)\n", k.file, k.phase, CURRENT_TEMPERATURE,
                    k.reference);
    }
}

struct MapCase {
    const char* file;
    std::vector<std::pair<std::string, double>> amounts;
    double from, to;
    // Reference boundaries in walk order: temperature and the phase that
    // forms (+) or vanishes (-) there.
    std::vector<std::pair<double, std::string>> boundaries;  // reference, K
};

TEST(PhaseMapTemperature, FindsTheReferenceTransitions) {
    const std::vector<MapCase> cases = {
        {"CO.dat", {{"C", 1.0}, {"O", 1.2}}, 300.0, 3000.0, {{1031.6211, "-C_Graphite(s)"}}},
        {"CO.dat", {{"C", 1.0}, {"O", 1.0}}, 300.0, 3000.0, {{2540.0352, "-C_Graphite(s)"}}},
        {"AlMg-Liang.dat",
         {{"Al", 0.5}, {"Mg", 0.5}},
         700.0,
         1600.0,
         {{729.9961, "+LIQUID"}, {735.0273, "-A12_ALMG"}, {1449.5195, "+GAS"}}},
    };
    for (const MapCase& k : cases) {
        SCOPED_TRACE(k.file);
        if (!load(k.file, k.amounts, k.from)) GTEST_SKIP() << k.file << " absent";
        int32_t ip = 0, ic = 0, err = 0, icont = 0;
        double vals[2] = {k.from, k.to};
        std::vector<double> found;
        try {
            TQMAP("TF", 2, &ip, &ic, vals, &icont, &err);
            ASSERT_EQ(err, 0);
            for (int32_t call = 0; call < 40 && icont != 0; ++call) {
                TQMAP("TN", 2, &ip, &ic, vals, &icont, &err);
                ASSERT_EQ(err, 0) << "call " << call;
                // Calls after the end point locate one boundary each.
                if (TARGET_KIND == 7) found.push_back(CURRENT_TEMPERATURE);
            }
        } catch (const NotBuilt& e) {
            GTEST_SKIP() << e.what();
        }
        EXPECT_EQ(icont, 0);
        for (double t : found) std::printf("  %s boundary at %.4f K\n", k.file, t);
        ASSERT_EQ(found.size(), k.boundaries.size());
        for (size_t i = 0; i < found.size(); ++i) EXPECT_NEAR(found[i], k.boundaries[i].first, 0.05) << i;
    }
}

}  // namespace
