// The calculation routines and their driver: the state rules and refusals,
// valid and invalid results, equilibria against the reference results of an
// independent program, continuation from the previous result, the first
// stages of a phase map, the phase-set tests and the saved start estimates.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "calculation/calculation.hpp"
#include "calculation/calculation_control.hpp"
#include "minimiser/minimiser.hpp"
#include "exported_guard.hpp"
#include "test_support.hpp"

using namespace thermocore;

namespace {

std::string trimmed(std::string_view v) {
    const auto b = v.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(v.substr(b, v.find_last_not_of(' ') - b + 1));
}

// Outcome of one call: the error code.
struct Outcome {
    int32_t err = 0;
};

Outcome from_message(int32_t err) { return Outcome{err}; }

Outcome run(int32_t mode, std::string_view option, int32_t ip = 0, int32_t ic = 0, double v1 = 0.0,
            double v2 = 0.0) {
    const double vals[2] = {v1, v2};
    Outcome o;
    RUN_CALCULATION(mode, option, ip, ic, vals, o.err);
    return o;
}

void set_condition(const char* option, int32_t ip, int32_t ic, double value) {
    int32_t numcon = 0;
    int32_t err = 0;
    TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &ip, &ic, &value, &numcon, &err);
    ASSERT_EQ(err, 0) << option;
}

int32_t component(const std::string& name) {
    int32_t index = 0;
    int32_t err = 0;
    TQINSC(name.c_str(), static_cast<int64_t>(name.size()), &index, &err);
    EXPECT_EQ(err, 0) << name;
    return index;
}

// CO.dat with C + O at 300 K and 1 bar: gas and graphite.
bool load_co() {
    if (test_support::load_datafile("CO.dat") != 0) return false;
    set_condition("T", 0, 0, 300.0);
    set_condition("P", 0, 0, 1.0);
    set_condition("IA", 0, component("C"), 1.0);
    set_condition("IA", 0, component("O"), 1.0);
    return true;
}

// The gas phase as callers count phases; its constituent 1 keys the
// searched entries of the tests.
int32_t gas_caller() { return FIRST_PHASE_INDEX - PHASE_INDEX_OFFSET; }

int32_t phase_named(std::string_view name) {
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p)
        if (trimmed(PHASE_NAMES(p).view()) == name) return p;
    return 0;
}

// ---------------------------------------------------------------------------
// State rules and refusals of the driver.

struct Refusal {
    const char* what;
    int32_t mode;
    const char* option;
    double v1, v2;
    void (*setup)();  // applied to CO.dat with its conditions
    int32_t message;
};

const Refusal refusals[] = {
    {"not initialised", 1, " ", 0, 0, [] { LIBRARY_STATE = 0; }, 101},
    {"no data-file", 1, " ", 0, 0, [] { LIBRARY_STATE = 1; }, 104},
    {"TQCEN right after a load", 3, " ", 0, 0, [] { PREVIOUS_CALCULATION = 1; }, 516},
    {"TQCENL right after a load, option not parsed", 4, "XX", 0, 0, [] { PREVIOUS_CALCULATION = 1; }, 516},
    {"unknown option", 1, "XX", 0, 0, nullptr, 201},
    {"map option in a single equilibrium", 1, "TF", 300, 400, nullptr, 201},
    {"T without a target", 1, "T", 500, 0, nullptr, 511},
    {"IA with equal limits", 1, "IA", 1, 1, nullptr, 506},
    {"IA with a negative upper limit", 1, "IA", 0, -1, nullptr, 507},
    {"IA0 with a negative upper limit", 1, "IA0", 0, -1, nullptr, 507},
    {"MU with a negative span, no target", 1, "MU", 0, -1, nullptr, 511},
    {"no condition entries", 1, " ", 0, 0, [] { CONDITION_COUNT = 0; }, 508},
    {"only potentials", 1, " ", 0, 0, [] { for (int32_t e = 1; e <= CONDITION_COUNT; ++e) INCOMING_KIND(e) = 4; },
     513},
    {"pressure 0", 1, " ", 0, 0, [] { CURRENT_PRESSURE = 0.0; }, 509},
    {"temperature 0 K", 1, " ", 0, 0, [] { CURRENT_TEMPERATURE = 0.0; }, 510},
    {"PF ending at 0", 5, "PF", 1, 0, nullptr, 507},
    {"VF ending below 0", 5, "VF", 1, -1, nullptr, 507},
    {"TF ending at 0 K", 5, "TF", 300, 0, nullptr, 507},
    {"map interval of no width", 5, "TF", 300, 300, nullptr, 506},
    {"IAF with a negative end", 6, "IAF", 1, -1, nullptr, 507},
    {"single-equilibrium option in a map", 5, "T", 300, 400, nullptr, 201},
    {"listing mode, LIST unit not open", 2, " ", 0, 0, [] { LIST_UNIT = 77; }, 102},
};

TEST(CalculationDriver, RefusesWithTheMessageAndLeavesResultsInvalid) {
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.what);
        ASSERT_TRUE(load_co()) << "CO.dat absent";
        PREVIOUS_CALCULATION = 2;
        RESULTS_STATE = 0;
        if (r.setup != nullptr) r.setup();
        const Outcome o = run(r.mode, r.option, gas_caller(), 1, r.v1, r.v2);
        EXPECT_EQ(o.err, r.message);
        EXPECT_EQ(RESULTS_STATE, 1);
    }
}

TEST(CalculationDriver, TargetVariableEstimateIsStoredBeforeTheRefusal) {
    ASSERT_TRUE(load_co()) << "CO.dat absent";
    PREVIOUS_CALCULATION = 2;
    EXPECT_EQ(run(1, "T", 0, 0, 812.5, 0).err, 511);
    EXPECT_EQ(CURRENT_TEMPERATURE, 812.5);
    EXPECT_EQ(TARGET_VARIABLE, 3);
    EXPECT_EQ(run(1, "V", 0, 0, 3.5, 0).err, 511);
    EXPECT_EQ(VOLUME_CONDITION, 3.5);
    EXPECT_EQ(CURRENT_PRESSURE, 1.0);
}

TEST(CalculationDriver, RegistrationsOfSearchedEntriesReturnValidResults) {
    ASSERT_TRUE(load_co()) << "CO.dat absent";
    // A searched amount: base and span, the amount itself cleared.
    Outcome out = run(1, "IA0", gas_caller(), 1, 0.5, 2.5);
    EXPECT_EQ(out.err, 0);
    EXPECT_EQ(RESULTS_STATE, 0);
    const int32_t e = CONDITION_COUNT;
    ASSERT_EQ(e, 3);
    EXPECT_EQ(INCOMING_AMOUNT(e, 1), 0.0);
    EXPECT_DOUBLE_EQ(INCOMING_SEARCH_BASE(e), 0.5);
    EXPECT_DOUBLE_EQ(INCOMING_SEARCH_DELTA(e), 2.0);
    EXPECT_EQ(INCOMING_KIND(e), 1);
    // A mapped potential: start, end and span in the entry's columns.
    out = run(5, "MU0", gas_caller(), 1, -2e5, -1e5);
    EXPECT_EQ(CONDITION_COUNT, 3);
    EXPECT_EQ(out.err, 0);
    EXPECT_EQ(RESULTS_STATE, 0);
    EXPECT_EQ(INCOMING_KIND(e), 4);
    EXPECT_DOUBLE_EQ(INCOMING_AMOUNT(e, 1), -2e5);
    EXPECT_DOUBLE_EQ(INCOMING_AMOUNT(e, 2), -1e5);
    EXPECT_DOUBLE_EQ(INCOMING_AMOUNT(e, 3), 1e5);
}

TEST(CalculationDriver, MapContinuationSkipsTheCompositionChecks) {
    ASSERT_TRUE(load_co()) << "CO.dat absent";
    CONDITION_COUNT = 0;
    CALCULATION_STATE = -1;
    TARGET_KIND = 6;
    TARGET_VARIABLE = 3;
    MAP_RANGE(4) = 400.0;
    const Outcome o = run(5, "TN");
    // With no entries nothing can be minimised, but 508 is not the answer.
    EXPECT_NE(o.err, 508);
}

TEST(CalculationDriver, StatusRulesOfSolutionPhases) {
    // First-constituent rule: a later constituent entered while the first is
    // dormant.
    ASSERT_TRUE(load_co()) << "CO.dat absent";
    PREVIOUS_CALCULATION = 2;
    const int32_t gas = FIRST_PHASE_INDEX;
    ASSERT_LE(gas, NUM_SOLUTION_PHASES);
    PHASE_MODEL_CLASS(gas) = 2;
    CONSTITUENT_STATUS(PHASE_FIRST(gas)) = '!';
    Outcome o = run(1, " ");
    EXPECT_EQ(o.err, 310);
    EXPECT_NE(std::string(MESSAGE_LINES(1).text()).find(trimmed(PHASE_NAMES(gas).view())), std::string::npos)
        << MESSAGE_LINES(1).text();

    // Sublattice rule: in a phase (..)(A,B)(A,B) of four constituents, with
    // A:B dormant, A is used once on the first mixing sublattice and B twice.
    if (test_support::load_datafile("AlMg-Liang.dat") != 0) GTEST_SKIP() << "AlMg-Liang.dat absent";
    set_condition("T", 0, 0, 300.0);
    set_condition("IA", 0, component("Al"), 1.0);
    PREVIOUS_CALCULATION = 2;
    ASSERT_EQ(run(1, " ").err, 0);  // every constituent entered
    int32_t phase = 0;
    int32_t s1 = 0;
    int32_t s2 = 0;
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES && phase == 0; ++p) {
        if (PHASE_MODEL_CLASS(p) != 1 || PHASE_LAST_BASIC(p) - PHASE_FIRST(p) != 3) continue;
        s1 = s2 = 0;
        for (int32_t k = 1; k <= NUM_SUBLATTICES(p); ++k)
            if (SUBLATTICE_NCON(p, k) == 2) (s1 == 0 ? s1 : s2) = k;
        if (s2 != 0) phase = p;
    }
    ASSERT_NE(phase, 0) << "A12_ALMG, (Mg)(Al,Mg)(Al,Mg)";
    int32_t mixed = 0;
    for (int32_t c = PHASE_FIRST(phase); c <= PHASE_LAST_BASIC(phase); ++c)
        if (SUBLATTICE_MEMBER(c, s1) == 1 && SUBLATTICE_MEMBER(c, s2) == 2) mixed = c;
    ASSERT_NE(mixed, 0);
    CONSTITUENT_STATUS(mixed) = '!';
    o = run(1, " ");
    EXPECT_EQ(o.err, 310);
}

// ---------------------------------------------------------------------------
// Failures: message 700 + state, results invalid and cleared; TQCEN accepted
// afterwards.

TEST(CalculationDriver, FailedCalculationClearsResultsAndAllowsContinuation) {
    if (test_support::load_datafile("HO.dat") != 0) GTEST_SKIP() << "HO.dat absent";
    set_condition("T", 0, 0, 1000.0);
    set_condition("P", 0, 0, 1.0);
    // One amount and potentials for both components: no equilibrium can be
    // described (state 3).
    const int32_t gas = FIRST_PHASE_INDEX;
    ASSERT_EQ(NUM_ELEMENTS, 2);
    set_condition("IA", 0, component("H"), 1.0);
    set_condition("MU", gas_caller(), 1, -1e5);
    set_condition("MU", gas_caller(), 2, -3e5);
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) SPECIES_AMOUNT(i) = 1.0;
    PHASE_ACTIVITY(gas) = 0.5;
    const Outcome o = run(1, " ");
    EXPECT_EQ(o.err, 703);
    EXPECT_EQ(CALCULATION_STATE, 3);
    EXPECT_EQ(RESULTS_STATE, 1);
    EXPECT_EQ(PREVIOUS_CALCULATION, 2);
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) EXPECT_EQ(SPECIES_AMOUNT(i), 0.0) << i;
    EXPECT_EQ(PHASE_ACTIVITY(gas), 0.0);
    // A continuation is accepted after any calculation; it fails the same way.
    EXPECT_EQ(run(3, " ").err, 703);
}

// Extensive-property targets refuse a negative working amount before any
// minimisation (state 9).
TEST(CalculationDriver, EnthalpyTargetWithNegativeAmount) {
    ASSERT_TRUE(load_co()) << "CO.dat absent";
    PREVIOUS_CALCULATION = 2;
    set_condition("IA", gas_caller(), 1, -0.1);
    set_condition("H", 0, 0, -1e4);
    ASSERT_NE(TARGET_KIND, 0);
    ASSERT_EQ(TARGET_INDEX, 0);
    const Outcome o = run(1, "T", 0, 0, 1000.0, 0.0);
    EXPECT_EQ(o.err, 709);
    EXPECT_EQ(CALCULATION_STATE, 9);
    EXPECT_EQ(RESULTS_STATE, 1);
}

// ---------------------------------------------------------------------------
// Equilibria against the reference.

double result(const char* option, int32_t ip, int32_t ix, std::vector<double>& vals, Outcome& o) {
    int32_t err = 0;
    TQGETR(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &ip, &ix, vals.data(), &err);
    o = from_message(err);
    return vals[0];
}

struct ReferenceCase {
    const test_support::Json* json;
    std::string id;
};

std::vector<ReferenceCase> reference_cases(const test_support::Json& ref, const std::string& file) {
    std::vector<ReferenceCase> out;
    for (const auto& c : ref.items)
        if (c.find("data_file")->text == file) out.push_back({&c, c.find("id")->text});
    return out;
}

// Conditions of one reference case through TQSETC (amounts on the system
// components), then the calculation of the given mode.
Outcome calculate_case(const test_support::Json& c, int32_t mode) {
    double t = c.find("temperature")->number;
    if (c.find("temperature_unit")->text == "C") t += 273.15;
    GAS_CONSTANT = test_support::PEER_R;
    set_condition("T", 0, 0, t);
    set_condition("P", 0, 0, c.find("pressure")->number * 1.01325);
    for (const auto& [element, amount] : c.find("amounts")->members)
        set_condition("IA", 0, component(element), amount.number);
    return run(mode, " ");
}

void compare_with_reference(const test_support::Json& c, const std::string& id) {
    const auto& res = *c.find("results");
    std::vector<double> vals(MAX_COMPONENTS + 1, 0.0);
    // Each species present at the potentials the calculation left (its row of
    // the minimiser's stoichiometry) against the sum of the reference's
    // element potentials over its formula. Where the other program stopped a
    // little short of equilibrium its element and species potentials differ
    // by up to about 5e-4 RT (AlMg-Liang.dat at 300 K, see the minimiser's
    // reference test); 1e-3 RT holds both, G is compared tightly below.
    const double rt = GAS_CONSTANT * CURRENT_TEMPERATURE;
    const auto& mu = *res.find("element_potentials_J_per_mol");
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
        if (!(SPECIES_AMOUNT(i) > 1e-8)) continue;
        double got = 0.0;
        for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j)
            got += MINIMISER_STOICHIOMETRY(i, j) * ELEMENT_POTENTIAL(j);
        got *= rt;
        double want = 0.0;
        double scale = 1.0;
        for (const auto& [element, value] : mu.members) {
            const double a = MODEL_STOICHIOMETRY(i, component(element));
            want += a * value.number;
            scale += std::fabs(a * value.number);
        }
        EXPECT_NEAR(got, want, std::max(1e-6 * scale, 1e-3 * rt)) << id << " species " << i;
    }
    Outcome o;
    const double g = result("G", 0, 0, vals, o);
    ASSERT_EQ(o.err, 0);
    const double g_ref = res.find("integral_gibbs_energy_J")->number;
    EXPECT_NEAR(g, g_ref, 1e-6 * std::fabs(g_ref)) << id;

    int32_t stable = 0;
    for (const auto& p : res.find("stable_phases")->items) stable += p.find("moles")->number > 1e-8;
    int32_t present = 0;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) present += (PHASE_PRESENT(p) & 1) != 0;
    EXPECT_EQ(present, stable) << id;
}

// Cases where the reference is known to be wrong (its README lists them).
bool known_peer_error(const std::string& id) { return id == "sweep:ClAlNa:c1:T1000"; }

class CalculationReference : public ::testing::TestWithParam<const char*> {};

TEST_P(CalculationReference, TqceThenTqcenAgreeWithTheReference) {
    auto ref = test_support::load_reference("equilibria.json");
    if (!ref) GTEST_SKIP() << "reference results absent";
    const auto cases = reference_cases(*ref, GetParam());
    if (cases.empty()) GTEST_SKIP() << "no reference case for " << GetParam();
    for (const auto& rc : cases) {
        if (known_peer_error(rc.id)) continue;
        SCOPED_TRACE(rc.id);
        // A fresh load per case: no entry of one case stays in the next.
        if (test_support::load_datafile(GetParam()) != 0) GTEST_SKIP() << GetParam() << " absent";
        Outcome o = calculate_case(*rc.json, 1);
        ASSERT_EQ(o.err, 0);
        EXPECT_EQ(RESULTS_STATE, 0);
        compare_with_reference(*rc.json, rc.id);
        if (HasFatalFailure() || IsSkipped()) return;
        // The same conditions again from the previous result.
        o = calculate_case(*rc.json, 3);
        ASSERT_EQ(o.err, 0);
        compare_with_reference(*rc.json, rc.id + " (continued)");
        if (HasFatalFailure() || IsSkipped()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CalculationReference,
                         ::testing::Values("CO.dat", "HO.dat", "WAuArO-1.dat", "AlMg-Liang.dat", "ZrH-Dupin.dat"),
                         [](const auto& info) {
                             std::string n = info.param;
                             n = n.substr(0, n.find('.'));
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// Through the exported routines: TQCEN before any calculation is refused,
// a plain TQCE drops a target set earlier, and TQCEN from that result lands
// on the same equilibrium.
TEST(CalculationRoutines, TqceDropsTargetAndTqcenRepeatsTheResult) {
    ASSERT_TRUE(load_co()) << "CO.dat absent";
    int32_t ip = 0;
    int32_t ic = 0;
    double vals[2] = {0.0, 0.0};
    int32_t err = 0;
    TQCEN(" ", 1, &ip, &ic, vals, &err);
    Outcome o = from_message(err);
    EXPECT_EQ(err, 516);
    EXPECT_EQ(CURRENT_ROUTINE, "TQCEN");

    const int32_t graphite_phase = phase_named("C_Graphite(s)");
    int32_t target_phase = graphite_phase - PHASE_INDEX_OFFSET;
    set_condition("A", target_phase, 0, 0.0);
    ASSERT_NE(TARGET_KIND, 0);
    TQCE(" ", 1, &ip, &ic, vals, &err);
    o = from_message(err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(TARGET_KIND, 0);
    EXPECT_EQ(RESULTS_STATE, 0);
    std::vector<double> amounts;
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) amounts.push_back(SPECIES_AMOUNT(i));
    std::vector<double> out(8, 0.0);
    const double g = result("G", 0, 0, out, o);

    TQCEN(" ", 1, &ip, &ic, vals, &err);
    ASSERT_EQ(err, 0);
    EXPECT_NEAR(result("G", 0, 0, out, o), g, 1e-9 * std::fabs(g));
    for (int32_t i = 1; i <= NUM_SPECIES; ++i)
        EXPECT_NEAR(SPECIES_AMOUNT(i), amounts[static_cast<size_t>(i - 1)], 1e-9) << i;
}

// Repeated equilibria at one temperature take what they can from the one
// before; a change in between (the temperature, a datum through TQCDAT)
// must reach the next result exactly as it reaches one after a fresh load.
TEST(CalculationRoutines, RepeatedEquilibriaFollowChangesInBetween) {
    auto g_at = [](double t) {
        set_condition("T", 0, 0, t);
        int32_t ip = 0, ic = 0, err = 0;
        double vals[2] = {0.0, 0.0};
        TQCE(" ", 1, &ip, &ic, vals, &err);
        EXPECT_EQ(err, 0) << t;
        std::vector<double> out(8, 0.0);
        Outcome o;
        const double g = result("G", 0, 0, out, o);
        EXPECT_EQ(o.err, 0);
        return g;
    };
    // H298 of the gas's first constituent.
    auto change = [] {
        int32_t i1 = 1, i2 = 0, i3 = 0, i4 = 1, i5 = gas_caller(), err = 0;
        double val = -3e5;
        TQCDAT(&i1, &i2, &i3, &i4, &i5, &val, &err);
        ASSERT_EQ(err, 0);
    };
    ASSERT_TRUE(load_co()) << "CO.dat absent";
    const double at1500 = g_at(1500.0);
    ASSERT_TRUE(load_co());
    const double at1600 = g_at(1600.0);
    // The change, and a load, right after an equilibrium at the same point.
    ASSERT_TRUE(load_co());
    EXPECT_EQ(g_at(1600.0), at1600);
    change();
    const double changed = g_at(1600.0);
    ASSERT_NE(changed, at1600);
    ASSERT_TRUE(load_co());
    EXPECT_EQ(g_at(1600.0), at1600);
    EXPECT_EQ(g_at(1600.0), at1600);
    EXPECT_EQ(g_at(1500.0), at1500);
    EXPECT_EQ(g_at(1600.0), at1600);
    change();
    EXPECT_EQ(g_at(1600.0), changed);
}

// TQCEN along a temperature sweep continues from the previous result at
// every point, also where the previous result holds a component of the
// minimiser's basis only as the rest of its mass balance (C 1 O 1: CO2 and
// graphite, later O2, balance in the second component), and lands on the
// equilibrium that TQCE finds. A component of the basis that loses or gains
// its amount (O 1 to 0 and back, then O 0.5 with graphite in the basis)
// forces a full run. A full run marks every species as a basis candidate
// again, so a planted mark tells which run was made.
TEST(CalculationRoutines, TqcenSweepContinuesFromThePreviousResult) {
    struct Step {
        double t;
        double oxygen;
        bool continued;
    };
    const Step steps[] = {{1000.0, 1.0, true},  {1300.0, 1.0, true},  {1600.0, 1.0, true},
                          {1857.0, 1.0, true},  {2200.0, 1.0, true},  {2600.0, 1.0, true},
                          {1200.0, 0.0, false}, {1300.0, 0.0, true},  {1200.0, 1.0, false},
                          {1500.0, 0.5, false}, {1600.0, 0.5, true}};
    ASSERT_TRUE(load_co()) << "CO.dat absent";
    int32_t ip = 0;
    int32_t ic = 0;
    double vals[2] = {0.0, 0.0};
    int32_t err = 0;
    set_condition("T", 0, 0, 900.0);
    TQCE(" ", 1, &ip, &ic, vals, &err);
    ASSERT_EQ(err, 0);
    const int32_t oxygen = component("O");
    std::vector<double> out(MAX_COMPONENTS + 1, 0.0);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << s.t << " K, O " << s.oxygen);
        set_condition("T", 0, 0, s.t);
        set_condition("IA", 0, oxygen, s.oxygen);
        BASIS_CANDIDATE(1) = 5;
        TQCEN(" ", 1, &ip, &ic, vals, &err);
        ASSERT_EQ(err, 0);
        EXPECT_EQ(BASIS_CANDIDATE(1) == 5, s.continued);
        Outcome o;
        const double g = result("G", 0, 0, out, o);
        std::vector<double> amounts;
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) amounts.push_back(SPECIES_AMOUNT(i));
        TQCE(" ", 1, &ip, &ic, vals, &err);
        ASSERT_EQ(err, 0);
        EXPECT_NEAR(g, result("G", 0, 0, out, o), 1e-9 * std::fabs(g));
        for (int32_t i = 1; i <= NUM_SPECIES; ++i)
            EXPECT_NEAR(amounts[static_cast<size_t>(i - 1)], SPECIES_AMOUNT(i), 1e-8) << i;
    }
}

// A TQCEN sweep lands on the equilibria of a TQCE sweep where a phase
// appears that the set-up of the first calculation left dormant: the NaCl
// liquid above the melting point, the tin liquid of ZIRC-noSUBI, the liquid
// Zr of ZrH-Dupin; where a miscibility gap opens in a phase held in one
// instance: the second, Ca-rich ionic liquid of FeMnCaS-1 at 1900 K; and
// where identical copies of a phase start their searches from activities that
// agree only to the last digits and share one search (PdRuTcMo).
TEST(CalculationRoutines, TqcenSweepFormsPhasesTheContinuationLeavesOut) {
    struct Sweep {
        const char* file;
        std::vector<std::pair<const char*, double>> amounts;
        double from;
    };
    const Sweep sweeps[] = {{"ClAlNa.dat", {{"Na", 1.0}, {"Cl", 1.0}}, 1000.0},
                            {"ZIRC-noSUBI.dat", {{"O", 0.3}, {"Sn", 0.7}}, 300.0},
                            {"ZrH-Dupin.dat", {{"Zr", 1.0}, {"H", 0.1}}, 2000.0},
                            {"FeMnCaS-1.dat", {{"Fe", 0.4}, {"Mn", 0.2}, {"Ca", 0.5}}, 1600.0},
                            {"PdRuTcMo.dat", {{"Mo", 0.25}, {"Pd", 0.25}, {"Ru", 0.25}, {"Tc", 0.25}}, 1400.0}};
    int32_t ip = 0;
    int32_t ic = 0;
    double vals[2] = {0.0, 0.0};
    std::vector<double> out(MAX_COMPONENTS + 1, 0.0);
    for (const Sweep& s : sweeps) {
        SCOPED_TRACE(s.file);
        if (test_support::load_datafile(s.file) != 0) GTEST_SKIP() << s.file << " absent";
        set_condition("P", 0, 0, 1.0);
        for (const auto& [element, amount] : s.amounts) set_condition("IA", 0, component(element), amount);
        std::vector<double> g[2];
        for (int32_t continued = 0; continued < 2; ++continued) {
            set_condition("T", 0, 0, s.from);
            int32_t err = 0;
            TQCE(" ", 1, &ip, &ic, vals, &err);
            ASSERT_EQ(err, 0);
            for (int32_t k = 1; k <= 12; ++k) {
                set_condition("T", 0, 0, s.from + 25.0 * k);
                if (continued) TQCEN(" ", 1, &ip, &ic, vals, &err);
                else TQCE(" ", 1, &ip, &ic, vals, &err);
                ASSERT_EQ(err, 0) << k;
                Outcome o;
                g[continued].push_back(result("G", 0, 0, out, o));
            }
        }
        for (size_t k = 0; k < g[0].size(); ++k)
            EXPECT_NEAR(g[1][k], g[0][k], 1e-9 * std::fabs(g[0][k])) << s.from + 25.0 * static_cast<double>(k + 1) << " K";
    }
}

// A continued calculation whose previous result holds an absent copy of a
// phase at the composition of its present partner goes on from that result
// (a planted mark that a full run clears survives) and still lands on the
// equilibrium of TQCE: FeMnCaS-1 Fe .4 Mn .2 Ca .5 from 850 K in steps of
// 100 K holds its second ionic liquid on the first, and FCC_A1 forms beside
// HCP_A3 at 1150 and 1250 K (90 and 178 J lower than HCP_A3 and the liquid);
// PdRuTcMo holds copies of sigma, BCCN and HCPN on their partners.
TEST(CalculationRoutines, TqcenContinuesWhereACopyIsHeldOnItsPartner) {
    struct Sweep {
        const char* file;
        std::vector<std::pair<const char*, double>> amounts;
        double from, step;
        int32_t points;
    };
    const Sweep sweeps[] = {{"FeMnCaS-1.dat", {{"Fe", 0.4}, {"Mn", 0.2}, {"Ca", 0.5}}, 850.0, 100.0, 5},
                            {"PdRuTcMo.dat", {{"Mo", 0.25}, {"Pd", 0.25}, {"Ru", 0.25}, {"Tc", 0.25}}, 1400.0, 8.0, 6}};
    // Whether an absent copy of a present phase holds its composition.
    const auto copy_held = [] {
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            if (!(PHASE_AMOUNT(p) > 0.0)) continue;
            for (int32_t c = 1; c <= std::min(PHASE_COPY_COUNT(p), 2); ++c) {
                const int32_t q = PHASE_COPY(p, c);
                if (q == p || PHASE_AMOUNT(q) > 0.0) continue;
                bool same = true;
                for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p) && same; ++i)
                    same = std::fabs(MOLE_FRACTION(i) - MOLE_FRACTION(i - PHASE_FIRST(p) + PHASE_FIRST(q))) < 1e-6;
                if (same) return true;
            }
        }
        return false;
    };
    int32_t ip = 0;
    int32_t ic = 0;
    double vals[2] = {0.0, 0.0};
    std::vector<double> out(MAX_COMPONENTS + 1, 0.0);
    for (const Sweep& s : sweeps) {
        SCOPED_TRACE(s.file);
        if (test_support::load_datafile(s.file) != 0) GTEST_SKIP() << s.file << " absent";
        set_condition("P", 0, 0, 1.0);
        for (const auto& [element, amount] : s.amounts) set_condition("IA", 0, component(element), amount);
        std::vector<double> g;
        int32_t err = 0;
        for (int32_t k = 0; k < s.points; ++k) {
            set_condition("T", 0, 0, s.from + s.step * k);
            TQCE(" ", 1, &ip, &ic, vals, &err);
            ASSERT_EQ(err, 0);
            Outcome o;
            g.push_back(result("G", 0, 0, out, o));
        }
        set_condition("T", 0, 0, s.from);
        TQCE(" ", 1, &ip, &ic, vals, &err);
        ASSERT_EQ(err, 0);
        int32_t held = 0;
        for (int32_t k = 1; k < s.points; ++k) {
            const double t = s.from + s.step * k;
            SCOPED_TRACE(testing::Message() << t << " K");
            held += copy_held() ? 1 : 0;
            set_condition("T", 0, 0, t);
            BASIS_CANDIDATE(1) = 5;
            TQCEN(" ", 1, &ip, &ic, vals, &err);
            ASSERT_EQ(err, 0);
            EXPECT_EQ(BASIS_CANDIDATE(1), 5);
            Outcome o;
            const double full = g[static_cast<size_t>(k)];
            EXPECT_NEAR(result("G", 0, 0, out, o), full, 1e-9 * std::fabs(full));
        }
        EXPECT_GE(held, 2);
    }
}

// TQMAP hands the state back as ICONT, also after a refusal.
TEST(CalculationRoutines, TqmapReturnsMinusTheState) {
    ASSERT_TRUE(load_co()) << "CO.dat absent";
    int32_t ip = 0;
    int32_t ic = 0;
    double vals[2] = {300.0, 3000.0};
    int32_t icont = 99;
    int32_t err = 0;
    TQMAP("TF", 2, &ip, &ic, vals, &icont, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(icont, 1);
    EXPECT_EQ(CURRENT_ROUTINE, "TQMAP");
    vals[1] = 0.0;
    TQMAPL("PF", 2, &ip, &ic, vals, &icont, &err);
    EXPECT_EQ(err, 507);
    EXPECT_EQ(icont, 1);  // the state the first call left
    EXPECT_EQ(CURRENT_ROUTINE, "TQMAPL");
}

// ---------------------------------------------------------------------------
// Phase maps: the first two stages belong to the sequence.

TEST(CalculationMap, TemperatureMapStartAndEnd) {
    ASSERT_TRUE(load_co()) << "CO.dat absent";
    const int32_t graphite = phase_named("C_Graphite(s)");
    ASSERT_NE(graphite, 0);
    struct Case {
        double from, to;
        int32_t icont_after_end;
    };
    // Graphite at 300 K, gas alone at 3000 K; graphite at both ends.
    for (const Case& k : {Case{300, 3000, 2}, Case{300, 600, 0}}) {
        SCOPED_TRACE(std::to_string(k.from) + " to " + std::to_string(k.to));
        CALCULATION_STATE = 0;
        Outcome o = run(5, "TF", 0, 0, k.from, k.to);
        ASSERT_EQ(o.err, 0);
        EXPECT_EQ(CALCULATION_STATE, -1);
        EXPECT_EQ(TARGET_KIND, 6);
        EXPECT_EQ(TARGET_VARIABLE, 3);
        EXPECT_EQ(MAP_START_TEMPERATURE, k.from);
        EXPECT_EQ(MAP_PRESENT_REFERENCE(graphite) & 1, 1);
        o = run(5, "TN");
        ASSERT_EQ(o.err, 0);
        EXPECT_EQ(CURRENT_TEMPERATURE, k.to);
        EXPECT_EQ(-CALCULATION_STATE, k.icont_after_end);
        EXPECT_EQ(RESULTS_STATE, 0);
    }
}

TEST(CalculationMap, AmountMapStartingAtZeroIsMovedByTheSameSmallAmountAtBothEnds) {
    ASSERT_TRUE(load_co()) << "CO.dat absent";
    const Outcome o = run(5, "IAF", gas_caller(), 1, 0.0, 2.0);
    ASSERT_EQ(o.err, 0);
    const int32_t e = CONDITION_COUNT;
    ASSERT_EQ(e, 3);
    EXPECT_DOUBLE_EQ(INCOMING_SEARCH_TRIAL(e), 2e-9);
    EXPECT_DOUBLE_EQ(INCOMING_SEARCH_BASE(e), 2e-9);
    EXPECT_DOUBLE_EQ(INCOMING_AMOUNT(e, 2), 2.0 + 2e-9);
    EXPECT_EQ(CALCULATION_STATE, -1);
}

TEST(CalculationMap, FirstCallStartsANewMapWhateverStateWasLeft) {
    ASSERT_TRUE(load_co()) << "CO.dat absent";
    // The minimiser's "converged after 9000" and a map stage both leave a
    // negative state; neither may turn a first call into boundary location.
    for (const int32_t left : {-2, -3, 5}) {
        SCOPED_TRACE(left);
        CALCULATION_STATE = left;
        const Outcome o = run(5, "TF", 0, 0, 300.0, 3000.0);
        ASSERT_EQ(o.err, 0);
        EXPECT_EQ(CALCULATION_STATE, -1);
        EXPECT_EQ(TARGET_KIND, 6);
    }
}

TEST(CalculationMap, BoundaryLocation) {
    ASSERT_TRUE(load_co()) << "CO.dat absent";
    Outcome o = run(5, "TF", 0, 0, 300.0, 3000.0);
    o = run(5, "TN");
    ASSERT_EQ(CALCULATION_STATE, -2);
    // Graphite vanishes once, near 980 K (the reference's transitions).
    int32_t icont = 2;
    for (int32_t call = 0; call < 10 && icont != 0; ++call) {
        o = run(5, "TN");
        ASSERT_EQ(o.err, 0);
        EXPECT_EQ(TARGET_KIND, 7);
        icont = -CALCULATION_STATE;
    }
    EXPECT_EQ(icont, 0);
}

// ---------------------------------------------------------------------------
// Phase-set tests on a small phase space: two solution phases, then three
// stoichiometric phases over components 1..2.

class PhaseSets : public ::testing::Test {
protected:
    PhaseSet a{}, b{};
    void SetUp() override {
        FIRST_PHASE_INDEX = 1;
        NUM_SOLUTION_PHASES = 2;
        LAST_PHASE_INDEX = 5;
        FIRST_FREE_COMPONENT = 1;
        NUM_MINIMISER_COMPONENTS = 2;
        const double stoichiometry[3][2] = {{1, 0}, {2, 0}, {1, 1}};  // species 11, 12, 13
        for (int32_t k = 0; k < 3; ++k) {
            PURE_PHASE_SPECIES(3 + k) = 11 + k;
            for (int32_t c = 0; c < 2; ++c) MINIMISER_STOICHIOMETRY(11 + k, c + 1) = stoichiometry[k][c];
        }
        MAP_ZERO_COMPONENTS = 3;
        for (int32_t p = 1; p <= 5; ++p) a(p) = b(p) = 0;
    }
};

TEST_F(PhaseSets, CompareAndCount) {
    struct Case {
        const char* what;
        std::vector<int32_t> in_a, in_b;
        int32_t zero_components;
        bool flag;
        int32_t changes;
    };
    const Case cases[] = {
        {"identical sets, whatever the component limit", {1, 3}, {1, 3}, 0, true, 0},
        {"count changes", {1}, {1, 3}, 3, true, 1},
        {"exchange at the component limit", {1, 3}, {1, 4}, 2, true, 2},
        {"stoichiometric exchange, same component pattern", {1, 3}, {1, 4}, 3, true, 2},
        {"stoichiometric exchange, other pattern", {1, 3}, {1, 5}, 3, false, 2},
        {"stoichiometric for solution phase", {1, 3}, {1, 2}, 3, false, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.what);
        for (int32_t p = 1; p <= 5; ++p) a(p) = b(p) = 0;
        for (int32_t p : k.in_a) a(p) = -1;
        for (int32_t p : k.in_b) b(p) = -1;
        MAP_ZERO_COMPONENTS = k.zero_components;
        TEST_RESULT_FLAG = k.flag ? 0 : -1;
        COMPARE_PHASE_SETS(a, b);
        EXPECT_EQ(TEST_RESULT_FLAG & 1, k.flag ? 1 : 0);
        EXPECT_EQ(COUNT_STATUS_CHANGES(a, b), k.changes);
    }
    LAST_PHASE_INDEX = 0;
    EXPECT_EQ(COUNT_STATUS_CHANGES(a, b), 0);
}

TEST_F(PhaseSets, TargetPhaseStoichiometric) {
    PHASE_DRIVING_FORCE(4) = -0.25;
    for (const auto& [mode, status, qualifies] :
         std::vector<std::tuple<int32_t, int32_t, bool>>{{1, 0, true}, {0, 0, false}, {0, 4, true}, {0, 5, true}}) {
        SPECIES_CALC_STATUS(12) = status;
        int32_t chosen = 0;
        double value = 7.0;
        CHECK_TARGET_PHASE(mode, 4, chosen, value);
        EXPECT_EQ(chosen, qualifies ? 4 : 0) << mode << " " << status;
        EXPECT_EQ(value, qualifies ? -0.25 : 7.0);
    }
}

// ---------------------------------------------------------------------------
// Saved start estimates.

void save(const std::string& name, int32_t expect = 0) {
    int32_t err = 0;
    TQYSAV(name.c_str(), static_cast<int64_t>(name.size()), &err);
    EXPECT_EQ(err, expect) << name;
}

int32_t get(const std::string& name) {
    int32_t err = 0;
    TQYGET(name.c_str(), static_cast<int64_t>(name.size()), &err);
    return err;
}

TEST(SavedEstimates, SaveAndRestoreByExactName) {
    ASSERT_TRUE(load_co()) << "CO.dat absent";
    EXPECT_EQ(get("first"), 1010);  // none after initialisation
    auto fill = [](double base) {
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) SPECIES_AMOUNT(i) = base + i;
    };
    fill(10);
    save("first");
    fill(20);
    save("First");  // another set: names are case-sensitive
    fill(30);
    save("first");  // overwrites the first set
    EXPECT_EQ(SAVED_ESTIMATE_COUNT, 2);
    fill(0);
    ASSERT_EQ(get("first"), 0);
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) EXPECT_EQ(SPECIES_AMOUNT(i), 30.0 + i);
    ASSERT_EQ(get("First"), 0);
    EXPECT_EQ(SPECIES_AMOUNT(1), 21.0);
    EXPECT_EQ(get("first "), 0);  // trailing blanks do not count
    EXPECT_EQ(get("nothing"), 1010);
    EXPECT_EQ(SPECIES_AMOUNT(1), 31.0);  // unchanged by the refusal
}

TEST(SavedEstimates, FullTableReplacesTheLastSet) {
    ASSERT_TRUE(load_co()) << "CO.dat absent";
    for (int32_t j = 1; j <= MAX_SAVED_ESTIMATES; ++j) save("set" + std::to_string(j));
    SPECIES_AMOUNT(1) = 123.0;
    save("one more");
    EXPECT_EQ(SAVED_ESTIMATE_COUNT, MAX_SAVED_ESTIMATES);
    EXPECT_EQ(get("set99"), 1010);
    EXPECT_EQ(get("set98"), 0);
    SPECIES_AMOUNT(1) = 0.0;
    ASSERT_EQ(get("one more"), 0);
    EXPECT_EQ(SPECIES_AMOUNT(1), 123.0);
}

TEST(SavedEstimates, EntryProtocol) {
    int32_t err = 0;
    TQAHS(&err);
    EXPECT_EQ(get("x"), 104);
    save("x", 104);
}

}  // namespace
