// The current local date and time as text.
#include "charpak.hpp"
#include "charpak_internal.hpp"
#include "charpak_io.hpp"

#include <array>
#include <ctime>
#include <sys/time.h>

namespace thermocore {

using namespace charpak_detail;

namespace {

// Reads a clock, either an installed one or the system's, and lays its reading out as fixed-width
// text. Both public formatters go through write_date_time, which uses work fields shared by all
// calls, so calls must not overlap.
clock_source current_clock = nullptr;

// The last clock values read.
clock_reading last_reading{};
// The layout is built here and then copied into the caller's field, cut at
// its end when the field is shorter than the layout.
std::array<char, 23> date_work;

void write_date_time(std::span<char> text, bool with_milliseconds) {
    last_reading = current_clock != nullptr ? current_clock() : read_local_clock();
    const clock_reading& r = last_reading;
    // A clock that reports year 0 is shown as 2000.
    const int32_t year = r.year == 0 ? 2000 : r.year;
    const std::string_view slash = "/", blank = " ", colon = ":", point = ".";
    // The widths match the formats: 4 + 5 * 3 = 19 characters, and 4 more for the point and
    // milliseconds. A changed format needs a changed width.
    std::span<char> work(date_work.data(), with_milliseconds ? 23 : 19);
    if (with_milliseconds) {
        (void)format_into(work, "(I4.4,5(A1,I2.2),A1,I3.3)",
                          {year, slash, r.month, slash, r.day, blank, r.hour, colon, r.minute,
                           colon, r.second, point, r.millisecond});
    } else {
        (void)format_into(work, "(I4.4,5(A1,I2.2))",
                          {year, slash, r.month, slash, r.day, blank, r.hour, colon, r.minute,
                           colon, r.second});
    }
    copy_into(text, 1, view_of(work));
    // Clears whatever the caller's field held behind the copied text.
    fill_blanks(text, field_length(work) + 1);
}

}  // namespace

void set_clock_source(clock_source source) { current_clock = source; }

// Seconds and milliseconds come from one reading, so they belong together. Microseconds are cut,
// not rounded: 999999 gives 999, never 1000. The offset turns from seconds to minutes, 7200 to
// 120.
clock_reading read_local_clock() {
    timeval now{};
    gettimeofday(&now, nullptr);
    std::tm local{};
    const time_t seconds = now.tv_sec;
    localtime_r(&seconds, &local);
    return clock_reading{local.tm_year + 1900,
                         local.tm_mon + 1,
                         local.tm_mday,
                         static_cast<int32_t>(local.tm_gmtoff / 60),
                         local.tm_hour,
                         local.tm_min,
                         local.tm_sec,
                         static_cast<int32_t>(now.tv_usec / 1000)};
}

void FORMAT_DATE_TIME(std::span<char> text) { write_date_time(text, false); }

void FORMAT_DATE_TIME_MS(std::span<char> text) { write_date_time(text, true); }

void NO_OPERATION() {}

}  // namespace thermocore
