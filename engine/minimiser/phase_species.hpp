// Per-phase evaluation for the minimiser.
#pragma once

#include <cstdint>

namespace thermocore {

// Phase amount, mole fractions and chemical potentials of one phase from its
// constituent amounts (with the pressure update of the gas phase under a
// volume condition).
// again: the phase may be where its last evaluation left it (see
// phase_potentials_again).
void EVALUATE_PHASE_SPECIES(int32_t phase, bool again = false);

}  // namespace thermocore
