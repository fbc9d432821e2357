// Excess terms of sublattice phases in site fractions.
#include "models/sublattice_excess.hpp"

#include <cmath>

#include "engine_state.hpp"
#include "helpers.hpp"
#include "properties/phase_assembly.hpp"
#include "properties/term_kernels.hpp"

namespace thermocore {

namespace {

// two_sublattice_terms compares its sum of logarithms with this bound before calling exp, so it
// drops a product under the same 1e-75 limit that ionic type 8 and general_terms set on D.
constexpr double LN_TINY = -172.693881974553;  // ln 1e-75

// Whether the model code of p begins with a literal prefix: a compare of a
// fixed small size, done inline (it runs at every evaluation of the phase).
template <std::size_t K>
bool code_begins(int32_t p, const char (&prefix)[K]) {
    // K counts the terminating zero of the literal, so 7 admits six characters. The loop below
    // stops before that zero, which makes a shorter literal a true prefix: " SUBM" matches any
    // sixth character, while " SUBI " must match all six.
    static_assert(K >= 1 && K <= 7, "a model code has six characters");
    const char* c = MODEL_CODE(p).c;
    for (std::size_t k = 0; k + 1 < K; ++k)
        if (c[k] != prefix[k]) return false;
    return true;
}

// Site (slot) and sublattice of position l of term t.
int32_t site_of(int32_t t, int32_t l) { return EXCESS_TERM_SITE(t, 1 + l); }
int32_t lattice_of(int32_t t, int32_t l) { return EXCESS_TERM_SUBLATTICE(t, 1 + l); }
// Term type of a sublattice term.
int32_t term_type(int32_t t) { return EXCESS_TERM_SUBLATTICE(t, 1); }
// A row count of zero or less becomes 1, so that the walk over the terms moves forward.
int32_t step_of(int32_t t) { return EXCESS_TERM_ROWS(t) > 0 ? EXCESS_TERM_ROWS(t) : 1; }

// DY(site, sublattice) collects the derivative of the excess energy by each site fraction. The
// term functions add to it, so sublattice_excess_terms must clear it before calling them.
auto& DY = SUBLATTICE_TERM_DERIVATIVE;
auto& y = SITE_FRACTION;

// Whether the site number Q of sublattice 2 of an ionic phase follows the
// charges of the first sublattice. With nothing but the vacancy on sublattice
// 2 it is fixed at 1 (the phase evaluation sets it so), and the terms then
// carry no derivative of Q.
bool site_number_follows_charges(int32_t p) {
    // Without a special member the site number follows the charges at once; otherwise one
    // non-vacancy constituent with a positive fraction on sublattice 2 is enough.
    if (SUBI_SPECIAL_MEMBER(p) == 0) return true;
    const int32_t vac = SUBI_SPECIAL_INDEX(p);
    for (int32_t k = PHASE_FIRST(p); k <= SITE_LAST(p, 2); ++k)
        if (k != vac && y(k, 2) > 0.0) return true;
    return false;
}

// Ionic two-sublattice terms; the site number Q of sublattice 2 depends on
// the charges of the first sublattice.
void ionic_terms(int32_t p) {
    // Each branch leaves the term as TERM_VALUE times a factor D and adds its derivatives to DY,
    // or lets the kernel add them from TERM_DCOEFF. The product is summed at the loop end. From
    // type 7 on, TERM_DX(3) must finally hold the derivative by Q, which is the term without its
    // factor Q.
    InteractionTerm& it = INTERACTION_TERM;
    const double* values = EXCESS_TERM_VALUE.based();
    const double Q = SUBLATTICE_SITES(p, 2);
    const bool q_follows_charges = site_number_follows_charges(p);
    EXCESS_INTEGRAL = 0.0;
    for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); t += step_of(t)) {
        it.TERM_COUNT = step_of(t);
        const int32_t n = EXCESS_TERM_CODE(t) % 100;
        bool zero = false;
        for (int32_t l = 1; l <= n && l <= 8; ++l) {
            it.TERM_FRACTIONS(l) = y(site_of(t, l), lattice_of(t, l));
            zero = zero || it.TERM_FRACTIONS(l) == 0.0;
        }
        // The term is skipped whole, so an absent constituent gets no derivative from it either.
        if (zero) continue;
        const int32_t i = site_of(t, 1), j = site_of(t, 2), k = site_of(t, 3), m = site_of(t, 4);
        // The other sublattice of the two: 1 gives 2 and 2 gives 1.
        const int32_t K1 = lattice_of(t, 1), K2 = 3 - K1;
        it.TERM_KIND(1) = K1;
        it.TERM_KIND(2) = K2;
        it.TERM_FIRST_COEFF = t;
        // All four entries are read whatever n is. The loop above sets the first n, so a branch
        // may use y3 or y4 only if its term type has that position.
        const double y1 = it.TERM_FRACTIONS(1), y2 = it.TERM_FRACTIONS(2);
        const double y3 = it.TERM_FRACTIONS(3), y4 = it.TERM_FRACTIONS(4);
        const int32_t d = term_type(t);
        double D = 0.0;
        auto rk = [&](double a, double b) { ADD_REDLICH_KISTER_BINARY(a, b, values); };
        auto tt = [&](double a, double b, double c, int32_t mode) { ADD_TERNARY_TERM(i, j, k, a, b, c, values, mode); };
        if (d == 3) {
            // The third constituent multiplies a binary of the first two, so its own derivative is
            // the bare binary value.
            D = y3;
            rk(y1, y2);
            DY(i, K1) += it.TERM_DX(1) * D;
            DY(j, K1) += it.TERM_DX(2) * D;
            DY(k, K2) += it.TERM_VALUE;
        } else if (d == 4) {
            D = y4;
            it.TERM_DCOEFF = D;
            tt(y1, y2, y3, 4);
            DY(m, K2) += it.TERM_VALUE;
        } else if (d == 5) {
            // All four constituents go to the kernel, so no outer factor is left and D is 1.
            D = 1.0;
            it.TERM_DCOEFF = D;
            ADD_BINARY_SERIES(i, j, k, m, values, 1);
        } else if (d < 8) {
            // The square of y3 gives the factor 2 in its derivative. With Q = 2 and y3 = 0.5, D is
            // 0.5, the derivative by Q is 0.25 times the binary value and the derivative by y3 is
            // 2 times it.
            D = Q * y3 * y3;
            rk(y1, y2);
            DY(i, K1) += it.TERM_DX(1) * D;
            DY(j, K1) += it.TERM_DX(2) * D;
            it.TERM_DX(3) = y3 * y3 * it.TERM_VALUE;
            DY(k, K2) += 2.0 * y3 * it.TERM_VALUE * Q;
        } else if (d == 8) {
            D = Q * y4 * y4 * y4;
            if (D < 1e-75) continue;
            it.TERM_DCOEFF = D;
            // TERM_DX is input and output here. The kernel receives D with one factor y4 taken
            // out, and returns in TERM_DX(3) the derivative by y4. That has to reach DY before the
            // entry is overwritten with the derivative by Q.
            it.TERM_DX(1) = Q * y4 * y4;
            tt(y1 * y4, y2 * y4, y3 * y4, 5);
            DY(m, K2) += it.TERM_DX(3);
            it.TERM_DX(3) = y4 * y4 * y4 * it.TERM_VALUE;
        } else if (d == 9) {
            // Two cations i, j (sublattice K1) with the vacancy or a neutral
            // m and a neutral k (sublattice K2): G = Q y4^2 y1 y2 y3 W with
            // W = g + (La - g) y1 y4 + (Lb - g) y2 y4 + (Lc - g) y3. The
            // ternary kernel would put all three of i, j, k in one column,
            // but i and j lie on the other sublattice than k, so the
            // derivatives are formed here.
            D = Q * y4 * y4;
            it.TERM_DCOEFF = D;
            const double La = values[t], Lb = values[t + 1], Lc = values[t + 2];
            // Coefficients 3, 6 and 9 with all four fractions at 0.5 give g = 6, a = -0.75, b = 0,
            // c = 1.5 and W = 6.75. Since a, b and c are each linear in their own fraction, y1
            // times the derivative of W by y1 is a itself, which is why the sums below read a + W,
            // b + W and c + W.
            const double g = (La + Lb + Lc) / 3.0;
            const double a = (La - g) * y1 * y4, b = (Lb - g) * y2 * y4, c = (Lc - g) * y3;
            const double W = g + a + b + c;
            it.TERM_VALUE = y1 * y2 * y3 * W;
            DY(i, K1) += D * y2 * y3 * (a + W);
            DY(j, K1) += D * y1 * y3 * (b + W);
            DY(k, K2) += D * y1 * y2 * (c + W);
            // y4 enters through its square and through a and b. The square gives 2 W and the other
            // two give a + b, while c does not depend on y4.
            DY(m, K2) += Q * y4 * y1 * y2 * y3 * ((a + W) + (b + W));
            it.TERM_DX(3) = y4 * y4 * it.TERM_VALUE;
        } else if (d <= 12) {
            D = Q * y4;
            it.TERM_DCOEFF = D;
            // As in type 8, this is D without its factor y4. Types 10, 11 and 12 differ in which
            // of the first three fractions is multiplied by y4, and the mode passed to the kernel
            // must agree with that choice.
            it.TERM_DX(1) = Q;
            if (d == 10) tt(y1 * y4, y2, y3, 7);
            else if (d == 11) tt(y1, y2 * y4, y3, 8);
            else tt(y1, y2, y3 * y4, 9);
            DY(m, K2) += it.TERM_DX(3);
            it.TERM_DX(3) = y4 * it.TERM_VALUE;
        } else if (d == 13) {
            D = Q;
            it.TERM_DCOEFF = D;
            tt(y1, y2, y3, 4);
            it.TERM_DX(3) = it.TERM_VALUE;
        } else if (d == 14) {
            D = Q;
            // The binary runs on the product y1 y3 against y2, so the chain rule splits its first
            // derivative: y3 times it goes to i and y1 times it to k. TERM_DX(1) is scaled by Q
            // first because both use it. Type 15 does the same with the product on the second
            // side.
            rk(y1 * y3, y2);
            it.TERM_DX(1) *= D;
            DY(i, K1) += y3 * it.TERM_DX(1);
            DY(j, K1) += it.TERM_DX(2) * D;
            DY(k, K2) += y1 * it.TERM_DX(1);
            it.TERM_DX(3) = it.TERM_VALUE;
        } else if (d == 15) {
            D = Q;
            rk(y1, y2 * y3);
            it.TERM_DX(2) *= D;
            DY(i, K1) += it.TERM_DX(1) * D;
            DY(j, K1) += y3 * it.TERM_DX(2);
            DY(k, K2) += y2 * it.TERM_DX(2);
            it.TERM_DX(3) = it.TERM_VALUE;
        } else {
            D = Q;
            rk(y1, y2);
            DY(i, K1) += it.TERM_DX(1) * D;
            DY(j, K1) += it.TERM_DX(2) * D;
            it.TERM_DX(3) = it.TERM_VALUE;
        }
        // Q changes with the fraction of a first-sublattice constituent by the magnitude of its
        // charge, so that magnitude times the derivative by Q goes to every constituent there,
        // including those the term does not name.
        if (d > 6 && q_follows_charges)
            for (int32_t c = PHASE_FIRST(p); c <= SITE_LAST(p, 1); ++c) DY(c, 1) += CHARGE_MAGNITUDE(c) * it.TERM_DX(3);
        EXCESS_INTEGRAL += it.TERM_VALUE * D;
    }
    ASSEMBLE_PHASE_PROPERTIES(p, 6);
}

// Element-linear term of SUBS/SUBE phases: the coefficient is weighted by the
// element fractions of the phase (EXCESS_SAVED) and added to the potential of
// every end member holding the sublattice constituent.
void element_linear_term(int32_t p, int32_t t) {
    // The second index gives the number of elements, and the term has one coefficient for each,
    // stored in sequence from t. EXCESS_SAVED and column 0 of WORK_MATRIX must have been prepared,
    // as the SUBS/SUBE branch of sublattice_excess_terms does.
    int32_t r = EXCESS_TERM_INDICES(t, 2);
    if (r > NUM_ELEMENTS) r = NUM_ELEMENTS;
    // The sum covers the first r elements, so the weights refer to these and not to the whole
    // composition. A zero sum would leave nothing to scale by.
    const double sigma = SUM_REAL_RANGE(1, r, EXCESS_SAVED.based());
    if (sigma == 0.0) return;
    SCALE_COPY_RANGE(1, r, EXCESS_FRACTION.based(), EXCESS_SAVED.based(), sigma);
    const int32_t s = lattice_of(t, 1);
    // The stored index counts through the sublattices one after another. If the first ends at 3,
    // index 5 on the second becomes its constituent 2.
    const int32_t c = EXCESS_TERM_INDICES(t, 1) - SUBLATTICE_END(p, s - 1);
    double v = 0.0;
    for (int32_t e = 1; e <= r; ++e) v += EXCESS_FRACTION(e) * EXCESS_TERM_VALUE(t + e - 1);
    // Element fractions 0.25 and 0.75 with coefficients 100 and 200 give 175, and two sites on the
    // sublattice make it 350.
    v *= SUBLATTICE_SITES(p, s);
    for (int32_t k = PHASE_FIRST(p); k <= PHASE_END(p); ++k)
        if (SUBLATTICE_MEMBER(k, s) == c) WORK_MATRIX(k, 0) += v;
}

// Types below 1 are treated case by case. For the positive types the leading positions go to a
// kernel and the remaining fractions form the factor D. TERM_COUNT serves both as the coefficient
// count for the kernels and as the step to the next term.
void general_terms(int32_t p) {
    InteractionTerm& it = INTERACTION_TERM;
    const double* values = EXCESS_TERM_VALUE.based();
    EXCESS_INTEGRAL = 0.0;
    int32_t t = EXCESS_FIRST(p);
    while (t <= EXCESS_LAST(p)) {
        const int32_t g = term_type(t);
        const int32_t n = EXCESS_TERM_CODE(t) % 100;
        it.TERM_COUNT = step_of(t);
        if (g < 1 && n == 1) {
            element_linear_term(p, t);
        } else if (g < 1 && EXCESS_TERM_INDICES(t, 1) < 1) {
            TERM_PAIR(1) = EXCESS_TERM_INDICES(t, 1);
            TERM_PAIR(2) = EXCESS_TERM_INDICES(t, 2);
            it.TERM_FIRST_COEFF = t;
            it.TERM_VALUE = EXCESS_TERM_VALUE(t);
            ADD_SUBLATTICE_BINARY_TERM(p, 2);
        } else if (g < 1) {
            const int32_t i = site_of(t, 1), j = site_of(t, 2), s1 = lattice_of(t, 1);
            const double yi = y(i, s1);
            // Product of constituents on two sublattices. There is no zero test here: with yi = 0
            // the energy is zero, yet i still receives the derivative yj V.
            if (g < 0 || n == 3) {
                const int32_t s2 = lattice_of(t, 2);
                const double yj = y(j, s2);
                const double D = yi * yj;
                const double L = EXCESS_TERM_VALUE(t);
                double V = L;
                if (n == 3) {
                    const int32_t k = site_of(t, 3);
                    // The third constituent is read on the sublattice of the first. Its fraction
                    // is folded into V, so the shared lines below give the derivatives for i and
                    // j.
                    DY(k, s1) += L * D;
                    V = L * y(k, s1);
                } else if (EXCESS_TERM_INDICES(t, 3) > 1) {
                    TERM_PAIR(1) = SUBLATTICE_INDEX(i, s1);
                    TERM_PAIR(2) = SUBLATTICE_INDEX(j, s2);
                    it.TERM_FIRST_COEFF = t;
                    it.TERM_DCOEFF = D;
                    it.TERM_VALUE = L;
                    ADD_SUBLATTICE_BINARY_TERM(p, 1);
                    V = it.TERM_VALUE;
                }
                DY(i, s1) += yj * V;
                DY(j, s2) += yi * V;
                EXCESS_INTEGRAL += V * D;
            } else {
                it.TERM_FIRST_COEFF = t;
                // This replaces the count set from the rows, and the loop end then advances t by
                // it.
                it.TERM_COUNT = EXCESS_TERM_INDICES(t, 3) > 0 ? EXCESS_TERM_INDICES(t, 3) : 1;
                ADD_REDLICH_KISTER_BINARY(yi, y(j, s1), values);
                DY(i, s1) += it.TERM_DX(1);
                DY(j, s1) += it.TERM_DX(2);
                EXCESS_INTEGRAL += it.TERM_VALUE;
            }
        } else {
            // A term with a zero fraction adds nothing: passed over at the
            // first one.
            bool zero = false;
            for (int32_t l = 1; l <= n && l <= 8 && !zero; ++l) {
                it.TERM_FRACTIONS(l) = y(site_of(t, l), lattice_of(t, l));
                zero = it.TERM_FRACTIONS(l) == 0.0;
            }
            if (zero) {
                t += it.TERM_COUNT > 0 ? it.TERM_COUNT : 1;
                continue;
            }
            it.TERM_FIRST_COEFF = t;
            it.TERM_KIND(1) = lattice_of(t, 1);
            // u is the first position outside the kernel. For u = 3 and n = 4 the binary takes
            // positions 1 and 2, and D = y3 y4. Type 6 splits like type 5, with four positions in
            // the kernel, but uses another kernel. With n below u the product is empty and D stays
            // 1.
            const int32_t u = g == 6 ? 5 : g;
            double D = 1.0;
            for (int32_t l = u; l <= n; ++l) D *= it.TERM_FRACTIONS(l);
            if (D >= 1e-75) {
                it.TERM_DCOEFF = D;
                const int32_t k1 = site_of(t, 1), k2 = site_of(t, 2), k3 = site_of(t, 3), k4 = site_of(t, 4);
                if (u == 3) {
                    ADD_REDLICH_KISTER_BINARY(it.TERM_FRACTIONS(1), it.TERM_FRACTIONS(2), values);
                    DY(k1, it.TERM_KIND(1)) += it.TERM_DX(1) * D;
                    DY(k2, it.TERM_KIND(1)) += it.TERM_DX(2) * D;
                } else if (u == 4) {
                    ADD_TERNARY_TERM(k1, k2, k3, it.TERM_FRACTIONS(1), it.TERM_FRACTIONS(2), it.TERM_FRACTIONS(3),
                                     values, 4);
                } else if (g == 5) {
                    it.TERM_KIND(2) = lattice_of(t, 3);
                    ADD_BINARY_SERIES(k1, k2, k3, k4, values, 1);
                } else {
                    ADD_SUBLATTICE_HIGHER_TERM(k1, k2, k3, k4, values, 1);
                }
                const double V = it.TERM_VALUE;
                // The product of the other fractions, in position order: the
                // ones before l are carried over from one l to the next.
                double before = 1.0;
                for (int32_t l = u; l <= n; ++l) {
                    // With u = 3 and n = 5, the step l = 4 finds y3 in before and multiplies by
                    // y5. Building the product this way avoids dividing D by a very small
                    // fraction.
                    double others = before;
                    for (int32_t m = l + 1; m <= n; ++m) others *= it.TERM_FRACTIONS(m);
                    DY(site_of(t, l), lattice_of(t, l)) += V * others;
                    before *= it.TERM_FRACTIONS(l);
                }
                EXCESS_INTEGRAL += D * V;
            }
        }
        t += it.TERM_COUNT > 0 ? it.TERM_COUNT : 1;
    }
    ASSEMBLE_PHASE_PROPERTIES(p, 6);
}

// A fraction that is not positive contributes 0 to the sum of logarithms, so it counts as a factor
// of 1.
double log_or_zero(double v) { return v > 0.0 ? std::log(v) : 0.0; }

// Two-sublattice terms of SUBM and SUBK phases in the weighted site fractions.
void two_sublattice_terms(int32_t p) {
    InteractionTerm& it = INTERACTION_TERM;
    auto& Y = SITE_WEIGHTED_FRACTION;
    double S = 0.0;
    for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); ++t) {
        const int32_t n = EXCESS_TERM_CODE(t) % 100;
        if (n < 1 || n > 4) continue;
        it.TERM_COUNT = 2 * n;
        // A nonzero entry here marks a product of powers, with the exponents in indices 5 to 8. A
        // zero marks an interaction on one sublattice multiplied by a constituent of the other.
        if (EXCESS_TERM_INDICES(t, 2 * n - 1) != 0) {
            const int32_t i = site_of(t, 1), j = site_of(t, 2), k = site_of(t, 3), m = site_of(t, 4);
            const double a = Y(i, 1), b = Y(j, 1), c = Y(k, 2), e = Y(m, 2);
            if (a == 0.0 || b == 0.0 || !(c > 0.0) || !(e > 0.0)) continue;
            const double nu1 = EXCESS_TERM_INDICES(t, 5), nu2 = EXCESS_TERM_INDICES(t, 6);
            const double nu3 = EXCESS_TERM_INDICES(t, 7), nu4 = EXCESS_TERM_INDICES(t, 8);
            const double E = nu1 * log_or_zero(a) + nu2 * log_or_zero(b) + nu3 * std::log(c) + nu4 * std::log(e);
            // Written as a negation, so a NaN is skipped as well.
            if (!(E > LN_TINY)) continue;
            // R is the coefficient times the four fractions raised to their exponents, and each
            // derivative is exponent times R over the fraction. With coefficient 100, exponents 1
            // and fractions 0.5, R is 6.25 and each derivative 12.5.
            const double R = EXCESS_TERM_VALUE(t) * std::exp(E);
            DY(i, 1) += nu1 * R / a;
            DY(j, 1) += nu2 * R / b;
            DY(k, 2) += nu3 * R / c;
            DY(m, 2) += nu4 * R / e;
            S += R;
            continue;
        }
        // The last of the 2n positions holds the multiplying constituent; the first n - 1 interact
        // on the other sublattice.
        const int32_t co = site_of(t, 2 * n), so = lattice_of(t, 2 * n);
        if (so < 1 || so > 2) continue;
        const double w = Y(co, so);
        if (w == 0.0) continue;
        const int32_t K1 = 3 - so;
        it.TERM_KIND(1) = K1;
        it.TERM_KIND(2) = so;
        const int32_t last = SITE_LAST(p, K1);
        // The arrays are loaded anew for each term because K1 may change from one to the next, and
        // EXCESS_PARTIAL must hold this term alone when it is weighted by w below.
        for (int32_t k = PHASE_FIRST(p); k <= last; ++k) {
            EXCESS_FRACTION(k) = Y(k, K1);
            SPECIES_SITE_CLASS(k) = SUBLATTICE_INDEX(k, K1);
            EXCESS_PARTIAL(k) = 0.0;
        }
        bool zero = false;
        for (int32_t l = 1; l <= n - 1; ++l) {
            it.TERM_CONSTITUENTS(l) = site_of(t, l);
            zero = zero || EXCESS_FRACTION(site_of(t, l)) == 0.0;
        }
        if (zero) continue;
        for (int32_t l = 1; l <= n - 1; ++l)
            EXCESS_GROUP_FRACTION(it.TERM_CONSTITUENTS(l)) = EXCESS_FRACTION(it.TERM_CONSTITUENTS(l));
        EXCESS_INTEGRAL = S;
        it.TERM_FIRST_COEFF = t;
        EXTRAPOLATE_TERNARY(p, t, last, n - 1, 2);
        // The extrapolation adds its value without the factor w, so the running sum is kept in S.
        // If S is 10, the call adds 4 and w is 0.5, then G is 4 and S becomes 12.
        const double G = EXCESS_INTEGRAL - S;
        for (int32_t k = PHASE_FIRST(p); k <= last; ++k) DY(k, K1) += w * EXCESS_PARTIAL(k);
        DY(co, so) += G;
        S += w * G;
    }
    EXCESS_INTEGRAL = S;
    ASSEMBLE_PHASE_PROPERTIES(p, 6);
    // This scales the finished potentials, so it has to follow the assembly. The other phases that
    // take this path keep theirs as assembled.
    if (code_begins(p, " SUBM"))
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) CHEMICAL_POTENTIAL(i) *= CONSTITUENT_CHARGE(i);
}

}  // namespace

// The site fractions must be current on entry. The SUBI test comes before the flag test, so an
// ionic phase takes its own path whatever the flag says.
void sublattice_excess_terms(int32_t p) {
    for (int32_t s = 1; s <= NUM_SUBLATTICES(p); ++s)
        for (int32_t k = PHASE_FIRST(p); k <= SITE_LAST(p, s); ++k) DY(k, s) = 0.0;
    if (code_begins(p, " SUBI ")) {
        ionic_terms(p);
    } else if (PHASE_FLAGS(p, 2) & 1) {
        two_sublattice_terms(p);
    } else if (code_begins(p, " SUBS ") || code_begins(p, " SUBE")) {
        // Element amounts of the phase, for the element-linear terms.
        for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) {
            double w = 0.0;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) w += MOLE_FRACTION(i) * MODEL_STOICHIOMETRY(i, e);
            EXCESS_SAVED(e) = w;
        }
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) WORK_MATRIX(i, 0) = 0.0;
        general_terms(p);
        // The element-linear shares wait in column 0 until general_terms has assembled the
        // potentials, and are added on top.
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) CHEMICAL_POTENTIAL(i) += WORK_MATRIX(i, 0);
    } else {
        general_terms(p);
    }
}

// Works in mole fractions of the phase's members. Each term is assembled by itself, because its
// potentials may need a rescaling of their own before they join those of the earlier terms.
void grouped_sublattice_terms(int32_t p) {
    InteractionTerm& it = INTERACTION_TERM;
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p), o = PHASE_OFFSET(p);
    for (int32_t i = first; i <= last; ++i) EXCESS_FRACTION(i) = MOLE_FRACTION(i);
    for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); ++t) {
        const int32_t n = EXCESS_TERM_CODE(t) % 100;
        if (n < 2 || n > 8) continue;
        bool zero = false;
        for (int32_t l = 1; l <= n; ++l) {
            it.TERM_CONSTITUENTS(l) = o + EXCESS_TERM_INDICES(t, l);
            zero = zero || EXCESS_FRACTION(it.TERM_CONSTITUENTS(l)) == 0.0;
        }
        if (zero) continue;
        for (int32_t l = 1; l <= n; ++l)
            EXCESS_GROUP_FRACTION(it.TERM_CONSTITUENTS(l)) = EXCESS_FRACTION(it.TERM_CONSTITUENTS(l));
        it.TERM_FIRST_COEFF = t;
        const int32_t A = it.TERM_CONSTITUENTS(1), B = it.TERM_CONSTITUENTS(2);
        // f is 1 when the first two members share their constituent on sublattice 1. They then
        // differ on sublattice 2, so K1 = 2 is where mixing takes place and K2 = 1 is the common
        // one; otherwise the roles are swapped.
        const int32_t f = SUBLATTICE_MEMBER(A, 1) == SUBLATTICE_MEMBER(B, 1) ? 1 : 0;
        const int32_t K1 = 1 + f, K2 = 2 - f;
        it.TERM_KIND(1) = K1;
        it.TERM_KIND(2) = K2;
        for (int32_t k = first; k <= last; ++k) {
            EXCESS_PARTIAL(k) = 0.0;
            // Members with the same K2 constituent as A are classed by their K1 constituent; the
            // rest are marked -1 as outside the term's group.
            SPECIES_SITE_CLASS(k) = SUBLATTICE_MEMBER(k, K2) == SUBLATTICE_MEMBER(A, K2)
                                        ? SUBLATTICE_INDEX(MEMBER_SITE(k, K1), K1)
                                        : -1;
        }
        EXCESS_INTEGRAL = 0.0;
        EXTRAPOLATE_TERNARY(p, t, last, n, 3);
        // The potentials so far are set aside because the assembly writes this term's values into
        // the same array; every path below adds them back.
        COPY_REAL_RANGE(first, last, EXCESS_SAVED.based(), CHEMICAL_POTENTIAL.based());
        ASSEMBLE_PHASE_PROPERTIES(p, 6);
        if (n > 3) {
            for (int32_t k = first; k <= last; ++k) CHEMICAL_POTENTIAL(k) += EXCESS_SAVED(k);
            continue;
        }
        // For n up to 3 the term is rescaled by r to the power n - 1, r being one over the
        // weighted fraction of the common constituent. As r itself changes with composition, the
        // potentials gain h - r h. With n = 2 and a fraction of 0.5, r is 2 and a potential m
        // becomes 2 (m - h); with a fraction of 1 it stays m.
        const double h = (n - 1) * EXCESS_INTEGRAL;
        for (int32_t k = first; k <= last; ++k) {
            if (SUBLATTICE_MEMBER(k, K2) == SUBLATTICE_MEMBER(A, K2)) {
                const double r = 1.0 / SITE_WEIGHTED_FRACTION(MEMBER_SITE(k, K2), K2);
                CHEMICAL_POTENTIAL(k) = EXCESS_SAVED(k) + std::pow(r, n - 1) * (CHEMICAL_POTENTIAL(k) + h - r * h);
            } else {
                // Members outside the group take no share of the rescaled term, so they return to
                // their saved value.
                CHEMICAL_POTENTIAL(k) = EXCESS_SAVED(k);
            }
        }
    }
}

}  // namespace thermocore
