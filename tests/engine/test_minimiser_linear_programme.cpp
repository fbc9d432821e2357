// The minimiser's linear programme: its optimum and row potentials (a row of
// negative b included), infeasible and unbounded programmes, a redundant row,
// and a programme solved after a larger one in the same storage.
#include <gtest/gtest.h>

#include <vector>

#include "minimiser/linear_programme.hpp"

using namespace thermocore;

namespace {

using Programme = LinearProgramme<4, 8>;

struct Case {
    const char* name;
    std::vector<std::vector<double>> a;  // a[i][k]: row i, column k
    std::vector<double> b, cost;
};

void fill(Programme& lp, const Case& c) {
    lp.rows = static_cast<int32_t>(c.b.size());
    lp.cols = static_cast<int32_t>(c.cost.size());
    for (int32_t i = 1; i <= lp.rows; ++i) {
        for (int32_t k = 0; k < lp.cols; ++k) lp.at(i, k) = c.a[i - 1][k];
        lp.b(i) = c.b[i - 1];
    }
    for (int32_t k = 0; k < lp.cols; ++k) lp.cost[k] = c.cost[k];
}

// min 2 x1 + 3 x2 + 4 x3 with x1 + x2 + x3 = 2, x1 - x2 = -1: x = (.5, 1.5, 0),
// value 5.5; the potentials (2.5, -.5) price both basic columns at their
// cost (d value / d b2 = -.5: the second row is negated inside).
const Case kFlipped{"flipped", {{1, 1, 1}, {1, -1, 0}}, {2, -1}, {2, 3, 4}};

TEST(LinearProgramme, OptimumAndRowPotentials) {
    Programme lp({1e-11, 1e-9, 100});
    fill(lp, kFlipped);
    ASSERT_EQ(lp.solve(), LpOutcome::solved);
    EXPECT_NEAR(lp.value(), 5.5, 1e-12);
    EXPECT_NEAR(lp.amount[0], 0.5, 1e-12);
    EXPECT_NEAR(lp.amount[1], 1.5, 1e-12);
    EXPECT_EQ(lp.amount[2], 0.0);
    EXPECT_NEAR(lp.row_potential(1), 2.5, 1e-12);
    EXPECT_NEAR(lp.row_potential(2), -0.5, 1e-12);
}

TEST(LinearProgramme, Outcomes) {
    struct Expected {
        Case c;
        LpOutcome outcome;
        double value;
    };
    const Expected table[] = {
        // No n >= 0 of positive columns sums to a negative amount.
        {{"infeasible", {{1, 2}}, {-1}, {1, 1}}, LpOutcome::infeasible, 0.0},
        // x1 - x2 = 1 with x2 paid for: x2 grows without end.
        {{"unbounded", {{1, -1}}, {1}, {0, -1}}, LpOutcome::unbounded, 0.0},
        // The second row repeats the first: its artificial stays at zero.
        {{"redundant", {{1, 1}, {1, 1}}, {3, 3}, {1, 2}}, LpOutcome::solved, 3.0},
    };
    for (const Expected& e : table) {
        SCOPED_TRACE(e.c.name);
        Programme lp({1e-10, 1e-8, 0});
        fill(lp, e.c);
        const LpOutcome outcome = lp.solve();
        EXPECT_EQ(outcome, e.outcome);
        if (outcome == LpOutcome::solved) {
            EXPECT_NEAR(lp.value(), e.value, 1e-12);
        }
    }
}

// The tableau is reused without clearing: what a larger programme left in
// the artificial columns and the objective row must not reach a smaller one.
TEST(LinearProgramme, SmallerAfterLarger) {
    static Programme lp({1e-11, 1e-9, 100});
    fill(lp, {"larger",
              {{1, 2, 0, 1, 3}, {0, 1, 1, 2, 1}, {1, 0, 1, 1, 2}, {2, 1, 1, 0, 1}},
              {4, 3, 2, 5},
              {1, -2, 3, 1, 2}});
    lp.solve();
    fill(lp, kFlipped);
    ASSERT_EQ(lp.solve(), LpOutcome::solved);
    EXPECT_NEAR(lp.value(), 5.5, 1e-12);
    EXPECT_NEAR(lp.row_potential(1), 2.5, 1e-12);
    EXPECT_NEAR(lp.row_potential(2), -0.5, 1e-12);
}

}  // namespace
