// I/O unit settings, files on units and single lines to the ERROR or LIST unit.
#include <string>

#include "engine_state.hpp"
#include "frame.hpp"
#include "helpers.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "options.hpp"
#include "thermocore.h"
#include "unitio/unitio.hpp"

namespace thermocore {

namespace {

// The setting that keyword k of option table 1 names.
int32_t& io_setting(int32_t k) {
    // Returns a reference, so that TQGIO reads and TQCIO writes through the same mapping. Index 5,
    // like any index outside 1 to 4, falls to the language.
    switch (k) {
        case 1: return FILE_UNIT;
        case 2: return ERROR_UNIT;
        case 3: return LIST_UNIT;
        case 4: return PLOT_UNIT;
        default: return MESSAGE_LANGUAGE;
    }
}

// Units 11 to 19 belong to the engine's own files.
bool reserved_unit(int32_t unit) { return unit >= 11 && unit <= 19; }

// A caller's text field without its trailing blanks (an all-blank or empty
// field keeps one blank).
std::string_view trimmed(const char* s, int64_t len) {
    const std::string_view v = field_view(s, len);
    // TRIMMED_LENGTH answers 1 here too, but substr of an empty view would stay empty, so the
    // single blank is supplied by hand.
    if (v.empty()) return " ";
    return v.substr(0, static_cast<std::size_t>(TRIMMED_LENGTH(v)));
}

}  // namespace

// Success leaves *ERR untouched, so the caller must have set it to 0 beforehand, as enter_exported
// does.
bool open_unit_or_report(int32_t unit, const char* file, int64_t file_len, unitio::FileStatus status,
                         unitio::Form form, unitio::Access access, int32_t* ERR) {
    const std::string_view name = trimmed(file, file_len);
    // The lone blank stands for no name and is passed on as an empty path, while the message below
    // still gets the blank as its text.
    const std::string_view path = name == " " ? std::string_view() : name;
    if (unitio::open_unit(unit, path, status, form, access) == unitio::STATUS_OK) return true;
    REPORT_MESSAGE(107, name, static_cast<int32_t>(name.size()), 0, *ERR);
    return false;
}

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQGIO(const char* OPTION, int64_t OPTION_len, int32_t* VALUE, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQGIO", ERR)) return;
        // The parse comes before any use of OPTION_INDEX; when it reports an error, *VALUE is left
        // unwritten.
        PARSE_OPTION_KEYWORD(1, field_view(OPTION, OPTION_len), *ERR);
        if (*ERR != 0) return;
        *VALUE = io_setting(OPTION_INDEX);
    });
}

void TQCIO(const char* OPTION, int64_t OPTION_len, int32_t* VALUE, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQCIO", ERR)) return;
        PARSE_OPTION_KEYWORD(1, field_view(OPTION, OPTION_len), *ERR);
        if (*ERR != 0) return;
        const int32_t value = *VALUE;
        // Both checks come before the store, so a refused value leaves the old setting in force.
        // Keyword 5 is the language and must name one of the five message languages; for the other
        // keywords 10 and 20 pass, while 15 is refused with 105. Units below 1 pass as well:
        // REPORT_MESSAGE and TQWSTR take them to mean no output.
        if (OPTION_INDEX == 5) {
            if (value < 1 || value > 5) {
                REPORT_MESSAGE(106, " ", 1, value, *ERR);
                return;
            }
        } else if (reserved_unit(value)) {
            REPORT_MESSAGE(105, " ", 1, value, *ERR);
            return;
        }
        io_setting(OPTION_INDEX) = value;
    });
}

void TQOPEN(const char* FILE, int64_t FILE_len, int32_t* UNIT, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQOPEN", ERR)) return;
        // The result can be dropped because a failure has already put 107 into *ERR, and on
        // success the 0 from enter_exported stands.
        open_unit_or_report(*UNIT, FILE, FILE_len, unitio::FileStatus::Unknown, unitio::Form::Formatted,
                            unitio::Access::Sequential, ERR);
    });
}

void TQCLOS(int32_t* UNIT, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQCLOS", ERR)) return;
        const int32_t unit = *UNIT;
        // The unit goes into the message as its integer; after a good close *ERR keeps the 0 set
        // on entry.
        if (unitio::close_unit(unit) != unitio::STATUS_OK) {
            REPORT_MESSAGE(108, " ", 1, unit, *ERR);
        }
    });
}

void TQWSTR(const char* OPTION, int64_t OPTION_len, const char* TEXT, int64_t TEXT_len,
            int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQWSTR", ERR)) return;
        PARSE_OPTION_KEYWORD(10, field_view(OPTION, OPTION_len), *ERR);
        if (*ERR != 0) return;
        // Keyword 1 of option table 10 selects the ERROR unit, any other the LIST unit.
        const int32_t unit = OPTION_INDEX == 1 ? ERROR_UNIT : LIST_UNIT;
        // A unit below 1 switches the output off: the call ends with *ERR = 0 and nothing written.
        if (unit < 1) return;
        // The record starts with one blank, as the lines of a message block do. A text of "abc"
        // padded with blanks is written as " abc", and an all-blank text as two blanks.
        std::string record(" ");
        record += trimmed(TEXT, TEXT_len);
        if (unitio::write_record(unit, record) != unitio::STATUS_OK) {
            REPORT_MESSAGE(109, " ", 1, unit, *ERR);
        }
    });
}

}  // extern "C"
