// Proportionality of the standard-state data of two species.
#include "frame/data_proportional.hpp"

#include <algorithm>
#include <cmath>

#include "engine_state.hpp"

namespace thermocore {

namespace {

// u of species a and v of species b match: both zero, or both non-zero with
// their ratio (scaled by the atom counts when scaled) within tol of 1.
bool values_match(double u, double v, int32_t a, int32_t b, double tol, bool scaled, bool strict) {
    if (u == 0.0 && v == 0.0) return true;
    // Zero against non-zero is never proportional, and leaving here also keeps a zero v out of the
    // divisions below.
    if (u == 0.0 || v == 0.0) return false;
    double ratio;
    if (scaled) {
        if (INVERSE_ATOM_COUNT(b) <= 0.0) return true;
        // With inverse counts 0.5 and 0.25, u = -200 and v = -400 both scale to -100, so the ratio
        // is 1 and the values match.
        ratio = INVERSE_ATOM_COUNT(a) * u / (INVERSE_ATOM_COUNT(b) * v);
    } else {
        ratio = u / v;
    }
    const double d = std::abs(ratio - 1.0);
    // The two forms differ only when the deviation equals tol exactly.
    return strict ? d < tol : d <= tol;
}

// Compares the leading coefficients position by position, but the extra ones, held from column 7
// on, in any order.
bool ranges_match(int32_t a, int32_t b, int32_t ra, int32_t rb) {
    const int na = std::clamp(EXTRA_TERM_COUNT(ra), 0, 6);
    const int nb = std::clamp(EXTRA_TERM_COUNT(rb), 0, 6);
    // Only the presence of extra terms must agree here; their numbers may differ.
    if ((na > 0) != (nb > 0)) return false;
    const int nc = std::clamp(GIBBS_TERM_COUNT, 0, 6);
    for (int k = 1; k <= nc; ++k)
        if (!values_match(GIBBS_COEFFS(ra, k), GIBBS_COEFFS(rb, k), a, b, 1e-6, true, false)) return false;
    for (int j = 1; j <= na; ++j) {
        const double u = GIBBS_COEFFS(ra, 6 + j);
        if (u == 0.0) continue;
        bool found = false;
        for (int m = 1; m <= nb && !found; ++m) {
            const double v = GIBBS_COEFFS(rb, 6 + m);
            // A zero v is passed over, and the first v within the tolerance ends the search.
            found = v != 0.0 && values_match(u, v, a, b, 1e-6, true, true);
        }
        if (!found) return false;
    }
    return true;
}

bool data_proportional(int32_t a, int32_t b) {
    if (SPECIES_TYPE_CODE(a) != SPECIES_TYPE_CODE(b)) return false;
    const int32_t na = std::clamp(CP_RANGE_COUNT(a), 0, MAX_SPECIES_RANGES);
    const int32_t nb = std::clamp(CP_RANGE_COUNT(b), 0, MAX_SPECIES_RANGES);
    if (na > 0 && nb > 0) {
        const int32_t n = std::max(na, nb);
        for (int32_t k = 0; k < n; ++k) {
            // The species with fewer ranges repeats its last one: with na = 1 and nb = 3, a's
            // single range is compared with each of b's three.
            const int32_t ra = CP_RANGE_FIRST(a) + std::min(k, na - 1);
            const int32_t rb = CP_RANGE_FIRST(b) + std::min(k, nb - 1);
            // Checked before the coefficients are read, since the arrays check their indices only
            // when THERMOCORE_CHECK_BOUNDS is defined.
            if (ra < 1 || ra > MAX_RANGES || rb < 1 || rb > MAX_RANGES) return false;
            if (!ranges_match(a, b, ra, rb)) return false;
        }
    } else if (na != nb) {
        // Reached when just one species has ranges; two without any go on to the volumes.
        return false;
    }
    // The volume term count of a alone decides how much volume data is compared.
    if (VOLUME_TERM_COUNT(a) < 2) return true;
    if (!values_match(MOLAR_VOLUME(a), MOLAR_VOLUME(b), a, b, 1e-5, true, false)) return false;
    if (VOLUME_TERM_COUNT(a) == 3) {
        if (a > MAX_CONSTITUENTS || b > MAX_CONSTITUENTS) return false;
        for (int k = 1; k <= 10; ++k)
            if (!values_match(VOLUME_DATA(a, k), VOLUME_DATA(b, k), a, b, 1e-5, false, false)) return false;
    }
    return true;
}

}  // namespace

// The answer goes through the shared TEST_RESULT_FLAG, where 0 means proportional and -1 not.
void TEST_PHASE_DATA_PROPORTIONAL(int32_t a, int32_t b) { TEST_RESULT_FLAG = data_proportional(a, b) ? 0 : -1; }

}  // namespace thermocore
