// The minimiser is written elsewhere; until it lands a call stops with a
// clear reason.
#include "minimiser/minimiser.hpp"
#include "not_built.hpp"

namespace thermocore {

void FIND_EQUIVALENT_PHASES() { not_built("FIND_EQUIVALENT_PHASES"); }

}  // namespace thermocore
