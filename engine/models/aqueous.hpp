// Aqueous solution phases (molality scale): activity-coefficient models and
// the molality bookkeeping of the phase.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// Adds the excess part of mu/RT of the solutes of an aqueous phase to
// CHEMICAL_POTENTIAL and assigns the solvent's; leaves MOLALITY_FACTOR,
// EXCESS_FRACTION (molalities of the solutes), TOTAL_MOLALITY,
// IONIC_STRENGTH and OSMOTIC_COEFFICIENT of the phase. Codes beginning US
// get the molality bookkeeping only.
void COMPUTE_AQUEOUS_EXCESS(int32_t phase);

// The higher-order electrostatic mixing integral J(x) of like-signed ions and
// its derivative dJ/dx (Chebyshev approximation).
void pitzer_mixing_integral(double x, double& j, double& dj);

}  // namespace thermocore
