// Excess-parameter and magnetic-term lists of solution phases. Every list is
// a sequence of terms, each opened by its code N; a code below 1 (exactly 0
// for magnetic lists) ends the list and is handed back in EXCESS_READ_STATUS.
// A failed read leaves EXCESS_READ_STATUS = 1 and the term index in
// FAILED_INTERACTION_RECORD (FAILED_MAGNETIC_RECORD for magnetic lists).
#include <algorithm>
#include <array>
#include <string_view>

#include "datafile/model_records.hpp"
#include "datafile/record_reader.hpp"
#include "engine_state.hpp"

namespace thermocore {

namespace {

std::string_view code(int32_t p) { return MODEL_CODE(p).view(); }
bool code_begins(int32_t p, std::string_view lead) { return code(p).substr(0, lead.size()) == lead; }

// Excess rows end at index 19999, magnetic rows at 1499.
constexpr int32_t EXCESS_ROW_END = MAX_EXCESS_TERMS;
constexpr int32_t MAGNETIC_ROW_END = MAX_MAGNETIC_TERMS;

void fail_excess(int32_t g) {
    EXCESS_READ_STATUS = 1;
    FAILED_INTERACTION_RECORD = g;
}

void fail_magnetic(int32_t g) {
    EXCESS_READ_STATUS = 1;
    FAILED_MAGNETIC_RECORD = g;
}

// K, the values of one coefficient row, as the system records gave it.
bool coeff_count(int32_t& K) {
    K = EXCESS_COEFF_COUNT;
    return count_in_range(K, 0, 6);
}

// Reads the code N that opens a term. Answers false after a failed read;
// `ends` is set when N ends the list (then EXCESS_READ_STATUS holds it).
bool read_code(int32_t unit, int32_t& N, bool& ends, bool magnetic = false) {
    DataFileRead rd(unit);
    rd >> N;
    if (!rd.ok()) return false;
    ends = magnetic ? N == 0 : N < 1;
    if (ends) EXCESS_READ_STATUS = N;
    return true;
}

// Opens the next term of an excess list in row g: reads its code N and
// keeps it in EXCESS_TERM_CODE(g). Answers false after a failed read or for a
// row beyond the table; `ends` is set instead when N ends the list.
bool open_excess_term(int32_t unit, int32_t g, int32_t& N, bool& ends) {
    if (!read_code(unit, N, ends)) return false;
    if (ends) return true;
    if (!count_in_range(g, 1, EXCESS_ROW_END - 1)) return false;
    EXCESS_TERM_CODE(g) = N;
    return true;
}

// The K coefficients of excess row r, and of its second row when the term
// has one.
void read_coeff_row(DataFileRead& rd, int32_t r, int32_t K, bool second) {
    rd.reals(EXCESS_COEFFS.ptr(r, 1), K, EXCESS_COEFFS.rows);
    if (second) rd.reals(EXCESS_COEFFS_2.ptr(r, 1), K, EXCESS_COEFFS_2.rows);
}

// Members of phase p named by running numbers (sublattice phases) or by
// constituent numbers (other phases).
int32_t member_count(int32_t p) {
    if (PHASE_FLAGS(p, 4) != 0) return SUBLATTICE_END(p, NUM_SUBLATTICES(p));
    return PHASE_LAST(p) - PHASE_OFFSET(p);
}

// True when v names a member of phase p.
bool is_member(int32_t p, int32_t v) { return count_in_range(v, 1, member_count(p)); }

// True unless the m indices of a term name members of every sublattice of p
// in ascending sublattice order (only then is the term handed to
// BUILD_SUBLATTICE_TABLES).
bool term_misses_sublattice(int32_t p, const int32_t* v, int32_t m) {
    const int32_t c = NUM_SUBLATTICES(p);
    if (m < 3 || c < 2) return true;
    if (v[0] > SUBLATTICE_END(p, 1)) return true;
    int32_t s = 1;
    for (int32_t k = 1; k < m; ++k) {
        if (v[k] <= SUBLATTICE_END(p, s)) continue;
        if (v[k] > SUBLATTICE_END(p, s + 1)) return true;
        if (++s == c) return false;
    }
    return true;
}

// The first m indices of excess term g.
std::array<int32_t, 8> term_row(int32_t g, int32_t m) {
    std::array<int32_t, 8> v{};
    for (int32_t k = 1; k <= m && k <= 8; ++k) v[static_cast<std::size_t>(k - 1)] = EXCESS_TERM_INDICES(g, k);
    return v;
}

// Sublattice and site columns of an excess term of a sublattice phase whose
// members are looked up one by one.
bool look_up_sublattices(int32_t p, int32_t g, int32_t m) {
    const int32_t d = NUM_SUBLATTICES(p);
    for (int32_t k = 1; k <= m; ++k) {
        const int32_t v = EXCESS_TERM_INDICES(g, k);
        if (!count_in_range(v, 1, SUBLATTICE_END(p, d))) return false;
        int32_t s = 1;
        while (v > SUBLATTICE_END(p, s)) ++s;
        EXCESS_TERM_SUBLATTICE(g, k + 1) = s;
        EXCESS_TERM_SITE(g, k + 1) = v + SUBLATTICE_SHIFT(p, s);
    }
    // Columns beyond the term hold nothing of an earlier term.
    for (int32_t q = m + 2; q <= MAX_TERM_COLUMNS; ++q) EXCESS_TERM_SUBLATTICE(g, q) = EXCESS_TERM_SITE(g, q) = 0;
    EXCESS_TERM_SUBLATTICE(g, 1) = m > 1 ? EXCESS_TERM_SUBLATTICE(g, 2) - EXCESS_TERM_SUBLATTICE(g, 3) : 0;
    // A positive kind is one the sublattice tables give: a term whose first
    // index lies on a later sublattice than its second has none.
    return EXCESS_TERM_SUBLATTICE(g, 1) <= 0;
}

// Redlich-Kister terms with their coefficient rows. False on failure.
bool read_redlich_kister(int32_t p, int32_t& g, int32_t unit) {
    int32_t K = 0;
    if (!coeff_count(K)) return false;
    const bool rkmp = code_begins(p, " RKMP");
    for (;;) {
        int32_t N = 0;
        bool ends = false;
        if (!count_in_range(g, 1, EXCESS_ROW_END)) return false;
        if (!read_code(unit, N, ends)) return false;
        if (ends) return true;
        EXCESS_TERM_CODE(g) = N;
        const int32_t m = N % 100;
        // The m indices and the row count fill at most the index columns.
        if (!count_in_range(m, 0, 7)) return false;
        {
            DataFileRead rd(unit);
            rd.ints(EXCESS_TERM_INDICES.ptr(g, 1), m + 1, EXCESS_TERM_INDICES.rows);
            if (!rd.ok()) return false;
        }
        // A term of no rows would never advance the walks over the rows.
        const int32_t n = EXCESS_TERM_INDICES(g, m + 1);
        if (n < 1) return false;

        const int32_t first = m > 0 ? EXCESS_TERM_INDICES(g, 1) : 0;
        if (rkmp) {
            // A binary or higher interaction of members of the phase.
            if (m < 2) return false;
            for (int32_t k = 1; k <= m; ++k)
                if (!is_member(p, EXCESS_TERM_INDICES(g, k))) return false;
            EXCESS_TERM_SUBLATTICE(g, 1) = m + 1;
        } else if (m >= 3 && !term_misses_sublattice(p, term_row(g, m).data(), m)) {
            if (!BUILD_SUBLATTICE_TABLES(p, g, 2, m)) return false;
        } else if (code(p) == " SUBI ") {
            // Every ionic term spans both sublattices.
            return false;
        } else if (first > 0 && m > 0) {
            if (!look_up_sublattices(p, g, m)) return false;
        } else {
            // A pair of sublattice-constituent classes (first index 0 or
            // below) and its row count; nothing else has a meaning here.
            if (m != 2) return false;
            EXCESS_TERM_SUBLATTICE(g, 1) = 0;
        }

        // Room for the rows actually written, the ternary copies included.
        const bool ternary = EXCESS_TERM_SUBLATTICE(g, 1) == 4 && n == 1;
        const int32_t rows = ternary ? 3 : n;
        if (EXCESS_ROW_END - g < rows) return false;
        for (int32_t r = g; r < g + n; ++r) {
            DataFileRead rd(unit);
            read_coeff_row(rd, r, K, N >= 100);
            if (!rd.ok()) return false;
        }
        if (ternary) {
            EXCESS_TERM_INDICES(g, m + 1) = 3;
            for (int32_t r = g + 1; r <= g + 2; ++r)
                for (int32_t c = 1; c <= K; ++c) {
                    EXCESS_COEFFS(r, c) = EXCESS_COEFFS(g, c);
                    if (N > 100) EXCESS_COEFFS_2(r, c) = EXCESS_COEFFS_2(g, c);
                }
        }
        g += rows;
    }
}

// Two-sublattice terms of SUBM and SUBK phases: two integers per member.
bool read_pair_terms(int32_t p, int32_t& g, int32_t unit) {
    int32_t K = 0;
    if (!coeff_count(K)) return false;
    for (;;) {
        int32_t N = 0;
        bool ends = false;
        if (!open_excess_term(unit, g, N, ends)) return false;
        if (ends) return true;
        const int32_t m = N % 100;
        if (!count_in_range(m, 1, 4)) return false;
        {
            DataFileRead rd(unit);
            rd.ints(EXCESS_TERM_INDICES.ptr(g, 1), 2 * m, EXCESS_TERM_INDICES.rows);
            read_coeff_row(rd, g, K, N >= 100);
            if (!rd.ok()) return false;
        }
        if (!BUILD_SUBLATTICE_TABLES(p, g, 3, m)) return false;
        ++g;
    }
}

// The indices of a generic term that name constituents lie within phase p:
// the first two always, the later ones unless the model gives position 3
// another meaning (HOCH: an exponent; Pitzer models: a kind, except in
// three-constituent terms). User models get the indices as they are, and
// BDEF phases do not use them.
bool generic_indices_fit(int32_t p, int32_t g, int32_t N, int32_t m) {
    if (code_begins(p, " US") || code(p) == " BDEF ") return true;
    const bool third_is_kind = code_begins(p, " HOCH") || (code_begins(p, " PI") && N % 100 != 3);
    for (int32_t k = 1; k <= m; ++k) {
        if (k >= 3 && third_is_kind) break;
        if (!is_member(p, EXCESS_TERM_INDICES(g, k))) return false;
    }
    return true;
}

bool read_generic(int32_t p, int32_t& g, int32_t unit) {
    int32_t K = 0;
    if (!coeff_count(K)) return false;
    const bool pitzer = code_begins(p, " PI");
    const bool user = code_begins(p, " US");
    const bool extra_value = code(p) == " PICZ " || code(p) == " PIMZ ";
    if (pitzer) {
        PITZER_ALPHA(1) = 2.0;
        PITZER_ALPHA(2) = 1.4;
        PITZER_ALPHA(3) = 50.0;
        PITZER_ALPHA(4) = 12.0;
    }
    for (;;) {
        int32_t N = 0;
        bool ends = false;
        if (!open_excess_term(unit, g, N, ends)) return false;
        if (ends) return true;
        int32_t m = N % 100;
        if (code_begins(p, " HOCH") || pitzer) m = 3;
        else if (user) m = m == 2 ? 3 : m;
        else if (code(p) == " BDEF " || m >= 5) m = 1;
        if (N > 200 || extra_value) m = 3;
        if (!count_in_range(m, 0, 8)) return false;
        DataFileRead rd(unit);
        rd.ints(EXCESS_TERM_INDICES.ptr(g, 1), m, EXCESS_TERM_INDICES.rows);
        read_coeff_row(rd, g, K, N >= 100 && N <= 200);
        if (extra_value && N <= 200) {
            if (ASCII_DATA_LOADED) {
                binary_copy_break();  // a record of its own in the binary variant
                rd >> EXCESS_TERM_EXTRA(g);
            } else {
                if (!rd.ok()) return false;
                DataFileRead rx(unit);
                rx >> EXCESS_TERM_EXTRA(g);
                if (!rx.ok()) return false;
            }
        }
        if (!rd.ok()) return false;
        if (!generic_indices_fit(p, g, N, m)) return false;
        if (user) {
            if (m == 1)
                for (int32_t c = 2; c <= 4; ++c) EXCESS_TERM_INDICES(g, c) = 0;
            else if (m == 3)
                EXCESS_TERM_INDICES(g, 4) = 0;
        }
        ++g;
    }
}

bool read_gaye(int32_t p, int32_t& g, int32_t unit) {
    int32_t K = 0;
    if (!coeff_count(K)) return false;
    USED_SIZES(6) = std::max(USED_SIZES(6), 2);
    NUM_SUBLATTICES(p) = 2;
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p);
    // Constituents with equal integers share a member of the sublattice.
    for (int32_t s = 1; s <= 2; ++s) {
        int32_t counter = s;
        for (int32_t k = first; k <= last; ++k) {
            int32_t same = 0;
            for (int32_t e = first; e < k && same == 0; ++e)
                if (SUBLATTICE_INDEX(e, s) == SUBLATTICE_INDEX(k, s)) same = e;
            if (k == first) SUBLATTICE_MEMBER(k, s) = counter;
            else if (same != 0) SUBLATTICE_MEMBER(k, s) = SUBLATTICE_MEMBER(same, s);
            else SUBLATTICE_MEMBER(k, s) = ++counter;
        }
        SUBLATTICE_NCON(p, s) = counter;
    }
    USED_SIZES(8) = std::max(USED_SIZES(8), SUBLATTICE_NCON(p, 1));
    if (SUBLATTICE_NCON(p, 1) > 70) return false;
    for (int32_t k = first; k <= last; ++k) {
        if (SUBLATTICE_MEMBER(k, 2) != 2) continue;
        bool shared = false;
        for (int32_t e = first; e <= last && !shared; ++e)
            shared = e != k && SUBLATTICE_MEMBER(e, 1) == SUBLATTICE_MEMBER(k, 1);
        if (!shared) SUBLATTICE_MEMBER(k, 2) = 1;
    }
    for (;;) {
        int32_t N = 0;
        bool ends = false;
        if (!open_excess_term(unit, g, N, ends)) return false;
        if (ends) return true;
        DataFileRead rd(unit);
        rd.ints(EXCESS_TERM_INDICES.ptr(g, 1), 3, EXCESS_TERM_INDICES.rows);
        read_coeff_row(rd, g, K, N >= 100);
        if (!rd.ok()) return false;
        // Two constituents of the phase and a power of the cell energy.
        if (!is_member(p, EXCESS_TERM_INDICES(g, 1)) || !is_member(p, EXCESS_TERM_INDICES(g, 2))) return false;
        ++g;
    }
}

bool read_quadruplet_terms(int32_t p, int32_t& g, int32_t unit) {
    int32_t K = 0;
    if (!coeff_count(K)) return false;
    for (;;) {
        int32_t N = 0;
        bool ends = false;
        if (!open_excess_term(unit, g, N, ends)) return false;
        if (ends) return true;
        {
            DataFileRead rd(unit);
            char letter = ' ';
            rd.text(&letter, 1);
            rd.ints(EXCESS_TERM_INDICES.ptr(g, 1), 8, EXCESS_TERM_INDICES.rows);
            if (!rd.ok()) return false;
            // Columns 5 to 8 are powers: what a four-column field of the
            // text form holds (a binary file could give any integer).
            for (int32_t k = 5; k <= 8; ++k)
                if (!count_in_range(EXCESS_TERM_INDICES(g, k), -999, 9999)) return false;
            if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
            EXCESS_TERM_LETTER(g) = letter;
        }
        {
            DataFileRead rd(unit);
            for (int32_t k = 1; k <= 6; ++k) rd >> EXCESS_COEFFS_2(g, k) >> EXCESS_T_POWERS(g, k);
            if (!rd.ok()) return false;
        }
        {
            DataFileRead rd(unit);
            int32_t a = 0, b = 0;
            rd >> a >> b;
            rd.reals(EXCESS_COEFFS.ptr(g, 1), K, EXCESS_COEFFS.rows);
            if (!rd.ok()) return false;
            // The trailer names members of the phase's sublattices (or 0).
            const int32_t members = member_count(p);
            if (!count_in_range(a, -members, members) || !count_in_range(b, -members, members)) return false;
            if ((a < 1) == (b < 1)) {
                EXCESS_TERM_TRAILER_1(g) = a;
                EXCESS_TERM_TRAILER_2(g) = b;
            } else {
                EXCESS_TERM_TRAILER_1(g) = std::max(a, b);
                EXCESS_TERM_TRAILER_2(g) = std::min(a, b);
            }
        }
        ++g;
    }
}

bool read_magnetic(int32_t p, int32_t& g, int32_t unit) {
    const bool sublattices = PHASE_FLAGS(p, 4) != 0;
    for (;;) {
        int32_t N = 0;
        bool ends = false;
        if (!count_in_range(g, 1, MAGNETIC_ROW_END)) return false;
        if (!read_code(unit, N, ends, true)) return false;
        if (ends) return true;
        // N indices and the row count fill at most the index columns.
        if (!count_in_range(N, 1, MAX_TERM_COLUMNS - 1)) return false;
        MAG_TERM_CODE(g) = N;
        {
            DataFileRead rd(unit);
            rd.ints(MAG_TERM_INDICES.ptr(g, 1), N + 1, MAG_TERM_INDICES.rows);
            if (!rd.ok()) return false;
        }
        const int32_t n = MAG_TERM_INDICES(g, N + 1);
        if (n < 1) return false;
        if (sublattices) {
            if (!BUILD_SUBLATTICE_TABLES(p, g, 1, N)) return false;
        } else {
            for (int32_t k = 1; k <= N; ++k)
                if (!count_in_range(MAG_TERM_INDICES(g, k), 1, member_count(p))) return false;
            MAG_TERM_SUBLATTICE(g, 1) = N + 1;
        }
        const bool ternary = MAG_TERM_SUBLATTICE(g, 1) == 4 && n == 1;
        const int32_t rows = ternary ? 3 : n;
        if (MAGNETIC_ROW_END - g < rows) return false;
        for (int32_t r = g; r < g + n; ++r) {
            DataFileRead rd(unit);
            rd >> MAG_COEFF_TC(r) >> MAG_COEFF_BETA(r);
            if (!rd.ok()) return false;
        }
        if (ternary) {
            MAG_TERM_INDICES(g, N + 1) = 3;
            for (int32_t r = g + 1; r <= g + 2; ++r) {
                MAG_COEFF_TC(r) = MAG_COEFF_TC(g);
                MAG_COEFF_BETA(r) = MAG_COEFF_BETA(g);
            }
        }
        g += rows;
    }
}

}  // namespace

void READ_EXCESS_RECORDS(int32_t p, int32_t& g, int32_t UNIT) {
    if (!read_generic(p, g, UNIT)) fail_excess(g);
}

void READ_RKMP_TERMS(int32_t p, int32_t& g, int32_t UNIT) {
    const bool ok = PHASE_FLAGS(p, 2) != 0 ? read_pair_terms(p, g, UNIT) : read_redlich_kister(p, g, UNIT);
    if (!ok) fail_excess(g);
}

void READ_GAYE_RECORDS(int32_t p, int32_t& g, int32_t UNIT) {
    if (!read_gaye(p, g, UNIT)) fail_excess(g);
}

void READ_INTERACTION_LISTS(int32_t p, int32_t& g, int32_t UNIT) {
    if (g == 0) {
        // Row 0 reads nothing: the phase's pair and quadruplet species are
        // generated (EXCESS_READ_STATUS 1 when they cannot be).
        if (!generate_quadruplets(p)) EXCESS_READ_STATUS = 1;
        return;
    }
    if (!read_quadruplet_terms(p, g, UNIT)) fail_excess(g);
}

void READ_MAGNETIC_RECORDS(int32_t p, int32_t& g, int32_t UNIT) {
    if (!read_magnetic(p, g, UNIT)) fail_magnetic(g);
}

}  // namespace thermocore
