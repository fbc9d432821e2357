// Tokens separated by delimiter characters, values read from them, input
// lines with comments and continuation marks, fields after a key word.
#include "charpak.hpp"
#include "charpak_internal.hpp"
#include "charpak_io.hpp"

#include <array>

namespace thermocore {

using namespace charpak_detail;

// Cuts text into tokens at delimiter characters and builds number readers, line readers and field
// copying on that one scanner. GET_NEXT_TOKEN takes a position counted from 1 and moves it, so a
// caller passes the same variable back until the status is nonzero: 0 leaves it on the delimiter
// after the token, -1 marks the last token and sets it back to 1, and 1 means no token. read_token
// turns a token into a value through a format as wide as the token; the READ_TOKEN routines and
// READ_LINE_VALUE go through it.
void GET_NEXT_TOKEN(std::string_view delimiters, std::string_view text, int32_t& position,
                    std::span<char> token, int32_t& status) {
    const std::string_view set = trimmed_set(delimiters);
    auto is_delimiter = [set](char c) { return set.find(c) != std::string_view::npos; };
    const int64_t n = field_length(text);
    fill_blanks(token, 1);

    // An empty text holds no token (and no last character to look at).
    if (n == 0 || position > n) {
        status = 1;
        position = 1;
        return;
    }
    if (position == n) {
        // A last character that is a delimiter ends the scan with position left on it; otherwise
        // it is a token of one character.
        const char last = text[static_cast<size_t>(n - 1)];
        if (is_delimiter(last)) {
            status = 1;
            return;
        }
        copy_into(token, 1, text.substr(static_cast<size_t>(n - 1)));
        position = 1;
        status = -1;
        return;
    }
    if (position < 1) position = 1;

    // With text A,B and a comma as delimiter, a call at 1 returns A and position 2. The next call
    // skips the comma, returns B and runs past the end, so its status is -1.
    int64_t a = position;
    while (a <= n && is_delimiter(text[static_cast<size_t>(a - 1)])) ++a;
    // Just delimiters were left. The token receives the last character of the text, so callers
    // must go by the status, not by the token.
    if (a > n) {
        status = 1;
        position = 1;
        copy_into(token, 1, text.substr(static_cast<size_t>(n - 1)));
        return;
    }
    int64_t i = a;
    while (i <= n && !is_delimiter(text[static_cast<size_t>(i - 1)])) ++i;
    copy_into(token, 1, text.substr(static_cast<size_t>(a - 1), static_cast<size_t>(i - a)));
    if (i <= n) {
        position = static_cast<int32_t>(i);
        status = 0;
    } else {
        position = 1;
        status = -1;
    }
}

namespace {

// Static work areas that each read_token call overwrites, whatever its value type.
std::array<char, 50> token_work;
std::array<char, 15> token_format;

// Reads one value of the reader's type ('F' or 'I') from the next token.
template <class T>
void read_token(char type_letter, int32_t& position, std::string_view text,
                std::string_view delimiters, T& value, int32_t& status) {
    // The two characters \D select the default set: blank, comma, equals sign and parentheses.
    const std::string_view set = equal_padded(delimiters, "\\D") ? " ,=()" : delimiters;
    int32_t scanner = 0;
    GET_NEXT_TOKEN(set, text, position, token_work, scanner);
    // A positive status leaves value untouched. A status of -1 still brings a token, the last one,
    // and is then replaced by the status of the read.
    if (scanner > 0) {
        status = scanner;
        return;
    }
    REMOVE_BLANKS(token_work);
    const int32_t w = PRINTABLE_LENGTH({token_work.data(), token_work.size()});
    std::array<char, 1> type{type_letter};
    int32_t built = 0;
    BUILD_FORMAT_SPEC(type, w, 0, token_format, built);
    if (built > 0) {
        status = built;
        return;
    }
    status = read_from({token_work.data(), token_work.size()},
                       {token_format.data(), token_format.size()}, value);
}

}  // namespace

void READ_TOKEN_VALUE(int32_t& position, std::string_view text, std::string_view delimiters,
                      double& value, int32_t& status) {
    read_token('F', position, text, delimiters, value, status);
}

void READ_TOKEN_INTEGER(int32_t& position, std::string_view text, std::string_view delimiters,
                        int32_t& value, int32_t& status) {
    read_token('I', position, text, delimiters, value, status);
}

void READ_TOKEN_SINGLE(int32_t& position, std::string_view text, std::string_view delimiters,
                       float& value, int32_t& status) {
    read_token('F', position, text, delimiters, value, status);
}

void READ_LINE_VALUE(std::span<char> text, std::string_view delimiters, int32_t& position,
                     double& value, int32_t& status) {
    BLANK_FROM_CHAR('!', text);
    const int32_t l = PRINTABLE_LENGTH(view_of(text));
    // A blank line ends here, which also keeps the index l - 1 below from going under zero.
    if (l == 0) {
        status = -2;
        return;
    }
    int32_t read_status = 0;
    read_token('F', position, view_of(text), delimiters, value, read_status);
    if (read_status == 0) {
        status = 0;
    } else {
        // A line that ends in '&' continues on the next one.
        status = text[static_cast<size_t>(l - 1)] == '&' ? -1 : -2;
    }
}

void GET_FIELDS_AFTER_KEY(int32_t count, std::string_view key, std::string_view delimiters,
                          std::string_view text, std::span<char> output, int32_t& status) {
    const int32_t k = index_of(text, key);
    if (k < 1) {
        fill_blanks(output, 1);
        status = 1;
        return;
    }
    // Pass over the rest of a word the key only abbreviates; the delimiter
    // field counts in full here, trailing blanks included.
    const auto after = static_cast<size_t>(k - 1) + key.size();
    const auto found = text.find_first_of(delimiters, after);
    if (found == std::string_view::npos || count < 1) return;
    const int64_t d = static_cast<int64_t>(found) + 1;

    // m is the output column of the next field. For text KEY A,B with key KEY, scan starts at 5
    // and ends at 6 after A, so m becomes 3: A in column 1, delimiter in 2, B from 3.
    int32_t scan = static_cast<int32_t>(d + 1);
    int64_t previous = d;
    int64_t m = 1;
    const int64_t width = field_length(output);
    for (int32_t field = 1;; ++field) {
        const auto rest = output.subspan(static_cast<size_t>(std::min(m - 1, width)));
        int32_t scanner = 0;
        GET_NEXT_TOKEN(delimiters, text, scan, rest, scanner);
        if (scanner == 1) {
            status = 2;
            return;
        }
        // Tested before scan is used, because the last token sets scan back to 1 and would spoil
        // the width added to m.
        if (field == count) {
            status = 0;
            return;
        }
        m += scan - previous;
        previous = scan;
        if (scanner == -1) {
            status = 2;
            return;
        }
        if (m >= width) {
            status = 3;
            return;
        }
        output[static_cast<size_t>(m - 2)] = delimiters[0];
    }
}

void REVERSE_WORDS(std::span<char> text) {
    static constexpr std::string_view word_delimiters = "\":;,. !?''";
    static std::array<char, 80> word;
    static std::array<char, 80> reversed;
    int32_t position = 1;
    for (;;) {
        int32_t scanner = 0;
        GET_NEXT_TOKEN(word_delimiters, view_of(text), position, word, scanner);
        if (scanner > 0) return;
        reversed = word;
        REVERSE_STRING(reversed);
        const auto length = static_cast<size_t>(PRINTABLE_LENGTH({word.data(), word.size()}));
        // The search needs the original spelling, which is why word is kept beside reversed. The
        // replacement has the same length, so position stays valid for the next token.
        const int32_t at = index_of(view_of(text), {word.data(), length});
        if (at >= 1) copy_into(text, at, {reversed.data(), length});
        if (scanner != 0) return;
    }
}

}  // namespace thermocore
