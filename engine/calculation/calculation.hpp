// Calculation control: what the other subsystems call.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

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
