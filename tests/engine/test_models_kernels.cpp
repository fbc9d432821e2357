// Interaction-term kernels against finite differences of the terms they
// evaluate: the derivatives they distribute must be the exact derivatives of
// the value they return, at any site fractions (sums of one or not).
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine_state.hpp"
#include "properties/term_kernels.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

// The composition-dependent interaction between two entities A and B spread
// over up to three sublattices of phase 1. Each sublattice holds three slots
// whose identity numbers are listed per case; the coefficient series starts
// at slot FIRST of the coefficient table.
constexpr int32_t ID_A = 7, ID_B = 9, ID_C = 3, FIRST = 5;

struct SiteCase {
    const char* what;
    int ns;                      // sublattices
    double sites[3];             // site numbers
    int32_t ids[3][3];           // identity of slot k on sublattice s: ids[s][k]
    double y[3][3];              // site fraction of slot k on sublattice s: y[s][k]
    std::vector<double> coeffs;  // L_0 .. L_{n-1}
};

const SiteCase SITE_CASES[] = {
    {"one sublattice, Y_A + Y_B = 1", 1, {1.0}, {{ID_A, ID_B, ID_C}}, {{0.3, 0.7, 0.0}}, {1.2, -0.8, 0.5}},
    {"one sublattice, third entity present", 1, {1.0}, {{ID_A, ID_B, ID_C}}, {{0.2, 0.35, 0.45}}, {1.2, -0.8, 0.5}},
    {"two sublattices, sites 1 and 3",
     2,
     {1.0, 3.0},
     {{ID_A, ID_B, ID_C}, {ID_B, ID_C, ID_A}},
     {{0.25, 0.15, 0.6}, {0.3, 0.5, 0.2}},
     {-0.4, 2.0, -1.1, 0.7}},
    {"three sublattices, fractional sites, A only on two",
     3,
     {0.5, 2.0, 1.5},
     {{ID_A, ID_B, ID_C}, {ID_C, ID_B, ID_C}, {ID_B, ID_A, ID_C}},
     {{0.6, 0.1, 0.3}, {0.4, 0.2, 0.4}, {0.05, 0.8, 0.15}},
     {0.9, 0.3, -0.6}},
    {"constant coefficient", 2, {2.0, 1.0}, {{ID_A, ID_B, ID_C}, {ID_A, ID_B, ID_C}}, {{0.1, 0.4, 0.5}, {0.5, 0.3, 0.2}}, {1.7}},
    {"equal amounts, difference exactly 0",
     2,
     {1.0, 1.0},
     {{ID_A, ID_B, ID_C}, {ID_B, ID_A, ID_C}},
     {{0.2, 0.3, 0.5}, {0.2, 0.3, 0.5}},
     {0.8, -1.5, 0.4, 0.9}},
};

void set_case(const SiteCase& c) {
    int32_t err = 0;
    TQAHS(&err);
    NUM_SUBLATTICES(1) = c.ns;
    PHASE_FIRST(1) = 1;
    for (int s = 1; s <= MAX_SUBLATTICES; ++s)
        for (int k = 1; k <= 3; ++k) SUBLATTICE_TERM_DERIVATIVE(k, s) = 0.0;
    for (int s = 1; s <= c.ns; ++s) {
        SUBLATTICE_SITES(1, s) = c.sites[s - 1];
        SITE_LAST(1, s) = 3;
        for (int k = 1; k <= 3; ++k) {
            SUBLATTICE_INDEX(k, s) = c.ids[s - 1][k - 1];
            SITE_FRACTION(k, s) = c.y[s - 1][k - 1];
        }
    }
    TERM_PAIR(1) = ID_A;
    TERM_PAIR(2) = ID_B;
    EXCESS_TERM_INDICES(FIRST, 3) = int32_t(c.coeffs.size());
    for (std::size_t m = 0; m < c.coeffs.size(); ++m) EXCESS_TERM_VALUE(FIRST + int32_t(m)) = c.coeffs[m];
}

// The coefficient L(xi) and the term L Y_A Y_B, written directly from the
// site fractions y[s][k].
struct TermValue {
    double L, G;
};
TermValue term_value(const SiteCase& c, const double (&y)[3][3]) {
    double YA = 0.0, YB = 0.0;
    for (int s = 0; s < c.ns; ++s)
        for (int k = 0; k < 3; ++k) {
            if (c.ids[s][k] == ID_A) YA += c.sites[s] * y[s][k];
            if (c.ids[s][k] == ID_B) YB += c.sites[s] * y[s][k];
        }
    const double xi = (YA - YB) / (YA + YB);
    double L = 0.0;
    for (std::size_t m = 0; m < c.coeffs.size(); ++m) L += c.coeffs[m] * std::pow(xi, double(m));
    return {L, L * YA * YB};
}

// Central difference of f (a function of the site fractions) in y[s][k].
template <class F>
double difference(const SiteCase& c, int s, int k, F f) {
    const double h = 1e-6;
    double up[3][3], down[3][3];
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b) up[a][b] = down[a][b] = c.y[a][b];
    up[s][k] += h;
    down[s][k] -= h;
    return (f(up) - f(down)) / (2 * h);
}

void run_kernel(const SiteCase& c, int32_t mode, double D) {
    set_case(c);
    INTERACTION_TERM.TERM_FIRST_COEFF = FIRST;
    INTERACTION_TERM.TERM_VALUE = c.coeffs[0];
    INTERACTION_TERM.TERM_DCOEFF = D;
    EXCESS_INTEGRAL = 0.25;  // the kernel adds to what earlier terms left
    ADD_SUBLATTICE_BINARY_TERM(1, mode);
}

}  // namespace

// Mode 2 (a term of its own): the value L Y_A Y_B goes into the integral and
// its derivatives with respect to every site fraction of A and B (times the
// site number) into the sublattice derivative table; other slots get nothing.
TEST(SublatticeBinaryTerm, OwnTermDerivativesMatchFiniteDifferences) {
    for (const SiteCase& c : SITE_CASES) {
        SCOPED_TRACE(c.what);
        run_kernel(c, 2, 0.0);
        const TermValue v = term_value(c, c.y);
        EXPECT_NEAR(EXCESS_INTEGRAL, 0.25 + v.G, 1e-14);
        if (c.coeffs.size() >= 2) EXPECT_NEAR(INTERACTION_TERM.TERM_VALUE, v.L, 1e-14);
        EXPECT_NEAR(INTERACTION_TERM.TERM_DCOEFF, v.G / v.L, 1e-14);
        for (int s = 0; s < c.ns; ++s)
            for (int k = 0; k < 3; ++k) {
                const double want = difference(c, s, k, [&](const double(&y)[3][3]) { return term_value(c, y).G; });
                EXPECT_NEAR(SUBLATTICE_TERM_DERIVATIVE(k + 1, s + 1), want, 1e-8 * std::max(1.0, std::fabs(want)))
                    << "slot " << k + 1 << " sublattice " << s + 1;
            }
    }
}

// Mode 1 (the coefficient of a pair term): the derivatives of L alone, times
// the multiplier D; the integral is left alone.
TEST(SublatticeBinaryTerm, CoefficientDerivativesMatchFiniteDifferences) {
    const double D = 0.37;
    for (const SiteCase& c : SITE_CASES) {
        SCOPED_TRACE(c.what);
        run_kernel(c, 1, D);
        const TermValue v = term_value(c, c.y);
        EXPECT_EQ(EXCESS_INTEGRAL, 0.25);
        EXPECT_EQ(INTERACTION_TERM.TERM_DCOEFF, D);
        if (c.coeffs.size() >= 2) EXPECT_NEAR(INTERACTION_TERM.TERM_VALUE, v.L, 1e-14);
        for (int s = 0; s < c.ns; ++s)
            for (int k = 0; k < 3; ++k) {
                const double want = D * difference(c, s, k, [&](const double(&y)[3][3]) { return term_value(c, y).L; });
                EXPECT_NEAR(SUBLATTICE_TERM_DERIVATIVE(k + 1, s + 1), want, 1e-8 * std::max(1.0, std::fabs(want)))
                    << "slot " << k + 1 << " sublattice " << s + 1;
            }
    }
}

// Without A (or without B) the term is absent: nothing is written.
TEST(SublatticeBinaryTerm, AbsentEntityLeavesEverythingUnchanged) {
    SiteCase c = SITE_CASES[2];
    c.y[0][0] = c.y[1][2] = 0.0;  // every slot of A
    for (const int32_t mode : {1, 2}) {
        run_kernel(c, mode, 0.5);
        EXPECT_EQ(EXCESS_INTEGRAL, 0.25);
        EXPECT_EQ(INTERACTION_TERM.TERM_VALUE, c.coeffs[0]);
        EXPECT_EQ(INTERACTION_TERM.TERM_DCOEFF, 0.5);
        for (int s = 1; s <= c.ns; ++s)
            for (int k = 1; k <= 3; ++k) EXPECT_EQ(SUBLATTICE_TERM_DERIVATIVE(k, s), 0.0);
    }
}
