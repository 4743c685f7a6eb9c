#pragma once
// JSON that crosses into the page must be valid UTF-8, and JSON that is evaluated as script must
// not hold the two line separators that older engines reject inside string literals.

#include <string>
#include <string_view>

namespace tarnwick::webview {

/// JSON text made safe to hand to the page: each maximal ill-formed UTF-8 subsequence replaced by
/// one U+FFFD, and U+2028 and U+2029 written as the escapes \u2028 and \u2029. The JSON's
/// meaning is unchanged otherwise, since raw non-ASCII bytes can only occur inside its strings.
std::string page_json(std::string json);

/// Appends `json` to `out`, made safe as page_json does.
void append_page_json(std::string& out, std::string_view json);

} // namespace tarnwick::webview
