// The solution-model evaluation is written elsewhere; until it lands a call
// stops with a clear reason.
#include "models/models.hpp"
#include "not_built.hpp"

namespace thermocore {

void COMPUTE_PHASE_POTENTIALS(int32_t, int32_t) { not_built("COMPUTE_PHASE_POTENTIALS"); }

}  // namespace thermocore
