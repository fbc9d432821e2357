// The limits of the target variables: lowest and highest pressure (bar),
// volume (dm3) and temperature (K) a target search may reach.
#include "engine_state.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "options.hpp"
#include "thermocore.h"

using namespace thermocore;

extern "C" {

void TQCLIM(const char* OPTION, int64_t OPTION_len, double* VAL, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQCLIM", ERR, true)) return;
        int32_t& err = *ERR;
        PARSE_OPTION_KEYWORD(9, field_view(OPTION, OPTION_len), err);
        if (err != 0) return;
        const int32_t k = OPTION_INDEX;
        const double value = *VAL;
        // Odd options are low limits, even ones high limits; the value is in
        // the internal units whatever the system units are.
        const bool reversed = (k % 2 == 1) ? value >= TARGET_LIMITS(k + 1) : TARGET_LIMITS(k - 1) >= value;
        if (reversed) {
            REPORT_MESSAGE(505, " ", 1, 0, err);
            return;
        }
        TARGET_LIMITS(k) = value;
    });
}

}  // extern "C"
