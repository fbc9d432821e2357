// The Gibbs energy of a sublattice phase of two end members rebuilt from its
// data, and the bound that tells its inside search can find no other region.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "minimiser/numerics.hpp"
#include "models/models.hpp"
#include "properties/standard_state.hpp"
#include "test_support.hpp"

using namespace thermocore;

namespace {

// ln activity y dA + (1-y) dB - G_mix(y) of a mixture at potential sums pA, pB.
double ln_activity(const BinarySublatticeMixture& b, double pA, double pB, double y) {
    double muA = 0.0, muB = 0.0;
    b.potentials(y, muA, muB);
    return y * (pA - muA) + (1.0 - y) * (pB - muB);
}

// Largest ln activity over a grid in ln(y / (1 - y)), and whether the values
// on an even grid in y are concave (second differences of one sign).
struct Scan {
    double largest = -1e300;
    bool concave = true;
};
Scan scan(const BinarySublatticeMixture& b, double pA, double pB) {
    Scan s;
    constexpr int n = 20000;
    for (int k = 0; k <= n; ++k) {
        const double u = -40.0 + 80.0 * k / n;
        s.largest = std::max(s.largest, ln_activity(b, pA, pB, 1.0 / (1.0 + std::exp(-u))));
    }
    std::vector<double> f(n + 1);
    for (int k = 0; k <= n; ++k) f[k] = ln_activity(b, pA, pB, (k + 0.5) / (n + 1.0));
    for (int k = 1; k < n; ++k)
        if (f[k + 1] - 2.0 * f[k] + f[k - 1] > 1e-10) s.concave = false;
    return s;
}

BinarySublatticeMixture mixture(double c, std::vector<double> m) {
    BinarySublatticeMixture b;
    b.c = c;
    for (size_t v = 0; v < m.size(); ++v) b.m[v] = m[v];
    b.order = static_cast<int32_t>(m.size()) - 1;
    return b;
}

TEST(BinaryMixtureBound, AgreesWithAScanOfTheComposition) {
    struct Case {
        const char* what;
        BinarySublatticeMixture b;
        double pA, pB, bar;
        bool below;
    };
    const Case cases[] = {
        // Ideal: the largest ln activity at equal end members is c ln 2.
        {"ideal, bar above c ln 2", mixture(1.0, {}), 0.0, 0.0, 0.70, true},
        {"ideal, bar below c ln 2", mixture(1.0, {}), 0.0, 0.0, 0.69, false},
        {"ideal, three sites", mixture(3.0, {}), -2.0, -1.0, 0.5, false},
        {"ideal, three sites, lower potentials", mixture(3.0, {}), -5.0, -4.0, 0.5, true},
        // Regular solution: convex while L < 2c.
        {"regular, convex, low potentials", mixture(1.0, {1.9}), -2.0, -2.0, 0.5, true},
        {"regular, gap, low potentials", mixture(1.0, {2.1}), -2.0, -2.0, 0.5, false},
        {"regular, gap, far below", mixture(1.0, {6.0}), -30.0, -30.0, 0.5, false},
        {"attracting, end member above the bar", mixture(1.0, {-8.0}), 1.2, -40.0, 0.5, false},
        {"attracting, well below", mixture(1.0, {-8.0}), -3.0, -3.0, 0.5, true},
        // Sub-regular terms: an asymmetric gap near one end only.
        {"sub-regular with a gap", mixture(2.0 / 3.0, {0.48, -1.83}), -1.0, -1.0, 0.5, false},
        {"sub-regular, convex", mixture(3.0, {-14.2, -8.3}), -7.0, -7.0, 0.5, true},
        {"second order, gap away from the middle", mixture(1.0, {0.0, 0.0, 8.0}), -30.0, -30.0, 0.5, false},
        {"third order, convex", mixture(1.0, {0.5, 0.3, -0.2, 0.1}), -3.0, -2.5, 0.5, true},
        {"end member far above", mixture(1.0, {}), 300.0, -300.0, 0.5, false},
    };
    for (const Case& c : cases) {
        BinarySublatticeMixture b = c.b;
        EXPECT_EQ(binary_mixture_below(b, c.pA, c.pB, c.bar), c.below) << c.what;
        const Scan s = scan(b, c.pA, c.pB);
        // A bound claimed holds on the scan; one refused has a reason there.
        if (c.below) {
            EXPECT_TRUE(s.concave) << c.what;
            EXPECT_LT(s.largest, c.bar) << c.what;
        } else {
            EXPECT_TRUE(!s.concave || s.largest >= c.bar - 1e-3) << c.what;
        }
    }
}

// Convexity alone, as the continuation check asks it before searching a
// present phase from its corners: a mixture shown convex has no composition
// below the tangent plane where it stands.
TEST(BinaryMixtureBound, ConvexityAgreesWithAScan) {
    struct Case {
        const char* what;
        BinarySublatticeMixture b;
        bool convex;
    };
    const Case cases[] = {
        {"ideal", mixture(1.0, {}), true},
        {"regular below 2c", mixture(1.0, {1.9}), true},
        {"regular above 2c", mixture(1.0, {2.1}), false},
        {"strongly attracting", mixture(1.0, {-8.0}), true},
        {"sub-regular with a gap", mixture(2.0 / 3.0, {0.48, -1.83}), false},
        {"sub-regular, convex", mixture(3.0, {-14.2, -8.3}), true},
        {"second order, gap away from the middle", mixture(1.0, {0.0, 0.0, 8.0}), false},
        {"third order, convex", mixture(1.0, {0.5, 0.3, -0.2, 0.1}), true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(binary_mixture_convex(c.b), c.convex) << c.what;
        EXPECT_EQ(scan(c.b, 0.0, 0.0).concave, c.convex) << c.what;
    }
}

// The potentials the rebuilt mixture gives are those the phase evaluation
// gives, on every data-file phase it accepts, at temperatures that move the
// terms' signs (ZrH-Dupin's ZrH2 has a gap at 800 K and none at 1200 K).
TEST(BinaryMixtureBound, RebuiltPhasesMatchTheEvaluation) {
    const std::vector<std::pair<std::string, std::string>> files = {
        {"data", "ZrH-Dupin.dat"},    {"data", "CuFeC-Kang.dat"},   {"data", "ZIRC-noSUBI.dat"},
        {"data", "FeMnCaS-1.dat"},    {"data", "ZIRC-test64.dat"},  {"data", "AlMg-Liang.dat"},
        {"data", "NobleMetals-Kaye.dat"}, {"data-extra", "FeTiVO.dat"}};
    int32_t accepted = 0, zrh_phases = 0;
    for (const auto& [folder, file] : files) {
        if (test_support::load_datafile(file, folder) != 0) GTEST_SKIP() << "data-file " << file << " not readable";
        for (const double T : {800.0, 1200.0, 2000.0}) {
            CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
            CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
            CURRENT_RT = GAS_CONSTANT * T;
            for (int32_t q = 1; q <= NUM_SOLUTION_PHASES; ++q) IONIC_STOICHIOMETRY_SCALE(q) = 1.0;
            EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
            for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
                BinarySublatticeMixture b;
                if (!binary_sublattice_mixture(p, b)) continue;
                ++accepted;
                if (file == "ZrH-Dupin.dat") ++zrh_phases;
                const int32_t a = PHASE_FIRST(p);
                for (const double y : {1e-7, 0.03, 0.31, 0.5, 0.77, 0.999}) {
                    MOLE_FRACTION(a) = y;
                    MOLE_FRACTION(a + 1) = 1.0 - y;
                    COMPUTE_PHASE_POTENTIALS(p, 3);
                    double muA = 0.0, muB = 0.0;
                    b.potentials(y, muA, muB);
                    const std::string at = file + " " + PHASE_NAMES(p).view().data() + " T " + std::to_string(T) +
                                           " y " + std::to_string(y);
                    EXPECT_NEAR(muA, CHEMICAL_POTENTIAL(a), 1e-9 * (1.0 + std::fabs(muA))) << at;
                    EXPECT_NEAR(muB, CHEMICAL_POTENTIAL(a + 1), 1e-9 * (1.0 + std::fabs(muB))) << at;
                }
            }
        }
    }
    // bcc, ZrH and ZrH2 (delta and epsilon) of ZrH-Dupin at each temperature.
    EXPECT_GE(zrh_phases, 3 * 3);
    EXPECT_GE(accepted, zrh_phases);
}

}  // namespace
