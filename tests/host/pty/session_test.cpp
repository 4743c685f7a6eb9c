#include "platform/fs.hpp"
#include "platform/process_info.hpp"
#include "pty/output.hpp"
#include "pty/session.hpp"
#include "pty/spawn.hpp"
#include "support/base64_decode.hpp"
#include "support/eventually.hpp"
#include "support/processes.hpp"
#include "support/recording_sink.hpp"
#include "support/scoped_env.hpp"
#include "support/session_program.hpp"
#include "support/system_text.hpp"
#include "support/temp_dir.hpp"
#include "support/wine.hpp"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

namespace {

using namespace tarnwick::pty;
using tarnwick::pty::testing::RecordingSink;
using tarnwick::testing::eventually;
namespace fs = std::filesystem;
using tarnwick::testing::home_variable;
using tarnwick::testing::path_list;
using tarnwick::testing::process_gone;
using tarnwick::testing::program_file_name;
using tarnwick::testing::ProgramCall;
using tarnwick::testing::running_under_wine;
using tarnwick::testing::ScopedEnv;
using tarnwick::testing::script;
using tarnwick::testing::system_text;
using tarnwick::testing::TempDir;
using tarnwick::testing::test_tool;
using tarnwick::testing::write_program;
using tarnwick::testing::written_text;
namespace windows_error = tarnwick::testing::windows_error;

SpawnOptions session(std::string id, ProgramCall call) {
    SpawnOptions options;
    options.id = std::move(id);
    options.shell = std::move(call.shell);
    options.args = std::move(call.args);
    return options;
}

SpawnOptions shell_script(std::string id, std::string shell, std::string script) {
    return session(std::move(id), {std::move(shell), {"-c", std::move(script)}});
}

#ifndef _WIN32
SpawnOptions sh(std::string id, std::string script) {
    return shell_script(std::move(id), "/bin/sh", std::move(script));
}
#endif

/// A session of `script` on POSIX systems, of the console program's `steps` on Windows.
SpawnOptions scripted(std::string id, std::string posix_script, std::vector<std::string> steps) {
    return session(std::move(id), script(std::move(posix_script), std::move(steps)));
}

/// Waits until the program has written `expected`: on POSIX systems until its terminal's output
/// has ended with it, which happens when it exits; on Windows, whose pseudo-console outlives its
/// programs, until the text is there.
bool finished_writing(const RecordingSink& sink, const std::string& id,
                      [[maybe_unused]] const std::string& expected) {
#ifdef _WIN32
    return sink.wait_for_output(id, expected);
#else
    return sink.wait_for_exit(id);
#endif
}

/// Writes and waits for the outcome.
tarnwick::Result<void> write_now(SessionTable& table, std::string_view id, std::string data) {
    std::promise<tarnwick::Result<void>> outcome;
    write_session(table, id, std::move(data),
                  [&](tarnwick::Result<void> r) { outcome.set_value(std::move(r)); });
    return outcome.get_future().get();
}

class Sessions : public ::testing::Test {
  protected:
    void TearDown() override { kill_all_sessions(table); }

    SpawnResult spawn(SpawnOptions options, std::shared_ptr<RecordingSink> to = nullptr) {
        auto result = spawn_session(table, to ? to : sink, std::move(options));
        EXPECT_TRUE(result) << result.error();
        return result ? *result : SpawnResult{};
    }

    /// Waits until the session's pump has finished and released its reference to `of`.
    static bool pumps_done(const std::shared_ptr<RecordingSink>& of) {
        return eventually([&] { return of.use_count() == 1; });
    }

    SessionTable table;
    std::shared_ptr<RecordingSink> sink = std::make_shared<RecordingSink>();
};

// The pseudo-console of Windows draws what its programs write anew, so only a POSIX terminal passes
// the bytes on as they are, and takes raw input without turning it into keys first.
#ifndef _WIN32
TEST_F(Sessions, PrintfOutputArrivesAsExactlyItsBytes) {
    spawn(sh("p1", R"(printf 'a\tb\001\377\000z\n')"));
    ASSERT_TRUE(sink->wait_for_exit("p1"));
    // The terminal turns the line feed into CR LF; every other byte passes unchanged.
    EXPECT_EQ(sink->output("p1"), std::string("a\tb\x01\xff\0z\r\n", 9));
    ASSERT_TRUE(pumps_done(sink));
    const auto events = sink->events();
    EXPECT_EQ(events.back().name, "pty:exit");
    EXPECT_EQ(events.back().data, "null");
    EXPECT_EQ(sink->exit_count("p1"), 1);
}

TEST_F(Sessions, ABlockBorderInsideAMultiByteCharacterPassesUnchanged) {
    // The euro sign's first byte; only once that has come is the program told to write the other two.
    spawn(shell_script("p1", "bash", R"(stty -echo; printf '\342'; read -r; printf '\202\254!')"));
    ASSERT_TRUE(sink->wait_for_output("p1", "\xe2"));
    ASSERT_TRUE(write_now(table, "p1", "\n"));
    ASSERT_TRUE(sink->wait_for_exit("p1"));
    EXPECT_EQ(sink->output("p1"), "\xe2\x82\xac!");
    int outputs = 0;
    for (const auto& e : sink->events()) {
        outputs += e.name == "pty:output" ? 1 : 0;
    }
    EXPECT_GE(outputs, 2) << "the wait should have split the character over two events";
}

TEST_F(Sessions, ALoneCarriageReturnReachesTheShellAsOneByte) {
    // Raw mode, so the terminal does not translate input; one read of whatever arrives.
    spawn(shell_script(
        "p1", "bash",
        "stty raw -echo min 255 time 3; echo READY; dd bs=64 count=1 2>/dev/null | od -An -tx1"));
    ASSERT_TRUE(sink->wait_for_output("p1", "READY\n"));
    ASSERT_TRUE(write_now(table, "p1", "\r"));
    ASSERT_TRUE(sink->wait_for_exit("p1"));
    const std::string out = sink->output("p1");
    EXPECT_EQ(out.substr(out.find("READY\n") + 6), " 0d\n");
}
#endif

TEST_F(Sessions, SizesOfZeroAreRaisedToOne) {
#ifdef _WIN32
    // The console program adds the size to a file each time: a console one cell wide would draw
    // the text one character a line.
    const TempDir dir;
    const std::string file = dir / "sizes";
    SpawnOptions options = scripted("p1", "", {"size-per-line", file});
    const auto sizes = [&] {
        std::vector<std::string> found;
        std::istringstream lines(tarnwick::testing::read_bytes(file));
        for (std::string line; std::getline(lines, line);) {
            found.push_back(line);
        }
        return found;
    };
#else
    SpawnOptions options = sh("p1", "stty size; read a; stty size; read b; stty size");
    const auto sizes = [&] {
        static const std::regex line(R"((\d+) (\d+)\r\n)");
        const std::string out = sink->output("p1");
        std::vector<std::string> found;
        for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator();
             ++it) {
            found.push_back((*it)[1].str() + " " + (*it)[2].str());
        }
        return found;
    };
#endif
    options.cols = 0;
    options.rows = 0;
    spawn(std::move(options));
    ASSERT_TRUE(eventually([&] { return sizes().size() == 1; }));
    EXPECT_EQ(sizes()[0], "1 1");
    if (running_under_wine()) {
        GTEST_SKIP() << "Wine's pseudo-console cannot be resized (ResizePseudoConsole answers E_NOTIMPL)";
    }
    ASSERT_TRUE(resize_session(table, "p1", 120, 40));
    ASSERT_TRUE(write_now(table, "p1", "\n"));
    ASSERT_TRUE(eventually([&] { return sizes().size() == 2; }));
    ASSERT_TRUE(resize_session(table, "p1", 0, 0));
    ASSERT_TRUE(write_now(table, "p1", "\n"));
    ASSERT_TRUE(eventually([&] { return sizes().size() == 3; }));
    EXPECT_EQ(sizes(), (std::vector<std::string>{"1 1", "40 120", "1 1"}));
}

TEST_F(Sessions, KillEndsTheShellAndOneExitFollows) {
    const auto spawned =
        spawn(scripted("p1", "echo started; exec sleep 1000", {"print", "started\n", "wait"}));
    ASSERT_TRUE(spawned.pid);
    ASSERT_TRUE(sink->wait_for_output("p1", "started"));
    const auto ending = kill_session(table, "p1");
    EXPECT_EQ(session_count(table), 0u);
    EXPECT_TRUE(ending.wait_for(std::chrono::seconds(10)));
    EXPECT_TRUE(eventually([&] { return process_gone(*spawned.pid); })) << "killed and reaped";

    ASSERT_TRUE(sink->wait_for_exit("p1"));
    ASSERT_TRUE(pumps_done(sink));
    EXPECT_EQ(sink->exit_count("p1"), 1);
    EXPECT_EQ(sink->events().back().name, "pty:exit");

    const auto write = write_now(table, "p1", "x");
    ASSERT_FALSE(write);
    EXPECT_EQ(write.error(), "面板 p1 不存在");
}

TEST_F(Sessions, ASpawnWithTheSameIdReplacesTheSessionAndEndsTheOldStream) {
    auto first_sink = std::make_shared<RecordingSink>();
    const auto first =
        spawn(scripted("p1", "echo one; exec sleep 1000", {"print", "one\n", "wait"}), first_sink);
    ASSERT_TRUE(first_sink->wait_for_output("p1", "one"));

    const auto second = spawn(scripted("p1", "echo two; exec sleep 1000", {"print", "two\n", "wait"}));
    ASSERT_TRUE(sink->wait_for_output("p1", "two"));
    EXPECT_EQ(session_count(table), 1u);

    ASSERT_TRUE(pumps_done(first_sink));
    EXPECT_EQ(first_sink->exit_count("p1"), 1);
    EXPECT_EQ(sink->exit_count("p1"), 0);
    // Its terminal was hung up (on Windows its pseudo-console closed), and nothing of it is left behind.
    EXPECT_TRUE(eventually([&] { return process_gone(*first.pid); }));
    EXPECT_FALSE(process_gone(*second.pid));
}

TEST_F(Sessions, KillAllEndsEverySession) {
    std::vector<std::uint32_t> pids;
    for (const char* id : {"a", "b", "c"}) {
        pids.push_back(*spawn(scripted(id, "exec sleep 1000", {"wait"})).pid);
    }
    EXPECT_EQ(session_count(table), 3u);
    const auto ending = kill_all_sessions(table);
    EXPECT_EQ(session_count(table), 0u);
    EXPECT_TRUE(ending.wait_for(std::chrono::seconds(10)));
    for (const auto pid : pids) {
        EXPECT_TRUE(eventually([&] { return process_gone(pid); }));
    }
    ASSERT_TRUE(pumps_done(sink));
    for (const char* id : {"a", "b", "c"}) {
        EXPECT_EQ(sink->exit_count(id), 1) << id;
    }
}

// Jobs, sessions and process groups are POSIX's: a pseudo-console has its processes only.
#ifndef _WIN32
TEST_F(Sessions, ClosingATerminalEndsEveryJobThatRunsOnIt) {
    // Started at an interactive shell's prompt, each job writes its process id to a file named
    // after it. Only a job that left both the session and the terminal is not on it any more.
    struct Job {
        std::string name;
        std::string command;
        bool ends;
    };
    const Job jobs[] = {
        {"background", "sleep 1005 & echo $! > background", true},
        {"ignores-hang-up", "(trap '' HUP; echo $BASHPID > ignores-hang-up; exec sleep 1006) &", true},
        {"own-group", "(set -m; sleep 1007 & echo $! > own-group)", true},
        {"own-session-on-the-terminal",
         "setsid sh -c 'echo $$ > own-session-on-the-terminal; exec sleep 1008' &", true},
        // Found by its terminal only after the terminal's master side has closed.
        {"own-session-ignores-hang-up",
         "setsid sh -c 'trap \"\" HUP; echo $$ > own-session-ignores-hang-up; exec sleep 1010' &", true},
        // Keeps the terminal open, as a multiplexer's server keeps its clients', but not as its
        // input or output.
        {"daemon", "setsid sh -c 'echo $$ > daemon; exec sleep 1009' 5<&0 </dev/null >/dev/null 2>&1 &",
         false},
    };
    const auto start_jobs = [&](const std::string& id, const TempDir& dir) {
        SpawnOptions options;
        options.id = id;
        options.shell = "/bin/bash";
        options.args = {"--noprofile", "--norc", "-i"};
        options.cwd = dir.path().string();
        std::map<std::string, std::uint32_t> pids{{"shell", *spawn(std::move(options)).pid}};
        for (const Job& job : jobs) {
            EXPECT_TRUE(write_now(table, id, job.command + "\n"));
        }
        for (const Job& job : jobs) {
            EXPECT_TRUE(eventually([&] {
                const auto text = tarnwick::platform::read_file(dir / job.name, 64);
                return text && text->ends_with('\n') && (pids[job.name] = std::stoul(*text)) != 0;
            })) << job.name;
        }
        return pids;
    };
    // Each gives the hang-ups it started, where it can.
    using Closing = std::function<std::vector<tarnwick::platform::HangUp>()>;
    const std::pair<std::string, Closing> closings[] = {
        {"pty_kill",
         [&] {
             return std::vector{kill_session(table, "a"), kill_session(table, "b")};
         }},
        {"the window's end", [&] { return std::vector{kill_all_sessions(table)}; }},
        {"a new session under the id",
         [&] {
             spawn(sh("a", "exit"));
             spawn(sh("b", "exit"));
             return std::vector<tarnwick::platform::HangUp>{};
         }},
    };
    for (const auto& [closing, close] : closings) {
        SCOPED_TRACE(closing);
        const TempDir dir_a;
        const TempDir dir_b;
        const auto started = {start_jobs("a", dir_a), start_jobs("b", dir_b)};
        for (const auto& pids : started) {
            for (const auto& [job, pid] : pids) {
                ASSERT_TRUE(tarnwick::platform::process_alive(pid)) << job;
            }
        }
        for (const auto& ending : close()) {
            EXPECT_TRUE(ending.wait_for(std::chrono::seconds(10)));
        }
        // What ends goes first: what stays is looked at once the rest has gone.
        std::vector<std::pair<std::string, std::uint32_t>> staying;
        for (const auto& pids : started) {
            for (const auto& [name, pid] : pids) {
                const auto job = std::find_if(std::begin(jobs), std::end(jobs),
                                              [&](const Job& j) { return j.name == name; });
                if (job != std::end(jobs) && !job->ends) {
                    staying.emplace_back(name, pid);
                } else {
                    EXPECT_TRUE(eventually([&] { return !tarnwick::platform::process_alive(pid); })) << name;
                }
            }
        }
        for (const auto& [name, pid] : staying) {
            EXPECT_TRUE(tarnwick::platform::process_alive(pid)) << name;
            ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    }
}

TEST_F(Sessions, AHangUpStillKillingLeavesTheNextTerminalAlone) {
    // A shell that ignores the hang-up and lets go of its terminal: the kill comes only after the
    // grace, when the terminal is closed and its number may have gone to the next one opened.
    const auto stubborn =
        spawn(sh("old", "trap '' HUP; echo ready; exec sleep 1000 </dev/null >/dev/null 2>&1"));
    ASSERT_TRUE(sink->wait_for_output("old", "ready"));
    const auto ending = kill_session(table, "old");
    const auto next = spawn(sh("new", "echo ready; exec sleep 1000"));
    ASSERT_TRUE(sink->wait_for_output("new", "ready"));
    ASSERT_TRUE(ending.wait_for(std::chrono::seconds(10)));
    EXPECT_TRUE(eventually([&] { return process_gone(*stubborn.pid); }));
    EXPECT_TRUE(tarnwick::platform::process_alive(*next.pid));
    EXPECT_EQ(sink->exit_count("new"), 0);
}
#endif

TEST_F(Sessions, AShellThatCannotStartFailsAndLeavesTheTableAlone) {
    TempDir home;
    const ScopedEnv home_env(home_variable, home.text());
    const auto running = spawn(scripted("p1", "exec sleep 1000", {"wait"}));
#ifdef _WIN32
    const std::string missing = "C:\\nonexistent\\shell.exe";
    const std::string start = "CreateProcessW `";
    // Windows refuses to start a folder as a program with "access denied", Wine with "invalid handle".
    const unsigned long folder_refused =
        running_under_wine() ? windows_error::invalid_handle : windows_error::access_denied;
#else
    const unsigned long folder_refused = 0;
    const std::string missing = "/nonexistent/shell";
    const std::string start = "exec `";
#endif
    const std::string in_home = " -c true` in cwd `" + home.text() + "` failed: ";
    const std::pair<std::string, std::string> cases[] = {
        {missing, "启动 shell 失败(" + missing + "): " + start + missing + in_home +
                      system_text("No such file or directory", windows_error::path_not_found)},
        {"  tarnwick-no-such-shell ",
         "启动 shell 失败(tarnwick-no-such-shell): " + start + "tarnwick-no-such-shell" + in_home +
             system_text("No such file or directory", windows_error::file_not_found)},
        {home.text(), "启动 shell 失败(" + home.text() + "): " + start + home.text() + in_home +
                          system_text("Permission denied", folder_refused)},
    };
    for (const auto& [shell, message] : cases) {
        const auto failed = spawn_session(table, sink, shell_script("p1", shell, "true"));
        ASSERT_FALSE(failed) << shell;
        EXPECT_EQ(failed.error(), message);
    }
    EXPECT_EQ(session_count(table), 1u);
    EXPECT_TRUE(write_now(table, "p1", ""));
    EXPECT_FALSE(process_gone(*running.pid));
    EXPECT_EQ(sink->exit_count("p1"), 0);
}

TEST_F(Sessions, AThreadThatCannotStartFailsTheSpawnAndLeavesNothingOfIt) {
    const ProgramCall call = script("exec sleep 1000", {"wait"});
    const auto running = spawn(session("p1", call));
    const auto children = tarnwick::testing::child_process_ids();
    const std::size_t threads = tarnwick::testing::thread_count();
    const std::size_t handles = tarnwick::testing::open_handle_count();
    const std::string refused = "no room for another thread";
    const std::pair<int, std::string> cases[] = {{1, "pty-read-p1"}, {2, "pty-pump-p1"}};
    for (const auto& [failing_start, failing] : cases) {
        // Starts the threads as the program does, except the `failing_start`-th.
        int starts = 0;
        const ThreadStart start = [&](std::string name, ThreadWork work) -> tarnwick::Result<void> {
            if (++starts == failing_start) {
                return tarnwick::make_error(refused);
            }
            return start_named_thread(std::move(name), std::move(work));
        };
        const auto failed_sink = std::make_shared<RecordingSink>();
        const auto failed = spawn_session(table, failed_sink, session("p1", call), start);
        ASSERT_FALSE(failed) << failing;
        EXPECT_EQ(failed.error(), "启动 shell 失败(" + call.shell + "): cannot start the session's thread " +
                                      failing + ": " + refused);
        // Nothing is left to emit to the page: no "pty:exit" for a session that never started.
        EXPECT_EQ(failed_sink.use_count(), 1) << failing;
        EXPECT_TRUE(failed_sink->events().empty()) << failing;
        // The session already under the id is the one still there.
        EXPECT_EQ(session_count(table), 1u);
        EXPECT_TRUE(write_now(table, "p1", ""));
        EXPECT_FALSE(process_gone(*running.pid));
        // The shell, a reader thread that did start, and the terminal are gone.
        EXPECT_TRUE(eventually([&] { return tarnwick::testing::child_process_ids() == children; }))
            << failing;
        EXPECT_TRUE(eventually([&] { return tarnwick::testing::thread_count() <= threads; })) << failing;
        EXPECT_TRUE(eventually([&] { return tarnwick::testing::open_handle_count() <= handles; })) << failing;
    }
    EXPECT_EQ(sink->exit_count("p1"), 0);
}

TEST_F(Sessions, TheChildGetsTheHostEnvironmentTheFixedVariablesAndEnvLast) {
    const ScopedEnv host_only("TARNWICK_TEST_HOST_ONLY", "from host");
    const ScopedEnv host_term("TERM", "vt100");
    std::vector<std::string> steps;
    for (const char* name : {"TERM", "term", "TARNWICK", "COLORTERM", "COLORFGBG", "PYTHONIOENCODING",
                             "EXTRA", "TARNWICK_TEST_HOST_ONLY"}) {
        steps.insert(steps.end(), {"env", name});
    }
    SpawnOptions options = scripted("p1",
                                    R"(printf '%s|' "$TERM" "$term" "$TARNWICK" "$COLORTERM" "$COLORFGBG" )"
                                    R"("$PYTHONIOENCODING" "$EXTRA" "$TARNWICK_TEST_HOST_ONLY")",
                                    steps);
    options.theme = "tarn-light";
    options.env = {{"TARNWICK", "7"}, {"term", "lower"}, {"EXTRA", "x y"}};
#ifdef _WIN32
    // Names are matched without regard to case, so "term" replaces TERM, and takes its place.
    const std::string expected = "lower|lower|7|truecolor|0;15|utf-8|x y|from host|";
#else
    // Names are matched exactly here, so "term" is a variable of its own.
    const std::string expected = "xterm-256color|lower|7|truecolor|0;15|utf-8|x y|from host|";
#endif
    spawn(std::move(options));
    ASSERT_TRUE(finished_writing(*sink, "p1", expected));
    EXPECT_EQ(written_text(sink->output("p1")), expected);

    SpawnOptions overriding =
        scripted("p2", R"(printf '%s|' "$TERM" "$COLORFGBG")", {"env", "TERM", "env", "COLORFGBG"});
    overriding.env = {{"TERM", "dumb"}, {"COLORFGBG", "1;2"}};
    spawn(std::move(overriding));
    ASSERT_TRUE(finished_writing(*sink, "p2", "dumb|1;2|"));
    EXPECT_EQ(written_text(sink->output("p2")), "dumb|1;2|");
}

TEST_F(Sessions, TheShellIsTrimmedSearchedInTheChildsPathAndPowerShellGetsNoLogo) {
    TempDir dir;
    const fs::path tools = dir.path() / "PowerShellTools";
    fs::create_directories(tools);
    // Programs that write "args:" and each argument in brackets: shell scripts on POSIX systems,
    // copies of the console program under these names on Windows.
    const std::string pwsh = dir / program_file_name("pwsh");
    const std::string tool = dir / program_file_name("PowerShellTools/echo-args");
    const std::string plain = dir / program_file_name("echo-args");
    for (const std::string& path : {pwsh, tool, plain}) {
#ifdef _WIN32
        fs::copy_file(test_tool("tarnwick-test-console"), tarnwick::path_from_text(path));
#else
        write_program(path,
                      "#!/bin/sh\nprintf 'args:'\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done\necho\n");
#endif
    }
    struct Case {
        std::string shell;
        std::vector<std::string> args;
        std::string reply_shell;
        std::string output;
    };
    const Case cases[] = {
        {" \tpwsh\u3000", {}, "pwsh", "args:[-NoLogo]\r\n"},
        {tool, {}, tool, "args:[-NoLogo]\r\n"},
        {tool, {"-x", "a b"}, tool, "args:[-x][a b]\r\n"},
        {plain, {}, plain, "args:\r\n"},
    };
#ifdef _WIN32
    const std::string system_folders = "C:\\windows\\system32";
#else
    const std::string system_folders = "/usr/bin:/bin";
#endif
    int n = 0;
    for (const auto& c : cases) {
        SpawnOptions options;
        options.id = "p" + std::to_string(++n);
        options.shell = c.shell;
        options.args = c.args;
        // Only the child's PATH holds the folder: the host's own search would not find "pwsh".
        options.env = {{"PATH", path_list({dir.text(), system_folders})}};
        const auto spawned = spawn(options);
        EXPECT_EQ(spawned.shell, c.reply_shell);
        ASSERT_TRUE(finished_writing(*sink, options.id, c.output)) << c.shell;
        EXPECT_EQ(written_text(sink->output(options.id)), c.output) << c.shell;
    }
}

TEST_F(Sessions, TheWorkingDirectoryFallsBackToHome) {
    TempDir home;
    const ScopedEnv home_env(home_variable, home.text());
    const std::string here = home / "work";
    fs::create_directories(here);
    struct Case {
        std::optional<std::string> cwd;
        std::string used;
        bool fallback;
        std::optional<std::string> requested;
    };
    const Case cases[] = {
        {here, here, false, std::nullopt},
        {"/nonexistent/dir", home.text(), true, "/nonexistent/dir"},
        {home / "missing ", home.text(), true, home / "missing "},
        {" \t ", home.text(), false, std::nullopt},
        {std::nullopt, home.text(), false, std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        SpawnOptions options = scripted("p" + std::to_string(++n), "pwd", {"cwd"});
        options.cwd = c.cwd;
        const auto spawned = spawn(options);
        EXPECT_EQ(spawned.cwd, c.used);
        EXPECT_EQ(spawned.cwd_fallback, c.fallback);
        EXPECT_EQ(spawned.requested_cwd, c.requested);
        ASSERT_TRUE(finished_writing(*sink, options.id, c.used + "\r\n"));
        EXPECT_EQ(written_text(sink->output(options.id)), c.used + "\r\n");
    }
}

TEST_F(Sessions, UnknownIdsAreReportedOrIgnored) {
    const auto write = write_now(table, "never", "x");
    ASSERT_FALSE(write);
    EXPECT_EQ(write.error(), "面板 never 不存在");
    const auto resize = resize_session(table, "never", 80, 24);
    ASSERT_FALSE(resize);
    EXPECT_EQ(resize.error(), "面板 never 不存在");
    kill_session(table, "never");
    EXPECT_EQ(session_count(table), 0u);
}

// Names read from /proc, and a program that does not read: the console host of Windows reads its
// input as it comes, so there nothing ever waits for room.
#ifndef _WIN32
std::vector<std::string> thread_names() {
    std::vector<std::string> found;
    for (const auto& task : fs::directory_iterator("/proc/self/task")) {
        std::string name;
        std::getline(std::ifstream(task.path() / "comm"), name);
        found.push_back(name);
    }
    return found;
}

bool has_thread(const std::string& name) {
    const auto all = thread_names();
    return std::find(all.begin(), all.end(), name) != all.end();
}

TEST_F(Sessions, TheSessionThreadsCarryTheirNames) {
    spawn(sh("t1", "exec sleep 1000"));
    EXPECT_TRUE(eventually([&] { return has_thread("pty-read-t1") && has_thread("pty-pump-t1"); }));
}
#endif

/// Collects the outcomes of writes, in the order they are told. The record is shared with every
/// write's callback: a write told after the test has given up (a failed wait returns at once,
/// and the session is killed only afterwards) still has a record to write to.
class Outcomes {
  public:
    WriteDone operator()(std::string tag) const {
        return [record = record_, tag](tarnwick::Result<void> r) {
            std::scoped_lock lock(record->mutex);
            record->told.push_back(tag + ":" + (r ? "ok" : r.error()));
        };
    }
    std::vector<std::string> get() const {
        std::scoped_lock lock(record_->mutex);
        return record_->told;
    }

  private:
    struct Record {
        std::mutex mutex;
        std::vector<std::string> told;
    };
    std::shared_ptr<Record> record_ = std::make_shared<Record>();
};

std::string lines_of(char letter, std::size_t bytes) {
    std::string text;
    for (std::size_t n = 0; text.size() < bytes; ++n) {
        text += letter + std::to_string(n) + std::string(40, letter) + "\n";
    }
    text.resize(bytes);
    return text;
}

#ifndef _WIN32
TEST_F(Sessions, AWriteTheProgramDoesNotReadWaitsOnItsOwnThreadAndFailsWhenKilled) {
    spawn(sh("stuck", "exec sleep 600"));
    spawn(sh("other", "exec cat"));
    Outcomes outcomes;
    // Both calls return at once: the terminal takes a few KiB, the rest waits on a thread.
    write_session(table, "stuck", lines_of('x', 1 << 20), outcomes("paste"));
    write_session(table, "stuck", "y", outcomes("after"));
    EXPECT_TRUE(outcomes.get().empty());
    EXPECT_TRUE(eventually([&] { return has_thread("pty-write-stuck"); }));

    ASSERT_TRUE(write_now(table, "other", "ping\n"));
    ASSERT_TRUE(sink->wait_for_output("other", "ping\r\nping\r\n"));

    kill_session(table, "stuck");
    ASSERT_TRUE(eventually([&] { return outcomes.get().size() == 2; }));
    const auto told = outcomes.get();
    EXPECT_TRUE(told[0].starts_with("paste:写入 PTY 失败: ")) << told[0];
    EXPECT_TRUE(told[1].starts_with("after:写入 PTY 失败: ")) << told[1];
    EXPECT_TRUE(eventually([&] { return !has_thread("pty-write-stuck"); }));
}
#endif

TEST_F(Sessions, WritesLargerThanTheTerminalTakesArriveWholeAndInOrder) {
    const TempDir dir;
    const std::string file = dir / "input";
    const std::string a = lines_of('a', 640 * 1024);
    const std::string b = "|between|";
    const std::string c = lines_of('c', 640 * 1024);
    const std::size_t total = a.size() + b.size() + c.size();
    spawn(scripted("raw",
                   "stty raw -echo; echo READY; head -c " + std::to_string(total) + " > '" + file +
                       "'; echo DONE",
                   {"print", "READY\n", "read", std::to_string(total), file, "print", "DONE\n"}));
    ASSERT_TRUE(sink->wait_for_output("raw", "READY"));
    Outcomes outcomes;
    write_session(table, "raw", a, outcomes("a"));
    write_session(table, "raw", b, outcomes("b"));
    write_session(table, "raw", c, outcomes("c"));
    // Wine's console passes these 1.3 MB to the program in 9 to 12 s, more on a loaded machine.
    ASSERT_TRUE(sink->wait_for_output("raw", "DONE", std::chrono::seconds(60)));
    ASSERT_TRUE(eventually([&] { return outcomes.get().size() == 3; }));
    EXPECT_EQ(outcomes.get(), (std::vector<std::string>{"a:ok", "b:ok", "c:ok"}));
    const auto read = tarnwick::platform::read_file(tarnwick::path_from_text(file), 2 * total);
    ASSERT_TRUE(read) << read.error();
    const std::string& got = *read;
    EXPECT_EQ(got.size(), total);
    EXPECT_TRUE(got == a + b + c) << "the bytes arrived changed or out of order";
}

/// Counts the output bytes of every session, without keeping them.
class CountingSink final : public EventSink {
  public:
    tarnwick::Result<void> emit(std::string_view event, std::string payload) override {
        if (event == "pty:output") {
            // {"id":"…","data":"<Base64>"}
            const std::size_t start = payload.find("\"data\":\"") + 8;
            const auto data = tarnwick::testing::base64_decode(
                std::string_view(payload).substr(start, payload.size() - 2 - start));
            bytes_ += data.size();
        }
        return {};
    }
    std::size_t bytes() const { return bytes_; }

  private:
    std::atomic<std::size_t> bytes_ = 0;
};

/// A session that floods its terminal with "y" lines once it has read one byte of input, so that
/// a test can acknowledge before the flood begins.
SpawnOptions flood_on_input(std::string id, const TempDir& dir) {
    const std::string input = dir / (id + ".input");
    return scripted(std::move(id), "stty raw -echo; head -c 1 >/dev/null; exec yes",
                    {"read", "1", input, "flood"});
}

// What the reader read is seen once its session has ended, when every byte read has been emitted.
TEST_F(Sessions, OnceAcknowledgedAFloodIsReadOnlyAWindowAheadOfTheAcknowledgements) {
    const TempDir dir;
    const auto start_flood = [&](const std::string& id) {
        auto counter = std::make_shared<CountingSink>();
        EXPECT_TRUE(spawn_session(table, counter, flood_on_input(id, dir)));
        acknowledge_output(table, id, 0);
        EXPECT_TRUE(write_now(table, id, "x"));
        return counter;
    };
    // Once a window has come the reader stops, after its current read at the most. A reader
    // waiting for room ends with its session.
    auto counter = start_flood("first");
    ASSERT_TRUE(eventually([&] { return counter->bytes() >= output_window; })) << counter->bytes();
    kill_session(table, "first");
    ASSERT_TRUE(eventually([&] { return counter.use_count() == 1; }));
    EXPECT_GE(counter->bytes(), output_window);
    EXPECT_LT(counter->bytes(), output_window + read_block_size);

    // Room for another window once what came is acknowledged.
    counter = start_flood("second");
    ASSERT_TRUE(eventually([&] { return counter->bytes() >= output_window; })) << counter->bytes();
    const std::size_t first = counter->bytes();
    acknowledge_output(table, "second", first);
    ASSERT_TRUE(eventually([&] { return counter->bytes() >= first + output_window; })) << counter->bytes();
    kill_session(table, "second");
    ASSERT_TRUE(eventually([&] { return counter.use_count() == 1; }));
    EXPECT_LT(counter->bytes(), first + output_window + read_block_size);
}

// The page sizes the window by what its terminal can parse; the host holds what it asks for to
// the smallest window that keeps output flowing and to its own.
TEST_F(Sessions, AWindowThePageAsksForBoundsTheFloodWithinTheHostsLimits) {
    const TempDir dir;
    const struct {
        std::uint64_t asked;
        std::uint64_t window;
    } cases[] = {
        {200u << 10, 200u << 10},
        {1024, min_output_window},
        {10u << 20, output_window},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("asked for " + std::to_string(c.asked));
        const std::string id = "asked-" + std::to_string(c.asked);
        auto counter = std::make_shared<CountingSink>();
        ASSERT_TRUE(spawn_session(table, counter, flood_on_input(id, dir)));
        acknowledge_output(table, id, 0, c.asked);
        ASSERT_TRUE(write_now(table, id, "x"));
        ASSERT_TRUE(eventually([&] { return counter->bytes() >= c.window; })) << counter->bytes();
        kill_session(table, id);
        ASSERT_TRUE(eventually([&] { return counter.use_count() == 1; }));
        EXPECT_LT(counter->bytes(), c.window + read_block_size);
    }
}

// An acknowledgement of more than is outstanding (the count of a page that restarted, say) counts
// as all of it: the session goes on streaming, still a window at a time.
TEST_F(Sessions, AnAcknowledgementOfMoreThanIsOutstandingLeavesTheSessionStreaming) {
    const TempDir dir;
    auto counter = std::make_shared<CountingSink>();
    ASSERT_TRUE(spawn_session(table, counter, flood_on_input("flood", dir)));
    acknowledge_output(table, "flood", 0);
    ASSERT_TRUE(write_now(table, "flood", "x"));
    ASSERT_TRUE(eventually([&] { return counter->bytes() >= output_window; })) << counter->bytes();
    const std::size_t first = counter->bytes(); // less than a read short of all that was read

    acknowledge_output(table, "flood", first + 4 * output_window);
    ASSERT_TRUE(eventually([&] { return counter->bytes() >= first + output_window; }))
        << counter->bytes() << " bytes: the reader stopped";

    kill_session(table, "flood");
    ASSERT_TRUE(eventually([&] { return counter.use_count() == 1; }));
    EXPECT_LT(counter->bytes(), first + output_window + 2 * read_block_size);
}

TEST_F(Sessions, SpawnAndKillLeaveNoDescriptorOrThreadBehind) {
    const auto cycle = [&](int i) {
        const std::string id = "leak-" + std::to_string(i);
#ifdef _WIN32
        SpawnOptions options = scripted(id, "", {"wait"});
#else
        SpawnOptions options;
        options.id = id;
        options.shell = "/bin/sh";
#endif
        spawn(std::move(options));
        kill_session(table, id);
        ASSERT_TRUE(sink->wait_for_exit(id));
    };
    cycle(0);
    ASSERT_TRUE(pumps_done(sink));
    const std::size_t threads = tarnwick::testing::thread_count();
    const std::size_t handles = tarnwick::testing::open_handle_count();

    // Each cycle starts two programs, the console host and the shell. Wine takes some 40 ms for
    // each even on an idle machine, and ten times that with a loaded one, where 200 cycles took
    // a minute and a half; there 50 cycles still show a thread left behind by each fifty times.
    // (Wine counts no handles: GetProcessHandleCount answers 0, so there only threads are seen.)
    const int cycles = running_under_wine() ? 50 : 200;
    for (int i = 1; i <= cycles; ++i) {
        cycle(i);
    }
    ASSERT_TRUE(pumps_done(sink));
    // The pumps have let go of the sink; their threads end a moment later.
    EXPECT_TRUE(eventually([&] { return tarnwick::testing::thread_count() <= threads; }))
        << tarnwick::testing::thread_count() << " threads, " << threads << " before";
    EXPECT_TRUE(eventually([&] { return tarnwick::testing::open_handle_count() <= handles; }))
        << tarnwick::testing::open_handle_count() << " descriptors, " << handles << " before";
}

} // namespace
