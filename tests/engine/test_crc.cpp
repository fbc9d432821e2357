// CRC-16 of the transparent data-file header: check values of the catalogued
// variants, computed here by a bit-serial reference as well.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "datafile/crc16.hpp"

using namespace thermocore;

namespace {

const unsigned char* bytes(const char* s) { return reinterpret_cast<const unsigned char*>(s); }

uint8_t reflect8(uint8_t b) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (b & (1u << i)) r |= static_cast<uint8_t>(1u << (7 - i));
    return r;
}
uint16_t reflect16(uint16_t v) {
    uint16_t r = 0;
    for (int i = 0; i < 16; ++i)
        if (v & (1u << i)) r |= static_cast<uint16_t>(1u << (15 - i));
    return r;
}

// Bit-serial CRC-16, polynomial 0x1021, no final xor; reflected input and
// output when reflect.
uint16_t reference_crc(const char* text, uint16_t init, bool reflect) {
    uint16_t crc = init;
    for (const char* p = text; *p; ++p) {
        uint8_t b = static_cast<uint8_t>(*p);
        if (reflect) b = reflect8(b);
        crc ^= static_cast<uint16_t>(b << 8);
        for (int k = 0; k < 8; ++k) crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
    }
    return reflect ? reflect16(crc) : crc;
}

uint16_t value(const unsigned char* reg) { return static_cast<uint16_t>(reg[0] | (reg[1] << 8)); }

}  // namespace

TEST(Crc16, CheckValuesOfTheVariants) {
    struct Case {
        int32_t start;    // both register bytes
        int32_t reflect;
        uint16_t expected;
    };
    const Case cases[] = {
        {0, 0, 0x31C3},    // XMODEM
        {255, 0, 0x29B1},  // IBM-3740
        {0, -1, 0x2189},   // KERMIT
        {255, -1, 0x6F91}, // MCRF4XX
        {0x20, 0, 0xED57}, // the header's register of two blanks
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        const uint16_t init = static_cast<uint16_t>((c.start & 0xFF) * 0x101);
        ASSERT_EQ(reference_crc("123456789", c.reflect < 0 ? reflect16(init) : init, c.reflect < 0), c.expected);
        unsigned char reg[2] = {0x55, 0xAA};
        COMPUTE_CRC16(reg, bytes("123456789"), 9, c.start, c.reflect);
        EXPECT_EQ(value(reg), c.expected);
    }
    // Continuing from a register of two blanks; stored low byte first.
    unsigned char reg[2] = {' ', ' '};
    COMPUTE_CRC16(reg, bytes("123456789"), 9, -1, 0);
    EXPECT_EQ(reg[0], 0x57);
    EXPECT_EQ(reg[1], 0xED);
}

TEST(Crc16, PiecewiseEqualsWhole) {
    const char* text = "The quick brown fox jumps over the lazy dog";
    const int32_t n = static_cast<int32_t>(std::strlen(text));
    for (int32_t reflect : {0, -1}) {
        unsigned char whole[2] = {' ', ' '};
        COMPUTE_CRC16(whole, bytes(text), n, -1, reflect);
        unsigned char parts[2] = {' ', ' '};
        for (int32_t at = 0; at < n; at += 7) COMPUTE_CRC16(parts, bytes(text) + at, std::min(7, n - at), -1, reflect);
        EXPECT_EQ(value(parts), value(whole)) << reflect;
    }
}

TEST(Crc16, EmptyInput) {
    unsigned char reg[2] = {0x12, 0x34};
    COMPUTE_CRC16(reg, bytes(""), 0, -1, 0);
    EXPECT_EQ(value(reg), 0x3412);  // continuing: unchanged
    COMPUTE_CRC16(reg, bytes(""), 0, 0x1F, 0);
    EXPECT_EQ(value(reg), 0x1F1F);  // started: the starting value
    COMPUTE_CRC16(reg, bytes(""), 0, 0x01, -1);
    EXPECT_EQ(value(reg), reflect16(0x0101));  // in reflected form
}

TEST(Crc16, CompanionsAgreeWithTheTable) {
    unsigned char four[4] = {0x01, 0x02, 0x03, 0x84};
    const int32_t packed = PACK_CRC_BYTES(four);
    EXPECT_EQ(static_cast<uint32_t>(packed), 0x84030201u);
    unsigned char back[4];
    UNPACK_CRC_BYTES(packed, back);
    EXPECT_EQ(std::memcmp(back, four, 4), 0);

    // One byte bit by bit: low byte at position 1, high at 2, overflow at 3.
    const int32_t positions[3] = {1, 2, 3};
    for (unsigned b : {0x00u, 0x31u, 0xFFu}) {
        unsigned char reg[2] = {0x20, 0x20};
        const unsigned char before[2] = {reg[0], reg[1]};
        const unsigned char in = static_cast<unsigned char>(b);
        const int32_t work = UPDATE_CRC_BITWISE(reg, in, positions);
        EXPECT_EQ(std::memcmp(reg, before, 2), 0);
        COMPUTE_CRC16(reg, &in, 1, -1, 0);
        EXPECT_EQ(work & 0xFFFF, value(reg)) << b;
    }
}
