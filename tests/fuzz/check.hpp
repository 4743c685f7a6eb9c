#pragma once
// What the fuzz targets share: a property check that stops the run with a message, which the
// fuzzer then reports as a finding, keeping the input.

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace tarnwick::fuzz {

inline void require(bool holds, std::string_view what, const std::string& detail = {}) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n%s\n", std::string(what).c_str(), detail.c_str());
        std::abort();
    }
}

} // namespace tarnwick::fuzz
