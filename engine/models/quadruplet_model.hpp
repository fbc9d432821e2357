// Quadruplet model of SUBG and SUBQ phases: excess Gibbs energy and its
// derivatives with respect to the quadruplet fractions, term by term, and the
// coordination-weighted averages that give per-quadruplet values from the
// end-member values.
#pragma once

#include <cstdint>

#include "engine_state.hpp"
#include "models/models.hpp"  // PAIR_FRACTION_WORK

namespace thermocore {

// Adds the phase's terms to EXCESS_INTEGRAL and EXCESS_PARTIAL (which the
// caller has cleared); reads PAIR_FRACTION_WORK.
void COMPUTE_QUADRUPLET_MODEL(int32_t phase);

// Evaluates the term TERM_FIRST_COEFF with the group totals prepared by
// COMPUTE_QUADRUPLET_MODEL.
void EXTRAPOLATE_QUADRUPLET_TERM(int32_t phase);

// Hands v to quadruplet k: half to k, and a half or a quarter to each
// quadruplet linked to it.
void ADD_QUADRUPLET_PARTIAL(int32_t k, double v);

// Rewrites EXCESS_SAVED of the phase's mixed quadruplets as averages of the
// end-member values.
void AVERAGE_QUADRUPLET_VALUES(int32_t phase);

}  // namespace thermocore
