// Formatted and free-format (list-directed) transfers: to and from records of
// numbered units, and to and from character buffers (internal transfers).
//
// Format texts are parenthesised lists of edit descriptors, for example
// "(1X,A,I5,3(1X,G15.9))". Supported:
//   Iw, Iw.m       integer (m: at least m digits, leading zeros)
//   Fw.d           fixed point
//   Ew.d, Ew.dEe   exponent form 0.ddddE+xx; without Ee an exponent beyond 99
//                  is written with three digits and no letter (0.1000+101)
//   Dw.d           as E with the letter D
//   Gw.d, Gw.dEe   general form: 0 and magnitudes from 0.1 up to 10**d in
//                  fixed notation with d significant digits in the first w-4
//                  columns and 4 blanks after them, others as Ew.d; an integer
//                  item under G is written as Iw
//   A, Aw          text (A alone: the item's own length)
//   nX, TRn        move n columns right
//   kP             scale factor (1P: one digit before the point in E form;
//                  it also scales F output and F input without exponent)
//   'text' "text"  literal text on output (a doubled quote stands for one)
//   /              record break
//   r(...), rDESC  repeat counts and parenthesised groups
// Commas between items may be left out; blanks outside literals are ignored.
// When the format ends and items remain, a new record starts and the format
// resumes at its last top-level group (or at its start when it has none), so
// "(5(1X,G15.9))" writes five reals a line for any number of items. Output
// stops at the first data descriptor for which no item is left.
//
// A number that does not fit its field is written as asterisks filling the
// field. Rounding is to nearest, halves away from zero.
//
// Every routine answers a status: 0 success, STATUS_END (-1) at end of input,
// or one of the positive error numbers of unitio.hpp.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string_view>

#include "unitio/unitio.hpp"

namespace thermocore::unitio {

// One parsed format. Parse once and reuse (static const objects are fine);
// holds everything inline, no heap. Capacity: format texts of up to 512
// characters and 128 edit items.
class Format {
public:
    static constexpr std::size_t MAX_TEXT = 512;
    static constexpr std::size_t MAX_NODES = 128;

    Format() = default;
    explicit Format(std::string_view text) { parse(text); }
    // Parses a format text; answers 0 or ERR_FORMAT (the object is then invalid).
    int parse(std::string_view text);
    bool valid() const { return status_ == 0; }
    int status() const { return status_; }

    // Internal representation, used by the transfer routines.
    enum class Op : uint8_t { GroupOpen, GroupClose, End, I, F, E, D, G, A, X, P, Literal, Slash };
    struct Node {
        Op op;
        int32_t repeat;  // repeat count (GroupOpen, data descriptors, Slash)
        int32_t w;       // width (-1: A without width); P: scale factor; X: columns
        int32_t d;       // decimals (I: minimum digits m, -1 when absent)
        int32_t e;       // exponent digits, -1 when absent; GroupOpen: index of its GroupClose
        uint16_t lit_pos, lit_len;  // Literal: its characters in text_
    };
    const Node* nodes() const { return nodes_; }
    int node_count() const { return count_; }
    int reversion() const { return reversion_; }
    std::string_view literal(const Node& n) const { return std::string_view(text_ + n.lit_pos, n.lit_len); }

private:
    Node nodes_[MAX_NODES]{};
    char text_[MAX_TEXT]{};  // literal characters, quotes resolved
    int count_ = 0;
    int reversion_ = 0;  // node index where the format resumes when it ends
    int status_ = ERR_FORMAT;
};

// A value to write: integer, real (double or single) or text; or a section
// of consecutive integers or reals. Converts implicitly from the values.
struct OutItem {
    enum class Kind : uint8_t { Int, Real, Single, Text, IntArray, RealArray };
    Kind kind;
    int64_t i = 0;
    double r = 0.0;
    std::string_view s;
    const int32_t* ip = nullptr;
    const double* rp = nullptr;
    std::size_t n = 1;

    template <std::integral T>
        requires(!std::same_as<T, bool> && !std::same_as<T, char>)
    OutItem(T v) : kind(Kind::Int), i(static_cast<int64_t>(v)) {}
    OutItem(double v) : kind(Kind::Real), r(v) {}
    OutItem(float v) : kind(Kind::Single), r(v) {}
    OutItem(std::string_view v) : kind(Kind::Text), s(v) {}
    OutItem(const char* v) : kind(Kind::Text), s(v) {}
    // A fixed text field (FChar<N> of the engine): all N characters.
    template <class T>
        requires requires(const T& t) {
            { T::length } -> std::convertible_to<int>;
            t.c[0];
        }
    OutItem(const T& field) : kind(Kind::Text), s(field.c, static_cast<std::size_t>(T::length)) {}

    // n consecutive integers or reals (p[0] .. p[n-1]).
    static OutItem ints(const int32_t* p, std::size_t n) { OutItem o(Kind::IntArray); o.ip = p; o.n = n; return o; }
    static OutItem reals(const double* p, std::size_t n) { OutItem o(Kind::RealArray); o.rp = p; o.n = n; return o; }

private:
    explicit OutItem(Kind k) : kind(k) {}
};

// A destination to read into: an int32, a double, a float, a blank-padded
// text field (its width is the receiving width), or a section of them. Text
// sections take count fields of width characters, stride characters apart.
struct InItem {
    enum class Kind : uint8_t { Int, Real, Single, Text };
    Kind kind;
    void* p;
    std::size_t n = 1;       // number of elements
    std::size_t width = 0;   // text: field width
    std::size_t stride = 0;  // text: distance between fields

    InItem(int32_t* v) : kind(Kind::Int), p(v) {}
    InItem(double* v) : kind(Kind::Real), p(v) {}
    InItem(float* v) : kind(Kind::Single), p(v) {}
    InItem(std::span<char> t) : kind(Kind::Text), p(t.data()), width(t.size()), stride(t.size()) {}
    template <std::size_t N>
    InItem(char (&t)[N]) : kind(Kind::Text), p(t), width(N), stride(N) {}
    // A fixed text field (FChar<N> of the engine).
    template <class T>
        requires requires(T& t) {
            { T::length } -> std::convertible_to<int>;
            t.c[0];
        }
    InItem(T& field) : kind(Kind::Text), p(field.c), width(T::length), stride(T::length) {}

    static InItem text(char* t, std::size_t w) { return InItem(std::span<char>(t, w)); }
    static InItem ints(int32_t* v, std::size_t n) { InItem it(v); it.n = n; return it; }
    static InItem reals(double* v, std::size_t n) { InItem it(v); it.n = n; return it; }
    static InItem texts(char* t, std::size_t w, std::size_t n, std::size_t stride) {
        InItem it(std::span<char>(t, w)); it.n = n; it.stride = stride; return it;
    }
};

// A list of items: from a braced list {a, b, c}, a span or pointer and count.
// A braced list lives until the end of the call it is written in: never keep
// an ItemList made from one.
template <class Item>
class ItemList {
public:
    ItemList() = default;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winit-list-lifetime"
#endif
    // Only as a call argument: the list's values end with the call's full expression.
    ItemList(std::initializer_list<Item> l) : p_(l.begin()), n_(l.size()) {}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    ItemList(std::span<const Item> s) : p_(s.data()), n_(s.size()) {}
    ItemList(const Item* p, std::size_t n) : p_(p), n_(n) {}
    const Item* begin() const { return p_; }
    const Item* end() const { return p_ + n_; }
    std::size_t size() const { return n_; }
    const Item& operator[](std::size_t k) const { return p_[k]; }

private:
    const Item* p_ = nullptr;
    std::size_t n_ = 0;
};
using OutList = ItemList<OutItem>;
using InList = ItemList<InItem>;

// --- Output ---------------------------------------------------------------

// Writes the items under the format to a unit as one or more records.
// Number of fields written as asterisks so far (a writer compares the count
// before and after its writes to learn that a value did not fit).
long overflowed_fields();
int write_formatted(int unit, const Format& fmt, OutList items);
int write_formatted(int unit, std::string_view fmt, OutList items);

// Internal write: the buffer is one record; it receives the formatted text
// and blanks to its end. A result longer than the buffer, or a "/", is
// ERR_RECORD_OVERFLOW and leaves the buffer unchanged.
int write_internal(std::span<char> buffer, const Format& fmt, OutList items);
int write_internal(std::span<char> buffer, std::string_view fmt, OutList items);

// Internal list-directed write ("(*)"): each value preceded by one blank;
// integers in as few digits as they need, reals with a point in the shortest
// form that reads back to the same value (exponent form E+xx outside 1e-3 up
// to 1e16), texts as they are; blanks to the end of the buffer.
int write_list_internal(std::span<char> buffer, OutList items);

// --- Input ----------------------------------------------------------------

// Fixed-column read: the next record(s) of a formatted unit under the format.
// Short records read as if padded with blanks. Numeric fields: blanks are
// ignored, an all-blank field is 0, without a point the last d digits are
// decimals, exponents with E, D or a bare sign; an unreadable field is
// ERR_BAD_FIELD (the item keeps its old value).
int read_formatted(int unit, const Format& fmt, InList items);
int read_formatted(int unit, std::string_view fmt, InList items);
// The same from a character buffer holding one record; a read past it gives
// STATUS_END.
int read_internal(std::string_view text, const Format& fmt, InList items);
int read_internal(std::string_view text, std::string_view fmt, InList items);

// Free-format (list-directed) read from a unit: starts on a new record and
// goes on over as many records as the items need; values are separated by
// blanks (or tabs) and commas; ",," leaves an item unchanged; "/" ends the
// read leaving the remaining items unchanged; r*v repeats v r times, r*
// skips r items; texts bare or quoted with ' or " (a doubled quote is one;
// a quoted text ends at the end of its record when its closing quote is
// missing); a value that does not read as its item's type is ERR_BAD_FIELD.
// The rest of the last record is ignored. End of input before every item was
// read gives STATUS_END (the items read so far keep their new values).
int read_list(int unit, InList items);
// The same from a character buffer (one record; running out of it before the
// items are complete gives STATUS_END).
int read_list_internal(std::string_view text, InList items);

}  // namespace thermocore::unitio
