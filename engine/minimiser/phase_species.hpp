// Per-phase evaluation for the minimiser.
#pragma once

#include <cstdint>

namespace thermocore {

// Phase amount, mole fractions and chemical potentials of one phase from its
// constituent amounts (with the pressure update of the gas phase under a
// volume condition).
void EVALUATE_PHASE_SPECIES(int32_t phase);

// The same where the phase may be where the evaluation kept last left it
// (see phase_potentials_again): the start of an assemblage.
void EVALUATE_PHASE_SPECIES_AGAIN(int32_t phase);

}  // namespace thermocore
