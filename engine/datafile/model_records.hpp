// Model data of solution phases: sublattice, excess, magnetic, quasichemical
// and ternary-exception records, and the quadruplet set-up. The readers share
// one protocol: phase p, the first free row g of their table (in/out) and the
// unit; EXCESS_READ_STATUS is 1 after a failed read, otherwise the count that
// ended the list (0 or negative).
#pragma once

#include <cstdint>
#include <string_view>

namespace thermocore {

// Sublattice records of phase p; NUM_SUBLATTICES(p) = 0 on failure.
void READ_SUBLATTICE_RECORDS(int32_t p, int32_t UNIT);

// Excess lists.
void READ_MAGNETIC_RECORDS(int32_t p, int32_t& g, int32_t UNIT);
void READ_RKMP_TERMS(int32_t p, int32_t& g, int32_t UNIT);
void READ_GAYE_RECORDS(int32_t p, int32_t& g, int32_t UNIT);
void READ_INTERACTION_LISTS(int32_t p, int32_t& g, int32_t UNIT);

// The work of READ_INTERACTION_LISTS with row 0: generates the pair and
// quadruplet species of SUBG/SUBQ phase p with their members, names,
// coordination numbers, stoichiometry and neighbour lists. Sets
// EXCESS_READ_STATUS to 0, or to 1 (and answers false) for member numbers,
// records or zero divisors that the phase's reserved species cannot hold.
bool generate_quadruplets(int32_t p);
void READ_EXCESS_RECORDS(int32_t p, int32_t& g, int32_t UNIT);
void READ_QSOL_RECORDS(int32_t p, int32_t& g, int32_t UNIT);

// Ternary exceptions of phase p; TERNARY_PENDING(p) = 0 on failure.
void READ_TERNARY_EXCEPTIONS(int32_t p, int32_t UNIT);

// Pair and quadruplet tables of a SUBG or SUBQ phase with Gibbs rows.
void SET_UP_QUADRUPLETS(int32_t p);

// Rounding of stoichiometric coefficients (mode 0) and site numbers (modes 1
// and 2) to multiples of 1/60, and normalising of the site numbers.
void ROUND_SITE_RATIOS(int32_t p, int32_t MODE);

// Snaps a coordination or site ratio to a simple fraction.
double SNAP_RATIO(double X);

// Element number of a two-character symbol: 1-103 for H to Lr, 104 D,
// 105 T, 106 the electron, 107 none of these.
int32_t FIND_ELEMENT_NUMBER(std::string_view SYMBOL);

// Sublattice and site columns of interaction term ROW of phase p: MODE 1 the
// magnetic table, 2 the Gibbs table (M indices), 3 a SUBM/SUBK term (M index
// pairs). False when a member does not lie on the sublattice the term order
// gives it (the term is then refused).
bool BUILD_SUBLATTICE_TABLES(int32_t p, int32_t ROW, int32_t MODE, int32_t M);

}  // namespace thermocore
