/*
 * Does nothing: the setup hook always succeeds, and the window listener ignores every event.
 */
#include "lib/setup.hpp"

namespace tarnwick::host {

Result<void> setup_hook(shell::App& app) {
    (void)app;
    return {};
}

void on_window_event(shell::App& app, shell::Window& window, shell::WindowEvent event) {
    (void)app;
    (void)window;
    (void)event;
}

} // namespace tarnwick::host
