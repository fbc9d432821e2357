// Character package: text-macro substitution, date and time as text.
#include "charpak.hpp"
#include "test_charpak_fields.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

using namespace thermocore;
using namespace charpak_test;

// Runs macro substitution and date formatting on tables of cases and compares whole fields,
// trailing blanks included. Texts are fixed-width fields passed as spans, so a call edits the
// string in place and cannot change its size; the used length comes back separately. Other cases
// use texts and names wider than the 256-character workspace. The clock function given to
// set_clock_source stays in force between calls, so the fixed-clock test ends by passing nullptr.
TEST(charpak_macros, Substitution) {
    struct macro_case {
        const char* what;
        std::string limit;
        bool match_case, trim;
        std::string name, value, text, after;
        int32_t length;
    };
    // The text has 15 characters and gets 15 blanks of room. Each "$T" grows by 4 when it becomes
    // "1000 K", so two replacements give 15 + 8 = 23, the length expected below.
    const std::string t = padded("T=$T; again $T.", 30);
    // An inserted value is not searched again: "a$Tb$T" with the value "$T$T" ends at 10
    // characters. Without trimming, "AB  " matches only where both blanks follow, so the first
    // "AB" stays.
    for (auto c : std::vector<macro_case>{
             {"no limit", "*", true, true, "$T  ", "1000 K  ", t, "T=1000 K; again 1000 K.", 23},
             {"limit 1", "1", true, true, "$T  ", "1000 K  ", t, "T=1000 K; again $T.", 19},
             {"limit not a number", "x", true, true, "$T", "1000 K", t, "T=1000 K; again 1000 K.", 23},
             {"limit 0", "0", true, true, "$T", "1000 K", t, "T=$T; again $T.", 15},
             {"case ignored", "*", false, true, "abc", "X", "ABC aBc abc", "X X X", 5},
             {"case matched", "*", true, true, "abc", "X", "ABC aBc", "ABC aBc", 7},
             {"value holding the name", "*", true, true, "$T", "$T$T", padded("a$Tb$T", 12), "a$T$Tb$T$T", 10},
             {"untrimmed name", "*", true, false, "AB  ", "x", "AB, AB  ", "AB, x", 5},
             {"untrimmed value", "*", true, false, "A", "x ", "A-A-  ", "x -x -", 6},
             {"longer value loses the end", "*", true, true, "c", "XYZ", "abcdef", "abXYZd", 6},
             {"blank name inserts up to the limit", "3", true, true, "  ", "x", "abc   ", "xxxabc", 6},
             {"blank name, no limit", "*", true, true, "  ", "x", "ab  ", "xxxx", 4},
             {"empty name and value", "*", true, true, "", "", "abc", "abc", 3},
             {"empty text", "*", true, true, "a", "b", "", "", 0},
         }) {
        std::string text = c.text;
        // No case expects -1, so a call that leaves the length unset fails, even for the empty
        // text.
        int32_t length = -1;
        SUBSTITUTE_TEXT_MACROS(c.limit, c.match_case, c.trim, c.name, c.value, field(text), length);
        // Padding to the full width also proves that positions after a shortened text are blanked.
        EXPECT_EQ(text, padded(c.after, c.text.size())) << c.what;
        EXPECT_EQ(length, c.length) << c.what;
    }
}

TEST(charpak_macros, WorkspaceWarningAndSearchLimit) {
    auto warning = [](int needed) {
        // The number is right-aligned in 7 places, 300 behind four blanks. It must not exceed 7
        // digits, because 7 - n.size() is unsigned and would wrap.
        const std::string n = std::to_string(needed);
        return padded(" INTERNAL BUFFER WARNING: Insufficient workspace.", 80) + "\r\n" +
               padded(" Workspace available:    256", 80) + "\r\n" +
               padded(" Workspace needed:" + std::string(7 - n.size(), ' ') + n, 80) + "\r\n" +
               " You will need to re-compile <ZazIdo>\r\n";
    };
    // 'abc' at 10 and at 280 of a 300-character text: ignoring case, the
    // second occurrence lies beyond the 256 characters of the search window.
    std::string base(300, '.');
    base.replace(9, 3, "abc");
    base.replace(279, 3, "ABC");
    for (bool match_case : {false, true}) {
        std::string text = base;
        int32_t length = 0;
        testing::internal::CaptureStdout();
        SUBSTITUTE_TEXT_MACROS("*", match_case, true, match_case ? "ABC" : "abc", "X", field(text), length);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), warning(300));
        // Ignoring case, the hit at 10 becomes "X". Matching case, the name is "ABC", so the
        // lower-case text at 10 must stay.
        const bool first_replaced = text.substr(9, 1) == (match_case ? "a" : "X");
        EXPECT_TRUE(first_replaced) << match_case;
        // Only the case-matching pass reaches position 280 and removes "ABC"; the other pass must
        // leave it standing.
        EXPECT_EQ(text.find("ABC") == std::string::npos, match_case) << match_case;
    }

    // The warning goes by the full width of 260, although only two characters are left after
    // trimming and the replacement still succeeds.
    std::string name = padded("$T", 260);
    std::string text = "T=$T";
    int32_t length = 0;
    testing::internal::CaptureStdout();
    SUBSTITUTE_TEXT_MACROS("*", true, true, name, "5", field(text), length);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), warning(260));
    EXPECT_EQ(text, "T=5 ");
    EXPECT_EQ(length, 3);
}

TEST(charpak_macros, FindMacro) {
    std::array<char, 256> name_work, window_work;
    struct find_case {
        std::string name, window;
        bool match_case, trim;
        bool found;
        int32_t first, last;
    };
    // Positions count from 1 and include both ends, so the empty name yields the empty range 1 to
    // 0. The 257-character name exceeds the work arrays: it is not found when case is ignored, but
    // is found when case matters.
    for (const auto& c : std::vector<find_case>{
             {"bc ", "abcd", true, true, true, 2, 3},
             {"bc ", "abcd", true, false, false, 0, 0},
             {"BC", "abcd", false, true, true, 2, 3},
             {"", "abcd", true, true, true, 1, 0},
             {std::string(257, 'a'), std::string(300, 'a'), false, false, false, 0, 0},
             {std::string(257, 'a'), std::string(300, 'a'), true, false, true, 1, 257},
         }) {
        int32_t first = -1, last = -1;
        // Starting from the opposite of the expected answer makes a call that never sets the flag
        // fail.
        bool found = !c.found;
        FIND_MACRO(c.name, c.window, name_work, window_work, c.match_case, c.trim, first, last, found);
        EXPECT_EQ(found, c.found) << c.name;
        EXPECT_EQ(first, c.first) << c.name;
        if (found) {
            EXPECT_EQ(last, c.last) << c.name;
        }
    }
}

namespace {

// One-digit values show the zero padding, and 45 milliseconds must print as "045". The 60 after
// the day appears in no expected text.
clock_reading fixed_clock() { return {2024, 3, 5, 60, 7, 8, 9, 45}; }
// A year of 0 is expected to print as 2000.
clock_reading year_zero_clock() { return {0, 12, 31, 0, 23, 59, 58, 999}; }

}  // namespace

TEST(charpak_dates, FormatFromFixedClock) {
    struct date_case {
        clock_source clock;
        bool milliseconds;
        size_t width;
        std::string text;
    };
    for (const auto& c : std::vector<date_case>{
             {fixed_clock, false, 25, "2024/03/05 07:08:09"},
             {fixed_clock, true, 25, "2024/03/05 07:08:09.045"},
             {fixed_clock, false, 19, "2024/03/05 07:08:09"},
             {fixed_clock, true, 23, "2024/03/05 07:08:09.045"},
             {year_zero_clock, false, 20, "2000/12/31 23:59:58"},
             {year_zero_clock, true, 23, "2000/12/31 23:59:58.999"},
             // Fields shorter than the layout get its beginning, nothing more.
             {fixed_clock, false, 10, "2024/03/05"},
             {fixed_clock, true, 21, "2024/03/05 07:08:09.0"},
             {fixed_clock, true, 0, ""},
         }) {
        set_clock_source(c.clock);
        // The guards show writes outside the field, and the question marks show positions inside
        // it that were not filled.
        std::string buf = "##" + std::string(c.width, '?') + "##";
        std::span<char> f(buf.data() + 2, c.width);
        if (c.milliseconds) {
            FORMAT_DATE_TIME_MS(f);
        } else {
            FORMAT_DATE_TIME(f);
        }
        EXPECT_EQ(buf, "##" + padded(c.text, c.width) + "##") << c.width;
    }
    // Drops the fixed clock so that it does not carry over into later tests in the same process.
    set_clock_source(nullptr);
    NO_OPERATION();
}

TEST(charpak_dates, LocalClock) {
    set_clock_source(nullptr);
    const clock_reading r = read_local_clock();
    EXPECT_GE(r.year, 2020);
    EXPECT_TRUE(r.month >= 1 && r.month <= 12 && r.day >= 1 && r.day <= 31);
    EXPECT_TRUE(r.hour >= 0 && r.hour <= 23 && r.minute >= 0 && r.minute <= 59);
    EXPECT_TRUE(r.millisecond >= 0 && r.millisecond <= 999);
    // The layout takes 23 characters, so the 24th position must come back blank.
    std::string text(24, '?');
    FORMAT_DATE_TIME_MS(field(text));
    for (size_t i : {4u, 7u}) EXPECT_EQ(text[i], '/');
    EXPECT_EQ(text.substr(23), " ");
    // These are the first digits of the seven number groups, year to milliseconds. The cast is
    // needed because isdigit is undefined for negative char values.
    for (size_t i : {0u, 5u, 8u, 11u, 14u, 17u, 20u}) EXPECT_TRUE(isdigit(static_cast<unsigned char>(text[i])));
}
