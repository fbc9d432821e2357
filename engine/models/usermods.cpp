// The user-model hooks as delivered with the engine: they return at once, so
// every output keeps the value the caller put in. A user model replaces this
// file.
#include "thermocore.h"

extern "C" {

void USERGP(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, double*, double*, double*, double*, double*,
            double*, double*, char*, int64_t, int32_t*, double*, double*, double*, double*, double*, double*) {}

void USERGX(int32_t*, int32_t*, int32_t*, int32_t*, int32_t*, double*, double*, double*, double*, double*,
            double*, char*, int64_t, int32_t*, double*, double*) {}

void USERGG(int32_t*, int32_t*, double*, double*, double*, double*, double*, double*, double*, double*, char*,
            int64_t, int32_t*, double*) {}

}  // extern "C"
