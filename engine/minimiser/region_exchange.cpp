// A start of the minimisation for a present phase found supersaturated in
// another region of its own: the phases at fixed compositions that meet the
// mass balance at the lowest G at the present potentials.
#include <algorithm>
#include <array>
#include <cmath>

#include "minimiser/assemblage.hpp"
#include "minimiser/linear_programme.hpp"
#include "minimiser/numerics.hpp"
#include "models/models.hpp"

namespace thermocore {

namespace {

constexpr double kNone = 1e75;
// Columns of the programme: phases and stoichiometric species; a system with
// more candidates than this is not tried.
constexpr int32_t kMaxColumns = 256;
constexpr int32_t kMaxRows = MAX_COMPONENTS;
// G/RT per mole above which a candidate takes no part (it can only raise G).
constexpr double kCostLimit = 20.0;
constexpr double kEps = 1e-11;
// Share of an end member in a region above which the region holds it.
constexpr double kOffRegionShare = 1e-6;
// G/RT per mole of the component amounts by which a start must lie below the
// present state where only a lower start is taken.
constexpr double kLowerStart = 1e-6;
// G/RT per mole of the component amounts above the present state within
// which a start above it may still count (start_from_exchange).
constexpr double kNearStart = 0.1;
// G/RT per mole of the component amounts below which a start that takes in
// an absent phase (start_beside_candidate) may lie above the present state.
// Far above it, such a start led back to the same end only after a long
// detour (ZIRC_no_liq Cr .1 Fe .1 H .1 Nb .5 Ni 1 Sn 2 V .1 Zr 3 at 540 K:
// LAVES_C14 beside Ni7Zr2's end member, 2.7 on this scale, 0.55 -> 3.7 s);
// the starts that led lower lay 0.49-0.55 above it.
constexpr double kCandidateStartAbove = 1.0;

// One column: a solution phase at fixed fractions (phase > 0), one end
// member of a solution phase alone (phase and member > 0) or a
// stoichiometric species (species > 0), its G/RT per mole relative to the
// present potentials, and its content of each component.
struct Column {
    int32_t phase = 0, species = 0;
    double cost = 0.0;
    int32_t member = 0;
};

// The programme over such columns, with the columns' contents in lp_a
// (a[k][j]: column k, component j) and the component amounts in lp_b.
struct Programme : LinearProgramme<kMaxRows, kMaxColumns> {
    Programme() : LinearProgramme({kEps, 1e-9, 100}) {}

    std::array<Column, kMaxColumns> column{};

    // Minimum of sum cost n over n >= 0 with the columns' contents adding up
    // to the component amounts; false when infeasible or not settled.
    bool solve(const std::array<double, kMaxRows + 1>& amounts,
               const std::array<std::array<double, kMaxRows + 1>, kMaxColumns>& contents, double& least) {
        for (int32_t i = 1; i <= rows; ++i) {
            for (int32_t k = 0; k < cols; ++k) at(i, k) = contents[k][i];
            b(i) = amounts[i];
        }
        for (int32_t k = 0; k < cols; ++k) cost[k] = column[k].cost;
        if (LinearProgramme::solve() != LpOutcome::solved) return false;
        least = value();
        return true;
    }
};

Programme first_start, partner_start;
std::array<double, kMaxRows + 1> lp_b{};
std::array<std::array<double, kMaxRows + 1>, kMaxColumns> lp_a{};

bool stoichiometric_phases() {
    return FIRST_PURE_SPECIES >= 1 && FIRST_PURE_SPECIES <= NUM_SPECIES && PURE_PSEUDO_PHASE > NUM_SOLUTION_PHASES;
}

bool contains_absent_component(int32_t i) {
    for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j)
        if (ELEMENT_POTENTIAL(j) == 1e-75 && MINIMISER_STOICHIOMETRY(i, j) != 0.0) return true;
    return false;
}

// Adds solution phase q at its fractions (MOLE_FRACTION, or its amounts when
// it stays as it is) with the given cost; false when the table is full.
bool add_phase_column(Programme& lp, int32_t q, double cost, bool from_amounts) {
    if (lp.cols == kMaxColumns) return false;
    const int32_t k = lp.cols;
    const double n = from_amounts ? PHASE_AMOUNT(q) : 1.0;
    std::fill(lp_a[k].begin(), lp_a[k].end(), 0.0);
    for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i) {
        const double x = from_amounts ? (SPECIES_AMOUNT(i) > 0.0 ? SPECIES_AMOUNT(i) / n : 0.0) : MOLE_FRACTION(i);
        if (!(x > 0.0)) continue;
        if (contains_absent_component(i)) return true;  // not a column
        for (int32_t j = 1; j <= lp.rows; ++j) lp_a[k][j] += x * MINIMISER_STOICHIOMETRY(i, j);
    }
    lp.column[k] = Column{q, 0, cost};
    ++lp.cols;
    return true;
}

// An ideal mixture (a gas): each of its species alone stands above the
// mixture of any composition that holds it, as an end member does.
bool ideal_mixture(int32_t q) {
    return MODEL_CODE(q).view().substr(0, 5) == " IDMX" && PHASE_FIRST(q) < PHASE_END(q) &&
           PHASE_LAST_BASIC(q) == PHASE_END(q);
}

// Whether p stands beside a gas alone.
bool beside_gas_alone(int32_t p) {
    if (NUM_ASSEMBLAGE != 2 || NUM_PURE_ASSEMBLAGE != 0) return false;
    const int32_t q = ASSEMBLAGE_LIST(1) == p ? ASSEMBLAGE_LIST(2) : ASSEMBLAGE_LIST(1);
    return q != p && PHASE_AMOUNT(q) > 0.0 && ideal_mixture(q);
}

// Adds each entered end member of phase q alone as a column: with
// `off_region`, none that q's fractions (MOLE_FRACTION, its new region)
// hold; with `any_cost`, at any cost.
bool add_end_member_columns(Programme& lp, int32_t q, bool off_region = false, bool any_cost = false) {
    const double limit = any_cost ? kNone : kCostLimit;
    for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i) {
        if (SPECIES_CALC_STATUS(i) != 7 || contains_absent_component(i)) continue;
        if (off_region && MOLE_FRACTION(i) > kOffRegionShare) continue;
        double cost = end_member_energy(q, i);
        for (int32_t j = 1; j <= lp.rows; ++j) cost -= ELEMENT_POTENTIAL(j) * MINIMISER_STOICHIOMETRY(i, j);
        if (!(cost < limit)) continue;
        if (lp.cols == kMaxColumns) return false;
        const int32_t k = lp.cols;
        for (int32_t j = 1; j <= lp.rows; ++j) lp_a[k][j] = MINIMISER_STOICHIOMETRY(i, j);
        lp.column[k] = Column{q, 0, cost, i};
        ++lp.cols;
    }
    return true;
}

// The programme with p at its new composition and, when moved is not 0,
// present phase `moved` at the composition its search left; with
// `end_members`, each other present phase may also take up its end members
// alone (a phase that has to give up part of what it holds to the new
// composition may itself have to change sides of a gap inside it), and with
// `candidate_end_members` each candidate as well, and with `own_end_members`
// p itself and each present ideal mixture too (see start_from_exchange).
// The value (G/RT relative to the present potentials) when solved.
bool solve_start(Programme& lp, int32_t p, int32_t moved, double& value, bool end_members = false,
                 bool candidate_end_members = false, bool own_end_members = false, bool off_region = false) {
    lp.rows = NUM_MINIMISER_COMPONENTS;
    lp.cols = 0;
    for (int32_t j = 1; j <= lp.rows; ++j) lp_b[j] = COMPONENT_AMOUNTS(j);
    // p at its new composition first (with `off_region`, p only by its end
    // members that region does not hold), then the other present phases,
    // then the candidates.
    bool fits = off_region || (add_phase_column(lp, p, -std::log(PHASE_ACTIVITY(p)), false) && lp.cols == 1);
    if (fits && own_end_members) fits = add_end_member_columns(lp, p, off_region);
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE && fits; ++k) {
        const int32_t q = ASSEMBLAGE_LIST(k);
        if (q == p) continue;
        fits = q == moved ? add_phase_column(lp, q, -std::log(PHASE_ACTIVITY(q)), false) : add_phase_column(lp, q, 0.0, true);
        if (fits && end_members && q != moved && (exact_end_members(q) || (own_end_members && ideal_mixture(q))))
            fits = add_end_member_columns(lp, q, false, off_region && ideal_mixture(q));
    }
    for (int32_t pos = CANDIDATE_FIRST_POSITION; pos <= CANDIDATE_GROUP_C_END && fits; ++pos) {
        const int32_t q = ASSEMBLAGE_LIST(pos);
        if (q < FIRST_PHASE_INDEX || q > NUM_SOLUTION_PHASES || q == p || PHASE_AMOUNT(q) != 0.0) continue;
        const double a = PHASE_ACTIVITY(q);
        if (!(a > 0.0) || !(a < kNone) || -std::log(a) > kCostLimit) continue;
        fits = add_phase_column(lp, q, -std::log(a), false);
        if (fits && candidate_end_members && exact_end_members(q)) fits = add_end_member_columns(lp, q);
    }
    if (stoichiometric_phases())
        for (int32_t k = FIRST_PURE_SPECIES; k <= NUM_SPECIES && fits; ++k) {
            const int32_t q = SORT_INDEX(k);
            double cost = 0.0;
            if (SPECIES_AMOUNT(q) > 0.0) {
                if (SPECIES_AMOUNT(q) <= 1e-75) return false;  // a floor phase: not tried
            } else {
                const double d = CONSTITUENT_ACTIVITY(k);
                if (!(d > -kNone) || -d > kCostLimit || SPECIES_CALC_STATUS(q) < 6) continue;
                cost = -d;
            }
            if (lp.cols == kMaxColumns) return false;
            const int32_t c = lp.cols;
            for (int32_t j = 1; j <= lp.rows; ++j) lp_a[c][j] = MINIMISER_STOICHIOMETRY(q, j);
            lp.column[c] = Column{0, q, cost};
            ++lp.cols;
        }
    if (!fits || !lp.solve(lp_b, lp_a, value)) return false;
    // Only a start that holds p at its new composition, or with
    // `own_end_members` by its end members alone: beside a gas on the wrong
    // branch, the potentials that placed p's new composition are off, and
    // the lowest start can hold p as a mixture of its end members
    // (ZIRC-test64 Cr 3 H 2 Nb 1 Ni .5 O 3 Sn 2 V .1 Zr .5 at 400 K: bcc
    // held all the O, Nb and Zr beside hydrogen, 27.8 kJ above metallic bcc beside
    // a gas of Nb and Zr oxides).
    if (lp.cols == 0 || (!off_region && lp.column[0].phase != p)) return false;
    double total = 0.0, held = 0.0;
    for (int32_t k = 0; k < lp.cols; ++k) {
        total += lp.amount[k];
        if (lp.column[k].phase == p && (lp.column[k].member == 0 || own_end_members)) held += lp.amount[k];
    }
    return held > 1e-9 * total;
}

// The species and phase amounts of a solved start.
void set_start(const Programme& lp, int32_t p, int32_t moved) {
    for (int32_t q = FIRST_PHASE_INDEX; q <= NUM_SOLUTION_PHASES; ++q) {
        double n = 0.0;
        for (int32_t k = 0; k < lp.cols; ++k)
            if (lp.column[k].phase == q && lp.column[k].member == 0) n = lp.amount[k];
        const bool kept = PHASE_AMOUNT(q) > 0.0 && q != p && q != moved;
        const double before = PHASE_AMOUNT(q);
        for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i) {
            const double x = kept ? SPECIES_AMOUNT(i) / before : MOLE_FRACTION(i);
            SPECIES_AMOUNT(i) = n > 0.0 && x > 0.0 ? n * x : 0.0;
        }
        PHASE_AMOUNT(q) = n;
        for (int32_t k = 0; k < lp.cols; ++k) {
            if (lp.column[k].phase != q || lp.column[k].member == 0 || !(lp.amount[k] > 0.0)) continue;
            SPECIES_AMOUNT(lp.column[k].member) += lp.amount[k];
            PHASE_AMOUNT(q) += lp.amount[k];
        }
    }
    if (stoichiometric_phases())
        for (int32_t k = FIRST_PURE_SPECIES; k <= NUM_SPECIES; ++k) SPECIES_AMOUNT(SORT_INDEX(k)) = 0.0;
    for (int32_t k = 0; k < lp.cols; ++k)
        if (lp.column[k].species > 0) SPECIES_AMOUNT(lp.column[k].species) = lp.amount[k];
}

// True when the content of p at its fractions (MOLE_FRACTION) is not
// proportional to the system's component amounts.
bool off_overall_composition(int32_t p) {
    const int32_t m = std::min<int32_t>(NUM_MINIMISER_COMPONENTS, kMaxRows);
    std::array<double, kMaxRows + 1> c{};
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        const double x = MOLE_FRACTION(i);
        if (!(x > 0.0)) continue;
        for (int32_t j = 1; j <= m; ++j) c[j] += x * MINIMISER_STOICHIOMETRY(i, j);
    }
    // The part of c off the direction of the amounts, against |c|.
    double cb = 0.0, bb = 0.0, cc = 0.0;
    for (int32_t j = 1; j <= m; ++j) {
        cb += c[j] * COMPONENT_AMOUNTS(j);
        bb += COMPONENT_AMOUNTS(j) * COMPONENT_AMOUNTS(j);
        cc += c[j] * c[j];
    }
    if (!(bb > 0.0) || !(cc > 0.0)) return false;
    double rr = 0.0;
    for (int32_t j = 1; j <= m; ++j) {
        const double r = c[j] - cb / bb * COMPONENT_AMOUNTS(j);
        rr += r * r;
    }
    return rr > 1e-6 * cc;
}

}  // namespace

int32_t lone_phase_partner(int32_t p, const int32_t* tried, int32_t ntried) {
    if (NUM_MINIMISER_COMPONENTS > kMaxRows || !off_overall_composition(p)) return 0;
    const auto untried = [&](int32_t q) {
        for (int32_t k = 0; k < ntried; ++k)
            if (tried[k] == q) return false;
        return true;
    };
    // ln of the activity, as the costs of the programme above.
    int32_t best = 0;
    double best_ln = -kCostLimit;
    for (int32_t pos = CANDIDATE_FIRST_POSITION; pos <= CANDIDATE_GROUP_C_END; ++pos) {
        const int32_t q = ASSEMBLAGE_LIST(pos);
        if (q < FIRST_PHASE_INDEX || q > NUM_SOLUTION_PHASES || q == p || PHASE_AMOUNT(q) != 0.0) continue;
        const double a = PHASE_ACTIVITY(q);
        if (!(a > 0.0) || !(a < kNone) || !untried(q)) continue;
        if (std::log(a) > best_ln) {
            best_ln = std::log(a);
            best = q;
        }
    }
    if (stoichiometric_phases())
        for (int32_t k = FIRST_PURE_SPECIES; k <= NUM_SPECIES; ++k) {
            const int32_t t = SORT_INDEX(k);
            const double d = CONSTITUENT_ACTIVITY(k);
            if (SPECIES_AMOUNT(t) > 0.0 || SPECIES_CALC_STATUS(t) < 6 || !(d > -kNone)) continue;
            const int32_t q = SORTED_ORDER(t);  // its phase
            if (d > best_ln && untried(q)) {
                best_ln = d;
                best = q;
            }
        }
    return best;
}

namespace {
// The change d of present phase p's amounts whose content is c, each amount
// changing in proportion to itself: d_i = n_i v_i, v_i = sum_j a_ij y_j with
// (A' N A) y = c. False where p cannot hold c.
bool content_change(int32_t p, const std::array<double, kMaxRows + 1>& c, std::array<double, MAX_CONSTITUENTS>& d,
                    std::array<double, MAX_CONSTITUENTS>& v) {
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    std::array<std::array<double, kMaxRows + 2>, kMaxRows + 1> mat{};
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        const double n = SPECIES_AMOUNT(i);
        if (!(n > 0.0)) continue;
        for (int32_t j = 1; j <= m; ++j)
            for (int32_t l = 1; l <= m; ++l) mat[j][l] += n * MINIMISER_STOICHIOMETRY(i, j) * MINIMISER_STOICHIOMETRY(i, l);
    }
    double big = 0.0;
    for (int32_t j = 1; j <= m; ++j) big = std::max(big, std::fabs(mat[j][j]));
    if (!(big > 0.0)) return false;
    for (int32_t j = 1; j <= m; ++j) {
        if (std::fabs(mat[j][j]) <= 1e-12 * big) {
            // A component p does not carry: c must not hold it either.
            if (std::fabs(c[j]) > kEps) return false;
            for (int32_t l = 1; l <= m; ++l) mat[j][l] = mat[l][j] = 0.0;
            mat[j][j] = big;
        }
        mat[j][m + 1] = c[j];
    }
    for (int32_t j = 1; j <= m; ++j) {
        int32_t r = j;
        for (int32_t l = j + 1; l <= m; ++l)
            if (std::fabs(mat[l][j]) > std::fabs(mat[r][j])) r = l;
        if (!(std::fabs(mat[r][j]) > 1e-14 * big)) return false;
        std::swap(mat[r], mat[j]);
        for (int32_t l = 1; l <= m; ++l) {
            if (l == j || mat[l][j] == 0.0) continue;
            const double f = mat[l][j] / mat[j][j];
            for (int32_t k = j; k <= m + 1; ++k) mat[l][k] -= f * mat[j][k];
        }
    }
    if (PHASE_END(p) - PHASE_FIRST(p) + 1 > MAX_CONSTITUENTS) return false;
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
        const double n = SPECIES_AMOUNT(i);
        if (!(n > 0.0)) continue;
        double w = 0.0;
        for (int32_t j = 1; j <= m; ++j) w += MINIMISER_STOICHIOMETRY(i, j) * mat[j][m + 1] / mat[j][j];
        v[static_cast<size_t>(k)] = w;
        d[static_cast<size_t>(k)] = n * w;
    }
    // The change gives up the content exactly (c lies in what p can hold).
    double worst = 0.0, size = 0.0;
    for (int32_t j = 1; j <= m; ++j) {
        double given = 0.0;
        for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k)
            given += d[static_cast<size_t>(k)] * MINIMISER_STOICHIOMETRY(i, j);
        worst = std::max(worst, std::fabs(given - c[j]));
        size = std::max(size, std::fabs(c[j]));
    }
    if (!(worst <= 1e-9 * size)) return false;
    return true;
}

// The fractions a partner starts at (start_with_partner), and the largest
// share of it left out as constituents its host cannot give up.
std::array<double, MAX_CONSTITUENTS> partner_x{};
constexpr double kTraceShare = 1e-4;
// A start where a phase takes up what the gas beside it holds
// (start_taking_up_gas) keeps this share of each of its amounts at least,
// and takes this share of what it could take so.
constexpr double kKeptShare = 0.1;
constexpr double kGasUptakeShare = 0.9;
}  // namespace

bool start_with_partner(int32_t p, int32_t q, double share_of_largest) {
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    if (m > kMaxRows || NUM_FIXED_POTENTIALS != 0 || !(PHASE_AMOUNT(p) > 0.0)) return false;
    const bool solution = q <= NUM_SOLUTION_PHASES;
    int32_t t = 0;  // the stoichiometric species of q
    if (!solution) {
        for (int32_t k = FIRST_PURE_SPECIES; k <= NUM_SPECIES && t == 0; ++k)
            if (SORTED_ORDER(SORT_INDEX(k)) == q) t = SORT_INDEX(k);
        if (t == 0) return false;
    }
    // Content of one mole of q. Constituents of a solution q holding a
    // component p does not carry are left out where they make up a trace of
    // q (a little H in bcc beside a liquid that holds none): p could not give
    // them up, and q starts without them.
    std::array<double, kMaxRows + 1> c{};
    if (solution) {
        if (PHASE_END(q) - PHASE_FIRST(q) + 1 > MAX_CONSTITUENTS) return false;
        std::array<bool, kMaxRows + 1> carried{};
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            if (SPECIES_AMOUNT(i) > 0.0)
                for (int32_t j = 1; j <= m; ++j) carried[j] = carried[j] || MINIMISER_STOICHIOMETRY(i, j) != 0.0;
        double kept = 0.0, dropped = 0.0;
        for (int32_t i = PHASE_FIRST(q), k = 0; i <= PHASE_END(q); ++i, ++k) {
            const double x = MOLE_FRACTION(i) > 0.0 ? MOLE_FRACTION(i) : 0.0;
            bool held = true;
            for (int32_t j = 1; j <= m && held; ++j) held = carried[j] || MINIMISER_STOICHIOMETRY(i, j) == 0.0;
            partner_x[static_cast<size_t>(k)] = held ? x : 0.0;
            (held ? kept : dropped) += x;
        }
        if (!(kept > 0.0) || dropped > kTraceShare * kept) return false;
        // Nothing left out: the fractions stay exactly as they are.
        const double scale = dropped > 0.0 ? kept : 1.0;
        for (int32_t i = PHASE_FIRST(q), k = 0; i <= PHASE_END(q); ++i, ++k) {
            const double x = partner_x[static_cast<size_t>(k)] /= scale;
            if (x > 0.0)
                for (int32_t j = 1; j <= m; ++j) c[j] += x * MINIMISER_STOICHIOMETRY(i, j);
        }
    } else {
        for (int32_t j = 1; j <= m; ++j) c[j] = MINIMISER_STOICHIOMETRY(t, j);
    }
    // The change of p's amounts that gives up that content.
    std::array<double, MAX_CONSTITUENTS> d{}, v{};
    if (!content_change(p, c, d, v)) return false;
    // The largest share of q that leaves every amount of p positive; q takes
    // the given part of it.
    double tmax = kNone;
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k)
        if (SPECIES_AMOUNT(i) > 0.0 && d[static_cast<size_t>(k)] > 0.0) tmax = std::min(tmax, 1.0 / v[static_cast<size_t>(k)]);
    if (!(tmax < kNone) || !(tmax > 0.0)) return false;
    const double share = share_of_largest * tmax;
    double left = 0.0;
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
        if (!(SPECIES_AMOUNT(i) > 0.0)) continue;
        SPECIES_AMOUNT(i) = std::max(0.0, SPECIES_AMOUNT(i) - share * d[static_cast<size_t>(k)]);
        left += SPECIES_AMOUNT(i);
    }
    PHASE_AMOUNT(p) = left;
    if (solution) {
        for (int32_t i = PHASE_FIRST(q), k = 0; i <= PHASE_END(q); ++i, ++k) {
            const double x = partner_x[static_cast<size_t>(k)];
            if (MOLE_FRACTION(i) > 0.0) MOLE_FRACTION(i) = x;
            SPECIES_AMOUNT(i) = x > 0.0 ? share * x : 0.0;
        }
        PHASE_AMOUNT(q) = share;
    } else {
        SPECIES_AMOUNT(t) = share;
    }
    return true;
}

namespace {
// What one mole of phase q holds of each component: a solution phase at its
// fractions, or the stoichiometric species of phase q; false when q is
// neither.
bool phase_content(int32_t q, std::array<double, kMaxRows + 1>& c) {
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    c.fill(0.0);
    if (q >= FIRST_PHASE_INDEX && q <= NUM_SOLUTION_PHASES) {
        for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i)
            if (MOLE_FRACTION(i) > 0.0)
                for (int32_t j = 1; j <= m; ++j) c[j] += MOLE_FRACTION(i) * MINIMISER_STOICHIOMETRY(i, j);
        return true;
    }
    for (int32_t k = FIRST_PURE_SPECIES; k <= NUM_SPECIES; ++k) {
        const int32_t t = SORT_INDEX(k);
        if (SORTED_ORDER(t) != q) continue;
        for (int32_t j = 1; j <= m; ++j) c[j] = MINIMISER_STOICHIOMETRY(t, j);
        return true;
    }
    return false;
}

// The change w of present phase p's amounts and the amount t of a phase of
// content c that together take the place of content r: sum_i w_i a_ij +
// t c_j = r_j, with w_i = n_i v_i, v_i = sum_j a_ij y_j, the change nearest
// to proportional (y and t from [A'NA c; c' 0] [y; t] = [r; 0]). False where
// no such change exists or t is not positive. Of that exchange the share
// `share` is taken: all of it where every amount of p stays positive,
// otherwise kCornerShare of the largest share that leaves them so; p's new
// amounts n_i (1 + share v_i) go to `amount`.
constexpr double kCornerShare = 0.9;
bool exchange_through(int32_t p, const std::array<double, kMaxRows + 1>& c,
                      const std::array<double, kMaxRows + 1>& r, double& t, double& share, double* amount) {
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    const int32_t n = m + 1;
    std::array<std::array<double, kMaxRows + 3>, kMaxRows + 2> mat{};
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        const double a = SPECIES_AMOUNT(i);
        if (!(a > 0.0)) continue;
        for (int32_t j = 1; j <= m; ++j)
            for (int32_t l = 1; l <= m; ++l) mat[j][l] += a * MINIMISER_STOICHIOMETRY(i, j) * MINIMISER_STOICHIOMETRY(i, l);
    }
    double big = 0.0, size = 0.0;
    for (int32_t j = 1; j <= m; ++j) {
        big = std::max({big, std::fabs(mat[j][j]), std::fabs(c[j])});
        size = std::max(size, std::fabs(r[j]));
    }
    if (!(big > 0.0) || !(size > 0.0)) return false;
    for (int32_t j = 1; j <= m; ++j) {
        mat[j][n] = mat[n][j] = c[j];
        mat[j][n + 1] = r[j];
        if (std::fabs(mat[j][j]) <= 1e-12 * big && c[j] == 0.0) {
            // A component neither p nor the new phase holds: r must not
            // hold it either.
            if (std::fabs(r[j]) > kEps * size) return false;
            for (int32_t l = 1; l <= n; ++l) mat[j][l] = mat[l][j] = 0.0;
            mat[j][j] = big;
            mat[j][n + 1] = 0.0;
        }
    }
    for (int32_t j = 1; j <= n; ++j) {
        int32_t best = j;
        for (int32_t l = j + 1; l <= n; ++l)
            if (std::fabs(mat[l][j]) > std::fabs(mat[best][j])) best = l;
        if (!(std::fabs(mat[best][j]) > 1e-12 * big)) return false;
        std::swap(mat[best], mat[j]);
        for (int32_t l = 1; l <= n; ++l) {
            if (l == j || mat[l][j] == 0.0) continue;
            const double f = mat[l][j] / mat[j][j];
            for (int32_t k = j; k <= n + 1; ++k) mat[l][k] -= f * mat[j][k];
        }
    }
    t = mat[n][n + 1] / mat[n][n];
    if (!(t > 0.0)) return false;
    const auto v = [&](int32_t i) {
        double w = 0.0;
        for (int32_t j = 1; j <= m; ++j) w += MINIMISER_STOICHIOMETRY(i, j) * mat[j][n + 1] / mat[j][j];
        return w;
    };
    // The change must meet r exactly.
    std::array<double, kMaxRows + 1> met{};
    double largest = kNone;
    for (int32_t j = 1; j <= m; ++j) met[j] = t * c[j];
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        const double a = SPECIES_AMOUNT(i);
        if (!(a > 0.0)) continue;
        const double vi = v(i);
        if (vi < 0.0) largest = std::min(largest, -1.0 / vi);
        for (int32_t j = 1; j <= m; ++j) met[j] += a * vi * MINIMISER_STOICHIOMETRY(i, j);
    }
    for (int32_t j = 1; j <= m; ++j)
        if (!(std::fabs(met[j] - r[j]) <= 1e-9 * size)) return false;
    share = largest > 1.0 ? 1.0 : kCornerShare * largest;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        if (SPECIES_AMOUNT(i) > 0.0) amount[i] = SPECIES_AMOUNT(i) * (1.0 + share * v(i));
    return share > 0.0;
}

// The start where absent phase q takes the place of a present phase, as far
// as p can make up the difference (see exchange_through): the first
// present phase, solution phases before stoichiometric ones, for which p
// changes by more than kCornerChange of an amount (otherwise q and that
// phase are two carriers of one content, which the stability test compares
// by itself). True with the species amounts of the start in `amount`.
constexpr double kCornerChange = 1e-3;
bool corner_through(int32_t p, int32_t q, double* amount) {
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    std::array<double, kMaxRows + 1> c{}, r{};
    if (!phase_content(q, c)) return false;
    const auto changed = [&]() {
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            if (SPECIES_AMOUNT(i) > 0.0 && std::fabs(amount[i] - SPECIES_AMOUNT(i)) > kCornerChange * SPECIES_AMOUNT(i))
                return true;
        return false;
    };
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) amount[i] = SPECIES_AMOUNT(i);
    double t = 0.0, share = 0.0;
    bool found = false;
    for (int32_t s = FIRST_PHASE_INDEX; s <= NUM_SOLUTION_PHASES && !found; ++s) {
        if (s == p || !(PHASE_AMOUNT(s) > 0.0)) continue;
        r.fill(0.0);
        for (int32_t i = PHASE_FIRST(s); i <= PHASE_END(s); ++i)
            if (SPECIES_AMOUNT(i) > 0.0)
                for (int32_t j = 1; j <= m; ++j) r[j] += SPECIES_AMOUNT(i) * MINIMISER_STOICHIOMETRY(i, j);
        if (!exchange_through(p, c, r, t, share, amount) || !changed()) continue;
        found = true;
        for (int32_t i = PHASE_FIRST(s); i <= PHASE_END(s); ++i) amount[i] = (1.0 - share) * SPECIES_AMOUNT(i);
    }
    for (int32_t s = FIRST_PURE_SPECIES; stoichiometric_phases() && s <= NUM_SPECIES && !found; ++s) {
        if (!(SPECIES_AMOUNT(s) > 0.0)) continue;
        for (int32_t j = 1; j <= m; ++j) r[j] = SPECIES_AMOUNT(s) * MINIMISER_STOICHIOMETRY(s, j);
        if (!exchange_through(p, c, r, t, share, amount) || !changed()) continue;
        found = true;
        amount[s] = (1.0 - share) * SPECIES_AMOUNT(s);
    }
    if (!found) return false;
    t *= share;
    if (q <= NUM_SOLUTION_PHASES) {
        for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i)
            amount[i] = MOLE_FRACTION(i) > 0.0 ? t * MOLE_FRACTION(i) : 0.0;
    } else {
        for (int32_t k = FIRST_PURE_SPECIES; k <= NUM_SPECIES; ++k)
            if (SORTED_ORDER(SORT_INDEX(k)) == q) amount[SORT_INDEX(k)] = t;
    }
    return true;
}
}  // namespace

bool start_at_other_corner(int32_t p, double* amount) {
    if (NUM_MINIMISER_COMPONENTS > kMaxRows || NUM_FIXED_POTENTIALS != 0 || !(PHASE_AMOUNT(p) > 0.0)) return false;
    // The absent phases, nearest to forming first (ln of the activity, as
    // lone_phase_partner takes it).
    int32_t best = 0, last = 0;
    double best_ln = -kCostLimit;
    const auto consider = [&](int32_t q, double ln_a) {
        if (!(ln_a > best_ln)) return;
        last = q;
        if (!corner_through(p, q, amount)) return;
        best = q;
        best_ln = ln_a;
    };
    for (int32_t pos = CANDIDATE_FIRST_POSITION; pos <= CANDIDATE_GROUP_C_END; ++pos) {
        const int32_t q = ASSEMBLAGE_LIST(pos);
        if (q < FIRST_PHASE_INDEX || q > NUM_SOLUTION_PHASES || q == p || PHASE_AMOUNT(q) != 0.0) continue;
        const double a = PHASE_ACTIVITY(q);
        if (a > 0.0 && a < kNone) consider(q, std::log(a));
    }
    if (stoichiometric_phases())
        for (int32_t k = FIRST_PURE_SPECIES; k <= NUM_SPECIES; ++k) {
            const int32_t t = SORT_INDEX(k);
            const double d = CONSTITUENT_ACTIVITY(k);
            if (SPECIES_AMOUNT(t) > 0.0 || SPECIES_CALC_STATUS(t) < 6 || !(d > -kNone)) continue;
            consider(SORTED_ORDER(t), d);
        }
    return best != 0 && (best == last || corner_through(p, best, amount));
}

bool start_taking_up_gas(int32_t p, bool apply) {
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    if (m > kMaxRows || NUM_FIXED_POTENTIALS != 0 || !(PHASE_AMOUNT(p) > 0.0) || !beside_gas_alone(p) ||
        PHASE_END(p) - PHASE_FIRST(p) + 1 > MAX_CONSTITUENTS)
        return false;
    const int32_t q = ASSEMBLAGE_LIST(1) == p ? ASSEMBLAGE_LIST(2) : ASSEMBLAGE_LIST(1);
    // What the gas holds in species whose components p carries; the others
    // stay in the gas.
    std::array<bool, kMaxRows + 1> carried{};
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        if (SPECIES_AMOUNT(i) > 0.0)
            for (int32_t j = 1; j <= m; ++j) carried[j] = carried[j] || MINIMISER_STOICHIOMETRY(i, j) != 0.0;
    const auto given = [&](int32_t i) {
        if (!(SPECIES_AMOUNT(i) > 0.0)) return false;
        for (int32_t j = 1; j <= m; ++j)
            if (!carried[j] && MINIMISER_STOICHIOMETRY(i, j) != 0.0) return false;
        return true;
    };
    std::array<double, kMaxRows + 1> c{};
    for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i)
        if (given(i))
            for (int32_t j = 1; j <= m; ++j) c[j] += SPECIES_AMOUNT(i) * MINIMISER_STOICHIOMETRY(i, j);
    double size = 0.0;
    for (int32_t j = 1; j <= m; ++j) size = std::max(size, std::fabs(c[j]));
    std::array<double, MAX_CONSTITUENTS> d{}, v{};
    if (!(size > 0.0) || !content_change(p, c, d, v)) return false;
    // The largest share of it that leaves each amount of p at kKeptShare of
    // itself or more; p takes kGasUptakeShare of that.
    double t = 1.0;
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k)
        if (SPECIES_AMOUNT(i) > 0.0 && v[static_cast<size_t>(k)] < 0.0)
            t = std::min(t, (1.0 - kKeptShare) / -v[static_cast<size_t>(k)]);
    const double share = kGasUptakeShare * t;
    if (!(share > 0.0) || !apply) return share > 0.0;
    double left = 0.0;
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
        if (!(SPECIES_AMOUNT(i) > 0.0)) continue;
        SPECIES_AMOUNT(i) += share * d[static_cast<size_t>(k)];
        left += SPECIES_AMOUNT(i);
    }
    PHASE_AMOUNT(p) = left;
    double gas = 0.0;
    for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i) {
        if (given(i)) SPECIES_AMOUNT(i) *= 1.0 - share;
        gas += SPECIES_AMOUNT(i);
    }
    PHASE_AMOUNT(q) = gas;
    return true;
}

namespace {
// The starts from an exchange of amounts need the whole set of components as
// rows, no fixed potentials, and p supersaturated.
bool exchange_start_possible(int32_t p) {
    return NUM_FIXED_POTENTIALS == 0 && NUM_COMPONENT_ROWS == NUM_MINIMISER_COMPONENTS &&
           NUM_MINIMISER_COMPONENTS <= kMaxRows && NUM_SOLUTION_CONSTITUENTS > 0 && PHASE_ACTIVITY(p) > 1.0;
}

// Points tried on the line from what a phase holds to its new region.
constexpr int32_t kBetweenSteps = 20;

// What p holds at its search result, kept while p is evaluated elsewhere
// (between_regions).
CandidateResult between_held;
std::array<double, MAX_CONSTITUENTS> between_from{};

// p evaluated at the fractions placed; its G/RT per mole relative to the
// present potentials is set as its activity, as a search leaves it.
bool price_placed(int32_t p) {
    COMPUTE_PHASE_POTENTIALS(p, 3);
    double cost = 0.0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        const double x = MOLE_FRACTION(i);
        if (!(x > 0.0)) continue;
        cost += x * CHEMICAL_POTENTIAL(i);
        for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j)
            cost -= x * ELEMENT_POTENTIAL(j) * MINIMISER_STOICHIOMETRY(i, j);
    }
    if (!(std::fabs(cost) < kCostLimit)) return false;
    PHASE_LOG_ACTIVITY(p) = -cost;
    PHASE_ACTIVITY(p) = std::exp(-cost);
    return true;
}

// p at the fractions a share t of the way from between_from to its search
// result (between_held), evaluated there.
bool place_between(int32_t p, double t) {
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
        const auto u = static_cast<size_t>(k);
        MOLE_FRACTION(i) = (1.0 - t) * between_from[u] + t * between_held.fractions[u];
    }
    return price_placed(p);
}

// A trace that the points beyond what p holds keep (place_beyond).
constexpr double kBeyondTrace = 1e-12;

// p a share s beyond what it holds (between_from), away from its search
// result, at s up to `reach`, where the first constituent it holds more than
// a trace of runs out; a constituent that would fall below a trace there
// keeps one, and the fractions add up to what they add up to in between_from.
bool place_beyond(int32_t p, double s) {
    double from_sum = 0.0, sum = 0.0;
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
        const auto u = static_cast<size_t>(k);
        const double x = (1.0 + s) * between_from[u] - s * between_held.fractions[u];
        MOLE_FRACTION(i) = std::max(x, std::min(between_from[u], kBeyondTrace));
        from_sum += between_from[u];
        sum += MOLE_FRACTION(i);
    }
    if (!(sum > 0.0)) return false;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) MOLE_FRACTION(i) *= from_sum / sum;
    return price_placed(p);
}

// How far beyond what p holds its fractions reach before one it holds more
// than a trace of runs out; 0 when none does.
double beyond_reach(int32_t p) {
    double reach = kNone;
    for (int32_t k = 0; k <= PHASE_END(p) - PHASE_FIRST(p); ++k) {
        const auto u = static_cast<size_t>(k);
        const double d = between_held.fractions[u] - between_from[u];
        if (d > 0.0 && between_from[u] > kOffRegionShare) reach = std::min(reach, between_from[u] / d);
    }
    return reach < kNone ? reach : 0.0;
}

// No start holds p in its new region, as what it held on its old side has
// no other phase to go to (FeMnCaS-1 Ca 1.04 Fe .86 Mn .64 S 3.679 at 360 K:
// alabandite holds all the Ca; at its MnS side it would leave the Ca behind,
// and at its CaS side the MnS stays in pyrrhotite, 422 J above alabandite
// holding both beside pyrite and sulphur). One composition between the two
// regions can hold both: p is placed at points on the line from what it
// holds to its new region, each priced at its own G, and the lowest start
// that lies below the present state is taken.
bool between_regions(int32_t p) {
    const int32_t n = PHASE_END(p) - PHASE_FIRST(p) + 1;
    if (n > MAX_CONSTITUENTS || !(PHASE_AMOUNT(p) > 0.0) ||
        !(MODEL_CODE(p).begins_with(" SUBL") || MODEL_CODE(p).begins_with(" RKMP") ||
          MODEL_CODE(p).begins_with(" QKTO")))
        return false;
    between_held.take(p);
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k)
        between_from[static_cast<size_t>(k)] = SPECIES_AMOUNT(i) > 0.0 ? SPECIES_AMOUNT(i) / PHASE_AMOUNT(p) : 0.0;
    double best = -kLowerStart * amounts_scale();
    int32_t best_step = 0;
    for (int32_t step = 1; step < kBetweenSteps; ++step) {
        const double t = static_cast<double>(step) / kBetweenSteps;
        double value = 0.0;
        if (place_between(p, t) && solve_start(first_start, p, 0, value, true, true) && value < best) {
            best = value;
            best_step = step;
        }
    }
    // The other way too, beyond what p holds: its other side can lie there
    // (FeMnCaS-1 Ca 1.04 Fe .86 Mn .5 S 3.3 at 300-320 K: alabandite at
    // (Ca .69 Mn .31)S beside pyrite, its search at MnS; CaS-rich alabandite
    // giving the MnS up to pyrrhotite is 61-291 J lower, as with S 3.5 at
    // 370-380 K). The lowest start of both lines is taken.
    const double reach = beyond_reach(p);
    for (int32_t step = 1; reach > 0.0 && step < kBetweenSteps; ++step) {
        const double s = reach * static_cast<double>(step) / kBetweenSteps;
        double value = 0.0;
        if (place_beyond(p, s) && solve_start(first_start, p, 0, value, true, true) && value < best) {
            best = value;
            best_step = -step;
        }
    }
    double value = 0.0;
    if (best_step != 0 &&
        (best_step > 0 ? place_between(p, static_cast<double>(best_step) / kBetweenSteps)
                       : place_beyond(p, reach * static_cast<double>(-best_step) / kBetweenSteps)) &&
        solve_start(first_start, p, 0, value, true, true)) {
        set_start(first_start, p, 0);
        return true;
    }
    between_held.put_back(p);
    COMPUTE_PHASE_POTENTIALS(p, 3);
    between_held.put_back(p);
    return false;
}
}  // namespace

bool start_between_regions(int32_t p) { return exchange_start_possible(p) && between_regions(p); }

namespace {
// Whether the start in lp puts a present phase other than p, by the end
// members it takes up, kRegionsApart or more in some fraction from what it
// holds.
bool other_phase_put_apart(const Programme& lp, int32_t p) {
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t q = ASSEMBLAGE_LIST(k);
        if (q == p || !(PHASE_AMOUNT(q) > 0.0)) continue;
        double held = 0.0, taken = 0.0;
        for (int32_t c = 0; c < lp.cols; ++c)
            if (lp.column[c].phase == q) (lp.column[c].member == 0 ? held : taken) += lp.amount[c];
        if (!(taken > 0.0)) continue;
        for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i) {
            const double x = std::max(SPECIES_AMOUNT(i), 0.0) / PHASE_AMOUNT(q);
            double n = held * x;
            for (int32_t c = 0; c < lp.cols; ++c)
                if (lp.column[c].phase == q && lp.column[c].member == i) n += lp.amount[c];
            if (std::fabs(n / (held + taken) - x) >= kRegionsApart) return true;
        }
    }
    return false;
}

// The start beside a candidate with the other present phases taking up
// their end members (`others_move`) or at their compositions, solved in
// first_start: true where it lies within kCandidateStartAbove of the present
// state and takes in an absent phase.
bool solve_start_beside_candidate(int32_t p, bool others_move) {
    double value = 0.0;
    if (!solve_start(first_start, p, 0, value, others_move, true) ||
        !(value < kCandidateStartAbove * amounts_scale()))
        return false;
    // Only a start that takes in an absent phase by one of its end members or
    // a compound: one of the present phases alone is where the move came back
    // from, and an absent mixture at the fractions its search left it at is
    // one the searches bring in by themselves (FeMnCaS-1 Ca .3 Fe 2 Mn 2 S 1
    // at 370 K: pyrrhotite so beside alabandite led 2.3 kJ above the matte
    // the ionic liquid's own start reaches).
    bool joins = false;
    for (int32_t k = 0; k < first_start.cols && !joins; ++k) {
        const Column& c = first_start.column[k];
        if (!(first_start.amount[k] > 0.0)) continue;
        joins = c.phase > 0 ? c.member > 0 && c.phase != p && !(PHASE_AMOUNT(c.phase) > 0.0)
                            : !(SPECIES_AMOUNT(c.species) > 0.0);
    }
    return joins;
}
}  // namespace

bool start_beside_candidate(int32_t p, bool keep_others) {
    if (!exchange_start_possible(p) || !solve_start_beside_candidate(p, true)) return false;
    // A present phase put across a gap of its own by the end members it
    // takes up starts inside that gap, and the iteration can wander off from
    // there: the hydride of bcc taking up metallic Nb and V for the V hcp
    // gave up (ZIRC-noSUBI Cr .92 Fe 1.81 H .74 Nb 2.11 Ni 1.28 Sn 1e-4 V
    // .24 Zr .61 at 1371-1379 K and 100 bar) led back up to metallic bcc
    // beside the gas, and the call ended 1.5-1.7 kJ above the fcc state the
    // start with bcc kept as it was reaches at once.
    if (keep_others && other_phase_put_apart(first_start, p) && !solve_start_beside_candidate(p, false))
        solve_start_beside_candidate(p, true);
    set_start(first_start, p, 0);
    return true;
}

bool start_from_exchange(int32_t p, int32_t ncomp, bool lower_only, bool widest, bool within_gain) {
    if (!exchange_start_possible(p)) return false;
    // The widest programme first: the present phases and the candidates may
    // take up their end members as well. Where p moves only a little, what
    // it gives up is small and of a composition no candidate's search found;
    // at their search compositions the candidates take it only by pulling the
    // gas species into a hydride, a start that drifts back to where it came
    // from (ZIRC_no_liq Cr 3 Fe .5 H .1 Nb .1 Ni 3 O 3 Zr 3 at 880-900 K:
    // LAVES_C14 at Ni2(Zr,Cr) started beside ZrH2 in place of the gas and
    // came back; with LAVES_C15's end members taking the Zr it gives up, the
    // start reaches the state 87-313 J lower).
    if (widest) {
        double value = 0.0;
        if (solve_start(first_start, p, 0, value, true, true)) {
            set_start(first_start, p, 0);
            return true;
        }
    }
    // With lower_only, a start counts only where it lies below the present
    // state, whose phases all stand at cost 0 at the present potentials. With
    // within_gain, it counts too where it lies above that by less than p
    // gains at its new composition: the start's value holds every phase at a
    // fixed composition and prices what p gives up at the present
    // potentials, which the phases that take it up move away from as they
    // settle (ZIRC_no_liq Cr .5 Fe 1 H 3 Nb 3 Ni .5 O .5 Sn 1 V .5 Zr 1 at
    // 650 K: bcc in its hydride gains 0.77 RT, hcp taking the V it gives up
    // costs 1.02 RT more, and the start settles 0.03 RT below the state it
    // left). Starts far above it come back after long detours (ZIRC_no_liq
    // Cr .1 Fe .1 H .1 Nb .5 Ni 1 Sn 2 V .1 Zr 3 at 540 K: 11 RT up against
    // a gain of 0.65 RT, seven times the time of the call; Cr 3 Fe .5 H .1
    // Nb .1 Ni 3 O 3 Zr 3 at 850 K: 4.5 RT up against a gain of 11.7 RT, with
    // fcc at 9 RT taking what LAVES_C14 gives up, 1.5 times the time): it
    // counts only within kNearStart per mole of the component amounts.
    const double scale = lower_only ? amounts_scale() : 0.0;
    const auto held = [&](const Programme& lp, bool solved, const double& value) {
        if (!solved || !lower_only || value < -kLowerStart * scale) return solved;
        return within_gain && lp.cols > 0 && lp.column[0].phase == p && lp.column[0].member == 0 &&
               value < -lp.column[0].cost * lp.amount[0] - kLowerStart * scale && value < kNearStart * scale;
    };
    double own = 0.0, taken = 0.0;
    const bool own_ok = held(first_start, solve_start(first_start, p, 0, own), own);
    // A present namesake that takes the composition p leaves.
    int32_t moved = 0;
    for (int32_t c = 1; c <= 2 && moved == 0; ++c) {
        const int32_t q = unlike_namesake(p, c);
        if (q != 0 && partner_at_copy_composition(q, p, ncomp)) moved = q;
    }
    const bool taken_ok = moved != 0 && held(partner_start, solve_start(partner_start, p, moved, taken), taken);
    if (taken_ok && (!own_ok || taken < own)) {
        set_start(partner_start, p, moved);
        return true;
    }
    if (moved != 0) restore_partner(moved);
    if (own_ok) {
        set_start(first_start, p, 0);
        return true;
    }
    // No start holds p while the other present phases keep their
    // compositions: they may take up their end members as well.
    if (held(first_start, solve_start(first_start, p, 0, own, true), own)) {
        set_start(first_start, p, 0);
        return true;
    }
    // Nor then: what p held on its old side may need a candidate of another
    // composition than its search found, so the candidates may take up their
    // end members too (ZIRC_no_liq Cr 1 Fe .1 H .5 Nb .5 Ni 3 Sn .1 V .5 Zr 1
    // at 1880 K: bcc moved from the metal beside gas to its hydride leaves
    // Cr, Ni and V that no candidate at its fixed composition takes in those
    // proportions; fcc takes them, 72 kJ below the metallic bcc).
    if (held(first_start, solve_start(first_start, p, 0, own, true, true), own)) {
        set_start(first_start, p, 0);
        return true;
    }
    // Nor then, beside a gas alone: p at its new composition can hold only
    // part of what it held on its old side, and no phase at a fixed
    // composition takes the rest; p's own end members and the species of the
    // gas take it up (ZIRC-test64 Cr .5 Fe 3 H .5 Nb .5 Ni .1 O 2 Sn 2 V .1
    // Zr 3 at 2070 K: bcc held Zr-Sn-O beside an iron-rich gas, 196 kJ above
    // metallic bcc beside a gas of Zr oxides). Beside other phases such a
    // start can lead away from the lower state the moves reach otherwise
    // (FeMnCaS-1 Ca .5 Fe 2 Mn .5 S 1 at 365 K: alabandite beside the ionic
    // liquid and bcc, 856 J higher), or only lead back after long detours
    // (ZIRC_no_liq_mod1 Cr 1 Fe .1 H 2 Nb .1 O 2 Sn .5 V 3 at 2570 K: five
    // such starts, 200 times the time).
    if (!beside_gas_alone(p)) return false;
    if (held(first_start, solve_start(first_start, p, 0, own, true, true, true), own)) {
        set_start(first_start, p, 0);
        return true;
    }
    // Nor then, as the gas species that would take up what p held stand
    // too high at the present potentials: p leaves its new region (its
    // content goes to the gas, any species at any cost) and holds only its
    // end members that region does not hold (ZIRC-test64 Cr 3 H 2 Nb 1 Ni .5
    // O 3 Sn 2 V .1 Zr .5 at 440 K: bcc's new region Nb(O,Va) stood at ln a
    // 105 while NbO2 and ZrO2 stood 26 RT up; metallic bcc beside a gas of
    // those oxides is 37 kJ lower).
    if (!held(first_start, solve_start(first_start, p, 0, own, true, true, true, true), own)) return false;
    set_start(first_start, p, 0);
    return true;
}

}  // namespace thermocore
