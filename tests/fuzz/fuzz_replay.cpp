// Feeds every file of the given directories (or single files) to the entry
// the fuzz targets use, without libFuzzer: the corpus of inputs that once
// failed is replayed this way under ctest by any compiler. The kind comes
// from the first argument: text, binary or transparent.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "fuzz_load.hpp"

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s text|binary|transparent DIR-OR-FILE...\n", argv[0]);
        return 2;
    }
    const std::string k = argv[1];
    fuzz::Kind kind;
    if (k == "text") kind = fuzz::Kind::Text;
    else if (k == "binary") kind = fuzz::Kind::Binary;
    else if (k == "transparent") kind = fuzz::Kind::Transparent;
    else {
        std::fprintf(stderr, "unknown kind %s\n", k.c_str());
        return 2;
    }
    std::vector<fs::path> files;
    for (int a = 2; a < argc; ++a) {
        const fs::path p = argv[a];
        if (fs::is_directory(p)) {
            for (const auto& e : fs::directory_iterator(p))
                if (e.is_regular_file()) files.push_back(e.path());
        } else if (fs::is_regular_file(p)) {
            files.push_back(p);
        } else {
            std::fprintf(stderr, "no such input: %s\n", p.c_str());
            return 2;
        }
    }
    std::sort(files.begin(), files.end());
    int loaded = 0;
    for (const auto& f : files) {
        std::ifstream in(f, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const int32_t err = fuzz::load_and_use(kind, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        if (err == 0) ++loaded;
        if (std::getenv("FUZZ_REPLAY_VERBOSE")) std::printf("%s: %d\n", f.filename().c_str(), err);
    }
    std::printf("%zu inputs replayed (%d loaded)\n", files.size(), loaded);
    return 0;
}
