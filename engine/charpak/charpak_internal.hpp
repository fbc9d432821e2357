// Small helpers shared by the sources of the character package.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string_view>

namespace thermocore::charpak_detail {

// Codes 33 to 254 are printable; everything else counts as a blank.
inline bool is_printable(char c) {
    const auto u = static_cast<unsigned char>(c);
    return u >= 33 && u <= 254;
}

inline int64_t field_length(std::string_view s) { return static_cast<int64_t>(s.size()); }
inline int64_t field_length(std::span<char> s) { return static_cast<int64_t>(s.size()); }

inline std::string_view view_of(std::span<const char> s) { return {s.data(), s.size()}; }
inline std::string_view view_of(std::span<char> s) { return {s.data(), s.size()}; }

inline void fill_blanks(std::span<char> s, int64_t from_position) {
    // Blanks from 1-based from_position to the end of the field.
    if (from_position < 1) from_position = 1;
    for (int64_t i = from_position; i <= field_length(s); ++i) s[static_cast<size_t>(i - 1)] = ' ';
}

// Copies source into target from 1-based position start on, cut at the end of
// the target; positions below 1 skip the leading source characters that
// would fall before the field. Overlapping fields are copied as if through a
// temporary.
inline void copy_into(std::span<char> target, int64_t start, std::string_view source) {
    int64_t skip = 0;
    if (start < 1) {
        skip = 1 - start;
        start = 1;
    }
    const int64_t room = field_length(target) - start + 1;
    const int64_t count = std::min<int64_t>(room, field_length(source) - skip);
    if (count <= 0) return;
    std::memmove(target.data() + (start - 1), source.data() + skip, static_cast<size_t>(count));
}

// 1-based position of the first occurrence of what in text, 0 when absent.
inline int32_t index_of(std::string_view text, std::string_view what) {
    const auto k = text.find(what);
    return k == std::string_view::npos ? 0 : static_cast<int32_t>(k + 1);
}

// Text comparison of two fields: the shorter is padded with blanks.
inline bool equal_padded(std::string_view a, std::string_view b) {
    const size_t n = std::max(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        const char ca = i < a.size() ? a[i] : ' ';
        const char cb = i < b.size() ? b[i] : ' ';
        if (ca != cb) return false;
    }
    return true;
}

// A character set read up to its printable length, but at least its first
// character (an empty field is the empty set).
inline std::string_view trimmed_set(std::string_view set) {
    size_t n = set.size();
    while (n > 0 && !is_printable(set[n - 1])) --n;
    return set.substr(0, std::max<size_t>(n, std::min<size_t>(set.size(), 1)));
}

}  // namespace thermocore::charpak_detail
