// The unit table: connections of numbered units to files and to standard
// output, buffered record reading and writing, length-framed records.
#include "unitio.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "format.hpp"
#include "unit_internal.hpp"

namespace thermocore::unitio {
namespace {

// Maps unit numbers to open descriptors and moves records between callers and files through one
// buffer per direction. An operation looks its unit up, checks the form, then calls prepare_read
// or prepare_write, which move the descriptor to the program's position when the direction
// changes; only after that may bytes pass through read_some, append or the line scanner. The
// table, the standard output entry and the buffers in each entry are state shared by all calls.
// Writers flush before they return, and close_unit flushes once more before it frees the slot.
constexpr std::size_t READ_CHUNK = 64 * 1024;
constexpr std::size_t FLUSH_AT = 64 * 1024;
// Standard output has its own entry, so it takes none of these slots.
constexpr int MAX_CONNECTIONS = 64;

enum class LastOp { None, Read, Write };

// For a file, wbuf holds bytes only while last is Write, and rbuf holds unread bytes only while
// last is Read. The prepare functions keep this rule by emptying the other side when the direction
// changes.
struct Unit {
    int number = -1;  // -1: free slot
    int fd = -1;
    Form form = Form::Formatted;
    Access access = Access::Sequential;
    bool readable = false;
    bool writable = false;
    bool is_stdout = false;
    // Buffers survive a close so that a reused slot does not allocate again.
    std::vector<char> rbuf;
    // Unread bytes are rbuf[rpos, rlen); equal values mean the buffer is used up and the next read
    // must refill it.
    std::size_t rpos = 0, rlen = 0;
    // Counts bytes still waiting in wbuf and leaves out bytes read ahead into rbuf, so it usually
    // differs from the descriptor's own offset.
    off_t pos = 0;  // file offset of the next byte the program reads or writes
    LastOp last = LastOp::None;
    std::string wbuf;
    // Backs the view that read_record hands out, so the next read on the unit overwrites that
    // text.
    std::string line;
    std::vector<char> record;
};

std::array<Unit, MAX_CONNECTIONS> g_units;
// Not readable, so a read on it ends in ERR_WRONG_ACCESS in prepare_read. Its last stays None,
// because prepare_write returns before any seek or cut.
Unit g_stdout = [] {
    Unit u;
    u.number = STDOUT_UNIT;
    u.fd = 1;
    u.writable = true;
    u.is_stdout = true;
    return u;
}();

// The table is searched before the fallback, so a file opened on unit 6 hides standard output
// until it is closed. Free slots carry number -1, so a negative argument can match one; callers
// must reject negatives or check fd.
Unit* find_unit(int unit) {
    for (Unit& u : g_units)
        if (u.number == unit) return &u;
    if (unit == STDOUT_UNIT) return &g_stdout;
    return nullptr;
}

int write_all(int fd, const char* p, std::size_t n) {
    while (n > 0) {
        // write may take only part of the bytes, so the loop goes on from where it stopped; a call
        // interrupted by a signal is simply repeated.
        ssize_t k = ::write(fd, p, n);
        if (k < 0) {
            if (errno == EINTR) continue;
            return ERR_WRITE_FAILED;
        }
        p += k;
        n -= static_cast<std::size_t>(k);
    }
    return STATUS_OK;
}

int flush(Unit& u) {
    if (u.wbuf.empty()) return STATUS_OK;
    int st = write_all(u.fd, u.wbuf.data(), u.wbuf.size());
    // Emptied after a failure too, so a later flush does not send the same bytes again.
    u.wbuf.clear();
    return st;
}

// Readies the unit for writing at its program position. A sequential file
// ends with the records written after reading (or after opening).
int prepare_write(Unit& u) {
    if (!u.writable) return ERR_WRONG_ACCESS;
    // Consecutive writes skip the seek and the cut below; those are needed only on the first write
    // after opening or reading.
    if (u.is_stdout || u.last == LastOp::Write) return STATUS_OK;
    u.rpos = u.rlen = 0;
    // The descriptor stands after the bytes read ahead. With a 100-byte file and one 10-byte line
    // read, it is at 100 while pos is 10, so the write has to go back to 10.
    if (::lseek(u.fd, u.pos, SEEK_SET) < 0) return ERR_WRITE_FAILED;
    // In that example a sequential file is cut to 10 bytes before the new record goes in. A stream
    // file keeps the bytes after pos, and they are overwritten only as far as the new data
    // reaches.
    if (u.access == Access::Sequential) {
        struct stat sb;
        if (::fstat(u.fd, &sb) == 0 && S_ISREG(sb.st_mode) && sb.st_size > u.pos &&
            ::ftruncate(u.fd, u.pos) != 0)
            return ERR_WRITE_FAILED;
    }
    u.last = LastOp::Write;
    return STATUS_OK;
}

int append(Unit& u, const char* p, std::size_t n) {
    u.wbuf.append(p, n);
    // Advances when the bytes are buffered, not when they reach the system.
    u.pos += static_cast<off_t>(n);
    return u.wbuf.size() >= FLUSH_AT ? flush(u) : STATUS_OK;
}

int prepare_read(Unit& u) {
    if (!u.readable) return ERR_WRONG_ACCESS;
    if (u.last == LastOp::Read) return STATUS_OK;
    // Pending output must reach the file before the seek, or the read would miss it and the bytes
    // would later land at the wrong offset.
    if (int st = flush(u)) return st;
    if (::lseek(u.fd, u.pos, SEEK_SET) < 0) return ERR_READ_FAILED;
    u.rpos = u.rlen = 0;
    // Allocated on the first read of a slot and kept for later connections.
    if (u.rbuf.size() < READ_CHUNK) u.rbuf.resize(READ_CHUNK);
    u.last = LastOp::Read;
    return STATUS_OK;
}

// Refills the read buffer: 1 when bytes came, 0 at end of file, -1 on error.
int refill(Unit& u) {
    // Overwrites the whole buffer, so it may be called only when rpos equals rlen. End of file
    // leaves both at 0, and a later call asks the system again.
    for (;;) {
        ssize_t k = ::read(u.fd, u.rbuf.data(), u.rbuf.size());
        if (k < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        u.rpos = 0;
        u.rlen = static_cast<std::size_t>(k);
        return k > 0 ? 1 : 0;
    }
}

// Reads up to n bytes; answers the count read (short at end of file) or -1.
long read_some(Unit& u, char* dst, std::size_t n) {
    std::size_t got = 0;
    while (got < n) {
        if (u.rpos == u.rlen) {
            int r = refill(u);
            if (r < 0) return -1;
            if (r == 0) break;
        }
        std::size_t k = std::min(n - got, u.rlen - u.rpos);
        std::memcpy(dst + got, u.rbuf.data() + u.rpos, k);
        u.rpos += k;
        got += k;
    }
    // Moves by the bytes handed out, not by those fetched into rbuf.
    u.pos += static_cast<off_t>(got);
    return static_cast<long>(got);
}

// Bytes left in a regular file after the program position, or -1 when unknown.
long long bytes_left(const Unit& u) {
    // The size is asked for at each call, so growth of the file since opening counts.
    struct stat sb;
    if (::fstat(u.fd, &sb) != 0 || !S_ISREG(sb.st_mode)) return -1;
    return static_cast<long long>(sb.st_size) - static_cast<long long>(u.pos);
}

// Builds the value from single bytes, whatever the byte order of the host: 2C 01 00 00 gives 300.
// The unsigned char cast keeps bytes above 7F from spreading their sign bit.
int32_t get_i32(const char* p) {
    uint32_t v = 0;
    for (int k = 3; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(p[k]);
    return static_cast<int32_t>(v);
}
uint64_t get_u64(const char* p) {
    uint64_t v = 0;
    for (int k = 7; k >= 0; --k) v = (v << 8) | static_cast<unsigned char>(p[k]);
    return v;
}
void put_le(std::string& out, uint64_t v, int bytes) {
    for (int k = 0; k < bytes; ++k) out.push_back(static_cast<char>((v >> (8 * k)) & 0xFF));
}

// Reads one framed record, all its pieces, into u.record.
int read_frame(Unit& u) {
    u.record.clear();
    char m[4];
    bool first = true;
    for (;;) {
        long k = read_some(u, m, 4);
        if (k < 0) return ERR_READ_FAILED;
        // Only a file that ends exactly where a record would start is a normal end. One to three
        // bytes here, or an end after a piece that announced another, is a bad frame.
        if (k == 0 && first) return STATUS_END;
        if (k < 4) return ERR_BAD_FRAME;
        int32_t lead = get_i32(m);
        // INT32_MIN has no positive counterpart in 32 bits, so it is refused before the negation
        // below.
        if (lead == INT32_MIN) return ERR_BAD_FRAME;
        std::size_t len = static_cast<std::size_t>(lead < 0 ? -lead : lead);
        long long left = bytes_left(u);
        // Checked before the resize so that a corrupt length cannot ask for a huge buffer. The 4
        // is the closing length: 8 bytes announced with 11 left fails, since 12 are needed. When
        // the size is unknown, the short reads below catch the cut.
        if (left >= 0 && static_cast<long long>(len) + 4 > left) return ERR_BAD_FRAME;
        std::size_t at = u.record.size();
        u.record.resize(at + len);
        k = read_some(u, u.record.data() + at, len);
        if (k < 0) return ERR_READ_FAILED;
        if (static_cast<std::size_t>(k) < len) return ERR_BAD_FRAME;
        k = read_some(u, m, 4);
        if (k < 0) return ERR_READ_FAILED;
        if (k < 4) return ERR_BAD_FRAME;
        int32_t trail = get_i32(m);
        // Only magnitudes are compared, so the closing length may carry either sign. Whether
        // another piece follows is decided by the leading one.
        if (trail == INT32_MIN || static_cast<std::size_t>(trail < 0 ? -trail : trail) != len)
            return ERR_BAD_FRAME;
        if (lead >= 0) return STATUS_OK;
        first = false;
    }
}

// Size of one element in the file. For text it is the width, not the stride that separates
// elements in memory.
std::size_t element_bytes(const InItem& it) {
    switch (it.kind) {
        case InItem::Kind::Int: return 4;
        case InItem::Kind::Real: return 8;
        case InItem::Kind::Single: return 4;
        case InItem::Kind::Text: return it.width;
    }
    return 0;
}

// Stores the items' values from the bytes at p (enough bytes are there).
void decode_items(const char* p, const InList& items) {
    for (const InItem& it : items) {
        for (std::size_t e = 0; e < it.n; ++e) {
            switch (it.kind) {
                case InItem::Kind::Int: static_cast<int32_t*>(it.p)[e] = get_i32(p); p += 4; break;
                case InItem::Kind::Real: static_cast<double*>(it.p)[e] = std::bit_cast<double>(get_u64(p)); p += 8; break;
                case InItem::Kind::Single:
                    static_cast<float*>(it.p)[e] = std::bit_cast<float>(static_cast<uint32_t>(get_i32(p)));
                    p += 4;
                    break;
                case InItem::Kind::Text:
                    // Elements lie stride bytes apart in memory but are packed in the file, so the
                    // two sides advance by different steps.
                    std::memcpy(static_cast<char*>(it.p) + e * it.stride, p, it.width);
                    p += it.width;
                    break;
            }
        }
    }
}

int encode_items(std::string& out, const OutList& items) {
    for (const OutItem& it : items) {
        switch (it.kind) {
            case OutItem::Kind::Int:
                // The item holds a wider integer than the file's 4 bytes; a value that does not
                // fit is refused rather than cut. The output may then be half filled, and
                // write_unformatted drops it.
                if (it.i < INT32_MIN || it.i > INT32_MAX) return ERR_ITEM_TYPE;
                put_le(out, static_cast<uint32_t>(static_cast<int32_t>(it.i)), 4);
                break;
            case OutItem::Kind::Real: put_le(out, std::bit_cast<uint64_t>(it.r), 8); break;
            case OutItem::Kind::Single: put_le(out, std::bit_cast<uint32_t>(static_cast<float>(it.r)), 4); break;
            case OutItem::Kind::Text: out.append(it.s.data(), it.s.size()); break;
            case OutItem::Kind::IntArray:
                for (std::size_t e = 0; e < it.n; ++e) put_le(out, static_cast<uint32_t>(it.ip[e]), 4);
                break;
            case OutItem::Kind::RealArray:
                for (std::size_t e = 0; e < it.n; ++e) put_le(out, std::bit_cast<uint64_t>(it.rp[e]), 8);
                break;
        }
    }
    return STATUS_OK;
}

Unit* connected_unit(int unit, int& status) {
    // Must come before the lookup, because -1 would match a free slot.
    if (unit < 0) {
        status = ERR_BAD_UNIT;
        return nullptr;
    }
    Unit* u = find_unit(unit);
    status = u ? STATUS_OK : ERR_NOT_CONNECTED;
    return u;
}

// Cleared at each use but keeps its capacity, so repeated writes need not allocate again.
thread_local std::string t_scratch;  // encoded unformatted output

}  // namespace

int open_unit(int unit, std::string_view path, FileStatus status, Form form, Access access) {
    if (unit < 0) return ERR_BAD_UNIT;
    // Comes before every check, which is why a failed open leaves the unit not connected. It also
    // frees the unit's own slot for the search below.
    close_unit(unit);
    while (!path.empty() && path.back() == ' ') path.remove_suffix(1);
    // An embedded NUL would end the name early in open and select another file.
    if (path.empty() || path.find('\0') != std::string_view::npos) return ERR_OPEN_FAILED;
    if (form == Form::Formatted && access == Access::Stream) return ERR_OPEN_FAILED;
    Unit* slot = nullptr;
    for (Unit& u : g_units)
        if (u.number < 0) {
            slot = &u;
            break;
        }
    // Found out before the file is touched, so a full table neither creates nor empties a file.
    if (!slot) return ERR_TOO_MANY_UNITS;

    const std::string name(path);
    int flags = O_RDWR | O_CLOEXEC;
    switch (status) {
        case FileStatus::Old: break;
        case FileStatus::New: flags |= O_CREAT | O_EXCL; break;
        case FileStatus::Unknown: flags |= O_CREAT; break;
        case FileStatus::Replace: flags |= O_CREAT | O_TRUNC; break;
    }
    bool writable = true;
    int fd = ::open(name.c_str(), flags, 0666);
    // New and Replace are left out because they must create or empty the file. A directory also
    // gets through this second open and is turned away by the S_ISDIR test.
    if (fd < 0 && (errno == EACCES || errno == EROFS || errno == ETXTBSY || errno == EISDIR) &&
        (status == FileStatus::Old || status == FileStatus::Unknown)) {
        // An existing file that cannot be written is still fine for reading.
        fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        writable = false;
    }
    if (fd < 0) return ERR_OPEN_FAILED;
    struct stat sb;
    if (::fstat(fd, &sb) != 0 || S_ISDIR(sb.st_mode)) {
        ::close(fd);
        return ERR_OPEN_FAILED;
    }
    // The slot is filled only after all checks have passed, so the error returns above leave it
    // free.
    slot->number = unit;
    slot->fd = fd;
    slot->form = form;
    slot->access = access;
    slot->readable = true;
    slot->writable = writable;
    slot->is_stdout = false;
    slot->rpos = slot->rlen = 0;
    slot->pos = 0;
    slot->last = LastOp::None;
    slot->wbuf.clear();
    slot->line.clear();
    slot->record.clear();
    return STATUS_OK;
}

int close_unit(int unit) {
    if (unit < 0) return ERR_BAD_UNIT;
    Unit* u = find_unit(unit);
    if (!u) return STATUS_OK;
    int st = flush(*u);
    if (u->is_stdout) return st;
    // An earlier flush error takes precedence over the error from close. The slot is freed in
    // either case.
    if (::close(u->fd) != 0 && st == STATUS_OK) st = ERR_WRITE_FAILED;
    u->number = -1;
    u->fd = -1;
    return st;
}

bool is_connected(int unit) { return unit >= 0 && find_unit(unit) != nullptr; }

// The flush at the end makes each record reach the system before the call returns. The first error
// is the one reported.
int write_record(int unit, std::string_view text) {
    int st = detail::begin_formatted_output(unit);
    if (st == STATUS_OK) st = detail::put_record(unit, text);
    int fl = detail::flush_output(unit);
    return st != STATUS_OK ? st : fl;
}

int read_record(int unit, std::string_view& line) {
    int st;
    Unit* u = connected_unit(unit, st);
    if (!u) return st;
    if (u->form != Form::Formatted) return ERR_WRONG_ACCESS;
    if ((st = prepare_read(*u))) return st;
    u->line.clear();
    // Tells a file with nothing left (STATUS_END) from a last line without LF, which is still a
    // record. An empty line sets it too, through its LF.
    bool any = false;
    for (;;) {
        if (u->rpos == u->rlen) {
            int r = refill(*u);
            if (r < 0) return ERR_READ_FAILED;
            if (r == 0) {
                if (!any) return STATUS_END;
                break;
            }
        }
        any = true;
        const char* b = u->rbuf.data() + u->rpos;
        std::size_t n = u->rlen - u->rpos;
        const void* lf = std::memchr(b, '\n', n);
        // With "ab\r\n", take is 3 and used is 4: the LF is consumed but not stored. Without an LF
        // the rest of the buffer is taken and the loop refills.
        std::size_t take = lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - b) : n;
        u->line.append(b, take);
        std::size_t used = lf ? take + 1 : take;
        u->rpos += used;
        u->pos += static_cast<off_t>(used);
        if (lf) break;
    }
    // Done after the loop because CR and LF may arrive in different buffer fills.
    if (!u->line.empty() && u->line.back() == '\r') u->line.pop_back();
    line = u->line;
    return STATUS_OK;
}

int write_unformatted(int unit, OutList items) {
    int st;
    Unit* u = connected_unit(unit, st);
    if (!u) return st;
    if (u->form != Form::Unformatted) return ERR_WRONG_ACCESS;
    if ((st = prepare_write(*u))) return st;
    std::string& out = t_scratch;
    out.clear();
    // Room for the leading length, which is known only after the items are encoded.
    if (u->access == Access::Sequential) out.append(4, '\0');
    // Nothing has been appended yet, so a refused item leaves no partial record in the file.
    if ((st = encode_items(out, items))) return st;
    if (u->access == Access::Sequential) {
        std::size_t len = out.size() - 4;
        if (len > static_cast<std::size_t>(INT32_MAX)) return ERR_WRITE_FAILED;
        // An integer and a real give len 12: 0C 00 00 00 in front and behind, 20 bytes in all. The
        // record is always written as one piece with a positive length.
        for (int k = 0; k < 4; ++k) out[static_cast<std::size_t>(k)] = static_cast<char>((len >> (8 * k)) & 0xFF);
        put_le(out, len, 4);
    }
    st = append(*u, out.data(), out.size());
    int fl = flush(*u);
    return st != STATUS_OK ? st : fl;
}

int read_unformatted(int unit, InList items) {
    int st;
    Unit* u = connected_unit(unit, st);
    if (!u) return st;
    if (u->form != Form::Unformatted) return ERR_WRONG_ACCESS;
    if ((st = prepare_read(*u))) return st;
    std::size_t need = 0;
    for (const InItem& it : items) need += element_bytes(it) * it.n;
    if (u->access == Access::Sequential) {
        // The whole record is consumed even if it proves too short or longer than needed, so the
        // next read starts at the following record.
        if ((st = read_frame(*u))) return st;
        if (u->record.size() < need) return ERR_SHORT_RECORD;
    } else {
        u->record.resize(need);
        long k = read_some(*u, u->record.data(), need);
        if (k < 0) return ERR_READ_FAILED;
        if (static_cast<std::size_t>(k) < need) return STATUS_END;
    }
    // Reached only when enough bytes are present, so a failed read leaves the caller's items
    // unchanged.
    decode_items(u->record.data(), items);
    return STATUS_OK;
}

int read_bytes(int unit, std::span<char> bytes) {
    int st;
    Unit* u = connected_unit(unit, st);
    if (!u) return st;
    if (u->form != Form::Unformatted) return ERR_WRONG_ACCESS;
    if ((st = prepare_read(*u))) return st;
    // On a sequential file the length markers come through as ordinary bytes. When the file ends
    // early, the bytes that did arrive are already in the span.
    long k = read_some(*u, bytes.data(), bytes.size());
    if (k < 0) return ERR_READ_FAILED;
    return static_cast<std::size_t>(k) < bytes.size() ? STATUS_END : STATUS_OK;
}

long long bytes_remaining(int unit) {
    Unit* u = find_unit(unit);
    // A negative number can match a free slot in find_unit; its fd of -1 catches that case.
    if (!u || u->fd < 0) return -1;
    return bytes_left(*u);
}

namespace detail {

// Has to succeed before put_record, which checks neither form nor access and does not position the
// file.
int begin_formatted_output(int unit) {
    int st;
    Unit* u = connected_unit(unit, st);
    if (!u) return st;
    if (u->form != Form::Formatted) return ERR_WRONG_ACCESS;
    return prepare_write(*u);
}

int put_record(int unit, std::string_view text) {
    Unit* u = find_unit(unit);
    if (!u) return ERR_NOT_CONNECTED;
    u->wbuf.append(text.data(), text.size());
    u->pos += static_cast<off_t>(text.size());
    // The text goes into wbuf directly, so the flush threshold is tested once, after the line end.
    // A 10-byte text moves pos by 12.
    return append(*u, "\r\n", 2);
}

int flush_output(int unit) {
    Unit* u = find_unit(unit);
    // A unit with no connection has nothing pending, which counts as success.
    return u ? flush(*u) : STATUS_OK;
}

}  // namespace detail
}  // namespace thermocore::unitio
