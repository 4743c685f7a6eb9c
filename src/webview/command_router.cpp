/*
 * Dispatches each posted bridge message. route parses it and checks its key against the one fixed
 * by start. Names with a dot go to run_webview_command, which resolves them to the event
 * operations or a plug-in and checks the window's permission; the rest go to the program's
 * handler.
 */
#include "webview/command_router.hpp"

#include "common/messages.hpp"
#include "webview/bridge.hpp"
#include "webview/web_window.hpp"

#include <algorithm>
#include <nlohmann/json.hpp>

namespace tarnwick::webview {
namespace {

/// Compares two keys in time that does not depend on where they differ.
bool same_key(std::string_view a, std::string_view b) {
    // Unequal lengths end early; equal ones are scanned in full, ORing the byte differences
    // together.
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

} // namespace

void CommandRouter::start(std::string invoke_key, std::shared_ptr<App> app) {
    invoke_key_ = std::move(invoke_key);
    app_ = std::move(app);
}

void CommandRouter::route(WebWindow& window, std::string_view text, std::unique_ptr<Responder> responder) {
    nlohmann::json args;
    auto call = parse_bridge_call(text, args);
    if (!call) {
        responder->reject(call.error());
        return;
    }
    if (!same_key(call->key, invoke_key_)) {
        responder->reject(messages::invoke_key_mismatch);
        return;
    }
    Invocation invocation(std::move(call->command), std::move(args), app_, std::move(responder));
    const std::string& command = invocation.command();
    // Splits at the first dot, so "dialog.open" has area "dialog" and operation "open"; a name
    // without a dot goes to the handler.
    if (const auto dot = command.find('.'); dot != std::string::npos) {
        run_webview_command(window, std::move(invocation), dot);
        return;
    }
    // A missing handler counts as unhandled. A handler may answer the call yet return false, and
    // the answered check keeps it from being rejected too.
    const bool handled = command_handler_ && command_handler_(invocation);
    if (!handled && !invocation.answered()) {
        invocation.reject(messages::command_not_found(command));
    }
}

void CommandRouter::run_webview_command(WebWindow& window, Invocation invocation, std::size_t dot) {
    // A copy: area and operation point into it and must stay valid after the invocation is moved
    // into the plug-in below.
    const std::string command = invocation.command();
    const std::string_view area = std::string_view(command).substr(0, dot);
    const std::string_view operation = std::string_view(command).substr(dot + 1);
    Plugin* plugin = nullptr;
    bool known = area == "event" && (operation == "listen" || operation == "unlisten" || operation == "emit");
    for (const auto& candidate : plugins_) {
        // Once a name is known, later plug-ins are skipped, so event.* never reaches a plug-in and
        // the first matching plug-in wins.
        if (!known && candidate->name() == area) {
            const auto ops = candidate->operations();
            if (std::find(ops.begin(), ops.end(), operation) != ops.end()) {
                plugin = candidate.get();
                known = true;
            }
        }
    }
    if (!known) {
        invocation.reject(messages::command_not_found(command));
        return;
    }
    // Checked after the name is resolved, so an unknown name reports not found rather than not
    // allowed.
    if (!window.permits(command)) {
        invocation.reject(messages::not_allowed_in_window(command, window.label()));
        return;
    }
    if (plugin != nullptr) {
        plugin->run(operation, std::move(invocation), window);
        return;
    }
    auto event = read_arg(invocation, "event", string_value);
    if (!event) {
        invocation.reject(std::move(event).error());
        return;
    }
    if (operation == "listen") {
        window.add_listener(*event);
    } else if (operation == "unlisten") {
        window.remove_listener(*event);
    } else {
        // emit gets the payload as JSON text, or "null" when it is absent. Its result is discarded
        // and the call resolves null either way.
        const nlohmann::json* payload = invocation.arg("payload");
        (void)app_->emit(*event, payload != nullptr ? payload->dump() : "null");
    }
    invocation.resolve("null");
}

} // namespace tarnwick::webview
