// Excess lists of the quasichemical phases (QUAS, QSOL, QKTO, QUSL), the
// two-sublattice description of QSOL phases, and the ternary-exception
// records that may follow any excess list.
#include <cstring>
#include <string_view>

#include "datafile/model_records.hpp"
#include "datafile/quasichemical.hpp"
#include "datafile/record_reader.hpp"
#include "engine_state.hpp"
#include "helpers.hpp"

namespace thermocore {

namespace {

constexpr int32_t MAX_QSOL_CLASSES = 70;

bool code_is(int32_t p, std::string_view code) { return MODEL_CODE(p).view() == code; }

// Phases whose ternary members are constituent numbers of the phase; every
// other phase names sublattice members and has its entries converted.
bool members_are_constituents(int32_t p) {
    return code_is(p, " QUAS ") || code_is(p, " QSOL ") || MODEL_CODE(p).view().substr(0, 5) == " QKTO";
}

void fail_list(int32_t g) {
    EXCESS_READ_STATUS = 1;
    FAILED_INTERACTION_RECORD = g;
}

// The two-sublattice description of a QSOL phase, derived from the charges
// of its constituents: cations on sublattice 1, each anion attached to the
// cation its record names, anions grouped into classes on sublattice 2.
bool set_up_qsol(int32_t p) {
    const int32_t F = PHASE_FIRST(p), LB = PHASE_LAST_BASIC(p), off = PHASE_OFFSET(p);
    if (USED_SIZES(6) < 2) USED_SIZES(6) = 2;
    NUM_SUBLATTICES(p) = 2;
    if (LB < F) {
        QSOL_POSITIVE_COUNT(p) = 0;
        return true;
    }
    // Per-constituent tables with a row for every phase constituent.
    if (LB > MAX_CONSTITUENTS) return false;
    for (int32_t k = F; k <= LB; ++k) {
        SUBLATTICE_MEMBER(k, 2) = 1;
        CONSTITUENT_DATA(k, 1) = 1.0;
    }
    int32_t positive = 0;
    for (int32_t k = F; k <= LB; ++k) {
        const double c = CONSTITUENT_CHARGE(k);
        if (c <= 0.0) {
            // The cation an anion belongs to must be a constituent of the
            // phase, and the value read with a negative charge is a divisor.
            const int32_t j = SUBLATTICE_INDEX(k, 1);
            if (!count_in_range(j, 1, LB - off)) return false;
            if (c < 0.0 && CHARGE_SQUARE(k) == 0.0) return false;
            const int32_t q = off + j;
            QSOL_PARENT(k) = q;
            SUBLATTICE_MEMBER(k, 1) = j;
            CONSTITUENT_DATA(k, 1) = c / CHARGE_SQUARE(k);
            SUBLATTICE_MEMBER(q, 2) = 2;
            CONSTITUENT_DATA(q, 1) = -0.5 * c;
        } else {
            ++positive;
            if (positive > USED_SIZES(8)) {
                USED_SIZES(8) = positive;
                if (positive > MAX_COMPONENTS) {
                    QSOL_POSITIVE_COUNT(p) = positive;
                    return false;
                }
            }
            QSOL_PARENT(k) = k;
            SUBLATTICE_MEMBER(k, 1) = k - off;
        }
    }
    QSOL_POSITIVE_COUNT(p) = positive;

    QSOL_CLASS_VALUE(p, 1) = 2.0;
    int32_t c = 2;
    for (int32_t k = F; k <= LB; ++k) QSOL_ATTACHED_COUNT(k) = 0;
    for (int32_t k = F; k <= LB; ++k) {
        if (CONSTITUENT_CHARGE(k) >= 0.0) continue;
        if (SUBLATTICE_MEMBER(k, 2) == 1) {
            if (c == MAX_QSOL_CLASSES) return false;
            ++c;
            for (int32_t j = k; j <= LB; ++j)
                if (CONSTITUENT_CHARGE(j) < 0.0 && SUBLATTICE_INDEX(j, 2) == SUBLATTICE_INDEX(k, 2))
                    SUBLATTICE_MEMBER(j, 2) = c;
            QSOL_CLASS_VALUE(p, c - 1) = -CHARGE_SQUARE(k);
        }
        QSOL_ATTACHED_COUNT(QSOL_PARENT(k)) += 1;
    }
    SUBLATTICE_NCON(p, 2) = c;

    // Every two constituents with attached anions must carry the same anions.
    for (int32_t i = F; i <= LB; ++i) {
        if (QSOL_ATTACHED_COUNT(i) == 0) continue;
        for (int32_t j = i + 1; j <= LB; ++j) {
            if (QSOL_ATTACHED_COUNT(j) == 0) continue;
            if (QSOL_ATTACHED_COUNT(i) != QSOL_ATTACHED_COUNT(j)) return false;
            for (int32_t a = F; a <= LB; ++a) {
                if (CONSTITUENT_CHARGE(a) >= 0.0 || SUBLATTICE_INDEX(a, 1) != i - off) continue;
                bool matched = false;
                for (int32_t b = F; b <= LB && !matched; ++b)
                    matched = CONSTITUENT_CHARGE(b) < 0.0 && SUBLATTICE_INDEX(b, 1) == j - off &&
                              SUBLATTICE_INDEX(b, 2) == SUBLATTICE_INDEX(a, 2);
                if (!matched) return false;
            }
        }
    }
    return true;
}

// One integer field of a fixed-column record: blanks are ignored, an empty
// field is 0. False for anything but an optionally signed integer.
bool parse_fixed_int(const char* f, int width, int32_t& v) {
    char digits[16];
    int n = 0;
    for (int i = 0; i < width; ++i)
        if (f[i] != ' ') {
            if (n >= 15) return false;
            digits[n++] = f[i];
        }
    v = 0;
    if (n == 0) return true;
    int i = 0;
    bool negative = false;
    if (digits[0] == '+' || digits[0] == '-') {
        negative = digits[0] == '-';
        i = 1;
        if (n == 1) return true;
    }
    int64_t x = 0;
    for (; i < n; ++i) {
        if (digits[i] < '0' || digits[i] > '9') return false;
        x = 10 * x + (digits[i] - '0');
        if (x > INT32_MAX) return false;
    }
    v = static_cast<int32_t>(negative ? -x : x);
    return true;
}

struct TernaryRecord {
    int32_t member[3];
    char code[3][5];
    int32_t a[3], b[3];
    int32_t last;
};

// One ternary-exception record: fixed columns in the text variant, one
// record of thirteen items in the binary variants.
bool read_ternary_record(int32_t unit, TernaryRecord& r) {
    if (DATAFILE_KIND == 0) {
        char line[80];
        if (read_fixed_text(unit, line, 80, 80) != 0) return false;
        bool ok = true;
        for (int k = 0; k < 3; ++k) ok = ok && parse_fixed_int(line + 5 * k, 5, r.member[k]);
        for (int k = 0; k < 3; ++k) {
            const char* g = line + 15 + 15 * k;
            std::memcpy(r.code[k], g, 5);
            ok = ok && parse_fixed_int(g + 5, 5, r.a[k]) && parse_fixed_int(g + 10, 5, r.b[k]);
        }
        ok = ok && parse_fixed_int(line + 60, 5, r.last);
        if (ok && binary_copy_active()) {
            // The binary variant holds the thirteen items, not the line.
            std::string items;
            auto put = [&](int32_t v) {
                for (int b = 0; b < 4; ++b) items += static_cast<char>((static_cast<uint32_t>(v) >> (8 * b)) & 0xFF);
            };
            for (int k = 0; k < 3; ++k) put(r.member[k]);
            for (int k = 0; k < 3; ++k) {
                items.append(r.code[k], 5);
                put(r.a[k]);
                put(r.b[k]);
            }
            put(r.last);
            binary_copy_replace_last(items);
        }
        return ok;
    }
    DataFileRead rd(unit);
    rd >> r.member[0] >> r.member[1] >> r.member[2];
    for (int k = 0; k < 3; ++k) {
        rd.text(r.code[k], 5);
        rd >> r.a[k] >> r.b[k];
    }
    rd >> r.last;
    return rd.ok();
}

void clear_ternary_entry(int32_t e) {
    for (int c = 1; c <= 6; ++c) TERNARY_MEMBERS(e, c) = 0;
    for (int c = 1; c <= 3; ++c) {
        TERNARY_RAW(e, c) = 0;
        TERNARY_METHOD(e, c).blank();
    }
    TERNARY_NEXT(e) = 0;
}

// Stores record r as entry e of phase p. False when a constituent number of
// a phase that names constituents lies outside the phase.
bool store_ternary_entry(int32_t p, int32_t e, const TernaryRecord& r) {
    const bool constituents = members_are_constituents(p);
    const int32_t off = constituents ? PHASE_OFFSET(p) : 0;
    const int32_t count = PHASE_LAST(p) - PHASE_OFFSET(p);
    clear_ternary_entry(e);
    const int32_t i1 = r.member[0], i2 = r.member[1], i3 = r.member[2];
    for (int k = 0; k < 3; ++k) {
        const char* t = r.code[k];
        const int32_t s = r.a[k] + r.b[k];
        const int pos = s == i1 + i2 ? 1 : s == i1 + i3 ? 2 : 3;
        const int32_t ik = r.member[k];
        int32_t x = ik;
        if (t[0] == 'T' || t[0] == 't') {
            NAME_WORK.assign(std::string_view(t, 5));
            x = PARSE_INT_FIELD(SKIP_CHAR_SET(NAME_WORK.view(), 2, "  "));
        }
        if (constituents && (!count_in_range(ik, 1, count) || !count_in_range(x, 0, count))) return false;
        TERNARY_MEMBERS(e, k + 1) = ik + off;
        TERNARY_MEMBERS(e, 3 + pos) = x + off;
        FChar<5>& method = TERNARY_METHOD(e, pos);
        if (t[0] == 'K' || t[0] == 'k') {
            method = "K";
        } else if (t[0] == 'M' || t[0] == 'm') {
            method = "M";
        } else {
            method.at(1) = 'T';
            for (int i = 2; i <= 5; ++i) method.at(i) = t[i - 1];
        }
        TERNARY_RAW(e, k + 1) = ik;
    }
    TERNARY_NEXT(e) = r.last;
    return true;
}

// Entries of a two-sublattice phase: an entry without its member of the other
// sublattice stands for one entry per member of that sublattice; then every
// member number becomes the constituent that the member and the entry's other
// member make. False when the table overflows or a member names no
// constituent.
bool expand_two_sublattice_entries(int32_t p) {
    const int32_t first = TERNARY_FIRST(p), read_last = TERNARY_LAST(p);
    for (int32_t e = first; e <= read_last; ++e) {
        if (TERNARY_NEXT(e) != 0) continue;
        int32_t n = SUBLATTICE_NCON(p, 2), base = SUBLATTICE_NCON(p, 1);
        if (SUBLATTICE_NCON(p, 1) < TERNARY_MEMBERS(e, 1)) {
            n = SUBLATTICE_NCON(p, 1);
            base = 0;
        }
        TERNARY_NEXT(e) = base + 1;
        for (int32_t c = 2; c <= n; ++c) {
            if (TERNARY_TOTAL >= MAX_TERNARY) return false;
            const int32_t d = ++TERNARY_TOTAL;
            for (int k = 1; k <= 6; ++k) TERNARY_MEMBERS(d, k) = TERNARY_MEMBERS(e, k);
            for (int k = 1; k <= 3; ++k) {
                TERNARY_METHOD(d, k) = TERNARY_METHOD(e, k);
                TERNARY_RAW(d, k) = TERNARY_RAW(e, k);
            }
            TERNARY_NEXT(d) = base + c;
        }
        TERNARY_LAST(p) = TERNARY_TOTAL;
    }
    for (int32_t e = first; e <= TERNARY_LAST(p); ++e) {
        for (int k = 1; k <= 6; ++k) {
            const int32_t v = TERNARY_MEMBERS(e, k);
            // An extra constituent that no group gave (or a "T" code without
            // a number) stays 0.
            if (v == 0 && k > 3) continue;
            const int32_t s = FIND_CONSTITUENT_BY_MEMBERS(p, v, TERNARY_NEXT(e));
            if (s == 0) return false;
            TERNARY_MEMBERS(e, k) = s;
        }
    }
    TERNARY_PENDING(p) = TERNARY_LAST(p) - TERNARY_FIRST(p) + 1;
    return true;
}

}  // namespace

void READ_QSOL_RECORDS(int32_t p, int32_t& g, int32_t UNIT) {
    if (code_is(p, " QSOL ") && !set_up_qsol(p)) {
        fail_list(g);
        return;
    }
    const int32_t K = EXCESS_COEFF_COUNT;
    if (!count_in_range(K, 0, EXCESS_COEFFS.cols)) {
        fail_list(g);
        return;
    }
    for (;;) {
        int32_t N = 0;
        {
            DataFileRead rd(UNIT);
            rd >> N;
            if (!rd.ok()) {
                fail_list(g);
                return;
            }
        }
        if (N < 1) {
            EXCESS_READ_STATUS = N;
            return;
        }
        if (g < 1 || g >= MAX_EXCESS_TERMS) {
            fail_list(g);
            return;
        }
        EXCESS_TERM_CODE(g) = N;
        const int32_t m = N % 100;
        EXCESS_READ_STATUS = m;
        const int32_t n = m == 1 ? 1 : 2 * m;
        // Two integers for each interacting constituent must fit the row.
        if (n > EXCESS_TERM_INDICES.cols) {
            fail_list(g);
            return;
        }
        DataFileRead rd(UNIT);
        rd.ints(EXCESS_TERM_INDICES.ptr(g, 1), n, EXCESS_TERM_INDICES.rows);
        rd.reals(EXCESS_COEFFS.ptr(g, 1), K, EXCESS_COEFFS.rows);
        if (N >= 100) rd.reals(EXCESS_COEFFS_2.ptr(g, 1), K, EXCESS_COEFFS_2.rows);
        if (!rd.ok()) {
            fail_list(g);
            return;
        }
        // The first m integers name constituents of the phase (the others
        // are their exponents).
        const int32_t members = PHASE_LAST(p) - PHASE_OFFSET(p);
        for (int32_t k = 1; k <= m; ++k)
            if (!count_in_range(EXCESS_TERM_INDICES(g, k), 1, members)) {
                fail_list(g);
                return;
            }
        ++g;
    }
}

void READ_TERNARY_EXCEPTIONS(int32_t p, int32_t UNIT) {
    const int32_t n = TERNARY_PENDING(p);
    if (n < 1 || TERNARY_TOTAL < 0 || n > MAX_TERNARY - TERNARY_TOTAL) {
        TERNARY_PENDING(p) = 0;
        return;
    }
    TERNARY_FIRST(p) = TERNARY_TOTAL + 1;
    TERNARY_TOTAL += n;
    TERNARY_LAST(p) = TERNARY_TOTAL;
    for (int32_t e = TERNARY_FIRST(p); e <= TERNARY_LAST(p); ++e) {
        TernaryRecord r{};
        if (!read_ternary_record(UNIT, r) || !store_ternary_entry(p, e, r)) {
            TERNARY_PENDING(p) = 0;
            return;
        }
    }
    if (!members_are_constituents(p) && !expand_two_sublattice_entries(p)) TERNARY_PENDING(p) = 0;
}

int32_t PARSE_INT_FIELD(int32_t start) {
    constexpr int32_t last_column = 78;
    if (start < 1 || start > last_column) return 0;
    const std::string_view work = NAME_WORK.view();
    int32_t end = last_column;
    for (int32_t i = start + 1; i <= last_column; ++i) {
        const char c = work[static_cast<std::size_t>(i) - 1];
        if (c == ' ' || c == ',') {
            end = i - 1;
            break;
        }
    }
    int32_t v = 0;
    return parse_fixed_int(work.data() + start - 1, end - start + 1, v) ? v : 0;
}

int32_t FIND_CONSTITUENT_BY_MEMBERS(int32_t p, int32_t a, int32_t b) {
    const int32_t last = PHASE_LAST_BASIC(p) < MAX_CONSTITUENTS ? PHASE_LAST_BASIC(p) : MAX_CONSTITUENTS;
    for (int32_t k = PHASE_OFFSET(p) + 1; k <= last; ++k) {
        const int32_t r = SUBLATTICE_MEMBER(k, 1);
        const int32_t u = SUBLATTICE_MEMBER(k, 2) + SUBLATTICE_NCON(p, 1);
        if ((r == a || r == b) && (u == a || u == b)) return k;
    }
    return 0;
}

void FIND_TERNARY_EXCEPTION(int32_t p) {
    const int32_t i = EXTRAPOLATION_TRIPLE(1), j = EXTRAPOLATION_TRIPLE(2), k = EXTRAPOLATION_TRIPLE(3);
    for (int32_t e = TERNARY_FIRST(p); e <= TERNARY_LAST(p); ++e) {
        const int32_t m1 = TERNARY_MEMBERS(e, 1), m2 = TERNARY_MEMBERS(e, 2), m3 = TERNARY_MEMBERS(e, 3);
        auto member = [&](int32_t v) { return v == m1 || v == m2 || v == m3; };
        if (!member(i) || !member(j) || !member(k)) continue;
        TERNARY_FOUND = e;
        TERNARY_FOUND_PAIR = m1 + m2 == i + j ? 1 : m1 + m3 == i + j ? 2 : 3;
        return;
    }
    TERNARY_FOUND = TERNARY_LAST(p) + 1;
    TERNARY_FOUND_PAIR = 0;
}

}  // namespace thermocore
