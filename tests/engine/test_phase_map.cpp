// Temperature targets and one-dimensional temperature maps against the phase
// boundaries of the independent program (reference/transitions.json, 1 atm).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calculation/calculation.hpp"
#include "calculation/calculation_control.hpp"
#include "minimiser/minimiser.hpp"
#include "exported_guard.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

std::string trimmed(std::string_view v) {
    while (!v.empty() && v.back() == ' ') v.remove_suffix(1);
    while (!v.empty() && v.front() == ' ') v.remove_prefix(1);
    return std::string(v);
}

int32_t set_condition(const char* option, int32_t ip, int32_t ic, double value) {
    int32_t numcon = 0;
    int32_t err = 0;
    TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &ip, &ic, &value, &numcon, &err);
    return err;
}

int32_t component(const std::string& name) {
    int32_t index = 0;
    int32_t err = 0;
    TQINSC(name.c_str(), static_cast<int64_t>(name.size()), &index, &err);
    EXPECT_EQ(err, 0) << name;
    return index;
}

int32_t phase_named(std::string_view name) {
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p)
        if (trimmed(PHASE_NAMES(p).view()) == name) return p;
    return 0;
}

// Any instance of the phase (miscibility-gap copies count by base name).
// Loads the file and sets 1 atm (the pressure unit is bar) and the amounts.
bool load(const char* file, const std::vector<std::pair<std::string, double>>& amounts, double t) {
    if (test_support::load_datafile(file) != 0) return false;
    EXPECT_EQ(set_condition("T", 0, 0, t), 0);
    EXPECT_EQ(set_condition("P", 0, 0, 1.01325), 0);
    for (const auto& [element, n] : amounts) EXPECT_EQ(set_condition("IA", 0, component(element), n), 0);
    return true;
}

struct FormationCase {
    const char* file;
    std::vector<std::pair<std::string, double>> amounts;
    const char* phase;
    double estimate;   // K, below the boundary
    double reference;  // K, the reference's bisection (0.01 K)
};

// Boundaries where a phase forms on heating, on files whose equilibria agree
// with the reference (CsI-Pham.dat at Cs:I = 2:1, away from its faulty window
// at 1:1). The reference brackets each boundary to 0.01 K; the search stops
// on a residual of about 1e-9 in the phase's stability, which is far finer.
const std::vector<FormationCase>& formation_cases() {
    static const std::vector<FormationCase> cases = {
        {"AlMg-Liang.dat", {{"Al", 0.5}, {"Mg", 0.5}}, "LIQUID", 700.0, 729.9961},
        {"AlMg-Liang.dat", {{"Al", 0.5}, {"Mg", 0.5}}, "GAS", 1400.0, 1449.5195},
        {"CsI-Pham.dat", {{"Cs", 2.0}, {"I", 1.0}}, "gas_ideal", 940.0, 970.9961},
    };
    return cases;
}

TEST(PhaseMapTarget, TemperatureWherePhaseForms) {
    for (const FormationCase& k : formation_cases()) {
        SCOPED_TRACE(std::string(k.file) + " " + k.phase);
        if (!load(k.file, k.amounts, k.estimate)) GTEST_SKIP() << k.file << " absent";
        const int32_t p = phase_named(k.phase);
        ASSERT_NE(p, 0);
        ASSERT_EQ(set_condition("A", p - PHASE_INDEX_OFFSET, 0, 0.0), 0);
        int32_t ip = 0, ic = 0, err = 0;
        double vals[2] = {k.estimate, 0.0};
        TQCE("T", 1, &ip, &ic, vals, &err);
        ASSERT_EQ(err, 0);
        EXPECT_NEAR(CURRENT_TEMPERATURE, k.reference, 0.05);
        std::printf("  %s %s forms at %.4f K (reference %.4f K)\n", k.file, k.phase, CURRENT_TEMPERATURE,
                    k.reference);
    }
}

// ---------------------------------------------------------------------------
// Temperature maps over every pair of the reference's transitions.

// The phases present after the last calculation, by base name (a
// miscibility-gap copy "HCPN#2" counts as "HCPN"), sorted.
std::vector<std::string> present_set() {
    std::vector<std::string> out;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        if ((PHASE_PRESENT(p) & 1) == 0) continue;
        std::string n = trimmed(PHASE_NAMES(p).view());
        if (const auto h = n.find('#'); h != std::string::npos) n.erase(h);
        out.push_back(n);
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Boundaries of one TQMAP walk, in walk order; the error code of the call
// that ended it (0 when the walk completed).
int32_t walk_map(const char* first, const char* next, double from, double to, std::vector<double>& found,
                 int32_t ip = 0, int32_t ic = 0, const char* listing = nullptr) {
    int32_t err = 0, icont = 0;
    double vals[2] = {from, to};
    auto call = [&](const char* opt) {
        if (listing != nullptr)
            TQMAPL(opt, static_cast<int64_t>(std::strlen(opt)), &ip, &ic, vals, &icont, &err);
        else
            TQMAP(opt, static_cast<int64_t>(std::strlen(opt)), &ip, &ic, vals, &icont, &err);
    };
    call(first);
    if (err != 0) return err;
    call(next);
    for (int32_t calls = 0; err == 0 && icont != 0 && calls < 100; ++calls) {
        call(next);
        if (err == 0) {
            switch (TARGET_VARIABLE) {
                case 1: found.push_back(CURRENT_PRESSURE); break;
                case 3: found.push_back(CURRENT_TEMPERATURE); break;
                default: found.push_back(SEARCH_VALUE); break;
            }
        }
    }
    return err;
}

double plain_equilibrium_at(double t) {
    EXPECT_EQ(set_condition("T", 0, 0, t), 0);
    int32_t ip = 0, ic = 0, err = 0;
    double vals[2] = {0.0, 0.0};
    TQCE(" ", 1, &ip, &ic, vals, &err);
    return err;
}

// Where the map's boundary stands off the reference's by more than 0.05 K:
// the reference switches late or early there. Evidence: single equilibria
// just below and above the map's value hold the map's phase sets, and at the
// middle of the disputed interval the map's set, as an equilibrium restricted
// to its phases, has the lower Gibbs energy (check-transitions of the refcheck
// tools, dG = G(map set) - G(reference set)).
struct AcceptedOffset {
    const char* pair;
    double reference;  // K
    double engine;     // K, the map's value (pinned to 0.05 K)
    const char* evidence;
};
const AcceptedOffset accepted_offsets[] = {
    {"NobleMetals_MoPdRuTc", 1228.7930, 1228.8565, "FCCN leaves; at 1228.825 K dG -7.7e-6 J"},
    {"NobleMetals_MoPdRuTc", 1340.9023, 1340.7712, "second HCPN forms; at 1340.837 K dG -7.9e-6 J"},
    {"NobleMetals_MoPdRuTc", 1416.9336, 1416.8437, "BCCN forms; at 1416.889 K dG -1.3e-4 J"},
    {"NobleMetals_MoPdRuTc", 1875.7852, 1876.8370, "second HCPN leaves; at 1876.311 K dG -5.5e-5 J"},
    {"NobleMetals_MoPdRuTc", 2130.7773, 2130.9032, "second HCPN leaves; at 2130.840 K dG -3.4e-3 J"},
    {"ZrH_Zr1_H0.1", 807.6445, 806.4228, "ZRH2_DELTA for BCC_A2; at 807.034 K dG -0.94 J (reference tolerance 47 K)"},
    {"ZrH_Zr1_H0.1", 1027.3398, 1028.5516, "ZRH leaves; at 1027.946 K dG -0.013 J"},
    {"AlMg_Al0.5_Mg0.5", 523.0820, 523.2382, "ALMG_BETA for ALMG_EPS; at 523.160 K dG -0.0055 J"},
    {"CuFeC_Fe0.96_C0.04", 1010.8320, 1010.9157, "BCC_A2 for FCC_A1; at 1010.874 K dG -0.19 J"},
    {"CuFeC_Fe0.96_C0.04", 1625.7461, 1625.5703, "Liquid forms; at 1625.658 K dG -9.8e-5 J"},
    {"ZIRC_Zr0.9_O0.1", 1456.5664, 1456.4687, "BCC_A2 forms; at 1456.518 K dG -9.5e-6 J"},
    {"ZIRC_Zr0.9_O0.1", 2068.6367, 2069.0030, "HCP_A3 leaves; at 2068.820 K dG -6.8e-5 J"},
    {"ternaryMisc_Ru0.3_Pd0.7", 1135.0977, 1135.5786, "second BCCN leaves; at 1135.338 K dG -2.9e-4 J"},
    {"CsTe1_Cs0.8_Te0.2", 301.4648, 301.3300, "BCC_A2 for IONIC_LIQUID; at 301.397 K dG -0.19 J"},
    {"CsTe1_Cs0.8_Te0.2", 1008.5977, 990.4034, "GAS forms; at 999.501 K dG -23.4 J (reference tolerance 20 K)"},
    {"ClAlNa_Na1_Al1_Cl4", 1571.4570, 1571.5823, "MSsoln leaves; at 1571.520 K dG -3.7e-4 J"},
};

TEST(PhaseMapTemperature, FindsEveryReferenceTransition) {
    const auto ref = test_support::load_reference("transitions.json");
    if (!ref) GTEST_SKIP() << "reference/transitions.json absent";
    const test_support::Json* pairs = ref->find("pairs");
    ASSERT_NE(pairs, nullptr);
    int32_t checked = 0;
    for (const test_support::Json& pair : pairs->items) {
        const std::string id = pair.find("id")->text;
        SCOPED_TRACE(id);
        std::vector<std::pair<std::string, double>> amounts;
        for (const auto& [element, n] : pair.find("amounts_mol")->members) amounts.emplace_back(element, n.number);
        const double lo = pair.find("T_interval_K")->items[0].number;
        const double hi = pair.find("T_interval_K")->items[1].number;
        if (!load(pair.find("data_file")->text.c_str(), amounts, lo)) GTEST_SKIP() << "shared data-files absent";
        // A map starts after a calculation that ended well.
        ASSERT_EQ(plain_equilibrium_at(lo), 0);
        std::vector<double> found;
        const int32_t err = walk_map("TF", "TN", lo, hi, found);
        EXPECT_EQ(err, 0);
        // Two boundaries closer than 0.01 K are one exchange of phases.
        std::vector<double> merged;
        std::sort(found.begin(), found.end());
        for (double t : found)
            if (merged.empty() || t - merged.back() >= 0.01) merged.push_back(t);
        std::vector<bool> used(merged.size(), false);
        for (const test_support::Json& tr : pair.find("expected_phase_map")->find("transitions")->items) {
            const double t_ref = tr.find("T_K")->number;
            double want = t_ref;
            for (const AcceptedOffset& a : accepted_offsets)
                if (id == a.pair && std::fabs(a.reference - t_ref) < 1e-3) want = a.engine;
            size_t best = merged.size();
            for (size_t i = 0; i < merged.size(); ++i)
                if (!used[i] && (best == merged.size() || std::fabs(merged[i] - want) < std::fabs(merged[best] - want)))
                    best = i;
            const bool hit = best < merged.size() && std::fabs(merged[best] - want) <= 0.05;
            EXPECT_TRUE(hit) << "expected " << t_ref << " K (map value sought " << want << " K), nearest found "
                             << (best < merged.size() ? merged[best] : -1.0);
            if (hit) used[best] = true;
            ++checked;
        }
        // No boundary beyond those of the reference.
        for (size_t i = 0; i < merged.size(); ++i) EXPECT_TRUE(used[i]) << "extra boundary at " << merged[i] << " K";
    }
    std::printf("  %d reference boundaries checked\n", checked);
}

// Each located boundary of a map separates two different equilibria: plain
// calculations just below and just above it hold different phase sets, and
// the map's own set at the boundary is their union.
TEST(PhaseMapTemperature, BoundariesSeparateDifferentEquilibria) {
    struct Case {
        const char* file;
        std::vector<std::pair<std::string, double>> amounts;
        double from, to;
        size_t boundaries;
    };
    const std::vector<Case> cases = {
        // ALMG_EPS is stable between 523 and 683 K; a walk from 500 K (and
        // one from 400 K) must see its window, not report its end as a start.
        {"AlMg-Liang.dat", {{"Al", 0.6}, {"Mg", 0.4}}, 400.0, 1200.0, 4},
        {"AlMg-Liang.dat", {{"Al", 0.6}, {"Mg", 0.4}}, 500.0, 1200.0, 4},
        // The liquid leaves 22 K after the gas forms.
        {"CsI-Pham.dat", {{"Cs", 1.0}, {"I", 1.0}}, 1700.0, 1900.0, 2},
        // Walks downwards, ending where the liquid freezes to the end
        // point's compound (they once went on past it and failed).
        {"CsI-Pham.dat", {{"Cs", 1.0}, {"I", 1.0}}, 1900.0, 1700.0, 2},
        {"CsI-Pham.dat", {{"Cs", 1.0}, {"I", 1.0}}, 3000.0, 300.0, 3},
        {"ClAlNa.dat", {{"Na", 1.0}, {"Al", 1.0}, {"Cl", 4.0}}, 3000.0, 300.0, 3},
        // Upwards from NaAlCl4 alone: one phase for three components, the
        // composition on the NaCl-AlCl3 join. MSsoln melts congruently at
        // 429.85 K; the gas forms at 1046.55 K.
        {"ClAlNa.dat", {{"Na", 1.0}, {"Al", 1.0}, {"Cl", 4.0}}, 400.0, 1200.0, 2},
        // The liquid forms at 2120.6 K; a second HCPN copy exists only from
        // 2126.45 to 2130.90 K, inside one 100 K step of the walk, where the
        // present HCPN jumps from one branch of its gap to the other.
        // Both directions; the HCPN leaves at 2350.2 K.
        {"NobleMetals-Kaye.dat", {{"Mo", 0.25}, {"Pd", 0.25}, {"Ru", 0.25}, {"Tc", 0.25}}, 2000.0, 2400.0, 4},
        {"NobleMetals-Kaye.dat", {{"Mo", 0.25}, {"Pd", 0.25}, {"Ru", 0.25}, {"Tc", 0.25}}, 2400.0, 2000.0, 4},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.file) + " from " + std::to_string(k.from));
        if (!load(k.file, k.amounts, k.from)) GTEST_SKIP() << k.file << " absent";
        ASSERT_EQ(plain_equilibrium_at(k.from), 0);
        std::vector<double> found;
        ASSERT_EQ(walk_map("TF", "TN", k.from, k.to, found), 0);
        ASSERT_EQ(found.size(), k.boundaries);
        for (double t : found) {
            ASSERT_EQ(plain_equilibrium_at(t - 0.01), 0);
            const auto below = present_set();
            ASSERT_EQ(plain_equilibrium_at(t + 0.01), 0);
            EXPECT_NE(below, present_set()) << "no change at " << t << " K";
        }
    }
}

// A pressure map (ln P walk) on CO.dat at 1000 K: graphite forms as the
// pressure rises (C + CO2 = 2 CO moves left); upwards and downwards give the
// same boundary, which plain equilibria confirm.
TEST(PhaseMapPressure, GraphiteFormsAsThePressureRises) {
    if (!load("CO.dat", {{"C", 1.0}, {"O", 1.2}}, 1000.0)) GTEST_SKIP() << "CO.dat absent";
    ASSERT_EQ(plain_equilibrium_at(1000.0), 0);
    std::vector<double> up, down;
    ASSERT_EQ(walk_map("PF", "PN", 0.01, 10.0, up), 0);
    ASSERT_EQ(walk_map("PF", "PN", 10.0, 0.01, down), 0);
    ASSERT_EQ(up.size(), 1u);
    ASSERT_EQ(down.size(), 1u);
    EXPECT_NEAR(up[0], down[0], 1e-6 * up[0]);
    const int32_t graphite = phase_named("C_Graphite(s)");
    for (const double f : {1.0 - 1e-5, 1.0 + 1e-5}) {
        ASSERT_EQ(set_condition("P", 0, 0, up[0] * f), 0);
        ASSERT_EQ(plain_equilibrium_at(1000.0), 0);
        EXPECT_EQ((PHASE_PRESENT(graphite) & 1) != 0, f > 1.0) << "P " << up[0] * f;
    }
}

// An amount map (the walk in ALPHA between two incoming amounts of O2 in the
// gas) on CO.dat with 1 mol C at 1000 K: graphite is used up when O2 reaches
// the boundary amount, which plain equilibria with that amount confirm.
TEST(PhaseMapAmount, GraphiteIsUsedUpAsOxygenIsAdded) {
    if (test_support::load_datafile("CO.dat") != 0) GTEST_SKIP() << "CO.dat absent";
    ASSERT_EQ(set_condition("T", 0, 0, 1000.0), 0);
    ASSERT_EQ(set_condition("P", 0, 0, 1.01325), 0);
    ASSERT_EQ(set_condition("IA", 0, component("C"), 1.0), 0);
    ASSERT_EQ(plain_equilibrium_at(1000.0), 0);
    int32_t gas = 1, o2 = 0, err = 0;
    TQINPC("O2", 2, &gas, &o2, &err);
    ASSERT_EQ(err, 0);
    std::vector<double> found;
    ASSERT_EQ(walk_map("IAF", "IAN", 0.5, 0.7, found, gas, o2), 0);
    ASSERT_EQ(found.size(), 1u);
    // The amount at the boundary, as the results report it.
    double amount = 0.0;
    int32_t ip = gas, ic = o2;
    TQGETR("IA", 2, &ip, &ic, &amount, &err);
    ASSERT_EQ(err, 0);
    EXPECT_GT(amount, 0.6);
    EXPECT_LT(amount, 0.7);
    const int32_t graphite = phase_named("C_Graphite(s)");
    for (const double f : {1.0 - 1e-5, 1.0 + 1e-5}) {
        ASSERT_EQ(set_condition("IA", gas, o2, amount * f), 0);
        ASSERT_EQ(plain_equilibrium_at(1000.0), 0);
        EXPECT_EQ((PHASE_PRESENT(graphite) & 1) != 0, f < 1.0) << "O2 " << amount * f;
    }
}

// TQMAPL lists the start point, the end point and every boundary as result
// tables on the LIST unit, the same boundaries as TQMAP.
TEST(PhaseMapListing, ListsEveryPointOfTheWalk) {
    if (!load("CsI-Pham.dat", {{"Cs", 1.0}, {"I", 1.0}}, 800.0)) GTEST_SKIP() << "CsI-Pham.dat absent";
    ASSERT_EQ(plain_equilibrium_at(800.0), 0);
    std::vector<double> plain;
    ASSERT_EQ(walk_map("TF", "TN", 800.0, 1900.0, plain), 0);
    ASSERT_EQ(plain.size(), 3u);

    const std::string path = ::testing::TempDir() + "phase_map_listing.txt";
    int32_t unit = 46, err = 0;
    TQOPEN(path.c_str(), static_cast<int64_t>(path.size()), &unit, &err);
    ASSERT_EQ(err, 0);
    TQCIO("LIST", 4, &unit, &err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(plain_equilibrium_at(800.0), 0);
    std::vector<double> listed;
    const int32_t map_err = walk_map("TF", "TN", 800.0, 1900.0, listed, 0, 0, "listing");
    int32_t six = 6;
    TQCIO("LIST", 4, &six, &err);
    TQCLOS(&unit, &err);
    ASSERT_EQ(map_err, 0);
    ASSERT_EQ(listed.size(), plain.size());
    for (size_t i = 0; i < listed.size(); ++i) EXPECT_DOUBLE_EQ(listed[i], plain[i]);

    // One table per point: each names its temperature on a "T =" line (a
    // boundary's with a footnote mark before it).
    const std::string text = test_support::read_file(path);
    std::vector<double> temperatures;
    size_t line = 0;
    while (line < text.size()) {
        size_t end = text.find('\n', line);
        if (end == std::string::npos) end = text.size();
        const size_t at = text.find_first_not_of(" *", line);
        if (at < end && text.compare(at, 4, "T = ") == 0) temperatures.push_back(std::strtod(text.c_str() + at + 4, nullptr));
        line = end + 1;
    }
    ASSERT_EQ(temperatures.size(), 2 + listed.size()) << text.substr(0, 2000);
    EXPECT_NEAR(temperatures[0], 800.0, 1e-6);
    EXPECT_NEAR(temperatures[1], 1900.0, 1e-6);
    for (size_t i = 0; i < listed.size(); ++i) EXPECT_NEAR(temperatures[2 + i], listed[i], 0.01);
}

}  // namespace
