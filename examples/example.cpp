// The main job: initialise the engine through its C interface, load a
// thermochemical data-file, set a temperature, a pressure and the incoming
// amounts of the system components, compute the equilibrium and let the
// engine write its result table to standard output.
//
//   equilix_example [data-file [T/K [component=amount ...]]]
//   default: ../shared/data/CO.dat 1000 C=1 O=1.2
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "thermocore.h"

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
    std::printf("\nData-file %s\n", path.c_str());
    std::fflush(stdout);  // the engine writes its table straight to descriptor 1

    if ((err = set_condition("T", 0, temperature)) != 0) return fail("TQSETC", err);
    if ((err = set_condition("P", 0, 1.0)) != 0) return fail("TQSETC", err);
    for (const auto& [name, amount] : amounts) {
        int32_t index = 0;
        TQINSC(name.c_str(), static_cast<int64_t>(name.size()), &index, &err);
        if (err != 0) return fail("TQINSC", err);
        if ((err = set_condition("IA", index, amount)) != 0) return fail("TQSETC", err);
    }

    // A single equilibrium without a target; the result table goes to the
    // LIST unit, which is standard output.
    int32_t phase = 0, constituent = 0;
    double vals[2] = {0.0, 0.0};
    TQCEL(" ", 1, &phase, &constituent, vals, &err);
    if (err != 0) return fail("TQCEL", err);
    return 0;
}
