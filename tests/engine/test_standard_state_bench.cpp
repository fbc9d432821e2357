// Micro-benchmark of one standard-state evaluation at a new temperature
// (not a timed test: run it by hand with --gtest_also_run_disabled_tests,
// preferably from a Release build). It evaluates every species of
// ZIRC_no_liq.dat in mode 3, as the minimiser does at the start of each
// calculation, alternating between two temperatures so that every call
// starts from a new state point. While that file cannot be loaded it times a
// synthetic system of the same size instead and says so.
#include <gtest/gtest.h>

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

// 298 species in 23 solution phases and a pseudo phase, three ranges each
// with two extra terms, as a stand-in of the same size.
void synthetic_system() {
    int32_t err = 0;
    TQAHS(&err);
    GAS_CONSTANT = 8.31451;
    GIBBS_TERM_COUNT = 6;
    for (int j = 1; j <= 6; ++j) GIBBS_TERM_LIST(j) = j;
    NUM_SOLUTION_PHASES = 23;
    NUM_SPECIES = 298;
    FIRST_PURE_SPECIES = 231;
    int32_t i = 1;
    for (int32_t p = 1; p <= 24; ++p) {
        const int32_t n = p <= 23 ? 10 : 68;
        MODEL_CODE(p) = p <= 23 ? " RKMP " : " IDMX ";
        PHASE_FIRST(p) = i;
        PHASE_LAST(p) = PHASE_LAST_BASIC(p) = PHASE_END(p) = i + n - 1;
        for (int32_t k = 0; k < n; ++k, ++i) {
            SPECIES_PHASE(i) = p;
            CP_RANGE_FIRST(i) = 3 * i - 2;
            CP_RANGE_COUNT(i) = 3;
            MAGNETIC_FLAG(i) = 1;
            VOLUME_TERM_COUNT(i) = 1;
            for (int r = 0; r < 3; ++r) {
                const int32_t f = 3 * i - 2 + r;
                RANGE_TMAX(f) = 700.0 + 900.0 * r;
                for (int j = 1; j <= 6; ++j) GIBBS_COEFFS(f, j) = 1.0 + j + i;
                EXTRA_TERM_COUNT(f) = 2;
                GIBBS_COEFFS(f, 7) = -1e28;
                EXTRA_EXPONENT(f, 1) = -9.0;
                GIBBS_COEFFS(f, 8) = 300.0;
                EXTRA_EXPONENT(f, 2) = 99.0;
            }
        }
    }
    CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
}

}  // namespace

TEST(StandardStateBench, DISABLED_ZircNoLiqNewTemperature) {
    int32_t err = 0;
    TQAHS(&err);
    int32_t unit = 10;
    const std::string path = std::string(EQUILIX_SHARED_DIR) + "/data/ZIRC_no_liq.dat";
    TQOPNA(path.c_str(), static_cast<int64_t>(path.size()), &unit, &err);
    if (err == 0) {
        TQRFIL(&err);
        int32_t err2 = 0;
        TQCLOS(&unit, &err2);
    }
    const char* what = "ZIRC_no_liq.dat";
    int32_t mode = 3;
    if (err != 0) {
        std::printf("ZIRC_no_liq.dat does not load yet (error %d): timing a synthetic system of its size\n", err);
        synthetic_system();
        what = "synthetic 298 species";
        mode = 0;
    }
    CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
    time_per_call(mode, 200);  // warm-up
    const double us = time_per_call(mode, 20000);
    std::printf("%s: %d species, %.2f us per evaluation (mode %d)\n", what, NUM_SPECIES, us, mode);
}
