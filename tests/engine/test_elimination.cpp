// Elimination on the shared work matrix: solutions and ranks of small
// matrices with known answers, and the pivot, exchange and cancellation rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "elimination.hpp"
#include "engine_state.hpp"

using namespace thermocore;

namespace {

constexpr double nan_value = std::numeric_limits<double>::quiet_NaN();
using Rows = std::vector<std::vector<double>>;

// Clears the corner of the work arrays the tests use.
void clear_work() {
    for (int i = 1; i <= 10; ++i) {
        for (int j = 0; j <= 10; ++j) WORK_MATRIX(i, j) = 0.0;
        RHS_MAGNITUDE(i) = 0.0;
        PIVOT_PERMUTATION(i) = i;
        ELEMENT_POTENTIAL(i) = -999.0;
    }
}

// Puts rows a (columns 1..) and the right-hand side b (column 0) at row
// first and column first.
void load(const Rows& a, const std::vector<double>& b = {}, int first = 1) {
    for (std::size_t r = 0; r < a.size(); ++r) {
        for (std::size_t c = 0; c < a[r].size(); ++c)
            WORK_MATRIX(first + static_cast<int>(r), first + static_cast<int>(c)) = a[r][c];
        if (r < b.size()) WORK_MATRIX(first + static_cast<int>(r), 0) = b[r];
    }
}

// Equal as doubles (to 4 ulps), or both NaN.
void expect_same(double actual, double expected, int i, int j) {
    if (std::isnan(expected)) {
        EXPECT_TRUE(std::isnan(actual)) << "row " << i << " column " << j;
    } else {
        EXPECT_DOUBLE_EQ(actual, expected) << "row " << i << " column " << j;
    }
}

void expect_rows(const Rows& expected, const std::vector<double>& column0) {
    for (std::size_t r = 0; r < expected.size(); ++r) {
        const int i = static_cast<int>(r) + 1;
        expect_same(WORK_MATRIX(i, 0), column0[r], i, 0);
        for (std::size_t c = 0; c < expected[r].size(); ++c) {
            const int j = static_cast<int>(c) + 1;
            expect_same(WORK_MATRIX(i, j), expected[r][c], i, j);
        }
    }
}

struct SolveCase {
    const char* name;
    Rows a;
    std::vector<double> b;
    std::vector<double> x;
};

}  // namespace

TEST(EliminateFullPivot, SolvesSystemsWithKnownSolutions) {
    // 4 x 4 Hilbert matrix with the solution all ones (b = row sums).
    Rows hilbert(4, std::vector<double>(4));
    std::vector<double> hilbert_b(4, 0.0);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            hilbert[i][j] = 1.0 / (i + j + 1);
            hilbert_b[i] += hilbert[i][j];
        }
    const SolveCase cases[] = {
        {"textbook 3x3", {{2, 1, -1}, {-3, -1, 2}, {-2, 1, 2}}, {8, -11, -3}, {2, 3, -1}},
        {"zero first diagonal", {{0, 2, 1}, {1, -2, -3}, {-1, 1, 2}}, {-8, 0, 3}, {-4, -5, 2}},
        {"reversed permutation", {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}}, {3, 2, 1}, {1, 2, 3}},
        {"singular: free unknown is 0", {{1, 2}, {2, 4}}, {3, 6}, {3, 0}},
        {"one unknown", {{4}}, {2}, {0.5}},
        {"Hilbert 4x4", hilbert, hilbert_b, {1, 1, 1, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_work();
        load(c.a, c.b);
        const int n = static_cast<int>(c.x.size());
        ELIMINATE_FULL_PIVOT(1, n, n);
        for (int j = 1; j <= n; ++j) EXPECT_NEAR(ELEMENT_POTENTIAL(j), c.x[j - 1], 1e-10) << "x" << j;
    }
}

TEST(EliminateFullPivot, WorksOnAnInnerBlockOnly) {
    clear_work();
    // The system 2x + y = 5, x + 3y = 10 (x = 1, y = 3) in rows and columns 2..3.
    load({{2, 1}, {1, 3}}, {5, 10}, 2);
    WORK_MATRIX(1, 0) = 7.0;
    WORK_MATRIX(1, 2) = 8.0;
    WORK_MATRIX(4, 3) = 9.0;
    WORK_MATRIX(2, 4) = 6.0;
    ELIMINATE_FULL_PIVOT(2, 3, 3);
    EXPECT_NEAR(ELEMENT_POTENTIAL(2), 1.0, 1e-14);
    EXPECT_NEAR(ELEMENT_POTENTIAL(3), 3.0, 1e-14);
    EXPECT_EQ(ELEMENT_POTENTIAL(1), -999.0);
    EXPECT_EQ(WORK_MATRIX(1, 0), 7.0);
    EXPECT_EQ(WORK_MATRIX(1, 2), 8.0);
    EXPECT_EQ(WORK_MATRIX(4, 3), 9.0);
    EXPECT_EQ(WORK_MATRIX(2, 4), 6.0);
}

// A tall (consistent) system whose last row is exchanged to the top: the
// row's right-hand-side magnitude must be its own, not what an earlier
// caller left in RHS_MAGNITUDE, or x1 is wrongly cancelled to 0.
TEST(EliminateFullPivot, TallSystemIgnoresStaleMagnitudes) {
    clear_work();
    load({{0, 1}, {1, 1}, {3, 1}}, {1e-3, 1.001, 3.001});
    RHS_MAGNITUDE(3) = 1e20;
    ELIMINATE_FULL_PIVOT(1, 3, 2);
    EXPECT_NEAR(ELEMENT_POTENTIAL(1), 1.0, 1e-12);
    EXPECT_NEAR(ELEMENT_POTENTIAL(2), 1e-3, 1e-12);
}

// A wide system: an unknown with no row left gets 0; the matrix rows below
// the block (left from an earlier use) are neither read nor written.
TEST(EliminateFullPivot, WideSystemGivesZeroForUnknownsWithoutRow) {
    clear_work();
    load({{1, 1}}, {2});
    WORK_MATRIX(2, 2) = 5.0;
    WORK_MATRIX(2, 0) = 10.0;
    ELIMINATE_FULL_PIVOT(1, 1, 2);
    EXPECT_EQ(ELEMENT_POTENTIAL(1), 2.0);
    EXPECT_EQ(ELEMENT_POTENTIAL(2), 0.0);
    EXPECT_EQ(WORK_MATRIX(2, 2), 5.0);
    EXPECT_EQ(WORK_MATRIX(2, 0), 10.0);
}

// The solve takes its steps as ELIMINATION_STEP in solve mode takes them:
// the reduced block, the exchanges and the right-hand side of each system
// are bit for bit those of the steps one by one, on systems that need row
// and column exchanges, lose their pivots, cancel, or are tall or wide.
TEST(EliminateFullPivot, TakesExactlyTheStepsOfTheSolveMode) {
    struct Case {
        const char* name;
        Rows a;
        std::vector<double> b;
        int first, n, l;
    };
    const Case cases[] = {
        {"zero diagonals: row and column exchanges", {{0, 0, 2, 1}, {0, 3, 1, 0}, {5, 1, 0, 2}, {1, 0, 4, 0}},
         {1, 2, 3, 4}, 1, 4, 4},
        {"column exchange below the first row", {{1, 5, 7}, {0, 0, 3}, {0, 2, 0}}, {1, 2, 3}, 1, 3, 3},
        {"ties keep the first largest", {{0, 2}, {2, 1}}, {1, 2}, 1, 2, 2},
        {"singular block runs out of pivots", {{0, 1, 2}, {0, 2, 4}, {0, 3, 6}}, {1, 2, 3}, 1, 3, 3},
        {"cancellation to exactly zero", {{1, 1, 1}, {1, 1 + 1e-15, 1}, {3, 1, 2}}, {3, 3, 6}, 1, 3, 3},
        {"tall", {{0, 1}, {1, 1}, {3, 1}, {2, 5}}, {1, 2, 3, 4}, 1, 4, 2},
        {"wide", {{0, 1, 2}, {1, 0, 1}}, {1, 2}, 1, 2, 3},
        {"inner block", {{7, 7, 7}, {7, 0, 2}, {7, 3, 1}}, {9, 4, 5}, 2, 3, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Step by step, as the solve begins: magnitudes and order set up.
        clear_work();
        load(c.a, c.b);
        for (int i = c.first; i <= std::max(c.n, c.l); ++i) RHS_MAGNITUDE(i) = std::fabs(WORK_MATRIX(i, 0));
        for (int i = c.first; i <= c.l; ++i) PIVOT_PERMUTATION(i) = i;
        int32_t mode = 2;
        for (int32_t k = c.first; k <= c.l; ++k) ELIMINATION_STEP(mode, c.first, k, c.n, c.l, 1e13);
        std::vector<double> stepped;
        for (int j = 1; j <= c.l; ++j)
            for (int i = 1; i <= c.n; ++i) stepped.push_back(WORK_MATRIX(i, j));
        std::vector<int32_t> order;
        for (int i = c.first; i <= c.l; ++i) order.push_back(PIVOT_PERMUTATION(i));
        std::vector<double> magnitudes;
        for (int i = c.first; i <= c.n; ++i) magnitudes.push_back(RHS_MAGNITUDE(i));

        clear_work();
        load(c.a, c.b);
        ELIMINATE_FULL_PIVOT(c.first, c.n, c.l);
        std::size_t m = 0;
        for (int j = 1; j <= c.l; ++j)
            for (int i = 1; i <= c.n; ++i, ++m) EXPECT_EQ(WORK_MATRIX(i, j), stepped[m]) << i << "," << j;
        for (int i = c.first; i <= c.l; ++i) EXPECT_EQ(PIVOT_PERMUTATION(i), order[static_cast<std::size_t>(i - c.first)]);
        for (int i = c.first; i <= c.n; ++i)
            EXPECT_EQ(RHS_MAGNITUDE(i), magnitudes[static_cast<std::size_t>(i - c.first)]);
    }
}

// Small square systems are solved by a kernel of their own size; each must
// give, bit for bit, what the general solve gives for the same system with a
// zero row below it (which takes part in no step): solution, reduced block,
// exchanges and magnitudes. Sizes 1 to 9 cross the kernels' largest size;
// the systems need exchanges (zero diagonals), run out of a pivot, cancel,
// and sit in an inner block.
TEST(EliminateFullPivot, SmallSquareSolvesMatchTheGeneralSolve) {
    for (int first : {1, 2}) {
        for (int n = 1; n <= 9; ++n) {
            SCOPED_TRACE(testing::Message() << "first " << first << " size " << n);
            Rows a(static_cast<std::size_t>(n), std::vector<double>(static_cast<std::size_t>(n)));
            std::vector<double> b(static_cast<std::size_t>(n));
            for (int i = 0; i < n; ++i) {
                b[static_cast<std::size_t>(i)] = 1.0 + 0.37 * i - (i % 3 == 2 ? 4.0 : 0.0);
                for (int j = 0; j < n; ++j) {
                    // Zero diagonal in every other row, sparse above it.
                    double v = ((i * 7 + j * 3) % 5 == 0 || (i % 2 == 0 && i == j)) ? 0.0 : 1.0 + ((i + 2 * j) % 4);
                    if (i == 1 && j == n - 1) v = 1.0 + 1e-15;  // cancels against row 0 where it meets it
                    a[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)] = v;
                }
            }
            if (n >= 4) a[3] = a[2];  // one pivot fewer than variables
            const int last = first + n - 1;

            clear_work();
            for (int j = 0; j <= last; ++j) WORK_MATRIX(last + 1, j) = 0.0;
            load(a, b, first);
            for (int i = 1; i < first; ++i) WORK_MATRIX(i, 0) = b[0];
            ELIMINATE_FULL_PIVOT(first, last + 1, last);
            std::vector<double> general;
            for (int i = first; i <= last; ++i) {
                general.push_back(ELEMENT_POTENTIAL(i));
                general.push_back(RHS_MAGNITUDE(i));
                general.push_back(PIVOT_PERMUTATION(i));
                for (int j = 0; j <= last; ++j) general.push_back(WORK_MATRIX(i, j));
            }

            clear_work();
            load(a, b, first);
            for (int i = 1; i < first; ++i) WORK_MATRIX(i, 0) = b[0];
            ELIMINATE_FULL_PIVOT(first, last, last);
            std::size_t m = 0;
            for (int i = first; i <= last; ++i) {
                EXPECT_EQ(ELEMENT_POTENTIAL(i), general[m++]) << "x " << i;
                EXPECT_EQ(RHS_MAGNITUDE(i), general[m++]) << "magnitude " << i;
                EXPECT_EQ(PIVOT_PERMUTATION(i), general[m++]) << "order " << i;
                for (int j = 0; j <= last; ++j) EXPECT_EQ(WORK_MATRIX(i, j), general[m++]) << i << "," << j;
            }
        }
    }
}

TEST(EliminationStep, SearchesOnlyOnAnExactlyZeroDiagonal) {
    // Tiny but non-zero diagonal: taken as the pivot, nothing exchanged.
    clear_work();
    load({{1e-300, 1e-300}, {5, 1}}, {1, 2});
    int32_t mode = 2;
    ELIMINATION_STEP(mode, 1, 1, 2, 2, 1e13);
    EXPECT_EQ(mode, 2);
    expect_rows({{1e-300, 1e-300}, {5, -4}}, {1, 2 - 5e300});

    // Exactly zero: the largest element (5 at (2,1)) becomes the pivot.
    clear_work();
    load({{0.0, 1e-300}, {5, 1}}, {1, 2});
    mode = 2;
    ELIMINATION_STEP(mode, 1, 1, 2, 2, 1e13);
    expect_rows({{5, 1}, {0, 1e-300}}, {2, 1});
    EXPECT_EQ(PIVOT_PERMUTATION(1), 1);
}

TEST(EliminationStep, PivotSearchOrderTiesAndNaN) {
    struct Case {
        const char* name;
        Rows a;
        int row, column;  // where the chosen pivot stood
    };
    const Case cases[] = {
        {"equal magnitudes: earlier row wins", {{0, 1, 1}, {1, 1, -4}, {4, 1, 1}}, 2, 3},
        {"same row: earlier column wins", {{0, 1, 1}, {1, -4, 4}, {1, 1, 1}}, 2, 2},
        {"NaN never chosen", {{0, nan_value, 0}, {0, 0, 0}, {0, 0, 2}}, 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_work();
        load(c.a, {1, 2, 3});  // column 0 names the row
        int32_t mode = 2;
        ELIMINATION_STEP(mode, 1, 1, 3, 3, 1e13);
        EXPECT_EQ(mode, 2);
        EXPECT_EQ(WORK_MATRIX(1, 0), c.row);
        EXPECT_EQ(PIVOT_PERMUTATION(1), c.column);
    }
}

TEST(EliminationStep, NaNOnTheDiagonalIsTakenAsPivot) {
    clear_work();
    load({{nan_value, 1}, {0, 3}}, {1, 2});
    int32_t mode = 1;
    ELIMINATION_STEP(mode, 1, 1, 2, 2, 1e13);
    EXPECT_EQ(mode, 1);
    EXPECT_EQ(WORK_MATRIX(1, 2), 1.0);  // no exchange
    EXPECT_EQ(WORK_MATRIX(2, 1), 0.0);
    EXPECT_TRUE(std::isnan(WORK_MATRIX(2, 2)));
}

TEST(EliminationStep, ZeroRemainingBlockChangesNothing) {
    for (double stray : {0.0, nan_value}) {
        SCOPED_TRACE(stray);
        clear_work();
        // Only row 1 and column 1 (outside the block of step 2) are non-zero.
        load({{1, 2, 3}, {4, 0, stray}, {5, 0, 0}}, {1, 2, 3});
        RHS_MAGNITUDE(2) = 8.0;
        for (int32_t start_mode : {1, 2}) {
            int32_t mode = start_mode;
            ELIMINATION_STEP(mode, 1, 2, 3, 3, 1e13);
            EXPECT_EQ(mode, 2);
            expect_rows({{1, 2, 3}, {4, 0, stray}, {5, 0, 0}}, {1, 2, 3});
            EXPECT_EQ(RHS_MAGNITUDE(2), 8.0);
            EXPECT_EQ(PIVOT_PERMUTATION(2), 2);
            EXPECT_EQ(PIVOT_PERMUTATION(3), 3);
        }
    }
}

TEST(EliminationStep, EmptyBlockHasNoPivot) {
    clear_work();
    load({{1, 2}, {3, 4}});
    int32_t mode = 1;
    ELIMINATION_STEP(mode, 1, 2, 1, 2, 1e13);  // k beyond the last row
    EXPECT_EQ(mode, 2);
    mode = 1;
    ELIMINATION_STEP(mode, 1, 2, 2, 1, 1e13);  // k beyond the last column
    EXPECT_EQ(mode, 2);
    expect_rows({{1, 2}, {3, 4}}, {0, 0});
}

TEST(EliminationStep, RankModeLastStepOnlyTestsForAPivot) {
    const Rows a = {{1, 2}, {0, 0}, {0, 7}};
    // k = min(N, L) = 2: a pivot exists at (3,2) but nothing is exchanged.
    clear_work();
    load(a, {1, 2, 3});
    int32_t mode = 1;
    ELIMINATION_STEP(mode, 1, 2, 3, 2, 1e13);
    EXPECT_EQ(mode, 1);
    expect_rows(a, {1, 2, 3});

    // Other modes have no last-step rule: the row exchange is done (without
    // column 0, which only solve mode carries).
    clear_work();
    load(a, {1, 2, 3});
    mode = 3;
    ELIMINATION_STEP(mode, 1, 2, 3, 2, 1e13);
    EXPECT_EQ(mode, 3);
    expect_rows({{1, 2}, {0, 7}, {0, 0}}, {1, 2, 3});

    // Nothing left: the test fails.
    clear_work();
    load({{1, 2}, {0, 0}, {0, 0}});
    mode = 1;
    ELIMINATION_STEP(mode, 1, 2, 3, 2, 1e13);
    EXPECT_EQ(mode, 2);
}

// Step k = 2 with the pivot found at (3,3): rows 2 and 3 exchange columns
// 2..3, then columns 2 and 3 exchange in rows F..3; row 3 is reduced, its
// column 2 keeps its value. Hand-computed.
TEST(EliminationStep, ExchangesAndReductionByHand) {
    const Rows a = {{1, 2, 3}, {4, 0, 6}, {7, 8, 9}};
    // Solve mode, F = 1: column 0, RHS_MAGNITUDE, PIVOT_PERMUTATION and row 1 follow.
    clear_work();
    load(a, {10, 20, 30});
    RHS_MAGNITUDE(2) = 20.0;
    RHS_MAGNITUDE(3) = 30.0;
    int32_t mode = 2;
    ELIMINATION_STEP(mode, 1, 2, 3, 3, 1e13);
    expect_rows({{1, 3, 2}, {4, 9, 8}, {7, 6, -16.0 / 3.0}}, {10, 30, 0});
    EXPECT_EQ(RHS_MAGNITUDE(2), 30.0);
    EXPECT_EQ(RHS_MAGNITUDE(3), 20.0);
    EXPECT_EQ(PIVOT_PERMUTATION(2), 3);
    EXPECT_EQ(PIVOT_PERMUTATION(3), 2);

    // Mode 3, F = 2: row 1 stays, column 0 and the companion arrays too.
    clear_work();
    load(a, {10, 20, 30});
    mode = 3;
    ELIMINATION_STEP(mode, 2, 2, 3, 3, 1e13);
    expect_rows({{1, 2, 3}, {4, 9, 8}, {7, 6, -16.0 / 3.0}}, {10, 20, 30});
    EXPECT_EQ(PIVOT_PERMUTATION(2), 2);
    EXPECT_EQ(PIVOT_PERMUTATION(3), 3);
}

TEST(EliminationStep, CancellationRatio) {
    struct Case {
        double a22, ratio, expected;
    };
    const double noise = 1.0 - (1.0 - 1e-15);  // what plain subtraction leaves
    const Case cases[] = {
        {1.0, 1e13, 0.0},               // below 1/R of the subtracted term
        {1.0, 1e16, noise},             // a larger ratio keeps it
        {1.001, 1e13, 1.001 - (1.0 - 1e-15)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.a22);
        clear_work();
        load({{1, 1.0 - 1e-15}, {1, c.a22}}, {1.0 - 1e-15, c.a22});
        int32_t mode = 2;
        ELIMINATION_STEP(mode, 1, 1, 2, 2, c.ratio);
        EXPECT_EQ(WORK_MATRIX(2, 2), c.expected);
        EXPECT_EQ(WORK_MATRIX(2, 0), c.expected);  // column 0 by the same rule
    }
}

TEST(ComputeMatrixRank, KnownRanks) {
    struct Case {
        const char* name;
        Rows a;
        int n, m, rank;
    };
    const Case cases[] = {
        {"3x2, second column twice the first", {{1, 2}, {2, 4}, {3, 6}}, 3, 2, 1},
        {"no rows", {{1}}, 0, 1, 0},
        {"no columns", {{1}}, 1, 0, 0},
        {"identity", {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 3, 3, 3},
        {"1..9 (singular)", {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}, 3, 3, 2},
        {"zero diagonal, full rank", {{0, 1}, {1, 0}}, 2, 2, 2},
        {"zero first column", {{0, 0}, {0, 5}}, 2, 2, 1},
        {"wide, full rank", {{1, 2, 3}, {4, 5, 6}}, 2, 3, 2},
        {"proportional rows up to rounding", {{0.1, 0.3}, {0.3, 0.9}}, 2, 2, 1},
        {"zero block", {{0, 0}, {0, 0}}, 2, 2, 0},
        {"only the 2x2 block counts", {{1, 2, 9}, {2, 4, 9}, {9, 9, 9}}, 2, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clear_work();
        load(c.a);
        EXPECT_EQ(COMPUTE_MATRIX_RANK(c.n, c.m), c.rank);
    }
}
