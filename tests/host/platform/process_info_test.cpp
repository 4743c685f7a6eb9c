/*
 * Checks that child_processes lists a process's children the same way as running_processes
 * filtered by parent id, including a child started from another thread. It also checks that a
 * killed child that has not been waited for drops out of the list. The children are `sleep 30`
 * processes started with posix_spawnp, so they stay alive through the test. pids_of turns both
 * listings into sorted id vectors, so the two sources compare regardless of order. Every child is
 * killed and waited for at the end.
 */
#include "platform/process_info.hpp"
#include "support/eventually.hpp"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace tarnwick::platform;

// The argument arrays are writable char buffers because posix_spawnp takes `char* const[]`. A
// failed spawn is recorded as a test failure and the returned pid stays 0.
pid_t start_sleeper() {
    char name[] = "sleep";
    char seconds[] = "30";
    char* argv[] = {name, seconds, nullptr};
    pid_t pid = 0;
    EXPECT_EQ(::posix_spawnp(&pid, "sleep", nullptr, nullptr, argv, environ), 0);
    return pid;
}

// Sorting makes two listings of the same children equal whatever order each source returns them
// in.
std::vector<std::uint32_t> pids_of(const std::vector<ProcessEntry>& processes) {
    std::vector<std::uint32_t> pids;
    for (const auto& process : processes) {
        pids.push_back(process.pid);
    }
    std::ranges::sort(pids);
    return pids;
}

// The children are listed per thread of the parent: one started by another thread must be there too.
TEST(ProcessInfo, TheChildrenOfAProcessAreThoseOfEveryThreadAsAFullScanFindsThem) {
    std::vector<pid_t> started{start_sleeper(), start_sleeper()};
    // The third child is pushed from the other thread, but join finishes before `started` is read
    // again, so no two threads touch the vector at the same time.
    std::thread([&] { started.push_back(start_sleeper()); }).join();

    const auto children = child_processes(static_cast<std::uint32_t>(::getpid()));
    // An empty result means the kernel gives no per-process child list, so there is nothing to
    // compare.
    if (!children) {
        GTEST_SKIP() << "this kernel lists no children of a process";
    }
    std::vector<ProcessEntry> scanned;
    std::ranges::copy_if(running_processes(), std::back_inserter(scanned),
                         [](const ProcessEntry& p) { return p.parent == static_cast<std::uint32_t>(::getpid()); });
    EXPECT_EQ(pids_of(*children), pids_of(scanned));
    for (const pid_t pid : started) {
        const auto found = std::ranges::find(*children, static_cast<std::uint32_t>(pid), &ProcessEntry::pid);
        ASSERT_NE(found, children->end()) << pid;
        EXPECT_EQ(found->name, "sleep");
        EXPECT_EQ(found->parent, static_cast<std::uint32_t>(::getpid()));
    }

    // An ended child that has not been waited for is no longer running.
    ::kill(started[0], SIGKILL);
    // The kill is delivered asynchronously, so the check polls until the killed child, now a
    // zombie, is missing from the list.
    EXPECT_TRUE(tarnwick::testing::eventually([&] {
        const auto now = child_processes(static_cast<std::uint32_t>(::getpid()));
        const auto ended = static_cast<std::uint32_t>(started[0]);
        return now && std::ranges::find(*now, ended, &ProcessEntry::pid) == now->end();
    }));
    for (const pid_t pid : started) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    // Every child has been reaped at this point, so the first id names no process. The `->`
    // requires that a result is still returned, and it must be empty.
    EXPECT_TRUE(child_processes(static_cast<std::uint32_t>(started[0]))->empty()); // gone altogether
}

} // namespace
