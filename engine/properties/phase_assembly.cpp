// Distribution of a phase total into partial quantities by model class.
#include "properties/phase_assembly.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>


namespace thermocore {

namespace {

enum class model_class { general, ionic, subm, two_sublattice, plain };

// Against a literal prefix: a compare of fixed small size, done inline.
template <std::size_t K>
bool begins(const FChar<6>& code, const char (&prefix)[K]) {
    static_assert(K >= 1 && K <= 7, "a model code has six characters");
    for (std::size_t k = 0; k + 1 < K; ++k)
        if (code.c[k] != prefix[k]) return false;
    return true;
}

// Class of phase p for the kinds 1 to 5 (derivative_kinds false) or 6 and 7.
model_class class_of(int32_t p, bool derivative_kinds) {
    if (PHASE_FLAGS(p, 1) > 0) return model_class::general;
    const FChar<6>& code = MODEL_CODE(p);
    // Every other class has a model code of the SUB family.
    if (!begins(code, " SUB")) return model_class::plain;
    if (code == " SUBS ") return model_class::general;
    if (derivative_kinds && code == " SUBP ") return model_class::general;
    if (code == " SUBI ") return model_class::ionic;
    if (!derivative_kinds && begins(code, " SUBM")) return model_class::subm;
    if (derivative_kinds && begins(code, " SUB") && !(PHASE_FLAGS(p, 3) & 1)) return model_class::two_sublattice;
    return model_class::plain;
}

inline int32_t pos(int32_t i, int32_t s) { return SUBLATTICE_MEMBER(i, s); }
inline int32_t slot(int32_t i, int32_t s) { return MEMBER_SITE(i, s); }

// The end members of a phase that share their constituent on sublattice w,
// chained in ascending order: same_head(m, w) is the first at position m,
// same_next(j, w) the one after j (0 ends the chain). Visiting a chain adds
// to each member in the same order as a scan over all end members that tests
// the position, so the sums are the same; it pays for phases with many end
// members and several constituents on the sublattice.
FArray2<int32_t, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> same_next;
FArray2<int32_t, 0, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> same_head;
FArray1<int32_t, 0, MAX_CONSTITUENTS> same_tail;

constexpr int32_t kChainMinMembers = 12;

// Sums over the end members that share constituent m on sublattice w.
FArray2<double, 0, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> same_sum;

// Builds the chains of sublattice w over first..last when they pay; false
// when the caller should scan instead.
bool chain_by_position(int32_t p, int32_t first, int32_t last, int32_t w) {
    if (last - first + 1 < kChainMinMembers || first < 1 || last > MAX_CONSTITUENTS) return false;
    if (p < 1 || p > MAX_SOLUTION_PHASES || SUBLATTICE_NCON(p, w) < 2) return false;
    for (int32_t j = first; j <= last; ++j) {
        if (pos(j, w) < 0 || pos(j, w) > MAX_CONSTITUENTS) return false;
        same_tail(pos(j, w)) = 0;
    }
    for (int32_t j = first; j <= last; ++j) {
        const int32_t m = pos(j, w);
        same_next(j, w) = 0;
        if (same_tail(m) == 0) same_head(m, w) = j;
        else same_next(same_tail(m), w) = j;
        same_tail(m) = j;
    }
    return true;
}

// The general distribution for n sublattices: the share of end member I on
// sublattice w (its term times the site fractions of its constituents on the
// other sublattices) is summed once per constituent into same_sum, then each
// end member j gets -m plus the sums of its constituents. N is n when known
// at compile time (two to five sublattices are the common cases), 0
// for any n. False when a position lies outside 0..ncon (the caller then scans).
template <int32_t N>
bool sum_shares(int32_t first, int32_t last, int32_t n_any, const uint32_t* ncon, double m) {
    const int32_t n = N > 0 ? N : n_any;
    bool in_range = true;
    for (int32_t I = first; I <= last; ++I) {
        double y[MAX_SUBLATTICES + 1];
        for (int32_t s = 1; s <= n; ++s) y[s] = SITE_FRACTION(slot(I, s), s);
        const double P = EXCESS_PARTIAL(I);
        for (int32_t w = 1; w <= n; ++w) {
            double E = P;
            for (int32_t s = 1; s <= n; ++s)
                if (s != w) E *= y[s];
            if (std::fabs(E) <= 1e-75) continue;
            const auto c = static_cast<uint32_t>(pos(I, w));
            if (c > ncon[w]) in_range = false;
            else same_sum(static_cast<int32_t>(c), w) += E;
        }
    }
    for (int32_t j = first; j <= last; ++j) {
        double mu = -m;
        for (int32_t w = 1; w <= n; ++w) {
            const auto c = static_cast<uint32_t>(pos(j, w));
            if (c > ncon[w]) in_range = false;
            else mu += same_sum(static_cast<int32_t>(c), w);
        }
        CHEMICAL_POTENTIAL(j) = mu;
    }
    return in_range;
}

// sum_shares for two sets of end-member values at once (the magnetic Tc and
// beta), into TC_PARTIAL and BETA_PARTIAL, with each sum formed as sum_shares
// forms it. An end member whose two values are 0 adds nothing (its shares are
// exactly 0 while the site fractions are finite) and is passed over.
FArray2<double, 0, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> same_sum_b;

template <int32_t N>
bool sum_magnetic_shares(int32_t first, int32_t last, int32_t n_any, const uint32_t* ncon, double mt, double mb) {
    const int32_t n = N > 0 ? N : n_any;
    bool in_range = true;
    for (int32_t I = first; I <= last; ++I) {
        const double PT = CONSTITUENT_DATA(I, 1), PB = CONSTITUENT_DATA(I, 2);
        double y[MAX_SUBLATTICES + 1];
        double all = 0.0;
        for (int32_t s = 1; s <= n; ++s) {
            y[s] = SITE_FRACTION(slot(I, s), s);
            all += y[s];
        }
        if (PT == 0.0 && PB == 0.0 && std::isfinite(all)) continue;
        for (int32_t w = 1; w <= n; ++w) {
            double ET = PT, EB = PB;
            for (int32_t s = 1; s <= n; ++s)
                if (s != w) {
                    ET *= y[s];
                    EB *= y[s];
                }
            const auto c = static_cast<uint32_t>(pos(I, w));
            if (c > ncon[w]) {
                in_range = false;
                continue;
            }
            if (std::fabs(ET) > 1e-75) same_sum(static_cast<int32_t>(c), w) += ET;
            if (std::fabs(EB) > 1e-75) same_sum_b(static_cast<int32_t>(c), w) += EB;
        }
    }
    for (int32_t j = first; j <= last; ++j) {
        double mu_t = -mt, mu_b = -mb;
        for (int32_t w = 1; w <= n; ++w) {
            const auto c = static_cast<uint32_t>(pos(j, w));
            if (c > ncon[w]) {
                in_range = false;
                continue;
            }
            mu_t += same_sum(static_cast<int32_t>(c), w);
            mu_b += same_sum_b(static_cast<int32_t>(c), w);
        }
        TC_PARTIAL(j) = mu_t;
        BETA_PARTIAL(j) = mu_b;
    }
    return in_range;
}

// Potentials g plus the derivatives of each end member's constituents, N as
// for sum_shares.
template <int32_t N>
void add_site_derivatives(int32_t first, int32_t last, int32_t n_any, double g) {
    const int32_t n = N > 0 ? N : n_any;
    for (int32_t i = first; i <= last; ++i) {
        double mu = g;
        for (int32_t s = 1; s <= n; ++s) mu += SUBLATTICE_TERM_DERIVATIVE(slot(i, s), s);
        CHEMICAL_POTENTIAL(i) = mu;
    }
}

// Kinds 1 to 5. Kinds 1 to 4 first set up the end-member values P and their
// total S from STANDARD_G (plain phases simply get G0); kind 5 takes them from
// the caller.
void distribute_reference(int32_t p, int32_t kind) {
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p);
    const int32_t n = std::clamp<int32_t>(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);
    const model_class cls = class_of(p, false);
    const bool reference = kind != 5;
    if (reference) {
        double S = 0.0;
        switch (cls) {
            case model_class::general:
            case model_class::ionic:
                for (int32_t i = first; i <= last; ++i) {
                    EXCESS_PARTIAL(i) = STANDARD_G(i);
                    S += STANDARD_G(i) * MOLE_FRACTION(i);
                }
                break;
            case model_class::subm:
                for (int32_t i = first; i <= last; ++i) {
                    EXCESS_PARTIAL(i) = CONSTITUENT_CHARGE(i) != 0.0 ? STANDARD_G(i) / CONSTITUENT_CHARGE(i) : 0.0;
                    if (MOLE_FRACTION(i) > 0.0)
                        S += EXCESS_PARTIAL(i) * SITE_WEIGHTED_FRACTION(slot(i, 1), 1) *
                             SITE_WEIGHTED_FRACTION(slot(i, 2), 2);
                }
                break;
            default:
                for (int32_t i = first; i <= last; ++i) CHEMICAL_POTENTIAL(i) = STANDARD_G(i);
                return;
        }
        EXCESS_INTEGRAL = S;
    }
    const double S = EXCESS_INTEGRAL;
    auto P = [](int32_t i) { return EXCESS_PARTIAL(i); };

    switch (cls) {
        case model_class::general: {
            const double m = (reference ? n - 1 : n) * S;
            EXCESS_INTEGRAL = m;
            // The contribution of end member I on sublattice w goes to every
            // end member with the same constituent there: summed once per
            // constituent, then handed out.
            // Constituent numbers lie in 0..SUBLATTICE_NCON; others fall back
            // to a scan of all end members.
            uint32_t ncon[MAX_SUBLATTICES + 1];
            for (int32_t w = 1; w <= n; ++w) {
                ncon[w] = static_cast<uint32_t>(std::clamp<int32_t>(SUBLATTICE_NCON(p, w), 0, MAX_CONSTITUENTS));
                for (uint32_t c = 0; c <= ncon[w]; ++c) same_sum(static_cast<int32_t>(c), w) = 0.0;
            }
            // End member I's share on sublattice w: its term times the site
            // fractions of its constituents on the other sublattices.
            auto share = [&](int32_t I, int32_t w) {
                double E = P(I);
                for (int32_t s = 1; s <= n; ++s)
                    if (s != w) E *= SITE_FRACTION(slot(I, s), s);
                return E;
            };
            bool positions_in_range;
            switch (n) {
                case 2: positions_in_range = sum_shares<2>(first, last, n, ncon, m); break;
                case 3: positions_in_range = sum_shares<3>(first, last, n, ncon, m); break;
                case 4: positions_in_range = sum_shares<4>(first, last, n, ncon, m); break;
                case 5: positions_in_range = sum_shares<5>(first, last, n, ncon, m); break;
                default: positions_in_range = sum_shares<0>(first, last, n, ncon, m); break;
            }
            if (positions_in_range) break;
            for (int32_t j = first; j <= last; ++j) CHEMICAL_POTENTIAL(j) = -m;
            for (int32_t I = first; I <= last; ++I) {
                for (int32_t w = 1; w <= n; ++w) {
                    const double E = share(I, w);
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
            // For each end member j the additions come in the order of I, the
            // first sublattice's before the second's, chained or scanned.
            const bool chained = chain_by_position(p, first, last, 1) && chain_by_position(p, first, last, 2);
            for (int32_t I = first; I <= last; ++I) {
                const double a = SITE_FRACTION(slot(I, 2), 2) * P(I);
                const double b = SITE_FRACTION(slot(I, 1), 1) * P(I);
                if (chained) {
                    for (int32_t j = same_head(pos(I, 1), 1); j != 0; j = same_next(j, 1))
                        CHEMICAL_POTENTIAL(j) += CONSTITUENT_WORK(j, 1) * a;
                    for (int32_t j = same_head(pos(I, 2), 2); j != 0; j = same_next(j, 2))
                        CHEMICAL_POTENTIAL(j) += CONSTITUENT_WORK(j, 2) * b;
                    continue;
                }
                for (int32_t j = first; j <= last; ++j) {
                    if (pos(j, 1) == pos(I, 1)) CHEMICAL_POTENTIAL(j) += CONSTITUENT_WORK(j, 1) * a;
                    if (pos(j, 2) == pos(I, 2)) CHEMICAL_POTENTIAL(j) += CONSTITUENT_WORK(j, 2) * b;
                }
            }
            break;
        }
        case model_class::subm: {
            const double m = reference ? S : 2.0 * S;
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
            for (int32_t j = first; j <= last; ++j) CHEMICAL_POTENTIAL(j) *= CONSTITUENT_CHARGE(j);
            break;
        }
        default:
            for (int32_t i = first; i <= last; ++i) CHEMICAL_POTENTIAL(i) = P(i);
            break;
    }
}

// Kinds 6 (excess term: S, P, F, D from the caller) and 7 (magnetic term:
// prepared here from the magnetic factors).
void distribute_derivatives(int32_t p, bool magnetic) {
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p), end = PHASE_END(p);
    const int32_t n = std::clamp<int32_t>(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);
    const bool sublattices = PHASE_FLAGS(p, 4) != 0;
    const double M6 = MAG_TAU_DERIV * MAG_LOG_OVER_TC;
    const double M5 = MAG_RECIP_BETA1 * MAG_G_TERM;
    if (magnetic) EXCESS_INTEGRAL = MAG_LOG_BETA1 * MAG_G_TERM;
    const double S = EXCESS_INTEGRAL;

    auto& D = SUBLATTICE_TERM_DERIVATIVE;
    if (!magnetic) {
        // inputs set by the caller
    } else if (!sublattices) {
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
            double g = S;
            for (int32_t s = 1; s <= n; ++s)
                for (int32_t k = first; k <= SITE_LAST(p, s); ++k) g -= D(k, s) * SITE_FRACTION(k, s);
            switch (n) {
                case 2: add_site_derivatives<2>(first, last, n, g); break;
                case 3: add_site_derivatives<3>(first, last, n, g); break;
                case 4: add_site_derivatives<4>(first, last, n, g); break;
                case 5: add_site_derivatives<5>(first, last, n, g); break;
                default: add_site_derivatives<0>(first, last, n, g); break;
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
            // With vacancies on sublattice 2, adding a cation of charge v
            // also adds vacancies to keep the phase neutral, and when v
            // differs from Q it changes Q and so the number of vacancies
            // that the anions already present leave. The potentials below are
            // the derivatives of n G with respect to the amounts of the ions
            // (the vacancies following from neutrality); they differ from the
            // plain distribution by w1 (v/Q - 1) y_Va (S + dG/dy_Va + Q(2))
            // for an end member whose cation has charge v (w2 = v/Q), which
            // vanishes when all cations have the charge Q. With nothing but
            // vacancies on sublattice 2, Q is fixed at 1 (a metallic liquid
            // per mole of cations) and there is no such term.
            const int32_t vac = SUBI_SPECIAL_MEMBER(p) > 0 ? SUBI_SPECIAL_INDEX(p) : 0;
            const bool in_range = vac >= first && vac <= SITE_LAST(p, 2);
            bool others = false;
            for (int32_t k = first; in_range && k <= SITE_LAST(p, 2); ++k)
                if (k != vac && SITE_FRACTION(k, 2) > 0.0) others = true;
            const double y_va = others ? SITE_FRACTION(vac, 2) : 0.0;
            const double u = y_va > 0.0 ? y_va * (S + D(vac, 2) + Q2) : 0.0;
            for (int32_t i = first; i <= last; ++i) {
                const double w1 = CONSTITUENT_WORK(i, 1), w2 = CONSTITUENT_WORK(i, 2);
                CHEMICAL_POTENTIAL(i) = (w1 + w2 - w1 * w2) * S + w1 * (D(slot(i, 1), 1) + Q1) +
                                        w2 * (D(slot(i, 2), 2) + Q2) - w1 * (w2 - 1.0) * u;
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
            auto in_j = [&](int32_t i) { return all || (SPECIES_MODEL_FLAGS(i) & 1); };
            double g = S;
            for (int32_t i = first; i <= end; ++i)
                if (in_j(i)) g -= EXCESS_PARTIAL(i) * EXCESS_FRACTION(i);
            for (int32_t i = first; i <= end; ++i)
                if (in_j(i)) CHEMICAL_POTENTIAL(i) = g + EXCESS_PARTIAL(i);
            if (!sublattices || !magnetic) return;
            break;
        }
    }
    if (!magnetic) return;
    for (int32_t i = first; i <= last; ++i) CHEMICAL_POTENTIAL(i) += TC_PARTIAL(i) * M6 + BETA_PARTIAL(i) * M5;
}

}  // namespace

void ASSEMBLE_MAGNETIC_PARTIALS(int32_t p, double tc, double beta) {
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p);
    const int32_t n = std::clamp<int32_t>(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);
    bool done = false;
    if (class_of(p, false) == model_class::general) {
        uint32_t ncon[MAX_SUBLATTICES + 1];
        for (int32_t w = 1; w <= n; ++w) {
            ncon[w] = static_cast<uint32_t>(std::clamp<int32_t>(SUBLATTICE_NCON(p, w), 0, MAX_CONSTITUENTS));
            for (uint32_t c = 0; c <= ncon[w]; ++c)
                same_sum(static_cast<int32_t>(c), w) = same_sum_b(static_cast<int32_t>(c), w) = 0.0;
        }
        const double mt = n * tc, mb = n * beta;
        switch (n) {
            case 2: done = sum_magnetic_shares<2>(first, last, n, ncon, mt, mb); break;
            case 3: done = sum_magnetic_shares<3>(first, last, n, ncon, mt, mb); break;
            case 4: done = sum_magnetic_shares<4>(first, last, n, ncon, mt, mb); break;
            case 5: done = sum_magnetic_shares<5>(first, last, n, ncon, mt, mb); break;
            default: done = sum_magnetic_shares<0>(first, last, n, ncon, mt, mb); break;
        }
        if (done) {
            // What the second distribution leaves behind.
            for (int32_t i = first; i <= last; ++i) {
                EXCESS_PARTIAL(i) = CONSTITUENT_DATA(i, 2);
                CHEMICAL_POTENTIAL(i) = BETA_PARTIAL(i);
            }
            EXCESS_INTEGRAL = mb;
        }
    }
    if (done) return;
    for (int32_t i = first; i <= last; ++i) EXCESS_PARTIAL(i) = CONSTITUENT_DATA(i, 1);
    EXCESS_INTEGRAL = tc;
    distribute_reference(p, 5);
    for (int32_t i = first; i <= last; ++i) TC_PARTIAL(i) = CHEMICAL_POTENTIAL(i);
    for (int32_t i = first; i <= last; ++i) EXCESS_PARTIAL(i) = CONSTITUENT_DATA(i, 2);
    EXCESS_INTEGRAL = beta;
    distribute_reference(p, 5);
    for (int32_t i = first; i <= last; ++i) BETA_PARTIAL(i) = CHEMICAL_POTENTIAL(i);
}

void ASSEMBLE_PHASE_PROPERTIES(int32_t p, int32_t kind) {
    if (kind >= 1 && kind <= 5) {
        distribute_reference(p, kind);
    } else if (kind == 6 || kind == 7) {
        distribute_derivatives(p, kind == 7);
    }
}

}  // namespace thermocore
