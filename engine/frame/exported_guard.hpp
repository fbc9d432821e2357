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

extern int32_t DERIVATIVES_PENDING;
void COMPLETE_PENDING_DERIVATIVES();

// Counts the calls that may change the data (every routine but the
// calculations, TQSETC and TQGETR): values kept from one calculation for the
// next are taken only while it is unchanged.
extern uint64_t DATA_CHANGES;

// For the routines that neither read the heat capacities of the last
// equilibrium nor change what their completion needs (the calculation
// routines that settle them themselves, TQSETC, TQGETR).
template <class Body>
inline void run_exported_leaving_derivatives(int32_t* ERR, Body&& body) noexcept {
    try {
        body();
    } catch (const std::exception& e) {
        report_internal_stop(e.what(), ERR);
    } catch (...) {
        report_internal_stop("internal failure", ERR);
    }
}

// Every other routine first completes heat capacities left for later, and
// counts as one that may change the data.
template <class Body>
inline void run_exported(int32_t* ERR, Body&& body) noexcept {
    ++DATA_CHANGES;
    run_exported_leaving_derivatives(ERR, [&] {
        if (DERIVATIVES_PENDING != 0) COMPLETE_PENDING_DERIVATIVES();
        body();
    });
}

}  // namespace thermocore
