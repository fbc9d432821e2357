// The engine data area: one static block shared by every engine routine.
//
// Everything here is zero when the library is loaded and is never allocated
// or freed; every table has a fixed maximum. Indices start at 1 unless the
// array says otherwise, and two-dimensional tables are column-major so that
// a column can be passed on as a one-dimensional section.
#pragma once

#include <cstdint>

#include "arrays.hpp"

namespace thermocore {

// Maxima of the tables.
inline constexpr int NSP = 7070;            // species entries: constituents and system components
inline constexpr int MAX_CONSTITUENTS = 7000;
inline constexpr int MAX_COMPONENTS = 70;
inline constexpr int MAX_SOLUTION_PHASES = 200;
inline constexpr int NPH = 201;             // solution phases and the pseudo phase
inline constexpr int MAX_PHASES = 1500;
inline constexpr int MAX_SUBLATTICES = 5;
inline constexpr int MAX_RANGES = 20000;    // Gibbs-energy ranges of the system
inline constexpr int MAX_SPECIES_RANGES = 20;
inline constexpr int MAX_EXCESS_TERMS = 20000;
inline constexpr int MAX_MAGNETIC_TERMS = 1500;
inline constexpr int MAX_TERNARY = 1500;
inline constexpr int MAX_CONDITIONS = 7070; // incoming-amount entries and streams

// ---------------------------------------------------------------------------
// Subsystem 1: sizes block, state, settings and messages
// ---------------------------------------------------------------------------

extern int32_t NUM_ELEMENTS;
extern int32_t FIRST_COMPONENT_INDEX;
extern int32_t LAST_COMPONENT_INDEX;
extern int32_t NUM_GAS_CONSTITUENTS;
extern int32_t NUM_SOLUTION_CONSTITUENTS;
extern int32_t NUM_SOLUTION_PHASES;
extern int32_t LAST_PHASE_INDEX;
extern int32_t FIRST_PURE_SPECIES;
extern int32_t NUM_SPECIES;
extern int32_t PURE_PSEUDO_PHASE;
extern int32_t FIRST_PHASE_INDEX;
extern int32_t PHASE_INDEX_OFFSET;

extern int32_t LIBRARY_STATE;
extern FChar<6> CURRENT_ROUTINE;
extern int32_t DATAFILE_KIND;
extern int32_t OPTION_INDEX;
extern int32_t MATCHED_KEYWORD;
extern char REQUESTED_STATUS_CHAR;
extern int32_t PREVIOUS_CALCULATION;
extern int32_t RESULTS_STATE;
extern int32_t FILE_UNIT;
extern int32_t ERROR_UNIT;
extern int32_t LIST_UNIT;
extern int32_t PLOT_UNIT;
extern int32_t MESSAGE_LANGUAGE;
extern FArray1<FChar<77>, 1, 10> MESSAGE_LINES;
extern FChar<156> LINE_BUFFER;
extern FChar<256> NAME_WORK;
extern int32_t DATAFILE_UNIT;
extern bool ASCII_DATA_LOADED;
extern bool FUNCTIONS_LOADED;
extern bool HAS_SUBO_PHASES;
extern FArray1<int32_t, 1, 11> USED_SIZES;
extern FArray1<int32_t, 1, 4> USED_SIZES_EXTRA;

// System units (elements 5..9: pressure, volume, temperature, energy, amount).
extern FArray1<int32_t, 1, 9> SYSTEM_UNITS;
struct UnitLabels {
    int32_t ENERGY_WORD_START;
    int32_t ENERGY_WORD_END;
    int32_t PRESSURE_WORD_START;
    int32_t PRESSURE_WORD_END;
    int32_t VOLUME_WORD_START;
    FChar<3> ENERGY_WORD;
    FChar<7> PER_KELVIN_LABEL;
    FChar<4> PRESSURE_WORD;
    FChar<1> TEMPERATURE_LETTER;
    FChar<3> VOLUME_WORD;
    int32_t AMOUNT_WORD_START;
    int32_t AMOUNT_WORD_END;
    FChar<5> AMOUNT_WORD;
};
extern UnitLabels UNIT_LABELS;
extern FChar<12> AMOUNT_LABEL;
extern FChar<15> PRESSURE_LABEL;
extern FArray1<double, 1, NSP> AMOUNT_UNIT_MASS;
extern FArray1<double, 1, NPH> SOLVENT_MOLES_PER_KG;

// ---------------------------------------------------------------------------
// Subsystem 2: the system description
// ---------------------------------------------------------------------------

// Species (species index space).
extern FArray1<FChar<31>, 1, NSP> SPECIES_NAMES;
extern FArray1<int32_t, 1, NSP> SPECIES_NAME_LENGTH;
extern FArray1<FChar<57>, 1, NSP> SPECIES_DISPLAY_TEXT;
extern FArray1<int32_t, 1, NSP> SPECIES_DISPLAY_LENGTH;
extern FArray2<double, 1, NSP, 1, MAX_COMPONENTS> STOICHIOMETRY;
extern FArray2<double, 1, NSP, 1, MAX_COMPONENTS> MODEL_STOICHIOMETRY;
extern FArray1<double, 1, NSP> MOLAR_MASS;
extern FArray1<char, 1, NSP> CONSTITUENT_STATUS;
extern FArray1<double, 1, NSP> CONSTITUENT_CHARGE;
extern FArray1<int32_t, 1, NSP> SPECIES_PHASE;
extern FArray1<int32_t, 1, MAX_PHASES> PURE_PHASE_SPECIES;
extern FArray1<int32_t, 1, NSP> SPECIES_PURE_PHASE;
extern FArray1<int32_t, 1, NSP> SPECIES_MODEL_FLAGS;
extern FArray1<int32_t, 1, NSP> SPECIES_CALC_STATUS;

// Phases.
extern FArray1<FChar<28>, 1, MAX_PHASES> PHASE_NAMES;
extern FArray1<int32_t, 1, MAX_PHASES> PHASE_NAME_LENGTH;
extern FArray1<FChar<6>, 1, NPH> MODEL_CODE;
extern FArray1<int32_t, 1, NPH> PHASE_NPCON;
extern FArray1<int32_t, 1, NPH> PHASE_CONSTITUENT_COUNT;
extern FArray1<int32_t, 1, NPH> PHASE_FIRST;
extern FArray1<int32_t, 1, NPH> PHASE_END;
extern FArray1<int32_t, 1, NPH> PHASE_LAST;
extern FArray1<int32_t, 1, NPH> PHASE_LAST_BASIC;
extern FArray1<int32_t, 1, NPH> PHASE_OFFSET;
extern FArray1<int32_t, 1, MAX_PHASES> PHASE_CALC_STATUS;
extern FArray2<int32_t, 1, NPH, 1, 5> PHASE_FLAGS;
extern FArray1<int32_t, 1, NPH> AVERAGING_FLAG;
extern FArray1<int32_t, 1, NPH> NUM_SUBLATTICES;

// Sublattices.
extern FArray2<int32_t, 1, MAX_SOLUTION_PHASES, 1, MAX_SUBLATTICES> SUBLATTICE_NCON;
extern FArray2<double, 1, MAX_SOLUTION_PHASES, 1, MAX_SUBLATTICES> SUBLATTICE_SITES;
extern FArray2<FChar<25>, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> SUBLATTICE_NAMES;
extern FArray2<int32_t, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> SUBLATTICE_INDEX;

// ---------------------------------------------------------------------------
// Subsystem 3: thermodynamic data
// ---------------------------------------------------------------------------

extern FArray1<int32_t, 1, NSP> CP_RANGE_FIRST;
extern FArray1<int32_t, 1, NSP> CP_RANGE_COUNT;
extern FArray1<double, 1, MAX_RANGES> RANGE_TMAX;
extern FArray2<double, 1, MAX_RANGES, 1, 12> GIBBS_COEFFS;
extern FArray1<int32_t, 1, MAX_RANGES> EXTRA_TERM_COUNT;
extern FArray2<double, 1, MAX_RANGES, 1, 6> EXTRA_EXPONENT;
extern double H298;
extern double S298;
extern FArray1<int32_t, 1, NSP> MAGNETIC_FLAG;
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, 9> CONSTITUENT_DATA;
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, 7> AQUEOUS_EOS_DATA;
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, 10> VOLUME_DATA;
extern FArray1<int32_t, 1, NSP> VOLUME_TERM_COUNT;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> EXCESS_FIRST;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> EXCESS_LAST;
extern FArray2<double, 1, MAX_EXCESS_TERMS, 1, 6> EXCESS_COEFFS;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> MAG_FIRST;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> MAG_LAST;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> TERNARY_FIRST;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> TERNARY_LAST;
extern int32_t RANGES_USED;
extern int32_t FUNCTION_COUNT;
extern FArray1<FChar<80>, 1, MAX_CONSTITUENTS> FUNCTION_NAMES;
extern double GAS_CONSTANT;

// ---------------------------------------------------------------------------
// Subsystem 6: conditions, targets and streams
// ---------------------------------------------------------------------------

extern double CURRENT_PRESSURE;
extern double CURRENT_TEMPERATURE;
extern double CURRENT_RT;
extern double VOLUME_CONDITION;
extern double TOTAL_VOLUME;
extern double TARGET_VALUE;
extern int32_t TARGET_KIND;
extern int32_t TARGET_VARIABLE;
extern int32_t TARGET_INDEX;
extern int32_t TARGET_COMPONENT;
extern int32_t CONDITION_SOURCE;
extern int32_t CALCULATION_STATE;
extern int32_t NUM_ZERO_COMPONENTS;
extern int32_t NUM_FIXED_POTENTIALS;
extern double EVAL_PRESSURE;
extern double EVAL_TEMPERATURE;
extern FArray1<double, 1, 6> TARGET_LIMITS;
extern FArray1<double, 1, 6> TARGET_LIMIT_DEFAULTS;
extern FArray1<double, 1, 6> MAP_RANGE;
extern int32_t ELECTRON_CONSTRAINT;
extern FArray1<int32_t, 1, MAX_COMPONENTS> ELECTRON_COMPONENT_FLAGS;
extern int32_t STREAM_PROPERTY_SWITCH;
extern int32_t SAVED_ESTIMATE_COUNT;
extern int32_t CONDITION_COUNT;
extern int32_t NUM_STREAMS;
extern int32_t CURRENT_STREAM;
extern FArray1<FChar<150>, 1, MAX_CONDITIONS> STREAM_NAMES;
extern FArray1<double, 1, MAX_CONDITIONS> STREAM_PRESSURE;
extern FArray1<double, 1, MAX_CONDITIONS> STREAM_TEMPERATURE;
extern FArray1<int32_t, 1, MAX_CONDITIONS> INCOMING_STREAM;
extern FArray1<int32_t, 1, MAX_CONDITIONS> INCOMING_SPECIES;
extern FArray1<int32_t, 1, MAX_CONDITIONS> INCOMING_KIND;
extern FArray2<double, 1, MAX_CONDITIONS, 1, 3> INCOMING_AMOUNT;
extern FArray1<double, 1, MAX_CONDITIONS> INCOMING_AMOUNT_USED;

// ---------------------------------------------------------------------------
// Subsystems 5 and 6: minimiser work arrays and results
// ---------------------------------------------------------------------------

// Right-hand side in column 0, variable j in column j, pivot at (k,k).
extern FArray2<double, 1, NSP, 0, 71> WORK_MATRIX;
extern FArray1<double, 1, NSP> RHS_MAGNITUDE;
extern FArray1<int32_t, 1, 141> PIVOT_PERMUTATION;
extern int32_t FIRST_FREE_COMPONENT;
extern int32_t NUM_MINIMISER_COMPONENTS;
extern int32_t TEST_RESULT_FLAG;
extern FArray1<double, 1, NSP> STANDARD_G;
extern FArray1<double, 1, NSP> CHEMICAL_POTENTIAL;
extern FArray1<double, 1, 140> ELEMENT_POTENTIAL;
extern FArray1<double, 1, NSP> MOLE_FRACTION;
extern FArray1<double, 1, NSP> SPECIES_AMOUNT;
extern FArray1<double, 1, NSP> SPECIES_ACTIVITY;
extern FArray2<double, 1, NSP, 1, 2> SPECIES_WORK;
extern FArray1<double, 1, MAX_PHASES> PHASE_ACTIVITY;
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, 5> SPECIES_PROPERTY;
extern FArray1<double, 1, 4> PHASE_PROPERTY_WORK;
extern FArray1<double, 1, 13> GAS_MIXING;

// The interaction term in hand, set by its caller for the term kernels.
struct InteractionTerm {
    FArray1<double, 1, 8> TERM_FRACTIONS;
    double TERM_DCOEFF;
    FArray1<double, 1, 3> TERM_DX;
    double TERM_VALUE;
    int32_t TERM_FIRST_COEFF;
    FArray1<int32_t, 1, 2> TERM_KIND;
    int32_t TERM_COUNT;
    FArray1<int32_t, 1, 8> TERM_CONSTITUENTS;
};
extern InteractionTerm INTERACTION_TERM;

}  // namespace thermocore
