// Number fields of the listing lines: the form chosen for a value, its exact
// text, the shift of the text already in the line, and the written record.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "calculation/listings.hpp"
#include "unitio/unitio.hpp"

using namespace thermocore;

namespace {

std::string line_text() { return std::string(LINE_BUFFER.text()); }

struct RealCase {
    const char* label;
    int32_t column;
    double value;
    const char* expected;  // the line without its trailing blanks
};

class RealField : public ::testing::TestWithParam<RealCase> {};

TEST_P(RealField, InsertsTheChosenForm) {
    const RealCase& k = GetParam();
    LINE_BUFFER.assign(k.label);
    PUT_REAL_FIELD(0, k.column, k.value, 6);
    EXPECT_EQ(line_text(), k.expected) << k.value;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, RealField,
    ::testing::Values(
        // integer form: one blank at the column, then the digits
        RealCase{" P =", 5, 1.0, " P = 1"}, RealCase{" P =", 5, 100000.0, " P = 100000"},
        RealCase{" P =", 5, 3.0000000000001, " P = 3"}, RealCase{" P =", 5, 2.9999999999999, " P = 3"},
        RealCase{" P =", 5, -123456789.0, " P = -123456789"}, RealCase{" P =", -5, 0.0, " P = 0"},
        RealCase{" P =", 5, -0.0, " P = 0"},
        // a negative column forbids the integer form
        RealCase{" P =", -5, 2.0, " P = 2.0000"},
        // general forms
        RealCase{" P =", 5, 1.5, " P = 1.5000"}, RealCase{" P =", 5, 3.001, " P = 3.0010"},
        RealCase{" P =", 5, 0.5, " P = 0.50000"}, RealCase{" P =", 5, 12346.5, " P = 12347."},
        RealCase{" P =", 5, -2.5, " P = -2.5000"}, RealCase{" P =", -5, -250000.0, " P =-0.25000E+06"},
        RealCase{" P =", 5, -0.25, " P = -0.2500"}, RealCase{" P =", 5, -0.0125, " P = -0.1250E-01"},
        RealCase{" P =", 5, -0.999995, " P =  -1.000"}, RealCase{" P =", 5, 0.0999995, " P = 0.10000"},
        // scientific form
        RealCase{" P =", 5, 0.0125, " P = 1.2500E-02"}, RealCase{" P =", 5, 250000.5, " P = 2.5000E+05"},
        RealCase{" P =", 5, 1e9, " P = 1.0000E+09"}, RealCase{" P =", 5, 99999.5, " P = 1.0000E+05"},
        RealCase{" P =", 5, 100000.5, " P = 1.0000E+05"},
        // text already right of the column moves right
        RealCase{"ABCDEF", 2, 1.5, "A 1.5000    BCDEF"}, RealCase{"ABCDEF", 2, 12.0, "AB12DEF"}),
    [](const auto& info) { return std::to_string(info.index); });

TEST(RealField, TextPastTheLineEndIsLost) {
    LINE_BUFFER.blank();
    LINE_BUFFER.at(150) = 'X';
    LINE_BUFFER.at(156) = 'Y';
    PUT_REAL_FIELD(0, 149, 1.5, 6);
    EXPECT_EQ(LINE_BUFFER.view().substr(148), " 1.5000 ");
    // A column at the end of the line keeps what fits.
    LINE_BUFFER.blank();
    PUT_REAL_FIELD(0, 152, 0.0125, 6);
    EXPECT_EQ(LINE_BUFFER.view().substr(151), " 1.25");
}

struct FixedCase {
    const char* label;
    int32_t column;
    double value;
    const char* expected;
};

class FixedField : public ::testing::TestWithParam<FixedCase> {};

TEST_P(FixedField, InsertsTwoDecimalsOrAWholeNumber) {
    const FixedCase& k = GetParam();
    LINE_BUFFER.assign(k.label);
    PUT_FIXED_FIELD(k.column, k.value);
    EXPECT_EQ(line_text(), k.expected) << k.value;
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FixedField,
    ::testing::Values(FixedCase{" T =", 5, 298.15, " T = 298.15"}, FixedCase{" T =", 5, 1000.0, " T = 1000"},
                      FixedCase{" T =", 5, 9.996, " T = 10.00"}, FixedCase{" T =", 5, -10.0, " T = -10.00"},
                      FixedCase{" T =", 5, 0.0, " T = 0.00"}, FixedCase{" T =", 5, 0.5, " T = 0.50"},
                      FixedCase{" T =", 5, 1000.5, " T = 1000.50"}, FixedCase{" T =", 5, 12345.678, " T = 12345.68"},
                      FixedCase{" T =", 5, -1000.5, " T =-1000.50"},
                      // too wide for the 9-character field: asterisks
                      FixedCase{" T =", 5, 1234567.891, " T =*********"},
                      FixedCase{" T =", 5, -123456.7, " T =********"},
                      // text right of the column moves right
                      FixedCase{" T =K", 5, 1000.0, " T = 1000K"}, FixedCase{" T =K", 5, 298.15, " T = 298.15K"}),
                      [](const auto& info) { return std::to_string(info.index); });

TEST(RealField, ModeOneWritesTheLineUpToItsLastNonBlank) {
    const std::string path = ::testing::TempDir() + "listing_fields_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".txt";
    ASSERT_EQ(unitio::open_unit(41, path, unitio::FileStatus::Replace), 0);
    LINE_BUFFER.blank();
    PUT_REAL_FIELD(1, -157, 1.5, 41);  // outside the line: nothing inserted
    LINE_BUFFER.assign(" P =");
    PUT_REAL_FIELD(1, 5, 2.5, 41);
    ASSERT_EQ(unitio::close_unit(41), 0);
    std::ifstream in(path);
    std::string a, b, extra;
    ASSERT_TRUE(std::getline(in, a));
    ASSERT_TRUE(std::getline(in, b));
    // Records end with carriage return and line feed.
    EXPECT_EQ(a.back(), '\r');
    a.pop_back();
    b.pop_back();
    EXPECT_EQ(a, " ");
    EXPECT_EQ(b, " P = 2.5000");
    EXPECT_FALSE(std::getline(in, extra));
    std::remove(path.c_str());
}

}  // namespace
