#pragma once
// The setup hook, which makes the shared state when the loop starts, and the window listener,
// which ends every session when the window is destroyed or its page is lost.

#include "common/result.hpp"
#include "webview/app.hpp"

namespace tarnwick::host {

/// Runs once when the loop starts, after the main window exists. Never fails.
Result<void> setup_hook(webview::App& app);

/// Called for every event of every window; acts only on the destroyed event and on the loss of
/// the page (whose process ended), ending every session.
void on_window_event(webview::App& app, webview::Window& window, webview::WindowEvent event);

} // namespace tarnwick::host
