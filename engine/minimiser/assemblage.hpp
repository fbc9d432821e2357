// The phase-assemblage loop of the minimiser: the outer loop over assemblages,
// its history and trial assemblages, the set-up of one assemblage for the
// Newton iteration and the choice of a phase to remove.
#pragma once

#include <cstdint>

#include "engine_state.hpp"
#include "minimiser/services.hpp"
#include "minimiser/minimiser.hpp"
#include "minimiser/numerics.hpp"
#include "models/newton_step.hpp"

namespace thermocore {

// Convergence count at which an assemblage is accepted although the
// constituent test has not passed.
inline constexpr int CONVERGENCE_COUNT_LIMIT = 9000;

// The two persistent switches of the loop (kept between calls).
inline int32_t& SINGLE_PHASE_RESET_ARMED() { return MINIMISER_SWITCHES(1); }
inline int32_t& FLOOR_PHASE_REMOVAL_ARMED() { return MINIMISER_SWITCHES(2); }

// ---------------------------------------------------------------------------
// Small helpers of the loop

// Instances of solution phase p: k = 1 the phase itself, k = 2 and 3 its other
// instances (k = 3 repeats k = 2 when there is only one; p itself when there
// is none), k = 4 the number of other instances.
inline int32_t phase_instance(int32_t p, int k) {
    if (k == 4) return PHASE_COPY_COUNT(p);
    if (k == 1) return PHASE_COPY(p, 0);
    if (k == 3 && PHASE_COPY_COUNT(p) < 2) return PHASE_COPY(p, 1);
    return PHASE_COPY(p, k - 1);
}

// Species that the stoichiometric slot of phase index q stands for.
inline int32_t slot_species(int32_t q) { return SORT_INDEX(PURE_PHASE_SPECIES(q)); }

// The current history entry.
inline FChar<MAX_PHASES>& current_pattern() { return ASSEMBLAGE_HISTORY(CALCULATION_STATE); }

// True when entry 0 equals one of the entries 1..last.
bool pattern_seen_before(int32_t last);
// True when entry 0 equals one of the entries first..last.
bool pattern_seen_between(int32_t first, int32_t last);

// State of one call of the loop, and what one Newton pass of the assemblage
// in hand decides.
struct LoopState {
    int32_t resume = 0;            // 1: the next assemblage continues from the current amounts
    bool saved_state = false;      // SPECIES_WORK holds amounts saved before a take-over
    bool restored = false;         // those amounts were put back once
    bool traces_saved = false;     // amounts of the last converged assemblage before traces were put back
    bool traces_restored = false;  // those amounts were put back once after a failure
    bool traces_put_back = false;  // the assemblage in hand iterates from a re-insertion of its traces
    bool full_step = false;        // the last amount update took the full step
    bool new_assemblage = false;   // the assemblage in hand was not in the history
    bool reinsertion = true;       // no post-convergence re-insertion yet in this assemblage
    bool zero_atom_armed = false;  // the zero-atom-constituent rule may still fire
    bool rebased = false;          // the components were re-based in this assemblage
    bool carrier_restarted = false;  // a draining sole carrier restarted in this assemblage
    int32_t other_sign_carriers = 0;  // phases joined as carriers of the other sign (add_other_sign_carrier)
    double best_candidate_log = 1e75;
    // Damping of the Newton steps.
    double s = 0.125;
    double s_ratio = 1.0 / 9.0;
    double cap = 1024.0;
    double floor = 0.125;
    int32_t step_state = 0;
    double previous_limit = 0.0;
    int32_t counter_150 = 0;
    int32_t counter_4 = 0;
    int32_t counter_49 = 1;
    bool potentials_moving = true;
    bool trace_inserted = false;
    int32_t cap_run = 0;           // passes in a row at a collapsed cap whose watched change kept its sign
    int32_t unsettled_passes = 0;  // passes in a row whose potentials lie beyond 1e4
    int32_t assemblage_passes = 0;      // passes since the assemblage was set up or last converged
    int32_t assemblage_insertions = 0;  // trace insertions since then
    int32_t mode_species = 0;      // watched constituent of the last pass's contraction ratio
    double mode_ratio = 0.0;       // that ratio
    // The watched constituent of the last pass that stepped, its relative
    // increase in a linear step (0 for another kind of step), the pass and
    // the step fraction.
    int32_t watched_species = 0;
    double watched_increase = 0.0;
    int32_t watched_pass = -1;
    double watched_fraction = 0.0;
    // Outcome details: the phase to drop, the convergence state (0 or 2).
    int32_t drop_phase = 0;
    int32_t converged_state = 0;
    bool drop_at_convergence = false;  // drop_phase is empty in an assemblage that otherwise converged
    // drop_phase drained to almost nothing while the step vanished on it
    // (drained_solution_phase): the assemblage without it is taken even where
    // its phases were seen before, as they then held other compositions.
    bool drop_drained = false;
    bool system_failed = false;  // the last pass could not build its Newton system
    // The solution phase whose constituent held the step of the last passes
    // while its Newton amount at the full step was below zero, how many
    // passes in a row that held (0 and 0 when none) and that amount in the
    // last of them.
    int32_t negative_phase = 0;
    int32_t negative_passes = 0;
    double negative_target = 0.0;
    // The same for a stoichiometric phase (its species) that holds the step
    // while its Newton amount is below zero.
    int32_t negative_pure = 0;
    int32_t negative_pure_passes = 0;
    double negative_pure_target = 0.0;
    // The solution phase added last while its assemblage has not converged
    // (0 if none): it starts at a trial composition and is not counted.
    int32_t joined_phase = 0;
    // The same for a stoichiometric phase (its species): it starts at a
    // share of everything present and is not counted either.
    int32_t joined_pure = 0;
    int32_t liquid_swings = 0;    // passes in a row, damping collapsed, in which a major ionic-liquid constituent reversed
    bool liquid_curved = false;   // the ionic liquids step on their measured curvature
    // The constituent watched in every pass of the iteration so far (-1 once
    // another one was), and the largest step fraction the iteration took.
    int32_t sole_watched = 0;
    double largest_limit = 0.0;
};

enum class PassOutcome {
    next_pass,
    restart_iteration,   // counters and unknowns reset, amounts kept
    restart_assemblage,  // the assemblage is set up again
    add_phase,           // STEP_SELECTED is to be added
    drop_phase,          // LoopState::drop_phase is to be dropped
    new_assemblage,      // a new assemblage from the amounts
    next_trial,          // the next trial assemblage
    recovery,            // the assemblage failed
    converged,           // LoopState::converged_state 0 or 2
};

// Restarts solution phase q of the assemblage, as it drains, as the only
// carrier with its sign of a zero-amount component; true when it restarted.
bool restart_sole_carrier(LoopState& st, int32_t q);

// One damped Newton pass of the assemblage in hand.
PassOutcome iteration_pass(LoopState& st);

// The last two stages of a pass: the damping after the step (it may ask to
// drop the phase of STEP_SELECTED or give the assemblage up), then the pass
// counters, stall tests and the convergence decision.
enum class Damping { go_on, drop, drop_trace, recovery };
Damping adapt_damping(LoopState& st);
PassOutcome count_and_decide(LoopState& st);
// The amount solution phase p held when the assemblage in hand started.
double amount_at_assemblage_start(int32_t p);

// Solution phase q has drained to almost nothing during a region move beside
// a namesake of other data: the assemblage without it is no return to one
// seen before.
bool drained_beside_region_move(const LoopState& st, int32_t q);

// Counts a pass whose step a constituent holds while the full step takes its
// solution phase below zero (LoopState::negative_phase, negative_passes);
// true when that phase is to leave the assemblage now.
bool negative_drain_ends(LoopState& st);

// The same for a stoichiometric phase that holds the step (its species in
// LoopState::negative_pure): true when it is to leave the assemblage now.
bool negative_pure_drain_ends(LoopState& st);

// Whether active constituent c, of relative increase d, takes its step in
// ln n (a draining trace of a plain ideal mixture), and its amount n after
// such a step at step fraction t.
bool takes_log_step(int32_t c, double d);
double log_step_amount(double n, double t, double d);
// The same for a rising trace, whose new amount is bounded by a share of its
// phase; and whether a stoichiometric phase of Newton amount x leaves the
// step fraction to the others (both in assemblages of plain ideal mixtures).
bool takes_rising_log_step(int32_t c, double d);
double rising_log_step_amount(int32_t c, double n, double t, double d);
bool stoichiometric_step_unlimited(double x);

// Entry of the loop: the order of the stoichiometric species (present ones
// first; SORTED_ORDER gets the slot of each species) and the components that
// a single phase or slot carries alone.
void rebuild_stoichiometric_order();
void find_sole_carriers();

// Start amounts of the phase STEP_SELECTED that joins the assemblage: the
// present amount spread over its trial composition, bounded per constituent.
void add_selected_phase(LoopState& st);

// Moves the amounts of a converged assemblage onto the mass balance where
// they miss it beyond rounding (traces put back after convergence, a last
// damped step); the potentials stay as they are.
void CORRECT_ONTO_MASS_BALANCE();

// What the present species hold of minimiser components f..l (l at most
// MAX_COMPONENTS), into held[f..l]: each a sum over the species in turn.
void HELD_COMPONENT_AMOUNTS(int32_t f, int32_t l, double* held);

// True when the species amounts hold every component's incoming amount to
// within tol relative (tol absolute for small amounts).
bool mass_balanced(double tol = 1e-9);

// Whether the species amounts hold the incoming amounts that the condition
// entries give in the current component basis (each free component to 1e-4
// of its amount, beyond a floor of 1e-9 of the total). The loop balances its
// own component amounts; this compares the result with the caller's input,
// so a component amount that went wrong on the way (a re-basing from stale
// amounts) cannot pass as an equilibrium. Leaves those incoming amounts for
// TAKE_INCOMING_COMPONENT_AMOUNTS.
bool HOLDS_INCOMING_AMOUNTS();
// The component amounts become the incoming ones of the last check.
void TAKE_INCOMING_COMPONENT_AMOUNTS();

// ---------------------------------------------------------------------------

// The outer loop: start 1 for a full minimisation, 2 to continue from the
// previous result. Leaves 0, -2 (converged after the convergence count
// reached its limit), 1 (no assemblage found), 2 (history full) or 5 (the
// result does not hold the incoming amounts) in CALCULATION_STATE; while it runs CALCULATION_STATE is the history index.
void ITERATE_PHASE_ASSEMBLAGES(int32_t start);

// True (-1) when the current history entry, with character p set to 'T'
// (mode 1), blank (mode 2) or unchanged (other modes), equals an earlier
// entry. Leaves that pattern in entry 0.
int32_t TEST_ASSEMBLAGE_SEEN(int32_t p, int32_t mode);

// Records p as the phase to add (STEP_SELECTED, STEP_LARGEST_CHANGE := v), or
// sets STEP_FLAG := 1 when the transition to the assemblage plus p has
// occurred twice before.
void RECORD_PHASE_TO_ADD(int32_t p, double v);
// True when RECORD_PHASE_TO_ADD would refuse p as a cycle: the history holds
// the step from the current assemblage to it plus p twice. Changes nothing.
bool addition_seen_twice(int32_t p);

// Fills the current history entry and the lists with the next admissible trial
// assemblage and gives it start amounts; NUM_ASSEMBLAGE_PHASES := 0 when the
// enumeration is exhausted.
void NEXT_TRIAL_ASSEMBLAGE();

// Re-expresses the component system on the species of PRESENT_SPECIES_LIST;
// on refusal everything is restored and NUM_COMPONENT_ROWS := 0. The new
// component amounts are the saved ones (COMPONENT_AMOUNTS_SAVED) times the
// rows of the basis species; an ionic liquid's scaled end member among them
// counts with the row it held when the amounts were saved, since its row
// moves with the liquid's Q.
void REBASE_COMPONENTS_ON_PRESENT_SPECIES();
// Notes the basis species and the scale of their rows, with every change of
// COMPONENT_AMOUNTS_SAVED.
void NOTE_SAVED_COMPONENT_ROWS();

// Prepares the assemblage in the lists for the Newton iteration (continuing 1
// when the amounts come from a previous result). TEST_RESULT_FLAG -1 when the
// assemblage is rejected.
void CHANGE_PHASE_ASSEMBLAGE(int32_t continuing);

// Exchanges minimiser components a and b in the amounts and stoichiometry
// (and their saved copies).
void SWAP_COMPONENTS(int32_t a, int32_t b);

// True (-1) when the listed solution phase p is degenerate: its zero-atom
// constituent dominates, or an ordered phase has no vacant site fraction on
// any pair of like sublattices.
int32_t TEST_PHASE_ELIGIBLE(int32_t p);

// a > 0: removes phase a; a = 0: chooses a phase to remove; a < 0: chooses
// one other than -a and its instances. TEST_RESULT_FLAG -1 when removed.
void CHOOSE_PHASE_TO_REMOVE(int32_t a);

}  // namespace thermocore
