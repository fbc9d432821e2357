// Reads of a thermochemical data-file in its three variants.
#include "datafile/record_reader.hpp"

#include <charconv>
#include <cstring>
#include <vector>

#include "engine_state.hpp"
#include "unitio/format.hpp"
#include "unitio/unitio.hpp"

namespace thermocore {

namespace {

// The record in hand of the binary variant. Kept between loads so that a
// load allocates only while records grow beyond what an earlier load saw.
std::vector<char> g_record;

// Each byte passes through unsigned char, since a plain char above 0x7F could sign-extend over the
// higher bytes. The shifts give the same value on any host: FE FF FF FF reads as -2.
int32_t le_i32(const char* p) {
    uint32_t v = static_cast<uint32_t>(static_cast<unsigned char>(p[0])) |
                 static_cast<uint32_t>(static_cast<unsigned char>(p[1])) << 8 |
                 static_cast<uint32_t>(static_cast<unsigned char>(p[2])) << 16 |
                 static_cast<uint32_t>(static_cast<unsigned char>(p[3])) << 24;
    return static_cast<int32_t>(v);
}

// One length-framed record (all its pieces) from a stream unit into g_record.
int read_framed_record(int32_t unit) {
    // There is one buffer for all reads, so a new binary read replaces the record of the one
    // before it; two of them cannot be in use at once.
    g_record.clear();
    bool first = true;
    for (;;) {
        char m[4];
        int st = unitio::read_bytes(unit, std::span<char>(m, 4));
        // End of input before the first piece is the ordinary end of the file. After a piece that
        // announced a successor it means a broken record.
        if (st == unitio::STATUS_END && !first) return unitio::ERR_BAD_FRAME;
        if (st != 0) return st;
        const int32_t lead = le_i32(m);
        if (lead == INT32_MIN) return unitio::ERR_BAD_FRAME;
        const std::size_t len = static_cast<std::size_t>(lead < 0 ? -static_cast<int64_t>(lead) : lead);
        // A frame longer than the rest of the file (with its trailing
        // length) is corrupt: found before any room is made for it.
        const long long left = unitio::bytes_remaining(unit);
        // The 4 is the trailing length: with len 16 and 18 bytes left, 20 > 18 fails. A negative
        // answer from bytes_remaining skips the test.
        if (left >= 0 && static_cast<long long>(len) + 4 > left) return unitio::ERR_BAD_FRAME;
        const std::size_t at = g_record.size();
        g_record.resize(at + len);
        if (len > 0) {
            st = unitio::read_bytes(unit, std::span<char>(g_record.data() + at, len));
            if (st != 0) return st == unitio::STATUS_END ? unitio::ERR_BAD_FRAME : st;
        }
        st = unitio::read_bytes(unit, std::span<char>(m, 4));
        if (st != 0) return st == unitio::STATUS_END ? unitio::ERR_BAD_FRAME : st;
        const int32_t trail = le_i32(m);
        // Only the magnitudes have to agree; a piece led by -8 may close with 8 or -8.
        if (trail == INT32_MIN || static_cast<std::size_t>(trail < 0 ? -static_cast<int64_t>(trail) : trail) != len)
            return unitio::ERR_BAD_FRAME;
        // A negative leading length says that another piece follows. Pieces led by -8 and then 4
        // are joined in g_record as one record of 12 bytes.
        if (lead >= 0) return 0;
        first = false;
    }
}

inline bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// A free-format integer: optional sign and digits only.
bool parse_int(std::string_view t, int32_t& v) {
    // from_chars takes a minus sign but no plus, so the plus is removed first.
    if (!t.empty() && t[0] == '+') t.remove_prefix(1);
    if (t.empty()) return false;
    int64_t x = 0;
    auto r = std::from_chars(t.data(), t.data() + t.size(), x);
    // The whole text must be used up: "12.0" stops at the point and is refused. v is written only
    // on success, so a refused value leaves the caller's variable alone.
    if (r.ec != std::errc() || r.ptr != t.data() + t.size()) return false;
    if (x < INT32_MIN || x > INT32_MAX) return false;
    v = static_cast<int32_t>(x);
    return true;
}

// A free-format real: [sign] digits [. digits] [exponent], the exponent
// introduced by E, D or Q (any case) or by its sign alone.
bool parse_real(std::string_view t, double& v) {
    char buf[80];
    std::size_t n = 0;
    std::size_t i = 0;
    // The rewritten text is at most one character longer than t, when an E is put before a bare
    // exponent sign. This limit therefore keeps every write inside buf.
    if (t.size() >= sizeof(buf) - 2) return false;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        if (t[i] == '-') buf[n++] = '-';
        ++i;
    }
    bool digits = false;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') { buf[n++] = t[i++]; digits = true; }
    if (i < t.size() && t[i] == '.') {
        buf[n++] = t[i++];
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') { buf[n++] = t[i++]; digits = true; }
    }
    // "5." and ".5" both pass, while a sign or a point alone does not.
    if (!digits) return false;
    if (i < t.size()) {
        char c = t[i];
        // The exponent is rewritten to the one form from_chars knows, with a plus dropped:
        // "1.5D+03" becomes "1.5E03" and "1.5-3" becomes "1.5E-3".
        if (c == 'E' || c == 'e' || c == 'D' || c == 'd' || c == 'Q' || c == 'q') {
            ++i;
        } else if (c != '+' && c != '-') {
            return false;
        }
        buf[n++] = 'E';
        if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
            if (t[i] == '-') buf[n++] = '-';
            ++i;
        }
        bool exp_digits = false;
        while (i < t.size() && t[i] >= '0' && t[i] <= '9') { buf[n++] = t[i++]; exp_digits = true; }
        if (!exp_digits || i != t.size()) return false;
    }
    auto r = std::from_chars(buf, buf + n, v);
    return r.ec == std::errc() && r.ptr == buf + n;
}

// Copies a piece of a text line into a field: tabs and other control
// characters read as blanks.
void copy_line_text(char* dst, std::string_view text) {
    // dst needs room for all of text. Callers cut the line to the field width and fill the field
    // with blanks beforehand, so a short line leaves blanks behind it.
    std::memcpy(dst, text.data(), text.size());
    for (std::size_t i = 0; i < text.size(); ++i)
        if (static_cast<unsigned char>(dst[i]) < 32) dst[i] = ' ';
}

// The binary copy being made, and the items of the read in hand.
std::string* g_copy_sink = nullptr;
// Items wait here because the length in front of a record is known only once its last item has
// been taken.
std::string g_copy_items;
std::size_t g_copy_last = 0;  // where the last record of the sink starts

// Least significant byte first, the order le_i32 reads: 258 in 4 bytes becomes 02 01 00 00.
void put_le(std::string& out, uint64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out += static_cast<char>((v >> (8 * k)) & 0xFF);
}

void copy_int(int32_t v) {
    if (g_copy_sink) put_le(g_copy_items, static_cast<uint32_t>(v), 4);
}

void copy_real(double v) {
    if (!g_copy_sink) return;
    uint64_t u = 0;
    std::memcpy(&u, &v, 8);
    put_le(g_copy_items, u, 8);
}

void copy_text(const char* p, int n) {
    if (g_copy_sink && n > 0) g_copy_items.append(p, static_cast<std::size_t>(n));
}

// Frames the items in hand as one record of the sink.
void copy_end_record() {
    if (!g_copy_sink) return;
    // Noted before anything is appended, so that binary_copy_replace_last can cut the sink back to
    // the start of this record.
    g_copy_last = g_copy_sink->size();
    const auto n = static_cast<uint32_t>(g_copy_items.size());
    put_le(*g_copy_sink, n, 4);
    *g_copy_sink += g_copy_items;
    put_le(*g_copy_sink, n, 4);
    g_copy_items.clear();
}

}  // namespace

// The sink is held by pointer and must outlive the reads that fill it; nullptr stops the copying.
// Items left from an earlier sink are dropped.
void set_binary_copy_sink(std::string* sink) {
    g_copy_sink = sink;
    g_copy_items.clear();
    g_copy_last = 0;
}

bool binary_copy_active() { return g_copy_sink != nullptr && DATAFILE_KIND == 0; }

void binary_copy_break() {
    if (binary_copy_active()) copy_end_record();
}

void binary_copy_record(std::string_view bytes) {
    if (!binary_copy_active()) return;
    // This overwrites the items in hand, so a call in the middle of a copying read would lose what
    // that read had gathered.
    g_copy_items.assign(bytes);
    copy_end_record();
}

void binary_copy_replace_last(std::string_view bytes) {
    if (!binary_copy_active()) return;
    // The new record starts where the old one did, so g_copy_last stays the same and the record
    // can be replaced again.
    g_copy_sink->resize(g_copy_last);
    binary_copy_record(bytes);
}

// The binary variant loads its whole record here, and a failure shows in status() before any item
// is taken. The text variant reads no line until the first item is asked for.
DataFileRead::DataFileRead(int32_t unit) : unit_(unit), kind_(DATAFILE_KIND) {
    if (kind_ == 1) {
        status_ = read_framed_record(unit_);
        pos_ = 0;
    }
    copying_ = kind_ == 0 && g_copy_sink != nullptr;
    if (copying_) g_copy_items.clear();
}

// The copied record is framed only when the object goes out of scope, also after a failed read. A
// read must therefore end before the next one is constructed, because the constructor clears the
// gathered items.
DataFileRead::~DataFileRead() {
    if (copying_) copy_end_record();
}

// Null means that an item was skipped and keeps its value. End means "/" or a failure, and only a
// failure sets status_.
DataFileRead::Token DataFileRead::next_token(std::string_view& tok) {
    if (status_ != 0 || ended_) return Token::End;
    // Pending repeats are served before the line is looked at. repeat_value_ is a view into the
    // current line, and no further line is read while copies remain.
    if (repeat_left_ > 0) {
        --repeat_left_;
        tok = repeat_value_;
        return repeat_null_ ? Token::Null : Token::Value;
    }
    for (;;) {
        if (!started_) {
            status_ = unitio::read_record(unit_, line_);
            if (status_ != 0) return Token::End;
            started_ = true;
        }
        std::size_t i = 0;
        while (i < line_.size() && is_blank(line_[i])) ++i;
        line_.remove_prefix(i);
        // after_value_ survives the change of line, so a comma opening the next line still belongs
        // to the value before it.
        if (line_.empty()) {
            // The end of a line separates values like a blank.
            status_ = unitio::read_record(unit_, line_);
            if (status_ != 0) return Token::End;
            continue;
        }
        const char c = line_[0];
        if (c == ',') {
            line_.remove_prefix(1);
            // A comma right after a value only separates. Any other comma stands for a skipped
            // item: "1,,3" gives 1, Null and 3, and a line opening with a comma starts with Null.
            if (!after_value_) {
                tok = std::string_view();
                return Token::Null;
            }
            after_value_ = false;
            continue;
        }
        if (c == '/') {
            // status_ stays 0, so the remaining items keep their values and the read still counts
            // as good.
            ended_ = true;
            return Token::End;
        }
        std::size_t n = 0;
        if (c == '\'' || c == '"') {
            // Quoted text: up to the closing quote (a doubled quote stays in
            // the value as two characters; names never hold quotes).
            n = 1;
            // Blanks, commas and slashes within the quotes belong to the value. Without a closing
            // quote it runs to the end of the line.
            while (n < line_.size()) {
                if (line_[n] == c) {
                    if (n + 1 < line_.size() && line_[n + 1] == c) { n += 2; continue; }
                    ++n;
                    break;
                }
                ++n;
            }
        } else {
            while (n < line_.size() && !is_blank(line_[n]) && line_[n] != ',' && line_[n] != '/') ++n;
        }
        tok = line_.substr(0, n);
        line_.remove_prefix(n);
        after_value_ = true;
        // r*v and r*: repeat counts.
        const std::size_t star = tok.find('*');
        // "3*0.5" hands out 0.5 now and leaves two copies; "2*" skips two items. A count below 1
        // or not an integer fails, so bare text with a star in it must be quoted.
        if (star != std::string_view::npos && c != '\'' && c != '"') {
            int32_t r = 0;
            if (!parse_int(tok.substr(0, star), r) || r < 1) {
                status_ = unitio::ERR_BAD_FIELD;
                return Token::End;
            }
            repeat_value_ = tok.substr(star + 1);
            repeat_null_ = repeat_value_.empty();
            repeat_left_ = r - 1;
            tok = repeat_value_;
            return repeat_null_ ? Token::Null : Token::Value;
        }
        return Token::Value;
    }
}

bool DataFileRead::take_bytes(void* dst, int n) {
    if (status_ != 0) return false;
    if (n <= 0) return true;
    if (kind_ == 1) {
        // A record may be longer than its items need, and the surplus is ignored. One that is too
        // short fails without moving the cursor.
        if (pos_ + static_cast<std::size_t>(n) > g_record.size()) {
            status_ = unitio::ERR_SHORT_RECORD;
            return false;
        }
        std::memcpy(dst, g_record.data() + pos_, static_cast<std::size_t>(n));
        pos_ += static_cast<std::size_t>(n);
        return true;
    }
    status_ = unitio::read_bytes(unit_, std::span<char>(static_cast<char*>(dst), static_cast<std::size_t>(n)));
    return status_ == 0;
}

DataFileRead& DataFileRead::operator>>(int32_t& v) {
    if (kind_ != 0) {
        char b[4];
        if (take_bytes(b, 4)) v = le_i32(b);
        return *this;
    }
    std::string_view tok;
    const Token t = next_token(tok);
    // v changes only for a Value, so callers set a default first: a count preset to 0 stays 0 when
    // the line holds just "/".
    if (t == Token::Value && !parse_int(tok, v)) status_ = unitio::ERR_BAD_FIELD;
    // A skipped item is copied with the value it kept, since the binary record has no way to leave
    // an item out.
    if (copying_ && status_ == 0) copy_int(v);
    return *this;
}

DataFileRead& DataFileRead::operator>>(double& v) {
    if (kind_ != 0) {
        char b[8];
        if (take_bytes(b, 8)) {
            uint64_t u = 0;
            for (int k = 7; k >= 0; --k) u = (u << 8) | static_cast<unsigned char>(b[k]);
            std::memcpy(&v, &u, 8);
        }
        return *this;
    }
    std::string_view tok;
    const Token t = next_token(tok);
    if (t == Token::Value && !parse_real(tok, v)) status_ = unitio::ERR_BAD_FIELD;
    if (copying_ && status_ == 0) copy_real(v);
    return *this;
}

DataFileRead& DataFileRead::ints(int32_t* p, int n, int stride) {
    // stride counts elements, not bytes. After a "/" the loop still runs to n, which gives the
    // binary copy its full number of items.
    for (int k = 0; k < n && status_ == 0; ++k) *this >> p[static_cast<std::ptrdiff_t>(k) * stride];
    return *this;
}

DataFileRead& DataFileRead::reals(double* p, int n, int stride) {
    for (int k = 0; k < n && status_ == 0; ++k) *this >> p[static_cast<std::ptrdiff_t>(k) * stride];
    return *this;
}

DataFileRead& DataFileRead::text(char* p, int n) {
    if (n <= 0) return *this;
    if (kind_ != 0) {
        take_bytes(p, n);
        return *this;
    }
    std::string_view tok;
    if (next_token(tok) == Token::Value) {
        // Both quotes must be there to be removed: 'Fe' becomes Fe, but an unclosed 'Fe keeps its
        // opening quote.
        if (tok.size() >= 2 && (tok[0] == '\'' || tok[0] == '"') && tok.back() == tok[0])
            tok = tok.substr(1, tok.size() - 2);
        copy_to_field(p, n, tok);
    }
    if (copying_ && status_ == 0) copy_text(p, n);
    return *this;
}

int read_fixed_text(int32_t unit, char* dst, int width, int binary_width) {
    std::memset(dst, ' ', static_cast<std::size_t>(width));
    if (DATAFILE_KIND == 0) {
        std::string_view line;
        const int st = unitio::read_record(unit, line);
        if (st != 0) return st;
        copy_line_text(dst, line.substr(0, static_cast<std::size_t>(width)));
        // The copy holds as many bytes as the binary branch below asks for, the smaller of the two
        // widths.
        binary_copy_record(std::string_view(dst, static_cast<std::size_t>(binary_width < width ? binary_width : width)));
        return 0;
    }
    DataFileRead rd(unit);
    const int n = binary_width < width ? binary_width : width;
    rd.text(dst, n);
    return rd.status();
}

int read_name_line(int32_t unit, char* name, int w, bool with_values, double& v1, double& v2) {
    std::memset(name, ' ', static_cast<std::size_t>(w));
    if (DATAFILE_KIND != 0) {
        DataFileRead rd(unit);
        rd.text(name, w);
        if (with_values) rd >> v1 >> v2;
        return rd.status();
    }
    std::string_view line;
    const int st = unitio::read_record(unit, line);
    if (st != 0) return st;
    copy_line_text(name, line.substr(0, static_cast<std::size_t>(w)));
    if (with_values) {
        static const unitio::Format f12_6("(F12.6)");
        auto field = [&](std::size_t at) {
            double v = 0.0;
            // substr throws when it starts beyond the end of the line, so a missing column is
            // settled here as 0. With w = 24 the values start at offsets 24 and 36.
            if (at < line.size()) {
                std::string_view f = line.substr(at, 12);
                if (unitio::read_internal(f, f12_6, {&v}) != 0) v = 0.0;
            }
            return v;
        };
        v1 = field(static_cast<std::size_t>(w));
        v2 = field(static_cast<std::size_t>(w) + 12);
    }
    if (binary_copy_active()) {
        // The copy is made from the final values, zeros for unreadable fields included: w bytes,
        // then 16 more when there are values.
        std::string items(name, static_cast<std::size_t>(w));
        if (with_values) {
            uint64_t u = 0;
            std::memcpy(&u, &v1, 8);
            put_le(items, u, 8);
            std::memcpy(&u, &v2, 8);
            put_le(items, u, 8);
        }
        binary_copy_record(items);
    }
    return 0;
}

int read_name_fields(int32_t unit, char* dst, int n, int width, int stride) {
    // All fields are blanked first, so those a short line does not reach stay blank. stride is the
    // distance in bytes between field starts.
    for (int k = 0; k < n; ++k) std::memset(dst + static_cast<std::ptrdiff_t>(k) * stride, ' ', static_cast<std::size_t>(width));
    if (DATAFILE_KIND != 0) {
        DataFileRead rd(unit);
        for (int k = 0; k < n && rd.ok(); ++k) rd.text(dst + static_cast<std::ptrdiff_t>(k) * stride, width);
        return rd.status();
    }
    // n = 7 takes three lines with 3, 3 and 1 fields. n = 0 reads no line here, though the binary
    // branch still takes one record.
    for (int k = 0; k < n; k += 3) {
        std::string_view line;
        const int st = unitio::read_record(unit, line);
        if (st != 0) return st;
        for (int j = 0; j < 3 && k + j < n; ++j) {
            const std::size_t at = static_cast<std::size_t>(j) * width;
            if (at >= line.size()) break;
            std::string_view f = line.substr(at, static_cast<std::size_t>(width));
            copy_line_text(dst + static_cast<std::ptrdiff_t>(k + j) * stride, f);
        }
    }
    // However many lines were read, they become one record, as the binary branch takes all names
    // from a single read.
    if (binary_copy_active()) {
        std::string items;
        for (int k = 0; k < n; ++k) items.append(dst + static_cast<std::ptrdiff_t>(k) * stride, static_cast<std::size_t>(width));
        binary_copy_record(items);
    }
    return 0;
}

}  // namespace thermocore
