// Text-macro substitution: a name is replaced by a value, up to a limit, in a
// text that keeps its length. Inserted values are never searched again.
#include "charpak.hpp"
#include "charpak_internal.hpp"
#include "charpak_io.hpp"

#include <array>

namespace thermocore {

using namespace charpak_detail;

namespace {

// Lower-case copies of the name and of the search window when case is
// ignored.
std::array<char, MACRO_WORKSPACE_SIZE> name_workspace;
std::array<char, MACRO_WORKSPACE_SIZE> window_workspace;

int64_t used_length(std::string_view field, bool trim) {
    return trim ? PRINTABLE_LENGTH(field) : field_length(field);
}

void write_workspace_warning(int64_t needed) {
    // The first three lines are a blank and a 79-character field.
    std::array<char, 79> line;
    (void)format_into(line, "(A)", {std::string_view("INTERNAL BUFFER WARNING: Insufficient workspace.")});
    write_standard_output("(1X,A79)", {std::string_view(line.data(), line.size())});
    (void)format_into(line, "(A,1X,I6)", {std::string_view("Workspace available:"), MACRO_WORKSPACE_SIZE});
    write_standard_output("(1X,A79)", {std::string_view(line.data(), line.size())});
    const auto needed32 = static_cast<int32_t>(std::min<int64_t>(needed, INT32_MAX));
    (void)format_into(line, "(A,1X,I6)", {std::string_view("Workspace needed:"), needed32});
    write_standard_output("(1X,A79)", {std::string_view(line.data(), line.size())});
    write_standard_output("(TR1,A)", {std::string_view("You will need to re-compile <ZazIdo>")});
}

}  // namespace

void FIND_MACRO(std::string_view name, std::string_view window, std::span<char> name_work,
                std::span<char> window_work, bool match_case, bool trim, int32_t& first,
                int32_t& last, bool& found) {
    const int64_t nl = used_length(name, trim);
    if (match_case) {
        first = index_of(window, name.substr(0, static_cast<size_t>(nl)));
    } else {
        const size_t name_copy = std::min(static_cast<size_t>(nl), name_work.size());
        const size_t window_copy = std::min(window.size(), window_work.size());
        std::copy_n(name.data(), name_copy, name_work.data());
        std::copy_n(window.data(), window_copy, window_work.data());
        TO_LOWER_CASE(name_work.first(name_copy));
        TO_LOWER_CASE(window_work.first(window_copy));
        // A name longer than the workspace is never found.
        first = name_copy < static_cast<size_t>(nl)
                    ? 0
                    : index_of({window_work.data(), window_copy}, {name_work.data(), name_copy});
    }
    found = first >= 1;
    if (found) last = static_cast<int32_t>(first + nl - 1);
}

void SUBSTITUTE_TEXT_MACROS(std::string_view limit, bool match_case, bool trim,
                            std::string_view name, std::string_view value, std::span<char> text,
                            int32_t& length) {
    const auto vl = static_cast<int32_t>(used_length(value, trim));
    const int64_t n = field_length(text);
    const int64_t needed = std::max<int64_t>(field_length(name), n);
    length = static_cast<int32_t>(std::min<int64_t>(needed, INT32_MAX));
    if (needed > MACRO_WORKSPACE_SIZE) write_workspace_warning(needed);

    int64_t max_count = n;
    if (!equal_padded(limit, "*")) {
        int32_t read_limit = 0;
        if (read_from(limit, "(I9)", read_limit) == 0) max_count = read_limit;
    }

    int32_t first = 0;
    int32_t last = 0;
    bool found = false;
    int64_t start = 1;  // the window is text positions start..n
    int64_t made = 0;
    FIND_MACRO(name, view_of(text), name_workspace, window_workspace, match_case, trim, first,
               last, found);
    if (max_count >= 1) {
        while (found) {
            const auto at = static_cast<int32_t>(start - 1 + first);
            const auto to = static_cast<int32_t>(start - 1 + last);
            REPLACE_SUBSTRING(value, vl, text, at, to);
            ++made;
            // An empty name replaced by an empty value changes nothing more.
            if (made >= max_count || (vl == 0 && last < first)) break;
            start = static_cast<int64_t>(at) + vl;
            if (start > n + 1) break;
            FIND_MACRO(name, view_of(text).substr(static_cast<size_t>(start - 1)), name_workspace,
                       window_workspace, match_case, trim, first, last, found);
        }
    }
    length = PRINTABLE_LENGTH(view_of(text));
}

}  // namespace thermocore
