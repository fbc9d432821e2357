// Model parameters of solution phases (the in-place rewrites of STANDARD_G
// meet fresh values exactly once, whatever range is evaluated), excess row
// values, site fractions from constituent fractions and back, and the
// per-phase species evaluation.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "engine_state.hpp"
#include "exported_guard.hpp"
#include "minimiser/phase_species.hpp"
#include "properties/standard_state.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

constexpr double R = 8.31451;

// Gas phase 1 (species 1, 2), solution phase 2 (basic 3..5, room for pair
// species 6..8), pseudo phase 3 with stoichiometric species 9, 10.
void system_with_phase2(const char* code, int32_t flag1) {
    int32_t err = 0;
    TQAHS(&err);
    GAS_CONSTANT = R;
    GIBBS_TERM_COUNT = 6;
    for (int j = 1; j <= 6; ++j) GIBBS_TERM_LIST(j) = j;
    EXCESS_COEFF_COUNT = 0;
    NUM_SOLUTION_PHASES = 2;
    NUM_GAS_CONSTITUENTS = 2;
    FIRST_PURE_SPECIES = 9;
    NUM_SPECIES = 10;
    LAST_PHASE_INDEX = 4;
    ELECTRON_SPECIES = 0;
    ACTIVITY_TERM_COUNT = 0;
    EXTRA_VOLUME_COUNT = 0;
    const int first[3] = {1, 3, 9}, last[3] = {2, 5, 10}, end[3] = {2, 8, 10};
    for (int p = 1; p <= 3; ++p) {
        MODEL_CODE(p) = " IDMX ";
        for (int c = 1; c <= 5; ++c) PHASE_FLAGS(p, c) = 0;
        PHASE_FIRST(p) = first[p - 1];
        PHASE_LAST(p) = PHASE_LAST_BASIC(p) = last[p - 1];
        PHASE_END(p) = end[p - 1];
        PHASE_OFFSET(p) = first[p - 1] - 1;
        EXCESS_FIRST(p) = 1;
        EXCESS_LAST(p) = 0;
        AVERAGING_FLAG(p) = 0;
        NUM_SUBLATTICES(p) = 1;
        SUBLATTICE_SITES(p, 1) = 1.0;
        SUBLATTICE_END(p, 0) = 0;
        for (int i = first[p - 1]; i <= end[p - 1]; ++i) {
            SPECIES_PHASE(i) = p;
            SUBLATTICE_MEMBER(i, 1) = i - first[p - 1] + 1;
        }
    }
    MODEL_CODE(2) = code;
    PHASE_FLAGS(2, 1) = flag1;
    PHASE_NPCON(2) = 3;
    for (int i = 1; i <= 10; ++i) {
        CP_RANGE_FIRST(i) = i;
        CP_RANGE_COUNT(i) = 1;
        RANGE_TMAX(i) = 6000.0;
        for (int j = 1; j <= 12; ++j) GIBBS_COEFFS(i, j) = 0.0;
        EXTRA_TERM_COUNT(i) = 0;
        GIBBS_COEFFS(i, 1) = -5000.0 * i;
        GIBBS_COEFFS(i, 2) = 10.0 + i;
        GIBBS_COEFFS(i, 3) = -2.0;
        MAGNETIC_FLAG(i) = 1;
        VOLUME_TERM_COUNT(i) = 1;
        CONSTITUENT_CHARGE(i) = 1.0 + 0.5 * i;
        STANDARD_G(i) = 0.0;
    }
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = 1000.0;
    CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
}

double fresh(int32_t i) {
    const double T = CURRENT_TEMPERATURE;
    return (GIBBS_COEFFS(i, 1) + GIBBS_COEFFS(i, 2) * T + GIBBS_COEFFS(i, 3) * T * std::log(T)) / (R * T);
}

}  // namespace

// Each phase kind whose model parameters rewrite STANDARD_G: a full
// evaluation, one that cuts the phase (a single species, a pair species
// only, a range starting inside the phase) and repeated evaluations all leave
// the values of a single rewrite of fresh values.
TEST(ModelParameters, RewriteMeetsFreshValuesOnce) {
    struct Case {
        const char* name;
        const char* code;
        int32_t flag1, flag5;
        std::function<void()> extra_setup;
        std::function<double(int32_t)> expected;  // for species 3..8
    };
    const double s = 0.4;
    const std::vector<Case> cases = {
        {"site scaling", " SUBL ", 1, 0, [&] { SITE_SUM_INVERSE(2) = s; },
         [&](int32_t i) { return i <= 5 ? fresh(i) * s : 0.0; }},
        {"charge division", " QUSL ", 0, -1, [] {},
         [](int32_t i) { return i <= 5 ? fresh(i) / CONSTITUENT_CHARGE(i) : 0.0; }},
        {"pair means", " QUAS ", 0, 0, [] {},
         [](int32_t i) {
             auto g = [](int32_t k) { return fresh(k) / CONSTITUENT_CHARGE(k); };
             switch (i) {
                 case 6: return (g(3) + g(4)) / 2.0;
                 case 7: return (g(3) + g(5)) / 2.0;
                 case 8: return (g(4) + g(5)) / 2.0;
                 default: return g(i);
             }
         }},
        {"compound energy, reversed members", " SUBS ", -2, 0,
         [] {
             SUBLATTICE_SITES(2, 1) = 1.0;
             for (int i = 3; i <= 8; ++i) SUBLATTICE_MEMBER(i, 1) = 6 - i;  // 3, 2, 1, ...
             for (int i = 6; i <= 8; ++i) SUBLATTICE_MEMBER(i, 1) = 1;
         },
         [](int32_t i) { return i <= 5 ? fresh(8 - i) : fresh(3); }},
        {"first two take the third", " BDEF ", 0, 0, [] {}, [](int32_t i) { return i <= 5 ? fresh(5) : 0.0; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        system_with_phase2(c.code, c.flag1);
        PHASE_FLAGS(2, 5) = c.flag5;
        if (c.flag1 != 0) PHASE_FLAGS(2, 4) = -1;
        c.extra_setup();
        const int32_t last_checked = std::string(c.code) == " QUAS " || std::string(c.code) == " SUBS " ? 8 : 5;
        auto check = [&](const char* what) {
            for (int32_t i = 3; i <= last_checked; ++i)
                EXPECT_NEAR(STANDARD_G(i), c.expected(i), 1e-12 * (1.0 + std::fabs(c.expected(i))))
                    << what << ", species " << i;
            // Species outside the phase are plain fresh values.
            EXPECT_NEAR(STANDARD_G(9), fresh(9), 1e-12) << what;
        };
        EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
        check("full range");
        EVALUATE_STANDARD_PROPERTIES(3, 4, 4);
        check("one species");
        EVALUATE_STANDARD_PROPERTIES(3, 7, 7);
        check("a pair species only");
        EVALUATE_STANDARD_PROPERTIES(3, 4, 10);
        check("range starting inside the phase");
        EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
        EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
        check("repeated");
    }
}

// Only SUBS builds its end members' Gibbs energies from the species that
// stand for their sublattice members. The other compound-energy phases
// (value 2 or -2) list their end members with their own data and keep them,
// whatever their sublattices: for a (A,B)(C,D)-type phase a site-weighted sum
// would give G(B:C) = G(B:C) + 3 G(A:D) or the like.
TEST(ModelParameters, CompoundEnergyPhasesKeepTheirEndMembers) {
    struct Case {
        const char* code;
        int32_t flag1;
    };
    for (const Case& c : {Case{" SUBLM", 2}, Case{" SUBOM", 2}, Case{" SUBI ", -2}, Case{" SUBP ", -2},
                          Case{" RKMP ", -2}, Case{" RKMPM", -2}}) {
        SCOPED_TRACE(c.code);
        system_with_phase2(c.code, c.flag1);
        PHASE_FLAGS(2, 4) = -1;
        // End members 3, 4, 5 = A:C, B:C, A:D on sites 1 and 3.
        NUM_SUBLATTICES(2) = 2;
        SUBLATTICE_SITES(2, 1) = 1.0;
        SUBLATTICE_SITES(2, 2) = 3.0;
        SUBLATTICE_END(2, 1) = 2;
        SUBLATTICE_END(2, 2) = 4;
        const int sub1[3] = {1, 2, 1}, sub2[3] = {1, 1, 2};
        for (int i = 3; i <= 5; ++i) {
            SUBLATTICE_MEMBER(i, 1) = sub1[i - 3];
            SUBLATTICE_MEMBER(i, 2) = sub2[i - 3];
        }
        EXCESS_COEFF_COUNT = 1;
        EXCESS_COEFF_LIST(1) = 1;
        EXCESS_FIRST(2) = 1;
        EXCESS_LAST(2) = 1;
        EXCESS_TERM_CODE(1) = 3;
        EXCESS_TERM_ROWS(1) = 1;
        EXCESS_TERM_SUBLATTICE(1, 1) = -1;  // a SUBS-only row scaling must not apply
        EXCESS_TERM_SUBLATTICE(1, 2) = 1;
        EXCESS_TERM_SUBLATTICE(1, 3) = 2;
        EXCESS_COEFFS(1, 1) = 4000.0;
        EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
        for (int32_t i = 3; i <= 5; ++i) EXPECT_NEAR(STANDARD_G(i), fresh(i), 1e-12 * std::fabs(fresh(i))) << i;
        EXPECT_NEAR(EXCESS_TERM_VALUE(1), 4000.0 / (R * CURRENT_TEMPERATURE), 1e-15);
        EXPECT_DOUBLE_EQ(PHASE_SITE_SCALE(2), 1.0);
    }
}

// Mode 0 leaves STANDARD_G of a solution phase as the polynomial gives it;
// QUAS converts only in mode 3.
TEST(ModelParameters, ModeSelectsTheRewrite) {
    system_with_phase2(" SUBL ", 1);
    SITE_SUM_INVERSE(2) = 0.25;
    EVALUATE_STANDARD_PROPERTIES(0, 1, NUM_SPECIES);
    EXPECT_NEAR(STANDARD_G(3), fresh(3), 1e-12);
    system_with_phase2(" QUAS ", 0);
    EVALUATE_STANDARD_PROPERTIES(1, 1, NUM_SPECIES);
    EXPECT_NEAR(STANDARD_G(4), fresh(4), 1e-12);
}

// A zero divisor from the data leaves the value undivided instead of
// producing an infinity or NaN.
TEST(ModelParameters, ZeroDivisorsStayFinite) {
    system_with_phase2(" QUSL ", 0);
    PHASE_FLAGS(2, 5) = -1;
    CONSTITUENT_CHARGE(4) = 0.0;
    EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    EXPECT_NEAR(STANDARD_G(4), fresh(4), 1e-12);
    EXPECT_NEAR(STANDARD_G(3), fresh(3) / CONSTITUENT_CHARGE(3), 1e-12);

    system_with_phase2(" SUBX ", 1);
    PHASE_FLAGS(2, 4) = -1;
    SITE_SUM_INVERSE(2) = 0.0;
    EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    for (int i = 3; i <= 5; ++i) EXPECT_TRUE(std::isfinite(STANDARD_G(i)));
}

// Row values: the excess term list picks the temperature functions; codes
// above 100 (not 100 itself) add (P - 1) times the second coefficient set to
// every row of the term; value-1 phases scale the rows by the site factor.
TEST(ModelParameters, ExcessRowValues) {
    system_with_phase2(" RKMP ", 0);
    EXCESS_COEFF_COUNT = 3;
    EXCESS_COEFF_LIST(1) = 1;  // 1/RT
    EXCESS_COEFF_LIST(2) = 2;  // T/RT
    EXCESS_COEFF_LIST(3) = 6;  // 1/(T RT)
    EXCESS_FIRST(2) = 1;
    EXCESS_LAST(2) = 3;
    EXCESS_TERM_CODE(1) = 100;
    EXCESS_TERM_ROWS(1) = 1;
    EXCESS_TERM_CODE(2) = 101;
    EXCESS_TERM_ROWS(2) = 2;
    for (int q = 1; q <= 3; ++q)
        for (int j = 1; j <= 6; ++j) {
            EXCESS_COEFFS(q, j) = 1000.0 * q + 10.0 * j;
            EXCESS_COEFFS_2(q, j) = 0.5 * q - 0.1 * j;
        }
    const double T = 800.0, P = 25.0, RT = R * T;
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
    CURRENT_PRESSURE = EVAL_PRESSURE = P;
    EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    auto sum = [&](int q, bool second) {
        auto c = [&](int j) { return second ? EXCESS_COEFFS_2(q, j) : EXCESS_COEFFS(q, j); };
        return (c(1) + c(2) * T + c(3) / T) / RT;
    };
    EXPECT_NEAR(EXCESS_TERM_VALUE(1), sum(1, false), 1e-12);
    EXPECT_NEAR(EXCESS_TERM_VALUE(2), sum(2, false) + (P - 1.0) * sum(2, true), 1e-12);
    EXPECT_NEAR(EXCESS_TERM_VALUE(3), sum(3, false) + (P - 1.0) * sum(3, true), 1e-12);

    PHASE_FLAGS(2, 1) = 1;
    PHASE_FLAGS(2, 4) = -1;
    MODEL_CODE(2) = " SUBL ";
    SITE_SUM_INVERSE(2) = 0.5;
    EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    EXPECT_NEAR(EXCESS_TERM_VALUE(1), 0.5 * sum(1, false), 1e-12);
}

// IDSR gas: second-virial terms of every gas species, in every mode.
TEST(ModelParameters, IdsrVirialTerms) {
    system_with_phase2(" IDMX ", 0);
    MODEL_CODE(1) = " IDSR ";
    const double T = 700.0, P = 40.0;
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
    CURRENT_PRESSURE = EVAL_PRESSURE = P;
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 6; ++j) EXCESS_COEFFS(k, j) = (j % 2 ? 1.0 : -1.0) * (k + 0.3 * j);
    EVALUATE_STANDARD_PROPERTIES(0, 1, 2);
    for (int k = 1; k <= 2; ++k) {
        auto c = [&](int j) { return EXCESS_COEFFS(k, j); };
        const double expected = P * (c(1) / (T * T) + c(2) / T + c(3)) +
                                P * P / 2.0 * (c(4) / (T * T) + c(5) / T + c(6));
        EXPECT_NEAR(CONSTITUENT_VALUE_WORK(k), expected, 1e-12 * std::fabs(expected));
    }
}

namespace {

// Phase 1 with members A, B on sublattice 1 and X, Y on sublattice 2 and
// constituents AX, AY, BX, BY (species 1..4).
void reciprocal_phase(const char* code) {
    int32_t err = 0;
    TQAHS(&err);
    MODEL_CODE(1) = code;
    for (int c = 1; c <= 5; ++c) PHASE_FLAGS(1, c) = 0;
    PHASE_FLAGS(1, 4) = -1;
    PHASE_FIRST(1) = 1;
    PHASE_LAST(1) = PHASE_LAST_BASIC(1) = PHASE_END(1) = 4;
    PHASE_OFFSET(1) = 0;
    NUM_SUBLATTICES(1) = 2;
    SITE_LAST(1, 1) = SITE_LAST(1, 2) = 2;
    SINGLE_MIXING_SUBLATTICE(1) = 0;
    SUBO_PARTNER(1) = 0;
    const int member[5][2] = {{0, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 2}};
    for (int i = 1; i <= 4; ++i)
        for (int s = 1; s <= 2; ++s) MEMBER_SITE(i, s) = member[i][s - 1];
}

}  // namespace

// Accumulation then finish for an ordinary two-sublattice phase: the sums
// per member, then the constituent fractions as products (not renormalised,
// tiny products exactly 0); a single mixing sublattice without a partner is
// left alone.
TEST(SiteFractions, AccumulateAndRecompute) {
    reciprocal_phase(" SUBL ");
    const double x[5] = {0, 0.1, 0.2, 0.3, 0.4};
    for (int i = 1; i <= 4; ++i) MOLE_FRACTION(i) = x[i];
    COMPUTE_SITE_FRACTIONS(1, 1);
    EXPECT_NEAR(SITE_FRACTION(1, 1), 0.3, 1e-15);
    EXPECT_NEAR(SITE_FRACTION(2, 1), 0.7, 1e-15);
    EXPECT_NEAR(SITE_FRACTION(1, 2), 0.4, 1e-15);
    EXPECT_NEAR(SITE_FRACTION(2, 2), 0.6, 1e-15);
    COMPUTE_SITE_FRACTIONS(1, 2);
    const double expected[5] = {0, 0.12, 0.18, 0.28, 0.42};
    for (int i = 1; i <= 4; ++i) EXPECT_NEAR(MOLE_FRACTION(i), expected[i], 1e-15) << i;

    // Products below 1e-75 become exactly 0.
    SITE_FRACTION(1, 1) = 1e-40;
    SITE_FRACTION(1, 2) = 1e-40;
    COMPUTE_SITE_FRACTIONS(1, 2);
    EXPECT_EQ(MOLE_FRACTION(1), 0.0);
    EXPECT_GT(MOLE_FRACTION(2), 0.0);

    // Single mixing sublattice, no partner: the fractions stay.
    SINGLE_MIXING_SUBLATTICE(1) = -1;
    for (int i = 1; i <= 4; ++i) MOLE_FRACTION(i) = x[i];
    COMPUTE_SITE_FRACTIONS(1, 2);
    for (int i = 1; i <= 4; ++i) EXPECT_EQ(MOLE_FRACTION(i), x[i]);
}

// Finishing steps by model: SUBK/SUBP normalise each sublattice (a zero sum
// stays as it is, no division); SUBM weights by the charges and recomputes
// the constituent fractions, normalised unless they sum to 0.
TEST(SiteFractions, ModelFinishingSteps) {
    reciprocal_phase(" SUBK ");
    PHASE_FLAGS(1, 2) = -1;
    SITE_FRACTION(1, 1) = 0.6;
    SITE_FRACTION(2, 1) = 0.2;
    SITE_FRACTION(1, 2) = 0.0;
    SITE_FRACTION(2, 2) = 0.0;
    COMPUTE_SITE_FRACTIONS(1, 2);
    EXPECT_NEAR(SITE_FRACTION(1, 1), 0.75, 1e-15);
    EXPECT_NEAR(SITE_WEIGHTED_FRACTION(2, 1), 0.25, 1e-15);
    EXPECT_EQ(SITE_FRACTION(1, 2), 0.0);
    EXPECT_EQ(SITE_WEIGHTED_FRACTION(2, 2), 0.0);

    reciprocal_phase(" SUBM ");
    PHASE_FLAGS(1, 2) = -1;
    const double q1[3] = {0, 1.0, 2.0}, q2[3] = {0, 1.0, 3.0};  // charge weights of the members
    for (int j = 1; j <= 2; ++j) {
        CHARGE_MAGNITUDE(j) = q1[j];
        CHARGE_SQUARE(j) = q2[j];
    }
    const double charge[5] = {0, 1.0, 3.0, 2.0, 6.0};
    for (int i = 1; i <= 4; ++i) {
        CONSTITUENT_CHARGE(i) = charge[i];
        MOLE_FRACTION(i) = 0.25;
    }
    SITE_FRACTION(1, 1) = 0.5;
    SITE_FRACTION(2, 1) = 0.5;
    SITE_FRACTION(1, 2) = 0.2;
    SITE_FRACTION(2, 2) = 0.6;
    COMPUTE_SITE_FRACTIONS(1, 2);
    const double w1[3] = {0, 0.5 / 1.5, 1.0 / 1.5};
    const double y2[3] = {0, 0.25, 0.75};
    const double w2[3] = {0, 0.25 / 2.5, 2.25 / 2.5};
    double raw[5], total = 0.0;
    const int member[5][2] = {{0, 0}, {1, 1}, {1, 2}, {2, 1}, {2, 2}};
    for (int i = 1; i <= 4; ++i) {
        raw[i] = w1[member[i][0]] * w2[member[i][1]] / charge[i];
        total += raw[i];
    }
    EXPECT_NEAR(SITE_FRACTION(1, 2), y2[1], 1e-15);
    for (int i = 1; i <= 4; ++i) EXPECT_NEAR(MOLE_FRACTION(i), raw[i] / total, 1e-15) << i;
}

// Per-phase species evaluation: a phase without amount keeps its fractions
// and stores amount 0; with amount the fractions are set before the
// solution model is asked for the potentials.
TEST(PhaseSpecies, AmountsAndFractions) {
    system_with_phase2(" RKMP ", 0);
    VOLUME_CONDITION = 0.0;
    for (int i = 3; i <= 8; ++i) {
        SPECIES_AMOUNT(i) = 0.0;
        MOLE_FRACTION(i) = 0.1 * i;
    }
    PHASE_AMOUNT(2) = 5.0;
    EVALUATE_PHASE_SPECIES(2);
    EXPECT_EQ(PHASE_AMOUNT(2), 0.0);
    for (int i = 3; i <= 8; ++i) EXPECT_EQ(MOLE_FRACTION(i), 0.1 * i);

    SPECIES_AMOUNT(3) = 1.0;
    SPECIES_AMOUNT(4) = 3.0;
    const double pressure = CURRENT_PRESSURE;
    EVALUATE_PHASE_SPECIES(2);
    EXPECT_EQ(PHASE_AMOUNT(2), 4.0);
    EXPECT_EQ(MOLE_FRACTION(3), 0.25);
    EXPECT_EQ(MOLE_FRACTION(4), 0.75);
    EXPECT_EQ(MOLE_FRACTION(5), 0.0);
    EXPECT_EQ(CURRENT_PRESSURE, pressure);
}
