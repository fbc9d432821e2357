// Equilibrium conditions and the target: the condition table that TQSETC
// fills, the global conditions, the single target, and TQREMC / TQCONF.
#include "conditions.hpp"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine_state.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "options.hpp"
#include "thermocore.h"
#include "units.hpp"

namespace thermocore {

namespace {

// Option numbers of keyword table 4.
enum : int32_t {
    opt_p = 1, opt_vt = 2, opt_t = 3, opt_a = 4, opt_ia = 5, opt_mu = 6, opt_ac = 7,
    opt_cp = 8, opt_v = 12, opt_at = 23, opt_xt = 24, opt_xpt = 25
};

// Entries the condition table holds; the message of an overflow quotes 7000.
constexpr int32_t entry_limit = MAX_CONDITIONS;
constexpr int32_t entry_limit_quoted = 7000;

void report(int32_t number, std::string_view text, int32_t value, int32_t& err) {
    REPORT_MESSAGE(number, text, static_cast<int32_t>(text.size()), value, err);
}

void report_plain(int32_t number, int32_t value, int32_t& err) { report(number, " ", value, err); }

// Caller indices are added in 64 bits, so that no input can overflow.
bool in_range(int64_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

bool is_solution_phase(int32_t p) { return p <= NUM_SOLUTION_PHASES; }

// The phase check of the target options: p = phase index + offset must be a
// phase (402 with the caller's index), and a solution phase must have a
// constituent (403 with 1).
bool check_phase(int32_t phase_index, int32_t& p, int32_t& err) {
    const int64_t q = static_cast<int64_t>(phase_index) + PHASE_INDEX_OFFSET;
    if (!in_range(q, FIRST_PHASE_INDEX, LAST_PHASE_INDEX)) {
        report_plain(402, phase_index, err);
        return false;
    }
    p = static_cast<int32_t>(q);
    if (is_solution_phase(p) && !in_range(static_cast<int64_t>(PHASE_OFFSET(p)) + 1, PHASE_FIRST(p), PHASE_LAST(p))) {
        report_plain(403, 1, err);
        return false;
    }
    return true;
}

// Steps 1 and 2 of FIND_CONDITION_ENTRY: the species the indices name.
bool resolve_condition_species(int32_t mode, int32_t phase_index, int32_t constituent_index,
                               int32_t& species, int32_t& err) {
    if (mode == 2 || phase_index >= 1) {
        const int64_t q = static_cast<int64_t>(phase_index) + PHASE_INDEX_OFFSET;
        if (!in_range(q, FIRST_PHASE_INDEX, LAST_PHASE_INDEX)) {
            report_plain(402, phase_index, err);
            return false;
        }
        const int32_t p = static_cast<int32_t>(q);
        int32_t s;
        if (!is_solution_phase(p)) {
            s = PURE_PHASE_SPECIES(p);
        } else {
            const int64_t c = static_cast<int64_t>(PHASE_OFFSET(p)) + constituent_index;
            if (!in_range(c, PHASE_FIRST(p), PHASE_LAST(p))) {
                report_plain(403, constituent_index, err);
                return false;
            }
            s = static_cast<int32_t>(c);
        }
        if (SPECIES_DISPLAY_TEXT(s).at(1) == '1') {
            // A blank, then the display text after its marker column.
            const int32_t len = std::clamp(SPECIES_DISPLAY_LENGTH(s), 1, 57);
            std::string text = " ";
            text.append(SPECIES_DISPLAY_TEXT(s).view().substr(1, static_cast<std::size_t>(len - 1)));
            report(514, text, 0, err);
            return false;
        }
        species = s;
        return true;
    }
    const int64_t s = static_cast<int64_t>(NUM_SPECIES) + constituent_index;
    if (!in_range(s, FIRST_COMPONENT_INDEX, LAST_COMPONENT_INDEX)) {
        report_plain(401, constituent_index, err);
        return false;
    }
    species = static_cast<int32_t>(s);
    return true;
}

// Steps 3 and 4 of FIND_CONDITION_ENTRY: the entry of species s in the
// current stream, made when there is none.
bool claim_condition_entry(int32_t s, int32_t& entry, int32_t& err) {
    int32_t i = 0;
    for (int32_t k = 1; k <= CONDITION_COUNT; ++k) {
        if (INCOMING_SPECIES(k) == s && INCOMING_STREAM(k) == CURRENT_STREAM) {
            i = k;
            break;
        }
    }
    if (i == 0) {
        if (CONDITION_COUNT + 1 > entry_limit) {
            report_plain(405, entry_limit_quoted, err);
            return false;
        }
        i = ++CONDITION_COUNT;
        INCOMING_SPECIES(i) = s;
    }
    INCOMING_AMOUNT(i, 3) = 0.0;
    INCOMING_SEARCH_BASE(i) = 0.0;
    INCOMING_SEARCH_DELTA(i) = 0.0;
    switch (OPTION_INDEX) {
        case 6:
        case 9: INCOMING_KIND(i) = INCOMING_KIND_POTENTIAL; break;  // MU, MU0
        case 7: INCOMING_KIND(i) = INCOMING_KIND_ACTIVITY; break;   // AC
        default: INCOMING_KIND(i) = INCOMING_KIND_AMOUNT; break;    // IA, IA0
    }
    INCOMING_STREAM(i) = CURRENT_STREAM;
    entry = i;
    return true;
}

// A, the formation or precipitation target of a phase.
void set_phase_target(int32_t phase_index, double value, int32_t& err) {
    int32_t p = 0;
    if (!check_phase(phase_index, p, err)) return;
    int32_t kind = TARGET_KIND_FORMATION;
    if (value < 0.0) {
        if (!is_solution_phase(p)) {
            report_plain(402, phase_index, err);
            return;
        }
        kind = TARGET_KIND_PRECIPITATION;
    }
    TARGET_INDEX = p;
    TARGET_KIND = kind;
    TARGET_VALUE = std::max(value, 0.0);
}

// CP, H, S, G, V: an extensive property of the system or of one phase.
void set_property_target(int32_t phase_index, double value, int32_t& err) {
    const int32_t property = OPTION_INDEX - 7;
    int32_t kind = property;
    if (phase_index >= 1) {
        int32_t p = 0;
        if (!check_phase(phase_index, p, err)) return;
        kind += 10 * p;
    }
    TARGET_KIND = kind;
    TARGET_INDEX = 0;
    TARGET_VALUE = value * GET_UNIT_FACTOR(property);
}

// AT, XT: the activity or mole fraction of one phase constituent.
void set_species_target(std::string_view option, int32_t phase_index, int32_t constituent_index,
                        double value, int32_t& err) {
    const int64_t q = static_cast<int64_t>(phase_index) + PHASE_INDEX_OFFSET;
    if (!in_range(q, FIRST_PHASE_INDEX, LAST_PHASE_INDEX)) {
        report_plain(402, phase_index, err);
        return;
    }
    const int32_t p = static_cast<int32_t>(q);
    int32_t s;
    if (!is_solution_phase(p)) {
        if (OPTION_INDEX == opt_xt) {
            report_plain(402, phase_index, err);
            return;
        }
        s = PURE_PHASE_SPECIES(p);
    } else {
        const int64_t c = static_cast<int64_t>(PHASE_OFFSET(p)) + constituent_index;
        if (!in_range(c, PHASE_FIRST(p), PHASE_LAST(p))) {
            report_plain(403, constituent_index, err);
            return;
        }
        s = static_cast<int32_t>(c);
    }
    if (MODEL_CODE(SPECIES_PHASE(s)) == " SUBS ") {
        std::string text(option.substr(0, std::min<std::size_t>(2, option.size())));
        text.resize(2, ' ');
        text += " for a SUBS constituent";
        report(203, text, 0, err);
        return;
    }
    if (value <= 0.0) {
        report(201, quoted_text(option), 0, err);
        return;
    }
    TARGET_INDEX = s;
    TARGET_KIND = OPTION_INDEX - 7;
    TARGET_VALUE = value;
}

// XPT: the fraction of a system component in a solution phase.
void set_component_fraction_target(std::string_view option, int32_t phase_index,
                                   int32_t constituent_index, double value, int32_t& err) {
    int32_t p = 0;
    if (!check_phase(phase_index, p, err)) return;
    if (!is_solution_phase(p)) {
        report_plain(402, phase_index, err);
        return;
    }
    if (!in_range(static_cast<int64_t>(NUM_SPECIES) + constituent_index, FIRST_COMPONENT_INDEX,
                  LAST_COMPONENT_INDEX)) {
        report_plain(401, constituent_index, err);
        return;
    }
    if (value <= 0.0) {
        report(201, quoted_text(option), 0, err);
        return;
    }
    TARGET_INDEX = p;
    TARGET_KIND = TARGET_KIND_COMPONENT_FRACTION;
    TARGET_COMPONENT = constituent_index;
    TARGET_VALUE = value;
}

// The names of electron components begin, after their leading blank, with
// "e(", "E(" or "EA".
bool is_electron_component(int32_t s) {
    const std::string_view lead = SPECIES_NAMES(s).view().substr(1, 2);
    return lead == "e(" || lead == "E(" || lead == "EA";
}

}  // namespace

std::string_view quoted_text(std::string_view text) {
    if (text.empty()) return " ";
    return text.substr(0, static_cast<std::size_t>(significant_length(text)));
}

void FIND_CONDITION_ENTRY(int32_t mode, int32_t phase_index, int32_t constituent_index,
                          int32_t& species, int32_t& entry, int32_t& err) {
    int32_t s = 0;
    if (!resolve_condition_species(mode, phase_index, constituent_index, s, err)) return;
    if (!claim_condition_entry(s, entry, err)) return;
    species = s;
}

void SET_GLOBAL_CONDITION(std::string_view option, int32_t phase_index, int32_t constituent_index,
                          double value, int32_t& err) {
    const int32_t k = OPTION_INDEX;
    // Every target is committed only once all its checks have passed, so a
    // refused option leaves the previous target whole.
    if (k >= opt_p && k <= opt_t) {
        // A value that is not a finite number is refused here with the
        // message the calculation gives a pressure or temperature <= 0:
        // stored, it would fail later as a mass balance.
        if (!std::isfinite(value)) {
            report_plain(k == opt_t ? 510 : 509, 0, err);
            return;
        }
        MAP_RANGE(3) = 1.0;
        MAP_RANGE(6) = 0.0;
        if (k == opt_p) {
            VOLUME_CONDITION = 0.0;
            CURRENT_PRESSURE = value * GET_UNIT_FACTOR(6);
        } else if (k == opt_vt) {
            CURRENT_PRESSURE = 1.0;
            VOLUME_CONDITION = value * GET_UNIT_FACTOR(5);
        } else {
            CURRENT_TEMPERATURE = CONVERT_TEMPERATURE(value, 1);
        }
    } else if (k == opt_a) {
        set_phase_target(phase_index, value, err);
    } else if (k >= opt_cp && k <= opt_v) {
        set_property_target(phase_index, value, err);
    } else if ((k >= opt_at && k <= opt_xpt) && constituent_index != 0) {
        if (k == opt_xpt) {
            set_component_fraction_target(option, phase_index, constituent_index, value, err);
        } else {
            set_species_target(option, phase_index, constituent_index, value, err);
        }
    } else {
        // The molar and fraction options, XC, and AT/XT/XPT without a constituent.
        report(201, quoted_text(option), 0, err);
    }
}

void RESET_CONDITION_SETTINGS(int32_t number) {
    TARGET_KIND = TARGET_KIND_NONE;
    TARGET_VARIABLE = TARGET_VARIABLE_NONE;
    TARGET_INDEX = 0;
    if (number == -2) return;
    restore_default_settings();
}

void remove_condition_entry(int32_t i) {
    const int32_t last = CONDITION_COUNT;
    if (i != last) {
        INCOMING_STREAM(i) = INCOMING_STREAM(last);
        INCOMING_SPECIES(i) = INCOMING_SPECIES(last);
        INCOMING_KIND(i) = INCOMING_KIND(last);
        for (int c = 1; c <= 3; ++c) INCOMING_AMOUNT(i, c) = INCOMING_AMOUNT(last, c);
        INCOMING_SEARCH_BASE(i) = INCOMING_SEARCH_BASE(last);
        INCOMING_SEARCH_DELTA(i) = INCOMING_SEARCH_DELTA(last);
        INCOMING_SEARCH_TRIAL(i) = INCOMING_SEARCH_TRIAL(last);
        INCOMING_AMOUNT_USED(i) = INCOMING_AMOUNT_USED(last);
    }
    CONDITION_COUNT = last - 1;
}

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQSETC(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VAL,
            int32_t* NUMCON, int32_t* ERR) {
    // Conditions only: what completes heat capacities left for later is kept.
    run_exported_leaving_derivatives(ERR, [&] {
        if (!enter_exported("TQSETC", ERR, true)) return;
        int32_t& err = *ERR;
        // Stream entries exist: conditions are set through TQSTEC then.
        if (CONDITION_COUNT != 0 && CONDITION_SOURCE == CONDITION_SOURCE_STREAMS) {
            report_plain(501, 0, err);
            return;
        }
        const std::string_view option = field_view(OPTION, OPTION_len);
        PARSE_OPTION_KEYWORD(4, option, err);
        if (err != 0) return;

        const int32_t k = OPTION_INDEX;
        if (k < opt_ia || k > opt_ac) {
            SET_GLOBAL_CONDITION(option, *INDEXP, *INDEXC, *VAL, err);
            if (err == 0) *NUMCON = GLOBAL_CONDITION_NUMBER;
            return;
        }

        CURRENT_STREAM = 1;
        int32_t s = 0;
        if (!resolve_condition_species(1, *INDEXP, *INDEXC, s, err)) return;
        if (k != opt_ia && s >= FIRST_COMPONENT_INDEX) {
            report(502, quoted_text(option), 0, err);
            return;
        }
        int32_t i = 0;
        if (!claim_condition_entry(s, i, err)) return;
        INCOMING_AMOUNT(i, 1) = k == opt_ia ? *VAL / AMOUNT_UNIT_MASS(s) : *VAL;
        CONDITION_SOURCE = CONDITION_SOURCE_SETTINGS;
        NUM_STREAMS = 1;
        *NUMCON = s;
    });
}

void TQREMC(int32_t* NUMCON, int32_t* ERR) {
    run_exported(ERR, [&] {
        const int32_t n = *NUMCON;
        if (n == GLOBAL_CONDITION_NUMBER) {
            *ERR = 0;
            return;
        }
        if (n > 0) {
            if (!enter_exported("TQREMC", ERR, true)) return;
            for (int32_t i = 1; i <= CONDITION_COUNT; ++i) {
                if (INCOMING_SPECIES(i) == n) {
                    remove_condition_entry(i);
                    return;
                }
            }
            report_plain(404, n, *ERR);
            return;
        }
        // n <= 0 works in every engine state and records no routine name.
        CONDITION_COUNT = 0;
        *ERR = 0;
        if (n == 0) return;
        RESET_CONDITION_SETTINGS(n);
    });
}

void TQCONF(const char* OPTION, int64_t OPTION_len, int32_t* VALUEA, int32_t* /*VALUEB*/,
            int32_t* /*VALUEC*/, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQCONF", ERR, true)) return;
        int32_t& err = *ERR;
        PARSE_OPTION_KEYWORD(13, field_view(OPTION, OPTION_len), err);
        if (err != 0) return;
        const int32_t f = *VALUEA;
        if (OPTION_INDEX == 2) {
            STREAM_PROPERTY_SWITCH = f != 0 ? -1 : 0;
            return;
        }
        if (f == 0) {
            for (int32_t s = FIRST_COMPONENT_INDEX; s <= LAST_COMPONENT_INDEX; ++s) {
                if (is_electron_component(s)) {
                    ELECTRON_CONSTRAINT = -1;
                    ELECTRON_COMPONENT_FLAGS(s - NUM_SPECIES) = -1;
                }
            }
            return;
        }
        const int64_t s = static_cast<int64_t>(NUM_SPECIES) + f;
        if (!in_range(s, FIRST_COMPONENT_INDEX, LAST_COMPONENT_INDEX)) {
            report_plain(401, f, err);
            return;
        }
        const int32_t c = static_cast<int32_t>(s);
        if (!is_electron_component(c)) {
            const int32_t len = std::clamp(SPECIES_NAME_LENGTH(c), 1, 31);
            const std::string_view name = SPECIES_NAMES(c).view().substr(1, static_cast<std::size_t>(len - 1));
            report(312, name.empty() ? std::string_view(" ") : name, 0, err);
            return;
        }
        ELECTRON_CONSTRAINT = -1;
        ELECTRON_COMPONENT_FLAGS(f) = -1;
    });
}

}  // extern "C"
