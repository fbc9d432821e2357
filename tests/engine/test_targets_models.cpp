// Targets in the phases whose reported composition differs from the
// minimiser's (SUBS, SUBI, quasichemical and quadruplet phases), and streams
// into them: each target found is checked against a plain equilibrium at the
// found temperature.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine_state.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

// A nonzero return means the file could not be loaded, which the tests report as absent or
// unreadable.
int32_t load(const std::string& file, bool own) {
    return own ? test_support::load_test_file(file) : test_support::load_datafile(file);
}

// The indices say what the condition applies to: both zero for T and P, a component in ic for
// "IA", a phase and constituent for a target. The by-value parameters give the call addresses to
// point at, and numcon is received but dropped.
int32_t setc(const char* option, int32_t ip, int32_t ic, double value) {
    int32_t numcon = 0, err = 0;
    TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &ip, &ic, &value, &numcon, &err);
    return err;
}

// A blank option asks for a plain equilibrium and the estimate is passed as 0.0. With "T" the
// temperature is the unknown, and estimate, in vals[0], is where its search starts.
int32_t calculate(const char* option, double estimate) {
    int32_t ip = 0, ic = 0, err = 0;
    double vals[2] = {estimate, 0.0};
    TQCE(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &ip, &ic, vals, &err);
    return err;
}

// The call gets a buffer of NSP doubles, of which only the first is handed back. The error code
// goes out through err, so the caller has to check it before relying on the value.
double getr(const char* option, int32_t ip, int32_t ix, int32_t& err) {
    std::vector<double> v(NSP, 0.0);
    TQGETR(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &ip, &ix, v.data(), &err);
    return v[0];
}

// Valid phase indices start at 1, so the -1 of a failed lookup is caught by the tests' check for
// at least 1.
int32_t phase_index(const std::string& name) {
    int32_t ph = 0, err = 0;
    TQINP(name.c_str(), static_cast<int64_t>(name.size()), &ph, &err);
    return err == 0 ? ph : -1;
}

// Failure is -1 rather than 0, because 0 is the index the tests use for the phase as a whole.
int32_t constituent_index(int32_t ph, const std::string& name) {
    int32_t pc = 0, err = 0;
    TQINPC(name.c_str(), static_cast<int64_t>(name.size()), &ph, &pc, &err);
    return err == 0 ? pc : -1;
}

int32_t component_index(const std::string& name) {
    int32_t k = 0, err = 0;
    TQINSC(name.c_str(), static_cast<int64_t>(name.size()), &k, &err);
    return err == 0 ? k : -1;
}

// One target to search for. The two temperatures must differ, or the search would start on its own
// answer.
struct TargetCase {
    const char* what;
    const char* file;
    bool own;  // in tests/data
    std::vector<std::pair<const char*, double>> amounts;
    const char* phase;
    const char* constituent;  // nullptr for the phase's amount
    const char* target;       // "A", "AT" or "XT"
    double at, start;         // temperature giving the target value; start of the search
};

// The value of the target quantity as the results report it.
double reported(const TargetCase& c, int32_t ph, int32_t pc, int32_t& err) {
    // A std::string makes the comparisons below compare text, not pointers.
    const std::string t = c.target;
    if (t == "A") return getr("A", ph, 0, err);
    if (t == "AT") return getr("AC", ph, pc, err);
    const double phase = getr("A", ph, 0, err);
    // A mole fraction is formed from two amounts: 0.3 of a constituent in 1.5 of the phase gives
    // 0.2. An absent phase gives 0 instead of a division by zero.
    return phase > 0.0 ? getr("A", ph, pc, err) / phase : 0.0;
}

class ModelTargets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(ModelTargets, FoundTemperatureGivesTheTargetInAPlainEquilibrium) {
    const TargetCase& c = GetParam();
    ASSERT_EQ(load(c.file, c.own), 0) << c.file << " absent or unreadable";
    const int32_t ph = phase_index(c.phase);
    ASSERT_GE(ph, 1) << c.phase;
    // Index 0 makes both the target and the readings refer to the whole phase.
    const int32_t pc = c.constituent ? constituent_index(ph, c.constituent) : 0;
    ASSERT_GE(pc, 0) << c.constituent;
    ASSERT_EQ(setc("P", 0, 0, 1.0), 0);
    for (const auto& [name, n] : c.amounts) ASSERT_EQ(setc("IA", 0, component_index(name), n), 0) << name;

    // The value the target asks for: a plain equilibrium at c.at.
    ASSERT_EQ(setc("T", 0, 0, c.at), 0);
    ASSERT_EQ(calculate(" ", 0.0), 0);
    int32_t err = 0;
    const double value = reported(c, ph, pc, err);
    ASSERT_EQ(err, 0);
    // The tolerances below are relative to value, so zero would leave them no width. This also
    // stops a case whose phase is absent at c.at.
    ASSERT_GT(value, 0.0);

    // The temperature is moved off c.at before the target is set.
    ASSERT_EQ(setc("T", 0, 0, c.start), 0);
    ASSERT_EQ(setc(c.target, ph, pc, value), 0);
    ASSERT_EQ(calculate("T", c.start), 0) << test_support::message_lines();
    const double found = getr("T", 0, 0, err);
    ASSERT_EQ(err, 0);
    // Read now, since the next calculation replaces these results.
    const double at_search = reported(c, ph, pc, err);

    ASSERT_EQ(setc("T", 0, 0, found), 0);
    ASSERT_EQ(calculate(" ", 0.0), 0);
    const double plain = reported(c, ph, pc, err);
    ASSERT_EQ(err, 0);
    // The plain equilibrium shows that the temperature alone reproduces the target; the next check
    // shows that the search's own final results meet it too. For a value of 0.2 both allow a
    // difference of 2e-6.
    EXPECT_NEAR(plain, value, 1e-5 * value) << "found T " << found;
    EXPECT_NEAR(at_search, value, 1e-5 * value);
}

// A nullptr constituent goes with target "A". Some searches run upwards, as from 1000 to 1200, and
// others downwards, as from 1250 to 1150.
const TargetCase target_cases[] = {
    {"SUBI activity, scaled member", "CsTe-2.dat", false, {{"Cs", 1.0}, {"Te", 1.0}}, "IONIC_LIQUID", "Cs2Te", "AT", 1200, 1000},
    {"SUBI activity", "CsTe-2.dat", false, {{"Cs", 1.0}, {"Te", 1.0}}, "IONIC_LIQUID", "Te", "AT", 1200, 1000},
    {"SUBI mole fraction, Q 1", "CsTe-2.dat", false, {{"Cs", 1.0}, {"Te", 1.0}}, "IONIC_LIQUID", "Cs2Te", "XT", 1200, 1000},
    {"SUBI amount, Q 2", "FeMnCaS-2.dat", false, {{"Fe", 0.7}, {"S", 0.3}, {"Mn", 0.05}}, "IONIC_LIQ", nullptr, "A", 1150, 1250},
    {"SUBI mole fraction, Q 2", "FeMnCaS-2.dat", false, {{"Fe", 0.7}, {"S", 0.3}, {"Mn", 0.05}}, "IONIC_LIQ", "Fe+2:Va", "XT", 1150, 1250},
    {"SUBI mole fraction, unscaled", "FeMnCaS-2.dat", false, {{"Fe", 0.7}, {"S", 0.3}, {"Mn", 0.05}}, "IONIC_LIQ", "Fe+2:S-2", "XT", 1150, 1250},
    {"SUBI activity, Q 2", "FeMnCaS-2.dat", false, {{"Fe", 0.7}, {"S", 0.3}, {"Mn", 0.05}}, "IONIC_LIQ", "Fe+2:Va", "AT", 1150, 1250},
    {"SUBI amount, two liquids", "FeMnCaS-1.dat", false, {{"Fe", 0.6}, {"S", 0.4}}, "IONIC_LIQ#1", nullptr, "A", 1150, 1250},
    {"SUBI mole fraction, two liquids", "FeMnCaS-1.dat", false, {{"Fe", 0.6}, {"S", 0.4}}, "IONIC_LIQ#1", "Fe+2:S-2", "XT", 1150, 1250},
    {"SUBI amount, two liquids, high", "FeMnCaS-1.dat", false, {{"Fe", 0.6}, {"S", 0.4}}, "IONIC_LIQ#1", nullptr, "A", 1400, 1250},
    {"SUBI mole fraction, two liquids, high", "FeMnCaS-1.dat", false, {{"Fe", 0.6}, {"S", 0.4}}, "IONIC_LIQ#1", "Fe+2:S-2", "XT", 1400, 1250},
    {"SUBQ amount", "ClAlNa.dat", false, {{"Na", 1}, {"Al", 0.5}, {"Cl", 2.5}}, "MSsoln", nullptr, "A", 800, 600},
    {"SUBQ mole fraction", "ClAlNa.dat", false, {{"Na", 1}, {"Al", 0.5}, {"Cl", 2.5}}, "MSsoln", "NaCl", "XT", 800, 600},
    {"SUBQ activity", "ClAlNa.dat", false, {{"Na", 1}, {"Al", 0.5}, {"Cl", 2.5}}, "MSsoln", "NaCl", "AT", 800, 600},
    {"SUBG amount", "CuFeC-Kang.dat", false, {{"Fe", 0.9}, {"C", 0.05}, {"Cu", 0.05}}, "Liquid#1", nullptr, "A", 1600, 1650},
    {"SUBG mole fraction", "CuFeC-Kang.dat", false, {{"Fe", 0.9}, {"C", 0.05}, {"Cu", 0.05}}, "Liquid#1", "Fe", "XT", 1600, 1650},
    {"QUAS amount", "quasichem_quas.dat", true, {{"A", 1}, {"B", 1}}, "LIQ", nullptr, "A", 800, 500},
    {"QUAS mole fraction", "quasichem_quas.dat", true, {{"A", 1}, {"B", 1}}, "LIQ", "C", "XT", 800, 500},
    {"QUSL mole fraction", "quasichem_qusl.dat", true, {{"X", 1}, {"Y", 1}}, "SALT", "NaF", "XT", 800, 500},
    {"SUBS amount", "subs_target.dat", true, {{"A", 2}, {"B", 1}}, "SUBSPHASE", nullptr, "A", 1200, 1500},
};

INSTANTIATE_TEST_SUITE_P(Cases, ModelTargets, ::testing::ValuesIn(target_cases));

}  // namespace
// A stream holding a solution phase's equilibrium amounts of its
// constituents, at the equilibrium's temperature, has that phase's properties.
struct StreamCase {
    const char* what;
    const char* file;
    std::vector<std::pair<const char*, double>> amounts;
    const char* phase;
    double t;
};

class SolutionStreams : public ::testing::TestWithParam<StreamCase> {};

// The expected properties come from an equilibrium. The file is then loaded again and a stream is
// built from the saved constituent amounts, so ph and the constituent indices keep their meaning.
TEST_P(SolutionStreams, StreamOfAnEquilibriumPhaseHasItsProperties) {
    const StreamCase& c = GetParam();
    ASSERT_EQ(load(c.file, false), 0) << c.file << " absent or unreadable";
    const int32_t ph = phase_index(c.phase);
    ASSERT_GE(ph, 1);
    ASSERT_EQ(setc("P", 0, 0, 1.0), 0);
    ASSERT_EQ(setc("T", 0, 0, c.t), 0);
    for (const auto& [name, n] : c.amounts) ASSERT_EQ(setc("IA", 0, component_index(name), n), 0) << name;
    ASSERT_EQ(calculate(" ", 0.0), 0);
    int32_t err = 0, count = 0;
    // ph is a const object, so the cast holds only while the call does not write through the
    // pointer.
    TQNOPC(const_cast<int32_t*>(&ph), &count, &err);
    // One extra element lets the 1-based constituent index be used directly; element 0 stays
    // unused.
    std::vector<double> n(static_cast<std::size_t>(count) + 1, 0.0);
    for (int32_t pc = 1; pc <= count; ++pc) n[static_cast<std::size_t>(pc)] = getr("A", ph, pc, err);
    // An absent phase would leave the stream with nothing in it.
    ASSERT_GT(getr("A", ph, 0, err), 0.0);
    // The order matters: the last checks take H from expected[0] and G from expected[2].
    const char* const props[] = {"H", "S", "G", "V"};
    double expected[4];
    for (int k = 0; k < 4; ++k) expected[k] = getr(props[k], ph, 0, err);

    // Loading again starts afresh, so that the amounts set by "IA" are not combined with the
    // stream.
    ASSERT_EQ(load(c.file, false), 0);
    const std::string name = "feed";
    // Temperature first, then pressure, both equal to those of the equilibrium.
    double tp[2] = {c.t, 1.0};
    TQSTTP(name.data(), static_cast<int64_t>(name.size()), tp, &err);
    ASSERT_EQ(err, 0);
    for (int32_t pc = 1; pc <= count; ++pc) {
        double a = n[static_cast<std::size_t>(pc)];
        // Traces are left out of the stream; written this way, the test skips a NaN as well.
        if (!(a > 1e-12)) continue;
        int32_t phase = ph, constituent = pc;
        TQSTCA(name.data(), static_cast<int64_t>(name.size()), &phase, &constituent, &a, &err);
        ASSERT_EQ(err, 0);
    }
    for (int k = 0; k < 4; ++k) {
        double v = 0.0;
        const std::string option = props[k];
        TQSTXP(name.data(), static_cast<int64_t>(name.size()), option.data(), static_cast<int64_t>(option.size()),
               &v, &err);
        ASSERT_EQ(err, 0) << test_support::message_lines();
        // The absolute term keeps some tolerance when the expected property is zero or close to
        // it.
        EXPECT_NEAR(v, expected[k], 1e-7 * std::fabs(expected[k]) + 1e-9) << props[k];
    }
    // The calculation with the stream, its properties evaluated first, gives
    // the same phase back.
    int32_t none = 0;
    double t = c.t;
    TQSTEC("T", 1, &none, &t, &err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(calculate(" ", 0.0), 0) << test_support::message_lines();
    EXPECT_NEAR(getr("G", ph, 0, err), expected[2], 1e-7 * std::fabs(expected[2]));
    EXPECT_NEAR(getr("H", ph, 0, err), expected[0], 1e-7 * std::fabs(expected[0]) + 1e-6);
}

// These files are all loaded through load_datafile, as the test passes false for own.
const StreamCase stream_cases[] = {
    {"SUBI, Q 1", "CsTe-2.dat", {{"Cs", 1.0}, {"Te", 1.0}}, "IONIC_LIQUID", 1200},
    {"SUBI, Q 2", "FeMnCaS-2.dat", {{"Fe", 0.7}, {"S", 0.3}, {"Mn", 0.05}}, "IONIC_LIQ", 1400},
    {"SUBI, cations of two charges", "ZIRC_no_liq.dat", {{"Zr", 0.5}, {"O", 0.4}, {"Fe", 0.05}, {"Cr", 0.05}},
     "IONIC_LIQ#1", 2000},
};

INSTANTIATE_TEST_SUITE_P(Cases, SolutionStreams, ::testing::ValuesIn(stream_cases));
