#include "units.hpp"

#include "not_built.hpp"
#include "thermocore.h"

namespace thermocore {
void APPLY_SYSTEM_UNITS() { not_built("APPLY_SYSTEM_UNITS"); }
}  // namespace thermocore

extern "C" {
void TQGSU(const char* OPTION, int64_t OPTION_len, char* UNIT, int64_t UNIT_len, int32_t* ERR) { thermocore::run_exported(ERR, [] { thermocore::not_built("TQGSU"); }); }
void TQCSU(const char* OPTION, int64_t OPTION_len, const char* UNIT, int64_t UNIT_len, int32_t* ERR) { thermocore::run_exported(ERR, [] { thermocore::not_built("TQCSU"); }); }
}
