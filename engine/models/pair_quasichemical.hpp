// Pair (quasichemical) model of QUAS and QSOL phases: the pair contribution to
// CHEMICAL_POTENTIAL of the phase's constituents, with the distribution of
// pairs computed by a basis search and a damped Newton iteration when the
// pairs are not carried as constituents.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// ---------------------------------------------------------------------------
// data-area items not yet in engine_state.hpp
// ---------------------------------------------------------------------------
inline constexpr int MAX_PAIR_VARIABLES = 70;
inline constexpr int MAX_PAIRS = 2485;  // 70 * 71 / 2

// Variables of the pair distribution: one per basic constituent present.
extern int32_t PAIR_VARIABLE_COUNT;
extern FArray1<int32_t, 1, MAX_PAIR_VARIABLES> PAIR_VARIABLE_SPECIES;
// Variable number of the constituent at each position of the phase, or 0.
extern FArray1<int32_t, 1, MAX_CONSTITUENTS> PAIR_VARIABLE_INDEX;
// Ends of pair k that belong to variable u (re-expressed in the basis pairs
// after the basis search).
extern FArray2<double, 1, MAX_PAIRS, 1, MAX_PAIR_VARIABLES> PAIR_STOICHIOMETRY;
// Constant term of each pair's potential, and the derivatives of its excess
// contributions with respect to the fraction of each variable.
extern FArray1<double, 1, MAX_PAIRS> PAIR_LOG_TERM;
extern FArray2<double, 1, MAX_PAIR_VARIABLES, 1, MAX_PAIRS> PAIR_TERM_DERIVATIVE;
// Amount of each pair (a logarithmic estimate during the basis search).
extern FArray1<double, 1, MAX_PAIRS> PAIR_AMOUNT;
extern FArray1<int32_t, 1, MAX_PAIR_VARIABLES> PAIR_BASIS;
// 2 n_k of the pair of each QSOL pair-table entry (modes above 2).
extern FArray1<double, 1, MAX_QSOL_PAIRS> PAIR_RESULT_FRACTION;
// ---------------------------------------------------------------------------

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
