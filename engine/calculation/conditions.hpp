// Conditions, targets and streams: the routines the calculation driver, the
// stream properties and the listings call besides the exported TQ routines.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine_state.hpp"

namespace thermocore {

// Condition number TQSETC returns for every condition that is not an
// incoming amount, potential or activity; TQREMC ignores it.
inline constexpr int32_t GLOBAL_CONDITION_NUMBER = 7071;

// Name a removed stream leaves in its slot (blank-padded to the field).
inline constexpr std::string_view REMOVED_STREAM_NAME = "000000000000000000000000";

// Resolves a phase and constituent index (mode 1 also a system component for
// phase index <= 0; mode 2 always a phase), then finds or adds the entry of
// that species for CURRENT_STREAM, clears its mapping span and search fields
// and sets its kind from OPTION_INDEX. The caller stores the value.
// Messages 401, 402, 403, 405, 514.
void FIND_CONDITION_ENTRY(int32_t mode, int32_t phase_index, int32_t constituent_index,
                          int32_t& species, int32_t& entry, int32_t& err);

// Applies an option of keyword table 4 other than IA, MU and AC (already
// matched: OPTION_INDEX) to the global conditions or the target.
void SET_GLOBAL_CONDITION(std::string_view option, int32_t phase_index, int32_t constituent_index,
                          double value, int32_t& err);

// Clears the target; unless number is -2 also restores the default settings.
void RESET_CONDITION_SETTINGS(int32_t number);

// Sets CURRENT_STREAM to the slot of the named stream; 202 when there is none
// (a removed stream's placeholder name never matches).
void FIND_STREAM(std::string_view name, int32_t& err);

// Options 1..4 and 8..12 of keyword table 4 (matched: OPTION_INDEX) as
// SET_GLOBAL_CONDITION applies them; 201 for every option from 13 on.
void SET_STREAM_CONDITION(std::string_view option, int32_t phase_index, double value, int32_t& err);

// Deletes condition entry i by moving the last entry whole into its slot.
void remove_condition_entry(int32_t i);

// The part of an option or name that messages quote: up to its first blank
// at position 2 or later (one blank for an empty text).
std::string_view quoted_text(std::string_view text);

}  // namespace thermocore
