// Bookkeeping of the phase-assemblage loop on small hand-set states: the
// assemblage history, trial assemblages, the set-up of an assemblage, the
// component exchange, the degeneracy test and the choice of a phase to remove.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine_state.hpp"
#include "minimiser/assemblage.hpp"
#include "exported_guard.hpp"

using namespace thermocore;

namespace {

// A two-component system (A, B) without gas phase:
//   solution phases 2 (species 1 = A, 2 = B) and 3 (species 3 = A, 4 = B);
//   stoichiometric phases 4 (species 5 = A), 5 (species 6 = B), 6 (species 7 = AB),
//   in slots 4, 5, 6 of the stoichiometric order.
class LoopFixture : public ::testing::Test {
protected:
    void SetUp() override {
        NUM_ELEMENTS = 2;
        NUM_GAS_CONSTITUENTS = 0;
        FIRST_PHASE_INDEX = 2;
        PHASE_INDEX_OFFSET = 1;
        NUM_SOLUTION_PHASES = 3;
        PURE_PSEUDO_PHASE = 4;
        LAST_PHASE_INDEX = 6;
        NUM_SOLUTION_CONSTITUENTS = 4;
        FIRST_PURE_SPECIES = 5;
        NUM_SPECIES = 7;
        FIRST_COMPONENT_INDEX = 8;
        LAST_COMPONENT_INDEX = 9;
        set_phase(2, 1, 2, " IDMX ");
        set_phase(3, 3, 4, " RKMP ");
        set_phase(4, 5, 7, " IDMX ");
        for (int p = 1; p <= 3; ++p) {
            PHASE_COPY(p, 0) = PHASE_COPY(p, 1) = PHASE_COPY(p, 2) = p;
            PHASE_COPY_COUNT(p) = 0;
            ZERO_ATOM_SPECIES(p) = 0;
            SUBO_PARTNER(p) = 0;
        }
        const double stoich[10][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {0, 1},
                                      {1, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 1}};
        for (int i = 1; i <= 9; ++i) {
            MINIMISER_STOICHIOMETRY(i, 1) = stoich[i][0];
            MINIMISER_STOICHIOMETRY(i, 2) = stoich[i][1];
            SPECIES_CALC_STATUS(i) = 7;
            SPECIES_AMOUNT(i) = 0.0;
            MOLE_FRACTION(i) = 0.0;
            SPECIES_AMOUNT_BOUND(i) = 10.0;
            STANDARD_G(i) = 0.0;
            CHEMICAL_POTENTIAL(i) = 0.0;
        }
        for (int i = 1; i <= 4; ++i) SPECIES_PHASE(i) = i <= 2 ? 2 : 3;
        for (int k = 5; k <= 7; ++k) {
            SPECIES_PHASE(k) = 4;
            SPECIES_PURE_PHASE(k) = k - 1;
            PURE_PHASE_SPECIES(k - 1) = k;
            SORT_INDEX(k) = k;
            SORTED_ORDER(k) = k - 1;
        }
        for (int p = 1; p <= 4; ++p) {
            PHASE_AMOUNT(p) = 0.0;
            PHASE_CALC_STATUS(p) = 3;
        }
        NUM_FIXED_POTENTIALS = 0;
        FIRST_FREE_COMPONENT = 1;
        NUM_MINIMISER_COMPONENTS = 2;
        COMPONENT_AMOUNTS(1) = 1.0;
        COMPONENT_AMOUNTS(2) = 1.0;
        BASIS_SPECIES(1) = 5;
        BASIS_SPECIES(2) = 6;
        MAX_ASSEMBLAGE_PHASES = 2;
        NUM_ZERO_COMPONENTS = 0;
        NUM_ASSEMBLAGE = 0;
        NUM_PURE_ASSEMBLAGE = 0;
        NUM_ASSEMBLAGE_PHASES = 0;
        INNER_ITERATION_STATE = 0;
        CONDITION_SOURCE = 3;  // keeps the trace threshold at 1e-68
        TARGET_KIND = 0;
        TARGET_INDEX = 0;
        MAP_LOCATING = 0;
        VOLUME_CONDITION = 0.0;
        SMALLEST_BASIS_AMOUNT = 1e-3;
        LARGEST_BASIS_AMOUNT = 1.0;
        CALCULATION_STATE = 0;
        TEST_RESULT_FLAG = 0;
        STEP_CONTROL = StepControl{};
        for (int i = 0; i <= 5; ++i) ASSEMBLAGE_HISTORY(i).blank();
        SOLE_CARRIER_STATE.fill(0);
        SPECIES_WORK.fill(0.0);
        COMPONENT_AMOUNTS_SAVED(1) = COMPONENT_AMOUNTS_SAVED(2) = 1.0;
    }

    static void set_phase(int p, int first, int end, const char* code) {
        PHASE_FIRST(p) = first;
        PHASE_LAST(p) = end;
        PHASE_LAST_BASIC(p) = end;
        PHASE_END(p) = end;
        PHASE_OFFSET(p) = first - 1;
        MODEL_CODE(p) = code;
    }

    // History entry i marks exactly the given phases.
    static void set_entry(int i, std::initializer_list<int> phases) {
        ASSEMBLAGE_HISTORY(i).blank();
        for (int p : phases) ASSEMBLAGE_HISTORY(i).at(p) = 'T';
    }

    static std::string marked(int i) {
        std::string s;
        for (int p = 1; p <= 6; ++p)
            if (ASSEMBLAGE_HISTORY(i).at(p) == 'T') s += std::to_string(p);
        return s;
    }

    static void set_pure_assemblage(std::initializer_list<int> species) {
        NUM_PURE_ASSEMBLAGE = 0;
        for (int t : species) PURE_ASSEMBLAGE_LIST(++NUM_PURE_ASSEMBLAGE) = t;
        NUM_ASSEMBLAGE_PHASES = NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE;
    }
};

// ---------------------------------------------------------------------------
// History

TEST_F(LoopFixture, SeenTestComparesWithEarlierEntriesOnly) {
    set_entry(1, {2, 5});
    set_entry(2, {2});
    CALCULATION_STATE = 1;  // a single entry is never "seen"
    EXPECT_EQ(TEST_ASSEMBLAGE_SEEN(5, 1), 0);
    CALCULATION_STATE = 2;
    EXPECT_EQ(TEST_ASSEMBLAGE_SEEN(5, 1), -1);  // {2} plus 5 is entry 1
    EXPECT_EQ(marked(0), "25");                 // the tested pattern stays in entry 0
    EXPECT_EQ(TEST_ASSEMBLAGE_SEEN(2, 2), 0);   // {} was never taken
    EXPECT_EQ(TEST_ASSEMBLAGE_SEEN(0, 3), 0);   // {2} itself is only the current entry
    set_entry(1, {2});
    EXPECT_EQ(TEST_ASSEMBLAGE_SEEN(0, 3), -1);
}

TEST_F(LoopFixture, RepeatedTransitionRaisesCycleFlagOnlyTheThirdTime) {
    // A = {2}, A+5 = {2,5}: the transition A -> A+5 occurred once (entries 1, 2).
    set_entry(1, {2});
    set_entry(2, {2, 5});
    set_entry(3, {2});
    CALCULATION_STATE = 3;
    EXPECT_FALSE(addition_seen_twice(5));
    RECORD_PHASE_TO_ADD(5, 0.5);
    EXPECT_EQ(STEP_CONTROL.STEP_SELECTED, 5);
    EXPECT_EQ(STEP_CONTROL.STEP_LARGEST_CHANGE, 0.5);
    EXPECT_EQ(STEP_CONTROL.STEP_FLAG, 0);

    // Twice before (entries 1-2 and 3-4): a cycle, nothing recorded.
    set_entry(4, {2, 5});
    set_entry(5, {2});
    CALCULATION_STATE = 5;
    STEP_CONTROL.STEP_SELECTED = 0;
    // The query foresees the refusal and leaves the pattern a seen test left
    // in entry 0 (a drop reads it after its test).
    EXPECT_EQ(TEST_ASSEMBLAGE_SEEN(2, 2), 0);
    EXPECT_TRUE(addition_seen_twice(5));
    EXPECT_FALSE(addition_seen_twice(6));
    EXPECT_EQ(marked(0), "");
    EXPECT_EQ(STEP_CONTROL.STEP_FLAG, 0);
    RECORD_PHASE_TO_ADD(5, 0.7);
    EXPECT_EQ(STEP_CONTROL.STEP_FLAG, 1);
    EXPECT_EQ(STEP_CONTROL.STEP_SELECTED, 0);

    // With one entry the record always records.
    STEP_CONTROL = StepControl{};
    CALCULATION_STATE = 1;
    RECORD_PHASE_TO_ADD(3, 1.0);
    EXPECT_EQ(STEP_CONTROL.STEP_SELECTED, 3);
}

// ---------------------------------------------------------------------------
// Trial assemblages

TEST_F(LoopFixture, TrialsRunThroughSinglesThenPairsAndEndExhausted) {
    FIRST_CANDIDATE_PHASE = 2;
    const int n = LAST_PHASE_INDEX - FIRST_CANDIDATE_PHASE + 1;  // 5 candidates
    CANDIDATE_SINGLES_END = n;
    CANDIDATE_PAIRS_END = n * (n + 1) / 2;
    CANDIDATE_TRIPLES_END = n * (n - 1) * (n - 2) / 6 + n * (n + 1) / 2;
    CANDIDATE_COUNTER = 0;
    PHASE_CALC_STATUS(3) = 2;  // phase 3 cannot form
    for (int i = 1; i <= 7; ++i) SPECIES_WORK(i, 1) = 0.25;

    std::vector<std::string> trials;
    for (int guard = 0; guard < 50; ++guard) {
        CALCULATION_STATE = 1;
        NEXT_TRIAL_ASSEMBLAGE();
        if (NUM_ASSEMBLAGE_PHASES == 0) break;
        trials.push_back(marked(1));
    }
    // Singles: only phase 2. Pairs (MAX 2): first elements must qualify (phase 3
    // never does); pairs of two stoichiometric phases must carry both
    // components and be independent.
    const std::vector<std::string> expected = {"2", "24", "25", "26", "45", "46", "56"};
    EXPECT_EQ(trials, expected);
    EXPECT_EQ(NUM_ASSEMBLAGE, 0);

    // The start amounts of the last accepted trial {5, 6}: species 6 and 7
    // share the largest basis amount, bounded per species.
    CANDIDATE_COUNTER = CANDIDATE_SINGLES_END + 9;  // the pair (5, 6)
    CALCULATION_STATE = 1;
    SPECIES_AMOUNT_BOUND(7) = 0.4;
    NEXT_TRIAL_ASSEMBLAGE();
    ASSERT_EQ(marked(1), "56");
    EXPECT_EQ(SPECIES_AMOUNT(5), 0.0);
    EXPECT_EQ(SPECIES_AMOUNT(6), 1.0);
    EXPECT_EQ(SPECIES_AMOUNT(7), 0.4);
}

TEST_F(LoopFixture, TrialSoleCarrierJoinsEveryTrialAndSolutionStartAmounts) {
    FIRST_CANDIDATE_PHASE = 2;
    CANDIDATE_SINGLES_END = 5;
    CANDIDATE_PAIRS_END = 15;
    CANDIDATE_TRIPLES_END = 25;
    CANDIDATE_COUNTER = 0;
    MAX_ASSEMBLAGE_PHASES = 1;
    SOLE_CARRIER_STATE(2) = 1;
    SOLE_CARRIER_PHASE(2) = 5;  // B only in the slot of phase 5
    SPECIES_WORK(1, 1) = 0.3;
    SPECIES_WORK(2, 1) = 0.2;
    CALCULATION_STATE = 1;
    NEXT_TRIAL_ASSEMBLAGE();
    EXPECT_EQ(marked(1), "25");
    EXPECT_EQ(NUM_ASSEMBLAGE, 1);
    EXPECT_EQ(NUM_PURE_ASSEMBLAGE, 1);
    EXPECT_DOUBLE_EQ(PHASE_AMOUNT(2), 0.5);
    EXPECT_DOUBLE_EQ(SPECIES_AMOUNT(6), 0.5);  // the mean solution-phase amount
    EXPECT_EQ(LAST_VANISHED_PHASE, 0);
}

// ---------------------------------------------------------------------------
// Component exchange and degeneracy test

TEST_F(LoopFixture, SwapComponentsTwiceRestoresEverything) {
    ASSEMBLAGE_SAVED_AMOUNTS(1) = 3.0;
    ASSEMBLAGE_SAVED_AMOUNTS(2) = 4.0;
    ASSEMBLAGE_SAVED_STOICHIOMETRY(7, 1) = 5.0;
    COMPONENT_AMOUNTS(2) = 2.0;
    SWAP_COMPONENTS(1, 1);
    EXPECT_EQ(COMPONENT_AMOUNTS(1), 1.0);
    SWAP_COMPONENTS(1, 2);
    EXPECT_EQ(COMPONENT_AMOUNTS(1), 2.0);
    EXPECT_EQ(ASSEMBLAGE_SAVED_AMOUNTS(1), 4.0);
    EXPECT_EQ(MINIMISER_STOICHIOMETRY(5, 2), 1.0);
    EXPECT_EQ(ASSEMBLAGE_SAVED_STOICHIOMETRY(7, 2), 5.0);
    EXPECT_EQ(MINIMISER_STOICHIOMETRY(9, 1), 1.0);  // component rows follow
    SWAP_COMPONENTS(2, 1);
    EXPECT_EQ(COMPONENT_AMOUNTS(1), 1.0);
    EXPECT_EQ(COMPONENT_AMOUNTS(2), 2.0);
    EXPECT_EQ(MINIMISER_STOICHIOMETRY(5, 1), 1.0);
    EXPECT_EQ(ASSEMBLAGE_SAVED_STOICHIOMETRY(7, 1), 5.0);
}

TEST_F(LoopFixture, DegeneracyTest) {
    EXPECT_EQ(TEST_PHASE_ELIGIBLE(2), 0);  // no zero-atom constituent
    ZERO_ATOM_SPECIES(2) = 2;
    struct Case {
        double x;
        int32_t expected;
    };
    for (const Case c : {Case{0.99, -1}, Case{1.0, -1}, Case{0.9899, 0}}) {
        MOLE_FRACTION(2) = c.x;
        EXPECT_EQ(TEST_PHASE_ELIGIBLE(2), c.expected) << c.x;
    }
    // An ordered phase with two like sublattices: degenerate unless a site
    // fraction on them is exactly 0.
    set_phase(3, 3, 4, " SUBO ");
    ZERO_ATOM_SPECIES(3) = 4;
    NUM_SUBLATTICES(3) = 2;
    SUBLATTICE_NCON(3, 1) = SUBLATTICE_NCON(3, 2) = 2;
    SITE_LAST(3, 1) = 4;
    for (int k = 3; k <= 4; ++k) SITE_FRACTION(k, 1) = SITE_FRACTION(k, 2) = 0.5;
    EXPECT_EQ(TEST_PHASE_ELIGIBLE(3), -1);
    SITE_FRACTION(4, 2) = 0.0;
    EXPECT_EQ(TEST_PHASE_ELIGIBLE(3), 0);
}

// ---------------------------------------------------------------------------
// Set-up of an assemblage

TEST_F(LoopFixture, AssemblageWithoutCarrierOfTheRightStatusIsRejected) {
    // Phase 2 alone; B is in it only with status 5.
    NUM_ASSEMBLAGE = 1;
    ASSEMBLAGE_LIST(1) = 2;
    PHASE_AMOUNT(2) = 1.0;
    SPECIES_CALC_STATUS(2) = 5;
    set_pure_assemblage({});
    CHANGE_PHASE_ASSEMBLAGE(0);
    EXPECT_EQ(TEST_RESULT_FLAG, -1);
    // A negative amount needs a negative coefficient.
    SPECIES_CALC_STATUS(2) = 7;
    NUM_ASSEMBLAGE = 0;
    set_pure_assemblage({5, 6});
    COMPONENT_AMOUNTS(2) = -1.0;
    CHANGE_PHASE_ASSEMBLAGE(0);
    EXPECT_EQ(TEST_RESULT_FLAG, -1);
}

TEST_F(LoopFixture, ComponentNothingCarriesIsSetAsideForOneAssemblage) {
    // B has no amount and is in nothing of the assemblage {species 5}.
    COMPONENT_AMOUNTS(2) = 0.0;
    COMPONENT_AMOUNTS(1) = 2.0;
    SPECIES_CALC_STATUS(4) = 5;
    SPECIES_CALC_STATUS(6) = 1;
    set_pure_assemblage({5});
    SPECIES_AMOUNT(5) = 1e-75;  // the floor amount becomes the smallest basis amount
    CHANGE_PHASE_ASSEMBLAGE(0);
    ASSERT_EQ(TEST_RESULT_FLAG, 0);
    EXPECT_EQ(SPECIES_CALC_STATUS(2), 6);
    EXPECT_EQ(SPECIES_CALC_STATUS(4), 4);
    EXPECT_EQ(SPECIES_CALC_STATUS(6), 1);  // status 1 is never marked
    EXPECT_EQ(SPECIES_CALC_STATUS(7), 6);
    EXPECT_EQ(SPECIES_CALC_STATUS(1), 7);
    EXPECT_EQ(NUM_COMPONENT_ROWS, 1);
    EXPECT_EQ(FIRST_SOLUTION_ROW, 2);
    EXPECT_EQ(LAST_SOLUTION_ROW, 1);
    EXPECT_EQ(NUM_ZERO_COMPONENTS, 1);  // admissible phases: one working component
    EXPECT_EQ(TRACE_THRESHOLD, 1e-68);
    EXPECT_EQ(SPECIES_AMOUNT(5), 1e-3);
    // Candidates: both solution phases can form but hold a marked B
    // constituent, so both go to group B.
    EXPECT_EQ(CANDIDATE_FIRST_POSITION, 1);
    EXPECT_EQ(CANDIDATE_GROUP_A_END, 0);
    EXPECT_EQ(CANDIDATE_GROUP_B_END, 2);
    EXPECT_EQ(CANDIDATE_LAST_POSITION, 2);
    EXPECT_EQ(ASSEMBLAGE_LIST(1), 2);
    EXPECT_EQ(ASSEMBLAGE_LIST(2), 3);
    EXPECT_EQ(SORTED_ORDER(1), 7 + 6 - 6);

    // The next call raises the marks again before it looks at the components.
    COMPONENT_AMOUNTS(2) = 1.0;
    set_pure_assemblage({5, 6});
    SPECIES_CALC_STATUS(6) = 7;
    CHANGE_PHASE_ASSEMBLAGE(1);
    ASSERT_EQ(TEST_RESULT_FLAG, 0);
    EXPECT_EQ(SPECIES_CALC_STATUS(2), 7);
    EXPECT_EQ(SPECIES_CALC_STATUS(4), 5);
    EXPECT_EQ(NUM_COMPONENT_ROWS, 2);
}

TEST_F(LoopFixture, CandidateGroupsFollowStatusesAndPhaseRuleRejects) {
    // Three stoichiometric phases for two components: too many.
    set_pure_assemblage({5, 6, 7});
    for (int t : {5, 6, 7}) SPECIES_AMOUNT(t) = 0.5;
    CHANGE_PHASE_ASSEMBLAGE(0);
    EXPECT_EQ(TEST_RESULT_FLAG, -1);

    // Two phases; phase 2 only dormant constituents (status 2), phase 3 one
    // excluded constituent (status 1).
    set_pure_assemblage({5, 6});
    PHASE_CALC_STATUS(2) = 2;
    PHASE_CALC_STATUS(3) = 1;
    SPECIES_CALC_STATUS(3) = 1;
    NUM_SOLUTION_PHASES = 3;
    CHANGE_PHASE_ASSEMBLAGE(0);
    ASSERT_EQ(TEST_RESULT_FLAG, 0);
    EXPECT_EQ(CANDIDATE_GROUP_A_END, 0);
    EXPECT_EQ(CANDIDATE_GROUP_B_END, 0);
    // Second pass: phase 2 has only odd statuses (group D), phase 3 too (1 is odd).
    EXPECT_EQ(CANDIDATE_GROUP_C_END, 0);
    EXPECT_EQ(CANDIDATE_LAST_POSITION, 2);
    EXPECT_EQ(ASSEMBLAGE_LIST(1), 2);
    EXPECT_EQ(ASSEMBLAGE_LIST(2), 3);
}

TEST_F(LoopFixture, RankDeficientAssemblageIsRebasedOnItsSpecies) {
    // AB alone for A 1, B 1: one active component; every species with A or
    // B apart from AB is set aside for this assemblage.
    set_pure_assemblage({7});
    SPECIES_AMOUNT(7) = 1.0;
    CHANGE_PHASE_ASSEMBLAGE(0);
    ASSERT_EQ(TEST_RESULT_FLAG, 0);
    EXPECT_EQ(NUM_COMPONENT_ROWS, 1);
    EXPECT_EQ(LAST_SOLUTION_ROW, 1);
    EXPECT_EQ(BASIS_SPECIES(1), 5);  // the previous basis species stay listed
    EXPECT_EQ(MINIMISER_STOICHIOMETRY(7, 1), 1.0);
    EXPECT_EQ(MINIMISER_STOICHIOMETRY(7, 2), 0.0);
    EXPECT_DOUBLE_EQ(COMPONENT_AMOUNTS(1), 1.0);
    EXPECT_EQ(COMPONENT_AMOUNTS(2), 0.0);
    for (int i = 1; i <= 6; ++i) EXPECT_EQ(SPECIES_CALC_STATUS(i), 6) << i;
    EXPECT_EQ(SPECIES_CALC_STATUS(7), 7);
}

TEST_F(LoopFixture, RebaseRefusedWhenDependentComponentKeepsAnAmount) {
    // AB cannot carry A 1, B 0.5: everything is put back.
    COMPONENT_AMOUNTS(2) = 0.5;
    COMPONENT_AMOUNTS_SAVED(2) = 0.5;
    NUM_COMPONENT_ROWS = 1;
    FIRST_SOLUTION_ROW = 2;
    PRESENT_SPECIES_LIST(1) = 7;
    REBASE_COMPONENTS_ON_PRESENT_SPECIES();
    EXPECT_EQ(NUM_COMPONENT_ROWS, 0);
    EXPECT_EQ(COMPONENT_AMOUNTS(1), 1.0);
    EXPECT_EQ(COMPONENT_AMOUNTS(2), 0.5);
    EXPECT_EQ(BASIS_SPECIES(1), 5);
    EXPECT_EQ(BASIS_SPECIES(2), 6);
    for (int i = 1; i <= 9; ++i) {
        EXPECT_EQ(MINIMISER_STOICHIOMETRY(i, 1), i == 2 || i == 4 || i == 6 || i == 9 ? 0.0 : 1.0) << i;
        EXPECT_EQ(MINIMISER_STOICHIOMETRY(i, 2), i == 1 || i == 3 || i == 5 || i == 8 ? 0.0 : 1.0) << i;
    }
}

// ---------------------------------------------------------------------------
// Entry of the loop

TEST_F(LoopFixture, StoichiometricOrderStartsFromIdentityAndPutsPresentSpeciesFirst) {
    for (int k = 5; k <= 7; ++k) SORT_INDEX(k) = 0;  // nothing sorted since the load
    SPECIES_AMOUNT(6) = 1.0;
    CONSTITUENT_ACTIVITY(5) = -1.0;
    CONSTITUENT_ACTIVITY(6) = -5.0;
    CONSTITUENT_ACTIVITY(7) = -2.0;
    INVERSE_ATOM_COUNT(6) = 1.0;
    for (int k = 5; k <= 7; ++k) CHEMICAL_POTENTIAL(k) = STANDARD_G(k) = -0.5 * k;
    rebuild_stoichiometric_order();
    // The sort keys do not stay in the species' potentials.
    for (int k = 5; k <= 7; ++k) EXPECT_EQ(CHEMICAL_POTENTIAL(k), -0.5 * k) << k;
    EXPECT_EQ(SORT_INDEX(5), 6);
    EXPECT_EQ(SORT_INDEX(6), 5);
    EXPECT_EQ(SORT_INDEX(7), 7);
    EXPECT_EQ(CONSTITUENT_ACTIVITY(6), 1e75);  // the present species' position
    EXPECT_EQ(SORTED_ORDER(6), 4);             // slots in the new order
    EXPECT_EQ(SORTED_ORDER(5), 5);
    EXPECT_EQ(SORTED_ORDER(7), 6);
}

TEST_F(LoopFixture, SoleCarriers) {
    // A only in phase 2 (both status-7 carriers there), B only in slot 5.
    for (int i : {2, 3, 4, 5, 7}) SPECIES_CALC_STATUS(i) = 5;
    SPECIES_CALC_STATUS(2) = 7;
    MINIMISER_STOICHIOMETRY(2, 1) = 1.0;  // species 2 = AB in phase 2
    find_sole_carriers();
    EXPECT_EQ(SOLE_CARRIER_STATE(1), 1);
    EXPECT_EQ(SOLE_CARRIER_PHASE(1), 2);
    EXPECT_EQ(SOLE_CARRIER_STATE(2), 2);  // species 2 in phase 2 and slot 5
    SPECIES_CALC_STATUS(2) = 5;
    find_sole_carriers();
    EXPECT_EQ(SOLE_CARRIER_STATE(2), 1);
    EXPECT_EQ(SOLE_CARRIER_PHASE(2), 5);
    COMPONENT_AMOUNTS(2) = 0.0;  // no amount, no carrier needed
    find_sole_carriers();
    EXPECT_EQ(SOLE_CARRIER_STATE(2), 0);
}

TEST_F(LoopFixture, AddedPhaseTakesTrialCompositionWithinBounds) {
    NUM_ASSEMBLAGE = 1;
    ASSEMBLAGE_LIST(1) = 2;
    PHASE_AMOUNT(2) = 2.0;
    NUM_PRESENT_SPECIES = 3;
    CONSTITUENT_ACTIVITY(3) = 0.6;
    CONSTITUENT_ACTIVITY(4) = 0.9;
    PHASE_ACTIVITY(3) = 1.5;
    STEP_CONTROL.STEP_SELECTED = 3;
    struct Case {
        double bound4, activity;
        double x3, x4, phase;
    };
    const Case cases[] = {
        {10.0, 1.5, 0.8 / 3, 1.2 / 3, 2.0 / 3},  // total 2 spread over 3 present species
        {0.2, 1.5, 0.8 / 6, 0.2, 2.0 / 6},       // B's bound sets the divisor
        {10.0, 0.0, 0.5 / 3, 1.5 / 3, 2.0 / 3},  // no activity computed: own fractions
    };
    for (const Case& c : cases) {
        SPECIES_AMOUNT_BOUND(4) = c.bound4;
        PHASE_ACTIVITY(3) = c.activity;
        MOLE_FRACTION(3) = 0.25;
        MOLE_FRACTION(4) = 0.75;
        LoopState st;
        add_selected_phase(st);
        EXPECT_EQ(st.resume, 1);
        EXPECT_DOUBLE_EQ(SPECIES_AMOUNT(3), c.x3) << c.bound4 << " " << c.activity;
        EXPECT_DOUBLE_EQ(SPECIES_AMOUNT(4), c.x4) << c.bound4 << " " << c.activity;
        EXPECT_DOUBLE_EQ(PHASE_AMOUNT(3), c.phase) << c.bound4 << " " << c.activity;
    }
    // A stoichiometric slot: the species in slot 6 gets total / f, bounded.
    STEP_CONTROL.STEP_SELECTED = 6;
    SPECIES_AMOUNT_BOUND(7) = 0.5;
    LoopState st;
    add_selected_phase(st);
    EXPECT_DOUBLE_EQ(SPECIES_AMOUNT(7), 0.5);
}

// ---------------------------------------------------------------------------
// Decisions of a Newton pass

TEST_F(LoopFixture, PassDecisions) {
    // Phase 2 in the assemblage with its two constituents active.
    NUM_ASSEMBLAGE = 1;
    ASSEMBLAGE_LIST(1) = 2;
    NUM_ACTIVE_CONSTITUENTS = 2;
    ACTIVE_CONSTITUENT_SPECIES(1) = 1;
    ACTIVE_CONSTITUENT_SPECIES(2) = 2;
    SPECIES_AMOUNT(1) = SPECIES_AMOUNT(2) = 0.5;

    struct Case {
        const char* what;
        int iterations;
        int convergence;
        int step_state;
        int flag;
        double change;  // |SPECIES_ACTIVITY| of the active constituents
        PassOutcome outcome;
        int converged_state;
    };
    const Case cases[] = {
        {"first pass", 0, 0, 0, 0, 0.0, PassOutcome::next_pass, 0},
        {"solution part open", 5, -1, 0, 0, 0.0, PassOutcome::next_pass, 0},
        {"steady step", 5, 0, 0, 0, 0.0, PassOutcome::converged, 0},
        {"damping still adapting", 5, 0, 3, 0, 0.0, PassOutcome::next_pass, 0},
        {"constituent test passes", 5, 0, 6, 0, 1e-9, PassOutcome::converged, 0},
        {"constituent test fails", 5, 0, 6, 0, 1e-3, PassOutcome::next_pass, 0},
        {"constituent test fails at the limit", 5, 8999, 6, 0, 1e-3, PassOutcome::converged, 2},
        {"pressure update mark", 5, 0, 0, 2, 0.0, PassOutcome::recovery, 0},
        {"cycle with converged solution part", 5, 0, 0, 1, 0.0, PassOutcome::recovery, 0},
        {"pass limit, flag set", 24000, -1, 0, 1, 0.0, PassOutcome::recovery, 0},
        {"pass limit, flag clear", 24000, -1, 0, 0, 0.0, PassOutcome::recovery, 0},
    };
    for (const Case& c : cases) {
        LoopState st;
        st.cap = 1024.0;
        st.step_state = c.step_state;
        ITERATION_COUNT = c.iterations;
        CONVERGENCE_COUNT = c.convergence;
        STEP_CONTROL.STEP_FLAG = c.flag;
        STEP_CONTROL.STEP_LIMIT = 0.5;
        SPECIES_ACTIVITY(1) = SPECIES_ACTIVITY(2) = c.change;
        EXPECT_EQ(count_and_decide(st), c.outcome) << c.what;
        if (c.outcome == PassOutcome::converged) EXPECT_EQ(st.converged_state, c.converged_state) << c.what;
    }

    // A converged assemblage whose phase has emptied drops it.
    {
        LoopState st;
        st.step_state = 6;
        ITERATION_COUNT = 5;
        CONVERGENCE_COUNT = 0;
        STEP_CONTROL.STEP_FLAG = 0;
        SPECIES_ACTIVITY(1) = SPECIES_ACTIVITY(2) = 0.0;
        SPECIES_AMOUNT(1) = SPECIES_AMOUNT(2) = 1e-20;
        EXPECT_EQ(count_and_decide(st), PassOutcome::drop_phase);
        EXPECT_EQ(st.drop_phase, 2);
    }
    // Potentials beyond 1e4 on 200 passes in a row fail an assemblage from
    // its 250th pass on, whatever the step flag says; a shorter run of such
    // passes or a younger assemblage goes on.
    {
        struct Unsettled {
            int iterations;
            int passes;
            int flag;
            PassOutcome outcome;
        };
        for (const Unsettled u : {Unsettled{299, 200, 1, PassOutcome::recovery},
                                  Unsettled{299, 200, 0, PassOutcome::recovery},
                                  Unsettled{299, 199, 1, PassOutcome::next_pass},
                                  Unsettled{240, 200, 1, PassOutcome::next_pass}}) {
            LoopState st;
            st.unsettled_passes = u.passes;
            st.counter_49 = 0;
            ITERATION_COUNT = u.iterations;
            CONVERGENCE_COUNT = -1;
            STEP_CONTROL.STEP_FLAG = u.flag;
            STEP_CONTROL.STEP_LIMIT = 1e-7;
            EXPECT_EQ(count_and_decide(st), u.outcome) << u.iterations << " passes, " << u.passes << " unsettled";
        }
    }
    // Every 49th pass from 250 on halves the cap (and the floor follows).
    {
        LoopState st;
        st.cap = 0.2;
        st.s = 0.1;
        st.floor = 0.125;
        st.counter_49 = 48;
        ITERATION_COUNT = 300;
        CONVERGENCE_COUNT = -1;
        STEP_CONTROL.STEP_FLAG = 0;
        EXPECT_EQ(count_and_decide(st), PassOutcome::next_pass);
        EXPECT_DOUBLE_EQ(st.cap, 0.1);
        EXPECT_DOUBLE_EQ(st.floor, 0.1);
        EXPECT_DOUBLE_EQ(st.s, 0.1);
    }
}

TEST_F(LoopFixture, VanishingStepRemovesTraceStoichiometricPhase) {
    NUM_ASSEMBLAGE = 0;
    set_pure_assemblage({5, 6});
    LAST_SOLUTION_ROW = 2;
    ELEMENT_POTENTIAL(3) = 0.3;
    ELEMENT_POTENTIAL(4) = 1e-20;  // B's Newton amount is the smallest
    SPECIES_AMOUNT(5) = 0.3;
    SPECIES_AMOUNT(6) = 1e-16;
    ITERATION_COUNT = 11;
    CONVERGENCE_COUNT = -1;
    STEP_CONTROL.STEP_LIMIT = 1e-16;
    LoopState st;
    EXPECT_EQ(count_and_decide(st), PassOutcome::new_assemblage);
    EXPECT_EQ(SPECIES_AMOUNT(6), 0.0);
    EXPECT_EQ(STEP_CONTROL.STEP_SELECTED, 5);  // its slot
    EXPECT_EQ(CONDITION_SOURCE, 5);
    EXPECT_FALSE(st.reinsertion);

    SPECIES_AMOUNT(6) = 1e-10;  // too much to be a trace: the assemblage fails
    EXPECT_EQ(count_and_decide(st), PassOutcome::recovery);
    CONVERGENCE_COUNT = 0;
    EXPECT_EQ(count_and_decide(st), PassOutcome::recovery);
}

TEST_F(LoopFixture, DampingDecisions) {
    // No limiting entry: the step state returns to 0.
    {
        LoopState st;
        st.step_state = 4;
        STEP_CONTROL.STEP_LARGEST_PREVIOUS = 0.0;
        EXPECT_EQ(adapt_damping(st), Damping::go_on);
        EXPECT_EQ(st.step_state, 0);
    }
    STEP_CONTROL.STEP_LARGEST_PREVIOUS = 0.5;
    // Collapsed damping: the assemblage fails.
    {
        LoopState st;
        st.s = 1e-9;
        st.previous_limit = 0.5;
        STEP_CONTROL.STEP_LIMIT = 1e-10;
        EXPECT_EQ(adapt_damping(st), Damping::recovery);
    }
    // A step that stayed tiny after a tiny one with a constituent limiting it:
    // its phase goes.
    {
        LoopState st;
        st.previous_limit = 1e-10;
        st.cap = 1.0;
        ITERATION_COUNT = 3;
        CONVERGENCE_COUNT = -1;
        STEP_CONTROL.STEP_SELECTED = 3;
        STEP_CONTROL.STEP_LIMIT = 1e-12;
        EXPECT_EQ(adapt_damping(st), Damping::drop);
        EXPECT_EQ(st.drop_phase, 3);
    }
    // A limited step narrows the cap: to [1, 8] for a new assemblage, to
    // [0.125, 1] otherwise; a step at the damping bound reopens it.
    struct Case {
        bool new_assemblage;
        double limit;
        double cap;
    };
    for (const Case c : {Case{true, 0.5, 8.0}, Case{false, 0.5, 1.0}, Case{false, 1.0 / 3.0 + 1e-8, 1024.0}}) {
        LoopState st;
        st.cap = 64.0;
        st.s = 0.5;
        st.s_ratio = 0.5 / 1.5;
        st.new_assemblage = c.new_assemblage;
        st.previous_limit = 0.5;
        ITERATION_COUNT = 3;
        STEP_CONTROL.STEP_SELECTED = 1;
        STEP_CONTROL.STEP_LIMIT = c.limit;
        SPECIES_ACTIVITY(1) = 0.1;
        Damping d = Damping::recovery;
        d = adapt_damping(st);
        EXPECT_EQ(d, Damping::go_on);
        EXPECT_EQ(st.cap, c.cap) << c.limit;
    }
}

// Draining traces of a plain ideal mixture step in ln n; main constituents
// and constituents of other models, RKMP and QKTO mixtures among them, keep
// the linear step (in those the ln step led to higher or failed equilibria;
// only in an assemblage of such mixtures does a pass let their traces below
// 1e-6 of the phase drain in ln n).
// Where the linear step stays at or above 0 it is taken (a trace that the
// balance drives to 0 gets there); otherwise a trace falls by exp(t d). It
// stays above 0, so that it leaves through the cut of vanishing constituents
// like any other.
// A solution phase whose constituent holds the step while the full step
// takes the phase as a whole below zero (its Newton variable, new over old
// amount minus 1, below -1, the constituent's relative change within a tenth
// of it) leaves on the third such pass in a row towards a steady amount (its
// full-step amount within a quarter of the last pass's) that is not more than
// fifteen times its amount below zero, unless it is the phase that joined
// last or a phase of the assemblage has instances. Anything else starts the
// count again.
TEST_F(LoopFixture, PhaseDrivenBelowZeroLeavesOnTheThirdPass) {
    NUM_ASSEMBLAGE = 2;
    ASSEMBLAGE_LIST(1) = 2;
    ASSEMBLAGE_LIST(2) = 3;
    NUM_ASSEMBLAGE_PHASES = 2;
    NUM_COMPONENT_ROWS = 2;
    CONVERGENCE_COUNT = -1;
    struct Pass {
        const char* what;
        int selected;     // STEP_SELECTED
        double limit;     // STEP_LIMIT
        double amount;    // of phase 3
        double variable;  // Newton variable of phase 3
        double change;    // relative change of the selected constituent
        int target_kind;
        int joined;  // LoopState::joined_phase
        int count;   // negative_passes after the pass
    };
    // Phase 3 at 0.1 mol heads for -0.1 mol.
    const Pass below = {"below zero", 3, 0.05, 0.1, -2.0, -2.1, 0, 0, 1};
    auto with = [&](Pass p, const char* what, int count) {
        p.what = what;
        p.count = count;
        return p;
    };
    Pass full = with(below, "full step", 0);
    full.limit = 1.0;
    Pass above = with(below, "target amount above zero", 0);
    above.variable = above.change = -0.9;
    Pass composition = with(below, "the constituent falls faster than its phase", 0);
    composition.change = -2.3;
    Pass deep = with(below, "far below zero", 0);
    deep.variable = deep.change = -17.0;  // -1.6 mol
    Pass shrunk = with(below, "the same target from a smaller amount", 2);
    shrunk.amount = 0.05;
    shrunk.variable = shrunk.change = -3.0;
    Pass moved = with(below, "a target that moved", 1);
    moved.variable = moved.change = -2.5;
    Pass other = with(below, "the other phase holds the step", 0);
    other.selected = 1;  // phase 2, whose variable is 0
    Pass pure = with(below, "a stoichiometric phase holds the step", 0);
    pure.selected = 5;
    Pass target = with(below, "a target is set", 0);
    target.target_kind = 1;
    Pass joined = with(below, "the phase that joined last", 0);
    joined.joined = 3;
    const Pass passes[] = {below, with(below, "second", 2), with(below, "third", 3), full,
                           below, above,  below, composition,
                           below, deep,   below, shrunk,
                           moved, other,  below, pure,
                           below, target, below, joined,
                           below, with(below, "second", 2), with(below, "third", 3), with(below, "on", 4)};
    LoopState st;
    for (const Pass& p : passes) {
        STEP_CONTROL.STEP_SELECTED = p.selected;
        STEP_CONTROL.STEP_LIMIT = p.limit;
        PHASE_AMOUNT(3) = p.amount;
        ELEMENT_POTENTIAL(3) = 0.0;
        ELEMENT_POTENTIAL(4) = p.variable;
        SPECIES_ACTIVITY(1) = 0.5;
        SPECIES_ACTIVITY(3) = -p.change;
        TARGET_KIND = p.target_kind;
        st.joined_phase = p.joined;
        EXPECT_EQ(negative_drain_ends(st), p.count >= 3) << p.what;
        EXPECT_EQ(st.negative_passes, p.count) << p.what;
        EXPECT_EQ(st.negative_phase, p.count > 0 ? 3 : 0) << p.what;
    }
    // Not once the solution part has converged, nor after a trace insertion.
    st.negative_passes = 2;
    CONVERGENCE_COUNT = 0;
    EXPECT_FALSE(negative_drain_ends(st));
    CONVERGENCE_COUNT = -1;
    st.trace_inserted = true;
    EXPECT_FALSE(negative_drain_ends(st));
    st.trace_inserted = false;
    EXPECT_TRUE(negative_drain_ends(st));
    // Nor beside a phase with instances.
    PHASE_COPY_COUNT(2) = 1;
    EXPECT_FALSE(negative_drain_ends(st));
    EXPECT_EQ(st.negative_passes, 0);
    PHASE_COPY_COUNT(2) = 0;
    // A phase alone in the assemblage stays.
    NUM_ASSEMBLAGE = 1;
    ASSEMBLAGE_LIST(1) = 3;
    NUM_ASSEMBLAGE_PHASES = 1;
    ELEMENT_POTENTIAL(3) = -2.0;
    EXPECT_FALSE(negative_drain_ends(st));
    EXPECT_EQ(st.negative_passes, 0);
}

// A stoichiometric phase that holds the step while its Newton amount is
// below zero, beside a single solution phase, leaves on the third such pass
// in a row towards a steady amount (within a quarter of the last pass's) not
// more than fifteen times its amount below zero. A full step, a target above
// zero or far below it, a solution constituent holding the step, a pass that
// watched no species, a target search, or an assemblage of other phases than
// those two starts the count again.
TEST_F(LoopFixture, StoichiometricPhaseDrivenBelowZeroLeavesOnTheThirdPass) {
    ASSEMBLAGE_LIST(1) = 3;
    ASSEMBLAGE_LIST(2) = 2;
    PURE_ASSEMBLAGE_LIST(1) = 5;
    PURE_ASSEMBLAGE_LIST(2) = 6;
    NUM_COMPONENT_ROWS = 2;
    CONVERGENCE_COUNT = -1;
    struct Pass {
        const char* what;
        int selected;   // STEP_SELECTED
        double limit;   // STEP_LIMIT
        double target;  // Newton amount of species 5, at 0.03 mol
        int target_kind;
        int solution;  // NUM_ASSEMBLAGE
        int pure;      // NUM_PURE_ASSEMBLAGE (species 5 first)
        double watched;  // STEP_LARGEST_PREVIOUS: 0 where the pass watched no species
        int count;       // negative_pure_passes after the pass
    };
    const Pass below = {"below zero", 5, 0.05, -0.08, 0, 1, 1, 0.5, 1};
    auto with = [&](Pass p, const char* what, int count) {
        p.what = what;
        p.count = count;
        return p;
    };
    Pass full = with(below, "full step", 0);
    full.limit = 1.0;
    Pass above = with(below, "target above zero", 0);
    above.target = 0.01;
    Pass deep = with(below, "far below zero", 0);
    deep.target = -0.5;
    Pass moved = with(below, "a target that moved", 1);
    moved.target = -0.12;
    Pass held = with(below, "a solution constituent holds the step", 0);
    held.selected = 3;
    Pass target = with(below, "a target is set", 0);
    target.target_kind = 1;
    Pass alone = with(below, "the phase beside no other", 0);
    alone.solution = 0;
    Pass two = with(below, "beside two solution phases", 0);
    two.solution = 2;
    Pass pures = with(below, "beside another stoichiometric phase", 0);
    pures.pure = 2;
    Pass stale = with(below, "a selection left from an earlier pass", 0);
    stale.watched = 0.0;
    const Pass passes[] = {below,  with(below, "second", 2), with(below, "third", 3), full,  below, above,
                           below,  deep,  below, with(below, "second", 2), moved, held,  below, target,
                           below,  alone, below, two,   below, pures, below, stale,
                           below,  with(below, "second", 2), with(below, "third", 3)};
    LoopState st;
    for (const Pass& p : passes) {
        STEP_CONTROL.STEP_SELECTED = p.selected;
        STEP_CONTROL.STEP_LIMIT = p.limit;
        STEP_CONTROL.STEP_LARGEST_PREVIOUS = p.watched;
        SPECIES_AMOUNT(5) = 0.03;
        TARGET_KIND = p.target_kind;
        NUM_ASSEMBLAGE = p.solution;
        NUM_PURE_ASSEMBLAGE = p.pure;
        NUM_ASSEMBLAGE_PHASES = p.solution + p.pure;
        LAST_SOLUTION_ROW = NUM_COMPONENT_ROWS + p.solution;
        ELEMENT_POTENTIAL(LAST_SOLUTION_ROW + 1) = p.target;
        EXPECT_EQ(negative_pure_drain_ends(st), p.count >= 3) << p.what;
        EXPECT_EQ(st.negative_pure_passes, p.count) << p.what;
        EXPECT_EQ(st.negative_pure, p.count > 0 ? 5 : 0) << p.what;
    }
    // Not once the solution part has converged, nor after a trace insertion,
    // nor while the phase alone balances a component of zero amount that
    // the solution phase carries with the other sign.
    CONVERGENCE_COUNT = 0;
    EXPECT_FALSE(negative_pure_drain_ends(st));
    CONVERGENCE_COUNT = -1;
    st.trace_inserted = true;
    EXPECT_FALSE(negative_pure_drain_ends(st));
    st.trace_inserted = false;
    COMPONENT_AMOUNTS(1) = 0.0;
    MINIMISER_STOICHIOMETRY(3, 1) = -1.0;
    SPECIES_AMOUNT(3) = 0.5;
    NUM_ACTIVE_CONSTITUENTS = 1;
    ACTIVE_CONSTITUENT_SPECIES(1) = 3;
    EXPECT_FALSE(negative_pure_drain_ends(st));
    COMPONENT_AMOUNTS(1) = 1.0;
    EXPECT_TRUE(negative_pure_drain_ends(st));
    // Nor the phase that joined last, which starts at a share of everything
    // present: its count starts again.
    st.joined_pure = 5;
    EXPECT_FALSE(negative_pure_drain_ends(st));
    EXPECT_EQ(st.negative_pure_passes, 0);
}

TEST_F(LoopFixture, DrainingTracesOfIdealMixturesStepInLnN) {
    PHASE_AMOUNT(2) = 1.0;
    PHASE_AMOUNT(3) = 1.0;
    struct Case {
        int32_t species;  // 1: ideal mixture, 3: phase 3 under `code`
        const char* code;
        double amount;
        double d;  // relative increase
        bool log_step;
    };
    for (const Case c : {Case{1, " RKMP ", 1e-9, -30.0, true}, Case{1, " RKMP ", 5e-3, -30.0, true},
                         Case{1, " RKMP ", 1e-9, 30.0, false}, Case{1, " RKMP ", 0.5, -30.0, false},
                         Case{3, " RKMP ", 1e-9, -30.0, false}, Case{3, " QKTO ", 1e-9, -30.0, false},
                         Case{3, " RKMPM", 1e-9, -30.0, false}, Case{3, " SUBL ", 1e-9, -30.0, false},
                         Case{3, " SUBI ", 1e-9, -30.0, false}}) {
        MODEL_CODE(3) = c.code;
        SPECIES_AMOUNT(c.species) = c.amount;
        EXPECT_EQ(takes_log_step(c.species, c.d), c.log_step) << c.species << c.code << c.amount << " " << c.d;
    }
    EXPECT_DOUBLE_EQ(log_step_amount(1e-7, 1.0, -50.0), 1e-7 * std::exp(-50.0));
    EXPECT_DOUBLE_EQ(log_step_amount(1e-7, 0.5, -50.0), 1e-7 * std::exp(-25.0));
    EXPECT_DOUBLE_EQ(log_step_amount(1e-7, 0.5, -1.0), 0.5e-7);  // the linear step
    const double drained = log_step_amount(1e-7, 1.0, -1.0);      // linear to 0
    EXPECT_GT(drained, 0.0);
    EXPECT_LT(drained, 1e-68);
    const double vanished = log_step_amount(1e-7, 1.0, -1e5);
    EXPECT_GT(vanished, 0.0);
    EXPECT_LT(vanished, 1e-68);
}

// Rising traces of a plain ideal mixture step in ln n as well: n exp(t d),
// at most 1 % of the phase and never less than the linear step.
TEST_F(LoopFixture, RisingTracesOfIdealMixturesStepInLnNUpToAShareOfThePhase) {
    PHASE_AMOUNT(2) = 2.0;
    PHASE_AMOUNT(3) = 2.0;
    struct Case {
        int32_t species;  // 1: ideal mixture, 3: phase 3 under `code`
        const char* code;
        double amount;
        double d;  // relative increase
        bool log_step;
    };
    for (const Case c : {Case{1, " RKMP ", 1e-9, 30.0, true}, Case{1, " RKMP ", 1e-9, -30.0, false},
                         Case{1, " RKMP ", 0.5, 30.0, false}, Case{3, " RKMP ", 1e-9, 30.0, false},
                         Case{3, " SUBL ", 1e-9, 30.0, false}}) {
        MODEL_CODE(3) = c.code;
        SPECIES_AMOUNT(c.species) = c.amount;
        EXPECT_EQ(takes_rising_log_step(c.species, c.d), c.log_step) << c.species << c.code << c.amount << " " << c.d;
    }
    struct Step {
        double n, t, d, expected;
    };
    for (const Step c : {Step{1e-9, 1.0, 6.0, 1e-9 * std::exp(6.0)}, Step{1e-9, 0.5, 6.0, 1e-9 * std::exp(3.0)},
                         Step{1e-9, 1.0, 30.0, 0.02},  // bounded by 1 % of the phase
                         Step{1e-3, 1.0, 40.0, 1e-3 * 41.0}}) {  // the linear step goes beyond the bound
        EXPECT_DOUBLE_EQ(rising_log_step_amount(1, c.n, c.t, c.d), c.expected) << c.n << " " << c.t << " " << c.d;
    }
}

// ---------------------------------------------------------------------------
// Phase removal

TEST_F(LoopFixture, NamedRemoval) {
    set_pure_assemblage({5});
    SPECIES_AMOUNT(5) = 1.0;
    CHOOSE_PHASE_TO_REMOVE(4);  // the only phase stays
    EXPECT_EQ(TEST_RESULT_FLAG, 0);
    EXPECT_EQ(SPECIES_AMOUNT(5), 1.0);

    set_pure_assemblage({5, 6});
    CHOOSE_PHASE_TO_REMOVE(4);
    EXPECT_EQ(TEST_RESULT_FLAG, -1);
    EXPECT_EQ(SPECIES_AMOUNT(5), 0.0);

    // The gas phase under a volume condition is never removed.
    VOLUME_CONDITION = 1.0;
    PHASE_AMOUNT(1) = 1.0;
    CHOOSE_PHASE_TO_REMOVE(1);
    EXPECT_EQ(TEST_RESULT_FLAG, 0);
    EXPECT_EQ(PHASE_AMOUNT(1), 1.0);
}

TEST_F(LoopFixture, ChosenRemovalKeepsComponentsCarriedAndSkipsTheAddedPhase) {
    // {A, B, AB} over A and B: dependent, each row is in the span of the others.
    set_pure_assemblage({5, 6, 7});
    for (int t : {5, 6, 7}) SPECIES_AMOUNT(t) = 1.0;
    STANDARD_G(5) = -1.0;
    STANDARD_G(6) = 3.0;  // largest G x n
    STANDARD_G(7) = 2.0;
    NUM_COMPONENT_ROWS = 2;
    NUM_ZERO_COMPONENTS = 2;
    CALCULATION_STATE = 1;
    set_entry(1, {4, 5, 6});
    CHOOSE_PHASE_TO_REMOVE(0);
    EXPECT_EQ(TEST_RESULT_FLAG, -1);
    EXPECT_EQ(SPECIES_AMOUNT(6), 0.0);

    // The slot just added (-a) is never chosen.
    SPECIES_AMOUNT(6) = 1.0;
    CHOOSE_PHASE_TO_REMOVE(-5);
    EXPECT_EQ(TEST_RESULT_FLAG, -1);
    EXPECT_EQ(SPECIES_AMOUNT(6), 1.0);
    EXPECT_EQ(SPECIES_AMOUNT(7), 0.0);

    // {A, B}: removing B leaves B without a carrier, A likewise.
    set_pure_assemblage({5, 6});
    SPECIES_AMOUNT(7) = 0.0;
    CHOOSE_PHASE_TO_REMOVE(0);
    EXPECT_EQ(TEST_RESULT_FLAG, 0);
    EXPECT_EQ(SPECIES_AMOUNT(5), 1.0);
    EXPECT_EQ(SPECIES_AMOUNT(6), 1.0);
}

TEST_F(LoopFixture, ChosenRemovalAvoidsSeenPatternsAndNegativeAmounts) {
    // {A, AB} with B 0.5: removing A gives {AB}, taken before; removing AB
    // leaves B without a carrier. Nothing is removed.
    COMPONENT_AMOUNTS(2) = 0.5;
    set_pure_assemblage({5, 7});
    SPECIES_AMOUNT(5) = 0.5;
    SPECIES_AMOUNT(7) = 0.5;
    STANDARD_G(5) = 5.0;
    STANDARD_G(7) = 1.0;
    NUM_COMPONENT_ROWS = 2;
    NUM_ZERO_COMPONENTS = 2;
    CALCULATION_STATE = 2;
    set_entry(1, {6});
    set_entry(2, {4, 6});
    CHOOSE_PHASE_TO_REMOVE(0);
    EXPECT_EQ(TEST_RESULT_FLAG, 0);
    EXPECT_EQ(SPECIES_AMOUNT(5), 0.5);

    // {A, B, AB} with A 1, B 0.5 and fewer admissible phases than present:
    // without A the rest would need B at -0.5, so AB goes although A has the
    // larger G x n.
    CALCULATION_STATE = 1;
    set_entry(1, {4, 5, 6});
    COMPONENT_AMOUNTS(1) = 1.0;
    set_pure_assemblage({5, 6, 7});
    for (int t : {5, 6, 7}) SPECIES_AMOUNT(t) = 1.0;
    STANDARD_G(6) = 0.5;
    NUM_ZERO_COMPONENTS = 1;
    CHOOSE_PHASE_TO_REMOVE(0);
    EXPECT_EQ(TEST_RESULT_FLAG, -1);
    EXPECT_EQ(SPECIES_AMOUNT(5), 1.0);
    EXPECT_EQ(SPECIES_AMOUNT(7), 0.0);
}

// ---------------------------------------------------------------------------
// The loop on stoichiometric phases

TEST_F(LoopFixture, LoopFindsTheCompoundWithStoichiometricPhasesOnly) {
    // A, B and AB with G(AB) = -5: one mol each of A and B gives AB alone;
    // with B 0.5 the result is A 0.5 + AB 0.5. The solution phases cannot form.
    struct Case {
        double b;
        double a_amount, ab_amount;
    };
    for (const Case c : {Case{1.0, 0.0, 1.0}, Case{0.5, 0.5, 0.5}}) {
        SetUp();  // a run may leave the components re-based
        for (int i = 1; i <= 4; ++i) SPECIES_CALC_STATUS(i) = 1;
        PHASE_CALC_STATUS(2) = PHASE_CALC_STATUS(3) = 0;
        STANDARD_G(7) = CHEMICAL_POTENTIAL(7) = -5.0;
        for (int i = 5; i <= 7; ++i) INVERSE_ATOM_COUNT(i) = 1.0 / (i == 7 ? 2 : 1);
        COMPONENT_AMOUNTS(2) = c.b;
        COMPONENT_AMOUNTS_SAVED(2) = c.b;
        SPECIES_AMOUNT(5) = 1.0;
        SPECIES_AMOUNT(6) = c.b;
        SPECIES_AMOUNT(7) = 0.0;
        for (int i = 5; i <= 7; ++i) SPECIES_AMOUNT_BOUND(i) = 1.0;
        INNER_ITERATION_STATE = 0;
        CONDITION_SOURCE = 1;
        ITERATE_PHASE_ASSEMBLAGES(1);
        EXPECT_EQ(CALCULATION_STATE, 0) << c.b;
        EXPECT_NEAR(SPECIES_AMOUNT(5), c.a_amount, 1e-9) << c.b;
        EXPECT_EQ(SPECIES_AMOUNT(6), 0.0) << c.b;
        EXPECT_NEAR(SPECIES_AMOUNT(7), c.ab_amount, 1e-9) << c.b;
        EXPECT_EQ(CONDITION_SOURCE, 1);
    }
}

// What the species hold of each component: only species with an amount
// count, each component summed over the species in their order, on the
// unrolled path of few components and the general one of many.
TEST_F(LoopFixture, HeldComponentAmountsSumPresentSpeciesInOrder) {
    const double amounts[8] = {0, 0.25, 0.0, 1e-17, -1.0, 0.5, 2.0, 0.125};
    for (int i = 1; i <= 7; ++i) SPECIES_AMOUNT(i) = amounts[i];
    double held[8] = {};
    HELD_COMPONENT_AMOUNTS(1, 2, held);
    EXPECT_EQ(held[1], ((0.25 + 1e-17) + 0.5) + 0.125);  // species 4 (negative) left out
    EXPECT_EQ(held[2], 2.0 + 0.125);

    // Six components, species i holding i of component k = 3..6 where
    // (i + k) is odd; components 1 and 2 stay outside the range asked.
    for (int i = 1; i <= 7; ++i)
        for (int k = 3; k <= 6; ++k) MINIMISER_STOICHIOMETRY(i, k) = (i + k) % 2 == 1 ? i : 0.0;
    held[1] = held[2] = -7.0;
    HELD_COMPONENT_AMOUNTS(2, 6, held);
    EXPECT_EQ(held[1], -7.0);
    EXPECT_EQ(held[2], 2.0 + 0.125);
    for (int k = 3; k <= 6; ++k) {
        double sum = 0.0;
        for (int i = 1; i <= 7; ++i)
            if (amounts[i] > 0.0) sum += MINIMISER_STOICHIOMETRY(i, k) * amounts[i];
        EXPECT_EQ(held[k], sum) << k;
    }
    EXPECT_EQ(held[3], 12.0);  // species 6 alone: 2 and 4 hold nothing
    for (int i = 1; i <= 7; ++i)
        for (int k = 3; k <= 6; ++k) MINIMISER_STOICHIOMETRY(i, k) = 0.0;
}

}  // namespace
