// CRC-16 with the generator polynomial 0x1021, as used for the header
// checksum of transparent data-files.
#pragma once

#include <cstdint>

namespace thermocore {

// Updates the two-byte register (byte 1 low, byte 2 high) with count bytes
// of buffer. start >= 0 first sets both register bytes to start's low 8
// bits; start < 0 continues. reflect < 0 works bit-reflected. Answers the
// 16-bit register value as computed (no meaning for the callers).
int32_t COMPUTE_CRC16(unsigned char* REGISTER, const unsigned char* BUFFER, int32_t COUNT, int32_t START,
                      int32_t REFLECT);

// Four bytes as one int32, the first byte lowest; and the reverse.
int32_t PACK_CRC_BYTES(const unsigned char* BYTES);
void UNPACK_CRC_BYTES(int32_t VALUE, unsigned char* BYTES);

// One byte of the same CRC, bit by bit, in a four-byte work field whose
// (1-based) positions of the low, high and overflow bytes are POSITIONS[0..2];
// answers the work field as an int32 and leaves REGISTER unchanged.
int32_t UPDATE_CRC_BITWISE(const unsigned char* REGISTER, unsigned char BYTE, const int32_t* POSITIONS);

}  // namespace thermocore
