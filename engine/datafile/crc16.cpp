// Table-driven CRC-16 with the generator polynomial 0x1021 (most significant
// bit first), as used for the header checksum of transparent data-files.
//
// The 16-bit register lives in a two-byte field of the caller (byte 1 low,
// byte 2 high), so that one register can be carried across many calls.
#include <cstdint>

#include "datafile/crc16.hpp"

namespace thermocore {

namespace {

uint16_t crc_table[256];
unsigned char bit_reverse[256];
bool tables_built = false;

void build_tables() {
    static const unsigned char reversed_nibble[16] = {0x0, 0x8, 0x4, 0xC, 0x2, 0xA, 0x6, 0xE,
                                                      0x1, 0x9, 0x5, 0xD, 0x3, 0xB, 0x7, 0xF};
    for (int i = 0; i < 256; ++i) {
        uint32_t c = static_cast<uint32_t>(i) << 8;
        for (int k = 0; k < 8; ++k) {
            const bool top = (c & 0x8000u) != 0;
            c = (c << 1) & 0xFFFFu;
            if (top) c ^= 0x1021u;
        }
        crc_table[i] = static_cast<uint16_t>(c);
        bit_reverse[i] = static_cast<unsigned char>(reversed_nibble[i & 0xF] * 16 + reversed_nibble[i >> 4]);
    }
    tables_built = true;
}

}  // namespace

int32_t COMPUTE_CRC16(unsigned char* REGISTER, const unsigned char* BUFFER, int32_t COUNT, int32_t START,
                      int32_t REFLECT) {
    if (!tables_built) build_tables();
    const bool reflected = REFLECT < 0;
    unsigned int high = 0, low = 0;
    if (START < 0) {
        high = reflected ? bit_reverse[REGISTER[0]] : REGISTER[1];
        low = reflected ? bit_reverse[REGISTER[1]] : REGISTER[0];
    } else {
        high = low = static_cast<unsigned int>(START) & 0xFFu;
    }
    for (int32_t k = 0; k < COUNT; ++k) {
        const unsigned int b = reflected ? bit_reverse[BUFFER[k]] : BUFFER[k];
        const unsigned int entry = crc_table[(b ^ high) & 0xFFu];
        high = ((entry >> 8) ^ low) & 0xFFu;
        low = entry & 0xFFu;
    }
    if (reflected) {
        REGISTER[0] = bit_reverse[high];
        REGISTER[1] = bit_reverse[low];
    } else {
        REGISTER[0] = static_cast<unsigned char>(low);
        REGISTER[1] = static_cast<unsigned char>(high);
    }
    return static_cast<int32_t>((high << 8) | low);
}

int32_t PACK_CRC_BYTES(const unsigned char* BYTES) {
    const uint32_t v = static_cast<uint32_t>(BYTES[0]) | static_cast<uint32_t>(BYTES[1]) << 8 |
                       static_cast<uint32_t>(BYTES[2]) << 16 | static_cast<uint32_t>(BYTES[3]) << 24;
    return static_cast<int32_t>(v);
}

void UNPACK_CRC_BYTES(int32_t VALUE, unsigned char* BYTES) {
    const uint32_t v = static_cast<uint32_t>(VALUE);
    for (int k = 0; k < 4; ++k) BYTES[k] = static_cast<unsigned char>((v >> (8 * k)) & 0xFFu);
}

int32_t UPDATE_CRC_BITWISE(const unsigned char* REGISTER, unsigned char BYTE, const int32_t* POSITIONS) {
    // Work field of four bytes: POSITIONS gives the (1-based) places of the
    // low register byte, the high register byte and the overflow byte.
    unsigned char work[4] = {0, 0, 0, 0};
    const int lo = POSITIONS[0] - 1, hi = POSITIONS[1] - 1, over = POSITIONS[2] - 1;
    if (lo < 0 || lo > 3 || hi < 0 || hi > 3 || over < 0 || over > 3) return 0;
    work[lo] = REGISTER[0];
    work[hi] = static_cast<unsigned char>(REGISTER[1] ^ BYTE);
    for (int k = 0; k < 8; ++k) {
        // Shift the three bytes (overflow, high, low) left by one bit.
        work[over] = static_cast<unsigned char>(work[hi] >> 7);
        work[hi] = static_cast<unsigned char>((work[hi] << 1) | (work[lo] >> 7));
        work[lo] = static_cast<unsigned char>(work[lo] << 1);
        if (work[over] & 1u) {
            work[hi] ^= 0x10;
            work[lo] ^= 0x21;
        }
    }
    return PACK_CRC_BYTES(work);
}

}  // namespace thermocore
