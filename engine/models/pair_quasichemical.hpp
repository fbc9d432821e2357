// Pair (quasichemical) model of QUAS and QSOL phases: the pair contribution to
// CHEMICAL_POTENTIAL of the phase's constituents, with the distribution of
// pairs computed by a basis search and a damped Newton iteration when the
// pairs are not carried as constituents.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// Pair contribution for phase p evaluated in the given mode; called after
// CHEMICAL_POTENTIAL of the phase has been cleared.
void COMPUTE_QUASICHEMICAL_PAIRS(int32_t phase, int32_t mode);

// Equilibrium distribution of pairs of the current variables (flag 1: main
// distribution, flag 2: a trial distribution of the QSOL closing).
void COMPUTE_PAIR_DISTRIBUTION(int32_t phase, int32_t mode, int32_t flag);

// Amounts of the current basis pairs from the mass balance of the variables.
void BUILD_PAIR_SYSTEM();

// Residual of pair k: sum_u PAIR_STOICHIOMETRY(k,u) X(u) - PAIR_LOG_TERM(k).
double PAIR_RESIDUAL(int32_t k);

// Adds excess term `term` to the pair energies (offset W for given pairs, 0
// inside the distribution).
void ADD_PAIR_TERNARY_TERM(int32_t phase, int32_t term, int32_t offset);

// Appends a constituent (species, its position in the phase, its fraction)
// to the variables.
void ADD_PAIR_VARIABLE(int32_t species, int32_t position, double x);

}  // namespace thermocore
