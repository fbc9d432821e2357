// Measured curvature of the quadruplet phases of an assemblage (see the header).
#include "models/phase_curvature.hpp"

#include <algorithm>
#include <cmath>

#include "models/excess.hpp"
#include "models/models.hpp"

namespace thermocore {

CurvedPhases curved_phases;
bool quadruplet_phases_loaded = false;
bool ionic_liquids_loaded = false;
bool noted_kind[MAX_SOLUTION_PHASES + 1];

namespace {

// Whether the curvature of solution phase p is measured: a quadruplet phase,
// or a sublattice phase (SUBL, SUBLM) with two present constituents. Two end
// members that differ on one sublattice mix there with its site count, so
// that the curvature of their mode is that count times the ideal one, plus
// the excess: the full step of ideal mixing
// overshoots it several times over, and the mode swings from pass to pass
// while the damping halves its step (ZrH-Dupin at 1000 K: the interstitial
// H of BCC_A2 on three sites with a strongly negative L0, some 35 passes to
// bisect the last digits). With two present constituents the measurement
// takes two evaluations of the phase.
bool sublattice_pair(int32_t p) { return PHASE_FLAGS(p, 1) > 0 && MODEL_CODE(p).view().substr(0, 5) == " SUBL"; }
// A Kohler/Toop mixture (QKTO) with excess terms: its strong terms (the
// noble-metal phases) turn the step of ideal mixing, and the passes close in
// only linearly, the phase amount's row swinging while the damping halves.
// The model gives the second derivatives of its potentials, so that its
// curvature takes no evaluation of the phase.
bool kohler_toop_mixture(int32_t p) {
    return p >= 1 && p <= NUM_SOLUTION_PHASES && p <= MAX_SOLUTION_PHASES && MODEL_CODE(p).is(" QKTO ") &&
           EXCESS_LAST(p) >= EXCESS_FIRST(p);
}
bool measured_kind(int32_t p) { return (PHASE_FLAGS(p, 3) & 1) || sublattice_pair(p) || kohler_toop_mixture(p); }
bool ionic_liquid(int32_t p) { return MODEL_CODE(p).is(" SUBI "); }

// Relative change of one amount for the differences: small against the
// changes that shape the curvature, large against the rounding of the
// potentials (a few 1e-14 of values of some tens).
constexpr double kRelativeStep = 1e-6;
// A curvature whose scaled form has a pivot below this is taken as not
// positive definite: the phase keeps the ideal one.
constexpr double kSmallestPivot = 1e-6;
// Share of its phase below which a constituent of an ionic liquid keeps the
// curvature of ideal mixing. Its end members share ions with the other ones,
// so that a trace end member whose ions are major (Cr+3:O-2 beside Cr+3:Va
// and O2Sn) has a finite curvature, not the RT/n of ideal mixing: measured
// with them, the scaled curvature is singular far below any pivot bound.
constexpr double kLiquidTraceShare = 1e-4;

// Phases of at most this many constituents have their evaluations noted.
constexpr int32_t kNotedMaxSize = 4;
struct EvaluationNote {
    bool valid = false;
    double x[kNotedMaxSize];   // the fractions evaluated at
    double mu[kNotedMaxSize];  // the potentials they gave
};
EvaluationNote notes[MAX_SOLUTION_PHASES + 1];

// Whether the potentials of p are those of its evaluation at the fractions
// its amounts give (formed as the measurement forms them), as noted.
bool evaluated_at_amounts(int32_t p, double total) {
    const EvaluationNote& note = notes[p];
    if (!note.valid) return false;
    const int32_t f = PHASE_FIRST(p);
    for (int32_t k = 0; k <= PHASE_END(p) - f; ++k) {
        if (!(SPECIES_AMOUNT(f + k) / total == note.x[k]) || !(CHEMICAL_POTENTIAL(f + k) == note.mu[k])) return false;
    }
    return true;
}

double saved_x[MAX_CONSTITUENTS];
double saved_mu[MAX_CONSTITUENTS];
double saved_n[MAX_CONSTITUENTS];

// A measurement kept for the passes that follow while the phase's
// composition stays near the one measured: the scaled inverse changes
// little with it, and a curvature a little off still takes the passes
// most of the way (each pass leaves the error times the relative error of
// the curvature).
template <int32_t N>
struct MeasuredOf {
    int32_t phase = 0;  // 0: slot free
    bool definite = false;
    int32_t n = 0, age = 0;
    int32_t species[N];
    double x[N];  // fractions over the present constituents when measured
    // M^-1, M = D^-1/2 K D^-1/2 the curvature K scaled by the amounts D = diag(n).
    double scaled_inverse[N][N];
};
// The records kept for the passes, sized for the phases the passes measure.
using Measured = MeasuredOf<kPassCurvedMaxSize>;
Measured measured[kCurvedMaxPhases];
int32_t next_slot = 0;
// A measurement holds while no fraction has moved by more than kRemeasure
// (relative) from the one measured, and, while the composition moves on, for
// kKeptPasses passes: in the damped passes far from the equilibrium, where
// the fractions move most, a curvature a few passes old steers as well as a
// new one (CuFeC-Kang.dat, ClAlNa.dat: measured every pass, the measurements
// cost more than the passes they saved).
constexpr double kRemeasure = 0.1;
constexpr int32_t kKeptPasses = 4;

// The inverse of the scaled curvature M (lower triangle in `lower`) of an
// ionic liquid into rec, each eigenvalue of M taken at 1 at least: a trace
// keeps the ideal curvature, and along no mode does the step exceed that of
// ideal mixing. The liquid's excess terms (a four-constituent term of some
// -1e4 RT across both sublattices) make its curvature many hundred times the
// ideal one along some modes and below it, even negative, along others.
template <int32_t N>
bool clipped_inverse(const double (&lower)[N][N], const bool* trace, int32_t m, MeasuredOf<N>& rec) {
    int32_t major[N];
    int32_t q = 0;
    for (int32_t k = 0; k < m; ++k)
        if (!trace[k]) major[q++] = k;
    double a[N][N], v[N][N];
    for (int32_t i = 0; i < q; ++i)
        for (int32_t k = 0; k < q; ++k) {
            const int32_t hi = std::max(major[i], major[k]), lo = std::min(major[i], major[k]);
            a[i][k] = lower[hi][lo];
            v[i][k] = i == k ? 1.0 : 0.0;
        }
    // Cyclic Jacobi rotations until the off-diagonal part is negligible.
    for (int32_t sweep = 0; sweep < 50; ++sweep) {
        double off = 0.0, diag = 0.0;
        for (int32_t i = 0; i < q; ++i) {
            diag += a[i][i] * a[i][i];
            for (int32_t k = i + 1; k < q; ++k) off += a[i][k] * a[i][k];
        }
        if (!(off > 1e-30 * diag)) break;
        for (int32_t i = 0; i < q; ++i)
            for (int32_t k = i + 1; k < q; ++k) {
                if (a[i][k] == 0.0) continue;
                const double theta = (a[k][k] - a[i][i]) / (2.0 * a[i][k]);
                const double t = (theta >= 0.0 ? 1.0 : -1.0) / (std::fabs(theta) + std::sqrt(theta * theta + 1.0));
                const double c = 1.0 / std::sqrt(t * t + 1.0), sn = t * c;
                for (int32_t j = 0; j < q; ++j) {
                    const double aj_i = a[j][i], aj_k = a[j][k];
                    a[j][i] = c * aj_i - sn * aj_k;
                    a[j][k] = sn * aj_i + c * aj_k;
                }
                for (int32_t j = 0; j < q; ++j) {
                    const double ai_j = a[i][j], ak_j = a[k][j];
                    a[i][j] = c * ai_j - sn * ak_j;
                    a[k][j] = sn * ai_j + c * ak_j;
                }
                for (int32_t j = 0; j < q; ++j) {
                    const double vj_i = v[j][i], vj_k = v[j][k];
                    v[j][i] = c * vj_i - sn * vj_k;
                    v[j][k] = sn * vj_i + c * vj_k;
                }
            }
    }
    for (int32_t i = 0; i < m; ++i)
        for (int32_t k = 0; k < m; ++k) rec.scaled_inverse[i][k] = i == k ? 1.0 : 0.0;
    for (int32_t i = 0; i < q; ++i)
        for (int32_t k = 0; k < q; ++k) {
            double sum = 0.0;
            for (int32_t j = 0; j < q; ++j) sum += v[i][j] * v[k][j] / std::max(a[j][j], 1.0);
            if (!std::isfinite(sum)) return false;
            rec.scaled_inverse[major[i]][major[k]] = sum;
        }
    return true;
}

// Whether every phase measured takes the form of an ionic liquid's
// measurement (traces at the ideal curvature, the inverse clipped).
bool clip_every_phase = false;

template <int32_t N>
bool invert_curvature(const double (&h)[N][N], const double (&n)[N], const bool (&trace)[N], double total, bool liquid,
                      int32_t m, MeasuredOf<N>& rec);

// The second derivatives a Kohler/Toop mixture's model gives.
double analytic_h[kCurvedMaxSize][kCurvedMaxSize];

// Curvature of phase p over its present constituents c.species into the
// record r; false when it is not positive definite.
template <int32_t N>
bool measure_phase(int32_t p, const PhaseCurvature& c, MeasuredOf<N>& rec) {
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
    const int32_t m = c.n;
    double n[N];
    double total = 0.0;
    for (int32_t i = f; i <= e; ++i) total += SPECIES_AMOUNT(i);
    if (!(total > 0.0)) return false;
    for (int32_t k = 0; k < m; ++k) n[k] = SPECIES_AMOUNT(c.species[k]);

    const int32_t size = e - f + 1;
    double h[N][N];
    bool trace[N];
    const bool liquid = ionic_liquid(p) || clip_every_phase;
    if (!liquid && kohler_toop_mixture(p)) {
        // From the model's second derivatives at the fractions the amounts
        // give: d mu_i / d n_k = (H_ik - sum_j H_ij x_j) / N.
        if (size > kCurvedMaxSize) return false;
        for (int32_t k = 0; k < size; ++k) {
            saved_x[k] = MOLE_FRACTION(f + k);
            MOLE_FRACTION(f + k) = SPECIES_AMOUNT(f + k) / total;
        }
        const bool given = kohler_toop_curvature(p, &analytic_h[0][0], kCurvedMaxSize);
        for (int32_t k = 0; k < size; ++k) MOLE_FRACTION(f + k) = saved_x[k];
        if (!given) return false;
        for (int32_t i = 0; i < m; ++i) {
            const int32_t a = c.species[i] - f;
            double hx = 0.0;
            for (int32_t j = 0; j < size; ++j) hx += analytic_h[a][j] * (SPECIES_AMOUNT(f + j) / total);
            for (int32_t k = 0; k < m; ++k) h[i][k] = (analytic_h[a][c.species[k] - f] - hx) / total;
            trace[i] = false;
        }
        return invert_curvature(h, n, trace, total, false, m, rec);
    }
    for (int32_t k = 0; k < size; ++k) {
        saved_x[k] = MOLE_FRACTION(f + k);
        saved_mu[k] = CHEMICAL_POTENTIAL(f + k);
        saved_n[k] = SPECIES_AMOUNT(f + k);
    }
    // The fractions as the phase's evaluation forms them, with the amount
    // of `bumped` raised by h. The evaluation of a sublattice phase writes
    // the amounts back from its fractions: each one starts from the amounts
    // the pass found.
    auto evaluate_at = [&](int32_t bumped, double h) {
        for (int32_t k = 0; k < size; ++k) SPECIES_AMOUNT(f + k) = saved_n[k];
        const double sum = total + h;
        for (int32_t i = f; i <= e; ++i) MOLE_FRACTION(i) = SPECIES_AMOUNT(i) / sum;
        if (bumped > 0) MOLE_FRACTION(bumped) = (SPECIES_AMOUNT(bumped) + h) / sum;
        COMPUTE_PHASE_POTENTIALS(p, 4);
    };
    // h[i][k]: derivative of the potential of i with respect to the amount
    // of k; the potentials with k's amount raised first, then those at the
    // present amounts (whose evaluation leaves the work areas as the pass
    // found them).
    // The potentials of a sublattice phase depend on its fractions alone, so
    // that the derivatives with respect to the last amount follow from the
    // others (sum over k of h[i][k] n[k] = 0), and one evaluation less is
    // taken. A quadruplet phase measures every column.
    const int32_t bumped = (PHASE_FLAGS(p, 3) & 1) || ionic_liquid(p) || clip_every_phase ? m : m - 1;
    // The potentials at the present amounts, when the pass found them
    // evaluated there (the evaluation would repeat them bit for bit); the
    // work areas then hold the bumped evaluation until the phase is next
    // evaluated (at the end of the pass), and nothing reads them before.
    const bool at_amounts = !clip_every_phase && evaluation_noted(p) && evaluated_at_amounts(p, total);
    double step[N];
    for (int32_t k = 0; k < m; ++k) trace[k] = liquid && n[k] < kLiquidTraceShare * total;
    for (int32_t k = 0; k < bumped; ++k) {
        if (trace[k]) continue;
        step[k] = kRelativeStep * n[k];
        evaluate_at(c.species[k], step[k]);
        for (int32_t i = 0; i < m; ++i) h[i][k] = CHEMICAL_POTENTIAL(c.species[i]);
    }
    if (at_amounts) {
        notes[p].valid = false;
    } else {
        evaluate_at(0, 0.0);
    }
    for (int32_t i = 0; i < m; ++i) {
        const double mu0 = at_amounts ? saved_mu[c.species[i] - f] : CHEMICAL_POTENTIAL(c.species[i]);
        for (int32_t k = 0; k < bumped; ++k)
            if (!trace[k]) h[i][k] = (h[i][k] - mu0) / step[k];
        if (bumped < m) {
            double sum = 0.0;
            for (int32_t k = 0; k < bumped; ++k) sum += h[i][k] * n[k];
            h[i][m - 1] = -sum / n[m - 1];
        }
    }
    for (int32_t k = 0; k < size; ++k) {
        MOLE_FRACTION(f + k) = saved_x[k];
        CHEMICAL_POTENTIAL(f + k) = saved_mu[k];
        SPECIES_AMOUNT(f + k) = saved_n[k];
    }
    return invert_curvature(h, n, trace, total, liquid, m, rec);
}

// The inverse of the curvature h (h[i][k]: derivative of the potential of
// present constituent i with respect to the amount of k; amounts n, phase
// total `total`) scaled by the amounts into rec; false when it is not
// positive definite.
template <int32_t N>
bool invert_curvature(const double (&h)[N][N], const double (&n)[N], const bool (&trace)[N], double total, bool liquid,
                      int32_t m, MeasuredOf<N>& rec) {

    // Excess over ideal mixing, symmetrised: h - (diag(1/n) - 1/N).
    double ex[N][N];
    for (int32_t i = 0; i < m; ++i)
        for (int32_t k = 0; k < m; ++k) {
            const double ideal = (i == k ? 1.0 / n[i] : 0.0) - 1.0 / total;
            ex[i][k] = trace[i] || trace[k] ? 0.0 : 0.5 * (h[i][k] + h[k][i]) - ideal;
        }
    // Projected so that it takes nothing from the amounts (ex n = 0: the
    // potentials do not change when every amount grows in proportion), with
    // R = I - n 1'/N: ex := R' ex R. An ionic liquid's traces keep the
    // ideal curvature: its majors are projected among themselves (w, the
    // amounts of the majors, in place of n), so that the measured block with
    // the ideal traces beside it still takes nothing from the amounts.
    double w[N], weight = 0.0;
    for (int32_t k = 0; k < m; ++k) {
        w[k] = trace[k] ? 0.0 : n[k];
        weight += w[k];
    }
    if (!liquid) weight = total;
    double row[N], col[N];
    for (int32_t i = 0; i < m; ++i) {
        double s = 0.0;
        for (int32_t k = 0; k < m; ++k) s += ex[i][k] * w[k];
        row[i] = s / weight;  // (ex n)_i / N
    }
    for (int32_t i = 0; i < m; ++i)
        for (int32_t k = 0; k < m; ++k) ex[i][k] -= row[i];  // ex R: ex - (ex n) 1'/N
    for (int32_t k = 0; k < m; ++k) {
        double s = 0.0;
        for (int32_t i = 0; i < m; ++i) s += w[i] * ex[i][k];
        col[k] = s / weight;  // (n' ex R)_k / N
    }
    for (int32_t i = 0; i < m; ++i)
        for (int32_t k = 0; k < m; ++k) ex[i][k] -= col[k];  // R' (ex R)

    // Scaled: M = I + D^1/2 ex D^1/2 with D = diag(n); inverse = D^1/2 M^-1 D^1/2.
    double r[N];
    for (int32_t i = 0; i < m; ++i) r[i] = std::sqrt(n[i]);
    double L[N][N];
    for (int32_t i = 0; i < m; ++i)
        for (int32_t k = 0; k <= i; ++k) L[i][k] = (i == k ? 1.0 : 0.0) + r[i] * ex[i][k] * r[k];
    if (liquid) return clipped_inverse(L, trace, m, rec);
    // Cholesky, M = L L'.
    for (int32_t j = 0; j < m; ++j) {
        double d = L[j][j];
        for (int32_t k = 0; k < j; ++k) d -= L[j][k] * L[j][k];
        if (!(d > kSmallestPivot)) return false;
        d = std::sqrt(d);
        L[j][j] = d;
        for (int32_t i = j + 1; i < m; ++i) {
            double s = L[i][j];
            for (int32_t k = 0; k < j; ++k) s -= L[i][k] * L[j][k];
            L[i][j] = s / d;
        }
    }
    // M^-1 column by column, then scaled back.
    for (int32_t col_k = 0; col_k < m; ++col_k) {
        double y[N];
        for (int32_t i = 0; i < m; ++i) {
            double s = i == col_k ? 1.0 : 0.0;
            for (int32_t k = 0; k < i; ++k) s -= L[i][k] * y[k];
            y[i] = s / L[i][i];
        }
        for (int32_t i = m - 1; i >= 0; --i) {
            double s = y[i];
            for (int32_t k = i + 1; k < m; ++k) s -= L[k][i] * y[k];
            y[i] = s / L[i][i];
        }
        for (int32_t i = 0; i < m; ++i) rec.scaled_inverse[i][col_k] = y[i];
    }
    return true;
}

// The record of p's curvature that holds at the present amounts, measured
// anew where none does.
const Measured& curvature_of(int32_t p, const PhaseCurvature& c) {
    double total = 0.0;
    for (int32_t k = 0; k < c.n; ++k) total += SPECIES_AMOUNT(c.species[k]);
    Measured* slot = nullptr;
    for (auto& r : measured)
        if (r.phase == p) slot = &r;
    if (slot != nullptr && slot->n == c.n) {
        ++slot->age;
        bool same = true;
        double far = 0.0;
        for (int32_t k = 0; k < c.n; ++k) {
            const double x = SPECIES_AMOUNT(c.species[k]) / total;
            same = same && slot->species[k] == c.species[k];
            far = std::max(far, std::fabs(x - slot->x[k]) / slot->x[k]);
        }
        // A curvature from the model's second derivatives is taken anew as
        // soon as the composition has moved by kRemeasure, without the
        // grace of kKeptPasses: it costs no evaluation, and one a little
        // off near the equilibrium leaves the passes converging linearly
        // (NobleMetals-Kaye, its phase amount's row swinging).
        if (same && (far <= kRemeasure || (slot->age < kKeptPasses && !kohler_toop_mixture(p))))
            return *slot;
    }
    if (slot == nullptr) {
        slot = &measured[next_slot];
        next_slot = (next_slot + 1) % kCurvedMaxPhases;
    }
    slot->phase = p;
    slot->age = 0;
    slot->n = c.n;
    for (int32_t k = 0; k < c.n; ++k) {
        slot->species[k] = c.species[k];
        slot->x[k] = SPECIES_AMOUNT(c.species[k]) / total;
    }
    slot->definite = measure_phase(p, c, *slot);
    return *slot;
}

}  // namespace

namespace {

// A measurement taken for one use only, outside the records kept for the
// passes.
MeasuredOf<kCurvedMaxSize> fresh;

// G = D^1/2 M^-1 D^1/2 of the measurement rec at the present amounts into c.
template <int32_t N>
void take_inverse(const MeasuredOf<N>& rec, PhaseCurvature& c) {
    double r[kCurvedMaxSize];
    for (int32_t k = 0; k < c.n; ++k) r[k] = std::sqrt(SPECIES_AMOUNT(c.species[k]));
    for (int32_t i = 0; i < c.n; ++i)
        for (int32_t k = 0; k < c.n; ++k) c.inverse[i][k] = r[i] * rec.scaled_inverse[i][k] * r[k];
}

// The curvatures of the assemblage into curved_phases: those of `measured_kind`
// phases and, with `ionic`, of the ionic liquids, from the kept records; or,
// with `every`, those of every phase but a plain ideal mixture, measured
// anew in the form of an ionic liquid's.
void measure_assemblage(bool ionic, bool every) {
    curved_phases.count = 0;
    clip_every_phase = every;
    const bool kept = !every;
    const int32_t size_cap = every ? kCurvedMaxSize : kPassCurvedMaxSize;
    for (int32_t s = 1; s <= NUM_ASSEMBLAGE && curved_phases.count < kCurvedMaxPhases; ++s) {
        const int32_t p = ASSEMBLAGE_LIST(s);
        const bool liquid = (ionic && ionic_liquid(p)) || (every && !plain_ideal_mixture(p));
        if (!(measured_kind(p) || liquid) || PHASE_END(p) - PHASE_FIRST(p) + 1 > MAX_CONSTITUENTS) continue;
        PhaseCurvature& c = curved_phases.phase[curved_phases.count];
        c.position = s;
        c.n = 0;
        bool fits = true;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p) && fits; ++i) {
            if (!(SPECIES_AMOUNT(i) > 0.0)) continue;
            if (c.n == size_cap) fits = false;
            else c.species[c.n++] = i;
        }
        const bool analytic = !liquid && kohler_toop_mixture(p);
        if (!fits || c.n < 2 || (!(PHASE_FLAGS(p, 3) & 1) && !liquid && !analytic && c.n != 2)) continue;
        if (kept) {
            const Measured& rec = curvature_of(p, c);
            if (!rec.definite) continue;
            take_inverse(rec, c);
        } else {
            fresh.n = c.n;
            fresh.definite = measure_phase(p, c, fresh);
            if (!fresh.definite) continue;
            take_inverse(fresh, c);
        }
        ++curved_phases.count;
    }
}

}  // namespace

void measure_curvature_of_assemblage(bool ionic) { measure_assemblage(ionic, false); }

void measure_curvature_at_fixed_amounts() {
    measure_assemblage(false, true);
    clip_every_phase = false;
}

void begin_evaluation_note(int32_t p) {
    EvaluationNote& note = notes[p];
    const int32_t f = PHASE_FIRST(p);
    for (int32_t k = 0; k <= PHASE_END(p) - f; ++k) note.x[k] = MOLE_FRACTION(f + k);
}

void end_evaluation_note(int32_t p) {
    EvaluationNote& note = notes[p];
    const int32_t f = PHASE_FIRST(p);
    for (int32_t k = 0; k <= PHASE_END(p) - f; ++k) note.mu[k] = CHEMICAL_POTENTIAL(f + k);
    note.valid = true;
}

void forget_measured_curvatures() {
    for (auto& r : measured) r.phase = 0;
    next_slot = 0;
    quadruplet_phases_loaded = false;
    ionic_liquids_loaded = false;
    for (int32_t p = 1; p <= NUM_SOLUTION_PHASES; ++p) {
        quadruplet_phases_loaded = quadruplet_phases_loaded || measured_kind(p);
        ionic_liquids_loaded = ionic_liquids_loaded || ionic_liquid(p);
    }
    if (!quadruplet_phases_loaded) return;
    for (int32_t p = 1; p <= NUM_SOLUTION_PHASES; ++p) {
        notes[p].valid = false;
        noted_kind[p] = !(PHASE_FLAGS(p, 3) & 1) && sublattice_pair(p) && PHASE_END(p) - PHASE_FIRST(p) + 1 <= kNotedMaxSize;
    }
}

}  // namespace thermocore
