// The message catalogue, REPORT_MESSAGE and PUT_INT_FIELD.

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "messages.hpp"
#include "unitio/unitio.hpp"

using namespace thermocore;

namespace {

// Strips blanks but no other white space; a line of nothing but blanks becomes empty, which is how
// an unused message line compares equal to "".
std::string rtrim(std::string_view s) {
    std::size_t n = s.size();
    while (n > 0 && s[n - 1] == ' ') --n;
    return std::string(s.substr(0, n));
}

// Widens with blanks on the right. A string longer than width would be cut, so expected texts must
// fit.
std::string padded(std::string s, std::size_t width) {
    s.resize(width, ' ');
    return s;
}

class Messages : public ::testing::Test {
protected:
    // The reporting state is global, so each test starts from the same values: no output unit,
    // English, and a routine name that the expected last lines can quote.
    void SetUp() override {
        ERROR_UNIT = 0;
        MESSAGE_LANGUAGE = 1;
        CURRENT_ROUTINE = "TQGIO";
    }
    // Leaves no output unit and no foreign language behind for tests outside this fixture, which
    // do not run its SetUp.
    void TearDown() override {
        ERROR_UNIT = 0;
        MESSAGE_LANGUAGE = 1;
    }
    // Reports a message and returns MESSAGE_LINES 1..3 without trailing blanks.
    std::vector<std::string> report(int32_t number, std::string_view text, int32_t used,
                                    int32_t value) {
        // REPORT_MESSAGE hands the message number back through err; the start value -7 is no
        // message number, so an untouched err fails the check.
        int32_t err = -7;
        REPORT_MESSAGE(number, text, used, value, err);
        EXPECT_EQ(err, number);
        // Copies the lines out, because the next report overwrites the same global buffers.
        return {rtrim(MESSAGE_LINES(1).view()), rtrim(MESSAGE_LINES(2).view()),
                rtrim(MESSAGE_LINES(3).view())};
    }
};

// One call of REPORT_MESSAGE with the three lines it must leave, trailing blanks removed. The
// routine sentence stands in line2 when the message fits on one line, and in line3 when the
// message was split.
struct MessageCase {
    const char* what;
    int32_t number;
    int32_t language;
    const char* routine;
    const char* text;  // inserted with its own length; nullptr = a single blank
    int32_t value;
    const char* line1;
    const char* line2;
    const char* line3;
};

const MessageCase MESSAGE_CASES[] = {
    {"105 splits at the blank in column 73", 105, 1, "TQCIO", nullptr, 15,
     "The entered unit number (= 15) is not permitted (expected value: <=10 or", ">=20)",
     "The error appeared after a call of \"TQCIO\""},
    {"105 of exactly 77 characters stays on one line", 105, 1, "TQCIO", nullptr, 5,
     "The entered unit number (= 5) is not permitted (expected value: <=10 or >=20)",
     "The error appeared after a call of \"TQCIO\"", ""},
    {"401 shows the index 0", 401, 1, "TQGNSC", nullptr, 0,
     "The entered system component index (= 0) is out of range",
     "The error appeared after a call of \"TQGNSC\"", ""},
    {"401 with a negative index", 401, 1, "TQGNSC", nullptr, -12,
     "The entered system component index (= -12) is out of range",
     "The error appeared after a call of \"TQGNSC\"", ""},
    {"108 with unit 0 shows no number", 108, 1, "TQCLOS", nullptr, 0,
     "The file associated with unit   cannot be closed",
     "The error appeared after a call of \"TQCLOS\"", ""},
    {"108 with unit 7", 108, 1, "TQCLOS", nullptr, 7,
     "The file associated with unit 7 cannot be closed",
     "The error appeared after a call of \"TQCLOS\"", ""},
    {"109 takes its unit at the end", 109, 1, "TQWSTR", nullptr, 6,
     "The character string could not be written to unit 6",
     "The error appeared after a call of \"TQWSTR\"", ""},
    {"a value too wide for nine columns", 402, 1, "TQGNP", nullptr, INT_MAX,
     "The entered phase index (= *********) is out of range",
     "The error appeared after a call of \"TQGNP\"", ""},
    {"1003 under French is English", 1003, 3, "TQGDAT", nullptr, 12,
     "The entered index number for a Cp equation (= 12) is out of range",
     "The error appeared after a call of \"TQGDAT\"", ""},
    {"101 under German is English", 101, 2, "TQGIO", nullptr, 0,
     "The subroutine \"TQINI\" must be called first",
     "The error appeared after a call of \"TQGIO\"", ""},
    {"German 201 with XYZ", 201, 2, "TQSETC", "XYZ", 0,
     "Die eingegebene Option <XYZ> kann nicht interpretiert werden",
     "Der Fehler ist nach einem Aufruf von \"TQSETC\" aufgetreten", ""},
    {"five-letter routine name", 204, 1, "TQCSU", nullptr, 0,
     "Amount unit reset to mol (the molecular mass of a phase constituent is <=0)",
     "The error appeared after a call of \"TQCSU\"", ""},
    {"four-letter routine name", 701, 1, "TQCE", nullptr, 0,
     "Equilibrium composition not obtained", "The error appeared after a call of \"TQCE\"", ""},
    {"French 106 with -5", 106, 3, "TQCIO", nullptr, -5,
     "L'index de langue entre (= -5) est hors bornes",
     "L'erreur est apparue apres un appel de la sous-routine \"TQCIO\"", ""},
    {"Swedish 401 split", 401, 4, "TQGNSC", nullptr, 3,
     "Det inmatade indexnumret for en systemkomponent (= 3) aer utanfoer det",
     "tillatna intervallet", "Felet upptraedde efter det att \"TQGNSC\" anropats"},
    {"Swedish 204 of 78 characters splits", 204, 4, "TQCSU", nullptr, 0,
     "Maengdenhet atersatt till mol (molekylaermassan for en faskonstituent aer", "<=0)",
     "Felet upptraedde efter det att \"TQCSU\" anropats"},
    {"Finnish 201", 201, 5, "TQCIO", "ABC", 0, "Tuntematon optio <ABC> annettu",
     "Virhe tapahtui seuraavan aliohjelmakutsun jalkeen \"TQCIO\"", ""},
    {"text message with a file name", 107, 1, "TQOPEN", "x.dat", 0,
     "The file \"x.dat\" cannot be opened", "The error appeared after a call of \"TQOPEN\"", ""},
    {"a name without blanks is cut hard after column 77", 301, 1, "TQINP",
     "ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZ0123", 0,
     "<ABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJKLMNOPQRSTUVWX",
     "YZ0123> contains more than 27 characters", "The error appeared after a call of \"TQINP\""},
    {"a number outside the catalogue", 999, 2, "TQCE", nullptr, 0,
     "Unknown message number (= 999) has been reported",
     "The error appeared after a call of \"TQCE\"", ""},
};

}  // namespace

TEST_F(Messages, BuildsTheThreeLines) {
    for (const MessageCase& c : MESSAGE_CASES) {
        SCOPED_TRACE(c.what);
        MESSAGE_LANGUAGE = c.language;
        CURRENT_ROUTINE = c.routine;
        // A string_view must not be built from a null pointer, so such rows pass one blank, with a
        // used length of 1.
        const std::string_view text = c.text ? c.text : " ";
        const auto lines = report(c.number, text, static_cast<int32_t>(text.size()), c.value);
        EXPECT_EQ(lines[0], c.line1);
        EXPECT_EQ(lines[1], c.line2);
        EXPECT_EQ(lines[2], c.line3);
        // Messages that exist in English alone, such as 1003 under language 3 and 101 under 2,
        // must fall back for that one report without changing the setting.
        EXPECT_EQ(MESSAGE_LANGUAGE, c.language) << "language not restored";
    }
}

TEST_F(Messages, KeepsTheRawPairsOfTheOtherLanguages) {
    MESSAGE_LANGUAGE = 2;
    report(201, "XYZ", 3, 0);
    EXPECT_EQ(rtrim(MESSAGE_LINES(4).view()), "> kann nicht interpretiert werden");
    EXPECT_EQ(rtrim(MESSAGE_LINES(5).view()), "L'option entree <");
    EXPECT_EQ(rtrim(MESSAGE_LINES(8).view()), "> kan ej interpreteras");
    EXPECT_EQ(rtrim(MESSAGE_LINES(10).view()), "> annettu");
}

TEST_F(Messages, UsedLengthLimitsTheInsertedText) {
    // Only the used part of the text is inserted; a negative length inserts
    // nothing, and a length beyond the text stops at its end.
    EXPECT_EQ(report(303, "GASXX", 3, 0)[0], "<GAS> is not a phase");
    EXPECT_EQ(report(303, "GAS", -2, 0)[0], "<> is not a phase");
    // The view ends before the '!', so that character would show up in the line if the used length
    // of 50 were followed past the end of the view.
    EXPECT_EQ(report(303, std::string_view("GAS!", 3), 50, 0)[0], "<GAS> is not a phase");
    // A text longer than the line buffer is cut, not written past it.
    const std::string long_text(300, 'Q');
    // Both lines come out full: "<" with 76 letters, then 77 more. The remaining letters and the
    // closing "> is not a phase" no longer fit and are lost.
    const auto lines = report(303, long_text, 300, 0);
    EXPECT_EQ(lines[0], "<" + std::string(76, 'Q'));
    EXPECT_EQ(lines[1], std::string(77, 'Q'));
}

TEST_F(Messages, LanguageOutsideTheCatalogueGivesEnglish) {
    // 0 and 6 lie just outside the languages 1 to 5, and -3 lies well below them.
    for (int32_t language : {0, 6, -3}) {
        MESSAGE_LANGUAGE = language;
        const auto lines = report(303, "X", 1, 0);
        EXPECT_EQ(lines[0], "<X> is not a phase");
        EXPECT_EQ(lines[1], "The error appeared after a call of \"TQGIO\"");
        // The fallback to English applies to the report alone; the invalid setting itself is left
        // as it was.
        EXPECT_EQ(MESSAGE_LANGUAGE, language);
    }
}

TEST_F(Messages, WritesNothingWhenTheErrorUnitIsBelowOne) {
    // The unit layer is not asked to write at all (it would throw while
    // unwritten, and must not be reached either way).
    for (int32_t unit : {0, -1}) {
        ERROR_UNIT = unit;
        EXPECT_NO_THROW(report(104, " ", 1, 0));
        // The lines are built even when nothing is written, so a caller can still fetch the text.
        EXPECT_EQ(rtrim(MESSAGE_LINES(1).view()), "A thermodynamic data-file must be read first");
    }
}

// Three reports go to one file: an English one, one that falls back from French to English, and a
// German one that needs a second message line. Together they fix the heading, the padding and the
// number of records in a block.
TEST_F(Messages, WritesTheBlockToTheErrorUnit) {
    const std::string path = ::testing::TempDir() + "equilix_messages_block.txt";
    const int unit = 31;
    try {
        ASSERT_EQ(unitio::open_unit(unit, path, unitio::FileStatus::Replace), 0);
        ERROR_UNIT = unit;
        report(101, " ", 1, 0);
        MESSAGE_LANGUAGE = 3;
        CURRENT_ROUTINE = "TQGDAT";
        report(1003, " ", 1, 4);
        MESSAGE_LANGUAGE = 2;
        CURRENT_ROUTINE = "TQCIO";
        report(105, " ", 1, 15);
        // Reporting is switched off before the unit is closed, so no later message is sent to a
        // closed unit.
        ERROR_UNIT = 0;
        // The file is read back below, so it must be closed first for its records to be complete.
        ASSERT_EQ(unitio::close_unit(unit), 0);
    } catch (const std::exception& e) {
        // Resets the unit before passing the exception on, so that the failure does not leave
        // reports directed at unit 31.
        ERROR_UNIT = 0;
        throw;
    }
    // Binary mode keeps the bytes as written. The CR is then removed by hand where there is one,
    // so both kinds of line end compare equal.
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> records;
    std::string rec;
    while (std::getline(in, rec)) {
        if (!rec.empty() && rec.back() == '\r') rec.pop_back();
        records.push_back(rec);
    }
    std::remove(path.c_str());
    // A block is a heading, the message lines after one blank and padded to 77 columns, and a
    // closing record of two blanks. The number takes four columns, as in ": 101" and ":1003". The
    // heading follows the language really used, so 1003 under French has the English one. An empty
    // third line is not written: the first two blocks have four records and the split German one
    // has five.
    const std::vector<std::string> expected = {
        " Error number: 101",
        " " + padded("The subroutine \"TQINI\" must be called first", 77),
        " " + padded("The error appeared after a call of \"TQGIO\"", 77),
        "  ",
        " Error number:1003",
        " " + padded("The entered index number for a Cp equation (= 4) is out of range", 77),
        " " + padded("The error appeared after a call of \"TQGDAT\"", 77),
        "  ",
        " Fehler Nummer: 105",
        " " + padded("Die eingegebene Unitnummer (= 15) ist nicht erlaubt (erwarteter Wert: <=10",
                     77),
        " " + padded("oder >=20)", 77),
        " " + padded("Der Fehler ist nach einem Aufruf von \"TQCIO\" aufgetreten", 77),
        "  ",
    };
    EXPECT_EQ(records, expected);
}

TEST(PutIntField, MovesTheRestRightAndWritesTheValue) {
    // Neighbouring columns get different letters, so a shift by even one column shows in the
    // comparisons.
    for (int i = 1; i <= 156; ++i) LINE_BUFFER.at(i) = static_cast<char>('a' + i % 26);
    const std::string before(LINE_BUFFER.view());
    // The number replaces the character in its start column, and what follows moves right by the
    // width less one. Here -5 is two wide: it fills columns 10 and 11, the old column 10 is lost,
    // old column 11 lands in 12, and old column 156 falls off the end.
    PUT_INT_FIELD(0, 10, -5);
    const std::string after(LINE_BUFFER.view());
    EXPECT_EQ(after.substr(0, 9), before.substr(0, 9));
    EXPECT_EQ(after[9], '-');
    EXPECT_EQ(after[10], '5');
    EXPECT_EQ(after.substr(11), before.substr(10, 145));  // old columns 11..155

    // Mode 1 then shifts the whole buffer one column right.
    PUT_INT_FIELD(1, 1, 7);
    const std::string shifted(LINE_BUFFER.view());
    EXPECT_EQ(shifted[0], ' ');
    EXPECT_EQ(shifted[1], '7');
    // The one-digit 7 replaced column 1 without moving anything, so the single shift comes from
    // mode 1 alone. It puts a blank in column 1 and pushes the last column out, leaving 154 old
    // characters after the 7.
    EXPECT_EQ(shifted.substr(2), after.substr(1, 154));
}

TEST(PutIntField, WidthsAndAsterisks) {
    struct Case {
        int32_t value;
        const char* text;
    };
    // The field has at most nine columns, sign included. So 999999999 and -99999999 just fit,
    // while 1000000000 and -100000000 need ten and become nine asterisks. The rows around 9, 10,
    // 99999999 and -9999999 catch a width that is wrong by one at a power of ten. INT_MIN is there
    // because its absolute value does not fit in an int.
    const Case cases[] = {
        {0, "0"},
        {9, "9"},
        {10, "10"},
        {-1, "-1"},
        {-10, "-10"},
        {123, "123"},
        {99999999, "99999999"},
        {100000000, "100000000"},
        {999999999, "999999999"},
        {-9999999, "-9999999"},
        {-10000000, "-10000000"},
        {-99999999, "-99999999"},
        {1000000000, "*********"},
        {-100000000, "*********"},
        {INT_MAX, "*********"},
        {INT_MIN, "*********"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        LINE_BUFFER.blank();
        // The bar stands right after the start column, so the insertion pushes it to just behind
        // the number and it marks the width: 123 fills columns 1 to 3 and the bar ends in column
        // 4. Too many blanks or an overwritten bar would both fail.
        LINE_BUFFER.at(2) = '|';
        PUT_INT_FIELD(0, 1, c.value);
        const std::string expect = std::string(c.text) + "|";
        EXPECT_EQ(rtrim(LINE_BUFFER.view()), expect);
        // The width function must agree with what was written, including 9 for the values shown as
        // asterisks.
        EXPECT_EQ(int_field_width(c.value), static_cast<int32_t>(std::string_view(c.text).size()));
    }
}

TEST(PutIntField, StaysInsideTheBuffer) {
    LINE_BUFFER.blank();
    // The digits would take columns 154 to 158 of a buffer that ends at 156, so 1, 2 and 3 remain.
    // The compared tail starts at column 151, which gives the three blanks in front.
    PUT_INT_FIELD(0, 154, 12345);  // columns 157 and 158 fall off
    EXPECT_EQ(std::string(LINE_BUFFER.view().substr(150)), "   123");
    LINE_BUFFER.blank();
    // Clipping works on the left as well: 1 and 2 would stand in columns -1 and 0, so 3, 4 and 5
    // fill columns 1 to 3.
    PUT_INT_FIELD(0, -1, 12345);  // columns -1 and 0 fall off
    EXPECT_EQ(rtrim(LINE_BUFFER.view()), "345");
}

// Every message number the engine reports, with the languages it has.
TEST(MessageCatalogue, HoldsEveryMessageInItsLanguages) {
    // Written out by hand instead of taken from the catalogue, so a message lost or added by
    // mistake is noticed. A new message needs its number here too.
    const std::set<int32_t> numbers = {
        101,  102,  103,  104,  105,  106,  107,  108,  109,  110,  111,  112,  113,  150,  155,
        156,  160,  161,  162,  201,  202,  203,  204,  301,  302,  303,  304,  305,  306,
        307,  308,  309,  310,  311,  312,  401,  402,  403,  404,  405,  406,  407,  501,
        502,  503,  504,  505,  506,  507,  508,  509,  510,  511,  513,  514,  516,  517,
        601,  602,  603,  604,  605,  606,  607,  608,  609,  701,  702,  703,  704,  705,
        706,  707,  708,  709,  710,  711,  712,  713,  1000, 1001, 1003, 1004, 1005, 1006,
        1007, 1008, 1009, 1010, 1020, 1021, 1022, 1023, 1024, 1025};
    const auto catalogue = message_catalogue();
    std::set<int32_t> seen;
    int32_t previous = 0;
    for (const CatalogueMessage& m : catalogue) {
        SCOPED_TRACE(m.number);
        // Strictly increasing numbers also rule out duplicates, and the start at 0 rules out
        // numbers below 1.
        EXPECT_GT(m.number, previous) << "catalogue not in increasing order";
        previous = m.number;
        seen.insert(m.number);
        // Compares addresses, not contents: the lookup must return the very entry this loop is
        // visiting.
        EXPECT_EQ(find_catalogue_message(m.number), &m);
        // 101 and the numbers from 1000 on have no translations; REPORT_MESSAGE shows them in
        // English whatever the language.
        const bool english_only = m.number == 101 || m.number >= 1000;
        for (int k = 0; k < MESSAGE_LANGUAGE_COUNT; ++k) {
            SCOPED_TRACE("language " + std::to_string(k + 1));
            const bool present = m.lines[k][0] != nullptr && m.lines[k][1] != nullptr;
            // English (k == 0) must be there for each message because it is the fallback. The
            // other languages must be present exactly when the message is translated, so a stray
            // translation fails as well.
            EXPECT_EQ(present, k == 0 || !english_only);
            if (!present) continue;
            for (const char* line : m.lines[k]) {
                const std::string_view s(line);
                EXPECT_FALSE(s.empty());
                // A message line has 77 columns, so neither half may be longer than that by
                // itself; the joined message may be, and is then split.
                EXPECT_LE(s.size(), 77u) << s;
                // Restricts the texts to printable ASCII, which is why the Swedish ones spell
                // "aer" and "utanfoer".
                for (char c : s) EXPECT_TRUE(c >= 32 && c < 127) << s;
            }
            // The insertion point is the same in every language: an integer
            // overwrites the first character of line 2, which must be a blank,
            // and a text goes after the same bracket or quote.
            const std::string_view en1 = m.lines[0][0], en2 = m.lines[0][1];
            const std::string_view l1 = m.lines[k][0], l2 = m.lines[k][1];
            if (en2.starts_with(' ')) {
                EXPECT_TRUE(l2.starts_with(' ')) << l2;
            }
            // Two leading blanks in English must stay two in a translation: the number overwrites
            // the first, and the second keeps it apart from the next word.
            if (en2.starts_with("  ")) {
                EXPECT_TRUE(l2.starts_with("  ")) << l2;
            }
            for (char mark : {'<', '"', '('}) {
                if (en1.back() == mark) {
                    EXPECT_EQ(l1.back(), mark) << l1;
                }
            }
            // The loop above looks at a single last character and does not cover "(=", the end of
            // the first half in messages that show a value, as in "(= 15)".
            if (en1.ends_with("(=")) {
                EXPECT_TRUE(l1.ends_with("(=")) << l1;
            }
        }
    }
    EXPECT_EQ(seen, numbers);
    // Tries the lookup below the first number, in gaps between numbers and just past the last one,
    // 1025. It must return null there and not a neighbouring entry.
    for (int32_t absent : {0, 100, 512, 1002, 1011, 1019, 1026})
        EXPECT_EQ(find_catalogue_message(absent), nullptr) << absent;

    const CatalogueMessage* m701 = find_catalogue_message(701);
    const CatalogueMessage* m702 = find_catalogue_message(702);
    // 701 and 702 are separate numbers that share one text, so a change to one in some language
    // has to be made to the other.
    for (int k = 0; k < MESSAGE_LANGUAGE_COUNT; ++k)
        for (int i = 0; i < 2; ++i)
            EXPECT_STREQ(m701->lines[k][i], m702->lines[k][i]);
}

// Every message in every language builds without trouble and names the
// routine on its last line.
TEST_F(Messages, EveryMessageBuildsInEveryLanguage) {
    CURRENT_ROUTINE = "TQSETC";
    for (const CatalogueMessage& m : message_catalogue()) {
        for (int32_t language = 1; language <= MESSAGE_LANGUAGE_COUNT; ++language) {
            SCOPED_TRACE(std::to_string(m.number) + " in language " + std::to_string(language));
            MESSAGE_LANGUAGE = language;
            // One call serves all messages: those that insert a text get "NAME", and those that
            // insert a number get 0.
            const auto lines = report(m.number, "NAME", 4, 0);
            // The index of the language whose text must appear: English for untranslated messages,
            // otherwise the language number less one, since the catalogue counts from 0.
            const int used = m.english_only() ? 0 : language - 1;
            // A split may fall inside the first half: rejoin at the split blank.
            const std::string joined = lines[0] + " " + lines[1];
            // Only the first half is compared, because the inserted text or number comes after it.
            // If the message was not split, the routine sentence follows in joined and does not
            // disturb the check of the beginning.
            EXPECT_TRUE(joined.starts_with(rtrim(m.lines[used][0]))) << joined;
            const std::string& last = lines[2].empty() ? lines[1] : lines[2];
            EXPECT_NE(last.find("\"TQSETC\""), std::string::npos) << last;
            EXPECT_EQ(MESSAGE_LANGUAGE, language);
        }
    }
}
