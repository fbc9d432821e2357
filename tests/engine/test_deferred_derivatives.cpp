// Heat capacities left until they are read: every value a caller reads, in
// every order of calls, is the one the full evaluation right after the
// equilibrium gives, bit for bit; and the state they leave behind is too.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "calculation/deferred_derivatives.hpp"
#include "engine_state.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

struct Case {
    const char* file;
    double t;
    std::vector<std::pair<const char*, double>> amounts;
    const char* folder = "data";
};

// A gas, a sublattice phase with a gas beside it, a quadruplet liquid, ionic
// liquids (SUBI) with sublattice phases, solutions of many phases.
const std::vector<Case> cases = {
    {"CO.dat", 1600.0, {{"C", 1.0}, {"O", 1.0}}},
    {"ZrH-Dupin.dat", 1000.0, {{"Zr", 1.0}, {"H", 0.1}}},
    {"ClAlNa.dat", 1000.0, {{"Cl", 3.0}, {"Na", 1.0}, {"Al", 1.0}}},
    {"CsTe-1.dat", 700.0, {{"Te", 0.8}, {"Cs", 0.2}}},
    {"FeMnCaS-1.dat", 1900.0, {{"Fe", 2.0}, {"Mn", 4.0}, {"S", 3.0}}},
    {"CsI-Pham.dat", 1600.0, {{"Cs", 2.0}, {"I", 1.0}}},
    {"NobleMetals-Kaye.dat", 1973.0, {{"Mo", 0.3}, {"Pd", 0.4}, {"Ru", 0.3}}},
    // Absent magnetic solutions beside absent sublattice phases.
    {"AlMg-Liang.dat", 800.0, {{"Al", 0.9}, {"Mg", 0.1}}},
    // Absent quadruplet solutions (SUBG), an absent ionic liquid beside
    // sublattice phases, two absent ionic liquids whose cations differ in
    // charge.
    {"CuFeC-Kang.dat", 1000.0, {{"C", 1.0}, {"Fe", 1.0}, {"Cu", 1.0}}},
    {"FeMnCaS-2.dat", 1000.0, {{"Ca", 0.5}, {"Fe", 4.0}, {"Mn", 4.0}, {"S", 2.0}}},
    {"ZIRC_no_liq.dat", 700.0, {{"Cr", 0.5}, {"Sn", 0.8}, {"O", 0.6}}},
    // An absent quadruplet liquid (SUBQ) beside oxides.
    {"FeTiVO.dat", 1200.0, {{"Fe", 1.0}, {"V", 0.5}, {"Ti", 0.5}, {"O", 2.0}}, "data-extra"},
};

int32_t setc(const char* option, int32_t ip, int32_t ic, double value) {
    int32_t numcon = 0, err = 0;
    TQSETC(option, static_cast<int64_t>(std::strlen(option)), &ip, &ic, &value, &numcon, &err);
    return err;
}

int32_t calculate(void (*routine)(const char*, int64_t, int32_t*, int32_t*, double*, int32_t*),
                  const char* option = " ", double value = 0.0) {
    int32_t zero = 0, err = 0;
    double vals[2] = {value, 0.0};
    routine(option, static_cast<int64_t>(std::strlen(option)), &zero, &zero, vals, &err);
    return err;
}
int32_t ce(const char* option = " ", double value = 0.0) { return calculate(TQCE, option, value); }
int32_t cen() { return calculate(TQCEN); }

bool load(const Case& c) {
    int32_t zero = 0, err = 0;
    TQCIO("ERROR", 5, &zero, &err);  // the failures asked for are not printed
    if (test_support::load_datafile(c.file, c.folder) != 0) return false;
    if (setc("T", 0, 0, c.t) != 0 || setc("P", 0, 0, 1.0) != 0) return false;
    for (const auto& [name, amount] : c.amounts) {
        int32_t index = 0, err = 0;
        TQINSC(name, static_cast<int64_t>(std::strlen(name)), &index, &err);
        if (err != 0 || setc("IA", 0, index, amount) != 0) return false;
    }
    return true;
}

// What a caller reads, each value with its name: first everything that
// does not depend on the heat capacities, then the properties.
struct Reads {
    std::vector<std::string> names;
    std::vector<double> values;
    void add(const std::string& name, double v) {
        names.push_back(name);
        values.push_back(v);
    }
};

double getr(const char* option, int32_t ip, int32_t ix, double* out = nullptr) {
    double v[400] = {};
    int32_t err = 0;
    TQGETR(option, static_cast<int64_t>(std::strlen(option)), &ip, &ix, out ? out : v, &err);
    return err == 0 ? (out ? out[0] : v[0]) : -1e300;
}

void read_results(Reads& r, const std::string& tag) {
    int32_t err = 0, phases = 0, components = 0;
    TQNOP(&phases, &err);
    TQNOSC(&components, &err);
    r.add(tag + " G", getr("G", 0, 0));
    r.add(tag + " T", getr("T", 0, 0));
    r.add(tag + " VT", getr("VT", 0, 0));
    double mu[400] = {};
    getr("MU", 0, -1, mu);
    for (int32_t k = 0; k < components; ++k) r.add(tag + " MU" + std::to_string(k), mu[k]);
    for (int32_t p = 1; p <= phases; ++p) {
        const std::string ph = tag + " phase " + std::to_string(p);
        r.add(ph + " A", getr("A", p, 0));
        r.add(ph + " G", getr("G", p, 0));
        double x[400] = {};
        if (getr("X", p, -1, x) != -1e300)
            for (int32_t k = 0; k < components; ++k) r.add(ph + " X" + std::to_string(k), x[k]);
    }
    for (const char* key : {"H", "S", "V", "CP", "CPM"}) {
        r.add(tag + " " + key, getr(key, 0, 0));
        double all[400] = {};
        getr(key, -1, 0, all);
        for (int32_t p = 1; p <= phases; ++p) r.add(tag + " " + key + " phase " + std::to_string(p), all[p - 1]);
    }
    // Molar values, which absent phases have too, of every phase and
    // constituent.
    for (const char* key : {"HM", "SM", "GM", "VM", "CPM"}) {
        for (int32_t p = 1; p <= phases; ++p) {
            const std::string ph = tag + " " + key + " phase " + std::to_string(p);
            r.add(ph, getr(key, p, 0));
            int32_t constituents = 0;
            TQNOPC(&p, &constituents, &err);
            double each[400] = {};
            if (constituents > 1 && getr(key, p, -1, each) != -1e300)
                for (int32_t k = 0; k < constituents; ++k) r.add(ph + " constituent " + std::to_string(k), each[k]);
        }
    }
}

// The result tables themselves, after anything pending has been completed
// by a routine that is not a plain query: what listings and later
// calculations see.
void read_tables(Reads& r, const std::string& tag) {
    int32_t err = 0, n = 0;
    TQNOP(&n, &err);  // not a plain query: completes what is pending
    for (int32_t k = 1; k <= 5; ++k) {
        r.add(tag + " system " + std::to_string(k), SYSTEM_PROPERTY(k));
        r.add(tag + " change " + std::to_string(k), PROPERTY_CHANGE(k));
    }
    r.add(tag + " total volume", TOTAL_VOLUME);
    r.add(tag + " system density", SYSTEM_DENSITY);
    r.add(tag + " negative volume", NEGATIVE_VOLUME_FLAG);
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        const std::string ph = tag + " table phase " + std::to_string(p);
        // The volume and its derivatives belong to the phases present with
        // a volume (density below 1e75); the others keep older values that
        // nothing reads.
        r.add(ph + " density", PHASE_DENSITY(p));
        if (PHASE_DENSITY(p) < 1e75) {
            r.add(ph + " volume", PHASE_VOLUME(p));
            r.add(ph + " expansivity", THERMAL_EXPANSIVITY(p));
            r.add(ph + " bulk modulus", BULK_MODULUS(p));
            r.add(ph + " Cv", HEAT_CAPACITY_CV(p));
            r.add(ph + " Grueneisen", GRUENEISEN_PARAMETER(p));
        }
        if (p > NUM_SOLUTION_PHASES) continue;
        for (int32_t k = 1; k <= 5; ++k) r.add(ph + " property " + std::to_string(k), PHASE_PROPERTY(p, k));
        r.add(ph + " Tc", PHASE_TC(p));
        r.add(ph + " beta", PHASE_BETA(p));
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            for (int32_t k = 1; k <= 5; ++k) r.add(ph + " partial " + std::to_string(k), SPECIES_PROPERTY(i, k));
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p) && i <= MAX_CONSTITUENTS; ++i)
            for (int32_t l = 1; l <= MAX_SUBLATTICES; ++l) r.add(ph + " site", SITE_FRACTION(i, l));
    }
}

// The model state a following calculation starts from, read straight from
// the tables so that nothing pending is completed: site and pair fractions,
// site numbers and ionic scales, standard energies, minimiser rows,
// potentials, amounts and fractions of every phase.
void read_model_state(Reads& r, const std::string& tag) {
    const int32_t ns = std::min(NUM_SPECIES, MAX_CONSTITUENTS);
    for (int32_t i = 1; i <= ns; ++i) {
        const std::string sp = tag + " species " + std::to_string(i);
        r.add(sp + " G0", STANDARD_G(i));
        r.add(sp + " mu", CHEMICAL_POTENTIAL(i));
        r.add(sp + " x", MOLE_FRACTION(i));
        r.add(sp + " n", SPECIES_AMOUNT(i));
        r.add(sp + " charge square", CHARGE_SQUARE(i));
        r.add(sp + " coefficients", SITE_COEFF_1(i) + 2.0 * SITE_COEFF_2(i));
        r.add(sp + " pair", NORMALISED_PAIR_FRACTION(i));
        r.add(sp + " work", CONSTITUENT_WORK(i, 1) + 2.0 * CONSTITUENT_WORK(i, 2));
        for (int32_t l = 1; l <= MAX_SUBLATTICES; ++l) r.add(sp + " site", SITE_FRACTION(i, l));
        for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) r.add(sp + " row", MINIMISER_STOICHIOMETRY(i, e));
    }
    for (int32_t p = FIRST_PHASE_INDEX; p <= std::min(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES); ++p) {
        const std::string ph = tag + " phase " + std::to_string(p);
        r.add(ph + " amount", PHASE_AMOUNT(p));
        r.add(ph + " ionic scale", IONIC_STOICHIOMETRY_SCALE(p));
        r.add(ph + " energy scale", PHASE_SITE_SCALE(p));
        for (int32_t l = 1; l <= MAX_SUBLATTICES; ++l) r.add(ph + " sites", SUBLATTICE_SITES(p, l));
    }
    for (int32_t e = 1; e <= MAX_QSOL_PAIRS; ++e) r.add(tag + " pair result", PAIR_RESULT_FRACTION(e));
}

// Sequences of calls; each reads what it reads.
struct Scenario {
    const char* name;
    std::function<bool(const Case&, Reads&)> run;
};

const std::vector<Scenario> scenarios = {
    {"TQCE, plain reads, then properties",
     [](const Case&, Reads& r) {
         if (ce() != 0) return false;
         read_results(r, "ce");
         read_tables(r, "ce");
         return true;
     }},
    {"TQCE, the tables first, then the reads",
     [](const Case&, Reads& r) {
         if (ce() != 0) return false;
         read_tables(r, "first");
         read_results(r, "then");
         return true;
     }},
    {"TQCE, the component potentials, then molar properties, with no other routine between",
     [](const Case&, Reads& r) {
         if (ce() != 0) return false;
         double v[400] = {};
         getr("MU", 0, -1, v);
         for (int32_t j = 0; j < 20; ++j) r.add("MU", v[j]);
         for (int32_t p : {-1, 2, 3}) {
             double w[400] = {};
             getr("GM", p, p < 0 ? 0 : -1, w);
             for (int32_t j = 0; j < 40; ++j) r.add("GM " + std::to_string(p), w[j]);
         }
         read_tables(r, "after");
         return true;
     }},
    {"Phase properties read after every equilibrium of a sweep, the potentials only at its end",
     [](const Case& c, Reads& r) {
         if (ce() != 0) return false;
         for (int k = 1; k <= 3; ++k) {
             if (setc("T", 0, 0, c.t + 35.0 * k) != 0 || cen() != 0) return false;
             double all[400] = {};
             getr("HM", -1, 0, all);
             for (int32_t j = 0; j < 40; ++j) r.add("point HM " + std::to_string(k), all[j]);
         }
         if (cen() != 0) return false;
         read_results(r, "end");
         read_tables(r, "end");
         return true;
     }},
    {"TQCE, the model state left with nothing read, then the reads",
     [](const Case&, Reads& r) {
         if (ce() != 0) return false;
         read_model_state(r, "left");
         read_results(r, "then");
         return true;
     }},
    {"TQCE, the entropies of the phases before anything else",
     [](const Case&, Reads& r) {
         if (ce() != 0) return false;
         double v[400] = {};
         getr("S", -1, 0, v);
         for (int32_t j = 0; j < 40; ++j) r.add("S", v[j]);
         read_results(r, "then");
         read_tables(r, "then");
         return true;
     }},
    {"TQCE, TQCEN at another temperature",
     [](const Case& c, Reads& r) {
         if (ce() != 0) return false;
         r.add("ce G", getr("G", 0, 0));
         if (setc("T", 0, 0, c.t + 40.0) != 0 || cen() != 0) return false;
         read_results(r, "cen");
         read_tables(r, "cen");
         return true;
     }},
    {"TQCE, TQSETC of another temperature, then the reads",
     [](const Case& c, Reads& r) {
         if (ce() != 0) return false;
         if (setc("T", 0, 0, c.t - 25.0) != 0) return false;
         read_results(r, "set");
         read_tables(r, "set");
         return cen() == 0 && (read_results(r, "then"), true);
     }},
    {"A sweep read only at its end, and again from a fresh start",
     [](const Case& c, Reads& r) {
         if (ce() != 0) return false;
         for (int k = 1; k <= 4; ++k) {
             if (setc("T", 0, 0, c.t + 60.0 * k) != 0 || cen() != 0) return false;
             r.add("sweep G " + std::to_string(k), getr("G", 0, 0));
         }
         if (setc("T", 0, 0, c.t - 200.0) != 0 || ce() != 0) return false;
         read_results(r, "far");
         read_tables(r, "far");
         return true;
     }},
    {"A sweep whose heat capacity is read at some points: full and waiting evaluations mixed",
     [](const Case& c, Reads& r) {
         if (ce() != 0) return false;
         r.add("start CP", getr("CP", 0, 0));
         for (int k = 1; k <= 4; ++k) {
             if (setc("T", 0, 0, c.t + 30.0 * k) != 0 || cen() != 0) return false;
             r.add("point G " + std::to_string(k), getr("G", 0, 0));
             if (k != 2) r.add("point CP " + std::to_string(k), getr("CP", 0, 0));
         }
         read_results(r, "end");
         read_tables(r, "end");
         return true;
     }},
    {"A target search on H after a pending equilibrium",
     [](const Case& c, Reads& r) {
         if (ce() != 0) return false;
         const double h = getr("H", 0, 0);
         if (setc("T", 0, 0, c.t + 30.0) != 0 || ce() != 0) return false;
         if (setc("H", 0, 0, h) != 0) return false;
         r.add("search", ce("T", c.t + 30.0));
         read_results(r, "target");
         read_tables(r, "target");
         return true;
     }},
    {"A pending equilibrium, then one without the last component (ClAlNa: refused)",
     [](const Case& c, Reads& r) {
         const auto& [name, amount] = c.amounts.back();
         int32_t index = 0, err = 0;
         TQINSC(name, static_cast<int64_t>(std::strlen(name)), &index, &err);
         if (err != 0 || ce() != 0) return false;
         r.add("first G", getr("G", 0, 0));
         if (setc("IA", 0, index, 0.0) != 0) return false;
         r.add("without", ce());
         read_tables(r, "without");
         return true;
     }},
    {"A failed calculation after a pending one",
     [](const Case& c, Reads& r) {
         if (ce() != 0) return false;
         // A temperature target that cannot be reached fails in the search.
         if (setc("H", 0, 0, 1e12) != 0) return false;
         r.add("failed", ce("T", c.t));
         read_tables(r, "failed");
         return true;
     }},
};

// Deferral on or off for one run, on again afterwards whatever happens.
struct DeferralSwitch {
    explicit DeferralSwitch(bool on) { ENABLE_DERIVATIVE_DEFERRAL(on); }
    ~DeferralSwitch() { ENABLE_DERIVATIVE_DEFERRAL(true); }
};

// Every value of the full evaluation's run (reads[0]) and of the deferred
// one (reads[1]) agrees bit for bit.
void expect_same_bits(const Reads (&reads)[2]) {
    ASSERT_EQ(reads[0].values.size(), reads[1].values.size());
    int differences = 0;
    for (size_t k = 0; k < reads[0].values.size(); ++k) {
        const double a = reads[0].values[k], b = reads[1].values[k];
        if (std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b)) continue;
        if (++differences <= 5) ADD_FAILURE() << reads[0].names[k] << ": full " << a << ", deferred " << b;
    }
    EXPECT_EQ(differences, 0);
}

}  // namespace

TEST(DeferredDerivatives, EveryReadMatchesTheFullEvaluationBitForBit) {
    for (const Case& c : cases) {
        for (const Scenario& s : scenarios) {
            SCOPED_TRACE(std::string(c.file) + ": " + s.name);
            Reads reads[2];
            for (int lazy = 0; lazy < 2; ++lazy) {
                const DeferralSwitch deferral(lazy == 1);
                if (!load(c)) GTEST_SKIP() << c.file << " absent or unreadable";
                ASSERT_TRUE(s.run(c, reads[lazy]));
                if (lazy == 1) {
                    EXPECT_EQ(DERIVATIVES_PENDING, 0) << "a read completes the pending work";
                }
            }
            expect_same_bits(reads);
        }
    }
}

TEST(DeferredDerivatives, OnlyTheTemperatureDerivativesWaitAndTheFirstReadCompletesThem) {
    const Case& c = cases[1];  // ZrH-Dupin: solution phases and a gas present
    if (!load(c)) GTEST_SKIP() << c.file << " absent or unreadable";
    for (const char* first : {"CP", "H", "S"}) {
        SCOPED_TRACE(first);
        ASSERT_EQ(ce(), 0);
        ASSERT_EQ(DERIVATIVES_PENDING, 1);
        EXPECT_TRUE(IS_PENDING_VALUE(SYSTEM_PROPERTY(1)));
        // Its sublattice phases, reported per site, wait with their
        // enthalpies, entropies and volumes, which are divided by the site
        // sum only when they are completed.
        EXPECT_TRUE(IS_PENDING_VALUE(TOTAL_VOLUME));
        int32_t present = 0;
        for (int32_t p = 2; p <= NUM_SOLUTION_PHASES; ++p) {
            if (!(PHASE_AMOUNT(p) > 0.0)) continue;
            ++present;
            EXPECT_TRUE(IS_PENDING_VALUE(PHASE_PROPERTY(p, 2))) << p;
            EXPECT_TRUE(IS_PENDING_VALUE(SPECIES_PROPERTY(PHASE_FIRST(p), 3))) << p;
            // G waits for the internal equilibrium at the phases' amounts.
            EXPECT_TRUE(IS_PENDING_VALUE(PHASE_PROPERTY(p, 4))) << p;
        }
        EXPECT_GE(present, 2);
        for (const char* key : {"G", "A", "MU"}) {
            getr(key, 0, key[0] == 'M' ? -1 : 0);
            EXPECT_EQ(DERIVATIVES_PENDING, 1) << key;
        }
        // A read of G completes G alone.
        EXPECT_FALSE(IS_PENDING_VALUE(SYSTEM_PROPERTY(4)));
        EXPECT_TRUE(IS_PENDING_VALUE(SYSTEM_PROPERTY(2)));
        for (int32_t p = 2; p <= NUM_SOLUTION_PHASES; ++p)
            if (PHASE_AMOUNT(p) > 0.0) {
                EXPECT_FALSE(IS_PENDING_VALUE(PHASE_PROPERTY(p, 4))) << p;
                EXPECT_FALSE(IS_PENDING_VALUE(SPECIES_PROPERTY(PHASE_FIRST(p), 4))) << p;
            }
        const double v = getr(first, 0, 0);
        EXPECT_EQ(DERIVATIVES_PENDING, 0);
        EXPECT_FALSE(IS_PENDING_VALUE(v));
        EXPECT_TRUE(std::isfinite(v));
        // Read: the next one is evaluated in full; a load starts over with waiting.
        if (!load(c)) GTEST_SKIP() << c.file << " absent or unreadable";
    }
    ASSERT_EQ(ce(), 0);
    const double cp = getr("CP", 0, 0);
    EXPECT_GT(cp, 0.0);
    // A calculation with a target leaves nothing for later.
    const double h = getr("H", 0, 0);
    ASSERT_EQ(setc("H", 0, 0, h), 0);
    ASSERT_EQ(ce("T", c.t + 20.0), 0);
    EXPECT_EQ(DERIVATIVES_PENDING, 0);
    EXPECT_FALSE(IS_PENDING_VALUE(SYSTEM_PROPERTY(1)));
}

TEST(DeferredDerivatives, EnthalpiesAndEntropiesOfPlainPhasesAndCompoundsWaitToo) {
    // CO: a gas beside graphite; the system's and both phases' H and S wait,
    // and the gas's G with the internal equilibrium at its amount, graphite's
    // G does not; the gas's volume waits, graphite's does not.
    const Case& c = cases[0];
    if (!load(c)) GTEST_SKIP() << c.file << " absent or unreadable";
    ASSERT_EQ(ce(), 0);
    ASSERT_EQ(DERIVATIVES_PENDING, 1);
    for (int32_t k = 1; k <= 5; ++k) EXPECT_TRUE(IS_PENDING_VALUE(SYSTEM_PROPERTY(k))) << k;
    EXPECT_TRUE(IS_PENDING_VALUE(PHASE_PROPERTY(1, 4)));
    int32_t compounds = 0;
    for (int32_t i = FIRST_PURE_SPECIES; i <= NUM_SPECIES; ++i) {
        if (!(SPECIES_AMOUNT(i) > 0.0)) continue;
        ++compounds;
        EXPECT_TRUE(IS_PENDING_VALUE(SPECIES_PROPERTY(i, 2)));
        EXPECT_FALSE(IS_PENDING_VALUE(SPECIES_PROPERTY(i, 4)));
        EXPECT_FALSE(IS_PENDING_VALUE(SPECIES_PROPERTY(i, 5)));
    }
    EXPECT_TRUE(IS_PENDING_VALUE(PHASE_VOLUME(1)));
    EXPECT_TRUE(IS_PENDING_VALUE(PHASE_DENSITY(1)));
    EXPECT_GT(compounds, 0);
    getr("G", 0, 0);
    EXPECT_EQ(DERIVATIVES_PENDING, 1);
    EXPECT_FALSE(IS_PENDING_VALUE(SYSTEM_PROPERTY(4)));
    EXPECT_FALSE(IS_PENDING_VALUE(PHASE_PROPERTY(1, 4)));
    EXPECT_TRUE(IS_PENDING_VALUE(SYSTEM_PROPERTY(2)));
    double s[400] = {};
    getr("S", -1, 0, s);
    EXPECT_EQ(DERIVATIVES_PENDING, 0);
    for (int32_t k = 1; k <= 5; ++k) EXPECT_FALSE(IS_PENDING_VALUE(SYSTEM_PROPERTY(k))) << k;
    for (int32_t i = 1; i <= NUM_SPECIES; ++i)
        for (int32_t k = 1; k <= 5; ++k) EXPECT_FALSE(IS_PENDING_VALUE(SPECIES_PROPERTY(i, k))) << i << " " << k;
}

TEST(DeferredDerivatives, AfterAHeatCapacityReadTheNextEquilibriumIsEvaluatedInFull) {
    const Case& c = cases[0];
    if (!load(c)) GTEST_SKIP() << c.file << " absent or unreadable";
    ASSERT_EQ(ce(), 0);
    EXPECT_EQ(DERIVATIVES_PENDING, 1);
    getr("CP", 0, 0);
    // Read: the next one in full, read again or not.
    ASSERT_EQ(setc("T", 0, 0, c.t + 50.0), 0);
    ASSERT_EQ(cen(), 0);
    EXPECT_EQ(DERIVATIVES_PENDING, 0);
    EXPECT_FALSE(IS_PENDING_VALUE(SYSTEM_PROPERTY(1)));
    getr("G", 0, 0);
    // Not read: the next one waits again.
    ASSERT_EQ(cen(), 0);
    EXPECT_EQ(DERIVATIVES_PENDING, 1);
    // A load starts over with waiting, whatever was read before it.
    getr("CP", 0, 0);
    if (!load(c)) GTEST_SKIP() << c.file << " absent or unreadable";
    ASSERT_EQ(ce(), 0);
    EXPECT_EQ(DERIVATIVES_PENDING, 1);
}

TEST(DeferredDerivatives, GWaitsUnlessItWasReadAfterTheEquilibriumBefore) {
    const Case& c = cases[0];  // CO
    if (!load(c)) GTEST_SKIP() << c.file << " absent or unreadable";
    ASSERT_EQ(ce(), 0);
    EXPECT_TRUE(IS_PENDING_VALUE(SYSTEM_PROPERTY(4)));
    // The component potentials need it as G does.
    double mu[400] = {};
    getr("MU", 0, -1, mu);
    EXPECT_FALSE(IS_PENDING_VALUE(SYSTEM_PROPERTY(4)));
    EXPECT_EQ(DERIVATIVES_PENDING, 1);
    // Read: the next equilibrium runs it at once, its heat capacities wait.
    ASSERT_EQ(setc("T", 0, 0, c.t + 50.0), 0);
    ASSERT_EQ(cen(), 0);
    EXPECT_EQ(DERIVATIVES_PENDING, 1);
    EXPECT_FALSE(IS_PENDING_VALUE(SYSTEM_PROPERTY(4)));
    EXPECT_TRUE(IS_PENDING_VALUE(SYSTEM_PROPERTY(2)));
    // Not read: the next one waits again.
    ASSERT_EQ(cen(), 0);
    EXPECT_TRUE(IS_PENDING_VALUE(SYSTEM_PROPERTY(4)));
    getr("GM", 1, 0);
    EXPECT_FALSE(IS_PENDING_VALUE(PHASE_PROPERTY(1, 4)));
    EXPECT_EQ(DERIVATIVES_PENDING, 1);
}

TEST(DeferredDerivatives, AbsentPhasesWaitUntilAPropertyOfAPhaseIsRead) {
    const Case& c = cases[1];  // ZrH-Dupin: absent sublattice phases beside the present ones
    if (!load(c)) GTEST_SKIP() << c.file << " absent or unreadable";
    auto waiting = [] {
        int32_t n = 0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p)
            if (!(PHASE_AMOUNT(p) > 0.0) && IS_PENDING_VALUE(PHASE_PROPERTY(p, 4))) ++n;
        return n;
    };
    ASSERT_EQ(ce(), 0);
    ASSERT_GT(waiting(), 0);
    // Reads of the system's G, of amounts and fractions leave them waiting
    // (a volume read would complete them: the volumes wait too).
    for (const char* key : {"G", "A"}) getr(key, 0, 0);
    double x[400] = {};
    getr("X", 1, -1, x);
    EXPECT_GT(waiting(), 0);
    // A molar property of a phase completes them, with values.
    double gm[400] = {};
    getr("GM", -1, 0, gm);
    EXPECT_EQ(waiting(), 0);
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p)
        if (!(PHASE_AMOUNT(p) > 0.0))
            for (int32_t k = 1; k <= 5; ++k) EXPECT_FALSE(IS_PENDING_VALUE(PHASE_PROPERTY(p, k))) << p << " " << k;
    // Read: the next equilibrium evaluates them at once; not read: they wait again.
    ASSERT_EQ(cen(), 0);
    EXPECT_EQ(waiting(), 0);
    ASSERT_EQ(cen(), 0);
    EXPECT_GT(waiting(), 0);
    // A routine other than a plain query completes them as well.
    int32_t n = 0, err = 0;
    TQNOP(&n, &err);
    EXPECT_EQ(waiting(), 0);
}

TEST(DeferredDerivatives, AbsentQuadrupletAndIonicLiquidPhasesWait) {
    // The absent phases of these models that the cases above leave waiting.
    const std::vector<std::pair<std::string, const char*>> expected = {
        {"CuFeC-Kang.dat", " SUBG "}, {"FeMnCaS-2.dat", " SUBI "}, {"ZIRC_no_liq.dat", " SUBI "}, {"FeTiVO.dat", " SUBQ "}};
    for (const auto& [name, code] : expected) {
        const std::string& file = name;
        const Case& c = *std::find_if(cases.begin(), cases.end(), [&file](const Case& k) { return k.file == file; });
        SCOPED_TRACE(c.file);
        if (!load(c)) GTEST_SKIP() << c.file << " absent or unreadable";
        ASSERT_EQ(ce(), 0);
        int32_t waiting = 0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p)
            if (MODEL_CODE(p).view() == code && !(PHASE_AMOUNT(p) > 0.0) && IS_PENDING_VALUE(PHASE_PROPERTY(p, 4)))
                ++waiting;
        EXPECT_GT(waiting, 0) << code;
    }
}

namespace {

// Cases for the volumes: the first constituent of every solution phase but
// the gas given a volume of kind 2 (constant) or 3 (Birch-Murnaghan, so that
// the phase's volume depends on T and P and it gets Cv and a Grueneisen
// parameter), or none. At 1 bar neither changes the equilibrium.
struct VolumeCase {
    Case c;
    int32_t kind;
    double v0;
};

const std::vector<VolumeCase> volume_cases = {
    // A gas beside graphite; a gas beside an ideal liquid; an ionic liquid
    // (SUBI) beside a quadruplet liquid, whose volumes do not wait.
    {{"CO.dat", 1600.0, {{"C", 1.0}, {"O", 1.0}}}, 0, 0.0},
    {{"CsI-Pham.dat", 1600.0, {{"Cs", 2.0}, {"I", 1.0}}}, 0, 0.0},
    {{"ClAlNa.dat", 1000.0, {{"Cl", 3.0}, {"Na", 1.0}, {"Al", 1.0}}}, 3, 10.0},
    {{"CsTe-1.dat", 700.0, {{"Te", 0.8}, {"Cs", 0.2}}}, 3, 10.0},
    // Sublattice and Redlich-Kister solutions with volumes; a negative one.
    {{"ZrH-Dupin.dat", 1000.0, {{"Zr", 1.0}, {"H", 0.1}}}, 3, 10.0},
    {{"NobleMetals-Kaye.dat", 1973.0, {{"Mo", 0.3}, {"Pd", 0.4}, {"Ru", 0.3}}}, 3, 8.0},
    {{"WAuArO-1.dat", 1455.0, {{"W", 1.95}, {"Au", 1.0}, {"Ar", 2.0}, {"O", 10.0}}}, 2, 20.0},
    {{"NobleMetals-Kaye.dat", 1973.0, {{"Mo", 0.3}, {"Pd", 0.4}, {"Ru", 0.3}}}, 2, -20.0},
};

bool load_with_volumes(const VolumeCase& v) {
    if (!load(v.c)) return false;
    if (v.kind == 0) return true;
    for (int32_t p = 2; p <= std::min(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES); ++p) {
        const int32_t i = PHASE_FIRST(p);
        if (i < 1 || i > MAX_CONSTITUENTS) continue;
        VOLUME_TERM_COUNT(i) = v.kind;
        MOLAR_VOLUME(i) = v.v0;
        for (int32_t c = 1; c <= 10; ++c) VOLUME_DATA(i, c) = 0.0;
        if (v.kind == 3) {
            VOLUME_DATA(i, 1) = 5e-5;
            VOLUME_DATA(i, 5) = 1.0;
            VOLUME_DATA(i, 9) = 4.0;
        }
    }
    return true;
}

// Every volume a caller can read, by TQGETR and in the tables.
void read_volumes(Reads& r, const std::string& tag) {
    // The phases' volumes first: a query, which completes them itself.
    double all[400] = {};
    getr("V", -1, 0, all);
    r.add(tag + " VT", getr("VT", 0, 0));
    r.add(tag + " V", getr("V", 0, 0));
    r.add(tag + " VM", getr("VM", 0, 0));
    int32_t err = 0, phases = 0;
    TQNOP(&phases, &err);
    for (int32_t p = 1; p <= phases; ++p) r.add(tag + " V phase " + std::to_string(p), all[p - 1]);
    for (int32_t p = 1; p <= phases; ++p) {
        int32_t constituents = 0;
        TQNOPC(&p, &constituents, &err);
        double each[400] = {};
        if (constituents > 1 && getr("VM", p, -1, each) != -1e300)
            for (int32_t k = 0; k < constituents; ++k)
                r.add(tag + " VM " + std::to_string(p) + " " + std::to_string(k), each[k]);
    }
    read_tables(r, tag);
}

// Volumes read at once; only after a later equilibrium that read nothing;
// after other conditions were set; after a heat capacity; at the end of a
// sweep whose points read their volumes or nothing; with the model state
// that the waiting leaves.
const std::vector<Scenario> volume_scenarios = {
    {"TQCE, then the volumes",
     [](const Case&, Reads& r) {
         if (ce() != 0) return false;
         read_volumes(r, "ce");
         return true;
     }},
    {"TQCE unread, TQCEN 50 K higher, then the volumes",
     [](const Case& c, Reads& r) {
         if (ce() != 0) return false;
         if (setc("T", 0, 0, c.t + 50.0) != 0 || cen() != 0) return false;
         read_volumes(r, "cen");
         return true;
     }},
    {"TQCE, TQSETC of T and P, the volumes, then TQCE at those conditions",
     [](const Case& c, Reads& r) {
         if (ce() != 0) return false;
         if (setc("T", 0, 0, c.t - 40.0) != 0 || setc("P", 0, 0, 3.0) != 0) return false;
         read_volumes(r, "set");
         if (ce() != 0) return false;
         read_volumes(r, "then");
         return true;
     }},
    {"TQCE, the heat capacity, then the volumes; then an unread TQCEN and the volumes",
     [](const Case& c, Reads& r) {
         if (ce() != 0) return false;
         r.add("CP", getr("CP", 0, 0));
         read_volumes(r, "after CP");
         if (setc("T", 0, 0, c.t + 20.0) != 0 || cen() != 0 || cen() != 0) return false;
         read_volumes(r, "unread");
         return true;
     }},
    {"A sweep reading the volumes at every other point",
     [](const Case& c, Reads& r) {
         if (ce() != 0) return false;
         for (int k = 1; k <= 4; ++k) {
             if (setc("T", 0, 0, c.t + 45.0 * k) != 0 || cen() != 0) return false;
             if (k % 2 == 0) r.add("point VT " + std::to_string(k), getr("VT", 0, 0));
         }
         read_volumes(r, "end");
         return true;
     }},
    {"TQCE, the model state left with nothing read, then the volumes",
     [](const Case&, Reads& r) {
         if (ce() != 0) return false;
         read_model_state(r, "left");
         read_volumes(r, "then");
         return true;
     }},
};

}  // namespace

TEST(DeferredDerivatives, VolumesWaitAndEveryVolumeReadMatchesTheFullEvaluationBitForBit) {
    int32_t waited = 0, with_derivatives = 0, negative = 0;
    for (const VolumeCase& v : volume_cases) {
        for (const Scenario& s : volume_scenarios) {
            SCOPED_TRACE(std::string(v.c.file) + " volume kind " + std::to_string(v.kind) + ": " + s.name);
            Reads reads[2];
            for (int lazy = 0; lazy < 2; ++lazy) {
                const DeferralSwitch deferral(lazy == 1);
                if (!load_with_volumes(v)) GTEST_SKIP() << v.c.file << " absent or unreadable";
                if (lazy == 1 && &s == &volume_scenarios.front()) {
                    // The volumes wait, and only a volume read (or a routine
                    // other than a query) completes them.
                    ASSERT_EQ(ce(), 0);
                    if (IS_PENDING_VALUE(TOTAL_VOLUME)) {
                        ++waited;
                        EXPECT_TRUE(IS_PENDING_VALUE(SYSTEM_DENSITY));
                        getr("G", 0, 0);
                        getr("A", -1, 0);
                        EXPECT_EQ(DERIVATIVES_PENDING, 1);
                    }
                    if (!load_with_volumes(v)) {
                        GTEST_SKIP();
                    }
                }
                ASSERT_TRUE(s.run(v.c, reads[lazy]));
                if (lazy == 1) {
                    EXPECT_EQ(DERIVATIVES_PENDING, 0) << "a read completes the pending work";
                }
                if (lazy == 0 && &s == &volume_scenarios.front()) {
                    for (int32_t p = 2; p <= NUM_SOLUTION_PHASES; ++p)
                        if (PHASE_DENSITY(p) < 1e75 && BULK_MODULUS(p) != 0.0) ++with_derivatives;
                    negative += NEGATIVE_VOLUME_FLAG != 0;
                }
            }
            expect_same_bits(reads);
        }
    }
    // The table covers waiting volumes, solution phases with volume
    // derivatives and a negative volume.
    EXPECT_GE(waited, 4);
    EXPECT_GE(with_derivatives, 2);
    EXPECT_GE(negative, 1);
}
