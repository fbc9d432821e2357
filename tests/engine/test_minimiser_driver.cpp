// Component basis, classification and the minimiser services on small
// hand-set systems.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "calculation/calculation.hpp"
#include "elimination.hpp"
#include "minimiser/minimiser.hpp"
#include "minimiser/services.hpp"

using namespace thermocore;

namespace {

// Two components A, B; species 1 = A, 2 = B, 3 = AB2 (stoichiometric from 3).
void two_component_system() {
    NUM_ELEMENTS = 2;
    NUM_SPECIES = 3;
    LAST_COMPONENT_INDEX = 3;
    FIRST_PURE_SPECIES = 3;
    CONDITION_COUNT = 0;
    const double a[3][2] = {{1, 0}, {0, 1}, {1, 2}};
    for (int j = 1; j <= 3; ++j)
        for (int k = 1; k <= 2; ++k) MINIMISER_STOICHIOMETRY(j, k) = a[j - 1][k - 1];
}

}  // namespace

TEST(ComponentBasis, ReexpressesInTheFixedSpeciesAndAUnitRow) {
    two_component_system();
    BASIS_SPECIES(1) = 3;
    BUILD_COMPONENT_BASIS(1, 2);
    // Basis rows AB2 and A: A = (0, 1), B = (1/2, -1/2), AB2 = (1, 0).
    const double want[3][2] = {{0, 1}, {0.5, -0.5}, {1, 0}};
    for (int j = 1; j <= 3; ++j)
        for (int k = 1; k <= 2; ++k) EXPECT_NEAR(MINIMISER_STOICHIOMETRY(j, k), want[j - 1][k - 1], 1e-14) << j << k;
    EXPECT_NE(WORK_MATRIX(1, 1), 0.0);
    EXPECT_NE(WORK_MATRIX(2, 2), 0.0);
}

TEST(ComponentBasis, DependentFixedSpeciesLeaveAZeroPivot) {
    two_component_system();
    MINIMISER_STOICHIOMETRY(2, 1) = 2.0;  // species 2 = A2
    MINIMISER_STOICHIOMETRY(2, 2) = 0.0;
    BASIS_SPECIES(1) = 1;
    BASIS_SPECIES(2) = 2;
    BUILD_COMPONENT_BASIS(2, 2);
    EXPECT_TRUE(WORK_MATRIX(1, 1) == 0.0 || WORK_MATRIX(2, 2) == 0.0);
}

TEST(ComponentBasis, TinyCoefficientsSurviveOnlyForIncomingSpecies) {
    two_component_system();
    MINIMISER_STOICHIOMETRY(1, 2) = 5e-8;
    MINIMISER_STOICHIOMETRY(3, 2) = 5e-8;
    MINIMISER_STOICHIOMETRY(3, 1) = 1.0;
    CONDITION_COUNT = 1;
    INCOMING_KIND(1) = 1;
    INCOMING_SPECIES(1) = 1;
    BUILD_COMPONENT_BASIS(0, 2);
    EXPECT_EQ(MINIMISER_STOICHIOMETRY(1, 2), 5e-8);
    EXPECT_EQ(MINIMISER_STOICHIOMETRY(3, 2), 0.0);
    CONDITION_COUNT = 0;
}

TEST(ComponentBasis, EverySpeciesAsItsOwnFullEliminationGivesIt) {
    // Three components; the basis matrix B^T = [[0, 0, 0.5], [1, 0, 1],
    // [0, 0.25, 1]] has zeros on its diagonal, so the elimination exchanges
    // rows in its first step and rows and columns in its second. BUILD_COMPONENT_BASIS reduces
    // the matrix once; each species must still get exactly what a full
    // elimination of its own system gives, and the work areas must end as
    // the last one leaves them.
    const int32_t n = 3, ns = 7;
    const double a[ns][n] = {{0, 1, 0}, {0, 0, 0.25}, {0.5, 1, 1}, {1, 1, 1}, {2, 0.5, 3}, {0.25, 4, 0}, {1, 2, 3}};
    NUM_ELEMENTS = n;
    NUM_SPECIES = ns;
    LAST_COMPONENT_INDEX = ns;
    FIRST_PURE_SPECIES = 4;
    CONDITION_COUNT = 0;
    for (int j = 1; j <= ns; ++j)
        for (int k = 1; k <= n; ++k) MINIMISER_STOICHIOMETRY(j, k) = a[j - 1][k - 1];
    for (int k = 1; k <= n; ++k) BASIS_SPECIES(k) = k;
    BUILD_COMPONENT_BASIS(n, n);

    double left[n + 1][n + 1], magnitude[n + 1];
    int32_t permutation[n + 1];
    for (int i = 1; i <= n; ++i) {
        for (int m = 0; m <= n; ++m) left[i][m] = WORK_MATRIX(i, m);
        magnitude[i] = RHS_MAGNITUDE(i);
        permutation[i] = PIVOT_PERMUTATION(i);
    }
    for (int s = 1; s <= ns; ++s) {
        for (int i = 1; i <= n; ++i) {
            WORK_MATRIX(i, 0) = a[s - 1][i - 1];
            for (int m = 1; m <= n; ++m) WORK_MATRIX(i, m) = MINIMISER_MATRIX(m, i);
        }
        ELIMINATE_FULL_PIVOT(1, n, n);
        for (int m = 1; m <= n; ++m) EXPECT_EQ(MINIMISER_STOICHIOMETRY(s, m), ELEMENT_POTENTIAL(m)) << s << " " << m;
    }
    for (int i = 1; i <= n; ++i) {
        for (int m = 0; m <= n; ++m) EXPECT_EQ(left[i][m], WORK_MATRIX(i, m)) << i << " " << m;
        EXPECT_EQ(magnitude[i], RHS_MAGNITUDE(i)) << i;
        EXPECT_EQ(permutation[i], PIVOT_PERMUTATION(i)) << i;
    }
    // The basis species themselves become unit rows.
    for (int s = 1; s <= n; ++s)
        for (int m = 1; m <= n; ++m) EXPECT_EQ(MINIMISER_STOICHIOMETRY(s, m), s == m ? 1.0 : 0.0) << s << " " << m;
}

namespace {

constexpr int32_t kept_n = 3, kept_ns = 6;
using Stoichiometry = std::array<std::array<double, kept_n>, kept_ns>;

// Loads stoichiometry a, changes it to the basis of species basis[0..2] and
// checks everything the change leaves against a full elimination of each
// species' own system in the basis matrix of those species' rows.
void expect_basis_change(const Stoichiometry& a, const std::array<int32_t, kept_n>& basis, const char* what) {
    SCOPED_TRACE(what);
    NUM_ELEMENTS = kept_n;
    NUM_SPECIES = kept_ns;
    LAST_COMPONENT_INDEX = kept_ns;
    FIRST_PURE_SPECIES = 4;
    CONDITION_COUNT = 0;
    for (int j = 1; j <= kept_ns; ++j)
        for (int k = 1; k <= kept_n; ++k) MINIMISER_STOICHIOMETRY(j, k) = a[j - 1][k - 1];
    for (int k = 1; k <= kept_n; ++k) BASIS_SPECIES(k) = basis[k - 1];
    BUILD_COMPONENT_BASIS(kept_n, kept_n);

    double got[kept_ns + 1][kept_n + 1], left[kept_n + 1][kept_n + 1], magnitude[kept_n + 1], potential[kept_n + 1];
    int32_t permutation[kept_n + 1];
    for (int s = 1; s <= kept_ns; ++s)
        for (int m = 1; m <= kept_n; ++m) got[s][m] = MINIMISER_STOICHIOMETRY(s, m);
    for (int i = 1; i <= kept_n; ++i) {
        for (int m = 1; m <= kept_n; ++m) EXPECT_EQ(MINIMISER_MATRIX(i, m), a[basis[i - 1] - 1][m - 1]) << i << m;
        for (int m = 0; m <= kept_n; ++m) left[i][m] = WORK_MATRIX(i, m);
        magnitude[i] = RHS_MAGNITUDE(i);
        permutation[i] = PIVOT_PERMUTATION(i);
        potential[i] = ELEMENT_POTENTIAL(i);
    }
    for (int s = 1; s <= kept_ns; ++s) {
        for (int i = 1; i <= kept_n; ++i) {
            WORK_MATRIX(i, 0) = a[s - 1][i - 1];
            for (int m = 1; m <= kept_n; ++m) WORK_MATRIX(i, m) = a[basis[m - 1] - 1][i - 1];
        }
        ELIMINATE_FULL_PIVOT(1, kept_n, kept_n);
        for (int m = 1; m <= kept_n; ++m) EXPECT_EQ(got[s][m], ELEMENT_POTENTIAL(m)) << s << " " << m;
    }
    for (int i = 1; i <= kept_n; ++i) {
        for (int m = 0; m <= kept_n; ++m) EXPECT_EQ(left[i][m], WORK_MATRIX(i, m)) << i << " " << m;
        EXPECT_EQ(magnitude[i], RHS_MAGNITUDE(i)) << i;
        EXPECT_EQ(permutation[i], PIVOT_PERMUTATION(i)) << i;
        EXPECT_EQ(potential[i], ELEMENT_POTENTIAL(i)) << i;
    }
}

}  // namespace

TEST(ComponentBasis, AChangeOfBasisIsTakenAgainOnlyForTheSameInput) {
    // The minimiser keeps the last change of basis for the next calculation:
    // every change of input must give what solving afresh gives.
    const Stoichiometry a = {{{0, 1, 0}, {0, 0, 0.25}, {0.5, 1, 1}, {1, 1, 1}, {2, 0.5, 3}, {0.25, 4, 0}}};
    Stoichiometry other_species = a;
    other_species[4][1] = 7.0;
    Stoichiometry other_basis_row = a;
    other_basis_row[2][0] = 3.0;
    expect_basis_change(a, {1, 2, 3}, "first");
    expect_basis_change(a, {1, 2, 3}, "the same again");
    expect_basis_change(other_species, {1, 2, 3}, "a coefficient of a species outside the basis");
    expect_basis_change(other_basis_row, {1, 2, 3}, "a coefficient of a basis species");
    expect_basis_change(other_basis_row, {4, 2, 3}, "another basis species");
    expect_basis_change(a, {1, 2, 3}, "the first input once more");
}

TEST(ComponentBasis, BasisAmountsFromTheMassBalance) {
    two_component_system();
    FIRST_FREE_COMPONENT = 1;
    NUM_MINIMISER_COMPONENTS = 2;
    BASIS_SPECIES(1) = 1;  // A
    BASIS_SPECIES(2) = 3;  // AB2
    COMPONENT_AMOUNTS(1) = 3.0;
    COMPONENT_AMOUNTS(2) = 4.0;
    COMPUTE_BASIS_AMOUNTS();
    EXPECT_NEAR(ELEMENT_POTENTIAL(1), 1.0, 1e-14);
    EXPECT_NEAR(ELEMENT_POTENTIAL(2), 2.0, 1e-14);
    // A tiny negative amount is cut to exactly 0.
    COMPONENT_AMOUNTS(1) = 2.0 - 1e-16;
    COMPUTE_BASIS_AMOUNTS();
    EXPECT_EQ(ELEMENT_POTENTIAL(1), 0.0);
}

namespace {

bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof(double)) == 0; }

}  // namespace

TEST(ComponentBasis, AnIdentityBlockIsSolvedAsTheEliminationSolvesIt) {
    // Basis species with unit rows give the identity; such blocks are taken
    // without elimination, for the basis amounts (block A', the amounts on
    // the right) and for the potentials (block A, the energies on the
    // right). Every case must leave exactly (bit for bit, zero signs
    // included) what the elimination leaves: the solution, the block, the
    // magnitudes and the permutation.
    struct Case {
        const char* what;
        int32_t first;       // FIRST_FREE_COMPONENT
        double off;          // one off-diagonal coefficient
        double diagonal;     // one diagonal coefficient
        double rhs[3];
    };
    const Case cases[] = {
        {"identity", 1, 0.0, 1.0, {3.0, -2.5, 1e-300}},
        {"identity after a fixed potential", 2, 0.0, 1.0, {0.0, 7.0, -4.0}},
        {"a zero right-hand side", 1, 0.0, 1.0, {3.0, 0.0, 1.0}},
        {"a negative zero right-hand side", 1, 0.0, 1.0, {3.0, -0.0, 1.0}},
        {"an infinite right-hand side", 1, 0.0, 1.0, {3.0, INFINITY, 1.0}},
        {"a negative zero coefficient", 1, -0.0, 1.0, {3.0, -2.0, 1.0}},
        {"a coefficient next to zero", 1, 1e-300, 1.0, {3.0, -2.0, 1.0}},
        {"a diagonal next to one", 1, 0.0, std::nextafter(1.0, 2.0), {3.0, -2.0, 1.0}},
        {"a NaN diagonal", 1, 0.0, NAN, {3.0, -2.0, 1.0}},
    };
    constexpr int32_t n = 3;
    for (const Case& c : cases) {
        for (const bool potentials : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (potentials ? ", potentials" : ", amounts"));
            NUM_ELEMENTS = n;
            NUM_SPECIES = n;
            LAST_COMPONENT_INDEX = n;
            FIRST_PURE_SPECIES = n + 1;
            NUM_SOLUTION_CONSTITUENTS = 0;
            NUM_FIXED_POTENTIALS = 0;
            FIRST_FREE_COMPONENT = c.first;
            NUM_MINIMISER_COMPONENTS = n;
            for (int32_t j = 1; j <= n; ++j)
                for (int32_t k = 1; k <= n; ++k) MINIMISER_STOICHIOMETRY(j, k) = j == k ? 1.0 : 0.0;
            MINIMISER_STOICHIOMETRY(3, 2) = c.off;
            MINIMISER_STOICHIOMETRY(2, 2) = c.diagonal;
            for (int32_t k = 1; k <= n; ++k) {
                BASIS_SPECIES(k) = k;
                COMPONENT_AMOUNTS(k) = c.rhs[k - 1];
                STANDARD_G(k) = c.rhs[k - 1];
            }
            if (potentials) {
                COMPUTE_ELEMENT_POTENTIALS(COMPONENT_AMOUNTS.based());
            } else {
                COMPUTE_BASIS_AMOUNTS();
            }
            double got[n + 1], left[n + 1][n + 1], magnitude[n + 1];
            int32_t permutation[n + 1];
            for (int32_t i = c.first; i <= n; ++i) {
                got[i] = ELEMENT_POTENTIAL(i);
                magnitude[i] = RHS_MAGNITUDE(i);
                permutation[i] = PIVOT_PERMUTATION(i);
                left[i][0] = WORK_MATRIX(i, 0);
                for (int32_t m = c.first; m <= n; ++m) left[i][m] = WORK_MATRIX(i, m);
            }
            for (int32_t m = c.first; m <= n; ++m) {
                WORK_MATRIX(m, 0) = c.rhs[m - 1];
                for (int32_t k = c.first; k <= n; ++k)
                    WORK_MATRIX(m, k) = potentials ? MINIMISER_STOICHIOMETRY(m, k) : MINIMISER_STOICHIOMETRY(k, m);
            }
            ELIMINATE_FULL_PIVOT(c.first, n, n);
            for (int32_t i = c.first; i <= n; ++i) {
                double want = ELEMENT_POTENTIAL(i);
                if (!potentials && want < 0.0 && want > -1e-15) want = 0.0;
                EXPECT_TRUE(same_bits(got[i], want)) << i << ": " << got[i] << " " << want;
                EXPECT_TRUE(same_bits(magnitude[i], RHS_MAGNITUDE(i))) << i;
                EXPECT_EQ(permutation[i], PIVOT_PERMUTATION(i)) << i;
                EXPECT_TRUE(same_bits(left[i][0], WORK_MATRIX(i, 0))) << i;
                for (int32_t m = c.first; m <= n; ++m)
                    EXPECT_TRUE(same_bits(left[i][m], WORK_MATRIX(i, m))) << i << " " << m;
            }
        }
    }
    FIRST_FREE_COMPONENT = 1;
}

TEST(Classification, DemotesByStatusCharacterAndFreeComponents) {
    two_component_system();
    FIRST_FREE_COMPONENT = 2;
    NUM_MINIMISER_COMPONENTS = 2;
    NUM_FIXED_POTENTIALS = 1;
    BASIS_SPECIES(2) = -1;
    CONSTITUENT_STATUS(1) = ' ';
    CONSTITUENT_STATUS(2) = ' ';
    CONSTITUENT_STATUS(3) = ' ';
    // A solution range: species 2 carries free component 2, so species 1 keeps 5.
    SPECIES_CALC_STATUS(1) = 7;
    SPECIES_CALC_STATUS(2) = 7;
    CLASSIFY_CONSTITUENTS(1, 2);
    EXPECT_EQ(SPECIES_CALC_STATUS(1), 5);
    EXPECT_EQ(SPECIES_CALC_STATUS(2), 5);
    // A dormant carrier does not keep the range: everything drops to 3.
    CONSTITUENT_STATUS(2) = '!';
    SPECIES_CALC_STATUS(1) = 7;
    SPECIES_CALC_STATUS(2) = 7;
    CLASSIFY_CONSTITUENTS(1, 2);
    EXPECT_EQ(SPECIES_CALC_STATUS(1), 3);
    EXPECT_EQ(SPECIES_CALC_STATUS(2), 3);
    // Only fixed-component species left at 5: the range drops to 3.
    SPECIES_CALC_STATUS(1) = 7;
    SPECIES_CALC_STATUS(2) = 1;
    CLASSIFY_CONSTITUENTS(1, 2);
    EXPECT_EQ(SPECIES_CALC_STATUS(1), 3);
    EXPECT_EQ(SPECIES_CALC_STATUS(2), 1);
    // Stoichiometric species: only a free component whose basis is still open counts.
    SPECIES_CALC_STATUS(3) = 7;
    CLASSIFY_CONSTITUENTS(3, 3);
    EXPECT_EQ(SPECIES_CALC_STATUS(3), 5);
    BASIS_SPECIES(2) = 2;
    SPECIES_CALC_STATUS(3) = 7;
    CLASSIFY_CONSTITUENTS(3, 3);
    EXPECT_EQ(SPECIES_CALC_STATUS(3), 3);
    NUM_FIXED_POTENTIALS = 0;
}

TEST(Classification, MarkerSetsAndGuardedLog) {
    EXPECT_EQ(FIND_MARKER_CHAR("!-", '!'), 1);
    EXPECT_EQ(FIND_MARKER_CHAR("!-", '-'), 2);
    EXPECT_EQ(FIND_MARKER_CHAR("!-", ' '), 0);
    EXPECT_EQ(FIND_MARKER_CHAR("#?", '+'), 0);
    EXPECT_EQ(FIND_MARKER_CHAR("  ", ' '), 1);
    EXPECT_EQ(GUARDED_LOG(0.0, -1e6), -1e6);
    EXPECT_EQ(GUARDED_LOG(1e75, -1.0), 172.693881974553);
    EXPECT_EQ(GUARDED_LOG(std::nan(""), -3.0), -3.0);
    EXPECT_DOUBLE_EQ(GUARDED_LOG(std::exp(2.0), 0.0), 2.0);
}

TEST(SortByValue, DescendingAndStable) {
    const double keys[5] = {1.0, 3.0, 1.0, 2.0, 3.0};
    for (int k = 1; k <= 5; ++k) CHEMICAL_POTENTIAL(k) = keys[k - 1];
    SORT_BY_VALUE(1, 5, 0);
    const int order[5] = {2, 5, 4, 1, 3};
    for (int k = 1; k <= 5; ++k) {
        EXPECT_EQ(SORT_INDEX(k), order[k - 1]);
        EXPECT_EQ(CHEMICAL_POTENTIAL(k), keys[order[k - 1] - 1]);
    }
    SORT_BY_VALUE(4, 4, 0);
    EXPECT_EQ(SORT_INDEX(4), 4);
}

// The order of the exchange passes (descending, ties in their order, a NaN
// compared as the operator does) for keys sorted, reversed, tied, of both
// signed zeros and with a NaN among them.
TEST(SortByValue, SameOrderAsExchangePasses) {
    const double nan = std::nan("");
    const std::vector<std::vector<double>> cases = {
        {5.0, 4.0, 3.0, 2.0, 1.0},      {1.0, 2.0, 3.0, 4.0, 5.0, 6.0}, {2.0, 2.0, 1.0, 2.0, 3.0, 1.0},
        {0.0, -0.0, 1.0, -0.0, 0.0},    {-1e75, 3.0, -1e75, 7.0},       {1.0, nan, 3.0, 2.0, nan, 5.0},
        {-2.5, 1e-300, -2.5, 4.0, 4.0, -7.0, 1e-300, 0.5}};
    for (const auto& keys : cases) {
        const int n = static_cast<int>(keys.size()), first = 3;
        std::vector<double> k = keys;
        std::vector<int> index(keys.size());
        for (int j = 0; j < n; ++j) index[j] = first + j;
        for (int j = n - 2; j >= 0; --j)
            for (int m = 0; m <= j; ++m)
                if (k[m] < k[m + 1]) {
                    std::swap(k[m], k[m + 1]);
                    std::swap(index[m], index[m + 1]);
                }
        for (int j = 0; j < n; ++j) CHEMICAL_POTENTIAL(first + j) = keys[j];
        SORT_BY_VALUE(first, first + n - 1, 0);
        for (int j = 0; j < n; ++j) {
            EXPECT_EQ(SORT_INDEX(first + j), index[j]) << "case of " << n << ", place " << j;
            const double got = CHEMICAL_POTENTIAL(first + j);
            EXPECT_EQ(std::memcmp(&got, &k[j], sizeof got), 0) << "case of " << n << ", place " << j;
        }
    }
}

TEST(SortByValue, ModeThreeOrdersPresentSpeciesByEnergyPerAtom) {
    NUM_SPECIES = 3;
    for (int k = 1; k <= 3; ++k) {
        SORT_INDEX(k) = k;
        CHEMICAL_POTENTIAL(k) = 0.0;
        INVERSE_ATOM_COUNT(k) = 1.0;
        SPECIES_PURE_PHASE(k) = 10 + k;
    }
    STANDARD_G(1) = -1.0;
    STANDARD_G(2) = -5.0;
    STANDARD_G(3) = -9.0;
    SPECIES_AMOUNT(1) = 1.0;
    SPECIES_AMOUNT(2) = 1.0;
    SPECIES_AMOUNT(3) = 0.0;  // absent: last
    SORT_BY_VALUE(1, 3, 3);
    EXPECT_EQ(SORT_INDEX(1), 2);
    EXPECT_EQ(SORT_INDEX(2), 1);
    EXPECT_EQ(SORT_INDEX(3), 3);
    EXPECT_EQ(SORTED_ORDER(2), 11);
    EXPECT_EQ(SORTED_ORDER(1), 12);
    EXPECT_EQ(CHEMICAL_POTENTIAL(3), -1e75);
}

TEST(AbsentComponents, OneSignedComponentLeavesMixedInOnePhaseIsCounted) {
    // Component 2 has no amount; species: 1 = A, 2 = AB, 3 = A2 (pure).
    NUM_ELEMENTS = 2;
    NUM_SPECIES = 3;
    LAST_COMPONENT_INDEX = 3;
    FIRST_PURE_SPECIES = 3;
    FIRST_PHASE_INDEX = 1;
    NUM_SOLUTION_PHASES = 1;
    PURE_PSEUDO_PHASE = 2;
    PHASE_FIRST(1) = 1;
    PHASE_END(1) = 2;
    PHASE_FIRST(2) = 3;
    PHASE_END(2) = 3;
    MODEL_CODE(1) = " IDMX ";
    NUM_FIXED_POTENTIALS = 0;
    NUM_MINIMISER_COMPONENTS = 2;
    CURRENT_PRESSURE = 1.0;
    CURRENT_TEMPERATURE = 1000.0;
    const double a[3][2] = {{1, 0}, {1, 2e-5}, {2, 0}};
    for (int j = 1; j <= 3; ++j) {
        for (int k = 1; k <= 2; ++k) MINIMISER_STOICHIOMETRY(j, k) = a[j - 1][k - 1];
        SPECIES_CALC_STATUS(j) = 7;
        CONSTITUENT_STATUS(j) = ' ';
    }
    COMPONENT_AMOUNTS(1) = 1.0;
    COMPONENT_AMOUNTS(2) = 0.0;
    BASIS_SPECIES(1) = -1;
    BASIS_SPECIES(2) = -1;
    MARK_ABSENT_COMPONENTS(2);
    EXPECT_EQ(NUM_ZERO_COMPONENTS, -1);
    MARK_ABSENT_COMPONENTS(1);
    EXPECT_EQ(BASIS_SPECIES(2), 0);
    EXPECT_EQ(SPECIES_CALC_STATUS(2), 7);  // coefficient 2e-5 is below 1e-4
    EXPECT_EQ(NUM_ZERO_COMPONENTS, 0);

    // Both signs, all in phase 1: counted, not removed.
    BASIS_SPECIES(2) = -1;
    MINIMISER_STOICHIOMETRY(1, 2) = -1.0;
    MINIMISER_STOICHIOMETRY(2, 2) = 1.0;
    MARK_ABSENT_COMPONENTS(1);
    EXPECT_EQ(BASIS_SPECIES(2), -1);
    EXPECT_EQ(NUM_ZERO_COMPONENTS, 1);
    // Spread over two phases with entered carriers of both signs: stays, not counted.
    MINIMISER_STOICHIOMETRY(3, 2) = 1.0;
    MARK_ABSENT_COMPONENTS(1);
    EXPECT_EQ(BASIS_SPECIES(2), -1);
    EXPECT_EQ(NUM_ZERO_COMPONENTS, 0);
    // ... removed when only the entered ones are one-signed.
    CONSTITUENT_STATUS(1) = '!';
    MARK_ABSENT_COMPONENTS(1);
    EXPECT_EQ(BASIS_SPECIES(2), 0);
    EXPECT_EQ(SPECIES_CALC_STATUS(1), 1);
}

TEST(AqueousExclusion, RangeAndSolventRules) {
    NUM_SPECIES = 3;
    FIRST_PHASE_INDEX = 1;
    NUM_SOLUTION_PHASES = 1;
    PHASE_FIRST(1) = 1;
    PHASE_END(1) = 3;
    MODEL_CODE(1) = " IDWZ ";
    struct Case { double p, t; int solvent_status, want_state, want_status; };
    const Case cases[] = {
        {5000.0, 1273.15, 7, 0, 7},  // at the limits: nothing
        {5001.0, 298.15, 7, 1, 1},
        {1.0, 1300.0, 7, 1, 1},
        {1.0, 298.15, 1, 2, 1},      // solvent out: the solutes follow
    };
    for (const Case& c : cases) {
        CURRENT_PRESSURE = c.p;
        CURRENT_TEMPERATURE = c.t;
        AQUEOUS_EXCLUSION(1) = 0;
        SPECIES_CALC_STATUS(1) = c.solvent_status;
        SPECIES_CALC_STATUS(2) = 7;
        SPECIES_CALC_STATUS(3) = 7;
        WRITE_PHASE_NOTES(0, 0);
        EXPECT_EQ(AQUEOUS_EXCLUSION(1), c.want_state) << c.p << " " << c.t;
        EXPECT_EQ(SPECIES_CALC_STATUS(3), c.want_status) << c.p << " " << c.t;
    }
}

TEST(Preparation, TooManyPotentialsEndWithStateThree) {
    NUM_ELEMENTS = 1;
    LAST_COMPONENT_INDEX = 1;
    CONDITION_COUNT = 1;
    INCOMING_SPECIES(1) = 1;
    SPECIES_PHASE(1) = 0;
    INCOMING_KIND(1) = 5;
    INCOMING_SEARCH_TRIAL(1) = 1.0;
    CURRENT_TEMPERATURE = 1000.0;
    GAS_CONSTANT = 8.31451;
    CALCULATION_STATE = 0;
    PREPARE_AND_MINIMISE(1);
    EXPECT_EQ(CALCULATION_STATE, 3);
    EXPECT_EQ(NUM_FIXED_POTENTIALS, 1);
    EXPECT_EQ(CONDITION_VALUE(1), 0.0);  // an activity of 1 is a potential of 0
    CONDITION_COUNT = 0;
}
