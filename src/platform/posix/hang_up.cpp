#include "platform/child_process.hpp"
#include "platform/portable/hang_up_state.hpp"
#include "platform/posix/child_handle.hpp"
#include "platform/posix/proc_stat.hpp"
#include "platform/posix/unique_fd.hpp"
#include "platform/thread_name.hpp"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <system_error>
#include <thread>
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

/// A terminal being hung up: the session its shell leads, and its device while the hang-up holds
/// it open (once closed, its number may go to a new terminal, and its device with it).
struct Terminal {
    std::uint32_t session;
    std::optional<dev_t> device;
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

/// The hang-up after its signal, and the children it ends: owned by the thread that finishes it.
struct HangUpRest {
    std::vector<Terminal> terminals;
    /// The terminals' slave sides, held open until the kill is over.
    std::vector<UniqueFd> held;
    std::vector<UniqueFd> hung_up;
    std::vector<PtyChild> children;
    std::vector<pid_t> child_pids;
    std::shared_ptr<HangUp::State> state;

    /// The grace, the rounds of killing and the children killed in any case: at most the grace
    /// and the rounds' waits, whatever the processes do. Then the children are released, each by
    /// its handle, which waits for it (see PtyChild::Handle).
    void finish() {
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
        for (const pid_t pid : child_pids) {
            ::kill(pid, SIGKILL);
        }
        held.clear();
        state->finish();
        children.clear();
    }
};

} // namespace

HangUp hang_up(std::vector<PtyChild> children) {
    auto rest = std::make_shared<HangUpRest>();
    rest->state = std::make_shared<HangUp::State>();
    // A child that has not been waited for keeps its id, and with it the id of its session: no
    // other process can be in that session. Only those are hung up; the rest are released here.
    for (PtyChild& child : children) {
        if (child.handle_ && !child.handle_->exit_code) {
            const PtyChild::Handle& handle = *child.handle_;
            Terminal terminal{static_cast<std::uint32_t>(handle.pid), std::nullopt};
            // Opened while the terminal's master side is still open, so it is that terminal.
            UniqueFd slave(::open(handle.terminal_name.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC));
            struct stat opened {};
            if (slave && ::fstat(slave.get(), &opened) == 0 && opened.st_rdev == handle.terminal) {
                terminal.device = handle.terminal;
                rest->held.push_back(std::move(slave));
            }
            rest->terminals.push_back(terminal);
            rest->child_pids.push_back(handle.pid);
            rest->children.push_back(std::move(child));
        }
    }
    children.clear();
    HangUp progress(rest->state);
    if (rest->terminals.empty()) {
        rest->state->finish();
        return progress;
    }

    rest->hung_up = processes_on(rest->terminals);
    signal_each(rest->hung_up, SIGHUP);
    // A stopped job acts on the hang-up only once it runs again, as on a terminal's own hang-up.
    signal_each(rest->hung_up, SIGCONT);

    // The rest never holds up the caller: a process that may not be signalled (the root shell of
    // `sudo -s`) or that waits where no signal reaches it lives as long as it will.
    try {
        std::thread([rest] {
            set_current_thread_name("pty-hang-up");
            rest->finish();
        }).detach();
    } catch (const std::system_error&) {
        rest->finish(); // without a thread of its own, here: it takes a bounded time
    }
    return progress;
}

} // namespace tarnwick::platform
