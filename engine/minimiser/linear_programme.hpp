#pragma once
// The minimiser's linear programme: the least of sum cost_k n_k over n >= 0
// with sum_k a_ik n_k = b_i, by the simplex method in two phases (artificial
// columns first, then the costs) with the smallest-index rule, in static
// storage of a fixed size per user. Its users: the starts from phases at
// fixed compositions (region_exchange.cpp) and the states across a liquid's
// gap at the end of a continued call (assemblage_loop.cpp).
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

namespace thermocore {

// Entries of at most `pivot` in size neither enter nor leave the basis (and
// ratios within it tie, the smallest index leaving); an artificial column
// left in the basis at zero makes way for a structural one whose entry in
// its row exceeds `redundant`; `extra_pivots` beyond 50 per row and column
// end the simplex.
struct LpTolerances {
    double pivot;
    double redundant;
    int32_t extra_pivots;
};

enum class LpOutcome {
    solved,
    infeasible,  // no n >= 0 meets b
    unbounded,   // or out of pivots
};

// Rows 1..rows of the tableau are the constraints, row 0 the objective in
// use; columns 0..cols-1 the structural ones, then an artificial column per
// row, then b. Set rows and cols, fill at(i, k), b(i) and cost[k] (i in
// 1..rows, k < cols), then solve: it works in the tableau, which has to be
// filled afresh for the next solve.
template <int32_t MaxRows, int32_t MaxColumns>
struct LinearProgramme {
    static constexpr int32_t kMaxRows = MaxRows;
    static constexpr int32_t kMaxColumns = MaxColumns;

    explicit LinearProgramme(LpTolerances tolerances) : tol(tolerances) {}

    LpTolerances tol;
    int32_t rows = 0, cols = 0;
    std::array<std::array<double, MaxColumns + MaxRows + 1>, MaxRows + 1> t{};
    std::array<int32_t, MaxRows + 1> basis{};
    std::array<bool, MaxRows + 1> flipped{};  // row negated for b >= 0
    std::array<double, MaxColumns> cost{};
    std::array<double, MaxColumns> amount{};  // the solution, once solved

    double& at(int32_t i, int32_t k) { return t[i][k]; }
    double& b(int32_t i) { return t[i][rhs()]; }
    int32_t rhs() const { return cols + rows; }

    // The least value, once solved.
    double value() const { return -t[0][rhs()]; }
    // The potential of row i at the optimum (d value / d b_i), once solved:
    // the reduced cost of an artificial column is less its row's.
    double row_potential(int32_t i) const {
        const double z = t[0][cols + i - 1];
        return flipped[i] ? z : -z;
    }

    void pivot(int32_t r, int32_t c) {
        const int32_t w = rhs();
        const double v = t[r][c];
        for (int32_t k = 0; k <= w; ++k) t[r][k] /= v;
        for (int32_t i = 0; i <= rows; ++i) {
            if (i == r || t[i][c] == 0.0) continue;
            const double f = t[i][c];
            for (int32_t k = 0; k <= w; ++k) t[i][k] -= f * t[r][k];
        }
        basis[r] = c;
    }

    // Simplex on the objective in row 0 (reduced costs, minimised) over the
    // columns below `limit`; false when unbounded or out of pivots.
    bool simplex(int32_t limit) {
        const double eps = tol.pivot;
        for (int32_t it = 0; it < 50 * (rows + cols) + tol.extra_pivots; ++it) {
            int32_t c = -1;
            for (int32_t k = 0; k < limit; ++k)
                if (t[0][k] < -eps) {
                    c = k;
                    break;
                }
            if (c < 0) return true;
            int32_t r = -1;
            double best = 0.0;
            for (int32_t i = 1; i <= rows; ++i) {
                if (!(t[i][c] > eps)) continue;
                const double q = t[i][rhs()] / t[i][c];
                if (r < 0 || q < best - eps || (q <= best + eps && basis[i] < basis[r])) {
                    r = i;
                    best = q;
                }
            }
            if (r < 0) return false;
            pivot(r, c);
        }
        return false;
    }

    LpOutcome solve() {
        const int32_t w = rhs();
        for (int32_t i = 1; i <= rows; ++i) {
            flipped[i] = t[i][w] < 0.0;
            if (flipped[i]) {
                for (int32_t k = 0; k < cols; ++k) t[i][k] = -t[i][k];
                t[i][w] = -t[i][w];
            }
            for (int32_t q = 1; q <= rows; ++q) t[i][cols + q - 1] = q == i ? 1.0 : 0.0;
            basis[i] = cols + i - 1;
        }
        // Phase 1: the sum of the artificials.
        std::fill(t[0].begin(), t[0].begin() + w + 1, 0.0);
        for (int32_t i = 1; i <= rows; ++i)
            for (int32_t k = 0; k <= w; ++k)
                if (k < cols || k == w) t[0][k] -= t[i][k];
        if (!simplex(cols)) return LpOutcome::unbounded;
        double scale = 0.0;
        for (int32_t i = 1; i <= rows; ++i) scale = std::max(scale, std::fabs(t[i][w]));
        if (t[0][w] < -1e-9 * std::max(1.0, scale)) return LpOutcome::infeasible;
        // Artificials left in the basis at zero leave it where a column can
        // take their place; a row where none can is redundant.
        for (int32_t i = 1; i <= rows; ++i) {
            if (basis[i] < cols) continue;
            for (int32_t k = 0; k < cols; ++k)
                if (std::fabs(t[i][k]) > tol.redundant) {
                    pivot(i, k);
                    break;
                }
        }
        // Phase 2: the costs, reduced by the basis; the artificials barred.
        std::fill(t[0].begin(), t[0].begin() + w + 1, 0.0);
        for (int32_t k = 0; k < cols; ++k) t[0][k] = cost[k];
        for (int32_t i = 1; i <= rows; ++i) {
            const int32_t c = basis[i];
            if (c >= cols || t[0][c] == 0.0) continue;
            const double f = t[0][c];
            for (int32_t k = 0; k <= w; ++k) t[0][k] -= f * t[i][k];
        }
        if (!simplex(cols)) return LpOutcome::unbounded;
        std::fill(amount.begin(), amount.begin() + cols, 0.0);
        for (int32_t i = 1; i <= rows; ++i)
            if (basis[i] < cols) amount[basis[i]] = std::max(0.0, t[i][w]);
        return LpOutcome::solved;
    }
};

}  // namespace thermocore
