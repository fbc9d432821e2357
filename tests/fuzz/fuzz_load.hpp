// One input of a reader fuzz target: the bytes are written to a file, loaded
// through the exported routines as a text, binary or transparent data-file,
// and when the load succeeds the system is queried and one equilibrium run.
#pragma once

#include <cstddef>
#include <cstdint>

namespace fuzz {

enum class Kind { Text, Binary, Transparent };

// Answers the error of the load (0: the system loaded).
int32_t load_and_use(Kind kind, const uint8_t* data, std::size_t size);

}  // namespace fuzz
