// The head of a thermochemical data-file (title, function block, system
// sizes, element names and masses, term lists) and the set-up of the index,
// name and per-phase tables after the phase records.
#include <algorithm>
#include <cstring>

#include "datafile/datafile.hpp"
#include "datafile/reader_internal.hpp"
#include "datafile/record_reader.hpp"
#include "engine_state.hpp"
#include "exported_guard.hpp"
#include "frame/model_stoichiometry.hpp"
#include "helpers.hpp"
#include "datafile/gibbs_data.hpp"
#include "units.hpp"

namespace thermocore {

namespace {

// Extents of the tables that earlier loads wrote, so that a load can clear
// exactly what an earlier system left behind.
struct Extents {
    // Every field is a maximum over all loads so far: note_extents raises these values and nothing
    // lowers them. Clearing more rows than the last system used costs a little time, while a value
    // that is too small would leave old rows behind.
    int32_t species = 0, phases = 0, ranges = 0, function_ranges = 0, functions = 0;
    int32_t fsum_rows = 0, fsum_refs = 0, excess = 0, magnetic = 0, ternary = 0;
};
Extents g_extent;

// Takes a 64-bit value so that callers can add 1 to a counter near the int32_t limit before the
// clamp. A negative value becomes 0, which the clear helpers treat as nothing to do.
int32_t clampi(int64_t v, int32_t hi) { return static_cast<int32_t>(std::clamp<int64_t>(v, 0, hi)); }

// Clears the first n rows of a two-index table. Storage runs by column, so the n leading elements
// of one column are contiguous and each column takes one memset; a single memset over the whole
// table would reach rows that must stay.
template <class A>
void clear_rows(A& a, int32_t n) {
    // A negative n would turn into a huge size once multiplied by sizeof, so it has to leave
    // before the memset.
    if (n <= 0) return;
    for (int k = A::lo2; k <= A::hi2; ++k) std::memset(static_cast<void*>(a.ptr(A::lo1, k)), 0, sizeof(*a.data()) * std::min(n, A::rows));
}
// The one-index counterpart of clear_rows: n counts from the first element and is cut to the table
// size, so a count taken from a larger table does no harm here.
template <class A>
void clear_head(A& a, int32_t n) {
    if (n <= 0) return;
    std::memset(static_cast<void*>(a.data()), 0, sizeof(*a.data()) * std::min(n, A::size));
}
// Needs the member s to be a real array, because sizeof must give the whole storage. It ignores
// the recorded extents and so suits tables small enough to clear completely.
template <class A>
void clear_all(A& a) { std::memset(static_cast<void*>(a.s), 0, sizeof(a.s)); }

// Takes in the extents of the system in the tables now (the last load,
// whether it succeeded or not).
void note_extents() {
    Extents& x = g_extent;
    // A load refused for its size sets NUM_SPECIES but not LAST_COMPONENT_INDEX, so the larger of
    // the two is taken. After a complete load LAST_COMPONENT_INDEX is the larger, since the
    // components follow the species.
    x.species = std::max(x.species, clampi(std::max(LAST_COMPONENT_INDEX, NUM_SPECIES), NSP));
    x.phases = std::max(x.phases, clampi(LAST_PHASE_INDEX, MAX_PHASES));
    x.ranges = std::max(x.ranges, clampi(reader_ranges_high_water(), MAX_RANGES));
    x.function_ranges = std::max(x.function_ranges, clampi(FUNCTION_RANGE_TOTAL, MAX_FUNCTIONS));
    x.functions = std::max(x.functions, clampi(FUNCTION_COUNT, MAX_FUNCTIONS));
    x.fsum_rows = std::max(x.fsum_rows, clampi(reader_function_sum_rows_high_water(), MAX_RANGES));
    x.fsum_refs = std::max(x.fsum_refs, clampi(reader_function_sum_refs_high_water(), MAX_FUNCTIONS));
    // A list that fails partway has written rows that no EXCESS_LAST or MAG_LAST may cover yet.
    // fail_list keeps the row it had reached in FAILED_INTERACTION_RECORD, so the maxima start
    // from the failure records and then take in the phases.
    int32_t ex = FAILED_INTERACTION_RECORD, mg = FAILED_MAGNETIC_RECORD, te = TERNARY_TOTAL;
    // The phase count is stored before it is range-checked, so after a refused file it can hold a
    // value outside the per-phase tables and must be clamped before the loop.
    const int32_t ns = clampi(NUM_SOLUTION_PHASES, MAX_SOLUTION_PHASES);
    for (int32_t p = 1; p <= ns; ++p) {
        ex = std::max(ex, EXCESS_LAST(p));
        mg = std::max(mg, MAG_LAST(p));
        te = std::max(te, TERNARY_LAST(p));
    }
    // The readers of the generic lists write their rows before they fail.
    x.excess = std::max(x.excess, clampi(static_cast<int64_t>(ex) + 1, MAX_EXCESS_TERMS));
    x.magnetic = std::max(x.magnetic, clampi(static_cast<int64_t>(mg) + 1, MAX_MAGNETIC_TERMS));
    x.ternary = std::max(x.ternary, clampi(static_cast<int64_t>(te) + 1, MAX_TERNARY));
}

// Clears what earlier loads left in the system description, so that nothing
// of an earlier system survives into this one (tables the new file fills
// only in part, such as model data of some phases, and rows beyond its size).
void clear_previous_system() {
    // Has to come first: the rest of this function zeroes the counters and the per-phase limits
    // that note_extents reads.
    note_extents();
    const Extents& x = g_extent;
    const int32_t hs = x.species;
    // Some tables have a row for each species entry, components included, while others have only
    // MAX_CONSTITUENTS rows. hs goes with the first kind and hc with the second.
    const int32_t hc = std::min(hs, MAX_CONSTITUENTS);

    // Per species.
    clear_head(SPECIES_NAMES, hs);
    clear_head(SPECIES_NAME_LENGTH, hs);
    clear_head(SPECIES_DISPLAY_TEXT, hs);
    clear_head(SPECIES_DISPLAY_LENGTH, hs);
    clear_rows(STOICHIOMETRY, hs);
    clear_rows(MODEL_STOICHIOMETRY, hs);
    clear_head(MOLAR_MASS, hs);
    clear_head(CONSTITUENT_STATUS, hs);
    clear_head(CONSTITUENT_CHARGE, hs);
    clear_head(SPECIES_PHASE, hs);
    clear_head(SPECIES_PURE_PHASE, hs);
    clear_head(SPECIES_MODEL_FLAGS, hs);
    clear_head(SPECIES_CODE, hs);
    clear_head(SPECIES_TYPE_CODE, hs);
    clear_head(GIBBS_DATA_TYPE, hs);
    clear_head(CHARGE_MAGNITUDE, hs);
    clear_head(CHARGE_SQUARE, hs);
    clear_head(NAME_LINE_VALUE_1, hs);
    clear_head(NAME_LINE_VALUE_2, hs);
    clear_head(MOLAR_VOLUME, hs);
    clear_head(SITE_COEFF_1, hs);
    clear_head(SITE_COEFF_2, hs);
    clear_head(CONSTITUENT_RATIO, hs);
    clear_head(ACTIVITY_TERM_A, hs);
    clear_head(ACTIVITY_TERM_B, hs);
    clear_head(ACTIVITY_TERM_SPECIES, hc);
    clear_head(CP_RANGE_FIRST, hs);
    clear_head(CP_RANGE_COUNT, hs);
    clear_head(G_FUNCTION_COUNT, hs);
    clear_head(V_FUNCTION_COUNT, hs);
    clear_rows(G_FUNCTION_INDEX, hs);
    clear_rows(G_FUNCTION_FACTOR, hs);
    clear_rows(G_FUNCTION_NUMBER, hs);
    clear_rows(V_FUNCTION_INDEX, hs);
    clear_rows(V_FUNCTION_FACTOR, hs);
    clear_head(MAGNETIC_FLAG, hs);
    clear_head(VOLUME_TERM_COUNT, hs);
    clear_head(INVERSE_ATOM_COUNT, hs);
    clear_head(QUAD_MEMBER_A, hs);
    clear_head(QUAD_MEMBER_B, hs);
    clear_head(QUAD_MEMBER_X, hs);
    clear_head(QUAD_MEMBER_Y, hs);
    clear_head(QUAD_COORD_A, hs);
    clear_head(QUAD_COORD_B, hs);
    clear_head(QUAD_COORD_X, hs);
    clear_head(QUAD_COORD_Y, hs);
    clear_head(QUAD_NEIGHBOUR_COUNT, hs);
    clear_head(QSOL_PARENT, hs);
    clear_head(QSOL_ATTACHED_COUNT, hs);
    clear_head(AMOUNT_UNIT_MASS, hs);
    clear_rows(CONSTITUENT_DATA, hc);
    clear_rows(AQUEOUS_EOS_DATA, hc);
    clear_rows(VOLUME_DATA, hc);
    clear_rows(MAGNETIC_STRUCTURE, hc);
    clear_rows(QUAD_CONSTITUENT_VALUES, hc);
    clear_rows(QUADRUPLET_CONSTITUENTS, hc);
    clear_rows(QUADRUPLET_COORDINATION, hc);
    clear_rows(SUBLATTICE_NAMES, hc);
    clear_rows(SUBLATTICE_INDEX, hc);
    clear_rows(SUBLATTICE_NAME_LENGTH, hc);
    clear_rows(SUBLATTICE_MEMBER, hc);
    clear_rows(MEMBER_SITE, hc);
    clear_rows(QUAD_TERM_INDEX, hc);
    clear_rows(QUADRUPLET_MEMBER_SPECIES, hc);
    clear_head(PAIR_NAMES, hc);
    clear_rows(REFERENCE_PROPERTIES_298, hc);
    // A square table with both indices running over constituents, so only its leading hc by hc
    // block is cleared, one column at a time.
    for (int32_t k = 1; k <= hc; ++k) std::memset(QUAD_NEIGHBOURS.ptr(1, k), 0, sizeof(int32_t) * hc);
    for (int32_t r = 1; r <= x.excess; ++r) std::memset(EXTRAPOLATION_CLASS.ptr(1, r), 0, static_cast<std::size_t>(hc));

    // Per phase (small tables: all of them).
    clear_all(PHASE_NAMES);
    clear_all(PHASE_NAME_LENGTH);
    clear_all(MODEL_CODE);
    clear_all(PHASE_NPCON);
    clear_all(PHASE_CONSTITUENT_COUNT);
    clear_all(PHASE_FIRST);
    clear_all(PHASE_END);
    clear_all(PHASE_LAST);
    clear_all(PHASE_LAST_BASIC);
    clear_all(PHASE_OFFSET);
    clear_all(PHASE_FLAGS);
    clear_all(AVERAGING_FLAG);
    clear_all(NUM_SUBLATTICES);
    clear_all(PURE_PHASE_SPECIES);
    clear_all(PHASE_COPY);
    clear_all(PHASE_COPY_COUNT);
    clear_all(SUBO_PARTNER);
    clear_all(ELECTRON_REFERENCE);
    clear_all(PHASE_MODEL_CLASS);
    clear_all(BDEF_STATE);
    clear_all(PAIR_NAME_WIDTH);
    clear_all(QSOL_PAIR_FIRST);
    clear_all(QSOL_PAIR_LAST);
    clear_all(QSOL_PAIR_COUNT);
    clear_all(QSOL_PAIR_A);
    clear_all(QSOL_PAIR_B);
    clear_all(QUAD_NONZERO_COUNT);
    clear_all(PHASE_HEADER_RATIO);
    clear_all(QUADRUPLET_COUNT);
    clear_all(SUBO_PARTNER_NAME);
    clear_all(BDEF_PARAMETERS);
    clear_all(SUBLATTICE_NCON);
    clear_all(SUBLATTICE_SITES);
    clear_all(SITE_SUM_INVERSE);
    clear_all(SUBLATTICE_END);
    clear_all(SUBLATTICE_SHIFT);
    clear_all(SITE_LAST);
    clear_all(SUBO_LIST_LAST);
    clear_all(SUBI_SPECIAL_MEMBER);
    clear_all(SUBI_SPECIAL_INDEX);
    clear_all(EXTRAPOLATION_CLASS_LAST);
    clear_all(PAIR_SPECIES_LAST);
    clear_all(EXCESS_FIRST);
    clear_all(EXCESS_LAST);
    clear_all(MAG_FIRST);
    clear_all(MAG_LAST);
    clear_all(QSOL_POSITIVE_COUNT);
    clear_all(QSOL_CLASS_VALUE);
    clear_all(TERNARY_FIRST);
    clear_all(TERNARY_LAST);
    clear_all(TERNARY_PENDING);
    clear_all(EQUIVALENT_SUBLATTICE_COUNT);
    clear_all(EQUIVALENT_SUBLATTICES);
    clear_all(SINGLE_MIXING_SUBLATTICE);
    clear_all(MULTI_SUBLATTICE_PHASE);
    clear_all(ZERO_ATOM_SPECIES);
    clear_all(SOLVENT_MOLES_PER_KG);

    // Gibbs-energy ranges and function-sum references.
    clear_head(RANGE_TMAX, x.ranges);
    clear_rows(GIBBS_COEFFS, x.ranges);
    clear_head(EXTRA_TERM_COUNT, x.ranges);
    clear_rows(EXTRA_EXPONENT, x.ranges);
    clear_head(FUNCTION_SUM_TMAX, x.fsum_rows);
    clear_rows(FUNCTION_SUM_COEFFS, x.fsum_rows);
    clear_rows(FUNCTION_SUM_EXTRA_COEFFS, x.fsum_rows);
    clear_rows(FUNCTION_SUM_EXPONENTS, x.fsum_rows);
    clear_head(FUNCTION_SUM_NAMES, x.fsum_refs);
    clear_head(FUNCTION_SUM_FIRST_RANGE, x.fsum_refs);
    clear_head(FUNCTION_SUM_LAST_RANGE, x.fsum_refs);
    clear_rows(VOLUME_FUNCTION_DATA, x.fsum_refs);

    // Named functions.
    clear_head(FUNCTION_NAMES, x.functions);
    clear_head(FUNCTION_RANGE_COUNT, x.functions);
    clear_head(FUNCTION_TMAX, x.function_ranges);
    clear_rows(FUNCTION_COEFFS, x.function_ranges);
    clear_rows(FUNCTION_EXPONENTS, x.function_ranges);
    // A file without a function block never reaches read_function_block, so the counts are zeroed
    // here; otherwise the functions of the earlier file would still be counted.
    FUNCTION_COUNT = 0;
    FUNCTION_RANGE_TOTAL = 0;

    // Excess, magnetic and ternary rows.
    clear_head(EXCESS_TERM_CODE, x.excess);
    clear_rows(EXCESS_TERM_INDICES, x.excess);
    clear_rows(EXCESS_COEFFS, x.excess);
    clear_rows(EXCESS_COEFFS_2, x.excess);
    clear_rows(EXCESS_T_POWERS, x.excess);
    clear_head(EXCESS_TERM_ROWS, x.excess);
    clear_rows(EXCESS_TERM_SUBLATTICE, x.excess);
    clear_rows(EXCESS_TERM_SITE, x.excess);
    clear_head(EXCESS_TERM_LETTER, x.excess);
    clear_head(EXCESS_TERM_TRAILER_1, x.excess);
    clear_head(EXCESS_TERM_TRAILER_2, x.excess);
    clear_head(EXCESS_TERM_EXTRA, x.excess);
    clear_head(QUAD_ROW_SPECIES, x.excess);
    clear_head(QUAD_ROW_MEMBER, x.excess);
    clear_head(MAG_TERM_CODE, x.magnetic);
    clear_rows(MAG_TERM_INDICES, x.magnetic);
    clear_head(MAG_COEFF_TC, x.magnetic);
    clear_head(MAG_COEFF_BETA, x.magnetic);
    clear_rows(MAG_TERM_SUBLATTICE, x.magnetic);
    clear_rows(MAG_TERM_SITE, x.magnetic);
    clear_rows(TERNARY_MEMBERS, x.ternary);
    clear_rows(TERNARY_RAW, x.ternary);
    clear_rows(TERNARY_METHOD, x.ternary);
    clear_head(TERNARY_NEXT, x.ternary);
    clear_all(EXTRA_VOLUME_SPECIES);
    clear_all(EXTRA_VOLUME_VALUE);
    clear_all(EXTRA_VOLUME_COEFFS);
    clear_all(PITZER_ALPHA);
    clear_all(EXTRAPOLATION_TRIPLE);
    clear_all(EXTRAPOLATION_ORDER);
    EXCESS_READ_STATUS = 0;
    TERNARY_TOTAL = 0;
    TERNARY_FOUND = 0;
    TERNARY_FOUND_PAIR = 0;
    EXTRA_VOLUME_COUNT = 0;
    ACTIVITY_TERM_COUNT = 0;
    HYDROGEN_GAS_SPECIES = 0;
    ELECTRON_SPECIES = 0;
    HAS_REFERENCE_TYPE_SPECIES = false;
    HAS_SUBI_PHASES = false;
    HAS_SUBO_PHASES = false;

    // The sizes of the system.
    NUM_ELEMENTS = FIRST_COMPONENT_INDEX = LAST_COMPONENT_INDEX = 0;
    // These sizes drive the loops over species and phases. With all of them at 0, a load that
    // stops early leaves an empty system and not the old sizes over cleared tables.
    NUM_GAS_CONSTITUENTS = NUM_SOLUTION_CONSTITUENTS = NUM_SOLUTION_PHASES = 0;
    LAST_PHASE_INDEX = FIRST_PURE_SPECIES = NUM_SPECIES = PURE_PSEUDO_PHASE = 0;
    FIRST_PHASE_INDEX = PHASE_INDEX_OFFSET = 0;
    clear_all(USED_SIZES);
    clear_all(USED_SIZES_EXTRA);
    // The reader's own marks start again for the new load. The maxima of past loads are not lost,
    // as note_extents has already taken them into g_extent.
    reader_reset_high_water();
}

// Name of a system-component species from its 25-column field.
void store_element_name(int32_t s, const char* field) {
    std::string_view f(field, 25);
    int32_t t = SKIP_CHAR_SET(f, 1, "  ");
    SPECIES_NAMES(s).blank();
    if (t <= 25) {
        // The text goes in from position 2, because names carry a leading blank. Text starting at
        // column 3 of the field gives 26 - 3 = 23 characters; text starting at column 1 would give
        // 25 and is cut to 24.
        const std::size_t n = std::min<std::size_t>(24, 26 - t);
        std::memcpy(&SPECIES_NAMES(s).at(2), f.data() + t - 1, n);
    }
    // The length is at least 2, even for a blank field, so loops that skip the leading blank and
    // start at position 2 still have one character to copy.
    const int32_t len = std::max(2, TRIMMED_LENGTH(SPECIES_NAMES(s).view()));
    SPECIES_NAME_LENGTH(s) = len;
    SPECIES_DISPLAY_TEXT(s).assign(SPECIES_NAMES(s).view());
    SPECIES_DISPLAY_LENGTH(s) = len;
}

// The function block: named functions given in the heat-capacity form.
bool read_function_block(int32_t unit) {
    FUNCTION_RANGE_TOTAL = 0;
    {
        DataFileRead rd(unit);
        rd >> FUNCTION_COUNT;
        if (!rd.ok() || !count_in_range(FUNCTION_COUNT, 0, MAX_FUNCTIONS)) {
            // A count outside the table is set to 0 before leaving, since later code uses
            // FUNCTION_COUNT as a loop limit and as an extent to clear.
            if (!count_in_range(FUNCTION_COUNT, 0, MAX_FUNCTIONS)) FUNCTION_COUNT = 0;
            return false;
        }
    }
    for (int32_t k = 1; k <= FUNCTION_COUNT; ++k) {
        if (read_fixed_text(unit, FUNCTION_NAMES(k).c, 80, 80) != 0) return false;
        int32_t n = 0;
        {
            DataFileRead rd(unit);
            rd >> n;
            // The running total is tested before any range is read, because the converted ranges
            // are stored at rows FUNCTION_RANGE_TOTAL + 1 to FUNCTION_RANGE_TOTAL + n. A function
            // with no ranges is accepted and takes no rows.
            if (!rd.ok() || !count_in_range(n, 0, MAX_SPECIES_RANGES) || FUNCTION_RANGE_TOTAL + n > MAX_FUNCTIONS) return false;
        }
        {
            DataFileRead rd(unit);
            rd >> H298 >> S298;
            if (!rd.ok()) return false;
        }
        // The species tables serve as work space here: each function puts its ranges in rows 1 to
        // n of the range tables, CONVERT_CP_TO_GIBBS works on them there, and the result is copied
        // to the function tables. This has to finish before the phase records are read into the
        // same tables.
        CP_RANGE_FIRST(k) = 1;
        CP_RANGE_COUNT(k) = n;
        for (int32_t r = 1; r <= n; ++r) {
            // Rows 1 to n are used again by each function, so everything the record may not fill
            // is reset first. Without this, the extra terms of one function would show up in the
            // next.
            for (int c = 1; c <= 12; ++c) GIBBS_COEFFS(r, c) = 0.0;
            for (int c = 1; c <= 10; ++c) CP_WORK(r, c) = 0.0;
            for (int j = 1; j <= 6; ++j) EXTRA_EXPONENT(r, j) = 1.0;
            TRANSITION_ENTHALPY(r) = 0.0;
            DataFileRead rd(unit);
            rd >> RANGE_TMAX(r) >> CP_WORK(r, 1) >> CP_WORK(r, 2) >> CP_WORK(r, 3) >> CP_WORK(r, 4);
            if (!rd.ok()) return false;
            DataFileRead rx(unit);
            int32_t m = 0;
            rx >> m;
            if (!rx.ok() || !count_in_range(m, 0, 6)) return false;
            EXTRA_TERM_COUNT(r) = m;
            for (int j = 1; j <= m; ++j) {
                double e = 0.0;
                rx >> CP_WORK(r, 4 + j) >> e;
                // A heat-capacity term in T^e gives a Gibbs-energy term in T^(e+1), so the raised
                // exponent is what gets stored: e = -2 becomes -1 and e = 0.5 becomes 1.5. For e =
                // -1 the integral is a logarithm and no power, so 99 is stored in place of the
                // exponent 0.
                EXTRA_EXPONENT(r, j) = e == -1.0 ? 99.0 : e + 1.0;
            }
            if (!rx.ok()) return false;
        }
        reader_note_ranges(n);
        CONVERT_CP_TO_GIBBS(k, 1);
        for (int32_t r = 1; r <= n; ++r) {
            // Functions lie one after another in the shared range tables. If the first has 2
            // ranges and the second 3, they take rows 1 to 2 and 3 to 5, which is why the total is
            // raised only after all n rows have been copied.
            const int32_t f = FUNCTION_RANGE_TOTAL + r;
            for (int c = 1; c <= 6; ++c) FUNCTION_COEFFS(f, c) = GIBBS_COEFFS(r, c);
            const int32_t m = EXTRA_TERM_COUNT(r);
            for (int j = 1; j <= 6; ++j) {
                // Extra terms beyond m get coefficient 0 and exponent 1, so evaluating all six of
                // them adds nothing.
                FUNCTION_COEFFS(f, 6 + j) = j <= m ? GIBBS_COEFFS(r, 6 + j) : 0.0;
                FUNCTION_EXPONENTS(f, j) = j <= m ? EXTRA_EXPONENT(r, j) : 1.0;
            }
            FUNCTION_TMAX(f) = RANGE_TMAX(r);
        }
        FUNCTION_RANGE_COUNT(k) = n;
        FUNCTION_RANGE_TOTAL += n;
    }
    return true;
}

// A term list: a count and that many entries, in one read.
bool read_term_list(int32_t unit, int32_t& count, FArray1<int32_t, 1, MAX_TERM_LIST>& list) {
    DataFileRead rd(unit);
    int32_t n = 0;
    rd >> n;
    if (!rd.ok() || !count_in_range(n, 0, MAX_TERM_LIST)) {
        // When the count itself cannot be used, the caller's count becomes 0, so no loop runs over
        // a list that was not read.
        count = 0;
        return false;
    }
    count = n;
    // The term lists are not among the tables that clear_previous_system clears, so positions past
    // n would otherwise keep entries of the earlier file.
    list.fill(0);
    rd.ints(list.ptr(1), n);
    if (!rd.ok()) return false;
    // Each entry names one of the temperature functions 0 to 8.
    for (int32_t j = 1; j <= n; ++j)
        if (!count_in_range(list(j), 0, 8)) return false;
    return true;
}

// Compares the whole code with its blanks, so " QUAS " matches only with the blank in position 6.
// A code carrying a letter there, such as the M tested below, needs code_begins.
bool code_is(int32_t p, std::string_view code) { return MODEL_CODE(p).view() == code; }
// Matches a family of codes by its opening characters: " ID" takes in " IDMX " and every code
// starting with " IDV".
bool code_begins(int32_t p, std::string_view lead) { return MODEL_CODE(p).view().substr(0, lead.size()) == lead; }
// Positions count from 1 and include the leading blank, so in " QUAS " position 5 is the second S
// and position 6 is blank.
char code_char(int32_t p, int i) { return MODEL_CODE(p).at(i); }

// Whether the stoichiometry row of s is exactly the given amounts of
// components a (and b) and nothing else.
bool row_is(int32_t s, int32_t a, double xa, int32_t b, double xb) {
    // Passing b = 0 means there is no second component, because e starts at 1 and never equals it.
    // The comparison is exact, which suits the whole amounts 1, 2 and -1 that the callers ask for.
    for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) {
        double want = 0.0;
        if (e == a) want = xa;
        if (e == b) want = xb;
        if (STOICHIOMETRY(s, e) != want) return false;
    }
    return true;
}

// " e(" + the phase name without its leading blank (at most 21 characters) + ")".
void electron_name(int32_t p, char* out31) {
    std::memset(out31, ' ', 31);
    std::memcpy(out31, " e(", 3);
    // For a phase name " GAS" of length 4, m is 3 and the loop copies positions 2 to 4, giving "
    // e(GAS)". At the limit m is 21, so the text takes 3 + 21 + 1 = 25 of the 31 characters and
    // the rest stays blank for the full-width comparison.
    const int32_t m = std::min(PHASE_NAME_LENGTH(p), 22) - 1;
    int32_t n = 3;
    for (int32_t i = 2; i <= m + 1; ++i) out31[n++] = PHASE_NAMES(p).at(i);
    out31[n] = ')';
}

// A pair name: the first name with its leading blank, "-", the second without.
int32_t make_pair_name(int32_t target, int32_t a, int32_t b) {
    FChar<100>& dst = PAIR_NAMES(target);
    dst.blank();
    const int32_t la = SPECIES_NAME_LENGTH(a), lb = SPECIES_NAME_LENGTH(b);
    int32_t n = 0;
    for (int32_t i = 1; i <= la && n < 100; ++i) dst.c[n++] = SPECIES_NAMES(a).at(i);
    if (n < 100) dst.c[n++] = '-';
    for (int32_t i = 2; i <= lb && n < 100; ++i) dst.c[n++] = SPECIES_NAMES(b).at(i);
    // The dash takes the place of the second name's dropped blank, so the sum is the full length
    // of the pair name: " NaCl" (5) and " KCl" (4) make " NaCl-KCl" (9).
    return la + lb;
}

// Position of each solution phase among the phases of its name (1 for the
// first), taken before the suffixes change the names.
int32_t g_copy_rank[MAX_SOLUTION_PHASES + 1];

// Phase copies: phases of one name get the suffixes "#1", "#2", ... in
// increasing phase index, so that every phase name stays unique and every
// copy can be named. PHASE_COPY keeps the first two further copies.
void set_up_phase_copies(int32_t nsol) {
    // If phases 2, 5 and 7 share a name, their ranks are 1, 2 and 3; phase 2 gets the row 2, 5, 7
    // and phase 5 the row 5, 2, 7. A fourth copy still counts in m and in the ranks but has no
    // slot in PHASE_COPY. A phase whose name is unique keeps its own index in all three places.
    for (int32_t p = FIRST_PHASE_INDEX; p <= nsol; ++p) {
        PHASE_COPY(p, 0) = p;
        PHASE_COPY(p, 1) = p;
        PHASE_COPY(p, 2) = p;
        int32_t m = 0;
        g_copy_rank[p] = 1;
        for (int32_t q = FIRST_PHASE_INDEX; q <= nsol; ++q) {
            if (q == p || !(PHASE_NAMES(q).view() == PHASE_NAMES(p).view())) continue;
            if (q < p) ++g_copy_rank[p];
            if (m < 2) PHASE_COPY(p, ++m) = q;
            else ++m;
        }
        // With a single other copy, both slots name it, so slot 2 does not point back to the phase
        // itself.
        if (m == 1) PHASE_COPY(p, 2) = PHASE_COPY(p, 1);
        PHASE_COPY_COUNT(p) = std::min(m, 2);
        // Partners are reset before the search in step 4, which takes a 0 here to mean that a
        // phase is still free.
        SUBO_PARTNER(p) = 0;
        PHASE_CALC_STATUS(p) = 1;
        ELECTRON_REFERENCE(p) = 0;
    }
}



// Writes the suffix over the end of the name when there is no room left. A name of length 5 with
// "#2" grows to 7; a name of length 27 with "#12" is held at 28, so the suffix fills positions 26
// to 28 and replaces the last two characters. The digits come out lowest first and are then
// reversed. rank must be at least 1, as 0 would give a bare "#".
void append_copy_suffix(int32_t p, int32_t rank) {
    char suffix[8];
    int n = 0;
    suffix[n++] = '#';
    char digits[6];
    int nd = 0;
    for (int32_t v = rank; v > 0 && nd < 6; v /= 10) digits[nd++] = static_cast<char>('0' + v % 10);
    while (nd > 0) suffix[n++] = digits[--nd];
    const int32_t len = std::min(PHASE_NAME_LENGTH(p) + n, 28);
    for (int i = 0; i < n; ++i) PHASE_NAMES(p).at(len - n + 1 + i) = suffix[i];
    PHASE_NAME_LENGTH(p) = len;
}

// Builds the species name, a slash, the phase name without its leading blank and a closing slash:
// " NaCl" in " LIQ#1" gives " NaCl/LIQ#1/", of length 6 + 5 + 1 = 12. For a phase with copies the
// suffix must already be in PHASE_NAMES.
void set_display_text(int32_t s, int32_t p) {
    FChar<57>& t = SPECIES_DISPLAY_TEXT(s);
    t.blank();
    int32_t n = 0;
    const int32_t ls = std::min(SPECIES_NAME_LENGTH(s), 31);
    for (int32_t i = 1; i <= ls && n < 57; ++i) t.c[n++] = SPECIES_NAMES(s).at(i);
    if (n < 57) t.c[n++] = '/';
    for (int32_t i = 2; i <= PHASE_NAME_LENGTH(p) && n < 57; ++i) t.c[n++] = PHASE_NAMES(p).at(i);
    if (n < 57) t.c[n++] = '/';
    SPECIES_DISPLAY_LENGTH(s) = PHASE_NAME_LENGTH(p) + SPECIES_NAME_LENGTH(s) + 1;
}

// Derives the remaining tables once all phase records are in, and the order of the steps matters.
// Partner and electron names are compared with the phase names as read, so this comes before step
// 6 adds copy suffixes. Step 6 also sets marks in position 29 of some names, which step 7 then
// copies to CONSTITUENT_STATUS.
void set_up_after_phase_records() {
    const int32_t nsol = NUM_SOLUTION_PHASES;
    const int32_t ne = NUM_ELEMENTS;

    // 1. The system components.
    for (int32_t s = FIRST_COMPONENT_INDEX; s <= LAST_COMPONENT_INDEX; ++s) {
        // The components sit directly after the species, so e runs from 1 to ne, and row s
        // contains exactly one unit of component e.
        const int32_t e = s - NUM_SPECIES;
        for (int32_t k = 1; k <= ne; ++k) {
            STOICHIOMETRY(s, k) = k == e ? 1.0 : 0.0;
            MODEL_STOICHIOMETRY(s, k) = k == e ? 1.0 : 0.0;
        }
        SPECIES_PHASE(s) = nsol + 1;
        CONSTITUENT_STATUS(s) = SPECIES_NAMES(s).at(29);
        STANDARD_G(s) = 1e11;
        CHEMICAL_POTENTIAL(s) = 1e11;
    }

    // 2.
    ELECTRON_SPECIES = 0;
    HAS_SUBI_PHASES = false;
    HAS_SUBO_PHASES = false;
    ELECTRON_COMPONENT_FLAGS.fill(0);

    if (NUM_SOLUTION_CONSTITUENTS >= 1) {
        // 3. Copies of a phase.
        set_up_phase_copies(nsol);

        // 4. Partners, SUBI, aqueous electron and hydrogen references.
        int32_t hydrogen = 0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= nsol; ++p) {
            if (code_begins(p, " SUBO")) {
                // Takes the first phase with the partner's name that has no partner yet and links
                // the two both ways. When several phases share that name, successive SUBO phases
                // therefore get different copies.
                for (int32_t q = PHASE_INDEX_OFFSET + 1; q <= nsol; ++q) {
                    if (PHASE_NAMES(q).view() == SUBO_PARTNER_NAME(p).view() && SUBO_PARTNER(q) == 0) {
                        SUBO_PARTNER(q) = p;
                        SUBO_PARTNER(p) = q;
                        break;
                    }
                }
                HAS_SUBO_PHASES = true;
            } else if (code_is(p, " SUBI ")) {
                HAS_SUBI_PHASES = true;
            }
            // Position 5 equal to Z marks an aqueous phase. Its electron component is named either
            // after the phase, as electron_name builds it, or with the prefix " EA"; the first
            // match in component order is kept.
            if (code_char(p, 5) == 'Z') {
                char ename[31];
                electron_name(p, ename);
                int32_t hyd = 0, ele = 0;
                for (int32_t e = 1; e <= ne; ++e) {
                    const FChar<31>& nm = SPECIES_NAMES(NUM_SPECIES + e);
                    if (hyd == 0 && nm == " H") hyd = e;
                    if (ele == 0 && (nm.view() == std::string_view(ename, 31) || nm.view().substr(0, 3) == " EA")) ele = e;
                }
                if (hyd != 0) hydrogen = hyd;
                if (ele != 0 && PHASE_NPCON(nsol + 1) > 0 && ELECTRON_SPECIES == 0) {
                    // Searches the pure species from the last one down, so the highest-numbered
                    // one containing the electron component is chosen. The test for
                    // ELECTRON_SPECIES == 0 keeps the result of the first aqueous phase that finds
                    // one.
                    for (int32_t s = NUM_SPECIES; s >= FIRST_PURE_SPECIES; --s)
                        if (STOICHIOMETRY(s, ele) != 0.0) {
                            ELECTRON_SPECIES = s;
                            break;
                        }
                }
                if (hyd != 0) {
                    for (int32_t s = PHASE_FIRST(p); s <= PHASE_LAST_BASIC(p); ++s) {
                        // Looks for the hydrogen ion: one hydrogen and minus one electron, which
                        // is a charge of +1. Without an electron component the charge cannot be
                        // seen in the row, and one hydrogen alone has to do.
                        const bool fits = ele != 0 ? row_is(s, hyd, 1.0, ele, -1.0) : row_is(s, hyd, 1.0, 0, 0.0);
                        if (fits) {
                            ELECTRON_REFERENCE(p) = s;
                            break;
                        }
                    }
                }
            }
        }

        // 5. Hydrogen gas and charged gas constituents.
        HYDROGEN_GAS_SPECIES = 0;
        if (NUM_GAS_CONSTITUENTS > 0) {
            if (hydrogen != 0) {
                // Hydrogen gas is recognised by composition and not by name: exactly two hydrogen
                // and nothing else. This relies on an aqueous phase in step 4 having found the
                // hydrogen component; otherwise hydrogen is 0 and the search is skipped.
                for (int32_t s = 1; s <= NUM_GAS_CONSTITUENTS; ++s)
                    if (row_is(s, hydrogen, 2.0, 0, 0.0)) {
                        HYDROGEN_GAS_SPECIES = s;
                        break;
                    }
            }
            char ename[31];
            electron_name(1, ename);
            // The amount of the electron component is the charge with its sign reversed, and
            // squaring removes the sign. Ions of charge +1 and -1 both get 2.899158905e-22, an ion
            // of charge 2 gets four times that, and a neutral constituent gets 0.
            for (int32_t e = 1; e <= ne; ++e) {
                const FChar<31>& nm = SPECIES_NAMES(NUM_SPECIES + e);
                if (nm.view() == std::string_view(ename, 31) || nm.view().substr(0, 3) == " EG") {
                    for (int32_t s = 1; s <= NUM_GAS_CONSTITUENTS; ++s)
                        CHARGE_SQUARE(s) = 2.899158905e-22 * STOICHIOMETRY(s, e) * STOICHIOMETRY(s, e);
                    // For the gas phase this holds a component number, whereas for aqueous phases
                    // step 4 stores a species number in the same table. Code that reads it must
                    // know which kind of phase it has.
                    ELECTRON_REFERENCE(1) = e;
                }
            }
        }

        // 6. Per solution phase.
        int32_t qsol_total = 0;
        for (int32_t p = FIRST_PHASE_INDEX; p <= nsol; ++p) {
            const int32_t F = PHASE_FIRST(p), L = PHASE_LAST(p), B = PHASE_LAST_BASIC(p);
            if (PHASE_COPY_COUNT(p) > 0) {
                // Every phase of a shared name gets a suffix, the first one "#1" included. The
                // display texts contain the phase name and so are rebuilt right after it changes.
                append_copy_suffix(p, g_copy_rank[p]);
                for (int32_t s = F; s <= L; ++s) set_display_text(s, p);
            }
            if (PHASE_FLAGS(p, 4) == 0) {
                for (int32_t s = F; s <= L; ++s) {
                    // Without flag 4 the whole phase is treated as one sublattice: the species
                    // names double as the member names of sublattice 1, and the last constituent
                    // closes it.
                    SUBLATTICE_NAMES(s, 1).assign(SPECIES_NAMES(s).view().substr(0, 25));
                    SUBLATTICE_NAME_LENGTH(s, 1) = std::max(2, TRIMMED_LENGTH(SUBLATTICE_NAMES(s, 1).view()));
                }
                SITE_LAST(p, 1) = L;
            }
            const bool aqueous = code_char(p, 5) == 'Z';
            if (code_begins(p, " ID") || aqueous) {
                AVERAGING_FLAG(p) = 0;
            } else {
                AVERAGING_FLAG(p) = 0;
                // Only the basic constituents are looked at. One of them with a value other than 0
                // or 1 is enough to set the flag to -1 for the whole phase.
                for (int32_t s = F; s <= B; ++s)
                    if (NAME_LINE_VALUE_1(s) != 0.0 && NAME_LINE_VALUE_1(s) != 1.0) AVERAGING_FLAG(p) = -1;
            }
            int32_t cls = 0;
            // The order of the tests decides where codes overlap: a code starting with " IDV" gets
            // class 1 even when position 5 is Z, since the aqueous test comes last. For QSOL,
            // set_up_qsol starts its class count at 2 and raises it for anions, so a phase without
            // anions stays below 3 and gets class 0. Everything not named here gets class 0 as
            // well.
            if (PHASE_FLAGS(p, 4) != 0 || code_is(p, " QUAS ")) cls = 1;
            else if (code_is(p, " GAYE ") || code_is(p, " QSOL ")) cls = SUBLATTICE_NCON(p, 2) >= 3 ? 1 : 0;
            else if (code_begins(p, " IDV") || code_begins(p, " USG") || code_is(p, " BDEF ")) cls = 1;
            else if (code_begins(p, " WAGN") || aqueous) cls = 2;
            PHASE_MODEL_CLASS(p) = cls;

            if (code_is(p, " SUBS ")) {
                // The species names of a SUBS phase are read as one run of member names,
                // sublattice after sublattice. With 2 members on the first and 3 on the second,
                // species F and F+1 name rows F and F+1 of sublattice 1, and species F+2 to F+4
                // name rows F to F+2 of sublattice 2. next therefore runs on while k starts again
                // at F.
                int32_t next = F;
                const int32_t d = std::clamp(NUM_SUBLATTICES(p), 0, MAX_SUBLATTICES);
                for (int32_t l = 1; l <= d; ++l) {
                    for (int32_t k = F; k <= SITE_LAST(p, l) && next <= NSP; ++k, ++next) {
                        SUBLATTICE_NAMES(k, l).assign(SPECIES_NAMES(next).view().substr(0, 25));
                        SUBLATTICE_NAME_LENGTH(k, l) = std::max(2, TRIMMED_LENGTH(SUBLATTICE_NAMES(k, l).view()));
                        // This mark has to follow set_display_text above, which blanks the whole
                        // text and would wipe it out.
                        SPECIES_DISPLAY_TEXT(next).at(1) = '1';
                    }
                }
            }
            if (code_is(p, " QUAS ")) {
                PAIR_NAME_WIDTH(p) = 35;
                for (int32_t a = F; a <= B; ++a)
                    PAIR_NAME_WIDTH(p) = std::max(PAIR_NAME_WIDTH(p), make_pair_name(a, a, a));
                // The like pairs were named in the rows of the constituents themselves; the mixed
                // pairs follow from L + 1 on. Constituents 1, 2, 3 give 1-2, 1-3 and 2-3 in rows
                // L+1, L+2 and L+3.
                int32_t k = L;
                for (int32_t a = F; a <= B; ++a) {
                    for (int32_t b = a + 1; b <= B; ++b) {
                        ++k;
                        if (k > PHASE_END(p) || k > MAX_CONSTITUENTS) continue;
                        PAIR_NAME_WIDTH(p) = std::max(PAIR_NAME_WIDTH(p), make_pair_name(k, a, b));
                        const char ma = SPECIES_NAMES(a).at(29), mb = SPECIES_NAMES(b).at(29);
                        // A mixed pair takes over the mark of its members, and "#" on either one
                        // outranks "!" on the other.
                        if (ma == '#' || mb == '#') SPECIES_NAMES(k).at(29) = '#';
                        else if (ma == '!' || mb == '!') SPECIES_NAMES(k).at(29) = '!';
                    }
                }
            }
            if (code_is(p, " SUBS ") || code_is(p, " QUAS ") || (PHASE_FLAGS(p, 4) != 0 && PHASE_FLAGS(p, 3) != 0)) {
                // Step 7 works out masses only up to PHASE_LAST, so the rows beyond it are set
                // here to a definite 0.
                for (int32_t s = L + 1; s <= PHASE_END(p); ++s) MOLAR_MASS(s) = 0.0;
            }
            if (code_is(p, " QSOL ")) {
                // Counts each cation with itself and each unordered pair of different cations: 3
                // cations give 3 * 4 / 2 = 6. The pair table is shared by all QSOL phases, and
                // qsol_total is the number of pairs already claimed by earlier ones.
                const int32_t m = QSOL_POSITIVE_COUNT(p);
                const int32_t pairs = m * (m + 1) / 2;
                QSOL_PAIR_COUNT(p) = pairs;
                QSOL_PAIR_FIRST(p) = qsol_total + 1;
                QSOL_PAIR_LAST(p) = qsol_total + pairs;
                int32_t n = qsol_total;
                qsol_total += pairs;
                // Pair numbers beyond the table are not stored.
                for (int32_t a = F; a <= B; ++a)
                    if (CONSTITUENT_CHARGE(a) > 0.0 && ++n <= MAX_QSOL_PAIRS) QSOL_PAIR_A(n) = QSOL_PAIR_B(n) = a;
                // The mixed pairs follow the like ones, so cations a, b, c are listed as aa, bb,
                // cc, ab, ac, bc. n goes on counting past the end of the table, and only the store
                // is left out.
                for (int32_t a = F; a <= B; ++a) {
                    if (CONSTITUENT_CHARGE(a) <= 0.0) continue;
                    for (int32_t b = a + 1; b <= B; ++b)
                        if (CONSTITUENT_CHARGE(b) > 0.0 && ++n <= MAX_QSOL_PAIRS) {
                            QSOL_PAIR_A(n) = a;
                            QSOL_PAIR_B(n) = b;
                        }
                }
                if (pairs > 0) {
                    PAIR_NAME_WIDTH(p) = 35;
                    for (int32_t j = 1; j <= pairs; ++j) {
                        // Two different numberings meet here: t is the pair's place in the table
                        // shared by all QSOL phases, while target is a constituent row of this
                        // phase, where PAIR_NAMES keeps the text. The names start at row F
                        // whatever the earlier phases used.
                        const int32_t t = QSOL_PAIR_FIRST(p) + j - 1, target = F + j - 1;
                        if (t > MAX_QSOL_PAIRS || target > MAX_CONSTITUENTS) break;
                        PAIR_NAME_WIDTH(p) = std::max(PAIR_NAME_WIDTH(p), make_pair_name(target, QSOL_PAIR_A(t), QSOL_PAIR_B(t)));
                    }
                }
            }
            // A phase with fewer than three constituents has no third one to mark and is passed
            // over. The "#" set below reaches CONSTITUENT_STATUS in step 7.
            if (code_is(p, " BDEF ") && F + 2 <= L) {
                SPECIES_DISPLAY_TEXT(F + 2).at(1) = '1';
                SPECIES_NAMES(F + 2).at(29) = '#';
                for (int c = 1; c <= 3; ++c) BDEF_STATE(p, c) = 0.01;
            }
            if (code_char(p, 6) == 'M') {
                for (int32_t s = F; s <= B; ++s) {
                    // Only an odd flag is acted on, and adding 1 makes it even, so a constituent
                    // cannot be shifted twice. The type code moves up by 12 at the same time,
                    // which has to happen before the scan for codes 73 to 96 further down: a code
                    // of 61 becomes 73 and then counts.
                    if ((MAGNETIC_FLAG(s) & 1) == 0) continue;
                    MAGNETIC_FLAG(s) += 1;
                    SPECIES_TYPE_CODE(s) += 12;
                    CONSTITUENT_DATA(s, 1) = 0.0;
                    CONSTITUENT_DATA(s, 2) = 0.0;
                }
            }
            if (code_is(p, " SUBX ") || PHASE_FLAGS(p, 1) == 0) {
                for (int32_t g = EXCESS_FIRST(p); g <= EXCESS_LAST(p); ++g) EXCESS_TERM_ROWS(g) = 1;
            } else {
                int32_t g = EXCESS_FIRST(p);
                while (g >= 1 && g <= EXCESS_LAST(p)) {
                    // The remainder by 100 drops the hundreds, which only tell that a second set
                    // of coefficients follows. For a term of n constituents, column n + 1 holds
                    // the number of rows of the term: with code 3 and a 2 in column 4, rows g and
                    // g + 1 belong together, the count is stored at g, and the loop goes on at g +
                    // 2.
                    const int32_t n = EXCESS_TERM_CODE(g) % 100;
                    int32_t rows = (n >= 0 && n < 8) ? EXCESS_TERM_INDICES(g, n + 1) : 1;
                    // A row count below 1 would never advance: count the row alone.
                    if (rows < 1) rows = 1;
                    EXCESS_TERM_ROWS(g) = rows;
                    g += rows;
                }
            }
        }
    }

    // 7. Phase of each species, status, molar mass, model stoichiometry.
    for (int32_t p = FIRST_PHASE_INDEX; p <= PURE_PSEUDO_PHASE; ++p) {
        // Phase number and status are set up to PHASE_END, which takes in entries after the last
        // constituent read, such as the mixed pairs. Masses and stoichiometry below stop at
        // PHASE_LAST.
        for (int32_t s = PHASE_FIRST(p); s <= PHASE_END(p); ++s) {
            SPECIES_PHASE(s) = p;
            CONSTITUENT_STATUS(s) = SPECIES_NAMES(s).at(29);
        }
        for (int32_t s = PHASE_FIRST(p); s <= PHASE_LAST(p); ++s) {
            double m = 0.0;
            for (int32_t e = 1; e <= ne; ++e) {
                // The component masses were read into the rows after the species, so they are not
                // overwritten while the species masses are being summed.
                m += STOICHIOMETRY(s, e) * MOLAR_MASS(NUM_SPECIES + e);
                MODEL_STOICHIOMETRY(s, e) = STOICHIOMETRY(s, e);
            }
            MOLAR_MASS(s) = m;
        }
    }
    // Runs over the final type codes, including those shifted by 12 for magnetic phases above.
    for (int32_t s = 1; s <= NUM_SPECIES; ++s)
        if (SPECIES_TYPE_CODE(s) >= 73 && SPECIES_TYPE_CODE(s) <= 96) HAS_REFERENCE_TYPE_SPECIES = true;

    // 8.
    DERIVE_MODEL_STOICHIOMETRY(0);
    APPLY_SYSTEM_UNITS();
}

}  // namespace

// Loads one data-file into the global tables, reading the records strictly in file order. Failures
// are reported through LIBRARY_STATE: -1 when the title cannot be read and -2 for the later steps.
// After a failure the function returns at once and leaves what it has read in the tables; the next
// call clears it.
void READ_DATA_FILE(int32_t UNIT) {
    // Nothing kept from the data of an earlier load stands.
    ++DATA_CHANGES;
    // Must run before the failure records are zeroed in step 1, because they tell it how far a
    // list that failed in the last load had written.
    clear_previous_system();

    // Step 1.
    FAILED_PHASE = FAILED_SPECIES = FAILED_MAGNETIC_RECORD = FAILED_INTERACTION_RECORD = 0;
    TARGET_KIND = TARGET_KIND_NONE;
    TARGET_VARIABLE = TARGET_VARIABLE_NONE;
    CONDITION_COUNT = 0;
    NUM_STREAMS = 0;
    MINIMISER_SWITCHES.fill(0);
    ELECTRON_COMPONENT_FLAGS.fill(0);
    GAS_CONSTANT = 8.31451;
    ASCII_DATA_LOADED = DATAFILE_KIND == 0;
    FUNCTIONS_LOADED = false;

    // Step 2: the title.
    if (read_fixed_text(UNIT, DATAFILE_TITLE.c, 80, 78) != 0) {
        LIBRARY_STATE = -1;
        return;
    }
    {
        const char c77 = DATAFILE_TITLE.at(77), c78 = DATAFILE_TITLE.at(78);
        const char c79 = DATAFILE_TITLE.at(79), c80 = DATAFILE_TITLE.at(80);
        // Both options are a letter in the title's last columns with a blank before it, so a title
        // word that merely ends in L or F there does not switch them on. " L" in columns 77 and 78
        // widens the name fields from 25 to 28; " F" in columns 79 and 80 announces a function
        // block, in the text variant only.
        NAME_FIELD_WIDTH = (c77 == ' ' && (c78 == 'L' || c78 == 'l')) ? 28 : 25;
        FUNCTIONS_LOADED = DATAFILE_KIND == 0 && c79 == ' ' && (c80 == 'F' || c80 == 'f');
    }

    // Step 3: the function block.
    if (FUNCTIONS_LOADED && !read_function_block(UNIT)) {
        LIBRARY_STATE = -2;
        return;
    }

    // Step 4: the system sizes.
    int32_t counts[NPH + 1] = {};
    int32_t ne = 0, nsol = 0;
    {
        DataFileRead rd(UNIT);
        rd >> ne >> nsol;
        if (!rd.ok()) {
            LIBRARY_STATE = -2;
            return;
        }
        // The transparent body may store the phase count negated.
        if (DATAFILE_KIND == 2 && nsol < 0 && nsol > -1000) nsol = -nsol;
        NUM_ELEMENTS = ne;
        NUM_SOLUTION_PHASES = nsol;
        USED_SIZES(2) = ne;
        USED_SIZES(3) = nsol;
        // Has to be checked before the counts are read, since nsol + 1 of them go into an array of
        // fixed size.
        if (!count_in_range(ne, 1, MAX_COMPONENTS) || !count_in_range(nsol, 1, MAX_SOLUTION_PHASES)) {
            LIBRARY_STATE = -2;
            return;
        }
        // Continues the same record: one constituent count for each solution phase, then the
        // number of pure species as the last entry.
        rd.ints(counts + 1, nsol + 1);
        if (!rd.ok()) {
            LIBRARY_STATE = -2;
            return;
        }
    }
    // Summed in 64 bits, so that large counts in a damaged file cannot wrap round to a total that
    // passes the size check below.
    int64_t total = 0;
    for (int32_t p = 1; p <= nsol + 1; ++p) {
        if (counts[p] < 0) {
            LIBRARY_STATE = -2;
            return;
        }
        total += counts[p];
    }
    // The per-constituent tables hold 7000 rows: more constituents are refused
    // like more species entries than 7070.
    if (total + ne > NSP || total > MAX_CONSTITUENTS || static_cast<int64_t>(nsol) + counts[nsol + 1] > MAX_PHASES) {
        NUM_SPECIES = clampi(total, NSP);
        PURE_PSEUDO_PHASE = nsol + 1;
        LIBRARY_STATE = -2;
        return;
    }
    {
        // Lays the phases end to end in the species tables. Counts 3, 0, 4 give offsets 0, 3, 3,
        // first entries 1, 4, 4 and ends 3, 3, 7. An empty phase has its first entry one past its
        // end, so loops over it do not run.
        int32_t offset = 0;
        for (int32_t p = 1; p <= nsol + 1; ++p) {
            PHASE_NPCON(p) = counts[p];
            PHASE_OFFSET(p) = offset;
            PHASE_FIRST(p) = offset + 1;
            PHASE_END(p) = offset + counts[p];
            offset = PHASE_END(p);
        }
    }
    PHASE_CONSTITUENT_COUNT(1) = 0;
    NUM_SPECIES = PHASE_END(nsol + 1);
    FIRST_COMPONENT_INDEX = NUM_SPECIES + 1;
    LAST_COMPONENT_INDEX = NUM_SPECIES + ne;
    NUM_GAS_CONSTITUENTS = PHASE_END(1);
    NUM_SOLUTION_CONSTITUENTS = PHASE_END(nsol);
    FIRST_PURE_SPECIES = PHASE_FIRST(nsol + 1);
    // Each pure species is a phase of its own, numbered on from nsol + 1. With 2 solution phases
    // and 4 pure species, the pure phases are 3 to 6.
    LAST_PHASE_INDEX = nsol + PHASE_NPCON(nsol + 1);
    // Phase 1 is the gas. When it has no constituents, the loops over solution phases start at 2,
    // and the offset of 1 goes with that.
    PHASE_INDEX_OFFSET = PHASE_END(1) > 0 ? 0 : 1;
    FIRST_PHASE_INDEX = PHASE_END(1) > 0 ? 1 : 2;
    PURE_PSEUDO_PHASE = PHASE_NPCON(nsol + 1) > 0 ? nsol + 1 : nsol;
    USED_SIZES(1) = NUM_SPECIES;
    USED_SIZES_EXTRA(1) = LAST_PHASE_INDEX;

    // Index nsol + 1 has two uses: in the per-phase tables it is one pseudo-phase holding all pure
    // species, and in the phase numbering it is the first pure phase.
    MODEL_CODE(nsol + 1).assign(" IDMX ");
    PHASE_LAST(nsol + 1) = NUM_SPECIES;
    for (int c = 1; c <= 5; ++c) PHASE_FLAGS(nsol + 1, c) = 0;
    AVERAGING_FLAG(nsol + 1) = 0;
    // Sets up the mapping in both directions, from the phase number to the single species in it
    // and back.
    for (int32_t i = 0; i < PHASE_NPCON(nsol + 1); ++i) {
        const int32_t p = nsol + 1 + i, s = FIRST_PURE_SPECIES + i;
        PURE_PHASE_SPECIES(p) = s;
        SPECIES_PURE_PHASE(s) = p;
        SUBO_PARTNER(p) = 0;
        PHASE_COPY_COUNT(p) = 0;
    }

    // Step 5: element names and masses, term lists.
    for (int32_t s = FIRST_COMPONENT_INDEX; s <= LAST_COMPONENT_INDEX; ++s) SPECIES_NAMES(s).blank();
    {
        char names[MAX_COMPONENTS * 25];
        if (read_name_fields(UNIT, names, ne, 25, 25) != 0) {
            LIBRARY_STATE = -2;
            return;
        }
        for (int32_t e = 1; e <= ne; ++e) store_element_name(NUM_SPECIES + e, names + (e - 1) * 25);
    }
    {
        DataFileRead rd(UNIT);
        // The masses go to the component rows after the species; step 7 of the set-up multiplies
        // the stoichiometry by them.
        rd.reals(MOLAR_MASS.ptr(FIRST_COMPONENT_INDEX), ne);
        if (!rd.ok()) {
            LIBRARY_STATE = -2;
            return;
        }
    }
    // The two lists follow each other in the file, and the left operand is evaluated first, which
    // keeps the reads in that order.
    if (!read_term_list(UNIT, GIBBS_TERM_COUNT, GIBBS_TERM_LIST) ||
        !read_term_list(UNIT, EXCESS_COEFF_COUNT, EXCESS_COEFF_LIST)) {
        LIBRARY_STATE = -2;
        return;
    }
    // Ranges read under a term list of entries 1..6 are stored in standard
    // column order; other lists (entries 0, 7, 8) are kept and evaluated
    // through the list.
    reader_set_row_normalisation(!term_list_is_standard(GIBBS_TERM_COUNT, GIBBS_TERM_LIST.based()) &&
                                 term_list_normalisable(GIBBS_TERM_COUNT, GIBBS_TERM_LIST.based()));

    // Step 6: the phase records.
    RANGES_USED = 0;
    // Entries 1 to 3 already hold the species, element and phase counts. The phase readers raise
    // others as running maxima, as set_up_qsol does with 6 and 8, so these must start from 0.
    for (int k = 4; k <= 11; ++k) USED_SIZES(k) = 0;
    READ_PHASE_RECORDS(UNIT);
    // The set-up below relies on complete phase tables, so it is not attempted after a failed
    // phase record.
    if (LIBRARY_STATE == -2) return;
    // The rows were stored in standard column order while being read, so the file's own term list
    // no longer describes them and is replaced by 1 to 6. This must wait until the phase records
    // are in, because until then the list still describes the file's columns.
    if (reader_row_normalisation()) {
        GIBBS_TERM_COUNT = 6;
        for (int j = 1; j <= 6; ++j) GIBBS_TERM_LIST(j) = j;
        reader_set_row_normalisation(false);
    }

    set_up_after_phase_records();
}

}  // namespace thermocore
