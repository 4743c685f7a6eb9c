// Pane process information with a real shell in a real pseudo-terminal: alive, its directory
// following a `cd`, its running children, and the neutral answer once it has ended.
#include "host/pane_process_info.hpp"
#include "support/eventually.hpp"
#include "support/host_fixture.hpp"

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

TEST(PaneProcessInfo, FollowsTheShellsDirectoryAndChildrenUntilItEndsByItself) {
    TempDir dir;
    const auto project = dir.path() / "proj";
    std::filesystem::create_directory(project);
    HostFixture host;
    host.ok("pty_spawn", {{"options", {{"id", "p1"}, {"shell", "/bin/sh"}, {"cwd", dir.path().string()}}}});

    EXPECT_EQ(info(host, json::array()), json::array());
    EXPECT_EQ(info(host, {"p1"}), json::array({{{"id", "p1"},
                                                {"alive", true},
                                                {"cwd", dir.path().string()},
                                                {"cwdName", dir.path().filename().string()},
                                                {"children", 0}}}));

    host.ok("pty_write", {{"id", "p1"}, {"data", "cd proj && echo moved\n"}});
    ASSERT_TRUE(host.wait_for_output("p1", "moved"));
    EXPECT_TRUE(eventually([&] { return info(host, {"p1"})[0]["cwd"] == project.string(); }));
    EXPECT_EQ(info(host, {"p1"})[0]["cwdName"], "proj");

    // `sleep` runs in the foreground as the shell's one child; its own children would not count.
    host.ok("pty_write", {{"id", "p1"}, {"data", "sleep 30\n"}});
    EXPECT_TRUE(eventually([&] { return info(host, {"p1"})[0]["children"] == 1; }));
    const auto twice = info(host, {"p1", "nope", "p1"});
    ASSERT_EQ(twice.size(), 3U);
    EXPECT_EQ(twice[0]["id"], "p1");
    EXPECT_EQ(twice[1], neutral("nope"));
    EXPECT_EQ(twice[2]["children"], 1);

    // Ctrl+C ends sleep; then the shell exits by itself and stays in the table, not killed.
    host.ok("pty_write", {{"id", "p1"}, {"data", "\x03"}});
    EXPECT_TRUE(eventually([&] { return info(host, {"p1"})[0]["children"] == 0; }));
    host.ok("pty_write", {{"id", "p1"}, {"data", "exit\n"}});
    EXPECT_TRUE(eventually([&] { return info(host, {"p1"}) == json::array({neutral("p1")}); }));
    EXPECT_EQ(host.ok("pty_count"), 1);

    host.ok("pty_kill", {{"id", "p1"}});
    EXPECT_EQ(info(host, {"p1"}), json::array({neutral("p1")}));
}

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
    const ProcessEntry processes[] = {
        {10, 1, "sh"},           {11, 10, "vim"},         {12, 11, "rg"},
        {13, 10, "ConHost.exe"}, {14, 10, "TIMEOUT.EXE"}, {15, 10, "OpenConsole.exe"},
        {16, 10, "conemu.exe"},  {17, 10, "conhost"},     {18, 99, "make"},
    };
    EXPECT_EQ(tarnwick::host::count_children(10, processes), 2U); // vim and "conhost" without .exe
    EXPECT_EQ(tarnwick::host::count_children(11, processes), 1U);
    EXPECT_EQ(tarnwick::host::count_children(42, processes), 0U);
}

} // namespace
