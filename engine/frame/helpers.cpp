/*
 * Gives the engine its 1-based text scans and its loops over inclusive ranges of based arrays. The
 * scans count positions from 1, so each subtracts one to index the view, and a scan that runs to
 * the end without a hit answers one past the length. The loops keep no state and check no bounds,
 * so the caller answers for the indices.
 */
#include "helpers.hpp"

#include <cmath>

namespace thermocore {

namespace {

// Membership in a two-character set: the first character always belongs, the
// second only when it is not a blank.
bool in_set(char c, std::string_view set) {
    // Without this test set[0] would read past an empty view. As nothing belongs to an empty set,
    // a skip then stops at once and a scan runs to the end.
    if (set.empty()) return false;
    if (c == set[0]) return true;
    return set.size() > 1 && set[1] != ' ' && c == set[1];
}

}  // namespace

int32_t TRIMMED_LENGTH(std::string_view s) {
    int32_t n = static_cast<int32_t>(s.size());
    while (n > 0 && s[static_cast<std::size_t>(n) - 1] == ' ') --n;
    // Blank or empty text still counts as length 1, so callers must not index an empty view by
    // this result.
    return n > 0 ? n : 1;
}

int32_t SKIP_CHAR_SET(std::string_view s, int32_t start, std::string_view set) {
    const int32_t len = static_cast<int32_t>(s.size());
    // A start already past the end comes back unchanged, not as len + 1; a start below 1 is raised
    // to 1.
    if (start > len) return start;
    for (int32_t i = start < 1 ? 1 : start; i <= len; ++i) {
        if (!in_set(s[static_cast<std::size_t>(i) - 1], set)) return i;
    }
    return len + 1;
}

int32_t SCAN_CHAR_SET(std::string_view s, int32_t start, std::string_view set) {
    const int32_t len = static_cast<int32_t>(s.size());
    if (start > len) return start;
    for (int32_t i = start < 1 ? 1 : start; i <= len; ++i) {
        if (in_set(s[static_cast<std::size_t>(i) - 1], set)) return i;
    }
    return len + 1;
}

int32_t FIND_CHAR_POSITION(std::string_view set, char c) {
    // Needed because TRIMMED_LENGTH answers 1 for an empty set, and the loop would then read
    // set[0].
    if (set.empty()) return 0;
    const int32_t n = TRIMMED_LENGTH(set);
    for (int32_t i = 1; i <= n; ++i) {
        if (set[static_cast<std::size_t>(i) - 1] == c) return i;
    }
    return 0;
}

void FILL_REAL_RANGE(int32_t first, int32_t last, double* a, double value) {
    for (int32_t i = first; i <= last; ++i) a[i] = value;
}

void FILL_INT_RANGE(int32_t first, int32_t last, int32_t* a, int32_t value) {
    for (int32_t i = first; i <= last; ++i) a[i] = value;
}

void COPY_REAL_RANGE(int32_t first, int32_t last, double* a, const double* b) {
    // Copies upwards, so overlapping sections come out right only when a does not begin after b.
    for (int32_t i = first; i <= last; ++i) a[i] = b[i];
}

void COPY_INT_RANGE(int32_t first, int32_t last, int32_t* a, const int32_t* b) {
    for (int32_t i = first; i <= last; ++i) a[i] = b[i];
}

void ADD_REAL_RANGE(int32_t first, int32_t last, double* a, const double* b) {
    for (int32_t i = first; i <= last; ++i) a[i] += b[i];
}

double SUM_REAL_RANGE(int32_t first, int32_t last, const double* a) {
    double sum = 0.0;
    for (int32_t i = first; i <= last; ++i) sum += a[i];
    return sum;
}

double COMPUTE_DOT_PRODUCT(int32_t first, int32_t last, const double* a, const double* b) {
    double sum = 0.0;
    for (int32_t i = first; i <= last; ++i) sum += a[i] * b[i];
    return sum;
}

double SCALE_REAL_RANGE(int32_t first, int32_t last, double* a, double s) {
    // A zero divisor leaves the array as it was, and the 0 returned tells the caller that nothing
    // was scaled.
    if (s == 0.0) return 0.0;
    // Multiplied by the reciprocal, as every caller expects to the last bit.
    const double r = 1.0 / s;
    for (int32_t i = first; i <= last; ++i) a[i] *= r;
    return r;
}

// With a = 1.0000001, b = 1 and tol = 1e6, d is about 1e-7 and d * tol about 0.1, less than 1, so
// a becomes exactly 0. When b is 0 the test fails and a stays as it is.
double SUBTRACT_GUARDED(double& a, double b, double tol) {
    const double d = a - b;
    // The difference is noise when b outweighs it by more than tol.
    a = std::fabs(b) > std::fabs(d) * tol ? 0.0 : d;
    return std::fabs(b);
}

void SWAP_INT(int32_t& a, int32_t& b) {
    const int32_t t = a;
    a = b;
    b = t;
}

void SWAP_REAL(double& a, double& b) {
    const double t = a;
    a = b;
    b = t;
}

}  // namespace thermocore
