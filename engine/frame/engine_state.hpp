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
// 1 while the heat capacities of the last equilibrium are still to be
// completed (see calculation/deferred_derivatives.hpp), else 0.
extern int32_t DERIVATIVES_PENDING;
// Raised by every call that may change the data (see frame/exported_guard.hpp).
extern uint64_t DATA_CHANGES;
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
// PHASE_FLAGS column 1 codes (0 for every other model; non-zero selects the
// RKMP reading of the excess data).
constexpr int32_t PHASE_SITE_SCALED = 1;       // SUBL, SUBO, SUBE, SUBX with a blank sixth character, SUBOM
constexpr int32_t PHASE_SUBLATTICE_SIXTH = 2;  // the same four codes with another sixth character
constexpr int32_t PHASE_RKMP_TERMS = -2;       // RKMP, SUBS, SUBI, SUBP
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

// Per aqueous phase, as the last evaluation left them: molality factor
// f = SOLVENT_MOLES_PER_KG / x(solvent), total solute molality, ionic
// strength and osmotic coefficient.
extern FArray1<double, 1, NPH> MOLALITY_FACTOR;
extern FArray1<double, 1, NPH> TOTAL_MOLALITY;
extern FArray1<double, 1, NPH> IONIC_STRENGTH;
extern FArray1<double, 1, NPH> OSMOTIC_COEFFICIENT;

// -1 for a constituent whose term was active in the last evaluation at the
// calculation temperature, 0 otherwise.
extern FArray1<int32_t, 1, NSP> COMPOSITION_LIMIT_MARK;

// Per-species save area of the excess evaluation (several models use it in
// turn: the magnetic step, the sublattice element sums, the grouped terms).
extern FArray1<double, 1, NSP> EXCESS_SAVED;
// ELEMENT_POTENTIAL kept across the pair and cell models, which use it as scratch.
extern FArray1<double, 1, 140> ELEMENT_POTENTIAL_SAVE;
// Work arrays handed to the user-model hooks, in constituent order.
extern FArray1<double, 1, MAX_CONSTITUENTS> USER_G_WORK;
extern FArray1<double, 1, MAX_CONSTITUENTS> USER_G2_WORK;
extern FArray1<double, 1, MAX_CONSTITUENTS> USER_FRACTION_WORK;
extern FArray1<double, 1, MAX_CONSTITUENTS> USER_CHARGE_WORK;
extern FArray1<double, 1, MAX_CONSTITUENTS> USER_MU_WORK;
extern FChar<5> USER_MODEL_NAME;

// Q at which MINIMISER_STOICHIOMETRY of the scaled end members of a SUBI phase
// was last set (the energy scale is PHASE_SITE_SCALE).
extern FArray1<double, 1, MAX_SOLUTION_PHASES> IONIC_STOICHIOMETRY_SCALE;
// Pair fractions of a quadruplet phase, and (SUBQ) their normalised form.
extern FArray1<double, 1, MAX_CONSTITUENTS> PAIR_FRACTION_WORK;
extern FArray1<double, 1, MAX_CONSTITUENTS> NORMALISED_PAIR_FRACTION;

// Pair distribution of quasichemical phases: variables and their pairs.
inline constexpr int MAX_PAIR_VARIABLES = 70;
inline constexpr int MAX_PAIRS = 2485;  // 70 * 71 / 2

// Variables of the pair distribution: one per basic constituent present.
extern int32_t PAIR_VARIABLE_COUNT;
extern FArray1<int32_t, 1, MAX_PAIR_VARIABLES> PAIR_VARIABLE_SPECIES;
// Variable number of the constituent at each position of the phase, or 0.
extern FArray1<int32_t, 1, MAX_CONSTITUENTS> PAIR_VARIABLE_INDEX;
// Ends of pair k that belong to variable u (re-expressed in the basis pairs
// after the basis search).
extern FArray2<double, 1, MAX_PAIRS, 1, MAX_PAIR_VARIABLES> PAIR_STOICHIOMETRY;
// Constant term of each pair's potential, and the derivatives of its excess
// contributions with respect to the fraction of each variable.
extern FArray1<double, 1, MAX_PAIRS> PAIR_LOG_TERM;
extern FArray2<double, 1, MAX_PAIR_VARIABLES, 1, MAX_PAIRS> PAIR_TERM_DERIVATIVE;
// Amount of each pair (a logarithmic estimate during the basis search).
extern FArray1<double, 1, MAX_PAIRS> PAIR_AMOUNT;
extern FArray1<int32_t, 1, MAX_PAIR_VARIABLES> PAIR_BASIS;
// 2 n_k of the pair of each QSOL pair-table entry (modes above 2).
extern FArray1<double, 1, MAX_QSOL_PAIRS> PAIR_RESULT_FRACTION;

// The species ranges that EVALUATE_PHASES evaluates and the phase whose
// chemical potentials are wanted (that of range 1).
extern int32_t EVAL_RANGE_COUNT;
extern FArray1<int32_t, 1, MAX_COMPONENTS> EVAL_RANGE_FIRST;
extern FArray1<int32_t, 1, MAX_COMPONENTS> EVAL_RANGE_LAST;
extern int32_t EVAL_PHASE;
// Fractions of a phase before EVALUATE_PHASE_IN_MODE recomputed them (the
// fraction checks compare against it).
extern FArray1<double, 1, NSP> FRACTION_BACKUP;
// The minimiser's stoichiometry columns, kept while EVALUATE_PHASES works.
extern FArray2<double, 1, NSP, 1, MAX_COMPONENTS> ASSEMBLAGE_SAVED_STOICHIOMETRY;

// Group sums of the term in hand (2..7) and, after the extrapolation, the
// derivatives for the three group totals (2..4) and for the factor (1).
extern FArray1<double, 1, 7> QUADRUPLET_GROUP_SUM;
// Group that each species joined for a third-quadruplet term.
extern FArray1<int32_t, 1, NSP> THIRD_CONSTITUENT_MARK;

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
// TARGET_KIND codes. 1 to 5 is a property of the whole system (Cp, H, S, G,
// V), 10 p + 1 to 10 p + 5 the same property of phase p (TARGET_INDEX 0).
constexpr int32_t TARGET_KIND_NONE = 0;
constexpr int32_t TARGET_KIND_SYSTEM_FIRST = 1;     // Cp
constexpr int32_t TARGET_KIND_SYSTEM_LAST = 5;      // V
constexpr int32_t TARGET_KIND_MAP = 6;              // phase map, its first two calls
constexpr int32_t TARGET_KIND_MAP_LOCATING = 7;     // phase map locating a boundary
constexpr int32_t TARGET_KIND_PRECIPITATION = 9;    // solution phase TARGET_INDEX
constexpr int32_t TARGET_KIND_FORMATION = 10;       // phase TARGET_INDEX
constexpr int32_t TARGET_KIND_ACTIVITY = 16;        // species TARGET_INDEX
constexpr int32_t TARGET_KIND_MOLE_FRACTION = 17;   // species TARGET_INDEX
constexpr int32_t TARGET_KIND_COMPONENT_FRACTION = 18;  // TARGET_COMPONENT in phase TARGET_INDEX
constexpr int32_t TARGET_KIND_PER_PHASE = 10;       // phase property kinds: 10 p + property
extern int32_t TARGET_VARIABLE;
// TARGET_VARIABLE codes: the variable a calculation searches. A target search
// adds TARGET_VARIABLE_SINGLE_CHANGE to 1..3 for one step while exactly one
// stoichiometric phase differs between the two kept sides.
constexpr int32_t TARGET_VARIABLE_NONE = 0;
constexpr int32_t TARGET_VARIABLE_PRESSURE = 1;     // ln P
constexpr int32_t TARGET_VARIABLE_VOLUME = 2;       // ln V
constexpr int32_t TARGET_VARIABLE_TEMPERATURE = 3;  // T
constexpr int32_t TARGET_VARIABLE_AMOUNT = 4;       // ln ALPHA along the searched entries
constexpr int32_t TARGET_VARIABLE_SINGLE_CHANGE = 4;
extern int32_t TARGET_INDEX;
extern int32_t TARGET_COMPONENT;
extern int32_t CONDITION_SOURCE;
// CONDITION_SOURCE codes: which family of routines made the condition entries
// (0 none yet); a constant-volume search adds CONDITION_SOURCE_VOLUME_SEARCH
// while it runs.
constexpr int32_t CONDITION_SOURCE_STREAMS = 1;
constexpr int32_t CONDITION_SOURCE_SETTINGS = 2;
constexpr int32_t CONDITION_SOURCE_VOLUME_SEARCH = 2;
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
// INCOMING_KIND codes, the only values an entry holds.
constexpr int32_t INCOMING_KIND_AMOUNT = 1;     // IA, IA0
constexpr int32_t INCOMING_KIND_POTENTIAL = 4;  // MU, MU0
constexpr int32_t INCOMING_KIND_ACTIVITY = 5;   // AC
extern FArray2<double, 1, MAX_CONDITIONS, 1, 3> INCOMING_AMOUNT;
extern FArray1<double, 1, MAX_CONDITIONS> INCOMING_AMOUNT_USED;
// The incoming entries of the last successful calculation with the amounts it
// used (species and amount of each entry). Incoming-amount results read these,
// so conditions edited after the calculation cannot pair its amounts with
// other entries.
extern int32_t RESULT_INCOMING_COUNT;
extern FArray1<int32_t, 1, MAX_CONDITIONS> RESULT_INCOMING_SPECIES;
extern FArray1<double, 1, MAX_CONDITIONS> RESULT_INCOMING_AMOUNT;
// Search fields of the condition entries: lower value and span of a searched
// amount or potential, and the working value the minimisation uses.
extern FArray1<double, 1, MAX_CONDITIONS> INCOMING_SEARCH_BASE;
extern FArray1<double, 1, MAX_CONDITIONS> INCOMING_SEARCH_DELTA;
extern FArray1<double, 1, MAX_CONDITIONS> INCOMING_SEARCH_TRIAL;

// Minimiser input, phase-map state, sort area and aqueous exclusions.
// Logicals are -1 (true) or 0.
// True exactly while a phase map locates its boundaries (TARGET_KIND 7).
extern int32_t MAP_LOCATING;
// Condition-entry number of each fixed potential, in entry order.
extern FArray1<int32_t, 1, MAX_CONDITIONS> FIXED_POTENTIAL_ENTRIES;
// Value of each condition entry as handed to the minimiser.
extern FArray1<double, 1, MAX_CONDITIONS> CONDITION_VALUE;
// Per phase: present at the last accepted point of a phase map.
extern FArray1<int32_t, 1, MAX_PHASES> MAP_PRESENT_LAST;
// Per phase: event code of the phase-map walk (0 none, 1..3 left a boundary).
extern FArray1<int32_t, 1, MAX_PHASES> MAP_PHASE_EVENT;
// Trial value of the search variable (ln P, ln V, T or ln ALPHA) and the
// factor along the spans of the searched entries.
extern double SEARCH_VALUE;
extern double ALPHA;
// Per solution phase: 0, 1 excluded outside the aqueous range, 2 solvent absent.
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> AQUEOUS_EXCLUSION;
// Sort area: positions move with their keys (CHEMICAL_POTENTIAL); further
// keys; the result list of the list-producing sort modes.
extern FArray1<int32_t, 1, NSP> SORT_INDEX;
extern FArray1<int32_t, 1, NSP> SORTED_ORDER;
extern FArray1<double, 1, NSP> SPECIES_WORK_2;
extern FArray1<double, 1, NSP> SPECIES_WORK_3;

// Phase-map state shared with the phase mapping; saved start estimates.
// The map variable at the first point of a map (the rest of the map state is
// declared with the search record below).
extern double MAP_START_PRESSURE;
extern double MAP_START_VOLUME;
extern double MAP_START_TEMPERATURE;
// Number of phases whose presence changed against the reference point.
extern int32_t MAP_CHANGE_COUNT;

// Named sets of equilibrium amounts (set j, species k; 99 sets).
inline constexpr int MAX_SAVED_ESTIMATES = 99;
extern FArray1<FChar<150>, 1, MAX_SAVED_ESTIMATES> SAVED_ESTIMATE_NAMES;
extern FArray2<double, 1, MAX_SAVED_ESTIMATES, 1, NSP> SAVED_ESTIMATES;

// The result arrays of the evaluation (logicals are -1 (true) or 0).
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

// The listing data of the result table (they keep the last table's values
// until the next one).
// Fraction column of each species; saved SORT_INDEX of the solution phases.
extern FArray1<double, 1, NSP> LISTED_FRACTION;
extern FArray1<int32_t, 1, NSP> SORT_INDEX_SAVE;
// Header of the fraction and activity columns of each solution phase.
extern FArray1<FChar<28>, 1, NPH> PHASE_COLUMN_HEADER;
// " >", " <" or two blanks before each species' activity.
extern FArray1<FChar<2>, 1, NSP> ACTIVITY_MARK;
// Label of the species row in hand; units line of the property blocks.
extern FChar<33> ROW_LABEL;
extern FChar<68> PROPERTY_UNIT_LINE;
// Phases listed with a positive total or an activity of exactly 1.
extern FArray1<int32_t, 1, MAX_PHASES> LISTED_PHASES;
extern int32_t LISTED_PHASE_COUNT;
// -1 when a further instance of a phase has been named or listed.
extern FArray1<int32_t, 1, NPH> INSTANCE_LISTED;
extern FArray1<int32_t, 1, NPH> INSTANCE_DONE;
// Rows written with "!", "+", "T", "C", "B", "V" and "O".
extern FArray1<int32_t, 1, 7> FOOTNOTE_COUNTS;
// Thermal expansivity (1/K) and bulk modulus (bar) of each phase, printed in
// the phase property block.
extern FArray1<double, 1, MAX_PHASES> THERMAL_EXPANSIVITY;
extern FArray1<double, 1, MAX_PHASES> BULK_MODULUS;

// Cp (J/K), H (J), S (J/K), G (J), V (dm3) of all incoming streams together,
// each at its own T and P; written by PREPARE_STREAM_PROPERTIES in mode 0.
extern FArray1<double, 1, 5> INCOMING_PROPERTY;
// Per solution phase: the amount of the stream's constituents of the phase.
extern FArray1<double, 1, MAX_SOLUTION_PHASES> STREAM_PHASE_AMOUNT;
// Per condition entry: pressure (bar) and temperature (K) of its stream.
extern FArray1<double, 1, MAX_CONDITIONS> ENTRY_PRESSURE;
extern FArray1<double, 1, MAX_CONDITIONS> ENTRY_TEMPERATURE;

// Links of the SUBI phases read by the target residuals and the stream
// weighting, as views of the sublattice tables: a constituent whose link
// equals its phase's link is an end member with the phase's special member on
// sublattice 2, whose amount the minimiser counts per IONIC_STOICHIOMETRY_SCALE.
// Its partner is its member on sublattice 1, whose value is that member's charge.
inline int32_t CONSTITUENT_LINK(int32_t i) { return MEMBER_SITE(i, 2); }
inline int32_t PHASE_LINK(int32_t p) { return SUBI_SPECIAL_INDEX(p); }
inline int32_t SUBI_PARTNER(int32_t i) { return MEMBER_SITE(i, 1); }
inline double SUBI_SPECIES_VALUE(int32_t k) { return CHARGE_MAGNITUDE(k); }
// Composition of the target phase per formula unit of its reported species,
// built by the amount and mole-fraction residuals.
extern FArray1<double, 1, NSP> TARGET_WORK;

// Search record (SEARCH_VALUE is with the minimiser input above).
// Permitted range and signed first step of the search variable, in search
// scale (ln P, ln V, T or ln ALPHA).
extern double SEARCH_LOW;
extern double SEARCH_HIGH;
extern double SEARCH_STEP;
extern int32_t SEARCH_STEP_COUNT;
// The three most recent trials; slot 3 receives the newest once under way.
extern FArray1<double, 1, 3> SEARCH_POINT;
extern FArray1<double, 1, 3> SEARCH_RESIDUAL;
// Best trial on each side of zero (a residual of 0 means none held).
extern double NEGATIVE_VALUE;
extern double NEGATIVE_RESIDUAL;
extern double POSITIVE_VALUE;
extern double POSITIVE_RESIDUAL;
extern double BRACKET_LOW;
extern double BRACKET_HIGH;
extern double PROBE_STEP;
extern int32_t LIMIT_JUMPS;
extern int32_t ESCAPE_COUNT;
extern double ESCAPE_VALUE;
extern int32_t QUADRATIC_ENABLED;
extern int32_t LOW_LIMIT_TRIED;
extern int32_t HIGH_LIMIT_TRIED;
extern int32_t REVERSED_FIRST_STEP;
// PHASE_PRESENT as it was at the kept negative and positive trials.
extern FArray1<int32_t, 1, MAX_PHASES> PHASE_PRESENT_NEGATIVE;
extern FArray1<int32_t, 1, MAX_PHASES> PHASE_PRESENT_POSITIVE;

// Phase-map state kept between calls (MAP_PRESENT_LAST and MAP_PHASE_EVENT
// are declared with the minimiser input above).
extern FArray1<int32_t, 1, MAX_PHASES> MAP_PRESENT_REFERENCE;
extern FArray1<int32_t, 1, MAX_PHASES> MAP_PRESENT_PREVIOUS;
extern FArray1<int32_t, 1, MAX_PHASES> MAP_TIED_PHASE;
extern int32_t MAP_STAGE;
// MAP_STAGE codes: the ordinary location of a boundary; the location after an
// irregular change of assemblage, a single disappearance or an amount-map
// retry; a renewed location after a rejected or unconverged boundary.
constexpr int32_t MAP_STAGE_NORMAL = 1;
constexpr int32_t MAP_STAGE_IRREGULAR = 2;
constexpr int32_t MAP_STAGE_RENEWED = 3;
extern double MAP_LAST_STEP;
extern double MAP_END_VALUE;
extern double MAP_DIRECTION;
extern int32_t MAP_BOUNDARY_PHASE;
extern int32_t MAP_PREVIOUS_BOUNDARY_PHASE;
extern double MAP_PREVIOUS_BOUNDARY_VALUE;
extern int32_t MAP_PARTNER_PRESENT;
extern int32_t MAP_ZERO_COMPONENTS;
extern double MAP_CURRENT;
extern double MAP_END_AT_ENTRY;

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

// The current assemblage: its size, the species carrying the component basis,
// the state of the inner iteration (0 never ran, 1 ran, 2 after the one
// restart of the loop) and the amount below which a constituent is a trace.
extern int32_t NUM_ASSEMBLAGE_PHASES;
extern int32_t NUM_PRESENT_SPECIES;
extern FArray1<int32_t, 1, NSP> PRESENT_SPECIES_LIST;
extern int32_t INNER_ITERATION_STATE;
extern double TRACE_THRESHOLD;

// Candidate solution phases behind the assemblage in ASSEMBLAGE_LIST, in four
// groups A..D.
extern int32_t CANDIDATE_FIRST_POSITION;
extern int32_t CANDIDATE_GROUP_A_END;
extern int32_t CANDIDATE_GROUP_B_END;
extern int32_t CANDIDATE_GROUP_C_END;
extern int32_t CANDIDATE_LAST_POSITION;

// Iteration state of the assemblage in hand.
extern double ITERATION_TOLERANCE;
extern int32_t ITERATION_COUNT;
extern int32_t CONVERGENCE_COUNT;  // -1 solution part open, 0 converged, > 0 later passes
extern FArray1<double, 1, 140> PREVIOUS_POTENTIAL;
extern FArray1<double, 1, NPH> LAST_ADD_DRIVING_FORCE;  // 1e75 = never taken over
extern FArray1<int32_t, 1, NSP> TRACE_INSERT_COUNT;

// Most entries of the assemblage history; entry 0 is a scratch entry.
inline constexpr int MAX_HISTORY = 2500;
// History of the assemblages of one call ('T' present, blank absent; a
// stoichiometric phase index stands for a slot of the stoichiometric order).
extern FArray1<FChar<MAX_PHASES>, 0, MAX_HISTORY> ASSEMBLAGE_HISTORY;

// Enumeration of trial assemblages and the sole carriers of the components.
extern int32_t CANDIDATE_COUNTER;
extern int32_t FIRST_CANDIDATE_PHASE;
extern int32_t CANDIDATE_SINGLES_END;
extern int32_t CANDIDATE_PAIRS_END;
extern int32_t CANDIDATE_TRIPLES_END;
extern FArray1<int32_t, 1, MAX_COMPONENTS> SOLE_CARRIER_STATE;
extern FArray1<int32_t, 1, MAX_COMPONENTS> SOLE_CARRIER_PHASE;
// Last solution phase that vanished from an assemblage (0 none).
extern int32_t LAST_VANISHED_PHASE;

// Equilibrium driver, component basis and initial estimate. Logicals are -1
// (true) or 0.
// Per solution phase: 0 nothing, 1 an extra instance to try in mapping mode,
// 2 tried or removed.
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> INSTANCE_MARK;
// Per phase: takes part in the minimisation / present in the result.
extern FArray1<int32_t, 1, MAX_PHASES> PHASE_ELIGIBLE;
extern FArray1<int32_t, 1, MAX_PHASES> PHASE_PRESENT;
// Per phase: log activity of the phase (per atom for one-species phases);
// -1e6 where it has none.
extern FArray1<double, 1, MAX_PHASES> PHASE_DRIVING_FORCE;
// Per species: ln of the activity at the current potentials; ln 1e-75 none.
extern FArray1<double, 1, NSP> SPECIES_DRIVING_FORCE;
// Per species: largest amount the mass balance of one component allows.
extern FArray1<double, 1, NSP> SPECIES_AMOUNT_BOUND;
extern double LARGEST_BASIS_AMOUNT;
extern double SMALLEST_BASIS_AMOUNT;
extern int32_t NUM_CANDIDATE_PHASES;
extern int32_t MAX_ASSEMBLAGE_PHASES;
// Per species: -1 when it contains a component held at zero by the electron
// constraint.
extern FArray1<int32_t, 1, NSP> ELECTRON_SPECIES_MARK;
// Per species: -1 may become a basis species in the estimate, 0 excluded.
extern FArray1<int32_t, 1, NSP> BASIS_CANDIDATE;
extern FArray1<double, 1, MAX_COMPONENTS> COMPONENT_AMOUNTS_SAVED;
// Copy of COMPONENT_AMOUNTS taken at the start of a full run (the copy of
// the stoichiometry, ASSEMBLAGE_SAVED_STOICHIOMETRY, is declared with the
// phase evaluation, which also uses it).
extern FArray1<double, 1, MAX_COMPONENTS> ASSEMBLAGE_SAVED_AMOUNTS;
// Per solution phase: number of basis species among its constituents.
extern FArray1<int32_t, 1, NPH> PHASE_BASIS_COUNT;
// Bases tried by the initial estimate: 70 fields of 4 characters per record.
inline constexpr int BASIS_HISTORY_RECORDS = 141;
extern FArray1<FChar<280>, 1, BASIS_HISTORY_RECORDS> BASIS_HISTORY;
extern int32_t BASIS_HISTORY_COUNT;
// Species kept out of the basis for the rest of one estimate.
extern int32_t EXCLUDED_BASIS_COUNT;
extern FArray1<int32_t, 1, NSP> EXCLUDED_BASIS_LIST;

// Starting potential of each component for the bounding of undetermined
// component potentials; 1e75 = unknown.
extern FArray1<double, 1, MAX_COMPONENTS> COMPONENT_POTENTIAL_BOUND;
// Species of the stoichiometric phases whose stability limit fixed a component
// potential, in the order the components were fixed. 140 entries: the driver
// appends the floor phases behind the bound entries.
extern FArray1<int32_t, 1, 140> FLOOR_PHASE_LIST;
extern int32_t FLOOR_PHASE_COUNT;
// Un-normalised activity of each constituent at the current potentials
// (for stoichiometric slots: the driving force of the slot's species).
extern FArray1<double, 1, NSP> CONSTITUENT_ACTIVITY;
// Sum over the components of ELEMENT_POTENTIAL(j) * MINIMISER_STOICHIOMETRY(i, j).
extern FArray1<double, 1, NSP> POTENTIAL_SUM;
// ln PHASE_ACTIVITY where the activity search sets it; -1 = failed search.
extern FArray1<double, 1, MAX_PHASES> PHASE_LOG_ACTIVITY;
// Constituents iterated for the phase in hand, in species order.
extern FArray1<int32_t, 1, NSP> FREE_CONSTITUENT;  // logical, -1 true
extern FArray1<int32_t, 1, MAX_CONSTITUENTS> FREE_CONSTITUENT_LIST;
extern int32_t NUM_FREE_CONSTITUENTS;
// Restart bookkeeping of the composition search of phase instances.
extern int32_t RESTART_COUNT;
extern int32_t RESTART_POSITION;
extern int32_t DUPLICATE_TEST_FLAG;  // logical, -1 true
// Copy of ELEMENT_POTENTIAL(FIRST_SOLUTION_ROW..LAST_UNKNOWN_INDEX) kept over
// the stability test of an assemblage that leaves components undetermined.
extern FArray1<double, 1, 140> SAVED_PHASE_VARIABLES;

// Newton system of one step: columns 1..140 the coefficients, column 141 the
// right-hand side.
extern FArray2<double, 1, 140, 1, 141> MINIMISER_MATRIX;
// Present constituents of the assemblage's solution phases (species, row of
// their phase), listed by the full-system assembly.
extern int32_t NUM_ACTIVE_CONSTITUENTS;
extern FArray1<int32_t, 1, MAX_CONSTITUENTS> ACTIVE_CONSTITUENT_SPECIES;
extern FArray1<int32_t, 1, MAX_CONSTITUENTS> ACTIVE_CONSTITUENT_ROW;
// Row layout of the assemblage's system: component rows 1..NUM_COMPONENT_ROWS,
// solution phases FIRST_SOLUTION_ROW..LAST_SOLUTION_ROW, then the
// stoichiometric phases up to LAST_UNKNOWN_INDEX.
extern int32_t NUM_COMPONENT_ROWS;
extern int32_t FIRST_SOLUTION_ROW;
extern int32_t LAST_SOLUTION_ROW;
extern int32_t LAST_UNKNOWN_INDEX;
// Stoichiometric phases of the assemblage, by species.
extern int32_t NUM_PURE_ASSEMBLAGE;
extern FArray1<int32_t, 1, 140> PURE_ASSEMBLAGE_LIST;
// Species standing for each minimiser component (-1 not chosen, 0 absent).
extern FArray1<int32_t, 1, MAX_COMPONENTS> BASIS_SPECIES;

}  // namespace thermocore
