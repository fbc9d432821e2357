// Cell model of two-sublattice ionic phases (model code GAYE).
#pragma once

#include <cstdint>

namespace thermocore {

// mu/RT of every cell constituent present in the phase, from the internal
// equilibrium of the cell model. Uses ELEMENT_POTENTIAL and MINIMISER_MATRIX
// as work storage and leaves them overwritten.
void COMPUTE_GAYE_MODEL(int32_t phase);

// Inner step: forms the cation balances' Newton matrix of the current
// variables and cell weights and inverts it in place.
void UPDATE_GAYE_SYSTEM();

}  // namespace thermocore
