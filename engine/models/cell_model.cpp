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
// the whole configurational part: the caller adds no ideal term for this model.
//
// Cell energies (multiples of RT; W = exp(-lambda e) for an energy e) come
// from the excess terms of two constituents i1 = (c1, a1), i2 = (c2, a2),
// each times u^p with p the term's power index and u the difference of the
// two cation fractions y = S/T(1) (same anion) or of the two anion fractions
// z = A/T(1) (different anions):
//   kind 1, same anion: formation energy of the mixed cells (c1, c2, a);
//   kind 2, same anion: interaction of the pure cells, in mean field: the
//     cells (c1, c1, a) take y(c2) times the energy, (c2, c2, a) y(c1) times;
//   kind 1, different anions: energy of cation c1 at anion a2, half per
//     position of c1 in a cell around a2;
//   kind 2, different anions: the same around a1 times z(a2), and around a2
//     times z(a1).
// The energies depend on the composition, so each constituent's potential
// gains the sum over the cells of their amount times the derivative of their
// energy (the cell distribution itself is stationary at the equilibrium).
#include "models/cell_model.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine_state.hpp"
#include "helpers.hpp"
#include "models/newton_step.hpp"

namespace thermocore {

namespace {

constexpr int max_ions = 70;

// One energy term of the phase in compact numbers.
struct EnergyTerm {
    bool same_anion, first_kind;
    int c1, c2, a1, a2;  // c2 is not used for different anions
    int power;
    double value;
};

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
    EnergyTerm terms[MAX_EXCESS_TERMS];
    int term_count = 0;
    double y[max_ions + 1], z[max_ions + 1];  // cation and anion fractions
    double energy[max_ions + 1][max_ions + 1][max_ions + 1];  // E(i, j, a), symmetric in i, j
    double dy[max_ions + 1], dz[max_ions + 1];  // derivatives of the cells' energy by y and z
    double weight[max_ions + 1][max_ions + 1][max_ions + 1];  // exp(lambda E)
    double x[max_ions + 1];
    double q[max_ions + 1];  // anion scale factors
    double product[max_ions + 1][max_ions + 1];
    double balance[max_ions + 1];  // F(i)
    double scale_derivative[max_ions + 1][max_ions + 1];  // d ln Q(a) / d X(l)
    int pivot_row[max_ions + 1], pivot_col[max_ions + 1];
};

CellTables tables;

// The energy one term gives the cells around one anion: factor
// f = value u^p g per cell, times the cell's weight (which cells, and how
// many positions of the term's cation they hold).
struct TermPart {
    enum Cells { mixed, pure, positions } cells;
    int anion, c1, c2;
    double value;
    int power;
    bool by_anion;         // u from the anion fractions, else the cation fractions
    int u1, u2;            // u = q(u1) - q(u2)
    int g_kind, g_index;   // g = 1 (0), y(g_index) (1) or z(g_index) (2)
    double factor;

    double weight(int i, int j) const {
        switch (cells) {
            case mixed: return (i == c1 && j == c2) || (i == c2 && j == c1) ? 1.0 : 0.0;
            case pure: return i == c1 && j == c1 ? 1.0 : 0.0;
            default: return 0.5 * ((i == c1 ? 1.0 : 0.0) + (j == c1 ? 1.0 : 0.0));
        }
    }

    // Adds cells times the derivatives of f by the fractions.
    void add_gradient(double cells_amount, double* dy, double* dz) const {
        const CellTables& m = tables;
        const double* q = by_anion ? m.z : m.y;
        const double u = q[u1] - q[u2];
        const double g = g_kind == 0 ? 1.0 : (g_kind == 1 ? m.y[g_index] : m.z[g_index]);
        double* dq = by_anion ? dz : dy;
        if (power > 0) {
            const double d = cells_amount * value * power * std::pow(u, power - 1) * g;
            dq[u1] += d;
            dq[u2] -= d;
        }
        if (g_kind != 0) (g_kind == 1 ? dy : dz)[g_index] += cells_amount * value * std::pow(u, power);
    }
};

struct TermParts {
    TermPart part[2];
    int n = 0;
    const TermPart* begin() const { return part; }
    const TermPart* end() const { return part + n; }
};

TermParts term_parts(const EnergyTerm& e) {
    const CellTables& m = tables;
    TermParts r;
    auto add = [&](TermPart::Cells cells, int anion, int c1, int c2, int g_kind, int g_index) {
        TermPart& t = r.part[r.n++];
        t.cells = cells;
        t.anion = anion;
        t.c1 = c1;
        t.c2 = c2;
        t.value = e.value;
        t.power = e.power;
        t.by_anion = !e.same_anion;
        t.u1 = e.same_anion ? e.c1 : e.a1;
        t.u2 = e.same_anion ? e.c2 : e.a2;
        t.g_kind = g_kind;
        t.g_index = g_index;
        const double* q = t.by_anion ? m.z : m.y;
        const double g = g_kind == 0 ? 1.0 : (g_kind == 1 ? m.y[g_index] : m.z[g_index]);
        t.factor = e.value * std::pow(q[t.u1] - q[t.u2], e.power) * g;
    };
    if (e.same_anion && e.first_kind) {
        add(TermPart::mixed, e.a1, e.c1, e.c2, 0, 0);
    } else if (e.same_anion) {
        add(TermPart::pure, e.a1, e.c1, e.c1, 1, e.c2);
        add(TermPart::pure, e.a1, e.c2, e.c2, 1, e.c1);
    } else if (e.first_kind) {
        add(TermPart::positions, e.a2, e.c1, e.c1, 0, 0);
    } else {
        add(TermPart::positions, e.a1, e.c1, e.c1, 2, e.a2);
        add(TermPart::positions, e.a2, e.c1, e.c1, 2, e.a1);
    }
    return r;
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

    // Energy terms from the excess terms.
    m.term_count = 0;
    for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); ++t) {
        const int32_t i1 = EXCESS_TERM_INDICES(t, 1) + offset;
        const int32_t i2 = EXCESS_TERM_INDICES(t, 2) + offset;
        if (i1 < first || i1 > last || i2 < first || i2 > last)
            throw std::out_of_range("cell model: interaction constituent out of range");
        const int r1 = reduced_anion(SUBLATTICE_MEMBER(i1, 2)), r2 = reduced_anion(SUBLATTICE_MEMBER(i2, 2));
        EnergyTerm e;
        e.a1 = m.anion_number[r1];
        e.a2 = m.anion_number[r2];
        e.c1 = m.cation_number[SUBLATTICE_MEMBER(i1, 1)];
        e.c2 = m.cation_number[SUBLATTICE_MEMBER(i2, 1)];
        e.same_anion = r1 == r2;
        e.first_kind = EXCESS_TERM_CODE(t) % 100 == 1;
        e.power = EXCESS_TERM_INDICES(t, 3);
        e.value = EXCESS_TERM_VALUE(t);
        // Terms of ions not present, and powers below 0 (no reader writes
        // them), have no cells to act on.
        if (e.power < 0 || e.c1 == 0 || e.a1 == 0 || e.a2 == 0) continue;
        if (e.same_anion && (e.c2 == 0 || e.c1 == e.c2)) continue;
        m.terms[m.term_count++] = e;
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

    // Cell energies at lambda = 1 at the fractions of the phase.
    for (int c = 1; c <= nc; ++c) m.y[c] = m.s[c] / total;
    for (int a = 1; a <= na; ++a) m.z[a] = m.anion_sum[a] / total;
    for (int a = 1; a <= na; ++a)
        for (int i = 1; i <= nc; ++i)
            for (int j = 1; j <= nc; ++j) m.energy[i][j][a] = 0.0;
    for (int t = 0; t < m.term_count; ++t) {
        const EnergyTerm& e = m.terms[t];
        for (const TermPart& part : term_parts(e)) {
            if (part.factor == 0.0) continue;
            for (int i = 1; i <= nc; ++i)
                for (int j = 1; j <= nc; ++j) m.energy[i][j][part.anion] -= part.weight(i, j) * part.factor;
        }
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

    // Derivatives of the energy of all cells by the cation and anion
    // fractions, at the converged cell amounts.
    for (int c = 1; c <= nc; ++c) m.dy[c] = 0.0;
    for (int a = 1; a <= na; ++a) m.dz[a] = 0.0;
    for (int t = 0; t < m.term_count; ++t) {
        const EnergyTerm& e = m.terms[t];
        for (const TermPart& part : term_parts(e)) {
            double cells = 0.0;
            for (int i = 1; i <= nc; ++i)
                for (int j = 1; j <= nc; ++j)
                    cells += part.weight(i, j) * m.x[i] * m.x[j] * m.weight[i][j][part.anion] * m.q[part.anion];
            part.add_gradient(cells, m.dy, m.dz);
        }
    }
    double mean = 0.0;
    for (int c = 1; c <= nc; ++c) mean += m.y[c] * m.dy[c];
    for (int a = 1; a <= na; ++a) mean += m.z[a] * m.dz[a];

    for (int c = 1; c <= nc; ++c)
        for (int a = 1; a <= na; ++a) {
            const int k = m.cell[c][a];
            if (k == 0) continue;
            const double w = SITE_COEFF_2(k);
            const double cells = w * (2.0 * std::log(m.x[c]) + std::log(m.q[a]) - std::log(m.s[c]));
            const double energies = w / total * (m.dy[c] + m.dz[a] - mean);
            CHEMICAL_POTENTIAL(k) = cells + energies;
        }
}

}  // namespace thermocore
