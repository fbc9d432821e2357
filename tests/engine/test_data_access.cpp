// Reading and changing thermodynamic data: constituent data, named functions,
// function sums, excess parameters and ternary exceptions.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "properties/data_access.hpp"
#include "properties/standard_state.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

// Ends in a slash so that load can append a bare file name directly.
const std::string test_data = std::string(EQUILIX_TEST_DATA_DIR) + "/";

// Initialises and loads a text data-file of tests/data; answers the error.
int32_t load(const std::string& name) {
    // A name starting with a slash is opened as it stands, which is how the tests re-read a file
    // they saved to the temporary directory. The name must not be empty, because front() is taken
    // unchecked. TQAHS runs first, so each load starts from a fresh library. The close reports
    // into e2, which keeps a read error in err from being overwritten by a successful close.
    int32_t err = 0, unit = 10;
    TQAHS(&err);
    const std::string path = name.front() == '/' ? name : test_data + name;
    TQOPNA(path.data(), static_cast<int64_t>(path.size()), &unit, &err);
    if (err != 0) return err;
    TQRFIL(&err);
    int32_t e2 = 0;
    TQCLOS(&unit, &e2);
    return err;
}

// Result of a read by gdat or gfct. On an error v stays empty, so the tests' v.at(0) throws
// instead of passing on a stale number.
struct Values {
    int32_t err = 0;
    std::vector<double> v;
};

// The library takes its arguments by address, so the by-value parameters serve as the storage it
// points to. r is the temperature range, counted from 1, and stays 0 for data that belong to no
// range, such as H.
Values gdat(int32_t ph, int32_t pc, const std::string& opt, int32_t r = 0) {
    Values out;
    int32_t n = 0;
    double vals[16] = {};
    TQGDAT(&ph, &pc, opt.data(), static_cast<int64_t>(opt.size()), &r, &n, vals, &out.err);
    if (out.err == 0) out.v.assign(vals, vals + n);
    return out;
}

// The meaning of i2 to i4 depends on the selector i1; i5 is the phase throughout. For thermal data
// they are range, term and constituent, for example (1, 2, 2, 0, CPA) for the second Cp
// coefficient of range 2, with constituent 0 for a pure compound. For excess data they are
// interaction, expression and coefficient, as in (13, 1, 2, 1, XLIQ).
int32_t cdat(int32_t i1, int32_t i2, int32_t i3, int32_t i4, int32_t i5, double val) {
    int32_t err = 0;
    TQCDAT(&i1, &i2, &i3, &i4, &i5, &val, &err);
    return err;
}

// With options such as H or CP, f is the number of a named function, c is 0 and r the range. With
// option V the same arguments are read as phase, constituent and position in that constituent's
// volume sum.
Values gfct(int32_t f, int32_t c, const std::string& opt, int32_t r) {
    Values out;
    int32_t n = 0;
    double vals[16] = {};
    TQGFCT(&f, &c, opt.data(), static_cast<int64_t>(opt.size()), &r, &n, vals, &out.err);
    if (out.err == 0) out.v.assign(vals, vals + n);
    return out;
}

// Takes f, c and r as gfct does; x selects the value within the range, so ("CP", 1, 2) addresses
// the second Cp coefficient of range 1.
int32_t cfct(int32_t f, int32_t c, const std::string& opt, int32_t r, int32_t x, double val) {
    int32_t err = 0;
    TQCFCT(&f, &c, opt.data(), static_cast<int64_t>(opt.size()), &r, &x, &val, &err);
    return err;
}

// Function sum of one constituent: factors[i] multiplies the function called names[i].
struct Sum {
    int32_t err = 0;
    std::vector<double> factors;
    std::vector<std::string> names;
};

// Names come back in one block of 80-character fields padded with blanks, so entry i starts at 80
// * i. Trimming also copes with an entirely blank field: find_last_not_of gives npos, npos + 1
// wraps to 0, and erase(0) leaves an empty string.
Sum gsum(int32_t ph, int32_t pc, const std::string& opt) {
    Sum out;
    int32_t n = 0;
    double vals[20] = {};
    char names[20 * 80];
    TQGSUM(&ph, &pc, opt.data(), static_cast<int64_t>(opt.size()), &n, vals, names, 80, &out.err);
    if (out.err != 0) return out;
    for (int i = 0; i < n; ++i) {
        out.factors.push_back(vals[i]);
        std::string s(names + 80 * i, 80);
        s.erase(s.find_last_not_of(' ') + 1);
        out.names.push_back(s);
    }
    return out;
}

// nval is the position of the entry in the sum, counted from 1 in the order gsum lists them; val
// replaces its factor.
int32_t csum(int32_t ph, int32_t pc, const std::string& opt, int32_t nval, double val) {
    int32_t err = 0;
    TQCSUM(&ph, &pc, opt.data(), static_cast<int64_t>(opt.size()), &nval, &val, &err);
    return err;
}

struct Texts {
    int32_t err = 0;
    std::vector<std::string> texts;
};

// The text fields are 156 characters wide and carry their used lengths separately, so each text is
// cut by lengths[i] and keeps its leading blanks, which the expected strings in the tests contain.
Texts lpar(int32_t ph, const std::string& opt) {
    Texts out;
    int32_t n = -1;
    std::vector<char> buf(20 * 156, ' ');
    int32_t lengths[20] = {};
    TQLPAR(&ph, opt.data(), static_cast<int64_t>(opt.size()), &n, buf.data(), 156, lengths, &out.err);
    if (out.err == 0)
        for (int i = 0; i < n; ++i) out.texts.emplace_back(buf.data() + 156 * i, static_cast<std::size_t>(lengths[i]));
    return out;
}

// The count starts at -1, so a call that never sets it cannot be mistaken for a phase with no
// interactions. Callers that test a refusal pass err; the others look at the count alone.
int32_t npar(int32_t ph, const std::string& opt, int32_t* err = nullptr) {
    int32_t n = -1, e = 0;
    TQNPAR(&ph, opt.data(), static_cast<int64_t>(opt.size()), &n, &e);
    if (err != nullptr) *err = e;
    return n;
}

// Coefficients of one interaction, a row per expression. The library fills vala column by column
// with 20 rows to a column, and at takes indices counted from 1: at(2, 3) reads element 1 + 2 * 20
// = 41.
struct Parameter {
    int32_t err = 0, rows = 0, columns = 0;
    double vala[20 * 24] = {};
    double at(int i, int k) const { return vala[(i - 1) + (k - 1) * 20]; }
};

// x is the interaction's number in the order lpar lists them for the same option. The rows and
// columns returned say how much of vala is in use.
Parameter gpar(int32_t ph, const std::string& opt, int32_t x) {
    Parameter out;
    TQGPAR(&ph, opt.data(), static_cast<int64_t>(opt.size()), &x, &out.rows, &out.columns, out.vala, &out.err);
    return out;
}

// indices is taken by value because it is padded with zeros to ten entries before its address is
// handed over: {1, 3} is passed as 1, 3 and eight zeros. ncode is the number of entries that
// count, and nexpr the number of expressions to create.
int32_t apar(int32_t ph, const std::string& opt, int32_t ncode, std::vector<int32_t> indices, int32_t nexpr) {
    int32_t err = 0;
    indices.resize(10, 0);
    TQAPAR(&ph, opt.data(), static_cast<int64_t>(opt.size()), &ncode, indices.data(), &nexpr, &err);
    return err;
}

// Standard Gibbs energy (J/mol) of every species at temperature t.
std::vector<double> gibbs_energies(double t) {
    // The current and the evaluation variables are set together so that the standard-state
    // evaluation sees one temperature and pressure. STANDARD_G is in units of RT, hence the factor
    // GAS_CONSTANT * t. The vector has one element more than there are species, so it is indexed
    // by species number from 1; element 0 stays unused at zero.
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = t;
    CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
    EVALUATE_STANDARD_PROPERTIES(0, 1, NUM_SPECIES);
    std::vector<double> g(static_cast<std::size_t>(NUM_SPECIES) + 1);
    for (int32_t s = 1; s <= NUM_SPECIES; ++s) g[static_cast<std::size_t>(s)] = STANDARD_G(s) * GAS_CONSTANT * t;
    return g;
}

// access_functions.dat: phases 1 GAS, 2 and 3 LIQ (copies; constituents A
// and the function sum FA), 4 CPA(s) (heat capacity, three ranges, the last
// continuing the second), 5 GB(s), 6 GX(s) (Gibbs data with extra terms).
constexpr int32_t LIQ = 2, LIQ2 = 3, CPA = 4, GB = 5, GX = 6;
// Species numbers run on through the phases, so a constituent of the second LIQ copy lies two
// above its counterpart in the first: A is 2 and 4, FA is 3 and 5.
constexpr int32_t S_A = 2, S_FA = 3, S_A2 = 4, S_FA2 = 5, S_CPA = 6;

// access_excess.dat (no gas phase): phases 1 and 2 LIQ (RKMP, copies),
// 3 FCC (RKMPM), 4 C(s).
constexpr int32_t XLIQ = 1, XLIQ2 = 2, XFCC = 3, XC = 4;

// The library keeps its data in global state and these tests change it, so the file is loaded
// again before each test and none depends on what another left behind. A failed load in SetUp
// keeps the test body from running.
class DataAccess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(load("access_functions.dat"), 0); }
};

// Same reload before each test, with the excess-parameter file. Its phase numbers start at 1 for
// LIQ because there is no gas phase, so the XLIQ group of constants belongs here and the LIQ group
// to DataAccess.
class ExcessAccess : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(load("access_excess.dat"), 0); }
};

TEST_F(DataAccess, ReadsTheHeatCapacityViewOfAConstituent) {
    // Most values are compared with a tolerance because this view is derived by conversion rather
    // than read back as stored.
    EXPECT_NEAR(gdat(CPA, 1, "H").v.at(0), -500.0, 1e-6);
    EXPECT_NEAR(gdat(CPA, 1, "S", 0).v.at(0), 40.0, 1e-6);
    const Values cp = gdat(CPA, 1, "CP", 2);
    // Four values mean the four basic coefficients and no extra terms; each extra term would add a
    // pair, coefficient then exponent. The size is asserted because the lines after it index the
    // vector without a bounds check.
    ASSERT_EQ(cp.v.size(), 4u);
    EXPECT_NEAR(cp.v[0], 30.0, 1e-9);
    EXPECT_NEAR(cp.v[1], 0.01, 1e-12);
    EXPECT_NEAR(gdat(CPA, 1, "TT", 2).v.at(0), 1000.0, 1e-9);
    EXPECT_NEAR(gdat(CPA, 1, "HT", 2).v.at(0), 1000.0, 1e-6);
    // No transformation follows the last range.
    EXPECT_EQ(gdat(CPA, 1, "HT", 3).v.at(0), 0.0);

    // Gibbs-form extra terms: stored exponents 3 and 99 are shown as 2 and -1.
    const Values gx = gdat(GX, 1, "cp", 1);
    // Four coefficients plus two pairs. Since Cp = -T d2G/dT2, a term c T^3 in G becomes -6c T^2
    // in Cp, so the exponent drops by one and the -30 shown here corresponds to c = 5.
    ASSERT_EQ(gx.v.size(), 8u);
    EXPECT_NEAR(gx.v[4], -30.0, 1e-9);
    EXPECT_EQ(gx.v[5], 2.0);
    EXPECT_NEAR(gx.v[6], 7.0, 1e-9);
    EXPECT_EQ(gx.v[7], -1.0);

    // Comparing whole vectors also pins the number of values returned to exactly one.
    EXPECT_EQ(gdat(GB, 1, "V").v, std::vector<double>{7.5});
}

TEST_F(DataAccess, ChangedDataChangeTheGibbsEnergyComputedAfterwards) {
    // At fixed entropy and heat capacity G = H - TS moves one for one with H, so raising H from
    // -500 to -400 must raise G by 100 at whatever temperature is chosen.
    const auto g0 = gibbs_energies(400.0);
    ASSERT_EQ(cdat(1, 0, 0, 0, CPA, -400.0), 0);
    EXPECT_NEAR(gdat(CPA, 1, "H").v.at(0), -400.0, 1e-6);
    const auto g1 = gibbs_energies(400.0);
    EXPECT_NEAR(g1[S_CPA] - g0[S_CPA], 100.0, 1e-6);
    for (int32_t s = 1; s <= NUM_SPECIES; ++s)
        if (s != S_CPA) {
            // Exact equality is intended: the data of the other species were not touched, so even
            // their last bits must come out the same.
            EXPECT_EQ(g1[s], g0[s]) << s;
        }

    // A transformation enthalpy (selector term = extra terms + 5) at 1000 K,
    // 1000 J more: above it G changes by dH - T dH/1000, below it not at all.
    const double below = gibbs_energies(400.0)[S_CPA], above = gibbs_energies(2000.0)[S_CPA];
    // CPA has no extra terms, so the selector term is 0 + 5. The reference values were taken after
    // the change of H above, which therefore cancels out. At 2000 K the expected shift is 1000 -
    // 2000 * 1000 / 1000 = -1000 J/mol, and at 400 K it is zero.
    ASSERT_EQ(cdat(1, 2, 5, 0, CPA, 2000.0), 0);
    EXPECT_NEAR(gdat(CPA, 1, "HT", 2).v.at(0), 2000.0, 1e-6);
    EXPECT_NEAR(gibbs_energies(400.0)[S_CPA], below, 1e-6);
    EXPECT_NEAR(gibbs_energies(2000.0)[S_CPA] - above, 1000.0 - 2000.0, 1e-6);
}

// An equilibrium reuses standard-state values within one calculation only: a
// change of the data between two calculations at the same temperature must
// reach the second one exactly as it reaches a first one.
TEST(DataAccessCalculations, ChangedDataReachTheNextEquilibriumAtTheSameTemperature) {
    // Loading again discards both earlier data changes and the conditions set, so a second call
    // gives a starting point that owes nothing to the first calculation.
    auto set_up = [] {
        if (test_support::load_datafile("CO.dat") != 0) return false;
        int32_t zero = 0, c = 2, o = 1, numcon = 0, err = 0;
        double t = 1600.0, one = 1.0;
        TQSETC("T", 1, &zero, &zero, &t, &numcon, &err);
        TQSETC("IA", 2, &zero, &c, &one, &numcon, &err);
        TQSETC("IA", 2, &zero, &o, &one, &numcon, &err);
        return err == 0;
    };
    // EXPECT is used here because the lambda returns a value, and a fatal ASSERT can only stand in
    // a function returning void.
    auto equilibrium_g = [] {
        int32_t zero = 0, err = 0;
        double vals[2] = {0.0, 0.0}, g = 0.0;
        TQCE(" ", 1, &zero, &zero, vals, &err);
        EXPECT_EQ(err, 0);
        TQGETR("G", 1, &zero, &zero, &g, &err);
        EXPECT_EQ(err, 0);
        return g;
    };
    // The constituent is looked up by name, so the test does not rely on its position in the file.
    // The enthalpy is read first and raised by 20000 J from there. An ASSERT failing in here
    // leaves only the lambda; the test itself goes on.
    auto raise_co_enthalpy = [] {
        int32_t ph = 1, pc = 0, err = 0;  // the gas phase
        TQINPC("CO", 2, &ph, &pc, &err);
        ASSERT_EQ(err, 0);
        const Values h = gdat(ph, pc, "H");
        ASSERT_EQ(h.err, 0);
        ASSERT_EQ(cdat(1, 0, 0, pc, ph, h.v.at(0) + 20000.0), 0);
    };
    if (!set_up()) GTEST_SKIP() << "CO.dat absent or unreadable";
    // The first calculation leaves standard-state values for 1600 K behind. The second runs at the
    // same temperature without setting conditions again, which is exactly the case where leftover
    // values could be taken for current ones.
    const double before = equilibrium_g();
    raise_co_enthalpy();
    const double changed = equilibrium_g();
    ASSERT_TRUE(set_up());
    raise_co_enthalpy();
    const double fresh = equilibrium_g();
    // Raising one enthalpy can only raise the minimum of G, and the margin of 1000 J shows that
    // the change had a real effect. The exact comparison after it demands that a calculation with
    // a history gives the same bits as one without.
    EXPECT_GT(changed - before, 1000.0);
    EXPECT_EQ(changed, fresh);
}

TEST_F(DataAccess, ConstantLastRangeFollowsTheRangeBeforeIt) {
    // The last range of CPA holds no data of its own to set, so its first coefficient is refused.
    // It is changed through range 2 instead: with a slope of 0.02 the constant becomes 30 + 0.02 *
    // 1000 = 50, where the slope of 0.01 gave 40.
    EXPECT_EQ(cdat(1, 3, 1, 0, CPA, 45.0), 1022);
    ASSERT_EQ(cdat(1, 2, 2, 0, CPA, 0.02), 0);
    EXPECT_NEAR(gdat(CPA, 1, "CP", 2).v.at(1), 0.02, 1e-12);
    EXPECT_NEAR(gdat(CPA, 1, "CP", 3).v.at(0), 30.0 + 0.02 * 1000.0, 1e-9);
    // Ranges at their boundaries stay joined in enthalpy.
    EXPECT_NEAR(gdat(CPA, 1, "HT", 2).v.at(0), 1000.0, 1e-6);
}

TEST_F(DataAccess, ChangesAreRepeatedInEveryCopyOfAPhase) {
    // The data change is made through the first copy and the stoichiometry change below through
    // the second, so both directions of the propagation are covered.
    ASSERT_EQ(cdat(2, 1, 1, 1, LIQ, -5.0), 0);  // a of constituent A
    EXPECT_NEAR(gdat(LIQ, 1, "CP", 1).v.at(0), -5.0, 1e-9);
    EXPECT_NEAR(gdat(LIQ2, 1, "CP", 1).v.at(0), -5.0, 1e-9);
    const auto g = gibbs_energies(700.0);
    EXPECT_NEAR(g[S_A], g[S_A2], 1e-9);

    // Stoichiometry: molar mass recomputed in both copies.
    ASSERT_EQ(cdat(16, 0, 2, 1, LIQ2, 1.0), 0);
    EXPECT_DOUBLE_EQ(STOICHIOMETRY(S_A, 2), 1.0);
    EXPECT_DOUBLE_EQ(MOLAR_MASS(S_A), 30.0);
    EXPECT_DOUBLE_EQ(MOLAR_MASS(S_A2), 30.0);
    EXPECT_EQ(LIBRARY_STATE, 2);
}

TEST_F(DataAccess, StoichiometryChangeUnderAMassUnitTakesTheStateBack) {
    const std::string opt = "AMOUNT", unit = "gram";
    int32_t err = 0;
    // The mass unit has to be in force before the composition changes, because a species without
    // mass is only a problem while amounts are counted by mass.
    TQCSU(opt.data(), 6, unit.data(), 4, &err);
    ASSERT_EQ(err, 0) << "TQCSU";
    // A constituent whose composition weighs nothing (A-2 B): the amount
    // unit falls back to mol.
    EXPECT_EQ(cdat(16, 0, 1, 0, GX, -2.0), 204);
    // The molar mass is already zero here, so code 204 does not mean that the change was refused:
    // the new composition stays in place. GX is the third compound after CPA and GB, hence
    // FIRST_PURE_SPECIES + 2.
    EXPECT_EQ(MOLAR_MASS(FIRST_PURE_SPECIES + 2), 0.0);
    EXPECT_EQ(LIBRARY_STATE, 2);
    EXPECT_EQ(cdat(17, 0, 0, 1, LIQ, 0.0), 0);
}

// Term lists: rows are put into standard order at load, so reading data
// never changes what is computed.
TEST(DataAccessTermLists, ReadingDataLeavesEveryGibbsEnergyUnchanged) {
    // The two files differ in what can be shown. With the pressure file, H and S are refused with
    // 203 and setting H with 1021, while the transition temperature can still be read.
    for (const char* file : {"access_permuted.dat", "access_pressure.dat"}) {
        SCOPED_TRACE(file);
        ASSERT_EQ(load(file), 0);
        const auto g0 = gibbs_energies(800.0);
        const bool pressure = std::string(file) == "access_pressure.dat";
        // Species 2 is HC(s), whose ranges came from heat-capacity data.
        const Values h = gdat(2, 1, "H");
        if (pressure) {
            EXPECT_EQ(h.err, 203);
            EXPECT_NEAR(gdat(2, 1, "TT", 1).v.at(0), 1000.0, 1e-9);
            EXPECT_EQ(cdat(1, 0, 0, 0, 2, 1.0), 1021);
        } else {
            EXPECT_NEAR(h.v.at(0), -1000.0, 1e-6);
            EXPECT_EQ(GIBBS_TERM_COUNT, 6);
        }
        EXPECT_EQ(gdat(3, 1, "S").err, pressure ? 203 : 0);
        const auto g1 = gibbs_energies(800.0);
        // The reads above lie between the two evaluations, so a reader that reordered or rewrote
        // stored terms would show up here, if only in the last bits.
        for (int32_t s = 1; s <= NUM_SPECIES; ++s) EXPECT_EQ(g1[s], g0[s]) << s;
    }
}

TEST_F(DataAccess, NamedFunctions) {
    int32_t n = 0, err = 0;
    TQNFCT(&n, &err);
    EXPECT_EQ(n, 2);
    // Names are returned in fields of 40 characters, so the second one starts at names + 40; the
    // lengths array tells how much of each field is name.
    char names[2 * 40];
    int32_t lengths[2] = {};
    TQLFCT(&n, names, 40, lengths, &err);
    ASSERT_EQ(err, 0);
    EXPECT_EQ(std::string(names, 7), "GHSERAA");
    EXPECT_EQ(lengths[0], 7);
    EXPECT_EQ(std::string(names + 40, 3), "GBB");
    EXPECT_EQ(lengths[1], 3);
    char name[80];
    int32_t len = 0, f = 2, ranges = 0;
    TQIFCT(&f, name, 80, &len, &err);
    EXPECT_EQ(std::string(name, static_cast<std::size_t>(len)), "GBB");
    TQEFCT(&f, &ranges, &err);
    EXPECT_EQ(ranges, 1);

    const Values cp = gfct(1, 0, "CP", 1);
    // Four coefficients and one pair for the extra term, here 0.0001 with exponent 2. Named
    // functions differ from constituents in this: gdat leaves the pair out when there is no extra
    // term, gfct fills it with zeros.
    ASSERT_EQ(cp.v.size(), 6u);
    EXPECT_NEAR(cp.v[4], 0.0001, 1e-12);
    EXPECT_NEAR(cp.v[5], 2.0, 1e-12);
    // A function without extra terms still shows one, as 0 and 0.
    const Values cp2 = gfct(2, 0, "CP", 1);
    ASSERT_EQ(cp2.v.size(), 6u);
    EXPECT_EQ(cp2.v[4], 0.0);
    EXPECT_EQ(cp2.v[5], 0.0);
    EXPECT_NEAR(gfct(1, 0, "TT", 2).v.at(0), 3000.0, 1e-9);
    EXPECT_NEAR(gfct(2, 0, "H", 0).v.at(0), -1000.0, 1e-6);
}

TEST_F(DataAccess, ChangedFunctionRebuildsTheConstituentsThatUseIt) {
    std::vector<double> first_ranges;
    // Row 1 of the coefficient table is recorded before any change. It is compared after a refused
    // call and a successful one, so it catches ranges that were borrowed for the work and not put
    // back.
    for (int c = 1; c <= 12; ++c) first_ranges.push_back(GIBBS_COEFFS(1, c));
    const auto g0 = gibbs_energies(900.0);
    // GBB has a single range, so asking for range 2 is refused.
    EXPECT_EQ(cfct(2, 0, "CP", 2, 1, 1.0), 1023);  // a failed call restores the lent ranges
    ASSERT_EQ(cfct(2, 0, "H", 0, 0, 0.0), 0);      // GBB: H298 -1000 -> 0
    EXPECT_NEAR(gfct(2, 0, "H", 0).v.at(0), 0.0, 1e-6);
    // Changing GBB must leave the other function, GHSERAA, as it was.
    EXPECT_NEAR(gfct(1, 0, "S", 0).v.at(0), 30.0, 1e-6);
    const auto g1 = gibbs_energies(900.0);
    // FA = 1.0 GHSERAA + 0.5 GBB, in both copies of LIQ.
    EXPECT_NEAR(g1[S_FA] - g0[S_FA], 500.0, 1e-6);
    EXPECT_NEAR(g1[S_FA2] - g0[S_FA2], 500.0, 1e-6);
    // Constituent A is not built from named functions, so its energy must be bit for bit the same,
    // while FA moves by 0.5 * 1000 = 500.
    EXPECT_EQ(g1[S_A], g0[S_A]);
    for (int c = 1; c <= 12; ++c) EXPECT_EQ(GIBBS_COEFFS(1, c), first_ranges[static_cast<std::size_t>(c - 1)]);

    // A coefficient: read back, and the constituent's Cp follows.
    ASSERT_EQ(cfct(1, 0, "CP", 1, 2, 0.02), 0);
    EXPECT_NEAR(gfct(1, 0, "CP", 1).v.at(1), 0.02, 1e-12);
    // Transition temperatures of a function can be read with gfct but not changed.
    EXPECT_EQ(cfct(1, 0, "TT", 1, 1, 1.0), 201);

    // Volume functions: the constituent's molar volume is summed again.
    EXPECT_NEAR(MOLAR_VOLUME(S_FA), 0.125, 1e-12);
    EXPECT_NEAR(gfct(LIQ, 2, "V", 1).v.at(0), 0.5, 1e-12);
    ASSERT_EQ(cfct(LIQ, 2, "V", 1, 1, 0.8), 0);
    EXPECT_NEAR(gfct(LIQ, 2, "V", 1).v.at(0), 0.8, 1e-12);
    EXPECT_NEAR(MOLAR_VOLUME(S_FA), 0.2, 1e-12);
}

TEST_F(DataAccess, FunctionSums) {
    const Sum g = gsum(LIQ, 2, "G");
    ASSERT_EQ(g.err, 0);
    EXPECT_EQ(g.factors, (std::vector<double>{1.0, 0.5}));
    EXPECT_EQ(g.names, (std::vector<std::string>{"GHSERAA", "GBB"}));
    const Sum v = gsum(LIQ, 2, "V");
    EXPECT_EQ(v.factors, std::vector<double>{0.25});
    EXPECT_EQ(v.names, std::vector<std::string>{"VOLA"});
    EXPECT_TRUE(gsum(LIQ, 1, "G").factors.empty());

    const auto g0 = gibbs_energies(1200.0);
    // GBB worked out by hand from H = -1000, S = 20 and a constant Cp = 30 from 298.15 K, about
    // -48074 J/mol. The factor below goes from 0.5 to 1.5, so G of FA must change by exactly one
    // GBB.
    const double gbb = -1000.0 - 1200.0 * (30.0 * std::log(1200.0) - 30.0 * std::log(298.15)) + 30.0 * (1200.0 - 298.15) -
                       1200.0 * 20.0;  // GBB at 1200 K: H + integral Cp - T (S + integral Cp/T)
    // Unlike cdat, which repeats a change in every copy of a phase, csum changes the addressed
    // constituent alone.
    ASSERT_EQ(csum(LIQ, 2, "G", 2, 1.5), 0);
    EXPECT_EQ(gsum(LIQ, 2, "G").factors, (std::vector<double>{1.0, 1.5}));
    const auto g1 = gibbs_energies(1200.0);
    EXPECT_NEAR(g1[S_FA] - g0[S_FA], gbb, 1e-6);
    EXPECT_EQ(g1[S_FA2], g0[S_FA2]);  // a sum belongs to its own constituent

    // VOLA is 0.5, so raising its factor from 0.25 to 1.0 brings the molar volume to 0.5.
    ASSERT_EQ(csum(LIQ, 2, "V", 1, 1.0), 0);
    EXPECT_NEAR(MOLAR_VOLUME(S_FA), 0.5, 1e-12);
}

// What is computed after a change of functions or sums is what the saved
// data-file gives when it is read again.
TEST_F(DataAccess, ChangedFunctionsAndSumsAreSavedAsComputed) {
    ASSERT_EQ(cfct(2, 0, "H", 0, 0, -700.0), 0);
    ASSERT_EQ(csum(LIQ, 2, "G", 1, 0.75), 0);
    ASSERT_EQ(cdat(1, 0, 1, 0, CPA, 45.0), 0);
    const auto before = gibbs_energies(1500.0);
    // The process number in the name keeps test processes running at the same time from
    // overwriting each other's file.
    const std::string path = (std::filesystem::temp_directory_path() / ("equilix_access_functions_" + std::to_string(::getpid()) + ".dat")).string();
    int32_t err = 0;
    TQWASC(path.data(), static_cast<int64_t>(path.size()), &err);
    ASSERT_EQ(err, 0);
    // load initialises the library again, so everything read from here on comes from the saved
    // file and not from memory.
    ASSERT_EQ(load(path), 0);
    std::remove(path.c_str());
    EXPECT_EQ(gsum(LIQ, 2, "G").factors, (std::vector<double>{0.75, 0.5}));
    const auto after = gibbs_energies(1500.0);
    ASSERT_EQ(after.size(), before.size());
    // The tolerance grows with the value, from 1e-3 at zero to about 48 J/mol at -48000, because
    // the comparison goes through numbers written as text.
    for (std::size_t s = 1; s < after.size(); ++s) EXPECT_NEAR(after[s], before[s], 1e-3 * (1.0 + std::abs(before[s]))) << s;
}

TEST_F(ExcessAccess, ListsAndReadsInteractions) {
    EXPECT_EQ(npar(XLIQ, "G"), 2);
    EXPECT_EQ(npar(XLIQ, "M"), 0);
    // Each text gives the interaction's number, the count of its constituents after the star, and
    // the constituents in parentheses.
    EXPECT_EQ(lpar(XLIQ, "G").texts, (std::vector<std::string>{"   1: *2 (1)-(2)", "   2: *3 (1)-(2)-(3)"}));
    EXPECT_EQ(lpar(XFCC, "M").texts, std::vector<std::string>{"   1: *2 (1)-(2)"});

    char text[156];
    int32_t x = 2, len = 0, rows = 0, err = 0, ph = XLIQ;
    // Besides the text, TQIPAR reports the number of rows stored for the interaction.
    TQIPAR(&ph, "G", 1, &x, text, 156, &len, &rows, &err);
    EXPECT_EQ(rows, 3);  // a one-row ternary term is read as three rows

    const Parameter p = gpar(XLIQ, "G", 1);
    ASSERT_EQ(p.err, 0);
    EXPECT_EQ(p.rows, 2);
    EXPECT_EQ(p.columns, 2);
    EXPECT_EQ(p.at(1, 1), -1000.0);
    EXPECT_EQ(p.at(2, 1), 500.0);
    EXPECT_EQ(gpar(XFCC, "M", 1).at(1, 1), 100.0);
}

TEST_F(ExcessAccess, ExcessChangesReachEveryCopy) {
    // Selector 13 takes interaction, expression and coefficient, and the last two are row and
    // column of what gpar returns: expression 2, coefficient 1 is at(2, 1).
    ASSERT_EQ(cdat(13, 1, 2, 1, XLIQ, 750.0), 0);
    EXPECT_EQ(gpar(XLIQ, "G", 1).at(2, 1), 750.0);
    EXPECT_EQ(gpar(XLIQ2, "G", 1).at(2, 1), 750.0);
    ASSERT_EQ(cdat(11, 1, 1, 2, XFCC, 0.75), 0);
    EXPECT_EQ(gpar(XFCC, "M", 1).at(1, 2), 0.75);

    // Pressure coefficients of a later expression: the code of the
    // interaction stands at its first row only.
    EXCESS_TERM_CODE(EXCESS_FIRST(XLIQ + PHASE_INDEX_OFFSET)) = 102;
    // With the file's own code the interaction has two columns, and the table of refusals below
    // expects 1024 for coefficient 3. With the code set above, gpar reports four columns and the
    // same coefficient can be written, here in the second row, which does not carry the code
    // itself.
    ASSERT_EQ(cdat(13, 1, 2, 3, XLIQ, 9.0), 0);
    const Parameter p = gpar(XLIQ, "G", 1);
    EXPECT_EQ(p.columns, 4);
    EXPECT_EQ(p.at(2, 3), 9.0);
}

TEST_F(ExcessAccess, WideNumbersMoveTheRestOfTheText) {
    // The index is written straight into storage to obtain a two-digit constituent number,
    // although the phase has no constituent 12; only the text layout is under test.
    const int32_t t = EXCESS_FIRST(XLIQ + PHASE_INDEX_OFFSET);
    EXCESS_TERM_INDICES(t, 2) = 12;
    EXPECT_EQ(lpar(XLIQ, "G").texts.at(0), "   1: *2 (1)-(12)");
    LINE_BUFFER.assign("ab( )cd");
    WRITE_INT_AT_COLUMN(4, -123);
    // Column 4 is the single blank between the parentheses. -123 needs four characters, so the
    // text behind it moves by 4 - 1 = 3 columns. The seven-digit number below does not fit even
    // then and is shown as stars.
    EXPECT_EQ(INSERTED_EXTRA_WIDTH, 3);
    EXPECT_EQ(LINE_BUFFER.text(), "ab(-123)cd");
    WRITE_INT_AT_COLUMN(4, 1234567);
    EXPECT_EQ(LINE_BUFFER.text().substr(0, 8), "ab(*****");
}

TEST_F(ExcessAccess, AddedInteractionGoesToEveryCopyAndMovesLaterPhases) {
    // The texts and values of FCC are kept from before the insertion, because new rows in the two
    // LIQ copies shift the storage of the phases behind them and FCC must still find its own.
    const Texts fcc = lpar(XFCC, "G");
    const Parameter fcc_values = gpar(XFCC, "G", 1);
    ASSERT_EQ(apar(XLIQ, "BG", 2, {1, 3}, 2), 0);
    for (int32_t ph : {XLIQ, XLIQ2}) {
        EXPECT_EQ(npar(ph, "G"), 3);
        EXPECT_EQ(lpar(ph, "G").texts.at(2), "   3: *2 (1)-(3)");
        const Parameter added = gpar(ph, "G", 3);
        EXPECT_EQ(added.rows, 2);
        // An added interaction starts with zero coefficients and is filled afterwards through
        // cdat, as is done below with interaction number 3.
        EXPECT_EQ(added.at(1, 1), 0.0);
    }
    EXPECT_EQ(lpar(XFCC, "G").texts, fcc.texts);
    EXPECT_EQ(gpar(XFCC, "G", 1).at(1, 1), fcc_values.at(1, 1));
    ASSERT_EQ(cdat(13, 3, 2, 2, XLIQ, 4.5), 0);
    EXPECT_EQ(gpar(XLIQ2, "G", 3).at(2, 2), 4.5);

    ASSERT_EQ(apar(XFCC, "TM", 3, {1, 2, 2}, 1), 1020);  // a constituent twice
    ASSERT_EQ(apar(XFCC, "BM", 2, {1, 2}, 1), 0);
    EXPECT_EQ(npar(XFCC, "M"), 2);
    int32_t t = MAG_LAST(4);
    EXPECT_EQ(MAG_TERM_SUBLATTICE(t, 1), 3);
}

TEST_F(ExcessAccess, AddedInteractionIsSavedAndReloaded) {
    // LIQ starts with two interactions, so the added one is number 3, and it must keep that number
    // and its coefficient after the file is written and read again.
    ASSERT_EQ(apar(XLIQ, "BG", 2, {2, 3}, 1), 0);
    ASSERT_EQ(cdat(13, 3, 1, 1, XLIQ, -321.0), 0);
    const std::string path = (std::filesystem::temp_directory_path() / ("equilix_access_saved_" + std::to_string(::getpid()) + ".dat")).string();
    int32_t err = 0;
    TQWASC(path.data(), static_cast<int64_t>(path.size()), &err);
    ASSERT_EQ(err, 0);
    ASSERT_EQ(load(path), 0);
    std::remove(path.c_str());
    EXPECT_EQ(npar(XLIQ, "G"), 3);
    EXPECT_EQ(lpar(XLIQ, "G").texts.at(2), "   3: *2 (2)-(3)");
    EXPECT_EQ(gpar(XLIQ, "G", 3).at(1, 1), -321.0);
}

TEST_F(ExcessAccess, TernaryExceptions) {
    // One exception of phase LIQ, as the exception reader stores it.
    const int32_t p = XLIQ + PHASE_INDEX_OFFSET;
    // First and last both point to entry 1 and its successor is 0, which makes a list of exactly
    // one exception.
    TERNARY_FIRST(p) = 1;
    TERNARY_LAST(p) = 1;
    for (int j = 1; j <= 3; ++j) TERNARY_RAW(1, j) = j;
    TERNARY_NEXT(1) = 0;
    TERNARY_METHOD(1, 1) = "K";
    TERNARY_METHOD(1, 2) = "M";
    TERNARY_METHOD(1, 3) = "T   2";
    int32_t ph = XLIQ, n = 0, err = 0, e = 1;
    TQNEXC(&ph, &n, &err);
    EXPECT_EQ(n, 1);
    int32_t members[4], kinds[3], values[3];
    TQEKTM(&ph, &e, members, kinds, values, &err);
    ASSERT_EQ(err, 0);
    // The fourth member is 0 because the exception has three constituents. The method letters K, M
    // and T are returned as kinds 1, 2 and 3; the value is the number written after the letter, 2
    // in this case, or -1 where there is none.
    EXPECT_EQ(std::vector<int32_t>(members, members + 4), (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(std::vector<int32_t>(kinds, kinds + 3), (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(std::vector<int32_t>(values, values + 3), (std::vector<int32_t>{-1, -1, 2}));
    // For a compound the count is simply 0 without an error, whereas asking TQEKTM for an
    // exception of the same phase is refused with 402.
    ph = XC;
    TQNEXC(&ph, &n, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(n, 0);
}

// Every refusal of these routines: the message number each one reports.
TEST(DataAccessRefusals, EveryRefusalReportsItsMessage) {
    // One table row: the data-file that must be loaded, a label for failure messages, the call to
    // make and the message number expected from it. std::function lets rows with and without
    // captures share one type.
    struct Case {
        const char* file;
        const char* what;
        std::function<int32_t()> call;
        int32_t message;
    };
    auto nexc = [](int32_t ph) {
        int32_t n = 0, err = 0;
        TQNEXC(&ph, &n, &err);
        return err;
    };
    auto ektm = [](int32_t ph, int32_t e) {
        int32_t a[4], b[3], c[3], err = 0;
        TQEKTM(&ph, &e, a, b, c, &err);
        return err;
    };
    auto ipar = [](int32_t ph, int32_t x) {
        char t[156];
        int32_t l = 0, r = 0, err = 0;
        TQIPAR(&ph, "G", 1, &x, t, 156, &l, &r, &err);
        return err;
    };
    auto lfct = [] {
        char n[80];
        int32_t k = 0, l[2], err = 0;
        TQLFCT(&k, n, 40, l, &err);
        return err;
    };
    // Apart from the index or option under test, the arguments of a row should be valid, since
    // only the first refusal is reported. CPA shows the difference: range 4 does not exist and
    // gives 1022, while range 3 exists but has no transition after it, so term 5 gives 1023.
    const std::vector<Case> cases = {
        {"access_functions.dat", "TQGDAT phase", [] { return gdat(7, 1, "H").err; }, 402},
        {"access_functions.dat", "TQGDAT constituent", [] { return gdat(LIQ, 3, "H").err; }, 403},
        {"access_functions.dat", "TQGDAT option", [] { return gdat(LIQ, 1, "X").err; }, 201},
        {"access_functions.dat", "TQGDAT function sum", [] { return gdat(LIQ, 2, "H").err; }, 402},
        {"access_functions.dat", "TQGDAT Cp range", [] { return gdat(CPA, 1, "CP", 0).err; }, 1003},
        {"access_functions.dat", "TQGDAT no volume", [] { return gdat(CPA, 1, "V").err; }, 1004},
        {"access_functions.dat", "TQGDAT no real gas", [] { return gdat(1, 1, "GC").err; }, 1005},
        {"access_functions.dat", "TQGDAT no magnetic data", [] { return gdat(CPA, 1, "M").err; }, 1006},
        {"access_functions.dat", "TQGDAT not gaseous", [] { return gdat(LIQ, 1, "GC").err; }, 1007},
        {"access_functions.dat", "TQGDAT not aqueous", [] { return gdat(LIQ, 1, "CH").err; }, 1007},
        {"access_functions.dat", "TQCDAT phase", [] { return cdat(1, 0, 0, 1, 0, 1.0); }, 402},
        {"access_functions.dat", "TQCDAT selector 0", [] { return cdat(0, 0, 0, 1, LIQ, 1.0); }, 1021},
        {"access_functions.dat", "TQCDAT selector 19", [] { return cdat(19, 0, 0, 1, LIQ, 1.0); }, 1021},
        {"access_functions.dat", "TQCDAT excess of a compound", [] { return cdat(13, 1, 1, 1, CPA, 1.0); }, 1021},
        {"access_functions.dat", "TQCDAT constituent", [] { return cdat(1, 0, 0, 3, LIQ, 1.0); }, 403},
        {"access_functions.dat", "TQCDAT function sum", [] { return cdat(1, 0, 0, 2, LIQ, 1.0); }, 402},
        {"access_functions.dat", "TQCDAT range", [] { return cdat(1, 4, 1, 0, CPA, 1.0); }, 1022},
        {"access_functions.dat", "TQCDAT term", [] { return cdat(1, 1, 6, 0, CPA, 1.0); }, 1023},
        {"access_functions.dat", "TQCDAT last-range transition", [] { return cdat(1, 3, 5, 0, CPA, 1.0); }, 1023},
        {"access_functions.dat", "TQCDAT no volume", [] { return cdat(4, 1, 1, 0, CPA, 1.0); }, 1004},
        {"access_functions.dat", "TQCDAT no EOS terms", [] { return cdat(4, 2, 1, 0, GB, 1.0); }, 1025},
        {"access_functions.dat", "TQCDAT volume group", [] { return cdat(4, 5, 1, 0, GB, 1.0); }, 1022},
        {"access_functions.dat", "TQCDAT no real gas", [] { return cdat(4, 0, 1, 1, 1, 1.0); }, 1005},
        {"access_functions.dat", "TQCDAT no magnetic data", [] { return cdat(7, 0, 1, 0, CPA, 1.0); }, 1006},
        {"access_functions.dat", "TQCDAT component", [] { return cdat(16, 0, 3, 0, CPA, 1.0); }, 1023},
        {"access_functions.dat", "TQCDAT no Gibbs excess", [] { return cdat(13, 1, 1, 1, LIQ, 1.0); }, 1008},
        {"access_functions.dat", "TQCDAT no magnetic excess", [] { return cdat(10, 1, 1, 1, LIQ, 1.0); }, 1009},
        {"access_functions.dat", "TQIFCT index", [] { return gfct(3, 0, "H", 0).err; }, 1021},
        {"access_functions.dat", "TQGFCT option", [] { return gfct(1, 0, "G", 0).err; }, 201},
        {"access_functions.dat", "TQGFCT range", [] { return gfct(1, 0, "CP", 3).err; }, 1023},
        {"access_functions.dat", "TQGFCT last transition", [] { return gfct(1, 0, "HT", 2).err; }, 1023},
        {"access_functions.dat", "TQGFCT V phase", [] { return gfct(CPA, 1, "V", 1).err; }, 1021},
        {"access_functions.dat", "TQGFCT V constituent", [] { return gfct(LIQ, 3, "V", 1).err; }, 1022},
        {"access_functions.dat", "TQGFCT V position", [] { return gfct(LIQ, 1, "V", 1).err; }, 1023},
        {"access_functions.dat", "TQCFCT HT", [] { return cfct(1, 0, "HT", 1, 1, 1.0); }, 201},
        {"access_functions.dat", "TQCFCT V value", [] { return cfct(LIQ, 2, "V", 1, 12, 1.0); }, 1024},
        {"access_functions.dat", "TQCFCT term", [] { return cfct(1, 0, "CP", 1, 7, 1.0); }, 1024},
        {"access_functions.dat", "TQCFCT fixed exponent", [] { return cfct(2, 0, "CP", 1, 5, 1.0); }, 1024},
        {"access_functions.dat", "TQGSUM phase", [] { return gsum(9, 1, "G").err; }, 402},
        {"access_functions.dat", "TQGSUM gas phase", [] { return gsum(1, 1, "G").err; }, 402},
        {"access_functions.dat", "TQGSUM compound", [] { return gsum(CPA, 1, "G").err; }, 402},
        {"access_functions.dat", "TQGSUM constituent", [] { return gsum(LIQ, 3, "G").err; }, 403},
        {"access_functions.dat", "TQGSUM option", [] { return gsum(LIQ, 2, "H").err; }, 201},
        {"access_functions.dat", "TQCSUM entry 0", [] { return csum(LIQ, 2, "G", 0, 1.0); }, 1023},
        {"access_functions.dat", "TQCSUM entry 3", [] { return csum(LIQ, 2, "G", 3, 1.0); }, 1023},
        {"access_functions.dat", "TQNPAR compound", [] { int32_t e = 0; npar(CPA, "G", &e); return e; }, 402},
        {"access_functions.dat", "TQLPAR no Gibbs terms", [] { return lpar(LIQ, "G").err; }, 1008},
        {"access_functions.dat", "TQGPAR no magnetic terms", [] { return gpar(LIQ, "M", 1).err; }, 1009},
        {"access_functions.dat", "TQIPAR no interactions", [=] { return ipar(LIQ, 1); }, 1022},
        {"access_excess.dat", "TQGDAT on a file without functions still works", [] { return gdat(XC, 1, "H").err; }, 0},
        {"access_excess.dat", "TQLFCT without functions", lfct, 1001},
        {"access_excess.dat", "TQGSUM without functions", [] { return gsum(XLIQ, 1, "G").err; }, 1001},
        {"access_excess.dat", "TQCFCT without functions", [] { return cfct(1, 0, "H", 0, 0, 1.0); }, 1001},
        {"access_excess.dat", "TQNEXC phase", [=] { return nexc(0); }, 402},
        {"access_excess.dat", "TQEKTM compound", [=] { return ektm(XC, 1); }, 402},
        {"access_excess.dat", "TQEKTM no exception", [=] { return ektm(XLIQ, 1); }, 1022},
        {"access_excess.dat", "TQNPAR option", [] { int32_t e = 0; npar(XLIQ, "X", &e); return e; }, 201},
        {"access_excess.dat", "TQLPAR no magnetic terms", [] { return lpar(XLIQ, "M").err; }, 1009},
        {"access_excess.dat", "TQIPAR not found", [=] { return ipar(XLIQ, 3); }, 1022},
        {"access_excess.dat", "TQGPAR index", [] { return gpar(XLIQ, "G", 3).err; }, 1021},
        {"access_excess.dat", "TQGPAR compound", [] { return gpar(XC, "G", 1).err; }, 402},
        {"access_excess.dat", "TQCDAT interaction", [] { return cdat(13, 3, 1, 1, XLIQ, 1.0); }, 1022},
        {"access_excess.dat", "TQCDAT expression", [] { return cdat(13, 1, 3, 1, XLIQ, 1.0); }, 1023},
        {"access_excess.dat", "TQCDAT coefficient", [] { return cdat(13, 1, 1, 3, XLIQ, 1.0); }, 1024},
        {"access_excess.dat", "TQCDAT magnetic value", [] { return cdat(10, 1, 1, 3, XFCC, 1.0); }, 1024},
        {"access_excess.dat", "TQAPAR compound", [] { return apar(XC, "BG", 2, {1, 2}, 1); }, 402},
        {"access_excess.dat", "TQAPAR option", [] { return apar(XLIQ, "XX", 2, {1, 2}, 1); }, 201},
        {"access_excess.dat", "TQAPAR RG on RKMP", [] { return apar(XLIQ, "RG", 3, {1, 2, 3}, 1); }, 201},
        {"access_excess.dat", "TQAPAR quadruplet kind", [] { return apar(XLIQ, "BQ", 10, {1, 2}, 1); }, 201},
        {"access_excess.dat", "TQAPAR BM without magnetic terms", [] { return apar(XLIQ, "BM", 2, {1, 2}, 1); }, 1009},
        {"access_excess.dat", "TQAPAR entry count", [] { return apar(XLIQ, "BG", 3, {1, 2, 3}, 1); }, 1022},
        {"access_excess.dat", "TQAPAR constituent", [] { return apar(XLIQ, "BG", 2, {1, 4}, 1); }, 403},
        {"access_excess.dat", "TQAPAR constituent twice", [] { return apar(XLIQ, "BG", 2, {2, 2}, 1); }, 1020},
        {"access_excess.dat", "TQAPAR expressions", [] { return apar(XLIQ, "BG", 2, {1, 2}, 0); }, 1024},
    };
    // The file is loaded again only when the name differs from the row before, so rows of one file
    // share its data. They should therefore stay together and not alter the data, or later rows
    // would be checked against a changed state.
    std::string loaded;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (loaded != c.file) {
            ASSERT_EQ(load(c.file), 0);
            loaded = c.file;
        }
        EXPECT_EQ(c.call(), c.message);
    }
    // Without a text data-file and before initialisation.
    ASSERT_EQ(load("access_functions.dat"), 0);
    // Clearing the flag by hand imitates a state without a text data-file while the data
    // themselves stay loaded, so the 1000 comes from the flag alone. TQAHS below then resets the
    // library with no file read, and the same read reports 104 instead.
    ASCII_DATA_LOADED = false;
    EXPECT_EQ(gdat(CPA, 1, "H").err, 1000);
    EXPECT_EQ(cdat(1, 0, 0, 0, CPA, 1.0), 1000);
    int32_t npar_err = 0;
    npar(LIQ, "G", &npar_err);
    EXPECT_EQ(npar_err, 1000);
    EXPECT_EQ(apar(LIQ, "BG", 2, {1, 2}, 1), 1000);
    int32_t err = 0;
    TQAHS(&err);
    EXPECT_EQ(gdat(CPA, 1, "H").err, 104);
}

}  // namespace
