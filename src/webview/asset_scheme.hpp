#pragma once
// The application's own URI scheme: the embedded assets, decompressed per request and served from
// memory with the page's security policy.

#include <webkit2/webkit2.h>

namespace tarnwick::webview {

struct AppContext;

/// Registers the scheme on `web_context`, as a secure and CORS-enabled scheme so module scripts,
/// fetch and the clipboard work; `context` must outlive the web context.
void register_asset_scheme(WebKitWebContext* web_context, const AppContext& context);

} // namespace tarnwick::webview
