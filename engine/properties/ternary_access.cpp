// Ternary exceptions of a solution phase: how many (TQNEXC) and one of them
// (TQEKTM).
#include <algorithm>

#include "datafile/datafile.hpp"
#include "engine_state.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "thermocore.h"

namespace thermocore {

namespace {

// Answers two exported queries about the ternary entries of a solution phase: how many there are,
// and what one of them holds. Phase p owns the rows TERNARY_FIRST(p) to TERNARY_LAST(p) of the
// shared ternary tables, and an inverted range counts as 0. Both queries check the call and the
// phase index before they write an output, and TQEKTM bounds its entry index by the same count
// that TQNEXC reports.
int32_t exception_count(int32_t p) { return std::max(TERNARY_LAST(p) - TERNARY_FIRST(p) + 1, 0); }

// Characters 2 to 5 of a method code read as one integer field of width 4:
// blanks are ignored, anything that is not a number gives 0.
int32_t method_number(const FChar<5>& code) {
    int32_t value = 0, sign = 1;
    bool digits = false;
    for (int i = 2; i <= 5; ++i) {
        const char c = code.at(i);
        if (c == ' ' || c == '\0') continue;
        // A sign is taken until the first digit: " -12" gives -12, while "1-2" falls through to 0.
        if ((c == '-' || c == '+') && !digits) {
            sign = c == '-' ? -1 : 1;
        } else if (c >= '0' && c <= '9') {
            value = 10 * value + (c - '0');
            digits = true;
        } else {
            return 0;
        }
    }
    return sign * value;
}

}  // namespace

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQNEXC(int32_t* INDEXP, int32_t* NEXC, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQNEXC", ERR, true)) return;
        const int32_t p = checked_phase_with_constituents(*INDEXP, *ERR);
        if (p == 0) return;
        *NEXC = p <= NUM_SOLUTION_PHASES ? exception_count(p) : 0;
    });
}

void TQEKTM(int32_t* INDEXP, int32_t* INDEXE, int32_t* INDEXN, int32_t* INDEXT, int32_t* INDEXA, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQEKTM", ERR, true)) return;
        const int32_t p = checked_phase_with_constituents(*INDEXP, *ERR);
        if (p == 0) return;
        if (p > NUM_SOLUTION_PHASES) {
            REPORT_MESSAGE(402, " ", 1, *INDEXP, *ERR);
            return;
        }
        if (*INDEXE < 1 || *INDEXE > exception_count(p)) {
            REPORT_MESSAGE(1022, " ", 1, *INDEXE, *ERR);
            return;
        }
        // INDEXE counts from 1 within the phase: with TERNARY_FIRST(p) = 5, index 2 is row 6.
        const int32_t e = TERNARY_FIRST(p) + *INDEXE - 1;
        // INDEXN needs room for four values, INDEXT and INDEXA for three.
        for (int j = 1; j <= 3; ++j) INDEXN[j - 1] = TERNARY_RAW(e, j);
        INDEXN[3] = TERNARY_NEXT(e);
        for (int j = 1; j <= 3; ++j) {
            const FChar<5>& code = TERNARY_METHOD(e, j);
            const char c = code.at(1);
            if (c == 'K') {
                INDEXT[j - 1] = 1;
                INDEXA[j - 1] = -1;
            } else if (c == 'M') {
                INDEXT[j - 1] = 2;
                INDEXA[j - 1] = -1;
            } else {
                // INDEXA is -1 for K and M, which a numeric code can also give, so INDEXT must be
                // read first.
                INDEXT[j - 1] = 3;
                INDEXA[j - 1] = method_number(code);
            }
        }
    });
}

}  // extern "C"
