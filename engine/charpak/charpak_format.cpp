// Format texts built at run time, one value written into or read from a text
// field with them, rounding to decimal places and the decimal exponent.
#include "charpak.hpp"
#include "charpak_internal.hpp"
#include "charpak_io.hpp"

#include <array>
#include <cmath>

namespace thermocore {

using namespace charpak_detail;

namespace {

// Turns numbers into text and back through format texts, some supplied by the caller and some
// assembled here. The write functions narrow the field with target_from and pass the unit layer's
// status on. FIND_DECIMAL_EXPONENT combines the parts: it writes the number in exponent form, has
// BUILD_FORMAT_SPEC make an integer format for the exponent's width, and reads the digits back
// with it. The three work fields are static, so every call that uses one overwrites what the
// previous call left there.
std::array<char, 25> spec_work;      // assembly of a format text
std::array<char, 8> exponent_work;   // |x| in exponent form
std::array<char, 5> exponent_format; // '(Iw)' for the exponent digits

// The part of the field from position on; empty when the position lies
// outside the field, so a write never reaches before or past it.
std::span<char> target_from(std::span<char> text, int32_t position) {
    if (position < 1 || position > field_length(text)) return {};
    return text.subspan(static_cast<size_t>(position - 1));
}

// Just the first three characters decide; whatever follows them is ignored.
bool is_list_directed(std::string_view format) { return format.substr(0, 3) == "(*)"; }

}  // namespace

// Builds the text in spec_work with fixed-width numbers, then squeezes out the blanks: type "f",
// width 10 and decimals 3 give "(F10.3)". The caller's type field is changed as well: it is put in
// upper case, or set to 'F' when blank, so it must be writable.
void BUILD_FORMAT_SPEC(std::span<char> type, int32_t width, int32_t decimals,
                       std::span<char> format, int32_t& status) {
    int32_t t = PRINTABLE_LENGTH(view_of(type));
    if (t == 0) {
        fill_blanks(type, 1);
        if (!type.empty()) {
            type[0] = 'F';
            t = 1;
        }
    } else {
        TO_UPPER_CASE(type);
    }
    // A type field of length zero has no room for the default letter, so the literal stands in for
    // it.
    const std::string_view letters = t > 0 ? std::string_view(type.data(), static_cast<size_t>(t))
                                           : std::string_view("F");
    int32_t st = 0;
    // An 'I' anywhere in the type selects the form without a point, and decimals is ignored: "I"
    // and 3 give "(I3)".
    if (letters.find('I') != std::string_view::npos) {
        st = format_into(spec_work, "(A,A,I5,A)", {std::string_view("("), letters, width,
                                                   std::string_view(")")});
    } else {
        st = format_into(spec_work, "(A,A,I5,A,I5,A)",
                         {std::string_view("("), letters, width, std::string_view("."), decimals,
                          std::string_view(")")});
    }
    if (st != 0) {
        status = st;
        return;
    }
    REMOVE_BLANKS(spec_work);
    const int32_t r = PRINTABLE_LENGTH({spec_work.data(), spec_work.size()});
    // The size is tested before copying, so a format field that is too short keeps its old content
    // and the caller gets status 2.
    if (r > field_length(format)) {
        status = 2;
        return;
    }
    copy_into(format, 1, {spec_work.data(), static_cast<size_t>(r)});
    fill_blanks(format, r + 1);
    status = 0;
}

// Characters before position are kept, but the record covers the rest of the field, so old text
// behind the number is blanked. A position outside the field gives the unit layer an empty target.
void WRITE_VALUE_INTO_TEXT(double value, int32_t position, std::string_view format,
                           std::span<char> text, int32_t& status) {
    const auto target = target_from(text, position);
    status = is_list_directed(format) ? list_directed_into(target, {value})
                                      : format_into(target, format, {value});
}

void WRITE_INTEGER_INTO_TEXT(int32_t value, int32_t position, std::string_view format,
                             std::span<char> text, int32_t& status) {
    const auto target = target_from(text, position);
    status = is_list_directed(format) ? list_directed_into(target, {value})
                                      : format_into(target, format, {value});
}

// Unlike WRITE_VALUE_INTO_TEXT, this does not look for "(*)"; the format goes to the unit layer as
// it is.
void WRITE_VALUE_WITH_FORMAT(double value, int32_t position, std::string_view format,
                             std::span<char> text, int32_t& status) {
    status = format_into(target_from(text, position), format, {value});
}

void WRITE_INTEGER_WITH_FORMAT(int32_t value, int32_t position, std::string_view format,
                               std::span<char> text, int32_t& status) {
    status = format_into(target_from(text, position), format, {value});
}

void WRITE_SINGLE_WITH_FORMAT(float value, int32_t position, std::string_view format,
                              std::span<char> text, int32_t& status) {
    status = format_into(target_from(text, position), format, {value});
}

void READ_VALUE_WITH_FORMAT(std::string_view format, std::string_view text, double& value,
                            int32_t& status) {
    status = read_from(text, format, value);
}

void READ_INTEGER_WITH_FORMAT(std::string_view format, std::string_view text, int32_t& value,
                              int32_t& status) {
    status = read_from(text, format, value);
}

void READ_SINGLE_WITH_FORMAT(std::string_view format, std::string_view text, float& value,
                             int32_t& status) {
    status = read_from(text, format, value);
}

// Scales, rounds and scales back: 3.14159 with n = 2 goes through 314.159 and 314 to 3.14. A
// negative n rounds left of the point, so 1234 with n = -2 gives 1200. As x is passed by value,
// the caller may use one variable for both x and y.
void ROUND_TO_DIGITS(double x, int32_t n, double& y) {
    const double f = std::pow(10.0, n);
    const double v = x * f;
    // std::round takes halves away from zero; values of 2^52 and more are
    // already integral and stay as they are.
    y = std::copysign(std::round(std::fabs(v)), v) / f;
}

// The scaling is done in double, so float precision is applied once, at the end.
void ROUND_TO_DIGITS_SINGLE(float x, int32_t n, float& y) {
    double r = 0.0;
    ROUND_TO_DIGITS(static_cast<double>(x), n, r);
    y = static_cast<float>(r);
}

// The exponent belongs to the value as rounded to two significant digits: 9.96 is written as
// 1.0E+01 and gives 1, not 0. Failures are reported on the standard output and return 0, which is
// also the exponent of 1.0, so the result alone does not reveal them.
int32_t FIND_DECIMAL_EXPONENT(double x) {
    (void)format_into(exponent_work, "(1P,E8.1)", {std::fabs(x)});
    const std::string_view work(exponent_work.data(), exponent_work.size());
    // Three-digit exponents are written without the letter: ' 1.0+100'.
    int64_t start = 0;
    if (const auto k = work.find_first_of("DEde"); k != std::string_view::npos) {
        // k counts from 0 and start from 1, so adding 2 lands just after the letter. In " 1.2E+04"
        // k is 4 and start is 6, the plus sign.
        start = static_cast<int64_t>(k) + 2;
    } else if (const auto s = work.find_first_of("+-"); s != std::string_view::npos) {
        // The number was written without its own sign, so the first sign found belongs to the
        // exponent, and start keeps it as part of the digits.
        start = static_cast<int64_t>(s) + 1;
    } else {
        write_standard_output("(TR1,A,TR1,G12.6)",
                              {std::string_view("<VIdoV> WARNING: Unable to compute exponent for "), x});
        return 0;
    }
    const int64_t l = PRINTABLE_LENGTH(work);
    std::array<char, 1> type{'I'};
    int32_t status = 0;
    // The width covers the sign and digits: start 6 and length 8 give "(I3)", and a three-digit
    // exponent gives "(I4)". Both fit the five characters of exponent_format.
    BUILD_FORMAT_SPEC(type, static_cast<int32_t>(l - start + 1), 0, exponent_format, status);
    if (status != 0) {
        write_standard_output("(TR1,A,TR1,I6)", {std::string_view("<VIdoV> ERROR CODE: "), status});
        write_standard_output("(TR1,A,TR1,G12.6)",
                              {std::string_view("WARNING: Cannot create format specifier for "), x});
        return 0;
    }
    int32_t exponent = 0;
    // The test keeps substr from being asked for a negative count, which would turn into a huge
    // unsigned one.
    const std::string_view digits =
        start <= l ? work.substr(static_cast<size_t>(start - 1), static_cast<size_t>(l - start + 1))
                   : std::string_view();
    status = read_from(digits, {exponent_format.data(), exponent_format.size()}, exponent);
    if (status != 0) {
        write_standard_output("(TR1,A,TR1,I6)", {std::string_view("<VIdoV> ERROR CODE: "), status});
        return 0;
    }
    return exponent;
}

int32_t FIND_DECIMAL_EXPONENT_SINGLE(float x) { return FIND_DECIMAL_EXPONENT(static_cast<double>(x)); }

// Converting to double is exact for each int32_t and comes before the absolute value is taken, so
// the lowest integer does not overflow.
int32_t FIND_DECIMAL_EXPONENT_INTEGER(int32_t x) {
    return FIND_DECIMAL_EXPONENT(static_cast<double>(x));
}

}  // namespace thermocore
