// Thermal expansivity and bulk modulus of the phases of an equilibrium,
// against finite differences of the reported volume and against the
// volume data of a small file: V = V0 exp(alpha (T - 298.15)) with a
// Birch-Murnaghan pressure dependence with K' = 4 and K0 = 1e6 bar, so
// that alpha is 5e-5 1/K at every pressure.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

int32_t setc(const char* option, double value) {
    int32_t numcon = 0, err = 0, ip = 0, ic = option[0] == 'I' ? 1 : 0;
    TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &ip, &ic, &value, &numcon, &err);
    return err;
}

// Volume (dm3) of the solid at T and P, from a plain equilibrium.
double solid_volume(double T, double P) {
    EXPECT_EQ(setc("T", T), 0);
    EXPECT_EQ(setc("P", P), 0);
    int32_t ip = 0, ic = 0, err = 0;
    double vals[2] = {0.0, 0.0};
    TQCE(" ", 1, &ip, &ic, vals, &err);
    EXPECT_EQ(err, 0);
    std::vector<double> v(NSP, 0.0);
    ip = 2;
    TQGETR("V", 1, &ip, &ic, v.data(), &err);
    EXPECT_EQ(err, 0);
    return v[0];
}

TEST(VolumeDerivatives, ExpansivityAndBulkModulusAreStoredForTheResultTable) {
    int32_t err = 0;
    TQAHS(&err);
    int32_t unit = 10;
    const std::string path = std::string(EQUILIX_TEST_DATA_DIR) + "/volume_derivatives.dat";
    TQOPNA(path.c_str(), static_cast<int64_t>(path.size()), &unit, &err);
    ASSERT_EQ(err, 0);
    TQRFIL(&err);
    ASSERT_EQ(err, 0);
    int32_t closed = 0;
    TQCLOS(&unit, &closed);
    ASSERT_EQ(setc("IA", 1.0), 0);

    struct Case {
        double T, P;
    };
    for (const Case c : {Case{800.0, 100.0}, Case{1500.0, 5000.0}}) {
        SCOPED_TRACE(c.P);
        const double dT = 0.5, dP = 0.01 * c.P;
        const double warm = solid_volume(c.T + dT, c.P), cold = solid_volume(c.T - dT, c.P);
        const double high = solid_volume(c.T, c.P + dP), low = solid_volume(c.T, c.P - dP);
        const double V = solid_volume(c.T, c.P);
        const int32_t solid = 2 + PHASE_INDEX_OFFSET, gas = 1 + PHASE_INDEX_OFFSET;
        ASSERT_GT(V, 0.0);
        EXPECT_NEAR(THERMAL_EXPANSIVITY(solid), (warm - cold) / (2.0 * dT * V), 1e-9);
        EXPECT_NEAR(BULK_MODULUS(solid), -V * 2.0 * dP / (high - low), 1e-4 * BULK_MODULUS(solid));
        // From the data: d ln V/dT at constant P is alpha; K = K0 + 4 P -
        // (35/18) P^2/K0 to second order in P/K0 for this equation of state.
        EXPECT_NEAR(THERMAL_EXPANSIVITY(solid), 5e-5, 1e-9);
        EXPECT_NEAR(BULK_MODULUS(solid), 1e6 + 4.0 * c.P - 35.0 / 18.0 * c.P * c.P / 1e6, 2.0);
        // The absent gas has no values.
        EXPECT_EQ(THERMAL_EXPANSIVITY(gas), 0.0);
        EXPECT_EQ(BULK_MODULUS(gas), 0.0);
        // The derivatives evaluate the solid at trial temperatures and
        // pressures; the standard state is left at the equilibrium's own.
        EXPECT_EQ(GIBBS_T_FUNCTIONS(1), std::log(c.P));
        EXPECT_EQ(GIBBS_T_FUNCTIONS(4), std::log(c.T));
        EXPECT_DOUBLE_EQ(GIBBS_T_FUNCTIONS(12), c.P / (GAS_CONSTANT * c.T));
    }
}

}  // namespace
