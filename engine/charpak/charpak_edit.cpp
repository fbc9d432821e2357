// Changing single characters of a text field in place. Removed characters
// close up to the left and blanks fill the freed end.
#include "charpak.hpp"
#include "charpak_internal.hpp"

namespace thermocore {

using namespace charpak_detail;

// Overwrites, swaps, fills, merges or removes characters where they stand, so the field keeps its
// size. The deleting and blank-removing functions hand a test to close_up, which packs the kept
// characters in one pass, while REPLACE_CHAR_RUNS does its own packing because it also writes a
// new character. Positions count from 1 and are clamped or checked before they become indexes. No
// state is kept between calls.
void PUT_CHARS_AT(int32_t position, std::string_view source, std::span<char> target) {
    if (source.empty() || target.empty()) return;
    copy_into(target, std::max<int32_t>(position, 1), source);
}

void SWAP_TWO_CHARS(int32_t first, int32_t second, std::span<char> text) {
    const int64_t n = field_length(text);
    if (n < 2 || first < 1 || second < 1 || first > n || second > n) return;
    std::swap(text[static_cast<size_t>(first - 1)], text[static_cast<size_t>(second - 1)]);
}

void FILL_WITH_CHAR(char c, std::span<char> text) { std::fill(text.begin(), text.end(), c); }

void FILL_RANGE_WITH_CHAR(int32_t first, int32_t last, char c, std::span<char> text) {
    // Limits outside the field are pulled in: 0 to 3 fills positions 1 to 3. With first above last
    // nothing changes.
    const int64_t from = std::max<int64_t>(first, 1);
    const int64_t to = std::min<int64_t>(last, field_length(text));
    for (int64_t i = from; i <= to; ++i) text[static_cast<size_t>(i - 1)] = c;
}

// The found character is blanked too: "12.75" with '.' becomes "12" and three blanks. Without a
// match the text stays as it is.
void BLANK_FROM_CHAR(char c, std::span<char> text) {
    const int32_t k = index_of(view_of(text), std::string_view(&c, 1));
    if (k >= 1) fill_blanks(text, k);
}

namespace {

// Keeps the characters that keep(c) accepts, in order, closed up to the
// left; blanks fill the freed end. Returns the number kept.
template <class Keep>
int64_t close_up(std::span<char> text, Keep keep) {
    int64_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // next never passes i, so this write cannot destroy a character that is still to be read.
        if (keep(c)) text[static_cast<size_t>(next++)] = c;
    }
    fill_blanks(text, next + 1);
    return next;
}

}  // namespace

void DELETE_CHAR(char c, std::span<char> text, int32_t& new_length) {
    close_up(text, [c](char x) { return x != c; });
    // The count from close_up includes kept blanks at the end, so the length is measured afresh.
    new_length = PRINTABLE_LENGTH(view_of(text));
}

// Each run of old_char becomes one new_char: "a,,b" with ',' and ';' gives "a;b" and a blank.
void REPLACE_CHAR_RUNS(char old_char, char new_char, std::span<char> text, int32_t& new_length) {
    bool replace = true;
    size_t next = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != old_char) {
            text[next++] = c;
            replace = true;
        } else if (replace) {
            text[next++] = new_char;
            replace = false;
        }
    }
    fill_blanks(text, static_cast<int64_t>(next) + 1);
    new_length = PRINTABLE_LENGTH(view_of(text));
}

void REPLACE_CHARS_IN_SET(std::string_view set, char c, std::span<char> text) {
    for (char& x : text) {
        if (set.find(x) != std::string_view::npos) x = c;
    }
}

void COLLAPSE_BLANKS(std::span<char> text) {
    if (text.size() < 2) return;
    bool last_printable = false;
    close_up(text, [&last_printable](char x) {
        if (is_printable(x)) {
            last_printable = true;
            return true;
        }
        // The first blank after a printable character stays and the rest of its run goes. The flag
        // starts false, so leading blanks vanish: "  a   b" becomes "a b". This relies on close_up
        // testing characters once each, from left to right.
        const bool keep = last_printable;
        last_printable = false;
        return keep;
    });
}

void REMOVE_BLANKS(std::span<char> text) {
    if (text.size() < 2) return;
    close_up(text, [](char x) { return is_printable(x); });
}

// Trailing blanks stay in place, but leading ones are reversed with the text: " ab  " becomes "ba
// ".
void REVERSE_STRING(std::span<char> text) {
    const int32_t n = PRINTABLE_LENGTH(view_of(text));
    if (n < 2) return;
    std::reverse(text.begin(), text.begin() + n);
}

}  // namespace thermocore
