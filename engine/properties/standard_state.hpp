// Standard-state evaluation of phase constituents at the current temperature
// and pressure, and the per-state-point preparations that go with it: the
// temperature- and pressure-dependent parameters of the solution models, the
// magnetic contribution and the site fractions of sublattice phases.
//
// Temperatures are in K, pressures in bar; every Gibbs energy written here is
// dimensionless (G/RT). Nothing allocates and nothing does I/O.
#pragma once

#include <cstdint>

namespace thermocore {

// STANDARD_G of species first..last at CURRENT_TEMPERATURE and
// CURRENT_PRESSURE, with GIBBS_T_FUNCTIONS, CURRENT_RT, the water terms and the
// virial terms of an IDV gas. mode > 0 also prepares the model parameters of
// the solution phases of the range (the gas phase excepted; an IDSR gas is
// prepared in every mode). A phase whose model parameters transform its
// STANDARD_G in place is always evaluated whole, so that the transformation
// meets fresh values exactly once.
void EVALUATE_STANDARD_PROPERTIES(int32_t mode, int32_t first, int32_t last);

// GIBBS_T_FUNCTIONS and CURRENT_RT for CURRENT_TEMPERATURE and
// CURRENT_PRESSURE (the set-up every standard-state evaluation starts with).
void set_gibbs_t_functions();

// G/RT of the Gibbs-energy range polynomial of species i at
// CURRENT_TEMPERATURE, through the term list and the extra power terms; the
// range is chosen by EVAL_TEMPERATURE. Needs set_gibbs_t_functions() first.
double range_gibbs_over_rt(int32_t i);

// ln P as the standard state adds it to gas constituents (ln 1e75 for 1e75,
// 0 for P <= 0).
double PRESSURE_LOG(double pressure);

// While set, every evaluation of gas-phase (phase 1) constituents keeps each
// one's STANDARD_G before ln P is added. KEPT_GAS_STANDARD_PART gives the
// part kept for species i by an evaluation after the count `since`
// (STANDARD_STATE_EVALUATIONS) at that temperature; false when there is none.
void KEEP_GAS_STANDARD_PARTS(bool keep);
bool KEPT_GAS_STANDARD_PART(int32_t i, uint64_t since, double temperature, double& part);

// The number of standard-state evaluations so far: a caller that finds it
// unchanged knows that the tables still stand as the last one left them.
uint64_t STANDARD_STATE_EVALUATIONS();

// True when a whole evaluation (every species, mode 3) at the current state
// point would leave every table as it stands, STANDARD_G aside: the last
// whole evaluation ran at this point, every evaluation since did too, and
// the solution models' tables depend on the state point alone.
bool STANDARD_STATE_WHOLE_AT_CURRENT_POINT();

// From BEGIN_RANGE_REUSE to END_RANGE_REUSE the range polynomials evaluated
// at the state point current at the begin are computed once per species and
// then reused; the Gibbs-energy data must not change in between. A new begin
// forgets the kept values.
void BEGIN_RANGE_REUSE();
void END_RANGE_REUSE();

// The model parameters of one solution phase at the state point of the
// standard-state evaluation that has just computed its STANDARD_G.
void EVALUATE_MODEL_PARAMETERS(int32_t phase, int32_t mode);

// True when EVALUATE_MODEL_PARAMETERS(phase, mode) rewrites STANDARD_G of
// the phase (charge divisions, site scaling, pair and quadruplet values,
// compound-energy sums).
bool model_parameters_transform_g(int32_t phase, int32_t mode);

// Magnetic contribution. k < 1: species -k of phase p, results in
// PHASE_PROPERTY_WORK (Cp/(RT), H/RT, S/(RT), G/RT). k = 2: phase p, partial
// G/RT in CHEMICAL_POTENTIAL and the total in PHASE_TOTAL_WORK. Other k: as 2,
// and the G, H, S, Cp contributions are added to SPECIES_PROPERTY and
// PHASE_PROPERTY.
void ADD_MAGNETIC_CONTRIBUTION(int32_t phase, int32_t k);

// Site fractions of phase p: step 0 clears, 1 accumulates from
// MOLE_FRACTION, any other step finishes by model.
void COMPUTE_SITE_FRACTIONS(int32_t phase, int32_t step);

}  // namespace thermocore
