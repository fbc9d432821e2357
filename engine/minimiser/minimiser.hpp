// Gibbs-energy minimiser: what the other subsystems call.
#pragma once

#include <cstdint>

#include "minimiser/phase_tests.hpp"

namespace thermocore {

// After a change of the standard Gibbs energies: re-examines the phases with
// proportional stoichiometry and updates which of them stay available.
void FIND_EQUIVALENT_PHASES();

}  // namespace thermocore
