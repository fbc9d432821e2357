// Evaluation of an equilibrium's results: the system totals and reported
// property changes, component fractions, pH and Eh, activities, masses,
// densities, and Cv and the Grueneisen parameter of the phases present.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "calculation/calculation.hpp"
#include "calculation/deferred_derivatives.hpp"
#include "calculation/evaluation.hpp"
#include "minimiser/services.hpp"
#include "models/phase_properties.hpp"
#include "models/system_properties.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

// ln 1e-75: the logarithmic activity of a species that has none.
constexpr double NO_ACTIVITY = -172.693881974553;
constexpr double NOT_CALCULATED = 1e75;

// The equilibrium's potentials, put back once the trial evaluations are done.
SavedEquilibriumState entry_state;
FArray1<double, 1, 140> entry_element_potential;

bool code_is(int32_t p, std::string_view code) { return MODEL_CODE(p).view() == code; }

// Property changes against the incoming streams, or the system or
// target-phase values; a property target reports the target value.
void set_property_changes() {
    auto& S = SYSTEM_PROPERTY;
    if (CONDITION_SOURCE == CONDITION_SOURCE_STREAMS ||
        CONDITION_SOURCE == CONDITION_SOURCE_STREAMS + CONDITION_SOURCE_VOLUME_SEARCH) {
        for (int32_t k = 1; k <= 5; ++k) {
            if (IS_PENDING_VALUE(S(k))) {
                NOTE_PENDING_STREAM_CHANGE(k, INCOMING_PROPERTY(k));
                PROPERTY_CHANGE(k) = S(k);
                continue;
            }
            const double change = S(k) - INCOMING_PROPERTY(k);
            const double g = k == 1 ? 1e7 : 1e9;
            PROPERTY_CHANGE(k) = std::fabs(INCOMING_PROPERTY(k)) > g * std::fabs(change) ? 0.0 : change;
        }
        if (TARGET_KIND >= TARGET_KIND_SYSTEM_FIRST && TARGET_KIND <= TARGET_KIND_SYSTEM_LAST)
            PROPERTY_CHANGE(TARGET_KIND) = TARGET_VALUE;
        return;
    }
    const int32_t q = TARGET_KIND / TARGET_KIND_PER_PHASE;
    const int32_t property = TARGET_KIND - TARGET_KIND_PER_PHASE * q;
    // A phase-property target names an existing phase and a property 1..5;
    // anything else reports the system values.
    const bool phase_target = !(TARGET_KIND <= TARGET_KIND_PER_PHASE || TARGET_INDEX > 0) &&
                              q >= FIRST_PHASE_INDEX && q <= LAST_PHASE_INDEX && property >= 1 && property <= 5;
    if (!phase_target) {
        for (int32_t k = 1; k <= 5; ++k) PROPERTY_CHANGE(k) = S(k);
        if (IS_PENDING_VALUE(S(1))) NOTE_PENDING_SYSTEM_CHANGE();
        if (TARGET_KIND >= TARGET_KIND_SYSTEM_FIRST && TARGET_KIND <= TARGET_KIND_SYSTEM_LAST)
            PROPERTY_CHANGE(TARGET_KIND) = TARGET_VALUE;
        return;
    }
    if (q > NUM_SOLUTION_PHASES) {
        const int32_t s = PURE_PHASE_SPECIES(q);
        if (IS_PENDING_VALUE(SPECIES_PROPERTY(s, 1))) NOTE_PENDING_PHASE_CHANGE(q, CURRENT_RT, SPECIES_AMOUNT(s));
        for (int32_t k = 1; k <= 5; ++k)
            PROPERTY_CHANGE(k) = IS_PENDING_VALUE(SPECIES_PROPERTY(s, k))
                                     ? PENDING_VALUE()
                                     : SPECIES_PROPERTY(s, k) * CURRENT_RT * SPECIES_AMOUNT(s);
    } else {
        // Values the phase leaves for later are noted and completed with it.
        if (IS_PENDING_VALUE(PHASE_PROPERTY(q, 1))) NOTE_PENDING_PHASE_CHANGE(q, CURRENT_RT, PHASE_AMOUNT(q));
        for (int32_t k = 1; k <= 5; ++k)
            PROPERTY_CHANGE(k) = IS_PENDING_VALUE(PHASE_PROPERTY(q, k))
                                     ? PENDING_VALUE()
                                     : PHASE_PROPERTY(q, k) * CURRENT_RT * PHASE_AMOUNT(q);
    }
    PROPERTY_CHANGE(property) = TARGET_VALUE;
}

// pH and Eh of an aqueous phase, or the activities of a magnetic phase's
// constituents without their magnetic Gibbs energy.
void set_phase_potentials(int32_t p) {
    auto& L = SPECIES_DRIVING_FORCE;
    if (MODEL_CODE(p).at(6) == 'M') {
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) {
            if (L(i) == NO_ACTIVITY) continue;
            ADD_MAGNETIC_CONTRIBUTION(p, -i);
            L(i) -= PHASE_PROPERTY_WORK(4);
        }
        return;
    }
    if (p <= 1) return;
    const int32_t h = ELECTRON_REFERENCE(p);
    if (h <= 0 || L(h) == NO_ACTIVITY) return;
    PHASE_PH(p) = -0.434294481903252 * L(h);
    const int32_t g = HYDROGEN_GAS_SPECIES;
    if (g != 0 && L(g) != NO_ACTIVITY)
        PHASE_EH(p) = CURRENT_RT * 0.5 * (2.0 * L(h) - L(g) - std::log(CURRENT_PRESSURE)) / 96485.3365;
}

void set_activities() {
    for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) {
            const double l = SPECIES_DRIVING_FORCE(i);
            double a = 0.0;
            if (l > -NO_ACTIVITY) a = NOT_CALCULATED;
            else if (l > NO_ACTIVITY) a = std::exp(l);
            else if (l < NO_ACTIVITY) a = 1e-75;
            SPECIES_ACTIVITY(i) = a;
        }
    }
}

void set_masses_and_densities() {
    PHASE_MASS(1) = 0.0;
    TOTAL_MASS = 0.0;
    NEGATIVE_VOLUME_FLAG = 0;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) PHASE_DENSITY(p) = NOT_CALCULATED;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        double m = 0.0;
        if (p > NUM_SOLUTION_PHASES) {
            const int32_t s = PURE_PHASE_SPECIES(p);
            if (!(SPECIES_AMOUNT(s) > 0.0)) continue;
            m = MOLAR_MASS(s) * SPECIES_AMOUNT(s);
            SPECIES_ACTIVITY(s) = 1.0;
        } else {
            if (!(PHASE_AMOUNT(p) > 0.0)) continue;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) m += MOLAR_MASS(i) * SPECIES_AMOUNT(i);
        }
        TOTAL_MASS += m;
        PHASE_MASS(p) = m;
        // A volume that waits: so do the density and the flag's share.
        if (IS_PENDING_VALUE(PHASE_VOLUME(p))) {
            PHASE_DENSITY(p) = PENDING_VALUE();
            continue;
        }
        if (PHASE_VOLUME(p) != 0.0) PHASE_DENSITY(p) = m * 0.001 / PHASE_VOLUME(p);
        // Only phases of this result count: absent phases keep the volumes
        // of an earlier one.
        if (PHASE_VOLUME(p) < 0.0) NEGATIVE_VOLUME_FLAG = -1;
    }
    SYSTEM_DENSITY = IS_PENDING_VALUE(TOTAL_VOLUME) ? PENDING_VALUE()
                     : TOTAL_VOLUME != 0.0          ? TOTAL_MASS * 0.001 / TOTAL_VOLUME
                                                    : NOT_CALCULATED;
}

// A constituent of phase p whose volume depends on pressure.
bool has_pressure_dependent_volume(int32_t p) {
    for (int32_t i = PHASE_OFFSET(p) + 1; i <= PHASE_LAST(p); ++i) {
        const int32_t code = SPECIES_TYPE_CODE(i);
        if (code >= 73 && code <= 96) return true;
        if (VOLUME_TERM_COUNT(i) > 2)
            for (int32_t c = 5; c <= 10; ++c)
                if (VOLUME_DATA(i, c) != 0.0) return true;
    }
    return false;
}

}  // namespace

bool VOLUME_DERIVATIVES_NEED_TRIALS(int32_t p) {
    return p > NUM_SOLUTION_PHASES || !(MODEL_CODE(p).at(5) == 'Z' || code_is(p, " IDMX ") || p == 1);
}

// Cv and the Grueneisen parameter of present phase p from the volume's
// temperature and pressure derivatives at (T0, P0).
void EVALUATE_VOLUME_DERIVATIVES(int32_t p, double R0, double T0, double P0, double dP) {
    HEAT_CAPACITY_CV(p) = 0.0;
    GRUENEISEN_PARAMETER(p) = 0.0;
    THERMAL_EXPANSIVITY(p) = 0.0;
    BULK_MODULUS(p) = 0.0;
    double V0 = 0.0, cold = 0.0, warm = 0.0, dVP = 0.0, c = 0.0;
    auto pressure_difference = [](double high, double low) {
        const double d = high - low;
        return std::fabs(low) > 1e9 * std::fabs(d) ? 0.0 : d;
    };
    if (p > NUM_SOLUTION_PHASES) {
        const int32_t s = PURE_PHASE_SPECIES(p);
        V0 = SPECIES_PROPERTY(s, 5);
        c = SPECIES_PROPERTY(s, 1);
        auto volume = [s]() {
            EVALUATE_PHASE_PROPERTIES(1, s, s, 0);
            return SPECIES_PROPERTY(s, 5);
        };
        // The evaluation sets CURRENT_RT for its temperature.
        CURRENT_TEMPERATURE = T0 - 0.1;
        cold = volume();
        cold *= CURRENT_RT;
        CURRENT_TEMPERATURE = T0 + 0.1;
        warm = volume();
        warm *= CURRENT_RT;
        CURRENT_PRESSURE = P0 - dP;
        CURRENT_TEMPERATURE = T0;
        CURRENT_RT = R0;
        const double low = volume();
        CURRENT_PRESSURE = P0 + dP;
        dVP = pressure_difference(volume(), low);
        SPECIES_PROPERTY(s, 5) = V0;
    } else {
        if (!VOLUME_DERIVATIVES_NEED_TRIALS(p)) return;
        V0 = PHASE_PROPERTY(p, 5);
        c = PHASE_PROPERTY(p, 1);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) SAVED_PARTIAL_VOLUME(i) = SPECIES_PROPERTY(i, 5);
        CURRENT_TEMPERATURE = T0 - 0.1;
        REEVALUATE_SWAPPED_PHASE(p);
        cold = CURRENT_RT * PHASE_PROPERTY(p, 5);
        CURRENT_TEMPERATURE = T0 + 0.1;
        REEVALUATE_SWAPPED_PHASE(p);
        warm = CURRENT_RT * PHASE_PROPERTY(p, 5);
        CURRENT_TEMPERATURE = T0;
        CURRENT_RT = R0;
        if (has_pressure_dependent_volume(p)) {
            CURRENT_PRESSURE = P0 - dP;
            REEVALUATE_SWAPPED_PHASE(p);
            const double low = PHASE_PROPERTY(p, 5);
            CURRENT_PRESSURE = P0 + dP;
            REEVALUATE_SWAPPED_PHASE(p);
            dVP = pressure_difference(PHASE_PROPERTY(p, 5), low);
        }
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) SPECIES_PROPERTY(i, 5) = SAVED_PARTIAL_VOLUME(i);
        PHASE_PROPERTY(p, 5) = V0;
    }
    const double R1 = CURRENT_RT;
    double dVT = warm - cold;
    if (std::fabs(cold) > 1e9 * std::fabs(dVT)) dVT = 0.0;
    CURRENT_PRESSURE = P0;
    CURRENT_TEMPERATURE = T0;
    // alpha over the 0.2 K span; K in bar; X = alpha K V in J/K (100 J per
    // bar dm3); Cv = Cp - T V alpha^2 K.
    const double alpha = V0 * R1 != 0.0 ? 5.0 * dVT / (V0 * R1) : 0.0;
    THERMAL_EXPANSIVITY(p) = alpha;
    if (dVP == 0.0) return;
    const double K = -2.0 * V0 * dP / dVP;
    BULK_MODULUS(p) = K;
    const double X = K * 500.0 * dVT;
    const double tx = CURRENT_TEMPERATURE * alpha * X;
    if (IS_PENDING_VALUE(c)) {
        // Cp is left for later: so are Cv and the Grueneisen parameter.
        NOTE_PENDING_VOLUME_DERIVATIVES(p, R1, tx, X);
        HEAT_CAPACITY_CV(p) = GRUENEISEN_PARAMETER(p) = PENDING_VALUE();
        return;
    }
    HEAT_CAPACITY_CV(p) = R1 * c - tx;
    if (HEAT_CAPACITY_CV(p) != 0.0) GRUENEISEN_PARAMETER(p) = X / HEAT_CAPACITY_CV(p);
}

void COMPUTE_PHASE_COMPOSITION(int32_t p) {
    const int32_t first = PHASE_FIRST(p);
    const int32_t last = PHASE_LAST(p);
    auto& key = CHEMICAL_POTENTIAL;
    for (int32_t i = first; i <= last; ++i) key(i) = MOLE_FRACTION(i);
    SORT_BY_VALUE(first, last, 0);
    if (NUM_ELEMENTS < 1) return;
    const int32_t ne = std::min<int32_t>(NUM_ELEMENTS, MAX_COMPONENTS);
    for (int32_t k = 1; k <= ne; ++k) {
        PHASE_COMPONENT_FRACTION(p, k) = 0.0;
        PHASE_COMPONENT_AMOUNT(p, k) = 0.0;
    }
    // Smallest fractions first; a sum that cancels below a millionth of its
    // last term counts as zero.
    // y[1..ne] are all written before they are read.
    std::array<double, MAX_COMPONENTS + 1> y;
    double total = 0.0;
    for (int32_t k = 1; k <= ne; ++k) {
        double r = 0.0;
        for (int32_t j = last; j >= first; --j) {
            const double t = key(j) * STOICHIOMETRY(SORT_INDEX(j), k);
            const double next = r + t;
            r = std::fabs(t) > 1e6 * std::fabs(next) ? 0.0 : next;
        }
        if (r < 0.0) return;
        y[static_cast<std::size_t>(k)] = r;
        total += r;
    }
    if (total == 0.0) return;
    for (int32_t k = 1; k <= ne; ++k) {
        PHASE_COMPONENT_FRACTION(p, k) = y[static_cast<std::size_t>(k)] * (1.0 / total);
        PHASE_COMPONENT_AMOUNT(p, k) = y[static_cast<std::size_t>(k)] * PHASE_AMOUNT(p);
    }
}

void EVALUATE_RESULTS() {
    // The derivatives evaluate the phases at trial temperatures and
    // pressures; the potentials of the equilibrium itself are kept for the
    // callers that go on from it (continuation runs, result retrieval).
    // After TQCE and TQCEN the reacting heat capacities may be left until
    // they are read.
    const bool defer = BEGIN_RESULTS_EVALUATION();
    entry_state.save();
    std::copy(ELEMENT_POTENTIAL.begin(), ELEMENT_POTENTIAL.end(), entry_element_potential.begin());

    DEFER_ASSEMBLAGE_REFERENCE(defer && REFERENCE_MAY_WAIT());
    SUM_SYSTEM_PROPERTIES(defer, defer && ABSENT_PHASES_MAY_WAIT());
    DEFER_ASSEMBLAGE_REFERENCE(false);
    // The sums end with the standard state evaluated whole at this state
    // point; unless something evaluates it again below, the restore at the
    // end finds it as it would leave it.
    const uint64_t evaluations_after_sums = STANDARD_STATE_EVALUATIONS();
    set_property_changes();

    if (NUM_SOLUTION_CONSTITUENTS > 0) {
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            PHASE_EH(p) = NOT_CALCULATED;
            PHASE_PH(p) = NOT_CALCULATED;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) SAVED_MOLE_FRACTION(i) = MOLE_FRACTION(i);
            const bool reported = PHASE_ACTIVITY(p) > 0.0;
            if (reported) EVALUATE_SOLUTION_RESULTS(p);
            if (defer) NOTE_ABSENT_RESULTS(p, reported);
            COMPUTE_PHASE_COMPOSITION(p);
            set_phase_potentials(p);
        }
    }
    set_activities();
    set_masses_and_densities();

    const double R0 = CURRENT_RT;
    const double T0 = EVAL_TEMPERATURE;
    const double P0 = EVAL_PRESSURE;
    const double dP = PRESSURE_STEP(P0);
    // Phases whose density waits (PENDING_VALUE) have theirs evaluated with it.
    if (IS_PENDING_VALUE(TOTAL_VOLUME)) NOTE_PENDING_VOLUMES(R0, T0, P0, dP);
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p)
        if (PHASE_DENSITY(p) < NOT_CALCULATED) EVALUATE_VOLUME_DERIVATIVES(p, R0, T0, P0, dP);
    CURRENT_RT = R0;
    if (STANDARD_STATE_EVALUATIONS() == evaluations_after_sums && NUM_SPECIES >= 1) entry_state.restore_values();
    else entry_state.restore();
    std::copy(entry_element_potential.begin(), entry_element_potential.end(), ELEMENT_POTENTIAL.begin());
    // The SUBI scales stay as the minimiser left them: its stoichiometry is
    // scaled by them until the next full run sets them up again.
    END_RESULTS_EVALUATION();
}

}  // namespace thermocore
