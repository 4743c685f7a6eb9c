/*
 * Runs the host's commands without a window. Each request line is parsed into an Invocation, whose
 * answer goes through a LineResponder to the shared Output; session events reach the same Output
 * through send. Output writes every line under one mutex, so replies and events never interleave.
 * The constructor runs the setup hook on the App it builds. finish, also run by the destructor,
 * replays the window's destroyed event through a NoWindow and then closes Output; after that,
 * replies are dropped and events fail.
 */
#include "host/headless_host.hpp"

#include "common/json_text.hpp"
#include "common/messages.hpp"
#include "host/dispatcher.hpp"
#include "host/setup.hpp"
#include "webview/bridge.hpp"
#include "webview/generated_context.hpp"
#include "webview/invocation.hpp"
#include "webview/page_text.hpp"

#include <mutex>
#include <nlohmann/json.hpp>

namespace tarnwick::host {

/// The one place lines leave: serialised, and closed for events once the host has finished.
struct HeadlessHost::Output final : webview::EventTarget {
    explicit Output(std::function<void(std::string_view)> write) : write_line(std::move(write)) {}

    /// A reply; one that comes after the host has finished (a write answered late by its
    /// session's writer thread) is dropped, as events are.
    void write(std::string_view line) {
        // This is the same mutex send takes, so a late reply from a writer thread cannot land in
        // the middle of an event line.
        std::scoped_lock lock(mutex);
        if (!closed) {
            write_line(line);
        }
    }

    Result<void> send(std::string_view event, std::string payload_json) override {
        // The line is built before the lock is taken, so the lock covers only the write itself.
        std::string line = "{\"event\":";
        append_json_string(line, event);
        line += ",\"payload\":";
        webview::append_page_json(line, payload_json);
        line += '}';
        std::scoped_lock lock(mutex);
        if (closed) {
            // Unlike a late reply, which is dropped silently, a late event reports an error back
            // to whoever emitted it.
            return make_error(messages::host_finished);
        }
        write_line(line);
        return {};
    }

    std::function<void(std::string_view)> write_line;
    std::mutex mutex;
    bool closed = false;
};

namespace {

class LineResponder final : public webview::Responder {
  public:
    explicit LineResponder(std::shared_ptr<HeadlessHost::Output> output) : output_(std::move(output)) {}
    void resolve(std::string reply_json) override { output_->write(webview::reply_ok(reply_json)); }
    void reject(std::string message) override { output_->write(webview::reply_err(message)); }

  private:
    std::shared_ptr<HeadlessHost::Output> output_;
};

/// Stands in for the main window when the listener is told that the window is gone.
class NoWindow final : public webview::Window {
  public:
    std::string_view label() const override { return "main"; }
    Result<void> set_size(double, double) override { return make_error(messages::no_window); }
    Result<void> maximize() override { return make_error(messages::no_window); }
};

} // namespace

HeadlessHost::HeadlessHost(std::function<void(std::string_view line)> write_line)
    : output_(std::make_shared<Output>(std::move(write_line))),
      app_(std::make_shared<webview::App>(webview::generated_context().product, output_)) {
    (void)setup_hook(*app_);
}

HeadlessHost::~HeadlessHost() {
    finish();
}

void HeadlessHost::handle(std::string_view request) {
    // A line of only spaces, tabs and CRs gets no reply at all; the CR case covers CRLF input read
    // by getline.
    if (request.find_first_not_of(" \t\r") == std::string_view::npos) {
        return;
    }
    auto responder = std::make_unique<LineResponder>(output_);
    // Parses without exceptions: a bad line yields a discarded value, which is checked below with
    // the other shape failures and answered with the one malformed-request error.
    nlohmann::json parsed = nlohmann::json::parse(request, nullptr, false);
    const auto command = parsed.is_object() ? parsed.find("cmd") : parsed.end();
    if (parsed.is_discarded() || !parsed.is_object() || command == parsed.end() || !command->is_string()) {
        responder->reject(messages::malformed_request);
        return;
    }
    const auto args = parsed.find("args");
    // A missing args member becomes an empty object, so argument readers see a missing key rather
    // than a missing object.
    webview::Invocation invocation(command->get<std::string>(),
                                   args != parsed.end() ? std::move(*args) : nlohmann::json::object(), app_,
                                   std::move(responder));
    if (!invoke_handler(invocation) && !invocation.answered()) {
        invocation.reject(messages::command_not_found(invocation.command()));
    }
}

void HeadlessHost::finish() {
    if (finished_) {
        return;
    }
    // Set first, so the destructor's finish after an explicit one does nothing.
    finished_ = true;
    NoWindow window;
    // Sessions are ended while Output is still open, so events sent as they end are still written;
    // Output is closed only afterwards.
    on_window_event(*app_, window, webview::WindowEvent::Destroyed);
    std::scoped_lock lock(output_->mutex);
    output_->closed = true;
}

} // namespace tarnwick::host
