// Distribution of a phase total into partial quantities by model class.
#include "models/phase_assembly.hpp"

#include <algorithm>
#include <cmath>

#include "models/term_kernels.hpp"
#include "not_built.hpp"

namespace thermocore {

namespace {

// Turns a phase's integral term and its partial derivatives into one potential per constituent,
// overwriting CHEMICAL_POTENTIAL. ASSEMBLE_PHASE_PROPERTIES picks the route by kind, and class_of
// picks the formula for the phase's model within it. Input and output pass through shared engine
// arrays: kind 5 reads EXCESS_INTEGRAL and EXCESS_PARTIAL, which must be filled beforehand, while
// kind 7 builds its terms from the MAG_ factors and the TC and BETA derivatives. Both may rewrite
// EXCESS_INTEGRAL, so a call is not repeatable on its own output.
enum class model_class { general, ionic, subm, two_sublattice, plain };

bool begins(const FChar<6>& code, const char* prefix) {
    return code.view().substr(0, std::char_traits<char>::length(prefix)) == prefix;
}

// Class of phase p for the kinds 1 to 5 (derivative_kinds false) or 6 and 7.
model_class class_of(int32_t p, bool derivative_kinds) {
    const FChar<6>& code = MODEL_CODE(p);
    // The order of the tests matters: a positive flag 1 overrides every model code, and the exact
    // codes must come before the " SUB" prefix test, which would also match them.
    if (code == " SUBS " || PHASE_FLAGS(p, 1) > 0) return model_class::general;
    if (derivative_kinds && code == " SUBP ") return model_class::general;
    if (code == " SUBI ") return model_class::ionic;
    if (!derivative_kinds && begins(code, " SUBM")) return model_class::subm;
    if (derivative_kinds && begins(code, " SUB") && !(PHASE_FLAGS(p, 3) & 1)) return model_class::two_sublattice;
    return model_class::plain;
}

// pos is only compared between constituents to see whether they share a member on sublattice s;
// slot indexes the site arrays. The two are not interchangeable.
inline int32_t pos(int32_t i, int32_t s) { return SUBLATTICE_MEMBER(i, s); }
inline int32_t slot(int32_t i, int32_t s) { return MEMBER_SITE(i, s); }

void distribute_kind5(int32_t p) {
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p);
    const int32_t n = std::clamp<int32_t>(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);
    // Copied first because the branches below overwrite EXCESS_INTEGRAL while still needing the
    // unscaled value.
    const double S = EXCESS_INTEGRAL;
    auto P = [](int32_t i) { return EXCESS_PARTIAL(i); };

    switch (class_of(p, false)) {
        case model_class::general: {
            const double m = n * S;
            EXCESS_INTEGRAL = m;
            for (int32_t j = first; j <= last; ++j) CHEMICAL_POTENTIAL(j) = -m;
            for (int32_t I = first; I <= last; ++I) {
                for (int32_t w = 1; w <= n; ++w) {
                    double E = P(I);
                    for (int32_t s = 1; s <= n; ++s)
                        if (s != w) E *= SITE_FRACTION(slot(I, s), s);
                    // Skips the inner loop for negligible products, including those with an empty
                    // site; a NaN fails the test and still propagates.
                    if (std::fabs(E) <= 1e-75) continue;
                    for (int32_t j = first; j <= last; ++j)
                        if (pos(j, w) == pos(I, w)) CHEMICAL_POTENTIAL(j) += E;
                }
            }
            break;
        }
        case model_class::ionic: {
            for (int32_t j = first; j <= last; ++j)
                CHEMICAL_POTENTIAL(j) = -CONSTITUENT_WORK(j, 1) * S * CONSTITUENT_WORK(j, 2);
            for (int32_t I = first; I <= last; ++I) {
                // The factors cross over: a carries the sublattice 2 fraction and goes to matches
                // on sublattice 1, b the reverse.
                const double a = SITE_FRACTION(slot(I, 2), 2) * P(I);
                const double b = SITE_FRACTION(slot(I, 1), 1) * P(I);
                for (int32_t j = first; j <= last; ++j) {
                    if (pos(j, 1) == pos(I, 1)) CHEMICAL_POTENTIAL(j) += CONSTITUENT_WORK(j, 1) * a;
                    if (pos(j, 2) == pos(I, 2)) CHEMICAL_POTENTIAL(j) += CONSTITUENT_WORK(j, 2) * b;
                }
            }
            break;
        }
        case model_class::subm: {
            const double m = 2.0 * S;
            EXCESS_INTEGRAL = m;
            for (int32_t j = first; j <= last; ++j) CHEMICAL_POTENTIAL(j) = -m;
            for (int32_t I = first; I <= last; ++I) {
                const double a = SITE_WEIGHTED_FRACTION(slot(I, 2), 2) * P(I);
                const double b = P(I) * SITE_WEIGHTED_FRACTION(slot(I, 1), 1);
                for (int32_t j = first; j <= last; ++j) {
                    if (pos(j, 1) == pos(I, 1)) CHEMICAL_POTENTIAL(j) += a;
                    if (pos(j, 2) == pos(I, 2)) CHEMICAL_POTENTIAL(j) += b;
                }
            }
            // Must follow the accumulation, so that the charge scales the -m start value as well
            // as the added terms.
            for (int32_t j = first; j <= last; ++j) CHEMICAL_POTENTIAL(j) *= CONSTITUENT_CHARGE(j);
            break;
        }
        default:
            for (int32_t i = first; i <= last; ++i) CHEMICAL_POTENTIAL(i) = P(i);
            break;
    }
}

void assemble_magnetic(int32_t p) {
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p), end = PHASE_END(p);
    const int32_t n = std::clamp<int32_t>(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);
    const bool sublattices = PHASE_FLAGS(p, 4) != 0;
    const double S = MAG_LOG_BETA1 * MAG_G_TERM;
    // Chain rule factors: M6 multiplies the TC derivatives and M5 the BETA derivatives, in the
    // partials as well as in the site terms.
    const double M6 = MAG_TAU_DERIV * MAG_LOG_OVER_TC;
    const double M5 = MAG_RECIP_BETA1 * MAG_G_TERM;
    EXCESS_INTEGRAL = S;

    auto& D = SUBLATTICE_TERM_DERIVATIVE;
    if (!sublattices) {
        for (int32_t i = first; i <= last; ++i) {
            EXCESS_PARTIAL(i) = TC_PARTIAL(i) * M6 + BETA_PARTIAL(i) * M5;
            EXCESS_FRACTION(i) = MOLE_FRACTION(i);
        }
        // Constituents after the basic ones carry no magnetic data.
        for (int32_t i = last + 1; i <= end; ++i) EXCESS_PARTIAL(i) = EXCESS_FRACTION(i) = 0.0;
    } else {
        for (int32_t s = 1; s <= n; ++s)
            for (int32_t k = first; k <= SITE_LAST(p, s); ++k)
                D(k, s) = TC_SITE_DERIV(k, s) * M6 + BETA_SITE_DERIV(k, s) * M5;
    }

    switch (class_of(p, true)) {
        case model_class::general: {
            // Subtracting the fraction-weighted mean of D keeps the average at S. With S = 10, D
            // of 4 and 0 at fractions 0.5 on one sublattice and 3 at fraction 1 on the other, g =
            // 5 and the potentials are 12 and 8, averaging 10.
            double g = S;
            for (int32_t s = 1; s <= n; ++s)
                for (int32_t k = first; k <= SITE_LAST(p, s); ++k) g -= D(k, s) * SITE_FRACTION(k, s);
            for (int32_t i = first; i <= last; ++i) {
                double mu = g;
                for (int32_t s = 1; s <= n; ++s) mu += D(slot(i, s), s);
                CHEMICAL_POTENTIAL(i) = mu;
            }
            break;
        }
        case model_class::ionic: {
            for (int32_t s = 1; s <= 2; ++s) {
                double q = 0.0;
                for (int32_t k = first; k <= SITE_LAST(p, s); ++k) q -= D(k, s) * SITE_FRACTION(k, s);
                EXCESS_GROUP_FRACTION(s) = q;
            }
            const double Q1 = EXCESS_GROUP_FRACTION(1), Q2 = EXCESS_GROUP_FRACTION(2);
            for (int32_t i = first; i <= last; ++i) {
                const double w1 = CONSTITUENT_WORK(i, 1), w2 = CONSTITUENT_WORK(i, 2);
                // With w1 = w2 = 1 the factor of S is 1 and this equals the general form for two
                // sublattices; with w1 = 2 and w2 = 3 it is 5 - 6 = -1.
                CHEMICAL_POTENTIAL(i) = (w1 + w2 - w1 * w2) * S + w1 * (D(slot(i, 1), 1) + Q1) +
                                        w2 * (D(slot(i, 2), 2) + Q2);
            }
            break;
        }
        case model_class::two_sublattice: {
            double g = S;
            for (int32_t s = 1; s <= std::min<int32_t>(n, 2); ++s)
                for (int32_t k = first; k <= SITE_LAST(p, s); ++k) g -= D(k, s) * SITE_WEIGHTED_FRACTION(k, s);
            for (int32_t i = first; i <= last; ++i)
                CHEMICAL_POTENTIAL(i) = g + D(slot(i, 1), 1) + D(slot(i, 2), 2);
            break;
        }
        default: {
            const bool all = PHASE_LAST_BASIC(p) == PHASE_LAST(p);
            // When the basic range stops short of PHASE_LAST, only constituents with bit 0 set
            // enter the sum and are written; the others keep the potential they had.
            auto in_j = [&](int32_t i) { return all || (SPECIES_MODEL_FLAGS(i) & 1); };
            double g = S;
            for (int32_t i = first; i <= end; ++i)
                if (in_j(i)) g -= EXCESS_PARTIAL(i) * EXCESS_FRACTION(i);
            for (int32_t i = first; i <= end; ++i)
                if (in_j(i)) CHEMICAL_POTENTIAL(i) = g + EXCESS_PARTIAL(i);
            // Without sublattices EXCESS_PARTIAL already holds the TC and BETA partial terms, so
            // falling through to the loop after the switch would add them twice.
            if (!sublattices) return;
            break;
        }
    }
    for (int32_t i = first; i <= last; ++i) CHEMICAL_POTENTIAL(i) += TC_PARTIAL(i) * M6 + BETA_PARTIAL(i) * M5;
}

}  // namespace

void ASSEMBLE_PHASE_PROPERTIES(int32_t p, int32_t kind) {
    if (kind == 5) {
        distribute_kind5(p);
    } else if (kind == 7) {
        assemble_magnetic(p);
    } else {
        not_built("ASSEMBLE_PHASE_PROPERTIES (kinds 1 to 4 and 6)");
    }
}

}  // namespace thermocore
