// Character package: primitives, editing in place, shifting and placement.
#include "charpak.hpp"
#include "unitio/unitio.hpp"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

using namespace thermocore;

namespace {

// A field with guard characters on both sides, so a test sees any write
// outside the field.
struct guarded {
    // Holds the text between two "##" pairs; edits happen here directly, not in a copy.
    std::string buf;
    // The field width without guards. It stays fixed because edits through a span cannot resize
    // the buffer.
    size_t n;
    explicit guarded(std::string text) : buf("##" + text + "##"), n(text.size()) {}
    // The span points into buf, so it is valid only while this object lives and buf is not
    // reallocated. With an empty text it has length 0 and sits between the guards.
    std::span<char> field() { return {buf.data() + 2, n}; }
    std::string text() const { return buf.substr(2, n); }
    bool guards_intact() const { return buf.substr(0, 2) == "##" && buf.substr(2 + n) == "##"; }
};

struct edit_case {
    const char* what;
    std::string before;
    // Takes the field as a span by value, which still refers to the caller's characters. The
    // tables pass generic lambdas, whose auto parameter becomes this span type.
    std::function<void(std::span<char>)> edit;
    std::string after;
};

// Each case gets a fresh guarded copy, so no edit affects the next case. A failure prints the
// case's label, since all tables share these two checks.
void run_cases(const std::vector<edit_case>& cases) {
    for (const auto& c : cases) {
        guarded g(c.before);
        c.edit(g.field());
        EXPECT_EQ(g.text(), c.after) << c.what;
        EXPECT_TRUE(g.guards_intact()) << c.what << ": wrote outside the field";
    }
}

}  // namespace

TEST(charpak_primitives, PrintableLengthAndSets) {
    // Control characters count as unprintable just like blanks, so nothing is left here. The
    // explicit lengths fix how many bytes are passed, trailing blanks included.
    EXPECT_EQ(PRINTABLE_LENGTH(std::string_view(" \t\x01  ", 5)), 0);
    // A final \xff is not printable and is dropped with the blanks, whereas \xfe in the next check
    // counts.
    EXPECT_EQ(PRINTABLE_LENGTH(std::string_view("ab\xff  ", 5)), 2);
    EXPECT_EQ(PRINTABLE_LENGTH(std::string_view("a\xfe", 2)), 2);
    EXPECT_EQ(PRINTABLE_LENGTH(""), 0);

    struct count_case {
        std::string_view text, set;
        int32_t in_set, matches;
    };
    // In "abca  " the members a, b, a give 3; the trailing blanks are not examined.
    for (const auto& c : std::vector<count_case>{
             {"   ", " ", 1, 1},   // blank text: its first position still counts
             {"   ", "x", 0, 0},
             {"a", "aa", 1, 2},    // a member met twice counts twice only for matches
             {"abca  ", "ab", 3, 3},
             {"", "a", 0, 0},      // empty fields have no position to examine
             {"abc", "", 0, 0},
         }) {
        int32_t n = -1;
        COUNT_CHARS_IN_SET(c.text, c.set, n);
        EXPECT_EQ(n, c.in_set) << "'" << c.text << "' in '" << c.set << "'";
        COUNT_SET_MATCHES(c.text, c.set, n);
        EXPECT_EQ(n, c.matches) << "'" << c.text << "' matches '" << c.set << "'";
    }

    struct find_case {
        std::string_view set, text;
        int32_t pos;
    };
    // Positions count from 1, and 0 means no member was found. Unlike the set, the text keeps its
    // trailing blanks: in "abc  " the blank at 4 is a hit.
    for (const auto& c : std::vector<find_case>{
             {" ,=()", "ab,c", 3},
             {" ,=()", "abc  ", 4},
             {",", "abc", 0},
             {",  ", "a b,", 4},   // trailing blanks of the set are not members
             {"   ", "ab c", 3},   // a blank set is the blank
             {",", "", 0},
             {"", "abc", 0},
         }) {
        int32_t p = -1;
        FIND_FIRST_IN_SET(c.set, c.text, p);
        EXPECT_EQ(p, c.pos) << "'" << c.set << "' in '" << c.text << "'";
    }
}

TEST(charpak_primitives, ClassesCaseAndAnswer) {
    EXPECT_TRUE(IS_DIGIT('0') && IS_DIGIT('9') && !IS_DIGIT('a'));
    EXPECT_FALSE(IS_NONBLANK(' '));
    // This test rejects only the blank here, so \xff passes although PRINTABLE_LENGTH does not
    // count it.
    EXPECT_TRUE(IS_NONBLANK('\xff'));
    // Letters are the ASCII ones; the accented \xe9 is refused, and the case conversions below
    // leave such bytes unchanged.
    EXPECT_TRUE(IS_LETTER('z') && IS_LETTER('A') && !IS_LETTER('\xe9') && !IS_LETTER('_'));
    EXPECT_TRUE(IS_ALPHANUMERIC('7') && IS_ALPHANUMERIC('q') && !IS_ALPHANUMERIC('-'));

    // ANSWER_NO overwrites just the first character, so "yes" becomes "Nes". The status starts at
    // 7 to prove that it is set to 0 even when the field is empty.
    run_cases({
        {"upper", "aZ9_\xe9", [](auto f) { TO_UPPER_CASE(f); }, "AZ9_\xe9"},
        {"lower", "AbC \xc9", [](auto f) { TO_LOWER_CASE(f); }, "abc \xc9"},
        {"answer no", "yes", [](auto f) { int32_t s = 7; ANSWER_NO(f, s); EXPECT_EQ(s, 0); }, "Nes"},
        {"answer no, empty field", "", [](auto f) { int32_t s = 7; ANSWER_NO(f, s); EXPECT_EQ(s, 0); }, ""},
    });
}

TEST(charpak_edit, InPlace) {
    // Shared by the cases that return a length: their lambdas capture it by reference and check it
    // themselves, since run_cases sees only the text.
    int32_t len = -1;
    // Out-of-range positions are handled differently: PUT_CHARS_AT and FILL_RANGE_WITH_CHAR move 0
    // up to 1 and cut at the end, while SWAP_TWO_CHARS does nothing. A run that reaches the end
    // also counts: in "a  b c  " the two last blanks become one "_", giving length 6.
    // REVERSE_STRING turns only the part before the trailing blanks. The literal "a\x01\xff" "b"
    // is split because b is a hex digit and would otherwise join the escape.
    run_cases({
        {"put at 0 goes to 1", "abcde", [](auto f) { PUT_CHARS_AT(0, "XY", f); }, "XYcde"},
        {"put cut at the end", "abcde", [](auto f) { PUT_CHARS_AT(4, "XYZ", f); }, "abcXY"},
        {"put: source blanks overwrite", "abcde", [](auto f) { PUT_CHARS_AT(2, "X ", f); }, "aX de"},
        {"put past the end", "abc", [](auto f) { PUT_CHARS_AT(9, "X", f); }, "abc"},
        {"swap", "abcd", [](auto f) { SWAP_TWO_CHARS(1, 4, f); }, "dbca"},
        {"swap length 1", "a", [](auto f) { SWAP_TWO_CHARS(1, 1, f); }, "a"},
        {"swap position 0", "ab", [](auto f) { SWAP_TWO_CHARS(0, 2, f); }, "ab"},
        {"swap past end", "ab", [](auto f) { SWAP_TWO_CHARS(1, 3, f); }, "ab"},
        {"fill", "abc", [](auto f) { FILL_WITH_CHAR('*', f); }, "***"},
        {"fill range empty", "abcd", [](auto f) { FILL_RANGE_WITH_CHAR(3, 2, '*', f); }, "abcd"},
        {"fill range past end", "abcd", [](auto f) { FILL_RANGE_WITH_CHAR(0, 9, '*', f); }, "****"},
        {"fill range inside", "abcd", [](auto f) { FILL_RANGE_WITH_CHAR(2, 3, '*', f); }, "a**d"},
        {"blank from comment", "x = 1 ! note", [](auto f) { BLANK_FROM_CHAR('!', f); }, "x = 1       "},
        {"blank from absent", "x = 1", [](auto f) { BLANK_FROM_CHAR('!', f); }, "x = 1"},
        {"delete", "a,b,,c", [&](auto f) { DELETE_CHAR(',', f, len); EXPECT_EQ(len, 3); }, "abc   "},
        {"replace runs", "a  b c  ", [&](auto f) { REPLACE_CHAR_RUNS(' ', '_', f, len); EXPECT_EQ(len, 6); },
         "a_b_c_  "},
        {"replace leading run", "--a-b", [&](auto f) { REPLACE_CHAR_RUNS('-', '+', f, len); EXPECT_EQ(len, 4); },
         "+a+b "},
        {"replace set members", "a b,c", [](auto f) { REPLACE_CHARS_IN_SET(", ", '.', f); }, "a.b.c"},
        {"collapse", "  a   b  ", [](auto f) { COLLAPSE_BLANKS(f); }, "a b      "},
        {"collapse keeps a tab", "a\t\t b", [](auto f) { COLLAPSE_BLANKS(f); }, "a\tb  "},
        {"collapse short", "\t", [](auto f) { COLLAPSE_BLANKS(f); }, "\t"},
        {"remove blanks", " a b ", [](auto f) { REMOVE_BLANKS(f); }, "ab   "},
        {"remove controls", "a\x01\xff" "b", [](auto f) { REMOVE_BLANKS(f); }, "ab  "},
        {"reverse", "abc  ", [](auto f) { REVERSE_STRING(f); }, "cba  "},
        {"reverse even", "abcd", [](auto f) { REVERSE_STRING(f); }, "dcba"},
        {"reverse single", "a ", [](auto f) { REVERSE_STRING(f); }, "a "},
    });
}

TEST(charpak_place, ShiftInsertReplaceAppend) {
    // REPLACE_SUBSTRING takes first and last as inclusive positions from 1, and last = first - 1
    // means insertion before first. Replacing 2 to 3 of "abcdef" by "Z" pulls "def" left and
    // blanks the end; by "XYZ" it pushes the tail right and drops "f". An invalid range or a count
    // beyond the source leaves the field untouched. INT32_MIN is a shift of its own kind because
    // its negation does not fit in 32 bits. Appending starts after the last nonblank character,
    // and a negative gap acts as 0.
    run_cases({
        {"shift right", "abcd", [](auto f) { SHIFT_STRING(2, f); }, "  ab"},
        {"shift left", "abcd", [](auto f) { SHIFT_STRING(-1, f); }, "bcd "},
        {"shift beyond length", "abcd", [](auto f) { SHIFT_STRING(9, f); }, "    "},
        {"shift by most negative", "abcd", [](auto f) { SHIFT_STRING(INT32_MIN, f); }, "    "},
        {"shift 0", "abcd", [](auto f) { SHIFT_STRING(0, f); }, "abcd"},
        {"insert", "abcde", [](auto f) { INSERT_STRING_AT(2, "XY", f); }, "aXYbc"},
        {"insert past end", "abcde", [](auto f) { INSERT_STRING_AT(6, "XY", f); }, "abcde"},
        {"insert at 0", "abcde", [](auto f) { INSERT_STRING_AT(0, "XY", f); }, "XYabc"},
        {"insert longer than room", "abcde", [](auto f) { INSERT_STRING_AT(4, "XYZ", f); }, "abcXY"},
        {"replace shorter", "abcdef", [](auto f) { REPLACE_SUBSTRING("Z", 1, f, 2, 3); }, "aZdef "},
        {"replace longer", "abcdef", [](auto f) { REPLACE_SUBSTRING("XYZ", 3, f, 2, 3); }, "aXYZde"},
        {"replace equal", "abcdef", [](auto f) { REPLACE_SUBSTRING("XY", 2, f, 2, 3); }, "aXYdef"},
        {"replace by nothing", "abcdef", [](auto f) { REPLACE_SUBSTRING("", 0, f, 1, 6); }, "      "},
        {"insert before end", "abc", [](auto f) { REPLACE_SUBSTRING("XY", 2, f, 4, 3); }, "abc"},
        {"insert at start", "abc", [](auto f) { REPLACE_SUBSTRING("XY", 2, f, 1, 0); }, "XYa"},
        {"replace: last past end refused", "abc", [](auto f) { REPLACE_SUBSTRING("XY", 2, f, 2, 9); }, "abc"},
        {"replace: first 0 refused", "abc", [](auto f) { REPLACE_SUBSTRING("XY", 2, f, 0, 1); }, "abc"},
        {"replace: n beyond source refused", "abc", [](auto f) { REPLACE_SUBSTRING("X", 5, f, 1, 1); }, "abc"},
        {"append", "ab   ", [](auto f) { APPEND_AFTER_TRIM("cd  ", f); }, "abcd "},
        {"append cut", "ab   ", [](auto f) { APPEND_AFTER_TRIM("cdef", f); }, "abcde"},
        {"append blank addition", "ab  x", [](auto f) { APPEND_AFTER_TRIM("   ", f); }, "ab  x"},
        {"append after blank", "ab   ", [](auto f) { APPEND_AFTER_BLANK("cd", f); }, "ab cd"},
        {"append after gap", "ab      ", [](auto f) { APPEND_AFTER_GAP("cd", f, 3); }, "ab   cd "},
        {"append negative gap", "ab   ", [](auto f) { APPEND_AFTER_GAP("cd", f, -4); }, "abcd "},
        {"append into full field", "abc", [](auto f) { APPEND_AFTER_BLANK("d", f); }, "abc"},
    });
}

TEST(charpak_place, PlaceAtColumn) {
    // The second argument picks the alignment: 1 right, 0 centred, -1 left. Right-aligned text is
    // trimmed and starts at column minus length, but not before 1: "ABC  " at 5 starts at 2, and
    // "ABC" at 3 starts at 1. Centred text starts at column minus half its length: four characters
    // at 5 start at 3, while at 1 they would start at -1, so "AB" is lost and "CD" remains.
    // Left-aligned text keeps its trailing blanks. The true flag pushes the existing characters
    // right instead of overwriting them.
    run_cases({
        {"right, room", "......", [](auto f) { PLACE_TEXT_AT_COLUMN(5, 1, false, "ABC  ", f); }, ".ABC.."},
        {"right, exact", "......", [](auto f) { PLACE_TEXT_AT_COLUMN(3, 1, false, "ABC", f); }, "ABC..."},
        {"right, cut", "......", [](auto f) { PLACE_TEXT_AT_COLUMN(2, 1, false, "ABC", f); }, "BC...."},
        {"right, column 0", "......", [](auto f) { PLACE_TEXT_AT_COLUMN(0, 1, false, "ABC", f); }, "......"},
        {"right, blank source", "......", [](auto f) { PLACE_TEXT_AT_COLUMN(4, 1, false, "  ", f); }, "......"},
        {"centred", "........", [](auto f) { PLACE_TEXT_AT_COLUMN(5, 0, false, "ABCD", f); }, "..ABCD.."},
        {"centred, start before 1", "......", [](auto f) { PLACE_TEXT_AT_COLUMN(1, 0, false, "ABCD", f); }, "CD...."},
        {"centred, cut at the end", "....", [](auto f) { PLACE_TEXT_AT_COLUMN(4, 0, false, "ABCD", f); }, ".ABC"},
        {"left, column 0", "......", [](auto f) { PLACE_TEXT_AT_COLUMN(0, -1, false, "AB ", f); }, "AB ..."},
        {"left, insert", "abcde", [](auto f) { PLACE_TEXT_AT_COLUMN(2, -1, true, "XY", f); }, "aXYbc"},
        {"right, insert", "abcde", [](auto f) { PLACE_TEXT_AT_COLUMN(3, 1, true, "XY", f); }, "XYabc"},
        {"empty target", "", [](auto f) { PLACE_TEXT_AT_COLUMN(1, -1, false, "XY", f); }, ""},
    });
}

TEST(charpak_place, RulerLine) {
    const std::string path = testing::TempDir() + "charpak_ruler.txt";
    // ASSERT ends the test here if the unit does not open, so no ruler is written to an unopened
    // unit.
    ASSERT_EQ(unitio::open_unit(31, path, unitio::FileStatus::Replace), 0);
    // Columns 5 to 20 inclusive give 4 blanks and 20 - 5 + 1 = 16 dashes.
    WRITE_RULER_LINE(31, 5, 20, '-');
    WRITE_RULER_LINE(31, 1, 200, '=');  // stops at column 132
    WRITE_RULER_LINE(31, 7, 7, '*');    // nothing
    WRITE_RULER_LINE(31, 0, 9, '*');    // nothing
    // The unit must be closed before the file is read back, so that all output has reached it.
    ASSERT_EQ(unitio::close_unit(31), 0);
    // Binary mode keeps the "\r\n" line ends as written, which the comparison needs on platforms
    // that translate them.
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Comparing the whole file also proves that the two refused calls wrote nothing, not even an
    // empty line.
    EXPECT_EQ(written, std::string(4, ' ') + std::string(16, '-') + "\r\n" + std::string(132, '=') + "\r\n");
    std::remove(path.c_str());
}
