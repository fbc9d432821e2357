// Evaluation of a phase (or of the caller's assemblage) outside the
// minimiser's loop: standard properties of species ranges and the chemical
// potentials at the stored composition or, in the order-3 form, after the
// internal equilibrium at fixed element amounts. Everything but the results
// is put back before return.
#include "models/phase_evaluation.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "component_potentials.hpp"
#include "elimination.hpp"
#include "models/newton_step.hpp"
#include "models/phase_curvature.hpp"
#include "models/models.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

// Private save areas: the phase models use FRACTION_BACKUP themselves.
FArray1<double, 1, NSP> saved_fraction;
FArray1<double, 1, NSP> saved_amount;
FArray1<double, 1, NSP> saved_activity;
FArray1<double, 1, NPH> saved_phase_amount;
FArray1<double, 1, NPH> saved_tc, saved_beta, saved_ionic_scale;
FArray1<double, 1, NPH> saved_molality, saved_total_molality, saved_ionic_strength, saved_osmotic;
FArray1<double, 1, MAX_QSOL_PAIRS> saved_pair_result;
FArray1<double, 1, MAX_COMPONENTS> saved_component_amounts;
// The relative change of each constituent in the internal equilibrium's last
// step.
FArray1<double, 1, NSP> last_relative_change;
// Position in ASSEMBLAGE_LIST of the phase of each listed constituent.
FArray1<int32_t, 1, MAX_CONSTITUENTS> listed_position;
// Phases an evaluation reaches carry the evaluation's stamp; those of the
// solution phases that the save and restore loops run over are also listed,
// in ascending order, so that those loops need not pass every phase.
FArray1<uint32_t, 1, NPH> reached_stamp;
uint32_t reach_stamp = 0;
FArray1<int32_t, 1, MAX_SOLUTION_PHASES> reached_list;
int32_t reached_count = 0;
// Where the internal equilibrium copies the potentials it starts from (none
// when null), and whether the listing left the stored fractions unchanged.
FArray1<double, 1, NSP>* start_potentials = nullptr;
bool start_taken = false;
bool listing_kept_fractions = true;
// True once an evaluation has put back every solution phase since the last
// EVALUATE_PHASES: until then an evaluation "again" puts back every phase.
bool phases_put_back = false;

struct AssemblageState {
    int32_t num_assemblage, num_pure, first_listed, component_rows, first_solution_row, last_solution_row;
    int32_t fixed_potentials, first_free, minimiser_components;
};

// Copies the kept value into the live one (back) or the live into the kept.
template <class T>
void keep(T& live, T& kept, bool back) {
    if (back) live = kept;
    else kept = live;
}

// The magnetic, aqueous and pair results of solution phase p.
void keep_phase_terms(int32_t p, bool back) {
    keep(PHASE_TC(p), saved_tc(p), back);
    keep(PHASE_BETA(p), saved_beta(p), back);
    keep(IONIC_STOICHIOMETRY_SCALE(p), saved_ionic_scale(p), back);
    keep(MOLALITY_FACTOR(p), saved_molality(p), back);
    keep(TOTAL_MOLALITY(p), saved_total_molality(p), back);
    keep(IONIC_STRENGTH(p), saved_ionic_strength(p), back);
    keep(OSMOTIC_COEFFICIENT(p), saved_osmotic(p), back);
    for (int32_t e = std::max(QSOL_PAIR_FIRST(p), 1); e <= std::min(QSOL_PAIR_LAST(p), MAX_QSOL_PAIRS); ++e)
        keep(PAIR_RESULT_FRACTION(e), saved_pair_result(e), back);
}

bool solution_phase(int32_t p);

// Amounts, activities and minimiser stoichiometry of the species first..last.
void keep_species_rows(bool back, int32_t first, int32_t last) {
    const int32_t ne = std::clamp<int32_t>(NUM_ELEMENTS, 0, MAX_COMPONENTS);
    first = std::max(first, 1);
    last = std::min({last, NUM_SPECIES, NSP});
    const int32_t n = last - first + 1;
    if (n < 1) return;
    // Whole columns at a time: each is contiguous in both tables.
    const auto copy = [back](double* live, double* kept, int32_t n) {
        if (back) std::copy(kept, kept + n, live);
        else std::copy(live, live + n, kept);
    };
    copy(SPECIES_AMOUNT.ptr(first), saved_amount.ptr(first), n);
    copy(SPECIES_ACTIVITY.ptr(first), saved_activity.ptr(first), n);
    for (int32_t e = 1; e <= ne; ++e)
        copy(MINIMISER_STOICHIOMETRY.ptr(first, e), ASSEMBLAGE_SAVED_STOICHIOMETRY.ptr(first, e), n);
}

bool solution_phase(int32_t p) { return p >= 1 && p <= std::min(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES) && PHASE_FIRST(p) > 0; }

// f(p) for the solution phases from FIRST_PHASE_INDEX on, in ascending order:
// every one, or only those marked as reached.
template <class F>
void for_each_kept_phase(bool reached_only, F f) {
    if (reached_only) {
        for (int32_t k = 1; k <= reached_count; ++k) f(reached_list(k));
        return;
    }
    const int32_t last_phase = std::min(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES);
    for (int32_t p = FIRST_PHASE_INDEX; p <= last_phase; ++p)
        if (solution_phase(p)) f(p);
}

// Of every species, or only of the phases marked as reached.
void keep_species_state(bool back, bool reached_only) {
    if (!reached_only) return keep_species_rows(back, 1, NUM_SPECIES);
    for_each_kept_phase(true, [back](int32_t p) {
        keep_species_rows(back, PHASE_FIRST(p), std::max(PHASE_END(p), PHASE_LAST(p)));
    });
}

bool code_begins(int32_t p, const char* prefix) { return MODEL_CODE(p).begins_with(prefix); }

// mu of range 1: the standard part, or 0 for a phase outside the assemblage.
void set_range_potentials(bool standard) {
    for (int32_t i = EVAL_RANGE_FIRST(1); i <= EVAL_RANGE_LAST(1); ++i)
        CHEMICAL_POTENTIAL(i) = standard ? STANDARD_G(i) : 0.0;
}

void potentials_of_assemblage(int32_t o) {
    for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s) COMPUTE_PHASE_POTENTIALS(ASSEMBLAGE_LIST(s), o);
}

// An ionic liquid whose site number Q moves with its composition: one with
// vacancy members and cations of several charges.
bool ionic_with_moving_q(int32_t p) {
    if (MODEL_CODE(p).view() != " SUBI " || SUBI_SPECIAL_MEMBER(p) < 1) return false;
    for (int32_t k = PHASE_FIRST(p) + 1; k <= SITE_LAST(p, 1); ++k)
        if (CHARGE_MAGNITUDE(k) != CHARGE_MAGNITUDE(PHASE_FIRST(p))) return true;
    return false;
}

// The same, for an iteration at fixed element amounts: an evaluation that
// moves the site number Q of an ionic liquid rescales the rows of its
// Q-scaled members, so their amounts are re-expressed in the new formula
// (the same ions held); otherwise each step would change the amounts the
// iteration holds fixed.
void potentials_keeping_ionic_content(int32_t o) {
    for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s) {
        const int32_t p = ASSEMBLAGE_LIST(s);
        const bool ionic = ionic_with_moving_q(p);
        const double before = IONIC_STOICHIOMETRY_SCALE(p) > 0.0 ? IONIC_STOICHIOMETRY_SCALE(p) : 1.0;
        COMPUTE_PHASE_POTENTIALS(p, o);
        if (!ionic) continue;
        const double after = IONIC_STOICHIOMETRY_SCALE(p) > 0.0 ? IONIC_STOICHIOMETRY_SCALE(p) : 1.0;
        if (after == before) continue;
        double total = 0.0;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            if (i <= PHASE_LAST_BASIC(p) && SUBLATTICE_MEMBER(i, 2) == SUBI_SPECIAL_MEMBER(p))
                SPECIES_AMOUNT(i) *= before / after;
            if (SPECIES_AMOUNT(i) > 0.0) total += SPECIES_AMOUNT(i);
        }
        PHASE_AMOUNT(p) = total;
        if (total > 0.0)
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i)
                MOLE_FRACTION(i) = SPECIES_AMOUNT(i) > 0.0 ? SPECIES_AMOUNT(i) / total : 0.0;
    }
}

// Rank of the rows of the listed species over the given element columns.
int32_t listed_rank(int32_t rows, int32_t ne, int32_t replaced, int32_t by) {
    for (int32_t r = 1; r <= rows; ++r) {
        const int32_t i = ACTIVE_CONSTITUENT_SPECIES(r);
        for (int32_t e = 1; e <= ne; ++e)
            WORK_MATRIX(r, e) = MINIMISER_STOICHIOMETRY(i, e == replaced ? by : e);
    }
    return COMPUTE_MATRIX_RANK(rows, ne);
}

// Lists the present constituents of the assemblage's solution phases, then
// the stoichiometric species; returns the length of the whole list.
int32_t list_constituents() {
    NUM_ACTIVE_CONSTITUENTS = 0;
    for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s) {
        const int32_t p = ASSEMBLAGE_LIST(s);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            if (SPECIES_AMOUNT(i) > 0.0 && NUM_ACTIVE_CONSTITUENTS < MAX_CONSTITUENTS) {
                ++NUM_ACTIVE_CONSTITUENTS;
                ACTIVE_CONSTITUENT_SPECIES(NUM_ACTIVE_CONSTITUENTS) = i;
                listed_position(NUM_ACTIVE_CONSTITUENTS) = s;
            } else if (!(SPECIES_AMOUNT(i) > 0.0)) {
                if (MOLE_FRACTION(i) != 0.0) listing_kept_fractions = false;
                MOLE_FRACTION(i) = 0.0;
            }
        }
    }
    int32_t n = NUM_ACTIVE_CONSTITUENTS;
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE && n < MAX_CONSTITUENTS; ++k)
        ACTIVE_CONSTITUENT_SPECIES(++n) = PURE_ASSEMBLAGE_LIST(k);
    return n;
}

// The rank and element exchanges of the last component_rows, with the rows
// they came from: the listed species and their stoichiometry before the
// exchanges. Both are functions of those rows alone, and a reference
// evaluation of the same assemblage in the same basis (successive
// calculations of a sweep or a table) meets the same rows again. The work
// matrix the rank leaves behind is not read: the Newton system that follows
// is written over it.
struct KeptComponentRows {
    static constexpr int32_t max_values = 2048;
    bool valid = false;
    int32_t rows = 0, ne = 0, rank = 0, exchanges = 0;
    int32_t species[max_values];
    double values[max_values];
    int32_t exchanged[MAX_COMPONENTS][2];
};
KeptComponentRows kept_rows;

bool same_component_rows(int32_t rows, int32_t ne) {
    const KeptComponentRows& k = kept_rows;
    if (!k.valid || k.rows != rows || k.ne != ne) return false;
    int32_t v = 0;
    for (int32_t r = 1; r <= rows; ++r) {
        const int32_t i = ACTIVE_CONSTITUENT_SPECIES(r);
        if (k.species[r - 1] != i) return false;
        for (int32_t e = 1; e <= ne; ++e, ++v)
            if (std::bit_cast<uint64_t>(k.values[v]) != std::bit_cast<uint64_t>(MINIMISER_STOICHIOMETRY(i, e)))
                return false;
    }
    return true;
}

// Notes the rows before their rank is found; false when they do not fit.
bool note_component_rows(int32_t rows, int32_t ne) {
    KeptComponentRows& k = kept_rows;
    k.valid = false;
    if (rows < 1 || ne < 1 || ne > MAX_COMPONENTS || rows > k.max_values / ne) return false;
    k.rows = rows;
    k.ne = ne;
    k.exchanges = 0;
    int32_t v = 0;
    for (int32_t r = 1; r <= rows; ++r) {
        const int32_t i = ACTIVE_CONSTITUENT_SPECIES(r);
        k.species[r - 1] = i;
        for (int32_t e = 1; e <= ne; ++e) k.values[v++] = MINIMISER_STOICHIOMETRY(i, e);
    }
    return true;
}

void exchange_element_columns(int32_t e, int32_t m) {
    for (int32_t i = 1; i <= NUM_SPECIES; ++i) std::swap(MINIMISER_STOICHIOMETRY(i, e), MINIMISER_STOICHIOMETRY(i, m));
}

// Component rows and element order (independent elements first) of the
// listed species; returns the rank.
int32_t component_rows(int32_t rows) {
    const int32_t ne = NUM_ELEMENTS;
    for (int32_t r = 1; r <= NUM_ACTIVE_CONSTITUENTS; ++r) SPECIES_ACTIVITY(ACTIVE_CONSTITUENT_SPECIES(r)) = 0.0;
    if (same_component_rows(rows, ne)) {
        const KeptComponentRows& k = kept_rows;
        NUM_COMPONENT_ROWS = k.rank;
        FIRST_SOLUTION_ROW = k.rank + 1;
        LAST_SOLUTION_ROW = k.rank + NUM_ASSEMBLAGE;
        NUM_MINIMISER_COMPONENTS = k.rank;
        for (int32_t x = 0; x < k.exchanges; ++x) exchange_element_columns(k.exchanged[x][0], k.exchanged[x][1]);
        return k.rank;
    }
    const bool keep = note_component_rows(rows, ne);
    const int32_t rank = listed_rank(rows, ne, 0, 0);
    NUM_COMPONENT_ROWS = rank;
    FIRST_SOLUTION_ROW = rank + 1;
    LAST_SOLUTION_ROW = rank + NUM_ASSEMBLAGE;
    NUM_MINIMISER_COMPONENTS = rank;
    int32_t start = 1;
    for (int32_t m = ne; m > rank; --m) {
        for (int32_t k = 0; k < m - 1; ++k) {
            const int32_t e = (start - 1 + k) % (m - 1) + 1;
            if (listed_rank(rows, m - 1, e, m) != rank) continue;
            exchange_element_columns(e, m);
            if (keep) {
                kept_rows.exchanged[kept_rows.exchanges][0] = e;
                kept_rows.exchanged[kept_rows.exchanges][1] = m;
                ++kept_rows.exchanges;
            }
            start = e;
            break;
        }
    }
    if (keep) {
        kept_rows.rank = rank;
        kept_rows.valid = true;
    }
    return rank;
}

// Element amounts of the listed species (the stoichiometric phases included)
// in the first rank component columns.
void listed_component_amounts(int32_t rows, int32_t rank) {
    for (int32_t c = 1; c <= rank; ++c) {
        double b = 0.0;
        for (int32_t r = 1; r <= rows; ++r) {
            const int32_t i = ACTIVE_CONSTITUENT_SPECIES(r);
            b += SPECIES_AMOUNT(i) * MINIMISER_STOICHIOMETRY(i, c);
        }
        COMPONENT_AMOUNTS(c) = b;
    }
}

// Whether a phase of the assemblage is an ionic liquid.
bool ionic_liquid_listed() {
    for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s)
        if (MODEL_CODE(ASSEMBLAGE_LIST(s)).is(" SUBI ")) return true;
    return false;
}

// Relative increases G g / n of the `count` listed constituents from r on,
// those of the phase with curvature cv, g their distances from the plane of
// the component potentials (rank of them) and G the inverse of the
// curvature, in place of g itself. False where the list and cv differ.
double curved_increase[kCurvedMaxSize];
bool curved_increases(const PhaseCurvature& cv, int32_t r, int32_t count, int32_t rank) {
    if (cv.n != count) return false;
    double g[kCurvedMaxSize];
    for (int32_t k = 0; k < count; ++k) {
        const int32_t i = ACTIVE_CONSTITUENT_SPECIES(r + k);
        if (cv.species[k] != i) return false;
        g[k] = less_component_potentials(CHEMICAL_POTENTIAL(i), i, rank);
    }
    for (int32_t k = 0; k < count; ++k) {
        double sum = 0.0;
        for (int32_t l = 0; l < count; ++l) sum += cv.inverse[k][l] * g[l];
        curved_increase[k] = sum / SPECIES_AMOUNT(cv.species[k]);
    }
    return true;
}

// The relative decreases of the listed constituents (SPECIES_ACTIVITY) and
// the step limit they set, those of a phase with a measured curvature from
// its curved increases.
[[gnu::noinline]] void curved_relative_steps(int32_t rank, double factor, double fraction) {
    auto& sc = STEP_CONTROL;
    for (int32_t r = 1; r <= NUM_ACTIVE_CONSTITUENTS;) {
        // The constituents of one phase follow each other in the list.
        const int32_t s = listed_position(r);
        int32_t count = 1;
        while (r + count <= NUM_ACTIVE_CONSTITUENTS && listed_position(r + count) == s) ++count;
        const PhaseCurvature* cv = curved_phases.at(s);
        if (cv != nullptr && !curved_increases(*cv, r, count, rank)) cv = nullptr;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t i = ACTIVE_CONSTITUENT_SPECIES(r + k);
            sc.STEP_PREVIOUS_CHANGE = SPECIES_ACTIVITY(i);
            double d;
            if (cv != nullptr) {
                d = curved_increase[k] - ELEMENT_POTENTIAL(rank + s);
            } else {
                d = less_component_potentials(CHEMICAL_POTENTIAL(i) - ELEMENT_POTENTIAL(rank + s), i, rank);
            }
            SPECIES_ACTIVITY(i) = d;
            if (std::fabs(d) > 1e-7) LIMIT_STEP_RATIO(i, factor, fraction);
        }
        r += count;
    }
}

// Newton iteration of the assemblage at fixed element amounts; returns the
// step count (1000 when converged).
int32_t internal_equilibrium(int32_t kind, int32_t o) {
    const int32_t ne = NUM_ELEMENTS;
    FIRST_FREE_COMPONENT = 1;
    NUM_FIXED_POTENTIALS = 0;
    if (kind < 3) {
        const int32_t p = EVAL_PHASE;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) SPECIES_AMOUNT(i) = saved_fraction(i);
    }
    listing_kept_fractions = true;
    int32_t rows = list_constituents();
    if (NUM_ACTIVE_CONSTITUENTS == 0) return 0;
    int32_t rank = component_rows(rows);
    listed_component_amounts(rows, rank);
    if (kind < 3) {
        const int32_t p = EVAL_PHASE;
        double total = 0.0;
        for (int32_t r = 1; r <= NUM_ACTIVE_CONSTITUENTS; ++r) total += SPECIES_AMOUNT(ACTIVE_CONSTITUENT_SPECIES(r));
        PHASE_AMOUNT(p) = total;
        if (total > 0.0)
            for (int32_t r = 1; r <= NUM_ACTIVE_CONSTITUENTS; ++r) {
                const int32_t i = ACTIVE_CONSTITUENT_SPECIES(r);
                MOLE_FRACTION(i) = SPECIES_AMOUNT(i) / total;
            }
    }
    const double factor_max = kind < 3 ? 1.0 : 0.125;
    potentials_keeping_ionic_content(o);
    if (start_potentials != nullptr && kind == 3 && listing_kept_fractions) {
        for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s) {
            const int32_t p = ASSEMBLAGE_LIST(s);
            for (int32_t i = PHASE_FIRST(p); i <= std::max(PHASE_END(p), PHASE_LAST(p)); ++i)
                (*start_potentials)(i) = CHEMICAL_POTENTIAL(i);
        }
        start_taken = true;
    }

    // In an assemblage with an ionic liquid the solution phases but plain
    // ideal mixtures step on their measured curvature. Along some modes the
    // liquid's, and that of a Laves or bcc phase beside it, is tens to
    // hundreds of times the ideal one: ideal steps overshoot there even from
    // the converged result, the step factor collapses, and the damped steps
    // meet the test below with the phases some 1e-5 RT off the plane of the
    // potentials, which the properties then report (sum n mu - G up to some
    // 0.4 J). A caller's curvature in use is left alone.
    // Without an ionic liquid the phases step on the ideal curvature until
    // the test below is met with a step cut short by a collapsed factor
    // (below 1e-7, where the full step asks for more): that is no
    // convergence, the phases stand off the plane (a Laves phase or a
    // substitutional solution with large excess terms, sum n mu - G up to
    // some 0.04 J), and the iteration goes on from there on the measured
    // curvature. A step taken in full ends it on the ideal curvature, unless
    // the steps grow (below).
    const bool own_curvature = kind == 3 && curved_phases.count == 0;
    bool curved = own_curvature && ionic_liquids_loaded && ionic_liquid_listed();
    struct CurvatureOfStep {
        const bool& on;
        ~CurvatureOfStep() {
            if (on) forget_assemblage_curvature();
        }
    } const curvature{curved};

    auto& sc = STEP_CONTROL;
    int32_t n = 0, restarts = 0, state = 0;
    double factor = 0.125, fraction = 1.0 / 9.0;
    // The step factor of the last step.
    double lambda_before = 1.0;
    for (;;) {
        if (curved) measure_curvature_at_fixed_amounts();
        ASSEMBLE_MINIMISER_SYSTEM(-2, 1, NUM_ASSEMBLAGE + NUM_PURE_ASSEMBLAGE + NUM_MINIMISER_COMPONENTS);
        if (TEST_RESULT_FLAG & 1) return n;
        bool absent = false;
        for (int32_t c = 1; c <= rank; ++c)
            if (ELEMENT_POTENTIAL(c) == 1e-75) absent = true;
        if (absent) {
            // Once: the element columns as the data give them, and the
            // element order found again with the stoichiometric phases.
            if (++restarts > 1 || NUM_PURE_ASSEMBLAGE == 0) return n;
            for (int32_t e = 1; e <= ne; ++e)
                for (int32_t i = 1; i <= NUM_SPECIES; ++i) MINIMISER_STOICHIOMETRY(i, e) = MODEL_STOICHIOMETRY(i, e);
            rows = list_constituents();
            rank = component_rows(rows);
            listed_component_amounts(rows, rank);
            continue;
        }
        sc.STEP_LIMIT = 1.0;
        sc.STEP_LARGEST_CHANGE = 1e-7;
        sc.STEP_LARGEST_PREVIOUS = 0.0;
        sc.STEP_SELECTED = 0;
        if (curved) {
            curved_relative_steps(rank, factor, fraction);
        } else {
            for (int32_t r = 1; r <= NUM_ACTIVE_CONSTITUENTS; ++r) {
                const int32_t i = ACTIVE_CONSTITUENT_SPECIES(r);
                sc.STEP_PREVIOUS_CHANGE = SPECIES_ACTIVITY(i);
                const double own = CHEMICAL_POTENTIAL(i) - ELEMENT_POTENTIAL(rank + listed_position(r));
                const double d = less_component_potentials(own, i, rank);
                SPECIES_ACTIVITY(i) = d;
                if (std::fabs(d) > 1e-7) LIMIT_STEP_RATIO(i, factor, fraction);
            }
        }
        for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
            const int32_t q = PURE_ASSEMBLAGE_LIST(k);
            const double s = ELEMENT_POTENTIAL(LAST_SOLUTION_ROW + k), a = SPECIES_AMOUNT(q);
            if (s == 0.0 || !(a > 0.0)) continue;
            sc.STEP_PREVIOUS_CHANGE = SPECIES_ACTIVITY(q);
            SPECIES_ACTIVITY(q) = (a - s) / a;
            if (std::fabs(SPECIES_ACTIVITY(q)) > 1e-7) LIMIT_STEP_RATIO(q, factor, fraction);
        }
        const double lambda = sc.STEP_LIMIT;
        for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s) {
            const int32_t p = ASSEMBLAGE_LIST(s);
            for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) MOLE_FRACTION(i) = 0.0;
            PHASE_AMOUNT(p) = 0.0;
        }
        // Whether the next full step would change a constituent more than
        // this one did and fail the test below. The two last changes c (at
        // the factor 1) and b (at the factor lb) show the curvature along
        // that constituent's mode, k = 1/lb - c/b times the ideal one, and
        // the next full step is c (1 - k) (c^2/b after two full steps).
        // Changes at round-off level never count.
        bool growing = false;
        for (int32_t r = 1; r <= NUM_ACTIVE_CONSTITUENTS; ++r) {
            const int32_t i = ACTIVE_CONSTITUENT_SPECIES(r);
            const double a = SPECIES_AMOUNT(i), next = a - SPECIES_ACTIVITY(i) * lambda * a;
            const double c = SPECIES_ACTIVITY(i) * lambda, b = last_relative_change(i);
            // (1 - k) b lb: the next full step grows beyond c where its
            // size exceeds |b| lb.
            const double grown = b * lambda_before + c * lambda_before - b;
            if (std::fabs(grown) > std::fabs(b) * lambda_before &&
                std::fabs(c * grown) > 1e-7 * lambda_before * std::max(std::fabs(b), 1e-10))
                growing = true;
            last_relative_change(i) = c;
            SPECIES_AMOUNT(i) = next;
            PHASE_AMOUNT(ASSEMBLAGE_LIST(listed_position(r))) += next;
            SPECIES_ACTIVITY(i) = a - next;
        }
        lambda_before = lambda;
        for (int32_t r = 1; r <= NUM_ACTIVE_CONSTITUENTS; ++r) {
            const int32_t i = ACTIVE_CONSTITUENT_SPECIES(r);
            const double total = PHASE_AMOUNT(ASSEMBLAGE_LIST(listed_position(r)));
            MOLE_FRACTION(i) = total > 0.0 ? SPECIES_AMOUNT(i) / total : 0.0;
        }
        potentials_keeping_ionic_content(o);
        for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
            const int32_t q = PURE_ASSEMBLAGE_LIST(k);
            const double s = ELEMENT_POTENTIAL(LAST_SOLUTION_ROW + k), a = SPECIES_AMOUNT(q);
            if (s != 0.0 && a > 0.0) SPECIES_AMOUNT(q) = a + lambda * (s - a);
        }
        ++n;
        if (n >= 2) {
            if (std::fabs(sc.STEP_LARGEST_PREVIOUS) > 1e75) return n;
            bool converged = true;
            for (int32_t r = 1; r <= NUM_ACTIVE_CONSTITUENTS && converged; ++r) {
                const int32_t i = ACTIVE_CONSTITUENT_SPECIES(r);
                converged = std::fabs(SPECIES_ACTIVITY(i)) <= SPECIES_AMOUNT(i) * 1e-7;
            }
            // A step that meets the test but is larger than the one before
            // it leaves the phases farther off the plane than it found them:
            // the ideal curvature overshoots along a mode whose own curvature
            // is much smaller (WAuArNeO-2 at 2350 K, oxygen between two
            // solutions, each step -9.6 times the one before it; sum n mu - G
            // 0.012 J). Where the next step, grown alike, would fail the test,
            // that is no convergence either; the iteration goes on on the
            // measured curvature. The growth is that of each constituent: the
            // largest change of one step may be another constituent's than
            // that of the one before (WAuArNeO-2 at 2420 K: a trace of W in
            // the one solution, then oxygen between the two, 18 times its
            // own change before; sum n mu - G 0.013 J). A full step after
            // damped ones counts alike, its growth taken from the factor of
            // the step before (WAuArNeO-2 at 2610 K: oxygen's next full step
            // 16 times the last one; 0.018 J).
            if (converged && (lambda < 1.0 || growing) && own_curvature && !curved) {
                curved = true;
                factor = 0.125;
                fraction = 1.0 / 9.0;
                state = 0;
                continue;
            }
            if (converged) return 1000;
            if (sc.STEP_LARGEST_PREVIOUS != 0.0 && sc.STEP_SELECTED >= 1)
                CONTROL_STEP_LENGTH(state, SPECIES_ACTIVITY(sc.STEP_SELECTED), sc.STEP_LARGEST_PREVIOUS, factor,
                                    fraction, factor_max);
            if (n > 999) return n;
        }
    }
}

// The internal equilibrium moves the site number Q of an ionic liquid whose
// cations differ in charge, and with it the formula of its Q-scaled members
// and their potentials. The caller's formulas are those of the entry (the
// stoichiometry is put back): give the potentials per entry formula, or
// their temperature derivatives would follow the formula as well.
void keep_entry_formulas(int32_t last_phase) {
    for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s) {
        const int32_t p = ASSEMBLAGE_LIST(s);
        if (!solution_phase(p) || p > last_phase || MODEL_CODE(p).view() != " SUBI ") continue;
        const double entry = saved_ionic_scale(p) > 0.0 ? saved_ionic_scale(p) : 1.0;
        const double now = IONIC_STOICHIOMETRY_SCALE(p) > 0.0 ? IONIC_STOICHIOMETRY_SCALE(p) : 1.0;
        if (entry == now) continue;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_LAST_BASIC(p); ++i)
            if (SUBLATTICE_MEMBER(i, 2) == SUBI_SPECIAL_MEMBER(p)) CHEMICAL_POTENTIAL(i) *= entry / now;
    }
}

// Marks the phases the evaluation of the assemblage reaches: its solution
// phases and their ordering partners.
void mark_reached_phases() {
    if (++reach_stamp == 0) {
        for (int32_t p = 1; p <= NPH; ++p) reached_stamp(p) = 0;
        reach_stamp = 1;
    }
    const int32_t last_phase = std::min(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES);
    reached_count = 0;
    auto reach = [last_phase](int32_t p) {
        if (reached_stamp(p) == reach_stamp) return;
        reached_stamp(p) = reach_stamp;
        if (p < FIRST_PHASE_INDEX || p > last_phase || reached_count >= MAX_SOLUTION_PHASES) return;
        // Insertion in ascending order (the list is short).
        int32_t k = ++reached_count;
        for (; k > 1 && reached_list(k - 1) > p; --k) reached_list(k) = reached_list(k - 1);
        reached_list(k) = p;
    };
    for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s) {
        const int32_t p = ASSEMBLAGE_LIST(s);
        if (!solution_phase(p)) continue;
        reach(p);
        const int32_t q = SUBO_PARTNER(p);
        if (code_begins(p, " SUBO") && solution_phase(q)) reach(q);
    }
}

// Whether the internal equilibrium left a phase of the assemblage that held
// an amount at its start with next to nothing of it.
bool drained_by_internal_equilibrium() {
    for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s) {
        const int32_t p = ASSEMBLAGE_LIST(s);
        if (solution_phase(p) && saved_phase_amount(p) > 0.0 && !(PHASE_AMOUNT(p) > 1e-6 * saved_phase_amount(p)))
            return true;
    }
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        const int32_t q = PURE_ASSEMBLAGE_LIST(k);
        if (q >= 1 && q <= NSP && saved_amount(q) > 0.0 && !(SPECIES_AMOUNT(q) > 1e-6 * saved_amount(q))) return true;
    }
    return false;
}

// The amount, fractions and terms of a kept phase as the evaluation found them.
void put_back_kept_phase(int32_t p) {
    PHASE_AMOUNT(p) = saved_phase_amount(p);
    for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) MOLE_FRACTION(i) = saved_fraction(i);
    if (PHASE_FLAGS(p, 4) & 1) {
        UPDATE_PHASE_TERMS(p);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) MOLE_FRACTION(i) = saved_fraction(i);
    }
    keep_phase_terms(p, true);
}

// The amounts, fractions and phase terms as the evaluation found them.
void put_back_stored_state() {
    for_each_kept_phase(false, put_back_kept_phase);
    keep_species_state(true, false);
}

void evaluate_phases(int32_t kind, int32_t order, bool again);

}  // namespace

void EVALUATE_PHASES(int32_t kind, int32_t order) { evaluate_phases(kind, order, false); }

void EVALUATE_PHASES_AGAIN(int32_t kind, int32_t order) { evaluate_phases(kind, order, true); }

bool EQUILIBRATE_PHASES_AGAIN(FArray1<double, 1, NSP>& start) {
    // Models that keep state between evaluations (the site scale of an ionic
    // phase, an ordering partner, a user model) may start from other values.
    bool plain = true;
    for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s) {
        const int32_t p = ASSEMBLAGE_LIST(s);
        if (!solution_phase(p) || code_begins(p, " SUBI") || code_begins(p, " SUBO") || code_begins(p, " US"))
            plain = false;
    }
    start_potentials = plain ? &start : nullptr;
    start_taken = false;
    evaluate_phases(3, 3, true);
    start_potentials = nullptr;
    return start_taken;
}

namespace {

void evaluate_phases(int32_t kind, int32_t order, bool again) {
    // Order 4: the evaluation of order 3 at the stored composition, without
    // the internal equilibrium (partial properties at fixed amounts).
    const bool stored_composition = std::abs(order) == 4;
    int32_t o = stored_composition ? 3 : std::abs(order);
    if (kind != 3 && o >= 3) o = 2;
    const int32_t ranges = std::clamp<int32_t>(EVAL_RANGE_COUNT, 0, MAX_COMPONENTS);

    for (int32_t k = 1; k <= ranges; ++k) {
        EVALUATE_STANDARD_PROPERTIES(o, EVAL_RANGE_FIRST(k), EVAL_RANGE_LAST(k));
        const int32_t first = EVAL_RANGE_FIRST(k);
        const int32_t p = first >= 1 && first <= NSP ? SPECIES_PHASE(first) : 0;
        if (solution_phase(p) && code_begins(p, " SUBO") && solution_phase(SUBO_PARTNER(p)))
            EVALUATE_STANDARD_PROPERTIES(o, PHASE_FIRST(SUBO_PARTNER(p)), PHASE_END(SUBO_PARTNER(p)));
    }
    if (ranges < 1) return;
    if (o == 0 || EVAL_PHASE > NUM_SOLUTION_PHASES || !solution_phase(EVAL_PHASE)) {
        set_range_potentials(true);
        return;
    }
    if (o != 2 && PHASE_CALC_STATUS(EVAL_PHASE) < 1) {
        set_range_potentials(false);
        return;
    }

    // The assemblage description and the per-phase state, put back at the end.
    const AssemblageState entry{NUM_ASSEMBLAGE,     NUM_PURE_ASSEMBLAGE,  ASSEMBLAGE_LIST(1),
                                NUM_COMPONENT_ROWS, FIRST_SOLUTION_ROW,   LAST_SOLUTION_ROW,
                                NUM_FIXED_POTENTIALS, FIRST_FREE_COMPONENT, NUM_MINIMISER_COMPONENTS};
    if (kind < 3) {
        NUM_ASSEMBLAGE = 1;
        NUM_PURE_ASSEMBLAGE = 0;
        ASSEMBLAGE_LIST(1) = EVAL_PHASE;
    }
    const int32_t last_phase = std::min(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES);
    // Only the internal equilibrium changes the component amounts.
    const bool equilibrate = std::abs(order) == 3 && !stored_composition;
    if (equilibrate) std::copy(COMPONENT_AMOUNTS.begin(), COMPONENT_AMOUNTS.end(), saved_component_amounts.begin());
    // Only the evaluated phases change, unless an internal equilibrium runs.
    if (!again) phases_put_back = false;
    const bool reached_only = again && phases_put_back && !equilibrate;
    if (reached_only) mark_reached_phases();
    for_each_kept_phase(reached_only, [](int32_t p) {
        saved_phase_amount(p) = PHASE_AMOUNT(p);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) saved_fraction(i) = MOLE_FRACTION(i);
        keep_phase_terms(p, false);
    });
    keep_species_state(false, reached_only);

    if (equilibrate) {
        const int32_t n = internal_equilibrium(kind, o);
        NUM_FIXED_POTENTIALS = entry.first_free - 1;
        FIRST_FREE_COMPONENT = entry.first_free;
        NUM_MINIMISER_COMPONENTS = entry.minimiser_components;
        NUM_COMPONENT_ROWS = entry.component_rows;
        FIRST_SOLUTION_ROW = entry.first_solution_row;
        std::copy(saved_component_amounts.begin(), saved_component_amounts.end(), COMPONENT_AMOUNTS.begin());
        if (n < 1000) {
            potentials_of_assemblage(o);
        } else if (order < 0 && drained_by_internal_equilibrium()) {
            // The reference state of the properties is the stored one: an
            // internal equilibrium that drained a phase present there (sigma
            // beside two compounds and two hcp instances that fix its
            // composition, MoPdRuRhTc-Kaye at 560 K) gives the potentials of
            // another state, which summed over the stored fractions give a G
            // and potentials that disagree. The potentials are taken at the
            // stored composition instead.
            put_back_stored_state();
            potentials_of_assemblage(o);
        }
        keep_entry_formulas(last_phase);
    } else {
        potentials_of_assemblage(o);
    }

    for_each_kept_phase(reached_only, put_back_kept_phase);
    keep_species_state(true, reached_only);
    phases_put_back = true;
    if (equilibrate) std::copy(saved_component_amounts.begin(), saved_component_amounts.end(), COMPONENT_AMOUNTS.begin());
    NUM_ASSEMBLAGE = entry.num_assemblage;
    NUM_PURE_ASSEMBLAGE = entry.num_pure;
    ASSEMBLAGE_LIST(1) = entry.first_listed;
    NUM_COMPONENT_ROWS = entry.component_rows;
    FIRST_SOLUTION_ROW = entry.first_solution_row;
    LAST_SOLUTION_ROW = entry.last_solution_row;
    NUM_FIXED_POTENTIALS = entry.fixed_potentials;
    FIRST_FREE_COMPONENT = entry.first_free;
    NUM_MINIMISER_COMPONENTS = entry.minimiser_components;
}

}  // namespace

}  // namespace thermocore
