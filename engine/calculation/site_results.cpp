// Site fractions, pair and quadruplet fractions and standard-state
// properties of single constituents: TQGTLC, TQBOND, TQGDPC. The first two
// read what the last evaluation left and need no valid result; TQGDPC needs
// only loaded data.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

#include "engine_state.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "models/phase_properties.hpp"
#include "exported_guard.hpp"
#include "options.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

// Internal phase of the caller's phase number; 402 outside the phases in use.
bool find_phase(int32_t indexp, int32_t& p, int32_t& err) {
    const int64_t q = static_cast<int64_t>(indexp) + PHASE_INDEX_OFFSET;
    if (q < FIRST_PHASE_INDEX || q > LAST_PHASE_INDEX) {
        REPORT_MESSAGE(402, " ", 1, indexp, err);
        return false;
    }
    p = static_cast<int32_t>(q);
    return true;
}

bool in_phase(int64_t i, int32_t p) { return i >= PHASE_FIRST(p) && i <= PHASE_LAST(p); }

// Quadruplet value of phase p for four constituent numbers in any order.
void quadruplet_value(int32_t p, int32_t (&q)[4], double& value, int32_t& err) {
    // A fixed exchange network sorts the four numbers.
    constexpr int pairs[6][2] = {{0, 1}, {1, 2}, {2, 3}, {0, 1}, {1, 2}, {0, 1}};
    for (const auto& pr : pairs)
        if (q[pr[0]] > q[pr[1]]) std::swap(q[pr[0]], q[pr[1]]);
    for (int j = 0; j < 2; ++j) {
        if (NUM_SUBLATTICES(p) < 1) {
            REPORT_MESSAGE(406, " ", 1, 1, err);
            return;
        }
        if (q[j] < 1 || q[j] > SUBLATTICE_NCON(p, 1)) {
            REPORT_MESSAGE(407, " ", 1, q[j], err);
            return;
        }
    }
    for (int j = 2; j < 4; ++j) {
        if (NUM_SUBLATTICES(p) < 2) {
            REPORT_MESSAGE(406, " ", 1, 2, err);
            return;
        }
        const int64_t d = static_cast<int64_t>(q[j]) - SUBLATTICE_NCON(p, 1);
        if (d < 1 || d > SUBLATTICE_NCON(p, 2)) {
            REPORT_MESSAGE(407, " ", 1, static_cast<int32_t>(d), err);
            return;
        }
    }
    // The generated pair and quadruplet species stand behind the listed
    // constituents, up to the end of the phase's block.
    for (int32_t i = PHASE_OFFSET(p) + 1; i <= PHASE_END(p); ++i) {
        if ((SPECIES_MODEL_FLAGS(i) & 1) == 0) continue;
        if (QUAD_TERM_INDEX(i, 1) == q[0] && QUAD_TERM_INDEX(i, 2) == q[1] && QUAD_TERM_INDEX(i, 3) == q[2] &&
            QUAD_TERM_INDEX(i, 4) == q[3]) {
            value = PAIR_FRACTION(i);
            return;
        }
    }
}

}  // namespace

extern "C" {

void TQGTLC(int32_t* INDEXP, int32_t* INDEXS, int32_t* INDEXC, double* VALUE, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQGTLC", ERR, true)) return;
        int32_t& err = *ERR;
        int32_t p = 0;
        if (!find_phase(*INDEXP, p, err)) return;
        const int32_t s = *INDEXS;
        const int32_t c = *INDEXC;
        if (p > NUM_SOLUTION_PHASES) {
            if (s != 1) {
                REPORT_MESSAGE(406, " ", 1, s, err);
            } else if (c != 1) {
                REPORT_MESSAGE(407, " ", 1, c, err);
            } else {
                *VALUE = 1.0;
            }
            return;
        }
        if (s < 1 || s > NUM_SUBLATTICES(p)) {
            REPORT_MESSAGE(406, " ", 1, s, err);
            return;
        }
        if (c < 1 || c > SUBLATTICE_NCON(p, s)) {
            REPORT_MESSAGE(407, " ", 1, c, err);
            return;
        }
        // A phase without sublattices has one lattice whose site fractions
        // are the mole fractions.
        const int32_t i = PHASE_OFFSET(p) + c;
        *VALUE = PHASE_FLAGS(p, 4) != 0 ? SITE_FRACTION(i, s) : MOLE_FRACTION(i);
    });
}

void TQBOND(int32_t* INDEXP, int32_t* I1, int32_t* I2, int32_t* I3, int32_t* I4, double* VALUE, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQBOND", ERR, true)) return;
        int32_t& err = *ERR;
        int32_t p = 0;
        if (!find_phase(*INDEXP, p, err)) return;
        if (p > NUM_SOLUTION_PHASES) {
            REPORT_MESSAGE(402, " ", 1, *INDEXP, err);
            return;
        }
        if (!in_phase(static_cast<int64_t>(PHASE_OFFSET(p)) + 1, p)) {
            REPORT_MESSAGE(403, " ", 1, 1, err);
            return;
        }
        *VALUE = 0.0;
        if ((PHASE_FLAGS(p, 3) & 1) != 0) {
            int32_t q[4] = {*I1, *I2, *I3, *I4};
            quadruplet_value(p, q, *VALUE, err);
            return;
        }
        const bool quas = MODEL_CODE(p) == " QUAS ";
        if (!quas && !(MODEL_CODE(p) == " QSOL ")) {
            const std::string_view name = PHASE_NAMES(p).view();
            REPORT_MESSAGE(607, name, std::clamp(PHASE_NAME_LENGTH(p), 1, static_cast<int32_t>(name.size())), 0,
                           err);
            return;
        }
        const int64_t i1 = static_cast<int64_t>(PHASE_OFFSET(p)) + *I1;
        const int64_t i2 = static_cast<int64_t>(PHASE_OFFSET(p)) + *I2;
        if (!in_phase(i1, p)) {
            REPORT_MESSAGE(403, " ", 1, *I1, err);
            return;
        }
        if (!in_phase(i2, p)) {
            REPORT_MESSAGE(403, " ", 1, *I2, err);
            return;
        }
        const int32_t last_basic = PHASE_LAST_BASIC(p);
        if (i1 > last_basic || i2 > last_basic) return;
        if (!quas) {
            // QSOL: the pair list of the phase.
            if (SUBLATTICE_MEMBER(static_cast<int32_t>(i1), 2) > 2 || SUBLATTICE_MEMBER(static_cast<int32_t>(i2), 2) > 2)
                return;
            for (int32_t e = QSOL_PAIR_FIRST(p); e >= 1 && e <= QSOL_PAIR_LAST(p) && e <= MAX_QSOL_PAIRS; ++e) {
                if ((QSOL_PAIR_A(e) == i1 && QSOL_PAIR_B(e) == i2) || (QSOL_PAIR_A(e) == i2 && QSOL_PAIR_B(e) == i1)) {
                    *VALUE = PAIR_RESULT_FRACTION(e);
                    return;
                }
            }
            return;
        }
        // QUAS: the pairs a-b (a < b) follow the N basic slots row by row.
        const int64_t n = last_basic - PHASE_OFFSET(p);
        const int64_t a = std::min(*I1, *I2);
        const int64_t b = std::max(*I1, *I2);
        const int64_t slot = PHASE_OFFSET(p) + (a == b ? a : b + n * a - a * (a + 1) / 2);
        if (in_phase(slot, p)) *VALUE = PAIR_FRACTION(static_cast<int32_t>(slot));
    });
}

void TQGDPC(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXC, double* VALUE, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQGDPC", ERR, true)) return;
        int32_t& err = *ERR;
        PARSE_OPTION_KEYWORD(7, field_view(OPTION, OPTION_len), err);
        if (err != 0) return;
        const int32_t k = OPTION_INDEX;
        int32_t p = 0;
        if (!find_phase(*INDEXP, p, err)) return;
        int32_t s = 0;
        if (p > NUM_SOLUTION_PHASES) {
            s = PURE_PHASE_SPECIES(p);
        } else {
            const int64_t i = static_cast<int64_t>(PHASE_OFFSET(p)) + *INDEXC;
            if (!in_phase(i, p)) {
                REPORT_MESSAGE(403, " ", 1, *INDEXC, err);
                return;
            }
            s = static_cast<int32_t>(i);
        }
        if (k <= 5) {
            // Standard-state properties / RT at the current T and P.
            EVAL_TEMPERATURE = CURRENT_TEMPERATURE;
            EVAL_PRESSURE = CURRENT_PRESSURE;
            EVALUATE_PHASE_PROPERTIES(0, s, s, 0);
            *VALUE = SPECIES_PROPERTY(s, k);
            return;
        }
        // Upper limit (K) of the heat-capacity range that holds the current
        // temperature; the last range's limit above them all.
        int32_t r = CP_RANGE_FIRST(s);
        if (r < 1 || CP_RANGE_COUNT(s) < 1) {
            *VALUE = 0.0;  // a species without heat-capacity ranges
            return;
        }
        double upper = RANGE_TMAX(r);
        for (int32_t seen = 1; CURRENT_TEMPERATURE > upper && seen < CP_RANGE_COUNT(s); ++seen) {
            ++r;
            upper = RANGE_TMAX(r);
        }
        *VALUE = upper;
    });
}

}  // extern "C"
