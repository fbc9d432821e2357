// Printable length, character sets, character classes and case.
#include "charpak.hpp"
#include "charpak_internal.hpp"

namespace thermocore {

using namespace charpak_detail;

// Answers questions about fixed-width text one byte at a time: where its printable part ends, how
// many of its characters fall in a set, and which class or case a character has. PRINTABLE_LENGTH
// walks back from field_length to the last character is_printable accepts, and the counting
// routines scan up to that place through counted_length. Positions count from 1, and 0 means none.
int32_t PRINTABLE_LENGTH(std::string_view text) {
    int64_t i = field_length(text);
    while (i >= 1 && !is_printable(text[static_cast<size_t>(i - 1)])) --i;
    return static_cast<int32_t>(i);
}

namespace {

// Positions 1..max(printable length, 1) of the text; an empty text has none.
int64_t counted_length(std::string_view text) {
    if (text.empty()) return 0;
    return std::max<int64_t>(PRINTABLE_LENGTH(text), 1);
}

}  // namespace

void COUNT_CHARS_IN_SET(std::string_view text, std::string_view set, int32_t& count) {
    count = 0;
    const int64_t n = counted_length(text);
    for (int64_t i = 0; i < n; ++i) {
        if (set.find(text[static_cast<size_t>(i)]) != std::string_view::npos) ++count;
    }
}

// Counts matching pairs, so a repeated set member counts again: text A with set AA gives 2, where
// COUNT_CHARS_IN_SET gives 1.
void COUNT_SET_MATCHES(std::string_view text, std::string_view set, int32_t& count) {
    count = 0;
    const int64_t n = counted_length(text);
    for (int64_t i = 0; i < n; ++i) {
        for (char member : set) {
            if (member == text[static_cast<size_t>(i)]) ++count;
        }
    }
}

void FIND_FIRST_IN_SET(std::string_view set, std::string_view text, int32_t& position) {
    const auto k = text.find_first_of(trimmed_set(set));
    position = k == std::string_view::npos ? 0 : static_cast<int32_t>(k + 1);
}

bool IS_DIGIT(char c) { return c >= '0' && c <= '9'; }

// The unsigned view makes bytes from 128 up nonblank; as negative chars they would fail the test.
bool IS_NONBLANK(char c) { return static_cast<unsigned char>(c) >= 33; }

bool IS_LETTER(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IS_ALPHANUMERIC(char c) { return IS_LETTER(c) || IS_DIGIT(c); }

void TO_UPPER_CASE(std::span<char> text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

void TO_LOWER_CASE(std::span<char> text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
}

void ANSWER_NO(std::span<char> text, int32_t& status) {
    if (!text.empty()) text[0] = 'N';
    status = 0;
}

}  // namespace thermocore
