// Pure-gas stage of the real-gas model: ln fugacity and volume term of each of
// the thirteen named gases at the current state. Water goes through its
// saturation temperature, the water equation of state or, close to the
// critical point, the parametric scaled equation; the other gases use fitted
// corresponding-states expressions and, for CO2 and CH4 below 1273.15 K, a
// hard-sphere equation solved for the volume.
#include <algorithm>
#include <cmath>

#include "engine_state.hpp"
#include "water_eos.hpp"

namespace thermocore {

namespace {

// EVALUATE_SCALED_EQUATION forms tau with this value, and water_gas forms the vapour-pressure
// argument T/647.073 with it. It has to stay equal to WATER_REDUCING_T and GAS_TC[0].
constexpr double TC_WATER = 647.073;

// Critical constants (K, bar) of gases 1..10.
constexpr double GAS_TC[10] = {647.073, 304.15, 191.05, 133.15, 154.75,
                               33.25,   208.15, 430.95, 377.95, 373.55};
constexpr double GAS_PC[10] = {220.64,  73.8659, 46.4069, 34.9571, 50.7638,
                               12.9696, 72.954,  78.7295, 65.8612, 90.0779};

// High-pressure reference terms (coefficients of T, 1, 1/T, T^2, 1/T^2, T^3,
// 1/T^3, ln T) of gases 1..7 and 9; SO2 and H2S never use them.
constexpr double REFERENCE_TERM[10][8] = {
    {0.029865, -222.943, 0, 0, 0, 0, 0, 35.9794},
    {0.054832, -38.315, 0, 0, 0, 0, 0, 6.2055},
    {0.055411, -15.029, 0, 0, 0, 0, 0, 2.8948},
    {0.056794, -4.65, 0, 0, 0, 0, 0, 1.1645},
    {0.056237, -8.082, 0, 0, 0, 0, 0, 1.6723},
    {0.057324, 0.604, 0, 0, 0, 0, 0, 0.20685},
    {0.057308, 2.7243, -335.99, 3.2792e-08, -145950.0, -3.0694e-12, 296.88, -0.02184},
    {0, 0, 0, 0, 0, 0, 0, 0},
    {0.057544, 5.7637, -293.39, -1.4216e-08, -1787800.0, 9.0888e-13, 272910000.0, -0.16838},
    {0, 0, 0, 0, 0, 0, 0, 0},
};

// Water above 1273.15 K and below 1000 bar: pieces of the integral of Z/P
// over [1,10], [10,100], [100,500], [500,1000] bar; per piece A, B, C each as
// c0 + c1/T^2 + c2/T^3 + c3 T + c4/T + c5 ln T.
constexpr double WATER_PIECES[4][3][6] = {
    {{0.89959, -368400, 54379000, 0.00040267, 718.35, -0.23965},
     {0.017952, 37138, -6632400, -2.5984e-05, -73.371, 0.0068494},
     {18.52, 927630, -140460000, -0.00014375, -2551, -0.98457}},
    {{0.874, -444570, 74301000, 0.0004027, 803.37, -0.24792},
     {0.0038781, 850.59, -102690, -1.1371e-06, -2.5486, -0.00013657},
     {18.394, 1298700, -285980000, 0.00040758, -2455.4, -1.067}},
    {{-1.0168, -157280, 2722200, 6.1393e-05, 456.27, 0.094293},
     {0.00047802, 788.98, -145260, -3.8548e-07, -1.4431, 0.00010234},
     {40.511, 18536000, -2991600000, -0.0059424, -35194, -0.72234}},
    {{1.0202, -731720, 179060000, 0.0002366, 951.62, -0.24074},
     {0.0032345, 1203.9, -258890, -2.2552e-07, -2.1426, -0.00026166},
     {42.568, 474620, 457400000, -0.0019179, -22746, -1.0585}},
};

double piece_coefficient(const double* c, double T) {
    return c[0] + c[1] / (T * T) + c[2] / (T * T * T) + c[3] * T + c[4] / T + c[5] * std::log(T);
}

// Integral of Z/P from p0 to p1 with Z/P = C/p + A + B p.
double pressure_piece(double p0, double p1, double A, double B, double C) {
    // The antiderivative C ln p + A p + B p^2/2, with p1 - p0 factored out. Equal bounds give 0,
    // and p1 < p0 gives the negative integral, which is what a state below 1 bar needs.
    return C * std::log(p1 / p0) + (p1 - p0) * (A + B * (p1 + p0) / 2.0);
}

// Callers multiply the result by 1000/RT to get ln f at 1000 bar, the constant from which their
// high-pressure integrals start.
double reference_term(int gas, double T) {
    const double* c = REFERENCE_TERM[gas - 1];
    return c[0] * T + c[1] + c[2] / T + c[3] * T * T + c[4] / (T * T) + c[5] * T * T * T +
           c[6] / (T * T * T) + c[7] * std::log(T);
}

// Water: ln f and volume term.
void water_gas(double T, double P, double Te, double Pe, double RT) {
    const double Pm = 0.1 * P;
    // Ideal value of the volume term. WATER_VOLUME is 0.001/(density R T/M), and for an ideal gas
    // density times R T/M is the pressure in MPa, so 100 bar = 10 MPa gives 1e-4 either way.
    const double Vid = 0.01 / P;
    // WATER_GIBBS is already over RT, so subtracting this standard value leaves ln f. STANDARD_G
    // of the gas species must therefore hold its value for T, also over RT, before this stage
    // runs.
    const double Gw = STANDARD_G(GAS_SPECIES_INDEX(1));

    // Most branches are picked by Te and Pe while the values are computed from T and P. A T or P
    // slightly off Te and Pe thus stays on the same formula instead of jumping across a boundary.
    if (Te <= 1273.15) {
        // 220.64 bar is the 22.064 MPa at which the vapour-pressure formula levels off. Beyond it,
        // or above the critical temperature, there is no saturation temperature to look for.
        if (Pe >= 220.64 || Te >= TC_WATER) {
            EVALUATE_WATER_CRITICAL_REGION(2, Pm, T);
            GAS_VOLUME_TERM(1) = WATER_VOLUME;
            GAS_LN_FUGACITY(1) = WATER_GIBBS - Gw;
            return;
        }
        const double Ts = water_saturation_temperature(Pm);
        if (Ts <= Te) {
            EVALUATE_WATER_CRITICAL_REGION(2, Pm, T);
            GAS_VOLUME_TERM(1) = WATER_VOLUME;
            // The added term is 0.5 (T - 647.073)/RT times d/(d + 1) with d = T - Ts. It vanishes
            // on the saturation line and fades in over a few kelvin: d = 1 gives half of it, d = 9
            // gives 0.9.
            GAS_LN_FUGACITY(1) = WATER_GIBBS - Gw + 0.5 * (T - Ts) * (T - TC_WATER) / ((T - Ts) * RT + RT);
        } else {
            // Above the saturation pressure: saturated vapour, carried to P
            // by a damped ideal pressure term.
            const double ps = COMPUTE_VAPOUR_PRESSURE(T / TC_WATER);
            // Mode 1 starts from WATER_DENSITY, so this relies on the vapour-like estimate that
            // COMPUTE_WATER_SATURATION stores before calling here.
            EVALUATE_WATER_CRITICAL_REGION(1, ps, T);
            GAS_VOLUME_TERM(1) = Vid;
            // The factor x/(x + 1) with x = 220.64 - P damps the ideal ln(P/ps): about 0.99 at
            // 120.64 bar, 0.5 at 219.64 bar and 0 at the critical pressure.
            GAS_LN_FUGACITY(1) = WATER_GIBBS - Gw + std::log(Pm / ps) * (220.64 - P) / ((220.64 - P) + 1.0);
        }
        return;
    }

    if (Pe >= 1000.0) {
        const double A = 0.00116 * T - 0.7025 + 99.68 / T;
        const double B = 0.2143 / T - 3.1423e-14 * T * T * T;
        const double C = 2.169e-15 * T * T - 0.1459 / (T * T * T) - 2.249e-06 / T;
        // ln f at 1000 bar plus the integral of A/p + B + C p from 1000 bar to P. The volume term
        // below uses the same Z = A + B P + C P^2, so the two must be changed together.
        GAS_LN_FUGACITY(1) = 1000.0 * reference_term(1, T) / RT + A * std::log(P / 1000.0) +
                             (P - 1000.0) * (C * (P + 1000.0) / 2.0 + B);
        GAS_VOLUME_TERM(1) = (A + (B + C * P) * P) * Vid;
        return;
    }

    // Pieces from 1 bar up to the state pressure.
    const double bounds[5] = {1.0, 10.0, 100.0, 500.0, 1000.0};
    // At 300 bar the loop adds 1-10, 10-100 and 100-300 and stops before the fourth piece. The
    // first entry is not tested because k = 0 skips the check. At exactly 100 bar the second piece
    // is still the last one, while at exactly 500 bar the fourth is entered with zero length.
    const double starts[4] = {-1.0e300, 10.0, 100.01, 500.0};  // Pe needed to enter a piece
    double sum = 0.0, A = 0.0, B = 0.0, C = 0.0;
    for (int k = 0; k < 4; ++k) {
        if (k > 0 && !(Pe >= starts[k])) break;
        // A, B and C are declared outside the loop because the last piece entered must survive it:
        // the volume term below evaluates Z at P with that piece.
        A = piece_coefficient(WATER_PIECES[k][0], T);
        B = piece_coefficient(WATER_PIECES[k][1], T);
        C = piece_coefficient(WATER_PIECES[k][2], T);
        const double top = (k < 3) ? std::min(P, bounds[k + 1]) : P;
        sum += pressure_piece(bounds[k], top, A, B, C);
    }
    // WATER_GIBBS serves as plain storage for the integral here, not as a Gibbs energy. The table
    // gives ten times Z, hence the 0.1 below: at 1500 K and 1 bar C is about 9.77 and Z about
    // 0.985.
    WATER_GIBBS = sum;
    GAS_LN_FUGACITY(1) = 0.1 * sum;
    GAS_VOLUME_TERM(1) = 0.1 * (C + (A + B * P) * P) * Vid;
}

// CO2 (gas 2) and CH4 (gas 3) below 1273.15 K: hard-sphere equation with an
// attractive term, solved for the volume.
struct hard_sphere {
    // b is the size parameter of the spheres. c, d and e are the attraction coefficients at the
    // current temperature, already divided by RT sqrt(T), so the functions below depend on the
    // volume alone.
    double b, c, d, e;
    // Carnahan-Starling compressibility with packing fraction y = b/(4V). It has a pole at y = 1,
    // so V must stay above b/4, which is 14.5 for CO2 and 15 for CH4.
    double Zh(double V) const {
        const double y = b / (4.0 * V);
        const double om = 1.0 - y;
        return (1.0 + y + y * y - y * y * y) / (om * om * om);
    }
    // Attractive part (c + d/V + e/V^2)/(V + b), to be subtracted from Zh.
    double Za(double V) const { return ((e / V + d) / V + c) / (V + b); }
    // Z/V minus P/RT, which is zero where Z equals PV/RT.
    double F(double V, double target) const { return (Zh(V) - Za(V)) / V - target; }
};

void hard_sphere_gas(int gas, double T, double P, double RT) {
    const double Pm = 0.1 * P;
    const double s = 0.1 / (RT * std::sqrt(T));
    hard_sphere h;
    if (gas == 2) {
        h.b = 58.0;
        h.c = (28310000.0 + 107210.0 * T - 8.81 * T * T) * s;
        h.d = (9380000000.0 - 8530000.0 * T + 1189.0 * T * T) * s;
        h.e = (-368654000000.0 + 715900000.0 * T + 153400.0 * T * T) * s;
    } else {
        h.b = 60.0;
        h.c = (13403000.0 + 92800.0 * T + 2.7 * T * T) * s;
        h.d = (5216000000.0 - 6800000.0 * T + 3280.0 * T * T) * s;
        h.e = (-233220000000.0 + 673800000.0 * T + 317900.0 * T * T) * s;
    }
    const double target = Pm / RT;
    // Ideal volume, but at least 50. At 1000 K and 10000 bar the ideal value is about 8.3, past
    // the pole at b/4, whereas 50 gives a packing fraction of at most 0.3.
    double V = std::max(RT / Pm, 50.0);
    relative_step step(0.1, 8.0);
    for (int n = 0; n < 100; ++n) {
        const double f = h.F(V, target);
        // The two points lie 2e-6 V apart, so diff is about 2e-6 V F'(V), and -2e-6 f/diff is the
        // Newton step -f/(V F') relative to V.
        const double diff = h.F(V * (1.0 + 1e-6), target) - h.F(V * (1.0 - 1e-6), target);
        // Relative Newton step from the central-difference derivative; a zero
        // difference gives a zero step.
        const double raw = (diff != 0.0) ? -2e-6 * f / diff : 0.0;
        const double st = step.limit(raw);
        V *= 1.0 + st;
        // The test looks at the unlimited step, so a step that is short only because the limits
        // have narrowed does not count as convergence. After 100 passes the last V is used as it
        // is.
        if (std::fabs(raw) <= 1e-12) break;
    }
    const double y = h.b / (4.0 * V);
    const double om = 1.0 - y;
    const double Zh = h.Zh(V), Za = h.Za(V);
    const double b = h.b, c = h.c, d = h.d, e = h.e;
    // The fraction is the hard-sphere contribution (8y - 9y^2 + 3y^3)/(1 - y)^3, which already
    // contains Zh - 1. The -Za completes Z - 1, and ln P turns the fugacity coefficient into ln f.
    double lnf = y * (3.0 * y * (y - 3.0) + 8.0) / (om * om * om) + std::log(P) - Za;
    // At a converged root Z = PV/RT is positive. The guard only keeps the logarithm defined when
    // the iteration ended elsewhere, and the term is then left out.
    if (Zh - Za > 0.0) lnf -= std::log(Zh - Za);
    // Closed form of minus the integral of Za/V from V to infinity. It follows from the exact form
    // of Za, so a change to that function needs a new expression here.
    lnf += (1.0 / b) * std::log(V / (V + b)) * (c + (e / b - d) / b) + (1.0 / V) * ((e / b - d) / b - e / (2.0 * b * V));
    GAS_LN_FUGACITY(gas) = lnf;
    // For the ideal volume RT/(0.1 P) this equals 0.01/P, the Vid of the other gases.
    GAS_VOLUME_TERM(gas) = 0.001 * V / RT;
}

// Gases 2 to 10.
void corresponding_states_gas(int gas, double T, double P, double Te, double Pe, double RT) {
    const double Vid = 0.01 / P;
    const double Tc = GAS_TC[gas - 1], Pc = GAS_PC[gas - 1];
    const double Pr = P / Pc, Tr = T / Tc;
    const double u = 1.0 / Tr, L = std::log(Tr);
    const double u2 = u * u, u3 = u2 * u;
    const double p1 = 1.0 / Pc;  // reduced value of 1 bar

    if (gas == 8) {  // SO2
        // Ideal behaviour is used only when T is at most 300 K and P at most 100 bar. Unlike most
        // branches, this one tests T and P themselves.
        if (T > 300.0 || P > 100.0) {
            const double A = 0.93 + 0.04541 * Tr - 0.24482 * u + 0.24222 * u2 - 0.53701 * u3 - 0.021583 * L;
            const double B = 0.00067077 - 0.00184 * Tr + 0.067399 * u - 0.029688 * u2 + 0.029577 * u3 + 0.0052307 * L;
            const double C = -0.00036646 + 2.0067e-05 * Tr + 0.00095671 * u - 0.00080239 * u2 + 0.00020236 * u3 +
                             7.2484e-05 * L;
            // Integral of Z/P from 1 bar, with Z = A + B Pr + C Pr^2. Both parts vanish at P = 1,
            // so ln f is 0 there, as for an ideal gas.
            GAS_LN_FUGACITY(gas) = A * std::log(P) + (Pr - p1) * (C * (Pr + p1) / 2.0 + B);
            GAS_VOLUME_TERM(gas) = (A + Pr * (B + C * Pr)) * Vid;
        } else {
            GAS_LN_FUGACITY(gas) = std::log(P);
            GAS_VOLUME_TERM(gas) = Vid;
        }
        return;
    }

    if (gas == 10) {  // H2S
        // Ideal above 1800 K at any pressure, and also in the cool, low-pressure corner.
        if (T > 1800.0 || (T <= 300.0 && P <= 50.0)) {
            GAS_LN_FUGACITY(gas) = std::log(P);
            GAS_VOLUME_TERM(gas) = Vid;
            return;
        }
        const double A = 1.4721 + 1.1177 * Tr + 3.9657 * u - 10.028 * u2 + 4.5484 * u3 - 3.82 * L;
        const double B = 0.16066 + 0.10887 * Tr + 0.29014 * u - 0.99593 * u2 - 0.18627 * u3 - 0.45515 * L;
        const double C = -0.28933 - 0.070522 * Tr + 0.39828 * u - 0.050533 * u2 + 0.1176 * u3 + 0.33972 * L;
        if (Pe < 500.01) {
            GAS_LN_FUGACITY(gas) = A * std::log(P) + (Pr - p1) * (C * (Pr + p1) / 2.0 + B);
            GAS_VOLUME_TERM(gas) = (A + Pr * (B + C * Pr)) * Vid;
        } else {
            const double Q = 500.0 / Pc;
            const double A1 = 0.60031 + 0.00018359 * Tr + 0.046502 * u + 0.36113 * u2 - 0.79708 * u3 + 0.25548 * L;
            const double B1 = 0.022329 + 0.0017675 * Tr + 0.048904 * u - 0.020378 * u2 + 0.033047 * u3 - 0.011308 * L;
            const double C1 = 0.00056686 - 4.2218e-06 * Tr - 0.0011837 * u + 0.0014942 * u2 - 0.00079541 * u3 -
                              0.00026759 * L;
            // The first set is integrated from 1 to 500 bar, where 6.2146 is ln 500, and the
            // second set from 500 bar to P. A, B and C are thus needed above 500 bar too, though
            // the volume uses only the second set.
            GAS_LN_FUGACITY(gas) = (Q - p1) * (B + C * (p1 + Q) / 2.0) + 6.214608098422191 * A +
                                   A1 * std::log(P / 500.0) + (Pr - Q) * (C1 * (Q + Pr) / 2.0 + B1);
            GAS_VOLUME_TERM(gas) = (A1 + Pr * (B1 + C1 * Pr)) * Vid;
        }
        return;
    }

    if ((gas == 2 || gas == 3) && Te <= 1273.15) {
        hard_sphere_gas(gas, T, P, RT);
        return;
    }

    if (Pe >= 1000.0) {
        // ln f at 1000 bar. SO2 and H2S have returned by now, so their all-zero rows are not read.
        const double H = 1000.0 * reference_term(gas, T) / RT;
        if (gas == 6) {  // H2
            const double T2 = T * T, lnT = std::log(T);
            const double a = 4.57586 / T2 - 0.00026707 + 0.20173 / T + 3.14515e-05 * lnT;
            const double g = 2.2615 - 10537.0 / T2 - 68.712 / T - 0.16936 * lnT;
            const double h = -2.33755e-09 - 1.4188e-05 / T2 + 3.4091e-07 / T + 3.0117e-10 * lnT;
            const double k = -3.2606e-15 - 2.4027e-09 / T2 + 2.4402e-12 / T;
            // The hydrogen fit works in bar, not reduced pressure: Z = g + a P + h P^2 + k P^3.
            // The product of (P - 1000) and the last bracketed term is k (P^3 - 1000^3)/3.
            GAS_LN_FUGACITY(gas) = H + g * std::log(P / 1000.0) +
                                   (P - 1000.0) * (0.5 * (P + 1000.0) * h + a + ((P + 1000.0) * P + 1e6) * k / 3.0);
            GAS_VOLUME_TERM(gas) = (((a + (h + k * P) * P) * P) + g) * Vid;
            return;
        }
        const double D = -0.00014164 * u2 - 2.8349e-06 * L;
        const double E = 1.0 - 0.5917 * u2;
        const double F = 0.09122 * u;
        const double Q = 1000.0 / Pc;
        if (Pe < 5000.0) {
            GAS_LN_FUGACITY(gas) = H + E * std::log(P / 1000.0) + (F + 0.5 * D * (Pr + Q)) * (Pr - Q);
            GAS_VOLUME_TERM(gas) = (E + Pr * (F + D * Pr)) * Vid;
        } else {
            const double R5 = 5000.0 / Pc;
            const double E1 = 2.0614 - 2.2351 * u2 - 0.39411 * L;
            const double F1 = 0.055125 * u + 0.039344 * u2;
            const double D1 = -1.8935e-06 * u - 1.1092e-05 * u2 - 2.1892e-05 * u3;
            const double G1 = 5.0527e-11 * u - 6.3032e-21 * Tr * Tr * Tr;
            // Above 5000 bar the integral has two stretches. The first set covers 1000 to 5000
            // bar, where 1.6094 is ln 5, and the second continues from R5 with an extra cubic term
            // G1.
            GAS_LN_FUGACITY(gas) = H + 1.6094379124341003 * E + (F + 0.5 * D * (Q + R5)) * (R5 - Q) +
                                   E1 * std::log(P / 5000.0) +
                                   (Pr - R5) * (0.5 * (Pr + R5) * D1 + F1 + ((Pr + R5) * Pr + R5 * R5) * G1 / 3.0);
            GAS_VOLUME_TERM(gas) = (E1 + Pr * (F1 + (D1 + G1 * Pr) * Pr)) * Vid;
        }
        return;
    }

    // Reached below 1000 bar by gases 4 to 7 and 9, and by CO2 and CH4 above 1273.15 K. Z = 1 + A
    // Pr + B Pr^2, so the leading term is exactly ln P.
    const double A = 0.09827 * u - 0.2709 * u3;
    const double B = 0.01427 * u2 * u2 - 0.00103 * std::pow(Tr, -1.5);
    GAS_LN_FUGACITY(gas) = std::log(P) + (Pr - p1) * (0.5 * (p1 + Pr) * B + A);
    GAS_VOLUME_TERM(gas) = Vid * (1.0 + Pr * (A + Pr * B));
}

// The scaled equation's relative Newton iterations stop here.
constexpr int SCALED_MAX_STEPS = 100;

// Constants of the scaled equation.
constexpr double SC_A = 23.6666;
constexpr double SC_K0 = 1.4403;
constexpr double SC_K1 = 0.2942;
constexpr double SC_BETA = 0.325;
constexpr double SC_BETA_DELTA = 0.825;  // beta + Delta
// SC_B2 is the square of this value. The inner solve uses the root through u = b theta and the
// closed forms use the square, so the two must change together.
constexpr double SC_B = 1.1729023829799305;
constexpr double SC_B2 = 1.3757;
constexpr double SC_C = -0.017762;
// Equal to -SC_A times SC_C (23.6666 x 0.017762 = 0.420366), so it follows any change to either.
constexpr double SC_C1 = 0.4203661492;
// Reducing density in kg/m3. The 0.322778 of the coexistence branch is the same number in g/cm3.
constexpr double SC_RHOC = 322.778;

// The density correction that is multiplied by SC_C1. At theta = +1 or -1 its coefficients become
// -1.25589 and -0.17549, the literals of the coexistence branch.
double scaled_c(double r, double theta) {
    const double t2 = theta * theta;
    return 1.4403 * std::pow(r, 0.8915) * (1.109430391161 - 1.9813959814007 * t2) +
           0.2942 * std::pow(r, 1.3915) * (0.24691252877866 - 0.84341133286748 * t2);
}

// Inner solve of the scaled equation for u = b theta at given y and t; leaves
// r, theta and the scaled term, and the step state for the outer iteration.
void scaled_inner_solve(double y, double t, double& r, double& theta, double& term, int& state) {
    if (t == 0.0) {
        // On the critical isotherm the equation reduces to |1 - u^2| = 0:
        // u = sign(y), y = k0 r^beta theta.
        const double u = (y < 0.0 ? -1.0 : (y > 0.0 ? 1.0 : 0.0));
        state = 0;
        // Inverts y = k0 r^beta theta with |theta| = 1/b.
        r = std::pow(SC_B * std::fabs(y) / SC_K0, 1.0 / SC_BETA);
        theta = u / SC_B;
        term = SC_A * std::pow(r, 1.5665) * theta * (1.0 - theta * theta);
        return;
    }
    double q;
    if (t < 0.0) {
        // The start puts |u| above 1 for t < 0 and below 1 for t > 0, so 1 - u^2 has the sign of
        // t, as a positive r = t/(1 - u^2) requires. The sign of u comes from y.
        q = 1.0 - t * std::pow(SC_K0 / std::fabs(y), 1.0 / SC_BETA) / (1.0 + SC_B);
    } else {
        q = std::pow(1.0 + t * std::pow(SC_K0 / (SC_B * std::fabs(y)), 1.0 / SC_BETA), -SC_BETA);
    }
    double u = (y < 0.0 ? -1.0 : (y > 0.0 ? 1.0 : 0.0)) * q;
    double u_before = u;
    // Putting r = |t/(1 - u^2)| and theta = u/b into y = k0 r^beta theta leaves u = coeff |1 -
    // u^2|^beta, the equation solved below.
    const double coeff = SC_B * y / (SC_K0 * std::pow(std::fabs(t), SC_BETA));
    relative_step step(1.0, 8.0);
    for (int n = 0; n < SCALED_MAX_STEPS; ++n) {
        const double one_u2 = 1.0 - u * u;
        const double F = u - coeff * std::pow(std::fabs(one_u2), SC_BETA);
        // The derivative of F is simplified with the solution's own relation coeff |1 - u^2|^beta
        // = u. The step is therefore Newton's only near the root, which does not move the root.
        // For u = 0 the zero denominator gives a zero step and ends the loop.
        const double den = (one_u2 + 2.0 * SC_BETA * u * u) * u;
        const double raw = (den != 0.0) ? -F * one_u2 / den : 0.0;
        const double s = step.limit(raw);
        u_before = u;
        u *= 1.0 + s;
        if (std::fabs(raw) <= 1e-12) break;
    }
    state = step.state;
    // r belongs to the iterate whose residual was last evaluated and theta to the updated one.
    // After convergence they differ by a relative 1e-12 at most.
    r = std::fabs(t / (1.0 - u_before * u_before));
    theta = u / SC_B;
    term = SC_A * std::pow(r, 1.5665) * theta * (1.0 - theta * theta);
}

}  // namespace

// ---------------------------------------------------------------------------

double COMPUTE_VAPOUR_PRESSURE(double x) {
    if (x >= 1.0) return 22.064;
    // Powers 1, 1.5, 3, 3.5, 4 and 7.5 of 1 - x. The sum tends to 0 as x approaches 1, so the
    // curve joins the constant 22.064 without a jump.
    const double t = 1.0 - x;
    const double st = std::sqrt(t);
    const double t3 = t * t * t;
    const double sum = -7.85823 * t + 1.83991 * t * st - 11.7811 * t3 + 22.6705 * t3 * st - 15.9393 * t3 * t +
                       1.77516 * t3 * t3 * t * st;
    return 22.064 * std::exp(sum / x);
}

double water_saturation_temperature(double Pm) {
    auto f = [Pm](double T) { return COMPUTE_VAPOUR_PRESSURE(T / TC_WATER) - Pm; };
    // Start from the Clausius-Clapeyron-like estimate and a point 2 K below.
    const double T1 = TC_WATER / (1.0 - 1.3688424366671543 * std::log(Pm / 22.064) / 10.493304195231408);
    double TA = T1, fA = f(T1);
    double TB = T1 - 2.0, fB = f(TB);
    double T3 = T1 - 2.0 * fA / (fA - fB);
    relative_step step(1.0, 8.0);
    for (int pass = 1; pass <= 100; ++pass) {
        const double f3 = f(T3);
        double Tp, fp;
        // The smaller product picks the point whose function value has the opposite sign to f3, if
        // there is one, so that the midpoint lies inside a bracket.
        if (fB * f3 < fA * f3) {
            Tp = TB;
            fp = fB;
        } else {
            Tp = TA;
            fp = fA;
        }
        const double Tm = 0.5 * (T3 + Tp);
        const double fm = f(Tm);
        double To, fo;
        // The same choice again, now for the partner of the midpoint among the two ends.
        if (fp * fm < f3 * fm) {
            To = Tp;
            fo = fp;
        } else {
            To = T3;
            fo = f3;
        }
        // Equal values would divide by zero in the secant step. This also covers the flat part
        // above the critical temperature, where f is constant.
        if (fm == fo) return Tm;
        // Secant step from the midpoint, divided by Tm because the limiter works on relative
        // steps.
        const double s = step.limit(-(Tm - To) * fm / ((fm - fo) * Tm));
        T3 = Tm * (1.0 + s);
        if (std::fabs(s) <= 1e-12) break;
        TA = Tm;
        fA = fm;
        TB = To;
        fB = fo;
    }
    return T3;
}

void EVALUATE_SCALED_EQUATION(int32_t mode, double T) {
    const double tau = 1.0 - TC_WATER / T;
    WATER_TAU = tau;
    const double rho_d = 1.0 + 0.49177593767572 * tau;
    const double background = 1.0 + tau * (6.8445 + tau * (-25.4915 + tau * 5.238));
    // Kept for the derivative at the end, which needs the caller's density in kg/m3. The
    // coexistence branch overwrites WATER_DENSITY but returns before using this copy.
    const double rho_in = WATER_DENSITY;

    double r, theta;
    if (mode == 1) {
        // tau = r (1 - b^2 theta^2) at |theta| = 1. As 1 - b^2 is -0.3757, tau must not be
        // positive: at 645 K tau = -0.003214 and r = 0.00855. Choosing theta = -1 takes the vapour
        // side.
        r = tau / (1.0 - SC_B2);
        theta = -1.0;
        const double X1 = std::pow(r, 0.8915), X2 = std::pow(r, 1.3915);
        WATER_DENSITY = 0.322778 * (rho_d - SC_K0 * std::pow(r, SC_BETA) - SC_K1 * std::pow(r, SC_BETA_DELTA) -
                                    SC_C1 * (-1.25589203962224 * X1 - 0.17548994816293087 * X2));
        WATER_SCALED_TERM = 0.0;
        WATER_PHASE_FLAG = 2;
    } else {
        // Reduced density relative to the mean line rho_d. Its sign tells the vapour side
        // (negative) from the liquid side.
        const double x0 = WATER_DENSITY / SC_RHOC - rho_d;
        double r0, theta0;
        if (tau > 0.0) {
            r0 = tau;
            theta0 = 0.0;
        } else {
            // The factor is 1/(b^2 - 1), giving the r of the coexistence curve at this tau.
            r0 = -2.6616981634282677 * tau;
            theta0 = 1.0;
        }
        double y = x0 + SC_C1 * scaled_c(r0, theta0);
        bool two_phase = false;
        // The right-hand side is half the width of the two-phase dome. A density inside it has no
        // single-phase state, so the point is put on the boundary, and the phase flag below tells
        // the caller to move the density. At tau = 0 the width is 0 and the test fails.
        if (tau <= 0.0 && std::fabs(y) < SC_K0 * std::pow(r0, SC_BETA) + SC_K1 * std::pow(r0, SC_BETA_DELTA)) {
            two_phase = true;
            r = r0;
            theta = (y < 0.0) ? -1.0 : 1.0;
            WATER_SCALED_TERM = 0.0;
        }
        if (!two_phase) {
            double term;
            int state = 0;
            double t = tau;
            scaled_inner_solve(y, t, r, theta, term, state);
            t = tau + SC_C * term;
            // A first direct substitution supplies the starting y. The loop then repeats it as a
            // limited relative step, since y (1 + raw) is exactly this right-hand side.
            y = x0 + SC_C1 * scaled_c(r, theta) - SC_K1 * std::pow(r, SC_BETA_DELTA) * theta;
            relative_step outer(1.0, 8.0);
            for (int n = 0; n < SCALED_MAX_STEPS; ++n) {
                scaled_inner_solve(y, t, r, theta, term, state);
                t = tau + SC_C * term;
                // y = 0 is the critical isochore itself: nothing left to move.
                const double raw =
                    (y != 0.0) ? -(y - x0 - SC_C1 * scaled_c(r, theta) + SC_K1 * std::pow(r, SC_BETA_DELTA) * theta) / y
                               : 0.0;
                outer.state = state;  // the outer rule continues from the inner solve's state
                const double s = outer.limit(raw);
                y *= 1.0 + s;
                if (std::fabs(raw) <= 1e-12) break;
            }
            WATER_SCALED_TERM = term;
        }
    }

    const double s2 = theta * theta;
    const double p0 = 0.58653470323078 - 1.0262433891202 * s2 + 0.61290322580645 * s2 * s2;
    const double p1 = 0.10324588282612 + 0.16032243415919 * s2 - 0.1698595146871 * s2 * s2;
    // At the critical point r and tau are 0 and the background is 1, leaving 0.0340707 x 647.073 =
    // 22.046 MPa. This is slightly below the 22.064 of COMPUTE_VAPOUR_PRESSURE, so the two are not
    // interchangeable.
    WATER_PRESSURE = 0.034070660379837 * T *
                     (background + SC_A * (SC_K0 * std::pow(r, 2.0 - 0.1085) * p0 +
                                           SC_K1 * std::pow(r, 2.0 - 0.1085 + 0.5) * p1) +
                      rho_d * WATER_SCALED_TERM);
    // The exact comparison works because boundary states are assigned theta = +1 or -1 literally.
    // WATER_DPDRHO is not updated on this path, so callers must check the flag before reading it.
    if (s2 == 1.0) {
        WATER_PHASE_FLAG = 2;
        return;
    }
    WATER_PHASE_FLAG = 1;
    if (r == 0.0) {
        // The critical point itself: infinite compressibility.
        WATER_DPDRHO = 0.0;
        return;
    }
    const double B2 = SC_B2 * s2;
    // Derivative of theta (1 - theta^2). N and D carry the derivatives along the r, theta
    // coordinates, and their ratio is dP/drho in MPa per kg/m3.
    const double m = 1.0 - 3.0 * s2;
    const double g = 1.5665 * (1.0 - s2);
    const double N = 3.2701878366366e-07 * T * rho_in * (B2 * (2.0 * g - m) + m);
    const double D =
        (1.4403 * std::pow(r, -1.2415) * (0.65 * B2 + 1.0 - B2) + 0.2942 * std::pow(r, -0.7415) * (1.65 * B2 + 1.0 - B2)) /
            23.6666 -
        0.017762 * (2.0 * (1.4403 * std::pow(r, -0.675) * theta * (0.325 * m - g) +
                           0.2942 * std::pow(r, -0.175) * theta * (0.825 * m - g)) -
                    0.4203661492 * (1.4403 * std::pow(r, -0.1085) *
                                        (0.8915 * m * (1.109430391161 - 1.9813959814007 * s2) +
                                         2.0 * g * s2 * 1.9813959814007) +
                                    0.2942 * std::pow(r, 0.3915) *
                                        (1.3915 * m * (0.24691252877866 - 0.84341133286748 * s2) +
                                         2.0 * g * s2 * 0.84341133286748)));
    WATER_DPDRHO = N / D;
}

void EVALUATE_WATER_CRITICAL_REGION(int32_t mode, double P, double T) {
    const double Te = EVAL_TEMPERATURE;
    const double Pe = EVAL_PRESSURE;
    // Set before the branch because the scaled path divides by it without calling
    // set_up_water_terms.
    EVAL_T_TERMS(10) = GAS_CONSTANT * T / WATER_MOLAR_MASS;
    // Offset in J/g, divided by R T/M where it is used. Both paths add it, which puts their Gibbs
    // energies on a common zero.
    const double go = -3.5144 * T - 15971.0;

    bool scaled = false;
    // The scaled equation serves a wedge between two straight pressure lines. At 660 K they lie at
    // about 23.98 and 27.17 MPa, so 250 bar falls inside and 300 bar outside.
    if (Te >= 643.0 && Te < 695.0 && 0.1 * Pe >= 20.994569113594 + 0.17577751704627 * (Te - 643.0)) {
        if (0.1 * Pe >= 21.581405787526 + 0.38029364612623 * (Te - 645.3)) {
            if (Te < 645.3) {
                EVALUATE_SCALED_EQUATION(1, T);
                // Above the upper line but below 645.3 K, the saturation pressure just computed
                // decides: vapour stays with the scaled equation, while liquid, with P above
                // saturation, goes to the water equation.
                scaled = !(WATER_PRESSURE < P);
            }
        } else {
            scaled = true;
        }
    }

    if (!scaled) {
        set_up_water_terms(T);
        const double gi = water_ideal_gibbs(T, 7.6180802, -4328.455039);
        double g;
        if (mode == 1) {
            EVAL_T_TERMS(1) = 0.0;
            double rho = WATER_DENSITY;
            EVALUATE_WATER_EOS(T, P, rho);
            WATER_DENSITY = rho;
            g = EVAL_T_TERMS(1) + gi;
        } else {
            // Liquid-like start, 0.87 g/cm3 at 600 K, with a floor of 0.5 reached at 1525 K.
            double rl = std::max(1.11 - 0.0004 * T, 0.5);
            EVALUATE_WATER_EOS(T, P, rl);
            // Saved at once, because the next solve overwrites EVAL_T_TERMS(1).
            const double gl = EVAL_T_TERMS(1);
            const bool rl_solves = water_root_solves(T, P, rl);
            double rho = 10.0 * P / (4.0 * T);
            EVALUATE_WATER_EOS(T, P, rho);
            double go_root = EVAL_T_TERMS(1);
            bool solves = water_root_solves(T, P, rho);
            // Look for a second root from further starts while both agree. A
            // start whose iteration ended without reaching the pressure (no
            // such root, e.g. vapour above the critical pressure) is no root.
            for (int k = 1; k <= 10 && !(solves && std::fabs(rho - rl) >= 0.01); ++k) {
                rho = 0.1 * k;
                EVALUATE_WATER_EOS(T, P, rho);
                go_root = EVAL_T_TERMS(1);
                solves = water_root_solves(T, P, rho);
            }
            // Mode 2 keeps the lower-density root, mode 3 the higher one.
            const bool take_other = solves && (!rl_solves || ((mode == 2) ? (rho < rl) : (rho > rl)));
            // If no start solved the equation, the liquid-side iterate is kept even though it does
            // not meet the pressure.
            WATER_DENSITY = take_other ? rho : rl;
            g = (take_other ? go_root : gl) + gi;
        }
        WATER_GIBBS = g + go / EVAL_T_TERMS(10);
        WATER_VOLUME = 0.001 / (EVAL_T_TERMS(10) * WATER_DENSITY);
        return;
    }

    // Scaled equation, density in kg/m3.
    WATER_DENSITY = SC_RHOC;
    relative_step step(1.0, 8.0);
    for (int n = 0; n < SCALED_MAX_STEPS; ++n) {
        EVALUATE_SCALED_EQUATION(0, T);
        // A trial density on the coexistence boundary is moved to one side;
        // bounded so that a boundary point on both sides still ends.
        for (int k = 0; k < SCALED_MAX_STEPS && WATER_PHASE_FLAG != 1; ++k) {
            // Too much pressure sends the trial to the vapour side and too little to the liquid
            // side, well away from the critical density.
            WATER_DENSITY = (P <= WATER_PRESSURE) ? 199.775 : 420.04;
            EVALUATE_SCALED_EQUATION(0, T);
        }
        // At the critical point itself dP/drho vanishes: step to the limit
        // towards the wanted pressure.
        const double den = WATER_DPDRHO * WATER_DENSITY;
        const double dp = WATER_PRESSURE - P;
        const double raw = (den != 0.0) ? dp / den : (dp > 0.0 ? 1e300 : (dp < 0.0 ? -1e300 : 0.0));
        const double s = step.limit(-raw);
        WATER_DENSITY *= 1.0 + s;
        if (std::fabs(raw) <= 1e-12) break;
    }
    WATER_VOLUME = 1.0 / (WATER_DENSITY * EVAL_T_TERMS(10));
    const double tau = WATER_TAU;
    // WATER_SCALED_TERM and WATER_TAU are those of the last EVALUATE_SCALED_EQUATION call. Its
    // polynomial in tau takes the place of water_ideal_gibbs, which is added only on the other
    // path.
    WATER_GIBBS = (34.070660379837 * T *
                       (-11.2326 + WATER_SCALED_TERM + tau * ((-4.9332 * tau - 17.8876) * tau - 22.6547)) / SC_RHOC +
                   go) /
                  EVAL_T_TERMS(10);
}

void COMPUTE_WATER_SATURATION() {
    const double T = CURRENT_TEMPERATURE;
    const double P = CURRENT_PRESSURE;
    const double Te = EVAL_TEMPERATURE;
    const double Pe = EVAL_PRESSURE;
    const double RT = CURRENT_RT;
    const double Vid = 0.01 / P;

    GIBBS_T_FUNCTIONS(1) = std::log(P);
    // Start density in g/cm3 for mode 1. The ideal-gas value is about 0.217 P/T, so 0.25 P/T lies
    // slightly on the dense side. It must be set before water_gas runs.
    WATER_DENSITY = P / (4.0 * T);

    if (GAS_SPECIES_INDEX(1) > 0) water_gas(T, P, Te, Pe, RT);

    for (int gas = 2; gas <= 10; ++gas) {
        if (GAS_SPECIES_INDEX(gas) > 0) corresponding_states_gas(gas, T, P, Te, Pe, RT);
    }

    // N2, NH3, Ar: ideal below 5000 bar, a pressure-independent fit above.
    constexpr double HIGH[3][3] = {{63.916, -80094.0, 13616.0}, {70.171, -3873.0, 2302.0}, {69.179, -5238.0, 3102.0}};
    for (int gas = 11; gas <= 13; ++gas) {
        if (GAS_SPECIES_INDEX(gas) <= 0) continue;
        // The volume term stays ideal even where the fit for ln f takes over, so above 5000 bar it
        // is not the pressure derivative of that fit.
        GAS_VOLUME_TERM(gas) = Vid;
        if (Pe >= 5000.0) {
            const double* c = HIGH[gas - 11];
            GAS_LN_FUGACITY(gas) = (c[0] * T + c[1] + c[2] * std::log(T)) / RT;
        } else {
            GAS_LN_FUGACITY(gas) = std::log(P);
        }
    }
}

}  // namespace thermocore
