#pragma once
// Events on their way from any thread to the main loop, kept in the order they were pushed.

#include "webview/bridge.hpp"

#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::webview {

class EventQueue {
  public:
    /// `wake` is called, on the pushing thread and outside the lock, whenever a push finds the
    /// queue empty: the owner then schedules one `take` on its loop.
    explicit EventQueue(std::function<void()> wake) : wake_(std::move(wake)) {}

    /// Queues an event; false once the queue has been closed.
    bool push(std::string_view name, std::string payload_json);
    /// Everything queued so far, in order, leaving the queue empty.
    std::vector<QueuedEvent> take();
    /// Refuses every later push and drops what is queued.
    void close();

  private:
    std::function<void()> wake_;
    std::mutex mutex_;
    std::vector<QueuedEvent> events_;
    bool closed_ = false;
};

} // namespace tarnwick::webview
