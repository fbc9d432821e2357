// System components: number, names, lookup, stoichiometry, renaming.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine_state.hpp"
#include "thermocore.h"

using namespace thermocore;
namespace fs = std::filesystem;

namespace {

// Checks the system-component calls on a loaded file with the components O and C, and their
// refusal before a load. The small helpers fold the error code into the returned value, so one
// comparison covers both the result and the failure. The fixture resets the library and loads the
// file for each test, so a renaming does not reach the next one.
const std::string shared_data = std::string(EQUILIX_SHARED_DIR) + "/data/";

// Gives a failure as a question mark and the code, such as ?401. The returned text is blank-padded
// and has no end mark, so exactly len characters are taken, at most the 40 of buf; an all-blank
// name becomes empty.
std::string component_name(int32_t k, int len = 40) {
    char buf[40];
    int32_t err = 0;
    TQGNSC(&k, buf, len, &err);
    std::string s(buf, static_cast<std::size_t>(len));
    s.erase(s.find_last_not_of(' ') + 1);
    return err == 0 ? s : "?" + std::to_string(err);
}

// A failure comes back as the negative code, which cannot be mistaken for an index: -305 is a name
// not found.
int32_t component_index(const std::string& name) {
    int32_t k = -7, err = 0;
    TQINSC(name.data(), static_cast<int64_t>(name.size()), &k, &err);
    return err == 0 ? k : -err;
}

int32_t rename(int32_t k, const std::string& name) {
    int32_t err = 0;
    TQCNSC(&k, name.data(), static_cast<int64_t>(name.size()), &err);
    return err;
}

// CO.dat: system components O and C.
class Components : public ::testing::Test {
protected:
    void SetUp() override {
        int32_t err = 0, zero = 0;
        TQAHS(&err);
        TQCIO("ERROR", 5, &zero, &err);
        const std::string path = shared_data + "CO.dat";
        if (!fs::exists(path)) GTEST_SKIP() << "shared data-files not found at " << shared_data;
        int32_t unit = 10;
        TQOPNA(path.data(), static_cast<int64_t>(path.size()), &unit, &err);
        TQRFIL(&err);
        // A separate error variable, so that closing the unit does not hide a failed load from the
        // check below.
        int32_t e2 = 0;
        TQCLOS(&unit, &e2);
        ASSERT_EQ(err, 0);
    }
};

}  // namespace

TEST_F(Components, NamesIndicesAndStoichiometry) {
    int32_t n = 0, err = 0;
    TQNOSC(&n, &err);
    EXPECT_EQ(n, 2);
    EXPECT_EQ(component_name(1), "O");
    EXPECT_EQ(component_name(2), "C");
    EXPECT_EQ(component_index("C"), 2);
    // Leading blanks do not count, but upper and lower case do, as the next line shows.
    EXPECT_EQ(component_index("  O"), 1);
    EXPECT_EQ(component_index("c"), -305);
    EXPECT_EQ(component_index("CO"), -305);
    EXPECT_EQ(component_name(0), "?401");
    EXPECT_EQ(component_name(3), "?401");

    double stoi[2] = {-1, -1}, mass = 0;
    int32_t k = 2;
    TQSTSC(&k, stoi, &mass, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(stoi[0], 0.0);
    EXPECT_EQ(stoi[1], 1.0);
    EXPECT_EQ(mass, 1.0);  // one mole in the amount unit mol
    TQCSU("AMOUNT", 6, "gram", 4, &err);
    ASSERT_EQ(err, 0);
    TQSTSC(&k, stoi, &mass, &err);
    EXPECT_NEAR(mass, 12.0107, 1e-9);
    k = -1;
    TQSTSC(&k, stoi, &mass, &err);
    EXPECT_EQ(err, 401);
}

// A new name is kept to the width of system-component names; TQGNSC gives
// it back whole, and the lookup judges exact matches by the new name.
TEST_F(Components, Renaming) {
    ASSERT_EQ(rename(1, "Oxygen"), 0);
    EXPECT_EQ(component_name(1), "Oxygen");
    EXPECT_EQ(component_index("Oxygen"), 1);
    EXPECT_EQ(component_index("Ox"), 1);
    EXPECT_EQ(component_index("O"), 1);  // a leading part now
    // Six letters and the blank stored in front of them.
    EXPECT_EQ(SPECIES_NAME_LENGTH(NUM_SPECIES + 1), 7);
    EXPECT_EQ(SPECIES_DISPLAY_TEXT(NUM_SPECIES + 1).text(), " Oxygen");

    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ1234";
    ASSERT_EQ(rename(2, thirty), 0);
    // Of the 30 characters given, 24 are kept; the check two lines below shows that the others did
    // not run on into the stored field.
    EXPECT_EQ(component_name(2), thirty.substr(0, 24));
    EXPECT_EQ(component_index(thirty.substr(0, 24)), 2);
    EXPECT_EQ(SPECIES_NAMES(NUM_SPECIES + 2).at(26), ' ');

    // A shorter name blanks the rest; the status position is kept.
    const char status = SPECIES_NAMES(NUM_SPECIES + 2).at(29);
    ASSERT_EQ(rename(2, "C"), 0);
    EXPECT_EQ(component_name(2), "C");
    EXPECT_EQ(component_index("C"), 2);
    EXPECT_EQ(SPECIES_NAMES(NUM_SPECIES + 2).at(29), status);
    EXPECT_EQ(rename(3, "X"), 401);
}

TEST(ComponentsUnloaded, RefusedBeforeALoad) {
    int32_t err = 0, zero = 0, n = 0;
    TQAHS(&err);
    TQCIO("ERROR", 5, &zero, &err);
    TQNOSC(&n, &err);
    EXPECT_EQ(err, 104);
}
