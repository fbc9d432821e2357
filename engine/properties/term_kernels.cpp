// Ternary and reciprocal interaction-term kernels.
#include "properties/term_kernels.hpp"

#include <cmath>
#include <limits>

#include "helpers.hpp"

namespace thermocore {

namespace {

using site_table = FArray2<double, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES>;

// Modes 1 and 3 both land in the BETA table here, while series_destination sends mode 1 to
// SUBLATTICE_TERM_DERIVATIVE, so a mode number can't be carried from one kernel family to the
// other.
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

// Overwrites TERM_VALUE but accumulates the derivatives. TERM_DCOEFF scales only the derivatives
// and is not in TERM_VALUE. The deviations from the mean g sum to zero, so adding the same amount
// to s_i, s_j and s_k leaves W unchanged. With coefficients 3, 6, 0 and weights 0.2, 0.3, 0.5, g
// is 3 and W = 3 + 0 + 0.9 - 1.5 = 2.4.
void ADD_TERNARY_TERM(int32_t i, int32_t j, int32_t k, double s_i, double s_j, double s_k,
                      const double* values, int32_t mode) {
    InteractionTerm& it = INTERACTION_TERM;
    const int32_t t = it.TERM_FIRST_COEFF;
    const double La = values[t], Lb = values[t + 1], Lc = values[t + 2];
    const double y1 = it.TERM_FRACTIONS(1), y2 = it.TERM_FRACTIONS(2), y3 = it.TERM_FRACTIONS(3);
    const double D = it.TERM_DCOEFF;
    const double g = (La + Lb + Lc) / 3.0;
    const double a = (La - g) * s_i, b = (Lb - g) * s_j, c = (Lc - g) * s_k;
    const double W = g + a + b + c;
    it.TERM_VALUE = y1 * y2 * y3 * W;

    site_table& dest = ternary_destination(mode);
    const int32_t col = it.TERM_KIND(1);
    dest(i, col) += D * y2 * y3 * (a + W);
    dest(j, col) += D * y1 * y3 * (b + W);
    dest(k, col) += D * y1 * y2 * (c + W);

    // TERM_DX(1) is an input here and must be set before the call; TERM_DX(3) is overwritten in
    // these modes and left as it was in the others.
    if (mode >= 5 && mode <= 9) {
        double F = 0.0;
        switch (mode) {
            case 5: F = (a + W) + (b + W) + (c + W); break;
            case 6: F = (a + W) + (b + W); break;
            case 7: F = a + W; break;
            case 8: F = b + W; break;
            default: F = c + W; break;
        }
        // y1 y2 y3 (a + W) is y1 times the unscaled derivative that goes to i, and likewise for j
        // and k. F therefore sums these products over the constituents the mode selects: all
        // three, the first two, or a single one.
        it.TERM_DX(3) = y1 * y2 * y3 * it.TERM_DX(1) * F;
    }
}

// The coefficients interleave two series behind a shared constant. With n = 5, values[t] is the
// constant, t+1 and t+3 multiply the first and second power of y3 - y4, and t+2 and t+4 those of
// y1 - y2. values[t] is read whatever n is.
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
        T2 += m * pw * cm;
        // The test comes after both sums. When y3 equals y4 the first pass adds nothing to S, yet
        // T2 still receives the linear coefficient, which is the slope at that point.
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
    // Product rule with T1 = dS/d(y1 - y2) and T2 = dS/d(y3 - y4). The second member of each pair
    // enters its difference negatively, hence the minus signs for j and l. The pairs i, j and k, l
    // go to the columns named by TERM_KIND(1) and TERM_KIND(2).
    dest(i, c1) += D * y3 * y4 * (y2 * S + y1 * y2 * T1);
    dest(j, c1) += D * y3 * y4 * (y1 * S - y1 * y2 * T1);
    dest(k, c2) += D * y1 * y2 * (y4 * S + y3 * y4 * T2);
    dest(l, c2) += D * y1 * y2 * (y3 * S - y3 * y4 * T2);
}

// Writes its results instead of adding them, and treats x_i and x_j as independent in the
// derivatives. With fractions 0.6 and 0.4 and coefficients 10 and 5, S = 11 and dS = 5, so
// TERM_VALUE = 2.64, TERM_DX(1) = 4.4 + 1.2 = 5.6 and TERM_DX(2) = 6.6 - 1.2 = 5.4.
void ADD_REDLICH_KISTER_BINARY(double x_i, double x_j, const double* values) {
    InteractionTerm& it = INTERACTION_TERM;
    const int32_t t = it.TERM_FIRST_COEFF;
    const int32_t n = it.TERM_COUNT;
    const double d = x_i - x_j;
    double S = values[t];
    double dS = 0.0;
    double pw = 1.0;  // d^(m-1)
    for (int32_t m = 1; m <= n - 1; ++m) {
        const double q = pw * d;
        // Uses pw while it is still d^(m-1); advancing pw before this sum would shift the
        // derivative by one power.
        dS += m * pw * values[t + m];
        S += values[t + m] * q;
        if (std::fabs(q) < 1e-75) break;
        pw = q;
    }
    it.TERM_VALUE = x_i * x_j * S;
    it.TERM_DX(1) = x_j * S + x_i * x_j * dS;
    it.TERM_DX(2) = x_i * S - x_i * x_j * dS;
}

// Uses the fractions themselves as weights, which equals sharing the remainder 1 - x_i - x_j - x_k
// evenly among the three. Fractions 0.1, 0.2, 0.3 with coefficients 3, 6, 0 give W = 3 + 0 + 0.6 -
// 0.9 = 2.7, the same as weights 0.2333, 0.3333, 0.4333 applied to the coefficients directly.
void ADD_TERNARY_MUGGIANU_TERM(double x_i, double x_j, double x_k, double L_i, double L_j, double L_k) {
    InteractionTerm& it = INTERACTION_TERM;
    const double g = (L_i + L_j + L_k) / 3.0;
    const double a_i = (L_i - g) * x_i, a_j = (L_j - g) * x_j, a_k = (L_k - g) * x_k;
    const double W = g + a_i + a_j + a_k;
    it.TERM_VALUE = x_i * x_j * x_k * W;
    it.TERM_DX(1) = x_j * x_k * (a_i + W);
    it.TERM_DX(2) = x_i * x_k * (a_j + W);
    it.TERM_DX(3) = x_i * x_j * (a_k + W);
}

// The derivative with respect to x_l is returned in TERM_DCOEFF, replacing the scale factor that
// other kernels read from that field. Each derivative is its own product, not TERM_VALUE over a
// fraction, so a zero fraction causes no division by zero.
void ADD_TERNARY_PRODUCT_TERM(double x_i, double x_j, double x_k, double x_l, double L) {
    InteractionTerm& it = INTERACTION_TERM;
    it.TERM_VALUE = L * x_i * x_j * x_k * x_l;
    it.TERM_DCOEFF = L * x_i * x_j * x_k;
    it.TERM_DX(1) = L * x_j * x_k * x_l;
    it.TERM_DX(2) = L * x_i * x_k * x_l;
    it.TERM_DX(3) = L * x_i * x_j * x_l;
}

// All four constituents share the column TERM_KIND(1), unlike ADD_BINARY_SERIES with its two
// columns, and TERM_DCOEFF is not applied to the derivatives.
void ADD_SUBLATTICE_HIGHER_TERM(int32_t i, int32_t j, int32_t k, int32_t l, const double* values, int32_t mode) {
    InteractionTerm& it = INTERACTION_TERM;
    const double L = values[it.TERM_FIRST_COEFF];
    const double y1 = it.TERM_FRACTIONS(1), y2 = it.TERM_FRACTIONS(2);
    const double y3 = it.TERM_FRACTIONS(3), y4 = it.TERM_FRACTIONS(4);
    it.TERM_VALUE = L * y1 * y2 * y3 * y4;
    site_table& dest = series_destination(mode);
    const int32_t c = it.TERM_KIND(1);
    dest(i, c) += L * y2 * y3 * y4;
    dest(j, c) += L * y1 * y3 * y4;
    dest(k, c) += L * y1 * y2 * y4;
    dest(l, c) += L * y1 * y2 * y3;
}

// Works on the site-weighted amounts YA and YB of the two species summed over all sublattices,
// then spreads the derivatives back over every site the species occupy. If either amount is zero,
// nothing is written.
void ADD_SUBLATTICE_BINARY_TERM(int32_t phase, int32_t mode) {
    InteractionTerm& it = INTERACTION_TERM;
    const int32_t p = phase;
    const int32_t A = TERM_PAIR(1), B = TERM_PAIR(2);
    const int32_t ns = NUM_SUBLATTICES(p);
    double YA = 0.0, YB = 0.0;
    for (int32_t s = 1; s <= ns; ++s) {
        double a = 0.0, b = 0.0;
        for (int32_t k = PHASE_FIRST(p); k <= SITE_LAST(p, s); ++k) {
            if (SUBLATTICE_INDEX(k, s) == A) a += SITE_FRACTION(k, s);
            if (SUBLATTICE_INDEX(k, s) == B) b += SITE_FRACTION(k, s);
        }
        YA += SUBLATTICE_SITES(p, s) * a;
        YB += SUBLATTICE_SITES(p, s) * b;
    }
    if (YA == 0.0 || YB == 0.0) return;

    const int32_t t = it.TERM_FIRST_COEFF;
    const int32_t n = EXCESS_TERM_INDICES(t, 3);
    const double c = 1.0 / (YA + YB);
    const double xi = (YA - YB) * c;
    // The constant coefficient is taken from TERM_VALUE, which is replaced by the full series
    // below. TERM_VALUE must therefore be set afresh before each call, or the series is added on
    // top of the previous result.
    double L = it.TERM_VALUE, dL = 0.0;
    double pw = 1.0;  // xi^(m-1), a power below 1e-75 counting as 0
    for (int32_t m = 1; m <= n - 1; ++m) {
        double q = pw * xi;
        if (std::fabs(q) < 1e-75) q = 0.0;
        L += EXCESS_TERM_VALUE(t + m) * q;
        dL += m * pw * EXCESS_TERM_VALUE(t + m);
        pw = q;
    }
    if (n >= 2) it.TERM_VALUE = L;

    double uA = 0.0, uB = 0.0;
    // Mode 1 propagates only the composition dependence of L, scaled by the incoming TERM_DCOEFF,
    // and leaves EXCESS_INTEGRAL alone. The form 2c(1 - YA c) equals 2 YB c^2 because YA c + YB c
    // = 1.
    if (mode == 1) {
        const double D = it.TERM_DCOEFF;
        uA = 2.0 * D * c * dL * (1.0 - YA * c);
        uB = -2.0 * D * c * dL * YA * c;
    } else {
        it.TERM_DCOEFF = YA * YB;
        EXCESS_INTEGRAL += L * YA * YB;
        // Derivatives of L(xi) YA YB, with dxi/dYA = 2 YB c^2 and
        // dxi/dYB = -2 YA c^2; exact at any YA + YB, as the partial
        // assembly needs.
        const double e = 2.0 * dL * YA * YB * c * c;
        // With YA = 0.6, YB = 0.2 and coefficients 10 and 4, xi = 0.5, L = 12 and dL = 4. Then e =
        // 1.5, uA = 0.2 * 13.5 = 2.7 and uB = 0.6 * 10.5 = 6.3.
        uA = YB * (L + e);
        uB = YA * (L - e);
    }
    for (int32_t s = 1; s <= ns; ++s) {
        const double a_s = SUBLATTICE_SITES(p, s);
        for (int32_t k = PHASE_FIRST(p); k <= SITE_LAST(p, s); ++k) {
            // Chain rule: a site fraction on sublattice s enters YA or YB with the weight a_s, so
            // the derivative carries the same weight.
            if (SUBLATTICE_INDEX(k, s) == A) SUBLATTICE_TERM_DERIVATIVE(k, s) += a_s * uA;
            if (SUBLATTICE_INDEX(k, s) == B) SUBLATTICE_TERM_DERIVATIVE(k, s) += a_s * uB;
        }
    }
}

namespace {

constexpr double LN_TINY = -172.693881974553;  // ln 1e-75

// Column c of the packed descriptor of term t (column 1 the kind, column
// c >= 2 index c - 1).
int32_t term_column(int32_t t, int32_t c) { return c == 1 ? EXCESS_TERM_CODE(t) : EXCESS_TERM_INDICES(t, c - 1); }

double log_or_zero(double v) { return v > 0.0 ? std::log(v) : 0.0; }

// First ternary assignment entry of the phase holding a, b and m (0 when none).
int32_t find_ternary_entry(int32_t p, int32_t a, int32_t b, int32_t m) {
    for (int32_t e = TERNARY_FIRST(p); e <= TERNARY_LAST(p); ++e) {
        bool has_a = false, has_b = false, has_m = false;
        for (int32_t c = 1; c <= 3; ++c) {
            const int32_t v = TERNARY_MEMBERS(e, c);
            has_a = has_a || v == a;
            has_b = has_b || v == b;
            has_m = has_m || v == m;
        }
        if (has_a && has_b && has_m) return e;
    }
    return 0;
}

// Position (1 to 3) of the pair (a, b) in entry e, found by index sums.
int32_t pair_position(int32_t e, int32_t a, int32_t b) {
    // Requires a and b to be two different members of e, in either order; with distinct members
    // the sum identifies the pair. For members 4, 7, 9 the sums 11, 13 and 16 give positions 1, 2
    // and 3. A pair that is not in the entry is not detected.
    if (a + b == TERNARY_MEMBERS(e, 1) + TERNARY_MEMBERS(e, 2)) return 1;
    if (a + b == TERNARY_MEMBERS(e, 1) + TERNARY_MEMBERS(e, 3)) return 2;
    return 3;
}

// Grouping of a constituent in the grouped binary term: the constituent
// whose group it joins, or one of these.
constexpr int32_t GROUP_NONE = 0;       // excluded from the term
constexpr int32_t GROUP_ALONE = -1;     // counted, standing by itself
// Both markers are negative so that a test for group > 0 finds real constituents. The binary term
// treats the two markers alike, but the three-constituent term adds its u contribution only for
// GROUP_ALONE.
constexpr int32_t GROUP_COUNTED = -2;   // counted by its class 0, without a group

// Scratch shared between calls and not cleared: the entries of M and N, and in some cases those of
// the whole phase, can be left over from an earlier term. Readers must skip M and N and respect
// the grouped flag.
FArray1<int32_t, 1, NSP> term_group;

// ln x of a term's fraction, taken once while the fraction holds.
double ln_fraction(int32_t k) { return LOG_OF_FRACTION(k, EXCESS_FRACTION(k)); }

// The exponents of term t in descriptor columns first + 1 .. first + count lie
// in 0..MAX_MULTIPLIED_POWER, and base and the fractions of the term's count
// constituents are positive: the powers are then formed by multiplication.
bool small_powers_of_positive(int32_t t, int32_t first, int32_t count, double base) {
    // Written as a negated comparison so that a NaN is refused as well as zero and negative
    // values.
    if (!(base > 0.0)) return false;
    for (int32_t l = 1; l <= count; ++l) {
        const int32_t nu = term_column(t, first + l);
        if (nu < 0 || nu > MAX_MULTIPLIED_POWER || !(EXCESS_FRACTION(INTERACTION_TERM.TERM_CONSTITUENTS(l)) > 0.0))
            return false;
    }
    return true;
}

// The power terms of one set of constituents (a series of exponents on one
// ternary) share sigma: ln sigma and sigma^(n-1) of the last sigma and n are
// given again for equal ones (NaN: none kept).
struct SigmaFactor {
    double sigma = std::numeric_limits<double>::quiet_NaN(), ln_sigma = 0.0, power = 1.0;
    int32_t n = 0;
};
// Persists across calls but needs no invalidation, because its contents depend only on sigma and
// n, and both are compared exactly before reuse. The initial NaN compares unequal to everything,
// which forces the first computation.
SigmaFactor last_sigma;

}  // namespace

// Takes one of three routes: a product of four powers, a power term over the listed constituents,
// or a grouped binary term that may be completed by a third constituent. Some routes assign the
// results and others add to them, and an early return leaves them as they stood.
// EXCESS_GROUP_FRACTION is only added to, so its entries for M and N must already hold x(M) and
// x(N) on entry.
void EXTRAPOLATE_TERNARY(int32_t phase, int32_t t, int32_t last, int32_t count, int32_t mode) {
    InteractionTerm& it = INTERACTION_TERM;
    const int32_t p = phase;
    const int32_t n = count;
    const double L = EXCESS_TERM_VALUE(t);
    auto& x = EXCESS_FRACTION;

    if (n == 4 && mode == 3) {
        // Product of powers of four fractions.
        double R = 0.0;
        if (small_powers_of_positive(t, 5, 4, 1.0)) {
            double P = 1.0;
            for (int32_t l = 1; l <= 4; ++l) P *= MULTIPLIED_POWER(x(it.TERM_CONSTITUENTS(l)), term_column(t, 5 + l));
            if (P < 1e-75) return;
            R = L * P;
        } else {
            double E = 0.0;
            for (int32_t l = 1; l <= 4; ++l) E += term_column(t, 5 + l) * ln_fraction(it.TERM_CONSTITUENTS(l));
            if (E < LN_TINY) return;
            R = L * std::exp(E);
        }
        EXCESS_INTEGRAL = R;
        for (int32_t l = 1; l <= 4; ++l) {
            const int32_t k = it.TERM_CONSTITUENTS(l);
            // Derivative of a pure product of powers, nu R / x. There is no sigma here, so no
            // common correction term appears as it does in the next route.
            EXCESS_PARTIAL(k) = term_column(t, 5 + l) * R / x(k);
        }
        return;
    }

    if (n != 2 && mode != 4) {
        // Power term over n constituents: G = L sigma^n prod (x_m/sigma)^nu_m.
        double sigma = 0.0, nu_sum = 0.0;
        for (int32_t l = 1; l <= n; ++l) {
            sigma += x(it.TERM_CONSTITUENTS(l));
            nu_sum += term_column(t, n + 1 + l);
        }
        double R = L;
        if (n >= 1 && n - 1 <= MAX_MULTIPLIED_POWER && small_powers_of_positive(t, n + 1, n, sigma)) {
            // Integer exponents of positive fractions: the powers by
            // multiplication, each stage dropped below 1e-75 as the
            // exponential form drops it.
            const double power = MULTIPLIED_POWER(sigma, n - 1);
            if (power < 1e-75) return;
            R *= power;
            if (std::fabs(R) < 1e-75) return;
            for (int32_t l = 1; l <= n; ++l) {
                const double f = MULTIPLIED_POWER(x(it.TERM_CONSTITUENTS(l)) / sigma, term_column(t, n + 1 + l));
                if (f < 1e-75) return;
                R *= f;
                if (std::fabs(R) < 1e-75) return;
            }
        } else {
            SigmaFactor& sf = last_sigma;
            if (!(sigma == sf.sigma && n == sf.n)) {
                const double ln_sigma = log_or_zero(sigma);
                const double arg = (n - 1) * ln_sigma;
                // Returning here keeps the previous entry in last_sigma, which remains valid for
                // its own sigma and n.
                if (arg < LN_TINY) return;
                sf = SigmaFactor{sigma, ln_sigma, std::exp(arg), n};
            }
            const double ln_sigma = sf.ln_sigma;
            R *= sf.power;
            if (std::fabs(R) < 1e-75) return;
            for (int32_t l = 1; l <= n; ++l) {
                const double nu = term_column(t, n + 1 + l);
                const double arg = nu * (ln_fraction(it.TERM_CONSTITUENTS(l)) - ln_sigma);
                if (arg < LN_TINY) return;
                R *= std::exp(arg);
                if (std::fabs(R) < 1e-75) return;
            }
        }
        for (int32_t l = 1; l <= n; ++l) {
            const int32_t k = it.TERM_CONSTITUENTS(l);
            const double nu = term_column(t, n + 1 + l);
            // R is G/sigma. The first part comes from the net power n - nu_sum of sigma, the
            // second from the power of x(k). With L = 10, fractions 0.1, 0.1, 0.2 and exponents 2,
            // 1, 1, sigma = 0.4, R = 0.0125 and G = 0.005, so the first partial is -0.0125 + 0.1 =
            // 0.0875.
            EXCESS_PARTIAL(k) += (n - nu_sum) * R + nu * sigma * R / x(k);
        }
        EXCESS_INTEGRAL += sigma * R;
        return;
    }

    // Grouped binary term (Kohler/Toop extrapolation).
    const int32_t M = it.TERM_CONSTITUENTS(1), N = it.TERM_CONSTITUENTS(2);
    const int32_t cM = SPECIES_SITE_CLASS(M), cN = SPECIES_SITE_CLASS(N);
    const bool entries = TERNARY_FIRST(p) <= TERNARY_LAST(p);
    bool grouped = false;  // some other constituent joins the term
    double W = x(M) + x(N);
    // A binary term of a phase without ternary entries whose pair has one
    // class (or none): only constituents of class 0 join it, standing by
    // themselves, and none when the pair has no class.
    const bool by_class_only = n == 2 && !entries && (cM == -1 || cN == -1 || (cM == cN && cM != 0));
    for (int32_t m = PHASE_FIRST(p); by_class_only && cM != -1 && cN != -1 && m <= last; ++m) {
        if (m == M || m == N) continue;
        term_group(m) = GROUP_NONE;
        if (x(m) > 0.0 && SPECIES_SITE_CLASS(m) == 0) {
            term_group(m) = GROUP_COUNTED;
            W += x(m);
            grouped = true;
        }
    }
    for (int32_t m = PHASE_FIRST(p); !by_class_only && m <= last; ++m) {
        if (m == M || m == N) continue;
        term_group(m) = GROUP_NONE;
        if (!(x(m) > 0.0)) continue;
        int32_t group = GROUP_NONE;
        // A ternary entry takes precedence over the site classes. An entry whose code neither
        // starts with T nor equals M excludes the constituent, and the classes are not consulted
        // for it.
        if (const int32_t e = entries ? find_ternary_entry(p, M, N, m) : 0; e != 0) {
            const int32_t g = pair_position(e, M, N);
            const FChar<5>& code = TERNARY_METHOD(e, g);
            if (code.at(1) == 'T') {
                group = TERNARY_MEMBERS(e, 3 + g);
                EXCESS_GROUP_FRACTION(group) += x(m);
            } else if (code == "M") {
                group = GROUP_ALONE;
            }
        } else if (cM != -1 && cN != -1) {
            const int32_t cm = SPECIES_SITE_CLASS(m);
            if (cM == 0 || cN == 0 || cm == 0) {
                group = GROUP_COUNTED;
            } else if (cM != cN) {
                // With M and N in different nonzero classes, a constituent merges with the one
                // whose class it shares, and one of a third class stays out of W.
                if (cm == cM) group = M;
                else if (cm == cN) group = N;
                if (group > 0) EXCESS_GROUP_FRACTION(group) += x(m);
            }
        }
        term_group(m) = group;
        if (group != GROUP_NONE) {
            W += x(m);
            grouped = true;
        }
    }

    const double XM = EXCESS_GROUP_FRACTION(M), XN = EXCESS_GROUP_FRACTION(N);
    // Counted constituents outside both groups are split evenly between the two sides. With XM =
    // 0.4, XN = 0.2 and another 0.2 counted, W = 0.8 and z = 0.125, so xiM = 0.625 = (0.4 +
    // 0.1)/0.8 and xiN = 0.375.
    const double z = (XM - XN) / (2.0 * W);
    const double xiM = 0.5 + z, xiN = 0.5 - z;
    // Below mode 4, G carries x(M) x(N) explicitly, so one power of each is taken out of the
    // exponents.
    const int32_t ia = term_column(t, n + 2) - (mode < 4 ? 1 : 0), ib = term_column(t, n + 3) - (mode < 4 ? 1 : 0);
    double eF;
    if (!KOHLER_GROUP_FACTOR(ia, ib, xiM, xiN, eF)) return;
    const double a = ia, b = ib;
    const double G = mode < 4 ? L * x(M) * x(N) * eF : 0.5 * L * eF;
    // Common factor of the derivatives through xiM and xiN. A constituent on the M side changes
    // xiM by xiN/W, one on the N side by -xiM/W, and a counted one by -z/W, which gives the
    // multipliers xiN, -xiM and -z used below. The guard avoids dividing by a zero xi.
    const double I = (xiM != 0.0 && xiN != 0.0) ? (a / xiM - b / xiN) * G / W : 0.0;

    if (n == 2) {
        EXCESS_PARTIAL(M) += xiN * I + (mode < 4 ? L * x(N) * eF : 0.0);
        EXCESS_PARTIAL(N) += -xiM * I + (mode < 4 ? L * x(M) * eF : 0.0);
        EXCESS_INTEGRAL += G;
        // The grouped test is more than a shortcut: when the pair has no class, term_group may not
        // have been filled for this term.
        for (int32_t m = PHASE_FIRST(p); grouped && m <= last; ++m) {
            if (m == M || m == N || !(x(m) > 0.0)) continue;
            const int32_t group = term_group(m);
            if (group == M) EXCESS_PARTIAL(m) += xiN * I;
            else if (group == N) EXCESS_PARTIAL(m) += -xiM * I;
            else if (group != GROUP_NONE) EXCESS_PARTIAL(m) += -z * I;
        }
        return;
    }

    // Three-constituent term of the pair model: K completes the term.
    const int32_t K = it.TERM_CONSTITUENTS(3);
    const double r = term_column(t, 7);
    int32_t head = 0;
    bool head_from_classes = false;
    if (const int32_t e = find_ternary_entry(p, M, N, K); e != 0) {
        const int32_t g = pair_position(e, M, N);
        if (TERNARY_METHOD(e, g).at(1) == 'T') {
            const int32_t gNK = pair_position(e, N, K);
            head = TERNARY_METHOD(e, gNK).at(1) == 'T' ? M : TERNARY_MEMBERS(e, 3 + g);
        }
    } else {
        const int32_t cK = SPECIES_SITE_CLASS(K);
        // K must share its class with exactly one of M and N, and that one becomes the head. If
        // head stays 0, the factor for K is built from everything outside both groups.
        if (cM != cN && (cK == cM || cK == cN) && cM >= 1 && cN >= 1 && cK >= 1) {
            head = cK == cN ? N : M;
            head_from_classes = true;
        }
    }

    double u = 0.0, s = 0.0, d = 0.0, v = 0.0, Gp = 0.0;
    if (head != 0) {
        const double Xe = EXCESS_GROUP_FRACTION(head), xe = x(head);
        // Share of the head's group that is not the head itself. When the head is alone in its
        // group q is 0, and the exponent is set to 0 so that the power counts as 1 and no
        // logarithm of zero is taken.
        const double q = (Xe - xe) / Xe;
        const double E = q > 0.0 ? (r - 1.0) * std::log(q) : 0.0;
        if (E < LN_TINY) return;
        const double f = std::exp(E) * x(K) / Xe;
        Gp = f * G;
        EXCESS_INTEGRAL = Gp;
        EXCESS_PARTIAL(M) = f * xiN * I;
        EXCESS_PARTIAL(N) = -f * xiM * I;
        u = -z * I * f;
        s = r * Gp / Xe;
        // Extra derivative for group members other than the head: they raise both Xe - xe and Xe,
        // giving (r-1)Gp/(Xe-xe) - r Gp/Xe, which is this expression. The head raises only Xe,
        // which gives the -s applied at the end.
        d = Xe == xe ? 0.0 : (xe * s - Gp) / (Xe - xe);
    } else {
        // The 1 stands for the sum of the fractions, so they must be normalised. Differentiating
        // (S - XM - XN)^(r-1) x(K) / S^r at S = 1 yields the -r Gp in every partial here and the
        // (r-1)Gp/Y in v.
        const double Y = 1.0 - XM - XN;
        const double E = Y > 0.0 ? (r - 1.0) * std::log(Y) : 0.0;
        if (E < LN_TINY) return;
        const double f = std::exp(E) * x(K);
        Gp = f * G;
        EXCESS_INTEGRAL = Gp;
        EXCESS_PARTIAL(M) = f * xiN * I - r * Gp;
        EXCESS_PARTIAL(N) = -f * xiM * I - r * Gp;
        u = -z * I * f;
        v = Y > 0.0 ? (r - 1.0) * Gp / Y - r * Gp : -r * Gp;
    }

    for (int32_t m = PHASE_FIRST(p); m <= last; ++m) {
        if (m == M || m == N || !(x(m) > 0.0)) continue;
        const int32_t group = term_group(m);
        if (head_from_classes) {
            if (group == M || group == N) EXCESS_PARTIAL(m) = EXCESS_PARTIAL(group) + (group == head ? d : 0.0);
            else if (group == GROUP_ALONE) EXCESS_PARTIAL(m) = u;
            continue;
        }
        const int32_t e = find_ternary_entry(p, M, N, m);
        if (e != 0) {
            const int32_t g = pair_position(e, M, N);
            if (TERNARY_METHOD(e, g).at(1) == 'T') {
                const int32_t P = TERNARY_MEMBERS(e, 3 + g);
                // Copies the partial of the group's constituent, so the values for M and N must be
                // complete before this loop, while the head's own correction s must not yet be
                // applied.
                EXCESS_PARTIAL(m) = EXCESS_PARTIAL(P) + (P == head ? d : 0.0);
            }
        } else if (group == M || group == N) {
            EXCESS_PARTIAL(m) = EXCESS_PARTIAL(group) + (group == head ? d : 0.0);
        }
        // A zero marks a constituent that received no group value, which relies on EXCESS_PARTIAL
        // being cleared before the call. The u contribution has to follow, since adding it first
        // would defeat this test.
        if (head == 0 && EXCESS_PARTIAL(m) == 0.0) EXCESS_PARTIAL(m) = v;
        if (group == GROUP_ALONE) EXCESS_PARTIAL(m) += u;
    }
    // Must come after the loop: group members copy the head's partial, and s belongs to the head
    // alone.
    if (head != 0) EXCESS_PARTIAL(head) -= s;
    // Gp is proportional to x(K), so this is its direct derivative. It is added last because the
    // loop may assign the partial of K and would overwrite it.
    EXCESS_PARTIAL(K) += Gp / x(K);
}

// The fractions last given to LOG_OF_FRACTION, and their logarithms.
FArray1<double, 1, NSP> fraction_log_arguments;
FArray1<double, 1, NSP> fraction_log_values;

// Both arrays are indexed by the same i from first to last inclusive, without rebasing to zero. An
// empty range returns before the reciprocal is taken, so its divisor may be zero. Passing the
// divisor by value allows scaling in place by one of the array's own elements.
void SCALE_COPY_RANGE(int32_t first, int32_t last, double* destination, const double* source, double divisor) {
    if (last < first) return;
    const double r = 1.0 / divisor;
    for (int32_t i = first; i <= last; ++i) destination[i] = source[i] * r;
}

}  // namespace thermocore
