// Character package: format texts, formatted transfer, rounding, exponents,
// tokens and values read from text.
#include "charpak.hpp"
#include "test_charpak_fields.hpp"
#include "unitio/unitio.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace thermocore;
using namespace charpak_test;

// Runs the character-package routines over tables of inputs and compares the status, the text
// field at its full width and the moved scan position with the expected ones. Fields are spans
// over std::string storage, so a routine writes in place and the string keeps its length; in
// several tests ## on both sides of the span shows a write outside it. Status variables mostly
// start at values such as -9 or 99 that their rows do not expect, so a call that leaves status
// alone is noticed. The token tests pass one position through successive calls, because a call
// continues where the one before it stopped.
TEST(charpak_format, BuildFormatSpec) {
    struct build_case {
        std::string type;
        int32_t width, decimals;
        size_t format_length;
        std::string format_after;  // the whole format field
        int32_t status;
        std::string type_after;
    };
    const std::string old5 = "xxxxx";
    // The row is copied because the call changes c.type. The rows fix the limits too: (F10.3) just
    // fills a field of 7, while (F35.3) needs 7 characters where only 5 exist and gives status 2.
    for (auto c : std::vector<build_case>{
             {"F", 10, 3, 12, "(F10.3)", 0, "F"},
             {"i", 5, 0, 12, "(I5)", 0, "I"},
             {"  ", 8, 2, 12, "(F8.2)", 0, "F "},
             {"", 8, 2, 12, "(F8.2)", 0, ""},
             {"1pe ", 12, 5, 12, "(1PE12.5)", 0, "1PE "},
             {"ei", 12, 5, 12, "(EI12)", 0, "EI"},  // any I selects the integer form
             {"F", 123456, 3, 12, "(F*****.3)", 0, "F"},
             {"F", -5, 0, 12, "(F-5.0)", 0, "F"},
             {"F", 10, 3, 7, "(F10.3)", 0, "F"},
             {"F", 35, 3, 5, old5, 2, "F"},  // too long: the field keeps its text
             {"FFFFFFFFFFFFF", 1, 1, 30, padded(old5, 30), unitio::ERR_RECORD_OVERFLOW,
              "FFFFFFFFFFFFF"},
         }) {
        // Rows that expect a refusal start from xxxxx, so the comparison shows that the old text
        // is kept. The others start full of question marks, so the blanks after the text must have
        // been written too: (I5) in a field of 12 has to replace the other 8 marks.
        std::string format = c.format_after == old5 || c.status != 0 ? padded(old5, c.format_length)
                                                                      : std::string(c.format_length, '?');
        int32_t status = -9;
        BUILD_FORMAT_SPEC(field(c.type), c.width, c.decimals, field(format), status);
        EXPECT_EQ(status, c.status) << c.type;
        EXPECT_EQ(format, padded(c.format_after, c.format_length)) << c.type;
        EXPECT_EQ(c.type, c.type_after);
    }
}

TEST(charpak_format, WriteAndReadOneValue) {
    int32_t status = -9;
    std::string text = "##abcdefghij##";
    // Covers the 10 letters between the guards. The span points into the storage of text, so the
    // resets below assign 14 characters again; a longer text could move the storage and leave f
    // pointing at the old one.
    std::span<char> f(text.data() + 2, 10);

    // I5 fills positions 3 to 7 with three blanks and 42. The letters before the position stay,
    // and the rest of the field, here h, i and j, is blanked.
    WRITE_INTEGER_WITH_FORMAT(42, 3, "(I5)", f, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text, "##ab   42   ##");

    for (int32_t position : {8, 11, 0, -3}) {  // no room, or outside the field
        text = "##abcdefghij##";
        WRITE_INTEGER_WITH_FORMAT(42, position, "(I5)", f, status);
        EXPECT_GT(status, 0) << position;
        // Only the guards are compared, so what a refused write leaves inside the field is not
        // fixed here. Position 8, for example, has 3 characters left for a number of width 5.
        EXPECT_EQ(text.substr(0, 2) + text.substr(12), "####") << position;
    }

    text = "##abcdefghij##";
    // The free format is recognised with blanks after it, and it puts one blank before the number:
    // 1.5 at position 2 fills positions 2 to 5 and keeps the a in front.
    WRITE_VALUE_INTO_TEXT(1.5, 2, "(*)   ", f, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text, "##a 1.5     ##");
    WRITE_INTEGER_INTO_TEXT(-7, 1, "(*)", f, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(text, "## -7       ##");
    WRITE_INTEGER_INTO_TEXT(7, 1, "(I3)", f, status);
    EXPECT_EQ(text, "##  7       ##");
    // "(*)" not at the first position is an ordinary (here invalid) format.
    WRITE_VALUE_INTO_TEXT(1.5, 1, " (*)", f, status);
    EXPECT_GT(status, 0);
    WRITE_VALUE_WITH_FORMAT(2.25, 1, "(F6.2)", f, status);
    EXPECT_EQ(text, "##  2.25    ##");
    // Writes over the result of the call before it, so the order of these calls matters: positions
    // 1 to 4 keep the blanks and the 2. of 2.25, and the 25 behind them is replaced.
    WRITE_SINGLE_WITH_FORMAT(0.5f, 5, "(F4.1)", f, status);
    EXPECT_EQ(text, "##  2. 0.5  ##");

    double d = -1;
    // The format width of 9 is larger than the 7 characters given, and the decimal point in the
    // text overrides the 0 decimals of the format.
    READ_VALUE_WITH_FORMAT("(F9.0)", "  2.5E3", d, status);
    EXPECT_EQ(status, 0);
    EXPECT_DOUBLE_EQ(d, 2500.0);
    float s = -1;
    READ_SINGLE_WITH_FORMAT("(F4.0)", "1.25", s, status);
    EXPECT_EQ(status, 0);
    EXPECT_FLOAT_EQ(s, 1.25f);
    int32_t i = -1;
    // An integer format does not accept a decimal point, and the failed read must leave the
    // variable at its old value.
    READ_INTEGER_WITH_FORMAT("(I4)", "12.0", i, status);
    EXPECT_GT(status, 0);
    EXPECT_EQ(i, -1);
}

TEST(charpak_format, RoundToDigits) {
    struct round_case {
        double x;
        int32_t n;
        double y;
    };
    // Halves go away from zero, and a negative digit count rounds to the left of the point: 250
    // with -2 becomes 300. The last row is above 2 to the power 53, where doubles are 2 apart, so
    // scaling must not lose the value.
    for (const auto& c : std::vector<round_case>{
             {0.125, 2, 0.13},
             {-2.5, 0, -3.0},
             {250.0, -2, 300.0},
             {1.005, 2, 1.0},  // 1.005 * 100 lies just below 100.5
             {-0.0049, 2, -0.0},
             {9007199254740993.0, 0, 9007199254740993.0},
         }) {
        double y = 99;
        ROUND_TO_DIGITS(c.x, c.n, y);
        // The comparison allows 4 units in the last place and takes 0.0 and -0.0 as equal, so the
        // sign of a zero result is not tested.
        EXPECT_DOUBLE_EQ(y, c.y) << c.x << " to " << c.n;
    }
    float y = 0;
    ROUND_TO_DIGITS_SINGLE(2.345f, 1, y);
    EXPECT_FLOAT_EQ(y, 2.3f);
}

TEST(charpak_format, DecimalExponent) {
    struct exponent_case {
        double x;
        int32_t e;
    };
    // The exponent is that of the number rounded to two significant digits: 9.96 becomes 10 and
    // gives 1, while 9.94 becomes 9.9 and gives 0. In the same way the integer 996 gives 3 and
    // -950 gives 2. Zero gives 0.
    for (const auto& c : std::vector<exponent_case>{
             {1.2e5, 5}, {-0.001234, -3}, {1.0e100, 100}, {1.0e-100, -100}, {9.96, 1},
             {9.94, 0}, {0.0, 0}, {-1.0, 0}, {1e-5, -5},
         }) {
        EXPECT_EQ(FIND_DECIMAL_EXPONENT(c.x), c.e) << c.x;
    }
    EXPECT_EQ(FIND_DECIMAL_EXPONENT_INTEGER(0), 0);
    EXPECT_EQ(FIND_DECIMAL_EXPONENT_INTEGER(-950), 2);
    EXPECT_EQ(FIND_DECIMAL_EXPONENT_INTEGER(996), 3);
    EXPECT_EQ(FIND_DECIMAL_EXPONENT_SINGLE(0.05f), -2);

    for (double bad : {std::numeric_limits<double>::infinity(), std::nan("")}) {
        // Capturing has to start before the call, since the warning goes to standard output. Until
        // it ends, failure text from the check in between is captured as well.
        testing::internal::CaptureStdout();
        EXPECT_EQ(FIND_DECIMAL_EXPONENT(bad), 0);
        const std::string out = testing::internal::GetCapturedStdout();
        const std::string_view head = " <VIdoV> WARNING: Unable to compute exponent for  ";
        EXPECT_EQ(out.rfind(head, 0), 0u) << out;
        // The size fixes the rest of the line: 12 characters for the value and 2 for the line end,
        // with nothing printed after them.
        EXPECT_EQ(out.size(), head.size() + 12 + 2) << out;  // one line ended by CR LF
    }
}

TEST(charpak_tokens, NextToken) {
    struct step {
        std::string token;
        // Status 0 is a token with text left, and the position is then that of the delimiter
        // behind it; -1 is a token that ends the text, and the position returns to 1; 1 means that
        // no proper token was left.
        int32_t status, position;
    };
    struct scan_case {
        const char* what;
        std::string delimiters, text;
        int32_t start;
        size_t token_width;
        std::vector<step> steps;
    };
    for (const auto& c : std::vector<scan_case>{
             {"comma", ",", "a,b", 1, 4, {{"a", 0, 2}, {"b", -1, 1}}},
             {"trailing blanks end the token", " ,=()", "ab   ", 1, 4, {{"ab", 0, 3}, {"", 1, 1}}},
             {"blank not a delimiter", ",", "ab  ", 1, 4, {{"ab  ", -1, 1}}},
             {"runs of delimiters", " ,", "a,, b", 1, 4, {{"a", 0, 2}, {"b", -1, 1}}},
             {"blank inside the set", " ,  ", "a b,c", 1, 4, {{"a", 0, 2}, {"b", 0, 4}, {"c", -1, 1}}},
             {"blank set field is the blank", "   ", "a b", 1, 4, {{"a", 0, 2}, {"b", -1, 1}}},
             {"last position, delimiter", ",", "ab,", 3, 4, {{"", 1, 3}}},
             {"last position, character", ",", "a,b", 3, 4, {{"b", -1, 1}}},
             {"past the end", ",", "a,b", 4, 4, {{"", 1, 1}}},
             {"position below 1", ",", "a,b", -2, 4, {{"a", 0, 2}}},
             {"only delimiters left", ",;", "a,,;", 2, 4, {{";", 1, 1}}},  // gets the last character
             {"token cut to its field", ",", "abcdef,g", 1, 3, {{"abc", 0, 7}}},
             {"empty token field", ",", ",,,", 1, 0, {{"", 1, 1}}},
             {"empty text", ",", "", 1, 4, {{"", 1, 1}}},
             {"empty text, position 0", ",", "", 0, 4, {{"", 1, 1}}},
         }) {
        // Carried through the steps of a case: for a,b the first call leaves 2, and the second
        // starts on that comma, skips it and reads b.
        int32_t position = c.start;
        // Shared by the steps as well, so a short or empty token must blank what the previous one
        // left in the field.
        std::string buf = "##" + std::string(c.token_width, '?') + "##";
        for (const auto& s : c.steps) {
            int32_t status = 99;
            GET_NEXT_TOKEN(c.delimiters, c.text, position, {buf.data() + 2, c.token_width}, status);
            EXPECT_EQ(buf.substr(2, c.token_width), padded(s.token, c.token_width)) << c.what;
            EXPECT_EQ(status, s.status) << c.what;
            EXPECT_EQ(position, s.position) << c.what;
            EXPECT_EQ(buf.substr(0, 2) + buf.substr(2 + c.token_width), "####") << c.what;
        }
    }
}

TEST(charpak_tokens, ReadValues) {
    struct value_step {
        int32_t status;  // 0 read, > 0 a failed read or no token
        double value;    // when read
        int32_t position;
    };
    struct read_case {
        std::string text, delimiters;
        std::vector<value_step> steps;
    };
    // A marker that is only compared with s.status. Such a step accepts any positive status and
    // requires the old value to be kept, as for the T in T=1500.
    const int32_t failed = -100;  // any positive status
    // With \D the blank, comma, equals sign and parentheses separate tokens, as the first two rows
    // show; another text, such as the semicolon, is itself the set of delimiters.
    for (const auto& c : std::vector<read_case>{
             {"T=1500, P = 2.5", "\\D", {{failed, 0, 2}, {0, 1500, 7}, {failed, 0, 10}, {0, 2.5, 1}}},
             {"x(3) = 1.5E2", "\\D", {{failed, 0, 2}, {0, 3, 4}, {0, 150, 1}}},
             {"1;2", ";", {{0, 1, 2}, {0, 2, 1}}},
             {"   ", "\\D", {{1, 0, 1}}},
             {"-4.25e-1 ", "\\D   ", {{0, -0.425, 9}, {1, 0, 9}}},  // "\D" compared blank-padded
         }) {
        int32_t position = 1;
        double value = -77;
        for (const auto& s : c.steps) {
            int32_t status = 99;
            const double before = value;
            READ_TOKEN_VALUE(position, c.text, c.delimiters, value, status);
            if (s.status == failed) {
                EXPECT_GT(status, 0) << c.text;
                EXPECT_EQ(value, before) << c.text;
            } else {
                EXPECT_EQ(status, s.status) << c.text;
                if (s.status == 0) {
                    EXPECT_DOUBLE_EQ(value, s.value) << c.text;
                }
            }
            EXPECT_EQ(position, s.position) << c.text;
        }
    }

    int32_t position = 1, status = 99, i = -1;
    READ_TOKEN_INTEGER(position, "12.0", "\\D", i, status);
    EXPECT_EQ(status, unitio::ERR_BAD_FIELD);
    EXPECT_EQ(i, -1);
    // Set back before each call, because the call before has moved it.
    position = 1;
    READ_TOKEN_INTEGER(position, " 12, 7", "\\D", i, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(i, 12);
    float s = 0;
    position = 1;
    READ_TOKEN_SINGLE(position, "0.5", "\\D", s, status);
    EXPECT_EQ(status, 0);
    EXPECT_FLOAT_EQ(s, 0.5f);

    struct line_case {
        std::string line;
        // 0 is a value read, -1 a line that ends in & without a value, and -2 a line without a
        // value or an &.
        int32_t status;
        double value;
        std::string line_after;
    };
    // Copied because the call blanks the comment from ! onwards in the line itself. The length
    // stays: 3.5 ! c becomes 3.5 and four blanks.
    for (auto c : std::vector<line_case>{
             {"  ! comment only", -2, 0, "                "},
             {"name &", -1, 0, "name &"},
             {"name", -2, 0, "name"},
             {"3.5 ! c", 0, 3.5, "3.5    "},
             {"& ! c", -1, 0, "&    "},
         }) {
        int32_t pos = 1, st = 99;
        double v = -77;
        READ_LINE_VALUE(field(c.line), "\\D", pos, v, st);
        EXPECT_EQ(st, c.status) << c.line_after;
        EXPECT_EQ(c.line, c.line_after);
        EXPECT_DOUBLE_EQ(v, c.status == 0 ? c.value : -77) << c.line_after;
    }
}

TEST(charpak_tokens, FieldsAfterKeyAndReversedWords) {
    struct key_case {
        int32_t count;
        std::string key, delimiters, text;
        size_t width;
        std::string output;  // "?" marks an unchanged output field
        int32_t status;
    };
    const std::string text = "TEMPERATURE 300 400 500";
    // The key may be the beginning of a longer word, whose rest is skipped: TEMP finds
    // TEMPERATURE. Status 2 means fewer fields than asked for, 1 a missing key with a blanked
    // output, and 3 an output cut to its width.
    for (const auto& c : std::vector<key_case>{
             {2, "TEMP", " ", text, 20, "300 400", 0},
             {4, "TEMP", " ", text, 20, "300 400 500", 2},
             {1, "VOL", " ", text, 20, "", 1},
             // a second delimiter after a field puts a blank before the next separator
             {3, "TEMP", " ", "TEMP 300  400 500", 20, "300 400  500", 0},
             {3, "TEMP", ", ", "TEMP 300,,400,500", 20, "300,400 ,500", 0},
             {2, "TEMP", " ", "TEMPERATURE", 20, "?", 5},          // nothing after the key
             {0, "TEMP", " ", text, 20, "?", 5},
             {3, "TEMP", " ", text, 6, "300 40", 3},
             {2, "TEMP", " ", "TEMP 300   ", 20, "300", 2},
         }) {
        std::string out = "##" + std::string(c.width, '?') + "##";
        // Also the status expected in the rows marked with a question mark, so these show that the
        // call writes neither the status nor the output.
        int32_t status = 5;
        GET_FIELDS_AFTER_KEY(c.count, c.key, c.delimiters, c.text, {out.data() + 2, c.width}, status);
        EXPECT_EQ(status, c.status) << c.key << " in " << c.text << " count " << c.count;
        const std::string expected = c.output == "?" ? std::string(c.width, '?') : padded(c.output, c.width);
        EXPECT_EQ(out, "##" + expected + "##") << c.key << " in " << c.text << " count " << c.count;
    }

    for (auto [before, after] : std::vector<std::pair<std::string, std::string>>{
             {"ab cd, ef.", "ba dc, fe."},
             {"ab ba", "ab ba"},  // the second word is found at the start and turned back
             {"  x  ", "  x  "},
             {"", ""},
             {"one", "eno"},
         }) {
        // The letters turn around within each word, while blanks, commas and dots keep their
        // places: cd, becomes dc, and not ,dc.
        REVERSE_WORDS(field(before));
        EXPECT_EQ(before, after);
    }
}
