// Changing heat-capacity data (TQCDAT) goes to the heat-capacity form and
// back. Unchanged data must give back the same Gibbs-energy coefficients on
// every species of every shared data-file, and a change must keep the jumps
// that G has at range boundaries.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

// Copies all twelve coefficient columns of each range of species s, range after range, so that two
// snapshots compare with one vector ==. A species with two ranges gives 24 values. The comparison
// is exact, so a rounding difference in the last bit already fails a test.
std::vector<double> coefficient_rows(int32_t s) {
    std::vector<double> rows;
    for (int32_t f = CP_RANGE_FIRST(s); f < CP_RANGE_FIRST(s) + CP_RANGE_COUNT(s); ++f)
        for (int c = 1; c <= 12; ++c) rows.push_back(GIBBS_COEFFS(f, c));
    return rows;
}

// G of species s at t (J/mol) from its ranges in standard column order.
double gibbs(int32_t s, double t) {
    int32_t f = CP_RANGE_FIRST(s);
    // A range includes its upper limit, so at t equal to RANGE_TMAX the lower range is used. The
    // last range also serves temperatures above its own limit, because the walk stops there.
    const int32_t last = f + CP_RANGE_COUNT(s) - 1;
    while (f < last && RANGE_TMAX(f) < t) ++f;
    double g = GIBBS_COEFFS(f, 1) + GIBBS_COEFFS(f, 2) * t + GIBBS_COEFFS(f, 3) * t * std::log(t) +
               GIBBS_COEFFS(f, 4) * t * t + GIBBS_COEFFS(f, 5) * t * t * t + GIBBS_COEFFS(f, 6) / t;
    // Extra terms sit in columns 7 to 12, and the clamp to 6 keeps 6 + m inside the row. Exponents
    // 0 and 99 both select ln(t); pow(t, 0) would give only a constant 1.
    for (int m = 1; m <= std::clamp(EXTRA_TERM_COUNT(f), 0, 6); ++m) {
        const double q = EXTRA_EXPONENT(f, m);
        g += GIBBS_COEFFS(f, 6 + m) * (q == 0.0 || q == 99.0 ? std::log(t) : std::pow(t, q));
    }
    return g;
}

// The option length is passed as 2, so callers pad a one-letter option, as in "H ". An error is
// recorded without ending the test, and the returned value is then whatever TQGDAT left in
// vals[0], which starts at 0.
double read_value(int32_t ph, int32_t pc, const char* opt, int32_t r) {
    int32_t n = 0, err = 0;
    double vals[16] = {};
    TQGDAT(&ph, &pc, opt, 2, &r, &n, vals, &err);
    EXPECT_EQ(err, 0) << opt << " of phase " << ph << ", constituent " << pc;
    return vals[0];
}

// Hands the error code back instead of checking it, since one caller treats 402 as a reason to
// skip. The tests use indices (1, 0, 0) for H298 and (1, r, n + 5) for the transformation enthalpy
// after range r.
int32_t change(int32_t i1, int32_t i2, int32_t i3, int32_t pc, int32_t ph, double val) {
    int32_t err = 0;
    TQCDAT(&i1, &i2, &i3, &pc, &ph, &val, &err);
    return err;
}

// ph and pc are the numbers the TQ routines take; s is the row of the same constituent in the
// engine's species tables.
struct Constituent {
    int32_t ph, pc, s;
};

std::vector<Constituent> constituents() {
    std::vector<Constituent> out;
    for (int32_t q = FIRST_PHASE_INDEX; q <= LAST_PHASE_INDEX; ++q) {
        const int32_t ph = q - PHASE_INDEX_OFFSET;
        // Solution phases come first in the engine's order, and their species follow PHASE_OFFSET
        // without gaps. Each later phase is a single species, found through PURE_PHASE_SPECIES,
        // and gets constituent number 1.
        if (q <= NUM_SOLUTION_PHASES) {
            for (int32_t c = 1; c <= PHASE_CONSTITUENT_COUNT(q); ++c) out.push_back({ph, c, PHASE_OFFSET(q) + c});
        } else {
            out.push_back({ph, 1, PURE_PHASE_SPECIES(q)});
        }
    }
    return out;
}

std::vector<std::string> shared_text_files() {
    std::vector<std::string> out;
    for (const char* dir : {"/data", "/data-extra"}) {
        const std::filesystem::path d = test_support::shared_dir + dir;
        if (!std::filesystem::is_directory(d)) continue;
        for (const auto& e : std::filesystem::directory_iterator(d))
            if (e.path().extension() == ".dat") out.push_back(e.path().string());
    }
    // Directory iteration has no specified order; sorting makes the files run in the same sequence
    // each time.
    std::sort(out.begin(), out.end());
    return out;
}

int32_t load(const std::string& path) { return test_support::load_text_file(path); }

}  // namespace

// H298 and every transformation enthalpy set to the value they have.
TEST(DataRoundTrip, UnchangedDataGiveIdenticalCoefficientsOnEverySharedFile) {
    const std::vector<std::string> files = shared_text_files();
    if (files.empty()) GTEST_SKIP() << "../shared/data is absent";
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const int32_t loaded = load(path);
        // Code 204 still counts as loaded. Another code fails the test, but the loop goes on to
        // the remaining files.
        if (loaded != 0 && loaded != 204) {
            ADD_FAILURE() << "load failed with " << loaded;
            continue;
        }
        int changed = 0;
        for (const Constituent& c : constituents()) {
            const std::vector<double> before = coefficient_rows(c.s);
            const double h298 = read_value(c.ph, c.pc, "H ", 0);
            const int32_t err = change(1, 0, 0, c.pc, c.ph, h298);
            if (err == 402) continue;  // data built from named functions
            ASSERT_EQ(err, 0) << "phase " << c.ph << ", constituent " << c.pc;
            // The snapshot is taken once per constituent and not renewed, so a small drift from
            // this change or a later transformation change cannot pass unnoticed.
            ASSERT_EQ(coefficient_rows(c.s), before) << "H298 of phase " << c.ph << ", constituent " << c.pc;
            // There is one transformation between two neighbouring ranges, so three ranges give r
            // = 1 and 2.
            for (int32_t r = 1; r < std::min(CP_RANGE_COUNT(c.s), MAX_SPECIES_RANGES); ++r) {
                // The third index depends on how many extra terms range r has: none gives 5, two
                // give 7.
                const int32_t n = std::clamp(EXTRA_TERM_COUNT(CP_RANGE_FIRST(c.s) + r - 1), 0, 6);
                const double dh = read_value(c.ph, c.pc, "HT", r);
                ASSERT_EQ(change(1, r, n + 5, c.pc, c.ph, dh), 0);
                ASSERT_EQ(coefficient_rows(c.s), before)
                    << "transformation " << r << " of phase " << c.ph << ", constituent " << c.pc;
            }
            ++changed;
        }
        // Without this, a file whose constituents were all skipped with 402 would pass with
        // nothing tested.
        EXPECT_GT(changed, 0);
    }
}

// The same for H298 of every named function (TQCFCT), on the shared files
// and a small file of tests/data that have functions.
TEST(DataRoundTrip, UnchangedFunctionDataGiveIdenticalCoefficients) {
    std::vector<std::string> files = shared_text_files();
    // Added whether or not the shared folders exist, so this test needs no skip when they are
    // absent.
    files.push_back(std::string(EQUILIX_TEST_DATA_DIR) + "/access_functions.dat");
    int checked = 0;
    for (const std::string& path : files) {
        SCOPED_TRACE(path);
        const int32_t loaded = load(path);
        if ((loaded != 0 && loaded != 204) || FUNCTION_COUNT == 0) continue;
        // Function ranges are stored one after another from row 1, so the sum of the counts is the
        // last row used: functions with 2 and 3 ranges give 5 rows. Snapshotting the whole table
        // also catches a change to one function that spills into another's rows.
        auto rows = [] {
            std::vector<double> out;
            int32_t total = 0;
            for (int32_t k = 1; k <= FUNCTION_COUNT; ++k) total += FUNCTION_RANGE_COUNT(k);
            for (int32_t f = 1; f <= total; ++f)
                for (int c = 1; c <= 12; ++c) out.push_back(FUNCTION_COEFFS(f, c));
            return out;
        };
        const std::vector<double> before = rows();
        for (int32_t k = 1; k <= FUNCTION_COUNT; ++k) {
            int32_t c = 0, r = 0, n = 0, x = 0, err = 0;
            double vals[16] = {};
            TQGFCT(&k, &c, "H ", 2, &r, &n, vals, &err);
            if (err != 0) continue;  // a function without heat-capacity view
            TQCFCT(&k, &c, "H ", 2, &r, &x, &vals[0], &err);
            ASSERT_EQ(err, 0) << "function " << k;
            ASSERT_EQ(rows(), before) << "H298 of function " << k;
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);
}

// FeMnCaS-1: G of CUB_A13 Mn:Va jumps by about 88 kJ at 1519 K. A change of
// H298 by 100 J/mol moves G by 100 J/mol on both sides of the jump.
TEST(DataRoundTrip, ChangeKeepsTheJumpOfG) {
    const std::string path = test_support::shared_dir + "/data/FeMnCaS-1.dat";
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "FeMnCaS-1.dat is absent";
    ASSERT_EQ(load(path), 0);
    int32_t ph = 0, pc = 0, err = 0;
    TQINP("CUB_A13", 7, &ph, &err);
    ASSERT_EQ(err, 0);
    TQINPC("Mn:Va", 5, &ph, &pc, &err);
    ASSERT_EQ(err, 0);
    // TQINP gives the caller's phase number; adding PHASE_INDEX_OFFSET turns it into the engine's
    // index, the reverse of the subtraction in constituents().
    const int32_t s = PHASE_OFFSET(ph + PHASE_INDEX_OFFSET) + pc;
    // One temperature below the jump and two above it, all taken before the change so that the
    // shifts can be measured against them.
    const double g1600 = gibbs(s, 1600.0), g2500 = gibbs(s, 2500.0), g1000 = gibbs(s, 1000.0);
    EXPECT_NEAR(g1600, -1078.1, 0.1);
    EXPECT_NEAR(g2500, -1985.5, 0.1);
    const double h298 = read_value(ph, pc, "H ", 0);
    ASSERT_EQ(change(1, 0, 0, pc, ph, h298 + 100.0), 0);
    // If the change rejoined the ranges into a continuous curve, the points above 1519 K would
    // move by the size of the jump as well, not by 100 alone.
    EXPECT_NEAR(gibbs(s, 1000.0), g1000 + 100.0, 1e-6);
    EXPECT_NEAR(gibbs(s, 1600.0), g1600 + 100.0, 1e-6);
    EXPECT_NEAR(gibbs(s, 2500.0), g2500 + 100.0, 1e-6);
    // The value passed is the new H298 itself, not an increment, so the first reading undoes the
    // 100 J/mol. The check allows 1e-6 because adding and removing 100 can round.
    ASSERT_EQ(change(1, 0, 0, pc, ph, h298), 0);
    EXPECT_NEAR(gibbs(s, 1600.0), g1600, 1e-6);
}
