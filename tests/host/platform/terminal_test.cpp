#include "platform/terminal.hpp"

#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace tarnwick::platform;

PtyCommand sleeper() {
    return PtyCommand{"/bin/sh", {"-c", "exec sleep 1000"}, "/", {}};
}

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
    std::thread blocked([&] {
        char buffer[64];
        got = reader->read(buffer, sizeof buffer);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    { [[maybe_unused]] const PtyMaster dropped = std::move(pair->master); }
    blocked.join();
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
        std::thread blocked([&] { written = writer->write_all(paste); });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        { [[maybe_unused]] const PtyMaster dropped = std::move(pair->master); }
        blocked.join();
        ASSERT_FALSE(written);
        EXPECT_EQ(written.error(), "the terminal has been closed");
        ASSERT_TRUE(child->kill());
        ASSERT_TRUE(child->wait());
    }
}

} // namespace
