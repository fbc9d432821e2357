// Named functions of the function block: count, names, number of ranges
// (TQNFCT, TQLFCT, TQIFCT, TQEFCT), and reading and changing their data or
// the volume functions of a constituent (TQGFCT, TQCFCT).
#include <algorithm>
#include <cmath>
#include <string_view>

#include "engine_state.hpp"
#include "frame.hpp"
#include "helpers.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "options.hpp"
#include "properties/data_access.hpp"
#include "datafile/gibbs_data.hpp"
#include "thermocore.h"

namespace thermocore {

namespace {

// Characters 2 to 80 of a function name.
std::string_view name_text(const FChar<80>& name) { return name.view().substr(1); }

// Callers return at once on false, since the message has then been reported through err.
bool functions_present(int32_t& err) {
    if (FUNCTIONS_LOADED) return true;
    REPORT_MESSAGE(1001, " ", 1, 0, err);
    return false;
}

// Indices count from 1. This is called after functions_present, so the count compared with belongs
// to loaded functions.
bool function_index_ok(int32_t k, int32_t& err) {
    if (k >= 1 && k <= FUNCTION_COUNT) return true;
    REPORT_MESSAGE(1021, " ", 1, k, err);
    return false;
}

// Places named function k in the range tables of species slot k (flat
// ranges 1..R) for the heat-capacity conversion, and puts everything back
// when it goes out of scope.
class LentFunction {
public:
    // The ranges of the functions lie one after another in flat rows, so those of function k start
    // after the ranges of functions 1 to k - 1. With counts 2, 3, 1 function 3 has offset 5 and
    // its range is row 6. The clamp keeps the copies within saved_.
    explicit LentFunction(int32_t k) : k_(k) {
        for (int32_t j = 1; j < k; ++j) offset_ += FUNCTION_RANGE_COUNT(j);
        ranges_ = std::clamp(FUNCTION_RANGE_COUNT(k), 0, MAX_SPECIES_RANGES);
        first_ = CP_RANGE_FIRST(k);
        count_ = CP_RANGE_COUNT(k);
        CP_RANGE_FIRST(k) = 1;
        CP_RANGE_COUNT(k) = ranges_;
        // Rows 1 to R may hold data of other species, so each row is saved before it is
        // overwritten.
        for (int32_t r = 1; r <= ranges_; ++r) {
            Saved& sv = saved_[r - 1];
            for (int c = 1; c <= 12; ++c) sv.coeffs[c - 1] = GIBBS_COEFFS(r, c);
            for (int c = 1; c <= 6; ++c) sv.exponents[c - 1] = EXTRA_EXPONENT(r, c);
            sv.tmax = RANGE_TMAX(r);
            sv.extra = EXTRA_TERM_COUNT(r);
            const int32_t f = offset_ + r;
            for (int c = 1; c <= 12; ++c) GIBBS_COEFFS(r, c) = FUNCTION_COEFFS(f, c);
            // The extra-term count is the highest position in use, at least 1. With terms 1 and 3
            // in use it is 3, and the gap at 2 gets a zero coefficient and exponent 1, the mark by
            // which TQCFCT refuses to change it.
            int32_t n = 1;
            for (int c = 1; c <= 6; ++c) {
                const bool used = FUNCTION_COEFFS(f, 6 + c) != 0.0;
                EXTRA_EXPONENT(r, c) = used ? FUNCTION_EXPONENTS(f, c) : 1.0;
                if (used && c >= 2) n = c;
            }
            RANGE_TMAX(r) = FUNCTION_TMAX(f);
            EXTRA_TERM_COUNT(r) = n;
        }
        // Flat row of the function's last range; write_back subtracts the range count from it to
        // find the offset again.
        FUNCTION_RANGE_TOTAL = offset_ + ranges_;
    }
    // Runs on early returns too, so a refused request leaves the range tables as they were before
    // the loan.
    ~LentFunction() {
        for (int32_t r = 1; r <= ranges_; ++r) {
            const Saved& sv = saved_[r - 1];
            for (int c = 1; c <= 12; ++c) GIBBS_COEFFS(r, c) = sv.coeffs[c - 1];
            for (int c = 1; c <= 6; ++c) EXTRA_EXPONENT(r, c) = sv.exponents[c - 1];
            RANGE_TMAX(r) = sv.tmax;
            EXTRA_TERM_COUNT(r) = sv.extra;
        }
        CP_RANGE_FIRST(k_) = first_;
        CP_RANGE_COUNT(k_) = count_;
    }
    // A copy would put the saved rows back a second time, over whatever had been written since.
    LentFunction(const LentFunction&) = delete;
    LentFunction& operator=(const LentFunction&) = delete;

    int32_t ranges() const { return ranges_; }

    // The lent ranges back into the function rows.
    void write_back() const {
        const int32_t offset = FUNCTION_RANGE_TOTAL - ranges_;
        for (int32_t r = 1; r <= ranges_; ++r) {
            const int32_t f = offset + r;
            for (int c = 1; c <= 12; ++c) FUNCTION_COEFFS(f, c) = GIBBS_COEFFS(r, c);
            for (int c = 1; c <= 6; ++c) FUNCTION_EXPONENTS(f, c) = EXTRA_EXPONENT(r, c);
            FUNCTION_TMAX(f) = RANGE_TMAX(r);
        }
    }

private:
    struct Saved {
        double coeffs[12];
        double exponents[6];
        double tmax;
        int32_t extra;
    };
    int32_t k_;
    int32_t offset_ = 0;
    int32_t ranges_ = 0;
    int32_t first_ = 0;
    int32_t count_ = 0;
    Saved saved_[MAX_SPECIES_RANGES] = {};
};

// A Gibbs term in T^q gives a heat capacity term in T^(q-1), so 0.5 is shown as -0.5. The code 99
// stands for ln T, whose heat capacity term goes as 1/T, hence -1.
double shown_exponent(double q) { return q == 99.0 ? -1.0 : q - 1.0; }

// Heat capacity of lent range k at t.
double lent_heat_capacity(int32_t k, double t) {
    // Needs CP_WORK filled by the conversion to heat capacities, and t above zero because of the
    // logarithm and the division.
    double cp = CP_WORK(k, 1) + CP_WORK(k, 2) * t + CP_WORK(k, 3) * t * t + CP_WORK(k, 4) / (t * t);
    for (int j = 1; j <= std::clamp(EXTRA_TERM_COUNT(k), 0, 6); ++j)
        cp += CP_WORK(k, 4 + j) * std::exp(shown_exponent(EXTRA_EXPONENT(k, j)) * std::log(t));
    return cp;
}

// Option V: species s of constituent indexc of solution phase indexp and the
// volume reference at position indexr of its volume sum; 0 after a message.
int32_t volume_reference(int32_t indexp, int32_t indexc, int32_t indexr, int32_t& s, int32_t& err) {
    // The sums are formed in 64 bits so that an extreme index from the caller cannot overflow
    // before the range tests. The messages report the number as the caller gave it.
    const int64_t p = static_cast<int64_t>(indexp) + PHASE_INDEX_OFFSET;
    if (p < FIRST_PHASE_INDEX || p > NUM_SOLUTION_PHASES) {
        REPORT_MESSAGE(1021, " ", 1, indexp, err);
        return 0;
    }
    const int64_t ss = static_cast<int64_t>(PHASE_OFFSET(p)) + indexc;
    if (ss < PHASE_FIRST(p) || ss > PHASE_LAST_BASIC(p)) {
        REPORT_MESSAGE(1022, " ", 1, indexc, err);
        return 0;
    }
    // Set once the constituent has passed its test, since the volume sum checked next belongs to
    // this species.
    s = static_cast<int32_t>(ss);
    if (indexr < 1 || indexr > volume_sum_count(s)) {
        REPORT_MESSAGE(1023, " ", 1, indexr, err);
        return 0;
    }
    return V_FUNCTION_INDEX(s, indexr);
}

}  // namespace

}  // namespace thermocore

using namespace thermocore;

extern "C" {

// Unlike the other functions here, this one treats a missing function block as a count of 0 and
// not as an error.
void TQNFCT(int32_t* NFUNC, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQNFCT", ERR, true)) return;
        *NFUNC = FUNCTIONS_LOADED ? FUNCTION_COUNT : 0;
    });
}

// NAMES is one block of fields of NAMES_len characters, so with a length of 20 the third name
// starts at character 40. The caller must provide as many fields and LENGTHS entries as TQNFCT
// reports.
void TQLFCT(int32_t* NFUNC, char* NAMES, int64_t NAMES_len, int32_t* LENGTHS, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQLFCT", ERR, true)) return;
        if (!functions_present(*ERR)) return;
        *NFUNC = FUNCTION_COUNT;
        const std::size_t width = NAMES_len > 0 ? static_cast<std::size_t>(NAMES_len) : 0;
        for (int32_t k = 1; k <= FUNCTION_COUNT; ++k) {
            char* element = NAMES + (k - 1) * width;
            copy_to_field(element, NAMES_len, name_text(FUNCTION_NAMES(k)));
            // The length is measured in the caller's field after the copy, so it describes the
            // text actually delivered.
            LENGTHS[k - 1] = TRIMMED_LENGTH(field_view(element, NAMES_len));
        }
    });
}

void TQIFCT(int32_t* INDEXF, char* NAME, int64_t NAME_len, int32_t* LGTFCT, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQIFCT", ERR, true)) return;
        if (!functions_present(*ERR) || !function_index_ok(*INDEXF, *ERR)) return;
        copy_to_field(NAME, NAME_len, name_text(FUNCTION_NAMES(*INDEXF)));
        *LGTFCT = TRIMMED_LENGTH(field_view(NAME, NAME_len));
    });
}

void TQEFCT(int32_t* INDEXF, int32_t* NOEXPR, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQEFCT", ERR, true)) return;
        if (!functions_present(*ERR) || !function_index_ok(*INDEXF, *ERR)) return;
        *NOEXPR = FUNCTION_RANGE_COUNT(*INDEXF);
    });
}

// Reads one item of a function through a temporary loan of the range tables. VALUES must have room
// for 16 numbers with CP (four coefficients and up to six pairs) and for 11 with V; the other
// options return one.
void TQGFCT(int32_t* INDEXF, int32_t* INDEXC, const char* OPTION, int64_t OPTION_len, int32_t* INDEXR,
            int32_t* NOVALS, double* VALUES, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQGFCT", ERR, true)) return;
        if (!functions_present(*ERR) || !function_index_ok(*INDEXF, *ERR)) return;
        PARSE_OPTION_KEYWORD(14, field_view(OPTION, OPTION_len), *ERR);
        if (*ERR != 0) return;
        const int32_t opt = OPTION_INDEX;  // H S CP TT HT V
        const int32_t r = *INDEXR;
        // Volume data are reached through a phase, a constituent and a position in its volume sum,
        // so no loan or conversion is needed.
        if (opt == 6) {
            int32_t s = 0;
            const int32_t K = volume_reference(*INDEXF, *INDEXC, r, s, *ERR);
            if (K == 0) return;
            *NOVALS = 11;
            for (int c = 1; c <= 11; ++c) VALUES[c - 1] = VOLUME_FUNCTION_DATA(K, c);
            return;
        }
        const int32_t R = std::clamp(FUNCTION_RANGE_COUNT(*INDEXF), 0, MAX_SPECIES_RANGES);
        if ((opt == 3 || opt == 4) && (r < 1 || r > R)) {
            REPORT_MESSAGE(1023, " ", 1, r, *ERR);
            return;
        }
        // A transition lies between range r and r + 1, so there is one fewer than there are
        // ranges, and a function with a single range has none.
        if (opt == 5 && (r < 1 || r > R - 1)) {
            REPORT_MESSAGE(1023, " ", 1, r, *ERR);
            return;
        }
        LentFunction lent(*INDEXF);
        // Range limits are read directly from the lent rows; the other options need the
        // heat-capacity form, which mode 2 produces and mode 1 in TQCFCT turns back.
        if (opt != 4) CONVERT_CP_TO_GIBBS(*INDEXF, 2);
        switch (opt) {
            case 1: VALUES[0] = H298; *NOVALS = 1; break;
            case 2: VALUES[0] = S298; *NOVALS = 1; break;
            case 3: {
                const int n = std::clamp(EXTRA_TERM_COUNT(r), 0, 6);
                for (int c = 1; c <= 4; ++c) VALUES[c - 1] = CP_WORK(r, c);
                for (int j = 1; j <= n; ++j) {
                    // Coefficient and exponent alternate after the four fixed terms: the second
                    // extra term goes to VALUES[6] and VALUES[7].
                    VALUES[4 + 2 * (j - 1)] = CP_WORK(r, 4 + j);
                    VALUES[5 + 2 * (j - 1)] = shown_exponent(EXTRA_EXPONENT(r, j));
                }
                *NOVALS = 4 + 2 * n;
                break;
            }
            case 4: VALUES[0] = RANGE_TMAX(r); *NOVALS = 1; break;
            default: VALUES[0] = TRANSITION_ENTHALPY(r); *NOVALS = 1; break;
        }
    });
}

// Changes one number of a function. The function is lent, converted to heat-capacity form,
// altered, converted back and copied to its own rows; the loan ends, and then the constituents
// that use it are rebuilt. A refused index returns before write_back, so the stored function keeps
// its data.
void TQCFCT(int32_t* INDEXF, int32_t* INDEXC, const char* OPTION, int64_t OPTION_len, int32_t* INDEXR,
            int32_t* INDEXX, double* VALUE, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQCFCT", ERR, true)) return;
        if (!functions_present(*ERR) || !function_index_ok(*INDEXF, *ERR)) return;
        const std::string_view option = field_view(OPTION, OPTION_len);
        PARSE_OPTION_KEYWORD(14, option, *ERR);
        if (*ERR != 0) return;
        const int32_t opt = OPTION_INDEX;
        const int32_t r = *INDEXR, x = *INDEXX;
        // Refused before anything is lent or converted.
        if (opt == 4 || opt == 5) {
            // Transformation data of a function cannot be changed.
            const std::string_view text = option.substr(0, static_cast<std::size_t>(significant_length(option)));
            REPORT_MESSAGE(201, text, static_cast<int32_t>(text.size()), 0, *ERR);
            return;
        }
        if (opt == 6) {
            int32_t s = 0;
            const int32_t K = volume_reference(*INDEXF, *INDEXC, r, s, *ERR);
            if (K == 0) return;
            if (x < 1 || x > 11) {
                REPORT_MESSAGE(1024, " ", 1, x, *ERR);
                return;
            }
            VOLUME_FUNCTION_DATA(K, x) = *VALUE;
            // The molar volumes summed from this reference follow the change.
            rebuild_function_sums_of_volume_reference(K);
            return;
        }
        // Keeps the range total across the rebuild after the block, so that it can be set again at
        // the end.
        int32_t total = 0;
        {
            LentFunction lent(*INDEXF);
            const int32_t R = lent.ranges();
            CONVERT_CP_TO_GIBBS(*INDEXF, 2);
            // Created after the conversion and before the change; its add_back must follow the
            // conversion back and precede write_back, or its correction would not reach the
            // function rows.
            const GibbsRoundTripRest rest(*INDEXF);
            if (opt == 1) {
                H298 = *VALUE;
            } else if (opt == 2) {
                S298 = *VALUE;
            } else {
                if (r < 1 || r > R) {
                    REPORT_MESSAGE(1023, " ", 1, r, *ERR);
                    return;
                }
                const int n = std::clamp(EXTRA_TERM_COUNT(r), 0, 6);
                // Positions 5 and up are extra terms, and a gap among them cannot be given a
                // value: its exponent is the filler 1, so the number would not belong to a real
                // term.
                if (x < 1 || x > n + 4 || (x >= 5 && (EXTRA_EXPONENT(r, x - 4) == 0.0 || EXTRA_EXPONENT(r, x - 4) == 1.0))) {
                    REPORT_MESSAGE(1024, " ", 1, x, *ERR);
                    return;
                }
                // A last range that only continues the heat capacity of the
                // range before it follows that range.
                bool continues = false;
                if (R >= 2) {
                    continues = true;
                    for (int c = 2; c <= 4 + std::clamp(EXTRA_TERM_COUNT(R), 0, 6); ++c)
                        continues = continues && CP_WORK(R, c) == 0.0;
                    const double limit = CP_WORK(R, 1);
                    // The last range must be a constant within 0.1 percent of the heat capacity at
                    // the end of the range before. For a constant of 50 an end value of 49.97
                    // counts, as 0.03 is below 0.05; a constant of 0 does not pass the strict
                    // comparison.
                    continues = continues &&
                                std::abs(lent_heat_capacity(R - 1, RANGE_TMAX(R - 1)) - limit) < 0.001 * std::abs(limit);
                }
                // A continuing range has no value of its own to change; it moves with the range
                // before it.
                if (continues && r == R) {
                    REPORT_MESSAGE(1023, " ", 1, r, *ERR);
                    return;
                }
                CP_WORK(r, x) = *VALUE;
                // The test for continuation was made on the old values, since the new coefficient
                // would already have broken the match. The constant is now taken again at the
                // upper limit of the changed range.
                if (continues && r == R - 1) CP_WORK(R, 1) = lent_heat_capacity(r, RANGE_TMAX(r));
            }
            CONVERT_CP_TO_GIBBS(*INDEXF, 1);
            rest.add_back();
            lent.write_back();
            total = FUNCTION_RANGE_TOTAL;
        }
        // The constituents built from this function are built again, so that
        // the Gibbs energies computed and the data-file written agree.
        rebuild_function_sums_of_function(*INDEXF);
        // Set last, so that whatever the rebuild leaves in the total is replaced by the value
        // found after the write-back.
        FUNCTION_RANGE_TOTAL = total;
    });
}

}  // extern "C"
