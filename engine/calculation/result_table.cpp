// The result table of an equilibrium on the LIST unit: conditions, incoming
// amounts, one block per solution phase, the stoichiometric phases, the
// extensive properties, the phase property block, densities and notes.
#include <string>

#include "calculation/listings.hpp"
#include "minimiser/services.hpp"
#include "units.hpp"

namespace thermocore {

namespace {

// Numeric columns are 11 wide. A solution row is therefore label 33, amount 11, gap 4, fraction
// 11, gap 4, activity 11, which makes 74 columns. The blank runs and the NOT CALCD. texts below
// are cut to the same sum, so changing this width means changing them too.
std::string sci(double v) { return sci_field(v, 11, 4); }
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }
bool model_is(int32_t p, const char* code) { return MODEL_CODE(p).view() == code; }
bool aqueous(int32_t p) { return MODEL_CODE(p).at(5) == 'Z'; }
bool mass_unit() { return SYSTEM_UNITS(9) != 0; }
std::string amount_word() { return std::string(UNIT_LABELS.AMOUNT_WORD.view()); }
const std::string star_rule(73, '*');

// The label is 28 characters of the name, the status in place of the 29th, characters 30 and 31,
// and two blanks. That makes 33 columns, which the blanks(33) in the headers rely on.
void build_row_label(int32_t d) {
    std::string label(SPECIES_NAMES(d).view().substr(0, 28));
    label += CONSTITUENT_STATUS(d);
    label += SPECIES_NAMES(d).view().substr(29, 2);
    label += "  ";
    ROW_LABEL.assign(label);
}

// A row built in LINE_BUFFER, written with the activity mark of species d
// spliced in at columns 63 and 64.
void write_marked_row(int32_t unit, int32_t d) {
    // The cut at 74 ends the row at the last activity digit. Column 63 is the end of the gap and
    // column 64 the first of the activity field, so a mark such as " >" lands directly before the
    // number.
    std::string row(LINE_BUFFER.view().substr(0, 74));
    row[62] = ACTIVITY_MARK(d).at(1);
    row[63] = ACTIVITY_MARK(d).at(2);
    row[0] = ' ';
    write_line(unit, row);
}

// Rows of stoichiometric phases have no fraction column, and p is read only when solution is true.
// That is why the caller can pass 0 for it there.
void species_row(int32_t unit, int32_t d, int32_t p, bool solution) {
    build_row_label(d);
    const std::string label(ROW_LABEL.view());
    const double a = SPECIES_ACTIVITY(d);
    if (a > 0.0) {
        std::string line;
        // 19 blanks stand for gap 4, the absent fraction 11 and gap 4, so the activity stays under
        // that of the solution rows.
        if (!solution) line = label + sci(SPECIES_WORK_2(d)) + blanks(19) + sci(a);
        else if (LISTED_FRACTION(d) > 0.0)
            line = label + sci(SPECIES_WORK_2(d)) + blanks(4) + sci(LISTED_FRACTION(d)) + blanks(4) + sci(a);
        else if (SPECIES_WORK_3(p) > 0.0) line = label + " NOT CALCD.     NOT CALCD.    " + sci(a);
        else line = label + sci(0.0) + "     NOT CALCD.    " + sci(a);
        // write_marked_row takes its text from LINE_BUFFER, so the line has to be stored before
        // the call.
        LINE_BUFFER.assign(line);
        write_marked_row(unit, d);
    } else if (solution) {
        // Rows without an activity bypass write_marked_row, which would otherwise splice a mark
        // into the words NOT CALCD.
        write_line(unit, label + sci(0.0) + "     NOT CALCD." + "     NOT CALCD.");
    } else {
        write_line(unit, label + sci(0.0) + blanks(20) + "NOT CALCD.");
    }
    WRITE_SPECIES_FOOTNOTES(d, unit);
}

// Phases beyond MAX_PHASES are left out of the list without a message; their rows are printed all
// the same.
void append_listed(int32_t p) {
    if (LISTED_PHASE_COUNT < MAX_PHASES) LISTED_PHASES(++LISTED_PHASE_COUNT) = p;
}

// Phase line, rows, TOTAL line and details of solution phase p.
void solution_block(int32_t unit, int32_t p, bool first_listed) {
    const std::string name(PHASE_NAMES(p).view());
    if (first_listed) {
        write_line(unit, "");
        if (p == 1) {
            // The gas header keeps only the first 20 characters of its column header, which are
            // the fraction word, so that FUGACITY replaces ACTIVITY.
            write_line(unit, blanks(33) + "EQUIL AMOUNT" + std::string(PHASE_COLUMN_HEADER(1).view().substr(0, 20)) +
                                 "FUGACITY");
            LINE_BUFFER.assign(" PHASE:" + name + "  mol" + blanks(27) + std::string(UNIT_LABELS.PRESSURE_WORD.view()));
        } else {
            write_line(unit, blanks(33) + "EQUIL AMOUNT" + std::string(PHASE_COLUMN_HEADER(p).view()));
            LINE_BUFFER.assign(" PHASE:" + name + " " + amount_word());
        }
    } else {
        // After the first block the column titles share the phase line instead of taking a header
        // line of their own.
        LINE_BUFFER.assign(" PHASE:" + name + " " + amount_word() + blanks(4) +
                           std::string(PHASE_COLUMN_HEADER(p).view()));
    }
    // Only a phase with a higher-numbered last copy gets here: if the last copy is 5, phases 3 and
    // 4 pass and 5 does not. The phase line is already in LINE_BUFFER and is written only after
    // this call.
    if (p != 1 && p < PHASE_COPY(p, PHASE_COPY_COUNT(p))) LABEL_DUPLICATE_PHASES(p);
    write_line_buffer(unit);

    if (p == 1) {
        // Gas constituents follow SORT_INDEX, while those of other phases are listed in storage
        // order.
        for (int32_t j = 1; j <= NUM_GAS_CONSTITUENTS; ++j) {
            const int32_t d = SORT_INDEX(j);
            if (SPECIES_CALC_STATUS(d) > 1) species_row(unit, d, p, true);
        }
    } else {
        for (int32_t d = PHASE_FIRST(p); d <= PHASE_LAST(p); ++d)
            if (SPECIES_CALC_STATUS(d) > 1) species_row(unit, d, p, true);
    }
    // These phases get no fraction total; 19 blanks replace the 1.0 and its two gaps so that the
    // activity column does not shift.
    if (model_is(p, " SUBS ") || aqueous(p))
        write_line(unit, " TOTAL:" + blanks(26) + sci(SPECIES_WORK_3(p)) + blanks(19) + sci(PHASE_ACTIVITY(p)));
    else
        write_line(unit, " TOTAL:" + blanks(26) + sci(SPECIES_WORK_3(p)) + blanks(4) + sci(1.0) + blanks(4) +
                             sci(PHASE_ACTIVITY(p)));
    // The exact test against 1.0 lets in a phase that is stable with zero amount. It depends on
    // the rounding done in the header step, which must therefore run before the blocks.
    if (SPECIES_WORK_3(p) > 0.0 || PHASE_ACTIVITY(p) == 1.0) {
        append_listed(p);
        WRITE_PHASE_DETAILS(p, unit);
    }
}

// Expects five values in the order Cp, H, S, G, V, with values[0] as the first; their unit factors
// have codes 7 to 11. PROPERTY_UNIT_LINE must have been filled beforehand.
void property_block(int32_t unit, const char* title, const double* values) {
    write_line(unit, " " + star_rule);
    write_line(unit, std::string(" ") + title);
    write_line(unit, " " + std::string(PROPERTY_UNIT_LINE.view()));
    write_line(unit, " " + star_rule);
    std::string line = " ";
    for (int k = 1; k <= 5; ++k) {
        const int32_t code = k + 6;
        line += (k == 1 ? "" : "  ") + sci_field(GET_UNIT_FACTOR(code) * values[k - 1], 13, 6);
    }
    write_line(unit, line);
}

}  // namespace

// Writing the table also changes shared state: activities, column headers, instance flags and the
// list of listed phases. The steps depend on each other through these, so their order matters.
void WRITE_RESULT_TABLE(int32_t unit) {
    // 1-3: conditions, markers, units line of the property blocks.
    WRITE_CONDITION_LINE(unit);
    WRITE_SPECIES_FOOTNOTES(0, unit);
    const std::string per_kelvin(UNIT_LABELS.PER_KELVIN_LABEL.view());
    const std::string energy(UNIT_LABELS.ENERGY_WORD.view());
    // Built once here because each property block below prints it, including the initial-state
    // block that comes before the phases.
    PROPERTY_UNIT_LINE.assign(blanks(3) + per_kelvin + blanks(10) + energy + blanks(10) + per_kelvin + blanks(10) +
                              energy + blanks(12) + std::string(UNIT_LABELS.VOLUME_WORD.view()));
    const bool streams = CONDITION_SOURCE == CONDITION_SOURCE_STREAMS;

    // 4: incoming amounts.
    write_line(unit, "");
    if (!streams) {
        write_line(unit, " STREAM CONSTITUENTS" + blanks(13) + std::string(AMOUNT_LABEL.view()));
    } else {
        write_line(unit, " STREAM CONSTITUENTS" + blanks(13) + std::string(AMOUNT_LABEL.view()) + "  TEMPERATURE/" +
                             temperature_letter() + std::string(PRESSURE_LABEL.view()) + "  STREAM");
    }
    for (int32_t i = 1; i <= CONDITION_COUNT; ++i) {
        const int32_t g = INCOMING_SPECIES(i);
        // Marked entries are those given as something other than an amount, and those whose amount
        // a target search varies, except in a map.
        const bool marked =
            INCOMING_KIND(i) != INCOMING_KIND_AMOUNT || (TARGET_VARIABLE == TARGET_VARIABLE_AMOUNT &&
                                                         TARGET_KIND != TARGET_KIND_MAP && INCOMING_SEARCH_DELTA(i) != 0.0);
        char label[32];
        BUILD_ENTRY_LABEL(label, g, marked ? 2 : 1);
        // The label buffer is turned into a string by its length, so no terminating null is
        // needed. With the added blank it fills the usual 33 columns.
        std::string line = std::string(label, 32) + " " + sci(AMOUNT_UNIT_MASS(g) * INCOMING_AMOUNT_USED(i));
        if (streams) {
            line += blanks(5) + fixed_field(CONVERT_TEMPERATURE(ENTRY_TEMPERATURE(i), 2), 8, 2) + blanks(6) +
                    sci(ENTRY_PRESSURE(i) * GET_UNIT_FACTOR(12)) + int_field(INCOMING_STREAM(i), 7);
        }
        write_line(unit, line);
    }
    if (streams && (STREAM_PROPERTY_SWITCH & 1) != 0) {
        double initial[5];
        // The change is final minus initial, so the initial state is recovered by subtraction: a
        // final value of 500 with a change of -200 gives 700.
        for (int k = 1; k <= 5; ++k) initial[k - 1] = SYSTEM_PROPERTY(k) - PROPERTY_CHANGE(k);
        property_block(unit, "    Cp_INI         H_INI          S_INI          G_INI          V_INI", initial);
    }

    // 5-7: warnings.
    if (CALCULATION_STATE == -2) {
        // State -2 is below zero, so PREPARE_AND_MINIMISE still evaluates the results; the table
        // is printed with this warning.
        write_line(unit, "  ");
        write_line(unit, " The solution is numerically unstable");
    }
    if ((NEGATIVE_VOLUME_FLAG & 1) != 0) {
        write_line(unit, "  ");
        write_line(unit, " The calculated total volume for a phase is negative");
    }
    bool first_dormant = true;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        std::string name;
        if (p <= NUM_SOLUTION_PHASES) {
            // The margin of 1e-10 keeps rounding noise out: a stable phase at 1.00000000005 gives
            // no warning. The negated comparison also skips a NaN.
            if (!(PHASE_ACTIVITY(p) > 1.0000000001)) continue;
            name = std::string(phase_name(p).substr(1));
        } else {
            const int32_t s = PURE_PHASE_SPECIES(p);
            if (!(SPECIES_CALC_STATUS(s) > 1 && SPECIES_ACTIVITY(s) > 1.0000000001)) continue;
            name = std::string(species_name(s).substr(1));
        }
        if (first_dormant) write_line(unit, "  ");
        first_dormant = false;
        write_line(unit, " " + name + ", selected as a dormant phase, has an activity > 1");
    }

    // 8-9: column headers and activity marks.
    if (NUM_SOLUTION_CONSTITUENTS > 0) {
        // Each word below is exactly 20 characters long. The gas header cuts at that length, and
        // ACTIVITY lines up because of it.
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            const char* word;
            if (aqueous(p)) {
                word = mass_unit() ? "     G/KG H2O       " : "     MOLALITY       ";
            } else if (model_is(p, " SUBS ")) {
                word = mass_unit() ? "  SITE MASS FRAC    " : "  SITE FRACTION     ";
            } else {
                // Rounds an activity such as 0.99999999995 to exactly 1, since the later listing
                // test compares for equality.
                if ((MODEL_CODE(p).at(1) == ' ' || MODEL_CODE(p).view().substr(0, 5) == " SUBO") &&
                    std::abs(PHASE_ACTIVITY(p) - 1.0) < 1e-10)
                    PHASE_ACTIVITY(p) = 1.0;
                // The gas phase stays on mole fractions even with a mass unit.
                word = mass_unit() && p != 1 ? "  MASS FRACTION     " : "  MOLE FRACTION     ";
            }
            PHASE_COLUMN_HEADER(p).assign(std::string(word) + "ACTIVITY");
            INSTANCE_LISTED(p) = 0;
            INSTANCE_DONE(p) = 0;
        }
    }
    for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
        for (int32_t d = PHASE_FIRST(p); d <= PHASE_LAST(p); ++d) {
            // Skipped species keep whatever mark they had. This does not show, because a row
            // prints its mark only for a status above 1 and a positive activity.
            if (SPECIES_CALC_STATUS(d) == 1 || SPECIES_ACTIVITY(d) == 0.0) continue;
            const double a = SPECIES_ACTIVITY(d);
            if (a == 1e75) {
                ACTIVITY_MARK(d).assign(" >");
            } else if (a <= 1e-75) {
                ACTIVITY_MARK(d).assign(" <");
            } else {
                ACTIVITY_MARK(d).assign("  ");
                // The quotient is stored in place because species_row prints straight from
                // SPECIES_ACTIVITY. Values at the 1e75 and 1e-75 limits are not divided, so they
                // print as the limit beside their mark.
                if (p >= 2 && p <= NUM_SOLUTION_PHASES && model_is(p, " IDBS ")) SPECIES_ACTIVITY(d) /= CURRENT_PRESSURE;
            }
        }
    }

    // 10-11: solution phases in listing order.
    ROW_LABEL.blank();
    LISTED_PHASE_COUNT = 0;
    bool first_listed = true;
    for (int32_t k = PHASE_INDEX_OFFSET + 1; k <= NUM_SOLUTION_PHASES && NUM_SOLUTION_CONSTITUENTS > 0; ++k) {
        const int32_t base = SORTED_ORDER(k);
        if (base < 1 || base > NUM_SOLUTION_PHASES || PHASE_CALC_STATUS(base) == 0) continue;
        if (!first_listed && (INSTANCE_DONE(base) != 0 || INSTANCE_LISTED(base) != 0)) continue;
        solution_block(unit, base, first_listed);
        first_listed = false;
        // Copies are printed directly after their base phase, wherever SORTED_ORDER has them.
        // INSTANCE_DONE is set even for a copy that is not printed, so the outer loop passes over
        // it later.
        for (int32_t c = 1; c <= PHASE_COPY_COUNT(base); ++c) {
            const int32_t q = PHASE_COPY(base, c);
            if (q < 1 || q > NUM_SOLUTION_PHASES) continue;
            INSTANCE_DONE(q) = -1;
            if (PHASE_CALC_STATUS(q) != 0 && INSTANCE_LISTED(q) == 0) solution_block(unit, q, false);
        }
    }

    // 12: stoichiometric phases.
    if (PURE_PSEUDO_PHASE > NUM_SOLUTION_PHASES) {
        bool any = false;
        for (int32_t j = FIRST_PURE_SPECIES; j <= NUM_SPECIES && !any; ++j) any = SPECIES_CALC_STATUS(j) != 1;
        if (any) {
            // ROW_LABEL was blanked before the solution phases, so if it is still empty no species
            // row has been written and the full column header is needed.
            if (ROW_LABEL.text().empty()) {
                write_line(unit, "");
                write_line(unit, blanks(33) + "EQUIL AMOUNT" + blanks(20) + "ACTIVITY");
                write_line(unit, blanks(36) + amount_word());
            } else {
                write_line(unit, blanks(36) + amount_word() + blanks(24) + "ACTIVITY");
            }
            for (int32_t j = FIRST_PURE_SPECIES; j <= NUM_SPECIES; ++j) {
                const int32_t d = SORT_INDEX(j);
                if (SPECIES_CALC_STATUS(d) <= 1) continue;
                species_row(unit, d, 0, false);
                // A stable phase with zero amount is listed too, as for the solution phases.
                if (SPECIES_WORK_2(d) > 0.0 || SPECIES_ACTIVITY(d) == 1.0) append_listed(SPECIES_PURE_PHASE(d));
            }
        }
    }

    // 13: the gas constituents' activities back.
    if (NUM_GAS_CONSTITUENTS > 0 && PHASE_CALC_STATUS(1) != 0)
        for (int32_t k = 1; k <= NUM_GAS_CONSTITUENTS; ++k) SPECIES_ACTIVITY(k) = gas_activity_save(k);

    // 14: extensive properties.
    if ((STREAM_PROPERTY_SWITCH & 1) != 0 && streams)
        property_block(unit, "   DELTA Cp       DELTA H        DELTA S        DELTA G        DELTA V",
                       PROPERTY_CHANGE.based() + 1);
    // based() is indexed from 1, so adding 1 gives the address of the first value, which
    // property_block reads as values[0].
    property_block(unit, "      Cp             H              S              G              V",
                   SYSTEM_PROPERTY.based() + 1);
    if (TARGET_INDEX == 0 && TARGET_KIND > TARGET_KIND_PER_PHASE) {
        // The phase number is the whole quotient of the target kind. A number outside the phase
        // range gives an empty name instead of a lookup.
        const int32_t p = TARGET_KIND / TARGET_KIND_PER_PHASE;
        const std::string name = (p >= 1 && p <= LAST_PHASE_INDEX) ? std::string(phase_name(p)) : std::string();
        write_line(unit, " (THE EXTENSIVE PROPERTIES ARE CALCULATED FOR" + name + ")");
    }

    // 15-18: phase properties, densities, notes and footnotes.
    WRITE_PROPERTY_LINES(unit);
    if (NUM_SOLUTION_CONSTITUENTS > 0) WRITE_PHASE_NOTES(1, unit);
    // The footnote routine is called with 0 before the table, with the species after each row, and
    // with -1 here once all rows are written.
    WRITE_SPECIES_FOOTNOTES(-1, unit);
}

}  // namespace thermocore
