// Stages of the equilibrium driver shared between its source files.
#pragma once

#include <cstdint>

namespace thermocore::driver {

// The three switches of one call of the driver.
struct Switches {
    bool restore_compositions = false;
    bool dormant_basis_allowed = true;
    bool repeat = false;
};

// Where the driver goes after a stage.
enum class Next { c1, c6, estimate, minimise_full, i4, i5, done };

// Stage C: components and species that take part; entered at step 1 or 6.
// Returns estimate, or done with CALCULATION_STATE 4 or 10.
Next select_components_and_species(bool from_step_6);

// Stages D and E: initial basis, estimate and start values.
Next estimate_initial_basis(Switches& sw);

// NUM_ZERO_COMPONENTS as the last absent-component pass of stage C left it.
extern int32_t zero_components_after_setup;

// Phase target of the calculation (0 when the target is not a phase).
int32_t target_phase();

}  // namespace thermocore::driver
