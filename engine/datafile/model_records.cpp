// Model data of solution phases.
//
// The sublattice, excess, quasichemical and ternary-exception readers are not
// written yet: until they are, each ends its read as a failed read, so that a
// data-file holding such model data fails to load with the data-file
// messages (the phase is named) instead of loading half its data.
#include "datafile/model_records.hpp"

#include <cmath>

#include "engine_state.hpp"

namespace thermocore {

namespace {

// A list that cannot be read yet: the protocol's failed read.
void refuse_list(int32_t g, int32_t& failed_record) {
    EXCESS_READ_STATUS = 1;
    failed_record = g > 0 ? g : 1;
}

// Rounds x to a multiple of 1/60 when it lies just below or at one.
double round_sixtieth(double x) {
    if (x == std::trunc(x)) return x;
    const double y = x >= 0.0 ? std::trunc(60.0 * x + 0.01) / 60.0 : std::trunc(60.0 * x - 0.01) / 60.0;
    return std::abs(y - x) < 5e-4 ? y : x;
}

}  // namespace

void READ_SUBLATTICE_RECORDS(int32_t p, int32_t) { NUM_SUBLATTICES(p) = 0; }

void READ_MAGNETIC_RECORDS(int32_t, int32_t& g, int32_t) { refuse_list(g, FAILED_MAGNETIC_RECORD); }
void READ_RKMP_TERMS(int32_t, int32_t& g, int32_t) { refuse_list(g, FAILED_INTERACTION_RECORD); }
void READ_GAYE_RECORDS(int32_t, int32_t& g, int32_t) { refuse_list(g, FAILED_INTERACTION_RECORD); }
void READ_INTERACTION_LISTS(int32_t, int32_t& g, int32_t) { refuse_list(g, FAILED_INTERACTION_RECORD); }
void READ_EXCESS_RECORDS(int32_t, int32_t& g, int32_t) { refuse_list(g, FAILED_INTERACTION_RECORD); }
void READ_QSOL_RECORDS(int32_t, int32_t& g, int32_t) { refuse_list(g, FAILED_INTERACTION_RECORD); }

void READ_TERNARY_EXCEPTIONS(int32_t p, int32_t) { TERNARY_PENDING(p) = 0; }

void SET_UP_QUADRUPLETS(int32_t) {}

void ROUND_SITE_RATIOS(int32_t p, int32_t MODE) {
    if (MODE == 0) {
        for (int32_t k = PHASE_FIRST(p); k <= PHASE_LAST_BASIC(p); ++k)
            for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) STOICHIOMETRY(k, e) = round_sixtieth(STOICHIOMETRY(k, e));
        return;
    }
    const int32_t d = NUM_SUBLATTICES(p);
    if (d < 1 || d > MAX_SUBLATTICES) return;
    int32_t counted = d;
    if (MODE == 1 && SUBLATTICE_NCON(p, d) < 2) {
        const FChar<25>& name = SUBLATTICE_NAMES(PHASE_FIRST(p), d);
        const char a = name.at(2), b = name.at(3);
        if ((a == 'V' || a == 'v') && (b == 'A' || b == 'a')) counted = d - 1;
    }
    double sum = 0.0;
    for (int32_t s = 1; s <= counted; ++s) {
        SUBLATTICE_SITES(p, s) = round_sixtieth(SUBLATTICE_SITES(p, s));
        sum += SUBLATTICE_SITES(p, s);
    }
    const double inv = 1.0 / sum;
    SITE_SUM_INVERSE(p) = inv;
    for (int32_t s = 1; s <= d; ++s) SUBLATTICE_SITES(p, s) *= inv;
}

double SNAP_RATIO(double X) {
    if (X < 0.0) return X;
    for (int i = 1; i <= 10; ++i) {
        const double v = i * X;
        if (std::abs(v - std::trunc(v + 1e-14)) < 1e-14) return X;
    }
    for (int i = 3; i <= 960; ++i) {
        if (i % 3 != 0 && i % 4 != 0) continue;
        const double r = i * 0.00573934896284056;
        if (std::abs(r - X) <= 5e-4) return r;
    }
    return X;
}

}  // namespace thermocore
