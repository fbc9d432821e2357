// The data-file reader and the name lookup: what other subsystems call.
#pragma once

#include <cstdint>
#include <string_view>

namespace thermocore {

// Reads one thermochemical data-file from UNIT into the system description,
// in the variant DATAFILE_KIND names. The caller sets LIBRARY_STATE to 2
// first; it stays 2 on success, -1 when the title cannot be read, -2 for any
// later failure (the FAILED_... indicators then name the item).
void READ_DATA_FILE(int32_t UNIT);

// The phase records of the data-file (solution phases, then the
// stoichiometric phases); LIBRARY_STATE -2 on failure.
void READ_PHASE_RECORDS(int32_t UNIT);

// Gibbs-energy ranges of species s: read from the file (RANGES_USED 0 on
// failure) or assembled from named functions.
void READ_SPECIES_GIBBS_DATA(int32_t s, int32_t UNIT);
void SET_UP_SPECIES_RANGES(int32_t s);

// The species' Gibbs energy refers to named functions of the function block.
bool HAS_FUNCTION_DATA(int32_t s);

// Finds a phase (first <= 0) or a species of first..last by a name or an
// unambiguous leading part of one; reports 301..306 itself.
void LOOKUP_NAME(int32_t& index, std::string_view name, int32_t first, int32_t last, int32_t& err);

}  // namespace thermocore
