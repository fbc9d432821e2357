// System components of the loaded system: their number, names,
// stoichiometry and mass, the index of one found by (abbreviated) name, and
// renaming. System component k is species NUM_SPECIES + k.
#include <algorithm>
#include <cstring>
#include <string_view>

#include "datafile/datafile.hpp"
#include "engine_state.hpp"
#include "frame.hpp"
#include "helpers.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "thermocore.h"

namespace thermocore {

// Species of system component `index`, or 0 after message 401.
int32_t CHECK_COMPONENT_INDEX(int32_t index, int32_t& err) {
    const int64_t t = static_cast<int64_t>(NUM_SPECIES) + index;
    if (t < FIRST_COMPONENT_INDEX || t > LAST_COMPONENT_INDEX || t < 1) {
        REPORT_MESSAGE(401, " ", 1, index, err);
        return 0;
    }
    return static_cast<int32_t>(t);
}

}  // namespace thermocore

using namespace thermocore;

namespace {

// System-component names keep the width of the names read from the
// data-file: a blank and 24 characters.
constexpr std::size_t COMPONENT_NAME_WIDTH = 24;

}  // namespace

extern "C" {

void TQINSC(const char* NAME, int64_t NAME_len, int32_t* INDEXS, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQINSC", ERR, true)) return;
        LOOKUP_NAME(*INDEXS, field_view(NAME, NAME_len), FIRST_COMPONENT_INDEX, LAST_COMPONENT_INDEX, *ERR);
    });
}

void TQGNSC(int32_t* INDEXS, char* NAME, int64_t NAME_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQGNSC", ERR, true)) return;
        const int32_t t = CHECK_COMPONENT_INDEX(*INDEXS, *ERR);
        if (t == 0) return;
        copy_to_field(NAME, NAME_len, SPECIES_NAMES(t).view().substr(1, COMPONENT_NAME_WIDTH));
    });
}

void TQCNSC(int32_t* INDEXS, const char* NAME, int64_t NAME_len, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQCNSC", ERR, true)) return;
        const int32_t t = CHECK_COMPONENT_INDEX(*INDEXS, *ERR);
        if (t == 0) return;
        // The name as TQGNSC gives it back; its stored length and display
        // text follow, so that the lookup judges exact matches by the new name.
        FChar<31>& f = SPECIES_NAMES(t);
        const std::string_view name = field_view(NAME, NAME_len).substr(0, COMPONENT_NAME_WIDTH);
        // A blank name (or a negative length) would leave the component
        // without a name that any later call could find.
        if (NAME_len < 0 || name.find_first_not_of(' ') == std::string_view::npos) {
            REPORT_MESSAGE(307, " ", 1, 1, *ERR);
            return;
        }
        std::memset(&f.at(2), ' ', 27);
        std::memcpy(&f.at(2), name.data(), name.size());
        const int32_t len = std::max(2, TRIMMED_LENGTH(f.view().substr(0, 28)));
        SPECIES_NAME_LENGTH(t) = len;
        SPECIES_DISPLAY_TEXT(t).assign(f.view());
        SPECIES_DISPLAY_LENGTH(t) = len;
    });
}

void TQNOSC(int32_t* N, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQNOSC", ERR, true)) return;
        *N = LAST_COMPONENT_INDEX - NUM_SPECIES;
    });
}

void TQSTSC(int32_t* INDEXS, double* STOI, double* WMASS, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQSTSC", ERR, true)) return;
        const int32_t t = CHECK_COMPONENT_INDEX(*INDEXS, *ERR);
        if (t == 0) return;
        for (int32_t e = 1; e <= NUM_ELEMENTS; ++e) STOI[e - 1] = STOICHIOMETRY(t, e);
        *WMASS = AMOUNT_UNIT_MASS(t);
    });
}

}  // extern "C"
