// System units and unit conversion.
#pragma once

namespace thermocore {

// Rebuilds the unit labels, the per-species amount factors and the solvent
// factors from SYSTEM_UNITS (falls back from a mass unit to mol when needed).
void APPLY_SYSTEM_UNITS();

}  // namespace thermocore
