/*
 * Checks the small text, range and scalar helpers by calling them with literal values; they share
 * no state, so the tests can run in any order. Positions in text count from 1, and ranges are
 * given by their first and last index, both included. The cases concentrate on the edges: blank
 * text, a start beyond the end, empty ranges, a zero divisor and near-cancelling differences.
 */
#include <gtest/gtest.h>

#include <string_view>

#include "helpers.hpp"

using namespace thermocore;

// Leading blanks count, so " X" has length 2, and an all-blank text still has length 1.
TEST(CharacterPrimitives, TrimmedLengthIsNeverBelowOne) {
    EXPECT_EQ(TRIMMED_LENGTH("AB  "), 2);
    EXPECT_EQ(TRIMMED_LENGTH("    "), 1);
    EXPECT_EQ(TRIMMED_LENGTH(" "), 1);
    EXPECT_EQ(TRIMMED_LENGTH(" X"), 2);
}

// scan is the first position from start whose character is in the set, skip the first whose
// character is not. In "+-+5" with the set "+-" scan is 1 and skip is 4, the place of the digit.
struct SetCase {
    std::string_view s;
    int32_t start;
    std::string_view set;
    int32_t scan, skip;
};

TEST(CharacterPrimitives, ScanAndSkipOverSets) {
    const SetCase cases[] = {
        {"A B", 1, "  ", 2, 1},
        {"A B", 2, "  ", 2, 3},
        {"A B", 4, "  ", 4, 4},   // start beyond the field: start itself
        {"A B", 9, "  ", 9, 9},
        {"ABC", 1, "  ", 4, 1},   // none in the set: length + 1
        {"  X", 1, "  ", 1, 3},
        {"+-+5", 1, "+-", 1, 4},
        {"5+-", 1, "+-", 2, 1},
        {"a b", 1, "b ", 3, 1},   // a blank second character is not in the set
        {"a b", 1, "xa", 1, 2},   // a non-blank second character is
        {"ab", 1, "+ ", 3, 1},    // "+ " is the set of the plus sign alone
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.s) + " from " + std::to_string(c.start) + " set '" +
                     std::string(c.set) + "'");
        EXPECT_EQ(SCAN_CHAR_SET(c.s, c.start, c.set), c.scan);
        EXPECT_EQ(SKIP_CHAR_SET(c.s, c.start, c.set), c.skip);
    }
}

// The result is a position from 1, or 0 when the character is absent. An all-blank set keeps one
// blank, so a blank is found in "  " but not in "#  ".
TEST(CharacterPrimitives, FindCharPositionSearchesTheTrimmedSet) {
    EXPECT_EQ(FIND_CHAR_POSITION("Pp", 'p'), 2);
    EXPECT_EQ(FIND_CHAR_POSITION("Pp", 'P'), 1);
    EXPECT_EQ(FIND_CHAR_POSITION("  ", ' '), 1);
    EXPECT_EQ(FIND_CHAR_POSITION("Pp", 'x'), 0);
    EXPECT_EQ(FIND_CHAR_POSITION("#  ", ' '), 0);  // trailing blanks are not part of the set
    EXPECT_EQ(FIND_CHAR_POSITION("# ?", ' '), 2);
}

TEST(RangeRoutines, WorkOnTheGivenRangeOnly) {
    // The nines at both ends are markers that no call may change.
    double a[6] = {9, 1, 2, 3, 4, 9};  // elements 1..4 in a[1..4]
    const double b[6] = {9, 10, 20, 30, 40, 9};
    ADD_REAL_RANGE(2, 3, a, b);
    EXPECT_DOUBLE_EQ(a[1], 1);
    EXPECT_DOUBLE_EQ(a[2], 22);
    EXPECT_DOUBLE_EQ(a[3], 33);
    EXPECT_DOUBLE_EQ(a[4], 4);
    // After the addition the range holds 1, 22, 33 and 4, which gives 60.
    EXPECT_DOUBLE_EQ(SUM_REAL_RANGE(1, 4, a), 60);
    EXPECT_DOUBLE_EQ(COMPUTE_DOT_PRODUCT(1, 2, a, b), 1 * 10 + 22 * 20);
    COPY_REAL_RANGE(1, 2, a, b);
    EXPECT_DOUBLE_EQ(a[1], 10);
    EXPECT_DOUBLE_EQ(a[2], 20);
    FILL_REAL_RANGE(3, 4, a, -1.5);
    EXPECT_DOUBLE_EQ(a[3], -1.5);
    EXPECT_DOUBLE_EQ(a[4], -1.5);
    EXPECT_DOUBLE_EQ(a[0], 9);
    EXPECT_DOUBLE_EQ(a[5], 9);

    int32_t ia[5] = {7, 0, 0, 0, 7};
    const int32_t ib[5] = {7, 1, 2, 3, 7};
    COPY_INT_RANGE(1, 3, ia, ib);
    EXPECT_EQ(ia[3], 3);
    FILL_INT_RANGE(2, 3, ia, 5);
    EXPECT_EQ(ia[1], 1);
    EXPECT_EQ(ia[2], 5);
    EXPECT_EQ(ia[3], 5);
    EXPECT_EQ(ia[4], 7);
}

// A last index below the first means an empty range: sums are 0 and no element is written.
TEST(RangeRoutines, EmptyRangeChangesNothing) {
    double a[3] = {1, 2, 3};
    const double b[3] = {4, 5, 6};
    int32_t ia[3] = {1, 2, 3};
    const int32_t ib[3] = {4, 5, 6};
    FILL_REAL_RANGE(2, 1, a, 0);
    COPY_REAL_RANGE(2, 1, a, b);
    ADD_REAL_RANGE(2, 1, a, b);
    FILL_INT_RANGE(2, 1, ia, 0);
    COPY_INT_RANGE(2, 1, ia, ib);
    EXPECT_EQ(SUM_REAL_RANGE(2, 1, a), 0.0);
    EXPECT_EQ(COMPUTE_DOT_PRODUCT(2, 1, a, b), 0.0);
    // The reciprocal of 4 is returned even though there is nothing to scale.
    EXPECT_DOUBLE_EQ(SCALE_REAL_RANGE(2, 1, a, 4.0), 0.25);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(a[i], i + 1);
        EXPECT_EQ(ia[i], i + 1);
    }
}

TEST(RangeRoutines, ScaleMultipliesByTheReciprocal) {
    double a[3] = {0, 2, 8};
    // A divisor of 0 returns 0 and leaves the values as they were, so no infinity gets into the
    // array.
    EXPECT_EQ(SCALE_REAL_RANGE(1, 2, a, 0.0), 0.0);
    EXPECT_EQ(a[1], 2);
    EXPECT_EQ(a[2], 8);
    EXPECT_EQ(SCALE_REAL_RANGE(1, 2, a, 4.0), 0.25);
    EXPECT_EQ(a[1], 0.5);
    EXPECT_EQ(a[2], 2);
    // x * (1/3) and x / 3 differ in the last bit for x = 5.
    double c[2] = {0, 5};
    SCALE_REAL_RANGE(1, 1, c, 3.0);
    EXPECT_EQ(c[1], 5 * (1.0 / 3.0));
}

TEST(ScalarRoutines, SubtractGuardedDropsCancellationNoise) {
    double a = 1.0000000001;
    // The difference is about 1e-10. Times 1e6 that is 1e-4, small against 1.0, and a becomes
    // exactly 0; with 1e12 below it is 100 and the difference is kept.
    EXPECT_EQ(SUBTRACT_GUARDED(a, 1.0, 1e6), 1.0);
    EXPECT_EQ(a, 0.0);
    a = 1.0000000001;
    EXPECT_EQ(SUBTRACT_GUARDED(a, -1.0, 1e12), 1.0);
    EXPECT_NEAR(a, 2.0000000001, 1e-15);
    a = 1.0000000001;
    EXPECT_EQ(SUBTRACT_GUARDED(a, 1.0, 1e12), 1.0);
    // The tolerance is needed because 1.0000000001 has no exact binary form.
    EXPECT_NEAR(a, 1e-10, 1e-15);

    int32_t i = 1, j = 2;
    SWAP_INT(i, j);
    EXPECT_EQ(i, 2);
    EXPECT_EQ(j, 1);
    double x = 1.5, y = -2.5;
    SWAP_REAL(x, y);
    EXPECT_EQ(x, -2.5);
    EXPECT_EQ(y, 1.5);
}
