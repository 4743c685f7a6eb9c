/*
 * Both ends of a channel share one ChannelState: the sender appends to its queue under the mutex
 * and wakes the receiver, while the receiver swaps the whole queue into its private `taken` list
 * and hands blocks out from there. Each end's destructor marks that end gone, which ends the
 * receiver's wait or makes later sends fail.
 */
#include "pty/channel.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace tarnwick::pty {

namespace detail {

struct ChannelState {
    std::mutex mutex;
    std::condition_variable ready;
    std::deque<Block> queue;
    bool sender_alive = true;
    bool receiver_alive = true;
    /// Blocks the receiver has already moved out of `queue`; touched only by the receiver, so a
    /// burst of blocks costs one lock instead of one per block.
    std::deque<Block> taken;
};

} // namespace detail

namespace {

std::optional<Block> pop_front(std::deque<Block>& queue) {
    if (queue.empty()) {
        return std::nullopt;
    }
    Block block = std::move(queue.front());
    queue.pop_front();
    return block;
}

} // namespace

BlockSender::BlockSender(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}

BlockSender::~BlockSender() {
    // A moved-from end holds no state and does nothing.
    if (!state_) {
        return;
    }
    {
        std::scoped_lock lock(state_->mutex);
        state_->sender_alive = false;
    }
    state_->ready.notify_one();
}

bool BlockSender::send(Block block) {
    {
        std::scoped_lock lock(state_->mutex);
        if (!state_->receiver_alive) {
            return false;
        }
        state_->queue.push_back(std::move(block));
    }
    state_->ready.notify_one();
    return true;
}

BlockReceiver::BlockReceiver(std::shared_ptr<detail::ChannelState> state) : state_(std::move(state)) {}

BlockReceiver::~BlockReceiver() {
    if (!state_) {
        return;
    }
    std::scoped_lock lock(state_->mutex);
    state_->receiver_alive = false;
    // Queued blocks nobody will read are freed now rather than with the last owner of the state.
    state_->queue.clear();
}

std::optional<Block> BlockReceiver::recv() {
    auto& taken = state_->taken;
    if (taken.empty()) {
        std::unique_lock lock(state_->mutex);
        // When the sender is gone and nothing is queued, the swap leaves `taken` empty and nothing
        // is returned; blocks queued before the sender went are still handed out first.
        state_->ready.wait(lock, [&] { return !state_->queue.empty() || !state_->sender_alive; });
        taken.swap(state_->queue);
    }
    return pop_front(taken);
}

std::optional<Block> BlockReceiver::try_recv() {
    auto& taken = state_->taken;
    if (taken.empty()) {
        std::scoped_lock lock(state_->mutex);
        taken.swap(state_->queue);
    }
    return pop_front(taken);
}

std::pair<BlockSender, BlockReceiver> make_channel() {
    auto state = std::make_shared<detail::ChannelState>();
    return {BlockSender(state), BlockReceiver(state)};
}

} // namespace tarnwick::pty
