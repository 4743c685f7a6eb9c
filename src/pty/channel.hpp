#pragma once
// An unbounded first-in-first-out queue of byte blocks between a session's reader thread (the
// sending end) and its pump thread (the receiving end).

#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace tarnwick::pty {

/// The bytes of one read.
using Block = std::string;

namespace detail {
struct ChannelState;
}

/// The sending end. Dropping it closes the channel: the receiver still gets every queued block.
class BlockSender {
  public:
    explicit BlockSender(std::shared_ptr<detail::ChannelState> state);
    BlockSender(BlockSender&&) noexcept = default;
    BlockSender& operator=(BlockSender&&) = delete;
    ~BlockSender();

    /// Queues `block`; never waits. False when the receiving end is gone (the block is dropped).
    bool send(Block block);

  private:
    std::shared_ptr<detail::ChannelState> state_;
};

/// The receiving end. Dropping it makes every later send fail.
class BlockReceiver {
  public:
    explicit BlockReceiver(std::shared_ptr<detail::ChannelState> state);
    BlockReceiver(BlockReceiver&&) noexcept = default;
    BlockReceiver& operator=(BlockReceiver&&) = delete;
    ~BlockReceiver();

    /// The next block, waiting for it without a time limit; nothing once the channel is closed
    /// and empty.
    std::optional<Block> recv();
    /// The next block if one is queued; nothing when none is (or the channel is closed).
    std::optional<Block> try_recv();

  private:
    std::shared_ptr<detail::ChannelState> state_;
};

/// A new channel's two ends.
std::pair<BlockSender, BlockReceiver> make_channel();

} // namespace tarnwick::pty
