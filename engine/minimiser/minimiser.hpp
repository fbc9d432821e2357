// Gibbs-energy minimiser: what the other subsystems call.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine_state.hpp"
#include "models/newton_step.hpp"
#include "models/phase_evaluation.hpp"

namespace thermocore {

// The two columns of SPECIES_WORK: start amounts and saved fractions.
inline double& ESTIMATED_AMOUNT(int i) { return SPECIES_WORK(i, 1); }
inline double& SAVED_FRACTION(int i) { return SPECIES_WORK(i, 2); }

// One equilibrium from the minimiser input the calculation control prepared:
// mode 1 a full run, 2 a start from the previous result. The outcome is
// CALCULATION_STATE (0 or -2 success, 1, 2, 4, 5, 10 failures).
void MINIMISE_GIBBS_ENERGY(int32_t mode);

// Re-expresses MINIMISER_STOICHIOMETRY of every species in the basis whose
// first n_fixed rows are the species BASIS_SPECIES(1..n_fixed) and whose
// other rows up to n are unit rows. A zero pivot WORK_MATRIX(k,k) afterwards
// marks a singular basis.
void BUILD_COMPONENT_BASIS(int32_t n_fixed, int32_t n);

// Potentials ELEMENT_POTENTIAL(1..NUM_MINIMISER_COMPONENTS) from the amounts
// of the basis species of the free components (amounts[k], a based section)
// and the fixed potentials.
void COMPUTE_ELEMENT_POTENTIALS(const double* amounts);

// COMPUTE_ELEMENT_POTENTIALS that notes the basis species and amounts the
// potentials of the basis species were taken from.
void COMPUTE_ELEMENT_POTENTIALS_NOTED(const double* amounts);

// Whether the phase evaluations of the last COMPUTE_ELEMENT_POTENTIALS_NOTED
// left the stoichiometry and the standard values as they were (no ionic
// liquid rescaled its members, no user model set its end members).
bool NOTED_EVALUATIONS_KEPT_DATA();

// The same for a caller that, since the last COMPUTE_ELEMENT_POTENTIALS_NOTED,
// evaluated no model and changed neither the fractions, amounts and
// potentials of the solution phases, nor the standard values, nor the state
// point (the stoichiometry and the fixed potentials may have changed): where
// the basis species and their amounts are those it noted, its potentials of
// the basis species stand, and only the potentials of the components are
// solved for. Its phase evaluations are kept for phase_potentials_again.
void COMPUTE_ELEMENT_POTENTIALS_AGAIN(const double* amounts);

// Amounts of the basis species of the free components from the mass balance
// into ELEMENT_POTENTIAL(FIRST_FREE_COMPONENT..NUM_MINIMISER_COMPONENTS).
void COMPUTE_BASIS_AMOUNTS();

// Incoming amount of component c in the current basis, summed over the
// amount entries of the conditions (a partial sum a term exceeds 1e13 times
// over is taken as cancelled).
double INCOMING_COMPONENT_AMOUNT(int32_t c);

// Lowers the minimiser status of species first..last: entered ones become 5,
// dormant ones 3, and a range that cannot form from the free components 3.
void CLASSIFY_CONSTITUENTS(int32_t first, int32_t last);

// 1-based position of c in a marker set of two characters ("#?", "!-"), 0
// when absent; trailing blanks of the set do not count.
int32_t FIND_MARKER_CHAR(std::string_view set, char c);

// ln(value) for value > 0; ln 1e75 for exactly 1e75; fallback otherwise.
double GUARDED_LOG(double value, double fallback);

// After a change of the standard Gibbs energies: re-examines the phases with
// proportional stoichiometry and updates which of them stay available.
void FIND_EQUIVALENT_PHASES();

}  // namespace thermocore
