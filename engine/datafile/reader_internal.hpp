// Shared state of the data-file reader's own files.
#pragma once

#include <cstdint>

namespace thermocore {

// Highest flat range and function-sum row and reference written in this
// load (the extents a later load clears).
void reader_note_ranges(int32_t last_range);
void reader_note_function_sum(int32_t last_row, int32_t reference);
int32_t reader_ranges_high_water();
int32_t reader_function_sum_rows_high_water();
int32_t reader_function_sum_refs_high_water();
void reader_reset_high_water();

// Gibbs-energy rows read under a term list of entries 1..6 that is not the
// standard one are put into standard column order as they are read.
void reader_set_row_normalisation(bool on);
bool reader_row_normalisation();

}  // namespace thermocore

namespace thermocore {

// SET_UP_SPECIES_RANGES with the cases the tables cannot hold refused (more
// than 20 breakpoints, a seventh extra term, function rows beyond the table).
bool set_up_species_ranges_checked(int32_t s);

}  // namespace thermocore
