// The system property sums, and the equilibrium state put back after trial
// evaluations.
#pragma once

#include "engine_state.hpp"

namespace thermocore {

// Partial properties of all species summed per phase and into the system
// totals; PHASE_VOLUME and TOTAL_VOLUME (dm3) current on return.
void SUM_SYSTEM_PROPERTIES();

// After trial evaluations: the model parameters of the current temperature
// and pressure, and the given potentials and standard Gibbs energies.
void restore_equilibrium_state(const FArray1<double, 1, NSP>& chemical_potential,
                               const FArray1<double, 1, NSP>& standard_g);

}  // namespace thermocore
