// Stream properties: Cp, H, S, G and V of the incoming streams, each at its
// own temperature and pressure.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine_state.hpp"

namespace thermocore {

// ---------------------------------------------------------------------------
// data-area items not yet in engine_state.hpp
// ---------------------------------------------------------------------------

// Cp (J/K), H (J), S (J/K), G (J), V (dm3) of all incoming streams together,
// each at its own T and P; written by PREPARE_STREAM_PROPERTIES in mode 0.
extern FArray1<double, 1, 5> INCOMING_PROPERTY;
// Per solution phase: the amount of the stream's constituents of the phase.
extern FArray1<double, 1, MAX_SOLUTION_PHASES> STREAM_PHASE_AMOUNT;
// Per condition entry: pressure (bar) and temperature (K) of its stream.
extern FArray1<double, 1, MAX_CONDITIONS> ENTRY_PRESSURE;
extern FArray1<double, 1, MAX_CONDITIONS> ENTRY_TEMPERATURE;

// ---------------------------------------------------------------------------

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
