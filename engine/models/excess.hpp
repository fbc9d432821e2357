// Excess part of the chemical potentials of a solution phase, by model code:
// the polynomial models, the non-ideal gases, the defect model and the
// user-model hooks are evaluated here; the sublattice, aqueous, pair,
// quadruplet and cell models are dispatched to their own files.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// Leaves the excess part of mu/RT of constituents PHASE_FIRST..PHASE_END of a
// solution phase in CHEMICAL_POTENTIAL. Mode 4 with a volume condition also
// updates the pressure of a virial gas; modes above 2 add the magnetic term.
void COMPUTE_EXCESS_GIBBS(int32_t phase, int32_t mode);

// COMPUTE_PHASE_POTENTIALS of a phase for which plain_redlich_kister_mixture
// holds: the same sums and work areas, without the dispatch on the model code.
void PLAIN_REDLICH_KISTER_POTENTIALS(int32_t phase);

// While one lives, the evaluations of each phase read the descriptors of its
// Kohler/Toop terms once, at the first, and keep them: for a run of
// evaluations (a calculation, a search of a composition) during which nothing
// changes the phase data. Scopes nest; the outermost one reads anew.
class TermPlanScope {
public:
    TermPlanScope();
    ~TermPlanScope();
    TermPlanScope(const TermPlanScope&) = delete;
    TermPlanScope& operator=(const TermPlanScope&) = delete;
};

// CHEMICAL_POTENTIAL (mu/RT) of the constituents of a QKTO phase whose
// potentials are its Kohler/Toop terms, their standard parts and ideal mixing
// alone (no magnetic, site-scaling, composition-limit, sublattice or
// additional-constituent parts) and whose terms take the local evaluation at
// these fractions, as COMPUTE_PHASE_POTENTIALS gives them; false, the
// potentials not complete, for every other phase or fractions. Within a
// TermPlanScope only (the plan is read there).
bool planned_kohler_toop_potentials(int32_t phase);

// Second derivatives of the chemical potentials (mu/RT) of a QKTO phase
// with a local term plan, charges of 1 and no magnetic, site-scaling or
// composition-limit terms: H[k * ld + j] = d mu_k / d x_j for its
// constituents k, j (counted from PHASE_FIRST) at the present MOLE_FRACTION,
// along changes of the fractions that keep their sum. Ideal mixing and the
// excess terms, each term as the evaluation forms it. False, H not complete,
// where the phase is not of that kind (or ld is below its size) or the
// evaluation would take the general path at these fractions. Within a
// TermPlanScope only (the plan is read there).
bool kohler_toop_curvature(int32_t phase, double* H, int32_t ld);

// The BDEF, WAGN and non-ideal gas branches of COMPUTE_EXCESS_GIBBS.
void EVALUATE_BDEF_PHASE(int32_t phase);
void EVALUATE_WAGN_TERMS(int32_t phase);
void EVALUATE_GAS_NONIDEAL_TERMS(int32_t mode);

}  // namespace thermocore
