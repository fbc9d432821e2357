// Water equation of state, saturation and critical region, aqueous species,
// Debye-Hueckel slope, exponential integral and the bounded Newton step.
// Reference values: steam tables (ITS-90), CODATA key values, tabulated E1.
#include <gtest/gtest.h>

#include <cmath>

#include "engine_state.hpp"
#include "properties/water_eos.hpp"

using namespace thermocore;

namespace {

constexpr double R = 8.31451;

void set_state(double T, double P_bar) {
    GAS_CONSTANT = R;
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
    CURRENT_PRESSURE = EVAL_PRESSURE = P_bar;
    CURRENT_RT = R * T;
}

// Density solved from a fresh start.
double solve_density(double T, double P_mpa, double start) {
    GAS_CONSTANT = R;
    set_up_water_terms(T);
    EVAL_T_TERMS(1) = 0.0;
    double rho = start;
    EVALUATE_WATER_EOS(T, P_mpa, rho);
    return rho;
}

// Water state of the critical-region routine at T and P (bar).
void critical(int mode, double T, double P_bar) {
    set_state(T, P_bar);
    WATER_DENSITY = P_bar / (4.0 * T);
    EVALUATE_WATER_CRITICAL_REGION(mode, 0.1 * P_bar, T);
}

}  // namespace

// ---------------------------------------------------------------------------
// Bounded relative step

TEST(RelativeStep, WidensWhileStepsKeepDirectionUpToTheCap) {
    relative_step step(1.0, 8.0);
    const double expected[] = {1.0, 1.0, 1.0, 2.0, 4.4, 4.4, 8.8, 8.0};
    for (double e : expected) EXPECT_DOUBLE_EQ(step.limit(100.0), e);
    EXPECT_DOUBLE_EQ(step.lower, 8.0 / 9.0);
    // A change of direction is cut to the lower limit and halves the upper one.
    EXPECT_DOUBLE_EQ(step.limit(-100.0), -8.0 / 9.0);
    EXPECT_DOUBLE_EQ(step.upper, 4.0);
    EXPECT_DOUBLE_EQ(step.lower, 0.8);
    EXPECT_EQ(step.state, 6);
}

TEST(RelativeStep, CapOneAndReversalAfterDoubling) {
    relative_step capped(0.125, 1.0);
    EXPECT_DOUBLE_EQ(capped.lower, 0.125 / 1.125);
    for (int i = 0; i < 8; ++i) capped.limit(10.0);
    EXPECT_DOUBLE_EQ(capped.upper, 1.0);  // never beyond the cap
    EXPECT_DOUBLE_EQ(capped.lower, 0.5);

    relative_step step(1.0, 8.0);
    step.limit(100.0);
    step.limit(100.0);
    step.limit(100.0);  // doubled: upper 2, state 3
    EXPECT_EQ(step.state, 3);
    EXPECT_DOUBLE_EQ(step.limit(-100.0), -2.0 / 3.0);
    EXPECT_DOUBLE_EQ(step.upper, 1.05);  // halved, then 1.05 after a doubling
    // Small steps pass unchanged.
    relative_step small(1.0, 1.0);
    EXPECT_DOUBLE_EQ(small.limit(1e-3), 1e-3);
    EXPECT_DOUBLE_EQ(small.limit(-1e-3), -1e-3);
}

// ---------------------------------------------------------------------------
// Water equation of state

TEST(WaterEos, LiquidDensityAtRoomConditions) {
    const double T = 298.15;
    const double rho = solve_density(T, 0.1, 1.11 - 0.0004 * T);
    EXPECT_NEAR(rho, 0.99705, 2e-4);
    // The solved density reproduces the pressure.
    double P, dp;
    water_pressure_at(T, rho, P, dp);
    EXPECT_NEAR(P, 0.1, 1e-8);
    EXPECT_GT(dp, 0.0);
}

TEST(WaterEos, SteamApproachesIdealGas) {
    const double T = 500.0;
    const double rtm = R * T / WATER_MOLAR_MASS;  // J/g
    double previous = 1.0;
    for (double P : {1e-2, 1e-3, 1e-4}) {
        const double rho = solve_density(T, P, P / rtm);
        const double deviation = std::fabs(rho * rtm / P - 1.0);
        EXPECT_LT(deviation, 0.5 * previous) << P;  // shrinks with the pressure
        previous = deviation;
    }
    EXPECT_LT(previous, 1e-5);
}

TEST(WaterEos, FreshStartSteersTheWalkOutOfTheUnstableRegion) {
    // At 600 K and 10 MPa the density 0.3 g/cm3 lies where dP/drho < 0.
    const double T = 600.0;
    const double liquid = solve_density(T, 10.0, 0.3);
    EXPECT_NEAR(liquid, 0.64, 0.01);
    set_up_water_terms(T);
    EVAL_T_TERMS(1) = 1.0;  // not a fresh start: walks towards the vapour
    double rho = 0.3;
    EVALUATE_WATER_EOS(T, 10.0, rho);
    EXPECT_NEAR(rho, 0.05, 0.005);
}

TEST(WaterEos, GibbsEnergyOfLiquidRelativeToReferenceState) {
    // gw is G(T, P) - (H298 - T S298) of liquid water over RT: 0 at 298.15 K
    // and 1 bar, and at 373.15 K the heat-capacity integral (Cp about 75.3).
    EXPECT_NEAR(solve_density(298.15, 0.1, 0.99), 0.99706, 2e-4);
    EXPECT_NEAR(finish_water_gibbs(298.15) * R * 298.15, 0.0, 0.2);
    solve_density(373.15, 0.1, 0.96);
    const double cp = 75.3, T = 373.15, Tr = 298.15;
    EXPECT_NEAR(finish_water_gibbs(T) * R * T, cp * ((T - Tr) - T * std::log(T / Tr)), 15.0);
}

// ---------------------------------------------------------------------------
// Saturation

// Saturation states (ITS-90): the IAPWS check points at 275, 450 and 625 K and
// tabulated states. The water equation is on the older temperature scale and
// reproduces these to about 1e-3 in pressure, 5e-4 in liquid density (3e-3
// next to the critical point) and 1.5e-3 in vapour density; the six-term
// vapour-pressure equation, fitted with another critical temperature than the
// 647.073 K it is used with here, to 2.5e-3.
struct SaturationCase {
    double T;
    double ps_mpa;
    double rho_l, rho_v;  // g/cm3
    double tol_l, tol_v;
};

TEST(WaterSaturation, PressureAndDensitiesAgainstSteamTables) {
    const SaturationCase cases[] = {
        {275.0, 0.698451167e-3, 0.999887406, 0.550664919e-5, 5e-4, 1.5e-3},
        {300.0, 0.00353681, 0.996513, 0.0000255896, 5e-4, 1.5e-3},
        {373.15, 0.101418, 0.95835, 0.00059817, 5e-4, 1.5e-3},
        {400.0, 0.245769, 0.937486, 0.00136907, 5e-4, 1.5e-3},
        {450.0, 0.932203564, 0.890341250, 0.00481200360, 5e-4, 1.5e-3},
        {500.0, 2.63889, 0.831313, 0.0131989, 5e-4, 1.5e-3},
        {600.0, 12.3445, 0.649411, 0.0728204, 5e-4, 1.5e-3},
        {625.0, 16.9082693, 0.567090385, 0.118290280, 5e-4, 1.5e-3},
        {640.0, 20.2659, 0.481530, 0.177150, 4e-3, 5e-3},
    };
    for (const auto& c : cases) {
        set_state(c.T, 1.0);
        set_up_water_terms(c.T);
        double rl, rv, ps;
        water_saturation_state(rl, rv, ps);
        // The equation's own saturation pressure (equal Gibbs energies).
        EXPECT_NEAR(ps / c.ps_mpa, 1.0, 1.2e-3) << c.T;
        EXPECT_NEAR(rl / c.rho_l, 1.0, c.tol_l) << c.T;
        EXPECT_NEAR(rv / c.rho_v, 1.0, c.tol_v) << c.T;
        // The six-term vapour-pressure equation.
        EXPECT_NEAR(COMPUTE_VAPOUR_PRESSURE(c.T / 647.073) / c.ps_mpa, 1.0, 2.5e-3) << c.T;
        // And its inverse.
        const double Ts = water_saturation_temperature(c.ps_mpa);
        EXPECT_NEAR(COMPUTE_VAPOUR_PRESSURE(Ts / 647.073), c.ps_mpa, 1e-9 * c.ps_mpa);
        EXPECT_NEAR(Ts, c.T, 0.1);
        // The public routine gives the same densities.
        double rl2, rv2;
        COMPUTE_SATURATION_DENSITIES(rl2, rv2);
        EXPECT_DOUBLE_EQ(rl2, rl);
    }
}

TEST(WaterSaturation, RefinementThatCannotSettleEnds) {
    // Far below the range of the water equation (150 K) the two solves never
    // reach equal Gibbs energies; the refinement stops after its last pass.
    set_state(150.0, 1.0);
    set_up_water_terms(150.0);
    double rl = 1.0, rv = 1.0, ps = 1.0;
    water_saturation_state(rl, rv, ps);
    double P, dp;
    water_pressure_at(150.0, rl, P, dp);
    EXPECT_FALSE(std::fabs(P - ps) <= 1e-6 * std::fabs(ps));  // no solved state was found
}

TEST(WaterSaturation, ClosedFormNearAndAboveTheCriticalPoint) {
    set_state(646.5, 1.0);
    set_up_water_terms(646.5);
    double rl, rv;
    COMPUTE_SATURATION_DENSITIES(rl, rv);
    const double d = 0.657128 * std::pow(1.0 - 646.5 / 647.073, 0.325);
    EXPECT_DOUBLE_EQ(rl, 0.32189 + d);
    EXPECT_DOUBLE_EQ(rv, 0.32189 - d);
    set_state(700.0, 1.0);
    set_up_water_terms(700.0);
    COMPUTE_SATURATION_DENSITIES(rl, rv);
    EXPECT_EQ(rl, 0.0);
    EXPECT_EQ(rv, 0.0);
    EXPECT_DOUBLE_EQ(COMPUTE_VAPOUR_PRESSURE(1.0), 22.064);
    // Below 314 K the estimate is the exponential form; the refined pressure
    // still lands on the steam-table value (3.1699 kPa at 298.15 K).
    set_state(298.15, 1.0);
    set_up_water_terms(298.15);
    double ps;
    water_saturation_state(rl, rv, ps);
    EXPECT_NEAR(ps / 0.0031699, 1.0, 3e-3);
}

// ---------------------------------------------------------------------------
// Critical-region routine: Gibbs energies in the reference frame of the
// data-files (CODATA: H2O(g) -241826 J/mol, 188.835 J/(mol K); H2O(l)
// -285830 J/mol, 69.95 J/(mol K); JANAF steam at 500 K).

TEST(WaterCriticalRegion, GibbsEnergiesAgainstKeyValues) {
    critical(2, 298.15, 0.01);  // vapour, nearly ideal
    EXPECT_NEAR(WATER_GIBBS * CURRENT_RT - CURRENT_RT * std::log(0.01), -241826.0 - 298.15 * 188.835, 30.0);
    EXPECT_NEAR(WATER_VOLUME * 0.01 / 0.01, 1.0, 1e-3);  // volume term near 0.01/P
    critical(3, 298.15, 1.0);  // liquid root
    EXPECT_NEAR(WATER_GIBBS * CURRENT_RT, -285830.0 - 298.15 * 69.95, 30.0);
    EXPECT_NEAR(WATER_DENSITY, 0.99706, 2e-4);
    critical(2, 298.15, 1.0);  // lower-density root: metastable vapour
    EXPECT_LT(WATER_DENSITY, 0.001);
    critical(2, 500.0, 1.0);
    EXPECT_NEAR(WATER_GIBBS * CURRENT_RT, -241826.0 + 6922.0 - 500.0 * 206.534, 60.0);
}

TEST(WaterCriticalRegion, OnlyRealRootsAreChosen) {
    // Above the critical pressure below Tc there is one (liquid) root; the
    // vapour-side starts end without reaching the pressure.
    critical(2, 500.0, 300.0);
    EXPECT_NEAR(WATER_DENSITY, 0.8546, 1e-3);
    EXPECT_TRUE(water_root_solves(500.0, 30.0, WATER_DENSITY));
    // Two roots below the saturation pressure: mode 2 the vapour, 3 the liquid.
    critical(2, 500.0, 10.0);
    EXPECT_NEAR(WATER_DENSITY, 0.00452, 1e-4);
    critical(3, 500.0, 10.0);
    EXPECT_NEAR(WATER_DENSITY, 0.8300, 1e-3);  // metastable, below 0.8314 at saturation
}

TEST(WaterCriticalRegion, ContinuousAcrossTheScaledEquationBoundaries) {
    auto check_jump = [](double T0, double P0, double dT, double dP) {
        critical(2, T0 - dT, P0 - dP);
        const double g1 = WATER_GIBBS, v1 = WATER_VOLUME;
        critical(2, T0 + dT, P0 + dP);
        EXPECT_TRUE(std::isfinite(WATER_GIBBS));
        EXPECT_NEAR(WATER_GIBBS, g1, 1e-3) << T0 << " K " << P0 << " bar";
        EXPECT_NEAR(WATER_VOLUME / v1, 1.0, 1e-2) << T0 << " K " << P0 << " bar";
    };
    for (double T : {644.0, 646.0, 650.0, 660.0, 680.0, 694.0}) {
        const double lower = 10.0 * (20.994569113594 + 0.17577751704627 * (T - 643.0));
        const double upper = 10.0 * (21.581405787526 + 0.38029364612623 * (T - 645.3));
        check_jump(T, lower, 0.0, 1e-6 * lower);
        check_jump(T, upper, 0.0, 1e-6 * upper);
    }
    check_jump(643.0, 230.0, 1e-6, 0.0);
    check_jump(695.0, 230.0, 1e-6, 0.0);
}

TEST(WaterCriticalRegion, ScaledEquationSolvesForThePressure) {
    for (double T : {645.0, 648.0, 660.0}) {
        // Midway between the switch lines: the scaled equation's band.
        const double P = 5.0 * (20.994569113594 + 0.17577751704627 * (T - 643.0) + 21.581405787526 +
                                0.38029364612623 * (T - 645.3));
        critical(2, T, P);
        EXPECT_EQ(WATER_PHASE_FLAG, 1);
        EXPECT_NEAR(WATER_PRESSURE, 0.1 * P, 1e-6 * P) << T;
        EXPECT_NEAR(WATER_VOLUME * WATER_DENSITY * EVAL_T_TERMS(10), 1.0, 1e-12);  // kg/m3 inside
    }
}

TEST(WaterCriticalRegion, ScaledEquationCriticalPointAndCoexistence) {
    // Critical point of the scaled equation: 22.046 MPa at 647.073 K and
    // 322.778 kg/m3.
    set_state(647.073, 220.46);
    WATER_DENSITY = 322.778;
    EVALUATE_SCALED_EQUATION(0, 647.073);
    EXPECT_NEAR(WATER_PRESSURE, 22.046, 5e-4);
    // Coexistence pressures close to the critical point (steam tables,
    // ITS-90; the equation is on the older temperature scale).
    const struct {
        double T, ps;
    } cases[] = {{640.0, 20.2659}, {643.0, 21.0057}, {645.0, 21.5141}};
    for (const auto& c : cases) {
        set_state(c.T, 1.0);
        EVALUATE_SCALED_EQUATION(1, c.T);
        EXPECT_EQ(WATER_PHASE_FLAG, 2);
        EXPECT_NEAR(WATER_PRESSURE / c.ps, 1.0, 1e-3) << c.T;
    }
}

TEST(WaterCriticalRegion, ExactlyAtTheCriticalTemperature) {
    // On the critical isotherm the scaled equation's parametric variables
    // degenerate; the state must still lie between its neighbours.
    for (double P : {217.2, 220.0, 220.6, 222.0}) {
        critical(2, 647.07, P);
        const double g1 = WATER_GIBBS, v1 = WATER_VOLUME;
        critical(2, 647.076, P);
        const double g2 = WATER_GIBBS, v2 = WATER_VOLUME;
        critical(2, 647.073, P);
        ASSERT_TRUE(std::isfinite(WATER_GIBBS)) << P;
        EXPECT_GE(WATER_GIBBS, std::min(g1, g2)) << P;
        EXPECT_LE(WATER_GIBBS, std::max(g1, g2)) << P;
        EXPECT_GE(WATER_VOLUME, std::min(v1, v2)) << P;
        EXPECT_LE(WATER_VOLUME, std::max(v1, v2)) << P;
    }
}

// ---------------------------------------------------------------------------
// Aqueous species

namespace {

// Phase 2 holds water (species 1) and solutes; each species has one
// Gibbs-energy range G = H - T S.
void aqueous_species(int i, double H, double S) {
    CP_RANGE_FIRST(i) = i;
    CP_RANGE_COUNT(i) = 1;
    RANGE_TMAX(i) = 6000.0;
    for (int c = 1; c <= 12; ++c) GIBBS_COEFFS(i, c) = 0.0;
    GIBBS_COEFFS(i, 1) = H;
    GIBBS_COEFFS(i, 2) = -S;
    EXTRA_TERM_COUNT(i) = 0;
    for (int c = 1; c <= 7; ++c) AQUEOUS_EOS_DATA(i, c) = 0.0;
    CONSTITUENT_CHARGE(i) = 0.0;
}

}  // namespace

TEST(AqueousSpecies, ReferenceStateAndBornTemperatureDerivative) {
    PHASE_FIRST(1) = 1;
    PHASE_FIRST(2) = 1;
    aqueous_species(1, -285830.0, 69.95);
    aqueous_species(2, -100000.0, 50.0);  // neutral solute, all HKF terms
    const double hkf[7] = {2.0, 1500.0, 10.0, -20000.0, 80.0, -100000.0, 150000.0};
    for (int c = 1; c <= 7; ++c) AQUEOUS_EOS_DATA(2, c) = hkf[c - 1];
    aqueous_species(3, -240000.0, 59.0);  // charged solute
    for (int c = 1; c <= 7; ++c) AQUEOUS_EOS_DATA(3, c) = hkf[c - 1];
    CONSTITUENT_CHARGE(3) = 1.0;
    aqueous_species(4, 0.0, 0.0);  // Born term only
    AQUEOUS_EOS_DATA(4, 7) = 100000.0;

    set_state(298.15, 1.0);
    EVALUATE_AQUEOUS_SPECIES(2, 1, 4);
    const double RT = R * 298.15;
    // At 298.15 K and 1 bar every HKF term vanishes (dielectric constant at
    // its reference value, solvent function 0) and water's gw is 0.
    EXPECT_NEAR(STANDARD_G(1) * RT, -285830.0 - 298.15 * 69.95, 5.0);
    EXPECT_NEAR(STANDARD_G(2) * RT, -100000.0 - 298.15 * 50.0, 1.0);
    EXPECT_NEAR(STANDARD_G(3) * RT, -240000.0 - 298.15 * 59.0, 1.0);
    EXPECT_NEAR(STANDARD_G(4), 0.0, 1e-3);

    // The Born function Y_r is the temperature derivative of -1/eps at the
    // reference state: the omega term is stationary in T there.
    auto born = [&](double T) {
        set_state(T, 1.0);
        EVALUATE_AQUEOUS_SPECIES(2, 4, 4);
        return STANDARD_G(4) * R * T;
    };
    const double slope = (born(299.15) - born(297.15)) / 2.0;
    EXPECT_LT(std::fabs(slope), 0.05 * 100000.0 * 5.798649609e-05);

    // Only first..last are written.
    STANDARD_G(1) = 12345.0;
    set_state(350.0, 1.0);
    EVALUATE_AQUEOUS_SPECIES(2, 2, 3);
    EXPECT_EQ(STANDARD_G(1), 12345.0);
}

TEST(AqueousSpecies, AtTheCriticalTemperature) {
    PHASE_FIRST(2) = 1;
    aqueous_species(1, -285830.0, 69.95);
    double g[3];
    const double T[3] = {647.06, 647.073, 647.086};
    for (int k = 0; k < 3; ++k) {
        set_state(T[k], 300.0);
        EVALUATE_AQUEOUS_SPECIES(2, 1, 1);
        g[k] = STANDARD_G(1) * T[k];
    }
    ASSERT_TRUE(std::isfinite(g[1]));
    EXPECT_NEAR(g[1], 0.5 * (g[0] + g[2]), 1e-3 * std::fabs(g[1]));
}

TEST(AqueousSpecies, GasPhaseWaterStartsFromTheVapourRoot) {
    PHASE_FIRST(1) = 1;
    PHASE_FIRST(2) = 1;
    aqueous_species(1, -285830.0, 69.95);
    set_state(298.15, 1.0);
    EVALUATE_AQUEOUS_SPECIES(2, 1, 1);
    const double liquid = STANDARD_G(1);
    EVALUATE_AQUEOUS_SPECIES(1, 1, 1);
    const double vapour = STANDARD_G(1);
    // Vapour compressed above its saturation pressure (3.17 kPa), with its
    // second virial coefficient (about -1160 cm3/mol at 298 K).
    EXPECT_NEAR(vapour - liquid, std::log(0.1 / 0.0031699) - 1160.0 * 1.0 / (83.1451 * 298.15), 0.005);
}

TEST(WaterDielectric, ReferenceValuesOfTheBornTerms) {
    // The Born terms' reference constants are the dielectric constant of
    // water at 25 C and 1 bar (liquid density of the water equation) and its
    // function Y = (d eps/dT)/eps^2 there: both pin the dielectric
    // coefficients and the liquid density to about 1e-7.
    auto eps_at = [](double T) { return water_dielectric_constant(T, solve_density(T, 0.1, 1.0)); };
    const double eps = eps_at(298.15);
    EXPECT_NEAR(eps / 78.24514565, 1.0, 2e-7);
    const double h = 0.01;
    const double Y = (eps_at(298.15 + h) - eps_at(298.15 - h)) / (2.0 * h) / (eps * eps);
    EXPECT_NEAR(Y / -5.798649609e-05, 1.0, 2e-6);
    // Lower at higher temperature and lower density (55.5 at 100 C).
    EXPECT_NEAR(eps_at(373.15), 55.5, 0.3);
}

// ---------------------------------------------------------------------------
// Debye-Hueckel slope and exponential integral

TEST(DebyeHuckelSlope, OsmoticSlopeOfWater) {
    // Published to four digits (dielectric constant 78.38 at 25 C).
    EXPECT_NEAR(COMPUTE_DEBYE_HUCKEL_SLOPE(1.0, 298.15), 0.3915, 5e-5);
    EXPECT_NEAR(COMPUTE_DEBYE_HUCKEL_SLOPE(1.0, 273.15), 0.3767, 5e-5);
    // Rises with temperature, falls with pressure.
    EXPECT_GT(COMPUTE_DEBYE_HUCKEL_SLOPE(1.0, 350.0), COMPUTE_DEBYE_HUCKEL_SLOPE(1.0, 298.15));
    EXPECT_LT(COMPUTE_DEBYE_HUCKEL_SLOPE(1000.0, 298.15), COMPUTE_DEBYE_HUCKEL_SLOPE(1.0, 298.15));
}

TEST(ExponentialIntegral, KnownValuesOnBothSidesOfOne) {
    const struct {
        double x, e1;
    } cases[] = {
        {0.001, 6.3315393641361493}, {0.5, 0.5597735947761608},  {1.0, 0.21938393439552029},
        {1.5, 0.10001958240663265},  {2.0, 0.04890051070806112}, {10.0, 4.156968929685324e-06},
    };
    for (const auto& c : cases) {
        COMPUTE_EXPONENTIAL_INTEGRAL(c.x);
        EXPECT_NEAR(EVAL_T_TERMS(11) / c.e1, 1.0, 1e-12) << c.x;
        const double d = -std::exp(-c.x) / c.x;
        EXPECT_NEAR(EVAL_T_TERMS(12) / d, 1.0, 1e-8) << c.x;
    }
    // Series and continued fraction meet at 1.
    COMPUTE_EXPONENTIAL_INTEGRAL(1.0);
    const double below = EVAL_T_TERMS(11);
    COMPUTE_EXPONENTIAL_INTEGRAL(std::nextafter(1.0, 2.0));
    EXPECT_NEAR(EVAL_T_TERMS(11), below, 1e-14);
}
