// The engine data area: one static block shared by every engine routine.
//
// Everything here is zero when the library is loaded and is never allocated
// or freed; every table has a fixed maximum. Indices start at 1 unless the
// array says otherwise, and two-dimensional tables are column-major so that
// a column can be passed on as a one-dimensional section.
//
// Per-constituent tables without a stated size run over the whole species
// index space (NSP); per-phase tables of solution type run over NPH, those
// that hold only real solution phases over MAX_SOLUTION_PHASES.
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
inline constexpr int MAX_FUNCTIONS = 7000;  // named functions, their ranges, function-sum references
inline constexpr int MAX_FUNCTION_SUM_TERMS = 20;  // no stated maximum: one per range of a species
inline constexpr int MAX_TERM_LIST = 6;     // entries of each term list of the data-file
inline constexpr int MAX_EXTRA_VOLUMES = 99;
inline constexpr int MAX_TERM_COLUMNS = 9;  // index columns of the excess and magnetic term tables
inline constexpr int MAX_QSOL_PAIRS = 1500;
inline constexpr int NUM_NAMED_GASES = 13;  // gases of the real-gas equation of state
// Pure and pair virial terms of up to MAX_CONSTITUENTS gas constituents.
inline constexpr int MAX_GAS_CORRECTION = MAX_CONSTITUENTS * (MAX_CONSTITUENTS + 1) / 2;

// ---------------------------------------------------------------------------
// Frame: sizes block, state, settings and messages
// ---------------------------------------------------------------------------

// Sizes block, written by the data-file reader.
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

// Engine state, settings, units and message lines of the frame; the data-file
// reader sets the load flags and the sizes in use.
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
// Work items of the interaction texts built in LINE_BUFFER: the text's length,
// the interaction's number, the extra width of an inserted number.
extern int32_t PARAMETER_TEXT_LENGTH;
extern int32_t PARAMETER_NUMBER;
extern int32_t INSERTED_EXTRA_WIDTH;
extern FChar<78> NAME_WORK;
extern int32_t DATAFILE_UNIT;
extern bool ASCII_DATA_LOADED;
extern bool FUNCTIONS_LOADED;
extern bool HAS_SUBO_PHASES;
extern FArray1<int32_t, 1, 11> USED_SIZES;
extern FArray1<int32_t, 1, 4> USED_SIZES_EXTRA;

// System units (elements 5..9: pressure, volume, temperature, energy, amount),
// written by the unit routines of the frame.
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

// Model stoichiometry and sublattice symmetry, derived after every load, data
// change and change of system components. Logicals are -1 (true) or 0.
extern FArray1<double, 1, NSP> INVERSE_ATOM_COUNT;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> EQUIVALENT_SUBLATTICE_COUNT;
extern FArray2<int32_t, 1, MAX_SOLUTION_PHASES, 1, MAX_SUBLATTICES> EQUIVALENT_SUBLATTICES;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> SINGLE_MIXING_SUBLATTICE;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> MULTI_SUBLATTICE_PHASE;
// Up to the pseudo phase, which records the stoichiometric species (201 with 200 solution phases).
extern FArray1<int32_t, 1, NPH> ZERO_ATOM_SPECIES;
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, 3> REFERENCE_PROPERTIES_298;

// Species chosen for each new system component by the change of components.
extern FArray1<int32_t, 1, MAX_COMPONENTS> NEW_COMPONENT_SPECIES;

// ---------------------------------------------------------------------------
// Data files: the system description
// ---------------------------------------------------------------------------

// Load failure indicators, set by the record readers while they read.
extern int32_t FAILED_PHASE;
extern int32_t FAILED_SPECIES;
extern int32_t FAILED_MAGNETIC_RECORD;
extern int32_t FAILED_INTERACTION_RECORD;

// Head of the data-file: title, name width and term lists.
extern FChar<80> DATAFILE_TITLE;
extern int32_t NAME_FIELD_WIDTH;
extern int32_t GIBBS_TERM_COUNT;
extern FArray1<int32_t, 1, MAX_TERM_LIST> GIBBS_TERM_LIST;
extern int32_t EXCESS_COEFF_COUNT;
extern FArray1<int32_t, 1, MAX_TERM_LIST> EXCESS_COEFF_LIST;

// Named functions of the function block, by function range.
extern FArray1<int32_t, 1, MAX_FUNCTIONS> FUNCTION_RANGE_COUNT;
extern int32_t FUNCTION_RANGE_TOTAL;
extern FArray2<double, 1, MAX_FUNCTIONS, 1, 12> FUNCTION_COEFFS;
extern FArray2<double, 1, MAX_FUNCTIONS, 1, 6> FUNCTION_EXPONENTS;
extern FArray1<double, 1, MAX_FUNCTIONS> FUNCTION_TMAX;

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
extern FArray1<int32_t, 1, NPH> PHASE_CALC_STATUS;
extern FArray2<int32_t, 1, NPH, 1, 5> PHASE_FLAGS;  // column 4: the phase has sublattices
extern FArray1<int32_t, 1, NPH> AVERAGING_FLAG;
extern FArray1<int32_t, 1, NPH> NUM_SUBLATTICES;

// Set-up after the phase records: copies of a phase, partners, electron and
// hydrogen references, model classes, pair names and QSOL pair numbers.
extern FArray2<int32_t, 1, MAX_SOLUTION_PHASES, 0, 2> PHASE_COPY;
extern FArray1<int32_t, 1, MAX_PHASES> PHASE_COPY_COUNT;  // also cleared for stoichiometric phases
extern FArray1<int32_t, 1, MAX_PHASES> SUBO_PARTNER;
extern bool HAS_SUBI_PHASES;
extern bool HAS_REFERENCE_TYPE_SPECIES;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> ELECTRON_REFERENCE;
extern int32_t HYDROGEN_GAS_SPECIES;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> PHASE_MODEL_CLASS;
extern FArray2<double, 1, MAX_SOLUTION_PHASES, 1, 3> BDEF_STATE;
extern FArray1<FChar<100>, 1, MAX_CONSTITUENTS> PAIR_NAMES;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> PAIR_NAME_WIDTH;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> QSOL_PAIR_FIRST;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> QSOL_PAIR_LAST;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> QSOL_PAIR_COUNT;
extern FArray1<int32_t, 1, MAX_QSOL_PAIRS> QSOL_PAIR_A;
extern FArray1<int32_t, 1, MAX_QSOL_PAIRS> QSOL_PAIR_B;
extern FArray1<int32_t, 1, 2> MINIMISER_SWITCHES;

// Constituent records: data-type codes, charges, name-line values, volume,
// magnetic and model-specific data, activity-coefficient terms.
extern FArray1<int32_t, 1, NSP> SPECIES_CODE;
extern FArray1<int32_t, 1, NSP> SPECIES_TYPE_CODE;
extern FArray1<int32_t, 1, NSP> GIBBS_DATA_TYPE;
extern FArray1<double, 1, NSP> CHARGE_MAGNITUDE;
extern FArray1<double, 1, NSP> CHARGE_SQUARE;
extern FArray1<double, 1, NSP> NAME_LINE_VALUE_1;
extern FArray1<double, 1, NSP> NAME_LINE_VALUE_2;
extern FArray1<double, 1, NSP> MOLAR_VOLUME;
extern int32_t EXTRA_VOLUME_COUNT;
extern FArray1<int32_t, 1, MAX_EXTRA_VOLUMES> EXTRA_VOLUME_SPECIES;
extern FArray1<double, 1, MAX_EXTRA_VOLUMES> EXTRA_VOLUME_VALUE;
extern FArray2<double, 1, MAX_EXTRA_VOLUMES, 1, 11> EXTRA_VOLUME_COEFFS;
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, 2> MAGNETIC_STRUCTURE;
extern FArray1<double, 1, NSP> SITE_COEFF_1;
extern FArray1<double, 1, NSP> SITE_COEFF_2;
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, 3> QUAD_CONSTITUENT_VALUES;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> QUAD_NONZERO_COUNT;
extern FArray1<double, 1, NSP> CONSTITUENT_RATIO;
extern FArray1<double, 1, MAX_SOLUTION_PHASES> PHASE_HEADER_RATIO;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> QUADRUPLET_COUNT;
extern FArray2<int32_t, 1, MAX_CONSTITUENTS, 1, 4> QUADRUPLET_CONSTITUENTS;
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, 4> QUADRUPLET_COORDINATION;  // raw records
extern FArray1<FChar<28>, 1, MAX_SOLUTION_PHASES> SUBO_PARTNER_NAME;
extern FArray2<double, 1, MAX_SOLUTION_PHASES, 1, 3> BDEF_PARAMETERS;
extern int32_t ACTIVITY_TERM_COUNT;
extern FArray1<int32_t, 1, MAX_CONSTITUENTS> ACTIVITY_TERM_SPECIES;
extern FArray1<double, 1, NSP> ACTIVITY_TERM_A;  // by species, already times ln 10
extern FArray1<double, 1, NSP> ACTIVITY_TERM_B;

// Sublattices: members, site numbers and the index tables between running
// member numbers and species-style indices.
extern FArray2<int32_t, 1, MAX_SOLUTION_PHASES, 1, MAX_SUBLATTICES> SUBLATTICE_NCON;
extern FArray2<double, 1, MAX_SOLUTION_PHASES, 1, MAX_SUBLATTICES> SUBLATTICE_SITES;
extern FArray2<FChar<25>, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> SUBLATTICE_NAMES;
extern FArray2<int32_t, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> SUBLATTICE_INDEX;
extern FArray1<double, 1, MAX_SOLUTION_PHASES> SITE_SUM_INVERSE;
extern FArray2<int32_t, 1, MAX_SOLUTION_PHASES, 0, MAX_SUBLATTICES> SUBLATTICE_END;
extern FArray2<int32_t, 1, MAX_SOLUTION_PHASES, 1, MAX_SUBLATTICES> SUBLATTICE_SHIFT;
extern FArray2<int32_t, 1, MAX_SOLUTION_PHASES, 1, MAX_SUBLATTICES> SITE_LAST;
extern FArray2<int32_t, 1, MAX_SOLUTION_PHASES, 1, MAX_SUBLATTICES> SUBO_LIST_LAST;
extern FArray2<int32_t, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> SUBLATTICE_NAME_LENGTH;
extern FArray2<int32_t, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> SUBLATTICE_MEMBER;
extern FArray2<int32_t, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> MEMBER_SITE;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> SUBI_SPECIAL_MEMBER;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> SUBI_SPECIAL_INDEX;

// Pair and quadruplet tables of the excess rows; the extrapolation classes
// take one byte per species and row (140 MB).
extern FArray1<int32_t, 1, MAX_EXCESS_TERMS> QUAD_ROW_SPECIES;
extern FArray1<int32_t, 1, MAX_EXCESS_TERMS> QUAD_ROW_MEMBER;
extern FArray2<uint8_t, 1, MAX_CONSTITUENTS, 1, MAX_EXCESS_TERMS> EXTRAPOLATION_CLASS;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> EXTRAPOLATION_CLASS_LAST;
extern FArray1<int32_t, 1, 3> EXTRAPOLATION_TRIPLE;
extern FArray1<int32_t, 1, 4> EXTRAPOLATION_ORDER;

// Pair and quadruplet species generated for SUBG and SUBQ phases.
extern FArray2<int32_t, 1, MAX_CONSTITUENTS, 1, 4> QUAD_TERM_INDEX;
extern FArray1<int32_t, 1, NSP> QUAD_MEMBER_A;
extern FArray1<int32_t, 1, NSP> QUAD_MEMBER_B;
extern FArray1<int32_t, 1, NSP> QUAD_MEMBER_X;
extern FArray1<int32_t, 1, NSP> QUAD_MEMBER_Y;
extern FArray2<int32_t, 1, MAX_CONSTITUENTS, 1, 8> QUADRUPLET_MEMBER_SPECIES;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> PAIR_SPECIES_LAST;
extern FArray1<double, 1, NSP> QUAD_COORD_A;
extern FArray1<double, 1, NSP> QUAD_COORD_B;
extern FArray1<double, 1, NSP> QUAD_COORD_X;
extern FArray1<double, 1, NSP> QUAD_COORD_Y;
extern FArray1<int32_t, 1, NSP> QUAD_NEIGHBOUR_COUNT;
// One column per list entry; a list holds at most every species of the phase (196 MB).
extern FArray2<int32_t, 1, MAX_CONSTITUENTS, 1, MAX_CONSTITUENTS> QUAD_NEIGHBOURS;

// Excess Gibbs-energy and magnetic terms, one term index space each.
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> EXCESS_FIRST;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> EXCESS_LAST;
extern FArray1<int32_t, 1, MAX_EXCESS_TERMS> EXCESS_TERM_CODE;
extern FArray2<int32_t, 1, MAX_EXCESS_TERMS, 1, 8> EXCESS_TERM_INDICES;
extern FArray2<double, 1, MAX_EXCESS_TERMS, 1, 6> EXCESS_COEFFS;
extern FArray2<double, 1, MAX_EXCESS_TERMS, 1, 6> EXCESS_COEFFS_2;
extern FArray2<double, 1, MAX_EXCESS_TERMS, 1, 6> EXCESS_T_POWERS;
extern FArray1<int32_t, 1, MAX_EXCESS_TERMS> EXCESS_TERM_ROWS;
extern FArray2<int32_t, 1, MAX_EXCESS_TERMS, 1, MAX_TERM_COLUMNS> EXCESS_TERM_SUBLATTICE;
extern FArray2<int32_t, 1, MAX_EXCESS_TERMS, 1, MAX_TERM_COLUMNS> EXCESS_TERM_SITE;
extern FArray1<char, 1, MAX_EXCESS_TERMS> EXCESS_TERM_LETTER;
extern FArray1<int32_t, 1, MAX_EXCESS_TERMS> EXCESS_TERM_TRAILER_1;
extern FArray1<int32_t, 1, MAX_EXCESS_TERMS> EXCESS_TERM_TRAILER_2;
extern FArray1<double, 1, MAX_EXCESS_TERMS> EXCESS_TERM_EXTRA;
extern FArray1<double, 1, 4> PITZER_ALPHA;
extern int32_t EXCESS_READ_STATUS;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> MAG_FIRST;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> MAG_LAST;
extern FArray1<int32_t, 1, MAX_MAGNETIC_TERMS> MAG_TERM_CODE;
extern FArray2<int32_t, 1, MAX_MAGNETIC_TERMS, 1, MAX_TERM_COLUMNS> MAG_TERM_INDICES;
extern FArray1<double, 1, MAX_MAGNETIC_TERMS> MAG_COEFF_TC;
extern FArray1<double, 1, MAX_MAGNETIC_TERMS> MAG_COEFF_BETA;
extern FArray2<int32_t, 1, MAX_MAGNETIC_TERMS, 1, MAX_TERM_COLUMNS> MAG_TERM_SUBLATTICE;
extern FArray2<int32_t, 1, MAX_MAGNETIC_TERMS, 1, MAX_TERM_COLUMNS> MAG_TERM_SITE;

// Quasichemical QSOL tables and ternary exceptions (1500 entries for all phases).
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> QSOL_POSITIVE_COUNT;
extern FArray1<int32_t, 1, NSP> QSOL_PARENT;
extern FArray1<int32_t, 1, NSP> QSOL_ATTACHED_COUNT;
extern FArray2<double, 1, MAX_SOLUTION_PHASES, 1, 69> QSOL_CLASS_VALUE;
extern int32_t TERNARY_TOTAL;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> TERNARY_FIRST;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> TERNARY_LAST;
extern FArray2<int32_t, 1, MAX_TERNARY, 1, 6> TERNARY_MEMBERS;
extern FArray2<int32_t, 1, MAX_TERNARY, 1, 3> TERNARY_RAW;
extern FArray2<FChar<5>, 1, MAX_TERNARY, 1, 3> TERNARY_METHOD;
extern FArray1<int32_t, 1, MAX_TERNARY> TERNARY_NEXT;
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> TERNARY_PENDING;
extern int32_t TERNARY_FOUND;
extern int32_t TERNARY_FOUND_PAIR;

// Header of the last transparent data-file read.
extern FArray1<int32_t, 1, 11> HEADER_SIZES;
extern int32_t TRANSPARENT_HEADER_VALID;

// ---------------------------------------------------------------------------
// Standard-state properties: thermodynamic data and their evaluation
// ---------------------------------------------------------------------------

// Gibbs-energy ranges of the species, filled by the data-file reader.
extern FArray1<int32_t, 1, NSP> CP_RANGE_FIRST;
extern FArray1<int32_t, 1, NSP> CP_RANGE_COUNT;
extern FArray1<double, 1, MAX_RANGES> RANGE_TMAX;
extern FArray2<double, 1, MAX_RANGES, 1, 12> GIBBS_COEFFS;
extern FArray1<int32_t, 1, MAX_RANGES> EXTRA_TERM_COUNT;
extern FArray2<double, 1, MAX_RANGES, 1, 6> EXTRA_EXPONENT;
extern int32_t RANGES_USED;

// Scratch of the heat-capacity conversion for the species in hand.
extern FArray2<double, 1, MAX_SPECIES_RANGES, 1, 10> CP_WORK;
extern double H298;
extern double S298;
extern FArray1<double, 1, MAX_SPECIES_RANGES> TRANSITION_ENTHALPY;

// Gibbs energies and volumes given as sums of named functions.
extern FArray1<int32_t, 1, NSP> G_FUNCTION_COUNT;
extern FArray2<int32_t, 1, NSP, 1, MAX_FUNCTION_SUM_TERMS> G_FUNCTION_INDEX;
extern FArray2<double, 1, NSP, 1, MAX_FUNCTION_SUM_TERMS> G_FUNCTION_FACTOR;
extern FArray2<int32_t, 1, NSP, 1, MAX_FUNCTION_SUM_TERMS> G_FUNCTION_NUMBER;
extern FArray1<int32_t, 1, NSP> V_FUNCTION_COUNT;
extern FArray2<int32_t, 1, NSP, 1, MAX_FUNCTION_SUM_TERMS> V_FUNCTION_INDEX;
extern FArray2<double, 1, NSP, 1, MAX_FUNCTION_SUM_TERMS> V_FUNCTION_FACTOR;
extern FArray1<FChar<80>, 1, MAX_FUNCTIONS> FUNCTION_SUM_NAMES;
extern FArray1<int32_t, 1, MAX_FUNCTIONS> FUNCTION_SUM_FIRST_RANGE;
extern FArray1<int32_t, 1, MAX_FUNCTIONS> FUNCTION_SUM_LAST_RANGE;
extern FArray2<double, 1, MAX_FUNCTIONS, 1, 11> VOLUME_FUNCTION_DATA;
extern FArray1<double, 1, MAX_RANGES> FUNCTION_SUM_TMAX;
extern FArray2<double, 1, MAX_RANGES, 1, 6> FUNCTION_SUM_COEFFS;
extern FArray2<double, 1, MAX_RANGES, 1, 6> FUNCTION_SUM_EXTRA_COEFFS;
extern FArray2<double, 1, MAX_RANGES, 1, 6> FUNCTION_SUM_EXPONENTS;
extern FArray1<double, 1, MAX_RANGES> TEMPERATURE_BREAKS;  // at most one per reference range

// Magnetic, real-gas, aqueous and volume data of the constituents.
extern FArray1<int32_t, 1, NSP> MAGNETIC_FLAG;
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, 9> CONSTITUENT_DATA;
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, 7> AQUEOUS_EOS_DATA;
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, 10> VOLUME_DATA;
extern FArray1<int32_t, 1, NSP> VOLUME_TERM_COUNT;
extern int32_t FUNCTION_COUNT;
extern FArray1<FChar<80>, 1, MAX_FUNCTIONS> FUNCTION_NAMES;
extern double GAS_CONSTANT;

// Standard-state evaluation: temperature functions, water block, the
// electron species and the virial terms of an IDV gas.
extern int32_t ELECTRON_SPECIES;
extern FArray1<double, 1, 13> GIBBS_T_FUNCTIONS;
extern FArray1<double, 1, 12> EVAL_T_TERMS;
extern FArray1<double, 1, 2> WATER_BASE_TERMS;
// The water block of the saturation and critical-region routines.
extern double WATER_DENSITY;      // g/cm3 (water equation), kg/m3 (scaled equation)
extern double WATER_GIBBS;        // G/RT of water
extern double WATER_VOLUME;       // volume term 0.001 V/RT
extern double WATER_PRESSURE;     // MPa, scaled equation at WATER_DENSITY
extern double WATER_DPDRHO;
extern double WATER_TAU;          // 1 - 647.073/T
extern double WATER_SCALED_TERM;
extern int32_t WATER_PHASE_FLAG;  // 1 one phase, 2 on the phase boundary
// n pure terms, then n(n-1)/2 pair terms of the n gas constituents (196 MB).
extern FArray1<double, 1, MAX_GAS_CORRECTION> GAS_CORRECTION;
extern FArray1<double, 1, NPH> PHASE_AMOUNT;

// Real-gas equation of state of the named gases (1 H2O .. 13 Ar).
extern FArray1<int32_t, 1, NUM_NAMED_GASES> GAS_SPECIES_INDEX;
extern FArray1<double, 1, NUM_NAMED_GASES> GAS_LN_FUGACITY;
extern FArray1<double, 1, NUM_NAMED_GASES> GAS_VOLUME_TERM;
extern FArray2<double, 1, NUM_NAMED_GASES, 1, NUM_NAMED_GASES> GAS_PAIR_COEFF;
extern FArray1<double, 1, NSP> GAS_SPECIES_VOLUME_TERM;
// The pure-gas terms, under the name the mixing code uses for them.
inline FArray1<double, 1, NUM_NAMED_GASES>& GAS_MIXING = GAS_LN_FUGACITY;

// Temperature- and pressure-dependent model parameters.
extern FArray1<double, 1, MAX_EXCESS_TERMS> EXCESS_TERM_VALUE;
extern FArray1<double, 1, NSP> QUAD_REFERENCE_G;
extern FArray1<double, 1, NSP> QUAD_EXTRA_TERM;
extern FArray1<int32_t, 1, NSP> QUAD_TERM_LINK;
extern FArray1<double, 1, MAX_SOLUTION_PHASES> PHASE_SITE_SCALE;
extern FArray1<double, 1, NSP> NAME_LINE_VALUE_RT;
extern double DEBYE_HUCKEL_SLOPE;

// Magnetic contribution.
extern FArray1<double, 1, NSP> TC_PARTIAL;
extern FArray1<double, 1, NSP> BETA_PARTIAL;
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> TC_SITE_DERIV;
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> BETA_SITE_DERIV;
extern FArray1<double, 1, MAX_SOLUTION_PHASES> PHASE_TC;
extern FArray1<double, 1, MAX_SOLUTION_PHASES> PHASE_BETA;
extern double MAG_RECIP_BETA1;
extern double MAG_LOG_BETA1;
extern double MAG_LOG_OVER_TC;
extern double MAG_TAU_DERIV;
extern double MAG_G_TERM;

// Site fractions of sublattice phases, at species-style indices.
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> SITE_FRACTION;
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> SITE_WEIGHTED_FRACTION;

// ---------------------------------------------------------------------------
// Solution-phase models: the interaction term in hand and the excess values
// ---------------------------------------------------------------------------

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
extern FArray1<int32_t, 1, 2> TERM_PAIR;
extern FArray1<int32_t, 1, NSP> SPECIES_SITE_CLASS;

// Integral and per-constituent values of the excess evaluation. The magnetic
// contribution and the model parameters hand their values over in the same
// storage under their own names.
extern double EXCESS_INTEGRAL;
extern FArray1<double, 1, NSP> EXCESS_PARTIAL;
// Fractions that weight the per-constituent values in the assembly sums of
// phases without sublattices, and the group fractions of the excess
// extrapolation (elements 1 and 2 also the sublattice sums of ionic phases).
extern FArray1<double, 1, NSP> EXCESS_FRACTION;
extern FArray1<double, 1, NSP> EXCESS_GROUP_FRACTION;
// Derivatives of the integral excess Gibbs energy with respect to the site
// fractions (slot, sublattice), accumulated by the sublattice excess terms.
extern FArray2<double, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> SUBLATTICE_TERM_DERIVATIVE;
inline double& PHASE_TOTAL_WORK = EXCESS_INTEGRAL;
inline FArray1<double, 1, NSP>& CONSTITUENT_VALUE_WORK = EXCESS_PARTIAL;

extern FArray2<double, 1, MAX_CONSTITUENTS, 1, 2> CONSTITUENT_WORK;

// ---------------------------------------------------------------------------
// Calculation control: conditions, targets and streams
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
// Search fields of the condition entries: lower value and span of a searched
// amount or potential, and the working value the minimisation uses.
extern FArray1<double, 1, MAX_CONDITIONS> INCOMING_SEARCH_BASE;
extern FArray1<double, 1, MAX_CONDITIONS> INCOMING_SEARCH_DELTA;
extern FArray1<double, 1, MAX_CONDITIONS> INCOMING_SEARCH_TRIAL;

// ---------------------------------------------------------------------------
// Minimiser work arrays and results (minimiser and calculation control)
// ---------------------------------------------------------------------------

// Right-hand side in column 0, variable j in column j, pivot at (k,k).
extern FArray2<double, 1, NSP, 0, 71> WORK_MATRIX;
extern FArray1<double, 1, NSP> RHS_MAGNITUDE;
extern FArray1<int32_t, 1, 141> PIVOT_PERMUTATION;

// The minimiser's working system: stoichiometry in its components, component
// amounts (fixed potentials first), the current assemblage and the step words.
extern FArray2<double, 1, NSP, 1, MAX_COMPONENTS> MINIMISER_STOICHIOMETRY;
extern FArray1<double, 1, MAX_COMPONENTS> COMPONENT_AMOUNTS;
extern int32_t FIRST_FREE_COMPONENT;
extern int32_t NUM_MINIMISER_COMPONENTS;
// Assemblage, then the candidates: each solution phase at most once.
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> ASSEMBLAGE_LIST;
extern int32_t NUM_ASSEMBLAGE;
struct StepControl {
    double STEP_PREVIOUS_CHANGE;
    double STEP_LIMIT;
    double STEP_LARGEST_CHANGE;
    double STEP_LARGEST_PREVIOUS;
    int32_t STEP_SELECTED;
    int32_t STEP_FLAG;          // also the pressure-update state of the gas phase
    double PREVIOUS_PRESSURE;   // pressure before the last constant-volume update
};
extern StepControl STEP_CONTROL;
extern int32_t TEST_RESULT_FLAG;

// Results per species and phase.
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
extern FArray2<double, 1, MAX_SOLUTION_PHASES, 1, 5> PHASE_PROPERTY;
extern FArray1<double, 1, MAX_PHASES> PHASE_VOLUME;

}  // namespace thermocore
