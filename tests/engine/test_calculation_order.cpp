// A calculation gives the same answer whatever ran before it: the cases of a
// table run forward, backward and each after a reload agree exactly.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "test_support.hpp"
#include "thermocore.h"

namespace fs = std::filesystem;

namespace {

const std::string shared_data = std::string(EQUILIX_SHARED_DIR) + "/data/";

struct Case {
    double temperature;  // K
    double pressure;     // bar
    std::vector<std::pair<const char*, double>> amounts;  // mol of system components; empty: 1 of each
};

struct Outcome {
    int32_t err = 0;
    double g = 0.0;
    bool operator==(const Outcome& o) const { return err == o.err && g == o.g; }
};

int32_t load(const std::string& file) {
    int32_t err = 0;
    TQAHS(&err);
    int32_t quiet = 0;
    TQCIO("ERROR", 5, &quiet, &err);
    return test_support::load_datafile(file);
}

void set_condition(const char* option, int32_t component, double value) {
    int32_t phase = 0, numcon = 0, err = 0;
    TQSETC(option, static_cast<int64_t>(std::strlen(option)), &phase, &component, &value, &numcon, &err);
    EXPECT_EQ(err, 0) << option;
}

// One case after the conditions of the one before were removed as a program
// does between cases (the target only, TQREMC(-2)).
Outcome run(const Case& c) {
    int32_t n = -2, err = 0;
    TQREMC(&n, &err);
    set_condition("T", 0, c.temperature);
    set_condition("P", 0, c.pressure);
    int32_t ncomp = 0;
    TQNOSC(&ncomp, &err);
    if (c.amounts.empty()) {
        for (int32_t k = 1; k <= ncomp; ++k) set_condition("IA", k, 1.0);
    } else {
        for (const auto& [name, amount] : c.amounts) {
            int32_t k = 0;
            TQINSC(name, static_cast<int64_t>(std::strlen(name)), &k, &err);
            EXPECT_EQ(err, 0) << name;
            set_condition("IA", k, amount);
        }
    }
    Outcome o;
    int32_t ip = 0, ic = 0;
    double vals[2] = {0.0, 0.0}, g[2] = {0.0, 0.0};
    TQCE(" ", 1, &ip, &ic, vals, &o.err);
    if (o.err == 0) TQGETR("G", 1, &ip, &ic, g, &err);
    o.g = g[0];
    return o;
}

}  // namespace

TEST(CalculationOrder, ForwardBackwardAndAfterReloadAgree) {
    const std::string file = "ZIRC_no_liq_mod1.dat";
    if (!fs::exists(shared_data + file)) GTEST_SKIP() << "shared data-files not found";
    const double atm = 1.01325;
    // The pressure sweep of the reference results on this file (its case at
    // 2500 K, 0.01 atm failed after an earlier calculation), and one mol of
    // every component at 1000 K (which alternated between two answers).
    const std::vector<Case> cases = {
        {1000.0, 1.0, {}},
        {1600.0, 0.01 * atm, {{"O", 0.3}, {"Sn", 0.7}}},
        {3000.0, 1.0 * atm, {{"Zr", 0.95}, {"H", 0.05}}},
        {4000.0, 100.0 * atm, {{"Cr", 0.5}, {"Sn", 0.8}, {"O", 0.6}}},
        {2300.0, 0.01 * atm, {{"Nb", 1.0}, {"O", 0.3}, {"Sn", 0.7}}},
        {2500.0, 0.01 * atm, {{"O", 0.1}, {"Cr", 0.2}, {"Zr", 0.7}}},
        {3500.0, 100.0 * atm, {{"Cr", 0.5}, {"Sn", 0.8}, {"O", 0.6}}},
        {2800.0, 1.0 * atm, {{"Zr", 0.95}, {"H", 0.05}}},
        {3700.0, 100.0 * atm, {{"O", 0.3}, {"Sn", 0.7}}},
    };
    const std::size_t n = cases.size();
    std::vector<Outcome> reload(n), forward(n), backward(n);
    for (std::size_t k = 0; k < n; ++k) {
        ASSERT_EQ(load(file), 0);
        reload[k] = run(cases[k]);
    }
    ASSERT_EQ(load(file), 0);
    for (std::size_t k = 0; k < n; ++k) forward[k] = run(cases[k]);
    ASSERT_EQ(load(file), 0);
    for (std::size_t k = n; k-- > 0;) backward[k] = run(cases[k]);
    for (std::size_t k = 0; k < n; ++k) {
        SCOPED_TRACE("case " + std::to_string(k));
        EXPECT_EQ(reload[k].err, 0);
        EXPECT_EQ(forward[k].err, reload[k].err);
        EXPECT_EQ(forward[k].g, reload[k].g);
        EXPECT_EQ(backward[k].err, reload[k].err);
        EXPECT_EQ(backward[k].g, reload[k].g);
    }
}

// The composition searches of one stability test share the evaluations of
// identical phase copies at equal fractions (the restarts from the end
// members repeat them); nothing of that is kept from one temperature or
// composition to the next. PdRuTcMo holds several copies of each phase: a
// potential kept from another temperature moves where the searches of the
// absent copies end, and with it their activities.
namespace {

// Each case of a table calculated after a reload, then all forward, then all
// backward: G and the activity of every solution phase agree exactly.
void expect_order_free(const std::string& file, const std::vector<Case>& cases) {
    // G and the activity of every solution phase.
    const auto outcome = [](const Case& c) {
        const Outcome o = run(c);
        std::vector<double> v = {static_cast<double>(o.err), o.g};
        using namespace thermocore;
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) v.push_back(PHASE_ACTIVITY(p));
        return v;
    };
    const std::size_t n = cases.size();
    std::vector<std::vector<double>> reload(n), forward(n), backward(n);
    for (std::size_t k = 0; k < n; ++k) {
        ASSERT_EQ(load(file), 0);
        reload[k] = outcome(cases[k]);
    }
    ASSERT_EQ(load(file), 0);
    for (std::size_t k = 0; k < n; ++k) forward[k] = outcome(cases[k]);
    ASSERT_EQ(load(file), 0);
    for (std::size_t k = n; k-- > 0;) backward[k] = outcome(cases[k]);
    for (std::size_t k = 0; k < n; ++k) {
        SCOPED_TRACE("case " + std::to_string(k));
        EXPECT_EQ(reload[k][0], 0.0);
        EXPECT_EQ(forward[k], reload[k]);
        EXPECT_EQ(backward[k], reload[k]);
    }
}

}  // namespace

TEST(CalculationOrder, SharedEvaluationsDoNotOutliveTheirConditions) {
    const std::string file = "PdRuTcMo.dat";
    if (!fs::exists(shared_data + file)) GTEST_SKIP() << "shared data-files not found";
    expect_order_free(file, {
                                {1400.0, 1.0, {{"Mo", 0.25}, {"Pd", 0.25}, {"Ru", 0.25}, {"Tc", 0.25}}},
                                {1800.0, 1.0, {{"Mo", 0.25}, {"Pd", 0.25}, {"Ru", 0.25}, {"Tc", 0.25}}},
                                {1800.0, 1.0, {{"Mo", 0.6}, {"Pd", 0.1}, {"Ru", 0.2}, {"Tc", 0.1}}},
                                {1000.0, 1.0, {{"Mo", 0.1}, {"Pd", 0.5}, {"Ru", 0.3}, {"Tc", 0.1}}},
                            });
}

// The curvatures of a quadruplet liquid measured in the Newton passes of one
// calculation are not taken into the next one, taken at other conditions.
TEST(CalculationOrder, MeasuredCurvaturesDoNotOutliveTheirCalculation) {
    const std::string file = "CuFeC-Kang.dat";
    if (!fs::exists(shared_data + file)) GTEST_SKIP() << "shared data-files not found";
    const std::vector<std::pair<const char*, double>> each = {{"C", 1.0}, {"Fe", 1.0}, {"Cu", 1.0}};
    expect_order_free(file, {{1000.0, 1.0, each}, {1600.0, 1.0, each}, {1800.0, 1.0, each}, {1400.0, 1.0, each}});
}

// The ranks of assemblage rows are taken again where the same rows come
// back: oxides of W and the W-Au liquid in assemblages of one size but of
// other rows, in turn, give what each gives after a reload.
TEST(CalculationOrder, KeptAssemblageRanksFollowTheirRows) {
    const std::string file = "WAuArO-1.dat";
    if (!fs::exists(shared_data + file)) GTEST_SKIP() << "shared data-files not found";
    expect_order_free(file, {
                                {1455.0, 1.0, {{"W", 1.95}, {"Au", 1.0}, {"Ar", 2.0}, {"O", 10.0}}},
                                {1200.0, 1.0, {{"W", 1.0}, {"Au", 1.0}, {"Ar", 1.0}, {"O", 2.0}}},
                                {1000.0, 1.0, {{"W", 1.0}, {"Au", 0.5}, {"Ar", 1.0}, {"O", 2.5}}},
                                {1800.0, 1.0, {{"W", 2.0}, {"Au", 1.0}, {"Ar", 2.0}, {"O", 3.0}}},
                                {1455.0, 1.0, {{"W", 1.0}, {"Au", 2.0}, {"Ar", 0.5}, {"O", 1.0}}},
                            });
}

// Loading another system after a calculation, and a calculation that fails:
// nothing of the first system is read, no result is evaluated after the
// failure, and the first system calculates as before when loaded again.
TEST(CalculationOrder, NewSystemAfterACalculation) {
    if (!fs::exists(shared_data + "PdRuTcMo.dat")) GTEST_SKIP() << "shared data-files not found";
    ASSERT_EQ(load("PdRuTcMo.dat"), 0);
    const Outcome first = run({1000.0, 1.0, {}});
    EXPECT_EQ(first.err, 0);
    ASSERT_EQ(load("ZrFeKClNaFOLi.dat"), 0);
    EXPECT_NE(run({1000.0, 1.0, {}}).err, 0);
    ASSERT_EQ(load("PdRuTcMo.dat"), 0);
    EXPECT_TRUE(run({1000.0, 1.0, {}}) == first);
}

// A program's answers do not depend on whether it read the results: a
// TQCE then TQCEN through falling temperatures gives the same G at every
// point, and the same potentials at the end, bit for bit, whether or not
// the component potentials, the phase amounts and the phases' potentials
// were read after every point. Reading the component potentials once
// overwrote the minimiser's own potentials, which the next TQCEN starts
// from: ZIRC-noSUBI drifted from 740 K, CuFeC-Kang
// from the first step.
TEST(CalculationOrder, ReadingResultsDoesNotChangeTheNextContinuedCalculation) {
    struct Path {
        const char* file;
        std::vector<std::pair<const char*, double>> amounts;
        double from, step;
        int points;
    };
    const std::vector<Path> paths = {
        {"ZIRC-noSUBI.dat",
         {{"Cr", 2.0}, {"Fe", 4.0}, {"H", 4.0}, {"Nb", 0.5}, {"Ni", 2.0}, {"Sn", 2.0}, {"Zr", 0.5}},
         800.0, -10.0, 8},
        {"CuFeC-Kang.dat", {{"C", 1.0}, {"Fe", 1.0}, {"Cu", 1.0}}, 1400.0, -50.0, 3},
    };
    auto getr = [](const char* option, int32_t ip, int32_t ix, double* out) {
        int32_t err = 0;
        TQGETR(option, static_cast<int64_t>(std::strlen(option)), &ip, &ix, out, &err);
        return err;
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.file);
        if (!fs::exists(shared_data + path.file)) GTEST_SKIP() << "shared data-files not found";
        std::vector<double> g[2], mu[2];
        for (int read = 0; read < 2; ++read) {
            ASSERT_EQ(load(path.file), 0);
            int32_t err = 0, ncomp = 0, nphase = 0;
            TQNOSC(&ncomp, &err);
            TQNOP(&nphase, &err);
            for (const auto& [name, amount] : path.amounts) {
                int32_t k = 0;
                TQINSC(name, static_cast<int64_t>(std::strlen(name)), &k, &err);
                ASSERT_EQ(err, 0) << name;
                set_condition("IA", k, amount);
            }
            set_condition("P", 0, 1.0);
            for (int k = 0; k < path.points; ++k) {
                set_condition("T", 0, path.from + path.step * k);
                int32_t ip = 0, ic = 0;
                double vals[2] = {0.0, 0.0};
                if (k == 0) TQCE(" ", 1, &ip, &ic, vals, &err);
                else TQCEN(" ", 1, &ip, &ic, vals, &err);
                ASSERT_EQ(err, 0) << "point " << k;
                double v[400] = {};
                ASSERT_EQ(getr("G", 0, 0, v), 0);
                g[read].push_back(v[0]);
                if (read == 1) {
                    EXPECT_EQ(getr("MU", 0, -1, v), 0);
                    EXPECT_EQ(getr("A", -1, 0, v), 0);
                    for (int32_t p = 1; p <= nphase; ++p) EXPECT_EQ(getr("MU", p, -1, v), 0);
                }
            }
            double v[400] = {};
            ASSERT_EQ(getr("MU", 0, -1, v), 0);
            mu[read].assign(v, v + ncomp);
        }
        for (std::size_t k = 0; k < g[0].size(); ++k) EXPECT_EQ(g[1][k], g[0][k]) << "point " << k;
        EXPECT_EQ(mu[1], mu[0]);
    }
}
