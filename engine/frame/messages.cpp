// Error reporting: turns a message number, an optional text and an optional
// integer into the error code, three message lines in the current language,
// and a block of output on the ERROR unit.

#include "messages.hpp"

#include <cstring>

#include "engine_state.hpp"
#include "unitio/unitio.hpp"

namespace thermocore {

namespace {

constexpr int LINE_WIDTH = 77;
constexpr int BUFFER_WIDTH = 156;

// A number the catalogue does not hold is reported in English with the
// number itself as the inserted integer.
const CatalogueMessage UNKNOWN_MESSAGE = {
    0, {{"Unknown message number (=", " ) has been reported"}}};

// Position of the last non-blank character, at least 1.
int trimmed_length(std::string_view s) {
    int n = static_cast<int>(s.size());
    while (n > 0 && s[static_cast<std::size_t>(n) - 1] == ' ') --n;
    return n > 0 ? n : 1;
}

// Messages that show their integer even when it is 0.
bool always_shows_integer(int32_t number) {
    return number == 105 || number == 106 || (number >= 401 && number <= 499) ||
           number == 1003 || (number >= 1020 && number <= 1024);
}

struct RoutineLineText {
    const char* before;
    const char* after;
};

const RoutineLineText ROUTINE_LINE[MESSAGE_LANGUAGE_COUNT] = {
    {"The error appeared after a call of \"", "\""},
    {"Der Fehler ist nach einem Aufruf von \"", "\" aufgetreten"},
    {"L'erreur est apparue apres un appel de la sous-routine \"", "\""},
    {"Felet upptraedde efter det att \"", "\" anropats"},
    {"Virhe tapahtui seuraavan aliohjelmakutsun jalkeen \"", "\""},
};

const char* const HEADER[MESSAGE_LANGUAGE_COUNT] = {
    " Error number", " Fehler Nummer", " Erreur numero", " Fel nummer", " Virhe numero"};

// Appends s to a fixed buffer of capacity cap at position pos (0-based),
// dropping what does not fit.
void append(char* buf, int cap, int& pos, std::string_view s) {
    for (char c : s) {
        if (pos >= cap) return;
        buf[pos++] = c;
    }
}

// The last line of a message: which routine was running, in language L.
void build_routine_line(int language, FChar<LINE_WIDTH>& line) {
    // The name is cut after its last non-blank among the characters 4 to 6.
    int name_length = 4;
    if (CURRENT_ROUTINE.at(6) != ' ' && CURRENT_ROUTINE.at(6) != '\0')
        name_length = 6;
    else if (CURRENT_ROUTINE.at(5) != ' ' && CURRENT_ROUTINE.at(5) != '\0')
        name_length = 5;
    char name[6];
    for (int i = 0; i < name_length; ++i) {
        const char c = CURRENT_ROUTINE.at(i + 1);
        name[i] = c == '\0' ? ' ' : c;  // a name never set is shown as blanks
    }
    char text[LINE_WIDTH];
    int pos = 0;
    const RoutineLineText& t = ROUTINE_LINE[language - 1];
    append(text, LINE_WIDTH, pos, t.before);
    append(text, LINE_WIDTH, pos, std::string_view(name, static_cast<std::size_t>(name_length)));
    append(text, LINE_WIDTH, pos, t.after);
    line.assign(std::string_view(text, static_cast<std::size_t>(pos)));
}

// Writes the message block to the ERROR unit: header with the number in four
// columns, each message line after a blank, and a record of two blanks.
void write_message_block(int unit, int language, int32_t number, int line_count) {
    char record[1 + LINE_WIDTH];
    int pos = 0;
    append(record, sizeof record, pos, HEADER[language - 1]);
    append(record, sizeof record, pos, ":");
    char digits[4];
    if (number > 9999 || number < -999) {
        std::memset(digits, '*', 4);
    } else {
        std::memset(digits, ' ', 4);
        const bool negative = number < 0;
        int32_t v = negative ? -number : number;
        int i = 3;
        do {
            digits[i--] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0);
        if (negative) digits[i] = '-';
    }
    append(record, sizeof record, pos, std::string_view(digits, 4));
    unitio::write_record(unit, std::string_view(record, static_cast<std::size_t>(pos)));

    for (int k = 1; k <= line_count; ++k) {
        record[0] = ' ';
        std::memcpy(record + 1, MESSAGE_LINES(k).c, LINE_WIDTH);
        unitio::write_record(unit, std::string_view(record, sizeof record));
    }
    unitio::write_record(unit, "  ");
}

}  // namespace

int32_t int_field_width(int32_t value) {
    if (value >= 0) {
        int32_t limit = 10;
        for (int32_t w = 1; w <= 8; ++w, limit *= 10)
            if (value < limit) return w;
        return 9;
    }
    // A negative value needs one column more than its digits.
    int32_t limit = -10;
    for (int32_t w = 2; w <= 8; ++w, limit *= 10)
        if (value > limit) return w;
    return 9;
}

void PUT_INT_FIELD(int32_t mode, int32_t column, int32_t value) {
    char* buf = LINE_BUFFER.c;  // column c is buf[c - 1]
    const int32_t w = int_field_width(value);
    const int64_t first = column;

    // Make room: columns column+1 onwards move w-1 to the right, what passes
    // column 156 is lost. Columns outside the buffer are never touched.
    if (w > 1) {
        for (int64_t to = BUFFER_WIDTH; to >= first + w; --to) {
            const int64_t from = to - (w - 1);
            if (from >= 1) buf[to - 1] = buf[from - 1];
        }
    }

    // The value right-justified in columns column..column+w-1; nine asterisks
    // when it needs more than nine characters.
    char field[9];
    const bool fits = value > -100000000 && value < 1000000000;
    if (!fits) {
        std::memset(field, '*', 9);
    } else {
        int64_t v = value < 0 ? -static_cast<int64_t>(value) : value;
        int i = w - 1;
        do {
            field[i--] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v > 0 && i >= 0);
        if (value < 0) field[0] = '-';
    }
    for (int32_t i = 0; i < w; ++i) {
        const int64_t c = first + i;
        if (c >= 1 && c <= BUFFER_WIDTH) buf[c - 1] = field[i];
    }

    if (mode == 1) {
        std::memmove(buf + 1, buf, BUFFER_WIDTH - 1);
        buf[0] = ' ';
    }
}

void REPORT_MESSAGE(int32_t number, std::string_view text, int32_t used_length, int32_t int_value,
                    int32_t& err) {
    err = number;
    const int32_t saved_language = MESSAGE_LANGUAGE;

    const CatalogueMessage* message = find_catalogue_message(number);
    bool show_integer = int_value != 0 || always_shows_integer(number);
    if (message == nullptr) {
        message = &UNKNOWN_MESSAGE;
        text = " ";
        used_length = 1;
        int_value = number;
        show_integer = true;
    }

    // The raw pairs: language k in lines 2k-1 and 2k.
    for (int k = 1; k <= MESSAGE_LANGUAGE_COUNT; ++k) {
        if (message->lines[k - 1][0] == nullptr) continue;
        MESSAGE_LINES(2 * k - 1).assign(message->lines[k - 1][0]);
        MESSAGE_LINES(2 * k).assign(message->lines[k - 1][1]);
    }

    // Messages above 999, and any message the catalogue has in English only,
    // are reported in English; so is a language number outside 1..5.
    if (number > 999 || message->english_only()) MESSAGE_LANGUAGE = 1;
    int language = MESSAGE_LANGUAGE;
    if (language < 1 || language > MESSAGE_LANGUAGE_COUNT) language = 1;

    if (language != 1) {
        const FChar<LINE_WIDTH> first = MESSAGE_LINES(2 * language - 1);
        const FChar<LINE_WIDTH> second = MESSAGE_LINES(2 * language);
        MESSAGE_LINES(1) = first;
        MESSAGE_LINES(2) = second;
    }
    const std::string_view line1 = MESSAGE_LINES(1).view();
    const std::string_view line2 = MESSAGE_LINES(2).view();
    const int g = trimmed_length(line1);
    const int j = trimmed_length(line2);

    // The whole message on one line: first half, the caller's text, second half.
    int used = used_length < 0 ? 0 : used_length;
    if (static_cast<std::size_t>(used) > text.size()) used = static_cast<int>(text.size());
    char* buf = LINE_BUFFER.c;
    int pos = 0;
    append(buf, BUFFER_WIDTH, pos, line1.substr(0, static_cast<std::size_t>(g)));
    append(buf, BUFFER_WIDTH, pos, text.substr(0, static_cast<std::size_t>(used)));
    append(buf, BUFFER_WIDTH, pos, line2.substr(0, static_cast<std::size_t>(j)));
    std::memset(buf + pos, ' ', static_cast<std::size_t>(BUFFER_WIDTH - pos));

    int length = g + used + j;
    if (show_integer) {
        PUT_INT_FIELD(0, g + 2, int_value);
        length += int_field_width(int_value) - 1;
    }

    const std::string_view whole = LINE_BUFFER.view();
    int routine_line;
    if (length <= LINE_WIDTH) {
        MESSAGE_LINES(1) = whole.substr(0, LINE_WIDTH);
        MESSAGE_LINES(3).blank();
        routine_line = 2;
    } else {
        // Split at the last blank at or before column 78; without one, cut
        // hard after column 77 and go on from column 78.
        int p = 0;
        for (int c = LINE_WIDTH + 1; c >= 1; --c) {
            if (whole[static_cast<std::size_t>(c) - 1] == ' ') {
                p = c;
                break;
            }
        }
        if (p > 0) {
            MESSAGE_LINES(1) = whole.substr(0, static_cast<std::size_t>(p) - 1);
            MESSAGE_LINES(2) = whole.substr(static_cast<std::size_t>(p), LINE_WIDTH);
        } else {
            MESSAGE_LINES(1) = whole.substr(0, LINE_WIDTH);
            MESSAGE_LINES(2) = whole.substr(LINE_WIDTH, LINE_WIDTH);
        }
        routine_line = 3;
    }
    build_routine_line(language, MESSAGE_LINES(routine_line));

    // The language is restored before any output, so that a failing write
    // cannot leave it changed.
    MESSAGE_LANGUAGE = saved_language;
    if (ERROR_UNIT >= 1) write_message_block(ERROR_UNIT, language, number, routine_line);
}

}  // namespace thermocore
