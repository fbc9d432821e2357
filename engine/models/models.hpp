// Solution-phase models: what the other subsystems call.
#pragma once

#include <cstdint>

#include "engine_state.hpp"
#include "properties/phase_assembly.hpp"
#include "models/phase_evaluation.hpp"
#include "properties/term_kernels.hpp"

namespace thermocore {

// Chemical potentials mu/RT (CHEMICAL_POTENTIAL) of the constituents of a
// solution phase from MOLE_FRACTION and STANDARD_G: ideal mixing plus the
// excess terms of the phase's model. mode > 2 takes the pair-based fractions
// of a QUAS phase, mode > 3 also rescales SPECIES_AMOUNT of SUB* phases.
void COMPUTE_PHASE_POTENTIALS(int32_t phase, int32_t mode);

// An evaluation a caller expects to be asked for again at the same fractions
// (the basis potentials at the end of the estimate, which the first
// assemblage starts from): begin before COMPUTE_PHASE_POTENTIALS, at the
// fractions it takes, end after it. Kept only for phases whose evaluation
// reads nothing but their fractions, standard values and the state point
// (Redlich-Kister or Kohler/Toop mixtures of one lattice).
void begin_kept_potentials(int32_t phase);
void end_kept_potentials(int32_t phase, int32_t mode);

// Keeps the last evaluation of any model, of phase at the fractions, standard
// values and potentials it holds now, which that evaluation left.
void keep_evaluated_potentials(int32_t phase, int32_t mode);

// COMPUTE_PHASE_POTENTIALS(phase, mode), unless the kept evaluation is of
// this phase, at these fractions, standard values and state point, and no
// model was evaluated and no standard state either since: its potentials are
// put back then (the models' work areas are as it left them).
void phase_potentials_again(int32_t phase, int32_t mode);

// Counts an evaluation of a model's excess part: kept potentials no longer
// stand for the work areas.
void note_model_evaluation();

// A phase of one lattice without additional constituents, charged-gas or
// composition-limit terms.
inline bool plain_single_lattice(int32_t p) {
    return PHASE_LAST_BASIC(p) == PHASE_LAST(p) && !(PHASE_FLAGS(p, 4) & 1) && !(AVERAGING_FLAG(p) & 1) &&
           !(p == 1 && ELECTRON_REFERENCE(1) > 0);
}

// True for an ideal mixture whose potentials are its standard part and
// ln x alone: model IDMX without additional constituents, sublattices,
// charged-gas or composition-limit terms. Its evaluation writes nothing but
// CHEMICAL_POTENTIAL. The third character of the code comes first: the
// phases of every other model but IDxx fail at it.
inline bool plain_ideal_mixture(int32_t p) {
    const FChar<6>& code = MODEL_CODE(p);
    return code.c[2] == 'D' && code.is(" IDMX ") && plain_single_lattice(p);
}

// True for a Redlich-Kister-Muggianu mixture of one lattice without
// additional constituents, a magnetic part, charged-gas or composition-limit
// terms, whose excess potentials are the plain distribution of its terms:
// COMPUTE_PHASE_POTENTIALS takes it without the dispatch on the model code.
inline bool plain_redlich_kister_mixture(int32_t p) {
    const FChar<6>& code = MODEL_CODE(p);
    return code.is(" RKMP ") && PHASE_FLAGS(p, 1) <= 0 && !(PHASE_FLAGS(p, 3) & 1) && plain_single_lattice(p);
}

// CHEMICAL_POTENTIAL of the constituents list(1..n) of plain ideal mixture p
// alone, each as COMPUTE_PHASE_POTENTIALS gives it (the potential of a
// constituent of such a phase depends on its own fraction only).
inline void ideal_mixture_potentials_of(int32_t p, const int32_t* list, int32_t n) {
    const int32_t lastb = PHASE_LAST_BASIC(p);
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = list[k];
        CHEMICAL_POTENTIAL(i) = 0.0 + STANDARD_G(i);
        if (i <= lastb && MOLE_FRACTION(i) > 0.0) CHEMICAL_POTENTIAL(i) += LOG_OF_FRACTION(i, MOLE_FRACTION(i));
    }
}

// Site fractions of a sublattice phase from its MOLE_FRACTION.
void UPDATE_PHASE_TERMS(int32_t phase);

// Adds half of each hetero pair fraction of a pair phase (MOLE_FRACTION of
// species PHASE_LAST+1..) to both members in fractions (based, by species);
// kind != 1 then divides the members by their coordination numbers.
void CONVERT_PAIRS_TO_FRACTIONS(int32_t kind, int32_t phase, double* fractions);

// End-member fractions of a quadruplet phase from its site fractions, into
// fractions(first..lastb) (based, normalised to sum 1); scale gets the ratio
// N/D that turns them into amounts of pair_fractions' scale.
void CONVERT_SITE_TO_SPECIES_FRACTIONS(int32_t phase, double* fractions, const double* pair_fractions,
                                       double& scale);

// table(first..last) *= 0.25 (table based; divisor not read).
void QUARTER_REAL_RANGE(int32_t first, int32_t last, double* table, double divisor);

}  // namespace thermocore
