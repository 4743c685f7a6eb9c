/*
 * Looks up embedded assets by exact key and expands their Brotli streams into plain text.
 */
#include "webview/assets.hpp"

#include <brotli/decode.h>

namespace tarnwick::webview {

const EmbeddedAsset* find_asset(const GeneratedContext& context, std::string_view key) {
    for (const EmbeddedAsset& asset : context.assets) {
        if (asset.key == key) {
            return &asset;
        }
    }
    return nullptr;
}

std::optional<std::string> decode_asset(const EmbeddedAsset& asset) {
    // The buffer is sized to the recorded plain size, so a stream that decodes to fewer bytes, say
    // 90 of 100, fails the size check below.
    std::string plain(asset.plain_size, '\0');
    std::size_t size = plain.size();
    const BrotliDecoderResult result = BrotliDecoderDecompress(
        asset.compressed.size(), asset.compressed.data(), &size, reinterpret_cast<uint8_t*>(plain.data()));
    if (result != BROTLI_DECODER_RESULT_SUCCESS || size != asset.plain_size) {
        return std::nullopt;
    }
    return plain;
}

} // namespace tarnwick::webview
