// Assemblage history, trial assemblages and the change of component basis.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "elimination.hpp"
#include "helpers.hpp"
#include "minimiser/assemblage.hpp"

namespace thermocore {

namespace {

bool same_pattern(const FChar<MAX_PHASES>& a, const FChar<MAX_PHASES>& b) {
    return std::memcmp(a.c, b.c, MAX_PHASES) == 0;
}

int64_t pairs_from(int64_t i, int64_t last) { return (last - i) * (last - i - 1) / 2; }

// Position (1-based within its group) of a pair or triple in the
// lexicographic enumeration over first..last.
void pair_at(int64_t offset, int32_t first, int32_t last, int32_t& i, int32_t& j) {
    for (i = first; i < last; ++i) {
        const int64_t n = last - i;
        if (offset < n) {
            j = static_cast<int32_t>(i + 1 + offset);
            return;
        }
        offset -= n;
    }
    i = j = last;  // past the end; the caller's bounds keep it from here
}

void triple_at(int64_t offset, int32_t first, int32_t last, int32_t& i, int32_t& j, int32_t& k) {
    for (i = first; i + 2 <= last; ++i) {
        const int64_t n = pairs_from(i, last);
        if (offset < n) {
            for (j = i + 1; j < last; ++j) {
                const int64_t m = last - j;
                if (offset < m) {
                    k = static_cast<int32_t>(j + 1 + offset);
                    return;
                }
                offset -= m;
            }
        }
        offset -= n;
    }
    i = j = k = last;
}

// First element of a pair or triple: a stoichiometric slot whose species may
// form, or a first instance of a solution phase that can form.
bool qualifies(int32_t i) {
    if (i > NUM_SOLUTION_PHASES) return SPECIES_CALC_STATUS(slot_species(i)) >= 6;
    return PHASE_CALC_STATUS(i) >= 3 && phase_instance(i, 2) >= i && phase_instance(i, 3) >= i;
}

// Builds the lists from the marks of the current entry; false when the trial
// is inadmissible.
bool lists_from_pattern() {
    FChar<MAX_PHASES>& entry = current_pattern();
    NUM_ASSEMBLAGE = 0;
    NUM_PURE_ASSEMBLAGE = 0;
    for (int32_t q = FIRST_PHASE_INDEX; q <= LAST_PHASE_INDEX; ++q) {
        if (entry.at(q) != 'T') continue;
        if (q > NUM_SOLUTION_PHASES) {
            const int32_t t = slot_species(q);
            if (SPECIES_CALC_STATUS(t) < 6 || NUM_PURE_ASSEMBLAGE >= PURE_ASSEMBLAGE_LIST.hi)
                return false;
            PURE_ASSEMBLAGE_LIST(++NUM_PURE_ASSEMBLAGE) = t;
        } else {
            if (PHASE_CALC_STATUS(q) < 3) return false;
            for (int j = 1; j <= phase_instance(q, 4); ++j) {
                const int32_t r = phase_instance(q, 1 + j);
                if (r < q && entry.at(r) != 'T') return false;
            }
            ASSEMBLAGE_LIST(++NUM_ASSEMBLAGE) = q;
        }
    }
    NUM_ASSEMBLAGE_PHASES = NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE;
    return true;
}

// Every free component with an incoming amount has a carrier of its sign.
bool trial_covers_components() {
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        const double b = COMPONENT_AMOUNTS(k);
        if (b == 0.0) continue;
        bool carried = false;
        for (int32_t a = 1; a <= NUM_ASSEMBLAGE && !carried; ++a) {
            const int32_t p = ASSEMBLAGE_LIST(a);
            for (int32_t c = PHASE_FIRST(p); c <= PHASE_LAST(p); ++c)
                if (SPECIES_CALC_STATUS(c) > 5 && b * MINIMISER_STOICHIOMETRY(c, k) > 0.0) {
                    carried = true;
                    break;
                }
        }
        for (int32_t a = 1; a <= NUM_PURE_ASSEMBLAGE && !carried; ++a) {
            const int32_t t = PURE_ASSEMBLAGE_LIST(a);
            if (SPECIES_CALC_STATUS(t) >= 6 && b * MINIMISER_STOICHIOMETRY(t, k) > 0.0) carried = true;
        }
        if (!carried) return false;
    }
    return true;
}

// The stoichiometric phases of the trial are linearly independent.
bool stoichiometric_phases_independent() {
    const int32_t n = NUM_PURE_ASSEMBLAGE;
    if (n < 2) return true;
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    for (int32_t r = 1; r <= n; ++r)
        for (int32_t c = 1; c <= m; ++c)
            WORK_MATRIX(r, c) = MINIMISER_STOICHIOMETRY(PURE_ASSEMBLAGE_LIST(r), c);
    return COMPUTE_MATRIX_RANK(n, m) == n;
}

void set_trial_amounts() {
    if (NUM_SOLUTION_CONSTITUENTS > 0)
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) PHASE_AMOUNT(p) = 0.0;
    for (int32_t i = FIRST_PURE_SPECIES; i <= NUM_SPECIES; ++i) SPECIES_AMOUNT(i) = 0.0;
    double total = 0.0;
    for (int32_t a = 1; a <= NUM_ASSEMBLAGE; ++a) {
        const int32_t p = ASSEMBLAGE_LIST(a);
        double sum = 0.0;
        for (int32_t c = PHASE_FIRST(p); c <= PHASE_END(p); ++c) {
            if (SPECIES_CALC_STATUS(c) >= 6) SPECIES_AMOUNT(c) = ESTIMATED_AMOUNT(c);
            sum += SPECIES_AMOUNT(c);
        }
        PHASE_AMOUNT(p) = sum != 0.0 ? sum : LARGEST_BASIS_AMOUNT;
        total += PHASE_AMOUNT(p);
    }
    // Stoichiometric phases share the solution phases' mean amount, or take
    // the largest basis amount on their own.
    const double a = NUM_ASSEMBLAGE > 0 ? total / NUM_ASSEMBLAGE : LARGEST_BASIS_AMOUNT + total;
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        const int32_t t = PURE_ASSEMBLAGE_LIST(k);
        SPECIES_AMOUNT(t) = std::min(SPECIES_AMOUNT_BOUND(t), a);
    }
    LAST_VANISHED_PHASE = 0;
}

// Sum of amounts(j) x MINIMISER_STOICHIOMETRY(basis j, r) over the free
// components, a partial sum lost to cancellation counting as 0.
// The factor by which an ionic liquid's scaled end member s holds its row:
// the liquid's Q scale for the members on its special sublattice entry, 1
// for every other species.
double ionic_row_scale(int32_t s) {
    if (s < 1 || s > NUM_SOLUTION_CONSTITUENTS) return 1.0;
    const int32_t p = SPECIES_PHASE(s);
    if (p < 1 || MODEL_CODE(p).view() != " SUBI " || SUBI_SPECIAL_MEMBER(p) < 1 || s > PHASE_LAST_BASIC(p) ||
        SUBLATTICE_MEMBER(s, 2) != SUBI_SPECIAL_MEMBER(p))
        return 1.0;
    return IONIC_STOICHIOMETRY_SCALE(p) > 0.0 ? IONIC_STOICHIOMETRY_SCALE(p) : 1.0;
}

// The basis species and the scale of its row when COMPONENT_AMOUNTS_SAVED
// was formed: the saved amounts hold that row, whatever Q has done since.
FArray1<int32_t, 1, MAX_COMPONENTS> saved_row_species;
FArray1<double, 1, MAX_COMPONENTS> saved_row_scale;

// The amount that the saved amount of component j stands for in the row
// basis species b holds now.
double saved_amount_in_current_row(const FArray1<double, 1, MAX_COMPONENTS>& amounts, int32_t j, int32_t b) {
    if (saved_row_species(j) != b) return amounts(j);
    const double now = ionic_row_scale(b);
    return now == saved_row_scale(j) ? amounts(j) : amounts(j) * (saved_row_scale(j) / now);
}

// Sum over the basis species of the saved amounts times their rows in
// component r.
double guarded_component_sum(const FArray1<double, 1, MAX_COMPONENTS>& amounts, int32_t r) {
    double sum = 0.0;
    for (int32_t j = FIRST_FREE_COMPONENT; j <= NUM_MINIMISER_COMPONENTS; ++j) {
        const int32_t b = BASIS_SPECIES(j);
        if (b <= 0) continue;  // an absent component carries nothing
        const double term = saved_amount_in_current_row(amounts, j, b) * MINIMISER_STOICHIOMETRY(b, r);
        sum += term;
        if (std::fabs(sum) * 1e13 < std::fabs(term)) sum = 0.0;
    }
    return sum;
}

}  // namespace

bool pattern_seen_before(int32_t last) {
    return pattern_seen_between(1, last);
}

bool pattern_seen_between(int32_t first, int32_t last) {
    last = std::min<int32_t>(last, MAX_HISTORY);
    for (int32_t i = std::max<int32_t>(first, 1); i <= last; ++i)
        if (same_pattern(ASSEMBLAGE_HISTORY(0), ASSEMBLAGE_HISTORY(i))) return true;
    return false;
}

int32_t TEST_ASSEMBLAGE_SEEN(int32_t p, int32_t mode) {
    const int32_t n = CALCULATION_STATE;
    if (n < 2 || n > MAX_HISTORY) return 0;
    ASSEMBLAGE_HISTORY(0) = ASSEMBLAGE_HISTORY(n);
    if (mode == 1) ASSEMBLAGE_HISTORY(0).at(p) = 'T';
    if (mode == 2) ASSEMBLAGE_HISTORY(0).at(p) = ' ';
    return pattern_seen_before(n - 1) ? -1 : 0;
}

namespace {

// Sets entry 0 to the current assemblage plus p; true when the history holds
// the step from the current assemblage to that one twice already.
bool step_to_it_seen_twice(int32_t p) {
    const int32_t n = CALCULATION_STATE;
    if (n < 2 || n > MAX_HISTORY) return false;
    ASSEMBLAGE_HISTORY(0) = ASSEMBLAGE_HISTORY(n);
    ASSEMBLAGE_HISTORY(0).at(p) = 'T';
    if (!pattern_seen_before(n - 1)) return false;
    // Count the earlier transitions from this assemblage to it plus p.
    int occurrences = 0;
    for (int32_t i = 1; i <= n - 2; ++i) {
        if (same_pattern(ASSEMBLAGE_HISTORY(i), ASSEMBLAGE_HISTORY(n)) &&
            same_pattern(ASSEMBLAGE_HISTORY(i + 1), ASSEMBLAGE_HISTORY(0)) && ++occurrences == 2)
            return true;
    }
    return false;
}

}  // namespace

bool addition_seen_twice(int32_t p) {
    const FChar<MAX_PHASES> held = ASSEMBLAGE_HISTORY(0);
    const bool seen = step_to_it_seen_twice(p);
    ASSEMBLAGE_HISTORY(0) = held;
    return seen;
}

void RECORD_PHASE_TO_ADD(int32_t p, double v) {
    if (step_to_it_seen_twice(p)) {
        STEP_CONTROL.STEP_FLAG = 1;
        return;
    }
    STEP_CONTROL.STEP_SELECTED = p;
    STEP_CONTROL.STEP_LARGEST_CHANGE = v;
}

void NEXT_TRIAL_ASSEMBLAGE() {
    const int32_t first = FIRST_CANDIDATE_PHASE;
    const int32_t last = LAST_PHASE_INDEX;
    const int64_t pairs_end = MAX_ASSEMBLAGE_PHASES > 1 ? CANDIDATE_PAIRS_END : CANDIDATE_SINGLES_END;
    const int64_t triples_end = MAX_ASSEMBLAGE_PHASES > 2 ? CANDIDATE_TRIPLES_END : pairs_end;
    FChar<MAX_PHASES>& entry = current_pattern();
    // Every pass advances the counter, which is bounded by the triples' end.
    for (;;) {
        ++CANDIDATE_COUNTER;
        entry.blank();
        int64_t c = CANDIDATE_COUNTER;
        if (c <= CANDIDATE_SINGLES_END) {
            const int32_t p = first - 1 + static_cast<int32_t>(c);
            if (p > NUM_SOLUTION_PHASES) {
                // No solution phase left: the pairs begin.
                CANDIDATE_COUNTER = CANDIDATE_SINGLES_END + 1;
                c = CANDIDATE_COUNTER;
            } else {
                if (!qualifies(p)) continue;
                entry.at(p) = 'T';
            }
        }
        if (c > CANDIDATE_SINGLES_END && c <= pairs_end) {
            int32_t i, j;
            pair_at(c - CANDIDATE_SINGLES_END - 1, first, last, i, j);
            if (!qualifies(i)) {
                // Pass over the rest of the pairs that start with i.
                CANDIDATE_COUNTER += last - j;
                continue;
            }
            entry.at(i) = 'T';
            entry.at(j) = 'T';
        } else if (c > pairs_end && c <= triples_end && pairs_end == CANDIDATE_PAIRS_END) {
            int32_t i, j, k;
            triple_at(c - CANDIDATE_PAIRS_END - 1, first, last, i, j, k);
            if (!qualifies(i)) {
                // Rest of the triples (i, j, k..), then those (i, j' > j, ..).
                CANDIDATE_COUNTER += (last - k) + pairs_from(j, last);
                continue;
            }
            const bool instance_of_i = j <= NUM_SOLUTION_PHASES &&
                                       (phase_instance(j, 2) == i || phase_instance(j, 3) == i);
            if (!instance_of_i && !qualifies(j)) {
                CANDIDATE_COUNTER += last - k;
                continue;
            }
            entry.at(i) = 'T';
            entry.at(j) = 'T';
            entry.at(k) = 'T';
        } else if (c > CANDIDATE_SINGLES_END) {
            // Exhausted.
            NUM_ASSEMBLAGE = 0;
            NUM_PURE_ASSEMBLAGE = 0;
            NUM_ASSEMBLAGE_PHASES = 0;
            return;
        }
        for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k)
            if (SOLE_CARRIER_STATE(k) == 1) entry.at(SOLE_CARRIER_PHASE(k)) = 'T';
        if (!lists_from_pattern()) continue;
        if (!trial_covers_components()) continue;
        if (!stoichiometric_phases_independent()) continue;
        set_trial_amounts();
        return;
    }
}

namespace {
// Rows above this one hold the entries of a component outside the free range
// (species 0, scale 1) since the last note: the next note runs only over the
// components present and those the last note wrote. All at first.
int32_t noted_rows_last = MAX_COMPONENTS;
}  // namespace

void NOTE_SAVED_COMPONENT_ROWS() {
    const int32_t last_free = std::clamp<int32_t>(NUM_MINIMISER_COMPONENTS, 0, MAX_COMPONENTS);
    const int32_t upto = std::max(last_free, noted_rows_last);
    for (int32_t k = 1; k <= upto; ++k) {
        const bool free = k >= FIRST_FREE_COMPONENT && k <= NUM_MINIMISER_COMPONENTS;
        saved_row_species(k) = free ? BASIS_SPECIES(k) : 0;
        saved_row_scale(k) = free ? ionic_row_scale(BASIS_SPECIES(k)) : 1.0;
    }
    noted_rows_last = last_free;
}

void REBASE_COMPONENTS_ON_PRESENT_SPECIES() {
    const int32_t n = NUM_MINIMISER_COMPONENTS;
    const int32_t rows = NUM_COMPONENT_ROWS;
    for (int32_t k = 1; k <= n; ++k) ASSEMBLAGE_SAVED_AMOUNTS(k) = COMPONENT_AMOUNTS(k);
    for (int32_t k = 1; k <= n; ++k)
        for (int32_t i = 1; i <= LAST_COMPONENT_INDEX; ++i)
            ASSEMBLAGE_SAVED_STOICHIOMETRY(i, k) = MINIMISER_STOICHIOMETRY(i, k);
    for (int32_t k = FIRST_FREE_COMPONENT; k <= rows; ++k) SWAP_INT(BASIS_SPECIES(k), PRESENT_SPECIES_LIST(k));
    BUILD_COMPONENT_BASIS(rows, n);
    // The previous basis species go back; the stoichiometry stays in the new
    // basis, so their rows express the old components in the new ones.
    for (int32_t k = FIRST_FREE_COMPONENT; k <= rows; ++k) BASIS_SPECIES(k) = PRESENT_SPECIES_LIST(k);
    for (int32_t r = rows + 1; r <= n; ++r) {
        if (std::fabs(guarded_component_sum(COMPONENT_AMOUNTS_SAVED, r)) > 1e-13) {
            for (int32_t k = 1; k <= n; ++k) COMPONENT_AMOUNTS(k) = ASSEMBLAGE_SAVED_AMOUNTS(k);
            for (int32_t k = 1; k <= n; ++k)
                for (int32_t i = 1; i <= LAST_COMPONENT_INDEX; ++i)
                    MINIMISER_STOICHIOMETRY(i, k) = ASSEMBLAGE_SAVED_STOICHIOMETRY(i, k);
            NUM_COMPONENT_ROWS = 0;
            return;
        }
        COMPONENT_AMOUNTS(r) = 0.0;
    }
    for (int32_t r = FIRST_FREE_COMPONENT; r <= rows; ++r)
        COMPONENT_AMOUNTS(r) = guarded_component_sum(COMPONENT_AMOUNTS_SAVED, r);
}

}  // namespace thermocore
