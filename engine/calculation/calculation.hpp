// Calculation control: what the other subsystems call.
#pragma once

#include <cstdint>

#include "engine_state.hpp"
#include "models/phase_properties.hpp"

namespace thermocore {


// Turns the condition entries into minimiser input (component amounts, fixed
// potentials, and in a full run the stoichiometry and component basis), runs
// MINIMISE_GIBBS_ENERGY(mode) and, outside target searches, EVALUATE_RESULTS.
// CALCULATION_STATE 3 when the potentials cannot describe an equilibrium.
void PREPARE_AND_MINIMISE(int32_t mode);

// Applies SEARCH_VALUE to the search variable; for mode > 0 then as
// PREPARE_AND_MINIMISE(mode).
void PREPARE_AND_MINIMISE_AT_TARGET(int32_t mode);

// Post-equilibrium evaluation of the result the minimiser left.
void EVALUATE_RESULTS();

}  // namespace thermocore
