// Minimiser preparation: condition entries to minimiser input, then one
// minimisation and (outside target searches) the result evaluation.
#include <cmath>

#include "calculation/calculation.hpp"
#include "minimiser/minimiser.hpp"
#include "models/excess.hpp"

namespace thermocore {

namespace {

enum class Scaling { none, per_site, by_charge };

// How the amounts of species s are counted in its phase: per site (scaled
// by the site sum) or weighted by the constituent's charge.
Scaling scaling_of(int32_t s) {
    const int32_t p = SPECIES_PHASE(s);
    if (p < 1 || p > NPH) return Scaling::none;
    if (PHASE_FLAGS(p, 1) == PHASE_SITE_SCALED && p <= MAX_SOLUTION_PHASES) return Scaling::per_site;
    const bool weighted = (PHASE_FLAGS(p, 3) & 1) != 0 || MODEL_CODE(p).view().substr(1, 2) == "QU";
    if (weighted && s <= PHASE_LAST_BASIC(p)) return Scaling::by_charge;
    return Scaling::none;
}

double energy_factor() {
    switch (SYSTEM_UNITS(8)) {
        case 0: return 1.0;
        case 1: return 4.184;
        case 2: return 1055.06;
        default: return 3.6e6;
    }
}

// Entry values as the minimiser takes them; the number of fixed potentials.
void convert_entries() {
    NUM_FIXED_POTENTIALS = 0;
    if (CONDITION_COUNT < 1) return;
    const double rt = GAS_CONSTANT * CURRENT_TEMPERATURE;
    const double f = energy_factor();
    int32_t k = 0;
    for (int32_t i = 1; i <= CONDITION_COUNT; ++i) {
        const int32_t s = INCOMING_SPECIES(i);
        const Scaling scaling = scaling_of(s);
        const int32_t p = SPECIES_PHASE(s);
        const double v = INCOMING_SEARCH_TRIAL(i);
        double x = v;
        if (INCOMING_KIND(i) == INCOMING_KIND_AMOUNT) {
            if (scaling == Scaling::per_site) x = v / SITE_SUM_INVERSE(p);
            else if (scaling == Scaling::by_charge) x = v * CONSTITUENT_CHARGE(s);
            if (x != 0.0 && std::fabs(x) < 1e-61) {
                x = 0.0;
                INCOMING_SEARCH_TRIAL(i) = 0.0;
            }
        } else {
            FIXED_POTENTIAL_ENTRIES(++k) = i;
            if (INCOMING_KIND(i) == INCOMING_KIND_POTENTIAL) x = f * v / rt;
            else if (INCOMING_KIND(i) == INCOMING_KIND_ACTIVITY) x = std::log(v);
            if (scaling == Scaling::per_site) x *= SITE_SUM_INVERSE(p);
            else if (scaling == Scaling::by_charge) x /= CONSTITUENT_CHARGE(s);
        }
        INCOMING_AMOUNT_USED(i) = x;
        CONDITION_VALUE(i) = x;
    }
    NUM_FIXED_POTENTIALS = k;
}

// Fresh stoichiometry and the basis led by the fixed-potential species;
// false (state 3) when the potentials fix every component or the basis is
// singular.
bool build_basis() {
    for (int32_t c = 1; c <= NUM_ELEMENTS; ++c)
        for (int32_t j = 1; j <= LAST_COMPONENT_INDEX; ++j) MINIMISER_STOICHIOMETRY(j, c) = MODEL_STOICHIOMETRY(j, c);
    if (NUM_FIXED_POTENTIALS == 0) return true;
    for (int32_t j = 1; j <= NUM_FIXED_POTENTIALS; ++j) BASIS_SPECIES(j) = INCOMING_SPECIES(FIXED_POTENTIAL_ENTRIES(j));
    BUILD_COMPONENT_BASIS(NUM_FIXED_POTENTIALS, NUM_ELEMENTS);
    for (int32_t j = 1; j <= NUM_ELEMENTS; ++j)
        if (WORK_MATRIX(j, j) == 0.0) return false;
    return true;
}

void set_component_amounts() {
    for (int32_t j = 1; j <= NUM_FIXED_POTENTIALS; ++j)
        COMPONENT_AMOUNTS(j) = INCOMING_AMOUNT_USED(FIXED_POTENTIAL_ENTRIES(j));
    FIRST_FREE_COMPONENT = NUM_FIXED_POTENTIALS + 1;
    for (int32_t c = FIRST_FREE_COMPONENT; c <= NUM_ELEMENTS; ++c) COMPONENT_AMOUNTS(c) = INCOMING_COMPONENT_AMOUNT(c);
}

}  // namespace

void PREPARE_AND_MINIMISE(int32_t mode) {
    convert_entries();
    // More potentials than components would also overrun the per-component
    // tables; a continuation cannot describe an equilibrium either then.
    if (NUM_FIXED_POTENTIALS > 0 && NUM_FIXED_POTENTIALS >= NUM_ELEMENTS) {
        CALCULATION_STATE = 3;
        return;
    }
    if (mode == 1 && !build_basis()) {
        CALCULATION_STATE = 3;
        return;
    }
    set_component_amounts();
    MAP_LOCATING = TARGET_KIND == TARGET_KIND_MAP_LOCATING ? -1 : 0;
    // The phase data stay as they are through the minimisation and the
    // results: each phase's term descriptors are read once.
    const TermPlanScope plans;
    MINIMISE_GIBBS_ENERGY(mode);
    // A failed minimisation leaves no equilibrium to evaluate (its tables
    // hold a search abandoned part-way).
    if ((TARGET_VARIABLE == TARGET_VARIABLE_NONE || TARGET_KIND == TARGET_KIND_MAP) && CALCULATION_STATE <= 0)
        EVALUATE_RESULTS();
}

void PREPARE_AND_MINIMISE_AT_TARGET(int32_t mode) {
    switch (TARGET_VARIABLE) {
        case TARGET_VARIABLE_PRESSURE: CURRENT_PRESSURE = std::exp(SEARCH_VALUE); break;
        case TARGET_VARIABLE_VOLUME: VOLUME_CONDITION = std::exp(SEARCH_VALUE); break;
        case TARGET_VARIABLE_TEMPERATURE: CURRENT_TEMPERATURE = SEARCH_VALUE; break;
        default:
            ALPHA = std::exp(SEARCH_VALUE);
            for (int32_t i = 1; i <= CONDITION_COUNT; ++i)
                if (INCOMING_SEARCH_DELTA(i) != 0.0)
                    INCOMING_SEARCH_TRIAL(i) = INCOMING_SEARCH_BASE(i) + ALPHA * INCOMING_SEARCH_DELTA(i);
            break;
    }
    if (mode <= 0) return;
    PREPARE_AND_MINIMISE(mode);
}

}  // namespace thermocore
