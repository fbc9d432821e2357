// Standard-state evaluation on small systems set up directly in the data
// area: range polynomial and term lists, H/S/Cp against numerical
// derivatives of G, pressure terms, gas, electron and activity terms, and the
// model parameters that rewrite STANDARD_G in place.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "engine_state.hpp"
#include "datafile/gibbs_data.hpp"
#include "properties/standard_state.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

constexpr double R = 8.31451;

struct Range {
    double tmax;
    std::array<double, 6> c;                        // A..F in standard order
    std::vector<std::pair<double, double>> extra;  // coefficient, exponent
};

// Wipes the parts of the data area these tests use and sets a standard
// term list.
void reset_area() {
    int32_t err = 0;
    TQAHS(&err);
    GAS_CONSTANT = R;
    GIBBS_TERM_COUNT = 6;
    for (int j = 1; j <= 6; ++j) GIBBS_TERM_LIST(j) = j;
    EXCESS_COEFF_COUNT = 0;
    NUM_SOLUTION_PHASES = 0;
    NUM_GAS_CONSTITUENTS = 0;
    ELECTRON_SPECIES = 0;
    ACTIVITY_TERM_COUNT = 0;
    EXTRA_VOLUME_COUNT = 0;
    for (int i = 1; i <= 40; ++i) {
        SPECIES_PHASE(i) = 0;
        CP_RANGE_COUNT(i) = 0;
        MAGNETIC_FLAG(i) = 1;
        VOLUME_TERM_COUNT(i) = 1;
        MOLAR_VOLUME(i) = 0.0;
        SPECIES_TYPE_CODE(i) = 1;
        CONSTITUENT_DATA(i, 1) = CONSTITUENT_DATA(i, 2) = 0.0;
        CONSTITUENT_CHARGE(i) = 0.0;
        STANDARD_G(i) = 0.0;
        for (int k = 1; k <= 10; ++k) VOLUME_DATA(i, k) = 0.0;
    }
    for (int p = 1; p <= 6; ++p) {
        MODEL_CODE(p) = " IDMX ";
        for (int c = 1; c <= 5; ++c) PHASE_FLAGS(p, c) = 0;
        EXCESS_FIRST(p) = 1;
        EXCESS_LAST(p) = 0;
        AVERAGING_FLAG(p) = 0;
    }
    CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
}

// Gives species i the ranges, starting at flat range f.
void set_ranges(int32_t i, int32_t f, const std::vector<Range>& ranges) {
    CP_RANGE_FIRST(i) = f;
    CP_RANGE_COUNT(i) = static_cast<int32_t>(ranges.size());
    for (const Range& r : ranges) {
        RANGE_TMAX(f) = r.tmax;
        for (int j = 1; j <= 6; ++j) GIBBS_COEFFS(f, j) = r.c[j - 1];
        for (int m = 1; m <= 6; ++m) {
            GIBBS_COEFFS(f, 6 + m) = 0.0;
            EXTRA_EXPONENT(f, m) = 0.0;
        }
        EXTRA_TERM_COUNT(f) = static_cast<int32_t>(r.extra.size());
        for (size_t m = 0; m < r.extra.size(); ++m) {
            GIBBS_COEFFS(f, 7 + static_cast<int>(m)) = r.extra[m].first;
            EXTRA_EXPONENT(f, 1 + static_cast<int>(m)) = r.extra[m].second;
        }
        ++f;
    }
}

void set_state(double T, double P) {
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
    CURRENT_PRESSURE = EVAL_PRESSURE = P;
}

bool log_exponent(double q) { return q == 0.0 || q == 99.0; }

// The range used at T: the first whose upper limit is >= T, else the last.
const Range& range_at(const std::vector<Range>& rs, double T) {
    for (const Range& r : rs)
        if (T <= r.tmax) return r;
    return rs.back();
}

// G (J/mol) of the standard-order polynomial and its first two derivatives.
void polynomial(const Range& r, double T, double& G, double& dG, double& d2G) {
    const auto& c = r.c;
    const double lnT = std::log(T);
    G = c[0] + c[1] * T + c[2] * T * lnT + c[3] * T * T + c[4] * T * T * T + c[5] / T;
    dG = c[1] + c[2] * (lnT + 1.0) + 2.0 * c[3] * T + 3.0 * c[4] * T * T - c[5] / (T * T);
    d2G = c[2] / T + 2.0 * c[3] + 6.0 * c[4] * T + 2.0 * c[5] / (T * T * T);
    for (auto [g, q] : r.extra) {
        if (g == 0.0) continue;
        if (log_exponent(q)) {
            G += g * lnT;
            dG += g / T;
            d2G -= g / (T * T);
        } else {
            G += g * std::pow(T, q);
            dG += g * q * std::pow(T, q - 1.0);
            d2G += g * q * (q - 1.0) * std::pow(T, q - 2.0);
        }
    }
}

// A pure stoichiometric species 1 in pseudo phase 2, evaluated alone.
void one_pure_species() {
    NUM_SOLUTION_PHASES = 1;
    PHASE_FIRST(1) = 1;
    PHASE_LAST(1) = 0;
    PHASE_LAST_BASIC(1) = 0;
    PHASE_END(1) = 0;
    PHASE_FIRST(2) = PHASE_LAST(2) = PHASE_LAST_BASIC(2) = PHASE_END(2) = 1;
    FIRST_PURE_SPECIES = 1;
    NUM_SPECIES = 1;
    SPECIES_PHASE(1) = 2;
}

double g_over_rt(int32_t i, double T, double P = 1.0) {
    set_state(T, P);
    EVALUATE_STANDARD_PROPERTIES(0, i, i);
    return STANDARD_G(i);
}

const std::vector<Range> kRanges = {
    {700.0, {-8000.0, 130.0, -24.4, -1.9e-3, -8.8e-7, 74000.0}, {{-1.2e28, -9.0}}},
    {1500.0, {-11000.0, 200.0, -34.3, 1e-4, 0.0, 0.0}, {{400.0, 99.0}, {0.0, 7.0}}},
    {6000.0, {-12000.0, 215.0, -36.0, 0.0, 0.0, 0.0}, {{-30.0, 0.0}, {2.5e-3, 0.5}}},
};

}  // namespace

// The polynomial of the range in use, T exactly at a limit belonging to the
// lower range and T above the last limit extrapolating the last one.
TEST(StandardStateRange, PolynomialAndRangeChoice) {
    reset_area();
    one_pure_species();
    set_ranges(1, 5, kRanges);
    for (double T : {298.15, 700.0, 700.001, 1000.0, 1500.0, 1500.5, 6000.0, 7000.0}) {
        double G, dG, d2G;
        polynomial(range_at(kRanges, T), T, G, dG, d2G);
        EXPECT_NEAR(g_over_rt(1, T) * R * T, G, 1e-9 * std::fabs(G)) << "T = " << T;
    }
}

// Term lists: a permuted list, one holding the pressure functions 7 and 8
// and one holding 0 (0.1/RT) give the G of the equivalent standard row.
TEST(StandardStateRange, TermListsAgreeWithStandardOrder) {
    const std::array<double, 6> std_row = {-8000.0, 130.0, -24.4, -1.9e-3, -8.8e-7, 74000.0};
    struct Case {
        const char* name;
        std::vector<int32_t> list;
        std::array<double, 6> row;  // columns as the list reads them
        std::array<double, 6> equivalent;
        double P;
    };
    const double v = 0.35, w = -2e-5, a0 = -80000.0;
    auto with_pressure = [&](double P) {
        std::array<double, 6> e = std_row;
        e[0] += v * P + w * P * P;
        e[4] = e[5] = 0.0;
        return e;
    };
    std::array<double, 6> with_tenth = std_row;
    with_tenth[0] = 0.1 * a0;
    const std::vector<Case> cases = {
        {"permuted", {3, 1, 2, 6, 4, 5}, {-24.4, -8000.0, 130.0, 74000.0, -1.9e-3, -8.8e-7}, std_row, 1.0},
        {"pressure functions, 1 bar", {1, 2, 3, 4, 7, 8}, {-8000.0, 130.0, -24.4, -1.9e-3, v, w},
         with_pressure(1.0), 1.0},
        {"pressure functions, 2500 bar", {1, 2, 3, 4, 7, 8}, {-8000.0, 130.0, -24.4, -1.9e-3, v, w},
         with_pressure(2500.0), 2500.0},
        {"tenth of RT", {0, 2, 3, 4, 5, 6}, {a0, 130.0, -24.4, -1.9e-3, -8.8e-7, 74000.0}, with_tenth, 1.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (double T : {400.0, 1200.0}) {
            reset_area();
            one_pure_species();
            set_ranges(1, 1, {{6000.0, c.equivalent, {}}});
            const double expected = g_over_rt(1, T, c.P);

            GIBBS_TERM_COUNT = static_cast<int32_t>(c.list.size());
            for (size_t j = 0; j < c.list.size(); ++j) GIBBS_TERM_LIST(1 + static_cast<int>(j)) = c.list[j];
            set_ranges(1, 1, {{6000.0, c.row, {}}});
            EXPECT_NEAR(g_over_rt(1, T, c.P), expected, 1e-12 * std::fabs(expected)) << "T = " << T;
        }
    }
    // A permuted row put into standard order at load gives the same value.
    reset_area();
    one_pure_species();
    const int32_t list[7] = {0, 3, 1, 2, 6, 4, 5};
    set_ranges(1, 1, {{6000.0, {-24.4, -8000.0, 130.0, 74000.0, -1.9e-3, -8.8e-7}, {}}});
    ASSERT_TRUE(normalise_gibbs_row(1, 6, list));
    set_ranges(2, 2, {{6000.0, std_row, {}}});
    SPECIES_PHASE(2) = 2;
    PHASE_LAST(2) = PHASE_END(2) = PHASE_LAST_BASIC(2) = NUM_SPECIES = 2;
    set_state(900.0, 1.0);
    EVALUATE_STANDARD_PROPERTIES(0, 1, 2);
    EXPECT_NEAR(STANDARD_G(1), STANDARD_G(2), 1e-12 * std::fabs(STANDARD_G(2)));
}

// Extra terms: exponent 0 or 99 is ln T, a zero coefficient adds nothing
// whatever its exponent.
TEST(StandardStateRange, ExtraTerms) {
    struct Case {
        double g, q, expected_over_rt_times_rt;  // at T = 800
    };
    const double T = 800.0;
    const std::vector<Case> cases = {
        {3.0, 0.0, 3.0 * std::log(T)},
        {3.0, 99.0, 3.0 * std::log(T)},
        {0.0, 7.0, 0.0},
        {2.0, 0.5, 2.0 * std::sqrt(T)},
        {-1e28, -9.0, -1e28 * std::pow(T, -9.0)},
    };
    for (const Case& c : cases) {
        reset_area();
        one_pure_species();
        set_ranges(1, 1, {{6000.0, {0, 0, 0, 0, 0, 0}, {{c.g, c.q}}}});
        EXPECT_NEAR(g_over_rt(1, T) * R * T, c.expected_over_rt_times_rt, 1e-12 * (1.0 + std::fabs(c.expected_over_rt_times_rt)))
            << "exponent " << c.q;
    }
}

// H, S and Cp of a magnetic pure species: the numerical temperature
// derivatives of the evaluated G agree with the data's polynomial plus the
// magnetic H, S, Cp that the species mode returns, on both sides of each
// range limit and of the Curie temperature.
TEST(StandardStateRange, EnthalpyEntropyHeatCapacityFollowG) {
    reset_area();
    one_pure_species();
    set_ranges(1, 5, kRanges);
    MAGNETIC_FLAG(1) = 2;
    CONSTITUENT_DATA(1, 1) = 1043.0;
    CONSTITUENT_DATA(1, 2) = 2.22;
    MAGNETIC_STRUCTURE(1, 1) = 0.4;
    MAGNETIC_STRUCTURE(1, 2) = 1.0;
    const double h = 1e-3;
    for (double T : {400.0, 699.0, 701.0, 1040.0, 1046.0, 1499.0, 1501.0, 2500.0}) {
        SCOPED_TRACE(T);
        const double g0 = g_over_rt(1, T) * R * T;
        const double gp = g_over_rt(1, T + h) * R * (T + h);
        const double gm = g_over_rt(1, T - h) * R * (T - h);
        const double S_num = -(gp - gm) / (2 * h);
        const double H_num = g0 + T * S_num;
        // The second difference needs a wider step against rounding.
        const double hc = 0.05;
        const double gpc = g_over_rt(1, T + hc) * R * (T + hc);
        const double gmc = g_over_rt(1, T - hc) * R * (T - hc);
        const double Cp_num = -T * (gpc - 2 * g0 + gmc) / (hc * hc);

        double G, dG, d2G;
        polynomial(range_at(kRanges, T), T, G, dG, d2G);
        set_state(T, 1.0);
        GAS_CONSTANT = R;
        CURRENT_RT = R * T;
        ADD_MAGNETIC_CONTRIBUTION(2, -1);
        const double RT = R * T;
        EXPECT_NEAR(g0, G + RT * PHASE_PROPERTY_WORK(4), 1e-9 * std::fabs(g0));
        EXPECT_NEAR(S_num, -dG + RT * PHASE_PROPERTY_WORK(3), 1e-5 * (1.0 + std::fabs(S_num)));
        EXPECT_NEAR(H_num, G - T * dG + RT * PHASE_PROPERTY_WORK(2), 1e-6 * std::fabs(H_num));
        EXPECT_NEAR(Cp_num, -T * d2G + RT * PHASE_PROPERTY_WORK(1), 1e-4 * std::fabs(Cp_num));
    }
}

namespace {

// A small system: gas phase 1 (species 1, 2), solution phase 2 (species
// 3..5), stoichiometric species 6..9 in pseudo phase 3.
void small_system() {
    reset_area();
    NUM_SOLUTION_PHASES = 2;
    NUM_GAS_CONSTITUENTS = 2;
    FIRST_PURE_SPECIES = 6;
    NUM_SPECIES = 9;
    const int first[3] = {1, 3, 6}, last[3] = {2, 5, 9};
    for (int p = 1; p <= 3; ++p) {
        PHASE_FIRST(p) = first[p - 1];
        PHASE_LAST(p) = PHASE_LAST_BASIC(p) = PHASE_END(p) = last[p - 1];
        PHASE_OFFSET(p) = first[p - 1] - 1;
        for (int i = first[p - 1]; i <= last[p - 1]; ++i) SPECIES_PHASE(i) = p;
    }
    for (int i = 1; i <= 9; ++i)
        set_ranges(i, i, {{6000.0, {-1000.0 * i, 20.0 + i, -3.0 - 0.1 * i, 1e-4 * i, 0.0, 1000.0 * i}, {}}});
}

double poly_over_rt(int32_t i, double T) {
    double G, dG, d2G;
    polynomial({6000.0, {-1000.0 * i, 20.0 + i, -3.0 - 0.1 * i, 1e-4 * i, 0.0, 1000.0 * i}, {}}, T, G, dG, d2G);
    return G / (R * T);
}

}  // namespace

// Gas, pressure, electron and activity terms of a whole evaluation.
TEST(StandardStateTerms, GasPressureElectronActivity) {
    small_system();
    const double T = 1100.0, P = 30.0;
    VOLUME_TERM_COUNT(6) = 2;
    MOLAR_VOLUME(6) = 12.5;
    VOLUME_TERM_COUNT(7) = 2;  // no volume: no term
    ELECTRON_SPECIES = 8;
    ACTIVITY_TERM_COUNT = 1;
    ACTIVITY_TERM_SPECIES(1) = 4;
    ACTIVITY_TERM_A(4) = 230.0;
    ACTIVITY_TERM_B(4) = -0.7;
    set_state(T, P);
    EVALUATE_STANDARD_PROPERTIES(0, 1, 9);

    const double lnP = std::log(P), q = 0.1 / (R * T);
    EXPECT_NEAR(STANDARD_G(1), poly_over_rt(1, T) + lnP, 1e-12);
    EXPECT_NEAR(STANDARD_G(2), poly_over_rt(2, T) + lnP, 1e-12);
    EXPECT_NEAR(STANDARD_G(3), poly_over_rt(3, T), 1e-12);
    EXPECT_NEAR(STANDARD_G(4), poly_over_rt(4, T) + 230.0 / T - 0.7, 1e-12);
    EXPECT_NEAR(STANDARD_G(6), poly_over_rt(6, T) + q * 12.5 * (P - 1.0), 1e-12);
    EXPECT_NEAR(STANDARD_G(7), poly_over_rt(7, T), 1e-12);
    EXPECT_NEAR(STANDARD_G(8), -0.5 * (lnP + poly_over_rt(8, T)), 1e-12);
    EXPECT_EQ(GIBBS_T_FUNCTIONS(1), lnP);
    EXPECT_EQ(CURRENT_RT, R * T);

    // A range that leaves out the electron and the activity species leaves
    // them alone; at P <= 0 ln P counts as 0.
    STANDARD_G(8) = 123.0;
    set_state(T, 0.0);
    EVALUATE_STANDARD_PROPERTIES(0, 1, 3);
    EXPECT_EQ(STANDARD_G(8), 123.0);
    EXPECT_NEAR(STANDARD_G(1), poly_over_rt(1, T), 1e-12);
    EXPECT_EQ(GIBBS_T_FUNCTIONS(1), 0.0);
    set_state(T, 1e75);
    EVALUATE_STANDARD_PROPERTIES(0, 1, 1);
    EXPECT_EQ(GIBBS_T_FUNCTIONS(1), 172.693881974553);
}

// Molar-volume forms: the thermal part without compressibility adds
// V1 P - Vq (not 0 at 1 bar); the compressible forms have d(G/RT)/dP equal
// to the volume that solves their equation of state; extra volume records
// add further contributions without changing the species' own data.
TEST(StandardStateTerms, MolarVolumeForms) {
    const double T = 900.0;
    const double V0 = 10.0, a1 = 3e-5, a2 = 1e-8;
    auto setup = [&](int32_t type, double kappa, double k1) {
        small_system();
        SPECIES_TYPE_CODE(6) = type;
        VOLUME_TERM_COUNT(6) = 3;
        MOLAR_VOLUME(6) = V0;
        VOLUME_DATA(6, 1) = a1;
        VOLUME_DATA(6, 2) = a2;
        VOLUME_DATA(6, 5) = kappa;
        VOLUME_DATA(6, 9) = k1;
    };
    const double q = 0.1 / (R * T);
    const double A = a1 * (T - 298.15) + a2 * (T * T - 298.15 * 298.15) / 2.0;
    const double V1 = q * V0 * std::exp(A);

    setup(1, 0.0, 0.0);
    const double g1 = g_over_rt(6, T, 1.0) - poly_over_rt(6, T);
    EXPECT_NEAR(g1, V1 - q * V0, 1e-15);

    // Birch-Murnaghan (type < 49) and Vinet (49 <= type < 73): pressure of
    // the equation of state at a volume, in G/RT-per-bar units.
    const double kappa = 0.8, K = 1e6 / kappa, K1 = 4.5;
    auto bm_pressure = [&](double v) {
        const double x = std::cbrt(V1 / v);
        return 1.5 * K * (std::pow(x, 7) - std::pow(x, 5)) * (1.0 + 0.75 * (K1 - 4.0) * (x * x - 1.0));
    };
    auto vinet_pressure = [&](double v) {
        const double x = std::cbrt(v / V1);
        return 3.0 * K * (1.0 - x) / (x * x) * std::exp(1.5 * (K1 - 1.0) * (1.0 - x));
    };
    struct Form {
        const char* name;
        int32_t type;
        std::function<double(double)> pressure;
    };
    for (const Form& f : {Form{"Birch-Murnaghan", 1, bm_pressure}, Form{"Vinet", 49, vinet_pressure}}) {
        SCOPED_TRACE(f.name);
        setup(f.type, kappa, K1);
        for (double P : {1.0, 2e4, 8e4}) {
            const double h = 1e-3 * P;
            const double dGdP = (g_over_rt(6, T, P + h) - g_over_rt(6, T, P - h)) / (2 * h);
            double lo = 0.3 * V1, hi = 1.2 * V1;  // pressure falls with volume
            for (int it = 0; it < 200; ++it) {
                const double mid = 0.5 * (lo + hi);
                (f.pressure(mid) > P ? lo : hi) = mid;
            }
            EXPECT_NEAR(dGdP, 0.5 * (lo + hi), 1e-6 * V1) << "P = " << P;
        }
    }

    // Two extra volume records for species 6: each adds the same form again.
    setup(1, 0.0, 0.0);
    EXTRA_VOLUME_COUNT = 3;
    EXTRA_VOLUME_SPECIES(1) = 6;
    EXTRA_VOLUME_SPECIES(2) = 7;
    EXTRA_VOLUME_SPECIES(3) = 6;
    for (int e = 1; e <= 3; ++e) {
        EXTRA_VOLUME_VALUE(e) = 2.0 * e;
        for (int k = 1; k <= 11; ++k) EXTRA_VOLUME_COEFFS(e, k) = 0.0;
    }
    const double P = 500.0;
    const double g = g_over_rt(6, T, P) - poly_over_rt(6, T);
    auto plain = [&](double v0) { return q * v0 * std::exp(A) * P - q * v0; };
    const double extra = q * 2.0 * P - q * 2.0 + q * 6.0 * P - q * 6.0;  // no thermal part
    EXPECT_NEAR(g, plain(V0) + extra, 1e-12);
    EXPECT_EQ(MOLAR_VOLUME(6), V0);
    EXPECT_EQ(VOLUME_DATA(6, 1), a1);
}
