// Conditions, targets, streams and target limits: TQSETC, TQREMC, TQCONF,
// TQSTTP, TQSTCA, TQSTEC, TQSTRM and TQCLIM on a small system set up in the
// data area, and once on a real data-file.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "calculation/conditions.hpp"
#include "engine_state.hpp"
#include "thermocore.h"
#include "units.hpp"

using namespace thermocore;

namespace {

// Drives the condition, target, stream and limit calls through thin helpers that return the error
// code, and then reads the global tables to see what was stored. Before each test the fixture
// writes a small system straight into the data area, so species and phase numbers can be followed
// by hand. Amounts enter either through TQSETC or through named streams; as long as the table
// holds entries, CONDITION_SOURCE (2 or 1) shuts out the other way. Targets and global conditions
// such as temperature make no entry in that table. The enumerators are subscripts of SYSTEM_UNITS.
enum Unit { pressure = 5, volume = 6, temperature = 7, energy = 8, amount = 9 };

// The system: components Fe, O, e(GAS), EA as species 9..12.
//   phase 1  gas, IDMX        species 1 O2, 2 Fe
//   phase 2  SUBS             species 3, 4
//   phase 3  IDMX             species 5 Va (takes no incoming amounts), 6 FeO
//   phase 4  an empty solution phase
//   phase 5  pseudo phase of the stoichiometric species 7 (Fe3O4) and 8 (Fe)
//   phases 5 and 6 the stoichiometric phases of species 7 and 8
constexpr int n_species = 8;
// Species numbers of the first two system components. Components are numbered behind the 8
// species, so component k is species 8 + k.
constexpr int c_fe = 9, c_o = 10;

// Names are stored with a blank in front, and the length counts it: Fe is stored with length 3.
void set_name(int s, const std::string& name) {
    SPECIES_NAMES(s).assign(" " + name);
    SPECIES_NAME_LENGTH(s) = static_cast<int32_t>(name.size()) + 1;
}

// Writes by hand what the tested calls need to find after a load. The last two component names can
// be chosen, so that a test can also have a system without electrons.
void load_fake_system(const char* electron_a = "e(GAS)", const char* electron_b = "EA") {
    NUM_ELEMENTS = 4;
    NUM_SPECIES = n_species;
    FIRST_COMPONENT_INDEX = n_species + 1;
    LAST_COMPONENT_INDEX = n_species + 4;
    NUM_SOLUTION_PHASES = 4;
    NUM_SOLUTION_CONSTITUENTS = 6;
    NUM_GAS_CONSTITUENTS = 2;
    FIRST_PURE_SPECIES = 7;
    PURE_PSEUDO_PHASE = 5;
    LAST_PHASE_INDEX = 6;
    FIRST_PHASE_INDEX = 1;
    PHASE_INDEX_OFFSET = 0;
    // First and last species of phases 1 to 5. Phase 4 has first 7 and last 6, which makes it
    // empty, and the inner loop below then does nothing for it.
    const int first[] = {1, 3, 5, 7, 7}, last[] = {2, 4, 6, 6, 8};
    const char* model[] = {" IDMX ", " SUBS ", " IDMX ", " IDMX ", " IDMX "};
    for (int p = 1; p <= 5; ++p) {
        PHASE_FIRST(p) = first[p - 1];
        PHASE_LAST(p) = last[p - 1];
        // Constituent c of a phase is species offset + c: constituent 2 of phase 3 is 4 + 2 = 6,
        // FeO.
        PHASE_OFFSET(p) = first[p - 1] - 1;
        MODEL_CODE(p) = model[p - 1];
        for (int s = first[p - 1]; s <= last[p - 1]; ++s) SPECIES_PHASE(s) = p;
    }
    // The stoichiometric phases 5 and 6 hold one species each. Index 5 is also the pseudo phase
    // over both species, so a phase index alone does not tell which is meant.
    PURE_PHASE_SPECIES(5) = 7;
    PURE_PHASE_SPECIES(6) = 8;
    const char* names[] = {"O2", "Fe", "Fe:O", "Fe:Va", "Va", "FeO", "Fe3O4", "Fe",
                           "Fe", "O", electron_a, electron_b};
    const double fe[] = {0, 1, 1, 1, 0, 1, 3, 1, 1, 0, 0, 0};
    const double o[] = {2, 0, 1, 0, 0, 1, 4, 0, 0, 1, 0, 0};
    for (int s = 1; s <= n_species + 4; ++s) {
        set_name(s, names[s - 1]);
        SPECIES_DISPLAY_TEXT(s).assign(" " + std::string(names[s - 1]));
        SPECIES_DISPLAY_LENGTH(s) = static_cast<int32_t>(std::string(names[s - 1]).size()) + 1;
        // Clears all four columns first, since the two lines below fill only Fe and O; the
        // electron columns stay 0 for all species.
        for (int e = 1; e <= 4; ++e) STOICHIOMETRY(s, e) = 0.0;
        STOICHIOMETRY(s, 1) = fe[s - 1];
        STOICHIOMETRY(s, 2) = o[s - 1];
        // Follows from the composition, so the tests can work out masses: FeO has 55.845 + 15.9994
        // = 71.8444.
        MOLAR_MASS(s) = 55.845 * fe[s - 1] + 15.9994 * o[s - 1];
        AMOUNT_UNIT_MASS(s) = 1.0;
    }
    MOLAR_MASS(11) = MOLAR_MASS(12) = 0.0;  // the electrons have no composition either
    // The first character is not part of the name that messages show: the refusal for this species
    // reads Va/PHASE3/. The length of 11 counts it.
    SPECIES_DISPLAY_TEXT(5).assign("1Va/PHASE3/");
    SPECIES_DISPLAY_LENGTH(5) = 11;
    // State 2 lets the calls work on data. With 0 they answer 101 and with 1 they answer 104, as
    // the refusal table shows.
    LIBRARY_STATE = 2;
}

class Conditions : public ::testing::Test {
protected:
    // The tables are global, so whatever a test leaves would reach the next one without this
    // reset. One test also calls it directly, to get a fresh system for each of its rows.
    void SetUp() override {
        int32_t err = 0;
        TQAHS(&err);
        ASSERT_EQ(err, 0);
        ERROR_UNIT = 0;
        CONDITION_COUNT = 0;
        CONDITION_SOURCE = 0;
        NUM_STREAMS = 0;
        CURRENT_STREAM = 0;
        // A stream is found by its name, so names left over from another test are blanked along
        // with the count.
        for (auto& name : STREAM_NAMES) name.blank();
        TARGET_VALUE = 0;
        TARGET_COMPONENT = 0;
        load_fake_system();
    }
};

// The code is stored before it is applied, because APPLY_SYSTEM_UNITS takes no argument and has to
// find the new code in SYSTEM_UNITS.
void set_unit(Unit u, int code) {
    SYSTEM_UNITS(u) = code;
    APPLY_SYSTEM_UNITS();
}

// The condition number starts at -99 and is passed on after a refusal too, so a caller can see
// whether TQSETC wrote it.
int32_t setc(const std::string& option, int32_t p, int32_t c, double v, int32_t* numcon = nullptr) {
    int32_t err = 0, n = -99;
    TQSETC(option.data(), static_cast<int64_t>(option.size()), &p, &c, &v, &n, &err);
    if (numcon != nullptr) *numcon = n;
    return err;
}

int32_t remc(int32_t n) {
    int32_t err = 0;
    TQREMC(&n, &err);
    return err;
}

int32_t conf(const std::string& option, int32_t f) {
    int32_t err = 0, b = 0, c = 0;
    TQCONF(option.data(), static_cast<int64_t>(option.size()), &f, &b, &c, &err);
    return err;
}

int32_t sttp(const std::string& name, double t, double p) {
    int32_t err = 0;
    // The order in the array is temperature, then pressure.
    double vals[2] = {t, p};
    TQSTTP(name.data(), static_cast<int64_t>(name.size()), vals, &err);
    return err;
}

int32_t stca(const std::string& name, int32_t p, int32_t c, double v) {
    int32_t err = 0;
    TQSTCA(name.data(), static_cast<int64_t>(name.size()), &p, &c, &v, &err);
    return err;
}

int32_t stec(const std::string& option, int32_t p, double v) {
    int32_t err = 0;
    TQSTEC(option.data(), static_cast<int64_t>(option.size()), &p, &v, &err);
    return err;
}

int32_t strm(const std::string& name) {
    int32_t err = 0;
    TQSTRM(name.data(), static_cast<int64_t>(name.size()), &err);
    return err;
}

int32_t clim(const std::string& option, double v) {
    int32_t err = 0;
    TQCLIM(option.data(), static_cast<int64_t>(option.size()), &v, &err);
    return err;
}

// Joins both message lines, so that a search finds a text in either of them.
std::string message_text() {
    return std::string(MESSAGE_LINES(1).text()) + " " + std::string(MESSAGE_LINES(2).text());
}

// Entry number of (stream, species), 0 when there is none.
int entry_of(int stream, int species) {
    for (int i = 1; i <= CONDITION_COUNT; ++i)
        if (INCOMING_STREAM(i) == stream && INCOMING_SPECIES(i) == species) return i;
    return 0;
}

}  // namespace

TEST_F(Conditions, IncomingConditionsFollowTheIndexConventions) {
    struct Case {
        const char* option;
        int32_t p, c;
        int32_t species, kind;
    };
    const Case cases[] = {
        {"IA", 0, 1, c_fe, 1},   // phase index <= 0: a system component
        {"ia", -1, 2, c_o, 1},   // any negative phase index too
        {"IA", 1, 2, 2, 1},      // constituent 2 of the gas phase
        {"IA", 5, -1, 7, 1},     // a stoichiometric phase: the constituent index is ignored
        {"IA", 6, 0, 8, 1},
        {"MU", 1, 1, 1, 4},
        {"AC", 6, 99, 8, 5},
        {"AC", 3, 2, 6, 5},
    };
    // Grows with each row, so an amount left from an earlier row cannot pass for the new one.
    double value = 1.0;
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.option) + " " + std::to_string(k.p) + " " + std::to_string(k.c));
        int32_t n = 0;
        value += 1.0;
        ASSERT_EQ(setc(k.option, k.p, k.c, value, &n), 0) << message_text();
        // The number handed back is that of the species, not the place of the entry in the table.
        EXPECT_EQ(n, k.species);
        const int i = entry_of(1, k.species);
        ASSERT_GT(i, 0);
        EXPECT_EQ(INCOMING_KIND(i), k.kind);
        EXPECT_EQ(INCOMING_AMOUNT(i, 1), value);
    }
    // Stream 8 above reused the entry of species 8: seven entries.
    EXPECT_EQ(CONDITION_COUNT, 7);
    EXPECT_EQ(CONDITION_SOURCE, 2);
    // TQSETC needs no stream from the caller; its entries belong to a stream 1 that it makes
    // itself.
    EXPECT_EQ(NUM_STREAMS, 1);
    EXPECT_EQ(CURRENT_STREAM, 1);
}

TEST_F(Conditions, SecondConditionOnASpeciesReusesItsEntry) {
    ASSERT_EQ(setc("IA", 1, 1, 3.0), 0);
    ASSERT_EQ(setc("IA", 0, 2, 4.0), 0);
    const int i = entry_of(1, 1);
    // The mapping span and search fields are cleared, the end value and the
    // working value are left to the calculation.
    INCOMING_AMOUNT(i, 2) = 7;
    INCOMING_AMOUNT(i, 3) = 8;
    INCOMING_SEARCH_BASE(i) = 9;
    INCOMING_SEARCH_DELTA(i) = 10;
    INCOMING_SEARCH_TRIAL(i) = 11;
    set_unit(energy, 1);  // cal: a potential is still stored as given
    int32_t n = 0;
    ASSERT_EQ(setc("MU", 1, 1, -5000.0, &n), 0);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(CONDITION_COUNT, 2);
    // The potential takes the place of the amount set before: one species holds one condition in a
    // stream, and the kind changes from 1 to 4 in the same entry.
    EXPECT_EQ(entry_of(1, 1), i);
    EXPECT_EQ(INCOMING_KIND(i), 4);
    EXPECT_EQ(INCOMING_AMOUNT(i, 1), -5000.0);
    EXPECT_EQ(INCOMING_AMOUNT(i, 2), 7);
    EXPECT_EQ(INCOMING_AMOUNT(i, 3), 0);
    EXPECT_EQ(INCOMING_SEARCH_BASE(i), 0);
    EXPECT_EQ(INCOMING_SEARCH_DELTA(i), 0);
    EXPECT_EQ(INCOMING_SEARCH_TRIAL(i), 11);
    ASSERT_EQ(setc("IA", 1, 1, 2.0), 0);
    EXPECT_EQ(INCOMING_KIND(i), 1);
    EXPECT_EQ(CONDITION_COUNT, 2);
}

TEST_F(Conditions, AmountsInAMassUnitBecomeMol) {
    set_unit(amount, 1);  // gram
    int32_t n = 0;
    ASSERT_EQ(setc("IA", 0, 1, 5.0, &n), 0);
    EXPECT_EQ(n, n_species + 1);
    // The table holds mol whatever the amount unit is: 5 g of Fe are 5 / 55.845, about 0.0895 mol.
    EXPECT_DOUBLE_EQ(INCOMING_AMOUNT(1, 1), 5.0 / 55.845);
    ASSERT_EQ(setc("IA", 0, 1, 7.0, &n), 0);
    EXPECT_EQ(CONDITION_COUNT, 1);
    EXPECT_DOUBLE_EQ(INCOMING_AMOUNT(1, 1), 7.0 / 55.845);
    // An activity is not an amount: stored as given.
    ASSERT_EQ(setc("AC", 6, 1, 0.25), 0);
    EXPECT_EQ(INCOMING_AMOUNT(2, 1), 0.25);
    // Stream amounts are converted the same way.
    ASSERT_EQ(remc(0), 0);
    ASSERT_EQ(sttp("feed", 1000, 1), 0);
    // The molar mass of FeO in gram, and therefore exactly one mol.
    ASSERT_EQ(stca("feed", 3, 2, 71.8444), 0);
    EXPECT_DOUBLE_EQ(INCOMING_AMOUNT(1, 1), 1.0);
}

TEST_F(Conditions, GlobalConditionsAreConvertedFromTheSystemUnits) {
    set_unit(pressure, 1);     // atm
    set_unit(volume, 1);       // cm3
    set_unit(temperature, 1);  // C
    // Set to values the calls do not produce, so that the changes made to the mapping fields with
    // a new condition become visible.
    MAP_RANGE(3) = 5;
    MAP_RANGE(6) = 5;
    int32_t n = 0;
    ASSERT_EQ(setc("P", 99, 99, 2.0, &n), 0);  // indices ignored
    EXPECT_EQ(n, GLOBAL_CONDITION_NUMBER);
    // Stored in bar: 2 atm are 2.0265 bar.
    EXPECT_DOUBLE_EQ(CURRENT_PRESSURE, 2.0 * 1.01325);
    EXPECT_EQ(MAP_RANGE(3), 1);
    EXPECT_EQ(MAP_RANGE(6), 0);
    ASSERT_EQ(setc("VT", 0, 0, 500.0), 0);
    EXPECT_DOUBLE_EQ(VOLUME_CONDITION, 0.5);
    // Pressure and volume exclude each other. A volume of 500 cm3, stored as 0.5 dm3, puts the
    // pressure back to 1, and the next pressure puts the volume back to 0.
    EXPECT_EQ(CURRENT_PRESSURE, 1);
    ASSERT_EQ(setc("P", 0, 0, 3.0), 0);
    EXPECT_EQ(VOLUME_CONDITION, 0);
    MAP_RANGE(6) = 5;
    ASSERT_EQ(setc("T", 0, 0, 25.0), 0);
    EXPECT_DOUBLE_EQ(CURRENT_TEMPERATURE, 298.15);
    EXPECT_EQ(MAP_RANGE(6), 0);
    // No global condition makes a condition entry.
    EXPECT_EQ(CONDITION_COUNT, 0);
    EXPECT_EQ(CONDITION_SOURCE, 0);
}

TEST_F(Conditions, TargetsAndTheirCodes) {
    struct Case {
        const char* option;
        int32_t p, c;
        double value;
        int e_unit, t_unit, v_unit;
        int32_t kind, index;
        double stored;
        int32_t component;
    };
    // The kind depends on the option and also on its arguments: H is 2 for the whole system but 32
    // for one phase, and A is 9 for a negative value but 10 otherwise. Conversions can be traced
    // in the rows: 1000 cal are 4184 J, and 2 per degree F are 2 * 1.8 = 3.6 per kelvin.
    const Case cases[] = {
        {"A", 1, 0, -1.0, 0, 0, 0, 9, 1, 0.0, 0},     // precipitation of a solution phase
        {"A", 3, -1, 0.0, 0, 0, 0, 10, 3, 0.0, 0},    // formation
        {"A", 3, 0, 2.5, 0, 0, 0, 10, 3, 2.5, 0},     // any value >= 0: formation
        {"A", 5, 0, 0.0, 0, 0, 0, 10, 5, 0.0, 0},     // a stoichiometric phase
        {"H", 0, 0, 1000.0, 1, 0, 0, 2, 0, 4184.0, 0},  // cal into J
        {"H", 3, 7, 1000.0, 0, 0, 0, 32, 0, 1000.0, 0},
        {"G", 6, 0, -10.0, 0, 0, 0, 64, 0, -10.0, 0},
        {"CP", 0, 0, 2.0, 0, 2, 0, 1, 0, 3.6, 0},     // per kelvin, unit F
        {"S", -3, 0, 2.0, 0, 2, 0, 3, 0, 3.6, 0},
        {"V", 0, -1, 2.0, 0, 0, 1, 5, 0, 0.002, 0},   // cm3 into dm3
        {"AT", 1, 2, 0.5, 1, 2, 1, 16, 2, 0.5, 0},    // never converted
        {"AT", 5, 7, 0.3, 0, 0, 0, 16, 7, 0.3, 0},    // the phase's single species
        {"XT", 3, 2, 0.1, 0, 0, 0, 17, 6, 0.1, 0},
        {"XPT", 3, 2, 0.4, 0, 0, 0, 18, 3, 0.4, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.option) + " " + std::to_string(k.p));
        // Set to a value that no row expects, so that a row with index 0 shows that the index was
        // written.
        TARGET_INDEX = 77;
        // Only the XPT row expects a component, so the field is cleared before each call.
        TARGET_COMPONENT = 0;
        set_unit(energy, k.e_unit);
        set_unit(temperature, k.t_unit);
        set_unit(volume, k.v_unit);
        int32_t n = 0;
        ASSERT_EQ(setc(k.option, k.p, k.c, k.value, &n), 0) << message_text();
        EXPECT_EQ(n, GLOBAL_CONDITION_NUMBER);
        EXPECT_EQ(TARGET_KIND, k.kind);
        EXPECT_EQ(TARGET_INDEX, k.index);
        // The tolerance is relative; where 0 is expected it becomes 0, and the comparison is
        // exact.
        EXPECT_NEAR(TARGET_VALUE, k.stored, 1e-12 * std::fabs(k.stored));
        EXPECT_EQ(TARGET_COMPONENT, k.component);
    }
    EXPECT_EQ(CONDITION_COUNT, 0);
}

TEST_F(Conditions, WithoutAGasPhaseCallerIndicesShiftByOne) {
    // Phase 1 is the empty gas slot; the caller's phase 1 is internal phase 2.
    FIRST_PHASE_INDEX = 2;
    // Added to the phase index of the caller: phase 1 becomes 2, whose constituent 2 is species 4,
    // and phase 2 becomes 3. The caller's 6 becomes 7, which is beyond the last phase.
    PHASE_INDEX_OFFSET = 1;
    int32_t n = 0;
    ASSERT_EQ(setc("IA", 1, 2, 1.0, &n), 0);
    EXPECT_EQ(n, 4);
    ASSERT_EQ(setc("A", 2, 0, 0.0), 0);
    EXPECT_EQ(TARGET_INDEX, 3);
    EXPECT_EQ(setc("IA", 0, 0, 1.0), 401);  // a component index, not the gas slot
    EXPECT_EQ(setc("A", 0, 0, 0.0), 402);
    EXPECT_EQ(setc("IA", 6, 0, 1.0), 402);
}

// Every refusal of these routines: the message, a piece of its text, and an
// unchanged condition table, target and stream table.
TEST_F(Conditions, EveryRefusal) {
    // One refused call: setup brings the data area into the state that leads to the refusal, call
    // makes it, and text is a piece that the message must contain.
    struct Case {
        const char* what;
        std::function<void()> setup;
        std::function<int32_t()> call;
        int32_t message;
        const char* text;
    };
    const auto uninitialised = [] { LIBRARY_STATE = 0; };
    const auto no_data = [] { LIBRARY_STATE = 1; };
    const auto nothing = [] {};
    const auto stream_entries = [] {
        ASSERT_EQ(sttp("air", 300, 1), 0);
        ASSERT_EQ(stca("air", 1, 1, 1.0), 0);
    };
    const auto setc_entries = [] { ASSERT_EQ(setc("IA", 0, 1, 1.0), 0); };
    // Fills the table with negative species numbers. No real species matches them, so the call
    // under test cannot reuse an entry and has to ask for a new one.
    const auto full_table = [] {
        for (int i = 1; i <= MAX_CONDITIONS; ++i) {
            INCOMING_STREAM(i) = 1;
            INCOMING_SPECIES(i) = -i;
        }
        CONDITION_COUNT = MAX_CONDITIONS;
        CONDITION_SOURCE = 2;
        NUM_STREAMS = 1;
    };
    // The names s1, s2 and so on differ from the name used by the test, so defining that stream
    // needs a new slot.
    const auto full_stream_table = [] {
        for (int i = 1; i <= MAX_CONDITIONS; ++i) STREAM_NAMES(i).assign("s" + std::to_string(i));
        NUM_STREAMS = MAX_CONDITIONS;
    };
    // Leaves a stream whose slot still counts but whose name has been replaced by the placeholder.
    const auto removed_stream = [] {
        ASSERT_EQ(sttp("gone", 300, 1), 0);
        ASSERT_EQ(strm("gone"), 0);
    };
    // The text that a removed stream gets as its name. It has to be refused as input, or a caller
    // could reach the removed slot with it.
    const std::string placeholder = "000000000000000000000000";
    // Some rows also fix the order of the checks: MU with component 99 gives 401 for the index,
    // while MU with component 1, which exists, gives 502 for the option. An index too long for its
    // field in the message appears there as asterisks.
    const Case cases[] = {
        // TQSETC
        {"setc uninitialised", uninitialised, [] { return setc("T", 0, 0, 1); }, 101, "TQINI"},
        {"setc without data", no_data, [] { return setc("T", 0, 0, 1); }, 104, "data-file"},
        {"setc in stream mode", stream_entries, [] { return setc("T", 0, 0, 1); }, 501, "TQSTCA"},
        {"setc unknown option", nothing, [] { return setc("ZZ", 0, 0, 1); }, 201, "<ZZ>"},
        {"setc molar option", nothing, [] { return setc("HM", 0, 0, 1); }, 201, "<HM>"},
        {"setc XC", nothing, [] { return setc("XC extra", 1, 1, 1); }, 201, "<XC>"},
        {"setc AT constituent 0", nothing, [] { return setc("AT", 1, 0, 0.5); }, 201, "<AT>"},
        {"setc XT value 0", nothing, [] { return setc("XT", 1, 1, 0.0); }, 201, "<XT>"},
        {"setc XPT constituent 0", nothing, [] { return setc("XPT", 3, 0, 0.5); }, 201, "<XPT>"},
        {"setc XPT value < 0", nothing, [] { return setc("XPT", 3, 1, -1.0); }, 201, "<XPT>"},
        {"setc AT in SUBS", nothing, [] { return setc("AT", 2, 1, 0.5); }, 203,
         "<AT for a SUBS constituent> is not implemented"},
        {"setc IA component 99", nothing, [] { return setc("IA", 0, 99, 1); }, 401, "(= 99)"},
        {"setc MU component 99", nothing, [] { return setc("MU", 0, 99, 1); }, 401, "99"},
        {"setc XPT component 99", nothing, [] { return setc("XPT", 3, 99, 1); }, 401, "99"},
        {"setc IA phase 7", nothing, [] { return setc("IA", 7, 1, 1); }, 402, "7"},
        {"setc IA huge phase", nothing,
         [] { return setc("IA", std::numeric_limits<int32_t>::max(), 1, 1); }, 402, "(= *********)"},
        {"setc A whole system", nothing, [] { return setc("A", 0, 0, 0); }, 402, "(= 0)"},
        {"setc A precipitation of a pure phase", nothing, [] { return setc("A", 5, 0, -1); }, 402, "5"},
        {"setc H phase 9", nothing, [] { return setc("H", 9, 0, 1); }, 402, "9"},
        {"setc AT phase 0", nothing, [] { return setc("AT", 0, 1, 0.5); }, 402, "0"},
        {"setc XT pure phase", nothing, [] { return setc("XT", 5, 1, 0.5); }, 402, "5"},
        {"setc XPT pure phase", nothing, [] { return setc("XPT", 6, 1, 0.5); }, 402, "6"},
        {"setc IA constituent 0", nothing, [] { return setc("IA", 1, 0, 1); }, 403, "0"},
        {"setc IA constituent -1", nothing, [] { return setc("IA", 1, -1, 1); }, 403, "-1"},
        {"setc IA constituent 3", nothing, [] { return setc("IA", 1, 3, 1); }, 403, "3"},
        {"setc IA huge constituent", nothing,
         [] { return setc("IA", 1, std::numeric_limits<int32_t>::max(), 1); }, 403, "(= *********)"},
        {"setc H empty phase", nothing, [] { return setc("H", 4, 0, 1); }, 403, "(= 1)"},
        {"setc AT constituent 5", nothing, [] { return setc("AT", 1, 5, 0.5); }, 403, "5"},
        {"setc 7071st entry", full_table, [] { return setc("IA", 1, 1, 1); }, 405, "7000"},
        {"setc MU component", setc_entries, [] { return setc("MU", 0, 1, -100); }, 502, "<MU>"},
        {"setc AC component", nothing, [] { return setc("AC", -1, 2, 0.5); }, 502, "<AC>"},
        {"setc IA vacancy", nothing, [] { return setc("IA", 3, 1, 1); }, 514,
         "Incoming amounts for Va/PHASE3/ cannot be entered"},
        // TQREMC
        {"remc uninitialised", uninitialised, [] { return remc(5); }, 101, "TQINI"},
        {"remc without data", no_data, [] { return remc(5); }, 104, "data-file"},
        {"remc no such entry", setc_entries, [] { return remc(c_o); }, 404, "NUMCON"},
        // TQCONF
        {"conf uninitialised", uninitialised, [] { return conf("E", 0); }, 101, "TQINI"},
        {"conf without data", no_data, [] { return conf("S", 0); }, 104, "data-file"},
        {"conf unknown option", nothing, [] { return conf("X", 0); }, 201, "<X>"},
        {"conf component 5", nothing, [] { return conf("E", 5); }, 401, "5"},
        {"conf component -1", nothing, [] { return conf("E", -1); }, 401, "-1"},
        {"conf uncharged component", nothing, [] { return conf("E", 1); }, 312,
         "<Fe> is a system component, but without charge"},
        // TQSTTP
        {"sttp without data", no_data, [] { return sttp("air", 300, 1); }, 104, "data-file"},
        {"sttp blank name", nothing, [] { return sttp("   ", 300, 1); }, 202, "< >"},
        {"sttp placeholder name", nothing, [=] { return sttp(placeholder, 300, 1); }, 202, "<0000"},
        {"sttp name beyond the field", nothing,
         [] { return sttp(std::string(150, 'a') + "b", 300, 1); }, 202, "<aaaa"},
        {"sttp 7071st stream", full_stream_table, [] { return sttp("new", 300, 1); }, 405, "7070"},
        // TQSTCA
        {"stca uninitialised", uninitialised, [] { return stca("air", 1, 1, 1); }, 101, "TQINI"},
        {"stca after TQSETC", setc_entries, [] { return stca("air", 1, 1, 1); }, 501, "TQSETC"},
        {"stca negative amount", stream_entries, [] { return stca("air", 1, 2, -1); }, 503, "less than zero"},
        {"stca NaN amount", stream_entries,
         [] { return stca("air", 1, 2, std::numeric_limits<double>::quiet_NaN()); }, 503, "zero"},
        {"stca unknown stream", stream_entries, [] { return stca("fuel gas", 1, 2, 1); }, 202, "<fuel>"},
        {"stca other case", stream_entries, [] { return stca("AIR", 1, 2, 1); }, 202, "<AIR>"},
        {"stca removed stream", removed_stream, [=] { return stca(placeholder, 1, 2, 1); }, 202, "<0000"},
        {"stca system component", stream_entries, [] { return stca("air", 0, 1, 1); }, 402, "0"},
        {"stca constituent 3", stream_entries, [] { return stca("air", 1, 3, 1); }, 403, "3"},
        {"stca vacancy", stream_entries, [] { return stca("air", 3, 1, 1); }, 514, "Va/PHASE3/"},
        {"stca 7071st entry",
         [&] {
             // The source is turned to 1 and stream 1 gets a name, so that the call passes the
             // checks on mode and name and is stopped by the full table.
             full_table();
             CONDITION_SOURCE = 1;
             STREAM_NAMES(1).assign("air");
         },
         [] { return stca("air", 1, 1, 1); }, 405, "7000"},
        // TQSTEC
        {"stec without data", no_data, [] { return stec("T", 0, 1); }, 104, "data-file"},
        {"stec IA", nothing, [] { return stec("IA", 1, 1); }, 504, "<IA> is not permitted"},
        {"stec MU", nothing, [] { return stec("MU", 1, 1); }, 504, "<MU>"},
        {"stec AC", nothing, [] { return stec("AC", 1, 1); }, 504, "<AC>"},
        {"stec AT", nothing, [] { return stec("AT", 1, 1); }, 201, "<AT>"},
        {"stec XC", nothing, [] { return stec("XC", 1, 1); }, 201, "<XC>"},
        {"stec unknown option", nothing, [] { return stec("Q", 1, 1); }, 201, "<Q>"},
        {"stec H phase 9", nothing, [] { return stec("H", 9, 1); }, 402, "9"},
        {"stec A pure precipitation", nothing, [] { return stec("A", 6, -1); }, 402, "6"},
        // TQSTRM
        {"strm without data", no_data, [] { return strm(" "); }, 104, "data-file"},
        {"strm unknown stream", stream_entries, [] { return strm("water"); }, 202, "<water>"},
        {"strm removed stream", removed_stream, [=] { return strm(placeholder); }, 202, "<0000"},
        // TQCLIM
        {"clim uninitialised", uninitialised, [] { return clim("TLOW", 300); }, 101, "TQINI"},
        {"clim without data", no_data, [] { return clim("TLOW", 300); }, 104, "data-file"},
        {"clim single letter", nothing, [] { return clim("T", 300); }, 201, "<T>"},
        {"clim low above high", nothing, [] { return clim("TLOW", 7000); }, 505, "reverse order"},
        {"clim low equal to high", nothing, [] { return clim("PLOW", 1e7); }, 505, "reverse"},
        {"clim high below low", nothing, [] { return clim("THIGH", 200); }, 505, "reverse"},
        {"clim high equal to low", nothing, [] { return clim("VHIGH", 1e-7); }, 505, "reverse"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Each row starts from a fresh system; otherwise a full table or a changed library state
        // would carry over into the next row.
        SetUp();
        // Marks in the target fields. They are compared after the call, which must not have
        // started to store a target before refusing.
        TARGET_KIND = 3;
        TARGET_INDEX = 4;
        TARGET_VALUE = 5;
        TARGET_COMPONENT = 6;
        k.setup();
        // Taken after the setup, since that may add entries or streams itself; only changes made
        // by the refused call should count.
        const int32_t count = CONDITION_COUNT, streams = NUM_STREAMS, source = CONDITION_SOURCE;
        const int32_t first_species = INCOMING_SPECIES(1), first_kind = INCOMING_KIND(1);
        const double first_amount = INCOMING_AMOUNT(1, 1);
        const double temperature = CURRENT_TEMPERATURE;
        // A refused limit must leave all six values alone, not just the one it names.
        double limits[6];
        for (int i = 1; i <= 6; ++i) limits[i - 1] = TARGET_LIMITS(i);

        int32_t n = 12345;
        const int32_t err = k.call();
        EXPECT_EQ(err, k.message) << message_text();
        EXPECT_NE(message_text().find(k.text), std::string::npos) << message_text();
        EXPECT_EQ(CONDITION_COUNT, count);
        EXPECT_EQ(NUM_STREAMS, streams);
        EXPECT_EQ(CONDITION_SOURCE, source);
        EXPECT_EQ(INCOMING_SPECIES(1), first_species);
        EXPECT_EQ(INCOMING_KIND(1), first_kind);
        EXPECT_EQ(INCOMING_AMOUNT(1, 1), first_amount);
        EXPECT_EQ(CURRENT_TEMPERATURE, temperature);
        EXPECT_EQ(TARGET_KIND, 3);
        EXPECT_EQ(TARGET_INDEX, 4);
        EXPECT_EQ(TARGET_VALUE, 5);
        EXPECT_EQ(TARGET_COMPONENT, 6);
        for (int i = 1; i <= 6; ++i) EXPECT_EQ(TARGET_LIMITS(i), limits[i - 1]);
        EXPECT_EQ(n, 12345);
    }
}

TEST_F(Conditions, RefusedTqsetcDoesNotWriteTheConditionNumber) {
    int32_t n = 0;
    ASSERT_EQ(setc("IA", 1, 1, 1.0, &n), 0);
    EXPECT_EQ(setc("IA", 1, 9, 1.0, &n), 403);
    // The helper starts the number at -99 anew in each call, so this is not the 1 returned by the
    // accepted call above.
    EXPECT_EQ(n, -99);
    EXPECT_EQ(setc("H", 9, 0, 1.0, &n), 402);
    EXPECT_EQ(n, -99);
}

TEST_F(Conditions, ModeSwitchesWhenTheTableIsEmptied) {
    ASSERT_EQ(sttp("air", 300, 1), 0);
    ASSERT_EQ(stca("air", 1, 1, 1.0), 0);
    EXPECT_EQ(CONDITION_SOURCE, 1);
    // The system is in stream mode now, and the refusal comes from the source of the entries, not
    // from the indices, which are valid.
    EXPECT_EQ(setc("IA", 0, 1, 1.0), 501);
    // TQSTEC sets the other conditions in stream mode.
    ASSERT_EQ(stec("T", 0, 1200.0), 0);
    EXPECT_EQ(CURRENT_TEMPERATURE, 1200.0);
    // The mode lasts only as long as there are entries; with an empty table either way of entering
    // amounts is open again.
    ASSERT_EQ(remc(0), 0);
    // The streams stay defined without constituents; TQSETC is accepted.
    EXPECT_EQ(NUM_STREAMS, 1);
    EXPECT_EQ(CONDITION_COUNT, 0);
    ASSERT_EQ(setc("IA", 0, 1, 1.0), 0);
    EXPECT_EQ(CONDITION_SOURCE, 2);
    EXPECT_EQ(stca("air", 1, 1, 1.0), 501);
    // TQSTEC works in TQSETC mode too.
    ASSERT_EQ(stec("T", 0, 900.0), 0);
    EXPECT_EQ(CURRENT_TEMPERATURE, 900.0);
    // Takes away the entry made by TQSETC and all streams, so air has to be defined anew before it
    // can be filled.
    ASSERT_EQ(strm(" "), 0);
    ASSERT_EQ(sttp("air", 300, 1), 0);
    EXPECT_EQ(stca("air", 1, 1, 1.0), 0);
}

TEST_F(Conditions, TheLastEntryFitsUntilTheTableIsFull) {
    // Stops one short of the limit. The negative numbers match no real species, so the next
    // condition must take the last free entry.
    for (int i = 1; i < MAX_CONDITIONS; ++i) {
        INCOMING_STREAM(i) = 1;
        INCOMING_SPECIES(i) = -i;
    }
    CONDITION_COUNT = MAX_CONDITIONS - 1;
    CONDITION_SOURCE = 2;
    ASSERT_EQ(setc("IA", 1, 1, 1.0), 0);
    EXPECT_EQ(CONDITION_COUNT, MAX_CONDITIONS);
    EXPECT_EQ(INCOMING_SPECIES(MAX_CONDITIONS), 1);
    // A full table still takes a new value for a species it holds.
    ASSERT_EQ(setc("MU", 1, 1, -3.0), 0);
    EXPECT_EQ(INCOMING_KIND(MAX_CONDITIONS), 4);
    // Species 2 has no entry yet. Only this need for a new one fails, while the change to species
    // 1 just above was accepted.
    EXPECT_EQ(setc("IA", 1, 2, 1.0), 405);
    EXPECT_EQ(CONDITION_COUNT, MAX_CONDITIONS);
}

TEST_F(Conditions, TqremcRemovesOneEntryOrAll) {
    EXPECT_EQ(remc(GLOBAL_CONDITION_NUMBER), 0);
    ASSERT_EQ(setc("IA", 1, 1, 1.0), 0);
    ASSERT_EQ(setc("MU", 1, 2, -2.0), 0);
    ASSERT_EQ(setc("IA", 0, 1, 3.0), 0);
    // Different marks in the remaining fields of the last entry, so that a field forgotten when
    // the entry is moved shows up below.
    INCOMING_AMOUNT(3, 2) = 30;
    INCOMING_AMOUNT(3, 3) = 31;
    INCOMING_SEARCH_BASE(3) = 32;
    INCOMING_SEARCH_DELTA(3) = 33;
    INCOMING_SEARCH_TRIAL(3) = 34;
    INCOMING_AMOUNT_USED(3) = 35;
    INCOMING_STREAM(3) = 2;  // the entry's stream moves with it
    // The gap is closed with the last entry: entry 3 goes to place 1, and entry 2 stays where it
    // is. Places in the table are therefore not stable after a removal.
    ASSERT_EQ(remc(1), 0);
    EXPECT_EQ(CONDITION_COUNT, 2);
    EXPECT_EQ(INCOMING_SPECIES(1), c_fe);
    EXPECT_EQ(INCOMING_STREAM(1), 2);
    EXPECT_EQ(INCOMING_KIND(1), 1);
    EXPECT_EQ(INCOMING_AMOUNT(1, 1), 3.0);
    EXPECT_EQ(INCOMING_AMOUNT(1, 2), 30);
    EXPECT_EQ(INCOMING_AMOUNT(1, 3), 31);
    EXPECT_EQ(INCOMING_SEARCH_BASE(1), 32);
    EXPECT_EQ(INCOMING_SEARCH_DELTA(1), 33);
    EXPECT_EQ(INCOMING_SEARCH_TRIAL(1), 34);
    EXPECT_EQ(INCOMING_AMOUNT_USED(1), 35);
    EXPECT_EQ(INCOMING_SPECIES(2), 2);
    // The last entry goes without moving anything.
    ASSERT_EQ(remc(2), 0);
    EXPECT_EQ(CONDITION_COUNT, 1);
    EXPECT_EQ(INCOMING_SPECIES(1), c_fe);
    EXPECT_EQ(remc(2), 404);
    // A 7071 is never an entry; it is accepted in any state.
    LIBRARY_STATE = 0;
    EXPECT_EQ(remc(GLOBAL_CONDITION_NUMBER), 0);
    EXPECT_EQ(CONDITION_COUNT, 1);
}

TEST_F(Conditions, TqremcResetsByItsNumber) {
    // Brings the fields checked below away from their defaults, through the calls where possible
    // and directly otherwise. It runs before each kind of reset, because the one before may have
    // changed them.
    const auto scramble = [] {
        ASSERT_EQ(setc("IA", 0, 1, 1.0), 0);
        ASSERT_EQ(setc("XPT", 3, 2, 0.4), 0);
        TARGET_VARIABLE = 3;
        ASSERT_EQ(sttp("air", 300, 1), 0);
        set_unit(pressure, 2);
        set_unit(amount, 1);
        ASSERT_EQ(setc("T", 0, 0, 500.0), 0);
        ASSERT_EQ(setc("VT", 0, 0, 2.0), 0);
        ASSERT_EQ(clim("TLOW", 400.0), 0);
        ASSERT_EQ(conf("E", 0), 0);
        ASSERT_EQ(conf("S", 0), 0);
        CURRENT_RT = 5;
        MAP_RANGE(3) = 7;
        MAP_RANGE(6) = 7;
        TARGET_LIMIT_DEFAULTS(1) = 3;
        SAVED_ESTIMATE_COUNT = 4;
        FILE_UNIT = 21;
        LIST_UNIT = 22;
        PLOT_UNIT = 23;
        MESSAGE_LANGUAGE = 3;
        RESULTS_STATE = 0;
    };
    // What the resets have in common: the entries go, but the streams, the source and the value
    // and component of the target stay. A second run of scramble still gives 2 streams, since air
    // is found again by its name.
    const auto expect_untouched = [](const char* what) {
        SCOPED_TRACE(what);
        EXPECT_EQ(CONDITION_COUNT, 0);
        EXPECT_EQ(NUM_STREAMS, 2);  // TQSETC's stream 1 and "air"
        EXPECT_EQ(CONDITION_SOURCE, 2);
        EXPECT_EQ(TARGET_VALUE, 0.4);
        EXPECT_EQ(TARGET_COMPONENT, 2);
        EXPECT_EQ(RESULTS_STATE, 0);
    };

    scramble();
    // With 0 only the condition entries go; the target is still in force.
    ASSERT_EQ(remc(0), 0);
    expect_untouched("0");
    EXPECT_EQ(TARGET_KIND, 18);
    EXPECT_EQ(TARGET_VARIABLE, 3);

    scramble();
    // With -2 the target is dropped as well, while temperature, units, limits and switches keep
    // what was set.
    ASSERT_EQ(remc(-2), 0);
    expect_untouched("-2");
    EXPECT_EQ(TARGET_KIND, 0);
    EXPECT_EQ(TARGET_VARIABLE, 0);
    EXPECT_EQ(TARGET_INDEX, 0);
    EXPECT_EQ(CURRENT_TEMPERATURE, 500.0);
    EXPECT_EQ(SYSTEM_UNITS(pressure), 2);
    EXPECT_EQ(TARGET_LIMITS(5), 400.0);
    EXPECT_EQ(ELECTRON_CONSTRAINT, -1);
    EXPECT_EQ(STREAM_PROPERTY_SWITCH, 0);

    // Other negative numbers reset everything to the defaults; -1 and -5 stand for them.
    for (int32_t n : {-1, -5}) {
        SCOPED_TRACE(n);
        scramble();
        LIBRARY_STATE = 0;  // no state check for n <= 0
        ASSERT_EQ(remc(n), 0);
        // Set back because scramble uses calls that need loaded data in the next round.
        LIBRARY_STATE = 2;
        expect_untouched("negative");
        EXPECT_EQ(TARGET_KIND, 0);
        EXPECT_EQ(TARGET_VARIABLE, 0);
        EXPECT_EQ(TARGET_INDEX, 0);
        EXPECT_EQ(CURRENT_PRESSURE, 1.0);
        EXPECT_EQ(VOLUME_CONDITION, 0.0);
        EXPECT_EQ(CURRENT_TEMPERATURE, 1000.0);
        EXPECT_EQ(CURRENT_RT, 0.0);
        EXPECT_EQ(MAP_RANGE(3), 1.0);
        EXPECT_EQ(MAP_RANGE(6), 0.0);
        // In the order low, high for pressure, volume and temperature. The defaults copy was
        // changed by scramble and has to return to the same values.
        const double limits[] = {1e-50, 1e7, 1e-7, 1e50, 298.15, 6000};
        for (int i = 1; i <= 6; ++i) {
            EXPECT_EQ(TARGET_LIMITS(i), limits[i - 1]);
            EXPECT_EQ(TARGET_LIMIT_DEFAULTS(i), limits[i - 1]);
        }
        EXPECT_EQ(FILE_UNIT, 10);
        EXPECT_EQ(ERROR_UNIT, 6);
        EXPECT_EQ(LIST_UNIT, 6);
        EXPECT_EQ(PLOT_UNIT, 6);
        EXPECT_EQ(MESSAGE_LANGUAGE, 1);
        EXPECT_EQ(SAVED_ESTIMATE_COUNT, 0);
        for (int u = pressure; u <= amount; ++u) EXPECT_EQ(SYSTEM_UNITS(u), 0);
        EXPECT_EQ(AMOUNT_LABEL, " AMOUNT/mol ");
        EXPECT_EQ(ELECTRON_CONSTRAINT, 0);
        for (int j = 1; j <= MAX_COMPONENTS; ++j) EXPECT_EQ(ELECTRON_COMPONENT_FLAGS(j), 0);
        EXPECT_EQ(STREAM_PROPERTY_SWITCH, -1);
        // The reset has put this to 6; the rest of the test goes on with the value that the
        // fixture uses.
        ERROR_UNIT = 0;
    }
}

TEST_F(Conditions, TqconfElectronConstraintAndStreamSwitch) {
    // Every electron component, by its name's first two characters.
    ASSERT_EQ(conf("E", 0), 0);
    EXPECT_EQ(ELECTRON_CONSTRAINT, -1);
    // Components 3 and 4 are e(GAS) and EA; -1 stands for on. Fe and O stay at 0 although all
    // components were asked for.
    const int expected[] = {0, 0, -1, -1};
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(ELECTRON_COMPONENT_FLAGS(j), expected[j - 1]) << j;
    EXPECT_EQ(ELECTRON_COMPONENT_FLAGS(5), 0);

    // One component only; the prefixes are case-sensitive.
    struct Case {
        const char* name;
        int32_t err;
    };
    const Case cases[] = {{"e(GAS)", 0}, {"E(LIQ)", 0}, {"EA", 0}, {"ea", 312}, {"Ea", 312}, {"e", 312}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Cleared for each name, so that a -1 from an accepted name cannot hide a refused one.
        ELECTRON_CONSTRAINT = 0;
        ELECTRON_COMPONENT_FLAGS.fill(0);
        // Renames component 4, which is species 12. The rows accept e( , E( and EA at the start; a
        // single e is too short.
        set_name(12, k.name);
        EXPECT_EQ(conf("E", 4), k.err);
        EXPECT_EQ(ELECTRON_CONSTRAINT, k.err == 0 ? -1 : 0);
        EXPECT_EQ(ELECTRON_COMPONENT_FLAGS(4), k.err == 0 ? -1 : 0);
        EXPECT_EQ(ELECTRON_COMPONENT_FLAGS(3), 0);
    }

    // No electron component: nothing changes, nothing is reported.
    load_fake_system("Cu", "Ni");
    ELECTRON_CONSTRAINT = 0;
    ELECTRON_COMPONENT_FLAGS.fill(0);
    // The text must still be there after the call, which shows that finding no electron component
    // is not reported as an error.
    MESSAGE_LINES(1) = "untouched";
    ASSERT_EQ(conf("E", 0), 0);
    EXPECT_EQ(ELECTRON_CONSTRAINT, 0);
    for (int j = 1; j <= 4; ++j) EXPECT_EQ(ELECTRON_COMPONENT_FLAGS(j), 0);
    EXPECT_EQ(MESSAGE_LINES(1), "untouched");

    // S: on for any non-zero value; the second and third values are ignored.
    ASSERT_EQ(conf("S", 0), 0);
    EXPECT_EQ(STREAM_PROPERTY_SWITCH, 0);
    ASSERT_EQ(conf("s", -3), 0);
    EXPECT_EQ(STREAM_PROPERTY_SWITCH, -1);
}

TEST_F(Conditions, StreamsAreDefinedAndFilled) {
    set_unit(temperature, 1);  // C
    set_unit(pressure, 1);     // atm
    ASSERT_EQ(sttp("air", 25, 1), 0);
    EXPECT_EQ(NUM_STREAMS, 1);
    EXPECT_EQ(CURRENT_STREAM, 1);
    EXPECT_EQ(STREAM_NAMES(1), "air");
    EXPECT_DOUBLE_EQ(STREAM_TEMPERATURE(1), 298.15);
    EXPECT_DOUBLE_EQ(STREAM_PRESSURE(1), 1.01325);
    ASSERT_EQ(sttp("fuel", 100, 2), 0);
    EXPECT_EQ(NUM_STREAMS, 2);
    // The same name again changes that stream; names are case-sensitive.
    ASSERT_EQ(sttp("air", 50, 3), 0);
    EXPECT_EQ(NUM_STREAMS, 2);
    EXPECT_DOUBLE_EQ(STREAM_TEMPERATURE(1), 323.15);
    ASSERT_EQ(sttp("Air", 50, 3), 0);
    EXPECT_EQ(NUM_STREAMS, 3);

    ASSERT_EQ(stca("air", 1, 1, 2.0), 0);
    ASSERT_EQ(stca("fuel", 1, 1, 3.0), 0);  // same constituent, another stream
    ASSERT_EQ(stca("air", 5, 99, 4.0), 0);  // a stoichiometric phase
    ASSERT_EQ(stca("air", 1, 1, 5.0), 0);   // replaces the amount
    EXPECT_EQ(CONDITION_COUNT, 3);
    EXPECT_EQ(CONDITION_SOURCE, 1);
    // The amount was replaced in its own entry, while species 1 in the other stream keeps 3; this
    // is why four accepted calls made only three entries.
    EXPECT_EQ(INCOMING_AMOUNT(entry_of(1, 1), 1), 5.0);
    EXPECT_EQ(INCOMING_AMOUNT(entry_of(2, 1), 1), 3.0);
    EXPECT_EQ(INCOMING_AMOUNT(entry_of(1, 7), 1), 4.0);
    EXPECT_EQ(INCOMING_KIND(entry_of(1, 7)), 1);
    // Zero is an amount.
    ASSERT_EQ(stca("Air", 3, 2, 0.0), 0);
    EXPECT_EQ(INCOMING_STREAM(4), 3);

    // A pressure or temperature not above 0 is reported; the stream stays.
    set_unit(temperature, 0);
    // The code is a warning here: the stream is stored before it is returned, so the count goes
    // up, and the stream can be filled at the end of the test.
    EXPECT_EQ(sttp("cold", 300, 0), 509);
    EXPECT_EQ(NUM_STREAMS, 4);
    EXPECT_EQ(sttp("cold", -1, 1), 510);
    EXPECT_EQ(STREAM_TEMPERATURE(4), -1);
    EXPECT_EQ(stca("cold", 1, 2, 1.0), 0);
}

TEST_F(Conditions, StreamNamesUseTheirFullWidth) {
    // Two names of 150 characters that differ only in the last one. If the name were cut anywhere,
    // the second call would change the first stream instead of adding another.
    const std::string wide = std::string(149, 'x') + "1";
    const std::string wide_other = std::string(149, 'x') + "2";
    ASSERT_EQ(sttp(wide, 300, 1), 0);
    ASSERT_EQ(sttp(wide_other, 300, 1), 0);
    EXPECT_EQ(NUM_STREAMS, 2);
    EXPECT_EQ(STREAM_NAMES(1).view(), wide);
    // Trailing blanks, also beyond the field, do not count.
    ASSERT_EQ(stca(wide + std::string(40, ' '), 1, 1, 1.0), 0);
    ASSERT_EQ(stca(wide_other, 1, 1, 2.0), 0);
    EXPECT_EQ(INCOMING_STREAM(1), 1);
    EXPECT_EQ(INCOMING_STREAM(2), 2);
    ASSERT_EQ(sttp("a name with blanks", 300, 1), 0);
    EXPECT_EQ(stca("a name with blanks", 1, 2, 1.0), 0);
    EXPECT_EQ(stca("a name", 1, 2, 1.0), 202);
    // A name that does not fit the field can never be found again: refused.
    EXPECT_EQ(sttp(wide + "y", 300, 1), 202);
    EXPECT_EQ(NUM_STREAMS, 3);
}

TEST_F(Conditions, RemovingAStreamTakesExactlyItsConstituents) {
    for (const char* s : {"a", "b", "c"}) ASSERT_EQ(sttp(s, 300, 1), 0);
    ASSERT_EQ(stca("a", 1, 1, 1.0), 0);
    ASSERT_EQ(stca("b", 1, 1, 2.0), 0);
    ASSERT_EQ(stca("c", 1, 2, 3.0), 0);
    ASSERT_EQ(stca("b", 1, 2, 4.0), 0);
    ASSERT_EQ(stca("c", 6, 0, 5.0), 0);
    ASSERT_EQ(stca("b", 3, 2, 6.0), 0);  // the last entry belongs to b as well
    // Entries 2, 4 and 6 belong to b. When a gap is filled from the end, the entry moved in may
    // belong to b as well, so it has to be examined before going on.
    ASSERT_EQ(strm("b"), 0);
    EXPECT_EQ(NUM_STREAMS, 3);
    EXPECT_EQ(CONDITION_COUNT, 3);
    // The slot stays in place with the placeholder as its name, so stream c keeps its number 3 and
    // its entries still point to it.
    EXPECT_EQ(STREAM_NAMES(2), "000000000000000000000000");
    EXPECT_EQ(STREAM_TEMPERATURE(2), 300);
    std::vector<double> kept;
    for (int i = 1; i <= CONDITION_COUNT; ++i) {
        EXPECT_NE(INCOMING_STREAM(i), 2);
        kept.push_back(INCOMING_AMOUNT(i, 1));
    }
    // Sorted because the removal may change the order of the entries that are left.
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(kept, (std::vector<double>{1.0, 3.0, 5.0}));

    // The placeholder reaches no stream; a new name takes a new slot.
    EXPECT_EQ(stca("000000000000000000000000", 1, 1, 1.0), 202);
    EXPECT_EQ(strm("000000000000000000000000  "), 202);
    ASSERT_EQ(sttp("b", 300, 1), 0);
    // Slot 2 is not used again: the new b becomes stream 4, although its name is the one removed.
    EXPECT_EQ(CURRENT_STREAM, 4);
    EXPECT_EQ(NUM_STREAMS, 4);

    // A blank name removes every stream and every entry.
    ASSERT_EQ(strm(""), 0);
    EXPECT_EQ(NUM_STREAMS, 0);
    EXPECT_EQ(CONDITION_COUNT, 0);
}

TEST_F(Conditions, BlankStreamRemovalAlsoClearsTqsetcAmounts) {
    ASSERT_EQ(setc("IA", 0, 1, 1.0), 0);
    ASSERT_EQ(setc("IA", 0, 2, 1.0), 0);
    ASSERT_EQ(strm(" "), 0);
    EXPECT_EQ(CONDITION_COUNT, 0);
    EXPECT_EQ(NUM_STREAMS, 0);
    // Refused for the unknown name and not for the mode, which shows that the entries from TQSETC
    // no longer shut out streams.
    EXPECT_EQ(stca("x", 1, 1, 1.0), 202);
}

TEST_F(Conditions, TqstecSetsConditionsAndTargetsOfTheSystem) {
    set_unit(energy, 1);
    ASSERT_EQ(stec("H", 3, 1000.0), 0);
    EXPECT_EQ(TARGET_KIND, 32);
    // Energies given in calories are converted here just as with TQSETC: 1000 cal are 4184 J.
    EXPECT_DOUBLE_EQ(TARGET_VALUE, 4184.0);
    ASSERT_EQ(stec("G", 0, 1.0), 0);
    EXPECT_EQ(TARGET_KIND, 4);
    ASSERT_EQ(stec("A", 1, -1.0), 0);
    EXPECT_EQ(TARGET_KIND, 9);
    EXPECT_EQ(TARGET_INDEX, 1);
    ASSERT_EQ(stec("VT", 0, 3.0), 0);
    EXPECT_EQ(VOLUME_CONDITION, 3.0);
    ASSERT_EQ(stec("P", 0, 2.0), 0);
    EXPECT_EQ(CURRENT_PRESSURE, 2.0);
    // The pressure takes the place of the volume set just before, as it does with TQSETC.
    EXPECT_EQ(VOLUME_CONDITION, 0.0);
    EXPECT_EQ(CONDITION_COUNT, 0);
}

TEST_F(Conditions, TqclimStoresLimitsAsGiven) {
    // The system units never apply: the values are bar, dm3 and K.
    set_unit(pressure, 1);
    set_unit(volume, 1);
    set_unit(temperature, 1);
    struct Case {
        const char* option;
        int k;
        double value;
    };
    // Lower case and shortened options are accepted, such as phigh and TL. A single T is refused
    // elsewhere, as it could be the low or the high limit.
    const Case cases[] = {{"PLOW", 1, 1e-3}, {"phigh", 2, 500.0}, {"VLOW", 3, 0.5},
                          {"VHIGH", 4, 2.0}, {"TL", 5, 400.0}, {"THIGH", 6, 500.0}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.option);
        ASSERT_EQ(clim(k.option, k.value), 0);
        EXPECT_EQ(TARGET_LIMITS(k.k), k.value);
    }
    // The defaults copy is the listing's reference and stays.
    EXPECT_EQ(TARGET_LIMIT_DEFAULTS(6), 6000.0);
    // The new high limit now bounds the low one.
    EXPECT_EQ(clim("TLOW", 500.0), 505);
    // The low limit has to be below the high one; equal values were refused in the line above, and
    // 499 is the first whole number below 500.
    ASSERT_EQ(clim("TLOW", 499.0), 0);
}

// On a real data-file (2 components O, C; the gas phase with 12 constituents
// and 4 stoichiometric phases): conditions on its phases and constituents,
// and a later load drops every condition, the target and the streams.
TEST_F(Conditions, RealDataFileLoadDropsConditions) {
    const std::filesystem::path file = std::filesystem::path(EQUILIX_SHARED_DIR) / "data" / "CO.dat";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "shared data-file CO.dat is not available";
    const std::string name = file.string();
    const auto load = [&] {
        int32_t err = 0, unit = 10;
        TQOPNA(name.data(), static_cast<int64_t>(name.size()), &unit, &err);
        // Read only after a successful opening, so that the code returned is that of the step that
        // failed.
        if (err == 0) TQRFIL(&err);
        return err;
    };
    // Starts from the state without data, in place of the system that the fixture has written.
    LIBRARY_STATE = 1;
    const int32_t err = load();
    ASSERT_EQ(err, 0) << message_text();
    // Set again after the load, as in the fixture.
    ERROR_UNIT = 0;
    ASSERT_EQ(NUM_SPECIES, 16);

    int32_t n = 0;
    ASSERT_EQ(setc("IA", 0, 2, 1.0, &n), 0) << message_text();
    // Components follow the 16 species of this file, so the second one is 16 + 2.
    EXPECT_EQ(n, 18);  // system component C
    ASSERT_EQ(setc("IA", 1, 12, 1.0, &n), 0);
    EXPECT_EQ(n, 12);
    ASSERT_EQ(setc("IA", 2, 0, 1.0, &n), 0);  // the first stoichiometric phase
    // The 12 gas constituents come first, so the first stoichiometric phase holds species 13.
    EXPECT_EQ(n, 13);
    EXPECT_EQ(setc("IA", 1, 13, 1.0), 403);
    // The gas and 4 stoichiometric phases make 5, so 6 is the first index outside.
    EXPECT_EQ(setc("IA", 6, 1, 1.0), 402);
    EXPECT_EQ(setc("IA", 0, 3, 1.0), 401);
    EXPECT_EQ(conf("E", 1), 312);
    EXPECT_NE(message_text().find("<O> is a system component"), std::string::npos) << message_text();
    ASSERT_EQ(setc("A", 1, 0, -1.0), 0);
    EXPECT_EQ(TARGET_KIND, 9);
    ASSERT_EQ(sttp("feed", 300, 1), 0);
    // Set directly, so that the load below has something to clear in these fields too.
    TARGET_VARIABLE = 2;
    ELECTRON_CONSTRAINT = -1;
    ELECTRON_COMPONENT_FLAGS(2) = -1;

    ASSERT_EQ(load(), 0) << message_text();
    EXPECT_EQ(CONDITION_COUNT, 0);
    EXPECT_EQ(NUM_STREAMS, 0);
    EXPECT_EQ(TARGET_KIND, 0);
    EXPECT_EQ(TARGET_VARIABLE, 0);
    EXPECT_EQ(ELECTRON_COMPONENT_FLAGS(2), 0);
    // The stream of the first load is no longer known by its name.
    EXPECT_EQ(stca("feed", 1, 1, 1.0), 202);
    ASSERT_EQ(setc("IA", 0, 1, 2.0), 0);
    EXPECT_EQ(CONDITION_COUNT, 1);
}
