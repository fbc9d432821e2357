// Stream properties: the extensive properties of the incoming matter, each
// stream at its own temperature and pressure.
//
// Stoichiometric constituents contribute their amount times their molar
// property; the constituents of one solution phase are mixed at the
// composition their amounts give. Phases whose model needs an equilibrium of
// their own (odd PHASE_FLAGS(p,3)) are equilibrated alone at the stream's T
// and P through a nested calculation.
#include "calculation/stream_properties.hpp"

#include "calculation/calculation.hpp"
#include "calculation/calculation_control.hpp"
#include "calculation/evaluation.hpp"
#include "conditions.hpp"
#include "frame.hpp"
#include "helpers.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "options.hpp"
#include "properties/standard_state.hpp"
#include "thermocore.h"
#include "units.hpp"

namespace thermocore {

namespace {

// The incoming amounts as they were on entry; the nested calculations zero
// some of them for a while.
FArray1<double, 1, MAX_CONDITIONS> kept_amount;

// Position of the status character within a SPECIES_NAMES field: the status
// the caller last entered for the species.
constexpr int entered_status_position = 29;

char entered_status(int32_t k) { return SPECIES_NAMES(k).at(entered_status_position); }

bool model_chars(int32_t p, int first, std::string_view text) {
    const std::string_view code = MODEL_CODE(p).view();
    return code.substr(static_cast<std::size_t>(first - 1), text.size()) == text;
}

// A stream constituent: an incoming amount (kind 1) of a phase constituent.
// The entries of TQSETC may also hold potentials, activities and system
// components, none of which belong to a stream.
bool stream_constituent(int32_t i) {
    const int32_t g = INCOMING_SPECIES(i);
    return INCOMING_KIND(i) == INCOMING_KIND_AMOUNT && g >= 1 && g <= NUM_SPECIES;
}

bool stream_has_matter(int32_t s) {
    for (int32_t i = 1; i <= CONDITION_COUNT; ++i)
        if (INCOMING_STREAM(i) == s && stream_constituent(i) && INCOMING_AMOUNT(i, 1) > 0.0) return true;
    return false;
}

bool belongs_to(int32_t phase, int32_t p, int32_t q1, int32_t q2) {
    return phase == p || phase == q1 || phase == q2;
}

// The nested equilibrium of a phase takes in the matter of its instances, so
// an instance whose lower-index instance has matter of the stream is already
// counted there.
bool counted_with_lower_instance(int32_t p) {
    for (int c = 1; c <= 2; ++c) {
        const int32_t q = PHASE_COPY(p, c);
        if (q >= FIRST_PHASE_INDEX && q < p && (PHASE_FLAGS(q, 3) & 1) != 0 && STREAM_PHASE_AMOUNT(q) > 0.0)
            return true;
    }
    return false;
}

// Sets the conditions of the evaluation; the destructor puts back those of
// the caller, also when an internal stop leaves early.
struct condition_guard {
    double pressure = CURRENT_PRESSURE;
    double temperature = CURRENT_TEMPERATURE;
    double rt = CURRENT_RT;
    ~condition_guard() {
        CURRENT_PRESSURE = pressure;
        CURRENT_TEMPERATURE = temperature;
        CURRENT_RT = rt;
        EVAL_PRESSURE = pressure;
        EVAL_TEMPERATURE = temperature;
    }
};

// Around the nested equilibrium of phase p: the target is cleared, the other
// matter removed and the other phases eliminated; the destructor restores
// them. The calculation state is kept too, so that a phase map carries its
// stage past the stream evaluation.
struct nested_guard {
    int32_t p, q1, q2;
    int32_t kind = TARGET_KIND, variable = TARGET_VARIABLE, index = TARGET_INDEX;
    int32_t state = CALCULATION_STATE;
    nested_guard(int32_t p_, int32_t q1_, int32_t q2_) : p(p_), q1(q1_), q2(q2_) {}
    ~nested_guard() {
        for (int32_t i = 1; i <= CONDITION_COUNT; ++i) INCOMING_AMOUNT(i, 1) = kept_amount(i);
        for (int32_t k = 1; k <= NUM_SPECIES; ++k)
            if (!belongs_to(SPECIES_PHASE(k), p, q1, q2)) CONSTITUENT_STATUS(k) = entered_status(k);
        TARGET_KIND = kind;
        TARGET_VARIABLE = variable;
        TARGET_INDEX = index;
        CALCULATION_STATE = state;
    }
};

// The equilibrium of phase p and its instances alone, with the matter that
// stream s brings into them; adds its properties (times RT) to sums(first..last).
void add_nested_equilibrium(int32_t mode, int32_t s, int32_t p, int32_t first, int32_t last, double* sums,
                            int32_t& err) {
    const int32_t q1 = PHASE_COPY(p, 1);
    const int32_t q2 = PHASE_COPY(p, 2);
    {
        nested_guard guard(p, q1, q2);
        TARGET_KIND = TARGET_KIND_NONE;
        TARGET_VARIABLE = TARGET_VARIABLE_NONE;
        TARGET_INDEX = 0;
        for (int32_t i = 1; i <= CONDITION_COUNT; ++i)
            if (INCOMING_STREAM(i) != s || !belongs_to(SPECIES_PHASE(INCOMING_SPECIES(i)), p, q1, q2))
                INCOMING_AMOUNT(i, 1) = 0.0;
        for (int32_t k = 1; k <= NUM_SPECIES; ++k)
            if (!belongs_to(SPECIES_PHASE(k), p, q1, q2)) CONSTITUENT_STATUS(k) = '#';
        if (mode == 0) INCOMING_PROPERTY.fill(0.0);

        const double vals[2] = {0.0, 0.0};
        int32_t nested_err = 0;
        RUN_CALCULATION(1, " ", 0, 0, vals, nested_err);
        // The first failure is the one reported; a later success must not
        // hide it.
        if (err == 0) err = nested_err;
        RESULTS_STATE = 1;
        for (int32_t k = first; k <= last; ++k) {
            double t = PHASE_AMOUNT(p) * PHASE_PROPERTY(p, k);
            if (q1 != p) t += PHASE_AMOUNT(q1) * PHASE_PROPERTY(q1, k);
            if (q2 != q1) t += PHASE_AMOUNT(q2) * PHASE_PROPERTY(q2, k);
            sums[k] += CURRENT_RT * t;
        }
    }
}

}  // namespace

void EVALUATE_STREAM_PROPERTIES(int32_t p) {
    auto& a = MOLE_FRACTION;
    const int32_t f = PHASE_FIRST(p), b = PHASE_LAST_BASIC(p), l = PHASE_LAST(p), e = PHASE_END(p);

    if (PHASE_FLAGS(p, 1) == PHASE_SITE_SCALED) {
        // Amounts in reported formula units become amounts of the model unit.
        const double scale = SITE_SUM_INVERSE(p);
        if (scale != 0.0)
            for (int32_t i = f; i <= b; ++i) a(i) /= scale;
        STREAM_PHASE_AMOUNT(p) = SUM_REAL_RANGE(f, l, a.based());
    } else if (model_chars(p, 2, "SUBI ")) {
        // The stream amounts are in reported formula units; the minimiser
        // counts the scaled end members per Q formula units, Q the charge
        // on sublattice 1 per formula unit, taken from the stream's mixture.
        double w = 0.0;
        for (int32_t i = f; i <= b; ++i) w += a(i) * SUBI_SPECIES_VALUE(SUBI_PARTNER(i));
        for (int32_t i = b + 1; i <= l; ++i) w += a(i);
        if (w != 0.0) {
            const double r = STREAM_PHASE_AMOUNT(p) / w;
            for (int32_t i = f; i <= b; ++i)
                if (CONSTITUENT_LINK(i) == PHASE_LINK(p)) a(i) *= r;
        }
        STREAM_PHASE_AMOUNT(p) = SUM_REAL_RANGE(f, l, a.based());
    } else if ((PHASE_FLAGS(p, 3) & 1) != 0 || model_chars(p, 2, "QUSL")) {
        for (int32_t i = f; i <= b; ++i) a(i) = CONSTITUENT_CHARGE(i) * a(i);
        STREAM_PHASE_AMOUNT(p) = SUM_REAL_RANGE(f, l, a.based());
    }

    const double n = STREAM_PHASE_AMOUNT(p);
    if (n != 0.0)
        for (int32_t i = f; i <= l; ++i) a(i) /= n;

    EVALUATE_PHASE_PROPERTIES(0, f, e, 2);
    for (int32_t k = 1; k <= 5; ++k) {
        double sum = 0.0;
        for (int32_t i = f; i <= e; ++i) sum += a(i) * SPECIES_PROPERTY(i, k);
        PHASE_PROPERTY(p, k) = sum;
    }
    if (MODEL_CODE(p).at(6) == 'M') ADD_MAGNETIC_CONTRIBUTION(p, 1);
}

void PREPARE_STREAM_PROPERTIES(int32_t mode, std::string_view name, std::string_view option, double& value,
                               int32_t& err) {
    CHECK_LIBRARY_STATE(1, err);
    if (err != 0) return;

    int32_t first_stream = 1, last_stream = NUM_STREAMS, first = 1, last = 5;
    if (mode == 0) {
        if ((STREAM_PROPERTY_SWITCH & 1) == 0 || CONDITION_SOURCE == CONDITION_SOURCE_SETTINGS) return;
    } else {
        FIND_STREAM(name, err);
        if (err != 0) return;
        PARSE_OPTION_KEYWORD(8, option, err);
        if (err != 0) return;
        first_stream = last_stream = CURRENT_STREAM;
        first = last = OPTION_INDEX;
    }

    // The entries of TQSETC are no stream constituents; the one stream slot
    // of that mode has no temperature or pressure of its own.
    if (CONDITION_COUNT < 1 || CONDITION_SOURCE == CONDITION_SOURCE_SETTINGS) {
        value = 0.0;
        return;
    }

    // A stream whose matter would be evaluated at a pressure or temperature
    // that is not above zero has no properties.
    for (int32_t s = first_stream; s <= last_stream; ++s) {
        if (!stream_has_matter(s)) continue;
        if (STREAM_PRESSURE(s) <= 0.0) {
            REPORT_MESSAGE(509, " ", 1, 0, err);
            return;
        }
        if (STREAM_TEMPERATURE(s) <= 0.0) {
            REPORT_MESSAGE(510, " ", 1, 0, err);
            return;
        }
    }

    condition_guard conditions;
    for (int32_t i = 1; i <= CONDITION_COUNT; ++i) {
        kept_amount(i) = INCOMING_AMOUNT(i, 1);
        const int32_t s = INCOMING_STREAM(i);
        if (s >= 1 && s <= NUM_STREAMS) {
            ENTRY_PRESSURE(i) = STREAM_PRESSURE(s);
            ENTRY_TEMPERATURE(i) = STREAM_TEMPERATURE(s);
        }
    }
    FArray1<double, 1, 5> sums;
    sums.fill(0.0);
    FArray1<double, 1, 5> kept_system_property;
    if (mode != 0) kept_system_property = SYSTEM_PROPERTY;

    for (int32_t s = first_stream; s <= last_stream; ++s) {
        CURRENT_PRESSURE = EVAL_PRESSURE = STREAM_PRESSURE(s);
        CURRENT_TEMPERATURE = EVAL_TEMPERATURE = STREAM_TEMPERATURE(s);
        CURRENT_RT = GAS_CONSTANT * STREAM_TEMPERATURE(s);
        if (NUM_SOLUTION_CONSTITUENTS > 0) {
            FILL_REAL_RANGE(1, NUM_SOLUTION_CONSTITUENTS, MOLE_FRACTION.based(), 0.0);
            for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) STREAM_PHASE_AMOUNT(p) = 0.0;
        }

        for (int32_t i = 1; i <= CONDITION_COUNT; ++i) {
            const double amount = kept_amount(i);
            if (INCOMING_STREAM(i) != s || !(amount > 0.0) || !stream_constituent(i)) continue;
            const int32_t g = INCOMING_SPECIES(i);
            if (g < FIRST_PURE_SPECIES) {
                MOLE_FRACTION(g) += amount;
                STREAM_PHASE_AMOUNT(SPECIES_PHASE(g)) += amount;
            } else {
                EVALUATE_PHASE_PROPERTIES(0, g, g, 0);
                RESULTS_STATE = 2;
                for (int32_t k = first; k <= last; ++k) sums(k) += CURRENT_RT * amount * SPECIES_PROPERTY(g, k);
            }
        }

        if (NUM_SOLUTION_CONSTITUENTS > 0) {
            for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
                if ((PHASE_FLAGS(p, 3) & 1) != 0 || !(STREAM_PHASE_AMOUNT(p) > 0.0)) continue;
                PHASE_CALC_STATUS(p) = 3;
                EVALUATE_STREAM_PROPERTIES(p);
                RESULTS_STATE = 2;
                for (int32_t k = first; k <= last; ++k)
                    sums(k) += CURRENT_RT * STREAM_PHASE_AMOUNT(p) * PHASE_PROPERTY(p, k);
            }
            // The accumulated amounts of the phases that take the nested
            // calculation; the first pass leaves them as they were.
            for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
                if ((PHASE_FLAGS(p, 3) & 1) == 0 || !(STREAM_PHASE_AMOUNT(p) > 0.0)) continue;
                if (counted_with_lower_instance(p)) continue;
                add_nested_equilibrium(mode, s, p, first, last, sums.based(), err);
            }
        }
    }

    if (mode != 0) {
        value = sums(first) * GET_UNIT_FACTOR(first + 6);
        SYSTEM_PROPERTY = kept_system_property;
    } else {
        INCOMING_PROPERTY = sums;
    }
}

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQSTXP(const char* IDENTS, int64_t IDENTS_len, const char* OPTION, int64_t OPTION_len, double* VAL,
            int32_t* ERR) {
    run_exported(ERR, [&] {
        CURRENT_ROUTINE.assign("TQSTXP");
        PREPARE_STREAM_PROPERTIES(1, field_view(IDENTS, IDENTS_len), field_view(OPTION, OPTION_len), *VAL,
                                  *ERR);
    });
}

}  // extern "C"
