#include "platform/termination_signals.hpp"

#include "platform/windows/win32.hpp"

#include <atomic>
#include <utility>

namespace tarnwick::platform {
namespace {

/// What the first control event calls, and whether one has come: the console's control handler
/// is the process's, so these are too. Set once, before the handler is installed.
std::function<void(TerminationSignal)> on_signal;
std::atomic<bool> taken{false};

BOOL WINAPI on_control(DWORD event) {
    if (taken.exchange(true)) {
        return FALSE; // the next handler, the system's own, ends the program at once
    }
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
        on_signal(TerminationSignal::interrupt);
        return TRUE;
    case CTRL_CLOSE_EVENT:
        on_signal(TerminationSignal::hang_up);
        break;
    default: // a logoff or a shutdown
        on_signal(TerminationSignal::terminate);
        break;
    }
    // The system ends the process once this returns from these events: this thread waits for the
    // program to end itself meanwhile (the system allows it a few seconds).
    ::Sleep(INFINITE);
    return TRUE;
}

} // namespace

Result<void> handle_termination_signals(std::function<void(TerminationSignal)> on_signal_taken) {
    on_signal = std::move(on_signal_taken);
    if (!::SetConsoleCtrlHandler(on_control, TRUE)) {
        return make_error(win32::last_error_text());
    }
    return {};
}

void end_by_signal(TerminationSignal) {
    ::ExitProcess(static_cast<UINT>(STATUS_CONTROL_C_EXIT));
}

} // namespace tarnwick::platform
