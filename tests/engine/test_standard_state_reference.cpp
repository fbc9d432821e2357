// The shared data-files against the reference values of an independent
// program: the Gibbs-energy polynomial of every species at several
// temperatures, the magnetic term of species with magnetic data, and the
// magnetic contribution and site fractions of the magnetic solution phases
// of two files. Files the reader cannot load yet are reported and skipped.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "properties/standard_state.hpp"
#include "test_support.hpp"
#include "thermocore.h"

using namespace thermocore;

namespace {

using test_support::Json;
using test_support::load_datafile;
using test_support::PEER_R;

const std::string kShared = test_support::shared_dir;

std::unique_ptr<Json> load_reference() { return test_support::load_reference("standard_gibbs.json"); }

// A stored name without the leading blank, the status marker and trailing
// blanks; also the reference's keys without a trailing '#' and blanks.
std::string clean(std::string_view s) {
    std::string out(s);
    const auto hash = out.find('#');
    if (hash != std::string::npos) out.erase(hash);
    while (!out.empty() && (out.back() == ' ' || out.back() == '\0')) out.pop_back();
    size_t b = 0;
    while (b < out.size() && out[b] == ' ') ++b;
    return out.substr(b);
}

std::string species_name(int32_t i) { return clean(SPECIES_NAMES(i).view().substr(0, 28)); }
std::string phase_name(int32_t p) { return clean(PHASE_NAMES(p).view()); }

// Reference phase key -> base name ("NAME#n" for a repeated name).
std::string base_name(const std::string& key) {
    const auto h = key.rfind('#');
    if (h != std::string::npos && h + 1 < key.size() &&
        key.find_first_not_of("0123456789", h + 1) == std::string::npos)
        return key.substr(0, h);
    return key;
}

struct Mismatch {
    std::string what;
    double got, expected;
};

double polynomial_J(int32_t i, double T) {
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
    CURRENT_PRESSURE = EVAL_PRESSURE = 1.0;
    set_gibbs_t_functions();
    return range_gibbs_over_rt(i) * GAS_CONSTANT * T;
}

// Compares one species with its reference entry.
void compare_species(const std::string& file, const std::string& label, int32_t i, const Json& ref,
                     std::vector<Mismatch>& bad, int& compared) {
    if (const Json* g = ref.find("G_J_per_mol")) {
        for (const auto& [tkey, value] : g->members) {
            const double T = std::atof(tkey.c_str());
            const double got = polynomial_J(i, T);
            const double expected = value.number;
            ++compared;
            if (!(std::fabs(got - expected) <= std::max(1e-9 * std::fabs(expected), 1e-6)))
                bad.push_back({file + " " + label + " G at " + tkey, got, expected});
        }
    }
    if (const Json* m = ref.find("G_magnetic_J_per_mol")) {
        // The reader takes a stored antiferromagnetic factor within 1e-6 of
        // 1/3 (files write 0.333333) as 1/3 exactly; the other program uses
        // the digits as written. Where the factor was taken as 1/3, the term
        // must match the reference when evaluated with the written digits.
        const int32_t p = SPECIES_PHASE(i);
        const int32_t row = p <= NUM_SOLUTION_PHASES ? PHASE_FIRST(p) : i;
        const double factor = MAGNETIC_STRUCTURE(row, 2);
        for (const auto& [tkey, value] : m->members) {
            const double T = std::atof(tkey.c_str());
            CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
            CURRENT_RT = GAS_CONSTANT * T;
            if (factor == 1.0 / 3.0) MAGNETIC_STRUCTURE(row, 2) = 0.333333;
            ADD_MAGNETIC_CONTRIBUTION(p, -i);
            MAGNETIC_STRUCTURE(row, 2) = factor;
            // The term is R T ln(beta+1) g: compare at the other program's R.
            const double got = PHASE_PROPERTY_WORK(4) * PEER_R * T;
            const double expected = value.number;
            ++compared;
            if (!(std::fabs(got - expected) <= std::max(1e-9 * std::fabs(expected), 1e-6)))
                bad.push_back({file + " " + label + " magnetic G at " + tkey, got, expected});
        }
    }
}

}  // namespace

// Every species of every file that loads: the range polynomial reproduces
// the reference G (relative 1e-9, absolute 1e-6 J/mol near zero) and the
// magnetic term where the reference gives one.
TEST(StandardStateReference, GibbsEnergyOfEveryLoadedFile) {
    const auto ref = load_reference();
    if (!ref) GTEST_SKIP() << "reference values not found under " << kShared << "/reference";
    const Json* files = ref->find("data_files");
    ASSERT_NE(files, nullptr);

    std::vector<Mismatch> bad;
    std::vector<std::string> not_loaded, unmatched;
    int loaded = 0;
    for (const auto& [file, entry] : files->members) {
        const int32_t err = load_datafile(file);
        if (err != 0) {
            not_loaded.push_back(file + " (error " + std::to_string(err) + ")");
            continue;
        }
        ++loaded;
        int compared = 0;

        // Solution phases: the k-th reference phase of a name is our k-th
        // phase of that name.
        std::map<std::string, int> seen_ref, seen_ours;
        if (const Json* sol = entry.find("solution_phases")) {
            for (const auto& [key, phase] : sol->members) {
                const std::string base = base_name(key);
                const int k = ++seen_ref[base];
                int32_t p = 0;
                for (int32_t q = 1, n = 0; q <= NUM_SOLUTION_PHASES; ++q)
                    if (PHASE_LAST(q) >= PHASE_FIRST(q) && phase_name(q) == base && ++n == k) {
                        p = q;
                        break;
                    }
                const Json* species = phase.find("species");
                if (!species) continue;  // quadruplet liquids: end-member data only
                if (p == 0) {
                    unmatched.push_back(file + " phase " + key);
                    continue;
                }
                for (const auto& [name, data] : species->members) {
                    int32_t found = 0;
                    // The other program names the neutral species of a SUBI
                    // phase, which the file repeats after every cation, NAME,
                    // NAME#dup2, NAME#dup3 ...; it drops the first character
                    // of those names (written with a "*" marker), and where
                    // nothing is left it says "<unnamed species K (SUBI
                    // neutral)>", K the position in the phase.
                    int unnamed = 0;
                    if (std::sscanf(name.c_str(), "<unnamed species %d", &unnamed) == 1) {
                        if (unnamed >= 1 && PHASE_FIRST(p) + unnamed - 1 <= PHASE_LAST(p))
                            found = PHASE_FIRST(p) + unnamed - 1;
                    } else {
                        const auto dup = name.find("#dup");
                        int occurrence = dup == std::string::npos ? 1 : std::atoi(name.c_str() + dup + 4);
                        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p) && !found; ++i)
                            if (species_name(i) == clean(name) && --occurrence == 0) found = i;
                        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p) && !found; ++i)
                            if (species_name(i).substr(1) == clean(name)) found = i;
                    }
                    if (!found) {
                        unmatched.push_back(file + " " + key + ":" + name);
                        continue;
                    }
                    compare_species(file, key + ":" + name, found, data, bad, compared);
                }
            }
        }
        if (const Json* pure = entry.find("pure_condensed_phases")) {
            for (const auto& [name, data] : pure->members) {
                // Placeholders ("#"): the other program gives them 1e6 J/mol
                // of its own, not the file's equation (all zero here).
                if (name.find('#') != std::string::npos) continue;
                int32_t found = 0;
                for (int32_t i = FIRST_PURE_SPECIES; i <= NUM_SPECIES && !found; ++i)
                    if (species_name(i) == clean(name)) found = i;
                if (!found) {
                    unmatched.push_back(file + " " + name);
                    continue;
                }
                compare_species(file, name, found, data, bad, compared);
            }
        }
        EXPECT_GT(compared, 0) << file;
    }

    std::ostringstream report;
    report << loaded << " files loaded";
    if (!not_loaded.empty()) {
        report << "; not loaded yet:";
        for (const auto& f : not_loaded) report << " " << f;
    }
    std::cout << "[ reference ] " << report.str() << "\n";
    for (const auto& u : unmatched) std::cout << "[ reference ] no species here for " << u << "\n";
    for (size_t k = 0; k < bad.size() && k < 40; ++k)
        ADD_FAILURE() << bad[k].what << ": " << bad[k].got << " J/mol, reference " << bad[k].expected;
    EXPECT_TRUE(bad.empty()) << bad.size() << " values differ";
    EXPECT_TRUE(unmatched.empty()) << unmatched.size() << " reference entries without a species";
    if (loaded == 0) GTEST_SKIP() << "no data-file loads yet: " << report.str();
}

// The magnetic solution phases of two files: site fractions from an even
// composition sum to 1 on every sublattice, and the phase's magnetic G/RT
// is the published formula at the mole-fraction averages of Tc and beta
// (these phases carry no magnetic interaction terms).
TEST(StandardStateReference, MagneticPhasesOfSharedFiles) {
    std::vector<std::string> skipped;
    int phases = 0;
    for (const char* file : {"AlMg-Liang.dat", "ZrH-Dupin.dat"}) {
        const int32_t err = load_datafile(file);
        if (err != 0) {
            skipped.push_back(std::string(file) + " (error " + std::to_string(err) + ")");
            continue;
        }
        for (int32_t p = 1; p <= NUM_SOLUTION_PHASES; ++p) {
            if (MODEL_CODE(p).at(6) != 'M' || PHASE_LAST_BASIC(p) < PHASE_FIRST(p)) continue;
            SCOPED_TRACE(std::string(file) + " " + phase_name(p));
            ++phases;
            const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p);
            const double x = 1.0 / (last - first + 1);
            for (int32_t i = first; i <= last; ++i) MOLE_FRACTION(i) = x;
            if (PHASE_FLAGS(p, 4) != 0) {
                COMPUTE_SITE_FRACTIONS(p, 0);
                COMPUTE_SITE_FRACTIONS(p, 1);
                for (int32_t s = 1; s <= NUM_SUBLATTICES(p); ++s) {
                    double sum = 0.0;
                    for (int32_t j = first; j <= SITE_LAST(p, s); ++j) sum += SITE_FRACTION(j, s);
                    EXPECT_NEAR(sum, 1.0, 1e-12) << "sublattice " << s;
                }
            }
            double tc = 0.0, beta = 0.0;
            for (int32_t i = first; i <= last; ++i) {
                tc += x * CONSTITUENT_DATA(i, 1);
                beta += x * CONSTITUENT_DATA(i, 2);
            }
            if (MAG_LAST(p) >= MAG_FIRST(p)) continue;  // terms: covered with fixtures
            const double f = MAGNETIC_STRUCTURE(first, 2), pst = MAGNETIC_STRUCTURE(first, 1);
            if (tc < 0.0) tc = -f * tc;
            if (beta < 0.0) beta = -f * beta;
            for (double T : {300.0, 1000.0}) {
                CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
                CURRENT_RT = GAS_CONSTANT * T;
                ADD_MAGNETIC_CONTRIBUTION(p, 2);
                double expected = 0.0;
                if (tc > 1e-25) {
                    const double tau = T / tc;
                    const double A = 518.0 / 1125.0 + 11692.0 / 15975.0 * (1.0 / pst - 1.0);
                    const double g = tau < 1.0 ? 1.0 - (79.0 / (140.0 * pst * tau) +
                                                         474.0 / 497.0 * (1.0 / pst - 1.0) *
                                                             (std::pow(tau, 3) / 6.0 + std::pow(tau, 9) / 135.0 +
                                                              std::pow(tau, 15) / 600.0)) /
                                                            A
                                               : -(std::pow(tau, -5) / 10.0 + std::pow(tau, -15) / 315.0 +
                                                   std::pow(tau, -25) / 1500.0) /
                                                     A;
                    expected = std::log(beta + 1.0) * g;
                }
                EXPECT_NEAR(PHASE_TOTAL_WORK, expected, 1e-12) << "T " << T;
            }
        }
    }
    if (phases == 0) {
        std::string reason = "no magnetic phase loaded:";
        for (const auto& s : skipped) reason += " " + s;
        GTEST_SKIP() << reason;
    }
}
