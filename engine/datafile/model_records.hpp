// Model data of solution phases: sublattice, excess, magnetic, quasichemical
// and ternary-exception records, and the quadruplet set-up. The readers share
// one protocol: phase p, the first free row g of their table (in/out) and the
// unit; EXCESS_READ_STATUS is 1 after a failed read, otherwise the count that
// ended the list (0 or negative).
#pragma once

#include <cstdint>

namespace thermocore {

// Sublattice records of phase p; NUM_SUBLATTICES(p) = 0 on failure.
void READ_SUBLATTICE_RECORDS(int32_t p, int32_t UNIT);

// Excess lists.
void READ_MAGNETIC_RECORDS(int32_t p, int32_t& g, int32_t UNIT);
void READ_RKMP_TERMS(int32_t p, int32_t& g, int32_t UNIT);
void READ_GAYE_RECORDS(int32_t p, int32_t& g, int32_t UNIT);
void READ_INTERACTION_LISTS(int32_t p, int32_t& g, int32_t UNIT);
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

}  // namespace thermocore
