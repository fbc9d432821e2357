// Pair and quadruplet quasichemical models: the equilibrium pair
// distribution of QUAS phases, and the excess terms of SUBG/SUBQ liquids
// (derivatives against finite differences of the integral).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "models/excess.hpp"
#include "models/models.hpp"
#include "models/pair_quasichemical.hpp"
#include "models/quadruplet_model.hpp"
#include "exported_guard.hpp"
#include "properties/standard_state.hpp"
#include "test_support.hpp"

using namespace thermocore;

namespace {

std::string clean(std::string_view s) {
    std::string out(s);
    while (!out.empty() && (out.back() == ' ' || out.back() == '\0')) out.pop_back();
    size_t b = 0;
    while (b < out.size() && out[b] == ' ') ++b;
    return out.substr(b);
}


void set_temperature(double T) {
    GAS_CONSTANT = test_support::PEER_R;
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
    CURRENT_PRESSURE = EVAL_PRESSURE = 1.01325;
    CURRENT_RT = test_support::PEER_R * T;
    EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
}

int32_t phase_with_code(const char* code) {
    for (int32_t p = 1; p <= NUM_SOLUTION_PHASES; ++p)
        if (MODEL_CODE(p).view() == code) return p;
    return 0;
}

// ---------------------------------------------------------------------------
// Pair model (QUAS, computed pairs) on a three-constituent phase with A and B
// present (Z = 1 and 2).

struct PairCase {
    double xA;
    bool with_excess;
};

class PairDistribution : public ::testing::TestWithParam<PairCase> {};

// Runs the model at x_A; returns false (and skips) when a routine it needs is
// not written yet.
bool run_pair_model(int32_t p, double xA, int32_t mode) {
    const int32_t a = PHASE_FIRST(p), b = a + 1;
    for (int32_t i = a; i <= PHASE_END(p); ++i) MOLE_FRACTION(i) = CHEMICAL_POTENTIAL(i) = 0.0;
    MOLE_FRACTION(a) = xA;
    MOLE_FRACTION(b) = 1.0 - xA;
    COMPUTE_QUASICHEMICAL_PAIRS(p, mode);
    return true;
}

TEST_P(PairDistribution, SatisfiesMassBalanceAndQuasichemicalCondition) {
    ASSERT_EQ(test_support::load_test_file("quasichem_quas.dat"), 0);
    set_temperature(1000.0);
    const int32_t p = phase_with_code(" QUAS ");
    ASSERT_GT(p, 0);
    ASSERT_GE(PHASE_LAST_BASIC(p), PHASE_FIRST(p) + 1);
    if (!GetParam().with_excess) EXCESS_LAST(p) = EXCESS_FIRST(p) - 1;
    const double xA = GetParam().xA;
    run_pair_model(p, xA, 1);
    ASSERT_EQ(PAIR_VARIABLE_COUNT, 2);
    const int32_t a = PHASE_FIRST(p), b = a + 1;
    const double ZA = CONSTITUENT_CHARGE(a), ZB = CONSTITUENT_CHARGE(b);
    const double YA = ZA * xA / (ZA * xA + ZB * (1.0 - xA)), YB = 1.0 - YA;
    // Pairs: 1 = (A,B), 2 = (A,A), 3 = (B,B).
    const double nab = PAIR_AMOUNT(1), naa = PAIR_AMOUNT(2), nbb = PAIR_AMOUNT(3);
    EXPECT_NEAR(nab + naa + nbb, 0.5, 1e-12);
    EXPECT_NEAR(2 * naa + nab, YA, 1e-10);
    EXPECT_NEAR(2 * nbb + nab, YB, 1e-10);
    // ln n_ab + g0_ab - (ln n_aa + ln 2 + ln n_bb + ln 2)/2 = 0 at equilibrium.
    const double g_ab = PAIR_LOG_TERM(1);
    EXPECT_NEAR(nab * nab, 4.0 * naa * nbb * std::exp(-2.0 * g_ab), 1e-9 * nab * nab);
    if (!GetParam().with_excess) {
        // No pair energy: the ends mix at random and the potentials are ideal.
        EXPECT_NEAR(2 * naa, YA * YA, 1e-10);
        EXPECT_NEAR(CHEMICAL_POTENTIAL(a), std::log(xA), 1e-9);
        EXPECT_NEAR(CHEMICAL_POTENTIAL(b), std::log(1.0 - xA), 1e-9);
    } else {
        EXPECT_NE(g_ab, 0.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Compositions, PairDistribution,
                         ::testing::Values(PairCase{0.5, false}, PairCase{0.05, false}, PairCase{0.9, false},
                                           PairCase{0.5, true}, PairCase{0.2, true}, PairCase{0.97, true}));

// Gibbs-Duhem: sum_i x_i dmu_i = 0 along a composition change.
TEST(PairModel, PotentialsObeyGibbsDuhem) {
    ASSERT_EQ(test_support::load_test_file("quasichem_quas.dat"), 0);
    set_temperature(1000.0);
    const int32_t p = phase_with_code(" QUAS ");
    ASSERT_GT(p, 0);
    const int32_t a = PHASE_FIRST(p), b = a + 1;
    for (double xA : {0.15, 0.5, 0.8}) {
        const double h = 1e-5;
        double mu_plus[2], mu_minus[2];
        run_pair_model(p, xA + h, 1);
        mu_plus[0] = CHEMICAL_POTENTIAL(a), mu_plus[1] = CHEMICAL_POTENTIAL(b);
        run_pair_model(p, xA - h, 1);
        mu_minus[0] = CHEMICAL_POTENTIAL(a), mu_minus[1] = CHEMICAL_POTENTIAL(b);
        const double dA = (mu_plus[0] - mu_minus[0]) / (2 * h), dB = (mu_plus[1] - mu_minus[1]) / (2 * h);
        EXPECT_NEAR(xA * dA + (1.0 - xA) * dB, 0.0, 1e-5 * (std::fabs(dA) + std::fabs(dB))) << "x_A=" << xA;
    }
}

// A single constituent present: no distribution, the potential is ln x.
TEST(PairModel, SingleConstituentGetsIdealTerm) {
    ASSERT_EQ(test_support::load_test_file("quasichem_quas.dat"), 0);
    set_temperature(1000.0);
    const int32_t p = phase_with_code(" QUAS ");
    ASSERT_GT(p, 0);
    const int32_t a = PHASE_FIRST(p), b = a + 1;
    for (int32_t i = a; i <= PHASE_END(p); ++i) MOLE_FRACTION(i) = CHEMICAL_POTENTIAL(i) = 0.0;
    MOLE_FRACTION(a) = 1.0;
    COMPUTE_QUASICHEMICAL_PAIRS(p, 1);
    EXPECT_EQ(PAIR_VARIABLE_COUNT, 1);
    EXPECT_DOUBLE_EQ(CHEMICAL_POTENTIAL(a), 0.0);
    EXPECT_DOUBLE_EQ(CHEMICAL_POTENTIAL(b), 0.0);
}

// Every path (QUAS with computed or given pairs, QSOL with its closing) in
// every mode leaves finite potentials, and stays inside its tables.
struct PathCase {
    const char* file;
    const char* code;
    int32_t mode;
};

class PairModelPaths : public ::testing::TestWithParam<PathCase> {};

TEST_P(PairModelPaths, GiveFinitePotentials) {
    const PathCase c = GetParam();
    ASSERT_EQ(test_support::load_test_file(c.file), 0);
    set_temperature(1000.0);
    const int32_t p = phase_with_code(c.code);
    ASSERT_GT(p, 0);
    const int32_t first = PHASE_FIRST(p), last_basic = PHASE_LAST_BASIC(p), end = PHASE_END(p);
    const bool given = c.mode > 2 && std::string(c.code) == " QUAS ";
    // A given pair species of fraction 0 keeps what stood in its potential.
    constexpr double untouched = 123.0;
    for (int32_t i = first; i <= end; ++i) {
        MOLE_FRACTION(i) = i <= last_basic ? 1.0 / (last_basic - first + 1) : 0.0;
        SPECIES_AMOUNT(i) = MOLE_FRACTION(i);
        CHEMICAL_POTENTIAL(i) = i <= last_basic ? 0.0 : untouched;
    }
    if (given) {
        MOLE_FRACTION(last_basic + 1) = 0.2;
        for (int32_t i = first; i <= last_basic; ++i) MOLE_FRACTION(i) *= 0.8;
    }
    PHASE_AMOUNT(p) = 1.0;
    COMPUTE_QUASICHEMICAL_PAIRS(p, c.mode);
    for (int32_t i = first; i <= last_basic; ++i) EXPECT_TRUE(std::isfinite(CHEMICAL_POTENTIAL(i))) << i;
    if (given) {
        EXPECT_NE(CHEMICAL_POTENTIAL(last_basic + 1), untouched);
        for (int32_t j = last_basic + 2; j <= end; ++j) EXPECT_EQ(CHEMICAL_POTENTIAL(j), untouched) << j;
    }
}

INSTANTIATE_TEST_SUITE_P(FilesAndModes, PairModelPaths,
                         ::testing::Values(PathCase{"quasichem_quas.dat", " QUAS ", 1},
                                           PathCase{"quasichem_quas.dat", " QUAS ", 3},
                                           PathCase{"quasichem_quas.dat", " QUAS ", 4},
                                           PathCase{"quasichem_qsol.dat", " QSOL ", 1},
                                           PathCase{"quasichem_qsol.dat", " QSOL ", 3},
                                           PathCase{"quasichem_qsol.dat", " QSOL ", 4}));

// ---------------------------------------------------------------------------
// Quadruplet model on the liquids of the shared data-files.

// Pair fractions of the end members from the quadruplet fractions.
void fill_pair_fractions(int32_t p) {
    for (int32_t k = PHASE_FIRST(p); k <= PHASE_END(p); ++k) PAIR_FRACTION_WORK(k) = 0.0;
    for (int32_t q = PHASE_FIRST(p); q <= PHASE_END(p); ++q)
        for (int32_t n = 1; n <= 4; ++n) PAIR_FRACTION_WORK(QUADRUPLET_MEMBER_SPECIES(q, n)) += 0.25 * MOLE_FRACTION(q);
}

double quadruplet_excess(int32_t p) {
    fill_pair_fractions(p);
    for (int32_t k = PHASE_FIRST(p); k <= PHASE_END(p); ++k) EXCESS_PARTIAL(k) = 0.0;
    EXCESS_INTEGRAL = 0.0;
    COMPUTE_QUADRUPLET_MODEL(p);
    return EXCESS_INTEGRAL;
}

int32_t find_species(int32_t p, const std::string& name) {
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        if (clean(SPECIES_NAMES(i).view().substr(0, 28)) == name || clean(PAIR_NAMES(i).view()) == name) return i;
    return 0;
}

class QuadrupletExcess : public ::testing::TestWithParam<const char*> {};

// At every reference composition of the file's quadruplet liquid, the
// partials equal the derivatives of the integral (fractions taken one by one
// as independent variables).
TEST_P(QuadrupletExcess, PartialsMatchFiniteDifferences) {
    const auto ref = test_support::load_reference("equilibria.json");
    if (!ref) GTEST_SKIP() << "no reference results";
    const std::string file = GetParam();
    ASSERT_EQ(test_support::load_datafile(file), 0);
    int cases = 0;
    double largest_integral = 0.0;
    for (const auto& c : ref->items) {
        if (c.find("data_file")->text != file) continue;
        for (const auto& ph : c.find("results")->find("stable_phases")->items) {
            const auto* model = ph.find("model");
            if (!model || (model->text != "SUBG" && model->text != "SUBQ")) continue;
            double T = c.find("temperature")->number;
            if (c.find("temperature_unit")->text == "C") T += 273.15;
            set_temperature(T);
            // Copies of a repeated phase name are stored as NAME#1, NAME#2, ...
            const std::string name = ph.find("name")->text;
            int32_t p = 0;
            for (const std::string& want : {name, name + "#1"})
                for (int32_t q = 1; q <= NUM_SOLUTION_PHASES && p == 0; ++q)
                    if (PHASE_FIRST(q) > 0 && clean(PHASE_NAMES(q).view()) == want) p = q;
            ASSERT_GT(p, 0);
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) MOLE_FRACTION(i) = 0.0;
            for (const auto& [name, v] : ph.find("species_mole_fractions")->members) {
                const int32_t i = find_species(p, name);
                ASSERT_GT(i, 0) << name;
                MOLE_FRACTION(i) = v.number;
            }
            PHASE_AMOUNT(p) = ph.find("moles")->number;
            // One full evaluation sets the site-fraction tables the terms read.
            COMPUTE_PHASE_POTENTIALS(p, 3);
            const double G = quadruplet_excess(p);
            largest_integral = std::max(largest_integral, std::fabs(G));
            std::vector<double> partial(static_cast<size_t>(PHASE_END(p) - PHASE_FIRST(p) + 1));
            for (int32_t k = PHASE_FIRST(p); k <= PHASE_END(p); ++k)
                partial[static_cast<size_t>(k - PHASE_FIRST(p))] = EXCESS_PARTIAL(k);
            for (int32_t k = PHASE_FIRST(p); k <= PHASE_END(p); ++k) {
                const double x = MOLE_FRACTION(k);
                if (!(x > 0.0)) continue;
                const double h = 1e-4 * x;
                MOLE_FRACTION(k) = x + h;
                const double up = quadruplet_excess(p);
                MOLE_FRACTION(k) = x - h;
                const double down = quadruplet_excess(p);
                MOLE_FRACTION(k) = x;
                const double fd = (up - down) / (2 * h);
                const double got = partial[static_cast<size_t>(k - PHASE_FIRST(p))];
                EXPECT_NEAR(got, fd, 1e-6 * (1.0 + std::fabs(fd)))
                    << file << " T=" << T << " species " << clean(PAIR_NAMES(k).view());
            }
            ++cases;
        }
    }
    EXPECT_GT(cases, 0);
    EXPECT_GT(largest_integral, 1e-3) << "no excess term was evaluated";
}

INSTANTIATE_TEST_SUITE_P(Liquids, QuadrupletExcess, ::testing::Values("ClAlNa.dat", "CuFeC-Kang.dat"),
                         [](const auto& info) {
                             std::string s = info.param;
                             s.erase(std::remove_if(s.begin(), s.end(), [](char ch) { return !std::isalnum(ch); }),
                                     s.end());
                             return s;
                         });

// The terms of a quadruplet liquid taken together give what they give one at
// a time: group sums taken over from an earlier term with the same classes
// must be that term's own. Edited classes check that a term whose classes
// differ from its predecessor's gets its own sums.
struct TermSplitCase {
    const char* name;
    int edited_term;  // 0: none; else the n-th term of the phase gets one class changed
};

class QuadrupletTermsOneByOne : public ::testing::TestWithParam<TermSplitCase> {};

TEST_P(QuadrupletTermsOneByOne, SumOfSingleTermsEqualsAllTerms) {
    const std::string file = test_support::shared_dir + "/data/ClAlNa.dat";
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "no shared data-file " << file;
    ASSERT_EQ(test_support::load_datafile("ClAlNa.dat"), 0);
    set_temperature(1000.0);
    const int32_t p = phase_with_code(" SUBQ ");
    ASSERT_GT(p, 0);
    const int32_t first = PHASE_FIRST(p), end = PHASE_END(p);
    const int32_t t_first = EXCESS_FIRST(p), t_last = EXCESS_LAST(p);
    ASSERT_GE(t_last - t_first, 3);
    if (GetParam().edited_term > 0) {
        const int32_t t = t_first + GetParam().edited_term - 1;
        for (int32_t j = first; j <= EXTRAPOLATION_CLASS_LAST(p); ++j)
            if (EXTRAPOLATION_CLASS(j, t) == 4) {
                EXTRAPOLATION_CLASS(j, t) = 0;
                break;
            }
    }
    for (int32_t i = first; i <= end; ++i) MOLE_FRACTION(i) = (1.0 + 0.1 * (i - first)) / (end - first + 1);
    PHASE_AMOUNT(p) = 1.0;
    COMPUTE_PHASE_POTENTIALS(p, 3);

    const double all = quadruplet_excess(p);
    std::vector<double> all_partials;
    for (int32_t k = first; k <= end; ++k) all_partials.push_back(EXCESS_PARTIAL(k));
    double sum = 0.0;
    std::vector<double> sum_partials(all_partials.size(), 0.0);
    for (int32_t t = t_first; t <= t_last; ++t) {
        EXCESS_FIRST(p) = EXCESS_LAST(p) = t;
        sum += quadruplet_excess(p);
        for (int32_t k = first; k <= end; ++k) sum_partials[static_cast<size_t>(k - first)] += EXCESS_PARTIAL(k);
    }
    EXCESS_FIRST(p) = t_first;
    EXCESS_LAST(p) = t_last;
    ASSERT_GT(std::fabs(all), 1e-3);
    EXPECT_NEAR(all, sum, 1e-12 * std::fabs(all));
    for (size_t k = 0; k < all_partials.size(); ++k)
        EXPECT_NEAR(all_partials[k], sum_partials[k], 1e-12 * (1.0 + std::fabs(all_partials[k]))) << k;
}

INSTANTIATE_TEST_SUITE_P(ClassEdits, QuadrupletTermsOneByOne,
                         ::testing::Values(TermSplitCase{"AsRead", 0}, TermSplitCase{"SecondTermEdited", 2},
                                           TermSplitCase{"ThirdTermEdited", 3}),
                         [](const auto& info) { return std::string(info.param.name); });

// Handing a value to an end member: the end member gets all of it, a
// quadruplet mixing on one sublattice half, one mixing on both a quarter.
TEST(QuadrupletModel, HandedValueFollowsPairFractionDerivatives) {
    ASSERT_EQ(test_support::load_datafile("ClAlNa.dat"), 0);
    const int32_t p = phase_with_code(" SUBQ ");
    ASSERT_GT(p, 0);
    for (int32_t k = PHASE_FIRST(p); k <= PHASE_END(p); ++k) EXCESS_PARTIAL(k) = 0.0;
    const int32_t e = PHASE_FIRST(p);
    ADD_QUADRUPLET_PARTIAL(e, 1.0);
    int checked = 0;
    for (int32_t q = PHASE_FIRST(p); q <= PHASE_END(p); ++q) {
        int listings = 0;
        for (int32_t n = 1; n <= 4; ++n) listings += QUADRUPLET_MEMBER_SPECIES(q, n) == e;
        EXPECT_DOUBLE_EQ(EXCESS_PARTIAL(q), 0.25 * listings) << clean(PAIR_NAMES(q).view());
        checked += listings > 0;
    }
    EXPECT_GE(checked, 3);
}

}  // namespace
