// Removal of one phase from the current assemblage: a named phase, or the
// phase whose removal keeps the rest able to carry the incoming amounts,
// leads to an assemblage not tried before and removes the largest Gibbs
// energy. A phase that a move to another region brought in beside a namesake
// takes the place of the phase it replaces by mass balance.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "elimination.hpp"
#include "minimiser/assemblage.hpp"
#include "minimiser/numerics.hpp"

namespace thermocore {

namespace {

void remove_phase(int32_t a) {
    if (a > NUM_SOLUTION_PHASES)
        SPECIES_AMOUNT(PURE_PHASE_SPECIES(a)) = 0.0;
    else
        PHASE_AMOUNT(a) = 0.0;
    TEST_RESULT_FLAG = -1;
}

// Rank of the rows of the listed stoichiometric species (without the one at
// list position `skip`, if > 0) over all minimiser components.
int32_t pure_rank(int32_t skip) {
    int32_t rows = 0;
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        if (k == skip) continue;
        ++rows;
        for (int32_t c = 1; c <= NUM_MINIMISER_COMPONENTS; ++c)
            WORK_MATRIX(rows, c) = MINIMISER_STOICHIOMETRY(PURE_ASSEMBLAGE_LIST(k), c);
    }
    return COMPUTE_MATRIX_RANK(rows, NUM_MINIMISER_COMPONENTS);
}

// The current history entry with position q blanked is one of the earlier
// entries. After the new start of an ionic liquid instance in another region,
// only the entries since that start count: those before it held the liquid
// elsewhere.
bool blanked_pattern_seen(int32_t q) {
    const int32_t n = CALCULATION_STATE;
    if (n < 2 || n > MAX_HISTORY) return false;
    ASSEMBLAGE_HISTORY(0) = ASSEMBLAGE_HISTORY(n);
    ASSEMBLAGE_HISTORY(0).at(q) = ' ';
    const int32_t since = copy_start_entry();
    return since != 0 ? pattern_seen_between(since + 1, n - 1) : pattern_seen_before(n - 1);
}

// Amounts of the listed stoichiometric species other than `skip_species`
// that reproduce COMPONENT_AMOUNTS over the active free components; true
// when none of them is negative. ELEMENT_POTENTIAL holds them afterwards.
bool pure_phases_carry_amounts(int32_t skip_species) {
    auto& A = WORK_MATRIX;
    const int32_t rows = NUM_COMPONENT_ROWS - FIRST_FREE_COMPONENT + 1;
    int32_t cols = 0;
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        const int32_t t = PURE_ASSEMBLAGE_LIST(k);
        if (t == skip_species) continue;
        ++cols;
        for (int32_t r = 1; r <= rows; ++r)
            A(r, cols) = MINIMISER_STOICHIOMETRY(t, FIRST_FREE_COMPONENT + r - 1);
    }
    if (rows <= 0 || cols <= 0) return true;
    for (int32_t r = 1; r <= rows; ++r) {
        A(r, 0) = COMPONENT_AMOUNTS(FIRST_FREE_COMPONENT + r - 1);
        RHS_MAGNITUDE(r) = std::fabs(A(r, 0));
    }
    for (int32_t c = 1; c <= cols; ++c) {
        PIVOT_PERMUTATION(c) = c;
        ELEMENT_POTENTIAL(c) = 0.0;
    }
    int32_t pivots = 0;
    const int32_t steps = rows < cols ? rows : cols;
    for (int32_t k = 1; k <= steps; ++k) {
        int32_t mode = 2;
        ELIMINATION_STEP(mode, 1, k, rows, cols, 1e8);
        if (A(k, k) == 0.0) break;
        pivots = k;
    }
    for (int32_t i = pivots; i >= 1; --i) {
        const double x = A(i, 0) / A(i, i);
        ELEMENT_POTENTIAL(PIVOT_PERMUTATION(i)) = x;
        for (int32_t r = 1; r < i; ++r) {
            const double c = A(r, i) * x;
            double v = A(r, 0) - c;
            if (std::fabs(v) * 1e13 < std::fabs(c) || (v != 0.0 && std::fabs(v) * 1e13 < RHS_MAGNITUDE(r)))
                v = 0.0;
            A(r, 0) = v;
        }
    }
    for (int32_t c = 1; c <= cols; ++c)
        if (ELEMENT_POTENTIAL(c) < 0.0) return false;
    return true;
}

// Every free active component with an incoming amount stays carried without
// the chosen phase.
bool carried_without(int32_t choice) {
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_COMPONENT_ROWS; ++k) {
        const double b = COMPONENT_AMOUNTS(k);
        if (b == 0.0) continue;
        bool carried = false;
        for (int32_t a = 1; a <= NUM_ASSEMBLAGE && !carried; ++a) {
            const int32_t p = ASSEMBLAGE_LIST(a);
            if (p == choice) continue;
            for (int32_t c = PHASE_FIRST(p); c <= PHASE_END(p); ++c)
                if (SPECIES_CALC_STATUS(c) > 5 && b * MINIMISER_STOICHIOMETRY(c, k) > 0.0) {
                    carried = true;
                    break;
                }
        }
        for (int32_t a = 1; a <= NUM_PURE_ASSEMBLAGE && !carried; ++a) {
            const int32_t t = PURE_ASSEMBLAGE_LIST(a);
            if (SPECIES_PURE_PHASE(t) != choice && b * MINIMISER_STOICHIOMETRY(t, k) > 0.0) carried = true;
        }
        if (!carried) return false;
    }
    return true;
}

// A namesake of solution phase p (an instance, or the same phase listed with
// other data) is present.
bool namesake_present(int32_t p) {
    for (int32_t c = 1; c <= phase_instance(p, 4); ++c) {
        const int32_t q = phase_instance(p, 1 + c);
        if (q != p && PHASE_AMOUNT(q) > 0.0) return true;
    }
    for (int32_t c = 1; c <= 2; ++c) {
        const int32_t q = unlike_namesake(p, c);
        if (q != 0 && PHASE_AMOUNT(q) > 0.0) return true;
    }
    return false;
}

// Contents of the assemblage's phases over the minimiser components (column
// k: what phase k holds at its present amounts) and of the joining phase.
constexpr int32_t kMaxColumns = MAX_COMPONENTS + 1;
double content[kMaxColumns + 1][MAX_COMPONENTS + 1];
double column_share[kMaxColumns + 1];

void scale_phase(int32_t q, double f) {
    for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i) SPECIES_AMOUNT(i) *= f;
    PHASE_AMOUNT(q) *= f;
}

void solution_content(int32_t q, double* c) {
    for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j) c[j] = 0.0;
    for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i) {
        const double n = SPECIES_AMOUNT(i);
        if (!(n > 0.0)) continue;
        for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j) c[j] += n * MINIMISER_STOICHIOMETRY(i, j);
    }
}

// Solves content[1..cols] * share = content[0] over the component rows
// 1..rows (cols <= rows) by elimination with the largest pivot of each
// column. False where a pivot vanishes or the rows left over are not met.
bool solve_shares(int32_t cols, int32_t rows, double* share) {
    static int32_t row_of[MAX_COMPONENTS + 1];
    for (int32_t j = 1; j <= rows; ++j) row_of[j] = j;
    double scale = 0.0;
    for (int32_t k = 0; k <= cols; ++k)
        for (int32_t j = 1; j <= rows; ++j) scale = std::max(scale, std::fabs(content[k][j]));
    if (!(scale > 0.0)) return false;
    const double tol = 1e-10 * scale;
    for (int32_t k = 1; k <= cols; ++k) {
        int32_t best = k;
        for (int32_t r = k + 1; r <= rows; ++r)
            if (std::fabs(content[k][row_of[r]]) > std::fabs(content[k][row_of[best]])) best = r;
        std::swap(row_of[k], row_of[best]);
        const int32_t pr = row_of[k];
        const double pivot = content[k][pr];
        if (!(std::fabs(pivot) > tol)) return false;
        for (int32_t r = k + 1; r <= rows; ++r) {
            const int32_t rr = row_of[r];
            const double f = content[k][rr] / pivot;
            if (f == 0.0) continue;
            for (int32_t c = k; c <= cols; ++c) content[c][rr] -= f * content[c][pr];
            content[0][rr] -= f * content[0][pr];
        }
    }
    for (int32_t r = cols + 1; r <= rows; ++r)
        if (std::fabs(content[0][row_of[r]]) > 1e-8 * scale) return false;
    for (int32_t k = cols; k >= 1; --k) {
        const int32_t pr = row_of[k];
        double v = content[0][pr];
        for (int32_t c = k + 1; c <= cols; ++c) v -= content[c][pr] * share[c];
        share[k] = v / content[k][pr];
    }
    return true;
}

// The exchange by mass balance of a solution phase p joining with its start
// amounts. The other phases at their compositions hold what p holds as sum
// of share_k x (content of k); as p grows by t each phase k loses t share_k
// of its content, so the one with the largest share runs out first and
// leaves. The shares are solved once, when first asked for, and kept until
// the phases' data move.
class Exchange {
public:
    explicit Exchange(int32_t joining) : joining_(joining) {}

    // The solution phase joining; 0 when the phase just added is none.
    int32_t joining() const { return joining_; }

    // The phase that runs out first, where every incoming amount stays
    // carried without it; 0 when the shares are not determined (the other
    // phases are not independent or cannot hold p's content) or none runs
    // out.
    int32_t leaving() {
        if (!solved_) solve();
        return leaving_ != 0 && carried_without(leaving_) ? leaving_ : 0;
    }

    // The exchange itself, for `leaving` as given by leaving(): p at
    // t = 1/largest of its start amounts, each other phase k at
    // 1 - t share_k of its own (the leaving one at 0), so that the amounts
    // hold the incoming ones again.
    void apply(int32_t leaving) {
        const double t = 1.0 / largest_;
        scale_phase(joining_, t);
        for (int32_t k = 1; k <= cols_; ++k) {
            const double f = phase_[k] == leaving ? 0.0 : std::max(0.0, 1.0 - t * share_[k]);
            if (species_[k] == 0)
                scale_phase(phase_[k], f);
            else
                SPECIES_AMOUNT(species_[k]) *= f;
        }
        remove_phase(leaving);
    }

    // Phase data were exchanged between instances: the shares are stale.
    void phases_reordered() { solved_ = false; }

private:
    void solve() {
        solved_ = true;
        leaving_ = 0;
        cols_ = 0;
        if (NUM_FIXED_POTENTIALS != 0) return;  // not every component is held by the amounts
        const int32_t rows = NUM_MINIMISER_COMPONENTS;
        int32_t cols = 0;
        for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
            const int32_t q = ASSEMBLAGE_LIST(k);
            if (q == joining_) continue;
            if (cols == kMaxColumns - 1) return;
            solution_content(q, content[++cols]);
            phase_[cols] = q;
            species_[cols] = 0;
        }
        for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
            const int32_t t = PURE_ASSEMBLAGE_LIST(k);
            if (cols == kMaxColumns - 1) return;
            ++cols;
            for (int32_t j = 1; j <= rows; ++j) content[cols][j] = SPECIES_AMOUNT(t) * MINIMISER_STOICHIOMETRY(t, j);
            phase_[cols] = SPECIES_PURE_PHASE(t);
            species_[cols] = t;
        }
        if (cols == 0 || cols > rows) return;
        // Column 0: p's content, the right-hand side; rows are components.
        solution_content(joining_, content[0]);
        if (!solve_shares(cols, rows, share_)) return;
        double largest = 1e-9;
        for (int32_t k = 1; k <= cols; ++k)
            if (share_[k] > largest) {
                largest = share_[k];
                leaving_ = phase_[k];
            }
        cols_ = cols;
        largest_ = largest;
    }

    int32_t joining_;
    bool solved_ = false;
    int32_t leaving_ = 0;
    int32_t cols_ = 0;
    double largest_ = 0.0;
    static inline int32_t phase_[kMaxColumns + 1];
    static inline int32_t species_[kMaxColumns + 1];  // of a stoichiometric phase; 0 otherwise
    static inline double share_[kMaxColumns + 1];
};

// Whether the assemblage without phase `left_out`, every other phase at its
// present composition, meets the incoming amounts with no amount negative.
// Shown only where the remaining phases are as many as the components and
// independent; true wherever it cannot be shown false.
bool balance_held_without(int32_t left_out) {
    const int32_t rows = NUM_MINIMISER_COMPONENTS;
    if (NUM_FIXED_POTENTIALS != 0 || NUM_COMPONENT_ROWS != rows || rows >= kMaxColumns) return true;
    int32_t cols = 0;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t q = ASSEMBLAGE_LIST(k);
        if (q == left_out) continue;
        if (++cols > rows) return true;
        solution_content(q, content[cols]);
    }
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        const int32_t t = PURE_ASSEMBLAGE_LIST(k);
        if (SPECIES_PURE_PHASE(t) == left_out) continue;
        if (++cols > rows) return true;
        for (int32_t j = 1; j <= rows; ++j) content[cols][j] = SPECIES_AMOUNT(t) * MINIMISER_STOICHIOMETRY(t, j);
    }
    if (cols != rows) return true;
    // content[k] * share_k summed over k = incoming amounts.
    for (int32_t j = 1; j <= rows; ++j) content[0][j] = COMPONENT_AMOUNTS(j);
    if (!solve_shares(cols, rows, column_share)) return true;
    for (int32_t k = 1; k <= cols; ++k)
        if (column_share[k] < -1e-6) return false;
    return true;
}

double molar_gibbs(int32_t p, int32_t count) {
    double g = 0.0;
    for (int32_t c = PHASE_FIRST(p); c < PHASE_FIRST(p) + count; ++c) g += CHEMICAL_POTENTIAL(c) * MOLE_FRACTION(c);
    return g;
}

// Present instances of a phase are ordered by molar Gibbs energy, the lower
// one at the lower index. True when any were exchanged.
bool order_present_instances(int32_t a) {
    bool moved = false;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t q = ASSEMBLAGE_LIST(k);
        for (int32_t j = 1; j <= phase_instance(q, 4); ++j) {
            const int32_t r = phase_instance(q, 1 + j);
            if (r <= q || PHASE_AMOUNT(r) == 0.0 || r == -a) continue;
            const int32_t count = PHASE_END(q) - PHASE_FIRST(q) + 1;
            if (molar_gibbs(q, count) > molar_gibbs(r, count)) {
                SWAP_PHASES(q, r);
                moved = true;
            }
        }
    }
    return moved;
}

// One pass of the choice: the phase of the largest Gibbs energy that may be
// taken out, among those not excluded, and the largest solution phase passed
// over only because the assemblage without it has been seen.
struct Selection {
    int32_t choice = 0;
    double best = -1e75;
    int32_t blanked_choice = 0;
    double blanked_best = -1e75;
    bool removable = false;  // the rest carries the incoming amounts without the choice
};

Selection select_candidate(int32_t a, const bool* excluded, Exchange& exchange) {
    Selection s;
    const bool independent = NUM_PURE_ASSEMBLAGE < 2 || pure_rank(0) == NUM_PURE_ASSEMBLAGE;
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        const int32_t t = PURE_ASSEMBLAGE_LIST(k);
        const int32_t ph = SPECIES_PURE_PHASE(t);
        // Never the stoichiometric phase just added (its slot is -a).
        if (excluded[ph] || (a < 0 && SORTED_ORDER(t) == -a)) continue;
        if (!independent && NUM_PURE_ASSEMBLAGE > 2 && pure_rank(k) < NUM_PURE_ASSEMBLAGE - 1) continue;
        if (blanked_pattern_seen(SORTED_ORDER(t))) continue;
        const double g = STANDARD_G(t) * SPECIES_AMOUNT(t);
        if (g > s.best) {
            s.best = g;
            s.choice = ph;
        }
    }
    if (independent && NUM_ASSEMBLAGE > 0) {
        if (order_present_instances(a)) exchange.phases_reordered();
        for (int32_t q = NUM_SOLUTION_PHASES; q >= FIRST_PHASE_INDEX; --q) {
            if (excluded[q] || PHASE_AMOUNT(q) == 0.0) continue;
            if (q == 1 && (VOLUME_CONDITION != 0.0 || s.choice != 0)) continue;
            bool duplicate = false;
            if (phase_instance(q, 4) > 0) {
                const int32_t i2 = phase_instance(q, 2), i3 = phase_instance(q, 3);
                if (a == 0 && ((i2 > q && PHASE_AMOUNT(i2) > 0.0) || (i3 > q && PHASE_AMOUNT(i3) > 0.0))) continue;
                if (a < 0 && (q == -a || i2 == -a || i3 == -a)) continue;
                duplicate = PHASE_AMOUNT(i2) > 0.0 && PHASE_AMOUNT(i3) > 0.0;
            }
            double g = 0.0;
            for (int32_t c = PHASE_FIRST(q); c <= PHASE_END(q); ++c) g += CHEMICAL_POTENTIAL(c) * SPECIES_AMOUNT(c);
            if (!duplicate && blanked_pattern_seen(q)) {
                if (g > s.blanked_best) {
                    s.blanked_best = g;
                    s.blanked_choice = q;
                }
                continue;
            }
            if (NUM_ASSEMBLAGE == 1 && !pure_phases_carry_amounts(0)) continue;
            if (g > s.best) {
                s.best = g;
                s.choice = q;
            }
        }
    }
    if (s.choice != 0) {
        s.removable = carried_without(s.choice);
        if (s.removable && NUM_ASSEMBLAGE == 0 && NUM_ZERO_COMPONENTS < NUM_ASSEMBLAGE_PHASES)
            s.removable = pure_phases_carry_amounts(PURE_PHASE_SPECIES(s.choice));
    }
    return s;
}

bool namesakes_in_assemblage() {
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k)
        if (namesake_present(ASSEMBLAGE_LIST(k))) return true;
    return false;
}

// A solution phase joining beyond the phase rule.
bool beyond_phase_rule(int32_t joining) {
    return joining != 0 && joining >= FIRST_PHASE_INDEX && NUM_ASSEMBLAGE_PHASES > MAX_ASSEMBLAGE_PHASES;
}

// Whether the removal is replaced by the mass balance: the phase that the
// joining solution phase replaces leaves (the phase returned), not the one
// the candidate search takes; 0 when the search decides. Runs the first pass
// of the search into `first`.
int32_t replaced_phase(int32_t a, int32_t moved, Exchange& exchange, const bool* excluded, Selection& first) {
    const int32_t p = exchange.joining();
    // These two come before the first pass, which orders present instances
    // by exchanging their data: they take the namesakes as they stand, and
    // the phase they name leaves under that index.
    if (p != 0 && p == moved) {
        // A phase that a move to another region brought in beside a
        // namesake replaces what mass balance says it does: the history's
        // patterns name phases, not regions, so they do not tell its new
        // region from the old.
        if (namesake_present(p))
            if (const int32_t r = exchange.leaving(); r != 0) return r;
    } else if (p != 0 && namesakes_in_assemblage()) {
        // A solution phase joining where one of two present namesakes (the
        // same phase in two regions) runs out first as it grows at the
        // compositions in hand: that namesake leaves, the other keeps the
        // phase's place. Kept, it would have another phase leave that the
        // amounts cannot spare, and the joining phase or the other namesake
        // drains back while a stationary point above the minimum holds (Mn
        // with a little less S: a metallic liquid instance joining beside the
        // matte and alabandite, or alabandite joining beside both liquids; the
        // removal took out alabandite or the metal, the phase drained, and the
        // joins went round until the trial assemblages ran out). Where the
        // phase that runs out has no namesake present, the search decides.
        const int32_t r = exchange.leaving();
        if (r != 0 && r <= NUM_SOLUTION_PHASES && namesake_present(r)) return r;
    }
    first = select_candidate(a, excluded, exchange);
    if (p == 0 || p < FIRST_PHASE_INDEX) return 0;
    if (first.choice == 0) {
        // Every removal leads back to an assemblage tried before, while a
        // solution phase joins beyond the phase rule: those patterns name
        // phases, not the compositions they held, and the joining phase may
        // have come in at another region of its own. The phase that runs out
        // first as it grows leaves (ZrH-Dupin Zr .86 H .14 at 2425 K and 100
        // bar: H-rich bcc joining beside ZRH2_DELTA and liquid Zr, after the
        // Zr-rich bcc beside the liquid had lost the liquid; the trial
        // assemblages that followed ran out).
        return beyond_phase_rule(p) ? exchange.leaving() : 0;
    }
    if (!first.removable) return 0;
    if (first.choice > NUM_SOLUTION_PHASES) {
        // A solution phase joining where the stoichiometric phase of the
        // largest Gibbs energy, taken out, leaves the others unable to hold
        // the incoming amounts at their compositions: the phase that runs
        // out first as it grows leaves instead (ZrH-Dupin Zr .95 H .05 at
        // 2500 K and 100 bar: H-rich bcc joining beside ZRH2_DELTA and liquid
        // Zr took out the liquid, and the trial assemblages ran out; bcc
        // beside the liquid is the answer).
        return balance_held_without(first.choice) ? 0 : exchange.leaving();
    }
    // A solution phase joining where the phase of the largest Gibbs energy
    // was passed over only because the assemblage without it has been seen,
    // and that phase is the one the joining phase replaces by mass balance:
    // it leaves all the same. The history names phases, not compositions:
    // the assemblage seen may have held the joining phase elsewhere
    // (FeMnCaS-2 Ca 1e-6 Fe 1 Mn .5 at 300 K: fcc holding the Ca joins
    // beside bcc, cbcc and the Ca-holding liquid; bcc, cbcc and an Fe-rich
    // fcc had been tried, so cbcc was taken out, and the trial assemblages
    // ran out).
    if (first.blanked_choice != 0 && first.blanked_best > first.best && exchange.leaving() == first.blanked_choice)
        return first.blanked_choice;
    return 0;
}

}  // namespace

void CHOOSE_PHASE_TO_REMOVE(int32_t a) {
    // Only the first removal after a move to another region can be the one
    // the move calls for.
    const int32_t moved = region_move_phase();
    close_region_move();
    TEST_RESULT_FLAG = 0;
    if (NUM_ASSEMBLAGE_PHASES <= 1) return;
    if (a > 0) {
        if (a == 1 && VOLUME_CONDITION > 0.0) return;
        remove_phase(a);
        return;
    }
    Exchange exchange(a < 0 && -a <= NUM_SOLUTION_PHASES ? -a : 0);
    bool excluded[MAX_PHASES + 1] = {};
    Selection s;
    if (const int32_t r = replaced_phase(a, moved, exchange, excluded, s); r != 0) {
        exchange.apply(r);
        return;
    }
    // The search's choice, where the rest carries the incoming amounts
    // without it; else it is excluded and the search runs again. Each pass
    // excludes one more phase, so the number of passes is bounded.
    for (int pass = 1; s.choice != 0; ++pass) {
        if (s.removable) {
            remove_phase(s.choice);
            return;
        }
        excluded[s.choice] = true;
        if (pass > MAX_PHASES) return;
        s = select_candidate(a, excluded, exchange);
        // Nothing left to take out: as in the first pass.
        if (s.choice == 0 && beyond_phase_rule(exchange.joining()))
            if (const int32_t r = exchange.leaving(); r != 0) exchange.apply(r);
    }
}

}  // namespace thermocore
