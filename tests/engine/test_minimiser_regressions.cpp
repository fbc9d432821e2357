// Equilibria that once went wrong, each through the exported routines on a
// shared data-file: the phases must hold exactly the incoming amounts, G must
// equal the sum of n mu over the system components, and G must reach the
// lowest value known for the case.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine_state.hpp"
#include "minimiser/assemblage.hpp"
#include "minimiser/minimiser.hpp"
#include "minimiser/numerics.hpp"
#include "minimiser/phase_species.hpp"
#include "models/excess.hpp"
#include "models/models.hpp"
#include "models/phase_curvature.hpp"
#include "properties/standard_state.hpp"
#include "test_support.hpp"

namespace {

using Amounts = std::vector<std::pair<std::string, double>>;

int32_t set_condition(const char* option, int32_t component, double value) {
    int32_t indexp = 0, indexc = component, numcon = 0, err = 0;
    TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &indexp, &indexc, &value, &numcon,
           &err);
    return err;
}

double result(const char* option, int32_t indexp, int32_t indexx) {
    double v[80] = {};
    int32_t err = 0;
    TQGETR(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &indexp, &indexx, v, &err);
    EXPECT_EQ(err, 0) << option;
    return v[0];
}

// Amounts, fractions and potentials of every species as they stand, to show
// that a measurement leaves them as it found them.
struct SpeciesState {
    std::vector<double> n, x, mu;
    SpeciesState() {
        using namespace thermocore;
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
            n.push_back(SPECIES_AMOUNT(i));
            x.push_back(MOLE_FRACTION(i));
            mu.push_back(CHEMICAL_POTENTIAL(i));
        }
    }
    void expect_unchanged() const {
        using namespace thermocore;
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
            const auto k = static_cast<size_t>(i - 1);
            EXPECT_EQ(SPECIES_AMOUNT(i), n[k]) << "species " << i;
            EXPECT_EQ(MOLE_FRACTION(i), x[k]) << "species " << i;
            EXPECT_EQ(CHEMICAL_POTENTIAL(i), mu[k]) << "species " << i;
        }
    }
};

struct Outcome {
    int32_t err = -1;
    double g = 0.0;
    double balance = 0.0;  // largest |held - incoming| over the components, mol
    double euler = 0.0;    // sum n mu - G, J
};

// Sets T (K), P (atm) and the incoming amounts on the loaded file, calculates
// with `calc` (TQCE or TQCEN) and checks the result against the amounts.
Outcome equilibrium(double t, double p_atm, const Amounts& amounts,
                    void (*calc)(const char*, int64_t, int32_t*, int32_t*, double*, int32_t*) = TQCE) {
    Outcome o;
    int32_t numcon = -2, err = 0;
    TQREMC(&numcon, &err);
    EXPECT_EQ(set_condition("T", 0, t), 0);
    EXPECT_EQ(set_condition("P", 0, p_atm * 1.01325), 0);
    std::vector<std::pair<int32_t, double>> in;
    for (const auto& [name, n] : amounts) {
        int32_t index = 0;
        TQINSC(name.c_str(), static_cast<int64_t>(name.size()), &index, &err);
        EXPECT_EQ(err, 0) << name;
        EXPECT_EQ(set_condition("IA", index, n), 0) << name;
        in.emplace_back(index, n);
    }
    int32_t ip = 0, ic = 0;
    double vals[2] = {0.0, 0.0};
    calc(" ", 1, &ip, &ic, vals, &o.err);
    if (o.err != 0) return o;
    o.g = result("G", 0, 0);
    int32_t nsc = 0, nph = 0;
    TQNOSC(&nsc, &err);
    TQNOP(&nph, &err);
    std::vector<double> held(static_cast<size_t>(nsc) + 1, 0.0);
    double amount[1500] = {};
    int32_t all = -1, zero = 0;
    TQGETR("A", 1, &all, &zero, amount, &err);
    for (int32_t ph = 1; ph <= nph; ++ph) {
        if (amount[ph - 1] <= 0.0) continue;
        double content[80] = {};
        int32_t idx = ph, every = -1;
        TQGETR("AP", 2, &idx, &every, content, &err);
        EXPECT_EQ(err, 0) << "phase " << ph;
        for (int32_t c = 1; c <= nsc; ++c) held[static_cast<size_t>(c)] += content[c - 1];
    }
    for (const auto& [index, n] : in) {
        o.balance = std::max(o.balance, std::abs(held[static_cast<size_t>(index)] - n));
        o.euler += n * result("MU", 0, index);
    }
    o.euler -= o.g;
    return o;
}

struct Case {
    const char* name;  // the case of the reference results it comes from
    const char* file;
    double t, p_atm;
    Amounts amounts;
    double g;  // lowest G known for the case, J (R = 8.31451)
};

void expect_sound(const Case& c, const Outcome& o) {
    ASSERT_EQ(o.err, 0) << c.name << test_support::message_lines();
    double total = 0.0;
    for (const auto& a : c.amounts) total += a.second;
    EXPECT_LT(o.balance, 1e-9 * total) << c.name;
    EXPECT_NEAR(o.euler, 0.0, 1e-7 * std::abs(o.g) + 1e-3) << c.name;
    EXPECT_NEAR(o.g, c.g, 1e-7 * std::abs(c.g)) << c.name;
}

class Regression : public ::testing::Test {
protected:
    static bool available(const char* file, const char* folder = "data") {
        return std::ifstream(test_support::shared_dir + "/" + folder + "/" + file).good();
    }
    void run(const std::vector<Case>& cases) {
        std::string loaded;
        for (const auto& c : cases) {
            if (!available(c.file)) {
                GTEST_SKIP() << "shared data-file " << c.file << " is absent";
            }
            if (loaded != c.file) {
                ASSERT_EQ(test_support::load_datafile(c.file), 0) << c.file;
                loaded = c.file;
            }
            SCOPED_TRACE(c.name);
            expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts));
            // A repeat from the previous result keeps it.
            expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts, TQCEN));
        }
    }
};

// Data-files holding an ionic liquid twice: when the two instances trade
// places, the scale of the ionic stoichiometry rows must go with the rows.
TEST_F(Regression, IonicLiquidPresentTwiceKeepsMassBalance) {
    run({
        {"sweep:FeMnCaS-1:c2:T1600", "FeMnCaS-1.dat", 1600.0, 1.0, {{"Fe", 0.6}, {"S", 0.4}}, -140288.659447},
        {"sweep:ZIRC_no_liq:c2:T3000", "ZIRC_no_liq.dat", 3000.0, 1.0, {{"Zr", 0.9}, {"O", 0.1}}, -311393.397690},
        {"pressure:ZIRC_no_liq:P1atm:T3000:c5", "ZIRC_no_liq.dat", 3000.0, 1.0,
         {{"Nb", 1.0}, {"O", 0.3}, {"Sn", 0.7}}, -641870.585359},
        {"pressure:ZIRC_no_liq_mod2:P1atm:T3000:c5", "ZIRC_no_liq_mod2.dat", 3000.0, 1.0,
         {{"Nb", 1.0}, {"O", 0.3}, {"Sn", 0.7}}, -641870.585359},
    });
}

// Fe .5 Nb 1 Ni 1 Sn 4 Zr 2 holds no O: the ionic liquid's anion sublattice
// is vacancies alone, and its cation potentials carried the derivative of a
// site number that is then fixed (off by G_ex (v - sum v y)). The converged
// liquid + bcc was a saddle above the single liquid, an Fe-Nb-rich copy kept
// joining and leaving, and the history ran out (702) from 1802 K up.
TEST_F(Regression, IonicLiquidOfVacanciesAloneSplitsIntoTwo) {
    const Amounts metals = {{"Fe", 0.5}, {"Nb", 1.0}, {"Ni", 1.0}, {"Sn", 4.0}, {"Zr", 2.0}};
    run({{"two liquids and bcc, 1800 K", "ZIRC_no_liq.dat", 1800.0, 1.0, metals, -1516565.704159},
         {"two liquids, 2100 K", "ZIRC_no_liq.dat", 2100.0, 1.0, metals, -1820031.372814},
         {"two liquids, 2100 K", "ZIRC_no_liq_mod1.dat", 2100.0, 1.0, metals, -1820031.372814},
         {"two liquids, 2150 K", "ZIRC_no_liq_mod2.dat", 2150.0, 1.0, metals, -1872176.550958}});
}

// ZIRC_no_liq_mod2's ionic liquid mixes Cr+3 with +2 cations over vacancies
// and the neutral O2Sn (one reciprocal term of -2.5e7 J). Its fractions were
// summed over the end members as if each held the same ions: every pass that
// set the amounts to the fractions moved what the liquid held, the damping
// fell to 1e-7 over thousands of passes and the assemblage converged off the
// mass balance (1e-8). Cr 1 Nb 1 O 2 Sn .5 ended with 701 after 14-40 s at
// 600-800 K and 1200-1500 K; others converged loosely or not at all (702).
TEST_F(Regression, MixedChargeIonicLiquidKeepsWhatItHolds) {
    const Amounts oxide = {{"Cr", 1.0}, {"Nb", 1.0}, {"O", 2.0}, {"Sn", 0.5}};
    run({{"liquid, bcc, NbO, NbO2, 700 K", "ZIRC_no_liq_mod2.dat", 700.0, 1.0, oxide, -1448952.9273},
         {"liquid, bcc, NbO, NbO2, 1300 K", "ZIRC_no_liq_mod2.dat", 1300.0, 1.0, oxide, -1604360.1497},
         {"gas, liquid, bcc, H2O, 400 K", "ZIRC_no_liq_mod2.dat", 400.0, 1.0,
          {{"Cr", 0.5}, {"Fe", 2.0}, {"H", 0.5}, {"O", 2.0}, {"Sn", 0.5}}, -882303.5857},
         {"gas, liquid, bcc, fcc, H2O, 2150 K", "ZIRC_no_liq_mod2.dat", 2150.0, 1.0,
          {{"Cr", 4.0}, {"Fe", 0.5}, {"H", 4.0}, {"Nb", 0.5}, {"Ni", 4.0}, {"O", 1.0}, {"Sn", 0.5}, {"V", 2.0}},
          -3787115.0076}});
    // The same liquid in ZIRC_no_liq_mod1: two copies beside ZrO2, 6.8 kJ
    // below the assemblage without ZrO2 found before.
    run({{"two liquids, bcc, fcc, ZrO2, 2550 K", "ZIRC_no_liq_mod1.dat", 2550.0, 1.0,
          {{"Cr", 0.5}, {"H", 1.0}, {"Nb", 1.0}, {"Ni", 4.0}, {"O", 2.0}, {"Sn", 1.0}, {"V", 4.0}, {"Zr", 0.5}},
          -3948798.2653}});
}

// After the equilibrium, the potentials come from the assemblage iterated
// once more at fixed element amounts, with evaluations that move the ionic
// liquid's Q and rescale its vacancy members' rows: their amounts, not
// re-expressed, changed the element amounts held fixed, and the potentials
// read afterwards missed G by 10 J (sum n mu - G) at 650 K.
TEST_F(Regression, IonicLiquidPotentialsAfterTheEquilibriumKeepItsContent) {
    run({{"gas, liquid, bcc, fcc, H2O, ZrO2, 650 K", "ZIRC_no_liq_mod2.dat", 650.0, 1.0,
          {{"Cr", 0.5}, {"Fe", 0.5}, {"H", 4.0}, {"Ni", 1.0}, {"O", 4.0}, {"Sn", 0.5}, {"V", 1.0}, {"Zr", 1.0}},
          -2531479.5980}});
}

// 1 mol of each component at 1000 K: assemblages beside the ionic liquid whose
// damping collapsed crept to the 3000-pass tolerances one after another, the
// liquid's swings never ten in a row as a stoichiometric phase took the
// reversals in between (85000 passes). Past 1000 passes one swing now brings
// the liquid's measured curvature; the path and the answer stay the same.
TEST_F(Regression, LongCollapsedIterationTakesTheLiquidCurvatureAtOneSwing) {
    run({{"1000 K", "ZIRC_no_liq_mod2.dat", 1000.0, 1.0 / 1.01325,
          {{"Cr", 1.0}, {"Fe", 1.0}, {"H", 1.0}, {"Nb", 1.0}, {"Ni", 1.0}, {"O", 1.0}, {"Sn", 1.0}, {"V", 1.0},
           {"Zr", 1.0}},
          -2116306.4731}});
}

// An ionic liquid whose major constituents reverse from pass to pass takes
// its measured curvature (ZIRC_no_liq_mod2 at 2378 K: 135000 passes, most of
// them damped to a thousandth of the step around the liquid). Measured over
// all its present constituents, the curvature was singular (a trace end
// member whose ions are major has a finite curvature, not RT/n) and the
// liquid kept the ideal one. It is measured over the major constituents, the
// traces keeping the ideal curvature, and every mode below the ideal one
// takes the ideal one: no step exceeds that of ideal mixing, while the stiff
// modes take their own. The measurement leaves the amounts, fractions and
// potentials as it found them; without the liquid's flag it measures nothing.
TEST_F(Regression, SwingingIonicLiquidTakesItsBoundedCurvature) {
    const Case liquid = {"liquid, bcc, NbO, NbO2, 700 K", "ZIRC_no_liq_mod2.dat", 700.0, 1.0,
                         {{"Cr", 1.0}, {"Nb", 1.0}, {"O", 2.0}, {"Sn", 0.5}}, -1448952.9273};
    if (!available(liquid.file)) GTEST_SKIP() << "shared data-file " << liquid.file << " is absent";
    ASSERT_EQ(test_support::load_datafile(liquid.file), 0);
    expect_sound(liquid, equilibrium(liquid.t, liquid.p_atm, liquid.amounts));

    using namespace thermocore;
    int32_t s = 0;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k)
        if (MODEL_CODE(ASSEMBLAGE_LIST(k)).is(" SUBI ")) s = k;
    ASSERT_GT(s, 0) << "the liquid is in the assemblage";
    const SpeciesState before;
    forget_measured_curvatures();
    measure_curvature_of_assemblage(false);
    EXPECT_EQ(curved_phases.at(s), nullptr);
    forget_assemblage_curvature();
    forget_measured_curvatures();
    measure_curvature_of_assemblage(true);
    ASSERT_NE(curved_phases.at(s), nullptr);
    const PhaseCurvature cv = *curved_phases.at(s);
    forget_assemblage_curvature();
    before.expect_unchanged();

    // Scaled by the amounts, S = D^-1/2 inverse D^-1/2: the identity on the
    // traces, and I - S positive semidefinite on the majors, one of which
    // curves more steeply than ideal mixing.
    const int32_t p = ASSEMBLAGE_LIST(s);
    double total = 0.0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) total += SPECIES_AMOUNT(i);
    std::vector<int32_t> major;
    for (int32_t i = 0; i < cv.n; ++i) {
        const double ni = SPECIES_AMOUNT(cv.species[i]);
        if (ni >= 1e-4 * total) {
            major.push_back(i);
            continue;
        }
        for (int32_t k = 0; k < cv.n; ++k) EXPECT_EQ(cv.inverse[i][k], i == k ? ni : 0.0) << "trace " << i << ", " << k;
    }
    const size_t m = major.size();
    ASSERT_GE(m, 2u);
    std::vector<std::vector<double>> rest(m, std::vector<double>(m));
    double stiffest = 1.0;
    for (size_t a = 0; a < m; ++a)
        for (size_t b = 0; b < m; ++b) {
            const int32_t i = major[a], k = major[b];
            const double scaled = cv.inverse[i][k] / std::sqrt(SPECIES_AMOUNT(cv.species[i]) * SPECIES_AMOUNT(cv.species[k]));
            EXPECT_NEAR(cv.inverse[i][k], cv.inverse[k][i], 1e-12 * (std::fabs(cv.inverse[i][k]) + 1e-300));
            rest[a][b] = (a == b ? 1.0 : 0.0) - scaled;
            if (a == b) stiffest = std::min(stiffest, scaled);
        }
    EXPECT_LT(stiffest, 0.5) << "the liquid curves more steeply than ideal mixing";
    // Cholesky of I - S + 1e-6 I (a mode taken at the ideal curvature leaves
    // I - S singular there): every pivot positive.
    for (size_t j = 0; j < m; ++j) rest[j][j] += 1e-6;
    for (size_t j = 0; j < m; ++j) {
        double d = rest[j][j];
        for (size_t k = 0; k < j; ++k) d -= rest[j][k] * rest[j][k];
        ASSERT_GT(d, 0.0) << "pivot " << j;
        d = std::sqrt(d);
        rest[j][j] = d;
        for (size_t i = j + 1; i < m; ++i) {
            double v = rest[i][j];
            for (size_t k = 0; k < j; ++k) v -= rest[i][k] * rest[j][k];
            rest[i][j] = v / d;
        }
    }
}

// Fe 2 Ni 1 O 4 Zr 2 binds all its O in ZrO2 beside a liquid that holds Zr
// but no O: the Zr of the liquid must drain in step with a trace O carrier.
// NiO, that carrier, fell to nothing first and was dropped, leaving liquid and
// ZrO2, whose rank then failed; no assemblage converged (702 from 1780 to
// 1880 K). NiO now stays at the floor amount and fixes the O potential.
TEST_F(Regression, TraceCarrierOfAnExactStoichiometryStaysAtTheFloor) {
    const Amounts oxide = {{"Fe", 2.0}, {"Ni", 1.0}, {"O", 4.0}, {"Zr", 2.0}};
    run({{"liquid and ZrO2, 1780 K", "ZIRC-noSUBI.dat", 1780.0, 1.0, oxide, -2965444.498866},
         {"liquid and ZrO2, 1850 K", "ZIRC-noSUBI.dat", 1850.0, 1.0, oxide, -3013200.405054}});
}

// ZIRC-noSUBI Cr 2.75 Fe 1.65 H 2.74 Nb 2.51 O 1.72 Sn 1.09 V 2.05 Zr 1.69 at
// 1857 K: the liquid holds the Cr-Fe-Nb-V melt beside bcc, Sn3Zr5 and ZrO2,
// and at those potentials its Sn-Zr side (about Sn .5 Zr .4) stands at
// activity 1.1. The file lists the liquid once, so the two sides cannot stand
// together: the liquid held on its Sn-Zr side (its Cr, Fe, Nb and V
// eliminated) ends 44 kJ higher, so the end is the lowest the file allows.
TEST_F(Regression, LiquidListedOnceKeepsTheLowerSideOfItsGap) {
    const Amounts amounts = {{"Cr", 2.75}, {"Fe", 1.65}, {"H", 2.74}, {"Nb", 2.51}, {"O", 1.72},
                             {"Sn", 1.09}, {"V", 2.05},  {"Zr", 1.69}};
    constexpr double lowest = -3508814.132872;
    run({{"liquid, bcc, Sn3Zr5, ZrO2, 1857 K", "ZIRC-noSUBI.dat", 1857.0, 1.0, amounts, lowest}});
    if (IsSkipped() || HasFailure()) return;
    int32_t liquid = 0, n = 0, err = 0;
    TQINP("LIQUID", 6, &liquid, &err);
    ASSERT_EQ(err, 0);
    TQNOPC(&liquid, &n, &err);
    std::vector<int32_t> metals;
    for (int32_t c = 1; c <= n; ++c) {
        char name[25] = {};
        TQGNPC(&liquid, &c, name, 24, &err);
        const std::string_view s(name, std::char_traits<char>::length(name));
        for (const char* m : {"CR ", "FE ", "NB ", "V  "})
            if (s.substr(0, 3) == std::string_view(m, 3)) metals.push_back(c);
    }
    ASSERT_EQ(metals.size(), 4u);
    auto set_status = [&](const char* status) {
        for (int32_t c : metals) {
            TQCSPC(&liquid, &c, status, static_cast<int64_t>(std::char_traits<char>::length(status)), &err);
            ASSERT_EQ(err, 0) << status;
        }
    };
    set_status("ELIMINATED");
    const Outcome sn_side = equilibrium(1857.0, 1.0, amounts);
    set_status("ENTERED");
    ASSERT_EQ(sn_side.err, 0);
    EXPECT_LT(sn_side.balance, 1e-8);
    EXPECT_GT(sn_side.g, lowest + 4e4) << "the liquid on its Sn-Zr side";
}

// Nb .5 O 1 is NbO2 exactly (and Fe .1 Sn .1 is FeSn): beside the gas and
// bcc, Nb2O5 is saturated but its amount is a balance of traces, zero at
// working precision. The Newton amount of Nb2O5 came out just below zero
// (-1e-25 mol), the step shrank to nothing, Nb2O5 was dropped and the
// stability test added it back; no assemblage converged (702 from 440 to
// 580 K). Nb2O5 now keeps its trace amount.
TEST_F(Regression, SaturatedPhaseAtATraceOfAnExactStoichiometryKeepsIt) {
    const Amounts oxide = {{"Cr", 2.0}, {"Fe", 0.1}, {"H", 3.0}, {"Nb", 0.5},
                           {"Ni", 0.1}, {"O", 1.0},  {"Sn", 0.1}, {"V", 3.0}};
    const double bar = 1.0 / 1.01325;
    run({{"gas, bcc, NbO2, Nb2O5, 540 K", "ZIRC_no_liq_mod1.dat", 540.0, bar, oxide, -635461.700430},
         {"with fcc and FeSn, 480 K", "ZIRC_no_liq_mod1.dat", 480.0, bar, oxide, -603752.868583},
         {"with fcc, 520 K", "ZIRC_no_liq_mod1.dat", 520.0, bar, oxide, -624702.952894}});
}

// Ca = S binds all Ca in alabandite as CaS beside the Mn-rich cbcc; a trace of
// fcc holding Ca balances the trace of MnS in the alabandite. That assemblage
// converged but was thrown away: the gas (sulfur only, activity near 1e-67)
// came out of its stability search with activity 0, read as a cycle. The
// search had started from activities near 1e63 that an earlier search at other
// potentials left; the floor, relative to them, dropped the one constituent
// with a real activity at once, and the rest fell to nothing. No assemblage
// was left (701).
TEST_F(Regression, CandidateSearchWithStaleActivitiesStartsAgain) {
    const Amounts sulfide = {{"Ca", 2.0}, {"Fe", 1.0}, {"Mn", 4.0}, {"S", 2.0}};
    run({{"alabandite, cbcc and a trace of fcc, 450 K", "FeMnCaS-2.dat", 450.0, 1.0, sulfide, -1013643.370625},
         {"alabandite, cbcc and a trace of fcc, 520 K", "FeMnCaS-2.dat", 520.0, 1.0, sulfide, -1029545.533359}});
}

// The same equilibrium where the trace fcc was lost on the way: an assemblage
// that started with too much CaS drove the fcc's Ca out while the amounts
// still moved, the fcc drained as an Fe-S trace that cannot balance the MnS
// and was dropped (or emptied), and alabandite + cbcc alone fails the phase
// rule (701). Also with Ca = S = 1 and 3 and with less Fe.
TEST_F(Regression, DrainingSoleCarrierOfAZeroComponentRestarts) {
    const Amounts sulfide = {{"Ca", 2.0}, {"Fe", 1.0}, {"Mn", 4.0}, {"S", 2.0}};
    run({{"Ca 2 Fe 1 Mn 4 S 2, 480 K", "FeMnCaS-2.dat", 480.0, 1.0, sulfide, -1020210.945474},
         {"Ca 2 Fe 1 Mn 4 S 2, 500 K", "FeMnCaS-2.dat", 500.0, 1.0, sulfide, -1024797.745877},
         {"Ca 2 Fe 1 Mn 4 S 2, 550 K", "FeMnCaS-2.dat", 550.0, 1.0, sulfide, -1036959.219689},
         {"Ca 1 Fe 1 Mn 4 S 1, 490 K", "FeMnCaS-2.dat", 490.0, 1.0, {{"Ca", 1.0}, {"Fe", 1.0}, {"Mn", 4.0}, {"S", 1.0}},
          -557572.063688},
         {"Ca 3 Fe 1 Mn 4 S 3, 450 K", "FeMnCaS-2.dat", 450.0, 1.0, {{"Ca", 3.0}, {"Fe", 1.0}, {"Mn", 4.0}, {"S", 3.0}},
          -1479118.303894},
         {"Ca 2 Fe .5 Mn 4 S 2, 460 K", "FeMnCaS-2.dat", 460.0, 1.0,
          {{"Ca", 2.0}, {"Fe", 0.5}, {"Mn", 4.0}, {"S", 2.0}}, -1006596.109436}});
}

// Without Fe no fcc is present from the start: alabandite's MnS beside cbcc
// drains to nothing, as nothing holds the Ca it balances, and alabandite +
// cbcc without it fails the rank test of the re-basing (701). The fcc that
// can hold that Ca joins instead.
TEST_F(Regression, MissingCarrierOfTheOtherSignJoins) {
    const Amounts two = {{"Ca", 2.0}, {"Mn", 4.0}, {"S", 2.0}}, one = {{"Ca", 1.0}, {"Mn", 4.0}, {"S", 1.0}};
    run({{"Ca 2 Mn 4 S 2, 310 K", "FeMnCaS-2.dat", 310.0, 1.0, two, -976395.6337},
         {"Ca 2 Mn 4 S 2, 330 K", "FeMnCaS-2.dat", 330.0, 1.0, two, -978182.0133},
         {"Ca 1 Mn 4 S 1, 310 K", "FeMnCaS-2.dat", 310.0, 1.0, one, -508186.8318},
         {"Ca 1 Mn 4 S 1, 410 K", "FeMnCaS-2.dat", 410.0, 1.0, one, -521003.3303}});
}

// FeMnCaS-1 holds two ionic liquids of one name whose ternary terms differ
// tenfold: they are two phases, not instances of one, and must not trade
// compositions (the sulfide-rich liquid then comes out 137 kJ too high).
TEST_F(Regression, SameNamedPhasesWithOtherDataKeepTheirCompositions) {
    run({
        {"TestThermo74", "FeMnCaS-1.dat", 1900.0, 1.0, {{"Fe", 2.0}, {"Mn", 4.0}, {"S", 3.0}}, -1944948.334106},
    });
}

// With both ionic liquids of FeMnCaS-1 absent (alabandite and fcc at first),
// the matte of the second lies in a well of its reciprocal term that a search
// from the end members misses (activity 0.93 on the metallic side): alabandite
// and fcc came out 44 kJ above the liquid and fcc, and G rose with T.
TEST_F(Regression, MatteFoundWhileBothIonicLiquidsAreAbsent) {
    run({
        {"1010 K", "FeMnCaS-1.dat", 1010.0, 1.0, {{"Fe", 2.0}, {"Mn", 4.0}, {"S", 3.0}}, -1164464.287542},
        {"1036 K", "FeMnCaS-1.dat", 1036.0, 1.0, {{"Fe", 2.0}, {"Mn", 4.0}, {"S", 3.0}}, -1184138.727730},
    });
}

// The second ionic liquid of FeMnCaS-1 held as metal, alone (2240 K) or
// beside alabandite and pyrite (400 K), can have its own matte
// supersaturated, which the first, of other data, cannot form: with the first
// absent its search finds nothing. Where nothing else moves, the present
// liquid is searched for its other region as a liquid listed once is, and
// moves there. Without that the answer stopped 1.3 kJ high at 2240 K, and
// 0.7 kJ high at 400 K without the first liquid.
TEST_F(Regression, PresentIonicLiquidFindsItsMatteWhileItsNamesakeIsAbsent) {
    run({
        {"2240 K", "FeMnCaS-1.dat", 2240.0, 1.0, {{"Ca", 0.1}, {"Fe", 2.0}, {"Mn", 3.0}, {"S", 0.1}}, -942892.295801},
        {"400 K", "FeMnCaS-1.dat", 400.0, 1.0, {{"Ca", 0.5}, {"Fe", 1.0}, {"Mn", 0.1}, {"S", 2.0}}, -396179.428770},
    });
}

// Below 491 K the matte (about MnS + Mn) beside alabandite and bcc lies
// between two constituents of the second liquid: every start led by one of
// them came back to the metallic liquid, left 430-713 J too high. The pair
// start that reaches the matte falls for a stretch before it climbs: ended as
// stalled after ten falling passes, it is lost at 484 K too (289 J high).
TEST_F(Regression, MatteBesideAlabanditeFoundFromPairedConstituents) {
    run({
        {"484 K", "FeMnCaS-1.dat", 484.0, 1.0, {{"Fe", 2.0}, {"Mn", 4.0}, {"S", 3.0}}, -819778.959214},
        {"486 K", "FeMnCaS-1.dat", 486.0, 1.0, {{"Fe", 2.0}, {"Mn", 4.0}, {"S", 3.0}}, -820837.514245},
        {"490 K", "FeMnCaS-1.dat", 490.0, 1.0, {{"Fe", 2.0}, {"Mn", 4.0}, {"S", 3.0}}, -822964.216678},
    });
}

// At 488-489.5 K the moves to another region start the matte, alabandite and
// bcc from amounts near the answer, but a trace of Mn in bcc drains for some
// thirty passes first. Started with the wide cap of a new assemblage, the
// damping value grew to 1024 meanwhile, and the full steps that followed threw
// the matte out (its curvature is some 26 times what the Newton system
// assumes): the metallic liquid came out up to 640 J higher, or 701.
TEST_F(Regression, MatteStartedByARegionMoveSettles) {
    run({
        {"488 K", "FeMnCaS-1.dat", 488.0, 1.0, {{"Fe", 2.0}, {"Mn", 4.0}, {"S", 3.0}}, -821899.264353},
        {"489 K", "FeMnCaS-1.dat", 489.0, 1.0, {{"Fe", 2.0}, {"Mn", 4.0}, {"S", 3.0}}, -822431.339777},
        {"489.5 K", "FeMnCaS-1.dat", 489.5, 1.0, {{"Fe", 2.0}, {"Mn", 4.0}, {"S", 3.0}}, -822697.677984},
    });
}

// With surplus S, a fresh run ends with alabandite between its CaS and MnS
// sides beside the FeS-rich liquid and the gas; moved to its CaS side, the Mn
// it gives up shifts the liquid to a metal-rich matte in 220 to 550 damped
// passes. Cut off after 200, the move was given up and the answer stood 31 J
// (960 K) to 412 J (1020 K) above the state a continued run reaches, and
// 195 J above it with more S and Fe, where both liquids remain. In
// FeMnCaS-2 at 380 K the same cut left alabandite holding the MnS that
// pyrrhotite takes, 487 J high.
TEST_F(Regression, FreshMoveOfAlabanditeConvergesBesideTheMatte) {
    const Amounts surplus = {{"Ca", 0.63}, {"Fe", 0.27}, {"Mn", 0.4}, {"S", 2.262}};
    const double bar = 1.0 / 1.01325;
    run({
        {"960 K", "FeMnCaS-1.dat", 960.0, bar, surplus, -519955.200119},
        {"1020 K", "FeMnCaS-1.dat", 1020.0, bar, surplus, -533591.733079},
        {"two liquids, 960 K", "FeMnCaS-1.dat", 960.0, bar, {{"Ca", 1.04}, {"Fe", 0.86}, {"Mn", 0.64}, {"S", 3.679}},
         -908958.811459},
        {"pyrrhotite, 380 K", "FeMnCaS-2.dat", 380.0, bar, {{"Ca", 1.24}, {"Fe", 1.17}, {"Mn", 0.46}, {"S", 4.266}},
         -880511.773631},
    });
}

// A Newton system left without a pivot by a phase drained to nothing (here
// pyrrhotite at 1e-40 mol beside the liquid, alabandite and bcc of the
// answer) drops that phase. The recovery path took out bcc instead, as the
// history held the pattern without pyrrhotite from a visit with the liquid
// at a trace: the run wandered for 440 assemblages and ended 950 J high on
// alabandite and bcc with the liquid at 2e-20 mol (at 380 K: 701).
TEST_F(Regression, PhaseDrainedToNothingLeavesWhenTheSystemFails) {
    run({{"385 K", "FeMnCaS-1.dat", 385.0, 1.0, {{"Ca", 0.5}, {"Fe", 2.0}, {"Mn", 0.5}, {"S", 1.0}}, -373085.290491}});
}

// Ca .5 Fe 2 Mn .5 S 1 at 376-402 K converged to (Ca .5 Mn .5)S alabandite
// beside bcc and a trace of Mn-rich metallic liquid. Alabandite's CaS side
// gives up MnS that no other phase held in amount, so its start there was
// passed over; the trace liquid can take up the Mn, and the MnS goes to the
// other ionic liquid as a matte, about 1 kJ lower.
TEST_F(Regression, StalledPhaseMovesApartWhereATracePhaseTakesWhatItGivesUp) {
    const double bar = 1.0 / 1.01325;
    const Amounts a{{"Ca", 0.5}, {"Fe", 2.0}, {"Mn", 0.5}, {"S", 1.0}};
    run({{"376 K", "FeMnCaS-1.dat", 376.0, bar, a, -372040.115948},
         {"390 K", "FeMnCaS-1.dat", 390.0, bar, a, -373674.718528},
         {"392 K", "FeMnCaS-1.dat", 392.0, bar, a, -373912.226340},
         {"400 K", "FeMnCaS-1.dat", 400.0, bar, a, -374872.084813}});
}

// Ca .5 Fe 2 Mn .5 S 1 at 397 and 403 K: the second ionic liquid, a trace of
// Fe-Mn metal beside (Ca .5 Mn .5)S alabandite (397 K) or beside CaS-rich
// alabandite and pyrrhotite (403 K), has a matte region 1.0 and 4.2 kJ lower.
// At 397 K its move there and alabandite's move to its CaS side came back in
// turn until the moves ran out; at 403 K alabandite's moves used them up and
// the liquid was never searched. Ca .3 Fe 2 Mn 2 S 1 at 370 K ended with
// (Ca .3 Mn .7)S alabandite beside the metallic liquid, 2.3 kJ above the matte
// beside CaS-rich alabandite.
TEST_F(Regression, TraceLiquidBesideAbsentNamesakeReachesItsMatte) {
    const double bar = 1.0 / 1.01325;
    const Amounts a{{"Ca", 0.5}, {"Fe", 2.0}, {"Mn", 0.5}, {"S", 1.0}};
    run({{"397 K", "FeMnCaS-1.dat", 397.0, bar, a, -374510.303571},
         {"403 K", "FeMnCaS-1.dat", 403.0, bar, a, -375236.051851},
         {"Ca .3 Mn 2 370 K", "FeMnCaS-1.dat", 370.0, bar, {{"Ca", 0.3}, {"Fe", 2.0}, {"Mn", 2.0}, {"S", 1.0}},
          -347824.922247}});
}

// Ca .5 Fe 2 Mn .5 S 1 at 382 K: alabandite's new start converged back to
// (Ca .5 Mn .5)S beside bcc and a trace of metallic liquid, level with the
// state it was made from. Counted as a start of the series it closed the
// liquid's own start in its matte region, whose moves alone came back until
// the moves ran out, 0.94 kJ above the matte beside CaS-rich alabandite.
TEST_F(Regression, NewStartThatCameBackLevelLeavesTheLiquidStartOpen) {
    const double bar = 1.0 / 1.01325;
    run({{"382 K", "FeMnCaS-1.dat", 382.0, bar, {{"Ca", 0.5}, {"Fe", 2.0}, {"Mn", 0.5}, {"S", 1.0}},
          -372734.630369}});
}

// Ca .5 Fe 2 Mn .5 S 1 at 500 K converges to (Ca,Mn)S alabandite, bcc and a
// trace of metallic liquid, alabandite held across the gap inside it. Its
// moves came back; then the trace left, the assemblage without it had been
// seen, and the trials that followed ran out: 701. The run goes back to that
// state instead: an answer, no higher than it (the matte beside CaS-rich
// alabandite lies 1.5 kJ lower still; it is not required here).
TEST_F(Regression, RunWithoutEquilibriumGoesBackToTheSettledState) {
    if (!available("FeMnCaS-1.dat")) GTEST_SKIP() << "shared data-file FeMnCaS-1.dat is absent";
    ASSERT_EQ(test_support::load_datafile("FeMnCaS-1.dat"), 0);
    const Case c{"500 K", "FeMnCaS-1.dat", 500.0, 1.0, {{"Ca", 0.5}, {"Fe", 2.0}, {"Mn", 0.5}, {"S", 1.0}},
                 -386534.840787};
    for (auto calc : {TQCE, TQCEN}) {
        const Outcome o = equilibrium(c.t, c.p_atm, c.amounts, calc);
        ASSERT_EQ(o.err, 0) << test_support::message_lines();
        EXPECT_LT(o.balance, 4e-9);
        EXPECT_NEAR(o.euler, 0.0, 1e-7 * std::abs(o.g) + 1e-3);
        EXPECT_LE(o.g, c.g + 1e-7 * std::abs(c.g));
    }
}

// Mn = S = 1 is pure MnS (alabandite). With one phase the sulfur potential is
// left open; pyrrhotite, which holds MnS and S but cannot bound that potential,
// must still be tested at the bounds the liquids set, not taken for a cycle
// that sends every assemblage to the trials until they run out.
TEST_F(Regression, ExactMnSIsAlabanditeAlone) {
    std::vector<Case> cases;
    for (const char* file : {"FeMnCaS-1.dat", "FeMnCaS-2.dat"}) {
        cases.push_back({"MnS 800 K", file, 800.0, 1.0, {{"Mn", 1.0}, {"S", 1.0}}, -294680.353987});
        cases.push_back({"MnS 1200 K", file, 1200.0, 1.0, {{"Mn", 1.0}, {"S", 1.0}}, -352056.199355});
        cases.push_back({"MnS 1850 K", file, 1850.0, 1.0, {{"Mn", 1.0}, {"S", 1.0}}, -461262.496222});
    }
    run(cases);
}

// Fe 0.4 Mn 0.2 Ca 0.5 at 300 K is bcc Fe + fcc Ca + liquid. Bcc and fcc each
// hold Ca and Fe with a wide gap between them; the candidate searches went on
// from where the previous ones ended and kept judging bcc on its Ca side and
// fcc on its Fe side, so hcp + liquid, 759 J higher, passed for stable.
TEST_F(Regression, CandidateWithAGapInsideIsSearchedFromItsEndMembers) {
    run({
        {"sweep:FeMnCaS-1:c1:T300", "FeMnCaS-1.dat", 300.0, 1.0, {{"Fe", 0.4}, {"Mn", 0.2}, {"Ca", 0.5}},
         -11468.686993},
    });
}

// Fe 0.4 Mn 0.2 Ca 0.5 above 1900 K: the two ionic liquids, equal without S,
// form a Ca-rich and an Fe-Mn-rich liquid beside hcp. The absent one was
// searched from the present one's composition and stayed there with activity
// 1, so one liquid (283 J higher at 1925 K) passed for stable. With S the two
// differ: at 400 K the absent one is barely supersaturated 0.0012 away from
// the present one, a near duplicate that must not join (no convergence); at
// 350 K the searches that find nothing must leave the ionic scale of the
// phase as it was.
TEST_F(Regression, SameNamedPhaseOnItsNamesakeIsSearchedAcrossTheGap) {
    if (!available("FeMnCaS-1.dat")) GTEST_SKIP() << "shared data-file FeMnCaS-1.dat is absent";
    const std::vector<Case> cases = {
        {"1925 K", "FeMnCaS-1.dat", 1925.0, 1.0, {{"Fe", 0.4}, {"Mn", 0.2}, {"Ca", 0.5}}, -155614.121321},
        {"2050 K", "FeMnCaS-1.dat", 2050.0, 1.0, {{"Fe", 0.4}, {"Mn", 0.2}, {"Ca", 0.5}}, -170940.922526},
    };
    run(cases);
    run({{"with S, 350 K", "FeMnCaS-1.dat", 350.0, 1.0, {{"Ca", 0.4}, {"Fe", 0.3}, {"Mn", 0.2}, {"S", 0.1}},
          -56472.774815},
         {"with S, 400 K", "FeMnCaS-1.dat", 400.0, 1.0, {{"Ca", 0.4}, {"Fe", 0.3}, {"Mn", 0.2}, {"S", 0.1}},
          -58118.203379}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = equilibrium(c.t, c.p_atm, c.amounts);
        ASSERT_EQ(o.err, 0) << test_support::message_lines();
        EXPECT_GT(result("A", 2, 0), 0.2);
        EXPECT_GT(result("A", 3, 0), 0.2);
    }
}

// Ca .4 Fe .3 Mn .2 S .1 from 1850 to 2450 K is hcp beside an Fe-Mn liquid and
// an Fe-Mn-S matte, the two ionic liquids in the other regions of their gaps
// than in the Ca-rich and Fe-Mn liquids that once passed for stable, up to
// 5 kJ higher (hcp unstable at their potentials, the matte supersaturated in
// the present copies). No move of one liquid alone reaches it: the Ca-rich
// liquid's contents have to go to hcp in the same step. Where the moves lead
// nowhere the calculation goes back to where they started: after moves whose
// assemblages all failed (Ca .2 Mn .5 S .3, once 701), and after moves that
// came back level but less tightly converged (mass balance 1.6e-9 off).
TEST_F(Regression, LiquidCopiesMoveAcrossTheirGapsTogether) {
    const Amounts with_s = {{"Ca", 0.4}, {"Fe", 0.3}, {"Mn", 0.2}, {"S", 0.1}};
    run({{"with S, 2000 K", "FeMnCaS-1.dat", 2000.0, 1.0, with_s, -173387.688858},
         {"with S, 2450 K", "FeMnCaS-1.dat", 2450.0, 1.0, with_s, -224865.869220},
         {"moves that fail", "FeMnCaS-1.dat", 2100.0, 1.0, {{"Ca", 0.2}, {"Mn", 0.5}, {"S", 0.3}}, -219824.680626},
         {"moves that come back", "FeMnCaS-1.dat", 900.0, 1.0, {{"Fe", 0.503}, {"Mn", 0.076}, {"S", 0.421}},
          -93868.603845}});
    const Outcome o = equilibrium(2000.0, 1.0, with_s);
    ASSERT_EQ(o.err, 0) << test_support::message_lines();
    int32_t hcp = 0, err = 0;
    TQINP("HCP_A3", 6, &hcp, &err);
    ASSERT_EQ(err, 0);
    EXPECT_GT(result("A", hcp, 0), 0.5);
}

// FeMnCaS-2 Fe 2 Mn 4 S 3 at 2090-2120 K is the ionic liquid beside nearly
// pure bcc iron. The liquid alone, which once passed (up to 1.6 kJ higher),
// lies inside its own gap (supersaturated at an Fe-rich composition, listed
// once) while bcc is just short of forming: the bcc has to join from a start
// where the liquid has given part of its iron to it (at 2114 K joining as a
// candidate does, the bcc leaves again). FeMnCaS-1 Ca .4 Fe .3 Mn .2 S .1:
// at 2480 K the moves of one liquid copy came back three times to the state
// they left and used up the limit before the lowest state (61 J lower) was
// reached; at 1680 K the two copies only traded places (two states 0.2 J
// apart) until the limit, where a copy taking the sulfur from alabandite is
// 127 J lower.
TEST_F(Regression, PhaseAloneInsideItsGapAndMovesThatComeBack) {
    const Amounts fe_mn_s = {{"Fe", 2.0}, {"Mn", 4.0}, {"S", 3.0}};
    const Amounts with_s = {{"Ca", 0.4}, {"Fe", 0.3}, {"Mn", 0.2}, {"S", 0.1}};
    run({{"liquid and bcc, 2100 K", "FeMnCaS-2.dat", 2100.0, 1.0, fe_mn_s, -2001804.610769},
         {"liquid and bcc, 2114 K", "FeMnCaS-2.dat", 2114.0, 1.0, fe_mn_s, -2015432.532224},
         {"moves that come back, 2480 K", "FeMnCaS-1.dat", 2480.0, 1.0, with_s, -228431.617668},
         {"copies that trade places, 1680 K", "FeMnCaS-1.dat", 1680.0, 1.0, with_s, -140669.337604}});
    if (!available("FeMnCaS-2.dat")) return;
    ASSERT_EQ(test_support::load_datafile("FeMnCaS-2.dat"), 0);
    const Outcome o = equilibrium(2100.0, 1.0, fe_mn_s);
    ASSERT_EQ(o.err, 0) << test_support::message_lines();
    int32_t bcc = 0, err = 0;
    TQINP("BCC_A2", 6, &bcc, &err);
    ASSERT_EQ(err, 0);
    EXPECT_GT(result("A", bcc, 0), 1.0);
}

// ZrH-Dupin, bcc alone inside a gap of its own: its H-rich side lies below
// the tangent of the lone phase, while ZRH2_DELTA, the candidate nearest to
// forming, stands at nearly the lone bcc's composition, so a start where it
// takes a share of the bcc drained back to the bcc alone. H-rich bcc beside
// Zr-rich ZRH2_DELTA is 0.8-1.4 kJ lower (the gas plays no part).
TEST_F(Regression, PhaseAloneInsideItsGapBesideACandidateOfItsOwnComposition) {
    run({{"bcc and ZRH2_DELTA, 1950 K, 100 bar", "ZrH-Dupin.dat", 1950.0, 100.0 / 1.01325,
          {{"Zr", 0.64}, {"H", 0.36}}, -141040.076785},
         {"bcc and ZRH2_DELTA, 1925 K, 100 bar", "ZrH-Dupin.dat", 1925.0, 100.0 / 1.01325,
          {{"Zr", 0.65}, {"H", 0.35}}, -138704.187214}});
}

// ZrH-Dupin, Zr-rich at 10-100 bar above 2400 K: H-rich bcc joins beside
// ZRH2_DELTA and liquid Zr, three phases of two components. The removal that
// followed took out the liquid, whose Gibbs energy was the largest, leaving
// two H-richer phases that cannot hold the amounts, and the trial
// assemblages ran out (no result). bcc beside the liquid is the answer.
TEST_F(Regression, JoiningPhaseReplacesThePhaseTheAmountsCanSpare) {
    run({{"bcc and liquid Zr, 2500 K, 100 bar", "ZrH-Dupin.dat", 2500.0, 100.0 / 1.01325, {{"Zr", 0.95}, {"H", 0.05}},
          -197866.655379},
         {"bcc and liquid Zr, 2500 K, 20 bar", "ZrH-Dupin.dat", 2500.0, 20.0 / 1.01325, {{"Zr", 2.59}, {"H", 0.39}},
          -588560.074887}});
}

// ZrH-Dupin, Zr-rich at 20-100 bar near 2420-2475 K: the first bcc beside
// liquid Zr is Zr-rich and loses the liquid; later H-rich bcc joins beside
// ZRH2_DELTA and the liquid, where every removal gives a pair of phases
// tried before (bcc and the liquid among them, with bcc Zr-rich then). No
// removal was made, and the trial assemblages ran out (no result). The
// phase the joining bcc replaces by mass balance, ZRH2_DELTA, leaves.
TEST_F(Regression, JoiningPhaseAtAnotherCompositionReplacesAPhaseOfASeenPair) {
    run({{"bcc and liquid Zr, 2425 K, 100 bar", "ZrH-Dupin.dat", 2425.0, 100.0 / 1.01325, {{"Zr", 0.86}, {"H", 0.14}},
          -188892.119328},
         {"bcc and liquid Zr, 2420 K, 20 bar", "ZrH-Dupin.dat", 2420.0, 20.0 / 1.01325, {{"Zr", 2.59}, {"H", 0.39}},
          -561278.456021},
         {"bcc and liquid Zr, 2420 K, 50 bar", "ZrH-Dupin.dat", 2420.0, 50.0 / 1.01325, {{"Zr", 2.59}, {"H", 0.39}},
          -561278.456021},
         {"bcc and liquid Zr, 2475 K, 100 bar", "ZrH-Dupin.dat", 2475.0, 100.0 / 1.01325, {{"Zr", 2.59}, {"H", 0.39}},
          -580002.170216},
         {"bcc and liquid Zr, 2450 K, 50 bar", "ZrH-Dupin.dat", 2450.0, 50.0 / 1.01325, {{"Zr", 0.88}, {"H", 0.12}},
          -191806.168631}});
}

// FeMnCaS-2, Fe-Mn with a trace of Ca near 300 K: fcc holding the Ca joins
// beside bcc, cbcc and the phase that held it. The assemblage without that
// phase had been seen (with an Fe-rich fcc), so the removal took out cbcc,
// leaving phases that cannot hold the Mn, and the trial assemblages ran out
// (no result from 1e-7 to 1e-5 mol Ca). fcc replaces the Ca holder.
TEST_F(Regression, JoiningSolutionReplacesTheCarrierWhoseAssemblageWasSeen) {
    run({{"Ca 1e-6 Fe 1 Mn .5, 300 K", "FeMnCaS-2.dat", 300.0, 1.0, {{"Ca", 1e-6}, {"Fe", 1.0}, {"Mn", 0.5}},
          -13040.692311},
         {"Ca 1e-5 Fe 1 Mn .5, 305 K", "FeMnCaS-2.dat", 305.0, 1.0, {{"Ca", 1e-5}, {"Fe", 1.0}, {"Mn", 0.5}},
          -13279.666660},
         {"Ca 1e-7 Fe 1.65 Mn .037, 298.15 K", "FeMnCaS-2.dat", 298.15, 1.0,
          {{"Ca", 1e-7}, {"Fe", 1.6517072}, {"Mn", 0.0371444}}, -13075.239466}});
}

// Which same-named phases count as instances, and that the full copy tables
// (names and data routines use them) survive a calculation.
TEST_F(Regression, InstancesAreCopiesWithTheSameData) {
    struct Row {
        const char* file;
        bool same;
    };
    for (const Row& r : {Row{"FeMnCaS-1.dat", false}, Row{"ZIRC_no_liq.dat", true}}) {
        if (!available(r.file)) GTEST_SKIP() << "shared data-file " << r.file << " is absent";
        ASSERT_EQ(test_support::load_datafile(r.file), 0) << r.file;
        SCOPED_TRACE(r.file);
        ASSERT_EQ(thermocore::PHASE_COPY_COUNT(2), 1);
        ASSERT_EQ(thermocore::PHASE_COPY(2, 1), 3);
        EXPECT_EQ(equilibrium(1900.0, 1.0, {{"Fe", 0.6}, {"S", 0.4}}).err, 0);
        EXPECT_EQ(thermocore::PHASE_COPY_COUNT(2), 1);
        EXPECT_EQ(thermocore::PHASE_COPY(2, 1), 3);
        EXPECT_EQ(thermocore::same_phase_data(2, 3), r.same);
        EXPECT_TRUE(thermocore::same_phase_data(2, 2));
        EXPECT_EQ(thermocore::identical_phase_data(2, 3), r.same);
        EXPECT_TRUE(thermocore::identical_phase_data(2, 2));
        if (!r.same) continue;
        // One standard energy a last bit apart: still an instance, no longer
        // identical (a search of one cannot stand for the other).
        double& g = thermocore::STANDARD_G(thermocore::PHASE_FIRST(3));
        const double kept = g;
        g = std::nextafter(g, g > 0.0 ? 0.0 : 1.0);
        EXPECT_TRUE(thermocore::same_phase_data(2, 3));
        EXPECT_FALSE(thermocore::identical_phase_data(2, 3));
        g = kept;
        EXPECT_TRUE(thermocore::identical_phase_data(2, 3));
    }
}

// ZIRC_no_liq.dat with the one interaction term of NBH_BETA damaged (its
// fourth coefficient -696831.5 in place of 0, a reader fuzzer's find), 1 mol
// of every component at 1000 K: NBH_BETA becomes absurdly stable, and every
// assemblage holding it gets a Newton system that is singular in effect
// (potentials near -1e7, steps of 1e-7 a pass) while the stability test keeps
// adding it back. Such an assemblage fails within 250 passes instead of 6000,
// and the call gives up with 702 after a hundred of them instead of filling
// all 2500 history entries (half a minute in a release build). The intact
// file at the same conditions is untouched by either bound.
// FeMnCaS-1 Ca .4 Fe .3 Mn .2 S .1 at 315 and 380 K: the converged metal
// liquid + alabandite + bcc + fcc, its traces put back, lost the liquid and
// every later assemblage failed (701) where both neighbours converge. The
// calculation now ends at the converged assemblage, the same as with one
// liquid copy eliminated.
TEST_F(Regression, TracesPutBackThatLeadNowhereEndAtTheConvergedAssemblage) {
    const Amounts with_s = {{"Ca", 0.4}, {"Fe", 0.3}, {"Mn", 0.2}, {"S", 0.1}};
    run({{"315 K", "FeMnCaS-1.dat", 315.0, 1.0, with_s, -55452.906527},
         {"380 K", "FeMnCaS-1.dat", 380.0, 1.0, with_s, -57421.368770}});
}

// FeMnCaS-1, Fe 2 Mn 4 S 3 from 1010 to 1210 K: alabandite + fcc passed for
// stable up to 58 kJ above a Fe-Mn-S matte + fcc (45 kJ at 1050 K). The ionic
// liquid's search ended MnS-rich just below activity 1; its search from the
// end members was skipped as led by the same constituent, and where it runs
// it misses the matte too, which a start led by another constituent finds.
// Likewise Ca .4 Fe .3 Mn .2 S .1 at 930 K (alpha-Mn in place of the metal
// liquid, 90 J higher).
TEST_F(Regression, IonicLiquidIsSearchedFromEveryLeadingConstituent) {
    run({{"matte, 1050 K", "FeMnCaS-1.dat", 1050.0, 1.0, {{"Fe", 2.0}, {"Mn", 4.0}, {"S", 3.0}}, -1194808.873458},
         {"metal liquid, 930 K", "FeMnCaS-1.dat", 930.0, 1.0, {{"Ca", 0.4}, {"Fe", 0.3}, {"Mn", 0.2}, {"S", 0.1}},
          -85102.704096}});
}

// WAuArNeO-2, one mole of each component, 2430 to 2580 K: Delete and
// Quaternary (RKMP, each listed once) came out about 77 kJ high at every
// other temperature, Ar in Delete and Au in Quaternary where the minimum has
// them the other way round. Delete's search from its end members came back
// to its own composition; a start led by Au finds it supersaturated (activity
// 10 at 2440 K), and one move reaches the minimum.
TEST_F(Regression, RkmpPhaseIsSearchedFromEveryLeadingConstituent) {
    const Amounts each = {{"W", 1.0}, {"Au", 1.0}, {"Ar", 1.0}, {"Ne", 1.0}, {"O", 1.0}};
    run({{"2440 K", "WAuArNeO-2.dat", 2440.0, 1.0, each, -1540693.165281},
         {"2500 K", "WAuArNeO-2.dat", 2500.0, 1.0, each, -1611364.872894},
         {"2550 K", "WAuArNeO-2.dat", 2550.0, 1.0, each, -1670433.459726}});
}

// FeMnCaS-1 Ca 1.82 Fe 2.69 Mn 1.87, 1 bar, 1410 to 1470 K: fcc ((Ca,Fe,Mn,
// S):Va) was held Ca-rich at activity 0.66, on the side its most stable end
// member leads, while Fe-Mn fcc stood at 1.07; the calls ended with the ionic
// liquid, alpha-Mn or bcc beside hcp, 2.4 to 2.6 kJ above fcc beside hcp.
TEST_F(Regression, MixtureOfOneMixingSublatticeIsSearchedFromItsLeads) {
    const double bar = 1.0 / 1.01325;
    const Amounts camn = {{"Ca", 1.82}, {"Fe", 2.69}, {"Mn", 1.87}};
    run({{"liquid and hcp, 1410 K", "FeMnCaS-1.dat", 1410.0, bar, camn, -565258.550874},
         {"liquid, alpha-Mn and hcp, 1440 K", "FeMnCaS-1.dat", 1440.0, bar, camn, -583005.667773},
         {"bcc and hcp, 1470 K", "FeMnCaS-1.dat", 1470.0, bar, camn, -600919.672692}});
}

TEST_F(Regression, SingularAssemblagesEndTheirCallEarly) {
    using namespace thermocore;
    if (!available("ZIRC_no_liq.dat")) GTEST_SKIP() << "shared data-file ZIRC_no_liq.dat is absent";
    struct Run {
        double coefficient;
        int32_t err;
    };
    for (const Run r : {Run{-696831.5, 702}, Run{0.0, 0}}) {
        SCOPED_TRACE(r.coefficient);
        ASSERT_EQ(test_support::load_datafile("ZIRC_no_liq.dat"), 0);
        int32_t phase = 0, err = 0;
        TQINP("NBH_BETA", 8, &phase, &err);
        ASSERT_EQ(err, 0);
        const int32_t term = EXCESS_FIRST(phase);
        ASSERT_EQ(EXCESS_LAST(phase), term);
        ASSERT_EQ(EXCESS_COEFFS(term, 1), -10210.0);
        ASSERT_EQ(EXCESS_COEFFS(term, 4), 0.0);
        EXCESS_COEFFS(term, 4) = r.coefficient;
        for (int32_t i = 0; i <= MAX_HISTORY; ++i) ASSEMBLAGE_HISTORY(i).blank();
        int32_t nsc = 0;
        TQNOSC(&nsc, &err);
        set_condition("T", 0, 1000.0);
        set_condition("P", 0, 1.0);
        for (int32_t c = 1; c <= nsc; ++c) set_condition("IA", c, 1.0);
        int32_t ip = 0, ic = 0;
        double vals[2] = {0.0, 0.0};
        TQCE(" ", 1, &ip, &ic, vals, &err);
        if (r.err != 0 && err == 0) {
            // The damaged file may also end in an equilibrium of its own
            // model, on another path (an activity search that ends a little
            // closer to its composition): then a sound one.
            const double g = result("G", 0, 0);
            double euler = -g;
            for (int32_t c = 1; c <= nsc; ++c) euler += result("MU", 0, c);
            int32_t nph = 0;
            TQNOP(&nph, &err);
            double amount[1500] = {};
            int32_t all = -1, zero = 0;
            TQGETR("A", 1, &all, &zero, amount, &err);
            std::vector<double> held(static_cast<size_t>(nsc) + 1, 0.0);
            for (int32_t ph = 1; ph <= nph; ++ph) {
                if (amount[ph - 1] <= 0.0) continue;
                double content[80] = {};
                int32_t idx = ph, every = -1;
                TQGETR("AP", 2, &idx, &every, content, &err);
                for (int32_t c = 1; c <= nsc; ++c) held[static_cast<size_t>(c)] += content[c - 1];
            }
            for (int32_t c = 1; c <= nsc; ++c) EXPECT_NEAR(held[static_cast<size_t>(c)], 1.0, 1e-9) << c;
            EXPECT_NEAR(euler, 0.0, 1e-7 * std::abs(g) + 1e-3);
        } else {
            EXPECT_EQ(err, r.err) << test_support::message_lines();
        }
        int32_t used = 0;
        for (int32_t i = 1; i <= MAX_HISTORY; ++i) used += ASSEMBLAGE_HISTORY(i).view().find('T') != std::string_view::npos;
        EXPECT_LT(used, 500);
    }
}

}  // namespace

// Without Mn, FeMnCaS-1's two ionic liquids differ only in terms that cannot
// act: they are one state, and the first of them is the one reported, at
// every temperature and on a repeat (targets on it rely on that).
TEST_F(Regression, SameNamedPhasesEqualInTheSystemReportTheFirst) {
    if (!available("FeMnCaS-1.dat")) GTEST_SKIP() << "shared data-file FeMnCaS-1.dat is absent";
    ASSERT_EQ(test_support::load_datafile("FeMnCaS-1.dat"), 0);
    for (const double t : {1000.0, 1150.0, 1161.5, 1300.0, 1400.0}) {
        SCOPED_TRACE(t);
        for (auto* calc : {TQCE, TQCEN}) {
            const Outcome o = equilibrium(t, 1.0, {{"Fe", 0.6}, {"S", 0.4}}, calc);
            ASSERT_EQ(o.err, 0) << test_support::message_lines();
            EXPECT_LT(o.balance, 1e-9);
            EXPECT_GT(result("A", 2, 0), 0.2);
            EXPECT_EQ(result("A", 3, 0), 0.0);
        }
    }
}

// The CsTe-2 liquid Cs+ : (Va, Cs2Te, Te) at Cs 2 Te 1 has two states of low
// energy, one led by the associate Cs2Te and one by Cs and Te; they cross
// near 1790 K and each is supersaturated at the other's potentials. A full
// run ended in the Te-led state below the crossing (1.2 kJ higher at 1725 K),
// and a run continued across the crossing kept the state it came from (1.1
// kJ higher at 1850 K). Both must end in the lower state, either way.
TEST_F(Regression, LiquidWithTwoStatesEndsInTheLowerFromEitherSide) {
    const Amounts cs2te = {{"Cs", 2.0}, {"Te", 1.0}};
    const Case below = {"Cs2Te 1725 K", "CsTe-2.dat", 1725.0, 1.0, cs2te, -825358.765389};
    const Case above = {"Cs2Te 1850 K", "CsTe-2.dat", 1850.0, 1.0, cs2te, -871914.865914};
    run({below, above});
    for (const auto& [from, to] : {std::pair{below, above}, std::pair{above, below}}) {
        SCOPED_TRACE(std::string(from.name) + " to " + to.name);
        ASSERT_EQ(equilibrium(from.t, from.p_atm, from.amounts).err, 0);
        expect_sound(to, equilibrium(to.t, to.p_atm, to.amounts, TQCEN));
    }
}

// ternaryMiscibility-Kaye lists BCCN three times. At Mo = Tc = Ru = Pd = 1, a
// full run at 692 K ended with two instances, 830 J above the three that
// exist there (the absent one was searched only from the present ones'
// compositions). A sweep continued from 562 K kept an instance in a shallow
// minimum next to the lower one, 7 to 106 J too high at 605 to 736 K.
TEST_F(Regression, InstancesOfAGapEndInTheLowerStateFromEitherRun) {
    const Amounts all = {{"Mo", 1.0}, {"Tc", 1.0}, {"Ru", 1.0}, {"Pd", 1.0}};
    const char* file = "ternaryMiscibility-Kaye.dat";
    run({{"692 K", file, 692.307692, 1.0, all, -105587.175965}});
    ASSERT_EQ(equilibrium(561.538462, 1.0, all).err, 0);
    for (const Case& c : std::vector<Case>{{"605 K", file, 605.128205, 1.0, all, -85237.896212},
                                           {"649 K", file, 648.717949, 1.0, all, -95184.886794},
                                           {"736 K", file, 735.897436, 1.0, all, -116436.603393}}) {
        SCOPED_TRACE(c.name);
        expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts, TQCEN));
    }
}

// FeMnCaS-2, Ca .1 Mn 2 S .5: alabandite has a gap between CaS and MnS and
// no copy. Down to 1145 K the ionic liquid stands beside a Ca-rich
// alabandite and cbcc; below, a Mn-rich alabandite that holds all the S
// replaces both. A run continued down from 1175 K kept the liquid and the
// Ca-rich alabandite, 48 to 354 J high at 1140 to 1125 K.
TEST_F(Regression, ContinuedRunLeavesAPhaseOnTheFarSideOfItsGap) {
    if (!available("FeMnCaS-2.dat")) GTEST_SKIP() << "shared data-file FeMnCaS-2.dat is absent";
    ASSERT_EQ(test_support::load_datafile("FeMnCaS-2.dat"), 0);
    const double bar = 1.0 / 1.01325;
    const Amounts in = {{"Ca", 0.1}, {"Mn", 2.0}, {"S", 0.5}};
    ASSERT_EQ(equilibrium(1175.0, bar, in).err, 0);
    const std::pair<double, double> lowest[] = {
        {1140.0, -276314.218}, {1135.0, -275391.066}, {1130.0, -274469.901}, {1125.0, -273550.728}};
    for (double t = 1170.0; t >= 1125.0; t -= 5.0) {
        SCOPED_TRACE(t);
        const Outcome o = equilibrium(t, bar, in, TQCEN);
        double g = o.g;
        for (const auto& [tt, gg] : lowest)
            if (tt == t) g = gg;
        expect_sound({"continued down from 1175 K", "FeMnCaS-2.dat", t, bar, in, g}, o);
    }
}

// ClAlNa, Cl .5 Al 2.39 Na 2.38: continued up from 1290 K, where the
// quadruplet liquid holds everything, the liquid stayed alone at 1320 K
// (286 J high) and beside a little gas at 1350 K (2.5 kJ high), inside its
// gap: every other phase stood below activity 1, and moving the liquid
// across its gap came back, as no phase took what the Al-rich side leaves.
// A full run finds the Al-rich liquid beside a gas of Na and NaCl(s).
// Cl .64 Al 1.58 Na 1.93 continued up from 1300 K likewise kept the liquid
// alone at 1340 K, 154 J above the Al-rich liquid beside gas and NaCl(s),
// where the liquid's compositions lowest at the end's potentials showed no
// state lower beside the gas and NaCl(s), only those lowest at the
// potentials of that state did.
TEST_F(Regression, ContinuedLiquidInsideItsGapEndsAtTheFullRunsState) {
    if (!available("ClAlNa.dat")) GTEST_SKIP() << "shared data-file ClAlNa.dat is absent";
    ASSERT_EQ(test_support::load_datafile("ClAlNa.dat"), 0);
    const double bar = 1.0 / 1.01325;
    const Amounts al_rich = {{"Cl", 0.5}, {"Al", 2.39}, {"Na", 2.38}};
    const Amounts salt = {{"Cl", 0.64}, {"Al", 1.58}, {"Na", 1.93}};
    const struct {
        const Amounts& in;
        double from, step, t, g;
    } chains[] = {{al_rich, 1290.0, 30.0, 1320.0, -677737.833408},
                  {al_rich, 1290.0, 60.0, 1350.0, -695501.927817},
                  {salt, 1300.0, 20.0, 1340.0, -635132.938797}};
    for (const auto& c : chains) {
        SCOPED_TRACE(c.t);
        ASSERT_EQ(equilibrium(c.from, bar, c.in).err, 0);
        for (double t = c.from + c.step; t < c.t; t += c.step) ASSERT_EQ(equilibrium(t, bar, c.in, TQCEN).err, 0);
        expect_sound({"continued up", "ClAlNa.dat", c.t, bar, c.in, c.g}, equilibrium(c.t, bar, c.in, TQCEN));
    }
}

// ClAlNa Cl 2.85 Al 2.5 Na 1.62 at 100 bar: down to 1750 K the quadruplet
// liquid holds everything; below, an Al-rich liquid stands beside NaCl(s).
// Continued down from 1750 K the liquid stayed alone, inside its gap, with
// NaCl(s) below activity 1 (341 J high at 1700 K, 6.7 kJ at 1500 K): its
// other region had no start of its own, and the move was dropped as the
// liquid was alone.
TEST_F(Regression, ContinuedLoneLiquidInsideItsGapTakesTheSaltBeside) {
    if (!available("ClAlNa.dat")) GTEST_SKIP() << "shared data-file ClAlNa.dat is absent";
    ASSERT_EQ(test_support::load_datafile("ClAlNa.dat"), 0);
    const double atm = 100.0 / 1.01325;
    const Amounts in = {{"Cl", 2.845949299517435}, {"Al", 2.498447178052609}, {"Na", 1.622865354026937}};
    for (const auto& [t, g] : {std::pair{1700.0, -1758950.626735}, std::pair{1600.0, -1691639.319632},
                               std::pair{1500.0, -1626147.868482}}) {
        SCOPED_TRACE(t);
        ASSERT_EQ(equilibrium(1750.0, atm, in).err, 0);
        expect_sound({"continued down from 1750 K", "ClAlNa.dat", t, atm, in, g}, equilibrium(t, atm, in, TQCEN));
    }
}

// ZIRC_no_liq_mod1 at 100 bar, continued from 542 K to 602 K: the run ended
// with fcc and more Laves phase in place of mu and FeSn2, above the amounts
// it started from, and its run from those amounts went the same way. That
// end was reported, 2.9 kJ above the full run's state. (The full run's end
// is the lowest state known, 0.36 kJ below the amounts of 542 K held there.)
TEST_F(Regression, ContinuationEndingAboveItsStartTwiceRunsAfresh) {
    const double bar = 1.0 / 1.01325;
    const Amounts in = {{"Cr", 1.4520290122663873}, {"Fe", 2.0686123356167174}, {"Nb", 1.7585057450357024},
                        {"Ni", 0.40259821378868993}, {"O", 2.3109760473477228}, {"Sn", 2.57316460411574},
                        {"V", 1.3516397359443468},  {"Zr", 1.9523302296026026}};
    const Case at = {"602 K", "ZIRC_no_liq_mod1.dat", 602.3712582950235, 100.0 * bar, in, -1826472.959863};
    run({at});
    ASSERT_EQ(equilibrium(542.3712582950235, 100.0 * bar, in).err, 0);
    expect_sound(at, equilibrium(at.t, at.p_atm, at.amounts, TQCEN));
}

// The same amounts, continued from 624 K to 626 K: the run carried LAVES_C14
// from Ni2Zr across its gap (fcc joined, 4 kJ high), and its run from the
// start amounts found the equilibrium. There the phase lies below its own
// tangent at (Fe,Cr)2Nb; the move there led 4 kJ higher, and the end before
// the move, converged again from its amounts, was carried off once more, so
// that only a fresh run of the same call found the equilibrium. The end
// before the move comes back as it stood: the continuation ends there itself.
TEST_F(Regression, ContinuationKeepsItsEndWhenAPhaseMoveLedHigher) {
    const double bar = 1.0 / 1.01325;
    const Amounts in = {{"Cr", 1.4520290122663873}, {"Fe", 2.0686123356167174}, {"Nb", 1.7585057450357024},
                        {"Ni", 0.40259821378868993}, {"O", 2.3109760473477228}, {"Sn", 2.57316460411574},
                        {"V", 1.3516397359443468},  {"Zr", 1.9523302296026026}};
    const Case at = {"626 K", "ZIRC_no_liq_mod1.dat", 626.0, 100.0 * bar, in, -1842428.069102};
    if (!available(at.file)) GTEST_SKIP() << "shared data-file " << at.file << " is absent";
    ASSERT_EQ(test_support::load_datafile(at.file), 0);
    ASSERT_EQ(equilibrium(624.0, at.p_atm, in).err, 0);
    const int32_t afresh = thermocore::continuations_run_afresh();
    expect_sound(at, equilibrium(at.t, at.p_atm, at.amounts, TQCEN));
    EXPECT_EQ(thermocore::continuations_run_afresh(), afresh);
}

// The same amounts, full runs at 100 bar: LAVES_C14's moves to Ni2(Zr,Cr)
// came back, and its last move took it to (Cr,Ni)2Zr, lower, where
// Ni2(Zr,Cr) then stood at ln a 0.6 (the calculation ended there, 1.5 kJ
// above). At 626 K the Ni2Zr end member alone lies below the potentials of
// that state as well. At 626 K a repeat from the result was carried 4 kJ
// higher and returned that end: the end of a full run was not kept, so the
// repeat had nothing to fall back on.
TEST_F(Regression, PhaseWhoseLastMoveLedLowerMovesLastAgain) {
    const double bar = 1.0 / 1.01325;
    const Amounts in = {{"Cr", 1.4520290122663873}, {"Fe", 2.0686123356167174}, {"Nb", 1.7585057450357024},
                        {"Ni", 0.40259821378868993}, {"O", 2.3109760473477228}, {"Sn", 2.57316460411574},
                        {"V", 1.3516397359443468},  {"Zr", 1.9523302296026026}};
    run({{"584 K", "ZIRC_no_liq_mod1.dat", 584.37, 100.0 * bar, in, -1814650.076303},
         {"626 K", "ZIRC_no_liq_mod1.dat", 626.0, 100.0 * bar, in, -1842428.069102}});
}

// The same amounts, a full run at 652 K: LAVES_C14's move to Ni2(Zr,Cr)
// brought in mu and FeSn2 and converged 3.4 kJ below where the call ended,
// with NBSN2 still to join; the first steps after that join drained FeSn2
// and then the Laves phase, and every later move came back to (Cr,Fe)2Nb
// beside fcc, 3.6 kJ above the state the join leads to. Full runs that
// ended above a state they had joined from as well: ZIRC_no_liq_mod1 at
// 2957 K, gas beside two liquids 21 kJ above the liquids beside FCC_C1 and
// less gas; ZIRC_no_liq_mod2 at 1385 K and 100 bar, 104 J high.
TEST_F(Regression, RunEndingAboveTheStateAPhaseJoinedJoinsThereAgain) {
    const double bar = 1.0 / 1.01325;
    const Amounts in = {{"Cr", 1.4520290122663873}, {"Fe", 2.0686123356167174}, {"Nb", 1.7585057450357024},
                        {"Ni", 0.40259821378868993}, {"O", 2.3109760473477228}, {"Sn", 2.57316460411574},
                        {"V", 1.3516397359443468},  {"Zr", 1.9523302296026026}};
    const Amounts hot = {{"Cr", 2.5032556186194435}, {"Fe", 1.671864300869059},   {"Nb", 1.1403442818867542},
                         {"Ni", 0.16961568889831047}, {"O", 1.3304914426317895}, {"Sn", 0.9160195768434205},
                         {"Zr", 0.08015537440999534}};
    const Amounts mod2 = {{"Cr", 1.7768693325175557}, {"Fe", 0.6146616648076544}, {"Ni", 0.27020627274548237},
                          {"O", 0.6243331095146447},  {"Sn", 0.35684003577809625}, {"V", 0.1212258322737169},
                          {"Zr", 0.19926659385554524}};
    run({{"652 K", "ZIRC_no_liq_mod1.dat", 652.0, 100.0 * bar, in, -1860576.233363},
         {"2957 K", "ZIRC_no_liq_mod1.dat", 2956.6543861149485, bar, hot, -2483772.610769},
         {"1385 K", "ZIRC_no_liq_mod2.dat", 1384.688511733604, 100.0 * bar, mod2, -988625.507786}});
}

// ClAlNa, Cl 3 Na 1 Al 1 at 1500 K: a full run ended with gas, an AlCl3-rich
// liquid and NaCl(s) 400 K above its melting point, 1.6 kJ above gas and a
// liquid that holds the NaCl (a run continued from 1300 K found that).
//
// ClAlNa Cl 2.76 Al .97 Na 1.65 at 1 bar: a full run at 1230 K ended with
// NaCl(s) beside a liquid (Cl 1.6 Al .97 Na .49), 1.8 kJ above one liquid
// holding everything. The search of the liquid from its end members found
// only an Al-rich region, and each move there came back; the region around
// molten NaCl, which takes up the solid, was never searched. Runs continued
// up from 1140 K kept the solid to 1230 K (3 J high at 1170 K, 931 J at
// 1200 K).
TEST_F(Regression, SolidAboveItsMeltingPointDissolvesInTheLiquid) {
    if (!available("ClAlNa.dat")) GTEST_SKIP() << "shared data-file ClAlNa.dat is absent";
    const double bar = 1.0 / 1.01325;
    const Amounts in = {{"Cl", 2.76}, {"Al", 0.97}, {"Na", 1.65}};
    run({{"1500 K", "ClAlNa.dat", 1500.0, 1.0, {{"Cl", 3.0}, {"Na", 1.0}, {"Al", 1.0}}, -1405896.626877},
         {"Cl 2.76 Al .97 Na 1.65, 1230 K", "ClAlNa.dat", 1230.0, bar, in, -1333998.959205}});
    ASSERT_EQ(equilibrium(1140.0, bar, in).err, 0);
    for (const auto& [t, g] : {std::pair{1170.0, -1305233.067223}, std::pair{1200.0, -1319543.039511},
                               std::pair{1230.0, -1333998.959205}}) {
        SCOPED_TRACE(t);
        expect_sound({"continued up from 1140 K", "ClAlNa.dat", t, bar, in, g}, equilibrium(t, bar, in, TQCEN));
    }
}

// A solution phase alone at the system's composition, inside a gap of its
// own: its other side beside a phase that takes up the rest is lower. Full
// runs ended with the phase alone: ZIRC-test64 bcc, 1.5 kJ (1110 K, where the
// gas drained from the first start beside the bcc), 3.2 kJ (1140 K) and 6.8
// kJ (1200 K) above O-poor bcc beside gas; the ClAlNa liquid 1.1 kJ and 21.7
// kJ above an Al-rich liquid beside NaCl(s), and at 1600 K 11.7 kJ above
// that liquid beside a gas of the salt (runs continued from a neighbouring
// temperature found those).
TEST_F(Regression, PhaseAloneInsideItsGapMovesBesideAPhaseThatTakesTheRest) {
    const double bar = 1.0 / 1.01325;
    const Amounts salt = {{"Cl", 1.5}, {"Al", 1.51}, {"Na", 1.43}};
    const Amounts bcc = {{"Fe", 2.04}, {"Nb", 0.39}, {"Ni", 0.15}, {"O", 0.91}, {"Sn", 2.43}, {"Zr", 0.97}};
    run({{"bcc beside gas, 1110 K", "ZIRC-test64.dat", 1110.0, bar, bcc, -718465.119337},
         {"bcc beside gas, 1140 K", "ZIRC-test64.dat", 1140.0, bar, bcc, -738543.705302},
         {"bcc beside gas, 1200 K", "ZIRC-test64.dat", 1200.0, bar, bcc, -779179.677040},
         {"Cl 2.92 Al .93 Na 2.1, 1170 K", "ClAlNa.dat", 1170.0, bar, {{"Cl", 2.92}, {"Al", 0.93}, {"Na", 2.1}},
          -1449058.271234},
         {"Cl 1.5 Al 1.51 Na 1.43, 1260 K", "ClAlNa.dat", 1260.0, bar, salt, -912429.496635},
         {"Cl 1.5 Al 1.51 Na 1.43, 1600 K", "ClAlNa.dat", 1600.0, bar, salt, -1040338.931974}});
}

// ClAlNa at 1 bar, the quadruplet liquid beside the gas: full runs ended with
// an Al-rich liquid beside a gas of the salt, as the search of the liquid from
// its end members came back to the region it held and found no salt melt
// (Cl 2.92 Al .93 Na 2.1: 4.5 kJ above one salt melt holding everything at
// 1650 K; Cl 1.04 Al .23 Na 1.39: 3.9 kJ and 0.9 kJ above a salt melt beside
// a gas of Na at 1620 K and 1650 K).
TEST_F(Regression, QuadrupletLiquidBesideTheGasFindsItsSaltRegion) {
    const double bar = 1.0 / 1.01325;
    const Amounts salt = {{"Cl", 1.04}, {"Al", 0.23}, {"Na", 1.39}};
    run({{"Cl 2.92 Al .93 Na 2.1, 1650 K", "ClAlNa.dat", 1650.0, bar, {{"Cl", 2.92}, {"Al", 0.93}, {"Na", 2.1}},
          -1717225.914812},
         {"Cl 1.04 Al .23 Na 1.39, 1620 K", "ClAlNa.dat", 1620.0, bar, salt, -728243.556267},
         {"Cl 1.04 Al .23 Na 1.39, 1650 K", "ClAlNa.dat", 1650.0, bar, salt, -737173.017340}});
}

// ClAlNa Cl 2.56 Al .64 Na .77 at 1 bar: full runs at 1540-1570 K ended with
// an Al-rich liquid beside a gas of NaAlCl4 and NaCl, 570 J (1540 K) to 27 J
// (1570 K) above one salt melt beside the gas. The search led by AlCl3, the
// end member nearest the gas's formula, came back to the Al-rich region; the
// one led by NaCl, never made, finds the salt melt (a run continued up from
// 1500 K ends there).
TEST_F(Regression, QuadrupletLiquidBesideASaltGasFindsTheSaltMelt) {
    const double bar = 1.0 / 1.01325;
    const Amounts in = {{"Cl", 2.56}, {"Al", 0.64}, {"Na", 0.77}};
    run({{"1540 K", "ClAlNa.dat", 1540.0, bar, in, -1178657.527587},
         {"1570 K", "ClAlNa.dat", 1570.0, bar, in, -1191736.580921}});
}

// ClAlNa at 1 bar: full runs kept the quadruplet liquid in one region where
// another is lower, and it was never searched at another composition. Cl 3
// Na 1 Al 1: an Al-rich liquid beside NaCl(s) and NaAlCl4(s) at 398 K (77 J
// above the salt melt) and beside the gas at 1532 K (385 J above a salt melt
// with less gas); Cl 2 Al 2 Na 3 at 1600 K: a mixed liquid beside a little
// gas, 18 kJ above an Al-rich liquid beside more gas.
TEST_F(Regression, QuadrupletLiquidMovesToItsLowerRegion) {
    const Amounts salt = {{"Cl", 3.0}, {"Na", 1.0}, {"Al", 1.0}};
    const double bar = 1.0 / 1.01325;
    run({{"398 K", "ClAlNa.dat", 398.0, bar, salt, -972691.982778},
         {"1532 K", "ClAlNa.dat", 1532.0, bar, salt, -1422646.196829},
         {"Cl 2 Al 2 Na 3, 1600 K", "ClAlNa.dat", 1600.0, bar, {{"Cl", 2.0}, {"Al", 2.0}, {"Na", 3.0}},
          -1590599.439127}});
}

// ClAlNa near the melting of NaAlCl4 (about 427 K): the quadruplet liquid can
// hold an Al-rich region and one holding the salt, and none of the tests for
// searching it elsewhere fired while NaAlCl4 (of two end members, NaCl and
// AlCl3) was present or near forming. Full runs ended 138 J (Cl 2 Al 3 Na 1)
// and 587 J (Cl 3 Al 4 Na 1) high at 425 K with an Al liquid beside NaCl(s)
// and NaAlCl4(s), 177 J high with the liquid alone at 375 K (its Al-rich
// region beside NaAlCl4(s) is lower) and 105 J high at 390 K with a mixed
// liquid that only a search led by an end member finds elsewhere. A run
// continued from 450 K kept the mixed liquid at 400 K, 254 J high.
TEST_F(Regression, QuadrupletLiquidBesideACompoundItHoldsEndsInItsLowerRegion) {
    const double bar = 1.0 / 1.01325;
    const Amounts c2a3n1 = {{"Cl", 2.0}, {"Al", 3.0}, {"Na", 1.0}};
    run({{"Cl 2 Al 3 Na 1, 425 K", "ClAlNa.dat", 425.0, bar, c2a3n1, -732537.629618},
         {"Cl 3 Al 4 Na 1, 425 K", "ClAlNa.dat", 425.0, bar, {{"Cl", 3.0}, {"Al", 4.0}, {"Na", 1.0}}, -1005157.161828},
         {"Cl 3 Al 4 Na .5, 375 K", "ClAlNa.dat", 375.0, bar, {{"Cl", 3.0}, {"Al", 4.0}, {"Na", 0.5}}, -889638.209401},
         {"Cl 3 Al 1.5 Na 1, 390 K", "ClAlNa.dat", 390.0, bar, {{"Cl", 3.0}, {"Al", 1.5}, {"Na", 1.0}},
          -974239.909689}});
    ASSERT_EQ(equilibrium(450.0, bar, c2a3n1).err, 0);
    const Case continued = {"Cl 2 Al 3 Na 1, 450 to 400 K", "ClAlNa.dat", 400.0, bar, c2a3n1, -725154.577149};
    SCOPED_TRACE(continued.name);
    expect_sound(continued, equilibrium(continued.t, continued.p_atm, continued.amounts, TQCEN));
}

// ClAlNa beside NaAlCl4(s) below its melting: a nearly Na-free liquid lies
// below one holding some of the salt. At 350 K (Cl 3 Al 3 Na .5) the search
// found it, but the new start beside NaAlCl4(s) also held a trace of NaCl(s)
// to close the balance; its draining ended in a step that dropped NaAlCl4(s)
// instead, and the moves came back 200.74 J high. At 370 K (Cl 3.5 Al 2.5
// Na .75) the search from the end members found a salt-rich region each
// time, from which every move came back (nine moves), 85.44 J high; a start
// led by Al finds the Na-free one. Both are the states runs continued from
// 300 and 450 K reach. A run continued down from 430 K (Cl 1.5 Al 4.5 Na .5)
// finds a salt-rich region and an Al-rich one at 420 K; should the move to
// the first come back, the second is taken (the state of TQCE there).
TEST_F(Regression, QuadrupletLiquidBesideACompoundTriesARegionOnceBothWays) {
    const double bar = 1.0 / 1.01325;
    run({{"Cl 3 Al 3 Na .5, 350 K", "ClAlNa.dat", 350.0, bar, {{"Cl", 3.0}, {"Al", 3.0}, {"Na", 0.5}}, -874718.169206},
         {"Cl 3.5 Al 2.5 Na .75, 370 K", "ClAlNa.dat", 370.0, bar, {{"Cl", 3.5}, {"Al", 2.5}, {"Na", 0.75}},
          -1057783.933439}});
    const Amounts c15a45n05 = {{"Cl", 1.5}, {"Al", 4.5}, {"Na", 0.5}};
    ASSERT_EQ(equilibrium(430.0, bar, c15a45n05).err, 0);
    for (const auto& [t, g] : {std::pair{420.0, -522173.018612}, std::pair{410.0, -518916.016282}}) {
        const Case c = {"Cl 1.5 Al 4.5 Na .5, continued down from 430 K", "ClAlNa.dat", t, bar, c15a45n05, g};
        SCOPED_TRACE(t);
        expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts, TQCEN));
    }
}

// Moves of a phase to another region of its own that ended in failure (701)
// now go back to the lowest assemblage converged before them; a run continued
// from a neighbouring temperature reaches the same state. Going back, the
// constituents that state holds none of start as traces: with the fractions
// the failed assemblages' potentials gave them, the gas of Cl .5 Al 3 Na 1
// held half Al2Cl6 and Na2Al2Cl8, and TQCE ended 701 from 1405 to 1445 K.
TEST_F(Regression, FailedOnePhaseMovesGoBackToTheLowestAssemblage) {
    const double bar = 1.0 / 1.01325;
    run({{"ClAlNa Cl .5 Al 1 Na 1, 1175 K", "ClAlNa.dat", 1175.0, bar, {{"Cl", 0.5}, {"Al", 1.0}, {"Na", 1.0}},
          -380910.947197},
         {"ClAlNa Cl .5 Al 3 Na 1, 1420 K", "ClAlNa.dat", 1420.0, bar, {{"Cl", 0.5}, {"Al", 3.0}, {"Na", 1.0}},
          -603811.858375},
         {"ClAlNa Cl .5 Al 3 Na 1, 1440 K", "ClAlNa.dat", 1440.0, bar, {{"Cl", 0.5}, {"Al", 3.0}, {"Na", 1.0}},
          -612251.079260},
         {"FeMnCaS-2 Ca 1 Fe 1 Mn 1 S .5, 1800 K", "FeMnCaS-2.dat", 1800.0, bar,
          {{"Ca", 1.0}, {"Fe", 1.0}, {"Mn", 1.0}, {"S", 0.5}}, -581757.619149}});
}

// A move of a phase to another region of its own whose assemblages wander
// without converging ends as failed after a bounded number of them: the state
// the moves started from comes back, as at the end of a run that found no
// equilibrium. At 1430 and 1440 K and at 596 K they wandered through 470-960
// history entries (4-14 s) before ending back there; the lowest G is reached
// in a fraction of that. At 1442 K the moves of bcc reached the lowest state,
// and bcc's move from there, made once more after the series had come back to
// it, wandered through 200 further entries before ending back there. At 430 K
// the assemblages wandered through fewer entries that trace insertions kept
// restarting, 520000 passes over 80 entries (12 s), back to the state the
// move of LAVES_C14 had started from. At 420, 440 and 470 K the same amounts
// wandered before any move, 500000-600000 passes over 118-135 entries: trace
// insertions kept restarting assemblages that lacked ZrO2 (40 to 100 each,
// 20000-45000 passes per assemblage). Past a bound of passes, an assemblage
// that has not begun to converge takes no more insertions.
TEST_F(Regression, MovesWhoseAssemblagesWanderEndEarly) {
    using namespace thermocore;
    const double bar = 1.0 / 1.01325;
    struct Row {
        Case c;
        int32_t max_entries;  // history entries the call may use
    };
    const std::vector<Row> rows = {
        {{"ZIRC_no_liq_mod2 Cr 1 Fe .1 H 1 Nb 3 Ni .5 O 2 Sn 3 V .1 Zr .1, 1430 K", "ZIRC_no_liq_mod2.dat", 1430.0, bar,
          {{"Cr", 1.0}, {"Fe", 0.1}, {"H", 1.0}, {"Nb", 3.0}, {"Ni", 0.5}, {"O", 2.0}, {"Sn", 3.0}, {"V", 0.1},
           {"Zr", 0.1}},
          -3823437.6474838},
         300},
        {{"ZIRC_no_liq_mod2 Cr 1 Fe .1 H 1 Nb 3 Ni .5 O 2 Sn 3 V .1 Zr .1, 1440 K", "ZIRC_no_liq_mod2.dat", 1440.0, bar,
          {{"Cr", 1.0}, {"Fe", 0.1}, {"H", 1.0}, {"Nb", 3.0}, {"Ni", 0.5}, {"O", 2.0}, {"Sn", 3.0}, {"V", 0.1},
           {"Zr", 0.1}},
          -3835951.598966},
         300},
        {{"ZIRC_no_liq_mod2 Cr 1 Fe .1 H 1 Nb 3 Ni .5 O 2 Sn 3 V .1 Zr .1, 1442 K", "ZIRC_no_liq_mod2.dat", 1442.0, bar,
          {{"Cr", 1.0}, {"Fe", 0.1}, {"H", 1.0}, {"Nb", 3.0}, {"Ni", 0.5}, {"O", 2.0}, {"Sn", 3.0}, {"V", 0.1},
           {"Zr", 0.1}},
          -3838457.135627},
         300},
        {{"ZIRC_no_liq_mod2 Cr .34 H .03 Ni .16 O 2.35 Sn .23 V .37 Zr 1.16, 596 K", "ZIRC_no_liq_mod2.dat", 596.0, bar,
          {{"Cr", 0.34}, {"H", 0.03}, {"Ni", 0.16}, {"O", 2.35}, {"Sn", 0.23}, {"V", 0.37}, {"Zr", 1.16}},
          -1606771.3196830},
         300},
        {{"ZIRC-noSUBI Cr .1 H 1 Nb 1 Ni 1 Sn 3 V 1 Zr 3, 630 K", "ZIRC-noSUBI.dat", 630.0, bar,
          {{"Cr", 0.1}, {"H", 1.0}, {"Nb", 1.0}, {"Ni", 1.0}, {"Sn", 3.0}, {"V", 1.0}, {"Zr", 3.0}},
          -809388.95894131},
         300},
        {{"ZIRC_no_liq_mod2 Cr 1 Fe .1 H 1 Nb .5 Ni 2 O .1 Sn .1 V 2 Zr 1, 430 K", "ZIRC_no_liq_mod2.dat", 430.0, bar,
          {{"Cr", 1.0}, {"Fe", 0.1}, {"H", 1.0}, {"Nb", 0.5}, {"Ni", 2.0}, {"O", 0.1}, {"Sn", 0.1}, {"V", 2.0},
           {"Zr", 1.0}},
          -512213.342486},
         60},
        {{"ZIRC_no_liq_mod2 Cr 1 Fe .1 H 1 Nb .5 Ni 2 O .1 Sn .1 V 2 Zr 1, 420 K", "ZIRC_no_liq_mod2.dat", 420.0, bar,
          {{"Cr", 1.0}, {"Fe", 0.1}, {"H", 1.0}, {"Nb", 0.5}, {"Ni", 2.0}, {"O", 0.1}, {"Sn", 0.1}, {"V", 2.0},
           {"Zr", 1.0}},
          -509005.333946},
         100},
        {{"ZIRC_no_liq_mod2 Cr 1 Fe .1 H 1 Nb .5 Ni 2 O .1 Sn .1 V 2 Zr 1, 440 K", "ZIRC_no_liq_mod2.dat", 440.0, bar,
          {{"Cr", 1.0}, {"Fe", 0.1}, {"H", 1.0}, {"Nb", 0.5}, {"Ni", 2.0}, {"O", 0.1}, {"Sn", 0.1}, {"V", 2.0},
           {"Zr", 1.0}},
          -515469.237359},
         100},
        {{"ZIRC_no_liq_mod2 Cr 1 Fe .1 H 1 Nb .5 Ni 2 O .1 Sn .1 V 2 Zr 1, 470 K", "ZIRC_no_liq_mod2.dat", 470.0, bar,
          {{"Cr", 1.0}, {"Fe", 0.1}, {"H", 1.0}, {"Nb", 0.5}, {"Ni", 2.0}, {"O", 0.1}, {"Sn", 0.1}, {"V", 2.0},
           {"Zr", 1.0}},
          -525522.947061},
         100}};
    std::string loaded;
    for (const Row& r : rows) {
        const Case& c = r.c;
        if (!available(c.file)) GTEST_SKIP() << "shared data-file " << c.file << " is absent";
        if (loaded != c.file) {
            ASSERT_EQ(test_support::load_datafile(c.file), 0) << c.file;
            loaded = c.file;
        }
        SCOPED_TRACE(c.name);
        for (int32_t i = 0; i <= MAX_HISTORY; ++i) ASSEMBLAGE_HISTORY(i).blank();
        expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts));
        int32_t used = 0;
        for (int32_t i = 1; i <= MAX_HISTORY; ++i) used += ASSEMBLAGE_HISTORY(i).view().find('T') != std::string_view::npos;
        EXPECT_LT(used, r.max_entries);
    }
}

// Moves that wander and are ended as failed leave the last move still to be
// made from the state they go back to. LAVES_C14, held as (Cr,Fe)2Nb, moved
// to its Ni2Zr region at ln a 6, came back, and its retry wandered; the call
// ended there, 8.6 kJ above Ni2Zr beside the mu phase that takes the Nb.
TEST_F(Regression, MovesEndedAsFailedStillMakeTheLastMove) {
    run({{"ZIRC-noSUBI Cr 1.911 Fe 1.24 H 1.045 Nb 1.686 Ni .419 O 1.537 Sn .521 Zr 1.02, 323 K", "ZIRC-noSUBI.dat",
          323.0, 1.0 / 1.01325,
          {{"Cr", 1.911}, {"Fe", 1.24}, {"H", 1.045}, {"Nb", 1.686}, {"Ni", 0.419}, {"O", 1.537}, {"Sn", 0.521},
           {"Zr", 1.02}},
          -1064710.628225}});
}

// Cs .2 Te .8 is exactly CsTe4. With that phase alone one potential is open;
// the gas, far from forming, bounded it so low that it went to the Cs2Te5
// edge, where the liquid forms. CsTe4 + liquid cannot hold these amounts (the
// liquid's share is zero), and from 500 to 528 K every assemblage after that
// failed (701) while CsTe4 alone is stable. The potential now stays where the
// liquid is just stable, as with the gas eliminated.
TEST_F(Regression, ExactCsTe4IsCsTe4AloneWhereTheLiquidBoundsItsPotentials) {
    const Amounts cste4 = {{"Cs", 0.2}, {"Te", 0.8}};
    run({{"500 K", "CsTe-1.dat", 500.0, 1.0, cste4, -71881.306447},
         {"510 K", "CsTe-1.dat", 510.0, 1.0, cste4, -72624.585094},
         {"528 K", "CsTe-1.dat", 528.0, 1.0, cste4, -73975.946279}});
    if (IsSkipped()) return;
    ASSERT_EQ(equilibrium(510.0, 1.0, cste4).err, 0);
    int32_t nph = 0, cste4_phase = 0, err = 0;
    TQNOP(&nph, &err);
    TQINP("CSTE4", 5, &cste4_phase, &err);
    ASSERT_EQ(err, 0);
    double amount[1500] = {};
    int32_t all = -1, zero = 0;
    TQGETR("A", 1, &all, &zero, amount, &err);
    for (int32_t ph = 1; ph <= nph; ++ph) {
        if (ph != cste4_phase) {
            EXPECT_EQ(amount[ph - 1], 0.0) << "phase " << ph;
        }
    }
    EXPECT_GT(amount[cste4_phase - 1], 0.0);
}

// Above its melting point CsTe4 (from 530 K) and Cs2Te3 (750 K) at their own
// compositions gave way to a window of the open potential that did not
// exist: the liquid forms at the system's composition itself, at every value
// of that potential, and the step taken to remove it went to 1e11 RT, from
// where no search found it again. The compound stood alone 200 J to 1.5 kJ
// above the liquid of the same amounts; below 528 K it is still alone.
TEST_F(Regression, CompoundAboveItsMeltingPointGivesWayToTheLiquid) {
    const Amounts cste4 = {{"Cs", 0.2}, {"Te", 0.8}};
    const Amounts cs2te3 = {{"Cs", 0.4}, {"Te", 0.6}};
    run({{"liquid at CsTe4, 545 K", "CsTe-1.dat", 545.0, 1.0, cste4, -75470.700502},
         {"liquid at CsTe4, 560 K", "CsTe-1.dat", 560.0, 1.0, cste4, -76813.677587},
         {"liquid at CsTe4, 575 K", "CsTe-1.dat", 575.0, 1.0, cste4, -78173.927733},
         {"liquid at Cs2Te3, 750 K", "CsTe-1.dat", 750.0, 1.0, cs2te3, -136070.466439}});
}

// Just above the melting of Cs2Te5, CsTe4 joins the ionic liquid at a fifth
// of the system while it keeps 1 % of it. As the liquid's composition moved,
// the Newton amount of CsTe4 swung to -0.45 mol and rose back; the early
// drop of a stoichiometric phase driven below zero took it out on the way,
// it joined again from the same start, and the trials ran out (701 from
// 499.7 to 500.4 K, and along the CsTe4 + liquid boundary).
TEST_F(Regression, CompoundJoiningTheLiquidIsNotDroppedOnItsFirstSwing) {
    run({{"liquid and CsTe4, 499.7 K", "CsTe-1.dat", 499.7, 1.0, {{"Cs", 0.25}, {"Te", 0.75}}, -82541.849093},
         {"liquid and CsTe4, 500 K", "CsTe-1.dat", 500.0, 1.0, {{"Cs", 0.25}, {"Te", 0.75}}, -82567.884148},
         {"liquid and CsTe4, 505 K", "CsTe-1.dat", 505.0, 1.0, {{"Cs", 0.245}, {"Te", 0.755}}, -81930.162372},
         {"liquid and CsTe4, 510 K", "CsTe-1.dat", 510.0, 1.0, {{"Cs", 0.24}, {"Te", 0.76}}, -81285.990663}});
}

// The CsI liquid (CS, CSI, I2) holds two states of low energy beside the gas
// at 100 bar and 1775 K: an I2-rich one, where a fresh run converged, and the
// CsI-rich one of the equilibrium, 1.6 to 87.6 J lower from Cs .01 to .27.
// The search of the present liquid from its end members came back to the
// composition it held; the start led by CSI finds the other side.
TEST_F(Regression, AssociateLiquidBesideTheGasTakesItsLowerSide) {
    const double p = 100.0 / 1.01325;
    run({{"gas and CsI-rich liquid, Cs .01", "CsI-Pham.dat", 1775.0, p, {{"Cs", 0.01}, {"I", 0.99}}, -203464.424974},
         {"gas and CsI-rich liquid, Cs .1", "CsI-Pham.dat", 1775.0, p, {{"Cs", 0.1}, {"I", 0.9}}, -231079.896919},
         {"gas and CsI-rich liquid, Cs .27", "CsI-Pham.dat", 1775.0, p, {{"Cs", 0.27}, {"I", 0.73}}, -283242.455037}});
}

// ZIRC_no_liq lists its ionic liquid twice with the same data (instances of
// one gap). At Cr .5 Sn .8 O .6 the stable states hold a metal liquid and an
// SnO liquid. A full run ended at 2000 K with both instances present in the
// wrong regions beside gas (3.9 kJ higher, the SnO liquid supersaturated),
// and at 1500 K with one instance present and the metal liquid missing
// (860 J higher): present instances are searched across the gap too, and an
// absent one joins where its search finds it supersaturated.
TEST_F(Regression, IonicLiquidInstancesReachTheOtherSideOfTheirGap) {
    const Amounts crsno = {{"Cr", 0.5}, {"Sn", 0.8}, {"O", 0.6}};
    run({{"both present, 2000 K", "ZIRC_no_liq.dat", 2000.0, 1.0, crsno, -412170.551423},
         {"one absent, 1500 K", "ZIRC_no_liq.dat", 1500.0, 1.0, crsno, -324834.681298},
         {"one absent, 1400 K", "ZIRC_no_liq.dat", 1400.0, 1.0, crsno, -309129.112706}});
}

// FeMnCaS-1 lists IONIC_LIQ twice with other data that coincide around the
// metal liquid of Ca .4 Fe .3 Mn .2 S .1. At 440 K the absent copy was found
// a hair supersaturated (ln a 9e-9) at the present copy's composition and
// joined beside it: two phases at one composition, and every later
// assemblage failed (701). It now takes the present copy's place, which ends
// where the calculation with either copy eliminated does.
TEST_F(Regression, NamesakeFoundAtThePresentCopysCompositionTakesItsPlace) {
    run({{"440 K", "FeMnCaS-1.dat", 440.0, 1.0, {{"Ca", 0.4}, {"Fe", 0.3}, {"Mn", 0.2}, {"S", 0.1}}, -59648.194515}});
}

// WAuArNeO-2: a converged Delete + Quaternary had a constituent of Quaternary
// at zero whose fraction at the converged potentials came out near 0.94;
// putting that much back threw the iteration into the other region of the
// two RKMP phases, and the call ended there, 14.5 kJ above the assemblage the
// trace went into (which stays where it is when a small amount is put back).
// The call now goes back to the converged assemblage.
TEST_F(Regression, TracesPutBackThatEndHigherGoBackToTheConvergedAssemblage) {
    run({{"2080 K", "WAuArNeO-2.dat", 2080.0, 1.0, {{"W", 1.0}, {"Au", 0.2}, {"Ar", 1.0}, {"Ne", 1.0}}, -914729.319987},
         {"1010.5 K", "WAuArNeO-2.dat", 1010.5, 1.0, {{"W", 0.5}, {"Au", 0.2}, {"Ar", 1.0}, {"Ne", 4.0}},
          -781382.151272}});
}

// WAuArNeO-2: the moves, used up while Quaternary's two regions traded
// places, ended with Delete held W-O-Ar while its Au-O region lay
// supersaturated (ln a 3.6 at 1616.8 K, 11.7 at 575.4 K), where the search
// from its end members does not reach: 6.4 and 85 kJ above the state with
// Delete there. A start led by each constituent reaches it. At 871.5 K no
// such move is made from the state traces put back led to, 107 J above the
// one they went into.
TEST_F(Regression, RkmpPhaseMovesLastToARegionALeadingConstituentFinds) {
    const double bar = 1.0 / 1.01325;
    run({{"1616.8 K", "WAuArNeO-2.dat", 1616.8, bar, {{"W", 0.1}, {"Au", 0.1}, {"Ar", 0.5}, {"O", 0.1}}, -151422.120908},
         {"575.4 K", "WAuArNeO-2.dat", 575.4, bar, {{"W", 2.0}, {"Au", 1.0}, {"Ar", 3.0}, {"Ne", 3.0}, {"O", 3.0}},
          622936.671261},
         {"871.5 K", "WAuArNeO-2.dat", 871.5, bar, {{"W", 1.0}, {"Au", 2.0}, {"Ar", 0.1}, {"Ne", 1.0}, {"O", 0.1}},
          658324.951749}});
}

// WAuArNeO-2 without Ne: Delete held W-O-Ar beside Quaternary, and Au not at
// all (or at 1e-6) though the activity of its Au end member was 0.1-0.3. No
// move was made, so no start led by a constituent searched Delete, and its
// Au-O region, supersaturated at ln a 1.9-7.4, was left: 18, 115 and 141 kJ
// above the state with Delete there. Au, held back so far below its end
// member's activity, now leads such a start.
TEST_F(Regression, RkmpPhaseHoldingAConstituentBackIsSearchedFromItWithoutMoves) {
    const double bar = 1.0 / 1.01325;
    run({{"2196.8 K", "WAuArNeO-2.dat", 2196.8, bar, {{"W", 0.1}, {"Au", 0.5}, {"Ar", 3.0}, {"O", 3.0}}, -1869410.712596},
         {"2044.5 K", "WAuArNeO-2.dat", 2044.5, bar, {{"W", 3.0}, {"Au", 2.0}, {"Ar", 3.0}, {"O", 1.0}}, -1661338.747563},
         {"949.7 K", "WAuArNeO-2.dat", 949.7, bar, {{"W", 3.0}, {"Au", 2.0}, {"Ar", 3.0}, {"O", 1.0}}, 531316.793382}});
}

// WAuArNeO-2 W .86 Au 1.2 Ar 2.25 O 2.27 at 1500-1620 K: Delete held W-O-Ar
// beside Quaternary held Au-O-Ar, 82-83 kJ above the two the other way round
// (a run continued from that result found it). Delete's last move to its
// Au-O region ended higher, as Quaternary kept its Au; Quaternary at W-O-Ar
// lies only level with Delete, so no move of it alone is made. The two now
// trade places in one start.
TEST_F(Regression, MixturesTradeRegionsAfterTheLastMoveEndedHigher) {
    const double bar = 1.0 / 1.01325;
    const Amounts held = {{"W", 0.86}, {"Au", 1.2}, {"Ar", 2.25}, {"O", 2.27}};
    run({{"1500 K", "WAuArNeO-2.dat", 1500.0, bar, held, -554261.588107},
         {"1530 K", "WAuArNeO-2.dat", 1530.0, bar, held, -597149.127401},
         {"1620 K", "WAuArNeO-2.dat", 1620.0, bar, held, -726395.005894}});
}

// ternaryMiscibility-Kaye at Mo = Tc = Ru = Pd = 1 below 585 K: with all three
// BCCN instances present, the Mo-rich one has a second composition of low
// energy (Pd near 0, more Ru) that a search from the end members never
// reached: a full run at 570 K stayed 5 J above it, and a run continued down
// to 550 K 8.5 J. Each constituent now leads a start of that search too.
TEST_F(Regression, AllInstancesPresentAreSearchedFromEveryLeadingConstituent) {
    const Amounts all = {{"Mo", 1.0}, {"Tc", 1.0}, {"Ru", 1.0}, {"Pd", 1.0}};
    const char* file = "ternaryMiscibility-Kaye.dat";
    run({{"570 K", file, 570.0, 1.0, all, -77564.355697}});
    if (IsSkipped()) return;
    expect_sound({"570 K to 550 K", file, 550.0, 1.0, all, -73332.935840}, equilibrium(550.0, 1.0, all, TQCEN));
}

// ternaryMiscibility-Kaye, Pd 0.3 Ru 2 Tc 2 Mo 1 at 700 K, 2 K below where the
// gap between two BCCN instances closes: the third instance joined 0.004 in
// composition from the one present inside that gap, the two moved amounts
// between them by about 1e-4 mol per pass, and the assemblage was dropped
// after 7700 passes (701). A run continued from 698 K ends at these three.
// CuFeC-Kang, Cu 2 Fe 3 C .5 at 1960 K: the second quadruplet liquid joined
// 0.002 from the first, and after 14800 passes the two, still almost alike,
// were taken as converged 188 J above the split, sum n mu 0.7 J off G.
TEST_F(Regression, InstanceJoiningNextToAPresentOneStartsAcrossTheGap) {
    run({{"700 K", "ternaryMiscibility-Kaye.dat", 700.0, 1.0, {{"Pd", 0.3}, {"Ru", 2.0}, {"Tc", 2.0}, {"Mo", 1.0}},
          -142668.432657},
         {"1960 K", "CuFeC-Kang.dat", 1960.0, 1.0 / 1.01325, {{"Cu", 2.0}, {"Fe", 3.0}, {"C", 0.5}}, -675653.381196}});
}

// ternaryMiscibility-Kaye, Pd 2 Ru 2 Tc .5 Mo 1, all three BCCN instances
// present: below 636.9 K the Ru-rich one is lowest with Pd 0.038 and almost
// no Mo, a shallow second minimum beside the composition a full run reached
// (Pd 0.006, Mo 0.024). The searches from the end members and from leading
// constituents all came back to the present instances, and full runs ended
// 0.5 J (636 K) to 9.7 J (615 K) above. A start from each present instance
// with one minor constituent taken almost out finds it.
TEST_F(Regression, InstanceMovesToAShallowMinimumBesideItsComposition) {
    const Amounts pdru = {{"Pd", 2.0}, {"Ru", 2.0}, {"Tc", 0.5}, {"Mo", 1.0}};
    run({{"615 K", "ternaryMiscibility-Kaye.dat", 615.0, 1.0, pdru, -108356.496208},
         {"636 K", "ternaryMiscibility-Kaye.dat", 636.0, 1.0, pdru, -114711.581195}});
}

// An instance that joins beside a namesake after a move to another region
// makes one phase too many, or takes the place of a namesake that vanishes.
// Which phase leaves is a matter of mass balance: the phase rule's own choice
// (largest G) removed bcc at 1425 K where the joining SnO liquid replaces
// SnO2 (504 J higher), and at 1600 K the history refused to drop the vanishing
// metal liquid because it could not tell the joined instance's composition
// from the one it had seen, so the joining one was dropped (242 J higher).
// Only the removal right after the move is so made: at 1535 K a later join
// of an instance, left to the phase rule, keeps bcc (920 J lower).
TEST_F(Regression, InstanceJoiningByAMoveReplacesWhatMassBalanceSays) {
    const Amounts crsno = {{"Cr", 0.5}, {"Sn", 0.8}, {"O", 0.6}};
    run({{"SnO2 leaves, 1425 K", "ZIRC_no_liq.dat", 1425.0, 1.0, crsno, -313005.521172},
         {"a later join, 1535 K", "ZIRC_no_liq.dat", 1535.0, 1.0, crsno, -330459.169000},
         {"the namesake leaves, 1600 K", "ZIRC_no_liq_mod1.dat", 1600.0, 1.0,
          {{"Cr", 0.46}, {"O", 0.18}, {"Sn", 0.28}, {"V", 0.49}}, -185306.335563}});
}

// WAuArNeO-2 at 1 bar: a repeat from the converged Delete + Quaternary gave
// the constituents at zero amount the fractions of the converged potentials
// (near 0.6 of the phase), which carried the iteration into the other region
// of the two RKMP phases: 2.4 kJ (2040 K) and 99 kJ (790.5 K) above the
// state it started from. A repeat that ends above its start now starts once
// more from it and keeps the lower end.
TEST_F(Regression, RepeatFromAnEquilibriumNeverEndsAboveIt) {
    const double bar = 1.0 / 1.01325;
    run({{"2040 K", "WAuArNeO-2.dat", 2040.0, bar, {{"W", 2.0}, {"Au", 0.2}, {"Ar", 1.0}, {"Ne", 0.2}}, -642537.222087},
         {"790.5 K", "WAuArNeO-2.dat", 790.5, bar, {{"W", 4.0}, {"Au", 4.0}, {"Ar", 4.0}, {"Ne", 0.5}, {"O", 0.2}},
          1510868.258600},
         // Starting once more from the equilibrium climbed as well (a region
         // move of Quaternary): the second start makes no moves (75 kJ).
         {"2720 K", "WAuArNeO-2.dat", 2720.0, bar,
          {{"W", 1.2}, {"Au", 1.4}, {"Ar", 0.83}, {"Ne", 0.21}, {"O", 0.26}}, -1211172.591698}});
}

// ZIRC_no_liq_mod2 at 2700 K with H/Nb = 3: TQCE ends at gas, both ionic
// liquids and bcc (-5414248 J); a repeat reaches the liquids, bcc at its NbH3
// end and fcc (-6633336 J). A further repeat from there wandered back up,
// and so did its retry from the start amounts: each repeat at the same
// conditions alternated between the two states, 1.2 MJ apart. A repeat from
// the equilibrium the repeat before found never ends above it.
TEST_F(Regression, RepeatsAtUnchangedConditionsNeverRise) {
    const char* file = "ZIRC_no_liq_mod2.dat";
    if (!available(file)) GTEST_SKIP() << "shared data-file " << file << " is absent";
    ASSERT_EQ(test_support::load_datafile(file), 0) << file;
    const Amounts a = {{"Cr", 1.0}, {"Fe", 3.0}, {"H", 3.0}, {"Nb", 1.0}, {"Ni", 3.0},
                       {"O", 1.0},  {"Sn", 2.0}, {"V", 1.0}, {"Zr", 0.1}};
    const Case c{"2700 K", file, 2700.0, 1.0 / 1.01325, a, -6633336.389628};
    Outcome last = equilibrium(c.t, c.p_atm, a);
    ASSERT_EQ(last.err, 0);
    for (int repeat = 1; repeat <= 4; ++repeat) {
        SCOPED_TRACE("repeat " + std::to_string(repeat));
        const Outcome o = equilibrium(c.t, c.p_atm, a, TQCEN);
        ASSERT_EQ(o.err, 0);
        EXPECT_LE(o.g, last.g + 1e-9 * std::abs(last.g));
        last = o;
    }
    expect_sound(c, last);
}

// WAuArNeO-2 at 1 bar, Delete + Quaternary (RKMP) with a gap each, whose
// minimum holds them in each other's regions. (1) A series of one-phase moves
// reached the minimum and ended higher, and going back to it (and, after
// traces, to the converged assemblage) gave the constituents at zero amount
// the fractions the potentials call for, in the other region: the iteration
// returned to the higher state (710 K 100 kJ, 560 K 0.7 kJ high). (2) Moving
// Delete alone to its other region left Quaternary holding what Delete gave
// up, and the assemblage fell back (1020 K 90 kJ high): the two now move
// together, Quaternary to a composition from a start led by one constituent.
TEST_F(Regression, RkmpPhasesTradeRegionsAndKeepTheLowerState) {
    const double bar = 1.0 / 1.01325;
    run({{"going back, 710 K", "WAuArNeO-2.dat", 710.0, bar,
          {{"W", 4.0}, {"Au", 4.0}, {"Ar", 4.0}, {"Ne", 0.5}, {"O", 0.2}}, 1722583.440551},
         {"going back, 560 K", "WAuArNeO-2.dat", 560.0, bar, {{"W", 2.0}, {"Au", 0.2}, {"Ar", 1.0}, {"Ne", 0.2}},
          449308.500462},
         {"trade, 1020 K", "WAuArNeO-2.dat", 1020.0, bar,
          {{"W", 1.2}, {"Au", 1.4}, {"Ar", 0.83}, {"Ne", 0.21}, {"O", 0.26}}, 336318.156011}});
}

// WAuArNeO-2 W .5 Au 4 Ar .3 Ne .5 at 1 bar, 500 to 540 K: moving Delete to
// its Au-Ar region gave the Ar absent from Quaternary the fraction the
// potentials call for there (0.95, in Quaternary's other region): 4.75 mol
// Ar of 0.3, and the iteration came back to Ar-rich Delete. The calls ended
// 1.8 kJ above Delete (Au-Ar) + Quaternary (Au-W-Ne), which runs continued
// from 550 K reach. Such a move is now made once more with the traces held.
TEST_F(Regression, MoveThatCameBackFromOverfilledTracesIsMadeAgain) {
    const double bar = 1.0 / 1.01325;
    const Amounts wau = {{"W", 0.5}, {"Au", 4.0}, {"Ar", 0.3}, {"Ne", 0.5}};
    run({{"500 K", "WAuArNeO-2.dat", 500.0, bar, wau, 1773841.567254},
         {"520 K", "WAuArNeO-2.dat", 520.0, bar, wau, 1751515.053640},
         {"540 K", "WAuArNeO-2.dat", 540.0, bar, wau, 1729094.222616}});
}

// WAuArNeO-2 W 3 Au .5 Ar 2 Ne 1 at 1 bar, 300 to 340 K: Quaternary (W-Au-Ne)
// was found in its W-Ar-Ne region, and each of its moves there alone came
// back, as Delete, held as W-Ar, had no room for the Au it gave up: the calls
// ended 2.0-2.3 kJ above Delete (Au-Ar) beside Quaternary (W-Ar-Ne). The two
// now move together, Delete to a region a start led by one constituent finds
// that holds the Au.
TEST_F(Regression, MoveGivingUpAComponentTakesAPhaseThatHoldsIt) {
    const double bar = 1.0 / 1.01325;
    const Amounts wau = {{"W", 3.0}, {"Au", 0.5}, {"Ar", 2.0}, {"Ne", 1.0}};
    run({{"300 K", "WAuArNeO-2.dat", 300.0, bar, wau, 954643.195328},
         {"320 K", "WAuArNeO-2.dat", 320.0, bar, wau, 930813.286104},
         {"340 K", "WAuArNeO-2.dat", 340.0, bar, wau, 906812.090267}});
}

// MoPdRuRhTc-Kaye Pd .3 Rh 2 Ru 2 Tc 1 Mo 4 (a file of ../shared/data-extra)
// at 1 bar: the second HCPN instance's search settled at Mo-Rh below
// activity 1 while Rh-Tc HCPN lies far above it; calls from 560 K up ended
// with Tc11Mo9 and Mo-rich bcc 8.6 to 9.0 kJ above HCPN (Ru-rich) + HCPN
// (Rh-Tc), which they reached only at scattered temperatures (718-722.3,
// 736, 748 K and from 752 K up).
TEST_F(Regression, AbsentInstanceSettledApartIsSearchedAgain) {
    const char* file = "MoPdRuRhTc-Kaye.dat";
    if (!available(file, "data-extra")) GTEST_SKIP() << "shared data-file " << file << " is absent";
    ASSERT_EQ(test_support::load_datafile(file, "data-extra"), 0) << file;
    const double bar = 1.0 / 1.01325;
    const Amounts mo = {{"Pd", 0.3}, {"Rh", 2.0}, {"Ru", 2.0}, {"Tc", 1.0}, {"Mo", 4.0}};
    for (const Case& c : {Case{"600 K", file, 600.0, bar, mo, -287402.485938},
                          Case{"700 K", file, 700.0, bar, mo, -335038.131396},
                          Case{"730 K", file, 730.0, bar, mo, -350252.014989}}) {
        SCOPED_TRACE(c.name);
        expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts));
        expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts, TQCEN));
    }
}

// MoPdRuRhTc-Kaye Rh .6 Ru 2.2 Tc .4 at 600 K, 1 bar: the second HCPN
// instance's search ended on the first, at activity 1, and HCPN alone passed
// for stable 41.5 J above Ru-rich HCPN beside Tc-rich HCPN.
TEST_F(Regression, AbsentInstanceOnThePresentOneIsSearchedAgain) {
    const char* file = "MoPdRuRhTc-Kaye.dat";
    if (!available(file, "data-extra")) GTEST_SKIP() << "shared data-file " << file << " is absent";
    ASSERT_EQ(test_support::load_datafile(file, "data-extra"), 0) << file;
    const Case c{"600 K", file, 600.0, 1.0 / 1.01325, {{"Rh", 0.6}, {"Ru", 2.2}, {"Tc", 0.4}}, -91407.695562};
    expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts));
    expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts, TQCEN));
}

// CaMnS (a file of ../shared/data-extra) with more S than Ca and Mn take as
// sulphides, 1 bar: alabandite, listed once, holds all the Ca and Mn inside
// its gap, and the surplus S went to the liquid or the gas while pyrite,
// taking MnS from alabandite, is lower; each state passes every stability
// test, and alabandite's move across its gap comes back. Fresh calls
// ended up to 2.5 kJ above the end of a chain of continued ones. Pyrite
// takes all the surplus (780 K, and 800 K with more S), or takes nearly all
// the Mn beside the gas (800 K, Ca 1.27); at 600 K pyrite is the answer
// itself, and the liquid in its place is higher and given back.
TEST_F(Regression, PhaseInsideItsGapIsTriedAtTheOtherCorner) {
    const char* file = "CaMnS.dat";
    if (!available(file, "data-extra")) GTEST_SKIP() << "shared data-file " << file << " is absent";
    ASSERT_EQ(test_support::load_datafile(file, "data-extra"), 0) << file;
    const double bar = 1.0 / 1.01325;
    const auto camns = [](double ca, double mn, double s) { return Amounts{{"Ca", ca}, {"Mn", mn}, {"S", s}}; };
    for (const Case& c : {Case{"pyrite in place of the liquid, 780 K", file, 780.0, bar, camns(1.18, 0.65, 2.05), -787047.296027},
                          Case{"pyrite in place of the gas, 800 K", file, 800.0, bar, camns(1.68, 1.14, 3.73), -1211211.673666},
                          Case{"pyrite beside the gas, 800 K", file, 800.0, bar, camns(1.27, 0.62, 2.64), -848274.093938},
                          Case{"pyrite kept, 600 K", file, 600.0, bar, camns(0.32, 0.24, 0.74), -225602.483165}}) {
        SCOPED_TRACE(c.name);
        expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts));
        expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts, TQCEN));
    }
}

// CaMnS Ca .32 Mn .24 S .74 from 600 K up in steps of 20 K: alabandite beside
// pyrite gives way to alabandite beside the gas at 820 K. Continued to 820,
// 840 and 860 K, the run reached the state beside the gas, moved alabandite
// across its gap, and the series of moves ended at a trial of alabandite
// beside pyrite taken to the stability test before pyrite had its amount
// (5% over, off the mass balance and 0.46 RT low): taken as the lowest state
// of the series, it ended the call 131 to 474 J above.
TEST_F(Regression, ContinuedRunEndsAtTheLowestStateItsMovesReach) {
    const char* file = "CaMnS.dat";
    if (!available(file, "data-extra")) GTEST_SKIP() << "shared data-file " << file << " is absent";
    ASSERT_EQ(test_support::load_datafile(file, "data-extra"), 0) << file;
    const double bar = 1.0 / 1.01325;
    const Amounts in = {{"Ca", 0.32}, {"Mn", 0.24}, {"S", 0.74}};
    ASSERT_EQ(equilibrium(600.0, bar, in).err, 0);
    const std::pair<double, double> lowest[] = {{820.0, -238962.533418}, {840.0, -240462.646661}, {860.0, -241987.759546}};
    for (double t = 620.0; t < 820.0; t += 20.0) ASSERT_EQ(equilibrium(t, bar, in, TQCEN).err, 0) << t;
    for (const auto& [t, g] : lowest) {
        SCOPED_TRACE(t);
        expect_sound({"continued up from 600 K", file, t, bar, in, g}, equilibrium(t, bar, in, TQCEN));
    }
}

// PdRuTcMo lists HCPN ten times. With Mo = Pd = Ru = Tc = .25 at 1400 and
// 1800 K two instances are present and the eight absent ones, settled alike
// away from them below activity 1, are each due to be searched again at the
// end of every stability test; one search stands for those in the same state.
// The answers are those every instance's own search gives.
TEST_F(Regression, AbsentInstancesInOneStateAreSearchedAgainOnce) {
    const Amounts equal = {{"Mo", 0.25}, {"Pd", 0.25}, {"Ru", 0.25}, {"Tc", 0.25}};
    run({{"1400 K", "PdRuTcMo.dat", 1400.0, 1.0, equal, -85407.916576},
         {"1800 K", "PdRuTcMo.dat", 1800.0, 1.0, equal, -122426.207979}});
}

// MoPdRuRhTc-Kaye Pd .5 Rh .3 Ru .5 Tc 2 Mo 1 at 550 K: the second HCPN
// instance, searched again as above, joins at Rh-Tc, and sigma beside it
// drains at every try: 701. The call goes back to the assemblage the
// instance joined (the retries of a drained join below now take it on to
// sigma + two HCPN + Tc11Mo9 + Pd11Mo9, 3.3 kJ lower).
TEST_F(Regression, AbsentInstanceJoinThatFindsNoEquilibriumGoesBack) {
    const char* file = "MoPdRuRhTc-Kaye.dat";
    if (!available(file, "data-extra")) GTEST_SKIP() << "shared data-file " << file << " is absent";
    ASSERT_EQ(test_support::load_datafile(file, "data-extra"), 0) << file;
    const Amounts mo = {{"Pd", 0.5}, {"Rh", 0.3}, {"Ru", 0.5}, {"Tc", 2.0}, {"Mo", 1.0}};
    const Outcome o = equilibrium(550.0, 1.0 / 1.01325, mo);
    ASSERT_EQ(o.err, 0) << test_support::message_lines();
    EXPECT_LT(o.balance, 1e-9 * 4.3);
    EXPECT_NEAR(o.euler, 0.0, 1e-7 * std::abs(o.g) + 1e-3);
    EXPECT_LE(o.g, -129792.704);
}

// ZIRC_no_liq_mod1 H 1.03 Nb .91 Ni 2.41 O .31 Sn 2.85 Zr 1.94 at 2001 K,
// 1 bar: a Nb-O ionic liquid (Nb+2 over O-2 and vacancies) stands beside the
// Ni-Sn-Zr one. Runs continued from 1950, 1990 or 2050 K kept the absent
// instance in a ZrO2-rich basin at activity 0.01: its starts led by one
// constituent each climbed onto the present liquid, none led by two was
// made, and the end lay 10 J above. A fresh run at 2050 K missed the Nb-O
// liquid as well (390 J high).
TEST_F(Regression, ContinuedRunFindsTheAbsentIonicInstanceBetweenTwoLeads) {
    const char* file = "ZIRC_no_liq_mod1.dat";
    if (!available(file)) GTEST_SKIP() << "shared data-file " << file << " is absent";
    ASSERT_EQ(test_support::load_datafile(file), 0) << file;
    const double bar = 1.0 / 1.01325;
    const Amounts in = {{"H", 1.03}, {"Nb", 0.91}, {"Ni", 2.41}, {"O", 0.31}, {"Sn", 2.85}, {"Zr", 1.94}};
    const Case at_2001{"2001 K", file, 2001.0, bar, in, -2157270.232298};
    expect_sound(at_2001, equilibrium(at_2001.t, bar, in));
    expect_sound({"2050 K", file, 2050.0, bar, in, -2226056.695244}, equilibrium(2050.0, bar, in));
    for (const double from : {1950.0, 1990.0, 2050.0}) {
        SCOPED_TRACE(from);
        ASSERT_EQ(equilibrium(from, bar, in).err, 0);
        expect_sound(at_2001, equilibrium(at_2001.t, bar, in, TQCEN));
    }
}

// MoPdRuRhTc-Kaye near Pd .5 Rh .3 Ru .5 Tc 2 Mo 1, 1 bar: sigma joins at a
// share of everything present (0.2 mol; 0.02 or less at equilibrium), the
// Newton passes throw it off its narrow valley in G and it drains from the
// assemblage it joined, twice from the same start. Such calls ended with
// HCPN + Tc11Mo9 + Pd11Mo9 3.3 kJ (1.7 kJ at Tc 3 Mo 1.5, 682 K) above the
// state with sigma and a second HCPN instance, or with 701; runs continued
// from the temperatures around reach the lower state.
TEST_F(Regression, PhaseDrainedFromItsJoinIsRetriedFromSmallerStart) {
    const char* file = "MoPdRuRhTc-Kaye.dat";
    if (!available(file, "data-extra")) GTEST_SKIP() << "shared data-file " << file << " is absent";
    ASSERT_EQ(test_support::load_datafile(file, "data-extra"), 0) << file;
    const double bar = 1.0 / 1.01325;
    const Amounts mo = {{"Pd", 0.5}, {"Rh", 0.3}, {"Ru", 0.5}, {"Tc", 2.0}, {"Mo", 1.0}};
    const Amounts mo15 = {{"Pd", 0.5}, {"Rh", 0.3}, {"Ru", 0.5}, {"Tc", 3.0}, {"Mo", 1.5}};
    const Amounts mo2 = {{"Pd", 0.75}, {"Rh", 0.3}, {"Ru", 0.425}, {"Tc", 3.0}, {"Mo", 2.0}};
    for (const Case& c : {Case{"549.4 K", file, 549.4, bar, mo, -132989.493619},
                          Case{"550 K", file, 550.0, bar, mo, -133111.679130},
                          Case{"552 K", file, 552.0, bar, mo, -133519.534841},
                          Case{"Tc 3 Mo 1.5, 674 K (701)", file, 674.0, bar, mo15, -207759.036350},
                          Case{"Tc 3 Mo 1.5, 682 K", file, 682.0, bar, mo15, -210234.608741},
                          Case{"Pd .75 Mo 2, 552 K (701)", file, 552.0, bar, mo2, -191192.886767}}) {
        SCOPED_TRACE(c.name);
        expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts));
        expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts, TQCEN));
    }
}

// The same amounts at 560 K: sigma, two HCPN instances, Tc11Mo9 and
// Pd11Mo9. The result properties start from an internal equilibrium of the
// assemblage, which there drained sigma; its potentials, summed over the
// stored fractions, gave G 0.72 J below the equilibrium's own and sum n mu
// 2.0 J above G.
TEST_F(Regression, ResultPotentialsAreThoseOfTheStoredEquilibrium) {
    const char* file = "MoPdRuRhTc-Kaye.dat";
    if (!available(file, "data-extra")) GTEST_SKIP() << "shared data-file " << file << " is absent";
    ASSERT_EQ(test_support::load_datafile(file, "data-extra"), 0) << file;
    const Amounts mo = {{"Pd", 0.5}, {"Rh", 0.3}, {"Ru", 0.5}, {"Tc", 2.0}, {"Mo", 1.0}};
    const Case c{"560 K", file, 560.0, 1.0 / 1.01325, mo, -135159.697626};
    expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts));
    expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts, TQCEN));
}

// Ca .5 Fe .2 S 4 at 400.5 K is pyrite, alabandite (CaS) and the sulfur
// liquid; Ca .5 Mn 1 S 4 at 450 K alabandite and the liquid. Constituents at
// 1e-66 mol that would grow fifty times over per step held the damped step
// back until it moved nothing, and the step test took that for convergence:
// the phases held 0.503 mol Ca of 0.5 (G 1.4 kJ below the true one), and
// 0.5008 Ca with 0.9993 Mn of 0.5 and 1 (199 J below), each reported as an
// equilibrium.
TEST_F(Regression, StepHeldBackByTracesIsNotConvergence) {
    run({{"400.5 K", "FeMnCaS-1.dat", 400.5, 1.0, {{"Ca", 0.5}, {"Fe", 0.2}, {"S", 4.0}}, -307263.825456},
         {"450 K", "FeMnCaS-1.dat", 450.0, 1.0, {{"Ca", 0.5}, {"Mn", 1.0}, {"S", 4.0}}, -519201.970470}});
}

// ZIRC_no_liq_mod1 Cr .46 O .18 Sn .28 V .49 from 1520 to 1585 K: with both
// instances of the ionic liquid absent, each one's search stayed in a region
// below activity 1 (one Cr-rich, one mixed) and nothing searched the SnO-rich
// liquid that forms beside bcc: a full run kept bcc and SnO2, 201 J higher at
// 1585 K (10 J at 1520 K, where SnO2 stays beside the liquid).
TEST_F(Regression, AbsentIonicLiquidInstancesAreSearchedFromOtherStarts) {
    const Amounts crosnv = {{"Cr", 0.46}, {"O", 0.18}, {"Sn", 0.28}, {"V", 0.49}};
    run({{"1585 K", "ZIRC_no_liq_mod1.dat", 1585.0, 1.0, crosnv, -183493.523265},
         {"1520 K", "ZIRC_no_liq_mod1.dat", 1520.0, 1.0, crosnv, -175748.616660}});
}

// ZIRC_no_liq_mod1 Cr .46 O .18 Sn .28 V .49 from 1720 to 1940 K: the first
// ionic liquid converged beside bcc in a region where the second was
// supersaturated; with both present the first drained and the second took its
// place, but the history refused the drop as a pattern already tried (it names
// the phase, not the composition), and a full run ended without equilibrium.
TEST_F(Regression, InstanceTakingTheDrainedNamesakesPlaceIsNotATriedPattern) {
    const Amounts crosnv = {{"Cr", 0.46}, {"O", 0.18}, {"Sn", 0.28}, {"V", 0.49}};
    run({{"1720 K", "ZIRC_no_liq_mod1.dat", 1720.0, 1.0, crosnv, -200085.0961},
         {"1800 K", "ZIRC_no_liq_mod1.dat", 1800.0, 1.0, crosnv, -210201.5226},
         {"1940 K", "ZIRC_no_liq_mod1.dat", 1940.0, 1.0, crosnv, -228394.9138}});
}

// ZIRC_no_liq_mod1 Nb 1 Ni 1 O 4 Sn .5 Zr 1 at 1800 K: an ionic liquid of
// some 30 constituents present as two instances beside zirconia. Its searches
// off the present compositions start from every constituent and every pair of
// them; nearly all starts run into the same few compositions, and the
// converged state is tested again after each restart of the assemblage. Ending
// such starts early and not repeating a search on an unchanged state keeps the
// equilibrium every start reached in full (8.6 s of such starts before).
TEST_F(Regression, ManyStartsOfAnIonicLiquidSearchKeepTheEquilibrium) {
    run({{"1800 K", "ZIRC_no_liq_mod1.dat", 1800.0, 1.0,
          {{"Nb", 1.0}, {"Ni", 1.0}, {"O", 4.0}, {"Sn", 0.5}, {"Zr", 1.0}}, -2549107.039709}});
}

// FeMnCaS-1 Fe 1 Mn 2 S 4 from 575 to 775 K is the matte, a sulfur liquid
// and alabandite; Mn 1 S 4 at 430 K the sulfur liquid and alabandite. The
// neutral S is listed with every cation of the ionic liquid: counted into the
// cation fractions, the copy listed with Mn held the Mn fraction of the sulfur
// liquid while its Mn end members were to drain, and every assemblage ran out
// of passes (701). At 430 K the Mn trace of the sulfur liquid stalled some
// 5 RT above its target (701 as well); Mn, the liquid's only cation, must have
// a fraction of exactly 1 there: a rounding below 1, magnified by the tiny
// site number of the cations, sent the potentials to 1e10.
TEST_F(Regression, SulfurLiquidDrainsTheCationsItsNeutralIsListedWith) {
    const Amounts femns = {{"Fe", 1.0}, {"Mn", 2.0}, {"S", 4.0}};
    run({{"575 K", "FeMnCaS-1.dat", 575.0, 1.0, femns, -698489.748888},
         {"650 K", "FeMnCaS-1.dat", 650.0, 1.0, femns, -729417.710035},
         {"775 K", "FeMnCaS-1.dat", 775.0, 1.0, femns, -785125.291171},
         {"Mn 1 S 4, 430 K", "FeMnCaS-1.dat", 430.0, 1.0, {{"Mn", 1.0}, {"S", 4.0}}, -295521.937976}});
}

// An end member that alone lies below the tangent of the potentials makes its
// phase supersaturated, yet each search missed it. FeMnCaS-1 Ca 4 Fe .5 Mn 4
// S .3 at 920 K: the bcc candidate was held Mn-rich (the start from its end
// members caps Ca and Mn alike), so fcc Ca passed for stable, 903 J above
// Ca-rich bcc. Ca .3 Fe 2 Mn 2 S 1: at 440 K alabandite sat at (Ca .3 Mn .7)S
// with its CaS end member below, 3.1 kJ above CaS-rich alabandite beside a
// metal and a matte; at 620 K the matte was found, but no start could hold it
// while alabandite kept its composition, 5.2 kJ above.
TEST_F(Regression, EndMemberBelowThePotentialsIsSearched) {
    const Amounts matte = {{"Ca", 0.3}, {"Fe", 2.0}, {"Mn", 2.0}, {"S", 1.0}};
    run({{"bcc Ca, 920 K", "FeMnCaS-1.dat", 920.0, 1.0, {{"Ca", 4.0}, {"Fe", 0.5}, {"Mn", 4.0}, {"S", 0.3}}, -524428.3498},
         {"CaS-rich alabandite, 440 K", "FeMnCaS-1.dat", 440.0, 1.0, matte, -363304.2446},
         {"matte beside CaS-rich alabandite, 620 K", "FeMnCaS-1.dat", 620.0, 1.0, matte, -411354.3552}});
}

// Ca .3 Fe 2 Mn 2 S 1 at 300-430 K: alabandite moved alone to its CaS side
// came straight back to (Ca .3 Mn .7)S, as nothing took the MnS it gave up,
// 1.4-3.0 kJ above CaS-rich alabandite beside a metal and a matte; the
// assemblage now starts anew with alabandite there. Where that start leads
// no lower, the calculation goes back to the state it started from and ends
// there (Ca .1 Fe 1 Mn 3 S .5 at 420 K and S 1 at 380 K ended 1.1-5.4 kJ
// above it: the moves' history entries read the state's own phases as a
// cycle, and the namesake exchanges they used up left the two liquids at one
// composition unsettled), and it is not made where a namesake move lowers G
// (Ca .1 Fe 1 Mn 1 S 1 at 520 K). Where the new start is the series' first
// and leads no lower, only it is undone: the moves go on from the state it
// left (Ca .3 Fe 3 Mn 2 S 1.5 at 420 K: a later move of alabandite, the
// matte in the other liquid instance, ends 2.3 kJ lower). Ca .1 Fe 1 Mn 3
// S .5 at 420 K ends so too, 537 J below the state the series began from,
// once alabandite's inside move, which came back, is not repeated from there.
TEST_F(Regression, PhaseWhoseMoveComesBackStartsAnewThere) {
    const Amounts matte = {{"Ca", 0.3}, {"Fe", 2.0}, {"Mn", 2.0}, {"S", 1.0}};
    run({{"300 K", "FeMnCaS-1.dat", 300.0, 1.0, matte, -334400.7474},
         {"400 K", "FeMnCaS-1.dat", 400.0, 1.0, matte, -354221.0492},
         {"back to the start, 420 K", "FeMnCaS-1.dat", 420.0, 1.0, {{"Ca", 0.1}, {"Fe", 1.0}, {"Mn", 3.0}, {"S", 0.5}},
          -200075.6911},
         {"back to the start, 380 K", "FeMnCaS-1.dat", 380.0, 1.0, {{"Ca", 0.1}, {"Fe", 1.0}, {"Mn", 3.0}, {"S", 1.0}},
          -307627.7024},
         {"namesake move first, 520 K", "FeMnCaS-1.dat", 520.0, 1.0, {{"Ca", 0.1}, {"Fe", 1.0}, {"Mn", 1.0}, {"S", 1.0}},
          -298220.9621},
         {"new start undone, moves go on, 420 K", "FeMnCaS-1.dat", 420.0, 1.0,
          {{"Ca", 0.3}, {"Fe", 3.0}, {"Mn", 2.0}, {"S", 1.5}}, -486470.1103}});
    // Ca .1 Fe 1 Mn 3 S .5 at 420 K: a continued repeat from that result
    // (its second ionic liquid apart from the first) stays there.
    const Amounts back = {{"Ca", 0.1}, {"Fe", 1.0}, {"Mn", 3.0}, {"S", 0.5}};
    equilibrium(420.0, 1.0, back);
    expect_sound({"second liquid apart, 420 K", "FeMnCaS-1.dat", 420.0, 1.0, back, -200075.6911},
                 equilibrium(420.0, 1.0, back, TQCEN));
}

// FeMnCaS-1 Ca 4 Fe .5 Mn 4 S .3 from 1800 K up: both ionic liquids present,
// the Ca-rich one in the data of the other name and the Mn-rich one likewise;
// exchanging their compositions and amounts is 4.0 kJ lower at 2100 K (a run
// continued from below holds it), and no search of either finds it.
TEST_F(Regression, NamesakesHoldingEachOthersSideExchange) {
    run({{"2100 K", "FeMnCaS-1.dat", 2100.0, 1.0, {{"Ca", 4.0}, {"Fe", 0.5}, {"Mn", 4.0}, {"S", 0.3}}, -1510509.9896}});
}

// Nine components with hydrogen in ZIRC data-files: bcc can hold a hydride
// (hydrogen filling its interstitial sites) far from its metallic region, and
// an end member of bcc alone lies far below the potentials of the higher
// states. Absent bcc: liquid and gas 400 kJ above the hydride beside liquid
// (noSUBI, 2000 K); present hydride: gas holding most of the metals 1.8 MJ
// above metallic bcc beside hydrogen gas (test64, 1540 K).
TEST_F(Regression, SublatticePhaseIsSearchedFromAnEndMemberSupersaturatedAlone) {
    const Amounts nine = {{"Cr", 0.3}, {"Fe", 2.0}, {"H", 2.0}, {"Nb", 1.0}, {"Ni", 4.0},
                          {"O", 0.5},  {"Sn", 4.0}, {"V", 0.3}, {"Zr", 0.5}};
    run({{"noSUBI 2000 K", "ZIRC-noSUBI.dat", 2000.0, 1.0, nine, -3094099.2772},
         {"test64 1540 K", "ZIRC-test64.dat", 1540.0, 1.0, nine, -1807388.7611}});
}

// Cr 1 H 1.7 Nb 1 O 1.7 V 1 Zr 1.7 at 2100 K: bcc's Nb:H end member alone lies
// far below the potentials of gas, fcc oxide and liquid (ln a = 41), but bcc's
// search from its end members moved it to activity 0.95 at another metallic
// composition, which passed for found, and the start led by Nb:H never ran:
// 397 kJ above the hydride.
TEST_F(Regression, EndMemberSupersaturatedAloneLeadsAStartWhateverTheOtherStartFound) {
    const Amounts six = {{"Cr", 1.0}, {"H", 1.7}, {"Nb", 1.0}, {"O", 1.7}, {"V", 1.0}, {"Zr", 1.7}};
    run({{"bcc hydride, fcc oxide and liquid, 2100 K", "ZIRC-noSUBI.dat", 2100.0, 1.0, six, -2459242.765705}});
}

// fcc of ZIRC-noSUBI held metallic (activity 0.68 at 2000 K) while its oxide
// side, next to the Zr:O end member near saturation alone (ln a = -0.08),
// stands above saturation: hcp and ZrO2 (or ZrO2 alone) came out 0.5-2.9 kJ
// above fcc oxide.
TEST_F(Regression, EndMemberNearSaturationLeadsAStartOfItsOwn) {
    const Amounts six = {{"Cr", 1.0}, {"H", 1.7}, {"Nb", 1.0}, {"O", 1.7}, {"V", 1.0}, {"Zr", 1.7}};
    run({{"bcc hydride, fcc oxide and liquid, 2000 K", "ZIRC-noSUBI.dat", 2000.0, 1.0, six, -2329025.623742},
         {"hcp, fcc oxide and liquid, 2250 K", "ZIRC-noSUBI.dat", 2250.0, 1.0,
          {{"Cr", 1.0}, {"Fe", 0.5}, {"Nb", 0.5}, {"O", 0.5}, {"Sn", 0.5}, {"V", 1.0}, {"Zr", 4.0}}, -1768946.290130},
         {"bcc, fcc oxide and liquid, 2500 K", "ZIRC-noSUBI.dat", 2500.0, 1.0,
          {{"Fe", 0.5}, {"H", 0.5}, {"Nb", 2.0}, {"O", 0.5}, {"Sn", 0.5}, {"V", 2.0}, {"Zr", 2.0}}, -2117222.286217}});
}

// Metallic bcc beside hydrogen gas, with bcc's hydride end member far below
// the potentials: bcc moved to the hydride alone came back where it was, as
// the metal it held had nowhere to go (H 2 Nb 4 at 2450 K: 705 kJ above the
// hydride beside A15 niobium; six components at 1900 K: reached after fcc
// oxide joined, 287 kJ up). The assemblage now starts anew with bcc as the
// hydride and the other phases at fixed compositions.
TEST_F(Regression, PhaseWhoseMoveCameBackStartsAnewInItsOtherRegion) {
    run({{"bcc hydride and A15, 2450 K", "ZIRC-noSUBI.dat", 2450.0, 1.0, {{"H", 2.0}, {"Nb", 4.0}}, -1797637.822411},
         {"bcc hydride, fcc oxide, hcp and liquid, 1900 K", "ZIRC-noSUBI.dat", 1900.0, 1.0,
          {{"Cr", 1.0}, {"H", 1.7}, {"Nb", 1.0}, {"O", 1.7}, {"V", 1.0}, {"Zr", 1.7}}, -2200249.161832},
         {"bcc hydride and liquid, 1850 K", "ZIRC-noSUBI.dat", 1850.0, 1.0,
          {{"Cr", 4.0}, {"H", 2.0}, {"Nb", 2.0}, {"Ni", 1.0}, {"Sn", 4.0}, {"V", 4.0}}, -2715377.218545},
         {"bcc hydride, liquid, A15 and NbO, 1800 K", "ZIRC-noSUBI.dat", 1800.0, 1.0,
          {{"Cr", 0.5}, {"H", 4.0}, {"Nb", 4.0}, {"O", 0.5}, {"Sn", 1.0}}, -2066260.194532}});
}

// bcc and liquid each found in another region, with bcc's hydride end member
// below the present potentials: bcc moved alone came straight back, then the
// liquid's move came back, and the series was spent on the two moving alone
// in turn; bcc found there again now starts anew as the hydride. Metallic
// bcc beside gas was left 115-133 kJ (2130-2200 K) and 45 kJ (1960 K) above
// the bcc hydride beside liquid that continued runs reach.
TEST_F(Regression, PhasesMovingInTurnStartAnewInTheOtherRegion) {
    const double bar = 1.0 / 1.01325;
    const Amounts seven = {{"H", 0.5}, {"Nb", 4.0}, {"Ni", 2.0}, {"O", 1.7}, {"Sn", 4.0}, {"V", 4.0}, {"Zr", 1.7}};
    run({{"bcc hydride, liquid and ZrO2, 2130 K", "ZIRC-noSUBI.dat", 2130.0, bar, seven, -4071562.171690},
         {"bcc hydride, liquid and ZrO2, 2200 K", "ZIRC-noSUBI.dat", 2200.0, bar, seven, -4222977.209657},
         {"bcc hydride, liquid and ZrO2, 1960 K", "ZIRC-noSUBI.dat", 1960.0, bar,
          {{"Cr", 1.0}, {"Fe", 0.5}, {"H", 0.3}, {"Nb", 0.5}, {"O", 1.0}, {"Sn", 4.0}, {"V", 1.7}, {"Zr", 4.0}},
          -2877014.261601}});
}

// Metallic bcc beside hydrogen gas and LAVES_C14, bcc's hydride far below the
// potentials: its moves alone came back, and its new start as the hydride
// found no amounts, as the Cr, Ni and V it gave up fitted no candidate at its
// fixed composition. With the candidates' end members, fcc takes them
// (random grid, 1 bar: 72 kJ above bcc hydride, fcc and LAVES_C14).
TEST_F(Regression, NewStartInTheOtherRegionTakesCandidatesEndMembers) {
    const double bar = 1.0 / 1.01325;
    const Amounts in = {{"Cr", 1.0}, {"Fe", 0.1}, {"H", 0.5}, {"Nb", 0.5},
                        {"Ni", 3.0}, {"Sn", 0.1}, {"V", 0.5},  {"Zr", 1.0}};
    run({{"bcc hydride, fcc, Laves, 1880 K", "ZIRC_no_liq.dat", 1880.0, bar, in, -1159582.095313},
         {"bcc hydride, fcc, Laves, 1880 K", "ZIRC_no_liq_mod2.dat", 1880.0, bar, in, -1159582.095313}});
}

// A fresh calculation is steered by nothing the one before it left. The sort
// of the stoichiometric species keeps the order of equal keys, and it started
// from the order the last call had left: after ZIRC_no_liq at 650 K, the call
// at 1600 K below took another path and ended with the ionic liquid holding
// 0.6 mol Sn more than came in, 86 kJ below the true minimum, reported as a
// success (alone, the same call is right).
TEST_F(Regression, FreshCalculationIsNotSteeredByTheOneBefore) {
    const double bar = 1.0 / 1.01325;
    for (const char* file : {"ZIRC_no_liq.dat", "ZIRC_no_liq_mod1.dat"}) {
        if (!available(file)) GTEST_SKIP() << "shared data-file " << file << " is absent";
        ASSERT_EQ(test_support::load_datafile(file), 0) << file;
        const Case before{"650 K", file, 650.0, bar,
                          {{"Fe", 0.5}, {"H", 4.0}, {"Nb", 1.0}, {"Ni", 0.5}, {"O", 4.0}, {"Zr", 0.5}}, -1908825.7691};
        const Case after{"1600 K after 650 K", file, 1600.0, bar,
                         {{"Cr", 1.0}, {"Fe", 2.0}, {"H", 1.0}, {"Ni", 0.5}, {"O", 0.5}, {"Sn", 4.0}}, -1208750.2658};
        SCOPED_TRACE(file);
        expect_sound(before, equilibrium(before.t, before.p_atm, before.amounts));
        expect_sound(after, equilibrium(after.t, after.p_atm, after.amounts));
    }
}

// ZIRC_no_liq_mod2's ionic liquid (a reciprocal term of -2.5e7 J) has a deep
// Cr-Sn-O region that an absent instance's retest finds at the capped
// activity. Such finds were never let join, and the calculation ended without
// the liquid: 1.08 MJ above the minimum at 1050 K, 476 kJ at 750 K (random
// grid, 1 bar). At 1050 K the Laves phase then went over to (Cr,Ni)2Zr, the
// Fe2Nb it held to the mu phase: 161 kJ lower than the two Laves phases and
// NiZr.
TEST_F(Regression, IonicLiquidFoundFarBeyondSaturationJoins) {
    const double bar = 1.0 / 1.01325;
    run({{"liquid, bcc, Laves, mu, Fe23Zr6, 1050 K", "ZIRC_no_liq_mod2.dat", 1050.0, bar,
          {{"Cr", 4.0}, {"Fe", 2.0}, {"Nb", 1.0}, {"Ni", 2.0}, {"O", 0.5}, {"Sn", 2.0}, {"Zr", 2.0}}, -2536920.0079},
         {"gas, liquid, bcc, Laves, ZrH2, 750 K", "ZIRC_no_liq_mod2.dat", 750.0, bar,
          {{"Cr", 2.0}, {"Fe", 2.0}, {"H", 1.0}, {"Nb", 1.0}, {"O", 0.5}, {"Sn", 0.5}, {"V", 0.5}, {"Zr", 0.5}},
          -1111687.0886}});
}

// Traces that the converged checks put back at their equilibrium amounts
// below the level that restarts the iteration stayed in the result without a
// further step: the phases held the converged amounts plus those traces. A
// gas of one element (S1..S8, O/O2/O3) was 2e-8 to 3e-7 of the incoming amount
// off (sum n mu - G up to 0.04 J); gases of two elements, with a liquid metal
// or graphite beside them, and an ionic liquid 7e-11 to 6e-8. The amounts are
// now moved onto the balance, the potentials staying as they are.
TEST_F(Regression, TracesPutBackAfterConvergenceKeepTheMassBalance) {
    const double bar = 1.0 / 1.01325;
    const std::vector<Case> cases = {
        {"S gas, 1450 K", "FeMnCaS-1.dat", 1450.0, bar, {{"S", 1.0}}, -116138.899955},
        {"S gas, 1800 K", "FeMnCaS-1.dat", 1800.0, bar, {{"S", 1.0}}, -165238.653122},
        {"S gas, 2150 K", "FeMnCaS-2.dat", 2150.0, bar, {{"S", 1.0}}, -215751.022861},
        {"S gas, 2000 K", "FeMnCaS-2.dat", 2000.0, bar, {{"S", 4.0}}, -775765.746247},
        {"O gas, 1500 K", "CO.dat", 1500.0, bar, {{"O", 1.0}}, -173250.807502},
        {"gas and graphite, 1600 K", "CO.dat", 1600.0, bar, {{"C", 1.0}, {"O", 1.0}}, -469272.655541},
        {"C-O gas, 2550 K", "CO.dat", 2550.0, bar, {{"C", 2.0}, {"O", 4.0}}, -2200790.851852},
        {"H-O gas, 2400 K", "HO.dat", 2400.0, bar, {{"H", 2.0}, {"O", 0.5}}, -617598.028326},
        {"gas and liquid Zr, 2400 K", "ZrH-Dupin.dat", 2400.0, bar, {{"H", 4.0}, {"Zr", 0.5}}, -894250.087487},
        {"ionic liquid, 400 K", "CsTe-2.dat", 400.0, bar, {{"Cs", 2.0}, {"Te", 2.0}}, -434739.804198},
    };
    std::string loaded;
    for (const auto& c : cases) {
        if (!available(c.file)) GTEST_SKIP() << "shared data-file " << c.file << " is absent";
        if (loaded != c.file) {
            ASSERT_EQ(test_support::load_datafile(c.file), 0) << c.file;
            loaded = c.file;
        }
        double total = 0.0;
        for (const auto& a : c.amounts) total += a.second;
        for (auto calc : {TQCE, TQCEN}) {
            SCOPED_TRACE(std::string(c.name) + (calc == TQCE ? " (TQCE)" : " (TQCEN)"));
            const Outcome o = equilibrium(c.t, c.p_atm, c.amounts, calc);
            ASSERT_EQ(o.err, 0) << test_support::message_lines();
            EXPECT_LT(o.balance, 1e-12 * total);
            EXPECT_NEAR(o.euler, 0.0, 1e-9 * std::abs(o.g));
            EXPECT_NEAR(o.g, c.g, 1e-9 * std::abs(c.g));
        }
    }
}

// A present sublattice phase listed once held in one region while another,
// lowered by large interaction parameters far from every end member, is
// supersaturated: ZIRC-noSUBI's LAVES_C14 stayed Fe2Nb beside Ni5Zr, Ni7Zr2
// and Sn2Zr, 22 kJ above its Ni2(Zr,Cr) region with the Fe2Nb in the
// mu phase (every end member lies 5-37 RT above the potentials there; the
// search from the end members came back to Fe2Nb).
TEST_F(Regression, SublatticePhaseSearchedFromConstituentLedStarts) {
    const double bar = 1.0 / 1.01325;
    const Amounts in{{"Cr", 2.0}, {"Fe", 4.0}, {"H", 4.0}, {"Nb", 0.5}, {"Ni", 2.0}, {"Sn", 2.0}, {"Zr", 0.5}};
    run({{"gas, bcc, fcc, Laves, mu, FeSn, 500 K", "ZIRC-noSUBI.dat", 500.0, bar, in, -523139.6239},
         {"gas, bcc, fcc, Laves, mu, FeSn, 540 K", "ZIRC-noSUBI.dat", 540.0, bar, in, -555473.8861},
         {"gas, bcc, fcc, Laves, mu, FeSn, 800 K", "ZIRC-noSUBI.dat", 800.0, bar, in, -791251.5404}});
}

// A start inside the present LAVES_C14, led by Ni, used up its passes
// swinging about the phase's Ni2(Cr,Zr) region (ln a 0.87 to 1.34; the region
// lies at 1.03) and stopped at 0.97, below the ln a of 1 at which such a
// region is taken: the phase stayed mixed (Cr,Ni)2(Cr,Zr) beside FeSn2 and
// NbSn2, 3.6 kJ above Ni2(Cr,Zr) beside gas.
TEST_F(Regression, InsideStartStoppedBelowTheBarInMidSwingGoesOn) {
    const Amounts in{{"Cr", 2.0}, {"Fe", 1.0}, {"H", 1.0}, {"Nb", 1.0}, {"Ni", 1.0},
                     {"O", 0.1},  {"Sn", 1.0}, {"V", 1.0}, {"Zr", 1.0}};
    run({{"gas, bcc, fcc, Laves, mu, Sn2Zr, ZrO2, 405.6 K", "ZIRC-noSUBI.dat", 405.6, 1.0 / 1.01325, in,
          -440384.2749},
         {"the same without the liquid", "ZIRC_no_liq.dat", 405.6, 1.0 / 1.01325, in, -440384.2749}});
}

// ZIRC-noSUBI at 360 K: bcc held H-poor beside NbH_beta, its H-rich side (H/Nb
// 0.57) at activity 1.02, above the bar of the last move. The start inside bcc
// led by Nb:H reached that side, then swung about it with growing amplitude at
// the step limit (trace Zr:Va falling at the limit held the step control's
// record) and slid back onto the composition held, and the last move took that
// outcome as its own; the calculation ended 45 J high, where a run continued
// from 400 K ends at the H-rich side.
TEST_F(Regression, InsideStartAcrossSaturationSettlesOnTheOtherSideOfTheGap) {
    const double bar = 1.0 / 1.01325;
    const Amounts in{{"Cr", 0.5}, {"H", 1.41}, {"Nb", 2.34}, {"Ni", 2.94}, {"O", 0.27}, {"Sn", 1.59}, {"Zr", 2.01}};
    run({{"bcc, NbH_beta, Laves, NbSn2, Sn2Zr, ZrO2, 360 K", "ZIRC-noSUBI.dat", 360.0, bar, in, -771211.113151}});
}

// Moves of present phases to other regions: ZIRC-noSUBI's bcc moved into the
// Fe-Cr gap beside its Cr-rich side came back each time and used up the moves
// before the one of LAVES_C14 to Ni2(Zr,Cr) (480 K, 12.6 kJ high); and
// LAVES_C14, moved there from Fe2Nb and carried on to (Cr,Ni)2(Cr,Zr), was
// found most supersaturated as Fe2Nb again and moved back up (440 K 13.0 kJ,
// 740 K 9.5 kJ high).
TEST_F(Regression, RegionMovesThatCameBackOrLedBackUp) {
    const double bar = 1.0 / 1.01325;
    const Amounts in{{"Cr", 2.0}, {"Fe", 4.0}, {"H", 4.0}, {"Nb", 0.5}, {"Ni", 2.0}, {"Sn", 2.0}, {"Zr", 0.5}};
    run({{"gas, bcc, fcc, Laves, mu, FeSn, 440 K", "ZIRC-noSUBI.dat", 440.0, bar, in, -476882.6352},
         {"gas, bcc, fcc, Laves, mu, FeSn, 480 K", "ZIRC-noSUBI.dat", 480.0, bar, in, -507411.7492},
         {"gas, bcc, fcc, Laves, mu, FeSn, 740 K", "ZIRC-noSUBI.dat", 740.0, bar, in, -733012.4957},
         // 4.4 kJ high with hcp beside the liquid (the state a run continued
         // from 1600 K reaches).
         {"bcc, Laves, mu and liquid, 1500 K", "ZIRC-noSUBI.dat", 1500.0, bar,
          {{"Cr", 0.5}, {"Fe", 2.0}, {"H", 2.0}, {"Nb", 2.0}, {"Ni", 0.5}, {"Sn", 2.0}, {"V", 1.0}, {"Zr", 0.5}},
          -1301389.4080}});
}

// A move that led back to a state the series had left used up a move: bcc
// moved out of its hydride took the whole series back to its start with gas,
// and the moves ran out before the new start of bcc that reaches hcp beside
// the hydride (40-41 kJ high).
TEST_F(Regression, RegionMoveBackToAStateLeftBeforeIsGivenBack) {
    const double bar = 1.0 / 1.01325;
    const Amounts in{{"Cr", 3.0}, {"Fe", 0.5}, {"H", 3.0}, {"Nb", 3.0}, {"Ni", 0.5}, {"O", 3.0}, {"Sn", 1.0}, {"Zr", 3.0}};
    run({{"bcc hydride, hcp, Laves, liquid, 1640 K", "ZIRC-noSUBI.dat", 1640.0, bar, in, -3804570.6652},
         {"bcc hydride, hcp, Laves, liquid, 1660 K", "ZIRC-noSUBI.dat", 1660.0, bar, in, -3852651.6293}});
}

// bcc, moved from metal beside gas to its hydride, was found elsewhere again
// at once and moved back to the state it left; the moves ran out before
// LAVES_C14, held as (Cr,Fe)2Nb, was searched for its Ni2Zr region (3.8-4.4
// kJ high from 1470 to 1510 K).
TEST_F(Regression, OtherPhasesAreSearchedBeforeAMoveLeadsBackUp) {
    const double bar = 1.0 / 1.01325;
    const Amounts in{{"Cr", 1.0}, {"Fe", 1.0}, {"H", 0.5}, {"Nb", 3.0}, {"Ni", 1.0},
                     {"Sn", 2.0}, {"V", 0.5}, {"Zr", 0.1}};
    run({{"bcc hydride, Laves Ni2Zr, liquid, A15, 1470 K", "ZIRC-noSUBI.dat", 1470.0, bar, in, -965149.8833},
         {"bcc hydride, Laves Ni2Zr, liquid, A15, 1500 K", "ZIRC-noSUBI.dat", 1500.0, bar, in, -998420.2519},
         {"bcc hydride, Laves Ni2Zr, liquid, A15, 1510 K", "ZIRC-noSUBI.dat", 1510.0, bar, in, -1009573.1202}});
}

// The system of RegionMoveBackToAStateLeftBeforeIsGivenBack at 1740-1800 K:
// from the state the first move reached, bcc (out
// of its hydride) and the liquid moved in turn to the same regions, each
// coming back, until the moves ran out (7.7-49 kJ high, C15, mu and Nb3Sn
// or no hcp). The third such move is not made; the move of LAVES_C14 to
// (Cr,Ni)2Zr that follows brings the liquid to the Cr-Nb side.
TEST_F(Regression, MovesThatCameBackTwiceInTurnAreNotMadeAgain) {
    const double bar = 1.0 / 1.01325;
    const Amounts in{{"Cr", 3.0}, {"Fe", 0.5}, {"H", 3.0}, {"Nb", 3.0}, {"Ni", 0.5}, {"O", 3.0}, {"Sn", 1.0}, {"Zr", 3.0}};
    run({{"bcc hydride, hcp, C14, liquid, Sn3Zr5, 1740 K", "ZIRC-noSUBI.dat", 1740.0, bar, in, -4046357.4615},
         {"bcc hydride, hcp, C14, liquid, Sn3Zr5, 1780 K", "ZIRC-noSUBI.dat", 1780.0, bar, in, -4144055.5003},
         {"bcc hydride, hcp, C14, liquid, Sn3Zr5, 1800 K", "ZIRC-noSUBI.dat", 1800.0, bar, in, -4193123.6161}});
}

// The same system at 1520-1540 K: the liquid, held on its Cr-Fe-Nb side beside
// hcp (Sn,Zr), moved alone to its Sn-Zr side and came back, as what it held
// there had no present phase to go to; bcc's new start that followed led far
// higher and the moves ran out (2.0-2.6 kJ high). A new start with the liquid
// at Sn-Zr brings in mu, which takes the Fe and Nb.
TEST_F(Regression, MixtureMoveThatCameBackStartsAnew) {
    const double bar = 1.0 / 1.01325;
    const Amounts in{{"Cr", 3.0}, {"Fe", 0.5}, {"H", 3.0}, {"Nb", 3.0}, {"Ni", 0.5}, {"O", 3.0}, {"Sn", 1.0}, {"Zr", 3.0}};
    run({{"bcc hydride, Laves, liquid Sn-Zr, mu, A15, 1520 K", "ZIRC-noSUBI.dat", 1520.0, bar, in, -3523748.8112},
         {"bcc hydride, Laves, liquid Sn-Zr, mu, A15, 1530 K", "ZIRC-noSUBI.dat", 1530.0, bar, in, -3546746.6066},
         {"bcc hydride, Laves, liquid Sn-Zr, mu, A15, 1540 K", "ZIRC-noSUBI.dat", 1540.0, bar, in, -3569782.3063}});
}

// The same system at 1480-1500 K: the absent liquid's search ended Nb-rich at
// activity 0.99, on the side the start from its end members takes too, and
// no start led by another constituent was tried for a mixture of one lattice;
// a start led by Sn climbs to Sn-Zr liquid above saturation, which replaces
// hcp (2.3-2.7 kJ lower).
TEST_F(Regression, MixtureLedByEachConstituentFindsItsOtherRegion) {
    const double bar = 1.0 / 1.01325;
    const Amounts in{{"Cr", 3.0}, {"Fe", 0.5}, {"H", 3.0}, {"Nb", 3.0}, {"Ni", 0.5}, {"O", 3.0}, {"Sn", 1.0}, {"Zr", 3.0}};
    run({{"bcc hydride, Laves, liquid Sn-Zr, mu, A15, 1480 K", "ZIRC-noSUBI.dat", 1480.0, bar, in, -3432135.9897},
         {"bcc hydride, Laves, liquid Sn-Zr, mu, A15, 1490 K", "ZIRC-noSUBI.dat", 1490.0, bar, in, -3454982.4906},
         {"bcc hydride, Laves, liquid Sn-Zr, mu, A15, 1500 K", "ZIRC-noSUBI.dat", 1500.0, bar, in, -3477866.7816}});
}

// LAVES_C14 moved to its Ni2(Zr,Cr) region came back to (Cr,Ni)2(Cr,Zr)
// (or Fe2Nb) each time: the assemblage start gave the constituents that region
// holds none of the fractions the potentials of the state left call for.
// Made once more with those held as traces the move stays, 11.8-19.7 kJ
// lower. At Cr 1.5, 520 K the move that stays is made from the state an
// earlier move lowered G to, after the same move from the start came back.
// One test per row: each runs for minutes in the sanitizer builds, and
// separate tests run side by side.
Amounts zirc_base_with(const char* changed, double n) {
    Amounts a{{"Cr", 2.0}, {"Fe", 4.0}, {"H", 4.0}, {"Nb", 0.5}, {"Ni", 2.0}, {"Sn", 2.0}, {"Zr", 0.5}};
    for (auto& [name, amount] : a)
        if (name == changed) amount = n;
    return a;
}
TEST_F(Regression, RegionMoveThatCameBackIsMadeOnceMoreWithTracesSn) {
    run({{"Sn 1, 440 K", "ZIRC-noSUBI.dat", 440.0, 1.0 / 1.01325, zirc_base_with("Sn", 1.0), -424270.1666}});
}
TEST_F(Regression, RegionMoveThatCameBackIsMadeOnceMoreWithTracesNi) {
    run({{"Ni 3, 500 K", "ZIRC-noSUBI.dat", 500.0, 1.0 / 1.01325, zirc_base_with("Ni", 3.0), -543360.1294}});
}
TEST_F(Regression, RegionMoveThatCameBackIsMadeOnceMoreWithTracesCr) {
    run({{"Cr 1.5, 520 K", "ZIRC-noSUBI.dat", 520.0, 1.0 / 1.01325, zirc_base_with("Cr", 1.5), -531204.2923}});
}

// LAVES_C14 held as (Cr,Fe)2Nb beside Ni7Zr2, its (Cr,Ni)2Zr region at ln a =
// 4.3: moved there alone it came back, as nothing present takes the Nb it
// gives up on its old side. Started anew there, mu takes it, 9.2 kJ lower.
TEST_F(Regression, SublatticePhaseWhoseInsideMoveCameBackStartsAnew) {
    run({{"gas, bcc, Laves, mu, Sn2Zr, Sn3Zr5, 750 K", "ZIRC_no_liq_mod1.dat", 750.0, 1.0 / 1.01325,
          {{"Cr", 3.0}, {"Fe", 0.1}, {"H", 3.0}, {"Nb", 3.0}, {"Ni", 0.1}, {"Sn", 2.0}, {"V", 0.5}, {"Zr", 3.0}},
          -967601.6362555}});
}

// A present bcc moved to a region found inside it from a constituent-led
// start (oxygen-rich, activity 1e10 and above) whose moves came back, and the
// search from its supersaturated end member, which that region had taken the
// place of, never ran: 85-920 kJ above the states it leads to. At 2300 K the
// move ends far above and that search brings bcc back to where it was, from
// where the same move is not made again.
TEST_F(Regression, PhaseWhoseInsideMoveCameBackIsSearchedFromItsEndMember) {
    const double bar = 1.0 / 1.01325;
    run({{"test64 1900 K", "ZIRC-test64.dat", 1900.0, bar,
          {{"Cr", 1.0}, {"Fe", 1.0}, {"H", 0.5}, {"Nb", 0.5}, {"Ni", 2.0}, {"O", 1.0}, {"Sn", 2.0}}, -1374270.7973},
         {"test64 2250 K", "ZIRC-test64.dat", 2250.0, bar,
          {{"Fe", 2.0}, {"H", 0.5}, {"Nb", 1.0}, {"Ni", 0.5}, {"O", 2.0}, {"Sn", 0.5}}, -1581135.9605},
         {"test64 2300 K", "ZIRC-test64.dat", 2300.0, bar,
          {{"Fe", 2.0}, {"H", 0.5}, {"Nb", 4.0}, {"Ni", 0.5}, {"O", 0.5}, {"Sn", 1.0}, {"Zr", 2.0}}, -2140868.4684},
         {"no_liq 1750 K", "ZIRC_no_liq.dat", 1750.0, bar,
          {{"Cr", 2.0}, {"Fe", 4.0}, {"H", 1.0}, {"Nb", 2.0}, {"Ni", 2.0}, {"O", 4.0}, {"Sn", 2.0}, {"V", 4.0}, {"Zr", 2.0}},
          -4876726.2471},
         {"mod1 2100 K", "ZIRC_no_liq_mod1.dat", 2100.0, bar,
          {{"Cr", 4.0}, {"Fe", 0.5}, {"H", 4.0}, {"Nb", 4.0}, {"Ni", 4.0}, {"O", 0.5}, {"Sn", 1.0}, {"V", 1.0}},
          -4173174.2038}});
}

// bcc held Zr-Sn-O beside an iron-rich gas; its moves to regions inside it
// came back, and the new start from its supersaturated end member found no
// phase at a fixed composition to take what bcc gave up on its old side. Its
// own end members and the gas species take it: metallic bcc beside a gas of
// Zr oxides, 73-233 kJ lower from 1950 to 2450 K.
TEST_F(Regression, NewStartTakesUpOwnEndMembersAndGasSpecies) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 0.5}, {"Fe", 3.0}, {"H", 0.5}, {"Nb", 0.5}, {"Ni", 0.1},
                       {"O", 2.0},  {"Sn", 2.0}, {"V", 0.1}, {"Zr", 3.0}};
    run({{"test64 1950 K", "ZIRC-test64.dat", 1950.0, bar, a, -2398428.1838},
         {"test64 2070 K", "ZIRC-test64.dat", 2070.0, bar, a, -2557982.5654},
         {"test64 2450 K", "ZIRC-test64.dat", 2450.0, bar, a, -3082939.2179}});
}

// bcc held O, Nb and Zr beside hydrogen; its moves came back, and the new
// start with its own end members and the gas species was solved only by
// those end members, none of bcc at the composition its search found. Held
// by them, bcc is metallic beside a gas of Nb and Zr oxides, 9-66 kJ lower.
TEST_F(Regression, NewStartHoldsThePhaseByItsOwnEndMembers) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 3.0}, {"H", 2.0}, {"Nb", 1.0}, {"Ni", 0.5}, {"O", 3.0},
                       {"Sn", 2.0}, {"V", 0.1}, {"Zr", 0.5}};
    run({{"test64 320 K", "ZIRC-test64.dat", 320.0, bar, a, -597055.5644},
         {"test64 340 K", "ZIRC-test64.dat", 340.0, bar, a, -613817.5460},
         {"test64 400 K", "ZIRC-test64.dat", 400.0, bar, a, -665751.1877},
         {"test64 560 K", "ZIRC-test64.dat", 560.0, bar, a, -814586.4283}});
}

// The same system where NbO2 and ZrO2 stand more than 20 RT above the
// potentials of bcc holding O, Nb and Zr: no start holds bcc in the new
// region its search found (Nb(O,Va), far supersaturated). Held only by its
// end members outside that region, with the gas taking the rest, bcc is
// metallic beside the oxide gas, 7-47 kJ lower.
TEST_F(Regression, NewStartLeavesTheRegionNoStartCanHold) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 3.0}, {"H", 2.0}, {"Nb", 1.0}, {"Ni", 0.5}, {"O", 3.0},
                       {"Sn", 2.0}, {"V", 0.1}, {"Zr", 0.5}};
    run({{"test64 310 K", "ZIRC-test64.dat", 310.0, bar, a, -588784.7755},
         {"test64 440 K", "ZIRC-test64.dat", 440.0, bar, a, -701636.1360},
         {"test64 480 K", "ZIRC-test64.dat", 480.0, bar, a, -738444.3536}});
}

// A result that balances component amounts other than the input's is no
// equilibrium (a re-basing that built its amounts from stale ones once
// finished 27% off the input with success). The finish compares what the
// species hold with the amounts the condition entries give.
TEST_F(Regression, ResultOffTheIncomingAmountsIsNotASuccess) {
    using namespace thermocore;
    if (!available("CO.dat")) GTEST_SKIP() << "shared data-file CO.dat is absent";
    ASSERT_EQ(test_support::load_datafile("CO.dat"), 0);
    const Case c{"gas and graphite, 1600 K", "CO.dat", 1600.0, 1.0 / 1.01325, {{"C", 1.0}, {"O", 1.0}},
                 -469272.655541};
    expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts));
    // What the species hold of each system component against the input.
    const auto off_input = [] {
        double off = 0.0;
        for (int32_t k = 1; k <= NUM_ELEMENTS; ++k) {
            double in = 0.0, held = 0.0;
            for (int32_t i = 1; i <= CONDITION_COUNT; ++i)
                if (INCOMING_KIND(i) == INCOMING_KIND_AMOUNT)
                    in += INCOMING_AMOUNT_USED(i) * MODEL_STOICHIOMETRY(INCOMING_SPECIES(i), k);
            for (int32_t i = 1; i <= NUM_SPECIES; ++i)
                if (SPECIES_AMOUNT(i) > 0.0) held += SPECIES_AMOUNT(i) * MODEL_STOICHIOMETRY(i, k);
            off = std::max(off, std::abs(held - in));
        }
        return off;
    };
    ASSERT_LT(off_input(), 1e-12);
    EXPECT_TRUE(HOLDS_INCOMING_AMOUNTS());

    // Amounts moved by 1e-6 pass, by 1e-3 fail.
    int32_t carrier = 0;
    for (int32_t i = 1; i <= NUM_SPECIES && carrier == 0; ++i)
        if (SPECIES_AMOUNT(i) > 0.1) carrier = i;
    ASSERT_NE(carrier, 0);
    const double n = SPECIES_AMOUNT(carrier);
    SPECIES_AMOUNT(carrier) = n * (1.0 + 1e-6);
    EXPECT_TRUE(HOLDS_INCOMING_AMOUNTS());
    SPECIES_AMOUNT(carrier) = n * (1.0 + 1e-3);
    EXPECT_FALSE(HOLDS_INCOMING_AMOUNTS());
    SPECIES_AMOUNT(carrier) = n;

    // The minimiser continues from this result with a component amount gone
    // wrong: it balances the wrong amount, the finish finds the result off the
    // input and starts again from the input's amounts.
    COMPONENT_AMOUNTS(FIRST_FREE_COMPONENT) *= 1.2;
    MINIMISE_GIBBS_ENERGY(2);
    EXPECT_EQ(CALCULATION_STATE, 0);
    EXPECT_LT(off_input(), 1e-9);
}

// The re-basing rebuilds the component amounts from the saved ones times the
// rows of the basis species. An ionic liquid's end member on its special
// sublattice entry holds a row scaled by the liquid's Q, which moves after
// the amounts were saved: counted with its present row, the rebuilt amounts
// were off the input by up to 22 mol of a component on 18 mol in all.
TEST_F(Regression, RebaseOnAnIonicLiquidBasisMemberKeepsTheIncomingAmounts) {
    using namespace thermocore;
    const double bar = 1.0 / 1.01325;
    const std::vector<Case> cases{
        {"no_liq_mod2 2450 K", "ZIRC_no_liq_mod2.dat", 2450.0, bar,
         {{"Cr", 4.0}, {"Fe", 2.0}, {"Ni", 4.0}, {"O", 2.0}, {"V", 4.0}, {"Zr", 2.0}}, 0.0},
        {"no_liq_mod2 1600 K", "ZIRC_no_liq_mod2.dat", 1600.0, bar,
         {{"Fe", 1.0}, {"Nb", 2.0}, {"Ni", 2.0}, {"O", 4.0}, {"Sn", 4.0}, {"V", 4.0}, {"Zr", 2.0}}, 0.0},
        {"FeMnCaS-1 2450 K", "FeMnCaS-1.dat", 2450.0, bar, {{"Ca", 2.0}, {"Mn", 4.0}, {"S", 2.0}}, 0.0}};
    // Whether a basis species is a Q-scaled ionic end member whose liquid's Q
    // is not 1.
    const auto scaled_basis = [] {
        for (int32_t j = FIRST_FREE_COMPONENT; j <= NUM_MINIMISER_COMPONENTS; ++j) {
            const int32_t s = BASIS_SPECIES(j);
            if (s < 1 || s > NUM_SOLUTION_CONSTITUENTS) continue;
            const int32_t p = SPECIES_PHASE(s);
            if (MODEL_CODE(p).view() == " SUBI " && SUBI_SPECIAL_MEMBER(p) >= 1 && s <= PHASE_LAST_BASIC(p) &&
                SUBLATTICE_MEMBER(s, 2) == SUBI_SPECIAL_MEMBER(p) && IONIC_STOICHIOMETRY_SCALE(p) != 1.0)
                return true;
        }
        return false;
    };
    std::string loaded;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!available(c.file)) GTEST_SKIP() << "shared data-file " << c.file << " is absent";
        if (loaded != c.file) {
            ASSERT_EQ(test_support::load_datafile(c.file), 0);
            loaded = c.file;
        }
        const Outcome o = equilibrium(c.t, c.p_atm, c.amounts);
        ASSERT_EQ(o.err, 0) << test_support::message_lines();
        EXPECT_LT(o.balance, 1e-9 * 18.0);
        ASSERT_TRUE(scaled_basis());
        // Re-based on the present species, the component amounts are those
        // the condition entries give in the new basis.
        const int32_t rows = NUM_COMPONENT_ROWS;
        REBASE_COMPONENTS_ON_PRESENT_SPECIES();
        ASSERT_EQ(NUM_COMPONENT_ROWS, rows);
        for (int32_t r = FIRST_FREE_COMPONENT; r <= NUM_MINIMISER_COMPONENTS; ++r) {
            double in = 0.0;
            for (int32_t i = 1; i <= CONDITION_COUNT; ++i)
                if (INCOMING_KIND(i) == INCOMING_KIND_AMOUNT)
                    in += INCOMING_AMOUNT_USED(i) * MINIMISER_STOICHIOMETRY(INCOMING_SPECIES(i), r);
            EXPECT_NEAR(COMPONENT_AMOUNTS(r), in, 1e-10) << "component " << r;
        }
    }
}

// The basis estimate keeps what it learnt of the basis pattern from one
// exchange to the next, also across calls; an equilibrium must not depend on
// the calls before it. Each case is calculated again after calculations on
// other systems (fewer components, another file, the same file with a
// component absent) and must repeat its first answer exactly.
TEST_F(Regression, BasisEstimateDoesNotDependOnTheCallsBefore) {
    const Case cases[] = {
        {"WAuArO", "WAuArO-1.dat", 1455.0, 1.0, {{"W", 1.95}, {"Au", 1}, {"Ar", 2}, {"O", 10}}, 0.0},
        {"WAuArO without Au", "WAuArO-1.dat", 900.0, 1.0, {{"W", 1}, {"Ar", 0.5}, {"O", 3}}, 0.0},
        {"CO", "CO.dat", 1600.0, 1.0, {{"C", 1}, {"O", 1}}, 0.0},
        {"CsI", "CsI-Pham.dat", 1600.0, 1.0, {{"Cs", 2}, {"I", 1}}, 0.0},
    };
    for (const auto& c : cases)
        if (!available(c.file)) GTEST_SKIP() << "shared data-file " << c.file << " is absent";
    std::vector<double> first;
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            // The second round takes the cases in the opposite order.
            const Case& c = cases[round == 0 ? i : std::size(cases) - 1 - i];
            SCOPED_TRACE(c.name);
            ASSERT_EQ(test_support::load_datafile(c.file), 0);
            const Outcome o = equilibrium(c.t, c.p_atm, c.amounts);
            ASSERT_EQ(o.err, 0) << test_support::message_lines();
            if (round == 0) first.push_back(o.g);
            else EXPECT_EQ(o.g, first[std::size(cases) - 1 - i]);
        }
    }
}

// ZIRC_no_liq_mod2 at 300 K: the Nb hydride's NB:H and NB:VA, later the gas's
// H2, reversed their steps every few passes. Once the damping cap had fallen
// below 0.125 each reversal let it be halved again, and it came back only
// after 150 passes without one. Every assemblage crept on at steps of 1e-3
// until the history was full (702 after some 7 million passes).
TEST_F(Regression, CollapsedDampingRecovers) {
    const double bar = 1.0 / 1.01325;
    run({{"gas, liquid, bcc, fcc, Laves, NbO, 300 K", "ZIRC_no_liq_mod2.dat", 300.0, bar,
          {{"Cr", 0.5}, {"Fe", 0.5}, {"H", 0.5}, {"Nb", 1.0}, {"Ni", 2.0}, {"O", 1.0}, {"Sn", 0.5}, {"V", 2.0}},
          -1039877.069518}});
}

// LAVES_C14 mixes Cr and Zr on its second sublattice beside Ni on its first
// far below both end members. Its searches, from the composition it held and
// from its end members alike, followed its most stable end member alone and
// stayed on the Cr-rich side; only a start led by Ni:Zr climbs to the
// Ni2(Cr,Zr) region. Without it the calculations ended with Ni7Zr2 or
// LAVES_C15 instead (random grid, 1 bar: 102 kJ and 40 kJ above). The
// leads are also searched when the start from the end members found another
// composition still below saturation: at 850 K the Laves phase went from
// activity 0.15 to 0.28 that way, and the calculation ended with Ni5Zr and
// Sn2Zr, 5.7 kJ above Ni2(Cr,Zr) (a temperature sweep, 1 bar).
TEST_F(Regression, SublatticePhaseFoundFromAnotherEndMemberLead) {
    const double bar = 1.0 / 1.01325;
    run({{"gas, bcc, two Laves, Sn2Zr, ZrO2, 673.2 K", "ZIRC-noSUBI.dat", 673.2, bar,
          {{"Cr", 3.0}, {"H", 1.0}, {"Nb", 0.5}, {"Ni", 1.0}, {"O", 0.1}, {"Sn", 1.0}, {"V", 1.0}, {"Zr", 2.0}},
          -703541.220858},
         {"gas, bcc, two Laves, Sn2Zr, Sn3Zr5, 961 K", "ZIRC-noSUBI.dat", 961.0, bar,
          {{"Cr", 0.1}, {"H", 0.1}, {"Nb", 0.5}, {"Ni", 1.0}, {"Sn", 2.0}, {"V", 0.1}, {"Zr", 3.0}}, -786297.204734},
         {"gas, fcc, Laves, FeSn, 850 K", "ZIRC_no_liq.dat", 850.0, bar,
          {{"Cr", 0.5}, {"Fe", 3.0}, {"H", 0.5}, {"Ni", 3.0}, {"Sn", 3.0}, {"Zr", 0.1}}, -509300.081899}});
}

// The start led by Ni:Zr swung between two compositions every other pass
// (activity 0.08 and 0.15) while its falling traces held the step control's
// record; the activity 100 passes on equalled that 50 passes before, the
// start was taken as stalled, and the calculation ended with Ni5Zr, 5 kJ
// above the Ni2(Zr,Cr) Laves phase the start climbs to once the swing is
// damped (a temperature sweep, 1 bar).
TEST_F(Regression, SwingingLeadSearchIsNotTakenAsStalled) {
    run({{"gas, fcc, Laves, FeSn, 450 K", "ZIRC_no_liq.dat", 450.0, 1.0 / 1.01325,
          {{"Cr", 0.5}, {"Fe", 3.0}, {"H", 0.5}, {"Ni", 3.0}, {"Sn", 3.0}, {"Zr", 0.1}}, -289357.846523}});
}

// At the end of the moves the present bcc held its Nb-rich region beside hcp
// and LAVES_C15, its Zr(H,O,Va) region supersaturated at ln a 0.12 and
// LAVES_C14's other region at 0.14, both below the ln a of 1 from which such
// regions are taken: the calculation ended 314 J high. With no other move
// left they are moved to, the most supersaturated first.
TEST_F(Regression, RegionInsidePresentPhaseBelowTheBarTakenWhenNothingElseMoves) {
    run({{"bcc Zr(H,O,Va), mu, 1109.8 K", "ZIRC_no_liq_mod2.dat", 1109.8, 1.0 / 1.01325,
          {{"Cr", 3.0}, {"Fe", 0.1}, {"H", 1.0}, {"Nb", 0.1}, {"Ni", 2.0}, {"O", 1.0}, {"Sn", 1.0}, {"Zr", 3.0}},
          -2564630.1828}});
}

// ZIRC_no_liq_mod2 at 453 K: LAVES_C14, held as Fe2Nb, moved to its Ni2(Zr,Cr)
// region; the gas then joining it, mu and bcc stalled after 6000 passes next
// to its solution, the assemblage lost bcc, and the moves wandered back to
// Fe2Nb beside Ni7Zr2 and Ni21Zr8, 87 kJ above, where the series of moves
// ended. At the result the damped passes cycled in a mode of the liquid's Sn
// and SnO2 (with the gas and ZrH2) until the convergence count ran out,
// leaving the potentials of Cr and Sn, which only the liquid holds, off by
// some 1e-7 relative (sum n mu - G 0.29 J); settled, they are within about
// 1e-8 (0.004-0.04 J, as the path of the candidate searches goes).
TEST_F(Regression, AssemblageJoinedAfterARegionMoveIsNotGivenUpAtItsSolution) {
    const Case c{"gas, liquid, bcc, Laves, mu, ZrH2, ZrO2, 453.4 K", "ZIRC_no_liq_mod2.dat", 453.4, 1.0 / 1.01325,
                 {{"Cr", 1.0}, {"Fe", 3.0}, {"H", 2.0}, {"Nb", 2.0}, {"Ni", 3.0}, {"O", 3.0}, {"Sn", 1.0}, {"V", 3.0},
                  {"Zr", 3.0}},
                 -3372308.376685};
    if (!available(c.file)) GTEST_SKIP() << "shared data-file " << c.file << " is absent";
    ASSERT_EQ(test_support::load_datafile(c.file), 0);
    const Outcome o = equilibrium(c.t, c.p_atm, c.amounts);
    expect_sound(c, o);
    EXPECT_NEAR(o.euler, 0.0, 2e-8 * std::abs(o.g));
}

// ZIRC_no_liq_mod2 at 408 and 756 K: stalled assemblages whose damping cycled
// between a collapsed cap and its recovery; the fraction the recovered cap
// let through threw a mode that the Newton system underrates back out each
// time, and the convergence count ran out a few passes after such a throw.
// The results were balanced but their potentials loose: sum n mu - G -34 J
// (mu of Cr 26 J/mol, of Sn 213 J/mol off) and 0.5 J.
TEST_F(Regression, ConvergenceCountOfAStalledAssemblageEndsAtASettledPass) {
    const double bar = 1.0 / 1.01325;
    const std::vector<Case> cases{
        {"O-rich, 407.9 K", "ZIRC_no_liq_mod2.dat", 407.9, bar,
         {{"Cr", 0.5}, {"Fe", 1.0}, {"H", 1.0}, {"Nb", 2.0}, {"Ni", 1.0}, {"O", 3.0}, {"Sn", 0.1}, {"V", 0.1},
          {"Zr", 0.5}},
         -1618787.189719},
        {"Cr-rich, 756.3 K", "ZIRC_no_liq_mod2.dat", 756.3, bar,
         {{"Cr", 3.0}, {"H", 1.0}, {"Nb", 2.0}, {"Ni", 0.1}, {"O", 1.0}, {"Sn", 1.0}, {"V", 2.0}, {"Zr", 0.1}},
         -1881368.502692}};
    if (!available(cases[0].file)) GTEST_SKIP() << "shared data-file " << cases[0].file << " is absent";
    ASSERT_EQ(test_support::load_datafile(cases[0].file), 0);
    for (const auto& c : cases) {
        const Outcome o = equilibrium(c.t, c.p_atm, c.amounts);
        expect_sound(c, o);
        EXPECT_NEAR(o.euler, 0.0, 2e-8 * std::abs(o.g)) << c.name;
    }
}

// Assemblages with an ionic liquid: the properties re-equilibrate the result
// at fixed element amounts, and on the ideal curvature the first steps took
// the liquid, and a Laves or bcc phase beside it, from within 1e-7 RT of the
// plane of the potentials to 1e-2 RT off it; the damped steps that followed
// stopped short of it. The potentials reported came from there: sum n mu - G
// -0.37 J at 2280 K, 0.008 to 0.036 J in the others. The phases step on
// their measured curvature and end on the plane.
TEST_F(Regression, AssemblageWithAnIonicLiquidIsReEquilibratedOntoThePlaneOfItsPotentials) {
    const double bar = 1.0 / 1.01325;
    const std::vector<Case> cases{
        {"gas, two ionic liquids, bcc, fcc, 2280 K", "ZIRC_no_liq_mod2.dat", 2280.0, bar,
         {{"Cr", 2.0}, {"Fe", 0.1}, {"H", 1.0}, {"Ni", 1.0}, {"O", 3.0}, {"Sn", 2.0}, {"V", 2.0}, {"Zr", 3.0}},
         -5927869.462534},
        {"ionic liquid, bcc, 1740 K", "ZIRC_no_liq_mod2.dat", 1740.0, bar,
         {{"Cr", 3.0}, {"Fe", 2.0}, {"Nb", 1.0}, {"Ni", 3.0}, {"O", 0.5}, {"Sn", 1.0}, {"V", 3.0}},
         -2760757.566725},
        {"ionic liquid, bcc, Laves, Sn3Zr5, ZrO2, 1590 K", "ZIRC_no_liq.dat", 1590.0, bar,
         {{"Cr", 0.5}, {"Fe", 1.0}, {"Nb", 0.1}, {"Ni", 3.0}, {"O", 1.0}, {"Sn", 2.0}, {"V", 3.0}, {"Zr", 3.0}},
         -2354636.304470},
        {"ionic liquid, fcc, Laves, 1570 K", "ZIRC_no_liq_mod1.dat", 1570.0, bar,
         {{"Cr", 0.5}, {"Fe", 3.0}, {"Nb", 0.5}, {"Ni", 3.0}, {"Sn", 2.0}, {"V", 0.5}, {"Zr", 0.1}},
         -1091195.800870}};
    for (const auto& c : cases) {
        if (!available(c.file)) GTEST_SKIP() << "shared data-file " << c.file << " is absent";
        ASSERT_EQ(test_support::load_datafile(c.file), 0) << c.name;
        const Outcome o = equilibrium(c.t, c.p_atm, c.amounts);
        expect_sound(c, o);
        EXPECT_NEAR(o.euler, 0.0, 1e-3) << c.name;
    }
}

// Assemblages without an ionic liquid, re-equilibrated at fixed element
// amounts for the properties: on the ideal curvature the steps of a Laves
// phase or a substitutional solution with large excess terms overshot, the
// step factor fell below 1e-7 and the damped steps met the convergence test
// with the phases off the plane of the potentials (sum n mu - G 0.038 J at
// 420 K, 0.0096 to 0.024 J in the others). The iteration goes on on the
// measured curvature and ends on the plane; G is that of the minimiser's
// result. At 2350 K the full ideal steps met the test while each was some
// ten times the one before it (oxygen between the two solutions): the last
// step left the phases farther off the plane than it found them (0.012 J).
// At 2420 K the largest change of the first step was that of a trace of W,
// so that oxygen's change, 18 times its own before, looked like no growth
// (0.013 J); at 2610 K a full step met the test after damped ones whose
// factor showed a curvature 17 times the ideal one along oxygen's mode, and
// left the phases 16 times that step off the plane (0.018 J).
TEST_F(Regression, DampedReEquilibrationWithoutAnIonicLiquidEndsOnThePlaneOfItsPotentials) {
    const double bar = 1.0 / 1.01325;
    const std::vector<Case> cases{
        {"gas, bcc, Laves, Sn2Zr, ZrO2, 420 K", "ZIRC-noSUBI.dat", 420.0, bar,
         {{"Cr", 0.5}, {"H", 0.5}, {"Ni", 3.0}, {"O", 3.0}, {"Sn", 1.0}, {"V", 1.0}, {"Zr", 3.0}}, -2153392.406436},
        {"gas, bcc, Laves, mu, ZrH2, Sn2Zr, ZrO2, 370 K", "ZIRC_no_liq_mod1.dat", 370.0, bar,
         {{"Cr", 3.0}, {"Fe", 2.0}, {"H", 2.0}, {"Nb", 1.0}, {"Ni", 3.0}, {"O", 0.5}, {"Sn", 0.5}, {"V", 0.5},
          {"Zr", 2.0}},
         -893676.094849},
        {"two substitutional solutions, 1890 K", "WAuArNeO-2.dat", 1890.0, bar,
         {{"W", 3.0}, {"Au", 1.0}, {"Ne", 3.0}, {"O", 2.0}}, -1461441.716323},
        {"two substitutional solutions, 1080 K", "WAuArNeO-2.dat", 1080.0, bar,
         {{"W", 2.0}, {"Au", 0.5}, {"Ne", 2.0}, {"O", 1.0}}, 30555.124114},
        {"two substitutional solutions, 2030 K", "WAuArNeO-2.dat", 2030.0, bar,
         {{"W", 3.0}, {"Au", 3.0}, {"Ar", 2.0}, {"Ne", 2.0}, {"O", 2.0}}, -2225900.914260},
        {"two substitutional solutions, 2350 K", "WAuArNeO-2.dat", 2350.0, bar,
         {{"W", 2.0}, {"Au", 3.0}, {"Ne", 1.0}, {"O", 2.0}}, -1500723.703399},
        {"two substitutional solutions, trace of W, 2420 K", "WAuArNeO-2.dat", 2420.0, bar,
         {{"W", 0.1}, {"Au", 0.1}, {"Ar", 3.0}, {"Ne", 0.5}, {"O", 1.0}}, -1960384.856565},
        {"two substitutional solutions, trace of W, 2610 K", "WAuArNeO-2.dat", 2610.0, bar,
         {{"W", 0.1}, {"Au", 0.1}, {"Ar", 3.0}, {"Ne", 0.5}, {"O", 1.0}}, -2157633.286742}};
    for (const auto& c : cases) {
        if (!available(c.file)) GTEST_SKIP() << "shared data-file " << c.file << " is absent";
        ASSERT_EQ(test_support::load_datafile(c.file), 0) << c.name;
        const Outcome o = equilibrium(c.t, c.p_atm, c.amounts);
        expect_sound(c, o);
        EXPECT_NEAR(o.euler, 0.0, 1e-3) << c.name;
    }
}

// ZIRC_no_liq_mod2 at 2405.5 K: bcc, held as the metal, moved to its NbH3
// region and left its Cr, Fe, Ni and V to the gas. As fcc joined to take
// them, the start gave bcc the fractions the gas's potentials call for, half
// its sites vacant, and it slid back across its gap to the metal: every move
// came back, and the calculation ended 434 kJ above the bcc hydride.
TEST_F(Regression, PhaseMovedToItsOtherRegionStaysThereWhileWhatItLeftJoins) {
    const Case c{"gas, liquid, bcc hydride, fcc, Laves, ZrO2, 2405.5 K", "ZIRC_no_liq_mod2.dat", 2405.5, 1.0 / 1.01325,
                 {{"Cr", 2.0}, {"Fe", 0.1}, {"H", 3.0}, {"Nb", 0.5}, {"Ni", 2.0}, {"O", 0.1}, {"Sn", 0.1}, {"V", 3.0},
                  {"Zr", 0.5}},
                 -2782075.740916};
    if (!available(c.file)) GTEST_SKIP() << "shared data-file " << c.file << " is absent";
    ASSERT_EQ(test_support::load_datafile(c.file), 0);
    for (const auto calc : {TQCE, TQCEN}) {
        const Outcome o = equilibrium(c.t, c.p_atm, c.amounts, calc);
        ASSERT_EQ(o.err, 0) << test_support::message_lines();
        EXPECT_LT(o.balance, 1e-9 * 11.3);
        EXPECT_NEAR(o.euler, 0.0, 1e-7 * std::abs(o.g) + 1e-3);
        // At most the state with the hydride beside fcc.
        EXPECT_LT(o.g, c.g + 1e-7 * std::abs(c.g));
    }
}

// ZIRC_no_liq_mod2 at 882.6 K reached gas, ionic liquid, bcc, fcc and two
// compounds, stable, its balance 3e-9 to 2e-8 off at the step tolerance its
// passes converged to. Taken for a state whose traces held the step back, it
// started again with fresh damping, fcc drained, and the loop went through
// up to 2500 assemblages: no equilibrium, or 1.05 MJ higher.
TEST_F(Regression, StableStateWithinTheStepToleranceOfTheBalanceIsKept) {
    run({{"gas, ionic liquid, bcc, fcc, 882.6 K", "ZIRC_no_liq_mod2.dat", 882.6, 1.0 / 1.01325,
          {{"Cr", 0.5}, {"Fe", 0.1}, {"H", 0.1}, {"Nb", 1.0}, {"Ni", 3.0}, {"O", 3.0}, {"Sn", 2.0}, {"V", 2.0},
           {"Zr", 1.0}},
          -3080895.176285}});
}

// Ni 3 Cr .1 Zr .9 at 300 K: the search of LAVES_C14 led by Ni:Zr reaches its
// Ni2(Cr.07 Zr.93) well at ln a = 10.9 (10.1 on ZIRC_no_liq) beside bcc,
// C15 and Ni7Zr2. Finds from a sublattice lead that far beyond saturation
// were not taken, and the calculation ended 57 kJ above fcc with that phase.
TEST_F(Regression, DeepRegionFoundFromASublatticeLeadJoins) {
    const Amounts in{{"Cr", 0.1}, {"Ni", 3.0}, {"Zr", 0.9}};
    run({{"fcc, Laves C14, 300 K", "ZIRC_no_liq_mod2.dat", 300.0, 1.0, in, -244553.469579},
         {"fcc, Laves C14, 300 K", "ZIRC_no_liq.dat", 300.0, 1.0, in, -244553.469579}});
}

// Cr .5 Fe 3 H .1 Nb 2 Ni 3 O .1 Sn 2 V .5 Zr 3 at 2630-2800 K: the search of
// LAVES_C14 led by Ni:Zr climbs its deep region but stalls at Ni2(Zr.92Cr.08),
// activity 0.96, while (Cr.47Ni.53)2Zr stands above saturation; Cr:Zr leads
// no slot. The calculation ended without the Laves phase, up to 1.02 kJ high
// (random grid, 1 bar).
TEST_F(Regression, DeepRegionAcrossTheLeadsSublatticeMixJoins) {
    const double bar = 1.0 / 1.01325;
    const Amounts in{{"Cr", 0.5}, {"Fe", 3.0}, {"H", 0.1}, {"Nb", 2.0}, {"Ni", 3.0},
                     {"O", 0.1}, {"Sn", 2.0}, {"V", 0.5}, {"Zr", 3.0}};
    run({{"two ionic liquids, bcc, fcc, FCC_C1, Laves, 2630 K", "ZIRC_no_liq.dat", 2630.0, bar, in, -3711686.631537},
         {"two ionic liquids, bcc, fcc, FCC_C1, Laves, 2670 K", "ZIRC_no_liq.dat", 2670.0, bar, in, -3785184.918782},
         {"ionic liquid, bcc, fcc, FCC_C1, Laves, 2750 K", "ZIRC_no_liq.dat", 2750.0, bar, in, -3933750.014798}});
}

// Cr 1.23 Fe 2.13 Nb .07 Ni .84 Sn 1.69 V .4 Zr .06 at 1880-2000 K: the liquid
// alone stands where LAVES_C14 led by Ni:Zr stalls at activity 0.96, and so
// does the start Ni:Zr shares with Ni:Cr, the lowest end member beside it;
// with Cr:Zr, the lowest across the other sublattice, it climbs to
// (Cr.51Ni.49)2Zr at 1.18. The calculation ended with the liquid alone, 1 to
// 144 J above the liquid beside the Laves phase (105 J at 1900 K; 424 J with
// Zr .12 at 2000 K).
TEST_F(Regression, DeepRegionWithThePartnerAcrossTheOtherSublatticeJoins) {
    const double bar = 1.0 / 1.01325;
    const Amounts in{{"Cr", 1.23}, {"Fe", 2.13}, {"Nb", 0.07}, {"Ni", 0.84}, {"Sn", 1.69}, {"V", 0.4}, {"Zr", 0.06}};
    Amounts more_zr = in;
    more_zr.back().second = 0.12;
    run({{"liquid, Laves, 1880 K", "ZIRC-noSUBI.dat", 1880.0, bar, in, -954186.391484},
         {"liquid, Laves, 1900 K", "ZIRC-noSUBI.dat", 1900.0, bar, in, -969127.754201},
         {"liquid, Laves, 1960 K", "ZIRC-noSUBI.dat", 1960.0, bar, in, -1014315.486832},
         {"liquid, Laves, 2000 K", "ZIRC-noSUBI.dat", 2000.0, bar, in, -1044742.265211},
         {"liquid, Laves, Zr .12, 2000 K", "ZIRC-noSUBI.dat", 2000.0, bar, more_zr, -1062843.379840}});
}

// At 100 bar, 2175-2250 K, LAVES_C14 was held at (Cr.43Ni.57)2(Zr.93Cr.07),
// activity 0.96, with Ni:Zr the end member it holds most of and so no lead of
// its own; from Ni:Zr alone it climbs to Ni2(Zr.92Cr.08) at 1.02-1.13. The
// calculation ended with gas, liquid and ZrO2 alone, 3 to 111 J above the
// state with the Laves phase beside them.
TEST_F(Regression, DeepRegionLedByTheEndMemberHeldMostOfJoins) {
    const double p = 100.0 / 1.01325;
    const Amounts in{{"Cr", 0.4054002}, {"Fe", 0.5059108}, {"H", 0.0058064}, {"Ni", 1.1558382},
                     {"O", 0.0002211},  {"Sn", 0.9367742}, {"V", 1.4228897},  {"Zr", 0.078368}};
    run({{"gas, liquid, ZrO2, Laves, 2175 K", "ZIRC-noSUBI.dat", 2175.0, p, in, -823104.626215},
         {"gas, liquid, ZrO2, Laves, 2250 K", "ZIRC-noSUBI.dat", 2250.0, p, in, -863943.064593}});
    // The composition held at activity 0.87, in the other region.
    const Amounts ni_rich{{"Cr", 0.07198936569801909}, {"H", 0.7392722490682013}, {"Ni", 2.1760709632646136},
                          {"O", 2.3424912508332514},   {"Sn", 2.21635108336235},  {"V", 0.18197425528902858},
                          {"Zr", 2.817809390304933}};
    run({{"gas, fcc_C1, liquid, Laves, 2674.8 K", "ZIRC-noSUBI.dat", 2674.819978844325, 1.0 / 1.01325, ni_rich,
          -3725309.790371}});
}

// Ni 2 Cr .1 Zr .9 at 300 K on ZIRC_no_liq_mod2: as bcc joined fcc and
// LAVES_C14, the traces put back into the Laves phase took the fractions of
// its region at activity 2.25, 0.56 of the phase on an empty constituent.
// The phase started at 4.55 mol in a system of 3 mol of atoms, its steps
// vanished within 20 passes, and the call ended with no equilibrium.
TEST_F(Regression, TracesOfASupersaturatedPhaseStartAsTraces) {
    run({{"bcc, fcc, Laves C14, 300 K", "ZIRC_no_liq_mod2.dat", 300.0, 1.0,
          {{"Cr", 0.1}, {"Ni", 2.0}, {"Zr", 0.9}}, -235478.500715}});
}

// CsI-Pham at 1600 K starts the gas beside the RKMP liquid with about 1e-7 mol
// of I2 in each, both to drain. Their linear steps would turn them negative,
// and the ratio test held every amount to a step of 0.005 for three passes,
// then the gas's I2 for a fourth; stepping in ln n, they leave at once and the
// assemblage converges in 12 passes rather than 14. WAuArNeO-2 at 1352.4 K
// (W 1 Au 1 Ar .1 Ne 1 O 1) ended 11.8 kJ higher when the traces of its RKMP
// mixtures stepped in ln n rising as well as draining, and at up to 1 % of
// their phase.
TEST_F(Regression, DrainingTracesBesideRkmpMixturesStepInLnN) {
    const Case csi = {"CsI-Pham 1600 K", "CsI-Pham.dat", 1600.0, 1.0 / 1.01325, {{"Cs", 2.0}, {"I", 1.0}},
                      -898605.592769};
    if (!available(csi.file)) GTEST_SKIP() << "shared data-file " << csi.file << " is absent";
    run({csi,
         {"WAuArNeO-2 1352.4 K", "WAuArNeO-2.dat", 1352.4, 1.0 / 1.01325,
          {{"W", 1.0}, {"Au", 1.0}, {"Ar", 0.1}, {"Ne", 1.0}, {"O", 1.0}}, -60560.646690}});
    ASSERT_EQ(test_support::load_datafile(csi.file), 0);
    expect_sound(csi, equilibrium(csi.t, csi.p_atm, csi.amounts));
    EXPECT_LE(thermocore::ITERATION_COUNT, 12);  // the passes of its one assemblage
}

// CsI-Pham at 1600 K again: the damping, starting at 1/8, held the first five
// passes to fractions of 0.13 to 0.67 of a step that keeps every amount
// within a tenth to twice its value in a liquid of |ln gamma| < 1, and the
// full steps after them closed in on the liquid's CS by a steady ratio of
// -0.033 per pass (the excess curvature the Newton system leaves out). Full
// first steps and one step at the fraction 1/(1 - r) take 9 passes.
TEST_F(Regression, SafeFirstStepsAndSteadyContractionOfAnRkmpLiquid) {
    const Case csi = {"CsI-Pham 1600 K", "CsI-Pham.dat", 1600.0, 1.0 / 1.01325, {{"Cs", 2.0}, {"I", 1.0}},
                      -898605.592769};
    if (!available(csi.file)) GTEST_SKIP() << "shared data-file " << csi.file << " is absent";
    ASSERT_EQ(test_support::load_datafile(csi.file), 0);
    expect_sound(csi, equilibrium(csi.t, csi.p_atm, csi.amounts));
    EXPECT_LE(thermocore::ITERATION_COUNT, 9);
}

// NobleMetals-Kaye at 1973 K (Mo .3 Pd .4 Ru .3) ends in two solution phases.
// The full Newton step overshot a mode of the two by a factor 3, the watched
// constituent reversed every pass, and the damping halved on each reversal:
// 66 passes, the last 30 settling one binary digit each. With the fraction
// that the last two passes give for the mode, the assemblage converges in
// 32.
TEST_F(Regression, ReversingModeTakesItsSecantFraction) {
    const Case noble = {"NobleMetals-Kaye 1973 K", "NobleMetals-Kaye.dat", 1973.0, 1.0 / 1.01325,
                        {{"Mo", 0.3}, {"Pd", 0.4}, {"Ru", 0.3}}, -138528.556109};
    run({noble});
    ASSERT_EQ(test_support::load_datafile(noble.file), 0);
    expect_sound(noble, equilibrium(noble.t, noble.p_atm, noble.amounts));
    EXPECT_LE(thermocore::ITERATION_COUNT, 40) << "passes of the last assemblage";
}

// The set-up keeps its rank test of the species rows from one equilibrium to
// the next and takes it again for the same matrix only. Systems of other
// components in turn (other rows, another rank) must each end as they do
// when calculated first, bit for bit.
TEST_F(Regression, ComponentSetsInAnyOrderGiveTheirOwnEquilibria) {
    const char* file = "WAuArO-1.dat";
    if (!available(file)) GTEST_SKIP() << "shared data-file " << file << " is absent";
    const Amounts sets[] = {{{"W", 1.95}, {"Au", 1.0}, {"Ar", 2.0}, {"O", 10.0}},
                            {{"W", 1.0}, {"O", 2.5}},
                            {{"Au", 1.0}, {"O", 2.0}},
                            {{"Ar", 1.0}, {"O", 0.5}},
                            {{"W", 1.0}, {"Au", 0.5}},
                            {{"W", 1.0}, {"Ar", 0.5}},
                            {{"Au", 1.0}, {"Ar", 0.5}},
                            {{"W", 1.0}, {"Au", 0.5}, {"O", 3.0}},
                            {{"W", 1.0}, {"Ar", 0.5}, {"O", 3.0}},
                            {{"Au", 1.0}, {"Ar", 0.5}, {"O", 3.0}}};
    const int32_t order[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0, 2, 5, 8, 1, 4, 7, 0, 3, 6, 9};
    double first[10] = {};
    bool seen[10] = {};
    ASSERT_EQ(test_support::load_datafile(file), 0);
    for (const int32_t i : order) {
        const Outcome o = equilibrium(1455.0, 1.0, sets[i]);
        ASSERT_EQ(o.err, 0) << "set " << i;
        EXPECT_LT(o.balance, 1e-9 * 10.0) << "set " << i;
        if (!seen[i]) {
            seen[i] = true;
            first[i] = o.g;
        } else {
            EXPECT_EQ(o.g, first[i]) << "set " << i;
        }
    }
}

// ZrH-Dupin at 1000 K, Zr 1 H .1 (the measured-curvature rows below).
const Case zrh_1000 = {"ZrH-Dupin 1000 K", "ZrH-Dupin.dat", 1000.0, 1.0 / 1.01325, {{"Zr", 1.0}, {"H", 0.1}},
                       -64035.626215};

// ZrH-Dupin at 1000 K (Zr 1, H .1) ends in BCC_A2 and the hydride, each with
// the two end members ZR:H and ZR:VA. BCC_A2 mixes them on three sites with
// a strongly negative L0, so the true curvature of its mode is several times
// the ideal one the Newton system took: the mode swung from pass to pass
// while the damping halved, 44 passes. With the measured curvature the
// assemblage converges in 12. The measurement leaves the amounts, fractions
// and potentials of the phases exactly as it found them (the evaluation of a
// sublattice phase writes its amounts back from the bumped fractions).
TEST_F(Regression, SublatticePairTakesItsMeasuredCurvature) {
    const Case& zrh = zrh_1000;
    if (!available(zrh.file)) GTEST_SKIP() << "shared data-file " << zrh.file << " is absent";
    ASSERT_EQ(test_support::load_datafile(zrh.file), 0);
    expect_sound(zrh, equilibrium(zrh.t, zrh.p_atm, zrh.amounts));
    EXPECT_LE(thermocore::ITERATION_COUNT, 16) << "passes of the last assemblage";

    using namespace thermocore;
    ASSERT_EQ(NUM_ASSEMBLAGE, 2);
    const SpeciesState before;
    forget_measured_curvatures();
    measure_curvature_of_assemblage();
    EXPECT_EQ(curved_phases.count, 2);
    forget_assemblage_curvature();
    before.expect_unchanged();
}

// The same assemblage with the measured curvature of both pairs in the
// Newton steps: the step that brings BCC_A2 in beside the hydride is safe in
// full, as for ideal mixtures, and the passes take it so rather than six
// damped ones (12 passes before, 9 now).
TEST_F(Regression, SublatticePairsTakeTheFullStep) {
    const Case& zrh = zrh_1000;
    if (!available(zrh.file)) GTEST_SKIP() << "shared data-file " << zrh.file << " is absent";
    ASSERT_EQ(test_support::load_datafile(zrh.file), 0);
    expect_sound(zrh, equilibrium(zrh.t, zrh.p_atm, zrh.amounts));
    EXPECT_LE(thermocore::ITERATION_COUNT, 10) << "passes of the last assemblage";
}

// A measurement that starts from the evaluation the pass found at the
// present amounts (noted by EVALUATE_PHASE_SPECIES) gives the curvature a
// measurement with its own evaluation there gives, bit for bit, and leaves
// the amounts, fractions and potentials as it found them; a change of the
// amounts or potentials since the evaluation is not taken for it.
TEST_F(Regression, MeasuredCurvatureFromTheNotedEvaluation) {
    const Case& zrh = zrh_1000;
    if (!available(zrh.file)) GTEST_SKIP() << "shared data-file " << zrh.file << " is absent";
    ASSERT_EQ(test_support::load_datafile(zrh.file), 0);
    expect_sound(zrh, equilibrium(zrh.t, zrh.p_atm, zrh.amounts));

    using namespace thermocore;
    ASSERT_EQ(NUM_ASSEMBLAGE, 2);
    // The inverse curvatures of the assemblage's pairs; with `noted` the
    // phases are evaluated at their amounts first, as at the end of a pass,
    // and with `shifted` the potential of one constituent is changed after.
    auto measure = [](bool noted, bool shifted) {
        forget_measured_curvatures();
        if (noted)
            for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) EVALUATE_PHASE_SPECIES(ASSEMBLAGE_LIST(k));
        const int32_t i1 = PHASE_FIRST(ASSEMBLAGE_LIST(1));
        const double kept = CHEMICAL_POTENTIAL(i1);
        if (shifted) CHEMICAL_POTENTIAL(i1) = kept + 1.0;
        measure_curvature_of_assemblage();
        CHEMICAL_POTENTIAL(i1) = kept;
        std::vector<double> g;
        for (int32_t c = 0; c < curved_phases.count; ++c)
            for (int32_t i = 0; i < curved_phases.phase[c].n; ++i)
                for (int32_t k = 0; k < curved_phases.phase[c].n; ++k) g.push_back(curved_phases.phase[c].inverse[i][k]);
        forget_assemblage_curvature();
        return g;
    };
    const std::vector<double> own = measure(false, false);
    ASSERT_EQ(own.size(), 8u);
    const SpeciesState before;
    const std::vector<double> from_note = measure(true, false);
    ASSERT_EQ(from_note.size(), own.size());
    for (size_t k = 0; k < own.size(); ++k) EXPECT_EQ(from_note[k], own[k]) << "entry " << k;
    before.expect_unchanged();
    // Potentials changed since the evaluation: the note does not stand for
    // them, and the measurement evaluates the phase itself.
    const std::vector<double> shifted = measure(true, true);
    ASSERT_EQ(shifted.size(), own.size());
    for (size_t k = 0; k < own.size(); ++k) EXPECT_EQ(shifted[k], own[k]) << "entry " << k;
}

// Beside an assemblage of plain ideal mixtures alone, the stability test of a
// pass runs before its trace insertion: graphite beside the C-O gas joins in
// the pass it is found supersaturated, where two insertions of C gas species
// first restarted the iteration twice (CO at 1600 K: 8 passes, not 14). The
// gas and graphite are found as before, the C-rich gases among them.
TEST_F(Regression, GraphiteJoinsAnIdealGasBeforeItsTracesEnter) {
    const double bar = 1.0 / 1.01325;
    run({{"gas and graphite, 1000 K", "CO.dat", 1000.0, bar, {{"C", 2.0}, {"O", 1.0}}, -338890.248933},
         {"gas and graphite, 1200 K", "CO.dat", 1200.0, bar, {{"C", 3.0}, {"O", 0.5}}, -230458.706151},
         {"gas and graphite, 1400.7 K", "CO.dat", 1400.7, bar, {{"C", 1.0}, {"O", 1.0}}, -419781.179877},
         {"gas and graphite, 2000 K", "CO.dat", 2000.0, bar, {{"C", 2.0}, {"O", 1.0}}, -617219.090816}});
}

// A solution phase that the full Newton step takes below zero leaves after
// three such passes instead of falling by the step ratio pass after pass:
// ZrH-Dupin's start holds ZRH2_EPSILON beside ZRH at 1000 K (17 of 28 passes
// drained it), and at 1100 K BCC_A2 joining drains ZRH (37 passes at
// halves). Both end where they did: BCC_A2 + ZRH, then BCC_A2 alone.
TEST_F(Regression, PhaseDrivenBelowZeroLeavesEarlyAndTheAnswerStays) {
    const double bar = 1.0 / 1.01325;
    run({{"BCC_A2 and ZRH, 1000 K", "ZrH-Dupin.dat", 1000.0, bar, {{"Zr", 1.0}, {"H", 0.1}}, -64035.626215},
         {"BCC_A2, 1100 K", "ZrH-Dupin.dat", 1100.0, bar, {{"Zr", 1.0}, {"H", 0.1}}, -72636.069876}});
}

// The start puts a present phase at the composition the potentials of the
// first basis give it. That composition can lie at another corner of the
// phase than the basis species that make it present: FeMnCaS-2 Ca 3 Fe .1
// S .1 at 360 K had fcc hold the Ca basis at 2.9 mol and came out as nearly
// pure Fe, capped to 0.1 mol; the Ca was lost, no assemblage converged and
// the trials ran out (701). Such a phase keeps the basis composition.
TEST_F(Regression, StartPhaseHoldingMoreThanTheSystemKeepsItsBasisComposition) {
    const double bar = 1.0 / 1.01325;
    run({{"CaS + bcc + fcc, 360 K", "FeMnCaS-2.dat", 360.0, bar, {{"Ca", 3.0}, {"Fe", 0.1}, {"S", 0.1}},
          -91532.365309},
         {"alabandite + bcc + cbcc, 1080 K", "FeMnCaS-1.dat", 1080.0, bar,
          {{"Ca", 0.5}, {"Fe", 0.1}, {"Mn", 0.5}, {"S", 0.1}}, -105720.979652},
         // A quasichemical liquid keeps the composition its start search gave.
         {"gas + quasichemical salt, 1269.4 K", "ClAlNa.dat", 1269.4, bar, {{"Cl", 2.0}, {"Al", 1.0}, {"Na", 0.1}},
          -751757.338173}});
}

// FeMnCaS-1 lists the ionic liquid twice, with data that differ only in Mn
// terms. Without Mn both came out of the start's composition search at one
// composition: one phase twice, the start assemblage failed at once, and
// from 2910 to 2970 K no path from there converged (701). The one set second
// keeps the composition of its basis species.
TEST_F(Regression, NamesakesSearchedToOneCompositionStartApart) {
    const double bar = 1.0 / 1.01325;
    const Amounts amounts = {{"Ca", 1.0}, {"Fe", 1.0}, {"S", 3.0}};
    run({{"gas + two ionic liquids, 2910 K", "FeMnCaS-1.dat", 2910.0, bar, amounts, -1530513.459797},
         {"gas + two ionic liquids, 2940 K", "FeMnCaS-1.dat", 2940.0, bar, amounts, -1549731.869717},
         {"gas + two ionic liquids, 2970 K", "FeMnCaS-1.dat", 2970.0, bar, amounts, -1569355.208741}});
}

// FeMnCaS-2 lists its ionic liquid once. Ca .5 Fe .5 Mn 3 S 3 at 1560-1700 K
// ended as a metallic liquid beside alabandite while the liquid's matte
// region was supersaturated: moved there alone, the liquid came straight back,
// as the metal it held had no other phase to go to. Started anew with the
// liquid as matte, hcp takes the metal, 0.8 and 2.9 kJ lower.
TEST_F(Regression, IonicLiquidListedOnceStartsAnewInItsOtherRegion) {
    const double bar = 1.0 / 1.01325;
    const Amounts matte = {{"Ca", 0.5}, {"Fe", 0.5}, {"Mn", 3.0}, {"S", 3.0}};
    run({{"matte, alabandite, hcp, 1560 K", "FeMnCaS-2.dat", 1560.0, bar, matte, -1370931.045612},
         {"matte, alabandite, hcp, 1700 K", "FeMnCaS-2.dat", 1700.0, bar, matte, -1452842.266553}});
    // Ca 3 Fe .1 Mn 1 S 3 at 2850-2860 K: the liquid held inside its gap
    // beside gas. Started anew on its matte side it ends higher (beside Ca
    // metal); on its Ca-rich side, found from a start led by Ca:Va, it forms
    // beside alabandite, 0.60 and 1.26 kJ lower.
    const Amounts calcium = {{"Ca", 3.0}, {"Fe", 0.1}, {"Mn", 1.0}, {"S", 3.0}};
    run({{"gas, Ca-rich liquid, alabandite, 2850 K", "FeMnCaS-2.dat", 2850.0, bar, calcium, -2123695.261996},
         {"gas, Ca-rich liquid, alabandite, 2860 K", "FeMnCaS-2.dat", 2860.0, bar, calcium, -2131909.360788}});
    // Ca .29 Mn .13 S 1.21 at 2868-2902 K: the start on the matte side led
    // down to the matte beside Ca metal, where the Ca-rich side is
    // supersaturated; moved there alone the liquid left its MnS to no phase
    // and the moves wandered back up. Started anew once more from there, it
    // forms beside alabandite, 130-247 J lower.
    const Amounts sulfur = {{"Ca", 0.29}, {"Mn", 0.13}, {"S", 1.21}};
    run({{"gas, Ca-rich liquid, alabandite, 2868 K", "FeMnCaS-2.dat", 2868.0, bar, sulfur, -512588.464784505},
         {"gas, Ca-rich liquid, alabandite, 2880 K", "FeMnCaS-2.dat", 2880.0, bar, sulfur, -515296.553139271},
         {"gas, Ca-rich liquid, alabandite, 2902 K", "FeMnCaS-2.dat", 2902.0, bar, sulfur, -520293.956865436}});
    // Ca 1.597 Fe 1.606 Mn 1.230 S 2.578 at 1957.2 K: the liquid alone had
    // partners started beside it, which led to its matte beside bcc; from
    // there its moves alone to the metallic side came back until they ran
    // out. Those starts, made while it stood alone, leave its own new start
    // open: the metallic liquid beside alabandite is 2.67 kJ lower.
    const Amounts mixed = {{"Ca", 1.597473587}, {"Fe", 1.605515085}, {"Mn", 1.229830174}, {"S", 2.577762865}};
    run({{"metallic liquid, alabandite, 1957.2 K", "FeMnCaS-2.dat", 1957.2, bar, mixed, -1510194.605808},
         {"metallic liquid, alabandite, 1957.2 K, 10 bar", "FeMnCaS-2.dat", 1957.2, 10.0 * bar, mixed,
          -1510194.605808}});
}

// FeMnCaS-1 Ca .5 Fe .1 Mn .5 S .1 at 440-470 K: a trace of fcc, watched in
// every pass while it drained and held each step to some 1e-3, grew the
// damping value to 23. When it left, the next pass took 0.7 of the Newton
// step and threw the ionic liquid from 0.3 to 0.02 mol, from where it drained
// out; no assemblage converged (701), while 430 and 480 K did. The damping
// starts again once such a trace leaves.
TEST_F(Regression, DampingGrownOnALeavingTraceStartsAgain) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Ca", 0.5}, {"Fe", 0.1}, {"Mn", 0.5}, {"S", 0.1}};
    run({{"liquid, alabandite, cbcc, fcc, 440 K", "FeMnCaS-1.dat", 440.0, bar, a, -63825.703099},
         {"450 K", "FeMnCaS-1.dat", 450.0, bar, a, -64305.112636},
         {"460 K", "FeMnCaS-1.dat", 460.0, bar, a, -64791.437878},
         {"470 K", "FeMnCaS-1.dat", 470.0, bar, a, -65284.569510}});
    // Ca .5 Fe 2 Mn .5 S 1: traces leave here after far smaller steps or with
    // the damping value at the top of its range; resetting it then ended in
    // the other ionic liquid, 3.7 and 1.1 kJ higher.
    const Amounts b = {{"Ca", 0.5}, {"Fe", 2.0}, {"Mn", 0.5}, {"S", 1.0}};
    run({{"liquid, alabandite, bcc, 360 K", "FeMnCaS-1.dat", 360.0, bar, b, -370233.208777},
         {"420 K", "FeMnCaS-1.dat", 420.0, bar, b, -377339.232016}});
}

// Ca .5 Fe 2 Mn .5 S 1: after alabandite moved to CaS beside pyrrhotite, the
// liquid moved to its matte takes the MnS and pyrrhotite drains to nothing;
// giving that assemblage up led back to (Ca,Mn)S beside a trace of liquid,
// 0.6-1.0 kJ above the matte beside CaS and bcc. At 350 and 388 K phases
// drained so leave by another rule than the vanishing step (at 350 K
// pyrrhotite beside the matte, alabandite and bcc); taken as returns to
// assemblages seen, the series ended 0.8-1.0 kJ higher.
TEST_F(Regression, PhaseDrainedDuringRegionMoveLeaves) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Ca", 0.5}, {"Fe", 2.0}, {"Mn", 0.5}, {"S", 1.0}};
    run({{"matte, CaS, bcc, 305 K", "FeMnCaS-1.dat", 305.0, bar, a, -364551.683012},
         {"315 K", "FeMnCaS-1.dat", 315.0, bar, a, -365520.743895},
         {"320 K", "FeMnCaS-1.dat", 320.0, bar, a, -366016.273081},
         {"350 K", "FeMnCaS-1.dat", 350.0, bar, a, -369137.981366},
         {"388 K", "FeMnCaS-1.dat", 388.0, bar, a, -373438.201105},
         {"395 K", "FeMnCaS-1.dat", 395.0, bar, a, -374270.336598}});
}

// FeMnCaS-2 Ca .5 Fe .1 Mn .5 S 3 at 510-590 K: alabandite converged at
// (Ca .57 Mn .43)S, inside its gap, beside the ionic liquid. Moved to its MnS
// side, the most supersaturated, it left the Ca to no phase and came back, and
// no new start held that side either; the CaS-rich side beside a liquid that
// takes the Mn, never tried, is 0.1-0.5 kJ lower. Where alabandite holds all
// the Ca and Mn (Ca .5 Fe .1 Mn .5 S 3 in FeMnCaS-1), that side is not tried:
// the start only leads back.
TEST_F(Regression, StalledPhaseStartsAnewOnTheOtherSideOfItsGap) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Ca", 0.5}, {"Fe", 0.1}, {"Mn", 0.5}, {"S", 3.0}};
    run({{"liquid and CaS-rich alabandite, 510 K", "FeMnCaS-2.dat", 510.0, bar, a, -408574.025342},
         {"570 K", "FeMnCaS-2.dat", 570.0, bar, a, -419868.792724},
         {"590 K", "FeMnCaS-2.dat", 590.0, bar, a, -423799.401718},
         {"FeMnCaS-1, 820 K", "FeMnCaS-1.dat", 820.0, bar, a, -469073.754149}});
}

// FeMnCaS-2 Ca .1 Mn .1 S 1 at 385-410 K: alabandite converged at
// (Ca .52 Mn .48)S, inside its gap, beside the ionic liquid, which holds 9% of
// the Mn. Its CaS-rich side was not tried, as alabandite held nine tenths of
// the Mn; there the liquid and pyrite take the MnS it gives up, 112-218 J
// lower, the state runs continued into the band from either side reach.
TEST_F(Regression, StalledPhaseStartsAnewWhereTheOthersHoldAFewPercentOfWhatItGivesUp) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Ca", 0.1}, {"Mn", 0.1}, {"S", 1.0}};
    const char* file = "FeMnCaS-2.dat";
    run({{"liquid, CaS-rich alabandite, pyrite, 385 K", file, 385.0, bar, a, -80621.329591},
         {"397.5 K", file, 397.5, bar, a, -81119.509034},
         {"410 K", file, 410.0, bar, a, -81646.667488}});
    for (const auto& [from, to] : {std::pair{380.0, Case{"380 to 400 K", file, 400.0, bar, a, -81222.391104}},
                                   std::pair{420.0, Case{"420 to 390 K", file, 390.0, bar, a, -80817.585092}}}) {
        SCOPED_TRACE(to.name);
        ASSERT_EQ(equilibrium(from, bar, a).err, 0);
        expect_sound(to, equilibrium(to.t, to.p_atm, to.amounts, TQCEN));
    }
}

// FeMnCaS-1 Ca .1 Mn .1 S 1 at 392.5-405 K: alabandite converged at
// (Ca .5 Mn .5)S, inside its gap, beside the sulfur-rich liquid, holding all
// the Ca and Mn. Its CaS side was not tried, as no other phase holds any Mn;
// there pyrite, absent, takes the MnS it gives up, 27-119 J lower. Ca .5 Fe
// .1 Mn .5 S 2-3 at 390 K the same, pyrite present on its FeS2 side taking
// the MnS as well, 310 J lower; the new start is made only where it lies
// below the state it leaves.
TEST_F(Regression, StalledPhaseStartsAnewWhereAnAbsentPhaseTakesWhatItGivesUp) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Ca", 0.1}, {"Mn", 0.1}, {"S", 1.0}};
    const Amounts b = {{"Ca", 0.5}, {"Fe", 0.1}, {"Mn", 0.5}, {"S", 3.0}};
    const Amounts c = {{"Ca", 0.5}, {"Fe", 0.1}, {"Mn", 0.5}, {"S", 2.0}};
    const char* file = "FeMnCaS-1.dat";
    run({{"liquid, CaS-rich alabandite, pyrite, 392.5 K", file, 392.5, bar, a, -80835.028090},
         {"402.5 K", file, 402.5, bar, a, -81210.619435},
         {"405 K", file, 405.0, bar, a, -81305.698319},
         {"Ca .5 Fe .1 Mn .5 S 3, 390 K", file, 390.0, bar, b, -391527.641378},
         {"Ca .5 Fe .1 Mn .5 S 2, 390 K", file, 390.0, bar, c, -378687.817284}});
}

// ZIRC_no_liq_mod1 Cr 1 Fe .1 Nb 3 O 1 Zr 2 at 900 K: HCP_ORD converged with
// its O alike on the three interstitial sublattices, the disordered
// arrangement, while its ordered one lay at activity 1.014 a little off its
// content. A fresh calculation ended 97 J above the state a continued one
// reached; a region that close to the content held is taken just above
// saturation.
TEST_F(Regression, OrderedArrangementNearTheContentHeldIsTaken) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 1.0}, {"Fe", 0.1}, {"Nb", 3.0}, {"O", 1.0}, {"Zr", 2.0}};
    run({{"bcc, ordered hcp, LAVES_C15, ZrO2, 900 K", "ZIRC_no_liq_mod1.dat", 900.0, bar, a, -870231.279909}});
}

// ZIRC_no_liq Cr 2 Fe .5 H .1 Nb 1 Ni 3 V 2 Zr 1 at 1850-2625 K: bcc, the first
// present phase searched, moved to its hydride, ended higher, and the series
// went back to its start with the moves used up. LAVES_C14, held as
// Ni2(Zr,Cr), was never searched there: its (Cr,Ni)2Zr region, with bcc
// taking the Ni it gives up, lies 0.19-14 kJ lower. From the state gone back
// to, the other phases have one last move.
TEST_F(Regression, PhasesNotSearchedBeforeASeriesWentBackMoveLast) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 2.0}, {"Fe", 0.5}, {"H", 0.1}, {"Nb", 1.0}, {"Ni", 3.0}, {"V", 2.0}, {"Zr", 1.0}};
    run({{"gas, bcc, Laves (Cr,Ni)2Zr, 1850 K", "ZIRC_no_liq.dat", 1850.0, bar, a, -1421048.895314},
         {"2100 K", "ZIRC_no_liq.dat", 2100.0, bar, a, -1663179.231114},
         {"2250 K", "ZIRC_no_liq.dat", 2250.0, bar, a, -1814677.777155},
         {"2625 K", "ZIRC_no_liq.dat", 2625.0, bar, a, -2212104.730332}});
}

// ZIRC_no_liq Cr .5 Fe 1 H 3 Nb 3 Ni .5 O .5 Sn 1 V .5 Zr 1: at 610-620 K the
// series went back to LAVES_C14 held as Ni2(Zr,Cr) beside LAVES_C15, and the
// last move from there (of LAVES_C14 to (Cr,Ni)2Zr, at 620 K after one of
// bcc) came back level, as what the phase gives up there has no phase to go
// to; a new start with it in that region, NBSN2 taking the Nb, lies 1.7-1.8
// kJ lower. At 630-640 K bcc's move to its hydride came back at the end of
// the moves; started anew there, hcp joins, 0.7-1.3 kJ lower. At 650 K that
// start lies 0.47 RT above the state the move left at fixed compositions,
// less than bcc gains in its hydride (0.77 RT), and settles 0.17 kJ below
// it. The fresh calculations ended above the state a calculation continued
// from 560 K reaches.
TEST_F(Regression, MoveThatCameBackWithNothingElseToMoveStartsAnew) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 0.5}, {"Fe", 1.0}, {"H", 3.0}, {"Nb", 3.0}, {"Ni", 0.5},
                       {"O", 0.5},  {"Sn", 1.0}, {"V", 0.5}, {"Zr", 1.0}};
    run({{"gas, bcc, hcp, Laves (Cr,Ni)2Zr, mu, NbSn2, 610 K", "ZIRC_no_liq.dat", 610.0, bar, a, -793535.568943},
         {"620 K", "ZIRC_no_liq.dat", 620.0, bar, a, -799227.127569},
         {"630 K", "ZIRC_no_liq.dat", 630.0, bar, a, -804982.739685},
         {"640 K", "ZIRC_no_liq.dat", 640.0, bar, a, -810802.662507},
         {"650 K", "ZIRC_no_liq.dat", 650.0, bar, a, -816687.296343}});
}

// ZIRC_no_liq_mod2 Cr 2 H .1 Nb 2 Ni 3 O 3 Sn .1 V 3 Zr 2 at 1870-1940 K: bcc
// moved out of the first state ended higher and the series went back to it,
// which settled first a few J above its old level; the last move waited for
// that level only at that first test, and LAVES_C14, held as (Cr,Ni)2Zr, was
// never moved to its Ni-rich region (activity 1.19), 1.8-2.3 kJ lower.
TEST_F(Regression, LastMoveWaitsUntilTheStateGoneBackToSettles) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 2.0}, {"H", 0.1}, {"Nb", 2.0}, {"Ni", 3.0}, {"O", 3.0},
                       {"Sn", 0.1}, {"V", 3.0}, {"Zr", 2.0}};
    run({{"gas, liquid, bcc, Laves Ni-rich, ZrO2, 1870 K", "ZIRC_no_liq_mod2.dat", 1870.0, bar, a, -3583429.686102},
         {"1900 K", "ZIRC_no_liq_mod2.dat", 1900.0, bar, a, -3623306.155431},
         {"1940 K", "ZIRC_no_liq_mod2.dat", 1940.0, bar, a, -3676895.287196}});
}

// ZIRC_no_liq_mod2 Cr 1 Fe .5 H 3 Nb .1 Ni 2 O 1 Sn .1 V .1 Zr 1 at 2880-2920
// K (Fe 1: 2860-2920 K): bcc's second move ended higher and the series went
// back to the state its first move reached, measured there at a looser
// tolerance than it settled to, 8e-7 RT higher. The last move waited for the
// level first measured to the end, and LAVES_C14, held as Ni2Zr, never moved
// to its (Cr,Ni)2Zr region, 1.0-2.1 kJ lower.
TEST_F(Regression, LastMoveFromAStateSettledWithinTheSpreadOfResults) {
    const double bar = 1.0 / 1.01325;
    Amounts a = {{"Cr", 1.0}, {"Fe", 0.5}, {"H", 3.0},  {"Nb", 0.1}, {"Ni", 2.0},
                 {"O", 1.0},  {"Sn", 0.1}, {"V", 0.1}, {"Zr", 1.0}};
    run({{"gas, two liquids, bcc, fcc, fluorite, Laves (Cr,Ni)2Zr, 2880 K", "ZIRC_no_liq_mod2.dat", 2880.0, bar, a,
          -2914470.505034},
         {"2920 K", "ZIRC_no_liq_mod2.dat", 2920.0, bar, a, -2961621.555923}});
    a[1].second = 1.0;
    run({{"Fe 1, 2860 K", "ZIRC_no_liq_mod2.dat", 2860.0, bar, a, -3017674.578475}});
}

// ZIRC-noSUBI Cr .1 H .1 Nb 3 Ni 1 O .5 Sn 2 Zr 3 at 2100-2270 K: bcc moved to
// its hydride, lowering G, then back to metal and to its hydride in turn until
// the moves ran out, and the series went back to the hydride. LAVES_C14, held
// as Ni2Zr there, has its (Cr,Ni)2Zr region at activity 1.9, below the bar of
// the moves: taken by a last move from the state gone back to, it lies 1.4-1.7
// kJ lower.
TEST_F(Regression, PhasesMoveLastFromTheLowestStateASeriesWentBackTo) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 0.1}, {"H", 0.1}, {"Nb", 3.0}, {"Ni", 1.0}, {"O", 0.5}, {"Sn", 2.0}, {"Zr", 3.0}};
    run({{"bcc, fcc, Laves (Cr,Ni)2Zr, liquid, A15, 2100 K", "ZIRC-noSUBI.dat", 2100.0, bar, a, -2107709.798420},
         {"2190 K", "ZIRC-noSUBI.dat", 2190.0, bar, a, -2205926.534141},
         {"2270 K", "ZIRC-noSUBI.dat", 2270.0, bar, a, -2294604.265860}});
}

// ZIRC_no_liq_mod1 Cr 3 Fe .5 Nb .1 Ni .1 Sn 2 Zr 1 at 300 and 400 K:
// LAVES_C14, held as Ni2(Zr,Cr) beside bcc, mu, FeSn and Sn2Zr, had two
// regions inside it above the bar, Fe2Nb the more supersaturated. Moved there
// it came back higher, and the new start that followed led back to the same
// state, where Fe2Nb was again the region taken. Its (Cr,Ni)2Zr region,
// passed over each time, lies 1.2-1.4 kJ lower; a region whose move came back
// from a state of the same G is passed over for another above the bar.
TEST_F(Regression, RegionWhoseMoveCameBackIsPassedOver) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 3.0}, {"Fe", 0.5}, {"Nb", 0.1}, {"Ni", 0.1}, {"Sn", 2.0}, {"Zr", 1.0}};
    run({{"bcc, Laves (Cr,Ni)2Zr, mu, FeSn, Sn2Zr, 300 K", "ZIRC_no_liq_mod1.dat", 300.0, bar, a, -286277.696867},
         {"400 K", "ZIRC_no_liq_mod1.dat", 400.0, bar, a, -308495.924078}});
}

// ZIRC-noSUBI Cr 1 Nb 1 Ni 1 O 1 Sn 1 V 1 Zr 1 at 1860-1960 K: the liquid's
// move came back to the state it left and was made again eight times, while
// LAVES_C14, held as Ni2(Zr,Cr), has its (Cr,Ni)2Zr region at ln a 0.65-0.8,
// below the bar of the moves. Moved there once the moves have run out at the
// lowest state of the series, the state lies 8.6-9.8 kJ lower. The same at
// Cr 1 Fe 1 H 1 Nb 2 Ni 2 O 3 Sn 3 Zr 3, 2140 K: 8.0 kJ lower.
TEST_F(Regression, LastMoveWhereTheMovesRanOutAtTheLowestState) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 1.0}, {"Nb", 1.0}, {"Ni", 1.0}, {"O", 1.0}, {"Sn", 1.0}, {"V", 1.0}, {"Zr", 1.0}};
    run({{"bcc, Laves (Cr,Ni)2Zr, liquid, ZrO2, 1860 K", "ZIRC-noSUBI.dat", 1860.0, bar, a, -1517040.215271},
         {"1880 K", "ZIRC-noSUBI.dat", 1880.0, bar, a, -1530432.980717},
         {"1920 K", "ZIRC-noSUBI.dat", 1920.0, bar, a, -1557489.878622},
         {"1960 K", "ZIRC-noSUBI.dat", 1960.0, bar, a, -1584928.826028}});
    const Amounts b = {{"Cr", 1.0}, {"Fe", 1.0}, {"H", 1.0}, {"Nb", 2.0}, {"Ni", 2.0},
                       {"O", 3.0},  {"Sn", 3.0}, {"Zr", 3.0}};
    run({{"Cr 1 Fe 1 H 1 Nb 2 Ni 2 O 3 Sn 3 Zr 3, 2140 K (8 kJ lower)", "ZIRC-noSUBI.dat", 2140.0, bar, b,
          -4593269.351429}});
}

// ZIRC_no_liq_mod1 Cr 3 Fe .5 Nb .1 Ni .1 Sn 2 Zr 1 at 480-760 K: LAVES_C14,
// held as Ni2(Zr,Cr) beside bcc, mu, FeSn and Sn2Zr, moved to the Fe2Nb region
// its supersaturated end member led to and came back higher until the moves
// ran out. The last move passed LAVES_C14 over for that end member, and its
// (Cr,Ni)2Zr region at activity 1.8 was never searched: it lies 0.95-1.8 kJ
// lower. With H 1 O .1 at 380 K (beside gas and ZrO2) the move that came back
// was one inside the phase: 1.03 kJ lower. The same last move finds (Cr,Ni)2Zr
// in ZIRC-noSUBI Cr .5 Fe 1 H 1 Nb .1 Ni .1 Sn 1 V .1 Zr .1 at 700-900 K
// (705 J lower at 820 K, Sn2Zr leaving; also Cr 1 Fe 1 H .1 Nb .1 Ni .1 O 1
// Sn 2 V .5 Zr 1 at 860 K) and ZIRC_no_liq_mod2 Cr .1 Fe .5 H 3
// Nb .1 Ni .5 V .5 Zr .5 at 790 K (611 J).
TEST_F(Regression, LastMoveSearchesAPhaseWhoseEndMemberMoveCameBack) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 3.0}, {"Fe", 0.5}, {"Nb", 0.1}, {"Ni", 0.1}, {"Sn", 2.0}, {"Zr", 1.0}};
    run({{"bcc, Laves (Cr,Ni)2Zr, mu, FeSn, Sn2Zr, 600 K", "ZIRC_no_liq_mod1.dat", 600.0, bar, a, -366223.008045},
         {"700 K", "ZIRC_no_liq_mod1.dat", 700.0, bar, a, -401233.077668}});
    const Amounts b = {{"Cr", 3.0}, {"Fe", 0.5}, {"H", 1.0}, {"Nb", 0.1}, {"Ni", 0.1},
                       {"O", 0.1},  {"Sn", 2.0}, {"Zr", 1.0}};
    run({{"gas, bcc, Laves (Cr,Ni)2Zr, mu, FeSn, Sn2Zr, ZrO2, 380 K", "ZIRC_no_liq_mod1.dat", 380.0, bar, b,
          -376232.111810}});
    const Amounts c = {{"Cr", 0.5}, {"Fe", 1.0}, {"H", 1.0},  {"Nb", 0.1},
                       {"Ni", 0.1}, {"Sn", 1.0}, {"V", 0.1}, {"Zr", 0.1}};
    const Amounts d = {{"Cr", 0.1}, {"Fe", 0.5}, {"H", 3.0}, {"Nb", 0.1}, {"Ni", 0.5}, {"V", 0.5}, {"Zr", 0.5}};
    run({{"gas, bcc, Laves (Cr,Ni)2Zr, mu, FeSn, 820 K", "ZIRC-noSUBI.dat", 820.0, bar, c, -212312.062583},
         {"740 K", "ZIRC-noSUBI.dat", 740.0, bar, c, -192507.496389},
         {"880 K", "ZIRC-noSUBI.dat", 880.0, bar, c, -227794.707278},
         {"gas, bcc, Laves, mu, ZrH2, Fe23Zr6, 790 K", "ZIRC_no_liq_mod2.dat", 790.0, bar, d, -318941.062426}});
    const Amounts e = {{"Cr", 1.0}, {"Fe", 1.0}, {"H", 0.1}, {"Nb", 0.1}, {"Ni", 0.1},
                       {"O", 1.0},  {"Sn", 2.0}, {"V", 0.5}, {"Zr", 1.0}};
    run({{"ZIRC-noSUBI Cr 1 Fe 1 H .1 Nb .1 Ni .1 O 1 Sn 2 V .5 Zr 1, 860 K (509 J lower)", "ZIRC-noSUBI.dat", 860.0,
          bar, e, -933575.720492}});
}

// ZIRC_no_liq Cr 3 Fe .5 H .1 Nb .1 Ni 3 O 3 Zr 3 at 1085-1120 K: LAVES_C14,
// held as Ni2(Zr,Cr) beside bcc, moved to its (Cr,Ni)2Zr region and came back
// until the moves ran out; the last move then left it out, as its move inside
// had come back from that very state. Searched there for another region, its
// (Cr,Fe)2Nb side at activity 1.6 leads on to (Cr,Ni)2Zr beside fcc, 3.6-4.9 kJ
// lower (a continued run from 1000 K reaches it).
TEST_F(Regression, LastMoveSearchesAPhaseWhoseInsideMoveCameBack) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 3.0}, {"Fe", 0.5}, {"H", 0.1}, {"Nb", 0.1}, {"Ni", 3.0}, {"O", 3.0}, {"Zr", 3.0}};
    run({{"gas, bcc, fcc, Laves (Cr,Ni)2Zr, mu, ZrO2, 1090 K", "ZIRC_no_liq.dat", 1090.0, bar, a, -2553499.326505},
         {"1100 K", "ZIRC_no_liq.dat", 1100.0, bar, a, -2561771.085741},
         {"1120 K", "ZIRC_no_liq.dat", 1120.0, bar, a, -2578437.794542}});
}

// ZIRC_no_liq Cr 2.08 Nb 2.51 Ni 2.76 O 1.51 V .32 Zr 2.31 at 750-840 K:
// LAVES_C14, held as (Ni,Cr)2(Zr,Cr) beside bcc, LAVES_C15 and ZrO2, had two
// regions inside it below the bar of the moves. The last move took the more
// supersaturated, Ni2(Zr,Cr) at activity 2.1, and led back up; its (Cr,Ni)2Zr
// region at 1.9, never tried, lies 0.6-3.1 kJ lower (a run continued
// downward from 900 K reaches it). A last move that ended higher is made
// once more, that region passed over.
TEST_F(Regression, LastMoveThatEndedHigherTriesTheNextRegion) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 2.08}, {"Nb", 2.51}, {"Ni", 2.76}, {"O", 1.51}, {"V", 0.32}, {"Zr", 2.31}};
    run({{"bcc, Laves (Cr,Ni)2Zr, LAVES_C15, ZrO2, 750 K", "ZIRC_no_liq.dat", 750.0, bar, a, -1494408.357559},
         {"780 K", "ZIRC_no_liq.dat", 780.0, bar, a, -1514784.241288},
         {"840 K", "ZIRC_no_liq.dat", 840.0, bar, a, -1556729.666539}});
}

// The same amounts at 1080 and 1135-1140 K: LAVES_C14's move from Ni2(Zr,Cr)
// to (Cr,Ni)2Zr came back twice, as the Ni it gives up had only Cr-rich bcc
// to go to, and fcc, which takes it in the lower state, stood some 56 kJ per
// mole of Ni above the potentials there; the last move's way through
// (Cr,Fe)2Nb led back as well, 3.4-5.7 kJ high. A start with LAVES_C14 in
// that region where fcc takes up the Ni reaches the state a continued run
// from 1000 K ends in.
TEST_F(Regression, MoveThatCameBackTwiceStartsAnewBesideTheCandidateTakingWhatItGivesUp) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 3.0}, {"Fe", 0.5}, {"H", 0.1}, {"Nb", 0.1}, {"Ni", 3.0}, {"O", 3.0}, {"Zr", 3.0}};
    run({{"gas, bcc, fcc, Laves (Cr,Ni)2Zr, mu, ZrO2, 1080 K", "ZIRC_no_liq.dat", 1080.0, bar, a, -2545268.723933},
         {"1135 K", "ZIRC_no_liq.dat", 1135.0, bar, a, -2591045.357732},
         {"1140 K", "ZIRC_no_liq.dat", 1140.0, bar, a, -2595268.320538}});
}

// ZIRC_no_liq_mod2 Cr 1 Fe 3 H 3 Nb 1 Ni 3 O 1 Sn 2 V 1 Zr .1: H/Nb = 3
// exactly, and bcc holds all of both as its NbH3 end member. The assemblage
// fixes only one combination of their potentials; the Newton potentials
// wandered along the other, the two liquids, bcc and fcc never converged,
// and every call of the band ended beside gas 1.0-1.4 MJ higher.
TEST_F(Regression, EndMemberHoldingTwoComponentsLeavesADirectionOpen) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 1.0}, {"Fe", 3.0}, {"H", 3.0}, {"Nb", 1.0}, {"Ni", 3.0},
                       {"O", 1.0},  {"Sn", 2.0}, {"V", 1.0}, {"Zr", 0.1}};
    run({{"two liquids, bcc NbH3, fcc, 2500 K", "ZIRC_no_liq_mod2.dat", 2500.0, bar, a, -6104852.229556},
         {"2600 K", "ZIRC_no_liq_mod2.dat", 2600.0, bar, a, -6367966.563930},
         {"2700 K", "ZIRC_no_liq_mod2.dat", 2700.0, bar, a, -6633336.389629},
         {"2850 K", "ZIRC_no_liq_mod2.dat", 2850.0, bar, a, -7035404.355778}});
}

// ZIRC_no_liq_mod1 Fe .74 H 2.54 Ni 2.45 O .41 Sn 1.94 V 1.36 at 1657 K: both
// instances of the ionic liquid present beside gas and bcc, one of them mixed
// (Fe-Ni-Sn-O) while its SnO-rich region stood at activity 1.16. Its new start
// there came back with the instances trading places; made again, the history
// of the first start (the same phases with the liquid in its other regions)
// read the assemblage left by a draining phase as seen, the recovery took out
// the SnO-rich liquid instead, and the run used up its revisits. Judged by
// the history since the start, it converges 171 J lower, as a repeat did
// (115-263 J lower across 1635-1660 K and at 1715 K).
TEST_F(Regression, IonicInstanceStartedAnewIsJudgedByItsOwnHistory) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Fe", 0.74}, {"H", 2.54}, {"Ni", 2.45}, {"O", 0.41}, {"Sn", 1.94}, {"V", 1.36}};
    run({{"gas, metallic and SnO-rich liquids, bcc, 1657 K", "ZIRC_no_liq_mod1.dat", 1657.0, bar, a,
          -1248567.075396},
         {"1635 K", "ZIRC_no_liq_mod1.dat", 1635.0, bar, a, -1228065.525054},
         {"1715 K", "ZIRC_no_liq_mod1.dat", 1715.0, bar, a, -1303209.872912}});
}

// ZIRC-test64 Cr 2 H 2 Nb 3 Ni 1 O 3 Sn 3 V 1 Zr 3 at 1550-1600 K: bcc held
// nearly all the oxygen beside a gas of hydrogen, its end member Cr:Va alone
// below the potentials; the moves to that side came back and the run ended
// 4.3-15 kJ above bcc low in oxygen beside a gas of the Zr and Nb oxides,
// which lies below the tangent plane of the end at bcc's own composition.
// Where the run from such a move ends higher, the end before it stands
// (ZIRC_no_liq_mod2 at 1330 K: the moved run ended 72.8 kJ higher, and its
// potentials put it below). A moved run that outgrows its share of
// assemblages or passes is cut short and the end before the move stands
// (FeMnCaS-1 at 300 K: 31 assemblages, then 269 back to the same end;
// ZIRC_no_liq_mod2 at 2290 K: passes).
TEST_F(Regression, PhaseBelowItsOwnTangentMovesAtTheEndOfAFreshRun) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 2.0}, {"H", 2.0}, {"Nb", 3.0}, {"Ni", 1.0}, {"O", 3.0},
                       {"Sn", 3.0}, {"V", 1.0}, {"Zr", 3.0}};
    run({{"gas, bcc low in oxygen, 1550 K", "ZIRC-test64.dat", 1550.0, bar, a, -2847438.3066},
         {"1575 K", "ZIRC-test64.dat", 1575.0, bar, a, -2894628.5074},
         {"1600 K", "ZIRC-test64.dat", 1600.0, bar, a, -2942043.9020},
         {"moved run ends higher, 1330 K", "ZIRC_no_liq_mod2.dat", 1330.0, bar,
          {{"Cr", 1.0}, {"Fe", 1.0}, {"H", 2.0}, {"Nb", 0.5}, {"Ni", 2.0}, {"O", 0.1}, {"Sn", 1.0}, {"V", 0.5},
           {"Zr", 1.0}},
          -1294521.0209},
         {"moved run cut short by assemblages, 300 K", "FeMnCaS-1.dat", 300.0, bar,
          {{"Ca", 0.5}, {"Fe", 2.0}, {"Mn", 0.5}, {"S", 1.0}}, -364078.3367},
         {"moved run cut short by passes, 2290 K", "ZIRC_no_liq_mod2.dat", 2290.0, bar,
          {{"Fe", 3.0}, {"H", 0.5}, {"Nb", 0.1}, {"Ni", 2.0}, {"O", 3.0}, {"V", 3.0}, {"Zr", 0.5}},
          -2822274.2122}});
}

// CO.dat at C:O = 1. At 1600 and 3000 K the basis is CO gas and graphite
// without an amount: graphite starts as a trace beside the gas in the first
// assemblage instead of entering through the stability test once the gas
// converged alone, and stays where it is stable (1600 K) or leaves where it
// is not (3000 K), at the same equilibrium either way. At 600 K graphite has
// an amount in the basis (beside CO2); at 5000 K a carbon gas species leads
// carbon and the gas starts alone.
TEST_F(Regression, StoichiometricBasisSpeciesWithoutAmountStartsInTheFirstAssemblage) {
    if (!available("CO.dat")) GTEST_SKIP() << "shared data-file CO.dat is absent";
    ASSERT_EQ(test_support::load_datafile("CO.dat"), 0);
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"C", 1.0}, {"O", 1.0}};
    const struct {
        Case c;
        int first_phases;  // phases of the first assemblage
    } cases[] = {{{"gas and graphite, 600 K", "CO.dat", 600.0, bar, a, -265715.683633369}, 2},
                 {{"gas and graphite, 1600 K", "CO.dat", 1600.0, bar, a, -469272.655540645}, 2},
                 {{"gas alone, graphite leaves, 3000 K", "CO.dat", 3000.0, bar, a, -837841.803281443}, 2},
                 {{"gas alone, 5000 K", "CO.dat", 5000.0, bar, a, -1406737.789663094}, 1}};
    for (const auto& [c, first_phases] : cases) {
        SCOPED_TRACE(c.name);
        const Outcome o = equilibrium(c.t, c.p_atm, c.amounts);
        expect_sound(c, o);
        EXPECT_NEAR(o.g, c.g, 1e-12 * std::abs(c.g));
        const std::string_view first = thermocore::ASSEMBLAGE_HISTORY(1).view();
        EXPECT_EQ(std::count(first.begin(), first.end(), 'T'), first_phases);
    }
}

// ZIRC_no_liq_mod2 Cr 1 Fe .5 H 3 Nb .1 Ni 3 O 1 Sn .1 V .1 Zr 1 at 1 bar: bcc
// moved to its hydride, and the moves ended with LAVES_C14 in one of its
// regions while the other stood at ln a 0.04, below the bar of a last move
// (2820 K: held as Ni2(Zr,Cr), (Cr,Ni)2Zr 99 J lower; 2950 K: the other way
// round, 394 J lower).
TEST_F(Regression, RegionJustAboveSaturationTakenByTheLastMove) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 1.0}, {"Fe", 0.5}, {"H", 3.0}, {"Nb", 0.1}, {"Ni", 3.0},
                       {"O", 1.0},  {"Sn", 0.1}, {"V", 0.1}, {"Zr", 1.0}};
    run({{"gas, two ionic liquids, bcc hydride, fcc, ZrO2, Laves (Cr,Ni)2Zr, 2820 K", "ZIRC_no_liq_mod2.dat", 2820.0,
          bar, a, -3080103.897414},
         {"Laves Ni2(Zr,Cr), 2950 K", "ZIRC_no_liq_mod2.dat", 2950.0, bar, a, -3249156.257392}});
}

// The same system at 2880-2910 K: after bcc's move ended higher, the state
// put back held its ionic liquid's amounts in the formula of the site numbers
// the liquid had when that state was kept, while the instances had since
// traded places and moved Q; read in the formula of the moment the amounts
// held 0.22 mol of other elements. The state converged from there 4e-4 mol off
// the mass balance and 220 J below its true G, counted as the lowest of the
// series, and LAVES_C14's move to (Cr,Ni)2Zr then "ended higher" and was taken
// back: 13-138 J above the answer a repeat from a neighbouring temperature finds.
TEST_F(Regression, StatePutBackAfterAMoveKeepsItsIonicFormula) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 1.0}, {"Fe", 0.5}, {"H", 3.0}, {"Nb", 0.1}, {"Ni", 3.0},
                       {"O", 1.0},  {"Sn", 0.1}, {"V", 0.1}, {"Zr", 1.0}};
    run({{"Laves (Cr,Ni)2Zr, 2880 K", "ZIRC_no_liq_mod2.dat", 2880.0, bar, a, -3156055.306577},
         {"2890 K", "ZIRC_no_liq_mod2.dat", 2890.0, bar, a, -3169026.848674},
         {"2900 K", "ZIRC_no_liq_mod2.dat", 2900.0, bar, a, -3182096.761798},
         {"2910 K", "ZIRC_no_liq_mod2.dat", 2910.0, bar, a, -3195271.182010}});
}

// The same system at Ni 2, continued from 2980-2990 K to 3000 K, where ZrO2
// melts: both instances of the ionic liquid were present (Cr-Sn oxide and a
// trace of metal) beside solid ZrO2, and the liquid's ZrO2 region stood at ln
// a 0.013. No new start from phases at fixed compositions holds it (the metal
// the trace instance gives up has no cheap phase to go to), and the trace
// instance was not moved there alone: 77 J above the oxide liquid a full run
// finds.
TEST_F(Regression, TraceInstanceOfAnIonicLiquidMovesAloneWhereNoStartHoldsItsRegion) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 1.0}, {"Fe", 0.5}, {"H", 3.0}, {"Nb", 0.1}, {"Ni", 2.0},
                       {"O", 1.0},  {"Sn", 0.1}, {"V", 0.1}, {"Zr", 1.0}};
    const char* file = "ZIRC_no_liq_mod2.dat";
    if (!available(file)) GTEST_SKIP() << "shared data-file " << file << " is absent";
    ASSERT_EQ(test_support::load_datafile(file), 0);
    for (const double from : {2980.0, 2990.0}) {
        SCOPED_TRACE(from);
        ASSERT_EQ(equilibrium(from, bar, a).err, 0);
        expect_sound({"oxide liquid, 3000 K", file, 3000.0, bar, a, -3063409.046059}, equilibrium(3000.0, bar, a, TQCEN));
    }
}

// ZIRC_no_liq_mod2 Cr .5 Fe 1 H 1 Nb 1 Ni .5 O 2 Sn .1 V 3 at 1 bar, 2880-3000
// K: both ionic liquid instances present, one holding only the Nb oxide. From
// the lowest state of the series bcc's move ended higher, the liquid's new
// start in the region that also takes up Cr, Fe and Ni was made only from the
// higher state, and the end-of-series move took bcc again: 11.3-11.7 kJ above
// the answer a repeat of the calculation finds.
TEST_F(Regression, IonicInstancesLastMoveToTheirOtherRegion) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 0.5}, {"Fe", 1.0}, {"H", 1.0}, {"Nb", 1.0}, {"Ni", 0.5},
                       {"O", 2.0},  {"Sn", 0.1}, {"V", 3.0}};
    run({{"gas, two ionic liquids, bcc, fcc, 2880 K", "ZIRC_no_liq_mod2.dat", 2880.0, bar, a, -3214895.105572},
         {"2920 K", "ZIRC_no_liq_mod2.dat", 2920.0, bar, a, -3266443.729150},
         {"3000 K", "ZIRC_no_liq_mod2.dat", 3000.0, bar, a, -3370426.077018}});
    // Fe 2 Nb 2 Ni .5 O 3 Sn 1 V 3 at 2620 K (8.6 kJ): the move of one instance
    // alone, where no start held its region, was taken before the start that
    // the other instance's region had.
    const Amounts b = {{"Cr", 0.1}, {"Fe", 2.0}, {"H", 0.5}, {"Nb", 2.0}, {"Ni", 0.5},
                       {"O", 3.0},  {"Sn", 1.0}, {"V", 3.0}};
    run({{"2620 K", "ZIRC_no_liq_mod2.dat", 2620.0, bar, b, -3886524.997180}});
}

// ZIRC_no_liq_mod2 Cr .1 H 1 Nb .1 O 1 Sn 3 V 1 Zr 1 at 2720-2730 K: from the
// state with bcc as NbH3 and the V in fcc, LAVES_C15 joined at ln a 8e-4 and
// drained to 2e-29 mol until the step vanished on it. Taken as a failed
// assemblage, the recovery kept it (its absence was in the history) and took
// out bcc, the only carrier of the Nb, and the call ended with bcc holding the
// V, 113 kJ high.
TEST_F(Regression, JoinedPhaseDrainedToNothingLeavesAsDrained) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 0.1}, {"H", 1.0}, {"Nb", 0.1}, {"O", 1.0}, {"Sn", 3.0}, {"V", 1.0}, {"Zr", 1.0}};
    run({{"gas, two ionic liquids, bcc NbH3, fcc, ZrO2, Laves, 2730 K", "ZIRC_no_liq_mod2.dat", 2730.0, bar, a,
          -2606096.619008},
         {"2720 K", "ZIRC_no_liq_mod2.dat", 2720.0, bar, a, -2596865.984871}});
}

// ZIRC_no_liq_mod2 Cr .1 H 2 Nb .1 O 1 Sn 3 V 1 Zr 1 at 2770-2790 K: FCC_A1
// joined the state with bcc as NbH3 and drained to nothing, at 2770 K until
// the Newton system failed, at 2780-2790 K until the step vanished on it while
// the move of bcc to that state was still to be weighed. Either way it left
// without the drop and its retries of the join: the next joins were taken as a
// cycle, the recovery took out bcc, the only holder of the Nb, and the calls
// ended 40-117 kJ high. A retry of the join from a smaller share reaches the
// answer.
TEST_F(Regression, JoinedPhaseDrainedOnSystemFailureOrBesideAMoveIsRetried) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 0.1}, {"H", 2.0}, {"Nb", 0.1}, {"O", 1.0}, {"Sn", 3.0}, {"V", 1.0}, {"Zr", 1.0}};
    run({{"gas, two ionic liquids, bcc NbH3, FCC_A1, FCC_C1, Laves, 2770 K", "ZIRC_no_liq_mod2.dat", 2770.0, bar, a,
          -2885513.733758},
         {"2780 K", "ZIRC_no_liq_mod2.dat", 2780.0, bar, a, -2896188.604115},
         {"2790 K", "ZIRC_no_liq_mod2.dat", 2790.0, bar, a, -2906911.974048}});
}

// From a fresh start the calculation ended with LAVES_C14 at (Ni,Cr)2(Zr,Cr),
// Cr on both sites, beside bcc and the mu phase, LAVES_C15 searched there at
// activity 0.38-0.73. LAVES_C14's moves alone to (Cr,Ni)2Zr and (Cr,Fe)2Nb
// came back (it holds all the Ni, and no present phase takes what it gives up
// there), and its new start at (Cr,Fe)2Nb led to a higher state with LAVES_C15
// in place of most of it. The lower state has LAVES_C14 at Ni2(Zr,Cr), the
// region nearest to what it held, beside a little LAVES_C15 at (Cr,Fe)2Zr
// taking the Zr it gives up: 0.6-1.9 kJ lower (at 750 K ZrH2 in place of the
// gas).
TEST_F(Regression, TwoLavesPhasesTakeTheirLowerRegionsTogether) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Cr", 3.0}, {"Fe", 0.5}, {"H", 0.1}, {"Nb", 0.1}, {"Ni", 3.0}, {"O", 3.0}, {"Zr", 3.0}};
    run({{"bcc, two Laves, mu, ZrH2, ZrO2, 750 K", "ZIRC_no_liq.dat", 750.0, bar, a, -2307122.187490},
         {"gas, bcc, two Laves, mu, ZrO2, 800 K", "ZIRC_no_liq.dat", 800.0, bar, a, -2339378.031030},
         {"820 K", "ZIRC_no_liq.dat", 820.0, bar, a, -2352636.803980},
         {"850 K", "ZIRC_no_liq.dat", 850.0, bar, a, -2372850.303031},
         {"880 K", "ZIRC_no_liq.dat", 880.0, bar, a, -2393445.928248},
         {"900 K", "ZIRC_no_liq.dat", 900.0, bar, a, -2407384.458149}});
}

// A second instance of a present phase, found across a narrow gap, joined
// with the wide damping cap: its first steps took it into the gap, it
// drained into its sibling's composition at every join, and the fresh call
// ended with no equilibrium (701), while a run continued from a neighbouring
// temperature converged. Bcc at 1170 K lies just inside its gap; at 1260-1270
// K two hcp instances and sigma share Ru, Tc and Mo.
TEST_F(Regression, SecondInstanceJoinsAcrossItsGapWithoutDraining) {
    const double bar = 1.0 / 1.01325;
    const Amounts pdru = {{"Pd", 1.76}, {"Ru", 2.91}};
    const Amounts rutcmo = {{"Ru", 0.85}, {"Tc", 1.47}, {"Mo", 0.48}};
    run({{"two bcc, 1170 K", "ternaryMiscibility-Kaye.dat", 1170.0, bar, pdru, -241364.882648},
         {"two hcp and sigma, 1260 K", "NobleMetals-Kaye.dat", 1260.0, bar, rutcmo, -194161.743266},
         {"two hcp and sigma, 1270 K", "NobleMetals-Kaye.dat", 1270.0, bar, rutcmo, -196268.296701}});
}

// A phase joins at a share far above what it keeps: a second hcp beside hcp
// and liquid near the temperature where the four components melt (0.01-0.02
// mol kept), bcc beside hcp in a narrow Pd-Tc two-phase field at 1620 K (0.4
// mol joined, 0.067 kept), sigma beside hcp and Tc11Mo9 at 310 K (0.62 joined,
// 0.069 kept). Where it drained at both joins, the first drain (its amount
// cut to nothing) went uncounted, the second was taken for a cycle, no retry
// from a smaller share followed, and the trials ran out (701), while a run
// continued from a neighbouring temperature converged.
TEST_F(Regression, JoinedPhaseThatEmptiesIsRetriedFromASmallerShare) {
    const double bar = 1.0 / 1.01325;
    const char* file = "NobleMetals-Kaye.dat";
    const auto in = [](double pd, double mo) -> Amounts {
        return {{"Pd", pd}, {"Ru", 0.25}, {"Tc", 0.25}, {"Mo", mo}};
    };
    const Amounts pdtc = {{"Pd", 0.3291711814743411}, {"Tc", 0.4712481740520088}};
    const Amounts rutcmo = {{"Ru", 1.9706014321107959}, {"Tc", 2.9129279543117064}, {"Mo", 2.8952287607039926}};
    run({{"equal amounts, 2126.5883 K", file, 2126.5883, bar, in(0.25, 0.25), -155096.744140},
         {"Pd .23, 2126.4 K", file, 2126.4, bar, in(0.23, 0.25), -151522.550362},
         {"Mo .28, 2125.93 K", file, 2125.93, bar, in(0.25, 0.28), -159567.452210},
         {"bcc beside hcp, 1620 K", file, 1620.0, bar, pdtc, -79715.869930},
         {"bcc beside hcp, 1620 K, 100 bar", file, 1620.0, 100.0 * bar, pdtc, -79715.869930},
         {"sigma beside hcp and Tc11Mo9, 310 K", "PdRuTcMo.dat", 310.0, bar, rutcmo, -122835.582197}});
}

// NobleMetals-Kaye at 1973 K (Mo .3, Pd .4, Ru .3) ends in two Kohler/Toop
// phases whose strong terms turn the step of ideal mixing: on the ideal
// curvature the last assemblage converged only linearly, its phase amount's
// row swinging while the damping halved the step (32 passes), and
// stopped with the potentials some 1e-10 off. With the curvature from the
// model's second derivatives it converges quadratically (12 passes).
const Case noble_1973 = {"NobleMetals-Kaye 1973 K", "NobleMetals-Kaye.dat", 1973.0, 1.0,
                         {{"Mo", 0.3}, {"Pd", 0.4}, {"Ru", 0.3}}, -138528.556108707};

TEST_F(Regression, KohlerToopPhasesConvergeOnTheirCurvature) {
    const Case& c = noble_1973;
    if (!available(c.file)) GTEST_SKIP() << "shared data-file " << c.file << " is absent";
    ASSERT_EQ(test_support::load_datafile(c.file), 0);
    expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts));
    EXPECT_LE(thermocore::ITERATION_COUNT, 14) << "passes of the last assemblage";
    // Converged: a repeat from the result keeps the potentials.
    std::vector<double> mu;
    for (int32_t k = 1; k <= 4; ++k) mu.push_back(result("MU", 0, k));
    expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts, TQCEN));
    for (int32_t k = 1; k <= 4; ++k)
        EXPECT_NEAR(result("MU", 0, k), mu[static_cast<size_t>(k - 1)], 1e-12 * std::abs(mu[static_cast<size_t>(k - 1)]))
            << "component " << k;
}

// The curvature of each Kohler/Toop phase of that assemblage, from the
// model's second derivatives, is the inverse of the derivatives of its
// potentials with respect to its amounts (measured here by differences):
// K G = I - 1 n'/N, as K n = 0 and G 1 = n. The amounts, fractions and
// potentials are left as they were.
TEST_F(Regression, KohlerToopCurvatureInvertsThePotentialDerivatives) {
    const Case& c = noble_1973;
    if (!available(c.file)) GTEST_SKIP() << "shared data-file " << c.file << " is absent";
    ASSERT_EQ(test_support::load_datafile(c.file), 0);
    expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts));

    using namespace thermocore;
    ASSERT_EQ(NUM_ASSEMBLAGE, 2);
    const SpeciesState before;
    const TermPlanScope plans;
    forget_measured_curvatures();
    measure_curvature_of_assemblage();
    ASSERT_EQ(curved_phases.count, 2);
    const CurvedPhases curved = curved_phases;
    forget_assemblage_curvature();
    before.expect_unchanged();

    for (int32_t q = 0; q < curved.count; ++q) {
        const PhaseCurvature& cv = curved.phase[q];
        const int32_t p = ASSEMBLAGE_LIST(cv.position);
        const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
        SCOPED_TRACE(p);
        ASSERT_GE(cv.n, 2);
        std::vector<double> n(static_cast<size_t>(cv.n));
        double total = 0.0;
        for (int32_t i = f; i <= e; ++i) total += SPECIES_AMOUNT(i);
        for (int32_t k = 0; k < cv.n; ++k) n[static_cast<size_t>(k)] = SPECIES_AMOUNT(cv.species[k]);
        // K[i][k] by central differences of the potentials (mu/RT).
        auto potentials = [&](int32_t bumped, double h) {
            for (int32_t i = f; i <= e; ++i)
                MOLE_FRACTION(i) = (SPECIES_AMOUNT(i) + (i == bumped ? h : 0.0)) / (total + h);
            COMPUTE_PHASE_POTENTIALS(p, 4);
            std::vector<double> mu;
            for (int32_t k = 0; k < cv.n; ++k) mu.push_back(CHEMICAL_POTENTIAL(cv.species[k]));
            return mu;
        };
        std::vector<std::vector<double>> K(static_cast<size_t>(cv.n), std::vector<double>(static_cast<size_t>(cv.n)));
        for (int32_t k = 0; k < cv.n; ++k) {
            const double h = 1e-5 * n[static_cast<size_t>(k)];
            const auto up = potentials(cv.species[k], h), down = potentials(cv.species[k], -h);
            for (int32_t i = 0; i < cv.n; ++i)
                K[static_cast<size_t>(i)][static_cast<size_t>(k)] = (up[static_cast<size_t>(i)] - down[static_cast<size_t>(i)]) / (2.0 * h);
        }
        for (int32_t i = 0; i < cv.n; ++i)
            for (int32_t k = 0; k < cv.n; ++k) {
                double kg = 0.0;
                for (int32_t l = 0; l < cv.n; ++l) kg += K[static_cast<size_t>(i)][static_cast<size_t>(l)] * cv.inverse[l][k];
                const double expected = (i == k ? 1.0 : 0.0) - n[static_cast<size_t>(k)] / total;
                EXPECT_NEAR(kg, expected, 1e-6) << "entry " << i << ", " << k;
            }
    }
}

// The absent instance of a phase listed twice, whose every start runs onto
// its present namesake (NobleMetals-Kaye at 1973 K: fcc and hcp), ends on
// it: the namesake's activity and, to within the search's tolerance, its
// composition. Newton's steps of such a start stop once the comparison with
// the namesake takes them for it; what they leave must be the namesake, not
// the point where they stopped.
TEST_F(Regression, AbsentInstanceEndsOnItsPresentNamesake) {
    const Case& c = noble_1973;
    if (!available(c.file)) GTEST_SKIP() << "shared data-file " << c.file << " is absent";
    ASSERT_EQ(test_support::load_datafile(c.file), 0);
    for (const auto calc : {TQCE, TQCEN}) {
        expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts, calc));
        using namespace thermocore;
        int32_t checked = 0;
        for (int32_t p = 1; p <= NUM_SOLUTION_PHASES; ++p) {
            if (PHASE_COPY_COUNT(p) != 1 || PHASE_AMOUNT(p) != 0.0) continue;
            const int32_t q = PHASE_COPY(p, 1);
            if (!(PHASE_AMOUNT(q) > 0.0)) continue;
            SCOPED_TRACE(p);
            ++checked;
            EXPECT_EQ(PHASE_ACTIVITY(p), PHASE_ACTIVITY(q));
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
                EXPECT_NEAR(MOLE_FRACTION(i), MOLE_FRACTION(i - PHASE_FIRST(p) + PHASE_FIRST(q)), 1e-8) << "constituent " << i;
        }
        EXPECT_EQ(checked, 2) << "absent instances beside a present namesake";
    }
}

// A liquid beside LAVES_C14 held Fe and Sn together inside its own gap: its
// Fe-rich side (ln a 0.06) could take no move alone, the Sn it gives up there
// having no phase to go to, and Fe-Cr bcc stood just below saturation
// (activity 0.986). bcc beside an Sn-rich liquid is 339 J lower.
TEST_F(Regression, MixtureWhoseMovesComeBackTakesTheCandidateNearestToForming) {
    const double bar = 1.0 / 1.01325;
    const Amounts in{{"Cr", 0.75}, {"Fe", 2.08}, {"H", 0.06}, {"Ni", 2.86}, {"Sn", 2.61}, {"Zr", 2.09}};
    run({{"gas, bcc, Laves and Sn-rich liquid, 1800 K", "ZIRC-noSUBI.dat", 1800.0, bar, in, -1751437.838094}});
}

// CaMnS with a little less S than Mn at 1 bar (a file of ../shared/data-extra),
// 1790-1850 K: the liquid settled as a matte, 0.02-0.03 RT above its metallic
// side beside alabandite. Mn 2.93 S 2.91: the metallic instance joined beside
// the matte and alabandite, and alabandite was taken out for it; Mn 3 S 2.8:
// alabandite joined beside both liquids, and the metal was taken out. Each
// time the phase kept drained and the joins went round until the trial
// assemblages ran out (error). The matte, which runs out first as the
// joining phase grows, is the one to leave.
TEST_F(Regression, JoiningPhaseReplacesTheNamesakeMassBalanceTakesOut) {
    const char* file = "CaMnS.dat";
    if (!available(file, "data-extra")) GTEST_SKIP() << "shared data-file " << file << " is absent";
    ASSERT_EQ(test_support::load_datafile(file, "data-extra"), 0) << file;
    const double bar = 1.0 / 1.01325;
    const Amounts instance_joins = {{"Mn", 2.93}, {"S", 2.91}};
    const Amounts alabandite_joins = {{"Mn", 3.0}, {"S", 2.8}};
    for (const Case& c : {Case{"Mn 2.93 S 2.91, 1800 K", file, 1800.0, bar, instance_joins, -1318541.777519},
                          Case{"Mn 2.93 S 2.91, 1830 K", file, 1830.0, bar, instance_joins, -1334249.814929},
                          Case{"Mn 3 S 2.8, 1825 K", file, 1825.0, bar, alabandite_joins, -1303374.828967},
                          Case{"Mn 3 S 2.8, 1850 K", file, 1850.0, bar, alabandite_joins, -1316523.363098}}) {
        SCOPED_TRACE(c.name);
        expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts));
        expect_sound(c, equilibrium(c.t, c.p_atm, c.amounts, TQCEN));
    }
}

// A phase beside the gas alone, no other condensed phase in the system: its
// regions found inside lie far from what it must hold, and moves there come
// back, while a state holding more of what the gas holds lies lower without
// being a region of its own. Full runs ended with bcc beside a gas of Zr and
// Nb oxides, 1.66 kJ (1340 K) and 0.92 kJ (1350 K) above O-rich bcc beside
// hydrogen (runs continued from 1320 K found it).
TEST_F(Regression, PhaseBesideTheGasAloneTakesUpWhatTheGasHolds) {
    const double bar = 1.0 / 1.01325;
    const Amounts a = {{"Fe", 0.49}, {"H", 0.2},  {"Nb", 0.23}, {"Ni", 0.71}, {"O", 1.24},
                       {"Sn", 2.89}, {"V", 0.76}, {"Zr", 1.33}};
    run({{"1340 K", "ZIRC-test64.dat", 1340.0, bar, a, -1125402.908599},
         {"1350 K", "ZIRC-test64.dat", 1350.0, bar, a, -1132880.119940}});
}

// Fe .18 Mn .09 S 2.15 at 1 bar just above the melting point of sulphur:
// pyrite and alabandite beside a liquid of almost pure neutral sulphur, whose
// traces of Fe and Mn (1e-16 mol) sit at the round-off of the liquid. Their
// Newton steps reversed from pass to pass until the damping collapsed; then
// the liquid was dropped for its trace or the assemblage failed, and the call
// ended without an equilibrium (701 at 389-390, 396-404, 413-416 and 424 K,
// fresh or continued). Each answer is the liquid's assemblage, below the one with
// monoclinic sulphur (12.6 J at 390 K). A chain of continued calculations
// through the band meets the states a fresh start does not and must keep a
// sound result with the same G.
TEST_F(Regression, NegligibleTraceLeavesTheLiquidItHoldsBack) {
    const double bar = 1.0 / 1.01325;
    const Amounts in{{"Fe", 0.18}, {"Mn", 0.09}, {"S", 2.15}};
    run({{"389 K", "FeMnCaS-1.dat", 389.0, bar, in, -73623.351289},
         {"390 K", "FeMnCaS-1.dat", 390.0, bar, in, -73705.642787},
         {"397 K", "FeMnCaS-1.dat", 397.0, bar, in, -74286.231266},
         {"403 K", "FeMnCaS-1.dat", 403.0, bar, in, -74790.178219},
         {"415 K", "FeMnCaS-1.dat", 415.0, bar, in, -75815.275108},
         {"424 K", "FeMnCaS-1.dat", 424.0, bar, in, -76599.088338}});
    std::vector<double> fresh_g;
    for (int32_t t = 380; t <= 425; ++t) {
        SCOPED_TRACE(t);
        const Outcome fresh = equilibrium(t, bar, in);
        ASSERT_EQ(fresh.err, 0) << test_support::message_lines();
        expect_sound({"fresh", "FeMnCaS-1.dat", double(t), bar, in, fresh.g}, fresh);
        fresh_g.push_back(fresh.g);
    }
    for (int32_t t = 380; t <= 425; ++t) {
        SCOPED_TRACE(t);
        const Outcome chained = equilibrium(t, bar, in, t == 380 ? TQCE : TQCEN);
        expect_sound({"chain", "FeMnCaS-1.dat", double(t), bar, in, fresh_g[static_cast<size_t>(t - 380)]}, chained);
    }
}

// ZIRC-noSUBI Fe 2.98 H .98 Nb 2.07 Ni 2.83 V .6 Zr 2.01, 1 bar, 1670-1690 K:
// the liquid held Fe-Nb-V rich beside bcc, Laves and Ni10Zr7, 8.7-8.8 kJ above
// the Ni-Zr liquid beside bcc, fcc, Laves and mu. The search of the liquid
// from its end members came back to the region it held; from Ni10Zr7's
// composition it finds the Ni-Zr region (activity 1.25).
TEST_F(Regression, LiquidSearchedFromThePresentCompoundsComposition) {
    const double bar = 1.0 / 1.01325;
    const Amounts in{{"Fe", 2.98}, {"H", 0.98}, {"Nb", 2.07}, {"Ni", 2.83}, {"V", 0.6}, {"Zr", 2.01}};
    run({{"bcc, fcc, Laves, liquid and mu, 1670 K", "ZIRC-noSUBI.dat", 1670.0, bar, in, -1597006.620919},
         {"bcc, fcc, Laves, liquid and mu, 1680 K", "ZIRC-noSUBI.dat", 1680.0, bar, in, -1610881.912880},
         {"bcc, fcc, Laves, liquid and mu, 1690 K", "ZIRC-noSUBI.dat", 1690.0, bar, in, -1624797.431598}});
}

// A compound at its own composition leaves one component potential open. It
// stood where the composition search of the gas put it (the vapour carrying
// the compound's composition), and there a metal or liquid beside the
// compound formed; with the input holding none of the open component, each
// assemblage with that phase failed and the trials ran out (701). The
// compound alone is the answer, at any potential where nothing else forms:
// NiO from 1500 K up, Pd11Mo9 up to 362 K, NbSn2 from 394 K, and ZrO2 below
// 500 K, where the potential stood on the bound of a stoichiometric phase and
// ZrO2-x formed there.
TEST_F(Regression, CompoundAtItsOwnCompositionStandsAlone) {
    const double bar = 1.0 / 1.01325;
    run({{"NiO, 1658 K", "ZIRC-noSUBI.dat", 1658.0, bar, {{"Ni", 1.0}, {"O", 1.0}}, -383597.428864},
         {"NiO, 2500 K", "ZIRC-noSUBI.dat", 2500.0, bar, {{"Ni", 1.0}, {"O", 1.0}}, -506521.188913},
         {"NbSn2, 500 K", "ZIRC-noSUBI.dat", 500.0, bar, {{"Nb", 1.0}, {"Sn", 2.0}}, -111321.173076},
         {"ZrO2, 400 K", "ZIRC-noSUBI.dat", 400.0, bar, {{"Zr", 1.0}, {"O", 2.0}}, -1122261.526475},
         {"Pd11Mo9, 300 K", "NobleMetals-Kaye.dat", 300.0, bar, {{"Pd", 11.0}, {"Mo", 9.0}}, -412053.458634}});
}

// Ca 1.04 Fe .86 Mn .64 S 3.679 at 340-360 K (and with Mn .8 S 3.9 at
// 310-320 K): alabandite holds all the Ca. Its MnS side leaves the Ca to no
// phase and its CaS side leaves the MnS to pyrrhotite beside pyrite, 18-687 J
// above alabandite holding both between its two sides, beside pyrite and
// sulphur. A run from below reached that state; a fresh one did not.
TEST_F(Regression, PhaseHoldingAComponentAloneStartsBetweenItsRegions) {
    const double bar = 1.0 / 1.01325;
    const Amounts a{{"Ca", 1.04}, {"Fe", 0.86}, {"Mn", 0.64}, {"S", 3.679}};
    const Amounts more_mn{{"Ca", 1.04}, {"Fe", 0.86}, {"Mn", 0.8}, {"S", 3.9}};
    run({{"340 K", "FeMnCaS-1.dat", 340.0, bar, a, -777123.433158},
         {"360 K", "FeMnCaS-1.dat", 360.0, bar, a, -778116.885938},
         {"Mn .8 S 3.9, 310 K", "FeMnCaS-1.dat", 310.0, bar, more_mn, -813649.658542},
         {"Mn .8 S 3.9, 320 K", "FeMnCaS-1.dat", 320.0, bar, more_mn, -814227.196275}});
}

// Ca 2.77 Fe 2.19 Mn .29 S 7.12 at 920 K: the FeS-rich liquid beside the
// Fe-Mn matte of the second ionic liquid, alabandite and the gas. Each
// liquid held the FeS-rich side in turn; the search of the second from its
// end members and constituents found only the first one's composition, which
// hid the matte from the pair starts, and once the matte joined after the
// run's phase move, its pass limit cut the run off. The answer stopped 54 J
// high, with one liquid.
TEST_F(Regression, MatteOfSecondLiquidBesideFeSRichNamesake) {
    const double bar = 1.0 / 1.01325;
    run({{"920 K", "FeMnCaS-1.dat", 920.0, bar, {{"Ca", 2.77}, {"Fe", 2.19}, {"Mn", 0.29}, {"S", 7.12}},
          -1874313.209159}});
}

// The same amounts at 820-1180 K: the FeS-rich side held by the second
// liquid, whose search finds its Fe-Mn matte supersaturated (activity 1.2-1.3)
// while the first liquid, absent, stands at the FeS-rich composition at
// activity just below 1 (0.9983 at 1140 K). No start at fixed compositions
// holds the matte, and the answer stopped 32-140 J high with one liquid;
// the first liquid now takes the FeS-rich side and the matte joins.
TEST_F(Regression, MatteJoinsWhereAbsentNamesakeTakesFeSRichSide) {
    const double bar = 1.0 / 1.01325;
    const Amounts in{{"Ca", 2.77}, {"Fe", 2.19}, {"Mn", 0.29}, {"S", 7.12}};
    run({{"820 K", "FeMnCaS-1.dat", 820.0, bar, in, -1820028.436852},
         {"1075 K", "FeMnCaS-1.dat", 1075.0, bar, in, -1970710.047684},
         {"1140 K", "FeMnCaS-1.dat", 1140.0, bar, in, -2014930.964608},
         {"1180 K", "FeMnCaS-1.dat", 1180.0, bar, in, -2043030.176189}});
}

// Ca 1.04 Fe .86 Mn .5 S 3.3 at 300-320 K (S 3.5 at 370-380 K): alabandite
// held at (Ca .69 Mn .31)S beside pyrite, its search at MnS, where it would
// leave the Ca to no phase; between the two it holds no start either. Its
// CaS side, beyond what it holds, gives the MnS up to pyrrhotite, 61-291 J
// lower. A run from above or below reached that state; a fresh one did not.
TEST_F(Regression, PhaseStartsBeyondWhatItHoldsAwayFromItsRegionFound) {
    const double bar = 1.0 / 1.01325;
    const Amounts a{{"Ca", 1.04}, {"Fe", 0.86}, {"Mn", 0.5}, {"S", 3.3}};
    const Amounts more_s{{"Ca", 1.04}, {"Fe", 0.86}, {"Mn", 0.5}, {"S", 3.5}};
    run({{"300 K", "FeMnCaS-1.dat", 300.0, bar, a, -741281.511651},
         {"320 K", "FeMnCaS-1.dat", 320.0, bar, a, -741433.306777},
         {"S 3.5, 370 K", "FeMnCaS-1.dat", 370.0, bar, more_s, -745352.394320},
         {"S 3.5, 380 K", "FeMnCaS-1.dat", 380.0, bar, more_s, -745574.288288}});
}

// Cr .92 Fe 1.81 H .74 Nb 2.11 Ni 1.28 Sn 1e-4 V .24 Zr .61 at 1310-1370 K and
// 30-100 bar, and at 1380 K and 1 bar: metallic bcc beside hydrogen, moved
// alone into its hydride, leaves its metal to phases that are absent, and
// the moves wandered back up; the call ended with LAVES_C14 on its Ni2Zr side
// beside LAVES_C15 and hcp (or the metallic bcc beside the gas), 0.16-1.5 kJ
// above the hydride beside fcc, which takes the metal, and LAVES_C14 at
// (Cr,Ni)2Zr.
TEST_F(Regression, PhaseTakingUpTheGasStartsAnewInItsRegion) {
    const double bar = 1.0 / 1.01325;
    const Amounts a{{"Cr", 0.92}, {"Fe", 1.81}, {"H", 0.74}, {"Nb", 2.11}, {"Ni", 1.28},
                    {"Sn", 0.0001}, {"V", 0.24}, {"Zr", 0.61}};
    run({{"1310 K, 100 bar", "ZIRC-noSUBI.dat", 1310.0, 100.0 * bar, a, -734774.274294},
         {"1340 K, 100 bar", "ZIRC-noSUBI.dat", 1340.0, 100.0 * bar, a, -760196.964852},
         {"1370 K, 100 bar", "ZIRC-noSUBI.dat", 1370.0, 100.0 * bar, a, -785808.297045},
         {"1320 K, 30 bar", "ZIRC-noSUBI.dat", 1320.0, 30.0 * bar, a, -743227.495200},
         {"1380 K, 1 bar", "ZIRC-noSUBI.dat", 1380.0, bar, a, -794387.208308}});
}

// The same amounts at 1380-1395 K: LAVES_C14's move from Ni2Zr to
// (Cr,Ni)2Zr came back, as fcc, absent, takes the Ni it gives up there, and
// the series ran out through (Cr,Fe)2Nb; the call ended with LAVES_C14 at
// Ni2Zr beside LAVES_C15 and the liquid (or hcp), 1.8-2.0 kJ above the bcc
// hydride beside fcc, LAVES_C14 at (Cr,Ni)2Zr and mu. At 1435 K and 1 bar
// the move to (Cr,Ni)2Zr led up to metallic bcc beside the gas as the last
// move of the series, 2.6 kJ above. The settled state starts anew with
// LAVES_C14 in that region beside fcc. At 1371-1379 K and 100 bar that start
// let the bcc hydride take up metallic Nb and V, across its own gap, and led
// back up to metallic bcc beside the gas, and the call ended beside hcp and
// LAVES_C15, 1.5-1.7 kJ above. Where the start would put another present
// phase across a gap of its own, the other present phases keep their
// compositions in it; so it also reaches the fcc state at 1305 K, 39 J
// lower.
TEST_F(Regression, SettledStateStartsAnewWhereAMoveCameBack) {
    const double bar = 1.0 / 1.01325;
    const Amounts a{{"Cr", 0.92}, {"Fe", 1.81}, {"H", 0.74}, {"Nb", 2.11}, {"Ni", 1.28},
                    {"Sn", 0.0001}, {"V", 0.24}, {"Zr", 0.61}};
    run({{"1390 K, 100 bar", "ZIRC-noSUBI.dat", 1390.0, 100.0 * bar, a, -802986.985512},
         {"1395 K, 30 bar", "ZIRC-noSUBI.dat", 1395.0, 30.0 * bar, a, -807296.989304},
         {"1385 K, 1 bar", "ZIRC-noSUBI.dat", 1385.0, bar, a, -798684.489774},
         {"1435 K, 1 bar", "ZIRC-noSUBI.dat", 1435.0, bar, a, -842388.613481},
         {"1375 K, 100 bar", "ZIRC-noSUBI.dat", 1375.0, 100.0 * bar, a, -790095.143287},
         {"1305 K, 100 bar", "ZIRC-noSUBI.dat", 1305.0, 100.0 * bar, a, -730555.556993}});
}

// Ca 1.2e-6 Fe 1.65 Mn .037 at 650 K and 10 bar: hcp held the Ca as a
// Ca-rich trace beside bcc and cbcc while its Fe-Mn side stood at activity
// 1.008, below the bar a present phase's other region must clear. A trace
// phase moving there gives up next to nothing: hcp on its Fe-Mn side takes
// the place of cbcc, 0.061 J lower.
TEST_F(Regression, TracePhaseMovesToItsSupersaturatedSide) {
    run({{"650 K, 10 bar", "FeMnCaS-2.dat", 650.0, 10.0 / 1.01325,
          {{"Ca", 1.2e-6}, {"Fe", 1.6517072}, {"Mn", 0.0371444}}, -36666.418830}});
}

// Ca 2.53 Fe 2.4 Mn 1e-4 S .87 at 2400 K: the start of the second ionic
// liquid's search from its end members swung until its step limits fell
// below the tolerance and stopped at activity 0.99964, Mn+2:Va still wanting
// to grow 224-fold. Kept as an end the later starts had reached, it threw out
// the starts climbing past 1.0003 beside it, and the first liquid stayed
// beside hcp, 2.65 J above the second (1.7-2.7 J at the other rows).
TEST_F(Regression, SearchStoppedShortOfAFixedPointIsNoEndOfLaterStarts) {
    const double bar = 1.0 / 1.01325;
    auto a = [](double ca, double s) { return Amounts{{"Ca", ca}, {"Fe", 2.4}, {"Mn", 0.0001}, {"S", s}}; };
    run({{"2400 K", "FeMnCaS-1.dat", 2400.0, bar, a(2.53, 0.87), -1225757.850803},
         {"S .5, 2150 K", "FeMnCaS-1.dat", 2150.0, bar, a(2.53, 0.5), -961565.920012},
         {"Ca 3 S 1.5, 2350 K", "FeMnCaS-1.dat", 2350.0, bar, a(3.0, 1.5), -1498322.831271}});
}
