#pragma once
// Test support: standard Base64 back to bytes, to read the sessions' output events.

#include <string>
#include <string_view>

namespace tarnwick::testing {

/// Standard Base64 (with padding) back to bytes; gives "<invalid>" for text that is not.
inline std::string base64_decode(std::string_view text) {
    constexpr std::string_view alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    if (text.size() % 4 != 0) {
        return "<invalid>";
    }
    std::string out;
    for (std::size_t i = 0; i < text.size(); i += 4) {
        unsigned value = 0;
        int pad = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const char c = text[i + k];
            const bool last_group = i + 4 == text.size();
            if (c == '=' && last_group && k >= 2 && (k == 3 || text[i + 3] == '=')) {
                ++pad;
                value <<= 6;
                continue;
            }
            const auto pos = alphabet.find(c);
            if (pos == std::string_view::npos || pad > 0) {
                return "<invalid>";
            }
            value = (value << 6) | static_cast<unsigned>(pos);
        }
        out.push_back(static_cast<char>(value >> 16));
        if (pad < 2) {
            out.push_back(static_cast<char>((value >> 8) & 0xFF));
        }
        if (pad < 1) {
            out.push_back(static_cast<char>(value & 0xFF));
        }
    }
    return out;
}

} // namespace tarnwick::testing
