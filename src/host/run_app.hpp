#pragma once
// The host process from its entry to its end.

namespace tarnwick::host {

/// Assembles the web-view application with the three plug-ins, the command dispatcher, the setup
/// hook and the window listener, has the application context built on a start-up thread, builds
/// the application and runs its loop on the calling (main) thread. Never returns: the process
/// exits with the loop's exit code.
[[noreturn]] void run_app();

} // namespace tarnwick::host
