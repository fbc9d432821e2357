// Convergence and stability test of the current phase assemblage.
#include <algorithm>
#include <array>
#include <cmath>

#include "elimination.hpp"
#include "helpers.hpp"
#include "minimiser/assemblage.hpp"
#include "minimiser/phase_species.hpp"
#include "minimiser/minimiser.hpp"
#include "minimiser/numerics.hpp"
#include "models/models.hpp"
#include "models/newton_step.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

// Moves of a present phase to another region of low energy inside it (see
// the end of the stability test). A series of moves starts from an
// assemblage whose amounts and G are kept, and keeps the lowest assemblage
// it converges to: should the series end higher, the calculation goes back
// to that one.
constexpr int32_t kMaxRegionMoves = 4;
int32_t region_moves = 0;
// G/RT per mole of the component amounts above the lowest state of a series
// from which a stalled phase still starts anew across its gap where only a
// lower start is taken.
constexpr double kStallAboveLowest = 1e-2;

// A one-phase move that came back to the state it left, or to another state
// the series has already left, is given back to the count once the moves have
// gone on from there (at most kMaxRegionMoves such in a calculation): it adds
// no state to the series. A phase listed once whose other region no move can hold
// (the Fe-Cr bcc gap beside its Cr-rich side) comes back every time it is
// tried first, and would use up the moves that lead to the lower state
// (ZIRC-noSUBI Cr 2 Fe 4 H 4 Nb .5 Ni 2 Sn 2 Zr .5 at 480 K: four moves,
// two of them such bcc moves, ended 12.6 kJ above it). A move of the bcc
// hydride back to metal can lead the whole series back to its start
// (ZIRC-noSUBI Cr 3 Fe .5 H 3 Nb 3 Ni .5 O 3 Sn 1 Zr 3 at 1640-1660 K: gas
// came back, and the moves ran out 40 kJ above the state a later new start
// of bcc reaches).
int32_t region_moves_given_back = 0;
bool last_move_counted = false;
bool move_made = false;  // any move since reset_region_moves
int32_t moves_selected = 0;  // moves selected so far (a running count)
// The rows and standard energies of the Q-scaled end members of ionic liquid
// p go back to the site-number scales n_scale and g_scale, as the evaluation
// at a composition sets them (a scale never set, 0, stands for 1).
void put_back_ionic_scale(int32_t p, double n_scale, double g_scale) {
    if (MODEL_CODE(p).view() != " SUBI " || SUBI_SPECIAL_MEMBER(p) < 1) return;
    const double n_now = IONIC_STOICHIOMETRY_SCALE(p) > 0.0 ? IONIC_STOICHIOMETRY_SCALE(p) : 1.0;
    const double g_now = PHASE_SITE_SCALE(p) > 0.0 ? PHASE_SITE_SCALE(p) : 1.0;
    const double n_then = n_scale > 0.0 ? n_scale : 1.0, g_then = g_scale > 0.0 ? g_scale : 1.0;
    if (n_then == n_now && g_then == g_now) return;
    const double r = n_then / n_now, e = g_then / g_now;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) {
        if (SUBLATTICE_MEMBER(i, 2) != SUBI_SPECIAL_MEMBER(p)) continue;
        for (int32_t c = 1; c <= NUM_MINIMISER_COMPONENTS; ++c) MINIMISER_STOICHIOMETRY(i, c) *= r;
        STANDARD_G(i) *= e;
    }
    IONIC_STOICHIOMETRY_SCALE(p) = n_scale;
    PHASE_SITE_SCALE(p) = g_scale;
}

// The amounts of an assemblage and the compositions of every phase, present
// or not (where the next searches start). The amounts of an ionic liquid's
// Q-scaled end members count in the formula of its site numbers then, which
// the moves since have changed (the liquid moved elsewhere, or two of its
// instances traded places): that formula comes back with them, as amounts
// read in another formula hold other amounts of the elements (ZIRC_no_liq_mod2
// Cr 1 Fe .5 H 3 Nb .1 Ni 3 O 1 Sn .1 V .1 Zr 1 at 2880 K: 0.22 mol off
// the mass balance, and the state converged from there 4e-4 mol off and
// 220 J below its true G was kept as the lowest of the series).
struct Amounts {
    double g = 0.0;  // G/RT
    std::array<double, NSP> species{}, fractions{}, activities{};
    std::array<double, NPH> phases{}, phase_activities{}, log_activities{};
    std::array<double, MAX_SOLUTION_PHASES> ionic_scales{}, site_scales{};

    void take(double g_now) {
        g = g_now;
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
            const auto k = static_cast<size_t>(i - 1);
            species[k] = SPECIES_AMOUNT(i);
            fractions[k] = MOLE_FRACTION(i);
            activities[k] = CONSTITUENT_ACTIVITY(i);
        }
        for (int32_t q = 1; q <= NUM_SOLUTION_PHASES; ++q) {
            const auto k = static_cast<size_t>(q - 1);
            phases[k] = PHASE_AMOUNT(q);
            phase_activities[k] = PHASE_ACTIVITY(q);
            log_activities[k] = PHASE_LOG_ACTIVITY(q);
        }
        for (int32_t q = 1; q <= std::min(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES); ++q) {
            ionic_scales[static_cast<size_t>(q - 1)] = IONIC_STOICHIOMETRY_SCALE(q);
            site_scales[static_cast<size_t>(q - 1)] = PHASE_SITE_SCALE(q);
        }
    }
    // The amounts; with `all` the compositions too, so that the moves leave
    // no trace on later searches.
    void put_back(bool all) const {
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
            const auto k = static_cast<size_t>(i - 1);
            SPECIES_AMOUNT(i) = species[k];
            if (!all) continue;
            MOLE_FRACTION(i) = fractions[k];
            CONSTITUENT_ACTIVITY(i) = activities[k];
        }
        for (int32_t q = 1; q <= NUM_SOLUTION_PHASES; ++q) {
            const auto k = static_cast<size_t>(q - 1);
            PHASE_AMOUNT(q) = phases[k];
            if (q <= MAX_SOLUTION_PHASES) put_back_ionic_scale(q, ionic_scales[k], site_scales[k]);
            if (!all) continue;
            PHASE_ACTIVITY(q) = phase_activities[k];
            PHASE_LOG_ACTIVITY(q) = log_activities[k];
        }
    }
};
struct RegionMoves {
    bool pending = false;
    int32_t first = 0;         // the phase moved first
    int32_t last = 0;          // the phase moved last
    double last_g = 0.0;       // G/RT before that move
    Amounts start;             // before the first move
    bool exchanged = false;    // a move started the assemblage anew
    bool best_is_start = true;
    // A phase listed once can hold two states of which each is
    // supersaturated at the other's potentials (a gap no instance can take):
    // the moves then go back and forth, and the lower state is the answer.
    Amounts best;              // the lowest assemblage reached by a move
    // Partners that joined a phase alone in this series (lone_phase_partner).
    std::array<int32_t, kMaxRegionMoves> partners{};
    int32_t npartners = 0;
    bool partner_pushed = false;  // the last partner started again at a larger share
    bool lone_exchange_made = false;  // the phase alone started anew in its region beside candidates
    // G/RT of the states the moves of the series were made from.
    std::array<double, 2 * kMaxRegionMoves> left_g{};
    int32_t nleft = 0;
    // Phases whose one-phase move in this series came back where it was.
    std::array<int32_t, kMaxRegionMoves> came_back{};
    int32_t ncame_back = 0;
    bool moved_back(int32_t p) const {
        return std::find(came_back.begin(), came_back.begin() + ncame_back, p) != came_back.begin() + ncame_back;
    }
    // After a new start, the move just made came back to the state it left
    // and the same phase moves again: such a repeat does not count towards
    // the limit (at most kMaxRegionMoves of them), as the assemblage history
    // leads the next try elsewhere. One-phase moves that come back count.
    int32_t repeats = 0;
    // A stalled move has been made once more with traces held (see
    // move_to_other_region).
    bool retried = false;
    // Entries of the assemblage history and exchanges of namesakes when the
    // series began.
    int32_t history = 0, namesake_exchanges = 0;
    // A new start for a stalled phase (stalled_phase_elsewhere) made in this
    // series: the state it left, the lowest G reached before it and the
    // record of the loop then. It was the first new start of the series when
    // `only_start`.
    bool stalled_start = false, only_start = false;
    // That start has been made and not yet judged (see move_to_other_region).
    bool stalled_start_under_way = false;
    // It converged level with the state it was made from.
    bool stalled_start_level = false;
    // A new start of the series was made from a state of two or more phases.
    bool started_beside = false;
    int32_t stalled_phase = 0;
    Amounts before_stalled;
    double best_before_stalled = 0.0;
    int32_t stalled_history = 0, stalled_exchanges = 0;
    // The series was begun by a last move (last_region_move).
    bool by_last_move = false;
    double best_g() const { return best_is_start ? start.g : best.g; }
    // The last move of one phase alone: the phase (0 when none), G/RT of the
    // state it left, the composition it held there and the region it moved
    // to; and the same of the last such move that led to a new lowest state.
    int32_t target_phase = 0, lowering_phase = 0;
    double target_from_g = 0.0;
    std::array<double, MAX_CONSTITUENTS> target_from{}, target_x{}, lowering_from{}, lowering_x{};
    // The search result the last one-phase move joined at (see
    // retry_move_with_traces).
    std::array<double, MAX_CONSTITUENTS> target_activity{};
    double target_phase_activity = 0.0, target_log_activity = 0.0;
    // Moves that came back and have been made once more in this series:
    // the phase and G/RT of the state they left.
    std::array<int32_t, kMaxRegionMoves> retried_back{};
    std::array<double, kMaxRegionMoves> retried_back_g{};
    int32_t nretried_back = 0;
    // Entries of moved_back_to in use.
    int32_t nmoved_back_to = 0;
    bool retried_back_once(int32_t p, double g, double tol) const {
        for (size_t k = 0; k < static_cast<size_t>(nretried_back); ++k)
            if (retried_back[k] == p && std::fabs(retried_back_g[k] - g) <= tol) return true;
        return false;
    }
};
RegionMoves moves;

// One-phase moves of the series that came back level with the state they
// left: the phase, G/RT of that state, the region it moved to and how many
// times. Kept apart from `moves`, which is initialised from the library's
// data, so this large table costs no space in the file.
struct MoveBack {
    int32_t phase = 0, times = 0;
    double g = 0.0;
    std::array<double, MAX_CONSTITUENTS> x{};
    // The search result the move joined at.
    std::array<double, MAX_CONSTITUENTS> activity{};
    double phase_activity = 0.0, log_activity = 0.0;
};
std::array<MoveBack, 2 * kMaxRegionMoves> moved_back_to{};

// One-phase moves that came back level with the state they left, or led
// above it, kept for the whole iteration of assemblages (moved_back_to holds
// those of the present series that came back): the phase, G/RT of the state
// left and the region moved to (see start_beside_candidate_when_settled).
std::array<MoveBack, 4 * kMaxRegionMoves> came_back_moves{};
int32_t ncame_back_moves = 0;

// One-phase moves selected in this iteration of assemblages: the phase, G/RT
// of the state it left, the region it moved to, and `times` 1 once the
// assemblages that followed the move ran through more than
// kWanderedEntries history entries before the next one converged.
std::array<MoveBack, 2 * kMaxRegionMoves> moved_from{};
int32_t nmoved_from = 0;
constexpr int32_t kWanderedEntries = 100;
// The history entry at the last move noted there.
int32_t moved_from_entry = 0;

}  // namespace

double amounts_scale() {
    double s = 0.0;
    for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j) s += std::fabs(COMPONENT_AMOUNTS(j));
    return s;
}

double assemblage_gibbs() {
    double g = 0.0;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            if (SPECIES_AMOUNT(i) > 0.0) g += SPECIES_AMOUNT(i) * CHEMICAL_POTENTIAL(i);
    }
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        const int32_t t = PURE_ASSEMBLAGE_LIST(k);
        if (SPECIES_AMOUNT(t) > 0.0) g += SPECIES_AMOUNT(t) * STANDARD_G(t);
    }
    return g;
}

namespace {

// The absent instance of an ionic liquid that joined in the present series.
int32_t absent_joined = 0;
// The present instance of an ionic liquid moved alone in the present series.
int32_t instance_moved = 0;

// The phase the last move selected, while no phase has been removed since.
int32_t moved_phase = 0;

// Set once a series of moves has begun in this iteration of assemblages;
// the lowest G/RT the moves have seen since (a series' start and the states
// its moves reached).
bool series_begun = false;
double lowest_seen = 0.0;

// A series that ended above its lowest state went back to that state (its
// start or one it reached), at this G/RT: the phases there have one last
// move from it (see move_to_other_region).
bool last_move_after_series = false;
// The last move of a liquid beside its absent namesake has been made.
bool liquid_last_move_made = false;
// The last move of an ionic liquid whose instances are all present has been
// made.
bool copy_last_move_made = false;
double series_left_g = 0.0;

// A new start of phase `phase` made once in a series, the state it was made
// from and the loop's record then: given back (give_back_start) where the
// start leads no lower.
struct StartMade {
    bool made = false, under_way = false;
    Amounts from;
    int32_t history = 0, namesake_exchanges = 0, phase = 0;
};

// The state an ionic liquid's new start was made from (see
// ionic_start_ended_higher).
struct IonicStart : StartMade {
    // The first start ended higher; the second, in a region apart from the
    // first's, has been tried.
    bool ended_higher = false, second_made = false;
    // A start onward from the state the first start led down to has been
    // made; it is the one under way.
    bool onward_made = false, onward_under_way = false;
    // The composition the liquid took at the first start.
    std::array<double, MAX_CONSTITUENTS> region{};
};
IonicStart ionic_start;

// The new start of a mixture whose move alone came back
// (start_mixture_after_move_back), made once in a series: where it converges
// no lower than the state it was made from, that state comes back at once, with the
// loop's record and the count of moves, and the moves go on from there as
// they would have without it.
struct MixtureStart : StartMade {
    int32_t region_moves = 0;
};
MixtureStart mixture_start;

// The new start of a phase that moves to take up what the gas holds
// (region_takes_up_gas): where it converges no lower than the state it was
// made from, that state comes back and the phase moves there alone, as it
// would have without the start. Made once for each phase and state in an
// iteration of assemblages.
struct GasRegionStart : StartMade {
    // The loop's count of moves and what the series held before the start,
    // and whether its move counted as a repeat.
    int32_t region_moves = 0, repeats = 0, nleft = 0, nmoved_from = 0;
    bool exchanged = false, repeat = false;
};
GasRegionStart gas_region_start;
struct StartTried {
    int32_t phase = 0;
    double g = 0.0;
    // The start led lower than the state it was made from.
    bool led_lower = false;
};
std::array<StartTried, 2 * kMaxRegionMoves> gas_starts_tried{};
int32_t ngas_starts_tried = 0;

// Amounts before the first move of a series, kept while it may end higher.
void begin_series(int32_t p, double g0) {
    moves.pending = true;
    lowest_seen = series_begun ? std::min(lowest_seen, g0) : g0;
    series_begun = true;
    absent_joined = 0;
    instance_moved = 0;
    moves.first = p;
    moves.start.take(g0);
    moves.best_is_start = true;
    moves.exchanged = false;
    moves.npartners = 0;
    moves.partner_pushed = false;
    moves.lone_exchange_made = false;
    moves.nleft = 0;
    moves.ncame_back = 0;
    moves.repeats = 0;
    moves.retried = false;
    moves.nretried_back = 0;
    moves.nmoved_back_to = 0;
    moves.history = CALCULATION_STATE;
    moves.namesake_exchanges = namesake_exchange_count();
    moves.stalled_start = false;
    moves.stalled_start_under_way = false;
    moves.stalled_start_level = false;
    moves.started_beside = false;
    moves.by_last_move = false;
    ionic_start.made = false;
    ionic_start.under_way = false;
    ionic_start.ended_higher = false;
    ionic_start.second_made = false;
    ionic_start.onward_made = false;
    ionic_start.onward_under_way = false;
    mixture_start.made = false;
    mixture_start.under_way = false;
    forget_inside_moves();
    moves.target_phase = 0;
    moves.lowering_phase = 0;
}

// A phase whose new start as a stalled phase led no lower, and the G/RT of
// the state it was made from: not made again from there in this calculation.
int32_t failed_stalled_phase = 0;
double failed_stalled_g = 0.0;

// A stalled sublattice phase listed once has started anew in the region
// nearest to what it holds (see move_to_other_region): once in a calculation.
bool nearest_start_made = false;

// A sublattice phase beside the gas alone has started anew taking up what the
// gas holds (see move_to_other_region): once in a calculation.
bool gas_uptake_made = false;

// Whether a stalled phase has been searched for a region apart from the one
// no start held (stalled_region_apart): once in a calculation, as a start
// there that only leads back does so after a long detour.
bool region_apart_tried = false;

// Set when, since the last move, an assemblage change re-established a
// constituent with more than the system holds of it.
bool trace_beyond_bound = false;

// Set when a move left the amounts of a whole new start: the phase selected
// then joins with the amounts it holds.
bool start_prepared = false;

// The loop resumes from a state put back: its record of assemblages and
// namesake exchanges as they stood then, and the last present phase (else
// `fallback`) selected to start from.
void resume_from_state_put_back(int32_t history, int32_t exchanges, int32_t fallback, bool hold_traces) {
    CALCULATION_STATE = std::min(CALCULATION_STATE, history);
    rewind_namesake_exchanges(exchanges);
    if (hold_traces) hold_absent_constituents_as_traces();
    for (int32_t q = 1; q <= NUM_SOLUTION_PHASES; ++q)
        if (PHASE_AMOUNT(q) > 0.0) STEP_CONTROL.STEP_SELECTED = q;
    if (STEP_CONTROL.STEP_SELECTED == 0) STEP_CONTROL.STEP_SELECTED = fallback;
    start_prepared = true;
}

// The new start of p is made: noted with the loop's record.
void note_start_made(StartMade& start, int32_t p) {
    start.made = true;
    start.under_way = true;
    start.history = CALCULATION_STATE;
    start.namesake_exchanges = namesake_exchange_count();
    start.phase = p;
    start_prepared = true;
    moves.exchanged = true;
}

// The state the start was made from comes back, with the loop's record.
void give_back_start(StartMade& start) {
    start.from.put_back(true);
    moves.exchanged = false;
    resume_from_state_put_back(start.history, start.namesake_exchanges, start.phase, true);
}

// How far below 1 the activity of an absent namesake at a present phase's
// composition may lie for it to take that phase's place (hand_to_absent_namesake).
constexpr double kNamesakeHandOver = 1e-2;

// The new start of an ionic liquid instance by exchange_present_copy, while
// under way: the history entry it was made at (see copy_start_entry).
struct CopyStart {
    bool under_way = false;
    int32_t history = 0;
};
CopyStart copy_start;

// Whether p is a present instance of an ionic liquid listed again with the
// same data, every instance present, none holding less than p.
bool smallest_present_instance(int32_t p) {
    if (!ionic_instances_all_present(p)) return false;
    for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c)
        if (PHASE_AMOUNT(PHASE_COPY(p, c)) < PHASE_AMOUNT(p)) return false;
    return true;
}

// Present phase p, searched into another region of its own, hands what it
// holds to an absent namesake of other data whose search stands at p's held
// composition at activity near 1 (taking p's place there costs next to
// nothing); p is then absent, at the composition found. False when there is
// no such namesake.
struct HandOver {
    int32_t from = 0, to = 0;                    // the phase that handed its amounts over, and its namesake
    std::array<double, MAX_CONSTITUENTS> x{};  // the namesake's fractions before
};
HandOver hand_over;

// The absent namesake of p that hand_to_absent_namesake would hand to; 0
// when none.
int32_t namesake_to_hand_to(int32_t p) {
    const int32_t f = PHASE_FIRST(p), n = PHASE_END(p) - f + 1;
    if (n > MAX_CONSTITUENTS || !(PHASE_AMOUNT(p) > 0.0)) return 0;
    for (int32_t c = 1; c <= 2; ++c) {
        const int32_t q = unlike_namesake(p, c);
        if (q == 0 || PHASE_AMOUNT(q) != 0.0 || PHASE_END(q) - PHASE_FIRST(q) + 1 != n ||
            !(PHASE_ACTIVITY(q) > 1.0 - kNamesakeHandOver) || !(PHASE_ACTIVITY(q) < 1e75) ||
            MODEL_CODE(q).view() != MODEL_CODE(p).view())
            continue;
        bool same = true;
        for (int32_t k = 0; k < n && same; ++k) {
            const int32_t i = f + k, j = PHASE_FIRST(q) + k;
            same = SPECIES_NAMES(i).view() == SPECIES_NAMES(j).view() &&
                   std::fabs(MOLE_FRACTION(j) - SPECIES_AMOUNT(i) / PHASE_AMOUNT(p)) < 1e-2;
        }
        if (same) return q;
    }
    return 0;
}

bool hand_to_absent_namesake(int32_t p) {
    const int32_t f = PHASE_FIRST(p), n = PHASE_END(p) - f + 1;
    if (const int32_t q = namesake_to_hand_to(p); q != 0) {
        hand_over.from = p;
        hand_over.to = q;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t i = f + k, j = PHASE_FIRST(q) + k;
            hand_over.x[static_cast<size_t>(k)] = MOLE_FRACTION(j);
            SPECIES_AMOUNT(j) = SPECIES_AMOUNT(i);
            MOLE_FRACTION(j) = SPECIES_AMOUNT(i) / PHASE_AMOUNT(p);
            SPECIES_AMOUNT(i) = 0.0;
        }
        PHASE_AMOUNT(q) = PHASE_AMOUNT(p);
        PHASE_AMOUNT(p) = 0.0;
        return true;
    }
    return false;
}

// The present phase that hands its amounts to its absent namesake and joins
// in a region of its own found by its search (see move_to_other_region); 0
// when none. Once for each phase in a series.
int32_t hand_over_to_absent_namesake(int32_t ncomp) {
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (p == absent_joined || namesake_to_hand_to(p) == 0) continue;
        if (present_copy_elsewhere(p, ncomp) != p) continue;
        if (!hand_to_absent_namesake(p)) {
            restore_present_copy(p);
            continue;
        }
        return p;
    }
    return 0;
}

// A hand-over by p (hand_to_absent_namesake) that no move follows is taken
// back: p holds its amounts again and the namesake its search result.
void take_back_hand_over(int32_t p) {
    if (hand_over.from != p || p == 0 || PHASE_AMOUNT(p) != 0.0) return;
    const int32_t q = hand_over.to;
    for (int32_t k = 0; k <= PHASE_END(p) - PHASE_FIRST(p); ++k) {
        const int32_t i = PHASE_FIRST(p) + k, j = PHASE_FIRST(q) + k;
        SPECIES_AMOUNT(i) = SPECIES_AMOUNT(j);
        SPECIES_AMOUNT(j) = 0.0;
        MOLE_FRACTION(j) = hand_over.x[static_cast<size_t>(k)];
    }
    PHASE_AMOUNT(p) = PHASE_AMOUNT(q);
    PHASE_AMOUNT(q) = 0.0;
    hand_over.from = 0;
}

// A present phase that the data-file lists again under its name with other
// data (a miscibility gap listed as two phases), supersaturated in another
// region of its own: moving it there alone can leave what its region held
// to no phase, so the move starts the assemblage anew from the phases at
// fixed compositions that meet the mass balance at the lowest G, with it in
// the new region. An ionic liquid listed again with the same data moves so
// too when all its instances are present; otherwise its absent instance joins
// in the new region. The phase selected; 0 when none.
int32_t exchange_present_copy(int32_t ncomp, double g0) {
    int32_t alone = 0;  // the entry of an instance to move alone where no start holds its region
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = present_copy_elsewhere(ASSEMBLAGE_LIST(k), ncomp);
        if (p == 0) continue;
        const bool first = !moves.pending;
        if (first) begin_series(p, g0);
        if (!(PHASE_AMOUNT(p) > 0.0)) {
            // An absent instance joins at the composition found, as a
            // candidate does, once in a series: where the assemblage comes
            // back without it, the series ends there.
            if (absent_joined != p) {
                absent_joined = p;
                return p;
            }
            if (first) moves.pending = false;
            restore_present_copy(p);
            continue;
        }
        if (start_from_exchange(p, ncomp)) {
            if (PHASE_COPY_COUNT(p) > 0 && MODEL_CODE(p).begins_with(" SUBI")) {
                copy_start.under_way = true;
                copy_start.history = CALCULATION_STATE;
            }
            start_prepared = true;
            moves.exchanged = true;
            return p;
        }
        // No start holds the region found: an instance that holds the least
        // of the liquid moves there alone, once in a series, as a phase
        // listed once does, where no other instance's region has a start
        // (that start is tried first); a move that ends higher is taken back. (ZIRC_no_liq_mod2
        // Cr 1 Fe .5 H 3 Nb .1 Ni 2 O 1 Sn .1 V .1 Zr 1 continued from 2990 K
        // to 3000 K: a trace of metallic liquid beside the Cr-Sn oxide liquid
        // and solid ZrO2, whose liquid stood at ln a 0.013; the metal the
        // trace gives up found no phase at a fixed composition to take it at
        // a cost below that gain, and the call ended 77 J above the oxide
        // liquid.)
        if (alone == 0 && smallest_present_instance(p) && instance_moved != p) alone = k;
        if (first) moves.pending = false;
        restore_present_copy(p);
    }
    if (alone == 0) return 0;
    const int32_t p = present_copy_elsewhere(ASSEMBLAGE_LIST(alone), ncomp);
    if (p == 0) return 0;
    if (!moves.pending) begin_series(p, g0);
    instance_moved = p;
    return p;
}

// G/RT that the present solution phases p and q hold at their amounts.
double pair_gibbs(int32_t p, int32_t q) {
    double g = 0.0;
    for (const int32_t r : {p, q})
        for (int32_t i = PHASE_FIRST(r); i <= PHASE_END(r); ++i)
            if (SPECIES_AMOUNT(i) > 0.0) g += SPECIES_AMOUNT(i) * CHEMICAL_POTENTIAL(i);
    return g;
}

// Two present phases that the data-file lists under one name with other data
// can hold the two sides of a gap the wrong way round, each where the other's
// data are lower (FeMnCaS-1 Ca 4 Fe .5 Mn 4 S .3 above 2000 K: the Ca-rich
// and the Mn-rich liquid, up to 7.8 kJ above the exchange). Each holding the
// other's composition and amounts keeps the mass balance; where that lowers
// G the assemblage starts anew from it. The phase selected; 0 when none.
int32_t exchange_present_namesakes(double g0) {
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (!(PHASE_AMOUNT(p) > 0.0)) continue;
        for (int32_t c = 1; c <= 2; ++c) {
            const int32_t q = unlike_namesake(p, c);
            if (q <= p || !(PHASE_AMOUNT(q) > 0.0) || PHASE_END(q) - PHASE_FIRST(q) != PHASE_END(p) - PHASE_FIRST(p) ||
                MODEL_CODE(q).view() != MODEL_CODE(p).view())
                continue;
            bool same = true;
            for (int32_t n = 0; n <= PHASE_END(p) - PHASE_FIRST(p) && same; ++n)
                same = SPECIES_NAMES(PHASE_FIRST(p) + n).view() == SPECIES_NAMES(PHASE_FIRST(q) + n).view();
            if (!same) continue;
            const double before = pair_gibbs(p, q);
            SWAP_PHASES(p, q);
            COMPUTE_PHASE_POTENTIALS(p, 3);
            COMPUTE_PHASE_POTENTIALS(q, 3);
            if (pair_gibbs(p, q) < before - 1e-7 * std::max(1.0, std::fabs(g0))) {
                if (!moves.pending) begin_series(p, g0);
                start_prepared = true;
                moves.exchanged = true;
                return p;
            }
            SWAP_PHASES(p, q);
            COMPUTE_PHASE_POTENTIALS(p, 3);
            COMPUTE_PHASE_POTENTIALS(q, 3);
        }
    }
    return 0;
}

}  // namespace

double fractions_apart(int32_t p, const double* x, bool held) {
    double d = 0.0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        const double y = held ? SPECIES_AMOUNT(i) / PHASE_AMOUNT(p) : MOLE_FRACTION(i);
        d = std::max(d, std::fabs(y - x[i - PHASE_FIRST(p)]));
    }
    return d;
}

namespace {

void note_one_phase_move(int32_t p, double g_here) {
    moves.target_phase = 0;
    if (start_prepared || p < FIRST_PHASE_INDEX || p > NUM_SOLUTION_PHASES || !(PHASE_AMOUNT(p) > 0.0) ||
        PHASE_END(p) - PHASE_FIRST(p) + 1 > MAX_CONSTITUENTS)
        return;
    moves.target_phase = p;
    moves.target_from_g = g_here;
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
        moves.target_from[static_cast<size_t>(k)] = SPECIES_AMOUNT(i) / PHASE_AMOUNT(p);
        moves.target_x[static_cast<size_t>(k)] = MOLE_FRACTION(i);
        moves.target_activity[static_cast<size_t>(k)] = CONSTITUENT_ACTIVITY(i);
    }
    moves.target_phase_activity = PHASE_ACTIVITY(p);
    moves.target_log_activity = PHASE_LOG_ACTIVITY(p);
}

// Search results this close in every fraction are one region.
constexpr double kSameRegion = 1e-3;

// G/RT tolerance of the state the moves are judged at (move_to_other_region).
double move_back_tol = 0.0;

// The record of the last one-phase move, of `phase` from the state at G/RT g.
MoveBack target_move(int32_t phase, int32_t times, double g) {
    MoveBack m;
    m.phase = phase;
    m.times = times;
    m.g = g;
    m.x = moves.target_x;
    m.activity = moves.target_activity;
    m.phase_activity = moves.target_phase_activity;
    m.log_activity = moves.target_log_activity;
    return m;
}

// The last one-phase move, of `stalled`, came back level with the state it
// left: counted for that phase, state and region (see move_came_back_here).
void note_move_back(int32_t stalled, double g_here, double tol) {
    move_back_tol = tol;
    if (stalled == 0 || stalled != moves.target_phase || std::fabs(g_here - moves.target_from_g) > tol) return;
    const auto n = static_cast<size_t>(PHASE_END(stalled) - PHASE_FIRST(stalled) + 1);
    for (size_t k = 0; k < static_cast<size_t>(moves.nmoved_back_to); ++k) {
        auto& m = moved_back_to[k];
        bool same = m.phase == stalled && std::fabs(m.g - g_here) <= tol;
        for (size_t i = 0; i < n && same; ++i) same = std::fabs(m.x[i] - moves.target_x[i]) < kSameRegion;
        if (same) {
            ++m.times;
            return;
        }
    }
    const MoveBack back = target_move(stalled, 1, g_here);
    if (ncame_back_moves < static_cast<int32_t>(came_back_moves.size()))
        came_back_moves[static_cast<size_t>(ncame_back_moves++)] = back;
    if (moves.nmoved_back_to >= static_cast<int32_t>(moved_back_to.size())) return;
    moved_back_to[static_cast<size_t>(moves.nmoved_back_to++)] = back;
}

// The last one-phase move of a series that has run out of moves, of the
// phase moved last, led above the state it left: no move follows it up, and
// it is noted as a move that came back is (see
// start_beside_candidate_when_settled).
void note_move_led_higher(double g, double tol) {
    const int32_t p = moves.target_phase;
    if (!moves.pending || p == 0 || p != moves.last || region_moves < kMaxRegionMoves ||
        std::fabs(moves.last_g - moves.target_from_g) > tol ||
        !(g > moves.target_from_g + tol) || ncame_back_moves >= static_cast<int32_t>(came_back_moves.size()))
        return;
    if (ncame_back_moves > 0 && came_back_moves[static_cast<size_t>(ncame_back_moves - 1)].phase == p &&
        came_back_moves[static_cast<size_t>(ncame_back_moves - 1)].g == moves.target_from_g)
        return;
    came_back_moves[static_cast<size_t>(ncame_back_moves++)] = target_move(p, 0, moves.target_from_g);
}

// A one-phase move that came back to the state it left is made once more
// with the constituents its new region holds none of held as traces; the
// lower of the two ends is kept. The assemblage start gives such a
// constituent the fraction the potentials of the state left call for, which
// can lie in the region the phase left and slide it back there (ZIRC-noSUBI
// Cr 2 Fe 4 H 4 Nb .5 Ni 2 Sn 1 Zr .5 at 440-540 K: LAVES_C14 moved to
// Ni2(Zr,Cr) started with Ni on both sublattices and returned to
// (Cr,Ni)2(Cr,Zr), 11.8 kJ above). Elsewhere those fractions are what leads
// on to the lower state (ZIRC-test64's bcc moved from its hydride at 2130
// K), so the first try keeps them.
struct BackRetry {
    int32_t state = 0;  // 1: the retry is under way; 2: its start came back
    int32_t phase = 0;  // the phase whose traces the retry holds, until it joins
    Amounts from;       // the state the retry was made from
    int32_t history = 0, namesake_exchanges = 0;
    bool trace_beyond_bound = false;
};
BackRetry back_retry;

// A last move (last_move_inside), made only from the lowest state of the
// series: should it end higher, that state comes back at once, with the
// loop's record, and the moves go on from there (the phase moved is not
// moved so again). From a state above the lowest no such move is made.
struct LastMove {
    bool under_way = false;
    int32_t phase = 0;  // the phase moved
    Amounts from;       // the state it was made from
    int32_t history = 0, namesake_exchanges = 0;
};
LastMove last_move;

// Nothing else moves and the state is the lowest of the series: the last
// move of a phase with another region supersaturated below the bar of the
// moves (an end otherwise not an equilibrium). The phase moved, or 0.
int32_t last_region_move(int32_t ncomp, int32_t stalled, double g_here, double tol) {
    // A phase whose last move ended higher from here is stalled no more: it
    // may move last once more, to another region.
    if (last_move_higher_from(stalled, g_here)) stalled = 0;
    if (NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE < 2 || (moves.pending && g_here > moves.best_g() + tol) ||
        !phase_to_move_last(stalled))
        return 0;
    // Taken before the searches, which leave the phase found holding its
    // new region as its search result.
    last_move.from.take(g_here);
    const int32_t p = last_move_inside(ncomp, stalled, g_here);
    if (p == 0) return 0;
    last_move.under_way = true;
    last_move.phase = p;
    last_move.history = CALCULATION_STATE;
    last_move.namesake_exchanges = namesake_exchange_count();
    return p;
}

// The new start of an ionic liquid listed once in another region of its own
// (move_to_other_region), made once in a series: where it converges above the
// state it was made from, that state comes back at once, with the loop's
// record, and the moves go on from there as they would have without it
// (FeMnCaS-2 Ca .1 Fe 3 Mn .5 S .5 at 2040 K: the liquid as matte beside bcc
// iron, 0.8 RT above the metallic liquid beside alabandite, from where the
// moves went back and forth until they ran out, twelve times the time).
// A start onward that ends higher gives its state back the same way; the
// liquid then moves from there as it would have without it.
bool ionic_start_ended_higher(double g, double tol) {
    const bool judged = ionic_start.under_way, onward = ionic_start.onward_under_way;
    ionic_start.under_way = false;
    ionic_start.onward_under_way = false;
    if (!judged || !moves.pending || !(g > ionic_start.from.g + tol)) return false;
    if (!onward) ionic_start.ended_higher = true;
    give_back_start(ionic_start);
    return true;
}

}  // namespace

int32_t ionic_start_entry() {
    return ionic_start.under_way && moves.pending ? ionic_start.history : 0;
}

int32_t copy_start_entry() {
    return copy_start.under_way && moves.pending ? copy_start.history : 0;
}

namespace {

// The last move ended higher than the state it left: true when that state
// has been put back (the loop resumes from it).
bool last_move_ended_higher(double g, double tol) {
    const bool judged = last_move.under_way;
    last_move.under_way = false;
    // Ended lower: the phase may hold another region supersaturated at the
    // state reached, which its first last move passed over for a nearer one.
    if (judged && moves.pending && g < last_move.from.g - tol) last_move_inside_ended_lower(last_move.phase);
    if (!judged || !moves.pending || !(g > last_move.from.g + tol)) return false;
    last_move.from.put_back(true);
    resume_from_state_put_back(last_move.history, last_move.namesake_exchanges, moves.last, true);
    last_move_inside_ended_higher();
    // Not made once more with traces held (retry_move_with_traces): it
    // ended higher, not back where it was.
    moves.target_phase = 0;
    return true;
}

// A phase whose move led to the lowest state of the series, found again in
// the region it then left while it no longer holds the region it moved to
// (the iteration carried it on into a third one): going back leads back up to
// the state the series left. Where it is still supersaturated in the region
// it moved to, it moves there instead (ZIRC-noSUBI Cr 2 Fe 4 H 4 Nb .5 Ni 2
// Sn 2 Zr .5 at 440 and 740 K: LAVES_C14 moved from Fe2Nb to Ni2(Zr,Cr),
// went on to (Cr,Ni)2(Cr,Zr), and was found most supersaturated as Fe2Nb
// again, 9.5-13 kJ above the state Ni2(Zr,Cr) leads to).
void back_to_region_moved_to(int32_t p, int32_t ncomp) {
    // (Quadruplet liquids beside a compound and ionic liquids with an inner
    // state move by rules of their own.)
    if (!moves.pending || p != moves.lowering_phase || !(PHASE_AMOUNT(p) > 0.0) || region_trade_partner() != 0 ||
        liquid_beside_compound(p) || inner_state_phase(p))
        return;
    const double* to = moves.lowering_x.data();
    if (fractions_apart(p, to, true) < kRegionsApart || fractions_apart(p, to, false) < kRegionsApart ||
        fractions_apart(p, moves.lowering_from.data(), false) >= kRegionsApart)
        return;
    present_phase_region_again(p, ncomp, to, kRegionsApart);
}

// The last move, of `stalled`, one phase alone joining at its search result,
// came back level to the state it left, the phase in the region it left: that
// move is made once more (see BackRetry), unless it has been in this series.
// The retry does not count towards the moves. True when it is made.
bool retry_move_with_traces(int32_t stalled, double g_here, double tol) {
    const int32_t p = stalled;
    if (p == 0 || p != moves.target_phase || moves.retried_back_once(p, g_here, tol) ||
        moves.nretried_back >= kMaxRegionMoves || start_prepared || !(PHASE_AMOUNT(p) > 0.0) ||
        !(moves.target_phase_activity > 0.0) || std::fabs(g_here - moves.last_g) > tol ||
        fractions_apart(p, moves.target_from.data(), true) >= kRegionsApart)
        return false;
    // Only a region that lacks an entered constituent is started otherwise.
    bool lacking = false;
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p) && !lacking; ++i, ++k)
        lacking = SPECIES_CALC_STATUS(i) == 7 && moves.target_activity[static_cast<size_t>(k)] == 0.0;
    if (!lacking) return false;
    moves.retried_back[static_cast<size_t>(moves.nretried_back)] = p;
    moves.retried_back_g[static_cast<size_t>(moves.nretried_back++)] = g_here;
    back_retry.from.take(g_here);
    back_retry.history = CALCULATION_STATE;
    back_retry.namesake_exchanges = namesake_exchange_count();
    back_retry.trace_beyond_bound = trace_beyond_bound;
    back_retry.state = 1;
    back_retry.phase = p;
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
        CONSTITUENT_ACTIVITY(i) = moves.target_activity[static_cast<size_t>(k)];
        MOLE_FRACTION(i) = moves.target_x[static_cast<size_t>(k)];
    }
    PHASE_ACTIVITY(p) = moves.target_phase_activity;
    PHASE_LOG_ACTIVITY(p) = moves.target_log_activity;
    STEP_CONTROL.STEP_SELECTED = p;
    moved_phase = p;
    trace_beyond_bound = false;
    return true;
}

// The last move of a mixture (last_mixture_move), made only where the moves
// leave the state as the answer, begins a series of its own; should it end
// higher, that state comes back at once (the mixture is not moved so again).
// After other moves in this iteration of assemblages (phases with two regions
// of low energy are at play) every free constituent leads a start; where no
// move has been made, only those that lead_held_back takes (starts led by
// every constituent would cost every calculation that ends with such a
// mixture present: AlMg-Liang Al .9 Mg .1 at 800 K, 1.57 -> 2.47 M
// instructions, CsI-Pham 0.17 -> 0.62 M). It is made only from the lowest
// state the moves have seen, and not while region moves are suspended.
bool mixture_move_under_way = false;
bool region_moves_suspended = false;

// WAuArNeO-2 W 1 Au 1 Ar 2 O 2 at 1124.1 K: with no move made, Delete held
// W-O-Ar and no Au beside Quaternary, while its Au-O region, which the
// search from its end members does not reach, lay at ln a 6.2; moved there,
// 73 kJ lower.
bool last_mixture_move_made(int32_t ncomp) {
    if (region_moves_suspended || NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE < 2 ||
        (!series_begun && !mixture_lead_held_back(ncomp)))
        return false;
    const double g0 = assemblage_gibbs();
    // Only from the lowest state seen: above it (traces put back into it led
    // higher, WAuArNeO-2 W 1 Au 2 Ar .1 Ne 1 O .1 at 871.5 K) the loop goes
    // back there by rules of its own, and a move made first ended 107 J high.
    if (series_begun && g0 > lowest_seen + 1e-9 * std::max(1.0, std::fabs(lowest_seen))) return false;
    int32_t p = last_mixture_move(ncomp, !series_begun);
    // A mixture whose last move ended higher moves once more, beside a
    // mixture that takes the composition it held (last_mixture_swap).
    const bool swap = p == 0 && series_begun && (p = last_mixture_swap(ncomp)) != 0;
    if (p == 0) return false;
    begin_series(p, g0);
    if (swap) {
        if (start_with_swap(p)) {
            hold_absent_constituents_as_traces();
            start_prepared = true;
            moves.exchanged = true;
        } else {
            restore_phase_elsewhere(p);
            moves.pending = false;
            return false;
        }
    }
    mixture_move_under_way = true;
    moves.last = p;
    moves.last_g = g0;
    note_one_phase_move(p, g0);
    STEP_CONTROL.STEP_SELECTED = p;
    moved_phase = p;
    trace_beyond_bound = false;
    return true;
}

// The series begun by a mixture's last move ended higher than the state it
// left: true when that state has been put back with the compositions every
// phase then held, and the loop's record (the loop resumes from it).
bool mixture_move_ended_higher(double g, double tol) {
    const bool judged = mixture_move_under_way;
    mixture_move_under_way = false;
    if (!judged || !moves.pending || !(g > moves.start.g + tol)) return false;
    moves.pending = false;
    moves.start.put_back(true);
    resume_from_state_put_back(moves.history, moves.namesake_exchanges, moves.first, true);
    return true;
}

}  // namespace

namespace {

// A new start from phases at fixed compositions with phase p in the region its
// last move took it to (the fractions and activities note_one_phase_move
// noted). True when the start is prepared; otherwise p is as it was.
// With `to`, the region of that move that came back (see
// start_beside_candidate_after_move_back) instead, and the start is the one
// that takes in an absent phase (with `keep_others`, see
// start_beside_candidate).
bool start_in_region_moved_to(int32_t p, int32_t ncomp, bool lower_only, const MoveBack* to = nullptr,
                              bool keep_others = false) {
    std::array<double, MAX_CONSTITUENTS> x{}, a{};
    const double held_activity = PHASE_ACTIVITY(p), held_log_activity = PHASE_LOG_ACTIVITY(p);
    const auto& tx = to != nullptr ? to->x : moves.target_x;
    const auto& ta = to != nullptr ? to->activity : moves.target_activity;
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
        x[static_cast<size_t>(k)] = MOLE_FRACTION(i);
        a[static_cast<size_t>(k)] = CONSTITUENT_ACTIVITY(i);
        MOLE_FRACTION(i) = tx[static_cast<size_t>(k)];
        CONSTITUENT_ACTIVITY(i) = ta[static_cast<size_t>(k)];
    }
    PHASE_ACTIVITY(p) = to != nullptr ? to->phase_activity : moves.target_phase_activity;
    PHASE_LOG_ACTIVITY(p) = to != nullptr ? to->log_activity : moves.target_log_activity;
    if (to != nullptr ? start_beside_candidate(p, keep_others)
                      : start_from_exchange(p, ncomp, lower_only, false, lower_only))
        return true;
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
        MOLE_FRACTION(i) = x[static_cast<size_t>(k)];
        CONSTITUENT_ACTIVITY(i) = a[static_cast<size_t>(k)];
    }
    PHASE_ACTIVITY(p) = held_activity;
    PHASE_LOG_ACTIVITY(p) = held_log_activity;
    return false;
}

// The last move, of a mixture listed once (RKMP/QKTO, not an ionic or
// quadruplet liquid) alone to another region of its own, came back level with
// the state it left, before any new start in this series: what it held on its
// old side may need a phase that is absent to take it, which joins only once
// the iteration has carried the mixture back. The assemblage starts anew
// (start_from_exchange) with the mixture at the region it moved to
// (ZIRC-noSUBI Cr 3 Fe .5 H 3 Nb 3 Ni .5 O 3 Sn 1 Zr 3 at 1520-1540 K: the
// liquid moved from Cr-Fe-Nb to Sn-Zr and came back, as mu, which takes the
// Fe and Nb, was absent; 2.0-2.6 kJ above the liquid at Sn-Zr beside mu).
// True when the start is prepared; otherwise the mixture is as it was.
bool start_mixture_after_move_back(int32_t p, double g_here, double tol, int32_t ncomp) {
    if (p == 0 || p != moves.target_phase || moves.exchanged || start_prepared || mixture_start.made ||
        std::fabs(g_here - moves.target_from_g) > tol || NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE < 2 ||
        !(moves.target_phase_activity > 1.0) ||
        !(MODEL_CODE(p).begins_with(" RKMP") || MODEL_CODE(p).begins_with(" QKTO")) || inner_state_phase(p) ||
        liquid_beside_compound(p))
        return false;
    // Taken before the start, which sets the amounts, and before p takes the
    // region moved to (the one note_one_phase_move noted).
    mixture_start.from.take(g_here);
    if (!start_in_region_moved_to(p, ncomp, false)) return false;
    note_start_made(mixture_start, p);
    mixture_start.region_moves = region_moves;
    return true;
}

// The mixture's new start led no lower than the state it was made from:
// true when that state has been put back (the loop resumes from it). Kept
// where it ended level, it would count as a new start for the moves that
// follow and change their course (ZIRC-noSUBI Cr .5 Fe 2 H 2 Nb 2 Ni .5 Sn 2
// V 1 Zr .5 at 1500 K: back at hcp beside the liquid, 4.4 kJ high).
bool mixture_start_ended_higher(double g, double tol) {
    const bool judged = mixture_start.under_way;
    mixture_start.under_way = false;
    if (!judged || !moves.pending || g < mixture_start.from.g - tol) return false;
    region_moves = mixture_start.region_moves;
    last_move_counted = false;
    give_back_start(mixture_start);
    return true;
}

}  // namespace

bool move_came_back_here(int32_t p, double g) {
    // At the state the series began from the repeats run out the moves, and
    // the iteration goes on from that state without them (FeMnCaS-1 Ca .5 Fe
    // 2 Mn .5 S 1 at 380-385 K reaches the lower state so; skipped, later
    // series from there ended 0.9 kJ higher).
    if (!moves.pending || std::fabs(g - moves.start.g) <= move_back_tol) return false;
    for (size_t k = 0; k < static_cast<size_t>(moves.nmoved_back_to); ++k) {
        const auto& m = moved_back_to[k];
        if (m.times >= 2 && m.phase == p && std::fabs(m.g - g) <= move_back_tol &&
            fractions_apart(p, m.x.data(), false) < kSameRegion)
            return true;
    }
    return false;
}

namespace {

// At a converged state: the last move noted in moved_from wandered when more
// than kWanderedEntries history entries have been taken since.
void note_wandered_move() {
    if (nmoved_from == 0 || moved_from_entry == 0) return;
    if (CALCULATION_STATE - moved_from_entry > kWanderedEntries) moved_from[static_cast<size_t>(nmoved_from - 1)].times = 1;
    moved_from_entry = 0;
}

// One-phase move of p from the state at G/RT g to the region it now holds as
// its search result, made before in this iteration of assemblages from that
// state, after which the assemblages wandered through more than
// kWanderedEntries entries before one converged: the moves have since come
// back here by other ways, and made again it wanders again
// (ZIRC_no_liq_mod2 Cr 1 Fe .1 H 1 Nb 3 Ni .5 O 2 Sn 3 V .1 Zr .1 at 1442 K:
// bcc moved from the lowest state of the series through 140 entries, none
// converged, to a state 1 RT above, and from there the series came back;
// bcc moved again from there through 200 more before the series ended back
// at that state, a quarter of the call). Moves that led on in few entries
// are made again: from a state with other amounts of the others they can
// lead lower (ZIRC_no_liq_mod2 Cr .1 H 1 Nb .5 Ni 1 O 1 Sn .5 V 3 at 2880
// K: bcc's third move from the same state, 2 kJ lower). The state a series
// under way began from is left to the repeats of the series (see
// move_came_back_here).
bool move_made_here_before(int32_t p, double g, double tol, bool continuing) {
    if (continuing && std::fabs(g - moves.start.g) <= tol) return false;
    for (size_t k = 0; k < static_cast<size_t>(nmoved_from); ++k) {
        const auto& m = moved_from[k];
        if (m.phase == p && m.times == 1 && std::fabs(m.g - g) <= tol &&
            fractions_apart(p, m.x.data(), false) < kSameRegion)
            return true;
    }
    return false;
}

// Phase p joins at its search result: the move is noted for the series.
void select_move(int32_t p, double g_here, bool repeat) {
    moves.last = p;
    moves.last_g = g_here;
    move_made = true;
    ++moves_selected;
    if (start_prepared && NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE > 1) moves.started_beside = true;
    if (repeat) {
        ++moves.repeats;
    } else {
        ++region_moves;
        last_move_counted = true;
    }
    note_one_phase_move(p, g_here);
    if (moves.target_phase == p && nmoved_from < static_cast<int32_t>(moved_from.size())) {
        auto& m = moved_from[static_cast<size_t>(nmoved_from++)];
        m.times = 0;
        m.phase = p;
        m.g = g_here;
        m.x = moves.target_x;
        moved_from_entry = CALCULATION_STATE;
    } else {
        moved_from_entry = 0;
    }
    if (moves.nleft < static_cast<int32_t>(moves.left_g.size())) moves.left_g[static_cast<size_t>(moves.nleft++)] = g_here;
    STEP_CONTROL.STEP_SELECTED = p;
    moved_phase = p;
    trace_beyond_bound = false;
}

// A one-phase move that came back level with the state it left, where no
// other phase moves: what the phase gives up in the region it moved to has
// no phase to go to while the others keep their regions, and no new start
// followed (ZIRC_no_liq Cr .5 Fe 1 H 3 Nb 3 Ni .5 O .5 Sn 1 V .5 Zr 1: at
// 610-620 K the last move of LAVES_C14, held as Ni2(Zr,Cr) beside
// LAVES_C15, came back from (Cr,Ni)2Zr, where a start with NBSN2 taking the
// Nb is 1.7-1.8 kJ lower; at 630-640 K bcc came back from its hydride at the
// end of the moves, and a start there brings in hcp, 0.7-1.3 kJ lower). The
// assemblage starts anew with the phase in that region, once for each phase
// in an iteration of assemblages; after a move inside a series only where the
// start lies below the present state, or above it by less than the phase
// gains in that region (starts that lead back cost up to four times the time
// of the call: ZIRC_no_liq_mod1 Cr 1 Fe 3 H 3 Nb .1 Sn 2 V .5 Zr .1 at 1940
// K, 3.6 RT up against a gain of 0.07 RT; with the amounts above at 650 K,
// bcc's start in its hydride lies 0.47 RT up against a gain of 0.77 RT, and
// hcp joins, 0.17 kJ lower).
// The series goes on from the start: where it ends above
// its lowest state, that state comes back with the compositions every phase
// then held, and a start from the state a last move left goes back there even
// where it ends level (see the end of move_to_other_region). True when the
// start is prepared.
std::array<bool, MAX_SOLUTION_PHASES + 1> last_start_made{};
bool start_after_move_back(int32_t ncomp, int32_t p, double g, double tol, bool lower_only) {
    if (start_prepared || region_moves_suspended || p < 1 || p > MAX_SOLUTION_PHASES ||
        last_start_made[static_cast<size_t>(p)] || p != moves.target_phase || !(PHASE_AMOUNT(p) > 0.0) ||
        std::fabs(g - moves.target_from_g) > tol || !(moves.target_phase_activity > 1.0) ||
        NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE < 2)
        return false;
    last_start_made[static_cast<size_t>(p)] = true;
    if (!start_in_region_moved_to(p, ncomp, lower_only)) return false;
    start_prepared = true;
    moves.exchanged = true;
    select_move(p, g, true);
    return true;
}

// The last move (last_region_move), made with the moves used up, came back
// level with the state it left.
bool start_after_last_move_back(int32_t ncomp, double g, double tol) {
    return moves.by_last_move && !moves.exchanged && std::fabs(g - moves.start.g) <= tol &&
           start_after_move_back(ncomp, moves.last, g, tol, false);
}

// A sublattice phase listed once whose move alone to a region of its own came
// back twice to the state it left: what it gives up there has no present
// phase to go to, and the phase that takes it stands well above the present
// potentials, so no search brings it in and the move comes back each time
// (ZIRC_no_liq Cr 3 Fe .5 H .1 Nb .1 Ni 3 O 3 Zr 3 at 1080 and 1135-1140 K:
// LAVES_C14 held as Ni2(Zr,Cr) beside Cr-rich bcc came back from
// (Cr,Ni)2Zr, as the Ni it gives up has only bcc to go to, while fcc, 56 kJ
// per mole of Ni above the potentials there, takes it up in the state
// 3.4-5.7 kJ lower; the near-region start and the last move's way through
// (Cr,Fe)2Nb led back too). The assemblage starts anew with the phase in
// that region where the start that lets the present phases and the
// candidates take up their end members takes in an absent phase. At fixed
// compositions that start lies a little above the present state (see
// start_beside_candidate), so it is taken so, once for each phase in an
// iteration of assemblages; the series keeps its lowest state. Without
// another condensed phase nothing takes up what the phase gives up.
std::array<bool, MAX_SOLUTION_PHASES + 1> candidate_start_made{};
bool start_beside_candidate_after_move_back(int32_t ncomp, int32_t p, double g, double tol) {
    if (start_prepared || region_moves_suspended || p < 1 || p > MAX_SOLUTION_PHASES ||
        candidate_start_made[static_cast<size_t>(p)] || !(PHASE_AMOUNT(p) > 0.0) ||
        NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE < 2 || !sublattice_phase_listed_once(p) || !other_condensed_phase(p))
        return false;
    const MoveBack* twice = nullptr;
    for (size_t k = 0; k < static_cast<size_t>(moves.nmoved_back_to) && twice == nullptr; ++k) {
        const auto& m = moved_back_to[k];
        if (m.phase == p && m.times >= 2 && std::fabs(m.g - g) <= tol && m.phase_activity > 1.0) twice = &m;
    }
    if (twice == nullptr) return false;
    candidate_start_made[static_cast<size_t>(p)] = true;
    if (!start_in_region_moved_to(p, ncomp, false, twice)) return false;
    start_prepared = true;
    moves.exchanged = true;
    select_move(p, g, true);
    return true;
}

// The calculation has settled at a state from which a sublattice phase
// listed once moved alone to a region of its own and came back (once is
// enough here) or led higher: what it gives up there has no present phase to
// go to, and the other moves, made instead of a start there, led no lower
// (ZIRC-noSUBI Cr .92 Fe 1.81 H .74 Nb 2.11 Ni 1.28 Sn 1e-4 V .24 Zr .61 at
// 1380-1395 K: LAVES_C14 moved from Ni2Zr to (Cr,Ni)2Zr came back, as fcc,
// absent, takes the Ni; the series then ran out through (Cr,Fe)2Nb, 1.8-2.0
// kJ above the bcc hydride beside fcc, LAVES_C14 at (Cr,Ni)2Zr and mu; at
// 1435 K and 1 bar that move, the last of its series, led up to metallic bcc
// beside the gas, 2.6 kJ above). The phase starts anew in that region, with
// an absent phase taking what it gives up (start_beside_candidate). Made at
// the first return, such a start leads elsewhere where the moves reach the
// lower state without it (the gas-region start of bcc at 1310-1370 K), so
// it is made last, once for each phase, as a series of its own: the start
// and one move after it (with more, the moves after a calculation that has
// wandered wander again: ZIRC_no_liq_mod2 Cr 1 Fe .1 H 1 Nb 3 Ni .5 O 2 Sn 3
// V .1 Zr .1 at 1442 K, over 100 more history entries to the same end); one
// that ends higher goes back to the settled state. Where the start would put
// another present phase a region apart from what it holds (across a gap of
// its own), the other present phases keep their compositions in it, where
// such a start holds (see start_beside_candidate).
bool start_beside_candidate_when_settled(int32_t ncomp, double g) {
    if (start_prepared || region_moves_suspended || NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE < 2) return false;
    const double tol = 1e-7 * std::max(1.0, std::fabs(g));
    for (size_t k = 0; k < static_cast<size_t>(ncame_back_moves); ++k) {
        const MoveBack& m = came_back_moves[k];
        const int32_t p = m.phase;
        if (p < 1 || p > MAX_SOLUTION_PHASES || candidate_start_made[static_cast<size_t>(p)] ||
            !(PHASE_AMOUNT(p) > 0.0) || std::fabs(m.g - g) > tol || !(m.phase_activity > 1.0) ||
            !sublattice_phase_listed_once(p) || !other_condensed_phase(p))
            continue;
        candidate_start_made[static_cast<size_t>(p)] = true;
        // The series keeps the settled state as its start.
        begin_series(p, g);
        if (!start_in_region_moved_to(p, ncomp, false, &m, true)) {
            moves.pending = false;
            continue;
        }
        start_prepared = true;
        moves.exchanged = true;
        region_moves = kMaxRegionMoves - 2;
        select_move(p, g, false);
        return true;
    }
    return false;
}

// Whether present phase p's search result holds an element that p holds
// little of (per mole, under a tenth of what the result holds) and that,
// among the present phases, the gas alone holds: moved there p takes up what
// the gas holds (a metal into its hydride beside hydrogen), and what it held
// on its old side is left to the other phases.
bool region_takes_up_gas(int32_t p) {
    // Beside the gas alone no other phase takes up what p held.
    if (NUM_GAS_CONSTITUENTS < 1 || p == 1 || !(PHASE_AMOUNT(1) > 0.0) || !(PHASE_AMOUNT(p) > 0.0) ||
        NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE < 3)
        return false;
    constexpr double kNoneHeld = 1e-6, kLittleHeld = 0.1;
    for (int32_t j = 1; j <= NUM_ELEMENTS; ++j) {
        double region = 0.0, held = 0.0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            const double s = std::fabs(STOICHIOMETRY(i, j));
            region += MOLE_FRACTION(i) * s;
            held += std::max(SPECIES_AMOUNT(i), 0.0) * s;
        }
        if (!(region > kNoneHeld) || held > kLittleHeld * region * PHASE_AMOUNT(p)) continue;
        bool gas_alone = false;
        for (int32_t i = PHASE_FIRST(1); i <= PHASE_END(1) && !gas_alone; ++i)
            gas_alone = SPECIES_AMOUNT(i) > 0.0 && STOICHIOMETRY(i, j) != 0.0;
        for (int32_t k = 1; k <= NUM_ASSEMBLAGE && gas_alone; ++k) {
            const int32_t q = ASSEMBLAGE_LIST(k);
            if (q == 1 || q == p) continue;
            for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q) && gas_alone; ++i)
                gas_alone = !(SPECIES_AMOUNT(i) > kNoneHeld * PHASE_AMOUNT(q) && STOICHIOMETRY(i, j) != 0.0);
        }
        for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE && gas_alone; ++k)
            gas_alone = STOICHIOMETRY(PURE_ASSEMBLAGE_LIST(k), j) == 0.0;
        if (gas_alone) return true;
    }
    return false;
}

// Whether the gas-region start of p has been made from the state at G/RT g,
// or no more can be noted.
bool gas_start_tried(int32_t p, double g, double tol) {
    if (ngas_starts_tried >= static_cast<int32_t>(gas_starts_tried.size())) return true;
    for (size_t k = 0; k < static_cast<size_t>(ngas_starts_tried); ++k)
        if (gas_starts_tried[k].phase == p && std::fabs(gas_starts_tried[k].g - g) <= tol) return true;
    return false;
}

// Whether the gas-region start of p made from the state at G/RT g led lower
// than that state.
bool gas_start_led_lower(int32_t p, double g, double tol) {
    for (size_t k = 0; k < static_cast<size_t>(ngas_starts_tried); ++k) {
        const auto& t = gas_starts_tried[k];
        if (t.phase == p && t.led_lower && std::fabs(t.g - g) <= tol) return true;
    }
    return false;
}

// The gas-region start led no lower than the state it was made from: true
// when that state has been put back (the loop resumes from it).
bool gas_start_ended_higher(double g, double tol) {
    const bool judged = gas_region_start.under_way;
    gas_region_start.under_way = false;
    if (judged && moves.pending && g < gas_region_start.from.g - tol && ngas_starts_tried > 0)
        gas_starts_tried[static_cast<size_t>(ngas_starts_tried - 1)].led_lower = true;
    if (!judged || !moves.pending || g < gas_region_start.from.g - tol) return false;
    // The state comes back with the compositions the searches had left
    // there, and the phase moves alone as it would have without the start.
    auto& start = gas_region_start;
    start.from.put_back(true);
    CALCULATION_STATE = std::min(CALCULATION_STATE, start.history);
    rewind_namesake_exchanges(start.namesake_exchanges);
    start_prepared = false;
    region_moves = start.region_moves;
    moves.repeats = start.repeats;
    moves.nleft = start.nleft;
    nmoved_from = start.nmoved_from;
    moves.exchanged = start.exchanged;
    select_move(start.phase, start.from.g, start.repeat);
    return true;
}

// A mixture of one lattice alone whose fractions the system's amounts fix
// (the contents of its constituents independent), with no other phase or
// compound that could form beside it: it holds the only state the system
// has, and a search of it for another region can lead nowhere (WAuArO-1 at
// 1455 K: one gas-like mixture of four elements, the search a third of the
// call's work).
bool only_possible_state(int32_t p) {
    if (!(MODEL_CODE(p).begins_with(" RKMP") || MODEL_CODE(p).begins_with(" QKTO")) || PHASE_COPY_COUNT(p) > 0 ||
        (PHASE_FLAGS(p, 4) & 1) || PHASE_LAST_BASIC(p) != PHASE_END(p) || PHASE_LAST(p) != PHASE_END(p))
        return false;
    for (int32_t q = FIRST_PHASE_INDEX; q <= NUM_SOLUTION_PHASES; ++q)
        if (q != p && PHASE_CALC_STATUS(q) != 0) return false;
    for (int32_t k = FIRST_PURE_SPECIES; k >= 1 && k <= NUM_SPECIES; ++k)
        if (SPECIES_CALC_STATUS(SORT_INDEX(k)) > 1) return false;
    // Rank of the constituents' contents: each must add one.
    constexpr int32_t kMaxFixed = 16;
    const int32_t n = PHASE_END(p) - PHASE_FIRST(p) + 1, m = NUM_MINIMISER_COMPONENTS;
    if (n > kMaxFixed || n > m || m > MAX_COMPONENTS) return false;
    std::array<std::array<double, MAX_COMPONENTS>, kMaxFixed> a;
    for (int32_t r = 0; r < n; ++r)
        for (int32_t j = 0; j < m; ++j) a[r][j] = MINIMISER_STOICHIOMETRY(PHASE_FIRST(p) + r, j + 1);
    for (int32_t r = 0; r < n; ++r) {
        // Pivot of row r: its largest entry, eliminated from the rows below.
        int32_t c = 0;
        for (int32_t j = 1; j < m; ++j)
            if (std::fabs(a[r][j]) > std::fabs(a[r][c])) c = j;
        if (!(std::fabs(a[r][c]) > 1e-9)) return false;
        for (int32_t s = r + 1; s < n; ++s) {
            const double f = a[s][c] / a[r][c];
            if (f != 0.0)
                for (int32_t j = 0; j < m; ++j) a[s][j] -= f * a[r][j];
        }
    }
    return true;
}

// Outside a series of moves, every present solution phase a plain ideal
// mixture with no copy or namesake: the G of each is convex in its
// fractions, so no search finds one in another region and no move can lead
// lower (CO at 1600 K: the gas beside graphite, the searches and the moves'
// bookkeeping one and a half percent of the call).
bool no_second_region() {
    if (moves.pending || NUM_ASSEMBLAGE < 1) return false;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (!plain_ideal_mixture(p) || PHASE_COPY_COUNT(p) != 0 || unlike_namesake(p, 1) != 0 ||
            unlike_namesake(p, 2) != 0)
            return false;
    }
    return true;
}

// Whether p, alone in the assemblage, has a partner left to join beside it
// (as a lone phase's move takes one).
bool lone_partner_open(int32_t p) {
    return NUM_ASSEMBLAGE == 1 && NUM_PURE_ASSEMBLAGE == 0 && ASSEMBLAGE_LIST(1) == p &&
           moves.npartners < kMaxRegionMoves && lone_phase_partner(p, moves.partners.data(), moves.npartners) != 0;
}

// The stability test's last word: true when a phase is to join (STEP_SELECTED
// set). A present phase listed once that is supersaturated at another
// composition joins again there, its search results holding it; a present
// phase listed again under its name starts a new assemblage (above). When a
// series of such moves ends at a higher G than the lowest assemblage it
// reached or started from, the amounts of that one come back (when it is the
// start of a series of one-phase moves, the first phase moved joins again at
// its fractions; otherwise with the compositions every phase then held) and
// no further move is made.
bool move_to_other_region(int32_t ncomp) {
    const double g = moves.pending ? assemblage_gibbs() : 0.0;
    hand_over.from = 0;
    note_wandered_move();
    // After a new start an assemblage counts as lower only by more than the
    // spread of converged results.
    const double tol = (moves.exchanged ? 1e-7 : 1e-9) * std::max(1.0, std::fabs(g));
    if (moves.pending) lowest_seen = std::min(lowest_seen, g);
    note_move_led_higher(g, tol);
    copy_start.under_way = false;
    // A stalled phase's new start, the only one of its series, that converged
    // level with the state it was made from has changed nothing: a liquid's
    // own new start, which a new start closes, stays open (FeMnCaS-1 Ca .5
    // Fe 2 Mn .5 S 1 at 382 K: alabandite's start came back to (Ca .5 Mn
    // .5)S beside bcc, and the liquid's matte, which takes the MnS from
    // CaS-rich alabandite 0.9 kJ lower, was then only moved to alone and came
    // back). The other moves a new start closes stay closed: reopened, they
    // took ZIRC_no_liq Cr .1 Fe .1 H .1 Nb .5 Ni 1 Sn 2 V .1 Zr 3 at 540 K
    // from 0.5 to 4 s, to the same end.
    if (moves.stalled_start_under_way) {
        moves.stalled_start_under_way = false;
        if (moves.pending && moves.only_start && moves.exchanged && std::fabs(g - moves.before_stalled.g) <= tol)
            moves.stalled_start_level = true;
    }
    if (mixture_move_ended_higher(g, tol)) return true;
    if (back_retry.state == 1 && moves.pending) {
        // The retry led no lower: the state it was made from comes back, with
        // the loop's record, and the moves go on from there as before.
        back_retry.state = 0;
        if (!(g < back_retry.from.g - tol)) {
            back_retry.state = 2;
            back_retry.from.put_back(true);
            resume_from_state_put_back(back_retry.history, back_retry.namesake_exchanges, moves.last, true);
            return true;
        }
    } else if (back_retry.state == 2 && moves.pending) {
        back_retry.state = 0;
        trace_beyond_bound = back_retry.trace_beyond_bound;
    }
    back_retry.state = 0;
    if (last_move_ended_higher(g, tol)) return true;
    if (ionic_start_ended_higher(g, tol)) return true;
    if (mixture_start_ended_higher(g, tol)) return true;
    if (gas_start_ended_higher(g, tol)) return true;
    if (moves.pending && g < moves.best_g() - tol) {
        moves.best.take(g);
        moves.best_is_start = false;
        if (moves.target_phase != 0 && g < moves.target_from_g - tol) {
            const int32_t p = moves.target_phase;
            const auto n = static_cast<size_t>(PHASE_END(p) - PHASE_FIRST(p) + 1);
            moves.lowering_phase = p;
            std::copy_n(moves.target_from.begin(), n, moves.lowering_from.begin());
            std::copy_n(moves.target_x.begin(), n, moves.lowering_x.begin());
        }
    }
    // Back at the state the last move left, or at another the series left.
    bool left_before = false;
    for (size_t k = 0; moves.pending && k < static_cast<size_t>(moves.nleft) && !left_before; ++k)
        left_before = std::fabs(g - moves.left_g[k]) <= tol;
    left_before = left_before || std::fabs(g - moves.last_g) <= tol;
    if (moves.pending && last_move_counted && left_before && region_moves_given_back < kMaxRegionMoves &&
        region_moves > 0) {
        ++region_moves_given_back;
        --region_moves;
    }
    last_move_counted = false;
    // A solution phase alone can lie inside a gap of its own, where its
    // other side beside a phase that takes up what it gives up there is
    // lower (ZIRC-test64 Fe 2.04 Nb .39 Ni .15 O .91 Sn 2.43 Zr .97 at
    // 1140-1200 K: bcc alone, 3.2-6.8 kJ above O-poor bcc beside gas): it is
    // searched and moved as a phase beside others is, unless it holds the
    // only state the system has or no present phase has a second region.
    if (region_moves < kMaxRegionMoves && !no_second_region() &&
        (NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE > 1 ||
         (NUM_ASSEMBLAGE == 1 && !only_possible_state(ASSEMBLAGE_LIST(1))))) {
        const double g0 = moves.pending ? 0.0 : assemblage_gibbs();
        const double g_here = moves.pending ? g : g0;
        const bool continuing = moves.pending;
        const int32_t stalled = moves.pending && g >= moves.last_g - tol ? moves.last : 0;
        // The start of a move re-establishes the absent constituents of the
        // other present phases at the fractions the present potentials call
        // for; inside a gap of such a phase that fraction can lie in its
        // other region and hold more than the system has (WAuArNeO-2: 4.75
        // mol Ar in Quaternary of 0.3 mol Ar), and the iteration from that
        // start can come back to the state the move left. Such a one-phase
        // move is made once more, the absent constituents held as traces.
        const bool retry = stalled != 0 && trace_beyond_bound && !moves.retried && !moves.exchanged &&
                           NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE > 1 && present_phase_found_again(stalled, ncomp);
        // A quadruplet liquid beside a compound whose move by a new start
        // came back to the state it left moves to that region alone (the new
        // start can hold a phase that only closes the balance, whose
        // draining can take the path elsewhere).
        const bool alone = !retry && stalled != 0 && NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE > 1 &&
                           liquid_beside_compound(stalled) && retry_liquid_region_alone(stalled, ncomp);
        if (!retry && !alone && retry_move_with_traces(stalled, g_here, tol)) return true;
        // ZIRC-noSUBI Cr 3 Fe .5 H 3 Nb 3 Ni .5 O 3 Sn 1 Zr 3 at 1740-1800 K:
        // from the state the first move reached, bcc (out of its hydride) and
        // the liquid moved in turn, each coming back, until the moves ran
        // out; LAVES_C14's move to (Cr,Ni)2Zr, never tried, is 7.7-49 kJ lower.
        note_move_back(stalled, g_here, tol);
        if (stalled != 0 && !moves.exchanged && !moves.moved_back(stalled) && moves.ncame_back < kMaxRegionMoves)
            moves.came_back[static_cast<size_t>(moves.ncame_back++)] = stalled;
        const bool own_start = !retry && !alone && start_mixture_after_move_back(stalled, g_here, tol, ncomp);
        const bool second_ionic = ionic_start.made && ionic_start.ended_higher && !ionic_start.second_made;
        // The new starts of the series so far were all made from a state of
        // one phase alone (a partner joining the lone liquid, the liquid
        // anew in its region): they leave the liquid's own new start open
        // once it stands beside another phase, where its move alone comes
        // back as what it gives up there has no phase to go to (FeMnCaS-2
        // Ca 1.6 Fe 1.61 Mn 1.23 S 2.58 at 1957 K: the lone liquid's
        // partner starts led to its matte beside bcc, and its moves alone to
        // the metallic side came back until they ran out, 2.7 kJ above the
        // metallic liquid beside alabandite).
        const bool liquid_start_after_lone_starts =
            moves.exchanged && !moves.started_beside && NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE > 1;
        const bool ionic_start_open =
            !retry && !alone && !start_prepared &&
            (!moves.exchanged || moves.stalled_start_level || liquid_start_after_lone_starts) &&
            (!ionic_start.made || second_ionic);
        int32_t p = retry || alone || own_start ? stalled : present_phase_elsewhere(ncomp, stalled, g_here, ionic_start_open);
        // The phase whose move alone just lowered G, found elsewhere again at
        // once: moved again, it can lead back up to the state it left, and the
        // moves run out before the other phases are searched (ZIRC-noSUBI Cr 1
        // Fe 1 H .5 Nb 3 Ni 1 Sn 2 V .5 Zr .1 at 1470-1510 K: bcc moved to its
        // hydride went back to gas beside metallic bcc, while LAVES_C14, held
        // as (Cr,Fe)2Nb, had its Ni2Zr region at ln a 1.36; 3.8-4.4 kJ high).
        // The other present sublattice phases are searched inside first.
        if (p != 0 && !retry && !alone && stalled == 0 && continuing && p == moves.last && p == moves.target_phase &&
            g_here < moves.target_from_g - tol) {
            if (const int32_t q = other_phase_inside_before_way_back(ncomp, p, g_here); q != 0) p = q;
        }
        if (p != 0 && !retry && !alone && !own_start) back_to_region_moved_to(p, ncomp);
        if (retry) {
            moves.retried = true;
            hold_absent_constituents_as_traces();
        }
        // A phase listed once found again on the side of a gap inside it
        // where an end member lies below the present potentials, after its
        // one-phase move there came back and another phase's move came back
        // too: moved alone once more it comes back again, and the two in
        // turn use up the series (ZIRC-noSUBI H .5 Nb 4 Ni 2 O 1.7 Sn 4 V 4
        // Zr 1.7 at 2130-2200 K: metallic bcc beside gas, 115-133 kJ above
        // the bcc hydride). The assemblage starts anew with it there (see
        // below) where a start holds it.
        if (p != 0 && stalled != 0 && p != stalled && !retry && !alone && !moves.exchanged && moves.moved_back(p) &&
            phase_to_start_anew(p, ncomp) && (start_from_exchange(p, ncomp) || start_between_regions(p))) {
            start_prepared = true;
            moves.exchanged = true;
        }
        // An ionic liquid listed once whose move alone to another region of
        // its own came straight back: what it held on its old side has no
        // phase to go to while the others keep their compositions (FeMnCaS-2
        // Ca .5 Fe .5 Mn 3 S 3 at 1560-1700 K: a metallic liquid beside
        // alabandite, up to 2.9 kJ above the matte beside alabandite and hcp).
        // The assemblage starts anew from the phases at fixed compositions
        // that meet the mass balance at the lowest G, with the liquid in its
        // new region; once in a series (see ionic_start_ended_higher). Where
        // that start ended higher, the liquid can have a second region apart
        // from it, found from a start led by one constituent: the assemblage
        // starts anew once more with the liquid there (FeMnCaS-2 Ca 3 Fe .1
        // Mn 1 S 3 at 2850-2860 K: the liquid inside its gap beside gas, its
        // matte side with Ca metal 0.4 RT above, its Ca-rich side beside
        // alabandite 1.26 kJ below).
        if (p != 0 && p == stalled && ionic_start_open && inner_state_phase(p)) {
            ionic_start.from.take(g_here);
            bool placed = true;
            if (second_ionic) {
                ionic_start.second_made = true;
                placed = ionic_region_apart(p, ncomp, ionic_start.region.data());
            } else {
                for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
                    ionic_start.region[static_cast<size_t>(i - PHASE_FIRST(p))] = MOLE_FRACTION(i);
            }
            if (placed && start_from_exchange(p, ncomp)) note_start_made(ionic_start, p);
        } else if (p != 0 && p == ionic_start.phase && stalled == 0 && continuing && !retry && !alone && !own_start &&
                   !start_prepared && ionic_start.made && !ionic_start.ended_higher && !ionic_start.onward_made &&
                   inner_state_phase(p) && g_here < ionic_start.from.g - tol && g_here <= moves.best_g() + tol) {
            // The liquid's new start led down to the lowest state of the
            // series, where it is supersaturated in yet another region of its
            // own: moved there alone, what it holds now has no phase to go
            // to, and the moves wander back up to the states the series left
            // (FeMnCaS-2 Ca .29 Mn .13 S 1.21 at 2868-2902 K: the start put
            // the matte beside Ca metal; moved alone to its Ca-rich side it
            // led back to the mixed liquid beside gas, and the moves ran out
            // 205 J above the Ca-rich liquid beside alabandite). It starts
            // anew once more, from there, with the liquid in that region;
            // where that ends higher, the state comes back as after the
            // first start.
            ionic_start.onward_made = true;
            ionic_start.from.take(g_here);
            if (start_from_exchange(p, ncomp)) {
                note_start_made(ionic_start, p);
                ionic_start.onward_under_way = true;
            }
        }
        if (p != 0 && !start_prepared && region_trade_partner() != 0 && start_with_trade(p)) {
            hold_absent_constituents_as_traces();
            start_prepared = true;
            moves.exchanged = true;
        }
        if (p == 0) p = present_instances_elsewhere(ncomp);
        if (p != 0 && !moves.pending) begin_series(p, g0);
        // A quadruplet liquid beside a compound it can hold, found in another
        // region: moved there alone it can leave what its region held to no
        // phase, so the assemblage starts anew from the phases at fixed
        // compositions that meet the mass balance at the lowest G, with the
        // liquid in the new region, where there is such a start. Without
        // one it moves alone, unless it is alone or the moves have come back
        // to a state they left (the liquid then has a second region that
        // lies lower only beside the first). Alone, the compound nearest to
        // forming joins beside it (below), taking nearly all it can: with a
        // smaller share the liquid stays on its old side, where the compound
        // dissolves again (ClAlNa Cl 2.85 Al 2.5 Na 1.62 at 1700 K and 100
        // bar, reached from above: the liquid alone, 341 J above an Al-rich
        // liquid beside NaCl(s)).
        bool pushed_partner = false;
        if (alone) {
            note_liquid_region(p, ncomp, true);
        } else if (p != 0 && !start_prepared && liquid_beside_compound(p)) {
            bool back = false;
            for (size_t k = 0; continuing && k < static_cast<size_t>(moves.nleft) && !back; ++k)
                back = std::fabs(moves.left_g[k] - g_here) <= tol;
            if (start_in_liquid_region(p, ncomp)) {
                note_liquid_region(p, ncomp, false);
                start_prepared = true;
                moves.exchanged = true;
            } else if (!back && NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE == 1 && lone_partner_open(p)) {
                pushed_partner = true;
            } else if (back || NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE == 1) {
                restore_phase_elsewhere(p);
                if (!continuing) moves.pending = false;
                p = 0;
            } else {
                note_liquid_region(p, ncomp, true);
            }
        }
        // A phase alone found at another overall composition cannot move
        // there: the candidate nearest to forming joins beside it instead,
        // from a start where the phase has given up part of its contents to
        // it (or, where it cannot, as a candidate joins).
        if (p != 0 && !start_prepared && NUM_ASSEMBLAGE == 1 && NUM_PURE_ASSEMBLAGE == 0 && ASSEMBLAGE_LIST(1) == p &&
            moves.npartners < kMaxRegionMoves) {
            // The partner drained away from its start: where it stood at
            // nearly the lone phase's own composition, p gave up a share of
            // what it holds without moving at all. The assemblage starts anew
            // from p in the region found and the candidates at their search
            // compositions that meet the mass balance at the lowest G, once
            // in a series (ZrH-Dupin Zr .64 H .36 at 1950 K and 100 bar: bcc
            // alone inside a gap of its own, 1.4 kJ above H-rich bcc beside
            // Zr-rich ZRH2_DELTA, whose search composition lay next to the
            // lone bcc's).
            const bool drained = stalled != 0 && moves.npartners > 0 &&
                                 stalled == moves.partners[static_cast<size_t>(moves.npartners - 1)];
            if (drained && !moves.lone_exchange_made) {
                moves.lone_exchange_made = true;
                if (start_from_exchange(p, ncomp)) {
                    start_prepared = true;
                    moves.exchanged = true;
                }
            }
            const int32_t q = start_prepared ? 0 : lone_phase_partner(p, moves.partners.data(), moves.npartners);
            if (q != 0) {
                restore_phase_elsewhere(p);
                moves.partners[static_cast<size_t>(moves.npartners++)] = q;
                if (pushed_partner ? start_with_partner(p, q, kPushedPartnerShare) : start_with_partner(p, q)) {
                    start_prepared = true;
                    moves.exchanged = true;
                }
                p = q;
            } else if (!start_prepared && drained && !moves.partner_pushed) {
                // The partner drained away from its start, where p, having
                // given up half of what it can, kept to its old side of a gap
                // inside it: the partner starts once more with nearly all it
                // can take, p pushed across its gap (ZIRC-test64 Fe 2.04 Nb .39
                // Ni .15 O .91 Sn 2.43 Zr .97 at 1110 K: bcc alone, 1.5 kJ
                // above O-poor bcc beside a gas of Zr and Nb oxides).
                moves.partner_pushed = true;
                restore_phase_elsewhere(p);
                if (start_with_partner(p, stalled, kPushedPartnerShare)) {
                    start_prepared = true;
                    moves.exchanged = true;
                }
                p = stalled;
            }
        }
        // A plain mixture beside other phases whose move alone to another
        // region of its own came back, after its new start there led no
        // lower: what it holds on its old side has no phase to go to while
        // it moves, and the absent phase that takes the region it moves to
        // lies just below saturation, so no search brings it in. The
        // candidate nearest to forming joins beside it, once in a series,
        // from a start where the mixture gives up part of its contents to
        // it (ZIRC-noSUBI Cr .75 Fe 2.08 H .06 Ni 2.86 Sn 2.61 Zr 2.09 at
        // 1800 K: the liquid held Fe and Sn together beside LAVES_C14, its
        // Fe-rich side at ln a 0.06; Fe-Cr bcc at activity 0.986 beside an
        // Sn-rich liquid is 339 J lower).
        if (p != 0 && p == stalled && !start_prepared && !retry && !alone && !own_start && moves.npartners == 0 &&
            mixture_start.made && NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE > 1 &&
            (MODEL_CODE(p).begins_with(" RKMP") || MODEL_CODE(p).begins_with(" QKTO")) && !inner_state_phase(p) &&
            !liquid_beside_compound(p)) {
            const int32_t q = lone_phase_partner(p, moves.partners.data(), moves.npartners);
            // The start changes only amounts; the mixture's fractions go
            // back to the ones it holds once it is made.
            if (q != 0 && q <= NUM_SOLUTION_PHASES && start_with_partner(p, q)) {
                moves.partners[static_cast<size_t>(moves.npartners++)] = q;
                restore_phase_elsewhere(p);
                start_prepared = true;
                moves.exchanged = true;
                p = q;
            }
        }
        if (p == 0) {
            // Back at a state a move after a new start already left: the
            // moves have traded the places of namesakes; others are sought.
            bool back = false;
            for (size_t k = 0; moves.pending && moves.exchanged && k < static_cast<size_t>(moves.nleft) && !back; ++k)
                back = std::fabs(moves.left_g[k] - g_here) <= tol;
            avoid_namesake_regions(back);
            p = exchange_present_copy(ncomp, g0);
            avoid_namesake_regions(false);
        }
        if (p == 0) p = exchange_present_namesakes(g_here);
        // A phase listed once, moved alone to the side of a gap inside it
        // where an end member lies below the present potentials, that came
        // straight back: what it held on its old side has nowhere else to go
        // while the other phases keep their regions (FeMnCaS-1 Ca .3 Fe 2
        // Mn 2 S 1 at 300-430 K: alabandite moved to CaS returns to
        // (Ca .3 Mn .7)S, as the MnS it gives up finds no matte; ZIRC-noSUBI
        // Cr 1 H 1.7 Nb 1 O 1.7 V 1 Zr 1.7 at 1900 K: metallic bcc beside
        // gas, 287 kJ above the bcc hydride). The
        // assemblage starts anew from the phases at fixed compositions that
        // meet the mass balance at the lowest G, with the phase on its new
        // side; the moves that follow bring in the other regions. Last, as the
        // moves above may lower G without it.
        // Such a start is not made again from a state where one of the same
        // phase led no lower (see the end of a series), nor repeated from the
        // state it came back to: the repeats came back there too, each after
        // a longer detour (FeMnCaS-2 Ca .5 Fe 4 Mn 4 S 2 at 750 K: four
        // repeats, thirteen times the time of the call).
        // A phase whose move inside it came back from this very state (its
        // searches are not made again here) is taken as stalled too: moved
        // there again it would come back again (ZIRC_no_liq_mod2 Cr 1 Fe .1
        // H 3 Nb 3 Ni .5 O 3 Sn 1 V 3 Zr 2 at 1888.9 K: bcc beside gas, 452
        // kJ above the new start of bcc in its other region).
        const int32_t anew = stalled != 0 || retry || alone ? stalled : phase_held_back_inside();
        const bool failed_here = (anew != 0 && anew == failed_stalled_phase &&
                                  std::fabs(g_here - failed_stalled_g) <= tol) ||
                                 (moves.stalled_start && anew == moves.stalled_phase &&
                                  std::fabs(g_here - moves.before_stalled.g) <= tol);
        const bool first_stalled = p == 0 && anew != 0 && !moves.stalled_start;
        if (first_stalled && !failed_here) moves.before_stalled.take(g_here);
        // The first new start of a stalled phase in a series: where it leads no
        // lower, the series goes back to the state it was made from.
        const auto begin_stalled_start = [&](int32_t q) {
            moves.stalled_start = true;
            moves.stalled_start_under_way = true;
            moves.stalled_phase = q;
            moves.only_start = !moves.exchanged;
            moves.best_before_stalled = moves.best_g();
            moves.stalled_history = CALCULATION_STATE;
            moves.stalled_exchanges = namesake_exchange_count();
        };
        // A stalled sublattice phase listed once, supersaturated in a region
        // just off the one it holds (a narrow gap inside it): the deeper
        // regions the searches take lie far off, where a move alone comes back
        // as what the phase gives up there has no phase to go to, and a new
        // start there can lead higher. The near region gives up little, and a
        // new start there lets a candidate take that up: it is made first,
        // once in a calculation, as the stalled phase's new start (ZIRC_no_liq
        // Cr 3 Fe .5 H .1 Nb .1 Ni 3 O 3 Zr 3 at 750-850 K: LAVES_C14 held as
        // (Ni,Cr)2(Zr,Cr), moved to (Cr,Ni)2Zr and (Cr,Fe)2Nb and started anew
        // at the latter, each ending no lower, while Ni2(Zr,Cr) beside a
        // little LAVES_C15 taking the Zr it gives up lies 0.6-1.9 kJ lower).
        // Without another condensed phase nothing takes that up, and the
        // searches from every constituent are spared.
        if (p == 0 && !failed_here && first_stalled && !nearest_start_made && !start_prepared &&
            other_condensed_phase(anew) && nearest_region_apart(anew, ncomp)) {
            nearest_start_made = true;
            if (start_from_exchange(anew, ncomp, false, true)) {
                p = anew;
                begin_stalled_start(p);
                start_prepared = true;
                moves.exchanged = true;
            } else {
                restore_phase_elsewhere(anew);
            }
        }
        // A phase whose gas-region start from this state led lower, and whose
        // move from there came back here, starts anew here no more: such a
        // start only takes a longer way round to where the first one led
        // (ZIRC_no_liq_mod2 Cr 1 Fe .1 H 1 Nb 3 Ni .5 O 2 Sn 3 V .1 Zr .1 at
        // 1442 K: bcc's start came back 56 entries later, 0.00005 RT off, the
        // gas-region start was made again and led to the same lowest state,
        // and bcc's move from there wandered to the bound of the series).
        if (p == 0 && !failed_here && !gas_start_led_lower(anew, g_here, tol) &&
            (p = stalled_phase_elsewhere(ncomp, anew)) != 0) {
            // Where no start holds the region found, the phase may have
            // another across its gap that one does (FeMnCaS-2 Ca .5 Fe .1 Mn
            // .5 S 3 at 510-590 K: alabandite held at (Ca .57 Mn .43)S, its
            // MnS side leaving the Ca to no phase; CaS-rich alabandite beside
            // the liquid is up to 0.5 kJ lower).
            bool started = start_from_exchange(p, ncomp);
            if (!started && !region_apart_tried) {
                region_apart_tried = true;
                // Where no other phase holds what p gives up there, a start
                // is made only where it lies below the present state, and
                // only from the lowest state the series has reached: from
                // above it the series goes back there anyway, and the start
                // only leads back after a detour (FeMnCaS-1 Ca .5 Fe .1 Mn .5
                // S 2-3 at 300-370 K).
                bool lower_only = false;
                started = stalled_region_apart(p, ncomp, lower_only) &&
                          (!lower_only || !continuing || g_here <= moves.best_g() + kStallAboveLowest * amounts_scale()) &&
                          start_from_exchange(p, ncomp, lower_only);
            }
            if (started) {
                if (first_stalled) begin_stalled_start(p);
                start_prepared = true;
                moves.exchanged = true;
            } else {
                restore_phase_elsewhere(p);
                p = 0;
            }
        }
        if (p == 0 && stalled != 0 && start_beside_candidate_after_move_back(ncomp, stalled, g_here, tol)) return true;
        if (p == 0 && (p = last_region_move(ncomp, stalled, g_here, tol)) != 0 && !moves.pending) begin_series(p, g0);
        if (p == 0 && stalled != 0 && start_after_move_back(ncomp, stalled, g_here, tol, true)) return true;
        // Last, a liquid whose namesake of other data is absent: that
        // namesake cannot form this liquid's other region (FeMnCaS-1 Ca .1 Fe
        // 2 Mn 3 S .1 at 2240 K: the second liquid held alone as metal, 1.3
        // kJ above it beside its matte).
        if (p == 0 && (p = liquid_elsewhere_beside_absent_namesake(ncomp, stalled)) != 0 && !moves.pending)
            begin_series(p, g0);
        // A sublattice phase listed once beside the gas alone, no other
        // condensed phase in the system, whose moves to the regions found
        // inside it came back: those regions lie far from what it must hold
        // beside the gas, while a state where it holds more of what the gas
        // holds can lie lower without being a region of its own (ZIRC-test64
        // Fe .49 H .2 Nb .23 Ni .71 O 1.24 Sn 2.89 V .76 Zr 1.33 at 1340-1360
        // K: bcc beside a gas of Zr and Nb oxides, moved to its Nb-O and Fe-V
        // regions and back, up to 1.7 kJ above O-rich bcc beside hydrogen).
        // The assemblage starts anew, once in a calculation, with the phase
        // holding most of the gas's content; a series that leads no lower
        // goes back to where it started.
        if (p == 0 && anew != 0 && !gas_uptake_made && !start_prepared && !other_condensed_phase(anew) &&
            sublattice_phase_listed_once(anew) && start_taking_up_gas(anew, false)) {
            gas_uptake_made = true;
            if (!moves.pending) begin_series(anew, g0);
            if (start_taking_up_gas(anew)) {
                p = anew;
                start_prepared = true;
                moves.exchanged = true;
            } else if (!continuing) {
                moves.pending = false;
            }
        }
        // Last, where nothing else moves: a present phase found in another
        // region of its own that no start at fixed compositions holds (the
        // other phases have to move for that region to take its share),
        // while its namesake of other data, absent, stands at what the
        // phase holds about as low as it: the namesake takes the phase's
        // amounts and the phase joins at the region found, once in a series
        // (FeMnCaS-1 Ca 2.77 Fe 2.19 Mn .29 S 7.12 at 820-1180 K: the second
        // liquid on the FeS-rich side, its Fe-Mn matte at activity 1.2-1.3,
        // the first liquid at 0.998-1 there; the two liquids beside
        // alabandite are up to 140 J lower).
        if (p == 0 && !retry && !alone && !own_start && !start_prepared &&
            (p = hand_over_to_absent_namesake(ncomp)) != 0) {
            if (!moves.pending) begin_series(p, g0);
            absent_joined = p;
        }
        if (p != 0 && !retry && !alone && !own_start && !start_prepared &&
            move_made_here_before(p, g_here, tol, continuing)) {
            take_back_hand_over(p);
            restore_phase_elsewhere(p);
            p = 0;
            // A series begun for the move is not under way.
            if (!continuing) moves.pending = false;
        }
        // A phase that moves, in a series under way, to take up what the gas
        // holds leaves what it held on its old side to phases that may be
        // absent: the assemblage starts anew from the phases at fixed
        // compositions that meet the mass balance at the lowest G, with p in
        // its new region, where such a start holds it; a start that leads no
        // lower is given back (gas_start_ended_higher). (ZIRC-noSUBI Cr .92 Fe
        // 1.81 H .74 Nb 2.11 Ni 1.28 Sn 1e-4 V .24 Zr .61 at 1340 K and 100
        // bar: metallic bcc beside hydrogen moved alone into its hydride and
        // the moves wandered back up, while the hydride beside fcc, which
        // takes the metal, lies 850 J below where the call ended. Made from
        // the first state of a series too, such starts led elsewhere: 518 J
        // high at Cr .38 Fe 1.15 H 2.5 Nb 2 Ni .15 Sn 1.2 Zr 1.34, 1930 K.)
        if (p != 0 && continuing && !retry && !alone && !own_start && !start_prepared && region_takes_up_gas(p) &&
            !gas_start_tried(p, g_here, tol)) {
            gas_starts_tried[static_cast<size_t>(ngas_starts_tried++)] = StartTried{p, g_here};
            auto& start = gas_region_start;
            start.from.take(g_here);
            start.region_moves = region_moves;
            start.repeats = moves.repeats;
            start.nleft = moves.nleft;
            start.nmoved_from = nmoved_from;
            start.exchanged = moves.exchanged;
            start.repeat = moves.exchanged && p == moves.last && std::fabs(g_here - moves.last_g) <= tol &&
                           moves.repeats < kMaxRegionMoves;
            if (start_from_exchange(p, ncomp)) note_start_made(start, p);
        }
        if (p != 0) {
            const bool repeat = continuing && moves.exchanged && p == moves.last &&
                                std::fabs(g_here - moves.last_g) <= tol && moves.repeats < kMaxRegionMoves;
            select_move(p, g_here, repeat);
            return true;
        }
    }
    // Back at the lowest state of a series that ended higher: the moves ran
    // out before the end-of-series last move was made from there, and the
    // other phases may hold a region below the bar of the moves (ZIRC_no_liq
    // Cr 2 Fe .5 H .1 Nb 1 Ni 3 V 2 Zr 1 at 1850-2625 K: bcc moved to its
    // hydride ended higher and the series went back to its start, while
    // LAVES_C14's (Cr,Ni)2Zr region at activity 1.5, never searched there,
    // lies 0.19-14 kJ lower; ZIRC-noSUBI Cr .1 H .1 Nb 3 Ni 1 O .5 Sn 2 Zr 3
    // at 2100-2270 K: bcc went to its hydride and back to metal in turn
    // until the moves ran out, the series going back to the hydride, while
    // LAVES_C14's (Cr,Ni)2Zr region at activity 1.9 lies 1.7 kJ lower). The
    // last move is made once; the phase whose move from this state came
    // back is searched only for another region (see most_supersaturated_inside).
    // The state gone back to can first settle above that level (its amounts
    // converge anew): the last move then waits for the test that reaches it
    // (ZIRC_no_liq_mod2 Cr 2 H .1 Nb 2 Ni 3 O 3 Sn .1 V 3 Zr 2 at 1900 K:
    // first 6 J above, so LAVES_C14's Ni-rich region at activity 1.19 was
    // never searched; it lies 2.05 kJ lower).
    // The last move from the state gone back to, at G/RT g0 within `near`
    // of the level it was left at.
    const auto last_move_from_level = [&](double g0, double near) {
        if (!(std::fabs(g0 - series_left_g) <= near)) return false;
        last_move_after_series = false;
        const int32_t p = last_region_move(ncomp, 0, g0, near);
        if (p == 0) return false;
        begin_series(p, g0);
        moves.by_last_move = true;
        select_move(p, g0, false);
        return true;
    };
    bool wait_for_level = false;
    if (!moves.pending && last_move_after_series && !region_moves_suspended) {
        const double g0 = assemblage_gibbs();
        const double near = 1e-9 * std::max(1.0, std::fabs(g0));
        wait_for_level = g0 > series_left_g + near;
        if (last_move_from_level(g0, near)) return true;
    }
    last_move_after_series = wait_for_level;
    // Last of all, once: a liquid beside its absent namesake, searched in a
    // series only when no other phase was found, moves to a region of its own
    // (FeMnCaS-1 Ca .5 Fe 2 Mn .5 S 1 at 403 K: alabandite's moves used up
    // the series while the trace liquid's matte, 4.2 kJ lower beside CaS-rich
    // alabandite where pyrrhotite held the MnS, was never searched).
    if (!moves.pending && !liquid_last_move_made && !region_moves_suspended && !wait_for_level) {
        liquid_last_move_made = true;
        bool liquid = false;
        for (int32_t k = 1; k <= NUM_ASSEMBLAGE && !liquid; ++k) liquid = liquid_beside_absent_namesake(ASSEMBLAGE_LIST(k));
        const double g0 = liquid ? assemblage_gibbs() : 0.0;
        if (const int32_t p = liquid ? liquid_elsewhere_beside_absent_namesake(ncomp, 0) : 0; p != 0) {
            begin_series(p, g0);
            select_move(p, g0, false);
            return true;
        }
    }
    // Last, once: an ionic liquid whose instances are all present, in another
    // region of its own below the present potentials. Where the series ran
    // out on moves of other phases from the lowest state, and the end-of-series
    // move took one of those again, the liquid's new start there was made
    // only from a higher state (ZIRC_no_liq_mod2 Cr .5 Fe 1 H 1 Nb 1 Ni .5 O
    // 2 Sn .1 V 3 at 2880-3000 K: the Nb-O liquid beside fcc, 11.5 kJ above
    // the liquid that takes up Cr, Fe and Ni as well).
    if (!moves.pending && !copy_last_move_made && !region_moves_suspended) {
        copy_last_move_made = true;
        bool instances = false;
        for (int32_t k = 1; k <= NUM_ASSEMBLAGE && !instances; ++k)
            instances = ionic_instances_all_present(ASSEMBLAGE_LIST(k));
        if (instances) {
            const double g0 = assemblage_gibbs();
            if (const int32_t p = exchange_present_copy(ncomp, g0); p != 0) {
                select_move(p, g0, false);
                return true;
            }
        }
    }
    if (!moves.pending) {
        if (last_mixture_move_made(ncomp)) return true;
        // Still waiting, and nothing else moves: the state has settled. Its
        // level was first measured where the iteration stopped at a looser
        // tolerance, and it can settle a little above that for good
        // (ZIRC_no_liq_mod2 Cr 1 Fe .5 H 3 Nb .1 Ni 2 O 1 Sn .1 V .1 Zr 1 at
        // 2880-2920 K: 8e-7 RT above; the calculation ended there while
        // LAVES_C14's (Cr,Ni)2Zr region lies 1.0-1.7 kJ lower). Within the
        // spread of converged results it is that level.
        if (!wait_for_level)
            return ncame_back_moves > 0 && start_beside_candidate_when_settled(ncomp, assemblage_gibbs());
        const double g0 = assemblage_gibbs();
        return last_move_from_level(g0, 1e-7 * std::max(1.0, std::fabs(g0)));
    }
    if (start_after_last_move_back(ncomp, g, tol)) return true;
    moves.pending = false;
    // A new start of a stalled phase, the first of its series, that led no
    // lower than the state it left, level with the lowest reached before it:
    // the calculation goes back to that state as if it had not been made
    // (its converged amounts as they stood, no traces added), and
    // the moves go on from there (FeMnCaS-1 Ca .3 Fe 3 Mn 2 S 1.5 at 420 K:
    // a later move of alabandite, the liquid in its other instance, reaches
    // the lower state). The same start is not made again from that state.
    if (moves.stalled_start && moves.only_start && !(moves.best_g() < moves.best_before_stalled) &&
        moves.before_stalled.g <= moves.best_before_stalled + tol && g > moves.before_stalled.g - tol) {
        failed_stalled_phase = moves.stalled_phase;
        failed_stalled_g = moves.before_stalled.g;
        moves.before_stalled.put_back(true);
        resume_from_state_put_back(moves.stalled_history, moves.stalled_exchanges, moves.stalled_phase, false);
        return true;
    }
    // A series that started anew and lowered nothing goes back to its start
    // even where it ends level with it: the start had converged from the
    // first, the end only after the detours.
    const bool back = g > moves.best_g() + tol || (moves.exchanged && moves.best_is_start);
    // The moves ran out at the lowest state of the series: a phase whose
    // move came back, made again and again from there, can use them up while
    // another present phase holds a region below the bar of the moves
    // (ZIRC-noSUBI Cr 1 Nb 1 Ni 1 O 1 Sn 1 V 1 Zr 1 at 1860-1960 K: the
    // liquid moved eight times, each coming back, while LAVES_C14, held as
    // Ni2(Zr,Cr), stood at ln a 0.65-0.8 as (Cr,Ni)2Zr, 8.8 kJ lower). The
    // last move is made from there, as after a series that went back.
    if (!back && region_moves >= kMaxRegionMoves && !region_moves_suspended) {
        if (const int32_t p = last_region_move(ncomp, 0, g, tol); p != 0) {
            begin_series(p, g);
            moves.by_last_move = true;
            select_move(p, g, false);
            return true;
        }
    }
    if (!back) return last_mixture_move_made(ncomp) || start_beside_candidate_when_settled(ncomp, g);
    region_moves = kMaxRegionMoves;
    last_move_after_series = true;
    series_left_g = moves.best_g();
    if (!moves.best_is_start || moves.exchanged) {
        (moves.best_is_start ? moves.start : moves.best).put_back(true);
        // The loop's record goes back with the amounts. The assemblages the
        // moves passed through hold the patterns of the state gone back to
        // with their phases in other regions: counted as transitions seen,
        // they would read its own phases as a cycle. The namesake exchanges
        // the moves used up are the ones that settle which of two namesakes
        // holds its composition there.
        resume_from_state_put_back(moves.history, moves.namesake_exchanges, moves.first, true);
        return true;
    }
    // An absent instance that joined by the first move has nothing to go
    // back to: the series keeps where it ended.
    if (!(moves.start.phases[static_cast<size_t>(moves.first - 1)] > 0.0)) {
        last_move_after_series = false;
        return false;
    }
    moves.start.put_back(false);
    const int32_t p = moves.first;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        CONSTITUENT_ACTIVITY(i) = MOLE_FRACTION(i) = SPECIES_AMOUNT(i) / PHASE_AMOUNT(p);
    PHASE_ACTIVITY(p) = 1.0;
    STEP_CONTROL.STEP_SELECTED = p;
    return true;
}

constexpr double kLnLimit = 172.693881974553;  // |ln 1e-75|
constexpr double kNone = 1e75;
constexpr int32_t kSearchLimit = 9000;
// Guard over all restarts and re-insertions of one composition search; far
// above what the restart bookkeeping allows.
constexpr int32_t kMaxSearchIterations = 1000000;

bool aqueous(int32_t p) { return MODEL_CODE(p).at(5) == 'Z'; }

// What the composition searches of one stability test share.
struct SearchState {
    int32_t R = 0;        // phase whose potentials lowered the bounds most
    double m = kNone;     // lowest bound lowered so far
    int32_t control = 0;  // state of the step-length control
};

// Step A: true when every present constituent of the assemblage's solution
// phases changed by less than the tolerance in the last step.
bool step_converged() {
    const double tol = ITERATION_COUNT < 500 ? 1e-8 : ITERATION_COUNT < 3000 ? 1e-6 : 1e-4;
    for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s) {
        const int32_t p = ASSEMBLAGE_LIST(s);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            const double n = SPECIES_AMOUNT(i);
            if (n > 0.0 && std::fabs(SPECIES_ACTIVITY(i)) > n * tol) return false;
        }
    }
    return true;
}

// Exchanges minimiser components a and b, their potentials and bounds with them.
void exchange_components(int32_t a, int32_t b) {
    if (a == b) return;
    SWAP_REAL(ELEMENT_POTENTIAL(a), ELEMENT_POTENTIAL(b));
    SWAP_REAL(COMPONENT_POTENTIAL_BOUND(a), COMPONENT_POTENTIAL_BOUND(b));
    SWAP_COMPONENTS(a, b);
}

bool is_free(int32_t i) { return SORTED_ORDER(i) > 5; }

// Step C1.1: an instance that follows an earlier one of equal standing.
bool is_follower(int32_t p) {
    if (phase_instance(p, 4) <= 0) return false;
    const int32_t q2 = phase_instance(p, 2), q3 = phase_instance(p, 3);
    const int32_t s = PHASE_CALC_STATUS(p);
    const int32_t s2 = PHASE_CALC_STATUS(q2), s3 = PHASE_CALC_STATUS(q3);
    if (s >= 3 && s2 == 2 && s3 == 2) return false;
    return (q2 < p && s == s2) || (q3 < p && s == s3) || (s == 2 && (s2 == 3 || s3 == 3));
}

// Step C1.3: takes out the undetermined components that no free constituent
// contains; false when one is contained with one sign only. mw: working M.
bool settle_undetermined(int32_t C, int32_t& mw) {
    int32_t j = C + 1;
    while (j <= mw) {
        bool pos = false, neg = false;
        for (int32_t k = 1; k <= NUM_FREE_CONSTITUENTS; ++k) {
            const double a = MINIMISER_STOICHIOMETRY(FREE_CONSTITUENT_LIST(k), j);
            if (a > 0.0) pos = true;
            if (a < 0.0) neg = true;
        }
        if (!pos && !neg) {
            exchange_components(j, mw);
            --mw;
            j = C + 1;
        } else if (pos != neg) {
            return false;
        } else {
            ++j;
        }
    }
    return true;
}

// True when a free constituent of a solution phase other than p contains
// component j.
bool in_other_phase(int32_t p, int32_t j) {
    for (int32_t q = FIRST_PHASE_INDEX; q <= NUM_SOLUTION_PHASES; ++q) {
        if (q == p) continue;
        for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i) {
            if (is_free(i) && MINIMISER_STOICHIOMETRY(i, j) != 0.0) return true;
        }
    }
    return false;
}

// Step C1.4: rank of the free constituents over the undetermined components;
// L := C + rank. False when the components beyond the rank cannot be carried.
bool rank_components(int32_t p, int32_t C, int32_t F, int32_t mw, int32_t& L) {
    L = C;
    if (C >= mw) return true;
    const int32_t nrows = NUM_FREE_CONSTITUENTS, ncols = mw - C;
    for (int32_t r = 1; r <= nrows; ++r) {
        const int32_t i = FREE_CONSTITUENT_LIST(r);
        for (int32_t j = F; j <= mw; ++j) WORK_MATRIX(r, j - F + 1) = MINIMISER_STOICHIOMETRY(i, j);
    }
    L = C + COMPUTE_MATRIX_RANK(nrows, ncols);
    if (L >= mw) return true;
    bool carrier = false;
    for (int32_t k = 1; k <= NUM_FREE_CONSTITUENTS && !carrier; ++k) {
        const int32_t i = FREE_CONSTITUENT_LIST(k);
        carrier = true;
        for (int32_t j = L; j <= mw; ++j) {
            if (MINIMISER_STOICHIOMETRY(i, j) == 0.0) carrier = false;
        }
    }
    if (!carrier) return false;
    for (int32_t j = L; j <= mw; ++j) {
        if (in_other_phase(p, j)) continue;
        exchange_components(j, L);
        break;
    }
    return true;
}

// Step C1.5: start amounts of p's constituents in CONSTITUENT_ACTIVITY.
// Constituents that are not free start at 0: they take no part.
void start_amounts(int32_t p, bool copy_from_q2) {
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
    if (copy_from_q2) {
        const int32_t fq = PHASE_FIRST(phase_instance(p, 2));
        for (int32_t i = f; i <= e; ++i) CONSTITUENT_ACTIVITY(i) = CONSTITUENT_ACTIVITY(i - f + fq);
        return;
    }
    for (int32_t i = f; i <= e; ++i) CONSTITUENT_ACTIVITY(i) = 0.0;
    const bool z = aqueous(p);
    const bool solvent_free = z && is_free(f);
    double T = 0.0;
    for (int32_t k = 1; k <= NUM_FREE_CONSTITUENTS; ++k) T += ESTIMATED_AMOUNT(FREE_CONSTITUENT_LIST(k));
    double factor = 0.0;
    if (z) {
        if (solvent_free && ESTIMATED_AMOUNT(f) < T) T -= ESTIMATED_AMOUNT(f);
        if (T != 0.0) factor = 0.01 / T;
    } else if (T != 0.0) {
        factor = 1.0 / T;
    }
    for (int32_t k = 1; k <= NUM_FREE_CONSTITUENTS; ++k) {
        const int32_t i = FREE_CONSTITUENT_LIST(k);
        CONSTITUENT_ACTIVITY(i) = T == 0.0 ? 1e-68 : std::max(factor * ESTIMATED_AMOUNT(i), 1e-68);
    }
    if (solvent_free) CONSTITUENT_ACTIVITY(f) = 0.99;
}

enum class SearchEnd { success, failure };

// Steps C1.6 and C1.7: the composition of largest activity of candidate p at
// the potentials of components 1..C, the undetermined ones F..L solved with it.
SearchEnd composition_search(int32_t p, int32_t F, int32_t L, int32_t& control) {
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
    const bool instances = phase_instance(p, 4) > 0;
    auto& sc = STEP_CONTROL;
    RESTART_COUNT = 0;
    RESTART_POSITION = 0;
    DUPLICATE_TEST_FLAG = -1;
    int32_t total = 0;

restart:
    for (int32_t i = f; i <= e; ++i) {
        SPECIES_AMOUNT(i) = SPECIES_ACTIVITY(i) = CONSTITUENT_ACTIVITY(i);
        TRACE_INSERT_COUNT(i) = 0;
    }
    double h = 1.0, hf = 0.5;
    int32_t k = 0;
    bool reinserted = false;

    while (++total <= kMaxSearchIterations) {
        EVALUATE_PHASE_SPECIES(p);
        if (instances && RESTART_POSITION == RESTART_COUNT) {
            if (PHASE_AMOUNT(p) < 1e-68) {
                for (int32_t i = f; i <= e; ++i) MOLE_FRACTION(i) = 0.0;
            }
            PHASE_ACTIVITY(p) = PHASE_AMOUNT(p);
            COMPARE_DUPLICATE_COMPOSITIONS(p, p);
            if (TEST_RESULT_FLAG & 1) goto restart;
        }
        if (!(PHASE_AMOUNT(p) > 0.0)) return SearchEnd::failure;
        ASSEMBLE_MINIMISER_SYSTEM(p, F, L);

        if (!reinserted) {
            double dmax = 1e-75;
            for (int32_t i = f; i <= e; ++i) dmax = std::max(dmax, SPECIES_AMOUNT(i));
            bool any = false;
            for (int32_t q = 1; q <= NUM_FREE_CONSTITUENTS; ++q) {
                const int32_t i = FREE_CONSTITUENT_LIST(q);
                if (SPECIES_AMOUNT(i) != 0.0 || TRACE_INSERT_COUNT(i) >= 3) continue;
                const double ev = std::clamp(
                    CHEMICAL_POTENTIAL(i) - STANDARD_G(i) + COMPUTE_DRIVING_FORCE_RANGE(0, L, i), -kLnLimit, kLnLimit);
                if (!(std::fabs(ev) < kLnLimit)) continue;
                SPECIES_AMOUNT(i) = (aqueous(p) && i == f) ? dmax : std::min(std::exp(ev), dmax);
                ++TRACE_INSERT_COUNT(i);
                reinserted = true;
                any = true;
            }
            if (any) EVALUATE_PHASE_SPECIES(p);
        }

        sc.STEP_LIMIT = 1.0;
        sc.STEP_LARGEST_CHANGE = 1e-7;
        sc.STEP_LARGEST_PREVIOUS = 0.0;
        for (int32_t i = f; i <= e; ++i) {
            const double n = SPECIES_AMOUNT(i);
            if (!(n > 0.0)) continue;
            sc.STEP_PREVIOUS_CHANGE = SPECIES_ACTIVITY(i) - n;
            SPECIES_ACTIVITY(i) = -COMPUTE_DRIVING_FORCE_RANGE(0, L, i);
            if (std::fabs(SPECIES_ACTIVITY(i)) > 1e-7) LIMIT_STEP_RATIO(i, h, hf);
        }

        const double t = sc.STEP_LIMIT;
        if (t < 1e-68) return SearchEnd::success;
        for (int32_t i = f; i <= e; ++i) {
            const double n = SPECIES_AMOUNT(i);
            if (!(n > 0.0)) continue;
            const double decrease = t * SPECIES_ACTIVITY(i) * n;
            SPECIES_ACTIVITY(i) = n;
            const double next = n - decrease;
            if (next < 1e-75) {
                SPECIES_AMOUNT(i) = 0.0;
                if (TRACE_INSERT_COUNT(i) > 0) reinserted = false;
            } else {
                SPECIES_AMOUNT(i) = next;
            }
        }

        if (++k == kSearchLimit) return (AVERAGING_FLAG(p) & 1) ? SearchEnd::success : SearchEnd::failure;
        if (k == 1 || (sc.STEP_LARGEST_PREVIOUS != 0.0 && PHASE_AMOUNT(p) < 1e75)) {
            CONTROL_STEP_LENGTH(control, sc.STEP_LARGEST_CHANGE, sc.STEP_LARGEST_PREVIOUS, h, hf, 32.0);
            continue;
        }
        if (reinserted) {
            reinserted = false;
            k = 0;
            continue;
        }
        bool in_range = false;
        for (int32_t i = f; i <= e; ++i) {
            if (SPECIES_AMOUNT(i) >= 1e-68 && SPECIES_AMOUNT(i) <= 1e68) in_range = true;
        }
        if (!in_range) return SearchEnd::failure;
        if (F <= L && ELEMENT_POTENTIAL(F) != 0.0) {
            bool tiny = true;
            for (int32_t j = F; j <= L; ++j) {
                if (ELEMENT_POTENTIAL(j) == 0.0 || !(std::fabs(ELEMENT_POTENTIAL(j)) < 1e-10)) tiny = false;
            }
            if (tiny) return SearchEnd::failure;
        }
        if (sc.STEP_LARGEST_CHANGE == 1e-7 || PHASE_AMOUNT(p) >= 1e75) return SearchEnd::success;
    }
    return SearchEnd::failure;
}

// Potential of the single undetermined component where each candidate's
// search ended (see searched_potential).
double search_end_potential[MAX_PHASES + 1];

// Steps C1.8 to C1.10 for candidate p.
void finish_candidate(int32_t p, SearchEnd end, int32_t F, int32_t L, SearchState& st) {
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
    search_end_potential[p] = end == SearchEnd::success && L == F ? ELEMENT_POTENTIAL(F) : kNone;
    if (end == SearchEnd::success) {
        double pa = 0.0;
        for (int32_t i = f; i <= e; ++i) {
            if (SPECIES_CALC_STATUS(i) <= 1) continue;
            pa += SPECIES_AMOUNT(i);
            SPECIES_DRIVING_FORCE(i) = COMPUTE_DRIVING_FORCE(1, i);
            CONSTITUENT_ACTIVITY(i) = SPECIES_AMOUNT(i);
        }
        PHASE_ACTIVITY(p) = pa;
        PHASE_LOG_ACTIVITY(p) = pa > 1.0 ? std::log(pa) : 0.0;
    } else {
        for (int32_t j = F; j <= L; ++j) ELEMENT_POTENTIAL(j) = kNone;
        PHASE_LOG_ACTIVITY(p) = -1.0;
        for (int32_t i = f; i <= e; ++i) MOLE_FRACTION(i) = CONSTITUENT_ACTIVITY(i) = 0.0;
    }
    for (int32_t i = f; i <= e; ++i) SPECIES_AMOUNT(i) = 0.0;
    PHASE_AMOUNT(p) = 0.0;
    for (int32_t j = F; j <= L; ++j) {
        const double pi = ELEMENT_POTENTIAL(j), old = COMPONENT_POTENTIAL_BOUND(j);
        if (!(old - pi > 1e-6 * std::fabs(old))) continue;
        COMPONENT_POTENTIAL_BOUND(j) = pi;
        if (pi < st.m) {
            st.m = pi;
            st.R = (st.R != 0 && old != kNone) ? 0 : p;
        }
    }
}

// True when p has a constituent free to form that no search has touched: a
// candidate whose composition search could not start (it cannot bound the
// undetermined potentials, e.g. MnS of pyrrhotite beside alabandite) and that
// is left without an activity would otherwise be read as a cycle in C4, and
// the assemblage that holds the answer would be given up.
bool untested(int32_t p) {
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        if (SPECIES_CALC_STATUS(i) == 7 && SPECIES_ACTIVITY(i) == 0.0) return true;
    }
    return false;
}

// The phase whose step propose_instance records for the supersaturated
// instance p.
int32_t instance_to_record(int32_t p) {
    const int32_t q3 = phase_instance(p, 3);
    return p < q3 || PHASE_AMOUNT(q3) > 0.0 ? p : q3;
}

// Step C4.1 for a candidate of the instances of one phase.
void propose_instance(int32_t p, double v) {
    const int32_t q2 = phase_instance(p, 2);
    if (PHASE_LOG_ACTIVITY(p) >= 1e-7 || PHASE_AMOUNT(q2) != 0.0) {
        const int32_t r = instance_to_record(p);
        RECORD_PHASE_TO_ADD(r, v);
        if (r != p && STEP_CONTROL.STEP_SELECTED == r) STEP_CONTROL.STEP_SELECTED = p;
        return;
    }
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        if (SPECIES_CALC_STATUS(i) == 7 && COMPUTE_DRIVING_FORCE(1, i) == 0.0) RECORD_PHASE_TO_ADD(p, v);
    }
}

}  // namespace

// Each entered constituent phase p holds none of gets a trace: 1e-10 of the
// phase, or its smallest fraction where that is less. Nothing for an absent phase.
static void hold_traces_in_phase(int32_t p) {
    const double n = PHASE_AMOUNT(p);
    if (!(n > 0.0)) return;
    double xmin = 1e-10;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        if (SPECIES_AMOUNT(i) > 0.0) xmin = std::min(xmin, SPECIES_AMOUNT(i) / n);
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        if (SPECIES_CALC_STATUS(i) == 7 && SPECIES_AMOUNT(i) == 0.0) SPECIES_AMOUNT(i) = xmin * n;
}

void hold_absent_constituents_as_traces() {
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) hold_traces_in_phase(p);
}

void hold_traces_in_moved_phase(int32_t joining) {
    const int32_t p = moves.target_phase;
    if (!moves.pending || p == 0 || p == joining || !(PHASE_AMOUNT(p) > 0.0) ||
        fractions_apart(p, moves.target_x.data(), true) >= kRegionsApart)
        return;
    hold_traces_in_phase(p);
}

void hold_traces_in_retried_move(int32_t p) {
    if (p != back_retry.phase || back_retry.state != 1) return;
    back_retry.phase = 0;
    hold_traces_in_phase(p);
}

bool end_failed_region_moves() {
    back_retry.state = 0;
    last_move.under_way = false;
    back_retry.phase = 0;
    mixture_move_under_way = false;
    if (!moves.pending) return false;
    moves.pending = false;
    region_moves = kMaxRegionMoves;
    // As after a series that ended higher, the last move is made from the
    // state gone back to (ZIRC-noSUBI Cr 1.911 Fe 1.24 H 1.045 Nb 1.686 Ni
    // .419 O 1.537 Sn .521 Zr 1.02 at 315-360 K: LAVES_C14, held as
    // (Cr,Fe)2Nb, moved to Ni2Zr and came back, its retry wandered, and the
    // calculation ended there, 8.5-8.6 kJ above Ni2Zr beside mu, which takes
    // the Nb).
    last_move_after_series = true;
    series_left_g = moves.best_g();
    (moves.best_is_start ? moves.start : moves.best).put_back(true);
    // The potentials in hand are those of the failed assemblages: a resumed
    // start would give the constituents the state holds none of the fractions
    // they call for (ClAlNa Na 1 Al 3 Cl .5 at 1405-1445 K: half the gas as
    // Al2Cl6 and Na2Al2Cl8, after which the state gone back to failed too).
    hold_absent_constituents_as_traces();
    return true;
}

namespace {
// The lowest state of the present iteration of assemblages that converged
// with no absent phase supersaturated (a present phase listed once may still
// be supersaturated across a gap inside it, see move_to_other_region): its
// G/RT and species amounts, and whether the loop went back to it.
struct SettledState {
    bool kept = false;
    bool taken = false;
    double g = 0.0;
    std::array<double, NSP + 1> amount{};
};
SettledState settled;

// Whether the kept amounts hold every incoming amount to 1e-9 (relative): a
// state off the mass balance can lie below the equilibrium.
bool settled_state_balanced() {
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        double s = 0.0;
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
            const double n = settled.amount[static_cast<size_t>(i)];
            if (n > 0.0) s += MINIMISER_STOICHIOMETRY(i, k) * n;
        }
        const double b = COMPONENT_AMOUNTS(k);
        if (!(std::fabs(b - s) <= 1e-9 * std::max(1.0, std::fabs(b)))) return false;
    }
    return true;
}

void keep_settled_state() {
    if (settled.taken) return;
    const double g = assemblage_gibbs();
    if (settled.kept && !(g < settled.g - 1e-9 * std::max(1.0, std::fabs(settled.g)))) return;
    settled.kept = true;
    settled.g = g;
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) settled.amount[static_cast<size_t>(i)] = SPECIES_AMOUNT(i);
}
}  // namespace

void forget_settled_state() {
    settled.kept = false;
    settled.taken = false;
}

bool take_back_settled_state(int32_t value) {
    if (!settled.kept || settled.taken || value > 2) return false;
    if (value <= 0 && !(assemblage_gibbs() > settled.g + 1e-9 * std::max(1.0, std::fabs(settled.g)))) return false;
    if (!settled_state_balanced()) return false;
    settled.taken = true;
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) SPECIES_AMOUNT(i) = settled.amount[static_cast<size_t>(i)];
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p)
        PHASE_AMOUNT(p) = SUM_REAL_RANGE(PHASE_FIRST(p), PHASE_END(p), SPECIES_AMOUNT.based());
    return true;
}

void note_trace_beyond_bound() { trace_beyond_bound = true; }

bool take_prepared_start() {
    const bool prepared = start_prepared;
    start_prepared = false;
    return prepared;
}

int32_t region_move_phase() { return moves.pending ? moved_phase : 0; }

bool region_moves_under_way() { return moves.pending; }

int32_t region_moves_selected() { return moves_selected; }

bool region_move_made() { return move_made; }

void close_region_move() { moved_phase = 0; }

void suspend_region_moves() {
    region_moves = kMaxRegionMoves;
    region_moves_suspended = true;
    last_move_counted = false;
}

void reset_region_moves() {
    forget_last_mixture_moves();
    forget_inner_state_taken();
    mixture_move_under_way = false;
    region_moves_suspended = false;
    series_begun = false;
    reset_liquid_leads();
    region_moves = 0;
    region_moves_given_back = 0;
    move_made = false;
    last_move_after_series = false;
    last_move_counted = false;
    moved_phase = 0;
    absent_joined = 0;
    back_retry.state = 0;
    back_retry.phase = 0;
    last_move.under_way = false;
    ionic_start.under_way = false;
    ionic_start.onward_under_way = false;
    copy_start.under_way = false;
    mixture_start.under_way = false;
    gas_region_start.under_way = false;
    ngas_starts_tried = 0;
    moves.pending = false;
    nmoved_from = 0;
    moved_from_entry = 0;
    start_prepared = false;
    trace_beyond_bound = false;
    failed_stalled_phase = 0;
    region_apart_tried = false;
    nearest_start_made = false;
    gas_uptake_made = false;
    last_start_made.fill(false);
    candidate_start_made.fill(false);
    ncame_back_moves = 0;
    liquid_last_move_made = false;
    copy_last_move_made = false;
    forget_inside_moves();
}

namespace {

// Whether a constituent of p that takes part in the calculation took no step
// in the last search of p.
bool unstepped_constituent(int32_t p) {
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        if (SPECIES_CALC_STATUS(i) == 7 && SPECIES_ACTIVITY(i) == 0.0) return true;
    return false;
}

// A stoichiometric phase far supersaturated at the potentials of a lone
// ideal mixture that is still converging (a gas supersaturated in carbon
// beside graphite) would only join once the mixture has converged, and the
// passes spent on it alone are thrown away when it does. When the mixture
// determines every component's potential and a single stoichiometric phase
// is supersaturated, by far, that phase joins at once; with several the
// choice is left to the full test at convergence.
constexpr double kEarlyJoinForce = 2.0;  // per atom, in units of RT

void join_supersaturated_stoichiometric() {
    if (PURE_PSEUDO_PHASE <= NUM_SOLUTION_PHASES || NUM_PURE_ASSEMBLAGE != 0 || NUM_ASSEMBLAGE != 1 ||
        !plain_ideal_mixture(ASSEMBLAGE_LIST(1)) ||
        NUM_COMPONENT_ROWS != NUM_MINIMISER_COMPONENTS || NUM_SOLUTION_CONSTITUENTS == 0)
        return;
    double best = 0.0;
    int32_t pick = 0, supersaturated = 0;
    for (int32_t k = FIRST_PURE_SPECIES; k <= NUM_SPECIES; ++k) {
        const int32_t q = SORT_INDEX(k);
        if (SPECIES_AMOUNT(q) > 0.0 || SPECIES_CALC_STATUS(q) < 6) continue;
        const double w = COMPUTE_DRIVING_FORCE(1, q) * INVERSE_ATOM_COUNT(q);
        if (w > 0.0 && ++supersaturated > 1) return;
        if (w > best) {
            best = w;
            pick = k;
        }
    }
    if (pick == 0 || !(best > kEarlyJoinForce)) return;
    auto& sc = STEP_CONTROL;
    RECORD_PHASE_TO_ADD(SPECIES_PURE_PHASE(pick), best);
    // A join that would repeat an earlier transition is left to the full test.
    if (sc.STEP_FLAG == 1) {
        sc.STEP_FLAG = 0;
        sc.STEP_SELECTED = 0;
    }
}

// A compound at its own composition leaves one component undetermined, and
// the input holds none of it. At the value C2 chose a candidate may form: NiO
// (Ni 1 O 1, 1658 K) stands where its congruent vapour puts oxygen, and fcc
// nickel forms there; MnS2 (CaMnS Mn 1 S 2, 480 K) stands on the bound of
// monoclinic sulphur, where the liquid, searched at another value, forms too.
// Each assemblage with the candidate then fails. Any value at which no
// candidate and no stoichiometric phase forms proves the assemblage stable:
// the value moves into that window when one exists; otherwise everything
// stays as C2 left it.
struct WindowKeep {
    double fraction[NSP + 1];
    double activity[NSP + 1];
    double force[NSP + 1];
    double phase_activity[MAX_PHASES + 1];
    double phase_log_activity[MAX_PHASES + 1];
};
WindowKeep window_keep;

// Largest formation of the candidates at the present potentials, and the shift
// of component F that would bring each forming one back to zero (linearised);
// false when two of them want opposite shifts or one cannot be moved by F.
bool forming_shift(int32_t F, int32_t M, bool& forms, double& shift) {
    forms = false;
    shift = 0.0;
    auto take = [&](double excess, double slope) {
        // A slope at round-off is a phase forming at the system's own
        // composition, which no value of F removes: the linear shift of
        // 1e11 RT it gives sent the potential through values where every
        // search started from an end member and none found the liquid
        // (CsTe4 alone at Cs .2 Te .8, 575 K, 591 J above the liquid).
        if (!(std::fabs(slope) > 1e-9)) return false;
        const double d = -excess / slope;
        if (!(std::fabs(d) <= kLnLimit)) return false;
        if (shift != 0.0 && (d > 0.0) != (shift > 0.0)) return false;
        if (std::fabs(d) > std::fabs(shift)) shift = d;
        forms = true;
        return true;
    };
    for (int32_t pos = CANDIDATE_GROUP_A_END + 1; pos <= CANDIDATE_GROUP_C_END; ++pos) {
        const int32_t p = ASSEMBLAGE_LIST(pos);
        if (const int32_t q = PURE_PHASE_SPECIES(p); q != 0 && SPECIES_CALC_STATUS(q) % 2 == 0) {
            // As C2 reads a candidate of one free constituent.
            const double d = COMPUTE_DRIVING_FORCE(1, q);
            if (d > -kLnLimit) {
                PHASE_ACTIVITY(p) = std::exp(std::min(d, kLnLimit));
                if (d > 0.0 || PHASE_LOG_ACTIVITY(p) > 0.0) PHASE_LOG_ACTIVITY(p) = std::max(d, 0.0);
                MOLE_FRACTION(q) = 1.0;
                CONSTITUENT_ACTIVITY(q) = PHASE_ACTIVITY(p);
            }
            if (d >= 1e-10 && !take(d, MINIMISER_STOICHIOMETRY(q, F))) return false;
            continue;
        }
        COMPUTE_PHASE_ACTIVITIES(pos, pos, 2, M);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            if (SPECIES_CALC_STATUS(i) > 1) SPECIES_DRIVING_FORCE(i) = COMPUTE_DRIVING_FORCE(1, i);
        const double a = PHASE_ACTIVITY(p);
        if (!(a > 0.0) || PHASE_LOG_ACTIVITY(p) < 1e-10) continue;
        double x = 0.0, xa = 0.0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            if (!(MOLE_FRACTION(i) > 0.0)) continue;
            x += MOLE_FRACTION(i);
            xa += MOLE_FRACTION(i) * MINIMISER_STOICHIOMETRY(i, F);
        }
        if (!(x > 0.0) || !take(std::log(a), xa / x)) return false;
    }
    if (PURE_PSEUDO_PHASE > NUM_SOLUTION_PHASES) {
        for (int32_t k = FIRST_PURE_SPECIES; k <= NUM_SPECIES; ++k) {
            const int32_t q = SORT_INDEX(k);
            if (SPECIES_AMOUNT(q) > 0.0 || SPECIES_CALC_STATUS(q) < 6) continue;
            if (NUM_SOLUTION_CONSTITUENTS == 0 && SPECIES_CALC_STATUS(q) == 6) continue;
            const double d = COMPUTE_DRIVING_FORCE(1, q);
            if (d > 1e-7 && !take(d, MINIMISER_STOICHIOMETRY(q, F))) return false;
        }
    }
    return true;
}

void move_into_stable_window(int32_t F, int32_t M) {
    if (COMPONENT_AMOUNTS(F) != 0.0) return;
    bool forms = false;
    double shift = 0.0;
    const double start = ELEMENT_POTENTIAL(F);
    WindowKeep& w = window_keep;
    for (int32_t pos = CANDIDATE_GROUP_A_END + 1; pos <= CANDIDATE_GROUP_C_END; ++pos) {
        const int32_t p = ASSEMBLAGE_LIST(pos);
        w.phase_activity[p] = PHASE_ACTIVITY(p);
        w.phase_log_activity[p] = PHASE_LOG_ACTIVITY(p);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            w.fraction[i] = MOLE_FRACTION(i);
            w.activity[i] = CONSTITUENT_ACTIVITY(i);
            w.force[i] = SPECIES_DRIVING_FORCE(i);
        }
    }
    bool found = false;
    for (int32_t step = 0; step < 12; ++step) {
        if (!forming_shift(F, M, forms, shift)) break;
        if (!forms) {
            found = step > 0;
            break;
        }
        ELEMENT_POTENTIAL(F) += shift * (1.0 + 1e-3) + (shift > 0.0 ? 1e-9 : -1e-9);
    }
    if (found) {
        // Off the bound of the stoichiometric phase it stood on, if any.
        FLOOR_PHASE_COUNT = 0;
        return;
    }
    ELEMENT_POTENTIAL(F) = start;
    for (int32_t pos = CANDIDATE_GROUP_A_END + 1; pos <= CANDIDATE_GROUP_C_END; ++pos) {
        const int32_t p = ASSEMBLAGE_LIST(pos);
        PHASE_ACTIVITY(p) = w.phase_activity[p];
        PHASE_LOG_ACTIVITY(p) = w.phase_log_activity[p];
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            MOLE_FRACTION(i) = w.fraction[i];
            CONSTITUENT_ACTIVITY(i) = w.activity[i];
            SPECIES_DRIVING_FORCE(i) = w.force[i];
        }
    }
}

}  // namespace

void TEST_ASSEMBLAGE_CONVERGENCE() {
    auto& sc = STEP_CONTROL;
    sc.STEP_SELECTED = 0;
    sc.STEP_FLAG = 0;
    if (!step_converged()) {
        join_supersaturated_stoichiometric();
        return;
    }
    // The searches of the test share their evaluations.
    const EvaluationMemoScope kept;

    // B. Set-up of the stability test.
    const int32_t C = NUM_COMPONENT_ROWS;
    const int32_t M = NUM_MINIMISER_COMPONENTS;
    const int32_t L0 = LAST_UNKNOWN_INDEX;
    const bool undetermined = C < M;
    // Whether the amounts hold the incoming amounts to 1e-5: a Newton step
    // keeps the balance it starts from and damped steps close a start's miss
    // only part of the way. Taken before the searches, whose evaluations can
    // move amounts.
    const bool balanced = mass_balanced(1e-5);
    const bool bc_empty = CANDIDATE_GROUP_A_END == CANDIDATE_GROUP_C_END;
    // When the assemblage determines every component the searches solve for
    // no potential (rows F..L empty) and the bounds are left alone, so the
    // assemblage's own potentials are never overwritten.
    const int32_t F = undetermined ? FIRST_SOLUTION_ROW : C + 1;
    FLOOR_PHASE_COUNT = 0;
    sc.STEP_LARGEST_CHANGE = 1e-10;
    if (undetermined) {
        FIRST_FREE_COMPONENT = F;
        for (int32_t j = F; j <= std::min<int32_t>(L0, 140); ++j) SAVED_PHASE_VARIABLES(j) = ELEMENT_POTENTIAL(j);
        for (int32_t j = F; j <= M; ++j) COMPONENT_POTENTIAL_BOUND(j) = kNone;
        if (bc_empty) COMPUTE_POTENTIAL_BOUNDS();
    }

    const bool candidates = NUM_SOLUTION_CONSTITUENTS != 0 && CANDIDATE_GROUP_C_END >= CANDIDATE_FIRST_POSITION;
    if (candidates) {
        if (!bc_empty) {
            // C1. Composition search of the candidates of groups B and C.
            SearchState st;
            for (int32_t pos = CANDIDATE_GROUP_A_END + 1; pos <= CANDIDATE_GROUP_C_END; ++pos) {
                const int32_t p = ASSEMBLAGE_LIST(pos);
                const bool follower = is_follower(p);
                if (follower && PHASE_LOG_ACTIVITY(phase_instance(p, 2)) < 0.0) {
                    PHASE_LOG_ACTIVITY(p) = -1.0;
                    continue;
                }
                NUM_FREE_CONSTITUENTS = 0;
                for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
                    if (is_free(i) && NUM_FREE_CONSTITUENTS < MAX_CONSTITUENTS) FREE_CONSTITUENT_LIST(++NUM_FREE_CONSTITUENTS) = i;
                }
                int32_t mw = M, L = C;
                bool ok = !undetermined || settle_undetermined(C, mw);
                if (ok && undetermined) ok = rank_components(p, C, F, mw, L);
                LAST_UNKNOWN_INDEX = L;
                SearchEnd end = SearchEnd::failure;
                if (ok) {
                    start_amounts(p, follower);
                    end = composition_search(p, F, L, st.control);
                }
                finish_candidate(p, end, F, L, st);
            }

            // C2. Potentials of the undetermined components, then the
            // activities of the candidates at them.
            if (undetermined) COMPUTE_POTENTIAL_BOUNDS();
            for (int32_t pos = CANDIDATE_GROUP_A_END + 1; pos <= CANDIDATE_GROUP_C_END; ++pos) {
                const int32_t p = ASSEMBLAGE_LIST(pos);
                const int32_t q = PURE_PHASE_SPECIES(p);
                if (q != 0 && SPECIES_CALC_STATUS(q) % 2 == 0) {
                    const double d = COMPUTE_DRIVING_FORCE(1, q);
                    if (d > -kLnLimit) {
                        PHASE_ACTIVITY(p) = std::exp(std::min(d, kLnLimit));
                        if (d > 0.0) PHASE_LOG_ACTIVITY(p) = d;
                        MOLE_FRACTION(q) = 1.0;
                        CONSTITUENT_ACTIVITY(q) = PHASE_ACTIVITY(p);
                    }
                    continue;
                }
                // A failed candidate of group B that no search has touched is
                // tested at the bounds too, so that C4 sees its activity.
                const bool again = (p == st.R && FLOOR_PHASE_COUNT > 0) ||
                                   (PHASE_LOG_ACTIVITY(p) == -1.0 &&
                                    (st.R == 0 || FLOOR_PHASE_COUNT > 0 || (pos <= CANDIDATE_GROUP_B_END && untested(p))));
                if (!again) continue;
                COMPUTE_PHASE_ACTIVITIES(pos, pos, 2, M);
                for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
                    if (SPECIES_CALC_STATUS(i) > 1) SPECIES_DRIVING_FORCE(i) = COMPUTE_DRIVING_FORCE(1, i);
                }
            }
            if (undetermined && F == M) move_into_stable_window(F, M);
            MERGE_MISCIBILITY_DUPLICATES(CANDIDATE_GROUP_A_END + 1, CANDIDATE_GROUP_C_END);
            sc.STEP_FLAG = 0;
            sc.STEP_SELECTED = 0;
            LAST_UNKNOWN_INDEX = L0;
            sc.STEP_LARGEST_CHANGE = 1e-10;
        }

        // C3. Group A at the potentials of the assemblage's components.
        if (CANDIDATE_GROUP_A_END >= CANDIDATE_FIRST_POSITION) {
            compute_candidate_activities(CANDIDATE_FIRST_POSITION, CANDIDATE_GROUP_A_END, C);
            MERGE_MISCIBILITY_DUPLICATES(CANDIDATE_FIRST_POSITION, CANDIDATE_GROUP_A_END);
        }

        // C4. The most supersaturated candidate of groups A and B.
        for (int32_t pos = CANDIDATE_FIRST_POSITION; pos <= CANDIDATE_GROUP_B_END; ++pos) {
            const int32_t p = ASSEMBLAGE_LIST(pos);
            if (!(PHASE_ACTIVITY(p) > 0.0) && pos <= CANDIDATE_GROUP_A_END && unstepped_constituent(p)) {
                // The search started from the activities an earlier search
                // left at other potentials. Far above the present ones, they
                // raised the floor, which scales with the phase's activity,
                // over a constituent with a real activity that was dropped at
                // once, and then fell to nothing themselves. Once more from
                // the start values of the present potentials, before the
                // empty result is read as a cycle.
                for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) CONSTITUENT_ACTIVITY(i) = 0.0;
                compute_candidate_activities(pos, pos, C);
            }
            if (PHASE_ACTIVITY(p) > 0.0) {
                const double v = PHASE_LOG_ACTIVITY(p) / MEAN_ATOM_COUNT(p);
                if (!(v >= sc.STEP_LARGEST_CHANGE && PHASE_LOG_ACTIVITY(p) >= 1e-10)) continue;
                if (phase_instance(p, 4) <= 0) {
                    RECORD_PHASE_TO_ADD(p, v);
                } else {
                    propose_instance(p, v);
                }
            } else if (unstepped_constituent(p)) {
                sc.STEP_FLAG = 1;
            }
        }
    }

    // D. Stoichiometric phases.
    if (PURE_PSEUDO_PHASE > NUM_SOLUTION_PHASES) {
        for (int32_t k = FIRST_PURE_SPECIES; k <= NUM_SPECIES; ++k) {
            const int32_t q = SORT_INDEX(k);
            const int32_t status = SPECIES_CALC_STATUS(q);
            if (SPECIES_AMOUNT(q) > 0.0) {
                CONSTITUENT_ACTIVITY(k) = 0.0;
            } else if (status < 6 || (NUM_SOLUTION_CONSTITUENTS == 0 && status == 6)) {
                CONSTITUENT_ACTIVITY(k) = -kNone;
            } else {
                const double d = COMPUTE_DRIVING_FORCE(1, q);
                CONSTITUENT_ACTIVITY(k) = d;
                if (d > 1e-7) {
                    const double w = d * INVERSE_ATOM_COUNT(q);
                    if (w > (1.0 + 1e-10) * sc.STEP_LARGEST_CHANGE) RECORD_PHASE_TO_ADD(SPECIES_PURE_PHASE(k), w);
                }
            }
        }
    }

    // E. End.
    if (sc.STEP_SELECTED > 0 || sc.STEP_FLAG == 1) return;
    if (FLOOR_PHASE_COUNT == 1 && FLOOR_PHASE_LIST(1) > NUM_SOLUTION_CONSTITUENTS) {
        sc.STEP_SELECTED = SORTED_ORDER(FLOOR_PHASE_LIST(1));
        return;
    }
    // Before the assemblage is taken as stable, the group-A candidates that
    // may hide a more stable composition across a gap inside the phase are
    // searched from their end members too; one found supersaturated joins.
    if (candidates && CANDIDATE_GROUP_A_END >= CANDIDATE_FIRST_POSITION &&
        retest_from_end_members(CANDIDATE_FIRST_POSITION, CANDIDATE_GROUP_A_END, C)) {
        for (int32_t pos = CANDIDATE_FIRST_POSITION; pos <= CANDIDATE_GROUP_A_END; ++pos) {
            const int32_t p = ASSEMBLAGE_LIST(pos);
            const bool instance = phase_instance(p, 4) > 0;
            if ((instance && p != retested_instance()) || !(PHASE_ACTIVITY(p) > 0.0) || PHASE_LOG_ACTIVITY(p) < 1e-10)
                continue;
            const double v = PHASE_LOG_ACTIVITY(p) / MEAN_ATOM_COUNT(p);
            if (v < sc.STEP_LARGEST_CHANGE) continue;
            if (instance) {
                propose_instance(p, v);
            } else {
                RECORD_PHASE_TO_ADD(p, v);
            }
        }
        if (sc.STEP_SELECTED > 0 || sc.STEP_FLAG == 1) return;
    }
    // Only a state on the mass balance is kept as the settled state and
    // measured by the region moves, whose series compare states by G: the
    // trial of alabandite beside pyrite 5% over came here 0.46 RT below the
    // state it converges to, and was taken as the lowest of the series
    // (CaMnS Ca .32 Mn .24 S .74 continued to 860 K: the call ended there,
    // 474 J above alabandite beside the gas, which the series had reached).
    // The test is made again at a later pass.
    if (!balanced) {
        if (undetermined)
            for (int32_t j = F; j <= std::min<int32_t>(L0, 140); ++j) ELEMENT_POTENTIAL(j) = SAVED_PHASE_VARIABLES(j);
        return;
    }
    // A present phase listed once may sit in one of two regions of low
    // energy inside it while the other is supersaturated: no second instance
    // of the phase can take the other, so the phase joins again there.
    keep_settled_state();
    if (move_to_other_region(C)) return;
    CONVERGENCE_COUNT = 0;
    for (int32_t j = 1; j <= M; ++j) COMPONENT_POTENTIAL_BOUND(j) = ELEMENT_POTENTIAL(j);
    if (undetermined) {
        for (int32_t j = F; j <= std::min<int32_t>(L0, 140); ++j) ELEMENT_POTENTIAL(j) = SAVED_PHASE_VARIABLES(j);
    }
}

bool instance_join_refused(int32_t p) { return addition_seen_twice(instance_to_record(p)); }

double MEAN_ATOM_COUNT(int32_t p) {
    double sum = 0.0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        if (MOLE_FRACTION(i) > 0.0 && INVERSE_ATOM_COUNT(i) > 0.0) sum += MOLE_FRACTION(i) / INVERSE_ATOM_COUNT(i);
    }
    return sum == 0.0 ? 1.0 : sum;
}

double searched_potential(int32_t p) { return p >= 1 && p <= MAX_PHASES ? search_end_potential[p] : kNone; }

}  // namespace thermocore
