// Chemical potentials of an ionic two-sublattice liquid (cations Cr+3, Sn+2;
// O-2, vacancies and the neutral O2Sn on the second sublattice) must be the
// derivatives of its Gibbs energy. The phase is described by the amounts of
// the ions and of the neutral; the vacancies follow from neutrality (the
// cation charge per formula, Q, is the charge-weighted cation fraction), and
// n G = (N_cations / P) G_m, with G_m = sum x mu the molar Gibbs energy per
// formula (P cation sites, Q anion sites). An end member then has the
// potential v_j mu_cation + v mu_anion (cation:anion), Q mu_cation
// (cation:vacancy, per formula at the current Q) or v mu_neutral (the
// neutral, listed with a cation of charge v, per v molecules). The excess
// terms of the fixture cover the binary, vacancy (Q y_Va^2), neutral-vacancy
// (Q y y_Va y_B), reciprocal and the ternary cation-cation:vacancy-neutral
// forms; the cations' charges differ, so Q moves with composition.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "models/models.hpp"
#include "properties/standard_state.hpp"
#include "test_support.hpp"

using namespace thermocore;

namespace {

const std::string fixture = std::string(EQUILIX_TEST_DATA_DIR) + "/ionic_liquid_va.dat";

int32_t load(const std::string& path) { return test_support::load_text_file(path); }

// Ion amounts, in the order Cr+3, Sn+2, O-2, O2Sn.
enum { CR, SN, OX, NEUTRAL };
constexpr double CHARGE[2] = {3.0, 2.0};

struct Sites {
    double y1[2];  // Cr, Sn
    double y2[3];  // O, Va, O2Sn
    double P, Q, formulas;
};

Sites sites_of(const std::vector<double>& n) {
    Sites s{};
    const double cations = n[CR] + n[SN];
    s.Q = (CHARGE[0] * n[CR] + CHARGE[1] * n[SN]) / cations;
    const double vacancies = cations - 2.0 * n[OX] / s.Q;  // neutrality
    const double anion_sites = n[OX] + vacancies + n[NEUTRAL];
    s.y1[0] = n[CR] / cations;
    s.y1[1] = n[SN] / cations;
    s.y2[0] = n[OX] / anion_sites;
    s.y2[1] = vacancies / anion_sites;
    s.y2[2] = n[NEUTRAL] / anion_sites;
    s.P = 2.0 * s.y2[0] + s.Q * s.y2[1];
    s.formulas = cations / s.P;
    return s;
}

class IonicPotentials : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(load(fixture), 0) << fixture;
        for (int32_t q = 1; q <= NUM_SOLUTION_PHASES; ++q)
            if (MODEL_CODE(q) == " SUBI ") p = q;
        ASSERT_GT(p, 0);
        ASSERT_EQ(PHASE_LAST_BASIC(p) - PHASE_FIRST(p) + 1, 6);
        const double T = 1500.0;
        GAS_CONSTANT = test_support::PEER_R;
        CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
        CURRENT_PRESSURE = EVAL_PRESSURE = 1.01325;
        CURRENT_RT = GAS_CONSTANT * T;
        IONIC_STOICHIOMETRY_SCALE(p) = 1.0;
        EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    }

    // n G / RT at the ion amounts n; the end members' potentials in mu.
    double nG(const std::vector<double>& n, std::vector<double>* mu) {
        const Sites s = sites_of(n);
        const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p);
        for (int32_t i = first; i <= last; ++i)
            MOLE_FRACTION(i) = s.y1[SUBLATTICE_MEMBER(i, 1) - 1] * s.y2[SUBLATTICE_MEMBER(i, 2) - 1];
        // The fractions are per formula at this Q: the scaled rows hold it.
        IONIC_STOICHIOMETRY_SCALE(p) = s.Q;
        COMPUTE_PHASE_POTENTIALS(p, 3);
        double g = 0.0;
        for (int32_t i = first; i <= last; ++i) g += MOLE_FRACTION(i) * CHEMICAL_POTENTIAL(i);
        if (mu) mu->assign(&CHEMICAL_POTENTIAL(first), &CHEMICAL_POTENTIAL(first) + (last - first + 1));
        return s.formulas * g;
    }

    int32_t p = 0;
};

TEST_F(IonicPotentials, AreDerivativesOfTheGibbsEnergy) {
    // Amounts of Cr+3, Sn+2, O-2, O2Sn: everything present; vacancies and the
    // neutral without O-2; anions without the neutral; nearly all vacancies.
    const std::vector<std::vector<double>> cases = {
        {0.4, 0.6, 0.5, 0.3},
        {0.5, 0.5, 0.0, 0.6},
        {0.7, 0.3, 0.9, 0.0},
        {0.33, 0.67, 1e-3, 0.0},
    };
    for (const auto& n : cases) {
        std::vector<double> mu;
        nG(n, &mu);
        const Sites s = sites_of(n);
        ASSERT_GT(s.y2[1], 0.0);
        EXPECT_NEAR(SUBLATTICE_SITES(p, 2), s.Q, 1e-12);
        EXPECT_NEAR(SUBLATTICE_SITES(p, 1), s.P, 1e-12);
        // Potentials of the ions (and of the neutral) by central differences.
        double ion[4] = {0, 0, 0, 0};
        for (int c = 0; c < 4; ++c) {
            if (n[c] == 0.0) continue;
            const double h = 1e-6;
            std::vector<double> up = n, down = n;
            up[c] += h;
            down[c] -= h;
            ion[c] = (nG(up, nullptr) - nG(down, nullptr)) / (2.0 * h);
        }
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) {
            const int32_t cation = SUBLATTICE_MEMBER(i, 1) - 1, anion = SUBLATTICE_MEMBER(i, 2) - 1;
            if (s.y1[cation] == 0.0 || s.y2[anion] == 0.0) continue;
            const double v = CHARGE[cation];
            double want = 0.0;
            if (anion == 0) want = 2.0 * ion[cation] + v * ion[OX];
            else if (anion == 1) want = s.Q * ion[cation];
            else want = v * ion[NEUTRAL];
            EXPECT_NEAR(mu[i - PHASE_FIRST(p)], want, 1e-6)
                << "end member " << i - PHASE_FIRST(p) + 1 << " at Cr " << n[CR] << " Sn " << n[SN] << " O "
                << n[OX] << " O2Sn " << n[NEUTRAL];
        }
    }
}

// With nothing but vacancies on the second sublattice Q is fixed at 1: the
// phase is a metallic liquid per mole of cations, n G = N_cations G_m, and the
// cation:vacancy end members are the cations' potentials. Q then does not
// move with the charges, so no term may carry its derivative (the fixture's
// Cr,Sn:Va term would put G_ex (v - sum v y) into each potential).
TEST_F(IonicPotentials, VacanciesAloneMakeAMetallicLiquid) {
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p);
    auto metal = [&](double cr, double sn, std::vector<double>* mu) {
        const double y[2] = {cr / (cr + sn), sn / (cr + sn)};
        for (int32_t i = first; i <= last; ++i)
            MOLE_FRACTION(i) = SUBLATTICE_MEMBER(i, 2) == 2 ? y[SUBLATTICE_MEMBER(i, 1) - 1] : 0.0;
        COMPUTE_PHASE_POTENTIALS(p, 3);
        double g = 0.0;
        for (int32_t i = first; i <= last; ++i) g += MOLE_FRACTION(i) * CHEMICAL_POTENTIAL(i);
        if (mu) mu->assign(&CHEMICAL_POTENTIAL(first), &CHEMICAL_POTENTIAL(first) + (last - first + 1));
        return (cr + sn) * g;
    };
    for (const double cr : {0.2, 0.5, 0.9}) {
        const double sn = 1.0 - cr, h = 1e-6;
        std::vector<double> mu;
        metal(cr, sn, &mu);
        EXPECT_EQ(SUBLATTICE_SITES(p, 2), 1.0);
        const double ion[2] = {(metal(cr + h, sn, nullptr) - metal(cr - h, sn, nullptr)) / (2.0 * h),
                               (metal(cr, sn + h, nullptr) - metal(cr, sn - h, nullptr)) / (2.0 * h)};
        for (int32_t i = first; i <= last; ++i) {
            if (SUBLATTICE_MEMBER(i, 2) != 2) continue;
            EXPECT_NEAR(mu[i - first], ion[SUBLATTICE_MEMBER(i, 1) - 1], 1e-6)
                << "end member " << i - first + 1 << " at Cr " << cr;
        }
    }
}

}  // namespace

namespace {

// n G / RT of the first ionic liquid of FeMnCaS-1 at the end-member amounts n
// (Ca+2:S-2, Ca+2:Va, S, Fe+2:S-2, Fe+2:Va, S, Mn+2:S-2, Mn+2:Va, S) as the
// minimiser sees them: fractions n / sum n, G = sum n mu.
double end_member_gibbs(int32_t p, const std::vector<double>& n, std::vector<double>* mu) {
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p);
    double total = 0.0;
    for (double v : n) total += v;
    for (int32_t i = first; i <= last; ++i) MOLE_FRACTION(i) = n[i - first] / total;
    COMPUTE_PHASE_POTENTIALS(p, 3);
    double g = 0.0;
    for (int32_t i = first; i <= last; ++i)
        if (n[i - first] > 0.0) g += n[i - first] * CHEMICAL_POTENTIAL(i);
    if (mu) mu->assign(&CHEMICAL_POTENTIAL(first), &CHEMICAL_POTENTIAL(first) + (last - first + 1));
    return g;
}

}  // namespace

// The neutral S of FeMnCaS-1's ionic liquid is listed once with each cation
// but holds none. Where its copies are not split as the cations are (as the
// minimiser's steps leave them), the cation fractions must still be those of
// the charged end members: counted in, the copy listed with Mn held the Mn
// fraction of a sulfur liquid at 1e-4 while its Mn end members drained, the
// potentials were up to 1.6 RT off the derivatives of the phase's Gibbs
// energy, and Fe 1 Mn 2 S 4 ended without an equilibrium from 575 to 775 K.
// (Every cation here is +2, so G is sum n mu in the end-member amounts.)
TEST(IonicNeutral, ListedWithEachCationItHoldsNone) {
    if (!std::ifstream(test_support::shared_dir + "/data/FeMnCaS-1.dat").good())
        GTEST_SKIP() << "shared data-file FeMnCaS-1.dat is absent";
    ASSERT_EQ(test_support::load_datafile("FeMnCaS-1.dat"), 0);
    int32_t p = 0;
    for (int32_t q = NUM_SOLUTION_PHASES; q >= 1; --q)
        if (MODEL_CODE(q) == " SUBI ") p = q;
    ASSERT_GT(p, 0);
    ASSERT_EQ(PHASE_LAST_BASIC(p) - PHASE_FIRST(p) + 1, 9);
    const double T = 650.0;
    GAS_CONSTANT = 8.31451;
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
    CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
    CURRENT_RT = GAS_CONSTANT * T;
    EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    // A mixed liquid with S split against the cations; a sulfur liquid whose
    // S listed with Mn far exceeds its Mn end members.
    const std::vector<std::vector<double>> states = {
        {0.0, 0.0, 0.0, 0.3, 0.2, 0.2, 0.1, 0.05, 0.15},
        {0.0, 0.0, 0.0, 0.02, 0.004, 0.3, 2e-4, 5e-5, 0.1},
    };
    for (const auto& n : states) {
        std::vector<double> mu;
        const double g = end_member_gibbs(p, n, &mu);
        for (size_t c = 0; c < n.size(); ++c) {
            if (n[c] == 0.0) continue;
            const double h = 1e-5 * n[c];
            std::vector<double> up = n, down = n;
            up[c] += h;
            down[c] -= h;
            const double slope = (end_member_gibbs(p, up, nullptr) - end_member_gibbs(p, down, nullptr)) / (2.0 * h);
            EXPECT_NEAR(mu[c], slope, 1e-5) << "end member " << c + 1 << " of state with S(Mn) " << n[8];
        }
        // Moving S between the cations it is listed with changes nothing.
        std::vector<double> moved = n;
        moved[5] += 0.5 * n[8];
        moved[8] *= 0.5;
        EXPECT_NEAR(end_member_gibbs(p, moved, nullptr), g, 1e-10 * std::fabs(g));
    }
    // A sulfur liquid whose only cation is a trace of Mn: the cation's
    // fraction is exactly 1 (a rounding below it, over a cation site number
    // of 1e-25, put the Mn end members' potentials near 1e10).
    const std::vector<double> trace = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 9.8069e-26, 4.82604e-31, 1.5};
    std::vector<double> mu;
    end_member_gibbs(p, trace, &mu);
    EXPECT_EQ(SITE_FRACTION(MEMBER_SITE(PHASE_FIRST(p) + 6, 1), 1), 1.0);
    for (size_t c = 6; c < 9; ++c) EXPECT_LT(std::fabs(mu[c]), 1e3) << "end member " << c + 1;
}

namespace {

// The first ionic liquid of ZIRC_no_liq_mod2 (cations Cr+3, Fe+2, Nb+2, Ni+2,
// Sn+2, Zr+4; O-2, vacancies and the neutrals NbO2, NbO5/2, O2Sn, each
// neutral listed once per cation) at end-member amounts n whose cation:vacancy
// members hold S cations each (the scale their rows hold). The evaluation
// moves the scale to the state's own Q; the vacancy members are re-expressed
// in that formula (the same cations held) and n G / RT returned.
struct HeldIonLiquid {
    int32_t p = 0;
    bool scaled(int32_t i) const { return SUBLATTICE_MEMBER(i, 2) == SUBI_SPECIAL_MEMBER(p); }
    double gibbs(std::vector<double> n, double S, std::vector<double>* mu) {
        const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p);
        for (int pass = 0; pass < 2; ++pass) {
            double total = 0.0;
            for (double v : n) total += v;
            for (int32_t i = first; i <= last; ++i) MOLE_FRACTION(i) = n[i - first] / total;
            IONIC_STOICHIOMETRY_SCALE(p) = S;
            COMPUTE_PHASE_POTENTIALS(p, 3);
            const double Q = IONIC_STOICHIOMETRY_SCALE(p);
            for (int32_t i = first; i <= last; ++i)
                if (scaled(i)) n[i - first] *= S / Q;
            S = Q;
        }
        double g = 0.0;
        for (int32_t i = first; i <= last; ++i) g += n[i - first] * CHEMICAL_POTENTIAL(i);
        if (mu) mu->assign(&CHEMICAL_POTENTIAL(first), &CHEMICAL_POTENTIAL(first) + (last - first + 1));
        return g;
    }
    // Amount of each system component the end members hold at scale S.
    std::vector<double> held(double S) const {
        std::vector<double> b(NUM_ELEMENTS, 0.0);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i)
            for (int32_t k = 1; k <= NUM_ELEMENTS; ++k)
                b[k - 1] += SPECIES_AMOUNT(i) * STOICHIOMETRY(i, k) * (scaled(i) ? S : 1.0);
        return b;
    }
};

}  // namespace

// Where the cations differ in charge, the end members hold different numbers
// of ions per formula (Cr+3:O-2 two cations, Cr+3:Va Q, O2Sn listed with Cr
// three neutrals), so summed end-member fractions are not the site fractions
// of the ions they hold. Taken as such, the potentials were up to 3 RT off the
// derivatives of the liquid's Gibbs energy, and an evaluation that moves the
// amounts to the fractions changed what the liquid held (mass balance off by
// 1e-8 relative, thousands of damped passes, 701 for Cr 1 Nb 1 O 2 Sn .5).
TEST(IonicHeldIons, MixedChargeLiquidPotentialsAndContent) {
    if (!std::ifstream(test_support::shared_dir + "/data/ZIRC_no_liq_mod2.dat").good())
        GTEST_SKIP() << "shared data-file ZIRC_no_liq_mod2.dat is absent";
    ASSERT_EQ(test_support::load_datafile("ZIRC_no_liq_mod2.dat"), 0);
    HeldIonLiquid liq;
    for (int32_t q = NUM_SOLUTION_PHASES; q >= 1; --q)
        if (MODEL_CODE(q) == " SUBI ") liq.p = q;
    ASSERT_GT(liq.p, 0);
    const int32_t first = PHASE_FIRST(liq.p), members = PHASE_LAST_BASIC(liq.p) - first + 1;
    ASSERT_EQ(members, 30);
    const double T = 1600.0;
    GAS_CONSTANT = 8.31451;
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
    CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
    CURRENT_RT = GAS_CONSTANT * T;
    EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    // Five members per cation: cation:O-2, cation:Va, NbO2, NbO5/2, O2Sn.
    // Every member present, split unlike any product of site fractions; a
    // metallic Cr-Sn liquid with O2Sn listed with both (its state at the
    // equilibrium of Cr 1 Nb 1 O 2 Sn .5 at 1600 K).
    std::vector<double> mixed(members), metal(members, 0.0);
    for (int i = 0; i < members; ++i) mixed[i] = 0.01 + 0.1 * ((i * 7) % 11) / 11.0;
    metal[1] = 0.241271;
    metal[4] = 0.052876;
    metal[21] = 0.109177;
    metal[24] = 0.0239268;
    for (const auto* n : {&mixed, &metal}) {
        // The scale the rows hold at this state: settled by evaluations.
        double S = 1.0;
        std::vector<double> mu;
        for (int k = 0; k < 4; ++k) {
            liq.gibbs(*n, S, nullptr);
            S = IONIC_STOICHIOMETRY_SCALE(liq.p);
        }
        liq.gibbs(*n, S, &mu);
        for (int c = 0; c < members; ++c) {
            if ((*n)[c] == 0.0) continue;
            const double h = 1e-6 * (*n)[c];
            std::vector<double> up = *n, down = *n;
            up[c] += h;
            down[c] -= h;
            const double slope = (liq.gibbs(up, S, nullptr) - liq.gibbs(down, S, nullptr)) / (2.0 * h);
            EXPECT_NEAR(mu[c], slope, 2e-5 * std::max(1.0, std::fabs(slope))) << "end member " << c + 1;
        }
        // The amounts that follow the fractions hold what the members held.
        double total = 0.0;
        for (int c = 0; c < members; ++c) {
            SPECIES_AMOUNT(first + c) = 3.0 * (*n)[c];
            total += 3.0 * (*n)[c];
        }
        for (int c = 0; c < members; ++c) MOLE_FRACTION(first + c) = SPECIES_AMOUNT(first + c) / total;
        PHASE_AMOUNT(liq.p) = total;
        IONIC_STOICHIOMETRY_SCALE(liq.p) = S;
        const std::vector<double> before = liq.held(S);
        COMPUTE_PHASE_POTENTIALS(liq.p, 4);
        const std::vector<double> after = liq.held(IONIC_STOICHIOMETRY_SCALE(liq.p));
        for (int k = 0; k < NUM_ELEMENTS; ++k)
            EXPECT_NEAR(after[k], before[k], 1e-12 * total) << "component " << k + 1;
    }
}
