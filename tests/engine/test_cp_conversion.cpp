// Heat-capacity data converted to Gibbs-energy ranges, and back.
//
// The conversion is checked from the outside: the Gibbs energy of each
// resulting range is evaluated here, S, H and Cp are taken from it by
// numerical differentiation, and they are compared with H298, S298, the
// transformation enthalpies and the input Cp polynomial integrated
// numerically along the ranges.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "engine_state.hpp"
#include "datafile/extra_terms.hpp"
#include "datafile/gibbs_data.hpp"

using namespace thermocore;

namespace {

constexpr double T0 = 298.15;
constexpr int32_t SPECIES = 3;
constexpr int32_t FIRST = 11;  // flat index of the species' first range

struct Extra {
    double e;  // heat-capacity coefficient
    double q;  // stored exponent: the term is e T^(q-1), e/T for q = 0 or 99
};

struct CpRange {
    double tmax, a, b, c, d;
    std::vector<Extra> extras;
    double dh = 0.0;  // transformation enthalpy at tmax
};

struct CpCase {
    std::string name;
    double h298, s298;
    std::vector<CpRange> ranges;
};

bool log_exponent(double q) { return q == 0.0 || q == 99.0; }

double cp_of(const CpRange& r, double t) {
    double cp = r.a + r.b * t + r.c * t * t + r.d / (t * t);
    for (const Extra& x : r.extras) cp += log_exponent(x.q) ? x.e / t : x.e * std::pow(t, x.q - 1.0);
    return cp;
}

// Composite Simpson rule over [lo, hi] (hi may lie below lo).
template <class F>
double simpson(F f, double lo, double hi) {
    const int n = 4000;
    const double h = (hi - lo) / n;
    double sum = f(lo) + f(hi);
    for (int i = 1; i < n; ++i) sum += (i % 2 ? 4.0 : 2.0) * f(lo + i * h);
    return sum * h / 3.0;
}

// H and S that range k (0-based) must give at t: H298 and S298 at 298.15 in
// the reference range, carried along the ranges by integrating Cp and Cp/T
// and adding each transformation crossed.
std::pair<double, double> expected_hs(const CpCase& cs, int k, double t) {
    const int n = static_cast<int>(cs.ranges.size());
    int ref = 0;
    while (ref < n && !(cs.ranges[ref].tmax > T0)) ++ref;
    if (ref == n) ref = 0;
    double h = cs.h298, s = cs.s298, from = T0;
    auto walk = [&](int r, double to) {
        const CpRange& rg = cs.ranges[r];
        h += simpson([&](double x) { return cp_of(rg, x); }, from, to);
        s += simpson([&](double x) { return cp_of(rg, x) / x; }, from, to);
        from = to;
    };
    for (int r = ref; r < k; ++r) {  // upward
        walk(r, cs.ranges[r].tmax);
        h += cs.ranges[r].dh;
        s += cs.ranges[r].dh / from;
    }
    for (int r = ref; r > k; --r) {  // downward
        walk(r, cs.ranges[r - 1].tmax);
        h -= cs.ranges[r - 1].dh;
        s -= cs.ranges[r - 1].dh / from;
    }
    walk(k, t);
    return {h, s};
}

// G of flat range f at t, coefficients in standard order.
double gibbs(int32_t f, double t) {
    double g = GIBBS_COEFFS(f, 1) + GIBBS_COEFFS(f, 2) * t + GIBBS_COEFFS(f, 3) * t * std::log(t) +
               GIBBS_COEFFS(f, 4) * t * t + GIBBS_COEFFS(f, 5) * t * t * t + GIBBS_COEFFS(f, 6) / t;
    for (int m = 1; m <= EXTRA_TERM_COUNT(f); ++m) {
        const double c = GIBBS_COEFFS(f, 6 + m), q = EXTRA_EXPONENT(f, m);
        g += log_exponent(q) ? c * std::log(t) : c * std::pow(t, q);
    }
    return g;
}

struct Props {
    double h, s, cp;
};

Props props(int32_t f, double t) {
    const double hs = 1e-3, hc = 0.05;
    const double s = -(gibbs(f, t + hs) - gibbs(f, t - hs)) / (2 * hs);
    const double g2 = (gibbs(f, t + hc) - 2 * gibbs(f, t) + gibbs(f, t - hc)) / (hc * hc);
    return {gibbs(f, t) + t * s, s, -t * g2};
}

class GibbsRanges : public ::testing::Test {
protected:
    void SetUp() override {
        for (int f = 1; f <= 60; ++f) {
            RANGE_TMAX(f) = 0.0;
            EXTRA_TERM_COUNT(f) = 0;
            for (int c = 1; c <= 12; ++c) GIBBS_COEFFS(f, c) = 0.0;
            for (int m = 1; m <= 6; ++m) EXTRA_EXPONENT(f, m) = 1.0;
        }
        CP_WORK.fill(0.0);
        TRANSITION_ENTHALPY.fill(0.0);
        H298 = S298 = 0.0;
    }

    // Puts a heat-capacity case into the scratch tables as a reader does.
    void load(const CpCase& cs) {
        CP_RANGE_FIRST(SPECIES) = FIRST;
        CP_RANGE_COUNT(SPECIES) = static_cast<int32_t>(cs.ranges.size());
        H298 = cs.h298;
        S298 = cs.s298;
        for (size_t i = 0; i < cs.ranges.size(); ++i) {
            const int k = static_cast<int>(i) + 1, f = FIRST + k - 1;
            const CpRange& r = cs.ranges[i];
            RANGE_TMAX(f) = r.tmax;
            CP_WORK(k, 1) = r.a;
            CP_WORK(k, 2) = r.b;
            CP_WORK(k, 3) = r.c;
            CP_WORK(k, 4) = r.d;
            EXTRA_TERM_COUNT(f) = static_cast<int32_t>(r.extras.size());
            for (size_t j = 0; j < r.extras.size(); ++j) {
                CP_WORK(k, 5 + static_cast<int>(j)) = r.extras[j].e;
                EXTRA_EXPONENT(f, 1 + static_cast<int>(j)) = r.extras[j].q;
            }
            TRANSITION_ENTHALPY(k) = i + 1 < cs.ranges.size() ? r.dh : 0.0;
        }
    }
};

const std::vector<CpCase>& cp_cases() {
    static const std::vector<CpCase> cases = {
        {"constant Cp", -1000.0, 50.0, {{2000.0, 30.0, 0, 0, 0, {}}}},
        {"polynomials with transitions",
         0.0,
         32.0,
         {{700.0, 24.0, 8e-3, -2e-6, -1.5e5, {}, 3000.0},
          {1200.0, 28.0, 4e-3, 0, 1e5, {}, 12000.0},
          {3000.0, 40.0, 0, 0, 0, {}}}},
        {"reference range second",
         -5000.0,
         40.0,
         {{250.0, 20.0, 0.02, 0, 0, {}, 500.0},
          {900.0, 25.0, 0.01, 0, -2e4, {}, 2000.0},
          {2500.0, 35.0, 0, 0, 0, {}}}},
        {"reference range third",
         1000.0,
         60.0,
         {{100.0, 10.0, 0.05, 0, 0, {}, 200.0},
          {200.0, 15.0, 0.03, 0, 0, {}, 350.0},
          {1000.0, 25.0, 0.004, 1e-6, 0, {}}}},
        {"only range below 298.15", 200.0, 20.0, {{200.0, 22.0, 0.03, 0, 0, {}}}},
        {"all ranges below 298.15",
         300.0,
         25.0,
         {{150.0, 18.0, 0.04, 0, 0, {}, 800.0}, {250.0, 24.0, 0.01, 0, 0, {}}}},
        {"extra power and log terms",
         -20000.0,
         45.0,
         {{1000.0, 20.0, 0, 0, 0, {{150.0, 0.0}, {1e-6, 3.0}, {-2.5, 1.5}}, 1000.0},
          {3000.0, 30.0, 2e-3, 0, 0, {{40.0, 99.0}, {5e5, -2.0}}}}},
        {"constant extra term", 0.0, 30.0, {{1500.0, 20.0, 0, 0, 0, {{5.0, 1.0}}}}},
    };
    return cases;
}

// Heat capacity, enthalpy and entropy of the converted ranges agree with the
// Cp input at the ends and inside of every range, at 298.15 and on both sides
// of every transformation.
TEST_F(GibbsRanges, ConvertedRangesReproduceCpHAndS) {
    for (const CpCase& cs : cp_cases()) {
        SCOPED_TRACE(cs.name);
        SetUp();
        load(cs);
        CONVERT_CP_TO_GIBBS(SPECIES, 1);
        const int n = static_cast<int>(cs.ranges.size());
        for (int k = 0; k < n; ++k) {
            const CpRange& r = cs.ranges[k];
            const double lo = k > 0 ? cs.ranges[k - 1].tmax : r.tmax / 2;
            std::vector<double> temps = {lo, (lo + r.tmax) / 2, r.tmax};
            if (k == 0 || (lo < T0 && T0 < r.tmax)) temps.push_back(T0);
            for (double t : temps) {
                SCOPED_TRACE("range " + std::to_string(k + 1) + " T " + std::to_string(t));
                const Props p = props(FIRST + k, t);
                const auto [h, s] = expected_hs(cs, k, t);
                EXPECT_NEAR(p.h, h, 2e-3 + 1e-9 * std::abs(h));
                EXPECT_NEAR(p.s, s, 1e-6);
                EXPECT_NEAR(p.cp, cp_of(r, t), 1e-3 + 1e-6 * std::abs(cp_of(r, t)));
            }
        }
    }
}

// Mode 2 gives back the heat-capacity data; mode 1 on them gives back the
// same coefficients.
TEST_F(GibbsRanges, ModeTwoInvertsModeOne) {
    for (const CpCase& cs : cp_cases()) {
        SCOPED_TRACE(cs.name);
        SetUp();
        load(cs);
        CONVERT_CP_TO_GIBBS(SPECIES, 1);
        const int n = static_cast<int>(cs.ranges.size());
        std::vector<double> coeffs;
        for (int f = FIRST; f < FIRST + n; ++f)
            for (int c = 1; c <= 12; ++c) coeffs.push_back(GIBBS_COEFFS(f, c));
        CP_WORK.fill(-7.0);
        TRANSITION_ENTHALPY.fill(-7.0);
        H298 = S298 = -7.0;

        CONVERT_CP_TO_GIBBS(SPECIES, 2);
        EXPECT_NEAR(H298, cs.h298, 1e-6);
        EXPECT_NEAR(S298, cs.s298, 1e-9);
        for (int k = 1; k <= n; ++k) {
            const CpRange& r = cs.ranges[k - 1];
            double a = r.a;  // a constant extra term is carried in a
            for (const Extra& x : r.extras)
                if (x.q == 1.0) a += x.e;
            EXPECT_NEAR(CP_WORK(k, 1), a, 1e-12);
            EXPECT_NEAR(CP_WORK(k, 2), r.b, 1e-15);
            EXPECT_NEAR(CP_WORK(k, 3), r.c, 1e-18);
            EXPECT_NEAR(CP_WORK(k, 4), r.d, 1e-9);
            for (size_t j = 0; j < r.extras.size(); ++j)
                EXPECT_NEAR(CP_WORK(k, 5 + static_cast<int>(j)), r.extras[j].q == 1.0 ? 0.0 : r.extras[j].e,
                            1e-9 * (1 + std::abs(r.extras[j].e)));
            if (k < n) {
                EXPECT_NEAR(TRANSITION_ENTHALPY(k), r.dh, 1e-6);
            }
        }

        CONVERT_CP_TO_GIBBS(SPECIES, 1);
        size_t i = 0;
        for (int f = FIRST; f < FIRST + n; ++f)
            for (int c = 1; c <= 12; ++c, ++i)
                EXPECT_NEAR(GIBBS_COEFFS(f, c), coeffs[i], 1e-7 * (1 + std::abs(coeffs[i]))) << "column " << c;
    }
}

TEST_F(GibbsRanges, ModeOneCoefficientForms) {
    load({"", 0.0, 0.0,
          {{2000.0, 30.0, 0, 0, 0, {{150.0, 0.0}, {12.0, 3.0}, {7.0, 99.0}, {0.0, 2.5}}}}});
    GIBBS_COEFFS(FIRST, 4) = GIBBS_COEFFS(FIRST, 10) = 9.0;  // stale values are cleared
    CONVERT_CP_TO_GIBBS(SPECIES, 1);
    EXPECT_EQ(GIBBS_COEFFS(FIRST, 3), -30.0);
    EXPECT_EQ(GIBBS_COEFFS(FIRST, 4), 0.0);
    EXPECT_EQ(GIBBS_COEFFS(FIRST, 5), 0.0);
    EXPECT_EQ(GIBBS_COEFFS(FIRST, 6), 0.0);
    EXPECT_EQ(GIBBS_COEFFS(FIRST, 7), 150.0);  // e/T: e lnT
    EXPECT_EQ(GIBBS_COEFFS(FIRST, 8), -2.0);   // e T^2: -e/6 T^3
    EXPECT_EQ(GIBBS_COEFFS(FIRST, 9), 7.0);
    EXPECT_EQ(GIBBS_COEFFS(FIRST, 10), 0.0);
    EXPECT_EQ(EXTRA_EXPONENT(FIRST, 1), 0.0);  // exponents stay as stored
    EXPECT_EQ(EXTRA_EXPONENT(FIRST, 2), 3.0);
}

// G = A + B T + C T lnT plus extra terms, read back as heat capacity, with
// the roundings of the reported values.
TEST_F(GibbsRanges, ModeTwoFormsAndRoundings) {
    CP_RANGE_FIRST(SPECIES) = FIRST;
    CP_RANGE_COUNT(SPECIES) = 3;
    const double c = -25.0;
    // Range 1: H(298.15) = A - C T0 = 0.0004, S(298.15) = -B - C (ln T0 + 1) = 5e-6.
    RANGE_TMAX(FIRST) = 500.0;
    GIBBS_COEFFS(FIRST, 1) = 0.0004 + c * T0;
    GIBBS_COEFFS(FIRST, 2) = -5e-6 - c * (std::log(T0) + 1.0);
    GIBBS_COEFFS(FIRST, 3) = c;
    EXTRA_TERM_COUNT(FIRST) = 3;
    GIBBS_COEFFS(FIRST, 7) = 0.0;
    EXTRA_EXPONENT(FIRST, 1) = 2.5;
    GIBBS_COEFFS(FIRST, 8) = 4.0;
    EXTRA_EXPONENT(FIRST, 2) = 99.0;
    GIBBS_COEFFS(FIRST, 9) = 2e-7;
    EXTRA_EXPONENT(FIRST, 3) = 3.0;
    // The extra terms change H at 298.15; put them back to zero there.
    const double h_extra = 4.0 * (std::log(T0) - 1.0) + 2e-7 * (1.0 - 3.0) * std::pow(T0, 3.0);
    const double s_extra = -4.0 / T0 - 3.0 * 2e-7 * T0 * T0;
    GIBBS_COEFFS(FIRST, 1) -= h_extra;
    GIBBS_COEFFS(FIRST, 2) += s_extra;
    // Ranges 2 and 3 repeat range 1 with H raised by 0.05 and then by 0.2.
    for (int f = FIRST + 1; f <= FIRST + 2; ++f) {
        RANGE_TMAX(f) = RANGE_TMAX(f - 1) + 500.0;
        EXTRA_TERM_COUNT(f) = 3;
        for (int col = 1; col <= 12; ++col) GIBBS_COEFFS(f, col) = GIBBS_COEFFS(FIRST, col);
        for (int m = 1; m <= 6; ++m) EXTRA_EXPONENT(f, m) = EXTRA_EXPONENT(FIRST, m);
    }
    GIBBS_COEFFS(FIRST + 1, 1) += 0.05;
    GIBBS_COEFFS(FIRST + 2, 1) += 0.25;

    CONVERT_CP_TO_GIBBS(SPECIES, 2);
    EXPECT_EQ(H298, 0.0);
    EXPECT_EQ(S298, 0.0);
    EXPECT_EQ(CP_WORK(1, 1), 25.0);
    EXPECT_EQ(CP_WORK(1, 2), 0.0);
    EXPECT_EQ(CP_WORK(1, 3), 0.0);
    EXPECT_EQ(CP_WORK(1, 4), 0.0);
    EXPECT_EQ(CP_WORK(1, 5), 0.0);                        // coefficient 0
    EXPECT_EQ(CP_WORK(1, 6), 4.0);                        // lnT: e = g
    EXPECT_NEAR(CP_WORK(1, 7), -2e-7 * 3.0 * 2.0, 1e-20);  // -g q (q-1)
    EXPECT_EQ(TRANSITION_ENTHALPY(1), 0.0);
    EXPECT_NEAR(TRANSITION_ENTHALPY(2), 0.2, 1e-9);
}

// A species whose H298 is not tiny keeps it; one of 0.002 is not rounded.
TEST_F(GibbsRanges, ModeTwoKeepsValuesAboveRounding) {
    load({"", 0.002, 3e-5, {{1000.0, 30.0, 0, 0, 0, {}}}});
    CONVERT_CP_TO_GIBBS(SPECIES, 1);
    H298 = S298 = 0.0;
    CONVERT_CP_TO_GIBBS(SPECIES, 2);
    EXPECT_NEAR(H298, 0.002, 1e-9);
    EXPECT_NEAR(S298, 3e-5, 1e-12);
}

// ---------------------------------------------------------------------------
// The heat-capacity row of a range and its two integrals.

struct GibbsRow {
    std::string name;
    double coeffs[6];
    std::vector<std::pair<double, double>> extras;  // Gibbs coefficient, exponent
};

class CpRow : public GibbsRanges {
protected:
    static constexpr int32_t F = 7, R = 4;
    void put(const GibbsRow& row) {
        for (int c = 1; c <= 12; ++c) GIBBS_COEFFS(F, c) = c <= 6 ? row.coeffs[c - 1] : 0.0;
        EXTRA_TERM_COUNT(F) = static_cast<int32_t>(row.extras.size());
        for (size_t j = 0; j < row.extras.size(); ++j) {
            GIBBS_COEFFS(F, 7 + static_cast<int>(j)) = row.extras[j].first;
            EXTRA_EXPONENT(F, 1 + static_cast<int>(j)) = row.extras[j].second;
        }
    }
    static double ih(double t) {
        set_integration_temperature(t);
        return CP_ENTHALPY_INTEGRAL(F, R);
    }
    static double is(double t) {
        set_integration_temperature(t);
        return CP_ENTROPY_INTEGRAL(F, R);
    }
};

// The row is -T d2G/dT2 of the range; the integrals are antiderivatives of
// Cp and Cp/T, with H = A + IH and S = a - B + IS.
TEST_F(CpRow, RowAndIntegralsMatchTheGibbsFunction) {
    const std::vector<GibbsRow> rows = {
        {"no extra terms", {-1e4, 150.0, -25.0, -3e-3, 2e-7, 8e4}, {}},
        {"power and log terms", {500.0, -20.0, -30.0, 0, 0, 0}, {{40.0, 0.0}, {-3.0, 0.5}, {1e3, -1.0}, {7.0, 99.0}}},
        {"zero coefficient of exponent 1", {0, 10.0, -20.0, 0, 0, 0}, {{0.0, 1.0}, {2e-9, 4.0}}},
    };
    for (const GibbsRow& row : rows) {
        SCOPED_TRACE(row.name);
        put(row);
        BUILD_CP_ROW(F, R);
        for (double t : {150.0, 298.15, 1000.0, 2500.0}) {
            SCOPED_TRACE(t);
            const Props p = props(F, t);
            double cp = CP_WORK(R, 1) + CP_WORK(R, 2) * t + CP_WORK(R, 3) * t * t + CP_WORK(R, 4) / (t * t);
            for (size_t j = 0; j < row.extras.size(); ++j) {
                const double e = row.extras[j].second, pk = CP_WORK(R, 5 + static_cast<int>(j));
                cp += log_exponent(e) ? pk / t : pk * std::pow(t, e - 1.0);
            }
            EXPECT_NEAR(cp, p.cp, 1e-3);
            EXPECT_NEAR(GIBBS_COEFFS(F, 1) + ih(t), p.h, 2e-3);
            EXPECT_NEAR(CP_WORK(R, 1) - GIBBS_COEFFS(F, 2) + is(t), p.s, 1e-6);
            const double dt = 1e-3;
            EXPECT_NEAR((ih(t + dt) - ih(t - dt)) / (2 * dt), cp, 1e-5 * (1 + std::abs(cp)));
            EXPECT_NEAR((is(t + dt) - is(t - dt)) / (2 * dt), cp / t, 1e-7);
        }
    }
}

TEST_F(CpRow, PlainAndLogarithmicTermsExactly) {
    put({"", {0, 0, -30.0, -0.01, -1e-6, -5e4}, {{0.0, 1.0}}});
    BUILD_CP_ROW(F, R);
    EXPECT_EQ(CP_WORK(R, 1), 30.0);
    EXPECT_EQ(CP_WORK(R, 2), 0.02);
    EXPECT_EQ(CP_WORK(R, 3), 6e-6);
    EXPECT_EQ(CP_WORK(R, 4), 1e5);
    const double t = 800.0;
    const double plain_h = 30.0 * t + (0.01 + 6e-6 * t / 3.0) * t * t - 1e5 / t;
    const double plain_s = 30.0 * std::log(t) + 0.02 * t + (6e-6 * t * t - 1e5 / (t * t)) / 2.0;
    EXPECT_DOUBLE_EQ(ih(t), plain_h);
    EXPECT_DOUBLE_EQ(is(t), plain_s);

    // One more term of exponent 99 (and one of 0): p (lnT - 1) and -p/T.
    for (double e : {99.0, 0.0}) {
        EXTRA_TERM_COUNT(F) = 2;
        GIBBS_COEFFS(F, 8) = 12.0;
        EXTRA_EXPONENT(F, 2) = e;
        BUILD_CP_ROW(F, R);
        EXPECT_EQ(CP_WORK(R, 5), 0.0);
        EXPECT_EQ(CP_WORK(R, 6), 12.0);
        EXPECT_DOUBLE_EQ(ih(t), plain_h + 12.0 * (std::log(t) - 1.0));
        EXPECT_DOUBLE_EQ(is(t), plain_s - 12.0 / t);
    }
}

// ---------------------------------------------------------------------------
// Ranges read under a term list other than 1..6.

// G through a term list of entries 1..6, as the evaluation reads a range.
double gibbs_through_list(int32_t f, double t, int32_t count, const int32_t* list) {
    const double fn[7] = {0, 1.0, t, t * std::log(t), t * t, t * t * t, 1.0 / t};
    double g = 0.0;
    for (int j = 1; j <= count; ++j) g += GIBBS_COEFFS(f, j) * fn[list[j]];
    return g;
}

TEST_F(GibbsRanges, NormalisedRowGivesTheSameGibbsEnergy) {
    const double standard[7] = {0, -2e4, 180.0, -32.0, -4e-3, 3e-7, 6e4};
    const std::vector<std::vector<int32_t>> lists = {
        {3, 1, 6, 2, 5, 4}, {2, 3, 1}, {6, 5, 4, 3, 2, 1}, {1, 2, 3, 4, 5, 6}, {}};
    for (const auto& l : lists) {
        SCOPED_TRACE(::testing::PrintToString(l));
        const int32_t count = static_cast<int32_t>(l.size());
        int32_t list[7] = {0};
        for (int j = 1; j <= count; ++j) list[j] = l[j - 1];
        const int32_t f = 5;
        for (int c = 1; c <= 12; ++c) GIBBS_COEFFS(f, c) = 0.0;
        for (int j = 1; j <= count; ++j) GIBBS_COEFFS(f, j) = standard[list[j]];
        GIBBS_COEFFS(f, 7) = 11.0;  // extra terms stay where they are
        EXTRA_TERM_COUNT(f) = 1;
        EXTRA_EXPONENT(f, 1) = 99.0;
        std::vector<double> before;
        for (double t : {250.0, 298.15, 1200.0})
            before.push_back(gibbs_through_list(f, t, count, list) + 11.0 * std::log(t));

        ASSERT_TRUE(normalise_gibbs_row(f, count, list));
        size_t i = 0;
        for (double t : {250.0, 298.15, 1200.0}) EXPECT_NEAR(gibbs(f, t), before[i++], 1e-7);
        for (int c = 1; c <= 6; ++c) {
            bool listed = false;
            for (int j = 1; j <= count; ++j) listed = listed || list[j] == c;
            EXPECT_EQ(GIBBS_COEFFS(f, c), listed ? standard[c] : 0.0) << "column " << c;
        }
        EXPECT_EQ(GIBBS_COEFFS(f, 7), 11.0);
    }
}

TEST_F(GibbsRanges, TermListsThatCannotBeNormalised) {
    struct Case {
        std::vector<int32_t> list;
        bool normalisable;
        bool standard;
    };
    const std::vector<Case> cases = {
        {{1, 2, 3, 4, 5, 6}, true, true}, {{1, 2, 3, 4, 5}, true, false}, {{2, 1, 3, 4, 5, 6}, true, false},
        {{1, 1, 2}, true, false},         {{1, 2, 3, 7}, false, false},   {{0, 1, 2, 3, 4, 5}, false, false},
        {{1, 2, 8}, false, false},
    };
    for (const Case& cs : cases) {
        SCOPED_TRACE(::testing::PrintToString(cs.list));
        int32_t list[7] = {0};
        const int32_t count = static_cast<int32_t>(cs.list.size());
        for (int j = 1; j <= count; ++j) list[j] = cs.list[j - 1];
        EXPECT_EQ(term_list_normalisable(count, list), cs.normalisable);
        EXPECT_EQ(term_list_is_standard(count, list), cs.standard);
        for (int c = 1; c <= 6; ++c) GIBBS_COEFFS(5, c) = 10.0 * c;
        EXPECT_EQ(normalise_gibbs_row(5, count, list), cs.normalisable);
        if (!cs.normalisable) {
            for (int c = 1; c <= 6; ++c) EXPECT_EQ(GIBBS_COEFFS(5, c), 10.0 * c);
        }
    }
    // Two columns of one function add up.
    const int32_t dup[4] = {0, 1, 1, 2};
    for (int c = 1; c <= 6; ++c) GIBBS_COEFFS(5, c) = 10.0 * c;
    ASSERT_TRUE(normalise_gibbs_row(5, 3, dup));
    EXPECT_EQ(GIBBS_COEFFS(5, 1), 30.0);
    EXPECT_EQ(GIBBS_COEFFS(5, 2), 30.0);
    EXPECT_EQ(GIBBS_COEFFS(5, 3), 0.0);
    // A count outside 0..6 is refused.
    const int32_t seven[8] = {0, 1, 2, 3, 4, 5, 6, 1};
    EXPECT_FALSE(term_list_normalisable(7, seven));
    EXPECT_FALSE(term_list_normalisable(-1, seven));
}

}  // namespace
