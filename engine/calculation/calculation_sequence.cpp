// The calculation sequence: a plain minimisation (from scratch or from the
// previous result), a target search, the constant-volume pressure search, or
// one stage of a one-dimensional phase map, whose stage lives in
// CALCULATION_STATE from one map call to the next.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "calculation/calculation.hpp"
#include "calculation/calculation_control.hpp"
#include "calculation/deferred_derivatives.hpp"
#include "calculation/listings.hpp"
#include "calculation/targets.hpp"
#include "minimiser/minimiser.hpp"

namespace thermocore {

namespace {

constexpr int32_t logical_true = -1;

bool is_true(int32_t v) { return (v & 1) != 0; }

double sign_of(double v) { return v < 0.0 ? -1.0 : 1.0; }

// Running sum that drops to exactly 0 when a term swamps it (cancellation).
void add_guarded(double& sum, double term) {
    sum += term;
    if (std::fabs(term) > 1e13 * std::fabs(sum)) sum = 0.0;
}

// Restores the target settings changed for the constant-volume search, also
// when the search stops early.
struct VolumeSearchScope {
    int32_t saved_variable = TARGET_VARIABLE;
    VolumeSearchScope() {
        CONDITION_SOURCE += CONDITION_SOURCE_VOLUME_SEARCH;
        TARGET_VARIABLE = TARGET_VARIABLE_PRESSURE;
        TARGET_VALUE = VOLUME_CONDITION;
        VOLUME_CONDITION = 0.0;
    }
    ~VolumeSearchScope() {
        VOLUME_CONDITION = TARGET_VALUE;
        CONDITION_SOURCE -= CONDITION_SOURCE_VOLUME_SEARCH;
        TARGET_VARIABLE = saved_variable;
    }
    VolumeSearchScope(const VolumeSearchScope&) = delete;
    VolumeSearchScope& operator=(const VolumeSearchScope&) = delete;
};

// Whether the previous result can serve as the estimate: not when a free
// component switched between absent and present.
//
// The sums over the result carry the result's mass-balance error besides the
// rounding that the guard removes: the iteration stops on relative steps of
// 1e-8 and above, and a component of the minimiser's basis that the previous
// input did not have keeps a rest of up to about 1e-9 mol per mol there
// (CO.dat, C 1 O 1, where CO2 and graphite, later O2, balance in the second
// component). Such a rest counts as zero when the previous calculation had no
// amount of that component and the rest is small against the result's
// largest term; else every continuing call of a sweep would start from
// scratch.
constexpr double result_noise = 1e-6;

bool previous_result_usable() {
    std::array<double, MAX_COMPONENTS + 1> in_result{};
    double largest = 0.0;
    for (int32_t k = NUM_FIXED_POTENTIALS + 1; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        double sum = 0.0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) {
                const double term = SPECIES_AMOUNT(i) * MINIMISER_STOICHIOMETRY(i, k);
                add_guarded(sum, term);
                largest = std::max(largest, std::fabs(term));
            }
        }
        in_result[static_cast<size_t>(k)] = sum;
    }
    for (int32_t k = NUM_FIXED_POTENTIALS + 1; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        double in_input = 0.0;
        for (int32_t e = 1; e <= CONDITION_COUNT; ++e)
            if (INCOMING_KIND(e) == INCOMING_KIND_AMOUNT)
                add_guarded(in_input, INCOMING_SEARCH_TRIAL(e) * MINIMISER_STOICHIOMETRY(INCOMING_SPECIES(e), k));
        const double rest = in_result[static_cast<size_t>(k)];
        const bool result_zero =
            rest == 0.0 || (COMPONENT_AMOUNTS(k) == 0.0 && std::fabs(rest) <= result_noise * largest);
        if (result_zero != (in_input == 0.0)) return false;
    }
    return true;
}

// Whether a result computed from the previous one leaves out a species that
// would form: the set-up of a full run marks some constituents dormant (a
// liquid end member of ClAlNa.dat below the melting point of NaCl) and a
// continuation keeps those marks, so it never tries them although their
// driving force has turned positive (the liquid above the melting point). A
// full run is made then, as after a failed continuation.
bool dormant_species_would_form() {
    for (int32_t j = 1; j <= NUM_SPECIES; ++j) {
        if (SPECIES_CALC_STATUS(j) != 5 || !(SPECIES_DRIVING_FORCE(j) > 1e-7)) continue;
        for (int32_t k = NUM_FIXED_POTENTIALS + 1; k <= NUM_MINIMISER_COMPONENTS; ++k)
            if (MINIMISER_STOICHIOMETRY(j, k) != 0.0) return true;
    }
    return false;
}

// Whether the previous result holds a phase with other instances in one
// instance only while another instance that may form lies absent at the same
// composition. A continuation never moves such a copy off its partner, so it
// cannot see a miscibility gap open (FeMnCaS-1.dat, Fe .4 Mn .2 Ca .5: a
// second, Ca-rich liquid at 1900 K, G 250 J lower).
constexpr double same_composition = 1e-6;

bool copy_held_on_its_partner() {
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        if (!(PHASE_AMOUNT(p) > 0.0)) continue;
        for (int32_t c = 1; c <= PHASE_COPY_COUNT(p) && c <= 2; ++c) {
            const int32_t q = PHASE_COPY(p, c);
            if (q < FIRST_PHASE_INDEX || q > NUM_SOLUTION_PHASES || PHASE_AMOUNT(q) > 0.0 ||
                PHASE_CALC_STATUS(q) != 3)
                continue;
            bool same = true;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p) && same; ++i)
                same = std::fabs(MOLE_FRACTION(i) - MOLE_FRACTION(i - PHASE_FIRST(p) + PHASE_FIRST(q))) <
                       same_composition;
            if (same) return true;
        }
    }
    return false;
}

// The candidate search of an absent solution phase goes on from the
// activities its last search left; with none it starts where the set-up of a
// full run starts it, from the ideal mixture at the present potentials. A
// copy held on its partner then starts apart from it, as the copies of a full
// run do, and a phase with a gap is searched again from that start: continued
// from 850 K in steps of 100 K, FeMnCaS-1.dat Fe .4 Mn .2 Ca .5 at 1150 K
// held its second ionic liquid on the first, and FCC_A1, left at activity
// 0.74 by its last search, forms beside HCP_A3 from that start (G 90 J
// lower). The continuation keeps the previous assemblage and its amounts.
void start_absent_phase_searches_afresh() {
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        if (PHASE_AMOUNT(p) > 0.0) continue;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) CONSTITUENT_ACTIVITY(i) = 0.0;
    }
}

// Plain minimisation; the pressure it left (p0).
double plain_minimisation(int32_t mode) {
    bool full = true;
    if ((mode == 3 || mode == 4) && previous_result_usable()) {
        if (copy_held_on_its_partner()) start_absent_phase_searches_afresh();
        PREPARE_AND_MINIMISE(2);
        // A failed continuation falls back to a full run.
        full = CALCULATION_STATE > 0 || dormant_species_would_form();
    }
    if (full) PREPARE_AND_MINIMISE(1);
    const double p0 = CURRENT_PRESSURE;
    if (p0 == 0.0) CURRENT_PRESSURE = 1.0;
    return p0;
}

// Working values of the entries for this calculation (stage dispatch for s0
// of 0, above 0 and -1).
void set_working_values(int32_t s0) {
    if (s0 == -1) {
        // Second map call: the map variable goes to its end value.
        switch (TARGET_VARIABLE) {
            case TARGET_VARIABLE_PRESSURE: CURRENT_PRESSURE = MAP_RANGE(1); break;
            case TARGET_VARIABLE_VOLUME: VOLUME_CONDITION = MAP_RANGE(1); break;
            case TARGET_VARIABLE_TEMPERATURE: CURRENT_TEMPERATURE = MAP_RANGE(4); break;
            case TARGET_VARIABLE_AMOUNT:
                for (int32_t i = 1; i <= CONDITION_COUNT; ++i)
                    if (INCOMING_AMOUNT(i, 3) != 0.0) INCOMING_SEARCH_TRIAL(i) = INCOMING_AMOUNT(i, 2);
                break;
            default: break;
        }
    }
    if (s0 != 0) {
        if (TARGET_VARIABLE < TARGET_VARIABLE_AMOUNT)
            for (int32_t i = 1; i <= CONDITION_COUNT; ++i) INCOMING_SEARCH_TRIAL(i) = INCOMING_AMOUNT(i, 1);
        return;
    }
    for (int32_t i = 1; i <= CONDITION_COUNT; ++i) INCOMING_SEARCH_TRIAL(i) = INCOMING_AMOUNT(i, 1);
    if (TARGET_VARIABLE == TARGET_VARIABLE_AMOUNT && TARGET_KIND == TARGET_KIND_MAP) {
        // First call of an amount map: the start moves back against the map
        // direction by a little, so that a phase appearing at the start is seen.
        for (int32_t i = 1; i <= CONDITION_COUNT; ++i) {
            const double span = INCOMING_AMOUNT(i, 3);
            if (span == 0.0) continue;
            const double v = INCOMING_SEARCH_TRIAL(i);
            INCOMING_SEARCH_TRIAL(i) = v == 0.0 ? span * 1e-9 : v - sign_of(span) * std::fabs(1e-8 * v);
        }
    }
}

bool phase_sets_differ(const PhaseSet& a, const PhaseSet& b) {
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p)
        if (is_true(a(p)) != is_true(b(p))) return true;
    return false;
}

// After the start point (s0 = 0) or the end point of a map.
void map_bookkeeping(int32_t s0) {
    if (s0 == 0) {
        for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) MAP_PRESENT_REFERENCE(p) = PHASE_PRESENT(p);
        switch (TARGET_VARIABLE) {
            case TARGET_VARIABLE_PRESSURE: MAP_START_PRESSURE = CURRENT_PRESSURE; break;
            case TARGET_VARIABLE_VOLUME: MAP_START_VOLUME = VOLUME_CONDITION; break;
            case TARGET_VARIABLE_TEMPERATURE: MAP_START_TEMPERATURE = CURRENT_TEMPERATURE; break;
            case TARGET_VARIABLE_AMOUNT:
                for (int32_t i = 1; i <= CONDITION_COUNT; ++i) {
                    const double span = INCOMING_AMOUNT(i, 3);
                    if (span == 0.0) continue;
                    INCOMING_SEARCH_BASE(i) = INCOMING_SEARCH_TRIAL(i);
                    // The end moves by as much as the start did.
                    if (INCOMING_AMOUNT(i, 1) == 0.0)
                        INCOMING_AMOUNT(i, 2) += INCOMING_SEARCH_TRIAL(i);
                    else
                        INCOMING_AMOUNT(i, 2) -= sign_of(span) * std::fabs(1e-8 * INCOMING_AMOUNT(i, 1));
                }
                break;
            default: break;
        }
        CALCULATION_STATE = -1;
        return;
    }
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        MAP_PRESENT_LAST(p) = MAP_PRESENT_REFERENCE(p);
        MAP_PRESENT_REFERENCE(p) = PHASE_PRESENT(p);
    }
    CALCULATION_STATE = phase_sets_differ(MAP_PRESENT_LAST, MAP_PRESENT_REFERENCE) ? -2 : 0;
}

void apply_search_value() { PREPARE_AND_MINIMISE_AT_TARGET(0); }

int32_t count_differences(const PhaseSet& a, const PhaseSet& b) { return COUNT_STATUS_CHANGES(a, b); }

// Set-up of boundary location after the end point (s0 = -2).
void start_boundary_location() {
    TARGET_KIND = TARGET_KIND_MAP_LOCATING;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        MAP_PRESENT_PREVIOUS(p) = MAP_PRESENT_LAST(p);
        MAP_PHASE_EVENT(p) = 0;
    }
    switch (TARGET_VARIABLE) {
        case TARGET_VARIABLE_PRESSURE:
            MAP_END_VALUE = std::log(CURRENT_PRESSURE);
            CURRENT_PRESSURE = MAP_START_PRESSURE;
            MAP_DIRECTION = MAP_RANGE(3) < 1.0 ? -1.0 : 1.0;
            break;
        case TARGET_VARIABLE_VOLUME:
            MAP_END_VALUE = std::log(VOLUME_CONDITION);
            VOLUME_CONDITION = MAP_START_VOLUME;
            MAP_DIRECTION = MAP_RANGE(3) < 1.0 ? -1.0 : 1.0;
            break;
        case TARGET_VARIABLE_TEMPERATURE:
            MAP_END_VALUE = CURRENT_TEMPERATURE;
            CURRENT_TEMPERATURE = MAP_START_TEMPERATURE;
            MAP_DIRECTION = MAP_RANGE(6) < 0.0 ? -100.0 : 100.0;
            break;
        default:
            MAP_END_VALUE = -1e-10;
            ALPHA = 1e-10;
            MAP_DIRECTION = 0.5;
            for (int32_t i = 1; i <= CONDITION_COUNT; ++i)
                if (INCOMING_AMOUNT(i, 3) != 0.0)
                    INCOMING_SEARCH_DELTA(i) = INCOMING_SEARCH_TRIAL(i) - INCOMING_SEARCH_BASE(i);
            break;
    }
    MAP_ZERO_COMPONENTS = NUM_ZERO_COMPONENTS;
    MAP_PREVIOUS_BOUNDARY_PHASE = 0;
    MAP_STAGE = MAP_STAGE_NORMAL;
    MAP_LAST_STEP = 0.0;
    MAP_PREVIOUS_BOUNDARY_VALUE = 0.0;
}

// One boundary of a map (s0 = -2 or -3).
void locate_boundary(int32_t s0, int32_t mode, int32_t list_unit) {
    if (s0 == -2) {
        start_boundary_location();
    } else {
        for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
            MAP_PRESENT_PREVIOUS(p) = MAP_PRESENT_LAST(p);
            if (MAP_PHASE_EVENT(p) == 2) MAP_PHASE_EVENT(p) = 0;
            MAP_PRESENT_LAST(p) = PHASE_PRESENT(p);
        }
        MAP_LAST_STEP = 1e-6;
    }
    MAP_BOUNDARY_PHASE = 0;
    MAP_PHASE_BOUNDARIES(mode, list_unit);
    if (CALCULATION_STATE > 0) return;

    const int32_t b = MAP_BOUNDARY_PHASE;
    if (is_true(MAP_PARTNER_PRESENT) && b >= FIRST_PHASE_INDEX && b <= LAST_PHASE_INDEX) {
        // Step just past the boundary, where the ordering partner takes over.
        SEARCH_VALUE += sign_of(MAP_DIRECTION) * std::fabs(0.001 * SEARCH_VALUE);
        MAP_PRESENT_LAST(b) = logical_true;
        apply_search_value();
        PREPARE_AND_MINIMISE(1);
        const int32_t q = SUBO_PARTNER(b);
        if (q >= 1 && q <= LAST_PHASE_INDEX && !(is_true(PHASE_PRESENT(b)) && is_true(PHASE_PRESENT(q)))) {
            if (MAP_PHASE_EVENT(b) == 1) {
                PHASE_PRESENT(q) = logical_true;
                PHASE_PRESENT(b) = 0;
                MAP_PRESENT_PREVIOUS(b) = 0;
            } else {
                PHASE_PRESENT(b) = logical_true;
                PHASE_PRESENT(q) = 0;
                MAP_PRESENT_PREVIOUS(q) = 0;
            }
        }
    }

    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        MAP_PRESENT_LAST(p) = MAP_PRESENT_PREVIOUS(p);
        MAP_PRESENT_PREVIOUS(p) = (is_true(MAP_PRESENT_PREVIOUS(p)) || is_true(MAP_PRESENT_REFERENCE(p)))
                                      ? logical_true
                                      : 0;
    }
    if (phase_sets_differ(PHASE_PRESENT, MAP_PRESENT_PREVIOUS)) {
        CALCULATION_STATE = -3;
        return;
    }
    // PHASE_PRESENT_NEGATIVE serves as the scratch copy of the union.
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        PHASE_PRESENT_NEGATIVE(p) = MAP_PRESENT_PREVIOUS(p);
        MAP_PRESENT_PREVIOUS(p) = MAP_PRESENT_LAST(p);
        MAP_PRESENT_LAST(p) = PHASE_PRESENT(p);
    }

    // Probe just beyond the boundary, then settle on it again.
    const double x0 = SEARCH_VALUE;
    SEARCH_VALUE = x0 + sign_of(MAP_DIRECTION) * std::fabs(1e-6 * x0);
    apply_search_value();
    PREPARE_AND_MINIMISE(1);
    int32_t n = count_differences(PHASE_PRESENT, MAP_PRESENT_PREVIOUS);
    if (n < 1) n = 1;
    // Whether the assemblage just beyond the boundary is already that of the
    // end point: only then can this boundary be the last one.
    const bool end_set_beyond = CALCULATION_STATE <= 0 && !phase_sets_differ(PHASE_PRESENT, MAP_PRESENT_REFERENCE);
    SEARCH_VALUE = x0;
    apply_search_value();
    PREPARE_AND_MINIMISE(1);
    // The boundary point is the result handed back: a failure there must
    // reach the caller, not be overwritten by a map stage.
    if (CALCULATION_STATE > 0) return;
    EVALUATE_RESULTS();

    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        PHASE_PRESENT(p) = MAP_PRESENT_LAST(p);
        MAP_PRESENT_LAST(p) = MAP_PRESENT_PREVIOUS(p);
        MAP_PRESENT_PREVIOUS(p) = PHASE_PRESENT_NEGATIVE(p);
    }
    MAP_CHANGE_COUNT = count_differences(PHASE_PRESENT, MAP_PRESENT_REFERENCE);

    if (n <= MAP_CHANGE_COUNT && MAP_CHANGE_COUNT >= 2 &&
        !(TARGET_VARIABLE == TARGET_VARIABLE_AMOUNT && MAP_CHANGE_COUNT == 2 && n == 2)) {
        CALCULATION_STATE = -3;
        return;
    }
    COMPARE_PHASE_SETS(MAP_PRESENT_LAST, MAP_PRESENT_REFERENCE);
    const bool boundary_phase_changed =
        b >= FIRST_PHASE_INDEX && b <= LAST_PHASE_INDEX &&
        is_true(MAP_PRESENT_LAST(b)) != is_true(MAP_PRESENT_REFERENCE(b));
    // An exchange of phases at equal count that the set comparison leaves open
    // (a solution phase for a stoichiometric one: a liquid freezing to its
    // compound on a downward walk) ends the map too when it leads to the end
    // point's assemblage and only one phase differs from it at the boundary.
    const bool done = end_set_beyond &&
                      ((is_true(TEST_RESULT_FLAG) &&
                        (TARGET_VARIABLE == TARGET_VARIABLE_AMOUNT || MAP_CHANGE_COUNT == 0 ||
                         boundary_phase_changed)) ||
                       (!is_true(TEST_RESULT_FLAG) && MAP_CHANGE_COUNT <= 1));
    CALCULATION_STATE = done ? 0 : -3;
}

}  // namespace

void CALCULATE_EQUILIBRIUM(int32_t mode, int32_t list_unit) {
    int32_t s0 = CALCULATION_STATE;
    // Only maps carry a stage between calls; elsewhere a negative state left
    // behind (the minimiser's "converged after 9000" is -2) means success.
    if (mode <= 4 && s0 < 0) s0 = 0;
    if (s0 <= -2) {
        locate_boundary(s0, mode, list_unit);
        return;
    }
    set_working_values(s0);

    double p0 = 1.0;
    if (TARGET_VARIABLE == TARGET_VARIABLE_NONE || TARGET_KIND == TARGET_KIND_MAP) {
        p0 = plain_minimisation(mode);
        if (CALCULATION_STATE > 0) return;
        if (p0 <= 0.0) {
            // The total volume decides: it may have been left for later.
            if (DERIVATIVES_PENDING != 0) COMPLETE_PENDING_DERIVATIVES();
            if (NUM_FIXED_POTENTIALS != 0 || !(VOLUME_CONDITION > TOTAL_VOLUME)) {
                CALCULATION_STATE = 6;
                return;
            }
            // A negative pressure left by the minimiser is no start for a
            // search in ln P.
            if (CURRENT_PRESSURE <= 0.0) CURRENT_PRESSURE = 1.0;
            // The search reads the results of its equilibria in full.
            if (DERIVATIVES_PENDING != 0) COMPLETE_PENDING_DERIVATIVES();
            {
                VolumeSearchScope scope;
                SOLVE_TARGET();
            }
            if (CALCULATION_STATE > 0) return;
        }
    } else {
        if (TARGET_INDEX == 0) {
            // Extensive-property targets: every entry an amount, none negative.
            for (int32_t i = 1; i <= CONDITION_COUNT; ++i) {
                if (CONDITION_SOURCE == CONDITION_SOURCE_STREAMS && INCOMING_KIND(i) != INCOMING_KIND_AMOUNT) {
                    CALCULATION_STATE = 8;
                    return;
                }
                if (INCOMING_SEARCH_TRIAL(i) < 0.0) {
                    CALCULATION_STATE = 9;
                    return;
                }
            }
        }
        SOLVE_TARGET();
        if (CALCULATION_STATE > 0) return;
    }

    if (mode % 2 == 0) WRITE_RESULT_TABLE(list_unit);
    if (TARGET_KIND != TARGET_KIND_MAP) return;
    map_bookkeeping(s0);
}

}  // namespace thermocore
