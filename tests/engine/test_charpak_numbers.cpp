// Character package: numbers as text on request.
#include "charpak.hpp"
#include "test_charpak_fields.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace thermocore;
using namespace charpak_test;

// Checks numbers written as text under a short request string that selects the form and the
// digits. The request is itself a field the calls may rewrite, for instance to upper case, so the
// tables give its expected state afterwards as well. The first test covers real numbers placed at
// a position in a longer text; the second covers integers, alignment on a column and output fields
// too narrow for the number.
TEST(charpak_numbers, RealTextOnRequest) {
    struct text_case {
        std::string request;
        double x;
        std::string text;
        std::string request_after;
    };
    // A minus sign asks for significant digits: "-2" turns 123.4 into 120 but keeps 0.012. With
    // "E" it also moves the point, from 0.12E+03 to 1.2E+02.
    for (auto c : std::vector<text_case>{
             {"F2", 3.14, "3.14", "F2"},
             {"f1", 2.76, "2.8", "F1"},
             {"F", 2.7, "3", "F"},       // the write rounds
             {"I", 2.7, "3", "I"},
             {"I1", 2.7, "2", "I1"},     // written as 2.7, then cut
             {"I", 0.7, "0", "I"},
             {"I", -0.7, "0", "I"},
             {"F2", -0.5, "-0.50", "F2"},
             {"F2", -0.004, "-0.00", "F2"},
             {"F2", 0.25, "0.25", "F2"},
             {"1F2", 0.5, "0.500000000000", "1F2"},  // the first two digits anywhere
             {"F123", 0.5, "0.500000000000", "F123"},
             {"-2", 123.4, "120", "-2"},
             {"-2", 0.012, "0.012", "-2"},
             {"-", 7.3, "7", "-"},
             {"-3", -2.71828, "-2.72", "-3"},
             {"  ", 2.5, "3", "  "},
             {"E2", 123.4, "0.12E+03", "E2"},
             {"e-2", 123.4, "1.2E+02", "E-2"},
             {"E2", -123.4, "-0.12E+03", "E2"},
             {"E", 0.0, "0.0E+00", "E"},
             {"IE", 2.7, "3", "IE"},     // "I" wins over "E"
         }) {
        std::string text(12, '~');
        FORMAT_REAL_TEXT(1, c.x, field(c.request), field(text));
        // Positions after the number must keep their "~". The min stops the unsigned subtraction
        // from wrapping for the 14-character results, which are then cut to 12.
        const std::string expected = c.text + std::string(12 - std::min<size_t>(12, c.text.size()), '~');
        EXPECT_EQ(text, expected.substr(0, 12)) << c.request << " " << c.x;
        EXPECT_EQ(c.request, c.request_after);
    }

    std::string request = "F3";
    // Position 0 acts as 1, position 11 leaves room for "1." only, and 13 lies past the end, so
    // nothing is written.
    for (auto [position, after] : std::vector<std::pair<int32_t, std::string>>{
             {5, "abcd1.500jkl"}, {0, "1.500fghijkl"}, {11, "abcdefghij1."}, {13, "abcdefghijkl"}}) {
        std::string text = "abcdefghijkl";
        FORMAT_REAL_TEXT(position, 1.5, field(request), field(text));
        EXPECT_EQ(text, after) << position;
    }
    std::string text = "abcdef";
    request = "F1";
    // 0.25 is exact in binary and thus a true tie; it must round up to 0.3, not to the even 0.2.
    FORMAT_SINGLE_TEXT(2, 0.25f, field(request), field(text));
    EXPECT_EQ(text, "a0.3ef");
}

TEST(charpak_numbers, IntegerAlignedAndNarrowFields) {
    struct int_case {
        std::string request;
        int32_t x;
        std::string text;
        std::string request_after;
    };
    // "E" has no effect on an integer, while a bare "2" adds two decimals. "IE" comes back
    // reordered as "EI", unlike in the real-number table.
    for (auto c : std::vector<int_case>{
             {"E", 123, "123", "E"},
             {"2", 7, "7.00", "2"},
             {"IE", 5, "5", "EI"},
             {"f", -42, "-42", "F"},
             {"I", 0, "0", "I"},
         }) {
        std::string text(8, ' ');
        FORMAT_INTEGER_TEXT(1, c.x, field(c.request), field(text));
        EXPECT_EQ(text, c.text + std::string(8 - c.text.size(), ' ')) << c.request << " " << c.x;
        EXPECT_EQ(c.request, c.request_after);
    }

    struct aligned_case {
        int32_t column;
        std::string request;
        double x;
        std::string text;
    };
    // The column fixes the decimal point, or the last digit if there is none: 3.14 at 10 starts in
    // column 9. At column 1 the text cannot start early enough, so it begins at 1; at 14 the
    // decimals are cut.
    for (auto c : std::vector<aligned_case>{
             {10, "F2", 3.14, "........3.14.."},
             {10, "I", 42, "........42...."},
             {1, "F2", 123.45, "123.45........"},
             {14, "F2", 123.45, "..........123."},
         }) {
        std::string text(14, '.');
        FORMAT_REAL_ALIGNED(c.column, c.x, field(c.request), field(text));
        EXPECT_EQ(text, c.text) << c.column << " " << c.request;
    }

    // Narrow output fields: asterisks of an overflow pass through the sign
    // step; the exponent form keeps at least one decimal.
    std::string request = "F";
    std::string out = "xxxx";
    FORMAT_FIXED_NUMBER(-123456.0, field(request), field(out));
    EXPECT_EQ(out, "-***");
    // Refilled so that leftover x characters would show: this call blanks the rest of its field.
    out = "xxxx";
    FORMAT_FIXED_NUMBER(0.0, field(request), field(out));
    EXPECT_EQ(out, "0   ");
    request = "E2";
    out = std::string(8, 'x');
    // The same request gives 0.12E+03 in the 12-character field above, but a field of 8 gets one
    // decimal and a trailing blank.
    FORMAT_SCIENTIFIC_NUMBER(123.4, field(request), field(out));
    EXPECT_EQ(out, "0.1E+03 ");
    std::string one = "x";
    request = "I";
    FORMAT_FIXED_NUMBER(0.5, field(request), field(one));
    EXPECT_EQ(one, "0");
}
