// Heat-capacity form of one Gibbs-energy range and its two antiderivatives,
// extra power terms included.
//
// A range g holds G = A + B T + C T lnT + D T^2 + E T^3 + F/T in
// GIBBS_COEFFS(g, 1..6) and extra terms q_k T^e_k in GIBBS_COEFFS(g, 6+k)
// with e_k = EXTRA_EXPONENT(g, k); an exponent of 0 or 99 stands for q_k lnT.
// Its heat capacity Cp = a + b T + c T^2 + d/T^2 + sum p_k T^(e_k - 1) is
// kept in row r of CP_WORK: a, b, c, d in columns 1..4, p_k in column 4+k.
#pragma once

#include <cstdint>

namespace thermocore {

// Sets the temperature (K) at which the two integrals below are taken.
void set_integration_temperature(double t);

// Row r of CP_WORK := the heat capacity -T d2G/dT2 of range g.
void BUILD_CP_ROW(int32_t g, int32_t r);

// Integral of Cp dT of row r (with the exponents of range g) at the
// integration temperature; the constant is that of H = G - T dG/dT minus A.
double CP_ENTHALPY_INTEGRAL(int32_t g, int32_t r);

// Integral of Cp/T dT of row r (with the exponents of range g) at the
// integration temperature; S = -dG/dT = -B + a + this value.
double CP_ENTROPY_INTEGRAL(int32_t g, int32_t r);

}  // namespace thermocore
