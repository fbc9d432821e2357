// The Newton-step tools of the minimiser that the solution models share: the
// linear system of one step, the admissible step fraction and the adaptive
// step factor.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// Builds and solves one Newton system on rows and variables first..last; the
// solution goes to ELEMENT_POTENTIAL(first..last).
//   mode < 0: the full system of the current assemblage (also lists the
//             present constituents); a singular phase row or a singular row of
//             a component with an amount sets TEST_RESULT_FLAG to -1, a
//             component without amount gets the mark 1e-75.
//   mode = p > 0: solution phase p at the current component potentials (adds
//             ln PHASE_AMOUNT(p) to CHEMICAL_POTENTIAL of its present
//             constituents).
//   mode = 0: solves the system the caller left in MINIMISER_MATRIX.
void ASSEMBLE_MINIMISER_SYSTEM(int32_t mode, int32_t first, int32_t last);

// Takes constituent i's change SPECIES_ACTIVITY(i) into the STEP_CONTROL
// words: the admissible step fraction STEP_LIMIT (relative decrease at most
// hi, relative increase at most lo) and the constituent of largest change.
// Inline: the minimiser takes it for every constituent of every pass.
inline void LIMIT_STEP_RATIO(int32_t i, double lo, double hi) {
    auto& sc = STEP_CONTROL;
    const double v = SPECIES_ACTIVITY(i), w0 = sc.STEP_PREVIOUS_CHANGE, big = sc.STEP_LARGEST_CHANGE;
    if (v > 0.0) {
        if (w0 != 0.0 && v > 1.0) sc.STEP_FLAG = 1;
        if (hi / v < sc.STEP_LIMIT) sc.STEP_LIMIT = hi / v;
        if (-big > v || (big > 0.0 && big > v)) return;
    } else {
        // No change sets no bound.
        if (v < 0.0 && -lo / v < sc.STEP_LIMIT) sc.STEP_LIMIT = -lo / v;
        if (v > big || (big > 0.0 && v > -big)) return;
    }
    if (w0 == 0.0) return;
    if (v == big && big * w0 < 0.0) return;
    sc.STEP_SELECTED = i;
    sc.STEP_LARGEST_CHANGE = v;
    sc.STEP_LARGEST_PREVIOUS = w0;
}

// Halves the step factor when the watched change reverses its sign, lets it
// grow while the sign stays; fraction = factor / (1 + factor).
void CONTROL_STEP_LENGTH(int32_t& state, double change, double previous, double& factor,
                         double& fraction, double factor_max);

}  // namespace thermocore
