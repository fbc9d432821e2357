#include "elimination.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "engine_state.hpp"

namespace thermocore {

void ELIMINATION_STEP(int32_t& M, const int32_t& F, const int32_t& k, const int32_t& N,
                      const int32_t& L, const double& R) {
    auto& A = WORK_MATRIX;
    // An empty remaining block has no pivot, whatever stands at (k,k)
    // outside it.
    if (k > N || k > L) {
        M = 2;
        return;
    }

    // The diagonal is taken as it stands unless it is exactly zero (a NaN
    // counts as non-zero); only then the whole remaining block is searched,
    // row by row, for the first element of strictly largest magnitude.
    int32_t ip = k;
    int32_t jp = k;
    if (A(k, k) == 0.0) {
        double best = 0.0;
        for (int32_t i = k; i <= N; ++i) {
            for (int32_t j = k; j <= L; ++j) {
                const double a = std::fabs(A(i, j));
                if (a > best) {  // never true for a NaN
                    best = a;
                    ip = i;
                    jp = j;
                }
            }
        }
        if (best == 0.0) {
            M = 2;
            return;
        }
    }

    // Rank mode needs only the pivot test at the last step.
    if (M == 1 && k == std::min(N, L)) return;

    const bool solve = M == 2;
    if (ip != k) {
        for (int32_t j = k; j <= L; ++j) std::swap(A(ip, j), A(k, j));
        if (solve) {
            std::swap(A(ip, 0), A(k, 0));
            std::swap(RHS_MAGNITUDE(ip), RHS_MAGNITUDE(k));
        }
    }
    if (jp != k) {
        for (int32_t i = F; i <= N; ++i) std::swap(A(i, jp), A(i, k));
        if (solve) std::swap(PIVOT_PERMUTATION(jp), PIVOT_PERMUTATION(k));
    }

    // Eliminate below the pivot. A difference that is below 1/R of the term
    // subtracted is cancellation noise and becomes exactly 0. Column k keeps
    // its old entries.
    // Each entry takes its one update; the columns are run down their rows,
    // which lie next to each other.
    static double factor[NSP + 1];
    const double pivot = A(k, k);
    for (int32_t i = k + 1; i <= N; ++i) factor[i] = A(i, k) / pivot;
    const auto eliminate_column = [&](int32_t j) {
        const double top = A(k, j);
        double* column = A.col(j);
        for (int32_t i = k + 1; i <= N; ++i) {
            const double t = factor[i] * top;
            const double v = column[i] - t;
            column[i] = std::fabs(t) > R * std::fabs(v) ? 0.0 : v;
        }
    };
    for (int32_t j = k + 1; j <= L; ++j) eliminate_column(j);
    if (solve) eliminate_column(0);
}

namespace {

constexpr int32_t last_work_column = 71;

// The steps of ELIMINATE_FULL_PIVOT: ELIMINATION_STEP in solve mode with
// ratio R, operation for operation, on the columns col (col[j][i] is element
// (i, j), col[0] the right-hand side) of rows F..N and unknowns F..L, with
// magnitude[i] and permutation[i] those of row i and unknown i. With n > 0
// the block is square and seen from its first row: F = 1 and N = L = n,
// known at compile time. The systems solved here are small and solved often:
// the per-step set-up is what they cost.
template <int32_t n = 0>
void solve_steps(int32_t F, int32_t N, int32_t L, double R, double* const* col, double* magnitude,
                 int32_t* permutation) {
    if constexpr (n > 0) {
        F = 1;
        N = n;
        L = n;
    }
    static double factor[NSP + 1];
    for (int32_t k = F; k <= L; ++k) {
        // No pivot left: the remaining steps find none either, but each is
        // taken as ELIMINATION_STEP takes it.
        if (k > N) continue;
        int32_t ip = k;
        int32_t jp = k;
        if (col[k][k] == 0.0) {
            double best = 0.0;
            for (int32_t i = k; i <= N; ++i) {
                for (int32_t j = k; j <= L; ++j) {
                    const double a = std::fabs(col[j][i]);
                    if (a > best) {  // never true for a NaN
                        best = a;
                        ip = i;
                        jp = j;
                    }
                }
            }
            if (best == 0.0) continue;
        }
        if (ip != k) {
            for (int32_t j = k; j <= L; ++j) std::swap(col[j][ip], col[j][k]);
            std::swap(col[0][ip], col[0][k]);
            std::swap(magnitude[ip], magnitude[k]);
        }
        if (jp != k) {
            double* a = col[jp];
            double* b = col[k];
            for (int32_t i = F; i <= N; ++i) std::swap(a[i], b[i]);
            std::swap(permutation[jp], permutation[k]);
        }
        const double* pivot_column = col[k];
        const double pivot = pivot_column[k];
        for (int32_t i = k + 1; i <= N; ++i) factor[i] = pivot_column[i] / pivot;
        const auto eliminate_column = [&](double* column) {
            const double top = column[k];
            for (int32_t i = k + 1; i <= N; ++i) {
                const double t = factor[i] * top;
                const double v = column[i] - t;
                column[i] = std::fabs(t) > R * std::fabs(v) ? 0.0 : v;
            }
        };
        for (int32_t j = k + 1; j <= L; ++j) eliminate_column(col[j]);
        eliminate_column(col[0]);
    }
}

// ELIMINATE_FULL_PIVOT of a square block of n variables from F on, n known
// at compile time: the same operations in the same order, on the block's
// columns seen from row F - 1 (c[j][r] is element (F-1+r, F-1+j), c[0] the
// right-hand side). The basis and potential solves of the minimiser are of
// this kind, a few variables solved many times.
template <int32_t n>
void solve_square(int32_t F, double R) {
    auto& A = WORK_MATRIX;
    const int32_t off = F - 1;
    double* c[n + 1];
    c[0] = A.col(0) + off;
    for (int32_t j = 1; j <= n; ++j) c[j] = A.col(off + j) + off;
    double* magnitude = RHS_MAGNITUDE.based() + off;
    int32_t* permutation = PIVOT_PERMUTATION.based() + off;
    for (int32_t i = 1; i <= n; ++i) magnitude[i] = std::fabs(c[0][i]);
    for (int32_t i = 1; i <= n; ++i) permutation[i] = off + i;
    solve_steps<n>(1, n, n, R, c, magnitude, permutation);

    double* rhs = c[0];
    for (int32_t i = n; i >= 1; --i) {
        const double d = c[i][i];
        if (d == 0.0) {
            ELEMENT_POTENTIAL(permutation[i]) = 0.0;
            continue;
        }
        const double x = rhs[i] / d;
        ELEMENT_POTENTIAL(permutation[i]) = x;
        if (i == 1) return;
        const double* column = c[i];
        for (int32_t r = 1; r <= i - 1; ++r) {
            const double t = column[r] * x;
            double v = rhs[r] - t;
            if (std::fabs(t) > R * std::fabs(v)) v = 0.0;
            rhs[r] = (v != 0.0 && magnitude[r] > R * std::fabs(v)) ? 0.0 : v;
        }
    }
}

// The square solves of up to this many variables take solve_square.
constexpr int32_t largest_fixed_square = 8;

bool solve_fixed_square(int32_t F, int32_t n, double R) {
    switch (n) {
        case 1: solve_square<1>(F, R); return true;
        case 2: solve_square<2>(F, R); return true;
        case 3: solve_square<3>(F, R); return true;
        case 4: solve_square<4>(F, R); return true;
        case 5: solve_square<5>(F, R); return true;
        case 6: solve_square<6>(F, R); return true;
        case 7: solve_square<7>(F, R); return true;
        case 8: solve_square<8>(F, R); return true;
        default: return false;
    }
}

}  // namespace

void ELIMINATE_FULL_PIVOT(const int32_t& F, const int32_t& N, const int32_t& L) {
    auto& A = WORK_MATRIX;
    if (L < F) return;
    constexpr double ratio = 1e13;
    if (F >= 1 && N == L && L <= last_work_column && L - F + 1 <= largest_fixed_square &&
        solve_fixed_square(F, L - F + 1, ratio))
        return;

    // The magnitudes are recorded for every row of the block (rows beyond L
    // of a tall system too, since a row exchange can bring them up).
    const int32_t last_row = std::max(N, L);
    for (int32_t i = F; i <= last_row; ++i) RHS_MAGNITUDE(i) = std::fabs(A(i, 0));
    for (int32_t i = F; i <= L; ++i) PIVOT_PERMUTATION(i) = i;

    if (F >= 1 && L <= last_work_column) {
        double* col[last_work_column + 1];
        for (int32_t j = 0; j <= L; ++j) col[j] = A.col(j);
        solve_steps(F, N, L, ratio, col, RHS_MAGNITUDE.based(), PIVOT_PERMUTATION.based());
    } else {
        int32_t mode = 2;
        for (int32_t k = F; k <= L; ++k) ELIMINATION_STEP(mode, F, k, N, L, ratio);
    }

    // Back substitution; an unknown without a pivot (zero diagonal, or no
    // row left for it in a wide system) is 0.
    const double* rhs = A.col(0);
    for (int32_t i = L; i >= F; --i) {
        if (i > N || A(i, i) == 0.0) {
            ELEMENT_POTENTIAL(PIVOT_PERMUTATION(i)) = 0.0;
            continue;
        }
        const double x = rhs[i] / A(i, i);
        ELEMENT_POTENTIAL(PIVOT_PERMUTATION(i)) = x;
        if (i == F) return;
        const double* column = A.col(i);
        double* b = A.col(0);
        for (int32_t r = F; r <= i - 1; ++r) {
            const double t = column[r] * x;
            double v = b[r] - t;
            if (std::fabs(t) > ratio * std::fabs(v)) v = 0.0;
            // Also 0 when the result is negligible against the row's original
            // right-hand side.
            b[r] = (v != 0.0 && RHS_MAGNITUDE(r) > ratio * std::fabs(v)) ? 0.0 : v;
        }
    }
}

int32_t COMPUTE_MATRIX_RANK(const int32_t& n, const int32_t& m) {
    const int32_t r = std::min(n, m);
    if (r <= 0) return r;
    for (int32_t k = 1; k <= r; ++k) {
        int32_t mode = 1;
        ELIMINATION_STEP(mode, k, k, n, m, 1e8);
        if (mode == 2) return k - 1;
    }
    return r;
}

}  // namespace thermocore
