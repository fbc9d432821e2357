// Equilibrium set-up, first half: which components and species take part,
// target and mapping rules, fixed potentials, cleared results.
#include <cmath>

#include "minimiser/services.hpp"
#include "elimination.hpp"
#include "helpers.hpp"
#include "minimiser/assemblage.hpp"
#include "minimiser/driver_stages.hpp"
#include "minimiser/minimiser.hpp"
#include "minimiser/numerics.hpp"
#include "models/models.hpp"
#include "properties/standard_state.hpp"
#include "frame/units.hpp"

namespace thermocore::driver {

// Decides, before an equilibrium is estimated, which components, species and phases the minimiser
// will work with, and leaves the result in shared global arrays. select_components_and_species
// drives the helpers in a fixed order. Species start at calculation status 7 or 1, and exclusions,
// phase instances and target or mapping rules then change those statuses. The rank test next fixes
// the number of independent components, and only then are phases and pure species classified,
// since both read the settled statuses and component count. The caller gets Next::estimate, or
// Next::done with CALCULATION_STATE 10 (unusable target) or 4 (no independent amount).
int32_t zero_components_after_setup;

namespace {

// Species numbered as rows of the rank tests (status above 1).
FArray1<int32_t, 1, NSP> rank_rows;
// Length of the filled part of rank_rows. settle_component_rank must fill both before rank_of_rows
// is called, which reads them without any check.
int32_t num_rank_rows;

// A dormant species still counts as a row of the rank tests, but settle_component_rank lowers it
// from 7 to 5, so it cannot by itself make its phase form.
bool dormant(int32_t j) {
    const char mark = CONSTITUENT_STATUS(j);
    return mark == '!' || mark == '-';
}

// Columns before FIRST_FREE_COMPONENT are ignored, so a species made up of those alone gives
// false. The upper bound is the rank once settle_component_rank has run, so a call made earlier
// could answer differently.
bool has_free_component(int32_t j) {
    for (int32_t m = FIRST_FREE_COMPONENT; m <= NUM_MINIMISER_COMPONENTS; ++m)
        if (MINIMISER_STOICHIOMETRY(j, m) != 0.0) return true;
    return false;
}

// The last rank test of all rows. The set-up of every equilibrium tests the
// same rows of the same stoichiometry (they change with the entered species
// and the conditions only).
KeptMatrixRank kept_rank;

// Rank of the rows species over components 1..last, column k taken from
// column swap_in when k > 0.
int32_t rank_of_rows(int32_t last, int32_t k, int32_t swap_in) {
    // Builds the matrix in WORK_MATRIX and leaves the stoichiometry untouched, so a swap can be
    // tried without being made. With last = 4, k = 2 and swap_in = 5 the columns tested are 1, 5,
    // 3, 4.
    const int32_t n = num_rank_rows;
    for (int32_t m = 1; m <= last; ++m) {
        double* column = WORK_MATRIX.col(m);
        const double* a = MINIMISER_STOICHIOMETRY.col(m == k ? swap_in : m);
        for (int32_t i = 1; i <= n; ++i) column[i] = a[rank_rows(i)];
    }
    // Only the plain test (k = 0) uses the kept result. Trials with a replaced column are computed
    // directly, so they do not displace it.
    if (k != 0 || !KeptMatrixRank::fits(n, last)) return COMPUTE_MATRIX_RANK(n, last);
    if (kept_rank.take_if_same(n, last)) return kept_rank.rank;
    return kept_rank.keep(n, last);
}

void exclude_electron_components() {
    for (int32_t j = 1; j <= NUM_SPECIES; ++j) ELECTRON_SPECIES_MARK(j) = 0;
    // The marks are cleared before this return, so none survives from an earlier equilibrium when
    // there is no constraint.
    if (ELECTRON_CONSTRAINT == 0) return;
    for (int32_t k = 1; k <= NUM_ELEMENTS; ++k) {
        if (ELECTRON_COMPONENT_FLAGS(k) == 0) continue;
        // Zeroed before the caller copies COMPONENT_AMOUNTS to ASSEMBLAGE_SAVED_AMOUNTS, so the
        // saved amount is zero as well.
        COMPONENT_AMOUNTS(k) = 0.0;
        for (int32_t j = 1; j <= NUM_SPECIES; ++j)
            if (MODEL_STOICHIOMETRY(j, k) != 0.0) ELECTRON_SPECIES_MARK(j) = -1;
    }
}

// Neutral end members of an ionic phase that only duplicate charged ones.
void restrict_ionic_phases() {
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        if (!(MODEL_CODE(p) == " SUBI ")) continue;
        IONIC_STOICHIOMETRY_SCALE(p) = 1.0;
        const int32_t vacancy = SUBI_SPECIAL_INDEX(p);
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_LAST_BASIC(p); ++j) {
            const int32_t k = MEMBER_SITE(j, 2);
            // Leaves only members still at status 7 whose second site holds an uncharged
            // constituent other than the vacancy.
            if (SPECIES_CALC_STATUS(j) != 7 || k < 1 || CHARGE_SQUARE(k) != 0.0 || k == vacancy) continue;
            bool other = false;
            bool same_first = false;
            for (int32_t o = PHASE_FIRST(p); o <= PHASE_LAST_BASIC(p); ++o) {
                if (o == j || SPECIES_CALC_STATUS(o) <= 6) continue;
                const int32_t ko = MEMBER_SITE(o, 2);
                // Only charged or vacancy members count here, and only neutral ones are lowered
                // below, so the order in which j is visited does not affect the outcome.
                if (!(ko == vacancy || (ko >= 1 && CHARGE_SQUARE(ko) != 0.0))) continue;
                other = true;
                same_first = same_first || MEMBER_SITE(o, 1) == MEMBER_SITE(j, 1);
            }
            // A neutral member goes out when charged or vacancy members exist but none shares its
            // first-site constituent. With A on its first site, a vacancy member on B alone puts
            // it out, while one on A keeps it.
            if (other && !same_first) SPECIES_CALC_STATUS(j) = 1;
        }
    }
}

// Ordered phases without any Gibbs energy of their own stay out, up to the
// first one that has some.
void restrict_ordered_phases() {
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        if (!(MODEL_CODE(p).view().substr(0, 5) == " SUBO")) continue;
        bool has_energy = false;
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j)
            has_energy = has_energy || (SPECIES_CALC_STATUS(j) == 7 && STANDARD_G(j) != 0.0);
        if (has_energy) return;
        // Status 3 is above 1, so these species still enter the rank rows, but it is below 5, so
        // they do not make the phase a candidate in classify_phases.
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j)
            if (SPECIES_CALC_STATUS(j) == 7) SPECIES_CALC_STATUS(j) = 3;
    }
}

bool instance_usable(int32_t q) {
    for (int32_t j = PHASE_FIRST(q); j <= PHASE_END(q); ++j)
        if (SPECIES_CALC_STATUS(j) != 1 && !dormant(j)) return true;
    return false;
}

// The lower instance of a phase takes over the usable constituents.
void order_instances() {
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c) {
            const int32_t q = PHASE_COPY(p, c);
            // A pair is handled only from its higher-numbered instance, so its constituents are
            // not swapped back on a second visit.
            if (q >= p) continue;
            const bool q_usable = instance_usable(q);
            PHASE_CALC_STATUS(q) = q_usable ? 1 : 0;
            if (!q_usable) {
                const bool p_usable = instance_usable(p);
                PHASE_CALC_STATUS(p) = p_usable ? 1 : 0;
                // This is the last offset, not a count, hence i <= n below: a phase running from
                // 10 to 13 gives 3 and four constituents.
                const int32_t n = std::min(PHASE_END(p) - PHASE_FIRST(p), PHASE_END(q) - PHASE_FIRST(q));
                if (p_usable) {
                    for (int32_t i = 0; i <= n; ++i) {
                        const int32_t jq = PHASE_FIRST(q) + i;
                        const int32_t jp = PHASE_FIRST(p) + i;
                        SWAP_INT(SPECIES_CALC_STATUS(jq), SPECIES_CALC_STATUS(jp));
                        std::swap(SPECIES_NAMES(jq), SPECIES_NAMES(jp));
                        std::swap(CONSTITUENT_STATUS(jq), CONSTITUENT_STATUS(jp));
                    }
                }
            }
            // The target follows to the lower instance even when nothing was swapped. The
            // target_phase() test protects a TARGET_INDEX that does not denote a phase for the
            // present target kind.
            if (TARGET_INDEX == p && target_phase() == p) TARGET_INDEX = q;
        }
    }
}

// Step C10a; false when the target phase cannot be the target (state 10).
bool classify_for_target(int32_t t) {
    if (TARGET_KIND < TARGET_KIND_FORMATION) {
        for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p)
            if (p != t || p > NUM_SOLUTION_PHASES) CLASSIFY_CONSTITUENTS(PHASE_FIRST(p), PHASE_END(p));
        // Without a target variable nothing more is required; with one, some species must stand at
        // status 5 after the classification.
        if (TARGET_VARIABLE <= TARGET_VARIABLE_NONE) return true;
        for (int32_t j = 1; j <= NUM_SPECIES; ++j)
            if (SPECIES_CALC_STATUS(j) == 5) return true;
        return false;
    }
    if (TARGET_KIND != TARGET_KIND_FORMATION) return true;
    const bool solution_target = t <= NUM_SOLUTION_PHASES;
    // For a solution target own is 0, which matches no species, so the scan below relies on
    // skipping the phase itself.
    const int32_t own = solution_target ? 0 : PURE_PHASE_SPECIES(t);
    bool other = false;
    for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE && !other; ++p) {
        if (p == t && solution_target) continue;
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p) && !other; ++j)
            other = j != own && SPECIES_CALC_STATUS(j) != 1 && !dormant(j);
    }
    // A formation target needs at least one usable species outside itself; otherwise the caller
    // stops with state 10.
    if (!other) return false;
    if (solution_target) {
        if (TARGET_VALUE == 0.0)
            for (int32_t c = 0; c <= PHASE_COPY_COUNT(t); ++c) {
                const int32_t q = PHASE_COPY(t, c);
                CLASSIFY_CONSTITUENTS(PHASE_FIRST(q), PHASE_END(q));
            }
        for (int32_t j = PHASE_FIRST(t); j <= PHASE_END(t); ++j)
            if (SPECIES_CALC_STATUS(j) >= 5 && !dormant(j)) return true;
        return false;
    }
    if (TARGET_VALUE == 0.0) CLASSIFY_CONSTITUENTS(own, own);
    // A pure target is refused for the mark '!' only, whereas a solution target needs a
    // constituent that carries neither '!' nor '-'.
    return !(SPECIES_CALC_STATUS(own) < 5 || CONSTITUENT_STATUS(own) == '!');
}

// Step C10b: phases absent at the last map point may not form.
void classify_for_mapping() {
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        if ((MAP_PRESENT_LAST(p) & 1) != 0) continue;
        const bool solution = p <= NUM_SOLUTION_PHASES;
        if (solution && INSTANCE_MARK(p) == 1) continue;
        // A stoichiometric phase has a single species, so its range starts and ends at the same
        // index.
        const int32_t first = solution ? PHASE_FIRST(p) : PURE_PHASE_SPECIES(p);
        const int32_t last = solution ? PHASE_END(p) : PURE_PHASE_SPECIES(p);
        if (MAP_PHASE_EVENT(p) < 2) {
            CLASSIFY_CONSTITUENTS(first, last);
        } else {
            for (int32_t j = first; j <= last; ++j)
                if (SPECIES_CALC_STATUS(j) == 7) SPECIES_CALC_STATUS(j) = 3;
        }
    }
}

// Steps C12 and C13; false when no incoming amount is independent (state 4).
bool settle_component_rank() {
    for (int32_t j = 1; j <= NUM_SPECIES; ++j) SPECIES_AMOUNT(j) = 0.0;
    num_rank_rows = 0;
    for (int32_t j = 1; j <= LAST_COMPONENT_INDEX; ++j) {
        if (SPECIES_CALC_STATUS(j) <= 1) continue;
        // Must precede classify_phases, which lets a phase form on any status 7 constituent with a
        // free component.
        if (SPECIES_CALC_STATUS(j) == 7 && dormant(j)) SPECIES_CALC_STATUS(j) = 5;
        rank_rows(++num_rank_rows) = j;
    }
    NUM_MINIMISER_COMPONENTS = rank_of_rows(LAST_UNKNOWN_INDEX, 0, 0);
    // The phase rule: rank 4 with one fixed potential leaves room for at most three phases.
    MAX_ASSEMBLAGE_PHASES = NUM_MINIMISER_COMPONENTS - NUM_FIXED_POTENTIALS;
    if (MAX_ASSEMBLAGE_PHASES == 0) return false;

    // Dependent components leave, the last first, unless an earlier one with
    // an amount can take its place without loss of rank.
    int32_t k = FIRST_FREE_COMPONENT;
    // Each pass drops one column. With five unknowns and rank 4, a single pass runs and column 5
    // leaves, possibly after trading places with an earlier one.
    while (LAST_UNKNOWN_INDEX > NUM_MINIMISER_COMPONENTS) {
        const int32_t L = LAST_UNKNOWN_INDEX;
        // k is not reset between passes, so columns already rejected are not tried again; once it
        // passes the rank, the remaining last columns leave as they are.
        for (; k <= NUM_MINIMISER_COMPONENTS; ++k) {
            if (COMPONENT_AMOUNTS(k) == 0.0) continue;
            // Tests the columns that would remain if L stood in place of k. If the rank holds, k
            // is the dependent one to drop, and L keeps its place among the unknowns.
            if (rank_of_rows(L - 1, k, L) >= NUM_MINIMISER_COMPONENTS) {
                if (k < L) SWAP_COMPONENTS(k, L);
                break;
            }
        }
        LAST_UNKNOWN_INDEX = L - 1;
    }
    return true;
}

void classify_phases() {
    NUM_CANDIDATE_PHASES = 0;
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        bool forms = false;
        bool all_out = true;
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j) {
            // A status 7 constituent made only of components outside the free range does not
            // count, as it cannot take up any free amount.
            forms = forms || (SPECIES_CALC_STATUS(j) == 7 && has_free_component(j));
            all_out = all_out && SPECIES_CALC_STATUS(j) == 1;
        }
        if (forms) {
            PHASE_CALC_STATUS(p) = 3;
            ++NUM_CANDIDATE_PHASES;
        } else if (all_out) {
            PHASE_CALC_STATUS(p) = 0;
            PHASE_LOG_ACTIVITY(p) = 0.0;
        } else {
            bool some = false;
            for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j) {
                // Reached only when no status 7 constituent has a free component. Statuses 7 and 3
                // become 5 and 3, and the phase gets status 2 and counts as a candidate; with 3
                // alone it gets status 1.
                if (SPECIES_CALC_STATUS(j) == 7) SPECIES_CALC_STATUS(j) = 5;
                some = some || SPECIES_CALC_STATUS(j) >= 5;
            }
            PHASE_CALC_STATUS(p) = some ? 2 : 1;
            if (some) ++NUM_CANDIDATE_PHASES;
        }
        PHASE_ELIGIBLE(p) = PHASE_CALC_STATUS(p) != 0 ? -1 : 0;
    }
}

void classify_pure_species() {
    for (int32_t j = FIRST_PURE_SPECIES; j <= NUM_SPECIES; ++j) {
        const int32_t p = SPECIES_PURE_PHASE(j);
        const bool free = has_free_component(j);
        const bool blank = CONSTITUENT_STATUS(j) == ' ';
        if (SPECIES_CALC_STATUS(j) == 7 && free) {
            CONSTITUENT_ACTIVITY(j) = 0.0;
            // Forming also needs a blank mark: a species at status 7 with any other mark is left
            // ineligible.
            PHASE_ELIGIBLE(p) = blank ? -1 : 0;
        } else if (SPECIES_CALC_STATUS(j) == 7) {
            SPECIES_CALC_STATUS(j) = 5;
            ++NUM_CANDIDATE_PHASES;
            // A value far below any real activity, the same one the stability test gives to
            // stoichiometric species it leaves out.
            CONSTITUENT_ACTIVITY(j) = -1e75;
            PHASE_ELIGIBLE(p) = 0;
        } else {
            CONSTITUENT_ACTIVITY(j) = -1e75;
            PHASE_ELIGIBLE(p) = blank && free ? -1 : 0;
        }
    }
    PHASE_AMOUNT(PURE_PSEUDO_PHASE) = 0.0;
}

void clear_results() {
    for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_LAST(p); ++j) {
            SPECIES_ACTIVITY(j) = 0.0;
            SPECIES_DRIVING_FORCE(j) = 0.0;
            MOLE_FRACTION(j) = 0.0;
            SPECIES_AMOUNT(j) = 0.0;
            // SPECIES_PROPERTY is written only up to MAX_CONSTITUENTS, while j also runs over the
            // pure species.
            if (j <= MAX_CONSTITUENTS)
                for (int32_t c = 1; c <= 5; ++c) SPECIES_PROPERTY(j, c) = 0.0;
        }
    }
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        PHASE_ACTIVITY(p) = 0.0;
        // Comes after the loop above, so the site fractions are computed from the cleared mole
        // fractions.
        if (PHASE_FLAGS(p, 4) != 0) COMPUTE_SITE_FRACTIONS(p, 0);
        for (int32_t c = 1; c <= 5; ++c) PHASE_PROPERTY(p, c) = 0.0;
    }
}

}  // namespace

// Returns 0 for target kinds that do not name a phase, and callers use that as "no target phase".
int32_t target_phase() {
    return (TARGET_KIND == TARGET_KIND_PRECIPITATION || TARGET_KIND == TARGET_KIND_FORMATION ||
            TARGET_KIND == TARGET_KIND_COMPONENT_FRACTION) ? TARGET_INDEX : 0;
}

Next select_components_and_species(bool from_step_6) {
    // On re-entry from step 6 the saved amounts, species statuses and component count stay as the
    // earlier pass left them.
    if (!from_step_6) {
        exclude_electron_components();
        // Saved here because SWAP_COMPONENTS may reorder the components further down.
        for (int32_t k = 1; k <= NUM_ELEMENTS; ++k) ASSEMBLAGE_SAVED_AMOUNTS(k) = COMPONENT_AMOUNTS(k);
        for (int32_t j = 1; j <= NUM_SOLUTION_CONSTITUENTS; ++j) CONSTITUENT_ACTIVITY(j) = 0.0;
        for (int32_t j = 1; j <= LAST_COMPONENT_INDEX; ++j) {
            const char mark = CONSTITUENT_STATUS(j);
            SPECIES_CALC_STATUS(j) = mark == '#' || mark == '?' ? 1 : 7;
        }
        NUM_MINIMISER_COMPONENTS = NUM_ELEMENTS;
    }
    // Absent components and the aqueous exclusions.
    if (NUM_SOLUTION_CONSTITUENTS > 0) {
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) AQUEOUS_EXCLUSION(p) = 0;
        WRITE_PHASE_NOTES(0, 0);
    }
    // -1 stands for a component still present. The loop that packs the free components skips any
    // whose entry is no longer -1 after MARK_ABSENT_COMPONENTS.
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) BASIS_SPECIES(k) = -1;
    MARK_ABSENT_COMPONENTS(1);
    zero_components_after_setup = NUM_ZERO_COMPONENTS;

    if (HAS_SUBI_PHASES) restrict_ionic_phases();
    else if (HAS_SUBO_PHASES) restrict_ordered_phases();

    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        int32_t count = 0;
        int32_t only = 0;
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j)
            if (SPECIES_CALC_STATUS(j) > 1) {
                ++count;
                only = j;
            }
        // Nonzero only when exactly one constituent is above status 1: statuses 1, 7, 1 give the
        // index of the second.
        PURE_PHASE_SPECIES(p) = count == 1 ? only : 0;
    }

    if ((MAP_LOCATING & 1) == 0) order_instances();
    if ((MAP_LOCATING & 1) != 0) {
        classify_for_mapping();
    } else if (target_phase() != 0 && !classify_for_target(target_phase())) {
        CALCULATION_STATE = 10;
        return Next::done;
    }

    // Free components still present follow the fixed ones.
    LAST_UNKNOWN_INDEX = NUM_FIXED_POTENTIALS;
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        if (BASIS_SPECIES(k) != -1) continue;
        ++LAST_UNKNOWN_INDEX;
        if (LAST_UNKNOWN_INDEX < k) SWAP_COMPONENTS(k, LAST_UNKNOWN_INDEX);
    }
    if (!settle_component_rank()) {
        CALCULATION_STATE = 4;
        return Next::done;
    }
    if (LAST_PHASE_INDEX > 2) FIND_EQUIVALENT_PHASES();
    classify_phases();

    if (NUM_FIXED_POTENTIALS > 0 && VOLUME_CONDITION == 0.0) {
        for (int32_t k = 1; k <= NUM_FIXED_POTENTIALS; ++k) {
            const int32_t s = BASIS_SPECIES(k);
            // For a fixed potential the COMPONENT_AMOUNTS entry is a term added to the standard
            // energy, not an amount: -20 and -2.3 give -22.3. For a gas species with a factor
            // times pressure of 10, ln 10 is then taken off, giving about -24.6.
            ELEMENT_POTENTIAL(k) = STANDARD_G(s) + COMPONENT_AMOUNTS(k);
            if (s <= NUM_GAS_CONSTITUENTS) ELEMENT_POTENTIAL(k) -= std::log(GET_UNIT_FACTOR(12) * CURRENT_PRESSURE);
        }
    }
    classify_pure_species();
    clear_results();
    return Next::estimate;
}

}  // namespace thermocore::driver
