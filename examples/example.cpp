// The main job: initialise the engine through its C interface and report
// its version, notice lines and array sizes.
#include <cstdio>
#include <cstring>
#include <string>

#include "thermocore.h"

namespace {

std::string trimmed(const char* s, int n) {
    while (n > 0 && s[n - 1] == ' ') --n;
    return std::string(s, static_cast<std::size_t>(n));
}

void fail(const char* routine, int err) {
    char lines[3 * 80];
    int32_t e = 0;
    TQERR(lines, 80, &e);
    std::fprintf(stderr, "%s failed with error %d\n", routine, err);
    for (int k = 0; k < 3; ++k) std::fprintf(stderr, "%s\n", trimmed(lines + 80 * k, 80).c_str());
}

}  // namespace

int main() {
    int32_t err = 0;
    TQAHS(&err);

    int32_t version = 0;
    TQVERS(&version, &err);
    if (err != 0) return fail("TQVERS", err), 1;
    std::printf("thermocore version %d\n\n", version);

    TQCPRT(&err);
    if (err != 0) return fail("TQCPRT", err), 1;
    char lines[3 * 80];
    TQERR(lines, 80, &err);
    for (int k = 0; k < 3; ++k) std::printf("%s\n", trimmed(lines + 80 * k, 80).c_str());

    int32_t n[11];
    TQSIZE(&n[0], &n[1], &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &err);
    if (err != 0) return fail("TQSIZE", err), 1;
    static const char* const what[11] = {
        "phase constituents",
        "system components",
        "solution phases",
        "excess Gibbs-energy terms of one solution phase",
        "excess magnetic terms of one solution phase",
        "sublattices of one solution phase",
        "constituents on one sublattice",
        "oxide constituents of a quasichemical phase",
        "Gibbs-energy ranges of one constituent",
        "Gibbs-energy ranges of the system",
        "constituents with P- and T-dependent molar volumes",
    };
    std::printf("\nLargest system the engine holds:\n");
    for (int k = 0; k < 11; ++k) std::printf("  %6d  %s\n", n[k], what[k]);
    return 0;
}
