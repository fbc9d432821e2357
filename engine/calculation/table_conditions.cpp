// First step of the result table: the condition lines, then the values of
// the table's columns and the listing order of phases and species.
#include <algorithm>
#include <cmath>
#include <string>

#include "calculation/listings.hpp"
#include "minimiser/services.hpp"
#include "units.hpp"

namespace thermocore {

namespace {

// Writes the T, P and V lines of the result table, then fills the column values of each solution
// phase with a nonzero status and ranks gas constituents, phases and pure species.
// CHEMICAL_POTENTIAL and SORT_INDEX serve as shared work arrays for these sorts, so their earlier
// contents are lost and the order of the steps matters. Gas activities are overwritten with
// pressure-scaled values, and the originals stay in gas_activity_save.
bool model_is(int32_t p, const char* code) { return MODEL_CODE(p).view() == code; }
// Only the fifth character decides here, while model_is compares the whole code, blanks included.
bool aqueous(int32_t p) { return MODEL_CODE(p).at(5) == 'Z'; }

// The star marks the variable being solved for, except in a map calculation, and shifts the number
// by one column.
void condition_line(int32_t unit, int32_t variable, char letter, double value, std::string_view unit_name) {
    const bool starred = TARGET_VARIABLE == variable && TARGET_KIND != TARGET_KIND_MAP;
    LINE_BUFFER.assign(starred ? std::string(" *") + letter + " =" : std::string(" ") + letter + " =");
    if (variable == TARGET_VARIABLE_TEMPERATURE) PUT_FIXED_FIELD(starred ? 6 : 5, value);
    else PUT_REAL_FIELD(0, starred ? 6 : 5, value, unit);
    write_line(unit, std::string(line_buffer_and_blank()) + std::string(unit_name));
}

void solution_phase_values(int32_t p) {
    if (p == 1) {
        const double pf = CURRENT_PRESSURE / listed_pressure_factor();
        for (int32_t k = 1; k <= NUM_GAS_CONSTITUENTS; ++k) {
            // The save must come before the scaling below. A second pass without putting these
            // values back would save scaled activities and scale them again.
            gas_activity_save(k) = SPECIES_ACTIVITY(k);
            LISTED_FRACTION(k) = MOLE_FRACTION(k);
            SPECIES_WORK_2(k) = SPECIES_AMOUNT(k);
            // Values at or below 1e-75 stay as they are, and larger ones cannot sink below it:
            // 1.5e-75 at a factor of 0.5 becomes 1e-75, not 0.75e-75.
            if (SPECIES_ACTIVITY(k) > 1e-75) SPECIES_ACTIVITY(k) = std::max(SPECIES_ACTIVITY(k) * pf, 1e-75);
            CHEMICAL_POTENTIAL(k) = SPECIES_ACTIVITY(k);
            SORT_INDEX(k) = k;
        }
        SPECIES_WORK_3(1) = PHASE_AMOUNT(1);
        SORT_BY_VALUE(1, NUM_GAS_CONSTITUENTS, 0);
        return;
    }
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST(p);
    double total = 0.0;
    for (int32_t i = first; i <= last; ++i) {
        // A phase without amount gets zeros, so nothing from an earlier table remains in this
        // column.
        SPECIES_WORK_2(i) = PHASE_AMOUNT(p) > 0.0 ? AMOUNT_UNIT_MASS(i) * SPECIES_AMOUNT(i) : 0.0;
        total += SPECIES_WORK_2(i);
    }
    SPECIES_WORK_3(p) = PHASE_AMOUNT(p) > 0.0 ? total : 0.0;
    if (aqueous(p)) {
        if (PHASE_ACTIVITY(p) > 0.0 && MOLE_FRACTION(first) > 0.0) {
            double m = MOLALITY_FACTOR(p);
            if (SYSTEM_UNITS(9) != 0) m *= MOLAR_MASS(first) / AMOUNT_UNIT_MASS(first);
            for (int32_t i = first; i <= last; ++i) LISTED_FRACTION(i) = m * AMOUNT_UNIT_MASS(i) * MOLE_FRACTION(i);
        }
    } else if (!model_is(p, " SUBS ") && PHASE_AMOUNT(p) > 0.0) {
        // Shares of the phase total: amounts of 2 and 6 give 0.25 and 0.75.
        for (int32_t i = first; i <= last; ++i) LISTED_FRACTION(i) = SPECIES_WORK_2(i) / SPECIES_WORK_3(p);
    } else if (PHASE_ACTIVITY(p) > 0.0) {
        for (int32_t i = first; i <= last; ++i) LISTED_FRACTION(i) = AMOUNT_UNIT_MASS(i) * MOLE_FRACTION(i);
        const auto normalise = [](int32_t a, int32_t b) {
            double sum = 0.0;
            for (int32_t i = a; i <= b; ++i) sum += LISTED_FRACTION(i);
            // An empty group keeps its zeros instead of being divided by zero.
            if (sum == 0.0) return;
            for (int32_t i = a; i <= b; ++i) LISTED_FRACTION(i) /= sum;
        };
        if (model_is(p, " SUBS ")) {
            // Constituents of a sublattice are adjacent, and each sublattice is brought to a sum
            // of 1 by itself. With an offset of 10 and counts of 2 and 3, the groups are 11 to 12
            // and 13 to 15.
            int32_t a = PHASE_OFFSET(p) + 1;
            for (int32_t s = 1; s <= NUM_SUBLATTICES(p); ++s) {
                const int32_t b = std::min(a + SUBLATTICE_NCON(p, s) - 1, last);
                normalise(a, b);
                a = b + 1;
            }
        } else {
            normalise(first, last);
        }
    }
}

}  // namespace

// One array serves the whole program; the reference lets callers both store and read back.
double& gas_activity_save(int32_t k) {
    static FArray1<double, 1, NSP> save;
    return save(k);
}

void WRITE_CONDITION_LINE(int32_t unit) {
    condition_line(unit, TARGET_VARIABLE_TEMPERATURE, 'T', CONVERT_TEMPERATURE(CURRENT_TEMPERATURE, 2),
                   std::string(1, temperature_letter()));
    condition_line(unit, TARGET_VARIABLE_PRESSURE, 'P', CURRENT_PRESSURE / listed_pressure_factor(), pressure_unit_name());
    // This changes the shared total itself, so the system density lines also work with the volume
    // condition.
    if (VOLUME_CONDITION > 0.0) TOTAL_VOLUME = VOLUME_CONDITION;
    condition_line(unit, TARGET_VARIABLE_VOLUME, 'V', TOTAL_VOLUME / listed_volume_factor(), volume_unit_name());

    if (NUM_SOLUTION_CONSTITUENTS > 0) {
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p)
            if (PHASE_CALC_STATUS(p) != 0) solution_phase_values(p);

        // Phase order: the gas first, then by descending total, equal totals
        // by descending activity; instances of equal activity together.
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) SORT_INDEX_SAVE(p) = SORT_INDEX(p);
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            // Phase 1 gets a key far above any ordinary activity, which keeps it in front.
            CHEMICAL_POTENTIAL(p) = p == 1 ? 1e75 : PHASE_ACTIVITY(p);
            SORT_INDEX(p) = p;
        }
        for (int32_t p = 2; p <= NUM_SOLUTION_PHASES; ++p) {
            for (int32_t c = 0; c < PHASE_COPY_COUNT(p); ++c) {
                const int32_t a = PHASE_COPY(p, c), b = PHASE_COPY(p, c + 1);
                if (a < 1 || b < 1) continue;
                // Activities that differ by rounding alone are made identical so that instances
                // stay together: 0.5 and 0.50000000001 differ by 1e-11, below the limit of about
                // 5e-11. Two zeros fail the test but are equal already.
                if (std::abs(CHEMICAL_POTENTIAL(a) - CHEMICAL_POTENTIAL(b)) < 1e-10 * CHEMICAL_POTENTIAL(b))
                    CHEMICAL_POTENTIAL(a) = CHEMICAL_POTENTIAL(b);
            }
        }
        SORT_BY_VALUE(FIRST_PHASE_INDEX, NUM_SOLUTION_PHASES, 5);
        // The phase sort used the same leading elements as the gas constituents; without this
        // their listing order would be lost.
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) SORT_INDEX(p) = SORT_INDEX_SAVE(p);
    }

    if (NUM_SOLUTION_PHASES != PURE_PSEUDO_PHASE) {
        for (int32_t j = FIRST_PURE_SPECIES; j <= NUM_SPECIES; ++j) {
            // Pure species need no fraction, only amount and activity, and the activity is their
            // sort key.
            SPECIES_WORK_2(j) = AMOUNT_UNIT_MASS(j) * SPECIES_AMOUNT(j);
            CHEMICAL_POTENTIAL(j) = SPECIES_ACTIVITY(j);
            SORT_INDEX(j) = j;
        }
        SORT_BY_VALUE(FIRST_PURE_SPECIES, NUM_SPECIES, 1);
    }
}

}  // namespace thermocore
