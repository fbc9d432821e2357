// The frame of the exported routines: engine states, the entry sequence,
// initialisation, the message text, the notice lines and the version.
#include "frame.hpp"

#include "engine_state.hpp"
#include "helpers.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "thermocore.h"
#include "units.hpp"

namespace thermocore {

namespace {

constexpr int32_t library_version = 826;

constexpr std::string_view notice_lines[3] = {
    "equilix thermocore, version 826: Gibbs-energy minimisation library",
    "Complex chemical equilibria of multicomponent, multiphase systems",
    "Copyright (C) the equilix developers. All rights reserved.",
};

}  // namespace

void CHECK_LIBRARY_STATE(int32_t need_data, int32_t& err) {
    if (LIBRARY_STATE <= 0) {
        // Make sure the message reaches standard output in English even
        // before the caller has chosen units or a language.
        ERROR_UNIT = 6;
        MESSAGE_LANGUAGE = 1;
        REPORT_MESSAGE(101, " ", 1, 0, err);
    } else if (need_data != 0 && LIBRARY_STATE < 2) {
        REPORT_MESSAGE(104, " ", 1, 0, err);
    } else {
        err = 0;
    }
}

bool enter_exported(std::string_view name, int32_t* ERR, bool needs_data) {
    CURRENT_ROUTINE.assign(name);
    CHECK_LIBRARY_STATE(needs_data ? 1 : 0, *ERR);
    return *ERR == 0;
}

void report_internal_stop(const char* what, int32_t* ERR) noexcept {
    MESSAGE_LINES(1).assign(what != nullptr ? std::string_view(what) : std::string_view());
    MESSAGE_LINES(2).blank();
    MESSAGE_LINES(3).blank();
    *ERR = -1;
}

void restore_default_settings() {
    // Target limits of pressure (bar) first; volume and temperature follow.
    TARGET_LIMITS(1) = 1e-50;
    TARGET_LIMITS(2) = 1e7;
    VOLUME_CONDITION = 0.0;
    CURRENT_TEMPERATURE = 1000.0;
    TARGET_KIND = TARGET_KIND_NONE;
    TARGET_VARIABLE = TARGET_VARIABLE_NONE;
    TARGET_INDEX = 0;
    FILE_UNIT = 10;
    ERROR_UNIT = 6;
    LIST_UNIT = 6;
    PLOT_UNIT = 6;
    MESSAGE_LANGUAGE = 1;
    SAVED_ESTIMATE_COUNT = 0;
    CURRENT_PRESSURE = 1.0;
    CURRENT_RT = 0.0;
    MAP_RANGE(3) = 1.0;
    MAP_RANGE(6) = 0.0;
    TARGET_LIMITS(3) = 1e-7;
    TARGET_LIMITS(4) = 1e50;
    TARGET_LIMITS(5) = 298.15;
    TARGET_LIMITS(6) = 6000.0;
    // The settings listing compares the current limits against this copy.
    COPY_REAL_RANGE(1, 6, TARGET_LIMIT_DEFAULTS.based(), TARGET_LIMITS.based());
    // bar, dm3, K, J, mol
    FILL_INT_RANGE(5, 9, SYSTEM_UNITS.based(), 0);
    ELECTRON_CONSTRAINT = 0;
    ELECTRON_COMPONENT_FLAGS.fill(0);
    STREAM_PROPERTY_SWITCH = -1;
    // Runs under the engine state of the moment, so that after a load the
    // per-species amount factors are reset to mol as well.
    APPLY_SYSTEM_UNITS();
}

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQAHS(int32_t* ERR) {
    run_exported(ERR, [&] {
        CURRENT_ROUTINE.assign("TQAHS");
        restore_default_settings();
        DATAFILE_KIND = 1;
        LIBRARY_STATE = 1;
        RESULTS_STATE = 1;
        *ERR = 0;
    });
}

void TQERR(char* MESSAGES, int64_t MESSAGES_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        // No state check and no change of CURRENT_ROUTINE: the lines keep
        // naming the routine that failed.
        if (MESSAGES_len > 0) {
            const auto len = static_cast<std::size_t>(MESSAGES_len);
            for (int k = 1; k <= 3; ++k) {
                char* out = MESSAGES + static_cast<std::size_t>(k - 1) * len;
                const FChar<77>& line = MESSAGE_LINES(k);
                out[0] = ' ';
                for (std::size_t j = 1; j < len; ++j) {
                    // Lines never filled hold zero bytes: they read as blanks.
                    const char c = j <= 77 ? line.c[j - 1] : ' ';
                    out[j] = c == '\0' ? ' ' : c;
                }
            }
        }
        *ERR = 0;
    });
}

void TQCPRT(int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQCPRT", ERR)) return;
        for (int k = 1; k <= 3; ++k) MESSAGE_LINES(k).assign(notice_lines[k - 1]);
    });
}

void TQVERS(int32_t* VERSION, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQVERS", ERR)) return;
        *VERSION = library_version;
    });
}

}  // extern "C"
