// End-to-end equilibria against the reference results of an independent
// program: integral G, the chemical potentials of the species present and the
// number of stable phases, for data-files whose models agree with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calculation/calculation.hpp"
#include "calculation/evaluation.hpp"
#include "minimiser/minimiser.hpp"
#include "exported_guard.hpp"
#include "test_support.hpp"

using namespace thermocore;

namespace {

void set_condition(const char* option, int32_t component, double value) {
    int32_t indexp = 0;
    int32_t indexc = component;
    int32_t numcon = 0;
    int32_t err = 0;
    TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &indexp, &indexc, &value, &numcon,
           &err);
    ASSERT_EQ(err, 0) << option;
}

std::string element_name(int32_t e) {
    char name[25];
    int32_t index = e;
    int32_t err = 0;
    TQGNSC(&index, name, 24, &err);
    std::string n(name, 24);
    n.erase(n.find_last_not_of(' ') + 1);
    return n;
}

// mu/RT of species i as the minimiser leaves it: the mixture potential of a
// solution constituent; a stoichiometric species is a pure phase at unit
// activity, so its potential is its standard Gibbs energy.
double species_potential(int32_t i) { return i >= FIRST_PURE_SPECIES ? STANDARD_G(i) : CHEMICAL_POTENTIAL(i); }

using Amounts = std::vector<std::pair<std::string, double>>;

// One equilibrium through the conditions and the minimiser on the loaded
// file; false when the run could not be made (the reason is reported).
bool minimise(double t_kelvin, double p_atm, const Amounts& amounts) {
    GAS_CONSTANT = test_support::PEER_R;
    set_condition("T", 0, t_kelvin);
    set_condition("P", 0, p_atm * 1.01325);
    for (const auto& [element, amount] : amounts) {
        int32_t index = 0;
        int32_t err = 0;
        TQINSC(element.c_str(), static_cast<int64_t>(element.size()), &index, &err);
        EXPECT_EQ(err, 0) << element;
        set_condition("IA", index, amount);
    }
    // The working value of every entry is a fresh copy of its amount, as the
    // calculation sequence makes it; otherwise the entries would keep the
    // values of the previous case.
    for (int32_t i = 1; i <= CONDITION_COUNT; ++i) INCOMING_SEARCH_TRIAL(i) = INCOMING_AMOUNT(i, 1);
    CURRENT_RT = GAS_CONSTANT * CURRENT_TEMPERATURE;
    TARGET_KIND = 0;
    TARGET_VARIABLE = 0;
    try {
        PREPARE_AND_MINIMISE(1);
    } catch (const NotBuilt& e) {
        // The result evaluation runs after the minimiser; everything
        // compared here is the minimiser's.
        if (std::string(e.what()).find("EVALUATE_RESULTS") == std::string::npos) {
            ADD_FAILURE() << e.what();
            return false;
        }
    }
    EXPECT_LE(CALCULATION_STATE, 0);
    return CALCULATION_STATE <= 0;
}

// Loads the file of one reference case and runs it.
bool run_case(const test_support::Json& c) {
    EXPECT_EQ(test_support::load_datafile(c.find("data_file")->text), 0);
    double t = c.find("temperature")->number;
    if (c.find("temperature_unit")->text == "C") t += 273.15;
    Amounts amounts;
    for (const auto& [element, amount] : c.find("amounts")->members) amounts.emplace_back(element, amount.number);
    return minimise(t, c.find("pressure")->number, amounts);
}

std::string trimmed(std::string_view v) {
    const auto b = v.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(v.substr(b, v.find_last_not_of(' ') - b + 1));
}

// The reference's chemical potential of species i in a stable phase of the
// same name, or null when it lists none.
const test_support::Json* listed_species_potential(const test_support::Json& res, int32_t i) {
    std::string phase = trimmed(PHASE_NAMES(SPECIES_PHASE(i)).view());
    phase = phase.substr(0, phase.find('#'));  // the copies of a phase are NAME#j
    // A quadruplet is named by its four members (A-B-X-Y) there.
    const std::string names[] = {trimmed(SPECIES_NAMES(i).view().substr(0, 25)), trimmed(PAIR_NAMES(i).view())};
    for (const auto& p : res.find("stable_phases")->items) {
        const std::string n = p.find("name")->text;
        if (n.substr(0, n.find('#')) != phase) continue;
        const auto* list = p.find("species_chemical_potentials_J_per_mol");
        if (list == nullptr || list->kind != test_support::Json::Object) continue;
        for (const auto& name : names)
            if (const auto* v = name.empty() ? nullptr : list->find(name)) return v;
    }
    return nullptr;
}

// The Gibbs energy of the system as the evaluation after the minimiser sums
// it (J). The evaluation re-expresses the amounts of site-scaled and pair
// phases for the results, so a sum of amounts times the minimiser's
// potentials no longer describes the equilibrium afterwards.
double integral_gibbs_energy() { return SYSTEM_PROPERTY(4); }

int32_t phases_present() {
    int32_t present = 0;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) present += (PHASE_PRESENT(p) & 1) != 0;
    return present;
}

void compare_with_reference(const test_support::Json& c, double loose_rt) {
    const auto& res = *c.find("results");
    const double rt = GAS_CONSTANT * CURRENT_TEMPERATURE;
    const double g_ref = res.find("integral_gibbs_energy_J")->number;
    EXPECT_NEAR(integral_gibbs_energy(), g_ref, 1e-6 * std::fabs(g_ref));

    // The species present, against two descriptions of the same equilibrium
    // in the reference: its species potentials where it lists the species
    // in a stable phase of the same name (any copy of a phase in a
    // miscibility gap: at equilibrium all copies share the potentials), and
    // mu_i = sum over the elements of a_ie mu_e from its element potentials,
    // with a_ie per mole of the species as the model counts it (per mole of
    // sites, per charge of a quasichemical unit), the unit of its amount and
    // potential. The element potentials agree to about 1e-6 each, so a sum
    // agrees to 1e-6 of the magnitudes of its terms (which may nearly cancel).
    // The two descriptions disagree with each other by up to about 1e-5 RT
    // where the other program stopped iterating: its element potentials are
    // its last multipliers, its species potentials are recomputed from the
    // model (WAuArO-1.dat, W1 Au3 Ar5 O2 at 1600 K, one phase of fixed
    // composition: W 28403.2523 J as a species, 28403.1330 J as an element
    // potential; AlMg-Liang.dat, Al0.1 Mg0.9 at 300 K: the end-members of
    // A12_ALMG 1.17 J per formula unit apart). No value can meet both there,
    // so a species passes when it agrees with either.
    const auto& mu = *res.find("element_potentials_J_per_mol");
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
        if (!(SPECIES_AMOUNT(i) > 1e-8)) continue;
        const double got = species_potential(i) * rt;
        double want = 0.0;
        double scale = 1.0;
        for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) {
            if (MODEL_STOICHIOMETRY(i, e) == 0.0) continue;
            const auto* m = mu.find(element_name(e));
            ASSERT_NE(m, nullptr) << element_name(e);
            want += MODEL_STOICHIOMETRY(i, e) * m->number;
            scale += std::fabs(MODEL_STOICHIOMETRY(i, e) * m->number);
        }
        if (std::fabs(got - want) <= std::max(1e-6 * scale, loose_rt * rt)) continue;
        const auto* listed = i < FIRST_PURE_SPECIES ? listed_species_potential(res, i) : nullptr;
        if (listed == nullptr) {
            EXPECT_NEAR(got, want, std::max(1e-6 * scale, loose_rt * rt))
                << "species " << i << " (from the element potentials)";
            continue;
        }
        // The reference counts a sublattice end-member per formula unit as
        // written, the model per mole of sites.
        const int32_t ph = SPECIES_PHASE(i);
        const double per_unit = PHASE_FLAGS(ph, 1) == 1 ? 1.0 / SITE_SUM_INVERSE(ph) : 1.0;
        EXPECT_NEAR(got * per_unit, listed->number,
                    std::max(1e-6 * std::fabs(listed->number), loose_rt * rt * per_unit))
            << "species " << i << " " << trimmed(SPECIES_NAMES(i).view().substr(0, 25))
            << "; from the element potentials " << want;
    }
    // Stable phases: as many phases present as the reference lists with an amount.
    int32_t stable = 0;
    for (const auto& p : res.find("stable_phases")->items)
        if (p.find("moles")->number > 1e-8) ++stable;
    EXPECT_EQ(phases_present(), stable);
}

// Cases where the reference is known to be wrong (its README lists them): a
// correct minimiser finds a lower Gibbs energy there.
struct KnownPeerError {
    const char* id;
    const char* why;
};
const KnownPeerError known_peer_errors[] = {
    {"sweep:ClAlNa:c1:T1000", "pure NaCl below its melting point (about 1073.80 K): the other program returns the "
                              "liquid; the solid is about 1.9 kJ lower"},
};

// Cases where the reference stopped short of equilibrium: its own species
// potentials cannot be written as sums of element potentials. ClAlNa.dat,
// Na1 Al1 Cl3 at 1000 K: the model here, evaluated at the reference's
// quadruplet fractions of MSsoln, gives its listed potentials to 3e-6 J,
// but the best least-squares element potentials leave residuals up to
// 0.05 J (6e-6 RT) on them (equilibrium would leave none), and the amount
// of NaCl_S1(s) moves by 4e-4 relative. Here G agrees to 1e-11; the species
// potentials are compared to 2e-5 RT, a few times that misfit.
struct LooseCase {
    const char* id;
    double tolerance_rt;
};
const LooseCase loosely_converged[] = {{"TestThermo63", 2e-5}, {"sweep:ClAlNa:c2:T1000", 2e-5}};

const KnownPeerError* known_peer_error(const std::string& id) {
    for (const auto& k : known_peer_errors)
        if (id == k.id) return &k;
    return nullptr;
}

double loose_tolerance(const std::string& id) {
    for (const auto& k : loosely_converged)
        if (id == k.id) return k.tolerance_rt;
    return 0.0;
}

void run_file(const std::string& file) {
    auto ref = test_support::load_reference("equilibria.json");
    if (!ref) GTEST_SKIP() << "reference results absent";
    int32_t cases = 0;
    for (const auto& c : ref->items) {
        if (c.find("data_file")->text != file) continue;
        const std::string id = c.find("id")->text;
        SCOPED_TRACE(file + " " + id);
        if (!run_case(c)) continue;
        ++cases;
        if (const auto* k = known_peer_error(id)) {
            SCOPED_TRACE(k->why);
            EXPECT_LT(integral_gibbs_energy(), c.find("results")->find("integral_gibbs_energy_J")->number - 1.0);
            continue;
        }
        compare_with_reference(c, loose_tolerance(id));
    }
    if (cases == 0) GTEST_SKIP() << "no reference case for " << file;
}

class MinimiserReference : public ::testing::TestWithParam<const char*> {};

TEST_P(MinimiserReference, GibbsEnergyPotentialsAndPhases) { run_file(GetParam()); }

// Ideal gas with pure phases, then the solution models whose potentials agree
// with the reference: RKMP, QKTO, SUBL, SUBG/SUBQ.
INSTANTIATE_TEST_SUITE_P(Files, MinimiserReference,
                         ::testing::Values("CO.dat", "HO.dat", "WAuArO-1.dat", "WAuArO-2.dat", "CsI-Pham.dat",
                                           "NobleMetals-Kaye.dat", "AlMg-Liang.dat", "ZrH-Dupin.dat",
                                           "CuFeC-Kang.dat", "ClAlNa.dat"),
                         [](const auto& info) {
                             std::string n = info.param;
                             n = n.substr(0, n.find('.'));
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

// What the minimiser leaves for a stoichiometric phase, present and absent,
// run after run on one loaded file (nothing of one run may leak into the
// next): graphite in CO.dat.
TEST(MinimiserResults, StoichiometricPhasePresentOrAbsent) {
    if (test_support::load_datafile("CO.dat") != 0) GTEST_SKIP() << "CO.dat absent";
    int32_t graphite = 0;
    for (int32_t i = FIRST_PURE_SPECIES; i <= NUM_SPECIES; ++i)
        if (trimmed(SPECIES_NAMES(i).view().substr(0, 25)) == "C_Graphite(s)") graphite = i;
    ASSERT_NE(graphite, 0);
    int32_t phase = 0;
    for (int32_t p = NUM_SOLUTION_PHASES + 1; p <= LAST_PHASE_INDEX; ++p)
        if (PURE_PHASE_SPECIES(p) == graphite) phase = p;
    ASSERT_NE(phase, 0);

    struct Case {
        double t, c, o;
        bool present;
    };
    // C + O below about 1000 K: CO and graphite; above it, or with C + 2 O,
    // the gas alone. The first case comes back at the end.
    const Case cases[] = {{300, 1, 1, true}, {3000, 1, 1, false}, {300, 1, 2, false}, {1600, 1, 1, true},
                          {300, 1, 1, true}};
    double g_first = 0.0;
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.t) + " K, O/C " + std::to_string(k.o / k.c));
        ASSERT_TRUE(minimise(k.t, 1.0, {{"C", k.c}, {"O", k.o}}));
        // mu/RT of graphite at the component potentials the minimiser left.
        double at_potentials = 0.0;
        for (int32_t j = 1; j <= NUM_MINIMISER_COMPONENTS; ++j)
            at_potentials += MINIMISER_STOICHIOMETRY(graphite, j) * ELEMENT_POTENTIAL(j);
        const double tol = 1e-9 * std::max(1.0, std::fabs(at_potentials));
        EXPECT_NE(PHASE_PRESENT(1) & 1, 0);  // the gas
        if (k.present) {
            EXPECT_GT(SPECIES_AMOUNT(graphite), 1e-6);
            EXPECT_NE(PHASE_PRESENT(phase) & 1, 0);
            EXPECT_EQ(PHASE_DRIVING_FORCE(phase), 0.0);
            EXPECT_NEAR(STANDARD_G(graphite), at_potentials, tol);  // unit activity
        } else {
            EXPECT_EQ(SPECIES_AMOUNT(graphite), 0.0);
            EXPECT_EQ(PHASE_PRESENT(phase) & 1, 0);
            // ln of the activity graphite would have, per atom for the phase.
            EXPECT_NEAR(SPECIES_DRIVING_FORCE(graphite), at_potentials - STANDARD_G(graphite), tol);
            EXPECT_LT(SPECIES_DRIVING_FORCE(graphite), -1e-3);
            EXPECT_DOUBLE_EQ(PHASE_DRIVING_FORCE(phase),
                             INVERSE_ATOM_COUNT(graphite) * SPECIES_DRIVING_FORCE(graphite));
        }
        if (&k == &cases[0]) g_first = integral_gibbs_energy();
    }
    EXPECT_NEAR(integral_gibbs_energy(), g_first, 1e-9 * std::fabs(g_first));
}

}  // namespace
