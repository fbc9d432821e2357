// The header of a transparent data-file: 896 bytes of fixed fields, most of
// them stored through a character substitution, protected by a CRC-16 over
// the stored bytes of offsets 0 to 893.
#include <cstring>
#include <span>
#include <string_view>

#include "datafile/crc16.hpp"
#include "datafile/transparent_header.hpp"
#include "unitio/format.hpp"
#include "unitio/unitio.hpp"

namespace thermocore {

namespace {

// The substitution is a fixed permutation of the byte values; the reader
// undoes it with this rule, a writer applies the inverse.
constexpr unsigned char SUBSTITUTION_KEY = 0xA7;
constexpr unsigned char SUBSTITUTION_SHIFT = 0x35;

// Reading state of one header: the first failure of a read or of a number
// field makes the header corrupt, but the reading goes on so that the checks
// keep their order.
struct HeaderReader {
    int32_t unit;
    unsigned char reg[2];
    bool damaged = false;
    unsigned char scratch[255];

    // Reads n raw bytes into scratch and adds them to the checksum.
    void raw(int n) {
        std::memset(scratch, ' ', sizeof scratch);
        if (damaged) return;
        if (unitio::read_bytes(unit, std::span<char>(reinterpret_cast<char*>(scratch), static_cast<std::size_t>(n))) != 0) {
            damaged = true;
            return;
        }
        COMPUTE_CRC16(reg, scratch, n, -1, 0);
    }
    // READ_HEADER_FIELD: read, add to the checksum, undo the substitution.
    void field(char* dst, int n) {
        raw(n);
        for (int k = 0; k < n; ++k) dst[k] = static_cast<char>(undo_header_substitution(scratch[k]));
    }
    // A number stored as four characters of decimal text.
    int32_t number() {
        char text[4];
        field(text, 4);
        int32_t v = 0;
        static const unitio::Format i4("(I4)");
        if (!damaged && unitio::read_internal(std::string_view(text, 4), i4, {&v}) != 0) {
            damaged = true;
            v = 0;
        }
        return damaged ? 0 : v;
    }
    void skip_fields(int count, int n) {
        char sink[255];
        for (int k = 0; k < count; ++k) field(sink, n);
    }
};

}  // namespace

unsigned char undo_header_substitution(unsigned char stored) {
    return static_cast<unsigned char>((stored ^ SUBSTITUTION_KEY) - SUBSTITUTION_SHIFT);
}

void READ_TRANSPARENT_HEADER(int32_t unit, int32_t& version, char* writer_name, int32_t* writer_version,
                             int32_t* creation_date, char* remark, int32_t* sizes, int32_t& err) {
    HeaderReader h{unit, {' ', ' '}, false, {}};
    err = 0;

    // The magic: only this first read is examined for an I/O error; a file
    // that ends early simply does not start with the magic.
    unsigned char magic[4] = {0, 0, 0, 0};
    const int st = unitio::read_bytes(unit, std::span<char>(reinterpret_cast<char*>(magic), 4));
    if (st > 0) {
        err = 102;
        return;
    }
    COMPUTE_CRC16(h.reg, magic, 4, -1, 0);
    if (st != 0 || std::memcmp(magic, "CSTR", 4) != 0) {
        err = 161;
        return;
    }

    version = h.number();
    if (h.damaged) {
        err = 155;
        return;
    }
    if (version > 1) {
        err = 162;
        return;
    }

    h.raw(255);                        // reserved block
    h.field(writer_name, 40);
    for (int k = 0; k < 3; ++k) writer_version[k] = h.number();
    h.skip_fields(1, 40);              // reserved
    h.skip_fields(3, 4);
    for (int k = 0; k < 6; ++k) creation_date[k] = h.number();
    h.skip_fields(6, 4);
    h.skip_fields(5, 4);
    h.raw(255);                        // reserved block
    h.skip_fields(1, 80);
    h.field(remark, 80);
    for (int k = 0; k < 11; ++k) sizes[k] = h.number();

    // The stored checksum, low byte first; not part of the sum.
    unsigned char stored[2] = {0, 0};
    if (!h.damaged && unitio::read_bytes(unit, std::span<char>(reinterpret_cast<char*>(stored), 2)) != 0) h.damaged = true;
    if (h.damaged || stored[0] != h.reg[0] || stored[1] != h.reg[1]) err = 155;
}

}  // namespace thermocore
