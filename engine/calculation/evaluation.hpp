// Calculation control: the evaluation of an equilibrium's results (system and
// phase properties, phase compositions, activities, masses, densities, Cv)
// and the property derivatives of phase constituents.
//
// EVALUATE_RESULTS, EVALUATE_PHASE_PROPERTIES and SORT_BY_VALUE are declared
// in calculation.hpp, SUM_SYSTEM_PROPERTIES in system_properties.hpp.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// ---------------------------------------------------------------------------
// data-area items not yet in engine_state.hpp (the result arrays of the
// evaluation; logicals are -1 (true) or 0)
// ---------------------------------------------------------------------------

// Cp, H, S, G, V of the whole equilibrium (J/K, J, J/K, J, dm3).
extern FArray1<double, 1, 5> SYSTEM_PROPERTY;
// The five properties reported for the calculation: changes against the
// incoming streams, or the system or target-phase values; the target
// property replaced by the target value.
extern FArray1<double, 1, 5> PROPERTY_CHANGE;
// Mole fraction and amount (mol) of system component k in solution phase p.
extern FArray2<double, 1, NPH, 1, MAX_COMPONENTS> PHASE_COMPONENT_FRACTION;
extern FArray2<double, 1, NPH, 1, MAX_COMPONENTS> PHASE_COMPONENT_AMOUNT;
// Eh (V) and pH of aqueous phases; 1e75 when not calculated.
extern FArray1<double, 1, MAX_SOLUTION_PHASES> PHASE_EH;
extern FArray1<double, 1, MAX_SOLUTION_PHASES> PHASE_PH;
// Masses (g) and densities (g/cm3; 1e75 when not calculated).
extern double TOTAL_MASS;
extern FArray1<double, 1, MAX_PHASES> PHASE_MASS;
extern FArray1<double, 1, MAX_PHASES> PHASE_DENSITY;
extern double SYSTEM_DENSITY;
// True when some phase volume is negative.
extern int32_t NEGATIVE_VOLUME_FLAG;
// Cv (J/(mol K)) and Grueneisen parameter of each present phase.
extern FArray1<double, 1, MAX_PHASES> HEAT_CAPACITY_CV;
extern FArray1<double, 1, MAX_PHASES> GRUENEISEN_PARAMETER;
// The minimiser's own mole fractions of the solution constituents, taken
// before the results are re-expressed (kept apart from FRACTION_BACKUP).
extern FArray1<double, 1, NSP> SAVED_MOLE_FRACTION;
// Scratch copy of the partial volumes of one phase.
extern FArray1<double, 1, NSP> SAVED_PARTIAL_VOLUME;
// Phase amount before the re-expression of the phase's results.
extern FArray1<double, 1, MAX_SOLUTION_PHASES> SAVED_PHASE_AMOUNT;
// Normalised fractions of the flagged species of pair and site phases.
extern FArray1<double, 1, NSP> PAIR_FRACTION;
// Scratch of the re-expression.
extern FArray1<double, 1, NSP> SPECIES_FRACTION_WORK;
// Per entry of the evaluation list: the phase and the first species whose
// volume comes from pressure differences (EVAL_RANGE_FIRST/LAST hold the
// ranges, EVAL_PHASE the phase of entry 1).
extern FArray1<int32_t, 1, MAX_COMPONENTS> EVAL_LIST_PHASE;
extern FArray1<int32_t, 1, MAX_COMPONENTS> EVAL_LIST_DERIVED_FIRST;

// ---------------------------------------------------------------------------

// Pressure step (bar) of the numerical pressure derivatives at pressure P.
double PRESSURE_STEP(double pressure);

// Fractions and amounts of the system components in solution phase p
// (PHASE_COMPONENT_FRACTION / _AMOUNT row p); sorts the phase's mole
// fractions into CHEMICAL_POTENTIAL / SORT_INDEX on the way.
void COMPUTE_PHASE_COMPOSITION(int32_t phase);

// Volumes of the constituents of solution phase p at SAVED_MOLE_FRACTION and
// the current T and P, corrected by model, and the phase's molar volume / RT
// in PHASE_PROPERTY(p, 5).
void REEVALUATE_SWAPPED_PHASE(int32_t phase);

// Re-expresses the results of solution phase p (fractions, amounts,
// logarithmic activities, partial and integral properties) in the reported
// formula units of its model. Once per phase after each equilibrium.
void EVALUATE_SOLUTION_RESULTS(int32_t phase);

// After trial evaluations: the model parameters of the current temperature
// and pressure, and the given potentials and standard Gibbs energies.
void restore_equilibrium_state(const FArray1<double, 1, NSP>& chemical_potential,
                               const FArray1<double, 1, NSP>& standard_g);

}  // namespace thermocore
