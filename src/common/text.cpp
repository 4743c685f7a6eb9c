/*
 * Decodes UTF-8 one code point at a time with decode_utf8_at, and every other function here steps
 * through text by the length it returns, so invalid bytes are split the same way everywhere. On
 * top of that sit white-space trimming and testing, validation, repair of bytes into UTF-8 with
 * U+FFFD, and conversions between UTF-8 and UTF-16 in both directions. The path helpers pass a
 * std::filesystem::path's native string, narrow or wide, through those conversions, so paths
 * always cross as UTF-8.
 */
#include "common/text.hpp"

namespace tarnwick {
namespace {

bool in_range(unsigned char byte, unsigned char low, unsigned char high) {
    return byte >= low && byte <= high;
}

} // namespace

Utf8Step decode_utf8_at(std::string_view text, std::size_t pos) {
    const auto lead = static_cast<unsigned char>(text[pos]);
    // ASCII is its own code point; every other lead byte needs continuation bytes.
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    std::size_t length;
    char32_t code_point;
    // The range allowed for the second byte excludes overlong forms, surrogates and values above
    // U+10FFFF, so that every invalid sequence is cut at its maximal valid prefix.
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    // Leads 0xC0 and 0xC1 could only start overlong two-byte forms and 0xF5 and up exceed
    // U+10FFFF, so with stray continuation bytes they reach the final branch as one-byte errors.
    if (in_range(lead, 0xC2, 0xDF)) {
        length = 2;
        code_point = lead & 0x1F;
    } else if (in_range(lead, 0xE0, 0xEF)) {
        length = 3;
        code_point = lead & 0x0F;
        if (lead == 0xE0) {
            second_low = 0xA0;
        } else if (lead == 0xED) {
            second_high = 0x9F;
        }
    } else if (in_range(lead, 0xF0, 0xF4)) {
        length = 4;
        code_point = lead & 0x07;
        if (lead == 0xF0) {
            second_low = 0x90;
        } else if (lead == 0xF4) {
            second_high = 0x8F;
        }
    } else {
        // The default step: invalid, with length 1.
        return {};
    }
    for (std::size_t i = 1; i < length; ++i) {
        if (pos + i >= text.size()) {
            // A truncated sequence: the i bytes seen so far form the invalid subsequence, so E2 82
            // at the end of the text gives length 2.
            return {0, i, false};
        }
        const auto byte = static_cast<unsigned char>(text[pos + i]);
        const bool fits = i == 1 ? in_range(byte, second_low, second_high) : in_range(byte, 0x80, 0xBF);
        if (!fits) {
            return {0, i, false};
        }
        // Each continuation byte adds six bits: E2 82 AC gives 0x2, then 0x82, then 0x20AC.
        code_point = (code_point << 6) | (byte & 0x3F);
    }
    return {code_point, length, true};
}

// The byte count follows the code point's range: 0x20AC is below 0x10000, so it gets three bytes,
// E2 82 AC.
void append_utf8(std::string& out, char32_t code_point) {
    if (code_point < 0x80) {
        out.push_back(static_cast<char>(code_point));
    } else if (code_point < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (code_point >> 6)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else if (code_point < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (code_point >> 12)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (code_point >> 18)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((code_point >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (code_point & 0x3F)));
    }
}

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000;
}

std::string_view trim_unicode_space(std::string_view text) {
    std::size_t begin = 0;
    std::size_t end = 0; // one past the last byte that is not white space
    bool leading = true;
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Step step = decode_utf8_at(text, pos);
        // An invalid sequence counts as content, so trimming never cuts through or past bytes that
        // do not decode.
        const bool space = step.valid && is_unicode_white_space(step.code_point);
        if (!space) {
            if (leading) {
                begin = pos;
                leading = false;
            }
            end = pos + step.length;
        }
        pos += step.length;
    }
    // Text made only of white space yields an empty view rather than a substring of the text.
    return leading ? std::string_view() : text.substr(begin, end - begin);
}

bool is_blank(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Step step = decode_utf8_at(text, pos);
        if (!step.valid || !is_unicode_white_space(step.code_point)) {
            return false;
        }
        pos += step.length;
    }
    return true;
}

bool is_valid_utf8(std::string_view text) {
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Step step = decode_utf8_at(text, pos);
        if (!step.valid) {
            return false;
        }
        pos += step.length;
    }
    return true;
}

std::string to_utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    std::size_t run = 0; // start of the pending stretch of valid bytes
    for (std::size_t pos = 0; pos < bytes.size();) {
        // ASCII bytes are valid on their own, so they stay in the pending run without being
        // decoded.
        if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
            ++pos;
            continue;
        }
        const Utf8Step step = decode_utf8_at(bytes, pos);
        if (!step.valid) {
            // Valid bytes are copied in runs, and each maximal invalid subsequence is replaced by
            // one U+FFFD (EF BF BD); "a\xE2\x82" becomes "a" followed by a single U+FFFD.
            out.append(bytes, run, pos - run);
            out.append("\xEF\xBF\xBD");
            run = pos + step.length;
        }
        pos += step.length;
    }
    out.append(bytes, run, bytes.size() - run);
    return out;
}

std::string utf16_to_utf8_lossy(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t pos = 0; pos < units.size(); ++pos) {
        const char32_t unit = units[pos];
        const bool high = unit >= 0xD800 && unit <= 0xDBFF;
        const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
        // A high surrogate followed by a low one combines: D83D DE00 gives 0x10000 + (0x3D << 10)
        // + 0x200 = 0x1F600.
        if (high && pos + 1 < units.size() && units[pos + 1] >= 0xDC00 && units[pos + 1] <= 0xDFFF) {
            append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (units[pos + 1] - 0xDC00));
            ++pos;
        } else {
            append_utf8(out, high || low ? char32_t{0xFFFD} : unit);
        }
    }
    return out;
}

std::u16string utf8_to_utf16_lossy(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (std::size_t pos = 0; pos < text.size();) {
        const Utf8Step step = decode_utf8_at(text, pos);
        const char32_t code_point = step.valid ? step.code_point : 0xFFFD;
        if (code_point < 0x10000) {
            out.push_back(static_cast<char16_t>(code_point));
        } else {
            // Above U+FFFF a surrogate pair is written: 0x1F600 - 0x10000 = 0xF600, whose top ten
            // bits give D83D and bottom ten bits give DE00.
            out.push_back(static_cast<char16_t>(0xD800 + ((code_point - 0x10000) >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + ((code_point - 0x10000) & 0x3FF)));
        }
        pos += step.length;
    }
    return out;
}

namespace {

// Paths are narrow bytes on some systems and UTF-16 units on others.
template <class Native>
std::string native_path_text(const Native& native) {
    // The branch is chosen at compile time by the width of the native character type; the wide
    // branch copies the units into a u16string before converting.
    if constexpr (sizeof(typename Native::value_type) == 1) {
        return to_utf8_lossy(native);
    } else {
        return utf16_to_utf8_lossy(std::u16string(native.begin(), native.end()));
    }
}

template <class Native>
Native native_path_from_text(std::string_view text) {
    if constexpr (sizeof(typename Native::value_type) == 1) {
        return Native(text);
    } else {
        const std::u16string units = utf8_to_utf16_lossy(text);
        return Native(units.begin(), units.end());
    }
}

} // namespace

std::string path_text(const std::filesystem::path& path) {
    return native_path_text(path.native());
}

std::filesystem::path path_from_text(std::string_view text) {
    return std::filesystem::path(native_path_from_text<std::filesystem::path::string_type>(text));
}

} // namespace tarnwick
