// Generation of the pair and quadruplet species of SUBG and SUBQ phases.
//
// The data-file lists only the basic constituents (one sublattice-1 member
// with one sublattice-2 member) and the quadruplet records; the species that
// combine two basic constituents sharing a member (pairs) and four basic
// constituents (quadruplets) are built here in the block the size record
// reserved for them.
#include <algorithm>

#include "datafile/model_records.hpp"
#include "engine_state.hpp"

namespace thermocore {

namespace {

// Members in the numbering of the records: A, B on sublattice 1, X, Y on
// sublattice 2 (numbers after the last sublattice-1 member).
int32_t A(int32_t q) { return QUAD_TERM_INDEX(q, 1); }
int32_t B(int32_t q) { return QUAD_TERM_INDEX(q, 2); }
int32_t X(int32_t q) { return QUAD_TERM_INDEX(q, 3); }
int32_t Y(int32_t q) { return QUAD_TERM_INDEX(q, 4); }

// Constituents with an activity-coefficient record have flag 0 and so no members; the others have
// -1, whose lowest bit is set.
bool has_members(int32_t q) { return (SPECIES_MODEL_FLAGS(q) & 1) != 0; }

char& marker(int32_t q) { return SPECIES_NAMES(q).at(29); }

// Works on the species block of one phase: basic constituents F to LB, constituents with activity
// records LB + 1 to L, pairs L + 1 to PL and quadruplets PL + 1 to E. RL is the last quadruplet
// record and end1 the last member number of sublattice 1.
struct Generation {
    int32_t p, F, LB, L, PL, E, RL, off, end1;
    bool bad = false;

    // Member charges: sublattice 1 from CHARGE_MAGNITUDE, sublattice 2 from
    // CHARGE_SQUARE, at the members' species-style indices.
    double a(int32_t q) const { return CHARGE_MAGNITUDE(off + A(q)); }
    double b(int32_t q) const { return CHARGE_MAGNITUDE(off + B(q)); }
    // Sublattice-2 numbers continue after those of sublattice 1, so end1 is taken off again: with
    // end1 = 2, member 3 is read at off + 1.
    double x(int32_t q) const { return CHARGE_SQUARE(off + X(q) - end1); }
    double y(int32_t q) const { return CHARGE_SQUARE(off + Y(q) - end1); }

    // Division by a value read from the file: a zero refuses the file.
    double over_read(double num, double den) {
        if (den == 0.0) {
            // The calculation goes on with 0, and the flag is tested once, after all species are
            // built. Results must not be used before that test.
            bad = true;
            return 0.0;
        }
        return num / den;
    }

    // First quadruplet record after the basic ones whose members equal those
    // of species q position by position, or 0.
    int32_t record_of(int32_t q) const {
        // The first LB - F + 1 records belong to the basic constituents and are skipped. Members
        // are compared in order, so a record that lists a pair the other way round does not match.
        for (int32_t r = LB + 1; r <= RL; ++r)
            if (QUADRUPLET_CONSTITUENTS(r, 1) == A(q) && QUADRUPLET_CONSTITUENTS(r, 2) == B(q) &&
                QUADRUPLET_CONSTITUENTS(r, 3) == X(q) && QUADRUPLET_CONSTITUENTS(r, 4) == Y(q))
                return r;
        return 0;
    }

    bool members_of_basic_constituents();
    bool enumerate();
    void names_and_neighbours();
    bool basic_coordination();
    void pair_species();
    bool quadruplet_species();
};

bool Generation::members_of_basic_constituents() {
    for (int32_t k = F; k <= LB; ++k) {
        // The member numbers serve as indices from here on, so they are checked against the size
        // of each sublattice first.
        const int32_t m1 = SUBLATTICE_MEMBER(k, 1), m2 = SUBLATTICE_MEMBER(k, 2);
        if (m1 < 1 || m1 > SUBLATTICE_NCON(p, 1) || m2 < 1 || m2 > SUBLATTICE_NCON(p, 2)) return false;
        // A basic constituent counts as a quadruplet with both members repeated: members 2 and 1
        // with end1 = 2 give 2, 2, 3, 3. This lets later code treat all species alike.
        QUAD_TERM_INDEX(k, 1) = QUAD_TERM_INDEX(k, 2) = m1;
        QUAD_TERM_INDEX(k, 3) = QUAD_TERM_INDEX(k, 4) = m2 + end1;
        for (int c = 1; c <= 4; ++c) QUADRUPLET_MEMBER_SPECIES(k, c) = k;
    }
    return true;
}

// Every pair species has A < B with X = Y, or A = B with X < Y; every
// quadruplet species A < B and X < Y, produced once from (A, X) and (B, Y).
// The counts must fill the reserved block exactly.
bool Generation::enumerate() {
    // Pairs and quadruplets are counted separately and fill two adjoining parts of the block, each
    // with its own limit.
    int32_t n = L, m = PL;
    for (int32_t i = F; i <= LB; ++i) {
        for (int32_t j = F; j <= LB; ++j) {
            const bool pair = (A(i) == A(j) && X(i) < X(j)) || (X(i) == X(j) && A(i) < A(j));
            const bool quad = A(i) < A(j) && X(i) < X(j);
            if (!pair && !quad) continue;
            int32_t q = 0;
            if (pair) {
                if (n >= PL) return false;
                q = ++n;
                QUADRUPLET_MEMBER_SPECIES(q, 1) = QUADRUPLET_MEMBER_SPECIES(q, 2) = i;
                QUADRUPLET_MEMBER_SPECIES(q, 3) = QUADRUPLET_MEMBER_SPECIES(q, 4) = j;
            } else {
                if (m >= E) return false;
                q = ++m;
                int c = 0;
                // Collects the basic constituents at the four crossings of the two members on each
                // sublattice, in ascending index order. Exactly four must exist; a missing or
                // repeated combination refuses the file.
                for (int32_t k = F; k <= LB; ++k) {
                    if ((A(k) != A(i) && A(k) != A(j)) || (X(k) != X(i) && X(k) != X(j))) continue;
                    if (c == 4) return false;
                    QUADRUPLET_MEMBER_SPECIES(q, ++c) = k;
                }
                if (c != 4) return false;
            }
            QUAD_TERM_INDEX(q, 1) = A(i);
            QUAD_TERM_INDEX(q, 2) = A(j);
            QUAD_TERM_INDEX(q, 3) = X(i);
            QUAD_TERM_INDEX(q, 4) = X(j);
        }
    }
    return n == PL && m == E;
}

void Generation::names_and_neighbours() {
    PAIR_NAME_WIDTH(p) = 35;
    for (int32_t q = F; q <= E; ++q) {
        if (!has_members(q)) {
            // A member index of 0 tells the row set-up that the species belongs to no group.
            QUAD_MEMBER_A(q) = QUAD_MEMBER_B(q) = QUAD_MEMBER_X(q) = QUAD_MEMBER_Y(q) = 0;
            continue;
        }
        QUAD_MEMBER_A(q) = off + A(q);
        QUAD_MEMBER_B(q) = off + B(q);
        QUAD_MEMBER_X(q) = X(q) + SUBLATTICE_SHIFT(p, 2);
        QUAD_MEMBER_Y(q) = Y(q) + SUBLATTICE_SHIFT(p, 2);
        const int32_t member[4] = {QUAD_MEMBER_A(q), QUAD_MEMBER_B(q), QUAD_MEMBER_X(q), QUAD_MEMBER_Y(q)};
        FChar<100>& name = PAIR_NAMES(q);
        name.blank();
        int32_t n = 1, used = 0;
        for (int c = 0; c < 4; ++c) {
            const int s = c < 2 ? 1 : 2;
            const int32_t len = SUBLATTICE_NAME_LENGTH(member[c], s);
            if (c > 0) name.c[n++] = '-';
            // Each member name gives at most 24 characters, without its leading blank. With the
            // first blank and three hyphens that is 1 + 96 + 3 = 100, the full width of the name.
            for (int32_t i = 2; i <= len && i <= 25; ++i) name.c[n++] = SUBLATTICE_NAMES(member[c], s).at(i);
            // Each length includes a leading blank, and these four stand for the one blank and
            // three hyphens of the joined name, so the sum is its true length.
            used += len;
        }
        PAIR_NAME_WIDTH(p) = std::max(PAIR_NAME_WIDTH(p), std::min(used, 100));
        QUAD_NEIGHBOUR_COUNT(q) = 1;
        // Each species is its own first neighbour; the loops below add every other match to both
        // lists.
        QUAD_NEIGHBOURS(q, 1) = q;
    }
    for (int32_t i = F; i < E; ++i) {
        if (!has_members(i)) continue;
        for (int32_t j = i + 1; j <= E; ++j) {
            if (!has_members(j)) continue;
            // Members are compared position by position: one must agree on each sublattice.
            if ((A(j) == A(i) || B(j) == B(i)) && (X(j) == X(i) || Y(j) == Y(i))) {
                QUAD_NEIGHBOURS(i, ++QUAD_NEIGHBOUR_COUNT(i)) = j;
                QUAD_NEIGHBOURS(j, ++QUAD_NEIGHBOUR_COUNT(j)) = i;
            }
        }
    }
}

// The first LB-F+1 records give the basic constituents their coordination
// numbers; every basic constituent must receive one.
bool Generation::basic_coordination() {
    if (RL < LB) return false;
    // Zero marks a constituent that has no record yet. As there are just as many records as
    // constituents, a repeated record leaves another one at zero and the last loop refuses the
    // file.
    for (int32_t k = F; k <= LB; ++k) QUAD_COORD_A(k) = 0.0;
    for (int32_t r = F; r <= LB; ++r) {
        int32_t k = F;
        while (k <= LB && !(A(k) == QUADRUPLET_CONSTITUENTS(r, 1) && X(k) == QUADRUPLET_CONSTITUENTS(r, 3))) ++k;
        if (k > LB) return false;
        const double Z = QUADRUPLET_COORDINATION(r, 1);
        if (Z == 0.0) return false;
        QUAD_COORD_A(k) = QUAD_COORD_B(k) = Z;
        // Keeps charge over coordination equal on both sublattices: with a = 2, x = 1 and Z = 6
        // the result is 3, and 2/6 equals 1/3.
        QUAD_COORD_X(k) = QUAD_COORD_Y(k) = over_read(x(k) * Z, a(k));
        CONSTITUENT_CHARGE(k) = 0.5 * SITE_COEFF_1(k) * Z;
    }
    for (int32_t k = F; k <= LB; ++k)
        if (QUAD_COORD_A(k) == 0.0) return false;
    return true;
}

// Needs the coordination numbers of the basic constituents, from which it fills the gaps where a
// pair has no record of its own.
void Generation::pair_species() {
    for (int32_t n = L + 1; n <= PL; ++n) {
        const int32_t u = QUADRUPLET_MEMBER_SPECIES(n, 1), v = QUADRUPLET_MEMBER_SPECIES(n, 3);
        const bool shared_a = A(n) == B(n);
        if (const int32_t r = record_of(n); r != 0) {
            const double Z1 = QUADRUPLET_COORDINATION(r, 1), Z2 = QUADRUPLET_COORDINATION(r, 2);
            const double Z3 = QUADRUPLET_COORDINATION(r, 3), Z4 = QUADRUPLET_COORDINATION(r, 4);
            QUAD_COORD_A(n) = Z1;
            QUAD_COORD_X(n) = Z3;
            if (shared_a) {
                QUAD_COORD_B(n) = Z2;
                // The fourth number of the record is not used. It follows from charge balance,
                // a/Z1 + b/Z2 = x/Z3 + y/Z4, so the species is neutral even if the file's numbers
                // are rounded. When the sublattice-2 member is shared, the second number is
                // derived in the same way.
                QUAD_COORD_Y(n) = y(n) / (over_read(a(n), Z1) + over_read(b(n), Z2) - over_read(x(n), Z3));
            } else {
                QUAD_COORD_Y(n) = Z4;
                QUAD_COORD_B(n) = b(n) / (over_read(x(n), Z3) + over_read(y(n), Z4) - over_read(a(n), Z1));
            }
        } else if (shared_a) {
            // Without a record the shared member gets the harmonic mean of its numbers in the two
            // constituents: 6 and 3 give 1 / (1/12 + 1/6) = 4. The two differing members keep
            // their own numbers.
            QUAD_COORD_A(n) = QUAD_COORD_B(n) = 1.0 / (0.5 / QUAD_COORD_A(u) + 0.5 / QUAD_COORD_B(v));
            QUAD_COORD_X(n) = QUAD_COORD_X(u);
            QUAD_COORD_Y(n) = QUAD_COORD_Y(v);
        } else {
            QUAD_COORD_A(n) = QUAD_COORD_A(u);
            QUAD_COORD_B(n) = QUAD_COORD_B(v);
            QUAD_COORD_X(n) = QUAD_COORD_Y(n) = 1.0 / (0.5 / QUAD_COORD_X(u) + 0.5 / QUAD_COORD_Y(v));
        }
        // The site coefficients read with the basic constituents divide here.
        double cu, cv;
        // The composition is scaled on the sublattice where the two constituents differ, as each
        // of them supplies one member there.
        if (shared_a) {
            cu = QUAD_COORD_X(n) * SITE_COEFF_2(u);
            cv = QUAD_COORD_Y(n) * SITE_COEFF_2(v);
            if (SITE_COEFF_2(u) == 0.0 || SITE_COEFF_2(v) == 0.0) bad = true;
        } else {
            cu = QUAD_COORD_A(n) * SITE_COEFF_1(u);
            cv = QUAD_COORD_B(n) * SITE_COEFF_1(v);
            if (SITE_COEFF_1(u) == 0.0 || SITE_COEFF_1(v) == 0.0) bad = true;
        }
        for (int32_t e = 1; e <= NUM_ELEMENTS; ++e)
            STOICHIOMETRY(n, e) = STOICHIOMETRY(u, e) / cu + STOICHIOMETRY(v, e) / cv;
        // The marker # takes precedence over !, whichever of the two constituents has it.
        if (marker(u) == '#' || marker(v) == '#') marker(n) = '#';
        else if (marker(u) == '!' || marker(v) == '!') marker(n) = '!';
    }
}

bool Generation::quadruplet_species() {
    for (int32_t m = PL + 1; m <= E; ++m) {
        // Columns 1 to 4 already hold the basic constituents, so the pairs go to 5 to 8. Two
        // members on each sublattice allow exactly four pairs: two that share a sublattice-1
        // member and two that share a sublattice-2 member.
        int c = 4;
        for (int32_t r = L + 1; r <= PL; ++r) {
            if ((A(r) != A(m) && A(r) != B(m)) || (B(r) != A(m) && B(r) != B(m))) continue;
            if ((X(r) != X(m) && X(r) != Y(m)) || (Y(r) != X(m) && Y(r) != Y(m))) continue;
            if (c == 8) return false;
            QUADRUPLET_MEMBER_SPECIES(m, ++c) = r;
        }
        if (c != 8) return false;

        // Reciprocal coordination numbers of A, B, X and Y at indices 1 to 4; the composition is
        // built from them below.
        double R[5] = {0.0, 0.0, 0.0, 0.0, 0.0};
        if (const int32_t r = record_of(m); r != 0) {
            QUAD_COORD_A(m) = QUADRUPLET_COORDINATION(r, 1);
            QUAD_COORD_B(m) = QUADRUPLET_COORDINATION(r, 2);
            QUAD_COORD_X(m) = QUADRUPLET_COORDINATION(r, 3);
            QUAD_COORD_Y(m) = QUADRUPLET_COORDINATION(r, 4);
            for (int i = 1; i <= 4; ++i) R[i] = over_read(1.0, QUADRUPLET_COORDINATION(r, i));
            if (A(m) == B(m)) {
                R[4] = over_read(R[1] * a(m) + R[2] * b(m) - R[3] * x(m), y(m));
                QUAD_COORD_Y(m) = 1.0 / R[4];
            } else {
                // As for pairs, one number of the record is replaced by the value that balances
                // the charges, here that of B.
                R[2] = over_read(R[3] * x(m) + R[4] * y(m) - R[1] * a(m), b(m));
                QUAD_COORD_B(m) = 1.0 / R[2];
            }
        } else {
            double weights = 0.0;
            for (int col = 5; col <= 8; ++col) {
                const int32_t r = QUADRUPLET_MEMBER_SPECIES(m, col);
                double d;
                if (X(r) == X(m) && Y(r) == Y(m)) {
                    // The weight is the charge of the pair's shared member divided by its
                    // coordination number. The pair then contributes to the two members it does
                    // not share.
                    d = (A(r) == B(r) && A(r) == A(m)) ? a(m) / QUAD_COORD_A(r) : b(m) / QUAD_COORD_B(r);
                    R[3] += 1.0 / (QUAD_COORD_X(r) * d);
                    R[4] += 1.0 / (QUAD_COORD_Y(r) * d);
                } else {
                    d = (X(r) == X(m) && Y(r) == X(m)) ? x(m) / QUAD_COORD_X(r) : y(m) / QUAD_COORD_Y(r);
                    R[1] += 1.0 / (QUAD_COORD_A(r) * d);
                    R[2] += 1.0 / (QUAD_COORD_B(r) * d);
                }
                weights += d;
            }
            // With all charges 1 and all numbers 6, each weight is 1/6, every R sums to 2 and s is
            // 0.125 * 4/6 = 1/12. R becomes 1/6, which gives back the number 6.
            const double s = 0.125 * weights;
            for (int i = 1; i <= 4; ++i) R[i] *= s;
            QUAD_COORD_A(m) = 1.0 / R[1];
            QUAD_COORD_B(m) = 1.0 / R[2];
            QUAD_COORD_X(m) = 1.0 / R[3];
            QUAD_COORD_Y(m) = 1.0 / R[4];
        }

        // The stoichiometry is taken from the four basic constituents, each
        // consuming what it can of the remaining reciprocal coordinations.
        for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) STOICHIOMETRY(m, e) = 0.0;
        for (int col = 1; col <= 4; ++col) {
            const int32_t k = QUADRUPLET_MEMBER_SPECIES(m, col);
            const int i1 = B(k) == B(m) ? 2 : 1;
            const int i2 = Y(k) == Y(m) ? 4 : 3;
            // The member that runs out first limits the amount. With R all 1/6 and site
            // coefficients of 1, the first constituent takes 1/6 and uses up its two members, the
            // next two get nothing, and the fourth takes the remaining 1/6.
            const double t = std::min(over_read(R[i1], SITE_COEFF_1(k)), over_read(R[i2], SITE_COEFF_2(k)));
            if (!(t > 0.0)) continue;
            R[i1] -= SITE_COEFF_1(k) * t;
            R[i2] -= SITE_COEFF_2(k) * t;
            for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) STOICHIOMETRY(m, e) += t * STOICHIOMETRY(k, e);
            // Reached only by constituents that contribute, so a skipped one does not pass on its
            // marker.
            if (marker(k) == '#') marker(m) = '#';
            else if (marker(k) == '!' && marker(m) != '#') marker(m) = '!';
        }
    }
    return true;
}

}  // namespace

bool generate_quadruplets(int32_t p) {
    // Set to failure first, so each early return reports it; only the successful end clears it.
    EXCESS_READ_STATUS = 1;
    if (p < 1 || p > MAX_SOLUTION_PHASES) return false;
    Generation g{};
    g.p = p;
    g.F = PHASE_FIRST(p);
    g.LB = PHASE_LAST_BASIC(p);
    g.L = PHASE_LAST(p);
    g.E = PHASE_END(p);
    g.off = PHASE_OFFSET(p);
    g.end1 = SUBLATTICE_END(p, 1);
    // The whole species block of the phase lies in the constituent tables.
    if (g.F < 1 || g.F > g.LB + 1 || g.LB > g.L || g.L > g.E || g.E > MAX_CONSTITUENTS) return false;
    g.RL = g.off + QUADRUPLET_COUNT(p);
    if (g.RL > MAX_CONSTITUENTS) return false;
    const int32_t e = g.L - g.LB;
    // Computed in 64 bits, as the product could exceed 32, and checked against the block before it
    // is narrowed. With offset 0, no activity constituents and two members on each sublattice it
    // is 4 * 4 / 2 = 8: four basic constituents and four pairs.
    const int64_t pl = static_cast<int64_t>(g.off) + e +
                       (static_cast<int64_t>(PHASE_CONSTITUENT_COUNT(p) - e) * SUBLATTICE_END(p, 2)) / 2;
    if (pl < g.L || pl > g.E) return false;
    g.PL = static_cast<int32_t>(pl);
    PAIR_SPECIES_LAST(p) = g.PL;

    // The steps build on each other: the species need their members, pairs need the coordination
    // numbers of the basic constituents, and quadruplets need those of the pairs.
    if (!g.members_of_basic_constituents() || !g.enumerate()) return false;
    g.names_and_neighbours();
    if (!g.basic_coordination()) return false;
    g.pair_species();
    if (!g.quadruplet_species() || g.bad) return false;
    EXCESS_READ_STATUS = 0;
    return true;
}

}  // namespace thermocore
