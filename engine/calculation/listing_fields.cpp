// Text helpers shared by the listings: fixed and scientific fields, unit
// names, phase and species names.
#include <string>
#include <string_view>

#include "calculation/listings.hpp"
#include "unitio/format.hpp"
#include "unitio/unitio.hpp"

namespace thermocore {

namespace {

// Factors of the unit codes in SYSTEM_UNITS 5 (pressure), 6 (volume) and 8
// (energy); the listings show psi with 0.06895 bar.
constexpr double pressure_factors[] = {1.0, 1.01325, 1e-5, 0.01, 0.06895, 0.0013332236842105263};
constexpr double volume_factors[] = {1.0, 0.001, 1000.0, 28.31685, 0.01638706};
constexpr double energy_factors[] = {1.0, 4.184, 1055.06, 3.6e6};

// A code outside 0..count-1 falls back to 0, whose factor is 1.0 in all three tables, so the
// result can index a table of count entries without a further check.
int unit_code(int slot, int count) {
    const int c = SYSTEM_UNITS(slot);
    return (c >= 0 && c < count) ? c : 0;
}

// The text is written into a string already filled with w blanks, so w must equal the width named
// in the format string; both callers build the two from the same number.
std::string formatted(const std::string& format, int w, double value) {
    const unitio::Format fmt(format);
    std::string out(static_cast<std::size_t>(w), ' ');
    unitio::write_internal(std::span<char>(out.data(), out.size()), fmt, {value});
    return out;
}

// Start and end are columns counted from 1, both included, and are cut to the field: 0 to 9 in a
// field of 4 gives columns 1 to 4. An end before the start gives an empty view. The view points
// into the field's own storage.
std::string_view used_part(std::string_view field, int32_t start, int32_t end) {
    const int n = static_cast<int>(field.size());
    if (start < 1) start = 1;
    if (end > n) end = n;
    if (end < start) return {};
    return field.substr(static_cast<std::size_t>(start - 1), static_cast<std::size_t>(end - start + 1));
}

// Takes a length where used_part takes an end column. First 2 and count 5 in a field of 4 would
// reach column 6, so count becomes 3. A negative count gives an empty view.
std::string_view clipped(std::string_view field, int32_t first, int32_t count) {
    if (first < 1) first = 1;
    const int n = static_cast<int>(field.size());
    if (count < 0 || first > n) return {};
    if (first - 1 + count > n) count = n - first + 1;
    return field.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(count));
}

}  // namespace

// The 1P scale factor puts one digit before the point: 12345.678 with w 12 and d 4 gives
// 1.2346E+04 after two blanks.
std::string sci_field(double value, int w, int d) {
    return formatted("(1PE" + std::to_string(w) + "." + std::to_string(d) + ")", w, value);
}

std::string fixed_field(double value, int w, int d) {
    return formatted("(F" + std::to_string(w) + "." + std::to_string(d) + ")", w, value);
}

// The minus sign takes a column too, so -100 in width 3 comes out as three asterisks rather than a
// cut number.
std::string int_field(int64_t value, int w) {
    std::string digits = std::to_string(value);
    if (static_cast<int>(digits.size()) > w) return std::string(static_cast<std::size_t>(w), '*');
    return std::string(static_cast<std::size_t>(w) - digits.size(), ' ') + digits;
}

void write_line(int32_t unit, std::string_view text) { unitio::write_record(unit, text); }

// The counts passed here and in the next two functions must match the lengths of their tables; a
// new unit needs both changed.
double listed_pressure_factor() { return pressure_factors[unit_code(5, 6)]; }
double listed_volume_factor() { return volume_factors[unit_code(6, 5)]; }
double listed_energy_factor() { return energy_factors[unit_code(8, 4)]; }

std::string_view pressure_unit_name() {
    return used_part(UNIT_LABELS.PRESSURE_WORD.view(), UNIT_LABELS.PRESSURE_WORD_START,
                     UNIT_LABELS.PRESSURE_WORD_END);
}
// The last column is fixed at 3, so only the start varies; a start above 3 gives an empty name.
std::string_view volume_unit_name() {
    return used_part(UNIT_LABELS.VOLUME_WORD.view(), UNIT_LABELS.VOLUME_WORD_START, 3);
}
std::string_view energy_unit_name() {
    return used_part(UNIT_LABELS.ENERGY_WORD.view(), UNIT_LABELS.ENERGY_WORD_START, UNIT_LABELS.ENERGY_WORD_END);
}
std::string_view amount_unit_name() {
    return used_part(UNIT_LABELS.AMOUNT_WORD.view(), UNIT_LABELS.AMOUNT_WORD_START, UNIT_LABELS.AMOUNT_WORD_END);
}
char temperature_letter() { return UNIT_LABELS.TEMPERATURE_LETTER.at(1); }

std::string_view phase_name(int32_t p) { return clipped(PHASE_NAMES(p).view(), 1, PHASE_NAME_LENGTH(p)); }
// Starting at column 2 leaves one character fewer than the stored length. A length of 0 gives a
// count of -1, which clipped turns into an empty view.
std::string_view species_display(int32_t i) {
    return clipped(SPECIES_DISPLAY_TEXT(i).view(), 2, SPECIES_DISPLAY_LENGTH(i) - 1);
}
std::string_view species_name(int32_t i) { return clipped(SPECIES_NAMES(i).view(), 1, SPECIES_NAME_LENGTH(i)); }

}  // namespace thermocore
