// Aqueous activity models checked against the published formulas evaluated
// here, against tabulated NaCl data, and for thermodynamic consistency of the
// solute potentials with the solvent activity.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "models/aqueous.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

constexpr double water_per_kg = 55.508435061792;
constexpr double a_phi_25c = 0.3915;  // osmotic Debye-Hueckel slope of water at 25 C

struct Term {
    int code;      // kind
    int i, j, k;   // positions in the phase; k the third member or the sub-type
    double value;  // parameter / RT
    double alpha = 0.0;
};

// One aqueous phase: the solvent, then solutes of the given charges.
void set_phase(const char* code, const std::vector<double>& charges, const std::vector<Term>& terms,
               double a_phi = a_phi_25c) {
    int32_t err = 0;
    TQAHS(&err);
    ASSERT_EQ(err, 0);
    const int n = static_cast<int>(charges.size()) + 1;
    NUM_SOLUTION_PHASES = 1;
    PHASE_OFFSET(1) = 0;
    PHASE_FIRST(1) = 1;
    PHASE_LAST_BASIC(1) = n;
    PHASE_NPCON(1) = n;
    MODEL_CODE(1) = code;
    SOLVENT_MOLES_PER_KG(1) = water_per_kg;
    DEBYE_HUCKEL_SLOPE = a_phi;
    const double defaults[4] = {2.0, 1.4, 50.0, 12.0};
    for (int k = 1; k <= 4; ++k) PITZER_ALPHA(k) = defaults[k - 1];
    CONSTITUENT_CHARGE(1) = 0.0;
    CHARGE_MAGNITUDE(1) = 0.0;
    CHARGE_SQUARE(1) = 0.0;
    for (int c = 2; c <= n; ++c) {
        const double z = charges[c - 2];
        CONSTITUENT_CHARGE(c) = z;
        CHARGE_MAGNITUDE(c) = std::fabs(z);
        CHARGE_SQUARE(c) = z * z;
    }
    EXCESS_FIRST(1) = 1;
    EXCESS_LAST(1) = static_cast<int32_t>(terms.size());
    for (std::size_t t = 1; t <= terms.size(); ++t) {
        const Term& x = terms[t - 1];
        EXCESS_TERM_CODE(t) = x.code;
        EXCESS_TERM_INDICES(t, 1) = x.i;
        EXCESS_TERM_INDICES(t, 2) = x.j;
        EXCESS_TERM_INDICES(t, 3) = x.k;
        EXCESS_TERM_VALUE(t) = x.value;
        EXCESS_TERM_EXTRA(t) = x.alpha;
    }
}

// Sets the fractions from solute molalities (1 kg of solvent) and evaluates.
void evaluate_molalities(const std::vector<double>& m) {
    double total = water_per_kg;
    for (double v : m) total += v;
    MOLE_FRACTION(1) = water_per_kg / total;
    for (std::size_t c = 0; c < m.size(); ++c) MOLE_FRACTION(c + 2) = m[c] / total;
    for (int k = 1; k <= PHASE_LAST_BASIC(1); ++k) CHEMICAL_POTENTIAL(k) = 0.0;
    COMPUTE_AQUEOUS_EXCESS(1);
}

// ln(gamma) of solute c (position in the phase) on the molality scale.
double ln_gamma(int c) { return CHEMICAL_POTENTIAL(c) - std::log(MOLALITY_FACTOR(1)); }

// Pitzer's equations for a single 1:1 salt, written out independently.
void pitzer_one_one(double m, double a, double b0, double b1, double cphi, double& ln_gpm,
                    double& phi) {
    const double s = std::sqrt(m), b = 1.2, x = 2.0 * s;
    const double g = 2.0 * (1.0 - (1.0 + x) * std::exp(-x)) / (x * x);
    ln_gpm = -a * (s / (1.0 + b * s) + 2.0 / b * std::log(1.0 + b * s)) + m * (2.0 * b0 + b1 * (g + std::exp(-x))) +
             1.5 * m * m * cphi;
    phi = 1.0 - a * s / (1.0 + b * s) + m * (b0 + b1 * std::exp(-x)) + m * m * cphi;
}

// NaCl at 25 C (Pitzer and Mayorga): beta0, beta1 (sub-types 0, 1) and C-phi.
const double nacl_b0 = 0.0765, nacl_b1 = 0.2664, nacl_cphi = 0.00127;
std::vector<Term> nacl_terms() {
    return {{2, 2, 3, 0, nacl_b0}, {2, 2, 3, 1, nacl_b1, 2.0}, {2, 2, 3, 3, nacl_cphi}};
}

}  // namespace

TEST(AqueousModels, PitzerNaClMatchesFormulaAndTables) {
    // m, tabulated mean activity coefficient and osmotic coefficient at 25 C.
    const struct {
        double m, gamma, phi;
    } table[] = {{0.1, 0.778, 0.932}, {0.5, 0.681, 0.921}, {1.0, 0.657, 0.936},
                 {2.0, 0.668, 0.983}, {4.0, 0.783, 1.116}, {6.0, 0.986, 1.271}};
    for (const char* code : {" PIMZ ", " PIWZ ", " PICZ "}) {
        set_phase(code, {1.0, -1.0}, nacl_terms());
        for (const auto& row : table) {
            SCOPED_TRACE(std::string(code) + " m=" + std::to_string(row.m));
            evaluate_molalities({row.m, row.m});
            double ln_gpm, phi;
            pitzer_one_one(row.m, a_phi_25c, nacl_b0, nacl_b1, nacl_cphi, ln_gpm, phi);
            const double mean = (ln_gamma(2) + ln_gamma(3)) / 2.0;
            EXPECT_NEAR(mean, ln_gpm, 1e-12);
            EXPECT_NEAR(OSMOTIC_COEFFICIENT(1), phi, 1e-12);
            EXPECT_NEAR(std::exp(mean), row.gamma, 0.004);
            EXPECT_NEAR(phi, row.phi, 0.004);
            EXPECT_NEAR(IONIC_STRENGTH(1), row.m, 1e-12);
            EXPECT_NEAR(TOTAL_MOLALITY(1), 2.0 * row.m, 1e-12);
            EXPECT_NEAR(EXCESS_FRACTION(2), row.m, 1e-12);
            // ln a(w) = -sum(m phi) / 55.51 once the ideal term is added.
            EXPECT_NEAR(CHEMICAL_POTENTIAL(1) + std::log(MOLE_FRACTION(1)),
                        -2.0 * row.m * phi / water_per_kg, 1e-12);
        }
    }
}

TEST(AqueousModels, DebyeHueckelLimitingLawAtLowIonicStrength) {
    // A 2:1 salt at I = 3e-6: ln(gamma_i) -> -3 A z_i^2 sqrt(I) and
    // phi -> 1 - A * 2I * sqrt(I) / M; the models differ from the limiting
    // law by terms of relative order sqrt(I).
    const double m = 1e-6;
    const double ionic = 0.5 * (4.0 * m + 2.0 * m);
    for (const char* code : {" IDDZ ", " HTDZ ", " SITZ ", " PIMZ ", " PIWZ ", " HTWZ "}) {
        SCOPED_TRACE(code);
        set_phase(code, {2.0, -1.0}, {});
        evaluate_molalities({m, 2.0 * m});
        const double s = std::sqrt(ionic);
        EXPECT_NEAR(ln_gamma(2), -3.0 * a_phi_25c * 4.0 * s, 3e-3 * 12.0 * a_phi_25c * s);
        EXPECT_NEAR(ln_gamma(3), -3.0 * a_phi_25c * s, 3e-3 * 3.0 * a_phi_25c * s);
        const double phi = 1.0 - a_phi_25c * 2.0 * ionic * s / (3.0 * m);
        EXPECT_NEAR(OSMOTIC_COEFFICIENT(1), phi, 1e-2 * (1.0 - phi));
    }
}

TEST(AqueousModels, SoluteAndSolventPotentialsAreConsistent) {
    // Na+ K+ Mg+2 Cl- SO4-2 and a neutral solute. G/RT = sum n_k mu_k (with
    // the ideal ln x terms) must have the routine's potentials as its partial
    // derivatives, for every model.
    const std::vector<double> charges = {1.0, 1.0, 2.0, -1.0, -2.0, 0.0};
    std::vector<Term> pitzer = {
        {2, 2, 5, 0, 0.0765},  {2, 2, 5, 1, 0.2664, 2.0}, {2, 2, 5, 3, 0.00127},
        {2, 4, 6, 0, 0.2210},  {2, 4, 6, 1, 3.343, 1.4},  {2, 4, 6, 2, -37.23, 12.0},
        {2, 4, 6, 3, 0.025},   {2, 2, 4, 0, 0.07},        {2, 5, 6, 0, 0.02},
        {3, 2, 4, 5, -0.012},  {2, 7, 2, 0, 0.1},         {2, 3, 6, 2, -0.5, 50.0}};
    std::vector<Term> sit = {{2, 2, 5, 0, 0.03}, {2, 4, 5, 0, 0.19}, {2, 3, 6, 0, -0.06}};
    const std::vector<double> m0 = {0.8, 0.3, 0.5, 1.4, 0.6, 0.2};
    struct Case {
        const char* code;
        std::vector<Term> terms;
    };
    const Case cases[] = {{" PIMZ ", pitzer}, {" PICZ ", pitzer}, {" PIWZ ", pitzer}, {" HTWZ ", pitzer},
                          {" SITZ ", sit},    {" IDDZ ", {}},     {" HTDZ ", {}},     {" IDWZ ", {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        set_phase(c.code, charges, c.terms);
        const int n = 7;
        std::vector<double> amounts = {water_per_kg};
        for (double v : m0) amounts.push_back(v);
        auto gibbs = [&](const std::vector<double>& nk, std::vector<double>* mu) {
            double total = 0.0;
            for (double v : nk) total += v;
            for (int k = 1; k <= n; ++k) {
                MOLE_FRACTION(k) = nk[k - 1] / total;
                CHEMICAL_POTENTIAL(k) = 0.0;
            }
            COMPUTE_AQUEOUS_EXCESS(1);
            double g = 0.0;
            for (int k = 1; k <= n; ++k) {
                const double muk = CHEMICAL_POTENTIAL(k) + std::log(MOLE_FRACTION(k));
                if (mu) (*mu)[k - 1] = muk;
                g += nk[k - 1] * muk;
            }
            return g;
        };
        std::vector<double> mu(n);
        gibbs(amounts, &mu);
        for (int k = 0; k < n; ++k) {
            const double h = 1e-5 * amounts[k];
            std::vector<double> up = amounts, down = amounts;
            up[k] += h;
            down[k] -= h;
            const double derivative = (gibbs(up, nullptr) - gibbs(down, nullptr)) / (2.0 * h);
            EXPECT_NEAR(derivative, mu[k], 1e-6 * (1.0 + std::fabs(mu[k]))) << "constituent " << k + 1;
        }
    }
}

TEST(AqueousModels, MixingIntegralAgreesWithQuadrature) {
    // J(x) = (1/x) * integral over y of (1 + q + q^2/2 - e^q) y^2, q = -(x/y) e^-y.
    auto quadrature = [](double x) {
        const int steps = 200000;
        const double top = 60.0, h = top / steps;
        double sum = 0.0;
        for (int k = 1; k <= steps; ++k) {
            const double y = (k - 0.5) * h;
            const double q = -(x / y) * std::exp(-y);
            sum += (1.0 + q + q * q / 2.0 - std::exp(q)) * y * y;
        }
        return sum * h / x;
    };
    for (double x : {0.01, 0.2, 0.9, 1.0, 1.1, 3.0, 10.0, 50.0}) {
        SCOPED_TRACE(x);
        double j, dj, jp, djp, jm, djm;
        pitzer_mixing_integral(x, j, dj);
        EXPECT_NEAR(j, quadrature(x), 2e-6 * (1.0 + j));
        const double h = 1e-5 * x;
        pitzer_mixing_integral(x + h, jp, djp);
        pitzer_mixing_integral(x - h, jm, djm);
        EXPECT_NEAR(dj, (jp - jm) / (2.0 * h), 1e-6 * (1.0 + std::fabs(dj)));
    }
}

TEST(AqueousModels, MixingOnlyForUnequalLikeCharges) {
    // Na+ K+ Cl-: equal charges, no mixing term, so PIMZ equals PIWZ.
    // Na+ Mg+2 Cl-: PIMZ differs from PIWZ by the mixing term.
    const std::vector<Term> none;
    for (double z2 : {1.0, 2.0}) {
        SCOPED_TRACE(z2);
        const std::vector<double> m = {0.5, 0.4, 0.5 + 0.4 * z2};
        set_phase(" PIWZ ", {1.0, z2, -1.0}, none);
        evaluate_molalities(m);
        std::vector<double> plain;
        for (int k = 1; k <= 4; ++k) plain.push_back(CHEMICAL_POTENTIAL(k));
        const double plain_phi = OSMOTIC_COEFFICIENT(1);
        set_phase(" PIMZ ", {1.0, z2, -1.0}, none);
        evaluate_molalities(m);
        if (z2 == 1.0) {
            for (int k = 1; k <= 4; ++k) EXPECT_NEAR(CHEMICAL_POTENTIAL(k), plain[k - 1], 1e-14);
            EXPECT_NEAR(OSMOTIC_COEFFICIENT(1), plain_phi, 1e-14);
        } else {
            EXPECT_GT(std::fabs(CHEMICAL_POTENTIAL(2) - plain[1]), 1e-4);
            EXPECT_GT(std::fabs(CHEMICAL_POTENTIAL(3) - plain[2]), 1e-4);
        }
    }
}

TEST(AqueousModels, AlphaSelection) {
    // Beta2 between a univalent and a divalent ion: PIWZ takes 50.0 from the
    // defaults, PIMZ the term's own alpha.
    const double m = 0.3, p2 = -0.8;
    const double ionic = 0.5 * (m * 1.0 + m * 4.0);
    for (const auto& [code, own_alpha, expected] :
         {std::tuple{" PIWZ ", 7.0, 50.0}, std::tuple{" PIMZ ", 7.0, 7.0}}) {
        SCOPED_TRACE(code);
        set_phase(code, {1.0, -2.0, 0.0}, {});
        evaluate_molalities({m, m, 0.0});
        const double base = CHEMICAL_POTENTIAL(2);
        set_phase(code, {1.0, -2.0, 0.0}, {{2, 2, 3, 2, p2, own_alpha}});
        evaluate_molalities({m, m, 0.0});
        const double y = expected * std::sqrt(ionic);
        const double g = 4.0 * (1.0 - (1.0 + y) * std::exp(-y)) / (y * y);
        const double gprime = 2.0 * std::exp(-y) - g;  // enters ln(gamma) through D
        EXPECT_NEAR(CHEMICAL_POTENTIAL(2) - base, p2 * m * g + gprime * p2 * m * m / (2.0 * ionic), 1e-12);
    }
}

TEST(AqueousModels, Limits) {
    // Only the solvent: nothing dissolved.
    set_phase(" PIMZ ", {1.0, -1.0}, nacl_terms());
    evaluate_molalities({0.0, 0.0});
    EXPECT_EQ(TOTAL_MOLALITY(1), 0.0);
    EXPECT_EQ(IONIC_STRENGTH(1), 0.0);
    EXPECT_EQ(OSMOTIC_COEFFICIENT(1), 0.0);
    EXPECT_EQ(CHEMICAL_POTENTIAL(1), 0.0);
    EXPECT_EQ(CHEMICAL_POTENTIAL(2), 0.0);  // absent solutes get nothing
    EXPECT_DOUBLE_EQ(MOLALITY_FACTOR(1), water_per_kg);

    // Neutral solutes only: the ideal molality scale, phi = 1.
    for (const char* code : {" IDDZ ", " SITZ ", " PIMZ ", " HTWZ "}) {
        SCOPED_TRACE(code);
        set_phase(code, {0.0, 0.0}, {});
        evaluate_molalities({0.2, 0.1});
        EXPECT_NEAR(ln_gamma(2), 0.0, 1e-15);
        EXPECT_NEAR(OSMOTIC_COEFFICIENT(1), 1.0, 1e-15);
        EXPECT_NEAR(CHEMICAL_POTENTIAL(1) + std::log(MOLE_FRACTION(1)), -0.3 / water_per_kg, 1e-15);
    }

    // A neutral-solute parameter still acts without ions present.
    set_phase(" PIMZ ", {0.0, 0.0}, {{2, 2, 3, 0, 0.05}});
    evaluate_molalities({0.2, 0.1});
    EXPECT_NEAR(ln_gamma(2), 2.0 * 0.05 * 0.1, 1e-14);
    EXPECT_NEAR(OSMOTIC_COEFFICIENT(1), 1.0 + 2.0 * 0.05 * 0.02 / 0.3, 1e-14);

    // No solvent: the molality factor is the solvent's moles per kg and the
    // solvent's potential is left as it was.
    set_phase(" IDDZ ", {1.0, -1.0}, {});
    MOLE_FRACTION(1) = 0.0;
    MOLE_FRACTION(2) = MOLE_FRACTION(3) = 0.5;
    CHEMICAL_POTENTIAL(1) = 7.0;
    CHEMICAL_POTENTIAL(2) = CHEMICAL_POTENTIAL(3) = 0.0;
    COMPUTE_AQUEOUS_EXCESS(1);
    EXPECT_EQ(CHEMICAL_POTENTIAL(1), 7.0);
    EXPECT_DOUBLE_EQ(MOLALITY_FACTOR(1), water_per_kg);
    EXPECT_TRUE(std::isfinite(CHEMICAL_POTENTIAL(2)));

    // A single ion (no counter-ion): finite Debye-Hueckel terms.
    set_phase(" PIMZ ", {2.0, -1.0}, {});
    evaluate_molalities({0.1, 0.0});
    EXPECT_NEAR(IONIC_STRENGTH(1), 0.2, 1e-14);
    EXPECT_LT(ln_gamma(2), 0.0);
    EXPECT_EQ(CHEMICAL_POTENTIAL(3), 0.0);
}

TEST(AqueousModels, UserCodesGetOnlyMolalities) {
    set_phase(" USXZ ", {1.0, -1.0}, {});
    evaluate_molalities({0.5, 0.5});
    EXPECT_NEAR(EXCESS_FRACTION(2), 0.5, 1e-13);
    EXPECT_NEAR(IONIC_STRENGTH(1), 0.5, 1e-13);
    EXPECT_EQ(CHEMICAL_POTENTIAL(1), 0.0);
    EXPECT_EQ(CHEMICAL_POTENTIAL(2), 0.0);
}

TEST(AqueousModels, ThirdVirialTermOfLikeSignedPairIsIgnored) {
    set_phase(" PIWZ ", {1.0, 2.0, -1.0}, {});
    evaluate_molalities({0.2, 0.2, 0.6});
    const double before = CHEMICAL_POTENTIAL(2);
    set_phase(" PIWZ ", {1.0, 2.0, -1.0}, {{2, 2, 3, 3, 0.1}});
    evaluate_molalities({0.2, 0.2, 0.6});
    EXPECT_EQ(CHEMICAL_POTENTIAL(2), before);
}
