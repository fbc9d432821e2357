// Calculation control: reading results after a calculation (TQGETR and the
// site, pair and constituent-property routines, declared in thermocore.h).
#pragma once

#include <cstdint>

namespace thermocore {

// Extensive (OPTION_INDEX 8..12) or molar (13..17) property k (1 Cp, 2 H,
// 3 S, 4 G, 5 V) for the index form of INDEXP/INDEXX; phase and species are
// the internal indices found for INDEXP >= 1; factor is the unit factor
// times CURRENT_RT. Writes vals(1..) as the form returns them.
void GET_MOLAR_PROPERTY(int32_t k, int32_t INDEXP, int32_t INDEXX, int32_t phase, int32_t species, double factor,
                        double* vals);

// mu/RT (OPTION_INDEX 6) or the activity (7) of every system component,
// from the phases that take part, into the per-component values TQGETR
// returns (-172.693881974553 or 0 for a component they leave open); 606 when
// there is nothing to solve. Overwrites WORK_MATRIX, PIVOT_PERMUTATION and
// the determined entries of ELEMENT_POTENTIAL.
void COMPUTE_COMPONENT_POTENTIALS(int32_t& err);

}  // namespace thermocore
