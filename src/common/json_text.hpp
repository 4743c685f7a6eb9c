#pragma once
// Writing JSON text by hand where the exact bytes matter (the configuration file, command replies,
// event payloads) or where building a tree would cost time on a hot path.

#include <string>
#include <string_view>

namespace tarnwick {

/// Appends `text` as a JSON string in double quotes. Only the quotation mark, the backslash and the
/// characters below U+0020 are escaped (\b \t \n \f \r, the rest as \u00xx); everything else,
/// the solidus, U+007F and all non-ASCII bytes included, is copied unchanged. `text` must be UTF-8.
inline void append_json_string(std::string& out, std::string_view text) {
    static constexpr char hex[] = "0123456789abcdef";
    out.reserve(out.size() + text.size() + 2);
    out.push_back('"');
    std::size_t run = 0; // start of the pending stretch of bytes that need no escape
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(text, run, i - run);
        run = i + 1;
        switch (c) {
        case '"': out.append("\\\""); break;
        case '\\': out.append("\\\\"); break;
        case '\b': out.append("\\b"); break;
        case '\t': out.append("\\t"); break;
        case '\n': out.append("\\n"); break;
        case '\f': out.append("\\f"); break;
        case '\r': out.append("\\r"); break;
        default:
            out.append("\\u00");
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0xF]);
        }
    }
    out.append(text, run, text.size() - run);
    out.push_back('"');
}

/// `text` as a JSON string (see append_json_string).
inline std::string json_string(std::string_view text) {
    std::string out;
    append_json_string(out, text);
    return out;
}

} // namespace tarnwick
