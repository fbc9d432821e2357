#include "options.hpp"

#include "not_built.hpp"

namespace thermocore {
void PARSE_OPTION_KEYWORD(int32_t, std::string_view, int32_t&) { not_built("PARSE_OPTION_KEYWORD"); }
void MATCH_KEYWORD_PREFIX(std::string_view, std::string_view, int32_t) {
    not_built("MATCH_KEYWORD_PREFIX");
}
int32_t significant_length(std::string_view) { not_built("significant_length"); }
}  // namespace thermocore
