// Writing the loaded system as a text data-file, reading the header of a
// transparent data-file, and the CRC-16 that protects that header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace thermocore {

// --- Text data-file writer -------------------------------------------------

// Writes the loaded system from the title to the last phase record on unit
// 11, which must be open for formatted output. Answers the status of the
// first write that failed (0 when every record was written).
int32_t WRITE_ASCII_DATA_FILE();

// True when a value of the last file written did not fit its field (it was
// written as asterisks); `where` then names the constituent or phase whose
// record held it, or "System" for the records before the phases.
bool WRITTEN_FIELD_OVERFLOWED(std::string& where);

// name copied into result (blank-padded or cut to 29), with every blank, tab
// and "/" from the second character to the last non-blank one made "_".
void MAKE_FUNCTION_NAME(char* result, std::string_view name);

// Line layout of the stoichiometry line of species s: mode 1 (no charge),
// mode 2 (charge) or the number of the first element of a continuation line
// (7, 14, ...). result receives 75 characters.
void BUILD_STOICHIOMETRY_FORMAT(char* result, int32_t s, int32_t mode);

// A stored heat-capacity exponent back in file form (99 gives -1).
double UNSHIFT_EXPONENT(double x);

// Stages (mode 1 or 2) the ranges of named function k into the Gibbs-data
// range slots 1..n of species slot k, or restores them (mode 3).
void STAGE_FUNCTION_RANGES(int32_t k, int32_t mode);

// --- Transparent data-file --------------------------------------------------

// Reads and checks the 896-byte header from the current position of unit.
// err: 0, 102, 155, 161 or 162.
void READ_TRANSPARENT_HEADER(int32_t unit, int32_t& version, char* writer_name /*40*/, int32_t* writer_version /*3*/,
                             int32_t* creation_date /*6*/, char* remark /*80*/, int32_t* sizes /*11*/, int32_t& err);

// The header's character substitution as the reader undoes it: the plain
// byte for a stored byte. One-to-one over all 256 byte values.
unsigned char undo_header_substitution(unsigned char stored);

// --- CRC-16 (polynomial 0x1021) ----------------------------------------------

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
