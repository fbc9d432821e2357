// Cell model of two-sublattice ionic phases: every anion forms a cell with
// two cation neighbours; the cell amounts follow from the cell energies at the
// internal equilibrium of the cells, and the constituents' potentials from
// the cation and anion multipliers of that equilibrium.
//
// With X(c) per cation and Q(a) per anion, the cell of cations i, j around
// anion a holds R = c X(i) X(j) W Q(a) (c = 2 for i != j, W = exp(lambda E)).
// The cation balances X(i) sum_j X(j) s(i,j) = S(i) fix the X; the anions but
// the last are rescaled so that their cells hold their own share A(a). The
// Gibbs energy of the cells (entropy of the cell distribution less the
// cation point term, plus the cell energies) then gives per constituent k of
// cation c and anion a, with w(k) its anions:
//   mu(k)/RT = w(k) (2 ln X(c) + ln Q(a) - ln S(c)),
// from which the ideal part ln x(k), added by the caller, is taken off.
#include "models/cell_model.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine_state.hpp"
#include "helpers.hpp"
#include "models/newton_step.hpp"
#include "exported_guard.hpp"

namespace thermocore {

namespace {

constexpr int max_ions = 70;
constexpr int max_pairs = max_ions * (max_ions - 1) / 2;
constexpr int max_powers = 4;  // power indices 0..3 of the pair tables

// Model tables, rebuilt on every call.
struct CellTables {
    int nc = 0, na = 0;
    int cation_number[MAX_CONSTITUENTS + 1];  // sublattice position -> compact number
    int anion_number[MAX_CONSTITUENTS + 1];
    int cell[max_ions + 1][max_ions + 1];        // (cation, anion) -> constituent
    double cation_total[max_ions + 1];           // sum of fractions per cation
    double s[max_ions + 1];                      // weighted sums per cation
    double anion_sum[max_ions + 1];              // weighted sums per anion
    double tail[max_ions + 2];                   // T(c) = S(c) + .. + S(NC)
    double pair_energy_1[max_pairs + 1][max_ions + 1][max_powers];
    double pair_energy_2[max_pairs + 1][max_ions + 1][max_powers];
    double anion_energy_1[max_ions + 1][max_ions + 1];
    double anion_energy_2[max_ions + 1][max_ions + 1][max_ions + 1];
    double energy[max_ions + 1][max_ions + 1][max_ions + 1];  // E(i, j, a), symmetric in i, j
    double weight[max_ions + 1][max_ions + 1][max_ions + 1];  // exp(lambda E)
    double x[max_ions + 1];
    double q[max_ions + 1];  // anion scale factors
    double product[max_ions + 1][max_ions + 1];
    double balance[max_ions + 1];  // F(i)
    double scale_derivative[max_ions + 1][max_ions + 1];  // d ln Q(a) / d X(l)
    int pivot_row[max_ions + 1], pivot_col[max_ions + 1];
};

CellTables tables;

int pair_number(int c1, int c2, int nc) {
    if (c1 > c2) std::swap(c1, c2);
    return ((2 * nc - c1) * (c1 - 1)) / 2 - c1 + c2;
}

int reduced_anion(int position) { return std::max(position - 1, 1); }

// Gauss-Jordan inversion of MINIMISER_MATRIX(1..n, 1..n) in place with
// complete pivoting; a zero pivot contributes 0.
void invert_in_place(int n) {
    CellTables& m = tables;
    bool used[max_ions + 1] = {};
    for (int step = 1; step <= n; ++step) {
        int pr = 0, pc = 0;
        double big = -1.0;
        for (int r = 1; r <= n; ++r) {
            if (used[r]) continue;
            for (int c = 1; c <= n; ++c) {
                if (used[c]) continue;
                const double v = std::fabs(MINIMISER_MATRIX(r, c));
                if (v > big) {
                    big = v;
                    pr = r;
                    pc = c;
                }
            }
        }
        used[pc] = true;
        if (pr != pc)
            for (int c = 1; c <= n; ++c) std::swap(MINIMISER_MATRIX(pr, c), MINIMISER_MATRIX(pc, c));
        m.pivot_row[step] = pr;
        m.pivot_col[step] = pc;
        const double pivot = MINIMISER_MATRIX(pc, pc);
        const double inverse = pivot != 0.0 ? 1.0 / pivot : 0.0;
        MINIMISER_MATRIX(pc, pc) = 1.0;
        for (int c = 1; c <= n; ++c) MINIMISER_MATRIX(pc, c) *= inverse;
        for (int r = 1; r <= n; ++r) {
            if (r == pc) continue;
            const double factor = MINIMISER_MATRIX(r, pc);
            if (factor == 0.0) continue;
            MINIMISER_MATRIX(r, pc) = 0.0;
            for (int c = 1; c <= n; ++c) MINIMISER_MATRIX(r, c) -= MINIMISER_MATRIX(pc, c) * factor;
        }
    }
    for (int step = n; step >= 1; --step) {
        const int pr = m.pivot_row[step], pc = m.pivot_col[step];
        if (pr != pc)
            for (int r = 1; r <= n; ++r) std::swap(MINIMISER_MATRIX(r, pr), MINIMISER_MATRIX(r, pc));
    }
}

// Newton correction d = J^-1 (S - F) into ELEMENT_POTENTIAL, applied with the
// halving floor; returns the largest relative correction.
double newton_step() {
    CellTables& m = tables;
    UPDATE_GAYE_SYSTEM();
    FILL_REAL_RANGE(1, m.nc, ELEMENT_POTENTIAL.based(), 0.0);
    for (int r = 1; r <= m.nc; ++r) {
        double d = 0.0;
        for (int c = 1; c <= m.nc; ++c) d += MINIMISER_MATRIX(r, c) * (m.s[c] - m.balance[c]);
        ELEMENT_POTENTIAL(r) = d;
    }
    double largest = 0.0;
    for (int k = 1; k <= m.nc; ++k) {
        const double d = ELEMENT_POTENTIAL(k);
        if (m.x[k] != 0.0) largest = std::max(largest, std::fabs(d / m.x[k]));
        m.x[k] = std::max(m.x[k] + d, m.x[k] / 2.0);
    }
    return largest;
}

void set_weights(double lambda) {
    CellTables& m = tables;
    for (int a = 1; a <= m.na; ++a)
        for (int i = 1; i <= m.nc; ++i)
            for (int j = 1; j <= m.nc; ++j) m.weight[i][j][a] = std::exp(lambda * m.energy[i][j][a]);
}

}  // namespace

void UPDATE_GAYE_SYSTEM() {
    CellTables& m = tables;
    const int nc = m.nc, na = m.na;
    for (int i = 1; i <= nc; ++i)
        for (int j = 1; j <= nc; ++j) m.product[i][j] = m.x[i] * m.x[j];

    // Anions but the last are rescaled to hold their own share; the last keeps
    // the scale, which fixes the otherwise free common factor of the X.
    auto& dq = m.scale_derivative;
    for (int a = 1; a <= na; ++a) {
        m.q[a] = 1.0;
        for (int l = 1; l <= nc; ++l) dq[a][l] = 0.0;
        if (a == na || na < 2) continue;
        double sum = 0.0;
        for (int i = 1; i <= nc; ++i)
            for (int j = 1; j <= nc; ++j) sum += m.product[i][j] * m.weight[i][j][a];
        m.q[a] = sum > 0.0 ? m.anion_sum[a] / sum : 0.0;
        for (int l = 1; l <= nc; ++l) {
            double row = 0.0;
            for (int j = 1; j <= nc; ++j) row += m.x[j] * m.weight[l][j][a];
            dq[a][l] = sum > 0.0 ? -2.0 * row / sum : 0.0;
        }
    }

    for (int i = 1; i <= nc; ++i) {
        double total = 0.0;
        for (int j = 1; j <= nc; ++j) {
            double sij = 0.0;
            for (int a = 1; a <= na; ++a) sij += m.q[a] * m.weight[i][j][a];
            total += m.x[j] * sij;
            MINIMISER_MATRIX(i, j) = m.x[i] * sij;
        }
        m.balance[i] = m.x[i] * total;
        MINIMISER_MATRIX(i, i) += total;
        // Derivative through the anion scales.
        for (int a = 1; a + 1 <= na; ++a) {
            double cells = 0.0;
            for (int j = 1; j <= nc; ++j) cells += m.x[j] * m.weight[i][j][a];
            const double term = m.x[i] * cells * m.q[a];
            for (int l = 1; l <= nc; ++l) MINIMISER_MATRIX(i, l) += term * dq[a][l];
        }
    }
    invert_in_place(nc);
}

void COMPUTE_GAYE_MODEL(int32_t phase) {
    CellTables& m = tables;
    const int32_t p = phase;
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p), offset = PHASE_OFFSET(p);

    const int clear = std::max(SUBLATTICE_NCON(p, 1), SUBLATTICE_NCON(p, 2));
    for (int k = 0; k <= clear && k <= MAX_CONSTITUENTS; ++k) m.cation_number[k] = m.anion_number[k] = 0;
    for (int c = 0; c <= max_ions; ++c) {
        m.cation_total[c] = 0.0;
        for (int a = 0; a <= max_ions; ++a) m.cell[c][a] = 0;
    }
    m.nc = m.na = 0;

    // Cations and anions present, in order of first appearance.
    for (int32_t k = first; k <= last; ++k) {
        if (!(MOLE_FRACTION(k) > 1e-53)) continue;
        const int cp = SUBLATTICE_MEMBER(k, 1);
        const int ap = reduced_anion(SUBLATTICE_MEMBER(k, 2));
        if (cp < 1 || cp > MAX_CONSTITUENTS || ap > MAX_CONSTITUENTS)
            throw std::out_of_range("cell model: sublattice position out of range");
        if (m.cation_number[cp] == 0) m.cation_number[cp] = ++m.nc;
        if (m.anion_number[ap] == 0) m.anion_number[ap] = ++m.na;
        // The tables hold 70 cations and 70 anions; the reader limits only the cations.
        if (m.nc > max_ions || m.na > max_ions)
            throw std::length_error("cell model: more than 70 cations or anions present");
        const int c = m.cation_number[cp], a = m.anion_number[ap];
        m.cell[c][a] = k;
        m.cation_total[c] += MOLE_FRACTION(k);
    }
    if (m.nc < 2 && m.na < 2) return;
    const int nc = m.nc, na = m.na;

    // Energy tables from the excess terms.
    for (int pr = 0; pr <= nc * (nc - 1) / 2; ++pr)
        for (int a = 0; a <= na; ++a)
            for (int e = 0; e < max_powers; ++e) m.pair_energy_1[pr][a][e] = m.pair_energy_2[pr][a][e] = 0.0;
    for (int c = 0; c <= nc; ++c)
        for (int a = 0; a <= na; ++a) {
            m.anion_energy_1[c][a] = 0.0;
            for (int b = 0; b <= na; ++b) m.anion_energy_2[c][a][b] = 0.0;
        }
    for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); ++t) {
        const int32_t i1 = EXCESS_TERM_INDICES(t, 1) + offset;
        const int32_t i2 = EXCESS_TERM_INDICES(t, 2) + offset;
        const int a1 = m.anion_number[reduced_anion(SUBLATTICE_MEMBER(i1, 2))];
        const int a2 = m.anion_number[reduced_anion(SUBLATTICE_MEMBER(i2, 2))];
        const int c1 = m.cation_number[SUBLATTICE_MEMBER(i1, 1)];
        const int c2 = m.cation_number[SUBLATTICE_MEMBER(i2, 1)];
        const bool kind_one = EXCESS_TERM_CODE(t) % 100 == 1;
        const double value = EXCESS_TERM_VALUE(t);
        if (reduced_anion(SUBLATTICE_MEMBER(i1, 2)) == reduced_anion(SUBLATTICE_MEMBER(i2, 2))) {
            if (c1 == 0 || c2 == 0 || a1 == 0 || c1 == c2) continue;
            const int power = EXCESS_TERM_INDICES(t, 3);
            if (power < 0 || power >= max_powers) not_built("COMPUTE_GAYE_MODEL: cell energy power index");
            auto& table = kind_one ? m.pair_energy_1 : m.pair_energy_2;
            table[pair_number(c1, c2, nc)][a1][power] += value;
        } else {
            if (a1 == 0 || a2 == 0 || c1 == 0) continue;
            if (kind_one) {
                m.anion_energy_1[c1][a2] += value;
            } else {
                m.anion_energy_2[c1][a1][a2] += value;
                m.anion_energy_2[c1][a2][a1] += value;
            }
        }
    }

    // Weighted sums per cation and per anion, and the tail sums.
    for (int c = 1; c <= nc; ++c) m.s[c] = 0.0;
    for (int a = 1; a <= na; ++a) m.anion_sum[a] = 0.0;
    for (int c = 1; c <= nc; ++c)
        for (int a = 1; a <= na; ++a) {
            const int k = m.cell[c][a];
            if (k == 0) continue;
            const double share = MOLE_FRACTION(k) * SITE_COEFF_2(k);
            m.s[c] += share;
            m.anion_sum[a] += share;
        }
    for (int c = 1; c <= nc; ++c) m.tail[c] = SUM_REAL_RANGE(c, nc, m.s);
    const double total = m.tail[1];
    if (!(total > 0.0)) return;

    // Cell energies at lambda = 1: the formation energy (/RT) of the mixed
    // cell from the two pure cells. Only the constant part of the pair
    // tables is modelled.
    for (int a = 1; a <= na; ++a)
        for (int i = 1; i <= nc; ++i)
            for (int j = 1; j <= nc; ++j) {
                double e = 0.0;
                if (i != j) {
                    const int pr = pair_number(i, j, nc);
                    for (int power = 1; power < max_powers; ++power)
                        if (m.pair_energy_1[pr][a][power] != 0.0 || m.pair_energy_2[pr][a][power] != 0.0)
                            not_built("COMPUTE_GAYE_MODEL: composition-dependent cell energies");
                    if (m.pair_energy_2[pr][a][0] != 0.0)
                        not_built("COMPUTE_GAYE_MODEL: cell energies of the second kind");
                    e = -m.pair_energy_1[pr][a][0];
                }
                m.energy[i][j][a] = e;
            }
    for (int c = 1; c <= nc; ++c)
        for (int a = 1; a <= na; ++a) {
            if (m.anion_energy_1[c][a] != 0.0) not_built("COMPUTE_GAYE_MODEL: cation-anion energies");
            for (int b = 1; b <= na; ++b)
                if (m.anion_energy_2[c][a][b] != 0.0) not_built("COMPUTE_GAYE_MODEL: cation-anion energies");
        }

    // Start at the random distribution (lambda = 0) and follow the cell
    // energies up to lambda = 1, converging the balances at every step.
    const double root = std::sqrt(total);
    for (int c = 1; c <= nc; ++c) m.x[c] = m.s[c] / root;
    double lambda = 0.0;
    set_weights(lambda);
    if (nc >= 1) {
        for (;;) {
            for (int iteration = 0; iteration < 100; ++iteration)
                if (newton_step() < 1e-12) break;
            if (lambda >= 1.0) break;
            lambda = 1.0 - lambda > 0.2 ? lambda + 0.2 : 1.0;
            set_weights(lambda);
        }
        UPDATE_GAYE_SYSTEM();  // leaves the anion scales of the converged X
    }

    for (int c = 1; c <= nc; ++c)
        for (int a = 1; a <= na; ++a) {
            const int k = m.cell[c][a];
            if (k == 0) continue;
            const double mu = SITE_COEFF_2(k) * (2.0 * std::log(m.x[c]) + std::log(m.q[a]) - std::log(m.s[c]));
            CHEMICAL_POTENTIAL(k) = mu - std::log(MOLE_FRACTION(k));
        }
}

}  // namespace thermocore
