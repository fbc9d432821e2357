// Result retrieval: TQGETR and its two helpers. Every value leaves the engine
// in the current system units; with a mass amount unit amounts, fractions
// and molar values are on a mass basis.
#include "calculation/results.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include "calculation/deferred_derivatives.hpp"
#include "elimination.hpp"
#include "engine_state.hpp"
#include "frame.hpp"
#include "helpers.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "options.hpp"
#include "properties/data_access.hpp"
#include "thermocore.h"
#include "units.hpp"

namespace thermocore {

namespace {

// ln 1e-75: a species without activity.
constexpr double NO_ACTIVITY = -172.693881974553;

// Keyword positions of table 4.
enum Option : int32_t {
    OPT_P = 1, OPT_VT, OPT_T, OPT_A, OPT_IA, OPT_MU, OPT_AC, OPT_CP, OPT_VM = 17, OPT_X, OPT_XP, OPT_AP,
    OPT_EH, OPT_PH, OPT_AT, OPT_XT, OPT_XPT, OPT_XC
};

// Per-species (or per-component) values being returned, and the species
// behind each row of the component-potential system. Kept apart from the
// minimiser's SPECIES_WORK and SORT_INDEX, whose contents it carries from one
// run to the next.
FArray1<double, 1, NSP> result_work;
FArray1<int32_t, 1, NSP> row_species;
// The right-hand side and the order key of each row, the rows in their order,
// the independent rows chosen and their orthonormal basis.
FArray1<double, 1, NSP> row_rhs;
FArray1<double, 1, NSP> row_key;
FArray1<int32_t, 1, NSP> row_order;
FArray1<int32_t, 1, MAX_COMPONENTS> selected_row;
std::array<std::array<double, MAX_COMPONENTS>, MAX_COMPONENTS> row_basis;
std::array<double, MAX_COMPONENTS> row_residual;

bool is_stoichiometric(int32_t p) { return p > NUM_SOLUTION_PHASES; }

// Number of phases as the caller counts them.
int32_t caller_phase_count() { return LAST_PHASE_INDEX - PHASE_INDEX_OFFSET; }

// True when system component k has a species index; otherwise 401 with k.
bool check_component(int32_t k, int32_t& err) {
    const int64_t i = static_cast<int64_t>(NUM_SPECIES) + k;
    if (k >= 1 && i >= FIRST_COMPONENT_INDEX && i <= LAST_COMPONENT_INDEX) return true;
    REPORT_MESSAGE(401, " ", 1, k, err);
    return false;
}

double unit_mass_sum(int32_t first, int32_t last, const FArray1<double, 1, NSP>& w) {
    double sum = 0.0;
    for (int32_t i = first; i <= last; ++i) sum += AMOUNT_UNIT_MASS(i) * w(i);
    return sum;
}

// A and IA: equilibrium or incoming amounts.
void get_amounts(int32_t option, int32_t indexp, int32_t indexx, double* vals, int32_t& err) {
    auto& w = result_work;
    int32_t n = NUM_SPECIES;
    if (option == OPT_A) {
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) w(i) = SPECIES_AMOUNT(i);
    } else {
        if (indexp < 1 && indexx == 0) {
            REPORT_MESSAGE(601, " ", 1, 0, err);
            return;
        }
        // Incoming amounts may stand on constituents and on system
        // components. Each entry of the calculation that gave the results,
        // potential entries included, holds the amount it supplied; entries
        // set or removed since do not enter.
        n = LAST_COMPONENT_INDEX;
        for (int32_t i = 1; i <= n; ++i) w(i) = 0.0;
        for (int32_t e = 1; e <= RESULT_INCOMING_COUNT; ++e) {
            const int32_t i = RESULT_INCOMING_SPECIES(e);
            if (i >= 1 && i <= n) w(i) += RESULT_INCOMING_AMOUNT(e);
        }
    }

    if (indexp < 1) {
        auto component_amount = [&](int32_t k) {
            double sum = 0.0;
            for (int32_t i = 1; i <= n; ++i) sum += w(i) * STOICHIOMETRY(i, k);
            return sum * AMOUNT_UNIT_MASS(NUM_SPECIES + k);
        };
        if (indexx > 0) {
            if (!check_component(indexx, err)) return;
            vals[0] = component_amount(indexx);
        } else if (indexx < 0) {
            for (int32_t k = 1; k <= NUM_ELEMENTS; ++k) vals[k - 1] = component_amount(k);
        } else if (indexp < 0) {
            for (int32_t j = 1; j <= caller_phase_count(); ++j) {
                const int32_t p = j + PHASE_INDEX_OFFSET;
                if (is_stoichiometric(p)) {
                    const int32_t s = PURE_PHASE_SPECIES(p);
                    vals[j - 1] = AMOUNT_UNIT_MASS(s) * w(s);
                } else {
                    vals[j - 1] = unit_mass_sum(PHASE_FIRST(p), PHASE_LAST(p), w);
                }
            }
        } else {
            vals[0] = unit_mass_sum(1, n, w);
        }
        return;
    }

    int32_t p = 0;
    int32_t s = 0;
    CHECK_PHASE_CONSTITUENT_INDEX(indexp, std::max(indexx, 1), p, s, err);
    if (err != 0) return;
    if (indexx > 0 || is_stoichiometric(p)) {
        vals[0] = AMOUNT_UNIT_MASS(s) * w(s);
    } else if (indexx == 0) {
        if (option == OPT_IA) {
            REPORT_MESSAGE(601, " ", 1, 0, err);
            return;
        }
        vals[0] = unit_mass_sum(PHASE_FIRST(p), PHASE_LAST(p), w);
    } else {
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i)
            vals[i - PHASE_OFFSET(p) - 1] = AMOUNT_UNIT_MASS(i) * w(i);
    }
}

// CP..VM: extensive and molar properties.
void get_properties(int32_t option, int32_t indexp, int32_t indexx, double* vals, int32_t& err) {
    const int32_t k = option <= OPT_CP + 4 ? option - 7 : option - 12;
    // Cp, H and S may wait for the trial evaluations, and V with them.
    if (k <= 3 || (k == 5 && VOLUMES_PENDING())) {
        NOTE_HEAT_CAPACITY_READ();
        if (DERIVATIVES_PENDING != 0) COMPLETE_PENDING_DERIVATIVES();
    }
    // G may wait for the internal equilibrium of the assemblage alone.
    if (k == 4) COMPLETE_PENDING_REFERENCE();
    // The system totals hold no absent phase.
    if (indexp != 0) NOTE_ABSENT_PROPERTIES_READ();
    int32_t p = 0;
    int32_t s = 0;
    if (indexp < 1) {
        if (indexx != 0) {
            REPORT_MESSAGE(603, " ", 1, 0, err);
            return;
        }
    } else {
        CHECK_PHASE_CONSTITUENT_INDEX(indexp, std::max(indexx, 1), p, s, err);
        if (err != 0) return;
    }
    const double factor = GET_UNIT_FACTOR(k + 6) * CURRENT_RT;
    GET_MOLAR_PROPERTY(k, indexp, indexx, p, s, factor, vals);
    if (vals[0] == 1e75) REPORT_MESSAGE(608, " ", 1, 0, err);
}

// X, XP, AP: fractions and amounts of the system components.
void get_component_fractions(int32_t option, int32_t indexp, int32_t indexx, double* vals, int32_t& err) {
    std::array<double, MAX_COMPONENTS + 1> w{};
    const int32_t m = NUM_ELEMENTS;
    auto unit = [](int32_t k) { return AMOUNT_UNIT_MASS(NUM_SPECIES + k); };

    if (option == OPT_X) {
        for (int32_t k = 1; k <= m; ++k) {
            double sum = 0.0;
            for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p)
                for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) sum += STOICHIOMETRY(i, k) * SPECIES_AMOUNT(i);
            w[k] = unit(k) * sum;
        }
    } else {
        if (indexp < 1) {
            REPORT_MESSAGE(604, " ", 1, 0, err);
            return;
        }
        if (indexx == 0) {
            REPORT_MESSAGE(401, " ", 1, 0, err);
            return;
        }
        int32_t p = 0;
        int32_t s = 0;
        CHECK_PHASE_CONSTITUENT_INDEX(indexp, 1, p, s, err);
        if (err != 0) return;
        const bool pure = is_stoichiometric(p);
        if (option == OPT_XP) {
            if (pure) {
                for (int32_t k = 1; k <= m; ++k) w[k] = unit(k) * STOICHIOMETRY(s, k);
            } else {
                bool any = false;
                for (int32_t k = 1; k <= m; ++k) any = any || PHASE_COMPONENT_FRACTION(p, k) != 0.0;
                if (!any) {
                    REPORT_MESSAGE(605, " ", 1, 0, err);
                    return;
                }
                for (int32_t k = 1; k <= m; ++k) w[k] = unit(k) * PHASE_COMPONENT_FRACTION(p, k);
            }
        } else {
            for (int32_t k = 1; k <= m; ++k) {
                if (pure) {
                    w[k] = unit(k) * SPECIES_AMOUNT(s) * STOICHIOMETRY(s, k);
                } else if (PHASE_AMOUNT(p) > 0.0) {
                    double sum = 0.0;
                    for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i)
                        sum += SPECIES_AMOUNT(i) * unit(k) * STOICHIOMETRY(i, k);
                    w[k] = sum;
                }
            }
            if (indexx > 0) {
                if (!check_component(indexx, err)) return;
                vals[0] = w[indexx];
            } else {
                for (int32_t k = 1; k <= m; ++k) vals[k - 1] = w[k];
            }
            return;
        }
    }

    // Fractions: the total goes to VALS(1) before the component is checked.
    double y = 0.0;
    for (int32_t k = 1; k <= m; ++k) y += w[k];
    vals[0] = y;
    if (y == 0.0) {
        if (indexx > 0) {
            vals[0] = 0.0;
        } else {
            for (int32_t k = 1; k <= m; ++k) vals[k - 1] = 0.0;
        }
        return;
    }
    if (indexx > 0) {
        if (!check_component(indexx, err)) return;
        vals[0] = w[indexx] / y;
    } else {
        for (int32_t k = 1; k <= m; ++k) vals[k - 1] = w[k] / y;
    }
}

// EH, PH of an aqueous phase.
void get_eh_ph(int32_t option, int32_t indexp, double* vals, int32_t& err) {
    int32_t p = 0;
    int32_t s = 0;
    CHECK_PHASE_CONSTITUENT_INDEX(indexp, 1, p, s, err);
    if (err != 0) return;
    if (is_stoichiometric(p) || MODEL_CODE(p).at(5) != 'Z') {
        REPORT_MESSAGE(1007, " ", 1, 0, err);
        return;
    }
    const double v = option == OPT_EH ? PHASE_EH(p) : PHASE_PH(p);
    vals[0] = v;
    if (v == 1e75) REPORT_MESSAGE(609, " ", 1, 0, err);
}

// XC: fraction of one constituent in its phase.
void get_constituent_fraction(int32_t indexp, int32_t indexx, double* vals, int32_t& err) {
    int32_t p = 0;
    int32_t s = 0;
    CHECK_PHASE_CONSTITUENT_INDEX(indexp, indexx, p, s, err);
    if (err != 0) return;
    if (is_stoichiometric(p)) {
        vals[0] = 1.0;
        return;
    }
    double total = 0.0;
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) total += AMOUNT_UNIT_MASS(i) * MOLE_FRACTION(i);
    // A phase without composition has no fractions; 0 rather than a NaN.
    vals[0] = total != 0.0 ? AMOUNT_UNIT_MASS(s) * MOLE_FRACTION(s) / total : 0.0;
}

// ln of a phase activity as returned for MU; 0 for no activity.
double log_phase_activity(double a) { return a > 0.0 ? std::log(a) : 0.0; }

// MU and AC: chemical potentials and activities.
void get_potentials(int32_t option, int32_t indexp, int32_t indexx, double* vals, int32_t& err) {
    auto& w = result_work;
    if (indexp == 0 && indexx == 0) {
        REPORT_MESSAGE(602, " ", 1, 0, err);
        return;
    }
    if (indexp <= 0 && indexx != 0) {
        if (RESULTS_STATE == 2) {
            REPORT_MESSAGE(517, " ", 1, 0, err);
            return;
        }
        // Absent phases take part in the potentials of the components that
        // no phase present holds.
        NOTE_ABSENT_PROPERTIES_READ();
        COMPLETE_PENDING_REFERENCE();
        COMPUTE_COMPONENT_POTENTIALS(err);
        if (err != 0) return;
    } else if (option == OPT_MU) {
        for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p)
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i)
                w(i) = SPECIES_DRIVING_FORCE(i) == NO_ACTIVITY ? 0.0 : SPECIES_DRIVING_FORCE(i);
    } else {
        // Fugacities for the gas constituents, activities for the rest.
        const double f = CURRENT_PRESSURE * GET_UNIT_FACTOR(12);
        for (int32_t i = 1; i <= NUM_GAS_CONSTITUENTS; ++i) w(i) = SPECIES_ACTIVITY(i) * f;
        for (int32_t p = 2; p <= PURE_PSEUDO_PHASE; ++p)
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) w(i) = SPECIES_ACTIVITY(i);
    }
    const bool mu = option == OPT_MU;
    const double factor = mu ? GET_UNIT_FACTOR(8) * CURRENT_RT : 1.0;

    if (indexp >= 1) {
        int32_t p = 0;
        int32_t s = 0;
        CHECK_PHASE_CONSTITUENT_INDEX(indexp, std::max(indexx, 1), p, s, err);
        if (err != 0) return;
        if (indexx > 0 || is_stoichiometric(p)) {
            vals[0] = factor * w(s);
        } else if (indexx == 0) {
            const double a = PHASE_ACTIVITY(p);
            vals[0] = mu ? factor * log_phase_activity(a) : a;
        } else {
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) vals[i - PHASE_OFFSET(p) - 1] = factor * w(i);
        }
        return;
    }
    if (indexx > 0) {
        if (!check_component(indexx, err)) return;
        vals[0] = factor * w(indexx);
    } else if (indexx == 0) {
        for (int32_t j = 1; j <= caller_phase_count(); ++j) {
            const int32_t p = j + PHASE_INDEX_OFFSET;
            if (is_stoichiometric(p)) {
                vals[j - 1] = factor * w(PURE_PHASE_SPECIES(p));
            } else {
                const double a = PHASE_ACTIVITY(p);
                vals[j - 1] = (!mu || a == 0.0) ? a : factor * log_phase_activity(a);
            }
        }
    } else {
        for (int32_t k = 1; k <= NUM_ELEMENTS; ++k) vals[k - 1] = factor * w(k);
    }
}

}  // namespace

void GET_MOLAR_PROPERTY(int32_t k, int32_t INDEXP, int32_t INDEXX, int32_t phase, int32_t species, double factor,
                        double* vals) {
    const bool molar = OPTION_INDEX >= 13;
    // Property of species s, extensive (times its amount) or per unit of amount.
    auto species_value = [&](int32_t s) {
        return molar ? factor * SPECIES_PROPERTY(s, k) / AMOUNT_UNIT_MASS(s)
                     : SPECIES_AMOUNT(s) * factor * SPECIES_PROPERTY(s, k);
    };
    auto phase_value = [&](int32_t p) {
        if (!molar) return PHASE_AMOUNT(p) * factor * PHASE_PROPERTY(p, k);
        double n = 0.0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) n += AMOUNT_UNIT_MASS(i) * MOLE_FRACTION(i);
        return n > 0.0 ? factor * PHASE_PROPERTY(p, k) / n : n;
    };

    if (INDEXP < 0) {
        for (int32_t j = 1; j <= caller_phase_count(); ++j) {
            const int32_t p = j + PHASE_INDEX_OFFSET;
            vals[j - 1] = is_stoichiometric(p) ? species_value(PURE_PHASE_SPECIES(p)) : phase_value(p);
        }
    } else if (INDEXP == 0) {
        // The system totals are already in J.
        const double unit = GET_UNIT_FACTOR(k + 6);
        if (molar) {
            double n = 0.0;
            for (int32_t i = 1; i <= NUM_SPECIES; ++i) n += AMOUNT_UNIT_MASS(i) * SPECIES_AMOUNT(i);
            // As for a phase: the amount itself when there is none.
            vals[0] = n > 0.0 ? SYSTEM_PROPERTY(k) * unit / n : n;
        } else if (CONDITION_SOURCE == CONDITION_SOURCE_STREAMS) {
            // Against the incoming streams: the change on reaction.
            vals[0] = unit * (SYSTEM_PROPERTY(k) - INCOMING_PROPERTY(k));
        } else {
            vals[0] = SYSTEM_PROPERTY(k) * unit;
        }
    } else if (INDEXX > 0 || is_stoichiometric(phase)) {
        vals[0] = species_value(species);
    } else if (INDEXX == 0) {
        vals[0] = phase_value(phase);
    } else {
        for (int32_t i = PHASE_FIRST(phase); i <= PHASE_LAST(phase); ++i) vals[i - PHASE_OFFSET(phase) - 1] = species_value(i);
    }
}

void COMPUTE_COMPONENT_POTENTIALS(int32_t& err) {
    auto& a = WORK_MATRIX;
    const int32_t ne = std::clamp<int32_t>(NUM_ELEMENTS, 0, MAX_COMPONENTS);
    const bool mu = OPTION_INDEX == OPT_MU;

    // Candidate rows, one per species with a defined potential in every phase
    // that takes part: sum over k of nu(i,k) mu_k/RT = mu_i/RT + ln (activity
    // of its phase). A species needs an activity, and a constituent also a
    // fraction; an activity clipped at 1e-75 still counts (the partial Gibbs
    // energy is exact however small the activity is).
    int32_t m = 0;
    auto add_row = [&](int32_t i, double lambda, double key) {
        const double rhs = lambda + SPECIES_PROPERTY(i, 4);
        if (!std::isfinite(rhs)) return;
        ++m;
        row_species(m) = i;
        row_rhs(m) = rhs;
        row_key(m) = key;
    };
    auto eliminated = [](int32_t i) { return FIND_CHAR_POSITION("#?", CONSTITUENT_STATUS(i)) > 0; };
    // Rows of the phases present come first, their main constituents first:
    // the minimiser holds them exactly, while a trace constituent or a phase
    // that is not present only satisfies its equation as well as its tiny
    // amount or its activity were converged. Absent phases follow, closest
    // to stability first; they only fix what the present phases leave open.
    constexpr double ABSENT = -1e6;
    for (int32_t p = FIRST_PHASE_INDEX; p <= LAST_PHASE_INDEX; ++p) {
        if (is_stoichiometric(p)) {
            const int32_t s = PURE_PHASE_SPECIES(p);
            if (s < 1 || eliminated(s)) continue;
            if (!(SPECIES_ACTIVITY(s) > 0.0)) continue;
            const double lambda = SPECIES_DRIVING_FORCE(s);
            add_row(s, lambda, SPECIES_AMOUNT(s) > 0.0 ? 1.0 : ABSENT + std::max(lambda, -1e5));
            continue;
        }
        bool all_eliminated = true;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) all_eliminated = all_eliminated && eliminated(i);
        if (all_eliminated || !(PHASE_ACTIVITY(p) > 0.0)) continue;
        const double lambda = std::log(PHASE_ACTIVITY(p));
        const bool present = PHASE_AMOUNT(p) > 0.0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST(p); ++i) {
            const double x = MOLE_FRACTION(i);
            if (!(x > 0.0) || !(SPECIES_ACTIVITY(i) > 0.0)) continue;
            add_row(i, lambda, present ? x : ABSENT + std::max(lambda + std::log(x), -1e5));
        }
    }
    if (m == 0) {
        REPORT_MESSAGE(606, " ", 1, 0, err);
        return;
    }

    // Independent rows in that order (Gram-Schmidt on the stoichiometry).
    for (int32_t j = 1; j <= m; ++j) row_order(j) = j;
    std::stable_sort(&row_order(1), &row_order(1) + m, [](int32_t x, int32_t y) { return row_key(x) > row_key(y); });
    int32_t r = 0;
    for (int32_t t = 1; t <= m && r < ne; ++t) {
        const int32_t j = row_order(t);
        const int32_t i = row_species(j);
        double norm = 0.0;
        for (int32_t k = 1; k <= ne; ++k) {
            row_residual[k - 1] = STOICHIOMETRY(i, k);
            norm += row_residual[k - 1] * row_residual[k - 1];
        }
        if (norm == 0.0) continue;
        for (int32_t b = 0; b < r; ++b) {
            double d = 0.0;
            for (int32_t k = 0; k < ne; ++k) d += row_basis[b][k] * row_residual[k];
            for (int32_t k = 0; k < ne; ++k) row_residual[k] -= d * row_basis[b][k];
        }
        double rest = 0.0;
        for (int32_t k = 0; k < ne; ++k) rest += row_residual[k] * row_residual[k];
        if (rest <= 1e-18 * norm) continue;
        const double scale = 1.0 / std::sqrt(rest);
        for (int32_t k = 0; k < ne; ++k) row_basis[r][k] = row_residual[k] * scale;
        selected_row(++r) = j;
    }
    if (r == 0) {
        REPORT_MESSAGE(606, " ", 1, 0, err);
        return;
    }

    // The potentials of the components that the chosen rows hold: the
    // solution of least norm, x = R^T y with (R R^T) y = b. Where the rows fix
    // every such component (the usual case) it is the only solution; where
    // they leave a combination open (a phase whose constituents are all
    // neutral salts of charged ions fixes only the salts) the open
    // combination is set to zero rather than leaving one component out.
    for (int32_t u = 1; u <= r; ++u) {
        const int32_t iu = row_species(selected_row(u));
        a(u, 0) = row_rhs(selected_row(u));
        for (int32_t v = 1; v <= r; ++v) {
            const int32_t iv = row_species(selected_row(v));
            double d = 0.0;
            for (int32_t k = 1; k <= ne; ++k) d += STOICHIOMETRY(iu, k) * STOICHIOMETRY(iv, k);
            a(u, v) = d;
        }
    }
    // The elimination returns its solution in ELEMENT_POTENTIAL, which holds
    // the minimiser's potentials in its own component basis: a continued
    // calculation and the completion of waiting properties start from them,
    // so they are put back and a read leaves nothing behind there.
    std::array<double, 141> kept{};
    for (int32_t k = 1; k <= 140; ++k) kept[static_cast<std::size_t>(k)] = ELEMENT_POTENTIAL(k);
    ELIMINATE_FULL_PIVOT(1, r, r);
    std::array<double, MAX_COMPONENTS + 1> y{};
    for (int32_t u = 1; u <= r; ++u) y[u] = ELEMENT_POTENTIAL(u);
    for (int32_t k = 1; k <= 140; ++k) ELEMENT_POTENTIAL(k) = kept[static_cast<std::size_t>(k)];
    for (int32_t k = 1; k <= ne; ++k) {
        bool held = false;
        double v = 0.0;
        for (int32_t u = 1; u <= r; ++u) {
            const double c = STOICHIOMETRY(row_species(selected_row(u)), k);
            if (c == 0.0) continue;
            held = true;
            v += c * y[u];
        }
        // A component no phase taking part holds has no potential.
        if (!held) result_work(k) = mu ? NO_ACTIVITY : 0.0;
        else result_work(k) = mu ? v : std::exp(v);
    }
}

}  // namespace thermocore

using namespace thermocore;

extern "C" void TQGETR(const char* OPTION, int64_t OPTION_len, int32_t* INDEXP, int32_t* INDEXX, double* VALS,
                       int32_t* ERR) {
    // Only the heat capacities and the volumes need work left for later
    // (get_properties, VT).
    run_exported_leaving_derivatives(ERR, [&] {
        if (!enter_exported("TQGETR", ERR, true)) return;
        int32_t& err = *ERR;
        const std::string_view option = field_view(OPTION, OPTION_len);
        PARSE_OPTION_KEYWORD(4, option, err);
        if (err != 0) return;
        const int32_t position = OPTION_INDEX;
        // Results are readable after a calculation (0) and after a
        // stream-property evaluation (2).
        if (RESULTS_STATE != 0 && RESULTS_STATE != 2) {
            REPORT_MESSAGE(517, " ", 1, 0, err);
            return;
        }
        const int32_t indexp = *INDEXP;
        const int32_t indexx = *INDEXX;
        switch (position) {
            case OPT_P: VALS[0] = CURRENT_PRESSURE * GET_UNIT_FACTOR(12); return;
            case OPT_VT:
                if (VOLUMES_PENDING()) {
                    NOTE_HEAT_CAPACITY_READ();
                    COMPLETE_PENDING_DERIVATIVES();
                }
                VALS[0] = TOTAL_VOLUME * GET_UNIT_FACTOR(11);
                return;
            case OPT_T: VALS[0] = CONVERT_TEMPERATURE(CURRENT_TEMPERATURE, 2); return;
            case OPT_A:
            case OPT_IA: get_amounts(position, indexp, indexx, VALS, err); return;
            case OPT_MU:
            case OPT_AC: get_potentials(position, indexp, indexx, VALS, err); return;
            case OPT_X:
            case OPT_XP:
            case OPT_AP: get_component_fractions(position, indexp, indexx, VALS, err); return;
            case OPT_EH:
            case OPT_PH: get_eh_ph(position, indexp, VALS, err); return;
            case OPT_AT:
            case OPT_XT:
            case OPT_XPT:
                // Keywords that only set targets.
                REPORT_MESSAGE(201, option, significant_length(option), 0, err);
                return;
            case OPT_XC: get_constituent_fraction(indexp, indexx, VALS, err); return;
            default:
                if (position >= OPT_CP && position <= OPT_VM) get_properties(position, indexp, indexx, VALS, err);
                return;
        }
    });
}
