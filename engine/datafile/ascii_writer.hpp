// Writing the loaded system as a text data-file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace thermocore {

// Writes the loaded system from the title to the last phase record on unit
// 11, which must be open for formatted output. Answers the status of the
// first write that failed (0 when every record was written).
int32_t WRITE_ASCII_DATA_FILE();

// True when a value of the last file written did not fit its field (it was
// written as asterisks); `where` then names the constituent or phase whose
// record held it, or "System" for the records before the phases.
bool WRITTEN_FIELD_OVERFLOWED(std::string& where);

// name copied into result (blank-padded or cut to 29), with every blank, tab
// and "/" from the second character to the last non-blank one made "_".
void MAKE_FUNCTION_NAME(char* result, std::string_view name);

// Line layout of the stoichiometry line of species s: mode 1 (no charge),
// mode 2 (charge) or the number of the first element of a continuation line
// (7, 14, ...). result receives 75 characters.
void BUILD_STOICHIOMETRY_FORMAT(char* result, int32_t s, int32_t mode);

// A stored heat-capacity exponent back in file form (99 gives -1).
double UNSHIFT_EXPONENT(double x);

// Stages (mode 1 or 2) the ranges of named function k into the Gibbs-data
// range slots 1..n of species slot k, or restores them (mode 3).
void STAGE_FUNCTION_RANGES(int32_t k, int32_t mode);

}  // namespace thermocore
