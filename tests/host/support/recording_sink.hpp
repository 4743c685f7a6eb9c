#pragma once
// Test support: an event sink that records every event with its payload parsed and its output
// decoded, and lets a test wait for what it expects.

#include "pty/event_sink.hpp"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace tarnwick::pty::testing {

struct RecordedEvent {
    std::string name;
    std::string id;
    /// "pty:output": the decoded bytes. "pty:exit": the raw JSON text of `code`.
    std::string data;
};

class RecordingSink : public EventSink {
  public:
    Result<void> emit(std::string_view event, std::string payload_json) override;

    std::vector<RecordedEvent> events() const;
    /// Every output byte of session `id` so far, in order.
    std::string output(const std::string& id) const;
    int exit_count(const std::string& id) const;

    /// How long a wait lasts unless a test gives its own limit: generous for what a session does
    /// in a test.
    static constexpr std::chrono::milliseconds wait_limit = std::chrono::seconds(10);

    /// Waits until `done` holds for the events; false on time-out.
    bool wait_until(const std::function<bool(const std::vector<RecordedEvent>&)>& done,
                    std::chrono::milliseconds limit = wait_limit) const;
    /// Waits until what the session's program wrote (see written_text) holds `text`.
    bool wait_for_output(const std::string& id, const std::string& text,
                         std::chrono::milliseconds limit = wait_limit) const;
    bool wait_for_exit(const std::string& id) const;

    /// When set, every "pty:output" emit fails.
    void fail_output(bool fail);

  private:
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<RecordedEvent> events_;
    bool fail_output_ = false;
};

} // namespace tarnwick::pty::testing
