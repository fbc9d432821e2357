// Magnetic contribution against the published Inden-Hillert-Jarl formula
// evaluated here, for single species and for phases whose Tc and beta depend
// on composition (mole fractions, and site fractions of a two-sublattice
// phase); partials against finite differences of the total. The two term
// kernels that the sublattice terms use are checked on their own.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "engine_state.hpp"
#include "models/models.hpp"
#include "properties/standard_state.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

constexpr double R = 8.31451;

// g(tau) as published, with A = 518/1125 + 11692/15975 (1/p - 1).
double published_g(double tau, double p) {
    const double A = 518.0 / 1125.0 + 11692.0 / 15975.0 * (1.0 / p - 1.0);
    if (tau < 1.0)
        return 1.0 - (79.0 / (140.0 * p * tau) +
                      474.0 / 497.0 * (1.0 / p - 1.0) *
                          (std::pow(tau, 3) / 6.0 + std::pow(tau, 9) / 135.0 + std::pow(tau, 15) / 600.0)) /
                         A;
    return -(std::pow(tau, -5) / 10.0 + std::pow(tau, -15) / 315.0 + std::pow(tau, -25) / 1500.0) / A;
}

// G/RT of the magnetic term for a given Tc and beta (negative values already
// turned positive).
double published_g_over_rt(double tc, double beta, double p, double T) {
    if (tc <= 1e-25) return 0.0;
    return std::log(beta + 1.0) * published_g(T / tc, p);
}

void set_state(double T) {
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
    CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
    GAS_CONSTANT = R;
    CURRENT_RT = R * T;
}

void reset_area() {
    int32_t err = 0;
    TQAHS(&err);
    GAS_CONSTANT = R;
    NUM_SOLUTION_PHASES = 2;
    for (int p = 1; p <= 3; ++p)
        for (int c = 1; c <= 5; ++c) PHASE_FLAGS(p, c) = 0;
    for (int i = 1; i <= 20; ++i) {
        CONSTITUENT_DATA(i, 1) = CONSTITUENT_DATA(i, 2) = 0.0;
        MAGNETIC_STRUCTURE(i, 1) = 0.4;
        MAGNETIC_STRUCTURE(i, 2) = 1.0;
        MOLE_FRACTION(i) = 0.0;
        SPECIES_MODEL_FLAGS(i) = -1;
    }
}

}  // namespace

// Species mode: G/RT against the published formula on both branches; the
// structure and sign factors of a basic constituent of a solution phase come
// from the phase's first constituent, those of any other species from its
// own row; the zero cases.
TEST(MagneticSpecies, PublishedFormula) {
    struct Case {
        double tc, beta, T;
        bool basic;          // species 2 a basic constituent of phase 1
        double expected_tc;  // Tc after the sign rule
    };
    const std::vector<Case> cases = {
        {1043.0, 2.22, 300.0, false, 1043.0},  {1043.0, 2.22, 1042.0, false, 1043.0},
        {1043.0, 2.22, 1043.0, false, 1043.0}, {1043.0, 2.22, 1044.0, false, 1043.0},
        {1043.0, 2.22, 3000.0, false, 1043.0}, {-1200.0, 1.5, 350.0, true, 400.0},
        {-1200.0, 1.5, 900.0, true, 400.0},    {-1200.0, 1.5, 900.0, false, 1200.0},
        {1043.0, 2.22, 700.0, true, 1043.0},   {0.0, 2.0, 500.0, true, 0.0},
        {800.0, 0.0, 500.0, true, 800.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "Tc " << c.tc << " T " << c.T << (c.basic ? " basic" : ""));
        reset_area();
        PHASE_FIRST(1) = 1;
        PHASE_LAST_BASIC(1) = c.basic ? 2 : 1;
        MAGNETIC_STRUCTURE(1, 1) = 0.28;
        MAGNETIC_STRUCTURE(1, 2) = 1.0 / 3.0;
        MAGNETIC_STRUCTURE(2, 1) = 0.4;
        MAGNETIC_STRUCTURE(2, 2) = 1.0;
        CONSTITUENT_DATA(2, 1) = c.tc;
        CONSTITUENT_DATA(2, 2) = c.beta;
        set_state(c.T);
        ADD_MAGNETIC_CONTRIBUTION(1, -2);
        const double p = c.basic ? 0.28 : 0.4;
        EXPECT_NEAR(PHASE_PROPERTY_WORK(4), published_g_over_rt(c.expected_tc, c.beta, p, c.T), 1e-12);
        if (c.tc == 0.0 || c.beta == 0.0) {
            for (int k = 1; k <= 4; ++k) EXPECT_EQ(PHASE_PROPERTY_WORK(k), 0.0);
        }
    }
}

namespace {

// Phase 2, no sublattices, constituents 1..3 with a binary and a ternary
// magnetic term (" RKMPM").
struct PlainPhase {
    std::array<double, 4> tc{}, beta{};
    std::array<double, 2> bin_tc{}, bin_beta{};
    std::array<double, 3> ter_tc{}, ter_beta{};
    double f = 1.0, p = 0.28;

    void install() const {
        reset_area();
        MODEL_CODE(2) = " RKMPM";
        PHASE_FLAGS(2, 1) = -2;
        PHASE_FIRST(2) = 1;
        PHASE_LAST(2) = PHASE_LAST_BASIC(2) = PHASE_END(2) = 3;
        PHASE_OFFSET(2) = 0;
        for (int i = 1; i <= 3; ++i) {
            CONSTITUENT_DATA(i, 1) = tc[i];
            CONSTITUENT_DATA(i, 2) = beta[i];
        }
        MAGNETIC_STRUCTURE(1, 1) = p;
        MAGNETIC_STRUCTURE(1, 2) = f;
        MAG_FIRST(2) = 1;
        MAG_LAST(2) = 5;
        MAG_TERM_CODE(1) = 2;
        MAG_TERM_INDICES(1, 1) = 1;
        MAG_TERM_INDICES(1, 2) = 2;
        MAG_TERM_INDICES(1, 3) = 2;
        MAG_TERM_CODE(3) = 3;
        MAG_TERM_INDICES(3, 1) = 1;
        MAG_TERM_INDICES(3, 2) = 2;
        MAG_TERM_INDICES(3, 3) = 3;
        MAG_TERM_INDICES(3, 4) = 3;
        for (int r = 0; r < 2; ++r) {
            MAG_COEFF_TC(1 + r) = bin_tc[r];
            MAG_COEFF_BETA(1 + r) = bin_beta[r];
        }
        for (int r = 0; r < 3; ++r) {
            MAG_COEFF_TC(3 + r) = ter_tc[r];
            MAG_COEFF_BETA(3 + r) = ter_beta[r];
        }
    }

    // Tc or beta of the composition x (unconstrained extension).
    double value(const std::array<double, 4>& x, bool of_tc) const {
        const auto& v = of_tc ? tc : beta;
        const auto& b = of_tc ? bin_tc : bin_beta;
        const auto& t = of_tc ? ter_tc : ter_beta;
        double s = x[1] * v[1] + x[2] * v[2] + x[3] * v[3];
        s += x[1] * x[2] * (b[0] + b[1] * (x[1] - x[2]));
        const double m = (t[0] + t[1] + t[2]) / 3.0;
        s += x[1] * x[2] * x[3] * (m + (t[0] - m) * x[1] + (t[1] - m) * x[2] + (t[2] - m) * x[3]);
        return s;
    }

    // Magnetic G/RT of one mole at composition x and temperature T.
    double g_over_rt(const std::array<double, 4>& x, double T) const {
        double t = value(x, true), b = value(x, false);
        if (t < 0.0) t = -f * t;
        if (b < 0.0) b = -f * b;
        return published_g_over_rt(t, b, p, T);
    }
};

}  // namespace

// Phase mode without sublattices: the total, the partials (finite
// differences of n G in the amounts) and the H, S, Cp of the phase
// (temperature derivatives of the total), for a ferromagnetic and an
// antiferromagnetic composition.
TEST(MagneticPhase, MoleFractionTermsAndPartials) {
    PlainPhase ferro;
    ferro.tc = {0, 1043.0, -8.0, 0.0};
    ferro.beta = {0, 2.22, 0.27, 0.0};
    ferro.bin_tc = {-200.0, 150.0};
    ferro.bin_beta = {0.5, -0.1};
    ferro.ter_tc = {100.0, -50.0, 30.0};
    ferro.ter_beta = {0.1, 0.2, 0.0};
    PlainPhase anti = ferro;
    anti.tc = {0, -600.0, -300.0, 0.0};
    anti.beta = {0, -1.5, 0.27, 0.0};
    anti.f = 1.0 / 3.0;

    struct Case {
        const char* name;
        const PlainPhase* phase;
        std::array<double, 4> x;
        double T;
    };
    const std::vector<Case> cases = {
        {"ferro, below Tc", &ferro, {0, 0.5, 0.3, 0.2}, 300.0},
        {"ferro, above Tc", &ferro, {0, 0.5, 0.3, 0.2}, 900.0},
        {"antiferro", &anti, {0, 0.5, 0.3, 0.2}, 150.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PlainPhase& ph = *c.phase;
        ph.install();
        for (int i = 1; i <= 3; ++i) MOLE_FRACTION(i) = c.x[i];
        set_state(c.T);
        ADD_MAGNETIC_CONTRIBUTION(2, 2);
        const double G = ph.g_over_rt(c.x, c.T);
        ASSERT_NE(G, 0.0);
        EXPECT_NEAR(PHASE_TOTAL_WORK, G, 1e-12 * std::fabs(G));
        if (ph.value(c.x, true) < 0.0) {
            EXPECT_LT(PHASE_TC(2), 0.0);
            EXPECT_NEAR(PHASE_TC(2), ph.f * ph.value(c.x, true), 1e-9);
        }
        // Partials: d(N G)/dn_i at N = 1.
        for (int i = 1; i <= 3; ++i) {
            auto total = [&](double dn) {
                std::array<double, 4> n = c.x;
                n[i] += dn;
                const double N = n[1] + n[2] + n[3];
                std::array<double, 4> x = {0, n[1] / N, n[2] / N, n[3] / N};
                return N * ph.g_over_rt(x, c.T);
            };
            const double h = 1e-6;
            EXPECT_NEAR(CHEMICAL_POTENTIAL(i), (total(h) - total(-h)) / (2 * h), 1e-7) << "constituent " << i;
        }

        // The full phase mode adds G, H, S, Cp; the phase values are the
        // temperature derivatives of the total and the partials sum to them.
        for (int col = 1; col <= 5; ++col) {
            PHASE_PROPERTY(2, col) = 0.0;
            for (int i = 1; i <= 3; ++i) SPECIES_PROPERTY(i, col) = 0.0;
        }
        ADD_MAGNETIC_CONTRIBUTION(2, 1);
        const double T = c.T, h = 1e-3;
        auto G_J = [&](double t) { return R * t * ph.g_over_rt(c.x, t); };
        const double S = -(G_J(T + h) - G_J(T - h)) / (2 * h);
        const double Cp = -T * (G_J(T + 0.05) - 2 * G_J(T) + G_J(T - 0.05)) / (0.05 * 0.05);
        const double RT = R * T;
        EXPECT_NEAR(RT * PHASE_PROPERTY(2, 4), G_J(T), 1e-9 * std::fabs(G_J(T)));
        EXPECT_NEAR(RT * PHASE_PROPERTY(2, 3), S, 1e-6 * (1.0 + std::fabs(S)));
        EXPECT_NEAR(RT * PHASE_PROPERTY(2, 2), G_J(T) + T * S, 1e-5 * (1.0 + std::fabs(G_J(T))));
        EXPECT_NEAR(RT * PHASE_PROPERTY(2, 1), Cp, 1e-4 * (1.0 + std::fabs(Cp)));
        for (int col = 1; col <= 4; ++col) {
            double sum = 0.0;
            for (int i = 1; i <= 3; ++i) sum += c.x[i] * SPECIES_PROPERTY(i, col);
            EXPECT_NEAR(sum, PHASE_PROPERTY(2, col), 1e-10 * (1.0 + std::fabs(PHASE_PROPERTY(2, col))))
                << "column " << col;
        }
    }
}

namespace {

// Phase 1 " SUBLM" with (A,B)(C,D): end-members AC, AD, BC, BD = species
// 1..4; a binary term on sublattice 1 (kind 3, with C on sublattice 2) and a
// reciprocal term (kind 5).
struct SublatticePhase {
    std::array<double, 5> tc{}, beta{};
    std::array<double, 2> bin_tc{}, bin_beta{};
    double rec_tc = 0.0, rec_beta = 0.0, f = 1.0, p = 0.4;

    static constexpr int member[5][3] = {{0, 0, 0}, {0, 1, 1}, {0, 1, 2}, {0, 2, 1}, {0, 2, 2}};

    void install(const std::array<double, 5>& y) const {  // y: yA, yB, yC, yD
        reset_area();
        MODEL_CODE(1) = " SUBLM";
        PHASE_FLAGS(1, 1) = 2;
        PHASE_FLAGS(1, 4) = -1;
        PHASE_FIRST(1) = 1;
        PHASE_LAST(1) = PHASE_LAST_BASIC(1) = PHASE_END(1) = 4;
        PHASE_OFFSET(1) = 0;
        NUM_SUBLATTICES(1) = 2;
        SITE_LAST(1, 1) = SITE_LAST(1, 2) = 2;
        for (int i = 1; i <= 4; ++i) {
            for (int s = 1; s <= 2; ++s) {
                SUBLATTICE_MEMBER(i, s) = member[i][s];
                MEMBER_SITE(i, s) = member[i][s];
            }
            CONSTITUENT_DATA(i, 1) = tc[i];
            CONSTITUENT_DATA(i, 2) = beta[i];
            MOLE_FRACTION(i) = y[member[i][1]] * y[2 + member[i][2]];
        }
        SITE_FRACTION(1, 1) = y[1];
        SITE_FRACTION(2, 1) = y[2];
        SITE_FRACTION(1, 2) = y[3];
        SITE_FRACTION(2, 2) = y[4];
        MAGNETIC_STRUCTURE(1, 1) = p;
        MAGNETIC_STRUCTURE(1, 2) = f;
        MAG_FIRST(1) = 1;
        MAG_LAST(1) = 3;
        // Term 1: A, B on sublattice 1, C on sublattice 2; two rows.
        MAG_TERM_CODE(1) = 3;
        MAG_TERM_INDICES(1, 4) = 2;
        MAG_TERM_SUBLATTICE(1, 1) = 3;
        const int site1[3] = {1, 2, 1}, sub1[3] = {1, 1, 2};
        for (int q = 0; q < 3; ++q) {
            MAG_TERM_SITE(1, q + 2) = site1[q];
            MAG_TERM_SUBLATTICE(1, q + 2) = sub1[q];
        }
        MAG_COEFF_TC(1) = bin_tc[0];
        MAG_COEFF_TC(2) = bin_tc[1];
        MAG_COEFF_BETA(1) = bin_beta[0];
        MAG_COEFF_BETA(2) = bin_beta[1];
        // Term 3: A, B : C, D; one row.
        MAG_TERM_CODE(3) = 4;
        MAG_TERM_INDICES(3, 5) = 1;
        MAG_TERM_SUBLATTICE(3, 1) = 5;
        const int site3[4] = {1, 2, 1, 2}, sub3[4] = {1, 1, 2, 2};
        for (int q = 0; q < 4; ++q) {
            MAG_TERM_SITE(3, q + 2) = site3[q];
            MAG_TERM_SUBLATTICE(3, q + 2) = sub3[q];
        }
        MAG_COEFF_TC(3) = rec_tc;
        MAG_COEFF_BETA(3) = rec_beta;
    }

    double value(const std::array<double, 5>& y, bool of_tc) const {
        const auto& v = of_tc ? tc : beta;
        double s = 0.0;
        for (int i = 1; i <= 4; ++i) s += v[i] * y[member[i][1]] * y[2 + member[i][2]];
        const auto& b = of_tc ? bin_tc : bin_beta;
        s += y[1] * y[2] * y[3] * (b[0] + b[1] * (y[1] - y[2]));
        s += y[1] * y[2] * y[3] * y[4] * (of_tc ? rec_tc : rec_beta);
        return s;
    }

    double g_over_rt(const std::array<double, 5>& y, double T) const {
        double t = value(y, true), b = value(y, false);
        if (t < 0.0) t = -f * t;
        if (b < 0.0) b = -f * b;
        return published_g_over_rt(t, b, p, T);
    }
};

}  // namespace

// Phase mode of a two-sublattice phase: the total against the formula in
// site fractions, and the end-member partials against the sublattice
// partials G + sum_s (dG/dy_is - sum_k y_ks dG/dy_ks) taken numerically,
// for a ferromagnetic and an antiferromagnetic phase.
TEST(MagneticPhase, SiteFractionTermsAndPartials) {
    SublatticePhase ferro;
    ferro.tc = {0, 1000.0, 500.0, -100.0, 200.0};
    ferro.beta = {0, 2.0, 1.0, 0.5, 0.0};
    ferro.bin_tc = {-300.0, 100.0};
    ferro.bin_beta = {0.2, 0.05};
    ferro.rec_tc = 250.0;
    ferro.rec_beta = -0.3;
    SublatticePhase anti = ferro;
    anti.tc = {0, -400.0, -200.0, -300.0, -100.0};
    anti.beta = {0, -2.0, -1.0, -0.5, -0.2};
    anti.f = 1.0 / 3.0;

    const std::array<double, 5> y = {0, 0.7, 0.3, 0.6, 0.4};
    for (const SublatticePhase* ph : {&ferro, &anti}) {
        for (double T : {120.0, 300.0, 900.0}) {
            SCOPED_TRACE(testing::Message() << (ph == &ferro ? "ferro" : "antiferro") << " T " << T);
            ph->install(y);
            set_state(T);
            ADD_MAGNETIC_CONTRIBUTION(1, 2);
            const double G = ph->g_over_rt(y, T);
            EXPECT_NEAR(PHASE_TOTAL_WORK, G, 1e-12 * (1.0 + std::fabs(G)));

            std::array<double, 5> dG{};
            for (int k = 1; k <= 4; ++k) {
                std::array<double, 5> yp = y, ym = y;
                const double h = 1e-6;
                yp[k] += h;
                ym[k] -= h;
                dG[k] = (ph->g_over_rt(yp, T) - ph->g_over_rt(ym, T)) / (2 * h);
            }
            const double sum1 = y[1] * dG[1] + y[2] * dG[2], sum2 = y[3] * dG[3] + y[4] * dG[4];
            for (int i = 1; i <= 4; ++i) {
                const int a = SublatticePhase::member[i][1], c = 2 + SublatticePhase::member[i][2];
                const double mu = G + (dG[a] - sum1) + (dG[c] - sum2);
                EXPECT_NEAR(CHEMICAL_POTENTIAL(i), mu, 1e-7) << "end-member " << i;
            }
        }
    }
}

// A phase whose end members all have Tc = beta = 0 and that has no magnetic
// terms contributes nothing at any composition: it must leave exactly what the
// full distribution leaves for terms whose coefficients are all 0. With a
// non-zero term the contribution is that of the term alone.
TEST(MagneticPhase, ZeroEndMemberData) {
    const std::array<double, 5> y = {0, 0.7, 0.3, 0.6, 0.4};
    struct Outputs {
        std::vector<double> v;
        void take(int p, int n) {
            v.clear();
            for (int i = 1; i <= n; ++i) {
                v.push_back(CHEMICAL_POTENTIAL(i));
                for (int col = 1; col <= 4; ++col) v.push_back(SPECIES_PROPERTY(i, col));
            }
            for (int col = 1; col <= 4; ++col) v.push_back(PHASE_PROPERTY(p, col));
            for (double w : {PHASE_TOTAL_WORK, PHASE_TC(p), PHASE_BETA(p)}) v.push_back(w);
        }
    };
    auto run = [](int p, int n, int k, bool terms, auto install, Outputs& out) {
        install();
        if (!terms) MAG_LAST(p) = 0;
        for (int col = 1; col <= 5; ++col) {
            PHASE_PROPERTY(p, col) = 0.0;
            for (int i = 1; i <= n; ++i) SPECIES_PROPERTY(i, col) = 0.0;
        }
        set_state(500.0);
        ADD_MAGNETIC_CONTRIBUTION(p, k);
        out.take(p, n);
    };
    SublatticePhase sub;  // all data 0
    PlainPhase plain;
    for (int k : {2, 1}) {
        SCOPED_TRACE(testing::Message() << "k " << k);
        Outputs full, brief;
        auto sub_install = [&] { sub.install(y); };
        run(1, 4, k, true, sub_install, full);
        run(1, 4, k, false, sub_install, brief);
        EXPECT_EQ(full.v, brief.v) << "sublattice phase";
        auto plain_install = [&] {
            plain.install();
            MOLE_FRACTION(1) = 0.5, MOLE_FRACTION(2) = 0.3, MOLE_FRACTION(3) = 0.2;
        };
        run(2, 3, k, true, plain_install, full);
        run(2, 3, k, false, plain_install, brief);
        EXPECT_EQ(full.v, brief.v) << "phase without sublattices";
        for (double w : brief.v) EXPECT_EQ(w, 0.0);
    }

    SublatticePhase term_only;
    term_only.bin_tc = {800.0, 100.0};
    term_only.bin_beta = {1.5, 0.0};
    term_only.install(y);
    set_state(300.0);
    ADD_MAGNETIC_CONTRIBUTION(1, 2);
    const double G = term_only.g_over_rt(y, 300.0);
    ASSERT_NE(G, 0.0);
    EXPECT_NEAR(PHASE_TOTAL_WORK, G, 1e-12 * std::fabs(G));
}

// The two kernels: the derivatives they add are TERM_DCOEFF times the
// derivatives of TERM_VALUE (taken numerically), in the columns TERM_KIND
// names, in the table the mode selects.
TEST(TermKernels, DerivativesMatchValue) {
    reset_area();
    const double coeffs[7] = {0, 3.0, -1.5, 0.7, 2.2, -0.4, 0.9};
    const double* values = coeffs;  // values[t] with t = 1
    InteractionTerm& it = INTERACTION_TERM;
    const double D = 0.37;

    // Ternary: rows 5, 6, 7 of column 2 of TC_SITE_DERIV (mode 2).
    const std::array<double, 3> y3 = {0.2, 0.5, 0.3};
    auto ternary_value = [&](std::array<double, 3> y) {
        it.TERM_FIRST_COEFF = 1;
        for (int q = 0; q < 3; ++q) it.TERM_FRACTIONS(q + 1) = y[q];
        it.TERM_DCOEFF = D;
        it.TERM_KIND(1) = 2;
        ADD_TERNARY_TERM(5, 6, 7, y[0], y[1], y[2], values, 2);
        return it.TERM_VALUE;
    };
    for (int r = 5; r <= 7; ++r) TC_SITE_DERIV(r, 2) = 0.0;
    ternary_value(y3);
    std::array<double, 3> got = {TC_SITE_DERIV(5, 2), TC_SITE_DERIV(6, 2), TC_SITE_DERIV(7, 2)};
    for (int q = 0; q < 3; ++q) {
        std::array<double, 3> yp = y3, ym = y3;
        yp[q] += 1e-6;
        ym[q] -= 1e-6;
        const double d = (ternary_value(yp) - ternary_value(ym)) / 2e-6;
        EXPECT_NEAR(got[q], D * d, 1e-8) << "ternary position " << q + 1;
    }

    // Reciprocal series, every coefficient count 1..6: rows 1, 2 of
    // column 1 and rows 3, 4 of column 3 of BETA_SITE_DERIV (mode 3).
    const std::array<double, 4> y4 = {0.6, 0.4, 0.25, 0.75};
    for (int n = 1; n <= 6; ++n) {
        SCOPED_TRACE(n);
        auto series_value = [&](std::array<double, 4> y) {
            it.TERM_FIRST_COEFF = 1;
            it.TERM_COUNT = n;
            for (int q = 0; q < 4; ++q) it.TERM_FRACTIONS(q + 1) = y[q];
            it.TERM_DCOEFF = D;
            it.TERM_KIND(1) = 1;
            it.TERM_KIND(2) = 3;
            ADD_BINARY_SERIES(1, 2, 3, 4, values, 3);
            return it.TERM_VALUE;
        };
        BETA_SITE_DERIV(1, 1) = BETA_SITE_DERIV(2, 1) = BETA_SITE_DERIV(3, 3) = BETA_SITE_DERIV(4, 3) = 0.0;
        const double v = series_value(y4);
        std::array<double, 4> got4 = {BETA_SITE_DERIV(1, 1), BETA_SITE_DERIV(2, 1), BETA_SITE_DERIV(3, 3),
                                      BETA_SITE_DERIV(4, 3)};
        double L = coeffs[1];
        for (int m = 1; m <= n / 2; ++m) L += coeffs[1 + 2 * m - 1] * std::pow(y4[2] - y4[3], m);
        for (int m = 1; m <= (n - 1) / 2; ++m) L += coeffs[1 + 2 * m] * std::pow(y4[0] - y4[1], m);
        EXPECT_NEAR(v, y4[0] * y4[1] * y4[2] * y4[3] * L, 1e-14);
        for (int q = 0; q < 4; ++q) {
            std::array<double, 4> yp = y4, ym = y4;
            yp[q] += 1e-6;
            ym[q] -= 1e-6;
            const double d = (series_value(yp) - series_value(ym)) / 2e-6;
            EXPECT_NEAR(got4[q], D * d, 1e-8) << "series position " << q + 1;
        }
    }
}
