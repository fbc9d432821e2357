// Reacting heat capacities of the assemblage left out of a property
// evaluation (see SUM_SYSTEM_PROPERTIES with defer): the state their trial
// equilibria start from is kept, and the system sums note what they leave
// out, until the calculation layer has them run (COMPLETE_PENDING_DERIVATIVES).
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// The value of a result whose heat capacity is still to be completed: a
// quiet NaN of bits that no arithmetic of the engine produces.
double PENDING_VALUE();
bool IS_PENDING_VALUE(double value);

// Keeps the state the trial equilibria read, taken after the reference
// evaluation at T0 (EVALUATE_PHASE_PROPERTIES).
void KEEP_REACTING_START(double T0);

// Runs the trial equilibria from the kept state (REACTING_HEAT_CAPACITY then
// holds their results) and the pressure trials of the assemblage that waited
// with them (COMPLETE_ASSEMBLAGE_VOLUMES), then leaves the standard-state
// tables at (T, P) and everything else they touch as it was. Nothing without
// a kept state.
void RUN_KEPT_REACTING_TRIALS(double T, double P);

// Runs work in the current state, then leaves the standard-state tables at
// (T, P) and everything else the trial states hold as it was.
void RUN_KEEPING_STATE(double T, double P, void (*work)());

// Runs the internal equilibrium of the reference that waited
// (REFERENCE_WAITING) from the kept state, which it then leaves as the start
// of the trials, and leaves the rest as RUN_KEEPING_STATE does.
void RUN_KEPT_REFERENCE(double T, double P);

// What the system sums leave out: the solution phases present in their
// order with RT n, the fractions summed and the molar volume (PENDING_VALUE
// where it waits, with the constituents' volumes as the sums found them),
// the Cp terms (and H and S, for fixed-composition values that wait too) and
// the volume and G terms of the stoichiometric species in order.
struct PendingSums {
    int32_t phases = 0;
    FArray1<int32_t, 1, MAX_SOLUTION_PHASES> phase;
    FArray1<double, 1, MAX_SOLUTION_PHASES> factor;
    FArray1<double, 1, MAX_SOLUTION_PHASES> volume;
    FArray1<double, 1, NSP> fraction;
    FArray1<double, 1, NSP> species_volume;
    int32_t pure = 0;
    FArray1<int32_t, 1, NSP> pure_species;
    FArray1<double, 1, NSP> pure_factor;
    FArray2<double, 1, NSP, 1, 3> pure_term;
    FArray1<double, 1, NSP> pure_volume;
    FArray1<double, 1, NSP> pure_g;
};
const PendingSums& PENDING_SUMS();
// Solution phase p present, its RT n, with its fractions and its molar
// properties as the sums leave them.
void NOTE_PENDING_PHASE(int32_t p, double s);
// Stoichiometric species i present, its RT n and its Cp, H, S and V terms
// (those that wait with it are formed from the completed values).
void NOTE_PENDING_PURE_TERMS(int32_t i, double factor, double cp, double h, double s, double v);
// Forgets the kept state and the notes.
void CLEAR_PENDING_SUMS();

}  // namespace thermocore
