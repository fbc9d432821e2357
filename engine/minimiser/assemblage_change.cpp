// Set-up of one phase assemblage for the Newton iteration: the components it
// can hold, the rank of its stoichiometry and the phase rule, the candidate
// phases behind it, and the start amounts of its constituents.
#include <algorithm>
#include <cstdint>
#include <string_view>

#include "elimination.hpp"
#include "helpers.hpp"
#include "minimiser/assemblage.hpp"
#include "minimiser/phase_species.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

bool model_is(int32_t p, std::string_view four) { return MODEL_CODE(p).view().substr(1, 4) == four; }

// Excludes species i for the current assemblage: an odd status of 3 or more
// is lowered by one and raised again at the next call.
void mark_excluded(int32_t i) {
    const int32_t s = SPECIES_CALC_STATUS(i);
    if (s >= 3 && s % 2 == 1) SPECIES_CALC_STATUS(i) = s - 1;
}

bool odd_status(int32_t i) { return SPECIES_CALC_STATUS(i) > 0 && SPECIES_CALC_STATUS(i) % 2 == 1; }

// Rows of the listed species over components 1..n into WORK_MATRIX; row
// `row` (if > 0) taken from species `species`, column `col` (if > 0) from
// component `component`.
void fill_work_matrix(int32_t m, int32_t n, int32_t row, int32_t species, int32_t col, int32_t component) {
    for (int32_t r = 1; r <= m; ++r) {
        const int32_t i = r == row ? species : PRESENT_SPECIES_LIST(r);
        for (int32_t c = 1; c <= n; ++c)
            WORK_MATRIX(r, c) = MINIMISER_STOICHIOMETRY(i, c == col ? component : c);
    }
}

// The ranks of the last two blocks of assemblage rows. The minimiser returns
// to the same few assemblages, in one calculation and in the next ones of a
// sweep or a table at other conditions, with the same rows each time.
KeptMatrixRank kept_ranks[2];
int32_t next_kept_rank = 0;

// COMPUTE_MATRIX_RANK(m, n) of the block in WORK_MATRIX, which it leaves as
// the elimination does.
int32_t assemblage_rank(int32_t m, int32_t n) {
    if (!KeptMatrixRank::fits(m, n)) return COMPUTE_MATRIX_RANK(m, n);
    for (KeptMatrixRank& k : kept_ranks)
        if (k.take_if_same(m, n)) return k.rank;
    KeptMatrixRank& k = kept_ranks[next_kept_rank];
    next_kept_rank = 1 - next_kept_rank;
    return k.keep(m, n);
}

// Takes out of the working component set the zero-amount components
// that nothing of the assemblage contains; false when a component with an
// amount has no carrier of its sign. n is the working component count.
bool check_component_carriers(int32_t& n) {
    const int32_t nfp = NUM_FIXED_POTENTIALS;
    const bool target_phase = (MAP_LOCATING & 1) == 0 && TARGET_KIND == TARGET_KIND_FORMATION &&
                              TARGET_INDEX >= 1 && TARGET_INDEX <= NUM_SOLUTION_PHASES;
    int32_t z = nfp;
    int32_t j = nfp + 1;
    while (j <= n) {
        NUM_ZERO_COMPONENTS = z;
        const double b = COMPONENT_AMOUNTS(j);
        if (b != 0.0) {
            bool carried = false;
            for (int32_t a = 1; a <= NUM_ASSEMBLAGE && !carried; ++a) {
                const int32_t p = ASSEMBLAGE_LIST(a);
                for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
                    if (SPECIES_CALC_STATUS(i) == 7 && MINIMISER_STOICHIOMETRY(i, j) * b > 0.0) {
                        carried = true;
                        break;
                    }
            }
            for (int32_t a = 1; a <= NUM_PURE_ASSEMBLAGE && !carried; ++a)
                carried = MINIMISER_STOICHIOMETRY(PURE_ASSEMBLAGE_LIST(a), j) * b > 0.0;
            if (!carried) return false;
            ++j;
            continue;
        }
        int32_t c1 = 0, ct = 0, cp = 0;
        for (int32_t a = 1; a <= NUM_ASSEMBLAGE; ++a) {
            const int32_t p = ASSEMBLAGE_LIST(a);
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
                if (SPECIES_CALC_STATUS(i) == 7 && MINIMISER_STOICHIOMETRY(i, j) != 0.0)
                    PRESENT_SPECIES_LIST(++c1) = i;
        }
        if (target_phase) {
            const int32_t p = TARGET_INDEX;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
                const int32_t s = SPECIES_CALC_STATUS(i);
                if ((s == 4 || s == 5) && MINIMISER_STOICHIOMETRY(i, j) != 0.0)
                    PRESENT_SPECIES_LIST(c1 + ++ct) = i;
            }
        }
        for (int32_t a = 1; a <= NUM_PURE_ASSEMBLAGE; ++a)
            if (MINIMISER_STOICHIOMETRY(PURE_ASSEMBLAGE_LIST(a), j) != 0.0) ++cp;
        if (cp > 0) {
            ++j;
        } else if (c1 > 0) {
            // All carriers in one phase: one phase fewer is admissible.
            if (SPECIES_PHASE(PRESENT_SPECIES_LIST(1)) == SPECIES_PHASE(PRESENT_SPECIES_LIST(c1 + ct))) ++z;
            ++j;
        } else {
            // Nothing of the assemblage carries j: it leaves the working set.
            for (int32_t i = 1; i <= NUM_SPECIES; ++i)
                if (MINIMISER_STOICHIOMETRY(i, j) != 0.0) mark_excluded(i);
            if (j < n) SWAP_COMPONENTS(j, n);
            --n;
            j = nfp + 1;
            z = nfp;
        }
    }
    NUM_ZERO_COMPONENTS = z;
    return true;
}

// Zero-amount free components and the phase rule.
bool check_phase_rule(int32_t m, int32_t n) {
    int32_t q = 0;
    const bool scan = INNER_ITERATION_STATE < 2 && NUM_COMPONENT_ROWS < m - NUM_FIXED_POTENTIALS;
    for (int32_t j = FIRST_FREE_COMPONENT; j <= n; ++j) {
        if (COMPONENT_AMOUNTS(j) != 0.0) continue;
        ++q;
        for (int32_t r = 1; r <= m; ++r) WORK_MATRIX(r, q) = MINIMISER_STOICHIOMETRY(PRESENT_SPECIES_LIST(r), j);
        if (!scan) continue;
        double p = 0.0;
        bool opposite = false;
        for (int32_t r = 1; r <= m; ++r) {
            const double a = WORK_MATRIX(r, q);
            if (a == 0.0) continue;
            if (p * a < 0.0) {
                opposite = true;
                break;
            }
            if (PRESENT_SPECIES_LIST(r) < FIRST_PURE_SPECIES) p = a;
        }
        if (opposite) {
            --q;  // carried both ways: the component gives its column back
        } else if (p != 0.0) {
            return false;
        }
    }
    if (q > 1) {
        const int32_t r = COMPUTE_MATRIX_RANK(m, q);
        if (q - r < n - NUM_ZERO_COMPONENTS) NUM_ZERO_COMPONENTS += q - r;
    }
    NUM_ZERO_COMPONENTS = n - NUM_ZERO_COMPONENTS;
    return NUM_ZERO_COMPONENTS >= NUM_ASSEMBLAGE_PHASES;
}

// Brings a full-rank block of species and components to the front and
// re-bases the components on those species; false when that is refused.
bool reduce_to_rank(int32_t m, int32_t n) {
    const int32_t rank = NUM_COMPONENT_ROWS;
    int32_t t = FIRST_FREE_COMPONENT;
    bool only_drop = false;
    while (rank < m) {
        const int32_t dropped = PRESENT_SPECIES_LIST(m);
        --m;
        NUM_PRESENT_SPECIES = m;
        if (only_drop) continue;
        bool replaced = false;
        for (int32_t u = t; u <= m; ++u) {
            fill_work_matrix(m, n, u, dropped, 0, 0);
            if (COMPUTE_MATRIX_RANK(m, n) >= rank) {
                SWAP_INT(PRESENT_SPECIES_LIST(u), PRESENT_SPECIES_LIST(m + 1));
                t = u;
                replaced = true;
                break;
            }
        }
        if (!replaced) only_drop = true;
    }
    t = FIRST_FREE_COMPONENT;
    only_drop = false;
    while (m < n) {
        --n;
        if (only_drop) continue;
        bool replaced = false;
        for (int32_t u = t; u <= n; ++u) {
            fill_work_matrix(m, n, 0, 0, u, n + 1);
            if (COMPUTE_MATRIX_RANK(m, n) >= m) {
                SWAP_COMPONENTS(u, n + 1);
                t = u;
                replaced = true;
                break;
            }
        }
        if (!replaced) only_drop = true;
    }
    REBASE_COMPONENTS_ON_PRESENT_SPECIES();
    if (NUM_COMPONENT_ROWS == 0) return false;
    for (int32_t i = 1; i <= NUM_SPECIES; ++i)
        for (int32_t k = NUM_COMPONENT_ROWS + 1; k <= NUM_MINIMISER_COMPONENTS; ++k)
            if (MINIMISER_STOICHIOMETRY(i, k) != 0.0) {
                mark_excluded(i);
                break;
            }
    return true;
}

// The candidate solution phases behind the assemblage, in groups A..D.
void list_candidates() {
    int32_t pos = NUM_ASSEMBLAGE;
    CANDIDATE_FIRST_POSITION = NUM_ASSEMBLAGE + 1;
    if (NUM_SOLUTION_CONSTITUENTS <= 0 || FIRST_PHASE_INDEX > NUM_SOLUTION_PHASES) {
        CANDIDATE_GROUP_A_END = CANDIDATE_GROUP_B_END = CANDIDATE_GROUP_C_END = CANDIDATE_LAST_POSITION = pos;
        return;
    }
    int32_t held[MAX_SOLUTION_PHASES];
    int32_t nheld = 0;
    auto all_odd = [](int32_t p) {
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            if (!odd_status(i)) return false;
        return true;
    };
    auto append = [&pos](int32_t p) {
        if (pos < ASSEMBLAGE_LIST.hi) ASSEMBLAGE_LIST(++pos) = p;
    };
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
        if (PHASE_CALC_STATUS(p) == 3 && PHASE_AMOUNT(p) == 0.0) {
            if (all_odd(p))
                append(p);
            else
                held[nheld++] = p;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
                MOLE_FRACTION(i) = 0.0;
                SPECIES_AMOUNT(i) = 0.0;
            }
        }
        PHASE_ACTIVITY(p) = 0.0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            SORTED_ORDER(i) = SPECIES_CALC_STATUS(i) + 6 - 2 * PHASE_CALC_STATUS(p);
    }
    CANDIDATE_GROUP_A_END = pos;
    for (int32_t k = 0; k < nheld; ++k) append(held[k]);
    CANDIDATE_GROUP_B_END = pos;
    if (pos < NUM_SOLUTION_PHASES - PHASE_INDEX_OFFSET) {
        nheld = 0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            const int32_t s = PHASE_CALC_STATUS(p);
            if (s != 1 && s != 2) continue;
            if (!all_odd(p))
                append(p);
            else
                held[nheld++] = p;
        }
        CANDIDATE_GROUP_C_END = pos;
        for (int32_t k = 0; k < nheld; ++k) append(held[k]);
        CANDIDATE_LAST_POSITION = pos;
    } else {
        CANDIDATE_GROUP_C_END = CANDIDATE_LAST_POSITION = pos;
    }
}

// The trace threshold, and with continuing amounts the trace
// constituents of the assemblage at their most stable fractions.
void set_trace_threshold(int32_t continuing) {
    if (CONDITION_SOURCE > CONDITION_SOURCE_SETTINGS) {
        TRACE_THRESHOLD = 1e-68;
    } else if (continuing == 0) {
        TRACE_THRESHOLD = std::min(COMPUTE_TRACE_THRESHOLD(SMALLEST_BASIS_AMOUNT), SMALLEST_BASIS_AMOUNT);
    } else {
        for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
            const int32_t p = ASSEMBLAGE_LIST(k);
            const double amount = PHASE_AMOUNT(p);
            double xmin = 1e-10;
            if (amount > 0.0)
                for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
                    MOLE_FRACTION(i) = SPECIES_AMOUNT(i) / amount;
                    if (MOLE_FRACTION(i) > 0.0) xmin = std::min(xmin, MOLE_FRACTION(i));
                }
            COMPUTE_PHASE_ACTIVITIES(k, k, 3, NUM_COMPONENT_ROWS);
            // Supersaturated, the phase's most stable fractions lie in another
            // region than the one it holds: its amount put there would start
            // the phase with matter the system does not hold, so its traces
            // enter at the smallest fraction.
            const bool elsewhere = PHASE_ACTIVITY(p) > 1.0 + 1e-6;
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
                if (SPECIES_CALC_STATUS(i) == 7 && SPECIES_AMOUNT(i) == 0.0) {
                    MOLE_FRACTION(i) = elsewhere ? xmin : std::max(xmin, MOLE_FRACTION(i));
                    SPECIES_AMOUNT(i) = amount * MOLE_FRACTION(i);
                    if (SPECIES_AMOUNT(i) > SPECIES_AMOUNT_BOUND(i)) note_trace_beyond_bound();
                }
        }
        TRACE_THRESHOLD = COMPUTE_TRACE_THRESHOLD(1e-61);
    }
    LAST_SOLUTION_ROW = NUM_COMPONENT_ROWS + NUM_ASSEMBLAGE;
}

// Start amounts of the assemblage's constituents and phases.
void set_start_amounts(int32_t continuing) {
    for (int32_t k = 1; k <= NUM_ASSEMBLAGE; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            TRACE_INSERT_COUNT(i) = 0;
            if (SPECIES_CALC_STATUS(i) < 7)
                SPECIES_AMOUNT(i) = 0.0;
            else if (SPECIES_AMOUNT(i) < TRACE_THRESHOLD)
                SPECIES_AMOUNT(i) = TRACE_THRESHOLD;
            else if (continuing == 0)
                SPECIES_AMOUNT(i) = std::min(SPECIES_AMOUNT(i), SPECIES_AMOUNT_BOUND(i));
        }
        if (model_is(p, "BDEF")) {
            const int32_t f = PHASE_FIRST(p);
            const double c = BDEF_PARAMETERS(p, 3);
            SPECIES_AMOUNT(f + 1) = SPECIES_AMOUNT(f) * c / (1.0 - c);
        }
        EVALUATE_PHASE_SPECIES_AGAIN(p);
    }
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        const int32_t i = PURE_ASSEMBLAGE_LIST(k);
        if (SPECIES_AMOUNT(i) == 1e-75)
            SPECIES_AMOUNT(i) = SMALLEST_BASIS_AMOUNT;
        else if (SPECIES_AMOUNT(i) < TRACE_THRESHOLD)
            SPECIES_AMOUNT(i) = TRACE_THRESHOLD;
        else if (continuing == 0)
            SPECIES_AMOUNT(i) = std::min(SPECIES_AMOUNT(i), SPECIES_AMOUNT_BOUND(i));
    }
}

}  // namespace

void CHANGE_PHASE_ASSEMBLAGE(int32_t continuing) {
    TEST_RESULT_FLAG = -1;
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
        const int32_t s = SPECIES_CALC_STATUS(i);
        if (s > 0 && s % 2 == 0) SPECIES_CALC_STATUS(i) = s + 1;
        SPECIES_ACTIVITY(i) = 0.0;
        SPECIES_DRIVING_FORCE(i) = 0.0;
    }
    int32_t n = NUM_MINIMISER_COMPONENTS;
    if (!check_component_carriers(n)) return;

    // Species carrying the component basis, and the rank of their rows.
    int32_t m = 0;
    for (int32_t k = 1; k <= NUM_FIXED_POTENTIALS; ++k) PRESENT_SPECIES_LIST(++m) = BASIS_SPECIES(k);
    for (int32_t a = 1; a <= NUM_ASSEMBLAGE; ++a) {
        const int32_t p = ASSEMBLAGE_LIST(a);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
            if (SPECIES_CALC_STATUS(i) == 7) PRESENT_SPECIES_LIST(++m) = i;
    }
    for (int32_t a = 1; a <= NUM_PURE_ASSEMBLAGE; ++a) PRESENT_SPECIES_LIST(++m) = PURE_ASSEMBLAGE_LIST(a);
    NUM_PRESENT_SPECIES = m;
    fill_work_matrix(m, n, 0, 0, 0, 0);
    NUM_COMPONENT_ROWS = assemblage_rank(m, n);
    FIRST_SOLUTION_ROW = NUM_COMPONENT_ROWS + 1;

    if (!check_phase_rule(m, n)) return;
    if (NUM_COMPONENT_ROWS < n && !reduce_to_rank(m, n)) return;
    FIRST_SOLUTION_ROW = NUM_COMPONENT_ROWS + 1;

    list_candidates();
    set_trace_threshold(continuing);
    set_start_amounts(continuing);
    TEST_RESULT_FLAG = 0;
}

void SWAP_COMPONENTS(int32_t a, int32_t b) {
    if (a == b) return;
    SWAP_REAL(COMPONENT_AMOUNTS(a), COMPONENT_AMOUNTS(b));
    SWAP_REAL(ASSEMBLAGE_SAVED_AMOUNTS(a), ASSEMBLAGE_SAVED_AMOUNTS(b));
    for (int32_t i = 1; i <= LAST_COMPONENT_INDEX; ++i) {
        SWAP_REAL(MINIMISER_STOICHIOMETRY(i, a), MINIMISER_STOICHIOMETRY(i, b));
        SWAP_REAL(ASSEMBLAGE_SAVED_STOICHIOMETRY(i, a), ASSEMBLAGE_SAVED_STOICHIOMETRY(i, b));
    }
}

int32_t TEST_PHASE_ELIGIBLE(int32_t p) {
    const int32_t v = ZERO_ATOM_SPECIES(p);
    if (v == 0) return 0;
    if (model_is(p, "SUBO") && NUM_SUBLATTICES(p) > 1) {
        for (int32_t s = 1; s < NUM_SUBLATTICES(p); ++s)
            for (int32_t t = s + 1; t <= NUM_SUBLATTICES(p); ++t) {
                if (SUBLATTICE_NCON(p, s) != SUBLATTICE_NCON(p, t)) continue;
                for (int32_t k = PHASE_FIRST(p); k <= SITE_LAST(p, s); ++k)
                    if (SITE_FRACTION(k, s) == 0.0 || SITE_FRACTION(k, t) == 0.0) return 0;
            }
        return -1;
    }
    return MOLE_FRACTION(v) >= 0.99 ? -1 : 0;
}

}  // namespace thermocore
