// Sublattice records of solution phases and the sublattice tables: member
// names, site numbers, member counts, the model's index lists, the members of
// each constituent, and the running numbers between sublattices. Also the
// rounding of site numbers, the snapping of ratios to simple fractions, the
// element numbers of member names and the sublattice form of an interaction
// term.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "datafile/model_records.hpp"
#include "datafile/record_reader.hpp"
#include "engine_state.hpp"
#include "helpers.hpp"
#include "unitio/unitio.hpp"

namespace thermocore {

namespace {

std::string_view code(int32_t p) { return MODEL_CODE(p).view(); }
bool code_begins(int32_t p, std::string_view lead) { return code(p).substr(0, lead.size()) == lead; }

// A read of no values still takes its line (text) or record (binary).
bool read_nothing(int32_t unit) {
    if (DATAFILE_KIND == 0) {
        std::string_view line;
        if (unitio::read_record(unit, line) != 0) return false;
        binary_copy_record({});
        return true;
    }
    DataFileRead rd(unit);
    return rd.ok();
}

bool read_ints(int32_t unit, int32_t* p, int n) {
    if (n == 0) return read_nothing(unit);
    DataFileRead rd(unit);
    rd.ints(p, n);
    return rd.ok();
}

bool read_reals(int32_t unit, double* p, int n) {
    if (n == 0) return read_nothing(unit);
    DataFileRead rd(unit);
    rd.reals(p, n);
    return rd.ok();
}

// Rounds x to a multiple of 1/60 when it lies just below or at one.
double round_sixtieth(double x) {
    if (x == std::trunc(x)) return x;
    const double y = x >= 0.0 ? std::trunc(60.0 * x + 0.01) / 60.0 : std::trunc(60.0 * x - 0.01) / 60.0;
    return std::abs(y - x) < 5e-4 ? y : x;
}

bool is_upper(char c) { return c >= 'A' && c <= 'Z'; }
bool is_lower(char c) { return c >= 'a' && c <= 'z'; }

// A member name: " " and up to 24 characters from its first non-blank one;
// two-character element symbols are written as such ("FE" -> "Fe").
void normalise_member_name(int32_t k, int32_t s) {
    FChar<25>& f = SUBLATTICE_NAMES(k, s);
    int t = 1;
    while (t < 25 && f.at(t) == ' ') ++t;
    char buf[25];
    std::fill(buf, buf + 25, ' ');
    for (int i = t; i <= std::min(t + 23, 25); ++i) buf[1 + i - t] = f.at(i);
    std::copy(buf, buf + 25, f.c);
    const int32_t len = std::max(2, TRIMMED_LENGTH(f.view()));
    SUBLATTICE_NAME_LENGTH(k, s) = len;
    if (len != 3) return;
    char a = f.at(2), b = f.at(3);
    if (is_lower(a)) a = static_cast<char>(a - 32);
    if (is_upper(b)) b = static_cast<char>(b + 32);
    const char symbol[2] = {a, b};
    if (FIND_ELEMENT_NUMBER(std::string_view(symbol, 2)) != 107) {
        f.at(2) = a;
        f.at(3) = b;
    }
}

// The sublattice records proper; false on any failed read or refused value.
bool read_sublattice_records(int32_t p, int32_t unit) {
    const int32_t off = PHASE_OFFSET(p), first = PHASE_FIRST(p);
    const int32_t column1 = PHASE_FLAGS(p, 1);
    const bool subs = code(p) == " SUBS ";
    const bool reads_sites = subs || column1 > 0;

    // 1. Number of sublattices.
    int32_t d = 2;
    if (reads_sites) {
        DataFileRead rd(unit);
        rd >> d;
        if (!rd.ok()) return false;
    }
    if (!count_in_range(d, 1, MAX_SUBLATTICES)) return false;
    NUM_SUBLATTICES(p) = d;
    USED_SIZES(6) = std::max(USED_SIZES(6), d);

    // 2. Site numbers. A zero site number would later be divided by.
    if (reads_sites) {
        double sites[MAX_SUBLATTICES] = {};
        if (!read_reals(unit, sites, d)) return false;
        for (int32_t s = 1; s <= d; ++s) {
            if (sites[s - 1] == 0.0) return false;
            SUBLATTICE_SITES(p, s) = sites[s - 1];
        }
    } else {
        // Codes without site records keep the 1.0 of the default description;
        // the other columns must not carry numbers of an earlier load.
        for (int32_t s = 2; s <= MAX_SUBLATTICES; ++s) SUBLATTICE_SITES(p, s) = 0.0;
    }

    // 3. Member counts: every member index must lie in the species tables
    // (twice the count for the index lists of SUBO phases).
    {
        int32_t counts[MAX_SUBLATTICES] = {};
        if (!read_ints(unit, counts, d)) return false;
        const int32_t room = MAX_CONSTITUENTS - off;
        const bool subo = code_begins(p, " SUBO");
        for (int32_t s = 1; s <= d; ++s) {
            const int32_t n = counts[s - 1];
            if (!count_in_range(n, 0, subo ? room / 2 : room)) return false;
            SUBLATTICE_NCON(p, s) = n;
            SITE_LAST(p, s) = off + n;
            SUBO_LIST_LAST(p, s) = off + 2 * n;
            USED_SIZES(7) = std::max(USED_SIZES(7), n);
        }
    }

    // 4. Member names, one sublattice after another, each on new lines.
    if (!subs) {
        for (int32_t s = 1; s <= d; ++s) {
            const int32_t n = SUBLATTICE_NCON(p, s);
            if (n == 0) {
                if (!read_nothing(unit)) return false;
                continue;
            }
            if (read_name_fields(unit, SUBLATTICE_NAMES.ptr(off + 1, s)->c, n, 25, 25) != 0) return false;
            for (int32_t j = 1; j <= n; ++j) normalise_member_name(off + j, s);
        }
    }

    // 5. Model lists.
    const int32_t n1 = SUBLATTICE_NCON(p, 1), n2 = d >= 2 ? SUBLATTICE_NCON(p, 2) : 0;
    if (code_begins(p, " SUBO")) {
        for (int32_t s = 1; s <= d; ++s)
            if (!read_ints(unit, SUBLATTICE_INDEX.ptr(first, s), 2 * SUBLATTICE_NCON(p, s))) return false;
    } else if (subs || code_begins(p, " SUBE")) {
        for (int32_t s = 1; s <= d; ++s)
            if (!read_ints(unit, SUBLATTICE_INDEX.ptr(first, s), SUBLATTICE_NCON(p, s))) return false;
    } else if (code(p) == " SUBI ") {
        {
            DataFileRead rd(unit);
            rd >> SUBI_SPECIAL_MEMBER(p);
            if (!rd.ok()) return false;
        }
        // The special member indexes the members of the phase.
        if (!count_in_range(SUBI_SPECIAL_MEMBER(p), INT32_MIN + 1, MAX_CONSTITUENTS - off)) return false;
        if (!read_reals(unit, CHARGE_MAGNITUDE.ptr(first), n1)) return false;
        if (!read_reals(unit, CHARGE_SQUARE.ptr(first), n2)) return false;
    } else if (column1 == 0) {
        if (!read_reals(unit, CHARGE_MAGNITUDE.ptr(first), n1)) return false;
        if (!read_ints(unit, SUBLATTICE_INDEX.ptr(first, 1), n1)) return false;
        if (!read_reals(unit, CHARGE_SQUARE.ptr(first), n2)) return false;
        if (!read_ints(unit, SUBLATTICE_INDEX.ptr(first, 2), n2)) return false;
    }

    // 6. Members of each constituent.
    const int32_t last_basic = PHASE_LAST_BASIC(p);
    if (subs) {
        // All combinations of members, the first sublattice varying slowest.
        int32_t block = PHASE_NPCON(p);
        for (int32_t s = 1; s <= d; ++s) {
            const int32_t n = SUBLATTICE_NCON(p, s);
            // Counts whose product exceeds the constituents leave no block.
            if (n < 1 || block / n < 1) return false;
            block /= n;
            for (int32_t k = off + 1; k <= PHASE_END(p); ++k)
                SUBLATTICE_MEMBER(k, s) = ((k - off - 1) / block) % n + 1;
        }
    } else {
        if (code(p) != " SUBP " && column1 <= 0 && d >= 2)
            for (int32_t k = first; k <= SITE_LAST(p, 2); ++k) CHARGE_SQUARE(k) = std::abs(CHARGE_SQUARE(k));
        const int32_t count = last_basic - first + 1;
        if (count < 0) return false;
        for (int32_t s = 1; s <= d; ++s) {
            if (!read_ints(unit, SUBLATTICE_MEMBER.ptr(first, s), count)) return false;
            // Each member is one of the sublattice's members.
            for (int32_t k = first; k <= last_basic; ++k)
                if (!count_in_range(SUBLATTICE_MEMBER(k, s), 1, SUBLATTICE_NCON(p, s))) return false;
        }
    }
    for (int32_t k = first; k <= last_basic; ++k)
        for (int32_t s = 1; s <= d; ++s) MEMBER_SITE(k, s) = off + SUBLATTICE_MEMBER(k, s);

    // 7. Derived values. The charges of SUBM and QUSL-type phases are later
    // divided by, and so are the member values a QUSL phase inverts here.
    if (code(p) == " SUBP ") {
    } else if (code(p) == " SUBI ") {
        if (SUBI_SPECIAL_MEMBER(p) > 0) SUBI_SPECIAL_INDEX(p) = off + SUBI_SPECIAL_MEMBER(p);
    } else if (column1 == 0 && code_begins(p, " SUBM")) {
        for (int32_t k = first; k <= last_basic; ++k) {
            CONSTITUENT_CHARGE(k) = SITE_COEFF_1(k) * CHARGE_MAGNITUDE(MEMBER_SITE(k, 1));
            if (CONSTITUENT_CHARGE(k) == 0.0) return false;
        }
    } else if (column1 == 0 && PHASE_FLAGS(p, 5) != 0) {
        for (int32_t k = first; k <= last_basic; ++k) {
            const double a = CHARGE_MAGNITUDE(MEMBER_SITE(k, 1));
            const double c = CHARGE_SQUARE(MEMBER_SITE(k, 2));
            if (a == 0.0 || c == 0.0) return false;
            CONSTITUENT_CHARGE(k) = SITE_COEFF_1(k) * a;
            if (CONSTITUENT_CHARGE(k) == 0.0) return false;
            SITE_COEFF_2(k) = 1.0 / c;
            SITE_COEFF_1(k) = 1.0 / a;
        }
    }
    if (column1 != 0 && code(p).at(5) != 'M') {
        ROUND_SITE_RATIOS(p, 2);
        // Rounding may bring a tiny site number, or the sum, to zero.
        double sum = 0.0;
        for (int32_t s = 1; s <= d; ++s) {
            if (reads_sites && SUBLATTICE_SITES(p, s) == 0.0) return false;
            sum += SUBLATTICE_SITES(p, s);
        }
        if (sum == 0.0) return false;
    }

    // 8. Running numbers.
    SUBLATTICE_END(p, 0) = 0;
    for (int32_t s = 1; s <= d; ++s) {
        SUBLATTICE_END(p, s) = SUBLATTICE_END(p, s - 1) + SUBLATTICE_NCON(p, s);
        SUBLATTICE_SHIFT(p, s) = off - SUBLATTICE_END(p, s - 1);
    }
    return true;
}

}  // namespace

void READ_SUBLATTICE_RECORDS(int32_t p, int32_t UNIT) {
    if (!read_sublattice_records(p, UNIT)) NUM_SUBLATTICES(p) = 0;
}

int32_t FIND_ELEMENT_NUMBER(std::string_view SYMBOL) {
    static constexpr std::string_view table =
        "H HeLiBeB C N O F NeNaMgAlSiP S ClArK CaScTiV CrMnFeCoNiCuZnGaGeAsSeBrKrRbSrY ZrNbMoTcRuRhPdAgCdInSnSbTeI "
        "XeCsBaLaCePrNdPmSmEuGdTbDyHoErTmYbLuHfTaW ReOsIrPtAuHgTlPbBiPoAtRnFrRaAcThPaU NpPuAmCmBkCfEsFmMdNoLrD T    ";
    const char a = SYMBOL.size() > 0 ? SYMBOL[0] : ' ';
    const char b = SYMBOL.size() > 1 ? SYMBOL[1] : ' ';
    if (a == 'Q' || a == 'e' || (a == 'E' && b != 'r' && b != 's' && b != 'u')) return 106;
    for (int32_t i = 1; i <= 107; ++i) {
        const std::size_t at = 2 * static_cast<std::size_t>(i - 1);
        if (table[at] == a && table[at + 1] == b) return i;
    }
    return 107;
}

void ROUND_SITE_RATIOS(int32_t p, int32_t MODE) {
    if (MODE == 0) {
        for (int32_t k = PHASE_FIRST(p); k <= PHASE_LAST_BASIC(p); ++k)
            for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) STOICHIOMETRY(k, e) = round_sixtieth(STOICHIOMETRY(k, e));
        return;
    }
    const int32_t d = NUM_SUBLATTICES(p);
    if (d < 1 || d > MAX_SUBLATTICES) return;
    int32_t counted = d;
    if (MODE == 1 && SUBLATTICE_NCON(p, d) < 2) {
        const FChar<25>& name = SUBLATTICE_NAMES(PHASE_FIRST(p), d);
        const char a = name.at(2), b = name.at(3);
        if ((a == 'V' || a == 'v') && (b == 'A' || b == 'a')) counted = d - 1;
    }
    double sum = 0.0;
    for (int32_t s = 1; s <= counted; ++s) {
        SUBLATTICE_SITES(p, s) = round_sixtieth(SUBLATTICE_SITES(p, s));
        sum += SUBLATTICE_SITES(p, s);
    }
    // Site numbers that sum to zero cannot be normalised (the reader refuses
    // them; a later call leaves them as they are).
    if (sum == 0.0) return;
    const double inv = 1.0 / sum;
    SITE_SUM_INVERSE(p) = inv;
    for (int32_t s = 1; s <= d; ++s) SUBLATTICE_SITES(p, s) *= inv;
}

double SNAP_RATIO(double X) {
    if (X < 0.0) return X;
    for (int i = 1; i <= 10; ++i) {
        const double v = i * X;
        if (std::abs(v - std::trunc(v + 1e-14)) < 1e-14) return X;
    }
    for (int i = 3; i <= 960; ++i) {
        if (i % 3 != 0 && i % 4 != 0) continue;
        const double r = i * 0.00573934896284056;
        if (std::abs(r - X) <= 5e-4) return r;
    }
    return X;
}

bool BUILD_SUBLATTICE_TABLES(int32_t p, int32_t ROW, int32_t MODE, int32_t M) {
    const int32_t off = PHASE_OFFSET(p);
    if (MODE == 3) {
        // SUBM and SUBK terms: pairs of members, or members of one sublattice
        // weighted by one member of the other.
        if (!count_in_range(M, 1, 4)) return false;
        auto put = [&](int32_t q, int32_t s) {
            const int32_t v = EXCESS_TERM_INDICES(ROW, q);
            if (v < 1) return false;
            const int32_t site = v + (s == 1 ? off : SUBLATTICE_SHIFT(p, 2));
            if (site < PHASE_FIRST(p) || site > SITE_LAST(p, s)) return false;
            EXCESS_TERM_SUBLATTICE(ROW, q + 1) = s;
            EXCESS_TERM_SITE(ROW, q + 1) = site;
            return true;
        };
        if (EXCESS_TERM_INDICES(ROW, 2 * M - 1) != 0) {
            if (M < 2) return false;
            return put(1, 1) && put(2, 1) && put(3, 2) && put(4, 2);
        }
        const int32_t major = EXCESS_TERM_INDICES(ROW, 1) > SUBLATTICE_NCON(p, 1) ? 2 : 1;
        for (int32_t q = 1; q <= M - 1; ++q)
            if (!put(q, major)) return false;
        return put(2 * M, 3 - major);
    }

    const bool magnetic = MODE == 1;
    const int32_t N = magnetic ? MAG_TERM_CODE(ROW) : M;
    if (!count_in_range(N, 1, MAX_TERM_COLUMNS - 1)) return false;
    auto index = [&](int32_t q) { return magnetic ? MAG_TERM_INDICES(ROW, q) : EXCESS_TERM_INDICES(ROW, q); };
    auto site = [&](int32_t q) -> int32_t& { return magnetic ? MAG_TERM_SITE(ROW, q + 1) : EXCESS_TERM_SITE(ROW, q + 1); };
    auto lattice = [&](int32_t q) -> int32_t& {
        return magnetic ? MAG_TERM_SUBLATTICE(ROW, q + 1) : EXCESS_TERM_SUBLATTICE(ROW, q + 1);
    };
    // Columns beyond the term hold nothing of an earlier term.
    for (int32_t q = N + 1; q < MAX_TERM_COLUMNS; ++q) site(q) = lattice(q) = 0;
    const int32_t c = NUM_SUBLATTICES(p);
    // A member must lie on the sublattice it is placed on.
    auto place = [&](int32_t pos, int32_t v, int32_t s) {
        if (v <= SUBLATTICE_END(p, s - 1) || v > SUBLATTICE_END(p, s)) return false;
        site(pos) = v + SUBLATTICE_SHIFT(p, s);
        lattice(pos) = s;
        return true;
    };
    int32_t r = 1, o = 1, l = N;
    for (int32_t i = 1; i <= c - 1; ++i) {
        int32_t d = r + 1;
        while (d <= N && index(d) <= SUBLATTICE_END(p, i)) ++d;
        if (r > N) return false;
        if (d - r == 1) {
            if (!place(l, index(r), i)) return false;
            --l;
        } else {
            for (int32_t q = r; q < d; ++q)
                if (!place(o++, index(q), i)) return false;
        }
        r = d;
    }
    if (r > N) return false;
    for (int32_t q = r; q <= N; ++q)
        if (!place(o++, index(q), c)) return false;

    int32_t kind;
    if (N == c + 1) kind = 3;
    else if (lattice(3) == lattice(4)) kind = N == c + 2 ? 5 : 6;
    else kind = 4;
    const int32_t j = kind == 6 ? 5 : kind;
    for (int32_t a = j, b = N; a < b; ++a, --b) {
        std::swap(site(a), site(b));
        std::swap(lattice(a), lattice(b));
    }

    if (!magnetic && code(p) == " SUBI ") {
        const int32_t E = SUBI_SPECIAL_INDEX(p);
        auto special = [&](int32_t q) { return site(q) == E; };
        auto uncharged = [&](int32_t q) { return !(CHARGE_SQUARE(site(q)) > 0.0); };
        if (kind == 5) {
            if ((special(3) || uncharged(3)) && (special(4) || uncharged(4))) {
                if (special(3)) {
                    std::swap(site(3), site(4));
                    std::swap(lattice(3), lattice(4));
                }
                kind = 9;
            }
        } else if (lattice(1) == 1) {
            if (kind <= N && special(kind)) kind += 4;
        } else if (special(1) || uncharged(1)) {
            int32_t a = kind;
            if (special(2)) a = 15;
            else if (uncharged(2)) a = 16;
            if (kind == 4) {
                if (special(3)) a = 12;
                else if (uncharged(3)) a = 13;
                if (special(1)) a = 10;
                else if (special(2)) a = 11;
            } else if (special(1)) {
                a = 14;
            }
            kind = a;
        }
    }
    if (magnetic) MAG_TERM_SUBLATTICE(ROW, 1) = kind;
    else EXCESS_TERM_SUBLATTICE(ROW, 1) = kind;
    return true;
}

}  // namespace thermocore
