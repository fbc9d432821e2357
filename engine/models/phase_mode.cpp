// Composition transfer between an ordered sublattice phase (SUBO) and its
// disordered partner, and the evaluation of a phase at the carried
// composition: the ordered phase's potentials become its own value at its
// site fractions, minus its value at the disordered configuration, plus the
// partner's value there (through the partner's component potentials).
#include <algorithm>
#include <cmath>

#include "elimination.hpp"
#include "models/excess.hpp"
#include "models/models.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

// Kept between calls: mode 1 gathers, the partner's mode 3 fills the
// potentials, the ordered phase's mode 3 reads them.
FArray1<double, 0, 140> DISORDERED_FRACTION;
FArray1<double, 0, 140> PARTNER_ELEMENT_POTENTIAL;
// The target's chemical potentials on entry of a mode-3 evaluation, and the
// partner's full potentials afterwards.
FArray1<double, 1, NSP> POTENTIAL_SAVE;

bool is_ordered(int32_t p) { return MODEL_CODE(p).view().substr(0, 5) == " SUBO"; }

int32_t sublattices(int32_t p) { return std::clamp<int32_t>(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES); }

// Partner constituent (first block) or component (second block) number held at slot j.
int32_t member_number(int32_t j, int32_t s) { return std::clamp<int32_t>(SUBLATTICE_INDEX(j, s), 0, 140); }

void gather(int32_t P) {
    for (int k = 0; k <= 140; ++k) DISORDERED_FRACTION(k) = PARTNER_ELEMENT_POTENTIAL(k) = 0.0;
    bool touched[141] = {};
    double S = 0.0;
    for (int32_t s = 1; s <= sublattices(P); ++s)
        for (int32_t j = PHASE_FIRST(P); j <= SITE_LAST(P, s); ++j) {
            const double w = SUBLATTICE_SITES(P, s) * SITE_FRACTION(j, s);
            const int32_t k = member_number(j, s);
            DISORDERED_FRACTION(k) += w;
            touched[k] = true;
            S += w;
        }
    if (S == 0.0 || S >= 1.0) return;
    for (int k = 0; k <= 140; ++k)
        if (touched[k]) DISORDERED_FRACTION(k) /= S;
}

void carry(int32_t P, int32_t T) {
    auto& W = SITE_WEIGHTED_FRACTION;
    if (is_ordered(T)) {
        for (int32_t s = 1; s <= sublattices(P); ++s)
            for (int32_t j = PHASE_FIRST(P); j <= SITE_LAST(P, s); ++j)
                W(j, s) = SUBLATTICE_NCON(P, s) == 1 ? 1.0 : DISORDERED_FRACTION(member_number(j, s));
    } else {
        const int32_t nt = sublattices(T);
        for (int32_t s = 1; s <= sublattices(P); ++s)
            for (int32_t j = PHASE_FIRST(P); j <= SITE_LAST(P, s); ++j) {
                const int32_t k = member_number(j, s);
                int32_t t = 1;
                while (t < nt && k > SUBLATTICE_END(T, t)) ++t;
                const int32_t row = k + SUBLATTICE_SHIFT(T, t);
                if (nt >= 1 && row >= PHASE_FIRST(T) && row <= SITE_LAST(T, t)) W(row, t) = DISORDERED_FRACTION(k);
            }
        for (int32_t t = 1; t <= nt; ++t)
            if (SUBLATTICE_NCON(T, t) == 1) W(PHASE_FIRST(T), t) = 1.0;
    }
    for (int32_t s = 1; s <= sublattices(T); ++s) {
        double S = 0.0;
        for (int32_t j = PHASE_FIRST(T); j <= SITE_LAST(T, s); ++j) S += W(j, s);
        const double f = S > 0.0 ? 1.0 / S : S;
        for (int32_t j = PHASE_FIRST(T); j <= SITE_LAST(T, s); ++j) SITE_FRACTION(j, s) = f * W(j, s);
    }
    for (int32_t i = PHASE_FIRST(T); i <= PHASE_END(T); ++i) FRACTION_BACKUP(i) = MOLE_FRACTION(i);
    COMPUTE_SITE_FRACTIONS(T, 2);
}

// Sum over the sublattices of a(s) ln y of constituent i's sites (positive ones only).
double ideal_term(int32_t T, int32_t i) {
    double L = 0.0;
    for (int32_t s = 1; s <= sublattices(T); ++s) {
        const double y = SITE_FRACTION(MEMBER_SITE(i, s), s);
        if (y > 0.0) L += SUBLATTICE_SITES(T, s) * std::log(y);
    }
    return L;
}

// Component potentials of the partner from its constituents' full potentials.
void solve_partner_potentials(int32_t T) {
    const int32_t first = PHASE_FIRST(T), end = PHASE_END(T);
    const int32_t ne = NUM_ELEMENTS;
    int32_t rows = 0;
    for (int32_t i = first; i <= end; ++i) {
        const bool flagged = SPECIES_MODEL_FLAGS(i) & 1;
        const double v = flagged ? CHEMICAL_POTENTIAL(i) + EXCESS_SAVED(i) + ideal_term(T, i)
                                 : CHEMICAL_POTENTIAL(i);
        if (flagged && rows < NSP) {
            ++rows;
            WORK_MATRIX(rows, 0) = v;
            for (int32_t e = 1; e <= ne; ++e) WORK_MATRIX(rows, e) = STOICHIOMETRY(i, e);
        }
        CHEMICAL_POTENTIAL(i) = POTENTIAL_SAVE(i);
        POTENTIAL_SAVE(i) = v;
    }
    if (ne < 1) return;
    // Rows the phase does not fill take no part (no stale rows of an earlier solve).
    for (int32_t r = rows + 1; r <= ne; ++r)
        for (int32_t c = 0; c <= ne; ++c) WORK_MATRIX(r, c) = 0.0;
    const int32_t last_row = std::max(rows, ne);
    for (int32_t e = 1; e <= ne; ++e) PARTNER_ELEMENT_POTENTIAL(e) = ELEMENT_POTENTIAL(e);
    for (int32_t r = 1; r <= ne; ++r) {
        RHS_MAGNITUDE(r) = std::fabs(WORK_MATRIX(r, 0));
        PIVOT_PERMUTATION(r) = r;
    }
    const int32_t one = 1;
    const double factor = 1e13;
    for (int32_t k = 1; k <= ne; ++k) {
        int32_t m = 2;
        ELIMINATION_STEP(m, one, k, last_row, ne, factor);
    }
    for (int32_t r = ne; r >= 1; --r) {
        const double p = WORK_MATRIX(r, r);
        const int32_t q = PIVOT_PERMUTATION(r);
        if (p == 0.0) {
            ELEMENT_POTENTIAL(q) = 0.0;
            continue;
        }
        const double x = WORK_MATRIX(r, 0) / p;
        ELEMENT_POTENTIAL(q) = x;
        for (int32_t u = 1; u < r; ++u) {
            const double prod = WORK_MATRIX(u, r) * x;
            double b = WORK_MATRIX(u, 0) - prod;
            if (std::fabs(b) * 1e13 < std::fabs(prod) || std::fabs(b) * 1e13 < RHS_MAGNITUDE(u)) b = 0.0;
            WORK_MATRIX(u, 0) = b;
        }
    }
    for (int32_t e = 1; e <= ne; ++e) std::swap(PARTNER_ELEMENT_POTENTIAL(e), ELEMENT_POTENTIAL(e));
}

}  // namespace

void EVALUATE_PHASE_IN_MODE(int32_t mode, int32_t source, int32_t target) {
    if (mode == 1) {
        gather(source);
        return;
    }
    const int32_t T = target;
    carry(source, T);
    if (mode == 2) return;

    const int32_t first = PHASE_FIRST(T), end = PHASE_END(T);
    const bool magnetic = MODEL_CODE(T).at(6) == 'M';
    const double tc = magnetic ? PHASE_TC(T) : 0.0, beta = magnetic ? PHASE_BETA(T) : 0.0;

    for (int32_t i = first; i <= end; ++i) POTENTIAL_SAVE(i) = CHEMICAL_POTENTIAL(i);
    COMPUTE_EXCESS_GIBBS(T, mode);
    for (int32_t i = first; i <= end; ++i) EXCESS_SAVED(i) = CHEMICAL_POTENTIAL(i);
    ASSEMBLE_PHASE_PROPERTIES(T, std::clamp<int32_t>(mode, 1, 4));

    if (!is_ordered(T)) {
        solve_partner_potentials(T);
    } else {
        for (int32_t i = first; i <= end; ++i) {
            if (!(SPECIES_MODEL_FLAGS(i) & 1)) continue;
            double mu = POTENTIAL_SAVE(i) - EXCESS_SAVED(i) - CHEMICAL_POTENTIAL(i) - ideal_term(T, i);
            for (int32_t s = 1; s <= sublattices(T); ++s) {
                const int32_t e = member_number(SITE_LAST(T, s) + SUBLATTICE_MEMBER(i, s), s);
                mu += SUBLATTICE_SITES(T, s) * PARTNER_ELEMENT_POTENTIAL(e);
            }
            CHEMICAL_POTENTIAL(i) = mu;
        }
    }
    for (int32_t i = first; i <= end; ++i) MOLE_FRACTION(i) = FRACTION_BACKUP(i);
    if (magnetic) {
        PHASE_TC(T) = tc;
        PHASE_BETA(T) = beta;
    }
}

double SOLVE_FRACTION_EQUILIBRIUM(double a, double K, double y0) {
    double y = (y0 + a > 0.0 && y0 + a < 1.0) ? y0 : 0.5;
    // Newton steps converge in a few dozen; a run this long has no root.
    for (int n = 0; n < 10000; ++n) {
        const double d = y + a;
        if (d == 0.0) return 0.0;
        if (d == 1.0) return 0.0;
        const double f = d / (1.0 - y), g = y / (1.0 - d);
        const double next = y - (y * d - K * (1.0 - y) * (1.0 - d)) / (f + g);
        if (next >= 1.0) {
            y = 0.5 * (y + 1.0);
        } else if (next <= 0.0) {
            if (0.5 * y < 1e-75) return 0.0;
            y *= 0.5;
        } else if (std::fabs(next - y) < std::fabs(y) * 1e-14) {
            return next;
        } else {
            y = next;
        }
    }
    return 0.0;
}

}  // namespace thermocore
