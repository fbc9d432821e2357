// Sums of the component potentials over a species' row of the minimiser's
// stoichiometry, shared by the phase evaluation and the minimiser.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// s plus (or, with Subtract, less) ELEMENT_POTENTIAL(j) * MINIMISER_STOICHIOMETRY(i, j)
// for j = 1..count in turn. K > 0 is count known at compile time: the sum is
// taken for every constituent of every pass, over two to four components in
// small systems, and the unrolled sum costs a fraction of the loop's.
template <int32_t K, bool Subtract>
inline double component_potential_sum_of(double s, int32_t count, int32_t i) {
    const int32_t n = K > 0 ? K : count;
    for (int32_t j = 1; j <= n; ++j) {
        if constexpr (Subtract)
            s -= ELEMENT_POTENTIAL(j) * MINIMISER_STOICHIOMETRY(i, j);
        else
            s += ELEMENT_POTENTIAL(j) * MINIMISER_STOICHIOMETRY(i, j);
    }
    return s;
}

// The same sum, unrolled for the small counts (the same operations in the
// same order, so the same value).
template <bool Subtract>
inline double component_potential_sum(double s, int32_t count, int32_t i) {
    switch (count) {
        case 2: return component_potential_sum_of<2, Subtract>(s, count, i);
        case 3: return component_potential_sum_of<3, Subtract>(s, count, i);
        case 4: return component_potential_sum_of<4, Subtract>(s, count, i);
        default: return component_potential_sum_of<0, Subtract>(s, count, i);
    }
}

// s + sum over j = 1..count of pi_j a_ij.
inline double add_component_potentials(double s, int32_t count, int32_t i) {
    return component_potential_sum<false>(s, count, i);
}

// d less the component potentials over species i's row: with d its
// potential, its distance from the plane of the potentials.
inline double less_component_potentials(double d, int32_t i, int32_t rank) {
    return component_potential_sum<true>(d, rank, i);
}

}  // namespace thermocore
