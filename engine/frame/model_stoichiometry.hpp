// Model stoichiometry, atom counts and sublattice symmetry of the loaded system.
#pragma once

#include <cstdint>

namespace thermocore {

// Mode 0 after a load, 1 after a change of thermodynamic data, 2 after a
// change of system components.
void DERIVE_MODEL_STOICHIOMETRY(int32_t mode);

}  // namespace thermocore
