// Equilibrium set-up, second half: the greedy search for an initial basis of
// species, the mass-balance checks and the start values of the assemblage.
#include <algorithm>
#include <cmath>

#include "minimiser/services.hpp"
#include "helpers.hpp"
#include "minimiser/assemblage.hpp"
#include "minimiser/driver_stages.hpp"
#include "minimiser/minimiser.hpp"
#include "minimiser/numerics.hpp"
#include "properties/term_kernels.hpp"
#include "properties/standard_state.hpp"
#include "frame/units.hpp"

namespace thermocore::driver {

namespace {

constexpr double ln_floor = -172.693881974553;
// Most basis exchanges of one estimate; each one enters a new record into a
// history that forbids repeats, so the bound is never reached in practice.
constexpr int32_t max_estimate_passes = 100000;

int32_t field_of(int32_t k) { return k - NUM_FIXED_POTENTIALS; }

// The species number as "%4d" writes it (right-justified in four places; a
// wider number keeps its first four characters), without a formatting call
// on the calculation path.
void write_field(int32_t record, int32_t k, int32_t species) {
    FChar<280>& r = BASIS_HISTORY(record);
    const int32_t f = field_of(k);
    if (species >= 0 && species <= 9999) {
        // Four places hold the number: its digits from the right, blanks before.
        char text[4] = {' ', ' ', ' ', ' '};
        int32_t v = species, i = 3;
        do {
            text[i--] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0);
        for (i = 0; i < 4; ++i) r.at(4 * f - 3 + i) = text[i];
        return;
    }
    char digits[12];
    int32_t n = 0;
    int64_t v = species < 0 ? -static_cast<int64_t>(species) : species;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v != 0);
    if (species < 0) digits[n++] = '-';
    char text[4];
    for (int32_t i = 0; i < 4; ++i) {
        // Position i of the padded text: blanks first, then the digits from the most significant.
        const int32_t from_end = std::max<int32_t>(n, 4) - 1 - i;
        text[i] = from_end < n ? digits[from_end] : ' ';
    }
    for (int32_t i = 0; i < 4; ++i) r.at(4 * f - 3 + i) = text[i];
}

// The first MAX_ASSEMBLAGE_PHASES fields of the current record, as a set, all
// occur among the fields of an earlier record 1..count-2.
bool basis_seen_before() {
    const int32_t n = std::min(MAX_ASSEMBLAGE_PHASES, 70);
    const std::string_view cur = BASIS_HISTORY(BASIS_HISTORY_COUNT).view();
    for (int32_t r = 1; r <= BASIS_HISTORY_COUNT - 2; ++r) {
        const std::string_view old = BASIS_HISTORY(r).view();
        bool all = true;
        for (int32_t i = 0; i < n && all; ++i) {
            const std::string_view f = cur.substr(static_cast<std::size_t>(4 * i), 4);
            bool found = false;
            for (int32_t m = 0; m < n && !found; ++m) found = old.substr(static_cast<std::size_t>(4 * m), 4) == f;
            all = found;
        }
        if (all) return true;
    }
    return false;
}

void open_history_record() {
    if (BASIS_HISTORY_COUNT < BASIS_HISTORY_RECORDS) {
        ++BASIS_HISTORY_COUNT;
        BASIS_HISTORY(BASIS_HISTORY_COUNT) = BASIS_HISTORY(BASIS_HISTORY_COUNT - 1);
    } else {
        for (int32_t r = 2; r < BASIS_HISTORY_RECORDS; ++r) BASIS_HISTORY(r) = BASIS_HISTORY(r + 1);
    }
}

void restore_saved_system() {
    for (int32_t k = 1; k <= NUM_ELEMENTS; ++k) COMPONENT_AMOUNTS(k) = ASSEMBLAGE_SAVED_AMOUNTS(k);
    for (int32_t k = 1; k <= NUM_ELEMENTS; ++k)
        for (int32_t j = 1; j <= LAST_COMPONENT_INDEX; ++j)
            MINIMISER_STOICHIOMETRY(j, k) = ASSEMBLAGE_SAVED_STOICHIOMETRY(j, k);
}

// The basis species, marked with the stamp of the latest marking: the search
// for the most stable species asks about every species.
FArray1<uint32_t, 1, NSP> basis_stamp;
uint32_t basis_stamp_now = 0;

void mark_basis_species() {
    if (++basis_stamp_now == 0) {
        for (int32_t j = 1; j <= NSP; ++j) basis_stamp(j) = 0;
        basis_stamp_now = 1;
    }
    for (int32_t k = 1; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        const int32_t s = BASIS_SPECIES(k);
        if (s >= 1 && s <= NSP) basis_stamp(s) = basis_stamp_now;
    }
}

// Whether species j is a basis species as the latest marking found them.
bool is_basis_species(int32_t j) { return basis_stamp(j) == basis_stamp_now; }

bool has_free_component(int32_t j) {
    for (int32_t m = FIRST_FREE_COMPONENT; m <= NUM_MINIMISER_COMPONENTS; ++m)
        if (MINIMISER_STOICHIOMETRY(j, m) != 0.0) return true;
    return false;
}

bool all_pivots_nonzero() {
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k)
        if (WORK_MATRIX(k, k) == 0.0) return false;
    return true;
}

// The solutes of an aqueous phase are its constituents after the first (the water).
bool aqueous_phase(int32_t p) { return p <= NUM_SOLUTION_PHASES && MODEL_CODE(p).at(5) == 'Z'; }

// Step D1; false when a component has no candidate at all.
bool first_basis(const Switches& sw) {
    BASIS_HISTORY(1).blank();
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        int32_t chosen = 0;
        for (int32_t j = LAST_COMPONENT_INDEX; j >= 1; --j) {
            const int32_t st = SPECIES_CALC_STATUS(j);
            // While a map locates boundaries, a component without amount may
            // still be led by a dormant species (it takes no amount there):
            // once a component the system does not hold has left, the element
            // species are out and no entered species may be left for it.
            const bool dormant_ok = sw.dormant_basis_allowed || ((MAP_LOCATING & 1) != 0 && COMPONENT_AMOUNTS(k) == 0.0);
            if (st < 5 || MINIMISER_STOICHIOMETRY(j, k) == 0.0 || (!dormant_ok && st == 5)) continue;
            chosen = j;
            bool alone = true;
            for (int32_t m = 1; m <= NUM_MINIMISER_COMPONENTS && alone; ++m)
                alone = m == k || MINIMISER_STOICHIOMETRY(j, m) == 0.0;
            if (alone) break;
        }
        if (chosen == 0) return false;
        BASIS_SPECIES(k) = chosen;
        ELEMENT_POTENTIAL(k) = COMPONENT_AMOUNTS(k) / MINIMISER_STOICHIOMETRY(chosen, k);
        write_field(1, k, chosen);
    }
    BASIS_HISTORY_COUNT = 1;
    return true;
}

// Step D2: the pressure of a constant-volume calculation from the gas basis.
void constant_volume_pressure() {
    double n = 0.0;
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k)
        if (BASIS_SPECIES(k) <= NUM_GAS_CONSTITUENTS) n += ELEMENT_POTENTIAL(k);
    CURRENT_PRESSURE = CURRENT_RT * 0.01 * n / VOLUME_CONDITION;
    for (int32_t k = 1; k <= NUM_FIXED_POTENTIALS; ++k)
        if (BASIS_SPECIES(k) <= NUM_GAS_CONSTITUENTS) CURRENT_PRESSURE += GET_UNIT_FACTOR(6) * std::exp(COMPONENT_AMOUNTS(k));
    if (CURRENT_PRESSURE == 0.0) CURRENT_PRESSURE = 1.0;
    for (int32_t k = 1; k <= NUM_FIXED_POTENTIALS; ++k) {
        const int32_t s = BASIS_SPECIES(k);
        ELEMENT_POTENTIAL(k) = STANDARD_G(s) + COMPONENT_AMOUNTS(k);
        if (s <= NUM_GAS_CONSTITUENTS && CURRENT_PRESSURE > 0.0)
            ELEMENT_POTENTIAL(k) -= std::log(GET_UNIT_FACTOR(12) * CURRENT_PRESSURE);
    }
    EVAL_PRESSURE = CURRENT_PRESSURE;
    EVALUATE_STANDARD_PROPERTIES(3, 1, NUM_SPECIES);
}

bool phase_searched(int32_t p) {
    if (p > NUM_SOLUTION_PHASES || PHASE_COPY_COUNT(p) == 0) return true;
    const int32_t q1 = PHASE_COPY(p, 1);
    const int32_t q2 = PHASE_COPY_COUNT(p) >= 2 ? PHASE_COPY(p, 2) : 0;
    const double a2 = q2 != 0 ? PHASE_AMOUNT(q2) : 0.0;
    const int32_t s2 = q2 != 0 ? PHASE_CALC_STATUS(q2) : 0;
    if (PHASE_AMOUNT(q1) != 0.0 || a2 != 0.0) return false;
    return PHASE_CALC_STATUS(p) == 3 || (PHASE_CALC_STATUS(p) == 2 && PHASE_CALC_STATUS(q1) < 3 && s2 < 3);
}

// Step D5: the most stable species at the current potentials (0 when none
// exceeds the threshold).
int32_t best_candidate(const Switches& sw, double threshold) {
    double best = threshold;
    int32_t chosen = 0;
    mark_basis_species();
    for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
        if (!phase_searched(p)) continue;
        const bool aqueous = aqueous_phase(p);
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j) {
            const int32_t st = SPECIES_CALC_STATUS(j);
            if (ELECTRON_SPECIES_MARK(j) != 0 || BASIS_CANDIDATE(j) != -1) continue;
            if (!(st == 7 || (st == 5 && sw.dormant_basis_allowed))) continue;
            if (is_basis_species(j) || (NUM_FIXED_POTENTIALS > 0 && !has_free_component(j))) continue;
            double d = COMPUTE_DRIVING_FORCE(0, j);
            if (aqueous && j != PHASE_FIRST(p)) {
                const double xs = MOLE_FRACTION(PHASE_FIRST(p));
                d -= xs > 0.0 ? std::log(SOLVENT_MOLES_PER_KG(p) * xs) : std::log(SOLVENT_MOLES_PER_KG(p));
            }
            const double y = d * INVERSE_ATOM_COUNT(j);
            SPECIES_DRIVING_FORCE(j) = y;
            const bool take = j < FIRST_PURE_SPECIES ? y >= std::max(best, 1e-6) : y > best;
            if (take) {
                best = y;
                chosen = j;
            }
        }
    }
    return chosen;
}

enum class Exchange { kept, ended, excluded };

// The pattern of the basis matrix (component m, position k: the basis
// species of k contains m) as an assignment of each free position to a
// component its species contains. A trial basis whose pattern admits no such
// assignment is singular whatever its coefficients: its elimination ends
// with a zero pivot, and the exchange is rejected without it.
class BasisPattern {
public:
    // Brings the assignment up to the current basis and stoichiometry. The
    // last one holds while every position's species still contains the
    // component assigned to it; otherwise it is made afresh. Without an
    // assignment (or with more positions than the tables hold) nothing is
    // screened.
    void update() {
        const int32_t first = FIRST_FREE_COMPONENT;
        const int32_t last = NUM_MINIMISER_COMPONENTS;
        bool same = usable_ && first == first_ && last == last_;
        for (int32_t k = first; k <= last && same; ++k)
            same = MINIMISER_STOICHIOMETRY(BASIS_SPECIES(k), component_of_[k]) != 0.0;
        if (same) {
            for (int32_t k = first; k <= last; ++k) species_[k] = BASIS_SPECIES(k);
            return;
        }
        usable_ = false;
        first_ = first;
        last_ = last;
        if (last_ > MAX_COMPONENTS || first_ < 1) return;
        for (int32_t m = first_; m <= last_; ++m) position_of_[m] = 0;
        for (int32_t k = first_; k <= last_; ++k) {
            species_[k] = BASIS_SPECIES(k);
            next_visit();
            if (!augment(k, species_[k])) return;
        }
        usable_ = true;
    }

    // True when species c at position k leaves a pattern without an
    // assignment: c reaches the component position k gives up by no
    // alternating path.
    bool singular_with(int32_t k, int32_t c) {
        if (!usable_) return false;
        next_visit();
        return !reaches(c, component_of_[k]);
    }

private:
    void next_visit() {
        if (++visit_ == 0) {
            for (auto& v : visited_) v = 0;
            visit_ = 1;
        }
    }

    // Kuhn's augmenting path from position k, which holds species s.
    bool augment(int32_t k, int32_t s) {
        for (int32_t m = first_; m <= last_; ++m) {
            if (visited_[m] == visit_ || MINIMISER_STOICHIOMETRY(s, m) == 0.0) continue;
            visited_[m] = visit_;
            const int32_t holder = position_of_[m];
            if (holder != 0 && !augment(holder, species_[holder])) continue;
            position_of_[m] = k;
            component_of_[k] = m;
            return true;
        }
        return false;
    }

    // An alternating path from species s to the free component.
    bool reaches(int32_t s, int32_t free) {
        for (int32_t m = first_; m <= last_; ++m) {
            if (visited_[m] == visit_ || MINIMISER_STOICHIOMETRY(s, m) == 0.0) continue;
            if (m == free) return true;
            visited_[m] = visit_;
            if (reaches(species_[position_of_[m]], free)) return true;
        }
        return false;
    }

    bool usable_ = false;
    int32_t first_ = 1;
    int32_t last_ = 0;
    uint32_t visit_ = 0;
    int32_t species_[MAX_COMPONENTS + 1] = {};
    int32_t position_of_[MAX_COMPONENTS + 1] = {};
    int32_t component_of_[MAX_COMPONENTS + 1] = {};
    uint32_t visited_[MAX_COMPONENTS + 1] = {};
};

BasisPattern basis_pattern;

// Step D7: candidate c enters the basis at the first position where the mass
// balance stays feasible.
Exchange exchange_into_basis(int32_t c) {
    open_history_record();
    const int32_t rec = BASIS_HISTORY_COUNT;
    basis_pattern.update();
    bool cycle = false;
    int32_t remembered = 0;
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        // The trial changes only the field of k; it is put back when the
        // exchange does not stay.
        FChar<280>& record = BASIS_HISTORY(rec);
        const int32_t at = 4 * field_of(k) - 3;
        const char saved[4] = {record.at(at), record.at(at + 1), record.at(at + 2), record.at(at + 3)};
        const auto restore_field = [&record, &saved, at]() {
            for (int32_t i = 0; i < 4; ++i) record.at(at + i) = saved[i];
        };
        const int32_t old = BASIS_SPECIES(k);
        write_field(rec, k, c);
        if (basis_seen_before()) {
            if (SPECIES_DRIVING_FORCE(c) < 1e10) cycle = true;
            restore_field();
            continue;
        }
        if (basis_pattern.singular_with(k, c)) {
            restore_field();
            continue;
        }
        BASIS_SPECIES(k) = c;
        COMPUTE_BASIS_AMOUNTS();
        bool feasible = all_pivots_nonzero();
        for (int32_t m = FIRST_FREE_COMPONENT; m <= NUM_MINIMISER_COMPONENTS && feasible; ++m)
            feasible = !(COMPONENT_AMOUNTS(m) >= 0.0 && ELEMENT_POTENTIAL(m) < 0.0);
        if (feasible && (ELEMENT_POTENTIAL(k) > 0.0 || COMPONENT_AMOUNTS(k) < 0.0)) return Exchange::kept;
        if (feasible) remembered = k;
        BASIS_SPECIES(k) = old;
        restore_field();
    }
    if (remembered != 0) {
        write_field(rec, remembered, c);
        BASIS_SPECIES(remembered) = c;
        COMPUTE_BASIS_AMOUNTS();
        return Exchange::kept;
    }
    COMPUTE_BASIS_AMOUNTS();
    bool stuck = cycle;
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS && !stuck; ++k)
        stuck = BASIS_SPECIES(k) > NUM_SPECIES && ELEMENT_POTENTIAL(k) > 1e-15;
    if (!stuck || c >= FIRST_PURE_SPECIES) return Exchange::ended;
    // The candidate and its counterparts in the other instances stay out.
    const int32_t p = SPECIES_PHASE(c);
    const int32_t offset = c - PHASE_FIRST(p);
    for (int32_t i = 0; i <= PHASE_COPY_COUNT(p); ++i) {
        if (i == 2 && PHASE_COPY_COUNT(p) < 2) break;
        const int32_t j = PHASE_FIRST(PHASE_COPY(p, i)) + offset;
        if (BASIS_CANDIDATE(j) == 0) continue;
        BASIS_CANDIDATE(j) = 0;
        EXCLUDED_BASIS_LIST(++EXCLUDED_BASIS_COUNT) = j;
    }
    return Exchange::excluded;
}

// Step D8.3: negligible basis amounts become 0.
void cut_small_amounts() {
    double largest = 0.0;
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k)
        largest = std::max(largest, ELEMENT_POTENTIAL(k));
    const double M = 1e-4 * largest;
    const double C = std::min(M, 0.1);
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        double& a = ELEMENT_POTENTIAL(k);
        if (!(a > 0.0 && a < C)) continue;
        const double t = std::trunc(a * 1e10) * 1e-10;
        if (std::fabs(t - a) < a * 1e-10) a = t;
        const int32_t s = BASIS_SPECIES(k);
        if (!(MINIMISER_STOICHIOMETRY(s, k) != 0.0 || a <= 1e-15)) continue;
        const double b = COMPONENT_AMOUNTS(k);
        const bool cut = (std::fabs(b) <= M && b != 0.0 && a < std::fabs(b) * 1e-9) ||
                         (std::fabs(b) <= M && b == 0.0 && SPECIES_CALC_STATUS(s) == 7 && a < 1e-12) ||
                         (std::fabs(b) > M && a < std::fabs(b) * 1e-15);
        if (cut) a = 0.0;
    }
}

enum class Dormant { none, replaced, restart_c1, repeat_i4 };

// Step D8.4: a dormant basis species with an amount is replaced once by an
// entered species of the same formula.
Dormant replace_dormant_basis(Switches& sw) {
    if (!sw.dormant_basis_allowed) {
        for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k)
            if (SPECIES_CALC_STATUS(BASIS_SPECIES(k)) == 5 && ELEMENT_POTENTIAL(k) > 0.0) return Dormant::repeat_i4;
        return Dormant::none;
    }
    sw.dormant_basis_allowed = false;
    bool replaced = false;
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        const int32_t s = BASIS_SPECIES(k);
        if (!(SPECIES_CALC_STATUS(s) == 5 && ELEMENT_POTENTIAL(k) > 0.0)) continue;
        int32_t found = 0;
        if (COMPONENT_AMOUNTS(k) >= 0.0) {
            for (int32_t j = 1; j <= LAST_COMPONENT_INDEX && found == 0; ++j) {
                if (SPECIES_CALC_STATUS(j) < 7) continue;
                if (j < FIRST_PURE_SPECIES) {
                    const int32_t p = SPECIES_PHASE(j);
                    bool higher = false;
                    for (int32_t c = 1; c <= PHASE_COPY_COUNT(p); ++c)
                        higher = higher || (PHASE_COPY(p, c) > p && PHASE_CALC_STATUS(PHASE_COPY(p, c)) == 3);
                    if (higher) continue;
                }
                bool same = true;
                for (int32_t m = 1; m <= NUM_MINIMISER_COMPONENTS && same; ++m)
                    same = MINIMISER_STOICHIOMETRY(j, m) == MINIMISER_STOICHIOMETRY(s, m);
                if (same) found = j;
            }
        }
        if (found == 0) {
            if (HAS_SUBI_PHASES) restore_saved_system();
            return Dormant::restart_c1;
        }
        BASIS_SPECIES(k) = found;
        replaced = true;
    }
    return replaced ? Dormant::replaced : Dormant::none;
}

bool has_mixture_phase() {
    if (NUM_SOLUTION_PHASES < FIRST_PHASE_INDEX) return false;
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p)
        if ((PHASE_ELIGIBLE(p) & 1) != 0 && PURE_PHASE_SPECIES(p) <= 0) return true;
    return false;
}

// Whether every solution phase the calculation considers is an ideal
// mixture or holds a single species.
bool ideal_phases_only() {
    for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p)
        if (PHASE_CALC_STATUS(p) != 0 && PURE_PHASE_SPECIES(p) <= 0 && !(MODEL_CODE(p) == " IDMX ")) return false;
    return true;
}

// While a map locates boundaries, the phases absent at the last map point
// take part only as dormant candidates, and a basis of dormant species is
// given up for one of entered species. That basis can hide a component the
// system does not hold (a composition on the join of two compounds with only
// the compound between them entered: NaCl-AlCl3 at NaAlCl4), which then
// leaves potentials free that no candidate bounds. The absent-component test
// of the end of the estimate therefore runs on the dormant basis first: true
// when it found a component to remove (back to step C6, where it leaves);
// otherwise the system is restored for the restart.
bool absent_component_in_dormant_basis() {
    if ((MAP_LOCATING & 1) == 0 || HAS_SUBI_PHASES || !has_mixture_phase()) return false;
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        if (BASIS_SPECIES(k) > NUM_SPECIES || BASIS_SPECIES(k) < 1) return false;
        if (ELEMENT_POTENTIAL(k) < 0.0) return false;
    }
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) COMPONENT_AMOUNTS(k) = ELEMENT_POTENTIAL(k);
    BUILD_COMPONENT_BASIS(NUM_MINIMISER_COMPONENTS, NUM_MINIMISER_COMPONENTS);
    MARK_ABSENT_COMPONENTS(2);
    if (NUM_ZERO_COMPONENTS == -1) return true;
    restore_saved_system();
    return false;
}

// Fractions of one phase kept across the composition search of the start.
double kept_fraction[NSP + 1];

// Whether the composition MOLE_FRACTION that the search gave present phase p
// has left the basis species that make it present (those with a kept
// fraction) less than a tenth of the phase, while at its amount it holds
// more of some incoming component than the system has.
// An ionic liquid is left out: put back at its basis composition beside its
// other instance, it can settle in a higher pair of liquids (ZIRC_no_liq at
// 1600 K, 35 J above). So is a quasichemical liquid, whose basis quadruplets
// can lead to a higher state of its own (ClAlNa Cl 2 Al 1 Na .1 at
// 1269.4 K: 0.9 J above).
bool composition_left_its_basis(int32_t p) {
    const FChar<6>& code = MODEL_CODE(p);
    if (code.begins_with(" SUBI") || code.begins_with(" SUBG") || code.begins_with(" SUBQ")) return false;
    double basis = 0.0;
    for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j)
        if (kept_fraction[j] > 0.0) basis += MOLE_FRACTION(j);
    if (!(basis < 0.1)) return false;
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        const double b = COMPONENT_AMOUNTS(k);
        if (!(b > 0.0)) continue;
        double held = 0.0;
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j) {
            const double a = MINIMISER_STOICHIOMETRY(j, k);
            if (a > 0.0 && MOLE_FRACTION(j) > 0.0) held += a * MOLE_FRACTION(j);
        }
        if (held * PHASE_AMOUNT(p) > b * (1.0 + 1e-6)) return true;
    }
    return false;
}

// Whether the search gave present phase p the composition of a present
// namesake set before it (an instance, or the same phase listed with other
// data that differ only in terms this system cannot reach). The two are then
// one phase twice: the start's Newton system has two equal columns and the
// assemblage fails at once.
bool same_as_present_namesake(int32_t p) {
    const int32_t width = PHASE_END(p) - PHASE_FIRST(p);
    for (int32_t c = 1; c <= 4; ++c) {
        const int32_t q = c <= 2 ? (PHASE_COPY_COUNT(p) >= c ? PHASE_COPY(p, c) : 0) : unlike_namesake(p, c - 2);
        if (q <= p || q > NUM_SOLUTION_PHASES || !(PHASE_AMOUNT(q) > 0.0) || PHASE_END(q) - PHASE_FIRST(q) != width)
            continue;
        bool same = true;
        for (int32_t k = 0; k <= width && same; ++k)
            same = std::fabs(MOLE_FRACTION(PHASE_FIRST(p) + k) - MOLE_FRACTION(PHASE_FIRST(q) + k)) < 1e-7;
        if (same) return true;
    }
    return false;
}

// Stage E: start amounts of the solution phases and the amount bounds.
void start_values(const Switches& sw) {
    if (sw.restore_compositions) {
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            PHASE_AMOUNT(p) = 0.0;
            for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j) {
                MOLE_FRACTION(j) = SAVED_FRACTION(j);
                SPECIES_AMOUNT(j) = ESTIMATED_AMOUNT(j);
                PHASE_AMOUNT(p) += SPECIES_AMOUNT(j);
            }
        }
    }
    for (int32_t j = 1; j <= NUM_SOLUTION_CONSTITUENTS; ++j) ESTIMATED_AMOUNT(j) = 0.0;
    const int32_t nphase = NUM_SOLUTION_PHASES - PHASE_INDEX_OFFSET;
    const double mean = nphase > 0 ? SUM_REAL_RANGE(FIRST_PHASE_INDEX, NUM_SOLUTION_PHASES, PHASE_AMOUNT.based()) / nphase : 0.0;
    const double A = std::max(mean, SMALLEST_BASIS_AMOUNT);
    for (int32_t p = NUM_SOLUTION_PHASES; p >= FIRST_PHASE_INDEX; --p) {
        const int32_t q = PHASE_COPY_COUNT(p) > 0 ? PHASE_COPY(p, PHASE_COPY_COUNT(p)) : 0;
        if (PHASE_AMOUNT(p) == 0.0) {
            if ((PHASE_ELIGIBLE(p) & 1) == 0) continue;
            if (q == 0 || PHASE_AMOUNT(q) <= 0.0) {
                for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j) {
                    if (SPECIES_CALC_STATUS(j) <= 1) continue;
                    const double d = std::clamp(COMPUTE_DRIVING_FORCE(0, j), ln_floor, -0.5);
                    ESTIMATED_AMOUNT(j) = j * A / (j + 2) * std::exp(d);
                }
            } else {
                for (int32_t i = 0; i <= PHASE_END(p) - PHASE_FIRST(p); ++i) {
                    const int32_t jp = PHASE_FIRST(p) + i;
                    const int32_t jq = PHASE_FIRST(q) + i;
                    if (SPECIES_CALC_STATUS(jp) <= 1 || jq > PHASE_END(q)) continue;
                    const double num = static_cast<double>((jq + 2) * jp);
                    const double den = static_cast<double>((jp + 2) * jq);
                    ESTIMATED_AMOUNT(jp) = ESTIMATED_AMOUNT(jq) * num / den;
                }
            }
            continue;
        }
        const bool aqueous = MODEL_CODE(p).at(5) == 'Z';
        const int32_t solvent = PHASE_FIRST(p);
        if (aqueous && MOLE_FRACTION(solvent) == 0.0)
            LARGEST_BASIS_AMOUNT = std::max(LARGEST_BASIS_AMOUNT, SOLVENT_MOLES_PER_KG(p));
        if (!sw.restore_compositions) {
            bool empty = false;
            for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j) empty = empty || MOLE_FRACTION(j) <= 0.0;
            if (empty) {
                for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j) kept_fraction[j] = MOLE_FRACTION(j);
                ASSEMBLAGE_LIST(1) = p;
                COMPUTE_PHASE_ACTIVITIES(1, 1, 3, NUM_MINIMISER_COMPONENTS);
                // The composition at the potentials can lie at another corner
                // of the phase than the basis species that make it present
                // (FeMnCaS-2 Ca 3 Fe .1 S .1 at 360 K: fcc holding the Ca
                // basis at 2.9 mol came out as nearly pure Fe). At the
                // phase's amount it would then hold more of a component than
                // the system has, the start amounts are capped there, and
                // what the basis species carried is lost: no assemblage
                // converged and the trials ran out. Such a phase keeps the
                // basis composition. So does a phase that came out at the
                // composition of a namesake set before it (FeMnCaS-1 Ca 1
                // Fe 1 S 3 at 2910-2970 K: the two ionic liquids, alike
                // without Mn, both at one composition; the paths from the
                // failed start ended without an equilibrium).
                if (composition_left_its_basis(p) || same_as_present_namesake(p))
                    for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j) MOLE_FRACTION(j) = kept_fraction[j];
            }
        }
        for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j) {
            if (SPECIES_CALC_STATUS(j) != 7) continue;
            if (MOLE_FRACTION(j) == 0.0) {
                double x = std::exp(std::clamp(COMPUTE_DRIVING_FORCE(0, j), ln_floor, -2.0));
                if (aqueous && j != solvent) x = x * MOLE_FRACTION(solvent) / SOLVENT_MOLES_PER_KG(p);
                MOLE_FRACTION(j) = x;
            }
            SPECIES_AMOUNT(j) = MOLE_FRACTION(j) * PHASE_AMOUNT(p);
            ESTIMATED_AMOUNT(j) = SPECIES_AMOUNT(j);
        }
    }
    for (int32_t j = FIRST_PURE_SPECIES; j <= NUM_SPECIES; ++j)
        if (SPECIES_CALC_STATUS(j) == 7) CONSTITUENT_ACTIVITY(j) = SPECIES_DRIVING_FORCE(j);

    if (sw.restore_compositions && NUM_FIXED_POTENTIALS > 0) return;
    for (int32_t j = 1; j <= NUM_SPECIES; ++j) SPECIES_AMOUNT_BOUND(j) = 1e75;
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_ELEMENTS; ++k) {
        const double b = ASSEMBLAGE_SAVED_AMOUNTS(k);
        if (b == 0.0) continue;
        bool pos = false;
        bool neg = false;
        for (int32_t j = 1; j <= NUM_SPECIES; ++j) {
            if (SPECIES_CALC_STATUS(j) != 7) continue;
            const double a = ASSEMBLAGE_SAVED_STOICHIOMETRY(j, k);
            pos = pos || a > 0.0;
            neg = neg || a < 0.0;
        }
        if (pos && neg) continue;
        for (int32_t j = 1; j <= NUM_SPECIES; ++j) {
            const double a = ASSEMBLAGE_SAVED_STOICHIOMETRY(j, k);
            if (SPECIES_CALC_STATUS(j) != 7 || a == 0.0) continue;
            const double r = b / a;
            if (r > 0.0) SPECIES_AMOUNT_BOUND(j) = std::min(SPECIES_AMOUNT_BOUND(j), r);
        }
    }
    for (int32_t j = 1; j <= NUM_SPECIES; ++j)
        if (INVERSE_ATOM_COUNT(j) > 0.0 && SPECIES_AMOUNT_BOUND(j) == 1e75) SPECIES_AMOUNT_BOUND(j) = LARGEST_BASIS_AMOUNT;
}

}  // namespace

Next estimate_initial_basis(Switches& sw) {
    if (!first_basis(sw)) {
        restore_saved_system();
        return Next::i5;
    }
    EXCLUDED_BASIS_COUNT = 0;
    bool ended = false;
    // Whether the basis amounts the pass starts from are those
    // COMPUTE_BASIS_AMOUNTS gives for its basis: every exchange ends with
    // them, the first basis and a replaced one do not.
    bool amounts_of_basis = false;
    double basis_amounts[MAX_COMPONENTS + 1];
    for (int32_t pass = 0; pass < max_estimate_passes && !ended; ++pass) {
        if (VOLUME_CONDITION > 0.0) constant_volume_pressure();
        const int32_t a = FIRST_FREE_COMPONENT, b = std::min(NUM_MINIMISER_COMPONENTS, MAX_COMPONENTS);
        if (amounts_of_basis)
            for (int32_t k = a; k <= b; ++k) basis_amounts[k] = ELEMENT_POTENTIAL(k);
        COMPUTE_ELEMENT_POTENTIALS_NOTED(ELEMENT_POTENTIAL.based());
        bool small = false;
        for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k)
            small = small || std::fabs(ELEMENT_POTENTIAL(k)) < 1e11;
        const int32_t c = best_candidate(sw, small ? 1e-15 : 1e-4);
        if (c == 0) {
            // The basis is that of the amounts the pass started from, and so
            // is the stoichiometry unless an evaluation rescaled it.
            if (amounts_of_basis && b == NUM_MINIMISER_COMPONENTS && NOTED_EVALUATIONS_KEPT_DATA()) {
                for (int32_t k = a; k <= b; ++k) ELEMENT_POTENTIAL(k) = basis_amounts[k];
            } else {
                COMPUTE_BASIS_AMOUNTS();
            }
            ended = true;
        } else {
            ended = exchange_into_basis(c) == Exchange::ended;
            amounts_of_basis = true;
        }
        if (!ended) continue;

        // End of the estimate.
        if (CURRENT_PRESSURE == 0.0) {
            TOTAL_VOLUME = 0.0;
            CALCULATION_STATE = 0;
            return Next::done;
        }
        for (int32_t i = 1; i <= EXCLUDED_BASIS_COUNT; ++i) BASIS_CANDIDATE(EXCLUDED_BASIS_LIST(i)) = -1;
        EXCLUDED_BASIS_COUNT = 0;
        cut_small_amounts();
        const Dormant d = replace_dormant_basis(sw);
        if (d == Dormant::restart_c1) return absent_component_in_dormant_basis() ? Next::c6 : Next::i5;
        if (d == Dormant::repeat_i4) return Next::i4;
        if (d == Dormant::replaced) {
            BASIS_HISTORY_COUNT = 1;
            ended = false;
            amounts_of_basis = false;
        }
    }
    if (!ended) {
        CALCULATION_STATE = 5;
        return Next::done;
    }

    // Amounts of the components.
    LARGEST_BASIS_AMOUNT = 0.0;
    SMALLEST_BASIS_AMOUNT = 1e75;
    for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        const int32_t s = BASIS_SPECIES(k);
        double a = ELEMENT_POTENTIAL(k);
        if (s > NUM_SPECIES) {
            if (a > 1e-15) {
                CALCULATION_STATE = 5;
                return Next::done;
            }
            if (NUM_FIXED_POTENTIALS == 0) a = 0.0;
        }
        COMPONENT_AMOUNTS(k) = a;
        COMPONENT_AMOUNTS_SAVED(k) = a;
        if (a > 0.0) {
            LARGEST_BASIS_AMOUNT = std::max(LARGEST_BASIS_AMOUNT, a);
            SMALLEST_BASIS_AMOUNT = std::min(SMALLEST_BASIS_AMOUNT, a);
            if (s >= FIRST_PURE_SPECIES) SPECIES_AMOUNT(s) = a;
        }
    }
    NOTE_SAVED_COMPONENT_ROWS();
    // Components that left must still balance.
    for (int32_t k = NUM_MINIMISER_COMPONENTS + 1; k <= NUM_ELEMENTS; ++k) {
        double v = 0.0;
        for (int32_t m = FIRST_FREE_COMPONENT; m <= NUM_MINIMISER_COMPONENTS; ++m)
            v += COMPONENT_AMOUNTS(m) * MINIMISER_STOICHIOMETRY(BASIS_SPECIES(m), k);
        const double b = COMPONENT_AMOUNTS(k);
        if ((b == 0.0 && std::fabs(v) > 1e-4) || std::fabs(v - b) > std::fabs(b) * 1e-4) {
            CALCULATION_STATE = 5;
            return Next::done;
        }
    }
    BUILD_COMPONENT_BASIS(NUM_MINIMISER_COMPONENTS, NUM_MINIMISER_COMPONENTS);
    if (NUM_SOLUTION_PHASES >= FIRST_PHASE_INDEX) {
        bool mixture = false;
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES && !mixture; ++p)
            mixture = (PHASE_ELIGIBLE(p) & 1) != 0 && PURE_PHASE_SPECIES(p) <= 0;
        if (mixture) {
            MARK_ABSENT_COMPONENTS(2);
            if (NUM_ZERO_COMPONENTS == -1) return Next::c6;
        }
    }
    for (int32_t k = NUM_MINIMISER_COMPONENTS + 1; k <= NUM_ELEMENTS; ++k) COMPONENT_AMOUNTS(k) = 0.0;
    // Since the last pass only the basis amounts were found again (the same
    // where no small amount was cut) and the stoichiometry changed to the
    // basis: the potentials of the basis species of that pass stand then.
    COMPUTE_ELEMENT_POTENTIALS_AGAIN(COMPONENT_AMOUNTS.based());
    // A stoichiometric basis species without an amount lies on the balance
    // of the others (graphite beside CO gas at C:O = 1). In a system of
    // ideal mixtures and single species, whose Gibbs energy has one minimum,
    // it starts as a trace in the first assemblage (raised there to the trace
    // threshold) instead of entering through the stability test after the
    // others converged without it.
    if (LARGEST_BASIS_AMOUNT > 0.0 && NUM_FIXED_POTENTIALS == 0 && (MAP_LOCATING & 1) == 0 && ideal_phases_only())
        for (int32_t k = FIRST_FREE_COMPONENT; k <= NUM_MINIMISER_COMPONENTS; ++k) {
            const int32_t s = BASIS_SPECIES(k);
            if (COMPONENT_AMOUNTS(k) == 0.0 && s >= FIRST_PURE_SPECIES && s <= NUM_SPECIES) SPECIES_AMOUNT(s) = 1e-70;
        }
    start_values(sw);
    return Next::minimise_full;
}

}  // namespace thermocore::driver
