#include "platform/terminal.hpp"
#include "support/eventually.hpp"

#include <csignal>
#include <gtest/gtest.h>

namespace {

using namespace tarnwick::platform;

TEST(PtyLayer, AFailedExecIsReportedWithTheCommandLineAndDirectory) {
    struct Case {
        PtyCommand command;
        std::string message;
    };
    const Case cases[] = {
        {{"/nonexistent/sh", {"-c", "it's"}, "/", {}},
         "exec `/nonexistent/sh -c 'it'\\''s'` in cwd `/` failed: No such file or directory"},
        {{"/bin/sh", {}, "/nonexistent-dir", {}},
         "exec `/bin/sh` in cwd `/nonexistent-dir` failed: No such file or directory"},
        {{"/tmp", {}, "/", {}}, "exec `/tmp` in cwd `/` failed: Permission denied"},
        {{"sh", {}, "/", {{"PATH", "/nonexistent"}}},
         "exec `sh` in cwd `/` failed: No such file or directory"},
        {{"/bin/sh", {std::string("a\0b", 3)}, "/", {}},
         std::string("invalid encoding for command line argument a\0b", 46)},
        {{"/bin/sh", {}, "/", {{"A=B", "c"}}}, "invalid environment variable name A=B"},
    };
    for (const auto& c : cases) {
        auto pair = open_pty({80, 24});
        ASSERT_TRUE(pair);
        const auto child = pair->slave.spawn(c.command);
        ASSERT_FALSE(child) << c.message;
        EXPECT_EQ(child.error(), c.message);
    }
}

TEST(PtyLayer, AChildNeverWaitedForIsReapedAfterItsHandleIsDropped) {
    auto pair = open_pty({80, 24});
    ASSERT_TRUE(pair);
    auto child = pair->slave.spawn(PtyCommand{"/bin/sh", {"-c", "sleep 0.2"}, "/", {}});
    ASSERT_TRUE(child);
    const int pid = static_cast<int>(*child->process_id());
    { [[maybe_unused]] const PtyChild dropped = std::move(*child); }
    // Once reaped, the id is unknown to kill; a zombie would still answer.
    EXPECT_TRUE(tarnwick::testing::eventually([&] { return ::kill(pid, 0) != 0; }));
}

} // namespace
