#include "platform/terminal.hpp"
#include "support/eventually.hpp"

#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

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

/// Everything a child that prints little has printed, once it has ended.
std::string output_of(PtyPair& pair, PtyChild& child) {
    auto reader = pair.master.clone_reader();
    EXPECT_TRUE(reader) << reader.error();
    EXPECT_EQ(child.wait().value(), 0);
    // With the host's own hold on the terminal gone too, the read ends once the output is taken.
    { [[maybe_unused]] const PtySlave dropped = std::move(pair.slave); }
    std::string out;
    char buffer[4096];
    for (;;) {
        auto got = reader->read(buffer, sizeof buffer);
        if (!got || *got == 0) {
            break;
        }
        out.append(buffer, *got);
    }
    return out;
}

// A shell needs the terminal as its controlling terminal for job control and Ctrl+C, and must
// not inherit the host's blocked or ignored signals nor its stray descriptors.
TEST(PtyLayer, TheChildLeadsASessionOnTheTerminalWithDefaultSignalsAndOnlyItsStandardDescriptors) {
    const int stray = ::open("/dev/null", O_RDONLY); // without close-on-exec, as a library might
    ASSERT_GE(stray, 0);
    sigset_t blocked;
    sigset_t previous;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    ASSERT_EQ(::pthread_sigmask(SIG_BLOCK, &blocked, &previous), 0);
    struct sigaction ignore {};
    struct sigaction old_usr2 {};
    ignore.sa_handler = SIG_IGN;
    ASSERT_EQ(::sigaction(SIGUSR2, &ignore, &old_usr2), 0);

    auto pair = open_pty({80, 24});
    ASSERT_TRUE(pair) << pair.error();
    // Fields 6 and 7 of /proc/<pid>/stat: the session and the controlling terminal's device; then
    // the shell's id, its terminal's device, whether the stray descriptor is open, and last, from a program that
    // replaced the shell (so that nothing of the shell's own changes shows), the signal masks.
    const std::string script =
        "read -r stat < /proc/$$/stat; set -- ${stat##*) }; echo \"session=$4 tty=$5 pid=$$\"; "
        "stat -L -c 'device=%t:%T' /proc/self/fd/0; "
        "if [ -e /proc/$$/fd/" + std::to_string(stray) + " ]; then echo stray=open; else echo stray=closed; fi; "
        "exec grep -E '^Sig(Blk|Ign)' /proc/self/status";
    auto child = pair->slave.spawn(PtyCommand{"/bin/bash", {"--noprofile", "--norc", "-c", script}, "/", {}});
    ::close(stray);
    ::sigaction(SIGUSR2, &old_usr2, nullptr);
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    ASSERT_TRUE(child) << child.error();
    const std::string out = output_of(*pair, *child);

    const std::string pid = std::to_string(*child->process_id());
    EXPECT_NE(out.find("session=" + pid + " "), std::string::npos) << out;
    EXPECT_EQ(out.find("tty=0 "), std::string::npos) << out;
    const auto mask = [&](const std::string& name) {
        const auto at = out.find(name + ":\t");
        return at == std::string::npos ? ~0ULL : std::stoull(out.substr(at + name.size() + 2), nullptr, 16);
    };
    EXPECT_EQ(mask("SigBlk"), 0U) << out;
    EXPECT_EQ(mask("SigIgn") & (1ULL << (SIGUSR2 - 1)), 0U) << out;
    EXPECT_NE(out.find("stray=closed"), std::string::npos) << out;
    // The controlling terminal's device (field 7) is the terminal on the standard descriptors.
    const auto tty_at = out.find("tty=");
    const auto device_at = out.find("device=");
    ASSERT_NE(tty_at, std::string::npos);
    ASSERT_NE(device_at, std::string::npos);
    const unsigned long tty_nr = std::stoul(out.substr(tty_at + 4));
    const unsigned long major = std::stoul(out.substr(device_at + 7), nullptr, 16);
    const unsigned long minor = std::stoul(out.substr(out.find(':', device_at) + 1), nullptr, 16);
    EXPECT_EQ(tty_nr, ((minor & 0xfff00) << 12) | (major << 8) | (minor & 0xff)) << out;
}

} // namespace
