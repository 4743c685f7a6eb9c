/*
 * finish sets the done flag under the mutex, then wakes every waiter; wait_for returns true at
 * once without state, else waits for the flag up to the limit.
 */
#include "platform/portable/hang_up_state.hpp"

namespace tarnwick::platform {

void HangUp::State::finish() {
    {
        const std::scoped_lock lock(mutex);
        done = true;
    }
    finished.notify_all();
}

bool HangUp::wait_for(std::chrono::milliseconds limit) const {
    if (!state_) {
        return true;
    }
    std::unique_lock lock(state_->mutex);
    return state_->finished.wait_for(lock, limit, [this] { return state_->done; });
}

} // namespace tarnwick::platform
