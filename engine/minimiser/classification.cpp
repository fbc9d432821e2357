// Constituent classification: demotion of species that may not form, the
// status-character test and the guarded logarithm.
#include <cmath>

#include "minimiser/minimiser.hpp"
#include "models/newton_step.hpp"

namespace thermocore {

void CLASSIFY_CONSTITUENTS(int32_t first, int32_t last) {
    if (last < first) return;
    for (int32_t k = first; k <= last; ++k) {
        if (SPECIES_CALC_STATUS(k) == 1) continue;
        char c = CONSTITUENT_STATUS(k);
        SPECIES_CALC_STATUS(k) = (c == '!' || c == '-') ? 3 : 5;
    }
    if (last >= FIRST_PURE_SPECIES) {
        // Stoichiometric species: status 5 only when a free component whose
        // basis species is still to be chosen is in the formula.
        for (int32_t k = first; k <= last; ++k) {
            if (SPECIES_CALC_STATUS(k) != 5) continue;
            bool forms = false;
            for (int32_t m = FIRST_FREE_COMPONENT; m <= NUM_MINIMISER_COMPONENTS && !forms; ++m)
                forms = BASIS_SPECIES(m) == -1 && MINIMISER_STOICHIOMETRY(k, m) != 0.0;
            if (!forms) SPECIES_CALC_STATUS(k) = 3;
        }
        return;
    }
    // Constituents of a solution phase: the whole range stays at 5 when one
    // of them carries a free component that is present.
    for (int32_t k = first; k <= last; ++k) {
        if (SPECIES_CALC_STATUS(k) < 5) continue;
        for (int32_t m = FIRST_FREE_COMPONENT; m <= NUM_MINIMISER_COMPONENTS; ++m)
            if (BASIS_SPECIES(m) != 0 && MINIMISER_STOICHIOMETRY(k, m) != 0.0) return;
    }
    for (int32_t k = first; k <= last; ++k)
        if (SPECIES_CALC_STATUS(k) == 5) SPECIES_CALC_STATUS(k) = 3;
}

int32_t FIND_MARKER_CHAR(std::string_view set, char c) {
    auto n = static_cast<int32_t>(set.size());
    while (n > 1 && set[static_cast<std::size_t>(n - 1)] == ' ') --n;
    for (int32_t i = 1; i <= n; ++i)
        if (set[static_cast<std::size_t>(i - 1)] == c) return i;
    return 0;
}

double GUARDED_LOG(double value, double fallback) {
    if (value == 1e75) return 172.693881974553;
    if (value > 0.0) return std::log(value);
    return fallback;
}

}  // namespace thermocore
