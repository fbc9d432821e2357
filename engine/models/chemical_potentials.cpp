// Chemical potentials of the constituents of a solution phase: the standard
// part, the excess part of the phase's model and the ideal (configurational)
// part in the form the model code asks for. Additional constituents that mix
// ideally with the whole phase are set aside first and given back last.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "helpers.hpp"
#include "models/excess.hpp"
#include "models/models.hpp"
#include "properties/standard_state.hpp"
#include "properties/term_kernels.hpp"

namespace thermocore {

namespace {

// Model-code tests against literals, whole words at a time: a compare of a
// fixed small size is done inline, with no library call.
template <std::size_t K>
bool code_is(int32_t p, const char (&six)[K]) {
    static_assert(K == 7, "a model code has six characters");
    return std::memcmp(MODEL_CODE(p).c, six, 6) == 0;
}
template <std::size_t K>
bool code_begins(int32_t p, const char (&prefix)[K]) {
    static_assert(K >= 1 && K <= 7, "a model code has six characters");
    return std::memcmp(MODEL_CODE(p).c, prefix, K - 1) == 0;
}
bool quadruplet_phase(int32_t p) { return (PHASE_FLAGS(p, 3) & 1) != 0; }

inline int32_t slot(int32_t i, int32_t s) { return MEMBER_SITE(i, s); }
inline double& y(int32_t k, int32_t s) { return SITE_FRACTION(k, s); }
inline double z(int32_t k, int32_t s) { return SITE_WEIGHTED_FRACTION(k, s); }
inline double& e1(int32_t i) { return SITE_COEFF_1(i); }
inline double& e2(int32_t i) { return SITE_COEFF_2(i); }
inline double& CW(int32_t i, int32_t c) { return CONSTITUENT_WORK(i, c); }
constexpr double kLn2 = 0.6931471805599453;

// Slot of member m (1, 2 on sublattice 1; 3, 4 on sublattice 2) of quadruplet q.
int32_t quad_slot(int32_t q, int m) {
    switch (m) {
        case 1: return QUAD_MEMBER_A(q);
        case 2: return QUAD_MEMBER_B(q);
        case 3: return QUAD_MEMBER_X(q);
        default: return QUAD_MEMBER_Y(q);
    }
}
double quad_coord(int32_t q, int m) {
    switch (m) {
        case 1: return QUAD_COORD_A(q);
        case 2: return QUAD_COORD_B(q);
        case 3: return QUAD_COORD_X(q);
        default: return QUAD_COORD_Y(q);
    }
}
// The per-constituent coordination read for the basic constituents of a SUBQ phase.
inline double pair_coordination(int32_t k) { return CONSTITUENT_RATIO(k); }

bool scaled_member(int32_t p, int32_t i) { return SUBLATTICE_MEMBER(i, 2) == SUBI_SPECIAL_MEMBER(p); }

// Variable site numbers of an ionic two-sublattice phase (P on sublattice 1,
// Q on sublattice 2), the end members' site numbers and the Q-scaling of the
// scaled end members' stoichiometry and standard energy.
void ionic_site_numbers(int32_t p) {
    const int32_t first = PHASE_FIRST(p), lastb = PHASE_LAST_BASIC(p);
    const int32_t vac = SUBI_SPECIAL_INDEX(p);
    const int32_t kind = SUBI_SPECIAL_MEMBER(p);
    bool anion = false;
    for (int32_t k = first; k <= SITE_LAST(p, 2); ++k)
        if (k != vac && y(k, 2) > 0.0) anion = true;
    if (kind != 0 && !anion) {
        SUBLATTICE_SITES(p, 2) = 1.0;
        if (vac >= 1) CHARGE_SQUARE(vac) = 1.0;
    } else {
        double Q = 0.0;
        for (int32_t k = first; k <= SITE_LAST(p, 1); ++k) Q += CHARGE_MAGNITUDE(k) * y(k, 1);
        SUBLATTICE_SITES(p, 2) = Q;
        if (kind > 0 && vac >= 1) CHARGE_SQUARE(vac) = Q;
    }
    double P = 0.0;
    for (int32_t k = first; k <= SITE_LAST(p, 2); ++k) P += CHARGE_SQUARE(k) * y(k, 2);
    SUBLATTICE_SITES(p, 1) = P;
    for (int32_t i = first; i <= lastb; ++i) {
        e1(i) = CHARGE_SQUARE(slot(i, 2));
        e2(i) = CHARGE_MAGNITUDE(slot(i, 1));
    }
    for (int32_t s = 1; s <= 2; ++s) {
        const double a = SUBLATTICE_SITES(p, s);
        for (int32_t i = first; i <= lastb; ++i) CW(i, s) = a > 0.0 ? (s == 1 ? e1(i) : e2(i)) / a : 0.0;
    }
    const double Q = SUBLATTICE_SITES(p, 2);
    if (kind > 0 && Q > 0.0) {
        // A scale never set (0) stands for the unscaled values.
        const double old_n = IONIC_STOICHIOMETRY_SCALE(p) > 0.0 ? IONIC_STOICHIOMETRY_SCALE(p) : 1.0;
        const double old_g = PHASE_SITE_SCALE(p) > 0.0 ? PHASE_SITE_SCALE(p) : 1.0;
        const double r = Q / old_n, g = Q / old_g;
        for (int32_t i = first; i <= lastb; ++i) {
            if (!scaled_member(p, i)) continue;
            for (int32_t c = 1; c <= NUM_MINIMISER_COMPONENTS; ++c) MINIMISER_STOICHIOMETRY(i, c) *= r;
            STANDARD_G(i) *= g;
        }
        IONIC_STOICHIOMETRY_SCALE(p) = Q;
        PHASE_SITE_SCALE(p) = Q;
    }
}

// ln of the site fractions of a quadruplet phase: every quadruplet repeats
// those of its members, so each positive one is taken once per evaluation.
// (A positive site fraction comes from a present quadruplet, which reads it.)
FArray2<double, 1, NSP, 1, 2> ln_site;

// The pair terms of a SUBQ phase (below).
FArray1<double, 1, NSP> ln_pair;

// ln of the pair fractions and of the weighted site fractions of a SUBQ
// phase, each taken once per evaluation: the configurational term of a
// quadruplet is their sum over its members.
FArray1<double, 1, NSP> ln_pair_fraction;
FArray2<double, 1, NSP, 1, 2> ln_weighted_site;

void weighted_site_logs(int32_t p) {
    for (int32_t s = 1; s <= 2; ++s)
        for (int32_t k = PHASE_FIRST(p); k <= SITE_LAST(p, s); ++k)
            if (z(k, s) > 0.0) ln_weighted_site(k, s) = std::log(z(k, s));
}

// ln y(k, s) on any sublattice s of a general sublattice phase: the end
// members with a constituent on a sublattice repeat it, and a site fraction
// often keeps its value from one evaluation to the next (a sublattice of one
// constituent, a fraction the step did not move), so the logarithm is taken
// again only for a value other than the last one given for (k, s). Asked for
// positive fractions only: the initial 0 matches none.
FArray2<double, 1, NSP, 1, MAX_SUBLATTICES> ln_sublattice_argument;
FArray2<double, 1, NSP, 1, MAX_SUBLATTICES> ln_sublattice;

double sublattice_log(int32_t k, int32_t s) {
    const double v = y(k, s);
    if (v != ln_sublattice_argument(k, s)) {
        ln_sublattice_argument(k, s) = v;
        ln_sublattice(k, s) = std::log(v);
    }
    return ln_sublattice(k, s);
}

// mu(i) += a_s ln y of the constituent of end member i on each sublattice s
// for first..last; N is the number of sublattices when known at compile
// time, 0 for any n.
template <int32_t N>
void add_site_logs(int32_t p, int32_t first, int32_t last, int32_t n_any) {
    const int32_t n = N > 0 ? N : n_any;
    for (int32_t i = first; i <= last; ++i)
        for (int32_t s = 1; s <= n; ++s) {
            const int32_t k = slot(i, s);
            if (y(k, s) > 0.0) CHEMICAL_POTENTIAL(i) += SUBLATTICE_SITES(p, s) * sublattice_log(k, s);
        }
}

// The pair terms ln(n/w) / (coordination) of the basic constituents k of a
// SUBQ phase, present when the normalised fraction n and the site product w
// are positive. Every quadruplet with k among its members repeats its term:
// taken once per evaluation.
FArray1<bool, 1, NSP> pair_present;

void pair_terms(int32_t first, int32_t lastb) {
    for (int32_t k = first; k <= lastb; ++k) {
        const double w = CW(MEMBER_SITE(k, 1), 1) * CW(MEMBER_SITE(k, 2), 2);
        const double n = NORMALISED_PAIR_FRACTION(k);
        pair_present(k) = n > 0.0 && w > 0.0;
        if (pair_present(k)) ln_pair(k) = std::log(n / w) / pair_coordination(k);
    }
}

// Ideal part of a quadruplet phase (the excess part is already in mu).
void quadruplet_potentials(int32_t p, int32_t mode) {
    const int32_t first = PHASE_FIRST(p), lastb = PHASE_LAST_BASIC(p), end = PHASE_END(p);
    auto& X = MOLE_FRACTION;
    auto& mu = CHEMICAL_POTENTIAL;
    auto& PF = PAIR_FRACTION_WORK;
    const bool subg = code_begins(p, " SUBG");

    for (int32_t k = first; k <= lastb; ++k) PF(k) = 0.0;
    for (int32_t q = first; q <= end; ++q) {
        const double x = X(q);
        if (!(x > 0.0)) continue;
        for (int m = 1; m <= 4; ++m) {
            const int32_t k = QUADRUPLET_MEMBER_SPECIES(q, m);
            if (k >= first && k <= lastb) PF(k) += x;
        }
    }
    QUARTER_REAL_RANGE(first, lastb, PF.based(), 4.0);

    if (code_begins(p, " SUBQ")) {
        double t = 0.0;
        for (int32_t k = first; k <= lastb; ++k) {
            const double c = pair_coordination(k);
            NORMALISED_PAIR_FRACTION(k) = c != 0.0 ? PF(k) / c : 0.0;
            t += NORMALISED_PAIR_FRACTION(k);
        }
        if (t > 0.0) {
            for (int32_t k = first; k <= lastb; ++k) NORMALISED_PAIR_FRACTION(k) /= t;
            for (int32_t s = 1; s <= 2; ++s)
                for (int32_t k = first; k <= SITE_LAST(p, s); ++k) CW(k, s) = 0.0;
            for (int32_t k = first; k <= lastb; ++k) {
                CW(QUAD_MEMBER_A(k), 1) += NORMALISED_PAIR_FRACTION(k);
                CW(QUAD_MEMBER_X(k), 2) += NORMALISED_PAIR_FRACTION(k);
            }
        }
    }

    COMPUTE_EXCESS_GIBBS(p, mode);

    if (!subg) pair_terms(first, lastb);
    for (int32_t s = 1; s <= 2; ++s)
        for (int32_t k = first; k <= SITE_LAST(p, s); ++k)
            if (y(k, s) > 0.0) ln_site(k, s) = std::log(y(k, s));
    if (!subg) {
        for (int32_t k = first; k <= lastb; ++k)
            if (PF(k) > 0.0) ln_pair_fraction(k) = std::log(PF(k));
        weighted_site_logs(p);
    }
    for (int32_t q = first; q <= end; ++q) {
        double b = mu(q) + STANDARD_G(q);
        // Species without members (read with "+", "-", "?") have no quadruplet terms.
        if (X(q) <= 0.0 || QUAD_MEMBER_A(q) < 1) {
            mu(q) = b;
            continue;
        }
        for (int m = 1; m <= 4; ++m) {
            const int s = m <= 2 ? 1 : 2;
            const int32_t k = quad_slot(q, m);
            if (y(k, s) > 0.0) b += ln_site(k, s) / quad_coord(q, m);
        }
        const double A = z(quad_slot(q, 1), 1) * z(quad_slot(q, 2), 1) * z(quad_slot(q, 3), 2) * z(quad_slot(q, 4), 2);
        double Y = 1.0;
        for (int m = 1; m <= 4; ++m) {
            const int32_t k = QUADRUPLET_MEMBER_SPECIES(q, m);
            Y *= (k >= first && k <= lastb) ? PF(k) : 0.0;
        }
        if (A == 0.0 || Y == 0.0) {
            mu(q) = b;
            continue;
        }
        double C = 1.0;
        if (QUAD_TERM_INDEX(q, 1) != QUAD_TERM_INDEX(q, 2)) C *= 2.0;
        if (QUAD_TERM_INDEX(q, 3) != QUAD_TERM_INDEX(q, 4)) C *= 2.0;
        if (subg) {
            double Yp = Y;
            if (QUADRUPLET_MEMBER_SPECIES(q, 1) != QUADRUPLET_MEMBER_SPECIES(q, 2)) Yp *= 4.0;
            if (QUADRUPLET_MEMBER_SPECIES(q, 2) != QUADRUPLET_MEMBER_SPECIES(q, 3)) Yp *= 4.0;
            const double r = C * A / Yp;
            mu(q) = b + std::log(X(q) * r) - std::log(C * A * r) / PHASE_HEADER_RATIO(p);
        } else {
            // ln(X sqrt(A) / (C Y^(3/4))), with A and Y the products of the
            // members' weighted site and pair fractions (all positive here).
            double ln_A = 0.0, ln_Y = 0.0, sum = 0.0;
            for (int m = 1; m <= 4; ++m) {
                const int32_t km = QUADRUPLET_MEMBER_SPECIES(q, m);
                ln_A += ln_weighted_site(quad_slot(q, m), m <= 2 ? 1 : 2);
                ln_Y += ln_pair_fraction(km);
                if (pair_present(km)) sum += ln_pair(km);
            }
            const double ln_C = C == 1.0 ? 0.0 : C == 2.0 ? kLn2 : 2.0 * kLn2;
            mu(q) = b + sum + (std::log(X(q)) + 0.5 * ln_A - ln_C - 0.75 * ln_Y);
        }
    }
}

// An ionic liquid lists each neutral of its anion sublattice once per cation,
// but the neutral holds no cation: where every cation has one charge, so
// that each copy holds the same neutral, the cation fractions are those of
// the end members that hold a cation (with a charged anion or the vacancy).
// Summed over every end member, a neutral's copy would pin the fraction of
// the cation it is listed with, whatever that cation's charged end members
// hold, and the potentials would not be the derivatives of the phase's Gibbs
// energy in the end-member amounts (the neutral's potential has no cation
// term). Without a neutral present, or without a charged end member, the
// sums stay. (Cations of several charges: ionic_fractions_of_held_ions.)
bool holds_cation(int32_t p, int32_t i) {
    const int32_t a = slot(i, 2);
    return a == SUBI_SPECIAL_INDEX(p) || CHARGE_SQUARE(a) != 0.0;
}

// Site fractions of an ionic liquid whose cations differ in charge, from the
// ions its end members hold: cation:anion holds |z(anion)| cations and
// v(cation) anions, cation:vacancy S cations (S the scale its row holds), a
// neutral listed with a cation of charge v holds v neutrals and no cation.
// The cation fractions are those of the cations held, Q their mean charge;
// the anion sublattice holds Q sites per P cations, and the vacancies are
// what neutrality leaves. Sums of the end-member fractions give these only
// when every formula holds the same number of ions (one cation charge equal
// to the anion charge); elsewhere the potentials are not the derivatives of
// the phase's Gibbs energy and the amounts that follow the fractions do not
// hold the ions they held. formulas_per_unit(p) keeps the number of
// formulas per unit of the end-member fractions (cations held / P), the
// total the amounts that follow the fractions must take.
FArray1<double, 1, MAX_SOLUTION_PHASES> formulas_per_unit;
FArray1<uint8_t, 1, MAX_SOLUTION_PHASES> held_ion_fractions;

void ionic_fractions_of_held_ions(int32_t p) {
    const int32_t first = PHASE_FIRST(p), lastb = PHASE_LAST_BASIC(p);
    const int32_t last_cation = SITE_LAST(p, 1), last_anion = SITE_LAST(p, 2);
    const int32_t vac = SUBI_SPECIAL_INDEX(p);
    const double S = IONIC_STOICHIOMETRY_SCALE(p) > 0.0 ? IONIC_STOICHIOMETRY_SCALE(p) : 1.0;
    for (int32_t k = first; k <= last_cation; ++k) y(k, 1) = 0.0;
    for (int32_t k = first; k <= last_anion; ++k) y(k, 2) = 0.0;
    double cations = 0.0;
    bool anion = false;
    for (int32_t i = first; i <= lastb; ++i) {
        const double x = MOLE_FRACTION(i);
        if (!(x > 0.0)) continue;
        const int32_t c = slot(i, 1), a = slot(i, 2);
        double held = 0.0;
        if (a == vac) {
            held = S * x;
        } else {
            held = CHARGE_SQUARE(a) * x;
            y(a, 2) += CHARGE_MAGNITUDE(c) * x;
            anion = true;
        }
        y(c, 1) += held;
        cations += held;
    }
    held_ion_fractions(p) = 0;
    if (!(cations > 0.0)) {
        // Neutrals alone: the sums over the end members.
        for (int32_t k = first; k <= last_anion; ++k) y(k, 2) = 0.0;
        for (int32_t i = first; i <= lastb; ++i) {
            y(slot(i, 1), 1) += MOLE_FRACTION(i);
            y(slot(i, 2), 2) += MOLE_FRACTION(i);
        }
        return;
    }
    double Q = 0.0;
    for (int32_t k = first; k <= last_cation; ++k) {
        y(k, 1) /= cations;
        Q += CHARGE_MAGNITUDE(k) * y(k, 1);
    }
    // Nothing but vacancies on the second sublattice: a metallic liquid
    // per cation (Q and P are 1).
    double P = 1.0;
    if (anion && Q > 0.0) {
        // y = P u with u the content per Q sites of the cations' formulas;
        // P = sum z y(anion) + Q y(Va).
        double denominator = 1.0;
        for (int32_t k = first; k <= last_anion; ++k) {
            if (k == vac) continue;
            y(k, 2) /= Q * cations;
            denominator += (Q - CHARGE_SQUARE(k)) * y(k, 2);
        }
        P = Q / denominator;
        double rest = 1.0;
        for (int32_t k = first; k <= last_anion; ++k) {
            if (k == vac) continue;
            y(k, 2) *= P;
            rest -= y(k, 2);
        }
        if (vac >= first && vac <= last_anion) y(vac, 2) = std::max(rest, 0.0);
    } else if (vac >= first && vac <= last_anion) {
        y(vac, 2) = 1.0;
    }
    formulas_per_unit(p) = cations / P;
    held_ion_fractions(p) = 1;
}

void ionic_cation_fractions(int32_t p) {
    const int32_t first = PHASE_FIRST(p), lastb = PHASE_LAST_BASIC(p), last_cation = SITE_LAST(p, 1);
    held_ion_fractions(p) = 0;
    for (int32_t k = first + 1; k <= last_cation; ++k)
        if (CHARGE_MAGNITUDE(k) != CHARGE_MAGNITUDE(first)) return ionic_fractions_of_held_ions(p);
    bool neutral = false;
    for (int32_t i = first; i <= lastb && !neutral; ++i) neutral = !holds_cation(p, i) && MOLE_FRACTION(i) > 0.0;
    if (!neutral) return;
    for (int32_t k = first; k <= last_cation; ++k) y(k, 1) = 0.0;
    for (int32_t i = first; i <= lastb; ++i)
        if (holds_cation(p, i)) y(slot(i, 1), 1) += MOLE_FRACTION(i);
    // The total as the sum of the cations' shares: a cation alone gets
    // exactly 1 (a site fraction a rounding below 1 there is magnified by
    // the small site numbers of a liquid that is nearly all neutral).
    double total = 0.0;
    for (int32_t k = first; k <= last_cation; ++k) total += y(k, 1);
    if (total > 0.0) {
        for (int32_t k = first; k <= last_cation; ++k) y(k, 1) /= total;
        return;
    }
    for (int32_t i = first; i <= lastb; ++i) y(slot(i, 1), 1) += MOLE_FRACTION(i);
}

}  // namespace

void QUARTER_REAL_RANGE(int32_t first, int32_t last, double* table, double) {
    for (int32_t i = first; i <= last; ++i) table[i] *= 0.25;
}

void UPDATE_PHASE_TERMS(int32_t p) {
    if (!(PHASE_FLAGS(p, 2) & 1) && !(PHASE_FLAGS(p, 5) & 1)) {
        COMPUTE_SITE_FRACTIONS(p, quadruplet_phase(p) ? 0 : 1);
        if (code_is(p, " SUBI ")) ionic_cation_fractions(p);
    } else {
        COMPUTE_SITE_FRACTIONS(p, 0);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) {
            y(slot(i, 1), 1) += e1(i) * MOLE_FRACTION(i);
            y(slot(i, 2), 2) += e2(i) * MOLE_FRACTION(i);
        }
    }
    COMPUTE_SITE_FRACTIONS(p, 2);
}

void CONVERT_PAIRS_TO_FRACTIONS(int32_t kind, int32_t p, double* R) {
    const int32_t first = PHASE_FIRST(p), lastb = PHASE_LAST_BASIC(p), last = PHASE_LAST(p);
    if (first < lastb) {
        int32_t k = last;
        for (int32_t a = first; a < lastb; ++a)
            for (int32_t b = a + 1; b <= lastb; ++b) {
                const double x = MOLE_FRACTION(++k);
                if (x > 0.0) {
                    R[a] += 0.5 * x;
                    R[b] += 0.5 * x;
                }
            }
        if (kind == 1) return;
    }
    for (int32_t i = first; i <= lastb; ++i)
        if (CONSTITUENT_CHARGE(i) != 0.0) R[i] /= CONSTITUENT_CHARGE(i);
}

void CONVERT_SITE_TO_SPECIES_FRACTIONS(int32_t p, double* F, const double* Xq, double& scale) {
    const int32_t first = PHASE_FIRST(p), lastb = PHASE_LAST_BASIC(p), end = PHASE_END(p);
    double T = 0.0;
    for (int32_t i = first; i <= lastb; ++i) {
        F[i] = e1(i) != 0.0
                   ? CHARGE_SQUARE(slot(i, 2)) * y(slot(i, 1), 1) * y(slot(i, 2), 2) / e1(i)
                   : 0.0;
        T += F[i];
    }
    scale = 0.0;
    if (T == 0.0) return;
    int32_t top = 0;
    for (int32_t i = first; i <= lastb; ++i) {
        F[i] /= T;
        top = std::max({top, QUAD_TERM_INDEX(i, 1), QUAD_TERM_INDEX(i, 3)});
    }
    // The smallest member number kappa whose weighted sum D is not zero; the
    // search ends at the largest member number of the basic constituents.
    for (int32_t kappa = 1; kappa <= top; ++kappa) {
        double D = 0.0;
        for (int32_t i = first; i <= lastb; ++i) {
            if (QUAD_TERM_INDEX(i, 1) == kappa) D += F[i] * e1(i);
            else if (QUAD_TERM_INDEX(i, 3) == kappa) D += F[i] * e2(i);
        }
        if (D == 0.0) continue;
        double N = 0.0;
        for (int32_t i = first; i <= end; ++i) {
            if (!(SPECIES_MODEL_FLAGS(i) & 1)) continue;
            double w = 0.0;
            for (int m = 1; m <= 4; ++m)
                if (QUAD_TERM_INDEX(i, m) == kappa && quad_coord(i, m) != 0.0) w += 1.0 / quad_coord(i, m);
            N += Xq[i] * w;
        }
        scale = N / D;
        return;
    }
}

namespace {

// Step B of a plain ideal mixture: the same sums as the general path (0 +
// the standard part keeps the sign of a zero as it does). Kept out of line so
// that the general path is compiled as before.
[[gnu::noinline]] void ideal_mixture_potentials(int32_t p) {
    const int32_t first = PHASE_FIRST(p), lastb = PHASE_LAST_BASIC(p), end = PHASE_END(p);
    for (int32_t i = first; i <= end; ++i) CHEMICAL_POTENTIAL(i) = 0.0 + STANDARD_G(i);
    for (int32_t i = first; i <= lastb; ++i)
        if (MOLE_FRACTION(i) > 0.0) CHEMICAL_POTENTIAL(i) += LOG_OF_FRACTION(i, MOLE_FRACTION(i));
}

// Every other phase, by the steps below.
[[gnu::noinline]] void model_potentials(int32_t p, int32_t mode);

}  // namespace

namespace {

// Evaluations of the solution models (whole or excess part alone) so far.
uint64_t model_evaluations = 0;

// The potentials of the evaluation kept by end_kept_potentials, with what it
// read.
struct KeptPotentials {
    static constexpr int32_t kMaxSize = 16;
    bool pending = false;      // begun, not yet ended
    uint64_t evaluations = 0;  // model_evaluations right after it; 0: none kept
    uint64_t standard = 0;     // STANDARD_STATE_EVALUATIONS() at it
    int32_t phase = 0, mode = 0, n = 0;
    double temperature = 0.0, pressure = 0.0, eval_temperature = 0.0, eval_pressure = 0.0;
    double x[kMaxSize], g[kMaxSize], mu[kMaxSize];
};
KeptPotentials kept_potentials;

// Whether an evaluation of p reads nothing but its fractions, its standard
// values and the state point, and writes nothing of its own but its
// potentials and the excess work areas: a Redlich-Kister or Kohler/Toop phase
// of one lattice other than the gas, with no added constituents, quadruplets,
// ordering partner or composition-limit terms. Modes 3 and 4 evaluate it alike.
bool potentials_keepable(int32_t p) {
    return p > 1 && p <= NUM_SOLUTION_PHASES && p <= MAX_SOLUTION_PHASES &&
           PHASE_END(p) - PHASE_FIRST(p) + 1 <= KeptPotentials::kMaxSize &&
           (code_begins(p, " RKMP") || code_begins(p, " QKTO")) && !(PHASE_FLAGS(p, 3) & 1) &&
           !(PHASE_FLAGS(p, 4) & 1) && !(PHASE_FLAGS(p, 5) & 1) && !(AVERAGING_FLAG(p) & 1) &&
           PHASE_LAST_BASIC(p) == PHASE_END(p) && PHASE_LAST(p) == PHASE_END(p) &&
           EQUIVALENT_SUBLATTICE_COUNT(p) == 0 && MULTI_SUBLATTICE_PHASE(p) == 0 && SUBO_PARTNER(p) == 0 &&
           NUM_SUBLATTICES(p) <= 1;
}

bool same_double(double a, double b) { return same_bits(&a, &b, 1); }

bool same_mode(int32_t kept, int32_t mode) {
    return kept == mode || (kept >= 3 && kept <= 4 && mode >= 3 && mode <= 4);
}

}  // namespace

void note_model_evaluation() { ++model_evaluations; }

void begin_kept_potentials(int32_t p) {
    KeptPotentials& k = kept_potentials;
    k.evaluations = 0;
    k.pending = potentials_keepable(p);
    if (!k.pending) return;
    const int32_t f = PHASE_FIRST(p), n = PHASE_END(p) - f + 1;
    k.phase = p;
    k.n = n;
    for (int32_t i = 0; i < n; ++i) {
        k.x[i] = MOLE_FRACTION(f + i);
        k.g[i] = STANDARD_G(f + i);
    }
}

void end_kept_potentials(int32_t p, int32_t mode) {
    KeptPotentials& k = kept_potentials;
    if (!k.pending || k.phase != p) return;
    k.pending = false;
    const int32_t f = PHASE_FIRST(p);
    // An evaluation that moved the fractions keys on nothing.
    if (!same_bits(k.x, MOLE_FRACTION.ptr(f), k.n)) return;
    k.evaluations = model_evaluations;
    k.standard = STANDARD_STATE_EVALUATIONS();
    k.mode = mode;
    k.temperature = CURRENT_TEMPERATURE;
    k.pressure = CURRENT_PRESSURE;
    k.eval_temperature = EVAL_TEMPERATURE;
    k.eval_pressure = EVAL_PRESSURE;
    for (int32_t i = 0; i < k.n; ++i) k.mu[i] = CHEMICAL_POTENTIAL(f + i);
}

void keep_evaluated_potentials(int32_t p, int32_t mode) {
    begin_kept_potentials(p);
    end_kept_potentials(p, mode);
}

void phase_potentials_again(int32_t p, int32_t mode) {
    const KeptPotentials& k = kept_potentials;
    const int32_t f = PHASE_FIRST(p);
    if (k.evaluations == model_evaluations && k.phase == p && k.n == PHASE_END(p) - f + 1 &&
        same_mode(k.mode, mode) && k.standard == STANDARD_STATE_EVALUATIONS() &&
        same_double(k.temperature, CURRENT_TEMPERATURE) && same_double(k.pressure, CURRENT_PRESSURE) &&
        same_double(k.eval_temperature, EVAL_TEMPERATURE) && same_double(k.eval_pressure, EVAL_PRESSURE) &&
        same_bits(k.x, MOLE_FRACTION.ptr(f), k.n) && same_bits(k.g, STANDARD_G.ptr(f), k.n)) {
        for (int32_t i = 0; i < k.n; ++i) CHEMICAL_POTENTIAL(f + i) = k.mu[i];
        return;
    }
    COMPUTE_PHASE_POTENTIALS(p, mode);
}

void COMPUTE_PHASE_POTENTIALS(int32_t p, int32_t mode) {
    ++model_evaluations;
    if (plain_ideal_mixture(p)) return ideal_mixture_potentials(p);
    // The Kohler/Toop and Redlich-Kister codes share their third character:
    // the phases of every other model pass both tests at one compare.
    const FChar<6>& code = MODEL_CODE(p);
    if (code.c[2] == 'K') {
        if (code.begins_with(" QKTO")) {
            if (planned_kohler_toop_potentials(p)) return;
        } else if (plain_redlich_kister_mixture(p)) {
            return PLAIN_REDLICH_KISTER_POTENTIALS(p);
        }
    }
    model_potentials(p, mode);
}

namespace {

void model_potentials(int32_t p, int32_t mode) {
    const int32_t first = PHASE_FIRST(p), lastb = PHASE_LAST_BASIC(p), last = PHASE_LAST(p);
    const int32_t end = PHASE_END(p);
    auto& X = MOLE_FRACTION;
    auto& mu = CHEMICAL_POTENTIAL;
    auto& F = EXCESS_FRACTION;
    const bool additional = lastb < last;
    const bool quad = quadruplet_phase(p);
    // Asked only where the model code matters: most phases never need it.
    const auto subi = [p] { return code_is(p, " SUBI "); };
    double fb = 1.0, sumX = 1.0;

    // Step A: working fractions of the basic constituents; the additional
    // constituents are taken out and the rest renormalised.
    if (additional) {
        if (PHASE_FLAGS(p, 1) == PHASE_SITE_SCALED) {
            for (int32_t i = first; i <= lastb; ++i) F(i) = SITE_SUM_INVERSE(p) * X(i);
        } else if (subi()) {
            for (int32_t i = first; i <= lastb; ++i)
                F(i) = scaled_member(p, i) ? IONIC_STOICHIOMETRY_SCALE(p) * X(i) : X(i);
        } else if (code_begins(p, " QUSL")) {
            for (int32_t i = first; i <= lastb; ++i)
                F(i) = CONSTITUENT_CHARGE(i) != 0.0 ? X(i) / CONSTITUENT_CHARGE(i) : 0.0;
        } else if (!quad) {
            for (int32_t i = first; i <= lastb; ++i) F(i) = X(i);
            if (code_is(p, " QUAS ") && mode > 2) CONVERT_PAIRS_TO_FRACTIONS(0, p, F.based());
        } else {
            UPDATE_PHASE_TERMS(p);
            double k = 0.0;
            CONVERT_SITE_TO_SPECIES_FRACTIONS(p, F.based(), X.based(), k);
            for (int32_t i = first; i <= lastb; ++i) F(i) *= k;
        }
        double s = 0.0;
        for (int32_t i = first; i <= lastb; ++i) s += F(i);
        double total = s;
        for (int32_t j = lastb + 1; j <= last; ++j) {
            F(j) = X(j);
            X(j) = 0.0;
            total += F(j);
        }
        const double inv = total > 0.0 ? 1.0 / total : 0.0;
        fb = s * inv;
        for (int32_t j = lastb + 1; j <= last; ++j) {
            CW(j, 1) = inv * F(j);
            CW(j, 2) = F(j);
        }
        if (fb > 0.0 && fb < 1.0) {
            sumX = 0.0;
            for (int32_t i = first; i <= end; ++i) sumX += X(i);
            if (sumX != 0.0)
                for (int32_t i = first; i <= end; ++i) X(i) /= sumX;
        }
    }

    if (!(PHASE_FLAGS(p, 4) & 1)) {
        // Step B: a phase without sublattices.
        COMPUTE_EXCESS_GIBBS(p, mode);
        for (int32_t i = first; i <= end; ++i) mu(i) += STANDARD_G(i);
        if (!code_is(p, " GAYE ") && !code_is(p, " QUAS ") && !code_is(p, " QSOL "))
            for (int32_t i = first; i <= lastb; ++i)
                if (X(i) > 0.0) mu(i) += LOG_OF_FRACTION(i, X(i));
    } else {
        // Step C: a sublattice phase.
        UPDATE_PHASE_TERMS(p);
        if (quad) {
            quadruplet_potentials(p, mode);
        } else {
            if (subi()) ionic_site_numbers(p);
            COMPUTE_EXCESS_GIBBS(p, mode);
            for (int32_t i = first; i <= lastb; ++i) EXCESS_SAVED(i) = mu(i);
            // The reference part; every evaluation mode takes the same form.
            ASSEMBLE_PHASE_PROPERTIES(p, std::clamp<int32_t>(mode, 1, 4));
            for (int32_t i = first; i <= lastb; ++i) mu(i) += EXCESS_SAVED(i);
            const int32_t n = std::clamp<int32_t>(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);

            if (code_is(p, " SUBS ") || PHASE_FLAGS(p, 1) > 0) {
                // Every end member with a constituent on a sublattice takes
                // the same logarithm of its site fraction: taken once.
                switch (n) {
                    case 2: add_site_logs<2>(p, first, lastb, n); break;
                    case 3: add_site_logs<3>(p, first, lastb, n); break;
                    case 4: add_site_logs<4>(p, first, lastb, n); break;
                    case 5: add_site_logs<5>(p, first, lastb, n); break;
                    default: add_site_logs<0>(p, first, lastb, n); break;
                }
                if (code_begins(p, " SUBO") && SUBO_PARTNER(p) >= 1) {
                    EVALUATE_PHASE_IN_MODE(1, p, SUBO_PARTNER(p));
                    EVALUATE_PHASE_IN_MODE(3, p, SUBO_PARTNER(p));
                    EVALUATE_PHASE_IN_MODE(3, p, p);
                }
            } else if (code_is(p, " SUBP ") || code_is(p, " SUBK ")) {
                for (int32_t i = first; i <= lastb; ++i)
                    if (X(i) > 0.0) mu(i) += std::log(X(i));
            } else {
                // The site fractions of a present end member include its own
                // fraction; a zero one (zero site number) adds nothing.
                for (int32_t i = first; i <= lastb; ++i) {
                    if (X(i) <= 0.0) continue;
                    const double y1 = y(slot(i, 1), 1), y2 = y(slot(i, 2), 2);
                    if (y1 > 0.0) mu(i) += e1(i) * std::log(y1);
                    if (y2 > 0.0) mu(i) += e2(i) * std::log(y2);
                }
                if (SUBI_SPECIAL_MEMBER(p) < 1) {
                    if (PHASE_FLAGS(p, 5) & 1)
                        for (int32_t i = first; i <= lastb; ++i) {
                            const double w = z(slot(i, 1), 1) * z(slot(i, 2), 2);
                            if (X(i) > 0.0 && w > 0.0) mu(i) += PHASE_HEADER_RATIO(p) * std::log(X(i) / w);
                        }
                } else {
                    const int32_t vac = SUBI_SPECIAL_INDEX(p);
                    const double v = vac >= 1 ? y(vac, 2) : 0.0;
                    if (v > 0.0) {
                        const double t = v * std::log(v);
                        for (int32_t i = first; i <= lastb; ++i)
                            mu(i) += CW(i, 1) * t * (SUBLATTICE_SITES(p, 2) - e2(i));
                    }
                }
            }
        }
    }

    // Step D: the additional constituents come back.
    if (additional) {
        if (fb > 0.0 && fb < 1.0) {
            const double L = std::log(fb);
            if (PHASE_FLAGS(p, 1) == PHASE_SITE_SCALED) {
                for (int32_t i = first; i <= lastb; ++i) mu(i) += SITE_SUM_INVERSE(p) * L;
            } else if (subi()) {
                for (int32_t i = first; i <= lastb; ++i)
                    mu(i) += scaled_member(p, i) ? IONIC_STOICHIOMETRY_SCALE(p) * L : L;
            } else if (code_begins(p, " QUSL")) {
                for (int32_t i = first; i <= lastb; ++i)
                    if (CONSTITUENT_CHARGE(i) != 0.0) mu(i) += L / CONSTITUENT_CHARGE(i);
            } else if (quad) {
                for (int32_t i = first; i <= lastb; ++i)
                    if (CONSTITUENT_CHARGE(i) != 0.0) mu(i) += L / CONSTITUENT_CHARGE(i);
                for (int32_t j = last + 1; j <= PAIR_SPECIES_LAST(p); ++j)
                    mu(j) += L / QUAD_COORD_A(QUADRUPLET_MEMBER_SPECIES(j, 1)) +
                             L / QUAD_COORD_A(QUADRUPLET_MEMBER_SPECIES(j, 3));
                for (int32_t j = PAIR_SPECIES_LAST(p) + 1; j <= end; ++j)
                    for (int m = 1; m <= 4; ++m) {
                        const int32_t km = QUADRUPLET_MEMBER_SPECIES(j, m);
                        const double d = e1(km) * QUAD_COORD_A(km);
                        if (d != 0.0) mu(j) += 0.5 * L / d;
                    }
            } else if (code_is(p, " QUAS ") && mode > 2) {
                for (int32_t i = first; i <= lastb; ++i) mu(i) += L / CONSTITUENT_CHARGE(i);
                int32_t k = last;
                for (int32_t a = first; a < lastb; ++a)
                    for (int32_t b = a + 1; b <= lastb; ++b)
                        mu(++k) += 0.5 * (L / CONSTITUENT_CHARGE(a) + L / CONSTITUENT_CHARGE(b));
            } else {
                for (int32_t i = first; i <= lastb; ++i) mu(i) += L;
            }
            for (int32_t i = first; i <= end; ++i) X(i) *= sumX;
        }
        const double lambda =
            MODEL_CODE(p).at(5) == 'Z' && MOLALITY_FACTOR(p) > 0.0 ? std::log(MOLALITY_FACTOR(p)) : 0.0;
        for (int32_t j = lastb + 1; j <= last; ++j) {
            X(j) = CW(j, 2);
            mu(j) = STANDARD_G(j) + lambda + (CW(j, 1) > 0.0 ? std::log(CW(j, 1)) : 0.0);
        }
    }

    // Step E: amounts of the constituents of an ordinary sublattice phase
    // follow its fractions.
    if (mode > 3 && PHASE_AMOUNT(p) != 0.0 && !quad && code_begins(p, " SUB") && !code_is(p, " SUBP ") &&
        !code_is(p, " SUBK ")) {
        // An ionic liquid whose fractions come from the ions held keeps
        // them: its amounts take the number of formulas they make.
        if (code_is(p, " SUBI ") && held_ion_fractions(p)) PHASE_AMOUNT(p) *= formulas_per_unit(p);
        for (int32_t i = first; i <= end; ++i)
            if (SPECIES_AMOUNT(i) > 0.0) SPECIES_AMOUNT(i) = X(i) * PHASE_AMOUNT(p);
    }
}

}  // namespace

}  // namespace thermocore
