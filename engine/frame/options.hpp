// Option keywords: the sixteen keyword tables and their matcher.
#pragma once

#include <cstdint>
#include <string_view>

namespace thermocore {

// Matches option against keyword table 1..16; on a fit OPTION_INDEX holds the
// keyword's number and err is left as it was; otherwise message 201.
void PARSE_OPTION_KEYWORD(int32_t table, std::string_view option, int32_t& err);

// Tests one keyword (case-pair string, max_length letters) against option.
void MATCH_KEYWORD_PREFIX(std::string_view option, std::string_view keyword, int32_t max_length);

// Length of the significant part of an option or unit word: up to, not
// including, the first blank at position 2 or later (at least 1).
int32_t significant_length(std::string_view option);

}  // namespace thermocore
