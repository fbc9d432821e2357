// The character package's use of the unit layer: formatted and list-directed
// transfers into and out of text fields, and records on the standard output
// (unit 6). Statuses are the layer's: 0 success, -1 end of input, > 0 an
// error.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "unitio/format.hpp"

namespace thermocore::charpak_detail {

// Writes the items with the format text into the whole target (one record),
// blank-padded to its end. A result longer than the target is an error and
// leaves the target unchanged.
inline int32_t format_into(std::span<char> target, std::string_view format, unitio::OutList items) {
    return unitio::write_internal(target, format, items);
}

// Writes one value in the layer's free output form.
inline int32_t list_directed_into(std::span<char> target, unitio::OutList items) {
    return unitio::write_list_internal(target, items);
}

// Reads one value from the whole text with the format text; the value is
// changed only when the read succeeds.
template <class T>
int32_t read_from(std::string_view text, std::string_view format, T& value) {
    return unitio::read_internal(text, format, {unitio::InItem(&value)});
}

// Writes one record built with the format text on the standard output. The
// messages of the package ask for no status.
inline void write_standard_output(std::string_view format, unitio::OutList items) {
    (void)unitio::write_formatted(unitio::STDOUT_UNIT, format, items);
}

}  // namespace thermocore::charpak_detail
