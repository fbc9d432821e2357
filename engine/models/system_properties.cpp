// The system property sums: partial properties of every constituent, summed
// per solution phase and, weighted by the amounts present, into the system
// totals and the phase volumes.
#include <algorithm>
#include <string_view>

#include "models/system_properties.hpp"

#include "models/deferred_heat_capacity.hpp"
#include "models/phase_properties.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

// The potentials and standard Gibbs energies the sums start from.
SavedEquilibriumState entry_state;

// The phase's molar properties from its constituents' partial ones; its heat
// capacity includes the reactions the temperature derivatives followed.
void sum_phase_properties(int32_t p, int32_t from = 1) {
    for (int32_t k = from; k <= 5; ++k) {
        double sum = 0.0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            sum += MOLE_FRACTION(i) * (k == 1 ? REACTING_HEAT_CAPACITY(i) : SPECIES_PROPERTY(i, k));
        PHASE_PROPERTY(p, k) = sum;
    }
}

// True when the stoichiometric species can take their properties from one
// evaluation of them all: they all belong to the ideal pseudo phase of the
// stoichiometric species, and no extra volume records are read (those are
// read in an order shared by the species of one evaluation). Nothing else in
// their standard state depends on which species are evaluated together, so
// the values are those of one evaluation per species.
bool pure_species_together() {
    const int32_t first = FIRST_PURE_SPECIES, last = NUM_SPECIES;
    if (first < 1 || last < first || last > NSP || EXTRA_VOLUME_COUNT > 0) return false;
    const int32_t p = SPECIES_PHASE(first);
    if (p < 1 || p > NPH || p <= NUM_SOLUTION_PHASES || !(MODEL_CODE(p) == " IDMX ")) return false;
    for (int32_t i = first + 1; i <= last; ++i)
        if (SPECIES_PHASE(i) != p) return false;
    return true;
}

}  // namespace

void SUM_SYSTEM_PROPERTIES(bool defer) {
    // The derivatives leave the standard-state tables and the potentials at
    // trial temperatures and pressures; the minimiser calls this routine in
    // the middle of its run, so both are put back on return.
    entry_state.save();
    for (int32_t k = 1; k <= 5; ++k) SYSTEM_PROPERTY(k) = 0.0;
    if (NUM_SOLUTION_CONSTITUENTS >= 1) {
        // Once the assemblage has been evaluated, the evaluations of the
        // absent phases follow it with nothing changed in between.
        bool evaluated = NUM_ASSEMBLAGE >= 1;
        DEFER_REACTING_HEAT_CAPACITIES(defer);
        EVALUATE_PHASE_PROPERTIES(3, 1, NUM_SPECIES, 3);
        DEFER_REACTING_HEAT_CAPACITIES(false);
        PHASE_VOLUME(1) = 0.0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            if (PHASE_AMOUNT(p) > 0.0) {
                const double s = CURRENT_RT * PHASE_AMOUNT(p);
                if (defer) {
                    sum_phase_properties(p, 2);
                    PHASE_PROPERTY(p, 1) = PENDING_VALUE();
                    NOTE_PENDING_PHASE(p, s);
                } else {
                    sum_phase_properties(p);
                    SYSTEM_PROPERTY(1) += PHASE_PROPERTY(p, 1) * s;
                }
                for (int32_t k = 2; k <= 5; ++k) SYSTEM_PROPERTY(k) += PHASE_PROPERTY(p, k) * s;
                PHASE_VOLUME(p) = PHASE_PROPERTY(p, 5) * s;
            } else if (PHASE_CALC_STATUS(p) > 0) {
                // Absent phase still considered: its molar properties only,
                // at the fractions at which its activity was found. Level 3
                // would first re-equilibrate one mole of it internally and
                // give potentials of other fractions than MOLE_FRACTION.
                if (evaluated) EVALUATE_PHASE_PROPERTIES_AGAIN(0, PHASE_FIRST(p), PHASE_END(p), 2);
                else EVALUATE_PHASE_PROPERTIES(0, PHASE_FIRST(p), PHASE_END(p), 2);
                evaluated = true;
                sum_phase_properties(p);
                if (MODEL_CODE(p).at(6) == 'M') ADD_MAGNETIC_CONTRIBUTION(p, 1);
            }
        }
    }
    const bool together = pure_species_together();
    if (together) {
        EVALUATE_PHASE_PROPERTIES(0, FIRST_PURE_SPECIES, NUM_SPECIES, 0);
        // The evaluation list as the last single evaluation leaves it.
        EVAL_RANGE_FIRST(1) = NUM_SPECIES;
        EVAL_LIST_DERIVED_FIRST(1) = NUM_SPECIES;
    }
    for (int32_t i = FIRST_PURE_SPECIES; i <= NUM_SPECIES; ++i) {
        if (!together) EVALUATE_PHASE_PROPERTIES(0, i, i, 0);
        if (!(SPECIES_AMOUNT(i) > 0.0)) continue;
        const double s = CURRENT_RT * SPECIES_AMOUNT(i);
        if (defer) NOTE_PENDING_PURE_TERM(SPECIES_PROPERTY(i, 1) * s);
        else SYSTEM_PROPERTY(1) += SPECIES_PROPERTY(i, 1) * s;
        for (int32_t k = 2; k <= 5; ++k) SYSTEM_PROPERTY(k) += SPECIES_PROPERTY(i, k) * s;
        PHASE_VOLUME(SPECIES_PURE_PHASE(i)) = SPECIES_PROPERTY(i, 5) * s;
    }
    if (defer) SYSTEM_PROPERTY(1) = PENDING_VALUE();
    TOTAL_VOLUME = SYSTEM_PROPERTY(5);
    entry_state.restore();
}

void SavedEquilibriumState::save() {
    const int32_t ns = std::clamp<int32_t>(NUM_SPECIES, 0, MAX_CONSTITUENTS);
    for (int32_t i = 1; i <= ns; ++i) {
        chemical_potential(i) = CHEMICAL_POTENTIAL(i);
        standard_g(i) = STANDARD_G(i);
    }
}

void SavedEquilibriumState::restore() const {
    // Model parameters of the current state, then the values as they were
    // (the minimiser may have adjusted its standard Gibbs energies).
    if (NUM_SPECIES >= 1) EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    restore_values();
}

void SavedEquilibriumState::restore_values() const {
    const int32_t ns = std::clamp<int32_t>(NUM_SPECIES, 0, MAX_CONSTITUENTS);
    for (int32_t i = 1; i <= ns; ++i) {
        CHEMICAL_POTENTIAL(i) = chemical_potential(i);
        STANDARD_G(i) = standard_g(i);
    }
}

}  // namespace thermocore
