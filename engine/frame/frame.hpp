// The frame of the exported routines: entry sequence and state guard.
#pragma once

#include <cstdint>
#include <string_view>

#include "unitio/unitio.hpp"

namespace thermocore {

// Steps 2 and 3 of the entry sequence: 101 when not initialised (ERROR unit
// forced to 6, language to English), 104 when need_data != 0 and no data-file
// is loaded, else err = 0. Does not touch CURRENT_ROUTINE.
void CHECK_LIBRARY_STATE(int32_t need_data, int32_t& err);

// The whole entry sequence of an exported routine: records its name in
// CURRENT_ROUTINE and checks the state. Returns true when the routine may go on
// (with *ERR = 0).
bool enter_exported(std::string_view name, int32_t* ERR, bool needs_data = false);

// The settings that initialisation restores (units, target limits, I/O units,
// language, temperature and pressure, electron and stream switches), ending
// with APPLY_SYSTEM_UNITS under the engine state of the moment. Also the reset
// of the condition routine.
void restore_default_settings();

// Opens the file a caller names (a blank-padded field) on a unit. On failure
// reports 107 with the name without its trailing blanks (one blank for an
// empty or all-blank field) and returns false.
bool open_unit_or_report(int32_t unit, const char* file, int64_t file_len, unitio::FileStatus status,
                         unitio::Form form, unitio::Access access, int32_t* ERR);

}  // namespace thermocore
