// Status of phases and phase constituents.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "thermocore.h"

using namespace thermocore;
namespace fs = std::filesystem;

namespace {

const std::string shared_data = std::string(EQUILIX_SHARED_DIR) + "/data/";

std::string phase_status(int32_t ph) {
    char buf[12];
    int32_t err = 0;
    TQGSP(&ph, buf, 12, &err);
    std::string s(buf, 12);
    s.erase(s.find_last_not_of(' ') + 1);
    return err == 0 ? s : "?" + std::to_string(err);
}

std::string constituent_status(int32_t ph, int32_t pc) {
    char buf[12];
    int32_t err = 0;
    TQGSPC(&ph, &pc, buf, 12, &err);
    std::string s(buf, 12);
    s.erase(s.find_last_not_of(' ') + 1);
    return err == 0 ? s : "?" + std::to_string(err);
}

int32_t change_phase(int32_t ph, const std::string& option) {
    int32_t err = 0;
    TQCSP(&ph, option.data(), static_cast<int64_t>(option.size()), &err);
    return err;
}

int32_t change_constituent(int32_t ph, int32_t pc, const std::string& option) {
    int32_t err = 0;
    TQCSPC(&ph, &pc, option.data(), static_cast<int64_t>(option.size()), &err);
    return err;
}

// CO.dat: the gas phase (phase 1, twelve constituents) and four
// stoichiometric phases.
class Status : public ::testing::Test {
protected:
    void SetUp() override {
        int32_t err = 0, zero = 0;
        TQAHS(&err);
        TQCIO("ERROR", 5, &zero, &err);
        const std::string path = shared_data + "CO.dat";
        if (!fs::exists(path)) GTEST_SKIP() << "shared data-files not found at " << shared_data;
        int32_t unit = 10;
        TQOPNA(path.data(), static_cast<int64_t>(path.size()), &unit, &err);
        TQRFIL(&err);
        int32_t e2 = 0;
        TQCLOS(&unit, &e2);
        ASSERT_EQ(err, 0);
        gas_first = PHASE_FIRST(1 + PHASE_INDEX_OFFSET);
    }
    int32_t gas_first = 0;
};

}  // namespace

TEST_F(Status, PhaseAndConstituentStatus) {
    EXPECT_EQ(phase_status(1), "ENTERED");
    EXPECT_EQ(change_phase(1, "DORMANT"), 0);
    EXPECT_EQ(phase_status(1), "DORMANT");
    EXPECT_EQ(constituent_status(1, 3), "DORMANT");
    EXPECT_EQ(CONSTITUENT_STATUS(gas_first + 2), '!');
    EXPECT_EQ(SPECIES_NAMES(gas_first + 2).at(29), '!');
    EXPECT_EQ(change_constituent(1, 2, "ENT"), 0);
    EXPECT_EQ(phase_status(1), "ENTERED");
    EXPECT_EQ(change_phase(1, "ELIM"), 0);
    EXPECT_EQ(phase_status(1), "ELIMINATED");
    EXPECT_EQ(change_constituent(1, 5, "DORM"), 0);
    EXPECT_EQ(phase_status(1), "DORMANT");

    // A stoichiometric phase: its single species, whatever the index given.
    EXPECT_EQ(change_phase(2, "ELIMINATED"), 0);
    EXPECT_EQ(phase_status(2), "ELIMINATED");
    EXPECT_EQ(constituent_status(2, 7), "ELIMINATED");
    EXPECT_EQ(change_constituent(2, 1, "ENTERED"), 0);
    EXPECT_EQ(phase_status(2), "ENTERED");
}

// A changed status marks a fresh start; an unchanged one does not.
TEST_F(Status, PreviousCalculationMarksAChange) {
    PREVIOUS_CALCULATION = 0;
    EXPECT_EQ(change_phase(1, "ENTERED"), 0);
    EXPECT_EQ(PREVIOUS_CALCULATION, 0);
    EXPECT_EQ(change_constituent(1, 1, "DORMANT"), 0);
    EXPECT_EQ(PREVIOUS_CALCULATION, 1);
}

// Constituents read with a marker (model flag bit 0 clear) use "+", "-",
// "?"; both kinds answer with the same words.
TEST_F(Status, SecondCharacterSet) {
    SPECIES_MODEL_FLAGS(gas_first) = 0;
    EXPECT_EQ(change_phase(1, "ELIMINATED"), 0);
    EXPECT_EQ(CONSTITUENT_STATUS(gas_first), '?');
    EXPECT_EQ(CONSTITUENT_STATUS(gas_first + 1), '#');
    EXPECT_EQ(constituent_status(1, 1), "ELIMINATED");
    EXPECT_EQ(change_phase(1, "DORMANT"), 0);
    EXPECT_EQ(CONSTITUENT_STATUS(gas_first), '-');
    EXPECT_EQ(constituent_status(1, 1), "DORMANT");
    EXPECT_EQ(change_phase(1, "ENTERED"), 0);
    EXPECT_EQ(CONSTITUENT_STATUS(gas_first), '+');
    EXPECT_EQ(constituent_status(1, 1), "ENTERED");
}

// Bad indices come before a bad option; E alone fits two keywords.
// Constituents of SUBS and BDEF phases keep their status (309), and a BDEF
// phase keeps the status of its third species.
TEST_F(Status, Refusals) {
    EXPECT_EQ(change_phase(0, "X"), 402);
    EXPECT_EQ(change_constituent(1, 13, "X"), 403);
    EXPECT_EQ(change_constituent(1, 0, "ENTERED"), 403);
    EXPECT_EQ(constituent_status(1, 13), "?403");
    EXPECT_EQ(phase_status(9), "?402");
    EXPECT_EQ(change_phase(1, "E"), 201);
    EXPECT_EQ(change_phase(1, "ENTERS"), 201);
    EXPECT_EQ(phase_status(1), "ENTERED");

    const int32_t q = 1 + PHASE_INDEX_OFFSET;
    MODEL_CODE(q) = " SUBS ";
    EXPECT_EQ(change_constituent(1, 1, "DORMANT"), 309);
    EXPECT_EQ(constituent_status(1, 1), "ENTERED");
    MODEL_CODE(q) = " BDEF ";
    EXPECT_EQ(change_constituent(1, 2, "DORMANT"), 309);
    EXPECT_EQ(change_phase(1, "DORMANT"), 0);
    EXPECT_EQ(constituent_status(1, 3), "ENTERED");
    EXPECT_EQ(constituent_status(1, 4), "DORMANT");
}

// Eliminating a basic constituent of a SUBG or SUBQ liquid eliminates every
// pair and quadruplet built from it, and the corresponding species of a copy
// of the phase; entering it again leaves them eliminated. CuFeC-Kang holds
// its SUBG liquid twice (pairs only), ClAlNa's SUBQ liquid has quadruplets.
TEST(StatusPropagation, PairsQuadrupletsAndCopiesFollowTheirMembers) {
    struct Case {
        const char* file;
        int32_t ph;  // the liquid, as a caller counts phases
        bool has_copy, has_quadruplets;
    };
    for (const Case& c : {Case{"CuFeC-Kang.dat", 1, true, false}, Case{"ClAlNa.dat", 2, false, true}}) {
        SCOPED_TRACE(c.file);
        int32_t err = 0, zero = 0;
        TQAHS(&err);
        TQCIO("ERROR", 5, &zero, &err);
        const std::string path = shared_data + c.file;
        if (!fs::exists(path)) GTEST_SKIP() << "shared data-files not found at " << shared_data;
        int32_t unit = 10;
        TQOPNA(path.data(), static_cast<int64_t>(path.size()), &unit, &err);
        TQRFIL(&err);
        int32_t e2 = 0;
        TQCLOS(&unit, &e2);
        ASSERT_EQ(err, 0);

        const int32_t q = c.ph + PHASE_INDEX_OFFSET;
        ASSERT_GT(PAIR_SPECIES_LAST(q), PHASE_LAST(q));
        ASSERT_EQ(PHASE_END(q) > PAIR_SPECIES_LAST(q), c.has_quadruplets);
        ASSERT_EQ(PHASE_COPY_COUNT(q) >= 1, c.has_copy);
        const int32_t removed = PHASE_FIRST(q);  // basic constituent 1

        ASSERT_EQ(change_constituent(c.ph, 1, "ELIMINATED"), 0);
        int pairs_hit = 0, quads_hit = 0;
        for (int32_t k = PHASE_LAST(q) + 1; k <= PHASE_END(q); ++k) {
            SCOPED_TRACE(k);
            const bool pair = k <= PAIR_SPECIES_LAST(q);
            bool hit = false;
            for (int32_t col : pair ? std::vector<int32_t>{1, 3} : std::vector<int32_t>{1, 2, 3, 4})
                hit = hit || QUADRUPLET_MEMBER_SPECIES(k, col) == removed;
            EXPECT_EQ(CONSTITUENT_STATUS(k) == '#', hit);
            (pair ? pairs_hit : quads_hit) += hit;
            if (c.has_copy) {
                const int32_t twin = PHASE_FIRST(PHASE_COPY(q, 1)) + (k - PHASE_FIRST(q));
                EXPECT_EQ(CONSTITUENT_STATUS(twin), CONSTITUENT_STATUS(k));
            }
        }
        EXPECT_GT(pairs_hit, 0);
        EXPECT_EQ(quads_hit > 0, c.has_quadruplets);
        if (c.has_copy) EXPECT_EQ(CONSTITUENT_STATUS(PHASE_FIRST(PHASE_COPY(q, 1))), '#');

        ASSERT_EQ(change_constituent(c.ph, 1, "ENTERED"), 0);
        EXPECT_EQ(constituent_status(c.ph, 1), "ENTERED");
        int still_eliminated = 0;
        for (int32_t k = PHASE_LAST(q) + 1; k <= PHASE_END(q); ++k)
            still_eliminated += CONSTITUENT_STATUS(k) == '#';
        EXPECT_EQ(still_eliminated, pairs_hit + quads_hit);
    }
}
