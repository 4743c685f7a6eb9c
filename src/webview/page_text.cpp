/*
 * Makes JSON safe for the page in one pass. A fast scan finds the first byte at or above 0x80, and
 * text that is all ASCII is returned or appended unchanged. Otherwise repair copies that ASCII
 * prefix, then alternates between skipping ASCII runs and decoding one UTF-8 sequence, which is
 * kept, replaced or escaped.
 */
#include "webview/page_text.hpp"

#include "common/text.hpp"

#include <cstdint>
#include <cstring>

namespace tarnwick::webview {
namespace {

/// Index of the first byte at or above 0x80 from `from` on, or the size when the rest is ASCII.
/// Output events are Base64 (all ASCII), so this runs over every byte of the output path.
std::size_t next_non_ascii(std::string_view text, std::size_t from) {
    constexpr std::uint64_t high_bits = 0x8080808080808080ULL;
    std::size_t i = from;
    // Four 8-byte words ORed together test 32 bytes against one mask. A hit only stops this loop;
    // the narrower loops below find the exact byte.
    for (; i + 32 <= text.size(); i += 32) {
        std::uint64_t words[4];
        std::memcpy(words, text.data() + i, sizeof words);
        if (((words[0] | words[1] | words[2] | words[3]) & high_bits) != 0) {
            break;
        }
    }
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if ((word & high_bits) != 0) {
            break;
        }
    }
    while (i < text.size() && static_cast<unsigned char>(text[i]) < 0x80) {
        ++i;
    }
    return i;
}

void repair(std::string_view text, std::size_t start, std::string& out) {
    out.reserve(out.size() + text.size() + 16);
    out.append(text.substr(0, start));
    for (std::size_t i = start; i < text.size();) {
        const std::size_t ascii_end = next_non_ascii(text, i);
        out.append(text.substr(i, ascii_end - i));
        i = ascii_end;
        if (i >= text.size()) {
            break;
        }
        const Utf8Step step = decode_utf8_at(text, i);
        if (!step.valid) {
            // U+FFFD in UTF-8, written once for each invalid step.
            out.append("\xEF\xBF\xBD");
        } else if (step.code_point == 0x2028 || step.code_point == 0x2029) {
            out.append(step.code_point == 0x2028 ? "\\u2028" : "\\u2029");
        } else {
            out.append(text.substr(i, step.length));
        }
        // For an invalid step, its length sets how many bytes the one replacement stands for.
        i += step.length;
    }
}

} // namespace

std::string page_json(std::string json) {
    const std::size_t start = next_non_ascii(json, 0);
    if (start == json.size()) {
        return json;
    }
    std::string out;
    repair(json, start, out);
    return out;
}

void append_page_json(std::string& out, std::string_view json) {
    const std::size_t start = next_non_ascii(json, 0);
    if (start == json.size()) {
        out.append(json);
        return;
    }
    repair(json, start, out);
}

} // namespace tarnwick::webview
