#pragma once
// Small text helpers over UTF-8: decoding, white-space trimming by the Unicode rules, repair of
// arbitrary bytes (file contents, paths, environment values) into valid UTF-8, and the conversions
// between UTF-8, UTF-16 and paths.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace tarnwick {

/// One step of UTF-8 decoding: a code point and the bytes it took, or, when `valid` is false, the
/// length of the maximal invalid subsequence at that position (at least one byte).
struct Utf8Step {
    char32_t code_point = 0;
    std::size_t length = 1;
    bool valid = false;
};

/// Decodes the code point that begins at `text[pos]` (`pos` < `text.size()`). Overlong forms,
/// surrogates and values above U+10FFFF are not well-formed.
Utf8Step decode_utf8_at(std::string_view text, std::size_t pos);

/// Appends `code_point` encoded in UTF-8.
void append_utf8(std::string& out, char32_t code_point);

/// Whether `code_point` has the Unicode White_Space property.
bool is_unicode_white_space(char32_t code_point);

/// `text` without its leading and trailing Unicode white space (bytes that are not UTF-8 are kept).
std::string_view trim_unicode_space(std::string_view text);

/// True when `text` is empty once leading and trailing Unicode white space is removed.
bool is_blank(std::string_view text);

/// True when `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

/// `bytes` as valid UTF-8, as the Unicode Standard recommends: one U+FFFD for each maximal invalid
/// subsequence.
std::string to_utf8_lossy(std::string_view bytes);

/// UTF-16 code units as UTF-8; each unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8_lossy(std::u16string_view units);

/// UTF-8 text as UTF-16 code units; what is not valid UTF-8 becomes U+FFFD as in to_utf8_lossy.
std::u16string utf8_to_utf16_lossy(std::string_view text);

/// A path as UTF-8 text, whatever the system's native form of paths: what cannot be represented
/// (bytes that are not UTF-8, unpaired surrogates) becomes U+FFFD.
std::string path_text(const std::filesystem::path& path);

/// The path that the UTF-8 text names. Paths are always made through this rather than from a
/// narrow string, which some systems read in a legacy code page.
std::filesystem::path path_from_text(std::string_view text);

} // namespace tarnwick
