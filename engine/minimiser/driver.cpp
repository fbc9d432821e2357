// Equilibrium driver: one equilibrium from the prepared minimiser input,
// its set-up stages, the mapping repeats and the post-processing.
#include <cmath>

#include "helpers.hpp"
#include "minimiser/assemblage.hpp"
#include "minimiser/driver_stages.hpp"
#include "minimiser/minimiser.hpp"
#include "minimiser/numerics.hpp"
#include "properties/term_kernels.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

using driver::Next;
using driver::Switches;

constexpr double ln_floor = -172.693881974553;
// Restarts of the set-up within one call (absent components found late,
// components without a basis candidate, dormant basis species, mapping
// repeats). Each normally removes something, but nothing guarantees it.
constexpr int32_t max_setups = 200;
// Giving up there is a failure to converge ("Equilibrium composition not
// obtained"), not a mass balance that cannot be met.
constexpr int32_t gave_up = 1;

bool mapping() { return (MAP_LOCATING & 1) != 0; }

int32_t runs_afresh = 0;  // continuations whose call ran afresh

int32_t other_instance(int32_t p, int32_t k) {
    return PHASE_COPY_COUNT(p) >= k ? PHASE_COPY(p, k) : 0;
}

void mark_instances_to_try() {
    int32_t present = 0;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        if (p <= NUM_SOLUTION_PHASES) INSTANCE_MARK(p) = 0;
        if ((MAP_PRESENT_LAST(p) & 1) != 0) ++present;
    }
    if (NUM_SOLUTION_CONSTITUENTS <= 0 || present < 2) return;
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        const int32_t q = other_instance(p, 1);
        if (q != 0 && (MAP_PRESENT_LAST(p) & 1) == 0 && (MAP_PRESENT_LAST(q) & 1) != 0 && MAP_PHASE_EVENT(p) < 2)
            INSTANCE_MARK(p) = 1;
    }
}

// Stage G; false when a dropped component now has an amount (state 5).
bool continue_from_previous() {
    if (mapping() || TARGET_VARIABLE == TARGET_VARIABLE_AMOUNT) {
        LARGEST_BASIS_AMOUNT = 0.0;
        for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) {
            COMPONENT_AMOUNTS_SAVED(k) = COMPONENT_AMOUNTS(k);
            LARGEST_BASIS_AMOUNT = std::max(LARGEST_BASIS_AMOUNT, COMPONENT_AMOUNTS(k));
        }
        NOTE_SAVED_COMPONENT_ROWS();
    } else {
        for (int32_t k = NUM_MINIMISER_COMPONENTS + 1; k <= NUM_ELEMENTS; ++k)
            if (COMPONENT_AMOUNTS(k) != 0.0) return false;
    }
    const int32_t t = driver::target_phase();
    if (mapping() && t >= 1 && t <= NUM_SOLUTION_PHASES) {
        const int32_t q = other_instance(t, 1);
        if (q != 0 && (MAP_PRESENT_LAST(q) & 1) != 0) {
            for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
                if (INSTANCE_MARK(p) != 1 || (PHASE_ELIGIBLE(p) & 1) == 0) continue;
                PHASE_CALC_STATUS(p) = 3;
                for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j)
                    if (SPECIES_CALC_STATUS(j) > 3) SPECIES_CALC_STATUS(j) = 7;
            }
        }
    }
    return true;
}

void reset_stoichiometry_and_amounts() {
    if (NUM_FIXED_POTENTIALS != 0) return;
    for (int32_t k = 1; k <= NUM_ELEMENTS; ++k) {
        for (int32_t j = 1; j <= LAST_COMPONENT_INDEX; ++j) MINIMISER_STOICHIOMETRY(j, k) = MODEL_STOICHIOMETRY(j, k);
        double sum = 0.0;
        for (int32_t i = 1; i <= CONDITION_COUNT; ++i)
            if (INCOMING_KIND(i) == INCOMING_KIND_AMOUNT)
                SUBTRACT_GUARDED(sum, -INCOMING_AMOUNT_USED(i) * MINIMISER_STOICHIOMETRY(INCOMING_SPECIES(i), k), 1e13);
        COMPONENT_AMOUNTS(k) = sum;
    }
}

// Step J1; true when the equilibrium is to be computed again without an
// extra instance that took an amount.
bool mapping_repeat(Switches& sw) {
    if (!mapping() || NUM_SOLUTION_CONSTITUENTS <= 0) return false;
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        if (INSTANCE_MARK(p) != 1 || !(PHASE_AMOUNT(p) > 0.0)) continue;
        INSTANCE_MARK(p) = 2;
        const int32_t q = other_instance(p, 2);
        if (q != 0 && INSTANCE_MARK(q) == 1) INSTANCE_MARK(q) = 2;
        for (int32_t j = 1; j <= NUM_SOLUTION_CONSTITUENTS; ++j) {
            SAVED_FRACTION(j) = MOLE_FRACTION(j);
            ESTIMATED_AMOUNT(j) = SPECIES_AMOUNT(j);
        }
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j) ESTIMATED_AMOUNT(j) = 0.0;
        sw.restore_compositions = true;
        sw.repeat = true;
        return true;
    }
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p)
        if ((PHASE_ELIGIBLE(p) & 1) != 0 && INSTANCE_MARK(p) > 0) PHASE_CALC_STATUS(p) = 2;
    return false;
}

// Steps J2 and J3: start amounts for a later run, phase driving forces and
// the order of the instances of each phase.
void phase_driving_forces() {
    if (NUM_SOLUTION_CONSTITUENTS <= 0) return;
    const int32_t nphase = NUM_SOLUTION_PHASES - PHASE_INDEX_OFFSET;
    const double mean = nphase > 0 ? SUM_REAL_RANGE(FIRST_PHASE_INDEX, NUM_SOLUTION_PHASES, PHASE_AMOUNT.based()) / nphase : 0.0;
    const double A = std::max(mean, SMALLEST_BASIS_AMOUNT);
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        if (PHASE_AMOUNT(p) > 0.0) {
            COPY_REAL_RANGE(PHASE_FIRST(p), PHASE_END(p), SPECIES_WORK.col(1), SPECIES_AMOUNT.based());
        } else if ((PHASE_ELIGIBLE(p) & 1) != 0 && PHASE_COPY_COUNT(p) == 0) {
            SCALE_COPY_RANGE(PHASE_FIRST(p), PHASE_END(p), SPECIES_WORK.col(1), MOLE_FRACTION.based(), 1.0 / A);
        }
        double d = GUARDED_LOG(PHASE_ACTIVITY(p), -1e6);
        const int32_t s = PURE_PHASE_SPECIES(p);
        if (s >= 1 && d != -1e6 && d != 172.693881974553) d *= INVERSE_ATOM_COUNT(s);
        PHASE_DRIVING_FORCE(p) = d;
        TEST_DUPLICATE_INSTANCE(p);
    }
    // Phases of one name with other data are no instances, but where their
    // data differ only in terms this system cannot reach (FeMnCaS-1's two
    // ionic liquids without Mn) they are one state: the later one present,
    // the first absent with its activity 1 at the same fractions. The first
    // takes the amount, so that which of them is reported does not depend on
    // the minimiser's path.
    for (int32_t q = FIRST_PHASE_INDEX; q <= NUM_SOLUTION_PHASES; ++q) {
        if (!(PHASE_AMOUNT(q) > 0.0)) continue;
        for (int32_t c = 1; c <= 2; ++c) {
            const int32_t p = unlike_namesake(q, c);
            if (p < FIRST_PHASE_INDEX || p >= q || PHASE_AMOUNT(p) != 0.0) continue;
            if (!(std::fabs(PHASE_DRIVING_FORCE(p)) < 9.99e-8)) continue;
            bool same = true;
            for (int32_t k = 0; k <= PHASE_END(q) - PHASE_FIRST(q) && same; ++k)
                same = std::fabs(MOLE_FRACTION(PHASE_FIRST(p) + k) - MOLE_FRACTION(PHASE_FIRST(q) + k)) < 1e-7;
            if (!same) continue;
            SWAP_PHASES(p, q);
            std::swap(PHASE_DRIVING_FORCE(p), PHASE_DRIVING_FORCE(q));
            break;
        }
    }
}

void species_driving_forces() {
    for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j) {
            if (SPECIES_DRIVING_FORCE(j) != 0.0) continue;
            if (SPECIES_CALC_STATUS(j) > 1) {
                SPECIES_DRIVING_FORCE(j) = COMPUTE_DRIVING_FORCE(1, j);
            } else if (CONSTITUENT_STATUS(j) == '#') {
                const double d = COMPUTE_DRIVING_FORCE(1, j);
                if (!(std::fabs(STANDARD_G(j) + d) < std::fabs(STANDARD_G(j)) * 1e-14)) SPECIES_DRIVING_FORCE(j) = d;
            } else {
                SPECIES_DRIVING_FORCE(j) = ln_floor;
            }
        }
    }
    for (int32_t i = 1; i <= ACTIVITY_TERM_COUNT; ++i) {
        const int32_t s = ACTIVITY_TERM_SPECIES(i);
        if (SPECIES_DRIVING_FORCE(s) != ln_floor)
            SPECIES_DRIVING_FORCE(s) += ACTIVITY_TERM_A(s) / CURRENT_TEMPERATURE + ACTIVITY_TERM_B(s);
    }
}

void phases_present() {
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        const bool was = (MAP_PRESENT_LAST(p) & 1) != 0 && mapping();
        if (p <= NUM_SOLUTION_PHASES) {
            PHASE_PRESENT(p) = (PHASE_AMOUNT(p) > 0.0 || (was && PHASE_DRIVING_FORCE(p) > 1e-7)) ? -1 : 0;
            continue;
        }
        const int32_t s = PURE_PHASE_SPECIES(p);
        const double n = SPECIES_AMOUNT(s);
        const double L = n > 0.0 ? 0.0
                         : SPECIES_DRIVING_FORCE(s) == ln_floor ? -1e6
                                                                : INVERSE_ATOM_COUNT(s) * SPECIES_DRIVING_FORCE(s);
        auto drop_floor = [&] {
            if (n != 1e-75 || FLOOR_PHASE_COUNT >= 140) return;
            FLOOR_PHASE_LIST(++FLOOR_PHASE_COUNT) = s;
            SPECIES_DRIVING_FORCE(s) = 0.0;
            SPECIES_AMOUNT(s) = 0.0;
            --NUM_ZERO_COMPONENTS;
        };
        if (!mapping()) drop_floor();
        const bool present = SPECIES_AMOUNT(s) > 0.0 || (was && L > 1e-7);
        PHASE_PRESENT(p) = present ? -1 : 0;
        if (mapping()) drop_floor();
        PHASE_DRIVING_FORCE(p) = (!present && std::fabs(L) < 1e-14) ? -1e-14 : L;
    }
}

void supplied_amounts() {
    for (int32_t k = 1; k <= NUM_FIXED_POTENTIALS; ++k) {
        double v = 0.0;
        for (int32_t i = 1; i <= CONDITION_COUNT; ++i)
            if (INCOMING_KIND(i) == INCOMING_KIND_AMOUNT)
                SUBTRACT_GUARDED(v, INCOMING_AMOUNT_USED(i) * MINIMISER_STOICHIOMETRY(INCOMING_SPECIES(i), k), 1e10);
        for (int32_t j = 1; j <= NUM_SPECIES; ++j)
            if (SPECIES_AMOUNT(j) > 0.0) SUBTRACT_GUARDED(v, -MINIMISER_STOICHIOMETRY(j, k) * SPECIES_AMOUNT(j), 1e10);
        const int32_t s = BASIS_SPECIES(k);
        const int32_t ph = SPECIES_PHASE(s);
        const bool neutral_ionic = ph >= 1 && ph <= NUM_SOLUTION_PHASES && MODEL_CODE(ph) == " SUBI " &&
                                   s <= PHASE_LAST_BASIC(ph) && MEMBER_SITE(s, 2) == SUBI_SPECIAL_INDEX(ph) &&
                                   MINIMISER_STOICHIOMETRY(s, k) != 0.0;
        INCOMING_AMOUNT_USED(FIXED_POTENTIAL_ENTRIES(k)) =
            neutral_ionic ? v * IONIC_STOICHIOMETRY_SCALE(ph) / MINIMISER_STOICHIOMETRY(s, k) : v;
    }
}

void unscale_entries() {
    for (int32_t i = 1; i <= CONDITION_COUNT; ++i) {
        const int32_t s = INCOMING_SPECIES(i);
        const int32_t ph = SPECIES_PHASE(s);
        if (ph < 1 || ph > NUM_SOLUTION_PHASES) continue;
        if (PHASE_FLAGS(ph, 1) == PHASE_SITE_SCALED) {
            INCOMING_AMOUNT_USED(i) *= SITE_SUM_INVERSE(ph);
        } else if (((PHASE_FLAGS(ph, 3) & 1) != 0 || MODEL_CODE(ph).view().substr(0, 3) == " QU") &&
                   s <= PHASE_LAST_BASIC(ph)) {
            INCOMING_AMOUNT_USED(i) /= CONSTITUENT_CHARGE(s);
        }
    }
}

void post_process() {
    phase_driving_forces();
    species_driving_forces();
    phases_present();
    if (NUM_GAS_CONSTITUENTS > 0 && VOLUME_CONDITION > 0.0 && PHASE_CALC_STATUS(1) == 3 && !(PHASE_AMOUNT(1) > 0.0))
        CURRENT_PRESSURE = 0.0;
    if (NUM_FIXED_POTENTIALS > 0 && CURRENT_PRESSURE > 0.0) supplied_amounts();
    unscale_entries();
    FIRST_SOLUTION_ROW = MAX_ASSEMBLAGE_PHASES - driver::zero_components_after_setup;
    keep_equilibrium_amounts();
}

}  // namespace

int32_t continuations_run_afresh() { return runs_afresh; }

void MINIMISE_GIBBS_ENERGY(int32_t mode) {
    EVAL_PRESSURE = CURRENT_PRESSURE;
    EVAL_TEMPERATURE = CURRENT_TEMPERATURE;
    BEGIN_RANGE_REUSE();
    const PhaseKindsScope kinds;
    EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    const InstanceGuard instances;
    if (mapping()) mark_instances_to_try();
    struct NearCopySearches {
        explicit NearCopySearches(bool on) { share_near_copy_searches(on); }
        ~NearCopySearches() { share_near_copy_searches(false); }
    } const near_copies(mode == 2);

    Switches sw;
    Next next = Next::c1;
    int32_t argument = 1;
    // Stage G, then straight to the full minimisation; false with state 5.
    auto resume = [&] {
        if (!continue_from_previous()) {
            CALCULATION_STATE = 5;
            return false;
        }
        next = Next::minimise_full;
        argument = 2;
        return true;
    };
    auto fresh_start = [] {
        for (int32_t k = 1; k <= NUM_ELEMENTS; ++k)
            for (int32_t j = 1; j <= LAST_COMPONENT_INDEX; ++j)
                ASSEMBLAGE_SAVED_STOICHIOMETRY(j, k) = MINIMISER_STOICHIOMETRY(j, k);
        for (int32_t j = 1; j <= LAST_COMPONENT_INDEX; ++j) BASIS_CANDIDATE(j) = -1;
        // Nothing of an earlier calculation steers a fresh one: neither the
        // phase that vanished last nor the order the stoichiometric species
        // were left in (the sort keeps the order of equal keys).
        LAST_VANISHED_PHASE = 0;
        for (int32_t k = std::max(FIRST_PURE_SPECIES, 1); k <= NUM_SPECIES; ++k) SORT_INDEX(k) = k;
    };
    if (mode == 1) {
        fresh_start();
    } else if (!resume()) {
        return;
    }
    // A continuation whose end is shown not to be the equilibrium runs again
    // afresh in the same call; the lower of the two ends is the result.
    bool afresh = false;
    // Ends the call after the fresh run failed: the continuation's end stands.
    auto continued_end_stands = [&] {
        if (!afresh) return false;
        take_lower_of_continued_and_fresh_end(false);
        CALCULATION_STATE = 0;
        post_process();
        return true;
    };

    for (int32_t setups = 0;; ++setups) {
        if (setups > max_setups) {
            CALCULATION_STATE = gave_up;
            continued_end_stands();
            return;
        }
        // Set-up (stages C to E) and its restarts.
        while (next != Next::minimise_full) {
            switch (next) {
                case Next::c1:
                case Next::c6:
                    next = driver::select_components_and_species(next == Next::c6);
                    break;
                case Next::estimate:
                    next = driver::estimate_initial_basis(sw);
                    break;
                case Next::i4:
                    reset_stoichiometry_and_amounts();
                    [[fallthrough]];
                case Next::i5:
                    if (mode == 1 || sw.repeat) {
                        next = Next::c1;
                        if (++setups > max_setups) {
                            CALCULATION_STATE = gave_up;
                            continued_end_stands();
                            return;
                        }
                    } else if (!resume()) {
                        return;
                    }
                    break;
                case Next::done:
                    if (afresh) {
                        if (CALCULATION_STATE > 0) continued_end_stands();
                        else if (take_lower_of_continued_and_fresh_end(true)) post_process();
                    }
                    return;
                default:
                    break;
            }
        }

        // Stage H.
        INNER_ITERATION_STATE = 0;
        ITERATE_PHASE_ASSEMBLAGES(argument);
        argument = 1;
        if (CALCULATION_STATE >= 1) {
            if (continued_end_stands()) return;
            if (!(mapping() && NUM_SOLUTION_CONSTITUENTS > 0 && mode != 2)) return;
            // Stage I: try again without the next marked instance.
            int32_t first = 0;
            for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES && first == 0; ++p)
                if (INSTANCE_MARK(p) == 1) first = p;
            if (first == 0) {
                if (INNER_ITERATION_STATE != 1) CALCULATION_STATE = 5;
                return;
            }
            for (int32_t p = first; p <= NUM_SOLUTION_PHASES; ++p)
                if (INSTANCE_MARK(p) == 1) INSTANCE_MARK(p) = 2;
        } else if (mapping_repeat(sw)) {
            // Step J1 goes on at step I3.
        } else if (mode == 2 && !afresh && continued_end_unsettled()) {
            keep_continued_end();
            ++runs_afresh;
            afresh = true;
            mode = 1;
            share_near_copy_searches(false);
            reset_stoichiometry_and_amounts();
            fresh_start();
            next = Next::c1;
            continue;
        } else {
            if (afresh) take_lower_of_continued_and_fresh_end(true);
            post_process();
            return;
        }
        for (int32_t j = 1; j <= LAST_COMPONENT_INDEX; ++j) BASIS_CANDIDATE(j) = -1;
        reset_stoichiometry_and_amounts();
        next = (mode == 1 || sw.repeat) ? Next::c1 : Next::i5;
    }
}

}  // namespace thermocore
