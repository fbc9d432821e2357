// Excess part of the chemical potentials: the term kernels against their
// formulas, and whole phases set by hand against finite differences of n G.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "engine_state.hpp"
#include "models/composition_limit.hpp"
#include "models/excess.hpp"
#include "models/models.hpp"
#include "properties/term_kernels.hpp"
#include "exported_guard.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

// A fresh data area with one solution phase (phase 1) of n constituents.
void set_phase(const char* code, int n) {
    int32_t err = 0;
    TQAHS(&err);
    MODEL_CODE(1) = code;
    PHASE_FIRST(1) = 1;
    PHASE_OFFSET(1) = 0;
    PHASE_LAST_BASIC(1) = PHASE_LAST(1) = PHASE_END(1) = n;
    PHASE_NPCON(1) = PHASE_CONSTITUENT_COUNT(1) = n;
    for (int c = 1; c <= 5; ++c) PHASE_FLAGS(1, c) = 0;
    AVERAGING_FLAG(1) = 0;
    EXCESS_FIRST(1) = 1;
    EXCESS_LAST(1) = 0;
    ELECTRON_REFERENCE(1) = 0;
    for (int i = 1; i <= n; ++i) {
        SPECIES_MODEL_FLAGS(i) = -1;
        CONSTITUENT_CHARGE(i) = 1.0;
        SUBLATTICE_INDEX(i, 1) = 1;
    }
    TERNARY_FIRST(1) = 1;
    TERNARY_LAST(1) = 0;
}

// Appends a term of the given kind, indices and coefficient values.
int add_term(int kind, std::vector<int> indices, std::vector<double> values) {
    const int t = EXCESS_LAST(1) + 1;
    EXCESS_TERM_CODE(t) = kind;
    for (int c = 1; c <= 8; ++c) EXCESS_TERM_INDICES(t, c) = c <= int(indices.size()) ? indices[c - 1] : 0;
    EXCESS_TERM_ROWS(t) = int(values.size());
    for (std::size_t m = 0; m < values.size(); ++m) EXCESS_TERM_VALUE(t + int(m)) = values[m];
    EXCESS_LAST(1) = t + int(values.size()) - 1;
    return t;
}

// mu_i = d(n G)/d n_i at the composition x, by central differences.
std::vector<double> numeric_potentials(const std::vector<double>& x, const std::function<double(const std::vector<double>&)>& G) {
    const double h = 1e-6;
    std::vector<double> mu(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        auto at = [&](double d) {
            std::vector<double> n = x;
            n[i] += d;
            double total = 0.0;
            for (double v : n) total += v;
            std::vector<double> y(n.size());
            for (std::size_t k = 0; k < n.size(); ++k) y[k] = n[k] / total;
            return total * G(y);
        };
        mu[i] = (at(h) - at(-h)) / (2 * h);
    }
    return mu;
}

std::vector<double> excess_potentials(const std::vector<double>& x, int mode = 3) {
    for (std::size_t i = 0; i < x.size(); ++i) MOLE_FRACTION(int(i) + 1) = x[i];
    COMPUTE_EXCESS_GIBBS(1, mode);
    std::vector<double> mu(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) mu[i] = CHEMICAL_POTENTIAL(int(i) + 1);
    return mu;
}

}  // namespace

TEST(TermKernels, RedlichKisterSeriesAndDerivatives) {
    int32_t err = 0;
    TQAHS(&err);
    const double L[] = {1.5, -0.7, 0.3, 0.2};
    for (int m = 0; m < 4; ++m) EXCESS_TERM_VALUE(11 + m) = L[m];
    struct Case { double xi, xj; int count; };
    for (const Case c : {Case{0.3, 0.5, 4}, Case{0.4, 0.4, 4}, Case{0.2, 0.7, 1}, Case{0.6, 0.1, 2}}) {
        auto value = [&](double xi, double xj) {
            double S = 0.0;
            for (int m = 0; m < c.count; ++m) S += L[m] * std::pow(xi - xj, m);
            return xi * xj * S;
        };
        INTERACTION_TERM.TERM_FIRST_COEFF = 11;
        INTERACTION_TERM.TERM_COUNT = c.count;
        ADD_REDLICH_KISTER_BINARY(c.xi, c.xj, EXCESS_TERM_VALUE.based());
        const double h = 1e-7;
        EXPECT_NEAR(INTERACTION_TERM.TERM_VALUE, value(c.xi, c.xj), 1e-14);
        EXPECT_NEAR(INTERACTION_TERM.TERM_DX(1), (value(c.xi + h, c.xj) - value(c.xi - h, c.xj)) / (2 * h), 1e-7);
        EXPECT_NEAR(INTERACTION_TERM.TERM_DX(2), (value(c.xi, c.xj + h) - value(c.xi, c.xj - h)) / (2 * h), 1e-7);
    }
}

TEST(TermKernels, MuggianuAndProductTerms) {
    auto mug = [](double a, double b, double c) {
        const double L[] = {2.0, -1.0, 0.5};
        const double r = (1 - a - b - c) / 3;
        return a * b * c * (L[0] * (a + r) + L[1] * (b + r) + L[2] * (c + r));
    };
    const double x[] = {0.2, 0.3, 0.1}, h = 1e-7;
    ADD_TERNARY_MUGGIANU_TERM(x[0], x[1], x[2], 2.0, -1.0, 0.5);
    EXPECT_NEAR(INTERACTION_TERM.TERM_VALUE, mug(x[0], x[1], x[2]), 1e-15);
    EXPECT_NEAR(INTERACTION_TERM.TERM_DX(1), (mug(x[0] + h, x[1], x[2]) - mug(x[0] - h, x[1], x[2])) / (2 * h), 1e-8);
    EXPECT_NEAR(INTERACTION_TERM.TERM_DX(2), (mug(x[0], x[1] + h, x[2]) - mug(x[0], x[1] - h, x[2])) / (2 * h), 1e-8);
    EXPECT_NEAR(INTERACTION_TERM.TERM_DX(3), (mug(x[0], x[1], x[2] + h) - mug(x[0], x[1], x[2] - h)) / (2 * h), 1e-8);

    ADD_TERNARY_PRODUCT_TERM(0.1, 0.2, 0.3, 0.4, 3.0);
    EXPECT_DOUBLE_EQ(INTERACTION_TERM.TERM_VALUE, 3.0 * 0.1 * 0.2 * 0.3 * 0.4);
    EXPECT_DOUBLE_EQ(INTERACTION_TERM.TERM_DCOEFF, 3.0 * 0.1 * 0.2 * 0.3);
    EXPECT_DOUBLE_EQ(INTERACTION_TERM.TERM_DX(1), 3.0 * 0.2 * 0.3 * 0.4);
}

// A ternary RKMP phase: two binary series and a ternary term.
TEST(ExcessModels, RedlichKisterMuggianuPotentialsAreDerivativesOfNG) {
    set_phase(" RKMP ", 3);
    PHASE_FLAGS(1, 1) = -2;
    add_term(2, {1, 2, 3}, {1.2, -0.8, 0.4});
    add_term(2, {2, 3, 1}, {-2.0});
    add_term(3, {1, 2, 3, 1}, {3.0, 1.0, -2.0});
    auto G = [](const std::vector<double>& x) {
        const double d = x[0] - x[1], r = (1 - x[0] - x[1] - x[2]) / 3;
        return x[0] * x[1] * (1.2 - 0.8 * d + 0.4 * d * d) - 2.0 * x[1] * x[2] +
               x[0] * x[1] * x[2] * (3.0 * (x[0] + r) + 1.0 * (x[1] + r) - 2.0 * (x[2] + r));
    };
    const std::vector<double> x = {0.25, 0.45, 0.30};
    std::vector<double> mu;
    mu = excess_potentials(x);
    EXPECT_NEAR(EXCESS_INTEGRAL, G(x), 1e-14);
    const auto expected = numeric_potentials(x, G);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(mu[i], expected[i], 1e-7) << "constituent " << i + 1;
}

TEST(ExcessModels, RedlichKisterTermWithZeroFractionIsSkipped) {
    set_phase(" RKMP ", 3);
    add_term(2, {1, 2, 2}, {5.0, 1.0});
    add_term(2, {2, 3, 1}, {2.0});
    std::vector<double> mu;
    mu = excess_potentials({0.0, 0.5, 0.5});
    EXPECT_NEAR(EXCESS_INTEGRAL, 0.5, 1e-15);
    EXPECT_NEAR(mu[1], 2.0 * 0.25, 1e-14);  // L x_3^2
    EXPECT_NEAR(mu[2], 2.0 * 0.25, 1e-14);
}

// COMPUTE_PHASE_POTENTIALS takes a plain RKMP phase without the dispatch on
// the model code: its potentials and every work value must be exactly those
// of the general path (the excess evaluation, the standard part, ln x), with
// binary, Muggianu and product terms, with terms a zero fraction skips and
// without terms. Phases with parts that path leaves out must not take it.
TEST(ExcessModels, PlainRedlichKisterPotentialsMatchTheGeneralPath) {
    struct Case { std::vector<double> x; bool terms; const char* name; };
    const Case cases[] = {
        {{0.25, 0.45, 0.20, 0.10}, true, "all present"},
        {{0.0, 0.55, 0.45, 0.0}, true, "two absent"},
        {{0.6, 0.4, 0.0, 0.0}, true, "binary left"},
        {{0.3, 0.3, 0.4, 0.0}, false, "no terms"},
    };
    const auto build = [](bool terms) {
        set_phase(" RKMP ", 4);
        for (int i = 1; i <= 4; ++i) STANDARD_G(i) = 0.9 * i - 3.1;
        if (!terms) return;
        add_term(2, {1, 2, 3}, {1.2, -0.8, 0.4});
        add_term(2, {2, 3, 1}, {-2.0});
        add_term(3, {1, 2, 3, 1}, {3.0, 1.0, -2.0});
        add_term(4, {1, 2, 3, 4, 1}, {2.5});
        add_term(2, {3, 4, 2}, {0.7, 1e-80});
    };
    for (const Case& c : cases) {
        build(c.terms);
        ASSERT_TRUE(plain_redlich_kister_mixture(1)) << c.name;
        auto values = [](bool plain, const std::vector<double>& x) {
            INTERACTION_TERM = InteractionTerm{};
            EXCESS_INTEGRAL = -5.0;
            for (int i = 1; i <= 4; ++i) {
                MOLE_FRACTION(i) = x[i - 1];
                EXCESS_FRACTION(i) = EXCESS_PARTIAL(i) = -9.0;
            }
            if (plain) {
                COMPUTE_PHASE_POTENTIALS(1, 3);
            } else {
                COMPUTE_EXCESS_GIBBS(1, 3);
                for (int i = 1; i <= 4; ++i) {
                    CHEMICAL_POTENTIAL(i) += STANDARD_G(i);
                    if (x[i - 1] > 0.0) CHEMICAL_POTENTIAL(i) += std::log(x[i - 1]);
                }
            }
            std::vector<double> v{EXCESS_INTEGRAL, INTERACTION_TERM.TERM_VALUE, INTERACTION_TERM.TERM_DCOEFF,
                                  double(INTERACTION_TERM.TERM_FIRST_COEFF), double(INTERACTION_TERM.TERM_COUNT)};
            for (int m = 1; m <= 3; ++m) v.push_back(INTERACTION_TERM.TERM_DX(m));
            for (int i = 1; i <= 4; ++i) v.insert(v.end(), {CHEMICAL_POTENTIAL(i), EXCESS_FRACTION(i), EXCESS_PARTIAL(i)});
            return v;
        };
        const auto general = values(false, c.x);
        const auto plain = values(true, c.x);
        ASSERT_EQ(plain.size(), general.size());
        for (std::size_t k = 0; k < plain.size(); ++k)
            EXPECT_EQ(std::memcmp(&plain[k], &general[k], sizeof(double)), 0)
                << c.name << ", value " << k << ": " << plain[k] << " vs " << general[k];
    }

    struct Kind { std::function<void()> change; const char* name; };
    const Kind kinds[] = {
        {[] {}, "plain"},
        {[] { MODEL_CODE(1) = " RKMPM"; }, "magnetic"},
        {[] { MODEL_CODE(1) = " QKTO "; }, "other model"},
        {[] { PHASE_FLAGS(1, 1) = 1; }, "site scaling"},
        {[] { PHASE_FLAGS(1, 3) = 1; }, "quadruplet flag"},
        {[] { PHASE_FLAGS(1, 4) = 1; }, "sublattices"},
        {[] { AVERAGING_FLAG(1) = 1; }, "composition limit"},
        {[] { ELECTRON_REFERENCE(1) = 1; }, "charged gas"},
        {[] { PHASE_LAST(1) = PHASE_END(1) = 5; }, "additional constituent"},
    };
    for (const Kind& k : kinds) {
        build(true);
        k.change();
        EXPECT_EQ(plain_redlich_kister_mixture(1), std::strcmp(k.name, "plain") == 0) << k.name;
    }
}

// Kohler (equal classes: third constituents excluded) and Toop (constituent 3
// grouped with constituent 1 by its class) extrapolation of a binary term.
TEST(ExcessModels, KohlerToopPotentialsAreDerivativesOfNG) {
    struct Case { int class3; const char* name; };
    for (const Case c : {Case{1, "Kohler"}, Case{2, "Toop"}}) {
        set_phase(" QKTO ", 3);
        SUBLATTICE_INDEX(1, 1) = c.class3 == 2 ? 2 : 1;
        SUBLATTICE_INDEX(2, 1) = 1;
        SUBLATTICE_INDEX(3, 1) = c.class3;
        add_term(2, {1, 2, 2, 1}, {1.7});  // L x1 x2 xi1^(2-1) xi2^(1-1)
        const double L = 1.7;
        auto G = [&](const std::vector<double>& x) {
            const double X1 = x[0] + (c.class3 == 2 ? x[2] : 0.0), X2 = x[1];
            const double W = x[0] + x[1] + (c.class3 == 2 ? x[2] : 0.0);
            const double xi1 = 0.5 + (X1 - X2) / (2 * W);
            return L * x[0] * x[1] * xi1;
        };
        const std::vector<double> x = {0.3, 0.5, 0.2};
        std::vector<double> mu;
        mu = excess_potentials(x);
        EXPECT_NEAR(EXCESS_INTEGRAL, G(x), 1e-14) << c.name;
        const auto expected = numeric_potentials(x, G);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(mu[i], expected[i], 1e-7) << c.name << " constituent " << i + 1;
    }
}

// Binary terms that no other constituent joins take a short form; it must
// give exactly what the general grouping gives, and the general grouping must
// still be taken where a present constituent of class 0 joins the pair.
TEST(ExcessModels, KohlerShortFormMatchesGeneralGrouping) {
    struct Case { std::vector<int> classes; std::vector<double> x; const char* name; };
    const Case cases[] = {
        {{1, 1, 1, 1}, {0.1, 0.2, 0.3, 0.4}, "one class"},
        {{1, 1, 1, 0}, {0.1, 0.2, 0.3, 0.4}, "class 0 present joins"},
        {{1, 1, 1, 0}, {0.3, 0.3, 0.4, 0.0}, "class 0 absent"},
        {{-1, 1, 1, 0}, {0.25, 0.25, 0.25, 0.25}, "pair without class"},
        {{1, 2, 1, 2}, {0.15, 0.35, 0.2, 0.3}, "Toop classes"},
    };
    for (const Case& c : cases) {
        set_phase(" QKTO ", 4);
        for (int i = 1; i <= 4; ++i) SUBLATTICE_INDEX(i, 1) = c.classes[i - 1];
        add_term(2, {1, 2, 3, 2}, {1.7});
        add_term(2, {1, 3, 1, 1}, {-2.3});
        add_term(2, {2, 4, 2, 4}, {0.9});
        add_term(2, {3, 4, 1, 2}, {0.4});
        excess_potentials(c.x);
        std::vector<double> partial(4);
        for (int i = 1; i <= 4; ++i) partial[i - 1] = EXCESS_PARTIAL(i);
        const double integral = EXCESS_INTEGRAL;

        // The general grouping, term by term.
        for (int i = 1; i <= 4; ++i) {
            SPECIES_SITE_CLASS(i) = c.classes[i - 1];
            EXCESS_FRACTION(i) = c.x[i - 1];
            EXCESS_PARTIAL(i) = 0.0;
        }
        EXCESS_INTEGRAL = 0.0;
        for (int t = EXCESS_FIRST(1); t <= EXCESS_LAST(1); ++t) {
            const int M = EXCESS_TERM_INDICES(t, 1), N = EXCESS_TERM_INDICES(t, 2);
            if (EXCESS_FRACTION(M) == 0.0 || EXCESS_FRACTION(N) == 0.0) continue;
            INTERACTION_TERM.TERM_CONSTITUENTS(1) = M;
            INTERACTION_TERM.TERM_CONSTITUENTS(2) = N;
            EXCESS_GROUP_FRACTION(M) = EXCESS_FRACTION(M);
            EXCESS_GROUP_FRACTION(N) = EXCESS_FRACTION(N);
            INTERACTION_TERM.TERM_FIRST_COEFF = t;
            EXTRAPOLATE_TERNARY(1, t, 4, 2, 1);
        }
        EXPECT_EQ(integral, EXCESS_INTEGRAL) << c.name;
        for (int i = 1; i <= 4; ++i) EXPECT_EQ(partial[i - 1], EXCESS_PARTIAL(i)) << c.name << " constituent " << i;
    }
}

// A search keeps the term descriptors of its phase: within the scope the
// potentials must be those of an evaluation without it, whether a class-0
// constituent (which decides the short form) or a pair is present or not at
// each evaluation; a later search must read descriptors and charges changed
// in between (with all charges 1 the charge weighting is left out).
TEST(ExcessModels, SearchTermPlanGivesTheSamePotentials) {
    set_phase(" QKTO ", 4);
    const int classes[] = {1, 1, 1, 0};
    for (int i = 1; i <= 4; ++i) SUBLATTICE_INDEX(i, 1) = classes[i - 1];
    add_term(2, {1, 2, 3, 2}, {1.7});
    add_term(2, {1, 3, 1, 1}, {-2.3});
    const int changed = add_term(2, {2, 4, 2, 4}, {0.9});
    add_term(3, {1, 2, 3, 1, 1, 1}, {-0.8});
    add_term(2, {3, 4, 1, 2}, {0.4});
    const std::vector<std::vector<double>> fractions = {
        {0.1, 0.2, 0.3, 0.4}, {0.3, 0.3, 0.4, 0.0}, {0.25, 0.0, 0.35, 0.4}, {0.1, 0.2, 0.3, 0.4}};
    auto evaluate_all = [&]() {
        std::vector<std::vector<double>> out;
        for (const auto& x : fractions) {
            auto mu = excess_potentials(x);
            mu.push_back(EXCESS_INTEGRAL);
            out.push_back(mu);
        }
        return out;
    };
    auto expect_same = [](const std::vector<std::vector<double>>& a, const std::vector<std::vector<double>>& b,
                          const char* what) {
        for (std::size_t k = 0; k < a.size(); ++k)
            for (std::size_t i = 0; i < a[k].size(); ++i)
                EXPECT_EQ(a[k][i], b[k][i]) << what << ", composition " << k << ", value " << i;
    };
    const auto unplanned = evaluate_all();
    {
        const TermPlanScope plan;
        expect_same(unplanned, evaluate_all(), "within the scope");
    }
    EXCESS_TERM_INDICES(changed, 2) = 3;  // the pair becomes (2, 3)
    const auto unplanned_changed = evaluate_all();
    {
        const TermPlanScope plan;
        expect_same(unplanned_changed, evaluate_all(), "a later scope");
    }
    CONSTITUENT_CHARGE(3) = 2.0;
    const auto unplanned_charged = evaluate_all();
    EXPECT_NE(unplanned_changed[0][2], unplanned_charged[0][2]);
    {
        const TermPlanScope plan;
        expect_same(unplanned_charged, evaluate_all(), "a scope after a charge changed");
    }
}

// A planned evaluation passes over the terms that read a constituent at
// fraction 0 by a mask of such constituents: with pairs of the short form
// (class -1) and pairs extrapolated through the grouping (distinct classes),
// the potentials, the integral and the constituents left in INTERACTION_TERM
// must be those of an evaluation without a plan, whichever constituent is at
// 0 (or none, or the only power term's all).
TEST(ExcessModels, PlannedTermsPassOverAbsentConstituents) {
    const std::vector<int> class_sets[] = {{-1, -1, -1, -1, -1}, {1, 2, 3, 4, 5}};
    const std::vector<std::vector<double>> fractions = {
        {0.1, 0.2, 0.3, 0.25, 0.15}, {0.0, 0.3, 0.3, 0.4, 0.0}, {0.3, 0.0, 0.3, 0.4, 0.0},
        {0.3, 0.3, 0.0, 0.4, 0.0},   {0.5, 0.5, 0.0, 0.0, 0.0}, {0.2, 0.2, 0.3, 0.3, 0.0}};
    for (const auto& classes : class_sets) {
        set_phase(" QKTO ", 5);
        for (int i = 1; i <= 5; ++i) SUBLATTICE_INDEX(i, 1) = classes[i - 1];
        add_term(2, {1, 2, 1, 1}, {1.7});
        add_term(2, {1, 2, 1, 2}, {-0.6});
        add_term(3, {1, 2, 4, 1, 1, 1}, {-0.8});
        add_term(2, {2, 3, 2, 1}, {0.9});
        add_term(3, {2, 3, 4, 2, 1, 1}, {1.1});
        add_term(2, {4, 5, 1, 1}, {0.4});
        auto evaluate_all = [&]() {
            std::vector<std::vector<double>> out;
            for (const auto& x : fractions) {
                auto v = excess_potentials(x);
                v.push_back(EXCESS_INTEGRAL);
                for (int m = 1; m <= 3; ++m) v.push_back(INTERACTION_TERM.TERM_CONSTITUENTS(m));
                v.push_back(INTERACTION_TERM.TERM_FIRST_COEFF);
                out.push_back(v);
            }
            return out;
        };
        const auto unplanned = evaluate_all();
        const TermPlanScope plan;
        const auto planned = evaluate_all();
        for (std::size_t k = 0; k < fractions.size(); ++k)
            EXPECT_EQ(planned[k], unplanned[k]) << "classes " << classes[0] << ", composition " << k;
    }
}

// Within one scope each phase keeps a plan of its own, read at its first
// evaluation; a scope opened and closed within another leaves the outer
// plans in force. Two phases of different terms, evaluated in turn, must give
// what they give without a scope.
TEST(ExcessModels, TermPlansOfSeveralPhasesInOneScope) {
    set_phase(" QKTO ", 3);
    add_term(2, {1, 2, 1, 2}, {1.7});
    add_term(3, {1, 2, 3, 1, 1, 1}, {-0.8});
    // Phase 2: constituents 4 to 7, terms after those of phase 1.
    MODEL_CODE(2) = " QKTO ";
    PHASE_FIRST(2) = 4;
    PHASE_OFFSET(2) = 3;
    PHASE_LAST_BASIC(2) = PHASE_LAST(2) = PHASE_END(2) = 7;
    for (int c = 1; c <= 5; ++c) PHASE_FLAGS(2, c) = 0;
    AVERAGING_FLAG(2) = 0;
    TERNARY_FIRST(2) = 1;
    TERNARY_LAST(2) = 0;
    for (int i = 4; i <= 7; ++i) {
        SPECIES_MODEL_FLAGS(i) = -1;
        CONSTITUENT_CHARGE(i) = 1.0;
        SUBLATTICE_INDEX(i, 1) = 1;
    }
    EXCESS_FIRST(2) = EXCESS_LAST(1) + 1;
    EXCESS_LAST(2) = EXCESS_LAST(1);
    auto add_term_2 = [](int kind, std::vector<int> indices, double value) {
        const int t = EXCESS_LAST(2) + 1;
        EXCESS_TERM_CODE(t) = kind;
        for (int c = 1; c <= 8; ++c) EXCESS_TERM_INDICES(t, c) = c <= int(indices.size()) ? indices[c - 1] : 0;
        EXCESS_TERM_ROWS(t) = 1;
        EXCESS_TERM_VALUE(t) = value;
        EXCESS_LAST(2) = t;
    };
    add_term_2(2, {1, 3, 2, 1}, -2.3);
    add_term_2(2, {2, 4, 1, 1}, 0.9);
    add_term_2(3, {2, 3, 4, 2, 1, 1}, 1.1);
    const double x1[] = {0.2, 0.5, 0.3}, x2[] = {0.1, 0.4, 0.3, 0.2};
    auto evaluate = [&](int p) {
        const double* x = p == 1 ? x1 : x2;
        const int f = PHASE_FIRST(p), n = PHASE_END(p) - f + 1;
        for (int k = 0; k < n; ++k) MOLE_FRACTION(f + k) = x[k];
        COMPUTE_EXCESS_GIBBS(p, 3);
        std::vector<double> mu;
        for (int k = 0; k < n; ++k) mu.push_back(CHEMICAL_POTENTIAL(f + k));
        mu.push_back(EXCESS_INTEGRAL);
        return mu;
    };
    const std::vector<double> unplanned[] = {evaluate(1), evaluate(2)};
    const TermPlanScope outer;
    EXPECT_EQ(evaluate(1), unplanned[0]) << "phase 1";
    {
        // Phase 2 is first read here, beside the outer scope's plan of phase 1.
        const TermPlanScope inner;
        for (const int p : {2, 1, 2}) EXPECT_EQ(evaluate(p), unplanned[p - 1]) << "inner scope, phase " << p;
    }
    for (const int p : {1, 2}) EXPECT_EQ(evaluate(p), unplanned[p - 1]) << "after the inner scope, phase " << p;
}

// Power terms G = L sigma^n prod (x_m/sigma)^nu_m of a QKTO phase, in an
// order where consecutive terms share sigma (two exponent sets on one
// ternary), share sigma with another count (a fourth constituent too small to
// move the sum), or change sigma: each must take its own sigma^(n-1).
TEST(ExcessModels, PowerTermsSharingOrChangingSigma) {
    struct Term { std::vector<int> members, nu; double L; };
    const Term terms[] = {
        {{1, 2, 3}, {1, 1, 1}, -0.8},
        {{1, 2, 3}, {2, 1, 1}, 1.3},
        {{1, 2, 3, 5}, {1, 1, 1, 1}, 2.1},
        {{1, 2, 4}, {1, 2, 1}, -0.6},
        {{1, 2, 3}, {1, 1, 2}, 0.7},
    };
    set_phase(" QKTO ", 5);
    for (const Term& t : terms) {
        std::vector<int> indices = t.members;
        indices.insert(indices.end(), t.nu.begin(), t.nu.end());
        add_term(int(t.members.size()), indices, {t.L});
    }
    auto G = [&](const std::vector<double>& x) {
        double g = 0.0;
        for (const Term& t : terms) {
            double sigma = 0.0;
            for (int m : t.members) sigma += x[m - 1];
            double v = t.L * std::pow(sigma, double(t.members.size()));
            for (std::size_t k = 0; k < t.members.size(); ++k) v *= std::pow(x[t.members[k] - 1] / sigma, t.nu[k]);
            g += v;
        }
        return g;
    };
    for (const std::vector<double>& x : {std::vector<double>{0.2, 0.1, 0.3, 0.4, 1e-20},
                                         std::vector<double>{0.15, 0.25, 0.2, 0.3, 0.1}}) {
        const auto mu = excess_potentials(x);
        EXPECT_NEAR(EXCESS_INTEGRAL, G(x), 1e-14);
        const auto expected = numeric_potentials(x, G);
        for (int i = 0; i < 4; ++i) EXPECT_NEAR(mu[i], expected[i], 1e-7) << "constituent " << i + 1;
    }
}

// Integer exponents of Kohler/Toop pair terms and power terms are raised by
// multiplication up to a bound and through logarithms beyond it or below 0:
// both forms, and the exponent 0, must give the term and its derivatives, and
// a search's term plan must give exactly the same.
TEST(ExcessModels, TermExponentsInsideAndOutsideTheMultipliedRange) {
    struct Case { std::vector<int> indices; const char* name; };
    const Case cases[] = {
        {{1, 2, 2, 1}, "pair 1 0"},          {{1, 2, 9, 3}, "pair 8 2"},
        {{1, 2, 10, 1}, "pair 9 0"},         {{1, 2, 0, 2}, "pair -1 1"},
        {{1, 2, 3, 1, 1, 1}, "power 1 1 1"}, {{1, 2, 3, 8, 0, 2}, "power 8 0 2"},
        {{1, 2, 3, 9, 1, 0}, "power 9 1 0"}, {{1, 2, 3, -1, 2, 1}, "power -1 2 1"},
    };
    const double L = -1.9;
    for (const Case& c : cases) {
        set_phase(" QKTO ", 3);
        const bool pair = c.indices.size() == 4;
        add_term(pair ? 2 : 3, c.indices, {L});
        auto G = [&](const std::vector<double>& x) {
            if (pair) {
                const double W = x[0] + x[1], z = (x[0] - x[1]) / (2 * W);
                return L * x[0] * x[1] * std::pow(0.5 + z, c.indices[2] - 1) * std::pow(0.5 - z, c.indices[3] - 1);
            }
            const double sigma = x[0] + x[1] + x[2];
            double v = L * std::pow(sigma, 3.0);
            for (int k = 0; k < 3; ++k) v *= std::pow(x[k] / sigma, c.indices[3 + k]);
            return v;
        };
        // Fractions at which the two forms of 0.45^9 differ in the last bit.
        const std::vector<double> x = {0.45, 0.35, 0.2};
        const auto mu = excess_potentials(x);
        EXPECT_NEAR(EXCESS_INTEGRAL, G(x), 1e-13 * std::fabs(G(x))) << c.name;
        const auto expected = numeric_potentials(x, G);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(mu[i], expected[i], 1e-7) << c.name << " constituent " << i + 1;
        const double integral = EXCESS_INTEGRAL;
        const TermPlanScope plan;
        const auto planned = excess_potentials(x);
        EXPECT_EQ(EXCESS_INTEGRAL, integral) << c.name << " planned";
        for (int i = 0; i < 3; ++i) EXPECT_EQ(planned[i], mu[i]) << c.name << " planned, constituent " << i + 1;
    }
}

// The logarithms of fractions are kept per species while the fraction holds:
// a changed fraction, or another species with the kept value, is taken anew.
TEST(TermKernels, FractionLogarithmsFollowTheirValues) {
    struct Step { int species; double v; };
    const Step steps[] = {{7, 0.3}, {7, 0.3}, {7, 0.7}, {8, 0.7}, {7, 0.3}, {7, 0.0}, {7, 1e-300}, {8, 0.7}};
    for (const Step& s : steps)
        EXPECT_EQ(LOG_OF_FRACTION(s.species, s.v), s.v > 0.0 ? std::log(s.v) : 0.0)
            << "species " << s.species << " fraction " << s.v;
}

TEST(ExcessModels, WagnerPolynomialTerms) {
    set_phase(" WAGN ", 2);
    add_term(1, {1}, {0.7});
    add_term(3, {2, 2, 2}, {1.5});  // (1/3) L x2^3
    std::vector<double> mu;
    mu = excess_potentials({0.4, 0.6});
    const double R = 2.0 / 3.0 * 1.5 * 0.216;
    EXPECT_NEAR(mu[0], 0.7 - R, 1e-14);
    EXPECT_NEAR(mu[1], 1.5 * 0.36 - R, 1e-14);
}

TEST(ExcessModels, VirialGasPotentials) {
    set_phase(" IDVD ", 2);
    NUM_GAS_CONSTITUENTS = 2;
    GAS_CORRECTION(1) = 0.1;
    GAS_CORRECTION(2) = -0.2;
    GAS_CORRECTION(3) = 0.05;  // pair (1,2)
    VOLUME_CONDITION = 0.0;
    auto G = [](const std::vector<double>& x) {
        return 0.1 * x[0] * x[0] - 0.2 * x[1] * x[1] + 2 * 0.05 * x[0] * x[1];
    };
    const std::vector<double> x = {0.3, 0.7};
    std::vector<double> mu;
    mu = excess_potentials(x);
    // mu_i = 2 sum_j b_ij x_j - sum b_jk x_j x_k = d(nG)/dn_i
    const auto expected = numeric_potentials(x, G);
    for (int i = 0; i < 2; ++i) EXPECT_NEAR(mu[i], expected[i], 1e-8);
    EXPECT_NEAR(CONSTITUENT_CHARGE(1), 0.3 * 0.1, 1e-15);
}

TEST(CompositionLimit, LowerLimitTermValues) {
    set_phase(" RKMP ", 2);
    AVERAGING_FLAG(1) = -1;
    NAME_LINE_VALUE_1(1) = -0.1;
    NAME_LINE_VALUE_RT(1) = 2.0;
    NAME_LINE_VALUE_1(2) = 1.0;
    NAME_LINE_VALUE_RT(2) = 0.0;
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = 1000.0;
    std::vector<double> mu;
    mu = excess_potentials({0.05, 0.95});
    const double S = 2.0 * (1 - std::log(2.0) - 0.25);
    EXPECT_NEAR(EXCESS_INTEGRAL, S, 1e-12);
    const double P1 = 2 * 10 * 2.0 * (1 - std::log(2.0) - 0.5);
    EXPECT_NEAR(P1, -3.862944 * 2.0, 1e-6);
    EXPECT_NEAR(mu[0], P1 + S - 0.05 * P1, 1e-12);
    EXPECT_NEAR(mu[1], S - 0.05 * P1, 1e-12);
    EXPECT_EQ(COMPOSITION_LIMIT_MARK(1), -1);
    // At the limit the term vanishes, and an evaluation at another temperature
    // keeps the marks.
    CURRENT_TEMPERATURE = 900.0;
    mu = excess_potentials({0.1, 0.9});
    EXPECT_NEAR(EXCESS_INTEGRAL, 0.0, 1e-15);
    EXPECT_EQ(mu[0], 0.0);
    EXPECT_EQ(COMPOSITION_LIMIT_MARK(1), -1);
}

// A plan whose terms are all short-form pairs and multiplied power terms is
// evaluated on local copies of the fractions: the potentials, the integral
// and every work table the term-by-term evaluation leaves (fractions,
// derivatives, group fractions, the constituents and first coefficient in
// INTERACTION_TERM) must be exactly those of an evaluation without a plan.
// Pairs of exponents 1 and 1, 1 and k, k and 1, k and k; compositions with a
// constituent at 0 (terms passed over, the last one a pair or a power term),
// one so small beside another that their grouped fractions are 0 and 1,
// charges other than 1, a negative fraction and a present class-0
// constituent (which fall back to the general grouping).
TEST(ExcessModels, LocalPlanLeavesTheSameWorkTables) {
    struct Case { std::vector<int> classes; std::vector<double> charges, x; const char* name; };
    const Case cases[] = {
        {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {0.1, 0.2, 0.3, 0.25, 0.15}, "all present"},
        {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {0.3, 0.3, 0.4, 0.0, 0.0}, "last terms passed over"},
        {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {0.0, 0.0, 0.4, 0.6, 0.0}, "one pair left"},
        {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {0.0, 0.0, 0.0, 0.0, 1.0}, "no term left"},
        {{-1, 1, 1, 1, 1}, {1, 2, 1, 3, 1}, {0.2, 0.2, 0.2, 0.2, 0.2}, "charges"},
        {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {0.5, -0.1, 0.3, 0.2, 0.1}, "negative fraction"},
        {{1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {0.1, 0.2, 0.3, 0.25, 0.15}, "class 0 present"},
        {{1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {0.1, 0.2, 0.3, 0.0, 0.4}, "class 0 absent"},
        {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {0.3, 0.3, 0.2, 1e-20, 0.2}, "grouped fraction of 0 and of 1"},
    };
    for (const Case& c : cases) {
        set_phase(" QKTO ", 5);
        for (int i = 1; i <= 5; ++i) {
            SUBLATTICE_INDEX(i, 1) = c.classes[i - 1];
            CONSTITUENT_CHARGE(i) = c.charges[i - 1];
        }
        add_term(2, {1, 2, 1, 1}, {1.7});
        add_term(2, {1, 2, 3, 1}, {-0.6});
        add_term(4, {1, 2, 3, 4, 1, 2, 1, 1}, {2.1});
        add_term(3, {2, 3, 5, 1, 1, 1}, {-0.8});
        add_term(2, {3, 4, 1, 1}, {0.9});
        add_term(1, {5, 2}, {0.3});
        add_term(2, {1, 5, 2, 2}, {-1.2});
        add_term(2, {2, 4, 1, 2}, {1.3});
        add_term(2, {3, 4, 1, 4}, {-0.7});
        add_term(2, {4, 1, 3, 1}, {0.4});
        auto evaluate = [&]() {
            for (int i = 1; i <= 5; ++i) EXCESS_GROUP_FRACTION(i) = -7.0;
            for (int m = 1; m <= 4; ++m) INTERACTION_TERM.TERM_CONSTITUENTS(m) = -1;
            INTERACTION_TERM.TERM_FIRST_COEFF = -1;
            std::vector<double> v = excess_potentials(c.x);
            v.push_back(EXCESS_INTEGRAL);
            for (int i = 1; i <= 5; ++i) {
                v.push_back(EXCESS_FRACTION(i));
                v.push_back(EXCESS_PARTIAL(i));
                v.push_back(EXCESS_GROUP_FRACTION(i));
            }
            for (int m = 1; m <= 4; ++m) v.push_back(INTERACTION_TERM.TERM_CONSTITUENTS(m));
            v.push_back(INTERACTION_TERM.TERM_FIRST_COEFF);
            return v;
        };
        const auto unplanned = evaluate();
        const TermPlanScope plan;
        const auto planned = evaluate();
        ASSERT_EQ(planned.size(), unplanned.size());
        for (std::size_t k = 0; k < planned.size(); ++k)
            EXPECT_EQ(std::memcmp(&planned[k], &unplanned[k], sizeof(double)), 0)
                << c.name << ", value " << k << ": " << planned[k] << " vs " << unplanned[k];
    }
}

// Within one scope the terms that add, and what they leave in the work
// tables, follow the constituents at 0 from one evaluation to the next:
// fractions that drop terms, bring them back and drop others, each
// evaluation exactly that of an evaluation without a plan.
TEST(ExcessModels, LocalPlanFollowsTheConstituentsAtZero) {
    set_phase(" QKTO ", 5);
    for (int i = 1; i <= 5; ++i) {
        SUBLATTICE_INDEX(i, 1) = 1;
        CONSTITUENT_CHARGE(i) = 1.0;
    }
    add_term(2, {1, 2, 1, 1}, {1.7});
    add_term(4, {1, 2, 3, 4, 1, 2, 1, 1}, {2.1});
    add_term(3, {2, 3, 5, 1, 1, 1}, {-0.8});
    add_term(2, {3, 4, 1, 1}, {0.9});
    add_term(1, {5, 2}, {0.3});
    add_term(2, {1, 5, 2, 2}, {-1.2});
    const std::vector<std::vector<double>> xs = {
        {0.1, 0.2, 0.3, 0.25, 0.15}, {0.3, 0.3, 0.4, 0.0, 0.0}, {0.0, 0.0, 0.4, 0.6, 0.0},
        {0.1, 0.2, 0.3, 0.25, 0.15}, {0.0, 0.0, 0.0, 0.0, 1.0}, {0.5, 0.0, 0.0, 0.0, 0.5},
        {0.3, 0.3, 0.4, 0.0, 0.0},
    };
    auto evaluate = [&](const std::vector<double>& x) {
        for (int i = 1; i <= 5; ++i) EXCESS_GROUP_FRACTION(i) = -7.0;
        for (int m = 1; m <= 4; ++m) INTERACTION_TERM.TERM_CONSTITUENTS(m) = -1;
        INTERACTION_TERM.TERM_FIRST_COEFF = -1;
        std::vector<double> v = excess_potentials(x);
        v.push_back(EXCESS_INTEGRAL);
        for (int i = 1; i <= 5; ++i) v.insert(v.end(), {EXCESS_FRACTION(i), EXCESS_PARTIAL(i), EXCESS_GROUP_FRACTION(i)});
        for (int m = 1; m <= 4; ++m) v.push_back(INTERACTION_TERM.TERM_CONSTITUENTS(m));
        v.push_back(INTERACTION_TERM.TERM_FIRST_COEFF);
        return v;
    };
    std::vector<std::vector<double>> unplanned;
    for (const auto& x : xs) unplanned.push_back(evaluate(x));
    const TermPlanScope plan;
    for (std::size_t s = 0; s < xs.size(); ++s) {
        const auto planned = evaluate(xs[s]);
        ASSERT_EQ(planned.size(), unplanned[s].size());
        for (std::size_t k = 0; k < planned.size(); ++k)
            EXPECT_EQ(std::memcmp(&planned[k], &unplanned[s][k], sizeof(double)), 0)
                << "evaluation " << s << ", value " << k << ": " << planned[k] << " vs " << unplanned[s][k];
    }
}

// Within a plan scope COMPUTE_PHASE_POTENTIALS forms the potentials of a
// QKTO phase with a local plan in one pass (terms, standard parts, ideal
// mixing): they and every work table must be exactly those of the full
// evaluation outside a scope, also where the fractions send the pass back to
// the full evaluation (a negative fraction, a present class-0 constituent).
// Phases with parts the pass leaves out must not take it.
TEST(ExcessModels, OnePassPotentialsMatchTheFullEvaluation) {
    struct Case { std::vector<int> classes; std::vector<double> charges, x; bool one_pass; const char* name; };
    const Case cases[] = {
        {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {0.1, 0.2, 0.3, 0.25, 0.15}, true, "all present"},
        {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {0.3, 0.3, 0.4, 0.0, 0.0}, true, "two absent"},
        {{-1, 1, 1, 1, 1}, {1, 2, 1, 3, 1}, {0.2, 0.2, 0.2, 0.2, 0.2}, true, "charges"},
        {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, {0.5, -0.1, 0.3, 0.2, 0.1}, false, "negative fraction"},
        {{1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, {0.1, 0.2, 0.3, 0.25, 0.15}, false, "class 0 present"},
    };
    const auto build = [](const std::vector<int>& classes, const std::vector<double>& charges) {
        set_phase(" QKTO ", 5);
        for (int i = 1; i <= 5; ++i) {
            SUBLATTICE_INDEX(i, 1) = classes[i - 1];
            CONSTITUENT_CHARGE(i) = charges[i - 1];
            STANDARD_G(i) = 0.7 * i - 2.3;
        }
        add_term(2, {1, 2, 1, 1}, {1.7});
        add_term(2, {1, 2, 1, 2}, {-0.6});
        add_term(3, {2, 3, 5, 1, 1, 1}, {-0.8});
        add_term(2, {3, 4, 2, 1}, {0.9});
        add_term(4, {1, 2, 3, 4, 1, 2, 1, 1}, {2.1});
        add_term(2, {1, 5, 2, 2}, {-1.2});
    };
    for (const Case& c : cases) {
        build(c.classes, c.charges);
        auto evaluate = [&]() {
            for (int i = 1; i <= 5; ++i) EXCESS_GROUP_FRACTION(i) = -7.0;
            for (int m = 1; m <= 4; ++m) INTERACTION_TERM.TERM_CONSTITUENTS(m) = -1;
            INTERACTION_TERM.TERM_FIRST_COEFF = -1;
            for (int i = 1; i <= 5; ++i) MOLE_FRACTION(i) = c.x[i - 1];
            COMPUTE_PHASE_POTENTIALS(1, 3);
            std::vector<double> v{EXCESS_INTEGRAL};
            for (int i = 1; i <= 5; ++i)
                v.insert(v.end(),
                         {CHEMICAL_POTENTIAL(i), EXCESS_FRACTION(i), EXCESS_PARTIAL(i), EXCESS_GROUP_FRACTION(i)});
            for (int m = 1; m <= 4; ++m) v.push_back(INTERACTION_TERM.TERM_CONSTITUENTS(m));
            v.push_back(INTERACTION_TERM.TERM_FIRST_COEFF);
            return v;
        };
        const auto full = evaluate();
        const TermPlanScope plan;
        EXPECT_EQ(planned_kohler_toop_potentials(1), c.one_pass) << c.name;
        const auto planned = evaluate();
        ASSERT_EQ(planned.size(), full.size());
        for (std::size_t k = 0; k < planned.size(); ++k)
            EXPECT_EQ(std::memcmp(&planned[k], &full[k], sizeof(double)), 0)
                << c.name << ", value " << k << ": " << planned[k] << " vs " << full[k];
    }

    struct Kind { std::function<void()> change; const char* name; };
    const Kind kinds[] = {
        {[] {}, "plain (takes the pass)"},
        {[] { MODEL_CODE(1) = " QKTOM"; }, "magnetic"},
        {[] { MODEL_CODE(1) = " RKMP "; }, "other model"},
        {[] { PHASE_FLAGS(1, 1) = 1; }, "site scaling"},
        {[] { PHASE_FLAGS(1, 3) = 1; }, "quadruplet flag"},
        {[] { PHASE_FLAGS(1, 4) = 1; }, "sublattices"},
        {[] { AVERAGING_FLAG(1) = 1; }, "composition limit"},
        {[] { ELECTRON_REFERENCE(1) = 1; }, "charged gas"},
        {[] { PHASE_LAST(1) = PHASE_END(1) = 6; }, "additional constituent"},
        {[] { EXCESS_LAST(1) = 0; }, "no terms"},
    };
    for (const Kind& k : kinds) {
        build({1, 1, 1, 1, 1}, {1, 1, 1, 1, 1});
        k.change();
        for (int i = 1; i <= 6; ++i) MOLE_FRACTION(i) = i <= 5 ? 0.2 : 0.0;
        const TermPlanScope plan;
        EXPECT_EQ(planned_kohler_toop_potentials(1), k.name[0] == 'p') << k.name;
    }
}

// The second derivatives of the potentials of a Kohler/Toop phase with a
// local plan (pair terms of several exponents, power terms of three and four
// constituents, a constituent at 0) against central differences of ln x +
// the evaluated excess potentials, along changes e_j - x that keep the sum of
// the fractions; and the phases and fractions where the plan does not serve.
TEST(ExcessModels, KohlerToopCurvatureMatchesDifferences) {
    const std::vector<std::vector<double>> fractions = {
        {0.1, 0.2, 0.3, 0.25, 0.15}, {0.6, 0.05, 0.15, 0.2, 0.0}, {0.02, 0.9, 0.03, 0.04, 0.01}};
    auto build = [](const std::vector<int>& classes, const std::vector<double>& charges) {
        set_phase(" QKTO ", 5);
        for (int i = 1; i <= 5; ++i) {
            SUBLATTICE_INDEX(i, 1) = classes[i - 1];
            CONSTITUENT_CHARGE(i) = charges[i - 1];
        }
        add_term(2, {1, 2, 1, 1}, {1.7});
        add_term(2, {1, 2, 3, 1}, {-0.6});
        add_term(2, {2, 3, 2, 2}, {2.4});
        add_term(2, {1, 5, 1, 4}, {-1.2});
        add_term(3, {1, 2, 3, 2, 1, 1}, {-0.8});
        add_term(4, {1, 2, 3, 4, 1, 2, 1, 1}, {2.1});
        add_term(2, {3, 4, 1, 1}, {0.9});
    };
    auto potentials = [](const std::vector<double>& x) {
        auto mu = excess_potentials(x);
        for (std::size_t i = 0; i < x.size(); ++i)
            if (x[i] > 0.0) mu[i] += std::log(x[i]);
        return mu;
    };
    constexpr int ld = 6;
    double H[ld * ld];
    build({1, 1, 1, 1, 1}, {1, 1, 1, 1, 1});
    EXPECT_FALSE(kohler_toop_curvature(1, H, ld)) << "outside a plan scope";
    for (const auto& x : fractions) {
        const TermPlanScope plan;
        for (int i = 1; i <= 5; ++i) MOLE_FRACTION(i) = x[i - 1];
        ASSERT_TRUE(kohler_toop_curvature(1, H, ld));
        const double h = 1e-6;
        for (int j = 0; j < 5; ++j) {
            if (x[j] == 0.0) continue;  // the direction would leave the simplex
            std::vector<double> up = x, down = x;
            for (int i = 0; i < 5; ++i) {
                const double d = (i == j ? 1.0 : 0.0) - x[i];
                up[i] += h * d;
                down[i] -= h * d;
            }
            const auto mu_up = potentials(up), mu_down = potentials(down);
            for (int k = 0; k < 5; ++k) {
                if (x[k] == 0.0) continue;
                double analytic = 0.0;
                for (int i = 0; i < 5; ++i) analytic += H[k * ld + i] * ((i == j ? 1.0 : 0.0) - x[i]);
                const double numeric = (mu_up[k] - mu_down[k]) / (2 * h);
                EXPECT_NEAR(analytic, numeric, 1e-6 * std::max(1.0, std::fabs(numeric)))
                    << "x1 = " << x[0] << ", d mu_" << k + 1 << " along " << j + 1;
            }
        }
    }
    // Not served: charges other than 1, a present constituent of class 0
    // beside pairs of one class, a magnetic code, too small a table.
    const std::vector<double> x = fractions[0];
    struct Refusal { std::vector<int> classes; std::vector<double> charges; const char* code; int ld; const char* name; };
    const Refusal refusals[] = {
        {{1, 1, 1, 1, 1}, {1, 2, 1, 1, 1}, " QKTO ", ld, "charges"},
        {{1, 1, 1, 0, 1}, {1, 1, 1, 1, 1}, " QKTO ", ld, "class 0 present"},
        {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, " QKTOM", ld, "magnetic"},
        {{1, 1, 1, 1, 1}, {1, 1, 1, 1, 1}, " QKTO ", 4, "table"},
    };
    for (const Refusal& r : refusals) {
        build(r.classes, r.charges);
        MODEL_CODE(1) = r.code;
        const TermPlanScope plan;
        for (int i = 1; i <= 5; ++i) MOLE_FRACTION(i) = x[i - 1];
        EXPECT_FALSE(kohler_toop_curvature(1, H, r.ld)) << r.name;
    }
}
