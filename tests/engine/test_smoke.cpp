#include <gtest/gtest.h>

#include "engine_state.hpp"

using namespace thermocore;

// The data area starts as zero bytes and keeps its documented bounds.
TEST(DataArea, StartsZeroWithDocumentedBounds) {
    EXPECT_EQ(LIBRARY_STATE, 0);
    EXPECT_EQ(ERROR_UNIT, 0);
    EXPECT_EQ(MESSAGE_LANGUAGE, 0);
    STOICHIOMETRY(NSP, 70) = 2.0;
    EXPECT_EQ(STOICHIOMETRY.col(70)[NSP], 2.0);
    WORK_MATRIX(1, 0) = 3.0;
    EXPECT_EQ(WORK_MATRIX.col(0)[1], 3.0);
    EXPECT_EQ(&WORK_MATRIX(2, 0), &WORK_MATRIX(1, 0) + 1);
}
