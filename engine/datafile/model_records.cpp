// Model data of solution phases.
//
// The sublattice, excess, quasichemical and ternary-exception readers are not
// written yet: until they are, each ends its read as a failed read, so that a
// data-file holding such model data fails to load with the data-file
// messages (the phase is named) instead of loading half its data.
#include "datafile/model_records.hpp"

#include <cmath>

#include "engine_state.hpp"

namespace thermocore {


}  // namespace thermocore
