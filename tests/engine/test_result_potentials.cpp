// Potentials of the system components and partial properties of phase
// constituents, through the exported routines after whole equilibria: the
// potentials must reproduce every constituent of the phases present and G;
// the partial properties must be those at fixed composition (an ideal-gas
// constituent has RT/P and its standard-state Cp and H) and the derivatives
// of the integral properties with respect to the constituent's amount.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "engine_state.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;
using test_support::Json;

namespace {

constexpr double NO_ACTIVITY = -172.693881974553;

int64_t len(const char* s) { return static_cast<int64_t>(std::char_traits<char>::length(s)); }

double getr(const char* option, int32_t indexp, int32_t indexx) {
    std::vector<double> v(80, 0.0);
    int32_t err = 0;
    TQGETR(option, len(option), &indexp, &indexx, v.data(), &err);
    EXPECT_EQ(err, 0) << option << " " << indexp << " " << indexx;
    return v[0];
}

std::vector<double> component_potentials() {
    std::vector<double> v(80, 0.0);
    int32_t indexp = 0, indexx = -1, err = 0;
    TQGETR("MU", 2, &indexp, &indexx, v.data(), &err);
    EXPECT_EQ(err, 0);
    v.resize(NUM_ELEMENTS);
    return v;
}

void set(const char* option, int32_t component, double value) {
    int32_t indexp = 0, indexc = component, numcon = 0, err = 0;
    TQSETC(option, len(option), &indexp, &indexc, &value, &numcon, &err);
    ASSERT_EQ(err, 0) << option;
}

int32_t component(const std::string& name) {
    int32_t index = 0, err = 0;
    TQINSC(name.c_str(), static_cast<int64_t>(name.size()), &index, &err);
    EXPECT_EQ(err, 0) << name;
    return index;
}

// One equilibrium at T (K), P (bar) and the incoming amounts of the named
// components; false when the calculation fails.
bool equilibrium(double t, double p, const std::map<std::string, double>& amounts) {
    int32_t err = 0, all = -2;
    TQREMC(&all, &err);
    set("T", 0, t);
    set("P", 0, p);
    for (const auto& [name, n] : amounts) set("IA", component(name), n);
    int32_t zero = 0;
    double vals[2] = {0.0, 0.0};
    TQCE(" ", 1, &zero, &zero, vals, &err);
    EXPECT_EQ(err, 0) << test_support::message_lines();
    return err == 0;
}

std::string trimmed(const char* buf, size_t n) {
    std::string s(buf, n);
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
}

// Name of constituent c of the caller's phase p, of system component k.
std::string constituent_name(int32_t p, int32_t c) {
    char buf[40];
    int32_t err = 0;
    TQGNPC(&p, &c, buf, sizeof buf, &err);
    EXPECT_EQ(err, 0);
    return trimmed(buf, sizeof buf);
}

std::string component_name(int32_t k) {
    char buf[24];
    int32_t err = 0;
    TQGNSC(&k, buf, sizeof buf, &err);
    EXPECT_EQ(err, 0);
    return trimmed(buf, sizeof buf);
}

// Every constituent of a present phase that has a fraction, and every
// stoichiometric phase present: its chemical potential (GM, partial Gibbs
// energy per mole) equals the sum of its stoichiometry times the component
// potentials. Pair and ionic liquids report re-expressed constituents and
// are left out.
void expect_potentials_reproduce_phases(const std::vector<double>& mu) {
    const double rt = GAS_CONSTANT * CURRENT_TEMPERATURE;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        const int32_t caller = p - PHASE_INDEX_OFFSET;
        const double amount = getr("A", caller, 0);
        if (!(amount > 0.0)) continue;
        const bool pure = p > NUM_SOLUTION_PHASES;
        if (!pure) {
            const std::string_view code = MODEL_CODE(p).view();
            if (code == " SUBG " || code == " SUBQ " || code == " SUBI " || code.substr(0, 3) == " QU") continue;
        }
        const int32_t first = pure ? PURE_PHASE_SPECIES(p) : PHASE_FIRST(p);
        const int32_t last = pure ? first : PHASE_LAST(p);
        for (int32_t i = first; i <= last; ++i) {
            const int32_t c = pure ? 1 : i - PHASE_OFFSET(p);
            if (!pure && !(getr("XC", caller, c) > 0.0)) continue;
            double sum = 0.0;
            for (int32_t k = 1; k <= NUM_ELEMENTS; ++k) sum += STOICHIOMETRY(i, k) * mu[k - 1];
            const double g = getr("GM", caller, c);
            EXPECT_NEAR(sum, g, 1e-7 * std::fabs(g) + 1e-6 * rt) << constituent_name(caller, c) << " in phase " << caller;
        }
    }
}

struct PotentialCase {
    const char* id;
    // The reference's potentials hold (where they do not, the reference puts
    // one component at a limit that the trace species contradict, or picks
    // its own split where the phases fix only combinations).
    bool reference_holds;
};

// Systems where the potentials came out wrong: rows of absent phases and
// trace constituents chose them (FeMnCaS-2, CuFeC-Kang), activities clipped
// at 1e-75 dropped present components (WAuArNeO-1), a phase of neutral salts
// of charged ions fixes only the salts (ZrFeKClNaFOLi, ClAlNa NaCl gas),
// exact stoichiometries whose split the trace species fix (CO, HO, CsTe-2).
const PotentialCase potential_cases[] = {
    {"sweep:FeMnCaS-2:c1:T300", true},   {"sweep:CuFeC-Kang:c2:T300", true},
    {"sweep:WAuArNeO-1:c1:T300", true},  {"sweep:WAuArNeO-1:c2:T1600", true},
    {"TestThermo80", false},             {"TestThermo88", false},
    {"sweep:ZrFeKClNaFOLi:c1:T300", false}, {"sweep:ClAlNa:c1:T3000", false},
    {"sweep:CO:c2:T300", false},         {"sweep:HO:c1:T300", false},
    {"sweep:CsTe-2:c2:T300", false},
};

class ComponentPotentials : public ::testing::TestWithParam<PotentialCase> {};

TEST_P(ComponentPotentials, ReproduceThePhasesAndG) {
    auto ref = test_support::load_reference("equilibria.json");
    if (!ref) GTEST_SKIP() << "reference results absent";
    const Json* c = nullptr;
    for (const auto& k : ref->items)
        if (k.find("id")->text == GetParam().id) c = &k;
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(test_support::load_datafile(c->find("data_file")->text), 0);
    GAS_CONSTANT = test_support::PEER_R;
    std::map<std::string, double> amounts;
    for (const auto& [name, v] : c->find("amounts")->members)
        if (v.number != 0.0) amounts[name] = v.number;
    ASSERT_TRUE(equilibrium(c->find("temperature")->number, c->find("pressure")->number * 1.01325, amounts));

    const double rt = GAS_CONSTANT * CURRENT_TEMPERATURE;
    const std::vector<double> mu = component_potentials();
    // A component with an amount is determined; one without stays open.
    double sum = 0.0;
    for (int32_t k = 1; k <= NUM_ELEMENTS; ++k) {
        const std::string name = component_name(k);
        const auto it = amounts.find(name);
        if (it == amounts.end()) {
            EXPECT_DOUBLE_EQ(mu[k - 1], NO_ACTIVITY * rt) << name;
            continue;
        }
        EXPECT_GT(std::fabs(mu[k - 1] / rt - NO_ACTIVITY), 1e-3) << name << " left undetermined";
        sum += it->second * mu[k - 1];
        if (GetParam().reference_holds) {
            const double want = c->find("results")->find("element_potentials_J_per_mol")->find(name)->number;
            EXPECT_NEAR(mu[k - 1], want, 1e-6 * std::max(std::fabs(want), rt)) << name;
        }
    }
    const double g = getr("G", 0, 0);
    EXPECT_NEAR(sum, g, 1e-6 * std::fabs(g) + 1e-3);
    expect_potentials_reproduce_phases(mu);
}

std::string case_name(const ::testing::TestParamInfo<PotentialCase>& info) {
    std::string n = info.param.id;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
}

INSTANTIATE_TEST_SUITE_P(Cases, ComponentPotentials, ::testing::ValuesIn(potential_cases), case_name);

// Exact stoichiometry C:O = 1:2: the trace constituents balance (CO twice
// O2 and so on), and they fix the split between C and O: graphite is far from
// saturation.
TEST(ComponentPotentials, TraceSpeciesFixTheSplitAtExactStoichiometry) {
    if (test_support::load_datafile("CO.dat") != 0) GTEST_SKIP() << "CO.dat absent";
    ASSERT_TRUE(equilibrium(300.0, 1.01325, {{"C", 1.0}, {"O", 2.0}}));
    const int32_t gas = 1 - PHASE_INDEX_OFFSET;
    double excess_o = 0.0;  // oxygen beyond CO2 carried by the trace species
    for (int32_t i = PHASE_FIRST(1); i <= PHASE_LAST(1); ++i)
        excess_o += getr("A", gas, i - PHASE_OFFSET(1)) *
                    (STOICHIOMETRY(i, component("O")) - 2.0 * STOICHIOMETRY(i, component("C")));
    EXPECT_NEAR(excess_o, 0.0, 1e-40);
    const double ac = getr("AC", 0, component("C"));
    EXPECT_LT(ac, 1e-30);
    EXPECT_GT(ac, 0.0);
}

// Ideal-gas constituents at fixed composition: V = RT/P, Cp and H those of
// the pure gas, S and G with the ideal mixing term; the phase's molar values
// are the fraction-weighted sums, its heat capacity that of the reacting
// mixture (dissociation included), which is the system's.
TEST(PartialProperties, IdealGasConstituents) {
    if (test_support::load_datafile("HO.dat") != 0) GTEST_SKIP() << "HO.dat absent";
    const double t = 1000.0, p = 1.0;
    ASSERT_TRUE(equilibrium(t, p, {{"H", 2.0}, {"O", 1.0}}));
    const double r = GAS_CONSTANT, rt = r * t;
    const int32_t gas = 1 - PHASE_INDEX_OFFSET;
    const int32_t n = PHASE_LAST(1) - PHASE_OFFSET(1);
    ASSERT_GE(n, 5);
    struct Partial {
        double x, cp, h, s, g, v;
    };
    std::vector<Partial> got;
    for (int32_t c = 1; c <= n; ++c)
        got.push_back({getr("XC", gas, c), getr("CPM", gas, c), getr("HM", gas, c), getr("SM", gas, c),
                       getr("GM", gas, c), getr("VM", gas, c)});
    const double phase[] = {getr("CPM", gas, 0), getr("HM", gas, 0), getr("SM", gas, 0), getr("GM", gas, 0),
                            getr("VM", gas, 0)};
    const double system_cp = getr("CP", 0, 0);
    double sums[5] = {0, 0, 0, 0, 0};
    for (int32_t c = 1; c <= n; ++c) {
        const Partial& q = got[c - 1];
        SCOPED_TRACE(constituent_name(gas, c));
        // Standard-state values / RT (TQGDPC overwrites the constituent's
        // partial properties, so it comes after the reads above).
        auto standard = [&](const char* option) {
            double value = 0.0;
            int32_t indexp = gas, indexc = c, err = 0;
            TQGDPC(option, len(option), &indexp, &indexc, &value, &err);
            EXPECT_EQ(err, 0);
            return value * rt;
        };
        EXPECT_NEAR(q.v, 0.01 * rt / p, 1e-7 * rt);
        EXPECT_NEAR(q.cp, standard("CP"), 1e-4 * std::fabs(standard("CP")) + 1e-3);
        EXPECT_NEAR(q.h, standard("H"), 1e-6 * rt);
        if (q.x > 1e-300) {
            const double mix = r * std::log(q.x * p);
            EXPECT_NEAR(q.s, standard("S") - mix, 1e-6 * r);
            EXPECT_NEAR(q.g, standard("G") + t * mix, 1e-6 * rt);
        }
        const double v[] = {q.cp, q.h, q.s, q.g, q.v};
        for (int k = 0; k < 5; ++k) sums[k] += q.x * v[k];
    }
    for (int k = 1; k < 5; ++k) EXPECT_NEAR(phase[k], sums[k], 1e-6 * std::fabs(phase[k]) + 1e-6) << k;
    EXPECT_NEAR(phase[0], system_cp, 1e-6 * system_cp);
    EXPECT_GE(phase[0], sums[0] - 1e-9);
}

// A solution phase whose composition the incoming amounts fix (four salts of
// one anion): every partial property of a constituent is the derivative of
// the system's integral property with respect to the constituent's amount,
// taken from whole equilibria with a little more and a little less of it.
TEST(PartialProperties, DerivativesOfTheIntegralProperties) {
    if (test_support::load_datafile("ZrFeKClNaFOLi.dat") != 0) GTEST_SKIP() << "ZrFeKClNaFOLi.dat absent";
    const std::map<std::string, double> base{{"Li", 0.1}, {"Na", 0.4}, {"F", 1.6}, {"Fe", 0.3}, {"K", 0.2}};
    const double t = 1000.0, p = 1.0, d = 1e-4;
    ASSERT_TRUE(equilibrium(t, p, base));
    const int32_t soln = 2 - PHASE_INDEX_OFFSET;
    struct Salt {
        const char* name;
        const char* cation;
        double fluorine;
    };
    const Salt salts[] = {{"LiF", "Li", 1.0}, {"NaF", "Na", 1.0}, {"FeF3", "Fe", 3.0}, {"KF", "K", 1.0}};
    const char* integral[] = {"CP", "H", "S", "G", "V"};
    const char* partial[] = {"CPM", "HM", "SM", "GM", "VM"};
    for (const Salt& salt : salts) {
        SCOPED_TRACE(salt.name);
        ASSERT_TRUE(equilibrium(t, p, base));
        int32_t c = 0;
        for (int32_t j = 1; j <= PHASE_LAST(2) - PHASE_OFFSET(2); ++j)
            if (constituent_name(soln, j) == salt.name) c = j;
        ASSERT_GT(c, 0);
        double want[5];
        for (int k = 0; k < 5; ++k) want[k] = getr(partial[k], soln, c);
        double up[5], down[5];
        for (const double sign : {1.0, -1.0}) {
            std::map<std::string, double> a = base;
            a[salt.cation] += sign * d;
            a["F"] += sign * salt.fluorine * d;
            ASSERT_TRUE(equilibrium(t, p, a));
            for (int k = 0; k < 5; ++k) (sign > 0 ? up : down)[k] = getr(integral[k], 0, 0);
        }
        for (int k = 0; k < 5; ++k) {
            const double fd = (up[k] - down[k]) / (2.0 * d);
            EXPECT_NEAR(want[k], fd, 1e-5 * std::fabs(fd) + 1e-4) << integral[k];
        }
    }
}

}  // namespace
