/*
 * Checks the Windows process queries: liveness, working directory, the snapshot's parent and name
 * fields, and matching a program file to a snapshot name. It runs them against the test child
 * program, which can wait, start a waiting child of its own, or exit at once with a given code.
 */
#include "platform/process_info.hpp"
#include "support.hpp"

#include <algorithm>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace windows_test;
namespace platform = tarnwick::platform;

using tarnwick::testing::TestProcess;

/// The test child program, started with `args`, in `cwd` when one is given.
TestProcess child_process(const std::vector<std::string>& args, const std::filesystem::path& cwd = {}) {
    return TestProcess(test_tool("tarnwick-test-child"), args, cwd);
}

// Filters one snapshot from running_processes by parent id, so an id that no process has as its
// parent gives an empty list.
std::vector<platform::ProcessEntry> children_of(std::uint32_t pid) {
    std::vector<platform::ProcessEntry> children;
    for (const auto& process : platform::running_processes()) {
        if (process.parent == pid) {
            children.push_back(process);
        }
    }
    return children;
}

/// Ends a process known only by its id.
void end_process(std::uint32_t pid) {
    // If OpenProcess fails, for example because the process is already gone, nothing is done.
    // Otherwise it waits up to 10 seconds for the process to end.
    if (HANDLE process = ::OpenProcess(PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid)) {
        ::TerminateProcess(process, 1);
        ::WaitForSingleObject(process, 10000);
        ::CloseHandle(process);
    }
}

TEST(WindowsProcesses, ARunningChildIsAliveWithItsDirectoryAndItsOwnChildren) {
    const WideTempDir dir;
    TestProcess child = child_process({"parent"}, dir.path());
    ASSERT_TRUE(child.started());

    EXPECT_TRUE(platform::process_alive(child.pid()));
    // A process being created shows in the snapshot before its name does; once the child has
    // started its own, its parameters are in place too.
    ASSERT_TRUE(eventually([&] {
        const auto started = children_of(child.pid());
        return !started.empty() && !started[0].name.empty();
    }));
    // The expected directory ends in a backslash even though dir.text() has none.
    EXPECT_EQ(platform::process_cwd(child.pid()), dir.text() + "\\")
        << "read from the process's parameters, with the separator the system keeps";
    const auto grandchildren = children_of(child.pid());
    // The "parent" child starts exactly one waiting child of its own.
    ASSERT_EQ(grandchildren.size(), 1U);
    EXPECT_EQ(grandchildren[0].name, "tarnwick-test-child.exe");
    const auto ours = children_of(::GetCurrentProcessId());
    EXPECT_TRUE(std::ranges::any_of(ours, [&](const auto& entry) { return entry.pid == child.pid(); }));
    EXPECT_FALSE(std::ranges::any_of(ours, [&](const auto& entry) {
        return entry.pid == grandchildren[0].pid;
    })) << "a grandchild is not a child";
    // Killing the child does not end the grandchild it started, so the grandchild is ended here by
    // its id.
    end_process(grandchildren[0].pid);

    child.kill();
    child.wait();
    // The child is waited for but its handle is still held, so the process object still exists; it
    // must still read as not alive.
    EXPECT_FALSE(platform::process_alive(child.pid())) << "ended, though its handle is still open";
    EXPECT_EQ(platform::process_cwd(child.pid()), std::nullopt) << "an ended process's memory cannot be read";
}

TEST(WindowsProcesses, TheExitCodeIsTheOnlyTestOfBeingAlive) {
    TestProcess ended_with_259 = child_process({"exit", "259"});
    TestProcess ended_with_0 = child_process({"exit", "0"});
    ASSERT_TRUE(ended_with_259.started() && ended_with_0.started());
    ended_with_259.wait();
    ended_with_0.wait();
    // Both processes have ended, but an exit code of 259 equals STILL_ACTIVE. The check cannot
    // tell that from a running process.
    EXPECT_TRUE(platform::process_alive(ended_with_259.pid())) << "259 reads as STILL_ACTIVE";
    EXPECT_FALSE(platform::process_alive(ended_with_0.pid()));
}

TEST(WindowsProcesses, AProcessThatDoesNotExistIsNeitherAliveNorAnywhere) {
    // A process id that the test expects to belong to no process.
    constexpr std::uint32_t no_such_process = 0xFFFFFFF0;
    EXPECT_FALSE(platform::process_alive(no_such_process));
    EXPECT_EQ(platform::process_cwd(no_such_process), std::nullopt);
    EXPECT_TRUE(children_of(no_such_process).empty());
}

} // namespace

namespace {

// The snapshot names the program file with its ending, written as it was started.
TEST(WindowsProcesses, AProgramFileMatchesItsSnapshotNameInEitherCase) {
    EXPECT_TRUE(platform::runs_program_file("timeout.exe", "timeout.exe"));
    EXPECT_TRUE(platform::runs_program_file("TIMEOUT.EXE", "timeout.exe"));
    // Case is ignored, but the whole file name must match: a name without its ".exe", or with an
    // extra one, does not.
    EXPECT_FALSE(platform::runs_program_file("timeout", "timeout.exe")) << "every program here has its ending";
    EXPECT_FALSE(platform::runs_program_file("timeout.exe.exe", "timeout.exe"));
}

} // namespace
