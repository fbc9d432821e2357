// Reads of a thermochemical data-file, shared by every record reader.
//
// One DataFileRead is one read of the file: in the text variant a free-format
// read that starts on a new line and continues over as many lines as its
// values need (blanks or commas separate values, "/" ends the read leaving
// the remaining items as they are, r*v repeats v, r* skips r items, the rest
// of the last line is ignored); in the binary variant one length-framed
// record whose items are taken from its start; in the transparent body the
// items' bytes as they follow one another. Items are taken one at a time, so
// a read may hold a count followed by that many values.
//
// The first failure (end of input, an unreadable value, a record too short)
// is kept in status(); every later item of the same read is then skipped.
//
// The variant comes from DATAFILE_KIND: 0 text, 1 binary, 2 transparent body.
// The binary variant is read from a unit open for unformatted stream access
// (TQOPNB opens it so): the frames are taken apart here, which lets a read
// take a count and then as many values from one record.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace thermocore {

class DataFileRead {
public:
    explicit DataFileRead(int32_t unit);
    ~DataFileRead();
    DataFileRead(const DataFileRead&) = delete;
    DataFileRead& operator=(const DataFileRead&) = delete;

    DataFileRead& operator>>(int32_t& v);
    DataFileRead& operator>>(double& v);
    // n values into p[0..n-1] (p[k*stride] for a strided section).
    DataFileRead& ints(int32_t* p, int n, int stride = 1);
    DataFileRead& reals(double* p, int n, int stride = 1);
    // A text item of n characters: n bytes in the binary variants, the next
    // value (bare or quoted) in the text variant; blank-padded or cut to n.
    DataFileRead& text(char* p, int n);

    int status() const { return status_; }
    bool ok() const { return status_ == 0; }

private:
    enum class Token { Value, Null, End };
    Token next_token(std::string_view& tok);  // text: next value; End at "/" or failure
    bool take_bytes(void* dst, int n);        // binary and transparent body

    int32_t unit_;
    int kind_;
    int status_ = 0;
    bool ended_ = false;      // text: "/" seen
    bool started_ = false;    // text: first line read
    bool after_value_ = false;  // text: a value was read since the last comma
    std::string_view line_;   // text: rest of the current line
    int repeat_left_ = 0;     // text: copies of repeat_value_ still to hand out
    std::string_view repeat_value_;
    bool repeat_null_ = false;
    std::size_t pos_ = 0;     // binary: cursor in the record
    bool copying_ = false;    // text: a binary copy is being made
};

// One line of the data-file read as fixed columns (title, names, model line):
// text variant: the next line, padded with blanks or cut to width characters;
// binary and transparent variants: binary_width bytes (one record in the
// binary variant), padded to width with blanks. Answers the read status.
int read_fixed_text(int32_t unit, char* dst, int width, int binary_width);

// A constituent name line: the name field of w characters and, when
// with_values, two reals in fields of 12 columns with 6 decimals. In the text
// variant only end of input fails: a field that cannot be read counts as 0
// and the reading goes on. The binary variant reads one record of w bytes and,
// with_values, two doubles.
int read_name_line(int32_t unit, char* name, int w, bool with_values, double& v1, double& v2);

// Element names: n fields of width characters into dst (stride apart), three
// fields to a line in the text variant, one record of n*width bytes in the
// binary variant.
int read_name_fields(int32_t unit, char* dst, int n, int width, int stride);

// Binary copies of a text data-file, for the tests and the fuzz seeds: while
// a sink is set, every read of the text variant also appends the items it
// took to the sink as the binary variant holds them (one length-framed
// record per read). Where the binary variant frames items differently from
// the text read, the reader says so: binary_copy_break() ends the record in
// hand before the next item, binary_copy_record() adds a record of its own,
// and binary_copy_replace_last() puts other bytes in place of the last one.
void set_binary_copy_sink(std::string* sink);
bool binary_copy_active();
void binary_copy_break();
void binary_copy_record(std::string_view bytes);
void binary_copy_replace_last(std::string_view bytes);

// True when a count read from the data-file lies within lo..hi. Every count
// and index taken from a data-file goes through this before it is used.
inline bool count_in_range(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

}  // namespace thermocore
