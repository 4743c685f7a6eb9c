#pragma once
// The three plug-ins of the web-view layer, each in its default configuration.

#include "webview/application.hpp"

#include <memory>

namespace tarnwick::webview {

/// "dialog": `open`, the native file and folder picker; the page's alert and confirm boxes become
/// native message boxes where the permission set grants "dialog.message".
std::unique_ptr<Plugin> dialog_plugin();

/// "clipboard": `readText` and `writeText`, plain text on the system clipboard.
std::unique_ptr<Plugin> clipboard_plugin();

/// "opener": `open`, an address handed to the desktop's default program when the window's scope
/// for "opener.open" admits it.
std::unique_ptr<Plugin> opener_plugin();

} // namespace tarnwick::webview
