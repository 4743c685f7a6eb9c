// tarnwick-host-cli as a program of its own: requests on its standard input, replies and events
// on its standard output, every command of the table answered, a session streamed to its end.
#include "platform/fs.hpp"
#include "pty/credit.hpp"
#include "support/base64_decode.hpp"
#include "support/eventually.hpp"
#include "support/host_fixture.hpp"
#include "support/scoped_env.hpp"
#include "support/session_program.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#ifdef _WIN32
#include "platform/windows/command_line.hpp"
#include "platform/windows/win32.hpp"
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ; // NOLINT: the POSIX process environment
#endif

namespace {

using nlohmann::json;
using tarnwick::testing::eventually;
using tarnwick::testing::TempDir;
using tarnwick::testing::written_text;

/// Who the tool runs as: the test's own user, or (on POSIX systems, when the test runs as root)
/// the unprivileged user "nobody", who may not signal root's processes.
enum class CliUser { own, unprivileged };

/// The tool, started with pipes for its standard input and output; its output lines are read on a
/// thread of their own and kept, parsed.
class HostCli {
  public:
    /// Runs `program`, a copy of the tool where the build folder is out of the user's reach.
    explicit HostCli([[maybe_unused]] CliUser user = CliUser::own, const char* program = TARNWICK_HOST_CLI) {
#ifdef _WIN32
        SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
        HANDLE input_read = nullptr;
        HANDLE output_write = nullptr;
        HANDLE input_write = nullptr;
        HANDLE output_read = nullptr;
        ::CreatePipe(&input_read, &input_write, &inherited, 0);
        ::CreatePipe(&output_read, &output_write, &inherited, 0);
        ::SetHandleInformation(input_write, HANDLE_FLAG_INHERIT, 0);
        ::SetHandleInformation(output_read, HANDLE_FLAG_INHERIT, 0);
        input_.reset(input_write);
        output_.reset(output_read);
        const tarnwick::platform::win32::UniqueHandle child_input(input_read);
        const tarnwick::platform::win32::UniqueHandle child_output(output_write);
        const std::wstring wide_program = tarnwick::platform::win32::wide(program);
        std::wstring line = tarnwick::platform::win32::quoted_argument(wide_program);
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = child_input.get();
        startup.hStdOutput = child_output.get();
        startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
        PROCESS_INFORMATION started{};
        if (::CreateProcessW(wide_program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                             &startup, &started)) {
            ::CloseHandle(started.hThread);
            process_.reset(started.hProcess);
        }
#else
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0) {
            return;
        }
        char* argv[] = {const_cast<char*>(program), nullptr};
        if (user == CliUser::unprivileged) {
            // Only async-signal-safe calls between the fork and the exec.
            const pid_t pid = ::fork();
            if (pid == 0) {
                constexpr uid_t nobody = 65534;
                if (::dup2(input[0], STDIN_FILENO) >= 0 && ::dup2(output[1], STDOUT_FILENO) >= 0 &&
                    ::setgroups(0, nullptr) == 0 && ::setgid(nobody) == 0 && ::setuid(nobody) == 0) {
                    ::execve(program, argv, environ);
                }
                ::_exit(127);
            }
            pid_ = pid;
        } else {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, input[0], STDIN_FILENO);
            posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
            pid_t pid = 0;
            if (::posix_spawn(&pid, program, &actions, nullptr, argv, environ) == 0) {
                pid_ = pid;
            }
            posix_spawn_file_actions_destroy(&actions);
        }
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        output_ = output[0];
#endif
        reader_ = std::thread([this] { read_lines(); });
    }
    HostCli(const HostCli&) = delete;
    HostCli& operator=(const HostCli&) = delete;
    ~HostCli() {
        close_input();
        wait_for_end();
        reader_.join();
#ifndef _WIN32
        ::close(output_);
#endif
    }

    /// Sends one request and waits for its reply (the next reply line).
    json call(const std::string& command, const json& args = json::object()) {
        std::size_t before;
        {
            std::scoped_lock lock(mutex_);
            before = replies_.size();
        }
        send(json({{"cmd", command}, {"args", args}}).dump() + "\n");
        std::unique_lock lock(mutex_);
        if (!changed_.wait_for(lock, std::chrono::seconds(30), [&] { return replies_.size() > before; })) {
            return json{{"err", "no reply to " + command}};
        }
        return replies_[before];
    }

    /// The events so far.
    std::vector<json> events() const {
        std::scoped_lock lock(mutex_);
        return events_;
    }

    /// Every output byte of session `id` so far, decoded, as its program wrote it (written_text).
    std::string output(const std::string& id) const {
        return written_text(tarnwick::testing::output_bytes(events(), id));
    }

    /// Ends the input: the tool ends every session and exits.
    void close_input() {
#ifdef _WIN32
        input_.reset();
#else
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
#endif
    }

    /// Waits until the tool has exited; gives its exit code (on POSIX systems 128 plus the number of
    /// the signal that ended it).
    int wait_for_end() {
#ifdef _WIN32
        ::WaitForSingleObject(process_.get(), 30000);
        DWORD code = 1;
        ::GetExitCodeProcess(process_.get(), &code);
        return static_cast<int>(code);
#else
        int status = 0;
        while (pid_ > 0 && ::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
#endif
    }

#ifndef _WIN32
    /// The tool's process id.
    pid_t pid() const {
        return pid_;
    }
#endif

  private:
    void send(const std::string& text) {
#ifdef _WIN32
        DWORD written = 0;
        ::WriteFile(input_.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
#else
        [[maybe_unused]] const auto written = ::write(input_, text.data(), text.size());
#endif
    }

    void read_lines() {
        std::string pending;
        char buffer[65536];
        for (;;) {
#ifdef _WIN32
            DWORD n = 0;
            if (!::ReadFile(output_.get(), buffer, sizeof buffer, &n, nullptr) || n == 0) {
                break;
            }
#else
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n <= 0) {
                break;
            }
#endif
            pending.append(buffer, static_cast<std::size_t>(n));
            for (std::size_t end; (end = pending.find('\n')) != std::string::npos;) {
                record(pending.substr(0, end));
                pending.erase(0, end + 1);
            }
        }
    }

    void record(const std::string& line) {
        json parsed = json::parse(line, nullptr, false);
        std::scoped_lock lock(mutex_);
        if (line.ends_with('\r')) {
            replies_.push_back(json{{"err", "a line ends in CR LF: " + line}}); // written in text mode
        } else if (parsed.is_discarded()) {
            replies_.push_back(json{{"err", "not JSON: " + line}});
        } else {
            (parsed.contains("event") ? events_ : replies_).push_back(std::move(parsed));
        }
        changed_.notify_all();
    }

#ifdef _WIN32
    tarnwick::platform::win32::UniqueHandle process_;
    tarnwick::platform::win32::UniqueHandle input_;
    tarnwick::platform::win32::UniqueHandle output_;
#else
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
#endif
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<json> replies_;
    std::vector<json> events_;
    std::thread reader_;
};

int exits_of(const std::vector<json>& events, const std::string& id) {
    int count = 0;
    for (const auto& event : events) {
        count += event["event"] == "pty:exit" && event["payload"]["id"] == id ? 1 : 0;
    }
    return count;
}

TEST(HostCli, AnswersEveryCommandAndStreamsASessionToItsOneExit) {
    const TempDir dir;
#ifdef _WIN32
    // The user's roaming application data, which no variable moves: taken in turn with the fixtures.
    const tarnwick::testing::ConfigFolderTurn turn;
    const std::filesystem::path folder = turn.folder();
    const std::string os = "windows";
#else
    const tarnwick::testing::ScopedEnv config_home("XDG_CONFIG_HOME", dir.text());
    const std::filesystem::path folder = dir.path() / "com.tarnwick.terminal";
    const std::string os = "linux";
#endif
    const std::string file = tarnwick::path_text(folder / "tarnwick.json");
    HostCli cli;

    const json info = cli.call("system_info");
    ASSERT_TRUE(info.contains("ok")) << info.dump();
    EXPECT_EQ(info["ok"]["os"], os);
    EXPECT_EQ(info["ok"]["configPath"], file);
    EXPECT_EQ(cli.call("config_path"), json({{"ok", file}}));

    const json loaded = cli.call("config_load")["ok"];
    EXPECT_EQ(loaded["path"], file);
    json config = loaded["config"];
    config["settings"]["theme"] = "tarn-light";
    EXPECT_EQ(cli.call("config_save", {{"config", config}}), json({{"ok", file}}));
    EXPECT_EQ(cli.call("config_load")["ok"]["config"], config) << "the saved configuration comes back";
    EXPECT_EQ(cli.call("config_reset")["ok"]["config"], loaded["config"]);

    const json shells = cli.call("list_shells")["ok"];
    ASSERT_TRUE(shells.is_array()) << shells.dump();
#ifdef _WIN32
    EXPECT_NE(std::find_if(shells.begin(), shells.end(),
                           [](const json& s) { return s["name"] == "命令提示符 (cmd)"; }),
              shells.end())
        << shells.dump();
#else
    EXPECT_FALSE(shells.empty());
#endif
    EXPECT_EQ(cli.call("path_exists", {{"path", dir.text()}}), json({{"ok", true}}));
    EXPECT_EQ(cli.call("open_url", {{"url", "ftp://x"}}), json({{"err", "仅支持 http/https 链接: ftp://x"}}));

    // A session through a program that opens its console, and writes back what it is sent.
    const auto program = tarnwick::testing::script("echo started; exec cat", {"print", "started\n", "echo"});
    const json spawned = cli.call(
        "pty_spawn", {{"options", {{"id", "p1"}, {"shell", program.shell}, {"args", program.args}}}});
    ASSERT_TRUE(spawned.contains("ok")) << spawned.dump();
    EXPECT_TRUE(eventually([&] { return cli.output("p1").find("started") != std::string::npos; }))
        << cli.output("p1");
    EXPECT_EQ(cli.call("pty_write", {{"id", "p1"}, {"data", "ping\r"}}), json({{"ok", nullptr}}));
    EXPECT_TRUE(eventually([&] { return cli.output("p1").find("ping\r\nping\r\n") != std::string::npos; }))
        << cli.output("p1");
    EXPECT_EQ(cli.call("pty_ack", {{"id", "p1"}, {"bytes", 1}}), json({{"ok", nullptr}}));
    const json resized = cli.call("pty_resize", {{"id", "p1"}, {"cols", 100}, {"rows", 30}});
    if (tarnwick::testing::running_under_wine()) {
        EXPECT_EQ(
            resized,
            json({{"err", "调整 PTY 尺寸失败: failed to resize console to 100x30: HRESULT: -2147467263"}}))
            << "Wine's pseudo-console answers E_NOTIMPL";
    } else {
        EXPECT_EQ(resized, json({{"ok", nullptr}}));
    }
    const json panes = cli.call("pane_process_info", {{"ids", {"p1"}}})["ok"];
    ASSERT_EQ(panes.size(), 1U) << panes.dump();
    EXPECT_EQ(panes[0]["alive"], true);
    EXPECT_EQ(cli.call("pty_count"), json({{"ok", 1}}));

    EXPECT_EQ(cli.call("pty_kill", {{"id", "p1"}}), json({{"ok", nullptr}}));
    EXPECT_TRUE(eventually([&] { return exits_of(cli.events(), "p1") == 1; }));
    EXPECT_EQ(cli.call("pty_count"), json({{"ok", 0}}));
    cli.close_input();
    EXPECT_EQ(cli.wait_for_end(), 0);
    EXPECT_EQ(exits_of(cli.events(), "p1"), 1) << "one exit, and nothing after it";
    EXPECT_EQ(cli.events().back()["event"], "pty:exit");
}

#ifndef _WIN32
/// Kills a process as the test's own user (root) at the end of a scope.
struct KilledAtEnd {
    ~KilledAtEnd() {
        if (pid > 0) {
            ::kill(pid, SIGKILL);
        }
    }
    pid_t pid = 0;
};

/// The real user id of process `pid` (the one that decides who may signal it), as text.
std::string real_user(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with("Uid:")) {
            std::istringstream ids(line.substr(4));
            std::string real;
            ids >> real;
            return real;
        }
    }
    return "";
}

TEST(HostCli, AKillIsAnsweredWhileAProgramTheUserMayNotSignalLivesOn) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "installing the test tool setuid root needs root";
    }
    namespace fs = std::filesystem;
    const TempDir dir;
    const tarnwick::testing::ScopedEnv config_home("XDG_CONFIG_HOME", dir.text());
    // Reachable by the unprivileged tool; the program in it runs as root whoever starts it.
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
    const std::string stubborn = dir / "stubborn";
    fs::copy_file(tarnwick::testing::test_tool("tarnwick-test-stubborn"), stubborn);
    ASSERT_EQ(::chown(stubborn.c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod(stubborn.c_str(), 04755), 0);
    // The build folder may lie where the unprivileged user cannot go (a clone in a private folder).
    const std::string tool = dir / "tarnwick-host-cli";
    fs::copy_file(TARNWICK_HOST_CLI, tool);

    HostCli cli(CliUser::unprivileged, tool.c_str());
    const auto start = [&](const std::string& id, const std::string& shell,
                           const std::vector<std::string>& args) {
        return cli.call("pty_spawn",
                        {{"options", {{"id", id}, {"shell", shell}, {"args", args}, {"cwd", dir.text()}}}});
    };
    ASSERT_TRUE(start("echo", "/bin/cat", {}).contains("ok"));

    struct Case {
        std::string what;
        std::string shell;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {"the pane's shell, as after `exec sudo -s`", stubborn, {"60"}},
        {"a job of the pane's ordinary shell", "/bin/sh", {"-c", stubborn + " 60 & exec sleep 60"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string id = "p" + std::to_string(&c - cases);
        ASSERT_TRUE(start(id, c.shell, c.args).contains("ok"));
        KilledAtEnd program;
        ASSERT_TRUE(eventually([&] {
            const std::string out = cli.output(id);
            return out.find('\n', out.find("stubborn ")) != std::string::npos;
        })) << cli.output(id);
        program.pid = std::stoi(cli.output(id).substr(cli.output(id).find("stubborn ") + 9));
        ASSERT_EQ(real_user(program.pid), "0") << "the unprivileged tool could signal it";

        // The program outlives the test unless it is killed: an answer that waited for its end
        // finds it gone.
        EXPECT_EQ(cli.call("pty_kill", {{"id", id}}), json({{"ok", nullptr}}));
        EXPECT_TRUE(tarnwick::platform::process_alive(static_cast<std::uint32_t>(program.pid)))
            << "answered only once the program had ended";
        // The other pane answers meanwhile, and the killed one's output has ended.
        const std::string key = "key-" + id;
        EXPECT_EQ(cli.call("pty_write", {{"id", "echo"}, {"data", key}}), json({{"ok", nullptr}}));
        EXPECT_TRUE(eventually([&] { return cli.output("echo").find(key) != std::string::npos; }));
        EXPECT_TRUE(eventually([&] { return exits_of(cli.events(), id) == 1; }));
        EXPECT_TRUE(tarnwick::platform::process_alive(static_cast<std::uint32_t>(program.pid)));
    }
    EXPECT_EQ(cli.call("pty_count"), json({{"ok", 1}}));
}

TEST(HostCli, ALogoutsSignalsEndEverySessionAsTheEndOfInputDoes) {
    // Jobs that outlive their terminal's hang-up: only ending the sessions as a closed pane ends
    // them ends these.
    const char* const jobs[] = {"ignores-hang-up", "nohup", "own-session"};
    const std::string script = "(trap '' HUP; echo $BASHPID > ignores-hang-up; exec sleep 1006) & "
                               "nohup sh -c 'echo $$ > nohup; exec sleep 1007' >/dev/null 2>&1 & "
                               "setsid sh -c 'trap \"\" HUP; echo $$ > own-session; exec sleep 1008' & "
                               "exec sleep 1009";
    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(strsignal(signal));
        const TempDir dir;
        const tarnwick::testing::ScopedEnv config_home("XDG_CONFIG_HOME", dir.text());
        HostCli cli;
        const json spawned = cli.call(
            "pty_spawn",
            {{"options",
              {{"id", "p1"}, {"shell", "/bin/bash"}, {"args", {"-c", script}}, {"cwd", dir.text()}}}});
        ASSERT_TRUE(spawned.contains("ok")) << spawned.dump();
        std::vector<std::uint32_t> pids = {spawned["ok"]["pid"].get<std::uint32_t>()};
        for (const char* job : jobs) {
            ASSERT_TRUE(eventually([&] {
                const auto text = tarnwick::platform::read_file(dir / job, 64);
                return text && text->ends_with('\n');
            })) << job;
            pids.push_back(std::stoul(*tarnwick::platform::read_file(dir / job, 64)));
        }

        ASSERT_EQ(::kill(cli.pid(), signal), 0);
        EXPECT_EQ(cli.wait_for_end(), 128 + signal) << "ended by the signal";
        for (const std::uint32_t pid : pids) {
            EXPECT_TRUE(eventually([&] { return !tarnwick::platform::process_alive(pid); })) << pid;
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
}
#endif

// POSIX systems only: a pseudo-console draws its screen anew and may pass over lines that scrolled
// past between two of its frames, so there the output is not the program's bytes.
#ifndef _WIN32
// The tool never acknowledges output, and so is never held back: all of a session's output
// reaches it, however far past the window that a page that acknowledges is given.
TEST(HostCli, AConsumerThatNeverAcknowledgesReceivesAllOfASessionsOutput) {
    const TempDir dir;
    const tarnwick::testing::ScopedEnv config_home("XDG_CONFIG_HOME", dir.text());
    constexpr int lines = 400000;
    std::string expected;
    for (int n = 1; n <= lines; ++n) {
        expected += std::to_string(n) + "\r\n";
    }
    ASSERT_GT(expected.size(), 3 * tarnwick::pty::output_window);
    HostCli cli;
    const json spawned = cli.call(
        "pty_spawn",
        {{"options",
          {{"id", "p1"}, {"shell", "/bin/sh"}, {"args", {"-c", "exec seq 1 " + std::to_string(lines)}}}}});
    ASSERT_TRUE(spawned.contains("ok")) << spawned.dump();
    EXPECT_TRUE(eventually([&] { return exits_of(cli.events(), "p1") == 1; }, std::chrono::seconds(60)))
        << cli.output("p1").size() << " of " << expected.size() << " bytes came";
    const std::string output = cli.output("p1");
    EXPECT_EQ(output.size(), expected.size());
    EXPECT_TRUE(output == expected) << "the output came changed";
    EXPECT_EQ(cli.events().back()["event"], "pty:exit");
}
#endif

} // namespace
