#include "host/setup.hpp"

#include "config/load.hpp"
#include "host/app_state.hpp"
#include "platform/fs.hpp"

#include <chrono>

namespace tarnwick::host {
namespace {

/// How long the window's end waits for the hang-up of its terminals to have killed what ignored
/// it (jobs that ignore the hang-up, `nohup` jobs): longer than the hang-up's grace and rounds of
/// killing take, so that only what no kill ends (a process its user may not signal, or one that
/// waits where no signal reaches it) can hold up the program's exit, and no longer than this.
constexpr auto end_of_window_wait = std::chrono::seconds(5);

} // namespace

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
    const platform::HangUp ending = pty::kill_all_sessions(state->sessions);
    if (event == webview::WindowEvent::Destroyed) {
        (void)ending.wait_for(end_of_window_wait);
    }
    if (event == webview::WindowEvent::PageTerminated) {
        // As if the lost page had ended each of its sessions itself: the page loaded next starts
        // its own, and no stale process id can answer for one of its panes.
        state->process_ids.forget_all();
    }
}

} // namespace tarnwick::host
