// Water equation of state (Haar-Gallagher-Kell form), saturation densities,
// Gibbs energies of water and of aqueous solutes (revised HKF equations with
// the Johnson-Norton dielectric constant and the Shock solvent function), the
// Debye-Hueckel slope of water, the exponential integral, and the bounded
// relative Newton step shared by the Newton solves of the property routines.
#include "water_eos.hpp"

#include <cmath>

#include "engine_state.hpp"
#include "datafile/gibbs_data.hpp"

namespace thermocore {

namespace {

// Solves the water equation for density at a given temperature and pressure, and turns the result
// into Gibbs energies of water and solutes divided by RT. set_up_water_terms must run first for
// the same T: it fills the shared EVAL_T_TERMS and WATER_BASE_TERMS that the state, density and
// saturation routines read. EVAL_T_TERMS(1) works both ways: 0 on entry marks a fresh density
// start, and on return it holds the Gibbs energy. EVALUATE_AQUEOUS_SPECIES runs the whole chain;
// the Debye-Hueckel slope and the exponential integral need none of that set-up.
constexpr double LOG_SENTINEL = 172.693881974553;  // ln 1e75
constexpr double TZ = WATER_REDUCING_T;

// Passes of the saturation refinement (and repeats of its vapour solve).
constexpr int SATURATION_MAX_PASSES = 100;

// Residual terms g_i tau^l w^k: the rows of k, each over l = 1, 2, 4, 6, then
// the four further terms, in summation order.
struct residual_term {
    double g;
    // Power of w; it must lie in 1 to 9, since it divides in the Helmholtz sum and k - 1 and k
    // index the power table.
    int k;
    // Power of tau, read from slot 3 + l of EVAL_T_TERMS, so 0 to 6 are available.
    int l;
};
constexpr residual_term RESIDUAL[36] = {
    {-530.62968529023, 1, 1},   {2274.4901424408, 1, 2},    {787.79333020687, 1, 4},
    {-69.830527374994, 1, 6},   {17863.832875422, 2, 1},    {-39514.731563338, 2, 2},
    {33803.884280753, 2, 4},    {-13855.050202703, 2, 6},   {-256374.3661326, 3, 1},
    {482125.75981415, 3, 2},    {-341830.1696966, 3, 4},    {122231.56417448, 3, 6},
    {1179743.3655832, 4, 1},    {-2173481.0110373, 4, 2},   {1082995.216862, 4, 4},
    {-254419.98064049, 4, 6},   {-3137777.4947767, 5, 1},   {5291191.0757704, 5, 2},
    {-1380257.7177877, 5, 4},   {-251099.14369001, 5, 6},   {4656182.6115608, 6, 1},
    {-7275277.3275387, 6, 2},   {417742.46148294, 6, 4},    {1401635.8244614, 6, 6},
    {-3155523.1392127, 7, 1},   {4792966.6384584, 7, 2},    {409126.64781209, 7, 4},
    {-1362636.9388386, 7, 6},   {696252.20862664, 9, 1},    {-1083490.0096447, 9, 2},
    {-227228.27401688, 9, 4},   {383654.8600066, 9, 6},     {6883.3257944332, 3, 0},
    {21757.245522644, 3, 3},    {-2662.794482977, 1, 3},    {-70730.418082074, 5, 3},
};

// Additional (Gaussian) terms g delta^m exp(-alpha delta^n - beta t^2).
struct additional_term {
    double g;
    int n;
    // Power of delta in front of the exponential; evaluate_water_state folds it into the exponent
    // for the value 2 alone, so 0 and 2 are the usable values.
    int m;
    double rho;
    double T;
    double alpha;
    double beta;
};
constexpr additional_term ADDITIONAL[4] = {
    {-0.225, 2, 0, 0.319, 640.0, 34.0, 20000.0},
    {-1.68, 2, 2, 0.319, 640.0, 40.0, 20000.0},
    {0.055, 2, 0, 0.319, 641.6, 30.0, 40000.0},
    {-93.0, 4, 0, 1.55, 270.0, 1050.0, 25.0},
};

// Ideal-gas coefficients c1..c18.
constexpr double IDEAL[18] = {
    19.730271018,     20.9662681977,     -0.483429455355,   6.05743189245,
    22.56023885,      -9.87532442,       -4.3135538513,     0.458155781,
    -0.047754901883,  0.0041238460633,   -0.00027929052852, 1.4481695261e-05,
    -5.6473658748e-07, 1.6200446e-08,    -3.303822796e-10,  4.51916067368e-12,
    -3.70734122708e-14, 1.37546068238e-16,
};

// Saturation-pressure estimate a1..a8.
constexpr double SATURATION[8] = {-7.8889166, 2.5514255, -6.716169, 33.239495,
                                  -105.38479, 174.35319, -148.39348, 48.631602};

// Dielectric constant d1..d10.
constexpr double DIELECTRIC[10] = {14.70333593, 212.8462733, -115.4445173, 19.55210915,
                                   -83.3034798, 32.13240048, -6.694098645, -37.86202045,
                                   68.87359646, -27.29401652};

// Solvent function.
constexpr double BG[3] = {6.107361, -0.01074377, 1.268348e-5};
constexpr double AG[3] = {-2.037662, 0.005747, -6.557892e-6};
constexpr double AF[3] = {3.66666e-16, -1.504956e-10, 5.01799e-14};

// HKF constants.
constexpr double HKF_THETA = 228.0;
constexpr double HKF_PSI = 2600.0;
constexpr double HKF_ETA = 694657.0;
constexpr double HKF_RADIUS = 3.082;
constexpr double HKF_EPS_R = 78.24514565;
constexpr double HKF_Y_R = -5.798649609e-05;
constexpr double HKF_TR = 298.15;

// Debye-Hueckel slope: volume constants a1..a12, A11..A22, Bradley-Pitzer U1..U9.
constexpr double DH_A[12] = {0.8438375405, 0.0005362162162, 1.72,   0.07342278489,
                             0.0497585887, 0.65371543,      1.15e-06, 1.51e-05,
                             0.14188,      7.002753165,     0.0002995284926, 0.204};
constexpr double DH_B[12] = {7.982692717,    -0.02616571843,  0.00152241179,  0.02284279054,
                             242.1647003,    1.269716088e-10, 2.074838328e-07, 2.17402035e-08,
                             1.105710498e-09, 12.93441934,    1.308119072e-05, 6.047626338e-14};
constexpr double BP_U[9] = {342.79, -0.0050866, 9.469e-7, -2.0525, 3115.9,
                            -182.89, -8032.5,   4214200,  2.1417};

// The state of the water equation at one density.
struct water_state {
    double P;       // MPa
    double dpdrho;  // MPa cm3/g
    double SA;      // residual Helmholtz sum (J/g)
    double SB;      // residual pressure sum (J/g)
    double add_helmholtz;
    double add_pressure;
    double Zb;      // base compressibility factor
    double r;       // 1/|1 - y|
};

// Pressure, its density derivative and the Helmholtz parts at one density. The temperature powers
// come from the shared terms, so T must be the one given to set_up_water_terms; rho must not be 0,
// because w = 1 - exp(-rho) is a divisor.
void evaluate_water_state(double T, double rho, water_state& st) {
    const double rtm = EVAL_T_TERMS(10);
    const double b = WATER_BASE_TERMS(1);
    const double B = WATER_BASE_TERMS(2);

    // Density powers once per state.
    const double e = std::exp(-rho);
    const double w = 1.0 - e;
    double wp[10];
    wp[0] = 1.0;
    for (int k = 1; k <= 9; ++k) wp[k] = wp[k - 1] * w;
    const double rew = rho * e / w;

    double SA = 0.0, SB = 0.0, SD = 0.0;
    for (const residual_term& t : RESIDUAL) {
        const double gtl = t.g * EVAL_T_TERMS(3 + t.l);
        // The density derivative of gtl w^k / k is gtl e w^(k-1); times rho it is ti, the matching
        // pressure term.
        SA += gtl * wp[t.k] / t.k;
        const double ti = gtl * rho * e * wp[t.k - 1];
        SB += ti;
        // Derivative of rho ti, which goes as rho^2 e w^(k-1): the factor is 2 - rho + (k - 1)
        // rew, written out.
        SD += ti * (t.k * rew + 2.0 - rew - rho);
    }

    double add_h = 0.0, add_p = 0.0, add_dp = 0.0;
    for (int j = 0; j < 4; ++j) {
        const additional_term& a = ADDITIONAL[j];
        const double delta = rho / a.rho - 1.0;
        if (delta == 0.0) continue;
        const double tt = T / a.T - 1.0;
        double X = -a.alpha * std::pow(delta, a.n) - a.beta * tt * tt;
        // delta^2 enters as a logarithm, so that one test on X decides whether the whole term
        // matters.
        if (a.m == 2) X += 2.0 * std::log(std::fabs(delta));
        // Terms whose exponential is below 1e-75 are dropped; the negated comparison drops a NaN
        // as well.
        if (!(X > -LOG_SENTINEL)) continue;
        const double v = a.g * std::exp(X);
        // u1 and u2 are the first and second derivatives of ln v by delta, hence v' = v u1 and v''
        // = v (u1^2 + u2); dividing by a.rho turns them into derivatives by rho.
        const double u1 = a.m / delta - a.n * a.alpha * std::pow(delta, a.n - 1);
        const double u2 = -a.m / (delta * delta) - a.n * (a.n - 1) * a.alpha * std::pow(delta, a.n - 2);
        const double dv = v * u1 / a.rho;
        const double d2v = v * (u1 * u1 + u2) / (a.rho * a.rho);
        add_h += v;
        add_p += rho * dv;
        // The pressure part is rho^2 dv, so its derivative has the two terms 2 rho dv and rho^2
        // d2v.
        add_dp += 2.0 * rho * dv + rho * rho * d2v;
    }

    const double y = 0.25 * b * rho;
    const double one_minus_y = 1.0 - y;
    // The absolute value keeps r positive beyond y = 1, so the logarithm in EVALUATE_WATER_EOS
    // stays defined; drdy carries the sign change that goes with it.
    const double r = 1.0 / std::fabs(one_minus_y);
    const double drdy = (one_minus_y >= 0.0 ? 1.0 : -1.0) * r * r;
    const double poly = 1.0 + 11.0 * y + (133.0 / 3.0) * y * y;
    const double bb = B - 3.5 * b;
    const double r3 = r * r * r;
    const double Zb = poly * r3 + rho * bb;
    // The factor 0.25 b is dy/drho, which turns the derivative by y into one by rho.
    const double dZb = 0.25 * b * ((11.0 + (266.0 / 3.0) * y) * r3 + poly * 3.0 * r * r * drdy) + bb;

    // The bracket is in J/g and rho in g/cm3; J/cm3 equals MPa, so no conversion factor is needed.
    st.P = rho * (rtm * Zb + SB + add_p);
    // SD and add_dp are already derivatives of rho times their sums; the base part alone still
    // needs the product rule.
    st.dpdrho = rtm * (Zb + rho * dZb) + SD + add_dp;
    st.SA = SA;
    st.SB = SB;
    st.add_helmholtz = add_h;
    st.add_pressure = add_p;
    st.Zb = Zb;
    st.r = r;
}

// An n of 0 or less gives 1, so a negative power has to be passed as a power of the reciprocal, as
// water_ideal_gibbs does.
double pow_int(double x, int n) {
    double p = 1.0;
    for (int i = 0; i < n; ++i) p *= x;
    return p;
}

// The exponential integral for x > 1 by its continued fraction. The iteration
// count is bounded so that a non-finite argument cannot hang the caller.
double e1_continued_fraction(double z) {
    // The fraction is built forwards: c and q are the running denominator and numerator ratios,
    // and h is multiplied by their product until that product is 1 to within 1e-15.
    double p = z + 1.0;
    double c = 1.0 / p;
    double h = c;
    double q = p;
    for (int n = 1; n <= 1000; ++n) {
        p += 2.0;
        const double nn = static_cast<double>(n) * n;
        // On the first pass the preceding numerator ratio counts as infinite, so nothing is
        // subtracted.
        q = (n == 1) ? p : p - nn / q;
        c = 1.0 / (p - nn * c);
        const double del = q * c;
        h *= del;
        if (std::fabs(del - 1.0) <= 1e-15) break;
    }
    return std::exp(-z) * h;
}

}  // namespace

// ---------------------------------------------------------------------------

double relative_step::limit(double s) {
    // Clamps s to [-lower, upper] and then adapts the bounds for the next call. With lower = upper
    // / (1 + upper) the largest step down undoes the largest step up: upper 0.125 gives factors
    // 1.125 and 1/1.125. A density scaled by 1 + t therefore keeps its sign.
    double t = s;
    if (t > upper) t = upper;
    if (t < -lower) t = -lower;
    if (previous == 0.0) {
        state = 0;
    } else if (t * previous > 0.0) {
        // Steps of one sign widen the bounds. From upper = 0.125 with a cap of 1, the first two
        // calls leave it, the third makes it 0.25 and the fourth 0.55; the fifth then pauses in
        // state 1.
        if (state == 1 || state == 3) {
            if (upper >= cap) {
                upper = cap;
                lower = cap / (1.0 + cap);
                state += 1;
            } else {
                upper *= 2.0;
                if (state == 3) upper *= 1.1;
                state += 2;
                lower = upper / (1.0 + upper);
            }
        } else if (state == 2) {
            state = 4;
        } else {
            state = 1;
            // The 2.2-fold growth can overshoot the cap, for example 0.5 to 1.1, and is brought
            // back here.
            if (upper > cap) {
                upper = cap;
                lower = cap / (1.0 + cap);
            }
        }
    } else {
        // A reversed sign means the solution was passed, so the bounds are halved; a step of
        // exactly 0 also lands here, and the call after it restarts at state 0.
        upper *= 0.5;
        if (state == 3) upper *= 1.05;
        state = 6;
        lower = upper / (1.0 + upper);
    }
    previous = t;
    return t;
}

// Fills the terms that depend on T alone. Slot 1 is left as it is, so a caller that wants a fresh
// density start must zero it itself.
void set_up_water_terms(double T) {
    const double tau = TZ / T;
    EVAL_T_TERMS(10) = GAS_CONSTANT * T / WATER_MOLAR_MASS;
    EVAL_T_TERMS(2) = T / TZ;
    EVAL_T_TERMS(3) = 1.0;
    double p = 1.0;
    // Slot 3 + l ends up holding tau^l for l = 1 to 6, the layout that the residual sum indexes.
    for (int k = 4; k <= 9; ++k) {
        p *= tau;
        EVAL_T_TERMS(k) = p;
    }
    const double t2 = tau * tau, t3 = t2 * tau, t4 = t3 * tau, t5 = t4 * tau;
    WATER_BASE_TERMS(1) = 0.7478629 - 0.3540782 * std::log(T / TZ) + 0.007159876 * t3 - 0.003528426 * t5;
    WATER_BASE_TERMS(2) = 1.1278334 - 0.5944001 * tau - 5.010996 * t2 + 0.63684256 * t4;
}

void water_pressure_at(double T, double rho, double& P, double& dpdrho) {
    water_state st;
    evaluate_water_state(T, rho, st);
    P = st.P;
    dpdrho = st.dpdrho;
}

// Newton solve for the density at T and P (MPa). rho is the start value on entry and the last
// iterate on return, also when 100 steps did not converge; water_root_solves can test the result.
void EVALUATE_WATER_EOS(double T, double P, double& rho) {
    // The start density steers the walk out of the unstable region only on a
    // fresh start; otherwise the walk goes towards lower density.
    const double fresh_start = (EVAL_T_TERMS(1) == 0.0) ? rho : 0.0;
    // A fresh start at 0.9 walks up to 0.918, one at 0.1 walks down to 0.098.
    const double walk = (fresh_start >= 0.2967) ? 1.02 : 0.98;

    relative_step step(0.125, 1.0);
    water_state st;
    evaluate_water_state(T, rho, st);
    int counted = 0;
    for (;;) {
        // A non-positive slope would send Newton the wrong way, so the density is walked out
        // first. Walk moves are not counted; after 20 Newton steps the slope is no longer tested.
        if (st.dpdrho <= 0.0 && counted < 20) {
            rho *= walk;
            evaluate_water_state(T, rho, st);
            continue;
        }
        // Dividing by rho as well makes s a relative density change, the form that limit expects.
        const double s = (P - st.P) / (rho * st.dpdrho);
        rho *= 1.0 + step.limit(s);
        ++counted;
        evaluate_water_state(T, rho, st);
        // The test uses the step before clamping, so a small bound cannot pass for convergence.
        // The state was taken again after the last move and so belongs to the returned rho.
        if (counted >= 100 || std::fabs(s) <= 1e-12) break;
    }

    const double rtm = EVAL_T_TERMS(10);
    const double b = WATER_BASE_TERMS(1);
    const double B = WATER_BASE_TERMS(2);
    const double r = st.r;
    // Residual and base Gibbs energy over RT, the ideal-gas part still missing. The quadratic in r
    // vanishes at zero density, where r = 1: 91 - 260 + 169 = 0. The logarithm refers to 0.101325
    // MPa, one atmosphere.
    EVAL_T_TERMS(1) = (st.SA + st.SB + st.add_helmholtz + st.add_pressure) / rtm +
                      (91.0 - 260.0 * r + 169.0 * r * r) / 6.0 + rho * (B - 3.5 * b) + st.Zb +
                      std::log(rho * rtm * r / 0.101325);
}

// Accepts a density when the slope is positive, which rules out the unstable branch, and the
// pressure is met to 1e-6 relative.
bool water_root_solves(double T, double P, double rho) {
    water_state st;
    evaluate_water_state(T, rho, st);
    return st.dpdrho > 0.0 && std::fabs(st.P - P) <= 1e-6 * std::fabs(P);
}

// Ideal-gas Gibbs energy over RT; constant and t_offset set its reference level. p starts at
// theta^-3 and gains one power per pass, so coefficient k goes with theta^(k-6).
double water_ideal_gibbs(double T, double constant, double t_offset) {
    const double theta = T / 100.0;
    double sum = 0.0;
    double p = pow_int(1.0 / theta, 3);  // theta^(3-6)
    for (int k = 3; k <= 18; ++k) {
        sum += IDEAL[k - 1] * p;
        p *= theta;
    }
    return constant - 1.0 - t_offset / T - (IDEAL[0] / theta + IDEAL[1]) * std::log(theta) - sum;
}

// Adds the ideal part to slot 1 in place, so it must run exactly once after each density solve; a
// second call would add it twice.
double finish_water_gibbs(double T) {
    EVAL_T_TERMS(1) += water_ideal_gibbs(T, 8.4131172, -4101.288442);
    return EVAL_T_TERMS(1);
}

// Saturation densities and pressure (MPa) at CURRENT_TEMPERATURE, from the terms set up for that
// T. Near the critical point a closed formula replaces the solve and ps is returned as 0. Below
// 646.3 the solve overwrites EVAL_T_TERMS(1).
void water_saturation_state(double& rho_l, double& rho_v, double& ps) {
    const double T = CURRENT_TEMPERATURE;
    const double x = EVAL_T_TERMS(2);
    if (EVAL_TEMPERATURE >= 646.3) {
        if (x < 1.0) {
            // The densities lie evenly about 0.32189: x = 0.999 gives d of about 0.0696, so 0.3915
            // and 0.2523.
            const double d = 0.657128 * std::pow(1.0 - x, 0.325);
            rho_l = 0.32189 + d;
            rho_v = 0.32189 - d;
        } else {
            rho_l = 0.0;
            rho_v = 0.0;
        }
        ps = 0.0;
        return;
    }
    if (EVAL_TEMPERATURE < 314.0) {
        ps = 0.1 * std::exp(6.3573118 - 8858.843 / T + 607.56335 * std::pow(T, -0.6));
    } else {
        const double d = std::fabs(1.0 - x);
        double sum = 0.0;
        // The exponents run from 1 to 4.5 in steps of one half; the absolute value in d keeps
        // these powers defined.
        for (int k = 1; k <= 8; ++k) sum += SATURATION[k - 1] * std::pow(d, 0.5 * (k + 1));
        ps = 22.093 * std::exp(sum / x);
    }
    // Equal Gibbs energies of the liquid and the vapour root. Both the passes
    // and the repeats of the vapour solve are bounded, so that a refinement
    // that cannot settle still returns with its last iterate.
    for (int pass = 0; pass < SATURATION_MAX_PASSES; ++pass) {
        rho_l = 1.11 - 0.0004 * T;
        // Zero makes this a fresh start at a liquid density, so an unstable slope is left upwards.
        // The vapour solve then normally finds the liquid's non-zero value here and walks down.
        EVAL_T_TERMS(1) = 0.0;
        EVALUATE_WATER_EOS(T, ps, rho_l);
        const double gl = EVAL_T_TERMS(1);
        // Ideal-gas density as the vapour start.
        rho_v = ps / EVAL_T_TERMS(10);
        EVALUATE_WATER_EOS(T, ps, rho_v);
        // While the liquid term is exactly 0 the vapour solve goes on from
        // its own last iterate.
        for (int repeat = 1; gl == 0.0 && repeat < SATURATION_MAX_PASSES; ++repeat) {
            EVALUATE_WATER_EOS(T, ps, rho_v);
        }
        const double gv = EVAL_T_TERMS(1);
        // The ideal part depends on T alone and cancels between the two phases, so
        // finish_water_gibbs is not needed here.
        if (std::fabs(gl - gv) < 1e-4) break;
        // Newton step in pressure: dg/dP is 1 / (rho RT/M) in each phase, and the difference of
        // the two slopes gives this quotient.
        ps += (gl - gv) * EVAL_T_TERMS(10) * rho_l * rho_v / (rho_l - rho_v);
    }
}

void COMPUTE_SATURATION_DENSITIES(double& rho_l, double& rho_v) {
    double ps;
    water_saturation_state(rho_l, rho_v, ps);
}

// Polynomial in density, nested from the highest power; at rho = 0 it gives 1, the value of a
// vacuum.
double water_dielectric_constant(double T, double rho) {
    const double ts = T / 298.15;
    const double k1 = DIELECTRIC[0] / ts;
    const double k2 = DIELECTRIC[1] / ts + DIELECTRIC[2] + DIELECTRIC[3] * ts;
    const double k3 = DIELECTRIC[4] / ts + DIELECTRIC[5] * ts + DIELECTRIC[6] * ts * ts;
    const double k4 = DIELECTRIC[7] / (ts * ts) + DIELECTRIC[8] / ts + DIELECTRIC[9];
    return 1.0 + rho * (k1 + rho * (k2 + rho * (k3 + rho * k4)));
}

// Writes G/RT of the species first to last into STANDARD_G. Species up to PHASE_FIRST(phase) are
// taken as water, later ones as solutes. CURRENT_PRESSURE is in bar and is multiplied by 0.1 for
// the water equation.
void EVALUATE_AQUEOUS_SPECIES(int32_t phase, int32_t first, int32_t last) {
    const double T = CURRENT_TEMPERATURE;
    const double P = CURRENT_PRESSURE;
    const double RT = GAS_CONSTANT * T;

    set_up_water_terms(T);
    // Start density: vapour-like above the critical temperature, else the
    // saturated vapour (gas phase) or liquid. At T = Tz itself the saturation
    // densities are 0, from which no relative step can move: start as above.
    double rho0;
    if (T >= TZ) {
        // Close to the ideal-gas density, which is about 0.217 P / T for water with P in bar.
        rho0 = P / (4.0 * T);
    } else {
        double rho_l, rho_v;
        COMPUTE_SATURATION_DENSITIES(rho_l, rho_v);
        rho0 = (phase < 2) ? rho_v : rho_l;
    }
    // The saturation solve leaves a value in slot 1; without this reset the start density would
    // not steer the walk.
    EVAL_T_TERMS(1) = 0.0;
    double rho = rho0;
    EVALUATE_WATER_EOS(T, 0.1 * P, rho);
    const double gw = finish_water_gibbs(T);

    const double eps = water_dielectric_constant(T, rho);

    // Solvent function (Angstrom) with its correction window.
    const double t = T - 273.15;
    double g = 0.0;
    // From a density of 1 upwards g stays 0, which also keeps a negative base out of the power.
    if (rho < 1.0) {
        g = (AG[0] + AG[1] * t + AG[2] * t * t) * std::pow(1.0 - rho, BG[0] + BG[1] * t + BG[2] * t * t);
    }
    const double te = EVAL_TEMPERATURE - 273.15;
    // The lower limit 155.2 lies above the 155 subtracted in z, so the fractional power gets a
    // positive base when both temperatures agree. The correction fades to 0 at 1000 bar through
    // the powers of dp.
    if ((te < 350.0 || EVAL_PRESSURE >= 500.0) && te > 155.2 && EVAL_PRESSURE < 1000.0 && rho >= 0.35) {
        const double z = (t - 155.0) / 300.0;
        const double dp = 1000.0 - P;
        g -= (std::pow(z, 4.8) + AF[0] * std::pow(z, 16.0)) * dp * dp * dp * (AF[1] + AF[2] * dp);
    }

    const double Tr = HKF_TR;
    const double th = HKF_THETA;
    const double abs_t_theta = std::fabs(T - th);
    const double Lp = std::log((HKF_PSI + P) / (HKF_PSI + 1.0));
    // D and Lt are both 0 at T = Tr, and Lp is 0 at 1 bar, so the terms built on them vanish at
    // the reference state.
    const double D = 1.0 / abs_t_theta - 1.0 / (Tr - th);
    const double Lt = std::log(Tr * abs_t_theta / (T * (Tr - th)));

    for (int32_t i = first; i <= last; ++i) {
        // H298 and S298 carry no species index, so this call has to stay ahead of their use for
        // species i.
        CONVERT_CP_TO_GIBBS(i, 2);
        if (i <= PHASE_FIRST(phase)) {
            STANDARD_G(i) = (H298 - T * S298) / RT + gw;
            continue;
        }
        const double a1 = AQUEOUS_EOS_DATA(i, 1), a2 = AQUEOUS_EOS_DATA(i, 2);
        const double a3 = AQUEOUS_EOS_DATA(i, 3), a4 = AQUEOUS_EOS_DATA(i, 4);
        const double c1 = AQUEOUS_EOS_DATA(i, 5), c2 = AQUEOUS_EOS_DATA(i, 6);
        const double omega = AQUEOUS_EOS_DATA(i, 7);
        const double Z = CONSTITUENT_CHARGE(i);
        double W;
        // A neutral species keeps its omega unchanged; the branch also avoids dividing by ez = 0.
        if (Z == 0.0) {
            W = omega;
        } else {
            const double ez = HKF_ETA * Z;
            const double num = HKF_RADIUS * omega + ez;
            // With g = 0 this reduces to omega: (R omega + ez) / R - ez / R. The sign of the
            // charge stays in ez, and the absolute value enters through the radius term alone.
            W = num / (g * num / std::fabs(ez) + HKF_RADIUS) - ez / (HKF_RADIUS + g);
        }
        // At 298.15 K and 1 bar the a and c terms are 0, and the two omega terms cancel when g = 0
        // and eps equals HKF_EPS_R, leaving H298 - T S298.
        const double G = a1 * (P - 1.0) + a2 * Lp + (a3 * (P - 1.0) + a4 * Lp) / abs_t_theta +
                         c1 * ((T - Tr) - T * std::log(T / Tr)) + c2 * (T * (Lt / th + D) / th - D) +
                         omega * ((1.0 - 1.0 / HKF_EPS_R) + HKF_Y_R * (T - Tr)) + W * (1.0 / eps - 1.0);
        STANDARD_G(i) = (G + H298 - T * S298) / RT;
    }
}

// P is in bar, as the critical pressure 220.64 shows. The slope falls with the 3/2 power of eps T
// and the square root of the volume term chi.
double COMPUTE_DEBYE_HUCKEL_SLOPE(double P, double T) {
    const OffsetTable<double> a{DH_A, 1};  // a[1..12]
    const OffsetTable<double> A{DH_B, 11}; // A[11..22]
    const double theta = T / 647.073;
    const double beta = P / 220.64;

    const double Y = 1.0 - a[1] * theta * theta - a[2] * std::pow(theta, -6.0);
    const double Zv = Y + std::sqrt(std::fabs(a[3] * Y * Y - 2.0 * (a[4] * theta - a[5] * beta)));
    const double chi = A[11] * a[5] * std::pow(Zv, -5.0 / 17.0) + A[12] + A[13] * theta +
                       A[14] * theta * theta + A[15] * std::pow(a[6] - theta, 10.0) +
                       A[16] / (a[7] + std::pow(theta, 19.0)) -
                       (A[17] + 2.0 * A[18] * beta + 3.0 * A[19] * beta * beta) / (a[8] + std::pow(theta, 11.0)) -
                       A[20] * std::pow(theta, 18.0) * (a[9] + theta * theta) * (a[11] - 3.0 * std::pow(a[10] + beta, -4.0)) +
                       3.0 * A[21] * (a[12] - theta) * beta * beta + 4.0 * A[22] * beta * beta * beta * std::pow(theta, -20.0);

    const OffsetTable<double> U{BP_U, 1};  // U[1..9]
    const double Bb = U[7] + U[8] / T + U[9] * T;
    double eps = U[1] * std::exp(U[2] * T + U[3] * T * T);
    const double ratio = (P + Bb) / (Bb + 1000.0);
    // At 1000 bar the ratio is 1 and the logarithm 0, so eps is the exponential alone; a ratio of
    // 0 or less has no logarithm and skips the correction.
    if (ratio > 0.0) eps += (U[4] + U[5] / (U[6] + T)) * std::log(ratio);

    const double et = eps * T;
    return 44290.7596 / std::sqrt(std::fabs(et * et * et * chi * 0.00317));
}

// Leaves E1(x) in slot 11 and its derivative -exp(-x)/x in slot 12; x must be positive because of
// the logarithm and 1/x. For x = 1 the slots are about 0.2194 and -0.3679.
void COMPUTE_EXPONENTIAL_INTEGRAL(double x) {
    if (x <= 1.0) {
        double t = 1.0;
        double s1 = 0.0, s2 = 0.0;
        for (int n = 1; n <= 1000; ++n) {
            // s2 must be added before t moves on: it collects (-x)^(n-1) / n!, which sums to (1 -
            // exp(-x)) / x.
            s2 += t / n;
            t = -t * x / n;
            s1 -= t / n;
            if (std::fabs(t / n) <= 1e-15) break;
        }
        EVAL_T_TERMS(11) = s1 - 0.577215664901533 - std::log(x);
        EVAL_T_TERMS(12) = s2 - 1.0 / x;
    } else {
        constexpr double h = 1e-5;
        EVAL_T_TERMS(11) = e1_continued_fraction(x);
        // Central difference. Both points use the continued fraction directly, so x - h just below
        // 1 does not mix in the series.
        EVAL_T_TERMS(12) = (e1_continued_fraction(x + h) - e1_continued_fraction(x - h)) / (2.0 * h);
    }
}

}  // namespace thermocore
