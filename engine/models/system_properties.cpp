// The system property sums: partial properties of every constituent, summed
// per solution phase and, weighted by the amounts present, into the system
// totals and the phase volumes.
#include <algorithm>
#include <array>
#include <string_view>

#include "models/system_properties.hpp"

#include "models/deferred_heat_capacity.hpp"
#include "models/phase_evaluation.hpp"
#include "models/phase_properties.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

// The potentials and standard Gibbs energies the sums start from.
SavedEquilibriumState entry_state;

// The phase's molar properties from its constituents' partial ones; its heat
// capacity includes the reactions the temperature derivatives followed.
void sum_phase_properties(int32_t p, int32_t from = 1) {
    for (int32_t k = from; k <= 5; ++k) {
        double sum = 0.0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            sum += MOLE_FRACTION(i) * (k == 1 ? REACTING_HEAT_CAPACITY(i) : SPECIES_PROPERTY(i, k));
        PHASE_PROPERTY(p, k) = sum;
    }
}

// Whether a constituent of solution phase p has a volume that waits.
bool volume_pending(int32_t p) {
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        if (IS_PENDING_VALUE(SPECIES_PROPERTY(i, 5))) return true;
    return false;
}

// True when the stoichiometric species can take their properties from one
// evaluation of them all: they all belong to the ideal pseudo phase of the
// stoichiometric species, and no extra volume records are read (those are
// read in an order shared by the species of one evaluation). Nothing else in
// their standard state depends on which species are evaluated together, so
// the values are those of one evaluation per species.
bool pure_species_together() {
    const int32_t first = FIRST_PURE_SPECIES, last = NUM_SPECIES;
    if (first < 1 || last < first || last > NSP || EXTRA_VOLUME_COUNT > 0) return false;
    const int32_t p = SPECIES_PHASE(first);
    if (p < 1 || p > NPH || p <= NUM_SOLUTION_PHASES || !(MODEL_CODE(p) == " IDMX ")) return false;
    for (int32_t i = first + 1; i <= last; ++i)
        if (SPECIES_PHASE(i) != p) return false;
    return true;
}

// How the results evaluation re-expresses the partial properties of a
// phase with a reported activity (EVALUATE_SOLUTION_RESULTS): not at all,
// per site (site-scaled phases), the scaled members of an ionic liquid by its
// scale, the basic constituents of a quadruplet phase by their charge.
enum class Reexpression : int32_t { none, per_site, ionic_scale, charge };

// Absent phases whose molar properties wait until they are read: their
// fractions at which the activity was found, the fractions as reported, the
// state point, and how the results evaluation re-expressed the partial
// properties of their constituents (divided by result_divisor, then
// multiplied by result_multiplier). Only models whose evaluation depends on
// nothing but the phase's own fractions, T and P (and, for an ionic liquid,
// the scale its rows hold) wait, so that a later evaluation gives the values
// the sums would have given.
struct AbsentPhases {
    int32_t count = 0;
    FArray1<int32_t, 1, MAX_SOLUTION_PHASES> phase;
    FArray1<int32_t, 1, MAX_SOLUTION_PHASES> reported;
    FArray1<Reexpression, 1, MAX_SOLUTION_PHASES> reexpression;
    FArray1<double, 1, MAX_SOLUTION_PHASES> ionic_scale;
    FArray1<double, 1, NSP> fraction;
    FArray1<double, 1, NSP> result_fraction;
    FArray1<double, 1, NSP> live_fraction;
    FArray1<double, 1, NSP> result_divisor;
    FArray1<double, 1, NSP> result_multiplier;
    double temperature = 0.0, pressure = 0.0, rt = 0.0;
};
AbsentPhases absent;
SavedEquilibriumState absent_around;

// Whether the properties of absent phase p may wait: only for models whose
// evaluation depends on nothing but the phase's own fractions, T and P (and,
// for an ionic liquid, the scale its rows hold), whose re-expression is one
// of the above, without an amount where there is one. `state` is set where
// the evaluation leaves model state behind (leave_model_state).
bool can_wait(int32_t p, Reexpression& how, bool& state) {
    if (p < 1 || p > MAX_SOLUTION_PHASES || PHASE_FIRST(p) < 1 || PHASE_END(p) > MAX_CONSTITUENTS) return false;
    const std::string_view code = MODEL_CODE(p).view();
    const bool quadruplet = (PHASE_FLAGS(p, 3) & 1) != 0;
    const bool ionic = code == " SUBI ";
    const std::string_view head = code.substr(0, 5);
    if (quadruplet) {
        if (head != " SUBG" && head != " SUBQ") return false;
    } else if (head != " IDMX" && head != " RKMP" && head != " QKTO" && head != " SUBL" && !ionic) {
        return false;
    }
    how = PHASE_FLAGS(p, 1) == PHASE_SITE_SCALED ? Reexpression::per_site
          : ionic                                ? Reexpression::ionic_scale
          : quadruplet                           ? Reexpression::charge
                                                 : Reexpression::none;
    if (how != Reexpression::none && !(PHASE_AMOUNT(p) == 0.0)) return false;
    state = ionic || head == " SUBQ";
    // The disordered partner of an ordered phase is evaluated with it.
    const int32_t last = std::min(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES);
    for (int32_t q = FIRST_PHASE_INDEX; q <= last; ++q)
        if (SUBO_PARTNER(q) == p && MODEL_CODE(q).begins_with(" SUBO")) return false;
    return true;
}

// What the evaluations of waiting phase p would leave of the model state a
// later calculation starts from. An ionic liquid's evaluation leaves its site
// fractions, site numbers and vacancy charge at its fractions and scale, a
// SUBQ liquid its normalised pair fractions at its fractions; none depends on
// T or P, so one evaluation of the potentials leaves what the derivatives'
// evaluations leave. The other models leave nothing that the put-back of the
// phase does not set again from its fractions.
void leave_model_state(int32_t p, bool again) {
    EVAL_RANGE_COUNT = 1;
    EVAL_RANGE_FIRST(1) = PHASE_FIRST(p);
    EVAL_RANGE_LAST(1) = PHASE_END(p);
    EVAL_LIST_PHASE(1) = p;
    EVAL_LIST_DERIVED_FIRST(1) = PHASE_FIRST(p);
    EVAL_PHASE = p;
    if (again) EVALUATE_PHASES_AGAIN(2, 2);
    else EVALUATE_PHASES(2, 2);
}

void mark_waiting(int32_t p) {
    for (int32_t k = 1; k <= 5; ++k) PHASE_PROPERTY(p, k) = PENDING_VALUE();
}

// Whether any value of phase p, its own or one of its constituents', still
// holds the mark: a later calculation that clears the results of a phase it
// does not consider clears its own values and its basic and additional
// constituents' only, not those of its quadruplets or pairs. A constituent's
// values are written all five together or only the volume.
bool still_waiting(int32_t p) {
    for (int32_t k = 1; k <= 5; ++k)
        if (IS_PENDING_VALUE(PHASE_PROPERTY(p, k))) return true;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        if (IS_PENDING_VALUE(SPECIES_PROPERTY(i, 1))) return true;
    return false;
}

// The values of the waiting phases that something has written since, put
// back after their evaluation.
struct WrittenValues {
    FArray2<double, 1, MAX_SOLUTION_PHASES, 1, 5> phase;
    FArray2<double, 1, MAX_CONSTITUENTS, 1, 5> species;
    void keep(int32_t p) {
        for (int32_t k = 1; k <= 5; ++k) phase(p, k) = PHASE_PROPERTY(p, k);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            for (int32_t k = 1; k <= 5; ++k) species(i, k) = SPECIES_PROPERTY(i, k);
    }
    void put_back(int32_t p) const {
        for (int32_t k = 1; k <= 5; ++k)
            if (!IS_PENDING_VALUE(phase(p, k))) PHASE_PROPERTY(p, k) = phase(p, k);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            for (int32_t k = 1; k <= 5; ++k)
                if (!IS_PENDING_VALUE(species(i, k))) SPECIES_PROPERTY(i, k) = species(i, k);
    }
};
WrittenValues written;

void note_absent(int32_t p, Reexpression how) {
    if (absent.count >= MAX_SOLUTION_PHASES) return;
    absent.phase(++absent.count) = p;
    absent.reported(absent.count) = 0;
    absent.reexpression(absent.count) = how;
    absent.ionic_scale(absent.count) = IONIC_STOICHIOMETRY_SCALE(p);
    absent.temperature = CURRENT_TEMPERATURE;
    absent.pressure = CURRENT_PRESSURE;
    absent.rt = CURRENT_RT;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        absent.fraction(i) = MOLE_FRACTION(i);
        for (int32_t k = 1; k <= 5; ++k) SPECIES_PROPERTY(i, k) = PENDING_VALUE();
    }
    mark_waiting(p);
}

}  // namespace

void SUM_SYSTEM_PROPERTIES(bool defer) { SUM_SYSTEM_PROPERTIES(defer, false); }

void SUM_SYSTEM_PROPERTIES(bool defer, bool absent_wait) {
    // The derivatives leave the standard-state tables and the potentials at
    // trial temperatures and pressures; the minimiser calls this routine in
    // the middle of its run, so both are put back on return.
    entry_state.save();
    if (absent_wait) absent.count = 0;
    for (int32_t k = 1; k <= 5; ++k) SYSTEM_PROPERTY(k) = 0.0;
    bool fixed = false, volumes = false, volume_left = false, g_waits = false;
    if (NUM_SOLUTION_CONSTITUENTS >= 1) {
        // Once the assemblage has been evaluated, the evaluations of the
        // absent phases follow it with nothing changed in between.
        bool evaluated = NUM_ASSEMBLAGE >= 1;
        DEFER_REACTING_HEAT_CAPACITIES(defer);
        // The volumes of the assemblage's phases may wait with their
        // fixed-composition properties, unless a volume condition reads them
        // on the way.
        DEFER_ASSEMBLAGE_VOLUMES(defer && VOLUME_CONDITION == 0.0);
        EVALUATE_PHASE_PROPERTIES(3, 1, NUM_SPECIES, 3);
        DEFER_ASSEMBLAGE_VOLUMES(false);
        DEFER_REACTING_HEAT_CAPACITIES(false);
        fixed = defer && FIXED_PROPERTIES_DEFERRED();
        volumes = defer && ASSEMBLAGE_VOLUMES_DEFERRED();
        // G of the assemblage's phases waits with the internal equilibrium
        // of their reference.
        g_waits = fixed && REFERENCE_DEFERRED();
        PHASE_VOLUME(1) = 0.0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            if (PHASE_AMOUNT(p) > 0.0) {
                const double s = CURRENT_RT * PHASE_AMOUNT(p);
                // Cp, and with the fixed-composition values H and S, wait;
                // so does the volume of a phase with a volume that waits.
                const int32_t from = !defer ? 1 : fixed ? 4 : 2;
                sum_phase_properties(p, from);
                for (int32_t k = 1; k < from; ++k) PHASE_PROPERTY(p, k) = PENDING_VALUE();
                if (g_waits) PHASE_PROPERTY(p, 4) = PENDING_VALUE();
                const bool volume_waits = volumes && volume_pending(p);
                if (volume_waits) PHASE_PROPERTY(p, 5) = PENDING_VALUE();
                if (defer) NOTE_PENDING_PHASE(p, s);
                for (int32_t k = from; k <= (volume_waits ? 4 : 5); ++k)
                    if (k != 4 || !g_waits) SYSTEM_PROPERTY(k) += PHASE_PROPERTY(p, k) * s;
                PHASE_VOLUME(p) = volume_waits ? PENDING_VALUE() : PHASE_PROPERTY(p, 5) * s;
                volume_left |= volume_waits;
            } else if (PHASE_CALC_STATUS(p) > 0) {
                Reexpression how = Reexpression::none;
                bool state = false;
                if (absent_wait && can_wait(p, how, state)) {
                    if (state) {
                        leave_model_state(p, evaluated);
                        evaluated = true;
                    }
                    note_absent(p, how);
                    continue;
                }
                // Absent phase still considered: its molar properties only,
                // at the fractions at which its activity was found. Level 3
                // would first re-equilibrate one mole of it internally and
                // give potentials of other fractions than MOLE_FRACTION.
                if (evaluated) EVALUATE_PHASE_PROPERTIES_AGAIN(0, PHASE_FIRST(p), PHASE_END(p), 2);
                else EVALUATE_PHASE_PROPERTIES(0, PHASE_FIRST(p), PHASE_END(p), 2);
                evaluated = true;
                sum_phase_properties(p);
                if (MODEL_CODE(p).at(6) == 'M') ADD_MAGNETIC_CONTRIBUTION(p, 1);
            }
        }
    }
    const bool together = pure_species_together();
    if (together) {
        // Their Cp, H and S wait with those of the assemblage.
        DEFER_PURE_TEMPERATURE_TRIALS(fixed);
        EVALUATE_PHASE_PROPERTIES(0, FIRST_PURE_SPECIES, NUM_SPECIES, 0);
        DEFER_PURE_TEMPERATURE_TRIALS(false);
        // The evaluation list as the last single evaluation leaves it.
        EVAL_RANGE_FIRST(1) = NUM_SPECIES;
        EVAL_LIST_DERIVED_FIRST(1) = NUM_SPECIES;
    }
    for (int32_t i = FIRST_PURE_SPECIES; i <= NUM_SPECIES; ++i) {
        if (!together) EVALUATE_PHASE_PROPERTIES(0, i, i, 0);
        if (!(SPECIES_AMOUNT(i) > 0.0)) continue;
        const double s = CURRENT_RT * SPECIES_AMOUNT(i);
        const int32_t from = !defer ? 1 : fixed ? 4 : 2;
        if (defer)
            NOTE_PENDING_PURE_TERMS(i, s, SPECIES_PROPERTY(i, 1) * s, SPECIES_PROPERTY(i, 2) * s,
                                    SPECIES_PROPERTY(i, 3) * s, SPECIES_PROPERTY(i, 5) * s);
        for (int32_t k = from; k <= 5; ++k) SYSTEM_PROPERTY(k) += SPECIES_PROPERTY(i, k) * s;
        PHASE_VOLUME(SPECIES_PURE_PHASE(i)) = SPECIES_PROPERTY(i, 5) * s;
    }
    if (defer) SYSTEM_PROPERTY(1) = PENDING_VALUE();
    if (fixed) SYSTEM_PROPERTY(2) = SYSTEM_PROPERTY(3) = PENDING_VALUE();
    if (g_waits) SYSTEM_PROPERTY(4) = PENDING_VALUE();
    if (volume_left) SYSTEM_PROPERTY(5) = PENDING_VALUE();
    TOTAL_VOLUME = SYSTEM_PROPERTY(5);
    entry_state.restore();
}

bool ABSENT_PROPERTIES_WAITING() { return absent.count > 0; }

bool ABSENT_PROPERTIES_LEFT_BEHIND() {
    for (int32_t k = 1; k <= absent.count; ++k) {
        const int32_t p = absent.phase(k);
        const bool rewritten = NUM_SOLUTION_CONSTITUENTS >= 1 && (PHASE_AMOUNT(p) > 0.0 || PHASE_CALC_STATUS(p) > 0);
        if (!rewritten && still_waiting(p)) return true;
    }
    return false;
}

void NOTE_ABSENT_RESULTS(int32_t p, bool reported) {
    for (int32_t k = 1; k <= absent.count; ++k) {
        if (absent.phase(k) != p) continue;
        absent.reported(k) = reported ? 1 : 0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) absent.result_fraction(i) = MOLE_FRACTION(i);
        // The factors the re-expression applied (EVALUATE_SOLUTION_RESULTS)
        // to the partial properties of the basic constituents, read from
        // the fractions it started from.
        const Reexpression how = absent.reexpression(k);
        if (reported && how != Reexpression::none) {
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) {
                absent.result_divisor(i) = 1.0;
                absent.result_multiplier(i) = 1.0;
                if (how == Reexpression::per_site) {
                    absent.result_divisor(i) = SITE_SUM_INVERSE(p);
                } else if (how == Reexpression::ionic_scale) {
                    if (SUBLATTICE_MEMBER(i, 2) == SUBI_SPECIAL_MEMBER(p) && SAVED_MOLE_FRACTION(i) != 0.0)
                        absent.result_divisor(i) = IONIC_STOICHIOMETRY_SCALE(p);
                } else {
                    absent.result_multiplier(i) = CONSTITUENT_CHARGE(i);
                }
            }
        }
        // The re-expression summed the marks: they stay marks.
        mark_waiting(p);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            for (int32_t c = 1; c <= 5; ++c) SPECIES_PROPERTY(i, c) = PENDING_VALUE();
    }
}

void FORGET_ABSENT_PROPERTIES() { absent.count = 0; }

void COMPLETE_ABSENT_PROPERTIES() {
    // Values something has written since stay as written; a phase none of
    // whose values still waits is not evaluated.
    int32_t n = 0;
    for (int32_t k = 1; k <= absent.count; ++k) {
        if (!still_waiting(absent.phase(k))) continue;
        ++n;
        absent.phase(n) = absent.phase(k);
        absent.reported(n) = absent.reported(k);
        absent.reexpression(n) = absent.reexpression(k);
        absent.ionic_scale(n) = absent.ionic_scale(k);
        written.keep(absent.phase(n));
    }
    absent.count = 0;
    if (n == 0) return;

    // Everything the evaluations change but their results is put back.
    absent_around.save();
    const double T = CURRENT_TEMPERATURE, P = CURRENT_PRESSURE, rt = CURRENT_RT;
    const int32_t count = EVAL_RANGE_COUNT, eval_phase = EVAL_PHASE;
    const int32_t first1 = EVAL_RANGE_FIRST(1), last1 = EVAL_RANGE_LAST(1);
    const int32_t phase1 = EVAL_LIST_PHASE(1), derived1 = EVAL_LIST_DERIVED_FIRST(1);
    std::array<double, 141> element_potential{};
    for (int32_t e = 1; e <= 140; ++e) element_potential[static_cast<std::size_t>(e)] = ELEMENT_POTENTIAL(e);
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t p = absent.phase(k);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            absent.live_fraction(i) = MOLE_FRACTION(i);
            MOLE_FRACTION(i) = absent.fraction(i);
        }
    }
    CURRENT_TEMPERATURE = absent.temperature;
    CURRENT_PRESSURE = absent.pressure;
    CURRENT_RT = absent.rt;

    // The evaluations as the sums would have run them: each saves and puts
    // back only the phase it evaluates, so that the other phases keep the
    // fractions and site terms the results evaluation left.
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t p = absent.phase(k);
        // An ionic liquid starts from the scale its rows held at the sums;
        // the evaluation puts back the scale it finds.
        const double ionic_scale = IONIC_STOICHIOMETRY_SCALE(p);
        IONIC_STOICHIOMETRY_SCALE(p) = absent.ionic_scale(k);
        EVALUATE_PHASE_PROPERTIES_AGAIN(0, PHASE_FIRST(p), PHASE_END(p), 2);
        IONIC_STOICHIOMETRY_SCALE(p) = ionic_scale;
        sum_phase_properties(p);
        if (MODEL_CODE(p).at(6) == 'M') ADD_MAGNETIC_CONTRIBUTION(p, 1);
    }
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t p = absent.phase(k);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) MOLE_FRACTION(i) = absent.live_fraction(i);
    }

    // As the results evaluation reports a phase with a reported activity:
    // the partial properties of its basic constituents in the reported
    // units, the phase's from the reported fractions.
    for (int32_t k = 1; k <= n; ++k) {
        const int32_t p = absent.phase(k);
        if (absent.reported(k) == 0 || absent.reexpression(k) == Reexpression::none) continue;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) {
            const double d = absent.result_divisor(i), m = absent.result_multiplier(i);
            for (int32_t c = 1; c <= 5; ++c) {
                if (d != 1.0) SPECIES_PROPERTY(i, c) /= d;
                if (m != 1.0) SPECIES_PROPERTY(i, c) *= m;
            }
        }
        for (int32_t c = 1; c <= 5; ++c) {
            double sum = 0.0;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i)
                sum += absent.result_fraction(i) * SPECIES_PROPERTY(i, c);
            PHASE_PROPERTY(p, c) = sum;
        }
    }

    for (int32_t k = 1; k <= n; ++k) written.put_back(absent.phase(k));

    // The standard-state tables at the state point of the evaluation, as it
    // left them, then the conditions as they are now.
    absent_around.restore();
    CURRENT_TEMPERATURE = T;
    CURRENT_PRESSURE = P;
    CURRENT_RT = rt;
    EVAL_RANGE_COUNT = count;
    EVAL_PHASE = eval_phase;
    EVAL_RANGE_FIRST(1) = first1;
    EVAL_RANGE_LAST(1) = last1;
    EVAL_LIST_PHASE(1) = phase1;
    EVAL_LIST_DERIVED_FIRST(1) = derived1;
    for (int32_t e = 1; e <= 140; ++e) ELEMENT_POTENTIAL(e) = element_potential[static_cast<std::size_t>(e)];
}

void SavedEquilibriumState::save() {
    const int32_t ns = std::clamp<int32_t>(NUM_SPECIES, 0, MAX_CONSTITUENTS);
    for (int32_t i = 1; i <= ns; ++i) {
        chemical_potential(i) = CHEMICAL_POTENTIAL(i);
        standard_g(i) = STANDARD_G(i);
    }
}

void SavedEquilibriumState::restore() const {
    // Model parameters of the current state, then the values as they were
    // (the minimiser may have adjusted its standard Gibbs energies). Tables
    // that already stand as that evaluation would leave them need only the
    // functions of the state point and RT it starts with.
    if (NUM_SPECIES >= 1) {
        if (STANDARD_STATE_WHOLE_AT_CURRENT_POINT()) set_gibbs_t_functions();
        else EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    }
    restore_values();
}

void SavedEquilibriumState::restore_values() const {
    const int32_t ns = std::clamp<int32_t>(NUM_SPECIES, 0, MAX_CONSTITUENTS);
    for (int32_t i = 1; i <= ns; ++i) {
        CHEMICAL_POTENTIAL(i) = chemical_potential(i);
        STANDARD_G(i) = standard_g(i);
    }
}

}  // namespace thermocore
