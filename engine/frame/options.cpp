/*
 * Turns an option text into the number of a keyword in one of sixteen fixed tables.
 * PARSE_OPTION_KEYWORD first tries the text that last fitted the table, then refuses ambiguous
 * short forms, and then offers the keywords in table order to MATCH_KEYWORD_PREFIX. Abbreviations
 * are accepted and the first fit wins, so the order of a table decides what a short form means.
 * OPTION_INDEX serves as running count, success signal and result, so a caller has to read it
 * before the next parse.
 */
#include "options.hpp"

#include <algorithm>
#include <array>
#include <span>

#include "engine_state.hpp"
#include "messages.hpp"

namespace thermocore {

namespace {

// Keywords are stored as case pairs, one pair per letter (upper then lower
// case; a digit or a blank written twice). An empty entry is a reserved
// position: it takes a number but never fits.
using Table = std::span<const std::string_view>;

// The position in a table is the number callers receive, so entries cannot be reordered or
// removed. "er" gives 2 here, while "L" is refused because LIST and LANGUAGE both begin with it.
constexpr std::string_view t1[] = {"FfIiLlEe", "EeRrRrOoRr", "LlIiSsTt", "PpLlOoTt",
                                   "LlAaNnGgUuAaGgEe"};
// units.cpp uses these positions as quantity numbers: position q belongs to SYSTEM_UNITS(4 + q).
constexpr std::string_view t2[] = {"PpRrEeSsSsUuRrEe", "VvOoLlUuMmEe", "TtEeMmPpEeRrAaTtUuRrEe",
                                   "EeNnEeRrGgYy", "AaMmOoUuNnTt"};
// The order has to agree with status_chars in PARSE_OPTION_KEYWORD.
constexpr std::string_view t3[] = {"EeNnTtEeRrEeDd", "DdOoRrMmAaNnTt", "EeLlIiMmIiNnAaTtEeDd"};
// Shorter keywords stand before longer ones that begin alike: "X" stops at 18 and "CP" at 8, while
// "CPM" is too long for 8 and goes on to 13. VT stands before V and needs the exception in
// PARSE_OPTION_KEYWORD.
constexpr std::string_view t4[] = {"Pp",   "VvTt", "Tt",   "Aa",   "IiAa", "MmUu", "AaCc",
                                   "CcPp", "Hh",   "Ss",   "Gg",   "Vv",   "CcPpMm", "HhMm",
                                   "SsMm", "GgMm", "VvMm", "Xx",   "XxPp", "AaPp", "EeHh",
                                   "PpHh", "AaTt", "XxTt", "XxPpTt", "XxCc"};
// The last entry is a blank, so an empty or blank option gives 10.
constexpr std::string_view t5[] = {"Pp", "Vv", "Tt", "", "IiAa", "MmUu", "", "IiAa00", "MmUu00", "  "};
constexpr std::string_view t6[] = {"PpFf", "VvFf", "TtFf", "",     "IiAaFf", "MmUuFf", "",  "IiAa00",
                                   "MmUu00", "",   "PpNn", "VvNn", "TtNn",   "IiAaNn", "MmUuNn"};
constexpr std::string_view t7[] = {"CcPp", "Hh", "Ss", "Gg", "Vv", "Tt"};
constexpr std::string_view t8[] = {"CcPp", "Hh", "Ss", "Gg", "Vv"};
constexpr std::string_view t9[] = {"PpLlOoWw", "PpHhIiGgHh", "VvLlOoWw",
                                   "VvHhIiGgHh", "TtLlOoWw", "TtHhIiGgHh"};
constexpr std::string_view t10[] = {"EeRrRrOoRr", "LlIiSsTt"};
constexpr std::string_view t11[] = {"Hh", "Ss", "CcPp", "TtTt", "HhTt", "Vv", "GgCc", "Mm", "CcHh"};
constexpr std::string_view t12[] = {"Gg", "Mm"};
constexpr std::string_view t13[] = {"Ee", "Ss"};
constexpr std::string_view t14[] = {"Hh", "Ss", "CcPp", "TtTt", "HhTt", "Vv"};
constexpr std::string_view t15[] = {"Gg", "Vv"};
// Digits are doubled like letters: "1100" is the two-character option "10", number 16.
constexpr std::string_view t16[] = {"BbGg", "TtGg", "QqGg", "RrGg", "UuGg", "BbMm", "TtMm", "QqMm",
                                    "RrMm", "BbQq", "GgQq", "HhQq", "QqQq", "RrQq", "1111", "1100",
                                    "2211", "2200", "Bb00", "Bb11", "Bb22", "Bb33"};

constexpr std::array<Table, 16> tables = {Table(t1),  Table(t2),  Table(t3),  Table(t4),
                                          Table(t5),  Table(t6),  Table(t7),  Table(t8),
                                          Table(t9),  Table(t10), Table(t11), Table(t12),
                                          Table(t13), Table(t14), Table(t15), Table(t16)};

// Character i (1-based) of an option; an empty option reads as one blank.
char option_char(std::string_view option, int32_t i) {
    return static_cast<std::size_t>(i) <= option.size() ? option[static_cast<std::size_t>(i) - 1]
                                                         : ' ';
}

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// Only c is folded, so set has to be given in upper case.
bool one_of(char c, std::string_view set) { return set.find(upper(c)) != std::string_view::npos; }

// The short forms a table refuses before any keyword is tried.
bool refused(int32_t table, std::string_view option, int32_t n) {
    const char c1 = option_char(option, 1);
    switch (table) {
        case 1: return n == 1 && one_of(c1, "L");
        case 3: return n == 1 && one_of(c1, "E");
        case 4: return n == 1 && one_of(c1, "C");
        case 5: return n == 1 && one_of(c1, "IM");
        case 6:
            // P could be PF or PN, and IA could be IAF, IA0 or IAN; three characters settle it.
            if (n == 1) return one_of(c1, "PVTIM");
            return n == 2 && (one_of(c1, "IM") || one_of(option_char(option, 2), "AU"));
        case 9: return n == 1 && one_of(c1, "PVT");
        case 11: return n == 1 && one_of(c1, "C");
        case 16: return n == 1 && one_of(c1, "BTQR12");
        default: return false;
    }
}

}  // namespace

int32_t significant_length(std::string_view option) {
    // Position 1 is not tested, so a leading blank counts as a character: " x" has length 2 and an
    // all-blank option length 1.
    for (std::size_t i = 1; i < option.size(); ++i) {
        if (option[i] == ' ') return static_cast<int32_t>(i);
    }
    return option.empty() ? 1 : static_cast<int32_t>(option.size());
}

void MATCH_KEYWORD_PREFIX(std::string_view option, std::string_view keyword, int32_t max_length) {
    // Counts the attempt whether it fits or not, which keeps OPTION_INDEX equal to the position in
    // the table.
    ++OPTION_INDEX;
    const int32_t n = significant_length(option);
    // An option may be shorter than the keyword but not longer. The second test also keeps the
    // pair read below inside the string.
    if (n > max_length || 2 * static_cast<std::size_t>(n) > keyword.size()) return;
    for (int32_t i = 1; i <= n; ++i) {
        const char c = option_char(option, i);
        const std::size_t p = 2 * (static_cast<std::size_t>(i) - 1);
        if (c != keyword[p] && c != keyword[p + 1]) return;
    }
    // The number moves to MATCHED_KEYWORD because 0 in OPTION_INDEX is the signal for a fit.
    MATCHED_KEYWORD = OPTION_INDEX;
    OPTION_INDEX = 0;
}

namespace {

// The last option that fitted each table, and the position it fitted: the
// tables are fixed, so the same text fits at the same position again. Most
// calls repeat the option of the call before (a blank one for every
// equilibrium).
struct FittedOption {
    // Longer options are matched as usual but not kept.
    static constexpr std::size_t max_length = 16;
    std::size_t length = 0;
    char text[max_length] = {};
    int32_t position = 0;  // 0: none kept
};
std::array<FittedOption, 16> fitted;

}  // namespace

void PARSE_OPTION_KEYWORD(int32_t table, std::string_view option, int32_t& err) {
    OPTION_INDEX = 0;
    if (table >= 1 && table <= 16) {
        const FittedOption& f = fitted[static_cast<std::size_t>(table) - 1];
        // The raw text is compared, with case and trailing blanks, so "er" and "ER" do not share
        // an entry. The position test matters for an unused entry, whose length 0 would otherwise
        // equal an empty option.
        if (f.position > 0 && option.size() == f.length && option == std::string_view(f.text, f.length)) {
            MATCHED_KEYWORD = f.position;
            OPTION_INDEX = f.position;
            // A repeated option must set the status character too, or the one of an earlier option
            // would remain. DORMANT, number 2, gives '!'.
            if (table == 3) {
                constexpr char status_chars[] = {' ', '!', '#'};
                REQUESTED_STATUS_CHAR = status_chars[OPTION_INDEX - 1];
            }
            return;
        }
    }
    const int32_t n = significant_length(option);
    if (table >= 1 && table <= 16 && !refused(table, option, n)) {
        const Table keywords = tables[static_cast<std::size_t>(table) - 1];
        for (std::size_t k = 0; k < keywords.size(); ++k) {
            // VT of table 4 is only tried as exactly two characters.
            if (table == 4 && k == 1 && n != 2) {
                // Skipping still has to count, or the later keywords would get numbers one too
                // low. "V" passes over VT this way and reaches V at 12.
                ++OPTION_INDEX;
                continue;
            }
            const std::string_view kw = keywords[k];
            MATCH_KEYWORD_PREFIX(option, kw, static_cast<int32_t>(kw.size() / 2));
            if (OPTION_INDEX == 0) {
                OPTION_INDEX = MATCHED_KEYWORD;
                if (option.size() <= FittedOption::max_length) {
                    FittedOption& f = fitted[static_cast<std::size_t>(table) - 1];
                    f.length = option.size();
                    std::copy(option.begin(), option.end(), f.text);
                    f.position = OPTION_INDEX;
                }
                if (table == 3) {
                    constexpr char status_chars[] = {' ', '!', '#'};
                    REQUESTED_STATUS_CHAR = status_chars[OPTION_INDEX - 1];
                }
                return;
            }
        }
    }
    // Reached for a table number out of range, a refused short form or no fit. OPTION_INDEX may
    // then hold the count of attempts, so callers must test err before using it.
    const std::string_view text = option.empty() ? std::string_view(" ") : option.substr(0, static_cast<std::size_t>(n));
    REPORT_MESSAGE(201, text, static_cast<int32_t>(text.size()), 0, err);
}

}  // namespace thermocore
