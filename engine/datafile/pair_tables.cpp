// Pair and quadruplet tables of the Gibbs interaction rows of SUBG and SUBQ
// phases: the quadruplet species each row belongs to, its partner member or
// species, and the class by which every species of the phase takes part in
// the row's extrapolation into multicomponent systems.
#include <algorithm>

#include "datafile/model_records.hpp"
#include "datafile/quasichemical.hpp"
#include "engine_state.hpp"

namespace thermocore {

namespace {

struct RowSetUp {
    int32_t p, F, LB, L, PL, E;
    int32_t i;           // the row
    int32_t n;           // its quadruplet species
    int32_t a, b;        // the member species of the interacting pair
    int32_t t, u, v, w;  // pair sublattice, pair positions u-1/u, shared positions v/v+1, shared member
    int32_t J, K;        // group numbers of the pair's two members

    uint8_t& cls(int32_t k) const { return EXTRAPOLATION_CLASS(k, i); }

    // Group numbers of species x's two members on the pair's sublattice.
    // (A species without members has none.)
    int32_t group_1(int32_t x) const { return group(t == 1 ? QUAD_MEMBER_A(x) : QUAD_MEMBER_X(x)); }
    int32_t group_2(int32_t x) const { return group(t == 1 ? QUAD_MEMBER_B(x) : QUAD_MEMBER_Y(x)); }
    int32_t group(int32_t member) const { return member > 0 ? SUBLATTICE_INDEX(member, t) : 0; }

    // The ternary entry of constituent x with the pair (a, b): false when
    // there is none; else its method and the pair's extra constituent.
    bool ternary(int32_t x, FChar<5>& method, int32_t& extra) const {
        EXTRAPOLATION_TRIPLE(3) = x;
        FIND_TERNARY_EXCEPTION(p);
        if (TERNARY_FOUND_PAIR == 0) return false;
        method = TERNARY_METHOD(TERNARY_FOUND, TERNARY_FOUND_PAIR);
        extra = TERNARY_MEMBERS(TERNARY_FOUND, 3 + TERNARY_FOUND_PAIR);
        return true;
    }

    uint8_t by_extra(int32_t extra) const { return extra == a ? 2 : extra == b ? 3 : 0; }

    void partner();
    void gibbs_row();
    void other_row();
};

void RowSetUp::partner() {
    const int32_t D = EXCESS_TERM_TRAILER_1(i);
    QUAD_ROW_SPECIES(i) = 0;
    const int32_t ncon1 = SUBLATTICE_NCON(p, 1);
    if (D == 0 || EXCESS_TERM_TRAILER_2(i) >= 1) {
        QUAD_ROW_MEMBER(i) = 0;
    } else if ((t == 1 && D > ncon1) || (t == 2 && D <= ncon1)) {
        QUAD_ROW_MEMBER(i) = D + SUBLATTICE_SHIFT(p, 3 - t);
    } else {
        QUAD_ROW_MEMBER(i) = 0;
        if (D != QUAD_TERM_INDEX(n, u - 1) && D != QUAD_TERM_INDEX(n, u)) {
            for (int32_t x = F; x <= LB; ++x)
                if (QUAD_TERM_INDEX(x, v) == w && QUAD_TERM_INDEX(x, u - 1) == D) QUAD_ROW_SPECIES(i) = x;
        }
    }
}

void RowSetUp::gibbs_row() {
    for (int32_t k = F; k <= E; ++k) cls(k) = 0;
    cls(a) = 2;
    cls(b) = 3;
    cls(n) = 4;
    for (int32_t x = F; x <= LB; ++x) {
        if (x == a || x == b) continue;
        FChar<5> method;
        int32_t extra = 0;
        if (ternary(x, method, extra)) {
            if (!(method == "K")) cls(x) = by_extra(extra);
            continue;
        }
        if (J == K || QUAD_TERM_INDEX(x, v) != w || QUAD_TERM_INDEX(x, v + 1) != w) continue;
        const int32_t P = group_1(x), Q = group_2(x);
        if (P == J && Q == J) cls(x) = 2;
        else if (P == K && Q == K) cls(x) = 3;
        else if ((P == J && Q == K) || (P == K && Q == J)) cls(x) = 4;
    }
    for (int32_t y = L + 1; y <= PL; ++y) {
        if (y == n || QUAD_TERM_INDEX(y, v) != w || QUAD_TERM_INDEX(y, v + 1) != w) continue;
        const uint8_t c1 = cls(QUADRUPLET_MEMBER_SPECIES(y, 1)), c2 = cls(QUADRUPLET_MEMBER_SPECIES(y, 3));
        if (c1 == 2 && c2 == 2) cls(y) = 2;
        else if (c1 == 3 && c2 == 3) cls(y) = 3;
        else if ((c1 == 2 && c2 == 3) || (c1 == 3 && c2 == 2)) cls(y) = 4;
    }
    if (MODEL_CODE(p).view().substr(0, 5) == " SUBQ") {
        EXTRAPOLATION_CLASS_LAST(p) = E;
        for (int32_t m = L + 1; m <= E; ++m) {
            if (cls(m) >= 1 || (QUAD_TERM_INDEX(m, v) != w && QUAD_TERM_INDEX(m, v + 1) != w)) continue;
            for (int32_t z = F; z <= PL; ++z) {
                if (cls(z) != 0 && QUAD_TERM_INDEX(z, u - 1) == QUAD_TERM_INDEX(m, u - 1) &&
                    QUAD_TERM_INDEX(z, u) == QUAD_TERM_INDEX(m, u)) {
                    cls(m) = static_cast<uint8_t>(cls(z) + 3);
                    break;
                }
            }
        }
    } else {
        EXTRAPOLATION_CLASS_LAST(p) = PL;
    }
}

void RowSetUp::other_row() {
    cls(a) = 2;
    cls(b) = 3;
    for (int32_t x = F; x <= LB; ++x) {
        if (x == a || x == b) continue;
        FChar<5> method;
        int32_t extra = 0;
        if (ternary(x, method, extra)) {
            cls(x) = method == "M" ? 4 : method == "K" ? 0 : by_extra(extra);
            continue;
        }
        cls(x) = 0;
        if (QUAD_TERM_INDEX(x, v) != w || QUAD_TERM_INDEX(x, v + 1) != w) continue;
        const int32_t P = group_1(x), Q = group_2(x);
        if (J == 0 || K == 0 || P == 0 || Q == 0) cls(x) = 4;
        else if (J != K && P == J && Q == J) cls(x) = 2;
        else if (J != K && P == K && Q == K) cls(x) = 3;
    }
}

}  // namespace

void SET_UP_QUADRUPLETS(int32_t p) {
    RowSetUp s{};
    s.p = p;
    s.F = PHASE_FIRST(p);
    s.LB = PHASE_LAST_BASIC(p);
    s.L = PHASE_LAST(p);
    s.PL = PAIR_SPECIES_LAST(p);
    s.E = PHASE_END(p);
    // The generation has checked the species block; nothing to do without it.
    if (s.F < 1 || s.E > MAX_CONSTITUENTS || s.PL < s.L || s.PL > s.E) return;
    const int32_t first = std::max(EXCESS_FIRST(p), 1), last = std::min(EXCESS_LAST(p), MAX_EXCESS_TERMS);
    for (int32_t i = first; i <= last; ++i) {
        s.i = i;
        // 1. The quadruplet (or pair) species of the row.
        int32_t n = 0;
        for (int32_t q = s.L + 1; q <= s.E && n == 0; ++q) {
            bool same = true;
            for (int k = 1; k <= 4 && same; ++k) same = QUAD_TERM_INDEX(q, k) == EXCESS_TERM_INDICES(i, k);
            if (same) n = q;
        }
        EXCESS_TERM_SUBLATTICE(i, 1) = n;
        if (n == 0) continue;
        // 2. Rows that take part in no extrapolation.
        const char letter = EXCESS_TERM_LETTER(i);
        if (letter == 'H' || letter == 'R') continue;
        if (letter != 'B' && EXCESS_TERM_INDICES(i, 5) + EXCESS_TERM_INDICES(i, 6) + EXCESS_TERM_INDICES(i, 7) < 1)
            continue;
        // 3. Orientation.
        s.n = n;
        s.a = QUADRUPLET_MEMBER_SPECIES(n, 1);
        s.b = QUADRUPLET_MEMBER_SPECIES(n, 3);
        EXTRAPOLATION_TRIPLE(1) = s.a;
        EXTRAPOLATION_TRIPLE(2) = s.b;
        if (QUAD_TERM_INDEX(n, 1) == QUAD_TERM_INDEX(n, 2)) {
            s.t = 2;
            s.u = 4;
            s.v = 1;
            for (int k = 1; k <= 4; ++k) EXTRAPOLATION_ORDER(k) = k;
        } else {
            s.t = 1;
            s.u = 2;
            s.v = 3;
            EXTRAPOLATION_ORDER(1) = 3;
            EXTRAPOLATION_ORDER(2) = 4;
            EXTRAPOLATION_ORDER(3) = 1;
            EXTRAPOLATION_ORDER(4) = 2;
        }
        s.w = QUAD_TERM_INDEX(n, s.v);
        // 4. Partner member or species.
        s.partner();
        // 5. Group numbers of the pair.
        s.J = s.group_1(n);
        s.K = s.group_2(n);
        if (letter == 'G') s.gibbs_row();
        else s.other_row();
    }
}

}  // namespace thermocore
