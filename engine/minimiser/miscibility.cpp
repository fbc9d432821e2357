// Instances of one solution phase across a miscibility gap.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "minimiser/assemblage.hpp"
#include "minimiser/numerics.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

// Fraction of instance q at the constituent position of species i of phase p.
double instance_fraction(int32_t p, int32_t q, int32_t i) {
    // Both instances list their constituents in the same order, so the offset within p carries
    // over to q. With p starting at 40 and q at 60, species 43 maps to 63. No check is made that
    // the result stays inside q.
    return MOLE_FRACTION(i - PHASE_FIRST(p) + PHASE_FIRST(q));
}

bool all_fractions_zero(int32_t p) {
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        if (MOLE_FRACTION(i) != 0.0) return false;
    }
    return true;
}

bool fractions_within(int32_t p, int32_t q, double tol) {
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        // The negated comparison makes a NaN difference count as unlike. A difference of exactly
        // tol is unlike too.
        if (!(std::fabs(MOLE_FRACTION(i) - instance_fraction(p, q, i)) < tol)) return false;
    }
    return true;
}

bool sub_family(int32_t p) {
    const auto& code = MODEL_CODE(p);
    return code.at(2) == 'S' && code.at(3) == 'U' && code.at(4) == 'B';
}

// First slot of p with a non-zero site fraction on sublattice s; 0 when none.
int32_t first_occupied_slot(int32_t p, int32_t s) {
    // SITE_FRACTION is read as it stands, so the answer is only as current as the last
    // COMPUTE_SITE_FRACTIONS for p. Slots are numbered from PHASE_FIRST(p), which lets 0 stand for
    // none.
    for (int32_t k = PHASE_FIRST(p); k <= SITE_LAST(p, s); ++k) {
        if (SITE_FRACTION(k, s) != 0.0) return k;
    }
    return 0;
}

// Whether free constituent i may dominate a restart composition of p.
bool restart_eligible(int32_t p, int32_t i, int32_t k0) {
    const double x = MOLE_FRACTION(i);
    // Constituents after the basic ones qualify only beyond PHASE_LAST, and only when they already
    // hold at least 0.001 (0.01 in a SUB model with PHASE_NPCON above 3).
    if (i > PHASE_LAST_BASIC(p)) {
        if (i <= PHASE_LAST(p) || x < 0.001) return false;
        return !(sub_family(p) && PHASE_NPCON(p) > 3 && x < 0.01);
    }
    if (MODEL_CODE(p).view().substr(1, 4) == "QSOL" && CONSTITUENT_CHARGE(i) < 0.0) return false;
    // Equivalent sublattices can be permuted without changing the phase, so members placed past
    // the reference slot k0 are left out as leads.
    if (EQUIVALENT_SUBLATTICE_COUNT(p) > 0 && MEMBER_SITE(i, EQUIVALENT_SUBLATTICES(p, 1)) > k0) return false;
    return true;
}

// Sets the next restart composition of p's free constituents; TEST_RESULT_FLAG
// true when set or when the restart compositions are used up.
void set_restart_composition(int32_t p) {
    // Called with the fractions of a search that is to start elsewhere. RESTART_COUNT persists
    // between calls and selects the start to try next, while RESTART_POSITION is recounted from n
    // - 1 in each call.
    const int32_t nfree = NUM_FREE_CONSTITUENTS;
    // One free constituent has only one composition (and none has no
    // fractions to share).
    if (nfree <= 1) return;
    const int32_t n = PHASE_COPY_COUNT(p);
    ++RESTART_COUNT;
    RESTART_POSITION = n - 1;
    // The first restart takes equal fractions when p has several copies and DUPLICATE_TEST_FLAG is
    // set. Later restarts go through the eligible constituents one by one.
    if (RESTART_COUNT < 2 && n != 1 && DUPLICATE_TEST_FLAG) {
        for (int32_t k = 1; k <= nfree; ++k) MOLE_FRACTION(FREE_CONSTITUENT_LIST(k)) = 1.0 / nfree;
    } else {
        int32_t k0 = 0;
        if (EQUIVALENT_SUBLATTICE_COUNT(p) > 0) {
            const int32_t s1 = EQUIVALENT_SUBLATTICES(p, 1);
            k0 = first_occupied_slot(p, s1);
            if (k0 == 0) k0 = SITE_LAST(p, s1);  // nothing occupied: no slot is excluded
        }
        int32_t dominant = 0;
        for (int32_t k = 1; k <= nfree && dominant == 0; ++k) {
            const int32_t i = FREE_CONSTITUENT_LIST(k);
            if (!restart_eligible(p, i, k0)) continue;
            ++RESTART_POSITION;
            // With one copy the position starts at 0, so count 1 picks the first eligible
            // constituent and count 2 the second. With two copies it starts at 1, so after the
            // equal-fraction start count 2 picks the first. If the count lags behind the position,
            // it is set to 2 so that the next call moves on from there.
            if (RESTART_COUNT <= RESTART_POSITION) {
                dominant = i;
                if (RESTART_COUNT < RESTART_POSITION) RESTART_COUNT = 2;
            }
        }
        // No eligible constituent is left for this count. The fractions stay untouched, yet the
        // flag is set as for a new start, so a caller cannot tell the two outcomes apart by the
        // flag.
        if (dominant == 0) {
            TEST_RESULT_FLAG = -1;  // used up
            return;
        }
        // With the flag set and three free constituents, the chosen one gets 0.999 and the others
        // 0.0005 each. Without it the roles reverse: the chosen one gets 0.001 and the others
        // 0.4995 each. The sum is 1 either way, and nfree is at least 2 here, so the division
        // holds.
        const double c = DUPLICATE_TEST_FLAG ? 0.001 : 0.999;
        for (int32_t k = 1; k <= nfree; ++k) MOLE_FRACTION(FREE_CONSTITUENT_LIST(k)) = c / (nfree - 1);
        MOLE_FRACTION(dominant) = 1.0 - c;
    }
    // A constituent activity is its fraction times the phase activity. With the phase activity
    // reset to 1 the two are equal, which keeps the new start consistent.
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) CONSTITUENT_ACTIVITY(i) = MOLE_FRACTION(i);
    PHASE_ACTIVITY(p) = 1.0;
    TEST_RESULT_FLAG = -1;
}

}  // namespace

bool TEST_SAME_COMPOSITION(int32_t copy, int32_t p, int32_t q, double tol) {
    if (all_fractions_zero(p)) return true;
    if (!fractions_within(p, q, tol)) return false;
    if (copy == 1) PHASE_ACTIVITY(p) = PHASE_ACTIVITY(q);
    return true;
}

// The copies are scanned until one matches, and at most one restart composition is set per call.
// With check = 0 the first copy triggers the restart without regard to its composition. Without
// copies the flag stays 0.
void COMPARE_DUPLICATE_COMPOSITIONS(int32_t p, int32_t check) {
    TEST_RESULT_FLAG = 0;
    const int32_t count = PHASE_COPY_COUNT(p);
    if (count <= 0) return;
    for (int32_t c = 1; c <= count; ++c) {
        const int32_t q = PHASE_COPY(p, c);
        if (RESTART_COUNT != 0 && check != 0) {
            // After a restart only an instance of about the same activity, on
            // the same side of 1, can have been reached again.
            const double a = PHASE_ACTIVITY(p), aq = PHASE_ACTIVITY(q);
            // The activities must agree within 1 percent of the copy's: for a copy at 1.2, p must
            // lie between about 1.188 and 1.212.
            if (!(std::fabs(a - aq) < 0.01 * std::fabs(aq))) continue;
            // An activity within 1e-14 of 1 counts as being on both sides, so rounding at
            // saturation does not separate two equal results.
            const bool same_side = (a >= 1.0 && aq >= 1.0) || (a < 1.0 && aq < 1.0) ||
                                   std::fabs(a - 1.0) <= 1e-14 || std::fabs(aq - 1.0) <= 1e-14;
            if (!same_side) continue;
        }
        // Compositions that differ only by a permutation of equivalent sublattices would look
        // different position by position, so p is put into canonical order before the comparison.
        // Mode 3 carries its activities along.
        if (EQUIVALENT_SUBLATTICE_COUNT(p) > 0) ORDER_EQUIVALENT_SUBLATTICES(p, 3);
        const bool same = all_fractions_zero(p) || fractions_within(p, q, 0.001);
        if (check == 0 || same) {
            set_restart_composition(p);
            return;
        }
    }
}

void MERGE_MISCIBILITY_DUPLICATES(int32_t first, int32_t last) {
    for (int32_t k = first; k <= last; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        // The low bit of the result decides. Where it is set, the log activity is cleared and p is
        // not compared with its copies.
        if (TEST_PHASE_ELIGIBLE(p) & 1) {
            PHASE_LOG_ACTIVITY(p) = 0.0;
            continue;
        }
        // Only a candidate with a positive log activity could still join, so the others need no
        // merging.
        if (PHASE_COPY_COUNT(p) <= 0 || !(PHASE_LOG_ACTIVITY(p) > 1e-10)) continue;
        for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c) {
            const int32_t q = PHASE_COPY(p, c);
            if (!(PHASE_AMOUNT(q) > 0.0)) continue;
            if (EQUIVALENT_SUBLATTICE_COUNT(p) > 0) {
                // Both sides need the same canonical order before they are compared. Mode 1 also
                // moves the species amounts of q, which is present. Mode 2 moves just the
                // fractions of p, so its basic constituent activities are rebuilt below.
                ORDER_EQUIVALENT_SUBLATTICES(q, 1);
                ORDER_EQUIVALENT_SUBLATTICES(p, 2);
                for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) {
                    CONSTITUENT_ACTIVITY(i) = MOLE_FRACTION(i) * PHASE_ACTIVITY(p);
                }
            }
            // An empty p counts as a duplicate of the first present copy and takes over its
            // composition, but keeps its own phase activity.
            const bool zero = all_fractions_zero(p);
            if (!zero && !fractions_within(p, q, 5e-5)) continue;
            if (!zero) PHASE_ACTIVITY(p) = PHASE_ACTIVITY(q);
            // A log activity of 0 puts p exactly at saturation, so the duplicate no longer appears
            // supersaturated.
            PHASE_LOG_ACTIVITY(p) = 0.0;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
                const int32_t iq = i - PHASE_FIRST(p) + PHASE_FIRST(q);
                SPECIES_DRIVING_FORCE(i) = SPECIES_DRIVING_FORCE(iq);
                MOLE_FRACTION(i) = MOLE_FRACTION(iq);
                CONSTITUENT_ACTIVITY(i) = CONSTITUENT_ACTIVITY(iq);
            }
            break;  // p is now a copy of q
        }
    }
}

namespace {
// Phase data of p and q alike; standard Gibbs energies within tol relative
// (0: bit for bit).
bool phase_data_within(int32_t p, int32_t q, double tol) {
    // The tolerance applies to the standard Gibbs energies alone; the other data must be equal in
    // either mode. The cheap size and model checks come first because the loops below walk p and q
    // by a common offset.
    if (p == q) return true;
    const int32_t n = PHASE_END(p) - PHASE_FIRST(p);
    if (n != PHASE_END(q) - PHASE_FIRST(q) || MODEL_CODE(p).view() != MODEL_CODE(q).view()) return false;
    // Standard Gibbs energies as evaluated now; the scaled end members of an
    // ionic liquid at the scale each phase last used.
    const bool subi = MODEL_CODE(p) == " SUBI ";
    // A scale that is zero or negative is replaced by 1, so the divisions below leave the energy
    // unchanged.
    const double sp = PHASE_SITE_SCALE(p) > 0.0 ? PHASE_SITE_SCALE(p) : 1.0;
    const double sq = PHASE_SITE_SCALE(q) > 0.0 ? PHASE_SITE_SCALE(q) : 1.0;
    if (tol == 0.0 && subi && (std::memcmp(&PHASE_SITE_SCALE(p), &PHASE_SITE_SCALE(q), sizeof sp) != 0 ||
                       std::memcmp(&IONIC_STOICHIOMETRY_SCALE(p), &IONIC_STOICHIOMETRY_SCALE(q), sizeof sp) != 0))
        return false;
    for (int32_t k = 0; k <= n; ++k) {
        const int32_t i = PHASE_FIRST(p) + k, j = PHASE_FIRST(q) + k;
        double gi = STANDARD_G(i), gj = STANDARD_G(j);
        // Bit for bit: the energies as stored, the scales compared apart.
        if (tol != 0.0 && subi && k <= PHASE_LAST_BASIC(p) - PHASE_FIRST(p) &&
            SUBLATTICE_MEMBER(i, 2) == SUBI_SPECIAL_MEMBER(p)) {
            // Dividing by each phase's own scale removes a difference that stems from the scale
            // last used rather than from the data.
            gi /= sp;
            gj /= sq;
        }
        // The relative tolerance has a floor of 1 on the magnitude. With tol 1e-12, an energy of
        // -40 may differ by 4e-11 and one of 0.2 by 1e-12. The byte comparison used for tol 0 also
        // tells 0.0 from -0.0.
        if (tol == 0.0 ? std::memcmp(&gi, &gj, sizeof gi) != 0
                       : std::fabs(gi - gj) > tol * std::max(std::fabs(gi), 1.0))
            return false;
        if (i <= MAX_CONSTITUENTS && j <= MAX_CONSTITUENTS)
            for (int32_t c = 1; c <= 9; ++c)
                if (CONSTITUENT_DATA(i, c) != CONSTITUENT_DATA(j, c)) return false;
    }
    // Excess terms, row by row; their constituent indices are relative to
    // the phase.
    const int32_t rows = EXCESS_LAST(p) - EXCESS_FIRST(p);
    // The row counts must match before the rows are paired. A first row below 1 in either phase
    // skips the row comparison.
    if (rows != EXCESS_LAST(q) - EXCESS_FIRST(q)) return false;
    if (EXCESS_FIRST(p) >= 1 && EXCESS_FIRST(q) >= 1)
        for (int32_t k = 0; k <= rows; ++k) {
            const int32_t a = EXCESS_FIRST(p) + k, b = EXCESS_FIRST(q) + k;
            if (a > MAX_EXCESS_TERMS || b > MAX_EXCESS_TERMS) break;
            if (EXCESS_TERM_CODE(a) != EXCESS_TERM_CODE(b) || EXCESS_TERM_ROWS(a) != EXCESS_TERM_ROWS(b)) return false;
            for (int32_t c = 1; c <= 8; ++c)
                if (EXCESS_TERM_INDICES(a, c) != EXCESS_TERM_INDICES(b, c)) return false;
            for (int32_t c = 1; c <= 6; ++c)
                if (EXCESS_COEFFS(a, c) != EXCESS_COEFFS(b, c) || EXCESS_COEFFS_2(a, c) != EXCESS_COEFFS_2(b, c))
                    return false;
        }
    const int32_t mags = MAG_LAST(p) - MAG_FIRST(p);
    if (mags != MAG_LAST(q) - MAG_FIRST(q)) return false;
    if (MAG_FIRST(p) >= 1 && MAG_FIRST(q) >= 1)
        for (int32_t k = 0; k <= mags; ++k) {
            const int32_t a = MAG_FIRST(p) + k, b = MAG_FIRST(q) + k;
            if (a > MAX_MAGNETIC_TERMS || b > MAX_MAGNETIC_TERMS) break;
            if (MAG_TERM_CODE(a) != MAG_TERM_CODE(b) || MAG_COEFF_TC(a) != MAG_COEFF_TC(b) ||
                MAG_COEFF_BETA(a) != MAG_COEFF_BETA(b))
                return false;
            for (int32_t c = 1; c <= MAX_TERM_COLUMNS; ++c)
                if (MAG_TERM_INDICES(a, c) != MAG_TERM_INDICES(b, c)) return false;
        }
    return true;
}
}  // namespace

bool same_phase_data(int32_t p, int32_t q) { return phase_data_within(p, q, 1e-12); }

bool identical_phase_data(int32_t p, int32_t q) {
    // This comes first because it establishes equal constituent counts, on which the paired loop
    // over the stoichiometry relies.
    if (!phase_data_within(p, q, 0.0)) return false;
    if (p == q) return true;
    // What the evaluation and the activity search read beyond the model data.
    if (PHASE_LAST_BASIC(p) - PHASE_FIRST(p) != PHASE_LAST_BASIC(q) - PHASE_FIRST(q) ||
        PHASE_LAST(p) - PHASE_FIRST(p) != PHASE_LAST(q) - PHASE_FIRST(q) ||
        NUM_SUBLATTICES(p) != NUM_SUBLATTICES(q) || AVERAGING_FLAG(p) != AVERAGING_FLAG(q) ||
        SUBO_PARTNER(p) != SUBO_PARTNER(q) || EQUIVALENT_SUBLATTICE_COUNT(p) != EQUIVALENT_SUBLATTICE_COUNT(q) ||
        MULTI_SUBLATTICE_PHASE(p) != MULTI_SUBLATTICE_PHASE(q) ||
        std::memcmp(&SITE_SUM_INVERSE(p), &SITE_SUM_INVERSE(q), sizeof(double)) != 0)
        return false;
    for (int32_t c = 1; c <= 5; ++c)
        if (PHASE_FLAGS(p, c) != PHASE_FLAGS(q, c)) return false;
    // The stoichiometry columns in use; those beyond keep what an earlier
    // data-file left.
    const int32_t columns =
        std::clamp(std::max({NUM_ELEMENTS, NUM_MINIMISER_COMPONENTS, NUM_COMPONENT_ROWS}), 0, MAX_COMPONENTS);
    for (int32_t i = PHASE_FIRST(p), j = PHASE_FIRST(q); i <= PHASE_END(p); ++i, ++j)
        for (int32_t c = 1; c <= columns; ++c)
            if (std::memcmp(&MINIMISER_STOICHIOMETRY(i, c), &MINIMISER_STOICHIOMETRY(j, c), sizeof(double)) != 0)
                return false;
    return true;
}

namespace {
// The full copy tables while a guard restricts them.
FArray2<int32_t, 1, MAX_SOLUTION_PHASES, 0, 2> full_phase_copy;
// There is one saved table for the whole process, so only one guard can restrict at a time.
FArray1<int32_t, 1, MAX_SOLUTION_PHASES> full_copy_count;
bool guard_active = false;
}  // namespace

InstanceGuard::InstanceGuard() {
    // A nested guard leaves restricted_ false, so its destructor does nothing and the outer guard
    // keeps control of the tables.
    if (guard_active) return;
    const int32_t last = std::min<int32_t>(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES);
    bool differ = false;
    for (int32_t p = std::max<int32_t>(FIRST_PHASE_INDEX, 1); p <= last && !differ; ++p)
        for (int32_t c = 1; c <= std::min(PHASE_COPY_COUNT(p), 2); ++c)
            if (!same_phase_data(p, PHASE_COPY(p, c))) differ = true;
    // When every listed copy holds the same data, the tables stay untouched and guard_active stays
    // false.
    if (!differ) return;
    // Everything is saved before the first change, column 0 included. The filter below then reads
    // the saved tables while it overwrites the live ones.
    for (int32_t p = 1; p <= last; ++p) {
        full_copy_count(p) = PHASE_COPY_COUNT(p);
        for (int32_t c = 0; c <= 2; ++c) full_phase_copy(p, c) = PHASE_COPY(p, c);
    }
    for (int32_t p = std::max<int32_t>(FIRST_PHASE_INDEX, 1); p <= last; ++p) {
        int32_t m = 0;
        for (int32_t c = 1; c <= std::min(full_copy_count(p), 2); ++c) {
            const int32_t q = full_phase_copy(p, c);
            if (same_phase_data(p, q)) PHASE_COPY(p, ++m) = q;
        }
        // Unused entries are filled with a valid phase index. Copies 5 and 6 with only 6 alike
        // become 6, 6 with count 1; with none alike, both entries become p itself and the count 0.
        if (m == 0) PHASE_COPY(p, 1) = p;
        if (m <= 1) PHASE_COPY(p, 2) = PHASE_COPY(p, 1);
        PHASE_COPY_COUNT(p) = m;
    }
    restricted_ = guard_active = true;
}

int32_t unlike_namesake(int32_t p, int32_t c) {
    // guard_active is tested first, since the saved counts mean something only while a guard
    // restricts the tables.
    if (!guard_active || p < 1 || p > MAX_SOLUTION_PHASES || c < 1 || c > std::min(full_copy_count(p), 2)) return 0;
    const int32_t q = full_phase_copy(p, c);
    // A copy still in the restricted table holds the same data and is not reported. If copies 5
    // and 6 were cut down to 6, c = 1 gives 5 and c = 2 gives 0.
    for (int32_t k = 1; k <= std::min(PHASE_COPY_COUNT(p), 2); ++k)
        if (PHASE_COPY(p, k) == q) return 0;
    return q == p ? 0 : q;
}

InstanceGuard::~InstanceGuard() {
    if (!restricted_) return;
    // The range is computed again here, so NUM_SOLUTION_PHASES must not change while the guard
    // lives; otherwise the rows restored would not be the rows saved.
    const int32_t last = std::min<int32_t>(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES);
    for (int32_t p = 1; p <= last; ++p) {
        PHASE_COPY_COUNT(p) = full_copy_count(p);
        for (int32_t c = 0; c <= 2; ++c) PHASE_COPY(p, c) = full_phase_copy(p, c);
    }
    guard_active = false;
}

void TEST_DUPLICATE_INSTANCE(int32_t p) {
    for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c) {
        const int32_t q = PHASE_COPY(p, c);
        // Only a copy with a lower index and no larger amount can have to give up its place to p.
        if (q >= p || PHASE_AMOUNT(q) > PHASE_AMOUNT(p)) continue;
        // The driving forces are read anew for each copy because an exchange in an earlier pass
        // changes what p holds.
        const double d = PHASE_DRIVING_FORCE(p), dq = PHASE_DRIVING_FORCE(q);
        bool exchange;
        if (PHASE_CALC_STATUS(p) == PHASE_CALC_STATUS(q) && std::fabs(d) < 9.99e-8 &&
            std::fabs(dq) < 9.99e-8 && PHASE_AMOUNT(p) == 0.0 && PHASE_AMOUNT(q) == 0.0) {
            // Both absent and stable: the one richer in its first constituent
            // present comes first (false where q holds fewer constituents).
            exchange = false;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
                if (MOLE_FRACTION(i) == 0.0) continue;
                exchange = i - PHASE_FIRST(p) + PHASE_FIRST(q) <= PHASE_END(q) &&
                           MOLE_FRACTION(i) > instance_fraction(p, q, i);
                break;
            }
        } else {
            // With p at amount 0.2 and q at 0 the exchange is made, so the larger amount moves to
            // the lower index. At equal amounts the smaller driving force of q or the low bit of
            // the test decides.
            exchange = dq < d || PHASE_AMOUNT(q) < PHASE_AMOUNT(p) || (TEST_PHASE_ELIGIBLE(p) & 1);
        }
        if (exchange) {
            SWAP_PHASES(q, p);
            std::swap(PHASE_DRIVING_FORCE(q), PHASE_DRIVING_FORCE(p));
        }
    }
}

void ORDER_EQUIVALENT_SUBLATTICES(int32_t p, int32_t mode) {
    const int32_t n = EQUIVALENT_SUBLATTICE_COUNT(p);
    if (n < 2) return;  // nothing to order
    COMPUTE_SITE_FRACTIONS(p, 1);
    // The reference slot is fixed once, before any swap, so the same constituent ranks the
    // sublattices throughout the sort.
    const int32_t k0 = first_occupied_slot(p, EQUIVALENT_SUBLATTICES(p, 1));
    if (k0 == 0) return;
    const int32_t first = PHASE_FIRST(p), last_basic = PHASE_LAST_BASIC(p);
    const int32_t nsub = NUM_SUBLATTICES(p);
    // Species amounts are exchanged only for a phase that is present; in an absent one mode 1
    // orders just the fractions.
    const bool amounts = mode == 1 && PHASE_AMOUNT(p) > 0.0;
    // Bubble sort, descending by the site fraction at the reference slot.
    for (int32_t len = n - 1; len >= 1; --len) {
        for (int32_t m = 1; m <= len; ++m) {
            const int32_t sa = EQUIVALENT_SUBLATTICES(p, m), sb = EQUIVALENT_SUBLATTICES(p, m + 1);
            // The strict comparison leaves equal sublattices in place. Reference fractions 0.2,
            // 0.7, 0.5 become 0.7, 0.2, 0.5 and then 0.7, 0.5, 0.2 in the first pass.
            if (!(SITE_FRACTION(k0, sa) < SITE_FRACTION(k0, sb))) continue;
            // The slot range of sa serves for both, so equivalent sublattices must have the same
            // number of slots.
            for (int32_t k = first; k <= SITE_LAST(p, sa); ++k) std::swap(SITE_FRACTION(k, sa), SITE_FRACTION(k, sb));
            COMPUTE_SITE_FRACTIONS(p, 2);
            if (mode != 3 && !amounts) continue;
            // Constituents that differ only by the exchange of sa and sb swap
            // their values.
            for (int32_t i = first; i < last_basic; ++i) {
                const int32_t ia = SUBLATTICE_MEMBER(i, sa), ib = SUBLATTICE_MEMBER(i, sb);
                // A constituent with the same member on both sublattices is its own mirror image
                // and keeps its values.
                if (ia == ib) continue;
                // Searching only after i finds each mirrored pair once; a second visit from j
                // would swap the values back.
                for (int32_t j = i + 1; j <= last_basic; ++j) {
                    if (SUBLATTICE_MEMBER(j, sa) != ib || SUBLATTICE_MEMBER(j, sb) != ia) continue;
                    // The mirror partner, such as B:A:C for A:B:C when the first two sublattices
                    // are exchanged, must agree on all the other sublattices.
                    bool rest_equal = true;
                    for (int32_t s = 1; s <= nsub; ++s) {
                        if (s != sa && s != sb && SUBLATTICE_MEMBER(j, s) != SUBLATTICE_MEMBER(i, s)) rest_equal = false;
                    }
                    if (!rest_equal) continue;
                    if (mode == 1) {
                        std::swap(SPECIES_AMOUNT(i), SPECIES_AMOUNT(j));
                    } else {
                        std::swap(SPECIES_ACTIVITY(i), SPECIES_ACTIVITY(j));
                        std::swap(CONSTITUENT_ACTIVITY(i), CONSTITUENT_ACTIVITY(j));
                    }
                    break;
                }
            }
        }
    }
}

}  // namespace thermocore
