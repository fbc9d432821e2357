// String and array helpers shared by every engine subsystem.
//
// Character sets are two-character fields: the first character always
// belongs to the set, the second only when it is not a blank. Array
// arguments are based sections: a[i] is element i of the range (pass
// ARRAY.based() or ARRAY2.col(k)). Every range routine does nothing, and a
// summing routine returns 0, when last < first.
#pragma once

#include <cstdint>
#include <cstring>
#include <string_view>

namespace thermocore {

int32_t TRIMMED_LENGTH(std::string_view s);
int32_t SKIP_CHAR_SET(std::string_view s, int32_t start, std::string_view set);
int32_t SCAN_CHAR_SET(std::string_view s, int32_t start, std::string_view set);
int32_t FIND_CHAR_POSITION(std::string_view set, char c);

void FILL_REAL_RANGE(int32_t first, int32_t last, double* a, double value);
void FILL_INT_RANGE(int32_t first, int32_t last, int32_t* a, int32_t value);
void COPY_REAL_RANGE(int32_t first, int32_t last, double* a, const double* b);
void COPY_INT_RANGE(int32_t first, int32_t last, int32_t* a, const int32_t* b);
void ADD_REAL_RANGE(int32_t first, int32_t last, double* a, const double* b);
double SUM_REAL_RANGE(int32_t first, int32_t last, const double* a);
double COMPUTE_DOT_PRODUCT(int32_t first, int32_t last, const double* a, const double* b);
double SCALE_REAL_RANGE(int32_t first, int32_t last, double* a, double s);
double SUBTRACT_GUARDED(double& a, double b, double tol);
void SWAP_INT(int32_t& a, int32_t& b);
void SWAP_REAL(double& a, double& b);

// Whether a[0..n) and b[0..n) hold the same bits: a kept result stands for a
// repeated input only when the input is exactly the same.
inline bool same_bits(const double* a, const double* b, int32_t n) {
    uint64_t differ = 0;
    for (int32_t k = 0; k < n; ++k) {
        uint64_t u, v;
        std::memcpy(&u, &a[k], sizeof u);
        std::memcpy(&v, &b[k], sizeof v);
        differ |= u ^ v;
    }
    return differ == 0;
}

}  // namespace thermocore
