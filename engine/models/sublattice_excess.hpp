// Excess terms of the sublattice phases (codes beginning SUB, except SUBX and
// the quadruplet codes) and of the grouped two-sublattice phases (QUSL):
// derivatives with respect to the site fractions into
// SUBLATTICE_TERM_DERIVATIVE, the integral into EXCESS_INTEGRAL, and the
// excess potentials into CHEMICAL_POTENTIAL.
#pragma once

#include <cstdint>

namespace thermocore {

// Codes beginning SUB; the phase has terms.
void sublattice_excess_terms(int32_t phase);

// QUSL and the other phases with bit 0 of PHASE_FLAGS column 5; the phase has terms.
void grouped_sublattice_terms(int32_t phase);

}  // namespace thermocore
