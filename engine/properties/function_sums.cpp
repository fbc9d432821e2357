// Gibbs energies and molar volumes given as weighted sums of named functions:
// listing a constituent's sum (TQGSUM), changing one pre-factor (TQCSUM), and
// building the constituent data again after a change.
#include <algorithm>
#include <string_view>

#include "datafile/datafile.hpp"
#include "engine_state.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "options.hpp"
#include "properties/data_access.hpp"
#include "thermocore.h"

namespace thermocore {

namespace {

int32_t gibbs_sum_count(int32_t s) {
    return HAS_FUNCTION_DATA(s) ? std::clamp(G_FUNCTION_COUNT(s), 0, MAX_FUNCTION_SUM_TERMS) : 0;
}

// The common steps of TQGSUM and TQCSUM: the species, and 1 (G) or 2 (V)
// from option table 15; 0 after a message.
int32_t function_sum_species(int32_t indexp, int32_t indexc, const char* option, int64_t len, int32_t& kind,
                             int32_t& err) {
    if (!FUNCTIONS_LOADED) {
        REPORT_MESSAGE(1001, " ", 1, 0, err);
        return 0;
    }
    const int32_t p = checked_phase(indexp, err);
    if (p == 0) return 0;
    int32_t s = 0;
    if (p <= NUM_SOLUTION_PHASES) {
        const int64_t ss = static_cast<int64_t>(PHASE_OFFSET(p)) + indexc;
        if (ss < PHASE_FIRST(p) || ss > PHASE_LAST(p)) {
            REPORT_MESSAGE(403, " ", 1, indexc, err);
            return 0;
        }
        s = static_cast<int32_t>(ss);
    } else {
        s = PURE_PHASE_SPECIES(p);
    }
    // Function sums are served for solution phases other than the gas phase.
    if (p < 2 || p > NUM_SOLUTION_PHASES) {
        REPORT_MESSAGE(402, " ", 1, indexp, err);
        return 0;
    }
    PARSE_OPTION_KEYWORD(15, field_view(option, len), err);
    if (err != 0) return 0;
    kind = OPTION_INDEX;
    return s;
}

template <class Uses>
void rebuild_where(Uses uses) {
    const int32_t total = FUNCTION_RANGE_TOTAL;
    for (int32_t s = 1; s <= NUM_SPECIES; ++s)
        if (HAS_FUNCTION_DATA(s) && uses(s)) SET_UP_SPECIES_RANGES(s);
    FUNCTION_RANGE_TOTAL = total;
}

}  // namespace

int32_t volume_sum_count(int32_t s) {
    return HAS_FUNCTION_DATA(s) ? std::clamp(V_FUNCTION_COUNT(s), 0, MAX_FUNCTION_SUM_TERMS) : 0;
}

void rebuild_function_sum_species(int32_t s) {
    rebuild_where([s](int32_t x) { return x == s; });
}

void rebuild_function_sums_of_function(int32_t k) {
    rebuild_where([k](int32_t s) {
        for (int32_t i = 1; i <= gibbs_sum_count(s); ++i)
            if (G_FUNCTION_NUMBER(s, i) == k) return true;
        return false;
    });
}

void rebuild_function_sums_of_volume_reference(int32_t k) {
    rebuild_where([k](int32_t s) {
        for (int32_t i = 1; i <= volume_sum_count(s); ++i)
            if (V_FUNCTION_INDEX(s, i) == k) return true;
        return false;
    });
}

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQGSUM(int32_t* INDEXP, int32_t* INDEXC, const char* OPTION, int64_t OPTION_len, int32_t* NOVALS, double* VALS,
            char* CHRFCT, int64_t CHRFCT_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQGSUM", ERR, true)) return;
        int32_t kind = 0;
        const int32_t s = function_sum_species(*INDEXP, *INDEXC, OPTION, OPTION_len, kind, *ERR);
        if (s == 0) return;
        const bool gibbs = kind == 1;
        const int32_t n = gibbs ? gibbs_sum_count(s) : volume_sum_count(s);
        *NOVALS = n;
        const std::size_t width = CHRFCT_len > 0 ? static_cast<std::size_t>(CHRFCT_len) : 0;
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t K = gibbs ? G_FUNCTION_INDEX(s, i) : V_FUNCTION_INDEX(s, i);
            VALS[i - 1] = gibbs ? G_FUNCTION_FACTOR(s, i) : V_FUNCTION_FACTOR(s, i);
            copy_to_field(CHRFCT + (i - 1) * width, CHRFCT_len, FUNCTION_SUM_NAMES(K).view().substr(1));
        }
    });
}

void TQCSUM(int32_t* INDEXP, int32_t* INDEXC, const char* OPTION, int64_t OPTION_len, int32_t* NVAL, double* VALUE,
            int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQCSUM", ERR, true)) return;
        int32_t kind = 0;
        const int32_t s = function_sum_species(*INDEXP, *INDEXC, OPTION, OPTION_len, kind, *ERR);
        if (s == 0) return;
        const bool gibbs = kind == 1;
        const int32_t n = gibbs ? gibbs_sum_count(s) : volume_sum_count(s);
        if (*NVAL < 1 || *NVAL > n) {
            REPORT_MESSAGE(1023, " ", 1, *NVAL, *ERR);
            return;
        }
        (gibbs ? G_FUNCTION_FACTOR(s, *NVAL) : V_FUNCTION_FACTOR(s, *NVAL)) = *VALUE;
        // The constituent's ranges and volume are summed again with the new
        // factor, so that what is computed is what the writer saves.
        rebuild_function_sum_species(s);
    });
}

}  // extern "C"
