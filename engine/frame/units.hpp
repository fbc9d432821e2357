// System units and unit conversion.
//
// Inside the engine every value is in bar, dm3, K, J and mol; SYSTEM_UNITS
// elements 5..9 hold the caller's choice for pressure, volume, temperature,
// energy and amount (code 0 = the internal unit).
#pragma once

#include <cstdint>

namespace thermocore {

// Rebuilds the unit labels, the per-species amount factors and the solvent
// factors from SYSTEM_UNITS. With data loaded, a mass amount unit falls back
// to mol when a species with a composition has zero molar mass; that is
// signalled by raising LIBRARY_STATE by 2 (the caller takes it back).
void APPLY_SYSTEM_UNITS();

// Factor of the current unit of the quantity selected by CODE: 6 and 12
// pressure, 5 and 11 volume, anything else energy (1, 3, 7, 9 per kelvin).
// Codes up to 6 turn a value in the current unit into the internal unit,
// codes above 6 the internal unit into the current one.
double GET_UNIT_FACTOR(const int32_t& CODE);

// Temperature conversion for the current temperature unit: MODE 1 current
// unit to K, MODE 2 K to current unit, any other MODE a temperature
// difference to K. Under K the value is returned unchanged.
double CONVERT_TEMPERATURE(const double& T, const int32_t& MODE);

}  // namespace thermocore
