// Model stoichiometry: each species per mole of the unit its solution model
// counts in, the reciprocal atom counts, the sublattice switches and the
// equivalent sublattices of symmetric ordered phases, and the reference
// properties at 298.15 K of the species whose data type asks for them.
#include "frame/model_stoichiometry.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine_state.hpp"
#include "frame/data_proportional.hpp"
// Points up: loads and the properties layer's data changes both need the 298.15 K reference properties.
#include "models/phase_properties.hpp"

namespace thermocore {

namespace {

// The whole field is compared, blanks included, so a literal has to carry its padding: " SUBS "
// fits, "SUBS" does not.
bool code_is(int32_t p, std::string_view code) { return MODEL_CODE(p).view() == code; }
bool code_begins(int32_t p, std::string_view lead) { return MODEL_CODE(p).view().substr(0, lead.size()) == lead; }

// Exact comparison without tolerance; a difference in one element is enough to separate the two
// rows.
bool rows_equal(int32_t i, int32_t j) {
    for (int32_t e = 1; e <= NUM_ELEMENTS; ++e)
        if (MODEL_STOICHIOMETRY(j, e) != MODEL_STOICHIOMETRY(i, e)) return false;
    return true;
}

// Equivalent sublattices of phase p (its basic constituents F..B).
void analyse_symmetry(int32_t p, int32_t F, int32_t B) {
    // Reciprocal of the plain sum of each row, so a row (1, 2) gives 1/3. A row with a negative
    // entry, or one that sums to 0, gets 0 instead of a division. The pass over all species in
    // DERIVE_MODEL_STOICHIOMETRY later applies a different rule, with absolute values.
    for (int32_t i = F; i <= B; ++i) {
        bool negative = false;
        double sum = 0.0;
        for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) {
            const double x = MODEL_STOICHIOMETRY(i, e);
            if (x < 0.0) negative = true;
            sum += x;
        }
        INVERSE_ATOM_COUNT(i) = negative ? 0.0 : (sum > 0.0 ? 1.0 / sum : sum);
    }
    // The clamp keeps s inside free_sl, whose element 0 is unused because sublattices count from
    // 1.
    const int32_t d = std::min<int32_t>(std::max<int32_t>(NUM_SUBLATTICES(p), 0), MAX_SUBLATTICES);
    bool free_sl[MAX_SUBLATTICES + 1] = {false, true, true, true, true, true};
    int mixing = 0;
    for (int32_t s = 1; s <= d; ++s)
        if (SUBLATTICE_NCON(p, s) > 1) ++mixing;
    // Flags are stored as -1 or 0 and read with "& 1". Sublattices holding a single constituent do
    // not mix and are not counted.
    SINGLE_MIXING_SUBLATTICE(p) = mixing == 1 ? -1 : 0;

    int32_t c = 0;
    for (int32_t i = F; i <= B - 1; ++i) {
        for (int32_t j = i + 1; j <= B; ++j) {
            // Equal rows have equal reciprocals, so the single comparison in front spares most of
            // the row comparisons without changing the outcome.
            if (INVERSE_ATOM_COUNT(j) != INVERSE_ATOM_COUNT(i) || !rows_equal(i, j)) continue;
            // The outcome comes back in TEST_RESULT_FLAG, which has to be read before the next
            // pair is tested; an odd value drops the pair.
            TEST_PHASE_DATA_PROPORTIONAL(i, j);
            if ((TEST_RESULT_FLAG & 1) != 0 || d == 0) continue;
            for (int32_t s = 1; s <= d; ++s) {
                // A pair with the same composition can differ only in where its constituents sit,
                // and the sublattices where it differs are the candidates. Members (1,2) against
                // (2,1) enter sublattices 1 and 2, giving c = 2. Clearing free_sl keeps a later
                // pair from entering the same sublattice twice.
                if (free_sl[s] && SUBLATTICE_MEMBER(i, s) != SUBLATTICE_MEMBER(j, s)) {
                    free_sl[s] = false;
                    ++c;
                    EQUIVALENT_SUBLATTICES(p, c) = s;
                }
            }
        }
    }
    // One sublattice has nothing to be equivalent to. On this and the next early return
    // EQUIVALENT_SUBLATTICE_COUNT is not written, so in modes 0 and 1 it stays at the 0 set by the
    // caller, whatever candidates the list already holds.
    if (c < 2) return;
    const int32_t n = SUBLATTICE_NCON(p, EQUIVALENT_SUBLATTICES(p, 1));
    for (int32_t k = 2; k <= c; ++k)
        if (SUBLATTICE_NCON(p, EQUIVALENT_SUBLATTICES(p, k)) != n) return;
    // m counts the constituents that share their row with at least one other; the break counts
    // each of them once, however many partners it has.
    int32_t m = 0;
    for (int32_t i = F; i <= B; ++i) {
        for (int32_t j = F; j <= B; ++j) {
            if (j != i && rows_equal(i, j)) {
                ++m;
                break;
            }
        }
    }
    // c sublattices with n constituents each give n^c arrangements, and the n arrangements with
    // the same constituent everywhere have no permuted partner. With n = 2 and c = 2 the limit is
    // 4 - 2 = 2, met by AB and BA; with n = 3 and c = 4 it is 81 - 3 = 78.
    if (static_cast<double>(m) >= std::pow(static_cast<double>(n), c) - n) {
        EQUIVALENT_SUBLATTICE_COUNT(p) = c;
        // The candidates were entered in the order of discovery; this exchange sort puts them in
        // ascending order.
        for (int32_t a = 1; a < c; ++a)
            for (int32_t b = a + 1; b <= c; ++b)
                if (EQUIVALENT_SUBLATTICES(p, b) < EQUIVALENT_SUBLATTICES(p, a))
                    std::swap(EQUIVALENT_SUBLATTICES(p, a), EQUIVALENT_SUBLATTICES(p, b));
    }
}

}  // namespace

// Works in three passes: per phase the rows, symmetry and switches, then the atom counts of all
// species, then the 298.15 K properties. Within a phase the rows come first because
// analyse_symmetry compares them, and MULTI_SUBLATTICE_PHASE comes last because it reads the
// switch set there. Mode 2 rebuilds rows but keeps the symmetry results and skips the two later
// passes.
void DERIVE_MODEL_STOICHIOMETRY(int32_t mode) {
    const int32_t ne = NUM_ELEMENTS;
    bool analysed = false;
    if (NUM_SOLUTION_CONSTITUENTS > 0) {
        for (int32_t p = FIRST_PHASE_INDEX; p <= NUM_SOLUTION_PHASES; ++p) {
            const int32_t F = PHASE_FIRST(p), B = PHASE_LAST_BASIC(p), L = PHASE_LAST(p), E = PHASE_END(p);
            const int32_t O = PHASE_OFFSET(p);
            // Cleared before the analysis, which writes the count only on success. Mode 2 does not
            // repeat the analysis and therefore must keep both values.
            if (mode < 2) {
                EQUIVALENT_SUBLATTICE_COUNT(p) = 0;
                SINGLE_MIXING_SUBLATTICE(p) = 0;
            }
            const bool subs = code_is(p, " SUBS ");
            if (subs || PHASE_FLAGS(p, 1) > 0) {
                // This test precedes the SUBS branch, so a SUBS phase with this flag is scaled as
                // well and not summed over its sublattices.
                if (PHASE_FLAGS(p, 1) == PHASE_SITE_SCALED) {
                    for (int32_t e = 1; e <= ne; ++e)
                        for (int32_t i = F; i <= B; ++i) MODEL_STOICHIOMETRY(i, e) = STOICHIOMETRY(i, e) * SITE_SUM_INVERSE(p);
                } else if (subs) {
                    // Each row is the sum over the sublattices of the sites times the row of the
                    // constituent sitting there: 3 sites of A and 1 of B give 3A + B. Member
                    // numbers restart on each sublattice, so SUBLATTICE_END(p, s - 1) skips the
                    // earlier ones; if sublattice 1 ends at 2, member 1 of sublattice 2 is row O +
                    // 3. The rows are zeroed first because the terms are added up.
                    const int32_t d = std::min<int32_t>(std::max<int32_t>(NUM_SUBLATTICES(p), 0), MAX_SUBLATTICES);
                    for (int32_t e = 1; e <= ne; ++e) {
                        for (int32_t i = F; i <= E; ++i) MODEL_STOICHIOMETRY(i, e) = 0.0;
                        for (int32_t s = 1; s <= d; ++s)
                            for (int32_t i = F; i <= E; ++i)
                                MODEL_STOICHIOMETRY(i, e) +=
                                    SUBLATTICE_SITES(p, s) * STOICHIOMETRY(O + SUBLATTICE_END(p, s - 1) + SUBLATTICE_MEMBER(i, s), e);
                    }
                }
                if (mode != 2) {
                    analyse_symmetry(p, F, B);
                    analysed = true;
                }
            } else if ((PHASE_FLAGS(p, 3) & 1) != 0 || code_begins(p, " QU")) {
                // The basic rows have to be finished before the pair rows below are averaged from
                // them.
                for (int32_t e = 1; e <= ne; ++e)
                    for (int32_t i = F; i <= B; ++i) MODEL_STOICHIOMETRY(i, e) = STOICHIOMETRY(i, e) / CONSTITUENT_CHARGE(i);
                if ((PHASE_FLAGS(p, 3) & 1) == 0) {
                    if (code_is(p, " QUAS ") && PHASE_NPCON(p) > 1) {
                        // Pair rows follow L in the order of the double loop. With basic
                        // constituents 1 to 3 and L = 3, row 4 is the mean of 1 and 2, row 5 of 1
                        // and 3, row 6 of 2 and 3.
                        int32_t k = L;
                        for (int32_t i = F; i <= B - 1; ++i)
                            for (int32_t j = i + 1; j <= B; ++j) {
                                ++k;
                                for (int32_t e = 1; e <= ne; ++e)
                                    MODEL_STOICHIOMETRY(k, e) = (MODEL_STOICHIOMETRY(i, e) + MODEL_STOICHIOMETRY(j, e)) * 0.5;
                            }
                    }
                } else {
                    // These further rows are copied as they are, without the division applied to
                    // the basic ones.
                    for (int32_t e = 1; e <= ne; ++e)
                        for (int32_t k = L + 1; k <= E; ++k) MODEL_STOICHIOMETRY(k, e) = STOICHIOMETRY(k, e);
                }
            }
            ZERO_ATOM_SPECIES(p) = 0;
            MULTI_SUBLATTICE_PHASE(p) =
                (PHASE_FLAGS(p, 1) != 0 && !code_begins(p, " RKMP") && (SINGLE_MIXING_SUBLATTICE(p) & 1) == 0) ? -1 : 0;
        }
    }

    // In mode 1 the pass is needed only if analyse_symmetry ran, since that overwrote reciprocals
    // by its own rule. A row (2, -1) was left at 0 there and becomes 1/3 here.
    if (mode == 0 || (mode == 1 && analysed)) {
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) {
            double sum = 0.0;
            for (int32_t e = 1; e <= ne; ++e) sum += std::abs(MODEL_STOICHIOMETRY(i, e));
            // A row without atoms gets 0, not an infinite reciprocal. Its phase remembers it, and
            // the highest species number wins when a phase has several.
            if (sum <= 0.0) {
                INVERSE_ATOM_COUNT(i) = 0.0;
                const int32_t ph = SPECIES_PHASE(i);
                if (ph >= 1 && ph <= NPH) ZERO_ATOM_SPECIES(ph) = i;
            } else {
                INVERSE_ATOM_COUNT(i) = 1.0 / sum;
            }
        }
    }

    if (HAS_REFERENCE_TYPE_SPECIES && mode < 2) {
        const double saved_p = CURRENT_PRESSURE, saved_t = CURRENT_TEMPERATURE, saved_rt = CURRENT_RT;
        EVAL_PRESSURE = 1.0;
        EVAL_TEMPERATURE = 298.15;
        CURRENT_RT = GAS_CONSTANT * 298.15;
        CURRENT_TEMPERATURE = 298.15;
        CURRENT_PRESSURE = 1.0;
        // The destructor puts the caller's pressure, temperature and RT back on leaving the block,
        // also when an evaluation throws.
        struct Restore {
            double p, t, rt;
            ~Restore() {
                CURRENT_PRESSURE = p;
                CURRENT_TEMPERATURE = t;
                CURRENT_RT = rt;
            }
        } restore{saved_p, saved_t, saved_rt};
        for (int32_t q = FIRST_PHASE_INDEX; q <= PURE_PSEUDO_PHASE; ++q) {
            for (int32_t i = PHASE_FIRST(q); i <= PHASE_LAST(q); ++i) {
                if (SPECIES_TYPE_CODE(i) < 73 || SPECIES_TYPE_CODE(i) > 96 || i > MAX_CONSTITUENTS) continue;
                // Cleared before the call so that the evaluation cannot pick up values from an
                // earlier run.
                for (int k = 1; k <= 3; ++k) REFERENCE_PROPERTIES_298(i, k) = 0.0;
                EVALUATE_PHASE_PROPERTIES(2, i, i, 0);
                for (int k = 1; k <= 3; ++k) REFERENCE_PROPERTIES_298(i, k) = SPECIES_PROPERTY(i, k) * 298.15;
            }
        }
    }
}

}  // namespace thermocore
