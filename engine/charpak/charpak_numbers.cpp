// Numbers as compact left-justified text on request: a request such as "F2",
// "-3", "E-4" or "I" names the style and the digit count.
#include "charpak.hpp"
#include "charpak_internal.hpp"
#include "charpak_io.hpp"

#include <array>
#include <cmath>

namespace thermocore {

using namespace charpak_detail;

namespace {

std::array<char, 12> number_format;  // the format text chosen for the value
std::array<char, 35> number_work;    // the number text of the text routines

bool contains(std::span<char> field, char c) {
    return view_of(field).find(c) != std::string_view::npos;
}

// The first two decimal digits of the request, in order, as a number;
// found is false when the request has none.
int32_t digit_count(std::span<char> request, bool& found) {
    int32_t value = 0;
    int digits = 0;
    for (char c : request) {
        if (!IS_DIGIT(c)) continue;
        value = value * 10 + (c - '0');
        if (++digits == 2) break;
    }
    found = digits > 0;
    return value;
}

// Puts the sign, and a zero before a leading point, in front of the text.
void add_sign_and_zero(double x, std::span<char> output) {
    if (output.empty()) return;
    if (output[0] == '.') {
        if (x < 0.0) {
            SHIFT_STRING(2, output);
            PUT_CHARS_AT(1, "-0", output);
        } else {
            SHIFT_STRING(1, output);
            PUT_CHARS_AT(1, "0", output);
        }
    } else if (x < 0.0) {
        SHIFT_STRING(1, output);
        PUT_CHARS_AT(1, "-", output);
    }
}

void copy_printable_part(int32_t position, std::string_view work, std::span<char> text) {
    copy_into(text, std::max<int32_t>(position, 1), work.substr(0, PRINTABLE_LENGTH(work)));
}

}  // namespace

void FORMAT_FIXED_NUMBER(double x, std::span<char> request, std::span<char> output) {
    const auto w = static_cast<int32_t>(output.size());
    int32_t count = 0;
    bool has_digits = false;
    if (PRINTABLE_LENGTH(view_of(request)) > 0) {
        TO_UPPER_CASE(request);
        count = digit_count(request, has_digits);
    }
    const int32_t e = FIND_DECIMAL_EXPONENT(x);
    int32_t d = has_digits ? std::min(count, w - e - 3) : 0;
    const bool significant = contains(request, '-');
    int32_t decimals = d;
    if (significant) {
        d = std::max(d, 1);
        decimals = std::max(d - e - 1, 0);
        if (e >= 0) ROUND_TO_DIGITS(x, d - e - 1, x);
    }

    std::array<char, 1> type{'F'};
    int32_t status = 0;
    BUILD_FORMAT_SPEC(type, w, decimals, number_format, status);
    const std::string_view format =
        status == 0 ? std::string_view(number_format.data(), number_format.size()) : "(F5.0)";
    (void)format_into(output, format, {std::fabs(x)});
    if (w >= 2) REMOVE_BLANKS(output);
    add_sign_and_zero(x, output);

    if (contains(request, 'I') || (!significant && d == 0)) {
        if (std::fabs(x) < 1.0) {
            fill_blanks(output, 1);
            if (!output.empty()) output[0] = '0';
        } else {
            BLANK_FROM_CHAR('.', output);  // decimals are cut off, not rounded
        }
    } else {
        const int32_t l = PRINTABLE_LENGTH(view_of(output));
        if (l >= 1 && output[static_cast<size_t>(l - 1)] == '.') output[static_cast<size_t>(l - 1)] = ' ';
    }
    if (w >= 2) REMOVE_BLANKS(output);
}

void FORMAT_SCIENTIFIC_NUMBER(double x, std::span<char> request, std::span<char> output) {
    const auto w = static_cast<int32_t>(output.size());
    int32_t d = 0;
    if (PRINTABLE_LENGTH(view_of(request)) > 0) {
        TO_UPPER_CASE(request);
        bool has_digits = false;
        const int32_t count = digit_count(request, has_digits);
        if (has_digits) d = std::min(count, w - 8);
    }
    // With "-" the digit count is significant digits: one digit before the
    // point. Otherwise the mantissa lies between 0.1 and 1.
    const bool significant = contains(request, '-');
    const int32_t decimals = significant ? std::max(d - 1, 0) : std::max(d, 1);
    (void)format_into(number_format, "(A,I3,A,I3,A)",
                      {std::string_view(significant ? "(1PE" : "(E"), w, std::string_view("."),
                       decimals, std::string_view(")")});
    REMOVE_BLANKS(number_format);
    (void)format_into(output, {number_format.data(), number_format.size()}, {std::fabs(x)});
    if (w >= 2) REMOVE_BLANKS(output);
    add_sign_and_zero(x, output);
    if (w >= 2) REMOVE_BLANKS(output);
    TO_UPPER_CASE(output);
}

void FORMAT_REAL_TEXT(int32_t position, double x, std::span<char> request, std::span<char> text) {
    fill_blanks(number_work, 1);
    TO_UPPER_CASE(request);
    if (!contains(request, 'I') && contains(request, 'E')) {
        FORMAT_SCIENTIFIC_NUMBER(x, request, number_work);
    } else {
        FORMAT_FIXED_NUMBER(x, request, number_work);
    }
    copy_printable_part(position, {number_work.data(), number_work.size()}, text);
}

void FORMAT_SINGLE_TEXT(int32_t position, float x, std::span<char> request, std::span<char> text) {
    FORMAT_REAL_TEXT(position, static_cast<double>(x), request, text);
}

void FORMAT_INTEGER_TEXT(int32_t position, int32_t x, std::span<char> request,
                         std::span<char> text) {
    TO_UPPER_CASE(request);
    // The request always gives integer text: its first "E" (or else its
    // first "F") reads as "I" for the duration of the call.
    const std::string_view r = view_of(request);
    size_t replaced_at = r.find('E');
    if (replaced_at == std::string_view::npos) replaced_at = r.find('F');
    char replaced = 'I';
    if (replaced_at != std::string_view::npos) {
        replaced = request[replaced_at];
        request[replaced_at] = 'I';
    }
    fill_blanks(number_work, 1);
    FORMAT_FIXED_NUMBER(static_cast<double>(x), request, number_work);
    if (const size_t i = view_of(request).find('I'); i != std::string_view::npos) {
        request[i] = replaced;
    }
    copy_printable_part(position, {number_work.data(), number_work.size()}, text);
}

void FORMAT_REAL_ALIGNED(int32_t column, double x, std::span<char> request, std::span<char> text) {
    static std::array<char, 35> aligned_work;
    fill_blanks(aligned_work, 1);
    FORMAT_REAL_TEXT(1, x, request, aligned_work);
    const int32_t l = PRINTABLE_LENGTH({aligned_work.data(), aligned_work.size()});
    if (l == 0) return;
    const int32_t k = index_of({aligned_work.data(), aligned_work.size()}, ".");
    int64_t start = k >= 1 ? static_cast<int64_t>(column) - k + 1 : static_cast<int64_t>(column) - l + 1;
    if (start < 1) start = 1;
    copy_into(text, start, {aligned_work.data(), static_cast<size_t>(l)});
}

}  // namespace thermocore
