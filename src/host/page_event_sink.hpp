#pragma once
// Where the host sends the sessions' events: to the web-view layer, which hands them to every
// window's page.

#include "pty/event_sink.hpp"
#include "webview/app.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace tarnwick::host {

/// Hands the sessions' events to every window's page.
class PageEventSink final : public pty::EventSink {
  public:
    explicit PageEventSink(std::shared_ptr<webview::EventTarget> target) : target_(std::move(target)) {}
    Result<void> emit(std::string_view event, std::string payload_json) override {
        return target_->send(event, std::move(payload_json));
    }

  private:
    std::shared_ptr<webview::EventTarget> target_;
};

} // namespace tarnwick::host
