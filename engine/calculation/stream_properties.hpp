// Stream properties: Cp, H, S, G and V of the incoming streams, each at its
// own temperature and pressure.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine_state.hpp"

namespace thermocore {

// Mode 0: all streams, all five properties into INCOMING_PROPERTY (internal
// units); runs only when the stream-property switch is on and the entries
// are stream constituents. Mode 1: the named stream's property of the option
// (keyword table 8: CP, H, S, G, V) in the current units into value.
// Messages 101, 104, 201, 202; a failing nested equilibrium leaves its
// message number in err and the sums go on.
void PREPARE_STREAM_PROPERTIES(int32_t mode, std::string_view name, std::string_view option,
                               double& value, int32_t& err);

// Turns the stream amounts of solution phase p (MOLE_FRACTION over the
// phase, STREAM_PHASE_AMOUNT(p)) into fractions and fills PHASE_PROPERTY(p, 1:5).
void EVALUATE_STREAM_PROPERTIES(int32_t phase);

}  // namespace thermocore
