// The outer loop over phase assemblages.
#include <cstring>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string_view>

#include "helpers.hpp"
#include "minimiser/assemblage.hpp"
#include "minimiser/linear_programme.hpp"
#include "minimiser/phase_species.hpp"
#include "models/models.hpp"
#include "models/phase_curvature.hpp"
#include "properties/term_kernels.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

enum class Stage {
    restart,           // the restart point of the entry
    new_assemblage,    // a new assemblage from the amounts
    accept,            // the assemblage is taken: damping cap and rules armed
    assemblage_start,  // the assemblage is set up
    iteration_start,   // counters and unknowns reset
    iterate,           // Newton passes
    add_phase,         // STEP_SELECTED joins the assemblage
    converged,         // checks after convergence
    drop_phase,        // one solution phase leaves
    recovery,          // the assemblage failed
    next_trial,        // the next trial assemblage
    finish,
    result,            // the result stands: mass balance and return
};

// Marker of a missing value (never taken over, key of a present species).
constexpr double none = 1e75;
// Restarts of one history entry (trace insertions, re-insertions, take-overs)
// after which the assemblage counts as failed.
constexpr int32_t max_restarts = 100000;
// Failed assemblages whose last Newton solve left a component potential
// beyond 1e4 in magnitude, after which the call gives up as with a full
// history (result 2). Such a failure comes from a phase whose presence makes
// the Newton system singular in effect; when the stability test keeps adding
// that phase back, every further assemblage holding it fails the same way and
// the rest of the history only repeats this. Calculations that converge meet
// a dozen such failures at most.
constexpr int32_t max_unsettled_failures = 100;
// Assemblages taken again (their pattern is in the history) since the last
// converged one or since the history began anew, after which the call gives
// up as with a full history (result 2). A run that keeps coming back to
// assemblages it has tried wanders (ZIRC_no_liq_mod2 Cr .5 Fe 2 H 3 Nb 3
// Ni 3 O .1 Sn 2 V .1 Zr 2 at 1189.3 K: after a far ionic-liquid region and
// the Laves phase joined, 2000 of 2500 entries were such returns and none
// converged); what the history would still hold only repeats this, and the
// way back to the amounts before a join follows all the sooner. Runs that
// converge come back to at most a few hundred.
constexpr int32_t max_revisits = 500;
// Assemblages taken since the last move to another region (or the last
// converged one) while the series of moves is still to be judged, after which
// the series counts as failed and the state it started from (or the lowest it
// reached) comes back, as at the end of a run that found no equilibrium. A
// move can send the trials through hundreds of assemblages none of which
// converges, only to end back there (ZIRC_no_liq_mod2 Cr 1 Fe .1 H 1 Nb 3
// Ni .5 O 2 Sn 3 V .1 Zr .1 at 1430 K: 900 entries and 350000 passes after
// bcc moved). Both bounds must be passed: series that wander through more
// than 100 cheap assemblages can still reach a state kJ lower (ZIRC_no_liq_mod1
// bcc, Laves, mu, FeSn, Sn2Zr at 600 K).
constexpr int32_t max_entries_after_move = 100;
// Newton passes since that move or that converged assemblage.
constexpr int64_t max_passes_after_move = 100000;
// Fewer assemblages end the series once the pass bound is passed too, where
// they ran this many passes each on average: assemblages of a wandering
// series that trace insertions restart over and over never reach the
// assemblage bound (ZIRC_no_liq_mod2 Cr 1 Fe .1 H 1 Nb .5 Ni 2 O .1 Sn .1 V 2
// Zr 1 at 430 K: LAVES_C14 moved from the state the run had reached after
// 80000 passes, 80 entries and 520000 passes followed, some entries over
// 100000 passes each, before the run came back to that state).
constexpr int64_t costly_entry_passes = 2000;
// A series that runs through this many assemblages with no move and none
// converged ends at a lower pass bound: its trials keep wandering and only
// cost time (ZIRC_no_liq_mod2 Cr 1 Fe .1 H 1 Nb 3 Ni .5 O 2 Sn 3 V .1 Zr .1
// at 1440 K: bcc moved from the final state, 310 entries and 96000 passes
// followed with nothing new before the run came back to it).
constexpr int32_t many_entries_after_move = 200;
constexpr int64_t passes_after_many_entries = 50000;

bool model_is(int32_t p, std::string_view four) { return MODEL_CODE(p).view().substr(1, 4) == four; }
bool has_stoichiometric_phases() { return FIRST_PURE_SPECIES >= 1 && FIRST_PURE_SPECIES <= NUM_SPECIES; }

// The target phase of a precipitation, formation or phase-fraction target;
// 0 for every other target (TARGET_INDEX then names no phase).
int32_t target_phase() {
    const int32_t k = TARGET_KIND;
    const int32_t p = TARGET_INDEX;
    if ((k == TARGET_KIND_PRECIPITATION || k == TARGET_KIND_FORMATION || k == TARGET_KIND_COMPONENT_FRACTION) &&
        p >= FIRST_PHASE_INDEX && p <= NUM_SOLUTION_PHASES)
        return p;
    return 0;
}

// Exchanges of a present phase for its namesake within one calculation.
constexpr int32_t max_namesake_exchanges = 4;
int32_t namesake_exchanges = 0;

// A solution phase joins at a share of everything present, often far above
// what it takes at equilibrium. From there the Newton passes can throw a phase
// whose curvature the Newton system underrates (a sigma phase with a narrow
// valley in G) off its composition; the phase then drains out of the
// assemblage it joined, and joining again from the same start tends to repeat
// that. When a phase has drained so a second time, the assemblage it joined is
// tried again from the amounts it joined at, with the phase at a smaller share
// of its start: first with the damping held tight, then with a smaller share
// still at the cap of a moved start. When the retries fail too, the amounts
// and loop state of the drop they replaced come back, and the drop goes on as
// before.
struct JoinRetry {
    int32_t phase = 0;        // the phase added last, while its assemblage has not converged
    int32_t pure = 0;         // the same for a stoichiometric phase (its species), not retried
    int32_t attempt = 0;      // the retry in hand (1-based), 0 if none
    LoopState dropped_state;  // the loop state at the drop the retries replace
    double start[NSP + 1];    // the amounts right after the phase joined
    double dropped[NSP + 1];  // the amounts at the drop the retries replace
};
JoinRetry join_retry;
FArray1<int32_t, 1, MAX_PHASES> drained_joins;  // drains of each phase from the assemblage it joined
struct RetryStart {
    double share;  // of the phase's start amounts
    double cap;    // of the damping
};
constexpr RetryStart join_retries[] = {{0.3, 0.125}, {0.1, 1.0}};
constexpr int32_t num_join_retries = static_cast<int32_t>(std::size(join_retries));

void forget_join() {
    join_retry.phase = 0;
    join_retry.pure = 0;
    join_retry.attempt = 0;
}

void restart_point(LoopState& st) {
    reset_region_moves();
    reset_settled_apart_joins();
    reset_sublattice_lead_joins();
    forget_search_outcomes();
    namesake_exchanges = 0;
    forget_join();
    if (NUM_SOLUTION_CONSTITUENTS > 0)
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) drained_joins(p) = 0;
    CANDIDATE_COUNTER = 0;
    CALCULATION_STATE = 0;
    const int64_t n = LAST_PHASE_INDEX - FIRST_CANDIDATE_PHASE + 1;
    CANDIDATE_SINGLES_END = static_cast<int32_t>(n);
    CANDIDATE_PAIRS_END = static_cast<int32_t>(n * (n + 1) / 2);
    CANDIDATE_TRIPLES_END = static_cast<int32_t>(n * (n - 1) * (n - 2) / 6 + n * (n + 1) / 2);
    st.best_candidate_log = none;
    if (NUM_SOLUTION_CONSTITUENTS > 0)
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) LAST_ADD_DRIVING_FORCE(p) = none;
    if (has_stoichiometric_phases()) rebuild_stoichiometric_order();
    find_sole_carriers();
}

// Lists and pattern of a new assemblage from the amounts; present instances
// move to the lowest-numbered instances of their phase.
void lists_from_amounts() {
    FChar<MAX_PHASES>& entry = current_pattern();
    entry.blank();
    NUM_ASSEMBLAGE = 0;
    if (NUM_SOLUTION_CONSTITUENTS > 0)
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p)
            if (PHASE_AMOUNT(p) > 0.0) {
                ASSEMBLAGE_LIST(++NUM_ASSEMBLAGE) = p;
                entry.at(p) = 'T';
            }
    NUM_PURE_ASSEMBLAGE = 0;
    if (has_stoichiometric_phases())
        for (int32_t k = FIRST_PURE_SPECIES; k <= NUM_SPECIES; ++k) {
            const int32_t t = SORT_INDEX(k);
            if (!(SPECIES_AMOUNT(t) > 0.0)) continue;
            if (NUM_PURE_ASSEMBLAGE < PURE_ASSEMBLAGE_LIST.hi) PURE_ASSEMBLAGE_LIST(++NUM_PURE_ASSEMBLAGE) = t;
            entry.at(SPECIES_PURE_PHASE(k)) = 'T';
        }
    for (int32_t a = 1; a <= NUM_ASSEMBLAGE; ++a) {
        const int32_t phase = ASSEMBLAGE_LIST(a);
        int32_t q = phase;
        for (int32_t j = phase_instance(phase, 4); j >= 1; --j) {
            const int32_t r = phase_instance(phase, 1 + j);
            if (r < q && PHASE_AMOUNT(r) == 0.0) {
                entry.at(q) = ' ';
                entry.at(r) = 'T';
                SWAP_PHASES(r, q);
                ASSEMBLAGE_LIST(a) = r;
                q = r;
            }
        }
    }
    NUM_ASSEMBLAGE_PHASES = NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE;
}

// What the species amounts hold of minimiser component k.
double held_amount(int32_t k) {
    double s = 0.0;
    for (int32_t i = 1; i <= NUM_SPECIES; ++i)
        if (SPECIES_AMOUNT(i) > 0.0) s += MINIMISER_STOICHIOMETRY(i, k) * SPECIES_AMOUNT(i);
    return s;
}

// Largest component mismatch of the amounts: true when a component with more
// than 0.01 incoming is off by more than 1 %.
bool mass_balance_off() {
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        const double b = COMPONENT_AMOUNTS(k);
        if (!(std::fabs(b) > 0.01)) continue;
        const double s = held_amount(k);
        if (std::fabs(b - s) > 0.01 * std::fabs(s)) return true;
    }
    return false;
}

// A converged assemblage whose amounts miss the mass balance has not
// converged: constituents many orders of magnitude below their phase that
// would grow many times over per step held the damped step back (the ratio
// test limits every amount's step by theirs) until the step test passed on
// steps that moved nothing, the balance still off by up to 1 %. Those
// constituents are taken out and the assemblage starts again from its
// amounts with the damping as for a new assemblage; the trace insertion puts
// back what is to form. (An assemblage taken as converged at the limit of the
// convergence count keeps its traces: it did move, only slowly, and starts
// again with fresh damping instead.) True when one was taken out.
bool release_held_traces() {
    constexpr double trace_fraction = 1e-12;
    bool released = false;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        const double trace = trace_fraction * PHASE_AMOUNT(p);
        bool changed = false;
        for (int32_t c = PHASE_FIRST(p); c <= PHASE_END(p); ++c)
            if (SPECIES_AMOUNT(c) > 0.0 && SPECIES_AMOUNT(c) <= trace) {
                SPECIES_AMOUNT(c) = 0.0;
                changed = true;
            }
        if (!changed) continue;
        EVALUATE_PHASE_SPECIES(p);
        released = true;
    }
    return released;
}
// Restarts of that kind in one call.
constexpr int32_t max_balance_restarts = 4;

// A move to another region can put a phase deep in a narrow valley of its
// Gibbs energy, and an assemblage joined from there can fail after more than
// 6000 damped passes next to its solution (ZIRC_no_liq_mod2 Cr 1 Fe 3 H 2 Nb
// 2 Ni 3 O 3 Sn 1 V 3 Zr 3 at 453 K: the gas joining the Ni-Zr Laves phase, mu
// and bcc stalls there, a step of mu held back each pass). Given up, the
// assemblage loses a phase it needs and the series wanders back to the state
// it left, 87 kJ above. While the series is under way (its end is weighed
// against its start) and no retry of a join is in hand, such an assemblage
// starts again from where its passes stopped, with the damping of a new
// assemblage, at most this often in a call.
constexpr int32_t max_run_out_restarts = 2;
int32_t run_out_restarts = 0;

bool restart_run_out_assemblage(LoopState& st) {
    if (ITERATION_COUNT <= 6000 || run_out_restarts >= max_run_out_restarts || join_retry.attempt > 0 ||
        !region_moves_under_way())
        return false;
    ++run_out_restarts;
    st.resume = 1;
    st.cap = 1024.0;
    return true;
}

// The amounts of the last converged assemblage that held the mass balance:
// a calculation whose last converged assemblage missed it by more than
// `off_balance` goes back there once, and otherwise ends without an
// equilibrium. (Traces put back after convergence below the re-insertion
// level stay in the result; they are not counted against the balance here,
// and the finish moves the result's amounts onto it.)
constexpr double off_balance = 1e-5;
struct BalancedState {
    bool kept = false;
    bool restored = false;
    bool last_off = false;  // the last converged assemblage missed it beyond off_balance
    double amount[NSP + 1];
};
BalancedState balanced_state;

// Amounts of the converged assemblage before its traces were put back, and
// its G/RT. Of the assemblages met in one calculation, the lowest that holds
// the mass balance is kept (any such state bounds the equilibrium's G from
// above); until one does, the last.
double converged_amounts[NSP + 1];
double converged_g = 0.0;
bool converged_balanced = false;

// The species amounts amount(i) come back, with the phase amounts they make.
template <class Amount>
void take_back_amounts(Amount amount) {
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) SPECIES_AMOUNT(i) = amount(i);
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p)
        PHASE_AMOUNT(p) = SUM_REAL_RANGE(PHASE_FIRST(p), PHASE_END(p), SPECIES_AMOUNT.based());
}

// Every solution phase that holds an amount stands at activity 1 in a
// result. The results re-express only phases of positive activity in their
// reported formula units: a present phase left at 0 kept its amounts per
// formula unit of the minimiser (a site-scaled phase of 13 sites reported
// 13 times its amount), and its contents missed the mass balance that the
// species amounts held. The checks after convergence set 1 for the listed
// phases, but the settled state converged again ends without them, and
// each phase then stands where the passes left it: at the 0 of the
// assemblage set-up when no trace search ran in them (ZIRC_no_liq_mod1 Cr 3
// Fe .5 H 1 Nb .1 Ni .1 O .1 Sn 2 Zr 1 at 380 K, a repeat with trace
// insertion held off after 150000 passes: the settled state converged in
// 3900 passes without a search, Laves and mu came out at 3 and 13 times
// their amounts, 1.4 mol off).
void mark_present_phases() {
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p)
        if (PHASE_AMOUNT(p) > 0.0) PHASE_ACTIVITY(p) = 1.0;
}

// The next retry of the assemblage that phase q joined: its amounts from the
// join, q's scaled down; false when none is left.
bool next_join_retry(LoopState& st, int32_t q) {
    if (join_retry.attempt >= num_join_retries) return false;
    const RetryStart r = join_retries[join_retry.attempt++];
    take_back_amounts([q, r](int32_t i) {
        const bool own = i >= PHASE_FIRST(q) && i <= PHASE_END(q);
        return own ? r.share * join_retry.start[i] : join_retry.start[i];
    });
    st = join_retry.dropped_state;
    st.resume = 1;
    st.cap = r.cap;
    return true;
}

// Back to the drop that the retries replaced.
void end_join_retries(LoopState& st) {
    take_back_amounts([](int32_t i) { return join_retry.dropped[i]; });
    st = join_retry.dropped_state;
    forget_join();
}

// A continued calculation starts from a converged equilibrium, and its start
// gives every zero-amount constituent of the present phases the fraction the
// potentials call for. Inside a miscibility gap (WAuArNeO-2's four-constituent
// RKMP rows) those fractions can carry the iteration to another, higher
// state, also at unchanged conditions. The amounts of the equilibrium it
// starts from and their G at the new conditions are kept (any mass-balanced
// state bounds the equilibrium's G from above): a run that ends above them
// starts once more from them, without that seeding, and the lower of the two
// ends is the answer. Where that run too ends above them, the join that
// carried the iteration off can be made again from there (ZIRC_no_liq_mod1
// at 100 bar going on from 542 to 602 K: fcc and a second Laves phase
// joined, 2.9 kJ above the fresh run both times), and the call runs afresh
// (continued_end_unsettled).
struct ContinuationStart {
    bool kept = false;        // the start amounts and their G are held
    bool retried = false;     // the run went back to the start once
    bool first_back = false;  // the retry ended higher: back to the first end
    double g = 0.0;           // G/RT of the start amounts at the new conditions
    double first_g = 0.0;     // G/RT of the first run's end
    double start[NSP + 1];
    double first[NSP + 1];
    // What the start holds of each component beyond the incoming amount: a
    // converged result misses the mass balance by up to about 1e-9 relative.
    double excess[MAX_COMPONENTS + 1];
};
ContinuationStart continuation;

// The amounts of the last equilibrium found, as the minimiser holds them: the
// result evaluation rescales the amounts of some phases for the result tables
// (per formula unit, per site), and a continuation starts from those.
struct LastEquilibrium {
    bool valid = false;
    int32_t species = 0;
    double amount[NSP + 1];
};
LastEquilibrium last_equilibrium;

// A plain calculation: with fixed potentials, a volume condition, a target
// or a map, G alone is not what the run minimises.
bool plain_calculation() {
    return NUM_FIXED_POTENTIALS == 0 && VOLUME_CONDITION == 0.0 && (MAP_LOCATING & 1) == 0 &&
           TARGET_VARIABLE == TARGET_VARIABLE_NONE && NUM_SOLUTION_CONSTITUENTS > 0;
}

// Only a plain continuation is guarded.
bool continuation_guarded(int32_t start) { return start == 2 && plain_calculation(); }

// The conditions a kept equilibrium was found at: temperature, pressure and
// the incoming entries as the minimiser takes them (a plain calculation's
// entries are all amounts).
struct RunConditions {
    double temperature = 0.0;
    double pressure = 0.0;
    int32_t species = 0;
    int32_t count = 0;
    int32_t entry_species[MAX_CONDITIONS + 1];
    double entry_amount[MAX_CONDITIONS + 1];

    void take() {
        temperature = CURRENT_TEMPERATURE;
        pressure = CURRENT_PRESSURE;
        species = NUM_SPECIES;
        count = std::clamp<int32_t>(CONDITION_COUNT, 0, MAX_CONDITIONS);
        for (int32_t i = 1; i <= count; ++i) {
            entry_species[i] = INCOMING_SPECIES(i);
            entry_amount[i] = INCOMING_AMOUNT_USED(i);
        }
    }
    // The tables hold these conditions.
    bool current() const {
        if (temperature != CURRENT_TEMPERATURE || pressure != CURRENT_PRESSURE || species != NUM_SPECIES ||
            count != CONDITION_COUNT)
            return false;
        for (int32_t i = 1; i <= count; ++i)
            if (entry_species[i] != INCOMING_SPECIES(i) || entry_amount[i] != INCOMING_AMOUNT_USED(i))
                return false;
        return true;
    }
};

// The temperature and pressure of the last run: two values, so that ordinary
// calls pay next to nothing for telling a repeat.
double last_temperature = 0.0;
double last_pressure = 0.0;

// A repeat: a plain continuation at the temperature and pressure of the run
// before, from an equilibrium that holds the incoming amounts.
bool repeat_run = false;

// The minimiser's state at the end of a repeat (a plain continuation at
// unchanged conditions) that found an equilibrium. The next repeat starts from
// that equilibrium; when its own end lies above it (potentials that wander at
// an exact end-member corner can carry both the continued run and its retry
// away, ZIRC_no_liq_mod2 at 2700 K), the equilibrium it started from comes
// back as the result. Only repeats keep their state: the result evaluation
// rewrites the minimiser's tables in place, so what a repeat starts from
// cannot stand for the run's end, and a copy at the end of every run would
// cost ordinary calls.
struct KeptEquilibrium {
    bool valid = false;  // the end of the last run that found an equilibrium
    RunConditions conditions;
    // Per species, one run of each table: copied as blocks of the species in use.
    double amount[NSP + 1], fraction[NSP + 1], potential[NSP + 1], standard_g[NSP + 1];
    double driving_force[NSP + 1], constituent_activity[NSP + 1], species_activity[NSP + 1];
    int32_t status[NSP + 1], sort_index[NSP + 1];
    // By component, as the table holds it: a component's rows are one block.
    double stoichiometry[MAX_COMPONENTS + 1][NSP + 1];
    double phase_amount[NPH + 1];
    int32_t phase_status[NPH + 1];
    // The ionic liquids' site counts and the scale their rows and standard
    // G stand at (both follow the composition).
    double ionic_scale[MAX_SOLUTION_PHASES + 1], site_scale[MAX_SOLUTION_PHASES + 1];
    double sites[MAX_SOLUTION_PHASES + 1][MAX_SUBLATTICES + 1];
    double phase_activity[MAX_PHASES + 1], phase_log_activity[MAX_PHASES + 1];
    double element_potential[140 + 1];
    double component_amount[MAX_COMPONENTS + 1];
    int32_t basis_species[MAX_COMPONENTS + 1];
    int32_t assemblage[MAX_SOLUTION_PHASES + 1];
    int32_t pure_assemblage[140 + 1];
    int32_t floor_phase[140 + 1];
    int32_t present_species[NSP + 1];
    int32_t num_assemblage = 0, num_assemblage_phases = 0, num_pure_assemblage = 0, floor_phase_count = 0;
    int32_t num_zero_components = 0, num_present_species = 0;
    int32_t first_free = 0, components = 0, component_rows = 0;
    int32_t first_solution_row = 0, last_solution_row = 0, last_unknown = 0;
    double smallest_basis_amount = 0.0, trace_threshold = 0.0;
};
KeptEquilibrium kept_equilibrium;

// Copies the state between the minimiser's tables and a kept equilibrium.
template <bool Save>
void transfer_kept_equilibrium(KeptEquilibrium& e = kept_equilibrium) {
    auto move = [](auto& kept, auto& table) {
        if constexpr (Save) kept = table;
        else table = kept;
    };
    // Runs of n entries as block copies.
    auto run = [](auto* kept, auto* table, int32_t n) {
        if (n < 1) return;
        if constexpr (Save) std::memcpy(kept, table, sizeof(*kept) * static_cast<size_t>(n));
        else std::memcpy(table, kept, sizeof(*kept) * static_cast<size_t>(n));
    };
    const int32_t ns = std::clamp<int32_t>(NUM_SPECIES, 0, NSP);
    run(&e.amount[1], SPECIES_AMOUNT.ptr(1), ns);
    run(&e.fraction[1], MOLE_FRACTION.ptr(1), ns);
    run(&e.potential[1], CHEMICAL_POTENTIAL.ptr(1), ns);
    run(&e.standard_g[1], STANDARD_G.ptr(1), ns);
    run(&e.driving_force[1], SPECIES_DRIVING_FORCE.ptr(1), ns);
    run(&e.constituent_activity[1], CONSTITUENT_ACTIVITY.ptr(1), ns);
    run(&e.species_activity[1], SPECIES_ACTIVITY.ptr(1), ns);
    run(&e.status[1], SPECIES_CALC_STATUS.ptr(1), ns);
    run(&e.sort_index[1], SORT_INDEX.ptr(1), ns);
    const int32_t nc = std::clamp<int32_t>(NUM_ELEMENTS, 0, MAX_COMPONENTS);
    const int32_t rows = std::clamp<int32_t>(LAST_COMPONENT_INDEX, 0, NSP);
    for (int32_t k = 1; k <= nc; ++k) run(&e.stoichiometry[k][1], MINIMISER_STOICHIOMETRY.ptr(1, k), rows);
    run(&e.component_amount[1], COMPONENT_AMOUNTS.ptr(1), nc);
    run(&e.basis_species[1], BASIS_SPECIES.ptr(1), MAX_COMPONENTS);
    const int32_t nsol = std::clamp<int32_t>(NUM_SOLUTION_PHASES, 0, MAX_SOLUTION_PHASES);
    for (int32_t p = 1; p <= nsol + 1; ++p) {
        move(e.phase_amount[p], PHASE_AMOUNT(p));
        move(e.phase_status[p], PHASE_CALC_STATUS(p));
    }
    for (int32_t p = 1; p <= nsol; ++p) {
        move(e.ionic_scale[p], IONIC_STOICHIOMETRY_SCALE(p));
        move(e.site_scale[p], PHASE_SITE_SCALE(p));
        for (int32_t s = 1; s <= MAX_SUBLATTICES; ++s) move(e.sites[p][s], SUBLATTICE_SITES(p, s));
    }
    const int32_t np = std::clamp<int32_t>(LAST_PHASE_INDEX, 0, MAX_PHASES);
    for (int32_t p = 1; p <= np; ++p) {
        move(e.phase_activity[p], PHASE_ACTIVITY(p));
        move(e.phase_log_activity[p], PHASE_LOG_ACTIVITY(p));
    }
    // Whole tables as block copies.
    auto block = [](auto* kept, auto& table) {
        if constexpr (Save) std::memcpy(kept, table.data(), sizeof(*kept) * table.size);
        else std::memcpy(table.data(), kept, sizeof(*kept) * table.size);
    };
    block(&e.element_potential[1], ELEMENT_POTENTIAL);
    block(&e.pure_assemblage[1], PURE_ASSEMBLAGE_LIST);
    block(&e.floor_phase[1], FLOOR_PHASE_LIST);
    for (int32_t k = 1; k <= nsol; ++k) move(e.assemblage[k], ASSEMBLAGE_LIST(k));
    move(e.num_present_species, NUM_PRESENT_SPECIES);
    const int32_t present = std::clamp<int32_t>(std::max(e.num_present_species, MAX_COMPONENTS), 0, NSP);
    run(&e.present_species[1], PRESENT_SPECIES_LIST.ptr(1), present);
    move(e.num_assemblage, NUM_ASSEMBLAGE);
    move(e.num_assemblage_phases, NUM_ASSEMBLAGE_PHASES);
    move(e.num_pure_assemblage, NUM_PURE_ASSEMBLAGE);
    move(e.floor_phase_count, FLOOR_PHASE_COUNT);
    move(e.num_zero_components, NUM_ZERO_COMPONENTS);
    move(e.first_free, FIRST_FREE_COMPONENT);
    move(e.components, NUM_MINIMISER_COMPONENTS);
    move(e.component_rows, NUM_COMPONENT_ROWS);
    move(e.first_solution_row, FIRST_SOLUTION_ROW);
    move(e.last_solution_row, LAST_SOLUTION_ROW);
    move(e.last_unknown, LAST_UNKNOWN_INDEX);
    move(e.smallest_basis_amount, SMALLEST_BASIS_AMOUNT);
    move(e.trace_threshold, TRACE_THRESHOLD);
}

// G/RT of the current amounts, each present phase evaluated at them.
double gibbs_of_amounts() {
    double g = 0.0;
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        double n = 0.0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) n += SPECIES_AMOUNT(i);
        if (!(n > 0.0)) continue;
        EVALUATE_PHASE_SPECIES(p);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            if (SPECIES_AMOUNT(i) > 0.0) g += SPECIES_AMOUNT(i) * CHEMICAL_POTENTIAL(i);
    }
    if (has_stoichiometric_phases())
        for (int32_t t = FIRST_PURE_SPECIES; t <= NUM_SPECIES; ++t)
            if (SPECIES_AMOUNT(t) > 0.0) g += SPECIES_AMOUNT(t) * STANDARD_G(t);
    return g;
}

// A phase joins a converged assemblage at a share of everything present, far
// above what it keeps, and the passes that follow, at the wide damping cap of
// a join, can throw out phases the equilibrium holds: the run then ends above
// the state the phase joined (ZIRC_no_liq_mod1 Cr 1.45 Fe 2.07 Nb 1.76 Ni .4
// O 2.31 Sn 2.57 V 1.35 Zr 1.95 at 652 K and 100 bar: NBSN2 joined bcc, mu,
// LAVES_C14 as Ni2(Zr,Cr), FeSn2, Sn2Zr and ZrO2, one step drained FeSn2 and
// then the Laves phase, and the call ended 3.6 kJ above, with (Cr,Fe)2Nb
// beside fcc). Of the joins a fresh run makes from a converged state that
// holds the mass balance, the one from the lowest such state is kept; a run
// that ends above that state goes back there once and makes the join again
// as the first retry of a drained join does (the phase at a smaller share,
// the damping held tight), and the lower of the two ends is the answer.
struct JoinFromLowest {
    bool kept = false;
    int32_t state = 0;      // 1: the join made again is under way; 2: done
    double g = 0.0;         // G/RT of the state the join was made from
    int32_t first = 0;      // the joining phase's species, first..last
    int32_t last = 0;
    double end_g = 0.0;     // G/RT of the first end
    int32_t end_value = 0;  // the finish's result at the first end
    double start[NSP + 1];  // the amounts right after the join
};
JoinFromLowest join_from_lowest;
KeptEquilibrium end_before_join;  // the first end, while the join is made again

// Whether a converged, balanced state at G/RT g that a phase is about to
// join lies below the one kept.
bool lower_join_state(double g) {
    return join_from_lowest.state == 0 &&
           (!join_from_lowest.kept || g < join_from_lowest.g - 1e-9 * std::max(1.0, std::fabs(g)));
}

// Phase p has joined the state at G/RT g: the amounts as it joined are kept.
void keep_join_from_lowest(int32_t p, double g) {
    auto& j = join_from_lowest;
    j.kept = true;
    j.g = g;
    j.first = p <= NUM_SOLUTION_PHASES ? PHASE_FIRST(p) : slot_species(p);
    j.last = p <= NUM_SOLUTION_PHASES ? PHASE_END(p) : j.first;
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) j.start[i] = SPECIES_AMOUNT(i);
}

// At an end of the run at G/RT g, `value` the finish's result (<= 0 an
// equilibrium): true when the amounts have been set for the loop to go on,
// back at the lowest join with the phase at the retry's share. Where the join
// made again ends no lower, the first end comes back as it stood, with its
// result.
bool join_again_from_lowest(int32_t& value, double g) {
    auto& j = join_from_lowest;
    if (j.state == 0) {
        if (!j.kept || value > 0 || !(g > j.g + 1e-6 * std::max(1.0, std::fabs(j.g)))) return false;
        transfer_kept_equilibrium<true>(end_before_join);
        j.end_g = g;
        j.end_value = value;
        take_back_amounts([&j](int32_t i) {
            return i >= j.first && i <= j.last ? join_retries[0].share * j.start[i] : j.start[i];
        });
        j.state = 1;
        return true;
    }
    if (j.state != 1) return false;
    j.state = 2;
    if (value <= 0 && g < j.end_g - 1e-9 * std::max(1.0, std::fabs(g))) return false;
    transfer_kept_equilibrium<false>(end_before_join);
    value = j.end_value;
    return false;
}

// The G of the last equilibrium's amounts at the present conditions, when
// they hold the incoming amounts; the amounts and fractions the run starts
// from are left as they were.
void keep_continuation_start(int32_t start) {
    static double amounts[NSP + 1], fractions[NSP + 1], phases[NPH + 1];
    continuation.kept = false;
    continuation.retried = false;
    continuation.first_back = false;
    const bool known = last_equilibrium.valid && last_equilibrium.species == NUM_SPECIES;
    last_equilibrium.valid = false;
    if (!known || !continuation_guarded(start)) return;
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
        amounts[i] = SPECIES_AMOUNT(i);
        fractions[i] = MOLE_FRACTION(i);
        SPECIES_AMOUNT(i) = last_equilibrium.amount[i];
    }
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) phases[p] = PHASE_AMOUNT(p);
    bool balanced = true;
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS && balanced; ++k) {
        const double b = COMPONENT_AMOUNTS(k);
        const double held = held_amount(k);
        continuation.excess[k] = held - b;
        balanced = std::fabs(held - b) <= 1e-6 * std::max(1.0, std::fabs(b));
    }
    if (balanced) {
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) continuation.start[i] = SPECIES_AMOUNT(i);
        continuation.g = gibbs_of_amounts();
        continuation.kept = std::isfinite(continuation.g);
    }
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
        SPECIES_AMOUNT(i) = amounts[i];
        MOLE_FRACTION(i) = fractions[i];
    }
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) PHASE_AMOUNT(p) = phases[p];
}

bool above(double g, double bound) { return g > bound + 1e-9 * std::max(1.0, std::fabs(bound)); }

// Whether the end of the run lies above the start: the start's G is taken
// back to the incoming amounts through the component potentials of the end.
bool above_start(double g) {
    double off = 0.0;
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k)
        off += std::fabs(ELEMENT_POTENTIAL(k) * continuation.excess[k]);
    return g > continuation.g + off + 1e-9 * std::max(1.0, std::fabs(continuation.g));
}

// At the end of a run that found an equilibrium (value <= 0) or none: true
// when the run is to go on from other amounts, now in SPECIES_AMOUNT.
bool continuation_goes_back(int32_t value) {
    if (!continuation.kept) return false;
    if (!continuation.retried) {
        if (value > 0 || !above_start(assemblage_gibbs())) return false;
        continuation.retried = true;
        continuation.first_g = assemblage_gibbs();
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) continuation.first[i] = SPECIES_AMOUNT(i);
        take_back_amounts([](int32_t i) { return continuation.start[i]; });
        return true;
    }
    if (continuation.first_back || (value <= 0 && !above(assemblage_gibbs(), continuation.first_g))) return false;
    continuation.first_back = true;
    take_back_amounts([](int32_t i) { return continuation.first[i]; });
    return true;
}

// At the end of a repeat: when it ends above the equilibrium it started from,
// kept by the run before at the same conditions, that equilibrium is the
// result; otherwise a repeat that found an equilibrium keeps its end. Kept
// out of line: the loop it ends stays as compact as without it.
[[gnu::noinline]] int32_t end_repeat(int32_t value) {
    KeptEquilibrium& e = kept_equilibrium;
    if (repeat_run && value <= 0 && e.valid && e.conditions.current() && above_start(assemblage_gibbs())) {
        transfer_kept_equilibrium<false>();
        return 0;
    }
    e.valid = value <= 0;
    if (e.valid) {
        e.conditions.take();
        transfer_kept_equilibrium<true>();
    }
    return value;
}

// At the end of a run: every run that finds an equilibrium keeps its end, so
// that a repeat carried above it can return it (end_repeat).
int32_t keep_or_return_equilibrium(int32_t value) { return end_repeat(value); }

// A continued run can end with a present phase on the far side of a
// miscibility gap that the data-file gives the phase no copy for: continued
// down from 1175 K, FeMnCaS-2.dat (Ca .1 Mn 2 S .5) keeps a Ca-rich
// alabandite beside the ionic liquid down to 1125 K, where a Mn-rich
// alabandite without the liquid lies 354 J lower. Every other phase then has
// an activity below 1 and the assemblage passes its stability test, but the
// present phase itself lies below the tangent plane of the end at another
// composition. The run goes on once from there, the phase moved to that
// composition at its amount, and the lower of the two ends is the answer.
struct PhaseMove {
    bool guarded = false;  // a plain continuation: the ends compare by G
    bool fresh = false;    // a plain fresh run (see continuation_moves_phase)
    bool moved = false;
    bool back = false;
    bool quadruplet = false;  // the phase moved is a quadruplet liquid
    double first_g = 0.0;  // G/RT of the end before the move
    int32_t first_value = 0;  // the finish's result before the move
    int32_t assemblage_limit = 0;  // a fresh run: assemblages it may take in all
    int64_t pass_limit = 0;        // and Newton passes
    double fraction[NSP + 1];  // the composition found, by species
    // A fresh run: the end before the move came back (lower_end_of_fresh_move).
    bool first_kept = false;
    // A fresh run: the other corner of the end before the move
    // (start_at_other_corner) is in `corner`, and whether the run from it
    // has been made.
    bool corner_ready = false;
    bool corner_made = false;
    double corner[NSP + 1];
};
PhaseMove phase_move;
// Passes a fresh run's move may always take. The run from a move that ends
// lower can take 200 to 550 damped passes in one or two assemblages while the
// ionic liquid shifts to the other side beside the moved phase (FeMnCaS-1 Ca
// .63 Fe .27 Mn .4 S 2.262 at 960-1020 K: alabandite moved to its CaS side,
// 31-412 J lower; Ca 1.04 Fe .86 Mn .64 S 3.679 at 960 K: 534 passes, 195 J).
constexpr int64_t kMinMovePasses = 600;

// A run's whole end before its phase move, put back as it stands when the
// run from the moved phase ends no lower.
KeptEquilibrium end_before_move;
KeptEquilibrium end_after_move;  // the end from the move, while G is taken

// Models whose constituent fractions a search may set freely and whose
// excess terms can open a gap (ideal mixing cannot).
bool searchable_model(int32_t p) { return model_is(p, "RKMP") || model_is(p, "SUBL") || model_is(p, "QKTO"); }

// A quadruplet liquid alone or beside the gas only, searched only at the end
// of a plain continuation: it can stand there inside its gap, and only a
// fresh run finds the other side with the phases that take the rest (see
// continued_end_unsettled). Beside condensed phases the search is left out:
// on ClAlNa chains it found nothing there and cost a quarter of the calls.
bool continuation_searchable_model(int32_t p) {
    if (searchable_model(p)) return true;
    const bool beside_gas_only =
        NUM_ASSEMBLAGE == 2 && NUM_GAS_CONSTITUENTS > 0 && p != 1 && PHASE_AMOUNT(1) > 0.0;
    return model_is(p, "SUBQ") && NUM_PURE_ASSEMBLAGE == 0 && (NUM_ASSEMBLAGE == 1 || beside_gas_only);
}

// Compositions of a quadruplet liquid that the search found below the
// tangent plane of the end: per mole of the liquid, the amount of each free
// component and the height above the plane (G/RT, negative).
// The search's constituents (`active`, with the plane at each) are kept
// with them, and each composition's fractions over those.
constexpr int32_t kGapRows = 12;
constexpr int32_t kGapColumns = 400;
constexpr int32_t kLiquidColumns = 128;
constexpr int32_t kMaxActive = 64;
struct GapColumns {
    int32_t count = 0;
    int32_t n = 0;
    int32_t active[kMaxActive];
    double plane[kMaxActive];
    double height[kLiquidColumns];
    double content[kLiquidColumns][kGapRows];
    double x[kLiquidColumns][kMaxActive];
};
GapColumns gap_columns;

// The state of a liquid's constituents while its fractions are tried
// elsewhere: restore puts back the fractions (and the model's work at them
// by one evaluation), then the potentials and amounts as they were.
struct SavedLiquid {
    double x[kMaxActive], mu[kMaxActive], n[kMaxActive];
    double amount;
    explicit SavedLiquid(int32_t p) : amount(PHASE_AMOUNT(p)) {
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            x[i - PHASE_FIRST(p)] = MOLE_FRACTION(i);
            mu[i - PHASE_FIRST(p)] = CHEMICAL_POTENTIAL(i);
            n[i - PHASE_FIRST(p)] = SPECIES_AMOUNT(i);
        }
    }
    void restore(int32_t p) const {
        const int32_t first = PHASE_FIRST(p), end = PHASE_END(p);
        for (int32_t i = first; i <= end; ++i) MOLE_FRACTION(i) = x[i - first];
        COMPUTE_PHASE_POTENTIALS(p, 4);
        for (int32_t i = first; i <= end; ++i) {
            MOLE_FRACTION(i) = x[i - first];
            CHEMICAL_POTENTIAL(i) = mu[i - first];
            SPECIES_AMOUNT(i) = n[i - first];
        }
        PHASE_AMOUNT(p) = amount;
    }
};

// Appends the liquid p at its present fractions to gap_columns, at height h;
// once full, the last column is the latest composition. Its index.
int32_t add_liquid_column(int32_t p, double h) {
    GapColumns& g = gap_columns;
    const int32_t c = g.count < kLiquidColumns ? g.count++ : kLiquidColumns - 1;
    g.height[c] = h;
    for (int32_t r = 0; r < kGapRows; ++r) g.content[c][r] = 0.0;
    const int32_t rows = std::min(NUM_MINIMISER_COMPONENTS - FIRST_FREE_COMPONENT + 1, kGapRows);
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        const double x = MOLE_FRACTION(i);
        if (!(x > 0.0)) continue;
        for (int32_t r = 0; r < rows; ++r) g.content[c][r] += x * MINIMISER_STOICHIOMETRY(i, FIRST_FREE_COMPONENT + r);
    }
    for (int32_t j = 0; j < g.n; ++j) g.x[c][j] = MOLE_FRACTION(g.active[j]);
    return c;
}

// The composition of liquid p lowest below the plane of the end raised by
// y (per free component), by successive substitution from that of column
// c, appended to gap_columns with its height above the end's plane; -1 when
// none lies lower than column c there. The state of p is left as it was.
int32_t liquid_column_at(int32_t p, const double* y, int32_t c) {
    GapColumns& g = gap_columns;
    const int32_t first = PHASE_FIRST(p), end = PHASE_END(p);
    const int32_t rows = NUM_MINIMISER_COMPONENTS - FIRST_FREE_COMPONENT + 1;
    const SavedLiquid saved(p);
    double shifted[kMaxActive], x[kMaxActive], best_x[kMaxActive];
    for (int32_t j = 0; j < g.n; ++j) {
        shifted[j] = g.plane[j];
        for (int32_t r = 0; r < rows; ++r) shifted[j] += y[r] * MINIMISER_STOICHIOMETRY(g.active[j], FIRST_FREE_COMPONENT + r);
        x[j] = g.x[c][j];
    }
    double start = HUGE_VAL, best = HUGE_VAL;
    for (int32_t step = 0; step < 60; ++step) {
        for (int32_t i = first; i <= end; ++i) MOLE_FRACTION(i) = 0.0;
        for (int32_t j = 0; j < g.n; ++j) MOLE_FRACTION(g.active[j]) = x[j];
        COMPUTE_PHASE_POTENTIALS(p, 4);
        double d = 0.0, sum = 0.0, w[kMaxActive];
        for (int32_t j = 0; j < g.n; ++j) {
            const double xi = MOLE_FRACTION(g.active[j]);
            const double mu = CHEMICAL_POTENTIAL(g.active[j]);
            w[j] = 0.0;
            if (!(xi > 0.0)) continue;
            d += xi * (mu - shifted[j]);
            w[j] = xi * std::exp(std::clamp(shifted[j] - mu, -172.693881974553, 172.693881974553));
            sum += w[j];
        }
        if (step == 0) start = d;
        if (d < best) {
            best = d;
            for (int32_t j = 0; j < g.n; ++j) best_x[j] = x[j];
        }
        if (!(sum > 0.0) || !std::isfinite(sum)) break;
        double change = 0.0;
        for (int32_t j = 0; j < g.n; ++j) {
            const double v = std::max(w[j] / sum, 1e-12);
            change = std::max(change, std::fabs(v - x[j]));
            x[j] = v;
        }
        if (change < 1e-9) break;
    }
    int32_t added = -1;
    if (best < start - 1e-9) {
        for (int32_t i = first; i <= end; ++i) MOLE_FRACTION(i) = 0.0;
        for (int32_t j = 0; j < g.n; ++j) MOLE_FRACTION(g.active[j]) = best_x[j];
        COMPUTE_PHASE_POTENTIALS(p, 4);
        double h = 0.0;
        for (int32_t j = 0; j < g.n; ++j) h += best_x[j] * (CHEMICAL_POTENTIAL(g.active[j]) - g.plane[j]);
        added = add_liquid_column(p, h);
    }
    saved.restore(p);
    return added;
}

// The programme of lower_state_across_gap: a row per free component, a
// column per phase at a fixed composition.
LinearProgramme<kGapRows, kGapColumns> gap_programme({1e-10, 1e-8, 0});

// At the end of a plain continuation with the quadruplet liquid p alone or
// beside the gas, and the compositions of p below the tangent plane of the
// end in gap_columns: whether the liquid at one of them, beside the gas and
// stoichiometric phases each at its composition of highest driving force,
// can hold the system's amounts below the G of the end. Each such state lies
// above the end by the sum of its phases' heights above the tangent plane,
// so the least over them is a linear programme. Moving the liquid there
// alone comes back (nothing takes the rest), and where no such state is
// lower a fresh run finds the end again (ClAlNa chains); other solution
// phases that could take part leave the answer open (true).
bool lower_state_across_gap(int32_t p) {
    static double base[kGapRows][kGapColumns];
    auto& lp = gap_programme;
    double* cost = lp.cost.data();
    const int32_t rows = NUM_MINIMISER_COMPONENTS - FIRST_FREE_COMPONENT + 1;
    if (rows < 1 || rows > kGapRows || gap_columns.count == 0) return true;
    for (int32_t q = FIRST_PHASE_INDEX; q <= NUM_SOLUTION_PHASES; ++q)
        if (q != p && !(q == 1 && NUM_GAS_CONSTITUENTS > 0) && PHASE_CALC_STATUS(q) >= 3) return true;
    // Column 0 is the liquid, at one composition in each programme (the
    // liquid cannot stand twice).
    int32_t cols = 1;
    auto column = [&](int32_t i, double c) {
        if (cols >= kGapColumns) return false;
        for (int32_t r = 0; r < rows; ++r) base[r][cols] = MINIMISER_STOICHIOMETRY(i, FIRST_FREE_COMPONENT + r);
        cost[cols++] = c;
        return true;
    };
    // The gas: each constituent alone, and its mixture of highest driving
    // force at the end's potentials raised by y (ideal: fractions in
    // proportion to exp of the driving forces there), at its height above
    // the end's plane; false when there is no gas or no room.
    const bool with_gas = NUM_GAS_CONSTITUENTS > 0 && p != 1;
    auto gas_column = [&](const double* y) {
        if (!with_gas || cols >= kGapColumns) return false;
        double top = -HUGE_VAL;
        for (int32_t i = 1; i <= NUM_GAS_CONSTITUENTS; ++i) {
            if (SPECIES_CALC_STATUS(i) != 7) continue;
            double d = COMPUTE_DRIVING_FORCE(1, i);
            if (d <= -172.693881974553) continue;
            for (int32_t r = 0; r < rows; ++r) d += y[r] * MINIMISER_STOICHIOMETRY(i, FIRST_FREE_COMPONENT + r);
            top = std::max(top, d);
        }
        if (!(top > -HUGE_VAL)) return false;
        const int32_t mix = cols;
        double sum = 0.0, h = 0.0;
        for (int32_t r = 0; r < rows; ++r) base[r][mix] = 0.0;
        for (int32_t i = 1; i <= NUM_GAS_CONSTITUENTS; ++i) {
            const double d0 = COMPUTE_DRIVING_FORCE(1, i);
            if (SPECIES_CALC_STATUS(i) != 7 || d0 <= -172.693881974553) continue;
            double d = d0;
            for (int32_t r = 0; r < rows; ++r) d += y[r] * MINIMISER_STOICHIOMETRY(i, FIRST_FREE_COMPONENT + r);
            const double w = std::exp(d - top);
            sum += w;
            h += w * (d - top - d0);
            for (int32_t r = 0; r < rows; ++r) base[r][mix] += w * MINIMISER_STOICHIOMETRY(i, FIRST_FREE_COMPONENT + r);
        }
        // x_i = w_i / sum: the height is sum x_i (ln x_i - d0_i).
        for (int32_t r = 0; r < rows; ++r) base[r][mix] /= sum;
        cost[mix] = h / sum - std::log(sum);
        ++cols;
        return true;
    };
    if (with_gas) {
        static double none[kGapRows] = {};
        gas_column(none);
        for (int32_t i = 1; i <= NUM_GAS_CONSTITUENTS; ++i) {
            const double d = COMPUTE_DRIVING_FORCE(1, i);
            if (SPECIES_CALC_STATUS(i) == 7 && d > -172.693881974553 && !column(i, -d)) return true;
        }
    }
    if (has_stoichiometric_phases()) {
        for (int32_t i = FIRST_PURE_SPECIES; i <= NUM_SPECIES; ++i) {
            if (SPECIES_CALC_STATUS(i) < 6) continue;  // may not form
            const double d = COMPUTE_DRIVING_FORCE(1, i);
            if (d > -172.693881974553 && !column(i, -d)) return true;
        }
    }
    const double bound = -1e-9 * std::max(1.0, std::fabs(assemblage_gibbs()));
    double y[kGapRows], best_y[kGapRows];
    // The least G of the states with the liquid at composition c, relative
    // to the end, with the row potentials of the best in y; +inf when none
    // holds the amounts, -inf when unbounded or out of pivots.
    auto least_with = [&](int32_t c) {
        lp.rows = rows;
        lp.cols = cols;
        for (int32_t r = 0; r < rows; ++r) {
            for (int32_t j = 1; j < cols; ++j) lp.at(r + 1, j) = base[r][j];
            lp.at(r + 1, 0) = gap_columns.content[c][r];
            lp.b(r + 1) = held_amount(FIRST_FREE_COMPONENT + r);
        }
        cost[0] = gap_columns.height[c];
        const LpOutcome outcome = lp.solve();
        if (outcome == LpOutcome::infeasible) return HUGE_VAL;
        if (outcome == LpOutcome::unbounded) return -HUGE_VAL;
        for (int32_t r = 0; r < rows; ++r) y[r] = lp.row_potential(r + 1);
        return lp.value();
    };
    double least = HUGE_VAL;
    int32_t best = -1;
    const int32_t found = gap_columns.count;
    for (int32_t c = 0; c < found; ++c) {
        const double v = least_with(c);
        if (v < least) {
            least = v;
            best = c;
            for (int32_t r = 0; r < rows; ++r) best_y[r] = y[r];
        }
        if (least < bound) return true;
    }
    // The compositions found lie lowest at the end's potentials, not at
    // those of the phases beside them: the liquid goes to its composition
    // lowest at the potentials of the best state, a few times over.
    // So does the gas, whose mixture of highest driving force there is
    // another column.
    for (int32_t round = 0; round < 6 && best >= 0 && std::isfinite(least); ++round) {
        const int32_t c = liquid_column_at(p, best_y, best);
        const bool gas = gas_column(best_y);
        if (c < 0 && !gas) break;
        const double v = least_with(c < 0 ? best : c);
        if (!(v < least)) break;
        least = v;
        if (c >= 0) best = c;
        for (int32_t r = 0; r < rows; ++r) best_y[r] = y[r];
        if (least < bound) return true;
    }
    return least < bound;
}

// Fraction search of present phase p at the potentials of the end, from the
// corner of each of its constituents that may form, by successive
// substitution. True with the composition in phase_move.fraction when one
// lies below the tangent plane (by more than `tol` RT per mole) away from
// the phase's own composition. The amounts, fractions and potentials of p
// are left as they were. With `columns`, every corner is searched and each
// search goes on from where it first lies below the plane, its compositions
// below the plane kept in gap_columns.
bool phase_below_own_tangent(int32_t p, bool columns = false) {
    constexpr int32_t max_active = kMaxActive;
    constexpr int32_t max_steps = 30;
    constexpr int32_t max_deep_steps = 200;  // steps after the first below the plane, with `columns`
    constexpr double tol = 1e-6;
    constexpr double apart = 1e-3;
    const int32_t first = PHASE_FIRST(p), end = PHASE_END(p);
    if (end - first + 1 > max_active) return false;
    // A Gibbs energy convex in the phase's composition lies above its
    // tangent plane everywhere but where the phase stands.
    if (BinarySublatticeMixture b; binary_sublattice_mixture(p, b) && binary_mixture_convex(b)) return false;
    int32_t active[max_active];
    double plane[max_active];
    int32_t n = 0;
    for (int32_t i = first; i <= end; ++i) {
        if (SPECIES_CALC_STATUS(i) != 7) continue;
        const double d = COMPUTE_DRIVING_FORCE(1, i);
        if (d <= -172.693881974553) continue;
        active[n] = i;
        plane[n++] = d + STANDARD_G(i);
    }
    if (n < 2) return false;
    // The evaluation also sets the constituents' amounts from the fractions.
    const SavedLiquid saved(p);
    bool found = false;
    double x[max_active];
    gap_columns.count = 0;
    if (columns) {
        gap_columns.n = n;
        for (int32_t j = 0; j < n; ++j) {
            gap_columns.active[j] = active[j];
            gap_columns.plane[j] = plane[j];
        }
    }
    for (int32_t k = 0; k < n && (!found || columns); ++k) {
        if (saved.x[active[k] - first] >= 0.9) continue;  // the phase stands near that corner
        for (int32_t j = 0; j < n; ++j) x[j] = j == k ? 0.99 : 0.01 / (n - 1);
        int32_t steps = max_steps;
        int32_t deep = 0;  // steps since the first below the plane
        for (int32_t step = 0; step < steps; ++step) {
            for (int32_t i = first; i <= end; ++i) MOLE_FRACTION(i) = 0.0;
            for (int32_t j = 0; j < n; ++j) MOLE_FRACTION(active[j]) = x[j];
            COMPUTE_PHASE_POTENTIALS(p, 4);
            double tpd = 0.0, sum = 0.0, far = 0.0;
            double w[max_active];
            for (int32_t j = 0; j < n; ++j) {
                const int32_t i = active[j];
                const double xi = MOLE_FRACTION(i);
                w[j] = 0.0;
                if (!(xi > 0.0)) continue;
                tpd += xi * (CHEMICAL_POTENTIAL(i) - plane[j]);
                w[j] = xi * std::exp(std::clamp(plane[j] - CHEMICAL_POTENTIAL(i), -172.693881974553, 172.693881974553));
                sum += w[j];
                far = std::max(far, std::fabs(xi - saved.x[i - first]));
            }
            if (far <= apart) break;  // back at the phase's own composition
            if (tpd < -tol) {
                if (!found)
                    for (int32_t i = first; i <= end; ++i) phase_move.fraction[i] = MOLE_FRACTION(i);
                found = true;
                if (!columns) break;
                if (steps == max_steps) {
                    steps = step + 1 + max_deep_steps;
                    deep = 0;
                }
                if (deep++ % 20 == 0) add_liquid_column(p, tpd);
            }
            if (!(sum > 0.0) || !std::isfinite(sum)) break;
            double change = 0.0;
            for (int32_t j = 0; j < n; ++j) {
                const double v = std::max(w[j] / sum, 1e-12);
                change = std::max(change, std::fabs(v - x[j]));
                x[j] = v;
            }
            if (change < (steps == max_steps ? 1e-7 : 1e-9)) {
                if (steps != max_steps && (deep - 1) % 20 != 0) add_liquid_column(p, tpd);  // where it settles
                break;
            }
        }
    }
    saved.restore(p);
    return found;
}

// At the end of a plain continuation: true when the run is to go on from
// other amounts, now in SPECIES_AMOUNT (a present phase moved across its
// gap). Where the move led higher or to no equilibrium, the end before it
// comes back whole, its result in `value`.
// A fresh run moves so only a sublattice phase listed once that ends with
// an end member below the potentials: its region moves came back (no copy
// holds that side of its gap), and a region of lower energy between may
// never have been tried (ZIRC-test64 Cr 2 H 2 Nb 3 Ni 1 O 3 Sn 3 V 1 Zr 3 at
// 1550-1600 K: bcc held its oxygen beside gas, 4.3-15 kJ above bcc low in
// oxygen beside a gas of the Zr and Nb oxides). Its end before the move is
// kept whole and comes back when the run from the move ends no lower.
bool continuation_moves_phase(int32_t& value) {
    if (!phase_move.guarded && !phase_move.fresh) return false;
    if (!phase_move.moved) {
        if (value > 0 || NUM_MINIMISER_COMPONENTS > NUM_COMPONENT_ROWS) return false;
        // A fresh run moves only where its last stretch moved a phase to
        // another region (whose moves came back): with none made, the search
        // at the end of every run costs without finding (ZrH-Dupin).
        if (!phase_move.guarded && !region_move_made()) return false;
        for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
            const int32_t p = ASSEMBLAGE_LIST(k);
            if (!phase_move.guarded && !listed_once_with_end_member_below(p, NUM_COMPONENT_ROWS)) continue;
            const bool searchable = phase_move.guarded ? continuation_searchable_model(p) : searchable_model(p);
            if (phase_instance(p, 4) > 0 || !searchable || !(PHASE_AMOUNT(p) > 0.0)) continue;
            const bool quadruplet = phase_move.guarded && !searchable_model(p);
            if (!phase_below_own_tangent(p, quadruplet)) continue;
            // A quadruplet liquid moves (and, coming back, runs afresh) only
            // where a state across its gap lies lower: most of those found
            // below their own tangent on ClAlNa chains had none, and the move
            // and fresh run cost twice the continued call.
            if (quadruplet && !lower_state_across_gap(p)) continue;
            phase_move.moved = true;
            phase_move.quadruplet = quadruplet;
            phase_move.first_value = value;
            if (phase_move.guarded) {
                phase_move.first_g = assemblage_gibbs();
                transfer_kept_equilibrium<true>(end_before_move);
            } else {
                transfer_kept_equilibrium<true>(end_before_move);
                phase_move.first_g = gibbs_of_amounts();
                transfer_kept_equilibrium<false>(end_before_move);
                phase_move.corner_ready = start_at_other_corner(p, phase_move.corner);
                phase_move.corner_made = false;
            }
            const double amount = PHASE_AMOUNT(p);
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
                SPECIES_AMOUNT(i) = amount * phase_move.fraction[i];
            take_back_amounts([](int32_t i) { return SPECIES_AMOUNT(i); });
            return true;
        }
        return false;
    }
    if (phase_move.back || !phase_move.guarded || (value <= 0 && !above(assemblage_gibbs(), phase_move.first_g)))
        return false;
    // The end before the move comes back whole, with its result: converged
    // again from its amounts, the run can be carried across the gap once
    // more (ZIRC_no_liq_mod1 Cr 1.45 Fe 2.07 Nb 1.76 Ni .40 O 2.31 Sn 2.57
    // V 1.35 Zr 1.95 at 100 bar going on from 624 to 626 K: Laves left its
    // Ni2Zr side, ending 2-4 kJ above the end before the move, and the call
    // ran afresh).
    phase_move.back = true;
    transfer_kept_equilibrium<false>(end_before_move);
    value = phase_move.first_value;
    return false;
}

// At the end of a fresh run from its phase move: the end before the move
// comes back, with the finish's result then, unless the run found an
// equilibrium below it. Both ends compare by the G of their amounts, each
// phase evaluated at them: the potentials a run ends with need not be those
// of its amounts (ZIRC_no_liq_mod2 Cr 1 Fe 1 H 2 Nb .5 Ni 2 O .1 Sn 1 V .5
// Zr 1 at 1330 K: 32 RT below the end before the move by the potentials,
// 6.6 RT above it by the amounts). Kept out of line: ordinary runs never
// call it.
[[gnu::noinline]] int32_t lower_end_of_fresh_move(int32_t value) {
    phase_move.back = true;
    phase_move.first_kept = false;
    if (value <= 0) {
        transfer_kept_equilibrium<true>(end_after_move);
        const double g = gibbs_of_amounts();
        transfer_kept_equilibrium<false>(end_after_move);
        if (above(phase_move.first_g, g)) return value;
    }
    transfer_kept_equilibrium<false>(end_before_move);
    phase_move.first_kept = true;
    return phase_move.first_value;
}

// The phase moved by a fresh run can sit inside its gap where the mass
// balance puts it, beside a phase that holds what it does not, while the
// state where the absent phase nearest to forming holds that instead is
// lower, and the move across the gap comes back to the same state
// (CaMnS.dat with surplus S at 700-840 K: alabandite beside the S-rich
// liquid or the gas, up to 2.5 kJ above alabandite beside pyrite). Once the
// end before the move has come back, the run goes on once more from that
// other corner, as from the move (see the finish: without region moves, its
// assemblages and passes bounded by a quarter of those taken before), and
// lower_end_of_fresh_move keeps the lower end. True when that run begins.
[[gnu::noinline]] bool corner_after_fresh_move(LoopState& st, int32_t assemblages, int64_t passes) {
    if (!phase_move.first_kept || !phase_move.corner_ready || phase_move.corner_made) return false;
    phase_move.corner_made = true;
    phase_move.back = false;
    take_back_amounts([](int32_t i) { return phase_move.corner[i]; });
    st = LoopState{};
    st.resume = 1;
    st.traces_restored = true;
    restart_point(st);
    suspend_region_moves();
    phase_move.assemblage_limit = assemblages + std::max(4, assemblages / 4);
    phase_move.pass_limit = passes + std::max<int64_t>(kMinMovePasses, passes / 4);
    return true;
}

// The end of a continuation that a fresh run of the same call is to better
// (see continued_end_unsettled), and the end of that fresh run while G is
// taken; the G/RT of the continuation's amounts.
KeptEquilibrium continued_end;
KeptEquilibrium fresh_end;
double continued_end_g = 0.0;

}  // namespace

bool continued_end_unsettled() {
    // The run went back to the start amounts and still ended above them: its
    // end is not the equilibrium, whichever way the iteration was carried off.
    if (continuation.retried && above_start(assemblage_gibbs())) return true;
    if (!phase_move.guarded || !phase_move.moved || !phase_move.quadruplet) return false;
    const double g = assemblage_gibbs();
    return !(g < phase_move.first_g - 1e-9 * std::max(1.0, std::fabs(phase_move.first_g)));
}

void keep_continued_end() {
    transfer_kept_equilibrium<true>(continued_end);
    continued_end_g = gibbs_of_amounts();
    transfer_kept_equilibrium<false>(continued_end);
}

bool take_lower_of_continued_and_fresh_end(bool fresh_found) {
    if (fresh_found) {
        transfer_kept_equilibrium<true>(fresh_end);
        const double g = gibbs_of_amounts();
        transfer_kept_equilibrium<false>(fresh_end);
        if (above(continued_end_g, g)) return false;
    }
    transfer_kept_equilibrium<false>(continued_end);
    return true;
}

void keep_equilibrium_amounts() {
    last_equilibrium.valid = true;
    last_equilibrium.species = NUM_SPECIES;
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) last_equilibrium.amount[i] = SPECIES_AMOUNT(i);
}

void forget_equilibrium_amounts() { last_equilibrium.valid = false; }

int32_t namesake_exchange_count() { return namesake_exchanges; }

void rewind_namesake_exchanges(int32_t count) { namesake_exchanges = std::min(namesake_exchanges, count); }

namespace {

// A present phase that the data-file lists again under its name with other
// data, at the composition where the joining phase q was found: where both
// hold the same constituents the two cannot stand side by side (one
// composition, two phases), so q takes the present one's place; 0 when none.
int32_t namesake_at_same_composition(int32_t q) {
    if (q < FIRST_PHASE_INDEX || q > NUM_SOLUTION_PHASES || PHASE_AMOUNT(q) != 0.0 || !(PHASE_ACTIVITY(q) > 0.0) ||
        namesake_exchanges >= max_namesake_exchanges)
        return 0;
    for (int32_t c = 1; c <= 2; ++c) {
        const int32_t p = unlike_namesake(q, c);
        if (p == 0 || !(PHASE_AMOUNT(p) > 0.0) || PHASE_END(p) - PHASE_FIRST(p) != PHASE_END(q) - PHASE_FIRST(q))
            continue;
        bool same = true;
        for (int32_t k = 0; k <= PHASE_END(q) - PHASE_FIRST(q) && same; ++k) {
            const int32_t i = PHASE_FIRST(p) + k, j = PHASE_FIRST(q) + k;
            same = SPECIES_NAMES(i).view() == SPECIES_NAMES(j).view() &&
                   std::fabs(MOLE_FRACTION(i) - CONSTITUENT_ACTIVITY(j) / PHASE_ACTIVITY(q)) < 1e-3;
        }
        if (same) return p;
    }
    return 0;
}

// Phase q takes the amounts of its namesake p, which leaves.
void exchange_namesake(int32_t q, int32_t p) {
    ++namesake_exchanges;
    for (int32_t k = 0; k <= PHASE_END(q) - PHASE_FIRST(q); ++k) {
        const int32_t i = PHASE_FIRST(p) + k, j = PHASE_FIRST(q) + k;
        SPECIES_AMOUNT(j) = SPECIES_AMOUNT(i);
        MOLE_FRACTION(j) = MOLE_FRACTION(i);
        SPECIES_AMOUNT(i) = 0.0;
    }
    PHASE_AMOUNT(q) = PHASE_AMOUNT(p);
    PHASE_AMOUNT(p) = 0.0;
}

// Trace constituents of the converged solution phases that would form
// are put back; true when the iteration restarts for that.
bool reinsert_traces(LoopState& st) {
    static int32_t marked[MAX_CONSTITUENTS];
    const double g = assemblage_gibbs();
    COMPUTE_PHASE_ACTIVITIES(1, NUM_ASSEMBLAGE, 3, NUM_COMPONENT_ROWS);
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        PHASE_ACTIVITY(p) = 1.0;
        STEP_CONTROL.STEP_LARGEST_CHANGE = TRACE_THRESHOLD;
        int32_t n = 0;
        for (int32_t c = PHASE_FIRST(p); c <= PHASE_END(p); ++c) {
            if (SPECIES_CALC_STATUS(c) != 7 || SPECIES_AMOUNT(c) != 0.0 || !(MOLE_FRACTION(c) > 0.0)) continue;
            marked[n++] = c;
            SPECIES_AMOUNT(c) = PHASE_AMOUNT(p) * MOLE_FRACTION(c);
            STEP_CONTROL.STEP_LARGEST_CHANGE = std::max(STEP_CONTROL.STEP_LARGEST_CHANGE, SPECIES_AMOUNT(c));
        }
        if (n == 0) continue;
        if ((PHASE_FLAGS(p, 4) & 1) || STEP_CONTROL.STEP_LARGEST_CHANGE > 100.0 * TRACE_THRESHOLD) {
            if (st.reinsertion && !st.traces_restored) {
                // The converged amounts without these traces are kept: should
                // the iteration with them fail or end higher, the calculation
                // goes back there.
                for (int32_t m = 0; m < n; ++m) SPECIES_AMOUNT(marked[m]) = 0.0;
                const bool balanced = mass_balanced();
                if (!st.traces_saved || (balanced && (!converged_balanced || g < converged_g))) {
                    for (int32_t i = 1; i <= NUM_SPECIES; ++i) converged_amounts[i] = SPECIES_AMOUNT(i);
                    converged_g = g;
                    converged_balanced = balanced;
                }
                for (int32_t m = 0; m < n; ++m) SPECIES_AMOUNT(marked[m]) = PHASE_AMOUNT(p) * MOLE_FRACTION(marked[m]);
                st.traces_saved = true;
                st.traces_put_back = true;
                EVALUATE_PHASE_SPECIES(p);
                CONDITION_SOURCE += CONDITION_SOURCE_VOLUME_SEARCH;
                st.reinsertion = false;
                return true;
            }
            for (int32_t m = 0; m < n; ++m) SPECIES_AMOUNT(marked[m]) = 0.0;
        }
        EVALUATE_PHASE_SPECIES(p);
    }
    return false;
}

// Decisions on the candidate instances of phases with a miscibility gap.
// Returns the next stage, or Stage::converged when no candidate decided.
Stage instance_decisions(LoopState& st, int32_t& value) {
    for (int32_t k = CANDIDATE_GROUP_B_END + 1; k <= CANDIDATE_LAST_POSITION; ++k) {
        const int32_t q = ASSEMBLAGE_LIST(k);
        if (phase_instance(q, 4) <= 0 || !(PHASE_LOG_ACTIVITY(q) >= 1e-10)) continue;
        STEP_CONTROL.STEP_SELECTED = phase_instance(q, 2);
        int32_t p = STEP_CONTROL.STEP_SELECTED;
        if (PHASE_CALC_STATUS(p) < 3) continue;
        if (SUBO_PARTNER(q) == 0) {
            if (PHASE_LOG_ACTIVITY(q) < 1e-7 && PHASE_AMOUNT(p) == 0.0) continue;
        } else if (model_is(q, "SUBO")) {
            CHECK_PHASE_FRACTIONS(q, SUBO_PARTNER(q), 1e-8);
            if (TEST_RESULT_FLAG & 1) continue;
        }
        int32_t r = phase_instance(q, 3);
        if (phase_instance(q, 4) > 1 && r >= q && PHASE_LOG_ACTIVITY(r) > PHASE_LOG_ACTIVITY(q)) {
            SWAP_PHASES(q, r);
            SWAP_REAL(PHASE_LOG_ACTIVITY(q), PHASE_LOG_ACTIVITY(r));
            r = phase_instance(q, 3);
        }
        if (p != r && PHASE_AMOUNT(p) != 0.0) {
            if (PHASE_AMOUNT(r) == 0.0) {
                if (PHASE_CALC_STATUS(r) == 3) STEP_CONTROL.STEP_SELECTED = r;
            } else if (LAST_ADD_DRIVING_FORCE(p) < none) {
                STEP_CONTROL.STEP_SELECTED = r;
            }
            p = STEP_CONTROL.STEP_SELECTED;
        }
        if (PHASE_AMOUNT(p) == 0.0) {
            // The absent instance takes the candidate's trial composition.
            PHASE_ACTIVITY(p) = PHASE_ACTIVITY(q);
            SWAP_REAL(PHASE_LOG_ACTIVITY(p), PHASE_LOG_ACTIVITY(q));
            const int32_t count = std::min(PHASE_END(p) - PHASE_FIRST(p), PHASE_END(q) - PHASE_FIRST(q)) + 1;
            for (int32_t c = 0; c < count; ++c)
                SWAP_REAL(CONSTITUENT_ACTIVITY(PHASE_FIRST(p) + c), CONSTITUENT_ACTIVITY(PHASE_FIRST(q) + c));
            return Stage::add_phase;
        }
        const double v = LAST_ADD_DRIVING_FORCE(p);
        const double l = PHASE_LOG_ACTIVITY(q);
        if (v < none) {
            if (st.restored) continue;
            if (l < 1e-7 && v < 1e-7) continue;
            if (v * (1.0 - 0.01) < l && l < v * (1.0 + 0.01)) continue;
            if (l >= v * (1.0 + 0.01)) {
                if (MAP_LOCATING & 1) return Stage::recovery;
                value = 1;
                return Stage::finish;
            }
        }
        if (!model_is(q, "SUBO") && NUM_ASSEMBLAGE_PHASES == 1 && EQUIVALENT_SUBLATTICE_COUNT(q) == 0) continue;
        // Take-over: the present instance p takes q's composition.
        if (l < st.best_candidate_log) {
            for (int32_t i = 1; i <= NUM_SPECIES; ++i) ESTIMATED_AMOUNT(i) = SPECIES_AMOUNT(i);
            st.best_candidate_log = l;
        }
        const int32_t count = std::min(PHASE_END(p) - PHASE_FIRST(p), PHASE_END(q) - PHASE_FIRST(q)) + 1;
        for (int32_t c = 0; c < count; ++c)
            SPECIES_AMOUNT(PHASE_FIRST(p) + c) =
                std::min(MOLE_FRACTION(PHASE_FIRST(q) + c) * PHASE_AMOUNT(p), LARGEST_BASIS_AMOUNT);
        st.cap = 1.0;
        LAST_ADD_DRIVING_FORCE(p) = l;
        st.resume = 1;
        st.saved_state = true;
        return Stage::assemblage_start;
    }
    return Stage::converged;
}

// E: the checks after an assemblage converged; the next stage.
Stage converged_checks(LoopState& st, int32_t& value) {
    value = st.converged_state == 2 ? -2 : 0;
    if (NUM_MINIMISER_COMPONENTS > NUM_COMPONENT_ROWS)
        for (int32_t k = FIRST_SOLUTION_ROW; k <= NUM_MINIMISER_COMPONENTS; ++k)
            ELEMENT_POTENTIAL(k) = COMPONENT_POTENTIAL_BOUND(k);
    if (NUM_SOLUTION_CONSTITUENTS <= 0) return Stage::finish;
    if (NUM_ASSEMBLAGE > 0) {
        if (reinsert_traces(st)) return Stage::iteration_start;
    } else if ((FLOOR_PHASE_REMOVAL_ARMED() & 1) && NUM_PURE_ASSEMBLAGE > 0) {
        for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
            const int32_t t = PURE_ASSEMBLAGE_LIST(k);
            if (SPECIES_AMOUNT(t) != 1e-75) continue;
            SPECIES_AMOUNT(t) = 0.0;
            FLOOR_PHASE_REMOVAL_ARMED() = 0;
            CHOOSE_PHASE_TO_REMOVE(SPECIES_PURE_PHASE(t));
            return (TEST_RESULT_FLAG & 1) ? Stage::new_assemblage : Stage::recovery;
        }
    }
    if (CANDIDATE_LAST_POSITION < CANDIDATE_FIRST_POSITION) return Stage::finish;

    // Zero-atom-constituent rule, once per accepted assemblage.
    if (st.zero_atom_armed && NUM_ASSEMBLAGE > 0) {
        for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
            const int32_t q = ASSEMBLAGE_LIST(k);
            if (TEST_PHASE_ELIGIBLE(q) & 1) {
                st.zero_atom_armed = false;
                SPECIES_AMOUNT(ZERO_ATOM_SPECIES(q)) = 0.0;
                return Stage::assemblage_start;
            }
            const int32_t o = SUBO_PARTNER(q);
            if (!model_is(q, "SUBO") || o < FIRST_PHASE_INDEX || o > NUM_SOLUTION_PHASES) continue;
            for (int32_t j = 0; j <= phase_instance(o, 4); ++j) {
                const int32_t r = phase_instance(o, 1 + j);
                if (PHASE_CALC_STATUS(r) != 3 || PHASE_AMOUNT(r) != 0.0) continue;
                CHECK_PHASE_FRACTIONS(q, r, 1e-8);
                if (TEST_RESULT_FLAG & 1) {
                    // The ordered phase is in fact its disordered partner.
                    STEP_CONTROL.STEP_SELECTED = r;
                    PHASE_AMOUNT(q) = 0.0;
                    for (int32_t c = PHASE_FIRST(q); c <= PHASE_END(q); ++c) SPECIES_AMOUNT(c) = 0.0;
                    return Stage::add_phase;
                }
            }
        }
    }

    // Potentials of the inactive components moved: new bounds.
    if (NUM_COMPONENT_ROWS < NUM_MINIMISER_COMPONENTS) {
        bool moved = false;
        for (int32_t k = NUM_FIXED_POTENTIALS + 1; k <= NUM_COMPONENT_ROWS && !moved; ++k)
            moved = std::fabs(ELEMENT_POTENTIAL(k) - COMPONENT_POTENTIAL_BOUND(k)) >
                    1e-7 * std::fabs(COMPONENT_POTENTIAL_BOUND(k));
        if (moved) {
            FLOOR_PHASE_COUNT = 0;
            FIRST_FREE_COMPONENT = FIRST_SOLUTION_ROW;
            for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k)
                COMPONENT_POTENTIAL_BOUND(k) = none;
            COMPUTE_POTENTIAL_BOUNDS();
        }
    }

    // Candidate group D.
    const int32_t d_first = CANDIDATE_GROUP_C_END + 1, d_last = CANDIDATE_LAST_POSITION;
    if (d_first <= d_last) {
        if (MAP_LOCATING & 1) {
            const int32_t target = target_phase();
            // Every phase of the group gets its activity: the map's residual
            // is the stability of the absent phases, so a solution phase left
            // at activity 0 here could never be found forming (a liquid that
            // appears on heating would stay invisible to the whole walk).
            for (int32_t k = d_first; k <= d_last; ++k) {
                const int32_t q = ASSEMBLAGE_LIST(k);
                PHASE_ACTIVITY(q) = 0.0;
                PHASE_LOG_ACTIVITY(q) = -1.0;
                COMPUTE_PHASE_ACTIVITIES(k, k, 2, NUM_MINIMISER_COMPONENTS);
            }
            MERGE_MISCIBILITY_DUPLICATES(d_first, d_last);
            if (HAS_SUBO_PHASES && target > 0)
                for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
                    const int32_t q = ASSEMBLAGE_LIST(k);
                    if (!model_is(q, "SUBO") || SUBO_PARTNER(q) != target) continue;
                    CHECK_PHASE_FRACTIONS(q, target, 1e-12);
                    if (TEST_RESULT_FLAG & 1) return Stage::recovery;
                }
        } else {
            COMPUTE_PHASE_ACTIVITIES(d_first, d_last, 2, NUM_MINIMISER_COMPONENTS);
            MERGE_MISCIBILITY_DUPLICATES(d_first, d_last);
        }
    }

    const Stage decided = instance_decisions(st, value);
    if (decided != Stage::converged) return decided;

    // No decision: candidates of groups B and C keep their most stable
    // compositions.
    for (int32_t k = CANDIDATE_GROUP_A_END + 1; k <= CANDIDATE_GROUP_C_END; ++k) {
        const int32_t q = ASSEMBLAGE_LIST(k);
        if (PHASE_ACTIVITY(q) > 0.0 && PHASE_LOG_ACTIVITY(q) >= 0.0)
            SCALE_COPY_RANGE(PHASE_FIRST(q), PHASE_END(q), MOLE_FRACTION.based(), CONSTITUENT_ACTIVITY.based(),
                             PHASE_ACTIVITY(q));
    }
    value = st.converged_state == 2 ? -2 : 0;
    return Stage::finish;
}

}  // namespace

namespace {

// Mole fractions of instance p from its species amounts into x (0-based by
// constituent); false when it holds nothing.
bool fractions_of_amounts(int32_t p, double* x) {
    double t = 0.0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) t += SPECIES_AMOUNT(i);
    if (!(t > 0.0)) return false;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) x[i - PHASE_FIRST(p)] = SPECIES_AMOUNT(i) / t;
    return true;
}

// An instance p of a substitutional phase with a miscibility gap that joins
// at a trial composition next to a present instance q (within 0.01 in every
// fraction)
// marks a gap opening through q's composition: q lies where the phase is
// unstable against splitting, and the two instances would start almost
// alike, their amounts moving between them by a minute step per pass (near
// the gap's closing, a few thousand passes). Instead q's amount is split in
// two halves on either side of its composition along the direction to the
// trial one, 0.05 apart in the largest fraction at most and with every
// fraction kept above half its value, so the pair holds exactly what q held.
// A quasichemical liquid (SUBG) splits the same way in its quadruplet amounts
// (CuFeC-Kang Cu 2 Fe 3 C .5 at 1960 K: the second liquid joined 0.002 from
// the first, and after 14800 passes the pair, still almost alike, was taken
// as converged 188 J above the split with sum n mu 0.7 J off G).
void split_beside_present_instance(int32_t p) {
    static double xp[MAX_CONSTITUENTS], xq[MAX_CONSTITUENTS];
    const int32_t n = PHASE_END(p) - PHASE_FIRST(p) + 1;
    if (!model_is(p, "RKMP") && !model_is(p, "QKTO") && !model_is(p, "SUBG")) return;
    if (n < 2 || n > MAX_CONSTITUENTS || !fractions_of_amounts(p, xp)) return;
    for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c) {
        const int32_t q = PHASE_COPY(p, c);
        if (q == p || !(PHASE_AMOUNT(q) > 0.0) || PHASE_END(q) - PHASE_FIRST(q) + 1 != n ||
            !identical_phase_data(p, q) || !fractions_of_amounts(q, xq))
            continue;
        double dmax = 0.0;
        for (int32_t k = 0; k < n; ++k) dmax = std::max(dmax, std::fabs(xp[k] - xq[k]));
        if (!(dmax > 0.0) || dmax >= 0.01) continue;
        double s = 0.05 / dmax;
        for (int32_t k = 0; k < n; ++k) {
            const double d = std::fabs(xp[k] - xq[k]);
            if (d > 0.0) s = std::min(s, 0.5 * xq[k] / d);
        }
        if (s <= 1.0) return;
        const double half = 0.5 * PHASE_AMOUNT(q);
        for (int32_t k = 0; k < n; ++k) {
            const double d = s * (xp[k] - xq[k]);
            SPECIES_AMOUNT(PHASE_FIRST(p) + k) = half * (xq[k] + d);
            SPECIES_AMOUNT(PHASE_FIRST(q) + k) = half * (xq[k] - d);
        }
        PHASE_AMOUNT(p) = PHASE_AMOUNT(q) = half;
        return;
    }
}

// The amounts the solution phases of the assemblage in hand started with.
std::array<double, MAX_SOLUTION_PHASES + 1> amount_at_start{};

// The result the loop reached before it went back to the settled state.
double reached_amounts[NSP + 1];

void keep_amounts_at_start() {
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) amount_at_start[ASSEMBLAGE_LIST(k)] = PHASE_AMOUNT(ASSEMBLAGE_LIST(k));
}

// A solution phase that entered the assemblage in hand with an amount and
// has drained in its iteration: every constituent below 1e-14 of its bound,
// as for an empty phase after convergence. 0 when there is none.
int32_t phase_drained_here() {
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (!(PHASE_AMOUNT(p) > 0.0) || !(amount_at_start[p] > 1e-6)) continue;
        bool empty = true;
        for (int32_t c = PHASE_FIRST(p); c <= PHASE_END(p) && empty; ++c)
            empty = SPECIES_AMOUNT(c) < 1e-14 * SPECIES_AMOUNT_BOUND(c);
        if (empty) return p;
    }
    return 0;
}

// Solution phase p, a substitutional polynomial mixture, is an instance of a
// phase with another instance present. Other models are left out: ionic and
// quadruplet liquids have starts of their own for their instances.
bool instance_beside_present_one(int32_t p) {
    if (p < FIRST_PHASE_INDEX || p > NUM_SOLUTION_PHASES) return false;
    if (!model_is(p, "RKMP") && !model_is(p, "QKTO")) return false;
    for (int32_t k = 1; k <= std::min(PHASE_COPY_COUNT(p), 2); ++k) {
        const int32_t q = PHASE_COPY(p, k);
        if (q != p && PHASE_AMOUNT(q) > 0.0) return true;
    }
    return false;
}

}  // namespace

double amount_at_assemblage_start(int32_t p) {
    return p >= 1 && p <= MAX_SOLUTION_PHASES ? amount_at_start[static_cast<size_t>(p)] : 0.0;
}

// Start amounts of the phase p = STEP_SELECTED that joins the assemblage.
void add_selected_phase(LoopState& st) {
    const int32_t p = STEP_CONTROL.STEP_SELECTED;
    const bool solution = p <= NUM_SOLUTION_PHASES;
    if (p >= 2 && (NUM_ASSEMBLAGE > 0 || solution)) st.resume = 1;
    double total = 0.0;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) total += PHASE_AMOUNT(ASSEMBLAGE_LIST(k));
    if (total == 0.0)
        for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) total += SPECIES_AMOUNT(PURE_ASSEMBLAGE_LIST(k));
    double f = NUM_PRESENT_SPECIES - NUM_FIXED_POTENTIALS;
    if (f <= 0.0) f = 1.0;  // no present species: the amounts are not spread
    if (solution) {
        // A phase whose activity was never computed (an ordered phase taken
        // as its disordered partner) keeps its own fractions.
        const bool trial = PHASE_ACTIVITY(p) > 0.0;
        for (int32_t c = PHASE_FIRST(p); c <= PHASE_END(p); ++c) {
            if (SPECIES_CALC_STATUS(c) <= 5) continue;
            SPECIES_AMOUNT(c) = total * (trial ? CONSTITUENT_ACTIVITY(c) / PHASE_ACTIVITY(p) : MOLE_FRACTION(c));
            if (SPECIES_AMOUNT(c) > f * SPECIES_AMOUNT_BOUND(c)) f = SPECIES_AMOUNT(c) / SPECIES_AMOUNT_BOUND(c);
        }
        for (int32_t c = PHASE_FIRST(p); c <= PHASE_END(p); ++c)
            if (SPECIES_CALC_STATUS(c) > 5) SPECIES_AMOUNT(c) /= f;
        PHASE_AMOUNT(p) = total / f;
        split_beside_present_instance(p);
    } else {
        const int32_t t = slot_species(p);
        SPECIES_AMOUNT(t) = std::min(total / f, SPECIES_AMOUNT_BOUND(t));
    }
}

// The order of the stoichiometric species: present species first. Positions
// that do not hold a permutation of the stoichiometric range (nothing sorted
// yet) start from the identity.
void rebuild_stoichiometric_order() {
    const int32_t first = FIRST_PURE_SPECIES, last = NUM_SPECIES;
    static bool seen[NSP + 1];
    bool permutation = true;
    for (int32_t k = first; k <= last; ++k) seen[k] = false;
    for (int32_t k = first; k <= last && permutation; ++k) {
        const int32_t t = SORT_INDEX(k);
        permutation = t >= first && t <= last && !seen[t];
        if (permutation) seen[t] = true;
    }
    if (!permutation)
        for (int32_t k = first; k <= last; ++k) SORT_INDEX(k) = k;
    // The sort takes its keys in CHEMICAL_POTENTIAL; the potentials of the
    // stoichiometric species are put back afterwards.
    static FArray1<double, 1, NSP> saved_potential;
    for (int32_t k = first; k <= last; ++k) saved_potential(k) = CHEMICAL_POTENTIAL(k);
    for (int32_t k = first; k <= last; ++k) {
        if (SPECIES_AMOUNT(SORT_INDEX(k)) > 0.0) {
            CHEMICAL_POTENTIAL(k) = none;
            CONSTITUENT_ACTIVITY(k) = none;
        } else {
            CHEMICAL_POTENTIAL(k) = CONSTITUENT_ACTIVITY(k);
        }
    }
    SORT_BY_VALUE(first, last, 3);
    for (int32_t k = first; k <= last; ++k) CHEMICAL_POTENTIAL(k) = saved_potential(k);
}

// Components carried by one phase (or one stoichiometric slot) only.
void find_sole_carriers() {
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        SOLE_CARRIER_STATE(k) = 0;
        if (COMPONENT_AMOUNTS(k) == 0.0) continue;
        for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE && SOLE_CARRIER_STATE(k) < 2; ++p) {
            if (p <= NUM_SOLUTION_PHASES && p > phase_instance(p, 2)) continue;
            for (int32_t c = PHASE_FIRST(p); c <= PHASE_LAST(p); ++c) {
                if (SPECIES_CALC_STATUS(c) < 7 || MINIMISER_STOICHIOMETRY(c, k) == 0.0) continue;
                const bool pure = c >= FIRST_PURE_SPECIES;
                if (SOLE_CARRIER_STATE(k) == 0) {
                    SOLE_CARRIER_STATE(k) = 1;
                    SOLE_CARRIER_PHASE(k) = pure ? SORTED_ORDER(c) : SPECIES_PHASE(c);
                } else if (pure || SPECIES_PHASE(c) != SOLE_CARRIER_PHASE(k)) {
                    SOLE_CARRIER_STATE(k) = 2;
                    break;
                }
            }
        }
    }
}

void ITERATE_PHASE_ASSEMBLAGES(int32_t start) {
    LoopState st;
    st.resume = start - 1;
    // Curvatures measured by an earlier iteration were taken at other
    // conditions or data.
    forget_measured_curvatures();
    forget_last_moves_inside();
    forget_settled_state();
    join_from_lowest.kept = false;
    join_from_lowest.state = 0;

    // Entry: the gas phase enters trials only when a gas constituent is a
    // basis species; otherwise both switches of the loop are armed.
    FIRST_CANDIDATE_PHASE = FIRST_PHASE_INDEX;
    bool gas_basis = false;
    if (NUM_GAS_CONSTITUENTS > 0) {
        for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k)
            if (BASIS_SPECIES(k) >= 1 && BASIS_SPECIES(k) <= NUM_GAS_CONSTITUENTS) gas_basis = true;
        if (!gas_basis) FIRST_CANDIDATE_PHASE = 2;
    }
    if (!gas_basis) {
        SINGLE_PHASE_RESET_ARMED() = -1;
        FLOOR_PHASE_REMOVAL_ARMED() = -1;
    }

    keep_continuation_start(start);
    repeat_run = continuation.kept && CURRENT_TEMPERATURE == last_temperature && CURRENT_PRESSURE == last_pressure;
    last_temperature = CURRENT_TEMPERATURE;
    last_pressure = CURRENT_PRESSURE;
    phase_move.guarded = continuation_guarded(start);
    phase_move.fresh = start == 1 && plain_calculation();
    phase_move.moved = false;
    phase_move.back = false;
    phase_move.quadruplet = false;
    Stage stage = Stage::restart;
    int32_t value = 0;               // result of the finish
    bool trial_limit_checked = true;  // the next trial tests for a full history
    int32_t restarts = 0;             // restarts of the current history entry
    int32_t entry_of_restarts = -1;
    int32_t unsettled_failures = 0;   // assemblages failed with unsettled potentials
    int32_t revisits = 0;             // assemblages taken again since the last converged one
    int32_t moves_seen = -1;          // region_moves_selected() when last looked at
    int32_t entries_after_move = 0;   // assemblages since that move or the last converged one
    int64_t passes_at_move = 0;       // passes when that count began
    bool moved_start = false;         // the next assemblage starts where a region move put it
    double join_cap = 0.0;            // damping cap of the next assemblage, where set
    int32_t balance_restarts = 0;     // restarts of converged assemblages off the mass balance
    run_out_restarts = 0;
    bool incoming_restarted = false;  // the component amounts were taken from the input once
    balanced_state.kept = false;
    balanced_state.restored = false;
    balanced_state.last_off = false;
    // Gone back to the settled state (see take_back_settled_state): its
    // assemblage, converged again, is the result; and whether the result the
    // loop had reached before is kept to come back to.
    bool settled_back = false;
    bool reached_kept = false;
    int32_t assemblages = 0;  // assemblages taken in the present call
    int64_t passes = 0;       // Newton passes made in the present call

    for (;;) {
        switch (stage) {
            case Stage::restart:
                restart_point(st);
                stage = Stage::new_assemblage;
                break;

            case Stage::new_assemblage: {
                ++assemblages;
                if (phase_move.fresh && phase_move.moved && !phase_move.back &&
                    assemblages > phase_move.assemblage_limit) {
                    // The run from a fresh phase move has taken its share of
                    // assemblages: the end before the move stands.
                    value = lower_end_of_fresh_move(2);
                    if (corner_after_fresh_move(st, assemblages, passes)) break;
                    stage = Stage::result;
                    break;
                }
                if (CALCULATION_STATE >= MAX_HISTORY) {
                    value = 2;
                    stage = Stage::finish;
                    break;
                }
                ++CALCULATION_STATE;
                lists_from_amounts();
                if (CALCULATION_STATE == 2 &&
                    (NUM_ASSEMBLAGE_PHASES > MAX_ASSEMBLAGE_PHASES ||
                     ((SINGLE_PHASE_RESET_ARMED() & 1) && NUM_ASSEMBLAGE_PHASES == 1))) {
                    // The first entry is discarded once per call.
                    ASSEMBLAGE_HISTORY(1) = ASSEMBLAGE_HISTORY(2);
                    CALCULATION_STATE = 1;
                    SINGLE_PHASE_RESET_ARMED() = 0;
                }
                if (NUM_ASSEMBLAGE_PHASES > MAX_ASSEMBLAGE_PHASES) {
                    CHOOSE_PHASE_TO_REMOVE(-STEP_CONTROL.STEP_SELECTED);
                    if (TEST_RESULT_FLAG & 1) break;  // again from the amounts
                    stage = Stage::next_trial;
                    break;
                }
                stage = Stage::accept;
                break;
            }

            case Stage::accept:
                // A start that a move to another region prepared puts phases
                // at compositions found elsewhere, as an instance take-over
                // does, and starts with the same damping cap. A wider cap lets
                // the damping value grow far while a trace drains, and the
                // steps that follow can throw a phase whose curvature the
                // Newton system underrates out of the state it had reached.
                st.cap = moved_start ? 1.0 : 1024.0;
                if (join_cap > 0.0) st.cap = join_cap;
                join_cap = 0.0;
                moved_start = false;
                st.traces_put_back = false;
                st.zero_atom_armed = true;
                st.rebased = false;
                st.carrier_restarted = false;
                stage = Stage::assemblage_start;
                break;

            case Stage::assemblage_start: {
                if (entry_of_restarts != CALCULATION_STATE) {
                    entry_of_restarts = CALCULATION_STATE;
                    restarts = 0;
                } else if (++restarts > max_restarts) {
                    stage = Stage::recovery;
                    break;
                }
                CHANGE_PHASE_ASSEMBLAGE(st.resume);
                if (TEST_RESULT_FLAG & 1) {
                    stage = Stage::recovery;
                    break;
                }
                LAST_UNKNOWN_INDEX = LAST_SOLUTION_ROW + NUM_PURE_ASSEMBLAGE;
                keep_amounts_at_start();
                st.assemblage_passes = 0;
                st.assemblage_insertions = 0;
                STEP_CONTROL.STEP_LIMIT = 1e-7;
                st.s = 0.125;
                st.s_ratio = 1.0 / 9.0;
                st.floor = 0.125;
                st.step_state = 0;
                st.trace_inserted = false;
                st.new_assemblage = (TEST_ASSEMBLAGE_SEEN(0, 3) & 1) == 0;
                // After the new start of an ionic liquid instance in another
                // region, an assemblage seen only before that start held the
                // liquid elsewhere: it counts as new.
                if (const int32_t since = copy_start_entry(); !st.new_assemblage && since != 0)
                    st.new_assemblage = !pattern_seen_between(since + 1, CALCULATION_STATE - 1);
                if (!st.reinsertion && CONDITION_SOURCE > CONDITION_SOURCE_SETTINGS)
                    CONDITION_SOURCE -= CONDITION_SOURCE_VOLUME_SEARCH;
                st.reinsertion = true;
                st.potentials_moving = true;
                st.full_step = false;
                if (CALCULATION_STATE <= 1) {
                    // The history begins anew (also after each way back of
                    // the finish): so do the counts that end a run early.
                    revisits = 0;
                    unsettled_failures = 0;
                }
                if (restarts == 0 && !st.new_assemblage && ++revisits > max_revisits) {
                    value = 2;
                    stage = Stage::finish;
                    break;
                }
                if (restarts == 0 && region_moves_under_way()) {
                    if (region_moves_selected() != moves_seen) {
                        moves_seen = region_moves_selected();
                        entries_after_move = 0;
                        passes_at_move = passes;
                    } else {
                        const int64_t since = passes - passes_at_move;
                        ++entries_after_move;
                        const bool wandered =
                            (since > max_passes_after_move &&
                             (entries_after_move > max_entries_after_move ||
                              since > costly_entry_passes * entries_after_move)) ||
                            (since > passes_after_many_entries && entries_after_move > many_entries_after_move);
                        if (wandered && end_failed_region_moves()) {
                            entries_after_move = 0;
                            st.resume = 1;
                            CALCULATION_STATE = 0;
                            stage = Stage::new_assemblage;
                            break;
                        }
                    }
                }
                stage = Stage::iteration_start;
                break;
            }

            case Stage::iteration_start:
                if (entry_of_restarts == CALCULATION_STATE && ++restarts > max_restarts) {
                    stage = Stage::recovery;
                    break;
                }
                CONVERGENCE_COUNT = PURE_PSEUDO_PHASE == 1 ? 0 : -1;
                ITERATION_COUNT = 0;
                for (int32_t k = FIRST_FREE_COMPONENT; k <= LAST_UNKNOWN_INDEX; ++k) ELEMENT_POTENTIAL(k) = 0.0;
                st.counter_150 = 0;
                st.counter_4 = 0;
                st.counter_49 = 1;
                st.cap_run = 0;
                st.negative_phase = 0;
                st.negative_passes = 0;
                st.negative_pure = 0;
                st.negative_pure_passes = 0;
                st.joined_phase = join_retry.phase;
                st.joined_pure = join_retry.pure;
                st.liquid_swings = 0;
                st.liquid_curved = false;
                stage = Stage::iterate;
                break;

            case Stage::iterate: {
                if (++passes > phase_move.pass_limit && phase_move.fresh && phase_move.moved && !phase_move.back) {
                    value = lower_end_of_fresh_move(2);  // as for its assemblages
                    stage = corner_after_fresh_move(st, assemblages, passes) ? Stage::new_assemblage : Stage::result;
                    break;
                }
                const PassOutcome outcome = iteration_pass(st);
                if (outcome == PassOutcome::recovery && st.unsettled_passes > 0 &&
                    ++unsettled_failures >= max_unsettled_failures) {
                    value = 2;
                    stage = Stage::finish;
                    break;
                }
                if (outcome == PassOutcome::recovery && st.traces_put_back && !st.traces_restored) {
                    // The converged assemblage failed with its traces put
                    // back: back to it without them now. Left to the
                    // recovery, the failure sent the trials through the
                    // whole history before the finish came back to the same
                    // state (ZIRC_no_liq_mod1 Cr .1 Fe .5 H 2 Nb 3 Ni 1 O 1
                    // Sn .5 V .1 Zr 2 at 340 K: a Cr-Nb end member of the
                    // Laves phase put back at half the phase, 2500 entries
                    // and 2.5 million passes).
                    take_back_amounts([](int32_t i) { return converged_amounts[i]; });
                    st.resume = 1;
                    st.traces_restored = true;
                    st.traces_put_back = false;
                    CALCULATION_STATE = 0;
                    stage = Stage::new_assemblage;
                    break;
                }
                if (outcome == PassOutcome::recovery && restart_run_out_assemblage(st)) {
                    stage = Stage::assemblage_start;
                    break;
                }
                if (join_retry.attempt > 0 && (outcome == PassOutcome::new_assemblage ||
                                               outcome == PassOutcome::next_trial || outcome == PassOutcome::recovery)) {
                    // The retry failed otherwise: the next one, or back to the drop.
                    if (next_join_retry(st, join_retry.phase)) {
                        stage = Stage::assemblage_start;
                    } else {
                        end_join_retries(st);
                        stage = Stage::drop_phase;
                    }
                    break;
                }
                switch (outcome) {
                    case PassOutcome::next_pass: break;
                    case PassOutcome::restart_iteration: stage = Stage::iteration_start; break;
                    case PassOutcome::restart_assemblage: stage = Stage::assemblage_start; break;
                    case PassOutcome::add_phase: stage = Stage::add_phase; break;
                    case PassOutcome::drop_phase: stage = Stage::drop_phase; break;
                    case PassOutcome::new_assemblage: stage = Stage::new_assemblage; break;
                    case PassOutcome::next_trial: stage = Stage::next_trial; break;
                    case PassOutcome::recovery:
                        stage = Stage::recovery;
                        if (st.system_failed && NUM_ASSEMBLAGE_PHASES > 1) {
                            // A phase drained to nothing leaves the Newton
                            // system without a pivot: that phase leaves. The
                            // recovery path would choose by the history, which
                            // can hold the pattern without it from a visit
                            // with another phase at a trace, and take out a
                            // main phase instead (FeMnCaS-1 Ca .5 Fe 2 Mn .5
                            // S 1 at 369.3 K: pyrrhotite at 4e-40 mol beside
                            // the liquid, alabandite and bcc of the answer;
                            // bcc went, and 400 assemblages followed).
                            // The phase that joined last leaves as any
                            // drained joining phase does, through the drop
                            // and its retries of the join (ZIRC_no_liq_mod2
                            // Cr .1 H 2 Nb .1 O 1 Sn 3 V 1 Zr 1 at 2770 K:
                            // fcc joined beside bcc as NbH3 and drained
                            // twice; the third join was taken as a cycle, the
                            // recovery took out bcc, and the call ended 117
                            // kJ high).
                            if (const int32_t q = phase_drained_here(); q != 0 && q == join_retry.phase) {
                                st.drop_phase = q;
                                st.drop_drained = true;
                                stage = Stage::drop_phase;
                            } else if (q != 0) {
                                PHASE_AMOUNT(q) = 0.0;
                                stage = Stage::new_assemblage;
                            }
                        }
                        break;
                    case PassOutcome::converged: stage = Stage::converged; break;
                }
                break;
            }

            case Stage::add_phase:
                // A fresh run from its phase move that converged and finds a
                // phase to join has the passes of a move left to settle it: a
                // second liquid joining across its gap can take some 450
                // damped passes (FeMnCaS-1 Ca 2.77 Fe 2.19 Mn .29 S 7.12 at
                // 920 K: the matte joined 380 passes before the limit, and the
                // end before the move, 54 J higher, came back). Its
                // assemblages stay bounded.
                if (phase_move.fresh && phase_move.moved && !phase_move.back)
                    phase_move.pass_limit = std::max(phase_move.pass_limit, passes + kMinMovePasses);
                if (take_prepared_start()) {
                    forget_join();
                    st.resume = 1;
                    moved_start = true;
                } else if (const int32_t p = namesake_at_same_composition(STEP_CONTROL.STEP_SELECTED); p != 0) {
                    exchange_namesake(STEP_CONTROL.STEP_SELECTED, p);
                    forget_join();
                    st.resume = 1;
                } else {
                    const double g_joined = assemblage_gibbs();
                    const bool lowest_join = phase_move.fresh && lower_join_state(g_joined) && mass_balanced();
                    hold_traces_in_moved_phase(STEP_CONTROL.STEP_SELECTED);
                    // A second instance of a present phase joins across the
                    // gap between them with the damping cap of a moved start:
                    // with the wide cap its first steps can carry it into the
                    // gap, where the Newton system underrates how the phase
                    // curves, and it drains into its sibling's composition
                    // (ternaryMiscibility-Kaye Pd 1.76 Ru 2.91 at 1170 K and
                    // NobleMetals-Kaye Ru .85 Tc 1.47 Mo .48 at 1260 K: each
                    // join of the second bcc or hcp drained, and the trials
                    // ran out).
                    if (instance_beside_present_one(STEP_CONTROL.STEP_SELECTED)) moved_start = true;
                    add_selected_phase(st);
                    if (lowest_join) keep_join_from_lowest(STEP_CONTROL.STEP_SELECTED, g_joined);
                    hold_traces_in_retried_move(STEP_CONTROL.STEP_SELECTED);
                    forget_join();
                    if (const int32_t p = STEP_CONTROL.STEP_SELECTED; p >= FIRST_PHASE_INDEX && p <= NUM_SOLUTION_PHASES) {
                        join_retry.phase = p;
                        for (int32_t i = 1; i <= NUM_SPECIES; ++i) join_retry.start[i] = SPECIES_AMOUNT(i);
                    } else if (p > NUM_SOLUTION_PHASES) {
                        join_retry.pure = slot_species(p);
                    }
                }
                stage = Stage::new_assemblage;
                break;

            case Stage::converged:
                st.assemblage_passes = 0;
                st.assemblage_insertions = 0;
                revisits = 0;
                entries_after_move = 0;
                passes_at_move = passes;
                st.traces_put_back = false;
                forget_join();
                if (settled_back) {
                    value = st.converged_state == 2 ? -2 : 0;
                    stage = Stage::finish;
                    break;
                }
                if (!mass_balanced()) {
                    // An assemblage taken as converged at the limit of the
                    // convergence count had its damping worn down to steps
                    // that move nothing (ZIRC_no_liq_mod2, one mole of each
                    // component at 300 K: 15000 passes at a damping value of
                    // 1e-7, the balance 1e-7 off); near its solution, it
                    // starts again from its amounts with fresh damping.
                    if (st.converged_state == 2 && balance_restarts < max_balance_restarts) {
                        ++balance_restarts;
                        st.resume = 1;
                        st.cap = 1024.0;
                        stage = Stage::assemblage_start;
                        break;
                    }
                    // A miss within the step tolerance the passes converged
                    // to is the spread of a converged result, not traces
                    // holding the step back; the finish moves it onto the
                    // balance. Started again with fresh damping, such a
                    // state, stable as it stands, can be thrown out of its
                    // assemblage for good.
                    if (st.converged_state == 0 && balance_restarts < max_balance_restarts &&
                        !mass_balanced(ITERATION_TOLERANCE) && release_held_traces()) {
                        ++balance_restarts;
                        st.resume = 1;
                        st.cap = 1024.0;
                        stage = Stage::assemblage_start;
                        break;
                    }
                    balanced_state.last_off = !mass_balanced(off_balance);
                } else {
                    balanced_state.last_off = false;
                    balanced_state.kept = true;
                    for (int32_t i = 1; i <= NUM_SPECIES; ++i) balanced_state.amount[i] = SPECIES_AMOUNT(i);
                }
                stage = converged_checks(st, value);
                break;

            case Stage::drop_phase: {
                const int32_t q = st.drop_phase;
                const bool at_convergence = st.drop_at_convergence;
                st.drop_at_convergence = false;
                // A phase drained to nothing by another rule in the
                // assemblage a region move formed, before the move's first
                // removal, leaves as one the vanishing step drained
                // (FeMnCaS-1 Ca .5 Fe 2 Mn .5 S 1 at 350 K: pyrrhotite
                // beside the liquid moved to its matte, alabandite and bcc;
                // taken as a cycle, the recovery took out bcc and the
                // series ended 0.8 kJ higher).
                const bool drained = st.drop_drained ||
                                     (region_move_phase() != 0 && drained_beside_region_move(st, q));
                st.drop_drained = false;
                if (settled_back && at_convergence) {
                    // The settled state holds the phase at the trace it
                    // converged with: taken as it stands, as it was kept.
                    st.converged_state = 0;
                    stage = Stage::converged;
                    break;
                }
                if (restart_sole_carrier(st, q)) {
                    stage = Stage::iteration_start;
                    break;
                }
                if (q == join_retry.phase) {
                    if (join_retry.attempt == 0 && ++drained_joins(q) == 2) {
                        for (int32_t i = 1; i <= NUM_SPECIES; ++i) join_retry.dropped[i] = SPECIES_AMOUNT(i);
                        join_retry.dropped_state = st;
                    }
                    if (join_retry.attempt > 0 || drained_joins(q) == 2) {
                        if (next_join_retry(st, q)) {
                            stage = Stage::assemblage_start;
                            break;
                        }
                        end_join_retries(st);
                    } else {
                        forget_join();
                    }
                } else if (join_retry.attempt > 0) {
                    forget_join();  // another phase drains: the retry goes on as it goes
                }
                int32_t t = q;
                if (phase_instance(q, 4) > 0) {
                    const int32_t i2 = phase_instance(q, 2), i3 = phase_instance(q, 3);
                    if (i2 > q && PHASE_AMOUNT(i2) > 0.0) t = i2;
                    if (i3 > q && PHASE_AMOUNT(i3) > 0.0) t = i3;
                }
                // When t is another instance than q, q has drained and t
                // takes its place at t's own composition (in particular after
                // a move to another region brought t in): the pattern seen
                // names the phase, not that composition, so it does not show
                // the assemblage left to be one tried before.
                // After the new start of an ionic liquid in another region
                // of its own, an assemblage seen only before that start held
                // the liquid elsewhere: it is no cycle (FeMnCaS-2 Ca 3 Fe .1
                // Mn 1 S 3 at 2860 K: the start's CUB_A13 drained beside
                // alabandite and the Ca-rich liquid, the assemblage left
                // matched the first one tried, and the recovery took out
                // alabandite instead, 1.26 kJ above).
                const int32_t since = ionic_start_entry() != 0 ? ionic_start_entry() : copy_start_entry();
                if (!drained && (TEST_ASSEMBLAGE_SEEN(t, 2) & 1) && t == q &&
                    (since == 0 || pattern_seen_between(since + 1, CALCULATION_STATE - 1))) {
                    stage = Stage::recovery;
                    break;
                }
                CHOOSE_PHASE_TO_REMOVE(q);
                stage = (TEST_RESULT_FLAG & 1) ? Stage::new_assemblage : Stage::recovery;
                break;
            }

            case Stage::recovery:
                if (NUM_ZERO_COMPONENTS < NUM_ASSEMBLAGE_PHASES && st.resume == 1) {
                    CHOOSE_PHASE_TO_REMOVE(-STEP_CONTROL.STEP_SELECTED);
                    if (TEST_RESULT_FLAG & 1) {
                        stage = Stage::new_assemblage;
                        break;
                    }
                }
                CHOOSE_PHASE_TO_REMOVE(0);
                stage = (TEST_RESULT_FLAG & 1) ? Stage::new_assemblage : Stage::next_trial;
                break;

            case Stage::next_trial:
                if (trial_limit_checked && CALCULATION_STATE >= MAX_HISTORY) {
                    value = 2;
                    stage = Stage::finish;
                    break;
                }
                trial_limit_checked = true;
                forget_join();
                ++CALCULATION_STATE;
                NEXT_TRIAL_ASSEMBLAGE();
                if (NUM_ASSEMBLAGE_PHASES == 0) {
                    value = 1;
                    stage = Stage::finish;
                    break;
                }
                // Trial phases are taken without the phase-rule removal; the
                // zero-atom rule and the re-basing flag keep their states.
                st.cap = 1024.0;
                st.carrier_restarted = false;
                moved_start = false;
                stage = Stage::assemblage_start;
                break;

            case Stage::finish:
                if (INNER_ITERATION_STATE == 0) {
                    // The inner iteration never ran: once more from the start.
                    INNER_ITERATION_STATE = 2;
                    stage = Stage::restart;
                    break;
                }
                if (!st.reinsertion && CONDITION_SOURCE > CONDITION_SOURCE_SETTINGS) {
                    CONDITION_SOURCE -= CONDITION_SOURCE_VOLUME_SEARCH;
                    st.reinsertion = true;  // lowered once only
                }
                if (value > 0 && end_failed_region_moves()) {
                    // Back to the lowest assemblage converged before the
                    // moves that failed.
                    st.resume = 1;
                    CALCULATION_STATE = 0;
                    stage = Stage::new_assemblage;
                    break;
                }
                if (value > 0 && back_before_settled_apart_join(false)) {
                    // An absent instance found anew beside the present ones
                    // led to no equilibrium: back to the assemblage it joined.
                    st.resume = 1;
                    CALCULATION_STATE = 0;
                    stage = Stage::new_assemblage;
                    break;
                }
                if (back_before_sublattice_lead_join(value)) {
                    // A phase found from a sublattice lead led to no
                    // equilibrium, or to one above the assemblage it
                    // joined: back to that assemblage.
                    st.resume = 1;
                    CALCULATION_STATE = 0;
                    stage = Stage::new_assemblage;
                    break;
                }
                if (value > 0 && st.traces_saved && !st.traces_restored) {
                    // Putting traces back into a converged assemblage led to
                    // no equilibrium: back to that assemblage without them.
                    take_back_amounts([](int32_t i) { return converged_amounts[i]; });
                    st.resume = 1;
                    st.traces_restored = true;
                    CALCULATION_STATE = 0;
                    stage = Stage::new_assemblage;
                    break;
                }
                if (value > 0 && st.saved_state && !st.restored) {
                    // Back to the amounts before the first take-over.
                    take_back_amounts(ESTIMATED_AMOUNT);
                    st.resume = 1;
                    st.restored = true;
                    CALCULATION_STATE = 0;
                    stage = Stage::new_assemblage;
                    break;
                }
                if (value > 0 && back_before_settled_apart_join(true)) {
                    // An ionic liquid found far beyond saturation led to no
                    // equilibrium, nor did the amounts before the first
                    // take-over: back to the assemblage it joined.
                    st.resume = 1;
                    CALCULATION_STATE = 0;
                    stage = Stage::new_assemblage;
                    break;
                }
                if (value <= 0 && st.traces_saved && !st.traces_restored && converged_balanced &&
                    assemblage_gibbs() > converged_g + 1e-9 * std::max(1.0, std::fabs(converged_g))) {
                    // Putting traces back led to an equilibrium above the
                    // assemblage they went into: back to that one.
                    take_back_amounts([](int32_t i) { return converged_amounts[i]; });
                    hold_absent_constituents_as_traces();
                    st.resume = 1;
                    st.traces_restored = true;
                    CALCULATION_STATE = 0;
                    stage = Stage::new_assemblage;
                    break;
                }
                if (value <= 0 && !st.full_step && mass_balance_off()) {
                    // A damped finish that misses the mass balance is not
                    // accepted; the trials go on from entry 1.
                    CALCULATION_STATE = 0;
                    trial_limit_checked = false;
                    stage = Stage::next_trial;
                    break;
                }
                if (value <= 0 && balanced_state.last_off) {
                    // No result without the mass balance: back to the last
                    // converged assemblage that held it, once; otherwise no
                    // equilibrium was found.
                    if (balanced_state.kept && !balanced_state.restored) {
                        take_back_amounts([](int32_t i) { return balanced_state.amount[i]; });
                        balanced_state.restored = true;
                        st.resume = 1;
                        CALCULATION_STATE = 0;
                        stage = Stage::new_assemblage;
                        break;
                    }
                    value = 1;
                }
                if (value > 0 && settled_back && reached_kept) {
                    // The settled state led to no equilibrium again: the
                    // result reached before it stands.
                    reached_kept = false;
                    take_back_amounts([](int32_t i) { return reached_amounts[i]; });
                    st = LoopState{};
                    st.resume = 1;
                    st.traces_restored = true;
                    restart_point(st);
                    suspend_region_moves();
                    stage = Stage::new_assemblage;
                    break;
                }
                if (take_back_settled_state(value)) {
                    // No equilibrium, or one above the lowest state that
                    // converged with no absent phase supersaturated (a phase
                    // listed once held across a gap inside it, FeMnCaS-1 Ca
                    // .5 Fe 2 Mn .5 S 1 at 310-500 K: after the moves of
                    // alabandite came back, the trace of metallic liquid
                    // beside it left the assemblage, the assemblage without
                    // it had been seen, and the trials that followed ran
                    // out): back to that state, whose assemblage converged
                    // again is the result.
                    if (value <= 0) {
                        for (int32_t i = 1; i <= NUM_SPECIES; ++i) reached_amounts[i] = SPECIES_AMOUNT(i);
                        reached_kept = true;
                    }
                    settled_back = true;
                    st = LoopState{};
                    st.resume = 1;
                    st.traces_restored = true;
                    restart_point(st);
                    suspend_region_moves();
                    CALCULATION_STATE = 0;
                    stage = Stage::new_assemblage;
                    break;
                }
                if (continuation_goes_back(value)) {
                    // Once more from the kept amounts, as a fresh start that
                    // neither puts traces back nor moves a phase to another
                    // region: what it converges to is the state the
                    // continuation started from (a phase that forms there
                    // still joins).
                    st = LoopState{};
                    st.traces_restored = true;
                    restart_point(st);
                    suspend_region_moves();
                    stage = Stage::new_assemblage;
                    break;
                }
                if (phase_move.fresh && phase_move.moved && !phase_move.back) {
                    value = lower_end_of_fresh_move(value);
                    if (corner_after_fresh_move(st, assemblages, passes)) {
                        stage = Stage::new_assemblage;
                        break;
                    }
                }
                if (continuation_moves_phase(value)) {
                    st = LoopState{};
                    st.resume = 1;
                    st.traces_restored = true;
                    restart_point(st);
                    // A fresh run has made its region moves: the run from
                    // the phase moved converges without them.
                    // Its assemblages and passes are bounded by a quarter
                    // of those taken before the move: a run that
                    // comes back to the same end otherwise costs several
                    // times the run before it (FeMnCaS-1 Ca .5 Fe 2 Mn .5
                    // S 1 at 300 K: 31 assemblages, then 269 from the move).
                    if (phase_move.fresh) {
                        suspend_region_moves();
                        phase_move.assemblage_limit = assemblages + std::max(4, assemblages / 4);
                        phase_move.pass_limit = passes + std::max<int64_t>(kMinMovePasses, passes / 4);
                    }
                    stage = Stage::new_assemblage;
                    break;
                }
                if (phase_move.fresh && join_again_from_lowest(value, value <= 0 ? assemblage_gibbs() : 0.0)) {
                    st = LoopState{};
                    st.resume = 1;
                    st.traces_restored = true;
                    restart_point(st);
                    suspend_region_moves();
                    join_cap = join_retries[0].cap;
                    stage = Stage::new_assemblage;
                    break;
                }
                [[fallthrough]];
            case Stage::result:
                if (value <= 0) CORRECT_ONTO_MASS_BALANCE();
                if (value <= 0 && !HOLDS_INCOMING_AMOUNTS()) {
                    // The result balances component amounts that no longer
                    // are the input's: once more from its amounts with the
                    // input's, otherwise the mass balance was not met.
                    if (!incoming_restarted) {
                        incoming_restarted = true;
                        TAKE_INCOMING_COMPONENT_AMOUNTS();
                        st.resume = 1;
                        CALCULATION_STATE = 0;
                        stage = Stage::new_assemblage;
                        break;
                    }
                    value = 5;
                }
                if (value <= 0) mark_present_phases();
                value = keep_or_return_equilibrium(value);
                CALCULATION_STATE = value;
                return;
        }
    }
}


}  // namespace thermocore
