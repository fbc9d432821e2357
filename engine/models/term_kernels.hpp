// Kernels of single interaction terms: the value of one term and its
// derivatives with respect to the site fractions taking part, added into the
// site-derivative table that the mode selects. Inputs other than the
// arguments come from INTERACTION_TERM (TERM_FRACTIONS, TERM_DCOEFF,
// TERM_FIRST_COEFF, TERM_COUNT, TERM_KIND); the value is left in TERM_VALUE.
//
// Destination by mode:
//   ADD_TERNARY_TERM   1, 3: BETA_SITE_DERIV   2: TC_SITE_DERIV   4..9: SUBLATTICE_TERM_DERIVATIVE
//   ADD_BINARY_SERIES  1: SUBLATTICE_TERM_DERIVATIVE   2: TC_SITE_DERIV   3..9: BETA_SITE_DERIV
// Constituent arguments are rows (species-style site indices) of that table;
// values is a based coefficient array read from TERM_FIRST_COEFF on.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// Ternary term of one sublattice: L = g + sum (L_m - g) s_m with g the mean of
// the three coefficients; TERM_VALUE = y1 y2 y3 L (without TERM_DCOEFF), the
// derivatives times TERM_DCOEFF go to rows i, j, k of column TERM_KIND(1).
// Modes 5 to 9 also set TERM_DX(3).
void ADD_TERNARY_TERM(int32_t i, int32_t j, int32_t k, double s_i, double s_j, double s_k,
                      const double* values, int32_t mode);

// Reciprocal term of two sublattices: constituents i, j (fractions y1, y2) on
// sublattice TERM_KIND(1), k, l (y3, y4) on TERM_KIND(2); L = c0 + series in
// (y3 - y4) with the odd coefficients + series in (y1 - y2) with the even ones;
// TERM_VALUE = y1 y2 y3 y4 L (without TERM_DCOEFF).
void ADD_BINARY_SERIES(int32_t i, int32_t j, int32_t k, int32_t l, const double* values, int32_t mode);

}  // namespace thermocore
