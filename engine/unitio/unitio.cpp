#include "unitio.hpp"

#include <stdexcept>

namespace thermocore::unitio {
// Placeholders until the unit layer is written.
int open_unit(int, std::string_view, FileStatus, Form, Access) { throw std::runtime_error("not built yet: open_unit"); }
int close_unit(int) { throw std::runtime_error("not built yet: close_unit"); }
bool is_connected(int) { throw std::runtime_error("not built yet: is_connected"); }
int write_record(int, std::string_view) { throw std::runtime_error("not built yet: write_record"); }
}  // namespace thermocore::unitio
