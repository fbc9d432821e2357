// Number fields of the listing lines: a value is inserted into LINE_BUFFER at
// a column and the text from there on moves to the right; the line written or
// returned up to its last non-blank.
#include <cmath>
#include <cstring>
#include <string_view>

#include "frame/line_fields.hpp"
#include "unitio/format.hpp"
#include "unitio/unitio.hpp"

namespace thermocore {

namespace {

constexpr int WIDTH = 156;

// Inserts text at column c (1-based): the text that stood from column c on
// moves right by the text's length; characters pushed past column 156 are
// lost, columns outside the line are never written.
void insert_text(int c, std::string_view text) {
    if (c < 1 || c > WIDTH) return;
    char copy[WIDTH];
    std::memcpy(copy, LINE_BUFFER.c, WIDTH);
    const int w = static_cast<int>(text.size());
    for (int to = c + w; to <= WIDTH; ++to) LINE_BUFFER.c[to - 1] = copy[to - w - 1];
    for (int k = 0; k < w && c + k <= WIDTH; ++k) LINE_BUFFER.c[c + k - 1] = text[static_cast<std::size_t>(k)];
}

// The value under a one-item format into buf (w characters).
void format_value(char* buf, int w, const unitio::Format& fmt, double v) {
    unitio::write_internal(std::span<char>(buf, static_cast<std::size_t>(w)), fmt, {v});
}

// The integer n in as few characters as its digits and sign need.
int integer_text(char* buf, long long n) {
    char tmp[24];
    int k = 0;
    unsigned long long m = n < 0 ? 0ULL - static_cast<unsigned long long>(n) : static_cast<unsigned long long>(n);
    do {
        tmp[k++] = static_cast<char>('0' + m % 10);
        m /= 10;
    } while (m > 0);
    if (n < 0) tmp[k++] = '-';
    for (int i = 0; i < k; ++i) buf[i] = tmp[k - 1 - i];
    return k;
}

// The integer form at column c: column c stays, the digits replace column
// c+1 and the text from column c+2 on moves right by width - 1.
void insert_integer(int c, long long n) {
    char digits[24];
    const int w = integer_text(digits, n);
    if (c + 1 < 1 || c + 1 > WIDTH) return;
    char copy[WIDTH];
    std::memcpy(copy, LINE_BUFFER.c, WIDTH);
    for (int to = c + 1 + w; to <= WIDTH; ++to) LINE_BUFFER.c[to - 1] = copy[to - w];
    for (int k = 0; k < w && c + 1 + k <= WIDTH; ++k) LINE_BUFFER.c[c + k] = digits[k];
}

}  // namespace

void PUT_REAL_FIELD(int32_t mode, int32_t column, double value, int32_t unit) {
    static const unitio::Format general5("(G12.5)");
    static const unitio::Format general4("(G12.4)");
    static const unitio::Format scientific("(1PE11.4)");

    const double v = value;
    const int c = column < 0 ? -column : column;
    bool integer_form = v == 0.0;
    long long n = 0;
    if (!integer_form && std::fabs(v) < 1e9 && column > 0) {
        const double t = std::trunc(v * (1.0 + 1e-13));
        if (std::fabs(t - v) < 1e-13 * std::fabs(v)) {
            integer_form = true;
            n = static_cast<long long>(t);
        }
    }

    if (integer_form) {
        insert_integer(c, n);
    } else {
        char field[12];
        int w = 11;
        if (v < -0.999995 || (v >= 0.0999995 && v < 0.999995)) {
            format_value(field, 12, general5, v);
            w = 12;
        } else if (v >= -0.999995 && v <= 0.0) {
            format_value(field, 12, general4, v);
            w = 12;
        } else if (v >= 0.999995 && v < 99999.5) {
            char wide[12];
            format_value(wide, 12, general5, v);
            std::memcpy(field, wide + 1, 11);
        } else if (std::isnan(v)) {
            std::memcpy(field, "        NaN", 11);
        } else {
            format_value(field, 11, scientific, v);
        }
        insert_text(c, std::string_view(field, static_cast<std::size_t>(w)));
    }

    if (mode == 1) write_line_buffer(unit);
}

void PUT_FIXED_FIELD(int32_t column, double value) {
    const double v = value;
    const int c = column;
    const double t = std::trunc(v + 1e-13);
    if (std::fabs(v) * 1e-13 > std::fabs(t - v) && std::fabs(t) < 9.2e18) {
        // One blank and the digits before the old column c.
        insert_text(c, "  ");
        insert_integer(c, static_cast<long long>(t));
        return;
    }
    int w;
    if (v >= 9999.995) w = 9;
    else if (v >= 999.995 || v < -99.995) w = 8;
    else if (v >= 99.995 || v < -9.995) w = 7;
    else if (v >= 9.995 || v < 0.0) w = 6;
    else w = 5;
    static const unitio::Format f9("(F9.2)"), f8("(F8.2)"), f7("(F7.2)"), f6("(F6.2)"), f5("(F5.2)");
    const unitio::Format* fmt = w == 9 ? &f9 : w == 8 ? &f8 : w == 7 ? &f7 : w == 6 ? &f6 : &f5;
    char field[9];
    format_value(field, w, *fmt, v);
    insert_text(c, std::string_view(field, static_cast<std::size_t>(w)));
}

void write_line_buffer(int32_t unit) {
    int last = WIDTH;
    while (last > 1 && LINE_BUFFER.c[last - 1] == ' ') --last;
    unitio::write_record(unit, std::string_view(LINE_BUFFER.c, static_cast<std::size_t>(last)));
}

std::string_view line_buffer_and_blank() {
    int last = WIDTH;
    while (last > 0 && LINE_BUFFER.c[last - 1] == ' ') --last;
    if (last < WIDTH) ++last;
    return std::string_view(LINE_BUFFER.c, static_cast<std::size_t>(last));
}

}  // namespace thermocore
