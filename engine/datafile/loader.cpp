// Opening and reading a thermochemical data-file: the exported loading
// routines and the translation of the reader's outcome into messages.
#include <string_view>

#include "datafile/datafile.hpp"
#include "engine_state.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "thermocore.h"
#include "unitio/unitio.hpp"

namespace thermocore {

namespace {

void open_datafile(const char* name, int64_t len, int32_t unit, unitio::Form form, int32_t* ERR) {
    // A binary data-file is read through unframed stream access: the reader
    // takes the length frames apart itself.
    const unitio::Access access = form == unitio::Form::Formatted ? unitio::Access::Sequential : unitio::Access::Stream;
    open_unit_or_report(unit, name, len, unitio::FileStatus::Old, form, access, ERR);
}

// Steps 2 to 5 of TQRFIL and TQRBIN.
void load(bool text, int32_t* ERR) {
    if (text) DATAFILE_KIND = 0;
    LIBRARY_STATE = 2;
    try {
        READ_DATA_FILE(FILE_UNIT);
    } catch (...) {
        // A stop inside the reader leaves no usable system.
        LIBRARY_STATE = 1;
        DATAFILE_KIND = 1;
        throw;
    }
    const int32_t outcome = LIBRARY_STATE;
    // A mass amount unit that a constituent without mass cannot have falls
    // back to mol (APPLY_SYSTEM_UNITS raised the state by 2): the data are
    // loaded all the same, and the fallback is reported as TQCSU does.
    const bool unit_fallback = outcome == 4;
    if (outcome == 2 || unit_fallback) {
        LIBRARY_STATE = 2;
        if (text) DATAFILE_UNIT = FILE_UNIT;
        PREVIOUS_CALCULATION = 1;
        DATAFILE_KIND = 1;
        *ERR = 0;
        if (unit_fallback) REPORT_MESSAGE(204, " ", 1, 0, *ERR);
        return;
    }
    LIBRARY_STATE = 1;
    DATAFILE_KIND = 1;
    if (outcome == -1) {
        REPORT_MESSAGE(102, " ", 1, 0, *ERR);
    } else if (FAILED_PHASE > 0 && FAILED_PHASE <= MAX_PHASES) {
        const FChar<28>& n = PHASE_NAMES(FAILED_PHASE);
        REPORT_MESSAGE(110, n.view().substr(1), PHASE_NAME_LENGTH(FAILED_PHASE) - 1, 0, *ERR);
    } else if (FAILED_SPECIES > 0 && FAILED_SPECIES <= NSP) {
        const FChar<31>& n = SPECIES_NAMES(FAILED_SPECIES);
        REPORT_MESSAGE(110, n.view().substr(1), SPECIES_NAME_LENGTH(FAILED_SPECIES) - 1, 0, *ERR);
    } else if (FAILED_MAGNETIC_RECORD > 0) {
        REPORT_MESSAGE(111, " ", 1, FAILED_MAGNETIC_RECORD, *ERR);
    } else if (FAILED_INTERACTION_RECORD > 0) {
        REPORT_MESSAGE(112, " ", 1, FAILED_INTERACTION_RECORD, *ERR);
    } else {
        REPORT_MESSAGE(103, " ", 1, 0, *ERR);
    }
}

}  // namespace

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQOPNA(const char* FILE, int64_t FILE_len, int32_t* UNIT, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQOPNA", ERR)) return;
        open_datafile(FILE, FILE_len, *UNIT, unitio::Form::Formatted, ERR);
    });
}

void TQOPNB(const char* FILE, int64_t FILE_len, int32_t* UNIT, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQOPNB", ERR)) return;
        open_datafile(FILE, FILE_len, *UNIT, unitio::Form::Unformatted, ERR);
    });
}

void TQRFIL(int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQRFIL", ERR)) return;
        load(true, ERR);
    });
}

void TQRBIN(int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQRBIN", ERR)) return;
        load(false, ERR);
    });
}

}  // extern "C"
