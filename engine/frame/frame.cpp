#include "frame.hpp"

#include "not_built.hpp"
#include "thermocore.h"

namespace thermocore {
void CHECK_LIBRARY_STATE(int32_t, int32_t&) { not_built("CHECK_LIBRARY_STATE"); }
bool enter_exported(std::string_view, int32_t*, bool) { not_built("enter_exported"); }
void report_internal_stop(const char*, int32_t* ERR) noexcept { *ERR = -1; }
}  // namespace thermocore

extern "C" {
void TQAHS(int32_t* ERR) { thermocore::run_exported(ERR, [] { thermocore::not_built("TQAHS"); }); }
void TQERR(char* MESSAGES, int64_t MESSAGES_len, int32_t* ERR) { thermocore::run_exported(ERR, [] { thermocore::not_built("TQERR"); }); }
void TQCPRT(int32_t* ERR) { thermocore::run_exported(ERR, [] { thermocore::not_built("TQCPRT"); }); }
void TQVERS(int32_t* VERSION, int32_t* ERR) { thermocore::run_exported(ERR, [] { thermocore::not_built("TQVERS"); }); }
void TQGIO(const char* OPTION, int64_t OPTION_len, int32_t* VALUE, int32_t* ERR) { thermocore::run_exported(ERR, [] { thermocore::not_built("TQGIO"); }); }
void TQCIO(const char* OPTION, int64_t OPTION_len, int32_t* VALUE, int32_t* ERR) { thermocore::run_exported(ERR, [] { thermocore::not_built("TQCIO"); }); }
void TQOPEN(const char* FILE, int64_t FILE_len, int32_t* UNIT, int32_t* ERR) { thermocore::run_exported(ERR, [] { thermocore::not_built("TQOPEN"); }); }
void TQCLOS(int32_t* UNIT, int32_t* ERR) { thermocore::run_exported(ERR, [] { thermocore::not_built("TQCLOS"); }); }
void TQWSTR(const char* OPTION, int64_t OPTION_len, const char* TEXT, int64_t TEXT_len, int32_t* ERR) { thermocore::run_exported(ERR, [] { thermocore::not_built("TQWSTR"); }); }
void TQSIZE(int32_t* NA, int32_t* NB, int32_t* NC, int32_t* ND, int32_t* NE, int32_t* NF, int32_t* NG, int32_t* NH, int32_t* NI, int32_t* NJ, int32_t* NK, int32_t* ERR) { thermocore::run_exported(ERR, [] { thermocore::not_built("TQSIZE"); }); }
void TQUSED(int32_t* NA, int32_t* NB, int32_t* NC, int32_t* ND, int32_t* NE, int32_t* NF, int32_t* NG, int32_t* NH, int32_t* NI, int32_t* NJ, int32_t* NK, int32_t* ERR) { thermocore::run_exported(ERR, [] { thermocore::not_built("TQUSED"); }); }
void TQNSIZ(int32_t* N1, int32_t* N2, int32_t* N3, int32_t* N4, int32_t* N5, int32_t* N6, int32_t* N7, int32_t* N8, int32_t* N9, int32_t* N10, int32_t* N11, int32_t* N12, int32_t* N13, int32_t* N14, int32_t* ERR) { thermocore::run_exported(ERR, [] { thermocore::not_built("TQNSIZ"); }); }
void TQNUSE(int32_t* N1, int32_t* N2, int32_t* N3, int32_t* N4, int32_t* N5, int32_t* N6, int32_t* N7, int32_t* N8, int32_t* N9, int32_t* N10, int32_t* N11, int32_t* N12, int32_t* N13, int32_t* N14, int32_t* ERR) { thermocore::run_exported(ERR, [] { thermocore::not_built("TQNUSE"); }); }
}
