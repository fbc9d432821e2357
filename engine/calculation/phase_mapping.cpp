// One-dimensional phase map: locates the next boundary of the walk.
//
// The walk runs from MAP_CURRENT towards MAP_END_VALUE. Each trial is a
// minimisation; its residual is the largest stability among the phases that
// could join the assemblage, so that the search engine brackets the point
// where a further phase becomes stable. Phases that leave the assemblage
// shorten the walk instead; competing phases can reject a located boundary.
#include <algorithm>
#include <cmath>

#include "calculation/calculation.hpp"
#include "calculation/calculation_control.hpp"
#include "calculation/listings.hpp"
#include "calculation/targets.hpp"
#include "helpers.hpp"
#include "minimiser/services.hpp"

namespace thermocore {

namespace {

constexpr double failed = -1e6;
constexpr int32_t logical_true = -1;
// Trials one call may make before it gives up with state 11; the rules
// below end every walk long before, this only guards against a cycle.
constexpr int32_t max_trials = 2000;

bool is_true(int32_t v) { return (v & 1) != 0; }
double sign_of(double v) { return v < 0.0 ? -1.0 : 1.0; }
bool is_solution(int32_t p) { return p >= 1 && p <= NUM_SOLUTION_PHASES; }
bool is_stoichiometric(int32_t p) { return p > NUM_SOLUTION_PHASES && PURE_PHASE_SPECIES(p) > 0; }
bool is_subo(int32_t p) { return is_solution(p) && MODEL_CODE(p).view().substr(1, 4) == "SUBO"; }
// The partner of a phase is its ordering partner (an ordered SUBO phase and
// its disordered form, each naming the other), whose exchange at a boundary
// the map handles as one state changing its name; further instances of the
// same phase in a miscibility gap are PHASE_COPY, and their forming or leaving
// is an ordinary boundary.
int32_t partner_of(int32_t p) {
    if (p < 1 || p > MAX_PHASES) return 0;
    const int32_t q = SUBO_PARTNER(p);
    return q >= 1 && q <= NUM_SOLUTION_PHASES ? q : 0;
}
int32_t copy_count(int32_t p) { return is_solution(p) ? PHASE_COPY_COUNT(p) : 0; }

bool same_set(const PhaseSet& a, const PhaseSet& b) {
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p)
        if (is_true(a(p)) != is_true(b(p))) return false;
    return true;
}

double condition_value() {
    switch (TARGET_VARIABLE) {
        case TARGET_VARIABLE_PRESSURE: return CURRENT_PRESSURE == 1.0 ? 1e-75 : std::log(CURRENT_PRESSURE);
        case TARGET_VARIABLE_VOLUME: return std::log(VOLUME_CONDITION);
        case TARGET_VARIABLE_TEMPERATURE: return CURRENT_TEMPERATURE;
        default: return std::log(ALPHA);
    }
}

// Two names of one state: stabilities within this of each other (their own
// minimisations converge only so far) and the same composition to 1e-5.
constexpr double twin_stability = 1e-6;

// Whether two solution phases hold the same amounts of the components per
// atom (fractions as the last minimisation left them).
bool same_composition(int32_t a, int32_t b) {
    double ua[MAX_COMPONENTS + 1] = {};
    double ub[MAX_COMPONENTS + 1] = {};
    double na = 0.0, nb = 0.0;
    const int32_t n = std::min(NUM_MINIMISER_COMPONENTS, static_cast<int32_t>(MAX_COMPONENTS));
    for (int32_t c = 1; c <= n; ++c) {
        for (int32_t i = PHASE_FIRST(a); i <= PHASE_END(a); ++i) ua[c] += MOLE_FRACTION(i) * MINIMISER_STOICHIOMETRY(i, c);
        for (int32_t i = PHASE_FIRST(b); i <= PHASE_END(b); ++i) ub[c] += MOLE_FRACTION(i) * MINIMISER_STOICHIOMETRY(i, c);
        na += std::fabs(ua[c]);
        nb += std::fabs(ub[c]);
    }
    if (!(na > 0.0) || !(nb > 0.0)) return false;
    int32_t held = 0;
    for (int32_t c = 1; c <= n; ++c) {
        if (std::fabs(ua[c] / na - ub[c] / nb) > 1e-5) return false;
        held += ua[c] != 0.0;
    }
    // With one component every phase has the same composition: that tells
    // nothing about the state.
    return held >= 2;
}

// An absent solution phase at zero stability with the composition of a
// present solution phase of another name: two names of one state (an ordered
// model whose sublattices hold equal fractions and its disordered form, with
// equal G). Its stability only wavers around 0 by the convergence of the
// phase's own minimisation, and an exchange of the two names is no boundary.
bool same_state_as_present(int32_t i) {
    if (!is_solution(i) || PURE_PHASE_SPECIES(i) != 0 || !(std::fabs(PHASE_DRIVING_FORCE(i)) < twin_stability)) return false;
    for (int32_t a = std::max(FIRST_PHASE_INDEX, 1); a <= NUM_SOLUTION_PHASES; ++a) {
        if (a == i || !is_true(PHASE_PRESENT(a)) || PHASE_NAMES(a).view() == PHASE_NAMES(i).view()) continue;
        if (same_composition(a, i)) return true;
    }
    return false;
}

// A trial may show one state under the other name than the last accepted
// point did: the presence goes back to the name of that point, so that the
// exchange is seen neither as a disappearance nor as a phase forming.
void fold_twins() {
    for (int32_t i = std::max(FIRST_PHASE_INDEX, 1); i <= NUM_SOLUTION_PHASES; ++i) {
        if (!is_true(PHASE_PRESENT(i)) || is_true(MAP_PRESENT_LAST(i)) || PURE_PHASE_SPECIES(i) != 0) continue;
        for (int32_t j = std::max(FIRST_PHASE_INDEX, 1); j <= NUM_SOLUTION_PHASES; ++j) {
            if (j == i || is_true(PHASE_PRESENT(j)) || !is_true(MAP_PRESENT_LAST(j)) || PURE_PHASE_SPECIES(j) != 0 ||
                PHASE_NAMES(j).view() == PHASE_NAMES(i).view() || !(std::fabs(PHASE_DRIVING_FORCE(j)) < twin_stability) ||
                !same_composition(i, j))
                continue;
            PHASE_PRESENT(j) = logical_true;
            PHASE_PRESENT(i) = 0;
            break;
        }
    }
}

// Compositions of the present solution phases that can split into copies
// (a miscibility gap), per atom of the components. A phase whose composition
// jumps from one branch of its gap to the other between two points of one
// assemblage passes a window in which a second copy coexists (the overall
// composition is fixed, so the equilibrium moves continuously); the copy's
// stability is 0 at both points, where it merges into the present instance.
struct GapSnapshot {
    static constexpr int32_t max_phases = 16;
    static constexpr int32_t max_present = 64;
    int32_t count = 0;
    int32_t phase[max_phases] = {};
    double u[max_phases][MAX_COMPONENTS + 1] = {};
    int32_t present_count = 0;  // the assemblage, in index order
    int32_t present[max_present] = {};
};
GapSnapshot gap_reference, gap_probe, gap_trial;

void phase_composition(int32_t p, double* u) {
    const int32_t n = std::min(NUM_MINIMISER_COMPONENTS, static_cast<int32_t>(MAX_COMPONENTS));
    double total = 0.0;
    for (int32_t c = 1; c <= n; ++c) {
        u[c] = 0.0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) u[c] += MOLE_FRACTION(i) * MINIMISER_STOICHIOMETRY(i, c);
        total += std::fabs(u[c]);
    }
    if (total > 0.0)
        for (int32_t c = 1; c <= n; ++c) u[c] /= total;
}

// A present phase none of whose copies is present.
bool single_instance(int32_t p) {
    if (!is_true(PHASE_PRESENT(p)) || PHASE_COPY_COUNT(p) < 1) return false;
    for (int32_t k = 1; k <= PHASE_COPY_COUNT(p); ++k) {
        const int32_t q = PHASE_COPY(p, std::min(k, 2));
        if (q >= 1 && q <= NUM_SOLUTION_PHASES && q != p && is_true(PHASE_PRESENT(q))) return false;
    }
    return true;
}

// False when no present phase can split (or the assemblage is too large to
// be held).
bool take_gap_snapshot(GapSnapshot& s) {
    s.count = 0;
    s.present_count = 0;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        if (!is_true(PHASE_PRESENT(p))) continue;
        if (s.present_count == GapSnapshot::max_present) return false;
        s.present[s.present_count++] = p;
    }
    for (int32_t p = std::max(FIRST_PHASE_INDEX, 1); p <= NUM_SOLUTION_PHASES; ++p) {
        if (!single_instance(p) || s.count == GapSnapshot::max_phases) continue;
        s.phase[s.count] = p;
        phase_composition(p, s.u[s.count]);
        ++s.count;
    }
    return s.count > 0;
}

// A copy of a phase of the snapshot, absent there, is present or stable now
// (not the one whose leaving is being located); 0 when none.
int32_t stable_copy(const GapSnapshot& s) {
    for (int32_t i = 0; i < s.count; ++i) {
        const int32_t p = s.phase[i];
        for (int32_t k = 1; k <= PHASE_COPY_COUNT(p); ++k) {
            const int32_t q = PHASE_COPY(p, std::min(k, 2));
            if (q >= 1 && q <= NUM_SOLUTION_PHASES && q != p && MAP_PHASE_EVENT(q) != 1 &&
                (is_true(PHASE_PRESENT(q)) || PHASE_DRIVING_FORCE(q) > 1e-10))
                return q;
        }
    }
    return 0;
}

// Largest change of a component fraction of a phase present at both points.
double gap_distance(const GapSnapshot& a, const GapSnapshot& b) {
    const int32_t n = std::min(NUM_MINIMISER_COMPONENTS, static_cast<int32_t>(MAX_COMPONENTS));
    double d = 0.0;
    for (int32_t i = 0; i < a.count; ++i)
        for (int32_t j = 0; j < b.count; ++j) {
            if (a.phase[i] != b.phase[j]) continue;
            for (int32_t c = 1; c <= n; ++c) d = std::max(d, std::fabs(a.u[i][c] - b.u[j][c]));
        }
    return d;
}

// A change of composition smaller than this between two points is no jump.
constexpr double gap_jump = 0.02;

// Gibbs energy of the last minimisation over RT: the sum of n mu over the
// components.
double gibbs_energy() {
    double g = 0.0;
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) g += COMPONENT_AMOUNTS(k) * ELEMENT_POTENTIAL(k);
    return g;
}

// Scratch copy of the assemblage of the last accepted point.
PhaseSet kept_last;

// Absent phases whose stability equals that of a present stoichiometric
// phase: they are never boundary phases in this call.
void mark_ties() {
    for (int32_t b = FIRST_PHASE_INDEX; b <= LAST_PHASE_INDEX; ++b) MAP_TIED_PHASE(b) = 0;
    for (int32_t a = FIRST_PHASE_INDEX; a <= LAST_PHASE_INDEX; ++a) {
        if (!is_true(MAP_PRESENT_LAST(a))) continue;
        if (!(PURE_PHASE_SPECIES(a) > 0)) continue;
        const double sa = PHASE_DRIVING_FORCE(a);
        for (int32_t b = FIRST_PHASE_INDEX; b <= LAST_PHASE_INDEX; ++b) {
            if (is_true(MAP_PRESENT_LAST(b)) || is_true(MAP_PRESENT_REFERENCE(b))) continue;
            if (PURE_PHASE_SPECIES(b) == 0 || is_subo(b)) continue;
            if (is_solution(a)) {
                bool instance = false;
                for (int32_t k = 1; k <= std::min(copy_count(a), 2); ++k) instance |= PHASE_COPY(a, k) == b;
                if (instance) continue;
            }
            const double sb = PHASE_DRIVING_FORCE(b);
            const bool tied = sa == 0.0 ? (sb != 0.0 && std::fabs(sb) < 5e-11)
                                        : std::fabs(sb - sa) <= 5e-11 * std::fabs(sa);
            if (tied) MAP_TIED_PHASE(b) = logical_true;
        }
    }
}

// A phase still unsettled at this point: a stable stoichiometric phase the
// minimiser marked as entering or leaving, or a solution phase of status 2.
bool unsettled_phase_exists() {
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        if (!(PHASE_DRIVING_FORCE(p) >= 1e-10)) continue;
        if (is_stoichiometric(p)) {
            const int32_t st = SPECIES_CALC_STATUS(PURE_PHASE_SPECIES(p));
            if (st == 4 || st == 5) return true;
        } else if (is_solution(p) && PHASE_CALC_STATUS(p) == 2) {
            return true;
        }
    }
    return false;
}

// Same row of the minimiser's stoichiometry as one of the listed species.
bool same_row_as_listed(int32_t s, const int32_t* list, int32_t n) {
    for (int32_t k = 0; k < n; ++k) {
        bool same = true;
        for (int32_t c = 1; c <= NUM_MINIMISER_COMPONENTS && same; ++c)
            same = MINIMISER_STOICHIOMETRY(s, c) == MINIMISER_STOICHIOMETRY(list[k], c);
        if (same) return true;
    }
    return false;
}

enum class Step { setup, trial, after_minimisation, continuation, residual, engine_step, boundary, competitors, end_checks, done };

struct Walk {
    int32_t mode;       // 5 or 6
    int32_t list_unit;
    int32_t slot = 1;
    int32_t minimiser_mode = 1;
    int32_t retries = 0;
    int32_t extensions = 0;
    int32_t f = 0;  // disappearance marker
    bool repeat = false;
    bool second_attempt = false;
    double margin = 1e-6;
    double remembered = 0.0;
    double entry_current = 0.0;
    int32_t setup_from_slot = 0;  // slot at the time the range is set up again
    bool has_clear_trial = false;   // a trial of this range at which no phase could join
    double clear_trial = 0.0;
    bool gap_held = false;          // gap_reference holds the last clear trial of this range
    double gap_value = 0.0;
    bool gap_checked = false;       // the trial at SEARCH_VALUE was checked for a gap window
    int32_t trials = 0;
    bool alpha() const { return TARGET_VARIABLE == TARGET_VARIABLE_AMOUNT; }
    double sd() const { return sign_of(MAP_DIRECTION); }

    double clip(double v) const { return std::clamp(v, SEARCH_LOW, SEARCH_HIGH); }

    Step setup();
    Step trial();
    Step after_minimisation();
    Step continuation();
    Step residual();
    Step engine_step();
    Step boundary();
    Step competitors();
    Step end_checks();
    bool gap_window(double& found);
    bool minimise_with_leaving_phase(double x, int32_t f, double& g);
    bool branch_crossing(int32_t f, double& crossing);
    void write_table() {
        int32_t u = list_unit;
        WRITE_RESULT_TABLE(u);
    }
};

Step Walk::setup() {
    const double c = MAP_CURRENT, e = MAP_END_VALUE;
    SEARCH_HIGH = std::max(c, e);
    SEARCH_LOW = std::min(c, e);
    if (alpha() && MAP_STAGE != MAP_STAGE_IRREGULAR) {
        if (c == entry_current && c > -23.025850929940457) SEARCH_LOW += margin * std::fabs(SEARCH_LOW);
        if (e == MAP_END_AT_ENTRY && e < -1e-10) SEARCH_HIGH -= margin * std::fabs(SEARCH_HIGH);
    }
    SEARCH_STEP = sd() * std::min(0.25 * (SEARCH_HIGH - SEARCH_LOW), std::fabs(MAP_DIRECTION));
    if (f <= 0 && MAP_LAST_STEP > 0.0) {
        SEARCH_VALUE = c + sd() * std::fabs(1e-6 * c);
    } else if (!alpha()) {
        SEARCH_VALUE = c + SEARCH_STEP;
    } else if (setup_from_slot == 3 && SEARCH_VALUE == e) {
        SEARCH_VALUE = c + SEARCH_STEP;
    } else if (MAP_STAGE == MAP_STAGE_IRREGULAR || margin == 1e-6) {
        SEARCH_VALUE = e - 3.0 * SEARCH_STEP;
    } else {
        SEARCH_VALUE = clip(SEARCH_VALUE + SEARCH_STEP);
    }
    SEARCH_STEP_COUNT = 0;
    slot = 1;
    minimiser_mode = 1;
    has_clear_trial = false;
    gap_held = false;
    return Step::trial;
}

Step Walk::trial() {
    if (++trials > max_trials) {
        CALCULATION_STATE = 11;
        return Step::end_checks;
    }
    PREPARE_AND_MINIMISE_AT_TARGET(minimiser_mode);
    if (CALCULATION_STATE <= 0) fold_twins();
    SEARCH_RESIDUAL(slot) = failed;
    return Step::after_minimisation;
}

Step Walk::after_minimisation() {
    if (CALCULATION_STATE > 0) {
        if (minimiser_mode == 2) {
            minimiser_mode = 1;
            return Step::trial;
        }
        if (!alpha()) {
            if (retries < 3) {
                ++retries;
                SEARCH_VALUE = MAP_CURRENT + sd() * std::fabs(retries * 1e-5 * MAP_CURRENT);
                return Step::trial;
            }
            return Step::end_checks;
        }
        if (CALCULATION_STATE == 5 && slot == 3 && POSITIVE_RESIDUAL > 0.0 &&
            SEARCH_VALUE > POSITIVE_VALUE && SEARCH_VALUE - POSITIVE_VALUE < 0.01 * std::fabs(POSITIVE_VALUE)) {
            MAP_STAGE = MAP_STAGE_IRREGULAR;
            MAP_END_VALUE = SEARCH_VALUE - sd() * std::fabs(0.001 * SEARCH_VALUE);
            setup_from_slot = slot;
            return Step::setup;
        }
        // An amount map files the failed trial with its residual of -1e6.
        CALCULATION_STATE = 0;
        return Step::engine_step;
    }
    if (CURRENT_PRESSURE == 0.0 && NUM_FIXED_POTENTIALS > 0) {
        CURRENT_PRESSURE = 1.0;
        CALCULATION_STATE = 6;
        return Step::end_checks;
    }
    if (slot == 1 && f == 0 && MAP_LAST_STEP > 0.0) return Step::continuation;
    return Step::residual;
}

// The first trial past the boundary returned before.
Step Walk::continuation() {
    if (same_set(PHASE_PRESENT, MAP_PRESENT_PREVIOUS) && extensions <= 10) {
        MAP_LAST_STEP *= 2.0;
        SEARCH_VALUE = clip(MAP_CURRENT + sd() * std::fabs(MAP_LAST_STEP * MAP_CURRENT));
        ++extensions;
        PREPARE_AND_MINIMISE_AT_TARGET(minimiser_mode);
        if (CALCULATION_STATE <= 0) fold_twins();
        SEARCH_RESIDUAL(slot) = failed;
        if (!same_set(PHASE_PRESENT, MAP_PRESENT_PREVIOUS)) {
            SEARCH_LOW = std::min(SEARCH_VALUE, MAP_END_VALUE);
            SEARCH_HIGH = std::max(SEARCH_VALUE, MAP_END_VALUE);
        }
        return Step::after_minimisation;
    }
    MAP_ZERO_COMPONENTS = NUM_ZERO_COMPONENTS;
    f = -1;
    COMPARE_PHASE_SETS(PHASE_PRESENT, MAP_PRESENT_PREVIOUS);
    if (is_true(TEST_RESULT_FLAG)) {
        for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
            if (!is_true(PHASE_PRESENT(p)) && is_true(MAP_PRESENT_LAST(p)) && MAP_PHASE_EVENT(p) < 2)
                MAP_PHASE_EVENT(p) = 3;
            MAP_PRESENT_LAST(p) = PHASE_PRESENT(p);
            MAP_PRESENT_PREVIOUS(p) = PHASE_PRESENT(p);
        }
        if (!unsettled_phase_exists()) {
            MAP_CURRENT = SEARCH_VALUE;
            SEARCH_LOW = std::min(MAP_CURRENT, MAP_END_VALUE);
            SEARCH_HIGH = std::max(MAP_CURRENT, MAP_END_VALUE);
        }
        SEARCH_VALUE = alpha() ? MAP_END_VALUE - SEARCH_STEP : MAP_CURRENT + SEARCH_STEP;
        return Step::trial;
    }
    if (MAP_STAGE != MAP_STAGE_IRREGULAR) {
        if (MAP_STAGE == MAP_STAGE_NORMAL) {
            for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
                if (is_true(MAP_PRESENT_PREVIOUS(p))) {
                    if (!is_true(PHASE_PRESENT(p))) MAP_PHASE_EVENT(p) = 1;
                } else if (MAP_PHASE_EVENT(p) == 0) {
                    MAP_PHASE_EVENT(p) = 2;
                }
            }
        }
        for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
            if (is_true(MAP_PRESENT_PREVIOUS(p)) && !is_true(PHASE_PRESENT(p))) MAP_PRESENT_LAST(p) = 0;
            if (is_true(PHASE_PRESENT(p))) MAP_PRESENT_PREVIOUS(p) = logical_true;
        }
        MAP_STAGE = MAP_STAGE_IRREGULAR;
    }
    setup_from_slot = slot;
    return Step::setup;
}

Step Walk::residual() {
    // Species of the stoichiometric phases at the last accepted point (amount maps).
    int32_t listed[MAX_COMPONENTS + 200];
    int32_t n_listed = 0;
    if (alpha())
        for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p)
            if (is_true(MAP_PRESENT_LAST(p)) && is_stoichiometric(p) &&
                n_listed < static_cast<int32_t>(sizeof listed / sizeof listed[0]))
                listed[n_listed++] = PURE_PHASE_SPECIES(p);

    const int32_t previous_phase = MAP_BOUNDARY_PHASE;
    int32_t disappeared = 0;
    double& r = SEARCH_RESIDUAL(slot);
    for (int32_t i = FIRST_PHASE_INDEX; i <= LAST_PHASE_INDEX; ++i) {
        if (is_true(MAP_TIED_PHASE(i))) continue;
        const bool present = is_true(PHASE_PRESENT(i));
        const bool in_last = is_true(MAP_PRESENT_LAST(i));
        bool offered = false;
        if (present && in_last) {
            offered = true;
        } else if (!in_last) {
            offered = true;
            if (is_stoichiometric(i)) {
                const int32_t s = PURE_PHASE_SPECIES(i);
                if (on_floor_list(s) && std::fabs(PHASE_DRIVING_FORCE(i)) < 1e-10) offered = false;
                if (alpha() && same_row_as_listed(s, listed, n_listed)) offered = false;
            }
        } else if (CURRENT_PRESSURE == 0.0) {
            offered = true;
        } else {
            const bool counts = disappeared == 0 || is_solution(i) ||
                                (is_stoichiometric(i) && SPECIES_CALC_STATUS(PURE_PHASE_SPECIES(i)) == 7);
            if (counts) {
                ++disappeared;
                f = i;
            }
        }
        if (!offered || !(PHASE_DRIVING_FORCE(i) > r)) continue;
        if (!present && same_state_as_present(i)) continue;
        if (MAP_PHASE_EVENT(i) != 1 && std::fabs(PHASE_DRIVING_FORCE(i)) < 1e-14) PHASE_DRIVING_FORCE(i) = -1e-14;
        if (PHASE_DRIVING_FORCE(i) == -1e-14 && i != previous_phase) continue;
        CHECK_TARGET_PHASE(0, i, MAP_BOUNDARY_PHASE, r);
    }

    // Of two names of one state, both absent, the boundary phase is the one
    // the walk knew before.
    {
        const int32_t b = MAP_BOUNDARY_PHASE;
        if (is_solution(b) && !is_true(PHASE_PRESENT(b)) && !is_true(MAP_PRESENT_PREVIOUS(b)) && PURE_PHASE_SPECIES(b) == 0)
            for (int32_t j = std::max(FIRST_PHASE_INDEX, 1); j <= NUM_SOLUTION_PHASES; ++j)
                if (j != b && is_true(MAP_PRESENT_PREVIOUS(j)) && !is_true(PHASE_PRESENT(j)) && PURE_PHASE_SPECIES(j) == 0 &&
                    PHASE_NAMES(j).view() != PHASE_NAMES(b).view() &&
                    std::fabs(PHASE_DRIVING_FORCE(j) - PHASE_DRIVING_FORCE(b)) < twin_stability && same_composition(j, b)) {
                    MAP_BOUNDARY_PHASE = j;
                    break;
                }
    }
    // Corrections of the residual and the boundary phase.
    if (slot == 3 && r == failed && NEGATIVE_RESIDUAL < 0.0 && NEGATIVE_RESIDUAL != failed && POSITIVE_RESIDUAL > 0.0)
        r = POSITIVE_RESIDUAL;
    bool partner_taken = false;
    if (is_subo(MAP_BOUNDARY_PHASE) && partner_of(MAP_BOUNDARY_PHASE) > 0) {
        CHECK_PHASE_FRACTIONS(MAP_BOUNDARY_PHASE, partner_of(MAP_BOUNDARY_PHASE), 1e-8);
        if (is_true(TEST_RESULT_FLAG)) {
            MAP_BOUNDARY_PHASE = partner_of(MAP_BOUNDARY_PHASE);
            partner_taken = true;
        }
    }
    if (!partner_taken && HAS_SUBO_PHASES && r < 0.0) {
        bool allowed = true;
        if (slot == 3) {
            const double lo = std::min(SEARCH_RESIDUAL(1), SEARCH_RESIDUAL(2));
            const double hi = std::max(SEARCH_RESIDUAL(1), SEARCH_RESIDUAL(2));
            allowed = (lo > failed && lo < 0.0) || (lo >= 0.0 && hi == 1e6);
        }
        if (allowed) {
            for (int32_t q = std::max(FIRST_PHASE_INDEX, 1); q <= NUM_SOLUTION_PHASES; ++q) {
                const int32_t k = partner_of(q);
                if (!is_subo(q) || !is_true(PHASE_PRESENT(q)) || k == 0 || is_true(PHASE_PRESENT(k))) continue;
                CHECK_PHASE_FRACTIONS(q, k, 1e-8);
                if (is_true(TEST_RESULT_FLAG)) {
                    r = 1e6;
                    break;
                }
            }
        }
    }
    if (MAP_BOUNDARY_PHASE != 0) {
        for (int32_t k = copy_count(MAP_BOUNDARY_PHASE); k >= 1; --k) {
            const int32_t q = PHASE_COPY(MAP_BOUNDARY_PHASE, std::min(k, 2));
            if (q >= 1 && q < MAP_BOUNDARY_PHASE && !is_true(PHASE_PRESENT(q))) MAP_BOUNDARY_PHASE = q;
        }
    }
    const int32_t q = MAP_BOUNDARY_PHASE;
    if (previous_phase != 0 && previous_phase != q && q != 0 && partner_of(q) > 0) {
        const bool instance = copy_count(q) != 0 &&
                              (previous_phase == PHASE_COPY(q, 1) || previous_phase == PHASE_COPY(q, 2));
        if (!instance && PHASE_DRIVING_FORCE(q) < 0.0 && PHASE_DRIVING_FORCE(previous_phase) != 0.0)
            MAP_BOUNDARY_PHASE = previous_phase;
    }

    // A trial at which no phase joins: a phase that can split and whose
    // composition jumped since the last such trial (or since the current
    // point) hides a window of two copies in between, also where another
    // phase leaves in the same interval.
    if (!alpha() && MAP_STAGE != MAP_STAGE_RENEWED && r < 0.0) {
        if (gap_checked && SEARCH_VALUE == gap_value) {
            gap_checked = false;
            take_gap_snapshot(gap_reference);
            gap_held = true;
        } else if (take_gap_snapshot(gap_trial)) {
            double found = 0.0;
            if (gap_window(found)) {
                MAP_END_VALUE = found;
                setup_from_slot = slot;
                return Step::setup;
            }
            // The probes replaced the trial's equilibrium: it is computed again.
            if (gap_checked) {
                minimiser_mode = 1;
                return Step::trial;
            }
            gap_reference = gap_trial;
            gap_held = true;
            gap_value = SEARCH_VALUE;
        }
    }

    // Disappearances: the boundary lies before the trial.
    if (disappeared >= 1 && r < 1e-10) {
        if (MAP_STAGE != MAP_STAGE_IRREGULAR && disappeared == 1) {
            for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
                const bool gone = !is_true(MAP_TIED_PHASE(p)) && is_true(MAP_PRESENT_LAST(p)) &&
                                  !is_true(PHASE_PRESENT(p));
                if (MAP_STAGE == MAP_STAGE_NORMAL) {
                    if (!is_true(MAP_PRESENT_PREVIOUS(p)) && MAP_PHASE_EVENT(p) == 0) MAP_PHASE_EVENT(p) = 2;
                    if (gone) MAP_PHASE_EVENT(p) = 1;
                }
                if (gone) MAP_PRESENT_LAST(p) = 0;
            }
            MAP_STAGE = MAP_STAGE_IRREGULAR;
            MAP_END_VALUE = SEARCH_VALUE;
        } else if (slot <= 2 && SEARCH_VALUE != MAP_END_VALUE) {
            if (std::fabs(SEARCH_VALUE - MAP_END_VALUE) <= 1e-8 * std::fabs(MAP_END_VALUE)) {
                CALCULATION_STATE = 11;
                return Step::end_checks;
            }
            MAP_END_VALUE = SEARCH_VALUE;
            setup_from_slot = slot;
            return Step::setup;
        } else {
            MAP_END_VALUE = SEARCH_VALUE;
        }
        if (slot <= 2) {
            setup_from_slot = slot;
            return Step::setup;
        }
        double m = std::max(SEARCH_POINT(1), SEARCH_POINT(2));
        if (SEARCH_VALUE > m)
            MAP_CURRENT = m;
        else
            m = MAP_CURRENT;
        if (m == remembered) MAP_CURRENT = m + sd() * std::fabs(0.001 * m);
        remembered = MAP_CURRENT;
        if (std::fabs(MAP_CURRENT - SEARCH_VALUE) > 1e-8 * std::fabs(SEARCH_VALUE)) {
            setup_from_slot = slot;
            return Step::setup;
        }
        return Step::competitors;  // a clean boundary at SEARCH_VALUE
    }

    // A phase (not one that has just left) already stable at the first step of
    // a range formed between the current point and this trial: the search
    // engine steps on away from the
    // current point and would find where the phase leaves again instead
    // (a window such as ALMG_EPS between 523 and 683 K in Al 0.6 Mg 0.4).
    // The range ends at this trial.
    if (slot == 1 && !alpha() && MAP_STAGE == MAP_STAGE_NORMAL && disappeared == 0 && r > 1e-10 &&
        MAP_BOUNDARY_PHASE >= 1 && MAP_BOUNDARY_PHASE <= MAX_PHASES && MAP_PHASE_EVENT(MAP_BOUNDARY_PHASE) == 0 &&
        std::fabs(SEARCH_VALUE - MAP_CURRENT) > 1e-5 * std::fabs(MAP_CURRENT) &&
        (SEARCH_VALUE - MAP_CURRENT) * (MAP_END_VALUE - SEARCH_VALUE) > 0.0) {
        MAP_END_VALUE = SEARCH_VALUE;
        setup_from_slot = slot;
        return Step::setup;
    }

    // Search step: watched phases that come back.
    if (MAP_STAGE != MAP_STAGE_IRREGULAR) {
        double s = std::max(r, 1e-10);
        int32_t competitor = 0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p)
            if (MAP_PHASE_EVENT(p) == 3 && PHASE_DRIVING_FORCE(p) >= s) CHECK_TARGET_PHASE(1, p, competitor, s);
        if (competitor != 0) {
            if (alpha() && margin == 1e-6 && SEARCH_VALUE == SEARCH_LOW) {
                MAP_STAGE = MAP_STAGE_IRREGULAR;
                margin = 1e-7;
            } else {
                MAP_PHASE_EVENT(competitor) = 0;
                // The phase is stable again at this trial, and at an earlier
                // trial of this range nothing could join: the walk goes on
                // between the two. Set up again from the current point, it
                // would start where the phase has only just left, with its
                // stability falling first, and search its return on the
                // wrong side.
                if (has_clear_trial && (clear_trial - MAP_CURRENT) * (SEARCH_VALUE - clear_trial) > 0.0 &&
                    (SEARCH_VALUE - MAP_CURRENT) * (MAP_END_VALUE - SEARCH_VALUE) > 0.0) {
                    MAP_CURRENT = clear_trial;
                    MAP_END_VALUE = SEARCH_VALUE;
                }
            }
            setup_from_slot = slot;
            return Step::setup;
        }
        if (disappeared == 0 && r < 0.0 && r != failed) {
            has_clear_trial = true;
            clear_trial = SEARCH_VALUE;
        }
        // One phase leaves as another becomes stable.
        if (disappeared > 0 && r >= 1e-10) {
            const double old_end = MAP_END_VALUE;
            MAP_END_VALUE = SEARCH_VALUE;
            if (std::fabs(MAP_END_VALUE - old_end) > 0.01 * std::fabs(old_end)) {
                if (slot == 3 && NEGATIVE_RESIDUAL != 0.0 && POSITIVE_RESIDUAL != 0.0) {
                    const double lo = std::min({SEARCH_POINT(1), SEARCH_POINT(2), SEARCH_POINT(3)});
                    const double hi = std::max({SEARCH_POINT(1), SEARCH_POINT(2), SEARCH_POINT(3)});
                    if (MAP_DIRECTION > 0.0 && SEARCH_VALUE > lo) MAP_CURRENT = lo;
                    if (!(MAP_DIRECTION > 0.0) && hi > SEARCH_VALUE) MAP_CURRENT = hi;
                }
                setup_from_slot = slot;
                return Step::setup;
            }
        }
    }
    return Step::engine_step;
}

// gap_trial holds the compositions at SEARCH_VALUE. Compares them with the
// last clear trial of the range (or the current point) and, after a jump,
// halves the interval towards the half that holds the jump until a probe
// lands in the window (true, found = the probe) or the change turns out to be
// spread over the interval. Sets gap_checked when it minimised at all.
bool Walk::gap_window(double& found) {
    const double x = SEARCH_VALUE;
    gap_checked = false;
    if (!gap_held) {
        const double c = MAP_CURRENT + sd() * std::fabs(1e-6 * MAP_CURRENT);
        gap_value = x;
        if ((x - c) * sd() <= 0.0) return false;
        gap_checked = true;
        SEARCH_VALUE = c;
        PREPARE_AND_MINIMISE_AT_TARGET(1);
        SEARCH_VALUE = x;
        if (CALCULATION_STATE > 0) return false;
        fold_twins();
        if (!take_gap_snapshot(gap_reference)) return false;
        gap_held = true;
        gap_value = c;
    }
    double a = gap_value, b = x;
    gap_value = x;
    double d = gap_distance(gap_reference, gap_trial);
    if (!(d > gap_jump)) return false;
    GapSnapshot& left = gap_reference;
    GapSnapshot& right = gap_trial;
    for (int32_t k = 0; k < 40 && std::fabs(b - a) > 1e-7 * std::fabs(b); ++k) {
        const double m = 0.5 * (a + b);
        gap_checked = true;
        SEARCH_VALUE = m;
        PREPARE_AND_MINIMISE_AT_TARGET(1);
        if (CALCULATION_STATE > 0) break;
        fold_twins();
        if (const int32_t q = stable_copy(left); q != 0) {
            // The copy takes part in the search again, as a watched phase
            // found stable does.
            if (MAP_PHASE_EVENT(q) >= 2) MAP_PHASE_EVENT(q) = 0;
            SEARCH_VALUE = x;
            found = m;
            return true;
        }
        // Anything else that changes here is left to the search itself.
        if (!take_gap_snapshot(gap_probe)) break;
        const double dl = gap_distance(left, gap_probe), dr = gap_distance(gap_probe, right);
        if (std::max(dl, dr) < 0.75 * d) break;
        if (dl >= dr) {
            b = m;
            right = gap_probe;
            d = dl;
        } else {
            a = m;
            left = gap_probe;
            d = dr;
        }
    }
    SEARCH_VALUE = x;
    gap_value = x;
    return false;
}

// The search engine's step and what follows it.
Step Walk::engine_step() {
    if (slot == 3 && (SEARCH_VALUE <= SEARCH_LOW || SEARCH_VALUE >= SEARCH_HIGH) && SEARCH_RESIDUAL(1) < 0.0 &&
        SEARCH_RESIDUAL(2) < 0.0 && SEARCH_RESIDUAL(1) != failed && SEARCH_RESIDUAL(2) != failed &&
        SEARCH_RESIDUAL(3) > -1e-10 && SEARCH_RESIDUAL(3) < 0.0)
        SEARCH_RESIDUAL(3) = -SEARCH_RESIDUAL(3);
    INIT_TARGET_SEARCH(slot);
    if (SEARCH_RESIDUAL(slot) != failed && MAP_BOUNDARY_PHASE >= 1 && MAP_BOUNDARY_PHASE <= MAX_PHASES)
        PHASE_PRESENT(MAP_BOUNDARY_PHASE) = logical_true;
    STEP_TARGET_SEARCH(slot);

    if (CALCULATION_STATE < 0) {
        if (SEARCH_HIGH - SEARCH_LOW <= 1e-5 * std::fabs(SEARCH_HIGH) &&
            std::fabs(MAP_CURRENT - MAP_END_VALUE) > 1e-5 * std::fabs(MAP_END_VALUE)) {
            if (second_attempt) {
                CALCULATION_STATE = 11;
                return Step::done;
            }
            for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
                if (MAP_PHASE_EVENT(p) < 3) MAP_PHASE_EVENT(p) = 0;
                MAP_PRESENT_PREVIOUS(p) = MAP_PRESENT_LAST(p);
            }
            MAP_STAGE = MAP_STAGE_RENEWED;
            MAP_CURRENT = SEARCH_VALUE - sd() * std::fabs(0.001 * SEARCH_VALUE);
            second_attempt = true;
            setup_from_slot = slot;
            return Step::setup;
        }
        if (!alpha()) {
            bool full = SEARCH_VALUE == SEARCH_LOW || SEARCH_VALUE == SEARCH_HIGH;
            for (int32_t p = std::max(FIRST_PHASE_INDEX, 1); p <= NUM_SOLUTION_PHASES && !full; ++p) {
                if (PHASE_COPY_COUNT(p) < 1) continue;
                const int32_t q = PHASE_COPY(p, 1);
                full = q > p && q <= LAST_PHASE_INDEX && is_true(MAP_PRESENT_LAST(p)) && is_true(MAP_PRESENT_LAST(q));
            }
            minimiser_mode = full ? 1 : 2;
        }
        return Step::trial;
    }
    if (CALCULATION_STATE > 0) {
        bool any = false;
        for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) any |= MAP_PHASE_EVENT(p) != 0;
        if (any) {
            FILL_INT_RANGE(FIRST_PHASE_INDEX, LAST_PHASE_INDEX, MAP_PHASE_EVENT.based(), 0);
            MAP_END_VALUE = MAP_END_AT_ENTRY;
            MAP_CURRENT = entry_current;
            setup_from_slot = slot;
            return Step::setup;
        }
        if (!alpha() || margin == 1e-7) return Step::end_checks;
        margin = 1e-7;
        const double smallest = std::min({SEARCH_POINT(1), SEARCH_POINT(2), SEARCH_POINT(3)});
        if (smallest > entry_current && SEARCH_RESIDUAL(1) > 0.0 && SEARCH_RESIDUAL(2) > 0.0 &&
            SEARCH_RESIDUAL(3) > 0.0) {
            MAP_CURRENT = entry_current;
            MAP_END_VALUE = smallest;
        }
        setup_from_slot = slot;
        return Step::setup;
    }

    return Step::boundary;
}

// A minimisation at x with the assemblage of the last accepted point before
// phase f left; true when f stays present there, with g its Gibbs energy.
bool Walk::minimise_with_leaving_phase(double x, int32_t f, double& g) {
    COPY_INT_RANGE(FIRST_PHASE_INDEX, LAST_PHASE_INDEX, kept_last.based(), MAP_PRESENT_LAST.based());
    COPY_INT_RANGE(FIRST_PHASE_INDEX, LAST_PHASE_INDEX, MAP_PRESENT_LAST.based(), MAP_PRESENT_PREVIOUS.based());
    SEARCH_VALUE = x;
    PREPARE_AND_MINIMISE_AT_TARGET(1);
    COPY_INT_RANGE(FIRST_PHASE_INDEX, LAST_PHASE_INDEX, MAP_PRESENT_LAST.based(), kept_last.based());
    if (CALCULATION_STATE > 0 || !is_true(PHASE_PRESENT(f))) return false;
    g = gibbs_energy();
    return true;
}

// Phase f leaves at the bracket of the search (its negative side past the
// boundary). True when, past the boundary, the assemblage that still holds f
// has the lower G: crossing is then where the two branches' G cross (or where
// the branch that holds f ends), bisected between the negative side and the
// end of the walk's range, where f had left.
bool Walk::branch_crossing(int32_t f, double& crossing) {
    const double tol = 1e-9;
    auto holds_lower = [&](double x) {
        double g1 = 0.0;
        if (!minimise_with_leaving_phase(x, f, g1)) return false;
        SEARCH_VALUE = x;
        PREPARE_AND_MINIMISE_AT_TARGET(1);
        if (CALCULATION_STATE > 0) return false;
        const double g2 = gibbs_energy();
        return g1 < g2 - tol * std::fabs(g2);
    };
    double lo = NEGATIVE_VALUE, hi = MAP_END_VALUE;
    if ((hi - lo) * sd() <= 0.0 || !holds_lower(lo)) return false;
    for (int32_t k = 0; k < 60 && std::fabs(hi - lo) > 1e-7 * std::fabs(hi); ++k) {
        const double m = 0.5 * (lo + hi);
        if (holds_lower(m))
            lo = m;
        else
            hi = m;
    }
    crossing = lo;
    return true;
}

// A boundary is bracketed: interpolate it; a boundary that is not clean is
// taken at the middle of the bracket.
Step Walk::boundary() {
    const int32_t b = MAP_BOUNDARY_PHASE;
    // A phase that leaves: where its stability against the remaining
    // assemblage reaches 0, the remaining assemblage may be only a metastable
    // branch (a liquid whose G is not convex), while the assemblage that
    // still holds the phase, at another composition, has the lower G up to
    // where the two branches cross.
    if (!alpha() && MAP_STAGE == MAP_STAGE_IRREGULAR && b >= FIRST_PHASE_INDEX && b <= LAST_PHASE_INDEX &&
        MAP_PHASE_EVENT(b) == 1 && is_true(MAP_PRESENT_PREVIOUS(b)) && SEARCH_RESIDUAL(slot) != failed &&
        NEGATIVE_RESIDUAL < 0.0 && NEGATIVE_RESIDUAL != failed) {
        const double x = SEARCH_VALUE;
        double crossing = 0.0;
        if (branch_crossing(b, crossing)) {
            double g = 0.0;
            if (minimise_with_leaving_phase(crossing, b, g)) {
                SEARCH_VALUE = crossing;
                MAP_PARTNER_PRESENT = 0;
                return Step::competitors;
            }
        }
        // The probes replaced the last trial's equilibrium: computed again,
        // with the boundary phase present as the search step left it.
        SEARCH_VALUE = x;
        PREPARE_AND_MINIMISE_AT_TARGET(1);
        if (CALCULATION_STATE > 0) return Step::end_checks;
        fold_twins();
        PHASE_PRESENT(b) = logical_true;
    }
    if (SEARCH_RESIDUAL(slot) == failed && b >= 1 && b <= MAX_PHASES) PHASE_PRESENT(b) = logical_true;
    ESTIMATE_TARGET_VALUE();
    const bool clean = !(NEGATIVE_RESIDUAL < -0.1 || POSITIVE_RESIDUAL > 0.1 || POSITIVE_RESIDUAL == failed ||
                         COUNT_STATUS_CHANGES(PHASE_PRESENT_NEGATIVE, PHASE_PRESENT_POSITIVE) > 0);
    const int32_t k = partner_of(b);
    MAP_PARTNER_PRESENT = clean && k > 0 ? (is_true(PHASE_PRESENT(k)) ? logical_true : 0) : 0;
    if (clean) return Step::competitors;

    // Not clean: the boundary is taken at the middle of the bracket.
    minimiser_mode = 1;
    COPY_INT_RANGE(FIRST_PHASE_INDEX, LAST_PHASE_INDEX, MAP_PRESENT_LAST.based(),
                   PHASE_ELIGIBLE.based());
    const double m = 0.5 * (NEGATIVE_VALUE + POSITIVE_VALUE);
    SEARCH_VALUE = m + sd() * std::fabs(1e-6 * m);
    PREPARE_AND_MINIMISE_AT_TARGET(1);
    if (!(CALCULATION_STATE <= 0 && !same_set(PHASE_PRESENT, MAP_PRESENT_PREVIOUS))) {
        SEARCH_VALUE = m + sd() * std::fabs(1e-5 * m);
        PREPARE_AND_MINIMISE_AT_TARGET(1);
    }
    const int32_t probe_state = CALCULATION_STATE;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        const bool prev = is_true(MAP_PRESENT_PREVIOUS(p)), now = is_true(PHASE_PRESENT(p));
        MAP_PRESENT_LAST(p) = prev && now ? logical_true : 0;
        if (prev && !now) MAP_PHASE_EVENT(p) = 1;
        PHASE_PRESENT(p) = MAP_PRESENT_PREVIOUS(p) = prev || now ? logical_true : 0;
    }
    SEARCH_VALUE = m;
    PREPARE_AND_MINIMISE_AT_TARGET(0);
    // A failed probe leaves no equilibrium to evaluate; its state is the outcome.
    if (probe_state <= 0) {
        EVALUATE_RESULTS();
        if (mode == 6) write_table();
    }
    MAP_END_VALUE = MAP_END_AT_ENTRY;
    CALCULATION_STATE = probe_state;
    return Step::done;
}

// Competing phases at a located boundary, then the boundary that stands.
Step Walk::competitors() {
    const int32_t b = MAP_BOUNDARY_PHASE;
    const double s0 = std::max(b >= 1 && b <= MAX_PHASES ? PHASE_DRIVING_FORCE(b) : failed, 1e-10);
    double s = s0;
    int32_t competitor = 0;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        if (is_true(MAP_TIED_PHASE(p)) || (MAP_PHASE_EVENT(p) != 2 && MAP_PHASE_EVENT(p) != 3)) continue;
        if (PHASE_DRIVING_FORCE(p) > s && is_true(PHASE_ELIGIBLE(p))) CHECK_TARGET_PHASE(1, p, competitor, s);
    }
    if (s > s0 * (1.0 + 1e-8)) {
        const double r = SEARCH_RESIDUAL(slot);
        const bool opposite = (NEGATIVE_RESIDUAL < 0.0 && POSITIVE_RESIDUAL > 0.0) ||
                              (NEGATIVE_RESIDUAL > 0.0 && POSITIVE_RESIDUAL < 0.0);
        if (NEGATIVE_RESIDUAL != failed && r != 0.0 && (std::fabs(r) > 1e-9 || !opposite) &&
            std::fabs(NEGATIVE_VALUE - POSITIVE_VALUE) > 1e-7 * std::fabs(POSITIVE_VALUE))
            return Step::trial;
        COPY_INT_RANGE(FIRST_PHASE_INDEX, LAST_PHASE_INDEX, MAP_PRESENT_LAST.based(),
                       MAP_PRESENT_PREVIOUS.based());
        MAP_END_VALUE = SEARCH_VALUE + sd() * std::fabs(0.001 * SEARCH_VALUE);
        MAP_STAGE = MAP_STAGE_RENEWED;
        if (competitor != 0) MAP_PHASE_EVENT(competitor) = 0;
        setup_from_slot = slot;
        return Step::setup;
    }

    EVALUATE_RESULTS();
    if (mode == 6 &&
        (repeat || second_attempt || MAP_BOUNDARY_PHASE != MAP_PREVIOUS_BOUNDARY_PHASE ||
         std::fabs(SEARCH_VALUE - MAP_PREVIOUS_BOUNDARY_VALUE) > 1e-5 * std::fabs(SEARCH_VALUE)))
        write_table();
    bool move_past = FLOOR_PHASE_COUNT > 0;
    for (int32_t p = std::max(FIRST_PHASE_INDEX, NUM_SOLUTION_PHASES + 1); p <= LAST_PHASE_INDEX && !move_past; ++p)
        move_past = is_stoichiometric(p) && PHASE_DRIVING_FORCE(p) == failed &&
                    SPECIES_CALC_STATUS(PURE_PHASE_SPECIES(p)) == 4;
    if (move_past) {
        // The minimiser is moved just past the boundary, so that the next
        // call starts from the assemblage on the far side.
        COPY_INT_RANGE(FIRST_PHASE_INDEX, LAST_PHASE_INDEX, MAP_TIED_PHASE.based(),
                       MAP_PRESENT_LAST.based());
        COPY_INT_RANGE(FIRST_PHASE_INDEX, LAST_PHASE_INDEX, MAP_PRESENT_LAST.based(),
                       PHASE_ELIGIBLE.based());
        const double x0 = SEARCH_VALUE;
        SEARCH_VALUE = x0 + sd() * std::fabs(1e-5 * x0);
        PREPARE_AND_MINIMISE_AT_TARGET(1);
        if (CALCULATION_STATE > 0) {
            SEARCH_VALUE = x0 + sd() * std::fabs(1e-4 * x0);
            PREPARE_AND_MINIMISE_AT_TARGET(1);
        }
        SEARCH_VALUE = x0;
        PREPARE_AND_MINIMISE_AT_TARGET(0);
        for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p)
            if (is_true(MAP_PRESENT_PREVIOUS(p))) PHASE_PRESENT(p) = logical_true;
        // The saved copy stays in the tie marks until the next call recomputes them.
        COPY_INT_RANGE(FIRST_PHASE_INDEX, LAST_PHASE_INDEX, MAP_PRESENT_LAST.based(),
                       MAP_TIED_PHASE.based());
    }
    return Step::end_checks;
}

Step Walk::end_checks() {
    if (second_attempt) {
        CALCULATION_STATE = 11;
        return Step::done;
    }
    if (MAP_BOUNDARY_PHASE != MAP_PREVIOUS_BOUNDARY_PHASE ||
        std::fabs(SEARCH_VALUE - MAP_PREVIOUS_BOUNDARY_VALUE) > 1e-5 * std::fabs(SEARCH_VALUE)) {
        MAP_PREVIOUS_BOUNDARY_PHASE = MAP_BOUNDARY_PHASE;
        MAP_PREVIOUS_BOUNDARY_VALUE = SEARCH_VALUE;
        MAP_END_VALUE = MAP_END_AT_ENTRY;
        return Step::done;
    }
    if (repeat) {
        CALCULATION_STATE = 11;
        return Step::done;
    }
    repeat = true;
    MAP_END_VALUE = MAP_END_AT_ENTRY;
    MAP_CURRENT = SEARCH_VALUE + sd() * std::fabs(0.001 * SEARCH_VALUE);
    setup_from_slot = slot;
    return Step::setup;
}

}  // namespace

void MAP_PHASE_BOUNDARIES(int32_t& mode, int32_t& list_unit) {
    Walk w{mode, list_unit};
    MAP_CURRENT = condition_value();
    w.entry_current = MAP_CURRENT;
    MAP_END_AT_ENTRY = MAP_END_VALUE;
    mark_ties();
    if (MAP_STAGE == MAP_STAGE_IRREGULAR) {
        for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
            if (MAP_PHASE_EVENT(p) == 1) {
                MAP_PHASE_EVENT(p) = 3;
                MAP_PRESENT_LAST(p) = 0;
            }
        }
        COPY_INT_RANGE(FIRST_PHASE_INDEX, LAST_PHASE_INDEX, MAP_PRESENT_PREVIOUS.based(),
                       MAP_PRESENT_LAST.based());
        MAP_LAST_STEP = 0.0;
    }
    MAP_STAGE = MAP_STAGE_NORMAL;

    Step next = Step::setup;
    while (next != Step::done) {
        switch (next) {
            case Step::setup: next = w.setup(); break;
            case Step::trial: next = w.trial(); break;
            case Step::after_minimisation: next = w.after_minimisation(); break;
            case Step::continuation: next = w.continuation(); break;
            case Step::residual: next = w.residual(); break;
            case Step::engine_step: next = w.engine_step(); break;
            case Step::boundary: next = w.boundary(); break;
            case Step::competitors: next = w.competitors(); break;
            case Step::end_checks: next = w.end_checks(); break;
            case Step::done: break;
        }
    }
}

}  // namespace thermocore
