#include "platform/child_process.hpp"

#include "common/messages.hpp"
#include "platform/env.hpp"
#include "platform/path_search.hpp"
#include "platform/portable/command_check.hpp"
#include "platform/posix/child_handle.hpp"
#include "platform/posix/descriptors.hpp"
#include "platform/posix/errors.hpp"
#include "platform/thread_name.hpp"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

#if __has_include(<linux/close_range.h>)
#include <linux/close_range.h>
#endif

namespace tarnwick::platform {

namespace {

using posix::keep_above_stdio;
using posix::last_error;
using posix::system_message;

/// An argument as it would be typed at a POSIX shell, for messages only.
std::string quoted(std::string_view arg) {
    const bool plain =
        !arg.empty() && arg.find_first_not_of("abcdefghijklmnopqrstuvwxyz"
                                              "ABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789_./:=@%+,-") == std::string_view::npos;
    if (plain) {
        return std::string(arg);
    }
    std::string out = "'";
    for (const char c : arg) {
        if (c == '\'') {
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += '\'';
    return out;
}

std::string command_line(const PtyCommand& command) {
    std::string line = quoted(command.program);
    for (const auto& arg : command.args) {
        line += ' ';
        line += quoted(arg);
    }
    return line;
}

/// Whether the environment entry `entry` ("NAME=value") sets `name`; names are matched exactly, as
/// the system does.
bool sets_variable(std::string_view entry, std::string_view name) {
    return entry.size() > name.size() && entry[name.size()] == '=' && entry.starts_with(name);
}

/// The child's environment: the host's own, with `changes` set over it in order.
std::vector<std::string> child_environment(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::vector<std::string> entries = process_environment();
    for (const auto& [name, value] : changes) {
        std::string entry = name + "=" + value;
        bool replaced = false;
        for (auto& existing : entries) {
            if (sets_variable(existing, name)) {
                existing = std::move(entry);
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

std::string_view env_value(const std::vector<std::string>& entries, std::string_view name) {
    for (const auto& entry : entries) {
        if (sets_variable(entry, name)) {
            return std::string_view(entry).substr(name.size() + 1);
        }
    }
    return {};
}

} // namespace

// ---- PtyChild ----

PtyChild::Handle::~Handle() {
    if (exit_code) {
        return;
    }
    if (::waitpid(pid, nullptr, WNOHANG) != 0) {
        return; // ended already (now reaped), or not ours to wait for
    }
    try {
        std::thread([pid = pid] {
            set_current_thread_name("pty-reap");
            while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    } catch (const std::system_error&) {
        // Without a thread the process stays a zombie until the host exits; nothing else is lost.
    }
}

std::optional<std::uint32_t> PtyChild::process_id() const {
    if (!handle_) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(handle_->pid);
}

Result<void> PtyChild::kill() {
    if (!handle_ || handle_->exit_code) {
        return {};
    }
    if (::kill(handle_->pid, SIGKILL) != 0) {
        return last_error();
    }
    return {};
}

Result<int> PtyChild::wait() {
    if (!handle_) {
        return make_error(system_message(ECHILD));
    }
    if (handle_->exit_code) {
        return *handle_->exit_code;
    }
    int status = 0;
    while (::waitpid(handle_->pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return last_error();
        }
    }
    handle_->exit_code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
    return *handle_->exit_code;
}

// ---- PtySlave ----

Result<PtyChild> PtySlave::spawn(const PtyCommand& command) {
    if (auto checked = portable::check_encodable(command); !checked) {
        return make_error(std::move(checked).error());
    }
    const auto failure = [&](int error) {
        return make_error(messages::exec_failed(command_line(command), command.cwd, system_message(error)));
    };

    // Everything the child needs is prepared here: between fork and exec only async-signal-safe
    // calls are allowed.
    std::vector<std::string> environment = child_environment(command.env);
    std::string path = command.program;
    if (path.find('/') == std::string::npos) {
        auto found = find_executable(path, env_value(environment, "PATH"));
        if (!found) {
            return failure(ENOENT);
        }
        path = std::move(*found);
    }
    std::vector<char*> argv;
    argv.reserve(command.args.size() + 2);
    argv.push_back(const_cast<char*>(command.program.c_str()));
    for (const auto& arg : command.args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    envp.reserve(environment.size() + 1);
    for (auto& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);

    // A close-on-exec pipe carries the child's errno back when it cannot exec; a successful exec
    // closes it empty.
    int pipe_fds[2];
    if (::pipe2(pipe_fds, O_CLOEXEC) != 0) {
        return last_error();
    }
    UniqueFd status_read(pipe_fds[0]);
    UniqueFd status_write(pipe_fds[1]);
    if (auto moved = keep_above_stdio(status_write); !moved) {
        return make_error(std::move(moved).error());
    }

    if (!handle_) {
        return make_error(system_message(EBADF));
    }
    const int slave = handle_->fd.get();
    struct stat terminal {};
    if (::fstat(slave, &terminal) != 0) {
        return last_error();
    }
    const int status_fd = status_write.get();
    const char* const cwd = command.cwd.empty() ? nullptr : command.cwd.c_str();
    const pid_t pid = ::fork();
    if (pid < 0) {
        return last_error();
    }
    if (pid == 0) {
        // The child: signal state of its own, a new session with the terminal as controlling
        // terminal, the terminal on 0, 1 and 2, then exec.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        struct sigaction dfl {};
        dfl.sa_handler = SIG_DFL;
        for (int sig = 1; sig < NSIG; ++sig) {
            sigaction(sig, &dfl, nullptr);
        }
        int error = 0;
        if (setsid() < 0 || ioctl(slave, TIOCSCTTY, 0) < 0 || dup2(slave, STDIN_FILENO) < 0 ||
            dup2(slave, STDOUT_FILENO) < 0 || dup2(slave, STDERR_FILENO) < 0 || (cwd && chdir(cwd) < 0)) {
            error = errno;
        } else {
#ifdef CLOSE_RANGE_CLOEXEC
            // Descriptors the host opened without close-on-exec must not leak into the shell.
            close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC);
#endif
            execve(path.c_str(), argv.data(), envp.data());
            error = errno;
        }
        [[maybe_unused]] const auto ignored = write(status_fd, &error, sizeof error);
        _exit(127);
    }

    status_write.reset();
    int child_error = 0;
    ssize_t n = 0;
    while ((n = ::read(status_read.get(), &child_error, sizeof child_error)) < 0 && errno == EINTR) {
    }
    if (n == static_cast<ssize_t>(sizeof child_error)) {
        while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        return failure(child_error);
    }
    return PtyChild(std::make_shared<PtyChild::Handle>(pid, terminal.st_rdev));
}

} // namespace tarnwick::platform
