// Equilibria against the reference results of an independent program, every
// case of ../shared/reference/equilibria.json and pressure.json on every
// shared data-file, through the exported routines only (load, TQSETC T/P/IA,
// TQCE, TQGETR, TQGTLC, TQBOND), compared as
// ../shared/tools/refcheck/check-equilibria compares: integral G, potentials
// of the system components, the stable phases, phase amounts, constituent and
// site fractions and quadruplet fractions, with the same tolerances; and on
// every case two checks that need no reference: the phases hold exactly the
// incoming amounts, and G equals the sum of n mu over the system components.
// The same two checks run on the data-files of ../shared/data-extra over a
// small grid of temperatures and compositions.
//
// How to keep the two tables below:
// - kKnownFaults: the cases that disagree today through a fault of ours, with
//   the kind of fault. A listed case that agrees fails the test ("now agrees:
//   remove it from kKnownFaults"): delete its line when a fix lands. A case
//   not listed that disagrees fails the test with its findings.
// - kAcceptedDifferences: the cases where the reference is wrong, each with
//   its kind, both G values, the potential or fraction that differs (ours and
//   the reference's) and the evidence. An entry whose case agrees fails the
//   test, and so does one whose values moved from those written. The
//   reference comparisons of such a case are waived while, by kind:
//   . LowerG: our G stays below the reference's;
//   . every other kind: nothing but that one quantity differs (G, phases,
//     amounts and fractions agree), and our potentials are an equilibrium of
//     our phases: sum_j nu_ij mu_j = mu_i for every constituent present
//     (mu_i from TQGETR GM, within the tolerances of the potentials) and no
//     entered phase absent has a positive driving force; besides,
//     SplitUndetermined: the reference's potentials are one too (another of
//     the valid splits); SplitFixedByTraces, ReferenceOffEquilibrium: they
//     miss a constituent present; ReferenceFraction: the reference's fraction
//     would move its constituent's potential by over 100 times the tolerance
//     of the potentials, on which both agree; GasConstant: the case run again
//     with the reference's gas constant gives the reference's fraction within
//     the tolerance that makes no allowance for the gas constant, and differs
//     in nothing else but potentials.
//   A case where a potential and a fraction both differ has one entry for
//   each (both kinds not LowerG). Mass balance and sum n mu = G are required
//   in every case.
// A LowerG entry may sit in kKnownFaults too (a reference error, and apart
// from it a fault of ours). EQUILIX_REFERENCE_VERBOSE=1 prints every case's
// findings and time, and the evidence of the accepted differences.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "calculation/calculation.hpp"
#include "calculation/evaluation.hpp"
#include "minimiser/minimiser.hpp"
#include "models/models.hpp"
#include "exported_guard.hpp"
#include "plain_minimisation.hpp"
#include "test_support.hpp"

using namespace thermocore;

namespace {

using test_support::Json;

// ---------------------------------------------------------------------------
// The tables.

enum class Fault {
    SubiCopies,        // a data-file holding a SUBI phase twice: mass balance broken
    NoConvergence,     // TQCE: "Equilibrium composition not obtained"
    Undetermined,      // a potential returned as undetermined for a component present
    InconsistentMu,    // our potentials contradict our own G (sum n mu != G)
    Metastable,        // a higher G than the reference: the minimum is missed
    Quadruplets,       // TQBOND answers 0 for quadruplets of two different pairs
    Precision,         // potentials, amounts or fractions a little beyond the tolerances
};

const char* fault_name(Fault f) {
    switch (f) {
        case Fault::SubiCopies: return "SUBI phase twice: mass balance";
        case Fault::NoConvergence: return "no convergence";
        case Fault::Undetermined: return "potential undetermined";
        case Fault::InconsistentMu: return "sum n mu != G";
        case Fault::Metastable: return "metastable result";
        case Fault::Quadruplets: return "TQBOND quadruplets";
        case Fault::Precision: return "precision";
    }
    return "?";
}

struct KnownFault {
    const char* id;
    Fault fault;
};

// KNOWN FAULTS: cases that disagree today through a fault of ours. Empty it
// as the fixes land.
const std::vector<KnownFault> kKnownFaults = {
};

// Why the reference is wrong, and what the test checks for it.
enum class Kind {
    LowerG,                   // ours has the lower G
    SplitUndetermined,        // the phases fix only combinations of potentials: both splits hold every
                              // constituent present and leave no absent phase a positive driving force
    SplitFixedByTraces,       // trace species fix the split: ours holds them, the reference's misses one
    ReferenceOffEquilibrium,  // the reference's potentials miss a constituent present by more than the tolerance
    ReferenceFraction,        // a fraction of the reference would move its constituent's potential far beyond the
                              // agreement of the potentials
    GasConstant,              // a fraction that follows the gas constant: rerun with the reference's, it agrees
};

const char* kind_name(Kind k) {
    switch (k) {
        case Kind::LowerG: return "lower G";
        case Kind::SplitUndetermined: return "potential split undetermined";
        case Kind::SplitFixedByTraces: return "split fixed by trace species";
        case Kind::ReferenceOffEquilibrium: return "reference potentials off equilibrium";
        case Kind::ReferenceFraction: return "reference fraction off equilibrium";
        case Kind::GasConstant: return "gas constant";
    }
    return "?";
}

struct AcceptedDifference {
    const char* id;
    Kind kind;
    double g_ours, g_reference;  // J
    const char* quantity;        // the potential or fraction that differs (none for LowerG)
    double ours, reference;
    const char* evidence;
};

// ACCEPTED DIFFERENCES: the reference is wrong there, or the comparison
// cannot hold.
const std::vector<AcceptedDifference> kAcceptedDifferences = {
    {"sweep:ClAlNa:c1:T1000", Kind::LowerG, -510622.7675, -508705.1000, "", 0, 0,
     "pure NaCl below its melting point (about 1073.80 K): the reference returns the liquid, the solid is 1.9 kJ "
     "lower (its README lists this error)"},
    // The tolerance on G covers the ideal terms that scale with the gas
    // constant but not the magnetic term R T ln(beta+1) f(tau), which scales
    // with it too: at 300 K bcc Fe holds about -6.26 kJ/mol of it, and
    // dR/R = 4.57e-6 of that is -0.0286 J per mol of bcc Fe.
    // WAuArNeO-2: Delete and Quaternary each have a region with Au and one
    // without, kept apart by large positive terms. Ours: Delete in its Au-O
    // region, Quaternary without Au; the reference's Delete holds no Au and
    // its potentials miss Delete Au by 58 to 79 kJ. Mass balance and sum n mu
    // = G hold, and our model at the reference's state gives its G
    // (MetastableResults below).
    {"sweep:WAuArNeO-2:c1:T300", Kind::LowerG, 1539993.734, 1776286.817, "", 0, 0,
     "236 kJ lower: Delete Au 0.751 O 0.249 against the reference's W-O-Ar Delete"},
    {"sweep:WAuArNeO-2:c2:T300", Kind::LowerG, 772595.0469, 853494.3454, "", 0, 0, "81 kJ lower, as c1:T300"},
    {"sweep:WAuArNeO-2:c2:T3000", Kind::LowerG, -2208900.127, -2133147.539, "", 0, 0, "76 kJ lower, as c1:T300"},
    {"sweep:CuFeC-Kang:c1:T300", Kind::LowerG, -19851.90897, -19851.88029, "", 0, 0,
     "gas constant in the magnetic term: 1 mol of bcc Fe, -0.0287 J against -0.0286 J expected; mass balance and "
     "sum n mu = G hold, everything else agrees"},
    {"sweep:CuFeC-Kang:c2:T300", Kind::LowerG, -7537.94181, -7537.91600, "", 0, 0,
     "gas constant in the magnetic term: 0.9 mol of bcc Fe, -0.0258 J against -0.0258 J expected"},
    {"sweep:FeMnCaS-2:c2:T300", Kind::LowerG, -9175.86777, -9175.85381, "", 0, 0,
     "gas constant in the magnetic term: 0.376 mol of bcc Fe give -0.011 J of the -0.014 J, the magnetic "
     "CBCC_A12 (Fe0.2 Mn0.8) the rest; mass balance and sum n mu = G hold, everything else agrees"},
    // FeMnCaS-1's two ionic liquids are one state without S, with a gap
    // between an Fe-Mn-rich and a Ca-rich liquid.
    {"sweep:FeMnCaS-1:c1:T1600", Kind::LowerG, -119416.46038, -119416.39856, "", 0, 0,
     "the reference's Fe-Mn liquid + hcp (0.0100 J above ours in our model) leaves the Ca-rich liquid a driving "
     "force of 0.00082 RT (10.9 J/mol) at x(Ca) 0.98; ours holds 0.0017 mol of it (mass balance and sum n mu = G "
     "hold), so mu(Fe) differs by 20 J/mol and hcp by 0.0018 mol"},

    // Salts alone: every constituent present is a neutral combination of the
    // components, so the phases fix only those combinations; ours returns the
    // least-norm split, the reference another. Both hold every constituent
    // present and leave every absent phase below zero driving force (the
    // test checks it). Where the gas holds Na atoms but no Cl-only species,
    // exact stoichiometry forces n(Na) = 0: the limit mu(Na) -> -inf, which
    // no finite split reaches (the reference's x(Na) 7.7e-21 is rounding).
    {"sweep:ClAlNa:c1:T300", Kind::SplitUndetermined,
     -432759.8901, -432759.8901, "mu(Na)", -216379.945, -15436.65959, "NaCl(s) alone: only mu(Na) + mu(Cl) is fixed"},
    {"sweep:ClAlNa:c1:T3000", Kind::SplitUndetermined,
     -1028994.018, -1028993.999, "mu(Cl)", -514497.0088, 567384.3679,
     "gas of NaCl at Na:Cl = 1:1: only mu(Na) + mu(Cl) is fixed; the reference misses no constituent (0.0015 tol)"},
    {"pressure:ClAlNa:P0.01atm:T800:c1", Kind::SplitUndetermined,
     -1386095.681, -1386095.695, "mu(Al)", -26002.98629, -591601.3914,
     "MSsoln and gas of NaCl, AlCl3 and their dimers at NaAlCl4: mu(Al) + 3 mu(Cl) and mu(Na) + mu(Cl) fixed; the "
     "reference is within 0.069 tol of every constituent"},
    {"pressure:ClAlNa:P100atm:T2700:c1", Kind::SplitUndetermined,
     -2493395.531, -2493395.833, "mu(Al)", -59820.06433, -2147599.314,
     "as P0.01atm:T800:c1; the reference within 0.1 tol"},
    {"pressure:ClAlNa:P0.01atm:T900:c2", Kind::SplitUndetermined,
     -2429441.79, -2429441.604, "mu(Al)", -35060.54683, -174954.7505,
     "NaCl(s) and salt gas at Na3AlCl6; the reference within 0.036 tol"},
    // Two quantities differ here: the split, and a quadruplet fraction that
    // follows the gas constant. The allowance the comparison makes for the
    // gas constant is scaled by component activities, which the undetermined
    // split sets, so only a rerun with the reference's gas constant shows it.
    {"pressure:ClAlNa:P100atm:T3000:c2", Kind::SplitUndetermined,
     -4571826.174, -4571826.175, "mu(Al)", -70212.65558, -2539229.172, "MSsoln and gas of the salts at Na3AlCl6, as P0.01atm:T800:c1"},
    {"pressure:ClAlNa:P100atm:T3000:c2", Kind::GasConstant,
     -4571826.174, -4571826.175, "MSsoln:AL2-AL2-CL-CL", 0.0022017264, 0.00220125686,
     "2.1e-4 relative; with the reference's gas constant ours agrees (the test reruns the case)"},
    {"pressure:ClAlNa:P100atm:T2500:c1", Kind::SplitUndetermined,
     -2356424.571, -2356424.62, "mu(Al)", -53744.2282, -2106016.721,
     "as P0.01atm:T800:c1; the reference within 0.12 tol"},
    {"TestThermo90", Kind::SplitUndetermined,
     -441869.3322, -441869.3322, "mu(Cs)", -234322.1484, -135058.5392,
     "CsI(s) alone: any split within the saturation limits of the absent phases is an equilibrium"},
    {"sweep:CsI-Pham:c1:T300", Kind::SplitUndetermined,
     -384760.335, -384760.335, "mu(I)", -178026.2184, -23828.50525, "CsI(s) alone, as TestThermo90"},
    {"sweep:ZrFeKClNaFOLi:c1:T300", Kind::SplitUndetermined,
     -50000, -50000, "mu(Li)", -25000, 0,
     "LiF alone in testsoln, every other phase of the file excluded (#): only mu(Li) + mu(F) = -50000 J is fixed; "
     "the reference puts mu(Li) = 0"},
    {"sweep:ZrFeKClNaFOLi:c1:T1600", Kind::SplitUndetermined,
     -50000, -50000, "mu(Li)", -25000, 0, "as c1:T300"},
    {"sweep:ZrFeKClNaFOLi:c1:T3000", Kind::SplitUndetermined,
     -50000, -50000, "mu(Li)", -25000, 0, "as c1:T300"},
    {"sweep:ZrFeKClNaFOLi:c2:T300", Kind::SplitUndetermined,
     -50000, -50000, "mu(Na)", -25000, 0, "NaCl alone, as c1:T300"},
    {"sweep:ZrFeKClNaFOLi:c2:T3000", Kind::SplitUndetermined,
     -50000, -50000, "mu(Na)", -25000, 0, "NaCl alone, as c1:T300"},

    // Exact stoichiometry with trace species that fix the split: ours holds
    // every trace constituent within 1e-9 tol; the reference's potentials
    // miss one present by kJ (residuals at our fractions, in the test).
    {"sweep:CO:c2:T300", Kind::SplitFixedByTraces,
     -457660.7095, -457660.7076, "mu(C)", -223586.8057, -1722.048474,
     "CO2 at C:O = 1:2: mass balance needs n(CO) = 2 n(O2) (ours 1.803e-30 = 2 x 9.015e-31); the reference's x(CO) "
     "3.7e-11 with x(O2) 2.1e-69 leaves 3.7e-11 mol C unbalanced, its a(C) = 1 is graphite saturation; its "
     "potentials miss gas O by 1.1e5 J"},
    {"sweep:HO:c1:T300", Kind::SplitFixedByTraces,
     -298451.5615, -298451.5596, "mu(O)", -107506.8726, -212702.9097,
     "H2O at H:O = 2:1: n(H2) = 2 n(O2) + ... fixes the split; the reference's x(H2) 8.5e-17 is rounding of x(H2O) "
     "= 1 and its potentials miss gas H by 5.3e4 J"},
    {"sweep:CsTe-2:c2:T300", Kind::SplitFixedByTraces,
     -391205.1931, -391205.1931, "mu(Te)", -119680.5992, -201053.5499,
     "Cs2Te liquid at Cs:Te = 2:1: the reference's y(Va) 9.2e-17 is rounding; its potentials miss Cs+:Va by 4.1e4 "
     "J"},

    // The reference's potentials miss a constituent present by more than the
    // tolerance where ours hold every one; our G is lower by a little.
    {"sweep:FeMnCaS-2:c1:T1200", Kind::ReferenceOffEquilibrium,
     -1254720.629, -1254720.542, "mu(Mn)", -75136.75447, -75125.28286,
     "the reference misses FCC_A1 Mn:Va by 11.5 J (27 tol); our G 0.087 J lower"},
    {"sweep:FeMnCaS-2:c2:T1200", Kind::ReferenceOffEquilibrium,
     -67640.95836, -67640.92597, "mu(Fe)", -65481.90381, -65485.1783,
     "the reference misses FCC_A1 Fe:Va by 3.3 J (9 tol); our G 0.032 J lower"},
    {"TestThermo31", Kind::ReferenceOffEquilibrium,
     676879.0258, 676879.5485, "mu(O)", -11949.56527, -11949.43975,
     "the reference misses Delete O by 0.126 J (1.9 tol); our G 0.52 J lower"},
    {"sweep:WAuArO-2:c1:T1600", Kind::ReferenceOffEquilibrium,
     -885535.0274, -885533.9722, "mu(W)", 18384.87751, 18385.0281,
     "the reference misses Delete W by 0.151 J (1.5 tol); our G 1.06 J lower"},
    {"sweep:ZIRC-test64:c2:T1600", Kind::ReferenceOffEquilibrium,
     -91631.13781, -91631.02576, "mu(Cr)", -84853.73079, -84860.96728,
     "the reference misses BCC_A2 CR:VA by 7.2 J (15 tol); our G 0.11 J lower"},
    // testsoln of charged ions: every end-member is neutral, so potentials
    // along the charges (mu_j + q_j t) are undetermined and ours is the
    // least-norm one; the reference's lie off that line.
    {"TestThermo80", Kind::ReferenceOffEquilibrium,
     -48960.11076, -48960.06083, "mu(Fe)", -8909.340837, -107981.3137,
     "the reference misses NaF by 996 J and LiF by 2.5 kJ; our G 0.050 J lower"},
    {"TestThermo82", Kind::ReferenceOffEquilibrium,
     -45211.06028, -45211.0256, "mu(O)", -14883.02143, -48425.95682, "the reference misses Li2O by 833 J"},
    {"TestThermo83", Kind::ReferenceOffEquilibrium,
     -58922.61076, -58922.56087, "mu(Li)", 1336.851074, -18040.04596, "the reference misses KCl by 7.1 J (57 tol)"},
    {"TestThermo84", Kind::ReferenceOffEquilibrium,
     -17694.39362, -17694.35401, "mu(O)", 509.8357123, -51846.87629, "the reference misses K2O by 556 J"},
    {"TestThermo85", Kind::ReferenceOffEquilibrium,
     -564332.3447, -564331.4364, "mu(K)", 4562.74794, -16442.1314,
     "the reference misses K2O by 18 kJ; our G 0.91 J lower"},
    {"TestThermo87", Kind::ReferenceOffEquilibrium,
     -15026.91025, -15026.83076, "mu(Zr)", -4155.255127, 25101.78033, "the reference misses ZrCl4 by 22 kJ"},
    {"TestThermo88", Kind::ReferenceOffEquilibrium,
     -190265.0531, -190264.8649, "mu(Zr)", -29.41485548, 192727.8292, "the reference misses Li2O by 15 kJ"},
    {"TestThermo89", Kind::ReferenceOffEquilibrium,
     -761629.3212, -761627.5765, "mu(K)", -2701.801986, -68312.06508,
     "the reference misses FeCl3 by 56 kJ; our G 1.7 J lower"},

    {"sweep:WAuArNeO-2:c1:T1600", Kind::ReferenceOffEquilibrium,
     -1686463.678, -1686463.017, "mu(W)", 1985.056025, 1985.182874,
     "the reference misses Delete W by 0.13 J (5.8 tol); our G 0.66 J lower"},
    {"sweep:WAuArNeO-2:c2:T1600", Kind::ReferenceOffEquilibrium,
     -577838.0678, -577837.7156, "mu(W)", 12393.75912, 12393.83815,
     "the reference misses Delete W by 0.080 J (1.1 tol); our G 0.35 J lower"},
    // Zr 1 H 1 at 100 atm: from 2000 K up both programs hold bcc hydride and
    // ZRH2_DELTA; below, the reference keeps metallic bcc beside H2 gas.
    {"pressure:ZrH-Dupin:P100atm:T1900:c1", Kind::LowerG, -272538.374679, -262967.2179017, "", 0, 0,
     "9.6 kJ lower: bcc hydride 0.239 + ZRH2_DELTA 0.761 against metallic bcc + H2 gas; ours continues the state "
     "of 2000-2400 K without a kink, where the gas state makes G(T) concave (1850-1950 K: 7.1-7.8 kJ per 50 K, then "
     "20.7 kJ to 2000 K)"},
    {"pressure:ZrH-Dupin:P100atm:T800:c3", Kind::ReferenceFraction,
     -211353.6612, -211353.6605, "ZRH2_EPSILON:y2:VA", 0.0001444337391, 0.0001405487739,
     "y(VA) follows mu(H), which the H2 gas fixes and on which both agree within 0.14 J; the reference's y(VA) "
     "would move 2 R T ln y(VA) of ZR:VA by 363 J. Its gas amount equals its y(VA) by mass balance: the fraction "
     "is short of convergence. ZRH2_EPSILON agrees at 1000 K and at 1200 K, 100 atm"},
};

// ---------------------------------------------------------------------------
// The comparison rules of check-equilibria.

constexpr double R_OURS = 8.31451;                    // the engine's gas constant
constexpr double R_PEER = test_support::PEER_R;       // the reference's
const double DR = std::fabs(R_OURS - R_PEER) / R_PEER;
constexpr double ATM = 1.01325;                       // bar
constexpr double REL_G = 1e-6, REL_MU = 1e-6, REL_N = 1e-5, REL_X = 1e-5;
constexpr double SENTINEL = -172.693881974553;        // ln a of a component left undetermined

std::string upper(std::string s) {
    for (auto& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// Python's str.capitalize on the ASCII names.
std::string capitalised(const std::string& s) {
    std::string out = s;
    for (size_t k = 0; k < out.size(); ++k)
        out[k] = static_cast<char>(k == 0 ? std::toupper(static_cast<unsigned char>(out[k]))
                                          : std::tolower(static_cast<unsigned char>(out[k])));
    return out;
}

// A phase name without its copy suffix (NAME#j), in capitals.
std::string base(const std::string& name) {
    const auto h = name.rfind('#');
    if (h != std::string::npos && h + 1 < name.size() &&
        std::all_of(name.begin() + static_cast<long>(h) + 1, name.end(),
                    [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) || ch == '_'; }))
        return upper(name.substr(0, h));
    return upper(name);
}

std::string fixed_text(const char* buf, size_t n) {
    std::string s(buf, n);
    s.erase(s.find_last_not_of(" \0", std::string::npos, 2) + 1);
    return s;
}

std::string stripped(std::string s) {
    s.erase(s.find_last_not_of(' ') + 1);
    s.erase(0, s.find_first_not_of(' ') == std::string::npos ? s.size() : s.find_first_not_of(' '));
    return s;
}

std::string fmt(const char* f, double a, double b = 0.0, double c = 0.0) {
    char buf[200];
    std::snprintf(buf, sizeof buf, f, a, b, c);
    return buf;
}

double number(const Json& c, const char* key, double otherwise = 0.0) {
    const Json* v = c.find(key);
    return v != nullptr && v->kind == Json::Number ? v->number : otherwise;
}

// The phases and components of the loaded file, as TQ routines report them.
struct PhaseInfo {
    std::string name, model;
    std::vector<std::string> constituents;
    std::vector<std::vector<std::string>> sublattices;  // empty: none read
};

struct System {
    std::vector<std::string> components;
    std::vector<PhaseInfo> phases;
};

System read_system() {
    System s;
    int32_t err = 0, n = 0;
    TQNOSC(&n, &err);
    for (int32_t i = 1; i <= n; ++i) {
        char name[24];
        TQGNSC(&i, name, 24, &err);
        s.components.push_back(fixed_text(name, 24));
    }
    int32_t nph = 0;
    TQNOP(&nph, &err);
    for (int32_t p = 1; p <= nph; ++p) {
        PhaseInfo ph;
        char name[40], model[8];
        TQGNP(&p, name, 40, &err);
        ph.name = fixed_text(name, 40);
        TQMODL(&p, model, 8, &err);
        ph.model = stripped(fixed_text(model, 8));
        int32_t npc = 0;
        TQNOPC(&p, &npc, &err);
        for (int32_t c = 1; c <= npc; ++c) {
            TQGNPC(&p, &c, name, 40, &err);
            ph.constituents.push_back(fixed_text(name, 40));
        }
        int32_t nsl = 0;
        if (ph.model != "PURE") TQNOSL(&p, &nsl, &err);
        if (nsl >= 1 && npc > 1) {
            for (int32_t sl = 1; sl <= nsl; ++sl) {
                int32_t nlc = 0;
                TQNOLC(&p, &sl, &nlc, &err);
                std::vector<std::string> names;
                for (int32_t lc = 1; lc <= nlc; ++lc) {
                    TQGNLC(&p, &sl, &lc, name, 40, &err);
                    names.push_back(fixed_text(name, 40));
                }
                ph.sublattices.push_back(std::move(names));
            }
        }
        s.phases.push_back(std::move(ph));
    }
    return s;
}

// Loads a data-file and quiets the error output; false when it cannot be
// loaded (reported).
bool open_file(const std::string& file, const std::string& folder, System& sys) {
    const int32_t err = test_support::load_datafile(file, folder);
    if (err != 0) {
        ADD_FAILURE() << file << ": load error " << err << " " << test_support::message_lines();
        return false;
    }
    int32_t zero = 0, e = 0;
    TQCIO("ERROR", 5, &zero, &e);
    sys = read_system();
    return true;
}

using Fractions = std::map<std::string, double>;

struct PhaseResult {
    std::string name, model;
    double moles = 0.0;
    Fractions x, quad;
    std::vector<Fractions> y;
    Fractions content;  // system components held, by capitalised name
};

// A constituent of a phase: its stoichiometry in the system components, its
// chemical potential (TQGETR GM) and its fraction (the trial one in a phase
// that is absent).
struct Constituent {
    std::string name;
    bool present = false;
    double x = 0.0, mu = 0.0;
    std::vector<double> nu;
};

struct Result {
    std::string error;  // empty when calculated
    double g = 0.0;
    Fractions mu, ac;   // by component name in capitals
    std::vector<PhaseResult> phases;
    std::vector<std::vector<Constituent>> constituents;  // of every phase
    std::vector<std::string> components;                 // in capitals
};

using Amounts = std::vector<std::pair<std::string, double>>;

double getr1(const char* option, int32_t p, int32_t x, int32_t& err) {
    double v[2] = {0.0, 0.0};
    TQGETR(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &p, &x, v, &err);
    return v[0];
}

std::vector<double> getr(const char* option, int32_t p, int32_t x, size_t n, int32_t& err) {
    std::vector<double> v(std::max<size_t>(n, 2) + 1, 0.0);
    TQGETR(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &p, &x, v.data(), &err);
    v.resize(n);
    return v;
}

// One equilibrium on the loaded file, read back as check-equilibria reads it.
Result solve(const System& sys, double t_kelvin, double p_atm, const Amounts& amounts) {
    Result r;
    int32_t err = 0, zero = 0, num = 0;
    int32_t all = -2;
    TQREMC(&all, &err);
    auto set = [&](const char* opt, int32_t index, double value) {
        TQSETC(opt, static_cast<int64_t>(std::char_traits<char>::length(opt)), &zero, &index, &value, &num, &err);
        if (err != 0)
            r.error = std::string("TQSETC ") + opt + " " + std::to_string(err) + ": " + test_support::message_lines();
        return err == 0;
    };
    if (!set("T", 0, t_kelvin) || !set("P", 0, p_atm * ATM)) return r;
    for (const auto& [element, n] : amounts) {
        int32_t index = 0;
        for (size_t k = 0; k < sys.components.size(); ++k)
            if (upper(sys.components[k]) == upper(element)) index = static_cast<int32_t>(k) + 1;
        if (index == 0) {
            if (n != 0.0) r.error = "no system component " + element;
            if (n != 0.0) return r;
            continue;
        }
        if (!set("IA", index, n)) return r;
    }
    double vals[2] = {0.0, 0.0};
    TQCE(" ", 1, &zero, &zero, vals, &err);
    if (err != 0) {
        r.error = "TQCE " + std::to_string(err) + ": " + test_support::message_lines();
        return r;
    }
    const size_t nc = sys.components.size();
    for (const auto& name : sys.components) r.components.push_back(upper(name));
    r.g = getr1("G", 0, 0, err);
    const auto mu = getr("MU", 0, -1, nc, err);
    if (err != 0) {
        r.error = "TQGETR MU " + std::to_string(err);
        return r;
    }
    const auto ac = getr("AC", 0, -1, nc, err);
    for (size_t k = 0; k < nc; ++k) {
        r.mu[upper(sys.components[k])] = mu[k];
        if (err == 0) r.ac[upper(sys.components[k])] = ac[k];
    }
    const auto phase_amounts = getr("A", -1, 0, sys.phases.size(), err);
    if (err != 0) {
        r.error = "TQGETR A " + std::to_string(err);
        return r;
    }
    for (int32_t p = 1; p <= static_cast<int32_t>(sys.phases.size()); ++p) {
        const PhaseInfo& info = sys.phases[static_cast<size_t>(p - 1)];
        PhaseResult ph;
        ph.name = info.name;
        ph.model = info.model;
        ph.moles = phase_amounts[static_cast<size_t>(p - 1)];
        const auto n_con = static_cast<int32_t>(std::max<size_t>(info.constituents.size(), 1));
        const auto in_phase = getr("A", p, -1, static_cast<size_t>(n_con), err);
        double in_sum = 0.0;
        for (double v : in_phase) in_sum += v;
        std::vector<Constituent> cs;
        char status[12] = {};
        TQGSP(&p, status, sizeof status, &err);
        const bool entered = stripped(fixed_text(status, sizeof status)) == "ENTERED";
        for (int32_t c = 1; entered && c <= n_con; ++c) {
            Constituent k;
            k.name = info.name + ":" + (info.constituents.empty() ? "" : info.constituents[static_cast<size_t>(c - 1)]);
            k.present = ph.moles > 0.0;
            k.nu.assign(nc + 1, 0.0);
            double mass = 0.0;
            TQSTPC(&p, &c, k.nu.data(), &mass, &err);
            k.nu.resize(nc);
            if (err == 0) k.mu = getr1("GM", p, c, err);
            if (err == 0)
                k.x = n_con == 1 ? 1.0
                      : k.present ? (in_sum > 0 ? in_phase[static_cast<size_t>(c - 1)] / in_sum : 0.0)
                                  : getr1("XC", p, c, err);
            if (err == 0) cs.push_back(std::move(k));
        }
        r.constituents.push_back(std::move(cs));
        if (ph.moles <= 0.0) continue;
        if (info.model != "PURE" && info.constituents.size() > 1)
            for (size_t k = 0; k < in_phase.size(); ++k)
                ph.x[upper(info.constituents[k])] += in_sum > 0 ? in_phase[k] / in_sum : 0.0;
        const bool quadruplets = info.model == "SUBG" || info.model == "SUBQ";
        if (!info.sublattices.empty() && !quadruplets) {
            for (int32_t sl = 1; sl <= static_cast<int32_t>(info.sublattices.size()); ++sl) {
                Fractions ys;
                const auto& names = info.sublattices[static_cast<size_t>(sl - 1)];
                for (int32_t i = 1; i <= static_cast<int32_t>(names.size()); ++i) {
                    double v = 0.0;
                    TQGTLC(&p, &sl, &i, &v, &err);
                    if (err == 0) ys[upper(names[static_cast<size_t>(i - 1)])] += v;
                }
                ph.y.push_back(std::move(ys));
            }
        }
        if (quadruplets && info.sublattices.size() >= 2) {
            const auto& a = info.sublattices[0];
            const auto& b = info.sublattices[1];
            const auto n1 = static_cast<int32_t>(a.size());
            const auto n2 = static_cast<int32_t>(b.size());
            for (int32_t i = 0; i < n1; ++i)
                for (int32_t j = i; j < n1; ++j)
                    for (int32_t k = 0; k < n2; ++k)
                        for (int32_t m = k; m < n2; ++m) {
                            int32_t i1 = i + 1, i2 = j + 1, i3 = n1 + k + 1, i4 = n1 + m + 1;
                            double v = 0.0;
                            TQBOND(&p, &i1, &i2, &i3, &i4, &v, &err);
                            if (err == 0)
                                ph.quad[upper(a[static_cast<size_t>(i)] + "-" + a[static_cast<size_t>(j)] + "-" +
                                              b[static_cast<size_t>(k)] + "-" + b[static_cast<size_t>(m)])] = v;
                        }
        }
        const auto held = getr("AP", p, -1, nc, err);
        if (err == 0)
            for (size_t k = 0; k < nc; ++k) ph.content[upper(sys.components[k])] = held[k];
        r.phases.push_back(std::move(ph));
    }
    return r;
}

// A finding of a case: what it compares. `Self` ones need no reference (the
// calculation failed, mass balance, sum n mu = G, an undetermined potential).
enum class Check { Self, G, Mu, Phases, Amount, Fraction, Quadruplet };

struct Finding {
    Check check;
    std::string text;
};

// Component potentials with their tolerances, by component in capitals.
struct Potential {
    double mu, tol;
};
using Potentials = std::map<std::string, Potential>;

// How far component potentials mu_j are from equilibrium with the phases, in
// multiples of the tolerance sum_j |nu_ij| tol_j: `present` the worst
// |sum_j nu_ij mu_j - mu_i| over the constituents of the phases present (0
// at equilibrium), `absent` the largest driving force sum_i x_i (sum_j nu_ij
// mu_j - mu_i) of an entered phase absent at its trial fractions x (<= 0 at
// equilibrium). The constituent potentials mu_i are ours (TQGETR GM).
struct Balance {
    double present = 0.0, absent = 0.0, residual = 0.0;  // residual: J/mol at `at_present`
    std::string at_present, at_absent;
};

Balance balance(const Result& r, const Potentials& mu) {
    Balance b;
    for (const auto& phase : r.constituents) {
        double force = 0.0, force_tol = 0.0;
        bool known = true;
        for (const auto& k : phase) {
            if (k.x <= 0.0) continue;
            double sum = 0.0, tol = 0.0;
            for (size_t j = 0; j < k.nu.size() && known; ++j) {
                if (k.nu[j] == 0.0) continue;
                const auto it = mu.find(r.components[j]);
                known = it != mu.end();
                if (known) {
                    sum += k.nu[j] * it->second.mu;
                    tol += std::fabs(k.nu[j]) * it->second.tol;
                }
            }
            if (!known) break;
            if (k.present && std::fabs(sum - k.mu) / tol > b.present) {
                b.present = std::fabs(sum - k.mu) / tol;
                b.residual = sum - k.mu;
                b.at_present = k.name;
            }
            force += k.x * (sum - k.mu);
            force_tol += k.x * tol;
        }
        if (known && !phase.empty() && !phase.front().present && force / force_tol > b.absent) {
            b.absent = force / force_tol;
            b.at_absent = phase.front().name;
        }
    }
    return b;
}

// The worst difference of one kind of quantity: its name, both values and
// its tolerance.
struct Difference {
    std::string name;
    double ours = 0.0, reference = 0.0, tol = 0.0;
};

struct Verdict {
    std::vector<Finding> findings;
    double g = 0.0, g_ref = 0.0, tol_g = 0.0;
    Difference mu, x;
    double x_shift = 0.0;     // J/mol: sites R T |ln(x_ref / x_ours)| of the worst fraction
    double mu_scale = 0.0;    // J/mol: REL_MU max_j max(|mu_j|, R T)
    Balance ours, reference;  // our potentials and the reference's against our phases
    std::map<std::string, std::pair<double, double>> fractions;  // every fraction compared: ours, the reference's
};

// The checks that need no reference: mass balance and G = sum n mu.
void check_self(const Result& r, const Amounts& amounts, double t_kelvin, Verdict& v) {
    const double rt = R_OURS * t_kelvin;
    std::vector<std::string> undetermined;
    bool all_known = true;
    double sum = 0.0;
    for (const auto& [el, n] : amounts) {
        if (n == 0.0) continue;
        const auto it = r.mu.find(upper(el));
        if (it == r.mu.end()) {
            all_known = false;
            continue;
        }
        if (std::fabs(it->second / rt - SENTINEL) < 1e-6) undetermined.push_back(el);
        sum += n * it->second;
    }
    if (undetermined.empty() && all_known) {
        const double euler = sum - r.g;
        if (std::fabs(euler) > REL_G * std::fabs(r.g) + 1e-3)
            v.findings.push_back({Check::Self, fmt("ours inconsistent: sum n*mu - G = %+.4g J", euler)});
    }
    if (!undetermined.empty()) {
        std::string names;
        for (const auto& u : undetermined) names += (names.empty() ? "" : ",") + u;
        v.findings.push_back({Check::Self, "mu(" + names + ") undetermined by ours (-172.69 RT)"});
    }
    double ntot = 0.0;
    for (const auto& a : amounts) ntot += a.second;
    Fractions held;
    for (const auto& p : r.phases)
        for (const auto& [k, x] : p.content) held[k] += x;
    double worst = 0.0;
    std::string text;
    for (const auto& [el, n_in] : amounts) {
        const double d = (held.count(upper(el)) ? held[upper(el)] : 0.0) - n_in;
        if (std::fabs(d) > 1e-7 * std::max(ntot, 1e-12) && std::fabs(d) > std::fabs(worst)) {
            worst = d;
            text = "mass balance: " + el + fmt(" %+.4g mol in the phases against %.6g incoming", d, n_in);
        }
    }
    if (!text.empty()) v.findings.push_back({Check::Self, text});
}

double kelvin(const Json& c) {
    const double used = number(*c.find("results"), "temperature_K_used");
    if (used != 0.0) return used;
    const double t = number(c, "temperature");
    return c.find("temperature_unit")->text == "C" ? t + 273.15 : t;
}

Amounts amounts_of(const Json& c) {
    Amounts a;
    for (const auto& [el, n] : c.find("amounts")->members) a.emplace_back(el, n.number);
    return a;
}

const double* amount_of(const Amounts& a, const std::string& el) {
    for (const auto& [k, n] : a)
        if (k == el) return &n;
    return nullptr;
}

// R T times the reference's ideal mixing terms and ln(P/bar) of the gas: the
// part of its G that scales with R.
double ideal_part(const Json& c, double t) {
    double s = 0.0;
    for (const auto& ph : c.find("results")->find("stable_phases")->items) {
        const Json* kind = ph.find("kind");
        if (kind == nullptr || kind->text != "solution") continue;
        const double n = number(ph, "moles");
        const Json* model = ph.find("model");
        const std::string m = model != nullptr ? model->text : "";
        const Json* sub = ph.find("sublattice_site_fractions");
        double per = 0.0;
        if (m != "SUBG" && m != "SUBQ" && sub != nullptr && sub->kind == Json::Array && !sub->items.empty()) {
            for (const auto& sl : sub->items) {
                double t_sl = 0.0;
                for (const auto& [k, y] : sl.find("site_fractions")->members)
                    if (y.number > 0) t_sl += y.number * std::log(y.number);
                per += number(sl, "stoichiometric_coefficient") * t_sl;
            }
        } else if (const Json* x = ph.find("species_mole_fractions")) {
            for (const auto& [k, v] : x->members)
                if (v.number > 0) per += v.number * std::log(v.number);
        }
        if (m == "IDMX") per += std::log(number(c, "pressure") * ATM);
        s += std::fabs(n * per);
    }
    return R_PEER * t * s;
}

bool is_zirc(const Json& c) { return c.find("data_file")->text.rfind("ZIRC", 0) == 0; }

// HCP_ORD and HCP_A3 in the ZIRC files are one disordered state under two
// names (reference README).
std::string same_state(const Json& c, const std::string& b) { return is_zirc(c) && b == "HCP_ORD" ? "HCP_A3" : b; }

// Pairs the copies of one phase (NAME#j) by the nearest composition.
std::vector<std::pair<const Json*, const PhaseResult*>> match_copies(std::vector<const Json*> refs,
                                                                       std::vector<const PhaseResult*> ours) {
    std::stable_sort(refs.begin(), refs.end(),
                     [](const Json* a, const Json* b) { return number(*a, "moles") > number(*b, "moles"); });
    std::vector<std::pair<const Json*, const PhaseResult*>> pairs;
    for (const Json* rp : refs) {
        std::map<std::string, double> rx;
        if (const Json* x = rp->find("species_mole_fractions"))
            for (const auto& [k, v] : x->members) rx[upper(k)] = v.number;
        size_t best = ours.size();
        double bd = 0.0;
        for (size_t k = 0; k < ours.size(); ++k) {
            const Fractions& ox = ours[k]->quad.empty() ? ours[k]->x : ours[k]->quad;
            std::set<std::string> keys;
            for (const auto& e : rx) keys.insert(e.first);
            for (const auto& e : ox) keys.insert(e.first);
            double d = std::fabs(number(*rp, "moles") - ours[k]->moles) * 1e-3;
            for (const auto& key : keys) {
                const double a = rx.count(key) ? rx.at(key) : 0.0;
                const double b = ox.count(key) ? ox.at(key) : 0.0;
                d += std::fabs(a - b);
            }
            if (best == ours.size() || d < bd) {
                best = k;
                bd = d;
            }
        }
        const PhaseResult* op = nullptr;
        if (best < ours.size()) {
            op = ours[best];
            ours.erase(ours.begin() + static_cast<long>(best));
        }
        pairs.emplace_back(rp, op);
    }
    return pairs;
}

// Every finding of one reference case.
Verdict compare(const Json& c, const Result& r) {
    Verdict v;
    if (!r.error.empty()) {
        v.findings.push_back({Check::Self, "error: " + r.error});
        return v;
    }
    const Json& res = *c.find("results");
    const double t = kelvin(c);
    const Amounts amounts = amounts_of(c);
    v.g = r.g;
    v.g_ref = number(res, "integral_gibbs_energy_J");
    v.tol_g = REL_G * std::fabs(v.g_ref) + DR * ideal_part(c, t);
    const double dg = r.g - v.g_ref;
    if (std::fabs(dg) > v.tol_g)
        v.findings.push_back({Check::G, fmt("G %+.4g J (rel %.2g, tol %.2g J)", dg, dg / std::fabs(v.g_ref), v.tol_g)});

    const double rt = R_OURS * t;
    double worst_ratio = 0.0;
    std::string worst_mu;
    Potentials ours, theirs;
    for (const auto& [el, m] : res.find("element_potentials_J_per_mol")->members) {
        const auto it = r.mu.find(upper(el));
        const double* n = amount_of(amounts, el);
        if (it == r.mu.end() || n == nullptr || *n == 0.0) continue;
        if (std::fabs(it->second / rt - SENTINEL) < 1e-6) continue;  // reported by check_self
        const double a = r.ac.count(upper(el)) ? r.ac.at(upper(el)) : 1.0;
        const double tol =
            REL_MU * std::max(std::fabs(m.number), rt) + DR * rt * (a > 0 ? std::fabs(std::log(a)) : 0.0);
        const double d = it->second - m.number;
        if (std::fabs(d) > tol && std::fabs(d) / tol > worst_ratio) {
            worst_ratio = std::fabs(d) / tol;
            worst_mu = "mu(" + el + ")" + fmt(" %+.4g J/mol (%.0fx tol)", d, worst_ratio);
            v.mu = {"mu(" + el + ")", it->second, m.number, tol};
        }
        // The reference's activity, for the part of its potential that scales
        // with its gas constant.
        const double ln_a_ref = (a > 0 ? std::log(a) : 0.0) - d / rt;
        ours[upper(el)] = {it->second, REL_MU * std::max(std::fabs(it->second), rt)};
        theirs[upper(el)] = {m.number, REL_MU * std::max(std::fabs(m.number), rt) + DR * rt * std::fabs(ln_a_ref)};
        v.mu_scale = std::max(v.mu_scale, REL_MU * std::max(std::fabs(it->second), rt));
    }
    check_self(r, amounts, t, v);
    if (!worst_mu.empty()) v.findings.push_back({Check::Mu, worst_mu});
    v.ours = balance(r, ours);
    v.reference = balance(r, theirs);

    // R moves compositions too: ln x of a constituent by about |dR/R| |ln a|,
    // and phase amounts by the material those shifts carry between phases.
    double big_log = 0.0;
    for (const auto& [k, a] : r.ac) {
        const double* n = amount_of(amounts, capitalised(k));
        if (a > 0 && std::isfinite(a) && (n == nullptr || *n != 0.0))
            big_log = std::max(big_log, std::fabs(std::log(a)));
    }
    big_log += std::fabs(std::log(number(c, "pressure") * ATM));
    double ntot = 0.0;
    for (const auto& a : amounts) ntot += a.second;
    const double present = 1e-6 * std::max(ntot, 1e-12);

    std::map<std::string, std::vector<const Json*>> refp;
    for (const auto& p : res.find("stable_phases")->items)
        refp[same_state(c, base(p.find("name")->text))].push_back(&p);
    std::map<std::string, std::vector<const PhaseResult*>> ourp;
    for (const auto& p : r.phases) ourp[same_state(c, base(p.name))].push_back(&p);
    std::set<std::string> ref_set, our_set;
    for (const auto& [b, ps] : refp) {
        double s = 0.0;
        for (const auto* p : ps) s += number(*p, "moles");
        if (s > present) ref_set.insert(b);
    }
    for (const auto& [b, ps] : ourp) {
        double s = 0.0;
        for (const auto* p : ps) s += p->moles;
        if (s > present) our_set.insert(b);
    }
    if (ref_set != our_set) {
        std::string only_ref, only_ours;
        for (const auto& b : ref_set)
            if (!our_set.count(b)) only_ref += " " + b;
        for (const auto& b : our_set)
            if (!ref_set.count(b)) only_ours += " " + b;
        v.findings.push_back({Check::Phases, "phases: reference only" + (only_ref.empty() ? " -" : only_ref) +
                                                 ", ours only" + (only_ours.empty() ? " -" : only_ours)});
    }

    double worst_dn = 0.0, worst_dx = 0.0;
    std::string amount_text, fraction_text, unread;
    auto note_x = [&](const std::string& phase, const std::string& key, double got, double want,
                      double sites = 1.0) {
        const double tol =
            REL_X * want + 1e-7 + DR * want * (big_log + (want > 0 ? std::fabs(std::log(want)) : 0.0));
        const double d = got - want;
        v.fractions[phase + ":" + key] = {got, want};
        if (std::fabs(d) > tol && std::fabs(d) > std::fabs(worst_dx)) {
            worst_dx = d;
            fraction_text = "fraction " + phase + ":" + key + fmt(" %+.3g (%.6g vs %.6g)", d, got, want);
            v.x = {phase + ":" + key, got, want, tol};
            v.x_shift = got > 0 && want > 0 ? sites * rt * std::fabs(std::log(want / got)) : 0.0;
        }
    };
    for (const auto& [b, rps] : refp) {
        const auto found = ourp.find(b);
        for (const auto& [rp, op] : match_copies(rps, found == ourp.end() ? std::vector<const PhaseResult*>{}
                                                                          : found->second)) {
            const double n_ref = number(*rp, "moles");
            const double n_our = op != nullptr ? op->moles : 0.0;
            if (n_ref <= present && n_our <= present) continue;
            const std::string rname = rp->find("name")->text;
            const Json* model_j = rp->find("model");
            const std::string model = model_j != nullptr ? model_j->text : "";
            const bool renamed = op != nullptr && base(op->name) != base(rname);
            const Json* xs = rp->find("species_mole_fractions");
            bool neutral = false;
            if (model == "SUBI" && xs != nullptr)
                for (const auto& [k, x] : xs->members)
                    neutral = neutral || (k.find(':') == std::string::npos && x.number > 1e-7);
            // Amounts of quadruplet phases count different things (quadruplets
            // there, pair end-members here), and so do those of ionic liquids
            // holding neutral species: not compared.
            if (model != "SUBG" && model != "SUBQ" && !neutral && !renamed) {
                const double dn = n_our - n_ref;
                if (std::fabs(dn) > REL_N * std::fabs(n_ref) + 1e-7 * ntot + DR * big_log * ntot &&
                    std::fabs(dn) > std::fabs(worst_dn)) {
                    worst_dn = dn;
                    amount_text = "amount " + rname + fmt(" %+.3g mol of %.6g", dn, n_ref);
                }
            }
            if (op == nullptr || n_ref <= present || n_our <= present || renamed) continue;
            if (model == "SUBG" || model == "SUBQ") {
                if (xs != nullptr)
                    for (const auto& [k, x] : xs->members) {
                        const auto q = op->quad.find(upper(k));
                        if (q == op->quad.end()) continue;
                        if (q->second == 0.0 && x.number > 1e-7) {
                            if (unread.empty()) unread = rname + ":" + upper(k);
                        } else {
                            note_x(rname, upper(k), q->second, x.number);
                        }
                    }
                continue;
            }
            if (model != "SUBI" && xs != nullptr)
                for (const auto& [k, x] : xs->members) {
                    const auto o = op->x.find(upper(k));
                    if (o != op->x.end())
                        note_x(rname, k, o->second, x.number);
                    else if (x.number > 1e-7)
                        note_x(rname, k + " (not ours)", 0.0, x.number);
                }
            // Site fractions (ionic liquids: only these; the reference's names
            // of their neutral species are unreliable).
            if (const Json* sub = rp->find("sublattice_site_fractions"); sub != nullptr && sub->kind == Json::Array)
                for (size_t sl = 0; sl < sub->items.size(); ++sl) {
                    if (sl >= op->y.size() || op->y[sl].empty()) continue;
                    for (const auto& [k, y] : sub->items[sl].find("site_fractions")->members) {
                        const auto o = op->y[sl].find(upper(k));
                        if (o != op->y[sl].end())
                            note_x(rname, "y" + std::to_string(sl + 1) + ":" + k, o->second, y.number,
                                   number(sub->items[sl], "stoichiometric_coefficient", 1.0));
                    }
                }
        }
    }
    if (!amount_text.empty()) v.findings.push_back({Check::Amount, amount_text});
    if (!fraction_text.empty()) v.findings.push_back({Check::Fraction, fraction_text});
    if (!unread.empty())
        v.findings.push_back({Check::Quadruplet, "TQBOND gives 0 for a quadruplet the reference holds: " + unread});
    return v;
}

std::string joined(const std::vector<Finding>& f) {
    std::string s;
    for (const auto& x : f) s += (s.empty() ? "" : "; ") + x.text;
    return s;
}

const KnownFault* known_fault(const std::string& id) {
    for (const auto& k : kKnownFaults)
        if (id == k.id) return &k;
    return nullptr;
}

// The entries of a case: one per quantity that differs.
std::vector<const AcceptedDifference*> accepted_differences(const std::string& id) {
    std::vector<const AcceptedDifference*> out;
    for (const auto& k : kAcceptedDifferences)
        if (id == k.id) out.push_back(&k);
    return out;
}

bool needs_rerun(const std::string& id) {
    const auto entries = accepted_differences(id);
    return std::any_of(entries.begin(), entries.end(), [](const auto* a) { return a->kind == Kind::GasConstant; });
}

bool verbose() {
    const char* v = std::getenv("EQUILIX_REFERENCE_VERBOSE");
    return v != nullptr && *v != '\0' && *v != '0';
}

std::string evidence_text(const Verdict& v) {
    auto side = [](const Balance& b) {
        return fmt("constituents present %.2g tol", b.present) +
               (b.at_present.empty() ? "" : " at " + b.at_present + fmt(" (%+.4g J)", b.residual)) +
               fmt(", absent phases %.2g tol", b.absent) + (b.at_absent.empty() ? "" : " at " + b.at_absent);
    };
    return "our potentials: " + side(v.ours) + "; the reference's: " + side(v.reference);
}

// The verdict of one case against the tables. `rerun`: the same case
// computed with the reference's gas constant (for the entries of kind
// GasConstant).
void judge(const std::string& id, Verdict v, double seconds, const Verdict* rerun = nullptr) {
    SCOPED_TRACE(id);
    const auto entries = accepted_differences(id);
    const auto compared = [](const Finding& f) { return f.check != Check::Self; };
    if (!entries.empty()) {
        EXPECT_TRUE(std::any_of(v.findings.begin(), v.findings.end(), compared))
            << "agrees with the reference: remove it from kAcceptedDifferences";
        std::set<Check> differing;
        bool lower_g = false;
        for (const auto* a : entries) {
            EXPECT_NEAR(a->g_reference, v.g_ref, 1e-6 * std::fabs(v.g_ref)) << "the reference G written in the table";
            EXPECT_NEAR(v.g, a->g_ours, std::max(v.tol_g, 1e-9 * std::fabs(v.g)))
                << "our G moved from the value the evidence was written for: check the entry";
            if (a->kind == Kind::LowerG) {
                EXPECT_LT(v.g, v.g_ref) << "accepted only while ours has the lower G";
                lower_g = true;
                continue;
            }
            // Only the quantities of the entries may differ, at the values
            // written, and our potentials must be an equilibrium of our phases.
            const bool fraction = a->kind == Kind::ReferenceFraction || a->kind == Kind::GasConstant;
            const Check only = fraction ? Check::Fraction : Check::Mu;
            EXPECT_TRUE(differing.insert(only).second) << "two entries for one kind of quantity";
            const Difference& d = only == Check::Mu ? v.mu : v.x;
            EXPECT_EQ(d.name, a->quantity);
            EXPECT_NEAR(d.reference, a->reference, 1e-9 * std::fabs(a->reference)) << d.name << " of the reference";
            EXPECT_NEAR(d.ours, a->ours, d.tol) << d.name << " of ours moved: check the entry";
            EXPECT_LE(v.ours.present, 1.0) << "our potentials miss " << v.ours.at_present << " by "
                                           << v.ours.residual << " J/mol";
            EXPECT_LE(v.ours.absent, 1.0) << v.ours.at_absent << " has a positive driving force at our potentials";
            switch (a->kind) {
                case Kind::SplitUndetermined:
                    EXPECT_LE(v.reference.present, 1.0) << "the reference's potentials are no equilibrium: "
                                                        << evidence_text(v);
                    EXPECT_LE(v.reference.absent, 1.0) << "the reference's potentials are no equilibrium: "
                                                       << evidence_text(v);
                    break;
                case Kind::SplitFixedByTraces:
                case Kind::ReferenceOffEquilibrium:
                    EXPECT_GT(v.reference.present, 1.0) << "the reference's potentials hold every constituent present";
                    break;
                case Kind::GasConstant: {
                    // With the reference's gas constant the fraction agrees
                    // within the tolerance that has no allowance for the
                    // gas constant, and nothing else differs but the kinds
                    // of quantity the other entries accept.
                    ASSERT_NE(rerun, nullptr) << "no rerun with the reference's gas constant";
                    const auto it = rerun->fractions.find(a->quantity);
                    ASSERT_NE(it, rerun->fractions.end()) << a->quantity << " not compared in the rerun";
                    const auto [got, want] = it->second;
                    const double tol = REL_X * want + 1e-7;
                    EXPECT_GT(std::fabs(d.ours - d.reference), tol) << "agrees without the gas constant's allowance";
                    EXPECT_LE(std::fabs(got - want), tol)
                        << a->quantity << " with the reference's gas constant: " << got << " against " << want;
                    for (const auto& f : rerun->findings)
                        EXPECT_TRUE(f.check == Check::Self || f.check == Check::Mu)
                            << "the rerun with the reference's gas constant differs: " << f.text;
                    if (verbose())
                        std::cout << "  " << a->quantity << fmt(": %.9g, with the reference's gas constant %.9g, the "
                                                                "reference %.9g\n", d.ours, got, want);
                    break;
                }
                default:  // the reference's fraction moves the ideal term far beyond what the potentials allow
                    EXPECT_GT(v.x_shift, 100.0 * v.mu_scale) << d.name;
            }
        }
        if (!lower_g) {
            for (const auto& f : v.findings)
                EXPECT_TRUE(f.check == Check::Self || differing.count(f.check))
                    << "accepted only while nothing else differs: " << f.text;
        }
        v.findings.erase(std::remove_if(v.findings.begin(), v.findings.end(), compared), v.findings.end());
    }
    const auto* k = known_fault(id);
    if (verbose())
        std::cout << (v.findings.empty() ? "agrees   " : "DIFFERS  ") << id << " (" << seconds << " s)"
                  << (k != nullptr ? std::string(" [known: ") + fault_name(k->fault) + "]" : "")
                  << (entries.empty() ? "" : std::string(" [accepted: ") + kind_name(entries[0]->kind) + "]") << " "
                  << joined(v.findings) << (v.ours.present > 1 || v.ours.absent > 1 || !entries.empty()
                                                ? " {" + evidence_text(v) + "}" : "") << "\n";
    if (k != nullptr)
        EXPECT_FALSE(v.findings.empty()) << "now agrees: remove it from kKnownFaults (" << fault_name(k->fault) << ")";
    else
        EXPECT_TRUE(v.findings.empty()) << joined(v.findings);
}

// ---------------------------------------------------------------------------
// The reference cases, file by file.

struct ReferenceSets {
    std::unique_ptr<Json> visible, pressure;
};

const ReferenceSets& reference_sets() {
    static const ReferenceSets sets{test_support::load_reference("equilibria.json"),
                                    test_support::load_reference("pressure.json")};
    return sets;
}

// Every case in the order check-equilibria runs them: those of
// equilibria.json, then those of pressure.json.
std::vector<const Json*> all_cases() {
    std::vector<const Json*> out;
    const auto& s = reference_sets();
    if (s.visible)
        for (const auto& c : s.visible->items) out.push_back(&c);
    if (s.pressure)
        if (const Json* cs = s.pressure->find("cases"))
            for (const auto& c : cs->items) out.push_back(&c);
    return out;
}

const char* const kDataFiles[] = {
    "AlMg-Liang.dat", "CO.dat", "ClAlNa.dat", "CsI-Pham.dat", "CsTe-1.dat", "CsTe-2.dat",
    "CuFeC-Kang.dat", "FeMnCaS-1.dat", "FeMnCaS-2.dat", "HO.dat", "NobleMetals-Kaye.dat", "PdRuTcMo.dat",
    "WAuArNeO-1.dat", "WAuArNeO-2.dat", "WAuArO-1.dat", "WAuArO-2.dat", "ZIRC-noSUBI.dat", "ZIRC-test64.dat",
    "ZIRC_no_liq.dat", "ZIRC_no_liq_mod1.dat", "ZIRC_no_liq_mod2.dat", "ZrFeKClNaFOLi.dat", "ZrH-Dupin.dat",
    "ternaryMiscibility-Kaye.dat",
};

std::string test_name(const std::string& file) {
    std::string n = file.substr(0, file.rfind('.'));
    std::replace(n.begin(), n.end(), '-', '_');
    return n;
}

class ReferenceEquilibria : public ::testing::TestWithParam<const char*> {};

// One data-file loaded once, its cases run one after the other in one
// process, as check-equilibria runs them.
TEST_P(ReferenceEquilibria, AgreeOrListed) {
    const std::string file = GetParam();
    if (!reference_sets().visible || !reference_sets().pressure) GTEST_SKIP() << "reference results absent";
    std::vector<const Json*> cases;
    for (const Json* c : all_cases())
        if (c->find("data_file")->text == file) cases.push_back(c);
    ASSERT_FALSE(cases.empty()) << "no reference case for " << file;
    System sys;
    ASSERT_TRUE(open_file(file, "data", sys));
    for (const Json* c : cases) {
        const auto start = std::chrono::steady_clock::now();
        const Result r = solve(sys, kelvin(*c), number(*c, "pressure"), amounts_of(*c));
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        const std::string id = c->find("id")->text;
        std::unique_ptr<Verdict> rerun;
        if (needs_rerun(id)) {
            const double ours = GAS_CONSTANT;
            GAS_CONSTANT = R_PEER;
            rerun = std::make_unique<Verdict>(compare(*c, solve(sys, kelvin(*c), number(*c, "pressure"), amounts_of(*c))));
            GAS_CONSTANT = ours;
        }
        judge(id, compare(*c, r), seconds, rerun.get());
    }
}

INSTANTIATE_TEST_SUITE_P(Files, ReferenceEquilibria, ::testing::ValuesIn(kDataFiles),
                         [](const auto& info) { return test_name(info.param); });

// No file or case left out, and no table entry for a case that does not exist.
TEST(ReferenceEquilibriaTables, CoverEveryFileAndCase) {
    if (!reference_sets().visible || !reference_sets().pressure) GTEST_SKIP() << "reference results absent";
    std::set<std::string> files(std::begin(kDataFiles), std::end(kDataFiles)), ids;
    for (const Json* c : all_cases()) {
        EXPECT_TRUE(files.count(c->find("data_file")->text)) << c->find("data_file")->text << " is not run";
        EXPECT_TRUE(ids.insert(c->find("id")->text).second) << "two cases named " << c->find("id")->text;
    }
    EXPECT_EQ(ids.size(), reference_sets().visible->items.size() + number(*reference_sets().pressure, "n_cases"));
    std::set<std::string> seen;
    for (const auto& k : kKnownFaults) {
        EXPECT_TRUE(ids.count(k.id) || std::string(k.id).rfind("extra:", 0) == 0) << k.id << ": no such case";
        EXPECT_TRUE(seen.insert(k.id).second) << k.id << " listed twice";
    }
    for (const auto& a : kAcceptedDifferences) EXPECT_TRUE(ids.count(a.id)) << a.id << ": no such case";
}

// ---------------------------------------------------------------------------
// The data-files without reference: mass balance and G = sum n mu over a
// grid of temperatures and compositions.

const char* const kExtraFiles[] = {
    "CaMnS.dat", "Fe-O-S-Sb-entroponly.dat", "FeTiVO.dat", "MQMQA-tern-tests-fixedcols.dat",
    "MoPdRuRhTc-Kaye.dat", "Shishin_Fe-Sb-O-S_slag.dat",
};

// Every component 1 mol, then the first 2 mol, the second 1 mol and the
// others 0.25 mol. The Fe-Sb-O-S files hold one oxide-sulfide liquid of
// Fe2+, Fe3+, Sb3+, O2- and S2- only, so their compositions must be neutral
// with iron between 2+ and 3+: Fe2 Sb1 O3 S1 and Fe3 Sb0.5 O3 S1.5.
std::vector<Amounts> extra_compositions(const std::string& file, const std::vector<std::string>& components) {
    if (file.find("Fe-Sb-O-S") != std::string::npos || file.find("Fe-O-S-Sb") != std::string::npos)
        return {{{"Fe", 2.0}, {"Sb", 1.0}, {"O", 3.0}, {"S", 1.0}}, {{"Fe", 3.0}, {"Sb", 0.5}, {"O", 3.0}, {"S", 1.5}}};
    std::vector<Amounts> out(2);
    for (size_t k = 0; k < components.size(); ++k) {
        out[0].emplace_back(components[k], 1.0);
        out[1].emplace_back(components[k], k == 0 ? 2.0 : k == 1 ? 1.0 : 0.25);
    }
    return out;
}

class SelfConsistentEquilibria : public ::testing::TestWithParam<const char*> {};

TEST_P(SelfConsistentEquilibria, MassBalanceAndPotentials) {
    const std::string file = GetParam();
    if (!std::ifstream(test_support::shared_dir + "/data-extra/" + file)) GTEST_SKIP() << file << " absent";
    System sys;
    ASSERT_TRUE(open_file(file, "data-extra", sys));
    const std::string stem = file.substr(0, file.rfind('.'));
    const auto compositions = extra_compositions(file, sys.components);
    for (size_t composition = 1; composition <= compositions.size(); ++composition) {
        const Amounts& amounts = compositions[composition - 1];
        for (const double t : {700.0, 1500.0, 2500.0}) {
            const std::string id = "extra:" + stem + ":c" + std::to_string(composition) + ":T" +
                                   std::to_string(static_cast<int>(t));
            const auto start = std::chrono::steady_clock::now();
            const Result r = solve(sys, t, 1.0, amounts);
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            Verdict v;
            if (!r.error.empty())
                v.findings.push_back({Check::Self, "error: " + r.error});
            else
                check_self(r, amounts, t, v);
            judge(id, v, seconds);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, SelfConsistentEquilibria, ::testing::ValuesIn(kExtraFiles),
                         [](const auto& info) { return test_name(info.param); });

// ---------------------------------------------------------------------------
// What the minimiser leaves for a stoichiometric phase, present and absent,
// run after run on one loaded file (nothing of one run may leak into the
// next): graphite in CO.dat.

void set_condition(const char* option, int32_t component, double value) {
    int32_t indexp = 0;
    int32_t indexc = component;
    int32_t numcon = 0;
    int32_t err = 0;
    TQSETC(option, static_cast<int64_t>(std::char_traits<char>::length(option)), &indexp, &indexc, &value, &numcon,
           &err);
    ASSERT_EQ(err, 0) << option;
}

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
    test_support::prepare_plain_minimisation();
    PREPARE_AND_MINIMISE(1);
    EXPECT_LE(CALCULATION_STATE, 0);
    return CALCULATION_STATE <= 0;
}

std::string trimmed(std::string_view v) {
    const auto b = v.find_first_not_of(' ');
    if (b == std::string_view::npos) return {};
    return std::string(v.substr(b, v.find_last_not_of(' ') - b + 1));
}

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
        if (&k == &cases[0]) g_first = SYSTEM_PROPERTY(4);
    }
    EXPECT_NEAR(SYSTEM_PROPERTY(4), g_first, 1e-9 * std::fabs(g_first));
}


// ---------------------------------------------------------------------------
// Metastable results: what our model gives at the reference's state. A case
// whose G stays above that value by more than the tolerance is a minimum the
// minimiser missed, and must be listed as such.

// G/RT of one mole of solution phase p at the fractions given by constituent
// name (missing names count 0), evaluated by the phase's model.
double phase_g_over_rt(int32_t p, const std::map<std::string, double>& x) {
    double sum = 0.0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
        const auto it = x.find(trimmed(SPECIES_NAMES(i).view().substr(0, 25)));
        MOLE_FRACTION(i) = it == x.end() ? 0.0 : it->second;
        sum += MOLE_FRACTION(i);
    }
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) MOLE_FRACTION(i) /= sum;
    COMPUTE_PHASE_POTENTIALS(p, 3);
    double g = 0.0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
        if (MOLE_FRACTION(i) > 0.0) g += MOLE_FRACTION(i) * CHEMICAL_POTENTIAL(i);
    return g;
}

int32_t solution_phase_named(const std::string& name) {
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p)
        if (trimmed(PHASE_NAMES(p).view()) == name) return p;
    return 0;
}

// WAuArNeO-2: Delete and Quaternary (RKMP, each listed once) have two regions
// of low energy, one with Au and one with W, kept apart by large positive
// terms. The four-constituent rows are product terms L x_i x_j x_k x_l; our
// model at the reference's compositions gives the reference's G, and where
// ours is higher the case is listed as a metastable result.
TEST(MetastableResults, ReferenceStateOnOurModel) {
    if (!reference_sets().visible) GTEST_SKIP() << "reference results absent";
    System sys;
    if (!std::ifstream(test_support::shared_dir + "/data/WAuArNeO-2.dat")) GTEST_SKIP() << "WAuArNeO-2.dat absent";
    ASSERT_TRUE(open_file("WAuArNeO-2.dat", "data", sys));
    const int32_t quaternary = solution_phase_named("Quaternary");
    ASSERT_NE(quaternary, 0);

    // The excess part at equal fractions of the five constituents: three
    // product terms of the file (the rows of one set of constituents add up).
    solve(sys, 1000.0, 1.0, {{"W", 1.0}, {"Au", 1.0}, {"Ar", 1.0}, {"O", 1.0}, {"Ne", 1.0}});
    std::map<std::string, double> equal;
    for (const char* n : {"Au", "W", "O", "Ar", "Ne"}) equal[n] = 0.2;
    const double g = phase_g_over_rt(quaternary, equal);
    double ideal = 0.0;
    for (int32_t i = PHASE_FIRST(quaternary); i <= PHASE_END(quaternary); ++i)
        ideal += 0.2 * (STANDARD_G(i) + std::log(0.2));
    const double excess = (1.2345679e8 + 1e10 + 700.0) * std::pow(0.2, 4);
    EXPECT_NEAR((g - ideal) * CURRENT_RT, excess, 1e-9 * excess);

    int32_t checked = 0;
    for (const Json* c : all_cases()) {
        if (c->find("data_file")->text != "WAuArNeO-2.dat") continue;
        const std::string id = c->find("id")->text;
        SCOPED_TRACE(id);
        const double t = kelvin(*c);
        const Result r = solve(sys, t, number(*c, "pressure"), amounts_of(*c));
        ASSERT_TRUE(r.error.empty()) << r.error;
        const Json& res = *c->find("results");
        double at_reference = 0.0;
        for (const auto& ph : res.find("stable_phases")->items) {
            const int32_t p = solution_phase_named(ph.find("name")->text);
            ASSERT_NE(p, 0) << ph.find("name")->text;
            std::map<std::string, double> x;
            for (const auto& [k, v] : ph.find("species_mole_fractions")->members) x[k] = v.number;
            at_reference += number(ph, "moles") * phase_g_over_rt(p, x) * CURRENT_RT;
        }
        const double g_ref = number(res, "integral_gibbs_energy_J");
        const double tol = REL_G * std::fabs(g_ref) + DR * ideal_part(*c, t);
        EXPECT_NEAR(at_reference, g_ref, tol) << "our model at the reference's state";
        const KnownFault* k = known_fault(id);
        if (r.g > at_reference + tol) {
            EXPECT_TRUE(k != nullptr && k->fault == Fault::Metastable)
                << fmt("G %.4f J, %.4f J at the reference's state: a missed minimum not listed", r.g, at_reference);
        }
        ++checked;
    }
    EXPECT_EQ(checked, 6);
}


// CsI-Pham, Cs 2 I 1 near 846.6 K: the liquid (CS, CSI, I2; RKMP, listed
// once) has a miscibility gap there, and two single-liquid answers: CsI(s)
// with a Cs-rich liquid, and the liquid alone at x(CSI) = 0.5; the first is
// lower up to about 846.57 K, the second above (by up to 1.7 J at 846.69 K).
// Neither is an equilibrium: the liquid alone lies inside the spinodal, and
// at the potentials of either answer the liquid has a second composition of
// positive driving force (two liquids would be lower; the file gives no
// second liquid). The minimiser returns the lower of the two.
TEST(MetastableResults, CsIPhamLiquidGapListedOnce) {
    if (!std::ifstream(test_support::shared_dir + "/data/CsI-Pham.dat")) GTEST_SKIP() << "CsI-Pham.dat absent";
    System sys;
    ASSERT_TRUE(open_file("CsI-Pham.dat", "data", sys));
    const int32_t liquid = solution_phase_named("LIQUID");
    ASSERT_NE(liquid, 0);
    // J per mole of liquid at x(CSI) = x, at the temperature of the last
    // calculation.
    const auto g = [&](double x) { return phase_g_over_rt(liquid, {{"CS", 1.0 - x}, {"CSI", x}}) * CURRENT_RT; };
    // CsI(s) with the liquid below the crossing, the liquid alone above.
    for (const double t : {846.52, 846.62, 846.68}) {
        SCOPED_TRACE(t);
        const Result at = solve(sys, t, 1.0, {{"Cs", 2.0}, {"I", 1.0}});
        ASSERT_TRUE(at.error.empty()) << at.error;
        const double alone = 2.0 * g(0.5);
        EXPECT_LE(at.g, alone + 1e-9 * std::fabs(alone)) << "above the liquid alone";
        EXPECT_EQ(at.phases.size(), t < 846.57 ? 2u : 1u);
    }
    const Result r = solve(sys, 846.62, 1.0, {{"Cs", 2.0}, {"I", 1.0}});
    ASSERT_TRUE(r.error.empty()) << r.error;
    const double rt = CURRENT_RT;
    const double curvature = (g(0.49) + g(0.51) - 2.0 * g(0.5)) / 1e-4;
    EXPECT_LT(curvature, -100.0) << "the liquid alone at x(CSI) = 0.5 lies inside the spinodal";
    // Largest driving force of the liquid over x(CSI) at given potentials.
    const auto largest_force = [&](double mu_cs, double mu_i) {
        double best = -1e300;
        for (int k = 1; k < 1000; ++k) {
            const double x = k / 1000.0;
            best = std::max(best, mu_cs + x * mu_i - g(x));
        }
        return best;
    };
    EXPECT_GT(largest_force(r.mu.at("CS"), r.mu.at("I")), 0.1) << "the liquid at our potentials";
    // The liquid alone: its potentials from its constituents at 0.5.
    phase_g_over_rt(liquid, {{"CS", 0.5}, {"CSI", 0.5}});
    const int32_t f = PHASE_FIRST(liquid);
    const double mu_cs = CHEMICAL_POTENTIAL(f) * rt, mu_csi = CHEMICAL_POTENTIAL(f + 1) * rt;
    EXPECT_GT(largest_force(mu_cs, mu_csi - mu_cs), 0.1) << "the liquid at the potentials of the liquid alone";
    const Result two = solve(sys, 846.52, 1.0, {{"Cs", 2.0}, {"I", 1.0}});
    ASSERT_TRUE(two.error.empty()) << two.error;
    EXPECT_GT(largest_force(two.mu.at("CS"), two.mu.at("I")), 0.1) << "the liquid beside CsI(s)";
}


// TestThermo78 (ZIRC_no_liq_mod2, Cr 0.5 Sn 0.8 O 0.6 at 2000 K): one
// IONIC_LIQ. Its absent second copy, at the trial fractions TQGETR XC gives,
// read a driving force of about +307 J/mol when those fractions weighted the
// end members' TQSTPC stoichiometries and TQGETR GM potentials, while the
// minimiser's own test gave -666 J/mol (its fractions then were sums over
// end members holding different numbers of ions). With the fractions of the
// ions held, the copy's search ends at the present liquid's composition
// (-1.9 J/mol). Either way no state of that composition may lie below our
// potentials: the equilibrium of exactly that bulk is not below their
// tangent plane.
TEST(MetastableResults, ZircNoLiqMod2SecondIonicLiquidCopy) {
    if (!std::ifstream(test_support::shared_dir + "/data/ZIRC_no_liq_mod2.dat")) GTEST_SKIP() << "data-file absent";
    System sys;
    ASSERT_TRUE(open_file("ZIRC_no_liq_mod2.dat", "data", sys));
    const Result r = solve(sys, 2000.0, 1.0, {{"Cr", 0.5}, {"Sn", 0.8}, {"O", 0.6}});
    ASSERT_TRUE(r.error.empty()) << r.error;
    // The absent copy and its trial bulk, per mole of its trial fractions.
    const std::vector<Constituent>* copy = nullptr;
    for (size_t k = 0; k < sys.phases.size(); ++k)
        if (base(sys.phases[k].name) == "IONIC_LIQ" && !r.constituents[k].empty() && !r.constituents[k][0].present)
            copy = &r.constituents[k];
    ASSERT_NE(copy, nullptr);
    const size_t nc = sys.components.size();
    std::vector<double> bulk(nc, 0.0);
    double g_read = 0.0;
    for (const auto& k : *copy) {
        if (!(k.x > 0.0)) continue;
        for (size_t j = 0; j < nc; ++j) bulk[j] += k.x * k.nu[j];
        g_read += k.x * k.mu;
    }
    double tangent = 0.0;
    Amounts amounts;
    for (size_t j = 0; j < nc; ++j) {
        tangent += bulk[j] * r.mu.at(r.components[j]);
        if (bulk[j] > 0.0) amounts.emplace_back(sys.components[j], bulk[j]);
    }
    if (verbose()) std::cout << fmt("  read driving force %.1f J/mol\n", tangent - g_read);
    const Result at_bulk = solve(sys, 2000.0, 1.0, amounts);
    ASSERT_TRUE(at_bulk.error.empty()) << at_bulk.error;
    EXPECT_GT(at_bulk.g, tangent - 1e-6 * std::fabs(tangent))
        << "a state below the tangent plane of TestThermo78's potentials";
}

}  // namespace
