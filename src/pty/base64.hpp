#pragma once
// Base64 in the standard alphabet with "=" padding and no line breaks: how session output
// travels to the page. It is on the output path of every session, so it is written for speed.

#include <cstddef>
#include <string>
#include <string_view>

namespace tarnwick::pty {

/// The length of the Base64 text of `size` bytes.
constexpr std::size_t base64_encoded_size(std::size_t size) {
    return (size + 2) / 3 * 4;
}

/// Encodes `bytes` into `out`, which must have room for base64_encoded_size(bytes.size())
/// characters. Gives the end of the text written.
char* base64_encode(std::string_view bytes, char* out);

/// Appends the Base64 text of `bytes` to `out`.
void append_base64(std::string& out, std::string_view bytes);

} // namespace tarnwick::pty
