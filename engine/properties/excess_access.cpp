// Excess parameters of solution phases: counting, listing and reading the
// interactions (TQNPAR, TQLPAR, TQIPAR, TQGPAR) and adding one (TQAPAR).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "datafile/datafile.hpp"
#include "datafile/model_records.hpp"
#include "engine_state.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "options.hpp"
#include "properties/data_access.hpp"
#include "thermocore.h"

namespace thermocore {


namespace {

// Handles the excess parameters of a solution phase as a chain of interactions, each a block of
// consecutive rows between the phase's first and last row, for Gibbs energy (kind 1) or magnetic
// data (kind 2). Counting, finding, listing and reading walk this chain by the row count kept at a
// block's first row. Texts are composed in the shared LINE_BUFFER, with PARAMETER_NUMBER as input
// and PARAMETER_TEXT_LENGTH as output. Adding an interaction first settles the new block in a
// NewInteraction, then checks constituents and room and tries the sublattice form on a spare row,
// and shifts rows and phase limits last.
constexpr int LINE = 156;

bool code_begins(int32_t p, std::string_view prefix) { return MODEL_CODE(p).view().substr(0, prefix.size()) == prefix; }

// The four letters of a phase's model code.
std::string_view model_letters(int32_t p) { return MODEL_CODE(p).view().substr(1, 4); }

// Rows of the interaction that starts at row t.
int32_t interaction_rows(int32_t t, int32_t kind) {
    int32_t n = 1;
    if (kind == 1) {
        n = EXCESS_TERM_ROWS(t);
    } else {
        // The row count of a magnetic interaction stands in the index column just behind its
        // constituents: with 3 constituents, in column 4. A code that points outside the columns
        // counts as one row.
        const int32_t c = MAG_TERM_CODE(t) + 1;
        n = c >= 1 && c <= MAX_TERM_COLUMNS ? MAG_TERM_INDICES(t, c) : 1;
    }
    return std::max(n, 1);  // a walk must always advance
}

// Excess index I(j) of row t (0 outside the eight columns).
int32_t term_index(int32_t t, int32_t j) { return j >= 1 && j <= 8 ? EXCESS_TERM_INDICES(t, j) : 0; }

// One character of a width-1 field: a digit, or an asterisk when the value
// does not fit.
char one_char(int32_t v) { return v >= 0 && v <= 9 ? static_cast<char>('0' + v) : '*'; }

// Builds the text of one interaction in LINE_BUFFER.
struct TextBuilder {
    // Number of columns filled so far; the next piece starts at len + 1. The head that start()
    // writes takes 12 columns when the first constituent has one digit.
    int32_t len = 12;

    void start(int32_t number, char order, int32_t first) {
        // Columns 1 to 4 take the number, 8 the order character and 11 the first constituent:
        // number 3, order 2, constituent 7 gives "   3: *2 (7)".
        LINE_BUFFER.assign("    : *  ( )");
        char num[16];
        if (number >= 0 && number <= 9999) std::snprintf(num, sizeof num, "%4d", number);
        else std::memcpy(num, "****", 5);
        // Copies four characters without the terminating zero, which would otherwise replace the
        // colon in column 5.
        std::memcpy(LINE_BUFFER.c, num, 4);
        LINE_BUFFER.at(8) = order;
        WRITE_INT_AT_COLUMN(11, first);
        // WRITE_INT_AT_COLUMN has just set the extra width: constituent 12 pushes the closing
        // bracket to column 13, so len becomes 13.
        len = 12 + INSERTED_EXTRA_WIDTH;
    }

    // Appends a literal piece at the end of the text and fills its fields
    // from values, left to right: "( )" takes a number, "[ ]", "{ }" and the
    // blank after "^" one character.
    void piece(std::string_view text, std::initializer_list<int32_t> values) {
        const int32_t start_col = len + 1;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const int32_t col = start_col + static_cast<int32_t>(i);
            if (col > LINE) break;
            LINE_BUFFER.at(col) = text[i];
        }
        auto v = values.begin();
        // Columns by which wider numbers have moved the rest of the piece. Appending "-( )^[ ]"
        // with 12 and 3 at len 12 writes 12 at column 15, so the blank in the square brackets
        // moves from column 19 to 20, and len ends at 12 + 8 + 1 = 21.
        int32_t shift = 0;
        // Starts at 1 because a field is recognised by the character to its left. Blanks that
        // match no field pattern, as around a colon, stay blank and use up no value.
        for (std::size_t i = 1; i < text.size() && v != values.end(); ++i) {
            if (text[i] != ' ') continue;
            const char before = text[i - 1];
            const char after = i + 1 < text.size() ? text[i + 1] : '\0';
            const int32_t col = start_col + static_cast<int32_t>(i) + shift;
            const bool number = before == '(' && after == ')';
            const bool single = (before == '[' && after == ']') || (before == '{' && after == '}') || before == '^';
            if (!number && !single) continue;
            if (col <= LINE) {
                if (number) {
                    WRITE_INT_AT_COLUMN(col, *v);
                    shift += INSERTED_EXTRA_WIDTH;
                } else {
                    LINE_BUFFER.at(col) = one_char(*v);
                }
            }
            // The value is used up even when its field lies beyond the last column, so values and
            // fields stay paired.
            ++v;
        }
        len = std::min(LINE, len + static_cast<int32_t>(text.size()) + shift);
    }

    void literal(std::string_view text) { piece(text, {}); }
};

char order_char(int32_t k) { return one_char(k); }

void list_gibbs(int32_t p, int32_t t, TextBuilder& b) {
    // Codes from 100 on mark an interaction with a second coefficient set. The remainder alone
    // shapes the text, so 103 and 3 list alike.
    const int32_t m = EXCESS_TERM_CODE(t) % 100;
    auto I = [t](int32_t j) { return term_index(t, j); };
    const std::string_view letters = model_letters(p);
    if (!code_begins(p, " SUB")) {
        const char K = order_char(m);
        if (letters[0] == 'Q' && letters != "QKTO" && letters != "QUSL" && m == 3) {
            // Constituents are listed in the order 2, 3, 1, the last one without a power. The
            // larger of I(4) and I(5) picks the non-zero one when the other is zero: entries 1 2 3
            // 0 2 1 give (2)^[2]-(3)^[1]-(1).
            b.start(PARAMETER_NUMBER, K, I(2));
            b.piece("^[ ]-( )^[ ]-( )", {std::max(I(4), I(5)), I(3), I(6), I(1)});
        } else if (letters[0] == 'Q') {
            // Constituents stand in I(1) to I(m) and their powers in I(m+1) to I(2m): entries 1 4
            // 2 1 give (1)^[2]-(4)^[1].
            b.start(PARAMETER_NUMBER, K, I(1));
            if (m >= 2) {
                b.piece("^[ ]", {I(m + 1)});
                for (int32_t j = 2; j <= m; ++j) b.piece("-( )^[ ]", {I(j), I(m + j)});
            }
        } else if (letters == "GAYE") {
            b.start(PARAMETER_NUMBER, K, I(1));
            // The character after "^" is I(3) and the braces take the code: constituents 1 and 2
            // with I(3) = 1 and code 2 read (1)^1-(2) {2}.
            b.piece("^ -( ) { }", {I(3), I(2), m});
        } else if (m > 4) {
            b.start(PARAMETER_NUMBER, K, I(1));
            b.piece("^[ ]", {m});
        } else {
            b.start(PARAMETER_NUMBER, K, I(1));
            for (int32_t j = 2; j <= m; ++j) b.piece("-( )", {I(j)});
            // With m = 2, column 3 holds no constituent in these models but a small number, for PI
            // phases the 0 to 3 that TQAPAR derives from the kind; hence the braces.
            if (m != 1 && m != 3 && (letters == "HOCH" || letters.substr(0, 2) == "PI" || letters.substr(0, 2) == "US")) {
                b.piece(" { }", {I(3)});
                if ((letters == "PIMZ" || letters == "PICZ") && (I(3) == 1 || I(3) == 2)) {
                    char num[32];
                    std::snprintf(num, sizeof num, "%8.4f", EXCESS_TERM_EXTRA(t));
                    std::string field(num);
                    // A value wider than its eight columns becomes asterisks, so the text keeps
                    // its length.
                    if (field.size() > 8) field.assign(8, '*');
                    b.literal(" alpha =" + field);
                }
            }
        }
        return;
    }
    if (PHASE_FLAGS(p, 2) != 0) {
        // Entry 2m - 1 tells the reciprocal term apart: apar_kind_rules requires it to be zero for
        // kinds 1 and 2 and positive for kind 4, where it is entry 7.
        if (I(2 * m - 1) != 0) {
            b.start(PARAMETER_NUMBER, 'R', I(1));
            b.piece("^[ ]-( )^[ ] : ( )^[ ]-( )^[ ]", {I(5), I(2), I(6), I(3), I(7), I(4), I(8)});
            return;
        }
        // Decides on which side of the colon the single constituent I(2m) of the other sublattice
        // stands. Entries 1 2 1 1 0 4 (m = 3) read (1)^[1]-(2)^[1] : (4) when this holds, else (4)
        // : (1)^[1]-(2)^[1].
        const bool own = PHASE_OFFSET(p) + I(2) == EXCESS_TERM_TRAILER_2(t);
        if (own) {
            b.start(PARAMETER_NUMBER, order_char(m - 1), I(1));
            b.piece("^[ ]", {I(m)});
        } else {
            b.start(PARAMETER_NUMBER, order_char(m - 1), I(2 * m));
            b.piece(" : ( )^[ ]", {I(1), I(m)});
        }
        for (int32_t j = 2; j <= m - 1; ++j) b.piece("-( )^[ ]", {I(j), I(m + j - 1)});
        if (own) b.piece(" : ( )", {I(2 * m)});
        return;
    }
    if (PHASE_FLAGS(p, 3) != 0) {
        const char letter = EXCESS_TERM_LETTER(t);
        b.start(PARAMETER_NUMBER, letter == 'R' ? 'R' : order_char(m - 1), I(1));
        const int32_t t1 = EXCESS_TERM_TRAILER_1(t), t2 = EXCESS_TERM_TRAILER_2(t);
        // I(1), I(2) are the pair on the first sublattice and I(3), I(4) the pair on the second.
        // The second of a pair is written only if it is larger than the first, so a constituent
        // that fills both places appears once.
        for (int32_t u = 1; u <= 4; ++u) {
            const int32_t v = I(u);
            if (u == 3) b.piece(" : ( )", {v});
            if (u == 1 || u == 3) {
                if (v == t1 || v == t2 || (m == 3 && v < I(u + 1))) b.piece("^[ ]", {I(5)});
            } else if (I(u - 1) < v) {
                b.piece("-( )", {v});
                if (m == 3) {
                    b.piece("^[ ]", {I(6)});
                    const int32_t q = std::max(t1, t2);
                    // The additional constituent q is listed with the sublattice it belongs to. If
                    // the first sublattice has 3 constituents, 5 lies beyond it and is written
                    // after the colon, with I(7) as its power.
                    const bool beyond = q > SUBLATTICE_NCON(p, 1);
                    if (q > 0 && (u == 4 ? beyond : !beyond)) b.piece("-( )^[ ]", {q, I(7)});
                } else if (v == t1 || v == t2) {
                    b.piece("^[ ]", {I(5)});
                }
            }
        }
        switch (letter) {
            case 'B': b.literal(" (Bragg-Williams)"); break;
            case 'G': b.literal(" (Guts)"); break;
            case 'H': b.literal(" (Bragg-Williams-Hillert)"); break;
            case 'Q': b.literal(" (Quasichemical)"); break;
            default: b.literal(" (Reciprocal)"); break;
        }
        return;
    }
    const int32_t kind = EXCESS_TERM_SUBLATTICE(t, 1);
    // A term has one constituent per sublattice plus those that interact, so the order is m less
    // the other sublattices: 3 entries on 2 sublattices give order 2. Kind 5 is the reciprocal
    // term, and a kind below 1 means that no sublattice form is set, so m itself is shown.
    const char K = kind < 1 ? order_char(m) : (kind == 5 ? 'R' : order_char(m - NUM_SUBLATTICES(p) + 1));
    b.start(PARAMETER_NUMBER, K, I(1));
    const int32_t ns = std::clamp(NUM_SUBLATTICES(p), 1, MAX_SUBLATTICES);
    // The sublattice of the constituent written last. With sublattices ending at 2 and 4, entries
    // 1 2 3 read (1)-(2) : (3).
    int32_t s = 1;
    while (s < ns && SUBLATTICE_END(p, s) < I(1)) ++s;
    for (int32_t j = 2; j <= m; ++j) {
        if (I(j) > SUBLATTICE_END(p, s)) {
            while (s < ns && SUBLATTICE_END(p, s) < I(j)) ++s;
            b.piece(" : ( )", {I(j)});
        } else {
            b.piece("-( )", {I(j)});
        }
    }
}

void list_magnetic(int32_t p, int32_t t, TextBuilder& b) {
    const int32_t N = std::clamp(MAG_TERM_CODE(t), 0, MAX_TERM_COLUMNS);
    auto J = [t](int32_t j) { return j >= 1 && j <= MAX_TERM_COLUMNS ? MAG_TERM_INDICES(t, j) : 0; };
    const char K = MAG_TERM_SUBLATTICE(t, 1) == 5 ? 'R' : order_char(N - NUM_SUBLATTICES(p) + 1);
    b.start(PARAMETER_NUMBER, K, J(1));
    int32_t s = 1;
    for (int32_t j = 2; j <= N; ++j) {
        // Each colon moves on by just one sublattice, which fits entries that run through the
        // sublattices in order with none left out.
        if (s <= MAX_SUBLATTICES && J(j) > SUBLATTICE_END(p, s)) {
            b.piece(" : ( )", {J(j)});
            ++s;
        } else {
            b.piece("-( )", {J(j)});
        }
    }
}

// The phase check of the excess routines; answers the phase or 0 after a
// message.
int32_t excess_phase(int32_t indexp, int32_t& err) {
    if (!ASCII_DATA_LOADED) {
        REPORT_MESSAGE(1000, " ", 1, 0, err);
        return 0;
    }
    const int32_t p = checked_phase_with_constituents(indexp, err);
    // Zero is passed on as it is; a stoichiometric phase has no interactions and is refused below.
    if (p == 0 || p <= NUM_SOLUTION_PHASES) return p;
    REPORT_MESSAGE(402, " ", 1, indexp, err);
    return 0;
}

// The common first steps of TQNPAR, TQLPAR, TQIPAR and TQGPAR: the phase,
// then kind 1 (G) or 2 (M) of option table 12. False after a message.
bool excess_phase_and_kind(int32_t indexp, const char* option, int64_t len, int32_t& p, int32_t& kind, int32_t& err) {
    p = excess_phase(indexp, err);
    if (p == 0) return false;
    PARSE_OPTION_KEYWORD(12, field_view(option, len), err);
    if (err != 0) return false;
    kind = OPTION_INDEX;
    return kind != 0;
}

// False after message 1008 (Gibbs) or 1009 (magnetic) when a phase has none
// of the n interactions of a kind.
bool any_interactions(int32_t n, int32_t kind, int32_t& err) {
    if (n != 0) return true;
    REPORT_MESSAGE(kind == 1 ? 1008 : 1009, " ", 1, 0, err);
    return false;
}

// The text of interaction x of phase p, which starts at row t, into a
// caller's field; answers its length.
int32_t list_interaction(int32_t p, int32_t kind, int32_t x, int32_t t, char* field, int64_t len) {
    // LIST_EXCESS_PARAMETERS takes the number to print from this shared value, so it must be set
    // before the call. The text and its length come back in shared state too and last only until
    // the next listing.
    PARAMETER_NUMBER = x;
    LIST_EXCESS_PARAMETERS(p, t, kind);
    copy_to_field(field, len, LINE_BUFFER.view().substr(0, static_cast<std::size_t>(PARAMETER_TEXT_LENGTH)));
    return PARAMETER_TEXT_LENGTH;
}


// --- Adding an interaction ---------------------------------------------------------

// What TQAPAR inserts, as its kind rules settle it.
struct NewInteraction {
    bool magnetic = false;
    int32_t rows = 1;                 // R
    int32_t code = 0;                 // constituent entries (EXCESS_TERM_CODE / MAG_TERM_CODE)
    int32_t stored = 0;               // entries of INDICES kept in the index columns
    int32_t row_count_column = 0;     // index column that receives R (0: none)
    int32_t sublattice_mode = 0;      // BUILD_SUBLATTICE_TABLES mode for the new row
    int32_t build_m = 0;              // its M
    // -1 means that column 3 is left alone. 0 is a real value, so users test for >= 0; TQAPAR also
    // hands the value back in the caller's third entry.
    int32_t third = -1;               // value written to INDICES(3)
    char letter = ' ';
    int32_t trailer_1 = 0, trailer_2 = 0;
    int32_t constituents[10] = {};    // positions (1-based) of the constituent entries
    int32_t nconstituents = 0;
    int32_t duplicate_span = 0;       // duplicates are sought among positions up to this
    // Number of equal pairs let through. Quadruplet phases have 1, so that one constituent can
    // fill both places of one sublattice.
    int32_t repeats_allowed = 0;
    // Demands two or more constituents on exactly two sublattices.
    bool reciprocal = false;
    // RKMP constituents are checked against the phase as a whole, and their Gibbs rows get a kind
    // from fill_gibbs_row instead of tables from BUILD_SUBLATTICE_TABLES.
    bool rkmp = false;
};

void add_positions(NewInteraction& a, int32_t from, int32_t to) {
    // Records where the constituents stand among the caller's entries, not their values; the other
    // entries are powers or flags that the constituent checks must pass over.
    for (int32_t j = from; j <= to && a.nconstituents < 10; ++j) a.constituents[a.nconstituents++] = j;
}

// Moves Gibbs rows first..last (with every per-row table) count rows on.
void move_gibbs_rows(int32_t first, int32_t last, int32_t count) {
    // Runs from the last row down because source and target overlap: moving rows 5 to 7 on by one
    // in rising order would overwrite row 6 before it was copied. With first beyond last nothing
    // moves. A new per-row table has to be added here and in clear_gibbs_row, or its values stay
    // behind with the wrong interaction.
    for (int32_t i = last; i >= first; --i) {
        const int32_t j = i + count;
        EXCESS_TERM_CODE(j) = EXCESS_TERM_CODE(i);
        for (int c = 1; c <= 8; ++c) EXCESS_TERM_INDICES(j, c) = EXCESS_TERM_INDICES(i, c);
        for (int c = 1; c <= 6; ++c) {
            EXCESS_COEFFS(j, c) = EXCESS_COEFFS(i, c);
            EXCESS_COEFFS_2(j, c) = EXCESS_COEFFS_2(i, c);
            EXCESS_T_POWERS(j, c) = EXCESS_T_POWERS(i, c);
        }
        EXCESS_TERM_ROWS(j) = EXCESS_TERM_ROWS(i);
        for (int c = 1; c <= MAX_TERM_COLUMNS; ++c) {
            EXCESS_TERM_SUBLATTICE(j, c) = EXCESS_TERM_SUBLATTICE(i, c);
            EXCESS_TERM_SITE(j, c) = EXCESS_TERM_SITE(i, c);
        }
        EXCESS_TERM_LETTER(j) = EXCESS_TERM_LETTER(i);
        EXCESS_TERM_TRAILER_1(j) = EXCESS_TERM_TRAILER_1(i);
        EXCESS_TERM_TRAILER_2(j) = EXCESS_TERM_TRAILER_2(i);
        EXCESS_TERM_EXTRA(j) = EXCESS_TERM_EXTRA(i);
        EXCESS_TERM_VALUE(j) = EXCESS_TERM_VALUE(i);
        QUAD_ROW_SPECIES(j) = QUAD_ROW_SPECIES(i);
        QUAD_ROW_MEMBER(j) = QUAD_ROW_MEMBER(i);
        // One block of MAX_CONSTITUENTS bytes belongs to each row.
        std::memcpy(EXTRAPOLATION_CLASS.ptr(1, j), EXTRAPOLATION_CLASS.ptr(1, i), MAX_CONSTITUENTS);
    }
}

void clear_gibbs_row(int32_t i) {
    // Default temperature powers of a new row. Columns beyond EXCESS_COEFF_COUNT get 0: a count of
    // 2 gives 1, 2, 0, 0, 0, 0.
    static constexpr double powers[] = {1.0, 2.0, 3.0, 0.0, 0.0, 0.0};
    const int32_t mit = std::clamp(EXCESS_COEFF_COUNT, 0, 6);
    EXCESS_TERM_CODE(i) = 0;
    for (int c = 1; c <= 8; ++c) EXCESS_TERM_INDICES(i, c) = 0;
    for (int c = 1; c <= 6; ++c) {
        EXCESS_COEFFS(i, c) = 0.0;
        EXCESS_COEFFS_2(i, c) = 0.0;
        EXCESS_T_POWERS(i, c) = c <= mit ? powers[c - 1] : 0.0;
    }
    EXCESS_TERM_ROWS(i) = 0;
    for (int c = 1; c <= MAX_TERM_COLUMNS; ++c) {
        EXCESS_TERM_SUBLATTICE(i, c) = 0;
        EXCESS_TERM_SITE(i, c) = 0;
    }
    EXCESS_TERM_LETTER(i) = ' ';
    EXCESS_TERM_TRAILER_1(i) = 0;
    EXCESS_TERM_TRAILER_2(i) = 0;
    EXCESS_TERM_EXTRA(i) = 0.0;
    EXCESS_TERM_VALUE(i) = 0.0;
    QUAD_ROW_SPECIES(i) = 0;
    QUAD_ROW_MEMBER(i) = 0;
    std::memset(EXTRAPOLATION_CLASS.ptr(1, i), 0, MAX_CONSTITUENTS);
}

void move_magnetic_rows(int32_t first, int32_t last, int32_t count) {
    // Downwards for the same reason as in move_gibbs_rows: the rows may overlap their new places.
    for (int32_t i = last; i >= first; --i) {
        const int32_t j = i + count;
        MAG_TERM_CODE(j) = MAG_TERM_CODE(i);
        MAG_COEFF_TC(j) = MAG_COEFF_TC(i);
        MAG_COEFF_BETA(j) = MAG_COEFF_BETA(i);
        for (int c = 1; c <= MAX_TERM_COLUMNS; ++c) {
            MAG_TERM_INDICES(j, c) = MAG_TERM_INDICES(i, c);
            MAG_TERM_SUBLATTICE(j, c) = MAG_TERM_SUBLATTICE(i, c);
            MAG_TERM_SITE(j, c) = MAG_TERM_SITE(i, c);
        }
    }
}

void clear_magnetic_row(int32_t i) {
    MAG_TERM_CODE(i) = 0;
    MAG_COEFF_TC(i) = 0.0;
    MAG_COEFF_BETA(i) = 0.0;
    for (int c = 1; c <= MAX_TERM_COLUMNS; ++c) {
        MAG_TERM_INDICES(i, c) = 0;
        MAG_TERM_SUBLATTICE(i, c) = 0;
        MAG_TERM_SITE(i, c) = 0;
    }
}

// The index columns of a new row from the caller's entries.
void fill_gibbs_row(int32_t i, const NewInteraction& a, const int32_t* entries, int32_t ncode) {
    // The caller asks for a second coefficient set by adding 100 to the entry count: 103 with
    // three constituents is stored as code 103, which TQGPAR and the listing take apart again.
    EXCESS_TERM_CODE(i) = a.code + (ncode >= 101 ? 100 : 0);
    EXCESS_TERM_ROWS(i) = a.rows;
    for (int32_t j = 1; j <= std::min(a.stored, 8); ++j) EXCESS_TERM_INDICES(i, j) = entries[j - 1];
    // Must follow the copy of the entries, since it replaces what the caller had in the third.
    if (a.third >= 0) EXCESS_TERM_INDICES(i, 3) = a.third;
    if (a.row_count_column >= 1 && a.row_count_column <= 8) EXCESS_TERM_INDICES(i, a.row_count_column) = a.rows;
    // A Redlich-Kister term's kind, as the reader gives it: 3 binary, 4 ternary.
    if (a.rkmp) EXCESS_TERM_SUBLATTICE(i, 1) = a.code + 1;
    if (a.letter != ' ') {
        EXCESS_TERM_LETTER(i) = a.letter;
        EXCESS_TERM_TRAILER_1(i) = a.trailer_1;
        EXCESS_TERM_TRAILER_2(i) = a.trailer_2;
    }
}

void fill_magnetic_row(int32_t i, const NewInteraction& a, const int32_t* entries) {
    MAG_TERM_CODE(i) = a.code;
    for (int32_t j = 1; j <= a.code; ++j) MAG_TERM_INDICES(i, j) = entries[j - 1];
    // This is the column from which interaction_rows reads the row count; without it the walk
    // would take the block for single rows.
    MAG_TERM_INDICES(i, a.code + 1) = a.rows;
}

// Kind rules of TQAPAR (steps 2 and 3): fills a, or reports and answers false.
bool apar_kind_rules(int32_t p, int32_t k, std::string_view option, int32_t ncode, const int32_t* entries, int32_t nexpr,
                     NewInteraction& a, int32_t& err) {
    // The first branch that fits decides: magnetic kinds and phases with flag 1, then flag 3, flag
    // 2, then the model letters, with the paired layout of constituents and powers as the last
    // case. Each branch checks the kind and the number of entries before it reads them, and
    // settles the fields of a that differ from their defaults.
    const std::string_view letters = model_letters(p);
    const bool col1 = PHASE_FLAGS(p, 1) != 0, col2 = PHASE_FLAGS(p, 2) != 0, col3 = PHASE_FLAGS(p, 3) != 0;
    const bool col5 = PHASE_FLAGS(p, 5) != 0;
    const int32_t m0 = ncode % 100;
    const int32_t ns = std::clamp(NUM_SUBLATTICES(p), 1, MAX_SUBLATTICES);
    auto E = [&](int32_t j) { return entries[j - 1]; };
    auto refuse_kind = [&] {
        const std::string_view text = option.substr(0, static_cast<std::size_t>(significant_length(option)));
        REPORT_MESSAGE(201, text, static_cast<int32_t>(text.size()), 0, err);
        return false;
    };
    auto wrong_count = [&](int32_t v) {
        REPORT_MESSAGE(1022, " ", 1, v, err);
        return false;
    };
    auto bad_entry = [&](int32_t v) {
        REPORT_MESSAGE(1020, " ", 1, v, err);
        return false;
    };
    a.rkmp = letters == "RKMP";
    int32_t kk = k;
    // Kinds 6 to 9 are the magnetic counterparts of 1 to 4 and follow the same counting rules: 7
    // becomes 2. They need a model code with M in its sixth place.
    if (k >= 6 && k <= 9) {
        if (MODEL_CODE(p).at(6) != 'M') {
            REPORT_MESSAGE(1009, " ", 1, 0, err);
            return false;
        }
        a.magnetic = true;
        kk = k - 5;
    }
    if (a.magnetic || col1) {
        if (kk > 4 || (kk == 4 && a.rkmp)) return refuse_kind();
        // One constituent for each sublattice plus kk more: on two sublattices kinds 1, 2 and 3
        // take 3, 4 and 5 entries. The reciprocal kind takes two more than there are sublattices,
        // a second constituent on two of them.
        const int32_t need = kk <= 3 ? kk + ns : ns + 2;
        // The Gibbs row keeps its row count after the entries (8 columns).
        if (m0 != need || (!a.magnetic && m0 > 7)) return wrong_count(m0);
        if (nexpr < 1) {
            REPORT_MESSAGE(1024, " ", 1, nexpr, err);
            return false;
        }
        // Kind 2 has either one expression or three, so a request for 2 is stored as 3 rows.
        a.rows = kk == 2 && nexpr > 1 ? 3 : nexpr;
        a.code = a.stored = m0;
        add_positions(a, 1, m0);
        a.duplicate_span = m0;
        a.reciprocal = kk == 4;
        if (a.magnetic) {
            // Without flag 4 there are no tables to try; the closing pass of TQAPAR then sets a
            // plain kind from the code.
            a.sublattice_mode = PHASE_FLAGS(p, 4) != 0 ? 1 : 0;
        } else {
            a.row_count_column = m0 + 1;
            if (!a.rkmp) a.sublattice_mode = 2, a.build_m = m0;
        }
        return true;
    }
    if (col3) {
        if (k < 10 || k > 14) return refuse_kind();
        if (m0 != 10) return wrong_count(m0);
        // Together with the test for negative entries further down, these checks require zeros: in
        // entries 5 to 7 for kind 12 and in entries 6 and 7 for kind 14.
        if (k == 12)
            for (int32_t j : {5, 6, 7})
                if (E(j) > 0) return bad_entry(E(j));
        if (k == 14)
            for (int32_t j : {6, 7})
                if (E(j) > 0) return bad_entry(E(j));
        if (E(8) > 0) return bad_entry(E(8));
        // Without an additional constituent in entry 9 there can be no power for one in entry 7
        // and no second one in entry 10.
        if (E(9) == 0) {
            if (E(7) > 0) return bad_entry(E(7));
            if (E(10) > 0) return bad_entry(E(10));
        }
        add_positions(a, 1, 4);
        // Entries 5 to 8 are numbers that may be zero but not negative. Entries 9 and 10 count as
        // constituents to check only when they are positive.
        for (int32_t j = 5; j <= 10; ++j) {
            if (j >= 9 && E(j) > 0) add_positions(a, j, j);
            else if (E(j) < 0) return bad_entry(E(j));
        }
        a.code = k == 14 ? 4 : 3;
        // The index columns hold eight values, so entries 9 and 10 travel in the two trailers
        // instead.
        a.stored = 8;
        a.letter = "BGHQR"[k - 10];
        a.trailer_1 = E(9);
        a.trailer_2 = E(10);
        // Only the four places of the quadruplet are compared for repeats; the additional
        // constituents lie beyond the span.
        a.duplicate_span = 4;
        a.repeats_allowed = 1;
        a.reciprocal = k == 14;
        return true;
    }
    if (col2) {
        if (k != 1 && k != 2 && k != 4) return refuse_kind();
        if (m0 != (k == 1 ? 6 : 8)) return wrong_count(m0);
        // Kinds 1 and 2 have m - 1 constituents, then their powers, a zero, and last the
        // constituent of the other sublattice. For kind 1 (6 entries) these are entries 1 and 2, 3
        // and 4, 5, and 6. Kind 4 has four constituents in entries 1 to 4.
        const int32_t m = m0 / 2;
        add_positions(a, 1, m - 1);
        if (k == 4) add_positions(a, m, m);
        else add_positions(a, m0, m0);
        // Walks the entries between the constituents: powers must be positive, and for kinds 1 and
        // 2 the last but one must be zero, the mark by which list_gibbs knows that the term is not
        // reciprocal.
        for (int32_t j = m; j < m0; ++j) {
            if (k == 4 && j == m) continue;
            if (k != 4 && j == m0 - 1) {
                if (E(j) != 0) return bad_entry(E(j));
            } else if (E(j) <= 0) {
                return bad_entry(E(j));
            }
        }
        a.code = m;
        a.stored = m0;
        a.sublattice_mode = 3;
        a.build_m = m;
        a.duplicate_span = m;
        a.reciprocal = k == 4;
        return true;
    }
    if (letters == "GAYE") {
        if (k < 15 || k > 18) return refuse_kind();
        if (m0 != 2) return wrong_count(m0);
        add_positions(a, 1, 2);
        // The four kinds become pairs of code and third index: 15 gives 1 and 1, 16 gives 1 and 0,
        // 17 gives 2 and 1, 18 gives 2 and 0.
        a.code = k <= 16 ? 1 : 2;
        a.third = (k == 15 || k == 17) ? 1 : 0;
        a.stored = 2;
        a.duplicate_span = 2;
        return true;
    }
    if (letters == "WAGN") {
        if (k == 5) {
            if (m0 < 1 || m0 > 7) return wrong_count(m0);
            add_positions(a, 1, 1);
            // Kind 5 names a single constituent. Up to four entries are stored as code 1; five to
            // seven keep their count as the code, which list_gibbs then shows as a power.
            a.code = m0 > 4 ? m0 : 1;
        } else if (k >= 1 && k <= 3) {
            if (m0 != k + 1) return wrong_count(m0);
            add_positions(a, 1, m0);
            a.code = m0;
        } else {
            return refuse_kind();
        }
        a.stored = m0;
        a.row_count_column = m0 + 1;
        return true;
    }
    if (letters.substr(0, 2) == "PI") {
        if (k == 2) {
            if (m0 != 3) return wrong_count(m0);
            add_positions(a, 1, 3);
            a.code = 3;
            a.stored = 3;
        } else if (k >= 19 && k <= 22) {
            if (m0 != 2) return wrong_count(m0);
            add_positions(a, 1, 2);
            a.code = 2;
            a.stored = 2;
            // Kinds 19 to 22 become 0 to 3 in the third index column, the number that the listing
            // shows in braces.
            a.third = k - 19;
        } else {
            return refuse_kind();
        }
        a.duplicate_span = a.nconstituents;
        return true;
    }
    // With fewer than two entries the row keeps what was given, possibly nothing; then there is no
    // constituent to check. Longer QSOL entries go on to the rules below.
    if (letters == "QSOL" && m0 < 2) {
        if (k < 1 || k > 3) return refuse_kind();
        a.code = a.stored = std::max(m0, 0);
        add_positions(a, 1, a.stored);
        a.duplicate_span = a.stored;
        return true;
    }
    const bool open_powers = letters == "QKTO" || col5;
    if (k < 1 || k > (open_powers ? 3 : 2)) return refuse_kind();
    const int32_t m = m0 / 2;
    // Half of the entries are constituents and half their powers, so kinds 1, 2 and 3 take 2, 3
    // and 4 constituents.
    if (m != k + 1) return wrong_count(m);
    bool zero = false;
    for (int32_t j = m + 1; j <= 2 * m; ++j) {
        if (E(j) < 0) return bad_entry(E(j));
        zero = zero || E(j) == 0;
    }
    // With open powers every power must be positive. Otherwise at least one must be zero, and for
    // three constituents not the third: 1 2 2 0 is accepted, 1 2 2 1 is refused with the 2 of
    // entry 3 quoted.
    if (open_powers) {
        if (zero) return bad_entry(0);
    } else {
        if (!zero) return bad_entry(E(m + 1));
        if (k == 2 && E(6) == 0) return bad_entry(0);
    }
    add_positions(a, 1, m);
    a.code = m;
    a.stored = 2 * m;
    a.duplicate_span = m;
    return true;
}

// Constituent checks of TQAPAR (step 4).
bool apar_constituent_checks(int32_t indexp, int32_t p, const int32_t* entries, const NewInteraction& a, int32_t& err) {
    const bool by_sublattice =
        PHASE_FLAGS(p, 2) != 0 || PHASE_FLAGS(p, 3) != 0 || (PHASE_FLAGS(p, 1) != 0 && !a.rkmp);
    if (by_sublattice) {
        const int32_t ns = std::clamp(NUM_SUBLATTICES(p), 1, MAX_SUBLATTICES);
        int32_t counts[MAX_SUBLATTICES + 1] = {};
        for (int32_t n = 0; n < a.nconstituents; ++n) {
            const int32_t v = entries[a.constituents[n] - 1];
            if (v > SUBLATTICE_END(p, ns)) {
                REPORT_MESSAGE(1023, " ", 1, v, err);
                return false;
            }
            // Constituents are numbered through the sublattices one after the other. With
            // sublattices ending at 3 and 5, entry 4 falls on sublattice 2 as its member 4 - 3 =
            // 1.
            int32_t s = 1;
            while (s < ns && SUBLATTICE_END(p, s) < v) ++s;
            int32_t q = 0;
            CHECK_APAR_INDICES(indexp, s, v - SUBLATTICE_END(p, s - 1), q, err);
            if (err != 0) return false;
            ++counts[s];
        }
        int32_t pairs = 0;
        // Each sublattice must supply at least one constituent. A reciprocal term also needs two
        // or more on exactly two sublattices, so 1 2 3 4 passes with ends 2 and 4.
        for (int32_t s = 1; s <= ns; ++s) {
            if (counts[s] == 0) {
                REPORT_MESSAGE(1020, " ", 1, 0, err);
                return false;
            }
            if (counts[s] >= 2) ++pairs;
        }
        if (a.reciprocal && pairs != 2) {
            REPORT_MESSAGE(1020, " ", 1, 0, err);
            return false;
        }
    } else {
        for (int32_t n = 0; n < a.nconstituents; ++n) {
            int32_t q = 0, s = 0;
            CHECK_PHASE_CONSTITUENT_INDEX(indexp, entries[a.constituents[n] - 1], q, s, err);
            if (err != 0) return false;
        }
    }
    // A WAGN Gibbs term may name the same constituent more than once.
    if (model_letters(p) == "WAGN" && !a.magnetic) return true;
    int32_t repeats = 0;
    // Counts equal pairs, not equal entries. In a quadruplet phase 1 1 4 5 has one pair and
    // passes, while 1 1 4 4 has two and is refused. Pairs whose second position lies beyond the
    // span are not counted.
    for (int32_t i = 0; i < a.nconstituents; ++i)
        for (int32_t j = i + 1; j < a.nconstituents; ++j)
            if (a.constituents[j] <= a.duplicate_span && entries[a.constituents[i] - 1] == entries[a.constituents[j] - 1])
                ++repeats;
    if (repeats > (a.magnetic ? 0 : a.repeats_allowed)) {
        REPORT_MESSAGE(1020, " ", 1, entries[std::max(a.duplicate_span, 1) - 1], err);
        return false;
    }
    return true;
}
}  // namespace

// --- Enumeration and text ------------------------------------------------------

bool find_interaction(int32_t p, int32_t kind, int32_t x, int32_t& first_row, int32_t& rows) {
    const int32_t first = kind == 1 ? EXCESS_FIRST(p) : MAG_FIRST(p);
    const int32_t last = kind == 1 ? EXCESS_LAST(p) : MAG_LAST(p);
    int32_t t = first;
    // A phase without interactions has its last row before its first, so the loop does not start.
    // An x below 1 matches no n and ends in false after the whole walk.
    for (int32_t n = 1; t <= last && t >= 1; ++n) {
        const int32_t r = interaction_rows(t, kind);
        if (n == x) {
            first_row = t;
            rows = r;
            return true;
        }
        t += r;
    }
    return false;
}

int32_t count_interactions(int32_t p, int32_t kind) {
    const int32_t first = kind == 1 ? EXCESS_FIRST(p) : MAG_FIRST(p);
    const int32_t last = kind == 1 ? EXCESS_LAST(p) : MAG_LAST(p);
    int32_t n = 0;
    // Must step just as find_interaction does: TQLPAR and TQAPAR go from 1 to this number and do
    // not look at the answer of the search.
    for (int32_t t = first; t <= last && t >= 1; t += interaction_rows(t, kind)) ++n;
    return n;
}

void WRITE_INT_AT_COLUMN(int32_t c, int32_t v) {
    char num[16];
    std::snprintf(num, sizeof num, "%d", v);
    std::string text(num);
    // The sign counts as a character: -1234 still fits, -12345 becomes five asterisks.
    if (text.size() > 5) text.assign(5, '*');
    const int32_t w = static_cast<int32_t>(text.size());
    // Set before the column test, so that a caller reads the width of this value and not of the
    // one before, even when nothing is written.
    INSERTED_EXTRA_WIDTH = w - 1;
    if (c < 1 || c > LINE) return;
    char* line = LINE_BUFFER.c;
    if (w > 1 && c < LINE) {
        // Columns c+1.. move right by w-1; what passes column 156 is lost.
        const int32_t keep = LINE - c - (w - 1);
        // line + c is column c + 1. For c = 11 and two characters, columns 12 to 155 move to 13 to
        // 156, 144 characters in all.
        if (keep > 0) std::memmove(line + c + w - 1, line + c, static_cast<std::size_t>(keep));
    }
    for (int32_t i = 0; i < w && c + i <= LINE; ++i) line[c - 1 + i] = text[static_cast<std::size_t>(i)];
}

void LIST_EXCESS_PARAMETERS(int32_t p, int32_t t, int32_t kind) {
    TextBuilder b;
    LINE_BUFFER.blank();
    if (kind == 1) list_gibbs(p, t, b);
    else list_magnetic(p, t, b);
    PARAMETER_TEXT_LENGTH = b.len;
}

// --- Index helpers ---------------------------------------------------------------

void CHECK_PHASE_CONSTITUENT_INDEX(int32_t INDEXP, int32_t INDEXC, int32_t& P, int32_t& S, int32_t& err) {
    // Added in 64 bits and clamped, so that an index near the integer limits cannot wrap round
    // into the valid range. P is set even when the index is then refused.
    P = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(INDEXP) + PHASE_INDEX_OFFSET, INT32_MIN, INT32_MAX));
    if (P < FIRST_PHASE_INDEX || P > LAST_PHASE_INDEX) {
        REPORT_MESSAGE(402, " ", 1, INDEXP, err);
        return;
    }
    // For a stoichiometric phase INDEXC plays no part: it has one species.
    if (P > NUM_SOLUTION_PHASES) {
        S = PURE_PHASE_SPECIES(P);
        return;
    }
    const int64_t s = static_cast<int64_t>(PHASE_OFFSET(P)) + INDEXC;
    if (s < PHASE_FIRST(P) || s > PHASE_LAST(P)) {
        REPORT_MESSAGE(403, " ", 1, INDEXC, err);
        return;
    }
    S = static_cast<int32_t>(s);
}

void CHECK_APAR_INDICES(int32_t INDEXP, int32_t INDEXS, int32_t INDEXC, int32_t& P, int32_t& err) {
    P = static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(INDEXP) + PHASE_INDEX_OFFSET, INT32_MIN, INT32_MAX));
    if (P < FIRST_PHASE_INDEX || P > LAST_PHASE_INDEX) {
        REPORT_MESSAGE(402, " ", 1, INDEXP, err);
        return;
    }
    if (P > NUM_SOLUTION_PHASES) {
        if (INDEXS != 1) REPORT_MESSAGE(406, " ", 1, INDEXS, err);
        else if (INDEXC != 1) REPORT_MESSAGE(407, " ", 1, INDEXC, err);
        return;
    }
    // The smaller of both limits also keeps the subscript of SUBLATTICE_NCON within the table.
    if (INDEXS < 1 || INDEXS > std::min(NUM_SUBLATTICES(P), MAX_SUBLATTICES)) {
        REPORT_MESSAGE(406, " ", 1, INDEXS, err);
        return;
    }
    if (INDEXC < 1 || INDEXC > SUBLATTICE_NCON(P, INDEXS)) REPORT_MESSAGE(407, " ", 1, INDEXC, err);
}

}  // namespace thermocore

using namespace thermocore;

extern "C" {

// A phase without interactions answers 0 here with no message, whereas TQLPAR and TQGPAR report
// 1008 or 1009.
void TQNPAR(int32_t* INDEXP, const char* OPTION, int64_t OPTION_len, int32_t* NPAR, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQNPAR", ERR, true)) return;
        int32_t p = 0, kind = 0;
        if (!excess_phase_and_kind(*INDEXP, OPTION, OPTION_len, p, kind, *ERR)) return;
        *NPAR = count_interactions(p, kind);
    });
}

// The caller needs room for NOPAR fields of CHRPAR_len characters and as many lengths; TQNPAR
// gives that number beforehand. NOPAR is set even when it is 0 and a message follows.
void TQLPAR(int32_t* INDEXP, const char* OPTION, int64_t OPTION_len, int32_t* NOPAR, char* CHRPAR,
            int64_t CHRPAR_len, int32_t* LGTPAR, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQLPAR", ERR, true)) return;
        int32_t p = 0, kind = 0;
        if (!excess_phase_and_kind(*INDEXP, OPTION, OPTION_len, p, kind, *ERR)) return;
        const int32_t n = count_interactions(p, kind);
        *NOPAR = n;
        if (!any_interactions(n, kind, *ERR)) return;
        const std::size_t width = CHRPAR_len > 0 ? static_cast<std::size_t>(CHRPAR_len) : 0;
        for (int32_t x = 1; x <= n; ++x) {
            int32_t t = 0, rows = 0;
            find_interaction(p, kind, x, t, rows);
            // The fields lie one behind the other without separators: with a width of 100, the
            // third text starts at byte 200.
            LGTPAR[x - 1] = list_interaction(p, kind, x, t, CHRPAR + (x - 1) * width, CHRPAR_len);
        }
    });
}

void TQIPAR(int32_t* INDEXP, const char* OPTION, int64_t OPTION_len, int32_t* INDEXX, char* CHRPAR,
            int64_t CHRPAR_len, int32_t* LGTPAR, int32_t* NOEXPR, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQIPAR", ERR, true)) return;
        int32_t p = 0, kind = 0;
        if (!excess_phase_and_kind(*INDEXP, OPTION, OPTION_len, p, kind, *ERR)) return;
        int32_t t = 0, rows = 0;
        if (!find_interaction(p, kind, *INDEXX, t, rows)) {
            // The walk leaves the row count of the last interaction passed.
            const int32_t n = count_interactions(p, kind);
            if (n > 0 && find_interaction(p, kind, n, t, rows)) *NOEXPR = rows;
            REPORT_MESSAGE(1022, " ", 1, *INDEXX, *ERR);
            return;
        }
        *LGTPAR = list_interaction(p, kind, *INDEXX, t, CHRPAR, CHRPAR_len);
        *NOEXPR = rows;
    });
}

void TQGPAR(int32_t* INDEXP, const char* OPTION, int64_t OPTION_len, int32_t* INDEXX, int32_t* NOEXPR,
            int32_t* NVALA, double* VALA, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQGPAR", ERR, true)) return;
        int32_t p = 0, kind = 0;
        if (!excess_phase_and_kind(*INDEXP, OPTION, OPTION_len, p, kind, *ERR)) return;
        if (!any_interactions(count_interactions(p, kind), kind, *ERR)) return;
        int32_t t = 0, rows = 0;
        if (*INDEXX < 1 || !find_interaction(p, kind, *INDEXX, t, rows)) {
            REPORT_MESSAGE(1021, " ", 1, *INDEXX, *ERR);
            return;
        }
        // The caller's matrix has 20 rows: no more are written.
        constexpr int LD = 20;
        // NOEXPR still returns the full number of rows, so it can be larger than what VALA holds.
        const int32_t shown = std::min(rows, LD);
        // Column by column, with 20 places for each column whatever the number of rows: at(2, 3)
        // is VALA[1 + 2 * 20] = VALA[41].
        auto at = [&](int32_t i, int32_t k) -> double& { return VALA[(i - 1) + (k - 1) * LD]; };
        if (kind == 2) {
            for (int32_t i = 1; i <= shown; ++i) {
                at(i, 1) = MAG_COEFF_TC(t + i - 1);
                at(i, 2) = MAG_COEFF_BETA(t + i - 1);
            }
            *NVALA = 2;
        } else {
            const int32_t mit = std::clamp(EXCESS_COEFF_COUNT, 0, 6);
            for (int32_t i = 1; i <= shown; ++i)
                for (int32_t k = 1; k <= mit; ++k) at(i, k) = EXCESS_COEFFS(t + i - 1, k);
            if (PHASE_FLAGS(p, 3) != 0) {
                // In quadruplet phases the second coefficients and their temperature powers
                // alternate in the first row: with 6 ordinary coefficients they take columns 7 to
                // 18, and NVALA is 18.
                for (int32_t j = 1; j <= 6; ++j) {
                    at(1, mit + 2 * j - 1) = EXCESS_COEFFS_2(t, j);
                    at(1, mit + 2 * j) = EXCESS_T_POWERS(t, j);
                }
                *NVALA = mit + 12;
            } else if (EXCESS_TERM_CODE(t) < 100) {
                *NVALA = mit;
            } else {
                // The second coefficient set follows the first in the same row: with 6
                // coefficients, columns 7 to 12.
                for (int32_t i = 1; i <= shown; ++i)
                    for (int32_t k = 1; k <= mit; ++k) at(i, mit + k) = EXCESS_COEFFS_2(t + i - 1, k);
                *NVALA = 2 * mit;
            }
        }
        *NOEXPR = rows;
    });
}

// Adds an interaction behind the last row of the phase, so the existing ones keep their numbers.
// Its coefficients start at zero and are given values afterwards through TQCDAT. No phase limits
// or existing rows change until the last refusal is past.
void TQAPAR(int32_t* INDEXP, const char* OPTION, int64_t OPTION_len, int32_t* NCODE, int32_t* INDICES, int32_t* NEXPR,
            int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQAPAR", ERR, true)) return;
        if (!ASCII_DATA_LOADED) {
            REPORT_MESSAGE(1000, " ", 1, 0, *ERR);
            return;
        }
        int32_t p = 0, s = 0;
        CHECK_PHASE_CONSTITUENT_INDEX(*INDEXP, 1, p, s, *ERR);
        if (*ERR != 0) return;
        const std::string_view letters = model_letters(p);
        if (p > NUM_SOLUTION_PHASES || code_begins(p, " ID") || code_begins(p, " HT") || code_begins(p, " US") ||
            letters == "SUBE" || letters == "SUBK" || letters == "SUBP" || letters == "SUBS" || letters == "SUBX" ||
            letters == "SITZ" || letters == "HOCH" || letters == "BDEF") {
            REPORT_MESSAGE(402, " ", 1, *INDEXP, *ERR);
            return;
        }
        const std::string_view option = field_view(OPTION, OPTION_len);
        PARSE_OPTION_KEYWORD(16, option, *ERR);
        if (*ERR != 0) return;
        const int32_t k = OPTION_INDEX;
        // The caller's entries: at most ten are read.
        int32_t entries[10] = {};
        const int32_t m0 = *NCODE % 100;
        for (int32_t j = 1; j <= std::min(m0, 10); ++j) entries[j - 1] = INDICES[j - 1];
        NewInteraction a;
        if (!apar_kind_rules(p, k, option, *NCODE, entries, *NEXPR, a, *ERR)) return;
        if (!apar_constituent_checks(*INDEXP, p, entries, a, *ERR)) return;

        // The phase and its copies, each once.
        int32_t targets[3] = {p, 0, 0};
        int32_t ntargets = 1;
        for (int32_t c = 1; c <= std::min(PHASE_COPY_COUNT(p), 2); ++c) {
            const int32_t q = PHASE_COPY(p, c);
            // A copy that is already among the targets is passed over, or it would receive the
            // interaction twice.
            if (q < 1 || q > NUM_SOLUTION_PHASES || std::find(targets, targets + ntargets, q) != targets + ntargets)
                continue;
            targets[ntargets++] = q;
        }
        const int32_t nsol = NUM_SOLUTION_PHASES;
        // Each target gets its own block: 3 rows for a phase with two copies need 9 free rows. The
        // last row of the last solution phase tells how many are in use.
        const int32_t total = a.rows * ntargets;
        const int32_t used = a.magnetic ? MAG_LAST(nsol) : EXCESS_LAST(nsol);
        if (used + total > (a.magnetic ? MAX_MAGNETIC_TERMS : MAX_EXCESS_TERMS)) {
            REPORT_MESSAGE(1024, " ", 1, *NEXPR, *ERR);
            return;
        }
        // The sublattice form of the new row, tried on the first free row.
        if (a.sublattice_mode != 0) {
            // This row is free because the room was checked just before. It is cleared again after
            // the trial, so a refusal leaves the tables of the phases as they were.
            const int32_t g = used + 1;
            bool fits = true;
            if (a.magnetic) {
                clear_magnetic_row(g);
                fill_magnetic_row(g, a, entries);
                fits = BUILD_SUBLATTICE_TABLES(p, g, 1, 0);
                clear_magnetic_row(g);
            } else {
                clear_gibbs_row(g);
                fill_gibbs_row(g, a, entries, *NCODE);
                fits = BUILD_SUBLATTICE_TABLES(p, g, a.sublattice_mode, a.build_m);
                clear_gibbs_row(g);
            }
            if (!fits) {
                REPORT_MESSAGE(1020, " ", 1, 0, *ERR);
                return;
            }
        }

        for (int32_t n = 0; n < ntargets; ++n) {
            const int32_t q = targets[n];
            if (a.magnetic) {
                // Read anew for each target, because an insertion for an earlier one may have
                // moved this phase's rows.
                const int32_t at = MAG_LAST(q) + 1;
                // The rows must move while MAG_LAST(nsol) still gives the old end; the limits are
                // raised afterwards.
                move_magnetic_rows(at, MAG_LAST(nsol), a.rows);
                for (int32_t r = q + 1; r <= nsol; ++r) {
                    MAG_FIRST(r) += a.rows;
                    MAG_LAST(r) += a.rows;
                }
                MAG_LAST(q) += a.rows;
                for (int32_t i = at; i < at + a.rows; ++i) clear_magnetic_row(i);
                fill_magnetic_row(at, a, entries);
            } else {
                const int32_t at = EXCESS_LAST(q) + 1;
                // If phase 2 has rows 4 to 6 and phase 3 rows 7 and 8, one new row for phase 2
                // moves 7 and 8 to 8 and 9 and goes into row 7; phase 3 then runs from 8 to 9. For
                // the last phase nothing moves.
                move_gibbs_rows(at, EXCESS_LAST(nsol), a.rows);
                for (int32_t r = q + 1; r <= nsol; ++r) {
                    EXCESS_FIRST(r) += a.rows;
                    EXCESS_LAST(r) += a.rows;
                }
                EXCESS_LAST(q) += a.rows;
                // After the move these places still hold the old content of the rows that went on.
                for (int32_t i = at; i < at + a.rows; ++i) clear_gibbs_row(i);
                // Only the first row gets codes, entries and the row count, which is where the
                // walks look; the further rows of the block stay cleared and serve for
                // coefficients.
                fill_gibbs_row(at, a, entries, *NCODE);
                if (a.sublattice_mode != 0) BUILD_SUBLATTICE_TABLES(q, at, a.sublattice_mode, a.build_m);
            }
        }
        if (a.magnetic) {
            // The insertion above leaves the sublattice form of new magnetic rows empty. It is set
            // here, in one pass over every magnetic interaction of all solution phases.
            for (int32_t r = FIRST_PHASE_INDEX; r <= nsol; ++r) {
                const int32_t n = count_interactions(r, 2);
                for (int32_t x = 1; x <= n; ++x) {
                    int32_t t = 0, rows = 0;
                    find_interaction(r, 2, x, t, rows);
                    if (PHASE_FLAGS(r, 4) == 0) MAG_TERM_SUBLATTICE(t, 1) = MAG_TERM_CODE(t) + 1;
                    else BUILD_SUBLATTICE_TABLES(r, t, 1, 0);
                }
            }
        }
        // For the kinds that derive a third index, the caller sees the value that was stored, so
        // INDICES needs three places even when NCODE is 2.
        if (a.third >= 0) INDICES[2] = a.third;
    });
}

}  // extern "C"
