// Streams: named portions of incoming matter with their own temperature and
// pressure. Their constituents are condition entries tagged with the stream's
// slot; slots are never reused until the whole table is emptied.
#include <cmath>

#include "conditions.hpp"
#include "engine_state.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "options.hpp"
#include "thermocore.h"
#include "units.hpp"

namespace thermocore {

namespace {

constexpr int32_t stream_limit = MAX_CONDITIONS;
constexpr int32_t name_width = 150;

void report(int32_t number, std::string_view text, int32_t value, int32_t& err) {
    REPORT_MESSAGE(number, text, static_cast<int32_t>(text.size()), value, err);
}

bool is_blank(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// A name that no lookup can ever reach: the placeholder of a removed stream,
// or one whose characters beyond the stored width are not all blank.
bool unreachable_name(std::string_view name) {
    if (name.size() > static_cast<std::size_t>(name_width) &&
        !is_blank(name.substr(static_cast<std::size_t>(name_width)))) {
        return true;
    }
    FChar<name_width> placeholder;
    placeholder.assign(REMOVED_STREAM_NAME);
    return placeholder == name;
}

}  // namespace

void FIND_STREAM(std::string_view name, int32_t& err) {
    if (!unreachable_name(name)) {
        for (int32_t i = 1; i <= NUM_STREAMS; ++i) {
            CURRENT_STREAM = i;
            if (STREAM_NAMES(i) == name) return;
        }
    }
    CURRENT_STREAM = NUM_STREAMS;
    report(202, quoted_text(name), 0, err);
}

void SET_STREAM_CONDITION(std::string_view option, int32_t phase_index, double value, int32_t& err) {
    if (OPTION_INDEX >= 13) {
        report(201, quoted_text(option), 0, err);
        return;
    }
    SET_GLOBAL_CONDITION(option, phase_index, 0, value, err);
}

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQSTTP(const char* IDENTS, int64_t IDENTS_len, double* VALS, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQSTTP", ERR, true)) return;
        int32_t& err = *ERR;
        const std::string_view name = field_view(IDENTS, IDENTS_len);
        if (is_blank(name)) {
            report(202, " ", 0, err);
            return;
        }
        // Defining such a name would make a slot that no later call can find.
        if (unreachable_name(name)) {
            report(202, quoted_text(name), 0, err);
            return;
        }
        int32_t slot = 0;
        for (int32_t i = 1; i <= NUM_STREAMS; ++i) {
            CURRENT_STREAM = i;
            if (STREAM_NAMES(i) == name) {
                slot = i;
                break;
            }
        }
        if (slot == 0) {
            if (NUM_STREAMS + 1 > stream_limit) {
                report(405, " ", stream_limit, err);
                return;
            }
            slot = NUM_STREAMS + 1;
            CURRENT_STREAM = slot;
            STREAM_NAMES(slot).assign(name);
            NUM_STREAMS = slot;
        }
        STREAM_PRESSURE(slot) = VALS[1] * GET_UNIT_FACTOR(6);
        STREAM_TEMPERATURE(slot) = CONVERT_TEMPERATURE(VALS[0], 1);
        // The stream stays defined with the values as given; a value that
        // is not a finite number is refused like one <= 0.
        auto usable = [](double v) { return v > 0.0 && std::isfinite(v); };
        if (!usable(STREAM_PRESSURE(slot))) {
            report(509, " ", 0, err);
        } else if (!usable(STREAM_TEMPERATURE(slot))) {
            report(510, " ", 0, err);
        }
    });
}

void TQSTCA(const char* IDENTS, int64_t IDENTS_len, int32_t* INDEXP, int32_t* INDEXC, double* VAL,
            int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQSTCA", ERR, true)) return;
        int32_t& err = *ERR;
        if (CONDITION_COUNT != 0 && CONDITION_SOURCE >= CONDITION_SOURCE_SETTINGS) {
            report(501, " ", 0, err);
            return;
        }
        const double amount = *VAL;
        if (!(amount >= 0.0)) {
            report(503, " ", 0, err);
            return;
        }
        FIND_STREAM(field_view(IDENTS, IDENTS_len), err);
        if (err != 0) return;
        OPTION_INDEX = 5;
        int32_t s = 0, i = 0;
        FIND_CONDITION_ENTRY(2, *INDEXP, *INDEXC, s, i, err);
        if (err != 0) return;
        CONDITION_SOURCE = CONDITION_SOURCE_STREAMS;
        INCOMING_AMOUNT(i, 1) = amount / AMOUNT_UNIT_MASS(s);
    });
}

void TQSTEC(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, double* VAL, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQSTEC", ERR, true)) return;
        int32_t& err = *ERR;
        const std::string_view option = field_view(OPTION, OPTION_len);
        PARSE_OPTION_KEYWORD(4, option, err);
        if (err != 0) return;
        // Amounts belong to TQSTCA, potentials and activities to TQCE.
        if (OPTION_INDEX >= 5 && OPTION_INDEX <= 7) {
            report(504, quoted_text(option), 0, err);
            return;
        }
        SET_STREAM_CONDITION(option, *INDEXP, *VAL, err);
    });
}

void TQSTRM(const char* IDENTS, int64_t IDENTS_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQSTRM", ERR, true)) return;
        int32_t& err = *ERR;
        const std::string_view name = field_view(IDENTS, IDENTS_len);
        if (is_blank(name)) {
            // Every stream and every condition entry, TQSETC's included.
            CONDITION_COUNT = 0;
            NUM_STREAMS = 0;
            return;
        }
        FIND_STREAM(name, err);
        if (err != 0) return;
        const int32_t slot = CURRENT_STREAM;
        STREAM_NAMES(slot).assign(REMOVED_STREAM_NAME);
        int32_t i = 1;
        while (i <= CONDITION_COUNT) {
            if (INCOMING_STREAM(i) == slot) {
                // The moved entry is examined at the same position.
                remove_condition_entry(i);
            } else {
                ++i;
            }
        }
    });
}

}  // extern "C"
