/*
 * Connects the thread-safe event queue to the GLib main loop. send pushes from any thread; when
 * that push finds the queue empty, the queue's wake callback schedules one idle drain; the drain
 * hands the whole batch to the delivery set on the main thread. The object must come from create,
 * since the wake callback locks self_ to keep the object alive until the drain runs.
 */
#include "webview/page_events.hpp"

#include "common/messages.hpp"
#include "webview/gobject_ptr.hpp"

#include <glib.h>

namespace tarnwick::webview {

PageEvents::PageEvents()
    : queue_([this] {
          // The pending drain keeps the target alive; the main loop runs it once.
          if (auto self = self_.lock()) {
              // The heap-held shared_ptr is the idle source's data; release_owned frees it after
              // the single run, which lets the object go.
              g_idle_add_full(
                  G_PRIORITY_DEFAULT,
                  [](gpointer held) {
                      (*static_cast<std::shared_ptr<PageEvents>*>(held))->deliver_queued();
                      return G_SOURCE_REMOVE;
                  },
                  hand_over(std::make_unique<std::shared_ptr<PageEvents>>(self)),
                  release_owned<std::shared_ptr<PageEvents>>);
          }
      }) {}

std::shared_ptr<PageEvents> PageEvents::create() {
    auto events = std::make_shared<PageEvents>();
    events->self_ = events;
    return events;
}

Result<void> PageEvents::send(std::string_view event, std::string payload_json) {
    if (!queue_.push(event, std::move(payload_json))) {
        return make_error(messages::windows_closed);
    }
    return {};
}

void PageEvents::set_delivery(std::function<void(std::span<const QueuedEvent>)> deliver) {
    deliver_ = std::move(deliver);
}

void PageEvents::close() {
    queue_.close();
    deliver_ = nullptr;
}

void PageEvents::deliver_queued() {
    const std::vector<QueuedEvent> taken = queue_.take();
    if (deliver_ && !taken.empty()) {
        deliver_(taken);
    }
}

} // namespace tarnwick::webview
