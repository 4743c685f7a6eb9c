#include "platform/termination_signals.hpp"

#include "platform/posix/errors.hpp"
#include "platform/thread_name.hpp"

#include <array>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tarnwick::platform {
namespace {

constexpr std::array<int, 3> handled = {SIGINT, SIGTERM, SIGHUP};

/// Where the handler tells the watching thread which signal came, and which of the signals it
/// handles: a signal's disposition is the process's, so these are too. Written once, before the
/// handler is installed.
int signal_pipe = -1;
std::array<bool, handled.size()> taken_over{};

int signal_number(TerminationSignal signal) {
    switch (signal) {
    case TerminationSignal::interrupt:
        return SIGINT;
    case TerminationSignal::terminate:
        return SIGTERM;
    case TerminationSignal::hang_up:
        break;
    }
    return SIGHUP;
}

TerminationSignal from_number(int number) {
    return number == SIGINT    ? TerminationSignal::interrupt
           : number == SIGTERM ? TerminationSignal::terminate
                               : TerminationSignal::hang_up;
}

void set_disposition(int number, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(number, &action, nullptr);
}

/// Async-signal-safe: hands the signal over to the watching thread, and lets the next one of
/// them end the program at once.
void on_signal(int number) {
    const int saved = errno;
    for (std::size_t i = 0; i < handled.size(); ++i) {
        if (taken_over[i]) {
            set_disposition(handled[i], SIG_DFL);
        }
    }
    const auto byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const auto written = ::write(signal_pipe, &byte, 1);
    errno = saved;
}

bool ignored(int number) {
    struct sigaction current {};
    return ::sigaction(number, nullptr, &current) == 0 && current.sa_handler == SIG_IGN;
}

} // namespace

Result<void> handle_termination_signals(std::function<void(TerminationSignal)> on_signal_taken) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) {
        return posix::last_error();
    }
    try {
        std::thread([read_end = ends[0], taken = std::move(on_signal_taken)] {
            set_current_thread_name("end-request");
            unsigned char byte = 0;
            ssize_t got = 0;
            // The read end stays open: a signal's handler that writes after this must not meet a
            // pipe without a reader.
            while ((got = ::read(read_end, &byte, 1)) < 0 && errno == EINTR) {
            }
            if (got == 1) {
                taken(from_number(byte));
            }
        }).detach();
    } catch (const std::system_error& error) {
        ::close(ends[0]);
        ::close(ends[1]);
        return make_error(posix::system_message(error.code().value()));
    }
    signal_pipe = ends[1];
    for (std::size_t i = 0; i < handled.size(); ++i) {
        taken_over[i] = !ignored(handled[i]);
    }
    for (std::size_t i = 0; i < handled.size(); ++i) {
        if (taken_over[i]) {
            set_disposition(handled[i], on_signal);
        }
    }
    return {};
}

void end_by_signal(TerminationSignal signal) {
    const int number = signal_number(signal);
    set_disposition(number, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, number);
    ::pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(number);
    ::_exit(128 + number); // not reached: the signal's default is to end the program
}

} // namespace tarnwick::platform
