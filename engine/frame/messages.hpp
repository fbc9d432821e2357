// The message catalogue and error reporting.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace thermocore {

// Builds message NUMBER in the current language into MESSAGE_LINES 1..3
// (TEXT's first used_length characters between its two halves, int_value
// where the message takes an integer), writes it to the ERROR unit when that
// is at least 1, and sets err = NUMBER.
void REPORT_MESSAGE(int32_t number, std::string_view text, int32_t used_length, int32_t int_value,
                    int32_t& err);

// Writes value into LINE_BUFFER at column (mode 1 then shifts the buffer one
// column to the right).
void PUT_INT_FIELD(int32_t mode, int32_t column, int32_t value);

// Number of languages of the catalogue: 1 English, 2 German, 3 French,
// 4 Swedish, 5 Finnish.
inline constexpr int MESSAGE_LANGUAGE_COUNT = 5;

// One message of the catalogue: lines[k][0] and lines[k][1] are its two lines
// in language k+1, both null for a language the message does not have.
struct CatalogueMessage {
    int32_t number;
    const char* lines[MESSAGE_LANGUAGE_COUNT][2];

    bool english_only() const { return lines[1][0] == nullptr; }
};

// The whole catalogue, in increasing message number.
std::span<const CatalogueMessage> message_catalogue();

// The catalogue entry of a message number, or null when there is none.
const CatalogueMessage* find_catalogue_message(int32_t number);

// Characters that PUT_INT_FIELD uses for value (9 for every value that does
// not fit in 8).
int32_t int_field_width(int32_t value);

}  // namespace thermocore
