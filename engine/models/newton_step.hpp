// The Newton-step tools of the minimiser that the solution models share: the
// linear system of one step, the admissible step fraction and the adaptive
// step factor.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// Builds and solves one Newton system on rows and variables first..last; the
// solution goes to ELEMENT_POTENTIAL(first..last).
//   mode < 0: the full system of the current assemblage (also lists the
//             present constituents); a singular phase row or a singular row of
//             a component with an amount sets TEST_RESULT_FLAG to -1, a
//             component without amount gets the mark 1e-75.
//   mode = p > 0: solution phase p at the current component potentials (adds
//             ln PHASE_AMOUNT(p) to CHEMICAL_POTENTIAL of its present
//             constituents).
//   mode = 0: solves the system the caller left in MINIMISER_MATRIX.
void ASSEMBLE_MINIMISER_SYSTEM(int32_t mode, int32_t first, int32_t last);

// Takes constituent i's change SPECIES_ACTIVITY(i) into the STEP_CONTROL
// words: the admissible step fraction STEP_LIMIT (relative decrease at most
// hi, relative increase at most lo) and the constituent of largest change.
void LIMIT_STEP_RATIO(int32_t i, double lo, double hi);

// Halves the step factor when the watched change reverses its sign, lets it
// grow while the sign stays; fraction = factor / (1 + factor).
void CONTROL_STEP_LENGTH(int32_t& state, double change, double previous, double& factor,
                         double& fraction, double factor_max);

}  // namespace thermocore
