// Record I/O on numbered units: the engine's reads and writes of files and of
// standard output go through this layer. Every operation answers a status:
// 0 success, -1 end of input, a positive number for an I/O error.
#pragma once

#include <cstdint>
#include <string_view>

namespace thermocore::unitio {

inline constexpr int STATUS_OK = 0;
inline constexpr int STATUS_END = -1;

enum class FileStatus { Old, New, Unknown, Replace };
enum class Form { Formatted, Unformatted };
enum class Access { Sequential, Stream };

// Connects a file to a unit. Unit 6 is standard output from the start.
int open_unit(int unit, std::string_view path, FileStatus status, Form form = Form::Formatted,
              Access access = Access::Sequential);
// Disconnects a unit and keeps its file.
int close_unit(int unit);
bool is_connected(int unit);

// Writes one formatted record (a line) to a unit.
int write_record(int unit, std::string_view text);

}  // namespace thermocore::unitio
