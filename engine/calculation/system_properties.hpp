// Calculation control: the system property sums.
#pragma once

namespace thermocore {

// Partial properties of all species summed per phase and into the system
// totals; PHASE_VOLUME and TOTAL_VOLUME (dm3) current on return.
void SUM_SYSTEM_PROPERTIES();

}  // namespace thermocore
