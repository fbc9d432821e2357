// Kernels of single interaction terms: the value of one term and its
// derivatives with respect to the site fractions taking part, added into the
// site-derivative table that the mode selects. Inputs other than the
// arguments come from INTERACTION_TERM (TERM_FRACTIONS, TERM_DCOEFF,
// TERM_FIRST_COEFF, TERM_COUNT, TERM_KIND); the value is left in TERM_VALUE.
//
// The one-phase kernels (Redlich-Kister binary, Muggianu ternary, product
// term) take the fractions as arguments and leave the value in TERM_VALUE and
// the derivatives in TERM_DX (and TERM_DCOEFF for the fourth fraction).
//
// Destination by mode:
//   ADD_TERNARY_TERM   1, 3: BETA_SITE_DERIV   2: TC_SITE_DERIV   4..9: SUBLATTICE_TERM_DERIVATIVE
//   ADD_BINARY_SERIES  1: SUBLATTICE_TERM_DERIVATIVE   2: TC_SITE_DERIV   3..9: BETA_SITE_DERIV
// Constituent arguments are rows (species-style site indices) of that table;
// values is a based coefficient array read from TERM_FIRST_COEFF on.
#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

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

// Binary Redlich-Kister series x_i x_j sum L_m (x_i - x_j)^m over the
// TERM_COUNT coefficients from TERM_FIRST_COEFF: TERM_VALUE, TERM_DX(1..2).
void ADD_REDLICH_KISTER_BINARY(double x_i, double x_j, const double* values);

// Ternary term x_i x_j x_k sum L_m v_m with composition-dependent weights
// v_m = x_m + (1 - x_i - x_j - x_k)/3: TERM_VALUE, TERM_DX(1..3).
void ADD_TERNARY_MUGGIANU_TERM(double x_i, double x_j, double x_k, double L_i, double L_j, double L_k);

// Product term L x_i x_j x_k x_l: TERM_VALUE, TERM_DX(1..3) and, for x_l,
// TERM_DCOEFF.
void ADD_TERNARY_PRODUCT_TERM(double x_i, double x_j, double x_k, double x_l, double L);

// Product of four site fractions L y1 y2 y3 y4 (L = values(TERM_FIRST_COEFF));
// its derivatives go to rows i, j, k, l of column TERM_KIND(1), without
// TERM_DCOEFF. Destination as ADD_BINARY_SERIES.
void ADD_SUBLATTICE_HIGHER_TERM(int32_t i, int32_t j, int32_t k, int32_t l, const double* values, int32_t mode);

// Interaction of the entities TERM_PAIR(1), TERM_PAIR(2) over all sublattices
// of the phase, with a coefficient series in their normalised difference.
// Mode 1: derivatives times TERM_DCOEFF; any other mode: the term itself,
// also added to EXCESS_INTEGRAL. Derivatives go to SUBLATTICE_TERM_DERIVATIVE.
void ADD_SUBLATTICE_BINARY_TERM(int32_t phase, int32_t mode);

// Multicomponent extension (Kohler/Toop grouping, power terms) of the excess
// term whose descriptor row and first coefficient are t; constituents up to
// last take part in the grouping; count is the term's number of constituents.
// Mode 1 QKTO phases, 2 and 3 sublattice phases, 4 the pair model.
void EXTRAPOLATE_TERNARY(int32_t phase, int32_t t, int32_t last, int32_t count, int32_t mode);

// Integer exponents of the term descriptors up to this one are raised by
// multiplication; larger or negative ones through exp and log.
constexpr int32_t MAX_MULTIPLIED_POWER = 8;

// v^k for 0 <= k <= MAX_MULTIPLIED_POWER by repeated multiplication (v^1 = v
// and v^0 = 1 exactly).
inline double MULTIPLIED_POWER(double v, int32_t k) {
    // The common exponents without a loop (the same products).
    if (k == 1) return v;
    if (k == 2) return v * v;
    double r = 1.0;
    for (int32_t m = 0; m < k; ++m) r *= v;
    return r;
}

// The factor xiM^a xiN^b of a Kohler/Toop grouped binary term, a and b its
// integer exponents (a power of a non-positive base counting as 1, an
// exponent of 0 contributing exactly 1). False when the factor is below 1e-75
// and the term adds nothing.
inline bool KOHLER_GROUP_FACTOR(int32_t a, int32_t b, double xiM, double xiN, double& factor) {
    if (a >= 0 && a <= MAX_MULTIPLIED_POWER && b >= 0 && b <= MAX_MULTIPLIED_POWER) {
        const double fN = xiN > 0.0 ? MULTIPLIED_POWER(xiN, b) : 1.0;
        const double fM = xiM > 0.0 ? MULTIPLIED_POWER(xiM, a) : 1.0;
        factor = fN * fM;
        return !(factor < 1e-75);
    }
    constexpr double ln_tiny = -172.693881974553;  // ln 1e-75
    const auto power_log = [](int32_t e, double v) {
        return e == 0 ? 0.0 : static_cast<double>(e) * (v > 0.0 ? std::log(v) : 0.0);
    };
    const double F = power_log(b, xiN) + power_log(a, xiM);
    if (F < ln_tiny) return false;
    factor = F == 0.0 ? 1.0 : std::exp(F);
    return true;
}

// The binary term of value L between M and N, exponents ia and ib, added to
// the partials dM, dN and the integral; `positive`: the caller knows both
// fractions xM and xN are positive. Inline: it is called once per pair term
// of every evaluation of a QKTO phase.
template <bool positive = false>
inline void add_kohler_pair(double L, double xM, double xN, int32_t ia, int32_t ib, double& dM, double& dN,
                            double& integral) {
    if (ia == 1 && ib == 1) {
        // Both exponents 1: the factor is exactly 1 and the slope term
        // a/xiM - b/xiN a signed zero, so the term adds L xN and L xM alone
        // when these and G are finite and non-zero and the fractions positive.
        const double G = L * xM * xN, LxN = L * xN, LxM = L * xM;
        const double aG = std::fabs(G);
        if ((positive || (xM > 0.0 && xN > 0.0)) && aG > 0.0 && aG <= std::numeric_limits<double>::max() &&
            std::fabs(LxN) > 0.0 && std::fabs(LxM) > 0.0) {
            dM += LxN;
            dN += LxM;
            integral += G;
            return;
        }
    }
    const double W = xM + xN;
    const double z = (xM - xN) / (2.0 * W);
    const double xiM = 0.5 + z, xiN = 0.5 - z;
    double eF;
    if (!KOHLER_GROUP_FACTOR(ia - 1, ib - 1, xiM, xiN, eF)) return;
    const double a = ia - 1.0, b = ib - 1.0;
    const double G = L * xM * xN * eF;
    const double I = (xiM != 0.0 && xiN != 0.0) ? (a / xiM - b / xiN) * G / W : 0.0;
    dM += xiN * I + L * xN * eF;
    dN += -xiM * I + L * xM * eF;
    integral += G;
}

// The binary term t of a QKTO phase between M and N when no other constituent
// joins its grouping (the phase has no ternary entries, and the pair has no
// class or one class and no constituent of class 0 is present): what
// EXTRAPOLATE_TERNARY(phase, t, last, 2, 1) gives then, without the grouping
// scan. xM and xN are the fractions of M and N (which the caller also leaves
// as their grouped fractions); ia and ib are the term's exponents
// (EXCESS_TERM_INDICES(t, 3) and (t, 4)).
inline void ADD_KOHLER_PAIR_TERM(int32_t t, int32_t M, int32_t N, double xM, double xN, int32_t ia, int32_t ib) {
    add_kohler_pair(EXCESS_TERM_VALUE(t), xM, xN, ia, ib, EXCESS_PARTIAL(M), EXCESS_PARTIAL(N), EXCESS_INTEGRAL);
}
inline void ADD_KOHLER_PAIR_TERM(int32_t t, int32_t M, int32_t N, double xM, double xN) {
    ADD_KOHLER_PAIR_TERM(t, M, N, xM, xN, EXCESS_TERM_INDICES(t, 3), EXCESS_TERM_INDICES(t, 4));
}

// ln v (0 for v <= 0) of a fraction v of species k, taken again only when v
// is not the value last given for k: a phase evaluation runs many terms over
// the same fractions, its ideal part takes the logarithms of (mostly) the same
// values again, and the evaluations at trial temperatures keep the fractions.
extern FArray1<double, 1, NSP> fraction_log_arguments, fraction_log_values;
inline double LOG_OF_FRACTION(int32_t k, double v) {
    if (v != fraction_log_arguments(k)) {
        fraction_log_arguments(k) = v;
        fraction_log_values(k) = v > 0.0 ? std::log(v) : 0.0;
    }
    return fraction_log_values(k);
}

// destination(first..last) = source(first..last) / divisor.
void SCALE_COPY_RANGE(int32_t first, int32_t last, double* destination, const double* source, double divisor);

}  // namespace thermocore
