// Calculation control: target searches, the search engine they share with
// the one-dimensional phase map, and the phase map itself.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// ---------------------------------------------------------------------------
// data-area items not yet in engine_state.hpp (search record and phase-map
// state). Logicals are -1 (true) or 0. SEARCH_VALUE is declared in
// calculation.hpp.
// ---------------------------------------------------------------------------

// Permitted range and signed first step of the search variable, in search
// scale (ln P, ln V, T or ln ALPHA).
extern double SEARCH_LOW;
extern double SEARCH_HIGH;
extern double SEARCH_STEP;
extern int32_t SEARCH_STEP_COUNT;
// The three most recent trials; slot 3 receives the newest once under way.
extern FArray1<double, 1, 3> SEARCH_POINT;
extern FArray1<double, 1, 3> SEARCH_RESIDUAL;
// Best trial on each side of zero (a residual of 0 means none held).
extern double NEGATIVE_VALUE;
extern double NEGATIVE_RESIDUAL;
extern double POSITIVE_VALUE;
extern double POSITIVE_RESIDUAL;
extern double BRACKET_LOW;
extern double BRACKET_HIGH;
extern double PROBE_STEP;
extern int32_t LIMIT_JUMPS;
extern int32_t ESCAPE_COUNT;
extern double ESCAPE_VALUE;
extern int32_t QUADRATIC_ENABLED;
extern int32_t LOW_LIMIT_TRIED;
extern int32_t HIGH_LIMIT_TRIED;
extern int32_t REVERSED_FIRST_STEP;
// PHASE_PRESENT as it was at the kept negative and positive trials.
extern FArray1<int32_t, 1, MAX_PHASES> PHASE_PRESENT_NEGATIVE;
extern FArray1<int32_t, 1, MAX_PHASES> PHASE_PRESENT_POSITIVE;

// Phase-map state kept between calls (MAP_PRESENT_LAST and MAP_PHASE_EVENT
// are declared in calculation.hpp).
extern FArray1<int32_t, 1, MAX_PHASES> MAP_PRESENT_REFERENCE;
extern FArray1<int32_t, 1, MAX_PHASES> MAP_PRESENT_PREVIOUS;
extern FArray1<int32_t, 1, MAX_PHASES> MAP_TIED_PHASE;
extern int32_t MAP_STAGE;
extern double MAP_LAST_STEP;
extern double MAP_END_VALUE;
extern double MAP_DIRECTION;
extern int32_t MAP_BOUNDARY_PHASE;
extern int32_t MAP_PREVIOUS_BOUNDARY_PHASE;
extern double MAP_PREVIOUS_BOUNDARY_VALUE;
extern int32_t MAP_PARTNER_PRESENT;
extern int32_t MAP_ZERO_COMPONENTS;
extern double MAP_CURRENT;
extern double MAP_END_AT_ENTRY;

// ---------------------------------------------------------------------------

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
