// Calculation control: what the other subsystems call.
#pragma once

#include <cstdint>

namespace thermocore {

// Partial Cp, H, S, G and V of species first..last (mode 0 and 2: that range;
// mode 1: the phase of the range) into SPECIES_PROPERTY, by finite
// differences of the chemical potentials; level as for the phase evaluation.
void EVALUATE_PHASE_PROPERTIES(int32_t mode, int32_t first, int32_t last, int32_t level);

}  // namespace thermocore
