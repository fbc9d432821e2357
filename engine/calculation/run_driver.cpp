// The calculation routines and the driver they share: option, estimate or
// interval, input checks, the calculation sequence, then either valid results
// or message 700 + calculation state.
#include <cstdint>
#include <string_view>

#include "calculation/calculation_control.hpp"
#include "calculation/conditions.hpp"
#include "calculation/deferred_derivatives.hpp"
#include "calculation/stream_properties.hpp"
#include "properties/standard_state.hpp"
#include "frame.hpp"
#include "helpers.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "options.hpp"
#include "thermocore.h"
#include "units.hpp"
#include "unitio/unitio.hpp"

namespace thermocore {

namespace {

// Option numbers of keyword tables 5 (single equilibria) and 6 (maps).
constexpr int32_t opt_p = 1;
constexpr int32_t opt_v = 2;
constexpr int32_t opt_t = 3;
constexpr int32_t opt_ia = 5;
constexpr int32_t opt_mu = 6;
constexpr int32_t opt_ia0 = 8;
constexpr int32_t opt_mu0 = 9;
constexpr int32_t opt_blank = 10;
constexpr int32_t first_continuation = 11;

// One counter per constituent of a sublattice, for the status check.
FArray1<int32_t, 1, MAX_CONSTITUENTS> sublattice_counter;

void report(int32_t number, int32_t& err) { REPORT_MESSAGE(number, " ", 1, 0, err); }

bool model_is(int32_t p, std::string_view code) { return MODEL_CODE(p) == code; }

// Every sublattice constituent in use must be used by the same number of
// entered constituents.
bool sublattice_rule_holds(int32_t p) {
    const bool by_class = model_is(p, " GAYE ") || model_is(p, " QSOL ");
    const int32_t nsub = NUM_SUBLATTICES(p) < MAX_SUBLATTICES ? NUM_SUBLATTICES(p) : MAX_SUBLATTICES;
    for (int32_t s = 1; s <= nsub; ++s) {
        const int32_t ncon = SUBLATTICE_NCON(p, s);
        if (ncon < 1 || ncon > MAX_CONSTITUENTS) continue;
        for (int32_t m = 1; m <= ncon; ++m) sublattice_counter(m) = 0;
        int32_t last = 0;
        for (int32_t c = PHASE_FIRST(p); c <= PHASE_LAST_BASIC(p); ++c) {
            if (CONSTITUENT_STATUS(c) != ' ') continue;
            if (by_class && SUBLATTICE_MEMBER(c, 2) <= 1) continue;
            const int32_t m = SUBLATTICE_MEMBER(c, s);
            if (m < 1 || m > ncon) continue;
            ++sublattice_counter(m);
            last = m;
        }
        if (last == 0) continue;
        for (int32_t m = 1; m <= ncon; ++m)
            if (sublattice_counter(m) > 0 && sublattice_counter(m) != sublattice_counter(last)) return false;
    }
    return true;
}

// A later constituent may not be entered (or dormant) while the first is not.
bool first_constituent_rule_holds(int32_t p) {
    for (int32_t c = PHASE_FIRST(p) + 1; c <= PHASE_END(p); ++c)
        if (FIND_CHAR_POSITION(" +", CONSTITUENT_STATUS(c)) > 0) return false;
    return true;
}

// Composition checks: entries present, at least one amount, consistent
// statuses; then the working values of a fresh calculation.
bool composition_valid(int32_t& err) {
    if (CONDITION_COUNT == 0) {
        report(508, err);
        return false;
    }
    bool any_amount = false;
    for (int32_t e = 1; e <= CONDITION_COUNT && !any_amount; ++e) any_amount = INCOMING_KIND(e) == INCOMING_KIND_AMOUNT;
    if (!any_amount) {
        report(513, err);
        return false;
    }
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        if (model_is(p, " QUAS ")) continue;
        bool holds = true;
        if (!model_is(p, " SUBS ") && PHASE_MODEL_CLASS(p) == 1) {
            holds = sublattice_rule_holds(p);
        } else if (CONSTITUENT_STATUS(PHASE_FIRST(p)) != ' ' && PHASE_MODEL_CLASS(p) == 2) {
            holds = first_constituent_rule_holds(p);
        }
        if (!holds) {
            const int32_t len = PHASE_NAME_LENGTH(p) < 1 ? 1 : PHASE_NAME_LENGTH(p);
            REPORT_MESSAGE(310, PHASE_NAMES(p).view().substr(0, static_cast<size_t>(len)), len, 0, err);
            return false;
        }
    }
    if (OPTION_INDEX == opt_blank) {
        // Entries left searched by an earlier target calculation get back
        // their start values.
        for (int32_t e = 1; e <= CONDITION_COUNT; ++e) {
            if (INCOMING_SEARCH_DELTA(e) == 0.0) continue;
            INCOMING_AMOUNT(e, 1) = INCOMING_SEARCH_BASE(e);
            INCOMING_SEARCH_BASE(e) = 0.0;
            INCOMING_SEARCH_DELTA(e) = 0.0;
        }
    }
    const int32_t last = LAST_COMPONENT_INDEX < MAX_CONDITIONS ? LAST_COMPONENT_INDEX : MAX_CONDITIONS;
    for (int32_t i = 1; i <= last; ++i) INCOMING_AMOUNT_USED(i) = 0.0;
    return true;
}

// IA, MU, IA0, MU0 of a single equilibrium: the searched entry and its span.
// Returns false when the driver stops here (a refusal, or a registration).
bool register_searched_entry(int32_t k, int32_t phase_index, int32_t constituent_index, const double* vals,
                             int32_t& err) {
    if (vals[0] == vals[1]) {
        report(506, err);
        return false;
    }
    const bool amount = k == opt_ia || k == opt_ia0;
    if (amount && vals[1] < 0.0) {
        report(507, err);
        return false;
    }
    int32_t s = 0;
    int32_t e = 0;
    FIND_CONDITION_ENTRY(2, phase_index, constituent_index, s, e, err);
    if (err != 0) return false;
    INCOMING_AMOUNT(e, 1) = 0.0;
    if (amount) {
        INCOMING_SEARCH_BASE(e) = vals[0] / AMOUNT_UNIT_MASS(s);
        INCOMING_SEARCH_DELTA(e) = vals[1] / AMOUNT_UNIT_MASS(s) - INCOMING_SEARCH_BASE(e);
    } else {
        INCOMING_SEARCH_BASE(e) = vals[0];
        INCOMING_SEARCH_DELTA(e) = vals[1] - vals[0];
    }
    if (k == opt_ia0 || k == opt_mu0) {
        RESULTS_STATE = 0;
        return false;
    }
    ALPHA = 0.5;
    TARGET_VARIABLE = TARGET_VARIABLE_AMOUNT;
    if (TARGET_KIND == TARGET_KIND_NONE) {
        report(511, err);
        return false;
    }
    return true;
}

// Option of a single equilibrium (modes 1 to 4).
bool apply_single_option(int32_t phase_index, int32_t constituent_index, const double* vals, int32_t& err) {
    const int32_t k = OPTION_INDEX;
    MAP_RANGE(3) = 1.0;
    MAP_RANGE(6) = 0.0;
    switch (k) {
        case opt_p:
        case opt_v:
        case opt_t:
            TARGET_VARIABLE = k;
            if (k == opt_p) {
                VOLUME_CONDITION = 0.0;
                CURRENT_PRESSURE = vals[0] * GET_UNIT_FACTOR(6);
            } else if (k == opt_v) {
                CURRENT_PRESSURE = 1.0;
                VOLUME_CONDITION = vals[0] * GET_UNIT_FACTOR(5);
            } else {
                CURRENT_TEMPERATURE = CONVERT_TEMPERATURE(vals[0], 1);
            }
            if (TARGET_KIND == TARGET_KIND_NONE) {
                report(511, err);
                return false;
            }
            return true;
        case opt_blank:
            TARGET_KIND = TARGET_KIND_NONE;
            TARGET_VARIABLE = TARGET_VARIABLE_NONE;
            TARGET_INDEX = 0;
            return true;
        default:
            return register_searched_entry(k, phase_index, constituent_index, vals, err);
    }
}

// Option of a phase map (modes 5 and 6).
bool apply_map_option(int32_t phase_index, int32_t constituent_index, const double* vals, int32_t& err) {
    const int32_t k = OPTION_INDEX;
    if (k >= first_continuation) return true;
    if (vals[0] == vals[1]) {
        report(506, err);
        return false;
    }
    MAP_RANGE(3) = 1.0;
    MAP_RANGE(6) = 0.0;
    switch (k) {
        case opt_p: {
            if (vals[1] <= 0.0) {
                report(507, err);
                return false;
            }
            const double f = GET_UNIT_FACTOR(6);
            VOLUME_CONDITION = 0.0;
            MAP_RANGE(2) = vals[0] * f;
            MAP_RANGE(1) = vals[1] * f;
            MAP_RANGE(3) = MAP_RANGE(1) / MAP_RANGE(2);
            CURRENT_PRESSURE = MAP_RANGE(2);
            break;
        }
        case opt_v: {
            if (vals[1] <= 0.0) {
                report(507, err);
                return false;
            }
            const double f = GET_UNIT_FACTOR(5);
            CURRENT_PRESSURE = 1.0;
            MAP_RANGE(2) = vals[0] * f;
            MAP_RANGE(1) = vals[1] * f;
            VOLUME_CONDITION = MAP_RANGE(2);
            break;
        }
        case opt_t:
            MAP_RANGE(5) = CONVERT_TEMPERATURE(vals[0], 1);
            MAP_RANGE(4) = CONVERT_TEMPERATURE(vals[1], 1);
            if (MAP_RANGE(4) <= 0.0) {
                report(507, err);
                return false;
            }
            CURRENT_TEMPERATURE = MAP_RANGE(5);
            MAP_RANGE(6) = MAP_RANGE(4) - MAP_RANGE(5);
            break;
        default: {
            if ((k == opt_ia || k == opt_ia0) && vals[1] < 0.0) {
                report(507, err);
                return false;
            }
            int32_t s = 0;
            int32_t e = 0;
            FIND_CONDITION_ENTRY(2, phase_index, constituent_index, s, e, err);
            if (err != 0) return false;
            const double m = AMOUNT_UNIT_MASS(s);
            INCOMING_AMOUNT(e, 1) = vals[0] / m;
            INCOMING_AMOUNT(e, 2) = vals[1] / m;
            INCOMING_AMOUNT(e, 3) = INCOMING_AMOUNT(e, 2) - INCOMING_AMOUNT(e, 1);
            if (k == opt_ia0 || k == opt_mu0) {
                RESULTS_STATE = 0;
                return false;
            }
            ALPHA = 0.5;
            break;
        }
    }
    TARGET_KIND = TARGET_KIND_MAP;
    TARGET_VARIABLE = k < 4 ? k : 4;
    // A target phase or species left by an earlier TQSETC means nothing to a
    // map; the minimiser would read it as a target phase.
    TARGET_INDEX = 0;
    // A first call always starts a new map, whatever state the previous
    // calculation left (a map stage, a failure, or the minimiser's -2).
    CALCULATION_STATE = 0;
    OPTION_INDEX = opt_blank;
    return true;
}

// The calculation routines: name, stream properties (which also check the
// engine state), then the driver.
void run_calculation_routine(std::string_view name, int32_t mode, const char* OPTION, int64_t OPTION_len,
                             const int32_t* INDEXP, const int32_t* INDEXC, const double* VALS, int32_t* ERR) {
    CURRENT_ROUTINE.assign(name);
    // The stream properties may run equilibria of their own that read phase
    // results: heat capacities left for later are completed first.
    if (DERIVATIVES_PENDING != 0 && (STREAM_PROPERTY_SWITCH & 1) != 0 &&
        CONDITION_SOURCE != CONDITION_SOURCE_SETTINGS)
        COMPLETE_PENDING_DERIVATIVES();
    double scratch = 0.0;
    PREPARE_STREAM_PROPERTIES(0, " ", " ", scratch, *ERR);
    if (*ERR != 0) return;
    // TQCE and TQCEN list nothing: their plain equilibria may leave the
    // heat capacities until they are read. The grant ends with the call,
    // however it ends.
    struct Grant {
        explicit Grant(bool allow) { ALLOW_DERIVATIVE_DEFERRAL(allow); }
        ~Grant() { ALLOW_DERIVATIVE_DEFERRAL(false); }
    } grant(mode == 1 || mode == 3);
    RUN_CALCULATION(mode, field_view(OPTION, OPTION_len), *INDEXP, *INDEXC, VALS, *ERR);
}

}  // namespace

void RUN_CALCULATION(int32_t mode, std::string_view option, int32_t phase_index, int32_t constituent_index,
                     const double* vals, int32_t& err) {
    // The minimiser reuses standard-state values within this calculation only.
    struct RangeReuseScope {
        ~RangeReuseScope() { END_RANGE_REUSE(); }
    } range_reuse;
    RESULTS_STATE = 1;
    CHECK_LIBRARY_STATE(1, err);
    if (err != 0) return;
    if ((mode == 3 || mode == 4) && PREVIOUS_CALCULATION == 1) {
        report(516, err);
        return;
    }
    const bool map = mode == 5 || mode == 6;
    PARSE_OPTION_KEYWORD(map ? 6 : 5, option, err);
    if (err != 0) return;
    const bool go_on = map ? apply_map_option(phase_index, constituent_index, vals, err)
                           : apply_single_option(phase_index, constituent_index, vals, err);
    if (!go_on) return;
    if (CURRENT_PRESSURE <= 0.0) {
        report(509, err);
        return;
    }
    if (CURRENT_TEMPERATURE <= 0.0) {
        report(510, err);
        return;
    }
    if (OPTION_INDEX < first_continuation && !composition_valid(err)) return;
    if (mode % 2 == 0 && unitio::write_record(LIST_UNIT, " ") > 0) {
        report(102, err);
        return;
    }
    // Target searches and maps read phase results of the equilibria on
    // their way: nothing of the previous one may be left for later then.
    if (DERIVATIVES_PENDING != 0 && (TARGET_VARIABLE != TARGET_VARIABLE_NONE || TARGET_KIND == TARGET_KIND_MAP))
        COMPLETE_PENDING_DERIVATIVES();
    CALCULATE_EQUILIBRIUM(mode, LIST_UNIT);
    PREVIOUS_CALCULATION = 2;
    if (CALCULATION_STATE <= 0) {
        RESULTS_STATE = 0;
        KEEP_RESULT_INCOMING_ENTRIES();
        err = 0;
        return;
    }
    // The heat capacities that the failed calculation has not overwritten
    // stay what they were.
    if (DERIVATIVES_PENDING != 0) COMPLETE_PENDING_DERIVATIVES();
    if (PURE_PSEUDO_PHASE > 0) CLEAR_SOLUTION_RESULTS();
    report(700 + CALCULATION_STATE, err);
}

void KEEP_RESULT_INCOMING_ENTRIES() {
    RESULT_INCOMING_COUNT = CONDITION_COUNT;
    for (int32_t e = 1; e <= CONDITION_COUNT; ++e) {
        RESULT_INCOMING_SPECIES(e) = INCOMING_SPECIES(e);
        RESULT_INCOMING_AMOUNT(e) = INCOMING_AMOUNT_USED(e);
    }
}

void CLEAR_SOLUTION_RESULTS() {
    for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
        for (int32_t c = PHASE_FIRST(p); c <= PHASE_LAST(p); ++c) {
            SPECIES_ACTIVITY(c) = 0.0;
            SPECIES_DRIVING_FORCE(c) = 0.0;
            MOLE_FRACTION(c) = 0.0;
            SPECIES_AMOUNT(c) = 0.0;
            if (c <= MAX_CONSTITUENTS)
                for (int32_t k = 1; k <= 5; ++k) SPECIES_PROPERTY(c, k) = 0.0;
        }
    }
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        if (PHASE_FLAGS(p, 4) != 0) {
            const int32_t nsub = NUM_SUBLATTICES(p) < MAX_SUBLATTICES ? NUM_SUBLATTICES(p) : MAX_SUBLATTICES;
            for (int32_t c = PHASE_FIRST(p); c <= PHASE_LAST_BASIC(p); ++c) {
                for (int32_t k = 1; k <= nsub; ++k) {
                    SITE_WEIGHTED_FRACTION(c, k) = 0.0;
                    SITE_FRACTION(c, k) = 0.0;
                }
            }
        }
        PHASE_ACTIVITY(p) = 0.0;
        for (int32_t k = 1; k <= 5; ++k) PHASE_PROPERTY(p, k) = 0.0;
    }
}

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQCE(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VALS, int32_t* ERR) {
    run_exported_leaving_derivatives(ERR, [&] { run_calculation_routine("TQCE", 1, OPTION, OPTION_len, INDEXP, INDEXC, VALS, ERR); });
}

void TQCEL(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VALS, int32_t* ERR) {
    run_exported(ERR, [&] { run_calculation_routine("TQCEL", 2, OPTION, OPTION_len, INDEXP, INDEXC, VALS, ERR); });
}

void TQCEN(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VALS, int32_t* ERR) {
    run_exported_leaving_derivatives(ERR, [&] { run_calculation_routine("TQCEN", 3, OPTION, OPTION_len, INDEXP, INDEXC, VALS, ERR); });
}

void TQCENL(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VALS,
            int32_t* ERR) {
    run_exported(ERR,
                 [&] { run_calculation_routine("TQCENL", 4, OPTION, OPTION_len, INDEXP, INDEXC, VALS, ERR); });
}

void TQMAP(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VALS, int32_t* ICONT,
           int32_t* ERR) {
    run_exported(ERR, [&] { run_calculation_routine("TQMAP", 5, OPTION, OPTION_len, INDEXP, INDEXC, VALS, ERR); });
    *ICONT = -CALCULATION_STATE;
}

void TQMAPL(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VALS, int32_t* ICONT,
            int32_t* ERR) {
    run_exported(ERR,
                 [&] { run_calculation_routine("TQMAPL", 6, OPTION, OPTION_len, INDEXP, INDEXC, VALS, ERR); });
    *ICONT = -CALCULATION_STATE;
}

}  // extern "C"
