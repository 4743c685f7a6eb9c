#pragma once
// The security policy of served pages and the permission set of the page's windows.

#include "webview/generated_context.hpp"

#include <span>
#include <string>
#include <string_view>

namespace tarnwick::webview {

/// The Content-Security-Policy header sent with every served asset: the configured policy closed
/// by the bridge's origin, then a script-src that admits the embedded scripts by their hashes.
std::string compose_policy(std::string_view csp, std::string_view bridge_origin,
                           std::span<const std::string_view> script_hashes);

/// Whether the page in the window `window` may call the web-view operation `operation` (for example
/// "clipboard.readText"). `from_app` tells whether the page is the application's own.
bool permitted(std::span<const Capability> capabilities, std::string_view window, bool from_app,
               std::string_view operation);

/// Whether a scoped operation may be given `value`: some capability that applies lists it, exactly,
/// in the operation's allow list and none lists it in a deny list. No scope admits nothing.
bool scope_admits(std::span<const Capability> capabilities, std::string_view window, bool from_app,
                  std::string_view operation, std::string_view value);

} // namespace tarnwick::webview
