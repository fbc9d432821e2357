// Driving forces, bounds of undetermined component potentials, the trace
// threshold and the exchange of two phase instances.
#include <algorithm>
#include <cmath>

#include "minimiser/assemblage.hpp"
#include "minimiser/numerics.hpp"
#include "minimiser/services.hpp"

namespace thermocore {

namespace {

constexpr double kLnFloor = -172.693881974553;  // ln 1e-75
constexpr double kAbsent = 1e-75;                // potential of an absent component
constexpr double kNone = 1e75;

// Private tables of the bounding, by minimiser component.
FArray1<double, 1, MAX_COMPONENTS> POTENTIAL_UPPER_BOUND;
FArray1<double, 1, MAX_COMPONENTS> POTENTIAL_LOWER_BOUND;
FArray1<int32_t, 1, MAX_COMPONENTS> UPPER_BOUND_SPECIES;
FArray1<int32_t, 1, MAX_COMPONENTS> LOWER_BOUND_SPECIES;
FArray1<int32_t, 1, MAX_COMPONENTS> COMPONENT_OPEN;

// The target phase of a calculation: TARGET_INDEX names a phase only for the
// phase targets (kinds 9 and 10); for other kinds it may be a species.
int32_t target_phase() {
    return (TARGET_KIND == TARGET_KIND_PRECIPITATION || TARGET_KIND == TARGET_KIND_FORMATION) ? TARGET_INDEX : 0;
}

// Potential of component c at which species q is exactly stable, the other
// potentials held.
double stability_potential(int32_t q, int32_t c) {
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    double s = 0.0;
    for (int32_t j = 1; j <= m; ++j) {
        if (j != c) s += ELEMENT_POTENTIAL(j) * MINIMISER_STOICHIOMETRY(q, j);
    }
    return (STANDARD_G(q) - s) / MINIMISER_STOICHIOMETRY(q, c);
}

void append_floor(int32_t q) {
    if (FLOOR_PHASE_COUNT < 140) {
        ++FLOOR_PHASE_COUNT;
        FLOOR_PHASE_LIST(FLOOR_PHASE_COUNT) = q;
    }
}

// Fixes component c on one of its bounds (or on the target's stability limit).
void fix_component(int32_t c) {
    COMPONENT_OPEN(c) = 0;
    double& pi = ELEMENT_POTENTIAL(c);
    const int32_t ls = LOWER_BOUND_SPECIES(c), us = UPPER_BOUND_SPECIES(c);
    int use = 0;  // -1 lower bound, +1 upper bound
    if (ls != 0 && (POTENTIAL_LOWER_BOUND(c) > pi || pi == kNone)) {
        use = -1;
    } else if (us != 0 && POTENTIAL_UPPER_BOUND(c) < pi) {
        use = 1;
    }
    if (use == 0) return;

    const int32_t tp = target_phase();
    if (tp > 0 && ls != 0 && us != 0) {
        const int32_t t = PURE_PHASE_SPECIES(tp);
        if (t != 0 && SPECIES_CALC_STATUS(t) % 2 == 0) {
            const double a = MINIMISER_STOICHIOMETRY(t, c);
            if ((a > 0.0 && use == 1) || (a < 0.0 && use == -1)) {
                const double vt = stability_potential(t, c);
                const double b = use == 1 ? POTENTIAL_UPPER_BOUND(c) : POTENTIAL_LOWER_BOUND(c);
                const double o = use == 1 ? POTENTIAL_LOWER_BOUND(c) : POTENTIAL_UPPER_BOUND(c);
                if (std::fabs(vt - b) > 1e-10 * std::fabs(b) ||
                    std::fabs(vt - o) <= 1e-10 * std::fabs(o)) {
                    append_floor(use == 1 ? ls : us);
                    pi = o;
                } else {
                    append_floor(use == 1 ? us : ls);
                    pi = vt;
                }
                return;
            }
        }
    }
    if (use == -1) {
        append_floor(ls);
        pi = POTENTIAL_LOWER_BOUND(c);
    } else {
        append_floor(us);
        pi = POTENTIAL_UPPER_BOUND(c);
    }
}

// Picks the component to fix in this pass; 0 when no component has a bound.
int32_t choose_component(int32_t f, int32_t m) {
    double top = -kNone;
    int32_t c = 0, both = 0;
    for (int32_t j = f; j <= m; ++j) {
        if (UPPER_BOUND_SPECIES(j) == 0 || LOWER_BOUND_SPECIES(j) == 0) continue;
        ++both;
        top = std::max({top, POTENTIAL_LOWER_BOUND(j), POTENTIAL_UPPER_BOUND(j)});
        if (top == POTENTIAL_LOWER_BOUND(j) || top == POTENTIAL_UPPER_BOUND(j)) c = j;
    }
    if (both > 0) {
        if (both > 1 && c != 0) {
            const bool at_lower = top == POTENTIAL_LOWER_BOUND(c);
            const bool at_upper = top == POTENTIAL_UPPER_BOUND(c);
            if (at_lower) UPPER_BOUND_SPECIES(c) = 0;
            if (at_upper) LOWER_BOUND_SPECIES(c) = 0;
        }
        return c;
    }
    for (int32_t j = f; j <= m; ++j) {
        if (LOWER_BOUND_SPECIES(j) != 0 && POTENTIAL_LOWER_BOUND(j) > top) {
            top = POTENTIAL_LOWER_BOUND(j);
            c = j;
        } else if (UPPER_BOUND_SPECIES(j) != 0 && POTENTIAL_UPPER_BOUND(j) > top) {
            top = POTENTIAL_UPPER_BOUND(j);
            c = j;
        }
    }
    return c;
}

// With a single undetermined component bounded by one stoichiometric phase:
// when a failed solution candidate can form at that bound, the component is
// moved to its other bound; see below for a candidate whose search succeeded.
void recheck_solution_candidates(int32_t f) {
    const int32_t floor_species = FLOOR_PHASE_LIST(1);
    for (int32_t k = CANDIDATE_GROUP_A_END + 1; k <= CANDIDATE_GROUP_C_END; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        if (PHASE_LOG_ACTIVITY(p) != -1.0) continue;
        COMPUTE_PHASE_ACTIVITIES(k, k, 2, NUM_MINIMISER_COMPONENTS);
        if (PHASE_LOG_ACTIVITY(p) >= 1e-10) {
            const int32_t ls = LOWER_BOUND_SPECIES(f), us = UPPER_BOUND_SPECIES(f);
            if (FLOOR_PHASE_LIST(1) == ls && us != 0) {
                FLOOR_PHASE_LIST(1) = us;
                ELEMENT_POTENTIAL(f) = POTENTIAL_UPPER_BOUND(f);
            } else if (FLOOR_PHASE_LIST(1) == us && ls != 0) {
                FLOOR_PHASE_LIST(1) = ls;
                ELEMENT_POTENTIAL(f) = POTENTIAL_LOWER_BOUND(f);
            }
        }
        PHASE_ACTIVITY(p) = 0.0;
        PHASE_LOG_ACTIVITY(p) = -1.0;
    }
    if (FLOOR_PHASE_LIST(1) != floor_species) return;
    // A candidate whose search succeeded set the starting potential only
    // when its value was the lowest; the lower value of another candidate (a
    // gas far from stable) can put the component on a bound where this one
    // forms, while its own value lies between the bounds. No stoichiometric
    // phase can then stand at the floor: with the input at the composition
    // of the present phase the candidate would join it at an amount the mass
    // balance holds at zero, and each assemblage after that fails. The
    // component takes the candidate's value instead, where the candidate is
    // just stable and the present phase still is, and no phase is at the
    // floor.
    static double saved[3][NSP + 1];
    for (int32_t k = CANDIDATE_GROUP_A_END + 1; k <= CANDIDATE_GROUP_C_END; ++k) {
        const int32_t p = ASSEMBLAGE_LIST(k);
        const double t = searched_potential(p);
        if (PHASE_LOG_ACTIVITY(p) == -1.0 || !(PHASE_ACTIVITY(p) > 0.0)) continue;
        if (!(POTENTIAL_LOWER_BOUND(f) < t && t < POTENTIAL_UPPER_BOUND(f))) continue;
        // The search result of p stays unless p takes over the component.
        const double pa = PHASE_ACTIVITY(p), pla = PHASE_LOG_ACTIVITY(p);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            saved[0][i] = MOLE_FRACTION(i);
            saved[1][i] = CONSTITUENT_ACTIVITY(i);
            saved[2][i] = SPECIES_DRIVING_FORCE(i);
        }
        COMPUTE_PHASE_ACTIVITIES(k, k, 2, NUM_MINIMISER_COMPONENTS);
        const bool forms = PHASE_LOG_ACTIVITY(p) >= 1e-10;
        PHASE_ACTIVITY(p) = pa;
        PHASE_LOG_ACTIVITY(p) = pla;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            MOLE_FRACTION(i) = saved[0][i];
            CONSTITUENT_ACTIVITY(i) = saved[1][i];
            SPECIES_DRIVING_FORCE(i) = saved[2][i];
        }
        if (forms) {
            ELEMENT_POTENTIAL(f) = t;
            FLOOR_PHASE_COUNT = 0;
            return;
        }
    }
}

}  // namespace

bool on_floor_list(int32_t s) {
    const int32_t n = std::min(FLOOR_PHASE_COUNT, 140);
    for (int32_t k = 1; k <= n; ++k)
        if (FLOOR_PHASE_LIST(k) == s) return true;
    return false;
}

double COMPUTE_DRIVING_FORCE(int32_t mode, int32_t i) {
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    if (mode == 1) {
        for (int32_t j = 1; j <= m; ++j) {
            if (ELEMENT_POTENTIAL(j) == kAbsent && MINIMISER_STOICHIOMETRY(i, j) != 0.0) {
                return kLnFloor;
            }
        }
    }
    return add_component_potentials(-STANDARD_G(i), m, i);
}

double COMPUTE_DRIVING_FORCE_RANGE(int32_t mode, int32_t count, int32_t i) {
    if (mode == 1) {
        for (int32_t j = 1; j <= count; ++j) {
            if (ELEMENT_POTENTIAL(j) == kAbsent && MINIMISER_STOICHIOMETRY(i, j) != 0.0) {
                return kLnFloor;
            }
        }
    }
    return add_component_potentials(-CHEMICAL_POTENTIAL(i), count, i);
}

void COMPUTE_POTENTIAL_BOUNDS() {
    const int32_t f = FIRST_FREE_COMPONENT;
    const int32_t m = NUM_MINIMISER_COMPONENTS;
    bool all_known = true;
    for (int32_t j = f; j <= m; ++j) {
        COMPONENT_OPEN(j) = -1;
        ELEMENT_POTENTIAL(j) = COMPONENT_POTENTIAL_BOUND(j);
        POTENTIAL_LOWER_BOUND(j) = -kNone;
        POTENTIAL_UPPER_BOUND(j) = kNone;
        if (COMPONENT_POTENTIAL_BOUND(j) == kNone) all_known = false;
    }
    const int32_t tp = target_phase();

    // Each pass closes one component, so m - f + 2 passes always suffice.
    for (int32_t pass = f; pass <= m + 1; ++pass) {
        for (int32_t j = f; j <= m; ++j) {
            UPPER_BOUND_SPECIES(j) = 0;
            LOWER_BOUND_SPECIES(j) = 0;
        }
        for (int32_t k = FIRST_PHASE_INDEX; k <= LAST_PHASE_INDEX; ++k) {
            if (k == tp) continue;
            const int32_t q = PURE_PHASE_SPECIES(k);
            if (q <= 0 || k <= NUM_SOLUTION_PHASES) continue;
            if (CONSTITUENT_STATUS(q) != ' ' || SPECIES_CALC_STATUS(q) % 2 != 0) continue;
            if (on_floor_list(q)) continue;
            int32_t count = 0, js = 0;
            double lowest = kNone;
            for (int32_t j = f; j <= m; ++j) {
                if (!COMPONENT_OPEN(j) || MINIMISER_STOICHIOMETRY(q, j) == 0.0) continue;
                ++count;
                if (ELEMENT_POTENTIAL(j) <= lowest) {
                    lowest = ELEMENT_POTENTIAL(j);
                    js = j;
                }
            }
            if (js == 0 || !(count == 1 || (count > 1 && all_known))) continue;
            const double v = stability_potential(q, js);
            if (v == 0.0) continue;
            const double a = MINIMISER_STOICHIOMETRY(q, js);
            if (a >= 0.0 && v < POTENTIAL_UPPER_BOUND(js)) {
                POTENTIAL_UPPER_BOUND(js) = v;
                UPPER_BOUND_SPECIES(js) = q;
            } else if (a < 0.0 && v > POTENTIAL_LOWER_BOUND(js)) {
                POTENTIAL_LOWER_BOUND(js) = v;
                LOWER_BOUND_SPECIES(js) = q;
            }
        }
        const int32_t c = choose_component(f, m);
        if (c == 0) break;
        fix_component(c);

        if (f == m && CANDIDATE_GROUP_A_END < CANDIDATE_GROUP_C_END && FLOOR_PHASE_COUNT == 1) {
            recheck_solution_candidates(f);
        }
        bool more = false;
        for (int32_t j = f; j <= m; ++j) {
            if (ELEMENT_POTENTIAL(j) == kNone) {
                if (LOWER_BOUND_SPECIES(j) != 0) POTENTIAL_LOWER_BOUND(j) = -kNone;
                if (UPPER_BOUND_SPECIES(j) != 0) POTENTIAL_UPPER_BOUND(j) = kNone;
            }
            if (LOWER_BOUND_SPECIES(j) != 0 || UPPER_BOUND_SPECIES(j) != 0) more = true;
        }
        if (!more) break;
    }
    if (!all_known) {
        for (int32_t j = f; j <= m; ++j) {
            if (ELEMENT_POTENTIAL(j) == kNone) ELEMENT_POTENTIAL(j) = kAbsent;
        }
    }
    FIRST_FREE_COMPONENT = NUM_FIXED_POTENTIALS + 1;
}

namespace {

// r lowered to the least over components j = 1..rows of the largest amount
// (at least x) of a species of the assemblage holding j. Each species is
// read once, and each component meets the species in the order a search
// per component would, so the maxima and the result are those of that
// search; with K = rows known at compile time the maxima stay in registers.
template <int32_t K>
double least_largest_holder(int32_t rows, double x, double r) {
    constexpr int32_t size = K > 0 ? K : 140;
    const int32_t n = K > 0 ? K : std::min(rows, size);
    double largest[size];
    for (int32_t j = 0; j < n; ++j) largest[j] = x;
    for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s) {
        const int32_t p = ASSEMBLAGE_LIST(s);
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            const double a = SPECIES_AMOUNT(i);
            for (int32_t j = 0; j < n; ++j)
                if (MINIMISER_STOICHIOMETRY(i, j + 1) > 0.0) largest[j] = std::max(largest[j], a);
        }
    }
    for (int32_t k = 1; k <= NUM_PURE_ASSEMBLAGE; ++k) {
        const int32_t q = PURE_ASSEMBLAGE_LIST(k);
        const double a = SPECIES_AMOUNT(q);
        for (int32_t j = 0; j < n; ++j)
            if (MINIMISER_STOICHIOMETRY(q, j + 1) > 0.0) largest[j] = std::max(largest[j], a);
    }
    for (int32_t j = 0; j < n; ++j) r = std::min(r, largest[j]);
    return r;
}

}  // namespace

double COMPUTE_TRACE_THRESHOLD(double x) {
    double r = LARGEST_BASIS_AMOUNT;
    const int32_t rows = NUM_COMPONENT_ROWS;
    switch (rows) {
        case 2: r = least_largest_holder<2>(rows, x, r); break;
        case 3: r = least_largest_holder<3>(rows, x, r); break;
        case 4: r = least_largest_holder<4>(rows, x, r); break;
        default: r = least_largest_holder<0>(rows, x, r);
    }
    r *= 1e-7;
    if (NUM_ASSEMBLAGE == 0) return r;

    bool special = false;
    for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s) {
        const int32_t p = ASSEMBLAGE_LIST(s);
        if (PHASE_MODEL_CLASS(p) != 0 ||
            (PHASE_COPY_COUNT(p) > 0 && PHASE_AMOUNT(PHASE_COPY(p, 1)) != 0.0)) {
            special = true;
        }
    }
    if (!special) return r;

    const double h = 0.001 * r, l = 1e-12 * r;
    for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s) {
        const int32_t p = ASSEMBLAGE_LIST(s);
        bool carries = false;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            if (SPECIES_AMOUNT(i) >= h) carries = true;
        }
        if (!carries) continue;
        for (int32_t i = PHASE_FIRST(p); i <= PHASE_END(p); ++i) {
            const double n = SPECIES_AMOUNT(i);
            if (PHASE_MODEL_CLASS(p) != 0) {
                if (n > 0.0 && n < r) r = std::max(n, 1e-7 * x);
            } else if (n > l && n < r) {
                r = std::max(n, 1e-6 * x);
            }
        }
    }
    return r;
}

void SWAP_PHASES(int32_t p1, int32_t p2) {
    std::swap(PHASE_ACTIVITY(p1), PHASE_ACTIVITY(p2));
    std::swap(PHASE_AMOUNT(p1), PHASE_AMOUNT(p2));
    if (MODEL_CODE(p2).at(6) == 'M') {
        std::swap(PHASE_TC(p1), PHASE_TC(p2));
        std::swap(PHASE_BETA(p1), PHASE_BETA(p2));
    }
    for (int32_t s = 1; s <= NUM_ASSEMBLAGE; ++s) {
        if (ASSEMBLAGE_LIST(s) == p1) {
            ASSEMBLAGE_LIST(s) = p2;
        } else if (ASSEMBLAGE_LIST(s) == p2) {
            ASSEMBLAGE_LIST(s) = p1;
        }
    }
    if (p1 == p2) return;
    for (int32_t k = 0; k <= PHASE_END(p2) - PHASE_FIRST(p2); ++k) {
        const int32_t i1 = PHASE_FIRST(p1) + k, i2 = PHASE_FIRST(p2) + k;
        std::swap(CONSTITUENT_ACTIVITY(i1), CONSTITUENT_ACTIVITY(i2));
        std::swap(CHEMICAL_POTENTIAL(i1), CHEMICAL_POTENTIAL(i2));
        std::swap(MOLE_FRACTION(i1), MOLE_FRACTION(i2));
        std::swap(SPECIES_AMOUNT(i1), SPECIES_AMOUNT(i2));
        for (int32_t j = 1; j <= NUM_ELEMENTS; ++j) {
            std::swap(MINIMISER_STOICHIOMETRY(i1, j), MINIMISER_STOICHIOMETRY(i2, j));
        }
    }
    if ((PHASE_FLAGS(p2, 4) & 1) != 0 && !(MODEL_CODE(p2) == " SUBS ")) {
        // The scaled stoichiometry rows moved above, so their scale moves with them;
        // STANDARD_G stays with its index, and so does its energy scale.
        if (MODEL_CODE(p2) == " SUBI ") std::swap(IONIC_STOICHIOMETRY_SCALE(p1), IONIC_STOICHIOMETRY_SCALE(p2));
        for (int32_t s = 1; s <= NUM_SUBLATTICES(p2); ++s) {
            for (int32_t k = 1; k <= SUBLATTICE_NCON(p2, s); ++k) {
                std::swap(SITE_FRACTION(PHASE_OFFSET(p1) + k, s),
                          SITE_FRACTION(PHASE_OFFSET(p2) + k, s));
            }
        }
    }
}

}  // namespace thermocore
