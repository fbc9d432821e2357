// Cell model: the ideal limit, consistency of the potentials with the
// integral Gibbs energy of the cells by finite differences, and the
// constituents that take no part.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "models/newton_step.hpp"
#include "models/cell_model.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

struct Cell {
    int cation, anion;  // positions on the two sublattices
    double v, w;        // cations and anions per formula
};

struct Energy {
    int k1, k2;  // constituents (positions in the phase)
    double value;
    int kind = 1, power = 0;
};

void set_phase(const std::vector<Cell>& cells, const std::vector<Energy>& energies) {
    int32_t err = 0;
    TQAHS(&err);
    ASSERT_EQ(err, 0);
    const int n = static_cast<int>(cells.size());
    NUM_SOLUTION_PHASES = 1;
    PHASE_OFFSET(1) = 0;
    PHASE_FIRST(1) = 1;
    PHASE_LAST_BASIC(1) = n;
    PHASE_NPCON(1) = n;
    MODEL_CODE(1) = " GAYE ";
    int ncat = 0, nan = 0;
    for (int k = 1; k <= n; ++k) {
        SUBLATTICE_MEMBER(k, 1) = cells[k - 1].cation;
        SUBLATTICE_MEMBER(k, 2) = cells[k - 1].anion;
        SITE_COEFF_1(k) = cells[k - 1].v;
        SITE_COEFF_2(k) = cells[k - 1].w;
        ncat = std::max(ncat, cells[k - 1].cation);
        nan = std::max(nan, cells[k - 1].anion);
    }
    SUBLATTICE_NCON(1, 1) = ncat;
    SUBLATTICE_NCON(1, 2) = nan;
    EXCESS_FIRST(1) = 1;
    EXCESS_LAST(1) = static_cast<int32_t>(energies.size());
    for (std::size_t t = 1; t <= energies.size(); ++t) {
        EXCESS_TERM_CODE(t) = energies[t - 1].kind;
        EXCESS_TERM_INDICES(t, 1) = energies[t - 1].k1;
        EXCESS_TERM_INDICES(t, 2) = energies[t - 1].k2;
        EXCESS_TERM_INDICES(t, 3) = energies[t - 1].power;
        EXCESS_TERM_VALUE(t) = energies[t - 1].value;
    }
}

// Evaluates at amounts n and returns G/RT = sum n_k mu_k (the model gives
// the whole configurational part); the potentials go to mu when given.
double evaluate(const std::vector<double>& n, std::vector<double>* mu = nullptr, int32_t phase = 1) {
    double total = 0.0;
    for (double v : n) total += v;
    const int32_t first = PHASE_FIRST(phase);
    for (std::size_t k = 0; k < n.size(); ++k) {
        MOLE_FRACTION(first + static_cast<int32_t>(k)) = n[k] / total;
        CHEMICAL_POTENTIAL(first + static_cast<int32_t>(k)) = 0.0;
    }
    COMPUTE_GAYE_MODEL(phase);
    double g = 0.0;
    for (std::size_t k = 0; k < n.size(); ++k) {
        const double full = CHEMICAL_POTENTIAL(first + static_cast<int32_t>(k));
        if (mu) (*mu)[k] = full;
        g += n[k] * full;
    }
    return g;
}

// Cations A, B, C with anions O (position 2, which shares the compact anion
// of position 1) and S (position 3).
const std::vector<Cell> reciprocal = {{1, 2, 1.0, 1.0}, {2, 2, 2.0, 3.0}, {3, 2, 1.0, 2.0},
                                      {1, 3, 1.0, 1.0}, {2, 3, 2.0, 3.0}};

}  // namespace

TEST(CellModel, RandomCellsGiveIdealMixing) {
    // One anion, one anion per formula: no excess whatever the composition.
    set_phase({{1, 1, 1.0, 1.0}, {2, 1, 1.0, 1.0}, {3, 1, 1.0, 1.0}}, {});
    evaluate({0.2, 0.5, 0.3});
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(CHEMICAL_POTENTIAL(k), std::log(MOLE_FRACTION(k)), 1e-11);

    // Two anions, fractions of product form x(c, a) = y(c) z(a).
    set_phase({{1, 1, 1.0, 1.0}, {2, 1, 1.0, 1.0}, {1, 3, 1.0, 1.0}, {2, 3, 1.0, 1.0}}, {});
    const double y1 = 0.3, z1 = 0.6;
    evaluate({y1 * z1, (1 - y1) * z1, y1 * (1 - z1), (1 - y1) * (1 - z1)});
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(CHEMICAL_POTENTIAL(k), std::log(MOLE_FRACTION(k)), 1e-11);
}

TEST(CellModel, PotentialsArePartialsOfTheIntegral) {
    struct Case {
        const char* name;
        std::vector<Cell> cells;
        std::vector<Energy> energies;
        std::vector<double> n;
    };
    const Case cases[] = {
        {"binary, attraction", {{1, 1, 1.0, 1.0}, {2, 1, 2.0, 3.0}}, {{1, 2, -4.0}}, {0.4, 0.6}},
        {"binary, repulsion", {{1, 1, 1.0, 1.0}, {2, 1, 1.0, 1.0}}, {{1, 2, 1.5}}, {0.5, 0.5}},
        {"ternary, one anion",
         {{1, 1, 1.0, 1.0}, {2, 1, 2.0, 3.0}, {3, 1, 1.0, 2.0}},
         {{1, 2, -6.0}, {2, 3, 2.0}, {1, 3, -1.0}},
         {0.5, 0.2, 0.3}},
        {"reciprocal", reciprocal, {{1, 2, -5.0}, {4, 5, -2.0}, {2, 3, 1.0}}, {0.3, 0.2, 0.1, 0.25, 0.15}},
        {"reciprocal, no energies", reciprocal, {}, {0.3, 0.2, 0.1, 0.25, 0.15}},
        {"binary, energy linear in the cation fractions",
         {{1, 1, 1.0, 1.0}, {2, 1, 2.0, 3.0}},
         {{1, 2, -4.0}, {2, 1, 3.0, 1, 1}},
         {0.4, 0.6}},
        {"ternary, interaction of the pure cells",
         {{1, 1, 1.0, 1.0}, {2, 1, 2.0, 3.0}, {3, 1, 1.0, 2.0}},
         {{1, 2, -2.0}, {1, 2, 1.5, 2, 0}, {3, 2, -2.5, 2, 1}, {1, 3, 0.7, 2, 3}},
         {0.5, 0.2, 0.3}},
        {"reciprocal, cation-anion energies",
         reciprocal,
         {{1, 4, -1.5}, {5, 2, 2.0, 1, 1}, {2, 5, 0.8, 2, 0}, {4, 1, -1.2, 2, 1}},
         {0.3, 0.2, 0.1, 0.25, 0.15}},
        {"reciprocal, every kind",
         reciprocal,
         {{1, 2, -5.0}, {1, 2, 1.0, 1, 1}, {2, 3, 0.5, 2, 1}, {1, 4, -1.0, 1, 1}, {3, 5, 0.6, 2, 1}},
         {0.3, 0.2, 0.1, 0.25, 0.15}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        set_phase(c.cells, c.energies);
        std::vector<double> mu(c.n.size());
        evaluate(c.n, &mu);
        for (std::size_t k = 0; k < c.n.size(); ++k) {
            const double h = 1e-6;
            std::vector<double> up = c.n, down = c.n;
            up[k] += h;
            down[k] -= h;
            const double derivative = (evaluate(up) - evaluate(down)) / (2.0 * h);
            EXPECT_NEAR(derivative, mu[k], 1e-6 * (1.0 + std::fabs(mu[k]))) << "constituent " << k + 1;
        }
    }
}

TEST(CellModel, StrongAttractionOrdersTheCells) {
    // With a strongly favoured mixed cell the equimolar binary orders
    // completely: every anion sits in a mixed cell, so G/RT tends to the cell
    // energy, -20 per anion, and the configurational part vanishes.
    set_phase({{1, 1, 1.0, 1.0}, {2, 1, 1.0, 1.0}}, {{1, 2, -20.0}});
    const double g = evaluate({0.5, 0.5});
    EXPECT_NEAR(g, -20.0, 1e-6);
    // A weak energy stays near random mixing: G = ln(1/2) + E/2 to first order.
    set_phase({{1, 1, 1.0, 1.0}, {2, 1, 1.0, 1.0}}, {{1, 2, -0.01}});
    EXPECT_NEAR(evaluate({0.5, 0.5}), std::log(0.5) - 0.005, 1e-4);
}

TEST(CellModel, ConstituentsThatTakeNoPart) {
    // One cation and one anion present: nothing is written.
    set_phase({{1, 1, 1.0, 1.0}, {2, 1, 1.0, 1.0}}, {{1, 2, -3.0}});
    MOLE_FRACTION(1) = 1.0;
    MOLE_FRACTION(2) = 1e-53;
    CHEMICAL_POTENTIAL(1) = CHEMICAL_POTENTIAL(2) = 9.0;
    COMPUTE_GAYE_MODEL(1);
    EXPECT_EQ(CHEMICAL_POTENTIAL(1), 9.0);
    EXPECT_EQ(CHEMICAL_POTENTIAL(2), 9.0);

    // A constituent at 1e-53 gets no potential while the others do.
    set_phase({{1, 1, 1.0, 1.0}, {2, 1, 1.0, 1.0}, {3, 1, 1.0, 1.0}}, {{1, 2, -3.0}});
    MOLE_FRACTION(1) = 0.5;
    MOLE_FRACTION(2) = 0.5;
    MOLE_FRACTION(3) = 1e-53;
    for (int k = 1; k <= 3; ++k) CHEMICAL_POTENTIAL(k) = 9.0;
    COMPUTE_GAYE_MODEL(1);
    EXPECT_NE(CHEMICAL_POTENTIAL(1), 9.0);
    EXPECT_EQ(CHEMICAL_POTENTIAL(3), 9.0);

    // Anion positions 1 and 2 are one anion: a single cation over them
    // forms no reciprocal system and returns at once.
    set_phase({{1, 1, 1.0, 1.0}, {1, 2, 1.0, 1.0}}, {});
    MOLE_FRACTION(1) = MOLE_FRACTION(2) = 0.5;
    CHEMICAL_POTENTIAL(1) = CHEMICAL_POTENTIAL(2) = 9.0;
    COMPUTE_GAYE_MODEL(1);
    EXPECT_EQ(CHEMICAL_POTENTIAL(1), 9.0);
}

TEST(CellModel, EnergiesOfOneCationOverTwoAnionsByHand) {
    // One cation: the cells are fixed by the anion amounts, so only the
    // energies add to ideal mixing (mu = ln x + the terms below). A cation-anion energy of the first kind
    // and power 1 between A:O (1) and A:S (2) gives the cells around S
    // v (z_O - z_S) each, G_ex/RT = v x2 (x1 - x2): mu1 = 2 v x2^2 and
    // mu2 = v (x1 - 2 x2 - x1 x2 + x2^2).
    const double v = 1.7, x1 = 0.35, x2 = 0.65;
    set_phase({{1, 1, 1.0, 1.0}, {1, 3, 1.0, 1.0}}, {{1, 2, v, 1, 1}});
    std::vector<double> mu(2);
    evaluate({x1, x2}, &mu);
    EXPECT_NEAR(CHEMICAL_POTENTIAL(1), std::log(x1) + 2.0 * v * x2 * x2, 1e-12);
    EXPECT_NEAR(CHEMICAL_POTENTIAL(2), std::log(x2) + v * (x1 - 2.0 * x2 - x1 * x2 + x2 * x2), 1e-12);

    // Of the second kind with power 0 the cation's cells around each anion
    // take v times the other anion's fraction: G_ex/RT = 2 v x1 x2.
    set_phase({{1, 1, 1.0, 1.0}, {1, 3, 1.0, 1.0}}, {{1, 2, v, 2, 0}});
    evaluate({x1, x2}, &mu);
    EXPECT_NEAR(CHEMICAL_POTENTIAL(1), std::log(x1) + 2.0 * v * x2 * x2, 1e-12);
    EXPECT_NEAR(CHEMICAL_POTENTIAL(2), std::log(x2) + 2.0 * v * x1 * x1, 1e-12);
}

namespace {

// The cell-model file: cations A, B and anions O, S, with terms of every
// kind. Read, equilibrated, and its potentials checked.
int32_t load_cell_file() { return test_support::load_test_file("cell_model.dat"); }

int32_t setc(const char* option, int32_t ic, double value) {
    int32_t numcon = 0, err = 0, ip = 0;
    TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &ip, &ic, &value, &numcon, &err);
    return err;
}

double system_gibbs(double T, const std::vector<double>& amounts) {
    EXPECT_EQ(setc("T", 0, T), 0);
    for (std::size_t e = 0; e < amounts.size(); ++e)
        EXPECT_EQ(setc("IA", static_cast<int32_t>(e + 1), amounts[e]), 0);
    int32_t ip = 0, ic = 0, err = 0;
    double vals[2] = {0.0, 0.0};
    TQCE(" ", 1, &ip, &ic, vals, &err);
    EXPECT_EQ(err, 0);
    std::vector<double> g(NSP, 0.0);
    TQGETR("G", 1, &ip, &ic, g.data(), &err);
    EXPECT_EQ(err, 0);
    return g[0];
}

}  // namespace

TEST(CellModel, DataFileEquilibriumByHand) {
    ASSERT_EQ(load_cell_file(), 0);
    // Without B the phase holds AO and AS, fixed by the amounts. Of the
    // terms only AO-AS of the first kind (power 1) and AS-AO of the second
    // (power 0) act: G_ex/RT = v1 x2 (x1 - x2) + 2 v2 x1 x2.
    const double T = 1000.0, x1 = 0.35, x2 = 0.65;
    const double g = system_gibbs(T, {1.0, 0.0, x1, x2});
    const double RT = GAS_CONSTANT * T;
    const double v1 = 12000.0 / RT, v2 = 5000.0 / RT;
    const double expected = x1 * -10000.0 + x2 * -12000.0 +
                            RT * (x1 * std::log(x1) + x2 * std::log(x2) + v1 * x2 * (x1 - x2) + 2.0 * v2 * x1 * x2);
    EXPECT_NEAR(g, expected, 1e-6 * std::fabs(expected));
}

TEST(CellModel, DataFilePotentialsArePartialsOfTheIntegral) {
    ASSERT_EQ(load_cell_file(), 0);
    // An equilibrium with all four ions sets the terms' values at T; then
    // the loaded phase is evaluated at fractions of its own.
    system_gibbs(1200.0, {0.6, 0.4, 0.45, 0.55});
    const int32_t p = FIRST_PHASE_INDEX;
    ASSERT_EQ(MODEL_CODE(p), " GAYE ");
    ASSERT_EQ(EXCESS_LAST(p) - EXCESS_FIRST(p) + 1, 6);
    EXPECT_NEAR(EXCESS_TERM_VALUE(EXCESS_FIRST(p)), 12000.0 / (GAS_CONSTANT * 1200.0), 1e-12);
    const std::vector<double> n = {0.3, 0.2, 0.15, 0.35};
    std::vector<double> mu(n.size());
    evaluate(n, &mu, p);
    for (std::size_t k = 0; k < n.size(); ++k) {
        const double h = 1e-6;
        std::vector<double> up = n, down = n;
        up[k] += h;
        down[k] -= h;
        EXPECT_NEAR((evaluate(up, nullptr, p) - evaluate(down, nullptr, p)) / (2.0 * h), mu[k],
                    1e-6 * (1.0 + std::fabs(mu[k])))
            << "constituent " << k + 1;
    }
}
