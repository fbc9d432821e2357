// The result table of an equilibrium on the CO system, written to a file unit
// and compared line by line with the layout and the computed results.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "calculation/calculation.hpp"
#include "calculation/evaluation.hpp"
#include "calculation/listings.hpp"
#include "exported_guard.hpp"
#include "plain_minimisation.hpp"
#include "test_support.hpp"
#include "unitio/unitio.hpp"

using namespace thermocore;

namespace {

using Lines = std::vector<std::string>;

// The assertion returns only from this helper; a refused condition marks the test as failed, but
// the caller goes on to its next statement.
void setc(const char* option, int32_t phase, int32_t constituent, double value) {
    int32_t numcon = 0, err = 0;
    TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &phase, &constituent, &value,
           &numcon, &err);
    ASSERT_EQ(err, 0) << option;
}

// The file is named after the running test, so tests of this fixture do not overwrite each other's
// table. The unit is closed before the file is read back, so that the whole table is on disk by
// then.
Lines table() {
    const std::string path = ::testing::TempDir() + "result_table_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    EXPECT_EQ(unitio::open_unit(45, path, unitio::FileStatus::Replace), 0);
    WRITE_RESULT_TABLE(45);
    unitio::close_unit(45);
    Lines lines;
    std::ifstream in(path);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    return lines;
}

// The brackets make leading and trailing blanks visible, which matter in a fixed-column layout.
std::string dump(const Lines& lines) {
    std::string s;
    for (const auto& l : lines) s += "[" + l + "]\n";
    return s;
}

class ResultTable : public ::testing::Test {
protected:
    void SetUp() override {
        // A skip here, like the fatal assertion on the calculation state below, keeps the test
        // body from running without an equilibrium.
        if (test_support::load_datafile("CO.dat") != 0) GTEST_SKIP() << "CO.dat not available";
        setc("T", 0, 0, 1000.0);
        setc("P", 0, 0, 1.0);
        setc("IA", 0, 1, 1.0);  // O
        setc("IA", 0, 2, 2.0);  // C
        test_support::prepare_plain_minimisation();
        PREPARE_AND_MINIMISE(1);
        ASSERT_LE(CALCULATION_STATE, 0);
    }
};

std::string sci(double v) { return sci_field(v, 11, 4); }

// Builds the 33 columns in front of the numbers: 28 of the name, the status in place of the name's
// 29th character, the next two name characters and two blanks (28 + 1 + 2 + 2).
std::string species_label(int32_t d) {
    std::string l(SPECIES_NAMES(d).view().substr(0, 28));
    l += CONSTITUENT_STATUS(d);
    l += std::string(SPECIES_NAMES(d).view().substr(29, 2)) + "  ";
    return l;
}

TEST_F(ResultTable, CarbonOxygen) {
    // Copied before the table is written, because writing it overwrites the activities for a time.
    // Entry 0 stays unused, so species numbers index directly.
    std::vector<double> activity(static_cast<std::size_t>(NUM_SPECIES) + 1);
    for (int32_t d = 1; d <= NUM_SPECIES; ++d) activity[static_cast<std::size_t>(d)] = SPECIES_ACTIVITY(d);
    Lines lines;
    lines = table();
    // Ten head lines and the 14 after the gas rows make 24, so 36 lines leave room for twelve gas
    // rows.
    ASSERT_GE(lines.size(), 36u) << dump(lines);
    // Conditions, incoming amounts and the gas phase header.
    const Lines head(lines.begin(), lines.begin() + 10);
    // The volume line stands in for itself here, since its value is computed; it is checked
    // separately below.
    EXPECT_EQ(head, (Lines{" T = 1000 K", " P = 1 bar", lines[2], "", " STREAM CONSTITUENTS              AMOUNT/mol ",
                           " O                                1.0000E+00", " C                                2.0000E+00",
                           "", "                                 EQUIL AMOUNT  MOLE FRACTION     FUGACITY",
                           " PHASE: gas_ideal                    mol                           bar"}))
        << dump(lines);
    LINE_BUFFER.assign(" V =");
    // The position is one past the text already in the buffer: 5 after the four characters of " V
    // =", and 25 after the 24 of the density line.
    PUT_REAL_FIELD(0, 5, TOTAL_VOLUME, 6);
    EXPECT_EQ(lines[2], std::string(LINE_BUFFER.text()) + " dm3");

    // Gas rows by descending fugacity (1 bar: fugacity = activity), each with
    // its amount and mole fraction.
    std::size_t row = 10;
    double last_fugacity = 1e300;
    for (int32_t j = 1; j <= NUM_GAS_CONSTITUENTS; ++j, ++row) {
        const std::string& line = lines[row];
        int32_t d = 0;
        // Rows are ordered by fugacity, not by species number, so the species is recovered from
        // its label; 0 means no match.
        for (int32_t k = 1; k <= NUM_GAS_CONSTITUENTS && d == 0; ++k)
            if (line.substr(0, 33) == species_label(k)) d = k;
        ASSERT_NE(d, 0) << line;
        const double a = activity[static_cast<std::size_t>(d)];
        EXPECT_EQ(line, species_label(d) + sci(SPECIES_AMOUNT(d)) + "    " + sci(MOLE_FRACTION(d)) + "    " + sci(a));
        // Equal fugacities may follow each other.
        EXPECT_LE(a, last_fugacity);
        last_fugacity = a;
        // The table restores the activities it replaced by fugacities.
        EXPECT_EQ(SPECIES_ACTIVITY(d), a);
    }
    EXPECT_EQ(lines[row++], " TOTAL:" + std::string(26, ' ') + sci(PHASE_AMOUNT(1)) + "    " + sci(1.0) + "    " +
                                sci(PHASE_ACTIVITY(1)));
    EXPECT_EQ(lines[row++], "    System component              Amount/mol    Amount/gram   Mole fraction  Mass fraction");
    row += 2;  // the two component lines
    EXPECT_EQ(lines[row++], std::string(36, ' ') + " mol " + std::string(24, ' ') + "ACTIVITY");
    // Stoichiometric phases by descending amount: graphite present, diamond not.
    int32_t graphite = 0, ph = 0, err = 0;
    TQINP("C_Graphite(s)", 13, &ph, &err);
    graphite = PURE_PHASE_SPECIES(ph);
    EXPECT_EQ(lines[row++], species_label(graphite) + sci(SPECIES_AMOUNT(graphite)) + std::string(19, ' ') +
                                " 1.0000E+00");
    // Columns 33 to 43 are the 11-wide amount field behind the label.
    EXPECT_EQ(lines[row].substr(0, 44).substr(33), " 0.0000E+00");
    row++;
    const Lines block(lines.begin() + static_cast<long>(row), lines.begin() + static_cast<long>(row) + 4);
    EXPECT_EQ(block, (Lines{" " + std::string(73, '*'),
                            "       Cp             H              S              G              V",
                            "     J.K-1            J            J.K-1            J             dm3",
                            " " + std::string(73, '*')}));
    row += 4;
    std::string values = " ";
    // Five 13-wide fields, four two-blank gaps and the leading blank give 74 columns, the width of
    // the starred lines.
    for (int k = 1; k <= 5; ++k) values += (k == 1 ? "" : "  ") + sci_field(SYSTEM_PROPERTY(k), 13, 6);
    EXPECT_EQ(lines[row++], values);
    // Only the gas phase has a volume: the single density line.
    EXPECT_EQ(lines[row++], "  ");
    LINE_BUFFER.assign(" System density/g.cm-3 =");
    PUT_REAL_FIELD(0, 25, SYSTEM_DENSITY, 6);
    EXPECT_EQ(lines[row++], std::string(LINE_BUFFER.text()));
    // The cursor must end exactly at the last line, so an extra line also fails.
    EXPECT_EQ(row, lines.size()) << dump(lines);
}

}  // namespace
