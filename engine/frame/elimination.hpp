// Dense elimination on the shared WORK_MATRIX (right-hand side in column 0,
// variable j in column j, pivot at (k,k)). No allocation, no messages.
#pragma once

#include <bit>
#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// One step of Gaussian elimination at pivot position k over rows k..N and
// columns k..L. M: 1 rank mode, 2 solve mode (column 0, RHS_MAGNITUDE and
// PIVOT_PERMUTATION follow the exchanges), other values rank mode without
// its last-step rule. M becomes 2 when the remaining block has no pivot.
// F is the first row moved by a column exchange; R the cancellation ratio.
void ELIMINATION_STEP(int32_t& M, const int32_t& F, const int32_t& k, const int32_t& N,
                      const int32_t& L, const double& R);

// Solves the system in rows F..N, columns F..L with its right-hand side in
// column 0; the solution goes to ELEMENT_POTENTIAL (0 for an unknown
// without a pivot). The block, column 0, RHS_MAGNITUDE and
// PIVOT_PERMUTATION are overwritten.
void ELIMINATE_FULL_PIVOT(const int32_t& F, const int32_t& N, const int32_t& L);

// Rank of rows 1..n, columns 1..m of WORK_MATRIX; destroys the block.
int32_t COMPUTE_MATRIX_RANK(const int32_t& n, const int32_t& m);

// A rank test kept: the block as given (bit for bit), the block the
// elimination left and the rank. Callers that test the same rows again and
// again (every equilibrium of a sweep or table, every return to an
// assemblage) take the kept block and rank instead of eliminating again; in
// rank mode the elimination writes nothing outside the block, so the result
// is the same.
struct KeptMatrixRank {
    static constexpr int32_t max_entries = 4096;
    bool valid = false;
    int32_t rows = 0, cols = 0, rank = 0;
    uint64_t given[max_entries];
    double left[max_entries];

    // Whether an n x m block fits.
    static bool fits(int32_t n, int32_t m) { return n >= 1 && m >= 1 && n <= max_entries / m; }
    // When rows 1..n, columns 1..m of WORK_MATRIX are the block kept as
    // given: they become the block left, and true (the rank is rank).
    bool take_if_same(int32_t n, int32_t m);
    // COMPUTE_MATRIX_RANK(n, m) of a block that fits, kept.
    int32_t keep(int32_t n, int32_t m);
};

inline bool KeptMatrixRank::take_if_same(int32_t n, int32_t m) {
    if (!valid || rows != n || cols != m) return false;
    uint64_t differ = 0;
    for (int32_t c = 1; c <= m; ++c) {
        const double* column = WORK_MATRIX.col(c);
        const uint64_t* g = &given[(c - 1) * n];
        for (int32_t r = 1; r <= n; ++r) differ |= std::bit_cast<uint64_t>(column[r]) ^ g[r - 1];
    }
    if (differ != 0) return false;
    for (int32_t c = 1; c <= m; ++c) {
        double* column = WORK_MATRIX.col(c);
        const double* l = &left[(c - 1) * n];
        for (int32_t r = 1; r <= n; ++r) column[r] = l[r - 1];
    }
    return true;
}

inline int32_t KeptMatrixRank::keep(int32_t n, int32_t m) {
    for (int32_t c = 1; c <= m; ++c) {
        const double* column = WORK_MATRIX.col(c);
        uint64_t* g = &given[(c - 1) * n];
        for (int32_t r = 1; r <= n; ++r) g[r - 1] = std::bit_cast<uint64_t>(column[r]);
    }
    rank = COMPUTE_MATRIX_RANK(n, m);
    for (int32_t c = 1; c <= m; ++c) {
        const double* column = WORK_MATRIX.col(c);
        double* l = &left[(c - 1) * n];
        for (int32_t r = 1; r <= n; ++r) l[r - 1] = column[r];
    }
    rows = n;
    cols = m;
    valid = true;
    return rank;
}

}  // namespace thermocore
