#include "host/setup.hpp"

#include "config/load.hpp"
#include "host/app_state.hpp"
#include "platform/fs.hpp"

namespace tarnwick::host {

Result<void> setup_hook(webview::App& app) {
    // Without a configuration folder the bare name is used, relative to the current directory.
    const auto dir = platform::app_config_dir(app.product().identifier);
    const std::filesystem::path path = dir ? *dir / "tarnwick.json" : std::filesystem::path("tarnwick.json");
    app.manage(std::make_shared<AppState>(path));
    const auto state = app.state<AppState>();

    const config::LoadResult loaded = config::load_config(state->config_file_path);
    if (webview::Window* window = app.window("main")) {
        // The stored size is applied first, so it is also the size a maximised window returns to.
        (void)window->set_size(static_cast<double>(loaded.config.window.width),
                               static_cast<double>(loaded.config.window.height));
        if (loaded.config.window.maximized) {
            (void)window->maximize();
        }
    }
    return {};
}

void on_window_event(webview::App& app, webview::Window&, webview::WindowEvent event) {
    if (event != webview::WindowEvent::Destroyed && event != webview::WindowEvent::PageTerminated) {
        return;
    }
    const auto state = app.state<AppState>();
    if (!state) {
        return;
    }
    pty::kill_all_sessions(state->sessions);
    if (event == webview::WindowEvent::PageTerminated) {
        // As if the lost page had ended each of its sessions itself: the page loaded next starts
        // its own, and no stale process id can answer for one of its panes.
        state->process_ids.forget_all();
    }
}

} // namespace tarnwick::host
