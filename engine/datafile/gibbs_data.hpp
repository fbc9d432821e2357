// Gibbs-energy ranges of species and named functions, and their conversion
// from and to the heat-capacity form.
//
// Range k of species s is the flat range f = CP_RANGE_FIRST(s) + k - 1 with
// upper temperature RANGE_TMAX(f). In standard column order
//   G(T) = A + B T + C T lnT + D T^2 + E T^3 + F/T + sum g_m T^q_m
// (A..F in GIBBS_COEFFS(f, 1..6), g_m in GIBBS_COEFFS(f, 6+m),
// q_m = EXTRA_EXPONENT(f, m), g_m lnT for q_m = 0 or 99).
#pragma once

#include <cstdint>

#include "engine_state.hpp"

namespace thermocore {

inline constexpr double REFERENCE_T = 298.15;

// Mode 1: H298, S298, CP_WORK and TRANSITION_ENTHALPY of species (or
// function slot) s become its Gibbs-energy coefficients. Mode 2: the reverse,
// from coefficients in standard column order. Any other mode does nothing.
void CONVERT_CP_TO_GIBBS(int32_t s, int32_t mode);

// A change of heat-capacity data goes to the heat-capacity form (mode 2) and
// back (mode 1). That form keeps one transformation enthalpy per boundary and
// rounds what it reports, so the way back does not give every Gibbs-energy
// function again: a G that jumps at a range boundary would lose its jump.
// Built right after mode 2, this measures what the unchanged way back loses,
// coefficient by coefficient, leaving the ranges and the heat-capacity
// scratch as they were; add_back(), after the change and mode 1, adds it to
// the new coefficients. Every jump of G at a boundary is kept, and unchanged
// data come back identical.
class GibbsRoundTripRest {
  public:
    explicit GibbsRoundTripRest(int32_t s);
    void add_back() const;

  private:
    int32_t first_ = 0;
    int ranges_ = 0;
    double stored_[MAX_SPECIES_RANGES][12];
    double unchanged_[MAX_SPECIES_RANGES][12];
};

// Term lists (GIBBS_TERM_COUNT, GIBBS_TERM_LIST): entry j names the function
// that column j of a range multiplies (0 0.1/RT, 1 constant, 2 T, 3 T lnT,
// 4 T^2, 5 T^3, 6 1/T, 7 P, 8 P^2). list is a based section: list[j] is
// entry j.

// True for count 6 with entries 1, 2, ..., 6.
bool term_list_is_standard(int32_t count, const int32_t* list);

// True when count is 0..6 and every entry lies in 1..6, so that a row read
// under the list can be put into standard column order.
bool term_list_normalisable(int32_t count, const int32_t* list);

// Puts columns 1..6 of GIBBS_COEFFS(f, .) read under the list into standard
// order (two columns naming the same function are added). Returns false and
// leaves the row as it is when the list is not normalisable.
bool normalise_gibbs_row(int32_t f, int32_t count, const int32_t* list);

}  // namespace thermocore
