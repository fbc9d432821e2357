// Shifting, insertion, replacement, appending and placement of text in a
// field of fixed length: characters pushed past the end are lost and blanks
// fill the positions a move leaves behind.
#include "charpak.hpp"
#include "charpak_internal.hpp"
#include "unitio/unitio.hpp"

#include <array>

namespace thermocore {

using namespace charpak_detail;

namespace {

// Moves the part of the field from 1-based position from to its end by
// distance positions to the right (lost past the end); blanks enter at
// from..from+distance-1 within the field.
void move_right(std::span<char> text, int64_t from, int64_t distance) {
    const int64_t n = field_length(text);
    if (from > n || distance <= 0) return;
    for (int64_t i = n; i >= from; --i) {
        const int64_t src = i - distance;
        text[static_cast<size_t>(i - 1)] = src >= from ? text[static_cast<size_t>(src - 1)] : ' ';
    }
}

// Moves the part of the field from 1-based position from to its end by
// distance positions to the left; blanks enter at the end of the field.
void move_left(std::span<char> text, int64_t from, int64_t distance) {
    const int64_t n = field_length(text);
    if (distance <= 0) return;
    for (int64_t i = from - distance; i <= n; ++i) {
        if (i < 1) continue;
        const int64_t src = i + distance;
        text[static_cast<size_t>(i - 1)] = src <= n ? text[static_cast<size_t>(src - 1)] : ' ';
    }
}

}  // namespace

void SHIFT_STRING(int32_t count, std::span<char> text) {
    const int64_t n = field_length(text);
    const int64_t k = std::min<int64_t>(count < 0 ? -static_cast<int64_t>(count) : count, n);
    if (k == 0) return;
    if (count > 0) {
        move_right(text, 1, k);
    } else {
        move_left(text, k + 1, k);
    }
}

void INSERT_STRING_AT(int32_t position, std::string_view insert, std::span<char> text) {
    const int64_t p = std::max<int32_t>(position, 1);
    const int64_t k = field_length(insert);
    if (p > field_length(text) || k == 0) return;
    move_right(text, p, k);
    copy_into(text, p, insert);
}

void REPLACE_SUBSTRING(std::string_view source, int32_t n, std::span<char> text, int32_t first,
                       int32_t last) {
    const int64_t len = field_length(text);
    if (first < 1 || static_cast<int64_t>(first) > static_cast<int64_t>(last) + 1 || last > len ||
        n < 0 || n > field_length(source)) {
        return;
    }
    const int64_t m = static_cast<int64_t>(last) - first + 1;
    if (m == n) {
        copy_into(text.first(static_cast<size_t>(last)), first, source.substr(0, n));
    } else if (m > n) {
        copy_into(text, first, source.substr(0, n));
        move_left(text, first + n + (m - n), m - n);
    } else {
        copy_into(text.first(static_cast<size_t>(last)), first, source.substr(0, m));
        move_right(text, static_cast<int64_t>(last) + 1, n - m);
        copy_into(text, static_cast<int64_t>(last) + 1, source.substr(m, n - m));
    }
}

void APPEND_AFTER_GAP(std::string_view addition, std::span<char> text, int32_t gap) {
    const int64_t a = PRINTABLE_LENGTH(addition);
    if (a == 0) return;
    const int64_t p = PRINTABLE_LENGTH(view_of(text));
    copy_into(text, p + std::max<int32_t>(gap, 0) + 1, addition.substr(0, a));
}

void APPEND_AFTER_TRIM(std::string_view addition, std::span<char> text) {
    APPEND_AFTER_GAP(addition, text, 0);
}

void APPEND_AFTER_BLANK(std::string_view addition, std::span<char> text) {
    APPEND_AFTER_GAP(addition, text, 1);
}

void PLACE_TEXT_AT_COLUMN(int32_t column, int32_t mode, bool insert, std::string_view source,
                          std::span<char> target) {
    std::string_view chosen;
    int64_t start = 1;
    if (mode > 0) {
        const int64_t l = PRINTABLE_LENGTH(source);
        if (l == 0 || column < 1) return;
        if (column > l) {
            chosen = source.substr(0, l);
            start = column - l;
        } else {
            chosen = source.substr(l - column, column);
            start = 1;
        }
    } else if (mode < 0) {
        if (source.empty()) return;
        chosen = source;
        start = std::max<int32_t>(column, 1);
    } else {
        if (source.empty()) return;
        const int64_t h = PRINTABLE_LENGTH(source) / 2;
        start = static_cast<int64_t>(column) - h;
        if (start >= 1) {
            chosen = source;
        } else {
            const int64_t drop = 1 - start;
            if (drop >= field_length(source)) return;
            chosen = source.substr(static_cast<size_t>(drop));
            start = 1;
        }
    }
    if (target.empty()) return;
    if (insert) move_right(target, start, field_length(chosen));
    copy_into(target, start, chosen);
}

void WRITE_RULER_LINE(int32_t unit, int32_t first_column, int32_t last_column, char c) {
    static std::array<char, 132> line;
    const int32_t e = std::min<int32_t>(last_column, 132);
    if (first_column < 1 || first_column >= e) return;
    std::fill(line.begin(), line.begin() + (first_column - 1), ' ');
    std::fill(line.begin() + (first_column - 1), line.begin() + e, c);
    // The routine reports no status: a failing write is the unit layer's.
    (void)unitio::write_record(unit, std::string_view(line.data(), static_cast<size_t>(e)));
}

}  // namespace thermocore
