// Target searches: range and start of the search variable, the trial loop
// and the residual of each target kind.
#include <algorithm>
#include <cmath>

#include "calculation/calculation.hpp"
#include "calculation/calculation_control.hpp"
#include "calculation/targets.hpp"
#include "minimiser/services.hpp"
#include "models/models.hpp"
#include "models/phase_properties.hpp"
#include "models/system_properties.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

// Searches for the value of the target variable at which the target's residual is zero.
// SOLVE_TARGET sets range and start, then for each trial minimises, takes target_residual, and
// lets INIT_TARGET_SEARCH and STEP_TARGET_SEARCH choose the next value. These steps talk through
// shared state, chiefly SEARCH_VALUE, SEARCH_RESIDUAL and CALCULATION_STATE, so their order
// matters. A residual function that cannot judge a trial returns this constant; it is tested by
// exact equality and must be passed on unchanged.
constexpr double failed = -1e6;
// A driving force exactly equal to this gives no activity residual. SOLVE_TARGET also files it as
// the residual of a zero-pressure trial: strongly negative, yet distinct from failed.
constexpr double ln_floor = -172.693881974553;

// Only the lowest bit counts: the -1 stored in PHASE_PRESENT is true, while 2 would be false.
bool is_true(int32_t v) { return (v & 1) != 0; }

std::string_view model_of(int32_t p) { return MODEL_CODE(p).view(); }
// The first character of the model code is skipped; the name is compared with the four after it.
bool model_is(int32_t p, std::string_view code) { return model_of(p).substr(1, 4) == code; }

// The character after the name must be blank, so a code with a letter there, such as 'M', does not
// match.
bool is_subi(int32_t p) { return model_is(p, "SUBI") && model_of(p).substr(5, 1) == " "; }
bool quadruplet_phase(int32_t p) { return (PHASE_FLAGS(p, 3) & 1) != 0; }

// An end member of a SUBI phase whose amount the minimiser counts per
// IONIC_STOICHIOMETRY_SCALE formula units.
bool scaled_member(int32_t p, int32_t j) {
    return j <= PHASE_LAST_BASIC(p) && CONSTITUENT_LINK(j) == PHASE_LINK(p);
}

// Composition of solution phase t per formula unit of its reported species
// in TARGET_WORK(first..last), not yet normalised, and the phase's amount in
// those units. Species of the other models keep their mole fractions.
void reported_composition(int32_t t, double& amount) {
    // w is the shared TARGET_WORK, overwritten by the next call, so a caller must use one phase's
    // composition before asking for another's.
    auto& w = TARGET_WORK;
    const int32_t first = PHASE_FIRST(t), basic = PHASE_LAST_BASIC(t), last = PHASE_LAST(t);
    const bool subs = model_is(t, "SUBS") && model_of(t).substr(5, 1) == " ";
    if (subs) {
        // Each end member brings its sites' worth of every member it holds.
        const int32_t nsub = std::clamp<int32_t>(NUM_SUBLATTICES(t), 0, MAX_SUBLATTICES);
        for (int32_t j = first; j <= last; ++j) w(j) = 0.0;
        for (int32_t s = 1; s <= nsub; ++s)
            for (int32_t j = first; j <= PHASE_END(t); ++j) {
                // Constituent number: the phase's offset, plus the constituents of the sublattices
                // before s, plus the member's place within s. For s = 1 this reads entry 0 of
                // SUBLATTICE_END.
                const int32_t k = PHASE_OFFSET(t) + SUBLATTICE_END(t, s - 1) + SUBLATTICE_MEMBER(j, s);
                // An end member of fraction 0.4 adds 1.2 to its constituent on a sublattice of 3
                // sites. Numbers outside the phase are dropped, which keeps the write inside its
                // range.
                if (k >= first && k <= last) w(k) += MOLE_FRACTION(j) * SUBLATTICE_SITES(t, s);
            }
    } else if (is_subi(t)) {
        const double f = IONIC_STOICHIOMETRY_SCALE(t);
        amount = PHASE_AMOUNT(t);
        for (int32_t j = first; j <= last; ++j) {
            w(j) = MOLE_FRACTION(j);
            if (scaled_member(t, j)) {
                w(j) *= f;
                // Each scaled member counts f times instead of once. With f = 3, a phase amount of
                // 2 and 0.5 of one scaled member, amount becomes 2 + 2 * 0.5 = 3.
                amount += (f - 1.0) * SPECIES_AMOUNT(j);
            }
        }
        // amount is already in reported units here; falling through to the sum below would replace
        // it.
        return;
    } else if (quadruplet_phase(t)) {
        // From the fractions, so that a phase of no amount still has its
        // composition; times the amount this is the conversion of the amounts.
        UPDATE_PHASE_TERMS(t);
        double f = 0.0;
        CONVERT_SITE_TO_SPECIES_FRACTIONS(t, w.based(), MOLE_FRACTION.based(), f);
        // Species up to basic count f units together, each later one its mole fraction. With f =
        // 0.4 and one later species at 0.1, units is 0.5, so a phase amount of 2 gives 1.
        double units = f;
        for (int32_t j = first; j <= basic; ++j) w(j) *= f;
        for (int32_t j = basic + 1; j <= last; ++j) {
            w(j) = MOLE_FRACTION(j);
            units += w(j);
        }
        amount = units * PHASE_AMOUNT(t);
        return;
    } else if (model_is(t, "QUSL")) {
        for (int32_t j = first; j <= last; ++j)
            w(j) = j <= basic ? (CONSTITUENT_CHARGE(j) != 0.0 ? MOLE_FRACTION(j) / CONSTITUENT_CHARGE(j) : 0.0)
                              : MOLE_FRACTION(j);
    } else {
        for (int32_t j = first; j <= last; ++j) w(j) = MOLE_FRACTION(j);
        // This wider "QU" test sees only codes the branches above have not taken, so a QUSL phase
        // never gets here.
        if (model_of(t).substr(1, 2) == "QU") CONVERT_PAIRS_TO_FRACTIONS(0, t, w.based());
    }
    double sum = 0.0;
    for (int32_t j = first; j <= last; ++j) sum += w(j);
    // The sum is taken only for the amount; w itself stays unnormalised. A sum of 1.5 and a phase
    // amount of 2 give 3, but a site-scaled phase uses its stored factor instead of the sum.
    amount = PHASE_FLAGS(t, 1) == PHASE_SITE_SCALED ? SITE_SUM_INVERSE(t) * PHASE_AMOUNT(t) : sum * PHASE_AMOUNT(t);
}

// Looks for the phase with the largest driving force, using CHECK_TARGET_PHASE to accept
// candidates. Because r starts at failed, that value is returned when no phase is accepted.
double precipitation_residual() {
    const int32_t t = TARGET_INDEX;
    double r = failed;
    int32_t chosen = 0;
    const int32_t first = std::max(FIRST_PHASE_INDEX, 1), last = std::min(LAST_PHASE_INDEX, MAX_PHASES);
    for (int32_t p = first; p <= last; ++p) {
        if (p <= MAX_SOLUTION_PHASES && PHASE_COPY_COUNT(p) > 0) {
            const int32_t q1 = PHASE_COPY(p, 1);
            const int32_t q2 = PHASE_COPY_COUNT(p) > 1 ? PHASE_COPY(p, 2) : 0;
            // Copies of one phase would otherwise compete with each other. If 4 and 5 are copies,
            // 5 is skipped because 4 stands for both, unless 4 is the target itself; then 5 may
            // compete against it.
            if (q1 > 0 && q1 < p && q1 != t) continue;
            // A third copy is skipped even when the first one is the target, since the second
            // already competes.
            if (q1 > 0 && q2 > 0 && q1 < q2 && q2 < p) continue;
        }
        // Such a phase has a driving force of practically zero, which would otherwise enter the
        // comparison as a target almost met.
        if (p > NUM_SOLUTION_PHASES && on_floor_list(PURE_PHASE_SPECIES(p)) &&
            std::fabs(PHASE_DRIVING_FORCE(p)) < 1e-10)
            continue;
        if (PHASE_DRIVING_FORCE(p) > r) CHECK_TARGET_PHASE(0, p, chosen, r);
    }
    if (chosen > 0 && chosen <= NUM_SOLUTION_PHASES && model_is(chosen, "SUBO") && SUBO_PARTNER(chosen) > 0) {
        // The answer comes back in TEST_RESULT_FLAG, so it must be read before another check. If
        // the test holds, the partner is the phase marked present below.
        CHECK_PHASE_FRACTIONS(chosen, SUBO_PARTNER(chosen), 1e-8);
        if (is_true(TEST_RESULT_FLAG)) chosen = SUBO_PARTNER(chosen);
    }
    if (r != failed && chosen > 0) PHASE_PRESENT(chosen) = -1;
    return r;
}

// A target of zero means the phase is just about to form, so its driving force is the residual.
// Any other target is a quantity of the phase, and the residual is the present amount minus the
// wanted one.
double formation_residual() {
    const int32_t t = TARGET_INDEX;
    if (PHASE_DRIVING_FORCE(t) == failed) return failed;
    if (TARGET_VALUE == 0.0) {
        if (t <= MAX_SOLUTION_PHASES && SUBO_PARTNER(t) > 0) {
            for (int32_t q = std::max(FIRST_PHASE_INDEX, 1); q <= NUM_SOLUTION_PHASES; ++q) {
                // Looks for a present phase that names t as its partner. If its fractions pass the
                // test against t, t is marked present and the trial gives no residual.
                if (!is_true(PHASE_PRESENT(q)) || SUBO_PARTNER(q) != t) continue;
                CHECK_PHASE_FRACTIONS(q, t, 1e-8);
                if (is_true(TEST_RESULT_FLAG)) {
                    PHASE_PRESENT(t) = -1;
                    return failed;
                }
            }
        }
        PHASE_PRESENT(t) = -1;
        return PHASE_DRIVING_FORCE(t);
    }
    if (t > NUM_SOLUTION_PHASES) {
        const int32_t i = PURE_PHASE_SPECIES(t);
        // The target is divided by the unit mass to compare amounts: a target of 56 at a unit mass
        // of 28 asks for 2.
        return SPECIES_AMOUNT(i) - TARGET_VALUE / AMOUNT_UNIT_MASS(i);
    }
    double a = 0.0;
    reported_composition(t, a);
    double sum = 0.0, m = 0.0;
    for (int32_t j = PHASE_FIRST(t); j <= PHASE_LAST(t); ++j) sum += TARGET_WORK(j);
    // Written as a negated comparison so that a NaN sum fails too, as well as an empty phase.
    if (!(sum > 0.0)) return failed;
    // m is the mean mass of one reported unit. Work values 1 and 3 with masses 20 and 40 give 0.25
    // * 20 + 0.75 * 40 = 35, so a target of 70 asks for an amount of 2.
    for (int32_t j = PHASE_FIRST(t); j <= PHASE_LAST(t); ++j) m += TARGET_WORK(j) / sum * AMOUNT_UNIT_MASS(j);
    return m > 0.0 ? a - TARGET_VALUE / m : failed;
}

// Works on the logarithm of the activity, so the target must be positive. The driving force is
// first brought to the formula unit in which reported_composition counts the species.
double activity_residual() {
    const int32_t i = TARGET_INDEX;
    const int32_t p = SPECIES_PHASE(i);
    double v = SPECIES_DRIVING_FORCE(i);
    if (v == ln_floor) return failed;
    if (p >= 1 && p <= MAX_SOLUTION_PHASES) {
        if (PHASE_FLAGS(p, 1) == PHASE_SITE_SCALED) {
            v /= SITE_SUM_INVERSE(p);
        } else if (is_subi(p)) {
            // Scaled end members: per reported formula unit.
            if (scaled_member(p, i) && IONIC_STOICHIOMETRY_SCALE(p) != 0.0) v /= IONIC_STOICHIOMETRY_SCALE(p);
        } else if ((PHASE_FLAGS(p, 3) & 1) != 0 || model_of(p).substr(1, 2) == "QU") {
            // The counterpart of the division by charge for QUSL: with a charge of 2 there are
            // half as many units, each with twice the driving force.
            v *= CONSTITUENT_CHARGE(i);
        }
    }
    return v - std::log(TARGET_VALUE);
}

double mole_fraction_residual() {
    const int32_t i = TARGET_INDEX;
    if (!(MOLE_FRACTION(i) > 0.0)) return failed;
    const int32_t p = SPECIES_PHASE(i);
    if (p < 1 || p > NUM_SOLUTION_PHASES) {
        return -std::log(TARGET_VALUE);  // the only constituent of its phase
    }
    // Copies are taken to list their species in the same order, so the position within the phase
    // finds the same species in each.
    const int32_t pos = i - PHASE_FIRST(p);
    double best = 0.0;
    bool any = false;
    const int32_t copies = PHASE_COPY_COUNT(p);
    for (int32_t k = 0; k <= std::min(copies, 2); ++k) {
        const int32_t q = k == 0 ? p : PHASE_COPY(p, k);
        if (q < 1 || q > NUM_SOLUTION_PHASES) continue;
        const int32_t j = PHASE_FIRST(q) + pos;
        double unused = 0.0;
        reported_composition(q, unused);
        double sum = 0.0;
        for (int32_t c = PHASE_FIRST(q); c <= PHASE_LAST(q); ++c) sum += TARGET_WORK(c) * AMOUNT_UNIT_MASS(c);
        const double w = TARGET_WORK(j) * AMOUNT_UNIT_MASS(j);
        if (!(w > 0.0) || !(sum > 0.0)) continue;
        const double v = std::log(w / (sum * TARGET_VALUE));
        if (!any || std::fabs(v) < std::fabs(best)) best = v;
        any = true;
    }
    return any ? best : failed;
}

double component_fraction_residual() {
    const int32_t t = TARGET_INDEX, c = TARGET_COMPONENT;
    double total = 0.0, own = 0.0;
    const int32_t j0 = t <= NUM_SOLUTION_PHASES ? PHASE_FIRST(t) : PURE_PHASE_SPECIES(t);
    const int32_t j1 = t <= NUM_SOLUTION_PHASES ? PHASE_LAST(t) : PURE_PHASE_SPECIES(t);
    for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) {
        double A = 0.0;
        for (int32_t j = j0; j <= j1; ++j) A += (t <= NUM_SOLUTION_PHASES ? MOLE_FRACTION(j) : 1.0) * MODEL_STOICHIOMETRY(j, e);
        // A negative element sum leaves no meaningful share, so the trial is given up before it
        // distorts the total.
        if (A < 0.0) return failed;
        // The unit masses of the elements are stored behind those of the species.
        A *= AMOUNT_UNIT_MASS(NUM_SPECIES + e);
        total += A;
        if (e == c) own = A;
    }
    if (!(own > 0.0)) return failed;
    return std::log(own / (total * TARGET_VALUE));
}

double phase_property_residual() {
    // The kind packs phase and property into one number. Were the factor 10, kind 73 would mean
    // property 3 of phase 7.
    const int32_t p = TARGET_KIND / TARGET_KIND_PER_PHASE, k = TARGET_KIND - TARGET_KIND_PER_PHASE * p;
    if (p > NUM_SOLUTION_PHASES) {
        const int32_t i = PURE_PHASE_SPECIES(p);
        EVALUATE_PHASE_PROPERTIES(0, i, i, 0);
        return CURRENT_RT * SPECIES_AMOUNT(i) * SPECIES_PROPERTY(i, k) - TARGET_VALUE;
    }
    // The species properties must be evaluated first, since SUM_PHASE_PROPERTIES only adds them
    // up. Its mode 0 adds no separate magnetic term.
    EVALUATE_PHASE_PROPERTIES(3, 1, NUM_SPECIES, 0);
    int32_t phase = p, mode = 0;
    SUM_PHASE_PROPERTIES(phase, mode);
    return CURRENT_RT * PHASE_AMOUNT(p) * PHASE_PROPERTY(p, k) - TARGET_VALUE;
}

double target_residual() {
    if (TARGET_INDEX == 0) {
        if (CONDITION_SOURCE > CONDITION_SOURCE_SETTINGS) {
            SUM_SYSTEM_PROPERTIES();
            return TOTAL_VOLUME - TARGET_VALUE;
        }
        if (TARGET_KIND >= TARGET_KIND_SYSTEM_FIRST && TARGET_KIND <= TARGET_KIND_SYSTEM_LAST) {
            SUM_SYSTEM_PROPERTIES();
            // With streams the target is a change: a system value of -150, an incoming one of -100
            // and a target of -50 give a residual of zero.
            const double incoming = CONDITION_SOURCE == CONDITION_SOURCE_STREAMS ? INCOMING_PROPERTY(TARGET_KIND) : 0.0;
            return SYSTEM_PROPERTY(TARGET_KIND) - TARGET_VALUE - incoming;
        }
        // A phase-property target with streams has no defined change: no residual.
        if (CONDITION_SOURCE == CONDITION_SOURCE_STREAMS) return failed;
        return phase_property_residual();
    }
    switch (TARGET_KIND) {
        case TARGET_KIND_PRECIPITATION: return precipitation_residual();
        case TARGET_KIND_FORMATION: return formation_residual();
        case TARGET_KIND_ACTIVITY: return activity_residual();
        case TARGET_KIND_MOLE_FRACTION: return mole_fraction_residual();
        case TARGET_KIND_COMPONENT_FRACTION: return component_fraction_residual();
        default: return failed;
    }
}

// Search range, first step and start value; false when the ALPHA range is
// empty (CALCULATION_STATE 12 or 13).
bool set_search_range() {
    double c = 0.0;
    double cap = 0.25;
    double lo_alpha = 1e-9, hi_alpha = 1.0;
    switch (TARGET_VARIABLE) {
        case TARGET_VARIABLE_PRESSURE:
            SEARCH_LOW = std::log(TARGET_LIMITS(1));
            SEARCH_HIGH = std::log(TARGET_LIMITS(2));
            c = CURRENT_PRESSURE;
            break;
        case TARGET_VARIABLE_VOLUME:
            SEARCH_LOW = std::log(TARGET_LIMITS(3));
            SEARCH_HIGH = std::log(TARGET_LIMITS(4));
            c = VOLUME_CONDITION;
            break;
        case TARGET_VARIABLE_TEMPERATURE:
            SEARCH_LOW = TARGET_LIMITS(5);
            SEARCH_HIGH = TARGET_LIMITS(6);
            c = CURRENT_TEMPERATURE;
            cap = 50.0;
            break;
        default: {
            const int32_t n = std::min(CONDITION_COUNT, MAX_CONDITIONS);
            for (int32_t i = 1; i <= n; ++i) {
                if (INCOMING_KIND(i) != INCOMING_KIND_AMOUNT || INCOMING_SEARCH_DELTA(i) == 0.0) continue;
                // The ALPHA at which base + delta * ALPHA is zero. Base 2 with delta -4 gives an
                // upper bound of 0.5; base -1 with delta 4 gives a lower bound of 0.25. Each bound
                // is checked against the range narrowed so far.
                const double r = -INCOMING_SEARCH_BASE(i) / INCOMING_SEARCH_DELTA(i);
                if (INCOMING_SEARCH_DELTA(i) < 0.0) {
                    if (lo_alpha >= r) {
                        CALCULATION_STATE = 12;
                        return false;
                    }
                    hi_alpha = std::min(r, hi_alpha);
                } else {
                    if (r >= hi_alpha) {
                        CALCULATION_STATE = 13;
                        return false;
                    }
                    lo_alpha = std::max(r, lo_alpha);
                }
            }
            // Both ends move slightly inwards, so that no trial sits exactly where an amount
            // vanishes.
            SEARCH_LOW = std::log(lo_alpha * (1 + 1e-9));
            SEARCH_HIGH = std::log(hi_alpha * (1 - 1e-9));
            c = ALPHA;
            cap = 0.05;
            break;
        }
    }
    // The first step is at most a quarter of the range. For 300 to 2000 K the cap of 50 applies: a
    // current 1000 K starts there and steps up, while 1980 K lies above 1950 and starts at 1950
    // stepping down.
    const double s = std::min(0.25 * (SEARCH_HIGH - SEARCH_LOW), cap);
    const double t = SEARCH_HIGH - s;
    const bool log_scale = TARGET_VARIABLE != TARGET_VARIABLE_TEMPERATURE;
    const double t_own = log_scale ? std::exp(t) : t;
    if (c > t_own) {
        SEARCH_STEP = -s;
        SEARCH_VALUE = t;
    } else {
        SEARCH_STEP = s;
        // For ALPHA the bound is computed directly rather than through exp of a logarithm, which
        // could round differently.
        const double low_own = TARGET_VARIABLE == TARGET_VARIABLE_AMOUNT ? lo_alpha * (1 + 1e-9)
                               : log_scale          ? std::exp(SEARCH_LOW)
                                                    : SEARCH_LOW;
        // A current value at or below the bound starts at SEARCH_LOW, which also keeps zero and
        // negative values out of the logarithm.
        SEARCH_VALUE = c > low_own ? (log_scale ? std::log(c) : c) : SEARCH_LOW;
    }
    return true;
}

// The stoichiometric species whose phase is present at exactly one side.
int32_t single_stoichiometric_changes() {
    int32_t n = 0;
    for (int32_t p = std::max(NUM_SOLUTION_PHASES + 1, 1); p <= std::min(LAST_PHASE_INDEX, MAX_PHASES); ++p)
        if (PURE_PHASE_SPECIES(p) > 0 && is_true(PHASE_PRESENT_NEGATIVE(p)) != is_true(PHASE_PRESENT_POSITIVE(p)))
            ++n;
    return n;
}

}  // namespace

void SUM_PHASE_PROPERTIES(int32_t& phase, int32_t& mode) {
    for (int32_t k = 1; k <= 5; ++k) {
        double sum = 0.0;
        for (int32_t j = PHASE_FIRST(phase); j <= PHASE_END(phase); ++j) sum += MOLE_FRACTION(j) * SPECIES_PROPERTY(j, k);
        PHASE_PROPERTY(phase, k) = sum;
    }
    // Has to follow the loop, which assigns PHASE_PROPERTY and would wipe out an earlier
    // contribution.
    if (mode == 1 && model_of(phase)[5] == 'M') ADD_MAGNETIC_CONTRIBUTION(phase, 1);
}

void SOLVE_TARGET() {
    if (!set_search_range()) return;
    const double start = SEARCH_VALUE;
    int32_t mode = 1, slot = 1;
    bool top_retry = false;
    SEARCH_STEP_COUNT = 0;
    const int32_t variable = TARGET_VARIABLE;
    int32_t end_state = 0;
    // Bounded: the search engine ends every search by its 99th step, and each
    // step allows at most two extra minimisations for failures.
    for (int32_t guard = 0; guard < 400; ++guard) {
        PREPARE_AND_MINIMISE_AT_TARGET(mode);
        if (CALCULATION_STATE > 0) {
            SEARCH_RESIDUAL(slot) = failed;
            // A failure in mode 2 repeats the same SEARCH_VALUE in mode 1 before it counts against
            // the search.
            if (mode == 2) {
                mode = 1;
                continue;
            }
            // Once per search, a failure in mode 1 moves the trial to one step below the upper
            // limit; the next such failure ends the search with the minimiser's state.
            if (!top_retry) {
                top_retry = true;
                SEARCH_VALUE = SEARCH_HIGH - std::fabs(SEARCH_STEP);
                continue;
            }
            end_state = CALCULATION_STATE;
            break;
        }
        if (CURRENT_PRESSURE == 0.0) {
            CURRENT_PRESSURE = 1.0;
            // Without a pressure, system and phase properties cannot be judged, nor can a trial
            // with fixed potentials; these end with state 6.
            if (TARGET_INDEX == 0 || NUM_FIXED_POTENTIALS > 0) {
                SEARCH_RESIDUAL(slot) = failed;
                end_state = 6;
                break;
            }
            SEARCH_RESIDUAL(slot) = ln_floor;
        } else {
            SEARCH_RESIDUAL(slot) = target_residual();
        }
        INIT_TARGET_SEARCH(slot);
        // When the two sides differ by exactly one stoichiometric phase, TARGET_VARIABLE is
        // shifted for the one call of STEP_TARGET_SEARCH and then restored, because the rest of
        // the loop needs the plain value.
        if (TARGET_KIND == TARGET_KIND_FORMATION && variable <= TARGET_VARIABLE_TEMPERATURE &&
            LAST_PHASE_INDEX > NUM_SOLUTION_PHASES && NEGATIVE_RESIDUAL < 0.0 && NEGATIVE_RESIDUAL != failed &&
            POSITIVE_RESIDUAL > 0.0 && single_stoichiometric_changes() == 1)
            TARGET_VARIABLE += TARGET_VARIABLE_SINGLE_CHANGE;
        STEP_TARGET_SEARCH(slot);
        TARGET_VARIABLE = variable;
        if (CALCULATION_STATE >= 0) {
            end_state = CALCULATION_STATE;
            break;
        }
        // Mode 2 is used only for temperature searches without an electron constraint, and not at
        // a limit or after the retry near the top. Other searches stay in mode 1.
        if (variable == TARGET_VARIABLE_TEMPERATURE && ELECTRON_CONSTRAINT == 0)
            mode = (top_retry || SEARCH_VALUE == SEARCH_LOW || SEARCH_VALUE == SEARCH_HIGH) ? 1 : 2;
        if (guard == 399) end_state = 7;
    }
    CALCULATION_STATE = end_state;
    if (end_state == 0) {
        // Must come before EVALUATE_RESULTS, so that the results belong to the interpolated
        // equilibrium and not to the last trial.
        ESTIMATE_TARGET_VALUE();
        EVALUATE_RESULTS();
    }
    if (variable == TARGET_VARIABLE_AMOUNT) {
        for (int32_t i = 1; i <= std::min(CONDITION_COUNT, MAX_CONDITIONS); ++i) {
            // Only amounts that vary with ALPHA take their trial value; fixed ones keep what they
            // had.
            if (INCOMING_KIND(i) != INCOMING_KIND_AMOUNT || INCOMING_SEARCH_DELTA(i) == 0.0) continue;
            INCOMING_AMOUNT_USED(i) = INCOMING_SEARCH_TRIAL(i);
            INCOMING_AMOUNT(i, 1) = INCOMING_AMOUNT(i, 2) = INCOMING_SEARCH_TRIAL(i);
        }
    }
    if (end_state > 0) {
        SEARCH_VALUE = start;
        PREPARE_AND_MINIMISE_AT_TARGET(0);
        // The minimisation at the start value sets CALCULATION_STATE itself, so the reason for the
        // failure is put back afterwards.
        CALCULATION_STATE = end_state;
    }
}

}  // namespace thermocore
