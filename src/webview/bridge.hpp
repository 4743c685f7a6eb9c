#pragma once
// The command bridge between the page and the host: the injected bridge object, the message the
// page posts, the reply it gets back, and the script that delivers events to its listeners.

#include "common/result.hpp"

#include <nlohmann/json_fwd.hpp>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::webview {

/// The script-message channel the bridge posts to.
inline constexpr std::string_view bridge_channel = "tarnwick";

/// The source of the injected bridge object (a function expression; see bridge.js).
extern const std::string_view bridge_source;

/// A fresh random key of 32 hexadecimal digits, made once per process.
std::string new_invoke_key();

/// The user script that installs the bridge object with this key.
std::string bridge_script(std::string_view invoke_key);

/// One message from the page: `{"cmd": ..., "key": ..., "args": {...}}`.
struct BridgeCall {
    std::string command;
    std::string key;
};

/// Reads a posted message; `args` receives the argument object (an empty object when absent).
Result<BridgeCall> parse_bridge_call(std::string_view text, nlohmann::json& args);

/// The text the page's pending call receives: `{"ok":<reply>}` or `{"err":"<message>"}`, made
/// page-safe.
std::string reply_ok(std::string_view reply_json);
std::string reply_err(std::string_view message);

/// An event waiting to reach the page.
struct QueuedEvent {
    std::string name;
    std::string payload_json;
};

/// Appends the delivery entries of those `events` the page listens to (`listening` tells whether
/// it listens to an event name) to `script`, which is empty or holds earlier entries.
template <class Listening>
void append_delivery_entries(std::string& script, std::span<const QueuedEvent> events, Listening&& listening);

void append_delivery_entry(std::string& script, const QueuedEvent& event);
/// Closes a non-empty text of entries into the script that hands them to the page's listeners in order.
void finish_delivery_script(std::string& script);

/// The script that hands `events` to the page's listeners in order, or an empty text when none of
/// them has a listener.
template <class Listening>
std::string delivery_script(std::span<const QueuedEvent> events, Listening&& listening) {
    std::string script;
    append_delivery_entries(script, events, listening);
    if (!script.empty()) {
        finish_delivery_script(script);
    }
    return script;
}

template <class Listening>
void append_delivery_entries(std::string& script, std::span<const QueuedEvent> events, Listening&& listening) {
    for (const QueuedEvent& event : events) {
        if (listening(event.name)) {
            append_delivery_entry(script, event);
        }
    }
}

} // namespace tarnwick::webview
