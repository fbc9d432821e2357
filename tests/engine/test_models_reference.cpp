// Chemical potentials of the solution phases of solved equilibria of an
// independent program: each stable solution phase is put at the reference
// composition and evaluated; mu = CHEMICAL_POTENTIAL x R T must match the
// reference's potentials. One test per model code; a model whose routines are
// not written yet is skipped with the routine's name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine_state.hpp"
#include "models/models.hpp"
#include "properties/phase_assembly.hpp"
#include "exported_guard.hpp"
#include "properties/standard_state.hpp"
#include "test_support.hpp"

using namespace thermocore;
using test_support::Json;
using test_support::PEER_R;

namespace {

std::string clean(std::string_view s) {
    std::string out(s);
    while (!out.empty() && (out.back() == ' ' || out.back() == '\0')) out.pop_back();
    size_t b = 0;
    while (b < out.size() && out[b] == ' ') ++b;
    return out.substr(b);
}

const Json* reference() {
    static std::unique_ptr<Json> ref = test_support::load_reference("equilibria.json");
    return ref.get();
}

// Solution phase of the reference name ("NAME" or "NAME#j" for the j-th copy); 0 when none.
int32_t find_phase(const std::string& ref_name) {
    // Copies of a repeated phase are stored as NAME#1, NAME#2, ...; the
    // reference names the first copy NAME.
    // The other program names its own instances of a miscibility gap
    // BASE#n or BASE#dupn; they are the base phase at another composition.
    // A phase whose name repeats in the data-file is NAME#n there, n its
    // position in the file; here its copies are NAME#1, NAME#2, ...
    const auto hash = ref_name.find('#');
    const std::string base = ref_name.substr(0, hash);
    const int32_t top = std::min<int32_t>(LAST_PHASE_INDEX, MAX_SOLUTION_PHASES);
    if (hash != std::string::npos && ref_name.find_first_not_of("0123456789", hash + 1) == std::string::npos &&
        hash + 1 < ref_name.size()) {
        const int32_t at = FIRST_PHASE_INDEX - 1 + std::stoi(ref_name.substr(hash + 1));
        if (at >= 1 && at <= std::min<int32_t>(NUM_SOLUTION_PHASES, top) && PHASE_FIRST(at) > 0) {
            const std::string here = clean(PHASE_NAMES(at).view());
            if (here.substr(0, here.find('#')) == base) return at;
        }
    }
    for (const std::string& want : {ref_name, base + "#1", base})
        for (int32_t p = 1; p <= top; ++p)
            if (PHASE_FIRST(p) > 0 && clean(PHASE_NAMES(p).view()) == want) return p;
    return 0;
}

// Species of phase p whose name (or generated pair/quadruplet name) is `name`.
int32_t find_species(int32_t p, const std::string& name) {
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        std::string s = clean(SPECIES_NAMES(i).view().substr(0, 28));
        if (s == name) return i;
        if (PHASE_FLAGS(p, 3) & 1) {
            if (clean(PAIR_NAMES(i).view()) == name) return i;
        }
    }
    return 0;
}

// Every species of phase p that the reference name `name` stands for. A
// neutral species of a SUBI phase is listed once for each cation (with the
// cation's charge times its formula); the reference has one entry for it. The
// other program also drops the first character of some of these names
// ("Cs2Te" -> "s2Te", "Te" -> "e", "S" -> ""), so a name that matches nothing
// is tried against the names without their first character.
std::vector<int32_t> subi_species(int32_t p, const std::string& name) {
    std::vector<int32_t> exact, cut;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) {
        const std::string s = clean(SPECIES_NAMES(i).view().substr(0, 28));
        if (s == name) exact.push_back(i);
        if (!s.empty() && s.substr(1) == name) cut.push_back(i);
    }
    return exact.empty() ? cut : exact;
}

bool same_member(std::string a, std::string b) {
    for (auto* t : {&a, &b})
        for (char& ch : *t) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return a == b;
}

// SUBI end-member fractions from the reference's site fractions. The two
// programs count the end members differently (the other program per formula
// for cation:anion, per cation for cation:vacancy and per molecule for a
// neutral, from amounts; here the fraction of an end member is the product of
// its site fractions), so the site fractions are what the two share.
bool subi_fractions_from_sites(int32_t p, const Json& ph) {
    const Json* sites = ph.find("sublattice_site_fractions");
    if (!sites || sites->items.size() != 2) return false;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) {
        double x = 1.0;
        for (int32_t s = 1; s <= 2; ++s) {
            const std::string member = clean(SUBLATTICE_NAMES(MEMBER_SITE(i, s), s).view());
            double y = 0.0;
            for (const auto& [name, v] : sites->items[s - 1].find("site_fractions")->members)
                if (same_member(name, member)) y = v.number;
            x *= y;
        }
        MOLE_FRACTION(i) = x;
    }
    return true;
}

// The fractions above are per formula at the liquid's own site number Q
// (the mean cation charge, 1 with vacancies alone on the second
// sublattice): the scale its cation:vacancy rows hold for them.
double formula_scale(int32_t p) {
    double q = 0.0;
    bool anion = false;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) {
        q += CHARGE_MAGNITUDE(MEMBER_SITE(i, 1)) * MOLE_FRACTION(i);
        if (MEMBER_SITE(i, 2) != SUBI_SPECIAL_INDEX(p) && MOLE_FRACTION(i) > 0.0) anion = true;
    }
    return anion && q > 0.0 ? q : 1.0;
}

// The part of the magnetic potentials of phase p that comes from the
// derivatives of its Curie/Neel temperature (over RT), left in WORK.
void neel_derivative_part(int32_t p, std::vector<double>& work) {
    ADD_MAGNETIC_CONTRIBUTION(p, 2);
    MAG_G_TERM = 0.0;       // no total and no moment term:
    MAG_RECIP_BETA1 = 0.0;  // only the Tc derivatives are distributed
    ASSEMBLE_PHASE_PROPERTIES(p, 7);
    work.assign(PHASE_LAST_BASIC(p) + 1, 0.0);
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) work[i] = CHEMICAL_POTENTIAL(i);
}

struct Outcome {
    int phases = 0, species = 0;
    std::vector<std::string> bad;
    double worst = 0.0;
};

std::string model_of(const Json& phase) {
    const Json* m = phase.find("model");
    return m ? m->text : std::string();
}

void evaluate_model(const std::string& model, Outcome& out) {
    std::string loaded;
    for (const Json& c : reference()->items) {
        const Json& results = *c.find("results");
        const Json* stable = results.find("stable_phases");
        if (!stable) continue;
        bool wanted = false;
        for (const Json& ph : stable->items)
            if (ph.find("kind")->text == "solution" && model_of(ph) == model) wanted = true;
        if (!wanted) continue;

        const std::string file = c.find("data_file")->text;
        if (file != loaded) {
            ASSERT_EQ(test_support::load_datafile(file), 0) << file;
            loaded = file;
        }
        double T = c.find("temperature")->number;
        if (c.find("temperature_unit")->text == "C") T += 273.15;
        GAS_CONSTANT = PEER_R;
        CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
        CURRENT_PRESSURE = EVAL_PRESSURE = c.find("pressure")->number * 1.01325;
        CURRENT_RT = PEER_R * T;
        for (int32_t p = 1; p <= NUM_SOLUTION_PHASES; ++p) IONIC_STOICHIOMETRY_SCALE(p) = 1.0;
        EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);

        for (const Json& ph : stable->items) {
            if (ph.find("kind")->text != "solution" || model_of(ph) != model) continue;
            const std::string where = file + " T=" + std::to_string(T) + " " + ph.find("name")->text;
            const int32_t p = find_phase(ph.find("name")->text);
            if (p == 0) {
                out.bad.push_back(where + ": phase not found");
                continue;
            }
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) MOLE_FRACTION(i) = SPECIES_AMOUNT(i) = 0.0;
            const bool subi = MODEL_CODE(p) == " SUBI ";
            auto species_of = [&](const std::string& name) {
                if (subi) return subi_species(p, name);
                const int32_t i = find_species(p, name);
                return i == 0 ? std::vector<int32_t>{} : std::vector<int32_t>{i};
            };
            const Json& x = *ph.find("species_mole_fractions");
            bool complete = true;
            for (const auto& [name, v] : x.members) {
                const std::vector<int32_t> found = species_of(name);
                if (found.empty()) {
                    out.bad.push_back(where + ": species " + name + " not found");
                    complete = false;
                    continue;
                }
                MOLE_FRACTION(found[0]) = v.number;
            }
            if (!complete) continue;
            if (subi && !subi_fractions_from_sites(p, ph)) {
                out.bad.push_back(where + ": no site fractions");
                continue;
            }
            if (subi) IONIC_STOICHIOMETRY_SCALE(p) = formula_scale(p);
            PHASE_AMOUNT(p) = ph.find("moles")->number;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) SPECIES_AMOUNT(i) = MOLE_FRACTION(i) * PHASE_AMOUNT(p);
            COMPUTE_PHASE_POTENTIALS(p, 3);
            ++out.phases;
            std::vector<double> mu_rt(PHASE_END(p) + 1, 0.0);
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) mu_rt[i] = CHEMICAL_POTENTIAL(i);
            // Above the Curie or Neel temperature (tau >= 1) the other
            // program gives the part of the potentials of a magnetic
            // sublattice phase that comes from the composition derivatives of
            // Tc the opposite sign, as if the derivative of g(tau) on that
            // branch had the wrong sign: ZIRC-test64 BCC_A2 (Cr-Fe, Curie,
            // 1600 K), FeMnCaS-2 FCC_A1 and CBCC_A12 (Neel). Its potentials
            // still sum to its Gibbs energy but are not its derivatives; ours
            // are (the magnetic tests check them against numerical
            // derivatives on both branches), and below Tc the two agree
            // (CuFeC-Kang BCC_A2 at 300 K). So above Tc the reference's
            // potentials are rebuilt from ours by flipping that part.
            const bool magnetic = MODEL_CODE(p).at(6) == 'M' && PHASE_FLAGS(p, 4) != 0;
            if (magnetic && PHASE_TC(p) != 0.0 && std::fabs(PHASE_TC(p)) <= EVAL_TEMPERATURE) {
                std::vector<double> tc_part;
                neel_derivative_part(p, tc_part);
                for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i) mu_rt[i] -= 2.0 * tc_part[i];
            }
            const Json& mu = *ph.find("species_chemical_potentials_J_per_mol");
            // Potentials of phases whose constituents are scaled to one mole
            // of sites are per mole of sites here, per formula unit there.
            const double per_formula = PHASE_FLAGS(p, 1) == 1 ? 1.0 / SITE_SUM_INVERSE(p) : 1.0;
            if (model == "SUBM") {
                // The other program's SUBM potentials are not the derivatives
                // of its own Gibbs energy: they add up to the same molar G as
                // ours (sum x mu, and its system G), but they split it
                // differently among the end members. With only LiF, NaF,
                // FeF3, KF and the Li-Na term, LiF and NaF get different
                // potentials although the term is symmetric in Li and Na; with
                // the Li-Na-K term on Cl it adds the molar excess per formula
                // unit once to every end member where the derivative adds
                // charge times the excess per equivalent. Ours are checked
                // against the derivative of n G in SubmPotentialsAreDerivatives;
                // here only the molar Gibbs energy is compared.
                double got = 0.0, want = 0.0;
                for (const auto& [name, v] : mu.members) {
                    const int32_t i = find_species(p, name);
                    got += x.find(name)->number * CHEMICAL_POTENTIAL(i) * PEER_R * T;
                    want += x.find(name)->number * v.number;
                }
                const double rel = std::fabs(got - want) / std::max(std::fabs(want), PEER_R * T);
                out.worst = std::max(out.worst, rel);
                ++out.species;
                if (!(rel <= 1e-6)) {
                    char buf[160];
                    std::snprintf(buf, sizeof buf, ": molar G got %.8g expected %.8g", got, want);
                    out.bad.push_back(where + buf);
                }
                continue;
            }
            for (const auto& [name, v] : mu.members) {
                for (const int32_t i : species_of(name)) {
                    // The other program takes ln x as ln 1e-75 below that fraction.
                    if (MOLE_FRACTION(i) < 1e-70) continue;
                    // SUBI units: a cation:vacancy end member is per formula
                    // at the current Q here (its stoichiometry follows Q), per
                    // cation there; a neutral species listed with a cation of
                    // charge v is per v molecules here (as the file writes
                    // it), per molecule there.
                    double unit = 1.0;
                    if (subi && SUBI_SPECIAL_MEMBER(p) > 0 && SUBLATTICE_MEMBER(i, 2) == SUBI_SPECIAL_MEMBER(p))
                        unit = IONIC_STOICHIOMETRY_SCALE(p);
                    else if (subi && CHARGE_SQUARE(MEMBER_SITE(i, 2)) == 0.0)
                        unit = CHARGE_MAGNITUDE(MEMBER_SITE(i, 1));
                    const double got = mu_rt[i] * PEER_R * T * per_formula / unit;
                    const double scale = std::max(std::fabs(v.number), PEER_R * T);
                    const double rel = std::fabs(got - v.number) / scale;
                    out.worst = std::max(out.worst, rel);
                    ++out.species;
                    if (!(rel <= 1e-6)) {
                        char buf[160];
                        std::snprintf(buf, sizeof buf, ": %s (%d) got %.8g expected %.8g", name.c_str(), i, got,
                                      v.number);
                        out.bad.push_back(where + buf);
                    }
                }
            }
        }
    }
}

class ModelReference : public ::testing::TestWithParam<const char*> {};

TEST_P(ModelReference, PotentialsAtReferenceCompositions) {
    if (!reference()) GTEST_SKIP() << "no reference file under " << test_support::shared_dir;
    Outcome out;
    evaluate_model(GetParam(), out);
    std::printf("[ model %-6s] %d phases, %d potentials, worst relative difference %.3g, %zu mismatches\n",
                GetParam(), out.phases, out.species, out.worst, out.bad.size());
    for (size_t k = 0; k < out.bad.size() && k < 12; ++k) ADD_FAILURE() << out.bad[k];
    EXPECT_TRUE(out.bad.empty()) << out.bad.size() << " mismatches";
}

INSTANTIATE_TEST_SUITE_P(ByModelCode, ModelReference,
                         ::testing::Values("IDMX", "RKMP", "RKMPM", "QKTO", "SUBL", "SUBLM", "SUBI", "SUBM",
                                           "SUBG", "SUBQ"),
                         [](const auto& info) { return std::string(info.param); });

// The potentials of the SUBM phase of ZrFeKClNaFOLi.dat must be the
// derivatives of n G with respect to the end-member amounts, G the molar
// Gibbs energy (sum x_i mu_i, which the reference comparison above checks).
// One composition per kind of mixing: cations only (the Li-Na term with Fe, K
// outside it), anions only on Li (reciprocal-free, excess-free O), the
// reciprocal Li, Zr | F, O system, and all fifteen end members.
TEST(SubmPotentials, AreDerivativesOfTheGibbsEnergy) {
    if (!std::ifstream(test_support::shared_dir + "/data/ZrFeKClNaFOLi.dat"))
        GTEST_SKIP() << "no ZrFeKClNaFOLi.dat under " << test_support::shared_dir;
    ASSERT_EQ(test_support::load_datafile("ZrFeKClNaFOLi.dat"), 0);
    const int32_t p = find_phase("testsoln");
    ASSERT_GT(p, 0);
    const double T = 1000.0;
    GAS_CONSTANT = PEER_R;
    CURRENT_TEMPERATURE = EVAL_TEMPERATURE = T;
    CURRENT_PRESSURE = EVAL_PRESSURE = 1.01325;
    CURRENT_RT = PEER_R * T;
    EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
    const int32_t first = PHASE_FIRST(p), last = PHASE_LAST_BASIC(p);
    ASSERT_EQ(last - first + 1, 15);

    // n G / RT for end-member amounts n (indexed from 0 = first).
    auto nG = [&](const std::vector<double>& n, std::vector<double>* mu) {
        double total = 0.0;
        for (double v : n) total += v;
        for (int32_t i = first; i <= last; ++i) MOLE_FRACTION(i) = n[i - first] / total;
        COMPUTE_PHASE_POTENTIALS(p, 3);
        double g = 0.0;
        for (int32_t i = first; i <= last; ++i) g += n[i - first] * CHEMICAL_POTENTIAL(i);
        if (mu) mu->assign(&CHEMICAL_POTENTIAL(first), &CHEMICAL_POTENTIAL(first) + n.size());
        return g;
    };
    // Amounts in the order LiF LiCl NaF NaCl Li2O Na2O FeF3 FeCl3 Fe2O3 KF KCl K2O ZrF ZrCl4 ZrO2.
    const std::vector<std::vector<double>> cases = {
        {0.1, 0, 0.4, 0, 0, 0, 0.3, 0, 0, 0.2, 0, 0, 0, 0, 0},
        {0.3, 0.5, 0, 0, 0.2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
        {0.6, 0, 0, 0, 0.12, 0, 0, 0, 0, 0, 0, 0, 0.2, 0, 0.08},
        {0.03, 0.01, 0.06, 0.02, 0.03, 0.05, 0.08, 0.01, 0.08, 0.11, 0.02, 0.1, 0.14, 0.02, 0.25},
    };
    for (const auto& n : cases) {
        std::vector<double> mu;
        nG(n, &mu);
        for (size_t j = 0; j < n.size(); ++j) {
            if (n[j] == 0.0) continue;
            const double h = 1e-6;
            std::vector<double> up = n, down = n;
            up[j] += h;
            down[j] -= h;
            const double fd = (nG(up, nullptr) - nG(down, nullptr)) / (2.0 * h);
            EXPECT_NEAR(mu[j], fd, 1e-6) << "end member " << j + 1 << " of case with n[0] = " << n[0];
        }
    }
}

}  // namespace
