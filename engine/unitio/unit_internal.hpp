// Shared between the unit table and the formatted transfers; not for use
// outside engine/unitio.
#pragma once

#include <string_view>

namespace thermocore::unitio::detail {

// Checks that a unit can take formatted output; answers 0 or an error.
int begin_formatted_output(int unit);
// Adds one record (its line end is added here) to the unit's pending output.
int put_record(int unit, std::string_view text);
// Hands the pending output of a unit to the system.
int flush_output(int unit);

}  // namespace thermocore::unitio::detail
