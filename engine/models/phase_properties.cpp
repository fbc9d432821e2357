// Property evaluation of phase constituents by finite differences of their
// chemical potentials: Cp, H, S, G from four trial temperatures around the
// current one, V from two trial pressures. Nothing is allocated and nothing
// is reported.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "models/phase_properties.hpp"

#include "frame/elimination.hpp"
#include "models/deferred_heat_capacity.hpp"
#include "models/models.hpp"
#include "models/phase_evaluation.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

// Potentials at the lower trial pressure, kept until the upper one is known.
FArray1<double, 1, NSP> low_pressure_potential;
// The potentials of the reference evaluation, and the heat capacities / R of
// the constituents along the re-equilibrated trial states.
FArray1<double, 1, NSP> reference_potential;
FArray1<double, 1, NSP> reacting_cp;
// The potentials at the stored composition at the four trial temperatures.
FArray1<double, 1, NSP> trial_start[4];
bool reacting_deferral = false;
// Whether the internal equilibrium of the assemblage's reference may wait
// with them.
bool reference_deferral = false;
// Whether the deferred evaluation also left out the partial Cp, H and S at
// fixed composition of the assemblage (their trials are those the reacting
// ones start from), and those values once completed (columns 1 to 3).
bool fixed_deferred = false;
FArray2<double, 1, NSP, 1, 4> fixed_property;
// Likewise for the stoichiometric species evaluated together at level 0:
// whether their temperature trials may wait, whether they did, and the
// temperature of their reference.
bool pure_deferral = false;
bool pure_deferred = false;
double pure_temperature = 0.0;
// Whether the pressure trials of the assemblage's solution phases may wait
// with their fixed-composition properties, whether they did, the state
// point and the count of standard-state evaluations before their reference,
// which entries took the gas phase's kept standard parts (and those parts),
// and the constituent volumes once completed.
bool volume_deferral = false;
bool volumes_deferred = false;
double volume_temperature = 0.0, volume_pressure = 0.0;
FArray1<int32_t, 1, MAX_COMPONENTS> entry_kept_gas;
FArray1<double, 1, NSP> deferred_gas_part;
FArray1<double, 1, NSP> deferred_volume;
// The reference of the deferred evaluation: 0 when it ran in full, 1 when
// the internal equilibrium of the assemblage waits (the partial Gibbs
// energies are then left out, the trials' start kept without it), 2 once it
// has run; and the potentials it gave.
int32_t reference_stage = 0;
FArray1<double, 1, NSP> deferred_reference;

bool solution_phase(int32_t p) { return p >= 1 && p <= NUM_SOLUTION_PHASES && p <= MAX_SOLUTION_PHASES; }

bool code_is(int32_t p, std::string_view code) { return solution_phase(p) && MODEL_CODE(p).view() == code; }

bool code_begins(int32_t p, std::string_view head) {
    return solution_phase(p) && MODEL_CODE(p).view().substr(0, head.size()) == head;
}

// First species of an entry whose volume comes from pressure differences:
// behind the real-gas species of an IDBS phase, else the entry's first.
int32_t derived_first(int32_t p, int32_t first) {
    if (code_is(p, " IDBS ") && first <= PHASE_LAST_BASIC(p)) return PHASE_LAST_BASIC(p) + 1;
    return first;
}

void set_entry(int32_t k, int32_t first, int32_t last, int32_t p) {
    EVAL_RANGE_FIRST(k) = first;
    EVAL_RANGE_LAST(k) = last;
    EVAL_LIST_PHASE(k) = p;
    EVAL_LIST_DERIVED_FIRST(k) = derived_first(p, first);
}

}  // namespace

double REACTING_HEAT_CAPACITY(int32_t species) { return reacting_cp(species); }

bool FIXED_PROPERTIES_DEFERRED() { return fixed_deferred; }

void DEFER_PURE_TEMPERATURE_TRIALS(bool defer) { pure_deferral = defer; }

bool PURE_PROPERTIES_DEFERRED() { return pure_deferred; }

double FIXED_COMPOSITION_PROPERTY(int32_t species, int32_t column) { return fixed_property(species, column); }

void DEFER_REACTING_HEAT_CAPACITIES(bool defer) { reacting_deferral = defer; }

void DEFER_ASSEMBLAGE_REFERENCE(bool defer) { reference_deferral = defer; }

void DEFER_ASSEMBLAGE_VOLUMES(bool defer) { volume_deferral = defer; }

bool ASSEMBLAGE_VOLUMES_DEFERRED() { return volumes_deferred; }

double DEFERRED_VOLUME(int32_t species) { return deferred_volume(species); }

bool REFERENCE_DEFERRED() { return reference_stage != 0; }

bool REFERENCE_WAITING() { return reference_stage == 1; }

double DEFERRED_REFERENCE_POTENTIAL(int32_t species) { return deferred_reference(species); }

double PRESSURE_STEP(double pressure) {
    if (pressure < 20.0) return 0.5 * pressure;
    if (pressure < 1000.0) return 10.0;
    return 0.01 * pressure;
}

namespace {
void phase_properties(int32_t mode, int32_t first, int32_t last, int32_t level, bool again);
}  // namespace

void EVALUATE_PHASE_PROPERTIES(int32_t mode, int32_t first, int32_t last, int32_t level) {
    phase_properties(mode, first, last, level, false);
}

void EVALUATE_PHASE_PROPERTIES_AGAIN(int32_t mode, int32_t first, int32_t last, int32_t level) {
    phase_properties(mode, first, last, level, true);
}

namespace {

// The evaluation list of the assemblage: its solution phases, then its
// stoichiometric species; returns the number of solution-phase entries.
int32_t list_assemblage() {
    const int32_t n = std::min<int32_t>(NUM_ASSEMBLAGE, MAX_COMPONENTS);
    const int32_t count = std::min<int32_t>(NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE, MAX_COMPONENTS);
    EVAL_RANGE_COUNT = count;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        set_entry(k, PHASE_FIRST(p), PHASE_END(p), p);
    }
    for (int32_t k = n + 1; k <= count; ++k) {
        const int32_t s = PURE_ASSEMBLAGE_LIST(k - NUM_ASSEMBLAGE);
        set_entry(k, s, s, SPECIES_PHASE(s));
    }
    return n;
}

template <class F>
void for_each_listed_species(int32_t n, F f) {
    for (int32_t k = 1; k <= n; ++k)
        for (int32_t i = EVAL_RANGE_FIRST(k); i <= EVAL_RANGE_LAST(k); ++i) f(i);
}

// Cp/RT0 = -(2 g' + T0 g''), H/RT0 = -T0 g' (columns 1 and 2 of out, column
// 4 the reference g) of the n listed entries from the reference potentials in
// CHEMICAL_POTENTIAL and those at T0 -/+ 0.1 K and T0 -/+ 0.2 K that trial(t)
// leaves there.
template <class Each, class Trial, class Out>
void temperature_derivatives(Each for_each_species, double T0, Trial trial, Out out) {
    for_each_species([T0, &out](int32_t i) {
        const double g = CHEMICAL_POTENTIAL(i);
        out(i, 1) = 50.0 * T0 * g;
        out(i, 2) = g;
        out(i, 4) = g;
    });
    int32_t t = 0;
    for (const double d : {-0.2, 0.2}) {
        const double a = -(T0 + 0.5 * d) / d;
        const double b = (T0 + 0.5 * d) / (T0 * d);
        CURRENT_TEMPERATURE = T0 + 0.5 * d;
        trial(t++);
        for_each_species([a, b, &out](int32_t i) {
            out(i, 1) += b * CHEMICAL_POTENTIAL(i);
            out(i, 2) += a * CHEMICAL_POTENTIAL(i);
        });
        CURRENT_TEMPERATURE = T0 + d;
        trial(t++);
        for_each_species([a, b, d, &out](int32_t i) { out(i, 1) += (a / d - b) * CHEMICAL_POTENTIAL(i); });
    }
}

// The reacting heat capacities / RT of the n listed solution phases'
// constituents: column 1 of temperature_derivatives, along the trial states
// that trial(t) evaluates into CHEMICAL_POTENTIAL.
template <class Trial>
void reacting_derivatives(int32_t n, double T0, Trial trial) {
    static double unused;
    temperature_derivatives([n](auto f) { for_each_listed_species(n, f); }, T0, trial,
                            [](int32_t i, int32_t c) -> double& { return c == 1 ? reacting_cp(i) : unused; });
}

// The trial states of the assemblage, re-equilibrated (kind 3, order 3);
// they leave the potentials at the stored composition in trial_start.
void assemblage_reacting_derivatives(int32_t n, double T0, bool (&started)[4]) {
    reacting_derivatives(n, T0, [&started](int32_t t) { started[t] = EQUILIBRATE_PHASES_AGAIN(trial_start[t]); });
}

void round_reacting_cp(int32_t n) {
    for_each_listed_species(n, [](int32_t i) {
        if (std::fabs(reacting_cp(i)) < 1e-6) reacting_cp(i) = 0.0;
    });
}

// Cp and H below 1e-6 count as 0; S/R = (H/RT0 - g)/T0.
template <class Out>
void finish_temperature_derivatives(int32_t i, double T0, Out out) {
    if (std::fabs(out(i, 1)) < 1e-6) out(i, 1) = 0.0;
    if (std::fabs(out(i, 2)) < 1e-6) out(i, 2) = 0.0;
    out(i, 3) = (out(i, 2) - out(i, 4)) / T0;
}

auto species_property_out = [](int32_t i, int32_t c) -> double& { return SPECIES_PROPERTY(i, c); };
auto fixed_property_out = [](int32_t i, int32_t c) -> double& { return fixed_property(i, c); };

// Whether the partial Cp, H and S at fixed composition of the n listed
// solution phases may wait with their reacting heat capacities: each phase
// is present and its results are reported as evaluated or, for a phase
// reported per site (not an ordered one), with its constituents' values
// divided by its site sum and its molar values rescaled, which the
// completion applies in turn (EVALUATE_SOLUTION_RESULTS). Other
// re-expressions read the values themselves.
bool fixed_properties_may_wait(int32_t n) {
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t p = EVAL_LIST_PHASE(k);
        if (!solution_phase(p) || !(PHASE_AMOUNT(p) > 0.0)) return false;
        if (EVAL_RANGE_FIRST(k) != PHASE_FIRST(p) || EVAL_RANGE_LAST(k) != PHASE_END(p)) return false;
        if ((PHASE_FLAGS(p, 1) == PHASE_SITE_SCALED && code_begins(p, " SUBO")) || code_is(p, " SUBS ") ||
            code_is(p, " SUBI ") || (PHASE_FLAGS(p, 3) & 1) != 0 || code_begins(p, " QU"))
            return false;
    }
    return true;
}

// Whether the internal equilibrium of the reference evaluation may wait as
// well: its only results are the partial Gibbs energies at the equilibrium
// (and the start of the trials), so everything of the n listed phases must
// wait with it, volumes included, and no model may keep state between
// evaluations that a later run would start from otherwise.
bool reference_may_wait(int32_t n) {
    if (!volume_deferral || VOLUME_CONDITION != 0.0 || !fixed_properties_may_wait(n)) return false;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t p = EVAL_LIST_PHASE(k);
        if (code_begins(p, " SUBI") || code_begins(p, " SUBO") || code_begins(p, " US")) return false;
    }
    return true;
}

// Whether the standard state of stoichiometric species first..last is the
// same at every pressure: no pressure columns among the Gibbs-energy terms,
// no volume data, and no gas, aqueous, electron or model-parameter term.
bool pressure_free(int32_t first, int32_t last) {
    if (first < 1 || first < FIRST_PURE_SPECIES || last < first || last > NUM_SPECIES || last > NSP) return false;
    const int32_t terms = std::clamp<int32_t>(GIBBS_TERM_COUNT, 0, MAX_TERM_LIST);
    for (int32_t j = 1; j <= terms; ++j)
        if (GIBBS_TERM_LIST(j) == 7 || GIBBS_TERM_LIST(j) == 8) return false;
    for (int32_t i = first; i <= last; ++i) {
        const int32_t p = SPECIES_PHASE(i);
        if (p <= 1 || p <= NUM_SOLUTION_PHASES || p > NPH || i == ELECTRON_SPECIES) return false;
        const FChar<6>& code = MODEL_CODE(p);
        if (code == " IDSR " || code == " IDBS " || code == " PICZ " || code == " PIMZ " || code.begins_with(" HT"))
            return false;
        if (VOLUME_TERM_COUNT(i) > 1 && MOLAR_VOLUME(i) != 0.0) return false;
    }
    return true;
}

// Standard parts of the gas constituents kept by the reference evaluation
// for the pressure trials (gas_trials_from_kept_parts).
FArray1<double, 1, NSP> gas_part;

// Whether the pressure trials of the gas phase (entry 1, the whole phase)
// may take the standard parts its reference evaluation kept (after the
// evaluation count `since`, at T0) instead of evaluating the phase at both
// pressures: a plain ideal mixture, no volume condition, and constituents
// whose standard state depends on the pressure through ln P alone (no
// pressure columns in the term list, no molar-volume data, no electron, no
// activity term). The trial evaluation then sets each STANDARD_G to its part
// plus ln P and forms the potentials from them and the fractions (the
// fractions' logarithms, ideal_mixture_potentials) and changes nothing else
// that is read before the next standard-state evaluation sets it again; the
// trials from the kept parts give the same values. Keeps the parts in
// gas_part.
bool gas_trials_from_kept_parts(int32_t from, int32_t to, double T0, uint64_t since) {
    const int32_t first = PHASE_FIRST(1), last = PHASE_LAST(1);
    if (!solution_phase(1) || !plain_ideal_mixture(1) || VOLUME_CONDITION != 0.0) return false;
    if (first < 1 || last < first || last > NSP || PHASE_END(1) != last || first >= FIRST_PURE_SPECIES) return false;
    if (EVAL_RANGE_FIRST(1) != first || EVAL_RANGE_LAST(1) != last || from != first || to != last) return false;
    const int32_t terms = std::clamp<int32_t>(GIBBS_TERM_COUNT, 0, MAX_TERM_LIST);
    for (int32_t j = 1; j <= terms; ++j)
        if (GIBBS_TERM_LIST(j) == 7 || GIBBS_TERM_LIST(j) == 8) return false;
    const int32_t na = std::min<int32_t>(ACTIVITY_TERM_COUNT, MAX_CONSTITUENTS);
    for (int32_t k = 1; k <= na; ++k)
        if (ACTIVITY_TERM_SPECIES(k) >= first && ACTIVITY_TERM_SPECIES(k) <= last) return false;
    if (ELECTRON_SPECIES >= first && ELECTRON_SPECIES <= last) return false;
    for (int32_t i = first; i <= last; ++i) {
        if (VOLUME_TERM_COUNT(i) > 1 && MOLAR_VOLUME(i) != 0.0) return false;
        if (!KEPT_GAS_STANDARD_PART(i, since, T0, gas_part(i))) return false;
    }
    return true;
}

// Whether the evaluation of solution phase p at level 2 (standard state of
// its constituents, model parameters, potentials) is the same at every
// pressure: no pressure columns in the Gibbs-energy or excess term lists, no
// molar-volume data, no electron, no excess term with a pressure part, and a
// model that reads no pressure (ideal mixtures beside the gas, Redlich-Kister
// and Kohler-Toop mixtures, compound-energy sublattice phases, magnetic or
// not). Its two pressure trials then give the same potentials: the second is
// not run, and the difference of the potentials is the same 0 (or NaN).
bool same_at_every_pressure(int32_t p) {
    if (p <= 1 || !solution_phase(p) || VOLUME_CONDITION != 0.0) return false;
    const std::string_view code = MODEL_CODE(p).view();
    const std::string_view head = code.substr(0, 5);
    if (head != " IDMX" && head != " RKMP" && head != " QKTO" && head != " SUBL") return false;
    if (code.substr(5) != " " && code.substr(5) != "M") return false;
    if ((PHASE_FLAGS(p, 3) & 1) != 0) return false;
    const int32_t first = PHASE_FIRST(p), end = PHASE_END(p);
    if (first < 1 || end < first || end > NSP || first >= FIRST_PURE_SPECIES) return false;
    const int32_t terms = std::clamp<int32_t>(GIBBS_TERM_COUNT, 0, MAX_TERM_LIST);
    for (int32_t j = 1; j <= terms; ++j)
        if (GIBBS_TERM_LIST(j) == 7 || GIBBS_TERM_LIST(j) == 8) return false;
    const int32_t excess_terms = std::clamp<int32_t>(EXCESS_COEFF_COUNT, 0, MAX_TERM_LIST);
    for (int32_t j = 1; j <= excess_terms; ++j)
        if (EXCESS_COEFF_LIST(j) == 7 || EXCESS_COEFF_LIST(j) == 8) return false;
    const int32_t last_term = std::min<int32_t>(EXCESS_LAST(p), MAX_EXCESS_TERMS);
    for (int32_t r = std::max<int32_t>(EXCESS_FIRST(p), 1); r <= last_term; ++r)
        if (EXCESS_TERM_CODE(r) > 100) return false;
    if (ELECTRON_SPECIES >= first && ELECTRON_SPECIES <= end) return false;
    for (int32_t i = first; i <= end; ++i)
        if (VOLUME_TERM_COUNT(i) > 1 && MOLAR_VOLUME(i) != 0.0) return false;
    return true;
}

// The gas phase's potentials at pressure P from the kept standard parts, as
// its trial evaluation at P forms them.
void gas_potentials_at(double P, const FArray1<double, 1, NSP>& parts) {
    const double lnP = PRESSURE_LOG(P);
    for (int32_t i = PHASE_FIRST(1); i <= PHASE_LAST(1); ++i) {
        STANDARD_G(i) = parts(i);
        STANDARD_G(i) += lnP;
    }
    COMPUTE_PHASE_POTENTIALS(1, 2);
}

// How pressure_trials treats the trials of the assemblage's entries: runs
// them, leaves them for later, or runs those left for later.
enum class Trials { run, defer, complete };

// The pressure derivative of the n listed entries, one entry at a time in
// entry 1. The trial pressures keep the composition: a constituent's volume
// is the derivative at fixed amounts (RT/P for an ideal gas). Letting the
// phase re-equilibrate would give every constituent the sum of its
// components' shares instead; the phase's own volume is the same either way,
// as the composition is at its minimum. Deferred, the evaluation list is
// left as the trials would leave it and the volumes are marked; completed,
// they go to deferred_volume and the gas phase takes the parts kept then.
void pressure_trials(int32_t n, int32_t pressure_level, bool at_reference, double T0, double P0,
                     uint64_t before_reference, Trials how) {
    if (how == Trials::defer) {
        volumes_deferred = true;
        volume_temperature = T0;
        volume_pressure = P0;
    }
    EVAL_RANGE_COUNT = 1;
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t p = EVAL_LIST_PHASE(k);
        const bool idbs = code_is(p, " IDBS ");
        if (idbs && EVAL_RANGE_LAST(k) <= PHASE_LAST_BASIC(p)) continue;
        if (k > 1) set_entry(1, EVAL_RANGE_FIRST(k), EVAL_RANGE_LAST(k), p);
        EVAL_PHASE = p;
        const int32_t from = EVAL_LIST_DERIVED_FIRST(1);
        const int32_t to = EVAL_RANGE_LAST(1);
        const double dp = (idbs || p == 1) ? 0.001 * P0 : PRESSURE_STEP(P0);
        if (at_reference && pressure_level == 0 && pressure_free(from, to)) {
            // Both trials would give the reference potentials again.
            for (int32_t i = from; i <= to; ++i) {
                const double g = CHEMICAL_POTENTIAL(i);
                double delta = g - g;
                if (std::fabs(g) > 1e13 * std::fabs(delta)) delta = 0.0;
                CHEMICAL_POTENTIAL(i) = delta;
                SPECIES_PROPERTY(i, 5) = delta * 0.01 / (2.0 * dp);
            }
            continue;
        }
        bool kept_gas = false;
        if (how == Trials::complete) {
            kept_gas = entry_kept_gas(k) != 0;
        } else {
            kept_gas = p == 1 && pressure_level == 2 && gas_trials_from_kept_parts(from, to, T0, before_reference);
        }
        if (how == Trials::defer) {
            // The parts are those of this reference evaluation: kept with
            // the entry, as later evaluations replace them.
            entry_kept_gas(k) = kept_gas ? 1 : 0;
            if (kept_gas)
                for (int32_t i = from; i <= to; ++i) deferred_gas_part(i) = gas_part(i);
            for (int32_t i = from; i <= to; ++i) SPECIES_PROPERTY(i, 5) = PENDING_VALUE();
            continue;
        }
        const FArray1<double, 1, NSP>& parts = how == Trials::complete ? deferred_gas_part : gas_part;
        auto trial = [&](double P) {
            if (kept_gas) {
                gas_potentials_at(P, parts);
                return;
            }
            CURRENT_PRESSURE = P;
            EVALUATE_PHASES_AGAIN(2, pressure_level);
        };
        trial(P0 - dp);
        for (int32_t i = from; i <= to; ++i) low_pressure_potential(i) = CHEMICAL_POTENTIAL(i);
        // A phase the same at every pressure keeps the potentials of the
        // first trial.
        if (kept_gas || pressure_level != 2 || !same_at_every_pressure(p)) trial(P0 + dp);
        for (int32_t i = from; i <= to; ++i) {
            const double low = low_pressure_potential(i);
            double delta = CHEMICAL_POTENTIAL(i) - low;
            if (std::fabs(low) > 1e13 * std::fabs(delta)) delta = 0.0;
            CHEMICAL_POTENTIAL(i) = delta;
            // 0.01 turns J/bar into dm3.
            const double v = delta * 0.01 / (2.0 * dp);
            if (how == Trials::complete) deferred_volume(i) = v;
            else SPECIES_PROPERTY(i, 5) = v;
        }
        CURRENT_PRESSURE = P0;
    }
}

void phase_properties(int32_t mode, int32_t first, int32_t last, int32_t level, bool again) {
    // 1. The evaluation list; n entries get properties (solution phases only
    //    in mode 3, whose stoichiometric entries are only evaluated).
    int32_t n = 1;
    if (mode < 3) {
        EVAL_RANGE_COUNT = 1;
        set_entry(1, first, last, first >= 1 && first <= NSP ? SPECIES_PHASE(first) : 0);
    } else {
        if (NUM_ASSEMBLAGE == 0) return;
        n = list_assemblage();
    }
    EVAL_PHASE = EVAL_LIST_PHASE(1);
    auto for_each_species = [n](auto f) { for_each_listed_species(n, f); };

    // 2. Reference evaluation. The trial evaluations after it change nothing
    //    of the phases they do not evaluate. It keeps the standard parts of
    //    the gas constituents for the pressure trials.
    //    After TQCE and TQCEN the internal equilibrium of the assemblage may
    //    wait (reference_may_wait): the potentials at the stored composition
    //    then stand in for it until it runs (COMPLETE_DEFERRED_REFERENCE).
    const bool reference_waits =
        mode == 3 && level == 3 && reacting_deferral && reference_deferral && !again && reference_may_wait(n);
    const uint64_t before_reference = STANDARD_STATE_EVALUATIONS();
    if (mode != 2) KEEP_GAS_STANDARD_PARTS(true);
    if (again) EVALUATE_PHASES_AGAIN(mode, -level);
    else EVALUATE_PHASES(mode, reference_waits ? -4 : -level);
    KEEP_GAS_STANDARD_PARTS(false);
    const double T0 = CURRENT_TEMPERATURE;
    const double P0 = CURRENT_PRESSURE;

    // 3. Volume start values: the real-gas volumes of an IDBS phase, else 0.
    if (mode != 2) {
        for (int32_t k = 1; k <= n; ++k) {
            const int32_t p = EVAL_LIST_PHASE(k);
            if (code_is(p, " IDBS ")) {
                for (int32_t i = EVAL_RANGE_FIRST(k); i < EVAL_LIST_DERIVED_FIRST(k); ++i)
                    SPECIES_PROPERTY(i, 5) = GAS_SPECIES_VOLUME_TERM(i);
            } else {
                for (int32_t i = EVAL_RANGE_FIRST(k); i <= EVAL_RANGE_LAST(k); ++i) SPECIES_PROPERTY(i, 5) = 0.0;
            }
        }
    }

    // Whether the potentials and standard states of the list are still
    // those of the reference evaluation when the pressure trials start, and
    // whether the assemblage's pressure trials wait.
    bool at_reference = mode == 1;
    bool volumes_wait = false;
    if (mode != 1) {
        // 4. Temperature derivatives from T0 -/+ 0.1 K and T0 -/+ 0.2 K:
        //    Cp/RT0 = -(2 g' + T0 g''), H/RT0 = -T0 g', S/RT0 = (H/RT0 - g)/T0.
        //    The constituents' partial properties keep the composition. With
        //    level 3 the assemblage is also re-equilibrated at each trial
        //    temperature, for the heat capacity of the phases that includes
        //    their reactions (H and S are the same either way: the
        //    composition is at its minimum).
        const double rt = CURRENT_RT;
        // The re-equilibrated trial states start from the stored composition:
        // their first potentials are those of the trial evaluation at fixed
        // composition, which then takes them instead of evaluating again.
        bool started[4] = {false, false, false, false};
        auto trial = [&](int32_t order, int32_t t) {
            if (started[t]) {
                for_each_species([t](int32_t i) { CHEMICAL_POTENTIAL(i) = trial_start[t](i); });
            } else {
                EVALUATE_PHASES_AGAIN(mode, order);
            }
        };
        const bool reacting = level >= 3;
        // The reacting heat capacities of the assemblage may be left for
        // later (COMPLETE_REACTING_HEAT_CAPACITIES): the state their trials
        // start from is kept instead; nothing below depends on them. Where
        // the results read nothing else of the temperature trials, the
        // partial Cp, H and S at fixed composition wait with them: their
        // trials are then those the reacting ones start from. G is the
        // reference potential.
        const bool deferred = reacting && mode == 3 && level == 3 && reacting_deferral;
        if (deferred) {
            KEEP_REACTING_START(T0);
            fixed_deferred = fixed_properties_may_wait(n);
            // Phases whose properties are reported as evaluated: their
            // volumes enter the results unchanged and may wait as well.
            volumes_wait = fixed_deferred && volume_deferral;
            reference_stage = reference_waits ? 1 : 0;
        } else if (reacting) {
            // The reference potentials g again, at the stored composition.
            for_each_species([](int32_t i) { reference_potential(i) = CHEMICAL_POTENTIAL(i); });
            if (mode == 3 && level == 3) assemblage_reacting_derivatives(n, T0, started);
            else reacting_derivatives(n, T0, [mode, level](int32_t) { EVALUATE_PHASES_AGAIN(mode, level); });
            CURRENT_TEMPERATURE = T0;
            for_each_species([](int32_t i) { CHEMICAL_POTENTIAL(i) = reference_potential(i); });
        }
        // Stoichiometric species evaluated together wait likewise: their
        // potentials are their standard energies, which depend on T and P
        // alone (no magnetic part is added to the evaluation of the range).
        const int32_t lp = EVAL_LIST_PHASE(1);
        const bool pure_waits = pure_deferral && mode == 0 && level == 0 && n == 1 &&
                                EVAL_RANGE_FIRST(1) == first && EVAL_RANGE_LAST(1) == last &&
                                lp > NUM_SOLUTION_PHASES && lp <= NPH && MODEL_CODE(lp).at(6) != 'M';
        if (pure_waits) {
            pure_deferred = true;
            pure_temperature = T0;
            at_reference = true;
        }
        if ((deferred && fixed_deferred) || pure_waits) {
            const bool g_waits = deferred && reference_stage == 1;
            for_each_species([g_waits](int32_t i) {
                SPECIES_PROPERTY(i, 4) = g_waits ? PENDING_VALUE() : CHEMICAL_POTENTIAL(i);
                for (int32_t c = 1; c <= 3; ++c) SPECIES_PROPERTY(i, c) = PENDING_VALUE();
            });
        } else {
            const int32_t order = reacting ? 4 : level;
            temperature_derivatives(for_each_species, T0, [&](int32_t t) { trial(order, t); }, species_property_out);
            for_each_species([T0](int32_t i) { finish_temperature_derivatives(i, T0, species_property_out); });
        }
        if (!reacting && !pure_waits) for_each_species([](int32_t i) { reacting_cp(i) = SPECIES_PROPERTY(i, 1); });
        else if (reacting && !deferred) round_reacting_cp(n);
        CURRENT_RT = rt;
        CURRENT_TEMPERATURE = T0;

        // 5. Magnetic part of a standard-state evaluation. Constituents behind
        //    the basic ones carry it in their standard Gibbs energy already.
        const int32_t p = EVAL_LIST_PHASE(1);
        if (level == 0 && p >= 1 && p <= NPH && MODEL_CODE(p).at(6) == 'M') {
            int32_t upto = EVAL_RANGE_LAST(1);
            if (solution_phase(p)) upto = std::min(upto, PHASE_LAST_BASIC(p));
            for (int32_t i = EVAL_RANGE_FIRST(1); i <= upto; ++i) {
                ADD_MAGNETIC_CONTRIBUTION(p, -i);
                for (int32_t c = 1; c <= 4; ++c) SPECIES_PROPERTY(i, c) += PHASE_PROPERTY_WORK(c);
            }
        }
        if (mode == 2) return;
    }

    // 6. Pressure derivative, one entry at a time in entry 1 (see
    //    pressure_trials). The assemblage's may wait with its fixed-composition
    //    properties: their constituents' volumes hold PENDING_VALUE until
    //    COMPLETE_ASSEMBLAGE_VOLUMES runs the same trials.
    pressure_trials(n, std::min(level, 2), at_reference, T0, P0, before_reference,
                    mode == 3 && volumes_wait ? Trials::defer : Trials::run);
}
}  // namespace

void COMPLETE_DEFERRED_REFERENCE(double T0) {
    if (reference_stage != 1 || NUM_ASSEMBLAGE == 0) return;
    // The reference evaluation as it would have run: the internal
    // equilibrium from the stored composition at T0.
    const int32_t n = list_assemblage();
    EVAL_PHASE = EVAL_LIST_PHASE(1);
    CURRENT_TEMPERATURE = T0;
    KEEP_GAS_STANDARD_PARTS(true);
    EVALUATE_PHASES(3, -3);
    KEEP_GAS_STANDARD_PARTS(false);
    for_each_listed_species(n, [](int32_t i) { deferred_reference(i) = CHEMICAL_POTENTIAL(i); });
    reference_stage = 2;
}

void COMPLETE_REACTING_HEAT_CAPACITIES(double T0) {
    if (NUM_ASSEMBLAGE == 0) return;
    COMPLETE_DEFERRED_REFERENCE(T0);
    const int32_t n = list_assemblage();
    EVAL_PHASE = EVAL_LIST_PHASE(1);
    auto for_each_species = [n](auto f) { for_each_listed_species(n, f); };
    if (fixed_deferred) for_each_species([](int32_t i) { reference_potential(i) = CHEMICAL_POTENTIAL(i); });
    bool started[4] = {false, false, false, false};
    assemblage_reacting_derivatives(n, T0, started);
    round_reacting_cp(n);
    CURRENT_TEMPERATURE = T0;
    if (!fixed_deferred) return;
    // The fixed-composition values as the evaluation in full takes them after
    // its reacting trials.
    const double rt = CURRENT_RT;
    for_each_species([](int32_t i) { CHEMICAL_POTENTIAL(i) = reference_potential(i); });
    auto trial = [&](int32_t t) {
        if (started[t]) for_each_species([t](int32_t i) { CHEMICAL_POTENTIAL(i) = trial_start[t](i); });
        else EVALUATE_PHASES_AGAIN(3, 4);
    };
    temperature_derivatives(for_each_species, T0, trial, fixed_property_out);
    for_each_species([T0](int32_t i) { finish_temperature_derivatives(i, T0, fixed_property_out); });
    CURRENT_RT = rt;
    CURRENT_TEMPERATURE = T0;
}

void COMPLETE_PURE_PROPERTIES() {
    if (!pure_deferred) return;
    // The reference and the trials of the stoichiometric species as the
    // evaluation of the sums runs them.
    const int32_t first = FIRST_PURE_SPECIES, last = NUM_SPECIES;
    const double T0 = pure_temperature, rt = CURRENT_RT;
    EVAL_RANGE_COUNT = 1;
    set_entry(1, first, last, SPECIES_PHASE(first));
    EVAL_PHASE = EVAL_LIST_PHASE(1);
    CURRENT_TEMPERATURE = T0;
    EVALUATE_PHASES(0, 0);
    auto for_each_species = [](auto f) { for_each_listed_species(1, f); };
    temperature_derivatives(for_each_species, T0, [](int32_t) { EVALUATE_PHASES_AGAIN(0, 0); }, fixed_property_out);
    for_each_species([T0](int32_t i) { finish_temperature_derivatives(i, T0, fixed_property_out); });
    CURRENT_RT = rt;
    CURRENT_TEMPERATURE = T0;
}

void COMPLETE_ASSEMBLAGE_VOLUMES() {
    if (!volumes_deferred || NUM_ASSEMBLAGE == 0) return;
    // The trials as the evaluation would have run them after its temperature
    // trials: the list of the assemblage, at T0 and P0.
    const int32_t n = list_assemblage();
    EVAL_PHASE = EVAL_LIST_PHASE(1);
    const double rt = CURRENT_RT;
    CURRENT_TEMPERATURE = volume_temperature;
    CURRENT_PRESSURE = volume_pressure;
    pressure_trials(n, 2, false, volume_temperature, volume_pressure, 0, Trials::complete);
    CURRENT_RT = rt;
}

void FORGET_FIXED_PROPERTIES() {
    fixed_deferred = false;
    reference_stage = 0;
    pure_deferred = false;
    volumes_deferred = false;
}

void REEVALUATE_SWAPPED_PHASE(int32_t p) {
    const int32_t first = PHASE_FIRST(p);
    const int32_t end = PHASE_END(p);
    const int32_t last = PHASE_LAST(p);
    const int32_t basic = PHASE_LAST_BASIC(p);
    // 1. Constituent volumes at the minimiser's own composition.
    for (int32_t i = first; i <= end; ++i) std::swap(MOLE_FRACTION(i), SAVED_MOLE_FRACTION(i));
    EVALUATE_PHASE_PROPERTIES(1, first, end, 3);
    for (int32_t i = first; i <= end; ++i) std::swap(MOLE_FRACTION(i), SAVED_MOLE_FRACTION(i));

    // 2. Volumes per reported formula unit, by model.
    if (PHASE_FLAGS(p, 1) == PHASE_SITE_SCALED) {
        for (int32_t i = first; i <= basic; ++i) SPECIES_PROPERTY(i, 5) /= SITE_SUM_INVERSE(p);
    } else if (code_is(p, " SUBS ")) {
        // Element volumes that reproduce the end-member volumes, then the
        // volumes of the sublattice constituents from them.
        const int32_t ne = std::clamp<int32_t>(NUM_ELEMENTS, 0, MAX_COMPONENTS);
        const int32_t rows = last - PHASE_OFFSET(p);
        for (int32_t i = first; i <= last; ++i) {
            const int32_t j = i - PHASE_OFFSET(p);
            WORK_MATRIX(j, 0) = SPECIES_PROPERTY(i, 5);
            for (int32_t e = 1; e <= ne; ++e) WORK_MATRIX(j, e) = MODEL_STOICHIOMETRY(i, e);
        }
        if (rows >= 1 && ne >= 1) {
            ELIMINATE_FULL_PIVOT(1, rows, ne);
            for (int32_t i = first; i <= last; ++i) {
                double v = 0.0;
                for (int32_t e = 1; e <= ne; ++e) v += STOICHIOMETRY(i, e) * ELEMENT_POTENTIAL(e);
                SPECIES_PROPERTY(i, 5) = v;
            }
        }
    } else if (code_is(p, " SUBI ")) {
        for (int32_t i = first; i <= basic; ++i)
            if (MEMBER_SITE(i, 2) == SUBI_SPECIAL_INDEX(p)) SPECIES_PROPERTY(i, 5) /= IONIC_STOICHIOMETRY_SCALE(p);
    } else if ((PHASE_FLAGS(p, 3) & 1) != 0 || code_begins(p, " QUSL")) {
        for (int32_t i = first; i <= basic; ++i) SPECIES_PROPERTY(i, 5) *= CONSTITUENT_CHARGE(i);
    }

    // 3. Molar volume of the phase at its current fractions.
    double v = 0.0;
    for (int32_t i = first; i <= last; ++i) v += MOLE_FRACTION(i) * SPECIES_PROPERTY(i, 5);
    PHASE_PROPERTY(p, 5) = v;
}

}  // namespace thermocore
