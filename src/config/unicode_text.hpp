#pragma once
// UTF-8 text helpers: blank tests and trimming by the Unicode White_Space property, and repair of
// byte strings (file contents, path names) into valid UTF-8.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick::config {

/// One step of UTF-8 decoding: a code point and the bytes it took, or, when `valid` is false, the
/// length of the maximal invalid subsequence at that position (at least one byte).
struct Utf8Step {
    char32_t code_point = 0;
    std::size_t length = 1;
    bool valid = false;
};

/// Decodes the code point that begins at `text[pos]` (`pos` < `text.size()`).
Utf8Step decode_utf8_at(std::string_view text, std::size_t pos);

/// Appends `code_point` encoded in UTF-8.
void append_utf8(std::string& out, char32_t code_point);

/// Whether `code_point` has the Unicode White_Space property.
bool is_unicode_white_space(char32_t code_point);

/// `text` without its leading and trailing Unicode white space.
std::string_view trim_unicode_white_space(std::string_view text);

/// Whether `text` is empty once leading and trailing Unicode white space is removed.
bool is_blank(std::string_view text);

/// `bytes` as valid UTF-8: each maximal invalid subsequence becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

/// A path as UTF-8 text, bytes that are not valid UTF-8 replaced by U+FFFD.
std::string path_text(const std::filesystem::path& path);

} // namespace tarnwick::config
