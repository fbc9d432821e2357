// Site fractions of sublattice and quasichemical phases from the constituent
// fractions, and the constituent fractions back from the site fractions.
#include <algorithm>

#include "engine_state.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

bool begins(const FChar<6>& code, const char* prefix) { return code.begins_with(prefix); }

// Sum of y(., s) over the members of sublattice s of phase p.
double site_sum(int32_t p, int32_t s) {
    double sum = 0.0;
    for (int32_t j = PHASE_FIRST(p); j <= SITE_LAST(p, s); ++j) sum += SITE_FRACTION(j, s);
    return sum;
}

// Divides y(., s) by its sum when that is positive.
void normalise_sites(int32_t p, int32_t s) {
    const double sum = site_sum(p, s);
    if (sum > 0.0)
        for (int32_t j = PHASE_FIRST(p); j <= SITE_LAST(p, s); ++j) SITE_FRACTION(j, s) /= sum;
}

// Site fractions as sums of the fractions of the end members first..last
// that hold each constituent. Each site's sum takes its end members in
// ascending order; the sublattices are taken together so that the sums of
// different sites do not wait for one another. N is the number of
// sublattices when known at compile time, 0 for any n.
template <int32_t N>
void sum_members(int32_t p, int32_t first, int32_t last, int32_t n_any) {
    const int32_t n = N > 0 ? N : n_any;
    for (int32_t s = 1; s <= n; ++s)
        for (int32_t j = first; j <= SITE_LAST(p, s); ++j) SITE_FRACTION(j, s) = 0.0;
    for (int32_t i = first; i <= last; ++i) {
        const double x = MOLE_FRACTION(i);
        for (int32_t s = 1; s <= n; ++s) SITE_FRACTION(MEMBER_SITE(i, s), s) += x;
    }
}

// End-member fractions as products of the site fractions of their
// constituents, N as for sum_members.
template <int32_t N>
void member_products(int32_t first, int32_t last, int32_t n_any) {
    const int32_t n = N > 0 ? N : n_any;
    for (int32_t i = first; i <= last; ++i) {
        double x = 1.0;
        for (int32_t s = 1; s <= n; ++s) x *= SITE_FRACTION(MEMBER_SITE(i, s), s);
        MOLE_FRACTION(i) = x < 1e-75 ? 0.0 : x;
    }
}

}  // namespace

void COMPUTE_SITE_FRACTIONS(int32_t p, int32_t step) {
    const int32_t first = PHASE_FIRST(p);
    const int32_t last = PHASE_LAST_BASIC(p);
    const int32_t nsub = std::clamp<int32_t>(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);
    const int32_t n12 = std::min<int32_t>(nsub, 2);

    if (step == 0) {
        for (int32_t s = 1; s <= nsub; ++s)
            for (int32_t j = first; j <= last; ++j) SITE_FRACTION(j, s) = SITE_WEIGHTED_FRACTION(j, s) = 0.0;
        return;
    }
    if (step == 1) {
        switch (nsub) {
            case 2: sum_members<2>(p, first, last, nsub); break;
            case 3: sum_members<3>(p, first, last, nsub); break;
            case 4: sum_members<4>(p, first, last, nsub); break;
            case 5: sum_members<5>(p, first, last, nsub); break;
            default: sum_members<0>(p, first, last, nsub); break;
        }
        return;
    }

    const FChar<6>& code = MODEL_CODE(p);
    if (begins(code, " SUBM") || begins(code, " QUSL")) {
        for (int32_t s = 1; s <= n12; ++s) {
            double wsum = 0.0;
            for (int32_t j = first; j <= SITE_LAST(p, s); ++j) {
                const double weight = s == 1 ? CHARGE_MAGNITUDE(j) : CHARGE_SQUARE(j);
                SITE_WEIGHTED_FRACTION(j, s) = weight * SITE_FRACTION(j, s);
                wsum += SITE_WEIGHTED_FRACTION(j, s);
            }
            const double sum = site_sum(p, s);
            if (sum > 0.0) {
                for (int32_t j = first; j <= SITE_LAST(p, s); ++j) {
                    SITE_FRACTION(j, s) /= sum;
                    if (wsum != 0.0) SITE_WEIGHTED_FRACTION(j, s) /= wsum;
                }
            }
        }
        if (begins(code, " QUSL")) return;
        double total = 0.0;
        for (int32_t i = first; i <= last; ++i) {
            if (MOLE_FRACTION(i) > 0.0) {
                const double z = CONSTITUENT_CHARGE(i);
                const double w = SITE_WEIGHTED_FRACTION(MEMBER_SITE(i, 1), 1) *
                                 SITE_WEIGHTED_FRACTION(MEMBER_SITE(i, 2), 2);
                MOLE_FRACTION(i) = z != 0.0 ? w / z : w;
            }
            total += MOLE_FRACTION(i);
        }
        if (total != 0.0)
            for (int32_t i = first; i <= last; ++i) MOLE_FRACTION(i) /= total;
        return;
    }

    if ((PHASE_FLAGS(p, 2) & 1) || (PHASE_FLAGS(p, 5) & 1)) {  // SUBK, SUBP
        for (int32_t s = 1; s <= n12; ++s) {
            normalise_sites(p, s);
            for (int32_t j = first; j <= SITE_LAST(p, s); ++j) SITE_WEIGHTED_FRACTION(j, s) = SITE_FRACTION(j, s);
        }
        return;
    }

    if (PHASE_FLAGS(p, 3) & 1) {  // SUBG, SUBQ: quadruplet fractions
        for (int32_t q = first; q <= PHASE_END(p); ++q) {
            if (!(SPECIES_MODEL_FLAGS(q) & 1)) continue;
            const double x = MOLE_FRACTION(q);
            const int32_t A = QUAD_MEMBER_A(q), B = QUAD_MEMBER_B(q);
            const int32_t X = QUAD_MEMBER_X(q), Y = QUAD_MEMBER_Y(q);
            SITE_WEIGHTED_FRACTION(A, 1) += x;
            SITE_FRACTION(A, 1) += QUAD_COORD_A(q) != 0.0 ? x / QUAD_COORD_A(q) : x;
            SITE_WEIGHTED_FRACTION(B, 1) += x;
            SITE_FRACTION(B, 1) += QUAD_COORD_B(q) != 0.0 ? x / QUAD_COORD_B(q) : x;
            SITE_WEIGHTED_FRACTION(X, 2) += x;
            SITE_FRACTION(X, 2) += QUAD_COORD_X(q) != 0.0 ? x / QUAD_COORD_X(q) : x;
            SITE_WEIGHTED_FRACTION(Y, 2) += x;
            SITE_FRACTION(Y, 2) += QUAD_COORD_Y(q) != 0.0 ? x / QUAD_COORD_Y(q) : x;
        }
        for (int32_t s = 1; s <= 2; ++s) {
            for (int32_t j = first; j <= SITE_LAST(p, s); ++j) SITE_WEIGHTED_FRACTION(j, s) *= 0.5;
            normalise_sites(p, s);
        }
        return;
    }

    if (SINGLE_MIXING_SUBLATTICE(p) != 0 && SUBO_PARTNER(p) < 1) return;
    switch (nsub) {
        case 2: member_products<2>(first, last, nsub); break;
        case 3: member_products<3>(first, last, nsub); break;
        case 4: member_products<4>(first, last, nsub); break;
        case 5: member_products<5>(first, last, nsub); break;
        default: member_products<0>(first, last, nsub); break;
    }
}

}  // namespace thermocore
