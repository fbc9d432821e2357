// Phase-set tests asked by the target search, the phase mapping and the
// calculation sequence. CHECK_PHASE_FRACTIONS, which the minimiser also
// calls, sits with the minimiser's services.
#include <cmath>
#include <cstdint>

#include "calculation/calculation.hpp"
#include "calculation/calculation_control.hpp"
#include "minimiser/assemblage.hpp"
#include "minimiser/minimiser.hpp"
#include "minimiser/services.hpp"

namespace thermocore {

namespace {

bool is_true(int32_t v) { return (v & 1) != 0; }

bool is_subo(int32_t p) { return MODEL_CODE(p).view().substr(0, 5) == " SUBO"; }

// Stoichiometric phase index to its species, 0 for a solution phase or none.
int32_t pure_species(int32_t p) {
    if (p <= NUM_SOLUTION_PHASES || p > LAST_PHASE_INDEX) return 0;
    return PURE_PHASE_SPECIES(p);
}

// Rule 3: a further instance of the same composition is the phase itself;
// the phase then takes that instance's activity.
bool same_as_present_instance(int32_t p) {
    const int32_t count = PHASE_COPY_COUNT(p) < 2 ? PHASE_COPY_COUNT(p) : 2;
    if (count <= 0) return false;
    const int32_t first_copy = PHASE_COPY(p, 1);
    if (PHASE_DRIVING_FORCE(p) == 0.0 && first_copy >= 1 && first_copy <= NUM_SOLUTION_PHASES &&
        PHASE_AMOUNT(first_copy) > 0.0)
        return true;
    int32_t start = 0;
    for (int32_t c = PHASE_FIRST(p); c <= PHASE_END(p) && start == 0; ++c)
        if (MOLE_FRACTION(c) != 0.0) start = c;
    for (int32_t k = 1; k <= count; ++k) {
        const int32_t q = PHASE_COPY(p, k);
        if (q < 1 || q > NUM_SOLUTION_PHASES || q == p || !(PHASE_AMOUNT(q) > 0.0)) continue;
        if (start == 0) return true;
        bool equal = true;
        for (int32_t c = start; c <= PHASE_END(p) && equal; ++c) {
            const int32_t d = c - PHASE_FIRST(p) + PHASE_FIRST(q);
            if (d > PHASE_END(q)) break;
            equal = std::fabs(MOLE_FRACTION(c) - MOLE_FRACTION(d)) < 1e-4;
        }
        if (equal) {
            PHASE_ACTIVITY(p) = PHASE_ACTIVITY(q);
            return true;
        }
    }
    return false;
}

// Rule 5: the phase has the composition of its ordering partner (SUBO) or
// of one of the partner's instances that is the target or present.
bool same_as_partner(int32_t p) {
    const int32_t k = SUBO_PARTNER(p);
    if (k < 1 || k > NUM_SOLUTION_PHASES) return false;
    if (is_subo(p)) {
        CHECK_PHASE_FRACTIONS(p, k, 1e-8);
        if (is_true(TEST_RESULT_FLAG)) return true;
    }
    const int32_t count = PHASE_COPY_COUNT(k) < 2 ? PHASE_COPY_COUNT(k) : 2;
    for (int32_t j = 0; j <= count; ++j) {
        const int32_t q = PHASE_COPY(k, j);
        if (q < 1 || q > NUM_SOLUTION_PHASES) continue;
        if (q != TARGET_INDEX && !(PHASE_AMOUNT(q) > 0.0)) continue;
        CHECK_PHASE_FRACTIONS(p, q, 1e-8);
        if (is_true(TEST_RESULT_FLAG)) return true;
    }
    return false;
}

}  // namespace

void COMPARE_PHASE_SETS(const PhaseSet& set1, const PhaseSet& set2) {
    int32_t p1 = 0;
    int32_t p2 = 0;
    int32_t gone = 0;
    int32_t came = 0;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        const bool a = is_true(set1(p));
        const bool b = is_true(set2(p));
        p1 += a;
        p2 += b;
        if (a && !b) gone = p;
        if (!a && b) came = p;
    }
    if (gone == 0 && came == 0) {
        TEST_RESULT_FLAG = -1;
        return;
    }
    if (p1 >= MAP_ZERO_COMPONENTS || p1 != p2) {
        TEST_RESULT_FLAG = -1;
        return;
    }
    // An exchange at equal count matters only between stoichiometric phases
    // with the same pattern of non-zero component amounts.
    const int32_t s = pure_species(gone);
    const int32_t t = pure_species(came);
    TEST_RESULT_FLAG = 0;
    if (s == 0 || t == 0) return;
    for (int32_t c = FIRST_FREE_COMPONENT; c <= NUM_MINIMISER_COMPONENTS; ++c)
        if ((MINIMISER_STOICHIOMETRY(s, c) == 0.0) != (MINIMISER_STOICHIOMETRY(t, c) == 0.0)) return;
    TEST_RESULT_FLAG = -1;
}

int32_t COUNT_STATUS_CHANGES(const PhaseSet& set1, const PhaseSet& set2) {
    int32_t n = 0;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) n += is_true(set1(p)) != is_true(set2(p));
    return n;
}

void CHECK_TARGET_PHASE(int32_t mode, int32_t phase, int32_t& chosen, double& value) {
    if (phase < FIRST_PHASE_INDEX || phase > LAST_PHASE_INDEX) return;
    if (phase > NUM_SOLUTION_PHASES) {
        const int32_t s = PURE_PHASE_SPECIES(phase);
        if (mode == 0 && SPECIES_CALC_STATUS(s) != 4 && SPECIES_CALC_STATUS(s) != 5) return;
    } else {
        if (mode == 0 && PHASE_CALC_STATUS(phase) != 2) return;
        if (same_as_present_instance(phase)) return;
        // Degenerate: the zero-atom constituent dominates, or an ordered
        // phase has no vacant site on any pair of like sublattices.
        if (is_true(TEST_PHASE_ELIGIBLE(phase))) return;
        if (same_as_partner(phase)) return;
    }
    chosen = phase;
    value = PHASE_DRIVING_FORCE(phase);
}

}  // namespace thermocore
