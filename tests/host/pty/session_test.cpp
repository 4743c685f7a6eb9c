#include "platform/fs.hpp"
#include "platform/process_info.hpp"
#include "pty/output.hpp"
#include "pty/session.hpp"
#include "pty/spawn.hpp"
#include "support/eventually.hpp"
#include "support/recording_sink.hpp"
#include "support/scoped_env.hpp"
#include "support/temp_dir.hpp"

#include <algorithm>
#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <map>
#include <regex>
#include <thread>

namespace {

using namespace tarnwick::pty;
using tarnwick::pty::testing::RecordingSink;
using tarnwick::testing::eventually;
namespace fs = std::filesystem;
using tarnwick::testing::ScopedEnv;
using tarnwick::testing::TempDir;
using tarnwick::testing::write_program;

SpawnOptions shell_script(std::string id, std::string shell, std::string script) {
    SpawnOptions options;
    options.id = std::move(id);
    options.shell = std::move(shell);
    options.args = {"-c", std::move(script)};
    return options;
}

SpawnOptions sh(std::string id, std::string script) {
    return shell_script(std::move(id), "/bin/sh", std::move(script));
}

/// Writes and waits for the outcome.
tarnwick::Result<void> write_now(SessionTable& table, std::string_view id, std::string data) {
    std::promise<tarnwick::Result<void>> outcome;
    write_session(table, id, std::move(data),
                  [&](tarnwick::Result<void> r) { outcome.set_value(std::move(r)); });
    return outcome.get_future().get();
}

bool process_gone(std::uint32_t pid) {
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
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
    // The euro sign's first byte, a pause that ends the read, then its other two bytes.
    spawn(shell_script("p1", "bash", R"(printf '\342'; sleep 0.3; printf '\202\254!')"));
    ASSERT_TRUE(sink->wait_for_exit("p1"));
    EXPECT_EQ(sink->output("p1"), "\xe2\x82\xac!");
    int outputs = 0;
    for (const auto& e : sink->events()) {
        outputs += e.name == "pty:output" ? 1 : 0;
    }
    EXPECT_GE(outputs, 2) << "the pause should have split the character over two events";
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

TEST_F(Sessions, SizesOfZeroAreRaisedToOne) {
    SpawnOptions options = sh("p1", "stty size; read a; stty size; read b; stty size");
    options.cols = 0;
    options.rows = 0;
    spawn(std::move(options));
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
    ASSERT_TRUE(eventually([&] { return sizes().size() == 1; }));
    ASSERT_TRUE(resize_session(table, "p1", 120, 40));
    ASSERT_TRUE(write_now(table, "p1", "\n"));
    ASSERT_TRUE(eventually([&] { return sizes().size() == 2; }));
    ASSERT_TRUE(resize_session(table, "p1", 0, 0));
    ASSERT_TRUE(write_now(table, "p1", "\n"));
    ASSERT_TRUE(eventually([&] { return sizes().size() == 3; }));
    EXPECT_EQ(sizes(), (std::vector<std::string>{"1 1", "40 120", "1 1"}));
}

TEST_F(Sessions, KillReturnsAfterTheShellHasEndedAndOneExitFollows) {
    const auto spawned = spawn(sh("p1", "echo started; exec sleep 1000"));
    ASSERT_TRUE(spawned.pid);
    ASSERT_TRUE(sink->wait_for_output("p1", "started"));
    kill_session(table, "p1");
    EXPECT_TRUE(process_gone(*spawned.pid)) << "killed and waited for before kill_session returns";
    EXPECT_EQ(session_count(table), 0u);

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
    const auto first = spawn(sh("p1", "echo one; exec sleep 1000"), first_sink);
    ASSERT_TRUE(first_sink->wait_for_output("p1", "one"));

    const auto second = spawn(sh("p1", "echo two; exec sleep 1000"));
    ASSERT_TRUE(sink->wait_for_output("p1", "two"));
    EXPECT_EQ(session_count(table), 1u);

    ASSERT_TRUE(pumps_done(first_sink));
    EXPECT_EQ(first_sink->exit_count("p1"), 1);
    EXPECT_EQ(sink->exit_count("p1"), 0);
    // Its terminal was hung up, and it was reaped, not left a zombie.
    EXPECT_TRUE(eventually([&] { return process_gone(*first.pid); }));
    EXPECT_FALSE(process_gone(*second.pid));
}

TEST_F(Sessions, KillAllEndsEverySession) {
    std::vector<std::uint32_t> pids;
    for (const char* id : {"a", "b", "c"}) {
        pids.push_back(*spawn(sh(id, "exec sleep 1000")).pid);
    }
    EXPECT_EQ(session_count(table), 3u);
    kill_all_sessions(table);
    EXPECT_EQ(session_count(table), 0u);
    for (const auto pid : pids) {
        EXPECT_TRUE(process_gone(pid));
    }
    ASSERT_TRUE(pumps_done(sink));
    for (const char* id : {"a", "b", "c"}) {
        EXPECT_EQ(sink->exit_count(id), 1) << id;
    }
}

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
    const std::pair<std::string, std::function<void()>> closings[] = {
        {"pty_kill",
         [&] {
             kill_session(table, "a");
             kill_session(table, "b");
         }},
        {"the window's end", [&] { kill_all_sessions(table); }},
        {"a new session under the id",
         [&] {
             spawn(sh("a", "exit"));
             spawn(sh("b", "exit"));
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
        close();
        for (const auto& pids : started) {
            for (const auto& [name, pid] : pids) {
                const auto job = std::find_if(std::begin(jobs), std::end(jobs),
                                              [&](const Job& j) { return j.name == name; });
                const bool alive = tarnwick::platform::process_alive(pid);
                EXPECT_EQ(alive, job != std::end(jobs) && !job->ends) << name;
                if (alive) {
                    ::kill(static_cast<pid_t>(pid), SIGKILL);
                }
            }
        }
    }
}

TEST_F(Sessions, AShellThatCannotStartFailsAndLeavesTheTableAlone) {
    TempDir home;
    const ScopedEnv home_env("HOME", home.path().string());
    const auto running = spawn(sh("p1", "exec sleep 1000"));
    const std::string in_home = " in cwd `" + home.path().string() + "` failed: ";
    const std::pair<std::string, std::string> cases[] = {
        {"/nonexistent/shell", "启动 shell 失败(/nonexistent/shell): exec `/nonexistent/shell -c true`" +
                                   in_home + "No such file or directory"},
        {"  tarnwick-no-such-shell ",
         "启动 shell 失败(tarnwick-no-such-shell): exec `tarnwick-no-such-shell -c true`" + in_home +
             "No such file or directory"},
        {"/tmp", "启动 shell 失败(/tmp): exec `/tmp -c true`" + in_home + "Permission denied"},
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

TEST_F(Sessions, TheChildGetsTheHostEnvironmentTheFixedVariablesAndEnvLast) {
    const ScopedEnv host_only("TARNWICK_TEST_HOST_ONLY", "from host");
    const ScopedEnv host_term("TERM", "vt100");
    SpawnOptions options = sh("p1", R"(printf '%s|' "$TERM" "$term" "$TARNWICK" "$COLORTERM" "$COLORFGBG" )"
                                    R"("$PYTHONIOENCODING" "$EXTRA" "$TARNWICK_TEST_HOST_ONLY")");
    options.theme = "tarn-light";
    // Names are matched exactly here, so "term" is a variable of its own.
    options.env = {{"TARNWICK", "7"}, {"term", "lower"}, {"EXTRA", "x y"}};
    spawn(std::move(options));
    ASSERT_TRUE(sink->wait_for_exit("p1"));
    EXPECT_EQ(sink->output("p1"), "xterm-256color|lower|7|truecolor|0;15|utf-8|x y|from host|");

    SpawnOptions overriding = sh("p2", R"(printf '%s|' "$TERM" "$COLORFGBG")");
    overriding.env = {{"TERM", "dumb"}, {"COLORFGBG", "1;2"}};
    spawn(std::move(overriding));
    ASSERT_TRUE(sink->wait_for_exit("p2"));
    EXPECT_EQ(sink->output("p2"), "dumb|1;2|");
}

TEST_F(Sessions, TheShellIsTrimmedSearchedInTheChildsPathAndPowerShellGetsNoLogo) {
    TempDir dir;
    const fs::path tools = dir.path() / "PowerShellTools";
    fs::create_directories(tools);
    const std::string script =
        "#!/bin/sh\nprintf 'args:'\nfor a in \"$@\"; do printf '[%s]' \"$a\"; done\necho\n";
    for (const auto& path : {dir.path() / "pwsh", tools / "echo-args", dir.path() / "echo-args"}) {
        write_program(path, script);
    }
    struct Case {
        std::string shell;
        std::vector<std::string> args;
        std::string reply_shell;
        std::string output;
    };
    const Case cases[] = {
        {" \tpwsh\u3000", {}, "pwsh", "args:[-NoLogo]\r\n"},
        {(tools / "echo-args").string(), {}, (tools / "echo-args").string(), "args:[-NoLogo]\r\n"},
        {(tools / "echo-args").string(), {"-x", "a b"}, (tools / "echo-args").string(), "args:[-x][a b]\r\n"},
        {(dir.path() / "echo-args").string(), {}, (dir.path() / "echo-args").string(), "args:\r\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SpawnOptions options;
        options.id = "p" + std::to_string(++n);
        options.shell = c.shell;
        options.args = c.args;
        // Only the child's PATH holds the folder: the host's own search would not find "pwsh".
        options.env = {{"PATH", dir.path().string() + ":/usr/bin:/bin"}};
        const auto spawned = spawn(options);
        EXPECT_EQ(spawned.shell, c.reply_shell);
        ASSERT_TRUE(sink->wait_for_exit(options.id)) << c.shell;
        EXPECT_EQ(sink->output(options.id), c.output) << c.shell;
    }
}

TEST_F(Sessions, TheWorkingDirectoryFallsBackToHome) {
    TempDir home;
    const ScopedEnv home_env("HOME", home.path().string());
    const std::string here = (home.path() / "work").string();
    fs::create_directories(here);
    struct Case {
        std::optional<std::string> cwd;
        std::string used;
        bool fallback;
        std::optional<std::string> requested;
    };
    const Case cases[] = {
        {here, here, false, std::nullopt},
        {"/nonexistent/dir", home.path().string(), true, "/nonexistent/dir"},
        {home.path().string() + "/missing ", home.path().string(), true, home.path().string() + "/missing "},
        {" \t ", home.path().string(), false, std::nullopt},
        {std::nullopt, home.path().string(), false, std::nullopt},
    };
    int n = 0;
    for (const auto& c : cases) {
        SpawnOptions options = sh("p" + std::to_string(++n), "pwd");
        options.cwd = c.cwd;
        const auto spawned = spawn(options);
        EXPECT_EQ(spawned.cwd, c.used);
        EXPECT_EQ(spawned.cwd_fallback, c.fallback);
        EXPECT_EQ(spawned.requested_cwd, c.requested);
        ASSERT_TRUE(sink->wait_for_exit(options.id));
        EXPECT_EQ(sink->output(options.id), c.used + "\r\n");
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

/// Collects the outcomes of writes, in the order they are told.
struct Outcomes {
    WriteDone operator()(std::string tag) {
        return [this, tag](tarnwick::Result<void> r) {
            std::scoped_lock lock(mutex);
            told.push_back(tag + ":" + (r ? "ok" : r.error()));
        };
    }
    std::vector<std::string> get() {
        std::scoped_lock lock(mutex);
        return told;
    }
    std::mutex mutex;
    std::vector<std::string> told;
};

std::string lines_of(char letter, std::size_t bytes) {
    std::string text;
    for (std::size_t n = 0; text.size() < bytes; ++n) {
        text += letter + std::to_string(n) + std::string(40, letter) + "\n";
    }
    text.resize(bytes);
    return text;
}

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

TEST_F(Sessions, WritesLargerThanTheTerminalTakesArriveWholeAndInOrder) {
    const TempDir dir;
    const auto file = dir.path() / "input";
    const std::string a = lines_of('a', 640 * 1024);
    const std::string b = "|between|";
    const std::string c = lines_of('c', 640 * 1024);
    const std::size_t total = a.size() + b.size() + c.size();
    spawn(sh("raw", "stty raw -echo; echo READY; head -c " + std::to_string(total) + " > '" + file.string() +
                        "'; echo DONE"));
    ASSERT_TRUE(sink->wait_for_output("raw", "READY"));
    Outcomes outcomes;
    write_session(table, "raw", a, outcomes("a"));
    write_session(table, "raw", b, outcomes("b"));
    write_session(table, "raw", c, outcomes("c"));
    ASSERT_TRUE(sink->wait_for_output("raw", "DONE"));
    ASSERT_TRUE(eventually([&] { return outcomes.get().size() == 3; }));
    EXPECT_EQ(outcomes.get(), (std::vector<std::string>{"a:ok", "b:ok", "c:ok"}));
    const auto read = tarnwick::platform::read_file(file, 2 * total);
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
            const auto data = tarnwick::pty::testing::base64_decode(
                std::string_view(payload).substr(start, payload.size() - 2 - start));
            bytes_ += data.size();
        }
        return {};
    }
    std::size_t bytes() const { return bytes_; }

  private:
    std::atomic<std::size_t> bytes_ = 0;
};

/// The count once it has stopped changing for a while; 0 while it still changes.
std::size_t settled(const CountingSink& sink) {
    const std::size_t before = sink.bytes();
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return sink.bytes() == before ? before : 0;
}

TEST_F(Sessions, OnceAcknowledgedAFloodIsReadOnlyAWindowAheadOfTheAcknowledgements) {
    auto counter = std::make_shared<CountingSink>();
    ASSERT_TRUE(spawn_session(table, counter, sh("flood", "exec yes")));
    acknowledge_output(table, "flood", 0);
    std::size_t first = 0;
    ASSERT_TRUE(eventually([&] { return (first = settled(*counter)) > 0; })) << counter->bytes();
    EXPECT_GE(first, output_window);
    EXPECT_LT(first, output_window + read_block_size);

    acknowledge_output(table, "flood", first);
    std::size_t second = 0;
    ASSERT_TRUE(eventually([&] { return (second = settled(*counter)) > first; })) << counter->bytes();
    EXPECT_GE(second, first + output_window);
    EXPECT_LT(second, first + output_window + read_block_size);

    // A reader waiting for room ends with its session.
    kill_session(table, "flood");
    EXPECT_TRUE(eventually([&] { return counter.use_count() == 1; }));
}

std::size_t entries_in(const char* dir) {
    std::size_t n = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir)) {
        ++n;
    }
    return n;
}

TEST_F(Sessions, SpawnAndKillLeaveNoDescriptorOrThreadBehind) {
    const auto cycle = [&](int i) {
        const std::string id = "leak-" + std::to_string(i);
        SpawnOptions options;
        options.id = id;
        options.shell = "/bin/sh";
        spawn(std::move(options));
        kill_session(table, id);
        ASSERT_TRUE(sink->wait_for_exit(id));
    };
    cycle(0);
    ASSERT_TRUE(pumps_done(sink));
    const std::size_t threads = entries_in("/proc/self/task");
    const std::size_t fds = entries_in("/proc/self/fd");

    for (int i = 1; i <= 200; ++i) {
        cycle(i);
    }
    ASSERT_TRUE(pumps_done(sink));
    // The pumps have let go of the sink; their threads end a moment later.
    EXPECT_TRUE(eventually([&] { return entries_in("/proc/self/task") <= threads; }))
        << entries_in("/proc/self/task") << " threads, " << threads << " before";
    EXPECT_LE(entries_in("/proc/self/fd"), fds);
}

} // namespace
