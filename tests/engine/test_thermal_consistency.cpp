// Integral H, S and Cp of the whole equilibrium and of every phase in it
// against finite differences of G over T. The system's follow from the
// equilibrium G (its T derivative is -S whatever the amounts do). A phase's
// H and S are those at fixed composition: they follow from the G of a stream
// holding its equilibrium constituent amounts. A phase's Cp includes the
// reactions of the equilibrium: it is -T times the sum over the components
// of the phase's amount of each times the second T derivative of its
// potential, which the equilibrium potentials give.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine_state.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

struct Case {
    const char* what;
    const char* file;
    bool own;  // in tests/data
    std::vector<std::pair<const char*, double>> amounts;
    double t;
    bool streams = true;  // streams cannot hold SUBS constituents
};
int32_t load(const Case& c) {
    return c.own ? test_support::load_test_file(c.file) : test_support::load_datafile(c.file);
}

int32_t setc(const char* option, int32_t ip, int32_t ic, double value) {
    int32_t numcon = 0, err = 0;
    TQSETC(option, static_cast<int64_t>(std::strlen(option)), &ip, &ic, &value, &numcon, &err);
    return err;
}

double getr(const char* option, int32_t ip, int32_t ix) {
    std::vector<double> v(NSP, 0.0);
    int32_t err = 0;
    TQGETR(option, static_cast<int64_t>(std::strlen(option)), &ip, &ix, v.data(), &err);
    EXPECT_EQ(err, 0) << option << " " << ip << " " << ix;
    return v[0];
}


// One equilibrium: G and the component potentials.
struct Equilibrium {
    double g = 0.0;
    std::vector<double> mu;  // 1-based
};

struct PhaseState {
    int32_t ph = 0;
    std::string name;
    std::vector<double> n;      // constituent amounts, 1-based
    std::vector<double> b;      // component amounts, 1-based
    double g, h, s, cp;         // of the phase's whole amount
};

class ThermalConsistency : public ::testing::TestWithParam<Case> {
protected:
    int32_t components = 0;

    void SetUp() override { ASSERT_NO_FATAL_FAILURE(set_conditions()); }

    void set_conditions() {
        const Case& c = GetParam();
        if (load(c) != 0) GTEST_SKIP() << c.file << " absent or unreadable";
        ASSERT_EQ(setc("P", 0, 0, 1.0), 0);
        for (const auto& [name, n] : c.amounts) {
            int32_t k = 0, err = 0;
            TQINSC(name, static_cast<int64_t>(std::strlen(name)), &k, &err);
            ASSERT_EQ(err, 0) << name;
            ASSERT_EQ(setc("IA", 0, k, n), 0) << name;
        }
        int32_t err = 0;
        TQNOSC(&components, &err);
        ASSERT_EQ(err, 0);
    }

    Equilibrium at(double t) {
        Equilibrium e;
        EXPECT_EQ(setc("T", 0, 0, t), 0);
        int32_t ip = 0, ic = 0, err = 0;
        double vals[2] = {0.0, 0.0};
        TQCE(" ", 1, &ip, &ic, vals, &err);
        EXPECT_EQ(err, 0) << test_support::message_lines();
        e.g = getr("G", 0, 0);
        e.mu.assign(static_cast<std::size_t>(components) + 1, 0.0);
        for (int32_t k = 1; k <= components; ++k) e.mu[static_cast<std::size_t>(k)] = getr("MU", 0, k);
        return e;
    }

    // G of a stream holding the phase's constituent amounts at t.
    static double frozen_g(const PhaseState& p, double t) {
        const std::string name = "frozen";
        int32_t err = 0;
        TQSTRM(name.data(), static_cast<int64_t>(name.size()), &err);  // absent the first time
        double tp[2] = {t, 1.0};
        TQSTTP(name.data(), static_cast<int64_t>(name.size()), tp, &err);
        EXPECT_EQ(err, 0);
        for (std::size_t pc = 1; pc < p.n.size(); ++pc) {
            double a = p.n[pc];
            if (!(a > 0.0)) continue;
            int32_t phase = p.ph, constituent = static_cast<int32_t>(pc);
            TQSTCA(name.data(), static_cast<int64_t>(name.size()), &phase, &constituent, &a, &err);
            EXPECT_EQ(err, 0);
        }
        double v = 0.0;
        TQSTXP(name.data(), static_cast<int64_t>(name.size()), "G", 1, &v, &err);
        EXPECT_EQ(err, 0) << test_support::message_lines();
        return v;
    }
};

// Steps: 0.01 K for first derivatives, 3 K for second ones (G carries about
// ten significant digits, the potentials fewer).
constexpr double H1 = 1e-2, H2 = 3.0;

TEST_P(ThermalConsistency, SystemAndPhasePropertiesFollowG) {
    const Case& c = GetParam();
    const double t = c.t;
    const Equilibrium wide_low = at(t - H2), wide_high = at(t + H2), low = at(t - H1), high = at(t + H1);
    const Equilibrium mid = at(t);
    const double H = getr("H", 0, 0), S = getr("S", 0, 0), CP = getr("CP", 0, 0);
    const double s_fd = -(high.g - low.g) / (2 * H1);
    const double cp_fd = -t * (wide_high.g - 2 * mid.g + wide_low.g) / (H2 * H2);
    EXPECT_NEAR(S, s_fd, 1e-5 * std::fabs(s_fd) + 1e-3) << "system S";
    EXPECT_NEAR(H, mid.g + t * s_fd, 1e-5 * std::fabs(H) + 1.0) << "system H";
    EXPECT_NEAR(CP, cp_fd, 1e-3 * std::fabs(cp_fd) + 1e-2) << "system Cp";

    int32_t nph = 0, err = 0;
    TQNOP(&nph, &err);
    std::vector<PhaseState> present;
    for (int32_t ph = 1; ph <= nph; ++ph) {
        if (!(getr("A", ph, 0) > 1e-8)) continue;
        int32_t count = 0;
        TQNOPC(&ph, &count, &err);
        PhaseState p;
        p.ph = ph;
        p.name.assign(24, ' ');
        TQGNP(&ph, p.name.data(), static_cast<int64_t>(p.name.size()), &err);
        p.name.erase(p.name.find_last_not_of(' ') + 1);
        p.n.assign(static_cast<std::size_t>(std::max(count, 1)) + 1, 0.0);
        if (count <= 1) p.n[1] = getr("A", ph, 0);
        for (int32_t pc = 1; count > 1 && pc <= count; ++pc) p.n[static_cast<std::size_t>(pc)] = getr("A", ph, pc);
        p.b.assign(static_cast<std::size_t>(components) + 1, 0.0);
        for (int32_t k = 1; k <= components; ++k) p.b[static_cast<std::size_t>(k)] = getr("AP", ph, k);
        p.g = getr("G", ph, 0);
        p.h = getr("H", ph, 0);
        p.s = getr("S", ph, 0);
        p.cp = getr("CP", ph, 0);
        present.push_back(std::move(p));
    }
    ASSERT_FALSE(present.empty());
    double cp_sum = 0.0;
    for (const PhaseState& p : present) {
        double cp = 0.0;
        for (int32_t k = 1; k <= components; ++k) {
            const auto j = static_cast<std::size_t>(k);
            cp -= t * p.b[j] * (wide_high.mu[j] - 2 * mid.mu[j] + wide_low.mu[j]) / (H2 * H2);
        }
        EXPECT_NEAR(p.cp, cp, 1e-2 * std::fabs(cp) + 5e-2) << p.name << " Cp";
        cp_sum += p.cp;
    }
    EXPECT_NEAR(cp_sum, CP, 1e-9 * std::fabs(CP));

    // Streams and conditions set by TQSETC do not mix: start afresh.
    if (!c.streams) return;
    ASSERT_EQ(load(c), 0);
    for (const PhaseState& p : present) {
        const double g0 = frozen_g(p, t);
        const double ps = -(frozen_g(p, t + H1) - frozen_g(p, t - H1)) / (2 * H1);
        EXPECT_NEAR(p.g, g0, 1e-7 * std::fabs(g0)) << p.name << " G";
        EXPECT_NEAR(p.s, ps, 1e-5 * std::fabs(ps) + 1e-3) << p.name << " S";
        EXPECT_NEAR(p.h, g0 + t * ps, 1e-5 * std::fabs(p.h) + 1.0) << p.name << " H";
    }
}

const Case cases[] = {
    // Cations Zr+4, Fe+2, Cr+3: the internal equilibrium moves the site
    // number Q, and with it the formula of the scaled members.
    {"SUBI cations of two charges", "ZIRC_no_liq.dat", false, {{"Zr", 0.5}, {"O", 0.4}, {"Fe", 0.05}, {"Cr", 0.05}}, 2000},
    {"SUBI", "FeMnCaS-2.dat", false, {{"Fe", 0.7}, {"S", 0.3}, {"Mn", 0.05}}, 1400},
    {"SUBI scaled member", "CsTe-2.dat", false, {{"Cs", 1.0}, {"Te", 1.0}}, 1200},
    {"SUBG", "CuFeC-Kang.dat", false, {{"Fe", 0.9}, {"C", 0.05}, {"Cu", 0.05}}, 1650},
    {"SUBQ", "ClAlNa.dat", false, {{"Na", 1}, {"Al", 0.5}, {"Cl", 2.5}}, 800},
    {"IDMX gas", "HO.dat", false, {{"H", 2}, {"O", 1}}, 1000},
    {"RKMP and SUBL", "AlMg-Liang.dat", false, {{"Al", 0.9}, {"Mg", 0.1}}, 800},
    {"QKTO", "NobleMetals-Kaye.dat", false, {{"Mo", 4.3}, {"Ru", 4.5}}, 2250},
    {"SUBLM", "ZrH-Dupin.dat", false, {{"Zr", 1.0}, {"H", 0.1}}, 600},
    {"SUBM", "ZrFeKClNaFOLi.dat", false, {{"Li", 0.1}, {"Na", 0.4}, {"F", 1.6}, {"Fe", 0.3}, {"K", 0.2}}, 1000},
    {"QUAS", "quasichem_quas.dat", true, {{"A", 1}, {"B", 1}}, 800},
    {"QUSL", "quasichem_qusl.dat", true, {{"X", 1}, {"Y", 1}}, 800},
    {"SUBS", "subs_target.dat", true, {{"A", 2}, {"B", 1}}, 1200, false},
    {"GAYE", "cell_model.dat", true, {{"A", 1}, {"B", 0.5}, {"O", 0.8}, {"S", 0.7}}, 1000},
};

INSTANTIATE_TEST_SUITE_P(Files, ThermalConsistency, ::testing::ValuesIn(cases), [](const auto& info) {
    std::string n = info.param.what;
    for (char& ch : n)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

}  // namespace
