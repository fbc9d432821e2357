// Reading and changing the thermodynamic data of a loaded text data-file:
// constituent data, named functions and function sums, excess parameters and
// ternary exceptions. The exported routines are declared in thermocore.h;
// this header holds what other engine code may call.
#pragma once

#include <cstdint>

namespace thermocore {

// --- Index helpers -----------------------------------------------------------

// P := INDEXP + PHASE_INDEX_OFFSET (message 402 outside the phases in use);
// S := the stoichiometric phase's species, or constituent INDEXC of a solution
// phase (message 403 outside PHASE_FIRST..PHASE_LAST). err is left as it was
// when all is well.
void CHECK_PHASE_CONSTITUENT_INDEX(int32_t INDEXP, int32_t INDEXC, int32_t& P, int32_t& S, int32_t& err);

// P := INDEXP + PHASE_INDEX_OFFSET (402); INDEXS a sublattice of the phase
// (406) and INDEXC a member of it (407); a stoichiometric phase has one of
// each. err is left as it was when all is well.
void CHECK_APAR_INDICES(int32_t INDEXP, int32_t INDEXS, int32_t INDEXC, int32_t& P, int32_t& err);

// --- Excess parameters ---------------------------------------------------------

// Interactions of solution phase p, kind 1 (Gibbs rows) or 2 (magnetic
// rows), in row order: the first row of interaction x and its row count, or
// false when the phase has fewer than x interactions. count_interactions
// answers their number.
bool find_interaction(int32_t p, int32_t kind, int32_t x, int32_t& first_row, int32_t& rows);
int32_t count_interactions(int32_t p, int32_t kind);

// The text of the interaction that starts at row t of phase p (kind 1 Gibbs,
// 2 magnetic) in LINE_BUFFER, its length in PARAMETER_TEXT_LENGTH; the
// interaction's number is taken from PARAMETER_NUMBER.
void LIST_EXCESS_PARAMETERS(int32_t p, int32_t t, int32_t kind);

// Writes v into LINE_BUFFER at column c in the fewest characters (at most
// five; asterisks when it does not fit); a wider value moves the rest of the
// line right by the extra characters, which INSERTED_EXTRA_WIDTH reports.
void WRITE_INT_AT_COLUMN(int32_t c, int32_t v);


// --- Gibbs-energy data ---------------------------------------------------------

// Puts the rows of every species into standard column order when the term
// list of the data-file is not the standard one and can be (the list then
// becomes 1..6). False when the list holds entries (0, 7, 8) that have no
// standard column: the rows stay in list order.
bool ensure_standard_column_order();

// Sums the Gibbs ranges and the molar volume again, from the current function
// tables and pre-factors as the loader summed them: of every constituent
// whose Gibbs sum uses named function k, of every constituent whose volume
// sum uses volume reference k, or of species s alone.
void rebuild_function_sums_of_function(int32_t k);
void rebuild_function_sums_of_volume_reference(int32_t k);
void rebuild_function_sum_species(int32_t s);

// Number of entries of the volume sum of species s that the loader read
// (none when its Gibbs energy is not a function sum).
int32_t volume_sum_count(int32_t s);

}  // namespace thermocore
