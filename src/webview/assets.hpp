#pragma once
// Lookup and decompression of the embedded front-end assets.

#include "webview/generated_context.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::webview {

/// The asset stored under exactly this key, or null.
const EmbeddedAsset* find_asset(const GeneratedContext& context, std::string_view key);

/// The plain bytes of an asset, or nothing when its stream does not decode to its recorded size.
std::optional<std::string> decode_asset(const EmbeddedAsset& asset);

} // namespace tarnwick::webview
