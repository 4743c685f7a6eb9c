#pragma once
// Letter case of ASCII letters only, where the rule compares paths or names that way.

#include <algorithm>
#include <string_view>

namespace tarnwick {

constexpr char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

/// Equal length and equal bytes once A to Z are turned into a to z.
constexpr bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return lower_ascii(x) == lower_ascii(y);
           });
}

} // namespace tarnwick
