#include "platform/child_process.hpp"

#include "common/messages.hpp"
#include "platform/env.hpp"
#include "platform/path_search.hpp"
#include "platform/portable/command_check.hpp"
#include "platform/posix/child_handle.hpp"
#include "platform/posix/descriptors.hpp"
#include "platform/posix/errors.hpp"
#include "platform/thread_name.hpp"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace tarnwick::platform {

namespace {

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

/// The steps posix_spawn takes in the child before the exec: default signal handling and no
/// blocked signals, a new session, the terminal (opened by its name, so it becomes the
/// controlling terminal) on 0, 1 and 2, the working directory, and no other descriptor of the
/// host's left open.
struct SpawnSetup {
    SpawnSetup() {
        posix_spawnattr_init(&attributes);
        posix_spawn_file_actions_init(&actions);
    }
    SpawnSetup(const SpawnSetup&) = delete;
    SpawnSetup& operator=(const SpawnSetup&) = delete;
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
    }

    /// Zero, or the error of the first step that could not be set up.
    int prepare(const char* terminal_name, const std::string& cwd) {
        sigset_t all;
        sigset_t none;
        sigfillset(&all);
        sigemptyset(&none);
        constexpr short flags = POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK;
        const int steps[] = {
            posix_spawnattr_setsigdefault(&attributes, &all),
            posix_spawnattr_setsigmask(&attributes, &none),
            posix_spawnattr_setflags(&attributes, flags),
            posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, terminal_name, O_RDWR, 0),
            posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDOUT_FILENO),
            posix_spawn_file_actions_adddup2(&actions, STDIN_FILENO, STDERR_FILENO),
            cwd.empty() ? 0 : posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str()),
            // Descriptors the host opened without close-on-exec must not leak into the shell.
            posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1),
        };
        const auto failed = std::ranges::find_if(steps, [](int error) { return error != 0; });
        return failed == std::end(steps) ? 0 : *failed;
    }

    posix_spawnattr_t attributes{};
    posix_spawn_file_actions_t actions{};
};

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

    if (!handle_) {
        return make_error(system_message(EBADF));
    }
    const int slave = handle_->fd.get();
    struct stat terminal {};
    if (::fstat(slave, &terminal) != 0) {
        return last_error();
    }
    // Opened again by its name in the child, after it has become a session leader: a terminal
    // that a session leader without one opens becomes its controlling terminal.
    char terminal_name[128];
    if (const int error = ::ttyname_r(slave, terminal_name, sizeof terminal_name); error != 0) {
        return make_error(system_message(error));
    }

    // The host is a large process: a copy of it made by fork takes longer to make and to throw
    // away at exec than the shell takes to start. posix_spawn runs the child in the host's memory
    // until it execs, and reports any step that fails (the directory, the exec) with its error.
    SpawnSetup setup;
    if (const int error = setup.prepare(terminal_name, command.cwd); error != 0) {
        return make_error(system_message(error));
    }
    pid_t pid = 0;
    if (const int error = ::posix_spawn(&pid, path.c_str(), &setup.actions, &setup.attributes, argv.data(),
                                        envp.data());
        error != 0) {
        return failure(error);
    }
    return PtyChild(make_owned<PtyChild::Handle>(pid, terminal.st_rdev, std::string(terminal_name)));
}

} // namespace tarnwick::platform
