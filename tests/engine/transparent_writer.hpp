// Writing the header of a transparent data-file, for the tests and the fuzz
// seeds: the reader's character substitution inverted, and the CRC-16.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "datafile/crc16.hpp"
#include "datafile/transparent_header.hpp"

namespace transparent_writer {

// The substitution a writer applies: the inverse of the reader's.
inline unsigned char substitute(unsigned char plain) {
    // Tries the 256 byte values in turn until the reader's own routine maps one back to the wanted
    // character, so this follows any change made to the reader's table.
    for (int b = 0; b < 256; ++b)
        if (thermocore::undo_header_substitution(static_cast<unsigned char>(b)) == plain) return static_cast<unsigned char>(b);
    throw std::logic_error("substitution is not one-to-one");
}

struct Header {
    int version = 1;
    std::string writer = "Equilix test writer";
    int writer_version[3] = {1, 2, 3};
    int date[6] = {2024, 5, 17, 13, 45, 9};
    std::string remark = "made by the tests";
    int32_t sizes[11] = {};
};

// Cuts or pads to exactly n characters before substituting, so the padding blanks are substituted
// too and an empty text still fills its field.
inline std::string field(const std::string& text, std::size_t n) {
    std::string f = text.substr(0, n);
    f.resize(n, ' ');
    for (char& c : f) c = static_cast<char>(substitute(static_cast<unsigned char>(c)));
    return f;
}
// Right-aligned in four characters: 17 becomes two blanks and "17" before substitution. Values
// must lie in -999 to 9999 to keep all their digits.
inline std::string number(int v) {
    char b[16];
    std::snprintf(b, sizeof b, "%4d", v);
    return field(b, 4);
}

inline std::string header_bytes(const Header& h) {
    std::string s = "CSTR";
    s += number(h.version);
    // The two runs of 255 blanks go in as plain bytes, not through field().
    s += std::string(255, ' ');
    s += field(h.writer, 40);
    for (int v : h.writer_version) s += number(v);
    s += field("", 40);
    for (int k = 0; k < 3; ++k) s += number(0);
    for (int v : h.date) s += number(v);
    for (int k = 0; k < 11; ++k) s += number(0);
    s += std::string(255, ' ');
    s += field("", 80);
    s += field(h.remark, 80);
    for (int32_t v : h.sizes) s += number(v);
    // Comes after every field, since the CRC covers all 894 bytes in their substituted form. Its
    // two bytes are appended as they are, making 896.
    unsigned char reg[2] = {' ', ' '};
    thermocore::COMPUTE_CRC16(reg, reinterpret_cast<const unsigned char*>(s.data()), static_cast<int32_t>(s.size()), -1, 0);
    s += static_cast<char>(reg[0]);
    s += static_cast<char>(reg[1]);
    return s;
}

}  // namespace transparent_writer
