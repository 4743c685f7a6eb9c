#include "platform/child_process.hpp"
#include "platform/posix/child_handle.hpp"
#include "platform/posix/proc_stat.hpp"
#include "platform/posix/unique_fd.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace tarnwick::platform {
namespace {

using Clock = std::chrono::steady_clock;

/// How long hung-up processes may take to end by themselves: time to save their state, short
/// enough that closing a pane or the window does not linger.
constexpr auto grace = std::chrono::milliseconds(250);
/// How long killed processes are waited for before the terminals are looked at again.
constexpr auto kill_wait = std::chrono::milliseconds(500);
/// Each round of killing also catches what the previous one's processes started meanwhile.
constexpr int kill_rounds = 5;

/// A terminal being hung up: the session its shell leads, and its device.
struct Terminal {
    std::uint32_t session;
    dev_t device;
};

// Process descriptors, called directly: the C library's own declarations are missing or unusable
// from C++ in some of its versions.
int open_process(pid_t pid) {
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

void send_signal(int process, int signal) {
    ::syscall(SYS_pidfd_send_signal, process, signal, nullptr, 0);
}

/// Whether the process's standard input, output or error is one of the terminals.
bool reads_or_writes_terminal(const std::string& pid, const std::vector<Terminal>& terminals) {
    const std::string streams = "/proc/" + pid + "/fd/";
    for (const char* stream : {"0", "1", "2"}) {
        struct stat target {};
        if (::stat((streams + stream).c_str(), &target) == 0 && S_ISCHR(target.st_mode) &&
            std::any_of(terminals.begin(), terminals.end(),
                        [&](const Terminal& t) { return t.device == target.st_rdev; })) {
            return true;
        }
    }
    return false;
}

/// Whether the process runs on one of the terminals: it is in a session that one of their shells
/// leads, or it left that session (`setsid`) but still reads or writes the terminal. A process
/// that merely keeps a descriptor of the terminal among its others is left alone: a terminal
/// multiplexer's server holds those of its clients, and closing one of them must not end it.
bool on_terminal(const std::string& pid, const std::vector<Terminal>& terminals) {
    const auto stat = posix::read_proc_stat(pid);
    if (!stat || stat->ended()) {
        return false;
    }
    return std::any_of(terminals.begin(), terminals.end(),
                       [&](const Terminal& t) { return t.session == stat->session; }) ||
           reads_or_writes_terminal(pid, terminals);
}

bool has_ended(int process) {
    pollfd ready{process, POLLIN, 0};
    return ::poll(&ready, 1, 0) != 0;
}

/// Every process that runs on one of the terminals now, each held by a descriptor that names
/// that process and no other, whatever becomes of its id.
std::vector<UniqueFd> processes_on(const std::vector<Terminal>& terminals) {
    std::vector<UniqueFd> found;
    const pid_t self = ::getpid();
    for (const std::string& id : posix::listed_process_ids()) {
        pid_t pid = 0;
        if (std::from_chars(id.data(), id.data() + id.size(), pid).ec != std::errc{} || pid == self ||
            !on_terminal(id, terminals)) {
            continue;
        }
        UniqueFd process(open_process(pid));
        // The id may have passed to another process between the look and the open: look again
        // with the process held. If it has not ended after that look, the look was at it.
        if (process && on_terminal(id, terminals) && !has_ended(process.get())) {
            found.push_back(std::move(process));
        }
    }
    return found;
}

void signal_each(const std::vector<UniqueFd>& processes, int signal) {
    for (const UniqueFd& process : processes) {
        send_signal(process.get(), signal);
    }
}

/// Returns once every one of `processes` has ended, or at `deadline`.
void wait_until_ended(const std::vector<UniqueFd>& processes, Clock::time_point deadline) {
    std::vector<pollfd> running;
    for (const UniqueFd& process : processes) {
        running.push_back({process.get(), POLLIN, 0});
    }
    while (!running.empty()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return;
        }
        if (::poll(running.data(), running.size(), static_cast<int>(left)) < 0 && errno != EINTR) {
            return;
        }
        std::erase_if(running, [](const pollfd& p) { return p.revents != 0; });
    }
}

} // namespace

void hang_up(std::span<PtyChild* const> children) {
    // A child that has not been waited for keeps its id, and with it the id of its session: no
    // other process can be in that session.
    std::vector<Terminal> terminals;
    for (const PtyChild* child : children) {
        if (child->handle_ && !child->handle_->exit_code) {
            terminals.push_back({static_cast<std::uint32_t>(child->handle_->pid), child->handle_->terminal});
        }
    }
    if (terminals.empty()) {
        return;
    }

    const auto hung_up = processes_on(terminals);
    signal_each(hung_up, SIGHUP);
    // A stopped job acts on the hang-up only once it runs again, as on a terminal's own hang-up.
    signal_each(hung_up, SIGCONT);
    wait_until_ended(hung_up, Clock::now() + grace);

    for (int round = 0; round < kill_rounds; ++round) {
        const auto left = processes_on(terminals);
        if (left.empty()) {
            break;
        }
        signal_each(left, SIGKILL);
        wait_until_ended(left, Clock::now() + kill_wait);
    }
    // The children themselves in any case, also where /proc cannot be read.
    for (const PtyChild* child : children) {
        if (child->handle_ && !child->handle_->exit_code) {
            ::kill(child->handle_->pid, SIGKILL);
        }
    }
}

} // namespace tarnwick::platform
