// The fixed maxima of the engine's tables and the sizes the loaded system uses.
#include "engine_state.hpp"
#include "frame.hpp"
#include "exported_guard.hpp"
#include "thermocore.h"

using namespace thermocore;

extern "C" {

// Reports fixed maxima, which do not depend on the loaded data. The outputs stand in the same
// order as in TQUSED, so a limit and its use can be compared position by position.
void TQSIZE(int32_t* NA, int32_t* NB, int32_t* NC, int32_t* ND, int32_t* NE, int32_t* NF,
            int32_t* NG, int32_t* NH, int32_t* NI, int32_t* NJ, int32_t* NK, int32_t* ERR) {
    run_exported(ERR, [&] {
        // When entry is refused the outputs keep whatever the caller had in them.
        if (!enter_exported("TQSIZE", ERR)) return;
        *NA = MAX_CONSTITUENTS;
        *NB = MAX_COMPONENTS;
        *NC = MAX_SOLUTION_PHASES;
        *ND = MAX_EXCESS_TERMS;
        *NE = MAX_MAGNETIC_TERMS;
        *NF = MAX_SUBLATTICES;
        *NG = MAX_CONSTITUENTS;  // constituents on one sublattice
        *NH = MAX_COMPONENTS;    // oxide constituents of a quasichemical phase
        *NI = MAX_SPECIES_RANGES;
        *NJ = MAX_RANGES;
        *NK = MAX_CONSTITUENTS;  // constituents with P- and T-dependent volumes
    });
}

void TQUSED(int32_t* NA, int32_t* NB, int32_t* NC, int32_t* ND, int32_t* NE, int32_t* NF,
            int32_t* NG, int32_t* NH, int32_t* NI, int32_t* NJ, int32_t* NK, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQUSED", ERR)) return;
        // The order of this list is the order of USED_SIZES, and all eleven pointers are written
        // through, so none may be null.
        int32_t* out[] = {NA, NB, NC, ND, NE, NF, NG, NH, NI, NJ, NK};
        // USED_SIZES counts from 1 and the list from 0: NF, the sixth output, receives element 6.
        for (int i = 1; i <= 11; ++i) *out[i - 1] = USED_SIZES(i);
    });
}

// A second selection of the maxima in an order of its own: the sublattices are N4 here but NF, the
// sixth output, in TQSIZE. The last three outputs are set to 0.
void TQNSIZ(int32_t* N1, int32_t* N2, int32_t* N3, int32_t* N4, int32_t* N5, int32_t* N6,
            int32_t* N7, int32_t* N8, int32_t* N9, int32_t* N10, int32_t* N11, int32_t* N12,
            int32_t* N13, int32_t* N14, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQNSIZ", ERR)) return;
        *N1 = MAX_CONSTITUENTS;
        *N2 = MAX_COMPONENTS;
        *N3 = MAX_SOLUTION_PHASES;
        *N4 = MAX_SUBLATTICES;
        *N5 = MAX_COMPONENTS;
        *N6 = MAX_SPECIES_RANGES;
        *N7 = MAX_RANGES;
        *N8 = MAX_PHASES;
        *N9 = MAX_EXCESS_TERMS;
        *N10 = MAX_MAGNETIC_TERMS;
        *N11 = MAX_TERNARY;
        *N12 = 0;
        *N13 = 0;
        *N14 = 0;
    });
}

// Follows the order of TQNSIZ, not of USED_SIZES, which is why the element numbers jump from 3 to
// 6 and from 6 to 8. N8 to N11 come from USED_SIZES_EXTRA. A change of order here has to be made
// in TQNSIZ as well.
void TQNUSE(int32_t* N1, int32_t* N2, int32_t* N3, int32_t* N4, int32_t* N5, int32_t* N6,
            int32_t* N7, int32_t* N8, int32_t* N9, int32_t* N10, int32_t* N11, int32_t* N12,
            int32_t* N13, int32_t* N14, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQNUSE", ERR)) return;
        *N1 = USED_SIZES(1);
        *N2 = USED_SIZES(2);
        *N3 = USED_SIZES(3);
        *N4 = USED_SIZES(6);
        *N5 = USED_SIZES(8);
        *N6 = USED_SIZES(9);
        *N7 = USED_SIZES(10);
        *N8 = USED_SIZES_EXTRA(1);
        *N9 = USED_SIZES_EXTRA(2);
        *N10 = USED_SIZES_EXTRA(3);
        *N11 = USED_SIZES_EXTRA(4);
        *N12 = 0;
        *N13 = 0;
        *N14 = 0;
    });
}

}  // extern "C"
