// Re-expression of a solution phase's results in the reported formula units
// of its model: fractions, amounts, logarithmic activities, partial and
// integral properties. Runs once per phase after each equilibrium.
#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "calculation/deferred_derivatives.hpp"
#include "calculation/evaluation.hpp"
#include "frame/elimination.hpp"
#include "minimiser/numerics.hpp"
#include "models/models.hpp"
#include "properties/standard_state.hpp"

namespace thermocore {

namespace {

// Marks a constituent without an activity. It is compared exactly, so the literal must stay
// identical to the value stored in SPECIES_DRIVING_FORCE, and scaling must skip it.
constexpr double NO_ACTIVITY = -172.693881974553;

bool code_is(int32_t p, std::string_view code) { return MODEL_CODE(p).view() == code; }

// Bounds within the phase's block: first..basic are the basic constituents, basic+1..last the
// other listed ones, last+1..end the species generated behind them. All bounds are inclusive, so a
// part may be empty.
struct Range {
    int32_t first, basic, last, end;
};

// Integral properties per mole of phase from the fractions (no amount).
void phase_properties_from_fractions(int32_t p, const Range& r) {
    for (int32_t c = 1; c <= 5; ++c) {
        double sum = 0.0;
        for (int32_t i = r.first; i <= r.last; ++i) sum += MOLE_FRACTION(i) * SPECIES_PROPERTY(i, c);
        PHASE_PROPERTY(p, c) = sum;
    }
}

// Total properties unchanged, expressed per mole of the reported unit.
void rescale_phase_properties(int32_t p) {
    // Amount times property stays constant: 2 mol at 10 each, now counted as 4 mol, gives f = 0.5
    // and 5 each. PHASE_AMOUNT must already be the new, nonzero value.
    const double f = SAVED_PHASE_AMOUNT(p) / PHASE_AMOUNT(p);
    // Values left for later take the factor when they are completed.
    bool pending = false;
    for (int32_t c = 1; c <= 5; ++c) {
        if (IS_PENDING_VALUE(PHASE_PROPERTY(p, c))) pending = true;
        else PHASE_PROPERTY(p, c) *= f;
    }
    if (pending) NOTE_PENDING_SCALE(p, f);
}

// With no amount the ratio of old to new amount is undefined, so the properties are summed from
// the fractions, which must be final by then.
void finish(int32_t p, const Range& r) {
    if (PHASE_AMOUNT(p) == 0.0) phase_properties_from_fractions(p, r);
    else rescale_phase_properties(p);
}

// False when a property of constituent i waits (it keeps its mark).
bool divide_results(int32_t i, double s) {
    if (SPECIES_DRIVING_FORCE(i) != NO_ACTIVITY) SPECIES_DRIVING_FORCE(i) /= s;
    bool all = true;
    for (int32_t c = 1; c <= 5; ++c) {
        if (IS_PENDING_VALUE(SPECIES_PROPERTY(i, c))) all = false;
        else SPECIES_PROPERTY(i, c) /= s;
    }
    return all;
}

// Divides the basic constituents' properties by s and multiplies their amounts by s, so that each
// product is kept.
void site_scaled(int32_t p, const Range& r) {
    const double s = SITE_SUM_INVERSE(p);
    bool all = true;
    for (int32_t i = r.first; i <= r.basic; ++i) all &= divide_results(i, s);
    // Values left for later are divided when they are completed.
    if (!all) NOTE_PENDING_SITE_DIVISOR(p, s);
    // The logarithm of the activity is divided by s: activity 0.1 with s = 0.5 becomes 0.01. A
    // zero activity has no logarithm and stays.
    if (1.0 / s != 1.0 && PHASE_ACTIVITY(p) > 0.0) PHASE_ACTIVITY(p) = std::exp(std::log(PHASE_ACTIVITY(p)) / s);
    auto& x = MOLE_FRACTION;
    auto& w = SPECIES_FRACTION_WORK;
    // If every species is basic, a common factor would cancel in the normalisation, so it is
    // skipped. Otherwise basic 0.8 and other 0.2 with s = 0.5 give 0.4 and 0.2, then 0.667 and
    // 0.333.
    if (r.basic < r.end) {
        double u = 0.0;
        for (int32_t i = r.first; i <= r.end; ++i) {
            w(i) = i <= r.basic ? x(i) * s : x(i);
            u += w(i);
        }
        if (u > 0.0)
            for (int32_t i = r.first; i <= r.end; ++i) x(i) = w(i) / u;
    }
    if (PHASE_AMOUNT(p) == 0.0) return finish(p, r);
    for (int32_t i = r.first; i <= r.basic; ++i) SPECIES_AMOUNT(i) *= s;
    double n = 0.0;
    for (int32_t i = r.first; i <= r.end; ++i) n += SPECIES_AMOUNT(i);
    PHASE_AMOUNT(p) = n;
    finish(p, r);
}

// Sublattice constituent fed by constituent i on sublattice s.
int32_t sublattice_species(int32_t p, int32_t i, int32_t s) {
    return PHASE_OFFSET(p) + SUBLATTICE_END(p, s - 1) + SUBLATTICE_MEMBER(i, s);
}

void sublattice_reported(int32_t p, const Range& r) {
    auto& x = MOLE_FRACTION;
    auto& w = SPECIES_FRACTION_WORK;
    const int32_t nsub = std::clamp<int32_t>(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);
    const int32_t ne = std::clamp<int32_t>(NUM_ELEMENTS, 0, MAX_COMPONENTS);
    for (int32_t i = r.first; i <= r.last; ++i) w(i) = 0.0;
    for (int32_t s = 1; s <= nsub; ++s)
        for (int32_t i = r.first; i <= r.end; ++i) w(sublattice_species(p, i, s)) += x(i) * SUBLATTICE_SITES(p, s);
    // Partial properties of the reported species from element values that
    // reproduce those of the end members. The projections use
    // ELEMENT_POTENTIAL; the driving forces below need the equilibrium's.
    std::array<double, 141> potentials{};
    for (int32_t e = 1; e <= 140; ++e) potentials[static_cast<std::size_t>(e)] = ELEMENT_POTENTIAL(e);
    const int32_t rows = r.last - PHASE_OFFSET(p);
    if (rows >= 1 && ne >= 1) {
        for (int32_t c = 1; c <= 5; ++c) {
            for (int32_t i = r.first; i <= r.last; ++i) {
                const int32_t j = i - PHASE_OFFSET(p);
                // Column 0 holds the property to be reproduced, columns 1..ne the end member's
                // composition. The matrix is refilled for each property, and property c is copied
                // completely before line by line results replace it below.
                WORK_MATRIX(j, 0) = SPECIES_PROPERTY(i, c);
                for (int32_t e = 1; e <= ne; ++e) WORK_MATRIX(j, e) = MODEL_STOICHIOMETRY(i, e);
            }
            ELIMINATE_FULL_PIVOT(1, rows, ne);
            for (int32_t i = r.first; i <= r.last; ++i) {
                double v = 0.0;
                for (int32_t e = 1; e <= ne; ++e) v += STOICHIOMETRY(i, e) * ELEMENT_POTENTIAL(e);
                SPECIES_PROPERTY(i, c) = v;
            }
        }
    }
    // Must precede the driving forces, because the elimination left its own solution in this
    // array.
    for (int32_t e = 1; e <= 140; ++e) ELEMENT_POTENTIAL(e) = potentials[static_cast<std::size_t>(e)];
    // SORT_INDEX serves as scratch for the new status: the highest status among the end members
    // that contain the species. SPECIES_CALC_STATUS is still being read for the same indices, so
    // it is overwritten only after this collection is complete.
    for (int32_t i = r.first; i <= r.last; ++i) SORT_INDEX(i) = 1;
    for (int32_t s = 1; s <= nsub; ++s)
        for (int32_t i = r.first; i <= r.end; ++i) {
            const int32_t k = sublattice_species(p, i, s);
            SORT_INDEX(k) = std::max(SORT_INDEX(k), SPECIES_CALC_STATUS(i));
        }
    for (int32_t i = r.first; i <= r.last; ++i) {
        SPECIES_CALC_STATUS(i) = SORT_INDEX(i);
        if (SORT_INDEX(i) < 2) {
            SPECIES_DRIVING_FORCE(i) = NO_ACTIVITY;
            x(i) = 0.0;
            continue;
        }
        for (int32_t e = 1; e <= ne; ++e) MINIMISER_STOICHIOMETRY(i, e) = STOICHIOMETRY(i, e);
        EVALUATE_STANDARD_PROPERTIES(0, i, i);
        SPECIES_DRIVING_FORCE(i) = COMPUTE_DRIVING_FORCE(1, i);
        x(i) = w(i);
    }
    for (int32_t i = r.last + 1; i <= r.end; ++i) x(i) = 0.0;
    if (PHASE_AMOUNT(p) == 0.0) return finish(p, r);
    for (int32_t i = r.first; i <= r.end; ++i) SPECIES_AMOUNT(i) = i <= r.last ? x(i) * PHASE_AMOUNT(p) : 0.0;
    finish(p, r);
}

void ionic_sublattice(int32_t p, const Range& r) {
    auto& x = MOLE_FRACTION;
    auto& w = SPECIES_FRACTION_WORK;
    const double f = IONIC_STOICHIOMETRY_SCALE(p);
    double v = 1.0;
    for (int32_t i = r.first; i <= r.basic; ++i) {
        if (SUBLATTICE_MEMBER(i, 2) == SUBI_SPECIAL_MEMBER(p) && x(i) != 0.0) {
            w(i) = f * x(i);
            SPECIES_AMOUNT(i) *= f;
            v += f * x(i) - x(i);
            divide_results(i, f);
        } else {
            w(i) = x(i);
        }
    }
    for (int32_t i = r.basic + 1; i <= r.last; ++i) w(i) = x(i);
    for (int32_t i = r.first; i <= r.end; ++i) x(i) = w(i) / v;
    if (PHASE_AMOUNT(p) == 0.0) return finish(p, r);
    PHASE_AMOUNT(p) *= v;
    finish(p, r);
}

// The basic constituents come in counted per unit of charge, so their properties are multiplied by
// the charge here, while fractions and amounts are converted below.
void pair_or_site(int32_t p, const Range& r) {
    auto& x = MOLE_FRACTION;
    auto& w = SPECIES_FRACTION_WORK;
    for (int32_t i = r.first; i <= r.basic; ++i) {
        if (SPECIES_DRIVING_FORCE(i) != NO_ACTIVITY) SPECIES_DRIVING_FORCE(i) *= CONSTITUENT_CHARGE(i);
        for (int32_t c = 1; c <= 5; ++c) SPECIES_PROPERTY(i, c) *= CONSTITUENT_CHARGE(i);
    }
    const bool charge_fractions = (PHASE_FLAGS(p, 5) & 1) != 0;
    // Must run before x is converted, since it needs the flagged species as the equilibrium left
    // them. Flagged values 0.1 and 0.3 give pair fractions 0.25 and 0.75; a zero sum gives zeros.
    if (!charge_fractions) {
        double t = 0.0;
        for (int32_t i = r.first; i <= r.end; ++i)
            if (SPECIES_MODEL_FLAGS(i) & 1) t += x(i);
        if (t > 0.0) t = 1.0 / t;
        for (int32_t i = r.first; i <= r.end; ++i) PAIR_FRACTION(i) = (SPECIES_MODEL_FLAGS(i) & 1) ? t * x(i) : 0.0;
    }
    if (PHASE_FLAGS(p, 3) & 1) {
        double sigma = 0.0;
        if (PHASE_AMOUNT(p) != 0.0) {
            // Leaves in x the basic fractions that, times sigma, give the basic amounts; the other
            // listed amounts are then added to sigma for the new total.
            CONVERT_SITE_TO_SPECIES_FRACTIONS(p, MOLE_FRACTION.based(), SPECIES_AMOUNT.based(), sigma);
            double n = sigma;
            for (int32_t i = r.basic + 1; i <= r.last; ++i) n += SPECIES_AMOUNT(i);
            PHASE_AMOUNT(p) = n;
            for (int32_t i = r.first; i <= r.basic; ++i) SPECIES_AMOUNT(i) = x(i) * sigma;
            // Without further listed constituents n equals sigma and x already holds the final
            // fractions.
            if (r.basic < r.last && n != 0.0)
                for (int32_t i = r.first; i <= r.last; ++i) x(i) = SPECIES_AMOUNT(i) / n;
            for (int32_t i = r.last + 1; i <= r.end; ++i) x(i) = SPECIES_AMOUNT(i) = 0.0;
            if (n == 0.0) return phase_properties_from_fractions(p, r);
            return rescale_phase_properties(p);
        }
        // Same conversion without an amount: the mole fractions are the source and the work array
        // receives the result, which sigma scales before normalisation.
        CONVERT_SITE_TO_SPECIES_FRACTIONS(p, SPECIES_FRACTION_WORK.based(), MOLE_FRACTION.based(), sigma);
        for (int32_t i = r.first; i <= r.basic; ++i) x(i) = w(i) * sigma;
        double sum = 0.0;
        for (int32_t i = r.first; i <= r.last; ++i) sum += x(i);
        if (sum != 0.0)
            for (int32_t i = r.first; i <= r.last; ++i) x(i) /= sum;
        for (int32_t i = r.last + 1; i <= r.end; ++i) x(i) = 0.0;
        if (sigma > 0.0 && PHASE_ACTIVITY(p) > 0.0)
            PHASE_ACTIVITY(p) = std::exp(std::log(PHASE_ACTIVITY(p)) / sigma);
        return phase_properties_from_fractions(p, r);
    }
    if (charge_fractions) {
        // Fractions 0.6 with charge 2 and 0.4 with charge 1 become 0.3 and 0.4, so n is 0.7 and
        // the final fractions are 0.429 and 0.571.
        for (int32_t i = r.first; i <= r.last; ++i) w(i) = i <= r.basic ? x(i) / CONSTITUENT_CHARGE(i) : x(i);
    } else {
        // The conversion works on a copy, leaving x intact until the normalisation.
        for (int32_t i = r.first; i <= r.last; ++i) w(i) = x(i);
        CONVERT_PAIRS_TO_FRACTIONS(0, p, SPECIES_FRACTION_WORK.based());
    }
    double n = 0.0;
    for (int32_t i = r.first; i <= r.last; ++i) n += w(i);
    for (int32_t i = r.first; i <= r.end; ++i) x(i) = i <= r.last && n != 0.0 ? w(i) / n : 0.0;
    if (PHASE_AMOUNT(p) == 0.0) return finish(p, r);
    // Uses the old phase amount with the unnormalised w, so it must precede the scaling by n: 10
    // mol with w of 0.3 and 0.4 gives 3 and 4, in total 7.
    for (int32_t i = r.first; i <= r.end; ++i) SPECIES_AMOUNT(i) = i <= r.last ? w(i) * PHASE_AMOUNT(p) : 0.0;
    PHASE_AMOUNT(p) *= n;
    finish(p, r);
}

}  // namespace

void EVALUATE_SOLUTION_RESULTS(int32_t p) {
    // Saved before any branch changes the amount, since rescale_phase_properties needs the old
    // value. The results are converted in place, so a second run on the same results would convert
    // them again.
    SAVED_PHASE_AMOUNT(p) = PHASE_AMOUNT(p);
    const Range r{PHASE_FIRST(p), PHASE_LAST_BASIC(p), PHASE_LAST(p), PHASE_END(p)};
    // The site-scaled flag takes precedence over the model code. Codes are compared with their
    // blanks, and a phase that matches no branch keeps its results unchanged.
    if (PHASE_FLAGS(p, 1) == PHASE_SITE_SCALED) site_scaled(p, r);
    else if (code_is(p, " SUBS ")) sublattice_reported(p, r);
    else if (code_is(p, " SUBI ")) ionic_sublattice(p, r);
    else if ((PHASE_FLAGS(p, 3) & 1) != 0 || MODEL_CODE(p).view().substr(0, 3) == " QU") pair_or_site(p, r);
}

}  // namespace thermocore
