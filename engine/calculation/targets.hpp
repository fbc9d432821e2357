// Calculation control: target searches, the search engine they share with
// the one-dimensional phase map, and the phase map itself.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// Searches the target variable for the value at which the target holds;
// CALCULATION_STATE 0, or 6, 7, 11, 12, 13 or a minimiser state (the
// searched condition then back at its start value).
void SOLVE_TARGET();

// PHASE_PROPERTY(phase, 1..5) from the constituents' SPECIES_PROPERTY and
// mole fractions; mode 1 adds the magnetic contribution of an "M" phase.
void SUM_PHASE_PROPERTIES(int32_t& phase, int32_t& mode);

// Files SEARCH_RESIDUAL(slot) of the trial at SEARCH_VALUE; slot 1 starts a
// new search.
void INIT_TARGET_SEARCH(int32_t& slot);

// Chooses the next SEARCH_VALUE, may advance slot, and sets
// CALCULATION_STATE: -3..-1 continue, 0 converged, 7/11/12/13 failed.
void STEP_TARGET_SEARCH(int32_t& slot);

// After convergence: interpolates the value and the equilibrium between the
// two kept sides and applies it as the searched condition.
void ESTIMATE_TARGET_VALUE();

// Locates the next phase boundary of a one-dimensional map (mode 5 or 6;
// mode 6 writes the boundary as a result table on list_unit).
void MAP_PHASE_BOUNDARIES(int32_t& mode, int32_t& list_unit);

}  // namespace thermocore
