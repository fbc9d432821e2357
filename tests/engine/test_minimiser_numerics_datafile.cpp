// Activities of a real solution phase at given potentials: the activity
// search and the composition search of the stability test against the
// definition A = sum x_i exp(sum_j pi_j a_ij - mu_i).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "calculation/calculation.hpp"
#include "minimiser/assemblage.hpp"
#include "minimiser/minimiser.hpp"
#include "minimiser/numerics.hpp"
#include "models/models.hpp"
#include "exported_guard.hpp"
#include "properties/standard_state.hpp"
#include "test_support.hpp"

using namespace thermocore;

namespace {

constexpr double kT = 1200.0;

// pi.a_i - mu_i of row i at the present potentials (per RT).
double driving_force_of_row(int32_t i) {
    double s = -CHEMICAL_POTENTIAL(i);
    for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j) s += ELEMENT_POTENTIAL(j) * MINIMISER_STOICHIOMETRY(i, j);
    return s;
}

// Clears the conditions, sets T, P = 1 atm and the amounts of the elements
// named, and runs TQCE; the first error met, or 0.
int32_t equilibrium_through_tq(double t, std::initializer_list<std::pair<const char*, double>> amounts) {
    int32_t numcon = -2, err = 0, none = 0;
    TQREMC(&numcon, &err);
    auto set = [](const char* option, int32_t c, double v) {
        int32_t ip = 0, ic = c, n = 0, e = 0;
        TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &ip, &ic, &v, &n, &e);
        return e;
    };
    if (const int32_t e = set("T", 0, t)) return e;
    if (const int32_t e = set("P", 0, 1.0)) return e;
    for (const auto& [name, n] : amounts) {
        int32_t index = 0;
        TQINSC(name, static_cast<int64_t>(std::char_traits<char>::length(name)), &index, &err);
        if (err != 0) return err;
        if (const int32_t e = set("IA", index, n)) return e;
    }
    double vals[2] = {0.0, 0.0};
    TQCE(" ", 1, &none, &none, vals, &err);
    return err;
}

class PhaseActivity : public ::testing::Test {
protected:
    int32_t p = 0;  // a solution phase of at least two constituents

    virtual const char* datafile() const { return "WAuArO-1.dat"; }
    // The constituents that set the potentials, each made of one element.
    virtual int32_t last_setting_potentials(int32_t q) const { return PHASE_END(q); }

    void SetUp() override {
        const std::string file = datafile();
        if (test_support::load_datafile(file) != 0) GTEST_SKIP() << "data-file " << file << " not readable";
        CURRENT_TEMPERATURE = EVAL_TEMPERATURE = kT;
        CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
        CURRENT_RT = GAS_CONSTANT * kT;
        for (int32_t q = 1; q <= NUM_SOLUTION_PHASES; ++q) IONIC_STOICHIOMETRY_SCALE(q) = 1.0;
        EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
        for (int32_t q = FIRST_PHASE_INDEX; q <= NUM_SOLUTION_PHASES && p == 0; ++q) {
            if (PHASE_END(q) > PHASE_FIRST(q)) p = q;
        }
        if (p == 0) GTEST_SKIP() << "no solution phase of two constituents";
        NUM_MINIMISER_COMPONENTS = NUM_ELEMENTS;
        FIRST_FREE_COMPONENT = 1;  // no fixed potentials, as a run's set-up leaves it
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
            for (int32_t j = 1; j <= NUM_ELEMENTS; ++j) MINIMISER_STOICHIOMETRY(i, j) = MODEL_STOICHIOMETRY(i, j);
            SPECIES_CALC_STATUS(i) = 6;
            SORTED_ORDER(i) = i <= NUM_SOLUTION_CONSTITUENTS ? 7 : SPECIES_PURE_PHASE(i);
            SORT_INDEX(i) = i;
            SPECIES_AMOUNT(i) = 0.0;
            ESTIMATED_AMOUNT(i) = 1.0;
        }
        // Potentials at which each constituent's pure activity is of order
        // one: pi chosen so that pi.a_i - G0_i = c_i for the constituents
        // made of one element.
        for (int32_t j = 1; j <= NUM_ELEMENTS; ++j) ELEMENT_POTENTIAL(j) = 0.0;
        int32_t k = 0;
        for (int32_t i = PHASE_FIRST(p); i <= last_setting_potentials(p); ++i) {
            int32_t only = 0, count = 0;
            for (int32_t j = 1; j <= NUM_ELEMENTS; ++j) {
                if (MINIMISER_STOICHIOMETRY(i, j) != 0.0) {
                    ++count;
                    only = j;
                }
            }
            if (count != 1) GTEST_SKIP() << "constituent " << i << " is not made of one element";
            ELEMENT_POTENTIAL(only) = (STANDARD_G(i) + 0.3 + 0.2 * k++) / MINIMISER_STOICHIOMETRY(i, only);
        }
        PHASE_COPY_COUNT(p) = 0;
        TARGET_KIND = 0;
        TARGET_INDEX = 0;
    }

    // Sum x_i exp(pi.a_i - mu_i) at the phase's current fractions, and the
    // largest relative spread of exp(pi.a_i - mu_i) over the present
    // constituents (0 at the composition of largest activity).
    double definition(double& spread) {
        COMPUTE_PHASE_POTENTIALS(p, 3);
        double a = 0.0, lo = 1e300, hi = 0.0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            if (!(MOLE_FRACTION(i) > 0.0)) continue;
            const double s = driving_force_of_row(i);
            const double e = std::exp(s);
            a += MOLE_FRACTION(i) * e;
            lo = std::min(lo, e);
            hi = std::max(hi, e);
        }
        spread = hi / lo - 1.0;
        return a;
    }
};

TEST_F(PhaseActivity, ActivitySearchMeetsTheDefinition) {
    ASSEMBLAGE_LIST(1) = p;
    COMPUTE_PHASE_ACTIVITIES(1, 1, 2, NUM_MINIMISER_COMPONENTS);
    const double a = PHASE_ACTIVITY(p);
    ASSERT_GT(a, 1.0);
    EXPECT_NEAR(PHASE_LOG_ACTIVITY(p), std::log(a), 1e-12);
    double sum = 0.0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) sum += MOLE_FRACTION(i);
    EXPECT_NEAR(sum, 1.0, 1e-12);
    double spread = 0.0;
    EXPECT_NEAR(definition(spread), a, 1e-6 * a);
    EXPECT_LT(spread, 1e-6);
}

TEST_F(PhaseActivity, CompositionSearchOfTheStabilityTestAgrees) {
    // The phase as the only candidate (group B) of an empty assemblage that
    // determines every component.
    NUM_ASSEMBLAGE = 0;
    NUM_COMPONENT_ROWS = NUM_MINIMISER_COMPONENTS;
    LAST_UNKNOWN_INDEX = NUM_MINIMISER_COMPONENTS;
    FIRST_SOLUTION_ROW = NUM_MINIMISER_COMPONENTS + 1;
    ASSEMBLAGE_LIST(1) = p;
    CANDIDATE_FIRST_POSITION = 1;
    CANDIDATE_GROUP_A_END = 0;
    CANDIDATE_GROUP_B_END = CANDIDATE_GROUP_C_END = 1;
    PURE_PSEUDO_PHASE = NUM_SOLUTION_PHASES;  // no stoichiometric competitor
    CALCULATION_STATE = 1;
    CONVERGENCE_COUNT = 5;
    double potentials[MAX_COMPONENTS + 1];
    for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j) potentials[j] = ELEMENT_POTENTIAL(j);
    TEST_ASSEMBLAGE_CONVERGENCE();
    const double a = PHASE_ACTIVITY(p);
    ASSERT_GT(a, 1.0);
    EXPECT_NEAR(PHASE_LOG_ACTIVITY(p), std::log(a), 1e-12);
    EXPECT_EQ(STEP_CONTROL.STEP_SELECTED, p);
    EXPECT_EQ(CONVERGENCE_COUNT, 5);
    EXPECT_EQ(PHASE_AMOUNT(p), 0.0);
    for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j) {
        EXPECT_EQ(ELEMENT_POTENTIAL(j), potentials[j]) << "component " << j << " moved";
    }
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        EXPECT_EQ(SPECIES_AMOUNT(i), 0.0);
        // The fractions are those of the last evaluation, one step (of
        // relative size below 1e-7) behind the amounts.
        EXPECT_NEAR(MOLE_FRACTION(i), CONSTITUENT_ACTIVITY(i) / a, 1e-7 * MOLE_FRACTION(i));
    }
    double spread = 0.0;
    EXPECT_NEAR(definition(spread), a, 1e-5 * a);
    EXPECT_LT(spread, 1e-5);
}

TEST_F(PhaseActivity, OneSignedUndeterminedComponentFailsTheSearchThenCountsAsAbsent) {
    // The element of the phase's last constituent becomes the last component
    // and is left undetermined by an assemblage of the other components; the
    // candidate carries it with one sign only, so its search fails and its
    // activity is taken at the bounded potentials, where that component
    // (bounded by nothing) is absent.
    const int32_t M = NUM_MINIMISER_COMPONENTS, last = PHASE_END(p);
    int32_t e = 0;
    for (int32_t j = 1; j <= M; ++j) {
        if (MINIMISER_STOICHIOMETRY(last, j) != 0.0) e = j;
    }
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) std::swap(MINIMISER_STOICHIOMETRY(i, e), MINIMISER_STOICHIOMETRY(i, M));
    std::swap(ELEMENT_POTENTIAL(e), ELEMENT_POTENTIAL(M));
    for (int32_t i = NUM_SOLUTION_CONSTITUENTS + 1; i <= NUM_SPECIES; ++i) SPECIES_CALC_STATUS(i) = 5;
    NUM_ASSEMBLAGE = 0;
    NUM_FIXED_POTENTIALS = 0;
    NUM_COMPONENT_ROWS = M - 1;
    FIRST_SOLUTION_ROW = LAST_UNKNOWN_INDEX = M;
    ELEMENT_POTENTIAL(M) = 0.7;  // a phase variable of the assemblage
    ASSEMBLAGE_LIST(1) = p;
    CANDIDATE_FIRST_POSITION = 1;
    CANDIDATE_GROUP_A_END = 0;
    CANDIDATE_GROUP_B_END = CANDIDATE_GROUP_C_END = 1;
    CALCULATION_STATE = 1;
    TEST_ASSEMBLAGE_CONVERGENCE();
    EXPECT_EQ(ELEMENT_POTENTIAL(M), 1e-75);
    EXPECT_EQ(FIRST_FREE_COMPONENT, 1);
    EXPECT_EQ(LAST_UNKNOWN_INDEX, M);
    EXPECT_EQ(MOLE_FRACTION(last), 0.0);
    const double a = PHASE_ACTIVITY(p);
    ASSERT_GT(a, 1.0);
    EXPECT_NEAR(PHASE_LOG_ACTIVITY(p), std::log(a), 1e-12);
    EXPECT_EQ(STEP_CONTROL.STEP_SELECTED, p);
    double spread = 0.0;
    EXPECT_NEAR(definition(spread), a, 1e-6 * a);
    EXPECT_LT(spread, 1e-6);
}

// A Kohler/Toop phase of four metals whose excess terms curve more steeply
// than its ideal mixing: the passes of the search overshoot and the search
// ends by Newton's method on the fractions.
class SteepPhaseActivity : public PhaseActivity {
protected:
    const char* datafile() const override { return "ternaryMiscibility-Kaye.dat"; }

    // sum x_i (pi.a_i - mu_i) at fractions x of the phase: largest at the
    // composition of largest activity, where it is ln A.
    double driving_sum(const double* x) {
        for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) MOLE_FRACTION(i) = x[k];
        COMPUTE_PHASE_POTENTIALS(p, 3);
        double sum = 0.0;
        for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
            const double s = driving_force_of_row(i);
            sum += x[k] * s;
        }
        return sum;
    }

    // Searched from a cold start at the potentials shifted three ways, the
    // phase ends at the composition of largest activity.
    void search_ends_at_the_maximum() {
        for (const double shift : {0.0, 0.6, -0.4}) {
            SCOPED_TRACE(shift);
            for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j) ELEMENT_POTENTIAL(j) += shift;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) CONSTITUENT_ACTIVITY(i) = 0.0;  // cold start
            ASSEMBLAGE_LIST(1) = p;
            COMPUTE_PHASE_ACTIVITIES(1, 1, 2, NUM_MINIMISER_COMPONENTS);
            const double a = PHASE_ACTIVITY(p);
            ASSERT_GT(a, 0.0);
            EXPECT_EQ(PHASE_LOG_ACTIVITY(p), a > 1.0 ? std::log(a) : 0.0);
            // The search of a phase without instances stops at a relative change of 1e-7.
            double spread = 0.0;
            EXPECT_NEAR(definition(spread), a, 1e-6 * a);
            EXPECT_LT(spread, 1e-6);
            // Every move of 1e-4 between two constituents lowers the driving sum.
            const int32_t n = PHASE_END(p) - PHASE_FIRST(p) + 1;
            double x[16];
            ASSERT_LE(n, 16);
            for (int32_t k = 0; k < n; ++k) x[k] = MOLE_FRACTION(PHASE_FIRST(p) + k);
            const double top = driving_sum(x);
            EXPECT_NEAR(top, std::log(a), 1e-6);
            for (int32_t u = 0; u < n; ++u) {
                for (int32_t w = 0; w < n; ++w) {
                    if (u == w || x[w] < 1e-4) continue;
                    double y[16];
                    for (int32_t k = 0; k < n; ++k) y[k] = x[k];
                    y[u] += 1e-4;
                    y[w] -= 1e-4;
                    EXPECT_LT(driving_sum(y), top) << "towards constituent " << u + 1 << " from " << w + 1;
                }
            }
            for (int32_t k = 0; k < n; ++k) MOLE_FRACTION(PHASE_FIRST(p) + k) = x[k];
        }
    }
};

// The quadruplet liquid of CuFeC-Kang: the damped passes close in on its
// composition slowly and the search ends by Newton's method on its
// quadruplet fractions, the added quadruplets among them. The potentials are
// set by the quadruplets of one element.
class QuadrupletLiquidActivity : public SteepPhaseActivity {
protected:
    const char* datafile() const override { return "CuFeC-Kang.dat"; }
    int32_t last_setting_potentials(int32_t q) const override { return PHASE_LAST_BASIC(q); }

    void SetUp() override {
        SteepPhaseActivity::SetUp();
        if (IsSkipped()) return;
        ASSERT_TRUE(MODEL_CODE(p).begins_with(" SUBG"));
        ASSERT_GT(PHASE_END(p), PHASE_LAST_BASIC(p));  // the added quadruplets take part
    }
};

TEST_F(SteepPhaseActivity, SearchEndsAtTheMaximumOfTheActivity) { search_ends_at_the_maximum(); }
TEST_F(QuadrupletLiquidActivity, SearchEndsAtTheMaximumOfTheActivity) { search_ends_at_the_maximum(); }

// The BCC phase of ternaryMiscibility-Kaye listed twice (its third listing
// dropped) has a gap at 1500 K, Pd .05 Ru .3 Mo .65. Searched beside the
// present instance, the absent one reaches the other side of the gap from one
// of its restart starts. Starts that ran onto the present instance before are
// passed over only while that instance holds about the same composition.
class AbsentInstanceSearch : public ::testing::Test {
protected:
    int32_t p = 0, q = 0;        // the absent and the present instance
    std::vector<double> x1, x2;  // the present and the other side of the gap

    static std::string two_instance_file() {
        std::ifstream in(test_support::shared_dir + "/data/ternaryMiscibility-Kaye.dat");
        std::vector<std::string> lines;
        for (std::string l; std::getline(in, l);) {
            if (!l.empty() && l.back() == '\r') l.pop_back();
            lines.push_back(l);
        }
        // The header, the third BCCN listing (lines 141 to 206) and the first
        // species after it.
        if (lines.size() < 207 || lines[1] != "    4    4    0    4    4    4    8" || lines[140] != " BCCN" ||
            lines[206].rfind(" Mo_solid(s)", 0) != 0)
            return "";
        const auto path = std::filesystem::temp_directory_path() / "equilix_two_instance_gap.dat";
        std::ofstream out(path);
        for (size_t k = 0; k < lines.size(); ++k) {
            if (k >= 140 && k < 206) continue;
            out << (k == 1 ? std::string("    4    3    0    4    4    8") : lines[k]) << '\n';
        }
        return out ? path.string() : "";
    }

    void SetUp() override {
        const std::string file = two_instance_file();
        if (file.empty()) GTEST_SKIP() << "ternaryMiscibility-Kaye.dat absent or not as expected";
        ASSERT_EQ(test_support::load_text_file(file), 0);
        ASSERT_EQ(equilibrium_through_tq(1500.0, {{"Pd", 0.05}, {"Ru", 0.3}, {"Mo", 0.65}}), 0);
        for (int32_t r = FIRST_PHASE_INDEX; r <= NUM_SOLUTION_PHASES; ++r) {
            if (PHASE_COPY_COUNT(r) != 1 || !(PHASE_AMOUNT(r) > 0.0)) continue;
            (q == 0 ? q : p) = r;
        }
        ASSERT_TRUE(p != 0 && q != 0) << "no gap";
        for (int32_t k = 0; k <= PHASE_END(q) - PHASE_FIRST(q); ++k) {
            x1.push_back(MOLE_FRACTION(PHASE_FIRST(q) + k));
            x2.push_back(MOLE_FRACTION(PHASE_FIRST(p) + k));
        }
        ASSERT_GT(distance(p, x1), 0.05);
        // p absent, a candidate with every entered constituent taking part.
        PHASE_AMOUNT(p) = 0.0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            SPECIES_AMOUNT(i) = 0.0;
            SORTED_ORDER(i) = SPECIES_CALC_STATUS(i);
        }
        forget_search_outcomes();
    }

    static double distance(int32_t r, const std::vector<double>& x) {
        double d = 0.0;
        for (int32_t k = 0; k <= PHASE_END(r) - PHASE_FIRST(r); ++k)
            d = std::max(d, std::fabs(MOLE_FRACTION(PHASE_FIRST(r) + k) - x[static_cast<size_t>(k)]));
        return d;
    }

    // q holds composition x; p starts from it and is searched.
    void search_beside(const std::vector<double>& x) {
        for (int32_t k = 0; k <= PHASE_END(q) - PHASE_FIRST(q); ++k) {
            MOLE_FRACTION(PHASE_FIRST(q) + k) = x[static_cast<size_t>(k)];
            CONSTITUENT_ACTIVITY(PHASE_FIRST(p) + k) = x[static_cast<size_t>(k)];
        }
        PHASE_ACTIVITY(q) = 1.0;
        ASSEMBLAGE_LIST(1) = p;
        COMPUTE_PHASE_ACTIVITIES(1, 1, 2, NUM_MINIMISER_COMPONENTS);
    }
};

TEST_F(AbsentInstanceSearch, RestartsReachTheOtherSideWhereverThePresentOneMoves) {
    // The start led by Pd reaches the Pd-rich side, those led by Mo and Ru the
    // other. A start that ran onto the present instance at one side must run
    // again once the instance holds the other side (the start led by Pd ran
    // onto it at the Pd-rich side, and would be passed over back at x1).
    for (const auto* side : {&x1, &x2, &x1}) {
        search_beside(*side);
        EXPECT_LT(distance(p, side == &x1 ? x2 : x1), 1e-3);
    }
}

// The hcp solution of ZIRC-noSUBI.dat, (Cr,Zr,..)(O,Va)(H,Va), as a candidate
// far above saturation at potentials a Cr-O-Zr calculation at 300 K passes
// through (ln A about 39.7). Its Cr end members fall towards zero fraction,
// each pass by as much as the step limit lets them, while the O/Va fractions
// overshoot back and forth at that same limit: the search must see the swing
// and close in on the composition instead of running to its pass limit.
TEST(SublatticeCandidateSearch, FarAboveSaturationClosesInOnTheComposition) {
    if (test_support::load_datafile("ZIRC-noSUBI.dat") != 0) GTEST_SKIP() << "data-file ZIRC-noSUBI.dat not readable";
    int32_t p = 0;
    for (int32_t q = FIRST_PHASE_INDEX; q <= NUM_SOLUTION_PHASES && p == 0; ++q)
        if (std::string(PHASE_NAMES(q).view()).find(" HCP_A3 ") != std::string::npos ||
            PHASE_NAMES(q).view().substr(0, 7) == "HCP_A3 ")
            p = q;
    ASSERT_NE(p, 0);
    const double t = 300.0;
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = t;
    CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
    CURRENT_RT = GAS_CONSTANT * t;
    for (int32_t q = 1; q <= NUM_SOLUTION_PHASES; ++q) IONIC_STOICHIOMETRY_SCALE(q) = 1.0;
    EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    NUM_MINIMISER_COMPONENTS = NUM_ELEMENTS;
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
        for (int32_t j = 1; j <= NUM_ELEMENTS; ++j) MINIMISER_STOICHIOMETRY(i, j) = MODEL_STOICHIOMETRY(i, j);
        SPECIES_CALC_STATUS(i) = 6;
        SORTED_ORDER(i) = i <= NUM_SOLUTION_CONSTITUENTS ? 7 : SPECIES_PURE_PHASE(i);
        SPECIES_AMOUNT(i) = 0.0;
    }
    PHASE_COPY_COUNT(p) = 0;
    TARGET_KIND = 0;
    TARGET_INDEX = 0;
    // End members (Cr,Zr):(O,Va):Va, at offsets 1, 3, 25, 27 of the phase.
    const int32_t f = PHASE_FIRST(p);
    const int32_t cr_o = f + 1, cr = f + 3, zr_o = f + 25, zr = f + 27;
    auto only_element = [](int32_t i, int32_t skip) {
        for (int32_t j = 1; j <= NUM_ELEMENTS; ++j)
            if (j != skip && MINIMISER_STOICHIOMETRY(i, j) != 0.0) return j;
        return 0;
    };
    const int32_t e_cr = only_element(cr, 0), e_zr = only_element(zr, 0), e_o = only_element(zr_o, e_zr);
    ASSERT_TRUE(e_cr > 0 && e_zr > 0 && e_o > 0);
    for (int32_t j = 1; j <= NUM_ELEMENTS; ++j) ELEMENT_POTENTIAL(j) = 1e-75;  // absent
    ELEMENT_POTENTIAL(e_cr) = -8.207963825705203;
    ELEMENT_POTENTIAL(e_o) = -131.4873660060532;
    ELEMENT_POTENTIAL(e_zr) = -25.348541781079938;
    for (int32_t i = f; i <= PHASE_END(p); ++i) CONSTITUENT_ACTIVITY(i) = 0.0;
    CONSTITUENT_ACTIVITY(cr_o) = 2.1433303140152651e-61;
    CONSTITUENT_ACTIVITY(cr) = 7.7998480248041909e-4;
    CONSTITUENT_ACTIVITY(zr_o) = 0.60653065971263342;
    CONSTITUENT_ACTIVITY(zr) = 1.0910443732338984e-9;
    ASSEMBLAGE_LIST(1) = p;
    COMPUTE_PHASE_ACTIVITIES(1, 1, 2, NUM_MINIMISER_COMPONENTS);
    const double a = PHASE_ACTIVITY(p);
    ASSERT_GT(std::log(a), 30.0);
    EXPECT_NEAR(PHASE_LOG_ACTIVITY(p), std::log(a), 1e-12);
    EXPECT_NEAR(MOLE_FRACTION(zr_o) + MOLE_FRACTION(zr), 1.0, 1e-12);
    EXPECT_LT(MOLE_FRACTION(cr_o) + MOLE_FRACTION(cr), 1e-30);
    // At the composition of largest activity exp(pi.a_i - mu_i) is A for the
    // Zr end members that make up the phase.
    COMPUTE_PHASE_POTENTIALS(p, 3);
    for (const int32_t i : {zr_o, zr}) {
        const double s = driving_force_of_row(i);
        EXPECT_NEAR(s, std::log(a), 1e-6) << "end member at offset " << i - f;
    }
}

// NobleMetals-Kaye at 1973 K, Mo .3 Pd .4 Ru .3, ends in fcc and hcp, each
// listed twice and neither with a gap there. Runs the equilibrium, then for
// each absent instance beside its present one puts its activities at the
// present instance's fractions and searches it; `check` then sees the
// instance. Returns how many instances were searched.
template <class Check>
int32_t search_absent_instances_beside_present(Check check) {
    EXPECT_EQ(equilibrium_through_tq(1973.0, {{"Mo", 0.3}, {"Pd", 0.4}, {"Ru", 0.3}}), 0);
    int32_t searched = 0;
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        const int32_t q = PHASE_COPY(p, 1);
        if (PHASE_COPY_COUNT(p) != 1 || PHASE_AMOUNT(p) > 0.0 || !(PHASE_AMOUNT(q) > 0.0)) continue;
        SCOPED_TRACE(p);
        ++searched;
        const int32_t f = PHASE_FIRST(p), n = PHASE_END(p) - f + 1;
        for (int32_t k = 0; k < n; ++k) {
            SORTED_ORDER(f + k) = SPECIES_CALC_STATUS(f + k);
            CONSTITUENT_ACTIVITY(f + k) = MOLE_FRACTION(PHASE_FIRST(q) + k);
        }
        forget_search_outcomes();
        ASSEMBLAGE_LIST(1) = p;
        COMPUTE_PHASE_ACTIVITIES(1, 1, 2, NUM_MINIMISER_COMPONENTS);
        check(p, q, f, n);
    }
    return searched;
}

// Searched beside its present instance, an absent instance runs onto it and
// is restarted from the composition of equal fractions and from one led by
// each constituent; every restart climbs from fractions of 5e-4 and runs onto
// the present instance again, where the search ends.
TEST(AbsentInstanceWithoutGap, EveryRestartRunsOntoThePresentInstance) {
    if (test_support::load_datafile("NobleMetals-Kaye.dat") != 0) GTEST_SKIP() << "NobleMetals-Kaye.dat absent";
    const int32_t searched = search_absent_instances_beside_present([](int32_t p, int32_t q, int32_t f, int32_t n) {
        EXPECT_NEAR(PHASE_ACTIVITY(p), 1.0, 1e-6);
        EXPECT_EQ(PHASE_LOG_ACTIVITY(p), 0.0);
        const int32_t fq = PHASE_FIRST(q);
        for (int32_t k = 0; k < n; ++k) EXPECT_NEAR(MOLE_FRACTION(f + k), MOLE_FRACTION(fq + k), 1e-3) << k;
    });
    EXPECT_EQ(searched, 2) << "absent instances beside a present one";
}

// The same absent instances, each on its present one at activity 1, searched
// again as phases listed once from their end members and from each
// constituent leading: every start runs onto the present instance, the
// retest finds nothing and leaves each instance exactly as it held it.
TEST(AbsentInstanceWithoutGap, RetestFromEveryStartFindsNothing) {
    if (test_support::load_datafile("NobleMetals-Kaye.dat") != 0) GTEST_SKIP() << "NobleMetals-Kaye.dat absent";
    const int32_t searched = search_absent_instances_beside_present([](int32_t p, int32_t, int32_t f, int32_t n) {
        ASSERT_NEAR(PHASE_ACTIVITY(p), 1.0, 1e-6);
        const double activity = PHASE_ACTIVITY(p);
        std::vector<double> x(n), a(n);
        for (int32_t k = 0; k < n; ++k) {
            x[k] = MOLE_FRACTION(f + k);
            a[k] = CONSTITUENT_ACTIVITY(f + k);
        }
        EXPECT_FALSE(retest_from_end_members(1, 1, NUM_MINIMISER_COMPONENTS));
        EXPECT_EQ(PHASE_ACTIVITY(p), activity);
        EXPECT_EQ(PHASE_LOG_ACTIVITY(p), 0.0);
        for (int32_t k = 0; k < n; ++k) {
            EXPECT_EQ(MOLE_FRACTION(f + k), x[k]) << k;
            EXPECT_EQ(CONSTITUENT_ACTIVITY(f + k), a[k]) << k;
        }
    });
    EXPECT_EQ(searched, 2) << "absent instances beside a present one";
}

// A candidate searched again after the potentials moved a little starts from
// where its last search ended, close to its new composition. It must end
// where a search from the start values ends, at the fixed point where
// pi.a_i - mu_i is ln A for every free constituent. NobleMetals-Kaye at
// 1973 K: the liquid, listed once and absent.
TEST(CandidateSearchedAgain, EndsWhereASearchFromTheStartValuesEnds) {
    if (test_support::load_datafile("NobleMetals-Kaye.dat") != 0) GTEST_SKIP() << "NobleMetals-Kaye.dat absent";
    ASSERT_EQ(equilibrium_through_tq(1973.0, {{"Mo", 0.3}, {"Pd", 0.4}, {"Ru", 0.3}}), 0);
    int32_t p = 0;
    for (int32_t r = FIRST_PHASE_INDEX; r <= NUM_SOLUTION_PHASES && p == 0; ++r)
        if (PHASE_COPY_COUNT(r) == 0 && PHASE_END(r) > PHASE_FIRST(r) + 1 && PHASE_AMOUNT(r) == 0.0 &&
            MODEL_CODE(r).begins_with(" QKTO"))
            p = r;
    ASSERT_NE(p, 0) << "no absent liquid";
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
    for (int32_t i = f; i <= e; ++i) SORTED_ORDER(i) = SPECIES_CALC_STATUS(i);
    auto search = [&](bool from_start) {
        if (from_start)
            for (int32_t i = f; i <= e; ++i) CONSTITUENT_ACTIVITY(i) = 0.0;
        forget_search_outcomes();
        ASSEMBLAGE_LIST(1) = p;
        COMPUTE_PHASE_ACTIVITIES(1, 1, 2, NUM_MINIMISER_COMPONENTS);
    };
    search(true);
    ASSERT_GE(NUM_FREE_CONSTITUENTS, 2);
    for (const double shift : {0.002, -0.01, 0.03}) {
        SCOPED_TRACE(shift);
        ELEMENT_POTENTIAL(1) += shift;
        search(false);
        const double again = PHASE_ACTIVITY(p);
        std::vector<double> x(MOLE_FRACTION.ptr(f), MOLE_FRACTION.ptr(f) + (e - f + 1));
        search(true);
        EXPECT_NEAR(again, PHASE_ACTIVITY(p), 1e-7 * PHASE_ACTIVITY(p));
        for (int32_t i = f; i <= e; ++i) EXPECT_NEAR(x[i - f], MOLE_FRACTION(i), 1e-7) << "constituent " << i - f;
        // Where the search again ended, the fixed point.
        std::copy(x.begin(), x.end(), MOLE_FRACTION.ptr(f));
        COMPUTE_PHASE_POTENTIALS(p, 3);
        for (int32_t i = f; i <= e; ++i) {
            if (!(x[i - f] > 0.0)) continue;
            const double s = driving_force_of_row(i);
            EXPECT_NEAR(s, std::log(again), 1e-7) << "constituent " << i - f;
        }
    }
}

// The present RKMP liquid after an equilibrium (0 if none).
int32_t present_rkmp_liquid() {
    int32_t p = 0;
    for (int32_t r = FIRST_PHASE_INDEX; r <= NUM_SOLUTION_PHASES; ++r)
        if (MODEL_CODE(r).begins_with(" RKMP") && PHASE_AMOUNT(r) > 0.0) p = r;
    return p;
}

// The component of a row of one component (I2: that of I); the last one if
// the row holds several.
int32_t component_of_row(int32_t row) {
    int32_t c = 0;
    for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j)
        if (MINIMISER_STOICHIOMETRY(row, j) != 0.0) c = j;
    return c;
}

// CsI-Pham at 1600 K, Cs 2 I 1: the RKMP liquid (CS, CSI, I2) holds I2 as a
// trace of about 5e-18. Searched with CS and CSI held, at the potentials of
// the equilibrium and at others, its activities must leave I2 at its fixed
// point x exp(pi.a - mu) of the final fractions and CS : CSI as held: within
// a trace (the step taken whole) and out of one (the step limited pass by
// pass).
TEST(LoneTraceConstituent, SearchLeavesItAtItsFixedPoint) {
    if (test_support::load_datafile("CsI-Pham.dat") != 0) GTEST_SKIP() << "CsI-Pham.dat absent";
    ASSERT_EQ(equilibrium_through_tq(1600.0, {{"Cs", 2.0}, {"I", 1.0}}), 0);
    const int32_t p = present_rkmp_liquid();
    ASSERT_NE(p, 0) << "no liquid";
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p), trace = f + 2;
    ASSERT_EQ(e, trace);
    ASSERT_LT(MOLE_FRACTION(trace), 1e-15);
    const double held = MOLE_FRACTION(f) / MOLE_FRACTION(f + 1);
    const int32_t iodine = component_of_row(trace);
    ASSERT_NE(iodine, 0);
    const double mu_i = ELEMENT_POTENTIAL(iodine);
    // Offsets of the potential of I (per RT): I2's activity moves by twice.
    struct Move {
        double offset, miss;
    };
    for (const Move m : {Move{0.0, 1e-12}, Move{-5.0, 1e-12}, Move{5.0, 1e-12}, Move{12.0, 1e-6}}) {
        SCOPED_TRACE(m.offset);
        for (int32_t i = f; i <= e; ++i) {
            SPECIES_CALC_STATUS(i) = 7;
            SPECIES_AMOUNT(i) = i == trace ? 0.0 : 1.0;  // CS and CSI held
        }
        MOLE_FRACTION(f) = held / (1.0 + held);
        MOLE_FRACTION(f + 1) = 1.0 / (1.0 + held);
        MOLE_FRACTION(trace) = 0.0;
        ELEMENT_POTENTIAL(iodine) = mu_i + m.offset;
        ASSEMBLAGE_LIST(1) = p;
        COMPUTE_PHASE_ACTIVITIES(1, 1, 3, NUM_MINIMISER_COMPONENTS);
        const double x = MOLE_FRACTION(trace), d = CONSTITUENT_ACTIVITY(trace);
        ASSERT_GT(x, 0.0);
        EXPECT_NEAR(MOLE_FRACTION(f) / MOLE_FRACTION(f + 1), held, 1e-12 * held);
        COMPUTE_PHASE_POTENTIALS(p, 3);
        const double s = driving_force_of_row(trace);
        EXPECT_NEAR(x * std::exp(s), d, m.miss * d);
        if (m.offset == 12.0) {
            EXPECT_GT(x, 1e-9) << "out of the trace";
        }
    }
}

// CO at 1600 K, C 1 O 1: the ideal gas holds CO and CO2 as its basis.
// Searched as a phase of the assemblage with those two held and the others
// free, at the equilibrium's potentials and with that of O moved both ways
// (free constituents above their start cap, one just below 1 above it, far
// below the floor), by the full search and by the one that evaluates the free
// constituents alone: every free constituent ends at its fixed point x exp(pi.a - mu) of
// the final fractions, one below 1e-75 of the phase at zero, the held ratio
// kept and the fractions those of the activities.
TEST(IdealGasOfTheAssemblage, SearchLeavesEveryFreeConstituentAtItsFixedPoint) {
    if (test_support::load_datafile("CO.dat") != 0) GTEST_SKIP() << "CO.dat absent";
    ASSERT_EQ(equilibrium_through_tq(1600.0, {{"C", 1.0}, {"O", 1.0}}), 0);
    const int32_t p = 1, f = PHASE_FIRST(p), e = PHASE_END(p);
    ASSERT_TRUE(plain_ideal_mixture(p));
    ASSERT_GT(PHASE_AMOUNT(p), 0.0);
    // The two largest fractions are held.
    int32_t h1 = f, h2 = f + 1;
    for (int32_t i = f; i <= e; ++i) {
        if (MOLE_FRACTION(i) > MOLE_FRACTION(h1)) {
            h2 = h1;
            h1 = i;
        } else if (i != h1 && MOLE_FRACTION(i) > MOLE_FRACTION(h2)) {
            h2 = i;
        }
    }
    const double x1 = MOLE_FRACTION(h1), x2 = MOLE_FRACTION(h2);
    ASSERT_GT(x2, 1e-6);
    // The component whose content differs between the two (O in CO, CO2).
    int32_t o = 0;
    for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j)
        if (MINIMISER_STOICHIOMETRY(h1, j) != MINIMISER_STOICHIOMETRY(h2, j)) o = j;
    ASSERT_NE(o, 0);
    const double mu_o = ELEMENT_POTENTIAL(o);
    // An offset that puts a free constituent carrying O at ln a = -0.25,
    // between its start cap (-0.5) and 1, with no free constituent far above 1.
    auto ln_activity = [](int32_t i) {
        double s = -STANDARD_G(i);
        for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j) s += ELEMENT_POTENTIAL(j) * MINIMISER_STOICHIOMETRY(i, j);
        return s;
    };
    double near_cap = 0.0;
    for (int32_t i = f; i <= e && near_cap == 0.0; ++i) {
        if (i == h1 || i == h2 || MINIMISER_STOICHIOMETRY(i, o) == 0.0) continue;
        const double offset = (-0.25 - ln_activity(i)) / MINIMISER_STOICHIOMETRY(i, o);
        double highest = -1e300;
        for (int32_t k = f; k <= e; ++k)
            if (k != h1 && k != h2) highest = std::max(highest, ln_activity(k) + MINIMISER_STOICHIOMETRY(k, o) * offset);
        if (highest < 10.0) near_cap = offset;
    }
    ASSERT_NE(near_cap, 0.0);
    int32_t zeros = 0, above = 0;
    for (const bool trace_search : {false, true}) {
        for (const double offset : {0.0, -40.0, 2.0, 30.0, near_cap}) {
            SCOPED_TRACE(std::string(trace_search ? "free only" : "full") + " offset " + std::to_string(offset));
            for (int32_t i = f; i <= e; ++i) {
                SPECIES_CALC_STATUS(i) = 7;
                const bool held = i == h1 || i == h2;
                SPECIES_AMOUNT(i) = held ? 1.0 : 0.0;
                MOLE_FRACTION(i) = i == h1 ? x1 / (x1 + x2) : i == h2 ? x2 / (x1 + x2) : 0.0;
            }
            ELEMENT_POTENTIAL(o) = mu_o + offset;
            ASSEMBLAGE_LIST(1) = p;
            if (trace_search) {
                compute_trace_activities(1, 1, NUM_MINIMISER_COMPONENTS);
            } else {
                COMPUTE_PHASE_ACTIVITIES(1, 1, 3, NUM_MINIMISER_COMPONENTS);
            }
            double sum = 0.0, xs = 0.0;
            for (int32_t i = f; i <= e; ++i) {
                sum += CONSTITUENT_ACTIVITY(i);
                xs += MOLE_FRACTION(i);
            }
            const double a = PHASE_ACTIVITY(p);
            EXPECT_NEAR(a, sum, 1e-13 * a);
            EXPECT_NEAR(xs, 1.0, 1e-13);
            EXPECT_NEAR(MOLE_FRACTION(h1) / MOLE_FRACTION(h2), x1 / x2, 1e-12 * x1 / x2);
            COMPUTE_PHASE_POTENTIALS(p, 3);
            for (int32_t i = f; i <= e; ++i) {
                if (i == h1 || i == h2) continue;
                const double d = CONSTITUENT_ACTIVITY(i), x = MOLE_FRACTION(i);
                const double s = driving_force_of_row(i);  // at x = 0: pi.a - G
                if (d == 0.0) {
                    ++zeros;
                    EXPECT_EQ(x, 0.0);
                    EXPECT_LT(s, std::log(1e-70 * std::max(a, 1.0))) << "constituent " << i - f + 1 << " dropped";
                    continue;
                }
                if (d > 1.0) ++above;
                EXPECT_NEAR(x, d / a, 1e-14 * x);
                EXPECT_NEAR(x * std::exp(s), d, 1e-12 * d) << "constituent " << i - f + 1;
            }
        }
    }
    ELEMENT_POTENTIAL(o) = mu_o;
    EXPECT_GT(zeros, 0) << "no constituent below the floor";
    EXPECT_GT(above, 0) << "no constituent above its start cap";
}

// The component of H in a ZrH-Dupin hydride of first end member f: in Zr:H,
// not in Zr:Va.
int32_t hydrogen_component(int32_t f) {
    int32_t hydrogen = 0;
    for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j)
        if (MINIMISER_STOICHIOMETRY(f, j) != 0.0 && MINIMISER_STOICHIOMETRY(f + 1, j) == 0.0) hydrogen = j;
    return hydrogen;
}

// The candidate search of two-constituent phase p from activities x0 and
// 1 - x0 of its end members.
void search_candidate_from(int32_t p, double x0) {
    const int32_t f = PHASE_FIRST(p);
    SORTED_ORDER(f) = SORTED_ORDER(f + 1) = 7;
    CONSTITUENT_ACTIVITY(f) = x0;
    CONSTITUENT_ACTIVITY(f + 1) = 1.0 - x0;
    forget_search_outcomes();
    ASSEMBLAGE_LIST(1) = p;
    COMPUTE_PHASE_ACTIVITIES(1, 1, 2, NUM_MINIMISER_COMPONENTS);
}

// Both end members of two-constituent phase p, evaluated at its fractions,
// have ln A = pi.a_i - mu_i = ln a.
void expect_end_members_at(int32_t p, double a, double tolerance) {
    const int32_t f = PHASE_FIRST(p);
    COMPUTE_PHASE_POTENTIALS(p, 3);
    for (int32_t i = f; i <= f + 1; ++i) {
        const double s = driving_force_of_row(i);
        EXPECT_NEAR(s, std::log(a), tolerance) << "end member " << i - f + 1;
    }
}

// ZrH-Dupin at 1000 K, Zr 1 H .1: the hydrides ZR2H and ZRH_GAMMA,
// (Zr)(H,Va)n without excess terms, are ideal mixtures of two end members,
// whose activity has one maximum over the composition. Searched as
// candidates from starts across the composition range, at the equilibrium's
// potentials and with that of H moved both ways, every start must end at
// that maximum: the activity there is A = exp(pi.a_i - mu_i) for both end
// members, the same composition from each start.
TEST(IdealCandidateOfTwoConstituents, EveryStartEndsAtTheOneMaximum) {
    if (test_support::load_datafile("ZrH-Dupin.dat") != 0) GTEST_SKIP() << "ZrH-Dupin.dat absent";
    ASSERT_EQ(equilibrium_through_tq(1000.0, {{"Zr", 1.0}, {"H", 0.1}}), 0);
    const std::vector<double> mu(&ELEMENT_POTENTIAL(1), &ELEMENT_POTENTIAL(1) + NUM_MINIMISER_COMPONENTS);
    int32_t searched = 0;
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        const std::string padded(PHASE_NAMES(p).view());
        const size_t from = padded.find_first_not_of(' ');
        const std::string name = padded.substr(from, padded.find(' ', from) - from);
        if (name != "ZR2H" && name != "ZRH_GAMMA") continue;
        ASSERT_EQ(PHASE_END(p) - PHASE_FIRST(p), 1) << name;
        ASSERT_LT(EXCESS_LAST(p), EXCESS_FIRST(p)) << name;
        ASSERT_EQ(PHASE_AMOUNT(p), 0.0) << name;
        const int32_t f = PHASE_FIRST(p);
        const int32_t hydrogen = hydrogen_component(f);
        ASSERT_NE(hydrogen, 0);
        for (const double offset : {0.0, -3.0, 3.0}) {
            ELEMENT_POTENTIAL(hydrogen) = mu[static_cast<size_t>(hydrogen - 1)] + offset;
            double first = -1.0;
            for (const double x0 : {0.999, 0.5, 1e-3, 1e-9}) {
                SCOPED_TRACE(name + " offset " + std::to_string(offset) + " start " + std::to_string(x0));
                ++searched;
                search_candidate_from(p, x0);
                const double a = PHASE_ACTIVITY(p), x = MOLE_FRACTION(f);
                ASSERT_GT(a, 0.0);
                EXPECT_EQ(PHASE_LOG_ACTIVITY(p), a > 1.0 ? std::log(a) : 0.0);
                EXPECT_NEAR(x + MOLE_FRACTION(f + 1), 1.0, 1e-15);
                if (first < 0.0) first = x;
                EXPECT_NEAR(x, first, 1e-12 * std::max(x, 1e-300)) << "another composition";
                expect_end_members_at(p, a, 1e-10);
            }
        }
    }
    for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j) ELEMENT_POTENTIAL(j) = mu[static_cast<size_t>(j - 1)];
    EXPECT_EQ(searched, 24) << "the two hydrides";
}


// Index of the solution phase named, 0 if none.
int32_t solution_phase_named(const std::string& name) {
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        const std::string padded(PHASE_NAMES(p).view());
        const size_t from = padded.find_first_not_of(' ');
        if (from != std::string::npos && padded.substr(from, padded.find(' ', from) - from) == name) return p;
    }
    return 0;
}

// mu/RT of the first end member of two-constituent phase p less that of the
// second, at fraction x of the first.
double potential_difference(int32_t p, double x) {
    const int32_t f = PHASE_FIRST(p);
    MOLE_FRACTION(f) = x;
    MOLE_FRACTION(f + 1) = 1.0 - x;
    COMPUTE_PHASE_POTENTIALS(p, 3);
    return CHEMICAL_POTENTIAL(f) - CHEMICAL_POTENTIAL(f + 1);
}

// ZrH-Dupin: BCC_A2, ZRH2_DELTA and ZRH2_EPSILON are (Zr)(H,Va)n with
// Redlich-Kister terms of H and Va. Where the phase's G is shown convex in
// its fractions, mu_H - mu_Va, as the phase's own evaluation gives it, must
// rise over the whole range (one fixed point of a candidate search); the
// rows where it is not shown are phases whose difference does fall somewhere
// (a miscibility gap): the delta hydride below about 950 K, epsilon below
// 598 K. From starts across the range, at the equilibrium's potentials and
// with that of H moved, every candidate search of a convex one ends at the
// one composition of largest activity, A = exp(pi.a_i - mu_i) for both.
TEST(ConvexCandidateOfTwoConstituents, ShownWhereConvexAndEveryStartEndsAtTheOneMaximum) {
    if (test_support::load_datafile("ZrH-Dupin.dat") != 0) GTEST_SKIP() << "ZrH-Dupin.dat absent";
    struct Row {
        double t;
        const char* phase;
        bool convex;
    };
    const Row rows[] = {
        {1000.0, "BCC_A2", true},  {1000.0, "ZRH2_DELTA", true}, {1000.0, "ZRH2_EPSILON", true},
        {1200.0, "ZRH2_DELTA", true}, {800.0, "BCC_A2", true},    {800.0, "ZRH2_DELTA", false},
        {800.0, "ZRH2_EPSILON", true}, {500.0, "ZRH2_EPSILON", false},
    };
    int32_t searched = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.phase) + " at " + std::to_string(row.t));
        ASSERT_EQ(equilibrium_through_tq(row.t, {{"Zr", 1.0}, {"H", 0.1}}), 0);
        const int32_t p = solution_phase_named(row.phase);
        ASSERT_NE(p, 0);
        ASSERT_EQ(PHASE_END(p) - PHASE_FIRST(p), 1);
        ASSERT_GE(EXCESS_LAST(p), EXCESS_FIRST(p)) << "excess terms";
        const int32_t f = PHASE_FIRST(p);
        const double x_held = MOLE_FRACTION(f);
        EXPECT_EQ(convex_in_two_fractions(p), row.convex);
        // The difference over x = 1e-6 .. 1 - 1e-6, finely: rising throughout
        // where convex, falling somewhere where not.
        double last = potential_difference(p, 1e-6), least_rise = 1e300;
        for (int32_t k = 1; k <= 4000; ++k) {
            const double now = potential_difference(p, 1e-6 + (1.0 - 2e-6) * k / 4000.0);
            least_rise = std::min(least_rise, now - last);
            last = now;
        }
        if (row.convex) {
            EXPECT_GT(least_rise, 0.0);
        } else {
            EXPECT_LT(least_rise, 0.0);
        }
        MOLE_FRACTION(f) = x_held;
        MOLE_FRACTION(f + 1) = 1.0 - x_held;
        if (!row.convex || PHASE_AMOUNT(p) > 0.0) continue;
        const std::vector<double> mu(&ELEMENT_POTENTIAL(1), &ELEMENT_POTENTIAL(1) + NUM_MINIMISER_COMPONENTS);
        const int32_t hydrogen = hydrogen_component(f);
        ASSERT_NE(hydrogen, 0);
        for (const double offset : {0.0, -3.0, 3.0}) {
            ELEMENT_POTENTIAL(hydrogen) = mu[static_cast<size_t>(hydrogen - 1)] + offset;
            double first = -1.0;
            for (const double x0 : {0.999, 0.5, 0.2, 1e-3, 1e-9}) {
                SCOPED_TRACE("offset " + std::to_string(offset) + " start " + std::to_string(x0));
                ++searched;
                search_candidate_from(p, x0);
                const double a = PHASE_ACTIVITY(p), x = MOLE_FRACTION(f);
                ASSERT_GT(a, 0.0);
                EXPECT_EQ(PHASE_LOG_ACTIVITY(p), a > 1.0 ? std::log(a) : 0.0);
                if (first < 0.0) first = x;
                EXPECT_NEAR(x, first, 1e-9 * std::max(x, 1e-300)) << "another composition";
                expect_end_members_at(p, a, 1e-9);
            }
        }
        for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j) ELEMENT_POTENTIAL(j) = mu[static_cast<size_t>(j - 1)];
    }
    EXPECT_GE(searched, 15) << "convex candidates searched";
}

// The search of a trace insertion in a phase whose two constituents are both
// traces, shown convex in them (ZrH-Dupin, 1000 K: ZRH2_EPSILON): it ends at
// the composition the candidate search finds, where both end members have
// the activity A = exp(pi.a_i - mu_i), with the potential of H moved both ways.
TEST(ConvexCandidateOfTwoConstituents, TraceInsertionSearchEndsAtTheCandidateComposition) {
    if (test_support::load_datafile("ZrH-Dupin.dat") != 0) GTEST_SKIP() << "ZrH-Dupin.dat absent";
    ASSERT_EQ(equilibrium_through_tq(1000.0, {{"Zr", 1.0}, {"H", 0.1}}), 0);
    const int32_t p = solution_phase_named("ZRH2_EPSILON");
    ASSERT_NE(p, 0);
    ASSERT_TRUE(convex_in_two_fractions(p));
    ASSERT_EQ(PHASE_AMOUNT(p), 0.0);
    const int32_t f = PHASE_FIRST(p);
    const std::vector<double> mu(&ELEMENT_POTENTIAL(1), &ELEMENT_POTENTIAL(1) + NUM_MINIMISER_COMPONENTS);
    const int32_t hydrogen = hydrogen_component(f);
    ASSERT_NE(hydrogen, 0);
    for (const double offset : {0.0, -3.0, 3.0}) {
        SCOPED_TRACE("offset " + std::to_string(offset));
        ELEMENT_POTENTIAL(hydrogen) = mu[static_cast<size_t>(hydrogen - 1)] + offset;
        // The candidate search, from the middle.
        search_candidate_from(p, 0.5);
        const double x_candidate = MOLE_FRACTION(f);
        // The trace insertion's search: both constituents traces.
        for (int32_t i = f; i <= f + 1; ++i) {
            SPECIES_CALC_STATUS(i) = 7;
            SPECIES_AMOUNT(i) = 0.0;
            MOLE_FRACTION(i) = 0.5;
        }
        ASSEMBLAGE_LIST(1) = p;
        COMPUTE_PHASE_ACTIVITIES(1, 1, 3, NUM_MINIMISER_COMPONENTS);
        const double a = PHASE_ACTIVITY(p), x = MOLE_FRACTION(f);
        ASSERT_GT(a, 0.0);
        EXPECT_NEAR(x + MOLE_FRACTION(f + 1), 1.0, 1e-15);
        EXPECT_NEAR(x, x_candidate, 1e-9 * x_candidate);
        expect_end_members_at(p, a, 1e-9);
        for (int32_t i = f; i <= f + 1; ++i)
            EXPECT_NEAR(CONSTITUENT_ACTIVITY(i), a * MOLE_FRACTION(i), 1e-9 * a) << "end member " << i - f + 1;
    }
    for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j) ELEMENT_POTENTIAL(j) = mu[static_cast<size_t>(j - 1)];
}

// g = (pi.a_1 - mu_1) - (pi.a_2 - mu_2) of two-constituent phase p, evaluated
// at t = ln(x_1/x_2).
double driving_difference(int32_t p, double t) {
    const int32_t f = PHASE_FIRST(p);
    // Both fractions without cancellation.
    const double e = std::exp(-std::fabs(t)), small = e / (1.0 + e), large = 1.0 / (1.0 + e);
    MOLE_FRACTION(f) = t >= 0.0 ? large : small;
    MOLE_FRACTION(f + 1) = t >= 0.0 ? small : large;
    COMPUTE_PHASE_POTENTIALS(p, 3);
    return driving_force_of_row(f) - driving_force_of_row(f + 1);
}

// The one-variable search of a convex candidate steps from its first
// evaluation straight to the root its Redlich-Kister model gives, and
// evaluates the phase again only to confirm it: the model's root must be
// where the phase's own evaluation has g = 0, from starts on both sides and
// far out, with the potential of H moved both ways (ZrH-Dupin hydrides and
// bcc at 800 to 1200 K). A phase not shown convex has no model root.
TEST(ConvexCandidateOfTwoConstituents, ModelRootIsWhereThePhaseEvaluationHasNoDifference) {
    if (test_support::load_datafile("ZrH-Dupin.dat") != 0) GTEST_SKIP() << "ZrH-Dupin.dat absent";
    struct Row {
        double t;
        const char* phase;
    };
    const Row rows[] = {{1000.0, "BCC_A2"}, {1000.0, "ZRH2_DELTA"}, {1000.0, "ZRH2_EPSILON"},
                        {1200.0, "ZRH2_DELTA"}, {800.0, "BCC_A2"}, {800.0, "ZRH2_EPSILON"}};
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.phase) + " at " + std::to_string(row.t));
        ASSERT_EQ(equilibrium_through_tq(row.t, {{"Zr", 1.0}, {"H", 0.1}}), 0);
        const int32_t p = solution_phase_named(row.phase);
        ASSERT_NE(p, 0);
        ASSERT_TRUE(convex_in_two_fractions(p));
        const int32_t f = PHASE_FIRST(p);
        const double x_held = MOLE_FRACTION(f);
        const std::vector<double> mu(&ELEMENT_POTENTIAL(1), &ELEMENT_POTENTIAL(1) + NUM_MINIMISER_COMPONENTS);
        const int32_t hydrogen = hydrogen_component(f);
        ASSERT_NE(hydrogen, 0);
        for (const double offset : {0.0, -3.0, 3.0}) {
            ELEMENT_POTENTIAL(hydrogen) = mu[static_cast<size_t>(hydrogen - 1)] + offset;
            double first = 0.0;
            for (const double t0 : {-30.0, -3.0, 0.0, 2.0, 25.0}) {
                SCOPED_TRACE("offset " + std::to_string(offset) + " start " + std::to_string(t0));
                const double r = convex_root_of_two_fractions(p, t0, driving_difference(p, t0));
                ASSERT_TRUE(std::isfinite(r));
                EXPECT_NEAR(driving_difference(p, r), 0.0, 1e-9);
                if (t0 == -30.0) first = r;
                EXPECT_NEAR(r, first, 1e-9 * std::max(1.0, std::fabs(r))) << "another root";
            }
        }
        for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j) ELEMENT_POTENTIAL(j) = mu[static_cast<size_t>(j - 1)];
        MOLE_FRACTION(f) = x_held;
        MOLE_FRACTION(f + 1) = 1.0 - x_held;
    }
    ASSERT_EQ(equilibrium_through_tq(800.0, {{"Zr", 1.0}, {"H", 0.1}}), 0);
    const int32_t delta = solution_phase_named("ZRH2_DELTA");
    ASSERT_NE(delta, 0);
    EXPECT_TRUE(std::isnan(convex_root_of_two_fractions(delta, 0.0, 1.0))) << "not shown convex at 800 K";
}

}  // namespace

// The lower bound of ln gamma that lets the trace insertion pass over an RKMP
// mixture without its search: below the excess potential of every
// constituent at every composition, for the CsI-Pham liquid's terms at
// 1600 K and for the same terms scaled, of either sign (the excess of a
// trace follows from its terms only where its fraction is not 0).
TEST(BinaryRkMixture, ExcessFloorLiesBelowEveryComposition) {
    if (test_support::load_datafile("CsI-Pham.dat") != 0) GTEST_SKIP() << "CsI-Pham.dat absent";
    ASSERT_EQ(equilibrium_through_tq(1600.0, {{"Cs", 2.0}, {"I", 1.0}}), 0);
    int32_t p = 0;
    for (int32_t r = FIRST_PHASE_INDEX; r <= NUM_SOLUTION_PHASES; ++r) {
        if (MODEL_CODE(r).begins_with(" RKMP")) p = r;
        if (MODEL_CODE(r).begins_with(" IDMX")) {
            EXPECT_FALSE(binary_rk_mixture(r)) << "an ideal mixture";
        }
    }
    ASSERT_NE(p, 0) << "no liquid";
    ASSERT_TRUE(binary_rk_mixture(p));
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
    ASSERT_EQ(e - f, 2);
    // The coefficient rows of the terms.
    std::vector<int32_t> rows;
    for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); t += EXCESS_TERM_ROWS(t) > 0 ? EXCESS_TERM_ROWS(t) : 1)
        for (int32_t v = 0; v < EXCESS_TERM_INDICES(t, 3); ++v) rows.push_back(t + v);
    ASSERT_EQ(rows.size(), 4u);
    std::vector<double> values;
    for (const int32_t r : rows) values.push_back(EXCESS_TERM_VALUE(r));
    for (const double scale : {1.0, -4.0, 4.0}) {
        SCOPED_TRACE(scale);
        for (size_t k = 0; k < rows.size(); ++k) EXCESS_TERM_VALUE(rows[k]) = scale * values[k];
        double floor[3], lowest[3] = {1e300, 1e300, 1e300};
        for (int32_t k = 0; k < 3; ++k) floor[k] = rk_excess_floor(p, f + k);
        constexpr int32_t n = 40;
        for (int32_t a = 0; a <= n; ++a)
            for (int32_t b = 0; a + b <= n; ++b) {
                // Corners and edges at fractions of 1e-12 rather than 0.
                double x[3] = {a / double(n), b / double(n), (n - a - b) / double(n)};
                for (double& v : x) v = std::max(v, 1e-12);
                const double s = x[0] + x[1] + x[2];
                for (int32_t k = 0; k < 3; ++k) MOLE_FRACTION(f + k) = x[k] / s;
                COMPUTE_PHASE_POTENTIALS(p, 3);
                for (int32_t k = 0; k < 3; ++k) {
                    const double ln_gamma = CHEMICAL_POTENTIAL(f + k) - STANDARD_G(f + k) - std::log(MOLE_FRACTION(f + k));
                    EXPECT_GE(ln_gamma, floor[k] - 1e-9) << k << " at " << a << "," << b;
                    lowest[k] = std::min(lowest[k], ln_gamma);
                }
            }
        // Not a bound far below what the terms reach.
        for (int32_t k = 0; k < 3; ++k) EXPECT_GT(floor[k], lowest[k] - 4.0 * std::fabs(scale)) << k;
    }
    for (size_t k = 0; k < rows.size(); ++k) EXCESS_TERM_VALUE(rows[k]) = values[k];
}

// The region search of a present RKMP mixture is passed over only where it
// finds nothing: the CsI-Pham liquid at the equilibrium of 1600 K (I2 a
// trace, CS-CSI convex) and below it is passed over; with the potential of
// I raised, or the CS-CSI terms raised into a gap, it is not, and wherever
// the search finds the liquid elsewhere the test must not pass it over.
TEST(SingleRegionMixture, PassedOverOnlyWhereTheSearchFindsNothing) {
    if (test_support::load_datafile("CsI-Pham.dat") != 0) GTEST_SKIP() << "CsI-Pham.dat absent";
    ASSERT_EQ(equilibrium_through_tq(1600.0, {{"Cs", 2.0}, {"I", 1.0}}), 0);
    const int32_t p = present_rkmp_liquid();
    ASSERT_NE(p, 0) << "no liquid";
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p), ncomp = NUM_MINIMISER_COMPONENTS;
    const int32_t iodine = component_of_row(e);
    ASSERT_NE(iodine, 0);
    // The CS-CSI series (the first term) and the state of the liquid.
    const int32_t t = EXCESS_FIRST(p);
    ASSERT_EQ(EXCESS_TERM_INDICES(t, 3), 2);
    const double mu_i = ELEMENT_POTENTIAL(iodine), l0 = EXCESS_TERM_VALUE(t), l1 = EXCESS_TERM_VALUE(t + 1);
    std::vector<double> x, n;
    for (int32_t i = f; i <= e; ++i) {
        x.push_back(MOLE_FRACTION(i));
        n.push_back(SPECIES_AMOUNT(i));
    }
    const double amount = PHASE_AMOUNT(p);
    struct Row {
        double offset, scale;
        bool passed_over;
    };
    int32_t found = 0;
    // Below saturation, above it, I2 no trace, CS-CSI not convex.
    for (const Row r : {Row{0.0, 1.0, true}, Row{-2.0, 1.0, true}, Row{0.5, 1.0, false}, Row{3.0, 1.0, false},
                        Row{20.0, 1.0, false}, Row{0.0, 8.0, false}}) {
        SCOPED_TRACE(testing::Message() << r.offset << " " << r.scale);
        for (int32_t i = f; i <= e; ++i) {
            MOLE_FRACTION(i) = x[static_cast<size_t>(i - f)];
            SPECIES_AMOUNT(i) = n[static_cast<size_t>(i - f)];
        }
        PHASE_AMOUNT(p) = amount;
        ELEMENT_POTENTIAL(iodine) = mu_i + r.offset;
        EXCESS_TERM_VALUE(t) = r.scale * l0;
        EXCESS_TERM_VALUE(t + 1) = r.scale * l1;
        COMPUTE_PHASE_POTENTIALS(p, 3);
        const bool passed_over = single_region_mixture(p, ncomp);
        EXPECT_EQ(passed_over, r.passed_over);
        const bool elsewhere = present_phase_found_again(p, ncomp);
        found += elsewhere;
        EXPECT_FALSE(passed_over && elsewhere);
    }
    EXPECT_GT(found, 0) << "no row where the search finds the liquid elsewhere";
    EXCESS_TERM_VALUE(t) = l0;
    EXCESS_TERM_VALUE(t + 1) = l1;
    ELEMENT_POTENTIAL(iodine) = mu_i;
}
