// Time of one equilibrium through the exported routines: a data-file loaded,
// conditions set, then TQCE repeated; the median time per equilibrium of each
// case is printed. A 50-point temperature sweep on three cases follows, once
// from scratch at every point (TQCE) and once from the previous result
// (TQCEN). Run by scripts/bench.sh.
//
//   bench_equilibrium [--quick] [--case NAME] [--reps N] [--seconds S] [--dump] [--read-derivatives] [--read-g]
//                     [--data DIR]
//
// --quick      one equilibrium per case and a 5-point sweep (a smoke run, no timing worth reading)
// --case NAME  only the cases whose label contains NAME (no sweep unless --sweep is given)
// --reps N     exactly N timed equilibria per case (default: as many as fit in --seconds, at least 5)
// --seconds S  time spent per case (default 0.3)
// --sweep      run the sweeps even with --case (those whose label contains NAME)
// --read-derivatives  read H and Cp of the system after every equilibrium
// --read-g     read G of the system after every equilibrium
// --dump       print the results of every case (G, chemical potentials, phase amounts, fractions) to 17 digits
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "thermocore.h"

namespace {

struct Amount {
    const char* component;
    double value;
};

struct Case {
    const char* label;
    const char* file;
    double temperature;
    std::vector<Amount> amounts;
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"CO", "CO.dat", 1600.0, {{"C", 1}, {"O", 1}}},
        {"WAuArO-1", "WAuArO-1.dat", 1455.0, {{"W", 1.95}, {"Au", 1}, {"Ar", 2}, {"O", 10}}},
        {"NobleMetals-Kaye", "NobleMetals-Kaye.dat", 1973.0, {{"Mo", .3}, {"Pd", .4}, {"Ru", .3}}},
        {"AlMg-Liang", "AlMg-Liang.dat", 800.0, {{"Al", .9}, {"Mg", .1}}},
        {"ZrH-Dupin", "ZrH-Dupin.dat", 1000.0, {{"Zr", 1}, {"H", .1}}},
        {"CsI-Pham", "CsI-Pham.dat", 1600.0, {{"Cs", 2}, {"I", 1}}},
        {"ZIRC-noSUBI", "ZIRC-noSUBI.dat", 300.0, {{"O", .1}, {"Cr", .2}, {"Zr", .7}}},
        {"ternaryMiscibility-Kaye",
         "ternaryMiscibility-Kaye.dat",
         1600.0,
         {{"Mo", 1}, {"Tc", 1}, {"Ru", 1}, {"Pd", 1}}},
        {"CuFeC-Kang", "CuFeC-Kang.dat", 1400.0, {{"C", 1}, {"Fe", 1}, {"Cu", 1}}},
        {"PdRuTcMo", "PdRuTcMo.dat", 1600.0, {{"Mo", .25}, {"Pd", .25}, {"Ru", .25}, {"Tc", .25}}},
        {"ClAlNa", "ClAlNa.dat", 1000.0, {{"Cl", 3}, {"Na", 1}, {"Al", 1}}},
    };
    return all;
}

// The sweeps: case label, first and last temperature.
struct Sweep {
    const char* label;
    double from;
    double to;
};
const Sweep sweeps[] = {{"CO", 1000.0, 2000.0}, {"ZrH-Dupin", 800.0, 1200.0}, {"PdRuTcMo", 1400.0, 1800.0}};

std::string data_dir = "../shared/data/";

int32_t set_condition(const char* option, int32_t component, double value) {
    int32_t phase = 0, numcon = 0, err = 0;
    TQSETC(option, static_cast<int64_t>(std::strlen(option)), &phase, &component, &value, &numcon, &err);
    return err;
}

// Loads the case's data-file and sets its conditions; false when it cannot.
bool load(const Case& c) {
    int32_t err = 0, unit = 10, zero = 0;
    TQAHS(&err);
    TQCIO("ERROR", 5, &zero, &err);
    const std::string path = data_dir + c.file;
    TQOPNA(path.c_str(), static_cast<int64_t>(path.size()), &unit, &err);
    if (err == 0) TQRFIL(&err);
    int32_t close_err = 0;
    TQCLOS(&unit, &close_err);
    if (err != 0) {
        std::printf("%-24s cannot be loaded from %s (error %d)\n", c.label, path.c_str(), err);
        return false;
    }
    if (set_condition("T", 0, c.temperature) != 0 || set_condition("P", 0, 1.0) != 0) return false;
    for (const Amount& a : c.amounts) {
        int32_t index = 0;
        TQINSC(a.component, static_cast<int64_t>(std::strlen(a.component)), &index, &err);
        if (err != 0 || set_condition("IA", index, a.value) != 0) {
            std::printf("%-24s component %s cannot be set\n", c.label, a.component);
            return false;
        }
    }
    return true;
}

// With --read-derivatives every equilibrium is followed by a read of the
// system enthalpy and heat capacity.
bool read_derivatives = false;
// With --read-g every equilibrium is followed by a read of the system G.
bool read_g = false;

int32_t calculate(bool from_previous) {
    int32_t zero = 0, err = 0;
    double vals[2] = {0.0, 0.0};
    if (from_previous)
        TQCEN(" ", 1, &zero, &zero, vals, &err);
    else
        TQCE(" ", 1, &zero, &zero, vals, &err);
    if (err == 0 && read_g) {
        int32_t e = 0;
        double v = 0.0;
        TQGETR("G", 1, &zero, &zero, &v, &e);
    }
    if (err == 0 && read_derivatives) {
        int32_t e = 0;
        double v = 0.0;
        TQGETR("H", 1, &zero, &zero, &v, &e);
        TQGETR("CP", 2, &zero, &zero, &v, &e);
    }
    return err;
}

double now_ms() {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

void dump(const Case& c) {
    int32_t zero = 0, all = -1, err = 0, n = 0;
    double g = 0.0;
    TQGETR("G", 1, &zero, &zero, &g, &err);
    std::printf("  %s G %.17g\n", c.label, g);
    for (const char* key : {"CP", "H", "S", "V"}) {
        double v = 0.0;
        TQGETR(key, static_cast<int64_t>(std::strlen(key)), &zero, &zero, &v, &err);
        std::printf("  %s %s %.17g\n", c.label, key, v);
    }
    TQNOSC(&n, &err);
    const int32_t components = n;
    std::vector<double> v(static_cast<size_t>(std::max(n, 2)));
    TQGETR("MU", 2, &zero, &all, v.data(), &err);
    for (int32_t k = 0; k < n; ++k) std::printf("  %s MU %d %.17g\n", c.label, k + 1, v[static_cast<size_t>(k)]);
    TQNOP(&n, &err);
    for (int32_t p = 1; p <= n; ++p) {
        double a = 0.0;
        TQGETR("A", 1, &p, &zero, &a, &err);
        std::printf("  %s A %d %.17g\n", c.label, p, a);
        for (const char* key : {"CP", "H", "S", "V"}) {
            double v = 0.0;
            TQGETR(key, static_cast<int64_t>(std::strlen(key)), &p, &zero, &v, &err);
            std::printf("  %s %s %d %.17g\n", c.label, key, p, v);
        }
        int32_t ncon = 0;
        TQNOPC(&p, &ncon, &err);
        if (ncon < 2 || a <= 0.0) continue;
        // Room for a value per constituent or per system component, whichever is more.
        std::vector<double> x(static_cast<size_t>(std::max(ncon, components)));
        TQGETR("X", 1, &p, &all, x.data(), &err);
        if (err != 0) continue;
        for (int32_t k = 0; k < ncon; ++k)
            std::printf("  %s X %d %d %.17g\n", c.label, p, k + 1, x[static_cast<size_t>(k)]);
    }
}

}  // namespace

int main(int argc, char** argv) {
    bool quick = false, do_dump = false, want_sweep = false;
    std::string only;
    int reps = 0;
    double seconds = 0.3;
    for (int k = 1; k < argc; ++k) {
        const std::string a = argv[k];
        if (a == "--quick") {
            quick = true;
        } else if (a == "--dump") {
            do_dump = true;
        } else if (a == "--read-derivatives") {
            read_derivatives = true;
        } else if (a == "--read-g") {
            read_g = true;
        } else if (a == "--sweep") {
            want_sweep = true;
        } else if (a == "--case" && k + 1 < argc) {
            only = argv[++k];
        } else if (a == "--reps" && k + 1 < argc) {
            reps = std::atoi(argv[++k]);
        } else if (a == "--seconds" && k + 1 < argc) {
            seconds = std::atof(argv[++k]);
        } else if (a == "--data" && k + 1 < argc) {
            data_dir = std::string(argv[++k]) + "/";
        } else {
            if (a != "--help") std::fprintf(stderr, "unknown argument %s\n", a.c_str());
            std::fprintf(a == "--help" ? stdout : stderr,
                         "usage: bench_equilibrium [--quick] [--case NAME] [--reps N] [--seconds S] [--sweep] "
                         "[--dump] [--read-derivatives] [--read-g] [--data DIR]\n");
            return a == "--help" ? 0 : 2;
        }
    }
    if (quick) reps = 1;
    int failures = 0;

    std::printf("%-24s %8s %12s %6s\n", "case", "T/K", "median ms", "runs");
    for (const Case& c : cases()) {
        if (!only.empty() && std::string(c.label).find(only) == std::string::npos) continue;
        if (!load(c)) {
            ++failures;
            continue;
        }
        const int32_t first = calculate(false);  // warm-up, also the check that it succeeds
        if (first != 0) {
            std::printf("%-24s %8.1f   no equilibrium (error %d)\n", c.label, c.temperature, first);
            ++failures;
            continue;
        }
        std::vector<double> times;
        const double start = now_ms();
        for (int r = 0; reps > 0 ? r < reps : (r < 5 || now_ms() - start < 1000.0 * seconds); ++r) {
            const double t0 = now_ms();
            calculate(false);
            times.push_back(now_ms() - t0);
        }
        std::printf("%-24s %8.1f %12.4f %6zu\n", c.label, c.temperature, median(times), times.size());
        if (do_dump) dump(c);
    }

    if (!only.empty() && !want_sweep) return failures == 0 ? 0 : 1;
    const int points = quick ? 5 : 50;
    std::printf("\n%-24s %-14s %14s %14s %8s\n", "sweep", "T/K", "TQCE ms/pt", "TQCEN ms/pt", "failed");
    for (const Sweep& s : sweeps) {
        if (!only.empty() && std::string(s.label).find(only) == std::string::npos) continue;
        const Case* c = nullptr;
        for (const Case& k : cases())
            if (std::strcmp(k.label, s.label) == 0) c = &k;
        if (c == nullptr || !load(*c)) {
            ++failures;
            continue;
        }
        double ms[2] = {0.0, 0.0};
        int failed = 0;
        for (int estimate = 0; estimate < 2; ++estimate) {
            set_condition("T", 0, s.from);
            calculate(false);
            const double t0 = now_ms();
            for (int k = 0; k < points; ++k) {
                set_condition("T", 0, s.from + (s.to - s.from) * k / (points - 1));
                if (calculate(estimate == 1) != 0) {
                    ++failed;
                } else if (do_dump) {
                    int32_t zero = 0, e = 0;
                    double g = 0.0;
                    TQGETR("G", 1, &zero, &zero, &g, &e);
                    std::printf("  %s-sweep%d G %d %.17g\n", s.label, estimate, k, g);
                }
            }
            ms[estimate] = (now_ms() - t0) / points;
        }
        char range[32];
        std::snprintf(range, sizeof range, "%.0f-%.0f", s.from, s.to);
        std::printf("%-24s %-14s %14.4f %14.4f %8d\n", s.label, range, ms[0], ms[1], failed);
    }
    return failures == 0 ? 0 : 1;
}
