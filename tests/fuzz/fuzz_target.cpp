// libFuzzer entry of one reader; FUZZ_KIND selects it (0 text, 1 binary,
// 2 transparent).
#include "fuzz_load.hpp"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    fuzz::load_and_use(static_cast<fuzz::Kind>(FUZZ_KIND), data, size);
    return 0;
}
