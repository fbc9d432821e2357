// Change of system components: the loaded system re-expressed in other
// species of the system (FeO and O instead of Fe and O, say).
#pragma once

#include <cstdint>

namespace thermocore {

// Tests whether the first m species of NEW_COMPONENT_SPECIES are linearly
// independent and solves every species listed in INCOMING_SPECIES
// (1..CONDITION_COUNT) in them; with m = NUM_ELEMENTS it also carries out the
// change. m becomes 0 for dependent components or an unsolvable system, and
// nothing of the system description has changed then.
void CHANGE_SYSTEM_COMPONENTS(int32_t& m);

}  // namespace thermocore
