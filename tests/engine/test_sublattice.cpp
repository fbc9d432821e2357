// Sublattice records and tables, and the sublattice routines.
#include <gtest/gtest.h>

#include <cmath>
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

// Both folders are macros set by the build. The tests skip when the files they probe for are
// absent, so the program also runs without the shared data.
const std::string shared_data = std::string(EQUILIX_SHARED_DIR) + "/data/";
const std::string test_data = std::string(EQUILIX_TEST_DATA_DIR) + "/";

// A scratch data-file of this test process (test programs run in parallel).
fs::path scratch_file() {
    return fs::temp_directory_path() / ("sublattice_refused_" + std::to_string(::getpid()) + ".dat");
}

// One file stands for the whole shared folder. The loop over many files checks no other name
// before loading it.
bool have_shared() { return fs::exists(shared_data + "ZrH-Dupin.dat"); }

// Opens, reads and closes a data-file on unit 10 and returns the message number, 0 on success. It
// does not initialise the engine, so SetUp must have run since the previous load.
int32_t load(const std::string& path) {
    int32_t err = 0, unit = 10;
    TQOPNA(path.data(), static_cast<int64_t>(path.size()), &unit, &err);
    if (err != 0) return err;
    TQRFIL(&err);
    // The close gets an error variable of its own, so that it cannot overwrite the result of the
    // read.
    int32_t e2 = 0;
    TQCLOS(&unit, &e2);
    return err;
}

// The interface fills a fixed-length buffer padded with blanks, so the length comes from n and not
// from a terminator.
std::string trimmed(const char* buf, int n) {
    std::string s(buf, static_cast<std::size_t>(n));
    // For an all-blank buffer find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
    // string is erased and the result is empty.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Gives the phase number the TQ routines take, or minus the message number. The engine's own
// tables need PHASE_INDEX_OFFSET added to it.
int32_t phase_index(const char* name) {
    int32_t ph = 0, err = 0;
    TQINP(name, static_cast<int64_t>(std::strlen(name)), &ph, &err);
    return err == 0 ? ph : -err;
}

int32_t sublattices(int32_t ph) {
    // Starting from -1 shows up a call that reports success without setting the count, since no
    // expected count is negative.
    int32_t n = -1, err = 0;
    TQNOSL(&ph, &n, &err);
    return err == 0 ? n : -err;
}

int32_t members(int32_t ph, int32_t sl) {
    int32_t n = -1, err = 0;
    TQNOLC(&ph, &sl, &n, &err);
    return err == 0 ? n : -err;
}

// len may be at most 40, the size of the buffer. A failure comes back as "?" and the message
// number, such as "?406", so one string comparison covers names and refusals alike.
std::string member_name(int32_t ph, int32_t sl, int32_t lc, int len = 40) {
    char buf[40];
    int32_t err = 0;
    TQGNLC(&ph, &sl, &lc, buf, len, &err);
    return err == 0 ? trimmed(buf, len) : "?" + std::to_string(err);
}

// Index of a member by name, or minus the message number.
int32_t member_index(const std::string& name, int32_t ph, int32_t sl) {
    int32_t lc = -7, err = 0;
    TQINLC(name.data(), static_cast<int64_t>(name.size()), &ph, &sl, &lc, &err);
    return err == 0 ? lc : -err;
}

class Sublattice : public ::testing::Test {
protected:
    // The framework runs this once per test. Tests that load several files call it again before
    // each load, so that nothing of the previous file remains.
    void SetUp() override {
        int32_t err = 0, zero = 0;
        TQAHS(&err);
        TQCIO("ERROR", 5, &zero, &err);
    }
    // The skip and the assertion return from this helper only, not from the test that calls it.
    // Each caller must therefore test IsSkipped() and HasFatalFailure() straight afterwards and
    // return.
    void RequireZrH() {
        if (!have_shared()) GTEST_SKIP() << "shared data-files not found at " << shared_data;
        ASSERT_EQ(load(shared_data + "ZrH-Dupin.dat"), 0);
    }
};

}  // namespace

// Every sublattice, RKMP and SUBM file loads; counts of phases,
// constituents, sublattices (sum of TQNOSL), excess and magnetic terms.
TEST_F(Sublattice, SharedFilesLoadWithTheirModelData) {
    if (!have_shared()) GTEST_SKIP() << "shared data-files not found at " << shared_data;
    struct Case {
        const char* file;
        int32_t err, phases, constituents, sublattice_sum, excess, magnetic;
    };
    const Case cases[] = {
        {"AlMg-Liang.dat", 0, 14, 39, 19, 14, 0},
        {"ZrH-Dupin.dat", 0, 18, 28, 24, 5, 0},
        {"CsTe-1.dat", 0, 14, 30, 16, 3, 0},
        {"CsTe-2.dat", 0, 1, 3, 2, 3, 0},
        {"FeMnCaS-1.dat", 0, 13, 51, 23, 72, 3},
        {"FeMnCaS-2.dat", 0, 12, 42, 21, 31, 3},
        {"ZIRC-noSUBI.dat", 0, 50, 245, 78, 193, 4},
        {"ZIRC-test64.dat", 0, 2, 50, 3, 36, 3},
        {"ZIRC_no_liq.dat", 0, 51, 298, 81, 227, 4},
        {"ZIRC_no_liq_mod1.dat", 0, 51, 298, 81, 233, 4},
        {"ZIRC_no_liq_mod2.dat", 0, 51, 298, 81, 233, 4},
        {"WAuArO-1.dat", 0, 5, 8, 5, 1, 0},
        {"WAuArO-2.dat", 0, 5, 8, 5, 3, 0},
        {"WAuArNeO-1.dat", 0, 6, 10, 6, 11, 0},
        {"WAuArNeO-2.dat", 0, 7, 14, 7, 20, 0},
        {"CsI-Pham.dat", 0, 9, 16, 9, 4, 0},
        {"ZrFeKClNaFOLi.dat", 0, 17, 31, 18, 6, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SetUp();
        ASSERT_EQ(load(shared_data + c.file), c.err);
        int32_t np = 0, err = 0;
        TQNOP(&np, &err);
        EXPECT_EQ(np, c.phases);
        int32_t total = 0, sum = 0;
        for (int32_t ph = 1; ph <= np; ++ph) {
            int32_t n = 0;
            TQNOPC(&ph, &n, &err);
            total += n;
            // A phase without sublattices counts as one, so the sum is at least the number of
            // phases: AlMg-Liang.dat has 14 phases and a sum of 19. A failed call adds a negative
            // number and so breaks the comparison as well.
            sum += sublattices(ph);
        }
        EXPECT_EQ(total, c.constituents);
        EXPECT_EQ(sum, c.sublattice_sum);
        // The table holds the running number of each phase's last term, so the entry of the last
        // solution phase is the count for the whole file.
        EXPECT_EQ(EXCESS_LAST(NUM_SOLUTION_PHASES), c.excess);
        EXPECT_EQ(MAG_LAST(NUM_SOLUTION_PHASES), c.magnetic);
    }
}

// (Zr)(H,Va) phases: counts, names as stored ("ZR" becomes "Zr", "VA"
// stays), lookup by leading part, the refusals.
TEST_F(Sublattice, RoutinesOnATwoSublatticePhase) {
    RequireZrH();
    if (IsSkipped() || HasFatalFailure()) return;
    const int32_t ph = phase_index("ZR2H");
    ASSERT_GT(ph, 0);
    EXPECT_EQ(sublattices(ph), 2);
    EXPECT_EQ(members(ph, 1), 1);
    EXPECT_EQ(members(ph, 2), 2);
    EXPECT_EQ(member_name(ph, 1, 1), "Zr");
    EXPECT_EQ(member_name(ph, 2, 1), "H");
    EXPECT_EQ(member_name(ph, 2, 2), "VA");
    EXPECT_EQ(member_name(ph, 2, 2, 1), "V");  // cut to the caller's length
    EXPECT_EQ(member_index("V", ph, 2), 2);
    // Leading blanks of the name asked for are ignored.
    EXPECT_EQ(member_index("  H", ph, 2), 1);
    // Zr is a member of sublattice 1 only, and the search covers just the sublattice given.
    EXPECT_EQ(member_index("Zr", ph, 2), -311);
    EXPECT_EQ(member_index("va", ph, 2), -311);  // case is distinguished
    // A name of 28 characters gets message 301, distinct from the 311 of a name that is not found.
    EXPECT_EQ(member_index(std::string(28, 'A'), ph, 2), -301);
    // Message 406 stands for a sublattice number out of range, whether above (3 of 2) or below
    // (0). 407 is the same for a member, and 402 for a phase.
    EXPECT_EQ(members(ph, 3), -406);
    EXPECT_EQ(member_name(ph, 0, 1), "?406");
    EXPECT_EQ(member_name(ph, 2, 3), "?407");
    EXPECT_EQ(sublattices(99), -402);
}

TEST_F(Sublattice, PhasesWithoutSublatticesAndStoichiometricPhases) {
    RequireZrH();
    if (IsSkipped() || HasFatalFailure()) return;
    // The gas phase: one sublattice of its constituents.
    const int32_t gas = phase_index("gas_ideal");
    ASSERT_GT(gas, 0);
    int32_t n = 0, err = 0;
    TQNOPC(const_cast<int32_t*>(&gas), &n, &err);
    EXPECT_EQ(sublattices(gas), 1);
    EXPECT_EQ(members(gas, 1), n);
    char name[40];
    // The interface takes plain pointers, so a copy is passed and the constant phase number stays
    // usable below.
    int32_t one = 1, g = gas;
    TQGNPC(&g, &one, name, 40, &err);
    // Member names are compared over 24 characters only, while TQGNPC may fill all 40. A shorter
    // name passes through substr unchanged.
    EXPECT_EQ(member_name(gas, 1, 1), trimmed(name, 40).substr(0, 24));
    // The name TQGNLC gives is found again by TQINLC.
    EXPECT_EQ(member_index(member_name(gas, 1, 1), gas, 1), 1);
    EXPECT_EQ(members(gas, 2), -406);

    // A stoichiometric phase: one sublattice whose member is the phase.
    const int32_t laves = phase_index("Zr3_laves_c15(s)");
    ASSERT_GT(laves, 0);
    EXPECT_EQ(sublattices(laves), 1);
    EXPECT_EQ(members(laves, 1), 1);
    EXPECT_EQ(member_name(laves, 1, 1), "Zr3_laves_c15(s)");
    EXPECT_EQ(member_name(laves, 1, 2), "?407");
    EXPECT_EQ(members(laves, 2), -406);
    // A leading part is looked up among the phases, and the phase argument
    // becomes the phase found.
    const std::string part = "Zr_tetr";
    // Called directly because member_index takes the phase by value and would hide the change.
    // Starting from the Laves phase proves that the argument really is overwritten.
    int32_t ph = laves, sl = 1, lc = 0;
    TQINLC(part.data(), static_cast<int64_t>(part.size()), &ph, &sl, &lc, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(ph, phase_index("Zr_tetragonal_u(s8)"));
    EXPECT_EQ(lc, 1);
}

// Site numbers 2 and 1 are normalised (SUBL); a magnetic SUBLM phase keeps
// its numbers 1 and 3. Running numbers and shifts.
TEST_F(Sublattice, SiteNumbersAndRunningNumbers) {
    RequireZrH();
    if (IsSkipped() || HasFatalFailure()) return;
    const int32_t q = phase_index("ZR2H") + PHASE_INDEX_OFFSET;
    // 2 and 1 are divided by their sum 3, and the inverse of that sum is kept beside them: (2/3) /
    // (1/3) gives the 2 of the file again.
    EXPECT_DOUBLE_EQ(SUBLATTICE_SITES(q, 1), 2.0 / 3.0);
    EXPECT_DOUBLE_EQ(SUBLATTICE_SITES(q, 2), 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(SITE_SUM_INVERSE(q), 1.0 / 3.0);
    // The ends are running member counts with a zero in front: one Zr, then H and VA, gives 0, 1,
    // 3.
    EXPECT_EQ(SUBLATTICE_END(q, 0), 0);
    EXPECT_EQ(SUBLATTICE_END(q, 1), 1);
    EXPECT_EQ(SUBLATTICE_END(q, 2), 3);
    EXPECT_EQ(SUBLATTICE_SHIFT(q, 1), PHASE_OFFSET(q));
    // Adding the shift to a running member number gives its site, and sites restart after
    // PHASE_OFFSET on every sublattice. VA is running number 3, so its site is 3 + PHASE_OFFSET -
    // 1 = PHASE_OFFSET + 2.
    EXPECT_EQ(SUBLATTICE_SHIFT(q, 2), PHASE_OFFSET(q) - 1);
    EXPECT_EQ(SITE_LAST(q, 2), PHASE_OFFSET(q) + 2);
    EXPECT_EQ(MEMBER_SITE(PHASE_FIRST(q) + 1, 2), PHASE_OFFSET(q) + 2);

    const int32_t b = phase_index("BCC_A2") + PHASE_INDEX_OFFSET;
    EXPECT_DOUBLE_EQ(SUBLATTICE_SITES(b, 1), 1.0);
    EXPECT_DOUBLE_EQ(SUBLATTICE_SITES(b, 2), 3.0);
    // The inverse is 1 and not 1/4, because nothing was divided here.
    EXPECT_DOUBLE_EQ(SITE_SUM_INVERSE(b), 1.0);
}

TEST(SublatticeHelpers, ElementNumbers) {
    // Symbols are two characters, blank-padded, and case matters: "Fe" is 26 but "fe" is 107. D
    // and T have numbers of their own after Lr (103) instead of sharing that of H.
    const std::pair<const char*, int32_t> cases[] = {{"Fe", 26}, {"D ", 104}, {"Er", 68}, {"Ex", 106}, {"e-", 106},
                                                     {"  ", 106}, {"Xx", 107}, {"fe", 107}, {"H ", 1}, {"Lr", 103},
                                                     {"T ", 105}, {"Q1", 106}, {"Es", 99}};
    for (const auto& [symbol, number] : cases) EXPECT_EQ(FIND_ELEMENT_NUMBER(symbol), number) << symbol;
}

TEST(SublatticeHelpers, SnapRatio) {
    // The comparisons are exact on purpose: a ratio near a known one is replaced by that very
    // value (1.33152 moves by about 0.000009), and one with no match must come back unchanged, as
    // 1.3333 does.
    EXPECT_EQ(SNAP_RATIO(0.5), 0.5);
    EXPECT_EQ(SNAP_RATIO(1.33152), 1.3315289593790098);
    EXPECT_EQ(SNAP_RATIO(-1.0), -1.0);
    EXPECT_EQ(SNAP_RATIO(1.3333), 1.3333);
    EXPECT_EQ(SNAP_RATIO(2.4), 2.4);
    EXPECT_EQ(SNAP_RATIO(0.0172), 0.01721804688852168);
}

// Rounding to sixtieths is one-sided below a multiple; normalising divides
// by the sum of the counted sublattices (mode 1 leaves out a last "Va"
// sublattice of one member).
TEST(SublatticeHelpers, RoundSiteRatios) {
    int32_t err = 0;
    TQAHS(&err);
    const int32_t p = 2;
    PHASE_OFFSET(p) = 10;
    PHASE_FIRST(p) = 11;
    // In sixtieths, 0.3333 is 19.998 and 0.4999 is 29.994, and both are rounded up; 0.3331 is
    // 19.986 and stays. Above a multiple more is allowed: 0.3337 is 20.022 and still becomes
    // 20/60.
    const std::pair<double, double> rounding[] = {{0.3333, 1.0 / 3.0}, {0.6667, 2.0 / 3.0}, {0.3326, 0.3326},
                                                  {0.3337, 1.0 / 3.0}, {0.3334, 1.0 / 3.0}, {0.3331, 0.3331},
                                                  {0.6664, 0.6664},    {0.4999, 0.5}};
    for (const auto& [in, out] : rounding) {
        NUM_SUBLATTICES(p) = 1;
        SUBLATTICE_SITES(p, 1) = in;
        ROUND_SITE_RATIOS(p, 2);
        // With a single sublattice the sum is the rounded number itself, so its inverse shows the
        // rounding, which the normalised site number would hide.
        EXPECT_DOUBLE_EQ(SITE_SUM_INVERSE(p), 1.0 / out) << in;
    }
    NUM_SUBLATTICES(p) = 3;
    SUBLATTICE_NCON(p, 3) = 1;
    // The name is matched with its leading blank, as stored here.
    SUBLATTICE_NAMES(PHASE_FIRST(p), 3) = " Va";
    SUBLATTICE_SITES(p, 1) = 1.0;
    SUBLATTICE_SITES(p, 2) = 1.0;
    SUBLATTICE_SITES(p, 3) = 3.0;
    ROUND_SITE_RATIOS(p, 1);
    // Only 1 + 1 = 2 is counted, yet all three numbers are divided by it, so the vacancy
    // sublattice goes from 3 to 1.5. Counting it would give 0.2, 0.2 and 0.6.
    EXPECT_DOUBLE_EQ(SUBLATTICE_SITES(p, 1), 0.5);
    EXPECT_DOUBLE_EQ(SUBLATTICE_SITES(p, 2), 0.5);
    EXPECT_DOUBLE_EQ(SUBLATTICE_SITES(p, 3), 1.5);
    // Numbers that sum to zero are left as they are.
    SUBLATTICE_SITES(p, 1) = 1.0;
    SUBLATTICE_SITES(p, 2) = -1.0;
    // 7 is a marker: it survives only if the routine returns before storing an inverse. The third
    // sublattice is still left out, so the counted sum is 1 - 1 = 0.
    SITE_SUM_INVERSE(p) = 7.0;
    ROUND_SITE_RATIOS(p, 1);
    EXPECT_EQ(SITE_SUM_INVERSE(p), 7.0);
    EXPECT_TRUE(std::isfinite(SUBLATTICE_SITES(p, 1)));
}

// Term (2, 3 | 5 | 8) of a three-sublattice phase with sublattice ends 4,
// 6, 9: kind 3, two positions on sublattice 1, then sublattices 2 and 3.
// A member placed on a sublattice it does not belong to is refused.
TEST(SublatticeHelpers, BuildSublatticeTables) {
    int32_t err = 0;
    TQAHS(&err);
    const int32_t p = 2, g = 5;
    MODEL_CODE(p) = " SUBL ";
    PHASE_OFFSET(p) = 100;
    PHASE_FIRST(p) = 101;
    NUM_SUBLATTICES(p) = 3;
    const int32_t ends[] = {0, 4, 6, 9};
    for (int32_t s = 0; s <= 3; ++s) SUBLATTICE_END(p, s) = ends[s];
    for (int32_t s = 1; s <= 3; ++s) {
        // With offset 100 the shifts are 100, 96 and 94. Indices 2, 3, 5 and 8 then give sites
        // 102, 103, 101 and 102, the values expected below.
        SUBLATTICE_SHIFT(p, s) = PHASE_OFFSET(p) - ends[s - 1];
        SUBLATTICE_NCON(p, s) = ends[s] - ends[s - 1];
        SITE_LAST(p, s) = PHASE_OFFSET(p) + SUBLATTICE_NCON(p, s);
    }
    const int32_t v[] = {2, 3, 5, 8};
    for (int k = 0; k < 4; ++k) EXCESS_TERM_INDICES(g, k + 1) = v[k];
    ASSERT_TRUE(BUILD_SUBLATTICE_TABLES(p, g, 2, 4));
    EXPECT_EQ(EXCESS_TERM_SUBLATTICE(g, 1), 3);
    const int32_t lattice[] = {1, 1, 2, 3}, site[] = {102, 103, 101, 102};
    for (int q = 1; q <= 4; ++q) {
        // Slot 1 holds the kind, so position q of the term is found in slot q + 1.
        EXPECT_EQ(EXCESS_TERM_SUBLATTICE(g, q + 1), lattice[q - 1]) << q;
        EXPECT_EQ(EXCESS_TERM_SITE(g, q + 1), site[q - 1]) << q;
    }
    EXCESS_TERM_INDICES(g, 4) = 10;  // beyond the last sublattice
    EXPECT_FALSE(BUILD_SUBLATTICE_TABLES(p, g, 2, 4));
    EXCESS_TERM_INDICES(g, 3) = 2;  // descends into sublattice 1 again
    // Puts back a valid last index, so that the third one alone causes the refusal.
    EXCESS_TERM_INDICES(g, 4) = 8;
    EXPECT_FALSE(BUILD_SUBLATTICE_TABLES(p, g, 2, 4));
}

// Fixtures: a SUBS phase (all member combinations), and sublattice records
// refused at load: a zero or negative count, a zero site number, a member
// that is not one of its sublattice's members.
TEST_F(Sublattice, FixtureRecordsAndRefusals) {
    const std::string base = test_data + "sublattice_records.dat";
    if (!fs::exists(base)) GTEST_SKIP() << "fixture missing: " << base;
    ASSERT_EQ(load(base), 0);
    const int32_t subs = phase_index("SUBSPHASE") + PHASE_INDEX_OFFSET;
    ASSERT_GT(subs, 0);
    EXPECT_EQ(NUM_SUBLATTICES(subs), 2);
    // The first sublattice varies slowest: 2 members times 3 members make 6 constituents in this
    // order.
    const int32_t s1[] = {1, 1, 1, 2, 2, 2}, s2[] = {1, 2, 3, 1, 2, 3};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(SUBLATTICE_MEMBER(PHASE_FIRST(subs) + k, 1), s1[k]) << k;
        EXPECT_EQ(SUBLATTICE_MEMBER(PHASE_FIRST(subs) + k, 2), s2[k]) << k;
    }
    const int32_t subl = phase_index("SUBLPHASE") + PHASE_INDEX_OFFSET;
    EXPECT_DOUBLE_EQ(SUBLATTICE_SITES(subl, 1), 0.25);
    EXPECT_DOUBLE_EQ(SUBLATTICE_SITES(subl, 2), 0.75);
    EXPECT_DOUBLE_EQ(SITE_SUM_INVERSE(subl), 0.25);
    EXPECT_EQ(member_name(subl - PHASE_INDEX_OFFSET, 1, 1), "Fe");  // read as "fe"

    std::ifstream in(base);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The lines are the number of sublattices, their site numbers and their member counts. The
    // match includes every blank, so a change of layout in the fixture must be repeated here.
    const std::string marker = "   2\n  1.0  3.0\n   2   1\n";
    // Without this check a missing marker would make the replace below throw for a position of
    // npos.
    ASSERT_NE(text.find(marker), std::string::npos);
    const std::pair<const char*, const char*> refusals[] = {
        {"zero count", "   0\n  1.0  3.0\n   2   1\n"},
        {"negative count", "  -2\n  1.0  3.0\n   2   1\n"},
        {"six sublattices", "   6\n  1.0  3.0\n   2   1\n"},
        {"zero site number", "   2\n  1.0  0.0\n   2   1\n"},
        {"sites summing to zero", "   2\n  1.0 -1.0\n   2   1\n"},
        {"too many members", "   2\n  1.0  3.0\n   2   9000\n"},
    };
    for (const auto& [what, replacement] : refusals) {
        SCOPED_TRACE(what);
        // Each case starts from the untouched text, so a file carries one defect only.
        std::string t = text;
        t.replace(t.find(marker), marker.size(), replacement);
        const fs::path tmp = scratch_file();
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before it is loaded.
        std::ofstream(tmp) << t;
        SetUp();
        EXPECT_EQ(load(tmp.string()), 110);
        EXPECT_EQ(LIBRARY_STATE, 1);
    }
    std::string t = text;
    // One row per sublattice, one column per constituent. The first sublattice has 2 members, so
    // changing its second entry to 3 names a member that does not exist while all counts stay
    // valid.
    const std::string members = "   1   2\n   1   1\n";
    ASSERT_NE(t.find(members), std::string::npos);
    t.replace(t.find(members), members.size(), "   1   3\n   1   1\n");
    const fs::path tmp = scratch_file();
    std::ofstream(tmp) << t;
    SetUp();
    EXPECT_EQ(load(tmp.string()), 110);
}
