// Solution-phase models: what the other subsystems call.
#pragma once

#include <cstdint>

#include "models/phase_assembly.hpp"
#include "models/term_kernels.hpp"

namespace thermocore {

// Chemical potentials mu/RT (CHEMICAL_POTENTIAL) of the constituents of a
// solution phase from MOLE_FRACTION and STANDARD_G: ideal mixing plus the
// excess terms of the phase's model.
void COMPUTE_PHASE_POTENTIALS(int32_t phase, int32_t mode);

}  // namespace thermocore
