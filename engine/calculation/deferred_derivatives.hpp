// Heat capacities of an equilibrium left until they are read.
//
// The results evaluation re-equilibrates the assemblage at four trial
// temperatures for the heat capacities that include the phases' reactions.
// Only the heat capacities depend on that work: Cp of the system and of the
// solution phases present, its change (PROPERTY_CHANGE(1)), and the Cv and
// Grueneisen parameter of those phases. Where no re-expression in other
// formula units reads them (a phase reported per site, not an ordered one,
// has its values divided by its site sum when they are completed), the
// partial Cp, H and S at fixed composition of the assemblage's phases and
// of the stoichiometric species wait as well (their trials are those the
// reacting ones start from), and with them H and S of the phases and the
// system and their changes; a read of H or S then completes them as a read
// of a heat capacity does. With the fixed-composition
// values of the assemblage's solution phases, their pressure trials wait
// too: the constituents' and phases' volumes, PHASE_VOLUME, the system
// volume (SYSTEM_PROPERTY(5), TOTAL_VOLUME, PROPERTY_CHANGE(5)), the phases'
// densities, SYSTEM_DENSITY and NEGATIVE_VOLUME_FLAG, and the volume
// derivatives (expansivity, bulk modulus, Cv, Grueneisen) of those phases;
// a TQGETR of V, VM or VT completes them. Where the models of those phases
// keep no state between evaluations, the internal equilibrium of the
// assemblage at its amounts, which gives the reference of the temperature
// trials, waits with them: the partial and molar Gibbs energies of the
// assemblage's solution phases, G of the system and its change hold the mark
// until a TQGETR of a G or of the component potentials runs that
// equilibrium alone (COMPLETE_PENDING_REFERENCE), or the pending work runs.
// No volume condition, target or
// listing runs with a deferral, so nothing of the calculation reads them
// meanwhile. After TQCE and TQCEN the evaluation
// keeps the state the trial equilibria start from and marks those results
// with PENDING_VALUE; DERIVATIVES_PENDING is then set. The work runs, with
// the values it would have given then, at the first of:
//   - an exported routine other than TQCE, TQCEN, TQSETC and TQGETR (every
//     exported routine checks on entry);
//   - TQGETR of a heat capacity, an enthalpy or an entropy;
//   - a calculation with a target or a phase map, or stream properties
//     that run equilibria of their own, before they start;
//   - a failed calculation (the values it does not overwrite stay);
//   - the next results evaluation, where it would leave a value that this
//     evaluation does not write again; otherwise that evaluation drops it.
// The same evaluation leaves the molar and partial properties of absent
// phases whose models allow it (SUM_SYSTEM_PROPERTIES); nothing of the
// calculation reads them, and they are completed at the same points and by
// a TQGETR of a phase's or constituent's property or of the component
// potentials.
// A caller that needs the heat capacities of every equilibrium gains nothing
// from the wait and pays for it (the trials at fixed composition can no
// longer take their potentials from the re-equilibrated ones): once the heat
// capacities of an equilibrium have been read or completed, the next one is
// evaluated in full; one whose heat capacities are left unread lets the next
// one wait again. A data-file load starts over with waiting.
#pragma once

#include <cstdint>

#include "models/deferred_heat_capacity.hpp"

namespace thermocore {

// Deferral is granted to the next results evaluation of a plain calculation
// by the calculation routines that return no listing (TQCE, TQCEN).
void ALLOW_DERIVATIVE_DEFERRAL(bool allow);

// Start and end of EVALUATE_RESULTS. The start settles the pending work of an
// earlier equilibrium and returns true when this evaluation defers its own.
bool BEGIN_RESULTS_EVALUATION();
void END_RESULTS_EVALUATION();

// What the deferred work needs besides the system sums' notes
// (models/deferred_heat_capacity.hpp), noted where the evaluation leaves it
// out: a rescaling factor of a phase's molar properties; the Cp change
// against the incoming streams (incoming), the system Cp, or that of target
// phase q times rt and amount; and Cv = R1 Cp - tx, Grueneisen X / Cv.
void NOTE_PENDING_SCALE(int32_t p, double f);
// The divisor s of the partial properties of the basic constituents of
// phase p, a phase reported per site, for the values that wait.
void NOTE_PENDING_SITE_DIVISOR(int32_t p, double s);
void NOTE_PENDING_STREAM_CHANGE(int32_t k, double incoming);
void NOTE_PENDING_SYSTEM_CHANGE();
void NOTE_PENDING_PHASE_CHANGE(int32_t q, double rt, double amount);
void NOTE_PENDING_VOLUME_DERIVATIVES(int32_t p, double R1, double tx, double X);
// The volumes of the assemblage's phases wait (SUM_SYSTEM_PROPERTIES), and
// with them the phases' densities, SYSTEM_DENSITY, NEGATIVE_VOLUME_FLAG,
// PROPERTY_CHANGE(5) and the phases' volume derivatives, which the
// completion evaluates at this state point (RT, T, P, pressure step).
void NOTE_PENDING_VOLUMES(double R0, double T0, double P0, double dP);
// Whether volumes wait: a read of one (TQGETR V, VM, VT) then completes the
// pending work as a read of a heat capacity does.
bool VOLUMES_PENDING();

// A heat capacity of the last equilibrium is being read (TQGETR).
void NOTE_HEAT_CAPACITY_READ();

// The properties of absent phases may also wait (see SUM_SYSTEM_PROPERTIES),
// for the evaluation that defers the heat capacities, unless they were read
// after the previous equilibrium. Reading a phase's or constituent's
// property or the component potentials (TQGETR) completes them.
bool ABSENT_PHASES_MAY_WAIT();
void NOTE_ABSENT_PROPERTIES_READ();

// Runs the pending work and writes its results (only those still marked).
void COMPLETE_PENDING_DERIVATIVES();
// Runs only the internal equilibrium of the reference where it waits, and
// writes the Gibbs energies that wait with it (a read of G or of the
// component potentials); the rest stays pending.
// A caller that reads G after every equilibrium would pay for the wait: once
// G has been read, the next evaluation runs that equilibrium at once.
void COMPLETE_PENDING_REFERENCE();
bool REFERENCE_MAY_WAIT();

// Switches deferral off (every evaluation then runs in full at once) or on.
void ENABLE_DERIVATIVE_DEFERRAL(bool enable);

}  // namespace thermocore
