// Gibbs-energy records of the phase constituents: ranges read as Gibbs-energy
// coefficients or as heat-capacity polynomials, or assembled from named
// functions of the function block.
#include <algorithm>
#include <cmath>

#include "datafile/datafile.hpp"
#include "datafile/reader_internal.hpp"
#include "datafile/record_reader.hpp"
#include "engine_state.hpp"
#include "datafile/gibbs_data.hpp"

namespace thermocore {

namespace {

// High-water marks of the rows filled since the last reset. They only grow until
// reader_reset_high_water sets them back to 0.
int32_t g_ranges_high = 0;
int32_t g_fsum_rows_high = 0;
int32_t g_fsum_refs_high = 0;
bool g_normalise_rows = false;

// The extra terms of range f: their count (0 to 6) into EXTRA_TERM_COUNT(f),
// then that many pairs of a coefficient, kept in coeff(j), and an exponent.
template <class Coeff>
bool read_extra_terms(int32_t unit, int32_t f, Coeff coeff) {
    // The terms are a read of their own, starting on a new line or record. A skipped count leaves
    // m at 0 and so means no terms.
    DataFileRead rd(unit);
    int32_t m = 0;
    rd >> m;
    // The count is checked before it is stored or used as an index, since a range has only six
    // places for extra terms.
    if (!rd.ok() || !count_in_range(m, 0, 6)) return false;
    EXTRA_TERM_COUNT(f) = m;
    for (int j = 1; j <= m; ++j) rd >> coeff(j) >> EXTRA_EXPONENT(f, j);
    return rd.ok();
}

// Works on the rows from CP_RANGE_FIRST(s) to RANGES_USED, so RANGES_USED must already name the
// last range of s.
bool read_gibbs_form(int32_t s, int32_t unit) {
    const int32_t first = CP_RANGE_FIRST(s);
    const bool extra = GIBBS_DATA_TYPE(s) >= 4;
    const int32_t nc = GIBBS_TERM_COUNT;
    for (int32_t f = first; f <= RANGES_USED; ++f) {
        {
            // The inner block ends this read before the extra terms begin theirs. Otherwise the
            // second read would clear the items gathered for the binary copy of the first.
            DataFileRead rd(unit);
            rd >> RANGE_TMAX(f);
            for (int32_t c = 1; c <= nc; ++c) rd >> GIBBS_COEFFS(f, c);
            if (!rd.ok()) return false;
        }
        if (g_normalise_rows) normalise_gibbs_row(f, nc, GIBBS_TERM_LIST.based());
        if (!extra) continue;
        if (!read_extra_terms(unit, f, [f](int j) -> double& { return GIBBS_COEFFS(f, 6 + j); })) return false;
        const int32_t m = EXTRA_TERM_COUNT(f);
        // Extra terms with exponent 0 or 1 are folded into coefficients 1 and 2, the constant and
        // the linear one. A pair 500 and 0 adds 500 to coefficient 1 and leaves 0 with exponent 1.
        // The count stays m, so emptied terms keep their places.
        for (int j = 1; j <= m; ++j) {
            double& c = GIBBS_COEFFS(f, 6 + j);
            double& e = EXTRA_EXPONENT(f, j);
            if (c == 0.0) {
                e = 1.0;
            } else if (e == 0.0) {
                GIBBS_COEFFS(f, 1) += c;
                c = 0.0;
                e = 1.0;
            } else if (e == 1.0) {
                GIBBS_COEFFS(f, 2) += c;
                c = 0.0;
            }
        }
    }
    return true;
}

bool read_heat_capacity_form(int32_t s, int32_t unit) {
    const int32_t first = CP_RANGE_FIRST(s);
    const int32_t n = CP_RANGE_COUNT(s);
    const bool extra = GIBBS_DATA_TYPE(s) >= 10;
    {
        DataFileRead rd(unit);
        rd >> H298 >> S298;
        if (!rd.ok()) return false;
    }
    for (int32_t k = 1; k <= n; ++k) {
        // k numbers the ranges within the species and indexes the work rows; f is the row in the
        // tables shared by all species.
        const int32_t f = first + k - 1;
        // Ten columns: four polynomial coefficients and up to six extra ones. The work rows are
        // reused, so values of an earlier species must go.
        for (int c = 1; c <= 10; ++c) CP_WORK(k, c) = 0.0;
        TRANSITION_ENTHALPY(k) = 0.0;
        {
            DataFileRead rd(unit);
            rd >> RANGE_TMAX(f) >> CP_WORK(k, 1) >> CP_WORK(k, 2) >> CP_WORK(k, 3) >> CP_WORK(k, 4);
            // A transition enthalpy stands between two ranges, so the last range has none. The
            // break closes the 40 bytes of the first five reals as one record, and the enthalpy
            // becomes a record of 8 bytes.
            if (k < n && DATAFILE_KIND == 0) {
                binary_copy_break();  // a record of its own in the binary variant
                rd >> TRANSITION_ENTHALPY(k);
            }
            if (!rd.ok()) return false;
        }
        if (k < n && DATAFILE_KIND != 0) {
            DataFileRead rd(unit);
            rd >> TRANSITION_ENTHALPY(k);
            if (!rd.ok()) return false;
        }
        if (!extra) continue;
        if (!read_extra_terms(unit, f, [k](int j) -> double& { return CP_WORK(k, 4 + j); })) return false;
        const int32_t m = EXTRA_TERM_COUNT(f);
        for (int j = 1; j <= m; ++j) {
            // A term with exponent 0 is a constant and joins the first coefficient. Every exponent
            // then rises by one, as integrating T^e over temperature gives T^(e+1): -3 becomes -2.
            if (EXTRA_EXPONENT(f, j) == 0.0) {
                CP_WORK(k, 1) += CP_WORK(k, 4 + j);
                CP_WORK(k, 4 + j) = 0.0;
            }
            EXTRA_EXPONENT(f, j) += 1.0;
        }
    }
    // Called after the loop, when the work rows and shifted exponents of all ranges of s are in
    // place.
    CONVERT_CP_TO_GIBBS(s, 1);
    return true;
}

}  // namespace

// Capped at the table size, so the mark stays a valid row even when a caller passes a range beyond
// the table.
void reader_note_ranges(int32_t last_range) { g_ranges_high = std::max(g_ranges_high, std::min(last_range, MAX_RANGES)); }
void reader_note_function_sum(int32_t last_row, int32_t reference) {
    g_fsum_rows_high = std::max(g_fsum_rows_high, std::min(last_row, MAX_RANGES));
    g_fsum_refs_high = std::max(g_fsum_refs_high, std::min(reference, MAX_FUNCTIONS));
}
int32_t reader_ranges_high_water() { return g_ranges_high; }
int32_t reader_function_sum_rows_high_water() { return g_fsum_rows_high; }
int32_t reader_function_sum_refs_high_water() { return g_fsum_refs_high; }
void reader_reset_high_water() { g_ranges_high = g_fsum_rows_high = g_fsum_refs_high = 0; }
void reader_set_row_normalisation(bool on) { g_normalise_rows = on; }
bool reader_row_normalisation() { return g_normalise_rows; }

bool HAS_FUNCTION_DATA(int32_t s) { return FUNCTIONS_LOADED && G_FUNCTION_COUNT(s) > 0; }

// Rows are cleared before reading because the forms fill only the columns they use. There is no
// return value: a failed read shows as RANGES_USED set to 0.
void READ_SPECIES_GIBBS_DATA(int32_t s, int32_t UNIT) {
    const int32_t first = CP_RANGE_FIRST(s);
    reader_note_ranges(RANGES_USED);
    for (int32_t f = first; f <= RANGES_USED; ++f) {
        for (int c = 1; c <= 12; ++c) GIBBS_COEFFS(f, c) = 0.0;
        for (int j = 1; j <= 6; ++j) EXTRA_EXPONENT(f, j) = 1.0;
        EXTRA_TERM_COUNT(f) = 0;
    }
    // Types up to 6 hold Gibbs coefficients, with extra terms from 4 on; higher types hold heat
    // capacities, with extra terms from 10 on.
    const bool ok = GIBBS_DATA_TYPE(s) <= 6 ? read_gibbs_form(s, UNIT) : read_heat_capacity_form(s, UNIT);
    if (!ok) RANGES_USED = 0;
}

// Copies the rows of each named function, merges their temperature limits into one ascending list,
// then adds the weighted coefficients range by range. False means that a table would overflow;
// rows written before that stay as they are.
bool set_up_species_ranges_checked(int32_t s) {
    const int32_t n = G_FUNCTION_COUNT(s);
    double maxT = 0.0;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t K = G_FUNCTION_INDEX(s, i);
        // o counts the rows of the functions passed over. With 2 and 3 ranges in the first two
        // functions, the third starts after o = 5, at row 6.
        int32_t o = 0, j = 1;
        bool found = false;
        for (j = 1; j <= FUNCTION_COUNT; ++j) {
            if (FUNCTION_NAMES(j).view() == FUNCTION_SUM_NAMES(K).view()) {
                found = true;
                break;
            }
            o += FUNCTION_RANGE_COUNT(j);
        }
        if (!found) j = FUNCTION_COUNT;
        FUNCTION_RANGE_TOTAL = o;
        G_FUNCTION_NUMBER(s, i) = j;
        if (!found) continue;
        int32_t f = o;
        for (int32_t r = FUNCTION_SUM_FIRST_RANGE(K); r <= FUNCTION_SUM_LAST_RANGE(K); ++r) {
            // f is checked before it indexes the function tables.
            if (++f > MAX_FUNCTIONS) return false;
            FUNCTION_SUM_TMAX(r) = FUNCTION_TMAX(f);
            for (int c = 1; c <= 6; ++c) {
                FUNCTION_SUM_COEFFS(r, c) = FUNCTION_COEFFS(f, c);
                FUNCTION_SUM_EXTRA_COEFFS(r, c) = FUNCTION_COEFFS(f, 6 + c);
                FUNCTION_SUM_EXPONENTS(r, c) = FUNCTION_EXPONENTS(f, c);
            }
            maxT = std::max(maxT, FUNCTION_TMAX(f));
        }
        FUNCTION_RANGE_TOTAL = f;
    }

    // Breakpoints: the upper temperatures of every row, each once.
    int32_t m = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t K = G_FUNCTION_INDEX(s, i);
        // Each function's last row is stretched to the highest limit of all. If one ends at 3000
        // and another at 6000, the first also counts up to 6000. This must precede the collecting
        // of breakpoints, or 3000 would remain one.
        if (FUNCTION_SUM_LAST_RANGE(K) >= FUNCTION_SUM_FIRST_RANGE(K)) FUNCTION_SUM_TMAX(FUNCTION_SUM_LAST_RANGE(K)) = maxT;
    }
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t K = G_FUNCTION_INDEX(s, i);
        for (int32_t r = FUNCTION_SUM_FIRST_RANGE(K); r <= FUNCTION_SUM_LAST_RANGE(K); ++r) {
            const double t = FUNCTION_SUM_TMAX(r);
            bool present = false;
            // Limits closer than 1e-7 count as one. Functions with limits 1000, 6000 and 700, 6000
            // give three ranges, ending at 700, 1000 and 6000.
            for (int32_t q = 1; q <= m && !present; ++q) present = std::abs(TEMPERATURE_BREAKS(q) - t) < 1e-7;
            if (present) continue;
            // More breakpoints than a species has ranges: refused.
            if (m == MAX_SPECIES_RANGES) return false;
            TEMPERATURE_BREAKS(++m) = t;
        }
    }
    // Limits were collected function by function, but the walk with q below needs them ascending.
    std::sort(TEMPERATURE_BREAKS.ptr(1), TEMPERATURE_BREAKS.ptr(1) + m);
    CP_RANGE_COUNT(s) = m;
    const int32_t first = CP_RANGE_FIRST(s);
    if (static_cast<int64_t>(first) + m - 1 > MAX_RANGES) return true;  // the caller's range check fails
    reader_note_ranges(first + m - 1);
    for (int32_t q = 1; q <= m; ++q) {
        const int32_t f = first + q - 1;
        for (int c = 1; c <= 12; ++c) GIBBS_COEFFS(f, c) = 0.0;
        for (int c = 1; c <= 6; ++c) EXTRA_EXPONENT(f, c) = 0.0;
        EXTRA_TERM_COUNT(f) = 0;
    }
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t K = G_FUNCTION_INDEX(s, i);
        const double w = G_FUNCTION_FACTOR(s, i);
        // q is not reset between rows. With breaks 700, 1000 and 6000, a function with limits 1000
        // and 6000 adds its first row to ranges 1 and 2 and its second to range 3.
        int32_t q = 1;
        for (int32_t r = FUNCTION_SUM_FIRST_RANGE(K); r <= FUNCTION_SUM_LAST_RANGE(K); ++r) {
            // The same tolerance as in the merging, because the breakpoint kept may lie slightly
            // above this row's own limit.
            while (q <= m && TEMPERATURE_BREAKS(q) <= FUNCTION_SUM_TMAX(r) + 1e-7) {
                const int32_t f = first + q - 1;
                for (int c = 1; c <= 6; ++c)
                    if (FUNCTION_SUM_COEFFS(r, c) != 0.0) GIBBS_COEFFS(f, c) += w * FUNCTION_SUM_COEFFS(r, c);
                for (int t = 1; t <= 6; ++t) {
                    const double v = FUNCTION_SUM_EXTRA_COEFFS(r, t);
                    if (v == 0.0) continue;
                    const double e = FUNCTION_SUM_EXPONENTS(r, t);
                    int32_t at = 0;
                    // Terms with exactly the same exponent share a place, so two functions that
                    // both have a T^-9 term use up one of the six.
                    for (int32_t u = 1; u <= EXTRA_TERM_COUNT(f) && at == 0; ++u)
                        if (EXTRA_EXPONENT(f, u) == e) at = u;
                    if (at == 0) {
                        // No room for a seventh extra term: refused.
                        if (EXTRA_TERM_COUNT(f) == 6) return false;
                        at = ++EXTRA_TERM_COUNT(f);
                        EXTRA_EXPONENT(f, at) = e;
                    }
                    GIBBS_COEFFS(f, 6 + at) += w * v;
                }
                RANGE_TMAX(f) = TEMPERATURE_BREAKS(q);
                ++q;
            }
        }
    }
    if (V_FUNCTION_COUNT(s) != 0 && s <= MAX_CONSTITUENTS) {
        // The loop below adds up, so the sums start from zero; otherwise setting up the same
        // species twice would count its volumes twice.
        for (int c = 1; c <= 10; ++c) VOLUME_DATA(s, c) = 0.0;
        MOLAR_VOLUME(s) = 0.0;
        for (int32_t i = 1; i <= V_FUNCTION_COUNT(s); ++i) {
            const int32_t K = V_FUNCTION_INDEX(s, i);
            MOLAR_VOLUME(s) += V_FUNCTION_FACTOR(s, i) * VOLUME_FUNCTION_DATA(K, 1);
            if (VOLUME_TERM_COUNT(s) == 3)
                for (int c = 1; c <= 10; ++c) VOLUME_DATA(s, c) += VOLUME_FUNCTION_DATA(K, c + 1);
        }
    }
    return true;
}

void SET_UP_SPECIES_RANGES(int32_t s) { (void)set_up_species_ranges_checked(s); }

}  // namespace thermocore
