// The system property sums, and the equilibrium state put back after trial
// evaluations.
#pragma once

#include "engine_state.hpp"

namespace thermocore {

// Partial properties of all species summed per phase and into the system
// totals; PHASE_VOLUME and TOTAL_VOLUME (dm3) current on return. With defer,
// the reacting heat capacities of the assemblage are left out: the Cp of the
// system and of the solution phases present hold PENDING_VALUE and their
// terms are noted for COMPLETE_PENDING_DERIVATIVES. Without a volume
// condition, the volumes of the assemblage's solution phases wait with their
// fixed-composition properties where those wait (DEFER_ASSEMBLAGE_VOLUMES):
// their molar volumes, PHASE_VOLUME, SYSTEM_PROPERTY(5) and TOTAL_VOLUME then
// hold PENDING_VALUE as well.
void SUM_SYSTEM_PROPERTIES(bool defer = false);
// With absent_wait as well, the absent phases still considered whose models
// allow it are not evaluated (an ionic liquid or a SUBQ liquid once, for the
// model state it leaves): their molar properties and the partial ones of
// their constituents hold PENDING_VALUE until COMPLETE_ABSENT_PROPERTIES.
void SUM_SYSTEM_PROPERTIES(bool defer, bool absent_wait);

// Absent phases whose properties wait (ABSENT_PROPERTIES_WAITING); one the
// coming system sums will not write again (ABSENT_PROPERTIES_LEFT_BEHIND).
bool ABSENT_PROPERTIES_WAITING();
bool ABSENT_PROPERTIES_LEFT_BEHIND();
// The results evaluation has re-expressed waiting phase p (reported: its
// reported units applied): its reported fractions are kept.
void NOTE_ABSENT_RESULTS(int32_t p, bool reported);
// Evaluates the waiting phases as the sums and the results evaluation would
// have, and writes the values still marked; everything else is put back.
void COMPLETE_ABSENT_PROPERTIES();
void FORGET_ABSENT_PROPERTIES();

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
