// Component basis of the minimiser: the change of components to a basis of
// species, and the potentials and amounts of the basis species.
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "elimination.hpp"
#include "minimiser/minimiser.hpp"
#include "models/models.hpp"
#include "frame/units.hpp"

namespace thermocore {

namespace {

// A block that is the identity (1 on the diagonal, +0 elsewhere) with finite
// non-zero right-hand sides: its elimination changes no value (every factor
// is +0, each product a zero, and subtracting a zero leaves the operand), so
// the solution is the right-hand side and the block stays as it is. Taken
// as it stands: the potentials after the change of basis have this block.
// The entries are compared bit for bit (1.0 has one bit pattern, and an
// off-diagonal entry must be +0): an entry's bits and those it must have
// differ in no bit. The callers that fill the block note this as they write it.
constexpr uint64_t identity_one = std::bit_cast<uint64_t>(1.0);

inline uint64_t identity_difference(double v, bool diagonal) {
    return std::bit_cast<uint64_t>(v) ^ (diagonal ? identity_one : uint64_t{0});
}

// The right-hand sides of an identity block of a..b are the solution, when
// they are finite and non-zero.
inline bool solved_as_identity_block(int32_t a, int32_t b) {
    const double* rhs = WORK_MATRIX.col(0);
    for (int32_t i = a; i <= b; ++i) {
        const double r = std::fabs(rhs[i]);
        if (!(r > 0.0 && r <= std::numeric_limits<double>::max())) return false;
    }
    for (int32_t i = a; i <= b; ++i) {
        RHS_MAGNITUDE(i) = std::fabs(rhs[i]);
        PIVOT_PERMUTATION(i) = i;
        ELEMENT_POTENTIAL(i) = rhs[i];
    }
    return true;
}

inline bool solved_as_identity(int32_t a, int32_t b) {
    const auto& A = WORK_MATRIX;
    for (int32_t j = a; j <= b; ++j) {
        const double* column = A.col(j);
        uint64_t differs = 0;
        for (int32_t i = a; i <= b; ++i) differs |= identity_difference(column[i], i == j);
        if (differs != 0) return false;
    }
    return solved_as_identity_block(a, b);
}

// Solves the system the caller left in rows and columns a..b of WORK_MATRIX
// (right-hand side in column 0) into ELEMENT_POTENTIAL(a..b); the eliminated
// pivots stay on the diagonal.
void solve_block(int32_t a, int32_t b) {
    if (b < a) return;
    if (a >= 1 && solved_as_identity(a, b)) return;
    ELIMINATE_FULL_PIVOT(a, b, b);
}

// solve_block for a caller that noted, while it wrote the block, whether
// the block is the identity (differs == 0).
void solve_noted_block(int32_t a, int32_t b, uint64_t differs) {
    if (b < a) return;
    if (a >= 1 && differs == 0 && solved_as_identity_block(a, b)) return;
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

// B^T reduced once for all species of BUILD_COMPONENT_BASIS: the
// elimination of ELIMINATE_FULL_PIVOT applied to the matrix in WORK_MATRIX
// rows and columns 1..n, with the exchanges of every step recorded so that
// each right-hand side can take the same ones afterwards.
struct ReducedBasis {
    int32_t n = 0;
    // Row brought to row k in step k, 0 when step k found no pivot; the
    // order of the unknowns after the column exchanges.
    int32_t pivot_row[MAX_COMPONENTS + 1];
    int32_t permutation[MAX_COMPONENTS + 1];
};

constexpr double cancellation_ratio = 1e13;

void reduce_basis_matrix(ReducedBasis& r, int32_t n) {
    auto& A = WORK_MATRIX;
    r.n = n;
    for (int32_t i = 1; i <= n; ++i) r.permutation[i] = i;
    for (int32_t k = 1; k <= n; ++k) {
        int32_t ip = k, jp = k;
        if (A(k, k) == 0.0) {
            double best = 0.0;
            for (int32_t i = k; i <= n; ++i)
                for (int32_t j = k; j <= n; ++j) {
                    const double a = std::fabs(A(i, j));
                    if (a > best) {
                        best = a;
                        ip = i;
                        jp = j;
                    }
                }
            if (best == 0.0) {
                r.pivot_row[k] = 0;
                continue;
            }
        }
        r.pivot_row[k] = ip;
        if (ip != k)
            for (int32_t j = k; j <= n; ++j) std::swap(A(ip, j), A(k, j));
        if (jp != k) {
            for (int32_t i = 1; i <= n; ++i) std::swap(A(i, jp), A(i, k));
            std::swap(r.permutation[jp], r.permutation[k]);
        }
        const double pivot = A(k, k);
        for (int32_t i = k + 1; i <= n; ++i) {
            const double f = A(i, k) / pivot;
            for (int32_t j = k + 1; j <= n; ++j) {
                const double t = f * A(k, j);
                const double v = A(i, j) - t;
                A(i, j) = std::fabs(t) > cancellation_ratio * std::fabs(v) ? 0.0 : v;
            }
        }
    }
}

// Solves the reduced system for the right-hand side rhs[1..n] (overwritten)
// into ELEMENT_POTENTIAL, operation for operation as ELIMINATE_FULL_PIVOT
// treats its right-hand side column; magnitude[1..n] receives the row
// magnitudes it records.
void solve_reduced_basis(const ReducedBasis& r, double* rhs, double* magnitude) {
    const auto& A = WORK_MATRIX;
    const int32_t n = r.n;
    for (int32_t i = 1; i <= n; ++i) magnitude[i] = std::fabs(rhs[i]);
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t ip = r.pivot_row[k];
        if (ip == 0) continue;
        if (ip != k) {
            std::swap(rhs[ip], rhs[k]);
            std::swap(magnitude[ip], magnitude[k]);
        }
        const double pivot = A(k, k);
        for (int32_t i = k + 1; i <= n; ++i) {
            const double f = A(i, k) / pivot;
            const double t = f * rhs[k];
            const double v = rhs[i] - t;
            rhs[i] = std::fabs(t) > cancellation_ratio * std::fabs(v) ? 0.0 : v;
        }
    }
    for (int32_t i = n; i >= 1; --i) {
        if (A(i, i) == 0.0) {
            ELEMENT_POTENTIAL(r.permutation[i]) = 0.0;
            continue;
        }
        const double x = rhs[i] / A(i, i);
        ELEMENT_POTENTIAL(r.permutation[i]) = x;
        if (i == 1) return;
        for (int32_t q = 1; q <= i - 1; ++q) {
            const double t = A(q, i) * x;
            double v = rhs[q] - t;
            if (std::fabs(t) > cancellation_ratio * std::fabs(v)) v = 0.0;
            rhs[q] = (v != 0.0 && magnitude[q] > cancellation_ratio * std::fabs(v)) ? 0.0 : v;
        }
    }
}

ReducedBasis reduced_basis;

// The last change of basis, kept whole: the minimiser starts every
// calculation by changing the loaded stoichiometry to a basis of species that
// is mostly the same from one calculation to the next. The change is a
// function of the basis rows and the stoichiometry alone where no unit row
// had to be chosen by rank and no tiny coefficient was looked up among the
// incoming species; such a change is kept, and the same input again takes
// the kept results (the stoichiometry in the new basis, the basis matrix and
// what the last solve leaves in the work areas) instead of solving again.
struct KeptBasisChange {
    bool valid = false;
    int32_t n_fixed = 0, n = 0, species = 0;
    int32_t basis[MAX_COMPONENTS + 1];
    FArray2<double, 1, NSP, 1, MAX_COMPONENTS> before, after;
    double matrix[MAX_COMPONENTS + 1][MAX_COMPONENTS + 1];
    double work[MAX_COMPONENTS + 1][MAX_COMPONENTS + 1];
    double magnitude[MAX_COMPONENTS + 1], potential[MAX_COMPONENTS + 1];
    int32_t permutation[MAX_COMPONENTS + 1];
};
KeptBasisChange kept_change;

size_t column_bytes(int32_t species) { return static_cast<size_t>(species) * sizeof(double); }

bool same_basis_change(int32_t n_fixed, int32_t n) {
    const KeptBasisChange& k = kept_change;
    if (!k.valid || k.n_fixed != n_fixed || k.n != n || k.species != LAST_COMPONENT_INDEX) return false;
    for (int32_t r = 1; r <= n_fixed; ++r)
        if (k.basis[r] != BASIS_SPECIES(r)) return false;
    for (int32_t m = 1; m <= n; ++m)
        if (std::memcmp(k.before.ptr(1, m), MINIMISER_STOICHIOMETRY.ptr(1, m), column_bytes(k.species)) != 0)
            return false;
    return true;
}

void take_kept_basis_change() {
    const KeptBasisChange& k = kept_change;
    auto& B = MINIMISER_MATRIX;
    for (int32_t m = 1; m <= k.n; ++m)
        std::memcpy(MINIMISER_STOICHIOMETRY.ptr(1, m), k.after.ptr(1, m), column_bytes(k.species));
    for (int32_t i = 1; i <= k.n; ++i) {
        for (int32_t m = 1; m <= k.n; ++m) B(i, m) = k.matrix[i][m];
        for (int32_t m = 0; m <= k.n; ++m) WORK_MATRIX(i, m) = k.work[i][m];
        RHS_MAGNITUDE(i) = k.magnitude[i];
        PIVOT_PERMUTATION(i) = k.permutation[i];
        ELEMENT_POTENTIAL(i) = k.potential[i];
    }
}

void keep_basis_change_input(int32_t n_fixed, int32_t n) {
    KeptBasisChange& k = kept_change;
    k.valid = false;
    k.n_fixed = n_fixed;
    k.n = n;
    k.species = LAST_COMPONENT_INDEX;
    for (int32_t r = 1; r <= n_fixed; ++r) k.basis[r] = BASIS_SPECIES(r);
    for (int32_t m = 1; m <= n; ++m)
        std::memcpy(k.before.ptr(1, m), MINIMISER_STOICHIOMETRY.ptr(1, m), column_bytes(k.species));
}

void keep_basis_change_result() {
    KeptBasisChange& k = kept_change;
    const auto& B = MINIMISER_MATRIX;
    for (int32_t m = 1; m <= k.n; ++m)
        std::memcpy(k.after.ptr(1, m), MINIMISER_STOICHIOMETRY.ptr(1, m), column_bytes(k.species));
    for (int32_t i = 1; i <= k.n; ++i) {
        for (int32_t m = 1; m <= k.n; ++m) k.matrix[i][m] = B(i, m);
        for (int32_t m = 0; m <= k.n; ++m) k.work[i][m] = WORK_MATRIX(i, m);
        k.magnitude[i] = RHS_MAGNITUDE(i);
        k.permutation[i] = PIVOT_PERMUTATION(i);
        k.potential[i] = ELEMENT_POTENTIAL(i);
    }
    k.valid = true;
}

}  // namespace

void BUILD_COMPONENT_BASIS(int32_t n_fixed, int32_t n) {
    auto& B = MINIMISER_MATRIX;
    const bool keepable = n >= 1 && n <= MAX_COMPONENTS && n_fixed >= 0 && n_fixed <= n &&
                          LAST_COMPONENT_INDEX >= 1 && LAST_COMPONENT_INDEX <= NSP;
    if (keepable && same_basis_change(n_fixed, n)) {
        take_kept_basis_change();
        return;
    }
    if (keepable) keep_basis_change_input(n_fixed, n);
    // Whether the change depended on more than the basis rows and the
    // stoichiometry (a unit row chosen by rank, the incoming species).
    bool plain = keepable;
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
        plain = false;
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

    // Every species in the new basis: B^T x = a_s. B^T is reduced once; each
    // species' right-hand side takes the same exchanges and eliminations.
    // WORK_MATRIX, RHS_MAGNITUDE and PIVOT_PERMUTATION end as a full
    // elimination for the last species leaves them.
    const bool reduce_once = n >= 1 && n <= MAX_COMPONENTS && LAST_COMPONENT_INDEX >= 1;
    double rhs[MAX_COMPONENTS + 1];
    double magnitude[MAX_COMPONENTS + 1];
    if (reduce_once) {
        for (int32_t i = 1; i <= n; ++i)
            for (int32_t m = 1; m <= n; ++m) WORK_MATRIX(i, m) = B(m, i);
        reduce_basis_matrix(reduced_basis, n);
    }
    for (int32_t s = 1; s <= LAST_COMPONENT_INDEX; ++s) {
        if (reduce_once) {
            for (int32_t i = 1; i <= n; ++i) rhs[i] = MINIMISER_STOICHIOMETRY(s, i);
            solve_reduced_basis(reduced_basis, rhs, magnitude);
            if (s == LAST_COMPONENT_INDEX) {
                for (int32_t i = 1; i <= n; ++i) {
                    WORK_MATRIX(i, 0) = rhs[i];
                    RHS_MAGNITUDE(i) = magnitude[i];
                    PIVOT_PERMUTATION(i) = reduced_basis.permutation[i];
                }
            }
        } else {
            for (int32_t i = 1; i <= n; ++i) {
                WORK_MATRIX(i, 0) = MINIMISER_STOICHIOMETRY(s, i);
                for (int32_t m = 1; m <= n; ++m) WORK_MATRIX(i, m) = B(m, i);
            }
            solve_block(1, n);
        }
        int32_t incoming = -1;  // looked up only when a tiny coefficient needs it
        for (int32_t m = 1; m <= n; ++m) {
            const double x = ELEMENT_POTENTIAL(m);
            if (x != 0.0 && std::fabs(x) <= 1e-7) {
                if (incoming < 0) incoming = is_incoming_amount_species(s) ? 1 : 0;
                plain = false;
                MINIMISER_STOICHIOMETRY(s, m) = incoming == 1 ? x : 0.0;
            } else {
                MINIMISER_STOICHIOMETRY(s, m) = x;
            }
        }
    }
    if (plain && reduce_once) keep_basis_change_result();
}

namespace {

// What the potentials of the basis species were last taken from: the free
// components, their basis species and amounts.
struct BasisPotentialsInput {
    bool valid = false;
    int32_t a = 0, b = 0;
    int32_t species[MAX_COMPONENTS + 1];
    double amounts[MAX_COMPONENTS + 1];
    int32_t last_evaluated = 0;  // the phase evaluated last, 0: none
    // No evaluation rescaled the stoichiometry or the standard values (an
    // ionic liquid's Q-scaled members, a user model's end members).
    bool data_kept = true;
};
BasisPotentialsInput basis_potentials_input;

// Whether the free components, their basis species and amounts are those
// basis_potentials_input holds.
[[gnu::always_inline]] inline bool same_basis_potentials_input(const double* amounts) {
    const BasisPotentialsInput& in = basis_potentials_input;
    const int32_t a = FIRST_FREE_COMPONENT, b = NUM_MINIMISER_COMPONENTS;
    if (!in.valid || !in.data_kept || in.a != a || in.b != b) return false;
    uint64_t differ = 0;
    for (int32_t k = a; k <= b; ++k) {
        if (in.species[k] != BASIS_SPECIES(k)) return false;
        differ |= std::bit_cast<uint64_t>(in.amounts[k]) ^ std::bit_cast<uint64_t>(amounts[k]);
    }
    return differ == 0;
}

// Chemical potentials of the basis species: mixtures where several basis
// species share a solution phase. With Note, what they were taken from is
// kept for COMPUTE_ELEMENT_POTENTIALS_AGAIN; with Keep, the evaluations are
// kept for the first assemblage, which starts from these fractions.
template <bool Note, bool Keep>
[[gnu::always_inline]] inline void basis_species_potentials(const double* amounts) {
    const int32_t a = FIRST_FREE_COMPONENT;
    const int32_t b = NUM_MINIMISER_COMPONENTS;
    BasisPotentialsInput& in = basis_potentials_input;
    in.last_evaluated = 0;
    in.data_kept = true;
    in.valid = Note && a >= 1 && b <= MAX_COMPONENTS;
    if (in.valid) {
        in.a = a;
        in.b = b;
        for (int32_t k = a; k <= b; ++k) {
            in.species[k] = BASIS_SPECIES(k);
            in.amounts[k] = amounts[k];
        }
    }
    if (NUM_SOLUTION_CONSTITUENTS <= 0) {
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) CHEMICAL_POTENTIAL(i) = STANDARD_G(i);
        return;
    }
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
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        if (!(PHASE_BASIS_COUNT(p) > 1 || (PHASE_BASIS_COUNT(p) == 1 && AVERAGING_FLAG(p) != 0))) continue;
        if (Note && (MODEL_CODE(p).view() == " SUBI " || MODEL_CODE(p).begins_with(" US"))) in.data_kept = false;
        if (Keep) begin_kept_potentials(p);
        COMPUTE_PHASE_POTENTIALS(p, 3);
        if (Keep) end_kept_potentials(p, 3);
        in.last_evaluated = p;
    }
}

// The potentials of the components from those of the basis species and the
// fixed potentials.
[[gnu::always_inline]] inline void component_potentials() {
    const int32_t a = FIRST_FREE_COMPONENT;
    const int32_t b = NUM_MINIMISER_COMPONENTS;
    for (int32_t k = 1; k <= NUM_FIXED_POTENTIALS; ++k) {
        const int32_t s = BASIS_SPECIES(k);
        ELEMENT_POTENTIAL(k) = COMPONENT_AMOUNTS(k) + STANDARD_G(s);
        if (s <= NUM_GAS_CONSTITUENTS) ELEMENT_POTENTIAL(k) -= std::log(CURRENT_PRESSURE * GET_UNIT_FACTOR(12));
    }
    uint64_t differs = 0;
    for (int32_t i = a; i <= b; ++i) {
        const int32_t s = BASIS_SPECIES(i);
        double rhs = CHEMICAL_POTENTIAL(s);
        for (int32_t k = 1; k <= NUM_FIXED_POTENTIALS; ++k) rhs -= MINIMISER_STOICHIOMETRY(s, k) * ELEMENT_POTENTIAL(k);
        WORK_MATRIX(i, 0) = rhs;
        for (int32_t m = a; m <= b; ++m) {
            const double v = MINIMISER_STOICHIOMETRY(s, m);
            WORK_MATRIX(i, m) = v;
            differs |= identity_difference(v, m == i);
        }
    }
    solve_noted_block(a, b, differs);
}

}  // namespace

void COMPUTE_ELEMENT_POTENTIALS(const double* amounts) {
    basis_species_potentials<false, false>(amounts);
    component_potentials();
}

void COMPUTE_ELEMENT_POTENTIALS_NOTED(const double* amounts) {
    basis_species_potentials<true, false>(amounts);
    component_potentials();
}

bool NOTED_EVALUATIONS_KEPT_DATA() { return basis_potentials_input.valid && basis_potentials_input.data_kept; }

void COMPUTE_ELEMENT_POTENTIALS_AGAIN(const double* amounts) {
    if (same_basis_potentials_input(amounts)) {
        // The last evaluation of the noted call is the last of all: the
        // first assemblage may start from it.
        if (basis_potentials_input.last_evaluated != 0) keep_evaluated_potentials(basis_potentials_input.last_evaluated, 3);
    } else {
        basis_species_potentials<true, true>(amounts);
    }
    component_potentials();
}

void COMPUTE_BASIS_AMOUNTS() {
    const int32_t a = FIRST_FREE_COMPONENT;
    const int32_t b = NUM_MINIMISER_COMPONENTS;
    uint64_t differs = 0;
    for (int32_t m = a; m <= b; ++m) {
        WORK_MATRIX(m, 0) = COMPONENT_AMOUNTS(m);
        for (int32_t k = a; k <= b; ++k) {
            const double v = MINIMISER_STOICHIOMETRY(BASIS_SPECIES(k), m);
            WORK_MATRIX(m, k) = v;
            differs |= identity_difference(v, k == m);
        }
    }
    solve_noted_block(a, b, differs);
    for (int32_t k = a; k <= b; ++k)
        if (ELEMENT_POTENTIAL(k) < 0.0 && ELEMENT_POTENTIAL(k) > -1e-15) ELEMENT_POTENTIAL(k) = 0.0;
}

}  // namespace thermocore
