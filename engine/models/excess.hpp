// Excess part of the chemical potentials of a solution phase, by model code:
// the polynomial models, the non-ideal gases, the defect model and the
// user-model hooks are evaluated here; the sublattice, aqueous, pair,
// quadruplet and cell models are dispatched to their own files.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// data-area items not yet in engine_state.hpp
// Per-species save area of the excess evaluation (several models use it in
// turn: the magnetic step, the sublattice element sums, the grouped terms).
extern FArray1<double, 1, NSP> EXCESS_SAVED;
// ELEMENT_POTENTIAL kept across the pair and cell models, which use it as scratch.
extern FArray1<double, 1, 140> ELEMENT_POTENTIAL_SAVE;
// Work arrays handed to the user-model hooks, in constituent order.
extern FArray1<double, 1, MAX_CONSTITUENTS> USER_G_WORK;
extern FArray1<double, 1, MAX_CONSTITUENTS> USER_G2_WORK;
extern FArray1<double, 1, MAX_CONSTITUENTS> USER_FRACTION_WORK;
extern FArray1<double, 1, MAX_CONSTITUENTS> USER_CHARGE_WORK;
extern FArray1<double, 1, MAX_CONSTITUENTS> USER_MU_WORK;
extern FChar<5> USER_MODEL_NAME;
// end of data-area items

// Leaves the excess part of mu/RT of constituents PHASE_FIRST..PHASE_END of a
// solution phase in CHEMICAL_POTENTIAL. Mode 4 with a volume condition also
// updates the pressure of a virial gas; modes above 2 add the magnetic term.
void COMPUTE_EXCESS_GIBBS(int32_t phase, int32_t mode);

// The BDEF, WAGN and non-ideal gas branches of COMPUTE_EXCESS_GIBBS.
void EVALUATE_BDEF_PHASE(int32_t phase);
void EVALUATE_WAGN_TERMS(int32_t phase);
void EVALUATE_GAS_NONIDEAL_TERMS(int32_t mode);

}  // namespace thermocore
