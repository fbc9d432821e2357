// Excess Gibbs energy of a solution phase by model code.
#include "models/excess.hpp"

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "helpers.hpp"
#include "models/aqueous.hpp"
#include "models/cell_model.hpp"
#include "models/composition_limit.hpp"
#include "models/models.hpp"
#include "models/pair_quasichemical.hpp"
#include "properties/phase_assembly.hpp"
#include "models/phase_evaluation.hpp"
#include "models/quadruplet_model.hpp"
#include "models/sublattice_excess.hpp"
#include "properties/term_kernels.hpp"
#include "properties/real_gas.hpp"
#include "properties/standard_state.hpp"
#include "thermocore.h"

namespace thermocore {

namespace {

constexpr double LN_TINY = -172.693881974553;  // ln 1e-75

// Model-code tests against literals: the compare has a fixed small size and
// is done inline (every phase evaluation runs through several of them).
template <std::size_t K>
bool code_is(int32_t p, const char (&six)[K]) {
    static_assert(K == 7, "a model code has six characters");
    return std::memcmp(MODEL_CODE(p).c, six, 6) == 0;
}
template <std::size_t K>
bool code_begins(int32_t p, const char (&prefix)[K]) {
    static_assert(K >= 1 && K <= 7, "a model code has six characters");
    const char* c = MODEL_CODE(p).c;
    for (std::size_t k = 0; k + 1 < K; ++k)
        if (c[k] != prefix[k]) return false;
    return true;
}
char code_char(int32_t p, int i) { return MODEL_CODE(p).at(i); }
bool has_terms(int32_t p) { return EXCESS_LAST(p) >= EXCESS_FIRST(p); }
double log_or_zero(double v) { return v > 0.0 ? std::log(v) : 0.0; }

// Next term of a walk over the coefficient rows; a row count below 1 still
// moves on by one row.
int32_t next_term(int32_t t) { return t + (EXCESS_TERM_ROWS(t) > 0 ? EXCESS_TERM_ROWS(t) : 1); }

// EXCESS_FRACTION = MOLE_FRACTION and EXCESS_PARTIAL = 0 over the phase.
void copy_fractions(int32_t p) {
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        EXCESS_FRACTION(i) = MOLE_FRACTION(i);
        EXCESS_PARTIAL(i) = 0.0;
    }
}

// Redlich-Kister-Muggianu terms: binary series, ternary Muggianu terms and
// four-constituent products.
[[gnu::always_inline]] inline void redlich_kister_terms(int32_t p) {
    InteractionTerm& it = INTERACTION_TERM;
    const int32_t o = PHASE_OFFSET(p);
    auto& x = EXCESS_FRACTION;
    const double* values = EXCESS_TERM_VALUE.based();
    EXCESS_INTEGRAL = 0.0;
    for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); t = next_term(t)) {
        const int32_t i = o + EXCESS_TERM_INDICES(t, 1), j = o + EXCESS_TERM_INDICES(t, 2);
        if (x(i) == 0.0 || x(j) == 0.0) continue;
        const int32_t kind = EXCESS_TERM_CODE(t) % 100;
        if (kind == 2) {
            it.TERM_FIRST_COEFF = t;
            it.TERM_COUNT = EXCESS_TERM_INDICES(t, 3);
            ADD_REDLICH_KISTER_BINARY(x(i), x(j), values);
        } else if (kind == 3) {
            const int32_t k = o + EXCESS_TERM_INDICES(t, 3);
            if (x(k) == 0.0) continue;
            ADD_TERNARY_MUGGIANU_TERM(x(i), x(j), x(k), values[t], values[t + 1], values[t + 2]);
            EXCESS_PARTIAL(k) += it.TERM_DX(3);
        } else {
            const int32_t k = o + EXCESS_TERM_INDICES(t, 3), l = o + EXCESS_TERM_INDICES(t, 4);
            if (x(k) == 0.0 || x(l) == 0.0) continue;
            ADD_TERNARY_PRODUCT_TERM(x(i), x(j), x(k), x(l), values[t]);
            EXCESS_PARTIAL(k) += it.TERM_DX(3);
            EXCESS_PARTIAL(l) += it.TERM_DCOEFF;
        }
        EXCESS_PARTIAL(i) += it.TERM_DX(1);
        EXCESS_PARTIAL(j) += it.TERM_DX(2);
        EXCESS_INTEGRAL += it.TERM_VALUE;
    }
}

// HOCH terms: x_i L n (1 - (1 - x_j)^(n-1)).
void hoch_terms(int32_t p) {
    const int32_t o = PHASE_OFFSET(p);
    auto& x = EXCESS_FRACTION;
    double total = 0.0;
    for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); ++t) {
        const int32_t i = o + EXCESS_TERM_INDICES(t, 1), j = o + EXCESS_TERM_INDICES(t, 2);
        if (!(x(i) > 0.0) || !(x(j) > 0.0)) continue;
        const double n = EXCESS_TERM_INDICES(t, 3);
        const double L = EXCESS_TERM_VALUE(t);
        INTERACTION_TERM.TERM_DCOEFF = n - 1.0;
        const double e = std::exp((n - 1.0) * std::log(1.0 - x(j)));
        EXCESS_PARTIAL(i) += L * n * (1.0 - e);
        EXCESS_PARTIAL(j) += (n - 1.0) * x(i) * L * n * e / (1.0 - x(j));
        total += x(i) * L * n * (1.0 - e);
    }
    EXCESS_INTEGRAL = total;
}

// The term descriptors of a Kohler/Toop phase, read once per phase for the
// evaluations within a TermPlanScope (a calculation evaluates each phase
// hundreds of times, and nothing changes its descriptors meanwhile).
struct PlannedTerm {
    int32_t t, n;  // the term's first coefficient row and its constituent count
    int32_t M, N;  // binary terms: the two constituents
    // Binary terms: 1 short form, 2 short form unless a constituent of class
    // 0 is present, 0 extrapolated.
    int32_t form;
    // Power terms of 1, 3 or 4 constituents (whose exponents the descriptor
    // row holds): their species and exponents, and whether all the powers are
    // taken by multiplication.
    bool multiplied;
    int32_t k[4], nu[4];
    double nu_sum;
    // Binary terms: the two exponents of the descriptor row.
    int32_t ia, ib;
    // Bits (counted from the phase's first constituent) of the constituents
    // the term reads, when all are basic constituents of at most the first
    // 64: a term with one of them at fraction 0 adds nothing. 0 otherwise
    // (each fraction is then tested).
    uint64_t bits;
    // The constituents counted from the phase's first (M, N of a binary
    // term, k of a power term), for the evaluation on local copies.
    int32_t lM, lN, lk[4];
    // How local_terms evaluates the term (LocalKind), and what it takes that
    // does not depend on the composition: a binary term's exponents less 1
    // (a, b), a power term's n - sum nu (c) and exponents.
    int32_t kind;
    double a, b, c, nu_d[4];
};
// The kinds of terms on local copies: binary terms with both exponents 1,
// with the first (or the second) exponent 1 and the other at most
// MAX_MULTIPLIED_POWER + 1, other binary terms, power terms of 3 constituents
// (all exponents 1, and others) and of 1 or 4 constituents.
enum LocalKind : int32_t { kPairPlain, kPairFirstPlain, kPairSecondPlain, kPair, kPower3Unit, kPower3, kPower };
// The plans of all phases share one pool; a phase whose terms do not fit is
// evaluated from its descriptors.
constexpr int32_t kPlanMaxTerms = 4096;
PlannedTerm planned_terms[kPlanMaxTerms];
int32_t plan_used = 0;  // terms of the pool taken
int32_t plan_depth = 0;  // scopes open
// Generation of the outermost scope open, 0 when none; a phase's plan
// belongs to the scope of its generation.
uint32_t plan_generation = 0, plan_scopes = 0;
// A planned power term's fraction sum sigma and R = L sigma^(n - 1) times
// the product of (x_k / sigma)^nu_k, formed factor by factor; false where a
// factor or the product falls below 1e-75 and the term adds nothing.
// Count: the term's constituent count where the caller knows it, 0
// otherwise.
// Unit: every exponent is 1 (the factors are x_k / sigma as they stand).
template <int32_t Count = 0, bool Unit = false>
inline bool planned_power_term(const PlannedTerm& e, const double* x, double L, double& sigma, double& R) {
    const int32_t n = Count > 0 ? Count : e.n;
    sigma = 0.0;
    for (int32_t m = 0; m < n; ++m) sigma += x[e.lk[m]];
    R = L;
    const double power = MULTIPLIED_POWER(sigma, n - 1);
    if (power < 1e-75) return false;
    R *= power;
    if (std::fabs(R) < 1e-75) return false;
    for (int32_t m = 0; m < n; ++m) {
        const double f = Unit ? x[e.lk[m]] / sigma : MULTIPLIED_POWER(x[e.lk[m]] / sigma, e.nu[m]);
        if (f < 1e-75) return false;
        R *= f;
        if (std::fabs(R) < 1e-75) return false;
    }
    return true;
}

// A planned power term of positive fractions x added to the partials d and
// the integral.
template <int32_t Count = 0, bool Unit = false>
inline void add_planned_power_term(const PlannedTerm& e, const double* x, double L, double* d, double& integral) {
    const int32_t n = Count > 0 ? Count : e.n;
    double sigma, R;
    if (!planned_power_term<Count, Unit>(e, x, L, sigma, R)) return;
    // (n - sum nu) R is the same for every constituent; an exponent of 1
    // times sigma is sigma exactly.
    const double cR = e.c * R;
    for (int32_t m = 0; m < n; ++m)
        d[e.lk[m]] += cR + (Unit ? sigma : e.nu_d[m] * sigma) * R / x[e.lk[m]];
    integral += sigma * R;
}

// The second derivatives of a planned power term's integral
// T = sigma R = L sigma^(n - sum nu) prod x_k^nu_k, as the evaluation forms
// it (terms it passes over add nothing here), added to H.
template <int32_t Count = 0>
inline void add_power_curvature(const PlannedTerm& e, const double* x, double L, double* H, int32_t ld) {
    const int32_t n = Count > 0 ? Count : e.n;
    double sigma, R;
    if (!planned_power_term<Count>(e, x, L, sigma, R)) return;
    const double T = sigma * R, c = e.c / sigma;
    for (int32_t m = 0; m < n; ++m) {
        const int32_t k1 = e.lk[m];
        const double g1 = c + e.nu_d[m] / x[k1];
        for (int32_t m2 = 0; m2 < n; ++m2) {
            const int32_t k2 = e.lk[m2];
            double h = g1 * (c + e.nu_d[m2] / x[k2]) - c / sigma;
            if (m2 == m) h -= e.nu_d[m] / (x[k1] * x[k1]);
            H[k1 * ld + k2] += T * h;
        }
    }
}

// add_kohler_pair<true> for a binary term whose exponent of M (FirstPlain)
// or of N is 1 and whose other exponent less 1, k (kd as a double), is at
// most MAX_MULTIPLIED_POWER (K: k where the caller knows it): the factor of
// the plain side is exactly 1 and its share of the slope a/xiM - b/xiN an
// exact zero, so the sums are those without them.
template <bool FirstPlain, int32_t K = 0>
inline void add_kohler_pair_one_plain(double L, double xM, double xN, int32_t k, double kd, double& dM, double& dN,
                                      double& integral) {
    if (K > 0) k = K;
    const double W = xM + xN;
    const double z = (xM - xN) / (2.0 * W);
    const double xiM = 0.5 + z, xiN = 0.5 - z;
    const double xi = FirstPlain ? xiN : xiM;
    const double eF = xi > 0.0 ? MULTIPLIED_POWER(xi, k) : 1.0;
    if (eF < 1e-75) return;
    const double G = L * xM * xN * eF;
    const double I = (xiM != 0.0 && xiN != 0.0) ? (FirstPlain ? -(kd / xiN) : kd / xiM) * G / W : 0.0;
    dM += xiN * I + L * xN * eF;
    dN += -xiM * I + L * xM * eF;
    integral += G;
}

struct PhasePlan {
    uint32_t generation;
    int32_t first, size;  // in the pool; size -2: not usable
    // Every basic constituent has charge 1: the weighting of the fractions
    // and of the potentials by charge leaves them as they are.
    bool unit_charges;
    // Every term is a binary term of the short form (form 1, or 2 while no
    // constituent of class 0 is present) or a power term taken by
    // multiplication, all reading only the first 64 basic constituents, and
    // the phase has no constituents beyond its basic ones: the terms can be
    // evaluated on local copies of the fractions (local_terms).
    bool local;
    bool has_form2;  // some binary term of form 2
    // Bits of the basic constituents of class 0 (the first 64).
    uint64_t class0;
    // Nothing beyond its terms, standard parts and ideal mixing makes up the
    // phase's potentials (planned_kohler_toop_potentials may form them).
    bool one_pass;
    // The last power term (index in the pool, -1 none) of at least m
    // constituents, m = 1..4, and its m-th constituent: a power term leaves
    // its constituents in TERM_CONSTITUENTS even when it adds nothing.
    int32_t last_power[4], power_member[4];
};
PhasePlan phase_plans[MAX_SOLUTION_PHASES + 1];

// The terms of a local plan that read no constituent at fraction 0, for the
// set of those constituents (zero) last met: their positions in the pool
// (kept in active_terms at the plan's own positions, in plan order), and what
// the evaluation leaves behind for them: the bits of their constituents, the
// first coefficient row of the last one and the position of the last binary
// one (-1 none). An evaluation mostly meets the set of the one before (a
// constituent at 0 stays there), so the terms that add nothing are not
// visited. Also kept: what the evaluation leaves in TERM_CONSTITUENTS (bit m
// of `members` set: entry m + 1 takes member[m]), which follows from the
// last binary term and the plan's power terms alone.
struct ActiveTerms {
    bool valid;
    uint64_t zero, used;
    int32_t size, last_term, last_pair;
    uint32_t members;
    int32_t member[4];
};
ActiveTerms active_sets[MAX_SOLUTION_PHASES + 1];
int32_t active_terms[kPlanMaxTerms];

// The active terms of phase p's local plan at the zero set given, found
// anew (active_terms_at keeps them while the set stays).
[[gnu::noinline]] const ActiveTerms& find_active_terms(int32_t p, const PhasePlan& plan, uint64_t zero) {
    ActiveTerms& a = active_sets[p];
    a = ActiveTerms{true, zero, 0, 0, 0, -1, 0, {}};
    for (int32_t k = plan.first, kl = plan.first + plan.size; k < kl; ++k) {
        const PlannedTerm& e = planned_terms[k];
        if (e.bits & zero) continue;
        active_terms[plan.first + a.size++] = k;
        a.used |= e.bits;
        a.last_term = e.t;
        if (e.kind != kPower3Unit && e.kind != kPower3 && e.kind != kPower) a.last_pair = k;
    }
    // A power term leaves its constituents even where it adds nothing; the
    // last binary term that added leaves its two where it comes later.
    for (int32_t m = 0; m < 4; ++m) {
        if (m < 2 && a.last_pair > plan.last_power[m]) {
            const PlannedTerm& pair = planned_terms[a.last_pair];
            a.member[m] = m == 0 ? pair.M : pair.N;
        } else if (plan.last_power[m] >= 0) {
            a.member[m] = plan.power_member[m];
        } else {
            continue;
        }
        a.members |= 1u << m;
    }
    return a;
}

// The active terms of phase p's local plan at the zero set given.
inline const ActiveTerms& active_terms_at(int32_t p, const PhasePlan& plan, uint64_t zero) {
    const ActiveTerms& a = active_sets[p];
    return a.valid && a.zero == zero ? a : find_active_terms(p, plan, zero);
}

// Reads the plan of phase p into the pool; the site classes of its
// constituents are set.
void build_term_plan(int32_t p, PhasePlan& plan) {
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p), o = PHASE_OFFSET(p);
    const bool pairs_alone = TERNARY_FIRST(p) > TERNARY_LAST(p);
    active_sets[p].valid = false;
    plan.generation = plan_generation;
    plan.first = plan_used;
    plan.size = -2;
    // The bit of a constituent in the zero mask, 0 where it has none.
    const auto bit = [&](int32_t k) { return k >= first && k <= last && k - first < 64 ? uint64_t{1} << (k - first) : 0; };
    plan.unit_charges = true;
    plan.local = last - first < 64 && last == PHASE_LAST(p) && last == PHASE_END(p);
    plan.has_form2 = false;
    plan.class0 = 0;
    // What COMPUTE_EXCESS_GIBBS and the steps around it add for a QKTO phase
    // beyond its terms is left out of the one pass: those phases take the
    // full path (none of this changes while the data stay loaded).
    plan.one_pass = code_begins(p, " QKTO") && code_char(p, 6) != 'M' && !(PHASE_FLAGS(p, 1) > 0) &&
                    !(PHASE_FLAGS(p, 3) & 1) && !(PHASE_FLAGS(p, 4) & 1) && !(AVERAGING_FLAG(p) & 1) &&
                    !(p == 1 && ELECTRON_REFERENCE(1) > 0) && has_terms(p);
    for (int32_t m = 0; m < 4; ++m) plan.last_power[m] = plan.power_member[m] = -1;
    for (int32_t i = first; i <= last; ++i) {
        plan.unit_charges = plan.unit_charges && CONSTITUENT_CHARGE(i) == 1.0;
        if (SUBLATTICE_INDEX(i, 1) == 0) plan.class0 |= bit(i);
    }
    int32_t size = 0;
    for (int32_t t = EXCESS_FIRST(p), tl = EXCESS_LAST(p); t <= tl; ++t) {
        if (plan_used + size == kPlanMaxTerms) return;
        const int32_t code = EXCESS_TERM_CODE(t);
        PlannedTerm& e = planned_terms[plan_used + size++];
        e = PlannedTerm{t, code >= 0 && code < 100 ? code : code % 100, 0, 0, 0, false, {}, {}, 0.0, 0, 0, 0, 0, 0, {},
                        kPower, 0.0, 0.0, 0.0, {}};
        if (e.n >= 1 && e.n != 2 && 2 * e.n <= 8) {
            e.multiplied = e.n - 1 <= MAX_MULTIPLIED_POWER;
            bool masked = true;
            for (int32_t l = 1; l <= e.n; ++l) {
                e.k[l - 1] = o + EXCESS_TERM_INDICES(t, l);
                e.lk[l - 1] = e.k[l - 1] - first;
                e.nu[l - 1] = EXCESS_TERM_INDICES(t, e.n + l);
                e.nu_sum += e.nu[l - 1];
                e.multiplied = e.multiplied && e.nu[l - 1] >= 0 && e.nu[l - 1] <= MAX_MULTIPLIED_POWER;
                masked = masked && bit(e.k[l - 1]) != 0;
                e.bits |= bit(e.k[l - 1]);
            }
            if (!masked) e.bits = 0;
            e.c = e.n - e.nu_sum;
            for (int32_t l = 0; l < e.n; ++l) e.nu_d[l] = e.nu[l];
            if (e.n == 3) e.kind = e.nu[0] == 1 && e.nu[1] == 1 && e.nu[2] == 1 ? kPower3Unit : kPower3;
            for (int32_t l = 0; l < e.n; ++l) {
                plan.last_power[l] = plan_used + size - 1;
                plan.power_member[l] = e.k[l];
            }
            plan.local = plan.local && e.multiplied && e.bits != 0;
        }
        if (e.n != 2) {
            plan.local = plan.local && e.n >= 1 && 2 * e.n <= 8;
            continue;
        }
        e.M = o + EXCESS_TERM_INDICES(t, 1);
        e.N = o + EXCESS_TERM_INDICES(t, 2);
        e.ia = EXCESS_TERM_INDICES(t, 3);
        e.ib = EXCESS_TERM_INDICES(t, 4);
        // Classes outside the basic constituents are not the phase's own.
        if (e.M < first || e.M > last || e.N < first || e.N > last) return;
        if (bit(e.M) != 0 && bit(e.N) != 0) e.bits = bit(e.M) | bit(e.N);
        e.lM = e.M - first;
        e.lN = e.N - first;
        e.a = e.ia - 1.0;
        e.b = e.ib - 1.0;
        const auto small = [](int32_t v) { return v >= 0 && v <= MAX_MULTIPLIED_POWER; };
        if (e.ia == 1 && e.ib == 1) e.kind = kPairPlain;
        else if (e.ia == 1 && small(e.ib - 1)) e.kind = kPairFirstPlain;
        else if (e.ib == 1 && small(e.ia - 1)) e.kind = kPairSecondPlain;
        else e.kind = kPair;
        // The classes the evaluation gives SPECIES_SITE_CLASS.
        const int32_t cM = SUBLATTICE_INDEX(e.M, 1), cN = SUBLATTICE_INDEX(e.N, 1);
        if (pairs_alone && (cM == -1 || cN == -1)) e.form = 1;
        else if (pairs_alone && cM == cN && cM != 0) e.form = 2;
        plan.has_form2 = plan.has_form2 || e.form == 2;
        plan.local = plan.local && e.form != 0 && e.bits != 0;
    }
    plan.size = size;
    plan_used += size;
}

// The plan of phase p within the scope open, built at its first use; null
// outside a scope and where the phase has no usable plan.
const PhasePlan* term_plan(int32_t p) {
    if (plan_generation == 0 || p < 1 || p > MAX_SOLUTION_PHASES) return nullptr;
    PhasePlan& plan = phase_plans[p];
    if (plan.generation != plan_generation) build_term_plan(p, plan);
    return plan.size >= 0 ? &plan : nullptr;
}

// The Kohler/Toop terms of a phase with a local plan, on local copies of
// the fractions and derivatives: the same operations in the same order as
// the evaluation on the work tables (which every store to those tables makes
// the compiler read again), and the same tables left behind. False, with
// nothing but SPECIES_SITE_CLASS set, where a term would need the general
// grouping: a negative or undefined fraction, or a binary term of form 2
// while a constituent of class 0 is present.
// Potentials: the standard parts and ideal mixing are added to the
// potentials as COMPUTE_PHASE_POTENTIALS adds them (for a phase without site
// scaling).
template <bool Potentials = false>
bool local_terms(int32_t p, const PhasePlan& phase_plan) {
    // Copies the stores to the work tables cannot touch.
    const bool unit_charges = phase_plan.unit_charges;
    const int32_t pool = phase_plan.first;
    const int32_t first = PHASE_FIRST(p), n = PHASE_LAST_BASIC(p) - first + 1;
    double x[64], d[64];
    double sum = 0.0;
    for (int32_t l = 0; l < n; ++l) {
        const int32_t i = first + l;
        SPECIES_SITE_CLASS(i) = SUBLATTICE_INDEX(i, 1);
        // Times a charge of 1 leaves the fraction as it is.
        const double v = unit_charges ? MOLE_FRACTION(i) : MOLE_FRACTION(i) * CONSTITUENT_CHARGE(i);
        x[l] = v;
        d[l] = 0.0;
        sum += v;
    }
    const double r = sum != 0.0 ? 1.0 / sum : 1.0;
    uint64_t zero = 0;
    bool undefined = false;  // a fraction below 0 or NaN
    for (int32_t l = 0; l < n; ++l) {
        const double v = x[l] * r;
        x[l] = v;
        if (!(v > 0.0)) {
            if (v == 0.0) zero |= uint64_t{1} << l;
            else undefined = true;
        }
    }
    // The fractions not at 0 are positive: a class-0 constituent not at 0
    // is present.
    if (undefined || (phase_plan.has_form2 && (phase_plan.class0 & ~zero) != 0)) return false;

    double integral = 0.0;
    const ActiveTerms& active = active_terms_at(p, phase_plan, zero);
    const uint64_t used = active.used;  // the constituents of the terms that added
    const int32_t last_term = active.last_term;
    const uint32_t members = active.members;
    const int32_t member[4] = {active.member[0], active.member[1], active.member[2], active.member[3]};
    for (int32_t j = 0, jl = active.size; j < jl; ++j) {
        const PlannedTerm& e = planned_terms[active_terms[pool + j]];
        const double L = EXCESS_TERM_VALUE(e.t);
        // Power terms of positive fractions (those at 0 are passed over),
        // then binary terms as ADD_KOHLER_PAIR_TERM.
        const int32_t kind = e.kind;
        if (kind == kPower3Unit) {
            add_planned_power_term<3, true>(e, x, L, d, integral);
            continue;
        }
        if (kind == kPower3) {
            add_planned_power_term<3>(e, x, L, d, integral);
            continue;
        }
        if (kind == kPower) {
            add_planned_power_term(e, x, L, d, integral);
            continue;
        }
        double& dM = d[e.lM];
        double& dN = d[e.lN];
        const double xM = x[e.lM], xN = x[e.lN];
        if (kind == kPairPlain) add_kohler_pair<true>(L, xM, xN, 1, 1, dM, dN, integral);
        else if (kind == kPairFirstPlain && e.ib == 2)
            add_kohler_pair_one_plain<true, 1>(L, xM, xN, 1, e.b, dM, dN, integral);
        else if (kind == kPairFirstPlain) add_kohler_pair_one_plain<true>(L, xM, xN, e.ib - 1, e.b, dM, dN, integral);
        else if (kind == kPairSecondPlain) add_kohler_pair_one_plain<false>(L, xM, xN, e.ia - 1, e.a, dM, dN, integral);
        else add_kohler_pair<true>(L, xM, xN, e.ia, e.ib, dM, dN, integral);
    }

    // The work tables as the term-by-term evaluation leaves them.
    InteractionTerm& it = INTERACTION_TERM;
    for (int32_t m = 0; m < 4; ++m)
        if (members >> m & 1) it.TERM_CONSTITUENTS(m + 1) = member[m];
    if (used != 0) it.TERM_FIRST_COEFF = last_term;
    // integral - sum x d, summed in the order of the constituents.
    double g = integral;
    for (int32_t l = 0; l < n; ++l) {
        const int32_t i = first + l;
        EXCESS_FRACTION(i) = x[l];
        EXCESS_PARTIAL(i) = d[l];
        if (used >> l & 1) EXCESS_GROUP_FRACTION(i) = x[l];
        g -= d[l] * x[l];
    }
    EXCESS_INTEGRAL = integral;
    if (Potentials) {
        for (int32_t l = 0; l < n; ++l) {
            const int32_t i = first + l;
            double mu = g + d[l];
            if (!unit_charges) mu *= CONSTITUENT_CHARGE(i);
            mu += STANDARD_G(i);
            if (MOLE_FRACTION(i) > 0.0) mu += LOG_OF_FRACTION(i, MOLE_FRACTION(i));
            CHEMICAL_POTENTIAL(i) = mu;
        }
        return true;
    }
    if (PHASE_FLAGS(p, 1) > 0) {
        ASSEMBLE_PHASE_PROPERTIES(p, 6);
    } else {
        // The plain class of ASSEMBLE_PHASE_PROPERTIES, every constituent
        // a basic one.
        for (int32_t l = 0; l < n; ++l) CHEMICAL_POTENTIAL(first + l) = g + d[l];
    }
    if (!unit_charges)
        for (int32_t l = 0; l < n; ++l) CHEMICAL_POTENTIAL(first + l) *= CONSTITUENT_CHARGE(first + l);
    return true;
}

// Kohler/Toop extrapolated terms on charge-weighted fractions.
void kohler_toop_terms(int32_t p) {
    const PhasePlan* plan = term_plan(p);
    if (plan != nullptr && plan->local && local_terms(p, *plan)) return;
    InteractionTerm& it = INTERACTION_TERM;
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p), o = PHASE_OFFSET(p);
    auto& x = EXCESS_FRACTION;
    double sum = 0.0;
    for (int32_t i = first; i <= last; ++i) {
        SPECIES_SITE_CLASS(i) = SUBLATTICE_INDEX(i, 1);
        x(i) = MOLE_FRACTION(i) * CONSTITUENT_CHARGE(i);
        EXCESS_PARTIAL(i) = 0.0;
        sum += x(i);
    }
    // Normalised by the reciprocal of the sum, as SCALE_REAL_RANGE does (a
    // zero sum leaves the fractions as they are: times 1 exactly).
    // Without ternary entries and without a present constituent of class 0,
    // no constituent joins a binary term of a pair of one class (or none):
    // such terms take the short form.
    const double r = sum != 0.0 ? 1.0 / sum : 1.0;
    bool class0_present = false;
    // The planned terms skip those with a constituent at fraction 0 by the
    // bits of the constituents at 0 (the first 64).
    uint64_t zero = 0;
    for (int32_t i = first; i <= last; ++i) {
        x(i) *= r;
        class0_present = class0_present || (x(i) > 0.0 && SPECIES_SITE_CLASS(i) == 0);
        if (x(i) == 0.0 && i - first < 64) zero |= uint64_t{1} << (i - first);
    }
    const bool pairs_alone = TERNARY_FIRST(p) > TERNARY_LAST(p);
    EXCESS_INTEGRAL = 0.0;
    const bool same_class_pairs_alone = pairs_alone && !class0_present;

    // A binary term; form as in PlannedTerm.
    auto binary_term = [&](int32_t t, int32_t M, int32_t N, int32_t form) {
        // A binary term with an absent constituent adds nothing.
        const double xM = x(M), xN = x(N);
        if (xM == 0.0 || xN == 0.0) return;
        it.TERM_CONSTITUENTS(1) = M;
        it.TERM_CONSTITUENTS(2) = N;
        EXCESS_GROUP_FRACTION(M) = xM;
        EXCESS_GROUP_FRACTION(N) = xN;
        it.TERM_FIRST_COEFF = t;
        if (form == 1 || (form == 2 && !class0_present)) ADD_KOHLER_PAIR_TERM(t, M, N, xM, xN);
        else EXTRAPOLATE_TERNARY(p, t, last, 2, 1);
    };
    auto other_term = [&](int32_t t, int32_t n) {
        if (n >= 1) {
            bool zero = false;
            for (int32_t m = 1; m <= n && m <= 8; ++m) {
                const int32_t k = o + EXCESS_TERM_INDICES(t, m);
                it.TERM_CONSTITUENTS(m) = k;
                zero = zero || x(k) == 0.0;
            }
            if (zero) return;
            for (int32_t m = 1; m <= n && m <= 8; ++m)
                EXCESS_GROUP_FRACTION(it.TERM_CONSTITUENTS(m)) = x(it.TERM_CONSTITUENTS(m));
        }
        it.TERM_FIRST_COEFF = t;
        EXTRAPOLATE_TERNARY(p, t, last, n, 1);
    };

    // A planned power term whose powers are all multiplied: what
    // EXTRAPOLATE_TERNARY(p, t, last, n, 1) gives, from the kept species and
    // exponents.
    auto power_term = [&](const PlannedTerm& e) {
        const int32_t n = e.n;
        bool zero = false;
        for (int32_t m = 0; m < n; ++m) {
            it.TERM_CONSTITUENTS(m + 1) = e.k[m];
            zero = zero || x(e.k[m]) == 0.0;
        }
        if (zero) return;
        bool positive = true;
        for (int32_t m = 0; m < n; ++m) {
            EXCESS_GROUP_FRACTION(e.k[m]) = x(e.k[m]);
            positive = positive && x(e.k[m]) > 0.0;
        }
        it.TERM_FIRST_COEFF = e.t;
        double sigma = 0.0;
        for (int32_t m = 0; m < n; ++m) sigma += x(e.k[m]);
        if (!positive || !(sigma > 0.0)) {
            EXTRAPOLATE_TERNARY(p, e.t, last, n, 1);
            return;
        }
        double R = EXCESS_TERM_VALUE(e.t);
        const double power = MULTIPLIED_POWER(sigma, n - 1);
        if (power < 1e-75) return;
        R *= power;
        if (std::fabs(R) < 1e-75) return;
        for (int32_t m = 0; m < n; ++m) {
            const double f = MULTIPLIED_POWER(x(e.k[m]) / sigma, e.nu[m]);
            if (f < 1e-75) return;
            R *= f;
            if (std::fabs(R) < 1e-75) return;
        }
        for (int32_t m = 0; m < n; ++m) {
            const double nu = e.nu[m];
            EXCESS_PARTIAL(e.k[m]) += (n - e.nu_sum) * R + nu * sigma * R / x(e.k[m]);
        }
        EXCESS_INTEGRAL += sigma * R;
    };

    if (plan != nullptr) {
        for (int32_t k = plan->first, kl = plan->first + plan->size; k < kl; ++k) {
            const PlannedTerm& e = planned_terms[k];
            if (e.bits & zero) {
                // A constituent at fraction 0: the term adds nothing; a power
                // term still leaves its constituents in TERM_CONSTITUENTS.
                if (e.n != 2)
                    for (int32_t m = 0; m < e.n; ++m) it.TERM_CONSTITUENTS(m + 1) = e.k[m];
                continue;
            }
            if (e.n == 2) {
                if (e.bits == 0) {
                    binary_term(e.t, e.M, e.N, e.form);
                    continue;
                }
                // Both fractions non-zero.
                const double xM = x(e.M), xN = x(e.N);
                it.TERM_CONSTITUENTS(1) = e.M;
                it.TERM_CONSTITUENTS(2) = e.N;
                EXCESS_GROUP_FRACTION(e.M) = xM;
                EXCESS_GROUP_FRACTION(e.N) = xN;
                it.TERM_FIRST_COEFF = e.t;
                if (e.form == 1 || (e.form == 2 && !class0_present))
                    ADD_KOHLER_PAIR_TERM(e.t, e.M, e.N, xM, xN, e.ia, e.ib);
                else
                    EXTRAPOLATE_TERNARY(p, e.t, last, 2, 1);
            } else if (e.multiplied) {
                power_term(e);
            } else {
                other_term(e.t, e.n);
            }
        }
    } else {
        for (int32_t t = EXCESS_FIRST(p), tl = EXCESS_LAST(p); t <= tl; ++t) {
            const int32_t code = EXCESS_TERM_CODE(t);
            const int32_t n = code >= 0 && code < 100 ? code : code % 100;
            if (n != 2) {
                other_term(t, n);
                continue;
            }
            const int32_t M = o + EXCESS_TERM_INDICES(t, 1), N = o + EXCESS_TERM_INDICES(t, 2);
            const int32_t cM = SPECIES_SITE_CLASS(M), cN = SPECIES_SITE_CLASS(N);
            const bool short_form =
                (pairs_alone && (cM == -1 || cN == -1)) || (same_class_pairs_alone && cM == cN && cM != 0);
            binary_term(t, M, N, short_form ? 1 : 0);
        }
    }
    if (PHASE_FLAGS(p, 1) > 0) {
        ASSEMBLE_PHASE_PROPERTIES(p, 6);
    } else {
        // The plain model class of ASSEMBLE_PHASE_PROPERTIES (kind 6), which
        // a QKTO phase without site scaling belongs to, done in place.
        const int32_t end = PHASE_END(p);
        const bool all = last == PHASE_LAST(p);
        double g = EXCESS_INTEGRAL;
        for (int32_t i = first; i <= end; ++i)
            if (all || (SPECIES_MODEL_FLAGS(i) & 1)) g -= EXCESS_PARTIAL(i) * x(i);
        for (int32_t i = first; i <= end; ++i)
            if (all || (SPECIES_MODEL_FLAGS(i) & 1)) CHEMICAL_POTENTIAL(i) = g + EXCESS_PARTIAL(i);
    }
    if (!(plan != nullptr && plan->unit_charges))
        for (int32_t i = first; i <= last; ++i) CHEMICAL_POTENTIAL(i) *= CONSTITUENT_CHARGE(i);
}

// ELEMENT_POTENTIAL(1..n+1) kept across a model that uses it as scratch.
int32_t save_element_potential(int32_t p) {
    int32_t n = PHASE_CONSTITUENT_COUNT(p) + 1;
    if (n > ELEMENT_POTENTIAL.hi) n = ELEMENT_POTENTIAL.hi;
    COPY_REAL_RANGE(1, n, ELEMENT_POTENTIAL_SAVE.based(), ELEMENT_POTENTIAL.based());
    return n;
}

// Positional factor (d-1)!/prod r! of a WAGN product term over the runs r of
// equal neighbouring constituent numbers.
double wagner_factor(int32_t t, int32_t d) {
    double f = 1.0;
    for (int32_t m = 2; m < d; ++m) f *= m;
    int32_t run = 1;
    for (int32_t m = 2; m <= d + 1; ++m) {
        if (m <= d && EXCESS_TERM_INDICES(t, m) == EXCESS_TERM_INDICES(t, m - 1)) {
            ++run;
            continue;
        }
        for (int32_t r = 2; r <= run; ++r) f /= r;
        run = 1;
    }
    return f;
}

// The user gas hook for the pair (i, j) of gas constituents.
double user_gas_term(int32_t i, int32_t j) {
    int32_t ii = i, jj = j, ng = NUM_GAS_CONSTITUENTS;
    double P = CURRENT_PRESSURE, T = CURRENT_TEMPERATURE, out = 0.0;
    USERGG(&ii, &jj, &P, &T, MOLE_FRACTION.ptr(1), CONSTITUENT_DATA.ptr(1, 5), CONSTITUENT_DATA.ptr(1, 7),
           CONSTITUENT_DATA.ptr(1, 8), CONSTITUENT_DATA.ptr(1, 9), CONSTITUENT_DATA.ptr(1, 6), USER_MODEL_NAME.c, 5,
           &ng, &out);
    return out;
}

void set_user_model_name(int32_t p) {
    for (int i = 1; i <= 4; ++i) USER_MODEL_NAME.at(i) = code_char(p, i + 1);
    USER_MODEL_NAME.at(5) = code_char(p, 6);
}

// The slope of water followed by the molality factor of every phase, as the
// hook USERGP receives them.
FArray1<double, 1, NPH + 1> slope_and_factors;

void call_usergp(int32_t n, int32_t k1, int32_t k2, int32_t k3, int32_t k4, double L, int32_t p, double& out1,
                 double& out2) {
    slope_and_factors(1) = DEBYE_HUCKEL_SLOPE;
    for (int32_t q = 1; q <= NPH; ++q) slope_and_factors(q + 1) = MOLALITY_FACTOR(q);
    int32_t ncon = PHASE_NPCON(p);
    double P = CURRENT_PRESSURE, T = CURRENT_TEMPERATURE;
    USERGP(&n, &k1, &k2, &k3, &k4, &L, &P, &T, USER_G_WORK.ptr(1), USER_G2_WORK.ptr(1), USER_FRACTION_WORK.ptr(1),
           USER_CHARGE_WORK.ptr(1), USER_MODEL_NAME.c, 5, &ncon, slope_and_factors.ptr(1), IONIC_STRENGTH.ptr(p),
           TOTAL_MOLALITY.ptr(p), &out1, USER_MU_WORK.ptr(1), &out2);
}

// User models through USERGP (plain, or aqueous with the fourth letter Z).
void user_gp_model(int32_t p) {
    InteractionTerm& it = INTERACTION_TERM;
    const int32_t o = PHASE_OFFSET(p), n = PHASE_NPCON(p);
    set_user_model_name(p);
    for (int32_t c = 1; c <= n; ++c) {
        USER_G_WORK(c) = STANDARD_G(o + c);
        USER_G2_WORK(c) = MOLAR_VOLUME(o + c);
    }
    if (code_begins(p, " USP")) {
        for (int32_t c = 1; c <= n; ++c) USER_FRACTION_WORK(c) = MOLE_FRACTION(o + c);
    } else {
        it.TERM_FIRST_COEFF = n + 1;
        COMPUTE_AQUEOUS_EXCESS(p);
        for (int32_t c = 2; c <= n; ++c) {
            USER_CHARGE_WORK(c) = CONSTITUENT_CHARGE(o + c);
            USER_FRACTION_WORK(c) = EXCESS_FRACTION(o + c);
            USER_MU_WORK(c) = 0.0;
        }
        double out1 = 0.0, out2 = 0.0;
        call_usergp(0, 0, 0, 0, 0, 0.0, p, out1, out2);
        for (int32_t c = 1; c <= n; ++c) STANDARD_G(o + c) = USER_G_WORK(c);
        const double ln_factor = log_or_zero(MOLALITY_FACTOR(p));
        for (int32_t c = 2; c <= n; ++c)
            CHEMICAL_POTENTIAL(o + c) = CHARGE_SQUARE(o + c) * out1 + ln_factor + USER_MU_WORK(c);
        OSMOTIC_COEFFICIENT(p) = 1.0 + out2;
    }
    for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); ++t) {
        FILL_REAL_RANGE(1, n, USER_MU_WORK.based(), 0.0);
        double out1 = 0.0, out2 = 0.0;
        call_usergp(EXCESS_TERM_CODE(t) % 100, EXCESS_TERM_INDICES(t, 1), EXCESS_TERM_INDICES(t, 2),
                    EXCESS_TERM_INDICES(t, 3), EXCESS_TERM_INDICES(t, 4), EXCESS_TERM_VALUE(t), p, out1, out2);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) CHEMICAL_POTENTIAL(i) += USER_MU_WORK(i - o);
        OSMOTIC_COEFFICIENT(p) += out2;
    }
    if (code_char(p, 5) == 'Z') {
        const int32_t w = PHASE_FIRST(p);
        if (MOLE_FRACTION(w) > 0.0 && SOLVENT_MOLES_PER_KG(p) != 0.0)
            CHEMICAL_POTENTIAL(w) = -(OSMOTIC_COEFFICIENT(p) * TOTAL_MOLALITY(p) / SOLVENT_MOLES_PER_KG(p) +
                                      std::log(MOLE_FRACTION(w)));
    }
}

// User models through USERGX: the hook gives the integral and its derivatives.
void user_gx_model(int32_t p) {
    const int32_t o = PHASE_OFFSET(p), n = PHASE_NPCON(p);
    set_user_model_name(p);
    for (int32_t c = 1; c <= n; ++c) {
        USER_G_WORK(c) = STANDARD_G(o + c);
        USER_G2_WORK(c) = MOLAR_VOLUME(o + c);
        USER_FRACTION_WORK(c) = EXCESS_FRACTION(o + c) = MOLE_FRACTION(o + c);
        EXCESS_PARTIAL(o + c) = 0.0;
    }
    if (!has_terms(p)) return;
    EXCESS_INTEGRAL = 0.0;
    for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); ++t) {
        FILL_REAL_RANGE(1, n, USER_MU_WORK.based(), 0.0);
        int32_t kind = EXCESS_TERM_CODE(t) % 100;
        int32_t k1 = EXCESS_TERM_INDICES(t, 1), k2 = EXCESS_TERM_INDICES(t, 2);
        int32_t k3 = EXCESS_TERM_INDICES(t, 3), k4 = EXCESS_TERM_INDICES(t, 4), ncon = n;
        double L = EXCESS_TERM_VALUE(t), P = CURRENT_PRESSURE, T = CURRENT_TEMPERATURE, out = 0.0;
        USERGX(&kind, &k1, &k2, &k3, &k4, &L, &P, &T, USER_G_WORK.ptr(1), USER_G2_WORK.ptr(1),
               USER_FRACTION_WORK.ptr(1), USER_MODEL_NAME.c, 5, &ncon, &out, USER_MU_WORK.ptr(1));
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) EXCESS_PARTIAL(i) += USER_MU_WORK(i - o);
        EXCESS_INTEGRAL += out;
    }
    ASSEMBLE_PHASE_PROPERTIES(p, 6);
}

// Correction of the gas phase for its charged constituents.
void charged_gas_correction() {
    double s = 0.0;
    for (int32_t i = 1; i <= PHASE_END(1); ++i) s += MOLE_FRACTION(i) * CHARGE_SQUARE(i);
    if (s == 0.0) return;
    const double kT = CURRENT_RT / 6.02214129e23;
    const double F = -3.97887357729737e-07 / (1.227259841e-19 * std::sqrt(kT) + kT * kT / std::sqrt(s * CURRENT_PRESSURE));
    for (int32_t i = 1; i <= PHASE_END(1); ++i) CHEMICAL_POTENTIAL(i) = CHARGE_SQUARE(i) * F;
}

}  // namespace

bool kohler_toop_curvature(int32_t p, double* H, int32_t ld) {
    if (p < 1 || p > MAX_SOLUTION_PHASES || !code_begins(p, " QKTO") || code_char(p, 6) == 'M' ||
        (AVERAGING_FLAG(p) & 1) || (PHASE_FLAGS(p, 4) & 1) || PHASE_FLAGS(p, 1) > 0)
        return false;
    const int32_t first = PHASE_FIRST(p), n = PHASE_END(p) - first + 1;
    if (n > ld) return false;
    const PhasePlan* plan = nullptr;
    if (has_terms(p)) {
        plan = term_plan(p);
        if (plan == nullptr || !plan->local || !plan->unit_charges) return false;
    } else if (PHASE_LAST_BASIC(p) != PHASE_END(p) || PHASE_LAST(p) != PHASE_END(p)) {
        return false;
    }
    // The fractions as the evaluation takes them (charges of 1).
    double x[64];
    double sum = 0.0;
    for (int32_t l = 0; l < n; ++l) sum += (x[l] = MOLE_FRACTION(first + l));
    const double r = sum != 0.0 ? 1.0 / sum : 1.0;
    uint64_t zero = 0;
    for (int32_t l = 0; l < n; ++l) {
        x[l] *= r;
        if (!(x[l] > 0.0)) {
            if (x[l] != 0.0) return false;
            zero |= uint64_t{1} << l;
        }
    }
    for (int32_t k = 0; k < n; ++k)
        for (int32_t j = 0; j < n; ++j) H[k * ld + j] = 0.0;
    if (plan != nullptr) {
        if (plan->has_form2 && (plan->class0 & ~zero) != 0) return false;
        // D: second derivatives of the terms' integral, in H for now.
        for (int32_t k = plan->first, kl = plan->first + plan->size; k < kl; ++k) {
            const PlannedTerm& e = planned_terms[k];
            if (e.bits & zero) continue;
            const double L = EXCESS_TERM_VALUE(e.t);
            if (e.n == 2) {
                // G = L xM xN xiM^a xiN^b = L xM^(1+a) xN^(1+b) W^-(a+b).
                const double xM = x[e.lM], xN = x[e.lN];
                const double W = xM + xN;
                const double z = (xM - xN) / (2.0 * W);
                double eF;
                if (!KOHLER_GROUP_FACTOR(e.ia - 1, e.ib - 1, 0.5 + z, 0.5 - z, eF)) continue;
                const double a = e.a, b = e.b;
                const double G = L * xM * xN * eF;
                if (!(std::fabs(G) > 0.0)) continue;
                const double gM = (1.0 + a) / xM - (a + b) / W, gN = (1.0 + b) / xN - (a + b) / W;
                const double c = (a + b) / (W * W);
                H[e.lM * ld + e.lM] += G * (gM * gM - (1.0 + a) / (xM * xM) + c);
                H[e.lN * ld + e.lN] += G * (gN * gN - (1.0 + b) / (xN * xN) + c);
                H[e.lM * ld + e.lN] += G * (gM * gN + c);
                H[e.lN * ld + e.lM] += G * (gM * gN + c);
                continue;
            }
            if (e.kind == kPower3 || e.kind == kPower3Unit) add_power_curvature<3>(e, x, L, H, ld);
            else add_power_curvature(e, x, L, H, ld);
        }
        // mu_k = I - sum_m x_m d_m + d_k, d the gradient of the integral I:
        // d mu_k / d x_j = D_kj - sum_m x_m D_mj.
        double w[64];
        for (int32_t j = 0; j < n; ++j) {
            double t = 0.0;
            for (int32_t m = 0; m < n; ++m) t += x[m] * H[m * ld + j];
            w[j] = t;
        }
        for (int32_t k = 0; k < n; ++k)
            for (int32_t j = 0; j < n; ++j) H[k * ld + j] -= w[j];
    }
    // Ideal mixing: ln x_k.
    for (int32_t k = 0; k < n; ++k)
        if (x[k] > 0.0) H[k * ld + k] += 1.0 / x[k];
    return true;
}

bool planned_kohler_toop_potentials(int32_t p) {
    // Whether the phase may take the one pass is read with its plan (only a
    // QKTO phase's plan takes it).
    const PhasePlan* plan = term_plan(p);
    // A local plan has no constituents beyond the basic ones; local_terms
    // sets the potentials of all of them.
    return plan != nullptr && plan->one_pass && plan->local && local_terms<true>(p, *plan);
}

TermPlanScope::TermPlanScope() {
    if (plan_depth++ > 0) return;  // within an open scope, which goes on
    if (++plan_scopes == 0) {
        // The generations wrap: every plan is forgotten.
        for (PhasePlan& plan : phase_plans) plan.generation = 0;
        plan_scopes = 1;
    }
    plan_generation = plan_scopes;
    plan_used = 0;
}

TermPlanScope::~TermPlanScope() {
    if (--plan_depth == 0) plan_generation = 0;
}

void EVALUATE_BDEF_PHASE(int32_t p) {
    const int32_t b = PHASE_FIRST(p);
    const double x1 = MOLE_FRACTION(b), x2 = MOLE_FRACTION(b + 1);
    if (x1 == 0.0 || x2 == 0.0) {
        CHEMICAL_POTENTIAL(b) = CHEMICAL_POTENTIAL(b + 1) = 100000.0;
        return;
    }
    const double L1 = EXCESS_TERM_VALUE(EXCESS_FIRST(p)), L2 = EXCESS_TERM_VALUE(EXCESS_FIRST(p) + 1);
    const double g = L1 + L2;
    const double K = g < 172.693881974553 ? std::exp(-g) : 0.0;
    const double c1 = BDEF_PARAMETERS(p, 1), c2 = BDEF_PARAMETERS(p, 2), c3 = BDEF_PARAMETERS(p, 3);
    const double delta = c1 * (x2 - c3);
    const double u = SOLVE_FRACTION_EQUILIBRIUM(delta, K, std::max(BDEF_STATE(p, 1), -delta));
    const double v = SOLVE_FRACTION_EQUILIBRIUM(-delta, K, std::max(BDEF_STATE(p, 2), delta));
    const double w = SOLVE_FRACTION_EQUILIBRIUM(0.0, K, BDEF_STATE(p, 3));
    BDEF_STATE(p, 1) = u > 0.0 ? u : 0.5;
    BDEF_STATE(p, 2) = v > 0.0 ? v : 0.5;
    BDEF_STATE(p, 3) = w;

    double H = -2.0 * (w * log_or_zero(w) + (1.0 - w) * log_or_zero(1.0 - w)) - g * w;
    double Ku = 0.0, Kv = 0.0;
    if (u > 0.0) {
        H += (1.0 - u) * log_or_zero(1.0 - u) + u * (std::log(u) + L1);
        Ku = std::log(u) + L1 - log_or_zero(1.0 - u);
    } else {
        Ku = std::log(std::fabs(1.0 / delta - 1.0)) - L2;
    }
    if (v > 0.0) {
        H += (1.0 - v) * log_or_zero(1.0 - v) + v * (std::log(v) + L2);
        Kv = std::log(v) + L2 - log_or_zero(1.0 - v);
    } else {
        Kv = std::log(std::fabs(1.0 + 1.0 / delta)) - L1;
    }
    const double Y = 0.5 * c2 * (Kv - Ku);
    const double Z = c2 * H / c1;
    const double Q = Z + STANDARD_G(b + 2) - x2 * Y;
    CHEMICAL_POTENTIAL(b) = Q - STANDARD_G(b) - std::log(x1);
    CHEMICAL_POTENTIAL(b + 1) = Y + Q - STANDARD_G(b + 1) - std::log(x2);
}

void EVALUATE_WAGN_TERMS(int32_t p) {
    if (!has_terms(p)) return;
    const int32_t o = PHASE_OFFSET(p);
    const auto& x = MOLE_FRACTION;
    double R = 0.0;
    for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); ++t) {
        const double L = EXCESS_TERM_VALUE(t);
        const int32_t d = EXCESS_TERM_CODE(t) % 100;
        const int32_t i = o + EXCESS_TERM_INDICES(t, 1);
        if (d == 1) {
            CHEMICAL_POTENTIAL(i) += L;
        } else if (d >= 2 && d <= 4) {
            double G = wagner_factor(t, d) * L;
            bool positive = true;
            for (int32_t m = 1; m <= d; ++m) {
                const double xm = x(o + EXCESS_TERM_INDICES(t, m));
                positive = positive && xm > 0.0;
                G *= xm;
            }
            if (!positive) continue;
            for (int32_t m = 1; m <= d; ++m) {
                const int32_t k = o + EXCESS_TERM_INDICES(t, m);
                CHEMICAL_POTENTIAL(k) += G / x(k);
            }
            R += (d - 1) * G;
        } else if (d >= 5 && x(i) > 0.0) {
            const double E = (d - 1) * std::log(x(i));
            if (E > LN_TINY) {
                const double power = std::exp(E);
                CHEMICAL_POTENTIAL(i) += L * power;
                R += (d - 1) * L * power * x(i) / d;
            }
        }
    }
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) CHEMICAL_POTENTIAL(i) -= R;
}

void EVALUATE_GAS_NONIDEAL_TERMS(int32_t mode) {
    double& saved = STEP_CONTROL.PREVIOUS_PRESSURE;
    if (mode == 4 && VOLUME_CONDITION > 0.0) std::swap(saved, CURRENT_PRESSURE);
    const int32_t e = NUM_GAS_CONSTITUENTS;
    const bool user = code_begins(1, " USG");
    if (user) set_user_model_name(1);
    const auto& x = MOLE_FRACTION;
    double S = 0.0;
    if (e >= 1) {
        for (int32_t i = 1; i <= e; ++i) {
            const double b = user ? user_gas_term(i, i) : GAS_CORRECTION(i);
            CONSTITUENT_CHARGE(i) = x(i) * b;
        }
        int64_t pair = e;
        for (int32_t i = 1; i < e; ++i)
            for (int32_t j = i + 1; j <= e; ++j) {
                ++pair;
                const double b = user ? user_gas_term(i, j) : GAS_CORRECTION(static_cast<int>(pair));
                CHEMICAL_POTENTIAL(i) += b * x(j);
                CHEMICAL_POTENTIAL(j) += b * x(i);
                S += b * x(i) * x(j);
            }
        S *= 2.0;
        for (int32_t i = 1; i <= e; ++i) {
            CHEMICAL_POTENTIAL(i) += CONSTITUENT_CHARGE(i);
            S += x(i) * CONSTITUENT_CHARGE(i);
        }
        for (int32_t i = 1; i <= e; ++i) CHEMICAL_POTENTIAL(i) = 2.0 * CHEMICAL_POTENTIAL(i) - S;
    }
    if (mode >= 4 && VOLUME_CONDITION != 0.0) {
        const double used = CURRENT_PRESSURE;
        const double P_new = saved * (1.0 + S);
        saved = used;
        if (P_new > 0.0) {
            CURRENT_PRESSURE = P_new;
        } else {
            CURRENT_PRESSURE = -P_new;
            STEP_CONTROL.STEP_FLAG = 1e-5 * std::fabs(P_new) > std::fabs(used - std::fabs(P_new)) ? 2 : 1;
        }
    }
}

void PLAIN_REDLICH_KISTER_POTENTIALS(int32_t p) {
    note_model_evaluation();
    const int32_t first = PHASE_FIRST(p), lastb = PHASE_LAST_BASIC(p), end = PHASE_END(p);
    auto& mu = CHEMICAL_POTENTIAL;
    if (has_terms(p)) {
        copy_fractions(p);
        redlich_kister_terms(p);
        // The distribution of the derivatives (a plain class, every
        // constituent basic, no magnetic part), then the standard part.
        double g = EXCESS_INTEGRAL;
        for (int32_t i = first; i <= end; ++i) g -= EXCESS_PARTIAL(i) * EXCESS_FRACTION(i);
        for (int32_t i = first; i <= end; ++i) mu(i) = (g + EXCESS_PARTIAL(i)) + STANDARD_G(i);
    } else {
        for (int32_t i = first; i <= end; ++i) mu(i) = 0.0 + STANDARD_G(i);
    }
    for (int32_t i = first; i <= lastb; ++i)
        if (MOLE_FRACTION(i) > 0.0) mu(i) += LOG_OF_FRACTION(i, MOLE_FRACTION(i));
}

void COMPUTE_EXCESS_GIBBS(int32_t phase, int32_t mode) {
    note_model_evaluation();
    const int32_t p = phase;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) CHEMICAL_POTENTIAL(i) = 0.0;

    if (code_is(p, " IDMX ")) {
        // ideal mixing only
    } else if (PHASE_FLAGS(p, 3) & 1) {
        copy_fractions(p);
        EXCESS_INTEGRAL = 0.0;
        COMPUTE_QUADRUPLET_MODEL(p);
        ASSEMBLE_PHASE_PROPERTIES(p, 6);
    } else if (code_begins(p, " RKMP") || code_begins(p, " HOCH")) {
        if (has_terms(p)) {
            copy_fractions(p);
            if (code_begins(p, " RKMP")) redlich_kister_terms(p);
            else hoch_terms(p);
            ASSEMBLE_PHASE_PROPERTIES(p, 6);
        }
    } else if (code_begins(p, " QKTO")) {
        if (has_terms(p)) kohler_toop_terms(p);
    } else if (code_begins(p, " SUB") && !code_is(p, " SUBX ")) {
        if (has_terms(p)) sublattice_excess_terms(p);
    } else if (PHASE_FLAGS(p, 5) & 1) {
        if (has_terms(p)) grouped_sublattice_terms(p);
    } else if (code_is(p, " GAYE ")) {
        const int32_t n = save_element_potential(p);
        COMPUTE_GAYE_MODEL(p);
        COPY_REAL_RANGE(1, n, ELEMENT_POTENTIAL.based(), ELEMENT_POTENTIAL_SAVE.based());
    } else if (code_char(p, 2) == 'Q') {
        const int32_t n = save_element_potential(p);
        COMPUTE_QUASICHEMICAL_PAIRS(p, mode);
        COPY_REAL_RANGE(1, n, ELEMENT_POTENTIAL.based(), ELEMENT_POTENTIAL_SAVE.based());
    } else if (code_is(p, " BDEF ")) {
        EVALUATE_BDEF_PHASE(p);
    } else if (code_begins(p, " WAGN")) {
        EVALUATE_WAGN_TERMS(p);
    } else if (code_char(p, 5) == 'Z' && !code_begins(p, " US")) {
        COMPUTE_AQUEOUS_EXCESS(p);
    } else if (code_begins(p, " IDV") || code_begins(p, " USG")) {
        EVALUATE_GAS_NONIDEAL_TERMS(mode);
    } else if (code_is(p, " IDSR ")) {
        for (int32_t i = 1; i <= PHASE_END(1); ++i) CHEMICAL_POTENTIAL(i) = EXCESS_PARTIAL(i);
    } else if (code_is(p, " IDBS ")) {
        COMPUTE_GAS_MIXING_POTENTIALS();
    } else if (code_begins(p, " US") && (code_char(p, 4) == 'P' || code_char(p, 5) == 'Z')) {
        user_gp_model(p);
    } else if (code_begins(p, " US") && code_char(p, 4) == 'X') {
        user_gx_model(p);
    }

    if (code_char(p, 6) == 'M' && mode > 2) {
        const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p);
        COPY_REAL_RANGE(first, last, EXCESS_SAVED.based(), CHEMICAL_POTENTIAL.based());
        ADD_MAGNETIC_CONTRIBUTION(p, 2);
        for (int32_t i = first; i <= last; ++i) SUBTRACT_GUARDED(CHEMICAL_POTENTIAL(i), -EXCESS_SAVED(i), 1e10);
    } else if (p == 1 && ELECTRON_REFERENCE(1) > 0) {
        charged_gas_correction();
    }
    if (AVERAGING_FLAG(p) & 1) ADD_COMPOSITION_LIMIT_TERMS(p, mode);
}

}  // namespace thermocore
