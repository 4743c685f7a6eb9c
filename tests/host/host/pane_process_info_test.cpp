// Pane process information with a real shell in a real pseudo-terminal: alive, its directory
// following a `cd` or removed under it, its running children, and the neutral answer once it has
// ended.
#include "host/pane_process_info.hpp"
#include "support/eventually.hpp"
#include "support/host_fixture.hpp"
#include "support/processes.hpp"
#include "support/session_program.hpp"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>

namespace {

using nlohmann::json;
using tarnwick::testing::eventually;
using tarnwick::testing::HostFixture;
using tarnwick::testing::TempDir;

json info(HostFixture& host, const json& ids) {
    return host.ok("pane_process_info", {{"ids", ids}});
}

json neutral(const std::string& id) {
    return {{"id", id}, {"alive", false}, {"cwd", nullptr}, {"cwdName", nullptr}, {"children", 0}};
}

/// A shell of the session, and the lines that make it change its directory, start one child,
/// end that child and end itself. On Windows the console test program, which reads its steps a
/// line at a time, and whose directory the system gives with a trailing separator.
struct ShellLines {
    std::string shell = tarnwick::testing::interactive_shell();
#ifdef _WIN32
    std::string to_proj = "cd proj\rprint moved\r";
    std::string start_child = "child\r";
    std::string end_child = "end-child\r";
    std::string exit = "exit 0\r";
    std::string separator = "\\";
    std::string child_program; // the child's keys go to the console whatever runs
#else
    std::string to_proj = "cd proj && echo moved\n";
    // `sleep` runs in the foreground as the shell's one child; its own children would not count.
    std::string start_child = "sleep 30\n";
    // The shell's child has made itself the terminal's foreground once it runs this program: a
    // Ctrl+C sent before that would reach the shell instead.
    std::string child_program = "sleep";
    std::string end_child = "\x03"; // Ctrl+C
    std::string exit = "exit\n";
    std::string separator;
#endif
};

TEST(PaneProcessInfo, FollowsTheShellsDirectoryAndChildrenUntilItEndsByItself) {
    const ShellLines lines;
    TempDir dir;
    const auto project = dir.path() / "proj";
    std::filesystem::create_directory(project);
    HostFixture host;
    const auto spawned =
        host.ok("pty_spawn", {{"options", {{"id", "p1"}, {"shell", lines.shell}, {"cwd", dir.text()}}}});
    const auto shell = spawned["pid"].get<std::uint32_t>();

    EXPECT_EQ(info(host, json::array()), json::array());
    EXPECT_EQ(info(host, {"p1"}), json::array({{{"id", "p1"},
                                                {"alive", true},
                                                {"cwd", dir.text() + lines.separator},
                                                {"cwdName", dir.path().filename().string()},
                                                {"children", 0}}}));

    host.ok("pty_write", {{"id", "p1"}, {"data", lines.to_proj}});
    ASSERT_TRUE(host.wait_for_output("p1", "moved"));
    EXPECT_TRUE(eventually(
        [&] { return info(host, {"p1"})[0]["cwd"] == tarnwick::path_text(project) + lines.separator; }));
    EXPECT_EQ(info(host, {"p1"})[0]["cwdName"], "proj");

    host.ok("pty_write", {{"id", "p1"}, {"data", lines.start_child}});
    EXPECT_TRUE(eventually([&] { return info(host, {"p1"})[0]["children"] == 1; }));
    const auto twice = info(host, {"p1", "nope", "p1"});
    ASSERT_EQ(twice.size(), 3U);
    EXPECT_EQ(twice[0]["id"], "p1");
    EXPECT_EQ(twice[1], neutral("nope"));
    EXPECT_EQ(twice[2]["children"], 1);
    if (!lines.child_program.empty()) {
        ASSERT_TRUE(eventually([&] {
            return std::ranges::any_of(tarnwick::platform::running_processes(), [&](const auto& p) {
                return p.parent == shell && p.name == lines.child_program;
            });
        }));
    }

    // The child ends; then the shell exits by itself and stays in the table, not killed.
    host.ok("pty_write", {{"id", "p1"}, {"data", lines.end_child}});
    EXPECT_TRUE(eventually([&] { return info(host, {"p1"})[0]["children"] == 0; }));
    host.ok("pty_write", {{"id", "p1"}, {"data", lines.exit}});
    EXPECT_TRUE(eventually([&] { return info(host, {"p1"}) == json::array({neutral("p1")}); }));
    EXPECT_EQ(host.ok("pty_count"), 1);

    host.ok("pty_kill", {{"id", "p1"}});
    EXPECT_EQ(info(host, {"p1"}), json::array({neutral("p1")}));
}

// Removed folders and names that are not UTF-8 are those of POSIX systems.
#ifndef _WIN32
TEST(PaneProcessInfo, ARemovedDirectoryIsReportedByItsOwnName) {
    namespace fs = std::filesystem;
    TempDir dir;
    const auto old = dir.path() / "old";
    const auto named = dir.path() / "kept (deleted)"; // a folder really called so
    for (const auto& folder : {old, named, dir.path() / "old (deleted)"}) {
        fs::create_directory(folder);
    }
    HostFixture host;
    host.ok("pty_spawn", {{"options", {{"id", "in-old"}, {"shell", "/bin/sh"}, {"cwd", old.string()}}}});
    host.ok("pty_spawn", {{"options", {{"id", "in-named"}, {"shell", "/bin/sh"}, {"cwd", named.string()}}}});
    const auto where = [&](const std::string& id) {
        const auto entry = info(host, {id})[0];
        return std::pair{entry["cwd"], entry["cwdName"]};
    };
    EXPECT_TRUE(eventually([&] { return where("in-named").first == named.string(); }));
    EXPECT_EQ(where("in-named").second, "kept (deleted)");

    // The system marks a removed directory " (deleted)". The folder "old (deleted)" beside it is
    // not where the shell stands; the one really named "kept (deleted)" keeps its name, removed too.
    fs::remove(old);
    EXPECT_EQ(where("in-old"), std::pair(json(old.string()), json("old")));
    fs::remove(named);
    EXPECT_EQ(where("in-named"), std::pair(json(named.string()), json("kept (deleted)")));

    // A shell started again there falls back as for any folder that is gone.
    const auto restarted =
        host.ok("pty_spawn", {{"options", {{"id", "again"}, {"shell", "/bin/sh"}, {"cwd", old.string()}}}});
    EXPECT_EQ(restarted["cwdFallback"], true);
    EXPECT_EQ(restarted["requestedCwd"], old.string());
}

// Windows names are UTF-16, and the system hands them on as such.
TEST(PaneProcessInfo, ADirectoryNameThatIsNotUtf8StillGivesJson) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "d\xFF");
    HostFixture host;
    host.ok("pty_spawn", {{"options", {{"id", "p1"}, {"shell", "/bin/sh"}, {"cwd", dir.path().string()}}}});
    host.ok("pty_write", {{"id", "p1"}, {"data", "cd d? && echo moved\n"}});
    ASSERT_TRUE(host.wait_for_output("p1", "moved"));
    EXPECT_TRUE(
        eventually([&] { return info(host, {"p1"})[0]["cwd"] == (dir.path() / "d\xEF\xBF\xBD").string(); }));
    EXPECT_EQ(info(host, {"p1"})[0]["cwdName"], "d\xEF\xBF\xBD");
}
#endif

TEST(PaneProcessInfo, CleaningTheDirectoryText) {
    struct Case {
        std::string raw;
        std::optional<std::string> cwd;
    };
    const Case cases[] = {
        {"/home/u/proj", "/home/u/proj"},    {"/", "/"},
        {"\\\\?\\C:\\work\\", "C:\\work\\"}, {"\\\\?\\\\\\?\\/x", "/x"},
        {"/a\\\\?\\b", "/a\\\\?\\b"},        {" \t/x \u3000", "/x"},
        {"\\\\?\\", std::nullopt},           {"  ", std::nullopt},
        {"/d\xFF", "/d\xEF\xBF\xBD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tarnwick::host::clean_cwd(c.raw), c.cwd) << c.raw;
    }
}

TEST(PaneProcessInfo, ChildrenAreDirectOnesLeavingConsoleHelpersOut) {
    using tarnwick::platform::ProcessEntry;
    // Programs here carry no ".exe" ending, so the helpers also count as such without it.
    const ProcessEntry processes[] = {
        {10, 1, "sh"},           {11, 10, "vim"},         {12, 11, "rg"},
        {13, 10, "ConHost.exe"}, {14, 10, "TIMEOUT.EXE"}, {15, 10, "OpenConsole.exe"},
        {16, 10, "conemu.exe"},  {17, 10, "conhost"},     {18, 99, "make"},
        {19, 10, "Timeout"},     {20, 10, "timeout.sh"},  {21, 10, "conemu.ex"},
    };
#ifdef _WIN32
    // Program names there carry their ending: "conhost" and "Timeout" are other programs.
    EXPECT_EQ(tarnwick::host::count_children(10, processes), 5U); // vim, conhost, Timeout, timeout.sh, conemu.ex
#else
    EXPECT_EQ(tarnwick::host::count_children(10, processes), 3U); // vim, timeout.sh, conemu.ex
#endif
    EXPECT_EQ(tarnwick::host::count_children(11, processes), 1U);
    EXPECT_EQ(tarnwick::host::count_children(42, processes), 0U);
}

#ifndef _WIN32
TEST(PaneProcessInfo, AShellRunningTimeoutRunsNoProgramOfTheUsers) {
    HostFixture host;
    const auto spawned = host.ok("pty_spawn", {{"options", {{"id", "p1"}, {"shell", "/bin/sh"}}}});
    const auto shell = spawned["pid"].get<std::uint32_t>();
    const auto runs = [&](std::string_view name) {
        const auto processes = tarnwick::platform::running_processes();
        return std::ranges::any_of(processes,
                                   [&](const auto& p) { return p.parent == shell && p.name == name; });
    };
    host.ok("pty_write", {{"id", "p1"}, {"data", "timeout 30 sleep 30\n"}});
    ASSERT_TRUE(eventually([&] { return runs("timeout"); }));
    EXPECT_EQ(info(host, {"p1"})[0]["children"], 0);
}
#endif

} // namespace
