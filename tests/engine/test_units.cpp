// System units: conversion factors against independent values, the labels,
// the amount factors of a small loaded system with the mol fallback, and
// the exported TQGSU / TQCSU.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

#include "engine_state.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "options.hpp"
#include "thermocore.h"
#include "units.hpp"

using namespace thermocore;

namespace {

// Unscoped on purpose of use: the values index SYSTEM_UNITS directly and one test loops from
// volume to amount, so they must stay consecutive. They are not the codes that GET_UNIT_FACTOR
// takes. Pressure is slot 5 but factor code 6, and volume is slot 6 but factor code 5.
enum Slot { pressure = 5, volume = 6, temperature = 7, energy = 8, amount = 9 };

// Writes only the unit codes. GET_UNIT_FACTOR and CONVERT_TEMPERATURE follow them at once, but
// labels, amount factors and solvent factors stay as they were until APPLY_SYSTEM_UNITS runs.
void set_units(int p, int v, int t, int e, int a) {
    SYSTEM_UNITS(pressure) = p;
    SYSTEM_UNITS(volume) = v;
    SYSTEM_UNITS(temperature) = t;
    SYSTEM_UNITS(energy) = e;
    SYSTEM_UNITS(amount) = a;
}

// Molar masses (g/mol) of the small system below.
constexpr double m_o2 = 31.9988, m_h2 = 2.01588, m_h2o = 18.01528, m_h = 1.00794, m_o = 15.9994;

// A loaded system of two components (H, O): gas phase 1 with O2 and H2,
// aqueous phase 2 with H2O and a vacancy-like species, one pure phase (ice)
// in the pseudo phase 3, then the components H and O as species 6 and 7.
void load_small_system() {
    NUM_ELEMENTS = 2;
    FIRST_PHASE_INDEX = 1;
    NUM_SOLUTION_PHASES = 2;
    PURE_PSEUDO_PHASE = 3;
    // Counts the species in phases only. The two components come after them as 6 and 7, which is
    // why the loops over molar masses and amount factors run to 7.
    NUM_SPECIES = 5;
    FIRST_COMPONENT_INDEX = 6;
    LAST_COMPONENT_INDEX = 7;
    NUM_SOLUTION_CONSTITUENTS = 4;
    // Inclusive, 1-based species ranges per phase. The aqueous phase covers 3 to 4, so its first
    // species, H2O, is the one whose mass gives the solvent factor.
    const int first[] = {1, 3, 5}, last[] = {2, 4, 5};
    const char* model[] = {" IDMX ", " IDWZ ", " IDMX "};
    for (int p = 1; p <= 3; ++p) {
        PHASE_FIRST(p) = first[p - 1];
        PHASE_LAST(p) = last[p - 1];
        MODEL_CODE(p) = model[p - 1];
        // A value no calculation gives. A test that still finds -1 knows that the entry was not
        // written.
        SOLVENT_MOLES_PER_KG(p) = -1.0;
    }
    // Species 4 has zero mass and an all-zero composition, a pair that the mass check accepts.
    // Species 5 has the composition of H2O, so setting its mass to zero is enough to trigger the
    // fallback to mol.
    const double mass[] = {m_o2, m_h2, m_h2o, 0.0, m_h2o, m_h, m_o};
    const double h[] = {0, 2, 2, 0, 2, 1, 0}, o[] = {2, 0, 1, 0, 1, 0, 1};
    for (int i = 1; i <= 7; ++i) {
        MOLAR_MASS(i) = mass[i - 1];
        // Clears one column more than NUM_ELEMENTS, because a test puts an entry in column 3 and
        // the next load has to remove it.
        for (int e = 1; e <= 3; ++e) STOICHIOMETRY(i, e) = 0.0;
        STOICHIOMETRY(i, 1) = h[i - 1];
        STOICHIOMETRY(i, 2) = o[i - 1];
        AMOUNT_UNIT_MASS(i) = -1.0;
    }
    // State 2 lets APPLY_SYSTEM_UNITS check the masses and fill the amount and solvent factors. In
    // state 1 it sets the labels and leaves those factors alone.
    LIBRARY_STATE = 2;
}

// The engine state is global and outlives a test, so each test starts again from state 1 with
// internal units. Masses, phases and labels are not reset here; a test that depends on them loads
// the small system or applies the units itself.
class Units : public ::testing::Test {
protected:
    void SetUp() override {
        LIBRARY_STATE = 1;
        ERROR_UNIT = 0;
        set_units(0, 0, 0, 0, 0);
    }
};

}  // namespace

TEST_F(Units, FactorsAgainstIndependentValues) {
    struct Case {
        Slot slot;
        int unit, code;
        // The tolerance is relative to the expected value, and 0 demands an exact match. For ft3
        // the expected factor is 0.3048^3 * 1000 = 28.316846592, so 2e-7 allows a difference of
        // about 5.7e-6.
        double expected, rel_tol;
    };
    const double ft = 0.3048, in = 0.0254;  // m
    const Case cases[] = {
        // to the internal unit (bar, dm3, J)
        {pressure, 0, 6, 1.0, 0},
        {pressure, 1, 6, 1.01325, 1e-15},
        {pressure, 2, 6, 1e-5, 1e-15},
        {pressure, 3, 6, 1e-2, 1e-15},
        {pressure, 4, 6, 0.0689475729, 1e-9},  // 1 psi
        {pressure, 5, 6, 101325.0 / 760.0 * 1e-5, 1e-15},  // 1 torr = 1 atm / 760
        {volume, 0, 5, 1.0, 0},
        {volume, 1, 5, 1e-3, 1e-15},
        {volume, 2, 5, 1e3, 1e-15},
        {volume, 3, 5, ft * ft * ft * 1e3, 2e-7},
        {volume, 4, 5, in * in * in * 1e3, 3e-7},
        {energy, 0, 4, 1.0, 0},
        {energy, 1, 4, 4.184, 1e-15},
        {energy, 2, 2, 1055.05585262, 5e-6},  // international-table Btu
        {energy, 3, 4, 3.6e6, 1e-15},         // 1 kWh
        {energy, 1, 0, 4.184, 1e-15},         // any other code is energy too
        // from the internal unit: the reciprocal
        {pressure, 1, 12, 1.0 / 1.01325, 1e-15},
        {volume, 2, 11, 1e-3, 1e-15},
        {energy, 3, 8, 1.0 / 3.6e6, 1e-15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " unit " << c.unit << " code " << c.code);
        // Clears the unit left by the previous case, so that a factor reading the wrong slot sees
        // code 0 and fails.
        set_units(0, 0, 0, 0, 0);
        SYSTEM_UNITS(c.slot) = c.unit;
        EXPECT_NEAR(GET_UNIT_FACTOR(c.code), c.expected, c.expected * c.rel_tol);
    }
}

// A Fahrenheit step is 1/1.8 K, so a quantity per degree grows by 1.8 on conversion: 1 cal/F is
// 4.184 * 1.8 = 7.5312 J/K. Codes 7, 9 and 10 are the reciprocals of 1, 3 and 4, six places lower.
TEST_F(Units, PerKelvinFactorsFollowTheTemperatureUnit) {
    struct Case {
        int energy_unit, temperature_unit, code;
        double expected;
    };
    const Case cases[] = {
        {1, 2, 3, 4.184 * 1.8},        // cal/F to J/K
        {1, 2, 9, 1.0 / (4.184 * 1.8)},
        {1, 2, 1, 4.184 * 1.8},
        {0, 2, 7, 1.0 / 1.8},
        {1, 1, 3, 4.184},              // a Celsius step is a kelvin
        {1, 2, 2, 4.184},              // not per kelvin
        {1, 2, 10, 1.0 / 4.184},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " T unit " << c.temperature_unit);
        set_units(0, 0, c.temperature_unit, c.energy_unit, 0);
        EXPECT_NEAR(GET_UNIT_FACTOR(c.code), c.expected, c.expected * 1e-15);
    }
}

// Mode 1 converts to kelvin and mode 2 from kelvin, both with the zero-point offset: 77 F gives
// (77 + 459.67) / 1.8 = 298.15 K. Modes 3 and 0 only scale, so a difference of 9 F becomes 5 K.
TEST_F(Units, TemperatureConversion) {
    struct Case {
        int unit;
        double t;
        int mode;
        double expected;
    };
    const Case cases[] = {
        {0, 300.0, 1, 300.0}, {0, 300.0, 2, 300.0}, {0, 300.0, 3, 300.0},
        {1, 25.0, 1, 298.15}, {1, 298.15, 2, 25.0}, {1, 10.0, 3, 10.0}, {1, -273.15, 1, 0.0},
        {2, 77.0, 1, 298.15}, {2, 212.0, 1, 373.15}, {2, -40.0, 1, 233.15}, {2, -459.67, 1, 0.0},
        {2, 373.15, 2, 212.0}, {2, 233.15, 2, -40.0},
        {2, 9.0, 3, 5.0}, {2, 9.0, 0, 5.0},  // differences
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "unit " << c.unit << " T " << c.t << " mode " << c.mode);
        set_units(0, 0, c.unit, 0, 0);
        // The tolerance is absolute because two cases expect 0 K, where a relative one would
        // shrink to nothing.
        EXPECT_NEAR(CONVERT_TEMPERATURE(c.t, c.mode), c.expected, 1e-12);
    }
}

TEST_F(Units, LabelsForEveryUnit) {
    struct PressureCase {
        const char *label, *word;
        int start, end;
    };
    // The label keeps a width of 15 and the word a width of 4, whatever the unit. Start and end
    // are 1-based, inclusive columns of the non-blank part, so " Pa " has 2 and 3.
    const PressureCase pressures[] = {
        {"   PRESSURE/bar", "bar ", 1, 3}, {"   PRESSURE/atm", "atm ", 1, 3},
        {"   PRESSURE/Pa ", " Pa ", 2, 3}, {"   PRESSURE/kPa", "kPa ", 1, 3},
        {"   PRESSURE/psi", "psi ", 1, 3}, {"  PRESSURE/torr", "torr", 1, 4}};
    for (int code = 0; code < 6; ++code) {
        set_units(code, 0, 0, 0, 0);
        APPLY_SYSTEM_UNITS();
        const auto& c = pressures[code];
        EXPECT_EQ(PRESSURE_LABEL.view(), c.label);
        EXPECT_EQ(UNIT_LABELS.PRESSURE_WORD.view(), c.word);
        EXPECT_EQ(UNIT_LABELS.PRESSURE_WORD_START, c.start);
        EXPECT_EQ(UNIT_LABELS.PRESSURE_WORD_END, c.end);
    }

    const char* volumes[] = {"dm3", "cm3", " m3", "ft3", "in3"};
    for (int code = 0; code < 5; ++code) {
        set_units(0, code, 0, 0, 0);
        APPLY_SYSTEM_UNITS();
        EXPECT_EQ(UNIT_LABELS.VOLUME_WORD.view(), volumes[code]);
        // Each volume word ends in column 3; only " m3" has a leading blank and starts in column
        // 2.
        EXPECT_EQ(UNIT_LABELS.VOLUME_WORD_START, code == 2 ? 2 : 1);
    }

    struct EnergyCase {
        int energy, temperature;
        const char *word, *per_kelvin, *letter;
        int start, end;
    };
    // The label per kelvin depends on both codes. Celsius shows the letter C but keeps K-1, since
    // its step equals a kelvin; Fahrenheit changes both to F.
    const EnergyCase energies[] = {
        {0, 0, " J ", " J.K-1 ", "K", 2, 2}, {1, 2, "cal", "cal.F-1", "F", 1, 3},
        {2, 1, "Btu", "Btu.K-1", "C", 1, 3}, {3, 0, "kWh", "kWh.K-1", "K", 1, 3},
        {0, 2, " J ", " J.F-1 ", "F", 2, 2}};
    for (const auto& c : energies) {
        set_units(0, 0, c.temperature, c.energy, 0);
        APPLY_SYSTEM_UNITS();
        EXPECT_EQ(UNIT_LABELS.ENERGY_WORD.view(), c.word);
        EXPECT_EQ(UNIT_LABELS.PER_KELVIN_LABEL.view(), c.per_kelvin);
        EXPECT_EQ(UNIT_LABELS.TEMPERATURE_LETTER.view(), c.letter);
        EXPECT_EQ(UNIT_LABELS.ENERGY_WORD_START, c.start);
        EXPECT_EQ(UNIT_LABELS.ENERGY_WORD_END, c.end);
    }

    struct AmountCase {
        const char *label, *word;
        int start, end;
    };
    const AmountCase amounts[] = {{" AMOUNT/mol ", " mol ", 2, 4}, {"AMOUNT/gram ", " gram", 2, 5},
                                  {" AMOUNT/kg  ", "  kg ", 3, 4}, {"AMOUNT/tonne", "tonne", 1, 5},
                                  {" AMOUNT/lb  ", "  lb ", 3, 4}};
    for (int code = 0; code < 5; ++code) {
        set_units(0, 0, 0, 0, code);
        APPLY_SYSTEM_UNITS();  // state 1: no data, no check
        const auto& c = amounts[code];
        EXPECT_EQ(AMOUNT_LABEL.view(), c.label);
        EXPECT_EQ(UNIT_LABELS.AMOUNT_WORD.view(), c.word);
        EXPECT_EQ(UNIT_LABELS.AMOUNT_WORD_START, c.start);
        EXPECT_EQ(UNIT_LABELS.AMOUNT_WORD_END, c.end);
    }
}

TEST_F(Units, AmountFactorsOfALoadedSystem) {
    // Mass of one mole in the unit, per g/mol (1 lb = 453.59237 g).
    const double per_gram[] = {0.0, 1.0, 1e-3, 1e-6, 1.0 / 453.59237};
    for (int code = 0; code < 5; ++code) {
        SCOPED_TRACE(code);
        // Reloading in each pass puts the factors back to -1, so values left from the previous
        // unit cannot satisfy the checks.
        load_small_system();
        set_units(0, 0, 0, 0, code);
        APPLY_SYSTEM_UNITS();
        EXPECT_EQ(LIBRARY_STATE, 2);  // the zero-mass species has no composition
        EXPECT_EQ(SYSTEM_UNITS(amount), code);
        for (int i = 1; i <= 7; ++i) {
            // In mol the factor is 1 even for the massless species 4. In a mass unit it is the
            // mass of one mole: O2 in lb gives 31.9988 / 453.59237, about 0.07055, while species 4
            // gives exactly 0.
            const double expected = code == 0 ? 1.0 : MOLAR_MASS(i) * per_gram[code];
            EXPECT_NEAR(AMOUNT_UNIT_MASS(i), expected, expected * 1e-15) << "species " << i;
        }
        // Water: 55.508... mol per kg; the gas phase is not aqueous.
        EXPECT_NEAR(SOLVENT_MOLES_PER_KG(2), 1000.0 / m_h2o, 1e-12);
        EXPECT_EQ(SOLVENT_MOLES_PER_KG(1), -1.0);
    }
}

TEST_F(Units, SolventFactorWithoutSolventMass) {
    load_small_system();
    // Species 3 is the solvent of phase 2. With no mass, 1000 / mass cannot be formed, and a fixed
    // number of moles per kg is used instead, hence the exact comparison.
    MOLAR_MASS(3) = 0.0;
    APPLY_SYSTEM_UNITS();  // mol: no mass check
    EXPECT_EQ(SOLVENT_MOLES_PER_KG(2), 55.508435061792);

    load_small_system();
    // Without solution constituents the solvent factor is not computed at all, even though phase 2
    // still carries its aqueous model code.
    NUM_SOLUTION_CONSTITUENTS = 0;
    APPLY_SYSTEM_UNITS();
    EXPECT_EQ(SOLVENT_MOLES_PER_KG(2), -1.0);
}

TEST_F(Units, MassUnitFallsBackToMolForAMasslessSpeciesWithComposition) {
    load_small_system();
    MOLAR_MASS(5) = 0.0;  // the pure phase's species, with H2O composition
    // Pressure is set to atm as well, to show that the fallback resets the amount unit and no
    // other.
    set_units(1, 0, 0, 0, 2);
    APPLY_SYSTEM_UNITS();
    // State 4 is how APPLY_SYSTEM_UNITS reports the fallback, as it has no error argument. TQCSU
    // turns it into error 204.
    EXPECT_EQ(LIBRARY_STATE, 4);
    EXPECT_EQ(SYSTEM_UNITS(amount), 0);
    EXPECT_EQ(SYSTEM_UNITS(pressure), 1);
    EXPECT_EQ(AMOUNT_LABEL.view(), " AMOUNT/mol ");
    EXPECT_EQ(UNIT_LABELS.AMOUNT_WORD.view(), " mol ");
    // The fallback covers all species, including those with a usable mass, so that amounts never
    // mix mol and kg.
    for (int i = 1; i <= 7; ++i) EXPECT_EQ(AMOUNT_UNIT_MASS(i), 1.0) << "species " << i;
    EXPECT_NEAR(SOLVENT_MOLES_PER_KG(2), 1000.0 / m_h2o, 1e-12);
}

TEST_F(Units, MassCheckLooksOnlyAtTheSystemComponentsOfPhaseSpecies) {
    // A non-zero entry beyond NUM_ELEMENTS does not count.
    load_small_system();
    // Species 4 has zero mass, so this entry would force the fallback if the check read past
    // column 2.
    STOICHIOMETRY(4, 3) = 1.0;
    SYSTEM_UNITS(amount) = 2;
    APPLY_SYSTEM_UNITS();
    EXPECT_EQ(LIBRARY_STATE, 2);
    EXPECT_EQ(SYSTEM_UNITS(amount), 2);

    // Nor does a species of the unused phase entry 1 of a system without gas.
    load_small_system();
    // Phase 1 now lies before the first phase in use, so O2 is skipped although it has a
    // composition and no mass.
    FIRST_PHASE_INDEX = 2;
    MOLAR_MASS(1) = 0.0;
    SYSTEM_UNITS(amount) = 2;
    APPLY_SYSTEM_UNITS();
    EXPECT_EQ(LIBRARY_STATE, 2);
    EXPECT_EQ(SYSTEM_UNITS(amount), 2);
}

TEST_F(Units, NoDataLoadedLeavesTheFactorsAlone) {
    load_small_system();
    MOLAR_MASS(5) = 0.0;
    // The same data would cause the fallback in state 2. In state 1 the kg code and its label are
    // accepted, and both kinds of factor keep their -1.
    LIBRARY_STATE = 1;
    set_units(0, 0, 0, 0, 2);
    APPLY_SYSTEM_UNITS();
    EXPECT_EQ(LIBRARY_STATE, 1);
    EXPECT_EQ(SYSTEM_UNITS(amount), 2);
    EXPECT_EQ(AMOUNT_LABEL.view(), " AMOUNT/kg  ");
    EXPECT_EQ(AMOUNT_UNIT_MASS(1), -1.0);
    EXPECT_EQ(SOLVENT_MOLES_PER_KG(2), -1.0);
}

// ---------------------------------------------------------------------------
// The exported routines, which need the entry sequence, the option matcher
// and the message routine.

namespace {

class ExportedUnits : public Units {
protected:
    void SetUp() override {
        Units::SetUp();
        int32_t err = 0;
        (void)significant_length("x");
        PARSE_OPTION_KEYWORD(2, "P", err);
        (void)enter_exported("TQGSU", &err);
        REPORT_MESSAGE(201, "x", 1, 0, err);
        // Set after the calls above, which may leave an error state behind. The labels are then
        // rebuilt, since an earlier test may have left those of other units.
        LIBRARY_STATE = 1;
        ERROR_UNIT = 0;
        set_units(0, 0, 0, 0, 0);
        APPLY_SYSTEM_UNITS();
    }

    static std::string get(const char* option, int64_t len = 8) {
        char buf[16];
        // The fill makes each character that TQGSU fails to write visible as '#'. The result is
        // read by length, without a terminator, so len must not exceed the 16 bytes of the buffer.
        std::memset(buf, '#', sizeof buf);
        int32_t err = -7;
        TQGSU(option, static_cast<int64_t>(std::strlen(option)), buf, len, &err);
        EXPECT_EQ(err, 0) << option;
        return std::string(buf, static_cast<std::size_t>(len));
    }
    static int32_t change(const char* option, const char* unit) {
        // The start value -7 is none of the expected codes, so a routine that leaves the error
        // argument unset is noticed.
        int32_t err = -7;
        TQCSU(option, static_cast<int64_t>(std::strlen(option)), unit,
              static_cast<int64_t>(std::strlen(unit)), &err);
        return err;
    }
    static std::string line(int k) { return std::string(MESSAGE_LINES(k).text()); }

};

}  // namespace

TEST_F(ExportedUnits, DefaultUnitsAndCallerLength) {
    EXPECT_EQ(get("PRESSURE"), "bar     ");
    EXPECT_EQ(get("volume"), "dm3     ");
    EXPECT_EQ(get("T"), "K       ");
    EXPECT_EQ(get("energy"), "J       ");
    EXPECT_EQ(get("Amount"), "mol     ");
    ASSERT_EQ(change("AMOUNT", "tonne"), 0);
    // The caller's length rules: "tonne" is cut to "ton" in three characters, while shorter words
    // are padded with blanks on the right.
    EXPECT_EQ(get("AMOUNT", 3), "ton");
    EXPECT_EQ(get("AMOUNT", 5), "tonne");
}

TEST_F(ExportedUnits, AbbreviatedUnitWords) {
    struct Case {
        const char *option, *unit, *word;
    };
    // Unit words match by leading letters in either case, and only the first word counts. They are
    // looked up within the option's own list, so "k" is kPa, K, kWh or kg depending on the option.
    const Case cases[] = {
        {"PRESSURE", "pa", "Pa"},   {"P", "PS", "psi"},      {"pres", "ATM", "atm"},
        {"PRESSURE", "k", "kPa"},   {"PRESSURE", "t", "torr"}, {"PRESSURE", "b", "bar"},
        {"PRESSURE", "psi and more", "psi"},
        {"VOLUME", "m", "m3"},      {"V", "c", "cm3"},       {"V", "FT3", "ft3"},
        {"V", "i", "in3"},          {"V", "d", "dm3"},
        {"TEMPERATURE", "c", "C"},  {"T", "f", "F"},         {"T", "k", "K"},
        {"ENERGY", "k", "kWh"},     {"E", "c", "cal"},       {"E", "BTU", "Btu"},
        {"E", "j", "J"},
        {"AMOUNT", "g", "gram"},    {"A", "K", "kg"},        {"A", "t", "tonne"},
        {"A", "L", "lb"},           {"A", "M", "mol"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.option << " " << c.unit);
        ASSERT_EQ(change(c.option, c.unit), 0);
        std::string expected = c.word;
        expected.resize(8, ' ');
        EXPECT_EQ(get(c.option), expected);
    }
}

TEST_F(ExportedUnits, RefusedUnitWordsAndOptions) {
    struct Case {
        const char *option, *unit, *quoted;
    };
    // "P" is refused because it fits both Pa and psi, and "bars" because it is longer than the
    // unit it resembles. The message quotes the first word only, so "x y" appears as "x".
    const Case cases[] = {
        {"PRESSURE", "P", "P"},          {"PRESSURE", "p", "p"},
        {"PRESSURE", "bars", "bars"},    {"PRESSURE", "x y", "x"},
        {"AMOUNT", "mols", "mols"},      {"TEMPERATURE", "KK", "KK"},
        {"VOLUME", " ", " "},            {"ENERGY", "", ""},
        {"PRESSURES", "bar", "PRESSURES"},  // the option itself fits nothing
    };
    // Starting from atm rather than bar shows that a refusal keeps the current unit instead of
    // returning to code 0.
    ASSERT_EQ(change("PRESSURE", "atm"), 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.option << " <" << c.unit << ">");
        EXPECT_EQ(change(c.option, c.unit), 201);
        EXPECT_EQ(line(1), std::string("The entered option <") + c.quoted + "> cannot be interpreted");
        EXPECT_EQ(SYSTEM_UNITS(pressure), 1);
        for (int s = volume; s <= amount; ++s) EXPECT_EQ(SYSTEM_UNITS(s), 0);
    }
    EXPECT_EQ(get("PRESSURE"), "atm     ");
}

TEST_F(ExportedUnits, NotInitialised) {
    LIBRARY_STATE = 0;
    int32_t err = -7;
    TQCSU("AMOUNT", 6, "kg", 2, &err);
    EXPECT_EQ(err, 101);
    EXPECT_EQ(SYSTEM_UNITS(amount), 0);
    char buf[4] = {'#', '#', '#', '#'};
    err = -7;
    TQGSU("AMOUNT", 6, buf, 4, &err);
    EXPECT_EQ(err, 101);
    // The state is tested before any output is written, so the caller's buffer keeps its fill.
    EXPECT_EQ(std::string(buf, 4), "####");
}

TEST_F(ExportedUnits, MassAmountUnitFallsBackWithMessage204) {
    load_small_system();
    MOLAR_MASS(5) = 0.0;
    EXPECT_EQ(change("AMOUNT", "kg"), 204);
    EXPECT_EQ(line(1), "Amount unit reset to mol (the molecular mass of a phase constituent is <=0)");
    // After reporting 204 the library returns from state 4 to 2, so the loaded data stays usable
    // with amounts in mol.
    EXPECT_EQ(LIBRARY_STATE, 2);
    EXPECT_EQ(get("AMOUNT"), "mol     ");
    EXPECT_EQ(AMOUNT_UNIT_MASS(6), 1.0);
}

TEST_F(ExportedUnits, MassUnitBeforeALoadIsCheckedWhenUnitsAreNextApplied) {
    load_small_system();
    MOLAR_MASS(5) = 0.0;
    LIBRARY_STATE = 1;
    EXPECT_EQ(change("AMOUNT", "kg"), 0);
    EXPECT_EQ(get("AMOUNT"), "kg      ");
    LIBRARY_STATE = 2;  // as at the end of a load
    APPLY_SYSTEM_UNITS();
    // Here APPLY_SYSTEM_UNITS is called directly, so nothing turns state 4 into a message. TQGSU
    // still answers in that state and gives the unit after the reset.
    EXPECT_EQ(LIBRARY_STATE, 4);
    EXPECT_EQ(get("AMOUNT"), "mol     ");
}

TEST_F(ExportedUnits, InitialisationRestoresTheInternalUnits) {
    // Two units are moved away from their defaults first, otherwise the checks after TQAHS would
    // pass even if it reset nothing.
    ASSERT_EQ(change("PRESSURE", "psi"), 0);
    ASSERT_EQ(change("AMOUNT", "lb"), 0);
    int32_t err = -7;
    TQAHS(&err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(get("PRESSURE"), "bar     ");
    EXPECT_EQ(get("VOLUME"), "dm3     ");
    EXPECT_EQ(get("TEMPERATURE"), "K       ");
    EXPECT_EQ(get("ENERGY"), "J       ");
    EXPECT_EQ(get("AMOUNT"), "mol     ");
}
