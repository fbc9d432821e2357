// Services of the minimiser that the calculation control calls as well: the
// phase fraction comparison, the sort, absent components, aqueous exclusions
// and the phase notes.
#include <cmath>
#include <string>

#include "minimiser/services.hpp"
#include "frame/line_fields.hpp"
#include "models/phase_evaluation.hpp"
#include "unitio/unitio.hpp"

namespace thermocore {

namespace {

bool model_starts(int32_t p, std::string_view head) { return MODEL_CODE(p).begins_with(head); }

bool is_aqueous(int32_t p) { return MODEL_CODE(p).at(5) == 'Z'; }

}  // namespace

// Evaluates the pair in mode 1 and then in mode 2, and afterwards compares MOLE_FRACTION with
// FRACTION_BACKUP over the constituents of b. The answer goes to TEST_RESULT_FLAG: -1 for
// agreement, 0 otherwise. A phase b without constituents counts as agreeing.
void CHECK_PHASE_FRACTIONS(int32_t phase1, int32_t phase2, double tolerance) {
    // The ordered phase of a pair is the source of the composition.
    int32_t a = phase1;
    int32_t b = phase2;
    if (model_starts(phase2, " SUBO")) {
        a = phase2;
        b = phase1;
    }
    EVALUATE_PHASE_IN_MODE(1, a, b);
    EVALUATE_PHASE_IN_MODE(2, a, b);
    bool agree = true;
    for (int32_t j = PHASE_FIRST(b); j <= PHASE_END(b) && agree; ++j) {
        const double x = MOLE_FRACTION(j);
        const double y = FRACTION_BACKUP(j);
        // Being within the tolerance is not enough: zeros must match too. With tolerance 1e-6, x =
        // 0 and y = 1e-10 differ by little but fail, since y is not below 1e-15. A NaN on either
        // side also fails.
        agree = std::fabs(x - y) < tolerance &&
                ((x > 0.0 && y > 0.0) || (x == 0.0 && y < 1e-15) || (x < 1e-15 && y == 0.0));
    }
    // A separate loop, because the comparison stops at the first mismatch while the backup has to
    // return for every constituent, whatever the outcome.
    for (int32_t j = PHASE_FIRST(b); j <= PHASE_END(b); ++j) MOLE_FRACTION(j) = FRACTION_BACKUP(j);
    TEST_RESULT_FLAG = agree ? -1 : 0;
}

// Sorts CHEMICAL_POTENTIAL itself, so its former contents are lost, and carries SORT_INDEX along.
// Mode 3 skips the setup below and therefore needs a SORT_INDEX already filled for first to last.
void SORT_BY_VALUE(int32_t first, int32_t last, int32_t mode) {
    auto& key = CHEMICAL_POTENTIAL;
    if (mode != 3) {
        if (last <= first) {
            if (mode < 3) SORT_INDEX(first) = first;
            else SORTED_ORDER(first) = first;
            return;
        }
        for (int32_t k = first; k <= last; ++k) SORT_INDEX(k) = k;
    }
    // Every continuation lowers the mode (6, 5, 4; 3, 2; 1, 0), so at most
    // three sorts run.
    for (;;) {
        // Descending keys, equal keys keep their order. Without a NaN the keys
        // are ordered, and a stable insertion leaves what the exchange passes
        // leave at a cost that falls to one comparison each for sorted keys.
        bool ordered = true;
        for (int32_t k = first; k <= last; ++k) ordered = ordered && key(k) == key(k);
        if (ordered) {
            for (int32_t k = first + 1; k <= last; ++k) {
                const double v = key(k);
                // An entry already in place costs this one comparison.
                if (!(key(k - 1) < v)) continue;
                const int32_t x = SORT_INDEX(k);
                int32_t m = k;
                // The strict comparison stops at an equal key. Keys 3, 5, 5 become 5, 5, 3 with
                // indices 2, 3, 1, so the two fives stay in order.
                for (; m > first && key(m - 1) < v; --m) {
                    key(m) = key(m - 1);
                    SORT_INDEX(m) = SORT_INDEX(m - 1);
                }
                key(m) = v;
                SORT_INDEX(m) = x;
            }
        } else {
            // Exchange passes.
            for (int32_t j = last - 1; j >= first; --j) {
                // Without a NaN each pass brings the smallest remaining key to j + 1. A NaN makes
                // both comparisons with its neighbours false, so it stays put and no key crosses
                // it.
                for (int32_t k = first; k <= j; ++k) {
                    if (key(k) < key(k + 1)) {
                        std::swap(key(k), key(k + 1));
                        std::swap(SORT_INDEX(k), SORT_INDEX(k + 1));
                    }
                }
            }
        }
        switch (mode) {
            case 2:
                for (int32_t k = first; k <= last; ++k) SORTED_ORDER(SORT_INDEX(k)) = SPECIES_PURE_PHASE(k);
                return;
            case 3:
                for (int32_t k = first; k <= last; ++k) {
                    const int32_t j = SORT_INDEX(k);
                    // Keys are reloaded through SORT_INDEX, so position k keeps its species. An
                    // amount of zero or less gives -1e75, which puts the species behind ordinary
                    // keys. An inverse count of 0.5 and a G of -100 give 50, so the more negative
                    // product ranks first.
                    key(k) = SPECIES_AMOUNT(j) > 0.0 ? -INVERSE_ATOM_COUNT(j) * STANDARD_G(j) : -1e75;
                }
                mode = 2;
                break;
            case 4:
                for (int32_t k = first; k <= last; ++k) SORTED_ORDER(k) = SORT_INDEX(k);
                return;
            case 5:
                for (int32_t k = 2; k <= last; ++k) key(k) = SPECIES_WORK_3(SORT_INDEX(k));
                mode = 4;
                break;
            case 1:
            case 6:
                // The index is not reset between sorts. Species with equal new keys thus keep the
                // order of the previous sort, and the key loaded last takes precedence.
                for (int32_t k = first; k <= last; ++k) key(k) = SPECIES_WORK_2(SORT_INDEX(k));
                mode -= 1;
                break;
            default:
                return;
        }
    }
}

namespace {

// No two non-zero coefficients of opposite sign among the species selected;
// the search ends at the first pair found.
template <class Pick>
bool one_signed(int32_t k, Pick pick) {
    // With nothing picked, or only zero coefficients, neither flag is set and the result is true.
    bool pos = false;
    bool neg = false;
    for (int32_t j = 1; j <= NUM_SPECIES; ++j) {
        if (!pick(j)) continue;
        const double a = MINIMISER_STOICHIOMETRY(j, k);
        if (a > 0.0) pos = true;
        if (a < 0.0) neg = true;
        if (pos && neg) return false;
    }
    return true;
}

bool zero_amount_candidate(int32_t k) {
    // The amount must be exactly zero. The basis test drops components that MARK_ABSENT_COMPONENTS
    // has already cleared.
    return BASIS_SPECIES(k) != 0 && COMPONENT_AMOUNTS(k) == 0.0;
}

// 0: nothing one-signed (the count is in c); otherwise the component found.
int32_t find_one_signed_component(int32_t& c) {
    // With a zero total and non-negative amounts, coefficients of one sign force each carrier to
    // zero: 1 and 2 cannot cancel, whereas 1 and -1 can.
    for (int32_t k = NUM_FIXED_POTENTIALS + 1; k <= NUM_MINIMISER_COMPONENTS; ++k) {
        if (!zero_amount_candidate(k)) continue;
        if (one_signed(k, [](int32_t j) { return SPECIES_CALC_STATUS(j) > 1; })) return k;
    }
    c = 0;
    for (int32_t k = NUM_MINIMISER_COMPONENTS; k >= NUM_FIXED_POTENTIALS + 1; --k) {
        if (!zero_amount_candidate(k)) continue;
        auto carries = [k](int32_t j) {
            // Wider than the first pass: any status except 1 qualifies, not just those above 1.
            return SPECIES_CALC_STATUS(j) != 1 && MINIMISER_STOICHIOMETRY(j, k) != 0.0;
        };
        if (one_signed(k, carries)) return k;
        // Mixed signs: counted when every carrier lies in one phase.
        int32_t found = 0;
        int32_t first_phase = 0;
        int32_t last_phase = 0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
            for (int32_t j = PHASE_FIRST(p); j <= PHASE_END(p); ++j) {
                if (!carries(j)) continue;
                if (found == 0) first_phase = p;
                last_phase = p;
                ++found;
            }
        }
        // Phases are visited in ascending order, so equal first and last phases prove that no
        // other phase holds a carrier. Such a component is counted and skips the test below.
        if (found >= 2 && first_phase == last_phase) {
            ++c;
            continue;
        }
        auto entered = [&carries](int32_t j) {
            return carries(j) && (CONSTITUENT_STATUS(j) == ' ' || CONSTITUENT_STATUS(j) == '+');
        };
        if (one_signed(k, entered)) return k;
    }
    return 0;
}

}  // namespace

// Mode 1 removes one component per round and searches again, as a removal can leave another
// component one-signed. Any other mode stops at the first find, sets statuses above 1 to 7 and
// reports -1 in NUM_ZERO_COMPONENTS.
void MARK_ABSENT_COMPONENTS(int32_t mode) {
    // Each removal clears one basis entry, so the restarts are bounded by the
    // number of components.
    for (int32_t round = 0; round <= MAX_COMPONENTS; ++round) {
        int32_t c = 0;
        const int32_t k = find_one_signed_component(c);
        if (k == 0) {
            NUM_ZERO_COMPONENTS = c;
            return;
        }
        if (mode != 1) {
            for (int32_t j = 1; j <= LAST_COMPONENT_INDEX; ++j)
                if (SPECIES_CALC_STATUS(j) > 1) SPECIES_CALC_STATUS(j) = 7;
            NUM_ZERO_COMPONENTS = -1;
            return;
        }
        // Without this the next search would find the same component again.
        BASIS_SPECIES(k) = 0;
        for (int32_t j = 1; j <= LAST_COMPONENT_INDEX; ++j)
            if (std::fabs(MINIMISER_STOICHIOMETRY(j, k)) > 1e-4) SPECIES_CALC_STATUS(j) = 1;
        // Selector 0 writes nothing, so the unit is unused. It updates the exclusions before the
        // next search, because a solvent may just have lost its status.
        WRITE_PHASE_NOTES(0, 0);
    }
}

namespace {

// Curie or Neel temperature (in the temperature unit) and the average
// magnetic moment of solution phase p, as its last evaluation left them.
void write_magnetic_lines(int32_t p, int32_t unit) {
    if (p > MAX_SOLUTION_PHASES) return;
    const double tc = PHASE_TC(p);
    const double beta = PHASE_BETA(p);
    if (tc == 0.0 && beta == 0.0) return;
    const char letter = UNIT_LABELS.TEMPERATURE_LETTER.at(1);
    // Converts from kelvin: 1043 gives 769.85 for C and 1417.73 for F. Other letters leave the
    // value unchanged.
    auto in_unit = [letter](double t) {
        if (letter == 'C') return t - 273.15;
        if (letter == 'F') return (t - 273.15) * 1.8 + 32.0;
        return t;
    };
    // The sign selects the kind: a negative value is a Neel temperature and is printed as its
    // magnitude. Its field starts one column earlier because the label is one character shorter.
    if (tc >= 0.0) {
        LINE_BUFFER.assign(std::string("    Curie temperature = ") + letter);
        PUT_FIXED_FIELD(24, in_unit(tc));
    } else {
        LINE_BUFFER.assign(std::string("    Neel temperature = ") + letter);
        PUT_FIXED_FIELD(23, in_unit(-tc));
    }
    write_line_buffer(unit);
    LINE_BUFFER.assign("    Average magnetic moment/atom =");
    PUT_REAL_FIELD(1, 35, beta, unit);
}

}  // namespace

// A selector above 1 is a phase number for the magnetic lines. Selector 1 only reports what
// AQUEOUS_EXCLUSION holds, so the exclusions must have been applied earlier with a selector of 0.
void WRITE_PHASE_NOTES(int32_t selector, int32_t unit) {
    if (selector > 1) {
        write_magnetic_lines(selector, unit);
        return;
    }
    const bool notes = selector == 1;
    auto name_of = [](int32_t q) {
        return std::string(PHASE_NAMES(q).view().substr(0, static_cast<std::size_t>(PHASE_NAME_LENGTH(q))));
    };
    // Returns true only if a status changed, so a range already at 1, or an empty one, leaves
    // AQUEOUS_EXCLUSION as it was.
    auto exclude = [](int32_t from, int32_t to) {
        bool any = false;
        for (int32_t j = from; j <= to; ++j) any = any || SPECIES_CALC_STATUS(j) != 1;
        if (any)
            for (int32_t j = from; j <= to; ++j) SPECIES_CALC_STATUS(j) = 1;
        return any;
    };
    if (CURRENT_PRESSURE > 5000.0 || CURRENT_TEMPERATURE > 1273.15) {
        for (int32_t q = FIRST_PHASE_INDEX; q <= NUM_SOLUTION_PHASES; ++q) {
            if (!is_aqueous(q)) continue;
            if (!notes) {
                if (exclude(PHASE_FIRST(q), PHASE_END(q))) AQUEOUS_EXCLUSION(q) = 1;
            } else if (AQUEOUS_EXCLUSION(q) == 1) {
                unitio::write_record(unit, " ");
                // The reason comes from the current conditions, and pressure wins when both limits
                // are exceeded.
                unitio::write_record(unit, name_of(q) + (CURRENT_PRESSURE > 5000.0 ? " is deleted above 5000 bar"
                                                                           : " is deleted above 1273.15 K"));
            }
        }
    }
    for (int32_t q = FIRST_PHASE_INDEX; q <= NUM_SOLUTION_PHASES; ++q) {
        // A phase excluded for pressure or temperature keeps its 1 and gets no second note.
        if (!(is_aqueous(q) || model_starts(q, " WAGN")) || AQUEOUS_EXCLUSION(q) == 1) continue;
        // The first constituent stands for the solvent; a status above 1 keeps the phase.
        if (SPECIES_CALC_STATUS(PHASE_FIRST(q)) > 1) continue;
        if (!notes) {
            // The solvent's own status is left alone: for constituents 10 to 14, only 11 to 14 are
            // set to 1.
            if (exclude(PHASE_FIRST(q) + 1, PHASE_END(q))) AQUEOUS_EXCLUSION(q) = 2;
        } else if (AQUEOUS_EXCLUSION(q) == 2) {
            unitio::write_record(unit, " " + name_of(q) + " is deleted when the solvent is not present in the system");
        }
    }
}

}  // namespace thermocore
