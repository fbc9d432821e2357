// The search engine on hand-set residual functions: no data-file, no
// minimisation; the loop is the one a target search runs.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "calculation/calculation.hpp"
#include "calculation/targets.hpp"

using namespace thermocore;

namespace {

struct SearchRun {
    int32_t state = 0;
    int32_t steps = 0;
    std::vector<double> trials;
};

// Runs a whole search of f over [low, high] from start with first step s.
SearchRun search(const std::function<double(double)>& f, double low, double high, double start, double s,
           int32_t kind = 3, int32_t variable = 3) {
    FIRST_PHASE_INDEX = 1;
    LAST_PHASE_INDEX = 0;  // no phases: no snapshots, no status changes
    TARGET_KIND = kind;
    TARGET_VARIABLE = variable;
    TARGET_VALUE = 0.0;
    SEARCH_LOW = low;
    SEARCH_HIGH = high;
    SEARCH_STEP = s;
    SEARCH_VALUE = start;
    SEARCH_STEP_COUNT = 0;
    SearchRun run;
    int32_t slot = 1;
    for (int guard = 0; guard < 200; ++guard) {
        run.trials.push_back(SEARCH_VALUE);
        SEARCH_RESIDUAL(slot) = f(SEARCH_VALUE);
        INIT_TARGET_SEARCH(slot);
        STEP_TARGET_SEARCH(slot);
        if (CALCULATION_STATE >= 0) break;
    }
    run.state = CALCULATION_STATE;
    run.steps = SEARCH_STEP_COUNT;
    return run;
}

// The interpolated answer of the kept sides, as the final estimate forms it.
double bracket_estimate() {
    const double w = NEGATIVE_RESIDUAL / (NEGATIVE_RESIDUAL - POSITIVE_RESIDUAL);
    return NEGATIVE_VALUE + w * (POSITIVE_VALUE - NEGATIVE_VALUE);
}

bool visited(const SearchRun& r, double v) {
    for (double t : r.trials)
        if (t == v) return true;
    return false;
}

}  // namespace

struct RootCase {
    const char* name;
    std::function<double(double)> f;
    double root;
    double start;
};

TEST(SearchEngine, FindsAndNarrowsBracketOnSmoothAndSteppedResiduals) {
    const std::vector<RootCase> cases = {
        {"linear", [](double T) { return (T - 1234.5) / 100.0; }, 1234.5, 1000.0},
        {"exponential", [](double T) { return std::exp((T - 1500.0) / 150.0) - 1.0; }, 1500.0, 400.0},
        {"cubic", [](double T) { return std::pow((T - 900.0) / 300.0, 3) + 0.01 * (T - 900.0); }, 900.0, 2500.0},
        {"stability-like clip", [](double T) { return T < 2222.0 ? -1.0 : 0.5; }, 2222.0, 298.15},
        {"root near upper limit", [](double T) { return (T - 5990.0) / 10.0; }, 5990.0, 1000.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const SearchRun r = search(c.f, 298.15, 6000.0, c.start, 50.0);
        ASSERT_EQ(r.state, 0);
        EXPECT_LT(NEGATIVE_RESIDUAL, 0.0);
        EXPECT_GT(POSITIVE_RESIDUAL, 0.0);
        // Converged: residuals within 1e-10 of zero or sides within 1e-6 relative.
        const bool tight = NEGATIVE_RESIDUAL > -1e-10 && POSITIVE_RESIDUAL < 1e-10;
        EXPECT_TRUE(tight || std::fabs(NEGATIVE_VALUE - POSITIVE_VALUE) < 1e-6 * std::fabs(POSITIVE_VALUE));
        EXPECT_NEAR(bracket_estimate(), c.root, 1e-6 * c.root);
        EXPECT_LT(r.steps, 99);
        for (double t : r.trials) {
            EXPECT_GE(t, 298.15);
            EXPECT_LE(t, 6000.0);
        }
    }
}

TEST(SearchEngine, LogScaleAlphaSearchConverges) {
    // ALPHA searched in ln ALPHA over (1e-9, 1): residual zero at ALPHA = 0.37.
    const double lo = std::log(1e-9 * (1 + 1e-9)), hi = std::log(1.0 - 1e-9);
    const SearchRun r = search([](double x) { return std::exp(x) - 0.37; }, lo, hi, lo, 0.05, 16, 4);
    ASSERT_EQ(r.state, 0);
    EXPECT_NEAR(std::exp(bracket_estimate()), 0.37, 1e-6);
}

TEST(SearchEngine, NoSignChangeVisitsBothLimitsAndFails711) {
    const SearchRun r = search([](double) { return 0.3; }, 298.15, 6000.0, 1000.0, 50.0);
    EXPECT_EQ(r.state, 11);
    EXPECT_TRUE(visited(r, 298.15));
    EXPECT_TRUE(visited(r, 6000.0));
}

TEST(SearchEngine, RootOutsideRangeEndsWithoutSuccess) {
    // Below the lowest permitted value and above the highest one.
    const SearchRun below = search([](double T) { return (T - 100.0) / 100.0; }, 298.15, 6000.0, 1000.0, 50.0);
    EXPECT_EQ(below.state, 11);
    const SearchRun above = search([](double T) { return (T - 7000.0) / 100.0; }, 298.15, 6000.0, 1000.0, 50.0);
    EXPECT_EQ(above.state, 11);
    EXPECT_TRUE(visited(above, 6000.0));
}

TEST(SearchEngine, StepLimitEndsWith707BeforeAnyOtherTest) {
    search([](double T) { return T - 1234.5; }, 298.15, 6000.0, 1000.0, 50.0);
    SEARCH_STEP_COUNT = 99;
    int32_t slot = 3;
    STEP_TARGET_SEARCH(slot);
    EXPECT_EQ(CALCULATION_STATE, 7);
}

TEST(SearchEngine, FilingTrials) {
    // A zero residual counts as a positive-side trial of 1e-14.
    SEARCH_LOW = 298.15;
    SEARCH_HIGH = 6000.0;
    SEARCH_STEP = 50.0;
    SEARCH_VALUE = 1000.0;
    FIRST_PHASE_INDEX = 1;
    LAST_PHASE_INDEX = 0;
    int32_t slot = 1;
    SEARCH_RESIDUAL(1) = 0.0;
    INIT_TARGET_SEARCH(slot);
    EXPECT_EQ(SEARCH_RESIDUAL(1), 1e-14);
    EXPECT_EQ(POSITIVE_RESIDUAL, 1e-14);
    EXPECT_EQ(POSITIVE_VALUE, 1000.0);
    EXPECT_EQ(NEGATIVE_RESIDUAL, 0.0);

    // A failed trial is kept only while no real trial holds that side.
    SEARCH_VALUE = 1050.0;
    slot = 2;
    SEARCH_RESIDUAL(2) = -1e6;
    INIT_TARGET_SEARCH(slot);
    EXPECT_EQ(NEGATIVE_RESIDUAL, -1e6);
    EXPECT_EQ(POSITIVE_RESIDUAL, 1e-14);
    SEARCH_VALUE = 1100.0;
    slot = 3;
    SEARCH_RESIDUAL(3) = -0.5;
    INIT_TARGET_SEARCH(slot);
    EXPECT_EQ(NEGATIVE_RESIDUAL, -0.5);
    EXPECT_EQ(NEGATIVE_VALUE, 1100.0);
    SEARCH_RESIDUAL(3) = -1e6;
    INIT_TARGET_SEARCH(slot);
    EXPECT_EQ(NEGATIVE_RESIDUAL, -0.5);
}

TEST(SearchEngine, FirstStepDirection) {
    struct Case {
        int32_t kind;
        double residual;
        double expected;
    } cases[] = {{9, -0.2, 950.0}, {9, 0.2, 1050.0}, {10, -0.2, 1050.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        TARGET_KIND = c.kind;
        FIRST_PHASE_INDEX = 1;
        LAST_PHASE_INDEX = 0;
        SEARCH_LOW = 298.15;
        SEARCH_HIGH = 6000.0;
        SEARCH_STEP = 50.0;
        SEARCH_VALUE = 1000.0;
        SEARCH_STEP_COUNT = 0;
        int32_t slot = 1;
        SEARCH_RESIDUAL(1) = c.residual;
        INIT_TARGET_SEARCH(slot);
        STEP_TARGET_SEARCH(slot);
        EXPECT_EQ(CALCULATION_STATE, -3);
        EXPECT_EQ(slot, 2);
        EXPECT_DOUBLE_EQ(SEARCH_VALUE, c.expected);
    }
}

TEST(SearchEngine, FailedMinimisationsAreSteeredAround) {
    // Above 2500 K every minimisation fails; the root lies at 1800 K.
    const SearchRun r = search([](double T) { return T > 2500.0 ? -1e6 : (T - 1800.0) / 50.0; }, 298.15, 6000.0, 2400.0,
                         50.0);
    ASSERT_EQ(r.state, 0);
    EXPECT_NEAR(bracket_estimate(), 1800.0, 1e-3);
    // Everything fails: the search ends in failure, never converged.
    const SearchRun none = search([](double) { return -1e6; }, 298.15, 6000.0, 1000.0, 50.0);
    EXPECT_GT(none.state, 0);
}

TEST(SearchEngine, OneSidedSearchIsNeverReportedConverged) {
    // A pressure search whose residual stays negative, with a trial at
    // ln P = 0 (1 bar): the empty positive side also reads 0 there.
    const SearchRun r = search([](double) { return -0.4; }, std::log(1e-50), std::log(1e7), 0.0, 0.25, 3, 1);
    EXPECT_GT(r.state, 0);
}
