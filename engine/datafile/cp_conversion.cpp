// Conversion of Gibbs-energy ranges between the heat-capacity form (H298,
// S298, CP_WORK, TRANSITION_ENTHALPY) and Gibbs-energy coefficients, and the
// normalisation of ranges read under a term list into standard column order.
#include "datafile/gibbs_data.hpp"

#include <cmath>

#include "datafile/extra_terms.hpp"

namespace thermocore {

namespace {

inline bool is_log_exponent(double q) { return q == 0.0 || q == 99.0; }

inline int extra_terms(int32_t f) {
    const int32_t n = EXTRA_TERM_COUNT(f);
    return n < 0 ? 0 : (n > 6 ? 6 : n);
}

// Ranges of s that the scratch tables can hold.
inline int range_count(int32_t s) {
    const int32_t n = CP_RANGE_COUNT(s);
    return n < 0 ? 0 : (n > MAX_SPECIES_RANGES ? MAX_SPECIES_RANGES : n);
}

// First range (1-based) whose upper temperature exceeds 298.15, else 1.
int reference_range(int32_t first, int n) {
    for (int k = 1; k <= n; ++k)
        if (RANGE_TMAX(first + k - 1) > REFERENCE_T) return k;
    return 1;
}

// Integral of Cp dT and of Cp/T dT of row k (flat range f) at t.
double ih(int32_t f, int k, double t) {
    set_integration_temperature(t);
    return CP_ENTHALPY_INTEGRAL(f, k);
}
double is(int32_t f, int k, double t) {
    set_integration_temperature(t);
    return CP_ENTROPY_INTEGRAL(f, k);
}

// H and S of range f (row k of CP_WORK in step with it) at t.
double enthalpy(int32_t f, int k, double t) { return GIBBS_COEFFS(f, 1) + ih(f, k, t); }
double entropy(int32_t f, int k, double t) {
    return -GIBBS_COEFFS(f, 2) + CP_WORK(k, 1) + is(f, k, t);
}

// A constant heat-capacity extra term (stored exponent 1) has no Gibbs term
// of its own kind (both integrals would divide by zero): it joins a.
void fold_constant_terms(int32_t f, int k) {
    const int m = extra_terms(f);
    for (int j = 1; j <= m; ++j) {
        if (EXTRA_EXPONENT(f, j) == 1.0 && CP_WORK(k, 4 + j) != 0.0) {
            CP_WORK(k, 1) += CP_WORK(k, 4 + j);
            CP_WORK(k, 4 + j) = 0.0;
        }
    }
}

// Columns 3..6 and the extra terms of range f from row k of CP_WORK.
void set_temperature_terms(int32_t f, int k) {
    const int m = extra_terms(f);
    for (int c = 4; c <= 6 + m; ++c) GIBBS_COEFFS(f, c) = 0.0;
    const double a = CP_WORK(k, 1), b = CP_WORK(k, 2), c = CP_WORK(k, 3), d = CP_WORK(k, 4);
    GIBBS_COEFFS(f, 3) = -a;
    if (b != 0.0) GIBBS_COEFFS(f, 4) = -b / 2.0;
    if (c != 0.0) GIBBS_COEFFS(f, 5) = -c / 6.0;
    if (d != 0.0) GIBBS_COEFFS(f, 6) = -d / 2.0;
    for (int j = 1; j <= m; ++j) {
        const double e = CP_WORK(k, 4 + j);
        if (e == 0.0) continue;
        const double q = EXTRA_EXPONENT(f, j);
        GIBBS_COEFFS(f, 6 + j) = is_log_exponent(q) ? e : -e / (q * (q - 1.0));
    }
}

// A and B of range f such that H(tl) = h and S(tl) = s.
void anchor(int32_t f, int k, double tl, double h, double s) {
    GIBBS_COEFFS(f, 1) = h - ih(f, k, tl);
    GIBBS_COEFFS(f, 2) = CP_WORK(k, 1) - s + is(f, k, tl);
}

void heat_capacity_to_gibbs(int32_t s) {
    const int32_t first = CP_RANGE_FIRST(s);
    const int n = range_count(s);
    if (n == 0) return;
    for (int k = 1; k <= n; ++k) fold_constant_terms(first + k - 1, k);

    // Carry H298 and S298 from 298.15 in the reference range down to
    // 298.15 in the first range, crossing each transformation downward.
    const int ref = reference_range(first, n);
    double h = H298, en = S298, t = REFERENCE_T;
    for (int k = ref - 1; k >= 1; --k) {
        const int32_t f_up = first + k;  // range k+1
        const double tb = RANGE_TMAX(first + k - 1);
        h += ih(f_up, k + 1, tb) - ih(f_up, k + 1, t);
        en += is(f_up, k + 1, tb) - is(f_up, k + 1, t);
        h -= TRANSITION_ENTHALPY(k);
        en -= TRANSITION_ENTHALPY(k) / tb;
        t = tb;
    }
    if (ref > 1) {
        h += ih(first, 1, REFERENCE_T) - ih(first, 1, t);
        en += is(first, 1, REFERENCE_T) - is(first, 1, t);
    }

    // Upward: the first range anchored at 298.15, every other one at its
    // lower boundary with the values of the range below plus the transition.
    double tl = REFERENCE_T;
    for (int k = 1; k <= n; ++k) {
        const int32_t f = first + k - 1;
        if (k > 1) {
            tl = RANGE_TMAX(f - 1);
            h = enthalpy(f - 1, k - 1, tl) + TRANSITION_ENTHALPY(k - 1);
            en = entropy(f - 1, k - 1, tl) + TRANSITION_ENTHALPY(k - 1) / tl;
        }
        set_temperature_terms(f, k);
        anchor(f, k, tl, h, en);
    }
}

void gibbs_to_heat_capacity(int32_t s) {
    const int32_t first = CP_RANGE_FIRST(s);
    const int n = range_count(s);
    if (n == 0) return;
    for (int k = 1; k <= n; ++k) BUILD_CP_ROW(first + k - 1, k);

    const int ref = reference_range(first, n);
    const int32_t fr = first + ref - 1;
    H298 = enthalpy(fr, ref, REFERENCE_T);
    S298 = entropy(fr, ref, REFERENCE_T);
    if (std::abs(H298) < 0.001) H298 = 0.0;
    if (std::abs(S298) < 1e-5) S298 = 0.0;

    for (int k = 1; k < n; ++k) {
        const int32_t f = first + k - 1;
        const double tb = RANGE_TMAX(f);
        double dh = enthalpy(f + 1, k + 1, tb) - enthalpy(f, k, tb);
        if (std::abs(dh) < 0.1) dh = 0.0;
        TRANSITION_ENTHALPY(k) = dh;
    }
}

}  // namespace

void CONVERT_CP_TO_GIBBS(int32_t s, int32_t mode) {
    if (mode == 1)
        heat_capacity_to_gibbs(s);
    else if (mode == 2)
        gibbs_to_heat_capacity(s);
}

GibbsRoundTripRest::GibbsRoundTripRest(int32_t s) : first_(CP_RANGE_FIRST(s)), ranges_(range_count(s)) {
    if (ranges_ == 0) return;
    for (int k = 0; k < ranges_; ++k)
        for (int c = 0; c < 12; ++c) stored_[k][c] = GIBBS_COEFFS(first_ + k, c + 1);
    const double h298 = H298, s298 = S298;
    double cp[MAX_SPECIES_RANGES][10];
    double dh[MAX_SPECIES_RANGES];
    for (int k = 1; k <= ranges_; ++k) {
        for (int c = 1; c <= 10; ++c) cp[k - 1][c - 1] = CP_WORK(k, c);
        dh[k - 1] = TRANSITION_ENTHALPY(k);
    }
    heat_capacity_to_gibbs(s);
    for (int k = 0; k < ranges_; ++k)
        for (int c = 0; c < 12; ++c) {
            unchanged_[k][c] = GIBBS_COEFFS(first_ + k, c + 1);
            GIBBS_COEFFS(first_ + k, c + 1) = stored_[k][c];
        }
    H298 = h298;
    S298 = s298;
    for (int k = 1; k <= ranges_; ++k) {
        for (int c = 1; c <= 10; ++c) CP_WORK(k, c) = cp[k - 1][c - 1];
        TRANSITION_ENTHALPY(k) = dh[k - 1];
    }
}

void GibbsRoundTripRest::add_back() const {
    for (int k = 0; k < ranges_; ++k)
        for (int c = 0; c < 12; ++c) {
            double& g = GIBBS_COEFFS(first_ + k, c + 1);
            // A coefficient the change left as the unchanged way back gives
            // it is the stored one.
            g = g == unchanged_[k][c] ? stored_[k][c] : g + (stored_[k][c] - unchanged_[k][c]);
        }
}

bool term_list_is_standard(int32_t count, const int32_t* list) {
    if (count != 6) return false;
    for (int j = 1; j <= 6; ++j)
        if (list[j] != j) return false;
    return true;
}

bool term_list_normalisable(int32_t count, const int32_t* list) {
    if (count < 0 || count > 6) return false;
    for (int j = 1; j <= count; ++j)
        if (list[j] < 1 || list[j] > 6) return false;
    return true;
}

bool normalise_gibbs_row(int32_t f, int32_t count, const int32_t* list) {
    if (!term_list_normalisable(count, list)) return false;
    double work[7] = {0, 0, 0, 0, 0, 0, 0};
    for (int j = 1; j <= count; ++j) work[list[j]] += GIBBS_COEFFS(f, j);
    for (int c = 1; c <= 6; ++c) GIBBS_COEFFS(f, c) = work[c];
    return true;
}

}  // namespace thermocore
