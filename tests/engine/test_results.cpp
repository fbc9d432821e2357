// Reading results: TQGETR after equilibria of the reference cases, in the
// internal units and in cal, gram, C and atm; its refusals; the site, pair
// and constituent-property routines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "calculation/calculation.hpp"
#include "calculation/calculation_control.hpp"
#include "calculation/evaluation.hpp"
#include "engine_state.hpp"
#include "minimiser/minimiser.hpp"
#include "exported_guard.hpp"
#include "plain_minimisation.hpp"
#include "test_support.hpp"

using namespace thermocore;
using test_support::Json;

namespace {

constexpr double NO_ACTIVITY = -172.693881974553;

int64_t len(const char* s) { return static_cast<int64_t>(std::char_traits<char>::length(s)); }

std::string trimmed(std::string_view v) {
    const auto b = v.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(v.substr(b, v.find_last_not_of(' ') - b + 1));
}

void set_condition(const char* option, int32_t component, double value) {
    int32_t indexp = 0;
    int32_t indexc = component;
    int32_t numcon = 0;
    int32_t err = 0;
    TQSETC(option, len(option), &indexp, &indexc, &value, &numcon, &err);
    ASSERT_EQ(err, 0) << option;
}

int32_t component_index(const std::string& element) {
    int32_t index = 0;
    int32_t err = 0;
    TQINSC(element.c_str(), static_cast<int64_t>(element.size()), &index, &err);
    EXPECT_EQ(err, 0) << element;
    return index;
}

// Internal phase of a reference phase name (the instances of a phase are
// NAME#j here), the present instance first; 0 when there is none.
int32_t phase_named(const std::string& name) {
    int32_t found = 0;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        std::string n = trimmed(PHASE_NAMES(p).view());
        n = n.substr(0, n.find('#'));
        if (n != name) continue;
        if ((PHASE_PRESENT(p) & 1) != 0) return p;
        if (found == 0) found = p;
    }
    return found;
}

std::string species_name(int32_t i) { return trimmed(SPECIES_NAMES(i).view().substr(0, 25)); }

// Why the results of the last run lack the post-equilibrium evaluation ("" when
// they have it).
std::string not_evaluated;

const Json* reference_case(const Json& all, const std::string& id) {
    for (const auto& c : all.items)
        if (c.find("id")->text == id) return &c;
    return nullptr;
}

// Loads the file of a reference case and runs its equilibrium through the
// conditions and the minimiser preparation, then marks the results valid as
// the calculation driver does after a success.
bool run_case(const Json& c) {
    if (test_support::load_datafile(c.find("data_file")->text) != 0) return false;
    GAS_CONSTANT = test_support::PEER_R;
    double t = c.find("temperature")->number;
    if (c.find("temperature_unit")->text == "C") t += 273.15;
    set_condition("T", 0, t);
    set_condition("P", 0, c.find("pressure")->number * 1.01325);
    for (const auto& [element, amount] : c.find("amounts")->members)
        set_condition("IA", component_index(element), amount.number);
    test_support::prepare_plain_minimisation();
    not_evaluated.clear();
    PREPARE_AND_MINIMISE(1);
    if (CALCULATION_STATE > 0) return false;
    RESULTS_STATE = 0;
    KEEP_RESULT_INCOMING_ENTRIES();
    return true;
}

// TQGETR into a buffer whose entries beyond the expected count must stay
// untouched.
struct Got {
    int32_t err;
    std::vector<double> vals;
};
constexpr double UNTOUCHED = -9.87654321e33;

Got tqgetr(const char* option, int32_t indexp, int32_t indexx, size_t count) {
    Got g{0, std::vector<double>(count + 2, UNTOUCHED)};
    TQGETR(option, len(option), &indexp, &indexx, g.vals.data(), &g.err);
    EXPECT_EQ(g.vals[count], UNTOUCHED) << option << " wrote beyond its " << count << " values";
    g.vals.resize(count);
    return g;
}

// The system units a result is read in, with the factors from the
// internal units.
struct Units {
    const char* name;
    const char* energy;
    const char* amount;
    const char* temperature;
    const char* pressure;
    double per_joule;
    bool mass;
    double kelvin_offset;
    double per_bar;
};
const Units internal_units{"internal", "J", "mol", "K", "bar", 1.0, false, 0.0, 1.0};
const Units other_units{"cal_gram_C_atm", "cal", "gram", "C", "atm", 1.0 / 4.184, true, 273.15, 1.0 / 1.01325};

void select_units(const Units& u) {
    const std::pair<const char*, const char*> choices[] = {
        {"ENERGY", u.energy}, {"AMOUNT", u.amount}, {"TEMPERATURE", u.temperature}, {"PRESSURE", u.pressure}};
    for (const auto& [quantity, unit] : choices) {
        int32_t err = 0;
        TQCSU(quantity, len(quantity), unit, len(unit), &err);
        ASSERT_EQ(err, 0) << quantity << " " << unit;
    }
}

// One check of the table: option, indices, expected values and tolerance.
struct Check {
    std::string what;
    const char* option;
    int32_t indexp;
    int32_t indexx;
    std::vector<double> want;
    double tol;
};

void expect_values(const Check& c) {
    SCOPED_TRACE(c.what + ": " + c.option + " " + std::to_string(c.indexp) + " " + std::to_string(c.indexx));
    const Got g = tqgetr(c.option, c.indexp, c.indexx, c.want.size());
    ASSERT_EQ(g.err, 0);
    for (size_t j = 0; j < c.want.size(); ++j) EXPECT_NEAR(g.vals[j], c.want[j], c.tol) << "value " << j + 1;
}

// The checks of one reference case in units u, the expected values taken
// from the reference (amounts, fractions, element potentials) and, for the
// amount unit, the molar masses of the data-file.
std::vector<Check> checks_for(const Json& c, const Units& u) {
    const Json& res = *c.find("results");
    const double t = c.find("temperature")->number;
    const double rt = test_support::PEER_R * t;
    auto mass = [&](int32_t i) { return u.mass ? MOLAR_MASS(i) : 1.0; };
    const int32_t offset = PHASE_INDEX_OFFSET;
    const int32_t ne = NUM_ELEMENTS;

    // System components: amounts and reference potentials.
    // A component of the file that the case leaves out has no potential:
    // the no-activity mark times R T, activity 0.
    std::vector<double> element_amount(ne + 1, 0.0);
    std::vector<double> element_mu(ne + 1, NO_ACTIVITY * rt);
    for (const auto& [name, v] : c.find("amounts")->members) element_amount[component_index(name)] = v.number;
    for (const auto& [name, v] : res.find("element_potentials_J_per_mol")->members)
        element_mu[component_index(name)] = v.number;

    // Species amounts of the reference equilibrium.
    std::vector<double> n(NUM_SPECIES + 1, 0.0);
    std::vector<int32_t> stable;
    for (const auto& ph : res.find("stable_phases")->items) {
        const int32_t p = phase_named(ph.find("name")->text);
        EXPECT_NE(p, 0) << ph.find("name")->text;
        if (p == 0) continue;
        stable.push_back(p);
        const double moles = ph.find("moles")->number;
        if (p > NUM_SOLUTION_PHASES) {
            n[PURE_PHASE_SPECIES(p)] = moles;
            continue;
        }
        for (const auto& [name, x] : ph.find("species_mole_fractions")->members)
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i)
                if (species_name(i) == name) n[i] = moles * x.number;
    }
    double total_mass = 0.0;
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) total_mass += n[i] * mass(i);
    const double amount_tol = 2e-5 * total_mass;

    std::vector<Check> out;
    out.push_back({"temperature", "T", 7, -3, {t - u.kelvin_offset}, 1e-9});
    out.push_back({"pressure", "P", 0, 0, {c.find("pressure")->number * 1.01325 * u.per_bar}, 1e-12});
    out.push_back({"all amounts", "A", 0, 0, {total_mass}, amount_tol});

    std::vector<double> per_component(ne), fractions(ne), mus(ne);
    double mu_list_tol = 0.0;
    double element_mass = 0.0;
    for (int32_t k = 1; k <= ne; ++k) element_mass += element_amount[k] * mass(NUM_SPECIES + k);
    for (int32_t k = 1; k <= ne; ++k) {
        per_component[k - 1] = element_amount[k] * mass(NUM_SPECIES + k);
        fractions[k - 1] = per_component[k - 1] / element_mass;
        mus[k - 1] = element_mu[k] * u.per_joule;
        const double mu_tol = 1e-6 * (std::fabs(element_mu[k]) + rt) * u.per_joule;
        mu_list_tol = std::max(mu_list_tol, mu_tol);
        out.push_back({"component amount", "A", 0, k, {per_component[k - 1]}, amount_tol});
        out.push_back({"component incoming amount", "IA", -2, k, {per_component[k - 1]}, 1e-9 * element_mass});
        out.push_back({"component fraction", "X", 4, k, {fractions[k - 1]}, 2e-5});
        out.push_back({"component potential", "MU", 0, k, {mus[k - 1]}, mu_tol});
        out.push_back({"component activity", "AC", -1, k,
                       {element_mu[k] == NO_ACTIVITY * rt ? 0.0 : std::exp(element_mu[k] / rt)},
                       2e-6 * std::exp(element_mu[k] / rt) * (1.0 + std::fabs(element_mu[k] / rt))});
    }
    out.push_back({"component amounts", "A", 0, -1, per_component, amount_tol});
    out.push_back({"incoming amounts", "IA", 0, -4, per_component, 1e-9 * element_mass});
    out.push_back({"component fractions", "X", 0, 0, fractions, 2e-5});
    out.push_back({"component potentials", "MU", -1, -1, mus, mu_list_tol});

    // Per phase, in the caller's numbering.
    std::vector<double> phase_amounts(LAST_PHASE_INDEX - offset, 0.0);
    for (int32_t p : stable) {
        const int32_t caller = p - offset;
        const bool pure = p > NUM_SOLUTION_PHASES;
        const int32_t first = pure ? PURE_PHASE_SPECIES(p) : PHASE_FIRST(p);
        const int32_t last = pure ? first : PHASE_LAST(p);
        double amount = 0.0;
        std::vector<double> list;
        for (int32_t i = first; i <= last; ++i) {
            amount += n[i] * mass(i);
            list.push_back(n[i] * mass(i));
        }
        phase_amounts[caller - 1] = amount;
        const std::string name = trimmed(PHASE_NAMES(p).view());
        out.push_back({name + " amount", "A", caller, 0, {amount}, amount_tol});
        out.push_back({name + " constituent amounts", "A", caller, -1, pure ? std::vector<double>{amount} : list,
                       amount_tol});
        // Amounts of the system components in the phase.
        std::vector<double> ap(ne, 0.0);
        for (int32_t k = 1; k <= ne; ++k)
            for (int32_t i = first; i <= last; ++i) ap[k - 1] += n[i] * STOICHIOMETRY(i, k) * mass(NUM_SPECIES + k);
        out.push_back({name + " component amounts", "AP", caller, -1, ap, amount_tol});
        double ap_total = 0.0;
        for (double v : ap) ap_total += v;
        std::vector<double> xp(ne);
        for (int32_t k = 1; k <= ne; ++k) xp[k - 1] = ap[k - 1] / ap_total;
        out.push_back({name + " component fractions", "XP", caller, -1, xp, 2e-5});
        for (int32_t k = 1; k <= ne; ++k)
            out.push_back({name + " component fraction", "XP", caller, k, {xp[k - 1]}, 2e-5});
        out.push_back({name + " activity", "AC", caller, 0, {1.0}, 1e-6});
        out.push_back({name + " activity as a potential", "MU", caller, 0, {0.0}, 1e-6 * rt});
        if (pure) {
            // Any constituent number names the phase's one species.
            out.push_back({name + " amount by any index", "A", caller, 5, {amount}, amount_tol});
            continue;
        }
        for (int32_t i = first; i <= last; ++i) {
            if (n[i] <= 0.0) continue;
            const int32_t cnum = i - PHASE_OFFSET(p);
            out.push_back({name + " " + species_name(i) + " amount", "A", caller, cnum, {n[i] * mass(i)}, amount_tol});
            out.push_back({name + " " + species_name(i) + " fraction", "XC", caller, cnum,
                           {n[i] * mass(i) / amount}, 2e-5});
            // R T ln a of the constituent at the reference's element
            // potentials: their sum over its formula less its G0.
            double sum = 0.0;
            for (int32_t k = 1; k <= ne; ++k) sum += MODEL_STOICHIOMETRY(i, k) * element_mu[k];
            out.push_back({name + " " + species_name(i) + " potential", "MU", caller, cnum,
                           {(sum - rt * STANDARD_G(i)) * u.per_joule},
                           1e-6 * (std::fabs(sum) + rt) * u.per_joule});
            if (p != 1) {
                const double a = std::exp(sum / rt - STANDARD_G(i));
                out.push_back({name + " " + species_name(i) + " activity", "AC", caller, cnum, {a},
                               1e-6 * a * (1.0 + std::fabs(sum / rt))});
            }
        }
    }
    // Non-stable phases hold (nearly) nothing.
    out.push_back({"phase amounts", "A", -1, 0, phase_amounts, amount_tol});
    return out;
}

// Reference cases: a gas with a stoichiometric phase, two solution phases
// of one model, two stoichiometric phases.
const char* const result_cases[] = {"sweep:CO:c1:T1600", "TestThermo43", "sweep:CsI-Pham:c2:T300"};

class ResultsReference : public ::testing::TestWithParam<const char*> {};

TEST_P(ResultsReference, EveryOptionAndIndexFormInSystemUnits) {
    auto ref = test_support::load_reference("equilibria.json");
    if (!ref) GTEST_SKIP() << "reference results absent";
    const Json* c = reference_case(*ref, GetParam());
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(run_case(*c)) << "the equilibrium of " << GetParam() << " could not be run";
    if (!not_evaluated.empty()) GTEST_SKIP() << not_evaluated;
    for (const Units* u : {&internal_units, &other_units}) {
        SCOPED_TRACE(u->name);
        select_units(*u);
        for (const auto& check : checks_for(*c, *u)) expect_values(check);
    }
}

// Extensive properties of the system: G is the reference's integral Gibbs
// energy, H and S agree to the finite-difference accuracy of the reference;
// the molar values divide by the total amount.
TEST_P(ResultsReference, SystemPropertiesAgainstReference) {
    auto ref = test_support::load_reference("equilibria.json");
    if (!ref) GTEST_SKIP() << "reference results absent";
    const Json* c = reference_case(*ref, GetParam());
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(run_case(*c));
    if (!not_evaluated.empty()) GTEST_SKIP() << not_evaluated;
    const Json& res = *c->find("results");
    const double g = res.find("integral_gibbs_energy_J")->number;
    const double h = res.find("enthalpy_J")->number;
    const double s = res.find("entropy_J_per_K")->number;
    const double t = c->find("temperature")->number;
    for (const Units* u : {&internal_units, &other_units}) {
        SCOPED_TRACE(u->name);
        select_units(*u);
        const double scale = (std::fabs(h) + t * std::fabs(s)) * u->per_joule;
        expect_values({"G", "G", 0, 0, {g * u->per_joule}, 1e-6 * std::fabs(g) * u->per_joule});
        expect_values({"H", "H", 0, 0, {h * u->per_joule}, 1e-4 * scale});
        expect_values({"S", "S", 0, 0, {s * u->per_joule}, 1e-4 * scale / t});
        const Got total = tqgetr("A", 0, 0, 1);
        expect_values({"GM", "GM", 0, 0, {g * u->per_joule / total.vals[0]},
                       1e-6 * std::fabs(g) * u->per_joule / total.vals[0]});
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ResultsReference, ::testing::ValuesIn(result_cases), [](const auto& info) {
    std::string n = info.param;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// The message lines of the last refusal, joined.
std::string message_text() {
    char lines[3 * 80];
    int32_t err = 0;
    TQERR(lines, 80, &err);
    std::string s(lines, sizeof lines);
    return s;
}

// Every refusal of TQGETR, on one equilibrium of CO.dat (gas, graphite and
// diamond); the fixture edits below make the rarer ones reachable.
TEST(ResultsRefusals, TableOfRefusals) {
    auto ref = test_support::load_reference("equilibria.json");
    if (!ref) GTEST_SKIP() << "reference results absent";
    const Json* c = reference_case(*ref, "sweep:CO:c1:T1600");
    ASSERT_NE(c, nullptr);

    // Before any calculation every option answers 517.
    ASSERT_EQ(test_support::load_datafile("CO.dat"), 0);
    for (const char* option : {"P", "T", "A", "MU", "XC"}) EXPECT_EQ(tqgetr(option, 0, 0, 1).err, 517) << option;

    ASSERT_TRUE(run_case(*c));
    if (!not_evaluated.empty()) GTEST_SKIP() << not_evaluated;
    const int32_t gas = 1 - PHASE_INDEX_OFFSET;
    const int32_t graphite = phase_named("C_Graphite(s)") - PHASE_INDEX_OFFSET;
    const int32_t phases = LAST_PHASE_INDEX - PHASE_INDEX_OFFSET;
    const int32_t constituents = PHASE_LAST(1) - PHASE_OFFSET(1);
    ASSERT_GT(graphite, 0);

    struct Refusal {
        const char* option;
        int32_t indexp, indexx, err;
    };
    const Refusal refusals[] = {
        {"ZZ", 0, 0, 201},          {"AT", 1, 1, 201},           {"XT", 0, 1, 201},
        {"XPT", 1, 1, 201},         {"A", 0, NUM_ELEMENTS + 1, 401}, {"IA", 0, 99, 401},
        {"MU", 0, 99, 401},         {"X", 0, 99, 401},           {"XP", gas, 0, 401},
        {"AP", gas, 99, 401},       {"A", phases + 1, 0, 402},   {"XC", phases + 1, 1, 402},
        {"H", phases + 1, 0, 402},  {"EH", phases + 1, 0, 402},  {"A", gas, constituents + 1, 403},
        {"MU", gas, constituents + 1, 403}, {"XC", gas, 0, 403}, {"S", gas, constituents + 1, 403},
        {"IA", 0, 0, 601},          {"IA", -1, 0, 601},          {"IA", gas, 0, 601},
        {"MU", 0, 0, 602},          {"AC", 0, 0, 602},           {"H", 0, 1, 603},
        {"CPM", -1, -1, 603},       {"XP", 0, 1, 604},           {"AP", -1, -1, 604},
        {"EH", gas, 0, 1007},       {"PH", graphite, 0, 1007},
    };
    for (const auto& r : refusals) {
        EXPECT_EQ(tqgetr(r.option, r.indexp, r.indexx, 1).err, r.err)
            << r.option << " " << r.indexp << " " << r.indexx;
    }
    // The quoted option and the inserted index.
    EXPECT_EQ(tqgetr("XPT", 1, 1, 1).err, 201);
    EXPECT_NE(message_text().find("<XPT>"), std::string::npos) << message_text();
    EXPECT_EQ(tqgetr("IA", 0, 99, 1).err, 401);
    EXPECT_NE(message_text().find("99"), std::string::npos) << message_text();

    // X and XP store the total before they test the component.
    Got x = tqgetr("X", 0, 99, 1);
    EXPECT_EQ(x.err, 401);
    EXPECT_NEAR(x.vals[0], 2.0, 1e-9);

    // Eh and pH of an aqueous phase, 609 where they were not calculated.
    const char fifth = MODEL_CODE(1).at(5);
    MODEL_CODE(1).at(5) = 'Z';
    PHASE_EH(1) = 1e75;
    PHASE_PH(1) = 6.5;
    EXPECT_EQ(tqgetr("EH", gas, 3, 1).err, 609);
    const Got ph = tqgetr("PH", gas, -3, 1);
    EXPECT_EQ(ph.err, 0);
    EXPECT_EQ(ph.vals[0], 6.5);
    MODEL_CODE(1).at(5) = fifth;

    // 605: a solution phase without component fractions.
    for (int32_t k = 1; k <= NUM_ELEMENTS; ++k) PHASE_COMPONENT_FRACTION(1, k) = 0.0;
    EXPECT_EQ(tqgetr("XP", gas, 1, 1).err, 605);
    // 606: nothing to solve for the component potentials; the constituent
    // forms need no solution.
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) SPECIES_ACTIVITY(i) = 0.0;
    EXPECT_EQ(tqgetr("MU", 0, 1, 1).err, 606);
    EXPECT_EQ(tqgetr("AC", -1, -1, NUM_ELEMENTS).err, 606);
    EXPECT_EQ(tqgetr("MU", gas, -1, constituents).err, 0);
    // 608: extensive properties not calculated.
    SYSTEM_PROPERTY(2) = 1e75;
    CONDITION_SOURCE = 2;
    EXPECT_EQ(tqgetr("H", 0, 0, 1).err, 608);
    // After a stream-property evaluation without an equilibrium only the
    // component forms of MU and AC are refused.
    RESULTS_STATE = 2;
    EXPECT_EQ(tqgetr("MU", 0, 1, 1).err, 517);
    EXPECT_EQ(tqgetr("AC", -1, -1, NUM_ELEMENTS).err, 517);
    EXPECT_EQ(tqgetr("A", gas, 0, 1).err, 0);
    EXPECT_EQ(tqgetr("T", 0, 0, 1).err, 0);
    RESULTS_STATE = 1;
    EXPECT_EQ(tqgetr("T", 0, 0, 1).err, 517);
}

// Component potentials: a component the phases present do not determine
// comes back as the no-activity mark times R T (MU) and 0 (AC), and keeps
// its potential; the others are solved from the phases present.
TEST(ResultsComponentPotentials, UndeterminedComponent) {
    auto ref = test_support::load_reference("equilibria.json");
    if (!ref) GTEST_SKIP() << "reference results absent";
    const Json* c = reference_case(*ref, "sweep:CO:c1:T1600");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(run_case(*c));
    if (!not_evaluated.empty()) GTEST_SKIP() << not_evaluated;
    // Only graphite left: oxygen is open.
    for (int32_t i = 1; i <= NUM_SPECIES; ++i)
        if (STOICHIOMETRY(i, component_index("O")) != 0.0) SPECIES_ACTIVITY(i) = 0.0;
    const int32_t o = component_index("O");
    const int32_t carbon = component_index("C");
    const double kept = ELEMENT_POTENTIAL(o);
    const Got mu = tqgetr("MU", 0, -1, NUM_ELEMENTS);
    ASSERT_EQ(mu.err, 0);
    EXPECT_DOUBLE_EQ(mu.vals[o - 1], NO_ACTIVITY * CURRENT_RT);
    EXPECT_NEAR(mu.vals[carbon - 1], c->find("results")->find("element_potentials_J_per_mol")->find("C")->number,
                1e-6 * 3e4);
    EXPECT_EQ(ELEMENT_POTENTIAL(o), kept);
    const Got ac = tqgetr("AC", 0, o, 1);
    ASSERT_EQ(ac.err, 0);
    EXPECT_EQ(ac.vals[0], 0.0);
}

// Standard-state data of single constituents right after a load: the upper
// limit of the heat-capacity range in use and G/RT, against the reference.
TEST(ResultsConstituentData, RangeLimitAndGibbsEnergyAfterLoad) {
    auto ref = test_support::load_reference("standard_gibbs.json");
    if (!ref) GTEST_SKIP() << "reference results absent";
    ASSERT_EQ(test_support::load_datafile("CO.dat"), 0);
    const Json& pure = *ref->find("data_files")->find("CO.dat")->find("pure_condensed_phases");
    int32_t checked = 0;
    for (const auto& [name, data] : pure.members) {
        const int32_t p = phase_named(name);
        if (p == 0) continue;
        int32_t caller = p - PHASE_INDEX_OFFSET;
        for (const auto& [t_text, upper] : data.find("T_upper_of_equation_interval_used_K")->members) {
            SCOPED_TRACE(name + " at " + t_text + " K");
            set_condition("T", 0, std::stod(t_text));
            set_condition("P", 0, 1.0);
            double value = 0.0;
            int32_t constituent = 3;  // not examined for a stoichiometric phase
            int32_t err = 0;
            TQGDPC("T", 1, &caller, &constituent, &value, &err);
            ASSERT_EQ(err, 0);
            EXPECT_EQ(value, upper.number);
            TQGDPC("G", 1, &caller, &constituent, &value, &err);
            ASSERT_EQ(err, 0);
            const double g = data.find("G_J_per_mol")->find(t_text)->number;
            EXPECT_NEAR(value * CURRENT_RT, g, 1e-7 * std::fabs(g) + 1e-6);
            ++checked;
        }
    }
    EXPECT_GT(checked, 0);

    struct Refusal {
        const char* option;
        int32_t indexp, indexc, err;
    };
    const int32_t gas = 1 - PHASE_INDEX_OFFSET;
    const Refusal refusals[] = {{"X", gas, 1, 201}, {"G", LAST_PHASE_INDEX + 1, 1, 402},
                                {"H", gas, PHASE_LAST(1) - PHASE_OFFSET(1) + 1, 403}, {"T", gas, 0, 403}};
    for (const auto& r : refusals) {
        double value = 0.0;
        int32_t indexp = r.indexp;
        int32_t indexc = r.indexc;
        int32_t err = 0;
        TQGDPC(r.option, len(r.option), &indexp, &indexc, &value, &err);
        EXPECT_EQ(err, r.err) << r.option << " " << r.indexp << " " << r.indexc;
    }
}

// Site fractions: a phase without sublattices gives its mole fractions for
// any sublattice number that passes the checks; a stoichiometric phase 1.
TEST(ResultsSiteFractions, PlainAndStoichiometricPhases) {
    auto ref = test_support::load_reference("equilibria.json");
    if (!ref) GTEST_SKIP() << "reference results absent";
    const Json* c = reference_case(*ref, "TestThermo43");
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(run_case(*c));
    if (!not_evaluated.empty()) GTEST_SKIP() << not_evaluated;
    const int32_t p = phase_named("FCCN");
    ASSERT_GT(p, 0);
    int32_t indexp = p - PHASE_INDEX_OFFSET;
    const int32_t sublattices = std::max(NUM_SUBLATTICES(p), 1);
    for (int32_t cnum = 1; cnum <= PHASE_LAST(p) - PHASE_OFFSET(p); ++cnum) {
        int32_t s = sublattices;
        int32_t ci = cnum;
        double value = -1.0;
        int32_t err = 0;
        TQGTLC(&indexp, &s, &ci, &value, &err);
        if (NUM_SUBLATTICES(p) < 1) {
            EXPECT_EQ(err, 406);
            break;
        }
        ASSERT_EQ(err, 0);
        EXPECT_EQ(value, MOLE_FRACTION(PHASE_OFFSET(p) + cnum));
    }

    struct Case {
        int32_t indexp, s, c, err;
        double value;
    };
    ASSERT_EQ(test_support::load_datafile("CO.dat"), 0);
    const int32_t graphite = phase_named("C_Graphite(s)") - PHASE_INDEX_OFFSET;
    const Case cases[] = {{graphite, 1, 1, 0, 1.0},
                          {graphite, 2, 1, 406, 0.0},
                          {graphite, 1, 2, 407, 0.0},
                          {LAST_PHASE_INDEX - PHASE_INDEX_OFFSET + 1, 1, 1, 402, 0.0},
                          {1 - PHASE_INDEX_OFFSET, 0, 1, 406, 0.0},
                          {1 - PHASE_INDEX_OFFSET, 1, PHASE_LAST(1) - PHASE_OFFSET(1) + 1, 407, 0.0}};
    for (const auto& k : cases) {
        int32_t ip = k.indexp, s = k.s, ci = k.c, err = 0;
        double value = 0.0;
        TQGTLC(&ip, &s, &ci, &value, &err);
        EXPECT_EQ(err, k.err) << k.indexp << " " << k.s << " " << k.c;
        if (k.err == 0) {
            EXPECT_EQ(value, k.value);
        }
    }
}

// Pair and quadruplet fractions: refusals on phases that have none, and on
// the quadruplet liquid of CuFeC-Kang.dat the four members in any order.
TEST(ResultsBonds, RefusalsAndMemberOrder) {
    ASSERT_EQ(test_support::load_datafile("CO.dat"), 0);
    struct Case {
        int32_t indexp, err;
    };
    const int32_t graphite = phase_named("C_Graphite(s)") - PHASE_INDEX_OFFSET;
    const Case cases[] = {{graphite, 402}, {LAST_PHASE_INDEX - PHASE_INDEX_OFFSET + 1, 402}, {1 - PHASE_INDEX_OFFSET, 607}};
    for (const auto& k : cases) {
        int32_t ip = k.indexp, i1 = 1, i2 = 2, i3 = 0, i4 = 0, err = 0;
        double value = -1.0;
        TQBOND(&ip, &i1, &i2, &i3, &i4, &value, &err);
        EXPECT_EQ(err, k.err) << k.indexp;
    }
    EXPECT_NE(message_text().find(trimmed(PHASE_NAMES(1).view())), std::string::npos) << message_text();

    if (test_support::load_datafile("CuFeC-Kang.dat") != 0) GTEST_SKIP() << "CuFeC-Kang.dat absent";
    const int32_t p = phase_named("Liquid");
    ASSERT_GT(p, 0);
    ASSERT_NE(PHASE_FLAGS(p, 3) & 1, 0);
    int32_t indexp = p - PHASE_INDEX_OFFSET;
    // Each quadruplet species answers its own value whatever the order of
    // its members, the generated ones of two different pairs (behind the
    // listed constituents) included; out-of-range members are refused.
    int32_t seen = 0, two_pairs = 0;
    for (int32_t q = PHASE_OFFSET(p) + 1; q <= PHASE_END(p); ++q) {
        if ((SPECIES_MODEL_FLAGS(q) & 1) == 0) continue;
        PAIR_FRACTION(q) = 0.001 * q;
    }
    for (int32_t q = PHASE_OFFSET(p) + 1; q <= PHASE_END(p); ++q) {
        if ((SPECIES_MODEL_FLAGS(q) & 1) == 0) continue;
        int32_t i1 = QUAD_TERM_INDEX(q, 4), i2 = QUAD_TERM_INDEX(q, 1), i3 = QUAD_TERM_INDEX(q, 3),
                i4 = QUAD_TERM_INDEX(q, 2), err = 0;
        double value = -1.0;
        TQBOND(&indexp, &i1, &i2, &i3, &i4, &value, &err);
        ASSERT_EQ(err, 0) << q;
        // The first species with these members (a member list may repeat).
        int32_t first = q;
        for (int32_t r = PHASE_OFFSET(p) + 1; r < q; ++r)
            if ((SPECIES_MODEL_FLAGS(r) & 1) != 0 && QUAD_TERM_INDEX(r, 1) == QUAD_TERM_INDEX(q, 1) &&
                QUAD_TERM_INDEX(r, 2) == QUAD_TERM_INDEX(q, 2) && QUAD_TERM_INDEX(r, 3) == QUAD_TERM_INDEX(q, 3) &&
                QUAD_TERM_INDEX(r, 4) == QUAD_TERM_INDEX(q, 4)) {
                first = r;
                break;
            }
        EXPECT_EQ(value, 0.001 * first) << q;
        ++seen;
        if (q > PHASE_LAST(p)) ++two_pairs;
    }
    EXPECT_GT(seen, 0);
    EXPECT_GT(two_pairs, 0);
    const int32_t n1 = SUBLATTICE_NCON(p, 1);
    const int32_t n2 = SUBLATTICE_NCON(p, 2);
    struct Bad {
        int32_t i[4];
        int32_t err;
    };
    const Bad bad[] = {{{0, 1, n1 + 1, n1 + 1}, 407}, {{1, 1, n1 + 1, n1 + n2 + 1}, 407}};
    for (const auto& b : bad) {
        int32_t i1 = b.i[0], i2 = b.i[1], i3 = b.i[2], i4 = b.i[3], err = 0;
        double value = -1.0;
        TQBOND(&indexp, &i1, &i2, &i3, &i4, &value, &err);
        EXPECT_EQ(err, b.err);
    }
}

}  // namespace
