// Convergence and stability test of an assemblage, restart compositions of
// phase instances, canonical order of equivalent sublattices and the linear
// system of one step, on small hand-set systems in the data area.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "calculation/calculation.hpp"
#include "minimiser/assemblage.hpp"
#include "minimiser/minimiser.hpp"
#include "minimiser/numerics.hpp"
#include "models/newton_step.hpp"

using namespace thermocore;

namespace {

// Two components. Solution phase 2 (species 1, 2) is the assemblage; solution
// phases 3 and 4 have one constituent each (species 3, 4); stoichiometric
// phases 5 and 6 are species 5 and 6. Every stoichiometry is (1, 0) unless a
// test says otherwise, and both potentials are 0.
class Stability : public ::testing::Test {
protected:
    void SetUp() override {
        NUM_MINIMISER_COMPONENTS = 2;
        NUM_ELEMENTS = 2;
        NUM_COMPONENT_ROWS = 2;
        NUM_FIXED_POTENTIALS = 0;
        FIRST_FREE_COMPONENT = 1;
        FIRST_SOLUTION_ROW = 3;
        LAST_SOLUTION_ROW = 3;
        LAST_UNKNOWN_INDEX = 3;
        FIRST_PHASE_INDEX = 2;
        NUM_SOLUTION_PHASES = 4;
        NUM_SOLUTION_CONSTITUENTS = 4;
        PURE_PSEUDO_PHASE = 6;
        LAST_PHASE_INDEX = 6;
        FIRST_PURE_SPECIES = 5;
        NUM_SPECIES = 6;
        TARGET_KIND = 0;
        TARGET_INDEX = 0;
        CALCULATION_STATE = 1;
        ITERATION_COUNT = 10;
        CONVERGENCE_COUNT = 5;
        NUM_ASSEMBLAGE = 1;
        ASSEMBLAGE_LIST(1) = 2;
        ASSEMBLAGE_LIST(2) = 3;
        ASSEMBLAGE_LIST(3) = 4;
        CANDIDATE_FIRST_POSITION = 2;
        set_groups(1, 1, 1);
        const int first[] = {0, 0, 1, 3, 4};
        const int end[] = {0, 0, 2, 3, 4};
        for (int p = 2; p <= 6; ++p) {
            PHASE_COPY_COUNT(p) = 0;
            ZERO_ATOM_SPECIES(p) = 0;
            PHASE_AMOUNT(p) = 0.0;
            PHASE_CALC_STATUS(p) = 2;
            PURE_PHASE_SPECIES(p) = p <= 4 ? 0 : p;
            if (p <= 4) {
                PHASE_FIRST(p) = first[p];
                PHASE_END(p) = end[p];
            }
        }
        for (int i = 1; i <= 6; ++i) {
            MINIMISER_STOICHIOMETRY(i, 1) = 1.0;
            MINIMISER_STOICHIOMETRY(i, 2) = 0.0;
            STANDARD_G(i) = 0.0;
            CHEMICAL_POTENTIAL(i) = 0.0;
            SPECIES_AMOUNT(i) = i <= 2 ? 1.0 : 0.0;
            SPECIES_ACTIVITY(i) = 0.0;
            MOLE_FRACTION(i) = 0.0;
            INVERSE_ATOM_COUNT(i) = 1.0;
            SPECIES_CALC_STATUS(i) = 6;
            CONSTITUENT_STATUS(i) = ' ';
            SORT_INDEX(i) = i;
            SORTED_ORDER(i) = i;
            if (i >= 5) SPECIES_PURE_PHASE(i) = i;
        }
        for (int j = 1; j <= 4; ++j) ELEMENT_POTENTIAL(j) = 0.0;
        balance_amounts();  // phase 2 holds 2 mol of component 1
        STEP_CONTROL.STEP_SELECTED = 99;
        STEP_CONTROL.STEP_FLAG = 99;
    }
    // Last list positions of groups A, B and C.
    void set_groups(int a, int b, int c) {
        CANDIDATE_GROUP_A_END = a;
        CANDIDATE_GROUP_B_END = b;
        CANDIDATE_GROUP_C_END = c;
    }
    // Incoming amounts that the species amounts as they stand meet.
    void balance_amounts() {
        for (int k = 1; k <= 2; ++k) {
            COMPONENT_AMOUNTS(k) = 0.0;
            for (int i = 1; i <= NUM_SPECIES; ++i)
                COMPONENT_AMOUNTS(k) += MINIMISER_STOICHIOMETRY(i, k) * SPECIES_AMOUNT(i);
        }
    }
    // Makes the stoichiometric phases inert: neither proposed nor bounding.
    void no_stoichiometric_phases() { PURE_PSEUDO_PHASE = NUM_SOLUTION_PHASES; }
};

struct StepCase {
    int32_t iterations;
    double change;  // relative change of species 1 in the last step
    bool converged;
};

class StepConvergence : public Stability, public ::testing::WithParamInterface<StepCase> {};

TEST_P(StepConvergence, ToleranceFollowsTheIterationCount) {
    const StepCase c = GetParam();
    no_stoichiometric_phases();
    ITERATION_COUNT = c.iterations;
    SPECIES_AMOUNT(1) = 2.0;
    balance_amounts();
    SPECIES_ACTIVITY(1) = -2.0 * c.change;
    ELEMENT_POTENTIAL(1) = -3.0;
    ELEMENT_POTENTIAL(2) = 4.0;
    TEST_ASSEMBLAGE_CONVERGENCE();
    EXPECT_EQ(STEP_CONTROL.STEP_SELECTED, 0);
    EXPECT_EQ(STEP_CONTROL.STEP_FLAG, 0);
    EXPECT_EQ(CONVERGENCE_COUNT, c.converged ? 0 : 5);
    if (c.converged) {
        EXPECT_EQ(COMPONENT_POTENTIAL_BOUND(1), -3.0);
        EXPECT_EQ(COMPONENT_POTENTIAL_BOUND(2), 4.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StepConvergence,
                         ::testing::Values(StepCase{499, 2e-8, false}, StepCase{500, 2e-8, true},
                                           StepCase{2999, 2e-6, false}, StepCase{3000, 2e-6, true},
                                           StepCase{3000, 2e-4, false}, StepCase{0, 0.5e-8, true}),
                         [](const auto& info) {
                             return "iteration" + std::to_string(info.param.iterations) + "_case" +
                                    std::to_string(info.index);
                         });

TEST_F(Stability, AbsentConstituentsDoNotHoldConvergenceBack) {
    no_stoichiometric_phases();
    SPECIES_AMOUNT(2) = 0.0;
    balance_amounts();
    SPECIES_ACTIVITY(2) = 1.0;  // no amount: its change is not looked at
    TEST_ASSEMBLAGE_CONVERGENCE();
    EXPECT_EQ(CONVERGENCE_COUNT, 0);
}

// A converged state that finds nothing to add is taken as stable only where
// its amounts meet the mass balance (to 1e-5); off it, the convergence count
// is left for the test at a later pass.
TEST_F(Stability, StableOnlyOnTheMassBalance) {
    const struct {
        double incoming;
        int32_t count;
    } cases[] = {{2.0, 0}, {2.0 * (1.0 + 4e-6), 0}, {2.0 * (1.0 + 4e-5), 5}, {2.1, 5}, {1.9, 5}};
    for (const auto& c : cases) {
        SetUp();
        no_stoichiometric_phases();
        COMPONENT_AMOUNTS(1) = c.incoming;
        TEST_ASSEMBLAGE_CONVERGENCE();
        EXPECT_EQ(CONVERGENCE_COUNT, c.count) << c.incoming;
        EXPECT_EQ(STEP_CONTROL.STEP_SELECTED, 0) << c.incoming;
        EXPECT_EQ(STEP_CONTROL.STEP_FLAG, 0) << c.incoming;
    }
}

// Group A holds the one-constituent phases 3 and 4, whose log activity is
// -G0 at zero potentials; stoichiometric phase 5 has driving force -G0(5).
struct ChoiceCase {
    const char* what;
    double g3, g4, iac4, g5;
    int32_t selected;
};

class CandidateChoice : public Stability, public ::testing::WithParamInterface<ChoiceCase> {};

TEST_P(CandidateChoice, MostSupersaturatedPerAtomIsAdded) {
    const ChoiceCase c = GetParam();
    set_groups(3, 3, 3);
    STANDARD_G(3) = c.g3;
    STANDARD_G(4) = c.g4;
    INVERSE_ATOM_COUNT(4) = c.iac4;
    STANDARD_G(5) = c.g5;
    SPECIES_CALC_STATUS(6) = 5;  // may not form
    TEST_ASSEMBLAGE_CONVERGENCE();
    EXPECT_EQ(STEP_CONTROL.STEP_SELECTED, c.selected) << c.what;
    EXPECT_EQ(STEP_CONTROL.STEP_FLAG, 0) << c.what;
    EXPECT_EQ(CONVERGENCE_COUNT, c.selected == 0 ? 0 : 5) << c.what;
    EXPECT_DOUBLE_EQ(PHASE_LOG_ACTIVITY(3), -c.g3) << c.what;
    EXPECT_DOUBLE_EQ(CONSTITUENT_ACTIVITY(5), -c.g5) << c.what;
    EXPECT_EQ(CONSTITUENT_ACTIVITY(6), -1e75) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CandidateChoice,
    ::testing::Values(ChoiceCase{"tie: the later candidate", -0.4, -0.4, 1.0, 1.0, 4},
                      ChoiceCase{"larger activity wins", -0.6, -0.4, 1.0, 1.0, 3},
                      ChoiceCase{"per atom: two atoms halve phase 4", -0.3, -0.4, 0.5, 1.0, 3},
                      ChoiceCase{"none supersaturated", 0.1, 1e-12, 1.0, 1.0, 0},
                      ChoiceCase{"stoichiometric equal to the best: not taken", -0.4, 0.1, 1.0, -0.4, 3},
                      ChoiceCase{"stoichiometric above the best", -0.4, 0.1, 1.0, -0.41, 5},
                      ChoiceCase{"stoichiometric at 1e-7: not taken", 0.1, 0.1, 1.0, -1e-7, 0}),
    [](const auto& info) { return "case" + std::to_string(info.index); });

TEST_F(Stability, PresentStoichiometricPhaseHasNoDrivingForceEntry) {
    SPECIES_AMOUNT(5) = 2.0;
    balance_amounts();
    STANDARD_G(5) = -3.0;
    SPECIES_CALC_STATUS(6) = 6;
    NUM_SOLUTION_CONSTITUENTS = 0;  // status 6 counts only with solution constituents
    TEST_ASSEMBLAGE_CONVERGENCE();
    EXPECT_EQ(CONSTITUENT_ACTIVITY(5), 0.0);
    EXPECT_EQ(CONSTITUENT_ACTIVITY(6), -1e75);
    EXPECT_EQ(STEP_CONTROL.STEP_SELECTED, 0);
    EXPECT_EQ(CONVERGENCE_COUNT, 0);
}

// The assemblage determines component 1 only; row 2 holds its phase
// variable. Phase 5 (a = (1, 1), G0 = 3) bounds the potential of component 2
// from above at 2 when pi_1 = 1.
class Undetermined : public Stability {
protected:
    void SetUp() override {
        Stability::SetUp();
        NUM_COMPONENT_ROWS = 1;
        FIRST_SOLUTION_ROW = 2;
        LAST_SOLUTION_ROW = 2;
        LAST_UNKNOWN_INDEX = 2;
        NUM_FIXED_POTENTIALS = 0;
        ELEMENT_POTENTIAL(1) = 1.0;
        ELEMENT_POTENTIAL(2) = 0.7;  // phase variable of the assemblage
        MINIMISER_STOICHIOMETRY(5, 2) = 1.0;
        STANDARD_G(5) = 3.0;
        SPECIES_CALC_STATUS(6) = 5;
        SORTED_ORDER(5) = 5;
    }
};

TEST_F(Undetermined, StoichiometricPhaseFixingThePotentialIsAdded) {
    TEST_ASSEMBLAGE_CONVERGENCE();
    ASSERT_EQ(FLOOR_PHASE_COUNT, 1);
    EXPECT_EQ(FLOOR_PHASE_LIST(1), 5);
    EXPECT_EQ(STEP_CONTROL.STEP_SELECTED, 5);
    EXPECT_EQ(CONVERGENCE_COUNT, 5);
    EXPECT_DOUBLE_EQ(ELEMENT_POTENTIAL(2), 2.0);
    EXPECT_EQ(FIRST_FREE_COMPONENT, 1);
}

TEST_F(Undetermined, WithoutBoundThePhaseVariablesComeBack) {
    SPECIES_CALC_STATUS(5) = 5;  // cannot bound
    TEST_ASSEMBLAGE_CONVERGENCE();
    EXPECT_EQ(STEP_CONTROL.STEP_SELECTED, 0);
    EXPECT_EQ(CONVERGENCE_COUNT, 0);
    EXPECT_EQ(COMPONENT_POTENTIAL_BOUND(1), 1.0);
    EXPECT_EQ(COMPONENT_POTENTIAL_BOUND(2), 1e-75);  // no bound: marked absent
    EXPECT_EQ(ELEMENT_POTENTIAL(2), 0.7);
    EXPECT_EQ(FIRST_FREE_COMPONENT, 1);
}

TEST_F(Undetermined, OffTheMassBalanceThePhaseVariablesComeBack) {
    SPECIES_CALC_STATUS(5) = 5;  // cannot bound
    COMPONENT_AMOUNTS(1) = 2.1;
    TEST_ASSEMBLAGE_CONVERGENCE();
    EXPECT_EQ(STEP_CONTROL.STEP_SELECTED, 0);
    EXPECT_EQ(CONVERGENCE_COUNT, 5);
    EXPECT_EQ(ELEMENT_POTENTIAL(2), 0.7);
}

// ---------------------------------------------------------------------------
// Restart compositions of phase instances

// Phase 2 (species 1..4) has instances 3 (species 5..8) and, when
// three_instances, 4 (species 9..12). Species 1..3 of phase 2 are free.
class Restarts : public ::testing::Test {
protected:
    void set_up(bool three_instances) {
        for (int p = 2; p <= 4; ++p) {
            PHASE_FIRST(p) = 4 * (p - 2) + 1;
            PHASE_END(p) = PHASE_LAST_BASIC(p) = PHASE_LAST(p) = 4 * (p - 1);
            PHASE_NPCON(p) = 4;
            MODEL_CODE(p) = " RKMP ";
            EQUIVALENT_SUBLATTICE_COUNT(p) = 0;
            PHASE_ACTIVITY(p) = 0.5;
        }
        PHASE_COPY_COUNT(2) = three_instances ? 2 : 1;
        PHASE_COPY(2, 0) = 2;
        PHASE_COPY(2, 1) = 3;
        PHASE_COPY(2, 2) = three_instances ? 4 : 3;
        const double x[] = {0.4, 0.3, 0.2, 0.1};
        for (int i = 1; i <= 12; ++i) MOLE_FRACTION(i) = x[(i - 1) % 4];
        MOLE_FRACTION(5) = 0.9;  // instance 3 differs
        MOLE_FRACTION(6) = MOLE_FRACTION(7) = 0.05;
        MOLE_FRACTION(8) = 0.0;
        NUM_FREE_CONSTITUENTS = 3;
        for (int k = 1; k <= 3; ++k) FREE_CONSTITUENT_LIST(k) = k;
        RESTART_COUNT = RESTART_POSITION = 0;
        DUPLICATE_TEST_FLAG = -1;
    }
    void expect_fractions(double a, double b, double c, const char* what) {
        EXPECT_NEAR(MOLE_FRACTION(1), a, 1e-15) << what;
        EXPECT_NEAR(MOLE_FRACTION(2), b, 1e-15) << what;
        EXPECT_NEAR(MOLE_FRACTION(3), c, 1e-15) << what;
        EXPECT_EQ(MOLE_FRACTION(4), 0.1) << what << ": not free, kept";
    }
};

TEST_F(Restarts, ThreeInstancesStartUniformThenFromEachConstituent) {
    set_up(true);
    COMPARE_DUPLICATE_COMPOSITIONS(2, 0);
    EXPECT_TRUE(TEST_RESULT_FLAG & 1);
    expect_fractions(1.0 / 3, 1.0 / 3, 1.0 / 3, "uniform");
    EXPECT_EQ(PHASE_ACTIVITY(2), 1.0);
    EXPECT_EQ(CONSTITUENT_ACTIVITY(1), MOLE_FRACTION(1));
    EXPECT_EQ(CONSTITUENT_ACTIVITY(4), 0.1);
    EXPECT_EQ(RESTART_COUNT, RESTART_POSITION);

    const double lo = 0.0005, hi = 0.999;
    const double expected[3][3] = {{hi, lo, lo}, {lo, hi, lo}, {lo, lo, hi}};
    for (int r = 0; r < 3; ++r) {
        COMPARE_DUPLICATE_COMPOSITIONS(2, 0);
        EXPECT_TRUE(TEST_RESULT_FLAG & 1);
        expect_fractions(expected[r][0], expected[r][1], expected[r][2], "dominant");
        EXPECT_EQ(RESTART_COUNT, RESTART_POSITION);
    }
    // Used up: true, but nothing changes.
    COMPARE_DUPLICATE_COMPOSITIONS(2, 0);
    EXPECT_TRUE(TEST_RESULT_FLAG & 1);
    expect_fractions(lo, lo, hi, "used up");
    EXPECT_LT(RESTART_POSITION, RESTART_COUNT);
}

TEST_F(Restarts, TwoInstancesStartFromTheFirstConstituentAndDepleteAfterSameFinding) {
    set_up(false);
    COMPARE_DUPLICATE_COMPOSITIONS(2, 0);
    expect_fractions(0.999, 0.0005, 0.0005, "first restart");
    EXPECT_EQ(RESTART_COUNT, RESTART_POSITION);

    set_up(false);
    DUPLICATE_TEST_FLAG = 0;  // cleared after a same-composition finding
    COMPARE_DUPLICATE_COMPOSITIONS(2, 0);
    expect_fractions(0.001, 0.4995, 0.4995, "depleted");
}

TEST_F(Restarts, IneligibleConstituentsAreSkipped) {
    set_up(false);
    MODEL_CODE(2) = " QSOL ";
    CONSTITUENT_CHARGE(1) = -1.0;  // an anion never dominates a QSOL restart
    CONSTITUENT_CHARGE(2) = CONSTITUENT_CHARGE(3) = 1.0;
    COMPARE_DUPLICATE_COMPOSITIONS(2, 0);
    expect_fractions(0.0005, 0.999, 0.0005, "QSOL");

    // Constituents beyond the basic ones need a fraction of at least 0.001
    // and must lie beyond PHASE_LAST.
    set_up(false);
    PHASE_LAST_BASIC(2) = 1;
    PHASE_LAST(2) = 2;
    MOLE_FRACTION(3) = 0.0009;
    RESTART_COUNT = 1;  // the first (basic) constituent was used
    RESTART_POSITION = 1;
    COMPARE_DUPLICATE_COMPOSITIONS(2, 0);
    EXPECT_TRUE(TEST_RESULT_FLAG & 1);
    EXPECT_EQ(MOLE_FRACTION(3), 0.0009) << "used up: unchanged";
    CONSTITUENT_CHARGE(1) = CONSTITUENT_CHARGE(2) = CONSTITUENT_CHARGE(3) = 0.0;
}

TEST_F(Restarts, DuplicateTestRestartsOnlyOnASameComposition) {
    set_up(false);
    COMPARE_DUPLICATE_COMPOSITIONS(2, 2);  // differs from instance 3
    EXPECT_FALSE(TEST_RESULT_FLAG & 1);
    EXPECT_EQ(MOLE_FRACTION(1), 0.4);
    EXPECT_EQ(RESTART_COUNT, 0);

    for (int i = 5; i <= 8; ++i) MOLE_FRACTION(i) = MOLE_FRACTION(i - 4) + 0.0009;
    COMPARE_DUPLICATE_COMPOSITIONS(2, 2);
    EXPECT_TRUE(TEST_RESULT_FLAG & 1);
    EXPECT_EQ(RESTART_COUNT, 1);

    // After a restart an instance of clearly different activity is not compared.
    for (int i = 1; i <= 4; ++i) MOLE_FRACTION(i) = MOLE_FRACTION(i + 4);
    PHASE_ACTIVITY(2) = 0.5;
    PHASE_ACTIVITY(3) = 0.6;
    COMPARE_DUPLICATE_COMPOSITIONS(2, 2);
    EXPECT_FALSE(TEST_RESULT_FLAG & 1);
    PHASE_ACTIVITY(3) = 0.501;
    COMPARE_DUPLICATE_COMPOSITIONS(2, 2);
    EXPECT_TRUE(TEST_RESULT_FLAG & 1);
    PHASE_ACTIVITY(2) = 0.999;  // the two lie on either side of 1
    PHASE_ACTIVITY(3) = 1.001;
    COMPARE_DUPLICATE_COMPOSITIONS(2, 2);
    EXPECT_FALSE(TEST_RESULT_FLAG & 1);
}

TEST_F(Restarts, NoRestartWithAtMostOneFreeConstituentOrNoInstance) {
    for (int nfree : {1, 0}) {
        set_up(true);
        NUM_FREE_CONSTITUENTS = nfree;
        COMPARE_DUPLICATE_COMPOSITIONS(2, 0);
        EXPECT_FALSE(TEST_RESULT_FLAG & 1) << nfree;
        EXPECT_EQ(MOLE_FRACTION(1), 0.4) << nfree;
        EXPECT_EQ(RESTART_COUNT, 0) << nfree;
    }
    set_up(false);
    PHASE_COPY_COUNT(2) = 0;
    COMPARE_DUPLICATE_COMPOSITIONS(2, 0);
    EXPECT_FALSE(TEST_RESULT_FLAG & 1);
}

// ---------------------------------------------------------------------------
// Equivalent sublattices

// Phase 2: two equivalent sublattices with members A, B each; constituents
// AA, AB, BA, BB are species 1..4 (member numbers 1 = A, 2 = B).
class EquivalentSublattices : public ::testing::Test {
protected:
    void SetUp() override {
        const int p = 2;
        MODEL_CODE(p) = " SUBL ";
        PHASE_FIRST(p) = 1;
        PHASE_END(p) = PHASE_LAST_BASIC(p) = 4;
        NUM_SUBLATTICES(p) = 2;
        PHASE_FLAGS(p, 2) = PHASE_FLAGS(p, 3) = PHASE_FLAGS(p, 5) = 0;
        SINGLE_MIXING_SUBLATTICE(p) = 0;
        EQUIVALENT_SUBLATTICE_COUNT(p) = 2;
        EQUIVALENT_SUBLATTICES(p, 1) = 1;
        EQUIVALENT_SUBLATTICES(p, 2) = 2;
        for (int s = 1; s <= 2; ++s) {
            SUBLATTICE_NCON(p, s) = 2;
            SITE_LAST(p, s) = 2;
        }
        const int m1[] = {1, 1, 2, 2}, m2[] = {1, 2, 1, 2};
        for (int i = 1; i <= 4; ++i) {
            SUBLATTICE_MEMBER(i, 1) = m1[i - 1];
            SUBLATTICE_MEMBER(i, 2) = m2[i - 1];
            MEMBER_SITE(i, 1) = m1[i - 1];
            MEMBER_SITE(i, 2) = m2[i - 1];
            SPECIES_AMOUNT(i) = 10.0 * i;
            SPECIES_ACTIVITY(i) = 100.0 * i;
            CONSTITUENT_ACTIVITY(i) = 1000.0 * i;
        }
        // y(A) = 0.2 on sublattice 1, 0.7 on sublattice 2: out of order.
        const double x[] = {0.1, 0.1, 0.6, 0.2};
        for (int i = 1; i <= 4; ++i) MOLE_FRACTION(i) = x[i - 1];
        PHASE_AMOUNT(p) = 1.0;
    }
};

TEST_F(EquivalentSublattices, ExchangesSublatticesAndThePairedValues) {
    struct Case {
        int mode;
        double amount;  // PHASE_AMOUNT
        bool amounts_swapped, activities_swapped;
    };
    for (const Case c : {Case{1, 1.0, true, false}, Case{1, 0.0, false, false}, Case{2, 1.0, false, false},
                         Case{3, 0.0, false, true}}) {
        SetUp();
        PHASE_AMOUNT(2) = c.amount;
        ORDER_EQUIVALENT_SUBLATTICES(2, c.mode);
        EXPECT_NEAR(SITE_FRACTION(1, 1), 0.7, 1e-15) << c.mode;
        EXPECT_NEAR(SITE_FRACTION(1, 2), 0.2, 1e-15) << c.mode;
        // The constituent fractions follow: products of the exchanged sites.
        EXPECT_NEAR(MOLE_FRACTION(1), 0.14, 1e-15) << c.mode;
        EXPECT_NEAR(MOLE_FRACTION(2), 0.56, 1e-15) << c.mode;
        EXPECT_NEAR(MOLE_FRACTION(3), 0.06, 1e-15) << c.mode;
        EXPECT_NEAR(MOLE_FRACTION(4), 0.24, 1e-15) << c.mode;
        EXPECT_EQ(SPECIES_AMOUNT(2), c.amounts_swapped ? 30.0 : 20.0) << c.mode;
        EXPECT_EQ(SPECIES_AMOUNT(3), c.amounts_swapped ? 20.0 : 30.0) << c.mode;
        EXPECT_EQ(SPECIES_AMOUNT(1), 10.0) << c.mode;
        EXPECT_EQ(SPECIES_ACTIVITY(2), c.activities_swapped ? 300.0 : 200.0) << c.mode;
        EXPECT_EQ(CONSTITUENT_ACTIVITY(3), c.activities_swapped ? 2000.0 : 3000.0) << c.mode;
        EXPECT_EQ(CONSTITUENT_ACTIVITY(4), 4000.0) << c.mode;
    }
}

TEST_F(EquivalentSublattices, CanonicalOrderIsLeftAlone) {
    MOLE_FRACTION(2) = 0.6;  // y(A) = 0.7 on sublattice 1, 0.2 on sublattice 2
    MOLE_FRACTION(3) = 0.1;
    ORDER_EQUIVALENT_SUBLATTICES(2, 1);
    EXPECT_NEAR(SITE_FRACTION(1, 1), 0.7, 1e-15);
    EXPECT_EQ(SPECIES_AMOUNT(2), 20.0);
    EXPECT_NEAR(MOLE_FRACTION(2), 0.6, 1e-15);

    // Nothing on the first sublattice's reference slot: unchanged.
    SetUp();
    for (int i = 1; i <= 4; ++i) MOLE_FRACTION(i) = 0.0;
    ORDER_EQUIVALENT_SUBLATTICES(2, 1);
    EXPECT_EQ(MOLE_FRACTION(1), 0.0);
    EXPECT_EQ(SPECIES_AMOUNT(3), 30.0);
}

// ---------------------------------------------------------------------------
// Linear system of one step, against solutions derived by hand

class LinearSystem : public ::testing::Test {
protected:
    void SetUp() override {
        NUM_FIXED_POTENTIALS = 0;
        NUM_PURE_ASSEMBLAGE = 0;
        NUM_ASSEMBLAGE = 1;
        ASSEMBLAGE_LIST(1) = 2;
        PHASE_FIRST(2) = 1;
        PHASE_END(2) = 2;
        SPECIES_AMOUNT(1) = 1.0;
        SPECIES_AMOUNT(2) = 3.0;
        PHASE_AMOUNT(2) = 4.0;
    }
};

TEST_F(LinearSystem, FullSystemOfOneSolutionPhase) {
    // One component, both constituents a = 1: the system
    //   sum(n) pi + sum(n) y = b + sum(mu n) - sum(n)
    //   sum(n) pi            = sum(mu n)
    // with n = (1, 3), mu = (-1, 1), b = 8 gives pi = 0.5 and y = 1.
    NUM_COMPONENT_ROWS = 1;
    FIRST_SOLUTION_ROW = LAST_SOLUTION_ROW = 2;
    LAST_UNKNOWN_INDEX = 2;
    MINIMISER_STOICHIOMETRY(1, 1) = MINIMISER_STOICHIOMETRY(2, 1) = 1.0;
    CHEMICAL_POTENTIAL(1) = -1.0;
    CHEMICAL_POTENTIAL(2) = 1.0;
    COMPONENT_AMOUNTS(1) = 8.0;
    ASSEMBLE_MINIMISER_SYSTEM(-1, 1, 2);
    EXPECT_EQ(TEST_RESULT_FLAG, 0);
    EXPECT_NEAR(ELEMENT_POTENTIAL(1), 0.5, 1e-14);
    EXPECT_NEAR(ELEMENT_POTENTIAL(2), 1.0, 1e-14);
    ASSERT_EQ(NUM_ACTIVE_CONSTITUENTS, 2);
    EXPECT_EQ(ACTIVE_CONSTITUENT_SPECIES(2), 2);
    EXPECT_EQ(ACTIVE_CONSTITUENT_ROW(2), 2);
}

TEST_F(LinearSystem, FullSystemSatisfiesItsEquationsAtEverySize) {
    // One solution phase of C + 1 constituents (C components), with and
    // without a stoichiometric phase (from two components on: with one, the
    // two fix the same potential): systems of 2 to 8 unknowns, the small ones
    // solved with their size fixed at compile time, the others not.
    // The solution must satisfy, for each component j,
    //   sum_k (sum_i n_i a_ij a_ik) pi_k + (sum_i n_i a_ij) y + a_qj x
    //       = b_j + sum_i mu_i n_i a_ij - sum_i n_i a_ij,
    // the phase row sum_k (sum_i n_i a_ik) pi_k = sum_i mu_i n_i and the
    // stoichiometric row sum_k a_qk pi_k = G_q.
    const int32_t q = 40;  // the stoichiometric phase's species
    for (int C = 1; C <= 6; ++C) {
        for (const int pure : {0, 1}) {
            if (C == 1 && pure) continue;
            const int S = C + 1;  // constituents 1..S of phase 2
            NUM_COMPONENT_ROWS = C;
            FIRST_SOLUTION_ROW = LAST_SOLUTION_ROW = C + 1;
            NUM_PURE_ASSEMBLAGE = pure;
            PURE_ASSEMBLAGE_LIST(1) = q;
            const int N = C + 1 + pure;
            LAST_UNKNOWN_INDEX = N;
            PHASE_END(2) = S;
            for (int i = 1; i <= S; ++i) {
                SPECIES_AMOUNT(i) = 0.5 + 0.25 * i;
                CHEMICAL_POTENTIAL(i) = 0.3 * i - 1.0;
                for (int j = 1; j <= C; ++j)
                    MINIMISER_STOICHIOMETRY(i, j) = i == S ? 1.0 : i == j ? 2.0 : (i + j) % 3 == 0 ? 0.5 : 0.0;
            }
            for (int j = 1; j <= C; ++j) {
                COMPONENT_AMOUNTS(j) = 1.0 + j;
                MINIMISER_STOICHIOMETRY(q, j) = j == 1 ? 1.0 : 0.0;
            }
            STANDARD_G(q) = -0.7;
            ASSEMBLE_MINIMISER_SYSTEM(-1, 1, N);
            ASSERT_EQ(TEST_RESULT_FLAG, 0) << "C " << C << " pure " << pure;
            const double y = ELEMENT_POTENTIAL(C + 1), x = pure ? ELEMENT_POTENTIAL(C + 2) : 0.0;
            double phase_lhs = 0.0, phase_rhs = 0.0;
            for (int i = 1; i <= S; ++i) {
                phase_rhs += CHEMICAL_POTENTIAL(i) * SPECIES_AMOUNT(i);
                for (int k = 1; k <= C; ++k)
                    phase_lhs += SPECIES_AMOUNT(i) * MINIMISER_STOICHIOMETRY(i, k) * ELEMENT_POTENTIAL(k);
            }
            EXPECT_NEAR(phase_lhs, phase_rhs, 1e-12) << "C " << C << " pure " << pure;
            for (int j = 1; j <= C; ++j) {
                double lhs = MINIMISER_STOICHIOMETRY(q, j) * x, rhs = COMPONENT_AMOUNTS(j);
                for (int i = 1; i <= S; ++i) {
                    const double w = SPECIES_AMOUNT(i) * MINIMISER_STOICHIOMETRY(i, j);
                    lhs += w * y;
                    rhs += (CHEMICAL_POTENTIAL(i) - 1.0) * w;
                    for (int k = 1; k <= C; ++k) lhs += w * MINIMISER_STOICHIOMETRY(i, k) * ELEMENT_POTENTIAL(k);
                }
                EXPECT_NEAR(lhs, rhs, 1e-11) << "C " << C << " pure " << pure << " row " << j;
            }
            if (pure) {
                double lhs = 0.0;
                for (int k = 1; k <= C; ++k) lhs += MINIMISER_STOICHIOMETRY(q, k) * ELEMENT_POTENTIAL(k);
                EXPECT_NEAR(lhs, STANDARD_G(q), 1e-12) << "C " << C;
            }
        }
    }
}

TEST_F(LinearSystem, AComponentNoConstituentCarriesIsAbsentWithoutAmountAndFailsWithOne) {
    // Component C is in none of the phase's constituents: its row and column
    // of the system are zero, and its pivot is the last. Without an amount
    // it is marked absent and the rest is solved; with one the system fails.
    // Systems of 3 to 8 unknowns: unrolled, eliminated on a copy of the
    // block (5 and 6), and general.
    for (int C = 2; C <= 7; ++C) {
        for (const double amount : {0.0, 1.0}) {
            NUM_COMPONENT_ROWS = C;
            FIRST_SOLUTION_ROW = LAST_SOLUTION_ROW = C + 1;
            const int N = C + 1;
            LAST_UNKNOWN_INDEX = N;
            PHASE_END(2) = C;  // constituents e_1 .. e_(C-1), then e_1 + e_2 (2 e_1 for C = 2)
            for (int i = 1; i <= C; ++i) {
                SPECIES_AMOUNT(i) = 0.5 + 0.25 * i;
                CHEMICAL_POTENTIAL(i) = 0.3 * i - 1.0;
                for (int j = 1; j <= C; ++j) {
                    double a = i == j && j < C ? 1.0 : 0.0;
                    if (i == C && C == 2) a = j == 1 ? 2.0 : 0.0;
                    else if (i == C) a = j <= 2 ? 1.0 : 0.0;
                    MINIMISER_STOICHIOMETRY(i, j) = a;
                }
            }
            for (int j = 1; j < C; ++j) COMPONENT_AMOUNTS(j) = 1.0 + j;
            COMPONENT_AMOUNTS(C) = amount;
            TEST_RESULT_FLAG = 0;
            ASSEMBLE_MINIMISER_SYSTEM(-1, 1, N);
            if (amount != 0.0) {
                EXPECT_EQ(TEST_RESULT_FLAG, -1) << "C " << C;
                continue;
            }
            ASSERT_EQ(TEST_RESULT_FLAG, 0) << "C " << C;
            EXPECT_EQ(ELEMENT_POTENTIAL(C), 1e-75) << "C " << C;
            double phase_lhs = 0.0, phase_rhs = 0.0;
            for (int i = 1; i <= C; ++i) {
                phase_rhs += CHEMICAL_POTENTIAL(i) * SPECIES_AMOUNT(i);
                for (int k = 1; k < C; ++k)
                    phase_lhs += SPECIES_AMOUNT(i) * MINIMISER_STOICHIOMETRY(i, k) * ELEMENT_POTENTIAL(k);
            }
            EXPECT_NEAR(phase_lhs, phase_rhs, 1e-12) << "C " << C;
        }
    }
}

TEST_F(LinearSystem, SinglePhaseSolvesTheUndeterminedComponent) {
    // Component 1 fixed at 0.25; a = (1, 0) and (1, 1). With ln N added to mu,
    //   3 pi_1 + 3 pi_2 = 3 (mu_2 + ln 4 - 1)  =>  pi_2 = 0.75 + ln 4.
    NUM_COMPONENT_ROWS = 1;
    MINIMISER_STOICHIOMETRY(1, 1) = 1.0;
    MINIMISER_STOICHIOMETRY(1, 2) = 0.0;
    MINIMISER_STOICHIOMETRY(2, 1) = 1.0;
    MINIMISER_STOICHIOMETRY(2, 2) = 1.0;
    CHEMICAL_POTENTIAL(1) = 0.5;
    CHEMICAL_POTENTIAL(2) = 2.0;
    ELEMENT_POTENTIAL(1) = 0.25;
    ASSEMBLE_MINIMISER_SYSTEM(2, 2, 2);
    EXPECT_NEAR(ELEMENT_POTENTIAL(2), 0.75 + std::log(4.0), 1e-14);
    EXPECT_EQ(ELEMENT_POTENTIAL(1), 0.25);
    EXPECT_NEAR(CHEMICAL_POTENTIAL(1), 0.5 + std::log(4.0), 1e-15);
}

}  // namespace
