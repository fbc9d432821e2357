// The evaluation of an equilibrium's results: system Cp, H, S, G (against an
// independent program and against finite differences of whole equilibria),
// the per-phase sums, component amounts per phase, the reported property
// changes, the pressure step and the magnetic lines of the phase notes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "calculation/calculation.hpp"
#include "calculation/evaluation.hpp"
#include "calculation/listings.hpp"
#include "calculation/stream_properties.hpp"
#include "minimiser/minimiser.hpp"
#include "minimiser/services.hpp"
#include "models/models.hpp"
#include "plain_minimisation.hpp"
#include "test_support.hpp"
#include "unitio/unitio.hpp"

using namespace thermocore;

namespace {

void set_condition(const char* option, int32_t component, double value) {
    int32_t indexp = 0;
    int32_t indexc = component;
    int32_t numcon = 0;
    int32_t err = 0;
    TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &indexp, &indexc, &value, &numcon,
           &err);
    ASSERT_EQ(err, 0) << option;
}

using Amounts = std::vector<std::pair<std::string, double>>;

struct Totals {
    double cp, h, s, g;
};

// One equilibrium and its evaluation on the loaded file; false when it
// failed (reported).
bool equilibrium(double t_kelvin, double p_atm, const Amounts& amounts) {
    GAS_CONSTANT = test_support::PEER_R;
    set_condition("T", 0, t_kelvin);
    set_condition("P", 0, p_atm * 1.01325);
    for (const auto& [element, amount] : amounts) {
        int32_t index = 0;
        int32_t err = 0;
        TQINSC(element.c_str(), static_cast<int64_t>(element.size()), &index, &err);
        EXPECT_EQ(err, 0) << element;
        set_condition("IA", index, amount);
    }
    test_support::prepare_plain_minimisation();
    TARGET_INDEX = 0;
    PREPARE_AND_MINIMISE(1);
    EXPECT_LE(CALCULATION_STATE, 0);
    return CALCULATION_STATE <= 0;
}

Totals totals() { return {SYSTEM_PROPERTY(1), SYSTEM_PROPERTY(2), SYSTEM_PROPERTY(3), SYSTEM_PROPERTY(4)}; }

double case_temperature(const test_support::Json& c) {
    double t = c.find("temperature")->number;
    if (c.find("temperature_unit")->text == "C") t += 273.15;
    return t;
}

Amounts case_amounts(const test_support::Json& c) {
    Amounts amounts;
    for (const auto& [element, amount] : c.find("amounts")->members) amounts.emplace_back(element, amount.number);
    return amounts;
}

// Per-phase contributions add up to the system's, and the component amounts
// in the phases add up to what was put in.
void check_phase_sums(const Amounts& amounts) {
    const double rt = CURRENT_RT;
    for (int32_t k = 1; k <= 5; ++k) {
        double sum = 0.0, scale = 0.0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            if (!(PHASE_AMOUNT(p) > 0.0)) continue;
            const double v = PHASE_PROPERTY(p, k) * rt * PHASE_AMOUNT(p);
            sum += v;
            scale += std::fabs(v);
            if (k == 5) {
                EXPECT_NEAR(PHASE_VOLUME(p), v, 1e-9 * std::fabs(v)) << "phase " << p;
            }
        }
        for (int32_t i = FIRST_PURE_SPECIES; i <= NUM_SPECIES; ++i) {
            if (!(SPECIES_AMOUNT(i) > 0.0)) continue;
            const double v = SPECIES_PROPERTY(i, k) * rt * SPECIES_AMOUNT(i);
            sum += v;
            scale += std::fabs(v);
        }
        EXPECT_NEAR(sum, SYSTEM_PROPERTY(k), 1e-9 * scale + 1e-12) << "property " << k;
    }
    EXPECT_EQ(TOTAL_VOLUME, SYSTEM_PROPERTY(5));

    // Masses of the phases present (absent ones keep older values).
    double mass = 0.0;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        const bool present =
            p <= NUM_SOLUTION_PHASES ? PHASE_AMOUNT(p) > 0.0 : SPECIES_AMOUNT(PURE_PHASE_SPECIES(p)) > 0.0;
        if (present) mass += PHASE_MASS(p);
    }
    EXPECT_NEAR(mass, TOTAL_MASS, 1e-9 * TOTAL_MASS);

    for (const auto& [element, amount] : amounts) {
        int32_t k = 0;
        int32_t err = 0;
        TQINSC(element.c_str(), static_cast<int64_t>(element.size()), &k, &err);
        double in_phases = 0.0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p)
            if (PHASE_AMOUNT(p) > 0.0) in_phases += PHASE_COMPONENT_AMOUNT(p, k);
        for (int32_t i = FIRST_PURE_SPECIES; i <= NUM_SPECIES; ++i)
            if (SPECIES_AMOUNT(i) > 0.0) in_phases += STOICHIOMETRY(i, k) * SPECIES_AMOUNT(i);
        EXPECT_NEAR(in_phases, amount, 1e-7 * std::max(1.0, amount)) << element;
    }
    for (int32_t p = NUM_SOLUTION_PHASES + 1; p <= LAST_PHASE_INDEX; ++p) {
        if (SPECIES_AMOUNT(PURE_PHASE_SPECIES(p)) > 0.0) {
            EXPECT_EQ(SPECIES_ACTIVITY(PURE_PHASE_SPECIES(p)), 1.0);
        }
    }
}

void run_file(const std::string& file) {
    auto ref = test_support::load_reference("equilibria.json");
    if (!ref) GTEST_SKIP() << "reference results absent";
    int32_t cases = 0;
    for (const auto& c : ref->items) {
        if (c.find("data_file")->text != file) continue;
        const std::string id = c.find("id")->text;
        SCOPED_TRACE(file + " " + id);
        ASSERT_EQ(test_support::load_datafile(file), 0);
        const Amounts amounts = case_amounts(c);
        const double t = case_temperature(c);
        if (!equilibrium(t, c.find("pressure")->number, amounts)) continue;
        ++cases;
        const auto& res = *c.find("results");
        const double g = res.find("integral_gibbs_energy_J")->number;
        if (id == "sweep:ClAlNa:c1:T1000") {
            // The reference returns liquid NaCl below its melting point
            // (about 1073.80 K); the solid is about 1.9 kJ lower.
            EXPECT_LT(SYSTEM_PROPERTY(4), g - 1.0);
            check_phase_sums(amounts);
            continue;
        }
        const double s = res.find("entropy_J_per_K")->number;
        const double h = res.find("enthalpy_J")->number;
        EXPECT_NEAR(SYSTEM_PROPERTY(4), g, 1e-6 * std::fabs(g));
        // Where the reference's Cp disagrees with its own 5 K differences its
        // G is not smooth on the scale of its differences, and its S and H
        // are off too (ZrH-Dupin Zr1 H0.1 at 2000 K, NobleMetals at 2500 K:
        // the values here agree with whole equilibria at T -/+ 0.25 K, see
        // EvaluationDerivatives). Elsewhere S and H agree closely and Cp
        // within the 5 % the reference vouches for.
        const auto* smooth = res.find("heat_capacity_agrees_with_5K_fd_within_5pct");
        if (smooth != nullptr && smooth->kind == test_support::Json::Bool && smooth->number != 0.0) {
            const double scale_s = 1e-5 * std::fabs(s) + 1e-6 * std::fabs(g) / t;
            EXPECT_NEAR(SYSTEM_PROPERTY(3), s, scale_s);
            EXPECT_NEAR(SYSTEM_PROPERTY(2), h, 1e-6 * std::fabs(g) + t * scale_s);
            const double cp = res.find("heat_capacity_J_per_K")->number;
            EXPECT_NEAR(SYSTEM_PROPERTY(1), cp, 0.05 * std::fabs(cp));
        }
        check_phase_sums(amounts);
    }
    if (cases == 0) GTEST_SKIP() << "no reference case for " << file;
}

// Files with an ideal gas and pure phases (CO, HO, WAuArO-1), magnetic
// solution phases (NobleMetals), sublattice phases (AlMg, ZrH), pair and
// quadruplet liquids (CuFeC, ClAlNa, CsI).
const char* const files[] = {"CO.dat",         "HO.dat",        "WAuArO-1.dat",         "AlMg-Liang.dat",
                             "ZrH-Dupin.dat",  "NobleMetals-Kaye.dat", "CuFeC-Kang.dat", "ClAlNa.dat",
                             "CsI-Pham.dat"};

std::string test_name(const ::testing::TestParamInfo<const char*>& info) {
    std::string n = info.param;
    n = n.substr(0, n.find('.'));
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

class EvaluationReference : public ::testing::TestWithParam<const char*> {};

TEST_P(EvaluationReference, SystemPropertiesPhaseSumsAndComponentAmounts) { run_file(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Files, EvaluationReference, ::testing::ValuesIn(files), test_name);

// Independent of the reference: S = -dG/dT and H = G + T S from whole
// equilibria at T -/+ 0.25 K, and Cp = dH/dT where the phase set does not
// change in between; every reference case of each file.
class EvaluationDerivatives : public ::testing::TestWithParam<const char*> {};

// ZrH-Dupin.dat, Zr1 H2 at 1000 K: G is not smooth within -/+ 0.25 K. The
// reference's own S from 0.25 K and 5 K differences disagree (105.971 and
// 105.957 J/K) and its Cp (135 J/K) is half its differences' (280 J/K);
// its S and H from partial properties agree with the ones here to 1e-8.
const char* const not_smooth[] = {"sweep:ZrH-Dupin:c2:T1000"};

TEST_P(EvaluationDerivatives, EntropyEnthalpyAndHeatCapacityMatchWholeEquilibria) {
    auto ref = test_support::load_reference("equilibria.json");
    if (!ref) GTEST_SKIP() << "reference results absent";
    const std::string file = GetParam();
    int32_t cases = 0;
    for (const auto& c : ref->items) {
        if (c.find("data_file")->text != file) continue;
        const std::string id = c.find("id")->text;
        SCOPED_TRACE(file + " " + id);
        if (std::find(std::begin(not_smooth), std::end(not_smooth), id) != std::end(not_smooth)) continue;
        ASSERT_EQ(test_support::load_datafile(file), 0);
        const Amounts amounts = case_amounts(c);
        const double t = case_temperature(c);
        const double p = c.find("pressure")->number;
        auto present = [] {
            std::vector<int32_t> v;
            for (int32_t q = FIRST_PHASE_INDEX; q <= LAST_PHASE_INDEX; ++q) v.push_back(PHASE_PRESENT(q) & 1);
            return v;
        };
        ASSERT_TRUE(equilibrium(t - 0.25, p, amounts));
        const Totals lo = totals();
        const auto set_lo = present();
        ASSERT_TRUE(equilibrium(t + 0.25, p, amounts));
        const Totals hi = totals();
        const auto set_hi = present();
        ASSERT_TRUE(equilibrium(t, p, amounts));
        const Totals at = totals();
        const double s_fd = -(hi.g - lo.g) / 0.5;
        const double tol_s = 1e-5 * std::fabs(s_fd) + 1e-8 * std::fabs(at.g);
        EXPECT_NEAR(at.s, s_fd, tol_s);
        EXPECT_NEAR(at.h, at.g + t * s_fd, t * tol_s + 1e-6 * std::fabs(at.g));
        if (set_lo == set_hi) {
            const double cp_fd = (hi.h - lo.h) / 0.5;
            EXPECT_NEAR(at.cp, cp_fd, 1e-3 * std::fabs(cp_fd) + 1e-3);
        }
        ++cases;
    }
    if (cases == 0) GTEST_SKIP() << "no reference case for " << file;
}

INSTANTIATE_TEST_SUITE_P(Files, EvaluationDerivatives, ::testing::ValuesIn(files), test_name);

// The five reported properties after one CO.dat equilibrium: system values,
// a system-property target, stream changes that cancel, a phase target.
TEST(PropertyChange, SystemTargetStreamAndPhaseForms) {
    if (test_support::load_datafile("CO.dat") != 0) GTEST_SKIP() << "CO.dat absent";
    ASSERT_TRUE(equilibrium(1000.0, 1.0, {{"C", 1.0}, {"O", 1.5}}));
    ASSERT_GT(PHASE_AMOUNT(1), 0.0);
    const double rt = CURRENT_RT;
    const int32_t source = CONDITION_SOURCE;
    const double g_gas = PHASE_PROPERTY(1, 4) * rt * PHASE_AMOUNT(1);

    for (int32_t k = 1; k <= 5; ++k) EXPECT_EQ(PROPERTY_CHANGE(k), SYSTEM_PROPERTY(k));
    // The ideal gas alone: V = n R T / P (dm3 with P in bar: 100 J per bar dm3).
    const double v_ideal = PHASE_AMOUNT(1) * rt / (CURRENT_PRESSURE * 100.0);
    EXPECT_NEAR(PHASE_VOLUME(1), v_ideal, 1e-6 * v_ideal);
    EXPECT_NEAR(TOTAL_VOLUME, v_ideal, 1e-6 * v_ideal);

    TARGET_KIND = 2;
    TARGET_VALUE = 123.0;
    EVALUATE_RESULTS();
    EXPECT_EQ(PROPERTY_CHANGE(2), 123.0);
    EXPECT_EQ(PROPERTY_CHANGE(4), SYSTEM_PROPERTY(4));

    // Streams whose properties equal the result within 1e-9 (Cp 1e-7).
    CONDITION_SOURCE = 1;
    TARGET_KIND = 0;
    for (int32_t k = 1; k <= 5; ++k) INCOMING_PROPERTY(k) = SYSTEM_PROPERTY(k) * (1.0 + 1e-11);
    EVALUATE_RESULTS();
    for (int32_t k = 1; k <= 5; ++k) EXPECT_EQ(PROPERTY_CHANGE(k), 0.0) << k;
    INCOMING_PROPERTY(4) = SYSTEM_PROPERTY(4) - 10.0;
    EVALUATE_RESULTS();
    EXPECT_NEAR(PROPERTY_CHANGE(4), 10.0, 1e-6);

    // G of phase 1 (the gas) as the target: the gas's five totals.
    CONDITION_SOURCE = 2;
    TARGET_KIND = 14;
    TARGET_INDEX = 0;
    TARGET_VALUE = -5.0;
    EVALUATE_RESULTS();
    EXPECT_NEAR(PROPERTY_CHANGE(2), PHASE_PROPERTY(1, 2) * rt * PHASE_AMOUNT(1), 1e-9 * std::fabs(g_gas));
    EXPECT_EQ(PROPERTY_CHANGE(4), -5.0);

    CONDITION_SOURCE = source;
    TARGET_KIND = 0;
    TARGET_VALUE = 0.0;
}

// The trial temperatures and pressures of the evaluation leave no trace: the
// state, the standard Gibbs energies and the potentials of the equilibrium
// are those it started from, so a second evaluation gives the same totals.
TEST(EvaluateResults, LeavesTheEquilibriumStateAsItFoundIt) {
    if (test_support::load_datafile("CO.dat") != 0) GTEST_SKIP() << "CO.dat absent";
    ASSERT_TRUE(equilibrium(300.0, 1.0, {{"C", 2.0}, {"O", 1.0}}));  // CO and graphite
    const double t = CURRENT_TEMPERATURE, p = CURRENT_PRESSURE, rt = CURRENT_RT;
    std::vector<double> g0, mu;
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
        g0.push_back(STANDARD_G(i));
        mu.push_back(CHEMICAL_POTENTIAL(i));
    }
    const Totals first = totals();
    EVALUATE_RESULTS();
    EXPECT_EQ(CURRENT_TEMPERATURE, t);
    EXPECT_EQ(CURRENT_PRESSURE, p);
    EXPECT_EQ(CURRENT_RT, rt);
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
        EXPECT_EQ(STANDARD_G(i), g0[static_cast<std::size_t>(i - 1)]) << i;
        EXPECT_EQ(CHEMICAL_POTENTIAL(i), mu[static_cast<std::size_t>(i - 1)]) << i;
    }
    const Totals second = totals();
    EXPECT_EQ(second.g, first.g);
    EXPECT_EQ(second.h, first.h);
    EXPECT_EQ(second.cp, first.cp);
}

TEST(PressureStep, HalfBelowTwentyTenBarsThenOnePercent) {
    struct Case {
        double p, step;
    };
    for (const Case c : {Case{1.0, 0.5}, Case{19.9, 9.95}, Case{20.0, 10.0}, Case{999.0, 10.0}, Case{1000.0, 10.0},
                         Case{5000.0, 50.0}})
        EXPECT_DOUBLE_EQ(PRESSURE_STEP(c.p), c.step) << c.p;
}

// Magnetic lines of a phase: Curie or Neel temperature in the temperature
// unit, then the moment; nothing when both values are 0.
TEST(PhaseNotes, MagneticLinesInTheTemperatureUnit) {
    if (test_support::load_datafile("NobleMetals-Kaye.dat") != 0) GTEST_SKIP() << "NobleMetals-Kaye.dat absent";
    ASSERT_GE(NUM_SOLUTION_PHASES, 2);
    const std::string path = ::testing::TempDir() + "evaluation_notes.txt";
    ASSERT_EQ(unitio::open_unit(43, path, unitio::FileStatus::Replace), 0);
    const char letter = UNIT_LABELS.TEMPERATURE_LETTER.at(1);
    PHASE_TC(2) = 0.0;
    PHASE_BETA(2) = 0.0;
    WRITE_PHASE_NOTES(2, 43);  // nothing
    PHASE_TC(2) = -80.0;
    PHASE_BETA(2) = 0.5;
    UNIT_LABELS.TEMPERATURE_LETTER.at(1) = 'C';
    WRITE_PHASE_NOTES(2, 43);
    PHASE_TC(2) = 1043.0;
    PHASE_BETA(2) = 2.2;
    UNIT_LABELS.TEMPERATURE_LETTER.at(1) = 'K';
    WRITE_PHASE_NOTES(2, 43);
    UNIT_LABELS.TEMPERATURE_LETTER.at(1) = letter;
    ASSERT_EQ(unitio::close_unit(43), 0);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        lines.push_back(l);
    }
    std::remove(path.c_str());
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(0, 23), "    Neel temperature = ");
    EXPECT_NE(lines[0].find("-193.15"), std::string::npos) << lines[0];
    EXPECT_EQ(lines[0].back(), 'C');
    EXPECT_EQ(lines[1].substr(0, 34), "    Average magnetic moment/atom =");
    EXPECT_NE(lines[1].find("0.5"), std::string::npos) << lines[1];
    EXPECT_EQ(lines[2].substr(0, 24), "    Curie temperature = ");
    EXPECT_NE(lines[2].find("1043"), std::string::npos) << lines[2];
    EXPECT_EQ(lines[2].back(), 'K');
    EXPECT_NE(lines[3].find("2.2"), std::string::npos) << lines[3];
}

}  // namespace

// An absent solution phase that the calculation still considers gets its
// partial properties at the fractions the minimiser left for it, the ones at
// which its activity was found: column 4 of every constituent equals mu/RT
// recomputed by the phase model at MOLE_FRACTION. Phases whose results are
// re-expressed in other formula units (site-scaled, SUBS, SUBI, pair and
// site models) carry other fractions afterwards and are left out, and so are
// sublattice phases, whose potentials the model forms from site fractions
// (an absent magnetic sublattice phase of CuFeC-Kang still differs by up to
// 0.12 RT from a recomputation at its MOLE_FRACTION: not settled here).
bool reported_as_evaluated(int32_t p) {
    const std::string code(MODEL_CODE(p).view());
    return PHASE_FLAGS(p, 1) != 1 && (PHASE_FLAGS(p, 4) & 1) == 0 && (PHASE_FLAGS(p, 3) & 1) == 0 &&
           code != " SUBS " && code != " SUBI " && code.substr(0, 3) != " QU";
}

TEST_P(EvaluationReference, AbsentPhasePotentialsBelongToTheirFractions) {
    const std::string file = GetParam();
    auto ref = test_support::load_reference("equilibria.json");
    if (!ref) GTEST_SKIP() << "reference results absent";
    int32_t checked = 0;
    for (const auto& c : ref->items) {
        if (c.find("data_file")->text != file) continue;
        const std::string id = c.find("id")->text;
        SCOPED_TRACE(file + " " + id);
        ASSERT_EQ(test_support::load_datafile(file), 0);
        if (!equilibrium(case_temperature(c), c.find("pressure")->number, case_amounts(c))) continue;
        std::vector<double> kept(static_cast<std::size_t>(NUM_SPECIES) + 1);
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) kept[static_cast<std::size_t>(i)] = CHEMICAL_POTENTIAL(i);
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            if (PHASE_AMOUNT(p) > 0.0 || PHASE_CALC_STATUS(p) <= 0 || !reported_as_evaluated(p)) continue;
            COMPUTE_PHASE_POTENTIALS(p, 2);
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) {
                const double mu = CHEMICAL_POTENTIAL(i);
                EXPECT_NEAR(SPECIES_PROPERTY(i, 4), mu, 1e-9 * std::max(1.0, std::fabs(mu)))
                    << "phase " << p << " constituent " << i << " fraction " << MOLE_FRACTION(i);
                ++checked;
            }
        }
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) CHEMICAL_POTENTIAL(i) = kept[static_cast<std::size_t>(i)];
    }
    if (checked == 0) GTEST_SKIP() << "no absent phase in the cases of " << file;
}
