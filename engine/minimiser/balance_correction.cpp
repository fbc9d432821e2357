// The final correction of a converged result onto the mass balance.
//
// Traces that the converged checks put back below the re-insertion level stay
// in the result without a further Newton step, so the phases then hold more
// than the incoming amounts, by up to the sum of those traces (a gas of one
// element put its S6..S8 back at 1e-7 of the whole). The correction moves the
// present amounts by the smallest change in the metric of the Newton system
// that restores the balance: each solution phase may scale as a whole (its
// relative change u_s), its constituents move by n_i * sum_j a_ij l_j, and the
// stoichiometric phases change by dm_k, where
//   sum_i a_ij dn_i + sum_k a_kj dm_k = B_j - held_j   (component rows)
//   sum_i n_i sum_j a_ij l_j = 0                      (phase rows: no scaling)
//   sum_j a_kj l_j = 0                                (stoichiometric rows)
// This is the Newton system with its potential terms taken out: a balanced
// result is left exactly as it is, and a single phase of one element only
// scales, its fractions and potentials unchanged.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "minimiser/assemblage.hpp"
#include "minimiser/phase_species.hpp"

namespace thermocore {

namespace {

constexpr int RHS = 141;
inline double& A(int r, int c) { return MINIMISER_MATRIX(r, c); }
inline double& b(int r) { return MINIMISER_MATRIX(r, RHS); }

// Relative move of a constituent beyond which the result is left as it is:
// the correction mends a balance missed by traces or a last damped step, it
// is no substitute for the iteration.
constexpr double largest_relative_move = 1e-3;

// A defect below this fraction of the incoming amounts is rounding.
constexpr double rounding_defect = 1e-13;

// The largest amount of a component of F..C that the species hold beyond or
// short of the incoming one, relative to the incoming total; the defects in
// defect(F..C).
double defect[141];

// The defects of K components F..F+K-1 summed in registers (the same
// subtractions in the same order as the general loop).
template <int32_t K>
void sum_defects_of(int32_t F) {
    double left[K];
    for (int32_t k = 0; k < K; ++k) left[k] = COMPONENT_AMOUNTS(F + k);
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
        const double n = SPECIES_AMOUNT(i);
        if (!(n > 0.0)) continue;
        for (int32_t k = 0; k < K; ++k) left[k] -= MINIMISER_STOICHIOMETRY(i, F + k) * n;
    }
    for (int32_t k = 0; k < K; ++k) defect[F + k] = left[k];
}

double relative_defect(int32_t F, int32_t C, double total) {
    switch (C - F + 1) {
        case 1: sum_defects_of<1>(F); break;
        case 2: sum_defects_of<2>(F); break;
        case 3: sum_defects_of<3>(F); break;
        case 4: sum_defects_of<4>(F); break;
        default:
            for (int32_t k = F; k <= C; ++k) defect[k] = COMPONENT_AMOUNTS(k);
            for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
                const double n = SPECIES_AMOUNT(i);
                if (!(n > 0.0)) continue;
                for (int32_t k = F; k <= C; ++k) defect[k] -= MINIMISER_STOICHIOMETRY(i, k) * n;
            }
    }
    double d = 0.0;
    for (int32_t k = F; k <= C; ++k) d = std::max(d, std::fabs(defect[k]));
    return d / total;
}

double saved_potential[141];
double saved_amount[NSP + 1];

}  // namespace

namespace {

// The correction for M = C - F + 1 free components when M > 0 (the loops over
// them then unroll: the same operations in the same order), any count when
// M = 0.
template <int32_t M>
void correct_onto_mass_balance(const int32_t F, const int32_t C) {
    const int32_t S = NUM_ASSEMBLAGE, K = NUM_PURE_ASSEMBLAGE;
    const int32_t L = C + S, N = L + K;
    const int32_t m = M > 0 ? M : C - F + 1;
    double total = 0.0;
    for (int32_t k = F; k <= C; ++k) total += std::fabs(COMPONENT_AMOUNTS(k));
    if (!(total > 0.0)) return;
    const double before = relative_defect(F, C, total);
    if (!(before > rounding_defect)) return;

    for (int c = F; c <= N; ++c)
        for (int r = F; r <= N; ++r) A(r, c) = 0.0;
    for (int32_t k = F; k <= C; ++k) b(k) = defect[k];
    for (int r = C + 1; r <= N; ++r) b(r) = 0.0;
    for (int32_t s = 1; s <= S; ++s) {
        const int32_t p = ASSEMBLAGE_LIST(s);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            const double n = SPECIES_AMOUNT(i);
            if (!(n > 0.0)) continue;
            for (int32_t jj = 0; jj < m; ++jj) {
                const int32_t j = F + jj;
                const double w = n * MINIMISER_STOICHIOMETRY(i, j);
                if (w == 0.0) continue;
                A(j, C + s) += w;
                for (int32_t kk = 0; kk < m; ++kk) A(j, F + kk) += w * MINIMISER_STOICHIOMETRY(i, F + kk);
            }
        }
    }
    for (int32_t k = 1; k <= K; ++k) {
        const int32_t q = PURE_ASSEMBLAGE_LIST(k);
        if (SPECIES_AMOUNT(q) > 1e-75) {
            for (int32_t j = F; j <= C; ++j) A(j, L + k) = MINIMISER_STOICHIOMETRY(q, j);
        } else {
            A(L + k, L + k) = 1.0;  // a phase at the floor amount stays there
        }
    }
    // The phase and stoichiometric rows are the transposed columns.
    for (int r = C + 1; r <= N; ++r)
        for (int c = F; c <= C; ++c) A(r, c) = A(c, r);

    for (int r = F; r <= N; ++r) saved_potential[r] = ELEMENT_POTENTIAL(r);
    ASSEMBLE_MINIMISER_SYSTEM(0, F, N);
    // The solution: l_j in F..C, u_s in C+1..L, dm_k in L+1..N.
    bool admissible = true;
    for (int32_t s = 1; s <= S && admissible; ++s) {
        const int32_t p = ASSEMBLAGE_LIST(s);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p) && admissible; ++i) {
            if (!(SPECIES_AMOUNT(i) > 0.0)) continue;
            double r = ELEMENT_POTENTIAL(C + s);
            for (int32_t jj = 0; jj < m; ++jj) r += MINIMISER_STOICHIOMETRY(i, F + jj) * ELEMENT_POTENTIAL(F + jj);
            admissible = std::fabs(r) <= largest_relative_move;
        }
    }
    for (int32_t k = 1; k <= K && admissible; ++k) {
        const int32_t q = PURE_ASSEMBLAGE_LIST(k);
        admissible = !(SPECIES_AMOUNT(q) > 1e-75) || SPECIES_AMOUNT(q) + ELEMENT_POTENTIAL(L + k) > 0.0;
    }
    if (admissible) {
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) saved_amount[i] = SPECIES_AMOUNT(i);
        for (int32_t s = 1; s <= S; ++s) {
            const int32_t p = ASSEMBLAGE_LIST(s);
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
                if (!(SPECIES_AMOUNT(i) > 0.0)) continue;
                double r = ELEMENT_POTENTIAL(C + s);
                for (int32_t jj = 0; jj < m; ++jj) r += MINIMISER_STOICHIOMETRY(i, F + jj) * ELEMENT_POTENTIAL(F + jj);
                SPECIES_AMOUNT(i) += SPECIES_AMOUNT(i) * r;
            }
        }
        for (int32_t k = 1; k <= K; ++k) {
            const int32_t q = PURE_ASSEMBLAGE_LIST(k);
            if (SPECIES_AMOUNT(q) > 1e-75) SPECIES_AMOUNT(q) += ELEMENT_POTENTIAL(L + k);
        }
        if (!(relative_defect(F, C, total) < before))
            for (int32_t i = 1; i <= NUM_SPECIES; ++i) SPECIES_AMOUNT(i) = saved_amount[i];
        for (int32_t s = 1; s <= S; ++s) EVALUATE_PHASE_SPECIES(ASSEMBLAGE_LIST(s));
    }
    for (int r = F; r <= N; ++r) ELEMENT_POTENTIAL(r) = saved_potential[r];
}

}  // namespace

void CORRECT_ONTO_MASS_BALANCE() {
    const int32_t F = NUM_FIXED_POTENTIALS + 1, C = NUM_COMPONENT_ROWS;
    if (F > C || C + NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE > 140 || NUM_SPECIES > NSP) return;
    switch (C - F + 1) {
        case 2: return correct_onto_mass_balance<2>(F, C);
        case 3: return correct_onto_mass_balance<3>(F, C);
        case 4: return correct_onto_mass_balance<4>(F, C);
        default: return correct_onto_mass_balance<0>(F, C);
    }
}

namespace {

// Incoming amounts of the free components at the last check.
double incoming[MAX_COMPONENTS + 1];

constexpr double incoming_tolerance = 1e-4;
constexpr double incoming_floor = 1e-9;

}  // namespace

double INCOMING_COMPONENT_AMOUNT(int32_t c) {
    double sum = 0.0;
    for (int32_t i = 1; i <= CONDITION_COUNT; ++i) {
        if (INCOMING_KIND(i) != INCOMING_KIND_AMOUNT) continue;
        const double t = INCOMING_AMOUNT_USED(i) * MINIMISER_STOICHIOMETRY(INCOMING_SPECIES(i), c);
        sum += t;
        if (std::fabs(t) > 1e13 * std::fabs(sum)) sum = 0.0;
    }
    return sum;
}

bool HOLDS_INCOMING_AMOUNTS() {
    const int32_t F = FIRST_FREE_COMPONENT, C = NUM_MINIMISER_COMPONENTS;
    // With the electron constraint the components' incoming amounts are not
    // those of the entries.
    if (ELECTRON_CONSTRAINT != 0 || F > C || C > MAX_COMPONENTS) return true;
    // Amounts handed over without entries cannot be checked, nor those of an
    // ionic liquid's constituents, whose rows move with the liquid's scale.
    bool given = false;
    for (int32_t i = 1; i <= CONDITION_COUNT; ++i) {
        if (INCOMING_KIND(i) != INCOMING_KIND_AMOUNT) continue;
        given = true;
        const int32_t s = INCOMING_SPECIES(i);
        if (s >= 1 && s <= NUM_SOLUTION_CONSTITUENTS && MODEL_CODE(SPECIES_PHASE(s)).view().substr(1, 4) == "SUBI")
            return true;
    }
    if (!given) return true;
    double total = 0.0;
    for (int32_t k = F; k <= C; ++k) {
        incoming[k] = INCOMING_COMPONENT_AMOUNT(k);
        total += std::fabs(incoming[k]);
    }
    double held[MAX_COMPONENTS + 1];
    HELD_COMPONENT_AMOUNTS(F, C, held);
    for (int32_t k = F; k <= C; ++k)
        if (!(std::fabs(held[k] - incoming[k]) <= incoming_tolerance * std::fabs(incoming[k]) + incoming_floor * total))
            return false;
    return true;
}

namespace {

template <int32_t K>
void held_amounts_of(int32_t f, double* held) {
    double s[K];
    for (int32_t k = 0; k < K; ++k) s[k] = 0.0;
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
        const double n = SPECIES_AMOUNT(i);
        if (!(n > 0.0)) continue;
        for (int32_t k = 0; k < K; ++k) s[k] += MINIMISER_STOICHIOMETRY(i, f + k) * n;
    }
    for (int32_t k = 0; k < K; ++k) held[f + k] = s[k];
}

}  // namespace

void HELD_COMPONENT_AMOUNTS(int32_t f, int32_t l, double* held) {
    switch (l - f + 1) {
        case 1: return held_amounts_of<1>(f, held);
        case 2: return held_amounts_of<2>(f, held);
        case 3: return held_amounts_of<3>(f, held);
        case 4: return held_amounts_of<4>(f, held);
        default: break;
    }
    for (int32_t k = f; k <= l; ++k) held[k] = 0.0;
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
        const double n = SPECIES_AMOUNT(i);
        if (!(n > 0.0)) continue;
        for (int32_t k = f; k <= l; ++k) held[k] += MINIMISER_STOICHIOMETRY(i, k) * n;
    }
}

bool mass_balanced(double tol) {
    const int32_t f = FIRST_FREE_COMPONENT, l = NUM_MINIMISER_COMPONENTS;
    if (l > MAX_COMPONENTS) {
        for (int32_t k = f; k <= l; ++k) {
            double s = 0.0;
            for (int32_t i = 1; i <= NUM_SPECIES; ++i)
                if (SPECIES_AMOUNT(i) > 0.0) s += MINIMISER_STOICHIOMETRY(i, k) * SPECIES_AMOUNT(i);
            const double b = COMPONENT_AMOUNTS(k);
            if (!(std::fabs(b - s) <= tol * std::max(1.0, std::fabs(b)))) return false;
        }
        return true;
    }
    double held[MAX_COMPONENTS + 1];
    HELD_COMPONENT_AMOUNTS(f, l, held);
    for (int32_t k = f; k <= l; ++k) {
        const double b = COMPONENT_AMOUNTS(k);
        if (!(std::fabs(b - held[k]) <= tol * std::max(1.0, std::fabs(b)))) return false;
    }
    return true;
}

void TAKE_INCOMING_COMPONENT_AMOUNTS() {
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS && k <= MAX_COMPONENTS; ++k)
        COMPONENT_AMOUNTS(k) = incoming[k];
}

}  // namespace thermocore
