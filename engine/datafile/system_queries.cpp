// Phases and phase constituents of the loaded system: counts, names, model,
// stoichiometry, charge, and the name lookup behind every routine that takes
// a name.
#include <algorithm>
#include <string_view>

#include "datafile/datafile.hpp"
#include "engine_state.hpp"
#include "frame.hpp"
#include "helpers.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "thermocore.h"

namespace thermocore {

namespace {

// Species of a caller's constituent (0 after message 402 or 403).
int32_t checked_constituent(int32_t ph, int32_t pc, int32_t* ERR) {
    // The phase comes first because the species range depends on its internal index. Each check
    // reports its own failure, so a 0 is passed on without a second message.
    const int32_t q = checked_phase(ph, *ERR);
    if (q == 0) return 0;
    return checked_species(q, pc, *ERR);
}

}  // namespace

// Turns a caller's phase number into an internal index by adding the offset; with an offset of 1,
// phase 3 becomes index 4. The sum is formed in 64 bits so that an extreme number cannot wrap
// round into the valid range. The message carries the caller's number, not the shifted one.
int32_t checked_phase(int32_t ph, int32_t& err) {
    const int64_t q = static_cast<int64_t>(ph) + PHASE_INDEX_OFFSET;
    if (q < FIRST_PHASE_INDEX || q > LAST_PHASE_INDEX) {
        REPORT_MESSAGE(402, " ", 1, ph, err);
        return 0;
    }
    return static_cast<int32_t>(q);
}

// Adds to checked_phase the demand that a solution phase has a first constituent. A stoichiometric
// phase passes at once, since its single species stands for it.
int32_t checked_phase_with_constituents(int32_t ph, int32_t& err) {
    const int32_t q = checked_phase(ph, err);
    if (q == 0) return 0;
    if (q <= NUM_SOLUTION_PHASES) {
        const int32_t s = PHASE_OFFSET(q) + 1;
        if (s < PHASE_FIRST(q) || s > PHASE_LAST(q)) {
            REPORT_MESSAGE(403, " ", 1, 1, err);
            return 0;
        }
    }
    return q;
}

// A stoichiometric phase returns its one species whatever pc is. For a solution phase pc counts
// from the offset: with offset 40 and last species 45, pc 5 gives 45 and pc 6 gives message 403.
int32_t checked_species(int32_t q, int32_t pc, int32_t& err) {
    if (q > NUM_SOLUTION_PHASES) return PURE_PHASE_SPECIES(q);
    const int64_t s = static_cast<int64_t>(PHASE_OFFSET(q)) + pc;
    if (s < PHASE_FIRST(q) || s > PHASE_LAST(q)) {
        REPORT_MESSAGE(403, " ", 1, pc, err);
        return 0;
    }
    return static_cast<int32_t>(s);
}

// Makes no checks: a solution phase without constituents would yield last below first, which is
// why TQINPC calls checked_phase_with_constituents beforehand.
void phase_constituent_range(int32_t q, int32_t& first, int32_t& last) {
    if (q <= NUM_SOLUTION_PHASES) {
        first = PHASE_OFFSET(q) + 1;
        last = PHASE_LAST(q);
    } else {
        first = last = PURE_PHASE_SPECIES(q);
    }
}

// Drops leading blanks and measures the rest without trailing ones. The result in work is a view
// into the shared NAME_WORK, so it holds only until the next lookup overwrites that buffer.
bool lookup_work_name(std::string_view name, std::string_view& work, int32_t& n, int32_t& err) {
    std::size_t p = 0;
    while (p < name.size() && name[p] == ' ') ++p;
    NAME_WORK.assign(name.substr(p));
    n = TRIMMED_LENGTH(NAME_WORK.view());
    work = NAME_WORK.view().substr(0, static_cast<std::size_t>(n));
    // Phase and species names are given out with at most 27 characters after their leading blank,
    // so a longer name is refused before any search.
    if (n > 27) {
        REPORT_MESSAGE(301, work, n, 0, err);
        return false;
    }
    return true;
}

// A positive first searches species first to last and returns the position within that range;
// otherwise phases are searched and last is ignored. The index stays unchanged when the name is
// too long and becomes 0 when nothing fits.
void LOOKUP_NAME(int32_t& index, std::string_view name, int32_t first, int32_t last, int32_t& err) {
    err = 0;
    std::string_view work;
    int32_t n = 0;
    if (!lookup_work_name(name, work, n, err)) return;
    index = 0;
    int32_t fits = 0;
    if (first > 0) {
        // Names compare in their first 28 characters (work has at most 27).
        const int32_t i = find_abbreviated(
            std::max(first, 1), std::min(last, NSP), work,
            [](int32_t k) { return SPECIES_NAMES(k).view().substr(0, 28); },
            [](int32_t k) { return SPECIES_NAME_LENGTH(k); }, fits);
        if (i != 0) {
            // Positions count from 1: with first 41, species 43 gives index 3.
            index = i - first + 1;
            return;
        }
        // An ambiguous name takes precedence. After that the range itself tells what was sought:
        // one ending before the system components gets 304, one starting at the first species 306,
        // and the remaining ranges 305.
        if (fits > 1) REPORT_MESSAGE(302, work, n, 0, err);
        else if (last < FIRST_COMPONENT_INDEX) REPORT_MESSAGE(304, work, n, 0, err);
        else if (first <= 1) REPORT_MESSAGE(306, work, n, 0, err);
        else REPORT_MESSAGE(305, work, n, 0, err);
        return;
    }
    // The search starts just past the offset, so the index it returns is a phase number that
    // checked_phase accepts.
    const int32_t q = find_abbreviated(
        std::max(PHASE_INDEX_OFFSET + 1, 1), std::min(LAST_PHASE_INDEX, MAX_PHASES), work,
        [](int32_t k) { return PHASE_NAMES(k).view(); }, [](int32_t k) { return PHASE_NAME_LENGTH(k); }, fits);
    if (q != 0) {
        index = q - PHASE_INDEX_OFFSET;
        return;
    }
    REPORT_MESSAGE(fits > 1 ? 302 : 303, work, n, 0, err);
}

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQMODL(int32_t* PH, char* MODEL, int64_t MODEL_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQMODL", ERR, true)) return;
        const int32_t q = checked_phase_with_constituents(*PH, *ERR);
        if (q == 0) return;
        // Model codes are stored with a leading blank, as in " SUBI ", so the five characters
        // after it are returned.
        if (q <= NUM_SOLUTION_PHASES) copy_to_field(MODEL, MODEL_len, MODEL_CODE(q).view().substr(1, 5));
        else copy_to_field(MODEL, MODEL_len, "PURE");
    });
}

void TQINP(const char* NAME, int64_t NAME_len, int32_t* PH, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQINP", ERR, true)) return;
        // The zero range selects the phase search in LOOKUP_NAME.
        LOOKUP_NAME(*PH, field_view(NAME, NAME_len), 0, 0, *ERR);
    });
}

void TQGNP(int32_t* PH, char* NAME, int64_t NAME_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQGNP", ERR, true)) return;
        const int32_t q = checked_phase_with_constituents(*PH, *ERR);
        if (q == 0) return;
        copy_to_field(NAME, NAME_len, PHASE_NAMES(q).view().substr(1, 27));
    });
}

void TQNOP(int32_t* N, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQNOP", ERR, true)) return;
        *N = LAST_PHASE_INDEX - PHASE_INDEX_OFFSET;
    });
}

void TQINPC(const char* NAME, int64_t NAME_len, int32_t* PH, int32_t* PC, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQINPC", ERR, true)) return;
        const int32_t q = checked_phase_with_constituents(*PH, *ERR);
        if (q == 0) return;
        int32_t first, last;
        // The range starts at constituent 1, so the position found is the constituent number that
        // checked_species takes; a stoichiometric phase can only give 1.
        phase_constituent_range(q, first, last);
        LOOKUP_NAME(*PC, field_view(NAME, NAME_len), first, last, *ERR);
    });
}

void TQGNPC(int32_t* PH, int32_t* PC, char* NAME, int64_t NAME_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQGNPC", ERR, true)) return;
        const int32_t s = checked_constituent(*PH, *PC, ERR);
        if (s == 0) return;
        copy_to_field(NAME, NAME_len, SPECIES_NAMES(s).view().substr(1, 27));
    });
}

// FLAG becomes 0 when the species' display text begins with '1', and 1 for any other first
// character.
void TQPCIS(int32_t* PH, int32_t* PC, int32_t* FLAG, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQPCIS", ERR, true)) return;
        const int32_t s = checked_constituent(*PH, *PC, ERR);
        if (s == 0) return;
        *FLAG = SPECIES_DISPLAY_TEXT(s).at(1) == '1' ? 0 : 1;
    });
}

void TQNOPC(int32_t* PH, int32_t* N, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQNOPC", ERR, true)) return;
        const int32_t q = checked_phase_with_constituents(*PH, *ERR);
        if (q == 0) return;
        *N = q <= NUM_SOLUTION_PHASES ? PHASE_LAST(q) - PHASE_OFFSET(q) : 1;
    });
}

void TQSTPC(int32_t* PH, int32_t* PC, double* STOI, double* WMASS, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQSTPC", ERR, true)) return;
        const int32_t s = checked_constituent(*PH, *PC, ERR);
        if (s == 0) return;
        // The caller's array must have room for NUM_ELEMENTS values; element 1 goes to its first
        // entry.
        for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) STOI[e - 1] = STOICHIOMETRY(s, e);
        *WMASS = AMOUNT_UNIT_MASS(s);
    });
}

// The charge has three sources: zero for a stoichiometric phase, the stored value when the fifth
// character of the model code is 'Z', and otherwise the constituent's content of the phase's own
// electron component, named e(phase).
void TQCHAR(int32_t* PH, int32_t* PC, double* CHARGE, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQCHAR", ERR, true)) return;
        const int32_t s = checked_constituent(*PH, *PC, ERR);
        if (s == 0) return;
        // The phase number has already passed checked_phase, so this sum stays within the valid
        // indices.
        const int32_t q = *PH + PHASE_INDEX_OFFSET;
        if (q > NUM_SOLUTION_PHASES) {
            *CHARGE = 0.0;
        } else if (MODEL_CODE(q).at(5) == 'Z') {
            *CHARGE = CONSTITUENT_CHARGE(s);
        } else {
            double charge = 0.0;
            FChar<31> ename;
            // The comparison below covers the whole field, so the characters behind the closing
            // bracket must be blanks.
            ename.blank();
            // At most 21 characters of the phase name are used; with the blank, "e(" and ")" that
            // makes 25, the width of a component name. A phase stored as " SLAG" with length 5
            // gives m = 4 and the name " e(SLAG)".
            const int32_t m = std::min(PHASE_NAME_LENGTH(q), 22) - 1;
            int32_t n = 0;
            ename.c[n++] = ' ';
            ename.c[n++] = 'e';
            ename.c[n++] = '(';
            for (int32_t i = 2; i <= m + 1; ++i) ename.c[n++] = PHASE_NAMES(q).at(i);
            ename.c[n] = ')';
            // Component k belongs to stoichiometry column k - NUM_SPECIES. If no component carries
            // the name, the charge stays 0.
            for (int32_t k = FIRST_COMPONENT_INDEX; k <= LAST_COMPONENT_INDEX; ++k) {
                if (SPECIES_NAMES(k).view() == ename.view()) {
                    // Electrons are negative, hence the sign: a coefficient of -2 means two
                    // electrons missing and gives a charge of +2.
                    charge = -STOICHIOMETRY(s, k - NUM_SPECIES);
                    break;
                }
            }
            *CHARGE = charge;
        }
    });
}

}  // extern "C"
