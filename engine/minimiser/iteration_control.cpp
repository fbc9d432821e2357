// The damped Newton iteration of one phase assemblage: one pass solves the
// Newton system, lets the convergence test adjust the solution phases, limits
// and applies the step, drops what vanishes and decides how the assemblage
// goes on.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "elimination.hpp"
#include "helpers.hpp"
#include "minimiser/assemblage.hpp"
#include "minimiser/numerics.hpp"
#include "minimiser/phase_species.hpp"
#include "models/models.hpp"
#include "models/phase_curvature.hpp"
#include "properties/standard_state.hpp"
#include "properties/term_kernels.hpp"

namespace thermocore {

// Binary series x_i x_j S(x_i - x_j), S(t) = sum_v L_v t^v, alone.
bool binary_rk_mixture(int32_t p) {
    if (!MODEL_CODE(p).is(" RKMP ") || PHASE_LAST_BASIC(p) != PHASE_LAST(p) || PHASE_LAST(p) != PHASE_END(p) ||
        (PHASE_FLAGS(p, 3) & 1) || (PHASE_FLAGS(p, 4) & 1) || (PHASE_FLAGS(p, 5) & 1) || (AVERAGING_FLAG(p) & 1) ||
        (p == 1 && ELECTRON_REFERENCE(1) > 0))
        return false;
    for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); t += EXCESS_TERM_ROWS(t) > 0 ? EXCESS_TERM_ROWS(t) : 1)
        if (EXCESS_TERM_CODE(t) % 100 != 2) return false;
    return true;
}

// Lower bound of the excess potential (ln of the activity coefficient) of
// constituent c of a binary_rk_mixture p over every composition. With
// a = x_i, b = x_j, t = a - b, a term adds to it
//   b (1 - a) S + a b (1 - t) S'   for c = i,
//   a (1 - b) S - a b (1 + t) S'   for c = j,
//   -a b (S + t S')                 for any other c,
// and as |t| <= 1, a + b <= 1 and a b <= 1/4, with s0 = sum |L_v| and
// s1 = sum v |L_v|, that lies within s0 + s1 / 2 (c in the pair) or
// (s0 + s1) / 4 (c outside it) of 0.
double rk_excess_floor(int32_t p, int32_t c) {
    const int32_t o = PHASE_OFFSET(p);
    double floor = 0.0;
    for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); t += EXCESS_TERM_ROWS(t) > 0 ? EXCESS_TERM_ROWS(t) : 1) {
        double s0 = 0.0, s1 = 0.0;
        for (int32_t v = 0; v < EXCESS_TERM_INDICES(t, 3); ++v) {
            const double L = std::fabs(EXCESS_TERM_VALUE(t + v));
            s0 += L;
            s1 += v * L;
        }
        const bool in_pair = o + EXCESS_TERM_INDICES(t, 1) == c || o + EXCESS_TERM_INDICES(t, 2) == c;
        floor -= in_pair ? s0 + 0.5 * s1 : 0.25 * (s0 + s1);
    }
    return floor;
}

namespace {

// ln 1e-75: the driving force of a species with a component at the floor.
constexpr double floor_log = -172.693881974553;
// Newton passes of one assemblage after which it has failed.
constexpr int32_t max_iterations = 24000;
// Passes in a row with a component potential beyond 1e4 in magnitude after
// which an assemblage of 250 passes or more has failed. Such potentials
// (activities below e^-10000) come from a Newton system that is singular in
// effect: the ratio test then lets through a step of about 1e-7 per pass, the
// amounts stay where they are, and nothing but the 6000-pass limit would end
// the assemblage. Converging assemblages leave that range within a few dozen
// passes.
constexpr int32_t max_unsettled_passes = 200;
// Passes and trace insertions of an assemblage, since it was set up or last
// converged, after which a trace insertion no longer restarts its iteration
// while it has not begun its convergence count. Each insertion starts the
// pass count anew, so the pass limits that end a failing assemblage never
// came, and where the assemblage lacks a phase that fixes a component's
// potential each insertion threw that potential far off (ZIRC_no_liq_mod2
// Cr 1 Fe .1 H 1 Nb .5 Ni 2 O .1 Sn .1 V 2 Zr 1 at 420-470 K: the ionic
// liquid, bcc, fcc and the Laves phase without ZrO2, O and Sn swinging by
// hundreds of RT after each of 40 to 100 insertions, the steps held small
// while they came back; 20000 to 45000 passes per assemblage, 12 s for one
// calculation). From there the stability test runs in the passes the
// insertion took, and the traces of an assemblage that converges are put
// back after its convergence. An assemblage with few insertions keeps them:
// there the search, even where it inserts nothing, steers the passes to
// their convergence or to the phase that joins (ZIRC_no_liq_mod2 Cr .5 Fe 2
// H .1 Ni 3 O .5 Sn .1 V 2 Zr .5 at 1200 K: one insertion, and the Laves
// phase joined the gas, both liquids, bcc and ZrO2 after 3500 passes).
constexpr int32_t max_inserting_passes = 3000;
constexpr int32_t max_restarting_insertions = 10;

bool no_solution_phases() { return PURE_PSEUDO_PHASE == 1; }

// A phase just added with a large Newton variable starts again from
// amounts scaled down towards the trace threshold. A phase holding a
// constituent clearly below the threshold (beyond the rounding of one at it)
// is not scaled: the divisor would be below 1 and multiply its amounts, by
// 1e35 for a constituent at 1e-35 of the threshold (ZIRC_no_liq_mod2 at
// 340 K: LAVES_C14 joining at 0.2 mol went to 1e34 mol).
bool rescale_added_phase() {
    const int32_t p = STEP_CONTROL.STEP_SELECTED;
    if (p < FIRST_PHASE_INDEX || p > NUM_SOLUTION_PHASES) return false;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        if (ASSEMBLAGE_LIST(k) != p) continue;
        if (ELEMENT_POTENTIAL(NUM_COMPONENT_ROWS + k) <= 1000.0) return false;
        double f = 1000.0;
        for (int32_t c = PHASE_FIRST(p); c <= PHASE_END(p); ++c) {
            const double ratio = SPECIES_AMOUNT(c) / TRACE_THRESHOLD;
            if (ratio > 0.0 && ratio < f) f = ratio;
        }
        if (f == 1.0 || f < 1.0 - 1e-9) return false;
        SCALE_REAL_RANGE(PHASE_FIRST(p), PHASE_END(p), SPECIES_AMOUNT.based(), f);
        return true;
    }
    return false;
}

// Fractions and potentials of the listed phases as the last evaluation at
// the present amounts left them, kept across the activity search of a trace
// insertion.
FArray1<double, 1, NSP> kept_fraction;
FArray1<double, 1, NSP> kept_potential;

// Whether an evaluation of phase p at its amounts writes nothing but its
// amount, fractions and potentials (no volume condition, under which an
// evaluation of the gas moves the pressure). Such a phase is put back from
// the kept values instead of being evaluated again at the same amounts.
bool kept_state_suffices(int32_t p) { return VOLUME_CONDITION == 0.0 && plain_ideal_mixture(p); }

// Whether the search of the trace insertion cannot choose a constituent, so
// that it need not run. That holds when every listed phase has an amount, is
// a plain ideal mixture or a binary_rk_mixture (the search leaves either
// evaluated at its amounts, as the phase checks of the pass before left it),
// and no candidate can reach the threshold or 1 % of its
// phase: there the search moves the activity of a trace constituent c from
// its start exp(clamp(u, ln 1e-75, -0.5)), u = its potential sum less its
// standard energy, towards exp(u - ln gamma) at the fractions of the pass,
// never beyond it (Newton's method only ends on that fixed point), so it
// ends at most at exp(max(u - floor, ln 1e-75)), floor a lower bound of
// ln gamma (0 in an ideal mixture); its fraction is that divided by a sum
// of activities that includes the fractions of the constituents held. CO
// at 1600 K runs this test on most passes, and the search never chooses;
// so does the CsI-Pham liquid beside the gas at 1600 K, I2 its trace.
// Leaves POTENTIAL_SUM of the constituents the search would take.
bool no_trace_can_enter() {
    constexpr double ln_floor = -172.693881974553;
    if (NUM_ASSEMBLAGE < 1 || VOLUME_CONDITION != 0.0) return false;
    const int32_t C = NUM_COMPONENT_ROWS;
    // Whether a row is left out by the search (its potential marks it absent).
    bool rows_left_out = false;
    for (int32_t j = 1; j <= C; ++j) rows_left_out = rows_left_out || ELEMENT_POTENTIAL(j) == 1e-75;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        const double amount = PHASE_AMOUNT(p);
        const bool ideal = kept_state_suffices(p);
        if ((!ideal && !binary_rk_mixture(p)) || !(amount > 0.0)) return false;
        double held = 0.0;
        double highest = ln_floor;  // of max(u - floor, ln 1e-75) over the candidates
        bool candidates = false;
        for (int32_t c = PHASE_FIRST(p); c <= PHASE_END(p); ++c) {
            if (SPECIES_CALC_STATUS(c) != 7 || SPECIES_AMOUNT(c) != 0.0) {
                held += MOLE_FRACTION(c);
                continue;
            }
            double sum = 0.0;
            if (rows_left_out) {
                for (int32_t j = 1; j <= C; ++j) {
                    const double a = MINIMISER_STOICHIOMETRY(c, j);
                    if (ELEMENT_POTENTIAL(j) == 1e-75 && a != 0.0) return false;  // left out by the search
                    sum += ELEMENT_POTENTIAL(j) * a;
                }
            } else {
                sum = add_component_potentials(0.0, C, c);
            }
            POTENTIAL_SUM(c) = sum;
            if (TRACE_INSERT_COUNT(c) >= 2) continue;
            const double u = sum - STANDARD_G(c) - (ideal ? 0.0 : rk_excess_floor(p, c));
            if (!(u < 1e300)) return false;  // also a NaN
            candidates = true;
            highest = std::max(highest, u);
        }
        if (!candidates) continue;
        if (!(held > 0.5)) return false;
        // Largest activity a candidate may end at without being chosen,
        // with a margin far beyond the rounding of the search.
        const double bound = std::min(TRACE_THRESHOLD, 0.01 * amount) * held / amount;
        if (!(bound > 0.0) || !(highest <= std::log(bound) - 1e-6)) return false;
    }
    return true;
}

// Puts back the most promising trace constituent; true when one was
// inserted.
bool insert_trace_constituent(LoopState& st) {
    if (no_trace_can_enter()) {
        // The search's work values as it would start them (its steps from
        // there are of the order of the rounding); the amounts, fractions
        // and potentials stay. The phase checks of the pass before evaluated
        // every listed phase at the amounts it holds, and nothing evaluated
        // it since: the evaluation at its amounts that follows the search
        // would repeat that one bit for bit (the CsI-Pham liquid at 1600 K:
        // some 0.7 % of the equilibrium).
        for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
            const int32_t p = ASSEMBLAGE_LIST(k);
            PHASE_ACTIVITY(p) = 1.0;
            PHASE_LOG_ACTIVITY(p) = 0.0;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
                if (!(SPECIES_CALC_STATUS(i) == 7 && SPECIES_AMOUNT(i) == 0.0)) {
                    CONSTITUENT_ACTIVITY(i) = MOLE_FRACTION(i);
                    continue;
                }
                CONSTITUENT_ACTIVITY(i) = std::exp(std::clamp(POTENTIAL_SUM(i) - STANDARD_G(i), -172.693881974553, -0.5));
                SPECIES_ACTIVITY(i) = 0.0;
            }
        }
        STEP_CONTROL.STEP_LARGEST_CHANGE = TRACE_THRESHOLD;
        st.potentials_moving = false;
        return false;
    }
    // From the third pass on, the phase checks of the pass before evaluated
    // every listed phase at the amounts it still holds.
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (!kept_state_suffices(p)) continue;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            kept_fraction(i) = MOLE_FRACTION(i);
            kept_potential(i) = CHEMICAL_POTENTIAL(i);
        }
    }
    // A single listed phase that is put back from the kept values, or
    // evaluated afresh once a constituent is inserted, needs from the search
    // nothing but the fractions: the potentials of the constituents the
    // search holds are left alone.
    const int32_t only = NUM_ASSEMBLAGE == 1 ? ASSEMBLAGE_LIST(1) : 0;
    if (only != 0 && kept_state_suffices(only) && PHASE_AMOUNT(only) != 0.0) {
        compute_trace_activities(1, 1, NUM_COMPONENT_ROWS);
    } else {
        COMPUTE_PHASE_ACTIVITIES(1, NUM_ASSEMBLAGE, 3, NUM_COMPONENT_ROWS);
    }
    double best = TRACE_THRESHOLD;
    int32_t choice = 0, choice_phase = 0;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        PHASE_ACTIVITY(p) = 1.0;
        for (int32_t c = PHASE_FIRST(p); c <= PHASE_END(p); ++c) {
            if (TRACE_INSERT_COUNT(c) >= 2 || SPECIES_CALC_STATUS(c) != 7 || SPECIES_AMOUNT(c) != 0.0) continue;
            const double a = MOLE_FRACTION(c) * PHASE_AMOUNT(p);
            if (a > best || a > 0.01 * PHASE_AMOUNT(p)) {
                choice = c;
                choice_phase = p;
                best = a;
            }
        }
    }
    STEP_CONTROL.STEP_LARGEST_CHANGE = best;
    if (choice != 0 && best != TRACE_THRESHOLD && best > 1e-61) {
        STEP_CONTROL.STEP_SELECTED = choice;
        SPECIES_AMOUNT(choice) = std::min(best, 1000.0 * TRACE_THRESHOLD);
        EVALUATE_PHASE_SPECIES(choice_phase);
        ++TRACE_INSERT_COUNT(choice);
        ++st.assemblage_insertions;
        st.trace_inserted = true;
        return true;
    }
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (!kept_state_suffices(p) || PHASE_AMOUNT(p) == 0.0) {
            EVALUATE_PHASE_SPECIES(p);
            continue;
        }
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            MOLE_FRACTION(i) = kept_fraction(i);
            CHEMICAL_POTENTIAL(i) = kept_potential(i);
        }
    }
    st.potentials_moving = false;
    return false;
}

// Vanishing constituent c was the last present carrier of a component of
// zero incoming amount, and no constituent of the assemblage can carry it
// with the other sign (FeMnCaS-2 Ca 2 Mn 4 S 2 at 310 K, no Fe: alabandite's
// MnS beside cbcc drains at the step limit, as no fcc holds the Ca it
// balances, and the re-basing without it fails its rank test). The absent
// solution phase whose end member of the other sign is the most
// supersaturated alone at the present potentials (phases whose end members
// hold their own energy only) joins, as a candidate does, at that end member,
// and c stays; the iteration then moves both to their equilibrium amounts.
// True when a phase is to join (at most twice per calculation).
bool add_other_sign_carrier(LoopState& st, int32_t c, double n) {
    if (st.other_sign_carriers >= 2 || !(n > 0.0)) return false;
    for (int32_t k = NUM_FIXED_POTENTIALS + 1; k <= NUM_COMPONENT_ROWS; ++k) {
        const double b = MINIMISER_STOICHIOMETRY(c, k);
        if (COMPONENT_AMOUNTS(k) != 0.0 || b == 0.0) continue;
        bool carried = false;
        for (int32_t r = 1; r <= NUM_PRESENT_SPECIES && !carried; ++r)
            carried = MINIMISER_STOICHIOMETRY(PRESENT_SPECIES_LIST(r), k) != 0.0;
        // An entered constituent of the assemblage that can carry the other
        // sign leaves it to the iteration.
        for (int32_t a = 1; a <= NUM_ASSEMBLAGE && !carried; ++a) {
            const int32_t p = ASSEMBLAGE_LIST(a);
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p) && !carried; ++i)
                carried = SPECIES_CALC_STATUS(i) == 7 && b * MINIMISER_STOICHIOMETRY(i, k) < 0.0;
        }
        if (carried) continue;
        int32_t lead = 0, phase = 0;
        double best = 0.0;
        for (int32_t q = FIRST_PHASE_INDEX; q <= NUM_SOLUTION_PHASES; ++q) {
            if (PHASE_AMOUNT(q) != 0.0) continue;
            bool listed = false;
            for (int32_t a = 1; a <= NUM_ASSEMBLAGE && !listed; ++a) listed = ASSEMBLAGE_LIST(a) == q;
            if (listed) continue;
            if (!exact_end_members(q)) continue;
            for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i) {
                if (SPECIES_CALC_STATUS(i) <= 5 || !(b * MINIMISER_STOICHIOMETRY(i, k) < 0.0)) continue;
                double d = -end_member_energy(q, i);
                for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j)
                    d += ELEMENT_POTENTIAL(j) * MINIMISER_STOICHIOMETRY(i, j);
                if (lead == 0 || d > best) {
                    lead = i;
                    phase = q;
                    best = d;
                }
            }
        }
        if (lead == 0 || !(best > 0.0)) continue;
        SPECIES_AMOUNT(c) = n;
        for (int32_t i = PHASE_FIRST(phase); i <= PHASE_END(phase); ++i)
            CONSTITUENT_ACTIVITY(i) = i == lead ? 1.0 : 0.0;
        PHASE_ACTIVITY(phase) = 1.0;
        ++st.other_sign_carriers;
        STEP_CONTROL.STEP_SELECTED = phase;
        return true;
    }
    return false;
}

// The vanishing constituent leaves the basis; the components are
// re-based on the species still present.
PassOutcome rebase_on_present(LoopState& st, int32_t c) {
    if (st.rebased) return PassOutcome::recovery;
    const double n = SPECIES_AMOUNT(c);
    SPECIES_AMOUNT(c) = 0.0;
    int32_t m = 0;
    for (int32_t k = 1; k <= NUM_FIXED_POTENTIALS; ++k) PRESENT_SPECIES_LIST(++m) = BASIS_SPECIES(k);
    for (int32_t j = 1; j <= NUM_ACTIVE_CONSTITUENTS; ++j) {
        const int32_t i = ACTIVE_CONSTITUENT_SPECIES(j);
        if (SPECIES_AMOUNT(i) > 0.0) PRESENT_SPECIES_LIST(++m) = i;
    }
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) PRESENT_SPECIES_LIST(++m) = PURE_ASSEMBLAGE_LIST(k);
    NUM_PRESENT_SPECIES = m;
    for (int32_t r = 1; r <= m; ++r)
        for (int32_t k = 1; k <= NUM_COMPONENT_ROWS; ++k)
            WORK_MATRIX(r, k) = MINIMISER_STOICHIOMETRY(PRESENT_SPECIES_LIST(r), k);
    if (COMPUTE_MATRIX_RANK(m, NUM_COMPONENT_ROWS) != NUM_COMPONENT_ROWS)
        return add_other_sign_carrier(st, c, n) ? PassOutcome::add_phase : PassOutcome::recovery;
    REBASE_COMPONENTS_ON_PRESENT_SPECIES();
    if (NUM_ASSEMBLAGE > 0) st.resume = 1;
    st.rebased = true;
    return PassOutcome::restart_assemblage;
}

// The damping value grows while the watched constituent keeps the direction
// of its change. Where a draining trace was watched in every pass of the
// iteration and held every step to a small fraction (below held_step), that
// value grew on the trace alone: the major amounts never took a step it
// allowed. Once the trace leaves, the next pass would take the Newton step of
// the main phases at a fraction near 1 and overshoot the modes whose
// curvature the Newton system underrates (FeMnCaS-1 Ca .5 Fe .1 Mn .5 S .1 at
// 440-470 K: a trace of fcc, watched for 13 passes, left the damping value at
// 23; the next pass took 0.7 of the step and sent the ionic liquid from 0.3
// to 0.02 mol, from where it drained out, and the run ended without an
// equilibrium). The damping value comes back to trace_free_damping, its
// value at the start of an assemblage, and grows again from there on the
// constituents that now hold the step.
// Only a value grown well above the start but short of its high range is
// taken back, and only after steps of at least least_held_step: a trace that
// held the step far below that, or a damping value at the top of its range,
// drained alongside a main phase that still needed that damping (FeMnCaS-1
// Ca .5 Fe 2 Mn .5 S 1 at 360-445 K ended in the wrong ionic liquid, up to
// 3.7 kJ higher, when those were reset too).
constexpr double held_step = 1e-2;
constexpr double least_held_step = 1e-4;
constexpr double trace_free_damping = 0.125;
constexpr double grown_damping = 2.0;
constexpr double most_grown_damping = 100.0;

void reset_damping_grown_on_trace(LoopState& st, int32_t c) {
    if (st.sole_watched != c || !(st.largest_limit >= least_held_step && st.largest_limit < held_step) ||
        !(st.s >= grown_damping && st.s <= most_grown_damping))
        return;
    st.s = trace_free_damping;
    st.s_ratio = trace_free_damping / (1.0 + trace_free_damping);
    st.step_state = 0;
}

// Constituents that fall below the cut.
PassOutcome drop_vanishing_constituents(LoopState& st, double cut) {
    NUM_PRESENT_SPECIES = NUM_PURE_ASSEMBLAGE + NUM_FIXED_POTENTIALS + NUM_ACTIVE_CONSTITUENTS;
    for (int32_t j = 1; j <= NUM_ACTIVE_CONSTITUENTS; ++j) {
        const int32_t c = ACTIVE_CONSTITUENT_SPECIES(j);
        const double n = SPECIES_AMOUNT(c);
        if (!(n > 0.0 && n < cut)) continue;
        bool drop = NUM_PRESENT_SPECIES != NUM_COMPONENT_ROWS;
        if (!drop && NUM_ASSEMBLAGE < 2 && NUM_PURE_ASSEMBLAGE == 0 && NUM_COMPONENT_ROWS != 2) {
            // A single solution phase: plain removal when some component is
            // left without a carrier above the cut anyway.
            const int32_t p = ASSEMBLAGE_LIST(1);
            for (int32_t k = NUM_FIXED_POTENTIALS + 1; k <= NUM_COMPONENT_ROWS && !drop; ++k) {
                bool carried = false;
                for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
                    if (SPECIES_AMOUNT(i) > cut && MINIMISER_STOICHIOMETRY(i, k) != 0.0) {
                        carried = true;
                        break;
                    }
                drop = !carried;
            }
        }
        if (drop) {
            if (c == STEP_CONTROL.STEP_SELECTED) reset_damping_grown_on_trace(st, c);
            SPECIES_AMOUNT(c) = 0.0;
            --NUM_PRESENT_SPECIES;
            continue;
        }
        return rebase_on_present(st, c);
    }
    return PassOutcome::next_pass;
}

}  // namespace

// A phase of the assemblage that drains while it alone carries, with one
// sign, a component of zero incoming amount that present species of the
// other phases carry with the other sign: without it those species must
// drain to nothing as well, and the assemblage left fails the phase rule
// (FeMnCaS-2 Ca 2 Fe 1 Mn 4 S 2: with Ca exactly equal to S, the MnS that
// alabandite dissolves is balanced by about 1e-24 mol of a Ca-rich fcc,
// whose Ca the iteration had driven out while the other amounts still moved).
// Such a phase restarts once per assemblage as its constituent of that sign
// alone, at the amount that balances what the other phases hold of the
// component; the iteration then moves both to their equilibrium amounts.
// True when the phase restarted.
bool restart_sole_carrier(LoopState& st, int32_t q) {
    if (st.carrier_restarted || q < FIRST_PHASE_INDEX || q > NUM_SOLUTION_PHASES) return false;
    // Only a trace of q is left (a main phase keeps its composition).
    bool listed = false;
    double total = 0.0;
    for (int32_t a = 1; a <= NUM_ASSEMBLAGE; ++a) {
        listed = listed || ASSEMBLAGE_LIST(a) == q;
        total += PHASE_AMOUNT(ASSEMBLAGE_LIST(a));
    }
    for (int32_t a = 1; a <= NUM_PURE_ASSEMBLAGE; ++a) total += SPECIES_AMOUNT(PURE_ASSEMBLAGE_LIST(a));
    if (!listed || !(PHASE_AMOUNT(q) <= 1e-6 * total)) return false;
    for (int32_t k = NUM_FIXED_POTENTIALS + 1; k <= NUM_COMPONENT_ROWS; ++k) {
        if (COMPONENT_AMOUNTS(k) != 0.0) continue;
        // Signs carried by q's constituents (present or not) and by the
        // present species of the other phases; what those others hold.
        bool own_pos = false, own_neg = false, other_pos = false, other_neg = false;
        double held = 0.0;
        auto other = [&](int32_t i) {
            const double b = MINIMISER_STOICHIOMETRY(i, k);
            if (b == 0.0) return;
            (b > 0.0 ? other_pos : other_neg) = true;
            held += b * SPECIES_AMOUNT(i);
        };
        for (int32_t a = 1; a <= NUM_ASSEMBLAGE; ++a) {
            const int32_t p = ASSEMBLAGE_LIST(a);
            for (int32_t c = PHASE_FIRST(p); c <= PHASE_END(p); ++c) {
                if (SPECIES_CALC_STATUS(c) != 7) continue;
                if (p != q) {
                    if (SPECIES_AMOUNT(c) > 0.0) other(c);
                } else if (const double b = MINIMISER_STOICHIOMETRY(c, k); b != 0.0) {
                    (b > 0.0 ? own_pos : own_neg) = true;
                }
            }
        }
        for (int32_t a = 1; a <= NUM_PURE_ASSEMBLAGE; ++a) other(PURE_ASSEMBLAGE_LIST(a));
        double sign = 0.0;
        if (own_neg && other_pos && !other_neg) sign = -1.0;
        if (own_pos && other_neg && !other_pos) sign = 1.0;
        if (sign == 0.0) continue;
        int32_t lead = 0;
        double largest = 0.0;
        for (int32_t c = PHASE_FIRST(q); c <= PHASE_END(q); ++c)
            if (SPECIES_CALC_STATUS(c) == 7 && sign * MINIMISER_STOICHIOMETRY(c, k) > largest) {
                largest = sign * MINIMISER_STOICHIOMETRY(c, k);
                lead = c;
            }
        if (lead == 0) continue;
        const double amount = -held / MINIMISER_STOICHIOMETRY(lead, k);
        if (!(amount > 0.0) || !std::isfinite(amount)) continue;
        for (int32_t c = PHASE_FIRST(q); c <= PHASE_END(q); ++c) SPECIES_AMOUNT(c) = c == lead ? amount : 0.0;
        EVALUATE_PHASE_SPECIES(q);
        st.carrier_restarted = true;
        return true;
    }
    return false;
}

namespace {

// Another instance of solution phase q holds an amount.
bool instance_present_beside(int32_t q) {
    for (int32_t k = 1; k <= std::min(PHASE_COPY_COUNT(q), 2); ++k)
        if (PHASE_COPY(q, k) != q && PHASE_AMOUNT(PHASE_COPY(q, k)) > 0.0) return true;
    return false;
}

// Phases of the assemblage that empty.
PassOutcome check_phases(LoopState& st) {
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) EVALUATE_PHASE_SPECIES(ASSEMBLAGE_LIST(k));
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t q = ASSEMBLAGE_LIST(k);
        if (phase_instance(q, 4) == 0) continue;
        const int32_t u = phase_instance(q, 2);
        if (PHASE_AMOUNT(u) > 0.0 && PHASE_AMOUNT(u) < 1e-14 * PHASE_AMOUNT(q)) {
            st.drop_phase = u;
            return PassOutcome::drop_phase;
        }
    }
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t q = ASSEMBLAGE_LIST(k);
        if (PHASE_AMOUNT(q) != 0.0) continue;
        if (restart_sole_carrier(st, q)) return PassOutcome::restart_iteration;
        if (NUM_CANDIDATE_PHASES == 2) return PassOutcome::recovery;
        if (NUM_ASSEMBLAGE_PHASES == 1 && current_pattern().at(q) == 'T') {
            LAST_VANISHED_PHASE = 0;
            return PassOutcome::new_assemblage;
        }
        // The phase that joined this assemblage and emptied leaves as a
        // drained joining phase does, so that its drains are counted and the
        // join is retried from a smaller share. Its first drain here went
        // uncounted, the second was taken for a cycle, and the recovery lost
        // the assemblage (NobleMetals-Kaye .25 of each at 2126.5883 K: the
        // second hcp joined beside hcp and liquid at 0.125 mol, where it
        // keeps 0.011, drained twice, and the trials ran out). The same holds
        // for a phase joining a narrow two-phase field at a share far above
        // its equilibrium amount (NobleMetals-Kaye Pd .33 Tc .47 at 1620 K:
        // bcc joined hcp at 0.4 mol, where it keeps 0.067; PdRuTcMo Ru 1.97
        // Tc 2.91 Mo 2.90 at 310 K: sigma joined hcp and Tc11Mo9 at 0.62
        // mol, where it keeps 0.069).
        if (q == st.joined_phase && (instance_present_beside(q) || !region_moves_under_way())) {
            LAST_VANISHED_PHASE = q;
            st.drop_phase = q;
            st.drop_drained = true;
            return PassOutcome::drop_phase;
        }
        // A phase that empties twice in a row: the history leads nowhere.
        if (q == LAST_VANISHED_PHASE) return PassOutcome::next_trial;
        LAST_VANISHED_PHASE = q;
        return PassOutcome::new_assemblage;
    }
    return PassOutcome::next_pass;
}

// Counts the passes in a row whose Newton solve left a component potential
// beyond 1e4 in magnitude; the count starts afresh with every iteration.
void count_unsettled_potentials(LoopState& st) {
    if (ITERATION_COUNT == 0) st.unsettled_passes = 0;
    for (int32_t k = NUM_FIXED_POTENTIALS + 1; k <= NUM_COMPONENT_ROWS; ++k)
        if (std::fabs(ELEMENT_POTENTIAL(k)) >= 1e4) {
            ++st.unsettled_passes;
            return;
        }
    st.unsettled_passes = 0;
}

// Mode of COMPUTE_DRIVING_FORCE_RANGE for the steps of one pass: the test
// for components at the floor (potential 1e-75) only when one is there.
int32_t driving_force_mode() {
    for (int32_t j = 1; j <= NUM_COMPONENT_ROWS; ++j)
        if (ELEMENT_POTENTIAL(j) == 1e-75) return 1;
    return 0;
}

// Whether stoichiometric phase t of the assemblage is the only present
// species that carries some zero-amount component with its sign while other
// present species carry that component with the opposite sign. Without t those
// others must drain to nothing, and with them the rank of the assemblage goes
// (an exactly stoichiometric input, such as all of its O bound in ZrO2 beside
// a liquid that dissolves Zr but no O).
bool balances_empty_component(int32_t t) {
    for (int32_t k = NUM_FIXED_POTENTIALS + 1; k <= NUM_COMPONENT_ROWS; ++k) {
        const double a = MINIMISER_STOICHIOMETRY(t, k);
        if (COMPONENT_AMOUNTS(k) != 0.0 || a == 0.0) continue;
        bool same = false, opposite = false;
        auto carrier = [&](int32_t i) {
            const double b = MINIMISER_STOICHIOMETRY(i, k);
            if (b != 0.0) (a * b > 0.0 ? same : opposite) = true;
        };
        for (int32_t j = 1; j <= NUM_ACTIVE_CONSTITUENTS; ++j)
            if (SPECIES_AMOUNT(ACTIVE_CONSTITUENT_SPECIES(j)) > 0.0) carrier(ACTIVE_CONSTITUENT_SPECIES(j));
        for (int32_t j = 1; j <= NUM_PURE_ASSEMBLAGE; ++j)
            if (PURE_ASSEMBLAGE_LIST(j) != t) carrier(PURE_ASSEMBLAGE_LIST(j));
        if (opposite && !same) return true;
    }
    return false;
}

// Whether stoichiometric phase t, at trace amount n, keeps that amount where
// the Newton system takes it to x below zero by no more than rounding of the
// amounts. Such a phase carries a component whose amount is zero (the input
// holds another phase's composition exactly, Nb .5 O 1 beside NbO2): its
// equilibrium amount is a balance of traces, zero at working precision,
// while its equation fixes the potentials. Stepping towards x would shrink
// the step to nothing and drop the phase, which the stability test then adds
// back, without end.
bool stays_at_trace(int32_t t, double n, double x) {
    if (n > 1e-15 || -x > 1e-15 * LARGEST_BASIS_AMOUNT) return false;
    for (int32_t k = NUM_FIXED_POTENTIALS + 1; k <= NUM_COMPONENT_ROWS; ++k)
        if (COMPONENT_AMOUNTS(k) == 0.0 && MINIMISER_STOICHIOMETRY(t, k) != 0.0) return true;
    return false;
}

// Relative increases g' of the constituents of the phases with a measured
// curvature, before the change of their phase amount: G g / n over the
// phase's constituents, g their driving forces, in place of g itself. A phase
// with a constituent at the potential floor keeps g.
std::array<double, MAX_CONSTITUENTS + 1> curved_increase;
std::array<bool, MAX_CONSTITUENTS + 1> curved_entry;

[[gnu::noinline]] void curved_steps(int32_t force_mode) {
    double g[kCurvedMaxSize];
    int32_t first_entry = 1;
    for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s) {
        // The active list holds each phase's present constituents in order.
        int32_t count = 0;
        while (first_entry + count <= NUM_ACTIVE_CONSTITUENTS &&
               ACTIVE_CONSTITUENT_ROW(first_entry + count) == NUM_COMPONENT_ROWS + s)
            ++count;
        const PhaseCurvature* cv = curved_phases.at(s);
        for (int32_t k = 0; k < count; ++k) curved_entry[static_cast<size_t>(first_entry + k)] = false;
        if (cv != nullptr && cv->n == count) {
            bool usable = true;
            for (int32_t k = 0; k < count && usable; ++k) {
                g[k] = COMPUTE_DRIVING_FORCE_RANGE(force_mode, NUM_COMPONENT_ROWS, cv->species[k]);
                usable = g[k] != floor_log && ACTIVE_CONSTITUENT_SPECIES(first_entry + k) == cv->species[k];
            }
            for (int32_t k = 0; usable && k < count; ++k) {
                double sum = 0.0;
                for (int32_t l = 0; l < count; ++l) sum += cv->inverse[k][l] * g[l];
                curved_increase[static_cast<size_t>(first_entry + k)] = sum / SPECIES_AMOUNT(cv->species[k]);
                curved_entry[static_cast<size_t>(first_entry + k)] = true;
            }
        }
        first_entry += count;
    }
}

double curved_step(int32_t j, double g) {
    return curved_entry[static_cast<size_t>(j)] ? curved_increase[static_cast<size_t>(j)] : g;
}

// Below this cap the damping has collapsed: the cap equals the floor and only
// ratchets down (every reversal of the watched constituent halves it again).
constexpr double collapsed_cap = 0.125;
// Passes in a row at a collapsed cap without a reversal that double it.
constexpr int32_t cap_recovery_run = 8;
// Share of each of its components below which a constituent's amount has no
// effect on the balance.
constexpr double negligible_share = 1e-12;

// Whether active constituent c, whose relative decrease in this pass is v,
// is noise to the damping once it has collapsed: it reverses its direction
// and holds a negligible share of every component it carries, all of which
// have a non-zero amount (so that other species carry them). The sole
// carrier of a component, or a carrier of a zero-amount component, is never
// noise.
bool damping_noise(const LoopState& st, int32_t c, double v) {
    if (!(st.cap < collapsed_cap) || !(v * SPECIES_ACTIVITY(c) < 0.0)) return false;
    const double n = SPECIES_AMOUNT(c);
    for (int32_t k = NUM_FIXED_POTENTIALS + 1; k <= NUM_COMPONENT_ROWS; ++k) {
        const double a = MINIMISER_STOICHIOMETRY(c, k);
        if (a == 0.0) continue;
        const double total = std::fabs(COMPONENT_AMOUNTS(k));
        if (!(n * std::fabs(a) < negligible_share * total)) return false;
    }
    return true;
}

// A draining trace of a plain ideal mixture takes its step in ln n: n exp(t d)
// in place of n (1 + t d) where that would be negative, d its relative
// increase and t the step fraction. There the potential of a constituent is
// its standard part and ln x alone, so d is the change of ln n that brings
// the trace to equilibrium at the new potentials, and a trace that must fall
// by decades gets there in a pass or two. The linear step would turn such a
// trace negative, so the ratio test held it, and with it every other amount,
// to a small fraction of the step, a pass per halving. Such a trace no longer
// limits the step; its effect on the mass balance is at most its own amount,
// which the next Newton step corrects. A rising trace steps in ln n as well,
// up to log_step_share of its phase. At 1e-4 a trace of a few 1e-4 (CO2
// beside CO at 1600 K) fell by a linear step held to s/(1+s), and so did
// the rest of the gas.
constexpr double log_step_share = 1e-2;
// Kind of step of each active constituent in this pass.
enum class AmountStep : uint8_t { linear, log_drain, log_rise };
std::array<AmountStep, MAX_CONSTITUENTS + 1> log_step_entry;

void halve_cap(LoopState& st) {
    st.cap *= 0.5;
    st.floor = std::min(st.cap, 0.125);
    if (st.cap < st.s) {
        st.s = st.cap;
        st.s_ratio = st.s / (1.0 + st.s);
    }
}

// A collapsed cap doubles again (the floor with it) once the watched
// constituent has kept its direction for a run of passes with the damping
// value at the cap: the steps it allows no longer overshoot.
void recover_cap(LoopState& st, bool same_sign) {
    if (!(st.cap < collapsed_cap) || !same_sign || st.s < st.cap) {
        st.cap_run = 0;
        return;
    }
    if (++st.cap_run < cap_recovery_run) return;
    st.cap_run = 0;
    st.cap = std::min(2.0 * st.cap, collapsed_cap);
    st.floor = std::min(2.0 * st.floor, collapsed_cap);
}

// Largest growth of the step fraction from one pass to the next in an
// assemblage that has stalled with its damping collapsed: its solution part
// has converged and the passes only settle it, or it has run as many passes
// as the loosest tolerances take. The ratio test sets the fraction from the
// largest relative change. In a mode whose curvature the Newton system
// underrates by orders of magnitude, a fraction that damps the mode lets the
// next one grow by as much as the mode's change fell, which throws the mode
// back out: the passes cycle there, every amount held to a small part of its
// step, until a pass limit ends them (ZIRC_no_liq_mod2 Cr 1 Fe 3 H 2 Nb 2 Ni 3
// O 3 Sn 1 V 3 Zr 3 at 453 K: the liquid's Sn and SnO2 trading O with ZrO2
// and H with the gas and ZrH2, thousands of passes per assemblage and twice
// the 9000 of the convergence count at the result, whose potentials of Cr
// and Sn stayed some 1e-7 off). Growing slowly, the fraction settles below
// the mode's limit and the mode dies out. The marker fraction 1e-9 is no
// base for the growth, and a pass at it, which moves nothing, does not show
// such an assemblage converged.
constexpr double stalled_step_growth = 1.05;
constexpr int32_t stalled_passes = 3000;

bool stalled(const LoopState& st) {
    return st.cap < collapsed_cap && ITERATION_COUNT >= 2 &&
           (CONVERGENCE_COUNT >= 0 || ITERATION_COUNT >= stalled_passes);
}

// The convergence count of an assemblage that has run as many passes as the
// loosest tolerances take, its damping collapsed or at collapsed_cap, ends
// only in a pass whose largest relative change is small, or a while after
// the limit. Its damping cycles between the collapsed cap, where the fraction
// grows slowly, and the cap's recovery, whose larger fraction throws the
// underrated mode back out: ended in the passes after such a throw, the
// result is balanced but the potentials of the mode's components are off by
// tens of J/mol (ZIRC_no_liq_mod2 O 3 Nb 2 at 408 K: Sn 213 J/mol).
constexpr double settled_change = 0.1;
constexpr int32_t count_end_grace = 1000;

bool unsettled_at_count_end(const LoopState& st) {
    return st.cap <= collapsed_cap && ITERATION_COUNT >= stalled_passes &&
           std::fabs(STEP_CONTROL.STEP_LARGEST_CHANGE) > settled_change &&
           CONVERGENCE_COUNT < CONVERGENCE_COUNT_LIMIT + count_end_grace;
}

void limit_stalled_step_growth(const LoopState& st) {
    if (!stalled(st) || !(st.previous_limit > 1e-9)) return;
    auto& sc = STEP_CONTROL;
    sc.STEP_LIMIT = std::min(sc.STEP_LIMIT, stalled_step_growth * st.previous_limit);
}

// The step kind of constituent c of relative increase d in a plain ideal
// mixture: in ln n when its amount is below log_step_share of its phase. The
// pass takes it so once every solution phase of the assemblage is known to be
// a plain ideal mixture, without testing c's phase again.
AmountStep ideal_amount_step(int32_t c, double d) {
    if (!(d < 0.0) && !(d > 0.0)) return AmountStep::linear;
    if (!(SPECIES_AMOUNT(c) < log_step_share * PHASE_AMOUNT(SPECIES_PHASE(c)))) return AmountStep::linear;
    return d < 0.0 ? AmountStep::log_drain : AmountStep::log_rise;
}

// Whether the potential of a trace of solution phase p is its standard
// part, ln x and an excess term that stays bounded and smooth as its
// fraction goes to 0: a substitutional mixture whose excess is a polynomial
// in the fractions (RKMP, QKTO) without magnetic term, additional
// constituents or composition-limit terms, or a plain ideal mixture. Near 0
// the curvature of such a trace is that of ln x, so a draining trace falls
// in ln n there as in an ideal mixture.
bool smooth_trace_mixture(int32_t p) {
    if (plain_ideal_mixture(p)) return true;
    const FChar<6>& code = MODEL_CODE(p);
    return (code.is(" RKMP ") || code.is(" QKTO ")) && PHASE_LAST_BASIC(p) == PHASE_LAST(p) &&
           !(PHASE_FLAGS(p, 4) & 1) && !(AVERAGING_FLAG(p) & 1);
}

// Share of its phase below which a trace of such a mixture has the curvature
// of ln x: RT/n there outweighs the excess term's second derivative by
// orders of magnitude, while at a larger share the excess can turn the step.
constexpr double smooth_trace_share = 1e-6;

// Whether a trace of step kind `kind` of a mixture beside RKMP or QKTO
// mixtures takes its step in ln n: a draining one within that share.
bool smooth_trace_drains(int32_t c, AmountStep kind) {
    return kind == AmountStep::log_drain &&
           SPECIES_AMOUNT(c) < smooth_trace_share * PHASE_AMOUNT(SPECIES_PHASE(c));
}

// Secant fraction of a reversing mode. The Newton system takes each phase's
// curvature from ideal mixing; where a phase curves more steeply along some
// mode, the full step overshoots that mode by the ratio r of the two
// curvatures, and the relative increase d of the constituents in it reverses
// from pass to pass. The damping value then halves on every reversal, and
// once it holds the step the amounts settle by one binary digit per pass
// (NobleMetals-Kaye at 1973 K: the full step overshot the last mode of its
// two solution phases by r = 3, and some 30 passes bisected its last six
// digits). Along the mode d falls by the factor 1 - r t at step fraction t,
// so two passes give r = (1 - q) / t, q the ratio of the watched
// constituent's increases, and the fraction 1/r takes the mode to its root.
// A pass whose watched constituent reversed takes at most that fraction. The
// base is a linear step of the same watched constituent in the pass before;
// a reversal far beyond the linear range (q below -max_secant_reversal) is
// left to the damping.
constexpr double max_secant_reversal = 20.0;
// Largest relative increase of the watched constituent, in both passes, for
// which the linear model is taken (a trace that changes by whole factors is
// far from it).
constexpr double linear_increase = 0.1;
// The mode is watched through a major constituent of its phase, at least
// this share of it: a trace that reverses is not the mode that holds the
// step. From secant_passes on, the stalls of a long iteration are left to
// the damping of the cap.
constexpr double major_share = 0.01;
constexpr int32_t secant_passes = 250;
// Smallest step fraction of the pass before that is a base (below it some
// other amount held the step, and the mode did not take it), and smallest
// secant fraction taken: a mode whose curvature the ideal one underrates by
// more than a factor ten is stiff beyond the linear model (in WAuArNeO-2 at
// 1352.4 K and ZIRC_no_liq_mod2 such fractions of 0.01 to 0.05 ended the
// assemblages less converged or led to higher equilibria).
constexpr double base_fraction = 0.1;
void limit_reversing_mode(const LoopState& st) {
    auto& sc = STEP_CONTROL;
    const int32_t c = sc.STEP_SELECTED;
    if (ITERATION_COUNT < 2 || ITERATION_COUNT >= secant_passes || CONVERGENCE_COUNT >= 0 || c < 1 ||
        c >= FIRST_PURE_SPECIES || c != st.watched_species)
        return;
    if (!(SPECIES_AMOUNT(c) >= major_share * PHASE_AMOUNT(SPECIES_PHASE(c)))) return;
    if (st.watched_pass != ITERATION_COUNT - 1 || st.watched_increase == 0.0) return;
    if (!(st.watched_fraction >= base_fraction) || st.watched_fraction != st.previous_limit || sc.STEP_LIMIT == 1e-9) return;
    const double d = -SPECIES_ACTIVITY(c);
    if (!(std::fabs(d) < linear_increase) || !(std::fabs(st.watched_increase) < linear_increase)) return;
    const double q = d / st.watched_increase;
    if (!(q < 0.0) || !(q > -max_secant_reversal)) return;
    const double fraction = st.watched_fraction / (1.0 - q);
    if (fraction >= base_fraction) sc.STEP_LIMIT = std::min(sc.STEP_LIMIT, fraction);
}

// An ionic liquid whose excess terms are large against RT (a four-constituent
// term of some -1e4 RT in ZIRC_no_liq_mod2 at 300 K) curves hundreds of times
// more steeply along some modes than ideal mixing, which the Newton system
// assumes: its major constituents overshoot on every pass, their relative
// increases reverse and grow to whole factors, and the damping holds every
// amount to a thousandth of its step for thousands of passes (2378 K: 135000
// passes over some 290 assemblages, most of them with the liquid at 0.08 mol).
// After liquid_swing_passes passes in a row, with the damping collapsed, in
// which a major constituent of an ionic liquid reversed with a relative
// increase beyond liquid_swing_size, the ionic liquids of the assemblage step
// on their measured curvature for the rest of the iteration. An iteration
// whose damping holds the liquid keeps its course: taken at the first swings,
// the measured curvature led FeMnCaS-1 (Ca .1 Fe 1 Mn 1 S 1, 520 K) to an
// equilibrium 780 J higher and left ZIRC_no_liq_mod2 at 756 K with sum n mu
// - G at 0.12 J.
constexpr int32_t liquid_swing_passes = 10;
constexpr double liquid_swing_size = 0.1;
// An iteration that has run late_swing_passes passes and still has its
// damping collapsed is one the damping does not settle: there a single pass
// with such a swing is enough. The swings of a stiff liquid mode need not
// come in a row: a stoichiometric phase coupled to it can take the reversals
// in between, its Newton amount swinging from -6 to +2 times its amount, and
// every amount then moves by a part in 1e3-1e4 per pass until the loosest
// tolerances end the assemblage at 3000 passes (ZIRC_no_liq_mod2 at 1000 K,
// 1 mol of each component: two dozen such assemblages, 85000 passes in the
// call; on the measured curvature from pass 1000 most end after 1100-1800
// passes each, 50000 passes in the call, at the same equilibrium).
constexpr int32_t late_swing_passes = 1000;
// Share of its phase from which a constituent is major.
constexpr double liquid_major_share = 1e-4;

// Whether active constituent c, of relative increase d in this pass, is a
// major constituent of an ionic liquid that reverses (SPECIES_ACTIVITY holds
// its absolute decrease of the pass before) by more than liquid_swing_size.
bool liquid_swing(int32_t c, double d) {
    if (!(SPECIES_ACTIVITY(c) * d > 0.0) || !(std::fabs(d) > liquid_swing_size)) return false;
    const int32_t p = SPECIES_PHASE(c);
    return MODEL_CODE(p).is(" SUBI ") && SPECIES_AMOUNT(c) >= liquid_major_share * PHASE_AMOUNT(p);
}

}  // namespace

// Whether constituent c, of relative increase d, takes its step in ln n: an
// amount below log_step_share of its phase, which is a plain ideal mixture.
bool takes_log_step(int32_t c, double d) {
    return ideal_amount_step(c, d) == AmountStep::log_drain && plain_ideal_mixture(SPECIES_PHASE(c));
}

// Whether a stoichiometric phase of Newton amount x leaves the step fraction
// to the solution constituents. Its amount enters the Newton system
// linearly, and every step towards a positive x keeps it positive; held to
// a factor 1 + s per pass, a solid that joined far from its amount (graphite
// beside the gas of C and O: 0.1 mol for 3e-4) took a pass per halving or
// doubling.
bool stoichiometric_step_unlimited(double x) { return x > 0.0; }

// Whether constituent c, of relative increase d, rises in ln n: a trace as
// for a draining one, rising instead. Its amount at the new potentials is
// n exp(d), which the linear step reaches only by factors of 1 + s per pass
// while it holds every other amount to the same small fraction of its step
// (C5 in the gas of C and O at 1600 K: 20 passes to rise by eight decades).
bool takes_rising_log_step(int32_t c, double d) {
    return ideal_amount_step(c, d) == AmountStep::log_rise && plain_ideal_mixture(SPECIES_PHASE(c));
}

// New amount of a rising trace c of amount n at step fraction t: n exp(t d),
// at most log_step_share of its phase (its amount beyond the linear step
// is off the mass balance of the Newton step until the next one mends it),
// and never below its linear step.
double rising_log_step_amount(int32_t c, double n, double t, double d) {
    const double bound = log_step_share * PHASE_AMOUNT(SPECIES_PHASE(c));
    return std::max(std::min(n * std::exp(t * d), bound), n * (1.0 + t * d));
}

// New amount of a draining trace of amount n at step fraction t. Where the
// linear step keeps the amount at or above 0 it is taken: it falls further
// than n exp(t d), and a trace that the balance alone fixes (one carrier too
// many for a square system, as CO beside CO2 at C:O = 1:2) must reach 0,
// which the ln step approaches by a factor e per pass. The amount stays above
// 0, so that the trace leaves through the cut of vanishing constituents (and
// the re-basing that may need) as any other does.
double log_step_amount(double n, double t, double d) {
    const double linear = n * (1.0 + t * d);
    return std::max(linear >= 0.0 ? linear : n * std::exp(t * d), 1e-300);
}

// A pass among the first of an iteration whose step the damping holds is
// taken in full where that is safe: the cap of the damping at least 1, every
// amount that steps linearly kept between a tenth and twice its value, and
// every solution phase an ideal mixture or a polynomial-excess mixture whose
// present constituents have |ln gamma| <= 1 (traces that step in ln n left
// aside). There the Newton step of ideal mixing is close to the true one,
// while the damping value, which starts at 1/8 for every assemblage and at
// most doubles per pass, held each of the first passes to a small part of it
// (CsI-Pham at 1600 K: five passes at fractions 0.13 to 0.67, the liquid's CS
// falling by 88 % in the full step). Later passes are left to the damping:
// there a full step can keep a mode swinging that the damping settles.
constexpr double safe_full_fall = 0.9;
constexpr double safe_full_rise = 1.0;
constexpr double safe_full_excess = 1.0;
constexpr int32_t safe_full_passes = 8;

// Whether the steps of this pass take measured curvatures (curved_entry
// holds then for every active constituent).
bool steps_curved = false;

// Whether active constituent j steps on the measured curvature of a
// sublattice phase with two present constituents (not of a quadruplet
// phase, whose passes are left as they were).
bool steps_on_pair_curvature(int32_t j) {
    const int32_t p = SPECIES_PHASE(ACTIVE_CONSTITUENT_SPECIES(j));
    return steps_curved && curved_entry[static_cast<size_t>(j)] && !(PHASE_FLAGS(p, 3) & 1) &&
           !MODEL_CODE(p).is(" SUBI ");
}

// Whether every active constituent steps on the measured curvature of such
// a pair or belongs to a mixture the full step of ideal mixing suits: the
// Newton step of a pair with its measured curvature is as close to the true
// one as that of an ideal mixture (ZrH-Dupin at 1000 K: BCC_A2 joining the
// hydride took six damped passes, at fractions 0.14 to 0.85, before a full
// step).
bool curved_or_smooth() {
    if (!steps_curved) return false;
    for (int32_t j = 1; j <= NUM_ACTIVE_CONSTITUENTS; ++j) {
        if (steps_on_pair_curvature(j)) continue;
        if (!smooth_trace_mixture(SPECIES_PHASE(ACTIVE_CONSTITUENT_SPECIES(j)))) return false;
    }
    return true;
}

bool full_step_safe(const LoopState& st, double fall, double rise) {
    if (!(fall <= safe_full_fall) || !(rise <= safe_full_rise) || st.cap < 1.0 ||
        ITERATION_COUNT >= safe_full_passes)
        return false;
    for (int32_t j = 1; j <= NUM_ACTIVE_CONSTITUENTS; ++j) {
        if (log_step_entry[static_cast<size_t>(j)] != AmountStep::linear) continue;
        const int32_t i = ACTIVE_CONSTITUENT_SPECIES(j);
        const double x = MOLE_FRACTION(i);
        if (!(x > 0.0) || plain_ideal_mixture(SPECIES_PHASE(i))) continue;
        // A phase whose measured curvature the step takes needs no bound.
        if (steps_on_pair_curvature(j)) continue;
        const double excess = CHEMICAL_POTENTIAL(i) - STANDARD_G(i) - LOG_OF_FRACTION(i, x);
        if (!(std::fabs(excess) <= safe_full_excess)) return false;
    }
    return true;
}

// Near the equilibrium the full Newton step of a mixture whose excess
// curvature the system leaves out contracts the error of each mode by a
// steady ratio r per pass (CsI-Pham at 1600 K: r = -0.033, the liquid's CS
// overshooting by a thirtieth each time). With e the error, the full step is
// (r - 1) e, and the fraction 1/(1 - r) of it lands on the equilibrium. r is
// read from the watched constituent: its full step now against its change in
// the last pass, a full step too. The fraction is taken only once two such
// passes in a row give the same ratio (within a quarter) for the same
// constituent, every change is small, and a fraction above 1 keeps every
// amount above half its value; a mode the damping holds, or one swinging at a
// ratio near -1, is left to the damping. The equilibrium is the same: where
// every driving force vanishes the step vanishes at any fraction.
constexpr double steady_ratio_spread = 0.25;
constexpr double steady_largest_change = 0.05;
constexpr double steady_ratio_bound = 0.5;

void accelerate_steady_contraction(LoopState& st, double fall) {
    auto& sc = STEP_CONTROL;
    const int32_t c = sc.STEP_SELECTED;
    if (ITERATION_COUNT == 0) st.mode_species = 0;
    double r = 0.0;
    bool have = false;
    if (ITERATION_COUNT >= 2 && c >= 1 && c < FIRST_PURE_SPECIES && sc.STEP_LARGEST_PREVIOUS != 0.0 &&
        st.previous_limit == 1.0) {
        r = sc.STEP_LARGEST_CHANGE * SPECIES_AMOUNT(c) / sc.STEP_LARGEST_PREVIOUS;
        have = std::isfinite(r);
    }
    const bool steady = have && c == st.mode_species &&
                        std::fabs(r - st.mode_ratio) <= steady_ratio_spread * std::fabs(st.mode_ratio);
    st.mode_species = have ? c : 0;
    st.mode_ratio = r;
    if (!steady || sc.STEP_LIMIT != 1.0 || !(std::fabs(sc.STEP_LARGEST_CHANGE) < steady_largest_change) ||
        !(std::fabs(r) < steady_ratio_bound))
        return;
    const double t = 1.0 / (1.0 - r);
    if (t <= 1.0 || t * fall < 0.5) sc.STEP_LIMIT = t;
}

// A solution phase that the Newton steps drive below zero leaves early.
// Where the full step of the assemblage takes a phase's amount below zero,
// the ratio test holds the whole step to the fraction that lets one of its
// constituents fall by s/(1+s), and as the phase shrinks the relative change
// of the same negative target grows: pass after pass the phase falls by that
// ratio while the other amounts barely move, until it passes the cut or the
// step limit collapses and the phase is dropped after all (ZrH-Dupin at
// 1000 K: the start's ZRH2_EPSILON, whose full-step amount stayed near -0.1
// mol, took 17 of the call's 28 passes to fall from 0.13 mol below the cut;
// at 1100 K BCC_A2's joining drained ZRH by halves for 37 passes). Once
// that has held for negative_drain_passes passes in a row for the same
// phase, falling as a whole towards a steady amount below zero, the phase is
// dropped as a phase whose step has collapsed is. Not the phase that joined
// last, at a trial composition far from where it settles, whose first passes
// can drain it while its composition moves (NobleMetals-Kaye Mo 1 Ru 1 at
// 741.2 K: a phase of the answer drained towards -0.6 mol for three passes
// after it joined). Not beside a phase with instances or a namesake of
// other data either: draining passes let such phases settle their
// compositions, and a drop there can leave them in a higher pair (FeMnCaS-1
// Ca 3 Fe 2 Mn 1 S .5 at 2411.6 K: the two ionic liquids 883 J higher).
// Only without a target, whose searches keep their paths.
namespace {

constexpr int32_t negative_drain_passes = 3;
// Largest relative difference between the relative changes of the limiting
// constituent and of its phase's amount, and largest relative change from
// one pass to the next of the phase's amount at the full step. Beyond them
// the Newton step is not that of a phase leaving as a whole: a constituent
// falling far faster than its phase is a change of composition (ZIRC-noSUBI),
// and a target that moves is no target yet.
constexpr double negative_drain_spread = 0.1;
constexpr double negative_target_spread = 0.25;
// Largest depth below zero of the phase's amount at the full step, in
// amounts of the phase.
constexpr double negative_target_depth = 15.0;
// Largest amount, in parts of the largest basis amount, of a solution phase
// that leaves when the step vanishes on it (drained_solution_phase).
constexpr double drained_phase_share = 1e-12;

// The phase of the constituent that holds this pass's step when the full
// step takes that phase, as a whole, below zero, but not by more than
// negative_target_depth times its amount: a phase whose full step is
// thousands of times its amount is one the Newton system, far from the
// curvature, drains for the time being and may take back (WAuArNeO-2 at
// 2245.7 K, its second phase in its first passes; a phase of
// ZIRC_no_liq_mod1 at 1155.3 K, at 1e-5 mol with a full step to -1 mol,
// that the equilibrium holds); 0 otherwise. target: the phase's amount at
// the full step.
int32_t phase_driven_below_zero(double& target) {
    const auto& sc = STEP_CONTROL;
    const int32_t c = sc.STEP_SELECTED;
    if (!(sc.STEP_LIMIT < 1.0) || c < 1 || c >= FIRST_PURE_SPECIES || NUM_ASSEMBLAGE_PHASES < 2) return 0;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k)
        if (phase_instance(ASSEMBLAGE_LIST(k), 4) > 0 || unlike_namesake(ASSEMBLAGE_LIST(k), 1) != 0) return 0;
    const int32_t q = SPECIES_PHASE(c);
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        if (ASSEMBLAGE_LIST(k) != q) continue;
        const double v = ELEMENT_POTENTIAL(NUM_COMPONENT_ROWS + k);  // its relative change
        const double d = -SPECIES_ACTIVITY(c);                       // c's relative change
        target = PHASE_AMOUNT(q) * (1.0 + v);
        const bool below = v < -1.0 && v > -1.0 - negative_target_depth &&
                           std::fabs(d - v) <= negative_drain_spread * std::fabs(v);
        return below ? q : 0;
    }
    return 0;
}

// Counts the passes in a row in which `who` (0: none) drains towards a
// steady target below zero; the record is that of the previous pass.
int32_t count_steady_drain(int32_t who, double target, int32_t& last, int32_t& passes, double& last_target) {
    const bool steady =
        who != 0 && who == last && std::fabs(target - last_target) <= negative_target_spread * std::fabs(last_target);
    passes = who == 0 ? 0 : steady ? passes + 1 : 1;
    last = who;
    last_target = target;
    return passes;
}

// Whether solution phase q of the assemblage has drained to almost nothing
// while the iteration has not converged and no stoichiometric phase is there
// to take the blame.
bool drained_listed_phase(int32_t q) {
    if (CONVERGENCE_COUNT != -1 || NUM_PURE_ASSEMBLAGE != 0 || NUM_ASSEMBLAGE < 2) return false;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k)
        if (ASSEMBLAGE_LIST(k) == q)
            return PHASE_AMOUNT(q) > 0.0 && PHASE_AMOUNT(q) <= drained_phase_share * LARGEST_BASIS_AMOUNT;
    return false;
}

}  // namespace

// Solution phase q of the assemblage, while a region move is under way beside
// a phase the data-file lists again under its name with other data, started
// the assemblage with an amount and has drained to almost nothing: giving the
// assemblage up leads back by the history, which names phases and not
// regions, to the state the move left. Not the phase moved or joining, whose
// draining is the move coming back, and only where no stoichiometric phase is
// there to take the blame.
bool drained_beside_region_move(const LoopState& st, int32_t q) {
    if (!region_moves_under_way() || q == st.joined_phase || q == region_move_phase()) return false;
    bool namesakes = false;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE && !namesakes; ++k)
        namesakes = unlike_namesake(ASSEMBLAGE_LIST(k), 1) != 0;
    return namesakes && drained_listed_phase(q) && amount_at_assemblage_start(q) > 1e-6;
}

namespace {

// The solution phase of the watched constituent when the step vanished on it
// and drained_beside_region_move holds for it (where negative_drain_ends is
// off): the ratio test lets it fall by a part of itself per pass and holds
// every other amount still (FeMnCaS-1 Ca .5 Fe 2 Mn .5 S 1 at 305-320 K:
// pyrrhotite giving its MnS to the matte beside CaS and bcc, the series
// ending 0.6 kJ above it). It leaves; 0 when there is none.
int32_t drained_solution_phase(const LoopState& st) {
    const int32_t c = STEP_CONTROL.STEP_SELECTED;
    if (c < 1 || c >= FIRST_PURE_SPECIES) return 0;
    return drained_beside_region_move(st, SPECIES_PHASE(c)) ? SPECIES_PHASE(c) : 0;
}

// The phase that joined this assemblage when the step vanished on one of its
// constituents while the phase as a whole has drained to nothing: the
// Newton system takes it out, and it leaves as a drained phase does. Taken
// as a failure instead, the recovery kept the drained phase, whose absence
// the history knew, and took out a main phase (ZIRC_no_liq_mod2 Cr .1 H 1 Nb
// .1 O 1 Sn 3 V 1 Zr 1 at 2720-2730 K: LAVES_C15 joined at ln a 8e-4 and
// drained to 2e-29 mol; bcc, the only carrier of the Nb as NbH3, went, and
// the call ended 114 kJ high). While a series of moves to other regions is
// under way, the phase moved is left to the move; another phase that joined
// leaves as here (H 2 at 2780-2790 K: fcc, joined after bcc moved to NbH3).
int32_t drained_joined_phase(const LoopState& st) {
    const int32_t c = STEP_CONTROL.STEP_SELECTED;
    if (c < 1 || c >= FIRST_PURE_SPECIES) return 0;
    const int32_t q = SPECIES_PHASE(c);
    if (region_moves_under_way() && q == region_move_phase()) return 0;
    return q != 0 && q == st.joined_phase && drained_listed_phase(q) ? q : 0;
}

}  // namespace

bool negative_drain_ends(LoopState& st) {
    double target = 0.0;
    int32_t q = TARGET_KIND == TARGET_KIND_NONE ? phase_driven_below_zero(target) : 0;
    if (q == st.joined_phase) q = 0;
    return count_steady_drain(q, target, st.negative_phase, st.negative_passes, st.negative_target) >=
               negative_drain_passes &&
           CONVERGENCE_COUNT == -1 && !st.trace_inserted;
}

// A stoichiometric phase that holds the step while its Newton amount is
// below zero drains as such a solution phase does: the ratio test lets it
// fall by s/(1+s) per pass, every other amount held to the same small part of
// its step, until the step vanishes (NobleMetals-Kaye at 1973 K: a pure phase
// at 0.03 mol whose Newton amount stayed near -0.08 mol took 18 passes to
// leave, the hcp beside it moving by a sliver each time). Only where the
// assemblage is that phase and one solution phase: the solution phase left
// alone takes the whole system, whatever the draining passes did to it. In
// larger assemblages the drop leaves the others where the draining had
// taken them, and the path that follows can be far longer (ZIRC_no_liq_mod1
// at 1000 K: some 170 assemblages in place of a few). On the third pass in a
// row towards a steady amount below zero, not more than
// negative_target_depth times its amount, it leaves for a new assemblage;
// not while it alone fixes the potential of a component of zero amount.
// Not the phase that joined last either: it joins at a share of everything
// present, often far above what it keeps, and while the composition of the
// solution phase moves, its Newton amount can swing below zero and back
// (CsTe-1 Cs .25 Te .75 at 500 K: CsTe4 joined the ionic liquid at 0.19 mol,
// its Newton amount fell to -0.45 mol and rose steadily to the 0.0065 mol it
// keeps; dropped on the way, it joined again from the same start, and the
// trials ran out without an equilibrium).
bool negative_pure_drain_ends(LoopState& st) {
    const auto& sc = STEP_CONTROL;
    const int32_t c = sc.STEP_SELECTED;
    double target = 0.0;
    int32_t t = 0;
    // STEP_SELECTED names this pass's species only where the pass watched
    // one (STEP_LARGEST_PREVIOUS set with it); otherwise it is left from an
    // earlier pass or calculation.
    if (TARGET_KIND == TARGET_KIND_NONE && sc.STEP_LIMIT < 1.0 && sc.STEP_LARGEST_PREVIOUS != 0.0 &&
        c >= FIRST_PURE_SPECIES && c <= NUM_SPECIES && NUM_ASSEMBLAGE == 1 && NUM_PURE_ASSEMBLAGE == 1) {
        if (PURE_ASSEMBLAGE_LIST(1) == c) {
            const double n = SPECIES_AMOUNT(c);
            target = ELEMENT_POTENTIAL(LAST_SOLUTION_ROW + 1);
            if (n > 0.0 && target < 0.0 && target > -negative_target_depth * n) t = c;
        }
    }
    if (t == st.joined_pure) t = 0;
    return count_steady_drain(t, target, st.negative_pure, st.negative_pure_passes, st.negative_pure_target) >=
               negative_drain_passes &&
           CONVERGENCE_COUNT == -1 && !st.trace_inserted &&
           !balances_empty_component(t);
}

// A solution constituent whose amount is a negligible share of its phase and
// of every component it carries (all of which other species carry) can still
// hold the step of the whole assemblage to nothing: near the round-off of its
// phase its Newton step is noise that reverses from pass to pass, and each
// reversal halves the damping value (FeMnCaS-1 Fe .18 Mn .09 S 2.15 at
// 389-424 K: traces of 1e-16 mol of Fe and Mn in a liquid of almost pure
// neutral sulphur, whose cation fractions barely enter its energy; the
// damping value fell below 1e-7, then the liquid, 0.85 mol, was dropped for
// its trace or the assemblage failed, and the call ended without an
// equilibrium). Once the damping value has collapsed so, such a trace leaves
// its phase, the damping starts again from its value at the start of an
// assemblage, and the iteration restarts from the amounts. True when c left.
// Earlier, while the damping still works, the drop of the phase stands
// (ZIRC_no_liq_mod2 at 2880 K: traces of 1e-24 and 1e-30 mol whose phases
// went led to an end 2 kJ lower than taking out the traces did).
constexpr double collapsed_damping = 1e-6;
bool drop_negligible_trace(LoopState& st, int32_t c) {
    const double n = SPECIES_AMOUNT(c);
    if (!(n > 0.0) || !(n < negligible_share * PHASE_AMOUNT(SPECIES_PHASE(c)))) return false;
    for (int32_t k = NUM_FIXED_POTENTIALS + 1; k <= NUM_COMPONENT_ROWS; ++k) {
        const double a = MINIMISER_STOICHIOMETRY(c, k);
        if (a != 0.0 && !(n * std::fabs(a) < negligible_share * std::fabs(COMPONENT_AMOUNTS(k)))) return false;
    }
    SPECIES_AMOUNT(c) = 0.0;
    STEP_CONTROL.STEP_LIMIT = 1e-7;
    st.s = std::min(0.125, st.cap);
    st.s_ratio = st.s / (1.0 + st.s);
    st.floor = st.s;
    st.step_state = 0;
    return true;
}

// Adapts the damping; may drop a phase or give up.
Damping adapt_damping(LoopState& st) {
    auto& sc = STEP_CONTROL;
    if (sc.STEP_LARGEST_PREVIOUS == 0.0) {
        st.step_state = 0;
        return Damping::go_on;
    }
    bool control = sc.STEP_LIMIT == 1e-9 || st.previous_limit == 1e-9;
    if (!control && !st.trace_inserted && ITERATION_COUNT != 0 && st.previous_limit <= 1e-9) {
        const int32_t sel = sc.STEP_SELECTED;
        if (sel >= 1 && sel < FIRST_PURE_SPECIES && CONVERGENCE_COUNT == -1 &&
            st.previous_limit / st.cap > sc.STEP_LIMIT) {
            if (st.s < collapsed_damping && drop_negligible_trace(st, sel)) return Damping::drop_trace;
            st.drop_phase = SPECIES_PHASE(sel);
            return Damping::drop;
        }
        control = true;
    }
    if (!control) {
        if (st.s < 1e-8 && sc.STEP_LIMIT < 1e-8) {
            const int32_t sel = sc.STEP_SELECTED;
            if (sel >= 1 && sel < FIRST_PURE_SPECIES && drop_negligible_trace(st, sel)) return Damping::drop_trace;
            return Damping::recovery;
        }
        if (!(sc.STEP_LIMIT < 0.125 || st.cap == st.floor)) {
            if (std::fabs(sc.STEP_LIMIT - st.s_ratio) < 1e-7) {
                st.cap = 1024.0;
            } else {
                const bool wide = st.new_assemblage || st.s > 1.0;
                st.cap = std::clamp(st.cap * 0.25, wide ? 1.0 : 0.125, wide ? 8.0 : 1.0);
            }
        }
    }
    const int32_t sel = sc.STEP_SELECTED;
    const double change = sel >= 1 && sel <= NUM_SPECIES ? SPECIES_ACTIVITY(sel) : 0.0;
    CONTROL_STEP_LENGTH(st.step_state, change, sc.STEP_LARGEST_PREVIOUS, st.s, st.s_ratio, st.cap);
    recover_cap(st, change * sc.STEP_LARGEST_PREVIOUS > 0.0);
    return Damping::go_on;
}

// Iteration counters, stall detection and the convergence decision.
PassOutcome count_and_decide(LoopState& st) {
    auto& sc = STEP_CONTROL;
    if (ITERATION_COUNT > 10 && sc.STEP_LIMIT < 1e-15) {
        // Vanishing step: blamed on the stoichiometric phase nearest to 0.
        if (const int32_t q = drained_solution_phase(st); q != 0) {
            st.drop_phase = q;
            st.drop_drained = true;
            return PassOutcome::drop_phase;
        }
        if (const int32_t q = drained_joined_phase(st); q != 0) {
            st.drop_phase = q;
            st.drop_drained = true;
            return PassOutcome::drop_phase;
        }
        if (CONVERGENCE_COUNT >= 0 || NUM_PURE_ASSEMBLAGE == 0) return PassOutcome::recovery;
        double smallest = 1e75;
        int32_t t = 0;
        for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
            const double x = ELEMENT_POTENTIAL(LAST_SOLUTION_ROW + k);
            if (x < smallest) {
                smallest = x;
                t = PURE_ASSEMBLAGE_LIST(k);
            }
        }
        if (t == 0) return PassOutcome::recovery;
        sc.STEP_SELECTED = SORTED_ORDER(t);
        sc.STEP_LARGEST_CHANGE = smallest;
        if (SPECIES_AMOUNT(t) > 1e-15) return PassOutcome::recovery;
        if (balances_empty_component(t)) {
            // The phase stays at the floor amount, where its equation still
            // fixes the potential of that component; the other carriers then
            // drain with it (it comes back with an amount at the next step).
            SPECIES_AMOUNT(t) = 1e-75;
            return PassOutcome::next_pass;
        }
        SPECIES_AMOUNT(t) = 0.0;
        CONDITION_SOURCE += CONDITION_SOURCE_VOLUME_SEARCH;
        st.reinsertion = false;
        return PassOutcome::new_assemblage;
    }
    ++ITERATION_COUNT;
    if (ITERATION_COUNT == 1) return PassOutcome::next_pass;
    if (ITERATION_COUNT >= 250) {
        // The pass limit holds whatever the step flag says.
        if (ITERATION_COUNT > max_iterations) return PassOutcome::recovery;
        if (st.unsettled_passes >= max_unsettled_passes) return PassOutcome::recovery;
        if (sc.STEP_FLAG != 0) {
            if (CONVERGENCE_COUNT == -1 && st.counter_49 > 0) {
                ++st.counter_4;
                st.counter_49 = 0;
                if (st.counter_4 % 4 == 0) {
                    halve_cap(st);
                    return PassOutcome::next_pass;
                }
            } else if (ITERATION_COUNT > 6000 && st.counter_49 == 0 &&
                       sc.STEP_LIMIT < st.previous_limit * (1.0 + 1e-7)) {
                return PassOutcome::recovery;
            }
        } else {
            ++st.counter_49;
            if (st.counter_49 % 49 == 0 && st.cap > st.s && st.s != st.floor) {
                halve_cap(st);
                return PassOutcome::next_pass;
            }
            if (CONVERGENCE_COUNT >= 0 && sc.STEP_LIMIT == 1.0 && st.s == st.cap) st.step_state = 6;
        }
    }
    if (st.cap < 1.0) {
        if (st.cap > st.s && st.s != st.floor) {
            st.counter_150 = 0;
        } else if (st.counter_150 < 150) {
            ++st.counter_150;
        } else {
            if (ITERATION_COUNT > 6000 && CONVERGENCE_COUNT == -1) return PassOutcome::recovery;
            st.counter_150 = 0;
            st.cap = std::min(2.0 * st.cap, 1.0);
            st.floor = std::min(2.0 * st.floor, 0.125);
        }
    }
    if (sc.STEP_FLAG == 1 && st.step_state == 0 && CONVERGENCE_COUNT == 0) return PassOutcome::recovery;
    if (sc.STEP_FLAG == 2) return PassOutcome::recovery;
    if (CONVERGENCE_COUNT == -1) return PassOutcome::next_pass;
    if (st.step_state >= 1 && st.step_state <= 5) {
        if (CONVERGENCE_COUNT > 0) ++CONVERGENCE_COUNT;
        return PassOutcome::next_pass;
    }
    if (st.step_state == 6) {
        const bool idle = sc.STEP_LIMIT == 1e-9 && stalled(st);
        for (int32_t j = 1; j <= NUM_ACTIVE_CONSTITUENTS; ++j) {
            const int32_t c = ACTIVE_CONSTITUENT_SPECIES(j);
            if (idle || !(std::fabs(SPECIES_ACTIVITY(c)) < 1e-7 * SPECIES_AMOUNT(c))) {
                if (++CONVERGENCE_COUNT >= CONVERGENCE_COUNT_LIMIT && !unsettled_at_count_end(st)) {
                    st.converged_state = 2;
                    return PassOutcome::converged;
                }
                return PassOutcome::next_pass;
            }
        }
        for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
            const int32_t p = ASSEMBLAGE_LIST(k);
            bool empty = true;
            for (int32_t c = PHASE_FIRST(p); c <= PHASE_END(p) && empty; ++c)
                empty = SPECIES_AMOUNT(c) < 1e-14 * SPECIES_AMOUNT_BOUND(c);
            if (empty) {
                st.drop_phase = p;
                st.drop_at_convergence = true;
                return PassOutcome::drop_phase;
            }
        }
        st.converged_state = 0;
        return PassOutcome::converged;
    }
    if (st.step_state == 0) {
        st.converged_state = 0;
        return PassOutcome::converged;
    }
    return PassOutcome::next_pass;
}

namespace {

// Whether the stability test of a pass runs before its trace insertion:
// where every listed solution phase is a plain ideal mixture. There a
// supersaturated phase joins in the pass it is found, where an insertion
// first would restart the iteration, and the next one, for traces the
// joined phase then fixes (CO at 1600 K: two insertions of C gas species
// and six passes before graphite joined).
bool test_before_insertion() {
    if (NUM_ASSEMBLAGE < 1) return false;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k)
        if (!plain_ideal_mixture(ASSEMBLAGE_LIST(k))) return false;
    return true;
}

// Passes of an assemblage before its potentials are tested for open
// directions (see hold_open_directions).
constexpr int32_t open_move_passes = 200;
// Share of the smallest amount of its components below which a constituent is
// a trace that does not fix the potentials.
constexpr double open_trace_share = 1e-12;
// Largest change of a potential (mu/RT) in a pass below which a move is the
// iteration still converging.
constexpr double open_smallest_move = 0.01;
// Relative size below which the remainder of a reduced row is rounding.
constexpr double open_rank_tolerance = 1e-9;

// Scratch of hold_open_directions: the reduced rows of the stoichiometry of
// what fixes the potentials (row-echelon, pivot column of each row) and the
// orthonormal open directions, over the free components of non-zero amount.
struct OpenScratch {
    std::array<std::array<double, MAX_COMPONENTS>, MAX_COMPONENTS> rows{};
    std::array<int32_t, MAX_COMPONENTS> pivot{};
    std::array<int32_t, MAX_COMPONENTS> component{};
    std::array<std::array<double, MAX_COMPONENTS>, MAX_COMPONENTS> open{};
    std::array<double, MAX_COMPONENTS> row{};
};
OpenScratch open_scratch;

// Whether solution phase p is in the assemblage.
bool listed_solution_phase(int32_t p) {
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k)
        if (ASSEMBLAGE_LIST(k) == p) return true;
    return false;
}

// Whether stoichiometric species q is in the assemblage.
bool listed_pure_species(int32_t q) {
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k)
        if (PURE_ASSEMBLAGE_LIST(k) == q) return true;
    return false;
}

// Moves the potentials along open direction e (over the components of
// open_scratch) by the t nearest to 0 at which no species outside the
// assemblage is driven further above its stability limit (driving force 0)
// than it is.
void bound_open_direction(const std::array<double, MAX_COMPONENTS>& e, int32_t n) {
    auto& w = open_scratch;
    const int32_t C = NUM_COMPONENT_ROWS;
    double lo = -1e300, hi = 1e300;
    auto bound = [&](int32_t i) {
        if (CONSTITUENT_STATUS(i) != ' ' || SPECIES_CALC_STATUS(i) < 5) return;
        double force = -STANDARD_G(i);
        for (int32_t j = 1; j <= C; ++j) {
            const double a = MINIMISER_STOICHIOMETRY(i, j);
            if (a == 0.0) continue;
            if (ELEMENT_POTENTIAL(j) == 1e-75) return;
            force += a * ELEMENT_POTENTIAL(j);
        }
        double slope = 0.0;
        for (int32_t k = 0; k < n; ++k) slope += MINIMISER_STOICHIOMETRY(i, w.component[k]) * e[k];
        if (std::fabs(slope) < 1e-9) return;
        const double edge = force > 0.0 ? 0.0 : -force / slope;
        if (slope > 0.0)
            hi = std::min(hi, edge);
        else
            lo = std::max(lo, edge);
    };
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        if (PHASE_CALC_STATUS(p) == 0 || listed_solution_phase(p)) continue;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) bound(i);
    }
    for (int32_t k = NUM_SOLUTION_PHASES + 1; k <= LAST_PHASE_INDEX; ++k) {
        const int32_t q = PURE_PHASE_SPECIES(k);
        if (q > 0 && !listed_pure_species(q)) bound(q);
    }
    double t = std::min(0.0, hi);
    if (t < lo) t = lo > hi ? 0.0 : lo;
    if (t == 0.0) return;
    for (int32_t k = 0; k < n; ++k) ELEMENT_POTENTIAL(w.component[k]) += t * e[k];
}

// Holds the potentials along the directions the assemblage leaves open. A
// solution phase at an end member that holds all of two or more components
// (bcc NbH3 at H/Nb = 3 exactly) fixes only one combination of their
// potentials; the others rest on traces that balance at the rounding of the
// end member's amount, and the Newton potentials wander along them without
// end, which keeps the assemblage from converging and lets phases that the
// wander alone makes stable join. The open directions are those that change
// the potential of no stoichiometric phase of the assemblage and of no
// constituent holding more than a trace; the Newton move along them is taken
// back, and the potentials are brought within the bounds that the species
// outside the assemblage set along them.
[[gnu::noinline]] void hold_open_directions() {
    const int32_t F = FIRST_FREE_COMPONENT, C = NUM_COMPONENT_ROWS;
    double largest = 0.0;
    for (int32_t j = F; j <= C; ++j) largest = std::max(largest, std::fabs(ELEMENT_POTENTIAL(j) - PREVIOUS_POTENTIAL(j)));
    if (largest < open_smallest_move) return;
    auto& w = open_scratch;
    int32_t n = 0;
    for (int32_t j = F; j <= C; ++j)
        if (COMPONENT_AMOUNTS(j) != 0.0 && ELEMENT_POTENTIAL(j) != 1e-75) w.component[n++] = j;
    if (n < 2) return;
    int32_t rank = 0;
    // Adds species i to the reduced rows; true once they have full rank.
    auto add = [&](int32_t i) {
        double scale = 0.0;
        for (int32_t k = 0; k < n; ++k) {
            w.row[k] = MINIMISER_STOICHIOMETRY(i, w.component[k]);
            scale = std::max(scale, std::fabs(w.row[k]));
        }
        if (scale == 0.0) return false;
        for (int32_t r = 0; r < rank; ++r) {
            const double f = w.row[w.pivot[r]];
            if (f == 0.0) continue;
            for (int32_t k = 0; k < n; ++k) w.row[k] -= f * w.rows[r][k];
        }
        int32_t pk = -1;
        double big = open_rank_tolerance * scale;
        for (int32_t k = 0; k < n; ++k)
            if (std::fabs(w.row[k]) > big) {
                big = std::fabs(w.row[k]);
                pk = k;
            }
        if (pk < 0) return false;
        const double d = w.row[pk];
        for (int32_t k = 0; k < n; ++k) w.rows[rank][k] = w.row[k] / d;
        w.rows[rank][pk] = 1.0;
        // Keep the pivot column of every row zero in the others.
        for (int32_t r = 0; r < rank; ++r) {
            const double f = w.rows[r][pk];
            if (f == 0.0) continue;
            for (int32_t k = 0; k < n; ++k) w.rows[r][k] -= f * w.rows[rank][k];
            w.rows[r][pk] = 0.0;
        }
        w.pivot[rank++] = pk;
        return rank == n;
    };
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k)
        if (add(PURE_ASSEMBLAGE_LIST(k))) return;
    for (int32_t a = 1; a <= NUM_ACTIVE_CONSTITUENTS; ++a) {
        const int32_t i = ACTIVE_CONSTITUENT_SPECIES(a);
        double smallest = 1e300;
        for (int32_t j = 1; j <= C; ++j) {
            const double b = std::fabs(COMPONENT_AMOUNTS(j));
            if (MINIMISER_STOICHIOMETRY(i, j) != 0.0 && b > 0.0) smallest = std::min(smallest, b);
        }
        if (SPECIES_AMOUNT(i) > open_trace_share * smallest && add(i)) return;
    }
    // The open directions: one per column without a pivot, made orthonormal.
    int32_t m = 0;
    for (int32_t f = 0; f < n; ++f) {
        bool pivot = false;
        for (int32_t r = 0; r < rank && !pivot; ++r) pivot = w.pivot[r] == f;
        if (pivot) continue;
        auto& e = w.open[m];
        e.fill(0.0);
        e[f] = 1.0;
        for (int32_t r = 0; r < rank; ++r) e[w.pivot[r]] = -w.rows[r][f];
        for (int32_t o = 0; o < m; ++o) {
            double dot = 0.0;
            for (int32_t k = 0; k < n; ++k) dot += e[k] * w.open[o][k];
            for (int32_t k = 0; k < n; ++k) e[k] -= dot * w.open[o][k];
        }
        double norm = 0.0;
        for (int32_t k = 0; k < n; ++k) norm += e[k] * e[k];
        norm = std::sqrt(norm);
        if (!(norm > 1e-12)) continue;
        for (int32_t k = 0; k < n; ++k) e[k] /= norm;
        ++m;
    }
    for (int32_t o = 0; o < m; ++o) {
        const auto& e = w.open[o];
        double along = 0.0;
        for (int32_t k = 0; k < n; ++k)
            along += e[k] * (ELEMENT_POTENTIAL(w.component[k]) - PREVIOUS_POTENTIAL(w.component[k]));
        // Only a move that runs mostly along the direction is the wander.
        if (std::fabs(along) < 0.5 * largest) continue;
        for (int32_t k = 0; k < n; ++k) ELEMENT_POTENTIAL(w.component[k]) -= along * e[k];
        bound_open_direction(e, n);
    }
}

}  // namespace

PassOutcome iteration_pass(LoopState& st) {
    auto& sc = STEP_CONTROL;
    ++st.assemblage_passes;
    // Save the unknowns, then build and solve the Newton system.
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_COMPONENT_ROWS; ++k) PREVIOUS_POTENTIAL(k) = ELEMENT_POTENTIAL(k);
    // Quadruplet phases, and swinging ionic liquids, take their measured
    // curvature for this pass only.
    struct CurvatureOfPass {
        explicit CurvatureOfPass(bool ionic) { measure_assemblage_curvature(ionic); }
        ~CurvatureOfPass() { forget_assemblage_curvature(); }
    } const curvature(st.liquid_curved);
    ASSEMBLE_MINIMISER_SYSTEM(-1, FIRST_FREE_COMPONENT, LAST_UNKNOWN_INDEX);
    st.system_failed = (TEST_RESULT_FLAG & 1) != 0;
    if (TEST_RESULT_FLAG & 1) return PassOutcome::recovery;
    count_unsettled_potentials(st);
    if (ITERATION_COUNT >= open_move_passes && NUM_ASSEMBLAGE > 0) [[unlikely]] hold_open_directions();
    // Tolerance of the step vector.
    ITERATION_TOLERANCE = ITERATION_COUNT < 1500 ? 1e-8 : ITERATION_COUNT < 3000 ? 1e-7 : 1e-5;

    if (ITERATION_COUNT < 2) {
        // The first two passes go straight to the step.
        if (st.resume == 1) {
            st.resume = 0;
            if (rescale_added_phase()) return PassOutcome::restart_iteration;
        }
    } else {
        // Do the potentials still move?
        bool scan_finished = true;
        const bool inserting = st.assemblage_passes <= max_inserting_passes ||
                               st.assemblage_insertions < max_restarting_insertions || CONVERGENCE_COUNT != -1;
        if (NUM_ASSEMBLAGE > 0) {
            for (int32_t k = NUM_FIXED_POTENTIALS + 1; k <= NUM_COMPONENT_ROWS; ++k) {
                const double v = ELEMENT_POTENTIAL(k);
                if (std::fabs(v) >= 1e4) {
                    scan_finished = false;
                    break;
                }
                if (std::fabs(v) >= 1e-7 && std::fabs(PREVIOUS_POTENTIAL(k) - v) >= 5e-5 * std::fabs(v)) {
                    st.potentials_moving = true;
                    if (COMPONENT_AMOUNTS(k) != 0.0) {
                        scan_finished = false;
                        break;
                    }
                }
            }
            // Trace insertion, unless the stability test comes first.
            if (scan_finished && st.potentials_moving && inserting && !test_before_insertion() &&
                insert_trace_constituent(st))
                return PassOutcome::restart_iteration;
        }
        // The convergence and stability test of the solution phases.
        if (CONVERGENCE_COUNT < 0 && (st.s >= 1e-8 || sc.STEP_LIMIT >= 1e-8) && sc.STEP_FLAG == 0 &&
            sc.STEP_LIMIT != 1e-9) {
            if (INNER_ITERATION_STATE == 0) INNER_ITERATION_STATE = 1;
            TEST_ASSEMBLAGE_CONVERGENCE();
            if (sc.STEP_SELECTED > 0) return PassOutcome::add_phase;
            if (sc.STEP_FLAG == 1) return PassOutcome::recovery;
        }
        // Trace insertion after the stability test.
        if (scan_finished && st.potentials_moving && inserting && test_before_insertion() &&
            insert_trace_constituent(st))
            return PassOutcome::restart_iteration;
    }

    // Reset of the step words.
    st.previous_limit = sc.STEP_LIMIT;
    sc.STEP_FLAG = 0;
    sc.STEP_LIMIT = 1.0;
    sc.STEP_LARGEST_PREVIOUS = 0.0;
    sc.STEP_LARGEST_CHANGE = ITERATION_TOLERANCE;

    // Traces step in ln n, and stoichiometric phases take their Newton
    // amount, only while every solution phase of the assemblage is a plain
    // ideal mixture (beside other phases, RKMP mixtures among them, the
    // changed path led to higher equilibria).
    bool all_ideal = NUM_ASSEMBLAGE > 0;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE && all_ideal; ++k) all_ideal = plain_ideal_mixture(ASSEMBLAGE_LIST(k));
    // Beside RKMP or QKTO mixtures only draining traces below
    // smooth_trace_share of their phase step in ln n; a rising one, whose
    // excess term grows with it, keeps the linear step.
    bool all_smooth = all_ideal;
    if (!all_ideal && NUM_ASSEMBLAGE > 0) {
        all_smooth = true;
        for (int32_t k = 1; k <= NUM_ASSEMBLAGE && all_smooth; ++k)
            all_smooth = smooth_trace_mixture(ASSEMBLAGE_LIST(k));
    }
    // Steps of the stoichiometric phases.
    const int32_t force_mode = driving_force_mode();
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        const int32_t t = PURE_ASSEMBLAGE_LIST(k);
        double& target = ELEMENT_POTENTIAL(LAST_SOLUTION_ROW + k);
        const double n = SPECIES_AMOUNT(t);
        if (target < 0.0 && n > 1e-75 && stays_at_trace(t, n, target)) target = n;
        const double x = target;
        if (x == 0.0 || n <= 1e-75) {
            SPECIES_ACTIVITY(t) = 0.0;
            continue;
        }
        if (COMPUTE_DRIVING_FORCE_RANGE(force_mode, NUM_COMPONENT_ROWS, t) == floor_log) return PassOutcome::recovery;
        sc.STEP_PREVIOUS_CHANGE = SPECIES_ACTIVITY(t);
        SPECIES_ACTIVITY(t) = (n - x) / n;
        if (std::fabs(SPECIES_ACTIVITY(t)) > ITERATION_TOLERANCE) {
            const double limit = sc.STEP_LIMIT;
            LIMIT_STEP_RATIO(t, st.s, st.s_ratio);
            if (all_ideal && stoichiometric_step_unlimited(x)) sc.STEP_LIMIT = limit;
        }
    }
    // Largest relative fall and rise of the amounts that step linearly.
    double fall = 0.0, rise = 0.0;
    const double limit_of_pure = sc.STEP_LIMIT;
    // Steps of the active constituents (relative decreases).
    steps_curved = false;
    bool swung = false;
    const bool watch_liquids = ionic_liquids_loaded && !st.liquid_curved && st.cap < collapsed_cap;
    if (NUM_ASSEMBLAGE > 0) {
        const bool curved = curved_phases.count > 0;
        if (curved) curved_steps(force_mode);
        steps_curved = curved;
        for (int32_t j = 1; j <= NUM_ACTIVE_CONSTITUENTS; ++j) {
            const int32_t c = ACTIVE_CONSTITUENT_SPECIES(j);
            const double g = COMPUTE_DRIVING_FORCE_RANGE(force_mode, NUM_COMPONENT_ROWS, c);
            log_step_entry[static_cast<size_t>(j)] = AmountStep::linear;
            if (g == floor_log) {
                SPECIES_ACTIVITY(c) = 0.0;
                continue;
            }
            const double d = (curved ? curved_step(j, g) : g) + ELEMENT_POTENTIAL(ACTIVE_CONSTITUENT_ROW(j));
            if (watch_liquids && !swung) swung = liquid_swing(c, d);
            // Noise is never the watched constituent (no previous change).
            sc.STEP_PREVIOUS_CHANGE = damping_noise(st, c, -d) ? 0.0 : SPECIES_ACTIVITY(c);
            SPECIES_ACTIVITY(c) = -d;
            AmountStep kind = all_smooth ? ideal_amount_step(c, d) : AmountStep::linear;
            if (!all_ideal && kind != AmountStep::linear && !smooth_trace_drains(c, kind)) kind = AmountStep::linear;
            const bool log_step = kind != AmountStep::linear;
            log_step_entry[static_cast<size_t>(j)] = kind;
            if (!log_step) {
                fall = std::max(fall, -d);
                rise = std::max(rise, d);
            }
            if (std::fabs(d) > ITERATION_TOLERANCE) {
                // A trace in ln n is watched by the damping but does not
                // limit the step.
                const double limit = sc.STEP_LIMIT;
                LIMIT_STEP_RATIO(c, st.s, st.s_ratio);
                if (log_step) sc.STEP_LIMIT = limit;
            }
        }
    }
    st.liquid_swings = swung ? st.liquid_swings + 1 : 0;
    if (st.liquid_swings >= liquid_swing_passes) st.liquid_curved = true;
    if (swung && ITERATION_COUNT >= late_swing_passes) [[unlikely]]
        st.liquid_curved = true;
    // A damped step that is safe in full is taken in full.
    if ((all_smooth || curved_or_smooth()) && limit_of_pure == 1.0 && sc.STEP_LIMIT < 1.0 &&
        full_step_safe(st, fall, rise))
        sc.STEP_LIMIT = 1.0;
    // Limit adjustment after the first pass.
    if (ITERATION_COUNT != 0) {
        if (st.cap == 0.125) {
            if (sc.STEP_LIMIT == 1.0 && st.previous_limit < 0.5) sc.STEP_LIMIT = 0.5 * st.previous_limit + 0.5;
        } else if (st.previous_limit > 0.01 && sc.STEP_LIMIT > 1e-9 && sc.STEP_LIMIT < 0.01 * st.previous_limit) {
            sc.STEP_LIMIT = 1e-9;
        }
    }
    limit_reversing_mode(st);
    limit_stalled_step_growth(st);
    if (all_smooth) accelerate_steady_contraction(st, fall);
    const bool leaves_below_zero = negative_drain_ends(st);
    const bool pure_leaves = negative_pure_drain_ends(st);
    st.watched_species = sc.STEP_SELECTED;
    st.watched_increase = 0.0;
    st.watched_pass = ITERATION_COUNT;
    st.watched_fraction = sc.STEP_LIMIT;
    // Update of the active constituents; the old amount is kept in the
    // step vector for the absolute change below.
    for (int32_t j = 1; j <= NUM_ACTIVE_CONSTITUENTS; ++j) {
        const int32_t c = ACTIVE_CONSTITUENT_SPECIES(j);
        const double n = SPECIES_AMOUNT(c);
        const double relative = SPECIES_ACTIVITY(c);
        SPECIES_ACTIVITY(c) = n;
        switch (log_step_entry[static_cast<size_t>(j)]) {
            case AmountStep::linear:
                SPECIES_AMOUNT(c) = n - sc.STEP_LIMIT * relative * n;
                if (c == st.watched_species) st.watched_increase = -relative;
                break;
            case AmountStep::log_drain: SPECIES_AMOUNT(c) = log_step_amount(n, sc.STEP_LIMIT, -relative); break;
            case AmountStep::log_rise:
                SPECIES_AMOUNT(c) = rising_log_step_amount(c, n, sc.STEP_LIMIT, -relative);
                break;
        }
    }
    // Update of the stoichiometric phases.
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        const int32_t t = PURE_ASSEMBLAGE_LIST(k);
        const double x = ELEMENT_POTENTIAL(LAST_SOLUTION_ROW + k);
        double& n = SPECIES_AMOUNT(t);
        if (x == 0.0) {
            n = 1e-75;
        } else if (n <= 1e-75) {
            n = std::min(std::fabs(x), 1e-10 * LARGEST_BASIS_AMOUNT);
            CONVERGENCE_COUNT = no_solution_phases() ? 0 : -1;
        } else {
            n += sc.STEP_LIMIT * (x - n);
        }
    }
    if (sc.STEP_LIMIT == 1.0) st.full_step = true;
    if (ITERATION_COUNT == 0) {
        st.sole_watched = sc.STEP_SELECTED;
        st.largest_limit = sc.STEP_LIMIT;
    } else {
        if (st.sole_watched != sc.STEP_SELECTED) st.sole_watched = -1;
        st.largest_limit = std::max(st.largest_limit, sc.STEP_LIMIT);
    }
    // Trace threshold and the cut below which amounts vanish.
    double cut = 1e-68;
    if (CONDITION_SOURCE <= CONDITION_SOURCE_SETTINGS) {
        TRACE_THRESHOLD = COMPUTE_TRACE_THRESHOLD(1e-61);
        if (st.new_assemblage && st.cap > st.floor) {
            cut = TRACE_THRESHOLD;
            const int32_t sel = sc.STEP_SELECTED;
            if (CONVERGENCE_COUNT != -1 && sel >= FIRST_PURE_SPECIES && sel <= NUM_SPECIES &&
                SPECIES_AMOUNT(sel) < TRACE_THRESHOLD) {
                SPECIES_AMOUNT(sel) = 0.0;
                return PassOutcome::new_assemblage;
            }
        }
    }
    // Vanishing constituents.
    if (const PassOutcome o = drop_vanishing_constituents(st, cut); o != PassOutcome::next_pass) return o;
    // Phase checks, then the absolute changes of the active constituents.
    if (NUM_ASSEMBLAGE > 0)
        if (const PassOutcome o = check_phases(st); o != PassOutcome::next_pass) return o;
    for (int32_t j = 1; j <= NUM_ACTIVE_CONSTITUENTS; ++j) {
        const int32_t c = ACTIVE_CONSTITUENT_SPECIES(j);
        SPECIES_ACTIVITY(c) -= SPECIES_AMOUNT(c);
    }
    if (leaves_below_zero) {
        st.drop_phase = st.negative_phase;
        return PassOutcome::drop_phase;
    }
    if (pure_leaves) {
        SPECIES_AMOUNT(st.negative_pure) = 0.0;
        return PassOutcome::new_assemblage;
    }
    // Damping.
    switch (adapt_damping(st)) {
        case Damping::drop: return PassOutcome::drop_phase;
        case Damping::drop_trace: return PassOutcome::restart_iteration;
        case Damping::recovery: return PassOutcome::recovery;
        case Damping::go_on: break;
    }
    // Counters and the decision.
    return count_and_decide(st);
}

}  // namespace thermocore
