// Second virial coefficients of gas constituents and the real-gas model of the
// thirteen named gases.
#include "real_gas.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine_state.hpp"
#include "water_eos.hpp"

namespace thermocore {

namespace {

constexpr double LOG_SENTINEL = 172.693881974553;  // ln 1e75

// Names as stored (leading blank), compared over the 28-character name field.
constexpr std::string_view GAS_NAMES[NUM_NAMED_GASES] = {
    " H2O", " CO2", " CH4", " CO", " O2", " H2", " S2", " SO2", " COS", " H2S", " N2", " NH3", " Ar"};

// High-pressure equation: eps/k (K), sigma (A), alpha, start volumes for
// P <= 50000 bar and P > 50000 bar.
struct exp6_gas {
    // The start volumes only seed the Newton iteration of the final volume; the equation itself
    // uses just the first three values. Rows follow the order of GAS_NAMES.
    double eps_k, sigma, alpha, v_low, v_high;
};
constexpr exp6_gas EXP6[NUM_NAMED_GASES] = {
    {446.7, 2.844, 12.75, 12.4, 6.65},   {198.6, 3.696, 13.9, 20.8, 10.94},
    {140.9, 3.717, 14.05, 20.17, 10.46}, {90.8, 3.653, 14.48, 18.39, 9.46},
    {99.5, 3.369, 14.45, 15.5, 7.97},    {25.1, 2.978, 13.34, 8.8, 3.92},
    {109.0, 3.363, 12.69, 14.4, 7.19},   {263.5, 3.713, 13.24, 20.8, 10.92},
    {248.9, 4.155, 13.4, 27.2, 14.22},   {272.5, 3.69, 13.47, 20.8, 11.0},
    {107.2, 3.685, 13.26, 18.0, 9.0},    {293.6, 3.234, 13.45, 15.3, 8.16},
    {122.0, 3.431, 13.0, 15.4, 7.77},
};

// Coefficient sets c1..c29 of the pressure function (mode 1) and the
// Helmholtz function (mode 2).
constexpr double SET_P[29] = {
    0.49379340772562,  1.7713671900001,   -1.243973587407,   -8.2273822358515,  1.2663975536092,
    1.7143149438371,   18.857674009587,   -0.64967289865578, 1.1063189285996,   3.4320198655789,
    -1.1612231563102,  -2.4091079873367,  0.71546816499211,  4.3524325313683,   7.4080102279637,
    -0.43490428159049, -0.50547191364796, -8.4169648605462,  2.8182877114668,   -5.2049316832836,
    2.6500346498992,   -1.1758949819126,  1.0091147682615,   1.182642554241,    0.10217324632514,
    -0.63676820398637, 0.60142122204215,  3.9520421807612,   -15.639200640842};
// Each position plays the same part as in SET_P, since both sets pass through the same B1 to B7
// expressions; the values differ and must not be mixed between modes.
constexpr double SET_A[29] = {
    0.93505310752562,  1.7369989200001,   -1.309750987407,   -9.1420822358515,  1.1237512136092,
    1.9453299438371,   18.052706684587,   -0.60332346345948, 0.97658909559961,  3.5791184655789,
    -0.98136014874019, -2.2728716873367,  0.62241376399211,  4.3814091923683,   4.8539599279637,
    -0.57662210159049, -0.41115021863796, -6.6474814169462,  2.7156933574668,   -4.7831589683836,
    2.1854023288992,   -1.0380595390227,  0.91537388843151,  0.90857123024104,  -0.092226736325144,
    -0.60401350198637, 0.64619486687215,  2.8957490913172,   -11.344386968401};

// Molecular constants for the pair coefficients.
struct molecular_gas {
    double s, f, mu, E, pol;
};
// Same gas order as GAS_NAMES. Only H2O and SO2 have a non-zero mu, so the dipole terms below
// vanish for the other gases.
constexpr molecular_gas MOLECULAR[NUM_NAMED_GASES] = {
    {2.65, 0, 1.85, 3800, 1.59},      {3.76, 0.615, 0, 4241.6, 2.65}, {3.565, 0.283, 0, 2271.3, 2.6},
    {3.76, 0, 0, 1002, 1.95},         {3.109, 0.308, 0, 1943, 1.6},   {2.96, 0, 0, 367, 0.79},
    {3.0, 0.3, 0, 2000, 2.0},         {3.0, 0.3, 1.61, 2000, 3.72},   {3.0, 0.3, 0, 2000, 2.0},
    {3.0, 0.3, 0, 2000, 2.0},         {3.526, 0.25, 0, 1392, 2.0},    {3.0, 0.3, 0, 2000, 2.0},
    {3.317, 0.121, 0, 1465.2, 2.0},
};
// Matches s f/(f + 1) for the argon row, 3.317 * 0.121 / 1.121 = 0.358035, so a change to that row
// has to be carried over here by hand.
constexpr double ARGON_CORE = 0.35803479036574487;

// Non-positive arguments give 0 instead of NaN or minus infinity, which matters for the shifted
// volume u = v - B4.
double guarded_log(double v) {
    if (v == 1e75) return LOG_SENTINEL;
    if (v <= 0.0) return 0.0;
    return std::log(v);
}

// Index 0 marks a gas the phase does not contain; the table is cleared and refilled at the start
// of each real-gas evaluation.
bool present(int k) { return GAS_SPECIES_INDEX(k) > 0; }

}  // namespace

// ---------------------------------------------------------------------------

double COMPUTE_TSONOPOULOS_VIRIAL(int32_t i, int32_t j, double P, double T) {
    const double tci = CONSTITUENT_DATA(i, 8), tcj = CONSTITUENT_DATA(j, 8);
    if (tci == 0.0 && tcj == 0.0) return 0.0;
    double x, q, w;
    // With both critical temperatures zero the function has already returned 0, so the species
    // picked here has a non-zero one unless i = j.
    if (i == j || tci == 0.0 || tcj == 0.0) {
        // One species alone: j, or i when j has no critical temperature.
        const int32_t k = (i == j || tci == 0.0) ? j : i;
        const double pc = CONSTITUENT_DATA(k, 7);
        if (pc == 0.0) return 0.0;
        x = CONSTITUENT_DATA(k, 8) / T;
        q = P * x / pc;
        w = CONSTITUENT_DATA(k, 5);
    } else {
        const double vci = CONSTITUENT_DATA(i, 9), vcj = CONSTITUENT_DATA(j, 9);
        // Combining rule: the pair critical volume is (s/2)^3, the cube of the mean cube root.
        const double s = std::cbrt(std::fabs(vci)) + std::cbrt(std::fabs(vcj));
        if (s == 0.0) return 0.0;
        const double z = CONSTITUENT_DATA(i, 7) * vci / tci + CONSTITUENT_DATA(j, 7) * vcj / tcj;
        if (z * T == 0.0) return 0.0;
        x = std::sqrt(std::fabs(tci * tcj)) / T;
        // P Tc/(Pc T) for the pair, with the pair's Tc cancelled out. Two identical species give
        // s^3 = 8 Vc and z = 2 Pc Vc/Tc, so q becomes P Tc/(Pc T), the same as the single-species
        // branch.
        q = 0.25 * s * s * s * P / (z * T);
        w = 0.5 * (CONSTITUENT_DATA(i, 5) + CONSTITUENT_DATA(j, 5));
    }
    const double x2 = x * x, x3 = x2 * x, x8 = x3 * x3 * x2;
    // The simple-fluid and w-weighted polynomials are merged by power of x = Tc/T. For x = 1 and w
    // = 0 the bracket is -0.3367, so the result is -0.3367 q.
    return q * (0.1445 + 0.0637 * w - 0.33 * x + (-0.1385 + 0.331 * w) * x2 + (-0.0121 - 0.423 * w) * x3 +
                (-0.000607 - 0.008 * w) * x8);
}

// Temperature comes from CURRENT_TEMPERATURE, not from an argument. Any mode other than 1 selects
// the Helmholtz function.
double GAS_EOS_TERMS(int32_t mode, int32_t k, double V) {
    const OffsetTable<double> c{mode == 1 ? SET_P : SET_A, 1};  // c[1..29]
    const exp6_gas& g = EXP6[k - 1];
    const double T = CURRENT_TEMPERATURE;
    const double x = g.eps_k / T;
    const double y = 0.01 * T / g.eps_k;
    // Converts sigma^3 from cubic angstroms per molecule to cm3/mol. For H2O, 0.6022 * 2.844^3 =
    // 13.85, so V = 12.4 gives a reduced volume of about 0.895.
    const double b = 0.6022 * g.sigma * g.sigma * g.sigma;
    const double v = V / b;
    const double w = 1.0 / v;
    // The equation is written around alpha = 12.75, the H2O value: there d = 0 and the whole
    // correction drops out. S2, at 12.69, gets a small negative d.
    const double d = g.alpha - 12.75;

    const double B1 = c[1] * x + c[2] + (c[15] * y + c[3]) * y;
    const double B2 = c[4] * x + c[5] + (c[16] * y + c[6]) * y;
    const double B3 = c[7] * x + c[8] + (c[17] * y + c[9]) * y;
    const double B4 = 0.1 * c[28] + c[29] * y;
    // B5 already contains one factor w, unlike B2; the 0.5 and 1/3 weights in the Helmholtz branch
    // depend on that.
    const double B5 = (c[18] * x + c[19] + (c[21] * y + c[20]) * y) * w;
    const double B6 = 0.1 * c[10] + c[22] * x + c[11] * y;
    const double B7 = 0.1 * c[12] + c[23] * x + c[13] * y;

    const double Lv = guarded_log(v);
    const double u = v - B4;
    // This is v^(-c14), formed from the logarithm that mode 2 needs as well.
    const double E = std::exp(-c[14] * Lv);

    if (mode == 1) {
        // Dividing by b turns the reduced result into mol/cm3, so multiplying it by a volume in
        // cm3/mol gives the dimensionless PV/RT.
        return (d * (B6 + 0.1 * (c[24] * v + c[25] * w) + (B7 + 0.1 * (c[26] * v + c[27] * w)) * d) + 1.0) *
               (w * w * (B2 + B5) + B1 / u + B3 * E) / b;
    }
    const double Lu = guarded_log(u);
    // Term-by-term integral over v of the mode 1 expression, using the SET_A coefficients. For
    // example B1/u becomes B1 ln u, B2 w^2 becomes -B2 w, and B5 w^2, which falls as w^3, becomes
    // -0.5 B5 w. A change to the form of one branch needs the matching change in the other.
    return ((B6 + B7 * d) * d + 1.0) * (B1 * Lu - (0.5 * B5 + B2) * w + B3 * E * v / (1.0 - c[14])) +
           0.1 * d *
               ((c[26] * d + c[24]) * (B1 * v - B5 + B2 * Lv + B4 * B1 * Lu + B3 * E * v * v / (2.0 - c[14])) +
                (c[27] * d + c[25]) * ((B1 * Lu - B1 * Lv) / B4 - w * w * (0.5 * B2 + B5 / 3.0) - B3 * E / c[14]));
}

double SOLVE_GAS_VOLUME(int32_t k, double P, double V0) {
    // CURRENT_RT must belong to the same temperature as CURRENT_TEMPERATURE, which the equation
    // reads on its own.
    const double target = P / (10.0 * CURRENT_RT);
    double V = V0;
    relative_step step(1.0, 8.0);
    for (int n = 0; n < 100; ++n) {
        const double h = 1e-4 * V;
        const double F = GAS_EOS_TERMS(1, k, V);
        const double diff = GAS_EOS_TERMS(1, k, V + h) - GAS_EOS_TERMS(1, k, V - h);
        // Newton step towards F(V) = target (F falls with V); a zero central
        // difference gives a zero step.
        const double raw = (diff != 0.0) ? 2.0 * h * (target - F) / (diff * V) : 0.0;
        // The step is relative, so it scales the volume. The convergence test below looks at the
        // unlimited step, so a step cut down by the limiter cannot pass for convergence. After 100
        // rounds the last volume is returned without any signal.
        V *= 1.0 + step.limit(raw);
        if (std::fabs(raw) <= 1e-12) break;
    }
    return V;
}

void EXTEND_GAS_TO_PRESSURE(int32_t k) {
    const double P = CURRENT_PRESSURE;
    const double Vh = SOLVE_GAS_VOLUME(k, 5000.0, 20.0);
    // The integral of V dP/RT equals the change of V F - A, with F from mode 1 and A from mode 2.
    // This line removes the value at 5000 bar and the later addition puts in the value at P. Both
    // add to the low-pressure fugacity, so that must be set first, and a second call would add the
    // step again.
    GAS_LN_FUGACITY(k) += GAS_EOS_TERMS(2, k, Vh) - Vh * GAS_EOS_TERMS(1, k, Vh);
    const double V0 = (EVAL_PRESSURE <= 50000.0) ? EXP6[k - 1].v_low : EXP6[k - 1].v_high;
    const double Vp = SOLVE_GAS_VOLUME(k, P, V0);
    GAS_LN_FUGACITY(k) += Vp * GAS_EOS_TERMS(1, k, Vp) - GAS_EOS_TERMS(2, k, Vp);
    // Replaces the low-pressure volume term. Vp goes from cm3 to litres per mole before the
    // division by RT.
    GAS_VOLUME_TERM(k) = 0.001 * Vp / CURRENT_RT;
}

void EVALUATE_REAL_GAS_MODEL(int32_t phase) {
    // Find the named gases among the phase's basic constituents.
    GAS_SPECIES_INDEX.fill(0);
    const int32_t first = PHASE_FIRST(phase), last = PHASE_LAST_BASIC(phase);
    for (int32_t i = first; i <= last; ++i) {
        const std::string_view name = SPECIES_NAMES(i).view().substr(0, 28);
        for (int k = 1; k <= NUM_NAMED_GASES; ++k) {
            const std::string_view want = GAS_NAMES[k - 1];
            // The name must match and be followed by blanks only: " CO" is a prefix of " CO2", but
            // the trailing 2 rejects it. If two constituents carry the same name, the later one is
            // kept.
            if (name.substr(0, want.size()) == want &&
                name.find_first_not_of(' ', want.size()) == std::string_view::npos) {
                GAS_SPECIES_INDEX(k) = i;
            }
        }
        GAS_SPECIES_VOLUME_TERM(i) = 0.0;
    }

    // Pure gases: up to 4999 bar directly, beyond that from 4999 bar and then
    // along the high-pressure equation.
    if (EVAL_PRESSURE < 4999.0 || EVAL_TEMPERATURE < 400.0) {
        COMPUTE_WATER_SATURATION();
    } else {
        const double eval_p = EVAL_PRESSURE, current_p = CURRENT_PRESSURE;
        EVAL_PRESSURE = 4999.0;
        CURRENT_PRESSURE = std::min(current_p, 4999.0);
        COMPUTE_WATER_SATURATION();
        // Both pressures must be back before the extension loop, because EXTEND_GAS_TO_PRESSURE
        // reads them for its target and its start volumes.
        EVAL_PRESSURE = eval_p;
        CURRENT_PRESSURE = current_p;
        // ln P of the state, not of the 4999-bar stage, for the other species.
        GIBBS_T_FUNCTIONS(1) = std::log(current_p);
        for (int k = 1; k <= NUM_NAMED_GASES; ++k) {
            if (present(k)) EXTEND_GAS_TO_PRESSURE(k);
        }
    }

    // Pair coefficients from the pure-gas volumes and the molecular constants.
    // The molecular diameter comes from this evaluation's volume term alone:
    // a gas that is absent from the phase, or whose volume term is not
    // positive, has diameter 0, so the coefficients never depend on which
    // phases or states were evaluated before.
    const double T = CURRENT_TEMPERATURE;
    const double RT = CURRENT_RT;
    double core[NUM_NAMED_GASES + 1];
    double own[NUM_NAMED_GASES + 1];
    double diameter[NUM_NAMED_GASES + 1];
    for (int k = 1; k <= NUM_NAMED_GASES; ++k) {
        const molecular_gas& m = MOLECULAR[k - 1];
        if (present(k)) GAS_SPECIES_VOLUME_TERM(GAS_SPECIES_INDEX(k)) = GAS_VOLUME_TERM(k);
        const double e = present(k) ? GAS_VOLUME_TERM(k) : 0.0;
        core[k] = (k < NUM_NAMED_GASES) ? m.s * m.f / (m.f + 1.0) : ARGON_CORE;
        // RT e recovers the molar volume, and the cube root turns it into a length comparable with
        // m.s. A volume of 12.4 cm3/mol gives RT e = 0.0124 and a diameter of about 3.40.
        diameter[k] = (e > 0.0) ? 2e8 * std::cbrt(21000.0 * RT * e / 5.2994843352e25) : 0.0;
        const double D = diameter[k];
        double U = 0.0;
        if (e > 0.0) U += m.mu * m.mu * std::pow(m.s / D, 3);
        if (D != core[k]) {
            const double F = std::pow((m.s - core[k]) / (D - core[k]), 6);
            // Attraction minus repulsion in units of E: F = 0.5 gives the maximum of 1, F = 1
            // gives 0, and F = 2 gives -8. The test above avoids a division by zero at D = core.
            U += 4.0 * F * (1.0 - F);
        }
        own[k] = -m.E * U;
    }
    for (int k = 1; k <= NUM_NAMED_GASES; ++k) {
        const molecular_gas& mk = MOLECULAR[k - 1];
        for (int j = k + 1; j <= NUM_NAMED_GASES; ++j) {
            const molecular_gas& mj = MOLECULAR[j - 1];
            // Shrinks the pair distance for the dipole of k acting on the polarizability of j; it
            // is 1 when mk.mu is 0. Only the lower-numbered gas supplies the dipole, so the table
            // order affects the values.
            const double Lkj = std::pow(1.0 + mj.pol * mk.mu * std::sqrt(mk.E / mj.E) / (4.0 * mj.s * mj.s * mj.s),
                                        -1.0 / 6.0);
            const double C = diameter[j] + diameter[k];
            const double A = std::sqrt(mj.E * mk.E);
            const double Bkj = (mj.s + mk.s) * Lkj;
            // N is the mean like-pair energy minus the unlike-pair energy, built up in the next
            // steps. Sums of diameters, sizes and cores serve in place of means because the factor
            // 2 cancels in every ratio. Two gases with equal data and Lkj = 1 would give N = 0.
            double N = 0.5 * (own[j] + own[k]);
            if (C != 0.0) N += mk.mu * A * mj.mu * std::pow(Bkj / C, 3);
            const double gsum = core[j] + core[k];
            if (C != gsum) {
                const double G = std::pow((Bkj - gsum) / (C - gsum), 6);
                N += 4.0 * A * G * (1.0 - G);
            }
            // The matrix is symmetric; its diagonal is not written here, and the mixing sum never
            // reads it.
            GAS_PAIR_COEFF(k, j) = -N / T;
            GAS_PAIR_COEFF(j, k) = -N / T;
        }
    }
}

void COMPUTE_GAS_MIXING_POTENTIALS() {
    auto fraction = [](int k) { return present(k) ? MOLE_FRACTION(GAS_SPECIES_INDEX(k)) : 0.0; };
    for (int i = 1; i <= NUM_NAMED_GASES; ++i) {
        const double xi = fraction(i);
        // Absent gases and zero fractions are skipped, which leaves their CHEMICAL_POTENTIAL
        // untouched and keeps the divisions by X away from zero.
        if (!(xi > 0.0)) continue;
        const double Vi = GAS_VOLUME_TERM(i);
        double S = 0.0;
        for (int j = 1; j <= NUM_NAMED_GASES; ++j) {
            if (j == i) continue;
            const double xj = fraction(j);
            if (!(xj > 0.0)) continue;
            const double Vj = GAS_VOLUME_TERM(j);
            const double phi = Vi / (Vj + Vi);
            const double X = xi + xj;
            const double y = phi * xi / X;
            double z = (1.0 - xi / X) - phi + y;
            // z becomes the volume fraction of j within the pair, xj Vj/(xi Vi + xj Vj), while y
            // stays unscaled for the next line. With xi = 0.25, xj = 0.75 and equal volumes, y =
            // 0.125 and z goes from 0.375 to 0.75.
            z = z / (z + y);
            S += GAS_PAIR_COEFF(i, j) * X * z * (phi * z - X * y + y);
            // Starting at j + 1 counts each pair without i once. Gas i only dilutes such a pair,
            // whose energy varies as the square of its share X2, hence the subtraction.
            for (int l = j + 1; l <= NUM_NAMED_GASES; ++l) {
                if (l == i) continue;
                const double xl = fraction(l);
                if (!(xl > 0.0)) continue;
                const double phi2 = Vj / (GAS_VOLUME_TERM(l) + Vj);
                const double X2 = xl + xj;
                const double y2 = phi2 * xj / X2;
                const double z2 = (1.0 - xj / X2) - phi2 + y2;
                S -= GAS_PAIR_COEFF(j, l) * X2 * X2 * y2 * z2 / (y2 + z2);
            }
        }
        // Assigns rather than adds, so the caller's G0 and ln x terms have to come after this
        // call.
        CHEMICAL_POTENTIAL(GAS_SPECIES_INDEX(i)) = S + GAS_LN_FUGACITY(i);
    }
}

}  // namespace thermocore
