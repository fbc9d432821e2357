// Writes the loaded system back as a text data-file, record by record in the
// order the text reader takes them, on the fixed unit 11.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/datafile.hpp"
#include "datafile/ascii_writer.hpp"
#include "engine_state.hpp"
#include "frame.hpp"
#include "helpers.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "datafile/gibbs_data.hpp"
#include "datafile/model_records.hpp"
#include "thermocore.h"
#include "unitio/format.hpp"
#include "unitio/unitio.hpp"

namespace thermocore {

namespace {

// Turns the loaded system back into a formatted text file. TQWASC checks the state, opens unit 11
// and calls WRITE_ASCII_DATA_FILE, which writes the title, the functions, the system records and
// then, phase by phase, header, constituents and model data. The put helpers share g_status, so
// the first failed write silences the rest, while a value too wide for its field is noted with its
// place and writing goes on. Two running counters, FUNCTION_RANGE_TOTAL and EXTRA_VOLUME_COUNT,
// start at zero and move as records are written, so functions and constituents must be written in
// their stored order.
constexpr int32_t OUT_UNIT = 11;
// The decimal logarithm of e. Multiplying by it turns a coefficient of a natural logarithm into
// one of a decimal logarithm: 2.302585 becomes 1.
constexpr double LOG10_E = 0.434294481903252;

using unitio::Format;
using unitio::OutItem;

// First failed write of the file in hand (0 while every write succeeded);
// once set, nothing more is written.
int32_t g_status = 0;

// What the writer is at (a phase, a constituent, 0 for the system records)
// and the first of them one of whose values did not fit its field.
int32_t g_at_phase = 0, g_at_species = 0;
int32_t g_overflow_phase = 0, g_overflow_species = 0;
// Kept apart from the two places above, because 0 and 0 is itself a valid place: the system
// records.
bool g_overflowed = false;

void put(const Format& f, const std::vector<OutItem>& items) {
    if (g_status != 0) return;
    // Overflowed fields are found by comparing the running count before and after the write. They
    // do not set g_status, so the file is completed, and just the first place is kept.
    const long before = unitio::overflowed_fields();
    const int st = unitio::write_formatted(OUT_UNIT, f, unitio::OutList(items.data(), items.size()));
    if (st != 0) g_status = st;
    if (unitio::overflowed_fields() != before && !g_overflowed) {
        g_overflowed = true;
        g_overflow_phase = g_at_phase;
        g_overflow_species = g_at_species;
    }
}

void put_record(std::string_view text) {
    if (g_status != 0) return;
    const int st = unitio::write_record(OUT_UNIT, text);
    if (st != 0) g_status = st;
}

// L-TEXT: the text up to its last non-blank character, at least one.
void put_text(std::string_view text) {
    // A blank text still gives one blank. An empty one is handled apart, since taking one
    // character from it would give a record of no length.
    const int32_t n = std::max<int32_t>(1, TRIMMED_LENGTH(text));
    if (text.empty()) put_record(" ");
    else put_record(text.substr(0, static_cast<std::size_t>(n)));
}

// The formats are parsed once, on first use. A list longer than the repeat count runs on to
// further lines: twelve values in this layout take lines of 5, 5 and 2.
const Format& fmt_g15() { static const Format f("(5(1X,G15.9))"); return f; }
const Format& fmt_g12() { static const Format f("(6(1X,G12.6))"); return f; }
const Format& fmt_i4() { static const Format f("(20I4)"); return f; }
const Format& fmt_i5() { static const Format f("(16I5)"); return f; }

std::vector<OutItem> reals(const double* v, int n) {
    std::vector<OutItem> items;
    for (int k = 0; k < n; ++k) items.emplace_back(v[k]);
    return items;
}
std::vector<OutItem> ints(const int32_t* v, int n) {
    std::vector<OutItem> items;
    for (int k = 0; k < n; ++k) items.emplace_back(v[k]);
    return items;
}

// The reader takes a list of no values without consuming a line, so an
// empty list writes nothing.
void put_g15(const std::vector<OutItem>& v) { if (!v.empty()) put(fmt_g15(), v); }
void put_g12(const std::vector<OutItem>& v) { if (!v.empty()) put(fmt_g12(), v); }
void put_i4(const std::vector<OutItem>& v) { if (!v.empty()) put(fmt_i4(), v); }
void put_i5(const std::vector<OutItem>& v) { if (!v.empty()) put(fmt_i5(), v); }

// L-EXTRA: the count and up to three pairs, then up to three more pairs on
// a second line.
void put_extra(int32_t n, const double* coeff, const double* expo) {
    static const Format first("(I2,3(1X,G15.9,F7.2))");
    static const Format second("(2X,3(1X,G15.9,F7.2))");
    // The count goes out even when it is 0, so the line exists for a range without extra terms.
    std::vector<OutItem> a{n};
    for (int k = 0; k < n && k < 3; ++k) {
        a.emplace_back(coeff[k]);
        a.emplace_back(expo[k]);
    }
    put(first, a);
    // Up to three pairs fit on the first line and no second one is written. With n = 4 the first
    // line holds the count and three pairs, the second the remaining pair behind two blanks.
    if (n <= 3) return;
    std::vector<OutItem> b;
    for (int k = 3; k < n; ++k) {
        b.emplace_back(coeff[k]);
        b.emplace_back(expo[k]);
    }
    put(second, b);
}

// The extra terms of heat-capacity row r of CP_WORK, whose range f holds
// their count and exponents (written as the data-file gives them).
void put_cp_extra(int32_t r, int32_t f) {
    // The clamp keeps the count within the six places of c and e.
    const int32_t m = std::clamp(EXTRA_TERM_COUNT(f), 0, 6);
    double c[6], e[6];
    for (int j = 1; j <= m; ++j) {
        // Columns 1 to 4 of CP_WORK hold the basic terms, so extra term j is in column 4 + j.
        c[j - 1] = CP_WORK(r, 4 + j);
        e[j - 1] = UNSHIFT_EXPONENT(EXTRA_EXPONENT(f, j));
    }
    put_extra(m, c, e);
}

// L-ROW(n): n integers as I4 and up to four reals, then lines of five reals.
void put_row(const int32_t* iv, int ni, const double* rv, int nr) {
    char text[64];
    // The number of integers varies, so the format is built for each call. Without integers their
    // group is left out altogether, as a repeat count of zero is no valid format.
    if (ni > 0) std::snprintf(text, sizeof text, "(%dI4,4(1X,G15.9))", ni);
    else std::snprintf(text, sizeof text, "(4(1X,G15.9))");
    const Format head(text);
    std::vector<OutItem> a = ints(iv, ni);
    const int first = std::min(nr, 4);
    for (int k = 0; k < first; ++k) a.emplace_back(rv[k]);
    // With neither integers nor reals an empty line is still written and keeps the row's place in
    // the file.
    if (a.empty()) put_record("");
    else put(head, a);
    // With 4 integers and 12 reals the first line takes the integers and 4 reals, and the other 8
    // follow on lines of 5 and 3.
    if (nr > first) put_g15(reals(rv + first, nr - first));
}

// The comparison covers the blanks too, so codes are spelled with their leading and trailing
// blank; code_begins is for families that share their first letters.
bool code_is(int32_t p, std::string_view code) { return MODEL_CODE(p).view() == code; }
bool code_begins(int32_t p, std::string_view lead) { return MODEL_CODE(p).view().substr(0, lead.size()) == lead; }
char code_char(int32_t p, int i) { return MODEL_CODE(p).at(i); }

// Whether the reader takes a magnetic record for s: decided by the data-type
// code as written (the set-up after a load raises MAGNETIC_FLAG of magnetic
// phases' constituents without magnetic data, the code stays).
bool reads_magnetic_record(int32_t s) {
    // Codes fall into blocks of twelve and the even blocks have the record: 4 gives 15 / 12 = 1,
    // no record, while 16 gives 27 / 12 = 2, a record. Widening before the absolute value keeps
    // the most negative 32-bit code from overflowing.
    const int64_t a = std::llabs(static_cast<int64_t>(SPECIES_CODE(s)));
    return ((a + 11) / 12) % 2 == 0;
}

// The element-symbol rule of the title: a system component whose first two
// letters are one of H to Lr, D or T (not the electron).
bool is_element_symbol(std::string_view sym) { return FIND_ELEMENT_NUMBER(sym) <= 105; }

// The title: the loaded one with " L" in columns 77-78, or a system line
// after a change of the system components.
void write_title() {
    if (LIBRARY_STATE == 2) {
        char t[80];
        std::memcpy(t, DATAFILE_TITLE.c, 80);
        for (char& c : t)
            if (c == '\0') c = ' ';
        // Columns count from 1, so columns 77 and 78 are indices 76 and 77.
        t[76] = ' ';
        t[77] = 'L';
        put_record(std::string_view(t, 80));
        return;
    }
    LINE_BUFFER.blank();
    int pos = 0;
    for (int32_t k = FIRST_COMPONENT_INDEX; k <= LAST_COMPONENT_INDEX; ++k) {
        const FChar<31>& n = SPECIES_NAMES(k);
        // The first character of a stored name is skipped, so the symbol starts at index 1.
        // Components that are not elements stay out of the title.
        if (!is_element_symbol(n.view().substr(1, 2))) continue;
        const int len = SPECIES_NAME_LENGTH(k) - 1;
        // Names are joined with a leading dash, as in -Fe-O. The limit of 156 stops the line
        // inside the shared buffer when there are many components.
        if (pos < 156) LINE_BUFFER.c[pos++] = '-';
        for (int i = 0; i < len && pos < 156; ++i) LINE_BUFFER.c[pos++] = n.at(2 + i);
    }
    // " System " and LINE_BUFFER columns 2-69 (the line after its first "-").
    std::string t = " System ";
    // Skipping the first dash leaves Fe-O. The 8 characters of the lead and these 68 fill 76
    // columns, which puts the L that follows in column 78, where the other branch puts it too.
    t.append(LINE_BUFFER.c + 1, 68);
    t += FUNCTIONS_LOADED ? " L F" : " L";
    put_record(t);
}

void write_function_block() {
    put_i5({FUNCTION_COUNT, 0, 0, 0});
    // STAGE_FUNCTION_RANGES uses this total as the offset of the next function's ranges, so it has
    // to restart before the first function.
    FUNCTION_RANGE_TOTAL = 0;
    for (int32_t k = 1; k <= FUNCTION_COUNT; ++k) {
        put_text(FUNCTION_NAMES(k).view());
        put_i5({FUNCTION_RANGE_COUNT(k)});
        // Staging lends rows 1 and up of the species range tables to function k, so that the
        // conversion can treat k like a species. H298, S298 and CP_WORK are read after the
        // conversion.
        STAGE_FUNCTION_RANGES(k, 1);
        CONVERT_CP_TO_GIBBS(k, 2);
        put_g15({H298, S298});
        const int32_t n = std::min(FUNCTION_RANGE_COUNT(k), MAX_SPECIES_RANGES);
        for (int32_t r = 1; r <= n; ++r) {
            put_g15({RANGE_TMAX(r), CP_WORK(r, 1), CP_WORK(r, 2), CP_WORK(r, 3), CP_WORK(r, 4)});
            // The staged ranges start at row 1, so the row in CP_WORK and the range index are the
            // same number here.
            put_cp_extra(r, r);
        }
        // Gives the borrowed rows back. It must follow the last use of the staged values and come
        // before the constituents are written, as they read the same tables.
        STAGE_FUNCTION_RANGES(k, 3);
    }
}

void write_system_records() {
    {
        std::vector<OutItem> v{NUM_ELEMENTS, NUM_SOLUTION_PHASES};
        // The list runs one entry past the solution phases: with 3 of them the record holds the
        // two counts and 4 entries.
        for (int32_t p = 1; p <= NUM_SOLUTION_PHASES + 1; ++p) v.emplace_back(PHASE_NPCON(p));
        put_i5(v);
    }
    for (int32_t k = FIRST_COMPONENT_INDEX; k <= LAST_COMPONENT_INDEX; k += 3) {
        std::string line;
        // Each name takes a fixed 25 characters, so names stay in their columns; only the blanks
        // at the end of the line are dropped. Four components give a line of three and a line of
        // one.
        for (int32_t j = k; j <= std::min(k + 2, LAST_COMPONENT_INDEX); ++j) line.append(SPECIES_NAMES(j).c, 25);
        put_text(line);
    }
    {
        // A field of 15 and a gap of 10 give the same 25-column pitch as the name lines above.
        static const Format mass("(F15.8,2(10X,F15.8))");
        for (int32_t k = FIRST_COMPONENT_INDEX; k <= LAST_COMPONENT_INDEX; k += 3) {
            std::vector<OutItem> v;
            for (int32_t j = k; j <= std::min(k + 2, LAST_COMPONENT_INDEX); ++j) v.emplace_back(MOLAR_MASS(j));
            put(mass, v);
        }
    }
    {
        std::vector<OutItem> v{GIBBS_TERM_COUNT};
        // The count is written as it is held, but the list stops at the size of its table.
        for (int32_t j = 1; j <= std::clamp(GIBBS_TERM_COUNT, 0, MAX_TERM_LIST); ++j) v.emplace_back(GIBBS_TERM_LIST(j));
        put_i4(v);
    }
    {
        std::vector<OutItem> v{EXCESS_COEFF_COUNT};
        for (int32_t j = 1; j <= std::clamp(EXCESS_COEFF_COUNT, 0, MAX_TERM_LIST); ++j) v.emplace_back(EXCESS_COEFF_LIST(j));
        put_i4(v);
    }
}

void write_phase_header(int32_t p) {
    // MAKE_FUNCTION_NAME fills exactly 29 characters without a terminator, so the name must be
    // used with a length.
    char name[29];
    MAKE_FUNCTION_NAME(name, PHASE_NAMES(p).view());
    int32_t len = PHASE_NAME_LENGTH(p);
    if (PHASE_COPY_COUNT(p) > 0) {
        // The copy suffix the loader appended: "#" and the copy's number,
        // which has more than one digit from the tenth copy on.
        int32_t n = std::clamp(len, 0, 28);
        while (n > 1 && name[n - 1] >= '0' && name[n - 1] <= '9') --n;
        // For a name of length 9 ending in #2, n stops at 8, the character before it is the mark
        // and len becomes 7. With #12 and length 10, n also stops at 8 and len is 7. If no mark
        // precedes the digits, two characters are dropped.
        len = n > 1 && n < len && name[n - 1] == '#' ? n - 1 : len - 2;
    }
    // At least one character remains, so the name record is never of zero length.
    len = std::clamp(len, 1, 28);
    put_record(std::string_view(name, static_cast<std::size_t>(len)));
    put_record(MODEL_CODE(p).view());

    // The first matching case wins, so the named codes are tested before the general flag. The
    // reader has to meet the same record for the same code.
    if (code_begins(p, " SUBO")) {
        put_text(SUBO_PARTNER_NAME(p).view());
    } else if (code_is(p, " SUBS ")) {
        put_i4({0, PHASE_CONSTITUENT_COUNT(p)});
    } else if (code_begins(p, " QUSL")) {
        put_g12({PHASE_HEADER_RATIO(p)});
    } else if (PHASE_FLAGS(p, 3) != 0) {
        // This code has one line more than the other phases with this flag, and it comes before
        // the two counts.
        if (code_begins(p, " SUBG")) put_g12({PHASE_HEADER_RATIO(p)});
        put_i4({PHASE_CONSTITUENT_COUNT(p), QUADRUPLET_COUNT(p)});
    } else if (code_is(p, " BDEF ")) {
        put_g12({BDEF_PARAMETERS(p, 1), BDEF_PARAMETERS(p, 2), BDEF_PARAMETERS(p, 3)});
    }
    if (code_char(p, 6) == 'M') {
        // The structure values are held per constituent, so the phase's pair is taken from its
        // first one. Column 2 is written before column 1.
        const int32_t f = PHASE_FIRST(p);
        put_g12({MAGNETIC_STRUCTURE(f, 2), MAGNETIC_STRUCTURE(f, 1)});
    }
}

void write_gibbs_data(int32_t s) {
    // Three layouts exclude each other: references to functions, heat-capacity ranges for types
    // above 6, and ranges of Gibbs coefficients for the rest. A constituent with functions returns
    // before the range tables are looked at.
    if (HAS_FUNCTION_DATA(s)) {
        static const Format gterm("(3I5,1X,G15.9)");
        static const Format vterm("(I5,1X,G15.9)");
        for (int32_t m = 1; m <= G_FUNCTION_COUNT(s); ++m) {
            const int32_t K = G_FUNCTION_INDEX(s, m);
            put(gterm, {K, FUNCTION_SUM_FIRST_RANGE(K), FUNCTION_SUM_LAST_RANGE(K), G_FUNCTION_FACTOR(s, m)});
            // The name the entry was read with; when it matched a named
            // function the two are the same 80 characters.
            put_text(FUNCTION_SUM_NAMES(K).view());
        }
        for (int32_t m = 1; m <= V_FUNCTION_COUNT(s); ++m) {
            const int32_t K = V_FUNCTION_INDEX(s, m);
            put(vterm, {K, V_FUNCTION_FACTOR(s, m)});
            put_text(FUNCTION_SUM_NAMES(K).view());
            // With a term count of 2 one value is written; otherwise all 11 columns go out, on
            // lines of 6 and 5.
            if (VOLUME_TERM_COUNT(s) == 2) {
                put_g12({VOLUME_FUNCTION_DATA(K, 1)});
            } else {
                double v[11];
                for (int c = 1; c <= 11; ++c) v[c - 1] = VOLUME_FUNCTION_DATA(K, c);
                put_g12(reals(v, 11));
            }
        }
        return;
    }
    const int32_t first = CP_RANGE_FIRST(s);
    const int32_t n = std::clamp(CP_RANGE_COUNT(s), 0, MAX_SPECIES_RANGES);
    if (GIBBS_DATA_TYPE(s) > 6) {
        // Fills H298, S298 and CP_WORK for this constituent and so must come before the records
        // below.
        CONVERT_CP_TO_GIBBS(s, 2);
        put_g15({H298, S298});
        for (int32_t r = 1; r <= n; ++r) {
            // Rows of CP_WORK count from 1 for each constituent, while the range tables continue
            // from its first range. With first = 5, row 2 belongs to range 6.
            const int32_t f = first + r - 1;
            put_g15({RANGE_TMAX(f), CP_WORK(r, 1), CP_WORK(r, 2), CP_WORK(r, 3), CP_WORK(r, 4)});
            // A transition lies between two ranges, so the last range has none: three ranges give
            // two such lines.
            if (r < n) put_g15({TRANSITION_ENTHALPY(r)});
            if (GIBBS_DATA_TYPE(s) > 9) put_cp_extra(r, f);
        }
        return;
    }
    // The clamp keeps the column index within the 12 coefficients of a range.
    const int32_t nc = std::clamp(GIBBS_TERM_COUNT, 0, 12);
    for (int32_t f = first; f < first + n; ++f) {
        std::vector<OutItem> v{RANGE_TMAX(f)};
        for (int32_t c = 1; c <= nc; ++c) v.emplace_back(GIBBS_COEFFS(f, c));
        put_g15(v);
        // Types 4 to 6 carry extra terms. Their coefficients are in columns 7 to 12, and their
        // exponents are written as stored, unlike those put_cp_extra has to shift.
        if (GIBBS_DATA_TYPE(s) > 3) {
            const int32_t m = std::clamp(EXTRA_TERM_COUNT(f), 0, 6);
            double c[6], e[6];
            for (int q = 1; q <= m; ++q) {
                c[q - 1] = GIBBS_COEFFS(f, 6 + q);
                e[q - 1] = EXTRA_EXPONENT(f, q);
            }
            put_extra(m, c, e);
        }
    }
}

void write_constituent(int32_t p, int32_t s) {
    const bool solution = p <= NUM_SOLUTION_PHASES;
    const bool aqueous = code_char(p, 5) == 'Z';
    const bool basic = (SPECIES_MODEL_FLAGS(s) & 1) != 0;

    // 1. Name line.
    const std::string_view name = SPECIES_NAMES(s).view().substr(0, 29);
    if (code_begins(p, " ID") || aqueous) {
        put_record(name);
    } else {
        // The name fills columns 1 to 29, so the two values start in column 30.
        static const Format name2("(A29,2G12.6)");
        put(name2, {name, NAME_LINE_VALUE_1(s), NAME_LINE_VALUE_2(s)});
    }

    // 2. Data line and its continuation lines.
    {
        // Mode 2 has a field for the charge, so the value list below must include the charge in
        // exactly that case; otherwise the numbers after it would land in the wrong fields.
        const int32_t mode = basic && aqueous ? 2 : 1;
        char layout[76];
        // The layout depends on the stoichiometric numbers of s and is built anew for each data
        // line. It holds 75 characters and no terminator, hence the explicit length given to
        // Format.
        BUILD_STOICHIOMETRY_FORMAT(layout, s, mode);
        std::vector<OutItem> v{SPECIES_CODE(s), CP_RANGE_COUNT(s)};
        if (mode == 2) v.emplace_back(CONSTITUENT_CHARGE(s));
        const int32_t ne = NUM_ELEMENTS;
        for (int32_t e = 1; e <= std::min(ne, 6); ++e) v.emplace_back(STOICHIOMETRY(s, e));
        put(Format(std::string_view(layout, 75)), v);
        for (int32_t e0 = 7; e0 <= ne; e0 += 7) {
            // Here the mode is the first element of the line. It starts at 7, so it cannot be
            // mistaken for mode 1 or 2.
            BUILD_STOICHIOMETRY_FORMAT(layout, s, e0);
            std::vector<OutItem> w;
            for (int32_t e = e0; e <= std::min(e0 + 6, ne); ++e) w.emplace_back(STOICHIOMETRY(s, e));
            put(Format(std::string_view(layout, 75)), w);
        }
    }

    // 3-4. Function counts and Gibbs-energy data.
    if (FUNCTIONS_LOADED) put_i4({G_FUNCTION_COUNT(s), V_FUNCTION_COUNT(s)});
    write_gibbs_data(s);

    // 5. Real-gas data: the gas constituent is complete after it.
    if (p == 1) {
        // The order of the columns is that of the record, not of the table. The next case writes
        // the same values without column 6.
        if (code_is(p, " IDVD ") || code_begins(p, " USG")) {
            put_g12({CONSTITUENT_DATA(s, 8), CONSTITUENT_DATA(s, 7), CONSTITUENT_DATA(s, 9), CONSTITUENT_DATA(s, 5),
                     CONSTITUENT_DATA(s, 6)});
        } else if (code_is(p, " IDVT ")) {
            put_g12({CONSTITUENT_DATA(s, 8), CONSTITUENT_DATA(s, 7), CONSTITUENT_DATA(s, 9), CONSTITUENT_DATA(s, 5)});
        } else if (code_is(p, " IDSR ")) {
            // These coefficients are kept in the excess table under the constituent's own index,
            // not under an excess entry.
            double v[6];
            for (int c = 1; c <= 6; ++c) v[c - 1] = EXCESS_COEFFS(s, c);
            put_g12(reals(v, 6));
        }
        return;
    }

    // 6. Aqueous data.
    if ((code_is(p, " PICZ ") || code_begins(p, " HT")) && basic) {
        double v[7];
        for (int c = 1; c <= 7; ++c) v[c - 1] = AQUEOUS_EOS_DATA(s, c);
        put_g12(reals(v, 7));
    }

    // 7. Volume data.
    if (!HAS_FUNCTION_DATA(s)) {
        // A term count of 2 gives the molar volume alone and 3 adds ten coefficients; with another
        // count no volume record is written.
        if (VOLUME_TERM_COUNT(s) == 2) {
            put_g12({MOLAR_VOLUME(s)});
        } else if (VOLUME_TERM_COUNT(s) == 3) {
            double v[11];
            v[0] = MOLAR_VOLUME(s);
            for (int c = 1; c <= 10; ++c) v[c] = VOLUME_DATA(s, c);
            put_g12(reals(v, 11));
            // A negative code marks further volume sets after the main one.
            if (SPECIES_CODE(s) < 0) {
                for (;;) {
                    // The counter is not reset between constituents, so each takes up where the
                    // one before stopped. The test comes before the increment and keeps c within
                    // the table.
                    if (EXTRA_VOLUME_COUNT >= MAX_EXTRA_VOLUMES) break;
                    const int32_t c = ++EXTRA_VOLUME_COUNT;
                    double x[12];
                    x[0] = EXTRA_VOLUME_VALUE(c);
                    for (int j = 1; j <= 11; ++j) x[j] = EXTRA_VOLUME_COEFFS(c, j);
                    put_g12(reals(x, 12));
                    // A positive eleventh coefficient announces another set. Written as a
                    // negation, the test also ends the loop when the value is not a number.
                    if (!(EXTRA_VOLUME_COEFFS(c, 11) > 0.0)) break;
                }
            }
        }
    }

    // 8. Magnetic data.
    if (reads_magnetic_record(s)) {
        // Just the basic constituents of solution phases go without the two structure values; for
        // a phase whose code has M in place 6 these stand in the header.
        if (solution && basic) put_g12({CONSTITUENT_DATA(s, 1), CONSTITUENT_DATA(s, 2)});
        else put_g12({CONSTITUENT_DATA(s, 1), CONSTITUENT_DATA(s, 2), MAGNETIC_STRUCTURE(s, 2), MAGNETIC_STRUCTURE(s, 1)});
    }

    // 9. Activity-coefficient record (every phase but the gas phase, the
    // stoichiometric part included, as the reader takes it) or model record.
    if (!basic) {
        // The terms are held for natural logarithms and written for decimal ones.
        put_g12({ACTIVITY_TERM_A(s) * LOG10_E, ACTIVITY_TERM_B(s) * LOG10_E});
        return;
    }
    // Constituents outside the solution phases have no model record.
    if (!solution) return;
    // One record form is chosen per phase, and the order of the tests decides when several flags
    // are set.
    if (PHASE_FLAGS(p, 2) != 0 || code_is(p, " SUBP ")) {
        put_g12({SITE_COEFF_1(s), SITE_COEFF_2(s)});
    } else if (PHASE_FLAGS(p, 5) != 0) {
        auto ratio = [](double a, double b) { return b != 0.0 ? a / b : 0.0; };
        const int32_t m1 = MEMBER_SITE(s, 1), m2 = MEMBER_SITE(s, 2);
        // An index outside 1 to NSP yields 0, and ratio turns a zero divisor into 0. A charge of 2
        // with a magnitude of 4 is written as 0.5.
        const double a = m1 >= 1 && m1 <= NSP ? CHARGE_MAGNITUDE(m1) : 0.0;
        const double c = m2 >= 1 && m2 <= NSP ? CHARGE_SQUARE(m2) : 0.0;
        put_g12({ratio(CONSTITUENT_CHARGE(s), a), ratio(CONSTITUENT_CHARGE(s), c)});
    } else if (code_is(p, " GAYE ")) {
        static const Format gaye("(2(1X,G12.6,I3))");
        put(gaye, {SITE_COEFF_1(s), SUBLATTICE_INDEX(s, 1), SITE_COEFF_2(s), SUBLATTICE_INDEX(s, 2)});
    } else if (PHASE_FLAGS(p, 3) != 0) {
        put_g12({SITE_COEFF_1(s), SITE_COEFF_2(s), QUAD_CONSTITUENT_VALUES(s, 1), QUAD_CONSTITUENT_VALUES(s, 2),
                 QUAD_CONSTITUENT_VALUES(s, 3)});
        if (code_begins(p, " SUBQ")) put_g12({CONSTITUENT_RATIO(s)});
    } else if (code_begins(p, " Q")) {
        static const Format gaye("(2(1X,G12.6,I3))");
        put(gaye, {CONSTITUENT_CHARGE(s), SUBLATTICE_INDEX(s, 1)});
        // A negative charge adds a second pair on its own line; other constituents have one line.
        if (CONSTITUENT_CHARGE(s) < 0.0) put(gaye, {CHARGE_SQUARE(s), SUBLATTICE_INDEX(s, 2)});
    }
}

// Member names of one sublattice, three 25-character fields to a line.
void write_member_names(int32_t p, int32_t s) {
    const int32_t n = SUBLATTICE_NCON(p, s);
    // An empty sublattice still takes one blank line, so the names of the next one stay in place.
    if (n <= 0) {
        put_record(" ");
        return;
    }
    for (int32_t j = 1; j <= n; j += 3) {
        std::string line;
        for (int32_t i = j; i <= std::min(j + 2, n); ++i) line.append(SUBLATTICE_NAMES(PHASE_OFFSET(p) + i, s).c, 25);
        put_text(line);
    }
}

// A range whose last index lies before its first gives an empty list, and put_i4 then writes no
// line.
void put_index_range(int32_t first, int32_t last, int32_t column) {
    std::vector<OutItem> v;
    for (int32_t k = first; k <= last; ++k) v.emplace_back(SUBLATTICE_INDEX(k, column));
    put_i4(v);
}

void put_abs_range(const FArray1<double, 1, NSP>& a, int32_t first, int32_t last) {
    std::vector<OutItem> v;
    // The magnitudes are written without the sign the table may hold.
    for (int32_t k = first; k <= last; ++k) v.emplace_back(std::abs(a(k)));
    put_g12(v);
}

void write_sublattice_records(int32_t p) {
    const int32_t d = std::clamp(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);
    const int32_t F = PHASE_FIRST(p);
    const bool subs = code_is(p, " SUBS ");
    if (subs || PHASE_FLAGS(p, 1) > 0) {
        put_i4({d});
        // Dividing by the factor undoes the scaling of the site numbers: stored 0.25 and 0.75 with
        // a factor of 0.25 become 1 and 3. A factor of 0 is taken as 1, so the stored numbers go
        // out unchanged.
        const double inv = SITE_SUM_INVERSE(p) != 0.0 ? SITE_SUM_INVERSE(p) : 1.0;
        std::vector<OutItem> v;
        for (int32_t s = 1; s <= d; ++s) v.emplace_back(SUBLATTICE_SITES(p, s) / inv);
        put_g12(v);
    }
    {
        std::vector<OutItem> v;
        for (int32_t s = 1; s <= d; ++s) v.emplace_back(SUBLATTICE_NCON(p, s));
        put_i4(v);
    }
    if (!subs)
        for (int32_t s = 1; s <= d; ++s) write_member_names(p, s);

    // The codes differ in which index lists they have and where each list ends. The lists start at
    // the phase's first constituent, and the sublattice number selects the column.
    if (code_begins(p, " SUBO")) {
        for (int32_t s = 1; s <= d; ++s) put_index_range(F, SUBO_LIST_LAST(p, s), s);
    } else if (subs || code_begins(p, " SUBE")) {
        for (int32_t s = 1; s <= d; ++s) put_index_range(F, SITE_LAST(p, s), s);
    } else if (code_is(p, " SUBI ")) {
        put_i4({SUBI_SPECIAL_MEMBER(p)});
        put_abs_range(CHARGE_MAGNITUDE, F, SITE_LAST(p, 1));
        put_abs_range(CHARGE_SQUARE, F, SITE_LAST(p, 2));
    } else if (PHASE_FLAGS(p, 1) == 0) {
        put_abs_range(CHARGE_MAGNITUDE, F, SITE_LAST(p, 1));
        put_index_range(F, SITE_LAST(p, 1), 1);
        put_abs_range(CHARGE_SQUARE, F, SITE_LAST(p, 2));
        put_index_range(F, SITE_LAST(p, 2), 2);
    }
    if (!subs) {
        // One list per sublattice, with an entry for each basic constituent of the phase.
        for (int32_t s = 1; s <= d; ++s) {
            std::vector<OutItem> v;
            for (int32_t k = F; k <= PHASE_LAST_BASIC(p); ++k) v.emplace_back(SUBLATTICE_MEMBER(k, s));
            put_i4(v);
        }
    }
}

// Coefficients of excess entry g and, for N of 100 or more, its pressure set.
int gather_coeffs(int32_t g, bool pressure, double* out) {
    // At most 6 coefficients are taken from each set, so out needs room for 12. The caller's array
    // of 16 also leaves a place for the one value added later.
    const int32_t K = std::clamp(EXCESS_COEFF_COUNT, 0, 6);
    int n = 0;
    for (int c = 1; c <= K; ++c) out[n++] = EXCESS_COEFFS(g, c);
    if (pressure)
        for (int c = 1; c <= K; ++c) out[n++] = EXCESS_COEFFS_2(g, c);
    return n;
}

// Number of indices the generic reader takes for a term of code N.
int generic_index_count(int32_t p, int32_t N) {
    // Codes above 200 are settled first, before their last two digits are looked at.
    if (N > 200) return 3;
    // The hundreds do not count towards the indices: 102 gives m = 2 and, unless a phase code
    // below decides otherwise, two indices.
    const int32_t m = N % 100;
    if (code_begins(p, " HOCH") || code_begins(p, " PI")) return 3;
    if (code_begins(p, " US") && m == 2) return 3;
    if (code_is(p, " BDEF ") || m >= 5) return 1;
    return m;
}

void write_excess_list(int32_t p) {
    const int32_t F = PHASE_FIRST(p);
    (void)F;
    if (code_char(p, 6) == 'M') {
        int32_t g = MAG_FIRST(p);
        while (g >= 1 && g <= MAG_LAST(p)) {
            // The clamp keeps column N + 1, which is read below, inside the table.
            const int32_t N = std::clamp(MAG_TERM_CODE(g), 0, MAX_TERM_COLUMNS - 1);
            put_i4({MAG_TERM_CODE(g)});
            std::vector<OutItem> idx;
            for (int32_t j = 1; j <= N + 1; ++j) idx.emplace_back(MAG_TERM_INDICES(g, j));
            put_i4(idx);
            // The column after the indices holds the number of rows of the term: for code 2 the
            // indices are in columns 1 and 2 and the row count in column 3. At least one row is
            // assumed, so that g moves on and the loop ends.
            const int32_t n = std::max(1, MAG_TERM_INDICES(g, N + 1));
            for (int32_t r = g; r < g + n && r <= MAG_LAST(p); ++r) put_g15({MAG_COEFF_TC(r), MAG_COEFF_BETA(r)});
            g += n;
        }
        // A zero in place of a term code closes the magnetic list, even when it has no terms.
        put_i4({0});
    }

    // In this form a term can span several rows under one index line. In the others each row
    // repeats its code and indices.
    const bool form_b = !code_is(p, " SUBX ") && PHASE_FLAGS(p, 1) != 0 && PHASE_FLAGS(p, 2) == 0;
    double coeff[16];
    int32_t g = EXCESS_FIRST(p);
    while (g >= 1 && g <= EXCESS_LAST(p)) {
        const int32_t N = EXCESS_TERM_CODE(g);
        // Brings the last two digits into 0 to 99 for a negative code too: 103 gives 3 and -3
        // gives 97.
        const int32_t m = ((N % 100) + 100) % 100;
        const bool pressure = N >= 100;
        put_i4({N});
        if (form_b) {
            const int32_t mm = std::min(m, 7);
            std::vector<OutItem> idx;
            for (int32_t j = 1; j <= mm + 1; ++j) idx.emplace_back(EXCESS_TERM_INDICES(g, j));
            put_i4(idx);
            const int32_t rows = std::max(1, EXCESS_TERM_ROWS(g));
            // gather_coeffs fills coeff while the arguments are worked out, so the values are in
            // place when reals reads them.
            for (int32_t r = g; r < g + rows && r <= EXCESS_LAST(p); ++r) put_g15(reals(coeff, gather_coeffs(r, pressure, coeff)));
            g += rows;
            // g has already moved past all rows of the term, so the step at the foot of the loop
            // must be passed over.
            continue;
        }
        int32_t idx[8];
        for (int j = 1; j <= 8; ++j) idx[j - 1] = EXCESS_TERM_INDICES(g, j);
        if (PHASE_FLAGS(p, 2) != 0 || code_begins(p, " Q")) {
            // Two indices for each interacting constituent; a single one for m = 1.
            const int ni = m == 1 ? 1 : m == 2 ? 4 : m == 3 ? 6 : 8;
            put_row(idx, ni, coeff, gather_coeffs(g, pressure, coeff));
        } else if (code_is(p, " GAYE ")) {
            put_row(idx, 3, coeff, gather_coeffs(g, pressure, coeff));
        } else if (PHASE_FLAGS(p, 3) != 0) {
            static const Format letter("(1X,A1,8I4)");
            static const Format pairs("(3(1X,G15.9,F7.2))");
            // A letter that was never set is a null byte, which is written as a blank to keep the
            // line plain text.
            const char l = EXCESS_TERM_LETTER(g) == '\0' ? ' ' : EXCESS_TERM_LETTER(g);
            std::vector<OutItem> v{std::string_view(&l, 1)};
            for (int j = 0; j < 8; ++j) v.emplace_back(idx[j]);
            put(letter, v);
            // The first three exponents are fixed at 1, 2 and 3; those of the next three come from
            // columns 4 to 6 of the power table.
            put(pairs, {EXCESS_COEFFS_2(g, 1), 1.0, EXCESS_COEFFS_2(g, 2), 2.0, EXCESS_COEFFS_2(g, 3), 3.0});
            put(pairs, {EXCESS_COEFFS_2(g, 4), EXCESS_T_POWERS(g, 4), EXCESS_COEFFS_2(g, 5), EXCESS_T_POWERS(g, 5),
                        EXCESS_COEFFS_2(g, 6), EXCESS_T_POWERS(g, 6)});
            const int32_t trailer[2] = {EXCESS_TERM_TRAILER_1(g), EXCESS_TERM_TRAILER_2(g)};
            put_row(trailer, 2, coeff, gather_coeffs(g, false, coeff));
        } else {
            // The generic form, with as many indices as its reader takes.
            const int ni = generic_index_count(p, N);
            // A code above 200 writes its first set alone, although it passes the test for a
            // pressure set.
            int nr = gather_coeffs(g, pressure && N <= 200, coeff);
            if (code_is(p, " PICZ ") || code_is(p, " PIMZ ")) coeff[nr++] = EXCESS_TERM_EXTRA(g);
            put_row(idx, ni, coeff, nr);
        }
        ++g;
    }

    // This closes the list of terms and opens the ternary one: 0 says that nothing follows, and -2
    // announces entries.
    put_i4({-TERNARY_PENDING(p)});
    if (TERNARY_PENDING(p) > 0) {
        static const Format tern("(3I5,3(A5,2I5),I5)");
        for (int32_t e = TERNARY_FIRST(p); e >= 1 && e <= TERNARY_LAST(p) && e <= MAX_TERNARY; ++e) {
            const int32_t i1 = TERNARY_RAW(e, 1), i2 = TERNARY_RAW(e, 2), i3 = TERNARY_RAW(e, 3);
            // a + b of each group names the group's pair: (1,2), (1,3), (2,3).
            const int32_t b[3] = {i2, i3, i2 + i3 - i1};
            // For indices 1, 2 and 3, b is 2, 3 and 4. Added to i1 = 1 this gives 3, 4 and 5, the
            // sums of the three pairs.
            std::vector<OutItem> v{i1, i2, i3};
            for (int k = 1; k <= 3; ++k) {
                v.emplace_back(TERNARY_METHOD(e, k));
                v.emplace_back(i1);
                v.emplace_back(b[k - 1]);
            }
            v.emplace_back(TERNARY_NEXT(e));
            put(tern, v);
        }
    }
}

void write_model_data(int32_t p) {
    if (PHASE_FLAGS(p, 4) != 0) {
        write_sublattice_records(p);
        if (PHASE_FLAGS(p, 3) != 0) {
            const int32_t F = PHASE_FIRST(p);
            // The quadruplets are stored from the phase's first constituent index on. Each takes
            // one line with four integers and four reals.
            for (int32_t k = F; k < F + QUADRUPLET_COUNT(p) && k <= MAX_CONSTITUENTS; ++k) {
                int32_t iv[4];
                double rv[4];
                for (int c = 1; c <= 4; ++c) {
                    iv[c - 1] = QUADRUPLET_CONSTITUENTS(k, c);
                    rv[c - 1] = QUADRUPLET_COORDINATION(k, c);
                }
                put_row(iv, 4, rv, 4);
            }
        }
    }
    // A phase with a count of 1 or less gets no excess list, not even its closing zero.
    if (PHASE_NPCON(p) > 1) write_excess_list(p);
}

}  // namespace

// Stored exponents are one higher than in the file. The stored value 99 stands for -1, whose plain
// shift would be 0; a stored -2 becomes -3.
double UNSHIFT_EXPONENT(double x) { return x == 99.0 ? -1.0 : x - 1.0; }

// The result must have room for 29 characters. A longer name is cut, and a shorter one is filled
// with blanks.
void MAKE_FUNCTION_NAME(char* result, std::string_view name) {
    const std::size_t n = std::min<std::size_t>(name.size(), 29);
    std::memcpy(result, name.data(), n);
    std::memset(result + n, ' ', 29 - n);
    const int32_t last = TRIMMED_LENGTH(std::string_view(result, 29));
    // Starts at the second character, so a leading blank survives, and stops at the last nonblank
    // one, so the filling is not turned into underscores. The inner blank of LIQ A does become
    // one.
    for (int32_t i = 2; i <= last; ++i) {
        char& c = result[i - 1];
        if (c == ' ' || c == '\t' || c == '/') c = '_';
    }
}

void BUILD_STOICHIOMETRY_FORMAT(char* result, int32_t s, int32_t mode) {
    std::memset(result, ' ', 75);
    // The three heads are 11 characters each, so the element fields start at the same place in the
    // buffer. The 7X of mode 1 is as wide as the charge field of mode 2 and keeps the element
    // columns aligned.
    const char* head = mode == 1 ? "(  I4,I3,7X" : mode == 2 ? "(I4,I3,F7.2" : "(        3X";
    std::memcpy(result, head, 11);
    int pos = 11;
    const int32_t first = mode == 1 || mode == 2 ? 1 : mode;
    const int32_t last = mode == 1 || mode == 2 ? std::min(NUM_ELEMENTS, 6) : std::min(mode + 6, NUM_ELEMENTS);
    for (int32_t e = first; e <= last && pos + 10 <= 74; ++e) {
        const double v = STOICHIOMETRY(s, e);
        // The number of decimals is the largest that fits ten columns with sign and point: 0.5
        // gets 9, 1.5 gets 8, 12.5 gets 7 and 150.5 gets 6, while whole numbers get 5. The bounds
        // stop just short of the powers of ten, so rounding cannot add a digit.
        char d = '7';
        if (v == std::trunc(v)) d = '5';
        else if (v < -9.9995 || v > 99.995) d = '6';
        else if (v > 0.0 && v < 0.99995) d = '9';
        else if (v > -0.99995 && v < 9.9995) d = '8';
        std::memcpy(result + pos, ",1X,F10.", 8);
        result[pos + 8] = d;
        pos += 9;
    }
    result[pos] = ')';
}

void STAGE_FUNCTION_RANGES(int32_t k, int32_t mode) {
    struct Saved {
        int32_t first = 0, count = 0, n = 0;
        double tmax[MAX_SPECIES_RANGES];
        double coeffs[MAX_SPECIES_RANGES][12];
        double expo[MAX_SPECIES_RANGES][6];
        int32_t extra[MAX_SPECIES_RANGES];
    };
    // There is one save area, so a function staged with mode 1 or 2 must be put back with mode 3,
    // under the same k, before the next is staged.
    static Saved saved;
    if (mode == 3) {
        for (int32_t r = 1; r <= saved.n; ++r) {
            RANGE_TMAX(r) = saved.tmax[r - 1];
            for (int c = 1; c <= 12; ++c) GIBBS_COEFFS(r, c) = saved.coeffs[r - 1][c - 1];
            for (int j = 1; j <= 6; ++j) EXTRA_EXPONENT(r, j) = saved.expo[r - 1][j - 1];
            EXTRA_TERM_COUNT(r) = saved.extra[r - 1];
        }
        CP_RANGE_FIRST(k) = saved.first;
        CP_RANGE_COUNT(k) = saved.count;
        // With no rows left on record, a repeated restore cannot put old values over the tables.
        saved.n = 0;
        return;
    }
    if (mode != 1 && mode != 2) return;
    saved.first = CP_RANGE_FIRST(k);
    saved.count = CP_RANGE_COUNT(k);
    // Function ranges beyond the store or the per-species maximum are not staged.
    int32_t n = std::clamp(FUNCTION_RANGE_COUNT(k), 0, MAX_SPECIES_RANGES);
    n = std::min(n, std::max(0, MAX_FUNCTIONS - FUNCTION_RANGE_TOTAL));
    saved.n = n;
    CP_RANGE_FIRST(k) = 1;
    CP_RANGE_COUNT(k) = n;
    for (int32_t r = 1; r <= n; ++r) {
        saved.tmax[r - 1] = RANGE_TMAX(r);
        for (int c = 1; c <= 12; ++c) saved.coeffs[r - 1][c - 1] = GIBBS_COEFFS(r, c);
        for (int j = 1; j <= 6; ++j) saved.expo[r - 1][j - 1] = EXTRA_EXPONENT(r, j);
        saved.extra[r - 1] = EXTRA_TERM_COUNT(r);
        // The function ranges lie one after another, so range r of this function follows those of
        // the functions staged before.
        const int32_t f = FUNCTION_RANGE_TOTAL + r;
        RANGE_TMAX(r) = FUNCTION_TMAX(f);
        for (int c = 1; c <= 12; ++c) GIBBS_COEFFS(r, c) = FUNCTION_COEFFS(f, c);
        int32_t last = 1;
        for (int j = 1; j <= 6; ++j) {
            EXTRA_EXPONENT(r, j) = FUNCTION_EXPONENTS(f, j);
            // The term count is the place of the last nonzero coefficient, at least 1. With terms
            // 1 and 3 in use it is 3, and the zero between them is kept, so the exponents stay
            // with their coefficients.
            if (FUNCTION_COEFFS(f, 6 + j) != 0.0) last = j;
        }
        EXTRA_TERM_COUNT(r) = mode == 1 ? last : 6;
    }
    // Moves the offset on for the next function. Mode 3 leaves it alone.
    FUNCTION_RANGE_TOTAL += n;
}

int32_t WRITE_ASCII_DATA_FILE() {
    // The state lasts between calls, so an earlier failure would otherwise keep the put helpers
    // silent.
    g_status = 0;
    g_at_phase = g_at_species = 0;
    g_overflowed = false;
    g_overflow_phase = g_overflow_species = 0;
    EXTRA_VOLUME_COUNT = 0;
    write_title();
    if (FUNCTIONS_LOADED) write_function_block();
    write_system_records();
    for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
        const bool solution = p <= NUM_SOLUTION_PHASES;
        // Beyond the solution phases the place is given by the constituent alone.
        g_at_phase = solution ? p : 0;
        g_at_species = 0;
        if (solution) write_phase_header(p);
        for (int32_t s = PHASE_FIRST(p); s <= PHASE_LAST(p); ++s) {
            g_at_species = s;
            write_constituent(p, s);
        }
        // An overflow in the model data is then charged to the phase and not to its last
        // constituent.
        g_at_species = 0;
        // Model data exactly where the reader takes them.
        const bool skip_model = code_begins(p, " ID") || code_begins(p, " HT") ||
                                (code_char(p, 5) == 'Z' && PHASE_OFFSET(p) + 2 >= PHASE_LAST_BASIC(p));
        if (solution && !skip_model) write_model_data(p);
    }
    g_at_phase = g_at_species = 0;
    return g_status;
}

bool WRITTEN_FIELD_OVERFLOWED(std::string& where) {
    if (!g_overflowed) return false;
    // The most specific place wins: constituent, then phase, then the system as a whole. The first
    // character of a stored name is left out, and where is unchanged when nothing overflowed.
    if (g_overflow_species > 0) where = std::string(SPECIES_NAMES(g_overflow_species).text().substr(1));
    else if (g_overflow_phase > 0) where = std::string(PHASE_NAMES(g_overflow_phase).text().substr(1));
    else where = "System";
    return true;
}

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQWASC(const char* FILE, int64_t FILE_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQWASC", ERR, true)) return;
        if (!ASCII_DATA_LOADED) {
            REPORT_MESSAGE(1000, " ", 1, 0, *ERR);
            return;
        }
        // An existing file is written from its start; a missing one is created.
        if (!open_unit_or_report(OUT_UNIT, FILE, FILE_len, unitio::FileStatus::Replace, unitio::Form::Formatted,
                                 unitio::Access::Sequential, ERR)) {
            return;
        }
        int32_t status = WRITE_ASCII_DATA_FILE();

        // The lines after the last record the reader took, when the text
        // data-file is still open.
        if (status == 0 && DATAFILE_UNIT != OUT_UNIT && unitio::is_connected(DATAFILE_UNIT)) {
            for (;;) {
                std::string_view line;
                // Reading goes on from where the unit stands until a read gives a nonzero status,
                // which ends the copy without being reported.
                if (unitio::read_record(DATAFILE_UNIT, line) != 0) break;
                // The line is cut to the 156 characters the buffer is used for. A blank line is
                // written as one blank, so the number of lines is kept.
                LINE_BUFFER.assign(line.substr(0, std::min<std::size_t>(line.size(), 156)));
                const int32_t n = std::max<int32_t>(1, TRIMMED_LENGTH(LINE_BUFFER.view()));
                status = unitio::write_record(OUT_UNIT, LINE_BUFFER.view().substr(0, static_cast<std::size_t>(n)));
                if (status != 0) break;
            }
        }
        // The unit is closed after a failed write too, so that it is not left connected. Either
        // failure leads to the same message.
        const int close_status = unitio::close_unit(OUT_UNIT);
        // A write that failed part-way (a full disk) is reported like a
        // file that cannot be completed and closed.
        if (close_status != 0 || status != 0) {
            REPORT_MESSAGE(108, " ", 1, OUT_UNIT, *ERR);
            return;
        }
        // A value that did not fit its field was written as asterisks: the
        // file keeps its layout but does not hold the system.
        std::string where;
        // Reached only when all records were written and the file was closed.
        if (WRITTEN_FIELD_OVERFLOWED(where))
            REPORT_MESSAGE(113, where, static_cast<int32_t>(where.size()), 0, *ERR);
    });
}

}  // extern "C"
