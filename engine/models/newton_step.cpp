// The linear system of one Newton step and the step-length controls shared by
// the minimiser and the solution models that iterate internally.
#include "models/newton_step.hpp"

#include "models/phase_curvature.hpp"

#include <algorithm>
#include <cmath>


namespace thermocore {

namespace {

constexpr int RHS = 141;
inline double& A(int r, int c) { return MINIMISER_MATRIX(r, c); }
inline double& b(int r) { return MINIMISER_MATRIX(r, RHS); }
inline double a(int32_t i, int j) { return MINIMISER_STOICHIOMETRY(i, j); }

// Bar per unit of the current pressure unit.
double pressure_unit_bar() {
    switch (SYSTEM_UNITS(5)) {
        case 0: return 1.0;
        case 1: return 1.01325;
        case 2: return 1e-5;
        case 3: return 0.01;
        case 4: return 0.06895;
        default: return 0.0013332236842105263;
    }
}

// The upper triangle of rows and columns 1..N cleared, and the lower one
// copied from the upper. NN > 0 is N known at compile time: the loops of the
// small systems assembled on every pass then unroll.
template <int NN>
void clear_upper_size(int N) {
    const int n = NN > 0 ? NN : N;
    for (int c = 1; c <= n; ++c)
        for (int r = 1; r <= c; ++r) A(r, c) = 0.0;
}

template <int NN>
void mirror_upper_size(int N) {
    const int n = NN > 0 ? NN : N;
    for (int r = 2; r <= n; ++r)
        for (int c = 1; c < r; ++c) A(r, c) = A(c, r);
}

void clear_upper(int N) {
    switch (N) {
        case 3: return clear_upper_size<3>(N);
        case 4: return clear_upper_size<4>(N);
        case 5: return clear_upper_size<5>(N);
        default: return clear_upper_size<0>(N);
    }
}

void mirror_upper(int N) {
    switch (N) {
        case 3: return mirror_upper_size<3>(N);
        case 4: return mirror_upper_size<4>(N);
        case 5: return mirror_upper_size<5>(N);
        default: return mirror_upper_size<0>(N);
    }
}

// Gaussian elimination on rows and columns F..N with the pivot rules of the
// minimiser, then back substitution into ELEMENT_POTENTIAL. M > 0 is the
// size N - F + 1 when it is known at compile time: the loops of a small
// system, solved on every pass, then unroll. M = 0 takes the size from N.
// The steps are the same either way.
template <int M>
void solve_size(int F, int N, bool full) {
    const int m = M > 0 ? M : N - F + 1;
    const int C = NUM_COMPONENT_ROWS;
    // Rows and columns are counted from F: entry (F + i, F + j) is
    // at(i, j) for i, j in 0..m-1.
    const int o = F;
    // Sizes whose elimination steps stay loops (M > 4) work on a copy of the
    // block at a stride known at compile time, written back with its
    // right-hand side as the steps leave them.
    constexpr int copy_size = M > 4 ? M : 1;
    double block[copy_size * copy_size], right[copy_size];
    if constexpr (M > 4) {
        for (int j = 0; j < M; ++j)
            for (int i = 0; i < M; ++i) block[i + j * M] = A(o + i, o + j);
        for (int i = 0; i < M; ++i) right[i] = b(o + i);
    }
    auto at = [o, &block](int i, int j) -> double& {
        if constexpr (M > 4) return block[i + j * M];
        else return A(o + i, o + j);
    };
    auto rhs = [o, &right](int i) -> double& {
        if constexpr (M > 4) return right[i];
        else return b(o + i);
    };
    struct WriteBack {
        double* block;
        double* right;
        int o;
        ~WriteBack() {
            if constexpr (M > 4) {
                for (int j = 0; j < M; ++j)
                    for (int i = 0; i < M; ++i) A(o + i, o + j) = block[i + j * M];
                for (int i = 0; i < M; ++i) b(o + i) = right[i];
            }
        }
    } const write_back{block, right, o};
#pragma GCC unroll 8
    for (int i = 0; i < m; ++i) PIVOT_PERMUTATION(o + i) = o + i;
    auto eliminate = [&](int s) __attribute__((always_inline)) {
        int pr = -1, pc = -1;
        // A row with a single non-zero entry left pivots there, whatever its size.
        for (int r = s; r < m && pr < 0; ++r) {
            int count = 0, where = 0;
            for (int c = s; c < m; ++c)
                if (at(r, c) != 0.0) {
                    if (++count > 1) break;  // a second entry rules the row out
                    where = c;
                }
            if (count == 1) {
                pr = r;
                pc = where;
            }
        }
        if (pr < 0) {
            double big = 0.0;
            for (int r = s; r < m; ++r)
                for (int c = s; c < m; ++c)
                    if (std::fabs(at(r, c)) > big) {
                        big = std::fabs(at(r, c));
                        pr = r;
                        pc = c;
                    }
            if (big == 0.0) return;
        }
        if (pr != s) {
            for (int c = s; c < m; ++c) std::swap(at(pr, c), at(s, c));
            std::swap(rhs(pr), rhs(s));
        }
        if (pc != s) {
            for (int r = 0; r < m; ++r) std::swap(at(r, pc), at(r, s));
            std::swap(PIVOT_PERMUTATION(o + pc), PIVOT_PERMUTATION(o + s));
        }
        // Each entry below and right of the pivot takes its one update; the
        // columns are run down their rows, which lie next to each other.
        double factor[140];
        for (int r = s + 1; r < m; ++r) {
            factor[r] = -at(r, s) / at(s, s);
            rhs(r) += factor[r] * rhs(s);
        }
        for (int c = s + 1; c < m; ++c) {
            const double pivot_row = at(s, c);
            for (int r = s + 1; r < m; ++r) at(r, c) += factor[r] * pivot_row;
        }
    };
    // Sizes 5 and 6 keep their elimination steps as a loop (the inner loops
    // still know their bounds): unrolled, each took 12-16 KB of code.
    if constexpr (M > 4) {
        for (int s = 0; s < m - 1; ++s) eliminate(s);
    } else {
#pragma GCC unroll 8
        for (int s = 0; s < m - 1; ++s) eliminate(s);
    }
#pragma GCC unroll 8
    for (int r = m - 1; r >= 0; --r) {
        const int q = PIVOT_PERMUTATION(o + r);
        const double d = at(r, r);
        if (std::fabs(d) > 1e-75 && std::fabs(d) < 1e75) {
            const double x = rhs(r) / d;
            ELEMENT_POTENTIAL(q) = x;
            for (int t = 0; t < r; ++t) {
                const double yv = at(t, r) * x;
                const double v = rhs(t) - yv;
                rhs(t) = std::fabs(yv) > 1e13 * std::fabs(v) ? 0.0 : v;
            }
        } else if (full) {
            if (q > C || COMPONENT_AMOUNTS(q) != 0.0) {
                TEST_RESULT_FLAG = -1;
                return;
            }
            ELEMENT_POTENTIAL(q) = 1e-75;
        } else {
            ELEMENT_POTENTIAL(q) = 0.0;
        }
    }
}

// Sizes 5 and 6 (four or five components and a phase or two: the Newton
// steps of many metallic systems) know their size but do not unroll their
// elimination steps; unrolled (12-16 KB of code) they put more
// instruction-cache misses into the model evaluations of the larger systems
// than the unrolling saved. Larger sizes take the general loops.
void solve(int F, int N, bool full) {
    switch (N - F + 1) {
        case 2: return solve_size<2>(F, N, full);
        case 3: return solve_size<3>(F, N, full);
        case 4: return solve_size<4>(F, N, full);
        case 5: return solve_size<5>(F, N, full);
        case 6: return solve_size<6>(F, N, full);
        default: return solve_size<0>(F, N, full);
    }
}

// The rows of a solution phase with a measured curvature: as for ideal
// mixing, but the component rows take A' G A and A' G mu, G the inverse of
// the curvature, in place of A' diag(n) A and A' diag(n) mu.
int32_t add_curved_phase(const PhaseCurvature& cv, int s, int F, int C, int32_t active) {
    const int m = cv.n;
    double v[kCurvedMaxSize];
    double w[kCurvedMaxSize][MAX_COMPONENTS];
    for (int k = 0; k < m; ++k) {
        const int32_t i = cv.species[k];
        const double n = SPECIES_AMOUNT(i);
        if (active < MAX_CONSTITUENTS) {
            ++active;
            ACTIVE_CONSTITUENT_SPECIES(active) = i;
            ACTIVE_CONSTITUENT_ROW(active) = C + s;
        }
        b(C + s) += CHEMICAL_POTENTIAL(i) * n;
        for (int j = 1; j <= C; ++j)
            if (a(i, j) != 0.0) A(j, C + s) += n * a(i, j);
    }
    for (int k = 0; k < m; ++k) {
        double s_mu = 0.0;
        for (int l = 0; l < m; ++l) s_mu += cv.inverse[k][l] * CHEMICAL_POTENTIAL(cv.species[l]);
        v[k] = s_mu;
        for (int j = 1; j <= C; ++j) {
            double s_a = 0.0;
            for (int l = 0; l < m; ++l) s_a += cv.inverse[k][l] * a(cv.species[l], j);
            w[k][j - 1] = s_a;
        }
    }
    for (int k = 0; k < m; ++k) {
        const int32_t i = cv.species[k];
        for (int j = 1; j <= C; ++j) {
            const double aij = a(i, j);
            if (aij == 0.0) continue;
            if (j >= F) b(j) += aij * v[k];
            for (int c = j; c <= C; ++c) A(j, c) += aij * w[k][c - 1];
        }
    }
    return active;
}

// The rows of the solution phases of the assemblage: each present
// constituent adds to its phase row, to the component rows and to the
// right-hand side. K > 0 is the number of component rows when it is known
// at compile time (the loops over the components then unroll: small systems
// take these sums on every pass); K = 0 reads it from C. The sums and their
// order are the same either way.
template <int K, bool Curved = false>
int32_t add_solution_phases(int F, int C, int S) {
    const int J = K > 0 ? K : C;
    // The count of active constituents is kept in a register while the
    // list is written.
    int32_t active = 0;
    for (int s = 1; s <= S; ++s) {
        const int32_t p = ASSEMBLAGE_LIST(s);
        if (Curved) {
            if (const PhaseCurvature* cv = curved_phases.at(s)) {
                active = add_curved_phase(*cv, s, F, C, active);
                continue;
            }
        }
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            const double n = SPECIES_AMOUNT(i);
            if (!(n > 0.0)) continue;
            if (active < MAX_CONSTITUENTS) {
                ++active;
                ACTIVE_CONSTITUENT_SPECIES(active) = i;
                ACTIVE_CONSTITUENT_ROW(active) = C + s;
            }
            const double mu = CHEMICAL_POTENTIAL(i);
            b(C + s) += mu * n;
            for (int j = 1; j <= J; ++j) {
                if (a(i, j) == 0.0) continue;  // a NaN takes part
                const double w = n * a(i, j);
                A(j, C + s) += w;
                if (j >= F) b(j) += mu * w;
                for (int k = j; k <= J; ++k) A(j, k) += w * a(i, k);
            }
        }
    }
    return active;
}

void assemble_full(int F, int N) {
    const int C = NUM_COMPONENT_ROWS, S = NUM_ASSEMBLAGE, L = LAST_SOLUTION_ROW;
    clear_upper(N);
    for (int j = F; j <= C; ++j) b(j) = COMPONENT_AMOUNTS(j);
    for (int s = 1; s <= S; ++s) b(C + s) = 0.0;
    int32_t active;
    if (curved_phases.count > 0) {
        switch (C) {
            case 2: active = add_solution_phases<2, true>(F, C, S); break;
            case 3: active = add_solution_phases<3, true>(F, C, S); break;
            case 4: active = add_solution_phases<4, true>(F, C, S); break;
            default: active = add_solution_phases<0, true>(F, C, S); break;
        }
    } else {
        switch (C) {
            case 1: active = add_solution_phases<1>(F, C, S); break;
            case 2: active = add_solution_phases<2>(F, C, S); break;
            case 3: active = add_solution_phases<3>(F, C, S); break;
            case 4: active = add_solution_phases<4>(F, C, S); break;
            default: active = add_solution_phases<0>(F, C, S); break;
        }
    }
    NUM_ACTIVE_CONSTITUENTS = active;
    for (int c = FIRST_SOLUTION_ROW; c <= LAST_SOLUTION_ROW; ++c)
        for (int r = F; r <= C; ++r) b(r) -= A(r, c);
    for (int k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        const int32_t q = PURE_ASSEMBLAGE_LIST(k);
        b(L + k) = STANDARD_G(q);
        for (int j = 1; j <= C; ++j) A(j, L + k) = a(q, j);
    }
    mirror_upper(N);
    for (int f = 1; f <= NUM_FIXED_POTENTIALS; ++f) {
        const int32_t q = BASIS_SPECIES(f);
        const int32_t p = SPECIES_PHASE(q);
        const double cf = COMPONENT_AMOUNTS(f);
        double pi;
        if (p >= 1 && p <= NPH && MODEL_CODE(p) == " SUBI " && q <= PHASE_LAST_BASIC(p)) {
            pi = SUBLATTICE_MEMBER(q, 2) == SUBI_SPECIAL_MEMBER(p)
                     ? (STANDARD_G(q) + IONIC_STOICHIOMETRY_SCALE(p) * cf) / a(q, f)
                     : STANDARD_G(q) + cf;
        } else if (q > NUM_GAS_CONSTITUENTS) {
            pi = STANDARD_G(q) + cf;
        } else {
            pi = STANDARD_G(q) + cf - std::log(CURRENT_PRESSURE / pressure_unit_bar());
        }
        ELEMENT_POTENTIAL(f) = pi;
        for (int r = F; r <= N; ++r) b(r) -= A(r, f) * pi;
    }
}

void assemble_single(int32_t p, int F, int N) {
    const int C = NUM_COMPONENT_ROWS;
    const int J = std::min(N, MAX_COMPONENTS);  // stoichiometry columns there are
    clear_upper(N);
    for (int r = F; r <= N; ++r) b(r) = 0.0;
    const double lnN = PHASE_AMOUNT(p) > 0.0 ? std::log(PHASE_AMOUNT(p)) : 0.0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        const double n = SPECIES_AMOUNT(i);
        if (!(n > 0.0)) continue;
        CHEMICAL_POTENTIAL(i) += lnN;
        const double mu = CHEMICAL_POTENTIAL(i);
        for (int j = 1; j <= J; ++j) {
            if (a(i, j) == 0.0) continue;
            const double w = n * a(i, j);
            if (j >= F) b(j) += mu * w - w;
            for (int k = j; k <= J; ++k) A(j, k) += w * a(i, k);
        }
    }
    for (int r = F; r <= N; ++r)
        for (int c = 1; c < r; ++c) A(r, c) = A(c, r);
    for (int k = 1; k <= C; ++k)
        for (int r = F; r <= N; ++r) b(r) -= A(r, k) * ELEMENT_POTENTIAL(k);
}

}  // namespace

void ASSEMBLE_MINIMISER_SYSTEM(int32_t mode, int32_t first, int32_t last) {
    TEST_RESULT_FLAG = 0;
    // The system has at most 140 variables; anything else cannot be solved.
    if (first < 1 || last > 140) {
        TEST_RESULT_FLAG = -1;
        return;
    }
    if (mode < 0) {
        assemble_full(first, last);
    } else if (mode > 0) {
        assemble_single(mode, first, last);
    }
    solve(first, last, mode < 0);
}

void CONTROL_STEP_LENGTH(int32_t& state, double change, double previous, double& factor, double& fraction,
                         double factor_max) {
    if (previous == 0.0) {
        state = 0;
        return;
    }
    const double product = change * previous;
    if (product <= 0.0) {
        factor *= state == 3 ? 0.525 : 0.5;
        fraction = factor / (1.0 + factor);
        state = 6;
        return;
    }
    switch (state) {
        case 1:
        case 3:
            if (factor < factor_max) {
                factor *= state == 3 ? 2.2 : 2.0;
                state += 2;
            } else {
                factor = factor_max;
                state += 1;
            }
            fraction = factor / (1.0 + factor);
            break;
        case 2:
            state = 4;
            break;
        default:
            state = 1;
            if (factor > factor_max) {
                factor = factor_max;
                fraction = factor_max / (1.0 + factor_max);
            }
            break;
    }
}

}  // namespace thermocore
