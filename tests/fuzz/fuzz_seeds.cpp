// Seeds of the binary and transparent reader fuzz targets: the binary and
// transparent copies of text data-files, made while the text reader loads
// them (each read recorded as the binary variant holds it). Every copy is
// loaded again and compared with the text load: the same phases,
// constituents, and the same Gibbs energy of one
// equilibrium. A copy that differs is reported and not written.
//
//   fuzz_seeds OUT-DIR DATA-FILE...   (writes OUT-DIR/binary, OUT-DIR/transparent)
//
// Answers 1 when any copy differs from its text data-file.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "datafile/record_reader.hpp"
#include "../engine/transparent_writer.hpp"
#include "thermocore.h"

namespace fs = std::filesystem;
using namespace thermocore;

namespace {

// The header of a transparent copy holding the given sizes.
std::string header_bytes(const int32_t* sizes) {
    transparent_writer::Header h;
    h.writer = "Equilix fuzz seeds";
    h.writer_version[0] = h.writer_version[1] = h.writer_version[2] = 1;
    const int date[6] = {2026, 1, 1, 0, 0, 0};
    std::copy(date, date + 6, h.date);
    h.remark = "binary items of a text data-file";
    std::copy(sizes, sizes + 11, h.sizes);
    return transparent_writer::header_bytes(h);
}

// The records of a binary copy without their length frames.
std::string unframed(const std::string& framed) {
    std::string out;
    std::size_t at = 0;
    while (at + 8 <= framed.size()) {
        uint32_t n = 0;
        for (int k = 3; k >= 0; --k) n = (n << 8) | static_cast<unsigned char>(framed[at + static_cast<std::size_t>(k)]);
        out.append(framed, at + 4, n);
        at += 8 + n;
    }
    return out;
}

// --- Loading and comparing ---------------------------------------------------

int32_t load(const std::string& path, int kind, std::string* copy = nullptr) {
    int32_t err = 0, unit = 10, e2 = 0;
    TQAHS(&err);
    int32_t quiet = 0;
    TQCIO("ERROR", 5, &quiet, &err);
    const int64_t len = static_cast<int64_t>(path.size());
    if (kind == 0) TQOPNA(path.c_str(), len, &unit, &err);
    else if (kind == 1) TQOPNB(path.c_str(), len, &unit, &err);
    else TQOPNT(path.c_str(), len, &unit, &err);
    if (err != 0) return err;
    set_binary_copy_sink(copy);
    if (kind == 0) TQRFIL(&err);
    else if (kind == 1) TQRBIN(&err);
    else TQRCST(&err);
    set_binary_copy_sink(nullptr);
    TQCLOS(&unit, &e2);
    return err;
}

// What a caller sees of the loaded system, and G of one equilibrium.
std::string fingerprint() {
    std::string f;
    char name[64];
    int32_t err = 0, n = 0, nph = 0;
    TQNOSC(&n, &err);
    TQNOP(&nph, &err);
    f += std::to_string(n) + " components, " + std::to_string(nph) + " phases;";
    for (int32_t p = 1; p <= nph; ++p) {
        int32_t npc = 0;
        TQGNP(&p, name, 24, &err);
        TQNOPC(&p, &npc, &err);
        f += " " + std::string(name, 24) + ":" + std::to_string(npc);
    }
    int32_t z = 0, numcon = 0;
    double v = 1000.0;
    TQSETC("T", 1, &z, &z, &v, &numcon, &err);
    v = 1.0;
    TQSETC("P", 1, &z, &z, &v, &numcon, &err);
    for (int32_t c = 1; c <= n; ++c) {
        v = 1.0;
        TQSETC("IA", 2, &z, &c, &v, &numcon, &err);
    }
    double vals[2] = {0.0, 0.0}, g[2] = {0.0, 0.0};
    TQCE(" ", 1, &z, &z, vals, &err);
    if (err == 0) TQGETR("G", 1, &z, &z, g, &err);
    char gtext[64];
    std::snprintf(gtext, sizeof gtext, " TQCE %d G %.9g", err, g[0]);
    return f + gtext;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUT-DIR DATA-FILE...\n", argv[0]);
        return 2;
    }
    const fs::path out = argv[1];
    fs::create_directories(out / "binary");
    fs::create_directories(out / "transparent");
    int differing = 0;
    for (int a = 2; a < argc; ++a) {
        const fs::path file = argv[a];
        const std::string stem = file.stem().string();
        std::string copy;
        if (load(file.string(), 0, &copy) != 0) {
            std::printf("%-32s does not load as text: no copies\n", file.filename().c_str());
            continue;
        }
        int32_t sizes[11] = {}, err = 0;
        TQUSED(&sizes[0], &sizes[1], &sizes[2], &sizes[3], &sizes[4], &sizes[5], &sizes[6], &sizes[7], &sizes[8],
               &sizes[9], &sizes[10], &err);
        const std::string want = fingerprint();
        const fs::path bin = out / "binary" / (stem + ".bin");
        const fs::path cst = out / "transparent" / (stem + ".cst");
        std::ofstream(bin, std::ios::binary) << copy;
        std::ofstream(cst, std::ios::binary) << header_bytes(sizes) + unframed(copy);
        const int32_t eb = load(bin.string(), 1);
        const std::string got_bin = eb == 0 ? fingerprint() : "load error " + std::to_string(eb);
        const int32_t et = load(cst.string(), 2);
        const std::string got_cst = et == 0 ? fingerprint() : "load error " + std::to_string(et);
        const bool same = got_bin == want && got_cst == want;
        std::printf("%-32s %s\n", file.filename().c_str(), same ? "binary and transparent copies complete" : "copies differ");
        if (!same) {
            ++differing;
            std::printf("  text:        %s\n  binary:      %s\n  transparent: %s\n", want.c_str(), got_bin.c_str(),
                        got_cst.c_str());
            fs::remove(bin);
            fs::remove(cst);
        }
    }
    return differing > 0 ? 1 : 0;
}
