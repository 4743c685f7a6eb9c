/*
 * Turns byte text into well-formed UTF-8, putting one replacement sequence in place of each
 * ill-formed stretch; the page variants also escape U+2028 and U+2029. Each entry point first
 * finds the first non-ASCII byte and returns all-ASCII text untouched; otherwise repair copies
 * that prefix and walks the rest.
 */
#include "shell/page_text.hpp"

#include <cstdint>
#include <cstring>

namespace tarnwick::shell {
namespace {

constexpr std::string_view replacement = "\xEF\xBF\xBD";

/// Index of the first byte at or above 0x80, or the size when the text is all ASCII.
std::size_t first_non_ascii(std::string_view text) {
    std::size_t i = 0;
    // Eight bytes per step: the mask keeps each byte's top bit, so one non-ASCII byte makes the
    // word non-zero, and memcpy reads it whatever its alignment.
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if ((word & 0x8080808080808080ULL) != 0) {
            break;
        }
    }
    // Covers the last few bytes and finds the exact byte inside a word that broke the loop; for
    // "abcdefgh\xC3" this returns 8.
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) {
        ++i;
    }
    return i;
}

/// Copies `text` from `start` on into `out`, repairing it as utf8_lossy does and, when asked,
/// escaping the two line separators.
void repair(std::string_view text, std::size_t start, bool escape_separators, std::string& out) {
    out.reserve(out.size() + text.size() + 16);
    out.append(text.substr(0, start));
    std::size_t i = start;
    while (i < text.size()) {
        const std::size_t ascii_end = i + first_non_ascii(text.substr(i));
        out.append(text.substr(i, ascii_end - i));
        i = ascii_end;
        if (i >= text.size()) {
            break;
        }
        const auto lead = static_cast<unsigned char>(text[i]);
        std::size_t need = 0;
        unsigned char lower = 0x80;
        unsigned char upper = 0xBF;
        // Bytes 80-C1 and F5-FF cannot begin a sequence and fall to the else branch, which gives
        // one replacement per byte.
        if (lead >= 0xC2 && lead <= 0xDF) {
            need = 1;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            need = 2;
            lower = lead == 0xE0 ? 0xA0 : 0x80; // no overlong forms
            upper = lead == 0xED ? 0x9F : 0xBF; // no surrogates
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            need = 3;
            lower = lead == 0xF0 ? 0x90 : 0x80;
            upper = lead == 0xF4 ? 0x8F : 0xBF; // nothing above U+10FFFF
        } else {
            out.append(replacement);
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        std::size_t have = 0;
        // Only the first continuation byte has the narrowed range; later ones are reset to 80-BF.
        while (have < need && j < text.size()) {
            const auto c = static_cast<unsigned char>(text[j]);
            if (c < lower || c > upper) {
                break;
            }
            lower = 0x80;
            upper = 0xBF;
            ++j;
            ++have;
        }
        // For E2 82 41, 82 is accepted and 41 stops the loop: one replacement covers E2 82, and 41
        // is then copied as ASCII. Text ending mid-sequence is handled the same way.
        if (have < need) {
            out.append(replacement); // one for the whole ill-formed stretch i..j
            i = j;
            continue;
        }
        // Reading i+1 and i+2 stays in bounds because a lead of E2 needed two continuation bytes
        // and got both.
        if (escape_separators && lead == 0xE2 && static_cast<unsigned char>(text[i + 1]) == 0x80 &&
            (static_cast<unsigned char>(text[i + 2]) == 0xA8 ||
             static_cast<unsigned char>(text[i + 2]) == 0xA9)) {
            out.append(static_cast<unsigned char>(text[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029");
        } else {
            out.append(text.substr(i, j - i));
        }
        i = j;
    }
}

} // namespace

std::string utf8_lossy(std::string_view text) {
    const std::size_t start = first_non_ascii(text);
    if (start == text.size()) {
        return std::string(text);
    }
    std::string out;
    repair(text, start, false, out);
    return out;
}

std::string page_json(std::string json) {
    const std::size_t start = first_non_ascii(json);
    if (start == json.size()) {
        return json;
    }
    std::string out;
    repair(json, start, true, out);
    return out;
}

// Like page_json, but appends to an existing buffer instead of building a new string.
void append_page_json(std::string& out, std::string_view json) {
    const std::size_t start = first_non_ascii(json);
    if (start == json.size()) {
        out.append(json);
        return;
    }
    repair(json, start, true, out);
}

} // namespace tarnwick::shell
