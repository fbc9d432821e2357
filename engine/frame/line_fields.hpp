// Number fields of the listing lines built in LINE_BUFFER, and the writing of
// that line: shared by the minimiser's phase notes and the calculation's
// listings.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine_state.hpp"

namespace thermocore {

// Inserts value into LINE_BUFFER at column |column| in an integer, general or
// scientific form chosen by its magnitude (column <= 0 forbids the integer
// form, 0 excepted); text from that column on moves right. mode 1 then
// writes the line up to its last non-blank character to unit.
void PUT_REAL_FIELD(int32_t mode, int32_t column, double value, int32_t unit);

// Inserts value into LINE_BUFFER at column with two decimals in the narrowest
// fitting field, or as a bare integer when it is whole; never writes.
void PUT_FIXED_FIELD(int32_t column, double value);

// Writes LINE_BUFFER up to its last non-blank character (at least one
// character) as one record.
void write_line_buffer(int32_t unit);
// The text of LINE_BUFFER up to one position past its last non-blank.
std::string_view line_buffer_and_blank();

}  // namespace thermocore
