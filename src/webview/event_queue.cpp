/*
 * Collects events for the page under a mutex. push appends and wakes the consumer only when the
 * queue turns non-empty, take swaps out everything pending, and close drops pending events and
 * refuses later pushes.
 */
#include "webview/event_queue.hpp"

namespace tarnwick::webview {

bool EventQueue::push(std::string_view name, std::string payload_json) {
    bool was_empty = false;
    {
        std::scoped_lock lock(mutex_);
        if (closed_) {
            return false;
        }
        was_empty = events_.empty();
        events_.push_back(QueuedEvent{std::string(name), std::move(payload_json)});
    }
    if (was_empty) {
        wake_();
    }
    return true;
}

std::vector<QueuedEvent> EventQueue::take() {
    std::vector<QueuedEvent> taken;
    std::scoped_lock lock(mutex_);
    taken.swap(events_);
    return taken;
}

void EventQueue::close() {
    std::scoped_lock lock(mutex_);
    closed_ = true;
    events_.clear();
}

} // namespace tarnwick::webview
