#pragma once
// The requests to end the program that the system passes on to it: an interrupt from its
// terminal, a request to terminate (a logout's, a shutdown's, `kill`'s), and the hang-up of its
// terminal. Handled, they end the program as closing its window does, rather than at once.

#include "common/result.hpp"

#include <functional>

namespace tarnwick::platform {

/// Which request came. On POSIX systems SIGINT, SIGTERM and SIGHUP; on Windows Ctrl+C or
/// Ctrl+Break, a logoff or shutdown, and the closing of its console.
enum class TerminationSignal { interrupt, terminate, hang_up };

/// From now on the first of these requests calls `on_signal` with it, on a thread of its own,
/// instead of ending the program; any request after it ends the program at once, as it would
/// without a handler. A request the program was started to ignore (`nohup`) stays ignored. Call it
/// once. Fails, with the system's text, when the requests cannot be taken over.
Result<void> handle_termination_signals(std::function<void(TerminationSignal)> on_signal);

/// Ends the program at once as `signal` would have ended it without a handler, so that whoever
/// waits for it sees that: on POSIX systems by that signal, on Windows with the exit code of a
/// program its console's control event ended (STATUS_CONTROL_C_EXIT). Runs no clean-up.
[[noreturn]] void end_by_signal(TerminationSignal signal);

} // namespace tarnwick::platform
