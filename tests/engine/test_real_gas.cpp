// Second virial coefficients, pure-gas fugacities and volumes of the thirteen
// named gases, the high-pressure equation and the mixing rule.
// Reference virial coefficients: Dymond-Smith / IAPWS tables.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine_state.hpp"
#include "properties/real_gas.hpp"
#include "properties/water_eos.hpp"

using namespace thermocore;

namespace {

constexpr double R = 8.31451;
constexpr double R_BAR = 83.1451;  // cm3 bar/(mol K)

void set_state(double T, double P) {
    GAS_CONSTANT = R;
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
    CURRENT_PRESSURE = EVAL_PRESSURE = P;
    CURRENT_RT = R * T;
}

// Every named gas present as species k of the gas phase; water's G0/RT 0.
void all_gases_present() {
    for (int k = 1; k <= NUM_NAMED_GASES; ++k) GAS_SPECIES_INDEX(k) = k;
    STANDARD_G(1) = 0.0;
}

double lnf(int gas, double T, double P) {
    set_state(T, P);
    COMPUTE_WATER_SATURATION();
    return GAS_LN_FUGACITY(gas);
}

double compressibility(int gas) { return GAS_VOLUME_TERM(gas) * CURRENT_PRESSURE / 0.01; }

void name_species(int i, const char* name) {
    SPECIES_NAMES(i).blank();
    SPECIES_NAMES(i) = name;
}

}  // namespace

// ---------------------------------------------------------------------------
// Second virial coefficients

TEST(TsonopoulosVirial, PureGasesAgainstTables) {
    // Tc (K), Pc (bar), omega, Vc (cm3/mol) in CONSTITUENT_DATA 8, 7, 5, 9.
    const double data[5][4] = {{126.2, 33.98, 0.037, 89.2},   {304.13, 73.77, 0.225, 94.0}, {647.1, 220.64, 0.344, 56.0},
                               {150.69, 48.63, -0.002, 74.6}, {190.56, 45.99, 0.011, 98.6}};
    for (int i = 0; i < 5; ++i) {
        CONSTITUENT_DATA(i + 1, 8) = data[i][0];
        CONSTITUENT_DATA(i + 1, 7) = data[i][1];
        CONSTITUENT_DATA(i + 1, 5) = data[i][2];
        CONSTITUENT_DATA(i + 1, 9) = data[i][3];
    }
    const struct {
        int species;
        double T, B, tol;  // cm3/mol
    } cases[] = {
        {1, 300.0, -4.5, 1.5},    {1, 400.0, 9.0, 1.5},    {1, 500.0, 16.9, 1.5},
        {2, 300.0, -121.0, 4.0},  {2, 400.0, -61.0, 3.0},  {2, 500.0, -30.0, 3.0},
        // Water is polar; the correlation has no polar term and is 15-20 % low.
        {3, 373.15, -452.0, 90.0}, {3, 500.0, -186.0, 37.0}, {3, 600.0, -114.0, 23.0},
        // Argon and methane: the simple fluids the correlation's first function
        // is fitted to, reproduced to about 1 cm3/mol.
        {4, 200.0, -47.4, 1.5},   {4, 300.0, -15.8, 1.5},  {4, 400.0, -1.0, 1.5},
        {5, 300.0, -42.8, 1.5},   {5, 400.0, -15.5, 1.5},
    };
    for (const auto& c : cases) {
        const double P = 2.0;
        const double term = COMPUTE_TSONOPOULOS_VIRIAL(c.species, c.species, P, c.T);
        EXPECT_NEAR(term * R_BAR * c.T / P, c.B, c.tol) << c.species << " " << c.T;
    }
}

TEST(TsonopoulosVirial, PairRulesAndMissingData) {
    auto set = [](int i, double tc, double pc, double w, double vc) {
        CONSTITUENT_DATA(i, 8) = tc;
        CONSTITUENT_DATA(i, 7) = pc;
        CONSTITUENT_DATA(i, 5) = w;
        CONSTITUENT_DATA(i, 9) = vc;
    };
    set(1, 304.13, 73.77, 0.225, 94.0);
    set(2, 304.13, 73.77, 0.225, 94.0);  // a copy of species 1
    set(3, 0.0, 0.0, 0.0, 0.0);          // no critical data
    set(4, 0.0, 50.0, 0.1, 80.0);        // no critical temperature
    set(5, 190.6, 46.0, 0.011, 0.0);     // no critical volume
    set(6, 190.6, 0.0, 0.011, 99.0);     // no critical pressure
    const double pure = COMPUTE_TSONOPOULOS_VIRIAL(1, 1, 10.0, 400.0);
    // Combining rules reduce to the pure term for two identical species.
    EXPECT_NEAR(COMPUTE_TSONOPOULOS_VIRIAL(1, 2, 10.0, 400.0), pure, 1e-14);
    // A member without critical temperature gives the other's pure term.
    EXPECT_DOUBLE_EQ(COMPUTE_TSONOPOULOS_VIRIAL(1, 3, 10.0, 400.0), pure);
    EXPECT_DOUBLE_EQ(COMPUTE_TSONOPOULOS_VIRIAL(4, 1, 10.0, 400.0), pure);
    EXPECT_EQ(COMPUTE_TSONOPOULOS_VIRIAL(3, 4, 10.0, 400.0), 0.0);
    EXPECT_EQ(COMPUTE_TSONOPOULOS_VIRIAL(6, 6, 10.0, 400.0), 0.0);
    // Pair with one missing critical volume still counts the other's.
    EXPECT_NE(COMPUTE_TSONOPOULOS_VIRIAL(1, 5, 10.0, 400.0), 0.0);
    set(1, 304.13, 73.77, 0.225, 0.0);
    EXPECT_EQ(COMPUTE_TSONOPOULOS_VIRIAL(1, 5, 10.0, 400.0), 0.0);  // no volumes at all
    // Linear in the pressure.
    EXPECT_NEAR(COMPUTE_TSONOPOULOS_VIRIAL(2, 2, 20.0, 400.0), 2.0 * COMPUTE_TSONOPOULOS_VIRIAL(2, 2, 10.0, 400.0),
                1e-15);
}

// ---------------------------------------------------------------------------
// Pure gases

TEST(PureGases, IdealAtLowPressure) {
    all_gases_present();
    for (double T : {500.0, 1000.0, 1500.0}) {
        for (int gas : {2, 3, 4, 5, 6, 7, 9, 11, 12, 13}) {
            const double P = 1e-3;
            EXPECT_NEAR(lnf(gas, T, P), std::log(P), 1e-3) << gas << " " << T;
            EXPECT_NEAR(compressibility(gas), 1.0, 1e-3) << gas << " " << T;
        }
        // SO2 and H2S: fits from 1 bar upwards, exact at 1 bar.
        for (int gas : {8, 10}) EXPECT_NEAR(lnf(gas, T, 1.0), 0.0, 1e-12) << gas;
    }
    // Water follows the ideal pressure dependence and volume.
    const double l1 = lnf(1, 500.0, 1e-3);
    const double l2 = lnf(1, 500.0, 1e-2);
    EXPECT_NEAR(l2 - l1, std::log(10.0), 1e-3);
    EXPECT_NEAR(compressibility(1), 1.0, 1e-3);
}

TEST(PureGases, IdealWindows) {
    all_gases_present();
    const struct {
        int gas;
        double T, P;
    } ideal[] = {{8, 300.0, 100.0}, {8, 250.0, 20.0}, {10, 1900.0, 3000.0}, {10, 300.0, 50.0},
                 {11, 800.0, 4999.0}, {12, 300.0, 10.0}, {13, 2000.0, 1000.0}};
    for (const auto& c : ideal) {
        EXPECT_DOUBLE_EQ(lnf(c.gas, c.T, c.P), std::log(c.P)) << c.gas;
        EXPECT_DOUBLE_EQ(GAS_VOLUME_TERM(c.gas), 0.01 / c.P) << c.gas;
    }
    // Just outside: no longer ideal.
    EXPECT_NE(lnf(8, 300.0, 101.0), std::log(101.0));
    EXPECT_NE(lnf(10, 300.0, 51.0), std::log(51.0));
    // N2, NH3, Ar at 5000 bar and more: a function of T only.
    for (int gas : {11, 12, 13}) EXPECT_DOUBLE_EQ(lnf(gas, 350.0, 5000.0), lnf(gas, 350.0, 20000.0)) << gas;
    EXPECT_NEAR(lnf(11, 350.0, 6000.0), (63.916 * 350.0 - 80094.0 + 13616.0 * std::log(350.0)) / (R * 350.0), 1e-12);
}

TEST(PureGases, SecondVirialFromHardSphereEquation) {
    all_gases_present();
    const struct {
        int gas;
        double T, B, tol;
    } cases[] = {{2, 500.0, -30.0, 4.0}, {3, 400.0, -15.5, 3.0}, {3, 500.0, -0.5, 6.0}};
    for (const auto& c : cases) {
        const double P = 1.0;
        set_state(c.T, P);
        COMPUTE_WATER_SATURATION();
        EXPECT_NEAR((compressibility(c.gas) - 1.0) * R_BAR * c.T / P, c.B, c.tol) << c.gas << " " << c.T;
        EXPECT_NEAR((GAS_LN_FUGACITY(c.gas) - std::log(P)) * R_BAR * c.T / P, c.B, c.tol) << c.gas;
    }
}

TEST(PureGases, FugacityAndVolumeAreConsistent) {
    // d ln f / dP = Z/P = 100 * volume term, in every branch of every gas.
    all_gases_present();
    const struct {
        int gas;
        double T, P, tol;
    } cases[] = {
        {1, 500.0, 5.0, 1e-3},      {1, 500.0, 300.0, 1e-3},    {1, 900.0, 600.0, 1e-4},
        {1, 1500.0, 5.0, 1e-6},     {1, 1500.0, 50.0, 1e-6},    {1, 1500.0, 300.0, 1e-6},
        {1, 1500.0, 700.0, 1e-6},   {1, 1500.0, 2000.0, 1e-6},  {2, 600.0, 500.0, 1e-6},
        {3, 800.0, 2000.0, 1e-6},   {2, 1400.0, 500.0, 1e-6},   {2, 1400.0, 2000.0, 1e-6},
        {4, 600.0, 300.0, 1e-6},    {5, 900.0, 3000.0, 1e-6},   {6, 900.0, 3000.0, 1e-6},
        {7, 900.0, 8000.0, 1e-6},   {9, 900.0, 500.0, 1e-6},    {8, 500.0, 300.0, 1e-6},
        {10, 500.0, 300.0, 1e-6},   {10, 500.0, 2000.0, 1e-6},
    };
    for (const auto& c : cases) {
        const double h = 1e-5 * c.P;
        const double up = lnf(c.gas, c.T, c.P + h);
        const double down = lnf(c.gas, c.T, c.P - h);
        lnf(c.gas, c.T, c.P);
        const double slope = (up - down) / (2.0 * h);
        EXPECT_NEAR(slope / (100.0 * GAS_VOLUME_TERM(c.gas)), 1.0, c.tol)
            << "gas " << c.gas << " T " << c.T << " P " << c.P;
    }
}

TEST(PureGases, WaterPiecesEndAtTheStatePressure) {
    all_gases_present();
    // Continuous in ln f across the piece limits above 1273.15 K.
    for (double P : {10.0, 100.0, 500.0}) {
        EXPECT_NEAR(lnf(1, 1500.0, P * (1.0 - 1e-9)), lnf(1, 1500.0, P * (1.0 + 1e-9)), 1e-6) << P;
    }
    // The piece [100, 500] starts only from 100.01 bar.
    const double at100 = lnf(1, 1500.0, 100.005);
    EXPECT_NEAR(at100, lnf(1, 1500.0, 100.0), 1e-3);
}

// ---------------------------------------------------------------------------
// High-pressure equation

TEST(HighPressureEquation, HelmholtzFunctionIntegratesThePressureFunction) {
    // The two functions are separate fits of one equation: the V-derivative
    // of the Helmholtz function follows the pressure function.
    set_state(1000.0, 10000.0);
    for (int k = 1; k <= NUM_NAMED_GASES; ++k) {
        for (double V : {12.0, 20.0, 40.0}) {
            const double h = 1e-4 * V;
            const double dA = (GAS_EOS_TERMS(2, k, V + h) - GAS_EOS_TERMS(2, k, V - h)) / (2.0 * h);
            EXPECT_NEAR(dA / GAS_EOS_TERMS(1, k, V), 1.0, 0.05) << "gas " << k << " V " << V;
        }
    }
}

TEST(HighPressureEquation, VolumeSolveHitsThePressure) {
    for (double T : {600.0, 1000.0, 2000.0}) {
        set_state(T, 10000.0);
        for (int k = 1; k <= NUM_NAMED_GASES; ++k) {
            for (double P : {5000.0, 20000.0, 80000.0}) {
                const double V = SOLVE_GAS_VOLUME(k, P, 20.0);
                EXPECT_NEAR(GAS_EOS_TERMS(1, k, V) * 10.0 * CURRENT_RT / P, 1.0, 1e-9)
                    << "gas " << k << " T " << T << " P " << P;
            }
        }
    }
    // Water at 1000 K and 5 kbar: about 0.73 g/cm3.
    set_state(1000.0, 5000.0);
    EXPECT_NEAR(18.01528 / SOLVE_GAS_VOLUME(1, 5000.0, 20.0), 0.73, 0.03);
}

// ---------------------------------------------------------------------------
// The real-gas model of a phase

class RealGasPhase : public ::testing::Test {
protected:
    void SetUp() override {
        PHASE_FIRST(1) = 1;
        PHASE_LAST_BASIC(1) = 7;
        name_species(1, " CO2");
        name_species(2, " H2O");
        name_species(3, " CO2X");  // not a named gas
        name_species(4, " co");    // names are case-sensitive
        name_species(5, " Ar");
        name_species(6, " N2");
        name_species(7, " H2");
        SPECIES_NAMES(6).at(29) = '#';  // the status marker is not part of the name
        for (int i = 1; i <= 8; ++i) STANDARD_G(i) = 0.0;
        GAS_SPECIES_VOLUME_TERM(8) = 99.0;  // after the basic constituents: left alone
    }
};

TEST_F(RealGasPhase, FindsTheNamedGasesAndTheirVolumes) {
    set_state(800.0, 100.0);
    EVALUATE_REAL_GAS_MODEL(1);
    const int expected[NUM_NAMED_GASES + 1] = {0, 2, 1, 0, 0, 0, 7, 0, 0, 0, 0, 6, 0, 5};
    for (int k = 1; k <= NUM_NAMED_GASES; ++k) EXPECT_EQ(GAS_SPECIES_INDEX(k), expected[k]) << k;
    EXPECT_EQ(GAS_SPECIES_VOLUME_TERM(1), GAS_VOLUME_TERM(2));
    EXPECT_EQ(GAS_SPECIES_VOLUME_TERM(2), GAS_VOLUME_TERM(1));
    EXPECT_EQ(GAS_SPECIES_VOLUME_TERM(3), 0.0);
    EXPECT_EQ(GAS_SPECIES_VOLUME_TERM(4), 0.0);
    EXPECT_EQ(GAS_SPECIES_VOLUME_TERM(8), 99.0);
    EXPECT_DOUBLE_EQ(GIBBS_T_FUNCTIONS(1), std::log(100.0));
    // Pair coefficients: symmetric and finite among the present gases.
    for (int k : {1, 2, 6, 11, 13})
        for (int j : {1, 2, 6, 11, 13}) {
            if (j == k) continue;
            EXPECT_TRUE(std::isfinite(GAS_PAIR_COEFF(k, j)));
            EXPECT_EQ(GAS_PAIR_COEFF(k, j), GAS_PAIR_COEFF(j, k));
        }
}

TEST_F(RealGasPhase, NoNamedGas) {
    for (int i = 1; i <= 7; ++i) name_species(i, " XY");
    set_state(800.0, 100.0);
    EVALUATE_REAL_GAS_MODEL(1);
    for (int k = 1; k <= NUM_NAMED_GASES; ++k) EXPECT_EQ(GAS_SPECIES_INDEX(k), 0);
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(GAS_SPECIES_VOLUME_TERM(i), 0.0);
}

TEST_F(RealGasPhase, ContinuousWhereTheHighPressureEquationTakesOver) {
    for (double T : {600.0, 1000.0, 2000.0}) {
        set_state(T, 4998.9);
        EVALUATE_REAL_GAS_MODEL(1);
        double below[NUM_NAMED_GASES + 1];
        for (int k = 1; k <= NUM_NAMED_GASES; ++k) below[k] = GAS_LN_FUGACITY(k);
        set_state(T, 4999.1);
        EVALUATE_REAL_GAS_MODEL(1);
        for (int k : {1, 2, 6, 11, 13}) EXPECT_NEAR(GAS_LN_FUGACITY(k), below[k], 2e-3) << k << " " << T;
        // ln P of the state is left for the other species of the phase.
        EXPECT_DOUBLE_EQ(GIBBS_T_FUNCTIONS(1), std::log(4999.1));
    }
    // Below 400 K the high-pressure equation is not used.
    set_state(350.0, 20000.0);
    EVALUATE_REAL_GAS_MODEL(1);
    EXPECT_DOUBLE_EQ(GAS_VOLUME_TERM(11), 0.01 / 20000.0);
}

TEST_F(RealGasPhase, HighPressureStepAddsTheIntegralOfTheVolume) {
    // Above 5000 bar: d ln f/dP = V/RT along the high-pressure equation.
    for (double P : {10000.0, 60000.0}) {
        auto at = [](double T, double p, int k) {
            set_state(T, p);
            EVALUATE_REAL_GAS_MODEL(1);
            return GAS_LN_FUGACITY(k);
        };
        for (int k : {1, 2, 11}) {
            const double h = 1e-4 * P;
            const double slope = (at(1200.0, P + h, k) - at(1200.0, P - h, k)) / (2.0 * h);
            at(1200.0, P, k);
            EXPECT_NEAR(slope / (100.0 * GAS_VOLUME_TERM(k)), 1.0, 0.05) << k << " " << P;
        }
    }
}

TEST_F(RealGasPhase, PairCoefficientsDoNotDependOnEarlierEvaluations) {
    // The molecular diameters come from the present evaluation alone: an
    // absent gas has none, whatever its volume term was left at before.
    auto without_co2 = [](double stale_volume) {
        set_state(900.0, 200.0);
        EVALUATE_REAL_GAS_MODEL(1);  // CO2 present
        const double with_co2 = GAS_PAIR_COEFF(1, 2);
        name_species(1, " XY");
        GAS_VOLUME_TERM(2) = stale_volume;
        EVALUATE_REAL_GAS_MODEL(1);
        name_species(1, " CO2");
        EXPECT_EQ(GAS_SPECIES_INDEX(2), 0);
        EXPECT_NE(GAS_PAIR_COEFF(1, 2), with_co2);
        return GAS_PAIR_COEFF(1, 2);
    };
    const double w12 = without_co2(0.0);
    EXPECT_TRUE(std::isfinite(w12));
    EXPECT_EQ(without_co2(0.3), w12);
    EXPECT_EQ(without_co2(-1.0), w12);
    // Present gases: repeating an evaluation after another state gives the
    // same coefficients.
    set_state(900.0, 200.0);
    EVALUATE_REAL_GAS_MODEL(1);
    const double w1_11 = GAS_PAIR_COEFF(1, 11);
    set_state(400.0, 3000.0);
    EVALUATE_REAL_GAS_MODEL(1);
    set_state(900.0, 200.0);
    EVALUATE_REAL_GAS_MODEL(1);
    EXPECT_EQ(GAS_PAIR_COEFF(1, 11), w1_11);
}

// ---------------------------------------------------------------------------
// Mixing rule

namespace {

// Excess Gibbs energy over RT of n moles: binary van Laar terms carried into
// the mixture by the pairs' own fractions.
double excess(const double* n, const int* gas, int count) {
    double total = 0.0;
    for (int a = 0; a < count; ++a) total += n[a];
    double g = 0.0;
    for (int j = 0; j < count; ++j)
        for (int l = j + 1; l < count; ++l) {
            const double xj = n[j] / total, xl = n[l] / total;
            if (xj <= 0.0 || xl <= 0.0) continue;
            const double Vj = GAS_VOLUME_TERM(gas[j]), Vl = GAS_VOLUME_TERM(gas[l]);
            g += GAS_PAIR_COEFF(gas[j], gas[l]) * (xj + xl) * xj * xl * Vj * Vl / ((Vj + Vl) * (xj * Vj + xl * Vl));
        }
    return total * g;
}

void mixture(const int* gas, const double* x, const double* V, int count) {
    GAS_SPECIES_INDEX.fill(0);
    GAS_PAIR_COEFF.fill(0.0);
    const double W[4][4] = {{0, 1.3, -0.7, 0.4}, {1.3, 0, 2.1, -1.1}, {-0.7, 2.1, 0, 0.9}, {0.4, -1.1, 0.9, 0}};
    for (int a = 0; a < count; ++a) {
        GAS_SPECIES_INDEX(gas[a]) = 100 + a;
        GAS_VOLUME_TERM(gas[a]) = V[a];
        GAS_LN_FUGACITY(gas[a]) = 0.1 * (a + 1);
        MOLE_FRACTION(100 + a) = x[a];
        CHEMICAL_POTENTIAL(100 + a) = -1e75;
        for (int b = 0; b < count; ++b) GAS_PAIR_COEFF(gas[a], gas[b]) = W[a][b];
    }
}

}  // namespace

TEST(GasMixing, BinaryIsVanLaar) {
    const int gas[2] = {2, 11};
    const double x[2] = {0.3, 0.7}, V[2] = {0.4, 0.9};
    mixture(gas, x, V, 2);
    COMPUTE_GAS_MIXING_POTENTIALS();
    for (int a = 0; a < 2; ++a) {
        const int b = 1 - a;
        const double phi = V[a] / (V[a] + V[b]);
        const double volume_fraction_b = x[b] * V[b] / (x[a] * V[a] + x[b] * V[b]);
        EXPECT_NEAR(CHEMICAL_POTENTIAL(100 + a), 0.1 * (a + 1) + 1.3 * phi * volume_fraction_b * volume_fraction_b,
                    1e-13);
    }
}

TEST(GasMixing, PotentialsArePartialDerivativesOfTheExcessEnergy) {
    const int gas[4] = {1, 3, 6, 13};
    const double x[4] = {0.1, 0.4, 0.3, 0.2}, V[4] = {0.3, 0.5, 0.8, 0.45};
    mixture(gas, x, V, 4);
    COMPUTE_GAS_MIXING_POTENTIALS();
    for (int a = 0; a < 4; ++a) {
        double n[4] = {x[0], x[1], x[2], x[3]};
        const double h = 1e-6;
        n[a] += h;
        const double up = excess(n, gas, 4);
        n[a] -= 2.0 * h;
        const double down = excess(n, gas, 4);
        EXPECT_NEAR(CHEMICAL_POTENTIAL(100 + a), 0.1 * (a + 1) + (up - down) / (2.0 * h), 1e-8) << a;
    }
}

TEST(GasMixing, AbsentConstituentContributesNothing) {
    const int gas[3] = {2, 5, 12};
    const double V[3] = {0.4, 0.9, 0.6};
    const double with_zero[3] = {0.3, 0.7, 0.0};
    mixture(gas, with_zero, V, 3);
    COMPUTE_GAS_MIXING_POTENTIALS();
    const double mu0 = CHEMICAL_POTENTIAL(100), mu1 = CHEMICAL_POTENTIAL(101);
    EXPECT_EQ(CHEMICAL_POTENTIAL(102), -1e75);  // no potential for x = 0
    mixture(gas, with_zero, V, 2);
    COMPUTE_GAS_MIXING_POTENTIALS();
    EXPECT_DOUBLE_EQ(CHEMICAL_POTENTIAL(100), mu0);
    EXPECT_DOUBLE_EQ(CHEMICAL_POTENTIAL(101), mu1);
}
