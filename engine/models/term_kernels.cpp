// Ternary and reciprocal interaction-term kernels.
#include "models/term_kernels.hpp"

#include <cmath>

namespace thermocore {

namespace {

using site_table = FArray2<double, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES>;

// The two tables number their modes differently: here 1 falls through to BETA_SITE_DERIV, while in
// series_destination it selects SUBLATTICE_TERM_DERIVATIVE. A mode must not be passed from one
// kernel to the other unchecked.
site_table& ternary_destination(int32_t mode) {
    if (mode == 2) return TC_SITE_DERIV;
    if (mode <= 3) return BETA_SITE_DERIV;
    return SUBLATTICE_TERM_DERIVATIVE;
}

site_table& series_destination(int32_t mode) {
    if (mode == 1) return SUBLATTICE_TERM_DERIVATIVE;
    if (mode == 2) return TC_SITE_DERIV;
    return BETA_SITE_DERIV;
}

}  // namespace

void ADD_TERNARY_TERM(int32_t i, int32_t j, int32_t k, double s_i, double s_j, double s_k,
                      const double* values, int32_t mode) {
    InteractionTerm& it = INTERACTION_TERM;
    const int32_t t = it.TERM_FIRST_COEFF;
    const double La = values[t], Lb = values[t + 1], Lc = values[t + 2];
    const double y1 = it.TERM_FRACTIONS(1), y2 = it.TERM_FRACTIONS(2), y3 = it.TERM_FRACTIONS(3);
    const double D = it.TERM_DCOEFF;
    // Only deviations from the mean are weighted by s, so equal coefficients give W = g whatever
    // the weights. With coefficients 3, 6, 9 and weights 0.5, 0.3, 0.2: g = 6, a = -1.5, b = 0, c
    // = 0.6, W = 5.1.
    const double g = (La + Lb + Lc) / 3.0;
    const double a = (La - g) * s_i, b = (Lb - g) * s_j, c = (Lc - g) * s_k;
    const double W = g + a + b + c;
    it.TERM_VALUE = y1 * y2 * y3 * W;

    site_table& dest = ternary_destination(mode);
    const int32_t col = it.TERM_KIND(1);
    // a + W is the derivative of s_i * W with respect to s_i. D scales the derivatives but not
    // TERM_VALUE.
    dest(i, col) += D * y2 * y3 * (a + W);
    dest(j, col) += D * y1 * y3 * (b + W);
    dest(k, col) += D * y1 * y2 * (c + W);

    // Each summand times y1 * y2 * y3 is a fraction times its own derivative before D; the mode
    // picks which of the three count.
    if (mode >= 5 && mode <= 9) {
        double F = 0.0;
        switch (mode) {
            case 5: F = (a + W) + (b + W) + (c + W); break;
            case 6: F = (a + W) + (b + W); break;
            case 7: F = a + W; break;
            case 8: F = b + W; break;
            default: F = c + W; break;
        }
        it.TERM_DX(3) = y1 * y2 * y3 * it.TERM_DX(1) * F;
    }
}

// Coefficients alternate after the first: with n = 4, offsets 1 and 3 go with dB, offset 2 with
// dA. values[t] is read even when n is 0.
void ADD_BINARY_SERIES(int32_t i, int32_t j, int32_t k, int32_t l, const double* values, int32_t mode) {
    InteractionTerm& it = INTERACTION_TERM;
    const int32_t t = it.TERM_FIRST_COEFF;
    const int32_t n = it.TERM_COUNT;
    const double y1 = it.TERM_FRACTIONS(1), y2 = it.TERM_FRACTIONS(2);
    const double y3 = it.TERM_FRACTIONS(3), y4 = it.TERM_FRACTIONS(4);
    const double D = it.TERM_DCOEFF;

    double S = values[t];
    double T1 = 0.0, T2 = 0.0;
    // Odd coefficients: powers of (y3 - y4).
    const double dB = y3 - y4;
    double pw = 1.0;  // dB^(m-1)
    for (int32_t m = 1; m <= n / 2; ++m) {
        const double cm = values[t + 2 * m - 1];
        const double q = pw * dB;
        S += cm * q;
        // Added before the exit test because at dB = 0 the first-power coefficient still
        // contributes to the slope.
        T2 += m * pw * cm;
        if (std::fabs(q) < 1e-75) break;
        pw = q;
    }
    // Even coefficients: powers of (y1 - y2).
    const double dA = y1 - y2;
    pw = 1.0;
    for (int32_t m = 1; m <= (n - 1) / 2; ++m) {
        const double cm = values[t + 2 * m];
        const double q = pw * dA;
        S += cm * q;
        T1 += m * pw * cm;
        if (std::fabs(q) < 1e-75) break;
        pw = q;
    }
    it.TERM_VALUE = y1 * y2 * y3 * y4 * S;

    site_table& dest = series_destination(mode);
    const int32_t c1 = it.TERM_KIND(1), c2 = it.TERM_KIND(2);
    dest(i, c1) += D * y3 * y4 * (y2 * S + y1 * y2 * T1);
    dest(j, c1) += D * y3 * y4 * (y1 * S - y1 * y2 * T1);
    // S depends on y3 and y4 only through their difference, hence T2 enters with opposite signs
    // for k and l.
    dest(k, c2) += D * y1 * y2 * (y4 * S + y3 * y4 * T2);
    dest(l, c2) += D * y1 * y2 * (y3 * S - y3 * y4 * T2);
}

}  // namespace thermocore
