// Calculation entry and sequence: the run driver behind the calculation
// routines, the calculation sequence, the phase-set tests and the map state
// the sequence shares with the phase mapping.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine_state.hpp"
#include "calculation/targets.hpp"

namespace thermocore {

using PhaseSet = FArray1<int32_t, 1, MAX_PHASES>;

// The driver of every calculation (modes 1..6: TQCE, TQCEL, TQCEN, TQCENL,
// TQMAP, TQMAPL): checks and stores the option's estimate or interval,
// validates the conditions, runs CALCULATE_EQUILIBRIUM and turns
// CALCULATION_STATE into valid results or message 700 + state. vals points
// to two doubles.
void RUN_CALCULATION(int32_t mode, std::string_view option, int32_t phase_index, int32_t constituent_index,
                     const double* vals, int32_t& err);

// Zeroes the species, site-fraction and solution-phase result arrays.
void CLEAR_SOLUTION_RESULTS();

// After a successful calculation: keeps its incoming entries, each species
// with the amount it supplied, for the incoming-amount results.
void KEEP_RESULT_INCOMING_ENTRIES();

// One call of a calculation after the driver's checks: plain minimisation,
// target search, constant-volume search or one stage of a phase map; the
// outcome is CALCULATION_STATE.
void CALCULATE_EQUILIBRIUM(int32_t mode, int32_t list_unit);

// TEST_RESULT_FLAG := true when the two phase sets differ in a way that
// matters (or not at all), false for an exchange of stoichiometric phases of
// the same component pattern at equal count below MAP_ZERO_COMPONENTS.
void COMPARE_PHASE_SETS(const PhaseSet& set1, const PhaseSet& set2);

// Number of phases whose presence differs between the two sets.
int32_t COUNT_STATUS_CHANGES(const PhaseSet& set1, const PhaseSet& set2);

// When phase qualifies as the phase sought by a formation or precipitation
// target (mode 0) or as a competing phase of a map (mode 1): chosen := phase,
// value := its PHASE_DRIVING_FORCE; otherwise both are left unchanged.
void CHECK_TARGET_PHASE(int32_t mode, int32_t phase, int32_t& chosen, double& value);

}  // namespace thermocore
