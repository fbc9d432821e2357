// Services of the minimiser that the calculation control calls as well: the
// fraction comparison of two phases, the sort, absent components, the phase
// notes and the list of species held at the potential floor.
#pragma once

#include <cstdint>

namespace thermocore {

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

// True when stoichiometric species s is in FLOOR_PHASE_LIST, the species the
// potential bounds hold at the floor.
bool on_floor_list(int32_t s);

}  // namespace thermocore
