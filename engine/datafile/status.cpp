// Status of phases and phase constituents: ENTERED, DORMANT or ELIMINATED.
// A species' status is one character kept twice, in CONSTITUENT_STATUS and
// in position 29 of its name field: " ", "!", "#" for ordinary constituents,
// "+", "-", "?" for those read with a marker and for species that follow
// others (pairs, quadruplets, species beyond the basic constituents).
#include <algorithm>
#include <string_view>

#include "datafile/datafile.hpp"
#include "engine_state.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "options.hpp"
#include "thermocore.h"

namespace thermocore {

namespace {

bool entered(char c) { return c == ' ' || c == '+'; }
bool dormant(char c) { return c == '!' || c == '-'; }

std::string_view status_word(char c) {
    if (entered(c)) return "ENTERED";
    if (dormant(c)) return "DORMANT";
    return "ELIMINATED";
}

// The counterpart of a status character in the second set.
char second_set(char c) {
    if (c == ' ') return '+';
    if (c == '!') return '-';
    return '?';
}

void set_status(int32_t s, char c) {
    CONSTITUENT_STATUS(s) = c;
    SPECIES_NAMES(s).at(29) = c;
}

// Sets species s to c when its status differs; answers whether it did.
bool change_status(int32_t s, char c) {
    if (SPECIES_NAMES(s).at(29) == c) return false;
    set_status(s, c);
    return true;
}

// Pairs and quadruplets of a SUBG or SUBQ phase follow their members: a
// species with an eliminated member is eliminated, one with a dormant
// member dormant; otherwise it keeps its status.
char member_status(int32_t k, int32_t c) {
    const int32_t m = QUADRUPLET_MEMBER_SPECIES(k, c);
    return m >= 1 && m <= NSP ? CONSTITUENT_STATUS(m) : ' ';
}

void follow_members(int32_t q) {
    for (int32_t k = PHASE_LAST(q) + 1; k <= std::min(PAIR_SPECIES_LAST(q), PHASE_END(q)); ++k) {
        const char a = member_status(k, 1);
        const char b = member_status(k, 3);
        if (a == '#' || b == '#') set_status(k, '#');
        else if (a == '!' || b == '!') set_status(k, '!');
    }
    for (int32_t k = std::max(PAIR_SPECIES_LAST(q), PHASE_LAST(q)) + 1; k <= PHASE_END(q); ++k) {
        for (int32_t c = 1; c <= 4; ++c) {
            const char m = member_status(k, c);
            if (m == '#') set_status(k, '#');
            else if (m == '!' && CONSTITUENT_STATUS(k) != '#') set_status(k, '!');
        }
    }
}

}  // namespace

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQGSP(int32_t* PH, char* STATUS, int64_t STATUS_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQGSP", ERR, true)) return;
        const int32_t q = checked_phase_with_constituents(*PH, *ERR);
        if (q == 0) return;
        int32_t first, last;
        phase_constituent_range(q, first, last);
        bool any_entered = false, any_dormant = false;
        for (int32_t s = first; s <= last; ++s) {
            any_entered = any_entered || entered(CONSTITUENT_STATUS(s));
            any_dormant = any_dormant || dormant(CONSTITUENT_STATUS(s));
        }
        copy_to_field(STATUS, STATUS_len, any_entered ? "ENTERED" : any_dormant ? "DORMANT" : "ELIMINATED");
    });
}

void TQCSP(int32_t* PH, const char* STATUS, int64_t STATUS_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQCSP", ERR, true)) return;
        const int32_t q = checked_phase_with_constituents(*PH, *ERR);
        if (q == 0) return;
        PARSE_OPTION_KEYWORD(3, field_view(STATUS, STATUS_len), *ERR);
        if (*ERR != 0) return;
        const char c = REQUESTED_STATUS_CHAR;
        if (q > NUM_SOLUTION_PHASES) {
            if (change_status(PURE_PHASE_SPECIES(q), c)) PREVIOUS_CALCULATION = 1;
            return;
        }
        const bool bdef = MODEL_CODE(q).view() == " BDEF ";
        for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i) {
            if (bdef && i == PHASE_FIRST(q) + 2) continue;
            const char ci = (SPECIES_MODEL_FLAGS(i) & 1) == 0 ? second_set(c) : c;
            if (change_status(i, ci)) PREVIOUS_CALCULATION = 1;
        }
    });
}

void TQGSPC(int32_t* PH, int32_t* PC, char* STATUS, int64_t STATUS_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQGSPC", ERR, true)) return;
        const int32_t q = checked_phase(*PH, *ERR);
        if (q == 0) return;
        const int32_t s = checked_species(q, *PC, *ERR);
        if (s == 0) return;
        copy_to_field(STATUS, STATUS_len, status_word(CONSTITUENT_STATUS(s)));
    });
}

void TQCSPC(int32_t* PH, int32_t* PC, const char* STATUS, int64_t STATUS_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQCSPC", ERR, true)) return;
        const int32_t q = checked_phase(*PH, *ERR);
        if (q == 0) return;
        const int32_t s = checked_species(q, *PC, *ERR);
        if (s == 0) return;
        PARSE_OPTION_KEYWORD(3, field_view(STATUS, STATUS_len), *ERR);
        if (*ERR != 0) return;
        const bool solution = q <= NUM_SOLUTION_PHASES;
        if (solution && (MODEL_CODE(q).view() == " BDEF " || MODEL_CODE(q).view() == " SUBS ")) {
            FChar<57> text = SPECIES_DISPLAY_TEXT(s);
            text.at(1) = ' ';
            const int32_t n = std::clamp(SPECIES_DISPLAY_LENGTH(s), 1, 57);
            REPORT_MESSAGE(309, text.view().substr(0, static_cast<std::size_t>(n)), n, 0, *ERR);
            return;
        }
        if (solution && s > PHASE_LAST_BASIC(q)) REQUESTED_STATUS_CHAR = second_set(REQUESTED_STATUS_CHAR);
        const char c = REQUESTED_STATUS_CHAR;
        if (change_status(s, c)) PREVIOUS_CALCULATION = 1;
        if (!solution) return;
        if ((PHASE_FLAGS(q, 3) & 1) != 0) follow_members(q);
        const int32_t copies = std::min(PHASE_COPY_COUNT(q), 2);
        for (int32_t j = 1; j <= copies; ++j) {
            const int32_t r = PHASE_COPY(q, j);
            if (r < 1 || r > NUM_SOLUTION_PHASES) continue;
            const int32_t t = PHASE_FIRST(r) + (s - PHASE_FIRST(q));
            if (t <= PHASE_END(r)) change_status(t, c);
            // The copy's pairs and quadruplets follow its members as the
            // phase's own do, so the two stay alike.
            if ((PHASE_FLAGS(r, 3) & 1) != 0) follow_members(r);
        }
    });
}

}  // extern "C"
