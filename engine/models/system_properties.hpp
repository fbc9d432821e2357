// The system property sums, and the equilibrium state put back after trial
// evaluations.
#pragma once

#include "engine_state.hpp"

namespace thermocore {

// Partial properties of all species summed per phase and into the system
// totals; PHASE_VOLUME and TOTAL_VOLUME (dm3) current on return. With defer,
// the reacting heat capacities of the assemblage are left out: the Cp of the
// system and of the solution phases present hold PENDING_VALUE and their
// terms are noted for COMPLETE_PENDING_DERIVATIVES.
void SUM_SYSTEM_PROPERTIES(bool defer = false);

// The potentials and standard Gibbs energies of an equilibrium, kept while
// trial evaluations at other temperatures and pressures overwrite them. Each
// caller keeps its own: the results evaluation holds one across the system
// sums, which hold another.
struct SavedEquilibriumState {
    FArray1<double, 1, NSP> chemical_potential;
    FArray1<double, 1, NSP> standard_g;

    void save();
    // The model parameters of the current temperature and pressure, then the
    // kept potentials and standard Gibbs energies.
    void restore() const;
    // The kept potentials and standard Gibbs energies only, for a caller
    // whose standard state already stands as restore() would leave it.
    void restore_values() const;
};

}  // namespace thermocore
