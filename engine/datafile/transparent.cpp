// The transparent data-file: opening it, reading header and body, and
// reporting the header of the last one read completely.
#include <cstdio>
#include <cstring>
#include <string_view>

#include "datafile/transparent_header.hpp"
#include "engine_state.hpp"
#include "frame.hpp"
#include "messages.hpp"
#include "exported_guard.hpp"
#include "thermocore.h"
#include "unitio/unitio.hpp"

namespace thermocore {

namespace {

// The header store besides HEADER_SIZES and TRANSPARENT_HEADER_VALID of the
// data area; filled only by TQRCST.
struct HeaderStore {
    int32_t ver = 0;
    char nwp[40];
    int32_t vnw[3] = {0, 0, 0};
    int32_t dtc[6] = {0, 0, 0, 0, 0, 0};
    char rem[80];
    HeaderStore() { clear(); }
    // The text fields are blanked, not zeroed, because they carry no terminator and are handed out
    // at their full 40 and 80 characters.
    void clear() {
        ver = 0;
        std::memset(nwp, ' ', sizeof nwp);
        std::memset(rem, ' ', sizeof rem);
        for (int32_t& v : vnw) v = 0;
        for (int32_t& v : dtc) v = 0;
    }
};
HeaderStore g_header;

// Store, sizes and valid flag are reset together, so after a read that stops early TQGTRH refuses
// instead of answering with the previous file's header.
void clear_header_store() {
    g_header.clear();
    HEADER_SIZES.fill(0);
    TRANSPARENT_HEADER_VALID = 0;
}

// A size right-aligned in four columns, four asterisks when it is wider.
void put_i4(char* out, int32_t v) {
    char buf[16];
    // The width 4 is only a minimum: 12 gives two blanks and "12", while 12345 or -1234 gives five
    // characters and so ends as asterisks.
    const int n = std::snprintf(buf, sizeof buf, "%4d", v);
    if (n != 4) std::memset(out, '*', 4);
    else std::memcpy(out, buf, 4);
}

// Runs header, limits, body and item counts in that order. Each early return leaves
// TRANSPARENT_HEADER_VALID at the 0 set here first.
void read_transparent(int32_t* ERR) {
    clear_header_store();
    int32_t unit = 0;
    TQGIO("FILE", 4, &unit, ERR);
    // Named again after calling another exported routine, so that the name is TQRCST whatever that
    // call left in it.
    CURRENT_ROUTINE.assign("TQRCST");
    if (*ERR != 0) return;

    // The header is read into locals first; one that fails its checks never reaches g_header.
    int32_t version = 0, vnw[3] = {0, 0, 0}, dtc[6] = {0, 0, 0, 0, 0, 0}, sizes[11] = {};
    char nwp[40], rem[80];
    std::memset(nwp, ' ', sizeof nwp);
    std::memset(rem, ' ', sizeof rem);
    int32_t err = 0;
    READ_TRANSPARENT_HEADER(unit, version, nwp, vnw, dtc, rem, sizes, err);
    if (err != 0) {
        REPORT_MESSAGE(err, " ", 1, 0, *ERR);
        return;
    }
    // Stored before the limits and the body are checked, so the store can hold the header of a
    // file that is refused later; only the valid flag tells whether it may be given out.
    g_header.ver = version;
    std::memcpy(g_header.nwp, nwp, sizeof nwp);
    std::memcpy(g_header.vnw, vnw, sizeof vnw);
    std::memcpy(g_header.dtc, dtc, sizeof dtc);
    std::memcpy(g_header.rem, rem, sizeof rem);
    for (int k = 1; k <= 11; ++k) HEADER_SIZES(k) = sizes[k - 1];
    *ERR = 0;

    // The library's limits, in the order of the header's sizes.
    int32_t limits[11] = {};
    int32_t e2 = 0;
    TQSIZE(&limits[0], &limits[1], &limits[2], &limits[3], &limits[4], &limits[5], &limits[6], &limits[7], &limits[8],
           &limits[9], &limits[10], &e2);
    CURRENT_ROUTINE.assign("TQRCST");
    for (int k = 0; k < 11; ++k) {
        // A size equal to its limit is accepted. The first one above it ends the read with message
        // 160.
        if (sizes[k] <= limits[k]) continue;
        // "NA = 7001, max: 7000"
        char text[20];
        std::memcpy(text, "N  = ", 5);
        // The letter follows the position in the header: k = 0 gives "NA", k = 2 gives "NC" and k
        // = 10 gives "NK".
        text[1] = static_cast<char>('A' + k);
        put_i4(text + 5, sizes[k]);
        std::memcpy(text + 9, ", max: ", 7);
        put_i4(text + 16, limits[k]);
        REPORT_MESSAGE(160, std::string_view(text, 20), 20, 0, *ERR);
        return;
    }

    // The body: the items of the binary variant without frames.
    DATAFILE_KIND = 2;
    TQRBIN(ERR);
    if (*ERR != 0) return;

    int32_t used[11] = {};
    TQUSED(&used[0], &used[1], &used[2], &used[3], &used[4], &used[5], &used[6], &used[7], &used[8], &used[9],
           &used[10], &e2);
    CURRENT_ROUTINE.assign("TQRCST");
    // Sizes 4 and 5 (excess and magnetic coefficients) are not compared.
    static const int compared[] = {1, 2, 3, 6, 7, 8, 9, 10, 11};
    for (int k : compared) {
        // The counts must agree exactly, so a body with fewer items than the header announces is
        // refused as well as one with more.
        if (used[k - 1] != HEADER_SIZES(k)) {
            REPORT_MESSAGE(156, " ", 1, 0, *ERR);
            return;
        }
    }
    // Set last, once every check above has passed; TQGTRH relies on this.
    TRANSPARENT_HEADER_VALID = 1;
}

}  // namespace

}  // namespace thermocore

using namespace thermocore;

extern "C" {

void TQOPNT(const char* FILE, int64_t FILE_len, int32_t* UNIT, int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQOPNT", ERR)) return;
        // Unformatted stream access lets the header be read as plain bytes from the current
        // position. Nothing is read here; that is left to TQRCST.
        open_unit_or_report(*UNIT, FILE, FILE_len, unitio::FileStatus::Old, unitio::Form::Unformatted,
                            unitio::Access::Stream, ERR);
    });
}

void TQRCST(int32_t* ERR) {
    run_exported(ERR, [&] {
        if (!enter_exported("TQRCST", ERR)) return;
        read_transparent(ERR);
    });
}

void TQGTRH(int32_t* VER, char* NWP, int64_t NWP_len, int32_t* VNW, int32_t* DTC, char* REM, int64_t REM_len,
            int32_t* ERR) {
    run_exported(ERR, [&] {
        *ERR = 0;
        if (!enter_exported("TQGTRH", ERR)) return;
        // On message 150 the caller's output arguments other than ERR stay untouched.
        if (TRANSPARENT_HEADER_VALID != 1) {
            REPORT_MESSAGE(150, " ", 1, 0, *ERR);
            return;
        }
        *VER = g_header.ver;
        // The size is passed explicitly for want of a terminator. A shorter caller field receives
        // the leading characters, a longer one is blank-padded.
        copy_to_field(NWP, NWP_len, std::string_view(g_header.nwp, sizeof g_header.nwp));
        copy_to_field(REM, REM_len, std::string_view(g_header.rem, sizeof g_header.rem));
        for (int k = 0; k < 3; ++k) VNW[k] = g_header.vnw[k];
        for (int k = 0; k < 6; ++k) DTC[k] = g_header.dtc[k];
    });
}

}  // extern "C"
