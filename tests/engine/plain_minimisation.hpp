// Set-up of a plain equilibrium run straight through PREPARE_AND_MINIMISE,
// shared by the tests that call the preparation and the minimiser directly.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace test_support {

// What the calculation sequence does before a plain minimisation: every
// incoming entry's working value is a fresh copy of its amount (otherwise
// the entries keep the values of a previous case), R T follows the current
// temperature and no target is set.
inline void prepare_plain_minimisation() {
    using namespace thermocore;
    for (int32_t i = 1; i <= CONDITION_COUNT; ++i) INCOMING_SEARCH_TRIAL(i) = INCOMING_AMOUNT(i, 1);
    CURRENT_RT = GAS_CONSTANT * CURRENT_TEMPERATURE;
    TARGET_KIND = 0;
    TARGET_VARIABLE = 0;
}

}  // namespace test_support
