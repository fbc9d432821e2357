// Composition-limit terms: a Gibbs-energy term attached to a constituent that
// is zero while its fraction stays inside a limit and rises smoothly to its
// full magnitude beyond it.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// data-area items not yet in engine_state.hpp
// -1 for a constituent whose term was active in the last evaluation at the
// calculation temperature, 0 otherwise.
extern FArray1<int32_t, 1, NSP> COMPOSITION_LIMIT_MARK;
// end of data-area items

// Adds the partial values of the phase's terms to CHEMICAL_POTENTIAL and
// leaves their integral in EXCESS_INTEGRAL.
void ADD_COMPOSITION_LIMIT_TERMS(int32_t phase, int32_t mode);

}  // namespace thermocore
