// Named sets of equilibrium amounts, kept as start estimates for the
// calculations that continue from the previous result.
#include <cstdint>
#include <string_view>

#include "calculation/calculation_control.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "minimiser/numerics.hpp"
#include "exported_guard.hpp"
#include "thermocore.h"

namespace thermocore {

namespace {

// The set of that name (whole blank-padded fields, case-sensitive), 0 when none.
int32_t find_saved_estimate(std::string_view name) {
    FChar<150> key;
    key.assign(name);
    const int32_t count = SAVED_ESTIMATE_COUNT < MAX_SAVED_ESTIMATES ? SAVED_ESTIMATE_COUNT : MAX_SAVED_ESTIMATES;
    for (int32_t j = 1; j <= count; ++j)
        if (SAVED_ESTIMATE_NAMES(j).view() == key.view()) return j;
    return 0;
}

int32_t species_count() { return NUM_SPECIES < NSP ? NUM_SPECIES : NSP; }

}  // namespace

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQYSAV(const char* NAME, int64_t NAME_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQYSAV", ERR, true)) return;
        const std::string_view name = field_view(NAME, NAME_len);
        int32_t j = find_saved_estimate(name);
        if (j == 0) {
            // All sets taken: a new name replaces the last set, so that the
            // newest amounts are always the ones kept.
            j = SAVED_ESTIMATE_COUNT < MAX_SAVED_ESTIMATES ? SAVED_ESTIMATE_COUNT + 1 : MAX_SAVED_ESTIMATES;
            SAVED_ESTIMATE_COUNT = j;
            SAVED_ESTIMATE_NAMES(j).assign(name);
        }
        for (int32_t k = 1; k <= species_count(); ++k) SAVED_ESTIMATES(j, k) = SPECIES_AMOUNT(k);
    });
}

void TQYGET(const char* NAME, int64_t NAME_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQYGET", ERR, true)) return;
        const int32_t j = find_saved_estimate(field_view(NAME, NAME_len));
        if (j == 0) {
            REPORT_MESSAGE(1010, " ", 1, 0, *ERR);
            return;
        }
        for (int32_t k = 1; k <= species_count(); ++k) SPECIES_AMOUNT(k) = SAVED_ESTIMATES(j, k);
        // A continuation from these amounts is not held to the last result.
        forget_equilibrium_amounts();
    });
}

}  // extern "C"
