// Routines whose subsystem is not written yet stop through not_built(), and
// every exported routine runs its body inside run_exported(), so that no C++
// exception ever reaches a caller of the C interface.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace thermocore {

struct NotBuilt : std::runtime_error {
    explicit NotBuilt(const std::string& name) : std::runtime_error("not built yet: " + name) {}
};

[[noreturn]] inline void not_built(const char* name) { throw NotBuilt(name); }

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
