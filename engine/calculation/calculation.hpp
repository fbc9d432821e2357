// Calculation control: what the other subsystems call.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// ---------------------------------------------------------------------------
// data-area items not yet in engine_state.hpp (minimiser input, phase-map
// state, sort area and aqueous exclusions). Logicals are -1 (true) or 0.
// ---------------------------------------------------------------------------

// True exactly while a phase map locates its boundaries (TARGET_KIND 7).
extern int32_t MAP_LOCATING;
// Condition-entry number of each fixed potential, in entry order.
extern FArray1<int32_t, 1, MAX_CONDITIONS> FIXED_POTENTIAL_ENTRIES;
// Value of each condition entry as handed to the minimiser.
extern FArray1<double, 1, MAX_CONDITIONS> CONDITION_VALUE;
// Per phase: present at the last accepted point of a phase map.
extern FArray1<int32_t, 1, MAX_PHASES> MAP_PRESENT_LAST;
// Per phase: event code of the phase-map walk (0 none, 1..3 left a boundary).
extern FArray1<int32_t, 1, MAX_PHASES> MAP_PHASE_EVENT;
// Trial value of the search variable (ln P, ln V, T or ln ALPHA) and the
// factor along the spans of the searched entries.
extern double SEARCH_VALUE;
extern double ALPHA;
// Per solution phase: 0, 1 excluded outside the aqueous range, 2 solvent absent.
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> AQUEOUS_EXCLUSION;
// Sort area: positions move with their keys (CHEMICAL_POTENTIAL); further
// keys; the result list of the list-producing sort modes.
extern FArray1<int32_t, 1, NSP> SORT_INDEX;
extern FArray1<int32_t, 1, NSP> SORTED_ORDER;
extern FArray1<double, 1, NSP> SPECIES_WORK_2;
extern FArray1<double, 1, NSP> SPECIES_WORK_3;

// ---------------------------------------------------------------------------

// Partial Cp, H, S, G and V of species first..last (mode 0 and 2: that range;
// mode 1: the phase of the range) into SPECIES_PROPERTY, by finite
// differences of the chemical potentials; level as for the phase evaluation.
void EVALUATE_PHASE_PROPERTIES(int32_t mode, int32_t first, int32_t last, int32_t level);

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

// TEST_RESULT_FLAG := -1 when the fractions of the two phases agree within
// tolerance after the mode evaluation (a SUBO phase2 is taken as the
// ordered one), else 0; MOLE_FRACTION of the compared phase is restored.
void CHECK_PHASE_FRACTIONS(int32_t phase1, int32_t phase2, double tolerance);

// Sorts positions first..last of CHEMICAL_POTENTIAL (the keys) and SORT_INDEX
// by descending key, stable; modes 1..6 continue with further keys and lists.
void SORT_BY_VALUE(int32_t first, int32_t last, int32_t mode);

// Free components of zero amount carried with one sign only: mode 1 removes
// them (and their species), mode 2 reports one (NUM_ZERO_COMPONENTS = -1).
void MARK_ABSENT_COMPONENTS(int32_t mode);

// selector 0: excludes aqueous phases outside their range or without solvent;
// 1: writes the deletion notes to unit; p > 1: magnetic lines of phase p.
void WRITE_PHASE_NOTES(int32_t selector, int32_t unit);

}  // namespace thermocore
