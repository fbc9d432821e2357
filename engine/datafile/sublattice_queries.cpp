// Sublattices of a phase: their number, the members of one sublattice, a
// member's name, and a member's index by (abbreviated) name. A phase without
// sublattices has one that holds its constituents; a stoichiometric phase
// has one whose only member is the phase itself.
#include <algorithm>
#include <string_view>

#include "datafile/datafile.hpp"
#include "engine_state.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "thermocore.h"

namespace thermocore {

namespace {

// Solution phases hold the lower phase indices and stoichiometric phases follow them, so this one
// comparison tells the two kinds apart.
bool is_solution(int32_t q) { return q <= NUM_SOLUTION_PHASES; }
// Flag column 4 selects the source of names and counts in the routines below: the sublattice
// tables when it is nonzero, the phase's own constituents when it is zero.
bool has_sublattices(int32_t q) { return PHASE_FLAGS(q, 4) != 0; }

// Sublattice check of TQNOLC, TQGNLC and TQINLC: 406 for a sublattice the
// phase does not have; for a solution phase 407 when it has no members.
bool sublattice_ok(int32_t q, int32_t s, bool need_members, int32_t* ERR) {
    if (!is_solution(q)) {
        if (s != 1) {
            REPORT_MESSAGE(406, " ", 1, s, *ERR);
            return false;
        }
        return true;
    }
    // The table width caps the phase's own count because s becomes a column subscript right after
    // this test.
    if (s < 1 || s > std::min(NUM_SUBLATTICES(q), MAX_SUBLATTICES)) {
        REPORT_MESSAGE(406, " ", 1, s, *ERR);
        return false;
    }
    // TQGNLC passes false here: with a count of 0 its own range test on LC refuses every index and
    // reports the caller's LC instead of 1.
    if (need_members && SUBLATTICE_NCON(q, s) < 1) {
        REPORT_MESSAGE(407, " ", 1, 1, *ERR);
        return false;
    }
    return true;
}

}  // namespace

// The phase q is an internal index and s a sublattice it has; neither is checked again here, so
// callers run checked_phase and sublattice_ok first.
void LOOKUP_SUBLATTICE_CONSTITUENT(int32_t& index, std::string_view name, int32_t q, int32_t s, int32_t& err) {
    std::string_view work;
    int32_t n = 0;
    if (!lookup_work_name(name, work, n, err)) return;
    // A name refused above leaves the caller's index as it was; from here on a failed search
    // returns 0.
    index = 0;
    // Phases without sublattices answer with their constituents' names, as
    // TQGNLC gives them.
    const bool members = has_sublattices(q);
    const int32_t off = PHASE_OFFSET(q);
    const int32_t last = members ? SITE_LAST(q, s) : PHASE_LAST(q);
    // Species names are cut to 25 characters, the width of a member name, so both sources compare
    // over the same length.
    auto field = [&](int32_t k) {
        return members ? SUBLATTICE_NAMES(k, s).view() : SPECIES_NAMES(k).view().substr(0, 25);
    };
    auto length = [&](int32_t k) { return members ? SUBLATTICE_NAME_LENGTH(k, s) : SPECIES_NAME_LENGTH(k); };
    int32_t fits = 0;
    // The search runs over table rows, and subtracting the offset turns a row into a member index:
    // with an offset of 40, row 43 is member 3.
    const int32_t k = find_abbreviated(off + 1, std::min(last, MAX_CONSTITUENTS), work, field, length, fits);
    if (k != 0) {
        index = k - off;
        return;
    }
    REPORT_MESSAGE(fits > 1 ? 302 : 311, work, n, 0, err);
}

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQNOSL(int32_t* PH, int32_t* NSL, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQNOSL", ERR, true)) return;
        const int32_t q = checked_phase(*PH, *ERR);
        if (q == 0) return;
        if (!is_solution(q)) {
            *NSL = 1;
            return;
        }
        // READ_SUBLATTICE_RECORDS sets the count to 0 when it refuses a phase's records, and such
        // a phase ends here with 406.
        if (NUM_SUBLATTICES(q) < 1) {
            REPORT_MESSAGE(406, " ", 1, 1, *ERR);
            return;
        }
        if (SUBLATTICE_NCON(q, 1) < 1) {
            REPORT_MESSAGE(407, " ", 1, 1, *ERR);
            return;
        }
        *NSL = has_sublattices(q) ? NUM_SUBLATTICES(q) : 1;
    });
}

void TQNOLC(int32_t* PH, int32_t* SL, int32_t* N, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQNOLC", ERR, true)) return;
        const int32_t q = checked_phase(*PH, *ERR);
        // A zero q must stop the condition first, because sublattice_ok uses q as a table
        // subscript.
        if (q == 0 || !sublattice_ok(q, *SL, true, ERR)) return;
        if (!is_solution(q)) *N = 1;
        else *N = has_sublattices(q) ? SUBLATTICE_NCON(q, *SL) : PHASE_CONSTITUENT_COUNT(q);
    });
}

void TQGNLC(int32_t* PH, int32_t* SL, int32_t* LC, char* NAME, int64_t NAME_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQGNLC", ERR, true)) return;
        const int32_t q = checked_phase(*PH, *ERR);
        if (q == 0 || !sublattice_ok(q, *SL, false, ERR)) return;
        if (!is_solution(q)) {
            if (*LC != 1) {
                REPORT_MESSAGE(407, " ", 1, *LC, *ERR);
                return;
            }
            // Stored names begin with a blank, so the copy starts at the second character.
            copy_to_field(NAME, NAME_len, PHASE_NAMES(q).view().substr(1, 27));
            return;
        }
        if (*LC < 1 || *LC > SUBLATTICE_NCON(q, *SL)) {
            REPORT_MESSAGE(407, " ", 1, *LC, *ERR);
            return;
        }
        const int32_t k = PHASE_OFFSET(q) + *LC;
        if (has_sublattices(q)) copy_to_field(NAME, NAME_len, SUBLATTICE_NAMES(k, *SL).view().substr(1, 24));
        else copy_to_field(NAME, NAME_len, SPECIES_NAMES(k).view().substr(1, 24));
    });
}

void TQINLC(const char* NAME, int64_t NAME_len, int32_t* PH, int32_t* SL, int32_t* LC, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQINLC", ERR, true)) return;
        const int32_t q = checked_phase(*PH, *ERR);
        if (q == 0 || !sublattice_ok(q, *SL, true, ERR)) return;
        if (!is_solution(q)) {
            LOOKUP_NAME(*PH, field_view(NAME, NAME_len), 0, 0, *ERR);
            if (*ERR == 0) *LC = 1;
            return;
        }
        LOOKUP_SUBLATTICE_CONSTITUENT(*LC, field_view(NAME, NAME_len), q, *SL, *ERR);
    });
}

}  // extern "C"
