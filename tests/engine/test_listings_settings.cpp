// The settings listing: written to a file unit and compared line by line.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "calculation/listings.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

using Lines = std::vector<std::string>;

int64_t len(const char* s) { return static_cast<int64_t>(std::char_traits<char>::length(s)); }

// Runs TQSHOW with the LIST unit on a file and returns the lines written.
Lines show(int32_t* err_out = nullptr) {
    // The file name carries the running test's name, so the tests here do not read one another's
    // listing.
    const std::string path = ::testing::TempDir() + "settings_listing_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    // Clears a listing left by an earlier run, whose lines could otherwise be taken for new ones.
    std::remove(path.c_str());
    int32_t unit = 43, err = 0;
    TQOPEN(path.c_str(), static_cast<int64_t>(path.size()), &unit, &err);
    EXPECT_EQ(err, 0);
    TQCIO("LIST", 4, &unit, &err);
    EXPECT_EQ(err, 0);
    // Starts at a value that is neither 0 nor an error expected here, so a TQSHOW that leaves its
    // error argument alone is noticed.
    int32_t show_err = -7;
    TQSHOW(&show_err);
    if (err_out) *err_out = show_err;
    else EXPECT_EQ(show_err, 0);
    // Closing comes before reading, so that the whole listing is in the file when the stream opens
    // it.
    TQCLOS(&unit, &err);
    int32_t six = 6;
    // The LIST unit is engine state that outlives this call. It goes back to 6 so that a later
    // listing is not sent to the closed unit 43.
    TQCIO("LIST", 4, &six, &err);
    Lines lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) {
        // getline takes off the LF, so a complete record still ends in CR here. A blank listing
        // line arrives as a lone CR, while an empty string means that the CR is missing. The test
        // for empty comes first because back() on an empty string is undefined.
        EXPECT_FALSE(l.empty() || l.back() != '\r') << "record without CR LF: " << l;
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// A failed ASSERT_EQ returns from this helper alone; the calling test carries on with its next
// statement.
void setc(const char* option, int32_t phase, int32_t constituent, double value) {
    int32_t numcon = 0, err = 0;
    TQSETC(option, len(option), &phase, &constituent, &value, &numcon, &err);
    ASSERT_EQ(err, 0) << option;
}

std::string dump(const Lines& lines) {
    std::string s;
    for (const auto& l : lines) s += "[" + l + "]\n";
    return s;
}

class SettingsListing : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip in SetUp also keeps the test body from running, so the tests may rely on the
        // loaded system.
        if (test_support::load_datafile("CO.dat") != 0) GTEST_SKIP() << "CO.dat not available";
    }
};

TEST_F(SettingsListing, DefaultsAfterLoading) {
    const Lines lines = show();
    // The file's element reference phases C and O are entered eliminated.
    EXPECT_EQ(lines, (Lines{" ", " T = 1000.00000000 K", " P = 1 bar", "", " ELIMINATED PHASES:", " C", " O"}))
        << dump(lines);
}

TEST_F(SettingsListing, ChangedSettings) {
    int32_t err = 0;
    TQCSU("Pressure", 8, "atm", 3, &err);
    ASSERT_EQ(err, 0);
    TQCSU("Amount", 6, "gram", 4, &err);
    ASSERT_EQ(err, 0);
    // The limit is listed in bar although the pressure unit is atm by now: 1e-40 comes back
    // unconverted as 1.00000E-40 under "Pressure/bar".
    double plow = 1e-40;
    TQCLIM("PLOW", 4, &plow, &err);
    ASSERT_EQ(err, 0);
    setc("T", 0, 0, 1500.0);
    // Entered after the change of unit, so the listing shows 2 atm, not 2 bar.
    setc("P", 0, 0, 2.0);
    setc("IA", 0, 1, 12.0);
    setc("IA", 0, 2, 3.5);
    const Lines lines = show();
    EXPECT_EQ(lines, (Lines{" ", " SYSTEM UNITS:", " Pressure     : atm", " Volume       : dm3", " Temperature  : K",
                            " Energy       : J", " Amount       : gram", " ", " TARGET LIMITS:",
                            " Pressure/bar : 1.00000E-40  1.00000E+07",
                            " Volume/dm3   : 1.00000E-07  1.00000E+50", " Temperature/K:  298.15      6000.00", "",
                            " T = 1500.00000000 K", " P = 2 atm", "", " STREAM CONSTITUENT", " O",
                            " AMOUNT/gram   =  1.20000000000000E+01", " C",
                            " AMOUNT/gram   =  3.50000000000000E+00", "", " INACTIVE ELECTRON CONSTRAINT", "",
                            " STREAM PROPERTIES WILL BE CALCULATED", "", " ELIMINATED PHASES:", " C", " O"}))
        << dump(lines);
}

TEST_F(SettingsListing, VolumeConditionReplacesThePressureLine) {
    setc("VT", 0, 0, 25.0);
    const Lines lines = show();
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[2], " V = 25 dm3") << dump(lines);
    // A volume run with the volume target variable left over: neither line.
    TARGET_VARIABLE = 2;
    const Lines target_left = show();
    ASSERT_GE(target_left.size(), 3u);
    EXPECT_EQ(target_left[2], "");
    EXPECT_EQ(target_left[3], " TARGET VARIABLE LAST IN USE: VOLUME");
}

TEST_F(SettingsListing, StatusesAndExtensiveTarget) {
    int32_t ph = 0, err = 0;
    TQINP("C_Graphite(s)", 13, &ph, &err);
    ASSERT_EQ(err, 0);
    TQCSP(&ph, "DORMANT", 7, &err);
    ASSERT_EQ(err, 0);
    TQCSU("Energy", 6, "cal", 3, &err);
    ASSERT_EQ(err, 0);
    // A target on H of phase 1, in J internally.
    TARGET_KIND = 12;
    TARGET_INDEX = 0;
    // The listing converts to the energy unit chosen above: 4184 J / 4.184 J per cal = 1000 cal,
    // printed as 1.0000E+03.
    TARGET_VALUE = 4184.0;
    const Lines lines = show();
    // Drops the first ten records, so the comparison starts at the blank line ahead of the target
    // block.
    const Lines tail(lines.begin() + 10, lines.end());
    EXPECT_EQ(tail, (Lines{"", " EXTENSIVE PROPERTY TARGET FOR gas_ideal:", " dH/cal =  1.0000E+03", "", " DORMANT PHASES:",
                           " C_Graphite(s)", "", " ELIMINATED PHASES:", " C", " O"}))
        << dump(lines);
}

TEST_F(SettingsListing, ListUnitThatCannotBeWritten) {
    int32_t unit = 44, err = 0;
    TQCIO("LIST", 4, &unit, &err);  // a unit that no file is connected to
    ASSERT_EQ(err, 0);
    // Starts at success, so the 102 below can come only from TQSHOW. TQCIO itself accepted the
    // unconnected unit.
    int32_t show_err = 0;
    TQSHOW(&show_err);
    int32_t six = 6;
    TQCIO("LIST", 4, &six, &err);
    EXPECT_EQ(show_err, 102);
}

}  // namespace
