// The settings listing: units, target limits, conditions, target and the
// dormant and eliminated phases and constituents, written to the LIST unit.
#include <string>
#include <string_view>

#include "calculation/conditions.hpp"
#include "calculation/listings.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "thermocore.h"
#include "units.hpp"
#include "unitio/unitio.hpp"

namespace thermocore {

namespace {

// An empty record, then one blank and the title.
void titled(int32_t unit, std::string_view title) {
    write_line(unit, "");
    write_line(unit, " " + std::string(title));
}

// Each character of set is tested on its own, so " +" means blank or plus, not the two-character
// string.
bool status_in(char s, std::string_view set) { return set.find(s) != std::string_view::npos; }

// Statuses of the constituents of solution phase p.
bool any_status(int32_t p, std::string_view set) {
    // The range is inclusive at both ends. A phase with an empty range gives false here but true
    // in all_status, so it would count as eliminated and not as dormant.
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i)
        if (status_in(CONSTITUENT_STATUS(i), set)) return true;
    return false;
}
bool all_status(int32_t p, std::string_view set) {
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i)
        if (!status_in(CONSTITUENT_STATUS(i), set)) return false;
    return true;
}

// Phase numbers above NUM_SOLUTION_PHASES are pure phases, judged by the status of their one
// species. A solution phase is dormant when no constituent is ' ' or '+' and at least one is
// something other than '#' or '?'. Statuses "!#" make it dormant, "#?" eliminated and "!+"
// neither, so no solution phase is listed under both headings.
bool phase_dormant(int32_t p) {
    if (p > NUM_SOLUTION_PHASES) return CONSTITUENT_STATUS(PURE_PHASE_SPECIES(p)) == '!';
    return !any_status(p, " +") && !all_status(p, "#?");
}
bool phase_eliminated(int32_t p) {
    // For a pure phase only '#' counts as eliminated, while a solution phase also accepts '?'.
    if (p > NUM_SOLUTION_PHASES) return CONSTITUENT_STATUS(PURE_PHASE_SPECIES(p)) == '#';
    return all_status(p, "#?");
}

// The label line " *P =" / " P =" with its value and unit.
void write_value_line(int32_t unit, bool starred, char letter, double value, std::string_view unit_name) {
    // The label must be in the shared LINE_BUFFER before PUT_REAL_FIELD runs, and the text is
    // taken back only after that. The field position is the label length plus one: 6 for the five
    // characters of " *P =", 5 for " P =".
    LINE_BUFFER.assign(starred ? std::string(" *") + letter + " =" : std::string(" ") + letter + " =");
    PUT_REAL_FIELD(0, starred ? 6 : 5, value, unit);
    write_line(unit, std::string(line_buffer_and_blank()) + std::string(unit_name));
}

void write_system_units(int32_t unit) {
    bool changed = false;
    // Entries 5 to 9 are all zero while no unit has been changed, and the block is then left out.
    // One non-zero entry is enough to list all five units.
    for (int k = 5; k <= 9; ++k) changed = changed || SYSTEM_UNITS(k) != 0;
    if (!changed) return;
    write_line(unit, " SYSTEM UNITS:");
    write_line(unit, " Pressure     : " + std::string(pressure_unit_name()));
    write_line(unit, " Volume       : " + std::string(volume_unit_name()));
    write_line(unit, std::string(" Temperature  : ") + temperature_letter());
    write_line(unit, " Energy       : " + std::string(energy_unit_name()));
    write_line(unit, " Amount       : " + std::string(amount_unit_name()));
    write_line(unit, " ");
}

void write_target_limits(int32_t unit) {
    bool changed = false;
    // The comparison is exact, so a limit set again to its default value counts as unchanged. One
    // changed limit prints all three pairs.
    for (int k = 1; k <= 6; ++k) changed = changed || TARGET_LIMITS(k) != TARGET_LIMIT_DEFAULTS(k);
    if (!changed) return;
    write_line(unit, " TARGET LIMITS:");
    // Limits are stored in pairs, 1-2 for pressure, 3-4 for volume and 5-6 for temperature. They
    // are printed as stored, under fixed unit names, whatever units the caller has selected.
    write_line(unit, " Pressure/bar :" + sci_field(TARGET_LIMITS(1), 12, 5) + " " + sci_field(TARGET_LIMITS(2), 12, 5));
    write_line(unit, " Volume/dm3   :" + sci_field(TARGET_LIMITS(3), 12, 5) + " " + sci_field(TARGET_LIMITS(4), 12, 5));
    write_line(unit, " Temperature/K:" + fixed_field(TARGET_LIMITS(5), 8, 2) + fixed_field(TARGET_LIMITS(6), 13, 2));
    write_line(unit, "");
}

bool map_kind() { return TARGET_KIND == TARGET_KIND_MAP || TARGET_KIND == TARGET_KIND_MAP_LOCATING; }

void write_temperature(int32_t unit) {
    // Outside mapping, a temperature that is itself the target variable is the unknown being
    // sought, so it is not listed as a condition.
    if (TARGET_VARIABLE == TARGET_VARIABLE_TEMPERATURE && !map_kind()) return;
    const std::string letter(1, temperature_letter());
    // A zero step means one temperature, not a range. The star can only appear for the locating
    // map, because the early return has already removed the non-map targets on temperature.
    if (MAP_RANGE(6) == 0.0) {
        const char* label = (TARGET_VARIABLE == TARGET_VARIABLE_TEMPERATURE &&
                             TARGET_KIND == TARGET_KIND_MAP_LOCATING) ? " *T" : " T";
        write_line(unit, std::string(label) + " =" + fixed_field(CONVERT_TEMPERATURE(CURRENT_TEMPERATURE, 2), 14, 8) +
                             " " + letter);
    } else {
        // The range is stored with its end before its start: entry 5 is START and entry 4 is END.
        // Both are converted to the listed scale, while the step in entry 6 is printed as stored.
        write_line(unit, " T <START,END,STEP> =" + fixed_field(CONVERT_TEMPERATURE(MAP_RANGE(5), 2), 8, 2) +
                             fixed_field(CONVERT_TEMPERATURE(MAP_RANGE(4), 2), 9, 2) +
                             fixed_field(MAP_RANGE(6), 9, 2) + " " + letter);
    }
}

void write_pressure_or_volume(int32_t unit) {
    if ((TARGET_VARIABLE == TARGET_VARIABLE_PRESSURE || TARGET_VARIABLE == TARGET_VARIABLE_VOLUME) && !map_kind())
        return;
    // The order of these tests matters. A factor other than 1 marks a pressure range and must be
    // tested first, since a rising pressure range also has entry 1 above entry 2 and would
    // otherwise be listed as a volume range.
    if (MAP_RANGE(3) != 1.0) {
        const double f = GET_UNIT_FACTOR(12);
        write_line(unit, " P <START,END,FACTOR> =" + sci_field(MAP_RANGE(2) * f, 12, 5) + " " +
                             sci_field(MAP_RANGE(1) * f, 12, 5) + " " + sci_field(MAP_RANGE(3), 12, 5) + " " +
                             std::string(pressure_unit_name()));
    } else if (MAP_RANGE(1) > MAP_RANGE(2)) {
        const double f = GET_UNIT_FACTOR(11);
        // The stored factor is 1 in this branch, so the printed one is derived as end over start:
        // a range from 2 to 10 shows 5. Multiplying both ends by f does not change that ratio.
        write_line(unit, " V <START,END,FACTOR> =" + sci_field(MAP_RANGE(2) * f, 12, 5) + " " +
                             sci_field(MAP_RANGE(1) * f, 12, 5) + " " +
                             sci_field(MAP_RANGE(1) / MAP_RANGE(2), 12, 5) + " " + std::string(volume_unit_name()));
    } else if (VOLUME_CONDITION == 0.0) {
        WRITE_PRESSURE_LINE(unit);
    } else {
        WRITE_VOLUME_LINE(unit);
    }
}

void write_incoming(int32_t unit) {
    // With no incoming conditions the whole section is dropped, including the electron constraint
    // and stream property lines at its end.
    if (CONDITION_COUNT <= 0) return;
    const bool streams = CONDITION_SOURCE == CONDITION_SOURCE_STREAMS;
    if (streams) {
        std::string title = "STREAM NAME             STREAM NUMBER   TEMPERATURE/";
        title += temperature_letter();
        title += PRESSURE_LABEL.view();
        titled(unit, title);
        for (int32_t i = 1; i <= CONDITION_COUNT; ++i) {
            const int32_t s = INCOMING_STREAM(i);
            bool first = true;
            // A stream is listed once, at its first occurrence among the conditions: stream
            // numbers 2, 1, 2 give rows for 2 and then 1. The range test on s comes before it is
            // used as an index into the stream tables.
            for (int32_t j = 1; j < i && first; ++j) first = INCOMING_STREAM(j) != s;
            if (!first || s < 1 || s > MAX_CONDITIONS) continue;
            const std::string_view name = STREAM_NAMES(s).view();
            // A removed name suppresses only this header row. The constituent loop below does not
            // look at stream names.
            if (STREAM_NAMES(s).text() == REMOVED_STREAM_NAME) continue;
            write_line(unit, " " + std::string(name.substr(0, 77)));
            write_line(unit, std::string(25, ' ') + int_field(s, 7) + std::string(9, ' ') +
                                 fixed_field(CONVERT_TEMPERATURE(STREAM_TEMPERATURE(s), 2), 10, 2) +
                                 std::string(6, ' ') + sci_field(STREAM_PRESSURE(s) * GET_UNIT_FACTOR(12), 11, 4));
        }
        titled(unit, "STREAM NUMBER STREAM CONSTITUENT");
    } else {
        titled(unit, "STREAM CONSTITUENT");
    }
    for (int32_t i = 1; i <= CONDITION_COUNT; ++i) {
        const int32_t g = INCOMING_SPECIES(i);
        const int32_t kind = INCOMING_KIND(i);
        NAME_WORK.blank();
        std::string label;
        // An activity condition on a gas constituent is labelled as a fugacity with the pressure
        // unit. A kind matching none of these leaves the label blank.
        if (kind == INCOMING_KIND_AMOUNT) label = "AMOUNT/" + std::string(amount_unit_name());
        else if (kind == INCOMING_KIND_POTENTIAL) label = "POTENTIAL/" + std::string(energy_unit_name());
        else if (kind == INCOMING_KIND_ACTIVITY && g <= NUM_GAS_CONSTITUENTS)
            label = "FUGACITY/" + std::string(pressure_unit_name());
        else if (kind == INCOMING_KIND_ACTIVITY) label = "ACTIVITY";
        // At most 14 characters of the label are copied, into positions 16 to 29, so that a long
        // unit name cannot run into the '=' at 30.
        for (std::size_t k = 0; k < label.size() && 16 + k <= 29; ++k) NAME_WORK.at(16 + static_cast<int>(k)) = label[k];
        NAME_WORK.at(30) = '=';
        // Only amounts are scaled by the species' unit mass. Potentials and activities use 1.0 and
        // print as stored.
        const double m = kind == INCOMING_KIND_AMOUNT ? AMOUNT_UNIT_MASS(g) : 1.0;
        const auto value = [](double v) { return " " + sci_field(v, 21, 14); };
        if (streams) {
            write_line(unit, int_field(INCOMING_STREAM(i), 8) + std::string(7, ' ') + std::string(species_display(g)));
            std::string line(NAME_WORK.view().substr(0, 30));
            // A non-zero search delta prints two values, the base and base plus delta: base 1 with
            // delta 0.5 gives 1 and 1.5. Map kinds skip this and print from INCOMING_AMOUNT.
            if (!map_kind() && INCOMING_SEARCH_DELTA(i) != 0.0) {
                write_line(unit, line + value(INCOMING_SEARCH_BASE(i) * m) +
                                     value((INCOMING_SEARCH_BASE(i) + INCOMING_SEARCH_DELTA(i)) * m));
            } else if (INCOMING_AMOUNT(i, 3) != 0.0) {
                write_line(unit, line + value(INCOMING_AMOUNT(i, 1) * m) + value(INCOMING_AMOUNT(i, 2) * m));
                // The 31 blanks equal the 30-character prefix plus the blank that value() puts in
                // front, so the third amount stands under the first.
                write_line(unit, std::string(31, ' ') + sci_field(INCOMING_AMOUNT(i, 3) * m, 21, 14));
            } else {
                write_line(unit, line + value(INCOMING_AMOUNT(i, 1) * m));
            }
        } else {
            write_line(unit, " " + std::string(species_display(g)));
            // Keeps the last 16 of the 30 characters used in the stream layout, dropping most of
            // the left indent.
            std::string line(NAME_WORK.view().substr(14, 16));
            if (INCOMING_SEARCH_DELTA(i) != 0.0) {
                write_line(unit, line + value(INCOMING_SEARCH_BASE(i) * m) +
                                     value((INCOMING_SEARCH_BASE(i) + INCOMING_SEARCH_DELTA(i)) * m));
            } else {
                write_line(unit, line + value(INCOMING_AMOUNT(i, 1) * m));
            }
        }
    }
    // Both switches are read by their lowest bit alone, so 1 and 3 mean on while 0 and 2 mean off.
    titled(unit, (ELECTRON_CONSTRAINT & 1) ? "ACTIVE ELECTRON CONSTRAINT" : "INACTIVE ELECTRON CONSTRAINT");
    titled(unit, (STREAM_PROPERTY_SWITCH & 1) ? "STREAM PROPERTIES WILL BE CALCULATED"
                                              : "STREAM PROPERTIES WILL NOT BE CALCULATED");
}

void write_target(int32_t unit) {
    if (TARGET_KIND == TARGET_KIND_NONE) return;
    const int32_t kind = TARGET_KIND;
    if (map_kind()) {
        titled(unit, "ONE-DIMENSIONAL PHASE MAPPING");
        return;
    }
    // A non-zero TARGET_INDEX is a species number for activity and mole fraction targets and a
    // phase number for the other kinds handled here. Zero leads on to the extensive property
    // targets below.
    if (TARGET_INDEX != 0) {
        std::string first, second, label;
        const int32_t t = TARGET_INDEX;
        const std::string amount(amount_unit_name());
        switch (kind) {
            case TARGET_KIND_PRECIPITATION:
                first = " PRECIPITATION";
                second = " PHASE:" + std::string(phase_name(t));
                break;
            case TARGET_KIND_FORMATION:
                first = " FORMATION";
                second = " PHASE:" + std::string(phase_name(t));
                label = " AMOUNT/" + amount;
                break;
            case TARGET_KIND_ACTIVITY:
            case TARGET_KIND_MOLE_FRACTION:
                first = " FORMATION";
                second = " SPECIES: " + std::string(species_display(t));
                label = (kind == TARGET_KIND_ACTIVITY ? " ACTIVITY/" : " MOLE FRACTION/") + amount;
                break;
            case TARGET_KIND_COMPONENT_FRACTION: {
                first = " FORMATION";
                const std::string_view ph = phase_name(t);
                // Component names follow the species in the same name table, hence the NUM_SPECIES
                // offset. The first character of the phase name is dropped so that the rest joins
                // the slash, and the empty test is needed because substr(1) on an empty view
                // throws.
                second = " COMPONENT:" + std::string(species_name(NUM_SPECIES + TARGET_COMPONENT)) + "/" +
                         std::string(ph.empty() ? ph : ph.substr(1));
                label = " MOLE FRACTION/" + amount;
                break;
            }
            // Returning here, before the empty record is written, means an unlisted kind leaves no
            // trace in the output.
            default: return;
        }
        write_line(unit, "");
        write_line(unit, first + " TARGET" + second);
        // A precipitation target sets no label and so gets no equilibrium value line.
        if (!label.empty()) write_line(unit, " EQUILIBRIUM" + label + " =" + sci_field(TARGET_VALUE, 11, 4));
        return;
    }
    // The kind packs two numbers: the remainder is the property and the quotient the phase. Thus 3
    // * TARGET_KIND_PER_PHASE + 2 is dH for phase 3. The range test also protects the labels[k -
    // 1] lookup, which has five entries.
    const int32_t k = kind % TARGET_KIND_PER_PHASE;
    if (k < TARGET_KIND_SYSTEM_FIRST || k > TARGET_KIND_SYSTEM_LAST) return;
    std::string per_degree(energy_unit_name());
    per_degree += SYSTEM_UNITS(7) == 2 ? ".F-1" : ".K-1";
    const std::string labels[] = {"dCp/" + per_degree, "dH/" + std::string(energy_unit_name()), "dS/" + per_degree,
                                  "dG/" + std::string(energy_unit_name()), "dV/" + std::string(volume_unit_name())};
    NAME_WORK.assign(labels[k - 1]);
    write_line(unit, "");
    if (kind <= TARGET_KIND_SYSTEM_LAST) {
        write_line(unit, " EXTENSIVE PROPERTY TARGET:");
    } else {
        const int32_t p = kind / TARGET_KIND_PER_PHASE;
        // A phase number out of range yields an empty name, and the heading then reads "FOR:".
        const std::string name = (p >= 1 && p <= LAST_PHASE_INDEX) ? std::string(phase_name(p)) : std::string();
        write_line(unit, " EXTENSIVE PROPERTY TARGET FOR" + name + ":");
    }
    // Properties 1 to 5 map to unit factors 7 to 11. For dV this gives 11, the same factor used
    // for the volume range line.
    const int32_t code = k + 6;
    write_line(unit, " " + std::string(NAME_WORK.text()) + " = " + sci_field(TARGET_VALUE * GET_UNIT_FACTOR(code), 11, 4));
}

void write_phase_statuses(int32_t unit) {
    // Each title is held back until the first match, so a section with nothing to list prints
    // nothing. The flag has to be set again before each of the four passes.
    bool first = true;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        if (!phase_dormant(p)) continue;
        if (first) titled(unit, "DORMANT PHASES:");
        first = false;
        write_line(unit, phase_name(p));
    }
    if (NUM_SOLUTION_CONSTITUENTS > 0) {
        first = true;
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            // Only phases with at least one ' ' or '+' constituent are searched, because a wholly
            // dormant phase is already listed above by name.
            if (!any_status(p, " +")) continue;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) {
                if (!status_in(CONSTITUENT_STATUS(i), "!-")) continue;
                if (first) titled(unit, "DORMANT CONSTITUENTS:");
                first = false;
                write_line(unit, " " + std::string(species_display(i)));
            }
        }
    }
    first = true;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        if (!phase_eliminated(p)) continue;
        if (first) titled(unit, "ELIMINATED PHASES:");
        first = false;
        write_line(unit, phase_name(p));
    }
    if (NUM_SOLUTION_CONSTITUENTS > 0) {
        first = true;
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            // Wholly eliminated phases are skipped as already listed. A dormant phase is still
            // searched, so statuses "!#" list the phase as dormant and its second constituent
            // here.
            if (all_status(p, "#?")) continue;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) {
                if (!status_in(CONSTITUENT_STATUS(i), "#?")) continue;
                if (first) titled(unit, "ELIMINATED CONSTITUENTS:");
                first = false;
                write_line(unit, " " + std::string(species_display(i)));
            }
        }
    }
}

}  // namespace

void WRITE_PRESSURE_LINE(int32_t unit) {
    // The star marks pressure as the target variable, except in a plain map. Calls from
    // write_pressure_or_volume can show it only for the locating map, since that method returns
    // early for non-map targets on pressure.
    const bool starred = TARGET_VARIABLE == TARGET_VARIABLE_PRESSURE && TARGET_KIND != TARGET_KIND_MAP;
    write_value_line(unit, starred, 'P', CURRENT_PRESSURE / listed_pressure_factor(), pressure_unit_name());
}

void WRITE_VOLUME_LINE(int32_t unit) {
    // Listing has a side effect here: a positive volume condition overwrites the shared
    // TOTAL_VOLUME. Otherwise the value already held there is printed.
    if (VOLUME_CONDITION > 0.0) TOTAL_VOLUME = VOLUME_CONDITION;
    const bool starred = TARGET_VARIABLE == TARGET_VARIABLE_VOLUME && TARGET_KIND != TARGET_KIND_MAP;
    write_value_line(unit, starred, 'V', TOTAL_VOLUME / listed_volume_factor(), volume_unit_name());
}

}  // namespace thermocore

using namespace thermocore;

// C entry point that writes the whole listing to LIST_UNIT. The work runs in a lambda handed to
// run_exported, so each return inside leaves only the lambda, and *ERR is cleared only once all
// sections have been written.
extern "C" void TQSHOW(int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQSHOW", ERR, true)) return;
        const int32_t unit = LIST_UNIT;
        // This first blank record also tests the unit: if it cannot be written, message 102 is
        // reported and no section is attempted.
        if (unitio::write_record(unit, " ") != 0) {
            REPORT_MESSAGE(102, " ", 1, 0, *ERR);
            return;
        }
        write_system_units(unit);
        write_target_limits(unit);
        write_temperature(unit);
        write_pressure_or_volume(unit);
        write_incoming(unit);
        write_target(unit);
        if (TARGET_VARIABLE >= TARGET_VARIABLE_PRESSURE && TARGET_VARIABLE <= TARGET_VARIABLE_AMOUNT) {
            static constexpr const char* names[] = {"PRESSURE", "VOLUME", "TEMPERATURE", "ALPHA"};
            write_line(unit, "");
            // The lookup relies on the target variable codes running consecutively from 1 in the
            // order of names. This line appears even when no target is set, as long as the code is
            // in range.
            write_line(unit, std::string(" TARGET VARIABLE LAST IN USE: ") + names[TARGET_VARIABLE - 1]);
        }
        write_phase_statuses(unit);
        *ERR = 0;
    });
}
