// Measured curvature of quadruplet phases for the Newton steps of an
// assemblage.
//
// The Newton system of an assemblage takes the second derivatives of each
// solution phase from ideal mixing: the change of a constituent is its
// amount times its driving force. For a quadruplet phase, whose
// configurational entropy and short-range order are far from ideal mixing,
// that curvature is far off and the passes close in on the equilibrium by
// only a tenth per pass. For such a phase of the assemblage the derivatives
// of its chemical potentials with respect to the amounts of its present
// constituents are measured by differences at the start of a pass, and the
// system and the steps of that pass take its curvature in place of the ideal
// one. The equilibrium the passes converge to is the same: where every
// driving force vanishes, the step vanishes whatever the curvature.
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

// Largest number of present constituents of a phase whose curvature is
// measured: in the minimiser's passes, and at fixed amounts (an ionic liquid
// or a Laves phase with all its end members present, few of them major).
inline constexpr int32_t kPassCurvedMaxSize = 24;
inline constexpr int32_t kCurvedMaxSize = 32;
// Largest number of measured phases in one assemblage.
inline constexpr int32_t kCurvedMaxPhases = 4;

struct PhaseCurvature {
    int32_t position = 0;  // position of the phase in ASSEMBLAGE_LIST
    int32_t n = 0;         // its present constituents
    int32_t species[kCurvedMaxSize];
    // The inverse of the measured curvature over the present constituents;
    // it maps the amounts onto the ones (inverse times 1 = the amounts), as the
    // ideal one, diag(n), does.
    double inverse[kCurvedMaxSize][kCurvedMaxSize];
};

// The curvatures the Newton system of the pass in hand uses; count 0 while
// no pass of the assemblage loop has measured any.
struct CurvedPhases {
    int32_t count = 0;
    PhaseCurvature phase[kCurvedMaxPhases];
    // The curvature of the phase at assemblage position s, or null.
    const PhaseCurvature* at(int32_t s) const {
        for (int32_t k = 0; k < count; ++k)
            if (phase[k].position == s) return &phase[k];
        return nullptr;
    }
};
extern CurvedPhases curved_phases;

// Whether the system has a quadruplet phase (set by forget_measured_curvatures).
extern bool quadruplet_phases_loaded;
// Whether the system has an ionic liquid (SUBI) phase (set likewise).
extern bool ionic_liquids_loaded;

// Measures the curvature of every quadruplet phase of the assemblage at the
// present amounts into curved_phases (those that have no positive definite
// curvature keep the ideal one); with `ionic`, that of every ionic liquid of
// the assemblage as well, over its major constituents, its modes below the
// ideal curvature taken at the ideal one. The fractions and chemical potentials of the
// phases are left as they were; their work areas are those of an evaluation
// at the present amounts.
[[gnu::noinline]] void measure_curvature_of_assemblage(bool ionic = false);
inline void measure_assemblage_curvature(bool ionic = false) {
    if (quadruplet_phases_loaded || (ionic && ionic_liquids_loaded)) measure_curvature_of_assemblage(ionic);
}

// The curvature of every phase of the assemblage but a plain ideal mixture
// into curved_phases, each measured as an ionic liquid is (its traces at the
// ideal curvature, no mode above the ideal step), anew at the present
// amounts: for an iteration outside the minimiser's passes, which leaves
// their kept records alone.
void measure_curvature_at_fixed_amounts();

// The evaluation of a sublattice phase at its amounts that
// EVALUATE_PHASE_SPECIES makes at the end of every pass is the one a
// measurement starts from: for a phase whose curvature is measured it notes
// the fractions it evaluates at and the potentials they give, so that the
// measurement of the next pass, at the same amounts, takes them instead of
// evaluating the phase there once more. begin: before the evaluation, at the
// fractions it takes; end: after it.
extern bool noted_kind[MAX_SOLUTION_PHASES + 1];
void begin_evaluation_note(int32_t p);
void end_evaluation_note(int32_t p);
inline bool evaluation_noted(int32_t p) {
    return quadruplet_phases_loaded && p >= 1 && p <= NUM_SOLUTION_PHASES && p <= MAX_SOLUTION_PHASES && noted_kind[p];
}

// Forgets the measurements kept for later passes: to be called whenever the
// temperature, the pressure or the data of the phases may have changed (at
// the start of every assemblage iteration).
void forget_measured_curvatures();

// Ends the pass: the system takes ideal mixing again.
inline void forget_assemblage_curvature() { curved_phases.count = 0; }

}  // namespace thermocore
