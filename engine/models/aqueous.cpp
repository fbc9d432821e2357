// Activity coefficients of aqueous solutes on the molality scale: Davies,
// specific ion interaction and the Pitzer family, with the solvent activity
// from the matching osmotic term.
#include "models/aqueous.hpp"

#include <cmath>

namespace thermocore {

namespace {

// Chebyshev coefficients a_0..a_20 of the mixing integral, for x <= 1 and x > 1.
constexpr double chebyshev_low[21] = {
    1.925154014814667,  -0.060076477753119, -0.029779077456514, -0.007299499690937,
    0.000388260636404,  0.000636874599598,  0.000036583601823,  -0.000045036975204,
    -0.000004537895710, 0.000002937706971,  0.000000396566462,  -0.000000202099617,
    -0.000000025267769, 0.000000013522610,  0.000000001229405,  -0.000000000821969,
    -0.000000000050847, 0.000000000046333,  0.000000000001943,  -0.000000000002563,
    -0.000000000010991};
// Evaluated in the argument z = (40 x^-0.1 - 22)/9, which falls from 2 at x = 1 towards -22/9 for
// large x; the low table has its own mapping, so a table and its z formula belong together.
constexpr double chebyshev_high[21] = {
    0.628023320520852,  0.462762985338493,  0.150044637187895,  -0.028796057604906,
    -0.036552745910311, -0.001668087945272, 0.006519840398744,  0.001130378079086,
    -0.000887171310131, -0.000242107641309, 0.000087294451594,  0.000034682122751,
    -0.000004583768938, -0.000003548684306, -0.000000250453880, 0.000000216991779,
    0.000000080779570,  0.000000004558555,  -0.000000006944757, -0.000000002849257,
    0.000000000237816};

// exp(-y) below this argument's limit; above it the exponential term is 0.
constexpr double exp_limit = 172.693881974553;

enum class AqueousModel { none, davies, specific_ion, pitzer };

// Compares four characters of the code from position 2 on; the character before them takes no part
// in the match.
bool code_is(const FChar<6>& code, const char* four) {
    for (int k = 0; k < 4; ++k)
        if (code.at(2 + k) != four[k]) return false;
    return true;
}

}  // namespace

// Sums the series by backward recurrence and its derivative alongside, then applies the chain rule
// through dz/dx. x must be above 0, since pow(x, -0.8) is infinite at 0; the caller guarantees
// this by passing only products of like-signed charges at non-zero ionic strength.
void pitzer_mixing_integral(double x, double& j, double& dj) {
    const double* a;
    double z, dzdx;
    if (x <= 1.0) {
        a = chebyshev_low;
        // Maps 0..1 onto -2..2: x = 1 gives z = 2, the same z as the other branch gives at x = 1.
        z = 4.0 * std::pow(x, 0.2) - 2.0;
        dzdx = 0.8 * std::pow(x, -0.8);
    } else {
        a = chebyshev_high;
        z = (40.0 * std::pow(x, -0.1) - 22.0) / 9.0;
        dzdx = -(4.0 / 9.0) * std::pow(x, -1.1);
    }
    // b_k = z b_(k+1) - b_(k+2) + a_k and its derivative with respect to z.
    double b[23] = {};
    double d[23] = {};
    for (int k = 20; k >= 0; --k) {
        b[k] = z * b[k + 1] - b[k + 2] + a[k];
        d[k] = z * d[k + 1] - d[k + 2] + b[k + 1];
    }
    // Taking half of b[0] - b[2] counts a_0 by half. Near x = 0 the low series sums to about 1,
    // which the -1 cancels, so j goes to 0.
    j = x / 4.0 - 1.0 + (b[0] - b[2]) / 2.0;
    dj = 0.25 + dzdx * (d[0] - d[2]) / 2.0;
}

// Collects solute contributions in three places: direct composition derivatives go straight to
// CHEMICAL_POTENTIAL, everything acting through the ionic strength goes to d_coeff, and phi_x
// gathers the matching osmotic part. The last two are applied after the switch. Solute potentials
// are added to, so they must hold their starting values on entry, and a second call would add the
// terms again.
void COMPUTE_AQUEOUS_EXCESS(int32_t phase) {
    const int32_t p = phase;
    const int32_t w = PHASE_FIRST(p);
    const int32_t last = PHASE_LAST_BASIC(p);
    // Excess terms store constituent numbers local to the phase; the offset turns them into global
    // positions.
    const int32_t offset = PHASE_OFFSET(p);
    const FChar<6>& code = MODEL_CODE(p);
    const double per_kg = SOLVENT_MOLES_PER_KG(p);

    // Molalities.
    const double xw = MOLE_FRACTION(w);
    // Molality is per_kg x(i)/x(w): with per_kg = 55.5, x(w) = 0.5 and x(i) = 0.01, f is 111 and m
    // is 1.11. Without solvent the factor falls back to per_kg to avoid dividing by zero.
    const double f = xw > 0.0 ? per_kg / xw : per_kg;
    MOLALITY_FACTOR(p) = f;
    double total = 0.0;
    double s2 = 0.0;
    for (int32_t i = w + 1; i <= last; ++i) {
        const double m = f * MOLE_FRACTION(i);
        EXCESS_FRACTION(i) = m;
        total += m;
        s2 += CHARGE_SQUARE(i) * m;
    }
    // s2 is kept beside its half because the z^2 coefficient is built from it; a 1 molal 1-1 salt
    // has s2 = 2 and ionic strength 1.
    const double ionic = s2 / 2.0;
    TOTAL_MOLALITY(p) = total;
    IONIC_STRENGTH(p) = ionic;

    // Leaves before any potential or the osmotic coefficient is written.
    if (code.at(2) == 'U' && code.at(3) == 'S') return;

    // Codes not listed here fall through to specific ion interaction, so a new code needs its own
    // entry if it should behave otherwise.
    AqueousModel model;
    if (code_is(code, "IDWZ") || code_is(code, "HTSZ"))
        model = AqueousModel::none;
    else if (code_is(code, "HTDZ") || code_is(code, "IDDZ"))
        model = AqueousModel::davies;
    else if (code_is(code, "PICZ") || code_is(code, "PIMZ") || code_is(code, "PIWZ") ||
             code_is(code, "HTWZ"))
        model = AqueousModel::pitzer;
    else
        model = AqueousModel::specific_ion;
    // HTWZ runs the Pitzer branch but fails this test, so it gets the electrostatic terms without
    // the parameter terms.
    const bool parameter_terms_pitzer = code.at(2) == 'P' && code.at(3) == 'I';
    const bool term_alpha = code_is(code, "PIMZ") || code_is(code, "PICZ");

    const double a_phi = DEBYE_HUCKEL_SLOPE;
    const double s = std::sqrt(ionic);
    double d_coeff = 0.0;  // coefficient of z^2 in ln(gamma)
    double phi_x = 0.0;    // excess part of the sum of m*phi

    const auto molality = [&](int32_t position) { return EXCESS_FRACTION(offset + position); };

    switch (model) {
        case AqueousModel::none:
            break;
        case AqueousModel::davies: {
            if (ionic == 0.0) break;
            const double a_gamma = 3.0 * a_phi;
            // 0.15 s2 equals 0.3 times the ionic strength. At ionic strength 0.25, s = 0.5 and the
            // bracket is 0.075 - 0.333 = -0.258.
            d_coeff = a_gamma * (0.15 * s2 - s / (1.0 + s));
            // Gibbs-Duhem integral of d_coeff, from d(phi_x) = s2 d(d_coeff); it is 0 at s = 0.
            // Changing one expression without the other breaks the consistency of solvent and
            // solutes.
            phi_x = a_gamma * (4.0 * std::log(1.0 + s) + 2.0 / (1.0 + s) - 2.0 * (1.0 + s) +
                               0.15 * s2 * ionic);
            break;
        }
        case AqueousModel::specific_ion: {
            if (ionic > 0.0) {
                const double a_gamma = 3.0 * a_phi;
                const double d = 1.0 + 1.5 * s;
                d_coeff = -a_gamma * s / d;
                // The same integral for the denominator d; 3.375 is 1.5 cubed, and the bracket
                // vanishes at d = 1.
                phi_x = 2.0 * a_gamma * (2.0 * std::log(d) + 1.0 / d - d) / 3.375;
            }
            // Interaction coefficients of pairs with both members present.
            for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); ++t) {
                const int32_t i = offset + EXCESS_TERM_INDICES(t, 1);
                const int32_t j = offset + EXCESS_TERM_INDICES(t, 2);
                const double mi = EXCESS_FRACTION(i);
                const double mj = EXCESS_FRACTION(j);
                if (!(mi > 0.0 && mj > 0.0)) continue;
                const double eps = EXCESS_TERM_VALUE(t);
                // The pair energy is eps mi mj. Being quadratic in the molalities, it enters phi_x
                // once: eps = 0.1 with both molalities 2 adds 0.2 to each potential and 0.4 to
                // phi_x.
                CHEMICAL_POTENTIAL(i) += eps * mj;
                CHEMICAL_POTENTIAL(j) += eps * mi;
                phi_x += eps * mi * mj;
            }
            break;
        }
        case AqueousModel::pitzer: {
            if (s2 > 0.0) {
                phi_x = -s2 * a_phi * s / (1.0 + 1.2 * s);
            }
            // Excess Gibbs energy of the long-range term; it is needed only to form the
            // ionic-strength derivative below.
            double g_x = s2 > 0.0 ? -2.0 * s2 * a_phi * std::log(1.0 + 1.2 * s) / 1.2 : 0.0;

            // Higher-order electrostatic terms of like-signed ion pairs.
            if (!code_is(code, "PIWZ") && PHASE_NPCON(p) > 2 && s2 > 0.0) {
                const double kappa = 6.0 * a_phi * s;
                for (int32_t i = w + 1; i < last; ++i) {
                    const double mi = EXCESS_FRACTION(i);
                    const double zi = CONSTITUENT_CHARGE(i);
                    if (!(mi > 0.0) || zi == 0.0) continue;
                    for (int32_t j = i + 1; j <= last; ++j) {
                        const double mj = EXCESS_FRACTION(j);
                        const double zj = CONSTITUENT_CHARGE(j);
                        if (!(mj > 0.0) || !(zi * zj > 0.0)) continue;
                        // Ions of equal charge give three equal arguments, and the factors -4, 2
                        // and 2 in e then cancel. Charges 1 and 2 give kappa times 2, 1 and 4, and
                        // a real contribution.
                        const double x_ij = kappa * zi * zj;
                        const double x_ii = kappa * zi * zi;
                        const double x_jj = kappa * zj * zj;
                        double j_ij, dj_ij, j_ii, dj_ii, j_jj, dj_jj;
                        pitzer_mixing_integral(x_ij, j_ij, dj_ij);
                        pitzer_mixing_integral(x_ii, j_ii, dj_ii);
                        pitzer_mixing_integral(x_jj, j_jj, dj_jj);
                        const double u = zi * zj * mi * mj / (4.0 * s2);
                        const double e = -4.0 * u * j_ij + 2.0 * u * j_ii + 2.0 * u * j_jj;
                        g_x += e;
                        phi_x += 2.0 * u * x_ij * dj_ij - u * x_ii * dj_ii - u * x_jj * dj_jj;
                        // e is the negative of the pair's energy, so subtracting e/mi adds the
                        // derivative at fixed ionic strength. The dependence on ionic strength
                        // goes through g_x and phi_x.
                        CHEMICAL_POTENTIAL(i) -= e / mi;
                        CHEMICAL_POTENTIAL(j) -= e / mj;
                    }
                }
            }
            // Ionic strength times the derivative of the energy by it. It must be formed before
            // the parameter terms, which add to phi_x parts that do not belong here; those
            // depending on ionic strength add their own share to d_acc.
            double d_acc = g_x + phi_x;

            if (parameter_terms_pitzer) {
                double z_sum = 0.0;
                for (int32_t k = w + 1; k <= last; ++k)
                    z_sum += EXCESS_FRACTION(k) * CHARGE_MAGNITUDE(k);
                for (int32_t t = EXCESS_FIRST(p); t <= EXCESS_LAST(p); ++t) {
                    const int32_t i = offset + EXCESS_TERM_INDICES(t, 1);
                    const int32_t j = offset + EXCESS_TERM_INDICES(t, 2);
                    const double mi = EXCESS_FRACTION(i);
                    const double mj = EXCESS_FRACTION(j);
                    if (!(mi > 0.0 && mj > 0.0)) continue;
                    const double pv = EXCESS_TERM_VALUE(t);
                    // The last two digits of the code tell how index 3 is read: for 3 it is a
                    // third constituent, otherwise a selector of the parameter's kind.
                    if (EXCESS_TERM_CODE(t) % 100 == 3) {
                        const int32_t k = offset + EXCESS_TERM_INDICES(t, 3);
                        const double mk = molality(EXCESS_TERM_INDICES(t, 3));
                        if (!(mk > 0.0)) continue;
                        CHEMICAL_POTENTIAL(i) += pv * mj * mk;
                        CHEMICAL_POTENTIAL(j) += pv * mi * mk;
                        CHEMICAL_POTENTIAL(k) += pv * mi * mj;
                        // A cubic energy enters phi_x with the factor 2, its degree less one.
                        phi_x += 2.0 * pv * mi * mj * mk;
                        continue;
                    }
                    const int32_t sub = EXCESS_TERM_INDICES(t, 3);
                    if (sub == 0) {
                        CHEMICAL_POTENTIAL(i) += 2.0 * pv * mj;
                        CHEMICAL_POTENTIAL(j) += 2.0 * pv * mi;
                        phi_x += 2.0 * pv * mi * mj;
                    } else if (sub == 1 || sub == 2) {
                        double alpha;
                        // With PITZER_ALPHA, a pair holding a singly charged ion uses entry 1 or 3
                        // for sub 1 or 2, other pairs entry 2 or 4.
                        if (term_alpha)
                            alpha = EXCESS_TERM_EXTRA(t);
                        else if (CHARGE_MAGNITUDE(i) == 1.0 || CHARGE_MAGNITUDE(j) == 1.0)
                            alpha = PITZER_ALPHA(2 * sub - 1);
                        else
                            alpha = PITZER_ALPHA(2 * sub);
                        const double y = alpha * s;
                        const double e = y > exp_limit ? 0.0 : 2.0 * std::exp(-y);
                        double g = 2.0 - y * e - e;
                        // At y = 0 the numerator is 0 and the test avoids 0/0. For y = 2, e is
                        // 0.271, the numerator 1.188 and g becomes 0.594.
                        if (g != 0.0) g = 2.0 * g / (y * y);
                        // e - g is the ionic-strength derivative of g times the ionic strength, so
                        // it reaches all ions through d_coeff.
                        d_acc += (e - g) * pv * mi * mj;
                        phi_x += pv * mi * mj * e;
                        CHEMICAL_POTENTIAL(i) += pv * mj * g;
                        CHEMICAL_POTENTIAL(j) += pv * mi * g;
                    } else {
                        // The third-virial term belongs to a cation and an
                        // anion; for any other pair it has no meaning.
                        const double zz = CONSTITUENT_CHARGE(i) * CONSTITUENT_CHARGE(j);
                        // Also keeps the square root below real and its reciprocal finite.
                        if (!(zz < 0.0)) continue;
                        const double c = 1.0 / std::sqrt(-zz);
                        phi_x += pv * mi * mj * z_sum * c;
                        CHEMICAL_POTENTIAL(i) += pv * mj * z_sum * c / 2.0;
                        CHEMICAL_POTENTIAL(j) += pv * mi * z_sum * c / 2.0;
                        // z_sum contains all solutes, so ions outside the pair receive a share
                        // too, in proportion to their charge magnitude.
                        const double each = pv * mi * mj * c / 2.0;
                        for (int32_t k = w + 1; k <= last; ++k)
                            CHEMICAL_POTENTIAL(k) += CHARGE_MAGNITUDE(k) * each;
                    }
                }
            }
            // Division by s2 turns the accumulated derivative into the factor of z^2, as an ion
            // adds z^2/2 per unit molality to the ionic strength.
            d_coeff = s2 > 0.0 ? d_acc / s2 : 0.0;
            break;
        }
    }

    // Solutes: molality scale and the Debye-Hueckel coefficient.
    const double ln_f = std::log(f);
    // ln_f together with an ideal term ln x(i) makes ln m(i). Absent solutes are left as they
    // were.
    for (int32_t i = w + 1; i <= last; ++i)
        if (MOLE_FRACTION(i) > 0.0) CHEMICAL_POTENTIAL(i) += ln_f + d_coeff * CHARGE_SQUARE(i);

    // Solvent: ln a(w) = -(sum of m*phi) / SOLVENT_MOLES_PER_KG once the ideal
    // term ln x(w) is added.
    const double phi_total = phi_x + total;
    if (xw > 0.0) CHEMICAL_POTENTIAL(w) = -(phi_total / per_kg + std::log(xw));
    // Without solutes the quotient would be 0/0, so the sum itself is stored.
    OSMOTIC_COEFFICIENT(p) = total > 0.0 ? phi_total / total : phi_total;
}

}  // namespace thermocore
