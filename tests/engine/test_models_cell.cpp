// Cell model: the ideal limit, consistency of the potentials with the
// integral Gibbs energy of the cells by finite differences, and the
// constituents that take no part.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine_state.hpp"
#include "models/newton_step.hpp"
#include "models/cell_model.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

struct Cell {
    int cation, anion;  // positions on the two sublattices
    double v, w;        // cations and anions per formula
};

struct Energy {
    int k1, k2;  // constituents (positions in the phase) sharing an anion
    double value;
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
        EXCESS_TERM_CODE(t) = 1;
        EXCESS_TERM_INDICES(t, 1) = energies[t - 1].k1;
        EXCESS_TERM_INDICES(t, 2) = energies[t - 1].k2;
        EXCESS_TERM_INDICES(t, 3) = 0;
        EXCESS_TERM_VALUE(t) = energies[t - 1].value;
    }
}

// Evaluates at amounts n and returns G/RT = sum n_k (mu_k + ln x_k); the full
// potentials go to mu when given.
double evaluate(const std::vector<double>& n, std::vector<double>* mu = nullptr) {
    double total = 0.0;
    for (double v : n) total += v;
    for (std::size_t k = 1; k <= n.size(); ++k) {
        MOLE_FRACTION(k) = n[k - 1] / total;
        CHEMICAL_POTENTIAL(k) = 0.0;
    }
    COMPUTE_GAYE_MODEL(1);
    double g = 0.0;
    for (std::size_t k = 1; k <= n.size(); ++k) {
        const double full = CHEMICAL_POTENTIAL(k) + std::log(MOLE_FRACTION(k));
        if (mu) (*mu)[k - 1] = full;
        g += n[k - 1] * full;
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
    for (int k = 1; k <= 3; ++k) EXPECT_NEAR(CHEMICAL_POTENTIAL(k), 0.0, 1e-11);

    // Two anions, fractions of product form x(c, a) = y(c) z(a).
    set_phase({{1, 1, 1.0, 1.0}, {2, 1, 1.0, 1.0}, {1, 3, 1.0, 1.0}, {2, 3, 1.0, 1.0}}, {});
    const double y1 = 0.3, z1 = 0.6;
    evaluate({y1 * z1, (1 - y1) * z1, y1 * (1 - z1), (1 - y1) * (1 - z1)});
    for (int k = 1; k <= 4; ++k) EXPECT_NEAR(CHEMICAL_POTENTIAL(k), 0.0, 1e-11);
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
