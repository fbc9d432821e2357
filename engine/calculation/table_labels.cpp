// Labels of the result table: entry labels, the instance suffixes of a phase
// line and the footnotes on species markers.
#include <cstring>
#include <string>

#include "calculation/listings.hpp"
#include "messages.hpp"

namespace thermocore {

namespace {

// Characters 29 to 31 of a species name record: the entered status and the
// two markers.
char& entered_status(int32_t i) { return SPECIES_NAMES(i).at(29); }
// Blank, T (temperature), C (composition) or B (both); mode 0 of WRITE_SPECIES_FOOTNOTES sets it.
char& first_marker(int32_t i) { return SPECIES_NAMES(i).at(30); }
// V and O are counted from here, but mode 0 does not reset this marker.
char& second_marker(int32_t i) { return SPECIES_NAMES(i).at(31); }

// Counts from 1, as the column numbers do. The first test is needed because BUILD_ENTRY_LABEL can
// pass a negative count (30 - n for a long name), which would turn into a huge size; a count past
// the end is cut by substr.
std::string field_part(std::string_view field, int first, int count) {
    if (count <= 0 || first > static_cast<int>(field.size())) return {};
    return std::string(field.substr(static_cast<std::size_t>(first - 1), static_cast<std::size_t>(count)));
}

// Instance c of phase p has p's composition (and then p's activity).
bool same_composition(int32_t c, int32_t p) {
    int32_t first = 0;
    for (int32_t i = PHASE_FIRST(c); i <= PHASE_END(c) && first == 0; ++i)
        if (MOLE_FRACTION(i) != 0.0) first = i;
    // An instance whose fractions are all zero passes as equal, and its activity is left alone.
    if (first == 0) return true;
    // Constituents are matched by position: if c starts at 21 and p at 11, the shift is -10 and 23
    // is compared with 13.
    const int32_t shift = PHASE_FIRST(p) - PHASE_FIRST(c);
    for (int32_t i = first; i <= PHASE_END(c); ++i)
        if (std::abs(MOLE_FRACTION(i) - MOLE_FRACTION(i + shift)) >= 0.001) return false;
    // The test has a side effect: a matching instance takes over p's activity, even if
    // instance_counts then rejects it because all its constituents are eliminated.
    PHASE_ACTIVITY(c) = PHASE_ACTIVITY(p);
    return true;
}

// An instance counts when it has p's composition and not all of its
// constituents are eliminated.
bool instance_counts(int32_t c, int32_t p) {
    if (!same_composition(c, p)) return false;
    for (int32_t i = PHASE_FIRST(c); i <= PHASE_END(c); ++i)
        if (entered_status(i) != '#') return true;
    return false;
}

// Overlays the buffer without clearing it; characters falling outside columns 1 to 156 are
// dropped.
void put_text(int column, std::string_view text) {
    for (std::size_t k = 0; k < text.size(); ++k) {
        const int c = column + static_cast<int>(k);
        if (c >= 1 && c <= 156) LINE_BUFFER.at(c) = text[k];
    }
}

}  // namespace

// Fills exactly 32 characters with no terminator, so label needs room for 32 and the caller must
// not treat it as a C string. The display text is used if it fits, otherwise the name followed by
// the phase between slashes.
void BUILD_ENTRY_LABEL(char* label, int32_t species, int32_t form) {
    const int32_t i = species;
    const int32_t l = SPECIES_DISPLAY_LENGTH(i);
    const int32_t n = SPECIES_NAME_LENGTH(i);
    const std::string_view display = SPECIES_DISPLAY_TEXT(i).view();
    const std::string_view name = SPECIES_NAMES(i).view();
    const int32_t sp = SPECIES_PHASE(i);
    // A phase number out of range gives an empty phase name instead of a read outside the table.
    const std::string_view phase = (sp >= 1 && sp <= MAX_PHASES) ? PHASE_NAMES(sp).view() : std::string_view();
    std::string text;
    if (form == 1) {
        // The long form is cut to fit: a name of 12 leaves 18 for the phase, and 12 + 1 + 18 + 1
        // is 32.
        if (l < 33) text = " " + field_part(display, 2, l - 1);
        else text = field_part(name, 1, n) + "/" + field_part(phase, 1, 30 - n) + "/";
    } else {
        // The star costs one more character, hence the limit of 32 here and 29 - n below.
        if (l < 32) text = " *" + field_part(display, 2, l - 1);
        else text = " *" + field_part(name, 2, n - 1) + "/" + field_part(phase, 1, 29 - n) + "/";
    }
    text.resize(32, ' ');
    std::memcpy(label, text.data(), 32);
}

// Folds instances with p's composition into p's line, which must already stand in LINE_BUFFER, and
// sets their INSTANCE_LISTED to -1.
void LABEL_DUPLICATE_PHASES(int32_t p) {
    const int32_t count = PHASE_COPY_COUNT(p);
    const int32_t c1 = PHASE_COPY(p, 1);
    bool two = false, three = false;
    if (count != 2) {
        two = c1 != 0 && instance_counts(c1, p);
        if (two) INSTANCE_LISTED(c1) = -1;
    } else {
        const int32_t c2 = PHASE_COPY(p, 2);
        // With three instances, c1 > p means that p is the first. Then #3 is tried only after #2
        // has matched; otherwise p is #2 and #3 alone is left to test.
        if (c1 > p) {
            two = instance_counts(c1, p);
            if (two) {
                INSTANCE_LISTED(c1) = -1;
                three = instance_counts(c2, p);
                if (three) INSTANCE_LISTED(c2) = -1;
            }
        } else {
            three = instance_counts(c2, p);
            if (three) INSTANCE_LISTED(c2) = -1;
        }
    }
    if (!two && !three) return;
    const int32_t length = PHASE_NAME_LENGTH(p);
    // Parentheses set the other instances apart when p itself has an amount.
    const bool amount = PHASE_AMOUNT(p) != 0.0;
    // Short suffix after the name (with its limit), or the long form ending
    // at column 32.
    const char* suffix;
    const char* long_form;
    int32_t limit;
    if (two && three) {
        suffix = amount ? "(;#2;#3)" : ";#2;#3";
        long_form = amount ? "#1(;#2;#3)" : "#1;#2;#3";
        // Each limit is 26 less the suffix length, so that the suffix ends by column 32. Here
        // "(;#2;#3)" has 8 characters, and the longest name allowed, 17, puts it in columns 25 to
        // 32.
        limit = amount ? 18 : 20;
    } else if (two) {
        suffix = amount ? "(;#2)" : ";#2";
        long_form = amount ? "#1(;#2)" : "#1;#2";
        limit = amount ? 21 : 23;
    } else {
        suffix = amount ? "(;#3)" : ";#3";
        long_form = amount ? "#2(;#3)" : "#2;#3";
        limit = amount ? 21 : 23;
    }
    if (length < limit) {
        const int start = 8 + length;
        // The rest of the name field is blanked first, as put_text replaces only the columns it
        // covers.
        for (int c = start; c <= 32; ++c) LINE_BUFFER.at(c) = ' ';
        put_text(start, suffix);
    } else {
        const int w = static_cast<int>(std::strlen(long_form));
        // This text covers the end of the name field, so it brings p's own number along; "#1(;#2)"
        // takes columns 26 to 32.
        put_text(33 - w, long_form);
    }
}

// Mode 0 clears the counts and sets the markers, a positive mode counts the species of that
// number, and a negative mode writes the notes. They must run in that order, with one counting
// call per listed species, since a repeated call counts it twice.
void WRITE_SPECIES_FOOTNOTES(int32_t mode, int32_t unit) {
    if (mode == 0) {
        FOOTNOTE_COUNTS.fill(0);
        for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
            for (int32_t d = PHASE_FIRST(p); d <= PHASE_LAST(p); ++d) {
                if (SPECIES_CALC_STATUS(d) == 1) continue;
                const int32_t first = CP_RANGE_FIRST(d);
                const int32_t last = first + CP_RANGE_COUNT(d) - 1;
                bool outside = false;
                // Without a valid set of ranges the species is not marked, and RANGE_TMAX is not
                // read out of bounds.
                if (first >= 1 && last >= first && last <= MAX_RANGES) {
                    // Below 298.15 K the mark depends on the first range: at 250 K a species whose
                    // first range ends at 1000 K is marked, one whose first range ends at 298.15 K
                    // is not.
                    outside = CURRENT_TEMPERATURE > RANGE_TMAX(last) ||
                              (CURRENT_TEMPERATURE < 298.15 && RANGE_TMAX(first) > 298.15);
                }
                first_marker(d) = outside ? 'T' : ' ';
            }
        }
        // Has to follow the temperature pass, which resets the marker; a T found here becomes B,
        // so the species counts in one combined note.
        for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
            if ((AVERAGING_FLAG(p) & 1) == 0) continue;
            for (int32_t d = PHASE_FIRST(p); d <= PHASE_LAST_BASIC(p); ++d) {
                if ((COMPOSITION_LIMIT_MARK(d) & 1) == 0 || SPECIES_CALC_STATUS(d) == 1) continue;
                if (first_marker(d) == ' ') first_marker(d) = 'C';
                else if (first_marker(d) == 'T') first_marker(d) = 'B';
            }
        }
        return;
    }
    if (mode > 0) {
        const int32_t d = mode;
        // Counted before the return below, because a species with ! or + may have both markers
        // blank.
        if (entered_status(d) == '!') ++FOOTNOTE_COUNTS(1);
        if (entered_status(d) == '+') ++FOOTNOTE_COUNTS(2);
        if (first_marker(d) == ' ' && second_marker(d) == ' ') return;
        switch (first_marker(d)) {
            case 'T': ++FOOTNOTE_COUNTS(3); break;
            case 'C': ++FOOTNOTE_COUNTS(4); break;
            case 'B': ++FOOTNOTE_COUNTS(5); break;
            default: break;
        }
        // Independent of the first marker, so one species can add to several notes.
        if (second_marker(d) == 'V') ++FOOTNOTE_COUNTS(6);
        if (second_marker(d) == 'O') ++FOOTNOTE_COUNTS(7);
        return;
    }
    // The three tables follow the order of FOOTNOTE_COUNTS. The + note has no singular text, so a
    // count of 1 uses the plural one.
    static constexpr const char* singular[] = {
        " 1 product species identified with \"!\" is dormant",
        nullptr,
        " Data on 1 product species identified with \"T\" have been extrapolated outside its valid temperature range",
        " Data on 1 product species identified with \"C\" have been extrapolated outside its suggested composition "
        "range",
        " Data on 1 product species identified with \"B\" have been extrapolated outside its valid temperature and "
        "suggested composition range",
        " 1 product species identified with \"V\" is modeled with an equation of state",
        " 1 product species identified with \"O\" is assumed to have zero molar volume"};
    static constexpr const char* plural[] = {
        "  product species identified with \"!\" are dormant",
        "Data on   product species identified with \"+\" have been calculated with a user-supplied "
        "activity-coefficient expression",
        "Data on   product species identified with \"T\" have been extrapolated outside their valid temperature ranges",
        "Data on   product species identified with \"C\" have been extrapolated outside their suggested composition "
        "ranges",
        "Data on   product species identified with \"B\" have been extrapolated outside their valid temperature and "
        "suggested composition ranges",
        "  product species identified with \"V\" are modeled with an equation of state",
        "  product species identified with \"O\" are assumed to have zero molar volume"};
    // The number goes into the blanks left in the plural text: at the start, or at column 9 after
    // "Data on ".
    static constexpr int32_t column[] = {1, 9, 9, 9, 9, 1, 1};
    for (int k = 0; k < 7; ++k) {
        const int32_t n = FOOTNOTE_COUNTS(k + 1);
        // A count of zero leaves out the separating blank line as well.
        if (n == 0) continue;
        write_line(unit, " ");
        if (n == 1 && singular[k] != nullptr) {
            write_line(unit, singular[k]);
        } else {
            LINE_BUFFER.assign(plural[k]);
            PUT_INT_FIELD(1, column[k], n);
            write_line_buffer(unit);
        }
    }
}

}  // namespace thermocore
