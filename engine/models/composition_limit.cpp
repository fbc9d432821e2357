// Composition-limit terms. A term of magnitude A on constituent i has the
// shape A h(t), h(t) = 1 + 2 t ln t - t^2, which is 1 at t = 0 and vanishes
// with its slope at t = 1: beyond a lower limit t is the fraction over the
// limit, beyond an upper limit the remaining fraction over its room.
#include "models/composition_limit.hpp"

#include <cmath>
#include <string_view>

#include "models/quadruplet_model.hpp"

namespace thermocore {

namespace {

// Returns 0 at t = 0, where the products t ln t of the callers then vanish and h comes out as
// exactly 1 instead of NaN.
double limit_log(double t) {
    if (t == 1e75) return 172.693881974553;
    return t > 0.0 ? std::log(t) : 0.0;
}

// Terms on the constituent fractions (every phase but the quadruplet ones).
void fraction_terms(int32_t p, int32_t mode, bool at_calculation) {
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p);
    auto& F = EXCESS_FRACTION;
    auto& P = EXCESS_PARTIAL;
    auto& V = EXCESS_SAVED;
    for (int32_t i = first; i <= last; ++i) {
        // Marks change only at the calculation temperature, so evaluations at other temperatures
        // leave them as they were.
        if (at_calculation) COMPOSITION_LIMIT_MARK(i) = 0;
        F(i) = MOLE_FRACTION(i);
        P(i) = 0.0;
    }
    const bool pairs = MODEL_CODE(p) == " QUAS " && mode > 2;
    if (pairs) {
        // Pair species a-b (a < b) follow the basic constituents.
        int32_t k = PHASE_LAST(p);
        // Pairs are numbered in loop order, for three constituents 1-2, 1-3, 2-3. The write-back
        // below walks the same order and must change with it.
        for (int32_t a = first; a <= last; ++a)
            for (int32_t b = a + 1; b <= last; ++b) {
                if (++k > PHASE_END(p)) break;
                const double x = MOLE_FRACTION(k);
                if (x > 0.0) {
                    F(a) += 0.5 * x;
                    F(b) += 0.5 * x;
                }
            }
        double sum = 0.0;
        for (int32_t i = first; i <= last; ++i) {
            F(i) /= CONSTITUENT_CHARGE(i);
            sum += F(i);
        }
        // An all-zero composition stays zero instead of becoming NaN, and the loop below then
        // skips each constituent.
        if (sum != 0.0)
            for (int32_t i = first; i <= last; ++i) F(i) /= sum;
    }
    double S = 0.0;
    for (int32_t i = first; i <= last; ++i) {
        const double B = NAME_LINE_VALUE_1(i), A = NAME_LINE_VALUE_RT(i);
        if (F(i) == 0.0 || !(B < F(i)) || A == 0.0) continue;
        // The sign of B selects the kind of limit: B = -0.2 acts below 0.2, B = 0.2 above 0.2.
        // With B = 0 the next test fails for a positive fraction, so -1/B is not reached.
        if (B <= 0.0) {
            if (!(F(i) < -B)) continue;
            // With B = -0.2 and F = 0.1, c = 5, t = 0.5 and h = 0.057. P collects the slope A c
            // h'(t), where h' = 2 (1 + ln t - t).
            const double c = -1.0 / B, t = c * F(i), L = std::log(t);
            P(i) += 2.0 * c * A * (1.0 + L - t);
            S += A * (1.0 + t * (2.0 * L - t));
        } else {
            const double r = 1.0 / (1.0 - B);
            double rest = 0.0;
            // t is built from the other fractions, so the slope goes to them and not to i. For B =
            // 0.8 and a rest of 0.1, r = 5 and t = 0.5.
            for (int32_t j = first; j <= last; ++j)
                if (j != i) rest += F(j);
            const double t = r * rest, L = limit_log(t);
            for (int32_t j = first; j <= last; ++j)
                if (j != i && F(j) > 0.0) P(j) += 2.0 * r * A * (1.0 + L - t);
            S += A * (1.0 + t * (2.0 * L - t));
        }
        if (at_calculation) COMPOSITION_LIMIT_MARK(i) = -1;
    }
    EXCESS_INTEGRAL = S;
    if (S == 0.0) return;
    double weighted = 0.0;
    // Turns slopes into partial values, S + P(i) - sum P F, whose fraction-weighted sum gives S
    // back. In the example with B = -0.2 and A = 1, i gets -1.681 and the others 0.25.
    for (int32_t i = first; i <= last; ++i) weighted += P(i) * F(i);
    const double g = S - weighted;
    for (int32_t i = first; i <= last; ++i) V(i) = P(i) + g;
    if (pairs) {
        // Must come before the pair loop, which averages the values already divided by charge.
        for (int32_t i = first; i <= last; ++i) V(i) /= CONSTITUENT_CHARGE(i);
        int32_t k = PHASE_LAST(p);
        for (int32_t a = first; a <= last; ++a)
            for (int32_t b = a + 1; b <= last; ++b) {
                if (++k > PHASE_END(p)) break;
                V(k) = 0.5 * (V(a) + V(b));
            }
    }
    for (int32_t j = first; j <= PHASE_END(p); ++j)
        if (SPECIES_MODEL_FLAGS(j) & 1) CHEMICAL_POTENTIAL(j) += V(j);
}

// Terms on the site fractions of the end members of a quadruplet phase.
void quadruplet_terms(int32_t p, bool at_calculation) {
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p);
    auto& V = EXCESS_SAVED;
    // Zeroed first because the terms of several end members accumulate here.
    for (int32_t i = first; i <= last; ++i) {
        V(i) = 0.0;
        if (at_calculation) COMPOSITION_LIMIT_MARK(i) = 0;
    }
    for (int32_t i = first; i <= last; ++i) {
        const int32_t s1 = MEMBER_SITE(i, 1), s2 = MEMBER_SITE(i, 2);
        const double y1 = SITE_WEIGHTED_FRACTION(s1, 1), y2 = SITE_WEIGHTED_FRACTION(s2, 2);
        const double B = NAME_LINE_VALUE_1(i), A = NAME_LINE_VALUE_RT(i);
        if (y1 == 0.0 || y2 == 0.0 || A == 0.0 || !(B < y1) || !(B < y2)) continue;
        // The scarcer of the two site fractions decides whether the limit is passed.
        const double y = std::min(y1, y2);
        auto sharing = [&](int32_t j) { return MEMBER_SITE(j, 1) == s1 || MEMBER_SITE(j, 2) == s2; };
        if (B > 0.0) {
            const double r = 1.0 / (1.0 - B), u = (y - B) * r, t = (1.0 - y) * r;
            const double L = limit_log(t);
            const double k = 2.0 * r * A * (L + u), q = A * u * u;
            // Here q = A (1 - t)^2 and k = r A h'(t). An end member gets k once for each of its
            // sites that differs from those of i; sharing(i) is true too, so j == i is tested
            // first.
            for (int32_t j = first; j <= last; ++j)
                V(j) += j == i ? q : sharing(j) ? k + q : 2.0 * k + q;
        } else {
            const double b = -B;
            if (!(y < b)) continue;
            const double c = A / (b * b), d = y - b, l = std::log(y / b);
            const double k = 2.0 * c * (l * b - d), q = c * d * d;
            // The same split with t = y / b and k = (A / b) h'(t). For b = 0.2, y = 0.1 and A = 1,
            // k = -1.931 and q = 0.25, giving -1.681 for i, 0.25 when one site is shared and 2.181
            // when none is.
            for (int32_t j = first; j <= last; ++j)
                V(j) += j == i ? k + q : sharing(j) ? q : q - k;
        }
        if (at_calculation) COMPOSITION_LIMIT_MARK(i) = -1;
    }
    for (int32_t i = first; i <= last; ++i)
        V(i) = V(i) * SITE_COEFF_1(i) * CHARGE_MAGNITUDE(MEMBER_SITE(i, 1)) / CONSTITUENT_CHARGE(i);
    AVERAGE_QUADRUPLET_VALUES(p);
    for (int32_t j = first; j <= PHASE_END(p); ++j)
        if (SPECIES_MODEL_FLAGS(j) & 1) CHEMICAL_POTENTIAL(j) += V(j);
}

}  // namespace

void ADD_COMPOSITION_LIMIT_TERMS(int32_t phase, int32_t mode) {
    const bool at_calculation = CURRENT_TEMPERATURE == EVAL_TEMPERATURE;
    // Bit 0 of the third phase flag selects the site-fraction form, which does not depend on mode.
    if (PHASE_FLAGS(phase, 3) & 1) quadruplet_terms(phase, at_calculation);
    else fraction_terms(phase, mode, at_calculation);
}

}  // namespace thermocore
