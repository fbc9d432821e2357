// Gibbs-energy minimiser: what the other subsystems call.
#pragma once

#include <cstdint>
#include <string_view>

#include "engine_state.hpp"
#include "minimiser/phase_tests.hpp"
#include "minimiser/step_helpers.hpp"
#include "models/phase_evaluation.hpp"

namespace thermocore {

// ---------------------------------------------------------------------------
// data-area items not yet in engine_state.hpp (equilibrium driver, component
// basis and initial estimate). Logicals are -1 (true) or 0.
// ---------------------------------------------------------------------------

// Per solution phase: 0 nothing, 1 an extra instance to try in mapping mode,
// 2 tried or removed.
extern FArray1<int32_t, 1, MAX_SOLUTION_PHASES> INSTANCE_MARK;
// Per phase: takes part in the minimisation / present in the result.
extern FArray1<int32_t, 1, MAX_PHASES> PHASE_ELIGIBLE;
extern FArray1<int32_t, 1, MAX_PHASES> PHASE_PRESENT;
// Per phase: log activity of the phase (per atom for one-species phases);
// -1e6 where it has none.
extern FArray1<double, 1, MAX_PHASES> PHASE_DRIVING_FORCE;
// Per species: ln of the activity at the current potentials; ln 1e-75 none.
extern FArray1<double, 1, NSP> SPECIES_DRIVING_FORCE;
// Per species: largest amount the mass balance of one component allows.
extern FArray1<double, 1, NSP> SPECIES_AMOUNT_BOUND;
extern double LARGEST_BASIS_AMOUNT;
extern double SMALLEST_BASIS_AMOUNT;
extern int32_t NUM_CANDIDATE_PHASES;
extern int32_t MAX_ASSEMBLAGE_PHASES;
// Per species: -1 when it contains a component held at zero by the electron
// constraint.
extern FArray1<int32_t, 1, NSP> ELECTRON_SPECIES_MARK;
// Per species: -1 may become a basis species in the estimate, 0 excluded.
extern FArray1<int32_t, 1, NSP> BASIS_CANDIDATE;
extern FArray1<double, 1, MAX_COMPONENTS> COMPONENT_AMOUNTS_SAVED;
// Copy of COMPONENT_AMOUNTS taken at the start of a full run (the copy of
// the stoichiometry, ASSEMBLAGE_SAVED_STOICHIOMETRY, is declared with the
// phase evaluation, which also uses it).
extern FArray1<double, 1, MAX_COMPONENTS> ASSEMBLAGE_SAVED_AMOUNTS;
// Per solution phase: number of basis species among its constituents.
extern FArray1<int32_t, 1, NPH> PHASE_BASIS_COUNT;
// Bases tried by the initial estimate: 70 fields of 4 characters per record.
inline constexpr int BASIS_HISTORY_RECORDS = 141;
extern FArray1<FChar<280>, 1, BASIS_HISTORY_RECORDS> BASIS_HISTORY;
extern int32_t BASIS_HISTORY_COUNT;
// Species kept out of the basis for the rest of one estimate.
extern int32_t EXCLUDED_BASIS_COUNT;
extern FArray1<int32_t, 1, NSP> EXCLUDED_BASIS_LIST;

// The two columns of SPECIES_WORK: start amounts and saved fractions.
inline double& ESTIMATED_AMOUNT(int i) { return SPECIES_WORK(i, 1); }
inline double& SAVED_FRACTION(int i) { return SPECIES_WORK(i, 2); }

// ---------------------------------------------------------------------------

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

// Amounts of the basis species of the free components from the mass balance
// into ELEMENT_POTENTIAL(FIRST_FREE_COMPONENT..NUM_MINIMISER_COMPONENTS).
void COMPUTE_BASIS_AMOUNTS();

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
