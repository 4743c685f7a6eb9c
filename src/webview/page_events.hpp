#pragma once
// Events for the page: sent from any thread, queued, and handed by the main loop to whoever
// delivers them to the windows, in the order they were sent.

#include "webview/app.hpp"
#include "webview/bridge.hpp"
#include "webview/event_queue.hpp"

#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::webview {

class PageEvents final : public EventTarget {
  public:
    /// Use create: a pending delivery keeps the target alive through a reference to itself.
    PageEvents();
    static std::shared_ptr<PageEvents> create();

    /// Queues the event and, when the queue was empty, schedules one delivery on the main loop.
    /// Fails once closed.
    Result<void> send(std::string_view event, std::string payload_json) override;

    /// Where taken events go; main thread.
    void set_delivery(std::function<void(std::span<const QueuedEvent>)> deliver);
    /// Refuses every later event and drops what is queued; main thread.
    void close();

  private:
    /// Hands everything queued so far to the delivery.
    void deliver_queued();

    std::weak_ptr<PageEvents> self_;
    EventQueue queue_;
    std::function<void(std::span<const QueuedEvent>)> deliver_;
};

} // namespace tarnwick::webview
