// Numerical services of the minimiser: convergence and stability test,
// driving forces and potential bounds, phase activities at given potentials,
// and the handling of miscibility-gap instances.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>

#include "component_potentials.hpp"
#include "engine_state.hpp"

namespace thermocore {

// ---------------------------------------------------------------------------
// Convergence and stability test
// ---------------------------------------------------------------------------

// After a Newton step of the current assemblage: not converged (STEP_SELECTED
// and STEP_FLAG 0), a phase to add (STEP_SELECTED > 0), a cycle (STEP_FLAG 1),
// or converged and stable (both 0 and CONVERGENCE_COUNT 0).
void TEST_ASSEMBLAGE_CONVERGENCE();

// Mean number of atoms of solution phase p's formula units at its current
// fractions (1 when no constituent contributes).
double MEAN_ATOM_COUNT(int32_t p);

// The potential of the single undetermined component at which the last
// composition search of candidate p ended successfully in this stability
// test; 1e75 when it failed or solved for another number of potentials.
double searched_potential(int32_t p);

// What a composition search leaves for its phase, kept while another start
// is tried or the phase is evaluated elsewhere.
struct CandidateResult {
    double activity = 0.0, log_activity = 0.0;
    std::array<double, MAX_CONSTITUENTS> activities{}, fractions{}, changes{}, potentials{};

    void take(int32_t p) {
        activity = PHASE_ACTIVITY(p);
        log_activity = PHASE_LOG_ACTIVITY(p);
        for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
            activities[k] = CONSTITUENT_ACTIVITY(i);
            fractions[k] = MOLE_FRACTION(i);
            changes[k] = SPECIES_ACTIVITY(i);
            potentials[k] = CHEMICAL_POTENTIAL(i);
        }
    }
    void put_back(int32_t p) const {
        PHASE_ACTIVITY(p) = activity;
        PHASE_LOG_ACTIVITY(p) = log_activity;
        for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
            CONSTITUENT_ACTIVITY(i) = activities[k];
            MOLE_FRACTION(i) = fractions[k];
            SPECIES_ACTIVITY(i) = changes[k];
            CHEMICAL_POTENTIAL(i) = potentials[k];
        }
    }
    // True when the composition now held by p lies at least tol away from the
    // kept one somewhere.
    bool other_composition(int32_t p, double tol) const {
        for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
            if (std::fabs(MOLE_FRACTION(i) - fractions[k]) >= tol) return true;
        }
        return false;
    }
};

// ---------------------------------------------------------------------------
// Driving forces, potential bounds, trace threshold, phase exchange
// ---------------------------------------------------------------------------

// -STANDARD_G(i) + sum over j = 1..NUM_MINIMISER_COMPONENTS of pi_j a_ij.
// Mode 1: ln 1e-75 for a species containing an absent component (pi_j = 1e-75).
double COMPUTE_DRIVING_FORCE(int32_t mode, int32_t i);

// The same with CHEMICAL_POTENTIAL(i) in place of STANDARD_G(i) and the sum
// over components 1..count.
double COMPUTE_DRIVING_FORCE_RANGE(int32_t mode, int32_t count, int32_t i);

// Fixes the potentials of components FIRST_FREE_COMPONENT..NUM_MINIMISER_COMPONENTS
// between the stability limits of the stoichiometric phases; leaves
// FIRST_FREE_COMPONENT = NUM_FIXED_POTENTIALS + 1.
void COMPUTE_POTENTIAL_BOUNDS();

// Amount below which a constituent or phase of the assemblage is a trace.
double COMPUTE_TRACE_THRESHOLD(double x);

// Exchanges everything the minimiser keeps about two instances of one
// solution phase.
void SWAP_PHASES(int32_t p1, int32_t p2);

// ---------------------------------------------------------------------------
// Phase activities at given potentials
// ---------------------------------------------------------------------------

// Activities (and compositions of largest activity) of the phases at list
// positions first..last of ASSEMBLAGE_LIST. Mode 2: candidates; mode 3:
// assemblage phases, only their zero-amount constituents iterated. Potential
// sums of solution phases run over components 1..ncomp.
void COMPUTE_PHASE_ACTIVITIES(int32_t first, int32_t last, int32_t mode, int32_t ncomp);

// COMPUTE_PHASE_ACTIVITIES in mode 3 for a caller that reads nothing of the
// constituents the search holds but their fractions: their potentials, which
// the search does not read either, are left as they were in plain ideal
// mixtures (trace insertion, which puts back or evaluates afresh every
// listed phase afterwards).
void compute_trace_activities(int32_t first, int32_t last, int32_t ncomp);

// COMPUTE_PHASE_ACTIVITIES in mode 2 for the candidates the stability test
// searches at the assemblage's own potentials: an instance whose earlier
// instance of status 3 already forms (log activity above 1e-7) is not searched.
void compute_candidate_activities(int32_t first, int32_t last, int32_t ncomp);

// While one is open, the phase evaluations of the composition searches are
// kept and an evaluation at fractions already evaluated is put back (plain
// phases of a few constituents; see phase_activities.cpp). Open it only where
// the temperature, the pressure and the phase data stay fixed; scopes nest,
// the outermost one counts.
class EvaluationMemoScope {
public:
    EvaluationMemoScope();
    ~EvaluationMemoScope();
    EvaluationMemoScope(const EvaluationMemoScope&) = delete;
    EvaluationMemoScope& operator=(const EvaluationMemoScope&) = delete;

private:
    bool opened;
};

// The phases of identical data, among which the kept evaluations are shared,
// are found once while one is open (a minimisation, whose phase data stay
// as they are), else once per EvaluationMemoScope.
class PhaseKindsScope {
public:
    PhaseKindsScope();
    ~PhaseKindsScope();
    PhaseKindsScope(const PhaseKindsScope&) = delete;
    PhaseKindsScope& operator=(const PhaseKindsScope&) = delete;

private:
    bool opened;
};

// Whether the searches of identical copies may share one search when their
// start activities agree to within a relative 1e-9 rather than exactly: on in
// a calculation continued from the previous result, whose copies start from
// what each kept of the previous calculation (see phase_activities.cpp).
void share_near_copy_searches(bool on);

// Searches the unsaturated solution candidates at positions first..last that
// the data-file lists once (no other instance whose restarts would look
// elsewhere) again, from their end members alone, magnetic part included.
// The composition found replaces the one held when its activity is clearly
// higher and it lies elsewhere: the first search starts where the previous
// one ended and stays on its side of a miscibility gap inside the phase.
// An absent candidate held on the composition of a present phase of its name
// with other data is searched again whatever its activity, also from
// compositions led by each free constituent. True when some candidate changed.
bool retest_from_end_members(int32_t first, int32_t last, int32_t ncomp);
// The instance of an ionic liquid that the last retest found supersaturated
// elsewhere, with none of its instances present; 0 when none.
int32_t retested_instance();
// True when the stability test, proposing the absent instance p found
// supersaturated, would have the history refuse the step as a cycle: the
// assemblage has taken that instance (or the one proposed in its place)
// twice before and come back without it.
bool instance_join_refused(int32_t p);

// A present solution phase listed once (a model without sublattices) that,
// searched from its end members at the present potentials, is supersaturated
// at another composition: a second region of low energy inside the phase,
// which no second instance of the phase can take. It leaves that composition
// as the phase's search result (as a candidate's); 0 when none. g: G/RT of
// the assemblage.
int32_t present_phase_elsewhere(int32_t ncomp, int32_t stalled, double g, bool liquid_start_open = false);
// Present phase p, which present_phase_elsewhere returned right after p's
// own move lowered G, can lead back up to the state that move left: of the
// other present sublattice phases listed once, the one most supersaturated
// inside itself above the bar of present_phase_elsewhere, holding that
// region as its search result, with p back at what it holds; or 0, p left
// holding its search result as it was.
int32_t other_phase_inside_before_way_back(int32_t ncomp, int32_t p, double g);
// Whether present phase p, holding a region found elsewhere as its search
// result, would make a third time a one-phase move of this series that came
// back twice level with the state of G/RT g it left, to that same region:
// two phases whose moves each come back, made in turn, repeat themselves and
// use up the moves before any other present phase is tried. Not asked of
// the phase whose move just came back (moved again at once, the record of
// assemblages can lead it elsewhere), nor at the state the series began from.
bool move_came_back_here(int32_t p, double g);
// The present phase the last present_phase_elsewhere passed over as its move
// to a region inside it came back from the present state; 0 when none.
int32_t phase_held_back_inside();
// Forgets the states that moves to regions found inside present phases came
// back from (a new series of moves, or a new calculation).
void forget_inside_moves();
// Where no other move is left: of the present sublattice phases listed once
// other than `stalled`, not moved so yet in this iteration of assemblages
// (or whose last move ended lower, see last_move_inside_ended_lower),
// the one most supersaturated in another region of its own below the bar
// present_phase_elsewhere takes such regions from (down to ln a = 0.05),
// holding that composition as its search result, as present_phase_elsewhere
// leaves a phase it returns; 0 when none.
int32_t last_move_inside(int32_t ncomp, int32_t stalled, double g);
// Whether last_move_inside has a phase to search.
bool phase_to_move_last(int32_t stalled);
// Forgets which phases last_move_inside moved (at the start of an iteration
// of assemblages).
void forget_last_moves_inside();
// The last move inside a phase ended higher and the state it was made from
// is back: that phase may move last once more, to another region than the
// one it went to.
void last_move_inside_ended_higher();
// The last move inside phase p ended lower than the state it was made from:
// p may move last once more, from the state reached (twice at most in an
// iteration of assemblages).
void last_move_inside_ended_lower(int32_t p);
// Whether p's last move ended higher from a state of the present phases at
// G/RT g, and p may move last once more from there.
bool last_move_higher_from(int32_t p, double g);
// The last move, of `stalled`, lowered nothing, and `stalled` is a present
// phase listed once with an entered end member that alone lies below the
// present potentials (no search of present phases above takes it): searched
// as there, from its end members and from a start led by that end member.
// Or `stalled` is a present sublattice phase listed once whose move to a
// region found inside it came back: searched as found_inside does.
// `stalled`, holding the supersaturated composition found elsewhere as its
// search result (restore_phase_elsewhere puts back what it held), or 0.
int32_t stalled_phase_elsewhere(int32_t ncomp, int32_t stalled);
// Present phase p holds a region found elsewhere as its search result (by
// present_phase_elsewhere): p is searched once more, from the composition x
// (n fractions in constituent order). True, p then holding what that search
// found, when it ends supersaturated within `near` of x in every fraction and
// away from what p holds; otherwise p keeps the region found first.
bool present_phase_region_again(int32_t p, int32_t ncomp, const double* x, double near);
// Present sublattice phase p, listed once, with an entered end member that
// alone lies below the present potentials.
bool listed_once_with_end_member_below(int32_t p, int32_t ncomp);
// Whether present phase p is one that stalled_phase_elsewhere may take.
bool phase_to_start_anew(int32_t p, int32_t ncomp);
// Present phase p holds the region stalled_phase_elsewhere found, from which
// no new start could be made: p is searched from starts led by each free
// constituent. True, p then holding the most supersaturated composition found
// kRegionsApart away from both that region and what p holds; otherwise p holds
// the region found first again. `lower_only` is set where no other present
// phase holds what p gives up there: a start from it is then made only where
// it lies below the present G (start_from_exchange).
bool stalled_region_apart(int32_t p, int32_t ncomp, bool& lower_only);
// Present sublattice phase p, listed once: p is searched from starts led by
// each free constituent. True, p then holding the supersaturated composition
// found nearest to what it holds, 1e-2 or more but less than kRegionsApart off
// it in some fraction, as its search result, what it held kept for
// restore_phase_elsewhere; otherwise p is left as it was.
bool nearest_region_apart(int32_t p, int32_t ncomp);
// Whether the data hold a condensed phase other than solution phase p (a
// stoichiometric phase or another condensed solution phase) that could take up
// what p gives up in another of its regions.
bool other_condensed_phase(int32_t p);
// Where the moves leave the state as the answer: of the present RKMP and
// QKTO mixtures listed once, not moved so yet in this iteration of
// assemblages, the one most supersaturated in another region found by starts
// led by each free constituent (the search from the end members can come
// back to where the phase is), holding that composition as its search
// result, as present_phase_elsewhere leaves a phase it returns; 0 when none.
// With `held_back_leads` only the constituents the present composition holds
// far below their end members' activities lead, and only where the phase is
// supersaturated at the first evaluation of the start (see lead_held_back).
int32_t last_mixture_move(int32_t ncomp, bool held_back_leads);
// Whether a mixture last_mixture_move searches has a constituent that may
// lead a search with `held_back_leads`.
bool mixture_lead_held_back(int32_t ncomp);
// Forgets which mixtures last_mixture_move moved (and last_mixture_swap).
void forget_last_mixture_moves();
// A present mixture whose last move (last_mixture_move) ended higher, found
// again in the region a start led by one of its constituents reaches, beside
// another present mixture that lies level with it at the composition it
// holds: that mixture, holding its search result, the other noted as its
// trade partner (start_with_swap); once for each in an iteration of
// assemblages. 0 when none.
int32_t last_mixture_swap(int32_t ncomp);
// A new start with p in its new region and its partner from
// last_mixture_swap at the composition p held; false when none.
bool start_with_swap(int32_t p);
// When present_phase_elsewhere found a phase elsewhere after the last move,
// of another phase, lowered nothing, and that other phase has a composition
// with which the two together hold the incoming amounts more closely (the
// two trade regions): that phase, holding the composition as its search
// result; 0 otherwise.
int32_t region_trade_partner();
// A new start with p and its trade partner at their new compositions, at
// the amounts that come closest to the mass balance; false when none.
bool start_with_trade(int32_t p);
// Puts back what the phase returned by present_phase_elsewhere held before
// its search (fractions, activities and, for an ionic phase, the scale of its
// site numbers).
void restore_phase_elsewhere(int32_t p);
// An ionic liquid listed once, present: the most supersaturated composition
// found from a start led by one of its free constituents that lies at least
// 0.1 away in some fraction from x (a region already tried) and from what it
// holds, left as its search result; false when none, the liquid then as it was.
bool ionic_region_apart(int32_t p, int32_t ncomp, const double* x);
// Fractions apart by this much somewhere are other regions of a phase.
inline constexpr double kRegionsApart = 0.1;
// Largest difference between the fractions x and those present phase p holds
// (`held`) or holds as its search result.
double fractions_apart(int32_t p, const double* x, bool held);
// For a quadruplet liquid beside a compound that present_phase_elsewhere
// found elsewhere: a new start (start_from_exchange) with the liquid at the
// composition found or, where that gives none, at the first supersaturated
// composition found from a start led by one of its end members that does;
// false when none, the liquid then holding the composition first found.
// The searches led by the end members (here and in present_phase_elsewhere's
// search of such a liquid, which takes the most supersaturated region they
// and the start from the end members together find) run once in a
// calculation: reset_liquid_leads allows them again.
bool start_in_liquid_region(int32_t p, int32_t ncomp);
void reset_liquid_leads();
// Keeps the composition such a liquid p now holds as a region it moves to
// from the present state (the potentials of now), by a new start or, with
// `alone`, alone. A region moved to both ways from a state the moves came
// back to is not taken again there.
void note_liquid_region(int32_t p, int32_t ncomp, bool alone);
// When p moved from the present state to a region by a new start only (the
// moves came back): true, p holding that region as its search result again
// (restore_phase_elsewhere puts back what it held).
bool retry_liquid_region_alone(int32_t p, int32_t ncomp);
// The same for a phase listed more than once (instances of one gap) of which
// two or more are present: searched from its end members, supersaturated
// away from every present instance. It returns the instance to join there
// (an absent one, or else the nearest present one), holding the composition
// as its search result; 0 when none.
int32_t present_instances_elsewhere(int32_t ncomp);
// An ionic liquid whose internal state (associates against the ions they
// form from) may have two minima at one overall composition.
bool inner_state_phase(int32_t p);
// A present ionic liquid listed twice with other data whose namesake is
// absent: the namesake's own search reaches only the regions of its data.
bool liquid_beside_absent_namesake(int32_t p);
// The first such liquid (not `stalled`) found supersaturated in another
// region of its own, left there as present_phase_elsewhere leaves a phase it
// returns; from then on it moves as a liquid listed once. 0 when none.
int32_t liquid_elsewhere_beside_absent_namesake(int32_t ncomp, int32_t stalled);
void forget_inner_state_taken();
// A quadruplet liquid beside a stoichiometric compound that it holds as a
// mixture of two or more of its end members, the compound present or near
// forming: the liquid may hold a second region below the present potentials.
bool liquid_beside_compound(int32_t p);

// An ionic liquid listed again with the same data, every instance present.
bool ionic_instances_all_present(int32_t p);
// A present solution phase that the data-file lists again under its name
// with other data (the two sides of one miscibility gap as two phases),
// searched off its composition as an absent namesake is. An ionic liquid
// listed again with the same data (instances of one gap) is searched so too,
// through an absent instance when there is one. The phase supersaturated
// elsewhere (p or that instance), with that composition (and, for an ionic
// phase, the scale of its site numbers) left as its search result, or 0;
// restore_present_copy then puts back what it held before the search.
int32_t present_copy_elsewhere(int32_t p, int32_t ncomp);
void restore_present_copy(int32_t p);
// While set, present_copy_elsewhere takes no composition within 0.01 of one
// that a present namesake holds (no trading places with it).
void avoid_namesake_regions(bool avoid);
// Forgets the outcomes of the searches above kept within one calculation.
void forget_search_outcomes();

// Whether solution phase p, of two constituents mixing on one sublattice with
// Redlich-Kister terms of that pair alone, is shown to have a G convex in its
// fractions at the present temperature (a candidate search of it then looks
// for the one fixed point in one variable).
bool convex_in_two_fractions(int32_t p);
// For such a phase: the t = ln(x_1/x_2) where its model puts the root of
// g = (pi.a_1 - mu_1) - (pi.a_2 - mu_2), from g at t (no evaluation of the
// phase); NaN for a phase not shown convex.
double convex_root_of_two_fractions(int32_t p, double t, double g);

// While p holds its search result (above): present phase q, p's namesake,
// searched from the composition p held before, as the other side of the gap
// that p leaves; true with that search result held by q (activity and
// fractions; for an ionic phase the scale of its site numbers), which
// restore_partner puts back.
bool partner_at_copy_composition(int32_t q, int32_t p, int32_t ncomp);
void restore_partner(int32_t q);

// A start of the minimisation with present phase p moved to the composition
// its search left (activity above 1): at the present potentials, the
// amounts of the present phases, p at its new composition, the candidates
// at their search compositions and the stoichiometric phases that satisfy
// the mass balance at the lowest G (a linear programme over these fixed
// compositions). A present namesake of p may take the composition p leaves
// instead of its own, whichever start is lower. True, with the species and
// phase amounts set to that start, when one holds p; nothing changed
// otherwise. The start may lie above the present G: the minimisation from
// it decides, and a series of moves never ends above where it started. With
// `lower_only`, only a start below the present G is made; with `within_gain`
// as well, also one that lies above it by less than p gains there (its
// amount in the start times ln of its activity) and by little per mole. With `widest`, the
// programme where the present phases and the candidates may also take up
// their end members is tried first.
bool start_from_exchange(int32_t p, int32_t ncomp, bool lower_only = false, bool widest = false,
                         bool within_gain = false);
// The widest of those starts (present phases and candidates may take up
// their end members), made only where it takes in a phase now absent, even
// a little above the present G; true when made. With `keep_others`, where
// that start would put another present phase kRegionsApart or more from
// what it holds, the start with the other present phases at their
// compositions is made instead, where it holds.
bool start_beside_candidate(int32_t p, bool keep_others = false);
// Where no such start holds p, as what it held on its old side has no other
// phase to go to: the start with p at the composition on the line through
// what it holds and its search result (between the two, or beyond what it
// holds away from the result) that gives the lowest start, made only where
// that lies below the present G; true when made, nothing changed otherwise.
bool start_between_regions(int32_t p);
// Whether p is a present sublattice phase listed once, with exact end
// members, whose regions the inside searches take.
bool sublattice_phase_listed_once(int32_t p);
// Sum of the magnitudes of the component amounts: the scale of G/RT
// differences per mole of the system.
double amounts_scale();
// G/RT of basic constituent i of solution phase p on its own: its standard
// energy plus, in a magnetic phase, the magnetic part the model adds.
double end_member_energy(int32_t p, int32_t i);
// A solution phase whose G at one end member alone is that member's energy
// above: no scaled sites, pairs or constituents added to the basic ones.
bool exact_end_members(int32_t p);

// G/RT of the present assemblage from its amounts and potentials.
double assemblage_gibbs();
// Present phase p, alone in the assemblage, holds as its search result a
// composition at which it is supersaturated: when that composition differs
// from the system's overall one, p cannot move there (nothing would hold the
// rest). The absent phase nearest to forming (highest activity, solution or
// stoichiometric, not among the `ntried` phases of `tried`) is then the
// partner that may split the system with p; it is returned, or 0 when the
// composition is the overall one (a second state of p itself) or no partner
// is left. Also taken for a mixture beside other phases whose moves alone to
// its other region come back (see move_to_other_region).
int32_t lone_phase_partner(int32_t p, const int32_t* tried, int32_t ntried);
// A start of the minimisation with partner q (from lone_phase_partner, at
// its search composition or a stoichiometric phase) beside p: q takes the
// part `share_of_largest` of the largest amount that p can give up, each
// amount of p changing in proportion to itself (the mass balance kept).
// False, nothing changed, when p cannot give up q's content. Constituents of
// a solution q holding a component p does not carry, a trace of q at most,
// are left out of q's start.
bool start_with_partner(int32_t p, int32_t q, double share_of_largest = 0.5);
// Present phase p held inside a gap of its own at the composition the mass
// balance leaves it, beside other phases: the state where a present phase
// holds what p does not and the state where an absent phase holds it
// instead are two corners of one family, p giving up or taking up the
// difference, and each can pass every stability test while the other lies
// lower. The species amounts of the other corner, for the absent phase
// nearest to forming (solution candidate or stoichiometric phase) that
// takes the place of a present phase so, p's amounts changing nearest to
// proportionally, every one of them staying positive. True with those
// amounts in amount(1..NUM_SPECIES); nothing else changes.
bool start_at_other_corner(int32_t p, double* amount);
// A start of the minimisation where present phase p, beside the gas alone,
// takes up most of what the gas holds in species whose components p
// carries, each of p's amounts changing in proportion to itself. False
// where p cannot hold that; without `apply` the amounts stay as they are
// (whether the start can be made).
bool start_taking_up_gas(int32_t p, bool apply = true);
// Part of that largest amount a partner takes when started again after it
// drained away from its first start.
constexpr double kPushedPartnerShare = 0.9;

// The amounts of the equilibrium just found are kept, in the minimiser's
// units, as the state a continued calculation must not end above; forgotten
// when other start amounts are set.
void keep_equilibrium_amounts();
void forget_equilibrium_amounts();
// A plain continuation that ended with a quadruplet liquid below its own
// tangent plane, whose run from the liquid moved across its gap ended no
// lower, or one whose run from its start amounts ended above them again: its
// end is not the equilibrium, and the call runs afresh. (Other phases that
// move so come back from the move alone; running those afresh too would cost
// continued runs that often end no lower.)
bool continued_end_unsettled();
// Keeps that end whole, with the G of its amounts, before the fresh run.
void keep_continued_end();
// After the fresh run (`fresh_found` when it found an equilibrium): true when
// the kept end is put back, the fresh end lying no lower by the G of its
// amounts (or missing); false when the fresh end stands.
bool take_lower_of_continued_and_fresh_end(bool fresh_found);
// Continuations that ran afresh in their call so far (a count over the
// process, read as a difference).
int32_t continuations_run_afresh();
// Exchanges of a present phase for its namesake made so far in the present
// calculation (each calculation allows a few); a series of region moves that
// goes back to the state it started from sets the count back to what it was
// then.
int32_t namesake_exchange_count();
void rewind_namesake_exchanges(int32_t count);

// Moves of present phases to another region within one calculation; the
// count starts afresh with each calculation.
void reset_region_moves();
// No further move in the present calculation.
void suspend_region_moves();
// Whether a present phase has moved to another region since the region moves'
// count last started afresh.
bool region_move_made();
// An absent RKMP/QKTO instance found supersaturated by the retest of the
// stability test after its search had settled apart from the present
// instances joins; when the calculation then finds no equilibrium, the
// converged amounts of the first such find come back (true) and such finds
// no longer join in this calculation. An absent ionic-liquid instance found
// far beyond saturation joins the same way; its way back (`far_ionic`) is
// taken only after the return to the amounts before the first take-over.
// Reset with each calculation.
void reset_settled_apart_joins();
bool back_before_settled_apart_join(bool far_ionic);
// An absent phase of several mixing sublattices found supersaturated from a
// start led by one of its end members (besides the start from all of them)
// joins; when the calculation then finds no equilibrium (`value` > 0), or
// one above the G of the converged amounts at which the first such phase was
// found, it goes back to those amounts, and such finds no longer join in
// this calculation. Reset with each calculation.
void reset_sublattice_lead_joins();
bool back_before_sublattice_lead_join(int32_t value);
// An assemblage change re-established a constituent of a present phase with
// more than the system holds of it (SPECIES_AMOUNT_BOUND).
void note_trace_beyond_bound();
// Searches present phase p again for another region where it is
// supersaturated (as present_phase_elsewhere does for each present phase);
// true, its search results then held by p, when found.
bool present_phase_found_again(int32_t p, int32_t ncomp);

// A sublattice phase of two end members A and B that differ on one
// sublattice only, whose excess terms are Redlich-Kister series between those
// two constituents alone, without magnetic or other parts: its G/RT per
// formula unit as the phase evaluation forms it, in the fraction y of A,
//   G(y) = y gA + (1-y) gB + c (y ln y + (1-y) ln(1-y)) + y (1-y) S(2y-1),
// S(t) = sum m_v t^v, at the temperature of the last parameter update.
struct BinarySublatticeMixture {
    static constexpr int32_t kMaxOrder = 9;
    double c = 0.0, gA = 0.0, gB = 0.0;
    int32_t order = 0;  // highest v with a term
    std::array<double, kMaxOrder + 1> m{};

    // Potentials of A and B over RT at 0 < y < 1.
    void potentials(double y, double& muA, double& muB) const;
};
// False when p is not such a phase.
bool binary_sublattice_mixture(int32_t p, BinarySublatticeMixture& b);
// Whether, for such a phase with both end members free, its Gibbs energy is
// convex in y and the largest ln activity it reaches at the potentials
// (pA, pB the potential sums of A and B over RT) lies below ln_bar: then
// every search of it ends at one composition, below activity e^ln_bar.
bool binary_mixture_below(const BinarySublatticeMixture& b, double pA, double pB, double ln_bar);
// Whether such a phase's Gibbs energy is shown convex in y (false also where
// the test cannot show it).
bool binary_mixture_convex(const BinarySublatticeMixture& b);

// A Redlich-Kister-Muggianu mixture of one lattice whose excess terms are
// all binary series (no ternary or product terms, no magnetic part).
bool binary_rk_mixture(int32_t p);
// For such a phase, a lower bound of the excess potential over RT (ln of the
// activity coefficient) of its constituent c over every composition, from
// the term values of the last parameter update.
double rk_excess_floor(int32_t p, int32_t c);

// Whether the search of present phase p from its end members for another
// region (as present_phase_elsewhere makes it) is shown to find none: a
// binary Redlich-Kister mixture whose constituents but two stay traces in
// any search, the binary of those two convex and below saturation.
bool single_region_mixture(int32_t p, int32_t ncomp);

// Before a calculation goes back to amounts it converged to: each entered
// constituent of a present solution phase that holds none of it gets a trace
// (1e-10 of its phase, or the smallest fraction the phase holds). A resumed
// start would otherwise give it the fraction the present potentials call for,
// which inside a miscibility gap can lie in the other region and carry the
// iteration away from the amounts it goes back to.
void hold_absent_constituents_as_traces();

// After phase p has joined as the retry of a region move that came back:
// each entered constituent it holds none of gets a trace (as
// hold_absent_constituents_as_traces gives one). Nothing for another join.
void hold_traces_in_retried_move(int32_t p);

// Phase `joining` joins while a series of moves is under way: the phase the
// last one-phase move moved, while it still holds the region it moved to,
// gets a trace of each entered constituent it holds none of (as
// hold_absent_constituents_as_traces gives one). The start of the assemblage
// would give them the fractions the present potentials call for, and where
// what the moved phase left sits in phases that hold it poorly (metals in the
// gas) those lie in the region it left, across its gap.
void hold_traces_in_moved_phase(int32_t joining);

// When the assemblages after a series of moves (of one phase, or started
// anew, see start_from_exchange) end in failure: the amounts of the lowest
// assemblage the series reached or started from come back and the series
// ends; true then.
bool end_failed_region_moves();

// The lowest state of an iteration of assemblages that converged with no
// absent phase supersaturated (kept by the stability test before any move to
// another region): forgotten at the start of the iteration. When the loop
// ends without an equilibrium (value 1 or 2), or with one above that state
// (value 0 or below), its amounts come back, once, when they hold the
// incoming amounts; true then.
void forget_settled_state();
bool take_back_settled_state(int32_t value);

// True, once, when the move just selected left the amounts of a whole new
// start (see start_from_exchange): the selected phase joins as it is.
bool take_prepared_start();

// While the new start of an ionic liquid listed once in another region of its
// own is under way (see move_to_other_region): the history entry it was made
// at; 0 otherwise.
int32_t ionic_start_entry();

// While the new start of an ionic liquid instance in another region of its
// own (exchange_present_copy) is under way: the history entry it was made at;
// 0 otherwise.
int32_t copy_start_entry();

// The phase the last region move selected, while its series is under way and
// no phase has been removed since; 0 otherwise.
int32_t region_move_phase();

// A phase has been removed (or the removal declined) after the last move.
void close_region_move();

// A series of moves to other regions is under way: its end is still to be
// weighed against the state it started from.
bool region_moves_under_way();

// A running count of the moves selected: a change shows that a move was made.
int32_t region_moves_selected();

// ---------------------------------------------------------------------------
// Miscibility-gap instances
// ---------------------------------------------------------------------------

// True when all fractions of P are 0 or each lies within tol of instance Q's;
// in the second case with copy = 1 P takes Q's PHASE_ACTIVITY.
bool TEST_SAME_COMPOSITION(int32_t copy, int32_t p, int32_t q, double tol);

// Duplicate test (check != 0) or forced restart (check = 0) of instance P's
// composition search; TEST_RESULT_FLAG true when a restart composition was
// set or the restart compositions are used up.
void COMPARE_DUPLICATE_COMPOSITIONS(int32_t p, int32_t check);

// Candidate instances at list positions first..last that duplicate a present
// instance become copies of it (PHASE_LOG_ACTIVITY 0).
void MERGE_MISCIBILITY_DUPLICATES(int32_t first, int32_t last);

// Orders the instances of P so that the dominant one has the lowest index.
void TEST_DUPLICATE_INSTANCE(int32_t p);

// True when solution phases p and q hold the same model data (standard Gibbs
// energies at the current conditions, constituent data, excess and magnetic
// terms), so that they are instances of one phase that may trade places.
bool same_phase_data(int32_t p, int32_t q);

// Bit-identical data of solution phases p and q: the above with standard
// Gibbs energies equal to the last bit, plus everything else the phase
// evaluation and the activity search read of a phase (site counts, flags,
// stoichiometries), so that equal starting states give equal results.
bool identical_phase_data(int32_t p, int32_t q);

// For one run of the minimiser, PHASE_COPY and PHASE_COPY_COUNT list only
// the copies of a phase that hold the same data: a data-file may give two
// different phases one name, and those must keep their own compositions.
// The full tables come back when the guard ends.
// While a guard restricts the copy tables: the c-th (1 or 2) phase of p's
// name that the guard left out as holding other data; 0 when there is none.
int32_t unlike_namesake(int32_t p, int32_t c);

class InstanceGuard {
public:
    InstanceGuard();
    ~InstanceGuard();
    InstanceGuard(const InstanceGuard&) = delete;
    InstanceGuard& operator=(const InstanceGuard&) = delete;

private:
    bool restricted_ = false;
};

// Brings P's equivalent sublattices into canonical (descending) order. Mode 1
// also exchanges SPECIES_AMOUNT, mode 3 SPECIES_ACTIVITY and
// CONSTITUENT_ACTIVITY, mode 2 the fractions only.
void ORDER_EQUIVALENT_SUBLATTICES(int32_t p, int32_t mode);

}  // namespace thermocore
