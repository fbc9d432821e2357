// Driving forces, potential bounds, trace threshold, phase activities of
// one-constituent phases, instance comparison and equivalent phases, on small
// hand-set systems in the data area.
#include <gtest/gtest.h>

#include <cmath>

#include "minimiser/assemblage.hpp"
#include "minimiser/minimiser.hpp"
#include "minimiser/numerics.hpp"
#include "models/newton_step.hpp"
#include "calculation/calculation.hpp"
#include "exported_guard.hpp"

using namespace thermocore;

namespace {

// Equals ln(1e-75), that is -75 × 2.302585. The tests expect it wherever a phase draws on a
// component whose potential carries the absent mark 1e-75.
constexpr double kLnFloor = -172.693881974553;

// Two components; species 1..4 each its own stoichiometric phase 2..5 unless a
// test says otherwise.
class Numerics : public ::testing::Test {
protected:
    // The data area is global and keeps its values between tests, so everything the tests read is
    // reset here before each one. A test then sets only what differs from this state.
    void SetUp() override {
        NUM_MINIMISER_COMPONENTS = 2;
        NUM_ELEMENTS = 2;
        NUM_FIXED_POTENTIALS = 0;
        FIRST_FREE_COMPONENT = 1;
        NUM_SOLUTION_PHASES = 1;
        NUM_SOLUTION_CONSTITUENTS = 0;
        FIRST_PHASE_INDEX = 2;
        // Lies below FIRST_PHASE_INDEX, so the phase range starts empty; pure_phase() widens it.
        LAST_PHASE_INDEX = 1;
        NUM_SPECIES = 4;
        FIRST_PURE_SPECIES = 1;
        PURE_PSEUDO_PHASE = 1;
        TARGET_KIND = 0;
        TARGET_VARIABLE = 0;
        TARGET_INDEX = 0;
        NUM_ASSEMBLAGE = 0;
        NUM_PURE_ASSEMBLAGE = 0;
        NUM_COMPONENT_ROWS = 0;
        FLOOR_PHASE_COUNT = 0;
        CANDIDATE_GROUP_A_END = 0;
        CANDIDATE_GROUP_C_END = 0;
        for (int i = 1; i <= 8; ++i) {
            for (int j = 1; j <= 2; ++j) MINIMISER_STOICHIOMETRY(i, j) = 0.0;
            STANDARD_G(i) = 0.0;
            CHEMICAL_POTENTIAL(i) = 0.0;
            SPECIES_AMOUNT(i) = 0.0;
            MOLE_FRACTION(i) = 0.0;
            CONSTITUENT_STATUS(i) = ' ';
            // An even status; the bounds test further down uses 7 to show that an odd one takes a
            // phase out of the bounding set.
            SPECIES_CALC_STATUS(i) = 6;
            INVERSE_ATOM_COUNT(i) = 1.0;
        }
        for (int p = 1; p <= 8; ++p) {
            PURE_PHASE_SPECIES(p) = 0;
            PHASE_COPY_COUNT(p) = 0;
        }
        ELEMENT_POTENTIAL(1) = 0.0;
        ELEMENT_POTENTIAL(2) = 0.0;
    }
    // Enters one stoichiometric phase and keeps the phase-to-species and species-to-phase maps in
    // step. The last phase index only grows, so phases may be entered in any order, but an index
    // skipped in between still falls inside the range.
    void pure_phase(int phase, int species, double a1, double a2, double g) {
        PURE_PHASE_SPECIES(phase) = species;
        SPECIES_PURE_PHASE(species) = phase;
        MINIMISER_STOICHIOMETRY(species, 1) = a1;
        MINIMISER_STOICHIOMETRY(species, 2) = a2;
        STANDARD_G(species) = g;
        if (phase > LAST_PHASE_INDEX) LAST_PHASE_INDEX = phase;
    }
};

TEST_F(Numerics, DrivingForceSumsPotentialsAndMarksAbsentComponents) {
    pure_phase(2, 1, 1.0, 2.0, 0.5);
    pure_phase(3, 2, 3.0, 0.0, 1.0);
    CHEMICAL_POTENTIAL(1) = 1.5;
    ELEMENT_POTENTIAL(1) = 1.0;
    ELEMENT_POTENTIAL(2) = 2.0;
    // 1.0 × 1.0 + 2.0 × 2.0 - 0.5 = 4.5, with STANDARD_G as the term subtracted.
    EXPECT_DOUBLE_EQ(COMPUTE_DRIVING_FORCE(1, 1), 4.5);
    EXPECT_DOUBLE_EQ(COMPUTE_DRIVING_FORCE_RANGE(0, 1, 1), -0.5);  // only component 1, mu in place of G0
    // Both components now count, still with CHEMICAL_POTENTIAL subtracted: 1 + 4 - 1.5 = 3.5.
    EXPECT_DOUBLE_EQ(COMPUTE_DRIVING_FORCE_RANGE(0, 2, 1), 3.5);

    ELEMENT_POTENTIAL(2) = 1e-75;  // component 2 absent
    EXPECT_DOUBLE_EQ(COMPUTE_DRIVING_FORCE(1, 1), kLnFloor);
    EXPECT_DOUBLE_EQ(COMPUTE_DRIVING_FORCE_RANGE(1, 2, 1), kLnFloor);
    EXPECT_NEAR(COMPUTE_DRIVING_FORCE(0, 1), 0.5, 1e-15);  // mode 0 ignores the mark
    // Species 2 has a zero coefficient for the absent component, so the mark does not apply and
    // the plain sum stands: 3 × 1 - 1 = 2.
    EXPECT_DOUBLE_EQ(COMPUTE_DRIVING_FORCE(1, 2), 2.0);     // no share of component 2
}

// Component 2 is undetermined; phase 2 (species 1, a = (1, 1), G0 = 3) bounds
// its potential from above at 2, phase 3 (species 2, a = (1, -1), G0 = 0) from
// below at 1.
struct BoundCase {
    // 1e75 stands for a potential not known yet; other values are tried against the bounds.
    double saved;          // COMPONENT_POTENTIAL_BOUND(2)
    double potential;      // expected ELEMENT_POTENTIAL(2)
    // 1 when the potential is placed on a bound, and floor_species then names the species that
    // sets it; 0 when the saved value is kept.
    int32_t floor_count;
    int32_t floor_species;
};

class PotentialBounds : public Numerics, public ::testing::WithParamInterface<BoundCase> {};

TEST_P(PotentialBounds, FixesTheUndeterminedComponent) {
    // With the first potential at 1, phase 2 reaches zero driving force where 1 + y - 3 = 0, so y
    // = 2, and phase 3 where 1 - y = 0, so y = 1.
    const BoundCase c = GetParam();
    pure_phase(2, 1, 1.0, 1.0, 3.0);
    pure_phase(3, 2, 1.0, -1.0, 0.0);
    ELEMENT_POTENTIAL(1) = 1.0;
    COMPONENT_POTENTIAL_BOUND(2) = c.saved;
    // Marks component 1 as determined, so only component 2 is up for fixing. The call sets the
    // index back to 1, which the last check confirms.
    FIRST_FREE_COMPONENT = 2;
    COMPUTE_POTENTIAL_BOUNDS();
    EXPECT_DOUBLE_EQ(ELEMENT_POTENTIAL(2), c.potential);
    EXPECT_DOUBLE_EQ(ELEMENT_POTENTIAL(1), 1.0);
    // Asserted rather than expected, so that the list entry is read only when the count is the one
    // foreseen.
    ASSERT_EQ(FLOOR_PHASE_COUNT, c.floor_count);
    if (c.floor_count > 0) {
        EXPECT_EQ(FLOOR_PHASE_LIST(1), c.floor_species);
    }
    EXPECT_EQ(FIRST_FREE_COMPONENT, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PotentialBounds,
    ::testing::Values(BoundCase{1e75, 1.0, 1, 2},   // unknown: the lower bound
                      BoundCase{1.5, 1.5, 0, 0},    // inside the bounds: kept
                      BoundCase{0.2, 1.0, 1, 2},    // below the lower bound: raised
                      BoundCase{2.7, 2.0, 1, 1}));  // above the upper bound: lowered

TEST_F(Numerics, PotentialBoundsSkipOddStatusAndMarkUnboundComponentsAbsent) {
    pure_phase(2, 1, 1.0, 1.0, 3.0);
    SPECIES_CALC_STATUS(1) = 7;  // odd: not a bounding phase
    ELEMENT_POTENTIAL(1) = 1.0;
    // No saved value to fall back on, and the only phase that could bound component 2 is excluded,
    // so the component ends with the absent mark.
    COMPONENT_POTENTIAL_BOUND(2) = 1e75;
    FIRST_FREE_COMPONENT = 2;
    COMPUTE_POTENTIAL_BOUNDS();
    EXPECT_EQ(ELEMENT_POTENTIAL(2), 1e-75);
    EXPECT_EQ(FLOOR_PHASE_COUNT, 0);
}

TEST_F(Numerics, TraceThresholdOfStoichiometricAssemblage) {
    LARGEST_BASIS_AMOUNT = 10.0;
    EXPECT_DOUBLE_EQ(COMPUTE_TRACE_THRESHOLD(1e-61), 1e-6);  // no component rows
    NUM_COMPONENT_ROWS = 2;
    pure_phase(2, 1, 1.0, 0.0, 0.0);
    pure_phase(3, 2, 0.0, 1.0, 0.0);
    SPECIES_AMOUNT(1) = 2.0;
    SPECIES_AMOUNT(2) = 5.0;
    NUM_PURE_ASSEMBLAGE = 2;
    PURE_ASSEMBLAGE_LIST(1) = 1;
    PURE_ASSEMBLAGE_LIST(2) = 2;
    // The values fit 1e-7 times the smallest of the per-component maxima: component 1 has 2,
    // component 2 has 5, so 2 decides. With x = 3 the maxima become 3 and 5, and 3 decides.
    EXPECT_DOUBLE_EQ(COMPUTE_TRACE_THRESHOLD(1e-61), 2e-7);
    EXPECT_DOUBLE_EQ(COMPUTE_TRACE_THRESHOLD(3.0), 3e-7);    // x takes part in every maximum
    EXPECT_DOUBLE_EQ(COMPUTE_TRACE_THRESHOLD(100.0), 1e-6);  // never above 1e-7 of the largest amount
}

TEST_F(Numerics, OneConstituentPhaseActivity) {
    // Phase 2 is a single-constituent solution phase with species 3.
    PHASE_FIRST(2) = 3;
    // First and last constituent coincide, which is what selects the one-constituent branch.
    PHASE_END(2) = 3;
    ASSEMBLAGE_LIST(1) = 2;
    MINIMISER_STOICHIOMETRY(3, 1) = 1.0;
    MINIMISER_STOICHIOMETRY(3, 2) = 0.5;
    STANDARD_G(3) = 1.0;
    ELEMENT_POTENTIAL(1) = 0.5;
    ELEMENT_POTENTIAL(2) = 2.0;
    // The driving force is 0.5 × 1 + 2 × 0.5 - 1 = 0.5. With component 1 alone it would be -0.5,
    // so the result shows that component 2 was counted despite ncomp = 1.
    COMPUTE_PHASE_ACTIVITIES(1, 1, 3, 1);  // the count ncomp does not restrict this branch
    EXPECT_DOUBLE_EQ(PHASE_LOG_ACTIVITY(2), 0.5);
    EXPECT_DOUBLE_EQ(PHASE_ACTIVITY(2), std::exp(0.5));
    EXPECT_DOUBLE_EQ(CONSTITUENT_ACTIVITY(3), std::exp(0.5));
    EXPECT_EQ(MOLE_FRACTION(3), 1.0);

    ELEMENT_POTENTIAL(2) = 1e-75;
    COMPUTE_PHASE_ACTIVITIES(1, 1, 2, 2);
    EXPECT_EQ(PHASE_LOG_ACTIVITY(2), kLnFloor);
    EXPECT_NEAR(PHASE_ACTIVITY(2), 1e-75, 1e-86);  // exp(ln 1e-75)
}

TEST_F(Numerics, SameCompositionAndMeanAtomCount) {
    PHASE_FIRST(2) = 1;
    PHASE_END(2) = 2;
    PHASE_FIRST(3) = 3;
    PHASE_END(3) = 4;
    MOLE_FRACTION(1) = 0.25;
    MOLE_FRACTION(2) = 0.75;
    MOLE_FRACTION(3) = 0.2505;
    MOLE_FRACTION(4) = 0.7495;
    PHASE_ACTIVITY(2) = 0.5;
    PHASE_ACTIVITY(3) = 0.9;
    // The fractions differ by 0.0005, inside the tolerance. With first argument 0 the call only
    // compares; with 1, as below, phase 2 also takes over the activity of phase 3.
    EXPECT_TRUE(TEST_SAME_COMPOSITION(0, 2, 3, 0.001));
    EXPECT_EQ(PHASE_ACTIVITY(2), 0.5);
    EXPECT_TRUE(TEST_SAME_COMPOSITION(1, 2, 3, 0.001));
    EXPECT_EQ(PHASE_ACTIVITY(2), 0.9);
    MOLE_FRACTION(1) = 0.125;
    MOLE_FRACTION(3) = 0.125 + 0.0009765625;  // a difference of exactly the tolerance (exact in binary)
    EXPECT_TRUE(TEST_SAME_COMPOSITION(0, 2, 3, 0.0009765625 * 1.5));
    // The comparison is strict: a difference equal to the tolerance counts as different. The other
    // pair differs by 0.0005 and does not decide.
    EXPECT_FALSE(TEST_SAME_COMPOSITION(0, 2, 3, 0.0009765625));
    MOLE_FRACTION(1) = MOLE_FRACTION(2) = 0.0;
    PHASE_ACTIVITY(2) = 0.5;
    EXPECT_TRUE(TEST_SAME_COMPOSITION(1, 2, 3, 1e-12));  // all zero: same, keeps its activity
    EXPECT_EQ(PHASE_ACTIVITY(2), 0.5);

    EXPECT_DOUBLE_EQ(MEAN_ATOM_COUNT(2), 1.0);  // no fraction above 0
    MOLE_FRACTION(1) = 0.5;
    MOLE_FRACTION(2) = 0.5;
    INVERSE_ATOM_COUNT(1) = 0.5;
    INVERSE_ATOM_COUNT(2) = 0.25;
    // Averages the atom counts themselves: 0.5 / 0.5 + 0.5 / 0.25 = 1 + 2 = 3. Inverting the mean
    // of the inverses would give about 2.67.
    EXPECT_DOUBLE_EQ(MEAN_ATOM_COUNT(2), 3.0);
}

TEST_F(Numerics, SwapPhasesExchangesInstancesAndTheirListEntries) {
    MODEL_CODE(2) = " IDMX ";
    MODEL_CODE(3) = " IDMX ";
    PHASE_FLAGS(3, 4) = 0;
    PHASE_FIRST(2) = 1;
    PHASE_END(2) = 2;
    PHASE_FIRST(3) = 3;
    PHASE_END(3) = 4;
    for (int i = 1; i <= 4; ++i) {
        MOLE_FRACTION(i) = 0.1 * i;
        SPECIES_AMOUNT(i) = i;
    }
    PHASE_AMOUNT(2) = 3.0;
    PHASE_AMOUNT(3) = 7.0;
    NUM_ASSEMBLAGE = 1;
    ASSEMBLAGE_LIST(1) = 3;
    // Swapping a phase with itself must change nothing, including the list entry.
    SWAP_PHASES(2, 2);
    EXPECT_EQ(ASSEMBLAGE_LIST(1), 3);
    EXPECT_EQ(PHASE_AMOUNT(2), 3.0);
    EXPECT_DOUBLE_EQ(MOLE_FRACTION(1), 0.1);
    // The contents of slots 1-2 and 3-4 trade places, and the list entry changes from 3 to 2 so
    // that it still points at the instance with amount 7.
    SWAP_PHASES(2, 3);
    EXPECT_EQ(ASSEMBLAGE_LIST(1), 2);
    EXPECT_EQ(PHASE_AMOUNT(2), 7.0);
    EXPECT_DOUBLE_EQ(MOLE_FRACTION(1), 0.3);
    EXPECT_DOUBLE_EQ(MOLE_FRACTION(4), 0.2);
    EXPECT_EQ(SPECIES_AMOUNT(3), 1.0);
}

// Species 1..3 form stoichiometric phases 2..4 of equal composition per atom.
class EquivalentPhases : public Numerics {
protected:
    void SetUp() override {
        // The base set-up has to come first: it empties the phase range and sets every status to
        // 6, which the loop below then overrides.
        Numerics::SetUp();
        GIBBS_TERM_COUNT = 6;
        for (int s = 1; s <= 3; ++s) {
            pure_phase(s + 1, s, 1.0, 1.0, -10.0);
            // The inverse of the two atoms in a (1, 1) formula, so G per atom is -5 for each
            // species.
            INVERSE_ATOM_COUNT(s) = 0.5;
            SPECIES_CALC_STATUS(s) = 7;
            SPECIES_TYPE_CODE(s) = 1;
            // Each species has its own single coefficient row, so a test can alter one without
            // touching the others.
            CP_RANGE_FIRST(s) = s;
            CP_RANGE_COUNT(s) = 1;
            EXTRA_TERM_COUNT(s) = 0;
            VOLUME_TERM_COUNT(s) = 0;
            for (int k = 1; k <= 6; ++k) GIBBS_COEFFS(s, k) = 100.0 * k;
        }
        NUM_SPECIES = 3;
        FIRST_PURE_SPECIES = 1;
    }
};

TEST_F(EquivalentPhases, ProportionalDuplicatesAreDemoted) {
    struct Case {
        int32_t target_variable;
        int32_t s1, s2, s3;
    };
    for (const Case c : {Case{0, 7, 5, 5}, Case{1, 7, 5, 5}}) {
        // The previous pass left two species demoted to 5, so the state is rebuilt.
        // TARGET_VARIABLE must be set afterwards because the set-up clears it.
        SetUp();
        TARGET_VARIABLE = c.target_variable;
        FIND_EQUIVALENT_PHASES();
        EXPECT_EQ(SPECIES_CALC_STATUS(1), c.s1) << "target variable " << c.target_variable;
        EXPECT_EQ(SPECIES_CALC_STATUS(2), c.s2);
        EXPECT_EQ(SPECIES_CALC_STATUS(3), c.s3);
    }
}

TEST_F(EquivalentPhases, TheMostStableDifferentMemberIsKept) {
    GIBBS_COEFFS(2, 1) = 50.0;  // species 2 differs in its data and lies lower
    // -6 per atom against -5 for the other two, so species 2 keeps status 7 although species 1
    // comes first.
    STANDARD_G(2) = -12.0;
    FIND_EQUIVALENT_PHASES();
    EXPECT_EQ(SPECIES_CALC_STATUS(1), 5);
    EXPECT_EQ(SPECIES_CALC_STATUS(2), 7);
    EXPECT_EQ(SPECIES_CALC_STATUS(3), 5);

    // Also restores the coefficient and G of species 2, making all three identical again; no
    // member may be raised from 5 to 7.
    SetUp();
    SPECIES_CALC_STATUS(1) = 5;  // no member may form: only the group is examined
    SPECIES_CALC_STATUS(2) = 5;
    SPECIES_CALC_STATUS(3) = 5;
    FIND_EQUIVALENT_PHASES();
    EXPECT_EQ(SPECIES_CALC_STATUS(1), 5);
    EXPECT_EQ(SPECIES_CALC_STATUS(2), 5);
    EXPECT_EQ(SPECIES_CALC_STATUS(3), 5);
}

}  // namespace
