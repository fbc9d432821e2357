// Water and aqueous-solution functions of the standard-state evaluation, the
// water saturation and critical-region routines of the real-gas model, and the
// bounded relative Newton step shared by every Newton solve of the property
// routines.
//
// Units inside the water equation: T in K, pressure in MPa, density in g/cm3,
// R T/M in J/g (= MPa cm3/g). The routines keep their state in the water block
// of the data area (EVAL_T_TERMS, WATER_BASE_TERMS, WATER_*); none allocates.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// ---------------------------------------------------------------------------
// Bounded relative Newton step.
//
// An iterate y > 0 moves by a relative step s: y := y (1 + s). limit() cuts the
// caller's raw Newton step to [-lower, upper] and then adapts the limits from
// the sign of this step times the previous one (widening while the steps keep
// their direction, up to the cap; narrowing on a change of direction). The new
// limits apply from the next step on. The cap is 1 for the water equation and
// the volume solves of the standard-state evaluation, 8 for the gas and
// critical-region solves.
struct relative_step {
    double upper;     // a
    double lower;     // L = a/(1 + a) at the start
    double cap;       // c
    double previous;  // previous limited step, 0 before the first
    int state;        // k, 0..6

    relative_step(double a0, double cap_value)
        : upper(a0), lower(a0 / (1.0 + a0)), cap(cap_value), previous(0.0), state(0) {}

    // Returns the step to take.
    double limit(double s);
};

// ---------------------------------------------------------------------------
// Water equation of state.

inline constexpr double WATER_MOLAR_MASS = 18.01528;     // g/mol
inline constexpr double WATER_REDUCING_T = 647.073;      // K

// Water set-up for temperature T: EVAL_T_TERMS(2..10) and WATER_BASE_TERMS.
// Every caller of EVALUATE_WATER_EOS does this for its temperature first; it
// leaves EVAL_T_TERMS(1) alone.
void set_up_water_terms(double T);

// Solves the water equation for the density at (T, P MPa) from the start
// density rho (g/cm3), returns the solved density in rho and the water term g
// of the solved state in EVAL_T_TERMS(1). EVAL_T_TERMS(1) = 0 on entry marks a
// fresh start (the start density then steers the walk out of the unstable
// region); the set-up must have been done for T.
void EVALUATE_WATER_EOS(double T, double P, double& rho);

// Pressure (MPa) and dP/drho of the water equation at density rho, with the
// set-up done for T. For checks and for callers that need the state itself.
void water_pressure_at(double T, double rho, double& P, double& dpdrho);

// True when rho is a mechanically stable solution of the water equation at
// (T, P MPa): the density solve returns its last iterate whether or not one
// exists, so callers that pick among roots check them here.
bool water_root_solves(double T, double P, double rho);

// Ideal-gas part of the water Gibbs energy over RT with the given constant and
// 1/T offsets: constant - 1 - t_offset/T - (c1/theta + c2) ln theta - sum of
// c_k theta^(k-6), theta = T/100. The water equation uses (8.4131172,
// -4101.288442), the critical-region routine (7.6180802, -4328.455039).
double water_ideal_gibbs(double T, double constant, double t_offset);

// Gibbs energy of water over RT (relative to the data-file's H298 - T S298)
// from the water term in EVAL_T_TERMS(1); stores it back there and returns it.
double finish_water_gibbs(double T);

// Liquid and vapour densities at saturation at CURRENT_TEMPERATURE (set-up done).
void COMPUTE_SATURATION_DENSITIES(double& rho_l, double& rho_v);

// As COMPUTE_SATURATION_DENSITIES, also giving the saturation pressure (MPa) of
// the equation (0 above 646.3 K, where the densities come from a closed form).
void water_saturation_state(double& rho_l, double& rho_v, double& ps);

// STANDARD_G of the species first..last of an aqueous phase at
// CURRENT_TEMPERATURE and CURRENT_PRESSURE (bar): water is the phase's first
// constituent, the others are solutes with HKF parameters in AQUEOUS_EOS_DATA.
void EVALUATE_AQUEOUS_SPECIES(int32_t phase, int32_t first, int32_t last);

// Dielectric constant (Johnson-Norton) of water at density rho and T.
double water_dielectric_constant(double T, double rho);

// Osmotic Debye-Hueckel slope of water at P (bar) and T (K).
double COMPUTE_DEBYE_HUCKEL_SLOPE(double P, double T);

// E1(x) into EVAL_T_TERMS(11) and dE1/dx into EVAL_T_TERMS(12); x > 0.
void COMPUTE_EXPONENTIAL_INTEGRAL(double x);

// ---------------------------------------------------------------------------
// Water saturation and critical region (pure-gas stage of the real-gas model).

// ln f (bar) and volume term of each named gas present (GAS_SPECIES_INDEX > 0)
// at CURRENT_TEMPERATURE and CURRENT_PRESSURE; sets GIBBS_T_FUNCTIONS(1) = ln P.
void COMPUTE_WATER_SATURATION();

// Gibbs energy (WATER_GIBBS), density and volume term of water at (P MPa, T).
// mode 1: one solve from WATER_DENSITY; 2: lower-density root; 3: higher one.
void EVALUATE_WATER_CRITICAL_REGION(int32_t mode, double P, double T);

// Scaled equation near the critical point. mode 0: state at WATER_DENSITY
// (kg/m3); mode 1: coexistence state (saturated WATER_DENSITY in g/cm3).
void EVALUATE_SCALED_EQUATION(int32_t mode, double T);

// Six-term vapour pressure of water (MPa) at x = T/647.073; 22.064 for x >= 1.
double COMPUTE_VAPOUR_PRESSURE(double x);

// Saturation temperature (K) at which the six-term vapour pressure equals Pm
// (MPa), found by the bracketing secant search of the saturation stage.
double water_saturation_temperature(double Pm);

}  // namespace thermocore
