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

// Index checks of the routines that take a caller's phase and constituent.
// checked_phase: the internal phase index, or 0 after message 402.
// checked_phase_with_constituents: the same, and a solution phase must have
// constituents (0 after message 403 with the value 1).
// checked_species: the species of constituent pc of checked phase q (a
// stoichiometric phase's own species whatever pc), or 0 after message 403.
int32_t checked_phase(int32_t ph, int32_t& err);
int32_t checked_phase_with_constituents(int32_t ph, int32_t& err);
int32_t checked_species(int32_t q, int32_t pc, int32_t& err);

// The species of phase q's constituents, first..last (a stoichiometric
// phase: its own species).
void phase_constituent_range(int32_t q, int32_t& first, int32_t& last);

// The name a lookup compares: the caller's name without leading blanks, in
// NAME_WORK, and its first n characters as work (n = its length without
// trailing blanks, at least 1). False after message 301 when n > 27.
bool lookup_work_name(std::string_view name, std::string_view& work, int32_t& n, int32_t& err);

// Search of entries lo..hi by the work name of a lookup: the entry whose
// name (from its column 2 on, length(k) - 1 characters) is work, else the one
// entry whose name begins with work, entries of equal names counting once.
// 0 when there is none or more than one; fits is then their number.
template <class Name, class Length>
int32_t find_abbreviated(int32_t lo, int32_t hi, std::string_view work, Name name, Length length, int32_t& fits) {
    const auto n = static_cast<int32_t>(work.size());
    int32_t fit = 0;
    fits = 0;
    for (int32_t k = lo; k <= hi; ++k) {
        if (name(k).substr(1, work.size()) != work) continue;
        if (length(k) - 1 == n) return k;
        if (fits == 0 || name(k) != name(fit)) {
            ++fits;
            fit = k;
        }
    }
    return fits == 1 ? fit : 0;
}

// Finds a phase (first <= 0) or a species of first..last by a name or an
// unambiguous leading part of one; reports 301..306 itself.
void LOOKUP_NAME(int32_t& index, std::string_view name, int32_t first, int32_t last, int32_t& err);

}  // namespace thermocore
