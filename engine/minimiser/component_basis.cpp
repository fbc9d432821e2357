// Component basis of the minimiser: the change of components to a basis of
// species, and the potentials and amounts of the basis species.
#include <algorithm>
#include <cmath>

#include "elimination.hpp"
#include "minimiser/minimiser.hpp"
#include "models/models.hpp"
#include "frame/units.hpp"

namespace thermocore {

namespace {

// Solves the system the caller left in rows and columns a..b of WORK_MATRIX
// (right-hand side in column 0) into ELEMENT_POTENTIAL(a..b); the eliminated
// pivots stay on the diagonal.
void solve_block(int32_t a, int32_t b) {
    if (b < a) return;
    ELIMINATE_FULL_PIVOT(a, b, b);
}

bool is_incoming_amount_species(int32_t s) {
    for (int32_t i = 1; i <= CONDITION_COUNT; ++i)
        if (INCOMING_KIND(i) == INCOMING_KIND_AMOUNT && INCOMING_SPECIES(i) == s) return true;
    return false;
}

// Rank of basis rows 1..k-1 with the unit row e_j as row k.
int32_t rank_with_unit_row(int32_t k, int32_t j, int32_t n) {
    auto& B = MINIMISER_MATRIX;
    for (int32_t r = 1; r < k; ++r)
        for (int32_t m = 1; m <= n; ++m) WORK_MATRIX(r, m) = B(r, m);
    for (int32_t m = 1; m <= n; ++m) WORK_MATRIX(k, m) = m == j ? 1.0 : 0.0;
    return COMPUTE_MATRIX_RANK(k, n);
}

}  // namespace

void BUILD_COMPONENT_BASIS(int32_t n_fixed, int32_t n) {
    auto& B = MINIMISER_MATRIX;
    for (int32_t k = 1; k <= n; ++k)
        for (int32_t m = 1; m <= n; ++m)
            B(k, m) = k <= n_fixed ? MINIMISER_STOICHIOMETRY(BASIS_SPECIES(k), m) : 0.0;

    // Unit rows complete the basis: e_k where no fixed row uses component k,
    // otherwise the first unit row that raises the rank (or, failing that,
    // the one of largest rank).
    for (int32_t k = n_fixed + 1; k <= n; ++k) {
        bool used = false;
        for (int32_t r = 1; r <= n_fixed && !used; ++r) used = B(r, k) != 0.0;
        if (!used) {
            B(k, k) = 1.0;
            continue;
        }
        int32_t best_j = 1;
        int32_t best_rank = -1;
        for (int32_t j = 1; j < k; ++j) {
            const int32_t rank = rank_with_unit_row(k, j, n);
            if (rank > best_rank) {
                best_rank = rank;
                best_j = j;
            }
            if (rank >= k) break;
        }
        B(k, best_j) = 1.0;
    }

    // Every species in the new basis: B^T x = a_s.
    for (int32_t s = 1; s <= LAST_COMPONENT_INDEX; ++s) {
        for (int32_t i = 1; i <= n; ++i) {
            WORK_MATRIX(i, 0) = MINIMISER_STOICHIOMETRY(s, i);
            for (int32_t m = 1; m <= n; ++m) WORK_MATRIX(i, m) = B(m, i);
        }
        solve_block(1, n);
        int32_t incoming = -1;  // looked up only when a tiny coefficient needs it
        for (int32_t m = 1; m <= n; ++m) {
            const double x = ELEMENT_POTENTIAL(m);
            if (x != 0.0 && std::fabs(x) <= 1e-7) {
                if (incoming < 0) incoming = is_incoming_amount_species(s) ? 1 : 0;
                MINIMISER_STOICHIOMETRY(s, m) = incoming == 1 ? x : 0.0;
            } else {
                MINIMISER_STOICHIOMETRY(s, m) = x;
            }
        }
    }
}

void COMPUTE_ELEMENT_POTENTIALS(const double* amounts) {
    const int32_t a = FIRST_FREE_COMPONENT;
    const int32_t b = NUM_MINIMISER_COMPONENTS;
    // Chemical potentials of the basis species: mixtures where several basis
    // species share a solution phase.
    if (NUM_SOLUTION_CONSTITUENTS <= 0) {
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) CHEMICAL_POTENTIAL(i) = STANDARD_G(i);
    } else {
        for (int32_t i = 1; i <= NUM_SOLUTION_CONSTITUENTS; ++i) MOLE_FRACTION(i) = 0.0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            PHASE_BASIS_COUNT(p) = 0;
            PHASE_AMOUNT(p) = 0.0;
        }
        auto in_solution = [&](int32_t k) {
            const int32_t s = BASIS_SPECIES(k);
            return s >= 1 && s < FIRST_PURE_SPECIES && amounts[k] > 0.0;
        };
        for (int32_t k = a; k <= b; ++k) {
            if (!in_solution(k)) continue;
            double& total = PHASE_AMOUNT(SPECIES_PHASE(BASIS_SPECIES(k)));
            total += amounts[k];
            if (std::fabs(amounts[k]) > 1e10 * std::fabs(total)) total = 0.0;
        }
        for (int32_t k = a; k <= b; ++k) {
            const int32_t s = BASIS_SPECIES(k);
            if (s < 1) continue;
            if (in_solution(k)) {
                const int32_t p = SPECIES_PHASE(s);
                ++PHASE_BASIS_COUNT(p);
                if (PHASE_AMOUNT(p) > 0.0) MOLE_FRACTION(s) = amounts[k] / PHASE_AMOUNT(p);
            }
            CHEMICAL_POTENTIAL(s) = STANDARD_G(s);
        }
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p)
            if (PHASE_BASIS_COUNT(p) > 1 || (PHASE_BASIS_COUNT(p) == 1 && AVERAGING_FLAG(p) != 0))
                COMPUTE_PHASE_POTENTIALS(p, 3);
    }

    for (int32_t k = 1; k <= NUM_FIXED_POTENTIALS; ++k) {
        const int32_t s = BASIS_SPECIES(k);
        ELEMENT_POTENTIAL(k) = COMPONENT_AMOUNTS(k) + STANDARD_G(s);
        if (s <= NUM_GAS_CONSTITUENTS) ELEMENT_POTENTIAL(k) -= std::log(CURRENT_PRESSURE * GET_UNIT_FACTOR(12));
    }
    for (int32_t i = a; i <= b; ++i) {
        const int32_t s = BASIS_SPECIES(i);
        double rhs = CHEMICAL_POTENTIAL(s);
        for (int32_t k = 1; k <= NUM_FIXED_POTENTIALS; ++k) rhs -= MINIMISER_STOICHIOMETRY(s, k) * ELEMENT_POTENTIAL(k);
        WORK_MATRIX(i, 0) = rhs;
        for (int32_t m = a; m <= b; ++m) WORK_MATRIX(i, m) = MINIMISER_STOICHIOMETRY(s, m);
    }
    solve_block(a, b);
}

void COMPUTE_BASIS_AMOUNTS() {
    const int32_t a = FIRST_FREE_COMPONENT;
    const int32_t b = NUM_MINIMISER_COMPONENTS;
    for (int32_t m = a; m <= b; ++m) {
        WORK_MATRIX(m, 0) = COMPONENT_AMOUNTS(m);
        for (int32_t k = a; k <= b; ++k) WORK_MATRIX(m, k) = MINIMISER_STOICHIOMETRY(BASIS_SPECIES(k), m);
    }
    solve_block(a, b);
    for (int32_t k = a; k <= b; ++k)
        if (ELEMENT_POTENTIAL(k) < 0.0 && ELEMENT_POTENTIAL(k) > -1e-15) ELEMENT_POTENTIAL(k) = 0.0;
}

}  // namespace thermocore
