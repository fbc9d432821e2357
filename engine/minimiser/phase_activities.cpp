// Phase activities and compositions of largest activity at given component
// potentials.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "helpers.hpp"
#include "models/excess.hpp"
#include "models/models.hpp"
#include "models/phase_evaluation.hpp"
#include "minimiser/numerics.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

constexpr double kLnFloor = -172.693881974553;  // ln 1e-75
constexpr double kAbsent = 1e-75;
// Guard against a restart sequence that never settles: far above every
// iteration limit of one search.
constexpr int32_t kMaxTotalIterations = 1000000;
// A trace in the record ties of candidate searches: an end member whose
// fraction is below kTraceFraction, and relative changes equal to within
// kTieRounding.
constexpr double kTraceFraction = 1e-30;
constexpr double kTieRounding = 1e-12;

bool contains_absent(int32_t i, int32_t ncomp) {
    for (int32_t j = 1; j <= ncomp; ++j) {
        if (ELEMENT_POTENTIAL(j) == kAbsent && MINIMISER_STOICHIOMETRY(i, j) != 0.0) return true;
    }
    return false;
}

// A constituent free to take part in a search: not held by the sorting and
// holding no absent component.
bool free_constituent(int32_t i, int32_t ncomp) { return SORTED_ORDER(i) > 5 && !contains_absent(i, ncomp); }

bool ionic_liquid(int32_t p) { return MODEL_CODE(p).begins_with(" SUBI"); }

bool rkmp_or_qkto(int32_t p) { return MODEL_CODE(p).begins_with(" RKMP") || MODEL_CODE(p).begins_with(" QKTO"); }

double potential_sum(int32_t i, int32_t ncomp) { return add_component_potentials(0.0, ncomp, i); }

// Phase with a single constituent: its activity is that of the constituent.
void single_constituent_phase(int32_t p) {
    const int32_t s = PHASE_FIRST(p);
    const double g = contains_absent(s, NUM_MINIMISER_COMPONENTS)
                         ? kLnFloor
                         : potential_sum(s, NUM_MINIMISER_COMPONENTS) - STANDARD_G(s);
    PHASE_LOG_ACTIVITY(p) = g;
    PHASE_ACTIVITY(p) = std::exp(g);
    CONSTITUENT_ACTIVITY(s) = PHASE_ACTIVITY(p);
    MOLE_FRACTION(s) = 1.0;
}

// Step limits of the activity iteration: c1 the largest relative increase,
// c2 = c1 / (1 + c1) the largest relative decrease.
struct StepLimits {
    double c1 = 0.5;
    double c2 = 1.0 / 3.0;
    int32_t state = 0;

    void set(double v) {
        c1 = v;
        c2 = v / (1.0 + v);
    }
    // r: recorded relative change of the most-changed constituent, p: its
    // previous change; cap: the largest c1.
    void adapt(double r, double p, double cap) {
        if (p == 0.0) {
            state = 0;
        } else if (r * p <= 0.0) {
            set(state == 3 ? c1 * 0.5 * 1.05 : c1 * 0.5);
            state = 6;
        } else if (state == 1 || state == 3) {
            if (c1 < cap) {
                set(state == 3 ? c1 * 2.0 * 1.1 : c1 * 2.0);
                state += 2;
            } else {
                set(cap);
                state += 1;
            }
        } else if (state == 2) {
            state = 4;
        } else {
            if (c1 > cap) set(cap);
            state = 1;
        }
    }
};

bool sub_family(int32_t p) {
    const auto& code = MODEL_CODE(p);
    return code.at(2) == 'S' && code.at(3) == 'U' && code.at(4) == 'B';
}

void normalise_fractions(int32_t p, double a) {
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) MOLE_FRACTION(i) = CONSTITUENT_ACTIVITY(i) / a;
}

double activity_sum(int32_t p) {
    double a = 0.0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) a += CONSTITUENT_ACTIVITY(i);
    return a;
}

// An instance that an earlier instance of status 3 already represents as a
// forming phase is not searched again.
bool follows_stable_instance(int32_t p) {
    const int32_t q2 = PHASE_COPY(p, 1);
    const int32_t q3 = PHASE_COPY_COUNT(p) > 1 ? PHASE_COPY(p, 2) : q2;
    if (q2 < p && PHASE_CALC_STATUS(q2) == 3 && PHASE_LOG_ACTIVITY(q2) > 1e-7) return true;
    return q3 != q2 && q3 < p && PHASE_CALC_STATUS(q3) == 3 && PHASE_LOG_ACTIVITY(q3) > 1e-7 &&
           PHASE_AMOUNT(q3) == 0.0;
}

// Passes of an assemblage phase (mode 3) that go round a cycle: once the
// whole state the next pass depends on repeats exactly, every later pass
// repeats the cycle, so whole cycles can be passed over up to the iteration
// limit without changing what the last passes leave. The state recorded after
// each pass: the phase's constituent activities, fractions and last changes,
// the potential sums of its free constituents, its activity, the step
// control, and the site-number scales of a SUBI phase (while these stay put,
// its rescaling of stoichiometries and standard energies multiplies by 1).
// Models that keep other state between evaluations are not recorded.
constexpr int32_t kCycleMaxSize = 1024;  // constituents of a phase recorded
constexpr int32_t kCycleSlots = 4;       // cycles of up to 3 passes
constexpr int32_t kCycleFirstPass = 40;  // short runs are not recorded

struct PassRecord {
    double activity, c1, c2, scale_n, scale_g;
    int32_t state;
};
PassRecord pass_record[kCycleSlots];
FArray2<double, 1, 4 * kCycleMaxSize, 0, kCycleSlots - 1> pass_values;

bool cycle_model(int32_t p) {
    const auto code = MODEL_CODE(p).view();
    for (const char* c : {" SUBI", " SUBL", " RKMP", " QKTO", " IDMX"})
        if (code.substr(0, 5) == c) return true;
    return false;
}

// Records the state after a pass in slot k % kCycleSlots and returns the
// length (1 to 3) of a cycle that it closes, 0 when none.
int32_t record_pass(int32_t p, int32_t k, const StepLimits& lim) {
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p), n = e - f + 1;
    const int32_t slot = k % kCycleSlots;
    PassRecord& r = pass_record[slot];
    r.activity = PHASE_ACTIVITY(p);
    r.c1 = lim.c1;
    r.c2 = lim.c2;
    r.state = lim.state;
    r.scale_n = IONIC_STOICHIOMETRY_SCALE(p);
    r.scale_g = PHASE_SITE_SCALE(p);
    for (int32_t i = f; i <= e; ++i) {
        const int32_t o = i - f + 1;
        pass_values(o, slot) = CONSTITUENT_ACTIVITY(i);
        pass_values(n + o, slot) = MOLE_FRACTION(i);
        pass_values(2 * n + o, slot) = SPECIES_ACTIVITY(i);
        pass_values(3 * n + o, slot) = POTENTIAL_SUM(i);
    }
    if (k < kCycleFirstPass + kCycleSlots) return 0;
    auto same = [](double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (int32_t len = 1; len < kCycleSlots; ++len) {
        const int32_t other = (k - len) % kCycleSlots;
        const PassRecord& q = pass_record[other];
        if (!same(r.activity, q.activity) || !same(r.c1, q.c1) || !same(r.c2, q.c2) || r.state != q.state)
            continue;
        // The scales must have stayed the same over the whole cycle.
        bool fixed_scales = true;
        for (int32_t j = 1; j <= len; ++j) {
            const PassRecord& m = pass_record[(k - j) % kCycleSlots];
            fixed_scales = fixed_scales && same(m.scale_n, r.scale_n) && same(m.scale_g, r.scale_g);
        }
        if (!fixed_scales) continue;
        bool equal = true;
        for (int32_t o = 1; o <= 4 * n && equal; ++o) equal = same(pass_values(o, slot), pass_values(o, other));
        if (equal) return len;
    }
    return 0;
}

// A converged instance held on because its activity differs from its
// partners' (below 1) can no longer change its outcome once the step limit is
// below the tolerance: every further pass counts as converged, moves each
// activity by less than c1 relative, and ends with the phase below 1, as at
// the iteration limit. True when that holds for all remaining passes: no
// composition restart can be triggered, no comparison with a present instance
// can come out differently, and the activity stays below 1.
bool held_instance_settled(int32_t p, int32_t remaining, double c1, double tol) {
    if (!(c1 < tol) || remaining <= 0) return false;
    const double drift = static_cast<double>(remaining) * c1;
    if (drift > 1e-3) return false;
    if (PHASE_ACTIVITY(p) * (1.0 + 2.0 * drift) > 1.0) return false;
    if (RESTART_POSITION == RESTART_COUNT) return false;  // a comparison would restart
    if (RESTART_POSITION < RESTART_COUNT) {
        const int32_t q3 = PHASE_COPY(p, 2);
        if (DUPLICATE_TEST_FLAG && PHASE_COPY_COUNT(p) != 1 && q3 <= p && RESTART_POSITION > 3 &&
            EQUIVALENT_SUBLATTICE_COUNT(p) == 0)
            return false;
        const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
        for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c) {
            const int32_t q = PHASE_COPY(p, c);
            if (PHASE_AMOUNT(q) == 0.0) continue;
            // Some fraction must stay clear of the instance's by more than 1e-5.
            bool apart = false;
            for (int32_t i = f; i <= e && !apart; ++i)
                apart = std::fabs(MOLE_FRACTION(i) - MOLE_FRACTION(i - f + PHASE_FIRST(q))) >= 1e-5 + 4.0 * drift;
            if (!apart) return false;
        }
    }
    return true;
}

// G/RT of constituent i of phase p on its own: the standard part plus, in a
// magnetic phase, the magnetic part that the solution model adds (it is what
// makes bcc Fe more stable than fcc Fe at room temperature).
double end_member_g(int32_t p, int32_t i) {
    double g = STANDARD_G(i);
    if (MODEL_CODE(p).at(6) == 'M' && i <= PHASE_LAST_BASIC(p)) {
        ADD_MAGNETIC_CONTRIBUTION(p, -i);
        g += PHASE_PROPERTY_WORK(4);
    }
    return g;
}

// Candidate searches of identical copies. A data-file may hold many phases
// of one name with the same data; within one candidate test those that start
// from the same state with the same partners run the same passes to the same
// result. The search of such a copy is done once: what it leaves is recorded
// and put on the next identical copy, whose one evaluation at the fractions of
// the last pass restores the work the evaluation leaves behind.
constexpr int32_t kReuseMaxSize = 128;  // constituents of a phase recorded
constexpr int32_t kReuseSlots = 8;

struct SearchRecord {
    int32_t phase = 0;  // 0: slot free
    bool evaluated = false, compared = false, state_read = false;
    // The state the search starts from, after its set-up.
    int32_t state_in = 0;
    std::array<double, kReuseMaxSize> act_in{}, frac_in{}, psum_in{};
    std::array<int32_t, kReuseMaxSize> free_in{};
    // Fractions at the last evaluation, and what the search leaves.
    std::array<double, kReuseMaxSize> eval_frac{}, act{}, frac{}, change{};
    double activity = 0.0, log_activity = 0.0, c1 = 0.0, c2 = 0.0;
    bool adapted = false;  // false: the step control's state passes through
    int32_t state = 0, nfree = 0, duplicate_flag = 0, restart_count = 0, restart_position = 0, test_result = 0;
    std::array<int32_t, kReuseMaxSize> free_list{};  // relative to the phase's first constituent
};
SearchRecord search_records[kReuseSlots];
int32_t next_record = 0;
bool reuse_active = false;  // within one candidate test
SearchRecord* recording = nullptr;

void clear_search_records() {
    for (auto& r : search_records) r.phase = 0;
    next_record = 0;
    recording = nullptr;
}

// Phases whose search can be reused: no sublattices, no constituents added to
// the basic ones, no equivalent sublattices, and a model whose evaluation
// keeps no state of its own between calls.
bool reusable_phase(int32_t p) {
    if (PHASE_END(p) - PHASE_FIRST(p) + 1 > kReuseMaxSize || (PHASE_FLAGS(p, 4) & 1) ||
        PHASE_LAST_BASIC(p) != PHASE_LAST(p) || PHASE_LAST(p) != PHASE_END(p) ||
        EQUIVALENT_SUBLATTICE_COUNT(p) != 0 || PHASE_COPY_COUNT(p) <= 0)
        return false;
    for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c)
        if (EQUIVALENT_SUBLATTICE_COUNT(PHASE_COPY(p, c)) != 0) return false;
    const auto code = MODEL_CODE(p).view();
    for (const char* c : {" RKMP", " QKTO", " IDMX"})
        if (code.substr(0, 5) == c) return true;
    return false;
}

bool bits_equal(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A continued calculation starts each candidate search from the activities
// the phase kept of the previous calculation. Identical copies then hold
// starts that differ in the last digits only: the previous result reordered
// the instances of each phase, and a copy that took over another instance's
// activities took over the rounding of that instance's own search. Their
// searches run the same passes to the same composition (PdRuTcMo.dat sweep:
// half the passes of a continued call went into such repeats), so within a
// continued calculation a start within kNearStart (relative) of a recorded
// one counts as the same start.
constexpr double kNearStart = 1e-9;
bool near_starts_shared = false;

bool same_start(double recorded, double now) {
    if (bits_equal(recorded, now)) return true;
    return near_starts_shared && std::fabs(recorded - now) <= kNearStart * std::max(std::fabs(recorded), std::fabs(now));
}

// A search of phase r changes r's state: records whose searches read r as a
// partner no longer hold.
void drop_records_reading(int32_t r) {
    for (auto& rec : search_records) {
        if (rec.phase == 0) continue;
        bool reads = rec.phase == r;
        for (int32_t c = 1; c <= PHASE_COPY_COUNT(rec.phase); ++c) reads = reads || PHASE_COPY(rec.phase, c) == r;
        if (reads) rec.phase = 0;
    }
}

// Index relations of p to its partners that the search tests.
int32_t partner_order(int32_t p) {
    const int32_t q2 = PHASE_COPY(p, 1), q3 = PHASE_COPY(p, 2);
    return (q2 < p ? 1 : 0) | (q3 <= p ? 2 : 0) | (q3 < p ? 4 : 0);
}

// Record of an identical copy whose search started from p's state, or null.
const SearchRecord* matching_record(int32_t p, const StepLimits& lim) {
    const int32_t f = PHASE_FIRST(p), n = PHASE_END(p) - f + 1;
    for (const auto& rec : search_records) {
        const int32_t s = rec.phase;
        if (s == 0 || !rec.evaluated || PHASE_COPY_COUNT(s) != PHASE_COPY_COUNT(p)) continue;
        if (PHASE_COPY(s, 1) != PHASE_COPY(p, 1) || PHASE_COPY(s, 2) != PHASE_COPY(p, 2)) continue;
        if (PHASE_COPY(p, 1) == s || PHASE_COPY(p, 2) == s || PHASE_COPY(s, 1) == p || PHASE_COPY(s, 2) == p) continue;
        if (partner_order(s) != partner_order(p)) continue;
        if (rec.state_read && rec.state_in != lim.state) continue;
        bool same = true;
        for (int32_t k = 0; k < n && same; ++k) {
            const int32_t i = f + k;
            same = rec.free_in[k] == FREE_CONSTITUENT(i) && same_start(rec.act_in[k], CONSTITUENT_ACTIVITY(i)) &&
                   same_start(rec.frac_in[k], MOLE_FRACTION(i)) &&
                   (!FREE_CONSTITUENT(i) || bits_equal(rec.psum_in[k], POTENTIAL_SUM(i)));
        }
        if (same && identical_phase_data(p, s)) return &rec;
    }
    return nullptr;
}

// A new record takes a free slot, else replaces the one of a phase with the
// same partners, else the oldest. Copies with the same partners may start
// from two states in turn (a continued calculation: those that took over
// another instance's activities); a record for each keeps both in reach.
SearchRecord& start_record(int32_t p, const StepLimits& lim) {
    SearchRecord* slot = nullptr;
    for (auto& r : search_records)
        if (slot == nullptr && r.phase == 0) slot = &r;
    for (auto& r : search_records)
        if (slot == nullptr && r.phase != 0 && PHASE_COPY(r.phase, 1) == PHASE_COPY(p, 1) &&
            PHASE_COPY(r.phase, 2) == PHASE_COPY(p, 2))
            slot = &r;
    if (slot == nullptr) {
        slot = &search_records[next_record];
        next_record = (next_record + 1) % kReuseSlots;
    }
    SearchRecord& rec = *slot;
    const int32_t f = PHASE_FIRST(p), n = PHASE_END(p) - f + 1;
    rec.phase = p;
    rec.evaluated = false;
    rec.compared = false;
    rec.state_read = false;
    rec.state_in = lim.state;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = f + k;
        rec.free_in[k] = FREE_CONSTITUENT(i);
        rec.act_in[k] = CONSTITUENT_ACTIVITY(i);
        rec.frac_in[k] = MOLE_FRACTION(i);
        rec.psum_in[k] = POTENTIAL_SUM(i);
    }
    return rec;
}

void note_evaluation(int32_t p) {
    if (recording == nullptr) return;
    const int32_t f = PHASE_FIRST(p);
    for (int32_t i = f; i <= PHASE_END(p); ++i) recording->eval_frac[i - f] = MOLE_FRACTION(i);
    recording->evaluated = true;
}

void end_record(SearchRecord& rec, int32_t p, const StepLimits& lim, bool adapted) {
    const int32_t f = PHASE_FIRST(p);
    for (int32_t i = f; i <= PHASE_END(p); ++i) {
        rec.act[i - f] = CONSTITUENT_ACTIVITY(i);
        rec.frac[i - f] = MOLE_FRACTION(i);
        rec.change[i - f] = SPECIES_ACTIVITY(i);
    }
    rec.activity = PHASE_ACTIVITY(p);
    rec.log_activity = PHASE_LOG_ACTIVITY(p);
    rec.c1 = lim.c1;
    rec.c2 = lim.c2;
    rec.state = lim.state;
    rec.adapted = adapted;
    rec.nfree = NUM_FREE_CONSTITUENTS;
    for (int32_t k = 1; k <= NUM_FREE_CONSTITUENTS; ++k) rec.free_list[k - 1] = FREE_CONSTITUENT_LIST(k) - f;
    rec.duplicate_flag = DUPLICATE_TEST_FLAG;
    rec.restart_count = RESTART_COUNT;
    rec.restart_position = RESTART_POSITION;
    rec.test_result = TEST_RESULT_FLAG;
}

// Puts what the recorded search left on p, as p's own search would have.
void reuse_record(const SearchRecord& rec, int32_t p, StepLimits& lim) {
    const int32_t f = PHASE_FIRST(p);
    for (int32_t i = f; i <= PHASE_END(p); ++i) MOLE_FRACTION(i) = rec.eval_frac[i - f];
    COMPUTE_PHASE_POTENTIALS(p, 3);
    for (int32_t i = f; i <= PHASE_END(p); ++i) {
        CONSTITUENT_ACTIVITY(i) = rec.act[i - f];
        MOLE_FRACTION(i) = rec.frac[i - f];
    }
    NUM_FREE_CONSTITUENTS = rec.nfree;
    for (int32_t k = 1; k <= rec.nfree; ++k) {
        const int32_t i = f + rec.free_list[k - 1];
        FREE_CONSTITUENT_LIST(k) = i;
        SPECIES_ACTIVITY(i) = rec.change[i - f];
    }
    PHASE_ACTIVITY(p) = rec.activity;
    PHASE_LOG_ACTIVITY(p) = rec.log_activity;
    lim.c1 = rec.c1;
    lim.c2 = rec.c2;
    if (rec.adapted) lim.state = rec.state;
    DUPLICATE_TEST_FLAG = rec.duplicate_flag;
    RESTART_COUNT = rec.restart_count;
    RESTART_POSITION = rec.restart_position;
    if (rec.compared) TEST_RESULT_FLAG = rec.test_result;
}

// Compositions where earlier starts of one search of a phase from several
// starts came to rest. Most starts of a liquid with many constituents run
// into the same few compositions (ZIRC_no_liq_mod2 at 1800 K: 413 of 435
// starts led by two constituents, each after some 2000 passes of which all
// but the first 300 only closed in on it); a start that comes within
// `kNear` of one in every fraction converges there too, so it ends at once
// and is not weighed again. The composition the phase holds (or, absent,
// where its last search ended) and those its present instances hold are
// among them: a start that ends within 0.01 of the first is never taken, nor
// one beside a present instance.
struct SearchEnds {
    static constexpr int32_t kMax = 6;
    static constexpr double kNear = 1e-3;       // about an end an earlier start reached
    static constexpr double kNearHeld = 1e-2;   // about a composition held
    // About where a search inside a present phase ended: its starts climb to
    // the same supersaturated compositions and spend most of their passes
    // closing in from 1e-2 to kNear (ZIRC-test64 bcc at 1388 K, starts led
    // by its constituents: within 1e-2 after 35 passes, kNear after 288).
    static constexpr double kNearInside = 1e-2;
    int32_t phase = 0;    // the phase searched; 0 while no search gathers ends
    int32_t count = 0;
    bool joined = false;  // the last start ended at one of them
    bool settled = false; // the last start converged
    bool ran_out = false; // the last start used up its passes
    // With `stalls_end`, a start below saturation whose activity rose by
    // less than kStallRise (relative) over the last kStallPasses passes also
    // ends, as finding nothing.
    static constexpr int32_t kStallPasses = 50;
    static constexpr double kStallRise = 1e-4;
    bool stalls_end = false;
    double mark = 0.0;  // the activity kStallPasses passes before
    // With `swings_go_on`, a start whose activity swings from pass to pass
    // has not stalled (see stalled).
    bool swings_go_on = false;
    double before = 0.0;  // the activity one pass before a stall check
    std::array<std::array<double, MAX_CONSTITUENTS>, kMax> x{};
    std::array<double, kMax> radius{};

    // With `copies`, the compositions of p's present instances are among
    // the ends.
    int32_t serial = 0;  // counts the searches begun
    void begin(int32_t p, bool stalls = false, bool copies = true) {
        ++serial;
        phase = p;
        count = 0;
        stalls_end = stalls;
        swings_go_on = false;
        add(p, p, kNearHeld);
        for (int32_t c = 1; copies && c <= PHASE_COPY_COUNT(p); ++c) {
            const int32_t q = PHASE_COPY(p, c);
            if (PHASE_AMOUNT(q) > 0.0 && PHASE_END(q) - PHASE_FIRST(q) == PHASE_END(p) - PHASE_FIRST(p))
                add(p, q, kNearHeld);
        }
    }
    // Adds the composition q holds as one where a search of p can end.
    void add(int32_t p, int32_t q, double r = kNear) {
        if (count == kMax || (q == p && near(p))) return;
        radius[static_cast<size_t>(count)] = r;
        for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i)
            x[static_cast<size_t>(count)][static_cast<size_t>(i - PHASE_FIRST(q))] = MOLE_FRACTION(i);
        ++count;
    }
    // Whether a start stalls below saturation at pass `pass`.
    bool stalled(int32_t pass, double activity) {
        if (!stalls_end) return false;
        if (swings_go_on && pass % kStallPasses == kStallPasses - 1) before = activity;
        if (pass % kStallPasses != 0) return false;
        // A start that swings between two compositions repeats its activity
        // every other pass without having stalled: its falling traces hold
        // the step control's record until they drop below kTraceFraction,
        // and only then is the swing damped (ZIRC_no_liq Cr .5 Fe 3 H .5 Ni
        // 3 Sn 3 Zr .1 at 450 K: LAVES_C14 led by Ni:Zr swings at activity
        // 0.08/0.15 for 200 passes, then climbs to Ni2(Zr.92Cr.08) at 62,
        // 5 kJ below the state without it).
        const bool stall = pass > kStallPasses && activity < 1.0 && activity - mark < kStallRise * activity &&
                           (!swings_go_on || std::fabs(activity - before) < kStallRise * activity);
        mark = activity;
        return stall;
    }
    bool near(int32_t p) const {
        for (int32_t k = 0; k < count; ++k) {
            const auto& e = x[static_cast<size_t>(k)];
            const double r = radius[static_cast<size_t>(k)];
            bool close = true;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p) && close; ++i)
                close = std::fabs(MOLE_FRACTION(i) - e[static_cast<size_t>(i - PHASE_FIRST(p))]) < r;
            if (close) return true;
        }
        return false;
    }
};
SearchEnds search_ends;

// Set while found_inside searches: a start that runs out of passes is an end
// later starts can run into, as one that converged (ZIRC-test64: bcc's starts
// led by constituents with oxygen each ran its 750 passes to the same
// composition at activity 1e28).
bool inside_search = false;
// Set while the last move (last_move_inside) searches.
bool last_move_search = false;
// Set by a start of found_inside's search that climbed across saturation
// (see solution_phase): only such starts go otherwise in the last move.
bool inside_overshoot = false;

// A region these searches find is taken only this far above saturation: a
// phase listed once found just above it far from where it is mostly has the
// other side of a gap there that no move can hold (Fe-Cr bcc at activity
// 1.03-1.75 beside its Cr-rich side), and each such move comes back and uses
// up the moves of the series.
constexpr double kInsideActivity = 2.718281828459045;  // ln a = 1
// Where no other move is left, a region found inside a present phase is
// taken from this far above saturation: the calculation would otherwise end
// with the phase supersaturated there. A region only just above saturation
// can still lie well below the end reached (ZIRC_no_liq_mod2 Cr 1 Fe .5 H 3
// Nb .1 Ni 3 O 1 Sn .1 V .1 Zr 1 at 2750-2860 and 2920-2970 K: LAVES_C14
// held in one of its Ni2(Zr,Cr) and (Cr,Ni)2Zr regions, the other at ln a
// 0.04, 23-580 J lower); a last move that ends higher is taken back.
constexpr double kInsideActivityLast = 1.01;  // ln a = 0.00995

// Whether a search that used up its passes goes on for as many again: a
// start of found_inside's searches that stops supersaturated but below the
// bar above can have stopped in mid-swing, the damped passes circling a deep,
// narrow region slowly, and the pass it stops at would decide whether the
// region is taken (ZIRC-noSUBI Cr 2 Fe 1 H 1 Nb 1 Ni 1 O .1 Sn 1 V 1 Zr 1 at
// 405.6 K: LAVES_C14 led by Ni swings between ln a = 0.87 and 1.34 about its
// 750th pass; its Ni2(Cr,Zr) region lies at 1.03).
bool passes_go_on_below_bar(int32_t p, int32_t mode) {
    return inside_search && mode == 2 && PHASE_ACTIVITY(p) > 1.0 && !(PHASE_ACTIVITY(p) > kInsideActivity);
}

// Evaluations of one scope of EvaluationMemoScope (a stability test, or one
// call of activities_of_positions outside one). Within it the temperature,
// the pressure and the phase data stay as they are, so a phase evaluated at
// the same fractions gives the same potentials. Absent identical copies of a
// phase, each restarted from the same compositions, evaluate the same
// fractions again (PdRuTcMo.dat: a quarter of the evaluations of a continued
// call). For phases of a few constituents whose evaluation writes, besides
// the work areas, nothing but their potentials, the potentials are kept and
// put back where at least two copies are absent, and so searched.
struct EvaluationMemo {
    static constexpr int32_t kSlotBits = 14;
    static constexpr int32_t kSlots = 1 << kSlotBits;  // direct-mapped
    static constexpr int32_t kMaxSize = 8;    // constituents of a phase kept
    // No initialisers: the one memo is static, zero before any use (an
    // initialiser would have its slots filled at load time instead).
    struct Slot {
        uint32_t generation;  // 0: empty
        int32_t kind, n;
        double x[kMaxSize];
        double mu[kMaxSize];
    };
    Slot slots[kSlots];
    uint32_t generation = 0;  // of the scope in hand, 0 while none is
    uint32_t scopes = 0;      // scopes opened so far
    // The conditions at which the scope opened, as the evaluation reads them.
    double temperature = 0.0, pressure = 0.0, eval_temperature = 0.0, eval_pressure = 0.0;
    // Per solution phase, the first phase with identical data (0: its
    // evaluations are not kept), found once per minimisation.
    bool kinds_known = false;
    bool in_minimisation = false;  // a PhaseKindsScope is open
    FArray1<int32_t, 1, MAX_SOLUTION_PHASES> kind;
    // Per first phase of a kind, its absent copies when the scope counted them.
    FArray1<int32_t, 1, MAX_SOLUTION_PHASES> absent;
    FArray1<uint32_t, 1, MAX_SOLUTION_PHASES> absent_generation;
};
EvaluationMemo memo;

// Per solution phase, the memo scope (one stability test) in which its
// candidate search, in one variable on a model shown convex, found the one
// maximum of its activity; 0 when none has.
std::array<uint32_t, MAX_SOLUTION_PHASES + 1> convex_maximum_scope{};

bool convex_maximum_found(int32_t p) {
    return memo.generation != 0 && p >= 1 && p <= MAX_SOLUTION_PHASES &&
           convex_maximum_scope[static_cast<size_t>(p)] == memo.generation;
}

// Whether the evaluation of p may be kept: a Redlich-Kister or Kohler/Toop
// phase of one lattice other than the gas, no added constituents, no
// quadruplets, no partners through sublattices, whose evaluation leaves its
// fractions as they are.
bool memo_model(int32_t p) {
    return p > 1 && p <= MAX_SOLUTION_PHASES && rkmp_or_qkto(p) &&
           PHASE_END(p) - PHASE_FIRST(p) + 1 <= EvaluationMemo::kMaxSize && !(PHASE_FLAGS(p, 3) & 1) &&
           !(PHASE_FLAGS(p, 4) & 1) && !(PHASE_FLAGS(p, 5) & 1) &&
           PHASE_LAST_BASIC(p) == PHASE_END(p) && PHASE_LAST(p) == PHASE_END(p) &&
           EQUIVALENT_SUBLATTICE_COUNT(p) == 0 && MULTI_SUBLATTICE_PHASE(p) == 0 && SUBO_PARTNER(p) == 0 &&
           NUM_SUBLATTICES(p) <= 1;
}

void know_kinds() {
    if (memo.kinds_known) return;
    memo.kinds_known = true;
    const int32_t last = std::min<int32_t>(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES);
    for (int32_t p = 1; p <= last; ++p) {
        memo.kind(p) = 0;
        memo.absent_generation(p) = 0;
        if (p < FIRST_PHASE_INDEX || !memo_model(p)) continue;
        memo.kind(p) = p;
        for (int32_t q = FIRST_PHASE_INDEX; q < p; ++q) {
            // The cheap tests first: identical_phase_data compares every datum.
            if (memo.kind(q) != q || PHASE_END(q) - PHASE_FIRST(q) != PHASE_END(p) - PHASE_FIRST(p) ||
                EXCESS_LAST(q) - EXCESS_FIRST(q) != EXCESS_LAST(p) - EXCESS_FIRST(p) ||
                MODEL_CODE(q).view() != MODEL_CODE(p).view() || !identical_phase_data(p, q))
                continue;
            memo.kind(p) = q;
            break;
        }
    }
}

// The kind of p when its evaluations are kept in the scope in hand, else 0.
int32_t memo_kind(int32_t p) {
    if (memo.generation == 0 || !bits_equal(memo.temperature, CURRENT_TEMPERATURE) ||
        !bits_equal(memo.pressure, CURRENT_PRESSURE) || !bits_equal(memo.eval_temperature, EVAL_TEMPERATURE) ||
        !bits_equal(memo.eval_pressure, EVAL_PRESSURE) || p < 1 || p > MAX_SOLUTION_PHASES)
        return 0;
    know_kinds();
    const int32_t k = memo.kind(p);
    if (k == 0) return 0;
    if (memo.absent_generation(k) != memo.generation) {
        int32_t n = 0;
        for (int32_t q = k; q <= std::min<int32_t>(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES); ++q)
            if (memo.kind(q) == k && PHASE_AMOUNT(q) == 0.0) ++n;
        memo.absent(k) = n;
        memo.absent_generation(k) = memo.generation;
    }
    return memo.absent(k) >= 2 ? k : 0;
}

EvaluationMemo::Slot& memo_slot(int32_t kind, const double* x, int32_t n) {
    uint64_t h = static_cast<uint64_t>(kind);
    for (int32_t k = 0; k < n; ++k) {
        uint64_t b;
        std::memcpy(&b, &x[k], sizeof b);
        h = ((h << 21) | (h >> 43)) ^ b;
    }
    h *= 0x9E3779B97F4A7C15ULL;
    return memo.slots[static_cast<size_t>(h >> (64 - EvaluationMemo::kSlotBits))];
}

void copy_values(double* to, const double* from, int32_t n) {
    for (int32_t k = 0; k < n; ++k) to[k] = from[k];
}

// COMPUTE_PHASE_POTENTIALS(p, 3) for a phase of memo kind `kind`; true
// when the potentials came from the memo, the evaluation's work areas then
// being those of an earlier one.
bool evaluate_kept(int32_t p, int32_t kind) {
    const int32_t f = PHASE_FIRST(p), n = PHASE_END(p) - f + 1;
    const double* x = MOLE_FRACTION.ptr(f);
    EvaluationMemo::Slot& slot = memo_slot(kind, x, n);
    if (slot.generation == memo.generation && slot.kind == kind && slot.n == n && same_bits(slot.x, x, n)) {
        copy_values(CHEMICAL_POTENTIAL.ptr(f), slot.mu, n);
        return true;
    }
    double in[EvaluationMemo::kMaxSize];
    copy_values(in, x, n);
    COMPUTE_PHASE_POTENTIALS(p, 3);
    if (!same_bits(in, MOLE_FRACTION.ptr(f), n)) {
        slot.generation = 0;  // the fractions moved: nothing to key on
        return false;
    }
    slot.generation = memo.generation;
    slot.kind = kind;
    slot.n = n;
    copy_values(slot.x, in, n);
    copy_values(slot.mu, CHEMICAL_POTENTIAL.ptr(f), n);
    return false;
}

enum class Start {
    kept,        // constituents keep their activities of the previous call
    end_member,  // every free constituent starts from its end member alone
};

// Set by compute_trace_activities: the search evaluates only the potentials
// it reads, those of the free constituents.
bool free_potentials_only = false;

// Fixed point of the search of an assemblage phase (mode 3) in a plain ideal
// mixture. There a constituent's potential less ln x is its standard value
// alone, so every pass wants each free constituent at the activity
// t = exp(PS - G), whatever the fractions: the damped passes, held back only
// by their step limits, end there, or at zero for an activity below the
// floor they drop (1e-75 of the phase's activity, at least 1). Set at once,
// with the one evaluation at the fractions the passes end on. False, with
// nothing changed, where some t lies near that floor or far above 1: the
// passes decide there.
constexpr double kIdealLnHigh = 50.0;
constexpr double kIdealFloorMargin = 1.0;                // ln units about the floor left to the passes
constexpr double kIdealFloorFactor = 2.718281828459045;  // exp(kIdealFloorMargin)
std::array<double, MAX_CONSTITUENTS + 1> ideal_values{};

// from_standard: each free constituent's activity is still its start,
// exp of PS - G clamped to kLnFloor..-0.5; inside those bounds that start is
// t itself and its exponential is not taken again.
bool ideal_fixed_point(int32_t p, bool only_free, bool from_standard) {
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p), n = NUM_FREE_CONSTITUENTS;
    if (n > MAX_CONSTITUENTS) return false;
    double held = 0.0;
    for (int32_t i = f; i <= e; ++i)
        if (!FREE_CONSTITUENT(i)) held += CONSTITUENT_ACTIVITY(i);
    double most = held, kept = held;  // most: the largest activity sum on the way (each moves from its start to t only)
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t i = FREE_CONSTITUENT_LIST(k);
        const double ex = POTENTIAL_SUM(i) - STANDARD_G(i);
        if (!(ex <= kIdealLnHigh)) return false;
        const double t = ex < kLnFloor - kIdealFloorMargin             ? 0.0
                         : from_standard && ex >= kLnFloor && ex <= -0.5 ? CONSTITUENT_ACTIVITY(i)
                                                                         : std::exp(ex);
        ideal_values[static_cast<size_t>(k)] = t;
        most += std::max(t, CONSTITUENT_ACTIVITY(i));
        kept += t;
    }
    if (!(kept > 0.0)) return false;
    const double band_top = kAbsent * std::max(most, 1.0) * kIdealFloorFactor;
    for (int32_t k = 1; k <= n; ++k) {
        const double t = ideal_values[static_cast<size_t>(k)];
        if (t > 0.0 && t <= band_top) return false;
    }
    // The first pass, as the passes take it: an activity above its start
    // rises by at most half; one bound for zero falls by a third of its
    // start (the decrease limit), unless it starts at the floor, where it is
    // dropped. Those that fell are dropped in the second pass, whose
    // evaluation, where it is the last, still saw them.
    const double first_floor = kAbsent * std::max(PHASE_ACTIVITY(p), 1.0);
    const double c2 = 0.5 / (1.0 + 0.5);
    bool two_passes = true;
    bool fell = false;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t i = FREE_CONSTITUENT_LIST(k);
        const double s = CONSTITUENT_ACTIVITY(i), t = ideal_values[static_cast<size_t>(k)];
        SPECIES_ACTIVITY(i) = 0.0;
        if (t > 0.0) {
            two_passes = two_passes && t <= (1.0 + 0.5) * s;
            CONSTITUENT_ACTIVITY(i) = t;
        } else if (s <= first_floor) {
            CONSTITUENT_ACTIVITY(i) = 0.0;
        } else {
            const double step = -c2 * s;
            SPECIES_ACTIVITY(i) = step;
            CONSTITUENT_ACTIVITY(i) = s + step;
            fell = true;
        }
    }
    if (fell) {
        const double a1 = activity_sum(p);
        for (int32_t k = 1; k <= n; ++k) {
            const int32_t i = FREE_CONSTITUENT_LIST(k);
            if (ideal_values[static_cast<size_t>(k)] > 0.0 || CONSTITUENT_ACTIVITY(i) == 0.0) continue;
            ideal_values[static_cast<size_t>(k)] = -CONSTITUENT_ACTIVITY(i) / a1;  // its fraction in the second pass
            CONSTITUENT_ACTIVITY(i) = 0.0;
        }
    }
    const double a = activity_sum(p);
    PHASE_ACTIVITY(p) = a;
    normalise_fractions(p, a);
    if (only_free) {
        ideal_mixture_potentials_of(p, &FREE_CONSTITUENT_LIST(1), n);
    } else {
        COMPUTE_PHASE_POTENTIALS(p, 3);
    }
    if (fell && two_passes) {
        for (int32_t k = 1; k <= n; ++k) {
            const int32_t i = FREE_CONSTITUENT_LIST(k);
            const double x = -ideal_values[static_cast<size_t>(k)];
            if (x > 0.0 && i <= PHASE_LAST_BASIC(p)) CHEMICAL_POTENTIAL(i) += LOG_OF_FRACTION(i, x);
        }
    }
    return true;
}

// The fractions of the searched phase at its last evaluation, as given to it
// and as it left them.
std::array<double, MAX_CONSTITUENTS> evaluated_in{}, evaluated_out{};

// Whether the fractions of constituents f..e are bit for bit those kept in
// evaluated_in; keeps them there.
bool same_as_evaluated(int32_t f, int32_t e) {
    uint64_t differ = 0;
    const double* x = MOLE_FRACTION.ptr(f);
    double* kept = evaluated_in.data();
    for (int32_t k = 0; k <= e - f; ++k) {
        uint64_t a, b;
        std::memcpy(&a, &x[k], sizeof a);
        std::memcpy(&b, &kept[k], sizeof b);
        differ |= a ^ b;
        kept[k] = x[k];
    }
    return differ == 0;
}

// Newton's method on the composition of largest activity. Where the excess
// terms of a phase curve more steeply than its ideal mixing, every pass of the
// damped iteration overshoots, the most-changed constituent reverses, and the
// step limit closes in on the composition by some thirty halvings. Newton's
// method on F_k = POTENTIAL_SUM - CHEMICAL_POTENTIAL - ln A over v_k = ln a_k
// of the free constituents (F = 0 is the fixed point of the iteration), with
// the Jacobian by differences (or from the model's second derivatives, where
// it gives them), gets there in a few evaluations. It is used for
// phases of one lattice whose evaluation reads nothing but their fractions,
// and for quadruplet liquids.
constexpr int32_t kNewtonFree = 12;    // free constituents
constexpr int32_t kNewtonSize = 16;    // constituents of the phase
constexpr int32_t kNewtonSteps = 16;
constexpr double kNewtonDiff = 1e-6;   // difference step in ln a
constexpr double kNewtonMove = 0.5;    // largest change of one ln a per step
constexpr double kNewtonLeast = 1e-12;  // least fraction of a free constituent
constexpr int32_t kReversalsBeforeNewton = 3;
constexpr double kNearFixedPoint = 0.05;  // largest relative change wanted
// Below this share of the phase (activity over the larger of the phase's
// activity and 1) a constituent's activity coefficient no longer depends on
// its own fraction.
constexpr double kLoneTrace = 1e-10;
constexpr double kNewtonReach = 1.0;      // change of ln a from where Newton starts
constexpr double kRatioLow = 0.1353352832366127;   // exp(-2)
constexpr double kRatioHigh = 7.38905609893065;    // exp(2)

// Widest step limit of a climb, in units of the step control's limit.
constexpr double kClimbMost = 64.0;

// A search whose passes swing about a composition halves its step limits at
// each turn, and once they fall below the tolerance every step is small
// whether or not the passes reached a fixed point. At a fixed point the
// activities the last evaluation gives match those held; a stop where the
// constituents that want to rise would lift the phase's activity by
// kShortRise or more is short of one (FeMnCaS-1 liquid at 2400 K: a start
// from the end members stopped at activity 0.99964 with Mn+2:Va wanting to
// grow 224-fold, the fixed point beside it above 1.0003).
constexpr double kShortRise = 1e-4;

bool stopped_short(int32_t p) {
    double rise = 0.0;
    for (int32_t k = 1; k <= NUM_FREE_CONSTITUENTS; ++k) {
        const int32_t i = FREE_CONSTITUENT_LIST(k);
        const double d = CONSTITUENT_ACTIVITY(i);
        if (!(d > 0.0)) continue;
        const double ex = std::min(POTENTIAL_SUM(i) - CHEMICAL_POTENTIAL(i), -kLnFloor);
        if (ex > kLnFloor) rise += std::max(std::exp(ex) * MOLE_FRACTION(i) - d, 0.0);
    }
    return rise >= kShortRise * PHASE_ACTIVITY(p);
}

// Whether the lone free constituent i of a present RKMP or QKTO phase, in a
// trace, stays in one after the step the pass wants: its activity
// coefficient does not depend on its own fraction there, the pass gives the
// activity at which it stays, and the step takes it there at once. Step by
// step the limits take it there by a third a pass (CsI-Pham liquid at
// 1600 K: I2 at 4e-17 wants 5e-18, four evaluations more per search).
bool lone_trace_step(int32_t i, double a0) {
    const double d = CONSTITUENT_ACTIVITY(i), limit = kLoneTrace * a0;
    if (!(d > 1e-75 * a0) || d > limit) return false;
    const double ex = std::min(POTENTIAL_SUM(i) - CHEMICAL_POTENTIAL(i), -kLnFloor);
    return ex > kLnFloor && std::exp(ex) * MOLE_FRACTION(i) <= limit;
}

bool quadruplet_liquid(int32_t p) { return MODEL_CODE(p).begins_with(" SUBG") || MODEL_CODE(p).begins_with(" SUBQ"); }

// A sublattice phase in which one sublattice mixes, the others holding one
// constituent each: its constituents' fractions are the site fractions of
// that sublattice, the phase's Gibbs energy is the fraction-weighted sum of
// their potentials, and the search is the one of a phase of one lattice.
bool one_mixing_sublattice(int32_t p) {
    return MODEL_CODE(p).begins_with(" SUBL") && (SINGLE_MIXING_SUBLATTICE(p) & 1) && !(PHASE_FLAGS(p, 3) & 1) &&
           !(PHASE_FLAGS(p, 5) & 1) && MULTI_SUBLATTICE_PHASE(p) == 0;
}

bool newton_model(int32_t p) {
    if (!(p > 1 && p <= MAX_SOLUTION_PHASES && PHASE_END(p) - PHASE_FIRST(p) + 1 <= kNewtonSize &&
          EQUIVALENT_SUBLATTICE_COUNT(p) == 0 && SUBO_PARTNER(p) == 0))
        return false;
    // A quadruplet liquid: its quadruplet fractions, the added quadruplets
    // among them, are the independent variables of its evaluation. The damped
    // passes close in on its composition by about 0.9 per pass (some 200
    // passes to the tolerance of a candidate).
    if (quadruplet_liquid(p)) return true;
    if (!(PHASE_LAST_BASIC(p) == PHASE_END(p) && PHASE_LAST(p) == PHASE_END(p))) return false;
    if (one_mixing_sublattice(p)) return true;
    return !(PHASE_FLAGS(p, 3) & 1) && !(PHASE_FLAGS(p, 4) & 1) && !(PHASE_FLAGS(p, 5) & 1) &&
           MULTI_SUBLATTICE_PHASE(p) == 0 && NUM_SUBLATTICES(p) <= 1 && rkmp_or_qkto(p);
}

// Inverse of a (n by n) in place by Gauss-Jordan elimination with partial
// pivoting; false when it is singular.
template <size_t N>
bool invert(std::array<std::array<double, N>, N>& a, int32_t n) {
    std::array<int32_t, N> col{};
    for (int32_t k = 0; k < n; ++k) {
        int32_t r = k;
        for (int32_t i = k + 1; i < n; ++i)
            if (std::fabs(a[i][k]) > std::fabs(a[r][k])) r = i;
        if (!(std::fabs(a[r][k]) > 0.0)) return false;
        col[k] = r;
        if (r != k) std::swap(a[r], a[k]);
        const double d = 1.0 / a[k][k];
        a[k][k] = 1.0;
        for (int32_t j = 0; j < n; ++j) a[k][j] *= d;
        for (int32_t i = 0; i < n; ++i) {
            if (i == k) continue;
            const double l = a[i][k];
            a[i][k] = 0.0;
            for (int32_t j = 0; j < n; ++j) a[i][j] -= l * a[k][j];
        }
    }
    // Row exchanges become column exchanges of the inverse, in reverse order.
    for (int32_t k = n - 1; k >= 0; --k)
        if (col[k] != k)
            for (int32_t i = 0; i < n; ++i) std::swap(a[i][k], a[i][col[k]]);
    return true;
}

using NewtonMatrix = std::array<std::array<double, kNewtonFree>, kNewtonFree>;

struct NewtonSearch {
    int32_t p = 0, f = 0, m = 0, n = 0, kind = 0;
    // The model gives the second derivatives of the potentials (a Kohler/Toop
    // phase of a local plan): the Jacobian comes from them, not differences.
    bool analytic = false;
    std::array<int32_t, kNewtonFree> free;
    std::array<double, kNewtonFree> v, fv;
    std::array<double, kNewtonSize> mu;

    // Activities at v, fractions, one evaluation and F; false where a
    // potential difference leaves the range the iteration takes.
    bool evaluate() {
        for (int32_t k = 0; k < n; ++k) CONSTITUENT_ACTIVITY(free[k]) = std::exp(v[k]);
        const double a = activity_sum(p);
        if (!(a > 0.0)) return false;
        PHASE_ACTIVITY(p) = a;
        normalise_fractions(p, a);
        if (kind != 0) {
            evaluate_kept(p, kind);
        } else {
            COMPUTE_PHASE_POTENTIALS(p, 3);
        }
        const double ln_a = std::log(a);
        for (int32_t k = 0; k < n; ++k) {
            const int32_t i = free[k];
            const double d = POTENTIAL_SUM(i) - CHEMICAL_POTENTIAL(i);
            if (!(d > kLnFloor && d < -kLnFloor)) return false;
            fv[k] = d - ln_a;
        }
        for (int32_t k = 0; k < m; ++k) mu[k] = CHEMICAL_POTENTIAL(f + k);
        return true;
    }

    double largest_residual() const {
        double r = 0.0;
        for (int32_t k = 0; k < n; ++k) r = std::max(r, std::fabs(fv[k]));
        return r;
    }

    // Jacobian of F at v (evaluated: F in fv, the potentials in mu), from the
    // model's second derivatives where it gives them (no evaluation; a Kohler/
    // Toop phase of three free constituents took three, some 4.5k
    // instructions, against 2.6k), else by differences; and the curvature
    // test there: false unless the activity has a
    // strict local maximum over the directions the free constituents span.
    bool jacobian(NewtonMatrix& jac) {
        std::array<double, kNewtonSize> x;
        for (int32_t k = 0; k < m; ++k) x[k] = MOLE_FRACTION(f + k);
        // s[j][l]: x_j times the change of free constituent j's potential
        // with v_l, less the fraction-weighted change of all potentials.
        NewtonMatrix s;
        if (analytic) {
            if (analytic_jacobian(x, jac, s)) return curvature_test(x, s);
            analytic = false;  // by differences from here on
        }
        const auto f0 = fv;
        const auto mu0 = mu;
        for (int32_t l = 0; l < n; ++l) {
            const double keep = v[l];
            v[l] = keep + kNewtonDiff;
            const bool ok = evaluate();
            v[l] = keep;
            if (!ok) return false;
            for (int32_t k = 0; k < n; ++k) jac[k][l] = (fv[k] - f0[k]) / kNewtonDiff;
            double mean = 0.0;
            for (int32_t k = 0; k < m; ++k) mean += x[k] * (mu[k] - mu0[k]);
            for (int32_t j = 0; j < n; ++j) {
                const int32_t c = free[j] - f;
                s[j][l] = x[c] * ((mu[c] - mu0[c]) - mean) / kNewtonDiff;
            }
        }
        fv = f0;
        mu = mu0;
        return curvature_test(x, s);
    }

    // The Jacobian and s of jacobian() from the model's second derivatives
    // of the potentials at the fractions x of the evaluation at v: with
    // dx_j / dv_l = x_l (delta_jl - x_j), d mu_k / dv_l = x_l (H_kl - sum_j
    // H_kj x_j), and d ln A / dv_l = x_l.
    bool analytic_jacobian(const std::array<double, kNewtonSize>& x, NewtonMatrix& jac, NewtonMatrix& s) {
        std::array<double, kNewtonSize * kNewtonSize> H;
        if (!kohler_toop_curvature(p, H.data(), kNewtonSize)) return false;
        std::array<double, kNewtonSize> hx;
        for (int32_t k = 0; k < m; ++k) {
            double t = 0.0;
            for (int32_t j = 0; j < m; ++j) t += H[k * kNewtonSize + j] * x[j];
            hx[k] = t;
        }
        for (int32_t l = 0; l < n; ++l) {
            const int32_t cl = free[l] - f;
            const double xl = x[cl];
            std::array<double, kNewtonSize> dmu;
            double mean = 0.0;
            for (int32_t k = 0; k < m; ++k) {
                dmu[k] = xl * (H[k * kNewtonSize + cl] - hx[k]);
                mean += x[k] * dmu[k];
            }
            for (int32_t k = 0; k < n; ++k) jac[k][l] = -dmu[free[k] - f] - xl;
            for (int32_t j = 0; j < n; ++j) {
                const int32_t c = free[j] - f;
                s[j][l] = x[c] * (dmu[c] - mean);
            }
        }
        return true;
    }

    // The curvature test of jacobian() on s.
    bool curvature_test(const std::array<double, kNewtonSize>& x, NewtonMatrix& s) const {
        // Second variation of sum x (POTENTIAL_SUM - mu) along dx = P dv,
        // P[k][j] = x_k (delta_kj - x_j): -dv' P' (dmu/dv) dv = -dv' s dv,
        // negative definite at a maximum. Where the free constituents make up
        // the phase, dv = 1 leaves the fractions as they are and is taken out
        // (directions e_j - e_r, r the free constituent of largest fraction).
        double held = 1.0;
        int32_t r = 0;
        for (int32_t j = 0; j < n; ++j) {
            held -= x[free[j] - f];
            if (x[free[j] - f] > x[free[r] - f]) r = j;
        }
        int32_t q = n;
        if (held < 1e-3) {
            NewtonMatrix t;
            int32_t jj = 0;
            for (int32_t j = 0; j < n; ++j) {
                if (j == r) continue;
                int32_t ll = 0;
                for (int32_t l = 0; l < n; ++l) {
                    if (l == r) continue;
                    t[jj][ll++] = s[j][l] - s[j][r] - s[r][l] + s[r][r];
                }
                ++jj;
            }
            q = n - 1;
            for (int32_t j = 0; j < q; ++j)
                for (int32_t l = 0; l < q; ++l) s[j][l] = t[j][l];
        }
        // Cholesky of the symmetric part, scaled to a unit diagonal.
        std::array<double, kNewtonFree> scale;
        for (int32_t j = 0; j < q; ++j) {
            if (!(s[j][j] > 0.0)) return false;
            scale[j] = 1.0 / std::sqrt(s[j][j]);
        }
        for (int32_t j = 0; j < q; ++j)
            for (int32_t l = 0; l < j; ++l) s[j][l] = 0.5 * (s[j][l] + s[l][j]) * scale[j] * scale[l];
        for (int32_t j = 0; j < q; ++j) {
            double d = 1.0;
            for (int32_t l = 0; l < j; ++l) d -= s[j][l] * s[j][l];
            if (!(d > 1e-8)) return false;
            d = std::sqrt(d);
            for (int32_t i = j + 1; i < q; ++i) {
                double w = s[i][j];
                for (int32_t l = 0; l < j; ++l) w -= s[i][l] * s[j][l];
                s[i][j] = w / d;
            }
        }
        return true;
    }
};

// While set, Newton's steps of a start of a search that gathers ends
// (search_ends) stop once they land where the damped passes would end the
// start as joined, and newton_joined_end is set: the pass after the steps
// would end it there anyway, and the steps that closed in on the fixed point
// inside that end were wasted.
bool newton_ends_join = false;
bool newton_joined_end = false;

// The inverse Jacobian at the fixed point where Newton's method last
// converged within the search in hand, and that point. The starts of one
// search read the same potentials, and those of an absent instance led by each
// constituent mostly climb back to the one composition (NobleMetals-Kaye,
// 1973 K: the absent fcc and hcp instances, four starts each onto the present
// instance). A later Newton start near that point takes the kept inverse in
// place of one by differences (a free constituent's evaluation each); where
// it does not converge as fast as Newton's method does, the start goes back
// to its own Jacobian, as it would have without it. The starts of the
// retest of an absent instance (newton_ends_join), each a search of its own
// at the same potentials, share it the same way: those of NobleMetals-Kaye's
// fcc and hcp instances each found the same Jacobian at the present instance.
constexpr double kKeptInverseReach = 1.0;  // largest change of one ln a from the kept point
struct KeptInverse {
    bool valid = false;
    int32_t serial = -1;  // search_ends.serial of the search that kept it; -1: none
    int32_t p = 0, n = 0;
    std::array<int32_t, kNewtonFree> free;
    std::array<double, kNewtonFree> v;
    NewtonMatrix inv;

    bool serves(const NewtonSearch& s) const {
        if (!valid || p != s.p || n != s.n) return false;
        for (int32_t k = 0; k < n; ++k)
            if (free[k] != s.free[k] || !(std::fabs(v[k] - s.v[k]) <= kKeptInverseReach)) return false;
        return true;
    }
    void keep(const NewtonSearch& s, const NewtonMatrix& m) {
        valid = true;
        serial = newton_ends_join && search_ends.phase == s.p ? search_ends.serial : -1;
        p = s.p;
        n = s.n;
        free = s.free;
        v = s.v;
        inv = m;
    }
};
KeptInverse kept_inverse;

bool ends_on_present_instance(int32_t p);
void join_present_instance(int32_t p);

// The state a Newton probe starts from, put back where it does not join.
struct ProbeState {
    double activity = 0.0;
    std::array<double, kNewtonSize> act{}, frac{};
    KeptInverse inverse;
    void take(int32_t p) {
        activity = PHASE_ACTIVITY(p);
        const int32_t f = PHASE_FIRST(p), m = std::min<int32_t>(PHASE_END(p) - f + 1, kNewtonSize);
        for (int32_t k = 0; k < m; ++k) {
            act[k] = CONSTITUENT_ACTIVITY(f + k);
            frac[k] = MOLE_FRACTION(f + k);
        }
        // An inverse not kept is never read: only a kept one is copied.
        if (kept_inverse.valid) inverse = kept_inverse;
        else inverse.valid = false;
    }
    void put_back(int32_t p) const {
        PHASE_ACTIVITY(p) = activity;
        const int32_t f = PHASE_FIRST(p), m = std::min<int32_t>(PHASE_END(p) - f + 1, kNewtonSize);
        for (int32_t k = 0; k < m; ++k) {
            CONSTITUENT_ACTIVITY(f + k) = act[k];
            MOLE_FRACTION(f + k) = frac[k];
        }
        if (inverse.valid) kept_inverse = inverse;
        else kept_inverse.valid = false;
        newton_joined_end = false;
    }
};
ProbeState probe_state;

// From the activities the damped passes reached, the fixed point by Newton's
// method, taken when it lies within `reach` of them in every ln a and
// satisfies F to `goal`. Otherwise the activities and fractions are put
// back, as the next pass expects them, and false.
// join: a start that the search compares with the present instance of its
// phase; once a step lands where the comparison takes it for that instance
// (ends_on_present_instance), the steps end there and p takes the
// instance's composition, as a converged start would be taken.
bool newton_fixed_point(int32_t p, int32_t kind, double goal, double reach, bool join = false) {
    NewtonSearch s;
    s.p = p;
    s.f = PHASE_FIRST(p);
    s.m = PHASE_END(p) - s.f + 1;
    s.n = NUM_FREE_CONSTITUENTS;
    s.kind = kind;
    s.analytic = MODEL_CODE(p).begins_with(" QKTO");
    const int32_t n = s.n;
    if (n > kNewtonFree || s.m > kNewtonSize || n < 1) return false;
    std::array<double, kNewtonSize> act0, frac0;
    for (int32_t k = 0; k < s.m; ++k) {
        act0[k] = CONSTITUENT_ACTIVITY(s.f + k);
        frac0[k] = MOLE_FRACTION(s.f + k);
    }
    std::array<double, kNewtonFree> v0;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = FREE_CONSTITUENT_LIST(k + 1);
        // A constituent all but gone heads for a zero fraction, where F has
        // no root: the damped passes take it there.
        if (!(MOLE_FRACTION(i) > kNewtonLeast) || !(CONSTITUENT_ACTIVITY(i) > 0.0)) return false;
        s.free[k] = i;
        v0[k] = s.v[k] = std::log(CONSTITUENT_ACTIVITY(i));
    }
    auto give_back = [&]() {
        for (int32_t k = 0; k < s.m; ++k) {
            CONSTITUENT_ACTIVITY(s.f + k) = act0[k];
            MOLE_FRACTION(s.f + k) = frac0[k];
        }
        PHASE_ACTIVITY(p) = activity_sum(p);
        return false;
    };
    if (!s.evaluate()) return give_back();
    // sum x (POTENTIAL_SUM - mu) at the start: its maximum, ln A, is where F = 0.
    double start_value = std::log(PHASE_ACTIVITY(p));
    for (int32_t k = 0; k < n; ++k) start_value += MOLE_FRACTION(s.free[k]) * s.fv[k];
    // Newton's steps from v0 (evaluated) on inv, an inverse of the Jacobian by
    // differences (fresh) or the kept one, updated by Broyden's method; true
    // at the fixed point. On the kept inverse a step that fails or closes in
    // slowly ends them.
    NewtonMatrix inv;
    bool joined = false;  // the steps ended on the present instance
    auto steps = [&](bool fresh) {
        const bool on_kept = !fresh;
        double res = s.largest_residual();
        for (int32_t step = 0; step < kNewtonSteps; ++step) {
            std::array<double, kNewtonFree> dv;
            const auto f_old = s.fv;
            double big = 0.0;
            for (int32_t k = 0; k < n; ++k) {
                double d = 0.0;
                for (int32_t j = 0; j < n; ++j) d -= inv[k][j] * s.fv[j];
                dv[k] = d;
                big = std::max(big, std::fabs(d));
            }
            const double damp = big > kNewtonMove ? kNewtonMove / big : 1.0;
            for (int32_t k = 0; k < n; ++k) {
                dv[k] *= damp;
                s.v[k] += dv[k];
                if (!(std::fabs(s.v[k] - v0[k]) <= reach)) return false;
            }
            if (!s.evaluate()) return false;
            if (newton_ends_join && search_ends.phase == p && recording == nullptr && search_ends.near(p))
                return newton_joined_end = true;
            const double now = s.largest_residual();
            if (now <= goal) return std::log(PHASE_ACTIVITY(p)) >= start_value - 1e-12;
            if (join && ends_on_present_instance(p)) return joined = true;
            if (now > 0.5 * res) {
                // Slow: the Jacobian no longer serves.
                if (on_kept || (fresh && now >= res)) return false;
                if (!s.jacobian(inv) || !invert(inv, n)) return false;
                fresh = true;
            } else {
                // inv += (dv - inv y) dv' inv / (dv' inv y), y the change of F.
                std::array<double, kNewtonFree> y, iy, ti;
                for (int32_t k = 0; k < n; ++k) y[k] = s.fv[k] - f_old[k];
                double den = 0.0;
                for (int32_t k = 0; k < n; ++k) {
                    double a = 0.0, b = 0.0;
                    for (int32_t j = 0; j < n; ++j) {
                        a += inv[k][j] * y[j];
                        b += dv[j] * inv[j][k];
                    }
                    iy[k] = a;
                    ti[k] = b;
                }
                for (int32_t k = 0; k < n; ++k) den += dv[k] * iy[k];
                if (std::fabs(den) > 1e-300) {
                    for (int32_t k = 0; k < n; ++k) {
                        const double c = (dv[k] - iy[k]) / den;
                        for (int32_t j = 0; j < n; ++j) inv[k][j] += c * ti[j];
                    }
                }
                fresh = false;
            }
            res = now;
        }
        return false;
    };
    if (kept_inverse.serves(s)) {
        inv = kept_inverse.inv;
        if (steps(false)) {
            kept_inverse.keep(s, inv);
            if (joined) join_present_instance(p);
            return true;
        }
        // Once more from the start, as without the kept inverse.
        s.v = v0;
        if (!s.evaluate()) return give_back();
    }
    if (!s.jacobian(inv) || !invert(inv, n) || !steps(true)) return give_back();
    kept_inverse.keep(s, inv);
    if (joined) join_present_instance(p);
    return true;
}

// The search of a candidate of two constituents, both free, is a search in
// one variable: the fixed point F = 0 holds where the two constituents'
// POTENTIAL_SUM - CHEMICAL_POTENTIAL agree, g(t) = F_1 - F_2 = 0 over
// t = ln(x_1 / x_2), and g is the slope of sum x (POTENTIAL_SUM - mu) along
// t. In an ideal mixture g is a straight line, its slope minus the sites of
// the mixing sublattice (1 in a phase of one lattice): one root, which the
// damped passes reach from any start, and the step from the start along that
// slope lands on it (ZrH-Dupin at 1000 K: the ideal (Zr)(H,Va)n hydrides,
// some ten damped passes and four evaluations of Newton's method each, now
// two evaluations). Secant steps, inside a bracket of the root once they
// have one, cover any rounding of the line. In a phase with excess terms g
// can have two roots close together, and the damped passes, which move the
// activities of the two constituents each by its own limit, can pass over
// the nearer one (FeMnCaS-1 at 369 K: from a composition of 0.54 over the
// root at 0.040 to the one at 0.023, where the calculation ends 875 J lower);
// such phases keep the damped passes and Newton's method, unless their G is
// shown convex in the two fractions (below): then g has one root.
constexpr int32_t kScalarEvaluations = 40;
// Change of t that ends the search: the relative change of either fraction,
// the lesser one's too, is at most this.
constexpr double kScalarEnd = 1e-12;
// The same for Newton's steps on the exact slope (a convex model): the step
// is the distance to the root to second order in it, and one this small
// ends the search where it stands.
constexpr double kConvexEnd = 1e-10;
constexpr double kScalarEdge = 700.0;  // |t| beyond which the search gives up

// A phase of two constituents searched by Newton's method, without excess
// or magnetic terms.
bool ideal_scalar_model(int32_t p) {
    return PHASE_END(p) - PHASE_FIRST(p) == 1 && !quadruplet_liquid(p) && newton_model(p) &&
           MODEL_CODE(p).at(6) != 'M' && EXCESS_LAST(p) < EXCESS_FIRST(p) && MAG_LAST(p) < MAG_FIRST(p);
}

// The slope of g that ideal mixing gives: minus the sites of the mixing
// sublattice (one for a phase of one lattice).
double ideal_slope(int32_t p) {
    if (!one_mixing_sublattice(p)) return -1.0;
    for (int32_t s = 1; s <= std::min<int32_t>(NUM_SUBLATTICES(p), MAX_SUBLATTICES); ++s)
        if (SUBLATTICE_NCON(p, s) > 1 && SUBLATTICE_SITES(p, s) > 0.0) return -SUBLATTICE_SITES(p, s);
    return -1.0;
}

// A candidate of two constituents whose phase mixes them on one sublattice,
// the others holding one constituent each, with Redlich-Kister series of
// that pair as its only excess terms: in u = x_1 - x_2 the excess is
// E = (1 - u^2)/4 S(u), S(u) = sum c_k u^k over RT, and g(t) falls with t
// at the rate q(u) = n + x_1 x_2 E''(x_1), n the sites of the mixing
// sublattice. Where q > 0 over the whole range, G is convex in x_1 and the
// fixed point is the one root of a falling g, which the damped passes reach
// from every start and the search in one variable reaches too, by Newton's
// steps on the exact slope. x_1 x_2 E'' = (1 - u^2)/4 B(u) with
// B_j = (j + 1)(j + 2)(c_(j+2) - c_j).
constexpr int32_t kConvexSeries = 10;       // longest Redlich-Kister series taken
constexpr int32_t kConvexDegree = kConvexSeries + 1;
constexpr double kConvexMargin = 1e-3;       // q is to stay above this fraction of n
constexpr int32_t kConvexSplits = 6;         // halvings of the range the proof may take

struct ConvexModel {
    bool convex = false;
    double sites = 0.0;
    int32_t nb = 0;                            // coefficients of B
    std::array<double, kConvexSeries> b{};     // B(u) = sum b_j u^j
    // Where the proof was made: the scope of phase data and the state point.
    uint32_t serial = 0;
    double temperature = 0.0, pressure = 0.0;

    int32_t nc = 0;                            // coefficients of S
    std::array<double, kConvexSeries> c{};     // S(u) = sum c_k u^k

    // dg/dt at fractions x1 (of the first constituent) and x2.
    double slope(double x1, double x2) const {
        const double u = x1 - x2;
        double s = 0.0;
        for (int32_t j = nb - 1; j >= 0; --j) s = s * u + b[static_cast<size_t>(j)];
        return -(sites + x1 * x2 * s);
    }

    // dE/dx_1 = -u S(u) + 2 x1 x2 S'(u), the excess part of g with its sign
    // turned.
    double excess_slope(double x1, double x2) const {
        const double u = x1 - x2;
        double v = 0.0, d = 0.0;
        for (int32_t k = nc - 1; k >= 0; --k) {
            d = d * u + v;
            v = v * u + c[static_cast<size_t>(k)];
        }
        return -u * v + 2.0 * x1 * x2 * d;
    }

    // The root of g along t that the model gives, from g at t: over t' the
    // model has g(t') = g + n (t - t') + E'(t) - E'(t'), which falls, so the
    // root is bracketed where the bound of |E'| puts it and found by Newton's
    // steps kept inside the bracket. Needs no evaluation of the phase; NaN
    // where the numbers leave the range.
    double root(double t, double g) const {
        double x1 = 0.0, x2 = 0.0;
        auto fractions = [&](double at) {
            const double e = std::exp(-std::fabs(at)), small = e / (1.0 + e), large = 1.0 / (1.0 + e);
            x1 = at >= 0.0 ? large : small;
            x2 = at >= 0.0 ? small : large;
        };
        fractions(t);
        const double k = g + sites * t + excess_slope(x1, x2);
        double bound = 0.0;
        for (int32_t j = 0; j < nc; ++j) bound += std::fabs(c[static_cast<size_t>(j)]) * (1.0 + 0.5 * j);
        double lo = (k - bound) / sites - 1.0, hi = (k + bound) / sites + 1.0;
        if (!std::isfinite(lo) || !std::isfinite(hi)) return std::numeric_limits<double>::quiet_NaN();
        double r = std::clamp(t, lo, hi);
        for (int32_t n = 0; n < 200; ++n) {
            fractions(r);
            const double h = k - sites * r - excess_slope(x1, x2);
            if (h > 0.0) {
                lo = r;
            } else if (h < 0.0) {
                hi = r;
            } else {
                return r;
            }
            double next = r - h / slope(x1, x2);
            if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
            if (std::fabs(next - r) <= 1e-14 * std::max(1.0, std::fabs(r))) return next;
            r = next;
        }
        return r;
    }
};

// Bumped whenever the phase data may have changed (a minimisation begins or
// ends): kept proofs are taken only within the minimisation they were made in.
uint32_t convex_serial = 1;
std::array<ConvexModel, MAX_SOLUTION_PHASES + 1> convex_models;
ConvexModel convex_scratch;

// Whether the polynomial of Bernstein coefficients w[0..d] over an interval
// stays at or above `floor` there: by its coefficients, halving the interval
// where they do not show it.
bool bernstein_above(const double* w, int32_t d, double floor, int32_t splits) {
    double lo = w[0];
    for (int32_t j = 1; j <= d; ++j) lo = std::min(lo, w[j]);
    if (lo >= floor) return true;
    // The end coefficients are the values at the ends.
    if (!(w[0] >= floor) || !(w[d] >= floor) || splits == 0) return false;
    std::array<double, kConvexDegree + 1> left{}, right{}, c{};
    for (int32_t j = 0; j <= d; ++j) c[static_cast<size_t>(j)] = w[j];
    for (int32_t r = 0; r <= d; ++r) {
        left[static_cast<size_t>(r)] = c[0];
        right[static_cast<size_t>(d - r)] = c[static_cast<size_t>(d - r)];
        for (int32_t j = 0; j < d - r; ++j) c[static_cast<size_t>(j)] = 0.5 * (c[static_cast<size_t>(j)] + c[static_cast<size_t>(j + 1)]);
    }
    return bernstein_above(left.data(), d, floor, splits - 1) && bernstein_above(right.data(), d, floor, splits - 1);
}

// The series S of p in u = x_F - x_(F+1) and its mixing sublattice's sites,
// into m, and whether the phase has the form above; false for any other term
// or model.
bool convex_candidate_form(int32_t p, ConvexModel& m) {
    std::array<double, kConvexSeries>& c = m.c;
    int32_t& nc = m.nc;
    const int32_t f = PHASE_FIRST(p);
    if (PHASE_END(p) - f != 1 || !one_mixing_sublattice(p) || !newton_model(p) || quadruplet_liquid(p)) return false;
    const std::string_view code = MODEL_CODE(p).view();
    if (code != " SUBL " && code != " SUBLM") return false;
    // Site logarithms weighted by the sites, excess terms in site fractions
    // (no charge weights), nothing averaged in.
    if (!(PHASE_FLAGS(p, 1) > 0) || (PHASE_FLAGS(p, 2) & 1) || (AVERAGING_FLAG(p) & 1)) return false;
    if (code == " SUBLM") {
        // Magnetic only in name: no terms and Tc = beta = 0 for both end
        // members, so the magnetic part is 0 at every composition.
        if (MAG_LAST(p) >= MAG_FIRST(p)) return false;
        for (int32_t i = f; i <= f + 1; ++i)
            if (CONSTITUENT_DATA(i, 1) != 0.0 || CONSTITUENT_DATA(i, 2) != 0.0) return false;
    }
    int32_t s = 0;
    for (int32_t k = 1; k <= std::min<int32_t>(NUM_SUBLATTICES(p), MAX_SUBLATTICES); ++k) {
        if (SUBLATTICE_NCON(p, k) > 1) {
            if (s != 0) return false;
            s = k;
        } else if (MEMBER_SITE(f, k) != MEMBER_SITE(f + 1, k)) {
            return false;
        }
    }
    if (s == 0 || SUBLATTICE_NCON(p, s) != 2 || !(SUBLATTICE_SITES(p, s) > 0.0)) return false;
    const int32_t first = MEMBER_SITE(f, s), second = MEMBER_SITE(f + 1, s);
    if (first == second) return false;
    m.sites = SUBLATTICE_SITES(p, s);
    c.fill(0.0);
    nc = 0;
    for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p);) {
        // A binary Redlich-Kister term of the pair on s, the other
        // positions the one constituent of their sublattice (fraction 1).
        if (t < 1 || t > MAX_EXCESS_TERMS) return false;
        const int32_t n = EXCESS_TERM_CODE(t) % 100, rows = EXCESS_TERM_ROWS(t);
        if (EXCESS_TERM_SUBLATTICE(t, 1) != 3 || n < 2 || n > 8 || rows < 1 || rows > kConvexSeries ||
            t + rows - 1 > MAX_EXCESS_TERMS)
            return false;
        const int32_t a = EXCESS_TERM_SITE(t, 2), b = EXCESS_TERM_SITE(t, 3);
        if (EXCESS_TERM_SUBLATTICE(t, 2) != s || EXCESS_TERM_SUBLATTICE(t, 3) != s) return false;
        if (!((a == first && b == second) || (a == second && b == first))) return false;
        for (int32_t l = 3; l <= n; ++l) {
            const int32_t k = EXCESS_TERM_SUBLATTICE(t, 1 + l);
            if (k < 1 || k > MAX_SUBLATTICES || k == s || EXCESS_TERM_SITE(t, 1 + l) != MEMBER_SITE(f, k)) return false;
        }
        // x_b - x_a = -u: the odd coefficients change sign.
        const double sign = a == first ? 1.0 : -1.0;
        double w = 1.0;
        for (int32_t k = 0; k < rows; ++k, w *= sign) c[static_cast<size_t>(k)] += w * EXCESS_TERM_VALUE(t + k);
        nc = std::max(nc, rows);
        t += rows;
    }
    return true;
}

// Whether q > 0 over the whole range (by a margin): the proof, from the
// power coefficients of q in u over [-1, 1] taken to Bernstein coefficients.
bool prove_convex(ConvexModel& m) {
    auto coeff = [&](int32_t k) { return k >= 0 && k < m.nc ? m.c[static_cast<size_t>(k)] : 0.0; };
    m.nb = std::max(m.nc, 1);
    for (int32_t j = 0; j < m.nb; ++j) m.b[static_cast<size_t>(j)] = (j + 1.0) * (j + 2.0) * (coeff(j + 2) - coeff(j));
    // q(u) = n + (1 - u^2)/4 B(u), of degree d = nb + 1.
    const int32_t d = m.nb + 1;
    std::array<double, kConvexDegree + 1> q{}, a{};
    for (int32_t j = 0; j < m.nb; ++j) {
        q[static_cast<size_t>(j)] += 0.25 * m.b[static_cast<size_t>(j)];
        q[static_cast<size_t>(j + 2)] -= 0.25 * m.b[static_cast<size_t>(j)];
    }
    q[0] += m.sites;
    // In s over [0, 1], u = 2s - 1 (Horner's scheme), then by Bernstein's basis.
    for (int32_t j = d; j >= 0; --j) {
        for (int32_t k = d; k >= 1; --k) a[static_cast<size_t>(k)] = 2.0 * a[static_cast<size_t>(k - 1)] - a[static_cast<size_t>(k)];
        a[0] = -a[0] + q[static_cast<size_t>(j)];
    }
    std::array<double, kConvexDegree + 1> w{};
    double big = 0.0;
    for (int32_t j = 0; j <= d; ++j) {
        // w_j = sum over i <= j of C(j, i) / C(d, i) a_i.
        double s = 0.0, ratio = 1.0;
        for (int32_t i = 0; i <= j; ++i) {
            s += ratio * a[static_cast<size_t>(i)];
            ratio *= static_cast<double>(j - i) / static_cast<double>(d - i);
        }
        w[static_cast<size_t>(j)] = s;
        big = std::max(big, std::fabs(s));
    }
    for (int32_t j = 0; j <= d; ++j) big = std::max(big, std::fabs(q[static_cast<size_t>(j)]));
    // The margin, and above the rounding of the coefficients.
    const double floor = kConvexMargin * m.sites + 1e-12 * big;
    return bernstein_above(w.data(), d, floor, kConvexSplits);
}

// The proof for p at the present state point, kept within a minimisation.
const ConvexModel& convex_model(int32_t p) {
    const bool keep = memo.in_minimisation && p >= 1 && p <= MAX_SOLUTION_PHASES;
    ConvexModel& m = keep ? convex_models[static_cast<size_t>(p)] : convex_scratch;
    if (keep && m.serial == convex_serial && bits_equal(m.temperature, CURRENT_TEMPERATURE) &&
        bits_equal(m.pressure, CURRENT_PRESSURE))
        return m;
    m.serial = convex_serial;
    m.temperature = CURRENT_TEMPERATURE;
    m.pressure = CURRENT_PRESSURE;
    m.c.fill(0.0);
    m.nc = 0;
    m.convex = convex_candidate_form(p, m) && prove_convex(m);
    return m;
}

// From the activities the search starts from, the fixed point of the two
// free constituents; true when found, the fractions there evaluated and the
// activities those of the fixed point. Otherwise the activities and
// fractions are put back and false. With a convex model (see above) each
// step is Newton's on its slope; else it is the secant's, or the ideal one.
bool scalar_fixed_point(int32_t p, int32_t kind, const ConvexModel* convex) {
    const int32_t f = PHASE_FIRST(p);
    const int32_t i1 = FREE_CONSTITUENT_LIST(1), i2 = FREE_CONSTITUENT_LIST(2);
    const double act1 = CONSTITUENT_ACTIVITY(i1), act2 = CONSTITUENT_ACTIVITY(i2);
    if (!(act1 > 0.0) || !(act2 > 0.0) || !std::isfinite(act1) || !std::isfinite(act2)) return false;
    const double frac1 = MOLE_FRACTION(f), frac2 = MOLE_FRACTION(f + 1);
    auto give_back = [&]() {
        CONSTITUENT_ACTIVITY(i1) = act1;
        CONSTITUENT_ACTIVITY(i2) = act2;
        MOLE_FRACTION(f) = frac1;
        MOLE_FRACTION(f + 1) = frac2;
        PHASE_ACTIVITY(p) = activity_sum(p);
        return false;
    };
    double d1 = 0.0, d2 = 0.0;
    // Fractions at t, one evaluation, g there; false where a potential
    // difference leaves the range the passes take.
    auto evaluate = [&](double t) {
        // x_1 = 1 / (1 + e^-t), x_2 = 1 - x_1, each without cancellation.
        const double e = std::exp(-std::fabs(t)), small = e / (1.0 + e), large = 1.0 / (1.0 + e);
        MOLE_FRACTION(i1) = t >= 0.0 ? large : small;
        MOLE_FRACTION(i2) = t >= 0.0 ? small : large;
        if (kind != 0) {
            evaluate_kept(p, kind);
        } else {
            COMPUTE_PHASE_POTENTIALS(p, 3);
        }
        d1 = POTENTIAL_SUM(i1) - CHEMICAL_POTENTIAL(i1);
        d2 = POTENTIAL_SUM(i2) - CHEMICAL_POTENTIAL(i2);
        return d1 > kLnFloor && d1 < -kLnFloor && d2 > kLnFloor && d2 < -kLnFloor;
    };
    double t = std::log(act1) - std::log(act2);
    if (!evaluate(t)) return give_back();
    double g = d1 - d2;
    const double ideal = ideal_slope(p);
    // Bracket: g > 0 at lo, g < 0 at hi (t_lo < root < t_hi) once both are set.
    bool has_lo = false, has_hi = false;
    double lo = 0.0, hi = 0.0;
    double t_prev = 0.0, g_prev = 0.0;
    bool has_prev = false;
    // The last two steps of t.
    double step_last = std::numeric_limits<double>::infinity(), step_before = step_last;
    for (int32_t n = 0; n < kScalarEvaluations; ++n) {
        if (g > 0.0) {
            if (!has_lo || t > lo) lo = t;
            has_lo = true;
        } else if (g < 0.0) {
            if (!has_hi || t < hi) hi = t;
            has_hi = true;
        }
        const double x1 = MOLE_FRACTION(i1), x2 = MOLE_FRACTION(i2);
        // The secant slope of the last two points where it falls, else the
        // ideal one.
        double slope = ideal;
        if (convex != nullptr) {
            slope = convex->slope(MOLE_FRACTION(f), MOLE_FRACTION(f + 1));
        } else if (has_prev && t != t_prev) {
            const double s = (g - g_prev) / (t - t_prev);
            if (s < 0.0 && std::isfinite(s)) slope = s;
        }
        double next = g == 0.0 ? t : t - g / slope;
        bool done = g == 0.0 || (convex != nullptr && std::fabs(next - t) <= kConvexEnd);
        // A convex model's g is known in t up to a constant, which this
        // evaluation gives: the step goes to the model's root at once, and
        // the evaluation there only confirms it.
        if (!done && convex != nullptr && i1 == f && i2 == f + 1) {
            const double r = convex->root(t, g);
            if ((r - t) * g > 0.0) next = r;
        }
        if (!done && has_lo && has_hi) {
            // Inside the bracket; by halves where the secant step leaves it
            // or is not below half the step before the last. Done where the
            // secant step, about the distance to the root, or the bracket
            // is below kScalarEnd.
            if (next > lo && next < hi && 2.0 * std::fabs(next - t) <= std::fabs(step_before)) {
                done = std::fabs(next - t) <= kScalarEnd;
            } else {
                next = 0.5 * (lo + hi);
                done = hi - lo <= kScalarEnd;
            }
        } else if (!done && (next - t) * g <= 0.0) {
            return give_back();  // not towards the root
        }
        if (done) {
            // At the fixed point: ln A where both F agree.
            const double ln_a = x1 * d1 + x2 * d2;
            if (!(ln_a < -kLnFloor)) return give_back();
            const double a = std::exp(ln_a);
            CONSTITUENT_ACTIVITY(i1) = a * x1;
            CONSTITUENT_ACTIVITY(i2) = a * x2;
            PHASE_ACTIVITY(p) = activity_sum(p);
            return true;
        }
        if (!(std::fabs(next) < kScalarEdge)) return give_back();
        step_before = step_last;
        step_last = next - t;
        t_prev = t;
        g_prev = g;
        has_prev = true;
        t = next;
        if (!evaluate(t)) return give_back();
        g = d1 - d2;
    }
    return give_back();
}

// Restart starts of an absent instance that ran onto its present namesake.
// Each stability test of a calculation restarts the search of such an
// instance from the composition led by each of its constituents in turn, and
// on a phase without a gap every one of them climbs back to the present
// instance (NobleMetals-Kaye, 1973 K: three starts of some 15 evaluations
// each, in every test). Within one calculation a start that ran onto the
// present instance is not run again while the potentials the search reads and
// the composition of that instance have stayed about where they were: it is
// taken as joined at once and the next start follows. Kept for phases of one
// lattice listed twice, whose starts depend on nothing else.
constexpr int32_t kJoinSlots = 16;
constexpr int32_t kJoinSize = 16;         // constituents of a phase recorded
constexpr double kJoinPotentialMove = 0.03;  // largest change of a potential sum (mu/RT)
constexpr double kJoinFractionMove = 0.01;   // largest change of a fraction of the present instance

struct CornerJoin {
    int32_t phase = 0;  // 0: slot free
    int32_t start = 0;  // the restart count of the start
    int32_t copy = 0;   // the present instance it ran onto
    std::array<double, kJoinSize> psum{}, copy_frac{};
    std::array<int8_t, kJoinSize> free{};
};
CornerJoin corner_joins[kJoinSlots];
int32_t next_corner_join = 0;

bool corner_join_phase(int32_t p) {
    return PHASE_COPY_COUNT(p) == 1 && PHASE_END(p) - PHASE_FIRST(p) + 1 <= kJoinSize && NUM_SUBLATTICES(p) <= 1 &&
           MULTI_SUBLATTICE_PHASE(p) == 0 && EQUIVALENT_SUBLATTICE_COUNT(p) == 0 && SUBO_PARTNER(p) == 0 &&
           !ionic_liquid(p) && !(PHASE_FLAGS(p, 4) & 1) && PHASE_LAST_BASIC(p) == PHASE_END(p) &&
           PHASE_LAST(p) == PHASE_END(p);
}

CornerJoin* find_corner_join(int32_t p, int32_t start) {
    for (auto& j : corner_joins)
        if (j.phase == p && j.start == start) return &j;
    return nullptr;
}

// Notes that the search of p started at restart `start` ran onto its present
// instance.
void note_corner_join(int32_t p, int32_t start) {
    const int32_t q = PHASE_COPY(p, 1);
    if (start < 1 || !corner_join_phase(p) || !(PHASE_AMOUNT(q) > 0.0)) return;
    // A start that lost every constituent ends empty, not on the instance.
    bool empty = true;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p) && empty; ++i) empty = MOLE_FRACTION(i) == 0.0;
    if (empty) return;
    CornerJoin* j = find_corner_join(p, start);
    if (j == nullptr) {
        j = &corner_joins[next_corner_join];
        next_corner_join = (next_corner_join + 1) % kJoinSlots;
    }
    const int32_t f = PHASE_FIRST(p), fq = PHASE_FIRST(q);
    j->phase = p;
    j->start = start;
    j->copy = q;
    for (int32_t i = f; i <= PHASE_END(p); ++i) {
        const auto k = static_cast<size_t>(i - f);
        j->free[k] = FREE_CONSTITUENT(i) ? 1 : 0;
        j->psum[k] = FREE_CONSTITUENT(i) ? POTENTIAL_SUM(i) : 0.0;
        j->copy_frac[k] = MOLE_FRACTION(fq + (i - f));
    }
}

// Whether the start of p at the present restart count ran onto the present
// instance before, at about the potentials and the instance's composition
// of now.
bool corner_joins_again(int32_t p) {
    if (RESTART_COUNT < 1 || RESTART_POSITION != RESTART_COUNT || !corner_join_phase(p)) return false;
    const CornerJoin* j = find_corner_join(p, RESTART_COUNT);
    if (j == nullptr || j->copy != PHASE_COPY(p, 1) || !(PHASE_AMOUNT(j->copy) > 0.0)) return false;
    const int32_t f = PHASE_FIRST(p), fq = PHASE_FIRST(j->copy);
    for (int32_t i = f; i <= PHASE_END(p); ++i) {
        const auto k = static_cast<size_t>(i - f);
        if (j->free[k] != (FREE_CONSTITUENT(i) ? 1 : 0)) return false;
        if (FREE_CONSTITUENT(i) && !(std::fabs(POTENTIAL_SUM(i) - j->psum[k]) <= kJoinPotentialMove)) return false;
        if (!(std::fabs(MOLE_FRACTION(fq + (i - f)) - j->copy_frac[k]) <= kJoinFractionMove)) return false;
    }
    return true;
}

// Whether the start of p now under way is one the search compares with the
// present instance of p (a phase of corner joins) and p lies where that
// comparison takes it for the instance: within 0.001 of its composition in
// every fraction and, after a restart, within 1% of its activity on the same
// side of 1. Newton's steps that reach this far converge onto the instance,
// and the comparison then restarts the search from the next start anyway
// (NobleMetals-Kaye at 1973 K: the absent fcc and hcp instances, each start
// of which ran onto the present one, took two Newton steps in three within
// 0.001 of it).
bool ends_on_present_instance(int32_t p) {
    if (NUM_FREE_CONSTITUENTS <= 1 || RESTART_POSITION != RESTART_COUNT || !corner_join_phase(p)) return false;
    const int32_t q = PHASE_COPY(p, 1);
    if (!(PHASE_AMOUNT(q) > 0.0)) return false;
    if (RESTART_COUNT != 0) {
        const double a = PHASE_ACTIVITY(p), aq = PHASE_ACTIVITY(q);
        if (!(std::fabs(a - aq) < 0.01 * std::fabs(aq))) return false;
        const bool same_side = (a >= 1.0 && aq >= 1.0) || (a < 1.0 && aq < 1.0) || std::fabs(a - 1.0) <= 1e-14 ||
                               std::fabs(aq - 1.0) <= 1e-14;
        if (!same_side) return false;
    }
    return TEST_SAME_COMPOSITION(0, p, q, 0.001);
}

// Whether the start of p now under way is a restart from a corner of an
// absent instance that the search compares with its present one.
[[gnu::noinline]] bool corner_restart(int32_t p) {
    return NUM_FREE_CONSTITUENTS > 1 && corner_join_phase(p) && PHASE_AMOUNT(PHASE_COPY(p, 1)) > 0.0;
}

// p takes the composition of its present instance, as a start that ran onto
// it leaves it.
void join_present_instance(int32_t p) {
    const int32_t q = PHASE_COPY(p, 1), f = PHASE_FIRST(p), fq = PHASE_FIRST(q);
    for (int32_t k = 1; k <= NUM_FREE_CONSTITUENTS; ++k) {
        const int32_t i = FREE_CONSTITUENT_LIST(k);
        CONSTITUENT_ACTIVITY(i) = MOLE_FRACTION(fq + (i - f)) * PHASE_ACTIVITY(q);
    }
    const double a = activity_sum(p);
    PHASE_ACTIVITY(p) = a;
    if (a > 0.0) normalise_fractions(p, a);
}

// Solution phase at list position k. State of the step control carries over
// from phase to phase within one call.
void solution_phase(int32_t p, int32_t mode, int32_t ncomp, StepLimits& lim, bool hold_followers,
                    Start start = Start::kept) {
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
    const bool instances = PHASE_COPY_COUNT(p) > 0;
    const double cap = mode == 2 ? 1.0 : 1024.0;
    // The potentials it was found at may have moved, unless it was kept by
    // an earlier start of the retest of p in hand, at the same potentials.
    if (!(newton_ends_join && search_ends.phase == p && kept_inverse.serial == search_ends.serial))
        kept_inverse.valid = false;
    bool saved = false;
    search_ends.joined = false;
    search_ends.settled = false;
    search_ends.ran_out = false;

    PHASE_LOG_ACTIVITY(p) = 0.0;
    if (p >= 1 && p <= MAX_SOLUTION_PHASES) convex_maximum_scope[static_cast<size_t>(p)] = 0;
    int32_t nsub = 0;
    if (mode == 2) {
        if (instances) {
            // Only phases of equivalent sublattices are reordered, and put
            // back at the end: where there is none, nothing is.
            for (int32_t q = 2; q <= NUM_SOLUTION_PHASES; ++q) {
                if (q == p || EQUIVALENT_SUBLATTICE_COUNT(q) <= 0) continue;
                saved = true;
                for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i) FRACTION_BACKUP(i) = MOLE_FRACTION(i);
                ORDER_EQUIVALENT_SUBLATTICES(q, 2);
            }
        }
        // The candidate status of each constituent is left by the assemblage change.
        for (int32_t i = f; i <= e; ++i) FREE_CONSTITUENT(i) = SORTED_ORDER(i) > 5 ? -1 : 0;
    } else {
        for (int32_t i = f; i <= e; ++i) {
            CONSTITUENT_ACTIVITY(i) = 0.0;
            FREE_CONSTITUENT(i) = (SPECIES_CALC_STATUS(i) == 7 && SPECIES_AMOUNT(i) == 0.0) ? -1 : 0;
        }
        if (sub_family(p)) {
            for (int32_t s = 1; s <= NUM_SUBLATTICES(p); ++s) {
                if (SUBLATTICE_NCON(p, s) > 1) ++nsub;
            }
        }
    }

    NUM_FREE_CONSTITUENTS = 0;
    // Every free constituent of a candidate starts from what its last search
    // left, in a phase whose Newton steps take the model's second derivatives.
    bool warm = mode == 2 && start == Start::kept && MODEL_CODE(p).begins_with(" QKTO");
    // Constituents are screened for absent components only when there are any.
    bool any_absent = false;
    for (int32_t j = 1; j <= ncomp; ++j) any_absent = any_absent || ELEMENT_POTENTIAL(j) == kAbsent;
    for (int32_t i = f; i <= e; ++i) {
        if (FREE_CONSTITUENT(i) && any_absent && contains_absent(i, ncomp)) {
            FREE_CONSTITUENT(i) = 0;
            MOLE_FRACTION(i) = 0.0;
        }
        if (!FREE_CONSTITUENT(i)) {
            CONSTITUENT_ACTIVITY(i) = MOLE_FRACTION(i);
            continue;
        }
        FREE_CONSTITUENT_LIST(++NUM_FREE_CONSTITUENTS) = i;
        POTENTIAL_SUM(i) = potential_sum(i, ncomp);
        SPECIES_ACTIVITY(i) = 0.0;
        if (start == Start::end_member) {
            CONSTITUENT_ACTIVITY(i) = std::exp(std::clamp(POTENTIAL_SUM(i) - end_member_g(p, i), kLnFloor, -0.5));
        } else if (CONSTITUENT_ACTIVITY(i) == 0.0 || CONSTITUENT_ACTIVITY(i) > 1e68) {
            warm = false;
            CONSTITUENT_ACTIVITY(i) = std::exp(std::clamp(POTENTIAL_SUM(i) - STANDARD_G(i), kLnFloor, -0.5));
        }
    }

    auto finish = [&]() {
        if (mode == 2 && saved) {
            for (int32_t q = 2; q <= NUM_SOLUTION_PHASES; ++q) {
                if (q == p || EQUIVALENT_SUBLATTICE_COUNT(q) <= 0) continue;
                for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i) MOLE_FRACTION(i) = FRACTION_BACKUP(i);
            }
        }
    };
    if (NUM_FREE_CONSTITUENTS == 0) return finish();
    if (hold_followers && instances && follows_stable_instance(p)) return finish();

    SearchRecord* rec = nullptr;
    if (reuse_active && mode == 2 && start == Start::kept && reusable_phase(p)) {
        if (const SearchRecord* r = matching_record(p, lim)) {
            reuse_record(*r, p, lim);
            return finish();
        }
        rec = &start_record(p, lim);
        recording = rec;
    }

    // The step control's state from the phase before is read only when a
    // restart comes before the first step adapts it (the first adaptation
    // starts it afresh: no constituent has a previous change yet).
    bool adapted = false;
    // The last evaluation of the search came from the memo, at these fractions.
    bool last_served = false;
    std::array<double, EvaluationMemo::kMaxSize> served{};
    const bool subi_model = ionic_liquid(p);
    const bool only_free_potentials = free_potentials_only && plain_ideal_mixture(p);
    // Inlined by force: called once, and out of line every variable of the
    // call is read through the closure in the update loop.
    auto search = [&]() __attribute__((always_inline)) {
        DUPLICATE_TEST_FLAG = -1;
        double a = activity_sum(p);
        PHASE_ACTIVITY(p) = a;
        if (a <= 0.0) return;
        normalise_fractions(p, a);

        // Tolerance and iteration limit.
        const int32_t partner = SUBO_PARTNER(p);
        double tol = 1e-10;
        int32_t limit;
        if (!instances) {
            if (partner == 0) {
                tol = 1e-7;
                limit = 750;
            } else {
                limit = mode == 2 ? 12000 : 1500;
            }
        } else if (mode == 3) {
            limit = 1500;
        } else if (PHASE_AMOUNT(PHASE_COPY(p, 1)) != 0.0) {
            if (partner != 0) {
                tol = 1e-11;
                limit = 27000;
            } else {
                limit = 39000;
            }
        } else {
            limit = 12000;
        }

        RESTART_COUNT = 0;
        RESTART_POSITION = 0;
        if (mode == 3 && recording == nullptr && search_ends.phase != p && plain_ideal_mixture(p) &&
            ideal_fixed_point(p, only_free_potentials, mode != 2 && start == Start::kept))
            return;
        int32_t total = 0;
        bool record_cycles = mode == 3 && e - f + 1 <= kCycleMaxSize && cycle_model(p);
        // The last evaluation's results still stand: nothing but the step
        // of the activities ran since. Looked for in phases of several
        // mixing sublattices above saturation at the increase limit, where
        // searches climb by doublings and an evaluation costs far more than
        // the check (elsewhere the check costs more than the repeats it finds).
        const bool repeats_kept = MULTI_SUBLATTICE_PHASE(p) != 0;
        const int32_t kind = only_free_potentials || subi_model || repeats_kept ? 0 : memo_kind(p);
        const bool kept_evaluations = kind != 0;
        bool evaluation_stands = false;
        const bool newton = !only_free_potentials && !subi_model && nsub <= 1 && newton_model(p);
        // A candidate of two free constituents in an ideal mixture, or in a
        // phase proven convex in them, listed once: the search in one
        // variable, from the start. So is a phase of the assemblage whose two
        // constituents are both traces (the search of a trace insertion) where
        // it is proven convex: its fixed point is the one root there too.
        const bool scalar_candidate =
            newton && (mode == 2 || mode == 3) && !instances && partner == 0 && NUM_FREE_CONSTITUENTS == 2;
        const bool ideal_scalar = scalar_candidate && mode == 2 && ideal_scalar_model(p);
        const ConvexModel* convex = scalar_candidate && !ideal_scalar && convex_model(p).convex ? &convex_model(p) : nullptr;
        const bool scalar_from_start = ideal_scalar || convex != nullptr;
        // Candidates of several mixing sublattices far from their composition
        // hold end members whose fractions fall towards zero, each pass by as
        // much as the step limit lets them (ZIRC-noSUBI at 300 K: the hcp
        // phase at ln a = 39.7, its Cr end members at 1e-38 to 1e-72). Such a
        // fall changes by the limit itself, as much as a constituent that
        // overshoots and turns back at the limit; to within rounding the two
        // tie, and the fall, which never turns, held the record on most passes:
        // the limit grew again after each halving and the O/Va fractions swung
        // at it to the iteration limit. There the turning constituent holds the
        // record, so the step control sees the swing.
        const bool traces_yield = mode == 2 && !subi_model && MULTI_SUBLATTICE_PHASE(p) != 0;
        int32_t reversals = 0, newton_tries = 0, next_newton = 0;
        bool probed = false;
        // The start under way is a restart from a corner (corner_restart).
        bool from_corner = false;
        bool passes_doubled = false;
        // A start of the last move's search that climbed across saturation
        // (see below).
        bool overshot = false;
        // Climb of a restart: while the most-changed constituent keeps moving
        // at its step limit, pass after pass, the limits are widened (the
        // largest increase c1 x climb); see below.
        const bool climbs = mode == 2 && MULTI_SUBLATTICE_PHASE(p) == 0 && !subi_model;
        // A lone free constituent of a present substitutional phase (see
        // lone_trace_step). In a sublattice phase an end member's potential
        // holds the logarithms of site fractions that are no trace.
        const bool lone = mode == 3 && NUM_FREE_CONSTITUENTS == 1 && !(PHASE_FLAGS(p, 4) & 1) && rkmp_or_qkto(p);
        double climb = 1.0;
        bool climbed = false;  // the last pass's most-changed constituent moved at its limit
        // The iteration limit reached: whether the search stops there.
        auto run_out = [&]() {
            if (!passes_doubled && passes_go_on_below_bar(p, mode)) {
                passes_doubled = true;
                limit *= 2;
                return false;
            }
            if (mode == 2 && PHASE_ACTIVITY(p) > 1.0 + std::max(tol, 1e-10)) {
                PHASE_LOG_ACTIVITY(p) = std::log(PHASE_ACTIVITY(p));
            }
            search_ends.ran_out = true;
            return true;
        };
    restart:
        probed = false;
        from_corner = mode == 2 && instances && RESTART_COUNT >= 1 && RESTART_POSITION == RESTART_COUNT &&
                      corner_restart(p);
        // Starts known to run onto the present instance are passed over.
        while (mode == 2 && instances && NUM_FREE_CONSTITUENTS > 1 && corner_joins_again(p)) {
            join_present_instance(p);
            COMPARE_DUPLICATE_COMPOSITIONS(p, 0);
            if (recording != nullptr) recording->compared = true;
            if (!(TEST_RESULT_FLAG & 1)) break;
        }
        reversals = 0;
        newton_tries = 0;
        next_newton = 0;
        climb = 1.0;
        climbed = false;
        overshot = false;
        evaluation_stands = false;
        lim.set(0.5);
        int32_t counter = 0;
        bool confirming = false;
        while (++total <= kMaxTotalIterations) {
            if (++counter == limit && run_out()) return;
            note_evaluation(p);
            if (scalar_from_start && total == 1 && scalar_fixed_point(p, kind, convex)) {
                if (convex != nullptr && mode == 2 && p <= MAX_SOLUTION_PHASES)
                    convex_maximum_scope[static_cast<size_t>(p)] = memo.generation;
                // As after Newton's method below: the next pass runs on the
                // evaluation at the fractions the search leaves.
                evaluation_stands = false;
                while (lim.c1 >= tol) lim.set(0.5 * lim.c1);
                if (kept_evaluations) continue;
                if (++total > kMaxTotalIterations) return;
                if (++counter == limit && run_out()) return;
                note_evaluation(p);
                goto evaluated;
            }
            if (only_free_potentials) {
                ideal_mixture_potentials_of(p, &FREE_CONSTITUENT_LIST(1), NUM_FREE_CONSTITUENTS);
            } else if (kept_evaluations) {
                if (evaluate_kept(p, kind)) {
                    copy_values(served.data(), MOLE_FRACTION.ptr(f), e - f + 1);
                    last_served = true;
                } else {
                    last_served = false;
                }
            } else if (!repeats_kept || lim.c1 < 1.0 || !(PHASE_ACTIVITY(p) > 1.0)) {
                COMPUTE_PHASE_POTENTIALS(p, 3);
                evaluation_stands = false;
            } else if (same_as_evaluated(f, e) && evaluation_stands) {
                // At the increase limit of 1 a step that doubles every
                // activity leaves the fractions as they were: the
                // evaluation at them would repeat the last one.
                std::memcpy(MOLE_FRACTION.ptr(f), evaluated_out.data(), sizeof(double) * static_cast<size_t>(e - f + 1));
            } else {
                COMPUTE_PHASE_POTENTIALS(p, 3);
                std::memcpy(evaluated_out.data(), MOLE_FRACTION.ptr(f), sizeof(double) * static_cast<size_t>(e - f + 1));
                evaluation_stands = true;
            }
        evaluated:
            if (subi_model) {
                for (int32_t k = 1; k <= NUM_FREE_CONSTITUENTS; ++k) {
                    const int32_t i = FREE_CONSTITUENT_LIST(k);
                    if (MOLE_FRACTION(i) > 0.0 && CONSTITUENT_ACTIVITY(i) > 0.0) POTENTIAL_SUM(i) = potential_sum(i, ncomp);
                }
            } else if (mode == 2 && MULTI_SUBLATTICE_PHASE(p) && NUM_FREE_CONSTITUENTS > 1 && lim.c1 != 1.0) {
                bool rebuild = true;
                if (lim.c1 > 1.0) {
                    for (int32_t k = 1; k <= NUM_FREE_CONSTITUENTS; ++k) {
                        const int32_t i = FREE_CONSTITUENT_LIST(k);
                        if ((1.0 + lim.c1) * CONSTITUENT_ACTIVITY(i) < MOLE_FRACTION(i) * PHASE_ACTIVITY(p)) rebuild = false;
                    }
                }
                if (rebuild) {
                    for (int32_t k = 1; k <= NUM_FREE_CONSTITUENTS; ++k) {
                        const int32_t i = FREE_CONSTITUENT_LIST(k);
                        CONSTITUENT_ACTIVITY(i) = MOLE_FRACTION(i) * PHASE_ACTIVITY(p);
                    }
                }
            }

            // Damped fixed-point update of the free constituents.
            const double a0 = std::max(PHASE_ACTIVITY(p), 1.0);
            const double activity_before = PHASE_ACTIVITY(p);
            double r = tol, prev = 0.0;
            // Whether the record is a trace's fall at the decrease limit (the
            // record turned back when r * prev < 0).
            bool record_falls = false;
            // A climb widens the limits for this pass only.
            const bool widened = climb != 1.0;
            const double held_c1 = lim.c1, held_c2 = lim.c2;
            if (widened) lim.set(held_c1 * climb);
            // A lone free constituent that stays in a trace: no limits this
            // pass (a decrease is never below -d).
            const bool lifted = lone && lone_trace_step(FREE_CONSTITUENT_LIST(1), a0);
            if (lifted) {
                lim.c1 = std::numeric_limits<double>::infinity();
                lim.c2 = 1.0;
            }
            // Whether every relative change wanted, before the limits, is
            // small, and whether every ratio wanted / present (exp F of
            // Newton's method) lies within its range.
            bool near = true, in_range = true;
            for (int32_t k = 1; k <= NUM_FREE_CONSTITUENTS; ++k) {
                const int32_t i = FREE_CONSTITUENT_LIST(k);
                const double d = CONSTITUENT_ACTIVITY(i);
                if (d <= 1e-75 * a0) {
                    CONSTITUENT_ACTIVITY(i) = 0.0;
                    continue;
                }
                const double ex = std::min(POTENTIAL_SUM(i) - CHEMICAL_POTENTIAL(i), -kLnFloor);
                const double delta = ex <= kLnFloor ? -d : std::exp(ex) * MOLE_FRACTION(i) - d;
                if (newton) {
                    near = near && std::fabs(delta) < kNearFixedPoint * d;
                    in_range = in_range && d + delta > kRatioLow * d && d + delta < kRatioHigh * d;
                }
                double step = 0.0;
                // A trace falling at the decrease limit (looked at only where
                // traces yield, and only on the clipped branch: the update runs
                // for every constituent of every pass). In a start that
                // overshot saturation (see below) any fall at the limit
                // counts: constituents of a few parts in 1e7, falling pass
                // after pass, tie with the majors' turns at the limit and hid
                // the majors' swing (ZIRC-noSUBI bcc at 360 K: Zr:Va against
                // Nb:H and Nb:Va).
                bool falls = false;
                if (delta > 0.0) {
                    step = std::min(delta, lim.c1 * d);
                } else if (delta < 0.0) {
                    const double lo = -lim.c2 * d;
                    if (delta < lo) {
                        step = lo;
                        falls = traces_yield && (overshot || MOLE_FRACTION(i) < kTraceFraction);
                    } else {
                        step = delta;
                    }
                }
                const double dn = d + step;
                CONSTITUENT_ACTIVITY(i) = dn;
                if (step != 0.0) {
                    // dn > 0: |step| / dn is the magnitude of step / dn.
                    const double q = step / dn;
                    bool take;
                    if (step == r * dn) {
                        take = r * SPECIES_ACTIVITY(i) > 0.0;
                    } else {
                        take = std::fabs(q) >= std::fabs(r);
                    }
                    // Ties to within rounding between a trace's fall and a
                    // change that turned back go to the latter.
                    if (take) {
                        if (falls && r * prev < 0.0 && std::fabs(std::fabs(q) - std::fabs(r)) <= kTieRounding * std::fabs(r))
                            take = false;
                    } else if (record_falls && SPECIES_ACTIVITY(i) * step < 0.0 &&
                               std::fabs(std::fabs(q) - std::fabs(r)) <= kTieRounding * std::fabs(r)) {
                        take = true;
                    }
                    if (take) {
                        record_falls = falls;
                        r = q;
                        prev = SPECIES_ACTIVITY(i);
                    }
                }
                SPECIES_ACTIVITY(i) = step;
            }
            const double up = lim.c1;  // the largest increase this pass took
            if (widened || lifted) {
                lim.c1 = held_c1;
                lim.c2 = held_c2;
            }
            if (nsub > 1) {
                for (int32_t k = 1; k <= NUM_FREE_CONSTITUENTS; ++k) {
                    const int32_t i = FREE_CONSTITUENT_LIST(k);
                    CONSTITUENT_ACTIVITY(i) = std::min(CONSTITUENT_ACTIVITY(i), 1.25);
                }
            }
            a = activity_sum(p);
            PHASE_ACTIVITY(p) = a;
            if (a <= 0.0) {
                for (int32_t i = f; i <= e; ++i) MOLE_FRACTION(i) = 0.0;
                return;
            }
            normalise_fractions(p, a);
            if (search_ends.phase == p && recording == nullptr &&
                (search_ends.near(p) || search_ends.stalled(counter, PHASE_ACTIVITY(p)))) {
                search_ends.joined = true;
                return;
            }

            int32_t check = p;
            bool go_on = false;  // converged, but treated as not converged
            if (r == tol && counter >= 2) {
                if (mode == 3) return;
                if (instances && RESTART_POSITION < RESTART_COUNT) {
                    const int32_t q2 = PHASE_COPY(p, 1), q3 = PHASE_COPY(p, 2);
                    if (DUPLICATE_TEST_FLAG && PHASE_COPY_COUNT(p) != 1 && q3 <= p && RESTART_POSITION > 3 &&
                        EQUIVALENT_SUBLATTICE_COUNT(p) == 0 &&
                        (TEST_SAME_COMPOSITION(0, p, q2, 0.001) || TEST_SAME_COMPOSITION(0, p, q3, 0.001))) {
                        DUPLICATE_TEST_FLAG = 0;
                        RESTART_COUNT = 0;
                        RESTART_POSITION = 0;
                        if (!adapted && recording != nullptr) recording->state_read = true;
                        goto restart;
                    }
                    for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c) {
                        const int32_t q = PHASE_COPY(p, c);
                        if (PHASE_AMOUNT(q) == 0.0) continue;
                        bool all_zero = true, close = true;
                        for (int32_t i = f; i <= e; ++i) {
                            if (MOLE_FRACTION(i) != 0.0) all_zero = false;
                            if (std::fabs(MOLE_FRACTION(i) - MOLE_FRACTION(i - f + PHASE_FIRST(q))) >= 1e-5) close = false;
                        }
                        if (all_zero || close) {
                            if (!all_zero) PHASE_ACTIVITY(p) = PHASE_ACTIVITY(q);
                            for (int32_t i = f; i <= e; ++i) CONSTITUENT_ACTIVITY(i) = MOLE_FRACTION(i);
                            return;
                        }
                    }
                }
                if (!confirming && lim.c1 == cap) {
                    confirming = true;
                    limit = 18000;
                    counter = 0;
                    tol /= 100.0;
                    continue;
                }
                if (PHASE_ACTIVITY(p) > 1e68) PHASE_ACTIVITY(p) = 1e75;
                if (PHASE_ACTIVITY(p) > 1.0) PHASE_LOG_ACTIVITY(p) = std::log(PHASE_ACTIVITY(p));
                if (PHASE_COPY_COUNT(p) == 2 && PHASE_COPY(p, 2) < p && PHASE_ACTIVITY(p) <= 1.0) {
                    const double m = std::max(PHASE_ACTIVITY(PHASE_COPY(p, 1)), PHASE_ACTIVITY(PHASE_COPY(p, 2)));
                    if (m < 1.0 && std::fabs(PHASE_ACTIVITY(p) - m) >= 1e-7 * m) {
                        go_on = true;
                        check = 0;
                    }
                }
                if (!go_on) {
                    // A stop short of a fixed point is no end that later
                    // starts of a search gathering its ends can be judged to
                    // have reached.
                    search_ends.settled = search_ends.phase != p || !stopped_short(p);
                    return;
                }
                evaluation_stands = false;
                if (held_instance_settled(p, limit - counter, lim.c1, tol)) {
                    lim.adapt(r, prev, cap);
                    adapted = true;
                    return;
                }
            }
            if (mode == 2 && instances && RESTART_POSITION == RESTART_COUNT) {
                evaluation_stands = false;
                const int32_t started = RESTART_COUNT;
                COMPARE_DUPLICATE_COMPOSITIONS(p, check);
                if (recording != nullptr) recording->compared = true;
                if ((TEST_RESULT_FLAG & 1) && check != 0) note_corner_join(p, started);
                if (TEST_RESULT_FLAG & 1) {
                    if (!adapted && recording != nullptr) recording->state_read = true;
                    goto restart;
                }
            }
            lim.adapt(r, prev, cap);
            adapted = true;
            // The last move takes a region inside a present phase from just
            // above saturation. A start of its search in a sublattice phase
            // climbs to saturation with its activities at the increase limit;
            // the pass that lifts it across overshoots, and at that limit the
            // next passes swung out of a narrow region unseen, the record held
            // by traces falling at the limit (ZIRC-noSUBI bcc at 360 K, H-rich
            // side at activity 1.02: Nb:H fraction 0.19, 0.15, 0.23, 0.08,
            // then onto the H-poor composition held; 45 J high). From that
            // pass the limits go back to those a start begins with, and turns
            // at the limit hold the record.
            if (inside_search && traces_yield && !(activity_before > 1.0) && PHASE_ACTIVITY(p) > 1.0) {
                inside_overshoot = true;
                if (last_move_search) {
                    overshot = true;
                    lim.set(std::min(lim.c1, 0.5));
                }
            }
            // A restart from another composition starts from fractions of
            // 1e-3 or less, and the step control lets an activity grow by a
            // factor of at most 2 a pass: some ten passes to a fraction of 0.3
            // (NobleMetals-Kaye at 1973 K: every restart of an absent fcc or
            // hcp instance). A step never goes past the activity the pass
            // gives the constituent, so a wider limit only gets there sooner:
            // while the most-changed constituent moves at its limit in the
            // same direction pass after pass, the limits widen by a factor of
            // 2 a pass. Any other pass takes those of the step control again.
            // Whether the recorded change was held by its limit: a rise by
            // the factor 1 + up (r = up / (1 + up)) or a fall by it (r = -up).
            const bool at_limit = climbs && RESTART_COUNT >= 1 &&
                                  (std::fabs(r - up / (1.0 + up)) <= 1e-12 || std::fabs(r + up) <= 1e-12 * up);
            if (at_limit && climbed && r * prev > 0.0) {
                climb = std::min(2.0 * climb, kClimbMost);
            } else {
                climb = 1.0;
            }
            climbed = at_limit;
            if (newton && !go_on) {
                // Newton's method where the passes oscillate about the
                // composition, or close in on it slowly.
                // A reversal that ends a climb is its overshoot, not yet the
                // oscillation about the composition.
                if (lim.state == 6 && !widened) ++reversals;
                // Only where every F lies within 2 of 0: beyond that the passes
                // are still far from the composition, or a constituent heads
                // for a zero fraction, and Newton's method has no fixed point
                // within its reach.
                const bool oscillating = reversals >= kReversalsBeforeNewton && in_range;
                // The first start of a candidate from where its last search
                // ended, at potentials that moved little, wants small changes
                // from the first pass on: Newton's method at once, before the
                // damped passes swing about the composition (NobleMetals-Kaye
                // at 1973 K: the second test's candidates, three passes each).
                // Kept to Kohler/Toop phases, whose Jacobian costs no
                // evaluation.
                const bool settling = !oscillating && near &&
                                      (counter >= 3 || (warm && total == counter && NUM_FREE_CONSTITUENTS > 1));
                const bool due = (oscillating || settling) && counter >= next_newton && newton_tries < 2;
                // A start of a search that gathers its ends, once every ratio
                // lies within range: Newton's method once, before the passes
                // swing about the composition. Where its steps land inside an
                // end the start ends there, joined, as the passes would end it
                // some passes later (NobleMetals-Kaye at 1973 K: the retest
                // starts of the absent fcc and hcp instances, fifteen passes
                // each); otherwise the state before it is put back and the
                // passes go on as they were.
                // So does a restart of an absent instance from a corner once
                // every ratio lies within range: its passes mostly climb back
                // onto the present instance, and where Newton's steps land on
                // it the start ends there, as the comparison with the instance
                // would end it some passes later (NobleMetals-Kaye at 1973 K:
                // the corner restarts of the absent fcc and hcp instances, the
                // steps two to six passes sooner).
                const bool probe_due = !due && !probed && in_range && counter >= 2;
                const bool corner_probe = probe_due && from_corner;
                const bool probe = probe_due && ((newton_ends_join && search_ends.phase == p && recording == nullptr) ||
                                                 corner_probe);
                if (due || probe) {
                    if (probe) {
                        probed = true;
                        probe_state.take(p);
                    } else {
                        ++newton_tries;
                        next_newton = counter + 10;
                    }
                    bool solved = newton_fixed_point(p, kind, oscillating ? tol : 0.01 * tol,
                                                     std::max(8.0 * lim.c1, kNewtonReach),
                                                     mode == 2 && instances && !go_on);
                    if (probe && !(solved && (newton_joined_end || (corner_probe && ends_on_present_instance(p))))) {
                        probe_state.put_back(p);
                        evaluation_stands = false;
                        solved = false;
                    }
                    if (solved && newton_joined_end) {
                        newton_joined_end = false;
                        search_ends.joined = true;
                        return;
                    }
                    if (solved) {
                        evaluation_stands = false;
                        // The step limit as the damped passes leave it at
                        // convergence: below the tolerance.
                        while (lim.c1 >= tol) lim.set(0.5 * lim.c1);
                        if (mode == 2 && instances && RESTART_POSITION == RESTART_COUNT) {
                            const int32_t started = RESTART_COUNT;
                            COMPARE_DUPLICATE_COMPOSITIONS(p, check);
                            if (recording != nullptr) recording->compared = true;
                            if ((TEST_RESULT_FLAG & 1) && check != 0) note_corner_join(p, started);
                            if (TEST_RESULT_FLAG & 1) goto restart;
                        }
                        if (kept_evaluations) continue;  // the memo serves the next pass
                        // The next pass: Newton's method ended on an
                        // evaluation at the fractions it leaves.
                        if (++total > kMaxTotalIterations) return;
                        if (++counter == limit && run_out()) return;
                        note_evaluation(p);
                        goto evaluated;
                    }
                }
            }
            if (record_cycles && counter >= kCycleFirstPass) {
                evaluation_stands = false;
                if (const int32_t len = record_pass(p, counter, lim); len > 0) {
                    const int32_t skipped = len * ((limit - 1 - counter) / len);
                    counter += skipped;
                    total += skipped;
                    record_cycles = false;  // the record no longer follows the passes
                }
            }
        }
    };
    {
        // The search evaluates p many times over, with fixed data.
        const TermPlanScope plan;
        search();
        if (last_served) {
            // The work areas as the last evaluation would have left them.
            std::array<double, EvaluationMemo::kMaxSize> now{};
            const size_t bytes = sizeof(double) * static_cast<size_t>(e - f + 1);
            std::memcpy(now.data(), MOLE_FRACTION.ptr(f), bytes);
            std::memcpy(MOLE_FRACTION.ptr(f), served.data(), bytes);
            COMPUTE_PHASE_POTENTIALS(p, 3);
            std::memcpy(MOLE_FRACTION.ptr(f), now.data(), bytes);
        }
    }
    if (rec != nullptr) {
        end_record(*rec, p, lim, adapted);
        recording = nullptr;
    }
    finish();
}

CandidateResult kept_result;
std::array<int32_t, MAX_CONSTITUENTS> kept_order{};

// Every entered constituent of phase p takes part in a search, as in a
// candidate's: its order words are kept and set from the calculation status,
// and give_back_order_words puts them back.
void enter_every_constituent(int32_t p) {
    const int32_t f = PHASE_FIRST(p);
    for (int32_t i = f; i <= PHASE_END(p); ++i) {
        kept_order[static_cast<size_t>(i - f)] = SORTED_ORDER(i);
        SORTED_ORDER(i) = SPECIES_CALC_STATUS(i);
    }
}

void give_back_order_words(int32_t p) {
    const int32_t f = PHASE_FIRST(p);
    for (int32_t i = f; i <= PHASE_END(p); ++i) SORTED_ORDER(i) = kept_order[static_cast<size_t>(i - f)];
}

bool keep_present_ionic_scale(int32_t p);
void put_back_present_ionic_scale(int32_t p);

void activities_of_positions(int32_t first, int32_t last, int32_t mode, int32_t ncomp, bool hold_followers) {
    const EvaluationMemoScope kept;
    StepLimits lim;
    for (int32_t k = first; k <= last; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (reuse_active) drop_records_reading(p);
        if (PHASE_FIRST(p) >= PHASE_END(p)) {
            single_constituent_phase(p);
        } else if (mode == 3 && keep_present_ionic_scale(p)) {
            solution_phase(p, mode, ncomp, lim, hold_followers);
            put_back_present_ionic_scale(p);
        } else {
            solution_phase(p, mode, ncomp, lim, hold_followers);
        }
    }
}

}  // namespace

EvaluationMemoScope::EvaluationMemoScope() : opened(memo.generation == 0) {
    if (!opened) return;  // within an open scope, which goes on
    if (++memo.scopes == 0) {
        // The generations wrap: every slot and kind is forgotten.
        for (auto& slot : memo.slots) slot.generation = 0;
        for (int32_t p = 1; p <= MAX_SOLUTION_PHASES; ++p) memo.absent_generation(p) = 0;
        memo.scopes = 1;
    }
    memo.generation = memo.scopes;
    if (!memo.in_minimisation) memo.kinds_known = false;
    memo.temperature = CURRENT_TEMPERATURE;
    memo.pressure = CURRENT_PRESSURE;
    memo.eval_temperature = EVAL_TEMPERATURE;
    memo.eval_pressure = EVAL_PRESSURE;
}

EvaluationMemoScope::~EvaluationMemoScope() {
    if (opened) memo.generation = 0;
}

void COMPUTE_PHASE_ACTIVITIES(int32_t first, int32_t last, int32_t mode, int32_t ncomp) {
    activities_of_positions(first, last, mode, ncomp, false);
}

void compute_trace_activities(int32_t first, int32_t last, int32_t ncomp) {
    free_potentials_only = true;
    activities_of_positions(first, last, 3, ncomp, false);
    free_potentials_only = false;
}

void share_near_copy_searches(bool on) { near_starts_shared = on; }

PhaseKindsScope::PhaseKindsScope() : opened(!memo.in_minimisation) {
    if (++convex_serial == 0) convex_serial = 1;
    memo.kinds_known = false;
    memo.in_minimisation = true;
}

PhaseKindsScope::~PhaseKindsScope() {
    if (++convex_serial == 0) convex_serial = 1;
    memo.kinds_known = false;
    if (opened) memo.in_minimisation = false;
}

void compute_candidate_activities(int32_t first, int32_t last, int32_t ncomp) {
    clear_search_records();
    reuse_active = true;
    activities_of_positions(first, last, 2, ncomp, true);
    reuse_active = false;
    clear_search_records();
}

namespace {

// End members whose log activity alone exceeds this count as at saturation:
// the start from the end members caps them alike.
constexpr double kNearSaturation = -0.5;

// True when the composition p holds is led by the constituent that also leads
// the start of a search from the end members: the one whose end member (with
// the magnetic part the model adds) is the most stable, alone, among those the
// search would move, after the start's cap of its activities.
bool kept_on_start_side(int32_t p, int32_t ncomp) {
    int32_t lead = 0, best = 0;
    double x_lead = 0.0, d_best = 0.0;
    bool tie = false;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        if (MOLE_FRACTION(i) > x_lead) {
            x_lead = MOLE_FRACTION(i);
            lead = i;
        }
        if (!free_constituent(i, ncomp)) continue;
        const double d = std::clamp(potential_sum(i, ncomp) - end_member_g(p, i), kLnFloor, kNearSaturation);
        if (best == 0 || d > d_best) {
            d_best = d;
            best = i;
            tie = false;
        } else if (d == d_best) {
            tie = true;
        }
    }
    return lead != 0 && lead == best && !tie;
}

// Whether absent phase p holds the composition of a present phase of its
// name that the data-file gives other data (no instance of p, so no restart
// moves p off it). Where those data differ only in terms the system cannot
// reach, the two are one state, and a search of p from the partner's
// composition stays there with activity 1 even when a gap inside the phase
// holds a supersaturated composition elsewhere.
bool held_on_namesake(int32_t p) {
    if (PHASE_AMOUNT(p) > 0.0) return false;
    const int32_t f = PHASE_FIRST(p);
    for (int32_t c = 1; c <= 2; ++c) {
        const int32_t q = unlike_namesake(p, c);
        if (q == 0 || !(PHASE_AMOUNT(q) > 0.0)) continue;
        bool close = true;
        for (int32_t i = f; i <= PHASE_END(p) && close; ++i)
            close = std::fabs(MOLE_FRACTION(i) - MOLE_FRACTION(i - f + PHASE_FIRST(q))) < 1e-5;
        if (close) return true;
    }
    return false;
}

CandidateResult best_result;

// Share of free constituent i at a start led by `lead`, of nfree free ones.
double led_start_share(int32_t i, int32_t lead, int32_t nfree) {
    return i == lead ? 0.999 : 0.001 / std::max(nfree - 1, 1);
}

// A search of p from the composition kept, its start led by constituent
// `lead` (0.999 of the phase), the other free constituents sharing the rest.
void search_led_by(int32_t p, int32_t lead, int32_t ncomp, bool hold_followers) {
    kept_result.put_back(p);
    int32_t nfree = 0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) nfree += free_constituent(i, ncomp);
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        if (free_constituent(i, ncomp)) CONSTITUENT_ACTIVITY(i) = led_start_share(i, lead, nfree);
    StepLimits lim;
    solution_phase(p, 2, ncomp, lim, hold_followers, Start::kept);
}

// Whether the search of p just run ended supersaturated at a composition
// other than the one kept.
bool supersaturated_elsewhere(int32_t p) {
    return NUM_FREE_CONSTITUENTS > 1 && PHASE_ACTIVITY(p) > 1.0 + 1e-6 && kept_result.other_composition(p, 1e-3);
}

// The free end member of p with the largest activity alone when that
// activity exceeds 1, in a model where an end member alone has its own
// energy; 0 otherwise.
int32_t supersaturated_end_member(int32_t p, int32_t ncomp) {
    if (!exact_end_members(p)) return 0;
    int32_t best = 0;
    double d_best = 1e-6;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        if (!free_constituent(i, ncomp)) continue;
        const double d = potential_sum(i, ncomp) - end_member_g(p, i);
        if (d > d_best) {
            d_best = d;
            best = i;
        }
    }
    return best;
}

// The free end member of p closest to saturation alone, in a model where an
// end member alone has its own energy, when it lies within kNearSaturation of
// saturation and is not the constituent that leads the composition p holds;
// 0 otherwise.
int32_t near_end_member_elsewhere(int32_t p, int32_t ncomp) {
    if (!exact_end_members(p)) return 0;
    int32_t best = 0, held = 0;
    double d_best = 0.0, x_held = 0.0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        if (MOLE_FRACTION(i) > x_held) {
            x_held = MOLE_FRACTION(i);
            held = i;
        }
        if (!free_constituent(i, ncomp)) continue;
        const double d = potential_sum(i, ncomp) - end_member_g(p, i);
        if (best == 0 || d > d_best) {
            d_best = d;
            best = i;
        }
    }
    return best == held || d_best < kNearSaturation ? 0 : best;
}

// The ionic site-number scale of a SUBI phase as an evaluation leaves it:
// both scales and the rows and standard energies of the scaled end members,
// which a search rescales to each composition it evaluates.
constexpr int32_t kMaxScaledMembers = 64;

struct IonicScale {
    bool held = false;
    double n_scale = 0.0, g_scale = 0.0;
    int32_t count = 0;
    std::array<int32_t, kMaxScaledMembers> member{};
    std::array<double, kMaxScaledMembers> g{};
    std::array<std::array<double, MAX_COMPONENTS>, kMaxScaledMembers> row{};

    // False when the phase has more scaled end members than can be kept.
    bool take(int32_t p) {
        held = MODEL_CODE(p) == " SUBI ";
        count = 0;
        if (!held) return true;
        n_scale = IONIC_STOICHIOMETRY_SCALE(p);
        g_scale = PHASE_SITE_SCALE(p);
        const int32_t ncomp = std::min<int32_t>(NUM_MINIMISER_COMPONENTS, MAX_COMPONENTS);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) {
            if (SUBLATTICE_MEMBER(i, 2) != SUBI_SPECIAL_MEMBER(p)) continue;
            if (count == kMaxScaledMembers) return false;
            member[count] = i;
            g[count] = STANDARD_G(i);
            for (int32_t c = 1; c <= ncomp; ++c) row[count][c - 1] = MINIMISER_STOICHIOMETRY(i, c);
            ++count;
        }
        return true;
    }
    void put_back(int32_t p) const {
        if (!held) return;
        IONIC_STOICHIOMETRY_SCALE(p) = n_scale;
        PHASE_SITE_SCALE(p) = g_scale;
        const int32_t ncomp = std::min<int32_t>(NUM_MINIMISER_COMPONENTS, MAX_COMPONENTS);
        for (int32_t k = 0; k < count; ++k) {
            STANDARD_G(member[k]) = g[k];
            for (int32_t c = 1; c <= ncomp; ++c) MINIMISER_STOICHIOMETRY(member[k], c) = row[k][c - 1];
        }
    }
};
IonicScale kept_scale, best_scale;

// The trace search of a present ionic liquid of cations and vacancies alone
// (site number Q = 1, each Q-scaled member one cation) evaluates it with
// traces of anions, which make Q the mean cation charge and scale the rows of
// those members by it. Its amounts stay in the formula of Q = 1: left at the
// search's scale, the rows give them Q times the ions they hold, and the next
// evaluation at the amounts takes that content as held (ZIRC_no_liq_mod2 at
// 1189.3 K: a Sn-Zr liquid gained 2.3 times its content at each trace search,
// its amount running to 1e7 mol off the mass balance). The scale of the
// amounts comes back. (A liquid that holds anions keeps Q near the search's.)
// A liquid at a trace amount, on its way out, is left at the search's scale
// as before: the content it gains stays below 1e-8 of the system's, and the
// scale put back only moved the course of the run that drops it (FeMnCaS-1
// Ca .5 Fe 2 Mn .5 S 1 at 369.3 K: a liquid of Fe and Mn at 5e-9 mol, put
// back at each search, led a wandering run past its last way back, and it
// ended without an equilibrium).
IonicScale present_scale;

bool keep_present_ionic_scale(int32_t p) {
    if (MODEL_CODE(p).view() != " SUBI " || SUBI_SPECIAL_MEMBER(p) < 1) return false;
    double system = 0.0;
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) system += std::fabs(COMPONENT_AMOUNTS(k));
    if (!(PHASE_AMOUNT(p) > 1e-8 * std::max(1.0, system))) return false;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i)
        if (SPECIES_AMOUNT(i) > 0.0 && SUBLATTICE_MEMBER(i, 2) != SUBI_SPECIAL_MEMBER(p)) return false;
    return present_scale.take(p);
}

void put_back_present_ionic_scale(int32_t p) {
    if (IONIC_STOICHIOMETRY_SCALE(p) == present_scale.n_scale && PHASE_SITE_SCALE(p) == present_scale.g_scale) return;
    present_scale.put_back(p);
}

bool namesake_regions_avoided = false;

// The last searches of phases off their compositions that found nothing.
// The stability test runs them on every assemblage that converges, and
// restarts of one assemblage converge again and again to the same state
// (ZIRC_no_liq_mod2 at 1800 K: six times, each search of its two ionic
// liquids of 30 constituents costing some 0.3 million activity passes). A
// search is not run again when nothing it depends on has moved but the
// component potentials, and these by too little to lift the most stable
// composition it reached elsewhere to saturation: at any fixed composition
// the activity changes by at most the factor exp(shift), shift the largest
// change of a free constituent's potential sum.
struct SearchOutcome {
    static constexpr int32_t kMaxPhases = 5;  // the phase, its instances and namesakes
    static constexpr int32_t kMaxFractions = 512;
    static constexpr double kFractionDrift = 1e-6;
    int32_t phase = 0;  // 0: none kept
    int32_t ncomp = 0;
    bool pair_starts = false, regions_avoided = false;
    // Made by the last move, whose starts damp an overshoot, and whether a
    // start overshot: then an outcome of the other searches does not stand
    // for one of its, nor the reverse.
    bool last_move = false, overshot = false;
    int32_t copies = 0;
    double elsewhere = 0.0;  // largest activity reached away from the held composition
    std::array<double, MAX_COMPONENTS + 1> mu{};
    std::array<int32_t, kMaxPhases> phases{};
    std::array<bool, kMaxPhases> present{};
    int32_t nphases = 0;
    std::array<double, kMaxFractions> x{};
    std::array<bool, kMaxFractions> free{};
};
std::array<SearchOutcome, 2> search_outcomes;
int32_t next_outcome = 0;

// The phases whose compositions a search of p reads: p, its instances and its
// namesakes; false when they hold too many constituents to be kept.
bool related_phases(int32_t p, std::array<int32_t, SearchOutcome::kMaxPhases>& list, int32_t& n) {
    n = 0;
    list[static_cast<size_t>(n++)] = p;
    for (int32_t c = 1; c <= PHASE_COPY_COUNT(p) && c <= 2; ++c) list[static_cast<size_t>(n++)] = PHASE_COPY(p, c);
    for (int32_t c = 1; c <= 2; ++c)
        if (const int32_t q = unlike_namesake(p, c); q != 0) list[static_cast<size_t>(n++)] = q;
    int32_t total = 0;
    for (int32_t k = 0; k < n; ++k) total += PHASE_END(list[static_cast<size_t>(k)]) - PHASE_FIRST(list[static_cast<size_t>(k)]) + 1;
    return total <= SearchOutcome::kMaxFractions;
}

// The last searches of present sublattice phases listed once from starts led
// by each constituent that found no region to take (none above activity e).
// The convergence test searches every such phase of the assemblage, and a
// move that comes back to the state it left has them searched again at
// unchanged potentials (ZIRC-test64: BCC_A2, its starts led by constituents
// with oxygen each running out of passes at activity 1e28).
std::array<SearchOutcome, 6> inside_outcomes;
int32_t next_inside_outcome = 0;

// The last searches of absent ionic-liquid instances settled apart from the
// present ones that found nothing (ionic_instance_found_apart). A run comes
// back to the same few converged states over and over (ZIRC_no_liq_mod2 Cr
// 1.47 Fe 1.63 H .12 Nb .13 O 1.04 Sn .54 V 2.2 Zr 1.91 at 1858 K: 12
// searches of a liquid of 25 free constituents in five states), and each
// search from its 300 pairs of constituents costs more than the rest of the
// stability test.
std::array<SearchOutcome, 6> apart_outcomes;
int32_t next_apart_outcome = 0;

template <size_t N>
void keep_outcome(std::array<SearchOutcome, N>& ring, int32_t& next, int32_t p, int32_t ncomp, bool pair_starts,
                  double elsewhere) {
    SearchOutcome& o = ring[static_cast<size_t>(next)];
    if (!related_phases(p, o.phases, o.nphases) || ncomp > MAX_COMPONENTS) return;
    next = (next + 1) % static_cast<int32_t>(N);
    o.phase = p;
    o.ncomp = ncomp;
    o.pair_starts = pair_starts;
    o.regions_avoided = namesake_regions_avoided;
    o.last_move = last_move_search;
    o.overshot = inside_overshoot;
    o.copies = PHASE_COPY_COUNT(p);
    o.elsewhere = elsewhere;
    for (int32_t j = 1; j <= ncomp; ++j) o.mu[static_cast<size_t>(j)] = ELEMENT_POTENTIAL(j);
    size_t m = 0;
    for (int32_t k = 0; k < o.nphases; ++k) {
        const int32_t q = o.phases[static_cast<size_t>(k)];
        o.present[static_cast<size_t>(k)] = PHASE_AMOUNT(q) > 0.0;
        for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i, ++m) {
            o.x[m] = MOLE_FRACTION(i);
            o.free[m] = q == p && free_constituent(i, ncomp);
        }
    }
}

void keep_search_outcome(int32_t p, int32_t ncomp, bool pair_starts, double elsewhere) {
    keep_outcome(search_outcomes, next_outcome, p, ncomp, pair_starts, elsewhere);
}

// True when a search of p kept in `ring` would find nothing again now: no
// composition away from the one held above `bar` (the activity p holds, or
// the least a region must reach to be taken).
template <size_t N>
bool outcome_known_fruitless(const std::array<SearchOutcome, N>& ring, int32_t p, int32_t ncomp, bool pair_starts,
                             double bar) {
    for (const SearchOutcome& o : ring) {
        if (o.phase != p || o.ncomp != ncomp || o.pair_starts != pair_starts ||
            o.regions_avoided != namesake_regions_avoided || (o.overshot && o.last_move != last_move_search) ||
            o.copies != PHASE_COPY_COUNT(p))
            continue;
        std::array<int32_t, SearchOutcome::kMaxPhases> list{};
        int32_t n = 0;
        if (!related_phases(p, list, n) || n != o.nphases) continue;
        bool same = true;
        size_t m = 0;
        double shift = 0.0;
        for (int32_t k = 0; k < n && same; ++k) {
            const int32_t q = list[static_cast<size_t>(k)];
            same = q == o.phases[static_cast<size_t>(k)] && (PHASE_AMOUNT(q) > 0.0) == o.present[static_cast<size_t>(k)];
            for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q) && same; ++i, ++m) {
                const bool is_free = q == p && free_constituent(i, ncomp);
                same = is_free == o.free[m] && std::fabs(MOLE_FRACTION(i) - o.x[m]) < SearchOutcome::kFractionDrift;
                if (!is_free) continue;
                double d = 0.0;
                for (int32_t j = 1; j <= ncomp; ++j)
                    d += (ELEMENT_POTENTIAL(j) - o.mu[static_cast<size_t>(j)]) * MINIMISER_STOICHIOMETRY(i, j);
                shift = std::max(shift, std::fabs(d));
            }
        }
        // Twice the bound, and no more than a small move at all.
        if (same && shift < 1e-3 && o.elsewhere * std::exp(2.0 * shift) < bar * (1.0 + 1e-6)) return true;
    }
    return false;
}

bool search_known_fruitless(int32_t p, int32_t ncomp, bool pair_starts, double kept) {
    return outcome_known_fruitless(search_outcomes, p, ncomp, pair_starts, kept);
}

// The largest activity the last search_off_namesake reached away from the
// composition held; negative when it ran no starts.
double last_elsewhere = -1.0;

bool region_moved_back_from_here(int32_t p);
// Set by a search that passed over a region a move came back from; the most
// supersaturated region passed over (found_inside takes it where no other
// region clears its bar).
bool region_passed_over = false;
double passed_activity = 0.0;
CandidateResult passed_result;
IonicScale passed_scale;
// While set, found_inside does not fall back on a region passed over: the
// phase's move there came back from this very state.
bool passed_region_closed = false;

// Searches p, held on its namesake's composition (or an ionic liquid), again:
// from its end members and from a composition led by each free constituent in
// turn (0.999 of the phase), as restarts move an instance off its partner.
// The most supersaturated composition found elsewhere replaces the one held;
// true when one was found. Without `pair_starts` an ionic liquid gets no
// starts led by two constituents.
// pair_starts: the starts led by each pair of constituents follow where no
// other start found anything, or, with pairs_below_saturation, where none
// found the phase above saturation.
// instance_retest: the search of an absent instance in the retest; the
// Newton steps of each start end at an end already reached
// (newton_ends_join).
bool search_off_namesake(int32_t p, int32_t ncomp, bool pair_starts = true, bool pairs_below_saturation = false,
                         bool instance_retest = false) {
    last_elsewhere = -1.0;
    region_passed_over = false;
    passed_activity = 0.0;
    if (!kept_scale.take(p)) return false;
    kept_result.take(p);
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
    int32_t nfree = 0;
    for (int32_t i = f; i <= e; ++i) nfree += free_constituent(i, ncomp);
    if (nfree < 2) return false;
    if (search_known_fruitless(p, ncomp, pair_starts, kept_result.activity)) return false;
    double best = kept_result.activity * (1.0 + 1e-6);
    bool found = false;
    double elsewhere = 0.0;  // largest activity reached away from the composition held
    search_ends.begin(p);
    // Keeps the composition just searched when it is the most supersaturated
    // elsewhere so far. Near the partner's composition a phase of other data
    // is no other side of a gap but a near duplicate of the partner.
    // Once the moves have come back to a state they left, the regions the
    // present namesakes hold are no other region (taking one only trades
    // places with the namesake, which the moves have seen).
    auto on_present_namesake = [&] {
        for (int32_t c = 1; c <= 2; ++c) {
            const int32_t q = unlike_namesake(p, c);
            if (q == 0 || !(PHASE_AMOUNT(q) > 0.0) || PHASE_END(q) - PHASE_FIRST(q) != e - f) continue;
            double d = 0.0;
            for (int32_t k = 0; k <= e - f; ++k)
                d = std::max(d, std::fabs(MOLE_FRACTION(f + k) - SPECIES_AMOUNT(PHASE_FIRST(q) + k) / PHASE_AMOUNT(q)));
            if (d < 1e-2) return true;
        }
        return false;
    };
    auto off_namesakes = [&] { return !namesake_regions_avoided || !on_present_namesake(); };
    // Whether the composition found lies away from every present namesake:
    // one on a namesake's is that phase's own region over again.
    bool found_apart = false;
    auto keep_if_best = [&] {
        // A start that ran into where an earlier one ended found nothing new.
        if (search_ends.joined) return;
        if (search_ends.settled || (search_ends.ran_out && inside_search))
            search_ends.add(p, p, inside_search ? SearchEnds::kNearInside : SearchEnds::kNear);
        if (NUM_FREE_CONSTITUENTS > 1 && kept_result.other_composition(p, 1e-2) && off_namesakes())
            elsewhere = std::max(elsewhere, PHASE_ACTIVITY(p));
        if (NUM_FREE_CONSTITUENTS > 1 && PHASE_ACTIVITY(p) > best && kept_result.other_composition(p, 1e-2) &&
            off_namesakes()) {
            if (inside_search && region_moved_back_from_here(p)) {
                region_passed_over = true;
                if (PHASE_ACTIVITY(p) > passed_activity) {
                    passed_activity = PHASE_ACTIVITY(p);
                    passed_result.take(p);
                    passed_scale.take(p);
                }
                return;
            }
            best = PHASE_ACTIVITY(p);
            best_result.take(p);
            best_scale.take(p);
            found = true;
            found_apart = !on_present_namesake();
        }
    };
    for (int32_t lead = f - 1; lead <= e; ++lead) {
        if (lead >= f && !free_constituent(lead, ncomp)) continue;
        // Each search starts from the state held, the fixed fractions as they were.
        kept_result.put_back(p);
        kept_scale.put_back(p);
        newton_ends_join = instance_retest;
        StepLimits lim;
        if (lead < f) {
            solution_phase(p, 2, ncomp, lim, true, Start::end_member);
        } else {
            for (int32_t i = f; i <= e; ++i)
                if (free_constituent(i, ncomp)) CONSTITUENT_ACTIVITY(i) = i == lead ? 0.999 : 0.001 / (nfree - 1);
            solution_phase(p, 2, ncomp, lim, true, Start::kept);
        }
        newton_ends_join = false;
        keep_if_best();
    }
    // An ionic liquid's other region can lie between two of its constituents
    // (FeMnCaS-1 at 484-490 K: a matte of MnS and Mn beside alabandite that
    // every start led by one constituent misses): where none was found, each
    // pair of free constituents leads one more start in equal parts. A find
    // on a present namesake's composition is no region of p's own (FeMnCaS-1
    // Ca 2.77 Fe 2.19 Mn .29 S 7.12 at 920 K: the second liquid found the
    // FeS-rich one's composition at activity 1 and missed the Fe-Mn matte at
    // 1.14 that the starts led by CaS and Fe beside it reach).
    if ((!found_apart || (pairs_below_saturation && !(best > 1.0))) && pair_starts && nfree > 2 && ionic_liquid(p)) {
        // Most of these starts climb back for a hundred passes or more to
        // where an earlier one ended (ZIRC_no_liq: some 130 evaluations each,
        // 435 starts for a liquid of 30 constituents, two thirds of the cost
        // of its equilibria). One that stalls below saturation finds
        // nothing: it ends there, as the starts from sublattice leads do.
        search_ends.stalls_end = true;
        for (int32_t a = f; a <= e; ++a) {
            for (int32_t b = a + 1; b <= e && free_constituent(a, ncomp); ++b) {
                if (!free_constituent(b, ncomp)) continue;
                kept_result.put_back(p);
                kept_scale.put_back(p);
                for (int32_t i = f; i <= e; ++i)
                    if (free_constituent(i, ncomp)) CONSTITUENT_ACTIVITY(i) = i == a || i == b ? 0.4995 : 0.001 / (nfree - 2);
                StepLimits lim;
                solution_phase(p, 2, ncomp, lim, true, Start::kept);
                keep_if_best();
            }
        }
    }
    search_ends.phase = 0;
    last_elsewhere = elsewhere;
    (found ? best_result : kept_result).put_back(p);
    if (!found) keep_search_outcome(p, ncomp, pair_starts, elsewhere);
    (found ? best_scale : kept_scale).put_back(p);
    return found;
}

// The first candidate instance of an ionic liquid listed again with the same
// data, none of its instances present and none supersaturated. Each absent
// instance's search starts where its last one ended and restarts only off the
// composition of another instance, so the instances can all stay in regions
// below activity 1 while another region is supersaturated (ZIRC_no_liq_mod1
// Cr .46 O .18 Sn .28 V .49 at 1520-1585 K: a Cr-rich and a mixed start both
// miss the SnO-rich liquid that forms beside bcc). No search of present
// phases reaches it, so the first instance is searched as a liquid listed
// once is, from its end members and from each constituent leading (the
// starts led by two constituents, many for these phases, are left out).
bool absent_ionic_instances(int32_t p) {
    if (PHASE_COPY_COUNT(p) == 0 || !ionic_liquid(p) || PHASE_AMOUNT(p) > 0.0 || PHASE_ACTIVITY(p) > 1.0 ||
        PHASE_END(p) - PHASE_FIRST(p) + 1 > MAX_CONSTITUENTS)
        return false;
    for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c) {
        const int32_t q = PHASE_COPY(p, c);
        if (PHASE_AMOUNT(q) > 0.0 || PHASE_ACTIVITY(q) > 1.0) return false;
        if (q < p && (PHASE_ELIGIBLE(q) & 1) != 0 && PHASE_CALC_STATUS(q) == 3) return false;
    }
    return true;
}

// The search again of the absent ionic-liquid instance p settled apart, as
// a phase listed once: from its end members and from a composition led by
// each free constituent in turn, and, where none of these finds it above
// saturation, led by each pair of them in equal parts (its other region can
// lie between two constituents, as in absent_ionic_instances). The
// compositions of its present instances are among the ends, so a start that
// climbs onto one of them ends there finding nothing; so does a start that
// stalls below saturation. True with the most supersaturated composition
// found apart from them held by p; otherwise p is left as it was.
bool ionic_instance_found_apart(int32_t p, int32_t ncomp) {
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
    int32_t nfree = 0;
    for (int32_t i = f; i <= e; ++i) nfree += free_constituent(i, ncomp);
    if (nfree < 2 || !kept_scale.take(p)) return false;
    if (outcome_known_fruitless(apart_outcomes, p, ncomp, true, 1.0)) return false;
    kept_result.take(p);
    search_ends.begin(p, true);
    const int32_t copies = PHASE_COPY_COUNT(p);
    PHASE_COPY_COUNT(p) = 0;
    double best = 1.0 + 1e-6;
    bool found = false;
    double elsewhere = 0.0;  // largest activity a start reached away from the composition held
    // One start from the activities set (end members: from the present
    // potentials instead); the most supersaturated end is kept.
    auto start = [&](bool end_members) {
        StepLimits lim;
        solution_phase(p, 2, ncomp, lim, true, end_members ? Start::end_member : Start::kept);
        if (search_ends.joined) return;
        if (search_ends.settled) search_ends.add(p, p);
        if (NUM_FREE_CONSTITUENTS > 1 && kept_result.other_composition(p, 1e-2))
            elsewhere = std::max(elsewhere, PHASE_ACTIVITY(p));
        if (NUM_FREE_CONSTITUENTS > 1 && PHASE_ACTIVITY(p) > best && kept_result.other_composition(p, 1e-2)) {
            best = PHASE_ACTIVITY(p);
            best_result.take(p);
            best_scale.take(p);
            found = true;
        }
    };
    for (int32_t lead = f - 1; lead <= e; ++lead) {
        if (lead >= f && !free_constituent(lead, ncomp)) continue;
        kept_result.put_back(p);
        kept_scale.put_back(p);
        if (lead >= f)
            for (int32_t i = f; i <= e; ++i)
                if (free_constituent(i, ncomp)) CONSTITUENT_ACTIVITY(i) = i == lead ? 0.999 : 0.001 / (nfree - 1);
        start(lead < f);
    }
    for (int32_t a = f; a <= e && !found && nfree > 2; ++a) {
        if (!free_constituent(a, ncomp)) continue;
        for (int32_t b = a + 1; b <= e; ++b) {
            if (!free_constituent(b, ncomp)) continue;
            kept_result.put_back(p);
            kept_scale.put_back(p);
            for (int32_t i = f; i <= e; ++i)
                if (free_constituent(i, ncomp)) CONSTITUENT_ACTIVITY(i) = i == a || i == b ? 0.4995 : 0.001 / (nfree - 2);
            start(false);
        }
    }
    PHASE_COPY_COUNT(p) = copies;
    search_ends.phase = 0;
    (found ? best_result : kept_result).put_back(p);
    if (!found) keep_outcome(apart_outcomes, next_apart_outcome, p, ncomp, true, elsewhere);
    (found ? best_scale : kept_scale).put_back(p);
    return found;
}

int32_t retested_instance_found = 0;
constexpr double kMaxRetestLogActivity = 10.0;

// Whether p's fractions lie 1e-3 or more from those of every present
// instance of it, and one is present.
bool apart_from_present_instances(int32_t p) {
    bool present = false;
    for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c) {
        const int32_t q = PHASE_COPY(p, c);
        if (!(PHASE_AMOUNT(q) > 0.0)) continue;
        double d = 0.0;
        for (int32_t k = 0; k <= PHASE_END(p) - PHASE_FIRST(p); ++k)
            d = std::max(d, std::fabs(MOLE_FRACTION(PHASE_FIRST(p) + k) -
                                      SPECIES_AMOUNT(PHASE_FIRST(q) + k) / PHASE_AMOUNT(q)));
        if (d < 1e-3) return false;
        present = true;
    }
    return present;
}

// Puts back species amounts saved at a converged state, and the amounts of
// the solution phases that follow from them.
void put_back_amounts(const double* saved) {
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) SPECIES_AMOUNT(i) = saved[i];
    for (int32_t q = FIRST_PHASE_INDEX; q <= NUM_SOLUTION_PHASES; ++q)
        PHASE_AMOUNT(q) = SUM_REAL_RANGE(PHASE_FIRST(q), PHASE_END(q), SPECIES_AMOUNT.based());
}

// The converged amounts at which the first such instance (below) was found
// supersaturated in a calculation, and whether such finds still join.
double settled_apart_amounts[NSP + 1];
bool settled_apart_kept = false;
bool settled_apart_joins = true;
// Whether the join kept is that of an ionic liquid found far beyond saturation.
bool settled_apart_far = false;
// That instance and its search results before it was searched again.
int32_t settled_apart_phase = 0;
CandidateResult settled_apart_before;
IonicScale settled_apart_scale;

// The first absent instance of an RKMP or QKTO phase, or of an ionic
// liquid, of which another instance is present, its search settled below
// activity 1 away from every present instance (no restart off the instances
// was made).
bool absent_instance_settled_apart(int32_t p) {
    if (PHASE_COPY_COUNT(p) == 0 || !(rkmp_or_qkto(p) || ionic_liquid(p)) || PHASE_AMOUNT(p) > 0.0 ||
        !(PHASE_ACTIVITY(p) < 1.0 - 1e-6) ||
        PHASE_END(p) - PHASE_FIRST(p) + 1 > MAX_CONSTITUENTS)
        return false;
    for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c) {
        const int32_t q = PHASE_COPY(p, c);
        if (q < p && !(PHASE_AMOUNT(q) > 0.0) && (PHASE_ELIGIBLE(q) & 1) != 0 && PHASE_CALC_STATUS(q) == 3)
            return false;
    }
    return apart_from_present_instances(p);
}

// The first absent instance of an RKMP or QKTO phase whose search ended on
// the composition of a present instance, at activity 1. The present instance
// can lie inside a gap of the phase, where a composition apart from it is
// supersaturated and the two make a state below it (MoPdRuRhTc-Kaye Rh .6 Ru
// 2.2 Tc .4 at 600 K: HCPN held alone, 41.5 J above Ru-rich HCPN beside
// Tc-rich HCPN); it is searched again like an instance settled apart.
bool absent_instance_on_present(int32_t p) {
    if (PHASE_COPY_COUNT(p) == 0 || !rkmp_or_qkto(p) || PHASE_AMOUNT(p) > 0.0 ||
        !(std::fabs(PHASE_ACTIVITY(p) - 1.0) <= 1e-6) || PHASE_END(p) - PHASE_FIRST(p) + 1 > MAX_CONSTITUENTS)
        return false;
    bool on_present = false;
    for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c) {
        const int32_t q = PHASE_COPY(p, c);
        if (q < p && !(PHASE_AMOUNT(q) > 0.0) && (PHASE_ELIGIBLE(q) & 1) != 0 && PHASE_CALC_STATUS(q) == 3)
            return false;
        if (PHASE_AMOUNT(q) > 0.0) on_present = true;
    }
    return on_present && !apart_from_present_instances(p);
}

// The absent instance whose search again in this stability test found
// nothing to join, and its state before that search. The search reads the
// phase's data, its state and the potentials alone, so an instance of
// identical data in the same state bit for bit would find the same; it is
// not searched again (PdRuTcMo lists HCPN ten times: its eight absent
// instances settle alike, and searching each of them made up a quarter of
// the cost of a temperature sweep).
struct FruitlessRetest {
    int32_t phase = 0;  // 0: none
    CandidateResult held;
    std::array<int32_t, MAX_CONSTITUENTS> order{};

    void take(int32_t p) {
        phase = p;
        held.take(p);
        for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k)
            order[static_cast<size_t>(k)] = SORTED_ORDER(i);
    }
    bool same_as(int32_t p) const {
        if (phase == 0 || PHASE_END(p) - PHASE_FIRST(p) != PHASE_END(phase) - PHASE_FIRST(phase) ||
            PHASE_COPY_COUNT(p) != PHASE_COPY_COUNT(phase) || PHASE_COPY(p, 1) != PHASE_COPY(phase, 1) ||
            PHASE_COPY(p, 2) != PHASE_COPY(phase, 2) || !bits_equal(held.activity, PHASE_ACTIVITY(p)) ||
            !bits_equal(held.log_activity, PHASE_LOG_ACTIVITY(p)))
            return false;
        for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
            const auto j = static_cast<size_t>(k);
            if (order[j] != SORTED_ORDER(i) || !bits_equal(held.activities[j], CONSTITUENT_ACTIVITY(i)) ||
                !bits_equal(held.fractions[j], MOLE_FRACTION(i)) || !bits_equal(held.changes[j], SPECIES_ACTIVITY(i)) ||
                !bits_equal(held.potentials[j], CHEMICAL_POTENTIAL(i)))
                return false;
        }
        return identical_phase_data(p, phase);
    }
};
FruitlessRetest fruitless_retest;

}  // namespace

int32_t retested_instance() { return retested_instance_found; }

void reset_settled_apart_joins() {
    settled_apart_kept = false;
    settled_apart_joins = true;
    settled_apart_far = false;
}

bool back_before_settled_apart_join(bool far_ionic) {
    if (!settled_apart_kept || !settled_apart_joins || settled_apart_far != far_ionic) return false;
    settled_apart_joins = false;
    settled_apart_before.put_back(settled_apart_phase);
    settled_apart_scale.put_back(settled_apart_phase);
    put_back_amounts(settled_apart_amounts);
    return true;
}

double end_member_energy(int32_t p, int32_t i) { return end_member_g(p, i); }

bool exact_end_members(int32_t p) {
    const auto code = MODEL_CODE(p).view().substr(0, 5);
    return (code == " SUBL" || code == " RKMP" || code == " QKTO") && PHASE_FIRST(p) < PHASE_END(p) &&
           PHASE_LAST_BASIC(p) == PHASE_END(p);
}

namespace {

// The last searches from sublattice leads (below) that found nothing.
std::array<SearchOutcome, 4> lead_outcomes;
int32_t next_lead_outcome = 0;

// The starts of a phase of two or more mixing sublattices beyond the one
// from its end members: for each constituent of each mixing sublattice, the
// free end member that holds it there and alone lies lowest below the
// present potentials. The start from the end members follows the most
// stable end member alone, and a region where two constituents mix on one
// sublattice far below both their end members lies elsewhere (ZIRC_no_liq_mod2
// at 300 K: LAVES_C14 held at Fe2Nb, activity 0.25, while a start led by
// Ni:Zr, ln a = -3.9 alone, climbs to Ni2(Cr.07 Zr.93) at ln a = +10.3).
// A mixture of one lattice listed once has for leads its free constituents
// whose end members alone lie within kMixtureLeadBelow of saturation: two
// constituents can mix far below their end members there too (ZIRC-noSUBI
// Cr 3 Fe .5 H 3 Nb 3 Ni .5 O 3 Sn 1 Zr 3 at 1500 K: the liquid held
// Nb-rich at activity 0.99, on the side the start from its end members
// takes, while a start led by Sn, ln a = -1.5 alone, climbs to Sn.68 Zr.30
// at 1.21). A region a lead further below reaches is reached from the lead
// of its other constituent as well (there: Zr, -7.7, climbs back to Nb). In a
// mixture of two free constituents the lead's region and the one held lie on
// the one line the searches from the end members and from the composition
// held move on, so only mixtures of three or more have leads.
// Leads in `leads`, the constituent leading the composition held left out;
// their number.
constexpr int32_t kMaxLeads = 5 * 30;
using Leads = std::array<int32_t, kMaxLeads>;
constexpr double kMixtureLeadBelow = -5.0;
// The rise of a mixture lead's first step below which its search is not run:
// in a mixture of one lattice, every constituent the lead draws in lifts the
// first step, and leads that rise less than a hundredfold fall back to the
// composition held (the liquid above: Sn rises 517-fold; in ZIRC grids the
// fcc leads rising 5- to 80-fold all came back).
constexpr double kMixtureLeadRise = 100.0;

bool region_search_phase(int32_t p);

// Whether p is a mixture of one lattice whose leads sublattice_leads lists.
bool one_lattice_leads(int32_t p) {
    const int32_t ns = std::clamp<int32_t>(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);
    int32_t mixing = 0;
    for (int32_t s = 1; s <= ns; ++s) mixing += SUBLATTICE_NCON(p, s) > 1;
    if (mixing >= 2) return false;
    if (rkmp_or_qkto(p)) return region_search_phase(p);
    // A sublattice phase listed once whose one mixing sublattice holds its
    // fractions mixes as a phase of one lattice: its search can be kept on
    // the side its most stable end member leads while two others mix below
    // the present potentials (FeMnCaS-1 Ca 1.82 Fe 2.69 Mn 1.87 at 1410-1470
    // K: fcc held Ca-rich at activity 0.66 while a start led by Fe climbs to
    // Fe-Mn fcc at 1.07, and the calculation ended up to 2.6 kJ above fcc
    // beside hcp). Its leads are searched wherever their first step rises
    // beyond the best activity so far.
    return one_mixing_sublattice(p) && PHASE_COPY_COUNT(p) == 0;
}

// The fraction of the end member held most of below which it leads as well
// (see sublattice_leads); a composition held nearer to it is that start.
constexpr double kHeldLeadBelow = 0.9;
// The activity of the composition held above which its end member leads.
constexpr double kHeldLeadAbove = 0.8;

int32_t sublattice_leads(int32_t p, int32_t ncomp, Leads& leads, bool held_may_lead) {
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
    const int32_t ns = std::clamp<int32_t>(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);
    int32_t mixing = 0;
    for (int32_t s = 1; s <= ns; ++s) mixing += SUBLATTICE_NCON(p, s) > 1;
    const bool one_lattice = one_lattice_leads(p);
    if ((!one_lattice && (mixing < 2 || MODEL_CODE(p).view().substr(0, 5) != " SUBL")) || !exact_end_members(p) ||
        e - f + 1 > MAX_CONSTITUENTS)
        return 0;
    int32_t held = 0;
    for (int32_t i = f; i <= e; ++i)
        if (held == 0 || MOLE_FRACTION(i) > MOLE_FRACTION(held)) held = i;
    int32_t n = 0;
    if (one_lattice) {
        int32_t nfree = 0;
        for (int32_t i = f; i <= e; ++i) nfree += free_constituent(i, ncomp);
        if (nfree < 3) return 0;
        for (int32_t i = f; i <= e && n < kMaxLeads; ++i)
            if (i != held && free_constituent(i, ncomp) && potential_sum(i, ncomp) - end_member_g(p, i) > kMixtureLeadBelow)
                leads[static_cast<size_t>(n++)] = i;
        return n;
    }
    bool held_leads = false;
    for (int32_t s = 1; s <= ns; ++s) {
        if (SUBLATTICE_NCON(p, s) < 2) continue;
        for (int32_t slot = f; slot <= SITE_LAST(p, s); ++slot) {
            int32_t best = 0;
            double d_best = 0.0;
            for (int32_t i = f; i <= e; ++i) {
                if (MEMBER_SITE(i, s) != slot || !free_constituent(i, ncomp)) continue;
                const double d = potential_sum(i, ncomp) - end_member_g(p, i);
                if (best == 0 || d > d_best) {
                    d_best = d;
                    best = i;
                }
            }
            held_leads = held_leads || best == held;
            if (best == 0 || best == held) continue;
            bool listed = false;
            for (int32_t k = 0; k < n && !listed; ++k) listed = leads[static_cast<size_t>(k)] == best;
            if (!listed && n < kMaxLeads) leads[static_cast<size_t>(n++)] = best;
        }
    }
    // The end member held most of can still lead its slot where the held
    // composition mixes it with others: that mixture can stall on a ridge
    // below saturation while the end member alone climbs into the deep
    // region beside it (ZIRC-noSUBI Cr .41 Fe .51 Ni 1.16 Sn .94 V 1.42 Zr
    // .08 at 2175 K, 100 bar: LAVES_C14 held at (Cr.43Ni.57)2(Zr.93Cr.07),
    // activity 0.96, while Ni:Zr alone climbs to Ni2(Zr.92Cr.08) at 1.13 and
    // the state with it is 111 J lower). It is tried after the others, where
    // the held composition ends close below saturation (as there), and only
    // while a join it makes can still be taken back (see
    // found_from_sublattice_leads). Held lower, at activity 0.87, the same
    // holds at ZIRC-noSUBI Cr .07 H .74 Ni 2.18 O 2.34 Sn 2.22 V .18 Zr 2.82
    // at 2674.8 K, 1 bar: C14 held (Ni.67Cr.33)2(Zr.93Cr.07) while the
    // Ni2(Zr.92Cr.08) region lies at 1.08, 551 J lower. A continued run that
    // such a find carries far above its start runs afresh
    // (continued_end_unsettled: ZIRC_no_liq_mod1 Cr .14 H .84 Nb 2.65 Ni
    // 2.47 Sn 2.47 V 1.31 Zr 1.98 going on from 2580 to 2605 K found C14 so,
    // 296 kJ above the state without it).
    if (held_may_lead && held_leads && PHASE_ACTIVITY(p) > kHeldLeadAbove && MOLE_FRACTION(held) < kHeldLeadBelow &&
        n < kMaxLeads)
        leads[static_cast<size_t>(n++)] = held;
    return n;
}

// Whether the start led by `lead` (as search_led_by makes it) is worth a
// search: the first full step of the iteration from it, one evaluation,
// already lifts the phase's activity above `bar`. Most leads fall back
// towards the composition held, below it, after hundreds of passes each;
// a lead at the foot of a deep region rises at once (the Laves phase above:
// from 0.02 alone, by a factor of e^20 in one step). The fractions and
// potentials of p are those kept in kept_result afterwards; `reached` is the
// activity after that step.
bool lead_rises_beyond(int32_t p, int32_t lead, int32_t ncomp, double bar, double& reached) {
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
    int32_t nfree = 0;
    for (int32_t i = f; i <= e; ++i) nfree += free_constituent(i, ncomp);
    double a0 = 0.0;
    for (int32_t i = f; i <= e; ++i) {
        const double a = free_constituent(i, ncomp) ? (i == lead ? 0.999 : 0.001 / std::max(nfree - 1, 1))
                                                    : kept_result.activities[static_cast<size_t>(i - f)];
        MOLE_FRACTION(i) = a;
        a0 += a;
    }
    reached = 0.0;
    if (!(a0 > 0.0)) return false;
    for (int32_t i = f; i <= e; ++i) MOLE_FRACTION(i) /= a0;
    COMPUTE_PHASE_POTENTIALS(p, 3);
    double a1 = 0.0;
    for (int32_t i = f; i <= e; ++i) {
        if (!free_constituent(i, ncomp)) {
            a1 += MOLE_FRACTION(i);
            continue;
        }
        const double g = potential_sum(i, ncomp) - CHEMICAL_POTENTIAL(i);
        if (g > kLnFloor) a1 += std::exp(std::min(g, -kLnFloor)) * MOLE_FRACTION(i);
    }
    kept_result.put_back(p);
    reached = a1;
    return a1 > bar;
}

// The free end member of p, other than `lead`, that shares lead's constituent
// on a mixing sublattice (on sublattice `only`, when not 0) and lies lowest
// below the present potentials alone; 0 when none.
int32_t slot_partner(int32_t p, int32_t lead, int32_t ncomp, int32_t only = 0) {
    if (MODEL_CODE(p).view().substr(0, 5) != " SUBL") return 0;
    const int32_t ns = std::clamp<int32_t>(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);
    int32_t best = 0;
    double d_best = 0.0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        if (i == lead || !free_constituent(i, ncomp)) continue;
        bool shares = false;
        for (int32_t s = 1; s <= ns && !shares; ++s)
            shares = (only == 0 || s == only) && SUBLATTICE_NCON(p, s) > 1 && MEMBER_SITE(i, s) == MEMBER_SITE(lead, s);
        if (!shares) continue;
        const double d = potential_sum(i, ncomp) - end_member_g(p, i);
        if (best == 0 || d > d_best) {
            d_best = d;
            best = i;
        }
    }
    return best;
}

// A search of p from the composition kept, its start shared by end members
// a and b (0.999 of the phase), the other free constituents sharing the rest.
void search_led_by_pair(int32_t p, int32_t a, int32_t b, int32_t ncomp) {
    kept_result.put_back(p);
    int32_t nfree = 0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) nfree += free_constituent(i, ncomp);
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        if (free_constituent(i, ncomp))
            CONSTITUENT_ACTIVITY(i) = i == a || i == b ? 0.4995 : 0.001 / std::max(nfree - 2, 1);
    StepLimits lim;
    solution_phase(p, 2, ncomp, lim, true, Start::kept);
}

// The converged amounts at which a phase was first found from a sublattice
// lead in a calculation, their G/RT, that phase and its search results
// before, and whether such finds still join. The assemblage that such a
// phase joins can fail to converge where its region is deep and narrow (the
// Laves phase above: the damped passes run out), or the iteration can go on
// from it to a state above the one it joined (ZIRC_no_liq_mod2 Cr .1 Fe .5 H
// .5 Nb .1 Ni 3 O .5 Sn .1 V 1 Zr 1 at 1389 K: Ni-rich Laves beside bcc, 48
// kJ above the ionic liquid beside Ni7Zr2, whose deep region no search
// reaches from there); the calculation then goes back to those amounts,
// without such finds.
double lead_find_amounts[NSP + 1];
double lead_find_g = 0.0;
bool lead_find_kept = false;
bool lead_finds_join = true;
int32_t lead_find_phase = 0;
CandidateResult lead_find_before;

// The rise of a lead's first step that marks a deep region (see below).
constexpr double kDeepLeadRise = 1e6;

// Searches absent phase p from its sublattice leads in turn, each whose first
// step lifts the activity `rise` times beyond the best so far. The most
// supersaturated composition found away from the one held replaces it; true
// when one was found. Otherwise p is left as it was.
bool found_from_sublattice_leads(int32_t p, int32_t ncomp, double rise = 1.0) {
    Leads leads;  // the first n are set
    if (!lead_finds_join) return false;
    const int32_t n = sublattice_leads(p, ncomp, leads, !lead_find_kept);
    if (n == 0) return false;
    kept_result.take(p);
    if (outcome_known_fruitless(lead_outcomes, p, ncomp, false, std::max(kept_result.activity, 1.0))) return false;
    double best = std::max(kept_result.activity, 1.0) * (1.0 + 1e-6);
    double elsewhere = 0.0;
    bool found = false;
    const double lead_rise = one_lattice_leads(p) && rkmp_or_qkto(p) ? std::max(rise, kMixtureLeadRise) : rise;
    search_ends.begin(p, true);
    for (int32_t k = 0; k < n; ++k) {
        double reached = 0.0;
        if (!lead_rises_beyond(p, leads[static_cast<size_t>(k)], ncomp, best * lead_rise, reached)) continue;
        // A lead at the foot of a deep region can swing for hundreds of
        // passes before it climbs; the others' swings are let end.
        search_ends.swings_go_on = reached > kDeepLeadRise * best;
        search_led_by(p, leads[static_cast<size_t>(k)], ncomp, true);
        // A deep region whose lead ends below saturation can lie where the
        // lead's constituent on one sublattice mixes with another on the
        // other, across a hump the lead alone does not climb (ZIRC_no_liq Cr
        // .5 Fe 3 H .1 Nb 2 Ni 3 O .1 Sn 2 V .5 Zr 3 at 2670 K: LAVES_C14 led
        // by Ni:Zr stalls at Ni2(Zr.92Cr.08), activity 0.96, while
        // (Cr.47Ni.53)2Zr stands at 1.11 and the state with it is 573 J
        // lower). A start shared by the lead and the end member that shares
        // its constituent and lies next lowest follows. It gains little over
        // the lead (a factor 1.15 there), so a lead that ended below half
        // saturation has none to search.
        if (search_ends.swings_go_on && PHASE_ACTIVITY(p) > 0.5 && !(PHASE_ACTIVITY(p) > 1.0)) {
            const int32_t lead = leads[static_cast<size_t>(k)];
            const int32_t partner = slot_partner(p, lead, ncomp);
            if (partner != 0) search_led_by_pair(p, lead, partner, ncomp);
            // The lowest partner can share the lead's constituent on the
            // sublattice that does not mix in the region (ZIRC-noSUBI Cr 1.23
            // Fe 2.13 Nb .07 Ni .84 Sn 1.69 V .4 Zr .06 at 1900 K: Ni:Zr with
            // Ni:Cr ends at activity 0.96 again, with Cr:Zr it climbs to
            // (Cr.51Ni.49)2Zr at 1.18, and the state with it is 105 J lower).
            // Where that start ends below saturation, the lowest partner on
            // each other mixing sublattice leads one with it.
            const int32_t ns = std::clamp<int32_t>(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);
            for (int32_t s = 1; s <= ns && partner != 0 && !(PHASE_ACTIVITY(p) > 1.0); ++s) {
                if (SUBLATTICE_NCON(p, s) < 2 || MEMBER_SITE(partner, s) == MEMBER_SITE(lead, s)) continue;
                const int32_t other = slot_partner(p, lead, ncomp, s);
                if (other != 0) search_led_by_pair(p, lead, other, ncomp);
            }
        }
        if (search_ends.joined) continue;
        if (search_ends.settled) search_ends.add(p, p);
        if (NUM_FREE_CONSTITUENTS < 2 || !kept_result.other_composition(p, 1e-3)) continue;
        elsewhere = std::max(elsewhere, PHASE_ACTIVITY(p));
        // However far beyond saturation the region lies, it is taken: such a
        // region is the deep well of the model itself (the Laves phase above:
        // ln a = 10.9 beside Ni7Zr2 for Ni 3 Cr .1 Zr .9 at 300 K, a state 57
        // kJ below the one without it), not a fault of the search. A join
        // that then finds no equilibrium, or ends above the assemblage it
        // joined, goes back to that assemblage without such finds (below).
        if (PHASE_ACTIVITY(p) > best) {
            best = PHASE_ACTIVITY(p);
            best_result.take(p);
            found = true;
        }
    }
    search_ends.phase = 0;
    (found ? best_result : kept_result).put_back(p);
    if (!found && rise == 1.0) keep_outcome(lead_outcomes, next_lead_outcome, p, ncomp, false, elsewhere);
    if (found && !lead_find_kept) {
        lead_find_kept = true;
        lead_find_phase = p;
        lead_find_before = kept_result;
        lead_find_g = assemblage_gibbs();
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) lead_find_amounts[i] = SPECIES_AMOUNT(i);
    }
    return found;
}

}  // namespace

void reset_sublattice_lead_joins() {
    lead_find_kept = false;
    lead_finds_join = true;
}

bool back_before_sublattice_lead_join(int32_t value) {
    if (!lead_find_kept || !lead_finds_join) return false;
    if (value <= 0 && !(assemblage_gibbs() > lead_find_g + 1e-9 * std::max(1.0, std::fabs(lead_find_g)))) return false;
    lead_finds_join = false;
    lead_find_before.put_back(lead_find_phase);
    put_back_amounts(lead_find_amounts);
    return true;
}

bool retest_from_end_members(int32_t first, int32_t last, int32_t ncomp) {
    bool changed = false;
    retested_instance_found = 0;
    fruitless_retest.phase = 0;
    for (int32_t k = first; k <= last; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (PHASE_FIRST(p) >= PHASE_END(p)) continue;
        if (PHASE_COPY_COUNT(p) > 0) {
            if (retested_instance_found != 0) continue;
            // An absent instance's search goes on from where its last one
            // ended and restarts only when it runs onto another instance:
            // settled in a basin of its own below activity 1, it can miss a
            // region far above (MoPdRuRhTc-Kaye: HCPN held at Mo-Rh,
            // activity 0.5, while Rh-Tc HCPN has 2.8). It is searched once
            // more as a phase listed once, from its end members and from
            // each constituent leading, and joins where it is supersaturated
            // away from the present instances.
            if (settled_apart_joins && (absent_instance_settled_apart(p) || absent_instance_on_present(p))) {
                if (fruitless_retest.same_as(p)) continue;
                // An ionic liquid's instance found here could only be refused
                // as a cycle: the assemblage has taken it twice and come back
                // without it. The refusal sends the trials through the
                // recovery, which came back to this very state over and over
                // (ZIRC_no_liq_mod2 Cr 2.41 Fe 1.37 H .51 Ni 2.24 O 2.43 Sn
                // 1.34 Zr 1.77 at 1878 K: the instance found at activity
                // 1.0004 three times, each return some 30000 passes), so it is
                // not searched and the test goes on without it.
                const bool ionic = ionic_liquid(p);
                if (ionic && instance_join_refused(p)) continue;
                fruitless_retest.take(p);
                if (!settled_apart_kept) {
                    settled_apart_before.take(p);
                    if (!settled_apart_scale.take(p)) settled_apart_scale.held = false;
                }
                bool found = false;
                if (ionic) {
                    // (ZIRC_no_liq_mod1 H 1.03 Nb .91 Ni 2.41 O .31 Sn 2.85
                    // Zr 1.94 continued to 2001 K: the absent instance stayed
                    // in a ZrO2-rich basin at activity 0.01 while the Nb-O
                    // liquid, led by Nb+2 over O-2 and vacancies, stood at
                    // 1.03; the end was 10 J above the fresh run's.)
                    found = ionic_instance_found_apart(p, ncomp);
                } else {
                    const int32_t copies = PHASE_COPY_COUNT(p);
                    PHASE_COPY_COUNT(p) = 0;
                    found = search_off_namesake(p, ncomp, false, false, true);
                    PHASE_COPY_COUNT(p) = copies;
                }
                if (found && PHASE_ACTIVITY(p) > 1.0 + 1e-6 && apart_from_present_instances(p)) {
                    retested_instance_found = p;
                    changed = true;
                    if (!settled_apart_kept) {
                        for (int32_t i = 1; i <= NUM_SPECIES; ++i) settled_apart_amounts[i] = SPECIES_AMOUNT(i);
                        settled_apart_phase = p;
                        settled_apart_far = false;
                    }
                    settled_apart_kept = true;
                    fruitless_retest.phase = 0;
                } else if (found) {
                    restore_present_copy(p);
                }
                continue;
            }
            if (!absent_ionic_instances(p)) continue;
            // Searched as a phase listed once (its tolerance and iteration
            // limit, no restarts off the other instances, all absent). Its
            // other region can lie between two constituents, where the starts
            // from the end members and from each constituent leading settle
            // below saturation (ZIRC_no_liq_mod2 Cr .5 Fe 2 H 3 Nb 3 Ni 3 O .1
            // Sn 2 V .1 Zr 2 at 1189.3 K: they end at activity 0.72 while
            // Cr-Sn liquid with SnO2 stands at ln a = 138, and without it the
            // calculation ended 223 kJ high), so unless a start found the
            // phase above saturation each pair of constituents leads one too.
            if (settled_apart_joins && !settled_apart_kept) {
                settled_apart_before.take(p);
                if (!settled_apart_scale.take(p)) settled_apart_scale.held = false;
            }
            const int32_t copies = PHASE_COPY_COUNT(p);
            PHASE_COPY_COUNT(p) = 0;
            const bool found = search_off_namesake(p, ncomp, true, true);
            PHASE_COPY_COUNT(p) = copies;
            if (!found) continue;
            // A region found far beyond saturation (ZIRC_no_liq_mod2, an
            // interaction term of -25 MJ: ln a at the cap) can be the deep
            // oxide liquid that no other search reaches (Cr 4 Fe 2 Nb 1 Ni 2
            // O .5 Sn 2 Zr 2 at 1050 K: 1.08 MJ lower with it), but the joins
            // from there can also wander until the assemblage history is full
            // where the calculation converged before without it. The amounts
            // before the first such join are kept: a run that then finds no
            // equilibrium goes back to them, and the retest no longer lets
            // such a region join in this calculation.
            if (PHASE_LOG_ACTIVITY(p) > kMaxRetestLogActivity) {
                if (!settled_apart_joins) {
                    restore_present_copy(p);
                    continue;
                }
                if (!settled_apart_kept) {
                    for (int32_t i = 1; i <= NUM_SPECIES; ++i) settled_apart_amounts[i] = SPECIES_AMOUNT(i);
                    settled_apart_phase = p;
                    settled_apart_far = true;
                    settled_apart_kept = true;
                }
            }
            retested_instance_found = p;
            changed = true;
            continue;
        }
        if (held_on_namesake(p)) {
            changed = search_off_namesake(p, ncomp) || changed;
            continue;
        }
        if (PHASE_ACTIVITY(p) > 1.0) continue;
        // An ionic liquid can hold another region far from its composition
        // whatever leads it (FeMnCaS-1: a matte beside alabandite that
        // neither its search nor one from the end members reaches), so it is
        // searched from its end members and from each constituent leading.
        if (ionic_liquid(p)) {
            changed = search_off_namesake(p, ncomp) || changed;
            continue;
        }
        // A phase whose G is convex in its two fractions has one maximum of
        // its activity, which its search of this test found: a start from
        // its end members, or led by either, ends there too.
        if (convex_maximum_found(p)) continue;
        // An end member that alone lies below the present potentials makes
        // the phase supersaturated whatever its search found; the start from
        // the end members, which caps their activities alike, can miss its
        // side of a gap (FeMnCaS-1 Ca 4 Fe .5 Mn 4 S .3 at 920-1060 K: bcc
        // held Mn-rich while Ca-rich bcc forms), so a start led by it follows.
        int32_t lead = supersaturated_end_member(p, ncomp);
        if (lead == 0 && kept_on_start_side(p, ncomp)) {
            changed = found_from_sublattice_leads(p, ncomp) || changed;
            continue;
        }
        // An end member near saturation alone that does not lead the
        // composition held can lead a region of its own beyond saturation
        // (ZIRC-noSUBI Cr 1 H 1.7 Nb 1 O 1.7 V 1 Zr 1.7 at 2000-2100 K: fcc
        // held metallic at activity 0.68 while Zr(O.85Va.15)2 beside Zr:O at
        // ln a = -0.08 stands at +0.25): a start led by it follows as well.
        if (lead == 0) lead = near_end_member_elsewhere(p, ncomp);
        kept_result.take(p);
        const auto found = [&] {
            return NUM_FREE_CONSTITUENTS > 1 && PHASE_ACTIVITY(p) > kept_result.activity * (1.0 + 1e-6) &&
                   kept_result.other_composition(p, 1e-3);
        };
        StepLimits lim;
        solution_phase(p, 2, ncomp, lim, true, Start::end_member);
        // That start can also end below saturation at another composition
        // than the one kept (ZIRC-noSUBI Cr 1 H 1.7 Nb 1 O 1.7 V 1 Zr 1.7 at
        // 2100 K: bcc at activity 0.95 from 0.60 while its Nb:H end member
        // alone stands at ln a = 41); the phase is supersaturated all the
        // same, so the led start runs then too and the more stable end of
        // the two is kept.
        if (lead != 0 && !(found() && PHASE_ACTIVITY(p) > 1.0)) {
            const bool from_end_members = found();
            if (from_end_members) best_result.take(p);
            search_led_by(p, lead, ncomp, true);
            if (from_end_members && !(found() && PHASE_ACTIVITY(p) > best_result.activity)) best_result.put_back(p);
        }
        if (found()) {
            changed = true;
            // A composition found higher but still below saturation is a
            // basin like the one held: a deep region away from both can lie
            // at a sublattice lead (ZIRC_no_liq Cr .1 H .5 Nb 3 Ni 1 O .5 Sn
            // .5 Zr 2 at 450 K: LAVES_C14 at activity 0.25, 0.47 from the end
            // members, while Ni2(Cr,Zr) stands at ln a = 22 and the
            // calculation ended 33 kJ above it). Only a lead whose first step
            // lifts the activity by a factor of 1e6 or more is searched then:
            // those of such regions lift it by 1e59 and more, and the searches
            // of shallower leads found nothing at far greater cost.
            if (PHASE_ACTIVITY(p) > 1.0) continue;
            changed = found_from_sublattice_leads(p, ncomp, kDeepLeadRise) || changed;
        } else {
            kept_result.put_back(p);
            changed = found_from_sublattice_leads(p, ncomp) || changed;
        }
    }
    return changed;
}

namespace {

// The factor f > 0 for which species j's formula is f times species t's; 0
// when there is none.
double formula_multiple(int32_t j, int32_t t) {
    double f = 0.0;
    for (int32_t c = 1; c <= NUM_ELEMENTS; ++c) {
        const double a = MODEL_STOICHIOMETRY(j, c), b = MODEL_STOICHIOMETRY(t, c);
        if (a == 0.0 || b == 0.0) {
            if (a != b) return 0.0;
        } else if (f == 0.0) {
            f = a / b;
            if (!(f > 0.0)) return 0.0;
        } else if (std::fabs(a - f * b) > 1e-12 * std::fabs(a)) {
            return 0.0;
        }
    }
    return f;
}

// A quadruplet liquid present beside a stoichiometric phase of the formula
// of one of its end members whose energy lies below the solid's (a solid
// above its melting point): the liquid there has an activity above 1, so the
// assemblage cannot be the equilibrium, yet the liquid may sit in a region
// far from that end member (ClAlNa: AlCl3-rich liquid and NaCl(s) at 1500 K).
// Its search, costly for these models, runs only then. The end member that
// lies below such a solid; 0 when none.
int32_t end_member_below_present_solid(int32_t p) {
    if (!quadruplet_liquid(p)) return 0;
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        const int32_t t = PURE_ASSEMBLAGE_LIST(k);
        if (!(SPECIES_AMOUNT(t) > 0.0)) continue;
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_LAST_BASIC(p); ++j) {
            if (SPECIES_CALC_STATUS(j) < 7) continue;
            const double f = formula_multiple(j, t);
            if (f > 0.0 && STANDARD_G(j) < f * STANDARD_G(t) - 1e-9 * std::fabs(STANDARD_G(j))) return j;
        }
    }
    return 0;
}

bool liquid_below_present_solid(int32_t p) { return end_member_below_present_solid(p) != 0; }

// Largest difference between the atom fractions of the elements in contents
// a and b (amounts of each element, 1-based).
double content_distance(const std::array<double, MAX_COMPONENTS + 1>& a, const std::array<double, MAX_COMPONENTS + 1>& b) {
    double sa = 0.0, sb = 0.0, d = 0.0;
    for (int32_t c = 1; c <= NUM_ELEMENTS; ++c) {
        sa += std::fabs(a[c]);
        sb += std::fabs(b[c]);
    }
    if (!(sa > 0.0) || !(sb > 0.0)) return 0.0;
    for (int32_t c = 1; c <= NUM_ELEMENTS; ++c) d = std::max(d, std::fabs(a[c] / sa - b[c] / sb));
    return d;
}

std::array<double, MAX_COMPONENTS + 1> system_content{}, liquid_content{};
std::array<std::array<double, MAX_COMPONENTS + 1>, MAX_COMPONENTS + 2> present_content{};

// Adds n moles of species i to content c.
void add_species(std::array<double, MAX_COMPONENTS + 1>& c, int32_t i, double n) {
    for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) c[e] += n * MODEL_STOICHIOMETRY(i, e);
}

// A present quadruplet liquid beside phases that may take what a second
// region of it would leave: the gas, which takes up the salts (ClAlNa Cl 2
// Al 2 Na 3 at 1575-1625 K: a mixed liquid beside a little gas, up to 18 kJ
// above an Al-rich liquid beside more gas), or phases that all lie nearer
// the system's composition than the liquid (Cl 3 Na 1 Al 1 below 480 K: a
// nearly pure Al liquid beside NaCl(s) and NaAlCl4(s), where a salt melt is
// lower). Its search, costly for these models, runs only then.
bool quadruplet_liquid_to_search(int32_t p) {
    const int32_t others = NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE - 1;
    if (!quadruplet_liquid(p) || unlike_namesake(p, 1) != 0 || unlike_namesake(p, 2) != 0)
        return false;
    // Alone, the liquid can hold a region whose other side the absent gas
    // takes up (ClAlNa Cl 1.5 Al 1.51 Na 1.43 at 1600-1620 K: one mixed
    // liquid, 11-12 kJ above an Al-rich liquid beside a gas of the salt).
    if (NUM_GAS_CONSTITUENTS > 0 && p != 1 && (PHASE_AMOUNT(1) > 0.0 || others == 0)) return true;
    if (NUM_ELEMENTS > MAX_COMPONENTS || others < 1 || others > MAX_COMPONENTS + 2) return false;
    std::fill(liquid_content.begin(), liquid_content.end(), 0.0);
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        if (SPECIES_AMOUNT(i) > 0.0) add_species(liquid_content, i, SPECIES_AMOUNT(i));
    system_content = liquid_content;
    int32_t n = 0;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t q = ASSEMBLAGE_LIST(k);
        if (q == p || !(PHASE_AMOUNT(q) > 0.0)) continue;
        auto& c = present_content[static_cast<size_t>(n++)];
        std::fill(c.begin(), c.end(), 0.0);
        for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i)
            if (SPECIES_AMOUNT(i) > 0.0) add_species(c, i, SPECIES_AMOUNT(i));
        for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) system_content[e] += c[e];
    }
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        const int32_t t = PURE_ASSEMBLAGE_LIST(k);
        if (!(SPECIES_AMOUNT(t) > 0.0)) continue;
        auto& c = present_content[static_cast<size_t>(n++)];
        std::fill(c.begin(), c.end(), 0.0);
        add_species(c, t, SPECIES_AMOUNT(t));
        for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) system_content[e] += c[e];
    }
    const double own = content_distance(liquid_content, system_content);
    if (n == 0 || !(own > 0.0)) return false;
    for (int32_t k = 0; k < n; ++k)
        if (content_distance(present_content[static_cast<size_t>(k)], system_content) >= own) return false;
    return true;
}

// ln of the activity above which an absent compound counts as near forming
// beside a quadruplet liquid (below).
constexpr double kNearForming = -0.5;

// The searches of such a liquid led by each of its end members, costly for
// these models, run once in a calculation.
bool liquid_leads_left = true;
// The search led by a second end member beside the gas (found_elsewhere) can
// still find a region to move to.
bool second_gas_lead_left = true;

bool take_liquid_leads() {
    const bool left = liquid_leads_left;
    liquid_leads_left = false;
    return left;
}

// Regions such a liquid was found in during this calculation, each with the
// potentials of the state it was found at and how the liquid has moved there
// from that state (by a new start, alone, or not yet: a region less
// supersaturated than the one taken). A move that came back to that state is
// not made again.
struct LiquidRegion {
    int32_t phase = 0, ncomp = 0;
    bool by_start = false, alone = false;
    std::array<double, MAX_COMPONENTS + 1> mu{};
};
constexpr int32_t kMaxLiquidRegions = 6;
std::array<LiquidRegion, kMaxLiquidRegions> liquid_regions{};
std::array<CandidateResult, kMaxLiquidRegions> liquid_region_results{};
int32_t num_liquid_regions = 0;

// Whether the potentials are those region r was found at.
bool found_here(const LiquidRegion& r, int32_t ncomp) {
    if (r.ncomp != ncomp) return false;
    for (int32_t j = 1; j <= ncomp; ++j)
        if (std::fabs(ELEMENT_POTENTIAL(j) - r.mu[static_cast<size_t>(j)]) > 1e-6) return false;
    return true;
}

// The record of the region p's composition lies in, found at the present
// potentials; -1 when none.
int32_t region_record(int32_t p, int32_t ncomp) {
    for (int32_t k = 0; k < num_liquid_regions; ++k) {
        const LiquidRegion& r = liquid_regions[static_cast<size_t>(k)];
        if (r.phase == p && found_here(r, ncomp) && !liquid_region_results[static_cast<size_t>(k)].other_composition(p, 1e-3))
            return k;
    }
    return -1;
}

// Keeps the composition p holds as a region found at the present potentials
// (a new record when there is none and room for one); its record or -1.
int32_t keep_region(int32_t p, int32_t ncomp) {
    if (ncomp > MAX_COMPONENTS) return -1;
    int32_t k = region_record(p, ncomp);
    if (k < 0) {
        if (num_liquid_regions == kMaxLiquidRegions) return -1;
        k = num_liquid_regions++;
        LiquidRegion& r = liquid_regions[static_cast<size_t>(k)];
        r.phase = p;
        r.ncomp = ncomp;
        r.by_start = r.alone = false;
        for (int32_t j = 1; j <= ncomp; ++j) r.mu[static_cast<size_t>(j)] = ELEMENT_POTENTIAL(j);
        liquid_region_results[static_cast<size_t>(k)].take(p);
    }
    return k;
}

// Whether the composition p now holds lies in a region that moves from the
// present state have tried both ways.
bool region_left_both_ways(int32_t p, int32_t ncomp) {
    const int32_t k = region_record(p, ncomp);
    return k >= 0 && liquid_regions[static_cast<size_t>(k)].alone;
}

// p takes the region of record k as its search result again, its model's
// work (pair fractions) following by one evaluation there, as after the
// search that found it.
void take_region(int32_t p, int32_t k) {
    const CandidateResult& found = liquid_region_results[static_cast<size_t>(k)];
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        MOLE_FRACTION(i) = found.fractions[static_cast<size_t>(i - PHASE_FIRST(p))];
    COMPUTE_PHASE_POTENTIALS(p, 3);
    found.put_back(p);
}

// A region found at the present potentials less supersaturated than the one
// taken then, not moved to: p holds it as its search result, and true.
bool region_left_over(int32_t p, int32_t ncomp) {
    for (int32_t k = 0; k < num_liquid_regions; ++k) {
        const LiquidRegion& r = liquid_regions[static_cast<size_t>(k)];
        if (r.phase != p || r.by_start || r.alone || !found_here(r, ncomp)) continue;
        take_region(p, k);
        return true;
    }
    return false;
}

// A search of such a liquid just run ended supersaturated elsewhere, in no
// region that moves from the present state have tried both ways. While its
// search ends are gathered, a start that ran into one found nothing, and
// one that converged is among them.
bool new_liquid_region(int32_t p, int32_t ncomp) {
    if (search_ends.phase == p) {
        if (search_ends.joined) return false;
        if (search_ends.settled) search_ends.add(p, p);
    }
    return supersaturated_elsewhere(p) && !region_left_both_ways(p, ncomp);
}

std::array<double, MAX_COMPONENTS + 1> gas_content{}, member_content{};

// The free end member of the quadruplet liquid p whose formula lies nearest
// the content of the present gas, when the gas is present beside p; 0
// otherwise. The liquid's other region can hold what the gas holds (a salt
// melt beside an Al-rich liquid), and a start led by that end member reaches
// it where the start from all end members comes back to the region p holds.
int32_t end_member_nearest_gas(int32_t p, int32_t ncomp) {
    if (!quadruplet_liquid(p) || p == 1 || NUM_GAS_CONSTITUENTS < 1 || !(PHASE_AMOUNT(1) > 0.0) ||
        NUM_ELEMENTS > MAX_COMPONENTS)
        return 0;
    std::fill(gas_content.begin(), gas_content.end(), 0.0);
    for (int32_t i = PHASE_FIRST(1); i <= PHASE_END(1); ++i)
        if (SPECIES_AMOUNT(i) > 0.0) add_species(gas_content, i, SPECIES_AMOUNT(i));
    int32_t best = 0;
    double d_best = 0.0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) {
        if (!free_constituent(i, ncomp)) continue;
        std::fill(member_content.begin(), member_content.end(), 0.0);
        add_species(member_content, i, 1.0);
        const double d = content_distance(member_content, gas_content);
        if (best == 0 || d < d_best) {
            best = i;
            d_best = d;
        }
    }
    return best;
}

// The free end member of p holding an element of the present gas that
// `skip` lacks, of which the gas's content (gas_content, as
// end_member_nearest_gas left it) could form the most atoms: the NaCl of a
// gas of NaAlCl4 and NaCl beside the AlCl3 nearest its formula. 0 when none.
int32_t end_member_most_in_gas(int32_t p, int32_t ncomp, int32_t skip) {
    int32_t best = 0;
    double most = 0.0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) {
        if (i == skip || !free_constituent(i, ncomp)) continue;
        bool adds = false;
        for (int32_t e = 1; e <= NUM_ELEMENTS && !adds; ++e)
            adds = MODEL_STOICHIOMETRY(i, e) > 0.0 && MODEL_STOICHIOMETRY(skip, e) == 0.0 && gas_content[e] > 0.0;
        if (!adds) continue;
        double n = 1e300, atoms = 0.0;
        for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) {
            const double a = MODEL_STOICHIOMETRY(i, e);
            if (!(a > 0.0)) continue;
            n = std::min(n, gas_content[e] / a);
            atoms += a;
        }
        if (!(atoms > 0.0) || !(n * atoms > most)) continue;
        most = n * atoms;
        best = i;
    }
    return best;
}

}  // namespace

// A stoichiometric compound that the quadruplet liquid p holds as a mixture
// of its end members (NaAlCl4 in a NaCl-AlCl3-Al melt), present or near
// forming: near the compound's melting the liquid can hold a second region
// rich in the compound's content below the present potentials, which only
// a search of the liquid finds (ClAlNa Cl 2 Al 3 Na 1 at 425 K: an Al
// liquid beside NaCl(s) and NaAlCl4(s), where one liquid holding the salt
// beside NaCl(s) is lower; at 400 K the other way round). A compound of one
// end member's formula is settled without a search (above).
bool liquid_beside_compound(int32_t p) {
    if (!quadruplet_liquid(p) || PHASE_COPY_COUNT(p) > 0 || unlike_namesake(p, 1) != 0 ||
        unlike_namesake(p, 2) != 0 || FIRST_PURE_SPECIES < 1)
        return false;
    // The liquid alone at the system's composition: a compound of an end
    // member's formula near forming can hold that end member's side of a gap
    // in the liquid, the liquid the rest (ClAlNa Cl 2.92 Al .93 Na 2.1 at
    // 1170 K: one mixed liquid, 1.1 kJ above NaCl(s) beside an Al-rich
    // liquid); no present solid settles it as above.
    const bool alone = NUM_ASSEMBLAGE == 1 && NUM_PURE_ASSEMBLAGE == 0 && ASSEMBLAGE_LIST(1) == p;
    for (int32_t k = FIRST_PURE_SPECIES; k <= NUM_SPECIES; ++k) {
        const int32_t t = SORT_INDEX(k);
        if (SPECIES_CALC_STATUS(t) < 6) continue;
        if (!(SPECIES_AMOUNT(t) > 0.0) && !(CONSTITUENT_ACTIVITY(k) > kNearForming)) continue;
        // Every element of the compound in an entered end member, and the
        // compound's formula none of theirs.
        bool held = true;
        for (int32_t c = 1; c <= NUM_ELEMENTS && held; ++c) {
            if (MODEL_STOICHIOMETRY(t, c) == 0.0) continue;
            held = false;
            for (int32_t j = PHASE_FIRST(p); j <= PHASE_LAST_BASIC(p) && !held; ++j)
                held = SPECIES_CALC_STATUS(j) >= 7 && MODEL_STOICHIOMETRY(j, c) != 0.0;
        }
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_LAST_BASIC(p) && held && !alone; ++j)
            held = SPECIES_CALC_STATUS(j) < 7 || formula_multiple(j, t) == 0.0;
        if (held) return true;
    }
    return false;
}

namespace {

// A present phase listed once, of a model where an end member alone has its
// own energy, with an entered end member that alone lies below the present
// potentials: supersaturated on another side of a gap inside it (FeMnCaS-1
// Ca .3 Fe 2 Mn 2 S 1 at 440 K: alabandite held at (Ca .3 Mn .7)S while
// CaS-rich alabandite forms beside a matte). At an equilibrium no end member
// of a present phase lies below, so no search runs then.
bool end_member_below_present(int32_t p, int32_t ncomp) {
    if (PHASE_COPY_COUNT(p) > 0 || !exact_end_members(p) || PHASE_END(p) - PHASE_FIRST(p) + 1 > MAX_CONSTITUENTS)
        return false;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        if (SPECIES_CALC_STATUS(i) == 7 && !contains_absent(i, ncomp) &&
            potential_sum(i, ncomp) - end_member_g(p, i) > 1e-6)
            return true;
    return false;
}

// A phase whose model keeps no state between evaluations (no sublattices,
// no added constituents) and can hold two regions of low energy.
bool region_search_phase(int32_t p) {
    if (PHASE_FIRST(p) >= PHASE_END(p) || PHASE_COPY_COUNT(p) > 0 || PHASE_END(p) - PHASE_FIRST(p) + 1 > MAX_CONSTITUENTS)
        return false;
    if (inner_state_phase(p)) return true;
    if (liquid_below_present_solid(p)) return true;
    if (quadruplet_liquid_to_search(p) || liquid_beside_compound(p)) return true;
    if ((PHASE_FLAGS(p, 4) & 1) || PHASE_LAST_BASIC(p) != PHASE_LAST(p) || PHASE_LAST(p) != PHASE_END(p) ||
        EQUIVALENT_SUBLATTICE_COUNT(p) != 0)
        return false;
    return rkmp_or_qkto(p);
}

// An ionic liquid's neutral constituents can react with its ions (2 Cs+Va +
// Te = Cs2Te): at one overall composition the phase may hold two states of
// low energy, one led by the associate and one by the ions it forms from.
// A search from the end members alone tends to the first; each other free
// constituent leads one more start.
bool found_from_leading_constituents(int32_t p, int32_t ncomp) {
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
    int32_t nfree = 0;
    for (int32_t i = f; i <= e; ++i) nfree += free_constituent(i, ncomp);
    if (nfree < 2) return false;
    for (int32_t lead = f; lead <= e; ++lead) {
        if (!free_constituent(lead, ncomp)) continue;
        search_led_by(p, lead, ncomp, false);
        if (supersaturated_elsewhere(p))
            return true;
    }
    return false;
}

// A mixture of one lattice (RKMP or QKTO) whose free constituents outnumber
// the components they hold: one of them is an associate of others (CS, CSI
// and I2 in the CsI liquid), and as in an ionic liquid the phase can hold
// two states of low energy, one led by the associate and one by what it
// forms from.
bool associate_mixture(int32_t p, int32_t ncomp) {
    if (!rkmp_or_qkto(p) || NUM_SUBLATTICES(p) > 1) return false;
    int32_t nfree = 0, held = 0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) nfree += free_constituent(i, ncomp);
    for (int32_t k = 1; k <= ncomp; ++k) {
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            if (free_constituent(i, ncomp) && MINIMISER_STOICHIOMETRY(i, k) != 0.0) {
                ++held;
                break;
            }
        }
    }
    return nfree > held;
}

// The searches of a quadruplet liquid beside a compound led by each of its
// end members; `found`: the composition p holds is a new region found by the
// search before. True when a new region was found, p then holding the most
// supersaturated one.
bool most_supersaturated_region(int32_t p, int32_t ncomp, bool found) {
    double best = found ? PHASE_ACTIVITY(p) : 0.0;
    if (found) {
        best_result.take(p);
        keep_region(p, ncomp);
    }
    for (int32_t lead = PHASE_FIRST(p); lead <= PHASE_LAST_BASIC(p); ++lead) {
        if (!free_constituent(lead, ncomp)) continue;
        search_led_by(p, lead, ncomp, false);
        if (!new_liquid_region(p, ncomp)) continue;
        // Each region found is kept: should the move to the best come back
        // here, the next is taken from these.
        keep_region(p, ncomp);
        if (!(PHASE_ACTIVITY(p) > best)) continue;
        best = PHASE_ACTIVITY(p);
        best_result.take(p);
        found = true;
    }
    if (found) best_result.put_back(p);
    return found;
}

// A phase whose model keeps no state between evaluations, listed more than
// once (instances of one miscibility gap).
bool region_search_instances(int32_t p) {
    if (PHASE_FIRST(p) >= PHASE_END(p) || PHASE_COPY_COUNT(p) == 0 || (PHASE_FLAGS(p, 4) & 1) ||
        PHASE_LAST_BASIC(p) != PHASE_LAST(p) || PHASE_LAST(p) != PHASE_END(p) || EQUIVALENT_SUBLATTICE_COUNT(p) != 0 ||
        PHASE_END(p) - PHASE_FIRST(p) + 1 > MAX_CONSTITUENTS)
        return false;
    return rkmp_or_qkto(p);
}

// Largest difference of a fraction between the composition now held by p and
// that of instance q (p's own: the kept one).
double fraction_distance(int32_t p, int32_t q) {
    double d = 0.0;
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
        const double x = q == p ? kept_result.fractions[static_cast<size_t>(k)] : MOLE_FRACTION(PHASE_FIRST(q) + k);
        d = std::max(d, std::fabs(MOLE_FRACTION(i) - x));
    }
    return d;
}

// Whether the composition p holds now lies at least 1e-3 away from every
// present instance of its phase (p's own: the kept one); `copies` the number
// of its other instances.
bool away_from_present_instances(int32_t p, int32_t copies) {
    for (int32_t c = 0; c <= copies; ++c) {
        const int32_t q = c == 0 ? p : PHASE_COPY(p, c);
        if (PHASE_AMOUNT(q) > 0.0 && fraction_distance(p, q) < 1e-3) return false;
    }
    return true;
}

// A second region close to a present instance (a shallow gap inside one side
// of the phase's gap) can lie across a ridge that the starts from the end
// members and from leading constituents do not cross: the search of p starts
// again from the composition of each present instance with one of its minor
// constituents taken down to 1e-3 of its fraction. True, p holding the
// search result, when one ends supersaturated away from every present
// instance.
bool found_from_depleted_instances(int32_t p, int32_t ncomp, int32_t copies) {
    const int32_t f = PHASE_FIRST(p), n = PHASE_END(p) - f + 1;
    std::array<double, MAX_CONSTITUENTS> x{};
    for (int32_t c = 0; c <= copies; ++c) {
        const int32_t q = c == 0 ? p : PHASE_COPY(p, c);
        if (!(PHASE_AMOUNT(q) > 0.0)) continue;
        for (int32_t k = 0; k < n; ++k) {
            const auto s = static_cast<size_t>(k);
            x[s] = q == p ? kept_result.fractions[s] : MOLE_FRACTION(PHASE_FIRST(q) + k);
        }
        for (int32_t d = 0; d < n; ++d) {
            const double xd = x[static_cast<size_t>(d)];
            if (!free_constituent(f + d, ncomp) || !(xd > 0.0) || !(xd < 0.5)) continue;
            kept_result.put_back(p);
            for (int32_t k = 0; k < n; ++k)
                if (free_constituent(f + k, ncomp))
                    CONSTITUENT_ACTIVITY(f + k) = k == d ? 1e-3 * xd : x[static_cast<size_t>(k)];
            StepLimits lim;
            solution_phase(p, 2, ncomp, lim, false, Start::kept);
            if (NUM_FREE_CONSTITUENTS > 1 && PHASE_ACTIVITY(p) > 1.0 + 1e-6 && away_from_present_instances(p, copies))
                return true;
        }
    }
    return false;
}

CandidateResult found_result;

}  // namespace

int32_t present_instances_elsewhere(int32_t ncomp) {
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (!(PHASE_AMOUNT(p) > 0.0) || !region_search_instances(p)) continue;
        // One search for the instances of a phase, from the first present
        // one, once the gap is in play (two present); with one present the
        // searches of the absent instances go across the gap.
        bool first = true, pair = false, all_present = true;
        for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c) {
            const int32_t q = PHASE_COPY(p, c);
            all_present = all_present && PHASE_AMOUNT(q) > 0.0;
            if (!(PHASE_AMOUNT(q) > 0.0)) continue;
            pair = true;
            first = first && q > p;
        }
        if (!first || !pair) continue;
        kept_result.take(p);
        enter_every_constituent(p);
        StepLimits lim;
        // Searched as a phase listed once (its tolerance and iteration
        // limit, no comparison with the instances: made below).
        const int32_t copies = PHASE_COPY_COUNT(p);
        PHASE_COPY_COUNT(p) = 0;
        solution_phase(p, 2, ncomp, lim, false, Start::end_member);
        bool found = NUM_FREE_CONSTITUENTS > 1 && PHASE_ACTIVITY(p) > 1.0 + 1e-6 && fraction_distance(p, p) >= 1e-3;
        // With every instance present no absent one's search goes across,
        // and the search from the end members can come back to a present
        // instance: each constituent leads one more start then.
        if (!found && all_present) found = found_from_leading_constituents(p, ncomp);
        if (!found && all_present) found = found_from_depleted_instances(p, ncomp, copies);
        PHASE_COPY_COUNT(p) = copies;
        give_back_order_words(p);
        // Supersaturated away from every present instance: an absent one
        // joins there, or else the nearest present one moves there.
        int32_t absent = 0, nearest = p;
        double d_nearest = found ? fraction_distance(p, p) : 0.0;
        for (int32_t c = 1; c <= PHASE_COPY_COUNT(p) && found; ++c) {
            const int32_t q = PHASE_COPY(p, c);
            if (PHASE_AMOUNT(q) > 0.0) {
                const double d = fraction_distance(p, q);
                found = d >= 1e-3;
                if (d < d_nearest) {
                    d_nearest = d;
                    nearest = q;
                }
            } else if (absent == 0 && (PHASE_ELIGIBLE(q) & 1) != 0 && PHASE_CALC_STATUS(q) == 3) {
                absent = q;
            }
        }
        if (!found) {
            kept_result.put_back(p);
            continue;
        }
        const int32_t target = absent != 0 ? absent : nearest;
        if (target != p) {
            found_result.take(p);
            kept_result.put_back(p);
            found_result.put_back(target);
        }
        return target;
    }
    return 0;
}

namespace {
// A liquid listed twice with other data that moved to another region of its
// own (see liquid_elsewhere_beside_absent_namesake); 0 when none.
int32_t inner_state_taken = 0;

bool ionic_listed_once(int32_t p) {
    return ionic_liquid(p) && PHASE_COPY_COUNT(p) == 0 && PHASE_FIRST(p) < PHASE_END(p) &&
           PHASE_END(p) - PHASE_FIRST(p) + 1 <= MAX_CONSTITUENTS;
}
}  // namespace

bool inner_state_phase(int32_t p) {
    // A liquid listed twice with other data (FeMnCaS-1, ZIRC_no_liq) has its
    // namesake for a second state; the searches across the gap between the
    // two take care of it.
    return ionic_listed_once(p) && (unlike_namesake(p, 1) == 0 || p == inner_state_taken);
}

void forget_inner_state_taken() { inner_state_taken = 0; }

namespace {

// An ionic liquid listed again with the same data (instances of one gap).
bool ionic_instances(int32_t p) {
    return PHASE_COPY_COUNT(p) > 0 && ionic_liquid(p);
}

// An absent instance of p that may join; 0 when none.
int32_t absent_instance(int32_t p) {
    for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c) {
        const int32_t q = PHASE_COPY(p, c);
        if (!(PHASE_AMOUNT(q) > 0.0) && (PHASE_ELIGIBLE(q) & 1) != 0 && PHASE_CALC_STATUS(q) == 3) return q;
    }
    return 0;
}

}  // namespace

bool ionic_instances_all_present(int32_t p) {
    if (!ionic_instances(p) || !(PHASE_AMOUNT(p) > 0.0)) return false;
    for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c)
        if (!(PHASE_AMOUNT(PHASE_COPY(p, c)) > 0.0)) return false;
    return true;
}

int32_t present_copy_elsewhere(int32_t p, int32_t ncomp) {
    const bool instances = ionic_instances(p);
    if (!(PHASE_AMOUNT(p) > 0.0) || (unlike_namesake(p, 1) == 0 && unlike_namesake(p, 2) == 0 && !instances))
        return 0;
    // Of instances, an absent one is searched and joins where it is found,
    // leaving the present ones where they are.
    const int32_t s = instances && absent_instance(p) != 0 ? absent_instance(p) : p;
    // Every entered constituent takes part in the search, as in a
    // candidate's; the order words go back as they were.
    const int32_t f = PHASE_FIRST(s);
    if (PHASE_END(s) - f + 1 > MAX_CONSTITUENTS) return 0;
    enter_every_constituent(s);
    const bool searched = search_off_namesake(s, ncomp);
    bool found = searched;
    // A composition an instance already holds is none other.
    if (found && instances) {
        found = s == p || fraction_distance(s, p) >= 1e-3;
        for (int32_t c = 1; c <= PHASE_COPY_COUNT(p) && found; ++c) {
            const int32_t q = PHASE_COPY(p, c);
            if (q != s && PHASE_AMOUNT(q) > 0.0 && fraction_distance(s, q) < 1e-3) found = false;
        }
    }
    give_back_order_words(s);
    if (found && PHASE_ACTIVITY(s) > 1.0 + 1e-6) return s;
    if (searched) restore_present_copy(s);
    return 0;
}

bool convex_in_two_fractions(int32_t p) {
    return p >= 1 && p <= std::min<int32_t>(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES) && convex_model(p).convex;
}

double convex_root_of_two_fractions(int32_t p, double t, double g) {
    if (!convex_in_two_fractions(p)) return std::numeric_limits<double>::quiet_NaN();
    return convex_model(p).root(t, g);
}

// Each calculation starts without them: a kept outcome holds potentials and
// fractions but not the temperature, pressure or data it was found under.
void forget_search_outcomes() {
    for (CornerJoin& j : corner_joins) j.phase = 0;
    next_corner_join = 0;
    for (SearchOutcome& o : search_outcomes) o.phase = 0;
    for (SearchOutcome& o : inside_outcomes) o.phase = 0;
    for (SearchOutcome& o : apart_outcomes) o.phase = 0;
    for (SearchOutcome& o : lead_outcomes) o.phase = 0;
}

void avoid_namesake_regions(bool avoid) {
    namesake_regions_avoided = avoid;
}

void restore_present_copy(int32_t p) {
    kept_result.put_back(p);
    kept_scale.put_back(p);
}

namespace {
CandidateResult partner_result;
IonicScale partner_scale;
}  // namespace

bool partner_at_copy_composition(int32_t q, int32_t p, int32_t ncomp) {
    const int32_t f = PHASE_FIRST(q), n = PHASE_END(q) - f + 1;
    if (q == p || !(PHASE_AMOUNT(q) > 0.0) || PHASE_END(p) - PHASE_FIRST(p) + 1 != n || n > MAX_CONSTITUENTS ||
        !partner_scale.take(q))
        return false;
    partner_result.take(q);
    enter_every_constituent(q);
    for (int32_t i = f; i <= PHASE_END(q); ++i) CONSTITUENT_ACTIVITY(i) = kept_result.fractions[static_cast<size_t>(i - f)];
    StepLimits lim;
    solution_phase(q, 2, ncomp, lim, true, Start::kept);
    give_back_order_words(q);
    if (NUM_FREE_CONSTITUENTS > 1 && PHASE_ACTIVITY(q) > 0.0 && PHASE_ACTIVITY(q) < 1e75) return true;
    restore_partner(q);
    return false;
}

void restore_partner(int32_t q) {
    partner_result.put_back(q);
    partner_scale.put_back(q);
}

namespace {
IonicScale found_scale;
bool found_scale_held = false;

CandidateResult melting_lead_result;
// Set while the phase whose move alone came back is searched again. A region
// the lead finds is taken once from a state, whose G/RT is kept: where the
// move there leads higher, the moves come back to that state again.
bool melting_lead_open = false, melting_lead_taken = false;
constexpr int32_t kMaxMeltingLeads = 4;
std::array<double, kMaxMeltingLeads> melting_lead_from{};
int32_t num_melting_leads = 0;

bool melting_lead_made_from(double g) {
    for (int32_t k = 0; k < num_melting_leads; ++k)
        if (std::fabs(melting_lead_from[static_cast<size_t>(k)] - g) <= 1e-7 * std::max(1.0, std::fabs(g))) return true;
    return false;
}

// After the search of p from its end members (`found`: it ended in another
// supersaturated region, held by p), the search led by the end member that
// lies below a present solid. The region that search finds is taken where
// it is supersaturated, as p came back from its last move, which went to the
// region the search from the end members finds; otherwise p keeps that one.
// True when p holds a region found.
bool found_beside_melting_solid(int32_t p, int32_t ncomp, bool found) {
    const int32_t j = melting_lead_open ? end_member_below_present_solid(p) : 0;
    if (j == 0 || !free_constituent(j, ncomp)) return found;
    if (found) melting_lead_result.take(p);
    search_led_by(p, j, ncomp, false);
    if (supersaturated_elsewhere(p)) {
        melting_lead_taken = true;
        return true;
    }
    if (found) {
        // The model's work follows the region kept by one evaluation there.
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            MOLE_FRACTION(i) = melting_lead_result.fractions[static_cast<size_t>(i - PHASE_FIRST(p))];
        COMPUTE_PHASE_POTENTIALS(p, 3);
        melting_lead_result.put_back(p);
    }
    return found;
}

// Largest difference in atom fraction of an element by which the region a
// search from a compound's composition ends in may lie off the compound and
// still be its melt. A region further off is another side of a gap in p,
// where p moved alone leaves what it held to no phase (ZIRC-noSUBI Cr 2.75
// Fe 1.65 H 2.74 Nb 2.51 O 1.72 Sn 1.09 V 2.05 Zr 1.69 at 1857 K: a Sn-rich
// liquid found from Sn3Zr5 beside the Cr-Fe-Nb-V liquid held, whose moves
// all came back, 0.01 s to 1 s for the same end).
constexpr double kCompoundMeltOff = 0.1;

// Whether the region present mixture p holds now lies within
// kCompoundMeltOff of the composition of compound t.
bool near_compound(int32_t p, int32_t t) {
    std::array<double, MAX_COMPONENTS + 1> melt{}, compound{};
    if (NUM_ELEMENTS > MAX_COMPONENTS) return false;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        if (MOLE_FRACTION(i) > 0.0) add_species(melt, i, MOLE_FRACTION(i));
    add_species(compound, t, 1.0);
    return content_distance(melt, compound) < kCompoundMeltOff;
}

// A search of the mixture p of one lattice from the composition of each
// present stoichiometric compound of two or more elements that p holds each
// as an end member of that element alone. Near the compound's melting the
// mixture at its composition can lie below the present potentials far from
// the region p holds, where no start from p's end members leads (a liquid of
// Ni and Zr beside Ni10Zr7 while the liquid held is Fe-Nb-V rich). True when
// found supersaturated elsewhere near the compound, p then holding that
// search's results.
bool found_at_present_compound(int32_t p, int32_t ncomp) {
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
    if (!rkmp_or_qkto(p) || NUM_PURE_ASSEMBLAGE == 0 || e - f + 1 > MAX_CONSTITUENTS) return false;
    // The element each free constituent is made of alone (0: not free or of
    // more than one element).
    std::array<int32_t, MAX_CONSTITUENTS> element{};
    for (int32_t i = f; i <= e; ++i) {
        if (!free_constituent(i, ncomp)) continue;
        int32_t only = 0;
        for (int32_t c = 1; c <= NUM_ELEMENTS && only >= 0; ++c)
            if (MODEL_STOICHIOMETRY(i, c) != 0.0) only = only == 0 && MODEL_STOICHIOMETRY(i, c) > 0.0 ? c : -1;
        element[static_cast<size_t>(i - f)] = std::max(only, 0);
    }
    std::array<double, MAX_CONSTITUENTS> share{};
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        const int32_t t = PURE_ASSEMBLAGE_LIST(k);
        if (!(SPECIES_AMOUNT(t) > 0.0)) continue;
        share.fill(0.0);
        double total = 0.0;
        int32_t taken = 0, nfree = 0;
        bool held = true;
        for (int32_t c = 1; c <= NUM_ELEMENTS && held; ++c) {
            const double b = MODEL_STOICHIOMETRY(t, c);
            if (b == 0.0) continue;
            held = false;
            for (int32_t i = f; i <= e && !held; ++i) {
                const auto u = static_cast<size_t>(i - f);
                if (element[u] != c || !(b > 0.0)) continue;
                share[u] = b / MODEL_STOICHIOMETRY(i, c);
                total += share[u];
                ++taken;
                held = true;
            }
        }
        if (!held || taken < 2) continue;
        for (int32_t i = f; i <= e; ++i) nfree += free_constituent(i, ncomp);
        kept_result.put_back(p);
        for (int32_t i = f; i <= e; ++i) {
            if (!free_constituent(i, ncomp)) continue;
            const auto u = static_cast<size_t>(i - f);
            CONSTITUENT_ACTIVITY(i) = share[u] > 0.0 ? 0.999 * share[u] / total : 0.001 / std::max(nfree - taken, 1);
        }
        StepLimits lim;
        solution_phase(p, 2, ncomp, lim, false, Start::kept);
        if (supersaturated_elsewhere(p) && near_compound(p, t)) return true;
    }
    return false;
}

// Searches the present phase p for another region where it is supersaturated,
// from its end members (an ionic liquid also from each leading constituent)
// or, with `leads`, from each leading constituent alone. True when found,
// its search results then held by p; otherwise p is left as it was.
bool found_elsewhere(int32_t p, int32_t ncomp, bool leads) {
    kept_result.take(p);
    found_scale_held = found_scale.take(p);
    // Every entered constituent takes part in the search, as in a
    // candidate's; the order words go back as they were.
    const int32_t f = PHASE_FIRST(p);
    enter_every_constituent(p);
    bool found = false;
    const int32_t lead = region_search_phase(p) ? 0 : supersaturated_end_member(p, ncomp);
    if (leads) {
        found = found_from_leading_constituents(p, ncomp);
    } else {
        StepLimits lim;
        // A quadruplet liquid beside a compound: a start that runs into the
        // composition held or where an earlier start ended goes no further
        // (it would converge there), nor one that creeps below saturation
        // (starts led by NaCl or Na in ClAlNa crawl at an activity near
        // 0.97 for some 350 passes before they come back to the liquid).
        const bool beside_compound = liquid_beside_compound(p);
        if (beside_compound) search_ends.begin(p, true);
        solution_phase(p, 2, ncomp, lim, false, Start::end_member);
        found = beside_compound ? new_liquid_region(p, ncomp) : supersaturated_elsewhere(p);
        // A mixture holding an associate likewise (CsI-Pham Cs .27 I .73 at
        // 1775 K and 100 bar: the liquid beside the gas held I2-rich, 87 J
        // above its CsI-rich side, which only the start led by CSI finds).
        if (!found && (inner_state_phase(p) || associate_mixture(p, ncomp)))
            found = found_from_leading_constituents(p, ncomp);
        // A quadruplet liquid beside a solid that its end member lies below:
        // the start from all end members can end in a region apart from that
        // end member, where the liquid comes back to the side it holds, while
        // the region around the end member, supersaturated by its melting,
        // takes up the solid (ClAlNa Cl 2.76 Al .97 Na 1.65 at 1230 K: an
        // Al-rich region at activity 1.04, and NaCl(s) beside a liquid 1.8 kJ
        // above one liquid holding everything). Once that move has come back,
        // the start led by that end member is made too.
        if (!beside_compound) found = found_beside_melting_solid(p, ncomp, found);
        // A quadruplet liquid beside the gas: a start led by the end member
        // nearest the gas's content (ClAlNa Cl 2.92 Al .93 Na 2.1 at 1650 K:
        // an Al-rich liquid beside a gas of the salt, 4.5 kJ above one salt
        // melt holding everything, which the start led by NaCl finds).
        if (!found && !beside_compound) {
            if (const int32_t near_gas = end_member_nearest_gas(p, ncomp); near_gas != 0) {
                search_led_by(p, near_gas, ncomp, false);
                found = supersaturated_elsewhere(p);
                // Where the gas holds a salt of two end members (NaAlCl4),
                // the one nearest its formula (AlCl3) can lead back to the
                // region p holds, while the start led by the other (NaCl)
                // reaches the salt melt (ClAlNa Cl 2.56 Al .64 Na .77 at
                // 1540-1570 K: an Al-rich liquid beside the gas, 27-570 J
                // above one salt melt). That start is made too, once in a
                // calculation: above 1575 K the salt melt alone lies higher,
                // the move there comes back, and repeats only cost time.
                if (!found && second_gas_lead_left) {
                    if (const int32_t next = end_member_most_in_gas(p, ncomp, near_gas); next != 0) {
                        second_gas_lead_left = false;
                        search_led_by(p, next, ncomp, false);
                        found = supersaturated_elsewhere(p);
                    }
                }
            }
        }
        if (!found && !beside_compound) found = found_at_present_compound(p, ncomp);
        // A quadruplet liquid beside a compound: each end member leads too
        // (its generated quadruplets lie between them), and the most
        // supersaturated new region is taken.
        if (beside_compound && take_liquid_leads()) found = most_supersaturated_region(p, ncomp, found);
        // Else a region found here before, less supersaturated than the one
        // the liquid moved to, from which the moves came back.
        if (beside_compound && !found) found = region_left_over(p, ncomp);
        search_ends.phase = 0;
    }
    if (!found && lead != 0) {
        search_led_by(p, lead, ncomp, false);
        found = supersaturated_elsewhere(p);
    }
    give_back_order_words(p);
    if (!found) {
        // The work of a quadruplet or sublattice model (pair and site
        // fractions) goes back to the composition kept, by one evaluation
        // there.
        if ((PHASE_FLAGS(p, 3) & 1) || (lead != 0 && (PHASE_FLAGS(p, 4) & 1))) {
            for (int32_t i = f; i <= PHASE_END(p); ++i) MOLE_FRACTION(i) = kept_result.fractions[static_cast<size_t>(i - f)];
            COMPUTE_PHASE_POTENTIALS(p, 3);
        }
        kept_result.put_back(p);
    }
    return found;
}
}  // namespace

void restore_phase_elsewhere(int32_t p) {
    kept_result.put_back(p);
    if (found_scale_held) found_scale.put_back(p);
}

namespace {
CandidateResult apart_result, first_found;
IonicScale apart_scale, first_scale;
}  // namespace

bool ionic_region_apart(int32_t p, int32_t ncomp, const double* x) {
    if (!inner_state_phase(p) || !(PHASE_AMOUNT(p) > 0.0) || !first_scale.take(p)) return false;
    // What p holds now is the region present_phase_elsewhere found; the
    // composition it held before (kept_result) is where the searches start.
    first_found.take(p);
    enter_every_constituent(p);
    const int32_t f = PHASE_FIRST(p);
    double best = 0.0;
    for (int32_t lead = f; lead <= PHASE_END(p); ++lead) {
        if (!free_constituent(lead, ncomp)) continue;
        search_led_by(p, lead, ncomp, false);
        if (!supersaturated_elsewhere(p) || !(PHASE_ACTIVITY(p) > best) || !kept_result.other_composition(p, kRegionsApart))
            continue;
        if (fractions_apart(p, x, false) < kRegionsApart || !apart_scale.take(p)) continue;
        best = PHASE_ACTIVITY(p);
        apart_result.take(p);
    }
    give_back_order_words(p);
    if (best > 0.0) {
        apart_result.put_back(p);
        apart_scale.put_back(p);
        return true;
    }
    first_found.put_back(p);
    first_scale.put_back(p);
    return false;
}

namespace {
CandidateResult region_result, region_tried;
}  // namespace

void reset_liquid_leads() {
    liquid_leads_left = true;
    second_gas_lead_left = true;
    num_melting_leads = 0;
    num_liquid_regions = 0;
}

void note_liquid_region(int32_t p, int32_t ncomp, bool alone) {
    const int32_t k = keep_region(p, ncomp);
    if (k < 0) return;
    LiquidRegion& r = liquid_regions[static_cast<size_t>(k)];
    (alone ? r.alone : r.by_start) = true;
}

bool retry_liquid_region_alone(int32_t p, int32_t ncomp) {
    for (int32_t k = num_liquid_regions - 1; k >= 0; --k) {
        const LiquidRegion& r = liquid_regions[static_cast<size_t>(k)];
        if (r.phase != p || !r.by_start || r.alone || !found_here(r, ncomp)) continue;
        kept_result.take(p);
        found_scale_held = false;
        take_region(p, k);
        return true;
    }
    return false;
}

bool start_in_liquid_region(int32_t p, int32_t ncomp) {
    if (start_from_exchange(p, ncomp)) return true;
    if (!take_liquid_leads()) return false;
    // The region found may be one that cannot hold what the assemblage
    // holds beside it (a salt melt where the metal must stay liquid): the
    // liquid is searched from starts led by each end member, and the first
    // supersaturated composition that gives a start is taken.
    region_result.take(p);
    region_tried = region_result;
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
    enter_every_constituent(p);
    int32_t nfree = 0;
    for (int32_t i = f; i <= e; ++i) nfree += free_constituent(i, ncomp);
    // A start that runs into the composition held, the region found or
    // where an earlier start ended goes no further (it would end there), nor
    // one that creeps below saturation.
    kept_result.put_back(p);
    search_ends.begin(p, true);
    region_result.put_back(p);
    search_ends.add(p, p);
    bool started = false;
    for (int32_t lead = f; lead <= PHASE_LAST_BASIC(p) && nfree > 1 && !started; ++lead) {
        if (!free_constituent(lead, ncomp)) continue;
        search_led_by(p, lead, ncomp, false);
        if (search_ends.joined) continue;
        if (search_ends.settled) search_ends.add(p, p);
        if (NUM_FREE_CONSTITUENTS < 2 || !(PHASE_ACTIVITY(p) > 1.0 + 1e-6) || !kept_result.other_composition(p, 1e-3) ||
            !region_result.other_composition(p, 1e-3) || !region_tried.other_composition(p, 1e-3))
            continue;
        region_tried.take(p);
        give_back_order_words(p);
        started = start_from_exchange(p, ncomp);
        for (int32_t i = f; i <= e; ++i) SORTED_ORDER(i) = SPECIES_CALC_STATUS(i);
    }
    search_ends.phase = 0;
    give_back_order_words(p);
    if (!started) region_result.put_back(p);
    return started;
}

namespace {

// Two present phases trading regions (see trade_composition_found).
struct RegionTrade {
    int32_t partner = 0;
    double amount = 0.0, partner_amount = 0.0;
};
RegionTrade trade;
CandidateResult trade_result, trade_kept;

// What the present phases other than p and q hold of each component, taken
// from the incoming amounts: the part p and q are to hold together.
void amounts_left_to(int32_t p, int32_t q, std::array<double, MAX_COMPONENTS + 1>& b) {
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    for (int32_t j = 1; j <= m; ++j) b[j] = COMPONENT_AMOUNTS(j);
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t r = ASSEMBLAGE_LIST(k);
        if (r == p || r == q) continue;
        for (int32_t i = PHASE_FIRST(r); i <= PHASE_END(r); ++i)
            if (SPECIES_AMOUNT(i) > 0.0)
                for (int32_t j = 1; j <= m; ++j) b[j] -= SPECIES_AMOUNT(i) * MINIMISER_STOICHIOMETRY(i, j);
    }
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        const int32_t t = PURE_ASSEMBLAGE_LIST(k);
        if (SPECIES_AMOUNT(t) > 0.0)
            for (int32_t j = 1; j <= m; ++j) b[j] -= SPECIES_AMOUNT(t) * MINIMISER_STOICHIOMETRY(t, j);
    }
}

// Content of one mole of p at the given fractions.
void content_at(int32_t p, const double* x, std::array<double, MAX_COMPONENTS + 1>& c) {
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    std::fill(c.begin(), c.end(), 0.0);
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k)
        if (x[k] > 0.0)
            for (int32_t j = 1; j <= m; ++j) c[j] += x[k] * MINIMISER_STOICHIOMETRY(i, j);
}

// Non-negative amounts of two contents that come closest to b (least
// squares); the squared distance left.
double closest_amounts(const std::array<double, MAX_COMPONENTS + 1>& c1, const std::array<double, MAX_COMPONENTS + 1>& c2,
                       const std::array<double, MAX_COMPONENTS + 1>& b, double& n1, double& n2) {
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    double a11 = 0.0, a12 = 0.0, a22 = 0.0, r1 = 0.0, r2 = 0.0, bb = 0.0;
    for (int32_t j = 1; j <= m; ++j) {
        a11 += c1[j] * c1[j];
        a12 += c1[j] * c2[j];
        a22 += c2[j] * c2[j];
        r1 += c1[j] * b[j];
        r2 += c2[j] * b[j];
        bb += b[j] * b[j];
    }
    const auto left = [&](double x1, double x2) {
        return bb - 2.0 * (x1 * r1 + x2 * r2) + x1 * x1 * a11 + 2.0 * x1 * x2 * a12 + x2 * x2 * a22;
    };
    double best = bb;
    n1 = n2 = 0.0;
    const double det = a11 * a22 - a12 * a12;
    if (det > 1e-12 * a11 * a22) {
        const double x1 = (r1 * a22 - r2 * a12) / det, x2 = (r2 * a11 - r1 * a12) / det;
        if (x1 >= 0.0 && x2 >= 0.0) {
            n1 = x1;
            n2 = x2;
            return std::max(0.0, left(x1, x2));
        }
    }
    if (a11 > 0.0 && r1 > 0.0 && left(r1 / a11, 0.0) < best) {
        best = left(r1 / a11, 0.0);
        n1 = r1 / a11;
        n2 = 0.0;
    }
    if (a22 > 0.0 && r2 > 0.0 && left(0.0, r2 / a22) < best) {
        best = left(0.0, r2 / a22);
        n1 = 0.0;
        n2 = r2 / a22;
    }
    return std::max(0.0, best);
}

// p was found in another region after the last move, of q, lowered
// nothing: the two may have to trade regions, each holding what the other
// held. q is searched from starts led by each constituent; the composition
// that, beside p's new one, comes closest to holding what the two are to
// hold is kept when it comes clearly closer than q's present composition
// does (then q holds it as its search result, and true). With component
// `taken` (one that p's new region gives up), only compositions of q that
// hold it count, and the closest of them is kept.
bool trade_composition_found(int32_t p, int32_t q, int32_t ncomp, int32_t taken = 0) {
    const int32_t f = PHASE_FIRST(q), e = PHASE_END(q);
    if (q == p || !(PHASE_AMOUNT(q) > 0.0) || !region_search_phase(q) || inner_state_phase(q) ||
        NUM_MINIMISER_COMPONENTS > MAX_COMPONENTS)
        return false;
    int32_t nfree = 0;
    for (int32_t i = f; i <= e; ++i) nfree += free_constituent(i, ncomp);
    if (nfree < 2) return false;
    std::array<double, MAX_COMPONENTS + 1> b{}, cp{}, cq{};
    std::array<double, MAX_CONSTITUENTS> x{};
    amounts_left_to(p, q, b);
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) x[static_cast<size_t>(k)] = MOLE_FRACTION(i);
    content_at(p, x.data(), cp);
    trade_kept.take(q);
    for (int32_t i = f, k = 0; i <= e; ++i, ++k) x[static_cast<size_t>(k)] = SPECIES_AMOUNT(i) / PHASE_AMOUNT(q);
    content_at(q, x.data(), cq);
    double np = 0.0, nq = 0.0;
    const double present = closest_amounts(cp, cq, b, np, nq);
    double best = taken != 0 ? std::numeric_limits<double>::infinity() : 0.25 * present;
    bool found = false;
    enter_every_constituent(q);
    for (int32_t lead = f; lead <= e; ++lead) {
        if (!free_constituent(lead, ncomp)) continue;
        trade_kept.put_back(q);
        for (int32_t i = f; i <= e; ++i)
            if (free_constituent(i, ncomp)) CONSTITUENT_ACTIVITY(i) = i == lead ? 0.999 : 0.001 / (nfree - 1);
        StepLimits lim;
        solution_phase(q, 2, ncomp, lim, false, Start::kept);
        if (NUM_FREE_CONSTITUENTS < 2 || !(PHASE_ACTIVITY(q) > 0.0) || !(PHASE_ACTIVITY(q) < 1e75) ||
            !trade_kept.other_composition(q, 1e-3))
            continue;
        for (int32_t i = f, k = 0; i <= e; ++i, ++k) x[static_cast<size_t>(k)] = MOLE_FRACTION(i);
        content_at(q, x.data(), cq);
        if (taken != 0 && !(cq[taken] > 1e-3)) continue;
        const double d = closest_amounts(cp, cq, b, np, nq);
        if (d < best && np > 0.0 && nq > 0.0) {
            best = d;
            found = true;
            trade.amount = np;
            trade.partner_amount = nq;
            trade_result.take(q);
        }
    }
    give_back_order_words(q);
    if (found) {
        trade_result.put_back(q);
    } else {
        trade_kept.put_back(q);
    }
    return found;
}

}  // namespace

int32_t region_trade_partner() { return trade.partner; }

bool start_with_trade(int32_t p) {
    const int32_t q = trade.partner;
    trade.partner = 0;
    if (q == 0 || !(PHASE_AMOUNT(p) > 0.0) || !(PHASE_AMOUNT(q) > 0.0)) return false;
    for (const auto& [r, n] : {std::pair{p, trade.amount}, std::pair{q, trade.partner_amount}}) {
        for (int32_t i = PHASE_FIRST(r); i <= PHASE_END(r); ++i)
            SPECIES_AMOUNT(i) = MOLE_FRACTION(i) > 0.0 ? n * MOLE_FRACTION(i) : 0.0;
        PHASE_AMOUNT(r) = n;
    }
    return true;
}

// A present sublattice phase listed once can be supersaturated far from its
// end members and from the composition it holds, where large interaction
// parameters lower a mixture on one sublattice (ZIRC-noSUBI Cr 2 Fe 4 H 4
// Nb .5 Ni 2 Sn 2 Zr .5 at 450-540 K: LAVES_C14 held as Fe2Nb with every end
// member 5 to 37 RT above the potentials, while Ni2(Zr,Cr) lies 5 RT below).
// The search from the end members comes back to the composition held; starts
// led by each constituent reach such regions.
bool sublattice_phase_listed_once(int32_t p) {
    return PHASE_AMOUNT(p) > 0.0 && MODEL_CODE(p).begins_with(" SUBL") && exact_end_members(p) &&
           PHASE_COPY_COUNT(p) == 0 && PHASE_END(p) - PHASE_FIRST(p) + 1 <= MAX_CONSTITUENTS &&
           !region_search_phase(p);
}

namespace {

// A phase of two end members mixing on one sublattice whose Gibbs energy is
// convex there has one region: every start of the search below ends where the
// activity is largest, which lies well below the bar (half way to it on the
// log scale, room for where the starts stop). Known so, the search is not
// made (ZrH-Dupin: bcc, ZrH and ZrH2 at every point of a temperature series).
bool one_region_below_bar(int32_t p, int32_t ncomp, double bar) {
    BinarySublatticeMixture b;
    const int32_t a = PHASE_FIRST(p);
    return binary_sublattice_mixture(p, b) && free_constituent(a, ncomp) && free_constituent(a + 1, ncomp) &&
           binary_mixture_below(b, potential_sum(a, ncomp), potential_sum(a + 1, ncomp), 0.5 * std::log(bar));
}

// A region found inside a present phase whose share of every component lies
// close to the share the phase holds (within kNearContent of its atoms) is
// taken from kNearActivity above saturation: the phase moves there without
// another phase having to take up what it holds, unlike the far side of a gap
// that the bar above guards against. A phase of equivalent sublattices
// that starts with its sites alike keeps them so and converges to its
// disordered arrangement, beside the ordered one (ZIRC_no_liq_mod1 Cr 1 Fe .1
// Nb 3 O 1 Zr 2 at 900 K: HCP_ORD with O alike on its three interstitial
// sublattices, its ordered arrangement at activity 1.014, 97 J lower).
constexpr double kNearActivity = 1.001;
constexpr double kNearContent = 0.05;
// Share of the system's amounts below which a present phase is a trace.
constexpr double kTracePhaseShare = 1e-5;

// Whether the composition p now holds has each component's share of its
// atoms within kNearContent of the share in the composition kept in
// kept_result.
bool near_content_of_kept(int32_t p, int32_t ncomp) {
    if (ncomp > MAX_COMPONENTS) return false;
    std::array<double, MAX_COMPONENTS + 1> now{}, held{};
    double atoms_now = 0.0, atoms_held = 0.0;
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
        const double x = MOLE_FRACTION(i), y = kept_result.fractions[static_cast<size_t>(k)];
        for (int32_t j = 1; j <= ncomp; ++j) {
            const double a = std::fabs(MINIMISER_STOICHIOMETRY(i, j));
            now[static_cast<size_t>(j)] += x * a;
            held[static_cast<size_t>(j)] += y * a;
            atoms_now += x * a;
            atoms_held += y * a;
        }
    }
    if (!(atoms_now > 0.0) || !(atoms_held > 0.0)) return false;
    for (int32_t j = 1; j <= ncomp; ++j) {
        const auto k = static_cast<size_t>(j);
        if (std::fabs(now[k] / atoms_now - held[k] / atoms_held) > kNearContent) return false;
    }
    return true;
}

// Searches present phase p again from its end members and from a start led
// by each free constituent, every entered constituent taking part (as in
// found_elsewhere); the most supersaturated composition found away from the
// one held, at an activity above `bar` (or above kNearActivity near its
// content), is left as its search result. Otherwise the fractions go back
// to those held. The evaluation work (site fractions) follows the fractions
// left.
bool found_inside(int32_t p, int32_t ncomp, double bar = kInsideActivity) {
    // A phase that holds only a trace of the system gives up next to nothing
    // when it moves, unlike the far side of a gap that the bar guards
    // against: its region is taken from kNearActivity (FeMnCaS-2 Ca 1.2e-6
    // Fe 1.65 Mn .037 at 650 K: hcp held the Ca as a Ca-rich trace beside bcc
    // and cbcc while its Fe-Mn side stood at activity 1.008).
    if (PHASE_AMOUNT(p) < kTracePhaseShare * amounts_scale()) bar = std::min(bar, kNearActivity);
    found_scale_held = found_scale.take(p);
    enter_every_constituent(p);
    bool found = false;
    if (outcome_known_fruitless(inside_outcomes, p, ncomp, false, bar) || one_region_below_bar(p, ncomp, bar)) {
        kept_result.take(p);
    } else {
        inside_search = true;
        inside_overshoot = false;
        found = search_off_namesake(p, ncomp, false);
        inside_search = false;
        const auto clears_bar = [&] {
            return PHASE_ACTIVITY(p) > bar || (PHASE_ACTIVITY(p) > kNearActivity && near_content_of_kept(p, ncomp));
        };
        if (passed_activity > 0.0 && !passed_region_closed && !(found && clears_bar())) {
            best_result = passed_result;
            best_scale = passed_scale;
            best_result.put_back(p);
            best_scale.put_back(p);
            found = true;
        }
        if (found && !(PHASE_ACTIVITY(p) > bar) &&
            !(PHASE_ACTIVITY(p) > kNearActivity && near_content_of_kept(p, ncomp))) {
            found = false;
            kept_result.put_back(p);
        }
        if (!found && last_elsewhere >= 0.0 && !region_passed_over)
            keep_outcome(inside_outcomes, next_inside_outcome, p, ncomp, false, last_elsewhere);
        inside_overshoot = false;
    }
    give_back_order_words(p);
    const CandidateResult& left = found ? best_result : kept_result;
    COMPUTE_PHASE_POTENTIALS(p, 3);
    left.put_back(p);
    return found;
}

CandidateResult inside_held, inside_best_held, inside_best_found;

// A state of the assemblage that a move of a phase to a region found inside
// it was made from: the phase, G/RT, the potentials and what the phase holds.
// A move that comes back to where it started, or ends higher, and is made
// again from the same state repeats itself (ZIRC-test64: bcc moved to its
// oxygen-rich side ends far above, the search from its end member brings it
// back, and the two moves in turn use up the series).
struct InsideMoveStart {
    int32_t phase = 0;
    int32_t ncomp = 0, nsolution = 0, npure = 0;
    double g = 0.0;
    std::array<double, MAX_COMPONENTS + 1> mu{};
    std::array<double, MAX_CONSTITUENTS> x{};
    // The region moved to (the search result).
    std::array<double, MAX_CONSTITUENTS> region{};

    void take(int32_t p, int32_t nc, double g_now) {
        phase = nc <= MAX_COMPONENTS ? p : 0;
        if (phase == 0) return;
        ncomp = nc;
        nsolution = NUM_ASSEMBLAGE;
        npure = NUM_PURE_ASSEMBLAGE;
        g = g_now;
        for (int32_t j = 1; j <= nc; ++j) mu[static_cast<size_t>(j)] = ELEMENT_POTENTIAL(j);
        for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
            x[static_cast<size_t>(k)] = SPECIES_AMOUNT(i) / PHASE_AMOUNT(p);
            region[static_cast<size_t>(k)] = MOLE_FRACTION(i);
        }
    }
    // The same state: G/RT level as the moves judge it, and the potentials
    // and the composition of the phase (what its search reads) unmoved.
    bool here(int32_t p, int32_t nc, double g_now) const {
        if (phase != p || ncomp != nc || nsolution != NUM_ASSEMBLAGE || npure != NUM_PURE_ASSEMBLAGE ||
            std::fabs(g_now - g) > 1e-9 * std::max(1.0, std::fabs(g)))
            return false;
        for (int32_t j = 1; j <= nc; ++j)
            if (std::fabs(ELEMENT_POTENTIAL(j) - mu[static_cast<size_t>(j)]) > 1e-6) return false;
        for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k)
            if (std::fabs(SPECIES_AMOUNT(i) / PHASE_AMOUNT(p) - x[static_cast<size_t>(k)]) > 1e-6) return false;
        return true;
    }
};
// The last move to a region found inside a phase, until the next stability
// test tells whether it came back; and the starts of the moves of the present
// series that came back.
InsideMoveStart inside_move_made;
std::array<InsideMoveStart, 4> inside_moves_back;
int32_t num_inside_moves_back = 0;
// The same for a move of a sublattice phase listed once, with an end member
// below the present potentials, to the region the search from that end member
// found: the move last made, and those of the present series that came back
// or led higher. Only the last move (last_move_inside) reads them.
InsideMoveStart member_move_made;
int32_t member_moved = 0;
// A last move inside a phase that ended higher, the state it was made from
// put back: the phase moves last once more, that region passed over (see
// last_move_inside_ended_higher).
InsideMoveStart last_move_higher;
// Last moves of each phase that ended lower, each of which lets the phase
// move last once more from the lower state reached; at most kLastMovesLower.
constexpr int32_t kLastMovesLower = 2;
std::array<int32_t, MAX_SOLUTION_PHASES + 1> last_moved_lower{};
std::array<InsideMoveStart, 4> member_moves_back;
int32_t num_member_moves_back = 0;

// Whether a move of p inside it, or to the region its supersaturated end
// member led to, came back from a state of the same phases at G/RT g (the
// potentials may have moved a little where a new start brought the series
// back there).
bool move_came_back_from_state(int32_t p, double g) {
    const double tol = 1e-7 * std::max(1.0, std::fabs(g));
    for (int32_t k = 0; k < num_inside_moves_back + num_member_moves_back; ++k) {
        const InsideMoveStart& m = k < num_inside_moves_back
                                       ? inside_moves_back[static_cast<size_t>(k)]
                                       : member_moves_back[static_cast<size_t>(k - num_inside_moves_back)];
        if (m.phase == p && m.nsolution == NUM_ASSEMBLAGE && m.npure == NUM_PURE_ASSEMBLAGE && std::fabs(m.g - g) <= tol)
            return true;
    }
    return false;
}

// Whether the present state is one that a move of p to a region inside it,
// made in this series, came back from, the state reached by a move that
// lowered G (`stalled` 0): moved there again it comes back again. After a
// move of another phase that came back, p's moves stay open (they may start
// the assemblage anew, see move_to_other_region).
bool inside_move_came_back_from_here(int32_t p, int32_t ncomp, int32_t stalled, double g) {
    if (stalled != 0) return false;
    for (int32_t k = 0; k < num_inside_moves_back; ++k)
        if (inside_moves_back[static_cast<size_t>(k)].here(p, ncomp, g)) return true;
    return false;
}

// G/RT of the state the present searches inside phases are made at; NaN
// when not known.
double inside_search_g = std::numeric_limits<double>::quiet_NaN();

// Sets inside_search_g for the searches that choose a move from the present
// state (a new start in the region a move came back from searches without).
struct InsideSearchState {
    explicit InsideSearchState(double g) { inside_search_g = g; }
    ~InsideSearchState() { inside_search_g = std::numeric_limits<double>::quiet_NaN(); }
    InsideSearchState(const InsideSearchState&) = delete;
    InsideSearchState& operator=(const InsideSearchState&) = delete;
};

// Whether p's composition (MOLE_FRACTION) lies at a region that a move of p
// in this series went to and came back from, from a state of the same
// phases at the same G (a new start can bring the series back there with
// the potentials moved a little). Moved there again it comes back again,
// and a less supersaturated region beside it is never tried (ZIRC_no_liq_mod1
// Cr 3 Fe .5 H 1 Nb .1 Ni .1 O .1 Sn 2 Zr 1 at 300 K: LAVES_C14 held as
// Ni2(Zr,Cr) moved to Fe2Nb at activity 6.7 came back 1.7 kJ higher, twice,
// while its (Cr,Ni)2Zr region at 4.7 is 1.24 kJ lower).
bool region_moved_back_from_here(int32_t p) {
    const double g = inside_search_g;
    if (!std::isfinite(g)) return false;
    const double tol = 1e-7 * std::max(1.0, std::fabs(g));
    const int32_t n = num_inside_moves_back + (last_move_search ? num_member_moves_back + 1 : 0);
    for (int32_t k = 0; k < n; ++k) {
        const InsideMoveStart& m = k < num_inside_moves_back ? inside_moves_back[static_cast<size_t>(k)]
                                   : k < num_inside_moves_back + num_member_moves_back
                                       ? member_moves_back[static_cast<size_t>(k - num_inside_moves_back)]
                                       : last_move_higher;
        if (m.phase != p || m.nsolution != NUM_ASSEMBLAGE || m.npure != NUM_PURE_ASSEMBLAGE ||
            std::fabs(m.g - g) > tol)
            continue;
        double d = 0.0;
        for (int32_t i = PHASE_FIRST(p), j = 0; i <= PHASE_END(p); ++i, ++j)
            d = std::max(d, std::fabs(MOLE_FRACTION(i) - m.region[static_cast<size_t>(j)]));
        if (d < 1e-2) return true;
    }
    return false;
}

// Whether a last move of p ended higher from a state of the same phases at
// G/RT g.
bool last_move_higher_here(int32_t p, double g) {
    const InsideMoveStart& m = last_move_higher;
    return m.phase == p && m.nsolution == NUM_ASSEMBLAGE && m.npure == NUM_PURE_ASSEMBLAGE &&
           std::fabs(m.g - g) <= 1e-7 * std::max(1.0, std::fabs(g));
}

// Of the present sublattice phases listed once other than `stalled`, the one
// most supersaturated away from its composition above `bar`, holding that
// composition as its search result; 0 when none. The others keep what they
// held. Phases marked in `left_out` are not searched.
int32_t most_supersaturated_inside(int32_t ncomp, int32_t stalled, double g, double bar,
                                   const std::array<bool, MAX_SOLUTION_PHASES + 1>* left_out = nullptr) {
    const InsideSearchState state(g);
    int32_t best_phase = 0;
    double best = 0.0;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (p == stalled || (left_out != nullptr && (*left_out)[static_cast<size_t>(p)]) ||
            !sublattice_phase_listed_once(p) ||
            (end_member_below_present(p, ncomp) &&
             !(last_move_search && (move_came_back_from_state(p, g) || last_moved_lower[static_cast<size_t>(p)] > 0))))
            continue;
        // A phase whose move inside it came back from this state is searched
        // only by the last move, and then only for a region other than the
        // one it came back from (ZIRC_no_liq Cr 3 Fe .5 H .1 Nb .1 Ni 3 O 3
        // Zr 3 at 1085-1120 K: LAVES_C14, held as Ni2(Zr,Cr) beside bcc, came
        // back from (Cr,Ni)2Zr and was left out of the last move; moved to its
        // (Cr,Fe)2Nb side at activity 1.6 it leads on to (Cr,Ni)2Zr beside
        // fcc, 3.6-4.9 kJ lower). That leads on only where another condensed
        // phase can take up what it gives up.
        const bool came_back_here = inside_move_came_back_from_here(p, ncomp, stalled, g);
        if (came_back_here && (!last_move_search || !other_condensed_phase(p))) continue;
        inside_held.take(p);
        // The region a last move of p ended higher from, at this state, is
        // not taken again: p moves to another or not at all.
        passed_region_closed = came_back_here || (last_move_search && last_move_higher_here(p, g));
        const bool found = found_inside(p, ncomp, bar);
        passed_region_closed = false;
        if (!found) continue;
        if (PHASE_ACTIVITY(p) > best) {
            best = PHASE_ACTIVITY(p);
            best_phase = p;
            inside_best_held = inside_held;
            inside_best_found.take(p);
        }
        inside_held.put_back(p);
        COMPUTE_PHASE_POTENTIALS(p, 3);
        inside_held.put_back(p);
    }
    if (best_phase == 0) return 0;
    // The phase taken holds its search result as found_inside left it, what
    // it held kept for restore_phase_elsewhere.
    found_scale_held = found_scale.take(best_phase);
    kept_result = inside_best_held;
    inside_best_found.put_back(best_phase);
    COMPUTE_PHASE_POTENTIALS(best_phase, 3);
    inside_best_found.put_back(best_phase);
    return best_phase;
}

// A region a mixture's last move (last_mixture_move) goes to lies this far
// above saturation: just above it, the other side of a gap inside the phase
// may be one that no move can hold.
constexpr double kMixtureLastActivity = 1.0512710963760241;  // ln a = 0.05

// Mixtures moved by last_mixture_move in this iteration of assemblages: each
// moves so once.
std::array<bool, MAX_SOLUTION_PHASES + 1> mixture_moved_last{};
// Mixtures a swap start (last_mixture_swap) has been made for in this
// iteration of assemblages: each once.
std::array<bool, MAX_SOLUTION_PHASES + 1> mixture_swapped{};
CandidateResult lead_held, lead_best, mixture_best_held, mixture_best_found;

// A present mixture whose model keeps no state between evaluations, listed
// once: the phases last_mixture_move searches.
bool mixture_to_move_last(int32_t p) {
    return PHASE_AMOUNT(p) > 0.0 && !mixture_moved_last[static_cast<size_t>(p)] && rkmp_or_qkto(p) &&
           region_search_phase(p) && !inner_state_phase(p) && !liquid_beside_compound(p);
}

// A lead whose end member lies this far below saturation (ln a) or further
// is not held back in the sense of lead_held_back.
constexpr double kHeldBackEndMember = -5.0;
// ln a - ln x of a lead that the present composition holds back.
constexpr double kHeldBack = 2.0;

// A start of a present mixture led by a constituent can find a region that
// the search from the end members misses where that region lies across a
// gap, on the side of a constituent the mixture repels where it is. Judged at
// no cost: the composition held keeps `lead` at x, less than e^-2 of the
// fraction the activity of its end member calls for in an ideal mixture (or
// at none), while that end member lies within e^5 of saturation.
bool lead_held_back(int32_t p, int32_t lead, int32_t ncomp, double x) {
    const double ln_a = potential_sum(lead, ncomp) - end_member_g(p, lead);
    return ln_a > kHeldBackEndMember && (!(x > 0.0) || ln_a - std::log(x) > kHeldBack);
}

// Whether present mixture p has a constituent free in its searches (as
// enter_every_constituent makes them) that lead_held_back takes.
bool held_back_lead(int32_t p, int32_t ncomp) {
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        if (SPECIES_CALC_STATUS(i) > 5 && lead_held_back(p, i, ncomp, MOLE_FRACTION(i)) && !contains_absent(i, ncomp))
            return true;
    return false;
}

// Whether present mixture p is supersaturated at the first evaluation of the
// start led by `lead` (nfree free constituents), as it is by a wide margin
// where a held-back lead finds a region (WAuArNeO-2: 1e10 and more, against
// at most 1.4 where the search came back to the composition held). The
// evaluation leaves p's fractions and potentials to be put back.
bool supersaturated_at_start(int32_t p, int32_t lead, int32_t ncomp, int32_t nfree) {
    const int32_t f = PHASE_FIRST(p);
    // The start as search_led_by sets it, normalised as the search does.
    double sum = 0.0;
    for (int32_t i = f; i <= PHASE_END(p); ++i) {
        const double held = contains_absent(i, ncomp) ? 0.0 : lead_held.fractions[static_cast<size_t>(i - f)];
        MOLE_FRACTION(i) = !free_constituent(i, ncomp) ? held : led_start_share(i, lead, nfree);
        sum += MOLE_FRACTION(i);
    }
    for (int32_t i = f; i <= PHASE_END(p); ++i) MOLE_FRACTION(i) /= sum;
    COMPUTE_PHASE_POTENTIALS(p, 3);
    double a = 0.0;
    for (int32_t i = f; i <= PHASE_END(p); ++i)
        if (free_constituent(i, ncomp))
            a += MOLE_FRACTION(i) * std::exp(std::min(potential_sum(i, ncomp) - CHEMICAL_POTENTIAL(i), -kLnFloor));
    return a > 1.0;
}

// Present mixture p searched from a start led by each free constituent (with
// `held_back`, each that lead_held_back takes, where the phase is
// supersaturated_at_start): true when one ends supersaturated away from the
// composition held, above `bar`, p then holding the most supersaturated such
// end as its search result and lead_held what it held; otherwise p is left
// as it was.
bool most_supersaturated_lead(int32_t p, int32_t ncomp, double bar, bool held_back) {
    kept_result.take(p);
    lead_held = kept_result;
    enter_every_constituent(p);
    int32_t nfree = 0;
    for (int32_t i = PHASE_FIRST(p); held_back && i <= PHASE_END(p); ++i) nfree += free_constituent(i, ncomp);
    double best = bar;
    bool found = false;
    for (int32_t lead = PHASE_FIRST(p); lead <= PHASE_END(p); ++lead) {
        if (!free_constituent(lead, ncomp)) continue;
        if (held_back) {
            const double x = lead_held.fractions[static_cast<size_t>(lead - PHASE_FIRST(p))];
            if (nfree < 2 || !lead_held_back(p, lead, ncomp, x) || !supersaturated_at_start(p, lead, ncomp, nfree))
                continue;
        }
        search_led_by(p, lead, ncomp, false);
        if (supersaturated_elsewhere(p) && PHASE_ACTIVITY(p) > best) {
            best = PHASE_ACTIVITY(p);
            lead_best.take(p);
            found = true;
        }
    }
    give_back_order_words(p);
    (found ? lead_best : lead_held).put_back(p);
    kept_result = lead_held;
    return found;
}
}  // namespace

void forget_last_mixture_moves() {
    mixture_moved_last.fill(false);
    mixture_swapped.fill(false);
}

// The cheap tests first: most calculations end with no such mixture present.
bool mixture_lead_held_back(int32_t ncomp) {
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (PHASE_AMOUNT(p) > 0.0 && PHASE_COPY_COUNT(p) == 0 && rkmp_or_qkto(p) && held_back_lead(p, ncomp) &&
            mixture_to_move_last(p))
            return true;
    }
    return false;
}

// WAuArNeO-2 W .1 Au .1 Ar .5 O .1 at 1616.8 K: the moves, used up while
// Quaternary's two regions traded places, ended with Delete held W-O-Ar
// while its Au-O region, which the search from its end members does not
// reach, lay at ln a 3.6; moved there, 6.4 kJ lower (and 85 kJ lower at
// 575.4 K, W 2 Au 1 Ar 3 Ne 3 O 3, ln a 11.7).
int32_t last_mixture_move(int32_t ncomp, bool held_back_leads) {
    int32_t best_phase = 0;
    double best = 0.0;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (!mixture_to_move_last(p) || (held_back_leads && !held_back_lead(p, ncomp)) ||
            !most_supersaturated_lead(p, ncomp, kMixtureLastActivity, held_back_leads))
            continue;
        if (PHASE_ACTIVITY(p) > best) {
            best = PHASE_ACTIVITY(p);
            best_phase = p;
            mixture_best_held = lead_held;
            mixture_best_found.take(p);
        }
        lead_held.put_back(p);
    }
    if (best_phase == 0) return 0;
    // The phase taken holds its search result, what it held kept for
    // restore_phase_elsewhere.
    mixture_moved_last[static_cast<size_t>(best_phase)] = true;
    found_scale_held = found_scale.take(best_phase);
    kept_result = mixture_best_held;
    mixture_best_found.put_back(best_phase);
    return best_phase;
}

namespace {
CandidateResult swap_partner_found;

// Fractions of q at the composition x that p holds: each constituent of q
// takes the fraction of p's constituent of the same content, the others
// none. False where a constituent p holds has no match in q.
bool fractions_in_other(int32_t p, const double* x, int32_t q) {
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    for (int32_t j = PHASE_FIRST(q); j <= PHASE_END(q); ++j) MOLE_FRACTION(j) = 0.0;
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) {
        if (!(x[k] > 0.0)) continue;
        int32_t match = 0;
        for (int32_t j = PHASE_FIRST(q); j <= PHASE_END(q) && match == 0; ++j) {
            bool same = true;
            for (int32_t c = 1; c <= m && same; ++c) same = MINIMISER_STOICHIOMETRY(i, c) == MINIMISER_STOICHIOMETRY(j, c);
            if (same) match = j;
        }
        if (match == 0) return false;
        MOLE_FRACTION(match) = x[k];
    }
    return true;
}
}  // namespace

// WAuArNeO-2 W .86 Au 1.2 Ar 2.25 O 2.27 at 1500-1620 K: Delete held W-O-Ar
// beside Quaternary held Au-O-Ar, 82-83 kJ above the two the other way
// round. Delete's last move to its Au-O region ended higher: Quaternary kept
// the Au-O-Ar it held, and no move of it alone reaches W-O-Ar, where it lies
// level with Delete. The two move together: p to the region a start led by
// one of its constituents finds, q to the composition p held.
int32_t last_mixture_swap(int32_t ncomp) {
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    if (m > MAX_COMPONENTS) return 0;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (!mixture_moved_last[static_cast<size_t>(p)] || mixture_swapped[static_cast<size_t>(p)] ||
            !(PHASE_AMOUNT(p) > 0.0) || !rkmp_or_qkto(p) || !region_search_phase(p) || inner_state_phase(p) ||
            liquid_beside_compound(p))
            continue;
        mixture_swapped[static_cast<size_t>(p)] = true;
        if (!most_supersaturated_lead(p, ncomp, kMixtureLastActivity, false)) continue;
        std::array<double, MAX_COMPONENTS + 1> b{}, cp{}, cq{};
        std::array<double, MAX_CONSTITUENTS> x{};
        for (int32_t i = PHASE_FIRST(p), j = 0; i <= PHASE_END(p); ++i, ++j) x[static_cast<size_t>(j)] = MOLE_FRACTION(i);
        content_at(p, x.data(), cp);
        content_at(p, lead_held.fractions.data(), cq);
        for (int32_t kq = 1; kq <= NUM_ASSEMBLAGE; ++kq) {
            const int32_t q = ASSEMBLAGE_LIST(kq);
            if (q == p || !(PHASE_AMOUNT(q) > 0.0) || PHASE_COPY_COUNT(q) != 0 || !region_search_phase(q) ||
                inner_state_phase(q) || PHASE_END(q) - PHASE_FIRST(q) + 1 > MAX_CONSTITUENTS)
                continue;
            amounts_left_to(p, q, b);
            double np = 0.0, nq = 0.0;
            closest_amounts(cp, cq, b, np, nq);
            if (!(np > 0.0 && nq > 0.0)) continue;
            // q at the composition p held lies on the tangent plane or below.
            trade_kept.take(q);
            bool level = fractions_in_other(p, lead_held.fractions.data(), q);
            if (level) {
                COMPUTE_PHASE_POTENTIALS(q, 3);
                double d = 0.0;
                for (int32_t i = PHASE_FIRST(q); i <= PHASE_END(q); ++i)
                    if (MOLE_FRACTION(i) > 0.0) d += MOLE_FRACTION(i) * (potential_sum(i, ncomp) - CHEMICAL_POTENTIAL(i));
                level = d > -1e-6;
            }
            if (level) swap_partner_found.take(q);
            trade_kept.put_back(q);
            if (!level) continue;
            trade.partner = q;
            trade.amount = np;
            trade.partner_amount = nq;
            found_scale_held = found_scale.take(p);
            kept_result = lead_held;
            return p;
        }
        lead_held.put_back(p);
    }
    return 0;
}

bool start_with_swap(int32_t p) {
    const int32_t q = trade.partner;
    if (q == 0) return false;
    swap_partner_found.put_back(q);
    return start_with_trade(p);
}

bool present_phase_found_again(int32_t p, int32_t ncomp) {
    trade.partner = 0;
    return PHASE_AMOUNT(p) > 0.0 && (region_search_phase(p) || end_member_below_present(p, ncomp)) &&
           found_elsewhere(p, ncomp, false);
}

// The phase last moved to a region found by found_inside; 0 when the last
// move was another.
int32_t moved_inside = 0;
// The phase whose move to a region found by found_inside came back, as the
// last present_phase_elsewhere saw it; 0 when none.
int32_t inside_move_came_back = 0;

void forget_inside_moves() {
    num_inside_moves_back = 0;
    num_member_moves_back = 0;
    member_moved = 0;
    inside_move_came_back = 0;
}

namespace {
// Phases moved by last_move_inside in this iteration of assemblages: each
// moves so once, as a move that comes back would otherwise be made again at
// every end of the moves.
std::array<bool, MAX_SOLUTION_PHASES + 1> last_moved_inside{};
// Phases whose last move ended higher and that may move last once more.
std::array<bool, MAX_SOLUTION_PHASES + 1> last_moved_again{};
}  // namespace

void forget_last_moves_inside() {
    last_moved_inside.fill(false);
    last_moved_again.fill(false);
    last_moved_lower.fill(0);
    last_move_higher.phase = 0;
}

// A phase can hold more than one region supersaturated at once: the most
// supersaturated, taken by its last move, can lead higher while another
// leads lower (ZIRC_no_liq Cr 2.08 Nb 2.51 Ni 2.76 O 1.51 V .32 Zr 2.31 at
// 750-840 K: LAVES_C14 held as (Ni,Cr)2(Zr,Cr) beside bcc, moved last to
// Ni2(Zr,Cr) at activity 2.1 and led back up, while its (Cr,Ni)2Zr region
// at 1.9 lies 0.6-3.1 kJ lower). Once in an iteration of assemblages for
// each phase, that phase moves last once more, the region it went to passed
// over.
void last_move_inside_ended_higher() {
    const int32_t p = moved_inside;
    if (p <= 0 || p > MAX_SOLUTION_PHASES || inside_move_made.phase != p || last_moved_again[static_cast<size_t>(p)])
        return;
    last_move_higher = inside_move_made;
    last_moved_inside[static_cast<size_t>(p)] = false;
    last_moved_again[static_cast<size_t>(p)] = true;
}

bool last_move_higher_from(int32_t p, double g) { return p != 0 && last_move_higher_here(p, g); }

// A last move that leads lower can end beside another region of the same
// phase still supersaturated, which the once-only rule would leave standing
// (ZIRC_no_liq_mod1 Cr 1.45 Fe 2.07 Nb 1.76 Ni .4 O 2.31 Sn 2.57 V 1.35 Zr
// 1.95 at 574-628 K: LAVES_C14, whose move to Ni2(Zr,Cr) came back twice,
// moved last to (Cr,Ni)2Zr, lower, where Ni2(Zr,Cr) then stood at ln a 0.6;
// moved there too it ends 1.5 kJ lower). Where the Ni2Zr end member alone
// lies below the potentials reached, the end member's own search is not made
// with the moves used up, so the last move searches the phase there too.
void last_move_inside_ended_lower(int32_t p) {
    if (p <= 0 || p > MAX_SOLUTION_PHASES || last_moved_lower[static_cast<size_t>(p)] >= kLastMovesLower) return;
    ++last_moved_lower[static_cast<size_t>(p)];
    last_moved_inside[static_cast<size_t>(p)] = false;
}

bool phase_to_move_last(int32_t stalled) {
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (p != stalled && !last_moved_inside[static_cast<size_t>(p)] && sublattice_phase_listed_once(p)) return true;
    }
    return false;
}

// ZIRC_no_liq_mod2 Cr 3 Fe .1 H 1 Nb .1 Ni 2 O 1 Sn 1 Zr 3 at 1109.8 K: bcc
// held Nb-rich beside hcp and LAVES_C15, its Zr(H,O,Va) region at ln a 0.12
// and LAVES_C14's other region at 0.14, and the calculation ended 314 J above
// bcc Zr(H,O,Va) beside mu.
//
// A phase with an end member below the present potentials is searched here
// too where its move (inside it, or to the region that end member led to)
// came back from this state, that region passed over: LAVES_C14, held as
// Ni2(Zr,Cr) beside mu, moved to Fe2Nb and led back up, while its (Cr,Ni)2Zr
// region at activity 1.8-2.9 lies 0.95-1.8 kJ lower (ZIRC_no_liq_mod1 Cr 3 Fe
// .5 Nb .1 Ni .1 Sn 2 Zr 1 at 480-760 K; with H 1 O .1 at 380 K).
int32_t last_move_inside(int32_t ncomp, int32_t stalled, double g) {
    last_move_search = true;
    const int32_t p = most_supersaturated_inside(ncomp, stalled, g, kInsideActivityLast, &last_moved_inside);
    last_move_search = false;
    if (p != 0) {
        last_moved_inside[static_cast<size_t>(p)] = true;
        moved_inside = p;
        inside_move_made.take(p, ncomp, g);
    }
    return p;
}

namespace {
// The phase present_phase_elsewhere last passed over because its move to a
// region inside it came back from the present state.
int32_t inside_move_held_back = 0;
}  // namespace

int32_t phase_held_back_inside() { return inside_move_held_back; }

namespace {
// ln 1e-12: the activity below which a constituent stays a trace in any
// search of its phase.
constexpr double kLnTraceActivity = -27.631021115928547;
}  // namespace

// Whether a search of present phase p from its end members can find no
// region where p is supersaturated (an activity above 1 + 1e-6), so that it
// need not run. That holds for a binary Redlich-Kister mixture in which all
// constituents but two, A and B, stay traces: the search moves the activity
// of such a constituent c from its start towards exp(u - ln gamma) at the
// fractions of each pass, never beyond it (Newton's method ends only on that
// fixed point), u = its potential sum less its standard energy, so with
// rk_excess_floor under ln gamma it stays below 1e-12 throughout, and where
// the search ends with an activity above 1 its fraction is below that too.
// What A and B reach is then the mixture of the two alone, changed by far
// less than 1e-9 in ln activity; binary_mixture_below shows that mixture
// convex (one region) and its largest activity below e^(5e-7) at the
// present potentials, and a search that ends converged (to 1e-7 in each
// activity) ends within 2e-7 of that in ln A. The work values the search
// would leave behind go back as they were either way (found_elsewhere).
bool single_region_mixture(int32_t p, int32_t ncomp) {
    if (!binary_rk_mixture(p) || inner_state_phase(p)) return false;
    int32_t pair[2] = {0, 0}, n = 0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        if (contains_absent(i, ncomp)) continue;  // held at 0 by the search
        const double ps = potential_sum(i, ncomp);
        const bool trace = !(MOLE_FRACTION(i) > 1e-12) && ps - end_member_g(p, i) <= kLnTraceActivity &&
                           ps - STANDARD_G(i) - rk_excess_floor(p, i) <= kLnTraceActivity;
        if (trace) continue;
        // A and B must both be free in the search (entered).
        if (n == 2 || SPECIES_CALC_STATUS(i) <= 5) return false;
        pair[n++] = i;
    }
    if (n != 2) return false;
    BinarySublatticeMixture b;
    const int32_t A = pair[0], B = pair[1], o = PHASE_OFFSET(p);
    b.c = 1.0;
    b.gA = STANDARD_G(A);
    b.gB = STANDARD_G(B);
    b.order = 0;
    b.m.fill(0.0);
    for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); t += EXCESS_TERM_ROWS(t) > 0 ? EXCESS_TERM_ROWS(t) : 1) {
        const int32_t i = o + EXCESS_TERM_INDICES(t, 1), j = o + EXCESS_TERM_INDICES(t, 2);
        if (!((i == A && j == B) || (i == B && j == A))) continue;
        // The series in x_i - x_j, taken in x_A - x_B.
        const double sign = i == A ? 1.0 : -1.0;
        double s = 1.0;
        for (int32_t v = 0; v < EXCESS_TERM_INDICES(t, 3); ++v, s *= sign) {
            const double L = EXCESS_TERM_VALUE(t + v);
            if (L == 0.0) continue;
            if (v > BinarySublatticeMixture::kMaxOrder) return false;
            b.m[static_cast<size_t>(v)] += s * L;
            b.order = std::max(b.order, v);
        }
    }
    return binary_mixture_below(b, potential_sum(A, ncomp), potential_sum(B, ncomp), 5e-7);
}

namespace {
// A component that present phase p holds a share of and its search result
// next to nothing; 0 when none.
int32_t component_given_up(int32_t p) {
    if (NUM_MINIMISER_COMPONENTS > MAX_COMPONENTS || PHASE_END(p) - PHASE_FIRST(p) + 1 > MAX_CONSTITUENTS) return 0;
    std::array<double, MAX_CONSTITUENTS> x{};
    std::array<double, MAX_COMPONENTS + 1> held{}, found{};
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k)
        x[static_cast<size_t>(k)] = SPECIES_AMOUNT(i) / PHASE_AMOUNT(p);
    content_at(p, x.data(), held);
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) x[static_cast<size_t>(k)] = MOLE_FRACTION(i);
    content_at(p, x.data(), found);
    for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j)
        if (held[j] > 1e-3 && found[j] < 1e-6 * held[j]) return j;
    return 0;
}
}  // namespace

int32_t present_phase_elsewhere(int32_t ncomp, int32_t stalled, double g, bool liquid_start_open) {
    trade.partner = 0;
    const InsideSearchState state(g);
    inside_move_held_back = 0;
    const int32_t came_back_inside = stalled != 0 && stalled == moved_inside ? stalled : 0;
    inside_move_came_back = came_back_inside;
    if (stalled != 0 && stalled == member_moved && member_move_made.phase == stalled &&
        num_member_moves_back < static_cast<int32_t>(member_moves_back.size()))
        member_moves_back[static_cast<size_t>(num_member_moves_back++)] = member_move_made;
    member_moved = 0;
    if (came_back_inside != 0 && inside_move_made.phase == came_back_inside &&
        num_inside_moves_back < static_cast<int32_t>(inside_moves_back.size()))
        inside_moves_back[static_cast<size_t>(num_inside_moves_back++)] = inside_move_made;
    moved_inside = 0;
    // A liquid beside its absent namesake whose move alone to another region
    // of its own came straight back, while its new start there can still be
    // made: found there again, it is taken before the other phases, whose
    // moves alone come back too (FeMnCaS-1 Ca .5 Fe 2 Mn .5 S 1 at 397 K: the
    // liquid's matte and alabandite's CaS side, moved in turn, each came back
    // until the moves ran out, 1.0 kJ above the start with the matte).
    if (liquid_start_open && stalled != 0 && stalled == inner_state_taken && liquid_beside_absent_namesake(stalled) &&
        found_elsewhere(stalled, ncomp, false))
        return stalled;
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (p == stalled || !(PHASE_AMOUNT(p) > 0.0) || !(region_search_phase(p) || end_member_below_present(p, ncomp)))
            continue;
        if (sublattice_phase_listed_once(p)) {
            // Neither search of p is made again where its inside move came
            // back from: that state led on only to the same moves.
            if (inside_move_came_back_from_here(p, ncomp, stalled, g)) {
                inside_move_held_back = p;
                continue;
            }
            if (found_inside(p, ncomp)) {
                moved_inside = p;
                inside_move_made.take(p, ncomp, g);
                return p;
            }
        }
        if (single_region_mixture(p, ncomp)) {
            // As found_elsewhere leaves them when it finds nothing.
            kept_result.take(p);
            found_scale_held = found_scale.take(p);
            continue;
        }
        if (found_elsewhere(p, ncomp, false)) {
            // Moves there came back to this state twice: it would again.
            if (!move_came_back_here(p, g)) {
                if (sublattice_phase_listed_once(p) && end_member_below_present(p, ncomp)) {
                    member_moved = p;
                    member_move_made.take(p, ncomp, g);
                }
                return p;
            }
            restore_phase_elsewhere(p);
        }
    }
    if (const int32_t p = most_supersaturated_inside(ncomp, stalled, g, kInsideActivity); p != 0) {
        moved_inside = p;
        inside_move_made.take(p, ncomp, g);
        return p;
    }
    // A move to a region found inside a phase came back: the search from its
    // supersaturated end member, which that region took the place of, is
    // made (ZIRC-test64 at 1900 K: bcc moved to its oxygen-rich side twice
    // and ended 587 kJ above the state the end member leads to).
    if (came_back_inside != 0 && PHASE_AMOUNT(came_back_inside) > 0.0 &&
        end_member_below_present(came_back_inside, ncomp) && found_elsewhere(came_back_inside, ncomp, false))
        return came_back_inside;
    if (stalled == 0) return 0;
    // The last move, of `stalled`, lowered nothing: two phases may have to
    // trade regions, each holding what the other's other region would. The
    // others are searched from starts led by each constituent too (the
    // search from the end members can come back to where a phase is) before
    // `stalled` moves again.
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (p == stalled || !(PHASE_AMOUNT(p) > 0.0) || !region_search_phase(p) || inner_state_phase(p)) continue;
        if (found_elsewhere(p, ncomp, true)) {
            if (move_came_back_here(p, g)) {
                restore_phase_elsewhere(p);
                continue;
            }
            // p's search results stay held while `stalled` is searched.
            found_result.take(p);
            if (trade_composition_found(p, stalled, ncomp)) trade.partner = stalled;
            found_result.put_back(p);
            return p;
        }
    }
    // The stalled phase is searched again; a quadruplet liquid beside a
    // solid its end member lies below is searched from that end member too
    // (found_beside_melting_solid), once from a state.
    melting_lead_open = !melting_lead_made_from(g);
    melting_lead_taken = false;
    const bool stalled_found =
        PHASE_AMOUNT(stalled) > 0.0 && region_search_phase(stalled) && found_elsewhere(stalled, ncomp, false);
    melting_lead_open = false;
    if (stalled_found && melting_lead_taken && num_melting_leads < kMaxMeltingLeads)
        melting_lead_from[static_cast<size_t>(num_melting_leads++)] = g;
    if (stalled_found) {
        // Its region found gives up a component it holds: moved alone it
        // comes back, as no other phase takes that component where it is
        // (WAuArNeO-2 W 3 Au .5 Ar 2 Ne 1 at 340 K: Quaternary moved to
        // W-Ar-Ne four times, and each time Delete, held as W-Ar, left the Au
        // nowhere to go; 2.3 kJ above Delete Au-Ar beside it). It moves
        // together with a present phase that a start led by one of its
        // constituents takes to a region holding it. (Ionic liquids and
        // liquids beside a compound move by rules of their own.)
        const bool plain = rkmp_or_qkto(stalled) && !inner_state_phase(stalled) && !liquid_beside_compound(stalled);
        if (const int32_t j = plain ? component_given_up(stalled) : 0; j != 0) {
            found_result.take(stalled);
            for (int32_t k = 1; k <= NUM_ASSEMBLAGE && trade.partner == 0; ++k) {
                const int32_t q = ASSEMBLAGE_LIST(k);
                if (q != stalled && trade_composition_found(stalled, q, ncomp, j)) trade.partner = q;
            }
            found_result.put_back(stalled);
        }
        return stalled;
    }
    return 0;
}

namespace {
CandidateResult way_back_found, way_back_kept;
IonicScale way_back_scale;
}  // namespace

int32_t other_phase_inside_before_way_back(int32_t ncomp, int32_t p, double g) {
    // p holds its search result; what it held is in kept_result. Both are
    // kept while the others are searched: found_inside and
    // most_supersaturated_inside reuse that record.
    way_back_found.take(p);
    way_back_kept = kept_result;
    const bool scale_held = found_scale_held;
    if (scale_held) way_back_scale = found_scale;
    way_back_kept.put_back(p);
    COMPUTE_PHASE_POTENTIALS(p, 3);
    way_back_kept.put_back(p);
    if (const int32_t q = most_supersaturated_inside(ncomp, p, g, kInsideActivity); q != 0) {
        moved_inside = q;
        inside_move_made.take(q, ncomp, g);
        return q;
    }
    // Nothing found: p holds its search result again, as before.
    way_back_found.put_back(p);
    COMPUTE_PHASE_POTENTIALS(p, 3);
    way_back_found.put_back(p);
    kept_result = way_back_kept;
    found_scale_held = scale_held;
    if (scale_held) found_scale = way_back_scale;
    return 0;
}

bool liquid_beside_absent_namesake(int32_t p) {
    if (!ionic_listed_once(p) || unlike_namesake(p, 1) == 0 || !(PHASE_AMOUNT(p) > 0.0)) return false;
    for (int32_t c = 1; c <= 2; ++c) {
        const int32_t q = unlike_namesake(p, c);
        if (q != 0 && PHASE_AMOUNT(q) > 0.0) return false;
    }
    return true;
}

int32_t liquid_elsewhere_beside_absent_namesake(int32_t ncomp, int32_t stalled) {
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (p == stalled || !liquid_beside_absent_namesake(p)) continue;
        const int32_t before = inner_state_taken;
        inner_state_taken = p;
        if (found_elsewhere(p, ncomp, false)) return p;
        inner_state_taken = before;
    }
    return 0;
}

bool listed_once_with_end_member_below(int32_t p, int32_t ncomp) {
    return sublattice_phase_listed_once(p) && end_member_below_present(p, ncomp);
}

bool phase_to_start_anew(int32_t p, int32_t ncomp) {
    return PHASE_AMOUNT(p) > 0.0 && !region_search_phase(p) && end_member_below_present(p, ncomp);
}

int32_t stalled_phase_elsewhere(int32_t ncomp, int32_t stalled) {
    if (stalled == 0) return 0;
    if (phase_to_start_anew(stalled, ncomp)) return found_elsewhere(stalled, ncomp, false) ? stalled : 0;
    // A sublattice phase listed once moved alone to a deep region found
    // inside it comes back where what it held on its old side has no other
    // phase to go to (ZIRC-noSUBI Cr 3 Fe .5 H 3 Nb 3 Ni .5 O 3 Sn 1 Zr 3 at
    // 500 K: LAVES_C14 held as (Cr,Fe)2Nb beside Ni7Zr2 while its
    // (Cr,Ni)2Zr region stands at ln a = 6.3; mu takes the Nb only from a new
    // start, 44 kJ lower). It starts anew there as such a phase does.
    if (stalled == inside_move_came_back && sublattice_phase_listed_once(stalled) && found_inside(stalled, ncomp))
        return stalled;
    return 0;
}

namespace {
CandidateResult stalled_first, stalled_apart;

// Whether a present solution phase other than p, even a trace, holds
// component j as a tenth or more of its content: it lies on the tangent plane
// and can take up what p gives up of j by growing (FeMnCaS-1 Ca .5 Fe 2 Mn
// .5 S 1 at 390 and 400 K: a trace of Mn-rich metallic liquid beside
// alabandite held at (Ca .5 Mn .5)S; its CaS side, with the MnS taken by the
// other ionic liquid as a matte, is 1.0 kJ lower).
bool present_phase_rich_in(int32_t p, int32_t j) {
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    std::array<double, MAX_COMPONENTS + 1> c{};
    for (int32_t q = FIRST_PHASE_INDEX; q <= NUM_SOLUTION_PHASES; ++q) {
        if (q == p || !(PHASE_AMOUNT(q) > 0.0)) continue;
        content_at(q, MOLE_FRACTION.ptr(PHASE_FIRST(q)), c);
        double t = 0.0;
        for (int32_t k = 1; k <= m; ++k) t += std::fabs(c[k]);
        if (t > 0.0 && c[j] >= 0.1 * t) return true;
    }
    return false;
}

// Whether each component that p, at the fractions it now holds, gives up
// against what it holds is held by the other phases too, at a hundredth of
// p's amount or more, or by a present phase rich in it. Where p holds all of
// one but traces and no phase present can take it up, p would have to hold
// both regions at once: a start there mostly leads back, after a long detour
// (FeMnCaS-1 Ca .5 Fe .1 Mn .5 S 2-3 at 380-1000 K: alabandite holds all the
// Ca and Mn, the others 0.003% of it), and leads lower only where an absent
// phase or another end member of a present one takes what p gives up
// (FeMnCaS-1 Ca .1 Mn .1 S 1 at 392.5-405 K: alabandite inside its gap, its
// CaS side beside pyrite holding the MnS 27-119 J lower), so only a start
// below the present state is made there. Where the others hold a few percent,
// they lie on the tangent plane with it and can grow in it, an absent phase
// beside them taking the rest (FeMnCaS-2 Ca .1 Mn .1 S 1 at 385-410 K:
// alabandite at (Ca .52 Mn .48)S, the liquid holding 9% of the Mn; CaS-rich
// alabandite gives its MnS up to the liquid and pyrite, 112-218 J lower).
bool given_up_held_elsewhere(int32_t p) {
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    if (m > MAX_COMPONENTS || PHASE_END(p) - PHASE_FIRST(p) + 1 > MAX_CONSTITUENTS) return false;
    std::array<double, MAX_CONSTITUENTS> x{};
    std::array<double, MAX_COMPONENTS + 1> held{}, found{};
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) x[static_cast<size_t>(k)] = SPECIES_AMOUNT(i);
    content_at(p, x.data(), held);
    for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k) x[static_cast<size_t>(k)] = MOLE_FRACTION(i);
    content_at(p, x.data(), found);
    double th = 0.0, tf = 0.0;
    for (int32_t j = 1; j <= m; ++j) {
        th += std::fabs(held[j]);
        tf += std::fabs(found[j]);
    }
    if (!(th > 0.0) || !(tf > 0.0)) return false;
    for (int32_t j = 1; j <= m; ++j) {
        if (!(held[j] > 1e-9 * th) || found[j] / tf >= 0.5 * held[j] / th) continue;
        if (COMPONENT_AMOUNTS(j) - held[j] < 0.01 * held[j] && !present_phase_rich_in(p, j)) return false;
    }
    return true;
}
}  // namespace

bool stalled_region_apart(int32_t p, int32_t ncomp, bool& lower_only) {
    lower_only = false;
    if (!phase_to_start_anew(p, ncomp)) return false;
    stalled_first.take(p);
    enter_every_constituent(p);
    double best = 0.0;
    for (int32_t lead = PHASE_FIRST(p); lead <= PHASE_END(p); ++lead) {
        if (!free_constituent(lead, ncomp)) continue;
        search_led_by(p, lead, ncomp, false);
        if (!supersaturated_elsewhere(p) || !(PHASE_ACTIVITY(p) > best) ||
            !kept_result.other_composition(p, kRegionsApart) || !stalled_first.other_composition(p, kRegionsApart))
            continue;
        best = PHASE_ACTIVITY(p);
        stalled_apart.take(p);
    }
    give_back_order_words(p);
    if (best > 0.0) {
        stalled_apart.put_back(p);
        lower_only = !given_up_held_elsewhere(p);
    }
    // The evaluation work (site fractions) follows the fractions left.
    const CandidateResult& left = best > 0.0 ? stalled_apart : stalled_first;
    left.put_back(p);
    COMPUTE_PHASE_POTENTIALS(p, 3);
    left.put_back(p);
    return best > 0.0;
}

bool other_condensed_phase(int32_t p) {
    if (FIRST_PURE_SPECIES >= 1 && FIRST_PURE_SPECIES <= NUM_SPECIES) return true;
    for (int32_t q = 2; q <= NUM_SOLUTION_PHASES; ++q)
        if (q != p) return true;
    return false;
}

bool nearest_region_apart(int32_t p, int32_t ncomp) {
    if (!(PHASE_AMOUNT(p) > 0.0) || !sublattice_phase_listed_once(p) ||
        PHASE_END(p) - PHASE_FIRST(p) + 1 > MAX_CONSTITUENTS)
        return false;
    kept_result.take(p);
    found_scale_held = found_scale.take(p);
    stalled_first.take(p);
    enter_every_constituent(p);
    double nearest = kRegionsApart;
    for (int32_t lead = PHASE_FIRST(p); lead <= PHASE_END(p); ++lead) {
        if (!free_constituent(lead, ncomp)) continue;
        search_led_by(p, lead, ncomp, false);
        if (NUM_FREE_CONSTITUENTS < 2 || !(PHASE_ACTIVITY(p) > 1.0 + 1e-6) || !kept_result.other_composition(p, 1e-2))
            continue;
        double d = 0.0;
        for (int32_t i = PHASE_FIRST(p), k = 0; i <= PHASE_END(p); ++i, ++k)
            d = std::max(d, std::fabs(MOLE_FRACTION(i) - kept_result.fractions[static_cast<size_t>(k)]));
        if (!(d < nearest)) continue;
        nearest = d;
        stalled_apart.take(p);
    }
    give_back_order_words(p);
    const bool found = nearest < kRegionsApart;
    const CandidateResult& held = found ? stalled_apart : stalled_first;
    held.put_back(p);
    COMPUTE_PHASE_POTENTIALS(p, 3);
    held.put_back(p);
    return found;
}

void BinarySublatticeMixture::potentials(double y, double& muA, double& muB) const {
    const double t = 2.0 * y - 1.0;
    double S = 0.0, dS = 0.0;  // S(t) and dS/dt
    for (int32_t v = order; v >= 0; --v) {
        dS = dS * t + S;
        S = S * t + m[static_cast<size_t>(v)];
    }
    const double E = y * (1.0 - y) * S;
    const double dE = (1.0 - 2.0 * y) * S + 2.0 * y * (1.0 - y) * dS;  // dE/dy
    muA = gA + c * std::log(y) + E + (1.0 - y) * dE;
    muB = gB + c * std::log1p(-y) + E - y * dE;
}

bool binary_sublattice_mixture(int32_t p, BinarySublatticeMixture& b) {
    const int32_t A = PHASE_FIRST(p), B = A + 1;
    const int32_t nsub = NUM_SUBLATTICES(p);
    if (!MODEL_CODE(p).begins_with(" SUBL") || PHASE_END(p) != B || PHASE_LAST_BASIC(p) != B || PHASE_LAST(p) != B ||
        (PHASE_FLAGS(p, 4) & 1) == 0 || PHASE_FLAGS(p, 1) <= 0 || (PHASE_FLAGS(p, 2) & 1) != 0 ||
        (PHASE_FLAGS(p, 3) & 1) != 0 || (PHASE_FLAGS(p, 5) & 1) != 0 || (AVERAGING_FLAG(p) & 1) != 0 || nsub < 2 ||
        nsub > MAX_SUBLATTICES)
        return false;
    // The magnetic part adds nothing only without magnetic data.
    if (MODEL_CODE(p).at(6) == 'M' &&
        ((MAG_FIRST(p) >= 1 && MAG_FIRST(p) <= std::min<int32_t>(MAG_LAST(p), MAX_MAGNETIC_TERMS)) ||
         CONSTITUENT_DATA(A, 1) != 0.0 || CONSTITUENT_DATA(A, 2) != 0.0 || CONSTITUENT_DATA(B, 1) != 0.0 ||
         CONSTITUENT_DATA(B, 2) != 0.0))
        return false;
    int32_t s = 0;
    for (int32_t k = 1; k <= nsub; ++k) {
        if (MEMBER_SITE(A, k) == MEMBER_SITE(B, k)) continue;
        if (s != 0) return false;
        s = k;
    }
    if (s == 0 || !(SUBLATTICE_SITES(p, s) > 0.0)) return false;
    const int32_t siteA = MEMBER_SITE(A, s), siteB = MEMBER_SITE(B, s);
    b.c = SUBLATTICE_SITES(p, s);
    b.gA = STANDARD_G(A);
    b.gB = STANDARD_G(B);
    b.order = 0;
    b.m.fill(0.0);
    // The terms as the evaluation walks them: a series between the two sites
    // of sublattice s times the fractions of the other positions, each 1 on
    // the constituent both end members hold there and 0 elsewhere.
    for (int32_t t = EXCESS_FIRST(p); t >= 1 && t <= EXCESS_LAST(p);) {
        const int32_t count = EXCESS_TERM_ROWS(t) > 0 ? EXCESS_TERM_ROWS(t) : 1;
        const int32_t n = EXCESS_TERM_CODE(t) % 100;
        if (EXCESS_TERM_SUBLATTICE(t, 1) != 3 || n < 2 || n > 8 || n + 1 > MAX_TERM_COLUMNS) return false;
        bool zero = false;
        for (int32_t l = 1; l <= n; ++l) {
            const int32_t k = EXCESS_TERM_SUBLATTICE(t, 1 + l), site = EXCESS_TERM_SITE(t, 1 + l);
            if (k < 1 || k > nsub) return false;
            if (l <= 2) {
                if (k != s || (site != siteA && site != siteB)) return false;
            } else if (k == s) {
                return false;
            } else if (site != MEMBER_SITE(A, k)) {
                zero = true;
            }
        }
        if (EXCESS_TERM_SITE(t, 2) == EXCESS_TERM_SITE(t, 3)) return false;
        if (!zero) {
            const double sign = EXCESS_TERM_SITE(t, 2) == siteA ? 1.0 : -1.0;  // of (yA - yB)
            double f = 1.0;
            for (int32_t v = 0; v < count; ++v, f *= sign) {
                const double L = EXCESS_TERM_VALUE(t + v);
                if (L == 0.0) continue;
                if (v > BinarySublatticeMixture::kMaxOrder) return false;
                b.m[static_cast<size_t>(v)] += f * L;
                b.order = std::max(b.order, v);
            }
        }
        t += count;
    }
    return true;
}

bool binary_mixture_below(const BinarySublatticeMixture& b, double pA, double pB, double ln_bar) {
    const int32_t V = b.order;
    const auto m = [&b](int32_t v) { return v >= 0 && v <= b.order ? b.m[static_cast<size_t>(v)] : 0.0; };
    // Convexity: y (1-y) G''(y) = Q(t) = c + (1 - t^2) R(t) / 4 with t = 2y - 1
    // and R = -2S - 4tS' + (1 - t^2)S'', whose coefficients are
    // (k+1)(k+2)(m_{k+2} - m_k).
    std::array<double, BinarySublatticeMixture::kMaxOrder + 3> q{};
    const int32_t nq = V + 2;
    const auto r = [&m](int32_t k) { return k < 0 ? 0.0 : (k + 1.0) * (k + 2.0) * (m(k + 2) - m(k)); };
    double M = 0.0, size = 0.0, sum_m = 0.0, sum_vm = 0.0;
    for (int32_t k = 0; k <= nq; ++k) {
        q[static_cast<size_t>(k)] = (r(k) - r(k - 2)) / 4.0 + (k == 0 ? b.c : 0.0);
        M += k * std::fabs(q[static_cast<size_t>(k)]);
        size += std::fabs(q[static_cast<size_t>(k)]);
        sum_m += std::fabs(m(k));
        sum_vm += k * std::fabs(m(k));
    }
    const auto Q = [&](double t) {
        double v = 0.0;
        for (int32_t k = nq; k >= 0; --k) v = v * t + q[static_cast<size_t>(k)];
        return v;
    };
    const double floor = 1e-9 * size;
    if (nq <= 3) {
        // At most a cubic: its least value on [-1, 1] lies at an end or where
        // Q' = q1 + 2 q2 t + 3 q3 t^2 vanishes.
        const double a = 3.0 * q[3], h = q[2], c = q[1];  // a t^2 + 2 h t + c
        double least = std::min(Q(-1.0), Q(1.0));
        const auto inside = [&](double t) {
            if (t > -1.0 && t < 1.0) least = std::min(least, Q(t));
        };
        if (a == 0.0) {
            if (h != 0.0) inside(-c / (2.0 * h));
        } else if (const double disc = h * h - a * c; disc >= 0.0) {
            const double w = -h - std::copysign(std::sqrt(disc), h);  // no cancellation
            inside(w / a);
            if (w != 0.0) inside(c / w);
        }
        if (!(least > floor)) return false;
    } else {
        // Q > 0 shown piece by piece with the bound M on |Q'|: on a piece of
        // length h between values Qa and Qb, Q >= (Qa + Qb - M h) / 2. A piece
        // that does not show it is halved, down to 1/256.
        constexpr int32_t kPieces = 16, kDepth = 5;
        std::array<double, kDepth + 1> ends{}, values{};  // right ends of the pieces still to show
        for (int32_t j = 0; j < kPieces; ++j) {
            double a = -1.0 + 2.0 * j / kPieces, qa = Q(a);
            int32_t n = 0;
            ends[0] = -1.0 + 2.0 * (j + 1) / kPieces;
            values[0] = Q(ends[0]);
            while (n >= 0) {
                const double e = ends[static_cast<size_t>(n)], qe = values[static_cast<size_t>(n)];
                if (0.5 * (qa + qe - M * (e - a)) > floor) {
                    a = e;
                    qa = qe;
                    --n;
                } else if (n == kDepth) {
                    return false;
                } else {
                    ++n;
                    ends[static_cast<size_t>(n)] = 0.5 * (a + e);
                    values[static_cast<size_t>(n)] = Q(ends[static_cast<size_t>(n)]);
                }
            }
        }
    }
    // The largest ln activity f, max over y of y dA + (1-y) dB - G_mix(y), is
    // where its derivative dA - dB - c u - E'(y) vanishes, u = ln(y/(1-y));
    // the derivative falls in u (as -Q) and changes sign within [-U, U].
    const double dA = pA - b.gA, dB = pB - b.gB, d = dA - dB;
    const double U = (std::fabs(d) + sum_m + 0.5 * sum_vm) / b.c + 1.0;
    if (!(U < 700.0)) return false;
    double lo = -U, hi = U, u = std::clamp(d / b.c, lo, hi);
    for (int32_t k = 0; k < 200; ++k) {
        const double e = std::exp(-u);
        const double y = 1.0 / (1.0 + e), z = e * y;  // y and 1 - y
        const double ln_y = -std::log1p(e), ln_z = ln_y - u;
        const double t = y - z;
        double S = 0.0, dS = 0.0;
        for (int32_t v = V; v >= 0; --v) {
            dS = dS * t + S;
            S = S * t + m(v);
        }
        const double f = y * dA + z * dB - b.c * (y * ln_y + z * ln_z) - y * z * S;
        const double slope = d - b.c * u - ((z - y) * S + 2.0 * y * z * dS);  // df/dy
        if (!(f < ln_bar)) return false;
        // f is concave on [0, 1]: nowhere above its tangent at y.
        if (f + std::fabs(slope) * std::max(y, z) < ln_bar) return true;
        (slope > 0.0 ? lo : hi) = u;
        // Newton's step on the derivative in u, kept inside the bracket.
        double next = u + slope / Q(t);
        if (!(next > lo && next < hi)) next = 0.5 * (lo + hi);
        if (next == u || !(next > lo && next < hi)) break;
        u = next;
    }
    return false;
}

bool binary_mixture_convex(const BinarySublatticeMixture& b) {
    // No bar limits the activity: the answer is the test of convexity, made
    // at the end members' own potentials.
    return binary_mixture_below(b, b.gA, b.gB, std::numeric_limits<double>::infinity());
}

namespace {
CandidateResult region_first_found, region_again_found;
}  // namespace

bool present_phase_region_again(int32_t p, int32_t ncomp, const double* x, double near) {
    const int32_t f = PHASE_FIRST(p), e = PHASE_END(p);
    if (e - f + 1 > MAX_CONSTITUENTS || MODEL_CODE(p) == " SUBI ") return false;
    region_first_found.take(p);
    enter_every_constituent(p);
    int32_t nfree = 0;
    for (int32_t i = f; i <= e; ++i) nfree += free_constituent(i, ncomp);
    bool found = false;
    double best = 1.0 + 1e-6;
    // Most starts run into the same few ends: one that comes near where an
    // earlier start converged, or near the composition held, ends there and
    // finds nothing new (see SearchEnds; a region beside a present instance
    // is not passed over here).
    kept_result.put_back(p);
    search_ends.begin(p, false, false);
    // From x, from the end members and from a start led by each free
    // constituent: a search from x alone can slide off a region of low
    // activity that a start led by a constituent ends in.
    for (int32_t lead = f - 2; lead <= e && nfree > 1; ++lead) {
        if (lead >= f && !free_constituent(lead, ncomp)) continue;
        kept_result.put_back(p);
        StepLimits lim;
        if (lead == f - 1) {
            solution_phase(p, 2, ncomp, lim, true, Start::end_member);
        } else {
            for (int32_t i = f; i <= e; ++i) {
                if (lead < f) {
                    CONSTITUENT_ACTIVITY(i) = x[i - f];
                } else if (free_constituent(i, ncomp)) {
                    CONSTITUENT_ACTIVITY(i) = i == lead ? 0.999 : 0.001 / (nfree - 1);
                }
            }
            solution_phase(p, 2, ncomp, lim, true, Start::kept);
        }
        if (search_ends.joined) continue;
        if (search_ends.settled) search_ends.add(p, p);
        bool near_x = NUM_FREE_CONSTITUENTS > 1 && PHASE_ACTIVITY(p) > best && PHASE_ACTIVITY(p) < 1e75 &&
                      kept_result.other_composition(p, 1e-2);
        for (int32_t i = f; i <= e && near_x; ++i) near_x = std::fabs(MOLE_FRACTION(i) - x[i - f]) < near;
        if (!near_x) continue;
        best = PHASE_ACTIVITY(p);
        region_again_found.take(p);
        found = true;
    }
    search_ends.phase = 0;
    give_back_order_words(p);
    // The evaluation work (site fractions) follows the fractions left.
    const CandidateResult& left = found ? region_again_found : region_first_found;
    left.put_back(p);
    COMPUTE_PHASE_POTENTIALS(p, 3);
    left.put_back(p);
    return found;
}

}  // namespace thermocore
