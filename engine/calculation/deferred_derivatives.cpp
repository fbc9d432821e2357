// Heat capacities of an equilibrium left until they are read: what the
// evaluation left out, and the completion that writes the values the full
// evaluation would have written.
#include "calculation/deferred_derivatives.hpp"

#include <algorithm>
#include <cmath>

#include "calculation/evaluation.hpp"
#include "engine_state.hpp"
#include "models/deferred_heat_capacity.hpp"
#include "models/phase_properties.hpp"
#include "models/system_properties.hpp"

namespace thermocore {

namespace {

enum class Stage { idle, deferring, pending };
Stage stage = Stage::idle;
bool enabled = true;
bool allowed = false;
// The heat capacities of the latest results evaluation have been read or
// completed: the next evaluation does not defer its own.
bool needed = false;
// Likewise for the properties of absent phases, and whether this evaluation
// lets them wait.
bool absent_needed = false;
bool absent_wait = false;
// Likewise for G (and the component potentials), which wait with the
// internal equilibrium of the assemblage's reference.
bool reference_needed = false;
bool reference_wait = false;

// The conditions as the evaluation left them.
double end_temperature = 0.0, end_pressure = 0.0;

// Rescaling factors of the molar properties of the phases of the sums, and
// their heat capacities once completed.
FArray1<double, 1, MAX_SOLUTION_PHASES> phase_scale;
FArray1<int32_t, 1, MAX_SOLUTION_PHASES> phase_scaled;
// Every entry of phase_scaled beyond this one is 0.
int32_t last_phase_scaled = 0;
FArray2<double, 1, MAX_SOLUTION_PHASES, 1, 4> unscaled;
// Divisors of the basic constituents' partial properties of the phases
// reported per site (0 where none is noted).
FArray1<double, 1, MAX_SOLUTION_PHASES> site_divisor;
FArray1<double, 1, MAX_SOLUTION_PHASES> molar_cp;

enum class Change { none, streams, system, phase };
Change change_kind = Change::none;
// The incoming Cp, H, S and V of a change against the streams.
double change_incoming[6] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0};
double change_rt = 0.0, change_amount = 0.0;
int32_t change_phase = 0;

int32_t volume_count = 0;
FArray1<int32_t, 1, MAX_SOLUTION_PHASES> volume_phase;
FArray1<double, 1, MAX_SOLUTION_PHASES> volume_r1, volume_tx, volume_x;

// Volumes of the assemblage's phases that wait, and the state point of the
// evaluation's volume derivatives (RT, T, P, the pressure step).
bool volumes_pending = false;
double volume_rt = 0.0, volume_t = 0.0, volume_p = 0.0, volume_dp = 0.0;

bool holds_pending(double v) { return IS_PENDING_VALUE(v); }

// Partial property v of constituent i of the k-th phase of the sums as the
// results evaluation reports it.
double reported_partial(int32_t k, int32_t p, int32_t i, double v) {
    return site_divisor(k) != 0.0 && i <= PHASE_LAST_BASIC(p) ? v / site_divisor(k) : v;
}

void clear_records() {
    CLEAR_PENDING_SUMS();
    FORGET_ABSENT_PROPERTIES();
    for (int32_t k = 1; k <= last_phase_scaled; ++k) {
        phase_scaled(k) = 0;
        site_divisor(k) = 0.0;
    }
    last_phase_scaled = 0;
    change_kind = Change::none;
    volume_count = 0;
    volumes_pending = false;
}

void finish_pending() {
    stage = Stage::idle;
    DERIVATIVES_PENDING = 0;
    clear_records();
}

// Whether a value of phase p, its own or one of its constituents', still
// waits: a later calculation that clears the results of a phase it does not
// consider may leave some of them.
bool phase_waits(int32_t p) {
    // G waits only with the reference of the assemblage.
    const bool g = REFERENCE_WAITING();
    for (int32_t c = 1; c <= 5; ++c)
        if ((c != 4 || g) && holds_pending(PHASE_PROPERTY(p, c))) return true;
    if (!FIXED_PROPERTIES_DEFERRED()) return false;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        for (int32_t c = 1; c <= 5; ++c)
            if ((c != 4 || g) && holds_pending(SPECIES_PROPERTY(i, c))) return true;
    return false;
}

// Pending values of an earlier equilibrium that the coming system sums do
// not write again (a phase present then, neither present nor considered now).
bool leaves_pending_phase() {
    const PendingSums& s = PENDING_SUMS();
    for (int32_t k = 1; k <= s.phases; ++k) {
        const int32_t p = s.phase(k);
        // The cheap test first: a phase written again needs no scan of its values.
        const bool rewritten = NUM_SOLUTION_CONSTITUENTS >= 1 && (PHASE_AMOUNT(p) > 0.0 || PHASE_CALC_STATUS(p) > 0);
        if (!rewritten && phase_waits(p)) return true;
    }
    return ABSENT_PROPERTIES_LEFT_BEHIND();
}

// The volume derivatives of the phases whose volumes waited, in the state the
// evaluation left, at its state point.
void late_volume_derivatives() {
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = volume_t;
    CURRENT_PRESSURE = EVAL_PRESSURE = volume_p;
    CURRENT_RT = volume_rt;
    const PendingSums& s = PENDING_SUMS();
    for (int32_t k = 1; k <= s.phases; ++k) {
        const int32_t p = s.phase(k);
        if (IS_PENDING_VALUE(s.volume(k)) && PHASE_DENSITY(p) < 1e75 && VOLUME_DERIVATIVES_NEED_TRIALS(p))
            EVALUATE_VOLUME_DERIVATIVES(p, volume_rt, volume_t, volume_p, volume_dp);
    }
}

// The volumes that waited and everything formed from them, as the
// evaluation would have written them (only the values still marked), then
// the volume derivatives of those phases.
void complete_volumes() {
    const PendingSums& s = PENDING_SUMS();
    double system = 0.0, change_phase_volume = 0.0;
    bool trials = false;
    for (int32_t k = 1; k <= s.phases; ++k) {
        const int32_t p = s.phase(k);
        double molar = s.volume(k);
        if (IS_PENDING_VALUE(molar)) {
            molar = 0.0;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
                double v = s.species_volume(i);
                if (IS_PENDING_VALUE(v)) {
                    v = DEFERRED_VOLUME(i);
                    if (holds_pending(SPECIES_PROPERTY(i, 5))) SPECIES_PROPERTY(i, 5) = reported_partial(k, p, i, v);
                }
                molar += s.fraction(i) * v;
            }
            if (holds_pending(PHASE_PROPERTY(p, 5))) PHASE_PROPERTY(p, 5) = phase_scaled(k) ? molar * phase_scale(k) : molar;
            if (holds_pending(PHASE_VOLUME(p))) PHASE_VOLUME(p) = molar * s.factor(k);
            if (holds_pending(PHASE_DENSITY(p))) {
                const double v = PHASE_VOLUME(p);
                PHASE_DENSITY(p) = v != 0.0 ? PHASE_MASS(p) * 0.001 / v : 1e75;
                if (v < 0.0) NEGATIVE_VOLUME_FLAG = -1;
                if (PHASE_DENSITY(p) < 1e75) {
                    if (VOLUME_DERIVATIVES_NEED_TRIALS(p)) trials = true;
                    else EVALUATE_VOLUME_DERIVATIVES(p, volume_rt, volume_t, volume_p, volume_dp);
                }
            }
        }
        if (change_kind == Change::phase && change_phase == p) change_phase_volume = molar;
        system += molar * s.factor(k);
    }
    for (int32_t k = 1; k <= s.pure; ++k) system += s.pure_volume(k);
    if (holds_pending(SYSTEM_PROPERTY(5))) SYSTEM_PROPERTY(5) = system;
    if (holds_pending(TOTAL_VOLUME)) TOTAL_VOLUME = system;
    if (holds_pending(SYSTEM_DENSITY))
        SYSTEM_DENSITY = TOTAL_VOLUME != 0.0 ? TOTAL_MASS * 0.001 / TOTAL_VOLUME : 1e75;
    if (holds_pending(PROPERTY_CHANGE(5))) {
        switch (change_kind) {
            case Change::streams: {
                const double change = system - change_incoming[5];
                PROPERTY_CHANGE(5) = std::fabs(change_incoming[5]) > 1e9 * std::fabs(change) ? 0.0 : change;
                break;
            }
            case Change::system: PROPERTY_CHANGE(5) = system; break;
            case Change::phase: PROPERTY_CHANGE(5) = change_phase_volume * change_rt * change_amount; break;
            case Change::none: break;
        }
    }
    if (trials) RUN_KEEPING_STATE(end_temperature, end_pressure, late_volume_derivatives);
}

}  // namespace

void ALLOW_DERIVATIVE_DEFERRAL(bool allow) { allowed = allow; }

void ENABLE_DERIVATIVE_DEFERRAL(bool enable) {
    if (!enable && DERIVATIVES_PENDING) COMPLETE_PENDING_DERIVATIVES();
    enabled = enable;
    needed = false;
    absent_needed = false;
    reference_needed = false;
}

void NOTE_HEAT_CAPACITY_READ() { needed = true; }

bool ABSENT_PHASES_MAY_WAIT() { return absent_wait; }

bool REFERENCE_MAY_WAIT() { return reference_wait; }

void NOTE_ABSENT_PROPERTIES_READ() {
    absent_needed = true;
    if (ABSENT_PROPERTIES_WAITING()) COMPLETE_ABSENT_PROPERTIES();
}

bool BEGIN_RESULTS_EVALUATION() {
    // This evaluation writes the system values again, and the phase values
    // of every phase present or considered; only what it leaves needs the
    // earlier work. Cv and the Grueneisen parameter are only read for the
    // phases present.
    if (DERIVATIVES_PENDING) {
        if (leaves_pending_phase()) COMPLETE_PENDING_DERIVATIVES();
        else finish_pending();
    }
    // The first calculation after a load has nothing to go by.
    const bool read_before = needed && PREVIOUS_CALCULATION != 1;
    needed = false;
    const bool absent_read_before = absent_needed && PREVIOUS_CALCULATION != 1;
    absent_needed = false;
    const bool reference_read_before = reference_needed && PREVIOUS_CALCULATION != 1;
    reference_needed = false;
    const bool defer = enabled && allowed && !read_before && TARGET_VARIABLE == TARGET_VARIABLE_NONE &&
                       TARGET_KIND != TARGET_KIND_MAP;
    allowed = false;
    absent_wait = defer && !absent_read_before;
    reference_wait = defer && !reference_read_before;
    if (defer) {
        clear_records();
        stage = Stage::deferring;
    }
    return defer;
}

void END_RESULTS_EVALUATION() {
    if (stage != Stage::deferring) return;
    end_temperature = CURRENT_TEMPERATURE;
    end_pressure = CURRENT_PRESSURE;
    stage = Stage::pending;
    DERIVATIVES_PENDING = 1;
}

void NOTE_PENDING_SCALE(int32_t p, double f) {
    const PendingSums& s = PENDING_SUMS();
    for (int32_t k = 1; k <= s.phases; ++k) {
        if (s.phase(k) != p) continue;
        phase_scaled(k) = 1;
        phase_scale(k) = f;
        last_phase_scaled = std::max(last_phase_scaled, k);
    }
}

void NOTE_PENDING_SITE_DIVISOR(int32_t p, double s) {
    const PendingSums& sums = PENDING_SUMS();
    for (int32_t k = 1; k <= sums.phases; ++k) {
        if (sums.phase(k) != p) continue;
        site_divisor(k) = s;
        last_phase_scaled = std::max(last_phase_scaled, k);
    }
}

void NOTE_PENDING_STREAM_CHANGE(int32_t k, double incoming) {
    change_kind = Change::streams;
    if (k >= 1 && k <= 5) change_incoming[k] = incoming;
}

void NOTE_PENDING_VOLUMES(double R0, double T0, double P0, double dP) {
    volumes_pending = true;
    volume_rt = R0;
    volume_t = T0;
    volume_p = P0;
    volume_dp = dP;
}

bool VOLUMES_PENDING() { return DERIVATIVES_PENDING != 0 && volumes_pending; }

void NOTE_PENDING_SYSTEM_CHANGE() { change_kind = Change::system; }

void NOTE_PENDING_PHASE_CHANGE(int32_t q, double rt, double amount) {
    change_kind = Change::phase;
    change_phase = q;
    change_rt = rt;
    change_amount = amount;
}

void NOTE_PENDING_VOLUME_DERIVATIVES(int32_t p, double R1, double tx, double X) {
    if (volume_count >= MAX_SOLUTION_PHASES) return;
    ++volume_count;
    volume_phase(volume_count) = p;
    volume_r1(volume_count) = R1;
    volume_tx(volume_count) = tx;
    volume_x(volume_count) = X;
}

namespace {

// PROPERTY_CHANGE(c) from the completed system value (system) and, for a
// phase change, the phase's molar value (molar, taken for a stoichiometric
// phase from its species).
void complete_change(int32_t c, double system, double molar) {
    if (!holds_pending(PROPERTY_CHANGE(c))) return;
    switch (change_kind) {
        case Change::streams: {
            const double change = system - change_incoming[c];
            const double g = c == 1 ? 1e7 : 1e9;
            PROPERTY_CHANGE(c) = std::fabs(change_incoming[c]) > g * std::fabs(change) ? 0.0 : change;
            break;
        }
        case Change::system: PROPERTY_CHANGE(c) = system; break;
        case Change::phase: PROPERTY_CHANGE(c) = molar * change_rt * change_amount; break;
        case Change::none: break;
    }
}

// G of the assemblage's constituents and phases, of the system and its
// change, from the potentials of the reference once it has run, as the
// sums would have formed them (only the values still marked).
void complete_gibbs_energies() {
    const PendingSums& s = PENDING_SUMS();
    double system = 0.0, molar_of_change = 0.0;
    for (int32_t k = 1; k <= s.phases; ++k) {
        const int32_t p = s.phase(k);
        double sum = 0.0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            const double g = DEFERRED_REFERENCE_POTENTIAL(i);
            if (holds_pending(SPECIES_PROPERTY(i, 4))) SPECIES_PROPERTY(i, 4) = reported_partial(k, p, i, g);
            sum += s.fraction(i) * g;
        }
        unscaled(k, 4) = sum;
        system += sum * s.factor(k);
        if (holds_pending(PHASE_PROPERTY(p, 4))) PHASE_PROPERTY(p, 4) = phase_scaled(k) ? sum * phase_scale(k) : sum;
        if (p == change_phase) molar_of_change = sum;
    }
    for (int32_t k = 1; k <= s.pure; ++k) system += s.pure_g(k);
    if (change_kind == Change::phase && change_phase > NUM_SOLUTION_PHASES)
        molar_of_change = SPECIES_PROPERTY(PURE_PHASE_SPECIES(change_phase), 4);
    if (holds_pending(SYSTEM_PROPERTY(4))) SYSTEM_PROPERTY(4) = system;
    complete_change(4, system, molar_of_change);
}

}  // namespace

void COMPLETE_PENDING_REFERENCE() {
    reference_needed = true;
    if (stage != Stage::pending || !REFERENCE_WAITING()) return;
    RUN_KEPT_REFERENCE(end_temperature, end_pressure);
    complete_gibbs_energies();
}

void COMPLETE_PENDING_DERIVATIVES() {
    if (stage != Stage::pending) return;
    const bool gibbs = REFERENCE_WAITING();
    needed = true;
    if (ABSENT_PROPERTIES_WAITING()) {
        absent_needed = true;
        COMPLETE_ABSENT_PROPERTIES();
    }
    // The trials, with the standard-state tables left as the evaluation
    // left them.
    RUN_KEPT_REACTING_TRIALS(end_temperature, end_pressure);

    // The sums in the order of the evaluation: Cp from the reacting heat
    // capacities; H and S, where they waited too, from the fixed-composition
    // values.
    const PendingSums& s = PENDING_SUMS();
    const bool fixed = FIXED_PROPERTIES_DEFERRED();
    const int32_t last = fixed ? 3 : 1;
    double system[4] = {0.0, 0.0, 0.0, 0.0};
    for (int32_t k = 1; k <= s.phases; ++k) {
        const int32_t p = s.phase(k);
        if (fixed) {
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
                for (int32_t c = 1; c <= 3; ++c)
                    if (holds_pending(SPECIES_PROPERTY(i, c)))
                        SPECIES_PROPERTY(i, c) = reported_partial(k, p, i, FIXED_COMPOSITION_PROPERTY(i, c));
        }
        for (int32_t c = 1; c <= last; ++c) {
            double sum = 0.0;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
                sum += s.fraction(i) * (c == 1 ? REACTING_HEAT_CAPACITY(i) : FIXED_COMPOSITION_PROPERTY(i, c));
            unscaled(k, c) = sum;
            system[c] += sum * s.factor(k);
            const double molar = phase_scaled(k) ? sum * phase_scale(k) : sum;
            if (c == 1) molar_cp(k) = molar;
            if (holds_pending(PHASE_PROPERTY(p, c))) PHASE_PROPERTY(p, c) = molar;
        }
    }
    // The stoichiometric species' values that waited, then their terms.
    const bool pure = PURE_PROPERTIES_DEFERRED();
    if (pure)
        for (int32_t i = FIRST_PURE_SPECIES; i <= NUM_SPECIES; ++i)
            for (int32_t c = 1; c <= 3; ++c)
                if (holds_pending(SPECIES_PROPERTY(i, c))) SPECIES_PROPERTY(i, c) = FIXED_COMPOSITION_PROPERTY(i, c);
    for (int32_t k = 1; k <= s.pure; ++k)
        for (int32_t c = 1; c <= last; ++c)
            system[c] += pure ? FIXED_COMPOSITION_PROPERTY(s.pure_species(k), c) * s.pure_factor(k) : s.pure_term(k, c);
    for (int32_t c = 1; c <= last; ++c) {
        if (holds_pending(SYSTEM_PROPERTY(c))) SYSTEM_PROPERTY(c) = system[c];
        if (!holds_pending(PROPERTY_CHANGE(c))) continue;
        switch (change_kind) {
            case Change::streams: {
                const double change = system[c] - change_incoming[c];
                const double g = c == 1 ? 1e7 : 1e9;
                PROPERTY_CHANGE(c) = std::fabs(change_incoming[c]) > g * std::fabs(change) ? 0.0 : change;
                break;
            }
            case Change::system: PROPERTY_CHANGE(c) = system[c]; break;
            case Change::phase:
                if (change_phase > NUM_SOLUTION_PHASES) {
                    const double v = FIXED_COMPOSITION_PROPERTY(PURE_PHASE_SPECIES(change_phase), c);
                    PROPERTY_CHANGE(c) = v * change_rt * change_amount;
                }
                for (int32_t k = 1; k <= s.phases; ++k)
                    if (s.phase(k) == change_phase) PROPERTY_CHANGE(c) = unscaled(k, c) * change_rt * change_amount;
                break;
            case Change::none: break;
        }
    }

    if (gibbs) complete_gibbs_energies();
    if (volumes_pending) complete_volumes();

    for (int32_t v = 1; v <= volume_count; ++v) {
        const int32_t p = volume_phase(v);
        if (!holds_pending(HEAT_CAPACITY_CV(p))) continue;
        double c = 0.0;
        if (p > NUM_SOLUTION_PHASES) c = FIXED_COMPOSITION_PROPERTY(PURE_PHASE_SPECIES(p), 1);
        for (int32_t k = 1; k <= s.phases; ++k)
            if (s.phase(k) == p) c = molar_cp(k);
        const double cv = volume_r1(v) * c - volume_tx(v);
        HEAT_CAPACITY_CV(p) = cv;
        GRUENEISEN_PARAMETER(p) = cv != 0.0 ? volume_x(v) / cv : 0.0;
    }
    finish_pending();
}

}  // namespace thermocore
