/*
 * Checks the pump that turns blocks from a channel into "pty:output" batches and one final
 * "pty:exit", and the channel's blocking receive. The sender is closed by moving it into a scoped
 * object that is destroyed at once; run_pty_pump returns once the stream has ended, so the events
 * can be read right after.
 */
#include "pty/channel.hpp"
#include "pty/output.hpp"
#include "support/recording_sink.hpp"

#include <gtest/gtest.h>
#include <thread>

namespace {

using namespace tarnwick::pty;
using tarnwick::pty::testing::RecordingSink;

std::string block_of(char fill) {
    return std::string(read_block_size, fill);
}

// The three batch sizes add up to 1,310,720 bytes. Since all 40 blocks must arrive, that makes
// read_block_size 32,768, and the batches hold 16, 16 and 8 blocks.
TEST(Pump, QueuedFullBlocksBecomeBatchesOfHalfAMebibyte) {
    auto [sender, receiver] = make_channel();
    std::string sent;
    for (int i = 0; i < 40; ++i) {
        Block block = block_of(static_cast<char>('A' + i % 26));
        sent += block;
        ASSERT_TRUE(sender.send(std::move(block)));
    }
    { [[maybe_unused]] const BlockSender closed = std::move(sender); }

    auto sink = std::make_shared<RecordingSink>();
    run_pty_pump(std::move(receiver), sink, "pane-1");

    const auto events = sink->events();
    ASSERT_EQ(events.size(), 4u);
    const std::size_t sizes[] = {524288, 524288, 262144};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(events[i].name, "pty:output");
        EXPECT_EQ(events[i].id, "pane-1");
        EXPECT_EQ(events[i].data.size(), sizes[i]);
    }
    EXPECT_EQ(sink->output("pane-1"), sent);
    EXPECT_EQ(events[3].name, "pty:exit");
    // The exit event carries the text "null" as its data.
    EXPECT_EQ(events[3].data, "null");
}

TEST(Pump, ABatchStopsAtTheFirstBlockThatReachesTheLimit) {
    // 15 full blocks and one of a single byte stay below the limit; the next block crosses it
    // and still goes into the same batch.
    auto [sender, receiver] = make_channel();
    for (int i = 0; i < 15; ++i) {
        ASSERT_TRUE(sender.send(block_of('x')));
    }
    ASSERT_TRUE(sender.send("y"));
    ASSERT_TRUE(sender.send(block_of('z')));
    ASSERT_TRUE(sender.send("tail"));
    { [[maybe_unused]] const BlockSender closed = std::move(sender); }

    auto sink = std::make_shared<RecordingSink>();
    run_pty_pump(std::move(receiver), sink, "p");
    const auto events = sink->events();
    ASSERT_EQ(events.size(), 3u);
    // 15 × 32,768 + 1 = 491,521 is below 524,288. The "z" block brings the batch to 524,289,
    // crosses the limit and ends it, leaving "tail" for a batch of its own.
    EXPECT_EQ(events[0].data.size(), 16 * read_block_size + 1);
    EXPECT_EQ(events[1].data, "tail");
    EXPECT_EQ(events[2].name, "pty:exit");
}

TEST(Pump, AFailedEmitEndsTheStreamWithOneExitAndStopsTheSender) {
    auto [sender, receiver] = make_channel();
    ASSERT_TRUE(sender.send("lost"));
    auto sink = std::make_shared<RecordingSink>();
    sink->fail_output(true);
    // The sender stays open: the pump must end on the failed emit alone.
    run_pty_pump(std::move(receiver), sink, "p");

    const auto events = sink->events();
    ASSERT_EQ(events.size(), 2u);
    // The failed emit is recorded under its own name, followed by exactly one exit.
    EXPECT_EQ(events[0].name, "<failed output>");
    EXPECT_EQ(events[1].name, "pty:exit");
    // The pump gave up its receiver when it ended, so the still-open sender's send now fails.
    EXPECT_FALSE(sender.send("after"));
}

TEST(Pump, AnEmptyClosedChannelGivesOnlyTheExit) {
    auto [sender, receiver] = make_channel();
    { [[maybe_unused]] const BlockSender closed = std::move(sender); }
    auto sink = std::make_shared<RecordingSink>();
    // An id holding a quote and a backslash must come back unchanged in the exit event.
    run_pty_pump(std::move(receiver), sink, "say \"hi\"\\");
    const auto events = sink->events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].name, "pty:exit");
    EXPECT_EQ(events[0].id, "say \"hi\"\\");
}

TEST(Channel, AWaitingReceiverWakesForABlockAndForTheClose) {
    auto [sender, receiver] = make_channel();
    std::optional<Block> first;
    std::optional<Block> second;
    // The receiver moves into the thread; each recv blocks until a block arrives or the sender
    // closes.
    std::thread pump([&, rx = std::move(receiver)]() mutable {
        first = rx.recv();
        second = rx.recv();
    });
    ASSERT_TRUE(sender.send("one"));
    { [[maybe_unused]] const BlockSender closed = std::move(sender); }
    pump.join();
    EXPECT_EQ(first, "one");
    // After the close, recv gives std::nullopt rather than a block.
    EXPECT_EQ(second, std::nullopt);
}

} // namespace
