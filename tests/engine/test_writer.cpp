// Writing the loaded system as a text data-file: round trips of real and
// small data-files, the layouts of single records and the refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/ascii_writer.hpp"
#include "engine_state.hpp"
#include "test_support.hpp"
#include "thermocore.h"
#include "unitio/format.hpp"
#include "unitio/unitio.hpp"

using namespace thermocore;
namespace fs = std::filesystem;

namespace {

using test_support::message_lines;
using test_support::read_file;

const std::string shared_data = std::string(EQUILIX_SHARED_DIR) + "/data/";
const std::string test_data = std::string(EQUILIX_TEST_DATA_DIR) + "/";

// The process id in the name keeps test programs running at the same time from overwriting each
// other's files. A later call with the same name in the same run gives the same path, so the
// earlier file is replaced.
std::string temp_path(const std::string& name) { return (fs::temp_directory_path() / ("equilix_writer_" + std::to_string(::getpid()) + "_" + name)).string(); }

// Opens and reads a text data-file on unit 10; keeps the unit open when asked.
int32_t load(const std::string& path, bool keep_open = false) {
    int32_t unit = 10, err = 0;
    TQOPNA(path.data(), static_cast<int64_t>(path.size()), &unit, &err);
    // A failed open returns here with nothing to close. A failed read with keep_open set leaves
    // unit 10 open, so the caller has to close it, as the round-trip loop does before it moves on.
    if (err != 0) return err;
    TQRFIL(&err);
    if (!keep_open) {
        // The close reports into its own variable, so that it cannot overwrite the error code of
        // the read.
        int32_t e2 = 0;
        TQCLOS(&unit, &e2);
    }
    return err;
}

int32_t write_ascii(const std::string& path) {
    int32_t err = 0;
    TQWASC(path.data(), static_cast<int64_t>(path.size()), &err);
    return err;
}

// The error code is dropped on purpose of use: SetUp calls this whether or not a test left unit 10
// open.
void close_file_unit() {
    int32_t unit = 10, err = 0;
    TQCLOS(&unit, &err);
}

// Splits at line feeds and drops one carriage return per line. Inner empty lines are kept, but a
// final line feed adds no extra entry: "a\r\n\nb\n" gives "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        at = end + 1;
    }
    return out;
}

// The loaded system, as the query routines and the tables show it. Reals
// carry the tolerance their written form allows.
struct Value {
    std::string what;
    double v;
    // Absolute tolerance, already scaled by the size of v when the value was captured.
    double tol;
};
struct System {
    std::vector<std::string> texts;
    std::vector<Value> values;
};

std::string trimmed(const char* p, int n) {
    std::string s(p, static_cast<std::size_t>(n));
    // For an all-blank field find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
    // string is erased and the result is empty.
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Takes the snapshot in a fixed order, because expect_same pairs the entries of two snapshots by
// position. Names, codes and counts go to texts and must match exactly; reals go to values with a
// tolerance. A new entry must therefore be added in the same way for every load, not depending on
// anything outside the loaded system.
System capture() {
    System sys;
    auto text = [&](const std::string& s) { sys.texts.push_back(s); };
    auto real = [&](const std::string& what, double v, double rel) {
        // The 1e-9 floor lets a zero be compared at all, since a relative tolerance alone would be
        // 0 there. It also dominates for small relative limits: a mass of 50 with 1e-12 gets 5e-11
        // + 1e-9.
        sys.values.push_back({what, v, rel * std::abs(v) + 1e-9});
    };
    int32_t nph = 0, err = 0;
    TQNOP(&nph, &err);
    text("phases " + std::to_string(nph));
    for (int32_t ph = 1; ph <= nph; ++ph) {
        char name[40], model[8];
        TQGNP(&ph, name, 40, &err);
        TQMODL(&ph, model, 8, &err);
        int32_t npc = 0;
        TQNOPC(&ph, &npc, &err);
        const std::string pn = trimmed(name, 40);
        text(pn + " " + trimmed(model, 8) + " " + std::to_string(npc));
        for (int32_t pc = 1; pc <= npc; ++pc) {
            char cn[40];
            TQGNPC(&ph, &pc, cn, 40, &err);
            text(pn + ":" + trimmed(cn, 40));
            // The buffer is zeroed for each constituent, so no entry can carry over from the one
            // before. The loop below reads NUM_ELEMENTS entries, which must not exceed 70.
            double stoi[70] = {}, wmass = 0.0, charge = 0.0;
            TQSTPC(&ph, &pc, stoi, &wmass, &err);
            real(pn + ":" + trimmed(cn, 40) + " mass", wmass, 1e-12);
            for (int e = 0; e < NUM_ELEMENTS; ++e) real("stoichiometry", stoi[e], 1e-12);
            TQCHAR(&ph, &pc, &charge, &err);
            real("charge", charge, 1e-12);
        }
    }
    // Constituent tables.
    for (int32_t s = 1; s <= NUM_SPECIES; ++s) {
        // The running number keeps constituents apart that share a name, as in copies of a phase.
        const std::string id = std::string(SPECIES_NAMES(s).view()) + "#" + std::to_string(s);
        text(id + " code " + std::to_string(SPECIES_CODE(s)) + " ranges " + std::to_string(CP_RANGE_COUNT(s)) +
             " funcs " + std::to_string(G_FUNCTION_COUNT(s)) + "/" + std::to_string(V_FUNCTION_COUNT(s)));
        real(id + " nlv1", NAME_LINE_VALUE_1(s), 1e-6);
        real(id + " nlv2", NAME_LINE_VALUE_2(s), 1e-6);
        real(id + " volume", MOLAR_VOLUME(s), 1e-6);
        real(id + " actA", ACTIVITY_TERM_A(s), 1e-6);
        real(id + " actB", ACTIVITY_TERM_B(s), 1e-6);
        // The species loop runs up to NUM_SPECIES, but these tables are indexed here only up to
        // MAX_CONSTITUENTS.
        if (s <= MAX_CONSTITUENTS) {
            for (int c = 1; c <= 9; ++c) real(id + " data" + std::to_string(c), CONSTITUENT_DATA(s, c), 1e-6);
            for (int c = 1; c <= 10; ++c) real(id + " vdata", VOLUME_DATA(s, c), 1e-6);
            for (int c = 1; c <= 7; ++c) real(id + " aq", AQUEOUS_EOS_DATA(s, c), 1e-6);
            for (int c = 1; c <= 2; ++c) real(id + " magstruct", MAGNETIC_STRUCTURE(s, c), 1e-6);
        }
        // Gibbs energy at a few temperatures: the written coefficients carry
        // nine digits, the heat-capacity form rounds H298 and the transition
        // enthalpies a little.
        for (int32_t k = 0; k < CP_RANGE_COUNT(s); ++k) {
            const int32_t f = CP_RANGE_FIRST(s) + k;
            real(id + " tmax", RANGE_TMAX(f), 1e-9);
            for (int c = 1; c <= 12; ++c) {
                // The wider limit applies to the first two coefficients of data types above 6; all
                // other cases use 1e-7. For a first coefficient of -285830 that is 2.86 + 0.2 =
                // 3.06 against 0.029 + 0.2 = 0.229. The entry is pushed directly because real()
                // would add a floor of 1e-9 instead of 0.2.
                const double tol = GIBBS_DATA_TYPE(s) > 6 && c <= 2 ? 1e-5 : 1e-7;
                sys.values.push_back({id + " G" + std::to_string(c), GIBBS_COEFFS(f, c), tol * std::abs(GIBBS_COEFFS(f, c)) + (c <= 2 ? 0.2 : 1e-9)});
            }
            // With a relative limit of 0 just the 1e-9 floor is left, so exponents have to come
            // back practically unchanged.
            for (int c = 1; c <= 6; ++c) real(id + " exp", EXTRA_EXPONENT(f, c), 0.0);
        }
    }
    // Phase-level model tables.
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        const std::string id = std::string(PHASE_NAMES(p).view());
        text(id + " sublattices " + std::to_string(NUM_SUBLATTICES(p)) + " excess " + std::to_string(EXCESS_FIRST(p)) +
             ".." + std::to_string(EXCESS_LAST(p)) + " mag " + std::to_string(MAG_FIRST(p)) + ".." +
             std::to_string(MAG_LAST(p)) + " ternary " + std::to_string(TERNARY_PENDING(p)));
        // The text above records the full sublattice count, while this loop also stops at
        // MAX_SUBLATTICES to stay within the table columns.
        for (int s = 1; s <= NUM_SUBLATTICES(p) && s <= MAX_SUBLATTICES; ++s) {
            real(id + " sites", SUBLATTICE_SITES(p, s), 1e-6);
            text(id + " ncon " + std::to_string(SUBLATTICE_NCON(p, s)));
        }
        // The test g >= 1 covers a phase without excess terms: a first index of 0 ends the loop at
        // once instead of reading row 0 of a table counted from 1. The magnetic loop below relies
        // on the same test.
        for (int32_t g = EXCESS_FIRST(p); g >= 1 && g <= EXCESS_LAST(p); ++g) {
            std::string idx;
            for (int j = 1; j <= 8; ++j) idx += " " + std::to_string(EXCESS_TERM_INDICES(g, j));
            text(id + " term " + std::to_string(EXCESS_TERM_CODE(g)) + idx);
            for (int c = 1; c <= 6; ++c) real(id + " L", EXCESS_COEFFS(g, c), 1e-8);
            for (int c = 1; c <= 6; ++c) real(id + " LP", EXCESS_COEFFS_2(g, c), 1e-8);
        }
        for (int32_t g = MAG_FIRST(p); g >= 1 && g <= MAG_LAST(p); ++g) {
            text(id + " mag " + std::to_string(MAG_TERM_CODE(g)));
            real(id + " tc", MAG_COEFF_TC(g), 1e-8);
            real(id + " beta", MAG_COEFF_BETA(g), 1e-8);
        }
    }
    for (int k = 1; k <= 11; ++k) text("used " + std::to_string(k) + " " + std::to_string(USED_SIZES(k)));
    return sys;
}

// The tolerances are taken from a, so the original system goes first. Up to ten differences are
// shown, counted over both loops; once the texts have used them up, the values are not compared. A
// failed ASSERT leaves just this helper, and the calling test goes on.
void expect_same(const System& a, const System& b) {
    ASSERT_EQ(a.texts.size(), b.texts.size());
    int shown = 0;
    for (std::size_t k = 0; k < a.texts.size() && shown < 10; ++k)
        if (a.texts[k] != b.texts[k]) {
            ADD_FAILURE() << a.texts[k] << " != " << b.texts[k];
            ++shown;
        }
    ASSERT_EQ(a.values.size(), b.values.size());
    // The comparison is written as a negated <= so that a NaN on either side counts as a
    // difference; a plain > would let it pass.
    for (std::size_t k = 0; k < a.values.size() && shown < 10; ++k)
        if (!(std::abs(a.values[k].v - b.values[k].v) <= a.values[k].tol)) {
            ADD_FAILURE() << a.values[k].what << ": " << a.values[k].v << " != " << b.values[k].v;
            ++shown;
        }
}

bool have_shared() { return fs::exists(shared_data + "CO.dat"); }

class Writer : public ::testing::Test {
protected:
    void SetUp() override {
        int32_t err = 0;
        // Afterwards the library is ready but holds no data-file: a write straight after SetUp
        // gives 104, whereas LIBRARY_STATE 0 gives 101 (see Refusals).
        TQAHS(&err);
        int32_t quiet = 0;
        TQCIO("ERROR", 5, &quiet, &err);
        // A test that stopped at a failed ASSERT may have left unit 10 open, and the next load
        // needs that unit.
        close_file_unit();
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Every real data-file that loads: written, read back to the same system, and
// written again to the same bytes.
TEST_F(Writer, RealDataFilesRoundTrip) {
    if (!have_shared()) GTEST_SKIP() << "shared data directory absent: " << shared_data;
    std::vector<std::string> skipped;
    int tried = 0;
    for (const auto& entry : fs::directory_iterator(shared_data)) {
        if (entry.path().extension() != ".dat") continue;
        const std::string file = entry.path().string();
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        // The fixture runs SetUp once per test, so it is repeated here to start each data-file
        // from an empty library.
        SetUp();
        // The unit stays open during the write because the lines after the last phase are copied
        // from it. The messages are collected before the unit is closed.
        if (const int32_t err = load(file, true); err != 0) {
            skipped.push_back(name + " (" + std::to_string(err) + ": " + message_lines() + ")");
            close_file_unit();
            continue;
        }
        ++tried;
        const System original = capture();
        const std::string first = temp_path("first_" + name);
        // A failed ASSERT here ends the whole test, so the remaining data-files are not tried; a
        // file that does not load is merely listed.
        ASSERT_EQ(write_ascii(first), 0) << message_lines();
        close_file_unit();
        ASSERT_EQ(load(first, true), 0) << message_lines();
        expect_same(original, capture());
        const std::string second = temp_path("second_" + name);
        ASSERT_EQ(write_ascii(second), 0) << message_lines();
        close_file_unit();
        // No tolerance applies here: numbers rounded by the first write must print to the same
        // digits after being read back, and names already changed must not change again.
        EXPECT_EQ(read_file(first), read_file(second)) << "second write differs";
    }
    for (const std::string& s : skipped) std::printf("[ skipped  ] does not load yet: %s\n", s.c_str());
    if (tried == 0) GTEST_SKIP() << "no shared data-file loads yet";
}

// ---------------------------------------------------------------------------
// A small system with a function block, copies of a phase, a name with an
// inner blank, heat-capacity data, an activity-coefficient record and lines
// after the last phase.
TEST_F(Writer, FeaturesFixtureRoundTrip) {
    ASSERT_EQ(load(test_data + "writer_features.dat", true), 0) << message_lines();
    ASSERT_TRUE(FUNCTIONS_LOADED);
    const System original = capture();
    const std::string first = temp_path("features1.dat");
    ASSERT_EQ(write_ascii(first), 0) << message_lines();
    const std::vector<std::string> out = lines_of(read_file(first));
    ASSERT_GT(out.size(), 10u);
    // The title selects 28-character names and keeps the function switch.
    EXPECT_EQ(out[0].size(), 80u);
    // Column 77 onwards, the last four of the 80 columns of the title.
    EXPECT_EQ(out[0].substr(76), " L F");
    auto has_line = [&](const std::string& l) { return std::find(out.begin(), out.end(), l) != out.end(); };
    EXPECT_TRUE(has_line(" FCC_A1"));
    // Each copy of the phase is written under the same name, hence two equal lines.
    EXPECT_EQ(std::count(out.begin(), out.end(), " LIQ"), 2);
    // Heat-capacity extra terms of exponent -1 and 2, activity terms 1 and 2.
    EXPECT_TRUE(has_line(" 2  1.00000000      -1.00 0.500000000       2.00")) << read_file(first);
    EXPECT_TRUE(has_line("  1.00000      2.00000    "));
    // The lines after the last phase, without trailing blanks, at the end.
    EXPECT_EQ(out[out.size() - 2], " lines after the last phase are copied");
    EXPECT_EQ(out.back(), "   with trailing blanks");
    close_file_unit();

    ASSERT_EQ(load(first, true), 0) << message_lines();
    // Not const, since the phase name is put back below before the comparison. Changing the texts
    // is enough: the labels in values also hold names, but expect_same uses them just for its
    // messages. The replacement no longer contains the search string, so the inner loop ends.
    System back = capture();
    // The phase name is the only change: its inner blank became "_".
    for (std::string& t : back.texts)
        for (std::size_t at; (at = t.find("FCC_A1")) != std::string::npos;) t.replace(at, 6, "FCC A1");
    expect_same(original, back);
    EXPECT_EQ(FUNCTION_COUNT, 1);
    // A second write right after the load copies the trailing lines again;
    // a third one finds the data-file at its end.
    const std::string second = temp_path("features2.dat");
    ASSERT_EQ(write_ascii(second), 0) << message_lines();
    EXPECT_EQ(read_file(second), read_file(first));
    const std::string third = temp_path("features3.dat");
    ASSERT_EQ(write_ascii(third), 0) << message_lines();
    const std::string third_text = read_file(third);
    EXPECT_EQ(third_text.find("trailing"), std::string::npos);
    // Apart from the missing lines at the end, the third file must equal the second, so it has to
    // be a prefix of it.
    EXPECT_EQ(read_file(second).substr(0, third_text.size()), third_text);
    close_file_unit();
    // With the data-file unit closed nothing is appended.
    ASSERT_EQ(load(test_data + "writer_features.dat"), 0);
    ASSERT_EQ(write_ascii(third), 0);
    EXPECT_EQ(read_file(third).find("trailing"), std::string::npos);
}

// ---------------------------------------------------------------------------
TEST_F(Writer, Refusals) {
    const std::string out = temp_path("refused.dat");
    // Removes a leftover of the same name, so that the check at the end of the test proves that
    // neither refusal created the file.
    fs::remove(out);
    EXPECT_EQ(write_ascii(out), 104);  // nothing loaded
    ASSERT_EQ(load(test_data + "writer_features.dat"), 0);
    const std::string dir = fs::temp_directory_path().string();
    // A directory cannot be opened as an output file, which forces the open error; its message
    // must name the path.
    EXPECT_EQ(write_ascii(dir), 107);
    EXPECT_NE(message_lines().find(dir), std::string::npos);
    LIBRARY_STATE = 0;
    EXPECT_EQ(write_ascii(out), 101);
    EXPECT_FALSE(fs::exists(out));
    int32_t err = 0;
    // Leaves the library initialised again after the state was forced to 0.
    TQAHS(&err);
}

TEST_F(Writer, StoichiometryLayout) {
    ASSERT_EQ(load(test_data + "writer_features.dat"), 0);
    const int32_t s = 1;
    struct Case {
        double v;
        const char* field;  // one blank and ten columns
    };
    // The number of decimals follows the size of the value so that it fills ten columns: nine for
    // 0.5, eight for 1.5, seven for 12.5 and six for 150.25. A minus sign costs one decimal, and a
    // whole number keeps five. 1500.5 does not fit the chosen format and gives ten asterisks, as
    // in Fortran.
    const Case cases[] = {
        {2.0, "    2.00000"},   {0.5, " .500000000"},  {1.5, " 1.50000000"}, {12.5, " 12.5000000"},
        {150.25, " 150.250000"}, {-0.5, " -.50000000"}, {-12.5, " -12.500000"}, {1500.5, " **********"},
    };
    char layout[76];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        STOICHIOMETRY(s, 1) = c.v;
        STOICHIOMETRY(s, 2) = 0.0;
        BUILD_STOICHIOMETRY_FORMAT(layout, s, 1);
        char line[60];
        ASSERT_EQ(unitio::write_internal(std::span<char>(line, 60), std::string_view(layout, 75), {4, 1, c.v, 0.0}), 0)
            << std::string(layout, 75);
        // The first 14 columns are I4 for the 4, I3 for the 1 and seven blanks, where layout 2
        // below has its F7.2 field.
        EXPECT_EQ(std::string(line, 14 + 11), std::string("   4  1       ") + c.field);
    }
    STOICHIOMETRY(s, 1) = -1.0;
    // The second stoichiometry is still 0 from the loop above. Both count as whole numbers, so
    // both get F10.5, even with the minus sign.
    BUILD_STOICHIOMETRY_FORMAT(layout, s, 2);
    EXPECT_EQ(std::string(layout, 30), "(I4,I3,F7.2,1X,F10.5,1X,F10.5)");
    // Layout 7 holds no number field at all, just a skip of three columns.
    BUILD_STOICHIOMETRY_FORMAT(layout, s, 7);
    EXPECT_EQ(std::string(layout, 12), "(        3X)");
}

TEST(WriterHelpers, NamesAndExponents) {
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {" FCC A1", " FCC_A1"}, {" Liq/uid", " Liq_uid"}, {" A\tB  ", " A_B"}, {" plain", " plain"},
        {" 123456789012345678901234567890", " 1234567890123456789012345678"},
    };
    for (const Case& c : cases) {
        // One leading blank plus 28 characters, without a terminating zero, so the string is built
        // from the length. The last case has 30 digits and loses two. Inner blanks, tabs and
        // slashes become "_", while trailing blanks stay blanks.
        char r[29];
        MAKE_FUNCTION_NAME(r, c.in);
        std::string got(r, 29);
        got.erase(got.find_last_not_of(' ') + 1);
        EXPECT_EQ(got, c.out);
    }
    // The result is the argument less one, as 3 gives 2, except for 99, which stands for -1 just
    // as 0 does.
    EXPECT_EQ(UNSHIFT_EXPONENT(99.0), -1.0);
    EXPECT_EQ(UNSHIFT_EXPONENT(0.0), -1.0);
    EXPECT_EQ(UNSHIFT_EXPONENT(3.0), 2.0);
    EXPECT_EQ(UNSHIFT_EXPONENT(1.5), 0.5);
}

// After a change of the system components the title is a system line; it
// reads back like any other title.
TEST_F(Writer, SystemLineTitle) {
    ASSERT_EQ(load(test_data + "writer_features.dat"), 0);
    const std::string out = temp_path("state3.dat");
    for (int32_t state : {3, 4}) {
        // The state is forced instead of changing the components through the library, and is set
        // back to 2 after each write.
        LIBRARY_STATE = state;
        ASSERT_EQ(write_ascii(out), 0) << message_lines();
        LIBRARY_STATE = 2;
        const std::string title = lines_of(read_file(out))[0];
        // A is no element symbol, B (boron) is.
        EXPECT_EQ(title, " System B" + std::string(67, ' ') + " L F");
    }
    // Components that are element symbols are named.
    SPECIES_NAMES(FIRST_COMPONENT_INDEX).assign(" Cu");
    // The stored length counts the leading blank, so " Cu" has 3 and " O" below has 2.
    SPECIES_NAME_LENGTH(FIRST_COMPONENT_INDEX) = 3;
    SPECIES_NAMES(LAST_COMPONENT_INDEX).assign(" O");
    SPECIES_NAME_LENGTH(LAST_COMPONENT_INDEX) = 2;
    LIBRARY_STATE = 3;
    ASSERT_EQ(write_ascii(out), 0);
    LIBRARY_STATE = 2;
    EXPECT_EQ(lines_of(read_file(out))[0].substr(0, 16), " System Cu-O    ");
    ASSERT_EQ(load(out), 0) << message_lines();
}
