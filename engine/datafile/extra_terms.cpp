/*
 * Derives heat-capacity rows from Gibbs coefficients and evaluates their closed-form integrals.
 * The integrals read CP_WORK as it stands, so row r must be filled beforehand and g must be the
 * range whose exponents it was built with. Both use one file-wide temperature, which stays in
 * force until set_integration_temperature changes it.
 */
#include "datafile/extra_terms.hpp"

#include <cmath>

#include "engine_state.hpp"

namespace thermocore {

namespace {

// Temperature of the integrals, its logarithm and its square.
double INTEGRATION_T = 298.15;
double INTEGRATION_LNT = 5.69759671556912;
double INTEGRATION_T2 = 88893.4225;

inline bool is_log_exponent(double e) { return e == 0.0 || e == 99.0; }

// Extra terms of range g that the tables can hold.
inline int extra_terms(int32_t g) {
    const int32_t n = EXTRA_TERM_COUNT(g);
    return n < 0 ? 0 : (n > 6 ? 6 : n);
}

}  // namespace

// t must be positive, since the integrals use its logarithm and divide by it.
void set_integration_temperature(double t) {
    INTEGRATION_T = t;
    INTEGRATION_LNT = std::log(t);
    INTEGRATION_T2 = t * t;
}

void BUILD_CP_ROW(int32_t g, int32_t r) {
    CP_WORK(r, 1) = -GIBBS_COEFFS(g, 3);
    CP_WORK(r, 2) = -2.0 * GIBBS_COEFFS(g, 4);
    CP_WORK(r, 3) = -6.0 * GIBBS_COEFFS(g, 5);
    CP_WORK(r, 4) = -2.0 * GIBBS_COEFFS(g, 6);
    const int n = extra_terms(g);
    // Runs over all six columns, so unused ones are zeroed and keep nothing of an earlier range.
    for (int k = 1; k <= 6; ++k) {
        double p = 0.0;
        const double q = k <= n ? GIBBS_COEFFS(g, 6 + k) : 0.0;
        if (q != 0.0) {
            const double e = EXTRA_EXPONENT(g, k);
            // For q = 2, e = 3, p = -2 * 3 * 2 = -12; q lnT gives Cp = q/T, hence p = q.
            p = is_log_exponent(e) ? q : -q * e * (e - 1.0);
        }
        CP_WORK(r, 4 + k) = p;
    }
}

double CP_ENTHALPY_INTEGRAL(int32_t g, int32_t r) {
    const double t = INTEGRATION_T;
    double h = CP_WORK(r, 1) * t + (CP_WORK(r, 2) / 2.0 + CP_WORK(r, 3) * t / 3.0) * INTEGRATION_T2 -
               CP_WORK(r, 4) / t;
    const int n = extra_terms(g);
    for (int k = 1; k <= n; ++k) {
        const double p = CP_WORK(r, 4 + k);
        if (p == 0.0) continue;
        const double e = EXTRA_EXPONENT(g, k);
        // H = G - T dG/dT turns q lnT into q (lnT - 1).
        if (is_log_exponent(e))
            h += p * (INTEGRATION_LNT - 1.0);
        else
            h += p * std::exp(e * INTEGRATION_LNT) / e;
    }
    return h;
}

double CP_ENTROPY_INTEGRAL(int32_t g, int32_t r) {
    const double t = INTEGRATION_T;
    double s = CP_WORK(r, 1) * INTEGRATION_LNT + CP_WORK(r, 2) * t +
               (CP_WORK(r, 3) * INTEGRATION_T2 - CP_WORK(r, 4) / INTEGRATION_T2) / 2.0;
    const int n = extra_terms(g);
    for (int k = 1; k <= n; ++k) {
        const double p = CP_WORK(r, 4 + k);
        // This also covers e = 1, where BUILD_CP_ROW gives p = 0 and the division by e - 1 would
        // fail.
        if (p == 0.0) continue;
        const double e = EXTRA_EXPONENT(g, k);
        if (is_log_exponent(e))
            s -= p / t;
        else
            s += p * std::exp((e - 1.0) * INTEGRATION_LNT) / (e - 1.0);
    }
    return s;
}

}  // namespace thermocore
