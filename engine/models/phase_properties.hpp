// Property derivatives of phase constituents: Cp, H, S, G and V by finite
// differences of the chemical potentials around the current state.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// Partial Cp, H, S, G and V of species first..last (mode 0 and 2: that range;
// mode 1: the phase of the range) into SPECIES_PROPERTY, by finite
// differences of the chemical potentials; level as for the phase evaluation.
void EVALUATE_PHASE_PROPERTIES(int32_t mode, int32_t first, int32_t last, int32_t level);

// The same for a caller that has changed no solution phase since its previous
// EVALUATE_PHASE_PROPERTIES evaluated phases (see EVALUATE_PHASES_AGAIN).
void EVALUATE_PHASE_PROPERTIES_AGAIN(int32_t mode, int32_t first, int32_t last, int32_t level);

// Heat capacity / RT of a constituent from the last EVALUATE_PHASE_PROPERTIES
// with the temperature derivatives: at level 3 along the re-equilibrated
// trial states (the phase's reactions included), else the partial one.
double REACTING_HEAT_CAPACITY(int32_t species);

// While set, EVALUATE_PHASE_PROPERTIES(3, ..., 3) leaves out the reacting
// heat capacities of the assemblage: it keeps the state their trial
// equilibria start from (KEEP_REACTING_START) instead.
void DEFER_REACTING_HEAT_CAPACITIES(bool defer);

// The reacting heat capacities left out, from the state kept then (put back
// by the caller); CURRENT_TEMPERATURE is T0 on return.
void COMPLETE_REACTING_HEAT_CAPACITIES(double T0);

// Whether the deferred evaluation also left out the partial Cp, H and S at
// fixed composition of the assemblage's phases (SPECIES_PROPERTY columns 1 to
// 3 hold PENDING_VALUE, column 4 the reference G); where that is so,
// COMPLETE_REACTING_HEAT_CAPACITIES also forms them, and
// FIXED_COMPOSITION_PROPERTY(i, c) returns them afterwards (c = 1..3).
bool FIXED_PROPERTIES_DEFERRED();
double FIXED_COMPOSITION_PROPERTY(int32_t species, int32_t column);
void FORGET_FIXED_PROPERTIES();

// While set, EVALUATE_PHASE_PROPERTIES(0, ..., 0) of stoichiometric species
// evaluated together leaves their Cp, H and S (SPECIES_PROPERTY columns 1 to
// 3) for later as well; PURE_PROPERTIES_DEFERRED tells whether it did, and
// COMPLETE_PURE_PROPERTIES (in the state of that evaluation) forms them for
// FIXED_COMPOSITION_PROPERTY.
void DEFER_PURE_TEMPERATURE_TRIALS(bool defer);
bool PURE_PROPERTIES_DEFERRED();
void COMPLETE_PURE_PROPERTIES();

// While set, EVALUATE_PHASE_PROPERTIES(3, ..., 3) that leaves the partial
// properties at fixed composition for later (FIXED_PROPERTIES_DEFERRED) also
// leaves out the pressure trials of the assemblage's solution phases: their
// constituents' volumes (SPECIES_PROPERTY column 5) hold PENDING_VALUE and
// ASSEMBLAGE_VOLUMES_DEFERRED tells that they do. COMPLETE_ASSEMBLAGE_VOLUMES
// (in the state the trials of the heat capacities start from, after them)
// runs those trials; DEFERRED_VOLUME(i) then returns the volumes.
void DEFER_ASSEMBLAGE_VOLUMES(bool defer);
bool ASSEMBLAGE_VOLUMES_DEFERRED();
void COMPLETE_ASSEMBLAGE_VOLUMES();
double DEFERRED_VOLUME(int32_t species);

// With the fixed-composition properties and the volumes of the assemblage
// the deferred evaluation may also leave out (where DEFER_ASSEMBLAGE_REFERENCE
// grants it) the internal equilibrium of its reference
// (REFERENCE_DEFERRED): the partial Gibbs energies of the
// assemblage's constituents wait, and the start of the trials is kept
// without it. COMPLETE_DEFERRED_REFERENCE runs it from that start (once;
// COMPLETE_REACTING_HEAT_CAPACITIES runs it first where it has not run);
// DEFERRED_REFERENCE_POTENTIAL(i) then returns the potentials.
void DEFER_ASSEMBLAGE_REFERENCE(bool defer);
bool REFERENCE_DEFERRED();
bool REFERENCE_WAITING();
void COMPLETE_DEFERRED_REFERENCE(double T0);
double DEFERRED_REFERENCE_POTENTIAL(int32_t species);

// Pressure step (bar) of the numerical pressure derivatives at pressure P.
double PRESSURE_STEP(double pressure);

}  // namespace thermocore
