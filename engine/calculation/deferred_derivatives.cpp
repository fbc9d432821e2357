// Heat capacities of an equilibrium left until they are read: the state the
// trial equilibria start from, what the evaluation left out, and the
// completion that writes the values the full evaluation would have written.
#include "calculation/deferred_derivatives.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "engine_state.hpp"
#include "models/phase_properties.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

// A quiet NaN of its own: no arithmetic of the engine produces these bits.
constexpr uint64_t PENDING_BITS = 0x7ff8c0ffee0dd5a1ULL;

enum class Stage { idle, deferring, pending };
Stage stage = Stage::idle;
bool enabled = true;
bool allowed = false;

// The state the trial equilibria read: conditions, assemblage, the species'
// and phases' values the internal equilibrium starts from and works on.
struct TrialState {
    double temperature, pressure, rt, volume_condition, eval_temperature, eval_pressure;
    int32_t num_assemblage, num_pure, component_rows, first_solution_row, last_solution_row;
    int32_t fixed_potentials, first_free, minimiser_components, eval_count, eval_phase;
    int32_t species, phases, components, pairs;
    FArray1<int32_t, 1, MAX_SOLUTION_PHASES> assemblage;
    FArray1<int32_t, 1, 140> pure;
    FArray1<int32_t, 1, MAX_COMPONENTS> eval_first, eval_last, eval_list_phase, eval_derived;
    FArray1<double, 1, NSP> fraction, amount, activity, potential, standard_g;
    FArray2<double, 1, NSP, 1, MAX_COMPONENTS> stoichiometry;
    FArray1<double, 1, NPH> phase_amount, molality, total_molality, ionic_strength, osmotic;
    FArray1<int32_t, 1, NPH> calc_status;
    FArray1<double, 1, MAX_SOLUTION_PHASES> tc, beta, ionic_scale;
    FArray1<double, 1, MAX_QSOL_PAIRS> pair_result;
    FArray1<double, 1, MAX_COMPONENTS> component_amounts;
    FArray1<double, 1, 140> element_potential;
    // Site fractions: the trial equilibria put back those of every
    // sublattice phase from the fractions they start from; the results
    // evaluation leaves some from others.
    bool with_sites = false;
    FArray2<double, 1, MAX_CONSTITUENTS, 1, MAX_SUBLATTICES> site_fraction, site_weighted;

    void keep();
    void put_back() const;
};

template <class T, class A>
void copy_range(const A& from, A& to, int32_t first, int32_t n) {
    if (n >= 1) std::memcpy(to.ptr(first), from.ptr(first), static_cast<size_t>(n) * sizeof(T));
}

// Both directions with one list of items: into the kept copy, or back.
template <class S>
void transfer(S& kept, bool back) {
    auto scalar = [back](auto& live, auto& copy) {
        if (back) live = copy;
        else copy = live;
    };
    auto range = [back]<class A>(A& live, A& copy, int32_t first, int32_t n) {
        using T = std::remove_reference_t<decltype(*live.ptr(first))>;
        if (back) copy_range<T>(copy, live, first, n);
        else copy_range<T>(live, copy, first, n);
    };
    if (!back) {
        kept.species = std::clamp<int32_t>(NUM_SPECIES, 0, NSP);
        kept.phases = std::clamp<int32_t>(NUM_SOLUTION_PHASES + 1, 0, NPH);
        kept.components = std::clamp<int32_t>(NUM_ELEMENTS, 0, MAX_COMPONENTS);
        int32_t pairs = 0;
        for (int32_t p = 1; p <= std::min<int32_t>(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES); ++p)
            pairs = std::max(pairs, QSOL_PAIR_LAST(p));
        kept.pairs = std::clamp<int32_t>(pairs, 0, MAX_QSOL_PAIRS);
    }
    const int32_t ns = kept.species, np = kept.phases, ne = kept.components;
    const int32_t solutions = std::min<int32_t>(np, MAX_SOLUTION_PHASES);
    scalar(CURRENT_TEMPERATURE, kept.temperature);
    scalar(CURRENT_PRESSURE, kept.pressure);
    scalar(CURRENT_RT, kept.rt);
    scalar(VOLUME_CONDITION, kept.volume_condition);
    scalar(EVAL_TEMPERATURE, kept.eval_temperature);
    scalar(EVAL_PRESSURE, kept.eval_pressure);
    scalar(NUM_ASSEMBLAGE, kept.num_assemblage);
    scalar(NUM_PURE_ASSEMBLAGE, kept.num_pure);
    scalar(NUM_COMPONENT_ROWS, kept.component_rows);
    scalar(FIRST_SOLUTION_ROW, kept.first_solution_row);
    scalar(LAST_SOLUTION_ROW, kept.last_solution_row);
    scalar(NUM_FIXED_POTENTIALS, kept.fixed_potentials);
    scalar(FIRST_FREE_COMPONENT, kept.first_free);
    scalar(NUM_MINIMISER_COMPONENTS, kept.minimiser_components);
    scalar(EVAL_RANGE_COUNT, kept.eval_count);
    scalar(EVAL_PHASE, kept.eval_phase);
    range(ASSEMBLAGE_LIST, kept.assemblage, 1, MAX_SOLUTION_PHASES);
    range(PURE_ASSEMBLAGE_LIST, kept.pure, 1, 140);
    range(EVAL_RANGE_FIRST, kept.eval_first, 1, MAX_COMPONENTS);
    range(EVAL_RANGE_LAST, kept.eval_last, 1, MAX_COMPONENTS);
    range(EVAL_LIST_PHASE, kept.eval_list_phase, 1, MAX_COMPONENTS);
    range(EVAL_LIST_DERIVED_FIRST, kept.eval_derived, 1, MAX_COMPONENTS);
    range(MOLE_FRACTION, kept.fraction, 1, ns);
    range(SPECIES_AMOUNT, kept.amount, 1, ns);
    range(SPECIES_ACTIVITY, kept.activity, 1, ns);
    range(CHEMICAL_POTENTIAL, kept.potential, 1, ns);
    range(STANDARD_G, kept.standard_g, 1, ns);
    for (int32_t e = 1; e <= ne; ++e) {
        if (ns < 1) break;
        if (back) std::memcpy(MINIMISER_STOICHIOMETRY.ptr(1, e), kept.stoichiometry.ptr(1, e), ns * sizeof(double));
        else std::memcpy(kept.stoichiometry.ptr(1, e), MINIMISER_STOICHIOMETRY.ptr(1, e), ns * sizeof(double));
    }
    range(PHASE_AMOUNT, kept.phase_amount, 1, np);
    range(PHASE_CALC_STATUS, kept.calc_status, 1, np);
    range(MOLALITY_FACTOR, kept.molality, 1, np);
    range(TOTAL_MOLALITY, kept.total_molality, 1, np);
    range(IONIC_STRENGTH, kept.ionic_strength, 1, np);
    range(OSMOTIC_COEFFICIENT, kept.osmotic, 1, np);
    range(PHASE_TC, kept.tc, 1, solutions);
    range(PHASE_BETA, kept.beta, 1, solutions);
    range(IONIC_STOICHIOMETRY_SCALE, kept.ionic_scale, 1, solutions);
    range(PAIR_RESULT_FRACTION, kept.pair_result, 1, kept.pairs);
    range(COMPONENT_AMOUNTS, kept.component_amounts, 1, MAX_COMPONENTS);
    range(ELEMENT_POTENTIAL, kept.element_potential, 1, 140);
    if (!kept.with_sites) return;
    const int32_t rows = std::min<int32_t>(ns, MAX_CONSTITUENTS);
    for (int32_t l = 1; l <= MAX_SUBLATTICES && rows >= 1; ++l) {
        const size_t bytes = static_cast<size_t>(rows) * sizeof(double);
        if (back) {
            std::memcpy(SITE_FRACTION.ptr(1, l), kept.site_fraction.ptr(1, l), bytes);
            std::memcpy(SITE_WEIGHTED_FRACTION.ptr(1, l), kept.site_weighted.ptr(1, l), bytes);
        } else {
            std::memcpy(kept.site_fraction.ptr(1, l), SITE_FRACTION.ptr(1, l), bytes);
            std::memcpy(kept.site_weighted.ptr(1, l), SITE_WEIGHTED_FRACTION.ptr(1, l), bytes);
        }
    }
}

void TrialState::keep() { transfer(*this, false); }
void TrialState::put_back() const { transfer(const_cast<TrialState&>(*this), true); }

// The start of the trial equilibria, and the state around a completion.
TrialState start;
TrialState around;
bool start_kept = false;
double start_temperature = 0.0;
// The conditions as the evaluation left them.
double end_temperature = 0.0, end_pressure = 0.0;

// Solution phases present, in the order of the system sums, with RT n.
int32_t phase_count = 0;
FArray1<int32_t, 1, MAX_SOLUTION_PHASES> phase_list;
FArray1<double, 1, MAX_SOLUTION_PHASES> phase_factor;
FArray1<double, 1, MAX_SOLUTION_PHASES> phase_scale;
FArray1<int32_t, 1, MAX_SOLUTION_PHASES> phase_scaled;
FArray1<double, 1, MAX_SOLUTION_PHASES> unscaled_cp;
FArray1<double, 1, MAX_SOLUTION_PHASES> molar_cp;
FArray1<double, 1, NSP> summed_fraction;
// Cp terms of the stoichiometric species in the system sum, in order.
int32_t pure_count = 0;
FArray1<double, 1, NSP> pure_term;

enum class Change { none, streams, system, phase };
Change change_kind = Change::none;
double change_incoming = 0.0, change_rt = 0.0, change_amount = 0.0;
int32_t change_phase = 0;

int32_t volume_count = 0;
FArray1<int32_t, 1, MAX_SOLUTION_PHASES> volume_phase;
FArray1<double, 1, MAX_SOLUTION_PHASES> volume_r1, volume_tx, volume_x;

bool holds_pending(double v) { return std::bit_cast<uint64_t>(v) == PENDING_BITS; }

void clear_records() {
    start_kept = false;
    phase_count = 0;
    pure_count = 0;
    change_kind = Change::none;
    volume_count = 0;
}

void finish_pending() {
    stage = Stage::idle;
    DERIVATIVES_PENDING = 0;
    clear_records();
}

// Pending Cp of an earlier equilibrium that the coming system sums do not
// write again (a phase present then, neither present nor considered now).
bool leaves_pending_phase() {
    for (int32_t k = 1; k <= phase_count; ++k) {
        const int32_t p = phase_list(k);
        if (!holds_pending(PHASE_PROPERTY(p, 1))) continue;
        const bool rewritten = NUM_SOLUTION_CONSTITUENTS >= 1 && (PHASE_AMOUNT(p) > 0.0 || PHASE_CALC_STATUS(p) > 0);
        if (!rewritten) return true;
    }
    return false;
}

}  // namespace

double PENDING_VALUE() { return std::bit_cast<double>(PENDING_BITS); }
bool IS_PENDING_VALUE(double value) { return holds_pending(value); }

void ALLOW_DERIVATIVE_DEFERRAL(bool allow) { allowed = allow; }

void ENABLE_DERIVATIVE_DEFERRAL(bool enable) {
    if (!enable && DERIVATIVES_PENDING) COMPLETE_PENDING_DERIVATIVES();
    enabled = enable;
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
    const bool defer = enabled && allowed && TARGET_VARIABLE == TARGET_VARIABLE_NONE && TARGET_KIND != TARGET_KIND_MAP;
    allowed = false;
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

bool DEFERRING_DERIVATIVES() { return stage == Stage::deferring; }

void KEEP_REACTING_START(double T0, double /*P0*/, double /*rt*/) {
    start.keep();
    start_temperature = T0;
    start_kept = true;
}

void NOTE_PENDING_PHASE(int32_t p, double s) {
    if (phase_count >= MAX_SOLUTION_PHASES) return;
    ++phase_count;
    phase_list(phase_count) = p;
    phase_factor(phase_count) = s;
    phase_scaled(phase_count) = 0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) summed_fraction(i) = MOLE_FRACTION(i);
}

void NOTE_PENDING_PURE_TERM(double term) {
    if (pure_count < NSP) pure_term(++pure_count) = term;
}

void NOTE_PENDING_SCALE(int32_t p, double f) {
    for (int32_t k = 1; k <= phase_count; ++k) {
        if (phase_list(k) != p) continue;
        phase_scaled(k) = 1;
        phase_scale(k) = f;
    }
}

void NOTE_PENDING_STREAM_CHANGE(double incoming) {
    change_kind = Change::streams;
    change_incoming = incoming;
}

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

void COMPLETE_PENDING_DERIVATIVES() {
    if (stage != Stage::pending) return;
    // The trial equilibria from the state they would have started from; then
    // the standard-state tables as the evaluation left them, and everything
    // else as it is now.
    if (start_kept) {
        around.with_sites = true;
        around.keep();
        start.put_back();
        COMPLETE_REACTING_HEAT_CAPACITIES(start_temperature);
        CURRENT_TEMPERATURE = end_temperature;
        CURRENT_PRESSURE = end_pressure;
        if (NUM_SPECIES >= 1) EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
        around.put_back();
    }

    // The sums in the order of the evaluation.
    double system_cp = 0.0;
    for (int32_t k = 1; k <= phase_count; ++k) {
        const int32_t p = phase_list(k);
        double sum = 0.0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            sum += summed_fraction(i) * REACTING_HEAT_CAPACITY(i);
        unscaled_cp(k) = sum;
        system_cp += sum * phase_factor(k);
        molar_cp(k) = phase_scaled(k) ? sum * phase_scale(k) : sum;
        if (holds_pending(PHASE_PROPERTY(p, 1))) PHASE_PROPERTY(p, 1) = molar_cp(k);
    }
    for (int32_t k = 1; k <= pure_count; ++k) system_cp += pure_term(k);
    if (holds_pending(SYSTEM_PROPERTY(1))) SYSTEM_PROPERTY(1) = system_cp;

    if (holds_pending(PROPERTY_CHANGE(1))) {
        switch (change_kind) {
            case Change::streams: {
                const double change = system_cp - change_incoming;
                PROPERTY_CHANGE(1) = std::fabs(change_incoming) > 1e7 * std::fabs(change) ? 0.0 : change;
                break;
            }
            case Change::system: PROPERTY_CHANGE(1) = system_cp; break;
            case Change::phase:
                for (int32_t k = 1; k <= phase_count; ++k)
                    if (phase_list(k) == change_phase) PROPERTY_CHANGE(1) = unscaled_cp(k) * change_rt * change_amount;
                break;
            case Change::none: break;
        }
    }

    for (int32_t v = 1; v <= volume_count; ++v) {
        const int32_t p = volume_phase(v);
        if (!holds_pending(HEAT_CAPACITY_CV(p))) continue;
        double c = 0.0;
        for (int32_t k = 1; k <= phase_count; ++k)
            if (phase_list(k) == p) c = molar_cp(k);
        const double cv = volume_r1(v) * c - volume_tx(v);
        HEAT_CAPACITY_CV(p) = cv;
        GRUENEISEN_PARAMETER(p) = cv != 0.0 ? volume_x(v) / cv : 0.0;
    }
    finish_pending();
}

}  // namespace thermocore
