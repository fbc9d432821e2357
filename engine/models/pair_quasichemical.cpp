// Pair (quasichemical) model of QUAS and QSOL phases. The constituents mix
// as pairs of neighbours; the equilibrium distribution of the pairs follows
// from minimising the Gibbs energy of the pair mixture under the mass balance
// of the constituents: a basis search over the pairs (a simplex-like exchange
// on the linearised problem) gives a start, a damped Newton iteration the
// distribution. All tables are static, of fixed size.
#include "models/pair_quasichemical.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "elimination.hpp"
#include "helpers.hpp"
#include "models/newton_step.hpp"
#include "models/models.hpp"
#include "properties/term_kernels.hpp"

namespace thermocore {

namespace {

constexpr double LN2 = 0.6931471805599453;
constexpr double TINY = 1e-68;
// exp of this is 1e-75; it stands in for the logarithm of a fraction that is zero or negative, so
// the estimates stay finite.
constexpr double LN_FLOOR = -172.693881974553;
constexpr double LN_TINY = -156.5757863;  // ln 1e-68
constexpr int MAX_EXCHANGES = 70;
constexpr int MAX_PASSES = 100;
// Room for the starting basis and for 70 exchanges that each try up to 70 positions.
constexpr int MAX_TRIED_BASES = 70 * 70 + 1;

// Working columns of the solver.
FArray1<double, 1, MAX_PAIR_VARIABLES> log_fraction;  // L(u)
// Holds the pair amounts that satisfy the mass balance with the basis pairs alone. The Newton
// iteration uses them later as its right-hand side, so they must belong to the final basis.
FArray1<double, 1, MAX_PAIR_VARIABLES> basis_amount;  // H(u)
FArray1<double, 1, MAX_PAIRS> potential;              // g(k)
FArray1<double, 1, MAX_PAIRS> change;                 // Δ(k)
FArray1<double, 1, MAX_PAIRS> previous_change;
// Times an absent pair was brought back in the Newton iteration; at two it stays out once it
// vanishes, which stops endless switching.
FArray1<int32_t, 1, MAX_PAIRS> revivals;
FArray2<double, 1, MAX_PAIR_VARIABLES, 1, MAX_PAIR_VARIABLES> basis_rows;
// Codes of the bases tried in one exchange search: two characters per position.
char tried_bases[MAX_TRIED_BASES][2 * MAX_PAIR_VARIABLES];
int32_t tried_count = 0;
// Group values of a QSOL phase.
FArray1<double, 1, 70> group_sum;  // G(g)
FArray1<double, 1, 70> group_norm;  // Q(g)
FArray1<double, 1, 70> group_potential;  // Y(g)

int32_t& W() { return PAIR_VARIABLE_COUNT; }
// One column with changing content: pair amounts after BUILD_PAIR_SYSTEM, potentials after
// solve_basis_potentials and after each Newton solve, coordinates in step 6. Whatever is needed
// later must be copied out before the next solve.
double& X(int32_t u) { return ELEMENT_POTENTIAL(u); }
// Indexed by variable number here, while the excess code reads the same column by constituent
// number; hence the swaps with EXCESS_SAVED in ADD_PAIR_TERNARY_TERM.
double& Fv(int32_t u) { return EXCESS_FRACTION(u); }
int32_t pair_count(int32_t w) { return w * (w + 1) / 2; }
// Needs u < v. Unlike pairs come first, row by row, and like pairs last: with w = 3, (1,2), (1,3),
// (2,3) are 1, 2, 3 and the like pairs are 4, 5, 6.
int32_t unlike_pair(int32_t u, int32_t v, int32_t w) { return (u - 1) * (2 * w - u) / 2 + (v - u); }
int32_t like_pair(int32_t u, int32_t w) { return pair_count(w) - w + u; }

bool code_is(int32_t p, const char* code) { return MODEL_CODE(p).view() == code; }

// Position of constituent i in its phase.
int32_t position(int32_t p, int32_t i) { return i - PHASE_FIRST(p) + 1; }

// The pair number is split into two bytes per position. The order counts: the same pairs at other
// positions give another code.
void record_basis(char* code) {
    for (int32_t u = 1; u <= W(); ++u) {
        const int32_t k = PAIR_BASIS(u);
        code[2 * (u - 1)] = static_cast<char>(k / 256);
        code[2 * (u - 1) + 1] = static_cast<char>(k % 256);
    }
}
// Records the current basis; false when it was tried before.
bool new_basis() {
    // Only the first 2 * W() characters are filled and compared, so W() must not change between
    // the reset of tried_count and the end of the search.
    char code[2 * MAX_PAIR_VARIABLES];
    record_basis(code);
    const size_t n = static_cast<size_t>(2 * W());
    for (int32_t i = 0; i < tried_count; ++i)
        if (std::memcmp(tried_bases[i], code, n) == 0) return false;
    // A full table stores nothing more, and the basis then still counts as new; MAX_EXCHANGES ends
    // the search in any case.
    if (tried_count < MAX_TRIED_BASES) std::memcpy(tried_bases[tried_count++], code, n);
    return true;
}

// Solves the basis equations sum_u a(K(v),u) X(u) = estimate(K(v)) + g0 for X.
void solve_basis_potentials() {
    const int32_t w = W();
    for (int32_t v = 1; v <= w; ++v) {
        const int32_t k = PAIR_BASIS(v);
        // Valid only during the basis search, when PAIR_AMOUNT still holds logarithmic estimates;
        // from step 5 on it holds amounts.
        WORK_MATRIX(v, 0) = PAIR_AMOUNT(k) + PAIR_LOG_TERM(k);
        for (int32_t u = 1; u <= w; ++u) WORK_MATRIX(v, u) = PAIR_STOICHIOMETRY(k, u);
    }
    ELIMINATE_FULL_PIVOT(1, w, w);
}

// True when every pivot of the last BUILD_PAIR_SYSTEM was non-zero.
bool last_system_regular = true;

}  // namespace

// Appends one variable and links it both ways with its constituent. The caller resets W() and the
// index column first, because a position left at zero is how the excess terms recognise an absent
// constituent.
void ADD_PAIR_VARIABLE(int32_t species, int32_t position_in_phase, double x) {
    const int32_t w = ++W();
    PAIR_VARIABLE_SPECIES(w) = species;
    Fv(w) = CONSTITUENT_CHARGE(species) * x;
    PAIR_VARIABLE_INDEX(position_in_phase) = w;
}

// The logarithm of the amount that the current X predicts for pair k. It works in either
// coordinate system, because step 6 changes the rows of PAIR_STOICHIOMETRY and the Newton solve
// returns X in matching coordinates.
double PAIR_RESIDUAL(int32_t k) {
    double s = 0.0;
    for (int32_t u = 1; u <= W(); ++u) s += PAIR_STOICHIOMETRY(k, u) * X(u);
    return s - PAIR_LOG_TERM(k);
}

// Finds the amounts with which the current basis alone meets the mass balance. The matrix is the
// transpose of the one in solve_basis_potentials. For F = (0.6, 0.4) and the basis (1,1), (1,2)
// the rows 2a + b = 0.6 and b = 0.4 give a = 0.1 and b = 0.4.
void BUILD_PAIR_SYSTEM() {
    const int32_t w = W();
    auto& A = WORK_MATRIX;
    // Row j: sum over the basis pairs of their ends of variable j times the
    // basis amounts = F(j).
    for (int32_t j = 1; j <= w; ++j) {
        A(j, 0) = Fv(j);
        for (int32_t u = 1; u <= w; ++u) A(j, u) = PAIR_STOICHIOMETRY(PAIR_BASIS(u), j);
    }
    for (int32_t j = 1; j <= w; ++j) {
        // The original size of each right-hand side is kept as the yardstick for rounding noise in
        // the back substitution.
        RHS_MAGNITUDE(j) = std::fabs(A(j, 0));
        PIVOT_PERMUTATION(j) = j;
    }
    int32_t mode = 2;
    for (int32_t k = 1; k <= w; ++k) ELIMINATION_STEP(mode, 1, k, w, w, 1e13);
    last_system_regular = true;
    for (int32_t i = w; i >= 1; --i) {
        // The pivot search permutes the columns, so the i-th solved value belongs to variable q.
        const int32_t q = PIVOT_PERMUTATION(i);
        if (A(i, i) == 0.0) {
            X(q) = 0.0;
            // The zero put into X becomes TINY below and would pass as a feasible amount; this
            // flag is what tells the search that the basis is singular.
            last_system_regular = false;
            continue;
        }
        const double x = A(i, 0) / A(i, i);
        X(q) = x;
        for (int32_t r = 1; r < i; ++r) {
            const double t = A(r, i) * x;
            double v = A(r, 0) - t;
            // A remainder more than thirteen orders below the number subtracted is cancellation
            // noise. It is set to exact zero so that a degenerate basis is recognised and does not
            // appear as a tiny positive or negative amount.
            if (std::fabs(v) * 1e13 < std::fabs(t)) v = 0.0;
            if (v != 0.0 && std::fabs(v) * 1e13 < RHS_MAGNITUDE(r)) v = 0.0;
            A(r, 0) = v;
        }
    }
    for (int32_t u = 1; u <= w; ++u) {
        // An exact zero becomes TINY, the mark for a degenerate basis pair, while a negative
        // amount stays negative. The search can then tell zero (== TINY) from infeasible (< TINY).
        if (X(u) == 0.0) X(u) = TINY;
        basis_amount(u) = X(u);
    }
}

// Adds term t to the logarithmic term of the pair formed by its first two constituents, and its
// partials to that pair's derivatives. The offset is 0 for computed pairs and W() where the unlike
// pairs follow the basic constituents.
void ADD_PAIR_TERNARY_TERM(int32_t p, int32_t t, int32_t offset) {
    // The last two digits of the code give the number of constituents, for example 203 gives 3.
    const int32_t m = EXCESS_TERM_CODE(t) % 100;
    if (m < 2 || m > 8) return;
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p);
    int32_t species[8];
    for (int32_t j = 0; j < m; ++j) {
        const int32_t pos = EXCESS_TERM_INDICES(t, j + 1);
        if (pos < 1 || first + pos - 1 > last) return;
        species[j] = first + pos - 1;
        // EXCESS_SAVED must hold the fractions by constituent on entry; a term with an absent
        // constituent contributes nothing.
        if (EXCESS_SAVED(species[j]) == 0.0) return;
    }
    for (int32_t i = first; i <= last; ++i) {
        // Brings the constituent-indexed fractions into the column the extrapolation reads and
        // parks the variable-indexed ones. The swap after the call must cover the same range, or
        // the variables' fractions are lost.
        std::swap(EXCESS_FRACTION(i), EXCESS_SAVED(i));
        EXCESS_PARTIAL(i) = 0.0;
    }
    EXCESS_INTEGRAL = 0.0;
    // The extrapolation groups the other constituents by the class each was
    // read with, as for the Kohler/Toop phases.
    for (int32_t i = first; i <= last; ++i) SPECIES_SITE_CLASS(i) = SUBLATTICE_INDEX(i, 1);
    auto& it = INTERACTION_TERM;
    it.TERM_FIRST_COEFF = t;
    it.TERM_COUNT = m;
    for (int32_t j = 0; j < m; ++j) {
        it.TERM_CONSTITUENTS(j + 1) = species[j];
        EXCESS_GROUP_FRACTION(species[j]) = EXCESS_FRACTION(species[j]);
    }
    EXTRAPOLATE_TERNARY(p, t, last, m, 4);
    for (int32_t i = first; i <= last; ++i) std::swap(EXCESS_FRACTION(i), EXCESS_SAVED(i));

    const int32_t a = PAIR_VARIABLE_INDEX(position(p, species[0]));
    const int32_t b = PAIR_VARIABLE_INDEX(position(p, species[1]));
    if (a == 0 || b == 0) return;
    const int32_t lo = std::min(a, b);
    // The numbering of unlike_pair, shifted by offset and independent of the order of a and b: W()
    // = 3, a = 3, b = 2 and offset 0 give 1 + 1 * 4 / 2 = 3.
    const int32_t k = offset + std::abs(a - b) + (lo - 1) * (2 * W() - lo) / 2;
    if (k < 1 || k > MAX_PAIRS) return;
    // Several terms can act on one pair, so both tables accumulate and must be cleared before the
    // first term.
    for (int32_t u = 1; u <= W(); ++u) PAIR_TERM_DERIVATIVE(u, k) += EXCESS_PARTIAL(PAIR_VARIABLE_SPECIES(u));
    PAIR_LOG_TERM(k) += EXCESS_INTEGRAL;
}

// Expects W(), the variable links and Fv to be set; Fv is normalised in place, so a caller that
// runs this again must refill it. The results are PAIR_AMOUNT, with a total of 0.5, and
// CHEMICAL_POTENTIAL of the variables' constituents.
void COMPUTE_PAIR_DISTRIBUTION(int32_t p, int32_t mode, int32_t flag) {
    const int32_t w = W();
    const int32_t P = pair_count(w);

    // 1. Start: normalised F, the like pairs as the first basis.
    const double total = SUM_REAL_RANGE(1, w, EXCESS_FRACTION.based());
    if (total > 0.0) SCALE_REAL_RANGE(1, w, EXCESS_FRACTION.based(), total);
    for (int32_t u = 1; u <= w; ++u) {
        log_fraction(u) = Fv(u) > 0.0 ? std::log(Fv(u)) : LN_FLOOR;
        PAIR_BASIS(u) = like_pair(u, w);
        EXCESS_SAVED(PAIR_VARIABLE_SPECIES(u)) = Fv(u);
        // A like pair has two ends of the same variable, so half the fraction fills it. These
        // amounts stay in force when the search makes no exchange.
        basis_amount(u) = Fv(u) / 2.0;
    }

    // 2. Pair table with logarithmic estimates.
    for (int32_t k = 1; k <= P; ++k)
        for (int32_t u = 1; u <= w; ++u) PAIR_STOICHIOMETRY(k, u) = 0.0;
    for (int32_t u = 1; u <= w; ++u) {
        for (int32_t v = u + 1; v <= w; ++v) {
            const int32_t k = unlike_pair(u, v, w);
            PAIR_STOICHIOMETRY(k, u) = PAIR_STOICHIOMETRY(k, v) = 1.0;
            PAIR_LOG_TERM(k) = 0.0;
            // An unlike pair cannot exceed the scarcer of its two constituents, which gives this
            // upper estimate.
            PAIR_AMOUNT(k) = std::min(log_fraction(u), log_fraction(v));
            for (int32_t j = 1; j <= w; ++j) PAIR_TERM_DERIVATIVE(j, k) = 0.0;
        }
        const int32_t k = like_pair(u, w);
        PAIR_STOICHIOMETRY(k, u) = 2.0;
        // With random mixing the like pairs become F*F/2 and the unlike ones Fu*Fv: F = (0.6, 0.4)
        // gives 0.18, 0.08 and 0.24, in total 0.5. This term supplies the factor one half.
        PAIR_LOG_TERM(k) = LN2;
        PAIR_AMOUNT(k) = log_fraction(u) - LN2;
        for (int32_t j = 1; j <= w; ++j) PAIR_TERM_DERIVATIVE(j, k) = 0.0;
    }

    // 3. Excess terms whose constituents are all variables.
    for (int32_t t = EXCESS_FIRST(p); t >= 1 && t <= EXCESS_LAST(p); ++t) {
        const int32_t m = EXCESS_TERM_CODE(t) % 100;
        if (m < 2 || m > 8) continue;
        bool all = true;
        for (int32_t j = 1; j <= m && all; ++j) {
            const int32_t pos = EXCESS_TERM_INDICES(t, j);
            all = pos >= 1 && pos <= MAX_CONSTITUENTS && PAIR_VARIABLE_INDEX(pos) != 0;
        }
        if (all) ADD_PAIR_TERNARY_TERM(p, t, 0);
    }

    // 4. Basis search.
    tried_count = 0;
    // Registers the like-pair basis so that the search cannot come back to it.
    new_basis();
    for (int32_t exchanges = 0;; ++exchanges) {
        solve_basis_potentials();
        int32_t entering = 0;
        double best = 1e-12;
        for (int32_t k = 1; k <= P; ++k) {
            bool in_basis = false;
            for (int32_t u = 1; u <= w && !in_basis; ++u) in_basis = PAIR_BASIS(u) == k;
            if (in_basis) continue;
            // How far the basis potentials predict more of pair k than its estimate. For F = (0.6,
            // 0.4) without excess terms, pair (1,2) gets (ln 0.6 + ln 0.4) / 2 = -0.714 against ln
            // 0.4 = -0.916, so it enters with d = 0.203.
            const double d = PAIR_RESIDUAL(k) - PAIR_AMOUNT(k);
            if (d > best) {
                best = d;
                entering = k;
            }
        }
        if (entering == 0 || exchanges >= MAX_EXCHANGES) break;
        int32_t accepted = 0, remembered = 0;
        // Tries the entering pair at each position until the balance has a positive solution. In
        // the same example, replacing (1,1) would need -0.1 of (2,2) and fails; replacing (2,2)
        // gives 0.1 and 0.4 and is accepted.
        for (int32_t u = 1; u <= w && accepted == 0; ++u) {
            const int32_t old = PAIR_BASIS(u);
            PAIR_BASIS(u) = entering;
            if (!new_basis()) {
                PAIR_BASIS(u) = old;
                continue;
            }
            BUILD_PAIR_SYSTEM();
            bool feasible = last_system_regular;
            for (int32_t j = 1; j <= w && feasible; ++j) feasible = basis_amount(j) >= TINY;
            if (feasible && basis_amount(u) > TINY) {
                // Leaving the loop here skips the restore below, so the entering pair stays in the
                // basis.
                accepted = u;
                break;
            }
            // A feasible exchange in which the entering pair gets amount zero is only a fallback:
            // it changes the basis but not the amounts.
            if (feasible && basis_amount(u) == TINY) remembered = u;
            PAIR_BASIS(u) = old;
        }
        if (accepted == 0) {
            if (remembered == 0) {
                // The trials overwrote basis_amount, so it is computed again for the restored
                // basis before the search stops.
                BUILD_PAIR_SYSTEM();
                break;
            }
            PAIR_BASIS(remembered) = entering;
        }
        // Needed above all for the remembered position, because later trials may have left the
        // amounts of a different basis.
        BUILD_PAIR_SYSTEM();
    }

    // 5. Starting amounts: the basis amounts, and exp of the residual for the
    // other pairs when the basis is feasible; in total 0.5.
    bool basis_positive = true;
    for (int32_t u = 1; u <= w; ++u) basis_positive = basis_positive && basis_amount(u) >= TINY;
    // TINY marks pairs that have no amount yet. Basis pairs whose amount equals the mark are
    // therefore set to zero next, which keeps the exponential estimate from overwriting them.
    for (int32_t k = 1; k <= P; ++k) PAIR_AMOUNT(k) = TINY;
    for (int32_t u = 1; u <= w; ++u) PAIR_AMOUNT(PAIR_BASIS(u)) = basis_amount(u);
    for (int32_t u = 1; u <= w; ++u)
        if (PAIR_AMOUNT(PAIR_BASIS(u)) == TINY) PAIR_AMOUNT(PAIR_BASIS(u)) = 0.0;
    if (basis_positive) {
        for (int32_t k = 1; k <= P; ++k) {
            if (PAIR_AMOUNT(k) != TINY) continue;
            // The upper bound of -0.5 keeps a poor prediction from giving a pair more than about
            // 0.61 before the scaling.
            const double n = std::exp(std::clamp(PAIR_RESIDUAL(k), LN_FLOOR, -0.5));
            PAIR_AMOUNT(k) = n < TINY ? 0.0 : n;
        }
    }
    const double sum = SUM_REAL_RANGE(1, P, PAIR_AMOUNT.based());
    if (sum > 0.0) SCALE_REAL_RANGE(1, P, PAIR_AMOUNT.based(), 2.0 * sum);
    for (int32_t k = 1; k <= P; ++k) {
        revivals(k) = 0;
        change(k) = previous_change(k) = 0.0;
    }

    // 6. Rows in the coordinates of the basis pairs: solve the transposed
    // basis system for each row. The basis rows are kept apart first, since
    // they are rewritten too.
    for (int32_t u = 1; u <= w; ++u)
        for (int32_t v = 1; v <= w; ++v) basis_rows(u, v) = PAIR_STOICHIOMETRY(PAIR_BASIS(u), v);
    // Each row becomes the coefficients that build pair k from the basis pairs; a basis pair
    // becomes a unit row. With the basis (1,1), (1,2), pair (2,2) becomes (-1, 2), that is, twice
    // (1,2) less (1,1). The mass balance then reads: sum of coefficient times amount =
    // basis_amount.
    for (int32_t k = 1; k <= P; ++k) {
        for (int32_t v = 1; v <= w; ++v) {
            WORK_MATRIX(v, 0) = PAIR_STOICHIOMETRY(k, v);
            for (int32_t u = 1; u <= w; ++u) WORK_MATRIX(v, u) = basis_rows(u, v);
        }
        ELIMINATE_FULL_PIVOT(1, w, w);
        for (int32_t u = 1; u <= w; ++u) PAIR_STOICHIOMETRY(k, u) = X(u);
    }

    // 7. Damped Newton iteration.
    auto& M = MINIMISER_MATRIX;
    // One unknown more than variables: the last one is the relative change of the total amount in
    // a full step, and it tends to zero at convergence.
    const int32_t n = w + 1;
    int32_t state = 0;
    double factor = 1.0, fraction = 0.5;
    for (int32_t pass = 1; pass <= MAX_PASSES; ++pass) {
        for (int32_t i = 1; i <= n; ++i)
            for (int32_t j = 1; j <= n; ++j) M(i, j) = 0.0;
        for (int32_t i = 1; i <= n; ++i) M(i, 141) = 0.0;
        for (int32_t k = 1; k <= P; ++k) {
            const double nk = PAIR_AMOUNT(k);
            // Absent pairs stay out of the system, as their logarithm does not exist; their
            // potential(k) is not set in this pass.
            if (!(nk > 0.0)) continue;
            potential(k) = std::log(nk) + PAIR_LOG_TERM(k);
            M(n, 141) += nk * potential(k);
            for (int32_t u = 1; u <= w; ++u) {
                const double a = PAIR_STOICHIOMETRY(k, u);
                if (a == 0.0) continue;
                const double wk = nk * a;
                M(u, n) += wk;
                M(u, 141) += potential(k) * wk;
                for (int32_t v = u; v <= w; ++v) M(u, v) += PAIR_STOICHIOMETRY(k, v) * wk;
            }
        }
        // Puts the present error of the mass balance into the right-hand side, so that a full step
        // restores the balance even though the starting amounts were scaled without regard to it.
        for (int32_t u = 1; u <= w; ++u) M(u, 141) = M(u, 141) - M(u, n) + basis_amount(u);
        for (int32_t u = 1; u <= n; ++u)
            for (int32_t v = u + 1; v <= n; ++v) M(v, u) = M(u, v);
        ASSEMBLE_MINIMISER_SYSTEM(0, 1, n);
        if (TEST_RESULT_FLAG & 1) continue;

        bool revived = false;
        for (int32_t k = 1; k <= P; ++k) {
            // An absent pair returns when the new potentials predict at least TINY of it.
            if (revivals(k) != 2 && !(PAIR_AMOUNT(k) > 0.0) && PAIR_RESIDUAL(k) >= LN_TINY) {
                PAIR_AMOUNT(k) = TINY;
                ++revivals(k);
                revived = true;
            }
        }
        // The solved system did not include the revived pairs and they have no potential(k) yet,
        // so no step is taken and the system is built anew.
        if (revived) continue;

        double lambda = 1.0, watched = 0.0, watched_previous = 0.0;
        for (int32_t k = 1; k <= P; ++k) {
            if (!(PAIR_AMOUNT(k) > 0.0)) continue;
            previous_change(k) = change(k);
            // Change of ln n_k towards ln n_k = X(W+1) + residual: the
            // residual already holds -g0, which g(k) carries as well.
            const double d = potential(k) - X(n) - (PAIR_RESIDUAL(k) + PAIR_LOG_TERM(k));
            change(k) = d;
            // Smaller changes neither limit the step nor count as watched; when all are this
            // small, watched stays zero and the iteration can end.
            if (std::fabs(d) <= 1e-12) continue;
            // A positive d lowers the amount by at most the share fraction, a negative one raises
            // it by at most factor times itself. With the starting values 0.5 and 1, d = 2 gives
            // lambda = 0.25 and halves the amount; no amount more than doubles.
            if (d > 0.0) lambda = std::min(lambda, fraction / d);
            else lambda = std::min(lambda, -factor / d);
            const double held = std::fabs(watched);
            // Keeps the largest change. On a tie it prefers one of opposite sign, or an equal one
            // whose previous change had the same sign.
            if (std::fabs(d) > held || (std::fabs(d) == held && d == -watched) ||
                (d == watched && watched * previous_change(k) > 0.0)) {
                watched = d;
                watched_previous = previous_change(k);
            }
        }
        for (int32_t k = 1; k <= P; ++k) {
            if (!(PAIR_AMOUNT(k) > 0.0)) continue;
            double nk = PAIR_AMOUNT(k) - lambda * change(k) * PAIR_AMOUNT(k);
            // Below TINY a pair counts as absent; only the revival test can bring it back.
            if (nk < TINY) nk = 0.0;
            PAIR_AMOUNT(k) = nk;
        }
        // Runs after the amounts are updated, so the new limits apply from the next pass. At the
        // cap of 32 an amount can grow to 33 times or fall to 1/33 in one pass.
        CONTROL_STEP_LENGTH(state, watched, watched_previous, factor, fraction, 32.0);
        if (pass >= 2 && watched == 0.0) break;
    }

    // 8. Potentials of the constituents.
    for (int32_t u = 1; u <= w; ++u) {
        // The like pair yields twice the potential of variable u; taking off 2 ln F leaves only
        // the departure from random mixing, which is zero without excess terms.
        double v = PAIR_RESIDUAL(like_pair(u, w)) + LN2 - 2.0 * log_fraction(u);
        for (int32_t a = 1; a <= w; ++a)
            for (int32_t b = a + 1; b <= w; ++b) {
                const int32_t k = unlike_pair(a, b, w);
                // The factor 2 turns amounts that total 0.5 into pair fractions.
                v += 2.0 * PAIR_AMOUNT(k) * PAIR_TERM_DERIVATIVE(u, k);
            }
        const int32_t i = PAIR_VARIABLE_SPECIES(u);
        CHEMICAL_POTENTIAL(i) = v * CONSTITUENT_CHARGE(i);
    }
    // Calls with flag 2 are auxiliary distributions and must not replace the pair fractions stored
    // by the main call.
    if (mode > 2 && flag != 2 && p >= 1 && p <= MAX_SOLUTION_PHASES) {
        const int32_t first = QSOL_PAIR_FIRST(p), last = QSOL_PAIR_LAST(p);
        if (first >= 1 && last <= MAX_QSOL_PAIRS) {
            for (int32_t r = first; r <= last; ++r) PAIR_RESULT_FRACTION(r) = 0.0;
            for (int32_t a = 1; a <= w; ++a)
                for (int32_t b = a; b <= w; ++b) {
                    const int32_t k = a == b ? like_pair(a, w) : unlike_pair(a, b, w);
                    const int32_t sa = PAIR_VARIABLE_SPECIES(a), sb = PAIR_VARIABLE_SPECIES(b);
                    for (int32_t r = first; r <= last; ++r) {
                        if ((QSOL_PAIR_A(r) == sa && QSOL_PAIR_B(r) == sb) ||
                            (QSOL_PAIR_A(r) == sb && QSOL_PAIR_B(r) == sa)) {
                            PAIR_RESULT_FRACTION(r) = 2.0 * PAIR_AMOUNT(k);
                            break;
                        }
                    }
                }
        }
    }
}

void COMPUTE_QUASICHEMICAL_PAIRS(int32_t p, int32_t mode) {
    W() = 0;
    const int32_t first = PHASE_FIRST(p), last_basic = PHASE_LAST_BASIC(p);

    // Given pairs: the pair species are constituents of their own.
    if (code_is(p, " QUAS ") && mode > 2) {
        // A single constituent has nothing to mix with; the potentials are left untouched.
        if (last_basic == first) return;
        for (int32_t i = first; i <= last_basic; ++i) EXCESS_FRACTION(i) = MOLE_FRACTION(i);
        CONVERT_PAIRS_TO_FRACTIONS(1, p, EXCESS_FRACTION.based());
        // EXCESS_FRACTION is the variables' column from here on: keep Y apart.
        for (int32_t i = first; i <= last_basic; ++i) EXCESS_SAVED(i) = EXCESS_FRACTION(i);
        for (int32_t i = first; i <= last_basic; ++i) {
            const int32_t u = ++W();
            PAIR_VARIABLE_SPECIES(u) = i;
            PAIR_VARIABLE_INDEX(position(p, i)) = u;
            // Dividing by the charge number turns the pair-end fractions back into mole
            // proportions, normalised just below.
            X(u) = EXCESS_SAVED(i) / CONSTITUENT_CHARGE(i);
            Fv(u) = EXCESS_SAVED(i);
        }
        const int32_t w = W();
        const double sum = SUM_REAL_RANGE(1, w, ELEMENT_POTENTIAL.based());
        if (sum != 0.0) SCALE_REAL_RANGE(1, w, ELEMENT_POTENTIAL.based(), sum);
        const int32_t npcon = PHASE_NPCON(p);
        for (int32_t u = 1; u <= w; ++u) {
            if (!(X(u) > 0.0)) continue;
            const int32_t i = PAIR_VARIABLE_SPECIES(u);
            CHEMICAL_POTENTIAL(i) = std::log(X(u)) / CONSTITUENT_CHARGE(i) - 2.0 * std::log(Fv(u));
            PAIR_LOG_TERM(u) = 0.0;
            for (int32_t k = w + 1; k <= npcon && k <= MAX_PAIRS; ++k) PAIR_TERM_DERIVATIVE(u, k) = 0.0;
        }
        // Unlike pairs get -ln 2 and like pairs 0, where the computed branch uses 0 and +ln 2: the
        // difference between the two kinds is the same.
        for (int32_t k = w + 1; k <= npcon && k <= MAX_PAIRS; ++k) PAIR_LOG_TERM(k) = -LN2;
        // This also uses EXCESS_PARTIAL as a scratch column, so the logarithms of the pair
        // fractions can be stored there only afterwards.
        for (int32_t t = EXCESS_FIRST(p); t >= 1 && t <= EXCESS_LAST(p); ++t) ADD_PAIR_TERNARY_TERM(p, t, w);
        int32_t c = 0;
        for (int32_t j = first; j <= PHASE_END(p); ++j) {
            // The counter advances for absent species too, which keeps it in step with the columns
            // of PAIR_LOG_TERM.
            if (SPECIES_MODEL_FLAGS(j) & 1) ++c;
            if (MOLE_FRACTION(j) > 0.0 && c >= 1 && c <= MAX_PAIRS)
                EXCESS_PARTIAL(j) = std::log(MOLE_FRACTION(j)) + PAIR_LOG_TERM(c);
        }
        for (int32_t u = 1; u <= w; ++u) {
            const int32_t i = PAIR_VARIABLE_SPECIES(u);
            if (!(MOLE_FRACTION(i) > 0.0)) continue;
            double s = 0.0;
            int32_t cj = w;
            for (int32_t j = last_basic + 1; j <= PHASE_END(p); ++j) {
                ++cj;
                if (cj <= MAX_PAIRS) s += MOLE_FRACTION(j) * PAIR_TERM_DERIVATIVE(u, cj);
            }
            CHEMICAL_POTENTIAL(i) += s;
        }
        // Pair species in the order (a, b), a < b.
        int32_t j = last_basic;
        // Must run before the loop below adds the like-pair logarithms: an unlike pair takes the
        // mean of its constituents' potentials without those terms and then adds its own.
        for (int32_t a = first; a <= last_basic; ++a)
            for (int32_t b = a + 1; b <= last_basic; ++b) {
                ++j;
                if (j <= PHASE_END(p) && MOLE_FRACTION(j) > 0.0)
                    CHEMICAL_POTENTIAL(j) = 0.5 * (CHEMICAL_POTENTIAL(a) + CHEMICAL_POTENTIAL(b)) + EXCESS_PARTIAL(j);
            }
        // The last step for the basic constituents, once no pair species reads their potentials
        // any more.
        for (int32_t i = first; i <= last_basic; ++i)
            if (MOLE_FRACTION(i) > 0.0) CHEMICAL_POTENTIAL(i) += EXCESS_PARTIAL(i);
        return;
    }

    // Computed pairs.
    for (int32_t i = first; i <= last_basic; ++i) PAIR_VARIABLE_INDEX(position(p, i)) = 0;
    for (int32_t g = 1; g <= 70; ++g) group_sum(g) = 0.0;
    const bool qsol = code_is(p, " QSOL ");
    int32_t w1 = 0;
    double S2 = 0.0, S3 = 0.0;
    // The group columns have 70 places.
    const int32_t ngroups = std::min(SUBLATTICE_NCON(p, 2), 70);
    if (!qsol) {
        for (int32_t i = first; i <= last_basic; ++i) {
            if (MOLE_FRACTION(i) > 1e-48) ADD_PAIR_VARIABLE(i, position(p, i), MOLE_FRACTION(i));
            EXCESS_SAVED(i) = 0.0;
        }
    } else {
        for (int32_t i = first; i <= last_basic; ++i) EXCESS_SAVED(i) = 0.0;
        for (int32_t i = first; i <= last_basic; ++i) {
            const int32_t g = SUBLATTICE_MEMBER(i, 2);
            if (g >= 1 && g <= 70) group_sum(g) += CONSTITUENT_DATA(i, 1) * MOLE_FRACTION(i);
            if (g == 1 && MOLE_FRACTION(i) > 1e-48) ADD_PAIR_VARIABLE(i, position(p, i), MOLE_FRACTION(i));
        }
        // Group 1 constituents are entered first, so variables 1..w1 belong to group 1 and can be
        // reused in the closing below.
        w1 = W();
        for (int32_t g = 2; g <= ngroups; ++g) {
            if (group_sum(g) <= 1e-48) {
                group_sum(g) = 0.0;
                if (mode >= 3)
                    for (int32_t i = first; i <= last_basic; ++i)
                        if (SUBLATTICE_MEMBER(i, 2) == g) MOLE_FRACTION(i) = SPECIES_AMOUNT(i) = 0.0;
            } else {
                S2 += group_sum(g);
                if (g >= 3) S3 += group_sum(g);
            }
        }
        if (S2 > 0.0) {
            double qsum = 0.0;
            for (int32_t g = 2; g <= ngroups; ++g) {
                // The class values weight the groups; after normalisation each entry is the share
                // group g takes of a parent's total.
                group_norm(g) = QSOL_CLASS_VALUE(p, g - 1) * group_sum(g);
                qsum += group_norm(g);
            }
            if (qsum != 0.0)
                for (int32_t g = 2; g <= ngroups; ++g) group_norm(g) /= qsum;
            for (int32_t i = first; i <= last_basic; ++i) CONSTITUENT_DATA(i, 3) = 0.0;
            for (int32_t i = first; i <= last_basic; ++i) {
                const int32_t r = QSOL_PARENT(i), g = SUBLATTICE_MEMBER(i, 2);
                if (g == 2 || (g >= 3 && MOLE_FRACTION(r) > 0.0)) CONSTITUENT_DATA(r, 3) += MOLE_FRACTION(i);
            }
            for (int32_t i = first; i <= last_basic; ++i) {
                const int32_t r = QSOL_PARENT(i), g = SUBLATTICE_MEMBER(i, 2);
                if (g == 2 || (g >= 3 && g <= ngroups && MOLE_FRACTION(r) > 0.0)) {
                    // Splits the total of each parent over the groups in the same proportions: a
                    // total of 0.4 with shares 0.75 and 0.25 gives 0.3 and 0.1. Only group 2
                    // members then become pair variables, next to group 1.
                    MOLE_FRACTION(i) = CONSTITUENT_DATA(r, 3) * group_norm(g);
                    if (g == 2 && MOLE_FRACTION(i) > 1e-48)
                        ADD_PAIR_VARIABLE(i, position(p, i), MOLE_FRACTION(i));
                }
            }
            if (mode == 4 && PHASE_AMOUNT(p) > 0.0) {
                // The amount left for the basic constituents once the species after them are taken
                // off; species with no amount stay at zero.
                double A = PHASE_AMOUNT(p);
                for (int32_t j = last_basic + 1; j <= PHASE_END(p); ++j) A -= SPECIES_AMOUNT(j);
                for (int32_t i = first; i <= last_basic; ++i) {
                    const int32_t g = SUBLATTICE_MEMBER(i, 2);
                    if ((g == 2 || (g >= 3 && MOLE_FRACTION(QSOL_PARENT(i)) > 0.0)) && SPECIES_AMOUNT(i) > 0.0)
                        SPECIES_AMOUNT(i) = A * MOLE_FRACTION(i);
                }
            }
        }
    }
    // With one variable or none there is no pair equilibrium to solve.
    if (W() > 1) COMPUTE_PAIR_DISTRIBUTION(p, mode, 1);

    // Without both group 2 and a higher group, the ideal term is all that is still missing.
    if (!(qsol && group_sum(2) != 0.0 && S3 != 0.0)) {
        for (int32_t i = first; i <= last_basic; ++i)
            if (MOLE_FRACTION(i) > 0.0) CHEMICAL_POTENTIAL(i) += std::log(MOLE_FRACTION(i));
        return;
    }

    // QSOL closing. V, U, E live in columns 3, 2 and 4 of CONSTITUENT_DATA.
    auto V = [](int32_t i) -> double& { return CONSTITUENT_DATA(i, 3); };
    auto U = [](int32_t i) -> double& { return CONSTITUENT_DATA(i, 2); };
    auto E = [](int32_t i) -> double& { return CONSTITUENT_DATA(i, 4); };
    auto wt = [](int32_t i) { return CONSTITUENT_DATA(i, 1); };
    auto group = [](int32_t i) { return SUBLATTICE_MEMBER(i, 2); };
    double s1 = group_sum(1), D = 0.0;
    for (int32_t i = first; i <= last_basic; ++i) {
        if (group(i) != 2) continue;
        s1 += MOLE_FRACTION(i);
        const int32_t r = QSOL_PARENT(i);
        // Reuses the parent totals collected above, now weighted with the charge number; they are
        // divided by their sum D further down.
        V(r) = -CONSTITUENT_CHARGE(i) * V(r);
        D += V(r);
        const int32_t pos = SUBLATTICE_MEMBER(i, 1);
        // Takes the group 2 constituents out of the variables, so that excess terms in the
        // auxiliary distributions see group 1 and one added constituent only.
        if (pos >= 1 && pos <= MAX_CONSTITUENTS) PAIR_VARIABLE_INDEX(pos) = 0;
    }
    if (s1 == 0.0) return;
    for (int32_t i = first; i <= last_basic; ++i) U(i) = 0.0;
    for (int32_t u = 1; u <= W(); ++u) {
        const int32_t i = PAIR_VARIABLE_SPECIES(u);
        // Saves the potentials of the main distribution. This must come before the auxiliary
        // calls, which change W() and overwrite CHEMICAL_POTENTIAL.
        U(i) = (MOLE_FRACTION(i) > 0.0 ? std::log(MOLE_FRACTION(i) / s1) : 0.0) + CHEMICAL_POTENTIAL(i);
    }
    double T = 0.0;
    for (int32_t i = first; i <= last_basic; ++i) {
        const int32_t r = QSOL_PARENT(i), g = group(i);
        if (g == 2) {
            const double c = 1.0 / wt(r);
            V(r) = D != 0.0 ? c * V(r) / D : 0.0;
            if (w1 > 0 && c * group_sum(2) > 1e-48) {
                // Refills the group 1 fractions for each constituent, because the distribution
                // normalises them in place.
                for (int32_t u = 1; u <= w1; ++u) {
                    const int32_t j = PAIR_VARIABLE_SPECIES(u);
                    Fv(u) = CONSTITUENT_CHARGE(j) * MOLE_FRACTION(j);
                }
                W() = w1 + 1;
                PAIR_VARIABLE_SPECIES(w1 + 1) = i;
                // Constituent i stands in for the whole of group 2 in this auxiliary distribution;
                // T collects the results weighted by V.
                Fv(w1 + 1) = c * group_sum(2) * CONSTITUENT_CHARGE(i);
                PAIR_VARIABLE_INDEX(position(p, i)) = w1 + 1;
                for (int32_t j = first; j <= last_basic; ++j) EXCESS_SAVED(j) = 0.0;
                COMPUTE_PAIR_DISTRIBUTION(p, mode, 2);
                T += (std::log(c * group_sum(2) / (c * group_sum(2) + group_sum(1))) + CHEMICAL_POTENTIAL(i)) * V(r);
                // Unlinks i again before the next group 2 constituent takes the same variable.
                PAIR_VARIABLE_INDEX(position(p, i)) = 0;
            }
        } else if (g >= 3) {
            E(i) = STANDARD_G(r) - STANDARD_G(i);
        }
    }
    for (int32_t g = 3; g <= ngroups; ++g) group_potential(g) = -T;
    for (int32_t t = EXCESS_FIRST(p); t >= 1 && t <= EXCESS_LAST(p); ++t) {
        // One-constituent terms, which the pair code skips because it asks for at least two
        // constituents, act here on the potential of their group.
        if (EXCESS_TERM_CODE(t) % 100 != 1) continue;
        const int32_t c = first + EXCESS_TERM_INDICES(t, 1) - 1;
        if (c < first || c > last_basic) continue;
        const int32_t g = group(c);
        if (g >= 3 && g <= ngroups) group_potential(g) += EXCESS_TERM_VALUE(t) * V(QSOL_PARENT(c));
    }
    // Tells whether group 2 falls short of twice group 1. Taken now, since the group sums are
    // overwritten below.
    const double J = group_sum(2) - 2.0 * group_sum(1);
    double R = 1.0, K = 0.0;
    if (J < 0.0) {
        for (int32_t g = 3; g <= ngroups; ++g) group_sum(g) /= group_sum(1) + S3;
        // Below 1 when group 2 is short: sums of 0.2 and 0.3 give (0.3 / 0.4)^2 = 0.5625. At J = 0
        // it would be 1, and the divisors of the two branches agree there too.
        R = std::pow(group_sum(2) / (2.0 * group_sum(1)), 2);
        K = std::log((group_sum(1) + group_sum(2)) / (3.0 * S3 + group_sum(1) + group_sum(2))) +
            S3 * J / ((group_sum(1) + group_sum(2)) * group_sum(2));
    } else {
        for (int32_t g = 3; g <= ngroups; ++g) group_sum(g) /= S2 - group_sum(1);
    }
    // What the higher groups leave over becomes the common value of groups 1 and 2. It is taken
    // before the division by R, which applies to the higher groups only.
    double rest = 1.0;
    for (int32_t g = 3; g <= ngroups; ++g) rest -= group_sum(g);
    group_sum(1) = group_sum(2) = rest;
    for (int32_t g = 3; g <= ngroups; ++g) group_sum(g) /= R;
    for (int32_t i = first; i <= last_basic; ++i) {
        const int32_t r = QSOL_PARENT(i), g = group(i);
        // Each constituent starts from the saved potential of its parent; a parent that was no
        // pair variable contributes zero.
        const double a = U(r);
        double mu = a;
        if (g == 1) {
            // Group 1 subtracts the logarithm of the remaining share, while group 2 adds it when J
            // > 0 and uses K otherwise.
            if (group_sum(1) > 0.0) mu = a - wt(i) * std::log(group_sum(1));
        } else if (g == 2) {
            if (J <= 0.0) mu = a + K * wt(i);
            else if (group_sum(2) > 0.0) mu = a + wt(i) * std::log(group_sum(2));
        } else if (g >= 3 && g <= ngroups) {
            if (group_sum(g) > 0.0) mu += wt(i) * std::log(group_sum(g));
            mu += group_potential(g) * wt(r);
            for (int32_t j = first; j <= last_basic; ++j) {
                if (j == i || group(j) != g) continue;
                const int32_t rj = QSOL_PARENT(j);
                // Interaction with the other members of the same group, weighted by the parent's
                // V. The bracket changes sign when i and j are exchanged.
                mu += (E(i) * wt(rj) - E(j) * wt(r)) * V(rj);
            }
        }
        CHEMICAL_POTENTIAL(i) = mu;
    }
}

}  // namespace thermocore
