// Time of one equilibrium from scratch (full minimiser run) on a loaded
// data-file, repeated, with no allocation expected on the way. Run by
// scripts/bench.sh; arguments: data-file, T/K, component=amount ...
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "calculation/calculation.hpp"
#include "engine_state.hpp"
#include "minimiser/minimiser.hpp"
#include "exported_guard.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

void set_condition(const char* option, int32_t component, double value) {
    int32_t phase = 0, numcon = 0, err = 0;
    TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &phase, &component, &value,
           &numcon, &err);
}

void minimise() {
    for (int32_t i = 1; i <= CONDITION_COUNT; ++i) INCOMING_SEARCH_TRIAL(i) = INCOMING_AMOUNT(i, 1);
    CURRENT_RT = GAS_CONSTANT * CURRENT_TEMPERATURE;
    TARGET_KIND = 0;
    TARGET_VARIABLE = 0;
    try {
        PREPARE_AND_MINIMISE(1);
    } catch (const NotBuilt&) {
        // the property evaluation after the minimiser is not built yet
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "../shared/data/ZrH-Dupin.dat";
    const double temperature = argc > 2 ? std::atof(argv[2]) : 900.0;
    std::vector<std::pair<std::string, double>> amounts;
    for (int k = 3; k < argc; ++k) {
        const std::string a = argv[k];
        const auto eq = a.find('=');
        if (eq != std::string::npos) amounts.emplace_back(a.substr(0, eq), std::atof(a.c_str() + eq + 1));
    }
    if (amounts.empty()) amounts = {{"Zr", 1.0}, {"H", 0.5}};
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
    set_condition("T", 0, temperature);
    set_condition("P", 0, 1.0);
    for (const auto& [name, amount] : amounts) {
        int32_t index = 0;
        TQINSC(name.c_str(), static_cast<int64_t>(name.size()), &index, &err);
        set_condition("IA", index, amount);
    }
    minimise();  // warm-up
    if (CALCULATION_STATE > 0) {
        std::printf("%s: no equilibrium (state %d)\n", path.c_str(), CALCULATION_STATE);
        return 1;
    }
    const int rounds = 200;
    const auto t0 = std::chrono::steady_clock::now();
    for (int k = 0; k < rounds; ++k) minimise();
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    std::printf("%s at %.1f K: %.3f ms per equilibrium from scratch (%d runs)\n", path.c_str(), temperature,
                ms / rounds, rounds);
    return 0;
}
