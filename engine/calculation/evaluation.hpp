// Calculation control: the evaluation of an equilibrium's results (system and
// phase properties, phase compositions, activities, masses, densities, Cv).
//
// EVALUATE_RESULTS is declared in calculation.hpp, SORT_BY_VALUE in
// minimiser/services.hpp; the phase property derivatives and the system sums
// sit below the minimiser (models/phase_properties.hpp, system_properties.hpp).
#pragma once

#include <cstdint>

#include "engine_state.hpp"
#include "models/phase_properties.hpp"
#include "models/system_properties.hpp"

namespace thermocore {

// Fractions and amounts of the system components in solution phase p
// (PHASE_COMPONENT_FRACTION / _AMOUNT row p); sorts the phase's mole
// fractions into CHEMICAL_POTENTIAL / SORT_INDEX on the way.
void COMPUTE_PHASE_COMPOSITION(int32_t phase);

// Volumes of the constituents of solution phase p at SAVED_MOLE_FRACTION and
// the current T and P, corrected by model, and the phase's molar volume / RT
// in PHASE_PROPERTY(p, 5).
void REEVALUATE_SWAPPED_PHASE(int32_t phase);

// Thermal expansivity, bulk modulus, Cv and Grueneisen parameter of present
// phase p (density below 1e75) from its volume at T0 -/+ 0.1 K and P0 -/+ dP;
// R0 is RT at T0. Leaves T and P at T0 and P0.
void EVALUATE_VOLUME_DERIVATIVES(int32_t phase, double R0, double T0, double P0, double dP);
// Whether that takes trial evaluations (not for the gas phase, an aqueous
// or an IDMX phase, whose values are only set to 0).
bool VOLUME_DERIVATIVES_NEED_TRIALS(int32_t phase);

// Re-expresses the results of solution phase p (fractions, amounts,
// logarithmic activities, partial and integral properties) in the reported
// formula units of its model. Once per phase after each equilibrium.
void EVALUATE_SOLUTION_RESULTS(int32_t phase);

}  // namespace thermocore
