// Property evaluation of phase constituents by finite differences.
#include "calculation/calculation.hpp"

#include "not_built.hpp"

namespace thermocore {

void EVALUATE_PHASE_PROPERTIES(int32_t, int32_t, int32_t, int32_t) { not_built("EVALUATE_PHASE_PROPERTIES"); }

}  // namespace thermocore
