// Details of a solution phase after its TOTAL line in the result table:
// pair or quadruplet fractions, site fractions, the composition in system
// components and the aqueous values.
#include <string>

#include "calculation/listings.hpp"
#include "minimiser/services.hpp"

namespace thermocore {

namespace {

// The comparison is exact, blanks included, so codes must be passed with their leading and
// trailing blank.
bool model_is(int32_t p, const char* code) { return MODEL_CODE(p).view() == code; }

// Four blanks and LINE_BUFFER up to its last non-blank character.
void write_indented(int32_t unit) {
    // The scan stops at column 1, so an entirely blank buffer still gives a record, of five
    // blanks.
    int last = 156;
    while (last > 1 && LINE_BUFFER.c[last - 1] == ' ') --last;
    write_line(unit, "    " + std::string(LINE_BUFFER.c, static_cast<std::size_t>(last)));
}

// Overwrites only the columns the text covers and keeps the rest of LINE_BUFFER, so a label can
// join a line that already has its name and value. Characters outside columns 1 to 156 are
// dropped.
void put_text(int column, std::string_view text) {
    for (std::size_t k = 0; k < text.size(); ++k) {
        const int c = column + static_cast<int>(k);
        if (c >= 1 && c <= 156) LINE_BUFFER.at(c) = text[k];
    }
}

// The quadruplet flag decides the heading, but quadruplets and QUAS phases share one loop over
// PAIR_FRACTION and end with a total amount. A QSOL phase without that flag reads
// PAIR_RESULT_FRACTION and gets no total.
void pair_block(int32_t p, int32_t unit) {
    const bool quadruplets = (PHASE_FLAGS(p, 3) & 1) != 0;
    const bool quas = model_is(p, " QUAS ");
    const bool qsol = model_is(p, " QSOL ") && QSOL_PAIR_COUNT(p) >= 1;
    if (!quadruplets && !quas && !qsol) return;
    LINE_BUFFER.assign(quadruplets ? "Mole fraction of quadruplets:" : "Mole fraction of pairs:");
    write_indented(unit);
    // The value column is the first stop beyond the name width, one for the whole block so that
    // the values line up: width 52 gives 64. Widths of 139 or more keep 139.
    int32_t column = 139;
    for (int32_t c : {49, 64, 79, 94, 109, 124, 139}) {
        if (c > PAIR_NAME_WIDTH(p)) {
            column = c;
            break;
        }
    }
    if (quadruplets || quas) {
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j) {
            // Written as a negated test so that a NaN is skipped along with zero and negative
            // fractions.
            if (!(PAIR_FRACTION(j) > 0.0)) continue;
            LINE_BUFFER.assign("   " + std::string(PAIR_NAMES(j).view()));
            PUT_REAL_FIELD(1, -column, PAIR_FRACTION(j), unit);
        }
        LINE_BUFFER.assign("    Total amount/mol");
        PUT_REAL_FIELD(1, -column, SAVED_PHASE_AMOUNT(p), unit);
    } else {
        for (int32_t i = QSOL_PAIR_FIRST(p); i <= QSOL_PAIR_LAST(p); ++i) {
            if (!(PAIR_RESULT_FRACTION(i) > 0.0)) continue;
            // Fractions are indexed from QSOL_PAIR_FIRST but names from PHASE_FIRST, so the index
            // is shifted. With PHASE_FIRST 40 and QSOL_PAIR_FIRST 7, fraction 9 takes name 42.
            LINE_BUFFER.assign("   " + std::string(PAIR_NAMES(PHASE_FIRST(p) - QSOL_PAIR_FIRST(p) + i).view()));
            PUT_REAL_FIELD(1, -column, PAIR_RESULT_FRACTION(i), unit);
        }
    }
}

// Only the first two letters after leading blanks count, in either case; a name with fewer than
// two characters left is no match.
bool is_vacancy(std::string_view name) {
    std::size_t k = 0;
    while (k < name.size() && name[k] == ' ') ++k;
    return k + 1 < name.size() && (name[k] == 'V' || name[k] == 'v') && (name[k + 1] == 'A' || name[k + 1] == 'a');
}

void site_block(int32_t p, int32_t unit) {
    if (PHASE_FLAGS(p, 4) == 0 || model_is(p, " SUBS ")) return;
    int32_t n = NUM_SUBLATTICES(p);
    if (n < 1) return;
    const int32_t first = PHASE_FIRST(p);
    const int32_t last_n = SITE_LAST(p, n);
    // A last sublattice whose single constituent is a vacancy is left out: three sublattices are
    // then listed as two. With two or fewer the block is omitted altogether.
    if (last_n == first && is_vacancy(SUBLATTICE_NAMES(first, n).view())) {
        if (n <= 2) return;
        --n;
    }
    // The block appears only if some listed sublattice holds a nonzero fraction not above
    // 0.9999999999; sites that are each filled by one constituent would tell the reader nothing.
    bool mixed = false;
    for (int32_t s = 1; s <= n && !mixed; ++s)
        for (int32_t k = first; k <= SITE_LAST(p, s) && !mixed; ++k)
            mixed = SITE_FRACTION(k, s) != 0.0 && !(SITE_FRACTION(k, s) > 0.9999999999);
    if (!mixed) return;
    LINE_BUFFER.assign("Site fraction of sublattice constituents:");
    write_indented(unit);
    for (int32_t s = 1; s <= n; ++s) {
        // Cleared only once a constituent has been written, so the stoichiometry lands on the
        // first printed line even when the leading constituents have zero fractions.
        bool first_line = true;
        for (int32_t k = first; k <= SITE_LAST(p, s); ++k) {
            if (!(SITE_FRACTION(k, s) > 0.0)) continue;
            LINE_BUFFER.assign(SUBLATTICE_NAMES(k, s).view().substr(0, 24));
            PUT_REAL_FIELD(0, -30, SITE_FRACTION(k, s), unit);
            if (first_line) {
                if (PHASE_FLAGS(p, 1) > 0) {
                    put_text(45, "Stoichiometry =");
                    // A zero SITE_SUM_INVERSE prints 0 instead of dividing by it. With 0.25 there
                    // and 0.75 in SUBLATTICE_SITES, the line shows 3.
                    const double scale = SITE_SUM_INVERSE(p);
                    PUT_REAL_FIELD(0, 60, scale != 0.0 ? SUBLATTICE_SITES(p, s) / scale : 0.0, unit);
                } else {
                    put_text(47, "Stoichiometry calculated");
                }
            }
            first_line = false;
            write_indented(unit);
        }
        // The rule stands between sublattices only; n is already reduced if a vacancy sublattice
        // was dropped, so none trails the block.
        if (s < n) write_line(unit, "    " + std::string(70, '-'));
    }
}

void composition_block(int32_t p, int32_t unit) {
    bool mixed = false;
    for (int32_t k = 1; k <= NUM_ELEMENTS && !mixed; ++k) {
        const double x = PHASE_COMPONENT_FRACTION(p, k);
        mixed = x != 0.0 && !(x > 0.9999999999);
    }
    if (!mixed) return;
    LINE_BUFFER.assign("System component              Amount/mol    Amount/gram   Mole fraction  Mass fraction");
    write_indented(unit);
    double sum = 0.0;
    // The sum is the mass per mole of components, and f its inverse. Two components at fraction
    // 0.5 with masses 20 and 60 give 40 and f = 0.025, hence mass fractions 0.25 and 0.75.
    // Component masses and names are stored behind those of the species, at NUM_SPECIES + k.
    for (int32_t k = 1; k <= NUM_ELEMENTS; ++k) sum += MOLAR_MASS(NUM_SPECIES + k) * PHASE_COMPONENT_FRACTION(p, k);
    const double f = sum != 0.0 ? 1.0 / sum : 0.0;
    for (int32_t k = 1; k <= NUM_ELEMENTS; ++k) {
        const double x = PHASE_COMPONENT_FRACTION(p, k);
        if (x == 0.0) continue;
        const double mass = MOLAR_MASS(NUM_SPECIES + k);
        const std::string_view name = species_name(NUM_SPECIES + k);
        // Drops the name's leading blank. The empty case is tested first because substr(1) on an
        // empty view throws.
        LINE_BUFFER.assign(name.empty() ? name : name.substr(1, 24));
        PUT_REAL_FIELD(0, -30, PHASE_COMPONENT_AMOUNT(p, k), unit);
        PUT_REAL_FIELD(0, -45, mass * PHASE_COMPONENT_AMOUNT(p, k), unit);
        PUT_REAL_FIELD(0, -60, x, unit);
        PUT_REAL_FIELD(0, -75, f * mass * x, unit);
        write_indented(unit);
    }
}

void aqueous_lines(int32_t p, int32_t unit) {
    const auto line = [unit](const char* label, double value) {
        LINE_BUFFER.assign(label);
        // The value's column follows from the label's length: "    pH =" has 8 characters, so its
        // value goes to column 9.
        PUT_REAL_FIELD(1, static_cast<int32_t>(std::char_traits<char>::length(label)) + 1, value, unit);
    };
    if (PHASE_EH(p) < 1e75 || PHASE_PH(p) < 1e75) {
        line("    pH =", PHASE_PH(p));
        if (PHASE_EH(p) < 1e75) line("    Eh/V =", PHASE_EH(p));
    }
    line("    Total solute molality =", TOTAL_MOLALITY(p));
    line("    Ionic strength =", IONIC_STRENGTH(p));
    line("    Osmotic coefficient =", OSMOTIC_COEFFICIENT(p));
    if (!model_is(p, " IDWZ ") && !model_is(p, " HTSZ ")) line("    Debye-Hueckel slope =", DEBYE_HUCKEL_SLOPE);
}

}  // namespace

void WRITE_PHASE_DETAILS(int32_t p, int32_t unit) {
    pair_block(p, unit);
    site_block(p, unit);
    composition_block(p, unit);
    // Characters of the code count from 1 with its leading blank, so the Z of " IDWZ " is the
    // fifth. The M test comes first and excludes the aqueous lines, which also need a positive
    // amount of the phase's first constituent.
    if (MODEL_CODE(p).at(6) == 'M') {
        WRITE_PHASE_NOTES(p, unit);
    } else if (MODEL_CODE(p).at(5) == 'Z' && SPECIES_AMOUNT(PHASE_FIRST(p)) > 0.0) {
        aqueous_lines(p, unit);
    }
}

}  // namespace thermocore
