// Reacting heat capacities left out of a property evaluation: the state the
// trial equilibria of the assemblage start from, kept until they run, and
// what the system sums leave out meanwhile.
#include "models/deferred_heat_capacity.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#include "models/phase_properties.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

// A quiet NaN of its own: no arithmetic of the engine produces these bits.
constexpr uint64_t PENDING_BITS = 0x7ff8c0ffee0dd5a1ULL;

// The state the trial equilibria read: conditions, assemblage, the species'
// and phases' values the internal equilibrium starts from and works on.
struct TrialState {
    double temperature, pressure, rt, volume_condition, eval_temperature, eval_pressure;
    int32_t num_assemblage, num_pure, component_rows, first_solution_row, last_solution_row;
    int32_t fixed_potentials, first_free, minimiser_components, eval_count, eval_phase;
    int32_t species, phases, components, pairs, amounts;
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
        // Component amounts are written up to the elements or the minimiser's
        // components, whichever is more; the entries behind stay as they are.
        kept.amounts = std::clamp<int32_t>(std::max(NUM_ELEMENTS, NUM_MINIMISER_COMPONENTS), 0, MAX_COMPONENTS);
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
    // The assemblage list holds solution phases, each once: nothing lies
    // behind the number of them.
    range(ASSEMBLAGE_LIST, kept.assemblage, 1, solutions);
    // Each entry of the stoichiometric list is another species.
    range(PURE_ASSEMBLAGE_LIST, kept.pure, 1, std::min<int32_t>(ns, 140));
    // The evaluation list is read up to its count; every longer list is
    // written before it is read.
    const int32_t entries = std::clamp<int32_t>(kept.eval_count, 0, MAX_COMPONENTS);
    range(EVAL_RANGE_FIRST, kept.eval_first, 1, entries);
    range(EVAL_RANGE_LAST, kept.eval_last, 1, entries);
    range(EVAL_LIST_PHASE, kept.eval_list_phase, 1, entries);
    range(EVAL_LIST_DERIVED_FIRST, kept.eval_derived, 1, entries);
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
    range(COMPONENT_AMOUNTS, kept.component_amounts, 1, kept.amounts);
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

// The start of the trial equilibria, and the state around their late run.
TrialState start;
TrialState around;
bool start_kept = false;
double start_temperature = 0.0;

PendingSums sums;

}  // namespace

double PENDING_VALUE() { return std::bit_cast<double>(PENDING_BITS); }
bool IS_PENDING_VALUE(double value) { return std::bit_cast<uint64_t>(value) == PENDING_BITS; }

void KEEP_REACTING_START(double T0) {
    start.keep();
    start_temperature = T0;
    start_kept = true;
}

void RUN_KEPT_REACTING_TRIALS(double T, double P) {
    if (!start_kept) return;
    // The trial equilibria from the state they would have started from; then
    // the standard-state tables at (T, P), and everything else as it is now.
    RUN_KEEPING_STATE(T, P, [] {
        start.put_back();
        COMPLETE_REACTING_HEAT_CAPACITIES(start_temperature);
        COMPLETE_ASSEMBLAGE_VOLUMES();
        COMPLETE_PURE_PROPERTIES();
    });
}

void RUN_KEPT_REFERENCE(double T, double P) {
    if (!start_kept || !REFERENCE_WAITING()) return;
    // The internal equilibrium of the reference from the kept start; the
    // state it leaves is the start of the trials.
    RUN_KEEPING_STATE(T, P, [] {
        start.put_back();
        COMPLETE_DEFERRED_REFERENCE(start_temperature);
        start.keep();
    });
}

void RUN_KEEPING_STATE(double T, double P, void (*work)()) {
    around.with_sites = true;
    around.keep();
    work();
    CURRENT_TEMPERATURE = T;
    CURRENT_PRESSURE = P;
    if (NUM_SPECIES >= 1) EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    around.put_back();
}

void CLEAR_PENDING_SUMS() {
    start_kept = false;
    FORGET_FIXED_PROPERTIES();
    sums.phases = 0;
    sums.pure = 0;
}

const PendingSums& PENDING_SUMS() { return sums; }

void NOTE_PENDING_PHASE(int32_t p, double s) {
    if (sums.phases >= MAX_SOLUTION_PHASES) return;
    ++sums.phases;
    sums.phase(sums.phases) = p;
    sums.factor(sums.phases) = s;
    sums.volume(sums.phases) = PHASE_PROPERTY(p, 5);
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        sums.fraction(i) = MOLE_FRACTION(i);
        sums.species_volume(i) = SPECIES_PROPERTY(i, 5);
    }
}

void NOTE_PENDING_PURE_TERMS(int32_t i, double factor, double cp, double h, double s, double v) {
    if (sums.pure >= NSP) return;
    ++sums.pure;
    sums.pure_species(sums.pure) = i;
    sums.pure_factor(sums.pure) = factor;
    sums.pure_term(sums.pure, 1) = cp;
    sums.pure_term(sums.pure, 2) = h;
    sums.pure_term(sums.pure, 3) = s;
    sums.pure_volume(sums.pure) = v;
    sums.pure_g(sums.pure) = SPECIES_PROPERTY(i, 4) * factor;
}

}  // namespace thermocore
