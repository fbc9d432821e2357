// Every exported routine runs its body inside run_exported(), so that no C++
// exception ever reaches a caller of the C interface.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace thermocore {

// Puts a stop that escaped an engine routine into the message lines (line 1
// the reason) and answers ERR = -1.
void report_internal_stop(const char* what, int32_t* ERR) noexcept;

template <class Body>
inline void run_exported(int32_t* ERR, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        report_internal_stop(e.what(), ERR);
    } catch (...) {
        report_internal_stop("internal failure", ERR);
    }
}

}  // namespace thermocore
