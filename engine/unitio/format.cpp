// Format texts, editing of numbers and texts into fields and back, and the
// free-format (list-directed) reader.
#include "format.hpp"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "unit_internal.hpp"

namespace thermocore::unitio {
namespace {

// Compiles format texts such as (I5,F8.2) into a flat list of nodes and runs that list over data
// items, to build records on output and to take them apart on input; a second path reads and
// writes values without a format. One walker serves both directions: it handles groups, repeats
// and reversion, and hands the other descriptors to a writing or reading handler that keeps the
// column and the scale factor. A format must have parsed, since the walker refuses one that did
// not. Output is built in a per-thread record string, then goes to a unit or, padded with blanks,
// into the caller's buffer. Failures travel back as status codes, but a value too wide for its
// field fills the field with asterisks instead.
constexpr int MAX_DEPTH = 16;
constexpr int MAX_WIDTH = 1000;   // widths, decimals and repeat counts
// The largest F edit needs 309 digits before the point, 1000 decimals and 30 guard digits, 1339 in
// all. Raising MAX_WIDTH therefore means checking this limit too. It also sizes the digit, field
// and input buffers.
constexpr int MAX_DIGITS = 1400;  // decimal digits an edit may ask for
constexpr std::size_t MAX_RECORD = std::size_t{1} << 20;  // longest record built

// ---------------------------------------------------------------------------
// Parsing format texts

struct Parser {
    std::string_view t;
    std::size_t i = 0;

    // Next character that is not a blank (outside literals blanks do not count).
    char peek() {
        while (i < t.size() && t[i] == ' ') ++i;
        return i < t.size() ? t[i] : '\0';
    }
    // Descriptor letters are compared in upper case, so i5 and I5 are the same. Literals do not
    // pass through here and keep their case.
    char upper_peek() {
        char c = peek();
        return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
    }
    bool digit() { char c = peek(); return c >= '0' && c <= '9'; }
    // Reads an unsigned number; -1 when none, -2 when too large.
    int number() {
        if (!digit()) return -1;
        long v = 0;
        // digit() skips blanks between digits too, so "1 2" reads as 12. Testing the limit after
        // each digit keeps v small however long the run is.
        while (digit()) {
            v = v * 10 + (t[i++] - '0');
            if (v > MAX_WIDTH) return -2;
        }
        return static_cast<int>(v);
    }
};

}  // namespace

int Format::parse(std::string_view text) {
    // Failure is set first, so each early return below leaves the object invalid, even when it
    // held a good format before.
    status_ = ERR_FORMAT;
    count_ = 0;
    reversion_ = 0;
    Parser p{text};
    std::size_t lit_used = 0;
    int stack[MAX_DEPTH];
    int depth = 0;
    auto add = [&](Op op, int repeat, int w, int d, int e) -> Node* {
        if (count_ >= static_cast<int>(MAX_NODES) - 1) return nullptr;  // one slot kept for End
        Node& n = nodes_[count_++];
        n = Node{op, repeat, w, d, e, 0, 0};
        return &n;
    };
    if (p.peek() != '(') return status_;
    ++p.i;
    for (;;) {
        char c = p.upper_peek();
        if (c == '\0') return status_;
        // Commas are skipped wherever they stand between descriptors, so 1PE12.4 and 1P,E12.4 give
        // the same nodes.
        if (c == ',') { ++p.i; continue; }
        if (c == ')') {
            ++p.i;
            // With no group open, this parenthesis is the one that ends the format; otherwise it
            // closes the innermost group.
            if (depth == 0) break;
            int open = stack[--depth];
            if (!add(Op::GroupClose, 1, 0, 0, 0)) return status_;
            nodes_[open].e = count_ - 1;
            continue;
        }
        if (c == '\'' || c == '"') {
            const char q = c;
            ++p.i;
            // Literal characters are taken straight from the text, not through peek(), because
            // blanks count here. All literals share text_, and a node keeps only its start and
            // length. A doubled quote stores one: 'it''s' gives it's.
            const std::size_t start = lit_used;
            for (;;) {
                if (p.i >= text.size()) return status_;
                char ch = text[p.i++];
                if (ch == q) {
                    if (p.i < text.size() && text[p.i] == q) ++p.i;
                    else break;
                }
                if (lit_used >= MAX_TEXT) return status_;
                text_[lit_used++] = ch;
            }
            Node* n = add(Op::Literal, 1, 0, 0, 0);
            if (!n) return status_;
            n->lit_pos = static_cast<uint16_t>(start);
            n->lit_len = static_cast<uint16_t>(lit_used - start);
            continue;
        }
        // Optional count (a sign only for a scale factor).
        int sign = 1;
        bool signed_count = false;
        // A sign must be followed by a digit and then by P: -2P stores w = -2, while -2X is
        // refused below.
        if (c == '+' || c == '-') {
            sign = c == '-' ? -1 : 1;
            signed_count = true;
            ++p.i;
            if (!p.digit()) return status_;
        }
        int r = p.number();
        if (r == -2) return status_;
        c = p.upper_peek();
        if (c == 'P') {
            ++p.i;
            if (r < 0) return status_;
            if (!add(Op::P, 1, sign * r, 0, 0)) return status_;
            continue;
        }
        // Zero is refused as a count only after P has been handled, because 0P is valid and
        // switches scaling off again.
        if (signed_count || r == 0) return status_;
        const int repeat = r < 0 ? 1 : r;
        if (c == '(') {
            ++p.i;
            if (depth >= MAX_DEPTH) return status_;
            // Overwritten by each group opened at the outermost level, so the last one wins. For
            // (I5,2(F8.2,I3)) it becomes 1, the GroupOpen node, and reversion repeats that group
            // with its count of 2. Without groups it stays 0, the start of the format.
            if (depth == 0) reversion_ = count_;
            stack[depth++] = count_;
            if (!add(Op::GroupOpen, repeat, 0, 0, 0)) return status_;
            continue;
        }
        if (c == '/') {
            ++p.i;
            if (!add(Op::Slash, repeat, 0, 0, 0)) return status_;
            continue;
        }
        if (c == 'X') {
            ++p.i;
            // The number before X is a distance, not a repeat, so 3X is one node with w = 3.
            if (!add(Op::X, 1, repeat, 0, 0)) return status_;
            continue;
        }
        // The branch for T below does not look at the count; this test makes 3TR5 an error instead
        // of letting the 3 vanish.
        if (r >= 0 && c != 'I' && c != 'F' && c != 'E' && c != 'D' && c != 'G' && c != 'A') return status_;
        ++p.i;
        int w = -1, d = -1, e = -1;
        Op op;
        switch (c) {
            case 'T': {
                if (p.upper_peek() != 'R') return status_;
                ++p.i;
                int n = p.number();
                if (n <= 0) return status_;
                // TRn moves n columns to the right, just as nX does, so both share one node kind.
                if (!add(Op::X, 1, n, 0, 0)) return status_;
                continue;
            }
            case 'A':
                op = Op::A;
                // The width of A is optional. Left at -1, it makes the handlers use the length of
                // the item itself.
                if (p.digit()) {
                    w = p.number();
                    if (w <= 0) return status_;
                }
                break;
            case 'I':
                op = Op::I;
                w = p.number();
                // number() answers -1 for a missing width and -2 for one that is too large, so
                // this one test refuses both along with 0.
                if (w <= 0) return status_;
                if (p.peek() == '.') {
                    ++p.i;
                    d = p.number();
                    // The minimum digit count may not exceed the width: I6.4 passes, I3.5 is
                    // refused.
                    if (d < 0 || d > w) return status_;
                }
                break;
            case 'F': case 'E': case 'D': case 'G':
                op = c == 'F' ? Op::F : c == 'E' ? Op::E : c == 'D' ? Op::D : Op::G;
                w = p.number();
                if (w <= 0 || p.peek() != '.') return status_;
                ++p.i;
                d = p.number();
                if (d < 0) return status_;
                // An exponent width is taken after E and G only. It stays -1 when absent, and
                // edit_e then picks the exponent form from the size of the exponent.
                if ((op == Op::E || op == Op::G) && p.upper_peek() == 'E') {
                    ++p.i;
                    e = p.number();
                    if (e <= 0) return status_;
                }
                break;
            default: return status_;
        }
        if (!add(op, repeat, w, d, e)) return status_;
    }
    while (p.i < text.size() && text[p.i] == ' ') ++p.i;
    if (p.i != text.size()) return status_;
    // This uses the slot that add() keeps back, so it fits even when the node table is otherwise
    // full.
    nodes_[count_++] = Node{Op::End, 1, 0, 0, 0, 0, 0};
    status_ = STATUS_OK;
    return status_;
}

namespace {

// ---------------------------------------------------------------------------
// Decimal digits of a double

// Significant digits of ax > 0: ax = 0.D1 D2 ... x 10^exp.
struct Dec {
    char dig[MAX_DIGITS + 64];
    int n = 0;
    int exp = 0;
};

// Expands ax (finite, > 0) to p significant digits (exactly rounded by the C
// library; p exceeds any digit position that is then rounded by round_at).
void expand(double ax, int p, Dec& out) {
    char buf[MAX_DIGITS + 128];
    // With this cap at most 1440 digits are produced, which fit the 1464 places of out.dig.
    if (p > MAX_DIGITS + 40) p = MAX_DIGITS + 40;
    std::snprintf(buf, sizeof buf, "%.*e", p - 1, ax);
    int n = 0;
    const char* q = buf;
    for (; *q && *q != 'e'; ++q)
        if (*q >= '0' && *q <= '9') out.dig[n++] = *q;
    out.n = n;
    // The C library prints one digit before the point and Dec holds none, hence the 1 added. For
    // 1234.5 and p = 6 the text is 1.23450e+03, which gives digits 123450 and exp 4.
    out.exp = std::atoi(q + 1) + 1;
}

// Keeps s digits (s >= 0), rounding halves away from zero.
void round_at(Dec& v, int s) {
    if (s >= v.n) {
        for (int k = v.n; k < s; ++k) v.dig[k] = '0';
        v.n = s;
        return;
    }
    // Looks at one digit only, so 0.125 kept to two digits becomes 0.13. For s = 0 the first digit
    // decides whether the value rounds up to a single 1.
    bool up = v.dig[s] >= '5';
    v.n = s;
    if (!up) return;
    int k = s - 1;
    while (k >= 0 && v.dig[k] == '9') v.dig[k--] = '0';
    if (k >= 0) {
        ++v.dig[k];
    } else {
        // The carry ran out at the front. 9.96 kept to two digits has digits 996 and exp 1; the
        // nines turn to zeros, the leading digit becomes 1 and exp 2, which is 10.
        v.dig[0] = '1';
        for (int j = 1; j < s; ++j) v.dig[j] = '0';
        if (v.n == 0) v.n = 1;
        ++v.exp;
    }
}

// ax rounded to s significant digits.
void to_significant(double ax, int s, Dec& v) {
    // Takes 25 digits more than are kept, so that the digit tested in round_at comes from a much
    // finer expansion and not from a value already rounded at that place.
    expand(ax, s + 25, v);
    round_at(v, s);
}

// ax rounded to d decimals.
void to_decimals(double ax, int d, Dec& v) {
    // Estimates the digits before the point to know how many to ask for. log10 may be off by one
    // close to a power of ten; the 30 spare digits absorb that, and the exact position comes from
    // v.exp afterwards.
    int e_est = static_cast<int>(std::floor(std::log10(ax))) + 1;
    int p = std::max(e_est + d, 0) + 30;
    expand(ax, p, v);
    // Digits kept are those before the point plus d. For 0.06 and d = 1, exp is -1 and s is 0, and
    // rounding gives 0.1. For 0.004 s is -1 and the result is zero.
    int s = v.exp + d;
    if (s < 0) {  // far below half a unit of the last decimal
        v.n = 0;
        return;
    }
    round_at(v, s);
}

// A field being built: at most `w` characters, right-justified on output.
struct Field {
    char buf[MAX_DIGITS + 64];
    int len = 0;
    // Characters beyond the buffer are dropped. The longest F field, a sign, 309 digits, a point
    // and 1000 decimals, takes 1311 of the 1464 places.
    void put(char c) { if (len < static_cast<int>(sizeof buf)) buf[len++] = c; }
    void put(std::string_view s) { for (char c : s) put(c); }
};

// Fields written as asterisks since the program started.
long g_overflowed_fields = 0;

void stars(Field& f, int w) {
    ++g_overflowed_fields;
    f.len = 0;
    for (int k = 0; k < w; ++k) f.put('*');
}

void right_justify(Field& f, int w) {
    if (f.len > w) { stars(f, w); return; }
    int pad = w - f.len;
    // Source and target overlap inside the same buffer, so memmove is needed. The text has to move
    // before the blanks are written over its old start.
    std::memmove(f.buf + pad, f.buf, static_cast<std::size_t>(f.len));
    std::memset(f.buf, ' ', static_cast<std::size_t>(pad));
    f.len = w;
}

void edit_nonfinite(double x, int w, Field& f) {
    f.len = 0;
    if (std::isnan(x)) {
        f.put("NaN");
    } else {
        bool neg = x < 0;
        int sign = neg ? 1 : 0;
        if (neg) f.put('-');
        // The long form needs 8 columns, or 9 with a minus sign; below that Inf is tried, and a
        // field too narrow even for it becomes asterisks.
        if (w >= 8 + sign) f.put("Infinity");
        else f.put("Inf");
    }
    right_justify(f, w);
}

void edit_int(int64_t v, int w, int m, Field& f) {
    f.len = 0;
    char digits[24];
    int nd = 0;
    // Negating in unsigned arithmetic keeps the lowest int64_t value correct, where a signed
    // negation would overflow.
    uint64_t a = v < 0 ? static_cast<uint64_t>(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    while (a > 0) { digits[nd++] = static_cast<char>('0' + a % 10); a /= 10; }
    // Without m at least one digit is shown, so 0 prints as 0; with m = 0 a zero value leaves the
    // field blank. For -42 and I6.4 four digits are wanted, and the field is a blank followed by
    // -0042.
    int want = m < 0 ? std::max(nd, 1) : std::max(nd, m);
    if (w < want + (v < 0 ? 1 : 0)) { stars(f, w); return; }
    if (v < 0) f.put('-');
    for (int k = want; k > nd; --k) f.put('0');
    for (int k = nd - 1; k >= 0; --k) f.put(digits[k]);
    right_justify(f, w);
}

double scale_by(double x, int k) {
    if (k == 0) return x;
    // A negative k divides by a positive power of ten rather than multiplying by a fraction such
    // as 0.01, which a double cannot hold exactly.
    return k > 0 ? x * std::pow(10.0, k) : x / std::pow(10.0, -k);
}

// Rounds to d decimals first and lays out the digits afterwards, so that a carry into a new
// integer digit is already in v.exp: 9.996 with two decimals comes out as 10.00.
void edit_f(double x, int w, int d, Field& f) {
    if (!std::isfinite(x)) { edit_nonfinite(x, w, f); return; }
    f.len = 0;
    const bool neg = std::signbit(x);
    const double ax = std::fabs(x);
    if (d > MAX_WIDTH) { stars(f, w); return; }
    static thread_local Dec v;
    if (ax == 0) {
        v.n = 0;
        v.exp = 0;
    } else {
        to_decimals(ax, d, v);
    }
    // The sign comes from the sign bit of x, not from the rounded value. Negative zero, and -0.001
    // with two decimals, therefore print as -0.00.
    if (neg) f.put('-');
    const bool no_int = v.exp <= 0 || v.n == 0;
    if (no_int) {
        f.put('0');
    } else {
        for (int k = 0; k < v.exp; ++k) f.put(k < v.n ? v.dig[k] : '0');
    }
    f.put('.');
    for (int j = 1; j <= d; ++j) {
        // Decimal j is digit v.exp - 1 + j. For 0.05 exp is -1, so the first decimal has index -1
        // and prints 0, and the second has index 0 and prints 5. Positions past the stored digits
        // also print 0.
        int k = v.exp - 1 + j;
        f.put(k >= 0 && k < v.n ? v.dig[k] : '0');
    }
    if (f.len > w && no_int) {  // the zero before the point is optional
        int at = neg ? 1 : 0;
        std::memmove(f.buf + at, f.buf + at + 1, static_cast<std::size_t>(f.len - at - 1));
        --f.len;
    }
    right_justify(f, w);
}

// Exponent form; letter 'E' or 'D'. Answers ERR_FORMAT for a scale factor
// that the width of the mantissa cannot take.
int edit_e(double x, int w, int d, int e, int k, char letter, Field& f) {
    // Allows -d < k <= d + 1. With d = 0 and no scale factor this fails, so E8.0 needs a 1P before
    // it.
    if (k <= -d || k > d + 1) return ERR_FORMAT;
    if (!std::isfinite(x)) { edit_nonfinite(x, w, f); return STATUS_OK; }
    if (d > MAX_WIDTH) { stars(f, w); return STATUS_OK; }
    f.len = 0;
    const bool neg = std::signbit(x);
    const double ax = std::fabs(x);
    // With k > 0 there are k digits before the point and d + 1 - k after it; otherwise -k zeros
    // follow the point and d + k digits come next. 1234.5 gives 0.1235E+04 with E12.4 and
    // 1.2345E+03 with 1PE12.4.
    const int s = k > 0 ? d + 1 : d + k;
    static thread_local Dec v;
    int ex = 0;
    if (ax == 0) {
        for (int j = 0; j < s; ++j) v.dig[j] = '0';
        v.n = s;
    } else {
        to_significant(ax, s, v);
        // The exponent shrinks by the places the point moved to the right, so the printed value
        // stays equal to x.
        ex = v.exp - k;
    }
    if (neg) f.put('-');
    const int zero_at = f.len;
    if (k > 0) {
        for (int j = 0; j < k; ++j) f.put(v.dig[j]);
        f.put('.');
        for (int j = k; j < s; ++j) f.put(v.dig[j]);
    } else {
        f.put('0');
        f.put('.');
        for (int j = 0; j < -k; ++j) f.put('0');
        for (int j = 0; j < s; ++j) f.put(v.dig[j]);
    }
    const int aex = ex < 0 ? -ex : ex;
    char ed[12];
    int en = std::snprintf(ed, sizeof ed, "%d", aex);
    if (e >= 0) {
        // A fixed exponent width that is too small spoils the whole field, since dropping an
        // exponent digit would change the value.
        if (en > e) { stars(f, w); return STATUS_OK; }
        f.put(letter);
        f.put(ex < 0 ? '-' : '+');
        for (int j = en; j < e; ++j) f.put('0');
        f.put(std::string_view(ed, static_cast<std::size_t>(en)));
    } else if (aex <= 99) {
        f.put(letter);
        f.put(ex < 0 ? '-' : '+');
        if (en < 2) f.put('0');
        f.put(std::string_view(ed, static_cast<std::size_t>(en)));
    } else if (aex <= 999) {
        // Three exponent digits take the place of the letter, keeping the exponent part at four
        // characters: 0.15-119. parse_real accepts this form.
        f.put(ex < 0 ? '-' : '+');
        f.put(std::string_view(ed, static_cast<std::size_t>(en)));
    } else {
        stars(f, w);
        return STATUS_OK;
    }
    if (f.len > w && k <= 0) {  // the zero before the point is optional
        std::memmove(f.buf + zero_at, f.buf + zero_at + 1, static_cast<std::size_t>(f.len - zero_at - 1));
        --f.len;
    }
    right_justify(f, w);
    return STATUS_OK;
}

// Chooses between fixed and exponent form by the size of the value. The scale factor k reaches
// only the exponent form; the fixed form prints x unscaled.
int edit_g(double x, int w, int d, int e, int k, Field& f) {
    if (!std::isfinite(x)) { edit_nonfinite(x, w, f); return STATUS_OK; }
    const int nb = e >= 0 ? e + 2 : 4;
    const double ax = std::fabs(x);
    int fixed_decimals = -1;
    if (d >= 1 && d <= MAX_WIDTH) {
        if (ax == 0) {
            fixed_decimals = d - 1;
        } else {
            static thread_local Dec v;
            // The value is rounded before the choice, because rounding can move it into the next
            // decade. For 99.996 and G12.4 the digits become 1000 with exp 3, which leaves one
            // decimal: 100.0 in 8 columns, then 4 blanks.
            to_significant(ax, d, v);
            if (v.exp >= 0 && v.exp <= d) fixed_decimals = d - v.exp;
        }
    }
    if (fixed_decimals < 0) return edit_e(x, w, d, e, k, 'E', f);
    if (w - nb < 1) { stars(f, w); return STATUS_OK; }
    edit_f(x, w - nb, fixed_decimals, f);
    // edit_f filled only its own part of the field, so the asterisks are written again over the
    // full width.
    if (f.buf[0] == '*') { stars(f, w); return STATUS_OK; }
    for (int j = 0; j < nb; ++j) f.put(' ');
    return STATUS_OK;
}

// Shortest text that reads back as the same value, for list-directed output.
void edit_list_real(double x, bool single, Field& f) {
    f.len = 0;
    if (!std::isfinite(x)) {
        f.put(std::isnan(x) ? "NaN" : x < 0 ? "-Infinity" : "Infinity");
        return;
    }
    if (x == 0) {
        f.put(std::signbit(x) ? "-0.0" : "0.0");
        return;
    }
    char buf[64];
    // A single is converted as a float, so that 0.1f prints as 0.1 and not with the extra digits
    // its value has as a double.
    auto res = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(x), std::chars_format::scientific)
                      : std::to_chars(buf, buf + sizeof buf, x, std::chars_format::scientific);
    *res.ptr = '\0';
    char dig[40];
    int n = 0;
    const char* q = buf;
    bool neg = false;
    if (*q == '-') { neg = true; ++q; }
    for (; *q && *q != 'e'; ++q)
        if (*q >= '0' && *q <= '9') dig[n++] = *q;
    const int x10 = std::atoi(q + 1);  // x = d.ddd * 10^x10
    if (neg) f.put('-');
    // Values from 0.001 up to below 1E16 print without an exponent: 1500 has digits 15 and x10 =
    // 3, and becomes 1500.0. 0.00012 has x10 = -4 and becomes 1.2E-04. At least one digit follows
    // the point in both forms.
    if (x10 >= -3 && x10 <= 15) {
        if (x10 < 0) {
            f.put("0.");
            for (int j = 0; j < -x10 - 1; ++j) f.put('0');
            for (int j = 0; j < n; ++j) f.put(dig[j]);
        } else {
            for (int j = 0; j <= x10; ++j) f.put(j < n ? dig[j] : '0');
            f.put('.');
            if (n <= x10 + 1) f.put('0');
            for (int j = x10 + 1; j < n; ++j) f.put(dig[j]);
        }
    } else {
        f.put(dig[0]);
        f.put('.');
        if (n == 1) f.put('0');
        for (int j = 1; j < n; ++j) f.put(dig[j]);
        char ed[16];
        std::snprintf(ed, sizeof ed, "E%c%02d", x10 < 0 ? '-' : '+', x10 < 0 ? -x10 : x10);
        f.put(ed);
    }
}

// ---------------------------------------------------------------------------
// Walking a format over a list of items

template <class Item>
struct Cursor {
    const ItemList<Item>& list;
    std::size_t idx = 0, el = 0;
    // Also steps over items without elements, so it must be called before item(): item() does not
    // check the index.
    bool done() {
        while (idx < list.size() && list[idx].n == 0) ++idx;
        return idx >= list.size();
    }
    const Item& item() const { return list[idx]; }
    void advance() {
        if (++el >= list[idx].n) { ++idx; el = 0; }
    }
};

// Runs the format; the handler does the work of each descriptor:
//   data(node, cursor), literal(text), move(n), scale(k), next_record().
template <class Item, class Handler>
int walk(const Format& fmt, Cursor<Item>& cur, Handler& h) {
    if (!fmt.valid()) return ERR_FORMAT;
    const Format::Node* nodes = fmt.nodes();
    struct Level { int open; int left; };
    Level stack[MAX_DEPTH];
    int sp = 0;
    int pos = 0;
    bool consumed = false;
    for (;;) {
        const Format::Node& n = nodes[pos];
        switch (n.op) {
            case Format::Op::GroupOpen:
                stack[sp++] = Level{pos, n.repeat};
                ++pos;
                break;
            case Format::Op::GroupClose:
                // left counts the passes still to make, including the one just finished. A new
                // pass starts behind the GroupOpen node, so the group is not pushed twice.
                if (--stack[sp - 1].left > 0) {
                    pos = stack[sp - 1].open + 1;
                } else {
                    --sp;
                    ++pos;
                }
                break;
            case Format::Op::End:
                if (cur.done()) return STATUS_OK;
                // Each pass must use up at least one item. A format such as ('x') with items left
                // would otherwise produce records forever.
                if (!consumed) return ERR_FORMAT;  // no data descriptor for the items
                consumed = false;
                if (int st = h.next_record()) return st;
                // Restarts at the last outermost group in a new record, so (I5) with three values
                // takes three records. The scale factor stays as it was.
                pos = fmt.reversion();
                sp = 0;
                break;
            case Format::Op::X:
                h.move(n.w);
                ++pos;
                break;
            case Format::Op::P:
                h.scale(n.w);
                ++pos;
                break;
            case Format::Op::Literal:
                if (int st = h.literal(fmt.literal(n))) return st;
                ++pos;
                break;
            case Format::Op::Slash:
                for (int r = 0; r < n.repeat; ++r)
                    if (int st = h.next_record()) return st;
                ++pos;
                break;
            default:
                // The walk stops at the first data descriptor that finds no item left. (I3,'
                // a',I3,' b') with one value still writes the a but not the b.
                for (int r = 0; r < n.repeat; ++r) {
                    if (cur.done()) return STATUS_OK;
                    if (int st = h.data(n, cur)) return st;
                    consumed = true;
                    cur.advance();
                }
                ++pos;
                break;
        }
    }
}

// ---------------------------------------------------------------------------
// Output

thread_local std::string t_record;

struct Writer {
    std::string& rec;
    int unit;  // -1: internal write, one record only
    std::size_t col = 0;
    int scale_k = 0;
    Field f;

    Writer(std::string& r, int u) : rec(r), unit(u) {}

    // Puts n characters at the current column; false when the record would
    // grow past any sensible length (a runaway repeat of a format).
    bool place(const char* s, std::size_t n) {
        if (col + n > MAX_RECORD) return false;
        // Moves only change col. The gap is filled with blanks here, when something is placed
        // behind it, so a trailing 5X adds nothing to the record.
        if (rec.size() < col + n) rec.resize(col + n, ' ');
        if (n > 0) std::memcpy(rec.data() + col, s, n);
        col += n;
        return true;
    }
    int literal(std::string_view s) { return place(s.data(), s.size()) ? STATUS_OK : ERR_RECORD_OVERFLOW; }
    void move(int n) { col += static_cast<std::size_t>(n); }
    void scale(int k) { scale_k = k; }
    int next_record() {
        // An internal write has room for one record, so a slash or a reversion is reported as an
        // overflow.
        if (unit < 0) return ERR_RECORD_OVERFLOW;
        int st = detail::put_record(unit, rec);
        rec.clear();
        col = 0;
        return st;
    }
    int data(const Format::Node& n, Cursor<OutItem>& cur) {
        const OutItem& it = cur.item();
        const bool is_int = it.kind == OutItem::Kind::Int || it.kind == OutItem::Kind::IntArray;
        const bool is_real = it.kind == OutItem::Kind::Real || it.kind == OutItem::Kind::Single ||
                             it.kind == OutItem::Kind::RealArray;
        int64_t iv = it.kind == OutItem::Kind::IntArray ? it.ip[cur.el] : it.i;
        double rv = it.kind == OutItem::Kind::RealArray ? it.rp[cur.el] : it.r;
        int st = STATUS_OK;
        switch (n.op) {
            case Format::Op::A: {
                if (it.kind != OutItem::Kind::Text) return ERR_ITEM_TYPE;
                std::string_view s = it.s;
                bool ok;
                if (n.w < 0) {
                    ok = place(s.data(), s.size());
                } else if (static_cast<std::size_t>(n.w) > s.size()) {
                    ok = place("", 0);  // blanks up to the current column
                    // A field wider than its text puts the blanks in front: A5 with ab gives three
                    // blanks and ab. The following call with no characters fills in those blanks.
                    // A narrower field keeps the leftmost characters.
                    col += static_cast<std::size_t>(n.w) - s.size();
                    ok = ok && place("", 0) && place(s.data(), s.size());
                } else {
                    ok = place(s.data(), static_cast<std::size_t>(n.w));
                }
                return ok ? STATUS_OK : ERR_RECORD_OVERFLOW;
            }
            case Format::Op::I:
                if (!is_int) return ERR_ITEM_TYPE;
                edit_int(iv, n.w, n.d, f);
                break;
            case Format::Op::F:
                if (!is_real) return ERR_ITEM_TYPE;
                // For F the scale factor multiplies the printed value: 1P prints 2.5 as 25. For E
                // and D it only moves the point and corrects the exponent.
                edit_f(scale_by(rv, scale_k), n.w, n.d, f);
                break;
            case Format::Op::E:
            case Format::Op::D:
                if (!is_real) return ERR_ITEM_TYPE;
                st = edit_e(rv, n.w, n.d, n.e, scale_k, n.op == Format::Op::D ? 'D' : 'E', f);
                break;
            case Format::Op::G:
                if (is_int) edit_int(iv, n.w, -1, f);
                else if (is_real) st = edit_g(rv, n.w, n.d, n.e, scale_k, f);
                else return ERR_ITEM_TYPE;
                break;
            default: return ERR_FORMAT;
        }
        if (st) return st;
        return place(f.buf, static_cast<std::size_t>(f.len)) ? STATUS_OK : ERR_RECORD_OVERFLOW;
    }
};

int format_into(const Format& fmt, OutList items, Writer& w) {
    Cursor<OutItem> cur{items};
    return walk(fmt, cur, w);
}

int finish_internal(std::span<char> buffer, const std::string& rec) {
    // A record that is too long is refused before anything is copied, so the buffer keeps its
    // contents. No terminating null is added to a shorter one.
    if (rec.size() > buffer.size()) return ERR_RECORD_OVERFLOW;
    std::memcpy(buffer.data(), rec.data(), rec.size());
    std::memset(buffer.data() + rec.size(), ' ', buffer.size() - rec.size());
    return STATUS_OK;
}

// ---------------------------------------------------------------------------
// Input: fields and values

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads an integer from text without blanks: [sign] digits.
int parse_int(std::string_view s, int32_t& out) {
    std::size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
    if (i == s.size()) return ERR_BAD_FIELD;
    int64_t v = 0;
    for (; i < s.size(); ++i) {
        if (!is_digit(s[i])) return ERR_BAD_FIELD;
        v = v * 10 + (s[i] - '0');
        // One more than INT32_MAX is let through here, because -2147483648 needs it; the test
        // after the sign is applied refuses the positive case. Leaving early also keeps v from
        // overflowing on long digit runs.
        if (v > static_cast<int64_t>(INT32_MAX) + 1) return ERR_BAD_FIELD;
    }
    if (neg) v = -v;
    if (v < INT32_MIN || v > INT32_MAX) return ERR_BAD_FIELD;
    out = static_cast<int32_t>(v);
    return STATUS_OK;
}

// Reads a real from text without blanks: [sign] (digits [. digits] | . digits)
// [exponent], the exponent a letter E, D or Q with optional sign, or a sign,
// then digits. Without a point the last `implied` digits are decimals;
// without an exponent the value is divided by 10**scale.
int parse_real(std::string_view s, int implied, int scale, double& out) {
    // The number is rewritten as plain digits and one exponent: 12.5 becomes 125e-1 and 1.5D3
    // becomes 15e2. As no point is written, strtod gives the same result whatever decimal point
    // the locale uses.
    char canon[MAX_DIGITS + 64];
    int cn = 0;
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-') canon[cn++] = '-';
        ++i;
    }
    int ndig = 0, frac = 0;
    bool point = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (is_digit(c)) {
            if (cn >= MAX_DIGITS) return ERR_BAD_FIELD;
            canon[cn++] = c;
            ++ndig;
            if (point) ++frac;
        } else if (c == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    // A lone sign or point is refused here, and so are NaN and Inf, even though the output edits
    // can write them.
    if (ndig == 0) return ERR_BAD_FIELD;
    long ex = 0;
    bool has_exp = false;
    if (i < s.size()) {
        char c = s[i];
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') ++i;
        else if (c != '+' && c != '-') return ERR_BAD_FIELD;
        bool eneg = false;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) eneg = s[i++] == '-';
        if (i == s.size()) return ERR_BAD_FIELD;
        for (; i < s.size(); ++i) {
            if (!is_digit(s[i])) return ERR_BAD_FIELD;
            // Stops growing after six digits. Such an exponent is far outside the range of a
            // double already, and ex cannot overflow.
            if (ex < 100000) ex = ex * 10 + (s[i] - '0');
        }
        if (eneg) ex = -ex;
        has_exp = true;
    }
    // A written point overrides the decimals of the format: 1234 read with F8.2 is 12.34, but
    // 123.4 stays 123.4.
    if (!point) frac = implied;
    if (!has_exp) ex -= scale;
    ex -= frac;
    cn += std::snprintf(canon + cn, sizeof canon - static_cast<std::size_t>(cn), "e%ld", ex);
    errno = 0;
    char* end = nullptr;
    double v = std::strtod(canon, &end);
    if (end != canon + cn) return ERR_BAD_FIELD;
    // Only overflow is an error. A value too small for a double is accepted as whatever strtod
    // returns for it.
    if (errno == ERANGE && std::isinf(v)) return ERR_BAD_FIELD;
    out = v;
    return STATUS_OK;
}

// A fixed-column numeric field: blanks are dropped, an empty field is 0.
int read_number_field(std::string_view field, const InItem& it, std::size_t el, int implied, int scale) {
    char buf[MAX_DIGITS + 8];
    std::size_t n = 0;
    for (char c : field) {
        // Blanks inside the field vanish as well, so "1 2" reads as 12. Other white space is kept
        // and makes the field bad.
        if (c == ' ') continue;
        if (n >= MAX_DIGITS) return ERR_BAD_FIELD;
        buf[n++] = c;
    }
    std::string_view s(buf, n);
    if (it.kind == InItem::Kind::Int) {
        int32_t v = 0;
        // The value is stored only after it has parsed, so a bad field leaves the item as it was.
        if (n > 0)
            if (int st = parse_int(s, v)) return st;
        static_cast<int32_t*>(it.p)[el] = v;
        return STATUS_OK;
    }
    double v = 0;
    if (n > 0)
        if (int st = parse_real(s, implied, scale, v)) return st;
    if (it.kind == InItem::Kind::Real) static_cast<double*>(it.p)[el] = v;
    else static_cast<float*>(it.p)[el] = static_cast<float>(v);
    return STATUS_OK;
}

// Stores text into a blank-padded receiving field (cut to its width).
void store_text(const InItem& it, std::size_t el, std::string_view s) {
    char* dst = static_cast<char*>(it.p) + el * it.stride;
    std::size_t k = std::min(s.size(), it.width);
    if (k > 0) std::memcpy(dst, s.data(), k);
    std::memset(dst + k, ' ', it.width - k);
}

// Where the records of a read come from: a unit or one character buffer.
struct Source {
    int unit = -1;
    std::string_view text;
    bool used = false;

    static Source of_unit(int u) { Source s; s.unit = u; return s; }
    static Source of_text(std::string_view t) { Source s; s.text = t; return s; }
    int next(std::string_view& rec) {
        if (unit >= 0) return read_record(unit, rec);
        // The text counts as a single record. A format that goes on to another one gets
        // STATUS_END.
        if (used) return STATUS_END;
        used = true;
        rec = text;
        return STATUS_OK;
    }
};

struct Reader {
    Source& src;
    std::string_view rec;
    std::size_t col = 0;
    int scale_k = 0;

    explicit Reader(Source& s) : src(s) {}

    // A literal in a format used for reading is an error, not text to skip.
    int literal(std::string_view) { return ERR_FORMAT; }
    void move(int n) { col += static_cast<std::size_t>(n); }
    void scale(int k) { scale_k = k; }
    int next_record() {
        col = 0;
        return src.next(rec);
    }
    // The next w columns; columns beyond the record read as blanks.
    std::string_view take(std::size_t w, std::size_t& present) {
        std::string_view s = col < rec.size() ? rec.substr(col, w) : std::string_view();
        present = s.size();
        // The column advances by the full width even when the record is shorter, so later fields
        // keep their places. A number field past the end then reads as 0 and a text field as
        // blanks.
        col += w;
        return s;
    }
    int data(const Format::Node& n, Cursor<InItem>& cur) {
        const InItem& it = cur.item();
        std::size_t present = 0;
        if (n.op == Format::Op::A) {
            if (it.kind != InItem::Kind::Text) return ERR_ITEM_TYPE;
            const std::size_t w = n.w < 0 ? it.width : static_cast<std::size_t>(n.w);
            std::string_view s = take(w, present);
            if (w > it.width) {
                // The rightmost characters of the field; the field is s and
                // then w - present blanks.
                const std::size_t skip = w - it.width;
                // A6 into an item of width 4 skips 2 columns: abcdef stores cdef. A record holding
                // just ab has nothing left after the skip and stores blanks.
                if (skip >= s.size()) store_text(it, cur.el, std::string_view());
                else store_text(it, cur.el, s.substr(skip));
            } else {
                store_text(it, cur.el, s);
            }
            return STATUS_OK;
        }
        if (it.kind == InItem::Kind::Text) return ERR_ITEM_TYPE;
        if (n.op == Format::Op::I && it.kind != InItem::Kind::Int) return ERR_ITEM_TYPE;
        if (n.op != Format::Op::I && n.op != Format::Op::G && it.kind == InItem::Kind::Int) return ERR_ITEM_TYPE;
        std::string_view s = take(static_cast<std::size_t>(n.w), present);
        const int implied = n.op == Format::Op::I ? 0 : n.d;
        return read_number_field(s, it, cur.el, implied, n.op == Format::Op::I ? 0 : scale_k);
    }
};

int read_with(Source& src, const Format& fmt, InList items) {
    if (!fmt.valid()) return ERR_FORMAT;
    Reader r(src);
    // The first record is fetched before the walk starts, so even an empty item list uses one up.
    if (int st = r.next_record()) return st;
    Cursor<InItem> cur{items};
    return walk(fmt, cur, r);
}

// Free-format read.
int list_read(Source& src, InList items) {
    // One record is taken even when there are no items. What is left of the last record after the
    // final item is not kept for the next call.
    std::string_view rec;
    if (int st = src.next(rec)) return st;
    std::size_t pos = 0;
    Cursor<InItem> cur{items};
    bool after_value = false;  // a comma now only separates
    auto assign = [&](std::string_view tok, bool quoted) -> int {
        const InItem& it = cur.item();
        if (it.kind == InItem::Kind::Text) {
            store_text(it, cur.el, tok);
            return STATUS_OK;
        }
        if (quoted) return ERR_BAD_FIELD;
        if (it.kind == InItem::Kind::Int) return parse_int(tok, static_cast<int32_t*>(it.p)[cur.el]);
        double v;
        if (int st = parse_real(tok, 0, 0, v)) return st;
        if (it.kind == InItem::Kind::Real) static_cast<double*>(it.p)[cur.el] = v;
        else static_cast<float*>(it.p)[cur.el] = static_cast<float>(v);
        return STATUS_OK;
    };
    auto is_blank = [](char c) { return c == ' ' || c == '\t'; };
    // A slash ends a token too, so an unquoted a/b reads as a and the slash then ends the read.
    // Text with blanks, commas or slashes needs quotes.
    auto ends_token = [&](char c) { return is_blank(c) || c == ',' || c == '/'; };
    // A quoted text starting at rec[pos]; a doubled quote stands for one.
    // The text ends at the end of the record when its closing quote is missing.
    static thread_local std::string quoted;
    auto read_quoted = [&]() -> std::string_view {
        const char q = rec[pos++];
        quoted.clear();
        while (pos < rec.size()) {
            char c = rec[pos++];
            if (c == q) {
                if (pos < rec.size() && rec[pos] == q) ++pos;
                else break;
            }
            quoted.push_back(c);
        }
        // The result points into the shared string and holds only until the next quoted text; the
        // repeat loop is done with it by then.
        return quoted;
    };
    while (!cur.done()) {
        while (pos < rec.size() && is_blank(rec[pos])) ++pos;
        if (pos >= rec.size()) {
            if (int st = src.next(rec)) return st;
            pos = 0;
            continue;
        }
        const char c = rec[pos];
        // A slash ends the read at once, and the items not reached keep their values.
        if (c == '/') return STATUS_OK;
        if (c == ',') {
            ++pos;
            // In 1,,3 the first comma only closes the value 1, while the second stands for an
            // empty place and skips the second item. A comma before any value skips the first
            // item.
            if (after_value) after_value = false;
            else cur.advance();  // null value: the item keeps its value
            continue;
        }
        // Repeat count r*.
        long repeat = 1;
        std::size_t q = pos;
        while (q < rec.size() && is_digit(rec[q])) ++q;
        if (q > pos && q < rec.size() && rec[q] == '*') {
            repeat = 0;
            // The count is held at 1000000000, so a long digit run cannot overflow. The loop below
            // stops when the items run out, whatever the count.
            for (std::size_t k = pos; k < q; ++k) repeat = std::min(repeat * 10 + (rec[k] - '0'), 1000000000L);
            if (repeat == 0) return ERR_BAD_FIELD;
            pos = q + 1;
        }
        std::string_view tok;
        bool null_value = false, was_quoted = false;
        if (pos >= rec.size() || ends_token(rec[pos])) {
            // Nothing after r* means r empty values: 2*,7 skips two items and gives 7 to the
            // third.
            null_value = true;
        } else if (rec[pos] == '\'' || rec[pos] == '"') {
            tok = read_quoted();
            was_quoted = true;
        } else {
            std::size_t start = pos;
            while (pos < rec.size() && !ends_token(rec[pos])) ++pos;
            tok = rec.substr(start, pos - start);
        }
        for (long r = 0; r < repeat && !cur.done(); ++r) {
            if (!null_value)
                if (int st = assign(tok, was_quoted)) return st;
            cur.advance();
        }
        after_value = true;
    }
    return STATUS_OK;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public routines

long overflowed_fields() { return g_overflowed_fields; }

int write_formatted(int unit, const Format& fmt, OutList items) {
    // Checked before the unit is touched, so a bad format has no effect on it.
    if (!fmt.valid()) return ERR_FORMAT;
    if (int st = detail::begin_formatted_output(unit)) return st;
    std::string& rec = t_record;
    rec.clear();
    Writer w(rec, unit);
    int st = format_into(fmt, items, w);
    // The last record is put only when the walk succeeded. After an error the unfinished record is
    // dropped, but records already put remain.
    if (st == STATUS_OK) st = detail::put_record(unit, rec);
    // Flushes after an error too; the earlier error takes precedence over the one from the flush.
    int fl = detail::flush_output(unit);
    return st != STATUS_OK ? st : fl;
}

int write_formatted(int unit, std::string_view fmt, OutList items) {
    static thread_local Format f;
    // The result is not tested here: a text that does not parse leaves f invalid, and the call
    // below answers ERR_FORMAT.
    f.parse(fmt);
    return write_formatted(unit, f, items);
}

// The record is finished in t_record before the buffer is written, so a text item may refer to the
// buffer itself, and an error leaves it unchanged.
int write_internal(std::span<char> buffer, const Format& fmt, OutList items) {
    if (!fmt.valid()) return ERR_FORMAT;
    std::string& rec = t_record;
    rec.clear();
    Writer w(rec, -1);
    if (int st = format_into(fmt, items, w)) return st;
    return finish_internal(buffer, rec);
}

int write_internal(std::span<char> buffer, std::string_view fmt, OutList items) {
    static thread_local Format f;
    f.parse(fmt);
    return write_internal(buffer, f, items);
}

int write_list_internal(std::span<char> buffer, OutList items) {
    std::string& rec = t_record;
    rec.clear();
    static thread_local Field f;
    auto int_text = [&](int64_t v) {
        char b[24];
        auto r = std::to_chars(b, b + sizeof b, v);
        rec.append(b, static_cast<std::size_t>(r.ptr - b));
    };
    for (const OutItem& it : items) {
        for (std::size_t e = 0; e < it.n; ++e) {
            // A blank goes before each value, the first included, so 1 and 2.5 give " 1 2.5". Text
            // is added as it is, without quotes.
            rec.push_back(' ');
            switch (it.kind) {
                case OutItem::Kind::Int: int_text(it.i); break;
                case OutItem::Kind::IntArray: int_text(it.ip[e]); break;
                case OutItem::Kind::Text: rec.append(it.s); break;
                case OutItem::Kind::Real:
                case OutItem::Kind::Single:
                case OutItem::Kind::RealArray:
                    edit_list_real(it.kind == OutItem::Kind::RealArray ? it.rp[e] : it.r,
                                   it.kind == OutItem::Kind::Single, f);
                    rec.append(f.buf, static_cast<std::size_t>(f.len));
                    break;
            }
        }
    }
    return finish_internal(buffer, rec);
}

int read_formatted(int unit, const Format& fmt, InList items) {
    // A negative unit would mark the source as a text and read one empty record, so it has to be
    // refused here.
    if (unit < 0) return ERR_BAD_UNIT;
    Source src = Source::of_unit(unit);
    return read_with(src, fmt, items);
}

int read_formatted(int unit, std::string_view fmt, InList items) {
    static thread_local Format f;
    f.parse(fmt);
    return read_formatted(unit, f, items);
}

int read_internal(std::string_view text, const Format& fmt, InList items) {
    Source src = Source::of_text(text);
    return read_with(src, fmt, items);
}

int read_internal(std::string_view text, std::string_view fmt, InList items) {
    static thread_local Format f;
    f.parse(fmt);
    return read_internal(text, f, items);
}

int read_list(int unit, InList items) {
    if (unit < 0) return ERR_BAD_UNIT;
    Source src = Source::of_unit(unit);
    return list_read(src, items);
}

// The text is one record: if it ends before the items are filled and no slash came, the result is
// STATUS_END, and the items already read keep their new values.
int read_list_internal(std::string_view text, InList items) {
    Source src = Source::of_text(text);
    return list_read(src, items);
}

}  // namespace thermocore::unitio
