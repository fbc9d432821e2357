// The character-handling package: routines on fixed-width text fields.
//
// A text field never changes its length: routines change its characters in
// place, text that grows loses characters at the end of the field and text
// that shrinks is filled with blanks. Codes 33 to 254 are printable; every
// other code is treated like a blank. Positions are 1-based. No routine ever
// writes outside the field it is given.
//
// Input fields are string views, fields a routine changes are spans; a single
// character argument is a char. The package is for use inside the library and
// keeps process-wide work fields, so calls must not overlap.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace thermocore {

// ---- Conventions and primitives -----------------------------------------
int32_t PRINTABLE_LENGTH(std::string_view text);
void COUNT_CHARS_IN_SET(std::string_view text, std::string_view set, int32_t& count);
void COUNT_SET_MATCHES(std::string_view text, std::string_view set, int32_t& count);
void FIND_FIRST_IN_SET(std::string_view set, std::string_view text, int32_t& position);
bool IS_DIGIT(char c);
bool IS_NONBLANK(char c);
bool IS_LETTER(char c);
bool IS_ALPHANUMERIC(char c);
void TO_UPPER_CASE(std::span<char> text);
void TO_LOWER_CASE(std::span<char> text);
void ANSWER_NO(std::span<char> text, int32_t& status);

// ---- Editing in place ----------------------------------------------------
void PUT_CHARS_AT(int32_t position, std::string_view source, std::span<char> target);
void SWAP_TWO_CHARS(int32_t first, int32_t second, std::span<char> text);
void FILL_WITH_CHAR(char c, std::span<char> text);
void FILL_RANGE_WITH_CHAR(int32_t first, int32_t last, char c, std::span<char> text);
void BLANK_FROM_CHAR(char c, std::span<char> text);
void DELETE_CHAR(char c, std::span<char> text, int32_t& new_length);
void REPLACE_CHAR_RUNS(char old_char, char new_char, std::span<char> text, int32_t& new_length);
void REPLACE_CHARS_IN_SET(std::string_view set, char c, std::span<char> text);
void COLLAPSE_BLANKS(std::span<char> text);
void REMOVE_BLANKS(std::span<char> text);
void REVERSE_STRING(std::span<char> text);

// ---- Shifting, insertion, replacement and placement ------------------------
void SHIFT_STRING(int32_t count, std::span<char> text);
void INSERT_STRING_AT(int32_t position, std::string_view insert, std::span<char> text);
// Positions first..last are replaced by source[1..n]. Arguments outside
// 1 <= first <= last + 1, last <= text length, 0 <= n <= source length leave
// the text unchanged.
void REPLACE_SUBSTRING(std::string_view source, int32_t n, std::span<char> text, int32_t first,
                       int32_t last);
void APPEND_AFTER_TRIM(std::string_view addition, std::span<char> text);
void APPEND_AFTER_GAP(std::string_view addition, std::span<char> text, int32_t gap);
void APPEND_AFTER_BLANK(std::string_view addition, std::span<char> text);
// mode > 0 right-aligned (last character in column - 1, or in the column when
// the text is cut), mode < 0 left-aligned, 0 centred.
void PLACE_TEXT_AT_COLUMN(int32_t column, int32_t mode, bool insert, std::string_view source,
                          std::span<char> target);
void WRITE_RULER_LINE(int32_t unit, int32_t first_column, int32_t last_column, char c);

// ---- Format texts and formatted value transfer ---------------------------
// Statuses are the unit layer's: 0 success, -1 end of input, > 0 an error.
void BUILD_FORMAT_SPEC(std::span<char> type, int32_t width, int32_t decimals,
                       std::span<char> format, int32_t& status);
void WRITE_VALUE_INTO_TEXT(double value, int32_t position, std::string_view format,
                           std::span<char> text, int32_t& status);
void WRITE_INTEGER_INTO_TEXT(int32_t value, int32_t position, std::string_view format,
                             std::span<char> text, int32_t& status);
void WRITE_VALUE_WITH_FORMAT(double value, int32_t position, std::string_view format,
                             std::span<char> text, int32_t& status);
void WRITE_INTEGER_WITH_FORMAT(int32_t value, int32_t position, std::string_view format,
                               std::span<char> text, int32_t& status);
void WRITE_SINGLE_WITH_FORMAT(float value, int32_t position, std::string_view format,
                              std::span<char> text, int32_t& status);
void READ_VALUE_WITH_FORMAT(std::string_view format, std::string_view text, double& value,
                            int32_t& status);
void READ_INTEGER_WITH_FORMAT(std::string_view format, std::string_view text, int32_t& value,
                              int32_t& status);
void READ_SINGLE_WITH_FORMAT(std::string_view format, std::string_view text, float& value,
                             int32_t& status);
void ROUND_TO_DIGITS(double x, int32_t n, double& y);
void ROUND_TO_DIGITS_SINGLE(float x, int32_t n, float& y);
int32_t FIND_DECIMAL_EXPONENT(double x);
int32_t FIND_DECIMAL_EXPONENT_SINGLE(float x);
int32_t FIND_DECIMAL_EXPONENT_INTEGER(int32_t x);

// ---- Tokens and reading values from text ---------------------------------
// Scanner status: 0 token and more text follows, -1 token that ends the text
// (position reset to 1), 1 no token.
void GET_NEXT_TOKEN(std::string_view delimiters, std::string_view text, int32_t& position,
                    std::span<char> token, int32_t& status);
// A delimiter argument equal to "\D" stands for the set " ,=()".
void READ_TOKEN_VALUE(int32_t& position, std::string_view text, std::string_view delimiters,
                      double& value, int32_t& status);
void READ_TOKEN_INTEGER(int32_t& position, std::string_view text, std::string_view delimiters,
                        int32_t& value, int32_t& status);
void READ_TOKEN_SINGLE(int32_t& position, std::string_view text, std::string_view delimiters,
                       float& value, int32_t& status);
// Status 0 value read, -1 no value but the line ends in "&", -2 no value.
void READ_LINE_VALUE(std::span<char> text, std::string_view delimiters, int32_t& position,
                     double& value, int32_t& status);
// Status 0 success, 1 key not found, 2 fewer fields than asked, 3 output full.
void GET_FIELDS_AFTER_KEY(int32_t count, std::string_view key, std::string_view delimiters,
                          std::string_view text, std::span<char> output, int32_t& status);
void REVERSE_WORDS(std::span<char> text);

// ---- Numbers as text on request ------------------------------------------
// The request ("F2", "E-3", "I", ...) is converted to upper case in place.
void FORMAT_FIXED_NUMBER(double x, std::span<char> request, std::span<char> output);
void FORMAT_SCIENTIFIC_NUMBER(double x, std::span<char> request, std::span<char> output);
void FORMAT_REAL_TEXT(int32_t position, double x, std::span<char> request, std::span<char> text);
void FORMAT_SINGLE_TEXT(int32_t position, float x, std::span<char> request, std::span<char> text);
void FORMAT_INTEGER_TEXT(int32_t position, int32_t x, std::span<char> request,
                         std::span<char> text);
void FORMAT_REAL_ALIGNED(int32_t column, double x, std::span<char> request, std::span<char> text);

// ---- Text-macro substitution ---------------------------------------------
inline constexpr int32_t MACRO_WORKSPACE_SIZE = 256;
void FIND_MACRO(std::string_view name, std::string_view window, std::span<char> name_workspace,
                std::span<char> window_workspace, bool match_case, bool trim, int32_t& first,
                int32_t& last, bool& found);
void SUBSTITUTE_TEXT_MACROS(std::string_view limit, bool match_case, bool trim,
                            std::string_view name, std::string_view value, std::span<char> text,
                            int32_t& length);

// ---- Date and time as text -----------------------------------------------
struct clock_reading {
    int32_t year, month, day, utc_offset_minutes, hour, minute, second, millisecond;
};
using clock_source = clock_reading (*)();
// The clock the date routines read; nullptr restores the local system clock.
// Tests install a fixed reading through it.
void set_clock_source(clock_source source);
clock_reading read_local_clock();

void FORMAT_DATE_TIME(std::span<char> text);     // 'YYYY/MM/DD hh:mm:ss'
void FORMAT_DATE_TIME_MS(std::span<char> text);  // 'YYYY/MM/DD hh:mm:ss.mmm'
void NO_OPERATION();

}  // namespace thermocore
