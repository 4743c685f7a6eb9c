/*
 * RecordingSink checks each payload it is given against the shape the page expects, records it and
 * wakes any waiting test. Malformed payloads are still recorded, but under a marker name, so a
 * test sees the fault instead of a crash. One mutex guards the event list and the failure flag.
 * The query methods copy or fold the list under that lock, and the wait methods block on a
 * condition variable whose predicate is checked again on each new event.
 */
#include "support/recording_sink.hpp"

#include "support/base64_decode.hpp"
#include "support/session_program.hpp"

#include <nlohmann/json.hpp>
#include <thread>

namespace tarnwick::pty::testing {

namespace {

using tarnwick::testing::written_text;

// Concatenates, in arrival order, the decoded bytes of every output event of session id; it is
// empty when there are none.
std::string joined_output(const std::vector<RecordedEvent>& events, const std::string& id) {
    std::string out;
    for (const auto& e : events) {
        if (e.name == "pty:output" && e.id == id) {
            out += e.data;
        }
    }
    return out;
}

int exits(const std::vector<RecordedEvent>& events, const std::string& id) {
    int count = 0;
    for (const auto& e : events) {
        count += e.name == "pty:exit" && e.id == id ? 1 : 0;
    }
    return count;
}

} // namespace

Result<void> RecordingSink::emit(std::string_view event, std::string payload_json) {
    // Every payload must be one compact JSON object with the keys the page reads and no others,
    // in this order: "id" and "data" for output, "id" and "code" for an exit.
    const auto payload = nlohmann::ordered_json::parse(payload_json);
    // Parsing with ordered_json keeps the keys in the order they were written, so the key check
    // below also checks their order; parse and at throw on bad JSON or a missing "id".
    RecordedEvent recorded{std::string(event), payload.at("id").get<std::string>(), {}};
    std::vector<std::string> keys;
    for (const auto& item : payload.items()) {
        keys.push_back(item.key());
    }
    if (event == "pty:output") {
        if (keys != std::vector<std::string>{"id", "data"}) {
            // The data is still decoded after a key mismatch, so a missing "data" key throws from
            // at rather than being recorded.
            recorded.name = "<bad keys>";
        }
        recorded.data = tarnwick::testing::base64_decode(payload.at("data").get<std::string>());
    } else {
        if (keys != std::vector<std::string>{"id", "code"}) {
            recorded.name = "<bad keys>";
        }
        // The exit code is kept as JSON text, so 0 is recorded as "0" and -1 as "-1".
        recorded.data = payload.at("code").dump();
    }
    // Dumping again without indentation must give back the input byte for byte; a payload with a
    // space after a colon fails. This name replaces a bad-keys name.
    if (payload.dump() != payload_json) {
        recorded.name = "<not compact>";
    }
    // The lock is taken only after parsing, so a slow or throwing parse never holds it.
    std::scoped_lock lock(mutex_);
    if (event == "pty:output" && fail_output_) {
        // The refused emit still leaves a marker under the session's id and wakes waiters, so a
        // test can wait for the attempt itself.
        events_.push_back({"<failed output>", recorded.id, {}});
        changed_.notify_all();
        return make_error("emit refused");
    }
    events_.push_back(std::move(recorded));
    changed_.notify_all();
    return {};
}

std::vector<RecordedEvent> RecordingSink::events() const {
    std::scoped_lock lock(mutex_);
    return events_;
}

std::string RecordingSink::output(const std::string& id) const {
    std::scoped_lock lock(mutex_);
    return joined_output(events_, id);
}

int RecordingSink::exit_count(const std::string& id) const {
    std::scoped_lock lock(mutex_);
    return exits(events_, id);
}

bool RecordingSink::wait_until(const std::function<bool(const std::vector<RecordedEvent>&)>& done,
                               std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // The predicate is checked before the first wait and after each notification while the lock is
    // held; the result is its last value, so a time-out gives false.
    return changed_.wait_for(lock, limit, [&] { return done(events_); });
}

bool RecordingSink::wait_for_output(const std::string& id, const std::string& text,
                                    std::chrono::milliseconds limit) const {
    return wait_until(
        [&](const auto& events) {
            // The whole output is joined and filtered again on each check, so text split across
            // several events still matches.
            return written_text(joined_output(events, id)).find(text) != std::string::npos;
        },
        limit);
}

bool RecordingSink::wait_for_exit(const std::string& id) const {
    // This wait always uses the default limit, wait_limit.
    return wait_until([&](const auto& events) { return exits(events, id) > 0; });
}

void RecordingSink::fail_output(bool fail) {
    std::scoped_lock lock(mutex_);
    fail_output_ = fail;
}

} // namespace tarnwick::pty::testing
