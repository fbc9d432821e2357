// Loading data-files and the phase and constituent routines.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "datafile/datafile.hpp"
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

// Opens the file and leaves it open on the unit, so the caller must close it. The path goes over
// as pointer and length, trailing blanks included.
int32_t call_open(const std::string& path, bool binary, int32_t unit = 10) {
    int32_t err = 0;
    if (binary) TQOPNB(path.data(), static_cast<int64_t>(path.size()), &unit, &err);
    else TQOPNA(path.data(), static_cast<int64_t>(path.size()), &unit, &err);
    return err;
}

// Opens, reads and closes a data-file on unit 10; answers the reader's error.
int32_t load(const std::string& path, bool binary = false) {
    int32_t err = call_open(path, binary);
    // A failed open returns at once, before the read and the close, so its code (such as 107 for a
    // missing file) reaches the test unchanged.
    if (err != 0) return err;
    if (binary) TQRBIN(&err);
    else TQRFIL(&err);
    // Closing reports into its own variable, so a failed read is still answered with the reader's
    // code, and the unit is released for the next load whether or not the read worked.
    int32_t unit = 10, e2 = 0;
    TQCLOS(&unit, &e2);
    return err;
}

// Reads a fixed field of 40 characters and cuts the trailing blanks; a field of blanks only
// becomes an empty string. A failure comes back as "?" and the code, for example "?402", which an
// expected name cannot match by accident.
std::string phase_name(int32_t ph) {
    char name[40];
    int32_t err = 0;
    TQGNP(&ph, name, 40, &err);
    std::string s(name, 40);
    s.erase(s.find_last_not_of(' ') + 1);
    return err == 0 ? s : "?" + std::to_string(err);
}

std::string constituent_name(int32_t ph, int32_t pc) {
    char name[40];
    int32_t err = 0;
    TQGNPC(&ph, &pc, name, 40, &err);
    std::string s(name, 40);
    s.erase(s.find_last_not_of(' ') + 1);
    return err == 0 ? s : "?" + std::to_string(err);
}

// Answers the count, or the negated error code, so one integer carries both outcomes and a single
// comparison in a test covers them.
int32_t number_of_phases() {
    int32_t n = -1, err = 0;
    TQNOP(&n, &err);
    return err == 0 ? n : -err;
}

int32_t number_of_constituents(int32_t ph) {
    int32_t n = -1, err = 0;
    TQNOPC(&ph, &n, &err);
    return err == 0 ? n : -err;
}

// Phase index by name (negative: the error).
int32_t find_phase(const std::string& name) {
    int32_t ph = -7, err = 0;
    TQINP(name.data(), static_cast<int64_t>(name.size()), &ph, &err);
    return err == 0 ? ph : -err;
}

// The index starts at -7, which is neither a valid index nor an error code the tests expect, so a
// call that reports success without setting the index still fails the comparison.
int32_t find_constituent(int32_t ph, const std::string& name) {
    int32_t pc = -7, err = 0;
    TQINPC(name.data(), static_cast<int64_t>(name.size()), &ph, &pc, &err);
    return err == 0 ? pc : -err;
}

// A temporary file of this process: test programs of several builds run at once.
fs::path temp_path(const std::string& name) {
    return fs::temp_directory_path() / ("equilix_reader_" + std::to_string(getpid()) + "_" + name);
}

// A variant of a fixture written to a temporary file.
std::string write_temp(const std::string& text, const std::string& name) {
    // The stream is a temporary that is destroyed at the end of this statement, so the text is
    // flushed and the file closed before its path is handed to a reader. Binary mode keeps the
    // bytes as given, which the binary data-file tests rely on. Writing the same name again
    // replaces the former content.
    const fs::path p = temp_path(name);
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
}

// Changes the first occurrence only. A pattern that is absent marks the test as failed but does
// not stop it, and the text comes back unchanged; without that check an edited fixture could turn
// a failure case into a plain load.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

// One file stands for the whole shared directory: when CO.dat is there, the tests take the others
// to be there too.
bool have_shared() { return fs::exists(shared_data + "CO.dat"); }

class Reader : public ::testing::Test {
protected:
    // Runs before each test, and is also called by hand inside the loops over cases, so that one
    // case does not start from the engine state or error left by the one before.
    void SetUp() override {
        int32_t err = 0;
        TQAHS(&err);
        int32_t zero = 0;
        TQCIO("ERROR", 5, &zero, &err);  // messages only through TQERR
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Every shared data-file loads, with its phases and constituents.
TEST_F(Reader, EverySharedFileLoads) {
    if (!have_shared()) GTEST_SKIP() << "shared data-files not found at " << shared_data;
    struct Case {
        const char* file;
        int32_t phases;        // TQNOP
        int32_t constituents;  // sum of TQNOPC
    };
    // The two numbers check each other for CO.dat: 12 gas constituents plus 4 pure phases of one
    // constituent give 16, and the gas plus those 4 gives 5 phases.
    const Case cases[] = {
        {"AlMg-Liang.dat", 14, 39},        {"CO.dat", 5, 16},
        {"ClAlNa.dat", 9, 19},             {"CsI-Pham.dat", 9, 16},
        {"CsTe-1.dat", 14, 30},            {"CsTe-2.dat", 1, 3},
        {"CuFeC-Kang.dat", 10, 26},        {"FeMnCaS-1.dat", 13, 51},
        {"FeMnCaS-2.dat", 12, 42},         {"HO.dat", 3, 11},
        {"NobleMetals-Kaye.dat", 17, 43},  {"PdRuTcMo.dat", 50, 167},
        {"WAuArNeO-1.dat", 6, 10},         {"WAuArNeO-2.dat", 7, 14},
        {"WAuArO-1.dat", 5, 8},            {"WAuArO-2.dat", 5, 8},
        {"ZIRC-noSUBI.dat", 50, 245},      {"ZIRC-test64.dat", 2, 50},
        {"ZIRC_no_liq.dat", 51, 298},      {"ZIRC_no_liq_mod1.dat", 51, 298},
        {"ZIRC_no_liq_mod2.dat", 51, 298}, {"ZrFeKClNaFOLi.dat", 17, 31},
        {"ZrH-Dupin.dat", 18, 28},         {"ternaryMiscibility-Kaye.dat", 11, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        SetUp();
        ASSERT_EQ(load(shared_data + c.file), 0) << message_lines();
        // State 2 is what a load that delivers data leaves behind. A failed load leaves 1, and
        // opening a file in state 0 is refused with 101.
        EXPECT_EQ(LIBRARY_STATE, 2);
        EXPECT_EQ(number_of_phases(), c.phases);
        int32_t total = 0;
        // Phase indices start at 1. An error in one phase adds a negative code such as -402 to the
        // sum, so it shows up as a wrong total.
        for (int32_t ph = 1; ph <= number_of_phases(); ++ph) total += number_of_constituents(ph);
        EXPECT_EQ(total, c.constituents);
    }
}

TEST_F(Reader, CarbonOxygenTables) {
    if (!have_shared()) GTEST_SKIP() << "shared data-files not found at " << shared_data;
    ASSERT_EQ(load(shared_data + "CO.dat"), 0) << message_lines();
    EXPECT_EQ(NUM_ELEMENTS, 2);
    EXPECT_EQ(NUM_SOLUTION_PHASES, 1);
    EXPECT_EQ(NUM_GAS_CONSTITUENTS, 12);
    // Species are numbered straight through: the gas takes 1 to 12, so the pure substances begin
    // at 13. They share one pseudo phase behind the solution phases, here 1 + 1 = 2, while in the
    // phase index they count separately up to 5.
    EXPECT_EQ(FIRST_PURE_SPECIES, 13);
    EXPECT_EQ(PURE_PSEUDO_PHASE, 2);
    EXPECT_EQ(LAST_PHASE_INDEX, 5);
    EXPECT_EQ(DATAFILE_UNIT, 10);
    EXPECT_EQ(PREVIOUS_CALCULATION, 1);
    EXPECT_TRUE(ASCII_DATA_LOADED);
    EXPECT_EQ(phase_name(1), "gas_ideal");
    EXPECT_EQ(constituent_name(1, 1), "C");
    EXPECT_EQ(constituent_name(1, 12), "C3O2");
    char model[8];
    int32_t ph = 1, err = 0;
    TQMODL(&ph, model, 8, &err);
    EXPECT_EQ(std::string(model, 8), "IDMX    ");
    ph = 2;
    TQMODL(&ph, model, 8, &err);
    EXPECT_EQ(std::string(model, 8), "PURE    ");
    // A pure phase has a single constituent, and both carry the same name.
    EXPECT_EQ(phase_name(2), constituent_name(2, 1));
    // C: range 1 of three, coefficients as read, the ln T extra term kept.
    const int32_t s = 1;
    EXPECT_EQ(CP_RANGE_COUNT(s), 3);
    EXPECT_DOUBLE_EQ(RANGE_TMAX(CP_RANGE_FIRST(s)), 2600.0);
    EXPECT_DOUBLE_EQ(GIBBS_COEFFS(CP_RANGE_FIRST(s), 1), 712234.84);
    EXPECT_DOUBLE_EQ(GIBBS_COEFFS(CP_RANGE_FIRST(s), 6), -28855.579);
    EXPECT_EQ(EXTRA_TERM_COUNT(CP_RANGE_FIRST(s)), 1);
    // Columns 1 to 6 hold the standard terms and extra terms follow from column 7, so extra term j
    // has its coefficient in column 6 + j and its exponent in EXTRA_EXPONENT entry j.
    EXPECT_DOUBLE_EQ(GIBBS_COEFFS(CP_RANGE_FIRST(s), 7), -386.20250);
    EXPECT_DOUBLE_EQ(EXTRA_EXPONENT(CP_RANGE_FIRST(s), 1), 99.0);
    // Stoichiometry and the mass of one mole in the amount unit.
    double stoi[2], mass = 0.0;
    int32_t pc = 1;
    ph = 1;
    const int32_t co2 = find_constituent(1, "CO2");
    ASSERT_GT(co2, 0);
    pc = co2;
    TQSTPC(&ph, &pc, stoi, &mass, &err);
    EXPECT_EQ(err, 0);
    // The elements keep the order of the data-file, oxygen before carbon, so CO2 reads 2, 1. The
    // mass is 1 because the amount unit is still mol at this point.
    EXPECT_DOUBLE_EQ(stoi[0], 2.0);
    EXPECT_DOUBLE_EQ(stoi[1], 1.0);
    EXPECT_DOUBLE_EQ(mass, 1.0);
    // The unit change acts on data already loaded: the same query now answers 2 * 15.9994 +
    // 12.0107 = 44.0095 for one mole of CO2.
    TQCSU("AMOUNT", 6, "gram", 4, &err);
    ASSERT_EQ(err, 0);
    TQSTPC(&ph, &pc, stoi, &mass, &err);
    EXPECT_NEAR(mass, 2 * 15.9994 + 12.0107, 1e-9);
    // Starts from a value other than the expected one, so the 0 below must have been written by
    // the call.
    double charge = 7.0;
    TQCHAR(&ph, &pc, &charge, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(charge, 0.0);
    int32_t flag = -1;
    TQPCIS(&ph, &pc, &flag, &err);
    EXPECT_EQ(flag, 1);
    int32_t used[11], e = 0;
    TQUSED(&used[0], &used[1], &used[2], &used[3], &used[4], &used[5], &used[6], &used[7], &used[8], &used[9], &used[10], &e);
    EXPECT_EQ(used[0], 16);
    EXPECT_EQ(used[1], 2);
    EXPECT_EQ(used[2], 1);
}

// ---------------------------------------------------------------------------
// Names: exact match first, then a unique leading part; case counts.
TEST_F(Reader, NameLookup) {
    ASSERT_EQ(load(test_data + "reader_mini.dat"), 0) << message_lines();
    struct Case {
        const char* name;
        int32_t phase;
    };
    // "A" fits no phase name exactly but begins ALPHA, AB2(s) and A(s), hence 302 for an ambiguous
    // name; "AL" leaves only ALPHA. Leading blanks are ignored, while an unknown or blank name
    // gives 303 and one of 28 characters 301.
    const Case phases[] = {
        {"GAS", 1}, {"  GAS", 1}, {"LIQ", 2}, {"AL", 3}, {"A", -302}, {"gas", -303},
        {"AB2(s)", 4}, {"AB2", 4}, {"XYZ", -303}, {"                                ", -303},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZAB", -301},
    };
    for (const Case& c : phases) EXPECT_EQ(find_phase(c.name), c.phase) << c.name;
    EXPECT_EQ(find_constituent(1, "A"), 1);   // exact, although A2 begins with A
    EXPECT_EQ(find_constituent(1, "A2"), 2);
    EXPECT_EQ(find_constituent(3, "B"), 1);
    EXPECT_EQ(find_constituent(3, "BA"), 2);
    // 304 means the phase exists but has no such constituent, as with A(s), which belongs to
    // another phase; 402 further down means the phase index itself is out of range.
    EXPECT_EQ(find_constituent(3, "C"), -304);
    EXPECT_EQ(find_constituent(4, "AB2"), 1);  // a stoichiometric phase: its one constituent
    EXPECT_EQ(find_constituent(4, "A(s)"), -304);
    EXPECT_EQ(find_constituent(9, "A"), -402);
    // A name of 28 characters leaves the index as it was.
    int32_t ph = 77, err = 0;
    TQINP("ABCDEFGHIJKLMNOPQRSTUVWXYZAB", 28, &ph, &err);
    EXPECT_EQ(err, 301);
    EXPECT_EQ(ph, 77);
    EXPECT_NE(message_lines().find("<ABCDEFGHIJKLMNOPQRSTUVWXYZAB> contains more than 27 characters"), std::string::npos)
        << message_lines();
}

TEST_F(Reader, MiniSystemRecords) {
    ASSERT_EQ(load(test_data + "reader_mini.dat"), 0) << message_lines();
    EXPECT_EQ(number_of_phases(), 5);
    EXPECT_EQ(number_of_constituents(2), 1);
    EXPECT_EQ(number_of_constituents(5), 1);
    // The valid phase indices are 1 to 5, so both neighbours of that range are tried.
    EXPECT_EQ(number_of_constituents(0), -402);
    EXPECT_EQ(number_of_constituents(6), -402);
    // AB of LIQUID: marker "#", name-line values, Gibbs form with extra terms:
    // the T^0 term moved into the constant, the T^2 term kept.
    const int32_t ab = PHASE_OFFSET(2) + 1;
    EXPECT_EQ(SPECIES_NAMES(ab).view(), std::string_view(" AB                         #  "));
    EXPECT_EQ(CONSTITUENT_STATUS(ab), '#');
    EXPECT_DOUBLE_EQ(NAME_LINE_VALUE_1(ab), 0.5);
    EXPECT_DOUBLE_EQ(NAME_LINE_VALUE_2(ab), 0.25);
    const int32_t f = CP_RANGE_FIRST(ab);
    // The record holds the pairs 5.0 with exponent 2 and 7.0 with exponent 0. Since 7.0 times T^0
    // is a constant, it is added to the first coefficient: -3000 + 7 = -2993.
    EXPECT_DOUBLE_EQ(GIBBS_COEFFS(f, 1), -3000.0 + 7.0);
    EXPECT_DOUBLE_EQ(GIBBS_COEFFS(f, 7), 5.0);
    EXPECT_DOUBLE_EQ(EXTRA_EXPONENT(f, 1), 2.0);
    // The slot of the term that moved is not closed up: it keeps coefficient 0 and exponent 1, so
    // it adds nothing at any temperature.
    EXPECT_DOUBLE_EQ(GIBBS_COEFFS(f, 8), 0.0);
    EXPECT_DOUBLE_EQ(EXTRA_EXPONENT(f, 2), 1.0);
    EXPECT_EQ(SPECIES_DISPLAY_TEXT(ab).text(), " AB/LIQUID/");
    // B of ALPHA in the heat-capacity form: converted to Gibbs coefficients.
    const int32_t b = PHASE_OFFSET(3) + 1;
    EXPECT_EQ(GIBBS_DATA_TYPE(b), 7);
    // A constant heat capacity of 20 contributes -20 T ln T to the Gibbs energy, so the third
    // coefficient is the negated value from the file. The data type stays 7 although the row now
    // holds Gibbs coefficients.
    EXPECT_DOUBLE_EQ(GIBBS_COEFFS(CP_RANGE_FIRST(b), 3), -20.0);
    EXPECT_EQ(CONSTITUENT_STATUS(b + 1), '!');
    // Molar masses from the element masses; the pseudo phase and its species.
    EXPECT_DOUBLE_EQ(MOLAR_MASS(ab), 30.0);
    EXPECT_EQ(MODEL_CODE(PURE_PSEUDO_PHASE).view(), std::string_view(" IDMX "));
    // With three solution phases the pseudo phase has index 4, and so has the first pure phase.
    // The species therefore needs its own link to a phase index; the next pure substance, A(s), is
    // phase 5.
    EXPECT_EQ(SPECIES_PURE_PHASE(FIRST_PURE_SPECIES), 4);
    EXPECT_EQ(phase_name(4), "AB2(s)");
    // AB2 has three atoms per formula unit, and the table stores the reciprocal of that sum.
    EXPECT_EQ(INVERSE_ATOM_COUNT(FIRST_PURE_SPECIES), 1.0 / 3.0);
}

// ---------------------------------------------------------------------------
// A second load replaces every table of the first.
TEST_F(Reader, SecondLoadLeavesNothingOfTheFirst) {
    if (!have_shared()) GTEST_SKIP() << "shared data-files not found at " << shared_data;
    ASSERT_EQ(load(shared_data + "CO.dat"), 0) << message_lines();
    const int32_t co_species = NUM_SPECIES;
    const int32_t co_ranges = RANGES_USED;
    ASSERT_EQ(load(test_data + "reader_mini.dat"), 0) << message_lines();
    // The second system must be the smaller one even with its element entries counted in;
    // otherwise the loops below would have no leftover rows to look at.
    ASSERT_LT(NUM_SPECIES + NUM_ELEMENTS, co_species);
    // Element entries follow the species in the same tables, so the check begins behind those of
    // the second file and runs to the end of the first, whose two elements account for the + 2.
    for (int32_t s = LAST_COMPONENT_INDEX + 1; s <= co_species + 2; ++s) {
        EXPECT_EQ(SPECIES_NAMES(s).text(), "") << s;
        EXPECT_EQ(STOICHIOMETRY(s, 1), 0.0) << s;
        EXPECT_EQ(MOLAR_MASS(s), 0.0) << s;
        EXPECT_EQ(CP_RANGE_COUNT(s), 0) << s;
    }
    for (int32_t r = RANGES_USED + 1; r <= co_ranges; ++r) {
        EXPECT_EQ(RANGE_TMAX(r), 0.0) << r;
        EXPECT_EQ(GIBBS_COEFFS(r, 1), 0.0) << r;
    }
    // The model data of a phase that has none in the second file.
    EXPECT_EQ(PHASE_NAMES(6).text(), "");
}

// ---------------------------------------------------------------------------
// Failed loads: the message names the item, the engine is left initialised.
TEST_F(Reader, FailedLoads) {
    const std::string base = read_file(test_data + "reader_mini.dat");
    struct Case {
        const char* label;
        std::string text;
        int32_t err;
        const char* named;
    };
    // The size record "2 3 2 1 2 2" means 2 elements, 3 solution phases, then 2, 1 and 2
    // constituents and 2 pure substances. A title that cannot be read gives 102, a fault in the
    // header records 103, and one in the phase data 110 together with the phase name. Each case
    // changes one spot, so the code shows which stage stopped the load.
    const Case cases[] = {
        {"empty file", "", 102, ""},
        {"end after the title", " Mini test system\n", 103, ""},
        {"negative phase count", replaced(base, "   2   3   2   1   2   2", "   2  -3   2   1   2   2"), 103, ""},
        {"too many elements", replaced(base, "   2   3   2   1   2   2", "  71   3   2   1   2   2"), 103, ""},
        {"negative constituent count", replaced(base, "   2   3   2   1   2   2", "   2   3   2  -1   2   2"), 103, ""},
        {"too many phases", replaced(base, "   2   3   2   1   2   2", "   2   3   2   1   2 1499"), 103, ""},
        {"too many species", replaced(base, "   2   3   2   1   2   2", "   2   3 7000   1   2   2"), 103, ""},
        {"term list too long", replaced(base, "   6   1   2   3   4   5   6\n   6", "   7   1   2   3   4   5   6   1\n   6"), 103, ""},
        {"negative term count", replaced(base, "   6   1   2   3   4   5   6\n   6", "  -1\n   6"), 103, ""},
        {"bad element mass", replaced(base, "   10.0000   20.0000", "   10.0000   x"), 103, ""},
        {"too many ranges", replaced(base, "   1  1   2.0   0.0", "   1 21   2.0   0.0"), 110, "GAS"},
        {"negative range count", replaced(base, "   1  1   2.0   0.0", "   1 -1   2.0   0.0"), 110, "GAS"},
        {"too many extra terms", replaced(base, " 2  5.0   2.0   7.0   0.0", " 7  5.0   2.0   7.0   0.0"), 110, "LIQUID"},
        {"bad coefficient", replaced(base, "-4000.0", "-4000.0.0"), 110, "ALPHA"},
        {"bad stoichiometric coefficient", replaced(base, "   1  1   1.0  0.0\n  6000.0   -6000.0", "   1  1   1.0  x\n  6000.0   -6000.0"), 110, "A(s)"},
        {"cut in the stoichiometric part", base.substr(0, base.rfind("   1  1   1.0  0.0")), 110, "A(s)"},
        {"constituents beyond the phase", replaced(base, " RKMP", " SUBS\n 0 3"), 110, "LIQUID"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        SetUp();
        // A first load that succeeds, so that the failure must undo it.
        ASSERT_EQ(load(test_data + "reader_mini.dat"), 0);
        EXPECT_EQ(load(write_temp(c.text, "failed.dat")), c.err) << message_lines();
        EXPECT_EQ(LIBRARY_STATE, 1);
        EXPECT_EQ(DATAFILE_KIND, 1);
        // Header errors occur before a phase has been reached, so those cases have no name to look
        // for in the message.
        if (*c.named) {
            EXPECT_NE(message_lines().find(std::string("<") + c.named + ">"), std::string::npos) << message_lines();
        }
        // 104 instead of a count of 5 shows that the tables of the first, successful load can no
        // longer be queried.
        int32_t n = 0, err = 0;
        TQNOP(&n, &err);
        EXPECT_EQ(err, 104);
    }
}

TEST_F(Reader, OpeningFailures) {
    EXPECT_EQ(call_open(test_data + "no such file.dat   ", false), 107);
    EXPECT_NE(message_lines().find("no such file.dat"), std::string::npos);
    EXPECT_EQ(LIBRARY_STATE, 1);
    // Nothing open on the FILE unit: the title cannot be read.
    int32_t err = 0;
    TQRFIL(&err);
    EXPECT_EQ(err, 102);
    int32_t state_before = 0;
    TQAHS(&err);
    // Sets the shared state by hand to that of an engine not yet initialised. The open below must
    // then fail with 101 although the file exists, and TQAHS has to follow to make the engine
    // usable again.
    LIBRARY_STATE = 0;
    (void)state_before;
    EXPECT_EQ(call_open(test_data + "reader_mini.dat", false), 101);
    TQAHS(&err);
}

// A read error on a constituent's name line: the fields that cannot be read
// count as 0 and the load goes on.
TEST_F(Reader, NameLineReadErrorReadsAsZero) {
    const std::string text = replaced(read_file(test_data + "reader_mini.dat"), "#    0.500000    0.250000",
                                      "#    0.5xx000    0.250000");
    ASSERT_EQ(load(write_temp(text, "nameline.dat")), 0) << message_lines();
    const int32_t ab = PHASE_OFFSET(2) + 1;
    EXPECT_EQ(NAME_LINE_VALUE_1(ab), 0.0);
    // Only the damaged field falls back to 0; the one behind it is still read. A bad number in the
    // element masses, by contrast, ends the load with 103.
    EXPECT_EQ(NAME_LINE_VALUE_2(ab), 0.25);
}

// ---------------------------------------------------------------------------
// Phases of one name: every copy keeps a unique, numbered name.
TEST_F(Reader, RepeatedPhaseNamesAreNumbered) {
    std::string base = read_file(test_data + "reader_mini.dat");
    // Eleven copies of an ideal phase named LIQ, then the stoichiometric part.
    std::string copies;
    // Each copy holds one constituent, pure B, with one temperature range, which is why the size
    // record gains eleven counts of 1.
    for (int k = 0; k < 11; ++k) copies += " LIQ\n IDMX\n B                        \n   1  1   0.0   1.0\n  6000.0   -1.0   0.0   0.0   0.0   0.0   0.0\n";
    // 3 phases plus 11 copies make 14 solution phases; with the 2 pure substances the load should
    // report 16. The counts must match the inserted text, since the reader relies on them to know
    // where a phase ends.
    std::string text = replaced(base, "   2   3   2   1   2   2", "   2  14   2   1   2   1   1   1   1   1   1   1   1   1   1   1   2");
    // Solution phases come before the pure substances in a data-file, so the copies go in front of
    // the first pure one and receive the indices 4 to 14.
    const auto at = text.find(" AB2(s)");
    text.insert(at, copies);
    ASSERT_EQ(load(write_temp(text, "copies.dat")), 0) << message_lines();
    EXPECT_EQ(number_of_phases(), 16);
    for (int k = 1; k <= 11; ++k) {
        const std::string name = "LIQ#" + std::to_string(k);
        EXPECT_EQ(phase_name(3 + k), name);
        EXPECT_EQ(find_phase(name), 3 + k);
        EXPECT_EQ(constituent_name(3 + k, 1), "B");
        EXPECT_EQ(SPECIES_DISPLAY_TEXT(PHASE_FIRST(3 + k)).text(), " B/" + name + "/");
    }
    EXPECT_EQ(find_phase("LIQ#1"), 4);  // exact although LIQ#10 and LIQ#11 begin with it
    // Once the copies are numbered none is called plain LIQ, and the name begins LIQUID as well as
    // the eleven copies, so the lookup is ambiguous.
    EXPECT_EQ(find_phase("LIQ"), -302);
    // The copy table holds the first two further copies.
    EXPECT_EQ(PHASE_COPY_COUNT(4), 2);
    EXPECT_EQ(PHASE_COPY(4, 1), 5);
    EXPECT_EQ(PHASE_COPY(4, 2), 6);
    // The last copy refers back to the first one, phase 4. Entry 0 is the phase itself, as phase 3
    // shows, which has no copies.
    EXPECT_EQ(PHASE_COPY(14, 1), 4);
    EXPECT_EQ(PHASE_COPY(3, 0), 3);
    EXPECT_EQ(PHASE_COPY_COUNT(3), 0);
}

// A mass amount unit and a constituent with a composition but no mass: the
// load succeeds with the amount unit back at mol, reported as 204.
TEST_F(Reader, MasslessConstituentUnderMassUnit) {
    const std::string text = replaced(read_file(test_data + "reader_mini.dat"), "   10.0000   20.0000", "   0.0   20.0000");
    int32_t err = 0;
    // The mass unit has to be chosen before the load, because the load is what meets the
    // constituent without a mass and resets the unit.
    TQCSU("AMOUNT", 6, "kg", 2, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(load(write_temp(text, "massless.dat")), 204) << message_lines();
    EXPECT_EQ(LIBRARY_STATE, 2);
    char unit[8];
    TQGSU("AMOUNT", 6, unit, 8, &err);
    EXPECT_EQ(std::string(unit, 3), "mol");
    EXPECT_EQ(number_of_phases(), 5);
}

// A term list other than 1..6 made of entries 1..6: the rows are stored in
// standard column order and the list becomes the standard one.
TEST_F(Reader, TermListPermutationIsNormalised) {
    std::string text = read_file(test_data + "reader_mini.dat");
    text = replaced(text, "   6   1   2   3   4   5   6\n   6", "   6   2   1   3   4   5   6\n   6");
    ASSERT_EQ(load(write_temp(text, "termlist.dat")), 0) << message_lines();
    EXPECT_EQ(GIBBS_TERM_COUNT, 6);
    for (int j = 1; j <= 6; ++j) EXPECT_EQ(GIBBS_TERM_LIST(j), j);
    const int32_t a = 1;  // A of the gas: "-1000.0 10.0 -5.0" read as (T, 1, T lnT)
    EXPECT_DOUBLE_EQ(GIBBS_COEFFS(CP_RANGE_FIRST(a), 1), 10.0);
    EXPECT_DOUBLE_EQ(GIBBS_COEFFS(CP_RANGE_FIRST(a), 2), -1000.0);
    // Heat-capacity species are converted into standard order already.
    const int32_t b = PHASE_OFFSET(3) + 1;
    EXPECT_DOUBLE_EQ(GIBBS_COEFFS(CP_RANGE_FIRST(b), 3), -20.0);
    // A list with pressure terms is kept as it is.
    text = replaced(read_file(test_data + "reader_mini.dat"), "   6   1   2   3   4   5   6\n   6",
                    "   6   1   2   3   4   5   7\n   6");
    ASSERT_EQ(load(write_temp(text, "termlist7.dat")), 0) << message_lines();
    // Entry 7 lies outside 1 to 6, so the list cannot be brought into the standard order and its
    // last entry is still 7 after the load.
    EXPECT_EQ(GIBBS_TERM_LIST(6), 7);
}

// ---------------------------------------------------------------------------
// The binary variant: a file written from the tables of a text load reads
// back to the same tables.
namespace {

// Writes the loaded tables as unformatted records in the order the binary reader expects: title,
// sizes, element names, element masses, the two term lists, then phase by phase the names and
// data. It reads the global tables, so it must run before another load. A failed assertion leaves
// only this function or its lambda, not the calling test.
void write_binary_copy(const std::string& path) {
    using unitio::OutItem;
    const int u = 77;
    ASSERT_EQ(unitio::open_unit(u, path, unitio::FileStatus::Replace, unitio::Form::Unformatted), 0);
    // One call writes one record. Items may be views of local strings, which is sound because the
    // record is written before the call returns.
    auto rec = [&](std::vector<OutItem> items) {
        ASSERT_EQ(unitio::write_unformatted(u, unitio::OutList(items.data(), items.size())), 0);
    };
    rec({std::string_view(DATAFILE_TITLE.c, 78)});
    {
        std::vector<OutItem> v{NUM_ELEMENTS, NUM_SOLUTION_PHASES};
        // Runs one past the solution phases, because the last count is that of the pure substances
        // in the pseudo phase.
        for (int32_t p = 1; p <= NUM_SOLUTION_PHASES + 1; ++p) v.emplace_back(PHASE_NPCON(p));
        rec(v);
    }
    {
        std::string names;
        for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) names += std::string(SPECIES_NAMES(NUM_SPECIES + e).view().substr(0, 25));
        rec({std::string_view(names)});
    }
    rec({OutItem::reals(MOLAR_MASS.ptr(FIRST_COMPONENT_INDEX), static_cast<std::size_t>(NUM_ELEMENTS))});
    rec({GIBBS_TERM_COUNT, OutItem::ints(GIBBS_TERM_LIST.ptr(1), static_cast<std::size_t>(GIBBS_TERM_COUNT))});
    rec({EXCESS_COEFF_COUNT, OutItem::ints(EXCESS_COEFF_LIST.ptr(1), static_cast<std::size_t>(EXCESS_COEFF_COUNT))});
    static std::string keep[64];
    for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
        // The pseudo phase gets no name or model record; its species follow directly after the
        // last solution phase.
        if (p <= NUM_SOLUTION_PHASES) {
            rec({std::string_view(PHASE_NAMES(p).c, static_cast<std::size_t>(NAME_FIELD_WIDTH))});
            // Stored codes have a blank in front that the file does not: " IDMX " is written as
            // "IDMX  ", still six characters.
            const std::string model = std::string(MODEL_CODE(p).view().substr(1, 5)) + " ";
            rec({std::string_view(model)});
        }
        for (int32_t s = PHASE_FIRST(p); s <= PHASE_LAST(p); ++s) {
            std::string name(SPECIES_NAMES(s).view().substr(0, static_cast<std::size_t>(NAME_FIELD_WIDTH)));
            name += SPECIES_NAMES(s).at(29);
            // The two numbers on a name line belong only to models outside the excluded codes.
            // Ideal phases, and with them the pure substances under " IDMX ", get a record with
            // the name alone.
            const bool values = MODEL_CODE(p).view().substr(0, 3) != " ID" && MODEL_CODE(p).at(5) != 'Z';
            if (values) rec({std::string_view(name), NAME_LINE_VALUE_1(s), NAME_LINE_VALUE_2(s)});
            else rec({std::string_view(name)});
            std::vector<OutItem> d{SPECIES_CODE(s), CP_RANGE_COUNT(s)};
            for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) d.emplace_back(STOICHIOMETRY(s, e));
            rec(d);
            for (int32_t f = CP_RANGE_FIRST(s); f < CP_RANGE_FIRST(s) + CP_RANGE_COUNT(s); ++f) {
                std::vector<OutItem> r{RANGE_TMAX(f)};
                for (int c = 1; c <= GIBBS_TERM_COUNT; ++c) r.emplace_back(GIBBS_COEFFS(f, c));
                rec(r);
                // Data types below 4 have no extra-term record. The others need one for each range
                // even when its count is 0, or the reader would take the next record for it.
                if (GIBBS_DATA_TYPE(s) < 4) continue;
                std::vector<OutItem> x{EXTRA_TERM_COUNT(f)};
                for (int j = 1; j <= EXTRA_TERM_COUNT(f); ++j) {
                    x.emplace_back(GIBBS_COEFFS(f, 6 + j));
                    x.emplace_back(EXTRA_EXPONENT(f, j));
                }
                rec(x);
            }
        }
    }
    // The file must be closed here so that it is complete on disk before it is opened again on
    // unit 10.
    unitio::close_unit(u);
}

struct Snapshot {
    std::vector<std::string> names;
    std::vector<double> values;
    std::vector<int32_t> ints;
};

// Copies the global tables, because the next load overwrites them. Species run on through the
// element entries, and the coefficient rows are taken with their unused columns, so leftovers
// there would show as a difference too.
Snapshot snapshot() {
    Snapshot s;
    for (int32_t i = 1; i <= LAST_COMPONENT_INDEX; ++i) {
        s.names.emplace_back(SPECIES_NAMES(i).view());
        s.names.emplace_back(SPECIES_DISPLAY_TEXT(i).view());
        s.values.push_back(MOLAR_MASS(i));
        for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) s.values.push_back(MODEL_STOICHIOMETRY(i, e));
        s.ints.insert(s.ints.end(), {SPECIES_NAME_LENGTH(i), CP_RANGE_FIRST(i), CP_RANGE_COUNT(i), SPECIES_PHASE(i),
                                     SPECIES_TYPE_CODE(i)});
    }
    for (int32_t p = 1; p <= LAST_PHASE_INDEX; ++p) {
        s.names.emplace_back(PHASE_NAMES(p).view());
        s.ints.push_back(PHASE_NAME_LENGTH(p));
    }
    for (int32_t p = 1; p <= PURE_PSEUDO_PHASE; ++p) s.names.emplace_back(MODEL_CODE(p).view());
    for (int32_t f = 1; f <= RANGES_USED; ++f) {
        s.values.push_back(RANGE_TMAX(f));
        for (int c = 1; c <= 12; ++c) s.values.push_back(GIBBS_COEFFS(f, c));
        for (int c = 1; c <= 6; ++c) s.values.push_back(EXTRA_EXPONENT(f, c));
        s.ints.push_back(EXTRA_TERM_COUNT(f));
    }
    for (int k = 1; k <= 11; ++k) s.ints.push_back(USED_SIZES(k));
    s.ints.insert(s.ints.end(), {NUM_SPECIES, NUM_ELEMENTS, NUM_SOLUTION_PHASES, LAST_PHASE_INDEX, RANGES_USED, NAME_FIELD_WIDTH});
    return s;
}

}  // namespace

TEST_F(Reader, BinaryVariantLoadsToTheSameTables) {
    std::vector<std::string> files{test_data + "reader_mini.dat"};
    if (have_shared()) {
        files.push_back(shared_data + "CO.dat");
        files.push_back(shared_data + "HO.dat");
    }
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        SetUp();
        std::string text = read_file(file);
        // The table would give B as type 7 with coefficients already converted, and reading that
        // back as heat-capacity data would not restore them. The replacement states the same
        // function in Gibbs form: 6000, -500, 5, -20.
        if (fs::path(file).filename() == "reader_mini.dat") {
            // Only Gibbs-energy coefficients can be written back as read.
            text = replaced(text, "   7  1   0.0   1.0\n  -500.0   5.0\n  6000.0   20.0   0.01   0.0   -100000.0",
                            "   1  1   0.0   1.0\n  6000.0   -500.0   5.0   -20.0   0.0   0.0   0.0");
        }
        ASSERT_EQ(load(write_temp(text, "text.dat")), 0) << message_lines();
        const Snapshot from_text = snapshot();
        const std::string bin = temp_path("binary.dat").string();
        write_binary_copy(bin);
        ASSERT_EQ(load(bin, true), 0) << message_lines();
        EXPECT_FALSE(ASCII_DATA_LOADED);
        EXPECT_FALSE(FUNCTIONS_LOADED);
        const Snapshot from_binary = snapshot();
        EXPECT_EQ(from_binary.names, from_text.names);
        // Exact comparison works here because the binary file carries the doubles bit for bit,
        // without rounding through text.
        EXPECT_EQ(from_binary.values, from_text.values);
        EXPECT_EQ(from_binary.ints, from_text.ints);
        // The same file through the text reader fails; a negative phase
        // count in the size record of a binary file is refused.
        const int32_t err = load(bin, false);
        EXPECT_TRUE(err == 102 || err == 103) << err;
    }
}

TEST_F(Reader, BinaryNegativePhaseCountAndShortRecord) {
    ASSERT_EQ(load(test_data + "reader_mini.dat"), 0);
    const std::string bin = temp_path("negative.dat").string();
    write_binary_copy(bin);
    std::string bytes = read_file(bin);
    // Record 2 starts after the title record (4 + 78 + 4 bytes): its second int.
    int32_t nsol = 0;
    // Record 2 starts at byte 86. Its length marker takes 4 bytes and the element count another 4,
    // so the phase count sits at byte 94.
    std::memcpy(&nsol, bytes.data() + 86 + 4 + 4, 4);
    // Confirms that the offset really hits the phase count before it is overwritten; a change in
    // the record layout would stop the test here.
    ASSERT_EQ(nsol, 3);
    nsol = -3;
    std::memcpy(bytes.data() + 86 + 4 + 4, &nsol, 4);
    EXPECT_EQ(load(write_temp(bytes, "negative.bin"), true), 103);
    EXPECT_EQ(LIBRARY_STATE, 1);
    // Cut inside the last record.
    bytes = read_file(bin);
    // Dropping 6 bytes removes the closing 4-byte length marker and 2 bytes of data. The header is
    // intact, so the load fails in the phase data with 110, not 103.
    EXPECT_EQ(load(write_temp(bytes.substr(0, bytes.size() - 6), "cut.bin"), true), 110);
}
