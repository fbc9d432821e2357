// Composition-limit terms: a Gibbs-energy term attached to a constituent that
// is zero while its fraction stays inside a limit and rises smoothly to its
// full magnitude beyond it.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// Adds the partial values of the phase's terms to CHEMICAL_POTENTIAL and
// leaves their integral in EXCESS_INTEGRAL.
void ADD_COMPOSITION_LIMIT_TERMS(int32_t phase, int32_t mode);

}  // namespace thermocore
