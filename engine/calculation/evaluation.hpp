// Calculation control: the evaluation of an equilibrium's results (system and
// phase properties, phase compositions, activities, masses, densities, Cv)
// and the property derivatives of phase constituents.
//
// EVALUATE_RESULTS, EVALUATE_PHASE_PROPERTIES and SORT_BY_VALUE are declared
// in calculation.hpp, SUM_SYSTEM_PROPERTIES in system_properties.hpp.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// Heat capacity / RT of a constituent from the last EVALUATE_PHASE_PROPERTIES
// with the temperature derivatives: at level 3 along the re-equilibrated
// trial states (the phase's reactions included), else the partial one.
double REACTING_HEAT_CAPACITY(int32_t species);

// Pressure step (bar) of the numerical pressure derivatives at pressure P.
double PRESSURE_STEP(double pressure);

// Fractions and amounts of the system components in solution phase p
// (PHASE_COMPONENT_FRACTION / _AMOUNT row p); sorts the phase's mole
// fractions into CHEMICAL_POTENTIAL / SORT_INDEX on the way.
void COMPUTE_PHASE_COMPOSITION(int32_t phase);

// Volumes of the constituents of solution phase p at SAVED_MOLE_FRACTION and
// the current T and P, corrected by model, and the phase's molar volume / RT
// in PHASE_PROPERTY(p, 5).
void REEVALUATE_SWAPPED_PHASE(int32_t phase);

// Re-expresses the results of solution phase p (fractions, amounts,
// logarithmic activities, partial and integral properties) in the reported
// formula units of its model. Once per phase after each equilibrium.
void EVALUATE_SOLUTION_RESULTS(int32_t phase);

// After trial evaluations: the model parameters of the current temperature
// and pressure, and the given potentials and standard Gibbs energies.
void restore_equilibrium_state(const FArray1<double, 1, NSP>& chemical_potential,
                               const FArray1<double, 1, NSP>& standard_g);

}  // namespace thermocore
