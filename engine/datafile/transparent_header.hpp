// Reading the 896-byte header of a transparent data-file.
#pragma once

#include <cstdint>

namespace thermocore {

// Reads and checks the 896-byte header from the current position of unit.
// err: 0, 102, 155, 161 or 162.
void READ_TRANSPARENT_HEADER(int32_t unit, int32_t& version, char* writer_name /*40*/, int32_t* writer_version /*3*/,
                             int32_t* creation_date /*6*/, char* remark /*80*/, int32_t* sizes /*11*/, int32_t& err);

// The header's character substitution as the reader undoes it: the plain
// byte for a stored byte. One-to-one over all 256 byte values.
unsigned char undo_header_substitution(unsigned char stored);

}  // namespace thermocore
