// The main job: initialise the engine, load a thermochemical data-file, set
// a temperature, a pressure and the incoming amounts of the system
// components, compute the equilibrium and print it: the stable phases with
// their amounts and compositions, the component potentials and the Gibbs
// energy of the system.
//
//   equilix_example [data-file [T/K [component=amount ...]]]
//   default: ../shared/data/CO.dat 1000 C=1 O=1.2
//
// The engine's calculation routines and result tables are not exported yet,
// so the equilibrium is run and read through the engine's own interface.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "calculation/calculation.hpp"
#include "engine_state.hpp"
#include "minimiser/minimiser.hpp"
#include "not_built.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

std::string trimmed(const char* s, int n) {
    int b = 0;
    while (b < n && s[b] == ' ') ++b;
    while (n > b && (s[n - 1] == ' ' || s[n - 1] == '\0')) --n;
    return std::string(s + b, static_cast<std::size_t>(n - b));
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

int set_condition(const char* option, int32_t component, double value) {
    int32_t phase = 0, numcon = 0, err = 0;
    TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &phase, &component, &value,
           &numcon, &err);
    return err;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string path = argc > 1 ? argv[1] : "../shared/data/CO.dat";
    const double temperature = argc > 2 ? std::atof(argv[2]) : 1000.0;
    std::vector<std::pair<std::string, double>> amounts;
    for (int k = 3; k < argc; ++k) {
        const std::string a = argv[k];
        const auto eq = a.find('=');
        if (eq == std::string::npos) {
            std::fprintf(stderr, "expected component=amount, got %s\n", a.c_str());
            return 2;
        }
        amounts.emplace_back(a.substr(0, eq), std::atof(a.c_str() + eq + 1));
    }
    if (argc <= 3) amounts = {{"C", 1.0}, {"O", 1.2}};

    int32_t err = 0;
    TQAHS(&err);
    int32_t silent = 0;
    TQCIO("ERROR", 5, &silent, &err);  // messages are read back through TQERR
    TQCPRT(&err);
    char lines[3 * 80];
    TQERR(lines, 80, &err);
    for (int k = 0; k < 3; ++k) std::printf("%s\n", trimmed(lines + 80 * k, 80).c_str());

    int32_t unit = 10;
    TQOPNA(path.c_str(), static_cast<int64_t>(path.size()), &unit, &err);
    if (err != 0) return fail("TQOPNA", err);
    TQRFIL(&err);
    int32_t close_err = 0;
    TQCLOS(&unit, &close_err);
    if (err != 0) return fail("TQRFIL", err);

    if ((err = set_condition("T", 0, temperature)) != 0) return fail("TQSETC", err);
    if ((err = set_condition("P", 0, 1.0)) != 0) return fail("TQSETC", err);
    std::printf("\nData-file %s\nT = %.2f K, P = 1 bar, incoming amounts:", path.c_str(), temperature);
    for (const auto& [name, amount] : amounts) {
        int32_t index = 0;
        TQINSC(name.c_str(), static_cast<int64_t>(name.size()), &index, &err);
        if (err != 0) return fail("TQINSC", err);
        if ((err = set_condition("IA", index, amount)) != 0) return fail("TQSETC", err);
        std::printf("  %s %g mol", name.c_str(), amount);
    }
    std::printf("\n");

    // What the calculation sequence does before it hands over to the
    // minimiser: the working value of every entry, RT, no target.
    for (int32_t i = 1; i <= CONDITION_COUNT; ++i) INCOMING_SEARCH_TRIAL(i) = INCOMING_AMOUNT(i, 1);
    CURRENT_RT = GAS_CONSTANT * CURRENT_TEMPERATURE;
    TARGET_KIND = 0;
    TARGET_VARIABLE = 0;
    try {
        PREPARE_AND_MINIMISE(1);
    } catch (const NotBuilt&) {
        // The evaluation of extensive properties after the minimiser is not
        // built yet; everything printed below is the minimiser's.
    }
    if (CALCULATION_STATE > 0) {
        std::fprintf(stderr, "no equilibrium found (calculation state %d)\n", CALCULATION_STATE);
        return 1;
    }

    const double rt = GAS_CONSTANT * CURRENT_TEMPERATURE;
    double g = 0.0;
    std::printf("\n%-28s %14s\n", "stable phase / constituent", "mol / fraction");
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        if ((PHASE_PRESENT(p) & 1) == 0) continue;
        const bool solution = p <= NUM_SOLUTION_PHASES;
        const int32_t first = solution ? PHASE_FIRST(p) : PURE_PHASE_SPECIES(p);
        const int32_t last = solution ? PHASE_LAST(p) : PURE_PHASE_SPECIES(p);
        double n = 0.0;
        for (int32_t i = first; i <= last; ++i) n += SPECIES_AMOUNT(i);
        std::printf("%-28s %14.6g\n", trimmed(PHASE_NAMES(p).c, 28).c_str(), n);
        for (int32_t i = first; i <= last; ++i) {
            if (SPECIES_AMOUNT(i) <= 0.0) continue;
            const double mu = i >= FIRST_PURE_SPECIES ? STANDARD_G(i) : CHEMICAL_POTENTIAL(i);
            g += SPECIES_AMOUNT(i) * mu * rt;
            if (solution && MOLE_FRACTION(i) >= 1e-6)
                std::printf("  %-26s %14.6g\n", trimmed(SPECIES_NAMES(i).c, 28).c_str(), MOLE_FRACTION(i));
        }
    }
    std::printf("\n%-28s %14s\n", "system component", "mu / J mol-1");
    // The minimiser's potentials belong to its component basis; a system
    // component's potential is its row of the minimiser's stoichiometry
    // applied to them.
    for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) {
        double mu = 0.0;
        for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j)
            mu += MINIMISER_STOICHIOMETRY(NUM_SPECIES + e, j) * ELEMENT_POTENTIAL(j);
        std::printf("%-28s %14.2f\n", trimmed(SPECIES_NAMES(NUM_SPECIES + e).c, 28).c_str(), mu * rt);
    }
    std::printf("\nGibbs energy of the system: %.2f J\n", g);
    return 0;
}
