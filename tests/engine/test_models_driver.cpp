// Ideal mixing, the reference part of sublattice phases, the phase
// evaluation driver and the Newton-step tools, on a small data-file: a gas,
// an ideal liquid A, B with the additional constituent AB, and a sublattice
// phase (A,B)1(Va)3.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "models/newton_step.hpp"
#include "models/models.hpp"
#include "properties/standard_state.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

constexpr int32_t LIQ = 2, SUBLP = 3;
constexpr int32_t A = 2, B = 3, AB = 4, AVA = 5, BVA = 6;

class Driver : public ::testing::Test {
protected:
    void SetUp() override {
        int32_t err = 0;
        TQAHS(&err);
        int32_t unit = 10;
        const std::string path = std::string(EQUILIX_TEST_DATA_DIR) + "/models_driver.dat";
        TQOPNA(path.c_str(), static_cast<int64_t>(path.size()), &unit, &err);
        ASSERT_EQ(err, 0);
        TQRFIL(&err);
        ASSERT_EQ(err, 0);
        TQCLOS(&unit, &err);
        ASSERT_EQ(PHASE_LAST_BASIC(LIQ), B);
        ASSERT_EQ(PHASE_LAST(LIQ), AB);
        CURRENT_TEMPERATURE = EVAL_TEMPERATURE = 1000.0;
        CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
        CURRENT_RT = GAS_CONSTANT * 1000.0;
        EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    }
    static void set_liquid(double xa, double xb, double xab) {
        MOLE_FRACTION(A) = xa;
        MOLE_FRACTION(B) = xb;
        MOLE_FRACTION(AB) = xab;
    }
};

// Ideal mixing: the basic constituents at their share of the basic total with
// the extra term ln fb, the additional constituent referred to the whole phase.
TEST_F(Driver, IdealMixingWithAdditionalConstituent) {
    struct Case {
        double xa, xb, xab;
    };
    for (const Case c : {Case{0.5, 0.5, 0.0}, Case{0.4, 0.4, 0.2}, Case{0.1, 0.6, 0.3}}) {
        SCOPED_TRACE(c.xab);
        set_liquid(c.xa, c.xb, c.xab);
        COMPUTE_PHASE_POTENTIALS(LIQ, 3);
        EXPECT_NEAR(CHEMICAL_POTENTIAL(A), STANDARD_G(A) + std::log(c.xa), 1e-12);
        EXPECT_NEAR(CHEMICAL_POTENTIAL(B), STANDARD_G(B) + std::log(c.xb), 1e-12);
        EXPECT_NEAR(CHEMICAL_POTENTIAL(AB), STANDARD_G(AB) + (c.xab > 0 ? std::log(c.xab) : 0.0), 1e-12);
        EXPECT_EQ(MOLE_FRACTION(A), c.xa);
        EXPECT_EQ(MOLE_FRACTION(B), c.xb);
        EXPECT_EQ(MOLE_FRACTION(AB), c.xab);
    }
}

// The gas is a plain ideal mixture and takes the direct path: exactly its
// standard part plus ln x. The liquid (an additional constituent) and the
// sublattice phase are not plain and keep the general steps.
TEST_F(Driver, PlainIdealMixtureGetsStandardPartAndLogFraction) {
    constexpr int32_t GAS = 1;
    EXPECT_TRUE(plain_ideal_mixture(GAS));
    EXPECT_FALSE(plain_ideal_mixture(LIQ));
    EXPECT_FALSE(plain_ideal_mixture(SUBLP));
    const int32_t g = PHASE_FIRST(GAS);
    for (const double x : {1.0, 0.25, 0.0}) {
        SCOPED_TRACE(x);
        MOLE_FRACTION(g) = x;
        COMPUTE_PHASE_POTENTIALS(GAS, 4);
        EXPECT_EQ(CHEMICAL_POTENTIAL(g), x > 0.0 ? STANDARD_G(g) + std::log(x) : STANDARD_G(g));
    }
}

// The potentials of some constituents of a plain ideal mixture alone (what
// the trace search of the minimiser reads) are those of the whole phase's
// evaluation, to the bit, and the others are left as they are: CO.dat's gas,
// constituents present, at a tiny fraction and at none.
TEST(IdealMixtureSubset, ListedPotentialsAsTheWholePhaseGivesThem) {
    if (!std::ifstream(test_support::shared_dir + "/data/CO.dat").good())
        GTEST_SKIP() << "shared data-file CO.dat is absent";
    ASSERT_EQ(test_support::load_datafile("CO.dat"), 0);
    constexpr int32_t gas = 1;
    ASSERT_TRUE(plain_ideal_mixture(gas));
    const int32_t f = PHASE_FIRST(gas), e = PHASE_END(gas);
    ASSERT_GE(e - f, 5);
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = 1600.0;
    CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
    CURRENT_RT = GAS_CONSTANT * 1600.0;
    EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    for (int32_t i = f; i <= e; ++i) MOLE_FRACTION(i) = 1.0 / (i - f + 2);
    MOLE_FRACTION(f + 1) = 0.0;
    MOLE_FRACTION(f + 3) = 1e-300;
    COMPUTE_PHASE_POTENTIALS(gas, 3);
    std::vector<double> whole;
    for (int32_t i = f; i <= e; ++i) whole.push_back(CHEMICAL_POTENTIAL(i));
    const double mark = -12345.0;
    for (int32_t i = f; i <= e; ++i) CHEMICAL_POTENTIAL(i) = mark;
    const int32_t list[] = {f + 1, f + 3, e};
    ideal_mixture_potentials_of(gas, list, 3);
    for (int32_t i = f; i <= e; ++i) {
        SCOPED_TRACE(i);
        const bool listed = i == f + 1 || i == f + 3 || i == e;
        const double want = listed ? whole[static_cast<size_t>(i - f)] : mark;
        EXPECT_EQ(std::memcmp(&CHEMICAL_POTENTIAL(i), &want, sizeof want), 0) << CHEMICAL_POTENTIAL(i) << " " << want;
    }
}

TEST_F(Driver, ZeroFractionGetsNoIdealTerm) {
    set_liquid(1.0, 0.0, 0.0);
    COMPUTE_PHASE_POTENTIALS(LIQ, 1);
    EXPECT_DOUBLE_EQ(CHEMICAL_POTENTIAL(A), STANDARD_G(A));
    EXPECT_DOUBLE_EQ(CHEMICAL_POTENTIAL(B), STANDARD_G(B));
    EXPECT_TRUE(std::isfinite(CHEMICAL_POTENTIAL(AB)));
}

// (A,B)1(Va)3 scaled to one mole of sites: reference part G0 of the end
// member, ideal part a1 ln y; mode 4 makes the present amounts follow.
TEST_F(Driver, SublatticePhaseAndAmountsInMode4) {
    MOLE_FRACTION(AVA) = 0.3;
    MOLE_FRACTION(BVA) = 0.7;
    PHASE_AMOUNT(SUBLP) = 2.0;
    SPECIES_AMOUNT(AVA) = 0.5;
    SPECIES_AMOUNT(BVA) = 0.0;
    COMPUTE_PHASE_POTENTIALS(SUBLP, 4);
    const double a1 = SUBLATTICE_SITES(SUBLP, 1);
    EXPECT_NEAR(a1, 0.25, 1e-15);
    EXPECT_NEAR(CHEMICAL_POTENTIAL(AVA), STANDARD_G(AVA) + a1 * std::log(0.3), 1e-12);
    EXPECT_NEAR(CHEMICAL_POTENTIAL(BVA), STANDARD_G(BVA) + a1 * std::log(0.7), 1e-12);
    EXPECT_DOUBLE_EQ(SPECIES_AMOUNT(AVA), 0.6);
    EXPECT_EQ(SPECIES_AMOUNT(BVA), 0.0);
}

// Kind 6 on a phase without sublattices whose last constituent is not
// flagged: mu_i = S - sum P F + P_i for the flagged ones, the other keeps its value.
TEST_F(Driver, ExcessTermAssemblyOfPlainPhase) {
    EXCESS_INTEGRAL = 0.7;
    EXCESS_PARTIAL(A) = 1.0;
    EXCESS_PARTIAL(B) = -2.0;
    EXCESS_PARTIAL(AB) = 5.0;
    EXCESS_FRACTION(A) = 0.25;
    EXCESS_FRACTION(B) = 0.75;
    EXCESS_FRACTION(AB) = 0.5;
    CHEMICAL_POTENTIAL(AB) = 42.0;
    ASSEMBLE_PHASE_PROPERTIES(LIQ, 6);
    const double g = 0.7 - (1.0 * 0.25 - 2.0 * 0.75);
    EXPECT_DOUBLE_EQ(CHEMICAL_POTENTIAL(A), g + 1.0);
    EXPECT_DOUBLE_EQ(CHEMICAL_POTENTIAL(B), g - 2.0);
    EXPECT_EQ(CHEMICAL_POTENTIAL(AB), 42.0);
}

// ---------------------------------------------------------------------------
// The phase evaluation driver

void set_range(int32_t phase) {
    EVAL_RANGE_COUNT = 1;
    EVAL_RANGE_FIRST(1) = PHASE_FIRST(phase);
    EVAL_RANGE_LAST(1) = PHASE_END(phase);
    EVAL_PHASE = phase;
}

struct Snapshot {
    std::vector<double> x, n, act, stoich;
    double amount;
    int32_t nass, npure, first, ffc, nmc, nrows;
    static Snapshot take() {
        Snapshot s;
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
            s.x.push_back(MOLE_FRACTION(i));
            s.n.push_back(SPECIES_AMOUNT(i));
            s.act.push_back(SPECIES_ACTIVITY(i));
            for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) s.stoich.push_back(MINIMISER_STOICHIOMETRY(i, e));
        }
        s.amount = PHASE_AMOUNT(LIQ);
        s.nass = NUM_ASSEMBLAGE;
        s.npure = NUM_PURE_ASSEMBLAGE;
        s.first = ASSEMBLAGE_LIST(1);
        s.ffc = FIRST_FREE_COMPONENT;
        s.nmc = NUM_MINIMISER_COMPONENTS;
        s.nrows = NUM_COMPONENT_ROWS;
        return s;
    }
    bool operator==(const Snapshot&) const = default;
};

class PhaseDriver : public Driver {
protected:
    void SetUp() override {
        Driver::SetUp();
        set_liquid(0.3, 0.5, 0.2);
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
            SPECIES_AMOUNT(i) = 0.0;
            SPECIES_ACTIVITY(i) = 0.01 * i;
            for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) MINIMISER_STOICHIOMETRY(i, e) = MODEL_STOICHIOMETRY(i, e);
        }
        SPECIES_AMOUNT(A) = 0.6;
        SPECIES_AMOUNT(B) = 1.0;
        SPECIES_AMOUNT(AB) = 0.4;
        PHASE_AMOUNT(LIQ) = 2.0;
        NUM_ASSEMBLAGE = 1;
        ASSEMBLAGE_LIST(1) = SUBLP;
        NUM_PURE_ASSEMBLAGE = 0;
        FIRST_FREE_COMPONENT = 1;
        NUM_MINIMISER_COMPONENTS = NUM_COMPONENT_ROWS = 2;
        PHASE_CALC_STATUS(LIQ) = 1;
        set_range(LIQ);
    }
};

TEST_F(PhaseDriver, OrderZeroGivesStandardPart) {
    EVALUATE_PHASES(2, 0);
    for (int32_t i = A; i <= AB; ++i) EXPECT_EQ(CHEMICAL_POTENTIAL(i), STANDARD_G(i));
}

TEST_F(PhaseDriver, PhaseOutsideAssemblageByWorkingOrder) {
    PHASE_CALC_STATUS(LIQ) = 0;
    EVALUATE_PHASES(3, 1);
    for (int32_t i = A; i <= AB; ++i) EXPECT_EQ(CHEMICAL_POTENTIAL(i), 0.0);
    EVALUATE_PHASES(2, 2);  // working order 2: evaluated at its stored composition
    EXPECT_NEAR(CHEMICAL_POTENTIAL(A), STANDARD_G(A) + std::log(0.3), 1e-12);
    EVALUATE_PHASES(2, 3);  // also working order 2, evaluated after its internal equilibrium
    EXPECT_NEAR(CHEMICAL_POTENTIAL(AB), CHEMICAL_POTENTIAL(A) + CHEMICAL_POTENTIAL(B), 1e-6);
}

TEST_F(PhaseDriver, StoichiometricPhaseGetsStandardG) {
    const int32_t s = FIRST_PURE_SPECIES;
    EVAL_RANGE_FIRST(1) = EVAL_RANGE_LAST(1) = s;
    EVAL_PHASE = SPECIES_PHASE(s);
    EVALUATE_PHASES(2, 2);
    EXPECT_EQ(CHEMICAL_POTENTIAL(s), STANDARD_G(s));
}

TEST_F(PhaseDriver, StoredCompositionAndEverythingPutBack) {
    const Snapshot before = Snapshot::take();
    for (int32_t order : {2, -5}) {
        EVALUATE_PHASES(2, order);
        EXPECT_NEAR(CHEMICAL_POTENTIAL(A), STANDARD_G(A) + std::log(0.3), 1e-12);
        EXPECT_NEAR(CHEMICAL_POTENTIAL(AB), STANDARD_G(AB) + std::log(0.2), 1e-12);
        EXPECT_TRUE(Snapshot::take() == before);
    }
}

// Order 3 brings the liquid to internal equilibrium at its element amounts:
// mu(AB) = mu(A) + mu(B), with the amounts of A and B in AB conserved.
TEST_F(PhaseDriver, OrderThreeReachesInternalEquilibrium) {
    const Snapshot before = Snapshot::take();
    EVALUATE_PHASES(2, 3);
    EXPECT_NEAR(CHEMICAL_POTENTIAL(AB), CHEMICAL_POTENTIAL(A) + CHEMICAL_POTENTIAL(B), 1e-6);
    EXPECT_TRUE(Snapshot::take() == before);
    EXPECT_NE(CHEMICAL_POTENTIAL(A), STANDARD_G(A) + std::log(0.3));
}

// The internal equilibrium keeps the rank and element order of the rows it
// met last. Rows met again (with the element exchange they needed), and the
// same species with other stoichiometry, give what a first evaluation gives.
// With B and AB taken as B and B2 (no A in either), the rows have rank 1 and
// the elements are exchanged; with the element columns swapped beforehand
// they need no exchange and end in the state the exchange leaves, so their
// potentials are the same bit for bit.
TEST_F(PhaseDriver, InternalEquilibriumAsFirstEvaluatedWhateverCameBefore) {
    auto potentials = [] {
        EVALUATE_PHASES(2, 3);
        std::vector<uint64_t> bits;
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
            uint64_t b = 0;
            std::memcpy(&b, &CHEMICAL_POTENTIAL(i), sizeof b);
            bits.push_back(b);
        }
        return bits;
    };
    auto swap_elements = [] {
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) std::swap(MINIMISER_STOICHIOMETRY(i, 1), MINIMISER_STOICHIOMETRY(i, 2));
    };
    const auto whole = potentials();
    EXPECT_NEAR(CHEMICAL_POTENTIAL(AB), CHEMICAL_POTENTIAL(A) + CHEMICAL_POTENTIAL(B), 1e-6);
    const double a_in_ab = MINIMISER_STOICHIOMETRY(AB, 1), b_in_ab = MINIMISER_STOICHIOMETRY(AB, 2);
    MINIMISER_STOICHIOMETRY(AB, 1) = 0.0;
    MINIMISER_STOICHIOMETRY(AB, 2) = 2.0;
    set_liquid(0.0, 0.6, 0.4);
    const auto b_only = potentials();
    EXPECT_NEAR(CHEMICAL_POTENTIAL(AB), 2.0 * CHEMICAL_POTENTIAL(B), 1e-6);
    EXPECT_EQ(potentials(), b_only);
    swap_elements();
    EXPECT_EQ(potentials(), b_only);
    swap_elements();
    EXPECT_EQ(potentials(), b_only);
    MINIMISER_STOICHIOMETRY(AB, 1) = a_in_ab;
    MINIMISER_STOICHIOMETRY(AB, 2) = b_in_ab;
    set_liquid(0.3, 0.5, 0.2);
    EXPECT_EQ(potentials(), whole);
    EXPECT_EQ(potentials(), whole);
}

// ---------------------------------------------------------------------------
// Step tools of the minimiser

TEST(StepControl, FactorGrowsHalvesAndCaps) {
    int32_t state = 1;
    double factor = 1.0, fraction = 0.0;
    const std::vector<std::pair<double, int32_t>> expected = {{2, 3},      {4.4, 5},  {4.4, 1},  {8.8, 3},
                                                              {19.36, 5},  {19.36, 1}, {38.72, 3}, {32, 4},
                                                              {32, 1},     {32, 2},    {32, 4}};
    for (const auto& [f, s] : expected) {
        CONTROL_STEP_LENGTH(state, 1.0, 2.0, factor, fraction, 32.0);
        EXPECT_NEAR(factor, f, 1e-12);
        EXPECT_EQ(state, s);
    }
    state = 3;
    factor = 1.0;
    CONTROL_STEP_LENGTH(state, -1.0, 2.0, factor, fraction, 32.0);
    EXPECT_DOUBLE_EQ(factor, 0.525);
    EXPECT_EQ(state, 6);
    EXPECT_DOUBLE_EQ(fraction, 0.525 / 1.525);
    CONTROL_STEP_LENGTH(state, -1.0, 2.0, factor, fraction, 32.0);
    EXPECT_DOUBLE_EQ(factor, 0.2625);
    CONTROL_STEP_LENGTH(state, 1.0, 0.0, factor, fraction, 32.0);
    EXPECT_EQ(state, 0);
    EXPECT_DOUBLE_EQ(factor, 0.2625);
}

TEST(StepControl, LimitSelectsLargestChangeWithHistory) {
    auto& sc = STEP_CONTROL;
    sc = StepControl{};
    sc.STEP_LIMIT = 1.0;
    sc.STEP_LARGEST_CHANGE = 1e-7;
    SPECIES_ACTIVITY(1) = 4.0;  // no previous change: bounds the step, not selected
    sc.STEP_PREVIOUS_CHANGE = 0.0;
    LIMIT_STEP_RATIO(1, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(sc.STEP_LIMIT, 0.125);
    EXPECT_EQ(sc.STEP_SELECTED, 0);
    EXPECT_EQ(sc.STEP_FLAG, 0);
    SPECIES_ACTIVITY(2) = -2.0;  // increase; selected
    sc.STEP_PREVIOUS_CHANGE = 0.3;
    LIMIT_STEP_RATIO(2, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(sc.STEP_LIMIT, 0.125);
    EXPECT_EQ(sc.STEP_SELECTED, 2);
    SPECIES_ACTIVITY(3) = 3.0;  // larger, with history: selected, overshoot flagged
    sc.STEP_PREVIOUS_CHANGE = -0.1;
    LIMIT_STEP_RATIO(3, 0.5, 0.5);
    EXPECT_EQ(sc.STEP_SELECTED, 3);
    EXPECT_EQ(sc.STEP_FLAG, 1);
    EXPECT_DOUBLE_EQ(sc.STEP_LARGEST_PREVIOUS, -0.1);
    SPECIES_ACTIVITY(4) = 0.0;  // no change sets no bound
    LIMIT_STEP_RATIO(4, 0.5, 0.5);
    EXPECT_DOUBLE_EQ(sc.STEP_LIMIT, 0.125);
}

// Plain solve: a row with a single non-zero entry pivots there even where a
// larger entry exists; a variable without pivot gets 0.
TEST(MinimiserSystem, PlainSolve) {
    auto& M = MINIMISER_MATRIX;
    for (int r = 1; r <= 3; ++r)
        for (int c = 1; c <= 141; ++c) M(r, c) = 0.0;
    M(1, 1) = 1.0, M(1, 2) = 100.0, M(1, 141) = 203.0;  // x + 100 y = 203
    M(2, 2) = 2.0, M(2, 141) = 4.0;                     // 2 y = 4
    ASSEMBLE_MINIMISER_SYSTEM(0, 1, 3);
    EXPECT_EQ(TEST_RESULT_FLAG, 0);
    EXPECT_NEAR(ELEMENT_POTENTIAL(1), 3.0, 1e-12);
    EXPECT_NEAR(ELEMENT_POTENTIAL(2), 2.0, 1e-12);
    EXPECT_EQ(ELEMENT_POTENTIAL(3), 0.0);
}

TEST(MinimiserSystem, RejectsMoreThan140Variables) {
    ASSEMBLE_MINIMISER_SYSTEM(0, 1, 141);
    EXPECT_EQ(TEST_RESULT_FLAG, -1);
}

TEST(FractionEquilibrium, RootsAndEdges) {
    EXPECT_EQ(SOLVE_FRACTION_EQUILIBRIUM(0.0, 1.0, 0.5), 0.5);
    EXPECT_EQ(SOLVE_FRACTION_EQUILIBRIUM(0.5, 1.0, 0.9), 0.0);  // start 0.5, y + a = 1
    for (const auto& [a, K] : std::vector<std::pair<double, double>>{{0.1, 4.0}, {0.2, 0.05}, {-0.1, 10.0}}) {
        const double y = SOLVE_FRACTION_EQUILIBRIUM(a, K, 0.3);
        ASSERT_GT(y, 0.0);
        ASSERT_LT(y, 1.0);
        EXPECT_NEAR(y * (y + a), K * (1 - y) * (1 - y - a), 1e-12);
    }
}

TEST(PhaseTerms, QuarterRange) {
    double t[5] = {0, 4, 8, 12, 16};
    QUARTER_REAL_RANGE(3, 2, t, 4.0);
    EXPECT_EQ(t[2], 8.0);
    QUARTER_REAL_RANGE(1, 4, t, 4.0);
    EXPECT_EQ(t[1], 1.0);
    EXPECT_EQ(t[4], 4.0);
    EXPECT_EQ(t[0], 0.0);
}

}  // namespace
