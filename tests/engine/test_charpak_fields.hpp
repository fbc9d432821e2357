// Text fields for the character package's tests.
#pragma once

#include <span>
#include <string>

namespace charpak_test {

inline std::span<char> field(std::string& s) { return {s.data(), s.size()}; }

inline std::string padded(std::string s, size_t n) {
    s.resize(n, ' ');
    return s;
}

}  // namespace charpak_test
