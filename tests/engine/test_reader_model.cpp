// Model stoichiometry after a load and the proportionality test of two
// species' standard-state data.
#include <gtest/gtest.h>

#include <string>

#include "engine_state.hpp"
#include "frame/model_stoichiometry.hpp"
#include "frame/data_proportional.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

// Two stoichiometric species a (1 atom) and b (2 atoms) with one range each.
void set_pair(double ca, double cb) {
    GIBBS_TERM_COUNT = 6;
    for (int s = 1; s <= 2; ++s) {
        CP_RANGE_FIRST(s) = s;
        CP_RANGE_COUNT(s) = 1;
        SPECIES_TYPE_CODE(s) = 4;
        VOLUME_TERM_COUNT(s) = 1;
        EXTRA_TERM_COUNT(s) = 0;
        for (int c = 1; c <= 12; ++c) GIBBS_COEFFS(s, c) = 0.0;
    }
    INVERSE_ATOM_COUNT(1) = 1.0;
    INVERSE_ATOM_COUNT(2) = 0.5;
    GIBBS_COEFFS(1, 1) = ca;
    GIBBS_COEFFS(2, 1) = cb;
    GIBBS_COEFFS(1, 2) = 3.0;
    GIBBS_COEFFS(2, 2) = 6.0;
}

bool proportional() {
    TEST_PHASE_DATA_PROPORTIONAL(1, 2);
    return TEST_RESULT_FLAG == 0;
}

}  // namespace

TEST(ReaderModel, DataProportionalToTheAtomCounts) {
    int32_t err = 0;
    TQAHS(&err);
    set_pair(-1000.0, -2000.0);
    EXPECT_TRUE(proportional());
    set_pair(-1000.0, -2000.0 * (1 + 2e-6));
    EXPECT_FALSE(proportional());
    set_pair(-1000.0, 0.0);
    EXPECT_FALSE(proportional());
    // A range with extra terms against one without.
    set_pair(-1000.0, -2000.0);
    EXTRA_TERM_COUNT(2) = 1;
    GIBBS_COEFFS(2, 7) = 1.0;
    EXPECT_FALSE(proportional());
    // Three ranges against one: the single range is compared with each.
    set_pair(-1000.0, -2000.0);
    CP_RANGE_COUNT(2) = 3;
    for (int r = 3; r <= 4; ++r)
        for (int c = 1; c <= 12; ++c) GIBBS_COEFFS(r, c) = GIBBS_COEFFS(2, c);
    EXPECT_TRUE(proportional());
    GIBBS_COEFFS(4, 2) = 7.0;
    EXPECT_FALSE(proportional());
    // Different data types never agree; volume data of kind 3 are compared.
    set_pair(-1000.0, -2000.0);
    SPECIES_TYPE_CODE(2) = 5;
    EXPECT_FALSE(proportional());
    set_pair(-1000.0, -2000.0);
    VOLUME_TERM_COUNT(1) = 3;
    MOLAR_VOLUME(1) = 1.0;
    MOLAR_VOLUME(2) = 2.0;
    VOLUME_DATA(1, 1) = 5.0;
    VOLUME_DATA(2, 1) = 5.0;
    EXPECT_TRUE(proportional());
    VOLUME_DATA(2, 1) = 5.0 * (1 + 2e-5);
    EXPECT_FALSE(proportional());
    VOLUME_TERM_COUNT(1) = 1;
}

// A loaded system: model stoichiometry equals the stoichiometry outside
// sublattice and quasichemical phases; atom counts are 1 over the sums.
TEST(ReaderModel, ModelStoichiometryAfterLoad) {
    int32_t err = 0, unit = 10, zero = 0;
    TQAHS(&err);
    TQCIO("ERROR", 5, &zero, &err);
    const std::string path = std::string(EQUILIX_TEST_DATA_DIR) + "/reader_mini.dat";
    TQOPNA(path.data(), static_cast<int64_t>(path.size()), &unit, &err);
    ASSERT_EQ(err, 0);
    TQRFIL(&err);
    ASSERT_EQ(err, 0);
    TQCLOS(&unit, &err);
    for (int32_t s = 1; s <= NUM_SPECIES; ++s) {
        double sum = 0.0;
        for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) {
            EXPECT_EQ(MODEL_STOICHIOMETRY(s, e), STOICHIOMETRY(s, e));
            sum += STOICHIOMETRY(s, e);
        }
        EXPECT_DOUBLE_EQ(INVERSE_ATOM_COUNT(s), 1.0 / sum) << s;
    }
    // A QUAS phase: stoichiometry per first model value, pairs averaged.
    // ALPHA (B, BA) taken as a QUAS phase of one basic constituent B whose
    // first model value is 2.
    const int32_t p = 3;
    MODEL_CODE(p).assign(" QUAS ");
    CONSTITUENT_CHARGE(PHASE_FIRST(p)) = 2.0;
    const int32_t saved_last = PHASE_LAST(p);
    PHASE_LAST(p) = PHASE_FIRST(p);
    PHASE_LAST_BASIC(p) = PHASE_FIRST(p);
    DERIVE_MODEL_STOICHIOMETRY(2);
    EXPECT_DOUBLE_EQ(MODEL_STOICHIOMETRY(PHASE_FIRST(p), 2), 0.5);
    PHASE_LAST(p) = saved_last;
}
