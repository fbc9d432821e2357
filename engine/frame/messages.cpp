#include "messages.hpp"

#include "not_built.hpp"

namespace thermocore {
void REPORT_MESSAGE(int32_t, std::string_view, int32_t, int32_t, int32_t&) {
    not_built("REPORT_MESSAGE");
}
void PUT_INT_FIELD(int32_t, int32_t, int32_t) { not_built("PUT_INT_FIELD"); }
}  // namespace thermocore
