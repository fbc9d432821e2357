// Partial quantities of the constituents of a solution phase from a phase
// total and its composition derivatives, written over CHEMICAL_POTENTIAL of
// PHASE_FIRST(p)..PHASE_LAST_BASIC(p) (plain phases: the flagged constituents
// up to PHASE_END(p)).
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// kinds 1 to 4: the reference (compound-energy) part of each end member's
// mu/RT from STANDARD_G (G0 itself for phases without sublattices); sets
// EXCESS_PARTIAL and EXCESS_INTEGRAL on the way.
// kind 5: total in EXCESS_INTEGRAL, per-constituent values in EXCESS_PARTIAL
// (the derivative-only partials of a sublattice phase; the values themselves
// for any other phase).
// kind 6: an excess term: total in EXCESS_INTEGRAL, derivatives in
// EXCESS_PARTIAL with weights EXCESS_FRACTION (phases without sublattices) or
// SUBLATTICE_TERM_DERIVATIVE (sublattice phases).
// kind 7: the magnetic Gibbs term from the factors MAG_* and TC_PARTIAL,
// BETA_PARTIAL (and TC_SITE_DERIV, BETA_SITE_DERIV for sublattice phases);
// leaves the total in EXCESS_INTEGRAL.
void ASSEMBLE_PHASE_PROPERTIES(int32_t phase, int32_t kind);

// Kind 5 for the magnetic values of a sublattice phase: the end-member Tc
// (CONSTITUENT_DATA column 1, total tc) into TC_PARTIAL and beta (column 2,
// total beta) into BETA_PARTIAL; the work areas are left as the kind-5
// distribution of beta leaves them.
void ASSEMBLE_MAGNETIC_PARTIALS(int32_t phase, double tc, double beta);

}  // namespace thermocore
