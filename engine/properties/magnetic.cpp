// Magnetic contribution G = RT ln(beta+1) g(tau), tau = T/Tc, for one species
// or for a whole solution phase whose Tc and beta depend on composition, with
// the enthalpy, entropy and heat capacity and the partials of a phase.
#include <algorithm>
#include <cmath>

#include "engine_state.hpp"
#include "properties/phase_assembly.hpp"
#include "properties/term_kernels.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

// g and its logarithmic tau-derivatives: D1 = -tau g', D2 = tau g' + tau^2 g'',
// E = (tau d/dtau)^3 g.
struct magnetic_function {
    // The zero defaults are also the result for a Tc of zero, where evaluate_magnetic_function
    // takes neither branch and the species or phase gets no magnetic part.
    double g = 0.0, D1 = 0.0, D2 = 0.0, E = 0.0;
};

// Below Tc g is 1 plus terms in tau^-1, tau^3, tau^9 and tau^15; above it g has terms in tau^-5,
// tau^-15 and tau^-25. For a term in tau^n, tau d/dtau just multiplies by n, so D1, D2 and E reuse
// the same terms times -n, n^2 and n^3. The two branches meet at tau = 1: with structure 0.4 both
// give g = -0.0666, so a constant changed in one branch alone would make G jump at Tc.
magnetic_function evaluate_magnetic_function(double tc, double structure, double T) {
    magnetic_function m;
    const double p = structure;
    if (tc > EVAL_TEMPERATURE) {
        const double tau = T / tc;
        const double K = 3.555 / (6.07096 * p - 16.3688);
        const double t3 = tau * tau * tau;
        const double A3 = K * (1.0 - p) * t3;
        const double t6 = t3 * t3;
        const double A9 = A3 * t6 / 22.5;
        const double A15 = 0.01 * A3 * t6 * t6;
        const double Am = 3.55 * K / tau;
        m.g = 1.0 + Am + A3 + A9 + A15;
        // The factors are 3, 3 * 3 = 9 and 3 * 5 = 15, the powers of tau; Am goes as tau^-1 and
        // keeps its sign under -tau d/dtau.
        m.D1 = Am - 3.0 * (A3 + 3.0 * A9 + 5.0 * A15);
        m.D2 = Am + 9.0 * (A3 + 9.0 * A9 + 25.0 * A15);
        m.E = 27.0 * (A3 + 27.0 * A9 + 125.0 * A15) - Am;
    } else if (tc > 1e-25) {
        const double r = tc / T;  // 1/tau
        const double r5 = r * r * r * r * r;
        const double r10 = r5 * r5;
        const double B5 = 1.5975 * p * r5 / (4.3364 * p - 11.692);
        const double B15 = B5 * r10 / 31.5;
        const double B25 = B5 * r10 * r10 / 150.0;
        m.g = B5 + B15 + B25;
        m.D1 = 5.0 * (B5 + 3.0 * B15 + 5.0 * B25);
        m.D2 = 25.0 * (B5 + 9.0 * B15 + 25.0 * B25);
        m.E = -125.0 * (B5 + 27.0 * B15 + 125.0 * B25);
    }
    return m;
}

// s := s + t, or exactly 0 when the sum cancels to within 1e-13 of t.
inline void add_cancelling(double& s, double t) {
    // Adding -0.3 to a sum of 0.3 may leave about 5e-17 instead of 0. The sign of the finished Tc
    // or beta decides whether it is rescaled as antiferromagnetic, so such a rounding rest must
    // not survive. A zero t leaves s unchanged.
    const double n = s + t;
    s = 1e13 * std::fabs(n) < std::fabs(t) ? 0.0 : n;
}

// Series S(w) = sum C(g+v) w^v, v = 0..n-1, and its derivative, stopping after
// the first power below 1e-75 in magnitude.
void magnetic_series(const double* C, int32_t g, int32_t n, double w, double& S, double& Sd) {
    S = C[g];
    Sd = 0.0;
    double pw = 1.0;  // w^(v-1)
    for (int32_t v = 1; v < n; ++v) {
        // The derivative needs w^(v-1), so it is taken before pw moves on. Coefficients 10, 4, 2
        // at w = 0.5 give S = 10 + 2 + 0.5 = 12.5 and Sd = 4 + 2 * 0.5 * 2 = 6.
        Sd += v * pw * C[g + v];
        const double next = pw * w;
        S += C[g + v] * next;
        // At w = 0 this stops after v = 1, when Sd already holds the first-order coefficient, the
        // one derivative term that survives there.
        if (std::fabs(next) < 1e-75) break;
        pw = next;
    }
}

// The number of coefficient rows of a term is stored in the column after its N constituents. The
// result is at least 1, because the loops over the terms advance by it and would not end on a
// zero.
inline int32_t term_row_count(int32_t g, int32_t N) {
    if (N + 1 < 1 || N + 1 > MAX_TERM_COLUMNS) return 1;
    return std::max<int32_t>(MAG_TERM_INDICES(g, N + 1), 1);
}

// Magnetic terms of a phase without sublattices, added to total and to the
// partials (C = MAG_COEFF_TC or MAG_COEFF_BETA, based).
void add_plain_terms(int32_t p, const double* C, double& total, FArray1<double, 1, NSP>& partial) {
    const int32_t off = PHASE_OFFSET(p);
    const int32_t last = std::min<int32_t>(MAG_LAST(p), MAX_MAGNETIC_TERMS);
    for (int32_t g = MAG_FIRST(p); g >= 1 && g <= last;) {
        const int32_t N = MAG_TERM_CODE(g);
        const int32_t n = term_row_count(g, N);
        const int32_t a = off + MAG_TERM_INDICES(g, 1), b = off + MAG_TERM_INDICES(g, 2);
        const double xa = MOLE_FRACTION(a), xb = MOLE_FRACTION(b);
        // A term with a missing constituent is passed over whole, partials included; g still moves
        // on below.
        if (xa > 0.0 && xb > 0.0) {
            if (N == 2) {
                double S, Sd;
                magnetic_series(C, g, n, xa - xb, S, Sd);
                // Product rule on xa * xb * S(xa - xb), with the fractions taken as independent;
                // the series argument falls as xb rises, hence the minus sign in the partial of b.
                partial(a) += xb * S + xa * xb * Sd;
                partial(b) += xa * S - xa * xb * Sd;
                add_cancelling(total, xa * xb * S);
            } else if (N == 3) {
                const int32_t c = off + MAG_TERM_INDICES(g, 3);
                const double xc = MOLE_FRACTION(c);
                if (xc != 0.0) {
                    // L is the mean coefficient plus each deviation times its fraction.
                    // Coefficients 3, 6, 9 at fractions 0.2, 0.3, 0.5 give m = 6 and L = 6 - 0.6 +
                    // 0 + 1.5 = 6.9. Since dL/dxa * xa = da, the partial of a is (L + da) * xb *
                    // xc.
                    const double m = (C[g] + C[g + 1] + C[g + 2]) / 3.0;
                    const double da = (C[g] - m) * xa, db = (C[g + 1] - m) * xb, dc = (C[g + 2] - m) * xc;
                    const double L = m + da + db + dc;
                    partial(a) += (L + da) * xb * xc;
                    partial(b) += (L + db) * xa * xc;
                    partial(c) += (L + dc) * xa * xb;
                    add_cancelling(total, L * xa * xb * xc);
                }
            } else {
                // Codes other than 2 and 3 are handled as four constituents with a single constant
                // coefficient.
                const int32_t c = off + MAG_TERM_INDICES(g, 3), d = off + MAG_TERM_INDICES(g, 4);
                const double xc = MOLE_FRACTION(c), xd = MOLE_FRACTION(d);
                if (xc != 0.0 && xd != 0.0) {
                    const double L = C[g];
                    partial(a) += L * xb * xc * xd;
                    partial(b) += L * xa * xc * xd;
                    partial(c) += L * xa * xb * xd;
                    partial(d) += L * xa * xb * xc;
                    add_cancelling(total, L * xa * xb * xc * xd);
                }
            }
        }
        g += n;
    }
}

// Magnetic terms of a sublattice phase in site fractions: the total and the
// site derivatives (mode 2: Tc into TC_SITE_DERIV, 3: beta into
// BETA_SITE_DERIV).
void add_sublattice_terms(int32_t p, const double* C, double& total,
                          FArray2<double, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES>& deriv, int32_t mode) {
    // Shared record through which ADD_TERNARY_TERM and ADD_BINARY_SERIES work: its fields are
    // filled before those calls, and TERM_VALUE is read straight after them.
    InteractionTerm& it = INTERACTION_TERM;
    const int32_t last = std::min<int32_t>(MAG_LAST(p), MAX_MAGNETIC_TERMS);
    for (int32_t g = MAG_FIRST(p); g >= 1 && g <= last;) {
        // The clamp keeps q inside the nine-element arrays below; the row count still uses the
        // code as stored.
        const int32_t N = std::clamp<int32_t>(MAG_TERM_CODE(g), 0, 8);
        const int32_t n = term_row_count(g, MAG_TERM_CODE(g));
        const int32_t K = MAG_TERM_SUBLATTICE(g, 1);
        // Kp is the position of the first constituent that merely multiplies the term. Positions 1
        // to Kp - 1 interact: two for K = 3, three for K = 4, four for K = 5 or 6.
        const int32_t Kp = K == 6 ? 5 : K;
        // The step to the next term comes before the continue statements, which would otherwise
        // repeat the same term for ever; g0 keeps the current one.
        g += n;
        const int32_t g0 = g - n;

        int32_t site[9], sub[9];
        double y[9];
        bool skip = N < 2;
        for (int32_t q = 1; q <= N && !skip; ++q) {
            site[q] = MAG_TERM_SITE(g0, q + 1);
            sub[q] = MAG_TERM_SUBLATTICE(g0, q + 1);
            if (site[q] < 1 || site[q] > MAX_CONSTITUENTS || sub[q] < 1 || sub[q] > MAX_SUBLATTICES) {
                skip = true;
                break;
            }
            y[q] = SITE_FRACTION(site[q], sub[q]);
            it.TERM_FRACTIONS(q) = y[q];
            if (y[q] == 0.0) skip = true;
        }
        // Makes sure that the positions read by the branch below were filled: four for K = 5 and
        // 6, three for K = 4. K = 3 needs two, which the test on N has secured.
        if (skip || Kp < 3 || Kp > 5 || (K == 5 && N < 4) || (K == 6 && N < 4) || (Kp == 4 && N < 3)) continue;
        it.TERM_KIND(1) = MAG_TERM_SUBLATTICE(g0, 2);
        double P = 1.0;
        // P stays 1 when no constituent follows the interacting ones. V is kept free of P, which
        // enters the total at the end and the derivatives of the interacting sites directly.
        for (int32_t q = Kp; q <= N; ++q) P *= y[q];
        it.TERM_DCOEFF = P;
        if (P < 1e-75) continue;
        it.TERM_FIRST_COEFF = g0;
        it.TERM_COUNT = n;

        double V;
        if (Kp == 3) {
            double S, Sd;
            magnetic_series(C, g0, n, y[1] - y[2], S, Sd);
            V = y[1] * y[2] * S;
            deriv(site[1], sub[1]) += P * (y[2] * S + y[1] * y[2] * Sd);
            deriv(site[2], sub[2]) += P * (y[1] * S - y[1] * y[2] * Sd);
        } else if (Kp == 4) {
            ADD_TERNARY_TERM(site[1], site[2], site[3], y[1], y[2], y[3], C, mode);
            V = it.TERM_VALUE;
        } else if (K == 5) {
            it.TERM_KIND(2) = MAG_TERM_SUBLATTICE(g0, 4);
            ADD_BINARY_SERIES(site[1], site[2], site[3], site[4], C, mode);
            V = it.TERM_VALUE;
        } else {  // K = 6: four constituents on one sublattice
            const double L = C[g0];
            V = L * y[1] * y[2] * y[3] * y[4];
            deriv(site[1], sub[1]) += P * L * y[2] * y[3] * y[4];
            deriv(site[2], sub[2]) += P * L * y[1] * y[3] * y[4];
            deriv(site[3], sub[3]) += P * L * y[1] * y[2] * y[4];
            deriv(site[4], sub[4]) += P * L * y[1] * y[2] * y[3];
        }
        // The derivative by a multiplying fraction is V times the product of the other ones. With
        // fractions 0.5 and 0.2 the first gets V * 0.2 and the second V * 0.5.
        for (int32_t q = Kp; q <= N; ++q) {
            double others = 1.0;
            for (int32_t r = Kp; r <= N; ++r)
                if (r != q) others *= y[r];
            deriv(site[q], sub[q]) += V * others;
        }
        add_cancelling(total, V * P);
    }
}

}  // namespace

// For k < 1 the species -k is evaluated and its result replaces PHASE_PROPERTY_WORK. Otherwise the
// phase p is evaluated: Tc and beta are formed with their partials, negative values are converted,
// and ASSEMBLE_PHASE_PROPERTIES turns them into Gibbs energy, enthalpy and heat capacity, which
// are added to the property tables. Columns 1 to 4 hold heat capacity, enthalpy, entropy and Gibbs
// energy, each divided by RT.
void ADD_MAGNETIC_CONTRIBUTION(int32_t p, int32_t k) {
    const double T = CURRENT_TEMPERATURE;

    if (k < 1) {
        const int32_t s = -k;
        if (s < 1 || s > MAX_CONSTITUENTS) {
            PHASE_PROPERTY_WORK.fill(0.0);
            return;
        }
        // A basic constituent of a solution phase takes the structure constants of the phase's
        // first constituent; other species have their own row.
        const int32_t row = (p <= NUM_SOLUTION_PHASES && s <= PHASE_LAST_BASIC(p)) ? PHASE_FIRST(p) : s;
        const double f = MAGNETIC_STRUCTURE(row, 2);
        double tc = CONSTITUENT_DATA(s, 1), beta = CONSTITUENT_DATA(s, 2);
        if (tc < 0.0) tc = -f * tc;
        if (beta < 0.0) beta = -f * beta;
        const magnetic_function m = evaluate_magnetic_function(tc, MAGNETIC_STRUCTURE(row, 1), T);
        const double L = std::log(beta + 1.0);
        PHASE_PROPERTY_WORK(4) = L * m.g;
        PHASE_PROPERTY_WORK(2) = L * m.D1;
        PHASE_PROPERTY_WORK(1) = L * (m.D1 - m.D2) / T;
        // S = (H - G) / T, so columns 2 and 4 must be set first.
        PHASE_PROPERTY_WORK(3) = (PHASE_PROPERTY_WORK(2) - PHASE_PROPERTY_WORK(4)) / T;
        return;
    }

    const int32_t first = PHASE_FIRST(p);
    const int32_t last = PHASE_LAST_BASIC(p);
    const bool sublattices = PHASE_FLAGS(p, 4) != 0;
    const int32_t nsub = std::clamp<int32_t>(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);

    double tc = 0.0, beta = 0.0;
    for (int32_t i = first; i <= last; ++i) {
        tc += MOLE_FRACTION(i) * CONSTITUENT_DATA(i, 1);
        beta += MOLE_FRACTION(i) * CONSTITUENT_DATA(i, 2);
    }
    // No magnetic terms and Tc = beta = 0 for every end member.
    const int32_t term_last = std::min<int32_t>(MAG_LAST(p), MAX_MAGNETIC_TERMS);
    bool no_data = !(MAG_FIRST(p) >= 1 && MAG_FIRST(p) <= term_last);
    for (int32_t i = first; i <= last && no_data; ++i)
        no_data = CONSTITUENT_DATA(i, 1) == 0.0 && CONSTITUENT_DATA(i, 2) == 0.0;
    if (no_data) {
        // Tc and beta are 0 at every composition: their partials and site
        // derivatives are 0, as the distribution below would give them.
        for (int32_t i = first; i <= last; ++i) TC_PARTIAL(i) = BETA_PARTIAL(i) = 0.0;
        if (sublattices) {
            for (int32_t i = first; i <= last; ++i) CONSTITUENT_VALUE_WORK(i) = CHEMICAL_POTENTIAL(i) = 0.0;
            PHASE_TOTAL_WORK = beta;
            for (int32_t s = 1; s <= nsub; ++s)
                for (int32_t j = first; j <= SITE_LAST(p, s); ++j) TC_SITE_DERIV(j, s) = BETA_SITE_DERIV(j, s) = 0.0;
        }
    } else if (!sublattices) {
        for (int32_t i = first; i <= last; ++i) {
            TC_PARTIAL(i) = CONSTITUENT_DATA(i, 1);
            BETA_PARTIAL(i) = CONSTITUENT_DATA(i, 2);
        }
        add_plain_terms(p, MAG_COEFF_TC.based(), tc, TC_PARTIAL);
        add_plain_terms(p, MAG_COEFF_BETA.based(), beta, BETA_PARTIAL);
    } else {
        ASSEMBLE_MAGNETIC_PARTIALS(p, tc, beta);
        for (int32_t s = 1; s <= nsub; ++s)
            for (int32_t j = first; j <= SITE_LAST(p, s); ++j) TC_SITE_DERIV(j, s) = BETA_SITE_DERIV(j, s) = 0.0;
        add_sublattice_terms(p, MAG_COEFF_TC.based(), tc, TC_SITE_DERIV, 2);
        add_sublattice_terms(p, MAG_COEFF_BETA.based(), beta, BETA_SITE_DERIV, 3);
    }

    // A negative sum marks an antiferromagnetic value: it is used as -f times
    // itself, and so are all its derivatives (the site derivatives included,
    // so that the partials stay those of the value used).
    const double f = MAGNETIC_STRUCTURE(first, 2);
    const double raw_tc = tc;
    // Tc and beta are tested separately, so one may be converted while the other keeps its
    // partials. With f = 0.25 a Tc of -300 becomes 75 and a partial of -400 becomes 100.
    auto scale = [&](FArray1<double, 1, NSP>& partial,
                     FArray2<double, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES>& deriv) {
        for (int32_t i = first; i <= last; ++i) partial(i) *= -f;
        if (sublattices)
            for (int32_t s = 1; s <= nsub; ++s)
                for (int32_t j = first; j <= SITE_LAST(p, s); ++j) deriv(j, s) *= -f;
    };
    if (tc < 0.0) {
        tc = -f * tc;
        scale(TC_PARTIAL, TC_SITE_DERIV);
    }
    if (beta < 0.0) {
        beta = -f * beta;
        scale(BETA_PARTIAL, BETA_SITE_DERIV);
    }

    const double L = std::log(beta + 1.0);
    // The stored Tc has the converted size but the sign of the original sum, so -300 with f = 0.25
    // is kept as -75. Beta is stored as converted.
    PHASE_TC(p) = raw_tc < 0.0 ? -std::fabs(tc) : std::fabs(tc);
    PHASE_BETA(p) = beta;
    // Chain-rule factors for the assembly: the first is the derivative of ln(beta+1) by beta. L /
    // tc times -tau d/dtau of the function is its derivative by Tc, as tau falls when Tc rises; a
    // zero tc gives 0 instead of a division by zero.
    MAG_RECIP_BETA1 = 1.0 / (beta + 1.0);
    MAG_LOG_BETA1 = L;
    MAG_LOG_OVER_TC = tc > 0.0 ? L / tc : 0.0;
    const magnetic_function m = evaluate_magnetic_function(tc, MAGNETIC_STRUCTURE(first, 1), T);

    // Gibbs energy.
    MAG_G_TERM = m.g;
    // MAG_TAU_DERIV must be -tau d/dtau of MAG_G_TERM in each of the three assemblies: g goes with
    // D1, D1 with D2, and D1 - D2 with D2 + E.
    MAG_TAU_DERIV = m.D1;
    ASSEMBLE_PHASE_PROPERTIES(p, 7);
    // With k = 2 the Gibbs part stays in the work arrays and the property tables are left
    // untouched.
    if (k == 2) return;
    const bool own_row = p <= MAX_SOLUTION_PHASES;
    for (int32_t i = first; i <= last; ++i) {
        SPECIES_PROPERTY(i, 4) += CHEMICAL_POTENTIAL(i);
        // The entropy is built in two steps, -G/T here and +H/T after the enthalpy assembly,
        // because the next assembly reuses CHEMICAL_POTENTIAL and PHASE_TOTAL_WORK.
        SPECIES_PROPERTY(i, 3) -= CHEMICAL_POTENTIAL(i) / T;
    }
    if (own_row) {
        PHASE_PROPERTY(p, 4) += PHASE_TOTAL_WORK;
        PHASE_PROPERTY(p, 3) -= PHASE_TOTAL_WORK / T;
    }

    // Enthalpy.
    MAG_G_TERM = m.D1;
    MAG_TAU_DERIV = m.D2;
    ASSEMBLE_PHASE_PROPERTIES(p, 7);
    for (int32_t i = first; i <= last; ++i) {
        SPECIES_PROPERTY(i, 2) += CHEMICAL_POTENTIAL(i);
        SPECIES_PROPERTY(i, 3) += CHEMICAL_POTENTIAL(i) / T;
    }
    if (own_row) {
        PHASE_PROPERTY(p, 2) += PHASE_TOTAL_WORK;
        PHASE_PROPERTY(p, 3) += PHASE_TOTAL_WORK / T;
    }

    // Heat capacity.
    MAG_G_TERM = (m.D1 - m.D2) / T;
    MAG_TAU_DERIV = (m.D2 + m.E) / T;
    ASSEMBLE_PHASE_PROPERTIES(p, 7);
    for (int32_t i = first; i <= last; ++i) SPECIES_PROPERTY(i, 1) += CHEMICAL_POTENTIAL(i);
    if (own_row) PHASE_PROPERTY(p, 1) += PHASE_TOTAL_WORK;
}

}  // namespace thermocore
