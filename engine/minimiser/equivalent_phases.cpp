// Equivalent phases: duplicates of one substance are grouped so that only one
// member of each group can take part in the minimisation.
#include <cmath>

#include "frame/data_proportional.hpp"
#include "minimiser/minimiser.hpp"
#include "minimiser/numerics.hpp"
#include "models/models.hpp"

namespace thermocore {

namespace {

// Either the members of the group in hand (element 0 the reference species)
// or the statuses at entry; one call uses it one way only.
FArray1<int32_t, 0, NSP> equivalence_work;

bool takes_part(int32_t q) {
    const int32_t s = PURE_PHASE_SPECIES(q);
    return s != 0 && CONSTITUENT_STATUS(s) == ' ' && SPECIES_CALC_STATUS(s) >= 4;
}

// Specific Gibbs energy per atom of phase q at its single species.
double specific_gibbs(int32_t q) {
    const int32_t s = PURE_PHASE_SPECIES(q);
    if (q > NUM_SOLUTION_PHASES) return INVERSE_ATOM_COUNT(s) * STANDARD_G(s);
    for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i) MOLE_FRACTION(i) = 0.0;
    MOLE_FRACTION(s) = 1.0;
    COMPUTE_PHASE_POTENTIALS(q, 3);
    return INVERSE_ATOM_COUNT(s) * CHEMICAL_POTENTIAL(s);
}

// Same composition per atom: every component matches on the atom-scaled ratio.
bool same_composition(int32_t t, int32_t s) {
    for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j) {
        const double u = MINIMISER_STOICHIOMETRY(t, j), v = MINIMISER_STOICHIOMETRY(s, j);
        if (u == 0.0 && v == 0.0) continue;
        if (u == 0.0 || v == 0.0) return false;
        const double ratio = INVERSE_ATOM_COUNT(t) * u / (INVERSE_ATOM_COUNT(s) * v);
        if (!(std::fabs(ratio - 1.0) <= 1e-5)) return false;
    }
    return true;
}

int32_t phase_of(int32_t species) {
    return species <= NUM_SOLUTION_CONSTITUENTS ? SPECIES_PHASE(species) : SPECIES_PURE_PHASE(species);
}

}  // namespace

void FIND_EQUIVALENT_PHASES() {
    const bool mode_a = TARGET_VARIABLE == TARGET_VARIABLE_NONE || TARGET_VARIABLE == TARGET_VARIABLE_AMOUNT ||
                        TARGET_KIND == TARGET_KIND_MAP;
    // TARGET_INDEX names a phase only for the phase targets.
    const int32_t target = (TARGET_KIND == TARGET_KIND_PRECIPITATION ||
                            TARGET_KIND == TARGET_KIND_FORMATION) ? TARGET_INDEX : 0;
    if (!mode_a) {
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) equivalence_work(i) = SPECIES_CALC_STATUS(i);
    }

    for (int32_t p = 2; p <= LAST_PHASE_INDEX - 1; ++p) {
        if (!takes_part(p)) continue;
        const int32_t s = PURE_PHASE_SPECIES(p);
        int32_t best = s;
        double gbest = mode_a ? specific_gibbs(p) : 0.0;
        int32_t members = 0;
        if (mode_a) equivalence_work(0) = s;
        for (int32_t q = p + 1; q <= LAST_PHASE_INDEX; ++q) {
            if (!takes_part(q)) continue;
            const int32_t t = PURE_PHASE_SPECIES(q);
            if (!same_composition(t, s)) continue;
            TEST_PHASE_DATA_PROPORTIONAL(t, s);
            const bool differ = (TEST_RESULT_FLAG & 1) != 0;
            if (mode_a) {
                equivalence_work(++members) = t;
                if (differ) {
                    const double g = specific_gibbs(q);
                    if (g < gbest) {
                        best = t;
                        gbest = g;
                    }
                }
            } else if (!differ && SPECIES_CALC_STATUS(t) == equivalence_work(t)) {
                SPECIES_CALC_STATUS(t) -= 2;
            }
        }
        if (!mode_a || members == 0) continue;

        bool forming = false;
        for (int32_t k = 0; k <= members; ++k) {
            if (SPECIES_CALC_STATUS(equivalence_work(k)) >= 6) forming = true;
        }
        if (forming) {
            if (SPECIES_CALC_STATUS(best) < 6 && phase_of(best) != target) SPECIES_CALC_STATUS(best) += 2;
            for (int32_t k = 0; k <= members; ++k) {
                const int32_t m = equivalence_work(k);
                if (m != best && SPECIES_CALC_STATUS(m) > 5) SPECIES_CALC_STATUS(m) -= 2;
            }
        }
        // Negated members stay out of the rest of the search.
        for (int32_t k = 0; k <= members; ++k) {
            const int32_t m = equivalence_work(k);
            SPECIES_CALC_STATUS(m) = -SPECIES_CALC_STATUS(m);
        }
    }
    for (int32_t p = 2; p <= LAST_PHASE_INDEX; ++p) {
        const int32_t s = PURE_PHASE_SPECIES(p);
        if (s > 0) SPECIES_CALC_STATUS(s) = std::abs(SPECIES_CALC_STATUS(s));
    }

    // A stoichiometric phase that repeats the only active constituent of a
    // solution phase is left out of formation.
    if (NUM_SOLUTION_PHASES == 1 || PURE_PSEUDO_PHASE == NUM_SOLUTION_PHASES) return;
    for (int32_t p = 2; p <= NUM_SOLUTION_PHASES; ++p) {
        int32_t u = 0, active = 0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            if (SPECIES_CALC_STATUS(i) > 3) {
                ++active;
                u = i;
            }
        }
        if (active != 1) continue;
        for (int32_t v = FIRST_PURE_SPECIES; v <= NUM_SPECIES; ++v) {
            if (SPECIES_CALC_STATUS(v) != SPECIES_CALC_STATUS(u)) continue;
            bool same = true;
            for (int32_t j = 1; j <= NUM_ELEMENTS; ++j) {
                if (MINIMISER_STOICHIOMETRY(v, j) != MINIMISER_STOICHIOMETRY(u, j)) same = false;
            }
            if (!same) continue;
            TEST_PHASE_DATA_PROPORTIONAL(v, u);
            if ((TEST_RESULT_FLAG & 1) == 0) SPECIES_CALC_STATUS(v) = 3;
        }
    }
}

}  // namespace thermocore
