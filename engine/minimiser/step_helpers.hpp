// The Newton-step tools of the minimiser that the solution models share: the
// linear system of one step, the admissible step fraction and the adaptive
// step factor.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// ---------------------------------------------------------------------------
// data-area items not yet in engine_state.hpp
// ---------------------------------------------------------------------------

// Newton system of one step: columns 1..140 the coefficients, column 141 the
// right-hand side.
extern FArray2<double, 1, 140, 1, 141> MINIMISER_MATRIX;
// Present constituents of the assemblage's solution phases (species, row of
// their phase), listed by the full-system assembly.
extern int32_t NUM_ACTIVE_CONSTITUENTS;
extern FArray1<int32_t, 1, MAX_CONSTITUENTS> ACTIVE_CONSTITUENT_SPECIES;
extern FArray1<int32_t, 1, MAX_CONSTITUENTS> ACTIVE_CONSTITUENT_ROW;
// Row layout of the assemblage's system: component rows 1..NUM_COMPONENT_ROWS,
// solution phases FIRST_SOLUTION_ROW..LAST_SOLUTION_ROW, then the
// stoichiometric phases up to LAST_UNKNOWN_INDEX.
extern int32_t NUM_COMPONENT_ROWS;
extern int32_t FIRST_SOLUTION_ROW;
extern int32_t LAST_SOLUTION_ROW;
extern int32_t LAST_UNKNOWN_INDEX;
// Stoichiometric phases of the assemblage, by species.
extern int32_t NUM_PURE_ASSEMBLAGE;
extern FArray1<int32_t, 1, 140> PURE_ASSEMBLAGE_LIST;
// Species standing for each minimiser component (-1 not chosen, 0 absent).
extern FArray1<int32_t, 1, MAX_COMPONENTS> BASIS_SPECIES;

// ---------------------------------------------------------------------------

// Builds and solves one Newton system on rows and variables first..last; the
// solution goes to ELEMENT_POTENTIAL(first..last).
//   mode < 0: the full system of the current assemblage (also lists the
//             present constituents); a singular phase row or a singular row of
//             a component with an amount sets TEST_RESULT_FLAG to -1, a
//             component without amount gets the mark 1e-75.
//   mode = p > 0: solution phase p at the current component potentials (adds
//             ln PHASE_AMOUNT(p) to CHEMICAL_POTENTIAL of its present
//             constituents).
//   mode = 0: solves the system the caller left in MINIMISER_MATRIX.
void ASSEMBLE_MINIMISER_SYSTEM(int32_t mode, int32_t first, int32_t last);

// Takes constituent i's change SPECIES_ACTIVITY(i) into the STEP_CONTROL
// words: the admissible step fraction STEP_LIMIT (relative decrease at most
// hi, relative increase at most lo) and the constituent of largest change.
void LIMIT_STEP_RATIO(int32_t i, double lo, double hi);

// Halves the step factor when the watched change reverses its sign, lets it
// grow while the sign stays; fraction = factor / (1 + factor).
void CONTROL_STEP_LENGTH(int32_t& state, double change, double previous, double& factor,
                         double& fraction, double factor_max);

}  // namespace thermocore
