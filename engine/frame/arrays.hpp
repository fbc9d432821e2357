// Fixed-bound arrays and blank-padded text fields of the engine data area.
//
// The engine's tables keep their documented index bounds (usually from 1) and
// column-major order: element (i,k) follows (i-1,k), so one column can be
// handed on as a one-dimensional section through col(). Index checks are on
// when THERMOCORE_CHECK_BOUNDS is defined (Debug and test builds).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace thermocore {

// Reports an index outside an array's bounds and aborts. The array is named
// when it is one of the registered data-area items.
[[noreturn]] void bounds_failure(const void* array, long index, long lo, long hi,
                                 int dimension);

#ifdef THERMOCORE_CHECK_BOUNDS
#define THERMOCORE_BOUNDS(arr, i, lo, hi, dim)                                   \
    do {                                                                         \
        if ((i) < (lo) || (i) > (hi)) ::thermocore::bounds_failure(arr, i, lo, hi, dim); \
    } while (0)
#else
#define THERMOCORE_BOUNDS(arr, i, lo, hi, dim) ((void)0)
#endif

template <class T, int Lo, int Hi>
struct FArray1 {
    static_assert(Hi >= Lo);
    static constexpr int lo = Lo;
    static constexpr int hi = Hi;
    static constexpr int size = Hi - Lo + 1;
    // Storage starts at index min(Lo, 0): a based section (below) then points
    // at a real element, never before the storage. The lead elements below
    // Lo are never used.
    static constexpr int lead = Lo > 0 ? Lo : 0;
    T s[lead + size];

    T* data() { return s + lead; }
    const T* data() const { return s + lead; }

    T& operator()(int i) {
        THERMOCORE_BOUNDS(this, i, Lo, Hi, 1);
        return s[lead + (i - Lo)];
    }
    const T& operator()(int i) const {
        THERMOCORE_BOUNDS(this, i, Lo, Hi, 1);
        return s[lead + (i - Lo)];
    }
    // Pointer to element i, for passing a section on. i may be Hi+1 (end).
    T* ptr(int i) {
        THERMOCORE_BOUNDS(this, i, Lo, Hi + 1, 1);
        return s + lead + (i - Lo);
    }
    const T* ptr(int i) const {
        THERMOCORE_BOUNDS(this, i, Lo, Hi + 1, 1);
        return s + lead + (i - Lo);
    }
    // Pointer p such that p[i] is element i (a section indexed like the array).
    T* based() { return s + (lead - Lo); }
    const T* based() const { return s + (lead - Lo); }
    T* begin() { return data(); }
    T* end() { return data() + size; }
    const T* begin() const { return data(); }
    const T* end() const { return data() + size; }
    void fill(const T& v) {
        for (auto& x : *this) x = v;
    }
};

template <class T, int Lo1, int Hi1, int Lo2, int Hi2>
struct FArray2 {
    static_assert(Hi1 >= Lo1 && Hi2 >= Lo2);
    static constexpr int lo1 = Lo1, hi1 = Hi1, lo2 = Lo2, hi2 = Hi2;
    static constexpr int rows = Hi1 - Lo1 + 1;
    static constexpr int cols = Hi2 - Lo2 + 1;
    static constexpr std::size_t count = static_cast<std::size_t>(rows) * cols;
    // As for FArray1: lead elements so that a column section (col) points
    // into the storage.
    static constexpr int lead = Lo1 > 0 ? Lo1 : 0;
    T s[lead + count];

    T* data() { return s + lead; }
    const T* data() const { return s + lead; }

    T& operator()(int i, int k) {
        THERMOCORE_BOUNDS(this, i, Lo1, Hi1, 1);
        THERMOCORE_BOUNDS(this, k, Lo2, Hi2, 2);
        return s[lead + (i - Lo1) + static_cast<std::size_t>(k - Lo2) * rows];
    }
    const T& operator()(int i, int k) const {
        THERMOCORE_BOUNDS(this, i, Lo1, Hi1, 1);
        THERMOCORE_BOUNDS(this, k, Lo2, Hi2, 2);
        return s[lead + (i - Lo1) + static_cast<std::size_t>(k - Lo2) * rows];
    }
    // Pointer to element (i,k); column k is contiguous from there on.
    T* ptr(int i, int k) {
        THERMOCORE_BOUNDS(this, i, Lo1, Hi1 + 1, 1);
        THERMOCORE_BOUNDS(this, k, Lo2, Hi2, 2);
        return s + lead + (i - Lo1) + static_cast<std::size_t>(k - Lo2) * rows;
    }
    const T* ptr(int i, int k) const {
        THERMOCORE_BOUNDS(this, i, Lo1, Hi1 + 1, 1);
        THERMOCORE_BOUNDS(this, k, Lo2, Hi2, 2);
        return s + lead + (i - Lo1) + static_cast<std::size_t>(k - Lo2) * rows;
    }
    // Column k as a section p with p[i] = element (i,k) for i in Lo1..Hi1.
    T* col(int k) {
        THERMOCORE_BOUNDS(this, k, Lo2, Hi2, 2);
        return s + (lead - Lo1) + static_cast<std::size_t>(k - Lo2) * rows;
    }
    const T* col(int k) const {
        THERMOCORE_BOUNDS(this, k, Lo2, Hi2, 2);
        return s + (lead - Lo1) + static_cast<std::size_t>(k - Lo2) * rows;
    }
    void fill(const T& v) {
        for (std::size_t j = 0; j < count; ++j) s[lead + j] = v;
    }
};

// A constant table read from index lo on (t[i] is its element i - lo), for
// tables written with other bounds than the storage has; unlike a shifted
// pointer it never points outside the storage.
template <class T>
struct OffsetTable {
    const T* p;
    int lo;
    const T& operator[](int i) const { return p[i - lo]; }
};

// A fixed-width text field, blank-padded like the engine keeps its names.
// A field in static storage starts as zero bytes ("empty"); view() shows it
// as it is, text() with trailing blanks and zero bytes removed.
template <int N>
struct FChar {
    static constexpr int length = N;
    char c[N];

    // Character at 1-based position i.
    char& at(int i) {
        THERMOCORE_BOUNDS(this, i, 1, N, 1);
        return c[i - 1];
    }
    char at(int i) const {
        THERMOCORE_BOUNDS(this, i, 1, N, 1);
        return c[i - 1];
    }
    std::string_view view() const { return std::string_view(c, N); }
    // True when the field begins with s (view().substr(0, s.size()) == s).
    // Against a literal the size is known where this is inlined, and the
    // compare of a fixed small size is done inline in a few word compares:
    // the model-code tests of every phase evaluation stay clear of a library
    // call and of a loop over the characters.
    bool begins_with(std::string_view s) const {
        if (s.size() > static_cast<std::size_t>(N)) return false;
        return s.empty() || std::memcmp(c, s.data(), s.size()) == 0;
    }
    // True when the field is exactly s (view() == s).
    bool is(std::string_view s) const {
        return s.size() == static_cast<std::size_t>(N) && std::memcmp(c, s.data(), N) == 0;
    }
    std::string_view text() const {
        int n = N;
        while (n > 0 && (c[n - 1] == ' ' || c[n - 1] == '\0')) --n;
        return std::string_view(c, static_cast<std::size_t>(n));
    }
    // Copy s in, blank-padded on the right or truncated to N.
    void assign(std::string_view s) {
        std::size_t n = s.size() < static_cast<std::size_t>(N) ? s.size() : N;
        std::memcpy(c, s.data(), n);
        std::memset(c + n, ' ', N - n);
    }
    void blank() { std::memset(c, ' ', N); }
    FChar& operator=(std::string_view s) {
        assign(s);
        return *this;
    }
    bool operator==(std::string_view s) const {
        if (s.size() == static_cast<std::size_t>(N)) return is(s);
        // Fortran-style comparison: the shorter side is blank-padded.
        std::size_t n = s.size() > static_cast<std::size_t>(N) ? s.size() : N;
        for (std::size_t i = 0; i < n; ++i) {
            char a = i < static_cast<std::size_t>(N) ? c[i] : ' ';
            char b = i < s.size() ? s[i] : ' ';
            if (a != b) return false;
        }
        return true;
    }
};

// Copy src into a caller's field of length len: blank-padded or truncated.
inline void copy_to_field(char* dst, int64_t len, std::string_view src) {
    if (len <= 0) return;
    std::size_t n = src.size() < static_cast<std::size_t>(len) ? src.size()
                                                                : static_cast<std::size_t>(len);
    std::memcpy(dst, src.data(), n);
    std::memset(dst + n, ' ', static_cast<std::size_t>(len) - n);
}

// A caller's character argument as a view (negative lengths count as 0).
inline std::string_view field_view(const char* s, int64_t len) {
    return std::string_view(s, len > 0 ? static_cast<std::size_t>(len) : 0);
}

}  // namespace thermocore
