// The main job: initialise the engine through its C interface, load a
// thermochemical data-file and print what it holds: system components,
// phases with their models, and each phase constituent's composition.
//
//   equilix_example [data-file]      (default: ../shared/data/CO.dat)
#include <cstdio>
#include <string>
#include <vector>

#include "thermocore.h"

namespace {

std::string trimmed(const char* s, int n) {
    while (n > 0 && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return std::string(s, static_cast<std::size_t>(n));
}

// Prints the engine's message lines of the failed call and returns 1.
int fail(const char* routine, int err) {
    char lines[3 * 80];
    int32_t e = 0;
    TQERR(lines, 80, &e);
    std::fprintf(stderr, "%s failed with error %d\n", routine, err);
    for (int k = 0; k < 3; ++k) std::fprintf(stderr, "%s\n", trimmed(lines + 80 * k, 80).c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "../shared/data/CO.dat";
    int32_t err = 0;
    TQAHS(&err);
    int32_t silent = 0;
    TQCIO("ERROR", 5, &silent, &err);  // messages are read back through TQERR

    int32_t version = 0;
    TQVERS(&version, &err);
    if (err != 0) return fail("TQVERS", err);
    TQCPRT(&err);
    char lines[3 * 80];
    TQERR(lines, 80, &err);
    for (int k = 0; k < 3; ++k) std::printf("%s\n", trimmed(lines + 80 * k + 1, 79).c_str());

    int32_t unit = 10;
    TQOPNA(path.c_str(), static_cast<int64_t>(path.size()), &unit, &err);
    if (err != 0) return fail("TQOPNA", err);
    TQRFIL(&err);
    int32_t close_err = 0;
    TQCLOS(&unit, &close_err);
    if (err != 0) return fail("TQRFIL", err);

    // Masses in the gram amount unit: one mole weighs its molar mass.
    TQCSU("AMOUNT", 6, "gram", 4, &err);
    if (err != 0) return fail("TQCSU", err);

    int32_t ncomp = 0;
    TQNOSC(&ncomp, &err);
    if (err != 0) return fail("TQNOSC", err);
    std::vector<std::string> components;
    std::printf("\nData-file %s\n\nSystem components:", path.c_str());
    for (int32_t k = 1; k <= ncomp; ++k) {
        char name[25];
        TQGNSC(&k, name, sizeof name, &err);
        if (err != 0) return fail("TQGNSC", err);
        components.push_back(trimmed(name, sizeof name));
        std::vector<double> stoich(static_cast<std::size_t>(ncomp) + 1);
        double mass = 0.0;
        TQSTSC(&k, stoich.data(), &mass, &err);
        if (err != 0) return fail("TQSTSC", err);
        std::printf("  %s (%.4f g/mol)", components.back().c_str(), mass);
    }
    std::printf("\n");

    int32_t nphases = 0;
    TQNOP(&nphases, &err);
    if (err != 0) return fail("TQNOP", err);
    std::printf("\n%-28s %-6s %-28s", "phase", "model", "constituent");
    for (const auto& c : components) std::printf(" %9s", c.c_str());
    std::printf(" %12s\n", "g/mol");
    for (int32_t p = 1; p <= nphases; ++p) {
        char pname[28], model[25];
        TQGNP(&p, pname, sizeof pname, &err);
        if (err != 0) return fail("TQGNP", err);
        TQMODL(&p, model, sizeof model, &err);
        if (err != 0) return fail("TQMODL", err);
        int32_t ncon = 0;
        TQNOPC(&p, &ncon, &err);
        if (err != 0) return fail("TQNOPC", err);
        for (int32_t c = 1; c <= ncon; ++c) {
            char cname[28];
            TQGNPC(&p, &c, cname, sizeof cname, &err);
            if (err != 0) return fail("TQGNPC", err);
            std::vector<double> stoich(static_cast<std::size_t>(ncomp) + 1);
            double mass = 0.0;
            TQSTPC(&p, &c, stoich.data(), &mass, &err);
            if (err != 0) return fail("TQSTPC", err);
            std::printf("%-28s %-6s %-28s", c == 1 ? trimmed(pname, sizeof pname).c_str() : "",
                        c == 1 ? trimmed(model, sizeof model).c_str() : "",
                        trimmed(cname, sizeof cname).c_str());
            for (int32_t k = 0; k < ncomp; ++k) std::printf(" %9.4g", stoich[static_cast<std::size_t>(k)]);
            std::printf(" %12.4f\n", mass);
        }
    }
    return 0;
}
