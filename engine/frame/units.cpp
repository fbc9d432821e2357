#include "units.hpp"

#include <cmath>
#include <cstdint>
#include <string_view>

#include "engine_state.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "options.hpp"
#include "thermocore.h"

namespace thermocore {
namespace {

// Index of each quantity in SYSTEM_UNITS (4 + its keyword number in option
// table 2).
constexpr int pressure_slot = 5;
constexpr int volume_slot = 6;
constexpr int temperature_slot = 7;
constexpr int energy_slot = 8;
constexpr int amount_slot = 9;

// Factors that turn a value in the unit of a code into the internal unit.
// psi: 1 lbf/in2 = 6894.757293168361 Pa, exactly.
constexpr double pressure_factor[] = {1.0, 1.01325, 1e-5, 0.01, 0.06894757293168361,
                                      0.0013332236842105263};
constexpr double volume_factor[] = {1.0, 0.001, 1000.0, 28.31685, 0.01638706};
constexpr double energy_factor[] = {1.0, 4.184, 1055.06, 3600000.0};
// Mass of one mole in the amount unit per g/mol of molar mass (code 0: mol).
constexpr double mass_per_gram[] = {1.0, 1.0, 0.001, 1e-6, 0.002204622621848776};

// Unit words of each quantity, in the order in which TQCSU tries them.
constexpr std::string_view pressure_words[] = {"bar", "atm", "Pa", "kPa", "psi", "torr"};
constexpr std::string_view volume_words[] = {"dm3", "cm3", "m3", "ft3", "in3"};
constexpr std::string_view temperature_words[] = {"K", "C", "F"};
constexpr std::string_view energy_words[] = {"J", "cal", "Btu", "kWh"};
constexpr std::string_view amount_words[] = {"mol", "gram", "kg", "tonne", "lb"};

struct WordList {
    const std::string_view* words;
    int count;
};
constexpr WordList unit_words[] = {
    {pressure_words, 6}, {volume_words, 5}, {temperature_words, 3}, {energy_words, 4}, {amount_words, 5}};

// Labels per code (blank-padded field contents and the used positions).
struct PressureLabel {
    std::string_view label, word;
    int32_t start, end;
};
constexpr PressureLabel pressure_labels[] = {
    {"   PRESSURE/bar", "bar ", 1, 3}, {"   PRESSURE/atm", "atm ", 1, 3},
    {"   PRESSURE/Pa ", " Pa ", 2, 3}, {"   PRESSURE/kPa", "kPa ", 1, 3},
    {"   PRESSURE/psi", "psi ", 1, 3}, {"  PRESSURE/torr", "torr", 1, 4}};
constexpr std::string_view volume_labels[] = {"dm3", "cm3", " m3", "ft3", "in3"};
constexpr std::string_view energy_labels[] = {" J ", "cal", "Btu", "kWh"};
constexpr char temperature_letters[] = {'K', 'C', 'F'};
struct AmountLabel {
    std::string_view label, word;
    int32_t start, end;
};
constexpr AmountLabel amount_labels[] = {{" AMOUNT/mol ", " mol ", 2, 4},
                                         {"AMOUNT/gram ", " gram", 2, 5},
                                         {" AMOUNT/kg  ", "  kg ", 3, 4},
                                         {"AMOUNT/tonne", "tonne", 1, 5},
                                         {" AMOUNT/lb  ", "  lb ", 3, 4}};

char to_upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char to_lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// True when a species of the loaded phases has a composition but zero molar
// mass, so that no mass amount unit can be used (vacancies do not count).
bool massless_species_present() {
    for (int p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
        for (int i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) {
            if (MOLAR_MASS(i) != 0.0) continue;
            for (int e = 1; e <= NUM_ELEMENTS; ++e) {
                if (STOICHIOMETRY(i, e) != 0.0) return true;
            }
        }
    }
    return false;
}

void set_amount_labels(int code) {
    AMOUNT_LABEL = amount_labels[code].label;
    UNIT_LABELS.AMOUNT_WORD = amount_labels[code].word;
    UNIT_LABELS.AMOUNT_WORD_START = amount_labels[code].start;
    UNIT_LABELS.AMOUNT_WORD_END = amount_labels[code].end;
}

// Position (0-based code) of the first unit word of quantity q (1..5) that
// the n-character significant part of unit fits, or -1.
int match_unit_word(int q, std::string_view part) {
    const WordList& list = unit_words[q - 1];
    for (int code = 0; code < list.count; ++code) {
        std::string_view w = list.words[code];
        if (part.size() > w.size()) continue;
        bool fits = true;
        for (std::size_t i = 0; i < part.size() && fits; ++i) {
            fits = part[i] == to_upper(w[i]) || part[i] == to_lower(w[i]);
        }
        if (fits) return code;
    }
    return -1;
}

// The current word of quantity q from its start position on.
std::string_view current_unit_word(int q) {
    auto from = [](std::string_view field, int32_t start) {
        std::size_t s = start > 1 ? static_cast<std::size_t>(start - 1) : 0;
        return s < field.size() ? field.substr(s) : std::string_view();
    };
    switch (q) {
        case 1: return from(UNIT_LABELS.PRESSURE_WORD.view(), UNIT_LABELS.PRESSURE_WORD_START);
        case 2: return from(UNIT_LABELS.VOLUME_WORD.view(), UNIT_LABELS.VOLUME_WORD_START);
        case 3: return UNIT_LABELS.TEMPERATURE_LETTER.view();
        case 4: return from(UNIT_LABELS.ENERGY_WORD.view(), UNIT_LABELS.ENERGY_WORD_START);
        default: return from(UNIT_LABELS.AMOUNT_WORD.view(), UNIT_LABELS.AMOUNT_WORD_START);
    }
}

}  // namespace

void APPLY_SYSTEM_UNITS() {
    const int pc = SYSTEM_UNITS(pressure_slot);
    PRESSURE_LABEL = pressure_labels[pc].label;
    UNIT_LABELS.PRESSURE_WORD = pressure_labels[pc].word;
    UNIT_LABELS.PRESSURE_WORD_START = pressure_labels[pc].start;
    UNIT_LABELS.PRESSURE_WORD_END = pressure_labels[pc].end;

    const int vc = SYSTEM_UNITS(volume_slot);
    UNIT_LABELS.VOLUME_WORD = volume_labels[vc];
    UNIT_LABELS.VOLUME_WORD_START = vc == 2 ? 2 : 1;

    const int ec = SYSTEM_UNITS(energy_slot);
    UNIT_LABELS.ENERGY_WORD = energy_labels[ec];
    UNIT_LABELS.ENERGY_WORD_START = ec == 0 ? 2 : 1;
    UNIT_LABELS.ENERGY_WORD_END = 4 - UNIT_LABELS.ENERGY_WORD_START;

    // The per-kelvin label: the energy word up to its end, then ".K-1" or
    // ".F-1", blank-padded to 7 (" J.K-1 ", "cal.F-1").
    const int tc = SYSTEM_UNITS(temperature_slot);
    UNIT_LABELS.TEMPERATURE_LETTER.at(1) = temperature_letters[tc];
    {
        char buf[7];
        int n = 0;
        for (int i = 1; i <= UNIT_LABELS.ENERGY_WORD_END; ++i) buf[n++] = UNIT_LABELS.ENERGY_WORD.at(i);
        for (char c : std::string_view(tc == 2 ? ".F-1" : ".K-1")) buf[n++] = c;
        UNIT_LABELS.PER_KELVIN_LABEL = std::string_view(buf, static_cast<std::size_t>(n));
    }

    int ac = SYSTEM_UNITS(amount_slot);
    if (ac > 0 && LIBRARY_STATE > 1 && massless_species_present()) {
        LIBRARY_STATE += 2;
        SYSTEM_UNITS(amount_slot) = 0;
        ac = 0;
    }
    set_amount_labels(ac);
    // Every state below 2 counts as "no data loaded".
    if (LIBRARY_STATE < 2) return;
    if (ac > 0) {
        for (int i = 1; i <= LAST_COMPONENT_INDEX; ++i) AMOUNT_UNIT_MASS(i) = MOLAR_MASS(i) * mass_per_gram[ac];
    } else {
        for (int i = 1; i <= LAST_COMPONENT_INDEX; ++i) AMOUNT_UNIT_MASS(i) = 1.0;
    }

    // Moles of solvent per kg of solvent of the aqueous phases (model code
    // with "Z" in position 5); the solvent is the phase's first constituent.
    if (NUM_SOLUTION_CONSTITUENTS != 0) {
        for (int p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            if (MODEL_CODE(p).at(5) != 'Z') continue;
            const double m = MOLAR_MASS(PHASE_FIRST(p));
            SOLVENT_MOLES_PER_KG(p) = m > 0.0 ? 1000.0 / m : 55.508435061792;
        }
    }
}

double GET_UNIT_FACTOR(const int32_t& CODE) {
    double factor;
    if (CODE == 6 || CODE == 12) {
        factor = pressure_factor[SYSTEM_UNITS(pressure_slot)];
    } else if (CODE == 5 || CODE == 11) {
        factor = volume_factor[SYSTEM_UNITS(volume_slot)];
    } else {
        factor = energy_factor[SYSTEM_UNITS(energy_slot)];
        // Per degree Fahrenheit: one F step is 1/1.8 K.
        const bool per_kelvin = CODE == 1 || CODE == 3 || CODE == 7 || CODE == 9;
        if (per_kelvin && SYSTEM_UNITS(temperature_slot) == 2) factor *= 1.8;
    }
    return CODE <= 6 ? factor : 1.0 / factor;
}

double CONVERT_TEMPERATURE(const double& T, const int32_t& MODE) {
    const int tc = SYSTEM_UNITS(temperature_slot);
    if (tc == 0) return T;
    const bool fahrenheit = tc == 2;
    if (MODE == 1) return fahrenheit ? (T - 32.0) / 1.8 + 273.15 : T + 273.15;
    if (MODE == 2) return fahrenheit ? (T - 273.15) * 1.8 + 32.0 : T - 273.15;
    return fahrenheit ? T / 1.8 : T;
}

}  // namespace thermocore

extern "C" {

void TQGSU(const char* OPTION, int64_t OPTION_len, char* UNIT, int64_t UNIT_len, int32_t* ERR) {
    thermocore::run_exported(ERR, [&] {
        using namespace thermocore;
        if (!enter_exported("TQGSU", ERR)) return;
        PARSE_OPTION_KEYWORD(2, field_view(OPTION, OPTION_len), *ERR);
        if (*ERR != 0) return;
        copy_to_field(UNIT, UNIT_len, current_unit_word(OPTION_INDEX));
    });
}

void TQCSU(const char* OPTION, int64_t OPTION_len, const char* UNIT, int64_t UNIT_len, int32_t* ERR) {
    thermocore::run_exported(ERR, [&] {
        using namespace thermocore;
        if (!enter_exported("TQCSU", ERR)) return;
        PARSE_OPTION_KEYWORD(2, field_view(OPTION, OPTION_len), *ERR);
        if (*ERR != 0) return;
        const int q = OPTION_INDEX;

        // An empty unit argument fits no word.
        std::string_view unit = field_view(UNIT, UNIT_len);
        std::string_view part = unit.empty() ? unit : unit.substr(0, significant_length(unit));
        // A lone "P" could be Pa or psi.
        const bool refused = q == 1 && part.size() == 1 && (part[0] == 'P' || part[0] == 'p');
        const int code = refused || part.empty() ? -1 : match_unit_word(q, part);
        if (code < 0) {
            REPORT_MESSAGE(201, part, static_cast<int32_t>(part.size()), 0, *ERR);
            return;
        }
        MATCHED_KEYWORD = code + 1;
        SYSTEM_UNITS(4 + q) = code;
        APPLY_SYSTEM_UNITS();
        if (LIBRARY_STATE >= 4) {
            LIBRARY_STATE -= 2;
            REPORT_MESSAGE(204, " ", 1, 0, *ERR);
        }
    });
}

}  // extern "C"
