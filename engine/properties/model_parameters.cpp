// Temperature- and pressure-dependent parameters of one solution phase:
// excess row values, the model conversions of STANDARD_G (charge divisions,
// site scaling, pair and quadruplet values, compound-energy sums), the
// second-virial terms of an IDSR gas, averaging values and the Debye-Hueckel
// slope. All values are over RT.
//
// Divisors read from the data-file (charges, coordination numbers, ratios,
// site numbers) are refused as zero by the reader; should a zero reach this
// code anyway, the division is skipped (the value is taken as it is) so that
// no infinity or NaN enters the tables.
#include <algorithm>
#include <cmath>

#include "engine_state.hpp"
#include "properties/standard_state.hpp"
#include "properties/water_eos.hpp"

namespace thermocore {

namespace {

// a/b, or a when b is zero.
inline double divided(double a, double b) { return b != 0.0 ? a / b : a; }

bool begins(const FChar<6>& code, const char* prefix) { return code.begins_with(prefix); }

// Rows of term r: at least one, whatever the table says.
inline int32_t term_rows(int32_t r) { return std::max<int32_t>(EXCESS_TERM_ROWS(r), 1); }

// Step 3: the value of every row of the phase from its coefficients and the
// temperature functions of the excess term list.
void evaluate_row_values(int32_t p) {
    const int32_t count = std::clamp<int32_t>(EXCESS_COEFF_COUNT, 0, MAX_TERM_LIST);
    double f[MAX_TERM_LIST + 1];
    for (int32_t j = 1; j <= count; ++j) {
        const int32_t m = EXCESS_COEFF_LIST(j);
        f[j] = (m >= 0 && m <= 8) ? GIBBS_T_FUNCTIONS(5 + m) : 0.0;
    }
    const double dp = CURRENT_PRESSURE - 1.0;
    const int32_t last = std::min<int32_t>(EXCESS_LAST(p), MAX_EXCESS_TERMS);
    for (int32_t r = EXCESS_FIRST(p); r >= 1 && r <= last;) {
        const int32_t n = term_rows(r);
        const bool pressure_part = EXCESS_TERM_CODE(r) > 100;
        for (int32_t q = r; q < r + n && q <= MAX_EXCESS_TERMS; ++q) {
            double v = 0.0;
            for (int32_t j = 1; j <= count; ++j) v += EXCESS_COEFFS(q, j) * f[j];
            if (pressure_part) {
                double w = 0.0;
                for (int32_t j = 1; j <= count; ++j) w += EXCESS_COEFFS_2(q, j) * f[j];
                v += dp * w;
            }
            EXCESS_TERM_VALUE(q) = v;
        }
        r += n;
    }
}

// Multiplies the values of every row of the terms of phase p by s.
void scale_row_values(int32_t p, double s) {
    const int32_t last = std::min<int32_t>(EXCESS_LAST(p), MAX_EXCESS_TERMS);
    for (int32_t q = std::max<int32_t>(EXCESS_FIRST(p), 1); q <= last; ++q) EXCESS_TERM_VALUE(q) *= s;
}

// Step 5: quadruplet phases (SUBG, SUBQ).
void quadruplet_parameters(int32_t p) {
    const double T = CURRENT_TEMPERATURE;
    const double P = CURRENT_PRESSURE;
    const double rrt = GIBBS_T_FUNCTIONS(2);
    const double lnT = GIBBS_T_FUNCTIONS(4);
    const int32_t first = PHASE_FIRST(p);
    const int32_t basic_last = PHASE_LAST_BASIC(p);
    const int32_t plast = PHASE_LAST(p);
    const int32_t pend = PHASE_END(p);
    const int32_t pair_last = PAIR_SPECIES_LAST(p);

    auto G = [](int32_t i) -> double& { return STANDARD_G(i); };
    auto W = [](int32_t i) -> double& { return QUAD_REFERENCE_G(i); };
    auto L = [](int32_t i) -> int32_t& { return QUAD_TERM_LINK(i); };
    auto V = [](int32_t q) -> double& { return EXCESS_TERM_VALUE(q); };
    auto N = [](int32_t i, int32_t c) { return QUAD_TERM_INDEX(i, c); };
    auto M = [](int32_t i, int32_t c) { return QUADRUPLET_MEMBER_SPECIES(i, c); };

    for (int32_t i = plast + 1; i <= pend; ++i) L(i) = 0;

    // 5.2: pressure and power parts of every row, and the rows attached to
    // their pair or quadruplet species.
    const int32_t last = std::min<int32_t>(EXCESS_LAST(p), MAX_EXCESS_TERMS);
    for (int32_t q = std::max<int32_t>(EXCESS_FIRST(p), 1); q <= last; ++q) {
        double v = V(q) + (P - 1.0) * (EXCESS_COEFFS_2(q, 1) * rrt + EXCESS_COEFFS_2(q, 2) * T * rrt +
                                       EXCESS_COEFFS_2(q, 3) * T * lnT * rrt);
        for (int m = 4; m <= 6; ++m) {
            const double dm = EXCESS_COEFFS_2(q, m);
            if (dm == 0.0) continue;
            const double em = EXCESS_T_POWERS(q, m);
            v += em == 99.0 ? dm * lnT * rrt : dm * std::exp(em * lnT) * rrt;
        }
        V(q) = v;
        const int32_t s = EXCESS_TERM_SUBLATTICE(q, 1);
        bool attach = EXCESS_TERM_LETTER(q) != 'B' && s > plast && s <= pend && EXCESS_TERM_TRAILER_1(q) == 0;
        for (int c = 5; c <= 8 && attach; ++c)
            if (EXCESS_TERM_INDICES(q, c) > 0) attach = false;
        if (!attach) continue;
        if (L(s) == 0) {
            L(s) = q;
        } else {
            V(L(s)) += v;
            V(q) = 0.0;
        }
    }

    // 5.3, 5.4: basic constituents.
    for (int32_t i = first; i <= basic_last; ++i) {
        G(i) = divided(G(i), CONSTITUENT_CHARGE(i));
        W(i) = G(i);
    }
    if (QUAD_NONZERO_COUNT(p) > 0) {
        for (int32_t i = first; i <= basic_last; ++i) {
            const double u = QUAD_CONSTITUENT_VALUES(i, 1) * rrt + QUAD_CONSTITUENT_VALUES(i, 2) * T * rrt +
                             QUAD_CONSTITUENT_VALUES(i, 3) * T * lnT * rrt;
            QUAD_EXTRA_TERM(i) = divided(4.0 * u, CONSTITUENT_RATIO(i));
        }
    }

    // 5.5: pair species, the mean of their two members scaled by the
    // coordination numbers.
    for (int32_t i = plast + 1; i <= pair_last; ++i) {
        const int32_t m1 = M(i, 1), m3 = M(i, 3);
        if (N(i, 1) == N(i, 2)) {
            if (N(m1, 3) == N(i, 3))
                W(i) = (divided(W(m3) * QUAD_COORD_Y(m3), QUAD_COORD_Y(i)) +
                        divided(W(m1) * QUAD_COORD_X(m1), QUAD_COORD_X(i))) / 2.0;
            else
                W(i) = (divided(W(m3) * QUAD_COORD_Y(m3), QUAD_COORD_X(i)) +
                        divided(W(m1) * QUAD_COORD_X(m1), QUAD_COORD_Y(i))) / 2.0;
        } else {
            if (N(m1, 1) == N(i, 1))
                W(i) = (divided(W(m3) * QUAD_COORD_B(m3), QUAD_COORD_B(i)) +
                        divided(W(m1) * QUAD_COORD_A(m1), QUAD_COORD_A(i))) / 2.0;
            else
                W(i) = (divided(W(m3) * QUAD_COORD_B(m3), QUAD_COORD_A(i)) +
                        divided(W(m1) * QUAD_COORD_A(m1), QUAD_COORD_B(i))) / 2.0;
        }
    }

    // 5.6: quadruplet species, charge-weighted means of their four members.
    if (pair_last < pend) {
        for (int32_t q = pair_last + 1; q <= pend; ++q) {
            double tsum = 0.0, wsum = 0.0;
            for (int c = 1; c <= 4; ++c) {
                const int32_t k = M(q, c);
                const double zxy = N(k, 3) == N(q, 3) ? QUAD_COORD_X(q) : QUAD_COORD_Y(q);
                const double w = divided(CHARGE_SQUARE(QUAD_MEMBER_X(k)), zxy);
                const double t = N(k, 1) == N(q, 1) ? divided(W(k) * QUAD_COORD_A(k) * w, QUAD_COORD_A(q))
                                                    : divided(W(k) * QUAD_COORD_B(k) * w, QUAD_COORD_B(q));
                tsum += t;
                wsum += w;
            }
            W(q) = divided(tsum, wsum);
        }
    }

    // 5.7 - 5.9: the attached row values.
    for (int32_t i = plast + 1; i <= pair_last; ++i) G(i) = L(i) > 0 ? W(i) + V(L(i)) / 2.0 : W(i);
    for (int32_t q = pair_last + 1; q <= pend; ++q) {
        double D = 0.0;
        for (int c = 5; c <= 8; ++c) {
            const int32_t k = M(q, c);
            if (k < 1 || L(k) == 0) continue;
            double ratio;
            if (N(k, 1) == N(k, 2))
                ratio = N(k, 1) == N(q, 1) ? divided(QUAD_COORD_A(k), QUAD_COORD_A(q))
                                           : divided(QUAD_COORD_B(k), QUAD_COORD_B(q));
            else
                ratio = N(k, 3) == N(q, 3) ? divided(QUAD_COORD_X(k), QUAD_COORD_X(q))
                                           : divided(QUAD_COORD_Y(k), QUAD_COORD_Y(q));
            D += V(L(k)) * ratio;
        }
        G(q) = W(q) + D / 4.0;
    }
    for (int32_t q = pair_last + 1; q <= pend; ++q)
        if (L(q) != 0) G(q) += V(L(q));
}

// Step 7: compound-energy phases. Only a SUBS phase builds the Gibbs
// energies of its end members as site-weighted sums of those of the species
// that stand for their members on each sublattice, just as its model
// stoichiometry is the site-weighted sum of theirs. The other phases of this
// kind (RKMP, SUBI, SUBP, SUBL/SUBO/SUBE/SUBX with a sixth character) list
// their end members with their own data per formula unit and keep the plain
// stoichiometry: their Gibbs energies stay as they are. A sum there would add
// up unrelated end members.
void compound_energy_parameters(int32_t p) {
    if (!(MODEL_CODE(p) == " SUBS ")) return;
    const int32_t first = PHASE_FIRST(p);
    const int32_t nsub = std::clamp<int32_t>(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);
    const int32_t last = std::min<int32_t>(EXCESS_LAST(p), MAX_EXCESS_TERMS);
    for (int32_t r = EXCESS_FIRST(p); r >= 1 && r <= last;) {
        const int32_t n = term_rows(r);
        if (EXCESS_TERM_SUBLATTICE(r, 1) < 0) {
            const int32_t sa = EXCESS_TERM_SUBLATTICE(r, 2), sb = EXCESS_TERM_SUBLATTICE(r, 3);
            if (sa >= 1 && sa <= MAX_SUBLATTICES && sb >= 1 && sb <= MAX_SUBLATTICES) {
                const double a = SUBLATTICE_SITES(p, sa), b = SUBLATTICE_SITES(p, sb);
                const double f = divided(a * b, a + b);
                for (int32_t q = r; q < r + n && q <= MAX_EXCESS_TERMS; ++q) EXCESS_TERM_VALUE(q) *= f;
            }
        }
        r += n;
    }
    for (int32_t i = first; i <= PHASE_LAST(p); ++i) CHEMICAL_POTENTIAL(i) = STANDARD_G(i);
    for (int32_t i = first; i <= PHASE_END(p); ++i) STANDARD_G(i) = 0.0;
    for (int32_t s = 1; s <= nsub; ++s) {
        const double a = SUBLATTICE_SITES(p, s);
        const int32_t base = PHASE_OFFSET(p) + SUBLATTICE_END(p, s - 1);
        for (int32_t i = first; i <= PHASE_END(p); ++i)
            STANDARD_G(i) += a * CHEMICAL_POTENTIAL(base + SUBLATTICE_MEMBER(i, s));
    }
}

}  // namespace

bool model_parameters_transform_g(int32_t p, int32_t mode) {
    const FChar<6>& code = MODEL_CODE(p);
    if (begins(code, " ID")) return false;
    if (PHASE_FLAGS(p, 1) == PHASE_SITE_SCALED) return true;
    if (PHASE_FLAGS(p, 1) != 0) return code == " SUBS ";
    if (PHASE_FLAGS(p, 3) & 1) return true;
    if (PHASE_FLAGS(p, 5) & 1) return true;
    if (code == " QUAS ") return mode == 3;
    return code == " BDEF ";
}

void EVALUATE_MODEL_PARAMETERS(int32_t p, int32_t mode) {
    const FChar<6>& code = MODEL_CODE(p);
    const double T = CURRENT_TEMPERATURE;
    const double P = CURRENT_PRESSURE;

    if (begins(code, " ID")) {
        if (code == " IDSR ") {
            for (int32_t k = 1; k <= PHASE_END(1); ++k) {
                const double c1 = EXCESS_COEFFS(k, 1), c2 = EXCESS_COEFFS(k, 2), c3 = EXCESS_COEFFS(k, 3);
                const double c4 = EXCESS_COEFFS(k, 4), c5 = EXCESS_COEFFS(k, 5), c6 = EXCESS_COEFFS(k, 6);
                const double hp = P / 2.0;
                CONSTITUENT_VALUE_WORK(k) = P * (((c4 * hp + c1) / T + c5 * hp + c2) / T + c6 * hp + c3);
            }
        }
    } else {
        evaluate_row_values(p);
        const int32_t first = PHASE_FIRST(p);
        const int32_t basic_last = PHASE_LAST_BASIC(p);
        const int32_t flag1 = PHASE_FLAGS(p, 1);
        if (flag1 == 0) {
            if (PHASE_FLAGS(p, 3) & 1) {
                quadruplet_parameters(p);
            } else if (PHASE_FLAGS(p, 5) & 1) {
                for (int32_t i = first; i <= basic_last; ++i)
                    STANDARD_G(i) = divided(STANDARD_G(i), CONSTITUENT_CHARGE(i));
            } else if (code == " QUAS ") {
                if (mode == 3) {
                    for (int32_t i = first; i <= basic_last; ++i)
                        STANDARD_G(i) = divided(STANDARD_G(i), CONSTITUENT_CHARGE(i));
                    if (PHASE_NPCON(p) > 1) {
                        int32_t pair = PHASE_LAST(p);
                        for (int32_t a = first; a < basic_last; ++a)
                            for (int32_t b = a + 1; b <= basic_last; ++b)
                                STANDARD_G(++pair) = (STANDARD_G(a) + STANDARD_G(b)) / 2.0;
                    }
                }
            } else if (code == " BDEF ") {
                STANDARD_G(first) = STANDARD_G(first + 1) = STANDARD_G(first + 2);
            }
        } else {
            PHASE_SITE_SCALE(p) = 1.0;
            if (flag1 == 1) {
                const double s = SITE_SUM_INVERSE(p);
                for (int32_t i = first; i <= basic_last; ++i) STANDARD_G(i) *= s;
                if (code == " SUBX ") {
                    const int32_t last = std::min<int32_t>(EXCESS_LAST(p), MAX_EXCESS_TERMS);
                    for (int32_t q = std::max<int32_t>(EXCESS_FIRST(p), 1); q <= last; ++q) {
                        const int32_t i1 = EXCESS_TERM_INDICES(q, 1);
                        const int32_t i2 = EXCESS_TERM_INDICES(q, 2) - SUBLATTICE_END(p, 1);
                        const int32_t i3 = EXCESS_TERM_INDICES(q, 3) - SUBLATTICE_END(p, 2);
                        for (int32_t i = first; i <= basic_last; ++i)
                            if (SUBLATTICE_MEMBER(i, 1) == i1 && SUBLATTICE_MEMBER(i, 2) == i2 &&
                                SUBLATTICE_MEMBER(i, 3) == i3)
                                STANDARD_G(i) += divided(EXCESS_TERM_VALUE(q), s);
                    }
                } else {
                    scale_row_values(p, s);
                }
            } else {
                compound_energy_parameters(p);
            }
        }

        if (AVERAGING_FLAG(p) & 1) {
            const double rrt = 1.0 / CURRENT_RT;
            for (int32_t i = first; i <= basic_last; ++i) NAME_LINE_VALUE_RT(i) = NAME_LINE_VALUE_2(i) * rrt;
        }
    }

    if (code.at(5) == 'Z' && !(code == " IDWZ ") && !(code == " HTSZ "))
        DEBYE_HUCKEL_SLOPE = COMPUTE_DEBYE_HUCKEL_SLOPE(P, T);
}

}  // namespace thermocore
