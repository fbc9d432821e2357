/*
 * Writes the input bytes to a scratch file, opens and reads it with the routines that match its
 * kind, then exercises the loaded system with queries and one equilibrium. The loaded system lives
 * behind the TQ routines and is not passed along, so the queries and the equilibrium must follow a
 * successful read. Errors met after the load are dropped: the caller sees the load's code alone.
 */
#include "fuzz_load.hpp"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "thermocore.h"

namespace fuzz {

namespace {

// Room for the stoichiometry of any constituent (elements of a system).
constexpr int MAX_ELEMENTS = 128;

// The process id keeps fuzzing processes that run side by side off each other's files. An unset or
// empty TMPDIR falls back to /tmp.
std::string scratch_path(Kind kind) {
    static const char* ext[] = {"dat", "bin", "cst"};
    const char* dir = std::getenv("TMPDIR");
    std::string path = dir && *dir ? dir : "/tmp";
    path += "/equilix_fuzz_" + std::to_string(::getpid()) + "." + ext[static_cast<int>(kind)];
    return path;
}

bool write_file(const std::string& path, const uint8_t* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty input skips fwrite, where data may be null, and still leaves an empty file to load.
    const bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
    // fclose stands first so that the file is closed even after a short write; it also reports
    // bytes that fail to flush.
    return std::fclose(f) == 0 && ok;
}

void set_condition(const char* option, int32_t component, double value) {
    int32_t phase = 0, numcon = 0, err = 0;
    TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &phase, &component, &value,
           &numcon, &err);
}

// Every query a program makes of a loaded system, over all its phases,
// constituents, sublattices and excess terms.
void query_system() {
    char name[64];
    int32_t err = 0, n = 0;
    TQNOSC(&n, &err);
    for (int32_t c = 1; c <= n; ++c) {
        double stoi[MAX_ELEMENTS] = {}, wmass = 0.0;
        TQGNSC(&c, name, sizeof name, &err);
        TQSTSC(&c, stoi, &wmass, &err);
    }
    int32_t nph = 0;
    TQNOP(&nph, &err);
    for (int32_t p = 1; p <= nph; ++p) {
        TQGNP(&p, name, sizeof name, &err);
        TQMODL(&p, name, sizeof name, &err);
        int32_t npc = 0;
        TQNOPC(&p, &npc, &err);
        for (int32_t k = 1; k <= npc; ++k) {
            double stoi[MAX_ELEMENTS] = {}, wmass = 0.0, charge = 0.0;
            TQGNPC(&p, &k, name, sizeof name, &err);
            TQSTPC(&p, &k, stoi, &wmass, &err);
            TQCHAR(&p, &k, &charge, &err);
        }
        int32_t nsl = 0;
        TQNOSL(&p, &nsl, &err);
        for (int32_t s = 1; s <= nsl; ++s) {
            int32_t nlc = 0;
            TQNOLC(&p, &s, &nlc, &err);
            for (int32_t l = 1; l <= nlc; ++l) TQGNLC(&p, &s, &l, name, sizeof name, &err);
        }
        int32_t npar = 0;
        TQNPAR(&p, " ", 1, &npar, &err);
        if (err == 0 && npar > 0) {
            // Static because 20000 entries of 60 characters take 1.2 MB, too much for some stacks.
            // A phase with more terms is counted but not listed.
            static char list[20000 * 60];
            static int32_t lengths[20000];
            if (npar <= 20000) TQLPAR(&p, " ", 1, &npar, list, 60, lengths, &err);
        }
    }
}

// One equilibrium: 1000 K, 1 bar, one mol of every system component.
void run_equilibrium() {
    int32_t err = 0, n = 0;
    TQNOSC(&n, &err);
    set_condition("T", 0, 1000.0);
    set_condition("P", 0, 1.0);
    for (int32_t c = 1; c <= n; ++c) set_condition("IA", c, 1.0);
    int32_t ip = 0, ic = 0;
    double vals[2] = {0.0, 0.0};
    TQCE(" ", 1, &ip, &ic, vals, &err);
    // Results are asked for after a successful calculation only; an input that loads but does not
    // converge is still a normal outcome.
    if (err == 0) {
        double g[2] = {0.0, 0.0};
        TQGETR("G", 1, &ip, &ic, g, &err);
        int32_t nph = 0;
        TQNOP(&nph, &err);
        for (int32_t p = 1; p <= nph; ++p) {
            double a[2] = {0.0, 0.0};
            int32_t c = 0;
            TQGETR("A", 1, &p, &c, a, &err);
        }
    }
}

}  // namespace

int32_t load_and_use(Kind kind, const uint8_t* data, std::size_t size) {
    // Built at the first call and reused, so each input overwrites the last one of its kind. The
    // order must match Kind, whose value is the index.
    static const std::string path[3] = {scratch_path(Kind::Text), scratch_path(Kind::Binary),
                                        scratch_path(Kind::Transparent)};
    const std::string& file = path[static_cast<int>(kind)];
    // No TQ routine has been called yet at this point; -1 stands for a scratch file that could not
    // be written.
    if (!write_file(file, data, size)) return -1;

    int32_t err = 0;
    TQAHS(&err);
    int32_t quiet = 0;
    TQCIO("ERROR", 5, &quiet, &err);
    int32_t unit = 10;
    const int64_t len = static_cast<int64_t>(file.size());
    switch (kind) {
        case Kind::Text: TQOPNA(file.c_str(), len, &unit, &err); break;
        case Kind::Binary: TQOPNB(file.c_str(), len, &unit, &err); break;
        case Kind::Transparent: TQOPNT(file.c_str(), len, &unit, &err); break;
    }
    if (err != 0) return err;
    switch (kind) {
        case Kind::Text: TQRFIL(&err); break;
        case Kind::Binary: TQRBIN(&err); break;
        case Kind::Transparent: TQRCST(&err); break;
    }
    // A separate variable, so that closing cannot overwrite the read's error, which decides
    // whether the queries run and is returned. The unit is closed after a failed read too, as the
    // next input opens the same number.
    int32_t close_err = 0;
    TQCLOS(&unit, &close_err);
    if (err == 0) {
        query_system();
        run_equilibrium();
    }
    std::remove(file.c_str());
    return err;
}

}  // namespace fuzz
