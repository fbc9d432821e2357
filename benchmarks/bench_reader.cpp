// Load time of a data-file: opens, reads and closes it repeatedly and prints
// the mean time of one load. Run by scripts/bench.sh.
#include <chrono>
#include <cstdio>
#include <string>

#include "thermocore.h"

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "../shared/data/ZIRC_no_liq.dat";
    const int rounds = argc > 2 ? std::stoi(argv[2]) : 200;
    int32_t err = 0, unit = 10, zero = 0;
    TQAHS(&err);
    TQCIO("ERROR", 5, &zero, &err);
    double best = 1e9, total = 0.0;
    int32_t last = 0;
    for (int k = 0; k < rounds; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        TQOPNA(path.data(), static_cast<int64_t>(path.size()), &unit, &err);
        TQRFIL(&last);
        TQCLOS(&unit, &err);
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        total += ms;
        if (ms < best) best = ms;
    }
    std::printf("%s: %d loads, mean %.3f ms, best %.3f ms, last error %d\n", path.c_str(), rounds, total / rounds, best, last);
    return 0;
}
