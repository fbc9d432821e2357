// Change of system components through TQCSC, on a small Fe-O system.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datafile/component_change.hpp"
#include "engine_state.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

const std::string test_data = std::string(EQUILIX_TEST_DATA_DIR) + "/";

// Phases (caller indices): 1 gas O2, 2 Fe, 3 FeO, 4 Fe2O3, 5 Fe3O4; the
// species are numbered the same way, the components are species 6 and 7.
void load_feo() {
    int32_t err = 0, unit = 10;
    TQAHS(&err);
    const std::string path = test_data + "component_change_feo.dat";
    TQOPNA(path.data(), static_cast<int64_t>(path.size()), &unit, &err);
    TQRFIL(&err);
    int32_t e2 = 0;
    TQCLOS(&unit, &e2);
    ASSERT_EQ(err, 0);
}

// TQCSC with names given in blocks of 8 characters.
int32_t change(std::vector<std::string> names) {
    std::string block;
    for (std::string n : names) block += n.append(8 - n.size(), ' ');
    int32_t err = 0;
    TQCSC(block.data(), 8, &err);
    return err;
}

std::vector<double> constituent_row(int32_t ph) {
    double stoi[2] = {}, mass = 0.0;
    int32_t pc = 1, err = 0;
    TQSTPC(&ph, &pc, stoi, &mass, &err);
    EXPECT_EQ(err, 0);
    return {stoi[0], stoi[1]};
}

std::string component_name(int32_t k) {
    char name[24];
    int32_t err = 0;
    TQGNSC(&k, name, 24, &err);
    std::string s(name, 24);
    return s.substr(0, s.find_last_not_of(' ') + 1);
}

double component_mass(int32_t k) { return MOLAR_MASS(NUM_SPECIES + k); }

std::string message_text() {
    char buf[3 * 80];
    int32_t err = 0;
    TQERR(buf, 80, &err);
    std::string s;
    std::string line(buf, 80);
    return line.substr(0, line.find_last_not_of(' ') + 1);
}

using V = std::vector<double>;

}  // namespace

TEST(ComponentChange, OxideAsComponent) {
    load_feo();
    ASSERT_EQ(change({"FeO", "O"}), 0);
    EXPECT_EQ(component_name(1), "FeO");
    EXPECT_EQ(component_name(2), "O");
    EXPECT_NEAR(component_mass(1), 55.845 + 15.999, 1e-12);
    EXPECT_EQ(constituent_row(2), (V{1, -1}));  // Fe
    EXPECT_EQ(constituent_row(3), (V{1, 0}));   // FeO
    EXPECT_EQ(constituent_row(4), (V{2, 1}));   // Fe2O3
    EXPECT_EQ(constituent_row(5), (V{3, 1}));   // Fe3O4
    EXPECT_EQ(constituent_row(1), (V{0, 2}));   // O2
    // The component species keep their unit rows.
    double stoi[2], mass;
    int32_t k = 1, err = 0;
    TQSTSC(&k, stoi, &mass, &err);
    EXPECT_EQ((V{stoi[0], stoi[1]}), (V{1, 0}));
    EXPECT_EQ(MODEL_STOICHIOMETRY(4, 1), 2.0);
}

TEST(ComponentChange, TwoOxidesAndSwappedElements) {
    load_feo();
    ASSERT_EQ(change({"FeO", "Fe3O4"}), 0);
    const V fe2o3 = constituent_row(4);
    EXPECT_NEAR(fe2o3[0], -1.0, 1e-14);
    EXPECT_NEAR(fe2o3[1], 1.0, 1e-14);

    // From the current components the set may be given in any species; here
    // the elements again, in the other order.
    ASSERT_EQ(change({"O2", "Fe"}), 0);
    EXPECT_EQ(component_name(1), "O2");
    EXPECT_EQ(component_name(2), "Fe");
    const V row = constituent_row(4);
    EXPECT_NEAR(row[0], 1.5, 1e-13);
    EXPECT_NEAR(row[1], 2.0, 1e-13);
    EXPECT_NEAR(component_mass(2), 55.845, 1e-12);
}

TEST(ComponentChange, IncomingAmountsAcrossTheChange) {
    load_feo();
    // An amount of Fe2O3 survives; an amount of a system component drops all.
    CONDITION_COUNT = 1;
    INCOMING_SPECIES(1) = 4;
    ASSERT_EQ(change({"FeO", "O"}), 0);
    EXPECT_EQ(CONDITION_COUNT, 1);
    EXPECT_EQ(INCOMING_SPECIES(1), 4);

    load_feo();
    CONDITION_COUNT = 2;
    INCOMING_SPECIES(1) = 4;
    INCOMING_SPECIES(2) = 7;
    ASSERT_EQ(change({"FeO", "O"}), 0);
    EXPECT_EQ(CONDITION_COUNT, 0);
}

TEST(ComponentChange, DependentComponentsChangeNothing) {
    load_feo();
    CONDITION_COUNT = 1;
    INCOMING_SPECIES(1) = 4;
    for (int32_t i = 1; i <= 7; ++i) SPECIES_CALC_STATUS(i) = 70 + i;
    EXPECT_EQ(change({"FeO", "FeO"}), 308);
    EXPECT_EQ(message_text(), " The entered system components are not linearly independent");
    EXPECT_EQ(component_name(1), "Fe");
    EXPECT_EQ(constituent_row(4), (V{2, 3}));
    EXPECT_EQ(CONDITION_COUNT, 1);
    EXPECT_EQ(INCOMING_SPECIES(1), 4);
    // The status table that results and tables read is left as it was.
    for (int32_t i = 1; i <= 7; ++i) EXPECT_EQ(SPECIES_CALC_STATUS(i), 70 + i) << i;
}

TEST(ComponentChange, RefusedNames) {
    load_feo();
    std::string missing(16, ' ');
    missing[8] = '\0';  // the second name starts with the zero character
    missing.replace(0, 3, "FeO");
    int32_t err = 0;
    TQCSC(missing.data(), 8, &err);
    EXPECT_EQ(err, 307);
    EXPECT_EQ(message_text(), " Names for 2 system components have to be entered");

    const int32_t e = change({"FeO", "Xyz"});
    EXPECT_GE(e, 301);
    EXPECT_LE(e, 306);
    EXPECT_EQ(component_name(1), "Fe");

    HAS_SUBO_PHASES = true;
    EXPECT_EQ(change({"FeO", "O"}), 203);
    EXPECT_EQ(message_text(), " The entered option <for systems modeled with SUBO phases> is not implemented");
    HAS_SUBO_PHASES = false;
    EXPECT_EQ(component_name(1), "Fe");
}

TEST(ComponentChange, LeadingPartKeepsTheNeededColumn) {
    // One new component holding only the last of three elements: the column
    // choice keeps column 3, so a species (5, 7, 2) is 2 of it.
    load_feo();
    NUM_ELEMENTS = 3;
    for (int32_t e = 1; e <= 3; ++e) {
        STOICHIOMETRY(1, e) = e == 3 ? 1.0 : 0.0;
        STOICHIOMETRY(2, e) = (double[]){5, 7, 2}[e - 1];
    }
    NEW_COMPONENT_SPECIES(1) = 1;
    CONDITION_COUNT = 1;
    INCOMING_SPECIES(1) = 2;
    int32_t m = 1;
    CHANGE_SYSTEM_COMPONENTS(m);
    EXPECT_EQ(m, 1);
    EXPECT_EQ(ELEMENT_POTENTIAL(1), 2.0);
    EXPECT_EQ(STOICHIOMETRY(2, 1), 5.0);  // a leading part changes nothing
}

// A change that leaves a mass amount unit impossible falls back to mol and
// says so with 204, as a load and TQCSU do; the change itself is made.
TEST(ComponentChange, AmountUnitFallbackIsReported) {
    load_feo();
    int32_t err = 0;
    TQCSU("AMOUNT", 6, "kg", 2, &err);
    ASSERT_EQ(err, 0);
    MOLAR_MASS(3) = 0.0;  // FeO, the new component, without mass
    EXPECT_EQ(change({"FeO", "O"}), 204);
    EXPECT_EQ(message_text(), " Amount unit reset to mol (the molecular mass of a phase constituent is <=0)");
    EXPECT_EQ(component_name(1), "FeO");
    EXPECT_EQ(LIBRARY_STATE, 2);
    char unit[8];
    TQGSU("AMOUNT", 6, unit, 8, &err);
    EXPECT_EQ(std::string(unit, 3), "mol");

    // Without a fallback the change answers 0 in a mass unit.
    load_feo();
    TQCSU("AMOUNT", 6, "kg", 2, &err);
    EXPECT_EQ(change({"FeO", "O"}), 0);
}
