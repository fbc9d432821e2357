// The engine data area: zero at load, its index bounds, the items that
// share one storage under two names, and the tests on its text fields.
#include <gtest/gtest.h>

#include <cstring>

#include "engine_state.hpp"

using namespace thermocore;

namespace {

template <class T>
bool all_zero_bytes(const T& item) {
    const auto* p = reinterpret_cast<const unsigned char*>(&item);
    for (std::size_t i = 0; i < sizeof(T); ++i)
        if (p[i] != 0) return false;
    return true;
}

}  // namespace

TEST(DataArea, EveryCounterTableAndTextStartsZero) {
    EXPECT_EQ(LIBRARY_STATE, 0);
    EXPECT_EQ(NUM_SPECIES, 0);
    EXPECT_EQ(LAST_COMPONENT_INDEX, 0);
    EXPECT_EQ(CALCULATION_STATE, 0);
    EXPECT_EQ(TRANSPARENT_HEADER_VALID, 0);
    EXPECT_FALSE(ASCII_DATA_LOADED);
    EXPECT_TRUE(all_zero_bytes(SPECIES_NAMES));
    EXPECT_TRUE(all_zero_bytes(DATAFILE_TITLE));
    EXPECT_TRUE(all_zero_bytes(NAME_WORK));
    EXPECT_TRUE(all_zero_bytes(STOICHIOMETRY));
    EXPECT_TRUE(all_zero_bytes(PHASE_COPY));
    EXPECT_TRUE(all_zero_bytes(TERNARY_METHOD));
    EXPECT_TRUE(all_zero_bytes(STEP_CONTROL));
    EXPECT_TRUE(all_zero_bytes(INTERACTION_TERM));
    EXPECT_TRUE(all_zero_bytes(UNIT_LABELS));
    EXPECT_EQ(EXTRAPOLATION_CLASS(MAX_CONSTITUENTS, MAX_EXCESS_TERMS), 0);
    EXPECT_EQ(QUAD_NEIGHBOURS(MAX_CONSTITUENTS, MAX_CONSTITUENTS), 0);
    EXPECT_EQ(GAS_CORRECTION(MAX_GAS_CORRECTION), 0.0);
}

// 7000 constituents and 70 system components: the last component is species 7070.
TEST(DataArea, FullSystemReachesSpecies7070) {
    EXPECT_EQ(NSP, MAX_CONSTITUENTS + MAX_COMPONENTS);
    LAST_COMPONENT_INDEX = MAX_CONSTITUENTS + MAX_COMPONENTS;
    EXPECT_EQ(LAST_COMPONENT_INDEX, 7070);
    STOICHIOMETRY(LAST_COMPONENT_INDEX, MAX_COMPONENTS) = 1.0;
    MINIMISER_STOICHIOMETRY(LAST_COMPONENT_INDEX, MAX_COMPONENTS) = 1.0;
    SPECIES_NAMES(LAST_COMPONENT_INDEX) = " O2";
    AMOUNT_UNIT_MASS(LAST_COMPONENT_INDEX) = 31.9988;
    WORK_MATRIX(LAST_COMPONENT_INDEX, 71) = 2.0;
    EXPECT_EQ(STOICHIOMETRY.col(MAX_COMPONENTS)[7070], 1.0);
    EXPECT_EQ(SPECIES_NAMES(7070).text(), " O2");
    EXPECT_EQ(WORK_MATRIX.col(71)[7070], 2.0);
}

// Column-major tables with a column 0, and the pseudo phase entry of the
// zero-atom table when 200 solution phases are loaded.
TEST(DataArea, ZeroBasedColumnsAndPseudoPhaseEntry) {
    SUBLATTICE_END(MAX_SOLUTION_PHASES, 0) = 0;
    SUBLATTICE_END(MAX_SOLUTION_PHASES, 5) = 12;
    EXPECT_EQ(&SUBLATTICE_END(2, 0), &SUBLATTICE_END(1, 0) + 1);
    EXPECT_EQ(SUBLATTICE_END.col(5)[MAX_SOLUTION_PHASES], 12);
    PHASE_COPY(7, 0) = 7;
    PHASE_COPY(7, 2) = 9;
    EXPECT_EQ(PHASE_COPY.col(0)[7], 7);
    EXPECT_EQ(PHASE_COPY.col(2)[7], 9);
    ZERO_ATOM_SPECIES(MAX_SOLUTION_PHASES + 1) = 6999;
    EXPECT_EQ(ZERO_ATOM_SPECIES(NPH), 6999);
    PHASE_ACTIVITY(MAX_PHASES) = 0.5;
    EXPECT_EQ(PHASE_ACTIVITY(1500), 0.5);
}

// Two names for one storage.
TEST(DataArea, AliasesShareTheirStorage) {
    EXPECT_EQ(&PHASE_TOTAL_WORK, &EXCESS_INTEGRAL);
    EXPECT_EQ(&CONSTITUENT_VALUE_WORK, &EXCESS_PARTIAL);
    EXPECT_EQ(&GAS_MIXING, &GAS_LN_FUGACITY);
    CONSTITUENT_VALUE_WORK(3) = 1.25;
    EXPECT_EQ(EXCESS_PARTIAL(3), 1.25);
    PHASE_TOTAL_WORK = -400.0;
    EXPECT_EQ(EXCESS_INTEGRAL, -400.0);
}

#ifdef THERMOCORE_CHECK_BOUNDS
// An index outside a table stops the program and names the table.
TEST(DataAreaDeathTest, OutOfBoundsIndexNamesTheTable) {
    EXPECT_DEATH(SPECIES_WORK(NSP + 1, 1) = 0.0, "SPECIES_WORK");
    EXPECT_DEATH(ZERO_ATOM_SPECIES(NPH + 1) = 0, "ZERO_ATOM_SPECIES");
    EXPECT_DEATH(SUBLATTICE_END(1, -1) = 0, "dimension 2 of SUBLATTICE_END");
}
#endif

// The model-code tests of the phase evaluations: begins_with and is give what
// the view comparisons give, on blank-padded and zero-byte fields alike.
TEST(DataArea, TextFieldPrefixAndWholeTestsMatchTheViewComparisons) {
    FChar<6> code;
    std::memset(code.c, 0, sizeof code.c);
    const char* fields[] = {" SUBG ", " SUBQ ", " SUBI ", " QKTO ", " IDMX ", "      "};
    const char* tests[] = {"", " ", " SUB", " SUBG", " SUBG ", " SUBG  ", " SUBQ", "SUBG", " SUBGX", " QKTO ", " US"};
    for (const char* f : fields) {
        code.assign(f);
        for (const char* t : tests) {
            const std::string_view s(t);
            EXPECT_EQ(code.begins_with(s), code.view().substr(0, s.size()) == s) << '"' << f << "\" \"" << t << '"';
            EXPECT_EQ(code.is(s), code.view() == s) << '"' << f << "\" \"" << t << '"';
        }
    }
    std::memset(code.c, 0, sizeof code.c);  // never assigned: zero bytes
    EXPECT_TRUE(code.begins_with(""));
    EXPECT_FALSE(code.begins_with(" "));
    EXPECT_FALSE(code.is("      "));
}
