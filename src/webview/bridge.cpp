/*
 * Builds the texts exchanged with the page: the random invoke key, the user script that installs
 * the bridge with it, the parsed calls, the wrapped replies, and the deliver script built entry by
 * entry.
 */
#include "webview/bridge.hpp"

#include "common/json_text.hpp"
#include "common/messages.hpp"
#include "webview/page_text.hpp"

#include <array>
#include <nlohmann/json.hpp>
#include <random>

namespace tarnwick::webview {

std::string new_invoke_key() {
    static constexpr char hex[] = "0123456789abcdef";
    std::random_device device; // the system's entropy source
    std::string key;
    // Four 32-bit words of eight hex digits each, low nibble first, so a word of 0x1a gives
    // "a1000000".
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t word = device();
        for (int shift = 0; shift < 32; shift += 4) {
            key.push_back(hex[(word >> shift) & 0xF]);
        }
    }
    return key;
}

std::string bridge_script(std::string_view invoke_key) {
    std::string script = "(";
    script += bridge_source;
    // The newline keeps a line comment at the end of the source from swallowing the closing
    // parenthesis.
    script += "\n)(";
    append_json_string(script, invoke_key);
    script += ',';
    append_json_string(script, bridge_channel);
    script += ");";
    return script;
}

Result<BridgeCall> parse_bridge_call(std::string_view text, nlohmann::json& args) {
    // Parsing runs without exceptions, so malformed text gives a discarded value instead of
    // throwing.
    nlohmann::json message = nlohmann::json::parse(text, nullptr, false);
    if (message.is_discarded() || !message.is_object()) {
        return make_error(messages::malformed_bridge_message);
    }
    const auto command = message.find("cmd");
    const auto key = message.find("key");
    if (command == message.end() || !command->is_string() || key == message.end() || !key->is_string()) {
        return make_error(messages::malformed_bridge_message);
    }
    BridgeCall call{command->get<std::string>(), key->get<std::string>()};
    const auto found = message.find("args");
    // A missing or non-object args, such as [1], becomes {}.
    args = found != message.end() && found->is_object() ? std::move(*found) : nlohmann::json::object();
    return call;
}

std::string reply_ok(std::string_view reply_json) {
    std::string text = "{\"ok\":";
    // Inserted as is, so reply_json must already be a JSON value.
    text += reply_json;
    text += '}';
    return page_json(std::move(text));
}

std::string reply_err(std::string_view message) {
    std::string text = "{\"err\":";
    append_json_string(text, message);
    text += '}';
    return page_json(std::move(text));
}

void append_delivery_entry(std::string& script, const QueuedEvent& event) {
    if (script.empty()) {
        // The first entry opens the call. Each entry ends with a comma, which
        // finish_delivery_script turns into ']' for the last one, giving for example
        // deliver([["a",1],["b",2]]).
        script = "window.__tarnwickBridge.deliver([";
    }
    script += '[';
    append_json_string(script, event.name);
    script += ',';
    append_page_json(script, event.payload_json);
    script += "],";
}

void finish_delivery_script(std::string& script) {
    script.back() = ']'; // the last entry's separator
    script += ')';
}

} // namespace tarnwick::webview
