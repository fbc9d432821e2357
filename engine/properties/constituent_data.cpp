// Reading (TQGDAT) and changing (TQCDAT) the thermodynamic data of one phase
// constituent of a loaded text data-file, through the heat-capacity view of
// its Gibbs-energy ranges.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "datafile/datafile.hpp"
#include "engine_state.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "model_stoichiometry.hpp"
#include "exported_guard.hpp"
#include "options.hpp"
#include "properties/data_access.hpp"
#include "datafile/gibbs_data.hpp"
#include "thermocore.h"
#include "units.hpp"

namespace thermocore {

namespace {

bool code_begins(int32_t p, std::string_view prefix) { return MODEL_CODE(p).view().substr(0, prefix.size()) == prefix; }

// Aqueous species: the constituent has its model record in a PICZ phase or
// a phase whose model code begins with HT.
bool is_aqueous_species(int32_t p, int32_t s) {
    return p <= NUM_SOLUTION_PHASES && (MODEL_CODE(p) == " PICZ " || code_begins(p, " HT")) &&
           (SPECIES_MODEL_FLAGS(s) & 1) != 0;
}

int extra_count(int32_t f) { return std::clamp(EXTRA_TERM_COUNT(f), 0, 6); }

// Heat capacity of range k (flat range f, CP_WORK row k) at t.
double heat_capacity(int32_t f, int k, double t) {
    double cp = CP_WORK(k, 1) + CP_WORK(k, 2) * t + CP_WORK(k, 3) * t * t + CP_WORK(k, 4) / (t * t);
    const double lnt = std::log(t);
    for (int j = 1; j <= extra_count(f); ++j) {
        const double q = EXTRA_EXPONENT(f, j);
        const double e = q == 99.0 ? -1.0 : q - 1.0;
        cp += CP_WORK(k, 4 + j) * std::exp(e * lnt);
    }
    return cp;
}

// After CONVERT_CP_TO_GIBBS(s, 2): the last range of s only continues the
// heat capacity of the range before it (a constant equal to that range's
// value at its upper limit).
bool last_range_continues(int32_t s) {
    const int32_t n = CP_RANGE_COUNT(s);
    if (n < 2) return false;
    const int32_t fl = CP_RANGE_FIRST(s) + n - 1;
    for (int c = 2; c <= 4 + extra_count(fl); ++c)
        if (CP_WORK(n, c) != 0.0) return false;
    const double limit = CP_WORK(n, 1);
    return std::abs(heat_capacity(fl - 1, n - 1, RANGE_TMAX(fl - 1)) - limit) < 0.001 * std::abs(limit);
}

// A change of the heat-capacity data of species s (I1 1 to 3 in TQCDAT): I2
// = 0 with I3 0 (H298) or 1 (S298); I2 = range r with I3 = term k, or the
// transformation enthalpy at its upper limit (k = extra terms + 5). Checks
// the change and, with apply, makes it. Answers 0 or the message number,
// with the index to quote in quote.
int32_t heat_capacity_change(int32_t s, int32_t i2, int32_t i3, double val, bool apply, int32_t& quote) {
    const int32_t count = std::min(CP_RANGE_COUNT(s), MAX_SPECIES_RANGES);
    if (i2 == 0) {
        if (i3 != 0 && i3 != 1) {
            quote = i3;
            return 1023;
        }
        if (!apply) return 0;
        CONVERT_CP_TO_GIBBS(s, 2);
        const GibbsRoundTripRest rest(s);
        (i3 == 0 ? H298 : S298) = val;
        CONVERT_CP_TO_GIBBS(s, 1);
        rest.add_back();
        return 0;
    }
    if (i2 < 1 || i2 > count) {
        quote = i2;
        return 1022;
    }
    const int32_t r = i2;
    const int32_t f = CP_RANGE_FIRST(s) + r - 1;
    const int n = extra_count(f);
    const bool transition = i3 == n + 5 && r < count;
    if (!transition) {
        if (i3 < 1 || i3 > n + 4 || (i3 >= 5 && (EXTRA_EXPONENT(f, i3 - 4) == 0.0 || EXTRA_EXPONENT(f, i3 - 4) == 1.0))) {
            quote = i3;
            return 1023;
        }
    }
    CONVERT_CP_TO_GIBBS(s, 2);
    if (transition) {
        if (apply) {
            const GibbsRoundTripRest rest(s);
            TRANSITION_ENTHALPY(r) = val;
            CONVERT_CP_TO_GIBBS(s, 1);
            rest.add_back();
        }
        return 0;
    }
    const bool continues = last_range_continues(s);
    if (continues && r == count) {
        quote = i2;
        return 1022;
    }
    if (!apply) return 0;
    const GibbsRoundTripRest rest(s);
    CP_WORK(r, i3) = val;
    if (continues && r == count - 1) CP_WORK(count, 1) = heat_capacity(f, r, RANGE_TMAX(f));
    CONVERT_CP_TO_GIBBS(s, 1);
    rest.add_back();
    return 0;
}

// A change of volume data (I1 4 to 6 outside the gas phase).
int32_t volume_change(int32_t s, int32_t i2, int32_t i3, double val, bool apply, int32_t& quote) {
    if (VOLUME_TERM_COUNT(s) == 1) return 1004;
    if (i2 == 1) {
        if (apply) MOLAR_VOLUME(s) = val;
        return 0;
    }
    if (i2 < 1 || i2 > 4) {
        quote = i2;
        return 1022;
    }
    if (VOLUME_TERM_COUNT(s) == 2) return 1025;
    if (i3 < 1 || i3 > 4) {
        quote = i3;
        return 1023;
    }
    int32_t c = i3 + 4 * i2 - 8;
    if (i2 == 4 && SPECIES_TYPE_CODE(s) >= 25 && SPECIES_TYPE_CODE(s) <= 96) --c;
    if (c > 10 || s > MAX_CONSTITUENTS) {
        quote = i3;
        return 1023;
    }
    if (apply) VOLUME_DATA(s, c) = val;
    return 0;
}

// A change of one constituent's own data (I1 1 to 9 and 16, the gas data
// excepted), checked and, with apply, made.
int32_t constituent_change(int32_t p, int32_t s, int32_t i1, int32_t i2, int32_t i3, double val, bool apply,
                           int32_t& quote) {
    if (i1 <= 3) {
        if (i2 != 0 && is_aqueous_species(p, s)) {
            if (i3 < 1 || i3 > 7 || s > MAX_CONSTITUENTS) {
                quote = i3;
                return 1023;
            }
            if (apply) AQUEOUS_EOS_DATA(s, i3) = val;
            return 0;
        }
        // The heat-capacity view needs the ranges in standard column order.
        if (!ensure_standard_column_order()) {
            quote = i1;
            return 1021;
        }
        return heat_capacity_change(s, i2, i3, val, apply, quote);
    }
    if (i1 <= 6) return volume_change(s, i2, i3, val, apply, quote);
    if (i1 <= 9) {
        if (MAGNETIC_FLAG(s) % 2 != 0) return 1006;
        if (i3 < 1 || i3 > 2 || s > MAX_CONSTITUENTS) {
            quote = i3;
            return 1023;
        }
        if (apply) CONSTITUENT_DATA(s, i3) = val;
        return 0;
    }
    // 16: one stoichiometric coefficient.
    if (i3 < 1 || i3 > NUM_ELEMENTS) {
        quote = i3;
        return 1023;
    }
    if (apply) {
        STOICHIOMETRY(s, i3) = val;
        MODEL_STOICHIOMETRY(s, i3) = val;
        double mass = 0.0;
        for (int32_t k = 1; k <= NUM_ELEMENTS; ++k) mass += MOLAR_MASS(NUM_SPECIES + k) * STOICHIOMETRY(s, k);
        MOLAR_MASS(s) = mass;
    }
    return 0;
}

// The real-gas data of a gas constituent (I1 4 to 6 in phase 1).
int32_t gas_change(int32_t s, int32_t i3, double val, int32_t& quote) {
    if (!code_begins(1, " IDV") && !code_begins(1, " USG")) return 1005;
    static constexpr int column[] = {0, 8, 7, 9, 5, 6};
    if (i3 < 1 || i3 > 5 || (i3 == 5 && MODEL_CODE(1) == " IDVT ") || s > MAX_CONSTITUENTS) {
        quote = i3;
        return 1023;
    }
    CONSTITUENT_DATA(s, column[i3]) = val;
    return 0;
}

// An excess coefficient (I1 10 to 15) of interaction i2, expression i3,
// term or value i4 of phase p, and the same row of each copy of the phase.
// Answers 0 or the message number, with the index to quote in quote.
int32_t excess_change(int32_t p, int32_t i1, int32_t i2, int32_t i3, int32_t i4, double val, int32_t& quote) {
    const bool magnetic = i1 <= 12;
    const int32_t kind = magnetic ? 2 : 1;
    if (magnetic ? MAG_LAST(p) < MAG_FIRST(p) : EXCESS_LAST(p) < EXCESS_FIRST(p)) return magnetic ? 1009 : 1008;
    int32_t t = 0, rows = 0;
    if (!find_interaction(p, kind, i2, t, rows)) {
        quote = i2;
        return 1022;
    }
    const bool quadruplet = !magnetic && PHASE_FLAGS(p, 3) != 0;
    if (i3 < 1 || i3 > rows || (quadruplet && i3 > 2)) {
        quote = i3;
        return 1023;
    }
    const int32_t mit = std::clamp(EXCESS_COEFF_COUNT, 0, 6);
    // Which value of the row: 1 Tc, 2 beta, 3 EXCESS_COEFFS, 4 EXCESS_COEFFS_2; col its column.
    int32_t which = 0, col = 0;
    int32_t row = t + i3 - 1;
    if (magnetic) {
        if (i4 == 1 || i4 == 2) which = i4;
    } else if (quadruplet) {
        row = t;
        if (i3 == 2 && i4 >= 1 && i4 <= 6) which = 4, col = i4;
        else if (i3 == 1 && i4 >= 1 && i4 <= mit) which = 3, col = i4;
    } else if (i4 >= 1 && i4 <= mit) {
        which = 3, col = i4;
    } else if (EXCESS_TERM_CODE(t) >= 100 && i4 > mit && i4 <= 2 * mit) {
        // Pressure coefficients: the interaction's code stands at its first row.
        which = 4, col = i4 - mit;
    }
    if (which == 0) {
        quote = i4;
        return 1024;
    }
    auto store = [&](int32_t r) {
        if (which == 1) MAG_COEFF_TC(r) = val;
        else if (which == 2) MAG_COEFF_BETA(r) = val;
        else if (which == 3) EXCESS_COEFFS(r, col) = val;
        else EXCESS_COEFFS_2(r, col) = val;
    };
    store(row);
    // The row at the same offset in every copy of the phase.
    const int32_t offset = row - (magnetic ? MAG_FIRST(p) : EXCESS_FIRST(p));
    for (int32_t k = 1; k <= std::min(PHASE_COPY_COUNT(p), 2); ++k) {
        const int32_t q = PHASE_COPY(p, k);
        if (q == p || q < 1 || q > NUM_SOLUTION_PHASES) continue;
        const int32_t cr = (magnetic ? MAG_FIRST(q) : EXCESS_FIRST(q)) + offset;
        if (cr <= (magnetic ? MAG_LAST(q) : EXCESS_LAST(q))) store(cr);
    }
    return 0;
}

}  // namespace

bool ensure_standard_column_order() {
    const int32_t* list = GIBBS_TERM_LIST.based();
    if (term_list_is_standard(GIBBS_TERM_COUNT, list)) return true;
    if (!term_list_normalisable(GIBBS_TERM_COUNT, list)) return false;
    // Only ranges read as Gibbs-energy coefficients follow the list; ranges
    // converted from heat-capacity data or summed from named functions are
    // already in standard order.
    for (int32_t s = 1; s <= NUM_SPECIES; ++s) {
        if (GIBBS_DATA_TYPE(s) > 6 || HAS_FUNCTION_DATA(s)) continue;
        const int32_t first = CP_RANGE_FIRST(s);
        const int32_t n = std::min(CP_RANGE_COUNT(s), MAX_SPECIES_RANGES);
        for (int32_t f = first; f < first + n && f <= MAX_RANGES; ++f) normalise_gibbs_row(f, GIBBS_TERM_COUNT, list);
    }
    GIBBS_TERM_COUNT = 6;
    for (int j = 1; j <= 6; ++j) GIBBS_TERM_LIST(j) = j;
    return true;
}

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQGDAT(int32_t* INDEXP, int32_t* INDEXC, const char* OPTION, int64_t OPTION_len, int32_t* INDEXR,
            int32_t* NVALV, double* VALS, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQGDAT", ERR, true)) return;
        if (!ASCII_DATA_LOADED) {
            REPORT_MESSAGE(1000, " ", 1, 0, *ERR);
            return;
        }
        const int32_t p = checked_phase(*INDEXP, *ERR);
        if (p == 0) return;
        int32_t s = 0;
        if (p <= NUM_SOLUTION_PHASES) {
            const int64_t ss = static_cast<int64_t>(PHASE_OFFSET(p)) + *INDEXC;
            if (ss < PHASE_FIRST(p) || ss > PHASE_LAST(p)) {
                REPORT_MESSAGE(403, " ", 1, *INDEXC, *ERR);
                return;
            }
            s = static_cast<int32_t>(ss);
        } else {
            s = PURE_PHASE_SPECIES(p);
        }
        const std::string_view option = field_view(OPTION, OPTION_len);
        PARSE_OPTION_KEYWORD(11, option, *ERR);
        if (*ERR != 0) return;
        const int32_t opt = OPTION_INDEX;  // H S CP TT HT V GC M CH
        if (opt <= 6 && HAS_FUNCTION_DATA(s)) {
            REPORT_MESSAGE(402, " ", 1, *INDEXP, *ERR);
            return;
        }
        const int32_t count = std::min(CP_RANGE_COUNT(s), MAX_SPECIES_RANGES);
        const int32_t r = *INDEXR;
        if (opt >= 3 && opt <= 5 && (r < 1 || r > count)) {
            REPORT_MESSAGE(1003, " ", 1, r, *ERR);
            return;
        }
        const bool aqueous_cp = opt == 3 && is_aqueous_species(p, s);
        if (opt <= 5 && opt != 4 && !aqueous_cp && !ensure_standard_column_order()) {
            // Ranges kept in the order of a term list with pressure or
            // constant-scaled columns have no heat-capacity view.
            const std::string_view text = option.substr(0, static_cast<std::size_t>(significant_length(option)));
            REPORT_MESSAGE(203, text, static_cast<int32_t>(text.size()), 0, *ERR);
            return;
        }
        if (opt <= 5 && opt != 4) CONVERT_CP_TO_GIBBS(s, 2);

        double v[16] = {};
        int32_t nv = 1;
        switch (opt) {
            case 1: v[0] = H298; break;
            case 2: v[0] = S298; break;
            case 3:
                if (aqueous_cp) {
                    nv = 7;
                    for (int c = 1; c <= 7; ++c) v[c - 1] = s <= MAX_CONSTITUENTS ? AQUEOUS_EOS_DATA(s, c) : 0.0;
                } else {
                    const int32_t f = CP_RANGE_FIRST(s) + r - 1;
                    const int n = extra_count(f);
                    for (int c = 1; c <= 4; ++c) v[c - 1] = CP_WORK(r, c);
                    for (int j = 1; j <= n; ++j) {
                        const double q = EXTRA_EXPONENT(f, j);
                        v[4 + 2 * (j - 1)] = CP_WORK(r, 4 + j);
                        v[5 + 2 * (j - 1)] = GIBBS_DATA_TYPE(s) >= 7 ? q : (q == 99.0 ? -1.0 : (q == 0.0 ? 0.0 : q - 1.0));
                    }
                    nv = 4 + 2 * n;
                }
                break;
            case 4: v[0] = RANGE_TMAX(CP_RANGE_FIRST(s) + r - 1); break;
            // No transformation follows the last range.
            case 5: v[0] = r < count ? TRANSITION_ENTHALPY(r) : 0.0; break;
            case 6:
                if (VOLUME_TERM_COUNT(s) <= 1) {
                    REPORT_MESSAGE(1004, " ", 1, 0, *ERR);
                    return;
                }
                v[0] = MOLAR_VOLUME(s);
                if (VOLUME_TERM_COUNT(s) > 2 && s <= MAX_CONSTITUENTS) {
                    nv = 11;
                    for (int c = 1; c <= 10; ++c) v[c] = VOLUME_DATA(s, c);
                }
                break;
            case 7:
                if (p != 1) {
                    REPORT_MESSAGE(1007, " ", 1, 0, *ERR);
                    return;
                }
                if (!code_begins(1, " IDV") && !code_begins(1, " USG")) {
                    REPORT_MESSAGE(1005, " ", 1, 0, *ERR);
                    return;
                }
                v[0] = CONSTITUENT_DATA(s, 8);
                v[1] = CONSTITUENT_DATA(s, 7);
                v[2] = CONSTITUENT_DATA(s, 9);
                v[3] = CONSTITUENT_DATA(s, 5);
                v[4] = CONSTITUENT_DATA(s, 6);
                nv = MODEL_CODE(1) == " IDVT " ? 4 : 5;
                VALS[4] = v[4];
                break;
            case 8:
                if (MAGNETIC_FLAG(s) % 2 != 0) {
                    REPORT_MESSAGE(1006, " ", 1, 0, *ERR);
                    return;
                }
                v[0] = CONSTITUENT_DATA(s, 1);
                v[1] = CONSTITUENT_DATA(s, 2);
                nv = 2;
                break;
            default:
                if (p > NUM_SOLUTION_PHASES || MODEL_CODE(p).at(5) != 'Z') {
                    REPORT_MESSAGE(1007, " ", 1, 0, *ERR);
                    return;
                }
                v[0] = CONSTITUENT_CHARGE(s);
                break;
        }
        *NVALV = nv;
        std::copy(v, v + nv, VALS);
    });
}

void TQCDAT(int32_t* I1, int32_t* I2, int32_t* I3, int32_t* I4, int32_t* I5, double* VAL, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQCDAT", ERR, true)) return;
        if (!ASCII_DATA_LOADED) {
            REPORT_MESSAGE(1000, " ", 1, 0, *ERR);
            return;
        }
        const int32_t p = checked_phase(*I5, *ERR);
        if (p == 0) return;
        const int32_t i1 = *I1, i2 = *I2, i3 = *I3, i4 = *I4;
        const double val = *VAL;
        if (i1 < 1 || i1 > 18) {
            REPORT_MESSAGE(1021, " ", 1, i1, *ERR);
            return;
        }
        const bool solution = p <= NUM_SOLUTION_PHASES;
        const bool excess = i1 >= 10 && i1 <= 15;
        if (!solution && excess) {
            REPORT_MESSAGE(1021, " ", 1, i1, *ERR);
            return;
        }
        int32_t quote = 0;
        int32_t msg = 0;
        if (excess) {
            msg = excess_change(p, i1, i2, i3, i4, val, quote);
            if (msg != 0) REPORT_MESSAGE(msg, " ", 1, quote, *ERR);
            return;
        }
        int32_t s = 0;
        if (solution) {
            if (i4 < 1 || i4 > PHASE_CONSTITUENT_COUNT(p)) {
                REPORT_MESSAGE(403, " ", 1, i4, *ERR);
                return;
            }
            s = PHASE_OFFSET(p) + i4;
        } else {
            s = PURE_PHASE_SPECIES(p);
        }
        // Data built from a function sum are changed through TQCFCT/TQCSUM;
        // the text writer saves the sum, not the ranges.
        if (HAS_FUNCTION_DATA(s)) {
            REPORT_MESSAGE(402, " ", 1, *I5, *ERR);
            return;
        }
        if (i1 >= 17) return;
        if (i1 >= 4 && i1 <= 6 && p == 1) {
            msg = gas_change(s, i3, val, quote);
            if (msg != 0) REPORT_MESSAGE(msg, " ", 1, quote, *ERR);
            return;
        }
        msg = constituent_change(p, s, i1, i2, i3, val, false, quote);
        if (msg != 0) {
            REPORT_MESSAGE(msg, " ", 1, quote, *ERR);
            return;
        }
        constituent_change(p, s, i1, i2, i3, val, true, quote);
        // The constituent at the same position in every copy of the phase,
        // where the copy's own data admit the same change.
        if (solution) {
            for (int32_t k = 1; k <= std::min(PHASE_COPY_COUNT(p), 2); ++k) {
                const int32_t q = PHASE_COPY(p, k);
                if (q == p || q < 1 || q > NUM_SOLUTION_PHASES || i4 > PHASE_CONSTITUENT_COUNT(q)) continue;
                const int32_t cs = PHASE_FIRST(q) + i4 - 1;
                if (HAS_FUNCTION_DATA(cs)) continue;
                if (constituent_change(q, cs, i1, i2, i3, val, false, quote) == 0)
                    constituent_change(q, cs, i1, i2, i3, val, true, quote);
            }
        }
        if (i1 == 16) {
            DERIVE_MODEL_STOICHIOMETRY(1);
            APPLY_SYSTEM_UNITS();
            // A mass amount unit that fell back to mol leaves state 4.
            if (LIBRARY_STATE >= 4) {
                LIBRARY_STATE -= 2;
                REPORT_MESSAGE(204, " ", 1, 0, *ERR);
            }
        }
    });
}

}  // extern "C"
