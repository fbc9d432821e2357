/*
 * Checks how option words are resolved to numbered positions in keyword tables, and what happens
 * when a word is refused. Two lists of cases, accepted and refused, drive loops over
 * PARSE_OPTION_KEYWORD, whose results arrive in shared globals (OPTION_INDEX, MATCHED_KEYWORD,
 * REQUESTED_STATUS_CHAR) and in the caller's err. Because that state outlives a call, the tests
 * preset it wherever a leftover value could pass for a result. Two lower-level helpers, the
 * matcher for a single keyword and the length rule for the typed text, are tested on their own at
 * the end.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "engine_state.hpp"
#include "exported_guard.hpp"
#include "options.hpp"

using namespace thermocore;

namespace {

struct Fit {
    int32_t table;
    std::string_view option;
    // Position counted from 1 within the table, not among the entries here. Numbers can therefore
    // skip, as in table 8 with 1 and 5, and several spellings can share one, as "E" and "EH" in
    // table 4 both give 21.
    int32_t index;
};

// Every table, first-in-order wins, the short forms that still fit, the
// significant part up to the first later blank, and VT only as two characters.
constexpr Fit fits[] = {
    {1, "language", 5}, {1, "Lang", 5},  {1, "Li", 3},   {1, "f", 1},     {1, "e", 2},
    {1, "PL", 4},       {1, "p", 4},     {1, "LIST  and more", 3},
    {2, "P", 1},        {2, "pressure", 1}, {2, "vol", 2}, {2, "t", 3},   {2, "EN", 4},
    {2, "amount", 5},
    {3, "ENT", 1},      {3, "d", 2},     {3, "el", 3},
    {4, "P", 1},        {4, "VT", 2},    {4, "vt", 2},   {4, "T", 3},     {4, "A", 4},
    {4, "ia", 5},       {4, "mu", 6},    {4, "AC", 7},   {4, "CP", 8},    {4, "H", 9},
    {4, "S", 10},       {4, "G", 11},    {4, "V", 12},   {4, "cpm", 13},  {4, "HM", 14},
    {4, "SM", 15},      {4, "GM", 16},   {4, "VM", 17},  {4, "X", 18},    {4, "XP", 19},
    {4, "AP", 20},      {4, "EH", 21},   {4, "pH", 22},  {4, "AT", 23},   {4, "XT", 24},
    {4, "XPT", 25},     {4, "XC", 26},   {4, "E", 21},   {4, "M", 6},
    {5, "P", 1},        {5, "v", 2},     {5, "T", 3},    {5, "IA", 5},    {5, "MU", 6},
    {5, "IA0", 8},      {5, "mu0", 9},   {5, " ", 10},   {5, "   ", 10},  {5, "", 10},
    {6, "PF", 1},       {6, "VF", 2},    {6, "tf", 3},   {6, "IAF", 5},   {6, "MUF", 6},
    {6, "IA0", 8},      {6, "MU0", 9},   {6, "PN", 11},  {6, "vn", 12},   {6, "TN", 13},
    {6, "IAN", 14},     {6, "MUN", 15},
    {7, "c", 1},        {7, "H", 2},     {7, "S", 3},    {7, "G", 4},     {7, "V", 5},
    {7, "T", 6},
    {8, "CP", 1},       {8, "v", 5},
    {9, "PL", 1},       {9, "PH", 2},    {9, "vlow", 3}, {9, "VH", 4},    {9, "TL", 5},
    {9, "th", 6},
    {10, "E", 1},       {10, "l", 2},
    {11, "h s", 1},     {11, "S", 2},    {11, "CP", 3},  {11, "TT", 4},   {11, "HT", 5},
    {11, "V", 6},       {11, "GC", 7},   {11, "M", 8},   {11, "CH", 9},   {11, "G", 7},
    {12, "G", 1},       {12, "m", 2},
    {13, "E", 1},       {13, "s", 2},
    {14, "H", 1},       {14, "C", 3},    {14, "TT", 4},  {14, "ht", 5},   {14, "V", 6},
    {15, "g", 1},       {15, "V", 2},
    {16, "BG", 1},      {16, "TG", 2},   {16, "qg", 3},  {16, "RG", 4},   {16, "UG", 5},
    {16, "u", 5},       {16, "BM", 6},   {16, "RM", 9},  {16, "BQ", 10},  {16, "G", 11},
    {16, "H", 12},      {16, "RQ", 14},  {16, "11", 15}, {16, "10", 16},  {16, "21", 17},
    {16, "20", 18},     {16, "b0", 19},  {16, "B1", 20}, {16, "B2", 21},  {16, "B3", 22},
};

struct Refusal {
    int32_t table;
    std::string_view option;
    std::string_view quoted;  // what message 201 names between < and >
};

// A short form can be refused even though longer words beginning with it fit: table 1 takes "Li"
// and "Lang" but not "L". Acceptance also depends on the table, since "IA" fits in table 5 and is
// refused in table 6. An empty option is quoted as one blank because its significant length is 1.
// Tables 0 and 17 lie outside the 1 to 16 used above and must give the same error.
constexpr Refusal refusals[] = {
    {1, "L", "L"},          {1, "l", "l"},          {1, "FILES", "FILES"},
    {1, " ", " "},          {1, "", " "},           {1, "PLOTTER and", "PLOTTER"},
    {2, "PRESSURES", "PRESSURES"},                  {2, " ", " "},
    {3, "E", "E"},          {3, "e", "e"},          {3, "X", "X"},
    {4, "C", "C"},          {4, "c", "c"},          {4, "VTX", "VTX"},  {4, " ", " "},
    {5, "I", "I"},          {5, "m", "m"},          {5, "IA1", "IA1"},
    {6, "P", "P"},          {6, "v", "v"},          {6, "T", "T"},      {6, "I", "I"},
    {6, "M", "M"},          {6, "IA", "IA"},        {6, "MX", "MX"},    {6, "PA", "PA"},
    {6, "tu", "tu"},        {6, " ", " "},
    {7, "CPM", "CPM"},      {8, "T", "T"},
    {9, "P", "P"},          {9, "V", "V"},          {9, "t", "t"},
    {10, "PLOT", "PLOT"},
    {11, "C", "C"},         {12, "S", "S"},         {13, "G", "G"},     {14, "G", "G"},
    {15, "H", "H"},
    {16, "B", "B"},         {16, "T", "T"},         {16, "q", "q"},     {16, "R", "R"},
    {16, "1", "1"},         {16, "2", "2"},         {16, "B4", "B4"},
    {0, "P", "P"},          {17, "P", "P"},
};

}  // namespace

TEST(OptionKeywords, EveryTableMatchesLeadingPartsInOrder) {
    for (const auto& f : fits) {
        // Names the entry in a failure report, since all entries share the same expectation lines.
        // The view is copied into a string because + does not join a string and a string_view.
        SCOPED_TRACE("table " + std::to_string(f.table) + " option '" + std::string(f.option) + "'");
        int32_t err = 0;
        PARSE_OPTION_KEYWORD(f.table, f.option, err);
        EXPECT_EQ(err, 0);
        EXPECT_EQ(OPTION_INDEX, f.index);
    }
}

TEST(OptionKeywords, SuccessLeavesErrAsItWas) {
    // Any nonzero start value shows that a fit does not clear err, so callers have to zero it
    // themselves before they test it.
    int32_t err = 7;
    PARSE_OPTION_KEYWORD(2, "P", err);
    EXPECT_EQ(err, 7);
}

TEST(OptionKeywords, StatusTableSetsTheStatusCharacter) {
    const std::pair<std::string_view, char> cases[] = {{"EN", ' '}, {"D", '!'}, {"eliminated", '#'}};
    for (const auto& [option, status] : cases) {
        // '?' is none of the expected characters, so a call that sets nothing cannot pass on the
        // value left by the previous case.
        REQUESTED_STATUS_CHAR = '?';
        int32_t err = 0;
        PARSE_OPTION_KEYWORD(3, option, err);
        EXPECT_EQ(REQUESTED_STATUS_CHAR, status) << option;
    }
}

TEST(OptionKeywords, RefusedAndUnknownOptionsReport201WithTheSignificantPart) {
    ERROR_UNIT = 0;
    // The expected sentence below is the English wording, so the language is fixed here instead of
    // depending on an earlier test.
    MESSAGE_LANGUAGE = 1;
    CURRENT_ROUTINE = "TQGIO";
    for (const auto& r : refusals) {
        SCOPED_TRACE("table " + std::to_string(r.table) + " option '" + std::string(r.option) + "'");
        int32_t err = 0;
        PARSE_OPTION_KEYWORD(r.table, r.option, err);
        EXPECT_EQ(err, 201);
        const std::string expected = "The entered option <" + std::string(r.quoted) + "> cannot be interpreted";
        EXPECT_EQ(MESSAGE_LINES(1).text(), expected);
    }
}

// A repeat of an option, right after itself or after others of the same or
// other tables, fits where it fitted the first time and leaves the same state;
// a refused option after a fit of its table still reports.
TEST(OptionKeywords, RepeatedOptionsFitAsTheFirstTime) {
    // The inner loop repeats an option straight after itself; the second pass repeats it after the
    // entries of all the other tables.
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& f : fits) {
            for (int again = 0; again < 2; ++again) {
                SCOPED_TRACE("table " + std::to_string(f.table) + " option '" + std::string(f.option) + "'");
                int32_t err = 0;
                // Cleared before each call, so a repeat that skipped setting it would show up as
                // -1.
                MATCHED_KEYWORD = -1;
                PARSE_OPTION_KEYWORD(f.table, f.option, err);
                EXPECT_EQ(err, 0);
                EXPECT_EQ(OPTION_INDEX, f.index);
                EXPECT_EQ(MATCHED_KEYWORD, f.index);
            }
        }
    }
    // The first pair spells out its type so that the list's element type can be deduced; the
    // second then needs only braces.
    for (const auto& [option, status] : {std::pair<std::string_view, char>{"D", '!'}, {"EL", '#'}}) {
        for (int again = 0; again < 2; ++again) {
            REQUESTED_STATUS_CHAR = '?';
            int32_t err = 0;
            PARSE_OPTION_KEYWORD(3, option, err);
            EXPECT_EQ(REQUESTED_STATUS_CHAR, status) << option;
        }
    }
    ERROR_UNIT = 0;
    MESSAGE_LANGUAGE = 1;
    CURRENT_ROUTINE = "TQGIO";
    int32_t err = 0;
    PARSE_OPTION_KEYWORD(5, "IA", err);
    ASSERT_EQ(err, 0);
    PARSE_OPTION_KEYWORD(5, "IA1", err);
    EXPECT_EQ(err, 201);
    // Success leaves err alone, so a 201 kept from the previous call would let the next check pass
    // without a new report.
    err = 0;
    // The same text has just fitted in table 5, so an earlier match must not be reused on the text
    // alone.
    PARSE_OPTION_KEYWORD(6, "IA", err);
    EXPECT_EQ(err, 201);
}

TEST(OptionKeywords, MatchKeywordPrefixCountsAndStops) {
    OPTION_INDEX = 3;
    // Keywords are written as upper and lower case pairs, so three characters take six letters.
    // The call moves the count from 3 to 4; on a match, 4 goes to MATCHED_KEYWORD and the count
    // drops to 0, while a mismatch leaves it at 4.
    MATCH_KEYWORD_PREFIX("cp", "CcPpMm", 3);
    EXPECT_EQ(OPTION_INDEX, 0);
    EXPECT_EQ(MATCHED_KEYWORD, 4);
    OPTION_INDEX = 3;
    MATCH_KEYWORD_PREFIX("cpmx", "CcPpMm", 3);  // longer than the keyword
    EXPECT_EQ(OPTION_INDEX, 4);
    OPTION_INDEX = 0;
    MATCH_KEYWORD_PREFIX("x", "", 0);  // a reserved position only counts
    EXPECT_EQ(OPTION_INDEX, 1);
}

TEST(OptionKeywords, SignificantLength) {
    EXPECT_EQ(significant_length("LIST"), 4);
    EXPECT_EQ(significant_length("LIST  X"), 4);
    EXPECT_EQ(significant_length(" "), 1);
    EXPECT_EQ(significant_length("   "), 1);
    // Leading blanks count, and the length ends at the first blank after a nonblank character:
    // here the blank and the A, giving 2.
    EXPECT_EQ(significant_length(" A B"), 2);
    EXPECT_EQ(significant_length(""), 1);
}
