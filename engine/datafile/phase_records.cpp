// Phase and constituent records: every solution phase with its header, its
// constituents and its model data, then the constituents of all
// stoichiometric phases.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string_view>

#include "datafile/datafile.hpp"
#include "datafile/model_records.hpp"
#include "datafile/reader_internal.hpp"
#include "datafile/record_reader.hpp"
#include "engine_state.hpp"
#include "helpers.hpp"

namespace thermocore {

namespace {

// Activity-coefficient records are multiplied by this before storage, which turns coefficients of
// a decimal logarithm into those of a natural one: 2.0 in the file becomes about 4.605.
constexpr double LN10 = 2.30258509299405;
constexpr double ONE_THIRD = 0.3333333333333333;

// The stored code starts with a blank at position 1, so every literal compared here carries that
// blank, and a four-letter code also needs its trailing blank in code_is.
bool code_is(int32_t p, std::string_view code) { return MODEL_CODE(p).view() == code; }
bool code_begins(int32_t p, std::string_view lead) { return MODEL_CODE(p).view().substr(0, lead.size()) == lead; }
// Positions count from 1 and include the leading blank: position 6 is the fifth character of the
// code in the file, the M of " SUBOM".
char code_char(int32_t p, int i) { return MODEL_CODE(p).at(i); }

// Restores a third that the file could only give in rounded decimals: 0.333333 is about 3.3e-7
// away and becomes ONE_THIRD, while 0.3333 is about 3.3e-5 away and stays as read.
double snap_third(double v) { return std::abs(v - ONE_THIRD) < 1e-6 ? ONE_THIRD : v; }

// " " + the text from its first non-blank character, cut to 27 characters.
template <int N>
void store_name(FChar<N>& dst, const char* line, int len) {
    dst.blank();
    int t = 0;
    while (t < len && line[t] == ' ') ++t;
    // For a line of blanks t reaches len, n is 0 and the destination stays blank. The copy starts
    // at position 2, so N - 1 is the room left in dst.
    const int n = std::min(27, len - t);
    if (n > 0) std::memcpy(dst.c + 1, line + t, static_cast<std::size_t>(std::min(n, N - 1)));
}

// Derives the flags that steer the rest of the reading from the model code, so MODEL_CODE must be
// stored first. More than one flag can be set for a phase.
void set_phase_flags(int32_t p) {
    const char six = code_char(p, 6);
    const bool slsx = code_begins(p, " SUBL") || code_begins(p, " SUBO") || code_begins(p, " SUBE") || code_begins(p, " SUBX");
    int32_t c1 = 0;
    // " SUBOM" must be tested before the general case: it also begins with " SUBO" and its sixth
    // position is not blank, so it would otherwise get PHASE_SUBLATTICE_SIXTH. For example " SUBL
    // " gives PHASE_SITE_SCALED and " SUBLM" gives PHASE_SUBLATTICE_SIXTH.
    if (code_is(p, " SUBOM")) c1 = PHASE_SITE_SCALED;
    else if (slsx) c1 = six == ' ' ? PHASE_SITE_SCALED : PHASE_SUBLATTICE_SIXTH;
    else if (code_begins(p, " RKMP") || code_is(p, " SUBS ") || code_is(p, " SUBI ") || code_is(p, " SUBP "))
        c1 = PHASE_RKMP_TERMS;
    PHASE_FLAGS(p, 1) = c1;
    PHASE_FLAGS(p, 2) = (code_begins(p, " SUBM") || code_is(p, " SUBK ")) ? -1 : 0;
    PHASE_FLAGS(p, 3) = (code_begins(p, " SUBG") || code_begins(p, " SUBQ")) ? -1 : 0;
    PHASE_FLAGS(p, 5) = (code_begins(p, " QUSL") || code_begins(p, " SUBP")) ? -1 : 0;
    // Reads flag 5, which therefore has to be set first. Through it a " QUSL" phase, whose code
    // lacks the " SUB" lead, also gets its sublattice records read.
    PHASE_FLAGS(p, 4) = (code_begins(p, " SUB") || PHASE_FLAGS(p, 5) != 0) ? -1 : 0;
}

// The header of solution phase p: name, model and the model's header records.
bool read_phase_header(int32_t p, int32_t unit) {
    char line[80];
    if (read_fixed_text(unit, line, 78, NAME_FIELD_WIDTH) != 0) return false;
    store_name(PHASE_NAMES(p), line, 78);
    // The length counts the leading blank. The minimum of 2 keeps at least one character after
    // that blank even when the name is empty.
    PHASE_NAME_LENGTH(p) = std::max(2, TRIMMED_LENGTH(PHASE_NAMES(p).view()));

    if (read_fixed_text(unit, line, 78, 6) != 0) return false;
    {
        int t = 0;
        while (t < 78 && line[t] == ' ') ++t;
        MODEL_CODE(p).blank();
        // The five characters from the first non-blank one go to positions 2 to 6, so "SUBG" is
        // held as " SUBG " however far the line is indented.
        for (int i = 0; i < 5 && t + i < 78; ++i) MODEL_CODE(p).at(2 + i) = line[t + i];
    }
    // Has to come before the branches below, since the one for quadruplet phases tests flag 3.
    set_phase_flags(p);
    // In such a gas phase constituent s fills excess row s, so the rows in use end at the last gas
    // constituent. The next phase starts its own rows after this value.
    if (code_is(p, " IDSR ")) EXCESS_LAST(p) = NUM_GAS_CONSTITUENTS;

    double ratio = 0.0;
    if (code_is(p, " SUBS ")) {
        DataFileRead rd(unit);
        int32_t ignored = 0, n = 0;
        rd >> ignored >> n;
        if (!rd.ok()) return false;
        // Replaces the count that read_all_phases preset from the reserved room. Models whose
        // header gives no count keep that preset.
        PHASE_CONSTITUENT_COUNT(p) = n;
    } else if (code_begins(p, " SUBO")) {
        if (read_fixed_text(unit, line, 78, NAME_FIELD_WIDTH) != 0) return false;
        store_name(SUBO_PARTNER_NAME(p), line, 78);
    } else if (code_begins(p, " QUSL")) {
        DataFileRead rd(unit);
        rd >> ratio;
        if (!rd.ok()) return false;
    } else if (PHASE_FLAGS(p, 3) != 0) {
        // A " SUBG" phase has one ratio for the whole phase on a record ahead of the counts. A "
        // SUBQ" phase has no such record here and gives a ratio with each constituent instead.
        if (code_begins(p, " SUBG")) {
            DataFileRead rd(unit);
            rd >> ratio;
            if (!rd.ok()) return false;
        }
        DataFileRead rd(unit);
        rd >> PHASE_CONSTITUENT_COUNT(p) >> QUADRUPLET_COUNT(p);
        if (!rd.ok()) return false;
        // Quadruplet records are stored from the phase's first species on.
        if (!count_in_range(QUADRUPLET_COUNT(p), 0, MAX_CONSTITUENTS - PHASE_OFFSET(p))) return false;
    } else if (code_is(p, " BDEF ")) {
        DataFileRead rd(unit);
        rd >> BDEF_PARAMETERS(p, 1) >> BDEF_PARAMETERS(p, 2) >> BDEF_PARAMETERS(p, 3);
        if (!rd.ok()) return false;
    }
    if (code_char(p, 6) == 'M') {
        DataFileRead rd(unit);
        double a = 0.0, b = 0.0;
        rd >> a >> b;
        if (!rd.ok()) return false;
        // The phase's magnetic values are kept at its first species. The index is tested because a
        // phase without constituents can begin just past the end of the tables.
        const int32_t f = PHASE_FIRST(p);
        if (f <= MAX_CONSTITUENTS) {
            MAGNETIC_STRUCTURE(f, 2) = snap_third(a);
            MAGNETIC_STRUCTURE(f, 1) = b;
        }
    }
    if (code_begins(p, " QUSL") || code_begins(p, " SUBG")) PHASE_HEADER_RATIO(p) = SNAP_RATIO(ratio);
    // The constituents read must lie in the room the size record gave the phase.
    if (!count_in_range(PHASE_CONSTITUENT_COUNT(p), 0, PHASE_NPCON(p))) return false;
    // PHASE_OFFSET is the index before the phase's first species: offset 10 with 3 constituents
    // gives 13 as the last.
    PHASE_LAST(p) = PHASE_CONSTITUENT_COUNT(p) + PHASE_OFFSET(p);
    return true;
}

// State carried from one constituent to the next within a phase; read_all_phases makes a fresh one
// for each phase.
struct PhaseRun {
    int32_t activity = 0;  // constituents of the phase with an activity-coefficient record
    bool done = false;     // a QUAS phase ended its list early
};

// The records of constituent s of phase p.
bool read_constituent(int32_t p, int32_t s, int32_t unit, PhaseRun& run) {
    // False for the pseudo-phase that holds the stoichiometric phases, whose constituents are each
    // a phase of their own.
    const bool solution = p <= NUM_SOLUTION_PHASES;
    const bool aqueous = code_char(p, 5) == 'Z';

    // 1-2. Name line and marker.
    const int w = NAME_FIELD_WIDTH + 1;
    // Holds the name field plus one more character, the marker, which sits at index w - 1.
    char name[32];
    double v1 = 0.0, v2 = 0.0;
    // Name lines of these models carry no numbers after the name, so both values stay 0.
    const bool values = !(code_begins(p, " ID") || aqueous);
    if (read_name_line(unit, name, w, values, v1, v2) != 0) return false;
    NAME_LINE_VALUE_1(s) = v1;
    NAME_LINE_VALUE_2(s) = v2;
    const char marker = name[w - 1];
    // The marker is blanked before the name is stored, as it could otherwise become part of the
    // name.
    name[w - 1] = ' ';
    store_name(SPECIES_NAMES(s), name, w);
    SPECIES_NAME_LENGTH(s) = std::max(2, TRIMMED_LENGTH(SPECIES_NAMES(s).view()));
    const bool activity_record = marker == '+' || marker == '-' || marker == '?';
    // Zero selects the activity-coefficient record in step 11 and -1 the model record. The
    // quadruplet generation tests the lowest bit of this flag, which -1 has set.
    SPECIES_MODEL_FLAGS(s) = activity_record ? 0 : -1;
    // Position 29 lies behind the 28 positions a name can fill. It is written only after the
    // length was taken, so that the marker does not count as part of the name; an unlisted
    // character is stored as a blank.
    SPECIES_NAMES(s).at(29) = std::string_view(" !#+-?").find(marker) != std::string_view::npos ? marker : ' ';

    // 3. Display text.
    if (solution) {
        FChar<57>& t = SPECIES_DISPLAY_TEXT(s);
        t.blank();
        int n = 0;
        // Builds "name/phase/" with the leading blank of the species name kept and that of the
        // phase name dropped. " NaCl" (5) and " LIQUID" (7) give 13 characters, which is the sum
        // of the lengths plus 1 stored below. The longest names, 28 each, just fill the 57
        // positions.
        for (int i = 1; i <= SPECIES_NAME_LENGTH(s); ++i) t.c[n++] = SPECIES_NAMES(s).at(i);
        t.c[n++] = '/';
        for (int i = 2; i <= PHASE_NAME_LENGTH(p) && n < 57; ++i) t.c[n++] = PHASE_NAMES(p).at(i);
        if (n < 57) t.c[n++] = '/';
        SPECIES_DISPLAY_LENGTH(s) = PHASE_NAME_LENGTH(p) + SPECIES_NAME_LENGTH(s) + 1;
        // Neutral defaults; the data line of an aqueous constituent or the model record of a " Q"
        // phase may replace them further down.
        CHARGE_MAGNITUDE(s) = 1.0;
        CHARGE_SQUARE(s) = 1.0;
    } else {
        SPECIES_DISPLAY_TEXT(s).assign(SPECIES_NAMES(s).view().substr(0, 28));
        // A stoichiometric constituent also gives its name to the phase it stands for, so both
        // tables must receive the same text and length.
        const int32_t q = SPECIES_PURE_PHASE(s);
        PHASE_NAMES(q).assign(SPECIES_NAMES(s).view().substr(0, 28));
        PHASE_NAME_LENGTH(q) = SPECIES_NAME_LENGTH(s);
        SPECIES_DISPLAY_LENGTH(s) = SPECIES_NAME_LENGTH(s);
    }

    // 4. Data line.
    {
        DataFileRead rd(unit);
        rd >> SPECIES_CODE(s) >> CP_RANGE_COUNT(s);
        double z = 0.0;
        // Only here does a charge stand between the range count and the stoichiometry. Reading it
        // for another constituent would shift the whole row by one number.
        const bool charged = SPECIES_MODEL_FLAGS(s) != 0 && aqueous;
        if (charged) rd >> z;
        // The row is read into a buffer and copied only after a successful read, so a broken line
        // leaves the stoichiometry table untouched. NUM_ELEMENTS must not exceed MAX_COMPONENTS.
        double row[MAX_COMPONENTS] = {};
        rd.reals(row, NUM_ELEMENTS);
        if (!rd.ok()) return false;
        for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) STOICHIOMETRY(s, e) = row[e - 1];
        if (charged) {
            CONSTITUENT_CHARGE(s) = z;
            CHARGE_MAGNITUDE(s) = std::abs(z);
            CHARGE_SQUARE(s) = z * z;
        }
        if (!count_in_range(CP_RANGE_COUNT(s), 0, MAX_SPECIES_RANGES)) return false;
    }

    // 5. Data-type code.
    if (SPECIES_CODE(s) == INT32_MIN || std::abs(SPECIES_CODE(s)) > 1000000) return false;
    // INT32_MIN was refused first because its absolute value does not fit the type. The sign is
    // dropped here, but step 9 still looks at it in SPECIES_CODE.
    const int32_t a = std::abs(SPECIES_CODE(s));
    SPECIES_TYPE_CODE(s) = a;
    // Splits the code into blocks of twelve. Code 16 gives k = 27 / 12 = 2, data type 16 - 24 + 12
    // = 4 and volume kind (4 - 1) % 3 + 1 = 1. An even k, as here, means that a magnetic record
    // follows in step 10.
    const int32_t k = (a + 11) / 12;
    MAGNETIC_FLAG(s) = k;
    GIBBS_DATA_TYPE(s) = a - 12 * k + 12;
    VOLUME_TERM_COUNT(s) = (GIBBS_DATA_TYPE(s) - 1) % 3 + 1;
    // Taken before RANGES_USED grows, so it points at the first range of this constituent.
    CP_RANGE_FIRST(s) = RANGES_USED + 1;

    // 6. Gibbs-energy data.
    if (FUNCTIONS_LOADED) {
        DataFileRead rd(unit);
        rd >> G_FUNCTION_COUNT(s) >> V_FUNCTION_COUNT(s);
        if (!rd.ok() || !count_in_range(G_FUNCTION_COUNT(s), 0, MAX_FUNCTION_SUM_TERMS) ||
            !count_in_range(V_FUNCTION_COUNT(s), 0, MAX_FUNCTION_SUM_TERMS))
            return false;
    }
    if (HAS_FUNCTION_DATA(s)) {
        for (int32_t m = 1; m <= G_FUNCTION_COUNT(s); ++m) {
            int32_t K = 0, first = 0, last = 0;
            double w8 = 0.0;
            {
                DataFileRead rd(unit);
                // The last range may be first - 1, which describes a function without ranges. K is
                // checked before it serves as an index in the tables below.
                rd >> K >> first >> last >> w8;
                if (!rd.ok() || !count_in_range(K, 1, MAX_FUNCTIONS) || !count_in_range(first, 1, MAX_RANGES) ||
                    !count_in_range(last, first - 1, MAX_RANGES))
                    return false;
            }
            G_FUNCTION_INDEX(s, m) = K;
            // These entries belong to the function, not to the constituent, so a later constituent
            // that names the same K writes them again.
            FUNCTION_SUM_FIRST_RANGE(K) = first;
            FUNCTION_SUM_LAST_RANGE(K) = last;
            G_FUNCTION_FACTOR(s, m) = w8;
            reader_note_function_sum(last, K);
            if (read_fixed_text(unit, FUNCTION_SUM_NAMES(K).c, 80, 80) != 0) return false;
        }
        for (int32_t m = 1; m <= V_FUNCTION_COUNT(s); ++m) {
            int32_t K = 0;
            double w8 = 0.0;
            {
                DataFileRead rd(unit);
                rd >> K >> w8;
                if (!rd.ok() || !count_in_range(K, 1, MAX_FUNCTIONS)) return false;
            }
            V_FUNCTION_INDEX(s, m) = K;
            V_FUNCTION_FACTOR(s, m) = w8;
            reader_note_function_sum(0, K);
            if (read_fixed_text(unit, FUNCTION_SUM_NAMES(K).c, 80, 80) != 0) return false;
            DataFileRead rd(unit);
            // With volume kind 2 the record holds just the first value, and the others are zeroed
            // so that nothing from an earlier use of K remains.
            if (VOLUME_TERM_COUNT(s) == 2) {
                rd >> VOLUME_FUNCTION_DATA(K, 1);
                for (int c = 2; c <= 11; ++c) VOLUME_FUNCTION_DATA(K, c) = 0.0;
            } else {
                for (int c = 1; c <= 11; ++c) rd >> VOLUME_FUNCTION_DATA(K, c);
            }
            if (!rd.ok()) return false;
        }
        if (!set_up_species_ranges_checked(s)) return false;
        RANGES_USED += CP_RANGE_COUNT(s);
        if (RANGES_USED > MAX_RANGES) return false;
    } else {
        // The total is raised and checked before the data are read, so the ranges of this
        // constituent are known to fit. If RANGES_USED is 0 after the call, the file is refused.
        RANGES_USED += CP_RANGE_COUNT(s);
        if (RANGES_USED > MAX_RANGES) return false;
        READ_SPECIES_GIBBS_DATA(s, unit);
        if (RANGES_USED == 0) return false;
    }
    USED_SIZES(9) = std::max(USED_SIZES(9), CP_RANGE_COUNT(s));
    USED_SIZES(10) = std::max(USED_SIZES(10), RANGES_USED);
    // For codes above 0, divisibility by 3 is the same condition as volume kind 3: code 15 gives
    // data type 3 and kind 3.
    if (SPECIES_TYPE_CODE(s) % 3 == 0) USED_SIZES(11) += 1;

    if (p == 1) {
        // 7. Real-gas data of gas constituents.
        if (code_is(p, " IDVD ") || code_begins(p, " USG")) {
            DataFileRead rd(unit);
            // The numbers on the record do not come in column order: they go to columns 8, 7, 9, 5
            // and 6. mark_volumes later tests the first four of these.
            rd >> CONSTITUENT_DATA(s, 8) >> CONSTITUENT_DATA(s, 7) >> CONSTITUENT_DATA(s, 9) >> CONSTITUENT_DATA(s, 5) >>
                CONSTITUENT_DATA(s, 6);
            if (!rd.ok()) return false;
        } else if (code_is(p, " IDVT ")) {
            DataFileRead rd(unit);
            rd >> CONSTITUENT_DATA(s, 8) >> CONSTITUENT_DATA(s, 7) >> CONSTITUENT_DATA(s, 9) >> CONSTITUENT_DATA(s, 5);
            if (!rd.ok()) return false;
            // This record has one value fewer than that of " IDVD ", so column 6 is cleared
            // instead.
            CONSTITUENT_DATA(s, 6) = 0.0;
        } else if (code_is(p, " IDSR ")) {
            DataFileRead rd(unit);
            // The constituent uses the excess row of its own number and names itself as the row's
            // first index, which matches the EXCESS_LAST set in the header.
            for (int c = 1; c <= 6; ++c) rd >> EXCESS_COEFFS(s, c);
            if (!rd.ok()) return false;
            EXCESS_TERM_CODE(s) = 1;
            EXCESS_TERM_INDICES(s, 1) = s;
        }
    } else {
        // 8. Aqueous data.
        if ((code_is(p, " PICZ ") || code_begins(p, " HT")) && SPECIES_MODEL_FLAGS(s) != 0) {
            DataFileRead rd(unit);
            for (int c = 1; c <= 7; ++c) rd >> AQUEOUS_EOS_DATA(s, c);
            if (!rd.ok()) return false;
        }
        // 9. Volume data.
        if (!HAS_FUNCTION_DATA(s)) {
            // Kind 1 has no volume record, so nothing may be read for it. Constituents with
            // function data skip this step, as their volume functions were read in step 6.
            const int32_t kind = VOLUME_TERM_COUNT(s);
            if (kind == 1) {
                MOLAR_VOLUME(s) = 0.0;
            } else if (kind == 2) {
                DataFileRead rd(unit);
                rd >> MOLAR_VOLUME(s);
                if (!rd.ok()) return false;
                for (int c = 1; c <= 10; ++c) VOLUME_DATA(s, c) = 0.0;
            } else {
                DataFileRead rd(unit);
                rd >> MOLAR_VOLUME(s);
                for (int c = 1; c <= 10; ++c) rd >> VOLUME_DATA(s, c);
                if (!rd.ok()) return false;
                if (SPECIES_CODE(s) < 0) {
                    // A negative code announces further volume records. At least one is read, and
                    // each whose eleventh coefficient is above 0 is followed by another. Room in
                    // the table is checked before every record.
                    do {
                        if (EXTRA_VOLUME_COUNT >= MAX_EXTRA_VOLUMES) return false;
                        const int32_t n = ++EXTRA_VOLUME_COUNT;
                        EXTRA_VOLUME_SPECIES(n) = s;
                        DataFileRead rx(unit);
                        rx >> EXTRA_VOLUME_VALUE(n);
                        for (int c = 1; c <= 11; ++c) rx >> EXTRA_VOLUME_COEFFS(n, c);
                        if (!rx.ok()) return false;
                    } while (EXTRA_VOLUME_COEFFS(EXTRA_VOLUME_COUNT, 11) > 0.0);
                }
            }
        }
        // 10. Magnetic data.
        if ((MAGNETIC_FLAG(s) & 1) == 0) {
            DataFileRead rd(unit);
            // Ordinary solution constituents give two numbers. Stoichiometric ones, and those with
            // an activity record, add the two structure values, with the fraction first as in the
            // phase header.
            if (solution && SPECIES_MODEL_FLAGS(s) != 0) {
                rd >> CONSTITUENT_DATA(s, 1) >> CONSTITUENT_DATA(s, 2);
            } else {
                double third = 0.0;
                rd >> CONSTITUENT_DATA(s, 1) >> CONSTITUENT_DATA(s, 2) >> third >> MAGNETIC_STRUCTURE(s, 1);
                MAGNETIC_STRUCTURE(s, 2) = snap_third(third);
            }
            if (!rd.ok()) return false;
        }
        // 11. Model record or activity-coefficient record.
        if (SPECIES_MODEL_FLAGS(s) != 0) {
            if (PHASE_FLAGS(p, 2) != 0 || PHASE_FLAGS(p, 5) != 0) {
                DataFileRead rd(unit);
                rd >> SITE_COEFF_1(s) >> SITE_COEFF_2(s);
                if (!rd.ok()) return false;
            } else if (code_is(p, " GAYE ")) {
                DataFileRead rd(unit);
                rd >> SITE_COEFF_1(s) >> SUBLATTICE_INDEX(s, 1) >> SITE_COEFF_2(s) >> SUBLATTICE_INDEX(s, 2);
                if (!rd.ok()) return false;
            } else if (PHASE_FLAGS(p, 3) != 0) {
                {
                    DataFileRead rd(unit);
                    // The three values after the site coefficients are counted in read_model_data,
                    // which stores the number of nonzero ones as QUAD_NONZERO_COUNT.
                    rd >> SITE_COEFF_1(s) >> SITE_COEFF_2(s);
                    for (int c = 1; c <= 3; ++c) rd >> QUAD_CONSTITUENT_VALUES(s, c);
                    if (!rd.ok()) return false;
                }
                if (code_begins(p, " SUBQ")) {
                    DataFileRead rd(unit);
                    double r = 0.0;
                    rd >> r;
                    if (!rd.ok()) return false;
                    CONSTITUENT_RATIO(s) = SNAP_RATIO(r);
                }
            } else if (code_begins(p, " Q")) {
                {
                    DataFileRead rd(unit);
                    rd >> CONSTITUENT_CHARGE(s) >> SUBLATTICE_INDEX(s, 1);
                    if (!rd.ok()) return false;
                }
                // Copied before the rounding below, so CHARGE_MAGNITUDE keeps the number as read,
                // including its sign. A negative number means that a second record with another
                // value and index follows.
                CHARGE_MAGNITUDE(s) = CONSTITUENT_CHARGE(s);
                if (CONSTITUENT_CHARGE(s) < 0.0) {
                    DataFileRead rd(unit);
                    rd >> CHARGE_SQUARE(s) >> SUBLATTICE_INDEX(s, 2);
                    if (!rd.ok()) return false;
                }
                if ((code_is(p, " QUAS ") || code_is(p, " QSOL ")) && CONSTITUENT_CHARGE(s) > 0.0) {
                    // The second index is set to the constituent's position within its phase,
                    // counted from 1.
                    if (code_is(p, " QSOL ")) SUBLATTICE_INDEX(s, 2) = s - PHASE_OFFSET(p);
                    CONSTITUENT_CHARGE(s) = SNAP_RATIO(CONSTITUENT_CHARGE(s));
                }
            }
        } else {
            if (ACTIVITY_TERM_COUNT >= MAX_CONSTITUENTS) return false;
            // The list of species is indexed by the running count n, but the two coefficients by
            // the species s; code that walks the list has to go through ACTIVITY_TERM_SPECIES.
            const int32_t n = ++ACTIVITY_TERM_COUNT;
            ACTIVITY_TERM_SPECIES(n) = s;
            DataFileRead rd(unit);
            rd >> ACTIVITY_TERM_A(s) >> ACTIVITY_TERM_B(s);
            if (!rd.ok()) return false;
            ACTIVITY_TERM_A(s) *= LN10;
            ACTIVITY_TERM_B(s) *= LN10;
            ++run.activity;
        }
    }

    // 12. End of the constituent.
    if (code_is(p, " QUAS ")) {
        // Updated with every constituent because the end of the list depends on it. Subtracting
        // the activity count assumes that constituents with activity records come last.
        PHASE_LAST_BASIC(p) = s - run.activity;
        const int32_t b = s - run.activity - PHASE_OFFSET(p);
        // The count in PHASE_LAST includes room for b(b - 1)/2 more species behind the b
        // constituents listed. With offset 0 and PHASE_LAST 6 the test first holds at s = 3, since
        // 6 - 3 = 3; the phase then ends at 3.
        if (s == PHASE_LAST(p) - b * (b - 1) / 2) {
            if (b > 70) return false;
            PHASE_LAST(p) = s;
            PHASE_CONSTITUENT_COUNT(p) = s - PHASE_OFFSET(p);
            run.done = true;
        }
    } else if (s == PHASE_LAST(p)) {
        PHASE_LAST_BASIC(p) = s - run.activity;
    }
    return true;
}

// The default description of one sublattice of site number 1.
void default_sublattice(int32_t p) {
    // Describes the phase as one sublattice holding all its constituents. It uses the final
    // constituent count, so it runs after the constituents are read, and before
    // READ_SUBLATTICE_RECORDS is called for the phases that have such records.
    NUM_SUBLATTICES(p) = 1;
    SUBLATTICE_NCON(p, 1) = PHASE_CONSTITUENT_COUNT(p);
    SUBLATTICE_END(p, 1) = PHASE_CONSTITUENT_COUNT(p);
    SUBLATTICE_END(p, 0) = 0;
    SITE_LAST(p, 1) = PHASE_LAST(p);
    SUBLATTICE_SHIFT(p, 1) = PHASE_OFFSET(p);
    SUBI_SPECIAL_MEMBER(p) = 0;
    SUBI_SPECIAL_INDEX(p) = 0;
    SUBLATTICE_SITES(p, 1) = 1.0;
    SITE_SUM_INVERSE(p) = 1.0;
    // Runs over the whole reserved block, not only the constituents read, so species set up later
    // in that block have entries too.
    for (int32_t m = 1; m <= PHASE_NPCON(p); ++m) {
        const int32_t k = PHASE_OFFSET(p) + m;
        SUBLATTICE_MEMBER(k, 1) = m;
        MEMBER_SITE(k, 1) = k;
    }
}

// Writes V at position 31 of the names, outside the name text. The flag no_volume_data starts true
// and is only ever cleared here, by a phase after the first that reaches the last branch.
void mark_volumes(int32_t p, bool& no_volume_data) {
    const int32_t F = PHASE_FIRST(p), L = PHASE_LAST(p);
    if (code_begins(p, " IDV")) {
        for (int32_t s = 1; s <= NUM_GAS_CONSTITUENTS; ++s)
            if (CONSTITUENT_DATA(s, 8) != 0.0 || CONSTITUENT_DATA(s, 7) != 0.0 || CONSTITUENT_DATA(s, 9) != 0.0 ||
                CONSTITUENT_DATA(s, 5) != 0.0)
                SPECIES_NAMES(s).at(31) = 'V';
    } else if (code_is(p, " IDBS ") || code_begins(p, " USG")) {
        for (int32_t s = F; s <= L; ++s) SPECIES_NAMES(s).at(31) = 'V';
    } else if (code_begins(p, " HT")) {
        if (F <= L) SPECIES_NAMES(F).at(31) = 'V';
    } else if (p > 1) {
        for (int32_t s = F; s <= L; ++s) {
            if (VOLUME_TERM_COUNT(s) == 3) SPECIES_NAMES(s).at(31) = 'V';
            // Kind 2 counts as volume data for the file even though its species get no V.
            if (VOLUME_TERM_COUNT(s) == 2 || VOLUME_TERM_COUNT(s) == 3) no_volume_data = false;
        }
    }
}

// Sublattice, quadruplet and excess data of solution phase p.
bool read_model_data(int32_t p, int32_t unit) {
    const int32_t F = PHASE_FIRST(p), L = PHASE_LAST(p), E = PHASE_END(p);
    // Reserved species behind those read get blank names, and -1 gives them the set bit by which
    // the quadruplet generation recognises species with members.
    for (int32_t s = L + 1; s <= E; ++s) {
        SPECIES_NAMES(s).blank();
        SPECIES_MODEL_FLAGS(s) = -1;
    }
    const bool column3 = PHASE_FLAGS(p, 3) != 0;
    if (PHASE_FLAGS(p, 4) != 0) {
        READ_SUBLATTICE_RECORDS(p, unit);
        if (NUM_SUBLATTICES(p) == 0) return false;
        if (column3) {
            // Quadruplet records are indexed from the phase's first species, so they share index
            // values with species without describing the species of the same index.
            const int32_t last = PHASE_OFFSET(p) + QUADRUPLET_COUNT(p);
            for (int32_t k = F; k <= last; ++k) {
                DataFileRead rd(unit);
                for (int c = 1; c <= 4; ++c) rd >> QUADRUPLET_CONSTITUENTS(k, c);
                for (int c = 1; c <= 4; ++c) rd >> QUADRUPLET_COORDINATION(k, c);
                if (!rd.ok()) return false;
            }
            for (int32_t k = F; k <= last; ++k)
                for (int c = 1; c <= 4; ++c) QUADRUPLET_COORDINATION(k, c) = SNAP_RATIO(QUADRUPLET_COORDINATION(k, c));
            // The lists are read twice for these phases: here with row number 0, once the
            // sublattice and quadruplet records are in place, and further down with the first free
            // excess row.
            int32_t zero = 0;
            EXCESS_READ_STATUS = 0;
            READ_INTERACTION_LISTS(p, zero, unit);
            if (EXCESS_READ_STATUS == 1) return false;
        }
    }
    if (PHASE_NPCON(p) > 1) {
        if (code_char(p, 6) == 'M') {
            // The reader moves g on to the next free row. From MAG_FIRST 5 to g = 8 the phase owns
            // rows 5 to 7; if g does not move, MAG_LAST is MAG_FIRST - 1 and the range is empty.
            int32_t g = MAG_FIRST(p);
            EXCESS_READ_STATUS = 0;
            READ_MAGNETIC_RECORDS(p, g, unit);
            if (EXCESS_READ_STATUS == 1) return false;
            MAG_LAST(p) = g - 1;
            USED_SIZES(5) = std::max(USED_SIZES(5), g - MAG_FIRST(p));
        }
        int32_t g = EXCESS_FIRST(p);
        EXCESS_READ_STATUS = 0;
        // The order of these tests matters: " SUBX " has flag 1 set but is kept out here and ends
        // in READ_EXCESS_RECORDS, while " SUBP " is caught here.
        if (PHASE_FLAGS(p, 2) != 0 || (PHASE_FLAGS(p, 1) != 0 && !code_is(p, " SUBX "))) {
            READ_RKMP_TERMS(p, g, unit);
        } else if (code_is(p, " GAYE ")) {
            READ_GAYE_RECORDS(p, g, unit);
        } else if (column3) {
            int32_t n = 0;
            for (int32_t k = F; k <= PHASE_LAST_BASIC(p); ++k)
                for (int c = 1; c <= 3; ++c)
                    if (QUAD_CONSTITUENT_VALUES(k, c) != 0.0) ++n;
            QUAD_NONZERO_COUNT(p) = n;
            READ_INTERACTION_LISTS(p, g, unit);
        } else if (code_begins(p, " Q")) {
            READ_QSOL_RECORDS(p, g, unit);
        } else {
            READ_EXCESS_RECORDS(p, g, unit);
        }
        if (EXCESS_READ_STATUS == 1) return false;
        FAILED_INTERACTION_RECORD = 0;
        EXCESS_LAST(p) = g - 1;
        USED_SIZES(4) = std::max(USED_SIZES(4), g - EXCESS_FIRST(p));
        // A status of 1 has already been refused, so a negative one remains as a request for
        // ternary records: -3 makes 3 pending. If the reader sets that number to 0, the file is
        // refused.
        TERNARY_PENDING(p) = -EXCESS_READ_STATUS;
        if (TERNARY_PENDING(p) > 0) {
            READ_TERNARY_EXCEPTIONS(p, unit);
            if (TERNARY_PENDING(p) == 0) return false;
        }
        if (code_is(p, " SUBOM") && (MAG_LAST(p) >= MAG_FIRST(p) || EXCESS_LAST(p) >= EXCESS_FIRST(p)))
            ROUND_SITE_RATIOS(p, 1);
        // Comes last because it walks the rows up to EXCESS_LAST and looks up the ternary entries,
        // both of which must be final.
        if (column3 && EXCESS_LAST(p) >= EXCESS_FIRST(p)) SET_UP_QUADRUPLETS(p);
    } else if (column3) {
        CONSTITUENT_CHARGE(F) = 1.0;
    }
    return true;
}

bool read_all_phases(int32_t unit, bool& no_volume_data) {
    const int32_t nsol = NUM_SOLUTION_PHASES;
    for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
        PHASE_CONSTITUENT_COUNT(p) = PHASE_NPCON(p);
        const bool solution = p <= nsol;
        if (solution) {
            // Left in place when reading fails, so the caller can tell which phase was being read;
            // 0 stands for the stoichiometric ones.
            FAILED_PHASE = p;
            if (!read_phase_header(p, unit)) return false;
        } else {
            FAILED_PHASE = 0;
        }
        PhaseRun run;
        // Gives a value to phases without constituents, for which the loop never runs.
        PHASE_LAST_BASIC(p) = PHASE_LAST(p);
        // PHASE_LAST is looked up again in each pass because read_constituent may lower it.
        for (int32_t s = PHASE_FIRST(p); s <= PHASE_LAST(p) && !run.done; ++s) {
            FAILED_SPECIES = s;
            if (!read_constituent(p, s, unit, run)) return false;
        }
        // Cleared so that a failure in the model data is not put down to the last constituent.
        FAILED_SPECIES = 0;
        if (solution) {
            // Spreads the ratio of the header over the basic constituents, which needs the
            // PHASE_LAST_BASIC found while reading them.
            if (code_begins(p, " SUBG"))
                FILL_REAL_RANGE(PHASE_FIRST(p), PHASE_LAST_BASIC(p), CONSTITUENT_RATIO.based(), PHASE_HEADER_RATIO(p));
            if (code_is(p, " SUBS ")) PHASE_LAST_BASIC(p) = PHASE_END(p);
            default_sublattice(p);
            // Each phase opens with empty ranges right behind those of the previous one, so a
            // phase without rows still passes the position on. Phase 1 is left out because its
            // limits were set beforehand, and its header may have moved EXCESS_LAST.
            if (p > 1) {
                TERNARY_FIRST(p) = TERNARY_LAST(p - 1) + 1;
                TERNARY_LAST(p) = TERNARY_LAST(p - 1);
                MAG_FIRST(p) = MAG_LAST(p - 1) + 1;
                MAG_LAST(p) = MAG_LAST(p - 1);
                EXCESS_FIRST(p) = EXCESS_LAST(p - 1) + 1;
                EXCESS_LAST(p) = EXCESS_LAST(p - 1);
            }
            ROUND_SITE_RATIOS(p, 0);
        }
        mark_volumes(p, no_volume_data);
        // An aqueous phase with at most two basic constituents has no model data to read: offset
        // 10 and last basic index 12 meet the condition.
        const bool skip_model = code_begins(p, " ID") || code_begins(p, " HT") ||
                                (code_char(p, 5) == 'Z' && PHASE_OFFSET(p) + 2 >= PHASE_LAST_BASIC(p));
        if (solution && !skip_model && !read_model_data(p, unit)) return false;
    }
    return true;
}

}  // namespace

void READ_PHASE_RECORDS(int32_t UNIT) {
    TERNARY_TOTAL = 0;
    EXTRA_VOLUME_COUNT = 0;
    ACTIVITY_TERM_COUNT = 0;
    // Empty ranges for phase 1 start the chain, and they are needed even when the loop begins at a
    // later phase.
    TERNARY_FIRST(1) = 1;
    TERNARY_LAST(1) = 0;
    MAG_FIRST(1) = 1;
    MAG_LAST(1) = 0;
    EXCESS_FIRST(1) = 1;
    EXCESS_LAST(1) = 0;
    bool no_volume_data = true;
    if (!read_all_phases(UNIT, no_volume_data)) {
        LIBRARY_STATE = -2;
        return;
    }
    const int32_t nsol = NUM_SOLUTION_PHASES;
    // The ranges follow one another from phase to phase, so the last solution phase holds the
    // totals.
    USED_SIZES_EXTRA(2) = EXCESS_LAST(nsol);
    USED_SIZES_EXTRA(3) = MAG_LAST(nsol);
    USED_SIZES_EXTRA(4) = TERNARY_LAST(nsol);
    // Can only be decided after every phase is read, since the last one may be the first with
    // volume data. O then marks solution species of volume kind 1.
    if (!no_volume_data) {
        for (int32_t p = FIRST_PHASE_INDEX; p <= nsol; ++p)
            for (int32_t s = PHASE_FIRST(p); s <= PHASE_LAST(p); ++s)
                if (VOLUME_TERM_COUNT(s) == 1) SPECIES_NAMES(s).at(31) = 'O';
    }
}

}  // namespace thermocore
