#include "platform/terminal.hpp"
#include "support/eventually.hpp"

#include <atomic>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace tarnwick::platform;

PtyCommand sleeper() {
    return PtyCommand{"/bin/sh", {"-c", "exec sleep 1000"}, "/", {}};
}

/// A call run on a thread of its own, so that a test can see it wait and then end the wait: whether
/// the thread is blocked in poll (where a read or write of the terminal waits for it), and whether
/// the call has returned.
class CallOnThread {
  public:
    explicit CallOnThread(std::function<void()> call)
        : thread_([this, call = std::move(call)] {
              tid_ = static_cast<pid_t>(::syscall(SYS_gettid));
              call();
              returned_ = true;
          }) {}
    CallOnThread(const CallOnThread&) = delete;
    CallOnThread& operator=(const CallOnThread&) = delete;
    ~CallOnThread() { thread_.join(); }

    /// Whether the kernel says the thread waits in poll (its task's "syscall" file names the call
    /// a thread waits in, or says "running").
    bool waiting_in_poll() const {
        const pid_t tid = tid_;
        std::ifstream state("/proc/self/task/" + std::to_string(tid) + "/syscall");
        long number = -1;
        if (tid == 0 || !(state >> number)) {
            return false;
        }
#ifdef SYS_poll
        if (number == SYS_poll) {
            return true;
        }
#endif
        return number == SYS_ppoll;
    }
    bool returned() const {
        return returned_;
    }

  private:
    std::atomic<pid_t> tid_{0};
    std::atomic<bool> returned_{false};
    std::thread thread_; // last: started once the flags it sets exist
};

TEST(PtyLayer, DroppingTheControllingSideWakesABlockedReader) {
    auto pair = open_pty({80, 24});
    ASSERT_TRUE(pair) << pair.error();
    auto child = pair->slave.spawn(sleeper());
    ASSERT_TRUE(child) << child.error();
    auto reader = pair->master.clone_reader();
    ASSERT_TRUE(reader) << reader.error();

    // The child holds the terminal open and writes nothing, so the read blocks until the
    // master side is dropped on this thread.
    tarnwick::Result<std::size_t> got = std::size_t{99};
    bool waited = false;
    bool returned_early = false;
    {
        const CallOnThread blocked([&] {
            char buffer[64];
            got = reader->read(buffer, sizeof buffer);
        });
        waited = tarnwick::testing::eventually([&] { return blocked.waiting_in_poll(); });
        returned_early = blocked.returned();
        { [[maybe_unused]] const PtyMaster dropped = std::move(pair->master); }
    }
    EXPECT_TRUE(waited) << "the read never waited for output";
    EXPECT_FALSE(returned_early) << "the read returned while the master side was there";
    ASSERT_TRUE(got) << got.error();
    EXPECT_EQ(*got, 0u);

    ASSERT_TRUE(child->kill());
    EXPECT_EQ(child->wait().value(), 128 + 9);
}

TEST(PtyLayer, TheWriterCanBeTakenOnce) {
    auto pair = open_pty({80, 24});
    ASSERT_TRUE(pair);
    EXPECT_TRUE(pair->master.take_writer());
    const auto again = pair->master.take_writer();
    ASSERT_FALSE(again);
    EXPECT_EQ(again.error(), "cannot take writer more than once");
}

TEST(PtyLayer, AWriteThatCanNeverFinishFailsInsteadOfWaitingForEver) {
    // Lines, as a paste has: a line editor drops what overflows one line, but waits with whole ones.
    std::string paste;
    while (paste.size() < (1u << 20)) {
        paste += std::string(63, 'x') + "\n";
    }
    {
        // The child has gone and nothing else holds the slave side: nothing will ever read.
        auto pair = open_pty({80, 24});
        ASSERT_TRUE(pair);
        auto child = pair->slave.spawn(PtyCommand{"/bin/sh", {"-c", "exit 0"}, "/", {}});
        ASSERT_TRUE(child);
        ASSERT_TRUE(child->wait());
        { [[maybe_unused]] const PtySlave released = std::move(pair->slave); }
        auto writer = pair->master.take_writer();
        ASSERT_TRUE(writer);
        const auto written = writer->write_all(paste);
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), "Input/output error");
    }
    {
        // A child that does not read: the blocked write ends when the master side goes.
        auto pair = open_pty({80, 24});
        ASSERT_TRUE(pair);
        auto child = pair->slave.spawn(sleeper());
        ASSERT_TRUE(child);
        auto writer = pair->master.take_writer();
        ASSERT_TRUE(writer);
        tarnwick::Result<void> written;
        bool waited = false;
        bool returned_early = false;
        {
            const CallOnThread blocked([&] { written = writer->write_all(paste); });
            waited = tarnwick::testing::eventually([&] { return blocked.waiting_in_poll(); });
            returned_early = blocked.returned();
            { [[maybe_unused]] const PtyMaster dropped = std::move(pair->master); }
        }
        EXPECT_TRUE(waited) << "the write never waited for room";
        EXPECT_FALSE(returned_early) << "the write returned while the master side was there";
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), "the terminal has been closed");
        ASSERT_TRUE(child->kill());
        ASSERT_TRUE(child->wait());
    }
}

} // namespace
