// Generation of pair and quadruplet species of SUBG/SUBQ phases and the pair
// and quadruplet tables of their Gibbs rows, on phases set up in the data
// area, and on the shared SUBG and SUBQ data-files.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "datafile/model_records.hpp"
#include "engine_state.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

// Both data-files of the last test are found below this directory; EQUILIX_SHARED_DIR has to be a
// string literal supplied by the build.
const std::string shared_data = std::string(EQUILIX_SHARED_DIR) + "/data/";

constexpr int32_t P = 2;  // the phase, with offset 0: species 1, 2, ...

// A two-sublattice phase whose basic constituents combine the members
// (sublattice-1 member, sublattice-2 member) in the order given, with
// `pairs` pair species and `quads` quadruplet species reserved. Member
// charges and site coefficients 1; every element one per member.
struct Phase {
    // Position in these lists fixes the numbering: element columns run through names1 first and
    // then names2, so "Cl" after {"Na", "K"} is element 3.
    std::vector<std::string> names1, names2;
    std::vector<std::pair<int, int>> basic;
    // Only reservations: they fix PHASE_END and have to equal what is generated. Two members on
    // each sublattice give 1*2 + 2*1 = 4 pairs and 1*1 = 1 quadruplet.
    int32_t pairs, quads;

    // Rebuilds the phase in the global data area, so a test makes its own changes after this call
    // and before generate_quadruplets; earlier ones would be overwritten.
    void set_up() const {
        int32_t err = 0;
        TQAHS(&err);
        const int32_t n1 = static_cast<int32_t>(names1.size()), n2 = static_cast<int32_t>(names2.size());
        const int32_t nb = static_cast<int32_t>(basic.size());
        NUM_ELEMENTS = n1 + n2;
        MODEL_CODE(P) = " SUBQ ";
        PHASE_OFFSET(P) = 0;
        PHASE_FIRST(P) = 1;
        PHASE_LAST_BASIC(P) = PHASE_LAST(P) = nb;
        PHASE_CONSTITUENT_COUNT(P) = nb;
        // The reserved species follow the basic constituents: 2 + 1 + 0 = 3 for na_k_cl, 4 + 4 + 1
        // = 9 for two_by_two.
        PHASE_END(P) = nb + pairs + quads;
        // add_record counts up from here, so the zero has to be in place before the basic records
        // are added below.
        QUADRUPLET_COUNT(P) = 0;
        SUBLATTICE_NCON(P, 1) = n1;
        SUBLATTICE_NCON(P, 2) = n2;
        SUBLATTICE_END(P, 0) = 0;
        SUBLATTICE_END(P, 1) = n1;
        SUBLATTICE_END(P, 2) = n1 + n2;
        SUBLATTICE_SHIFT(P, 1) = 0;
        // Added to a running number, the shift gives the number within the sublattice: with n1 =
        // 2, Cl is 3 in the records and 3 - 2 = 1 as a member.
        SUBLATTICE_SHIFT(P, 2) = -n1;
        for (int32_t j = 1; j <= 10; ++j) {
            CHARGE_MAGNITUDE(j) = CHARGE_SQUARE(j) = 1.0;
            SUBLATTICE_INDEX(j, 1) = SUBLATTICE_INDEX(j, 2) = 0;
        }
        for (int32_t j = 1; j <= n1; ++j) {
            // Names are stored with a leading blank, which the length counts too; it reappears at
            // the front of generated names such as " Na-K-Cl-Cl".
            SUBLATTICE_NAMES(j, 1) = " " + names1[j - 1];
            SUBLATTICE_NAME_LENGTH(j, 1) = static_cast<int32_t>(names1[j - 1].size()) + 1;
        }
        for (int32_t j = 1; j <= n2; ++j) {
            SUBLATTICE_NAMES(j, 2) = " " + names2[j - 1];
            SUBLATTICE_NAME_LENGTH(j, 2) = static_cast<int32_t>(names2[j - 1].size()) + 1;
        }
        // Runs to PHASE_END, not nb, so that the reserved species start blank as well and nothing
        // from an earlier set-up shows in the results.
        for (int32_t q = 1; q <= PHASE_END(P); ++q) {
            SPECIES_NAMES(q).blank();
            SPECIES_MODEL_FLAGS(q) = -1;
            SITE_COEFF_1(q) = SITE_COEFF_2(q) = 1.0;
            for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) STOICHIOMETRY(q, e) = 0.0;
            QUAD_NEIGHBOUR_COUNT(q) = 0;
        }
        for (int32_t k = 1; k <= nb; ++k) {
            SUBLATTICE_MEMBER(k, 1) = basic[k - 1].first;
            SUBLATTICE_MEMBER(k, 2) = basic[k - 1].second;
            STOICHIOMETRY(k, basic[k - 1].first) = 1.0;
            STOICHIOMETRY(k, n1 + basic[k - 1].second) = 1.0;
        }
        // The basic records, coordination 6.
        for (int32_t k = 1; k <= nb; ++k)
            add_record({basic[k - 1].first, basic[k - 1].first, n1 + basic[k - 1].second, n1 + basic[k - 1].second},
                       {6, 6, 6, 6});
    }
    // Appends one record to phase P. Constituents are running numbers over both sublattices, so
    // {1, 2, 3, 3} is Na, K, Cl, Cl in na_k_cl. The basic records come first, which makes record k
    // belong to basic constituent k and a record added by a test number nb + 1.
    static void add_record(std::initializer_list<int32_t> m, std::initializer_list<double> z) {
        const int32_t r = ++QUADRUPLET_COUNT(P);
        int c = 0;
        for (int32_t v : m) QUADRUPLET_CONSTITUENTS(r, ++c) = v;
        c = 0;
        for (double v : z) QUADRUPLET_COORDINATION(r, ++c) = v;
    }
};

const Phase na_k_cl{{"Na", "K"}, {"Cl"}, {{1, 1}, {2, 1}}, 1, 0};
// Species 1 to 4 are A1X1, A2X1, A1X2 and A2X2; the pairs become 5 to 8 and the quadruplet 9. The
// expected tables below rest on this order.
const Phase two_by_two{{"A1", "A2"}, {"X1", "X2"}, {{1, 1}, {2, 1}, {1, 2}, {2, 2}}, 4, 1};

// Both bounds are inclusive and count from 1; a pair species is read over 1 to 4, the quadruplet
// over 1 to 8.
std::vector<int32_t> members(int32_t q, int first, int last) {
    std::vector<int32_t> v;
    for (int c = first; c <= last; ++c) v.push_back(QUADRUPLET_MEMBER_SPECIES(q, c));
    return v;
}
std::vector<int32_t> term_index(int32_t q) {
    std::vector<int32_t> v;
    for (int c = 1; c <= 4; ++c) v.push_back(QUAD_TERM_INDEX(q, c));
    return v;
}
std::vector<int32_t> neighbours(int32_t q) {
    std::vector<int32_t> v;
    for (int c = 1; c <= QUAD_NEIGHBOUR_COUNT(q); ++c) v.push_back(QUAD_NEIGHBOURS(q, c));
    return v;
}
using V = std::vector<int32_t>;

}  // namespace

TEST(QuadrupletGeneration, OnePairSpeciesWithoutItsRecord) {
    na_k_cl.set_up();
    // Overrides the 6 written by set_up. With unequal coordinations the harmonic mean 2 / (1/6 +
    // 1/3) = 4 differs from the arithmetic mean 4.5, so the two cannot be confused.
    QUADRUPLET_COORDINATION(2, 1) = 3.0;  // K-Cl
    SPECIES_NAMES(1).at(29) = '!';
    ASSERT_TRUE(generate_quadruplets(P));
    EXPECT_EQ(EXCESS_READ_STATUS, 0);
    EXPECT_EQ(PAIR_SPECIES_LAST(P), 3);
    EXPECT_EQ(term_index(3), (V{1, 2, 3, 3}));
    EXPECT_EQ(members(3, 1, 4), (V{1, 1, 2, 2}));
    EXPECT_EQ(std::string(PAIR_NAMES(3).text()), " Na-K-Cl-Cl");
    EXPECT_EQ(std::string(PAIR_NAMES(1).text()), " Na-Na-Cl-Cl");
    EXPECT_EQ(PAIR_NAME_WIDTH(P), 35);
    EXPECT_EQ(QUAD_MEMBER_B(3), 2);
    // Members are numbered within their sublattice here, so Cl is 1, whereas the term index above
    // holds its running number 3.
    EXPECT_EQ(QUAD_MEMBER_X(3), 1);
    // Z_A, Z_B from the basic constituents, Z_X = Z_Y their harmonic mean.
    EXPECT_DOUBLE_EQ(QUAD_COORD_A(3), 6.0);
    EXPECT_DOUBLE_EQ(QUAD_COORD_B(3), 3.0);
    EXPECT_DOUBLE_EQ(QUAD_COORD_X(3), 4.0);
    EXPECT_DOUBLE_EQ(QUAD_COORD_Y(3), 4.0);
    EXPECT_DOUBLE_EQ(CONSTITUENT_CHARGE(1), 3.0);
    // Stoichiometry Na/6 + K/3 + Cl/6 + Cl/3; the marker "!" inherited.
    EXPECT_DOUBLE_EQ(STOICHIOMETRY(3, 1), 1.0 / 6);
    EXPECT_DOUBLE_EQ(STOICHIOMETRY(3, 2), 1.0 / 3);
    EXPECT_DOUBLE_EQ(STOICHIOMETRY(3, 3), 0.5);
    EXPECT_EQ(SPECIES_NAMES(3).at(29), '!');
    // A species heads its own list; a basic constituent then names the pair it takes part in, and
    // the pair names its two basic constituents.
    EXPECT_EQ(neighbours(1), (V{1, 3}));
    EXPECT_EQ(neighbours(2), (V{2, 3}));
    EXPECT_EQ(neighbours(3), (V{3, 1, 2}));
}

TEST(QuadrupletGeneration, PairRecordGivesZbByChargeBalance) {
    na_k_cl.set_up();
    // This becomes record 3, after the two basic ones. Its second coordination, 99, is
    // deliberately far from the expected 3, which shows that Z_B is computed and not read from the
    // record.
    Phase::add_record({1, 2, 3, 3}, {6, 99, 4, 4});
    SPECIES_NAMES(1).at(29) = '!';
    SPECIES_NAMES(2).at(29) = '#';
    ASSERT_TRUE(generate_quadruplets(P));
    EXPECT_DOUBLE_EQ(QUAD_COORD_A(3), 6.0);
    EXPECT_DOUBLE_EQ(QUAD_COORD_X(3), 4.0);
    EXPECT_DOUBLE_EQ(QUAD_COORD_Y(3), 4.0);
    EXPECT_DOUBLE_EQ(QUAD_COORD_B(3), 3.0);  // 1 / (1/4 + 1/4 - 1/6)
    // With both basic constituents marked, the pair carries the marker of the second. In the test
    // before, species 2 had a blank there and the marker of species 1 came through.
    EXPECT_EQ(SPECIES_NAMES(3).at(29), '#');
}

TEST(QuadrupletGeneration, TwoMembersOnEachSublattice) {
    two_by_two.set_up();
    ASSERT_TRUE(generate_quadruplets(P));
    EXPECT_EQ(PAIR_SPECIES_LAST(P), 8);
    // Pairs are ordered by sublattice-2 member: A1-A2 on X1 comes first, then the X1-X2 pairs of
    // A1 and of A2, and A1-A2 on X2 last.
    EXPECT_EQ(term_index(5), (V{1, 2, 3, 3}));
    EXPECT_EQ(term_index(6), (V{1, 1, 3, 4}));
    EXPECT_EQ(term_index(7), (V{2, 2, 3, 4}));
    EXPECT_EQ(term_index(8), (V{1, 2, 4, 4}));
    EXPECT_EQ(term_index(9), (V{1, 2, 3, 4}));
    // The four basic constituents come first, then the four pair species.
    EXPECT_EQ(members(9, 1, 8), (V{1, 2, 3, 4, 5, 6, 7, 8}));
    for (double z : {QUAD_COORD_A(9), QUAD_COORD_B(9), QUAD_COORD_X(9), QUAD_COORD_Y(9)}) EXPECT_DOUBLE_EQ(z, 6.0);
    // The consuming rule takes A1X1 and A2X2, one sixth each.
    for (int32_t e = 1; e <= 4; ++e) EXPECT_DOUBLE_EQ(STOICHIOMETRY(9, e), 1.0 / 6) << e;
    EXPECT_EQ(neighbours(9).size(), 9u);
}

TEST(QuadrupletGeneration, ActivityCoefficientConstituentHasNoMembers) {
    // A third listed constituent read with "+" takes one species more.
    Phase ph = na_k_cl;
    // Reserving two gives PHASE_END = 2 + 2 = 4. Raising PHASE_LAST to 3 below hands one of them
    // to the extra constituent and leaves species 4 for the single pair.
    ph.pairs = 2;
    ph.set_up();
    PHASE_LAST(P) = 3;
    PHASE_CONSTITUENT_COUNT(P) = 3;
    // Zero in place of the -1 from set_up sets this constituent apart from the two basic ones;
    // PHASE_LAST_BASIC stays at 2.
    SPECIES_MODEL_FLAGS(3) = 0;
    ASSERT_TRUE(generate_quadruplets(P));
    EXPECT_EQ(PAIR_SPECIES_LAST(P), 4);
    EXPECT_EQ(QUAD_MEMBER_A(3), 0);
    // The count is zero, so this species does not even list itself, and the pair's list below
    // passes over number 3.
    EXPECT_EQ(QUAD_NEIGHBOUR_COUNT(3), 0);
    EXPECT_EQ(term_index(4), (V{1, 2, 3, 3}));
    EXPECT_EQ(neighbours(4), (V{4, 1, 2}));
}

TEST(QuadrupletGeneration, MalformedPhasesAreRefused) {
    struct Case {
        const char* what;
        // The lambdas capture nothing and so convert to plain function pointers; they act on the
        // global data area.
        void (*spoil)();
    } cases[] = {
        {"fewer species reserved than generated", [] { PHASE_END(P) -= 1; }},
        {"more species reserved than generated", [] { PHASE_END(P) += 1; }},
        {"member beyond its sublattice", [] { SUBLATTICE_MEMBER(2, 1) = 3; }},
        {"basic constituent without its record", [] { QUADRUPLET_CONSTITUENTS(2, 1) = 1; }},
        {"too few records", [] { QUADRUPLET_COUNT(P) = 1; }},
        {"zero coordination number", [] { QUADRUPLET_COORDINATION(1, 1) = 0.0; }},
        {"zero member charge", [] { CHARGE_MAGNITUDE(2) = 0.0; }},
        {"zero site coefficient", [] { SITE_COEFF_1(2) = 0.0; }},
    };
    for (const Case& c : cases) {
        // A fresh set-up for each case undoes the previous damage, so a refusal can only come from
        // the one fault just introduced.
        na_k_cl.set_up();
        c.spoil();
        EXPECT_FALSE(generate_quadruplets(P)) << c.what;
        EXPECT_EQ(EXCESS_READ_STATUS, 1) << c.what;
    }
}

TEST(PairTables, GibbsRowClassesAndPartners) {
    two_by_two.set_up();
    ASSERT_TRUE(generate_quadruplets(P));
    SUBLATTICE_INDEX(1, 1) = 1;  // group numbers of A1, A2
    SUBLATTICE_INDEX(2, 1) = 2;
    // A last index below the first makes the ternary range empty.
    TERNARY_FIRST(P) = 1;
    TERNARY_LAST(P) = 0;
    EXCESS_FIRST(P) = 1;
    EXCESS_LAST(P) = 4;
    // Fills one Gibbs row and presets its results with -1 and 9, values that reveal afterwards
    // which cells were left untouched. idx needs seven entries, as it is read without a check.
    auto row = [](int32_t i, char letter, V idx, int32_t d) {
        for (int c = 1; c <= 7; ++c) EXCESS_TERM_INDICES(i, c) = idx[c - 1];
        EXCESS_TERM_LETTER(i) = letter;
        EXCESS_TERM_TRAILER_1(i) = d;
        EXCESS_TERM_TRAILER_2(i) = 0;
        QUAD_ROW_SPECIES(i) = QUAD_ROW_MEMBER(i) = -1;
        for (int32_t k = 1; k <= 9; ++k) EXTRAPOLATION_CLASS(k, i) = 9;
    };
    row(1, 'G', {1, 2, 3, 3, 1, 0, 0}, 0);  // A1-A2 on X1
    row(2, 'H', {1, 1, 3, 4, 1, 0, 0}, 0);
    // Species 5 has the same constituents as 1, 2, 3, 3; the reversed order is enough to find no
    // match.
    row(3, 'G', {2, 1, 3, 3, 1, 0, 0}, 0);  // no such quadruplet
    row(4, 'B', {1, 2, 4, 4, 0, 0, 0}, 4);  // A1-A2 on X2, partner X2
    SET_UP_QUADRUPLETS(P);

    // Holds the number of the species whose term index equals the row's first four indices, or 0
    // if none does.
    EXPECT_EQ(EXCESS_TERM_SUBLATTICE(1, 1), 5);
    EXPECT_EQ(EXCESS_TERM_SUBLATTICE(2, 1), 6);
    EXPECT_EQ(EXCESS_TERM_SUBLATTICE(3, 1), 0);
    EXPECT_EQ(EXCESS_TERM_SUBLATTICE(4, 1), 8);
    // Row 1: the byte table is cleared over the phase; the SUBQ quadruplet
    // species take the class of their matching pair plus 3.
    V classes;
    for (int32_t k = 1; k <= 9; ++k) classes.push_back(EXTRAPOLATION_CLASS(k, 1));
    // A1X1 and A2X1 get 2 and 3 and their pair, species 5, gets 4. Species 6, 7 and 9 follow as 2
    // + 3, 3 + 3 and 4 + 3. Species 3, 4 and 8 lie on X2 alone and stay 0.
    EXPECT_EQ(classes, (V{2, 3, 0, 0, 4, 5, 6, 0, 7}));
    EXPECT_EQ(EXTRAPOLATION_CLASS_LAST(P), 9);
    EXPECT_EQ(QUAD_ROW_MEMBER(1), 0);
    EXPECT_EQ(QUAD_ROW_SPECIES(1), 0);
    // Rows that end at steps 1 and 2 keep everything else.
    EXPECT_EQ(QUAD_ROW_MEMBER(2), -1);
    EXPECT_EQ(EXTRAPOLATION_CLASS(1, 2), 9);
    EXPECT_EQ(EXTRAPOLATION_CLASS(1, 3), 9);
    // Row 4: a partner on the other sublattice; only a, b and the basic
    // constituents are written.
    EXPECT_EQ(QUAD_ROW_MEMBER(4), 2);
    // The row lies on X2, so A1X2 and A2X2, species 3 and 4, take the classes 2 and 3 that A1X1
    // and A2X1 had in row 1.
    EXPECT_EQ(EXTRAPOLATION_CLASS(3, 4), 2);
    EXPECT_EQ(EXTRAPOLATION_CLASS(4, 4), 3);
    EXPECT_EQ(EXTRAPOLATION_CLASS(1, 4), 0);
    // The preset 9 survives on the pair species, unlike in row 1, where the table was cleared
    // first.
    EXPECT_EQ(EXTRAPOLATION_CLASS(5, 4), 9);
    EXPECT_EQ(EXTRAPOLATION_ORDER(1), 3);
}

TEST(QuadrupletGeneration, SharedSubgAndSubqFiles) {
    if (!std::filesystem::exists(shared_data)) GTEST_SKIP() << "no shared data-files at " << shared_data;
    struct Case {
        const char* file;
        const char* first_pair;
        int32_t pairs, quads;
    } cases[] = {{"ClAlNa.dat", " Na-Na-Cl-Va", 9, 3}, {"CuFeC-Kang.dat", " C-Fe-Va-Va", 3, 0}};
    for (const Case& c : cases) {
        int32_t err = 0, unit = 10;
        TQAHS(&err);
        const std::string path = shared_data + c.file;
        TQOPNA(path.data(), static_cast<int64_t>(path.size()), &unit, &err);
        TQRFIL(&err);
        int32_t e2 = 0;
        // Closing reports into its own variable, so the status of the reading is still there for
        // the assertion, and the unit is released before that assertion can end the test.
        TQCLOS(&unit, &e2);
        ASSERT_EQ(err, 0) << c.file;
        int32_t phases = 0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            // Phases with a zero third flag are passed over; the expected counts hold for each one
            // that remains.
            if (PHASE_FLAGS(p, 3) == 0) continue;
            ++phases;
            EXPECT_EQ(PAIR_SPECIES_LAST(p) - PHASE_LAST(p), c.pairs) << c.file;
            EXPECT_EQ(PHASE_END(p) - PAIR_SPECIES_LAST(p), c.quads) << c.file;
            EXPECT_EQ(std::string(PAIR_NAMES(PHASE_LAST(p) + 1).text()), c.first_pair) << c.file;
        }
        // Without this a file in which no phase qualifies would pass, since the loop would have
        // checked nothing.
        EXPECT_GE(phases, 1) << c.file;
    }
}
