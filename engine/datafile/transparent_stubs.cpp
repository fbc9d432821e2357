// Placeholders for the transparent data-file routines; each stops with
// "not built yet" until the transparent reader exists.
#include "thermocore.h"

#include "frame/not_built.hpp"

extern "C" {

TQ_EXPORT void TQOPNT(const char*, int64_t, int32_t*, int32_t* ERR) {
    thermocore::run_exported(ERR, [] { thermocore::not_built("TQOPNT"); });
}

TQ_EXPORT void TQRCST(int32_t* ERR) {
    thermocore::run_exported(ERR, [] { thermocore::not_built("TQRCST"); });
}

TQ_EXPORT void TQGTRH(int32_t*, char*, int64_t, int32_t*, int32_t*, char*, int64_t, int32_t* ERR) {
    thermocore::run_exported(ERR, [] { thermocore::not_built("TQGTRH"); });
}

}  // extern "C"
