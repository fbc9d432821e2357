// Site fractions and the general distribution of a phase total into end-member
// potentials, for one to five sublattices (the counts the code handles with a
// fixed count and the others), against a plain evaluation of the same sums.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine_state.hpp"
#include "properties/phase_assembly.hpp"
#include "properties/standard_state.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

constexpr int kConstituents[6] = {0, 2, 3, 2, 2, 3};  // per sublattice

// Phase 1 of the given model with n sublattices and every combination of
// constituents as an end member (species 1..); sublattice s holds sites
// 1..kConstituents[s]. Returns the number of end members.
int32_t phase_with_sublattices(int32_t n, const char* code) {
    int32_t err = 0;
    TQAHS(&err);
    MODEL_CODE(1) = code;
    for (int c = 1; c <= 5; ++c) PHASE_FLAGS(1, c) = 0;
    NUM_SUBLATTICES(1) = n;
    SINGLE_MIXING_SUBLATTICE(1) = 0;
    SUBO_PARTNER(1) = 0;
    int32_t members = 1;
    for (int32_t s = 1; s <= n; ++s) {
        members *= kConstituents[s];
        SUBLATTICE_NCON(1, s) = kConstituents[s];
        SITE_LAST(1, s) = kConstituents[s];
    }
    PHASE_FIRST(1) = 1;
    PHASE_LAST(1) = PHASE_LAST_BASIC(1) = PHASE_END(1) = members;
    for (int32_t i = 1; i <= members; ++i) {
        int32_t rest = i - 1;
        for (int32_t s = 1; s <= n; ++s) {
            const int32_t k = rest % kConstituents[s] + 1;
            rest /= kConstituents[s];
            SUBLATTICE_MEMBER(i, s) = k;
            MEMBER_SITE(i, s) = k;
        }
    }
    return members;
}

// Site fractions summing to 1 per sublattice, one of them zero on the first
// sublattice when there is more than one sublattice.
void set_site_fractions(int32_t n) {
    for (int32_t s = 1; s <= n; ++s) {
        double total = 0.0;
        for (int32_t k = 1; k <= kConstituents[s]; ++k) total += k + 0.1 * s;
        for (int32_t k = 1; k <= kConstituents[s]; ++k) SITE_FRACTION(k, s) = (k + 0.1 * s) / total;
    }
    if (n > 1) SITE_FRACTION(1, 1) = 0.0;
}

}  // namespace

// Constituent fractions to site fractions (sums over the end members holding
// each constituent) and back (products), for every sublattice count.
TEST(SiteFractions, SumsAndProductsForEachSublatticeCount) {
    for (int32_t n = 1; n <= 5; ++n) {
        SCOPED_TRACE(n);
        const int32_t members = phase_with_sublattices(n, " SUBL ");
        double total = 0.0;
        for (int32_t i = 1; i <= members; ++i) total += i;
        for (int32_t i = 1; i <= members; ++i) MOLE_FRACTION(i) = i / total;
        COMPUTE_SITE_FRACTIONS(1, 1);
        for (int32_t s = 1; s <= n; ++s) {
            for (int32_t k = 1; k <= kConstituents[s]; ++k) {
                double y = 0.0;
                for (int32_t i = 1; i <= members; ++i)
                    if (MEMBER_SITE(i, s) == k) y += MOLE_FRACTION(i);
                EXPECT_NEAR(SITE_FRACTION(k, s), y, 1e-15) << s << " " << k;
            }
        }
        set_site_fractions(n);
        COMPUTE_SITE_FRACTIONS(1, 2);
        for (int32_t i = 1; i <= members; ++i) {
            double x = 1.0;
            for (int32_t s = 1; s <= n; ++s) x *= SITE_FRACTION(MEMBER_SITE(i, s), s);
            EXPECT_EQ(MOLE_FRACTION(i), x) << i;
        }
    }
}

// The phase total S and end-member terms P handed in (kind 5) give
// mu(j) = -n S + the sum over end members I and sublattices w where I and j
// share the constituent on w of P(I) times I's site fractions on the other
// sublattices. The same holds when a constituent number lies beyond the
// sublattice's count (the sums then come from a scan). The excess derivatives
// (kind 6) give mu(i) = S - sum of D y + the derivatives of i's constituents.
TEST(PhaseAssembly, GeneralDistributionForEachSublatticeCount) {
    for (int32_t n = 1; n <= 5; ++n) {
        for (const bool beyond : {false, true}) {
            SCOPED_TRACE(testing::Message() << n << (beyond ? " with a position beyond the count" : ""));
            const int32_t members = phase_with_sublattices(n, " SUBS ");
            if (beyond) SUBLATTICE_NCON(1, n) = kConstituents[n] - 1;
            set_site_fractions(n);
            const double S = -1.75;
            for (int32_t i = 1; i <= members; ++i) EXCESS_PARTIAL(i) = 1.0 + 0.37 * i - 0.01 * i * i;
            std::vector<double> expected(static_cast<size_t>(members) + 1, -n * S);
            for (int32_t j = 1; j <= members; ++j) {
                for (int32_t I = 1; I <= members; ++I) {
                    for (int32_t w = 1; w <= n; ++w) {
                        if (SUBLATTICE_MEMBER(I, w) != SUBLATTICE_MEMBER(j, w)) continue;
                        double E = EXCESS_PARTIAL(I);
                        for (int32_t s = 1; s <= n; ++s)
                            if (s != w) E *= SITE_FRACTION(MEMBER_SITE(I, s), s);
                        expected[static_cast<size_t>(j)] += E;
                    }
                }
            }
            EXCESS_INTEGRAL = S;
            ASSEMBLE_PHASE_PROPERTIES(1, 5);
            EXPECT_EQ(EXCESS_INTEGRAL, n * S);
            for (int32_t j = 1; j <= members; ++j)
                EXPECT_NEAR(CHEMICAL_POTENTIAL(j), expected[static_cast<size_t>(j)], 1e-13) << j;
        }

        const int32_t members = phase_with_sublattices(n, " SUBS ");
        set_site_fractions(n);
        const double S = 0.5;
        double g = S;
        for (int32_t s = 1; s <= n; ++s) {
            for (int32_t k = 1; k <= kConstituents[s]; ++k) {
                SUBLATTICE_TERM_DERIVATIVE(k, s) = 0.3 * k - 0.2 * s;
                g -= SUBLATTICE_TERM_DERIVATIVE(k, s) * SITE_FRACTION(k, s);
            }
        }
        EXCESS_INTEGRAL = S;
        ASSEMBLE_PHASE_PROPERTIES(1, 6);
        for (int32_t i = 1; i <= members; ++i) {
            double mu = g;
            for (int32_t s = 1; s <= n; ++s) mu += SUBLATTICE_TERM_DERIVATIVE(MEMBER_SITE(i, s), s);
            EXPECT_NEAR(CHEMICAL_POTENTIAL(i), mu, 1e-14) << n << " " << i;
        }
    }
}

// The magnetic Tc and beta partials taken together (ASSEMBLE_MAGNETIC_PARTIALS)
// are bit for bit the two kind-5 distributions taken one after the other, and
// leave the work areas as the second one does: for every sublattice count,
// with end members whose two values are 0 (passed over) or only one of them,
// a zero site fraction, and a position beyond a sublattice's count.
TEST(PhaseAssembly, MagneticPartialsAsTwoDistributions) {
    for (int32_t n = 1; n <= 5; ++n) {
        for (const bool beyond : {false, true}) {
            SCOPED_TRACE(testing::Message() << n << (beyond ? " with a position beyond the count" : ""));
            const int32_t members = phase_with_sublattices(n, " SUBLM");
            PHASE_FLAGS(1, 1) = 1;  // a general sublattice phase, as the reader marks one
            if (beyond) SUBLATTICE_NCON(1, n) = kConstituents[n] - 1;
            set_site_fractions(n);
            for (int32_t i = 1; i <= members; ++i) {
                CONSTITUENT_DATA(i, 1) = i % 3 == 0 ? 0.0 : 1043.0 - 97.0 * i;
                CONSTITUENT_DATA(i, 2) = i % 2 == 0 ? 0.0 : 2.22 - 0.31 * i;
            }
            const double tc = 312.5, beta = -0.75;
            std::vector<double> tc_partial(static_cast<size_t>(members) + 1), beta_partial = tc_partial;
            for (int32_t i = 1; i <= members; ++i) EXCESS_PARTIAL(i) = CONSTITUENT_DATA(i, 1);
            EXCESS_INTEGRAL = tc;
            ASSEMBLE_PHASE_PROPERTIES(1, 5);
            for (int32_t i = 1; i <= members; ++i) tc_partial[static_cast<size_t>(i)] = CHEMICAL_POTENTIAL(i);
            for (int32_t i = 1; i <= members; ++i) EXCESS_PARTIAL(i) = CONSTITUENT_DATA(i, 2);
            EXCESS_INTEGRAL = beta;
            ASSEMBLE_PHASE_PROPERTIES(1, 5);
            for (int32_t i = 1; i <= members; ++i) beta_partial[static_cast<size_t>(i)] = CHEMICAL_POTENTIAL(i);
            const double integral = EXCESS_INTEGRAL;

            for (int32_t i = 1; i <= members; ++i) EXCESS_PARTIAL(i) = CHEMICAL_POTENTIAL(i) = 99.0;
            ASSEMBLE_MAGNETIC_PARTIALS(1, tc, beta);
            EXPECT_EQ(EXCESS_INTEGRAL, integral);
            for (int32_t i = 1; i <= members; ++i) {
                EXPECT_EQ(TC_PARTIAL(i), tc_partial[static_cast<size_t>(i)]) << i;
                EXPECT_EQ(BETA_PARTIAL(i), beta_partial[static_cast<size_t>(i)]) << i;
                EXPECT_EQ(CHEMICAL_POTENTIAL(i), beta_partial[static_cast<size_t>(i)]) << i;
                EXPECT_EQ(EXCESS_PARTIAL(i), CONSTITUENT_DATA(i, 2)) << i;
            }
        }
    }
}
