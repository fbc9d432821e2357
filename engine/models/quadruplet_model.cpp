// Quadruplet model of SUBG and SUBQ phases. Each term of the phase is an
// interaction of two end-member quadruplets A and B (first-neighbour pairs)
// that share one sublattice; its value is extrapolated into multicomponent
// mixtures through group sums of the species of the phase. Derivatives are
// taken with respect to the pair fractions F (PAIR_FRACTION_WORK) and handed
// on to every quadruplet that contributes to the pair.
#include "models/quadruplet_model.hpp"

#include <cmath>
#include <cstring>


namespace thermocore {

namespace {

constexpr double LN_FLOOR = -172.693881974553;  // ln 1e-75

// Slot (site-fraction index) of quadruplet k at position n = 1..4.
int32_t slot(int32_t k, int32_t n) {
    switch (n) {
        case 1: return QUAD_MEMBER_A(k);
        case 2: return QUAD_MEMBER_B(k);
        case 3: return QUAD_MEMBER_X(k);
        default: return QUAD_MEMBER_Y(k);
    }
}
// Member number of quadruplet k at position n = 1..4.
int32_t member(int32_t k, int32_t n) { return QUAD_TERM_INDEX(k, n); }
// Coordination number of the member at position n.
double coord(int32_t k, int32_t n) {
    switch (n) {
        case 1: return QUAD_COORD_A(k);
        case 2: return QUAD_COORD_B(k);
        case 3: return QUAD_COORD_X(k);
        default: return QUAD_COORD_Y(k);
    }
}
double F(int32_t k) { return PAIR_FRACTION_WORK(k); }
double& S(int32_t g) { return QUADRUPLET_GROUP_SUM(g); }

// x^n with the convention of the extrapolation: a non-positive base has the
// logarithm 0. The exponents are whole numbers; the small positive ones, by
// far the most common, are taken as products.
double power(double x, double n) {
    if (n == 0.0) return 1.0;
    if (!(x > 0.0)) return 1.0;
    if (n == 1.0) return x;
    if (n == 2.0) return x * x;
    if (n == 3.0) return x * x * x;
    return std::exp(n * std::log(x));
}

// The term in hand, shared by COMPUTE_QUADRUPLET_MODEL and
// EXTRAPOLATE_QUADRUPLET_TERM.
struct TermInHand {
    double X1 = 0, X2 = 0, X3 = 0;
    int32_t c1 = 1, c2 = 2, m1 = 3, m2 = 4;
    double v = 0;
};
TermInHand term;

// The last term of type G whose group sums were taken in this evaluation,
// its sums and the number of species that entered them.
int32_t scanned_term = 0, scanned_count = 0;
double scanned_sums[8];

// Group sums S(2..7) of the species first..last of a term t of type G; the
// species that entered them are listed in entered. Terms with the classes of
// the last scanned one (often the terms of one pair) have its sums and list;
// below 8 species a new scan costs less than keeping them.
int32_t gibbs_group_sums(int32_t t, int32_t first, int32_t last, FArray1<int32_t, 1, MAX_CONSTITUENTS>& entered) {
    const bool keep = last - first >= 7;
    if (keep && scanned_term > 0 &&
        std::memcmp(EXTRAPOLATION_CLASS.ptr(first, t), EXTRAPOLATION_CLASS.ptr(first, scanned_term),
                    static_cast<std::size_t>(last - first + 1)) == 0) {
        for (int32_t g = 2; g <= 7; ++g) S(g) = scanned_sums[g];
        return scanned_count;
    }
    int32_t count = 0;
    for (int32_t g = 2; g <= 7; ++g) S(g) = 0.0;
    for (int32_t j = first; j <= last; ++j) {
        const int32_t g = EXTRAPOLATION_CLASS(j, t);
        if (g > 0 && g <= 7 && MOLE_FRACTION(j) > 0.0) {
            S(g) += MOLE_FRACTION(j);
            entered(++count) = j;
        }
    }
    if (keep) {
        scanned_term = t;
        scanned_count = count;
        for (int32_t g = 2; g <= 7; ++g) scanned_sums[g] = S(g);
    }
    return count;
}

bool in_phase(int32_t ph, int32_t k) { return k >= PHASE_FIRST(ph) && k <= PHASE_END(ph); }

// Type "H" term: a pair interaction weighted by the pair fractions of one or
// two members of the mixing sublattice.
void evaluate_h_term(int32_t ph, int32_t t, int32_t A, int32_t B, double L) {
    if (!(F(A) > 0.0 && F(B) > 0.0)) return;
    const int32_t kind2 = INTERACTION_TERM.TERM_KIND(2);
    const int32_t d = (kind2 >= 1 && kind2 <= MAX_SUBLATTICES) ? SUBLATTICE_SHIFT(ph, kind2) : 0;
    const int32_t m1 = EXCESS_TERM_TRAILER_1(t) + d;
    if (!in_phase(ph, m1)) return;
    const double D = F(m1);
    if (D == 0.0) return;
    double value = 0.0;
    if (EXCESS_TERM_TRAILER_2(t) == 0) {
        const double h = L / 3.0;
        const double W = h + (2.0 * L / 3.0) * D - (F(A) + F(B)) * h;
        value = D * F(A) * F(B) * W;
        const double dD = ((2.0 * L / 3.0) * D + W) * F(A) * F(B);
        const double dA = D * F(B) * (W - F(A) * h);
        const double dB = D * F(A) * (W - F(B) * h);
        ADD_QUADRUPLET_PARTIAL(m1, dD);
        ADD_QUADRUPLET_PARTIAL(A, dA);
        ADD_QUADRUPLET_PARTIAL(B, dB);
        INTERACTION_TERM.TERM_DX(1) = dA;
        INTERACTION_TERM.TERM_DX(2) = dB;
        INTERACTION_TERM.TERM_DX(3) = dD;
    } else {
        const int32_t m2 = EXCESS_TERM_TRAILER_2(t) + d;
        if (!in_phase(ph, m2)) return;
        const double E = F(m2);
        if (!(E > 0.0)) return;
        value = L * F(A) * F(B) * D * E;
        ADD_QUADRUPLET_PARTIAL(A, L * F(B) * D * E);
        ADD_QUADRUPLET_PARTIAL(B, L * F(A) * D * E);
        ADD_QUADRUPLET_PARTIAL(m1, L * F(A) * F(B) * E);
        ADD_QUADRUPLET_PARTIAL(m2, L * F(A) * F(B) * D);
        INTERACTION_TERM.TERM_DCOEFF = L * F(A) * F(B) * D;
        INTERACTION_TERM.TERM_DX(1) = L * F(B) * D * E;
        INTERACTION_TERM.TERM_DX(2) = L * F(A) * D * E;
        INTERACTION_TERM.TERM_DX(3) = L * F(A) * F(B) * E;
    }
    INTERACTION_TERM.TERM_VALUE = value;
    EXCESS_INTEGRAL += value;
}

// Power term of a quadruplet that mixes on both sublattices.
void evaluate_power_term(int32_t ph, int32_t t, int32_t Q, double L, int32_t p) {
    const int32_t c = EXCESS_TERM_TRAILER_2(t);
    const double x = MOLE_FRACTION(Q);
    if (!(c > 0 && x > 0.0)) return;
    int32_t k = 0;
    for (int32_t j = PHASE_FIRST(ph); j <= PHASE_LAST_BASIC(ph); ++j) {
        if (member(j, 1) == EXCESS_TERM_TRAILER_1(t) && member(j, 3) == c) {
            k = j;
            break;
        }
    }
    if (k == 0) return;
    const double y = MOLE_FRACTION(k);
    if (!(y > 0.0) || p * std::log(y) <= LN_FLOOR) return;
    const double C = 0.5 * L * std::pow(y, p);
    EXCESS_INTEGRAL += x * C;
    EXCESS_PARTIAL(k) += p * x * C / y;
    EXCESS_PARTIAL(Q) += C;
}

// End-member correction terms z (sA sB - F(k)).
void evaluate_end_member_corrections(int32_t ph) {
    const int32_t first = PHASE_FIRST(ph), last = PHASE_LAST_BASIC(ph);
    for (int32_t k = first; k <= last; ++k) {
        const double z = QUAD_EXTRA_TERM(k);
        if (z == 0.0) continue;
        double sA = F(k), sB = F(k);
        for (int32_t j = first; j <= last; ++j) {
            if (j == k) continue;
            if (member(j, 1) == member(k, 1)) sA += F(j);
            else if (member(j, 3) == member(k, 3)) sB += F(j);
        }
        if (!(sA > 0.0 && sB > 0.0)) continue;
        EXCESS_INTEGRAL += z * (sA * sB - F(k));
        ADD_QUADRUPLET_PARTIAL(k, z * (sA + sB - 1.0));
        for (int32_t j = first; j <= last; ++j) {
            if (j == k) continue;
            if (member(j, 1) == member(k, 1)) ADD_QUADRUPLET_PARTIAL(j, z * sB);
            else if (member(j, 3) == member(k, 3)) ADD_QUADRUPLET_PARTIAL(j, z * sA);
        }
    }
}

}  // namespace

void ADD_QUADRUPLET_PARTIAL(int32_t k, double v) {
    // The link list of k starts with k itself, which so receives v in all:
    // the derivative of its own pair fraction.
    EXCESS_PARTIAL(k) += 0.5 * v;
    const int32_t boundary = PAIR_SPECIES_LAST(SPECIES_PHASE(k));
    for (int32_t m = 1; m <= QUAD_NEIGHBOUR_COUNT(k); ++m) {
        const int32_t j = QUAD_NEIGHBOURS(k, m);
        EXCESS_PARTIAL(j) += j > boundary ? 0.25 * v : 0.5 * v;
    }
}

void COMPUTE_QUADRUPLET_MODEL(int32_t ph) {
    auto& it = INTERACTION_TERM;
    const int32_t first = PHASE_FIRST(ph), last_basic = PHASE_LAST_BASIC(ph);
    const int32_t boundary = PAIR_SPECIES_LAST(ph);
    const bool subq = MODEL_CODE(ph).view().substr(0, 5) == " SUBQ";
    // Species that entered the group sums of the term in hand.
    static FArray1<int32_t, 1, MAX_CONSTITUENTS> entered;
    scanned_term = 0;

    for (int32_t t = EXCESS_FIRST(ph); t <= EXCESS_LAST(ph); ++t) {
        const int32_t Q = EXCESS_TERM_SUBLATTICE(t, 1);
        if (Q <= 0) continue;
        const int32_t p = EXCESS_TERM_INDICES(t, 5);
        const double L = EXCESS_TERM_VALUE(t);
        // Every contribution of a term is a multiple of its value: a term of
        // value zero adds nothing.
        if (L == 0.0) continue;
        if (Q > boundary) {
            evaluate_power_term(ph, t, Q, L, p);
            continue;
        }
        const int32_t q = EXCESS_TERM_INDICES(t, 6), r = EXCESS_TERM_INDICES(t, 7);
        const char type = EXCESS_TERM_LETTER(t);
        if (!(type == 'B' || type == 'H' || p + q + r > 0)) continue;
        const int32_t A = QUADRUPLET_MEMBER_SPECIES(Q, 1), B = QUADRUPLET_MEMBER_SPECIES(Q, 3);
        if (type == 'H') {
            evaluate_h_term(ph, t, A, B, L);
            continue;
        }
        // The common sublattice is the one on which Q's two members are equal.
        if (member(Q, 1) == member(Q, 2)) {
            it.TERM_KIND(1) = 1;
            it.TERM_KIND(2) = 2;
            term.c1 = 1, term.c2 = 2, term.m1 = 3, term.m2 = 4;
            term.v = SITE_WEIGHTED_FRACTION(slot(Q, 1), 1);
        } else {
            it.TERM_KIND(1) = 2;
            it.TERM_KIND(2) = 1;
            term.c1 = 3, term.c2 = 4, term.m1 = 1, term.m2 = 2;
            term.v = SITE_WEIGHTED_FRACTION(slot(Q, 3), 2);
        }
        if (term.v == 0.0) continue;

        int32_t n_entered = 0;
        if (type == 'G') {
            n_entered = gibbs_group_sums(t, first, EXTRAPOLATION_CLASS_LAST(ph), entered);
            term.X1 = S(2) + 0.5 * S(5);
            term.X2 = S(3) + 0.5 * S(6);
        } else {
            scanned_term = 0;  // the list below replaces the kept one
            S(2) = S(3) = S(4) = 0.0;
            for (int32_t j = first; j <= last_basic; ++j) {
                const int32_t g = EXTRAPOLATION_CLASS(j, t);
                if (g > 0 && g <= 4 && F(j) > 0.0) {
                    S(g) += F(j);
                    entered(++n_entered) = j;
                }
            }
            term.X1 = S(2);
            term.X2 = S(3);
        }
        if (!(term.X1 > 0.0 && term.X2 > 0.0)) continue;
        term.X3 = type == 'G' ? S(4) + 0.5 * S(7) : S(4);
        it.TERM_FIRST_COEFF = t;
        EXTRAPOLATE_QUADRUPLET_TERM(ph);
        if (type == 'G' && subq) {
            S(5) = 0.5 * S(2);
            S(6) = 0.5 * S(3);
            S(7) = 0.5 * S(4);
        }
        for (int32_t n = 1; n <= n_entered; ++n) {
            const int32_t j = entered(n);
            const double value = S(EXTRAPOLATION_CLASS(j, t));
            if (type == 'G') EXCESS_PARTIAL(j) += value;
            else ADD_QUADRUPLET_PARTIAL(j, value);
        }
    }
    if (QUAD_NONZERO_COUNT(ph) != 0) evaluate_end_member_corrections(ph);
}

void EXTRAPOLATE_QUADRUPLET_TERM(int32_t ph) {
    auto& it = INTERACTION_TERM;
    const int32_t t = it.TERM_FIRST_COEFF;
    const int32_t Q = EXCESS_TERM_SUBLATTICE(t, 1);
    const int32_t A = QUADRUPLET_MEMBER_SPECIES(Q, 1), B = QUADRUPLET_MEMBER_SPECIES(Q, 3);
    const double L = EXCESS_TERM_VALUE(t);
    const double p = EXCESS_TERM_INDICES(t, 5), q = EXCESS_TERM_INDICES(t, 6), r = EXCESS_TERM_INDICES(t, 7);
    const char type = EXCESS_TERM_LETTER(t);
    const int32_t c1 = term.c1, c2 = term.c2, m1 = term.m1, m2 = term.m2;
    const double v = term.v;
    const double X1 = term.X1, X2 = term.X2, Xt = term.X1 + term.X2 + term.X3;
    const int32_t first = PHASE_FIRST(ph), last_basic = PHASE_LAST_BASIC(ph);

    // 1. Extrapolated coefficient.
    double V = 0.0, a = 0.0, b = 0.0, w = 0.0;
    if (type == 'G') {
        V = L * power(X1 / Xt, p) * power(X2 / Xt, q);
    } else {
        w = 0.5 * (X1 - X2) / Xt;
        a = 0.5 + w;
        b = 0.5 - w;
        V = L * power(a, p) * power(b, q);
    }

    // 2. Factor of a site slot or of a third quadruplet.
    const int32_t T = QUAD_ROW_SPECIES(t);
    const int32_t U = QUAD_ROW_MEMBER(t);
    double f = V, m = 0.0, Dn = 0.0, e = 0.0;
    int32_t g = 0;
    bool contributes = true;
    S(1) = 0.0;
    if (T > 0) {
        for (int32_t k = first; k <= last_basic; ++k) THIRD_CONSTITUENT_MARK(k) = 0;
        EXCESS_GROUP_FRACTION(A) = F(A);
        EXCESS_GROUP_FRACTION(B) = F(B);
        EXCESS_GROUP_FRACTION(T) = 0.0;
        const int32_t kind2 = it.TERM_KIND(2);
        const int32_t qm1 = SUBLATTICE_INDEX(slot(Q, m1), kind2), qm2 = SUBLATTICE_INDEX(slot(Q, m2), kind2);
        for (int32_t k = first; k <= last_basic; ++k) {
            if (k == A || k == B || member(k, c1) != member(Q, c1) || !(F(k) > 0.0)) continue;
            int32_t group = 0;
            bool found = false;
            for (int32_t en = TERNARY_FIRST(ph); en <= TERNARY_LAST(ph) && en >= 1; ++en) {
                const int32_t t1 = TERNARY_MEMBERS(en, 1), t2 = TERNARY_MEMBERS(en, 2), t3 = TERNARY_MEMBERS(en, 3);
                auto holds = [&](int32_t s) { return s == t1 || s == t2 || s == t3; };
                if (!(holds(A) && holds(B) && holds(k))) continue;
                const int32_t pos = t1 + t2 == A + B ? 1 : t1 + t3 == A + B ? 2 : 3;
                if (TERNARY_METHOD(en, pos).view().substr(0, 1) == "T") group = TERNARY_MEMBERS(en, 3 + pos);
                found = true;
                break;
            }
            if (!found && qm1 >= 1 && qm2 >= 1 && qm1 != qm2) {
                const int32_t km = SUBLATTICE_INDEX(slot(k, m1), kind2);
                group = km == qm1 ? A : km == qm2 ? B : 0;
            }
            if (group < first || group > last_basic) group = 0;
            THIRD_CONSTITUENT_MARK(k) = group;
            EXCESS_GROUP_FRACTION(group > 0 ? group : T) += F(k);
        }
        g = THIRD_CONSTITUENT_MARK(T);
        double R = 0.0;
        if (g == 0) {
            Dn = EXCESS_GROUP_FRACTION(T) + EXCESS_GROUP_FRACTION(A) + EXCESS_GROUP_FRACTION(B);
            R = Dn != 0.0 ? (EXCESS_GROUP_FRACTION(A) + EXCESS_GROUP_FRACTION(B)) / Dn : 0.0;
        } else {
            Dn = EXCESS_GROUP_FRACTION(g);
            R = Dn != 0.0 ? F(g) / Dn : 0.0;
        }
        const double w1 = 1.0 - R;
        if (Dn == 0.0 || !(w1 > 0.0)) {
            contributes = false;
        } else {
            const double n = r - 1.0;
            m = power(w1, n);
            const double c = F(T) * m / Dn;
            e = (R * n * c / w1 - c) / Dn;
            S(1) = e - n * c / (w1 * Dn);
            f = V * c;
        }
    } else if (U > 0) {
        const double w1 = 1.0 - v;
        if (!(w1 > 0.0)) {
            contributes = false;
        } else {
            const double n = r - 1.0;
            m = power(w1, n);
            const double c = SITE_WEIGHTED_FRACTION(U, it.TERM_KIND(1)) * m;
            S(1) = -n * c / w1;
            f = V * c;
        }
    }
    if (!contributes) {
        S(2) = S(3) = S(4) = 0.0;
        it.TERM_DCOEFF = V;
        return;
    }

    // 3. Pair multiplier and direct partials.
    double P = 0.0;
    if (type == 'B') {
        double FA = F(A), FB = F(B);
        if (member(A, m1) != member(Q, m1)) std::swap(FA, FB);
        const double e1 = f / v;
        P = FA * FB / v;
        for (int32_t k = first; k <= last_basic; ++k) {
            if (member(k, c1) != member(Q, c1)) continue;
            if (member(k, m1) == member(Q, m1)) ADD_QUADRUPLET_PARTIAL(k, e1 * FB - e1 * P);
            else if (member(k, m1) == member(Q, m2)) ADD_QUADRUPLET_PARTIAL(k, e1 * FA - e1 * P);
            else ADD_QUADRUPLET_PARTIAL(k, -e1 * P);
        }
    } else {
        P = 0.5 * MOLE_FRACTION(Q);
        EXCESS_PARTIAL(Q) += 0.5 * f;
        for (int32_t k = PAIR_SPECIES_LAST(ph) + 1; k <= PHASE_END(ph); ++k) {
            if (member(k, m1) != member(Q, m1) || member(k, m2) != member(Q, m2)) continue;
            double wk = 0.0;
            if (member(k, c1) == member(Q, c1)) wk = 0.25 * coord(Q, c1) / coord(k, c1);
            else if (member(k, c2) == member(Q, c1)) wk = 0.25 * coord(Q, c2) / coord(k, c2);
            else continue;
            P += wk * MOLE_FRACTION(k);
            EXCESS_PARTIAL(k) += wk * f;
        }
    }
    const double Vf = f * P;
    EXCESS_INTEGRAL += Vf;
    it.TERM_DCOEFF = Vf;
    const double Vp = V * P;

    // 4. Partials of the factor.
    if (Vp != 0.0) {
        if (T > 0) {
            const double s1 = S(1) * Vp;
            if (g != B) ADD_QUADRUPLET_PARTIAL(A, s1);
            if (g != A) ADD_QUADRUPLET_PARTIAL(B, s1);
            ADD_QUADRUPLET_PARTIAL(T, (m / Dn + e) * Vp);
            for (int32_t k = first; k <= last_basic; ++k) {
                if (k == A || k == B || k == T || member(k, c1) != member(Q, c1) || F(k) == 0.0) continue;
                const int32_t mark = THIRD_CONSTITUENT_MARK(k);
                if (g != 0 && mark != g) continue;
                ADD_QUADRUPLET_PARTIAL(k, mark > g ? s1 : e * Vp);
            }
            S(1) = s1;
        } else if (U > 0) {
            const int32_t qslot = slot(Q, c1);
            for (int32_t n : {c1, c2}) {
                for (int32_t k = first; k <= PHASE_END(ph); ++k) {
                    const int32_t s = slot(k, n);
                    if (s == qslot) EXCESS_PARTIAL(k) += 0.5 * S(1) * Vp;
                    if (s == U) EXCESS_PARTIAL(k) += 0.5 * m * Vp;
                }
            }
            S(1) = 0.5 * S(1) * Vp;
        }
    }

    // 5. Derivatives for the group totals.
    if (type == 'G') {
        S(4) = -(p + q) * Vf / Xt;
        S(2) = p * Vf / X1 + S(4);
        S(3) = q * Vf / X2 + S(4);
    } else {
        const double K = (a != 0.0 && b != 0.0) ? Vf * (p / a - q / b) / Xt : 0.0;
        S(2) = b * K;
        S(3) = -a * K;
        S(4) = -w * K;
    }
}

void AVERAGE_QUADRUPLET_VALUES(int32_t ph) {
    auto G = [](int32_t k) -> double& { return EXCESS_SAVED(k); };
    for (int32_t k = PHASE_LAST(ph) + 1; k <= PAIR_SPECIES_LAST(ph); ++k) {
        const int32_t e1 = QUADRUPLET_MEMBER_SPECIES(k, 1), e2 = QUADRUPLET_MEMBER_SPECIES(k, 3);
        if (member(k, 1) == member(k, 2)) {
            if (member(k, 3) == member(e1, 3))
                G(k) = 0.5 * (G(e1) * coord(e1, 3) / coord(k, 3) + G(e2) * coord(e2, 4) / coord(k, 4));
            else
                G(k) = 0.5 * (G(e1) * coord(e1, 3) / coord(k, 4) + G(e2) * coord(e2, 4) / coord(k, 3));
        } else {
            if (member(k, 1) == member(e1, 1))
                G(k) = 0.5 * (G(e1) * coord(e1, 1) / coord(k, 1) + G(e2) * coord(e2, 2) / coord(k, 2));
            else
                G(k) = 0.5 * (G(e1) * coord(e1, 1) / coord(k, 2) + G(e2) * coord(e2, 2) / coord(k, 1));
        }
    }
    for (int32_t k = PAIR_SPECIES_LAST(ph) + 1; k <= PHASE_END(ph); ++k) {
        double sum = 0.0, weights = 0.0;
        for (int32_t n = 1; n <= 4; ++n) {
            const int32_t e = QUADRUPLET_MEMBER_SPECIES(k, n);
            const double weight =
                CHARGE_MAGNITUDE(slot(e, 3)) / (member(k, 3) == member(e, 3) ? coord(k, 3) : coord(k, 4));
            sum += member(k, 1) == member(e, 1) ? weight * G(e) * coord(e, 1) / coord(k, 1)
                                                 : weight * G(e) * coord(e, 2) / coord(k, 2);
            weights += weight;
        }
        G(k) = weights != 0.0 ? sum / weights : 0.0;
    }
}

}  // namespace thermocore
