// The phase property block and the system density lines of the result
// table, and the temperature line.
#include <cmath>
#include <string>

#include "calculation/listings.hpp"
#include "units.hpp"

namespace thermocore {

// Writes the physical property block, the system density lines and the temperature line of the
// result table. A density of 1e75 means there is no value: such a phase gets no row, and a system
// density of 1e75 gets no line. Phases come in the order of LISTED_PHASES, which must be filled
// beforehand, and stored values are scaled to the listed units on the way out. The density and
// temperature lines are put together in the shared LINE_BUFFER, so the label must be assigned
// before its number is placed.
void WRITE_PROPERTY_LINES(int32_t unit) {
    int32_t from = 0;
    for (int32_t k = 1; k <= LISTED_PHASE_COUNT && from == 0; ++k) {
        const int32_t p = LISTED_PHASES(k);
        // Phase 1 cannot open the block, so a list with a density for phase 1 alone gets no
        // heading and no rows.
        if (p != 1 && PHASE_DENSITY(p) != 1e75) from = k;
    }
    if (from != 0) {
        const std::string rule(148, '*');
        write_line(unit, " " + rule);
        write_line(unit, " " + std::string("      Cp             H              S              G              V           Density      Thermal exp    Bulk modulus        Cv         Grueneisen"));
        write_line(unit, " " + std::string(PROPERTY_UNIT_LINE.view()) +
                             "           g.cm-3          K-1            bar          " +
                             std::string(UNIT_LABELS.PER_KELVIN_LABEL.view()));
        write_line(unit, " " + rule);
        const double fe = listed_energy_factor();
        const double fv = listed_volume_factor();
        // Cp, S and Cv are per degree; with a degree of 1/1.8 K, 18 per kelvin is listed as 10.
        const double per_degree = SYSTEM_UNITS(7) == 2 ? 1.8 : 1.0;
        for (int32_t k = from; k <= LISTED_PHASE_COUNT; ++k) {
            const int32_t p = LISTED_PHASES(k);
            if (PHASE_DENSITY(p) == 1e75) continue;
            double n;
            double v[5];
            if (p > NUM_SOLUTION_PHASES) {
                const int32_t s = PURE_PHASE_SPECIES(p);
                n = SPECIES_AMOUNT(s);
                for (int j = 0; j < 5; ++j) v[j] = SPECIES_PROPERTY(s, j + 1);
            } else {
                n = PHASE_AMOUNT(p);
                for (int j = 0; j < 5; ++j) v[j] = PHASE_PROPERTY(p, j + 1);
            }
            const std::string_view name = phase_name(p);
            // The first character of the name is dropped; the empty test is needed because
            // substr(1) throws on an empty view.
            write_line(unit, " " + std::string(name.empty() ? name : name.substr(1)));
            std::string line = " ";
            const auto add = [&line](double x, bool first) { line += (first ? "" : "  ") + sci_field(x, 13, 6); };
            for (int j = 0; j < 5; ++j) {
                double f = j == 4 ? fv : fe;
                // Entries 0 and 2 are Cp and S, the two that also carry the per-degree factor.
                if (j == 0 || j == 2) f *= per_degree;
                add(v[j] * CURRENT_RT * n / f, j == 0);
            }
            add(PHASE_DENSITY(p), false);
            add(THERMAL_EXPANSIVITY(p), false);
            add(BULK_MODULUS(p), false);
            // Unlike the five values above, Cv takes no CURRENT_RT factor, only amount and units.
            add(HEAT_CAPACITY_CV(p) * n / (fe * per_degree), false);
            add(GRUENEISEN_PARAMETER(p), false);
            write_line(unit, line);
        }
    }

    if ((NEGATIVE_VOLUME_FLAG & 1) != 0 || SYSTEM_DENSITY == 1e75) return;
    write_line(unit, "  ");
    const std::string label = " System density/g.cm-3 =";
    // Two densities are given only if phase 1 fills part of the volume. The relative 1e-14 keeps
    // rounding from passing for a remainder.
    if (PHASE_VOLUME(1) > 0.0 && std::fabs(PHASE_VOLUME(1) - TOTAL_VOLUME) > 1e-14 * TOTAL_VOLUME) {
        const std::string gas(phase_name(1));
        // The texts take 23 + 9 + 2 characters besides the name, so after a name of 5 the number
        // starts at column 40.
        const int32_t column = PHASE_NAME_LENGTH(1) + 35;
        LINE_BUFFER.assign(label.substr(0, 23) + "including" + gas + " =");
        PUT_REAL_FIELD(1, column, SYSTEM_DENSITY, unit);
        LINE_BUFFER.assign(label.substr(0, 23) + "excluding" + gas + " =");
        const double rest = TOTAL_VOLUME - PHASE_VOLUME(1);
        PUT_REAL_FIELD(1, column, rest != 0.0 ? (TOTAL_MASS - PHASE_MASS(1)) * 0.001 / rest : 1e75, unit);
    } else {
        LINE_BUFFER.assign(label);
        PUT_REAL_FIELD(1, 25, SYSTEM_DENSITY, unit);
    }
}

void WRITE_TEMPERATURE_LINE(int32_t unit) {
    const bool starred = TARGET_VARIABLE == TARGET_VARIABLE_TEMPERATURE && TARGET_KIND != TARGET_KIND_MAP;
    LINE_BUFFER.assign(starred ? " *T =" : " T =");
    // The star makes the label one character longer, so the number moves from column 5 to 6.
    PUT_FIXED_FIELD(starred ? 6 : 5, CONVERT_TEMPERATURE(CURRENT_TEMPERATURE, 2));
    write_line(unit, std::string(line_buffer_and_blank()) + temperature_letter());
}

}  // namespace thermocore
