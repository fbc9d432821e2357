// The calculation control is written elsewhere; until it lands a call stops
// with a clear reason.
#include "calculation/system_properties.hpp"
#include "not_built.hpp"

namespace thermocore {

void SUM_SYSTEM_PROPERTIES() { not_built("SUM_SYSTEM_PROPERTIES"); }

}  // namespace thermocore
