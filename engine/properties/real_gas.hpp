// Non-ideal gas treatments of the standard-state evaluation:
// - second virial coefficients (Tsonopoulos correlation) for gas phases of the
//   virial model codes;
// - the real-gas model of the thirteen named gases (1 H2O, 2 CO2, 3 CH4, 4 CO,
//   5 O2, 6 H2, 7 S2, 8 SO2, 9 COS, 10 H2S, 11 N2, 12 NH3, 13 Ar): pure-gas
//   fugacities and volumes (water_saturation.cpp) carried above 5000 bar by a
//   corresponding-states equation for exponential-six fluids, molecular pair
//   coefficients and a volume-fraction mixing rule.
// Temperatures in K, pressures in bar, energies over RT. Nothing allocates.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// B_ij P/(RT) of species i and j (the pure term when i = j or when one of
// them has no critical temperature) from CONSTITUENT_DATA columns 5, 7, 8, 9.
double COMPUTE_TSONOPOULOS_VIRIAL(int32_t i, int32_t j, double P, double T);

// The real-gas model for a phase of model " IDBS " at CURRENT_TEMPERATURE and
// CURRENT_PRESSURE (> 0): GAS_SPECIES_INDEX, GAS_LN_FUGACITY, GAS_VOLUME_TERM,
// GAS_SPECIES_VOLUME_TERM and GAS_PAIR_COEFF. STANDARD_G of the phase's
// species must already hold G0/RT (water's is replaced by its equation).
void EVALUATE_REAL_GAS_MODEL(int32_t phase);

// High-pressure equation of gas k at molar volume V (cm3/mol): mode 1 the
// pressure function (P/(10 RT) at the solved volume), mode 2 the Helmholtz
// function.
double GAS_EOS_TERMS(int32_t mode, int32_t k, double V);

// Carries gas k from 5000 bar to CURRENT_PRESSURE with the high-pressure
// equation (adds to GAS_LN_FUGACITY(k), sets GAS_VOLUME_TERM(k)).
void EXTEND_GAS_TO_PRESSURE(int32_t k);

// Volume (cm3/mol) of gas k at P (bar) from the start volume V0, at CURRENT_RT.
double SOLVE_GAS_VOLUME(int32_t k, double P, double V0);

// CHEMICAL_POTENTIAL of the named gas constituents from MOLE_FRACTION,
// GAS_VOLUME_TERM, GAS_PAIR_COEFF and GAS_LN_FUGACITY (the gas-phase model's
// non-ideal part; G0 + ln x is added by its caller).
void COMPUTE_GAS_MIXING_POTENTIALS();

}  // namespace thermocore
