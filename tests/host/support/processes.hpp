#pragma once
// Test support: the helper programs the build puts beside the tests, started, killed and waited
// for; whether a process is gone; and what the test process holds (children, handles, threads), to
// find leaks.

#include "common/text.hpp"
#include "platform/process_info.hpp"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#ifdef _WIN32
#include "platform/windows/command_line.hpp"
#include "platform/windows/win32.hpp"

#include <tlhelp32.h>
#else
#include <cerrno>
#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT: the POSIX process environment
#endif

namespace tarnwick::testing {

/// The file name of a program called `name`: on Windows with ".exe", which the search of PATH
/// tries and a process needs.
inline std::string program_file_name(std::string name) {
#ifdef _WIN32
    name += ".exe";
#endif
    return name;
}

/// A helper program of the tests (TARNWICK_TEST_TOOLS_DIR, set by the build), by its name.
inline std::filesystem::path test_tool(std::string_view name) {
    return path_from_text(TARNWICK_TEST_TOOLS_DIR) / path_from_text(program_file_name(std::string(name)));
}

/// A started helper program; killed and waited for when dropped, if still running.
class TestProcess {
  public:
    /// The exit status `wait` gives for a process that `kill` ended.
    static constexpr int killed = 128 + 9;

    /// Starts `program` with `args`, in the folder `cwd` when one is given.
    TestProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
                const std::filesystem::path& cwd = {}) {
#ifdef _WIN32
        std::wstring line = platform::win32::quoted_argument(program.native());
        for (const auto& arg : args) {
            line += L" " + platform::win32::quoted_argument(platform::win32::wide(arg));
        }
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION started{};
        if (::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr,
                             cwd.empty() ? nullptr : cwd.c_str(), &startup, &started)) {
            ::CloseHandle(started.hThread);
            process_.reset(started.hProcess);
            pid_ = started.dwProcessId;
        } else {
            start_error_ = platform::win32::last_error_text();
        }
#else
        std::vector<std::string> texts = {program.string()};
        texts.insert(texts.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& text : texts) {
            argv.push_back(text.data());
        }
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        if (!cwd.empty()) {
            ::posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
        }
        pid_t pid = 0;
        if (const int error = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
            error == 0) {
            pid_ = static_cast<std::uint32_t>(pid);
        } else {
            start_error_ = std::strerror(error);
        }
        ::posix_spawn_file_actions_destroy(&actions);
#endif
    }
    TestProcess(const TestProcess&) = delete;
    TestProcess& operator=(const TestProcess&) = delete;
    ~TestProcess() {
        if (running_ && started()) {
            kill();
            wait();
        }
    }

    bool started() const {
        return pid_ != 0;
    }
    /// The system's reason when the program could not be started.
    const std::string& start_error() const {
        return start_error_;
    }
    std::uint32_t pid() const {
        return pid_;
    }

    /// Ends the process at once.
    void kill() {
        if (!started()) {
            return;
        }
#ifdef _WIN32
        ::TerminateProcess(process_.get(), killed);
#else
        ::kill(static_cast<pid_t>(pid_), SIGKILL);
#endif
    }

    /// Waits for the end: the exit code, or `killed` when `kill` ended it.
    int wait() {
        running_ = false;
        if (!started()) {
            return -1;
        }
#ifdef _WIN32
        ::WaitForSingleObject(process_.get(), INFINITE);
        DWORD code = 0;
        ::GetExitCodeProcess(process_.get(), &code);
        return static_cast<int>(code);
#else
        int status = 0;
        while (::waitpid(static_cast<pid_t>(pid_), &status, 0) < 0 && errno == EINTR) {
        }
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
#endif
    }

  private:
#ifdef _WIN32
    platform::win32::UniqueHandle process_;
#endif
    std::uint32_t pid_ = 0;
    std::string start_error_;
    bool running_ = true;
};

/// Whether the process `pid` has ended and been released (on POSIX systems: reaped, no zombie).
inline bool process_gone(std::uint32_t pid) {
#ifdef _WIN32
    const platform::win32::UniqueHandle process(::OpenProcess(SYNCHRONIZE, FALSE, pid));
    return !process || ::WaitForSingleObject(process.get(), 0) == WAIT_OBJECT_0;
#else
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
#endif
}

/// The process ids of the test process's running children, in ascending order.
inline std::vector<std::uint32_t> child_process_ids() {
#ifdef _WIN32
    const std::uint32_t self = ::GetCurrentProcessId();
#else
    const auto self = static_cast<std::uint32_t>(::getpid());
#endif
    std::vector<std::uint32_t> pids;
    for (const auto& process : platform::running_processes()) {
        if (process.parent == self) {
            pids.push_back(process.pid);
        }
    }
    std::ranges::sort(pids);
    return pids;
}

/// The number of open descriptors (on Windows: handles) of the test process.
inline std::size_t open_handle_count() {
#ifdef _WIN32
    DWORD count = 0;
    ::GetProcessHandleCount(::GetCurrentProcess(), &count);
    return count;
#else
    const auto entries = std::filesystem::directory_iterator("/proc/self/fd");
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
#endif
}

/// The number of threads of the test process.
inline std::size_t thread_count() {
#ifdef _WIN32
    const platform::win32::UniqueHandle snapshot(::CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
    THREADENTRY32 entry{};
    entry.dwSize = sizeof entry;
    std::size_t count = 0;
    for (BOOL more = ::Thread32First(snapshot.get(), &entry); more;
         more = ::Thread32Next(snapshot.get(), &entry)) {
        count += entry.th32OwnerProcessID == ::GetCurrentProcessId() ? 1 : 0;
    }
    return count;
#else
    const auto entries = std::filesystem::directory_iterator("/proc/self/task");
    return static_cast<std::size_t>(std::distance(begin(entries), end(entries)));
#endif
}

} // namespace tarnwick::testing
