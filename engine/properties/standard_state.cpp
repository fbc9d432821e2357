// Standard Gibbs energies of phase constituents at the current state point:
// range polynomial, magnetic term of pure substances, molar-volume forms,
// water and aqueous solutes, gas terms, electron and activity-coefficient
// terms, and the hand-over to the model parameters of the solution phases.
#include "properties/standard_state.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine_state.hpp"
#include "exported_guard.hpp"
#include "properties/real_gas.hpp"
#include "properties/water_eos.hpp"

namespace thermocore {

namespace {

constexpr double LN_HUGE = 172.693881974553;  // ln 1e75
constexpr double TR = 298.15;
constexpr double TR2 = 88893.4225;
constexpr double LN_TR = 5.69759671556912;

// Value of each column of a Gibbs-energy range under the current term list,
// refreshed by every set-up (the list can change between evaluations).
double column_function[MAX_TERM_LIST + 1];
int32_t column_count = 0;

// The range polynomials at the temperature of the equilibrium being computed.
// One calculation evaluates the standard state there many times (set-up,
// pressure trials of the property derivatives, the restores after the
// temperature trials), always with the same data: the value of each species
// is kept from the first of them. Used only while a calculation runs (the
// data cannot change then). The next equilibrium at the same state point
// takes them again while no routine that may change the data has run in
// between (DATA_CHANGES); any other starts a new generation.
struct RangeReuse {
    bool armed = false;
    bool active = false;  // the state point of the current set-up is the kept one
    double T = 0.0, eval_T = 0.0, P = 0.0;
    bool pressure_columns = false;  // the term list has P terms: P is part of the key
    uint32_t generation = 0;
    // DATA_CHANGES when the generation began (kept values may stand from
    // an earlier calculation only while `kept` is set).
    uint64_t data_changes = 0;
    bool kept = false;
    // The state point the columns were last set for within the calculation.
    bool columns_set = false;
    double columns_T = 0.0, columns_P = 0.0;
};
RangeReuse reuse;
FArray1<double, 1, NSP> kept_range_g;
FArray1<uint32_t, 1, NSP> kept_range_generation;

// The state point of the last whole evaluation (every species, with the
// model parameters), and whether the tables still stand as it left them but
// for STANDARD_G: every evaluation since ran at that point, and the solution
// models are ones whose tables depend on nothing but the state point (no
// real gas, aqueous, quadruplet, pair or site-scaled model, whose
// evaluations also read the fractions or rescale their rows).
struct WholePoint {
    bool valid = false;
    double T = 0.0, P = 0.0, eval_T = 0.0;
    // Whether the models were checked since the whole evaluation (then
    // `follow` holds the answer), and the STANDARD_G it left.
    bool checked = false, follow = false;
    FArray1<double, 1, MAX_CONSTITUENTS> g;
    // The standard parts of the gas constituents (before the log P term)
    // that evaluation computed, when it had a gas phase of that kind.
    bool gas_parts = false;
    FArray1<double, 1, MAX_CONSTITUENTS> gas_part;
    // Whether the tables still stand as that evaluation (of `mode`) left
    // them, across calculations too: no evaluation at another point since,
    // and the data as `data_changes` found them. `work` holds the magnetic
    // work values it left.
    bool standing = false;
    int32_t mode = 0;
    uint64_t data_changes = 0;
    double work[5] = {};
};
WholePoint whole_point;

// Reference-temperature integrals of the molar-volume forms.
struct volume_integrals {
    double d, L, Q2, Q3, R1;
};

bool begins(const FChar<6>& code, const char* prefix) { return code.begins_with(prefix); }

bool aqueous_code(const FChar<6>& code) { return code == " PICZ " || begins(code, " HT"); }

// Relative Newton iteration y := y (1 + s) with the bounded step of the
// volume solves: step(y, s, den) returns false when the iteration must stop
// before moving (a zero derivative).
template <class Step>
double bounded_newton(double y, Step step) {
    relative_step limiter(1.0, 1.0);
    for (int it = 0; it < 1000; ++it) {
        double s;
        if (!step(y, s)) break;
        s = limiter.limit(s);
        y *= 1.0 + s;
        if (std::fabs(s) <= 1e-15) break;
    }
    return y;
}

// Pressure contribution of one set of volume data (reference volume V0,
// coefficients c[1..10]) for a species of type t, added to g (G/RT).
// Returns false when the thermal part is out of bounds (no contribution).
bool add_volume_form(double& g, int32_t i, int32_t t, double V0, const double* c,
                     const volume_integrals& vi) {
    const double T = CURRENT_TEMPERATURE;
    const double P = CURRENT_PRESSURE;
    const double q = GIBBS_T_FUNCTIONS(5);  // 0.1/RT
    const double d = vi.d;

    double A;
    if (t < 25) {
        A = c[1] * d + c[2] * vi.Q2 + c[3] * vi.L + c[4] * vi.R1;
    } else if (t < 73) {
        A = c[1] * d + c[2] * vi.Q2 + c[3] * vi.Q3 + c[4] * vi.R1;
    } else if (t < 97) {
        A = 0.0;
    } else {
        A = c[1] + T * (c[2] + T * (c[3] + T * c[4]));
    }
    if (std::fabs(A) >= LN_HUGE) return false;
    const double V1 = q * V0 * std::exp(A);
    const double Vq = q * V0;
    if (V0 == 0.0) return true;  // no volume, no term (guards the solves below)

    if (t >= 73 && t < 97) {
        // Pressure-dependent Einstein form.
        const double n = 3.0 * c[2];
        const double K0 = 30000.0 * c[1];
        const double pr = K0 != 0.0 ? P / K0 : 0.0;
        const double rr = 3.0 / (n - 1.0);
        const double u = 1.0 + rr * (std::pow(1.0 + 4.0 * pr / rr, 0.25) - 1.0);
        const double A3 = (n - 4.0) * (n - 4.0) * (n - 4.0) / 3.0;
        const double B3 = -2.0 * (n - 1.0) * (n - 4.0) * (n - 4.0);
        const double C3 = (n - 1.0) * (n - 1.0) * (n - 4.0);
        const double D3 = 2.0 * (n - 1.0) * (n - 1.0) * (n - 1.0) / 3.0;
        const double Phi = (A3 / u + B3) / u - 2.0 * C3 * std::log(u) - A3 - B3 + D3 * u - D3;
        const double theta = c[3];
        const double g1 = 1.5 * c[6];
        const double ga = 0.5 / (g1 - 0.5);
        const double m = (c[5] + 1.0) / 3.0;
        const double s = 1.0 / ((1.0 - ga) + ga * std::sqrt(1.0 + 6.0 * pr * m / ga));
        const double thetaP = theta * std::exp(c[4] * (g1 + s * (1.0 - 2.0 * g1 + g1 * s - s)) / m);
        const double er = std::exp(-theta / TR);
        const double X = REFERENCE_PROPERTIES_298(i, 1) -
                         3.0 * c[9] * (theta / TR) * (theta / TR) * er / ((1.0 - er) * (1.0 - er));
        double H;
        if (EVAL_TEMPERATURE <= TR) {
            H = X * T / (2.0 * TR);
        } else {
            H = 3.0 * c[9] *
                    (std::log(1.0 - std::exp(-theta / T)) - er * (theta / T) / (1.0 - er) +
                     er * (theta / TR) / (1.0 - er) - std::log(1.0 - er)) -
                REFERENCE_PROPERTIES_298(i, 3) - g + REFERENCE_PROPERTIES_298(i, 2) / T -
                149.075 * X / T + X;
        }
        const double c8 = std::fabs(c[8]);
        const double w = std::sqrt(1.0 + pr * (6.0 * c[7] + 6.0) * c8);
        g += Vq * K0 * Phi / 18.0 +
             3.0 * c[9] * (std::log(1.0 - std::exp(-thetaP / T)) - std::log(1.0 - std::exp(-theta / T))) +
             H - H * std::exp((1.0 - w) / c8) * (w + c8) / (c8 + 1.0);
        return true;
    }

    if (t >= 97) {
        const double Kx = c[5] + T * (c[6] + T * (c[7] + T * c[8]));
        const double B = (c[9] + c[10] * T) * 1e5 / CURRENT_RT;
        if (Kx == 0.0 || B == 0.0) {
            g += V1 * P - Vq;
            return true;
        }
        // Exponential-integral form.
        const double x0 = V1 / B;
        if (!(x0 > 0.0)) return true;  // E1 is defined for positive arguments only
        COMPUTE_EXPONENTIAL_INTEGRAL(x0);
        const double target = EVAL_T_TERMS(11) + (P - 1.0) * Kx * std::exp(-x0);
        const double x = bounded_newton(x0, [&](double y, double& s) {
            COMPUTE_EXPONENTIAL_INTEGRAL(y);
            const double den = y * EVAL_T_TERMS(12);
            if (den == 0.0) return false;
            s = (target - EVAL_T_TERMS(11)) / den;
            return true;
        });
        g += B * (std::exp(x0 - x) - 1.0) / Kx;
        return true;
    }

    const double kappa = c[5] + T * (c[6] + T * (c[7] + T * c[8]));
    if (kappa == 0.0) {
        g += V1 * P - Vq;
        return true;
    }
    const double K = 1e6 / kappa;
    const double lnTT = std::log(T / TR);
    if (t < 49) {
        // Third-order Birch-Murnaghan.
        const double K1 = c[9] + c[10] * d * lnTT;
        const double a9 = 18.0 * K * (0.25 - K1 / 16.0);
        const double a5 = 1.5 * K + a9;
        const double a7 = a5 + a9;
        const double v = bounded_newton(V1, [&](double y, double& s) {
            const double x = std::cbrt(V1 / y);
            const double x2 = x * x, x5 = x2 * x2 * x, x7 = x5 * x2, x9 = x7 * x2;
            const double den = 5.0 * a5 * x5 - 7.0 * a7 * x7 + 9.0 * a9 * x9;
            if (den == 0.0) return false;
            s = 3.0 * (P - (-a5 * x5 + a7 * x7 - a9 * x9)) / den;
            return true;
        });
        const double x = std::cbrt(V1 / v);
        const double x2 = x * x, x4 = x2 * x2, x6 = x4 * x2;
        const double W = 0.5 * V1 * (a9 * (1.0 - x6) + 3.0 * (a5 * (1.0 - x2) + 0.5 * a7 * (x4 - 1.0)));
        g += W - Vq + v * P;
        return true;
    }
    // Vinet.
    const double eta = 1.5 * (c[9] + c[10] * d * lnTT - 1.0);
    const double v = bounded_newton(V1, [&](double y, double& s) {
        const double x = std::cbrt(y / V1);
        const double E = K / (x * x) * std::exp(eta * (1.0 - x));
        const double den = x * E * ((1.0 - 2.0 / x) - eta * (1.0 - x));
        if (den == 0.0) return false;
        s = (P - 3.0 * (1.0 - x) * E) / den;
        return true;
    });
    const double x = std::cbrt(v / V1);
    const double u = 1.0 - x;
    const double e = std::exp(eta * u);
    // eta = 0 is the limit 9 K V1 u^2/2 of the same expression.
    const double W = eta != 0.0 ? 9.0 * K * V1 * ((1.0 - e) + e * eta * u) / (eta * eta)
                                : 4.5 * K * V1 * u * u;
    g += W - Vq + v * P;
    return true;
}

// Pressure term of an ordinary species i of phase p (step 4.4).
void add_pressure_term(double& g, int32_t i, int32_t p, const volume_integrals& vi,
                       int32_t& extra_cursor) {
    const double V0 = MOLAR_VOLUME(i);
    const int32_t kind = VOLUME_TERM_COUNT(i);
    if (kind <= 1 || V0 == 0.0) return;
    const double q = GIBBS_T_FUNCTIONS(5);
    const double P = CURRENT_PRESSURE;
    if (kind == 2) {
        g += q * V0 * (P - 1.0);
        return;
    }
    if (i > MAX_CONSTITUENTS) return;  // volume functions exist for constituents only
    double c[11];
    for (int k = 1; k <= 10; ++k) c[k] = VOLUME_DATA(i, k);
    if (MODEL_CODE(p) == " PIMZ " || MODEL_CODE(p) == " PICZ ") {
        const double d = vi.d;
        const double V = V0 + d * (c[1] + d * (c[2] + d * (c[3] + d * (c[4] + d * c[5]))));
        g += q * V * (P - 1.0);
        return;
    }
    const int32_t t = SPECIES_TYPE_CODE(i);
    if (!add_volume_form(g, i, t, V0, c, vi)) return;
    // Further contributions of the extra volume records of i, in reading
    // order; the data of the species itself are never overwritten.
    const int32_t count = std::min<int32_t>(EXTRA_VOLUME_COUNT, MAX_EXTRA_VOLUMES);
    for (;;) {
        int32_t e = extra_cursor + 1;
        while (e <= count && EXTRA_VOLUME_SPECIES(e) != i) ++e;
        if (e > count) return;
        extra_cursor = e;
        for (int k = 1; k <= 10; ++k) c[k] = EXTRA_VOLUME_COEFFS(e, k);
        if (!add_volume_form(g, i, t, EXTRA_VOLUME_VALUE(e), c, vi)) return;
    }
}

bool runs_model_parameters(int32_t p, int32_t mode) {
    return MODEL_CODE(p) == " IDSR " || (mode > 0 && p > 1 && p <= NUM_SOLUTION_PHASES);
}

// T^e of the additional range terms. One equilibrium evaluates the standard
// state at a few temperatures, and the data use few distinct exponents, so
// the powers recur: a small table keyed on the exact (T, e) keeps them. A
// pure function of its arguments, it gives the same values as pow itself.
struct PowerEntry {
    double t = 0.0, e = 0.0, value = 1.0;  // pow(0, 0) = 1: the empty entry is a true one
};
PowerEntry power_table[512];

double power_of_t(double t, double e) {
    uint64_t bt, be;
    std::memcpy(&bt, &t, sizeof bt);
    std::memcpy(&be, &e, sizeof be);
    const uint64_t h = (bt * 0x9E3779B97F4A7C15ull) ^ (be * 0xC2B2AE3D27D4EB4Full);
    PowerEntry& slot = power_table[(h >> 40) & 511];
    uint64_t st, se;
    std::memcpy(&st, &slot.t, sizeof st);
    std::memcpy(&se, &slot.e, sizeof se);
    if (st != bt || se != be) {
        slot.t = t;
        slot.e = e;
        slot.value = std::pow(t, e);
    }
    return slot.value;
}

}  // namespace

double PRESSURE_LOG(double pressure) {
    return pressure == 1e75 ? LN_HUGE : (pressure <= 0.0 ? 0.0 : std::log(pressure));
}

namespace {

// Standard parts of the gas constituents before ln P, kept while asked for,
// with the evaluation and temperature they come from.
bool keeping_gas_parts = false;
FArray1<double, 1, NSP> kept_gas_part;
FArray1<double, 1, NSP> kept_gas_temperature;
FArray1<uint64_t, 1, NSP> kept_gas_evaluation;

}  // namespace

void KEEP_GAS_STANDARD_PARTS(bool keep) { keeping_gas_parts = keep; }

bool KEPT_GAS_STANDARD_PART(int32_t i, uint64_t since, double temperature, double& part) {
    if (i < 1 || i > NSP || kept_gas_evaluation(i) <= since || kept_gas_temperature(i) != temperature) return false;
    part = kept_gas_part(i);
    return true;
}

void set_gibbs_t_functions() {
    const double T = CURRENT_TEMPERATURE;
    const double P = CURRENT_PRESSURE;
    const double RT = GAS_CONSTANT * T;
    CURRENT_RT = RT;
    const double rrt = 1.0 / RT;
    // ln T and ln P of the last state point: the evaluations of one
    // equilibrium return to the same few temperatures and pressures.
    static double last_T = 0.0, last_lnT = 0.0, last_P = 0.0, last_lnP = 0.0;
    if (T != last_T || last_T == 0.0) {
        last_lnT = std::log(T);
        last_T = T;
    }
    if (P != last_P || last_P == 0.0) {
        last_lnP = PRESSURE_LOG(P);
        last_P = P;
    }
    const double lnT = last_lnT;
    GIBBS_T_FUNCTIONS(1) = last_lnP;
    GIBBS_T_FUNCTIONS(2) = rrt;
    GIBBS_T_FUNCTIONS(3) = 1.0 / T;
    GIBBS_T_FUNCTIONS(4) = lnT;
    GIBBS_T_FUNCTIONS(5) = 0.1 * rrt;
    GIBBS_T_FUNCTIONS(6) = rrt;
    GIBBS_T_FUNCTIONS(7) = T * rrt;
    GIBBS_T_FUNCTIONS(8) = T * lnT * rrt;
    GIBBS_T_FUNCTIONS(9) = T * T * rrt;
    GIBBS_T_FUNCTIONS(10) = T * T * T * rrt;
    GIBBS_T_FUNCTIONS(11) = rrt / T;
    GIBBS_T_FUNCTIONS(12) = P * rrt;
    GIBBS_T_FUNCTIONS(13) = P * P * rrt;

    // While a calculation runs the term list stays as it is: the columns
    // need refreshing only when the state point moves.
    if (!(reuse.armed && reuse.columns_set && T == reuse.columns_T && P == reuse.columns_P)) {
        column_count = std::clamp<int32_t>(GIBBS_TERM_COUNT, 0, MAX_TERM_LIST);
        for (int32_t j = 1; j <= column_count; ++j) {
            const int32_t f = GIBBS_TERM_LIST(j);
            column_function[j] = (f >= 0 && f <= 8) ? GIBBS_T_FUNCTIONS(5 + f) : 0.0;
        }
        reuse.columns_set = reuse.armed;
        reuse.columns_T = T;
        reuse.columns_P = P;
    }
    reuse.active = reuse.armed && T == reuse.T && EVAL_TEMPERATURE == reuse.eval_T &&
                   (!reuse.pressure_columns || P == reuse.P);
}

void BEGIN_RANGE_REUSE() {
    bool pressure_columns = false;
    const int32_t n = std::clamp<int32_t>(GIBBS_TERM_COUNT, 0, MAX_TERM_LIST);
    for (int32_t j = 1; j <= n; ++j) pressure_columns = pressure_columns || GIBBS_TERM_LIST(j) == 7 || GIBBS_TERM_LIST(j) == 8;
    reuse.armed = true;
    reuse.active = false;
    reuse.columns_set = false;
    // Same data, same state point: the values kept stand.
    if (reuse.kept && reuse.data_changes == DATA_CHANGES && reuse.T == CURRENT_TEMPERATURE &&
        reuse.eval_T == EVAL_TEMPERATURE && reuse.pressure_columns == pressure_columns &&
        (!pressure_columns || reuse.P == CURRENT_PRESSURE))
        return;
    if (++reuse.generation == 0) {
        for (int32_t i = 1; i <= NSP; ++i) kept_range_generation(i) = 0;
        reuse.generation = 1;
    }
    reuse.kept = true;
    reuse.data_changes = DATA_CHANGES;
    reuse.T = CURRENT_TEMPERATURE;
    reuse.eval_T = EVAL_TEMPERATURE;
    reuse.P = CURRENT_PRESSURE;
    reuse.pressure_columns = pressure_columns;
}

void END_RANGE_REUSE() {
    // Outside a calculation the data may change: no table is taken as
    // standing until a whole evaluation within the next one.
    whole_point.valid = false;
    reuse.armed = false;
    reuse.active = false;
    reuse.columns_set = false;
}

namespace {

double evaluate_range(int32_t i);

}  // namespace

double range_gibbs_over_rt(int32_t i) {
    if (!reuse.active) return evaluate_range(i);
    if (kept_range_generation(i) != reuse.generation) {
        kept_range_g(i) = evaluate_range(i);
        kept_range_generation(i) = reuse.generation;
    }
    return kept_range_g(i);
}

namespace {

double evaluate_range(int32_t i) {
    const int32_t count = CP_RANGE_COUNT(i);
    if (count <= 0) return 0.0;
    int32_t r = CP_RANGE_FIRST(i);
    for (int32_t passed = 1; passed < count && EVAL_TEMPERATURE > RANGE_TMAX(r); ++passed) ++r;

    double g = 0.0;
    if (column_count == MAX_TERM_LIST) {
        // Every column in use, as the data-files have it: the same sum with
        // its length known at compile time (unrolled; taken for every
        // species at every temperature evaluated).
        for (int32_t j = 1; j <= MAX_TERM_LIST; ++j) g += GIBBS_COEFFS(r, j) * column_function[j];
    } else {
        for (int32_t j = 1; j <= column_count; ++j) g += GIBBS_COEFFS(r, j) * column_function[j];
    }

    const int32_t n = std::min<int32_t>(EXTRA_TERM_COUNT(r), 6);
    if (n > 0) {
        const double T = CURRENT_TEMPERATURE;
        double extra = 0.0;
        for (int32_t m = 1; m <= n; ++m) {
            const double c = GIBBS_COEFFS(r, 6 + m);
            if (c == 0.0) continue;
            const double e = EXTRA_EXPONENT(r, m);
            extra += (e == 0.0 || e == 99.0) ? c * GIBBS_T_FUNCTIONS(4) : c * power_of_t(T, e);
        }
        g += extra * GIBBS_T_FUNCTIONS(2);
    }
    return g;
}

}  // namespace

namespace {
uint64_t evaluation_count = 0;

bool tables_follow_state_point() {
    if (NUM_SPECIES > MAX_CONSTITUENTS) return false;
    const int32_t last = std::min<int32_t>(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES);
    for (int32_t p = 1; p <= last; ++p) {
        // The place of a gas phase the data do not have.
        if (p == 1 && PHASE_LAST(p) < PHASE_FIRST(p)) continue;
        const FChar<6>& code = MODEL_CODE(p);
        if (!(begins(code, " IDMX") || begins(code, " RKMP") || begins(code, " QKTO") || begins(code, " SUBL")))
            return false;
        if (code.at(6) != ' ' && code.at(6) != 'M') return false;
        // Site-scaled rows are rescaled by the model parameters; other
        // values of the flag only set the phase's site scale to 1.
        if (PHASE_FLAGS(p, 1) == PHASE_SITE_SCALED || (PHASE_FLAGS(p, 3) & 1) != 0 || (PHASE_FLAGS(p, 5) & 1) != 0)
            return false;
    }
    return true;
}

void note_state_point(int32_t mode, int32_t first, int32_t last) {
    const double T = CURRENT_TEMPERATURE, P = CURRENT_PRESSURE, eval_T = EVAL_TEMPERATURE;
    if (mode >= 1 && first == 1 && last == NUM_SPECIES) {
        // Only within a calculation, where the data cannot change.
        whole_point.valid = reuse.armed;
        whole_point.standing = false;
        whole_point.checked = false;
        whole_point.T = T;
        whole_point.P = P;
        whole_point.eval_T = eval_T;
    } else if (!(T == whole_point.T && P == whole_point.P && eval_T == whole_point.eval_T)) {
        whole_point.valid = false;
        whole_point.standing = false;
    }
}

// Whether a whole evaluation of `mode` within a calculation would give again
// what the last one left: one made within a calculation on the same data at
// the same state point, every evaluation since at that point, and only
// models whose tables follow the state point (the gas parts, when kept, and
// the extra volume records are left to an evaluation). Successive
// equilibria at one temperature and pressure start from it.
bool whole_evaluation_stands(int32_t mode) {
    return reuse.armed && whole_point.standing && whole_point.mode == mode && whole_point.data_changes == DATA_CHANGES &&
           CURRENT_TEMPERATURE == whole_point.T && CURRENT_PRESSURE == whole_point.P &&
           EVAL_TEMPERATURE == whole_point.eval_T && !keeping_gas_parts && EXTRA_VOLUME_COUNT == 0 &&
           tables_follow_state_point();
}
}  // namespace

uint64_t STANDARD_STATE_EVALUATIONS() { return evaluation_count; }

bool STANDARD_STATE_WHOLE_AT_CURRENT_POINT() {
    if (!(whole_point.valid && CURRENT_TEMPERATURE == whole_point.T && CURRENT_PRESSURE == whole_point.P &&
          EVAL_TEMPERATURE == whole_point.eval_T))
        return false;
    if (!whole_point.checked) {
        whole_point.follow = tables_follow_state_point();
        whole_point.checked = true;
    }
    return whole_point.follow;
}

namespace {

// Whether an evaluation of species first..last would change nothing: the
// tables stand at the current state point and the species' STANDARD_G are
// those the whole evaluation left (which an evaluation of them there gives
// again, unless extra volume records are read: those are read in an order
// shared by the species of one evaluation). The gas parts, when kept, are
// those the whole evaluation computed.
bool evaluation_would_repeat(int32_t first, int32_t last) {
    if (first < 1 || last > NUM_SPECIES || EXTRA_VOLUME_COUNT > 0) return false;
    // The gas parts to keep are those the whole evaluation computed; it must
    // have kept them, and the range must hold the whole gas phase, as an
    // evaluation would keep them.
    const bool keep_gas = keeping_gas_parts && first <= PHASE_LAST(1);
    if (keep_gas && !(whole_point.gas_parts && first <= PHASE_FIRST(1) && last >= PHASE_LAST(1))) return false;
    if (!STANDARD_STATE_WHOLE_AT_CURRENT_POINT()) return false;
    for (int32_t i = first; i <= last; ++i)
        if (!(STANDARD_G(i) == whole_point.g(i))) return false;
    if (keep_gas) {
        const double T = CURRENT_TEMPERATURE;
        for (int32_t i = PHASE_FIRST(1); i <= PHASE_LAST(1); ++i) {
            kept_gas_part(i) = whole_point.gas_part(i);
            kept_gas_temperature(i) = T;
            kept_gas_evaluation(i) = evaluation_count;
        }
    }
    return true;
}

}  // namespace

void EVALUATE_STANDARD_PROPERTIES(int32_t mode, int32_t first, int32_t last) {
    ++evaluation_count;
    const bool repeat_whole = mode >= 1 && first == 1 && last == NUM_SPECIES && whole_evaluation_stands(mode);
    note_state_point(mode, first, last);
    set_gibbs_t_functions();
    if (first < 1 || last < first) return;
    if (repeat_whole) {
        std::memcpy(STANDARD_G.ptr(1), whole_point.g.ptr(1), sizeof(double) * static_cast<size_t>(last));
        for (int32_t k = 1; k <= 4; ++k) PHASE_PROPERTY_WORK(k) = whole_point.work[k];
        whole_point.standing = true;
        return;
    }
    if (!(first == 1 && last == NUM_SPECIES) && evaluation_would_repeat(first, last)) return;

    const double T = CURRENT_TEMPERATURE;
    const double P = CURRENT_PRESSURE;
    const double lnP = GIBBS_T_FUNCTIONS(1);
    volume_integrals vi;
    vi.d = T - TR;
    vi.L = GIBBS_T_FUNCTIONS(4) - LN_TR;
    vi.Q2 = (T * T - TR2) / 2.0;
    vi.Q3 = (T * T + TR * T + TR2) * (T - TR) / 3.0;
    vi.R1 = vi.d / (TR * T);

    // A phase whose model parameters rewrite its STANDARD_G in place is
    // evaluated whole even when the range cuts it: the rewrite must meet
    // fresh values, once each. Only the end phases of the range can be cut.
    const int32_t p_first = SPECIES_PHASE(first);
    const int32_t p_last = SPECIES_PHASE(last);
    int32_t lo_all = first, hi_all = last;
    if (p_first <= NUM_SOLUTION_PHASES && runs_model_parameters(p_first, mode) &&
        model_parameters_transform_g(p_first, mode))
        lo_all = std::min(lo_all, PHASE_FIRST(p_first));
    if (p_last <= NUM_SOLUTION_PHASES && runs_model_parameters(p_last, mode) &&
        model_parameters_transform_g(p_last, mode))
        hi_all = std::max(hi_all, PHASE_LAST(p_last));

    int32_t extra_cursor = 0;
    // A whole evaluation keeps the gas parts beside its STANDARD_G.
    const bool whole = mode >= 1 && first == 1 && last == NUM_SPECIES;
    bool gas_parts = false;
    for (int32_t p = p_first; p <= p_last; ++p) {
        const int32_t lo = std::max(lo_all, PHASE_FIRST(p));
        const int32_t hi = std::min(hi_all, PHASE_LAST(p));
        const int32_t basic_last = PHASE_LAST_BASIC(p);
        const FChar<6>& code = MODEL_CODE(p);

        int32_t start = lo;
        if (aqueous_code(code)) {
            if (lo <= basic_last) EVALUATE_AQUEOUS_SPECIES(p, lo, std::min(hi, basic_last));
            start = std::max(lo, basic_last + 1);
        }

        for (int32_t i = start; i <= hi; ++i) {
            double g = range_gibbs_over_rt(i);
            if ((i > basic_last || i >= FIRST_PURE_SPECIES) && MAGNETIC_FLAG(i) % 2 == 0) {
                STANDARD_G(i) = g;
                ADD_MAGNETIC_CONTRIBUTION(p, -i);
                g += PHASE_PROPERTY_WORK(4);
            }
            add_pressure_term(g, i, p, vi, extra_cursor);
            STANDARD_G(i) = g;
        }

        // Gas terms. The basic constituents of a real gas carry their
        // pressure dependence in the real-gas result.
        if (code == " IDBS ") {
            if (P > 0.0) EVALUATE_REAL_GAS_MODEL(p);
            for (int32_t i = std::max(lo, basic_last + 1); i <= hi; ++i) STANDARD_G(i) += lnP;
        } else if (p == 1) {
            if (whole && lo >= 1 && hi <= MAX_CONSTITUENTS) {
                for (int32_t i = lo; i <= hi; ++i) whole_point.gas_part(i) = STANDARD_G(i);
                gas_parts = true;
            }
            if (keeping_gas_parts) {
                for (int32_t i = lo; i <= hi; ++i) {
                    kept_gas_part(i) = STANDARD_G(i);
                    kept_gas_temperature(i) = T;
                    kept_gas_evaluation(i) = evaluation_count;
                }
            }
            for (int32_t i = lo; i <= hi; ++i) STANDARD_G(i) += lnP;
        }
        if (p == 1 && begins(code, " IDV") && NUM_GAS_CONSTITUENTS > 0) {
            const int32_t n = NUM_GAS_CONSTITUENTS;
            for (int32_t k = 1; k <= n; ++k) GAS_CORRECTION(k) = COMPUTE_TSONOPOULOS_VIRIAL(k, k, P, T);
            int32_t pos = n;
            for (int32_t j = 1; j < n; ++j)
                for (int32_t k = j + 1; k <= n; ++k) GAS_CORRECTION(++pos) = COMPUTE_TSONOPOULOS_VIRIAL(j, k, P, T);
        }

        if (runs_model_parameters(p, mode)) EVALUATE_MODEL_PARAMETERS(p, mode);
    }

    const int32_t e = ELECTRON_SPECIES;
    if (e >= lo_all && e <= hi_all && e >= 1) STANDARD_G(e) = -0.5 * (lnP + STANDARD_G(e));
    const int32_t na = std::min<int32_t>(ACTIVITY_TERM_COUNT, MAX_CONSTITUENTS);
    for (int32_t k = 1; k <= na; ++k) {
        const int32_t s = ACTIVITY_TERM_SPECIES(k);
        if (s >= lo_all && s <= hi_all) STANDARD_G(s) += ACTIVITY_TERM_A(s) / T + ACTIVITY_TERM_B(s);
    }
    if (mode >= 1 && first == 1 && last == NUM_SPECIES) {
        const int32_t n = std::min<int32_t>(last, MAX_CONSTITUENTS);
        std::memcpy(whole_point.g.ptr(1), STANDARD_G.ptr(1), sizeof(double) * static_cast<size_t>(n));
        whole_point.gas_parts = gas_parts;
        for (int32_t k = 1; k <= 4; ++k) whole_point.work[k] = PHASE_PROPERTY_WORK(k);
        // Only within a calculation, where the data cannot change.
        whole_point.standing = reuse.armed && last <= MAX_CONSTITUENTS;
        whole_point.mode = mode;
        whole_point.data_changes = DATA_CHANGES;
    }
}

}  // namespace thermocore

