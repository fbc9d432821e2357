// Text listings of the calculation control: the settings listing, the result
// table and its parts. The number fields of listing lines (PUT_REAL_FIELD,
// PUT_FIXED_FIELD, write_line_buffer) are in frame/line_fields.hpp.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine_state.hpp"
#include "frame/line_fields.hpp"

namespace thermocore {

// --- Settings listing --------------------------------------------------------

// The " P =" / " *P =" line and the " V =" / " *V =" line of the listings.
void WRITE_PRESSURE_LINE(int32_t unit);
void WRITE_VOLUME_LINE(int32_t unit);

// --- Result table --------------------------------------------------------------

// The result table of the evaluated equilibrium, written to unit.
void WRITE_RESULT_TABLE(int32_t unit);

// Condition lines (T, P, V) and the column values and listing order of the
// table.
void WRITE_CONDITION_LINE(int32_t unit);

// Details of solution phase p after its TOTAL line.
void WRITE_PHASE_DETAILS(int32_t p, int32_t unit);

// Phase property block and system density lines; the temperature line.
void WRITE_PROPERTY_LINES(int32_t unit);
void WRITE_TEMPERATURE_LINE(int32_t unit);

// 32-character label of a condition entry's species: form 1 plain, other
// values marked (" *").
void BUILD_ENTRY_LABEL(char* label, int32_t species, int32_t form);

// Appends the numbers of equal-composition instances to the phase line of p.
void LABEL_DUPLICATE_PHASES(int32_t p);

// mode 0: clear the counts and set the species markers; mode > 0: count the
// markers of species mode; mode < 0: write the footnotes to unit.
void WRITE_SPECIES_FOOTNOTES(int32_t mode, int32_t unit);

// Activity of gas constituent k kept while the table shows fugacities (the
// table's own scratch, apart from the minimiser's SPECIES_WORK).
double& gas_activity_save(int32_t k);

// --- Text helpers shared by the listings --------------------------------------

// A real in scientific form with one digit before the point (width w,
// d decimals), in fixed point, and an integer right-justified in w.
std::string sci_field(double value, int w, int d);
std::string fixed_field(double value, int w, int d);
std::string int_field(int64_t value, int w);

// Writes one record.
void write_line(int32_t unit, std::string_view text);

// Factors of the current pressure, volume and energy units as the listings
// show them: a value in the unit is the internal value divided by the factor.
double listed_pressure_factor();
double listed_volume_factor();
double listed_energy_factor();

// Used characters of the current unit names; the temperature letter.
std::string_view pressure_unit_name();
std::string_view volume_unit_name();
std::string_view energy_unit_name();
std::string_view amount_unit_name();
char temperature_letter();

// A phase's name with its leading blank (its used length); a species'
// display text from column 2; a species' stored name with its leading blank.
std::string_view phase_name(int32_t p);
std::string_view species_display(int32_t i);
std::string_view species_name(int32_t i);

}  // namespace thermocore
