// Record I/O on numbered units: the engine's reads and writes of files and of
// standard output go through this layer. Every operation answers a status:
// 0 success, -1 end of input, a positive number for an I/O error.
//
// Units:
// - Unit 6 is bound to the process's standard output (descriptor 1, written
//   record by record with write(2), never closed). A file may be opened on
//   unit 6; closing it binds unit 6 to standard output again, and closing
//   unit 6 while it is standard output does nothing.
// - Opening a unit that is already connected first closes the old connection
//   (even for the same file; the new connection starts at the beginning). If
//   the new open then fails, the unit is left not connected.
// - Closing a unit that is not connected does nothing and answers 0.
// - File names lose their trailing blanks. A directory cannot be opened.
//   A file that exists but cannot be written is opened for reading only.
// - Formatted files: a record is a line. Every record written ends with
//   CR LF, on files and on standard output alike. On reading, the line ends
//   at LF, a CR before it is dropped, and a last line without LF counts.
//   Writing on a sequential unit after reading (or right after opening an
//   existing file) makes the written record the last one: the file is cut
//   there, as sequential files behave.
// - Unformatted sequential files: length-framed records (4-byte little-endian
//   signed length N, N bytes, N again; a negative length marks one piece of a
//   longer record, its magnitude being the piece's length).
// - Unformatted stream files: bytes without frames.
// Formatted and free-format transfers are declared in unitio/format.hpp.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace thermocore::unitio {

inline constexpr int STATUS_OK = 0;
inline constexpr int STATUS_END = -1;

// Positive error numbers.
inline constexpr int ERR_BAD_UNIT = 5001;         // negative unit number
inline constexpr int ERR_NOT_CONNECTED = 5002;    // nothing is open on the unit
inline constexpr int ERR_OPEN_FAILED = 5003;      // missing (Old), existing (New), not creatable, directory
inline constexpr int ERR_WRONG_ACCESS = 5004;     // formatted transfer on an unformatted unit or the reverse,
                                                  // reading standard output, writing a read-only file
inline constexpr int ERR_READ_FAILED = 5005;      // the system refused a read
inline constexpr int ERR_WRITE_FAILED = 5006;     // the system refused a write (disk full, ...)
inline constexpr int ERR_FORMAT = 5007;           // format text not valid
inline constexpr int ERR_ITEM_TYPE = 5008;        // item does not suit its edit descriptor
inline constexpr int ERR_BAD_FIELD = 5009;        // field or value cannot be read as the item's type
inline constexpr int ERR_RECORD_OVERFLOW = 5010;  // internal write longer than its buffer
inline constexpr int ERR_SHORT_RECORD = 5011;     // unformatted record shorter than the items read
inline constexpr int ERR_BAD_FRAME = 5012;        // record frame corrupt or cut off by the end of the file
inline constexpr int ERR_TOO_MANY_UNITS = 5013;   // more connections than the table holds

inline constexpr int STDOUT_UNIT = 6;

enum class FileStatus { Old, New, Unknown, Replace };
enum class Form { Formatted, Unformatted };
enum class Access { Sequential, Stream };

// Connects a file to a unit. Old: the file must exist; New: it must not;
// Unknown: opened when it exists, created otherwise; Replace: created anew.
int open_unit(int unit, std::string_view path, FileStatus status, Form form = Form::Formatted,
              Access access = Access::Sequential);
// Disconnects a unit and keeps its file (see above for unit 6).
int close_unit(int unit);
bool is_connected(int unit);

// Writes one formatted record (a line) to a unit.
int write_record(int unit, std::string_view text);
// Reads the next record of a formatted unit (line end removed). The view
// stays valid until the next operation on the unit.
int read_record(int unit, std::string_view& line);

// Unformatted transfers (items are defined in unitio/format.hpp): integers
// as 4-byte little-endian, reals as 8-byte little-endian IEEE, texts as
// their bytes. On a sequential unit one call is one framed record: a read
// takes its items from the start of the record and skips the rest (a record
// too short for them is ERR_SHORT_RECORD); a write makes one record. On a
// stream unit a read takes exactly the items' bytes (fewer left at the end of
// the file: STATUS_END) and a write appends them.
struct OutItem;
struct InItem;
template <class Item>
class ItemList;
int write_unformatted(int unit, ItemList<OutItem> items);
int read_unformatted(int unit, ItemList<InItem> items);
// Reads exactly bytes.size() bytes from an unformatted unit, frames or not
// (STATUS_END when the file ends before them).
int read_bytes(int unit, std::span<char> bytes);
// Bytes of a connected regular file after the position the program reads
// next; -1 when that is not known (not connected, not a regular file).
long long bytes_remaining(int unit);

}  // namespace thermocore::unitio
