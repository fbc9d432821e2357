// The post-equilibrium evaluation is written elsewhere; until it lands a call
// stops with a clear reason.
#include "calculation/calculation.hpp"
#include "not_built.hpp"

namespace thermocore {

void EVALUATE_RESULTS() { not_built("EVALUATE_RESULTS"); }

}  // namespace thermocore
