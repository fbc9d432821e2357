// Change of system components, and TQCSC which asks for it by name.
//
// Every listed species is solved in the new components on the shared
// WORK_MATRIX, one species at a time; the system description changes only
// once every species has a solution.
#include "datafile/component_change.hpp"

#include <cmath>
#include <string_view>

#include "datafile/datafile.hpp"
#include "elimination.hpp"
#include "engine_state.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "model_stoichiometry.hpp"
#include "exported_guard.hpp"
#include "thermocore.h"
#include "units.hpp"

namespace thermocore {

namespace {

constexpr double RANK_RATIO = 1e8;
constexpr double SMALL_COEFFICIENT = 1e-14;

// Work storage of the change: the amounts of the new components in each
// listed species, the masses of the new components, the chosen columns.
FArray2<double, 1, MAX_CONDITIONS, 1, MAX_COMPONENTS> NEW_STOICHIOMETRY;
FArray1<double, 1, NSP> COMPONENT_MASS_WORK;
FArray1<int32_t, 1, MAX_COMPONENTS> column_order;

// TQCSC's copy of the incoming entries while the change is tried.
FArray1<int32_t, 1, MAX_CONDITIONS> saved_incoming;

double S(int32_t species, int32_t column) { return STOICHIOMETRY(species, column); }

// Rank of the m new components over columns P(1..K-1) of STOICHIOMETRY, with
// column i (when i <= K-1) replaced by column P(K).
int32_t trial_rank(int32_t m, int32_t K, int32_t i) {
    for (int32_t j = 1; j <= K - 1; ++j) {
        const int32_t col = j == i ? column_order(K) : column_order(j);
        for (int32_t c = 1; c <= m; ++c) WORK_MATRIX(c, j) = S(NEW_COMPONENT_SPECIES(c), col);
    }
    return COMPUTE_MATRIX_RANK(m, K - 1);
}

// Drops n-m columns so that the m leading ones of column_order keep rank m.
// A trial number carries over from one dropped column to the next. False
// when rounding lets no trial succeed.
bool choose_columns(int32_t m, int32_t n) {
    for (int32_t j = 1; j <= n; ++j) column_order(j) = j;
    int32_t i = 1;
    for (int32_t K = n; K >= m + 1; --K) {
        // A trial i >= K tests the K-1 leading columns as they stand; when
        // that fails too, no later trial can succeed.
        while (trial_rank(m, K, i) < m) {
            if (i >= K) return false;
            ++i;
        }
        const int32_t t = column_order(i);
        column_order(i) = column_order(K);
        column_order(K) = t;
    }
    return true;
}

// Solves listed species k in the m new components over the chosen columns
// into NEW_STOICHIOMETRY(k, ·). False for a singular system.
bool solve_species(int32_t k, int32_t m) {
    const int32_t s = INCOMING_SPECIES(k);
    for (int32_t r = 1; r <= m; ++r) {
        const int32_t col = column_order(r);
        for (int32_t c = 1; c <= m; ++c) WORK_MATRIX(r, c) = S(NEW_COMPONENT_SPECIES(c), col);
        WORK_MATRIX(r, 0) = S(s, col);
    }
    ELIMINATE_FULL_PIVOT(1, m, m);
    for (int32_t j = 1; j <= m; ++j) {
        if (WORK_MATRIX(j, j) == 0.0) return false;
        double x = ELEMENT_POTENTIAL(j);
        if (x != 0.0 && std::fabs(x) < SMALL_COEFFICIENT) {
            x = 0.0;
            ELEMENT_POTENTIAL(j) = 0.0;
        }
        NEW_STOICHIOMETRY(k, j) = x;
    }
    return true;
}

void carry_out_change(int32_t n) {
    for (int32_t j = 1; j <= n; ++j) {
        for (int32_t k = 1; k <= CONDITION_COUNT; ++k) {
            const int32_t s = INCOMING_SPECIES(k);
            STOICHIOMETRY(s, j) = NEW_STOICHIOMETRY(k, j);
            MODEL_STOICHIOMETRY(s, j) = NEW_STOICHIOMETRY(k, j);
        }
        // Names and masses are all taken before any component's is replaced,
        // so a new component may be an old one in another place.
        const int32_t t = NUM_SPECIES + j, from = NEW_COMPONENT_SPECIES(j);
        COMPONENT_MASS_WORK(t) = MOLAR_MASS(from);
        SPECIES_DISPLAY_TEXT(t).assign(SPECIES_NAMES(from).view().substr(0, 28));
        SPECIES_DISPLAY_LENGTH(t) = SPECIES_NAME_LENGTH(from);
    }
    for (int32_t t = FIRST_COMPONENT_INDEX; t <= LAST_COMPONENT_INDEX; ++t) {
        MOLAR_MASS(t) = COMPONENT_MASS_WORK(t);
        SPECIES_NAMES(t).assign(SPECIES_DISPLAY_TEXT(t).view().substr(0, 28));
        SPECIES_NAME_LENGTH(t) = SPECIES_DISPLAY_LENGTH(t);
    }
    CONDITION_COUNT = 0;
    if (NUM_SOLUTION_CONSTITUENTS > 0) DERIVE_MODEL_STOICHIOMETRY(2);
    APPLY_SYSTEM_UNITS();
}

}  // namespace

void CHANGE_SYSTEM_COMPONENTS(int32_t& m) {
    const int32_t n = NUM_ELEMENTS;
    if (m < 1 || m > n || n > MAX_COMPONENTS) {
        m = 0;
        return;
    }
    for (int32_t c = 1; c <= m; ++c)
        for (int32_t e = 1; e <= n; ++e) WORK_MATRIX(c, e) = S(NEW_COMPONENT_SPECIES(c), e);
    if (COMPUTE_MATRIX_RANK(m, n) < m) {
        m = 0;
        return;
    }
    if (m < n) {
        if (!choose_columns(m, n)) {
            m = 0;
            return;
        }
    } else {
        for (int32_t j = 1; j <= n; ++j) column_order(j) = j;
    }
    for (int32_t k = 1; k <= CONDITION_COUNT; ++k) {
        if (!solve_species(k, m)) {
            m = 0;
            return;
        }
    }
    if (m < n) return;
    carry_out_change(n);
}

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQCSC(const char* NAMES, int64_t NAMES_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQCSC", ERR, true)) return;
        const int32_t n = LAST_COMPONENT_INDEX - NUM_SPECIES;
        if (HAS_SUBO_PHASES) {
            const std::string_view text = "for systems modeled with SUBO phases";
            REPORT_MESSAGE(203, text, static_cast<int32_t>(text.size()), 0, *ERR);
            return;
        }
        if (n < 1 || n > MAX_COMPONENTS) return;
        for (int32_t k = 1; k <= n; ++k) {
            // The names follow one another, each NAMES_len characters long.
            const char* name = NAMES_len > 0 ? NAMES + (k - 1) * NAMES_len : nullptr;
            if (name == nullptr || name[0] == '\0') {
                REPORT_MESSAGE(307, " ", 1, n, *ERR);
                return;
            }
            int32_t index = 0;
            LOOKUP_NAME(index, field_view(name, NAMES_len), 1, LAST_COMPONENT_INDEX, *ERR);
            if (*ERR != 0) return;
            NEW_COMPONENT_SPECIES(k) = index;
        }

        // Every phase constituent is re-expressed; the incoming entries are
        // kept aside and SPECIES_CALC_STATUS is left alone until the change
        // is accepted.
        const int32_t c = CONDITION_COUNT;
        const int32_t kept = c > NUM_SPECIES ? c : NUM_SPECIES;
        for (int32_t i = 1; i <= kept; ++i) saved_incoming(i) = INCOMING_SPECIES(i);
        for (int32_t i = 1; i <= NUM_SPECIES; ++i) INCOMING_SPECIES(i) = i;
        CONDITION_COUNT = NUM_SPECIES;

        for (int32_t m = 1; m <= n; ++m) {
            int32_t verdict = m;
            CHANGE_SYSTEM_COMPONENTS(verdict);
            if (verdict == 0) {
                for (int32_t i = 1; i <= kept; ++i) INCOMING_SPECIES(i) = saved_incoming(i);
                CONDITION_COUNT = c;
                REPORT_MESSAGE(308, " ", 1, 0, *ERR);
                return;
            }
        }
        // A mass amount unit that a new component cannot have has fallen back
        // to mol; the loaded state stays as it was, and the fallback is
        // reported after the change, as a load and TQCSU report it.
        const bool unit_fallback = LIBRARY_STATE >= 4;
        if (unit_fallback) LIBRARY_STATE -= 2;

        for (int32_t i = 1; i <= c; ++i) SPECIES_CALC_STATUS(i) = saved_incoming(i);
        bool component_entry = false;
        for (int32_t i = 1; i <= c; ++i)
            if (saved_incoming(i) >= FIRST_COMPONENT_INDEX) component_entry = true;
        if (!component_entry) {
            for (int32_t i = 1; i <= c; ++i) INCOMING_SPECIES(i) = saved_incoming(i);
            CONDITION_COUNT = c;
        }
        if (unit_fallback) REPORT_MESSAGE(204, " ", 1, 0, *ERR);
    });
}

}  // extern "C"
