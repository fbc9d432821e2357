// Excess-parameter and magnetic-term lists, read by the list readers
// directly from small text lists.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "datafile/model_records.hpp"
#include "engine_state.hpp"
#include "thermocore.h"

using namespace thermocore;
namespace fs = std::filesystem;

namespace {

const std::string shared_data = std::string(EQUILIX_SHARED_DIR) + "/data/";
constexpr int32_t P = 2;  // the phase the lists belong to

using Reader = void (*)(int32_t, int32_t&, int32_t);

class Excess : public ::testing::Test {
protected:
    void SetUp() override {
        int32_t err = 0, zero = 0;
        TQAHS(&err);
        TQCIO("ERROR", 5, &zero, &err);
        EXCESS_COEFF_COUNT = 2;
        PHASE_OFFSET(P) = 0;
        PHASE_FIRST(P) = 1;
        PHASE_LAST(P) = PHASE_LAST_BASIC(P) = 4;
        for (int c = 1; c <= 5; ++c) PHASE_FLAGS(P, c) = 0;
    }
    void Model(const char* code) { MODEL_CODE(P) = code; }

    // Runs one reader over `text` from row g; answers the next free row.
    int32_t Read(Reader reader, const std::string& text, int32_t g = 1) {
        const fs::path path = fs::temp_directory_path() / ("excess_list_" + std::to_string(::getpid()) + ".txt");
        std::ofstream(path) << text;
        int32_t unit = 10, err = 0;
        const std::string name = path.string();
        TQOPNA(name.data(), static_cast<int64_t>(name.size()), &unit, &err);
        EXPECT_EQ(err, 0);
        DATAFILE_KIND = 0;
        ASCII_DATA_LOADED = true;
        EXCESS_READ_STATUS = 0;
        FAILED_INTERACTION_RECORD = FAILED_MAGNETIC_RECORD = 0;
        reader(P, g, unit);
        TQCLOS(&unit, &err);
        return g;
    }
};

}  // namespace

// A ternary Redlich-Kister term of one row becomes three equal rows; a
// binary term keeps its rows; the list ends at 0.
TEST_F(Excess, RedlichKisterTermsAndTernaryExpansion) {
    Model(" RKMP ");
    PHASE_FLAGS(P, 1) = -2;
    const int32_t g = Read(READ_RKMP_TERMS,
                           "   3\n   1   2   3   1\n  100.0  1.0\n"
                           "   2\n   1   2   2\n  5.0 0.5\n  6.0 0.6\n   0\n");
    EXPECT_EQ(EXCESS_READ_STATUS, 0);
    EXPECT_EQ(g, 6);
    EXPECT_EQ(EXCESS_TERM_CODE(1), 3);
    EXPECT_EQ(EXCESS_TERM_INDICES(1, 4), 3);
    EXPECT_EQ(EXCESS_TERM_SUBLATTICE(1, 1), 4);
    for (int32_t r = 1; r <= 3; ++r) {
        EXPECT_EQ(EXCESS_COEFFS(r, 1), 100.0);
        EXPECT_EQ(EXCESS_COEFFS(r, 2), 1.0);
    }
    EXPECT_EQ(EXCESS_TERM_CODE(4), 2);
    EXPECT_EQ(EXCESS_TERM_INDICES(4, 3), 2);
    EXPECT_EQ(EXCESS_TERM_SUBLATTICE(4, 1), 3);
    EXPECT_EQ(EXCESS_COEFFS(5, 1), 6.0);

    // A negative end announces ternary-exception records.
    EXPECT_EQ(Read(READ_RKMP_TERMS, "  -3\n"), 1);
    EXPECT_EQ(EXCESS_READ_STATUS, -3);
}

// Failed lists: no rows, an index beyond the phase, and a ternary term
// whose copies would not fit (the room is checked for the rows written).
TEST_F(Excess, RedlichKisterRefusals) {
    Model(" RKMP ");
    PHASE_FLAGS(P, 1) = -2;
    struct Case {
        const char* what;
        const char* text;
        int32_t g;
    } cases[] = {
        {"no rows", "   2\n   1   2   0\n   0\n", 1},
        {"negative rows", "   2\n   1   2  -1\n   0\n", 1},
        {"index beyond the phase", "   2\n   1   5   1\n  1.0 1.0\n   0\n", 1},
        {"ternary copies beyond the table", "   3\n   1   2   3   1\n  1.0 1.0\n   0\n", MAX_EXCESS_TERMS - 1},
        {"end of input", "   2\n   1   2   2\n  1.0 1.0\n", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Read(READ_RKMP_TERMS, c.text, c.g);
        EXPECT_EQ(EXCESS_READ_STATUS, 1);
        EXPECT_EQ(FAILED_INTERACTION_RECORD, c.g);
    }
    // Two rows still fit where three copies would not.
    Read(READ_RKMP_TERMS, "   2\n   1   2   2\n  1.0 1.0\n  2.0 2.0\n   0\n", MAX_EXCESS_TERMS - 2);
    EXPECT_EQ(EXCESS_READ_STATUS, 0);
}

// Form A: the number of indices by model, the pressure set of codes 100 to
// 200 and the extra value of PICZ terms.
TEST_F(Excess, GenericTermsByModel) {
    struct Case {
        const char* model;
        const char* text;
        int32_t indices[4];
        double c1, c2;
    } cases[] = {
        {" BDEF ", "   2\n   7  10.0  20.0\n   0\n", {7, -9, -9, -9}, 10.0, 20.0},
        {" HOCH ", "   2\n   1   2   3  10.0  20.0\n   0\n", {1, 2, 3, -9}, 10.0, 20.0},
        {" USP1 ", "   2\n   1   2   3  10.0  20.0\n   0\n", {1, 2, 3, 0}, 10.0, 20.0},
        {" IDMX ", "   2\n   1   2  10.0  20.0\n   0\n", {1, 2, -9, -9}, 10.0, 20.0},
        {" IDMX ", "   7\n   4  10.0  20.0\n   0\n", {4, -9, -9, -9}, 10.0, 20.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        Model(c.model);
        for (int k = 1; k <= 8; ++k) EXCESS_TERM_INDICES(1, k) = -9;
        EXPECT_EQ(Read(READ_EXCESS_RECORDS, c.text), 2);
        EXPECT_EQ(EXCESS_READ_STATUS, 0);
        for (int k = 1; k <= 4; ++k) EXPECT_EQ(EXCESS_TERM_INDICES(1, k), c.indices[k - 1]) << k;
        EXPECT_EQ(EXCESS_COEFFS(1, 1), c.c1);
        EXPECT_EQ(EXCESS_COEFFS(1, 2), c.c2);
    }
    Model(" PICZ ");
    EXPECT_EQ(Read(READ_EXCESS_RECORDS, "  101\n   1   2   3   1.0  2.0\n   3.0  4.0   0.5\n   0\n"), 2);
    EXPECT_EQ(EXCESS_COEFFS_2(1, 2), 4.0);
    EXPECT_EQ(EXCESS_TERM_EXTRA(1), 0.5);
    EXPECT_EQ(PITZER_ALPHA(3), 50.0);
}

// Form C: the letter in upper case, the six pairs, and the closing pair
// ordered when exactly one of them is positive.
TEST_F(Excess, QuadrupletTerms) {
    Model(" SUBG ");
    PHASE_FLAGS(P, 3) = -1;
    PHASE_LAST(P) = PHASE_LAST_BASIC(P) = 8;  // the trailers name members up to 7
    const int32_t g = Read(READ_INTERACTION_LISTS,
                           "   3\n g   1   2   4   4   0   1   0   0\n"
                           "   1  2  3  4  5  6  7  8  9 10 11 12\n   0   5  1.0 2.0\n"
                           "   3\n G   1   3   4   4   0   0   0   0\n"
                           "   0  0  0  0  0  0  0  0  0  0  0  0\n   0  -1  1.0 2.0\n"
                           "   3\n R   2   3   4   4   0   0   0   0\n"
                           "   0  0  0  0  0  0  0  0  0  0  0  0\n   2   7  1.0 2.0\n   0\n");
    EXPECT_EQ(EXCESS_READ_STATUS, 0);
    EXPECT_EQ(g, 4);
    EXPECT_EQ(EXCESS_TERM_LETTER(1), 'G');
    EXPECT_EQ(EXCESS_TERM_INDICES(1, 6), 1);
    EXPECT_EQ(EXCESS_COEFFS_2(1, 2), 3.0);
    EXPECT_EQ(EXCESS_T_POWERS(1, 2), 4.0);
    EXPECT_EQ(EXCESS_COEFFS(1, 2), 2.0);
    const std::pair<int32_t, int32_t> trailers[] = {{5, 0}, {0, -1}, {2, 7}};
    for (int32_t r = 1; r <= 3; ++r) {
        EXPECT_EQ(EXCESS_TERM_TRAILER_1(r), trailers[r - 1].first) << r;
        EXPECT_EQ(EXCESS_TERM_TRAILER_2(r), trailers[r - 1].second) << r;
    }
    // A trailer naming no member of the phase, or a power no field of the
    // text form can hold (a damaged binary file), refuses the list.
    for (const char* bad : {"   3\n G   1   3   4   4   0   0   0   0\n"
                            "   0  0  0  0  0  0  0  0  0  0  0  0\n   0   9  1.0 2.0\n   0\n",
                            "   3\n G   1   3   4   4   0 99999  0   0\n"
                            "   0  0  0  0  0  0  0  0  0  0  0  0\n   0   0  1.0 2.0\n   0\n"}) {
        Read(READ_INTERACTION_LISTS, bad);
        EXPECT_NE(EXCESS_READ_STATUS, 0) << bad;
    }
}

// Form M: ternary expansion, the end at exactly 0, and refusals.
TEST_F(Excess, MagneticTerms) {
    Model(" RKMPM");
    const int32_t g = Read(READ_MAGNETIC_RECORDS,
                           "   3\n   1   2   3   1\n  -100.0  0.5\n   2\n   1   2   1\n  300.0  1.0\n   0\n");
    EXPECT_EQ(EXCESS_READ_STATUS, 0);
    EXPECT_EQ(g, 5);
    EXPECT_EQ(MAG_TERM_INDICES(1, 4), 3);
    EXPECT_EQ(MAG_COEFF_TC(3), -100.0);
    EXPECT_EQ(MAG_COEFF_BETA(3), 0.5);
    EXPECT_EQ(MAG_TERM_SUBLATTICE(4, 1), 3);
    const std::pair<const char*, int32_t> refusals[] = {
        {"   2\n   1   2   0\n   0\n", 1},
        {"  -1\n   1\n   0\n", 1},
        {"   3\n   1   2   3   1\n  1.0  1.0\n   0\n", MAX_MAGNETIC_TERMS - 1},
    };
    for (const auto& [text, row] : refusals) {
        SCOPED_TRACE(text);
        Read(READ_MAGNETIC_RECORDS, text, row);
        EXPECT_EQ(EXCESS_READ_STATUS, 1);
        EXPECT_EQ(FAILED_MAGNETIC_RECORD, row);
        EXPECT_EQ(FAILED_INTERACTION_RECORD, 0);
    }
}

// Form D: constituents with equal integers share a member; a sublattice-2
// member 2 whose sublattice-1 member is not shared becomes member 1.
TEST_F(Excess, GayeMembersAndTerms) {
    Model(" GAYE ");
    const int32_t i1[] = {5, 6, 5, 7}, i2[] = {1, 1, 2, 2};
    for (int k = 1; k <= 4; ++k) {
        SUBLATTICE_INDEX(k, 1) = i1[k - 1];
        SUBLATTICE_INDEX(k, 2) = i2[k - 1];
    }
    EXPECT_EQ(Read(READ_GAYE_RECORDS, "   3\n   1   2   3   1.0  2.0\n   0\n"), 2);
    EXPECT_EQ(EXCESS_READ_STATUS, 0);
    EXPECT_EQ(NUM_SUBLATTICES(P), 2);
    EXPECT_EQ(SUBLATTICE_NCON(P, 1), 3);
    EXPECT_EQ(SUBLATTICE_NCON(P, 2), 3);
    const int32_t m1[] = {1, 2, 1, 3}, m2[] = {2, 1, 3, 3};
    for (int k = 1; k <= 4; ++k) {
        EXPECT_EQ(SUBLATTICE_MEMBER(k, 1), m1[k - 1]) << k;
        EXPECT_EQ(SUBLATTICE_MEMBER(k, 2), m2[k - 1]) << k;
    }
    EXPECT_EQ(EXCESS_TERM_INDICES(1, 3), 3);
    EXPECT_EQ(EXCESS_COEFFS(1, 2), 2.0);
}

// SUBM terms of a real file: two members of sublattice 1 weighted by one
// of sublattice 2; the charges that the model divides by.
TEST_F(Excess, PairTermsOfASubmPhase) {
    if (!fs::exists(shared_data + "ZrFeKClNaFOLi.dat")) GTEST_SKIP() << "shared data-files not found";
    const std::string path = shared_data + "ZrFeKClNaFOLi.dat";
    int32_t unit = 10, err = 0;
    TQOPNA(path.data(), static_cast<int64_t>(path.size()), &unit, &err);
    TQRFIL(&err);
    int32_t e2 = 0;
    TQCLOS(&unit, &e2);
    ASSERT_EQ(err, 0);
    int32_t ph = 0;
    TQINP("testsoln", 8, &ph, &err);
    ASSERT_EQ(err, 0);
    const int32_t q = ph + PHASE_INDEX_OFFSET, off = PHASE_OFFSET(q), g = EXCESS_FIRST(q);
    EXPECT_EQ(EXCESS_LAST(q) - g + 1, 6);
    EXPECT_EQ(EXCESS_TERM_SITE(g, 2), off + 1);
    EXPECT_EQ(EXCESS_TERM_SITE(g, 3), off + 2);
    EXPECT_EQ(EXCESS_TERM_SUBLATTICE(g, 2), 1);
    EXPECT_EQ(EXCESS_TERM_SITE(g, 7), off + 1);  // F, member 1 of sublattice 2
    EXPECT_EQ(EXCESS_TERM_SUBLATTICE(g, 7), 2);
    for (int32_t k = PHASE_FIRST(q); k <= PHASE_LAST_BASIC(q); ++k) EXPECT_NE(CONSTITUENT_CHARGE(k), 0.0) << k;
}
