// The message catalogue and error reporting.
#pragma once

#include <cstdint>
#include <string_view>

namespace thermocore {

// Builds message NUMBER in the current language into MESSAGE_LINES 1..3
// (TEXT's first used_length characters between its two halves, int_value
// where the message takes an integer), writes it to the ERROR unit when that
// is at least 1, and sets err = NUMBER.
void REPORT_MESSAGE(int32_t number, std::string_view text, int32_t used_length, int32_t int_value,
                    int32_t& err);

// Writes value into LINE_BUFFER at column (mode 1 then shifts the buffer one
// column to the right).
void PUT_INT_FIELD(int32_t mode, int32_t column, int32_t value);

}  // namespace thermocore
