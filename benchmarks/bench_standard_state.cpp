// Time of one standard-state evaluation of every species of a data-file at a
// new temperature (mode 3, as the minimiser does at the start of each
// calculation), alternating between two temperatures so that every call
// starts from a new state point. Run by scripts/bench.sh.
#include <chrono>
#include <cstdio>
#include <string>

#include "engine_state.hpp"
#include "properties/standard_state.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

double time_per_call(int32_t mode, int calls) {
    volatile double sink = 0.0;
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < calls; ++k) {
        const double T = (k % 2) ? 1234.5 : 987.6;
        CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
        EVALUATE_STANDARD_PROPERTIES(mode, 1, NUM_SPECIES);
        sink = sink + STANDARD_G(1);
    }
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::micro>(t1 - t0).count() / calls;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "../shared/data/ZIRC_no_liq.dat";
    int32_t err = 0, unit = 10, zero = 0;
    TQAHS(&err);
    TQCIO("ERROR", 5, &zero, &err);
    TQOPNA(path.c_str(), static_cast<int64_t>(path.size()), &unit, &err);
    if (err == 0) TQRFIL(&err);
    TQCLOS(&unit, &zero);
    if (err != 0) {
        std::printf("%s: cannot be loaded (error %d)\n", path.c_str(), err);
        return 1;
    }
    CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
    time_per_call(3, 200);  // warm-up
    const double us = time_per_call(3, 20000);
    std::printf("%s: %d species, %.2f us per standard-state evaluation at a new temperature\n",
                path.c_str(), NUM_SPECIES, us);
    return 0;
}
