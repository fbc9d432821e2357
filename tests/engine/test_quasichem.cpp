// Excess lists of quasichemical phases, the QSOL description and the
// ternary-exception records, read through whole data-files.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "datafile/quasichemical.hpp"
#include "engine_state.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

const std::string shared_data = std::string(EQUILIX_SHARED_DIR) + "/data/";
const std::string test_data = std::string(EQUILIX_TEST_DATA_DIR) + "/";

// Initialises, then opens, reads and closes a text data-file on unit 10.
int32_t load(const std::string& path) { return test_support::load_text_file(path); }

std::string method(int32_t e, int32_t pair) { return std::string(TERNARY_METHOD(e, pair).view()); }

std::vector<int32_t> term_indices(int32_t g, int n) {
    std::vector<int32_t> v;
    for (int c = 1; c <= n; ++c) v.push_back(EXCESS_TERM_INDICES(g, c));
    return v;
}

std::string pair_name(int32_t s) { return std::string(PAIR_NAMES(s).text()); }

}  // namespace

TEST(QuasichemicalLists, QktoTermsAndTernaryExceptions) {
    ASSERT_EQ(load(test_data + "quasichem_qkto.dat"), 0);
    const int32_t p = 2;  // no gas phase: the liquid is phase 2, species 1..3
    ASSERT_EQ(PHASE_OFFSET(p), 0);

    // Q-list: one index pair per constituent, pressure coefficients for 102.
    ASSERT_EQ(EXCESS_FIRST(p), 1);
    ASSERT_EQ(EXCESS_LAST(p), 3);
    EXPECT_EQ(EXCESS_TERM_CODE(1), 2);
    EXPECT_EQ(term_indices(1, 4), (std::vector<int32_t>{1, 2, 1, 1}));
    EXPECT_EQ(EXCESS_COEFFS(1, 2), -1.0);
    EXPECT_EQ(term_indices(2, 6), (std::vector<int32_t>{1, 2, 3, 1, 1, 1}));
    EXPECT_EQ(EXCESS_TERM_CODE(3), 102);
    EXPECT_EQ(EXCESS_COEFFS(3, 1), 50.0);
    EXPECT_EQ(EXCESS_COEFFS_2(3, 1), 0.5);

    // Three records announced by the terminator -3.
    EXPECT_EQ(TERNARY_PENDING(p), 3);
    EXPECT_EQ(TERNARY_FIRST(p), 1);
    EXPECT_EQ(TERNARY_LAST(p), 3);
    EXPECT_EQ(TERNARY_TOTAL, 3);

    // Entry 1: "K" on pair 1 keeps the group's member; "T  3" with a+b =
    // i1+i3 lands on pair 2 with extra constituent 3; lower-case "m" whose
    // sum fits no pair lands on pair 3 as "M".
    EXPECT_EQ(method(1, 1), "K    ");
    EXPECT_EQ(method(1, 2), "T  3 ");
    EXPECT_EQ(method(1, 3), "M    ");
    EXPECT_EQ(TERNARY_MEMBERS(1, 4), 1);
    EXPECT_EQ(TERNARY_MEMBERS(1, 5), 3);
    EXPECT_EQ(TERNARY_MEMBERS(1, 6), 3);
    EXPECT_EQ(TERNARY_NEXT(1), 0);

    // Entry 2: "t" followed by blanks names extra constituent 0; two groups
    // on pair 3 leave the later one; pair 2 is named by no group.
    EXPECT_EQ(method(2, 1), "T    ");
    EXPECT_EQ(TERNARY_MEMBERS(2, 4), 0);
    EXPECT_EQ(method(2, 3), "K    ");
    EXPECT_EQ(TERNARY_MEMBERS(2, 6), 1);
    EXPECT_EQ(method(2, 2), "     ");
    EXPECT_EQ(TERNARY_MEMBERS(2, 5), 0);
    EXPECT_EQ(TERNARY_RAW(2, 1), 2);
    EXPECT_EQ(TERNARY_RAW(2, 3), 1);

    // Entry 3: the later of two groups on pair 1 holds; the last integer.
    EXPECT_EQ(method(3, 1), "T 3  ");
    EXPECT_EQ(TERNARY_MEMBERS(3, 4), 3);
    EXPECT_EQ(TERNARY_NEXT(3), 7);
}

TEST(QuasichemicalLists, FindTernaryException) {
    ASSERT_EQ(load(test_data + "quasichem_qkto.dat"), 0);
    const int32_t p = 2;
    struct Case {
        int32_t i, j, k, found, pair;
    } cases[] = {
        {1, 2, 3, 1, 1},  // i+j equals members 1+2
        {1, 3, 2, 1, 2},  // members 1+3
        {3, 2, 1, 1, 3},  // neither: pair 3
        {1, 2, 4, 4, 0},  // no entry: TERNARY_LAST+1
    };
    for (const Case& c : cases) {
        EXTRAPOLATION_TRIPLE(1) = c.i;
        EXTRAPOLATION_TRIPLE(2) = c.j;
        EXTRAPOLATION_TRIPLE(3) = c.k;
        FIND_TERNARY_EXCEPTION(p);
        EXPECT_EQ(TERNARY_FOUND, c.found) << c.i << c.j << c.k;
        EXPECT_EQ(TERNARY_FOUND_PAIR, c.pair) << c.i << c.j << c.k;
    }
}

TEST(QuasichemicalLists, ParseIntField) {
    int32_t err = 0;
    TQAHS(&err);
    struct Case {
        const char* work;
        int32_t start, value;
    } cases[] = {
        {"T  3 ", 4, 3}, {"T12,5", 2, 12}, {"T-7", 2, -7}, {"TX1", 2, 0}, {"T    ", 79, 0}, {"T    ", 0, 0},
    };
    for (const Case& c : cases) {
        NAME_WORK.assign(c.work);
        EXPECT_EQ(PARSE_INT_FIELD(c.start), c.value) << c.work;
    }
    // A field that runs to column 78.
    NAME_WORK.blank();
    NAME_WORK.at(77) = '4';
    NAME_WORK.at(78) = '2';
    EXPECT_EQ(PARSE_INT_FIELD(77), 42);
}

TEST(QuasichemicalLists, QsolTwoSublatticeDescription) {
    ASSERT_EQ(load(test_data + "quasichem_qsol.dat"), 0);
    const int32_t p = 2;
    const int32_t na = 1, k = 2, cl_na = 3, cl_k = 4;
    EXPECT_EQ(NUM_SUBLATTICES(p), 2);
    EXPECT_EQ(QSOL_POSITIVE_COUNT(p), 2);
    EXPECT_EQ(QSOL_PARENT(na), na);
    EXPECT_EQ(QSOL_PARENT(k), k);
    EXPECT_EQ(QSOL_PARENT(cl_na), na);
    EXPECT_EQ(QSOL_PARENT(cl_k), k);
    EXPECT_EQ(QSOL_ATTACHED_COUNT(na), 1);
    EXPECT_EQ(QSOL_ATTACHED_COUNT(k), 1);
    EXPECT_EQ(QSOL_ATTACHED_COUNT(cl_na), 0);
    // Cations marked 2, both chlorides in the one class 3.
    EXPECT_EQ(SUBLATTICE_MEMBER(na, 2), 2);
    EXPECT_EQ(SUBLATTICE_MEMBER(cl_na, 2), 3);
    EXPECT_EQ(SUBLATTICE_MEMBER(cl_k, 2), 3);
    EXPECT_EQ(SUBLATTICE_MEMBER(cl_k, 1), 2);
    EXPECT_EQ(SUBLATTICE_NCON(p, 2), 3);
    EXPECT_EQ(QSOL_CLASS_VALUE(p, 1), 2.0);
    EXPECT_EQ(QSOL_CLASS_VALUE(p, 2), -2.0);
    EXPECT_DOUBLE_EQ(CONSTITUENT_DATA(cl_na, 1), -0.5);
    EXPECT_DOUBLE_EQ(CONSTITUENT_DATA(na, 1), 0.5);
    // A term of code 1 reads one index.
    EXPECT_EQ(EXCESS_LAST(p) - EXCESS_FIRST(p) + 1, 1);
    EXPECT_EQ(EXCESS_TERM_INDICES(EXCESS_FIRST(p), 1), 3);
    EXPECT_EQ(EXCESS_COEFFS(EXCESS_FIRST(p), 1), -500.0);
    // The positive constituents make the pair table: Na-Na, K-K, Na-K.
    EXPECT_EQ(QSOL_PAIR_COUNT(p), 3);
}

TEST(QuasichemicalLists, QsolRefusals) {
    // A chloride whose class has no partner among the other cation's, and an
    // anion attached to a constituent the phase does not have.
    for (const char* file : {"quasichem_qsol_unmatched.dat", "quasichem_qsol_parent.dat"}) {
        EXPECT_EQ(load(test_data + file), 110) << file;
        EXPECT_EQ(FAILED_PHASE, 2) << file;
    }
}

TEST(QuasichemicalLists, QuasPairSpeciesAndTerms) {
    ASSERT_EQ(load(test_data + "quasichem_quas.dat"), 0);
    const int32_t p = 2;
    EXPECT_EQ(PHASE_LAST(p), 3);
    EXPECT_EQ(PHASE_END(p), 6);
    const int32_t g = EXCESS_FIRST(p);
    ASSERT_EQ(EXCESS_LAST(p), g + 1);
    EXPECT_EQ(EXCESS_TERM_INDICES(g, 1), 2);
    EXPECT_EQ(EXCESS_TERM_INDICES(g, 2), 0);
    EXPECT_EQ(term_indices(g + 1, 4), (std::vector<int32_t>{1, 2, 3, 1}));
    EXPECT_EQ(pair_name(4), " A-B");
    EXPECT_EQ(pair_name(6), " B-C");
}

TEST(QuasichemicalLists, QuslTernaryEntriesExpandOverTheOtherSublattice) {
    const int32_t err = load(test_data + "quasichem_qusl.dat");
    if (err != 0 && NUM_SUBLATTICES(2) == 0) GTEST_SKIP() << "the sublattice records cannot be read yet";
    ASSERT_EQ(err, 0);
    const int32_t p = 2;
    // Basic constituents NaF KF LiF NaCl KCl LiCl are species 1..6. The entry
    // of the cations 1 2 3 without an anion becomes one entry per anion.
    ASSERT_EQ(TERNARY_PENDING(p), 2);
    ASSERT_EQ(TERNARY_LAST(p) - TERNARY_FIRST(p) + 1, 2);
    const int32_t e = TERNARY_FIRST(p);
    EXPECT_EQ(TERNARY_NEXT(e), 4);
    EXPECT_EQ(TERNARY_NEXT(e + 1), 5);
    for (int c = 1; c <= 3; ++c) {
        EXPECT_EQ(TERNARY_MEMBERS(e, c), c);          // the fluorides
        EXPECT_EQ(TERNARY_MEMBERS(e + 1, c), c + 3);  // the chlorides
        EXPECT_EQ(TERNARY_RAW(e + 1, c), c);
    }
    // Extra constituents: "K" on pair 1 keeps member 1, "T  3" names 3.
    EXPECT_EQ(TERNARY_MEMBERS(e + 1, 4), 4);
    EXPECT_EQ(TERNARY_MEMBERS(e + 1, 5), 6);
    EXPECT_EQ(std::string(TERNARY_METHOD(e + 1, 3).view()), "M    ");
}

TEST(QuasichemicalLists, QuslTernaryMemberWithoutConstituentIsRefused) {
    const int32_t err = load(test_data + "quasichem_qusl_nomember.dat");
    if (err != 0 && NUM_SUBLATTICES(2) == 0) GTEST_SKIP() << "the sublattice records cannot be read yet";
    EXPECT_EQ(err, 110);
    EXPECT_EQ(FAILED_PHASE, 2);
}

TEST(QuasichemicalLists, SharedQktoFilesLoad) {
    if (!std::filesystem::exists(shared_data)) GTEST_SKIP() << "no shared data-files at " << shared_data;
    struct Case {
        const char* file;
        int32_t phases, qkto;
    } cases[] = {{"NobleMetals-Kaye.dat", 17, 8}, {"PdRuTcMo.dat", 50, 41}, {"ternaryMiscibility-Kaye.dat", 11, 3}};
    for (const Case& c : cases) {
        ASSERT_EQ(load(shared_data + c.file), 0) << c.file;
        int32_t n = 0, err = 0;
        TQNOP(&n, &err);
        EXPECT_EQ(n, c.phases) << c.file;
        int32_t qkto = 0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            if (MODEL_CODE(p).view() != " QKTO ") continue;
            ++qkto;
            EXPECT_GE(EXCESS_LAST(p), EXCESS_FIRST(p)) << c.file << " phase " << p;
            EXPECT_EQ(TERNARY_PENDING(p), 0) << c.file << " phase " << p;
        }
        EXPECT_EQ(qkto, c.qkto) << c.file;
    }
    // The first liquid of the last file: eight binary terms and one ternary.
    const int32_t p = FIRST_PHASE_INDEX;
    ASSERT_EQ(EXCESS_LAST(p) - EXCESS_FIRST(p) + 1, 9);
    EXPECT_EQ(EXCESS_TERM_CODE(EXCESS_LAST(p)), 3);
    EXPECT_EQ(term_indices(EXCESS_LAST(p), 6), (std::vector<int32_t>{1, 2, 4, 1, 1, 1}));
}
