/*
 * Checks how the engine sets its defaults, guards its state, hands out messages, handles I/O units
 * and reports array sizes. The engine keeps its state in global variables, so the fixture calls
 * TQAHS before each test; a test then sets state directly, calls exported routines and compares
 * the error code and the state left behind. Message text is read either from MESSAGE_LINES or
 * through TQERR, which copies three lines into a caller's buffer. Some values survive TQAHS, such
 * as the sizes of the last load, so a test that fills them must clear them itself.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "engine_state.hpp"
#include "frame.hpp"
#include "exported_guard.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

// TQERR fills one flat buffer with three fields of len characters and no separators; k counts from
// 1. With len 10, field 2 is the ten characters from offset 10.
std::string element(const std::string& buf, int len, int k) {
    return buf.substr(static_cast<std::size_t>((k - 1) * len), static_cast<std::size_t>(len));
}

// Joined so that a search finds a word in whichever of the three lines holds it; the bar keeps a
// match from running across two lines.
std::string all_lines() {
    return std::string(MESSAGE_LINES(1).text()) + "|" + std::string(MESSAGE_LINES(2).text()) + "|" +
           std::string(MESSAGE_LINES(3).text());
}

class Frame : public ::testing::Test {
protected:
    // A fatal failure here keeps googletest from running the test body, so no test works on an
    // engine that did not initialise.
    void SetUp() override {
        int32_t err = 0;
        TQAHS(&err);
        ASSERT_EQ(err, 0);
    }
};

// Puts values other than the defaults into everything TQAHS sets.
void scramble_settings() {
    TARGET_LIMITS.fill(-5);
    TARGET_LIMIT_DEFAULTS.fill(-5);
    VOLUME_CONDITION = 3;
    CURRENT_TEMPERATURE = 500;
    TARGET_KIND = 4;
    TARGET_VARIABLE = 2;
    TARGET_INDEX = 9;
    FILE_UNIT = 30;
    ERROR_UNIT = 31;
    LIST_UNIT = 32;
    PLOT_UNIT = 33;
    MESSAGE_LANGUAGE = 4;
    SAVED_ESTIMATE_COUNT = 8;
    CURRENT_PRESSURE = 7;
    CURRENT_RT = 8314;
    MAP_RANGE.fill(-5);
    for (int i = 5; i <= 9; ++i) SYSTEM_UNITS(i) = 2;
    // Element 4 lies just below the unit codes 5 to 9 and serves as a marker: TQAHS must reset its
    // neighbours without touching it.
    SYSTEM_UNITS(4) = 44;
    ELECTRON_CONSTRAINT = -1;
    ELECTRON_COMPONENT_FLAGS.fill(1);
    STREAM_PROPERTY_SWITCH = 0;
    DATAFILE_KIND = 2;
    RESULTS_STATE = 0;
}

// Call this straight after TQAHS, because CURRENT_ROUTINE is compared too. It proves something
// only if scramble_settings ran before that call; otherwise the values left by SetUp would pass as
// well.
void expect_defaults() {
    EXPECT_EQ(CURRENT_ROUTINE, "TQAHS");
    const double limits[] = {1e-50, 1e7, 1e-7, 1e50, 298.15, 6000};
    for (int i = 1; i <= 6; ++i) {
        EXPECT_EQ(TARGET_LIMITS(i), limits[i - 1]) << i;
        EXPECT_EQ(TARGET_LIMIT_DEFAULTS(i), limits[i - 1]) << i;
    }
    EXPECT_EQ(VOLUME_CONDITION, 0);
    EXPECT_EQ(CURRENT_TEMPERATURE, 1000);
    EXPECT_EQ(TARGET_KIND, 0);
    EXPECT_EQ(TARGET_VARIABLE, 0);
    EXPECT_EQ(TARGET_INDEX, 0);
    EXPECT_EQ(FILE_UNIT, 10);
    EXPECT_EQ(ERROR_UNIT, 6);
    EXPECT_EQ(LIST_UNIT, 6);
    EXPECT_EQ(PLOT_UNIT, 6);
    EXPECT_EQ(MESSAGE_LANGUAGE, 1);
    EXPECT_EQ(SAVED_ESTIMATE_COUNT, 0);
    EXPECT_EQ(CURRENT_PRESSURE, 1);
    EXPECT_EQ(CURRENT_RT, 0);
    // The two elements expect different values, 1 and 0, so filling the whole array with one
    // number would not pass.
    EXPECT_EQ(MAP_RANGE(3), 1);
    EXPECT_EQ(MAP_RANGE(6), 0);
    for (int i = 5; i <= 9; ++i) EXPECT_EQ(SYSTEM_UNITS(i), 0) << i;
    EXPECT_EQ(SYSTEM_UNITS(4), 44);  // not a unit code: left alone
    EXPECT_EQ(ELECTRON_CONSTRAINT, 0);
    for (int i = 1; i <= MAX_COMPONENTS; ++i) EXPECT_EQ(ELECTRON_COMPONENT_FLAGS(i), 0) << i;
    EXPECT_EQ(STREAM_PROPERTY_SWITCH, -1);
    EXPECT_EQ(PRESSURE_LABEL, "   PRESSURE/bar");  // the labels were rebuilt
    EXPECT_EQ(AMOUNT_LABEL, " AMOUNT/mol ");
    EXPECT_EQ(DATAFILE_KIND, 1);
    EXPECT_EQ(LIBRARY_STATE, 1);
    EXPECT_EQ(RESULTS_STATE, 1);
}

}  // namespace

TEST_F(Frame, TqahsRestoresEveryDefaultEachTime) {
    // A loaded system with a mass amount unit: the units are applied while
    // the state still says loaded, so the amount factors go back to mol.
    LIBRARY_STATE = 2;
    // Two components with factors other than 1 make up the loaded system; both factors must read 1
    // after the call.
    NUM_SOLUTION_CONSTITUENTS = 0;
    LAST_COMPONENT_INDEX = 2;
    AMOUNT_UNIT_MASS(1) = 55.8;
    AMOUNT_UNIT_MASS(2) = 16.0;
    CONDITION_COUNT = 3;
    USED_SIZES(1) = 12;
    MESSAGE_LINES(1) = "kept";
    MESSAGE_LINES(4) = "kept too";
    // Round 1 starts in the loaded state 2. TQAHS leaves state 1, which scramble_settings does not
    // change, so round 2 repeats the reset with nothing loaded and must give the same result.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        scramble_settings();
        // A start value other than 0 shows that the routine writes err on success too.
        int32_t err = 99;
        TQAHS(&err);
        EXPECT_EQ(err, 0);
        expect_defaults();
        EXPECT_EQ(AMOUNT_UNIT_MASS(1), 1);
        EXPECT_EQ(AMOUNT_UNIT_MASS(2), 1);
        // Conditions, sizes of the last load and the message text stay.
        EXPECT_EQ(CONDITION_COUNT, 3);
        EXPECT_EQ(USED_SIZES(1), 12);
        EXPECT_EQ(MESSAGE_LINES(1), "kept");
        EXPECT_EQ(MESSAGE_LINES(4), "kept too");
    }
    LAST_COMPONENT_INDEX = 0;
}

// Calls the state check directly with states set by hand. A state of 0 or below gives 101 whether
// or not data is needed, so {-1, 1} answers 101 and not 104. Code 104 is left for state 1 when
// data is needed; states 2 and 4 pass.
TEST_F(Frame, StateGuardFollowsTheEngineState) {
    struct Case {
        int32_t state, need_data, err;
    };
    const Case cases[] = {
        {1, 0, 0}, {1, 1, 104}, {2, 1, 0}, {4, 1, 0}, {2, 0, 0}, {0, 0, 101}, {-1, 1, 101}, {-2, 0, 101},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + " need_data " + std::to_string(c.need_data));
        LIBRARY_STATE = c.state;
        // Both values differ from the 6 and 1 that the 101 path sets, so a change is visible there
        // and an unwanted one shows in the other cases.
        ERROR_UNIT = 0;
        MESSAGE_LANGUAGE = 2;
        CURRENT_ROUTINE = "TQXYZ";
        int32_t err = 55;
        CHECK_LIBRARY_STATE(c.need_data, err);
        EXPECT_EQ(err, c.err);
        EXPECT_EQ(CURRENT_ROUTINE, "TQXYZ");
        EXPECT_EQ(LIBRARY_STATE, c.state);
        // Only the 101 path forces the ERROR unit and the language.
        EXPECT_EQ(ERROR_UNIT, c.err == 101 ? 6 : 0);
        EXPECT_EQ(MESSAGE_LANGUAGE, c.err == 101 ? 1 : 2);
    }
    // The last case leaves the state at -2.
    LIBRARY_STATE = 1;
}

// enter_exported records the routine name even when it refuses the call, so a message can name the
// routine. Setting state 2 by hand is enough to let the call through, and the next TQAHS withdraws
// that permission.
TEST_F(Frame, DataRoutinesAnswer104UntilALoad) {
    int32_t err = 0;
    EXPECT_FALSE(enter_exported("TQNOSC", &err, true));
    EXPECT_EQ(err, 104);
    EXPECT_EQ(CURRENT_ROUTINE, "TQNOSC");
    LIBRARY_STATE = 2;
    EXPECT_TRUE(enter_exported("TQNOSC", &err, true));
    EXPECT_EQ(err, 0);
    TQAHS(&err);
    EXPECT_FALSE(enter_exported("TQNOSC", &err, true));
    EXPECT_EQ(err, 104);
}

TEST_F(Frame, TqerrCutsOrPadsEachLineToTheCallersLength) {
    std::string full[3];
    for (int k = 1; k <= 3; ++k) {
        for (int j = 0; j < 77; ++j) full[k - 1] += static_cast<char>('A' + (j + k) % 26);
        MESSAGE_LINES(k) = full[k - 1];
    }
    CURRENT_ROUTINE = "TQGIO";
    // An element holds a leading blank and 77 letters, 78 characters in all. Length 40 cuts it,
    // 100 adds 22 blanks, 78 fits exactly and 1 leaves just the leading blank.
    for (int len : {40, 100, 78, 1}) {
        SCOPED_TRACE(len);
        // The five extra characters lie behind the area TQERR may write and must come back
        // unchanged.
        std::string buf(3 * static_cast<std::size_t>(len) + 5, '#');
        int32_t err = 55;
        TQERR(buf.data(), len, &err);
        EXPECT_EQ(err, 0);
        for (int k = 1; k <= 3; ++k) {
            std::string expected = " " + full[k - 1];
            expected.resize(static_cast<std::size_t>(len), ' ');
            EXPECT_EQ(element(buf, len, k), expected);
        }
        EXPECT_EQ(buf.substr(3 * static_cast<std::size_t>(len)), "#####");  // nothing beyond
    }
    // TQERR does not record its own name, so the routine that ran before it stays on record.
    EXPECT_EQ(CURRENT_ROUTINE, "TQGIO");

    // Zero bytes in a line read as blanks.
    std::memset(MESSAGE_LINES(2).c, 0, 77);
    std::string buf(3 * 10, '#');
    int32_t err = 0;
    TQERR(buf.data(), 10, &err);
    EXPECT_EQ(element(buf, 10, 2), std::string(10, ' '));
}

TEST_F(Frame, TqcprtFillsTheFirstThreeLinesWithTheNotice) {
    MESSAGE_LINES(4) = "untouched";
    int32_t err = 55;
    TQCPRT(&err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(CURRENT_ROUTINE, "TQCPRT");
    EXPECT_NE(std::string(MESSAGE_LINES(1).text()).find("equilix thermocore"), std::string::npos);
    // The version is searched in all three lines, as its place within the notice is not fixed
    // here.
    EXPECT_NE(all_lines().find("826"), std::string::npos);
    EXPECT_EQ(MESSAGE_LINES(4), "untouched");

    // 80 is longer than the 78 characters of a full line with its leading blank, so nothing is
    // cut.
    constexpr int len = 80;
    std::string buf(3 * len, '#');
    TQERR(buf.data(), len, &err);
    for (int k = 1; k <= 3; ++k) {
        const std::string line(MESSAGE_LINES(k).text());
        EXPECT_FALSE(line.empty()) << k;
        std::string expected = " " + line;
        expected.resize(len, ' ');
        EXPECT_EQ(element(buf, len, k), expected);
    }
}

// The version needs no loaded data: states 1 and 2 give the same answer.
TEST_F(Frame, TqversIs826InEveryInitialisedState) {
    for (int state : {1, 2}) {
        LIBRARY_STATE = state;
        int32_t version = 0, err = 55;
        TQVERS(&version, &err);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(version, 826);
        EXPECT_EQ(CURRENT_ROUTINE, "TQVERS");
    }
    LIBRARY_STATE = 1;
}

// An exported routine must not let a C++ exception reach its caller. run_exported turns it into
// err -1, puts the what() text into line one and clears the old text from lines two and three.
TEST_F(Frame, InternalStopPutsTheReasonIntoLineOne) {
    MESSAGE_LINES(2) = "old";
    MESSAGE_LINES(3) = "old";
    int32_t err = 0;
    run_exported(&err, [] { throw std::runtime_error("stopped in SOME_ROUTINE"); });
    EXPECT_EQ(err, -1);
    EXPECT_EQ(MESSAGE_LINES(1), "stopped in SOME_ROUTINE");
    EXPECT_EQ(MESSAGE_LINES(2), "");
    EXPECT_EQ(MESSAGE_LINES(3), "");
    // An int is not a std::exception and has no what() text, yet the code is still -1 and line one
    // is not empty.
    run_exported(&err, [] { throw 5; });
    EXPECT_EQ(err, -1);
    EXPECT_FALSE(MESSAGE_LINES(1).text().empty());
}

// ---------------------------------------------------------------------------
// I/O units

TEST_F(Frame, TqgioReadsEachSettingThroughAbbreviations) {
    // The values are the defaults set by TQAHS in SetUp. Upper and lower case are equal, a short
    // start of the word is enough, and what follows a blank does not count: "f  x" is taken as
    // FILE.
    const std::pair<std::string, int32_t> cases[] = {
        {"FILE", 10}, {"error", 6}, {"Li", 6}, {"PL", 6}, {"lang", 1}, {"LANGUAGE", 1}, {"f  x", 10},
    };
    for (const auto& [option, value] : cases) {
        int32_t v = -1, err = 55;
        TQGIO(option.data(), static_cast<int64_t>(option.size()), &v, &err);
        EXPECT_EQ(err, 0) << option;
        EXPECT_EQ(v, value) << option;
        EXPECT_EQ(CURRENT_ROUTINE, "TQGIO");
    }
}

TEST_F(Frame, TqcioStoresOrRefusesSettings) {
    struct Case {
        const char* option;
        int32_t value;
        int32_t err;
        const char* read_back;  // the option whose value TQGIO then checks
        int32_t expected;
    };
    // The order matters, because each case works on the settings left by the ones before. LIST is
    // set to -4, so the refused 19 and the refused "L" must both read back -4. Units 11, 12, 15
    // and 19 give 105 while 10 and 20 pass; languages 0, 6 and 15 give 106 while 1 and 5 pass. "L"
    // fits both LIST and LANGUAGE and gives 201.
    const Case cases[] = {
        {"LIST", 20, 0, "LIST", 20},       {"LIST", 10, 0, "LIST", 10},
        {"LIST", -4, 0, "LIST", -4},       {"Li", 19, 105, "LIST", -4},
        {"FILE", 11, 105, "FILE", 10},     {"ERROR", 15, 105, "ERROR", 6},
        {"PLOT", 12, 105, "PLOT", 6},      {"PLOT", 99, 0, "PLOT", 99},
        {"FILE", 21, 0, "FILE", 21},       {"LANG", 5, 0, "LANGUAGE", 5},
        {"LANGUAGE", 15, 106, "LANGUAGE", 5}, {"LANGUAGE", 0, 106, "LANGUAGE", 5},
        {"LANGUAGE", 6, 106, "LANGUAGE", 5},  {"LANGUAGE", 1, 0, "LANGUAGE", 1},
        {"L", 1, 201, "LIST", -4},         {"ERROR", 0, 0, "ERROR", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.option) + " " + std::to_string(c.value));
        int32_t v = c.value, err = 55;
        TQCIO(c.option, static_cast<int64_t>(std::strlen(c.option)), &v, &err);
        EXPECT_EQ(err, c.err);
        if (c.err != 0) {
            EXPECT_NE(all_lines().find("\"TQCIO\""), std::string::npos) << all_lines();
            // Code 201 concerns the option and not the number, so the value is looked for with the
            // other codes only.
            if (c.err != 201) {
                EXPECT_NE(all_lines().find(std::to_string(c.value)), std::string::npos);
            }
        }
        int32_t back = -1;
        TQGIO(c.read_back, static_cast<int64_t>(std::strlen(c.read_back)), &back, &err);
        EXPECT_EQ(back, c.expected);
    }
}

TEST_F(Frame, TqopenReports107ForAFileInAMissingFolder) {
    const std::string name = "equilix_no_such_folder/out.txt";
    // A folder left by something else would let the open succeed.
    std::filesystem::remove_all("equilix_no_such_folder");
    // The trailing blanks must not become part of the file name, and the message quotes the name
    // without them.
    const std::string padded = name + "     ";
    int32_t unit = 21, err = 55;
    TQOPEN(padded.data(), static_cast<int64_t>(padded.size()), &unit, &err);
    EXPECT_EQ(err, 107);
    EXPECT_EQ(MESSAGE_LINES(1).text(), "The file \"" + name + "\" cannot be opened");
    EXPECT_EQ(MESSAGE_LINES(2).text(), "The error appeared after a call of \"TQOPEN\"");
}

TEST_F(Frame, TqwstrWritesABlankAndTheTrimmedTextToAFileUnit) {
    // The process id keeps test runs at the same time from sharing a file.
    const auto path = std::filesystem::temp_directory_path() / ("equilix_tqwstr_test_" + std::to_string(::getpid()) + ".txt");
    std::filesystem::remove(path);
    const std::string name = path.string();
    int32_t unit = 21, err = 55;
    TQOPEN(name.data(), static_cast<int64_t>(name.size()), &unit, &err);
    ASSERT_EQ(err, 0);
    TQCIO("LIST", 4, &unit, &err);
    ASSERT_EQ(err, 0);
    // "L" is enough here, although TQCIO refuses it as ambiguous.
    TQWSTR("L", 1, "first line   ", 13, &err);
    EXPECT_EQ(err, 0);
    TQWSTR("list", 4, "    ", 4, &err);  // an all-blank text: two blanks
    EXPECT_EQ(err, 0);
    TQWSTR("LIST", 4, "  indented", 10, &err);
    EXPECT_EQ(err, 0);
    // The ERROR unit switched off: nothing is written, no error.
    int32_t off = 0;
    TQCIO("ERROR", 5, &off, &err);
    TQWSTR("ERROR", 5, "not written", 11, &err);
    EXPECT_EQ(err, 0);
    // TQWSTR does not take PLOT, although TQCIO and TQGIO do.
    TQWSTR("PLOT", 4, "refused", 7, &err);
    EXPECT_EQ(err, 201);
    TQCLOS(&unit, &err);
    EXPECT_EQ(err, 0);
    // The LIST unit is no longer connected: the write fails with 109.
    TQWSTR("LIST", 4, "lost", 4, &err);
    EXPECT_EQ(err, 109);
    // The message names the unit that could not be written.
    EXPECT_NE(all_lines().find("21"), std::string::npos) << all_lines();

    // Binary mode keeps the CR LF line ends as they are in the file.
    std::ifstream in(path, std::ios::binary);
    const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Each text gets one leading blank and loses its trailing ones. The all-blank text keeps one
    // of its own, which makes two, and "  indented" keeps its two leading blanks, which makes
    // three. The refused and failed writes leave no trace.
    EXPECT_EQ(content, " first line\r\n  \r\n   indented\r\n");
    std::filesystem::remove(path);
}

TEST_F(Frame, TqwstrToUnitSixGoesToStandardOutput) {
    ::testing::internal::CaptureStdout();
    int32_t err = 55;
    TQWSTR("LIST", 4, "to standard output", 18, &err);
    // Both the C++ and the C stream are flushed before the capture ends, otherwise buffered text
    // could be missing from it.
    std::cout.flush();
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(err, 0);
    EXPECT_NE(out.find(" to standard output"), std::string::npos) << out;
}

// ---------------------------------------------------------------------------
// Array sizes

TEST_F(Frame, SizeRoutinesGiveTheMaximaAndTheSizesInUse) {
    int32_t s[11], err = 55;
    // The maxima are fixed, so a loaded system must not change them.
    for (int state : {1, 2}) {
        LIBRARY_STATE = state;
        for (auto& x : s) x = -1;
        TQSIZE(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &s[8], &s[9], &s[10], &err);
        EXPECT_EQ(err, 0);
        const int32_t maxima[] = {7000, 70, 200, 20000, 1500, 5, 7000, 70, 20, 20000, 7000};
        for (int i = 0; i < 11; ++i) EXPECT_EQ(s[i], maxima[i]) << i + 1;
    }

    int32_t n[14];
    for (auto& x : n) x = -1;
    TQNSIZ(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &n[11], &n[12], &n[13], &err);
    EXPECT_EQ(err, 0);
    // The last three of the 14 values are 0 here and in TQNUSE below.
    const int32_t nmax[] = {7000, 70, 200, 5, 70, 20, 20000, 1500, 20000, 1500, 1500, 0, 0, 0};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(n[i], nmax[i]) << i + 1;

    // Sizes of a load stay after a later TQAHS.
    for (int i = 1; i <= 11; ++i) USED_SIZES(i) = 100 + i;
    for (int i = 1; i <= 4; ++i) USED_SIZES_EXTRA(i) = 200 + i;
    TQAHS(&err);
    for (auto& x : s) x = -1;
    TQUSED(&s[0], &s[1], &s[2], &s[3], &s[4], &s[5], &s[6], &s[7], &s[8], &s[9], &s[10], &err);
    EXPECT_EQ(err, 0);
    for (int i = 0; i < 11; ++i) EXPECT_EQ(s[i], 101 + i) << i + 1;
    for (auto& x : n) x = -1;
    TQNUSE(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &n[11], &n[12], &n[13], &err);
    EXPECT_EQ(err, 0);
    // TQNUSE picks elements 1, 2, 3, 6, 8, 9 and 10 of USED_SIZES, then the four extra sizes: the
    // fourth output is 106, from element 6, and the eighth is 201.
    const int32_t nuse[] = {101, 102, 103, 106, 108, 109, 110, 201, 202, 203, 204, 0, 0, 0};
    for (int i = 0; i < 14; ++i) EXPECT_EQ(n[i], nuse[i]) << i + 1;
    // TQAHS keeps these sizes, so later tests would otherwise still see them.
    USED_SIZES.fill(0);
    USED_SIZES_EXTRA.fill(0);
}
