// Whether two species have proportional standard-state data: a comparison of
// loaded data that the model stoichiometry and the minimiser's equivalent
// phases both ask.
#pragma once

#include <cstdint>

namespace thermocore {

// TEST_RESULT_FLAG := 0 when the standard-state data of species a and b agree
// up to the ratio of their atom counts, -1 when they differ.
void TEST_PHASE_DATA_PROPORTIONAL(int32_t a, int32_t b);

}  // namespace thermocore
