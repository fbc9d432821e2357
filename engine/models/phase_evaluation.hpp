// Evaluation of phases outside the minimiser's loop: the standard part and
// the chemical potentials of a list of species ranges, and the transfer of a
// composition between an ordered phase and its disordered partner.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// Standard properties of the ranges EVAL_RANGE_FIRST/LAST(1..EVAL_RANGE_COUNT)
// and, with |order| >= 1, the chemical potentials of EVAL_PHASE (kind < 3) or
// of the current assemblage (kind 3); |order| = 3 with kind 3 first brings the
// assemblage to internal equilibrium at fixed element amounts. Everything but
// CHEMICAL_POTENTIAL and the standard-state tables is put back.
void EVALUATE_PHASES(int32_t kind, int32_t order);

// EVALUATE_PHASES for a caller that has changed nothing of the solution phases
// since its previous call of EVALUATE_PHASES (or of this one): the phases that
// neither the evaluation nor an internal equilibrium reach still hold what
// that call put back (fractions, site terms, model values), so only the
// evaluated phases are saved and put back. Until one of these calls has put
// back every phase, every phase is. Same results as EVALUATE_PHASES.
void EVALUATE_PHASES_AGAIN(int32_t kind, int32_t order);

// EVALUATE_PHASES_AGAIN(3, 3). Its internal equilibrium starts from the
// potentials at the stored composition, the values EVALUATE_PHASES_AGAIN(3, 4)
// gives at the same state point; for assemblages of models that keep no state
// between evaluations they are copied into start (the constituents of the
// assemblage's solution phases) and the result is true.
bool EQUILIBRATE_PHASES_AGAIN(FArray1<double, 1, NSP>& start);

// Composition transfer between an ordered phase and its disordered partner:
//   1: gathers the overall composition of the ordered phase `source`;
//   2: carries it into `target` (MOLE_FRACTION recomputed, the previous values
//      in FRACTION_BACKUP);
//   3: as 2, then evaluates `target` there: the partner leaves its component
//      potentials in a private table, the ordered phase gets its combined
//      chemical potentials; MOLE_FRACTION is restored.
void EVALUATE_PHASE_IN_MODE(int32_t mode, int32_t source, int32_t target);

// Root y in (0, 1) of y (y + a) = K (1 - y)(1 - y - a), by Newton steps from
// y0; 0 when none is found.
double SOLVE_FRACTION_EQUILIBRIUM(double a, double K, double y0);

}  // namespace thermocore
