// Numbered-unit record I/O: formatted output, fixed-column and free-format
// input, framed and stream binary files, the unit table.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "unitio/format.hpp"

using namespace thermocore::unitio;
namespace fs = std::filesystem;

namespace {

// Fills the buffer with '#' first, so a column that the write leaves untouched shows up in the
// result. Trailing blanks are stripped, so a case in which they matter has to write something
// after them, such as the "|" items below.
std::string write_one(std::string_view fmt, OutList items, int* status = nullptr, std::size_t width = 80) {
    std::string buf(width, '#');
    int st = write_internal(std::span<char>(buf.data(), buf.size()), fmt, items);
    if (status) *status = st;
    while (!buf.empty() && buf.back() == ' ') buf.pop_back();
    return buf;
}

// Gives each test a directory of its own and disconnects the units afterwards. Units live in a
// table outside the fixture, so a connection left open would carry over into the next test.
class UnitioFiles : public ::testing::Test {
protected:
    fs::path dir;
    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so it needs this writable string. The
        // final name is copied into dir after the call.
        std::string tmpl = (fs::temp_directory_path() / "unitio_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir = tmpl;
    }
    void TearDown() override {
        for (int u : {20, 21, 22}) close_unit(u);
        // A test may have put a file on unit 6; closing it gives the unit back to standard output
        // for the tests that follow.
        close_unit(STDOUT_UNIT);
        fs::remove_all(dir);
    }
    std::string path(const char* name) const { return (dir / name).string(); }
    // The stream is closed at the end of the statement, so the bytes are in the file before a unit
    // opens it. The existing content is replaced, and tests use this to give one path several
    // contents.
    static void put_file(const std::string& p, std::string_view bytes) {
        std::ofstream(p, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // Reads raw bytes in binary mode, so comparisons see CR and LF exactly as they were written.
    static std::string get_file(const std::string& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

// Spells out the low byte first, independent of the code under test. Negative lengths come out in
// two's complement: -4 gives FC FF FF FF.
std::string le32(int32_t v) {
    std::string s(4, '\0');
    for (int k = 0; k < 4; ++k) s[static_cast<std::size_t>(k)] = static_cast<char>((static_cast<uint32_t>(v) >> (8 * k)) & 0xFF);
    return s;
}
std::string le64(double d) {
    uint64_t u;
    std::memcpy(&u, &d, 8);
    std::string s(8, '\0');
    for (int k = 0; k < 8; ++k) s[static_cast<std::size_t>(k)] = static_cast<char>((u >> (8 * k)) & 0xFF);
    return s;
}
// Both lengths are given by the caller and not taken from the payload, so the tests can build
// negative lengths, trailers that differ and records that are cut.
std::string frame(std::string_view payload, int32_t lead, int32_t trail) {
    return le32(lead) + std::string(payload) + le32(trail);
}

}  // namespace

// ---------------------------------------------------------------------------
// Output editing

struct RealCase {
    const char* fmt;
    double value;
    // Holds the field at its full width, trailing blanks included, so the table shows what the
    // descriptor produces. The test strips those blanks before it compares.
    const char* text;
};

// Covers rounding, scale factors and fields that are too narrow. The tie in the table is a real
// one, since 0.125 is exact in binary: F5.2 gives 0.13. A carry may widen the number, as when
// 9.996 becomes 10.00 in F6.2.
TEST(UnitioWrite, RealDescriptors) {
    const double inf = std::numeric_limits<double>::infinity();
    // An E field gives up its leading zero before it overflows. With five digits -1234.5 needs 12
    // columns, or 11 as -.12345E+04, so E10.5 can show only stars. In a G field the choice of form
    // comes after rounding: 999999999.6 at nine digits becomes 1E9, which no longer fits the fixed
    // form.
    const RealCase cases[] = {
        {"(F10.3)", 3.14159, "     3.142"},
        {"(F7.2)", 0.5, "   0.50"},
        {"(F4.3)", 0.5, ".500"},            // optional zero dropped to fit
        {"(F5.2)", -0.001, "-0.00"},
        {"(F5.2)", 0.006, " 0.01"},
        {"(F5.2)", 0.125, " 0.13"},         // halves away from zero
        {"(F5.0)", 12.3, "  12."},
        {"(F6.2)", 9.996, " 10.00"},
        {"(F4.1)", 123.4, "****"},
        {"(F15.8)", 15.9994, "    15.99940000"},
        {"(F7.2)", -1.0, "  -1.00"},
        {"(1P,F6.2)", 1.5, " 15.00"},       // scale factor multiplies F output
        {"(E12.5)", 1234.5, " 0.12345E+04"},
        {"(E12.5)", -1234.5, "-0.12345E+04"},
        {"(E11.5)", -1234.5, "-.12345E+04"},
        {"(E10.5)", -1234.5, "**********"},
        {"(E12.4E3)", 1.5e-7, " 0.1500E-006"},
        {"(E10.3)", 1e100, " 0.100+101"},   // three-digit exponent without the letter
        {"(E10.3)", 1e-100, " 0.100E-99"},
        {"(E10.3)", 0.0, " 0.000E+00"},
        {"(D10.3)", 2.5, " 0.250D+01"},
        {"(1PE12.5)", 1234.5, " 1.23450E+03"},
        {"(1P,E8.1)", 1.2e5, " 1.2E+05"},
        {"(1P,E8.1)", 9.96, " 1.0E+01"},
        {"(1P,E8.1)", 1e100, " 1.0+100"},
        {"(1P,E8.1)", 1e-100, " 1.0-100"},
        {"(1P,E8.1)", inf, "Infinity"},
        {"(F5.1)", -inf, " -Inf"},
        {"(F5.1)", std::nan(""), "  NaN"},
        // Gw.d: fixed notation and four blanks, or exponent form.
        {"(G15.9)", 0.0, " 0.00000000    "},
        {"(G15.9)", 298.15, " 298.150000    "},
        {"(G15.9)", 0.1, "0.100000000    "},
        {"(G15.9)", 123456789.0, " 123456789.    "},
        {"(G15.9)", 0.05, "0.500000000E-01"},
        {"(G15.9)", -0.05, "-.500000000E-01"},
        {"(G15.9)", 1e9, "0.100000000E+10"},
        {"(G15.9)", 999999999.6, "0.100000000E+10"},  // rounding moves it out of fixed range
        {"(G12.6)", -21.741391, "-21.7414    "},
        {"(G12.6)", 0.47346994e-3, "0.473470E-03"},
        {"(1P,G12.5)", 2.5, "  2.5000    "},       // scale ignored in fixed branch
        {"(1P,G12.5)", 2.5e7, " 2.50000E+07"},
    };
    for (const RealCase& c : cases) {
        // A start value that is not a status used here, so the check for 0 proves that the write
        // set it.
        int st = -99;
        std::string got = write_one(c.fmt, {c.value}, &st);
        EXPECT_EQ(st, 0) << c.fmt << " " << c.value;
        // Compare with the trailing blanks the field really holds.
        std::string want = c.text;
        while (!want.empty() && want.back() == ' ') want.pop_back();
        EXPECT_EQ(got, want) << c.fmt << " " << c.value;
    }
}

TEST(UnitioWrite, FieldWidthIsExact) {
    // Trailing blanks of Gw.d belong to the field: a following item starts after them.
    EXPECT_EQ(write_one("(G15.9,A)", {298.15, "|"}), " 298.150000    |");
    // The columns add up as 1 blank from 1X, 11 characters and 4 blanks from G15.9, then 7 columns
    // from F7.2. That puts six blanks between the two numbers.
    EXPECT_EQ(write_one("(1X,G15.9,F7.2)", {-386.2025, 99.0}), " -386.202500      99.00");
}

// Text is set to the right in a wider field but keeps its leftmost characters in a narrower one.
// I5.3 asks for at least three digits, so 7 becomes 007, while I3.0 writes a zero as blanks.
// Literals after the last item are still written, up to the next data descriptor.
TEST(UnitioWrite, IntegersTextAndControl) {
    struct Case {
        const char* fmt;
        std::vector<OutItem> items;
        const char* text;
    };
    const Case cases[] = {
        {"(I5)", {42}, "   42"},
        {"(I5)", {-42}, "  -42"},
        {"(I3)", {12345}, "***"},
        {"(I2)", {-10}, "**"},
        {"(I5.3)", {7}, "  007"},
        {"(I3.0,A)", {0, "|"}, "   |"},
        {"(G12.6)", {7}, "           7"},
        {"(A5)", {"ab"}, "   ab"},
        {"(A2)", {"abcd"}, "ab"},
        {"(A,A)", {"xy", "z"}, "xyz"},
        {"(I2,3X,I2)", {1, 2}, " 1    2"},
        {"(TR2,A)", {"x"}, "  x"},
        {"('a=',I3,'!')", {5}, "a=  5!"},
        {"(\"it's\",1X,'say ''hi''')", {}, "it's say 'hi'"},
        {"(I3,' mol',I3)", {1}, "  1 mol"},  // stops at the data descriptor without an item
        {"(I4.4,5(A1,I2.2))", {2024, "/", 5, "/", 9, " ", 7, ":", 3, ":", 0}, "2024/05/09 07:03:00"},
        {"(2(I2,','),I2)", {1, 2, 3}, " 1, 2, 3"},
        {"( 1 x , i 2 )", {5}, "  5"},        // blanks and case do not matter
    };
    for (const Case& c : cases) {
        int st = -99;
        EXPECT_EQ(write_one(c.fmt, OutList(c.items.data(), c.items.size()), &st), c.text) << c.fmt;
        EXPECT_EQ(st, 0) << c.fmt;
    }
    const int32_t ints[] = {1, 2, 3};
    const double reals[] = {0.5, 1.5};
    // An item can stand for a whole array. The two items here supply five values, which the
    // repeated descriptors take one at a time.
    EXPECT_EQ(write_one("(3I3,2F5.1)", {OutItem::ints(ints, 3), OutItem::reals(reals, 2)}), "  1  2  3  0.5  1.5");
}

// Item types are strict in both directions: an integer descriptor refuses a real, and a real
// descriptor refuses an integer. A format without a data descriptor is an error as soon as there
// is an item, since repeating it would never use the item up. The slash fails because an internal
// write has one record.
TEST(UnitioWrite, ErrorsAreReported) {
    struct Case {
        const char* fmt;
        std::vector<OutItem> items;
        int status;
    };
    const Case cases[] = {
        {"I5", {1}, ERR_FORMAT},           {"(F*****.3)", {1.0}, ERR_FORMAT}, {"(EI5)", {1.0}, ERR_FORMAT},
        {"(F35.-3)", {1.0}, ERR_FORMAT},   {"(I5", {1}, ERR_FORMAT},          {"(Q5)", {1}, ERR_FORMAT},
        {"('abc)", {}, ERR_FORMAT},        {"(0I5)", {1}, ERR_FORMAT},        {"(I5.6)", {1}, ERR_FORMAT},
        {"(I5)x", {1}, ERR_FORMAT},        {"(I5)", {1.5}, ERR_ITEM_TYPE},    {"(F5.1)", {1}, ERR_ITEM_TYPE},
        {"(A)", {1}, ERR_ITEM_TYPE},       {"(I5)", {"x"}, ERR_ITEM_TYPE},    {"('x')", {1}, ERR_FORMAT},
        {"(4P,E10.2)", {1.0}, ERR_FORMAT},  // scale factor the mantissa cannot hold
        {"(I2/I2)", {1, 2}, ERR_RECORD_OVERFLOW},
        {"(1000(1000(1000('x'))))", {}, ERR_RECORD_OVERFLOW},  // runaway repeats stop
    };
    for (const Case& c : cases) {
        // Starts at 0, the success value, so an error that is not reported fails the comparison.
        int st = 0;
        write_one(c.fmt, OutList(c.items.data(), c.items.size()), &st);
        EXPECT_EQ(st, c.status) << c.fmt;
    }
}

TEST(UnitioWrite, InternalWriteFillsAndGuardsItsBuffer) {
    char text[] = "abcdefghij";
    // The span covers the last eight characters. The number takes five of them, the other three
    // become blank, and "ab" in front of the span stays as it was.
    ASSERT_EQ(write_internal(std::span<char>(text + 2, 8), "(I5)", {42}), 0);
    EXPECT_EQ(std::string(text, 10), "ab   42   ");
    std::memcpy(text, "abcdefghij", 10);
    // Five columns do not fit into three characters. The write must then leave the buffer alone
    // and not store a part of the field, which the comparison with the old text checks.
    EXPECT_EQ(write_internal(std::span<char>(text + 7, 3), "(I5)", {42}), ERR_RECORD_OVERFLOW);
    EXPECT_EQ(std::string(text, 10), "abcdefghij");
    // A parsed format can be reused.
    const Format f("(F6.2)");
    ASSERT_TRUE(f.valid());
    char out[6];
    for (double v : {1.0, 2.5}) {
        ASSERT_EQ(write_internal(out, f, {v}), 0);
        EXPECT_EQ(std::string(out, 6), v == 1.0 ? "  1.00" : "  2.50");
    }
}

// Each value gets one leading blank and as few digits as identify it. That makes 0.1f a case of
// its own: converted to double and printed with double's digits it would be about 0.10000000149,
// not 0.1.
TEST(UnitioWrite, ListDirectedWrite) {
    struct Case {
        std::vector<OutItem> items;
        const char* text;
    };
    const Case cases[] = {
        {{42}, " 42"},          {{-7}, " -7"},         {{1.5}, " 1.5"},       {{100.0}, " 100.0"},
        {{0.1}, " 0.1"},        {{0.001}, " 0.001"},   {{1e-5}, " 1.0E-05"},  {{-1e100}, " -1.0E+100"},
        {{0.0}, " 0.0"},        {{"abc"}, " abc"},     {{1, 2.5}, " 1 2.5"},  {{0.1f}, " 0.1"},
    };
    for (const Case& c : cases) {
        std::string buf(20, '#');
        ASSERT_EQ(write_list_internal(std::span<char>(buf.data(), buf.size()), OutList(c.items.data(), c.items.size())), 0) << c.text;
        while (buf.back() == ' ') buf.pop_back();
        EXPECT_EQ(buf, c.text);
    }
    // The value 123 needs four columns, the leading blank and three digits.
    char small[2];
    EXPECT_EQ(write_list_internal(small, {123}), ERR_RECORD_OVERFLOW);
}

// ---------------------------------------------------------------------------
// Fixed-column input

TEST(UnitioFixedRead, NumericFields) {
    struct Case {
        const char* fmt;
        const char* text;
        double value;
        int status;
    };
    const Case cases[] = {
        {"(F8.3)", "   12345", 12.345, 0},     // implied decimals
        {"(F8.3)", "     1.5", 1.5, 0},
        {"(F8.3)", "        ", 0.0, 0},        // all blank
        {"(F8.3)", "", 0.0, 0},                // short record reads as blanks
        {"(F10.2)", "1.5E2", 150.0, 0},
        {"(F10.2)", "1.5D+2", 150.0, 0},
        {"(F10.0)", "15-1", 1.5, 0},           // exponent after a bare sign
        {"(F10.2)", "15-1", 0.015, 0},
        {"(F8.3)", " 1 2 . 5", 12.5, 0},        // blanks ignored
        {"(E15.5)", " -.53611800E-07", -0.536118e-7, 0},
        {"(G14.6)", "  0.473470E-03", 0.47347e-3, 0},
        {"(1P,F10.0)", "15", 1.5, 0},          // scale factor divides input without exponent
        {"(1P,F10.0)", "15E0", 15.0, 0},
        {"(2X,F3.0)", "xx1.5", 1.5, 0},
        {"(TR2,F3.0)", "xx1.5", 1.5, 0},
        {"(F5.1)", "abc", -1.0, ERR_BAD_FIELD},
        {"(F5.1)", "1..2", -1.0, ERR_BAD_FIELD},
        {"(F5.1)", "1.5E", -1.0, ERR_BAD_FIELD},
        {"(F5.1)", "-", -1.0, ERR_BAD_FIELD},
        {"(F9.1)", "1E999", -1.0, ERR_BAD_FIELD},
        {"(F5.1)", "  inf", -1.0, ERR_BAD_FIELD},
        {"(F5.1)", "'a'", -1.0, ERR_BAD_FIELD},
    };
    for (const Case& c : cases) {
        // The start value is also the value expected in the failing rows, so they check that a bad
        // field leaves the variable unchanged.
        double v = -1.0;
        int st = read_internal(c.text, c.fmt, {&v});
        EXPECT_EQ(st, c.status) << c.fmt << " '" << c.text << "'";
        EXPECT_DOUBLE_EQ(v, c.value) << c.fmt << " '" << c.text << "'";
    }
}

// Blanks inside a number are skipped, so "1 2  " reads as 12. A number too large for 32 bits is a
// bad field and is not wrapped, and an F descriptor with an integer variable is a type error even
// for the text "1".
TEST(UnitioFixedRead, IntegerAndTextFields) {
    struct IntCase {
        const char* fmt;
        const char* text;
        int32_t value;
        int status;
    };
    const IntCase ints[] = {
        {"(I5)", "   12", 12, 0},  {"(I5)", "1 2  ", 12, 0},  {"(I5)", "", 0, 0},
        {"(I3)", " -7", -7, 0},    {"(I5)", "  1.5", -1, ERR_BAD_FIELD},
        {"(I3)", "x", -1, ERR_BAD_FIELD},  {"(I12)", "99999999999", -1, ERR_BAD_FIELD},
        {"(I4)", "1234567", 1234, 0},      // only the field's columns
        {"(F5.1)", "1", -1, ERR_ITEM_TYPE},
    };
    for (const IntCase& c : ints) {
        int32_t v = -1;
        EXPECT_EQ(read_internal(c.text, c.fmt, {&v}), c.status) << c.fmt << " '" << c.text << "'";
        EXPECT_EQ(v, c.value) << c.fmt << " '" << c.text << "'";
    }
    // These arrays get no terminating zero, so the strings below are built with explicit lengths.
    // A descriptor without a width takes the size of the variable, here four characters.
    char three[3], four[4];
    ASSERT_EQ(read_internal("abcde", "(A5)", {three}), 0);
    EXPECT_EQ(std::string(three, 3), "cde");  // rightmost characters of a wider field
    ASSERT_EQ(read_internal("ab", "(A2)", {four}), 0);
    EXPECT_EQ(std::string(four, 4), "ab  ");
    ASSERT_EQ(read_internal("xy", "(A)", {four}), 0);
    EXPECT_EQ(std::string(four, 4), "xy  ");

    // A ternary-exception line: integers and texts in fixed columns.
    int32_t i1, i2, i3, a[3], b[3], last;
    char code[3][5];
    // The pieces match the format: 3 integers of 5 columns, 3 groups of 5 + 5 + 5, and a last
    // integer of 5, which makes 65 columns. A blank more or less in a piece would move all the
    // later fields.
    const std::string line = std::string("    1    2    3") + "K        1    2" + "T3       1    3" +
                             "M        2    3" + "    0";
    ASSERT_EQ(read_internal(line,
                            "(3I5,3(A5,2I5),I5)",
                            {&i1, &i2, &i3, code[0], &a[0], &b[0], code[1], &a[1], &b[1], code[2], &a[2], &b[2], &last}),
              0);
    EXPECT_EQ(i3, 3);
    EXPECT_EQ(std::string(code[1], 5), "T3   ");
    EXPECT_EQ(b[2], 3);
    EXPECT_EQ(last, 0);

    // An internal read holds one record.
    int32_t x = 0, y = 0;
    // The slash asks for a second record, which a string does not have. The first value was stored
    // before that and stays, so callers must expect partly filled variables after STATUS_END.
    EXPECT_EQ(read_internal("  1", "(I3/I3)", {&x, &y}), STATUS_END);
    EXPECT_EQ(x, 1);
    EXPECT_EQ(read_internal("1", "(I5)", {&x}), 0);
    EXPECT_EQ(read_internal("1 2", "(I1,'x',I1)", {&x, &y}), ERR_FORMAT);
}

// ---------------------------------------------------------------------------
// Free-format input

TEST(UnitioListRead, SingleRecordCases) {
    struct Case {
        const char* text;
        int status;
        std::vector<int32_t> want;  // four integers, preset to 9
    };
    const Case cases[] = {
        {"1 2 3 4", 0, {1, 2, 3, 4}},
        {"1,2,3,4", 0, {1, 2, 3, 4}},
        {"  1 , 2 ,3\t4 trailing words", 0, {1, 2, 3, 4}},
        {"1,2,,4", 0, {1, 2, 9, 4}},          // null value keeps the item
        {",2,3,4", 0, {9, 2, 3, 4}},
        {"3*7 8", 0, {7, 7, 7, 8}},
        {"2*,5 6", 0, {9, 9, 5, 6}},         // r* nulls
        {"2* 5 6", 0, {9, 9, 5, 6}},
        {"1 2 / 5 6", 0, {1, 2, 9, 9}},      // slash ends the read
        {"1 2/", 0, {1, 2, 9, 9}},
        {"6*1", 0, {1, 1, 1, 1}},            // surplus repeats are dropped
        {"1 2 3", STATUS_END, {1, 2, 3, 9}}, // the buffer ran out
        {"1 x 3 4", ERR_BAD_FIELD, {1, 9, 9, 9}},
        {"1 2.5 3 4", ERR_BAD_FIELD, {1, 9, 9, 9}},
        {"1 '2' 3 4", ERR_BAD_FIELD, {1, 9, 9, 9}},
        {"0*1 2 3 4", ERR_BAD_FIELD, {9, 9, 9, 9}},
    };
    for (const Case& c : cases) {
        int32_t v[4] = {9, 9, 9, 9};
        EXPECT_EQ(read_list_internal(c.text, {InItem::ints(v, 4)}), c.status) << c.text;
        EXPECT_EQ(std::vector<int32_t>(v, v + 4), c.want) << c.text;
    }
}

TEST(UnitioListRead, RealsAndTexts) {
    double r[5] = {};
    // The last number has an exponent after a bare sign: 1+2 means 1E2, which is 100.
    ASSERT_EQ(read_list_internal("1.5 -.5E-1 2D3 4 1+2", {InItem::reals(r, 5)}), 0);
    EXPECT_DOUBLE_EQ(r[0], 1.5);
    EXPECT_DOUBLE_EQ(r[1], -0.05);
    EXPECT_DOUBLE_EQ(r[2], 2000.0);
    EXPECT_DOUBLE_EQ(r[3], 4.0);
    EXPECT_DOUBLE_EQ(r[4], 100.0);
    EXPECT_EQ(read_list_internal("1.5 nan", {InItem::reals(r, 2)}), ERR_BAD_FIELD);

    char a[6], b[6], c[6], d[6];
    int32_t n = 0;
    // The bare word ends at the comma, so 7 is left for the integer. Texts shorter than six
    // characters are padded with blanks, and longer ones are cut on the right.
    ASSERT_EQ(read_list_internal("'ab c' \"it''s\" 'x''y' bare,7", {a, b, c, d, &n}), 0);
    EXPECT_EQ(std::string(a, 6), "ab c  ");
    EXPECT_EQ(std::string(b, 6), "it''s ");  // only the delimiting quote doubles
    EXPECT_EQ(std::string(c, 6), "x'y   ");
    EXPECT_EQ(std::string(d, 6), "bare  ");
    EXPECT_EQ(n, 7);
    // A repeat count works on quoted text too, so one constant fills both a and b, and c takes the
    // next.
    ASSERT_EQ(read_list_internal("2*'ab', 'toolongtext'", {a, b, c}), 0);
    EXPECT_EQ(std::string(b, 6), "ab    ");
    EXPECT_EQ(std::string(c, 6), "toolon");
    float f = 0;
    ASSERT_EQ(read_list_internal("0.25", {&f}), 0);
    EXPECT_EQ(f, 0.25f);
}

// ---------------------------------------------------------------------------
// Units and files

TEST_F(UnitioFiles, FreeFormatReadsOverRecords) {
    const std::string p = path("list.txt");
    // Each read takes as many records as it needs and drops the rest of the last one, so the three
    // reads below start at "  1  2", at the blank record and at " 'a b' 10". The comma after 7
    // closes that value, and the record end behind it adds no null value.
    put_file(p, "  1  2\r\n  3  rest is a comment\r\n\r\n7,\r\n8/9\r\n 'a b' 10");
    ASSERT_EQ(open_unit(20, p, FileStatus::Old), 0);
    int32_t v[3] = {};
    ASSERT_EQ(read_list(20, {InItem::ints(v, 3)}), 0);
    EXPECT_EQ(v[2], 3);
    // The -5 shows that the slash left the third item alone. The 9 behind the slash is dropped
    // with its record.
    int32_t w[3] = {0, 0, -5};
    ASSERT_EQ(read_list(20, {InItem::ints(w, 3)}), 0);  // blank line skipped, slash stops
    EXPECT_EQ(w[0], 7);
    EXPECT_EQ(w[1], 8);
    EXPECT_EQ(w[2], -5);
    char t[4];
    int32_t n = 0;
    ASSERT_EQ(read_list(20, {t, &n}), 0);  // last line without LF
    EXPECT_EQ(std::string(t, 4), "a b ");
    EXPECT_EQ(n, 10);
    EXPECT_EQ(read_list(20, {&n}), STATUS_END);

    put_file(p, "1 2\n3");
    ASSERT_EQ(open_unit(20, p, FileStatus::Old), 0);  // reopening starts the file again
    // The file holds three numbers for four items. Those found before the end are stored, and the
    // fourth keeps its -1.
    int32_t four[4] = {0, 0, 0, -1};
    EXPECT_EQ(read_list(20, {InItem::ints(four, 4)}), STATUS_END);
    EXPECT_EQ(four[2], 3);
    EXPECT_EQ(four[3], -1);
}

// Formatted reads and whole-record reads share one position in the file, so they can be mixed as
// long as each takes complete records. The lines end in CR LF, and the CR must not show up in the
// texts.
TEST_F(UnitioFiles, FixedColumnReadsAndRecords) {
    const std::string p = path("fixed.txt");
    put_file(p, " Cu                       O\r\n Zr\r\n   12345   7\r\nlast\r");
    ASSERT_EQ(open_unit(20, p, FileStatus::Old), 0);
    char names[5][25];
    ASSERT_EQ(read_formatted(20, "(3A25)", {InItem::texts(&names[0][0], 25, 3, 25)}), 0);
    EXPECT_EQ(std::string(names[0], 25), std::string(" Cu") + std::string(22, ' '));
    EXPECT_EQ(std::string(names[1], 3), " O ");
    EXPECT_EQ(std::string(names[2], 25), std::string(25, ' '));  // short record: blanks
    std::string_view line;
    ASSERT_EQ(read_record(20, line), 0);
    EXPECT_EQ(line, " Zr");
    double x = 0;
    int32_t k = 0;
    ASSERT_EQ(read_formatted(20, "(F8.2,I4)", {&x, &k}), 0);
    // F8.2 covers "   12345", which has no point, so its last two digits are decimals.
    EXPECT_DOUBLE_EQ(x, 123.45);
    EXPECT_EQ(k, 7);
    ASSERT_EQ(read_record(20, line), 0);
    EXPECT_EQ(line, "last");  // CR before the (missing) line end dropped
    EXPECT_EQ(read_record(20, line), STATUS_END);
    EXPECT_EQ(read_formatted(20, "(I5)", {&k}), STATUS_END);

    // Format reversion on input: every third name starts a new record.
    put_file(p, "aaaabbbbcccc\r\nddddeeee\r\n");
    ASSERT_EQ(open_unit(20, p, FileStatus::Old), 0);
    char four[5][4];
    // Five names meet a format for three. After "cccc" the format starts again on the second
    // record and takes the two remaining names there. Without a width each A takes four
    // characters.
    ASSERT_EQ(read_formatted(20, "(3A)", {InItem::texts(&four[0][0], 4, 5, 4)}), 0);
    EXPECT_EQ(std::string(&four[0][0], 20), "aaaabbbbccccddddeeee");
}

// Lines are written with CR LF, while reading accepts a bare LF as well. Files are compared after
// close_unit, when all the records must have reached them.
TEST_F(UnitioFiles, WrittenFilesEndLinesWithCrLf) {
    const std::string p = path("out.txt");
    ASSERT_EQ(open_unit(21, p, FileStatus::Unknown), 0);
    ASSERT_EQ(write_record(21, " hello"), 0);
    const int32_t ints[] = {1, 2, 3, 4, 5};
    // Three numbers fill the first record, then the group is repeated on a new one for 4 and 5.
    ASSERT_EQ(write_formatted(21, "(3(1X,I2))", {OutItem::ints(ints, 5)}), 0);  // reversion: new record
    ASSERT_EQ(write_formatted(21, "(I2/'x',I1)", {1, 2}), 0);
    ASSERT_EQ(write_formatted(21, "(I3,TR5)", {7}), 0);  // a trailing move writes no blanks
    ASSERT_EQ(close_unit(21), 0);
    EXPECT_EQ(get_file(p), " hello\r\n  1  2  3\r\n  4  5\r\n 1\r\nx2\r\n  7\r\n");

    // Writing over an existing file replaces it from its start.
    ASSERT_EQ(open_unit(21, p, FileStatus::Unknown), 0);
    ASSERT_EQ(write_record(21, "new"), 0);
    ASSERT_EQ(close_unit(21), 0);
    EXPECT_EQ(get_file(p), "new\r\n");

    // Writing after reading makes the written record the last one.
    put_file(p, "a\nb\nc\n");
    ASSERT_EQ(open_unit(21, p, FileStatus::Old), 0);
    std::string_view line;
    ASSERT_EQ(read_record(21, line), 0);
    // The position is behind "a", so X takes the place of "b", and "c" is cut off as well. The
    // line that was read keeps its bare LF; the new one gets CR LF.
    ASSERT_EQ(write_record(21, "X"), 0);
    EXPECT_EQ(read_record(21, line), STATUS_END);
    ASSERT_EQ(close_unit(21), 0);
    EXPECT_EQ(get_file(p), "a\nX\r\n");
}

// Goes through the file statuses with one path: Old needs an existing file, New needs a missing
// one, and Replace empties what is there. A blank name fails as an open error, but a negative unit
// number has a status of its own.
TEST_F(UnitioFiles, OpenStatusesAndTheUnitTable) {
    const std::string p = path("f.txt");
    EXPECT_EQ(open_unit(20, p, FileStatus::Old), ERR_OPEN_FAILED);
    EXPECT_FALSE(is_connected(20));
    EXPECT_EQ(open_unit(20, path("missing/f.txt"), FileStatus::Unknown), ERR_OPEN_FAILED);
    EXPECT_EQ(open_unit(20, dir.string(), FileStatus::Old), ERR_OPEN_FAILED);  // a directory
    EXPECT_EQ(open_unit(20, "   ", FileStatus::Unknown), ERR_OPEN_FAILED);
    EXPECT_EQ(open_unit(-1, p, FileStatus::Unknown), ERR_BAD_UNIT);

    ASSERT_EQ(open_unit(20, p + "   ", FileStatus::New), 0);  // trailing blanks are not part of the name
    EXPECT_TRUE(is_connected(20));
    EXPECT_TRUE(fs::exists(p));
    ASSERT_EQ(write_record(20, "one"), 0);
    ASSERT_EQ(close_unit(20), 0);
    EXPECT_FALSE(is_connected(20));
    EXPECT_EQ(close_unit(20), 0);  // closing an unconnected unit does nothing
    EXPECT_EQ(open_unit(20, p, FileStatus::New), ERR_OPEN_FAILED);
    ASSERT_EQ(open_unit(20, p, FileStatus::Replace), 0);
    ASSERT_EQ(close_unit(20), 0);
    EXPECT_EQ(get_file(p), "");

    // Opening a connected unit closes the old connection first.
    put_file(path("a.txt"), "from a\n");
    put_file(path("b.txt"), "from b\n");
    ASSERT_EQ(open_unit(20, path("a.txt"), FileStatus::Old), 0);
    ASSERT_EQ(open_unit(20, path("b.txt"), FileStatus::Old), 0);
    std::string_view line;
    ASSERT_EQ(read_record(20, line), 0);
    EXPECT_EQ(line, "from b");
    // The old connection is closed before the new open is tried, so a failure leaves the unit
    // unconnected and not on b.txt. The read from unit 20 further down relies on this.
    EXPECT_EQ(open_unit(20, path("nope.txt"), FileStatus::Old), ERR_OPEN_FAILED);
    EXPECT_FALSE(is_connected(20));

    // Transfers that do not suit the unit.
    EXPECT_EQ(write_record(22, "x"), ERR_NOT_CONNECTED);
    EXPECT_EQ(read_record(22, line), ERR_NOT_CONNECTED);
    EXPECT_EQ(read_record(STDOUT_UNIT, line), ERR_WRONG_ACCESS);
    // An unformatted unit refuses text transfers in both directions, even a list read with no
    // items. It is a different status from that of a unit that is not connected.
    ASSERT_EQ(open_unit(22, path("bin"), FileStatus::Replace, Form::Unformatted), 0);
    EXPECT_EQ(write_record(22, "x"), ERR_WRONG_ACCESS);
    EXPECT_EQ(read_list(22, {}), ERR_WRONG_ACCESS);
    int32_t i = 0;
    EXPECT_EQ(read_formatted(20, "(I5)", {&i}), ERR_NOT_CONNECTED);
    // The file exists, so it is the combination of formatted records with stream access that makes
    // this open fail.
    EXPECT_EQ(open_unit(20, p, FileStatus::Old, Form::Formatted, Access::Stream), ERR_OPEN_FAILED);
}

TEST_F(UnitioFiles, UnitSixIsStandardOutput) {
    EXPECT_TRUE(is_connected(STDOUT_UNIT));
    // Closing succeeds but has no effect here: unit 6 stays connected to standard output.
    EXPECT_EQ(close_unit(STDOUT_UNIT), 0);
    EXPECT_TRUE(is_connected(STDOUT_UNIT));
    testing::internal::CaptureStdout();
    // The statuses are kept and compared only after the capture has ended. A failure message
    // printed during the capture would otherwise land in the captured text.
    int st1 = write_record(STDOUT_UNIT, " Error number: 101");
    int st2 = write_formatted(STDOUT_UNIT, "(A,':',I4)", {" Error number", 101});
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(st1, 0);
    EXPECT_EQ(st2, 0);
    EXPECT_EQ(out, " Error number: 101\r\n Error number: 101\r\n");

    // A file opened on unit 6 takes its records; closing it restores standard output.
    const std::string p = path("six.txt");
    ASSERT_EQ(open_unit(STDOUT_UNIT, p, FileStatus::Unknown), 0);
    ASSERT_EQ(write_record(STDOUT_UNIT, "to file"), 0);
    ASSERT_EQ(close_unit(STDOUT_UNIT), 0);
    EXPECT_EQ(get_file(p), "to file\r\n");
    testing::internal::CaptureStdout();
    EXPECT_EQ(write_record(STDOUT_UNIT, "back"), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "back\r\n");
    // Closing the file on unit 6 must not close the process's own descriptor 1, which other code
    // in the process also writes to.
    EXPECT_NE(::fcntl(1, F_GETFD), -1);  // descriptor 1 still open
}

// The first record holds three integers, a double and two characters: 12 + 8 + 2 = 22 bytes, the
// length stored on both sides. A write without items still makes a record of two zero lengths, and
// a read without items steps over it.
TEST_F(UnitioFiles, FramedRecordsRoundTrip) {
    const std::string p = path("rec.bin");
    ASSERT_EQ(open_unit(20, p, FileStatus::Replace, Form::Unformatted), 0);
    const int32_t counts[] = {2, 1, 12};
    ASSERT_EQ(write_unformatted(20, {OutItem::ints(counts, 3), 2.5, "ab"}), 0);
    ASSERT_EQ(write_unformatted(20, {}), 0);
    ASSERT_EQ(close_unit(20), 0);
    EXPECT_EQ(get_file(p), frame(le32(2) + le32(1) + le32(12) + le64(2.5) + "ab", 22, 22) + frame("", 0, 0));

    ASSERT_EQ(open_unit(20, p, FileStatus::Old, Form::Unformatted), 0);
    int32_t n[2] = {};
    ASSERT_EQ(read_unformatted(20, {InItem::ints(n, 2)}), 0);  // the rest of the record is skipped
    EXPECT_EQ(n[1], 1);
    ASSERT_EQ(read_unformatted(20, {}), 0);                     // the empty record
    EXPECT_EQ(read_unformatted(20, {&n[0]}), STATUS_END);

    // Raw bytes of a framed file, frames included.
    ASSERT_EQ(open_unit(20, p, FileStatus::Old, Form::Unformatted), 0);
    char head[4];
    // read_bytes does not interpret frames, so the first four bytes it gives are the length 22 and
    // not the first integer.
    ASSERT_EQ(read_bytes(20, head), 0);
    EXPECT_EQ(std::string(head, 4), le32(22));
    std::string_view line;
    EXPECT_EQ(read_record(20, line), ERR_WRONG_ACCESS);
}

// A negative leading length says that another piece of the same record follows; the last piece has
// a positive one. The 17 bytes are split as 4 + 8 + 5. The trailers have either sign, so only
// their size may be compared.
TEST_F(UnitioFiles, FramedRecordPiecesAndDamage) {
    const std::string p = path("pieces.bin");
    const std::string body = le32(7) + le64(-1.25) + "Title";
    // One record in three pieces, in both sign conventions for the trailers.
    put_file(p, frame(body.substr(0, 4), -4, 4) + frame(body.substr(4, 8), -8, -8) + frame(body.substr(12), 5, -5) +
                    frame(le32(99), 4, 4));
    ASSERT_EQ(open_unit(20, p, FileStatus::Old, Form::Unformatted), 0);
    int32_t i = 0;
    double d = 0;
    char t[5];
    ASSERT_EQ(read_unformatted(20, {&i, &d, t}), 0);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(d, -1.25);
    EXPECT_EQ(std::string(t, 5), "Title");
    // Reading 99 proves that the read before used up all three pieces and stopped at the true end
    // of the record.
    ASSERT_EQ(read_unformatted(20, {&i}), 0);
    EXPECT_EQ(i, 99);

    struct Case {
        const char* what;
        std::string bytes;
        int status;
    };
    // The read below asks for 4 + 8 = 12 bytes. A record with intact frames but fewer bytes is
    // short, while lengths that disagree or run past the end of the file are bad frames. The cut
    // header is built with an explicit size because one of its bytes is zero. An empty file is
    // just the end of the data.
    const Case cases[] = {
        {"short record", frame(le32(1), 4, 4), ERR_SHORT_RECORD},
        {"cut payload", le32(12) + le32(1), ERR_BAD_FRAME},
        {"cut trailer", le32(4) + le32(1) + "\x04", ERR_BAD_FRAME},
        {"cut header", std::string("\x04\x00", 2), ERR_BAD_FRAME},
        {"trailer differs", frame(le32(1) + le64(0), 12, 11), ERR_BAD_FRAME},
        {"last piece missing", frame(le32(1), -4, 4), ERR_BAD_FRAME},
        {"huge length", le32(0x7fffffff) + le32(1), ERR_BAD_FRAME},
        {"empty file", "", STATUS_END},
    };
    for (const Case& c : cases) {
        put_file(p, c.bytes);
        ASSERT_EQ(open_unit(20, p, FileStatus::Old, Form::Unformatted), 0);
        // In several cases the bytes for i are there and readable, yet i must keep its -3. Framed
        // reads thus differ from the text reads, which keep the values they stored before an
        // error.
        i = -3;
        d = -3;
        EXPECT_EQ(read_unformatted(20, {&i, &d}), c.status) << c.what;
        EXPECT_EQ(i, -3) << c.what;  // nothing is stored from a failed read
    }
}

// A stream unit has no frames, so items are taken from adjacent bytes. read_bytes and
// read_unformatted advance the same position: the magic uses four bytes, and the next twelve are
// the integer and the double.
TEST_F(UnitioFiles, StreamReadsTakeExactBytes) {
    const std::string p = path("stream.bin");
    put_file(p, "CSTR" + le32(-5) + le64(3.5) + "xyz");
    ASSERT_EQ(open_unit(20, p, FileStatus::Old, Form::Unformatted, Access::Stream), 0);
    char magic[4];
    ASSERT_EQ(read_bytes(20, magic), 0);
    EXPECT_EQ(std::string(magic, 4), "CSTR");
    int32_t i = 0;
    double d = 0;
    ASSERT_EQ(read_unformatted(20, {&i, &d}), 0);
    EXPECT_EQ(i, -5);
    EXPECT_EQ(d, 3.5);
    char four[4];
    EXPECT_EQ(read_bytes(20, four), STATUS_END);  // only three bytes left
    // Asking for no bytes succeeds even where a longer read has just met the end.
    EXPECT_EQ(read_bytes(20, std::span<char>(four, 0)), 0);
    EXPECT_EQ(read_list(20, {&i}), ERR_WRONG_ACCESS);

    ASSERT_EQ(open_unit(21, path("s2.bin"), FileStatus::Replace, Form::Unformatted, Access::Stream), 0);
    ASSERT_EQ(write_unformatted(21, {"CS", 1}), 0);
    ASSERT_EQ(close_unit(21), 0);
    // Two characters and a 4-byte integer make six bytes, with no lengths around them.
    EXPECT_EQ(get_file(path("s2.bin")), "CS" + le32(1));
}

// A real text data-file read with the engine's read forms.
TEST(UnitioDataFile, HeadOfTextDataFile) {
    const fs::path p = fs::path(EQUILIX_SHARED_DIR) / "data" / "CsTe-1.dat";
    if (!fs::exists(p)) GTEST_SKIP() << "shared data-files not available: " << p;
    ASSERT_EQ(open_unit(20, p.string(), FileStatus::Old), 0);
    char title[80];
    ASSERT_EQ(read_formatted(20, "(A80)", {title}), 0);
    EXPECT_EQ(std::string(title, 13), " System Cs-Te");
    int32_t sizes[7] = {};
    ASSERT_EQ(read_list(20, {InItem::ints(sizes, 2)}), 0);  // a read stops early: rest of line ignored
    EXPECT_EQ(sizes[0], 2);
    EXPECT_EQ(sizes[1], 3);
    char names[2][25];
    ASSERT_EQ(read_formatted(20, "(3A25)", {InItem::texts(&names[0][0], 25, 2, 25)}), 0);
    EXPECT_EQ(std::string(names[1], 3), " Te");
    double mass[2] = {};
    ASSERT_EQ(read_list(20, {InItem::reals(mass, 2)}), 0);
    EXPECT_DOUBLE_EQ(mass[0], 132.91);
    int32_t terms[7] = {};
    ASSERT_EQ(read_list(20, {InItem::ints(terms, 7)}), 0);
    EXPECT_EQ(terms[6], 6);
    // This test has no fixture to clean up after it, so it disconnects the unit itself.
    close_unit(20);
}
