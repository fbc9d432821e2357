// Quasichemical phases and ternary exceptions: the lookups that the models
// and the quadruplet set-up use on the tables the readers filled.
#pragma once

#include <cstdint>

namespace thermocore {

// Integer read from NAME_WORK at column start, up to the next blank or comma
// (0 beyond column 78 and for a field that is not an integer).
int32_t PARSE_INT_FIELD(int32_t start);

// First basic constituent of two-sublattice phase p whose sublattice-1 member
// and sublattice-2 member (as a running number) are both among a and b; 0
// when there is none.
int32_t FIND_CONSTITUENT_BY_MEMBERS(int32_t p, int32_t a, int32_t b);

// First ternary-exception entry of phase p whose members contain the three
// species of EXTRAPOLATION_TRIPLE: TERNARY_FOUND and TERNARY_FOUND_PAIR (the
// pair holding the first two), or TERNARY_LAST(p)+1 and 0 when none does.
void FIND_TERNARY_EXCEPTION(int32_t p);

}  // namespace thermocore
