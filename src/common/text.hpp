#pragma once
// Small text helpers over UTF-8: white-space trimming by the Unicode rules and conversion of
// arbitrary bytes (paths, environment values) into valid UTF-8.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tarnwick {

namespace detail {

/// Decodes one UTF-8 sequence at `text[i]`. Gives the code point and sets `length`, or gives
/// 0xFFFFFFFF with `length` = 1 for a byte that does not start a well-formed sequence (overlong
/// forms, surrogates and values above U+10FFFF are not well-formed).
inline std::uint32_t decode_utf8(std::string_view text, std::size_t i, std::size_t& length) {
    constexpr std::uint32_t invalid = 0xFFFFFFFF;
    length = 1;
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) {
        return lead;
    }
    std::size_t need = 0;
    std::uint32_t cp = 0;
    std::uint32_t min = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        need = 1, cp = lead & 0x1Fu, min = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        need = 2, cp = lead & 0x0Fu, min = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        need = 3, cp = lead & 0x07u, min = 0x10000;
    } else {
        return invalid;
    }
    if (i + need >= text.size()) {
        return invalid;
    }
    for (std::size_t k = 1; k <= need; ++k) {
        const unsigned char c = byte(i + k);
        if ((c & 0xC0u) != 0x80u) {
            return invalid;
        }
        cp = (cp << 6) | (c & 0x3Fu);
    }
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
        return invalid;
    }
    length = need + 1;
    return cp;
}

/// Unicode's White_Space property.
constexpr bool is_unicode_space(std::uint32_t cp) {
    return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
           (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F || cp == 0x205F ||
           cp == 0x3000;
}

} // namespace detail

/// `text` without its leading and trailing Unicode white space.
inline std::string_view trim_unicode_space(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = 0;
        if (!detail::is_unicode_space(detail::decode_utf8(text, begin, length))) {
            break;
        }
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        // Step back to the start of the last sequence (at most four bytes).
        std::size_t start = end - 1;
        while (start > begin && end - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0u) == 0x80u) {
            --start;
        }
        std::size_t length = 0;
        const std::uint32_t cp = detail::decode_utf8(text, start, length);
        if (start + length != end || !detail::is_unicode_space(cp)) {
            break;
        }
        end = start;
    }
    return text.substr(begin, end - begin);
}

/// True when `text` is empty once leading and trailing Unicode white space is removed.
inline bool is_blank(std::string_view text) {
    return trim_unicode_space(text).empty();
}

/// True when `text` is well-formed UTF-8.
inline bool is_valid_utf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 0;
        if (detail::decode_utf8(text, i, length) == 0xFFFFFFFF) {
            return false;
        }
        i += length;
    }
    return true;
}

/// `bytes` as UTF-8 text, every byte that is not part of a well-formed sequence replaced by U+FFFD.
inline std::string to_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        std::size_t length = 0;
        if (detail::decode_utf8(bytes, i, length) == 0xFFFFFFFF) {
            out.append("\xEF\xBF\xBD");
        } else {
            out.append(bytes, i, length);
        }
        i += length;
    }
    return out;
}

} // namespace tarnwick
