// Per-phase evaluation for the minimiser: amount, mole fractions and
// chemical potentials of one phase, and for the gas phase under a volume
// condition the pressure that the fixed volume implies.
#include "minimiser/phase_species.hpp"

#include "engine_state.hpp"
#include "minimiser/minimiser.hpp"
#include "models/models.hpp"
#include "models/phase_curvature.hpp"
#include "models/system_properties.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

// Again: the phase may be where the evaluation kept last left it.
template <bool Again>
[[gnu::always_inline]] inline void evaluate_phase_species(int32_t p) {
    const int32_t first = PHASE_FIRST(p);
    const int32_t end = PHASE_END(p);
    double n = 0.0;
    for (int32_t i = first; i <= end; ++i) n += SPECIES_AMOUNT(i);
    PHASE_AMOUNT(p) = n;
    if (n == 0.0) return;
    for (int32_t i = first; i <= end; ++i) MOLE_FRACTION(i) = SPECIES_AMOUNT(i) / n;

    if (p == 1 && VOLUME_CONDITION > 0.0) {
        EVAL_PRESSURE = CURRENT_PRESSURE;
        EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
        if (LAST_PHASE_INDEX > 2) FIND_EQUIVALENT_PHASES();

        // Every word of the step control but the pressure survives the
        // property sums unchanged.
        const StepControl saved = STEP_CONTROL;
        const double pressure = CURRENT_PRESSURE;
        STEP_CONTROL.PREVIOUS_PRESSURE = pressure;
        SUM_SYSTEM_PROPERTIES();
        const double gas_volume = PHASE_VOLUME(1) + VOLUME_CONDITION - TOTAL_VOLUME;
        // No gas volume left: keep the pressure rather than divide by zero.
        if (gas_volume != 0.0) CURRENT_PRESSURE = 0.01 * CURRENT_RT * PHASE_AMOUNT(1) / gas_volume;
        STEP_CONTROL = saved;
        STEP_CONTROL.PREVIOUS_PRESSURE = pressure;
    }

    const bool noted = evaluation_noted(p);
    if (noted) begin_evaluation_note(p);
    if constexpr (Again) phase_potentials_again(p, 4);
    else COMPUTE_PHASE_POTENTIALS(p, 4);
    if (noted) end_evaluation_note(p);

    if (p < 2 && CURRENT_PRESSURE <= 0.0 && VOLUME_CONDITION != 0.0) {
        CURRENT_PRESSURE = -CURRENT_PRESSURE;
        STEP_CONTROL.STEP_FLAG = 1;
    }
}

}  // namespace

void EVALUATE_PHASE_SPECIES(int32_t p) { evaluate_phase_species<false>(p); }

void EVALUATE_PHASE_SPECIES_AGAIN(int32_t p) { evaluate_phase_species<true>(p); }

}  // namespace thermocore
