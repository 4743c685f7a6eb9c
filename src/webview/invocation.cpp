/*
 * Implements a command call that is answered once, or else on destruction. resolve and reject move
 * the responder out before using it, so a second answer, or the destructor's rejection after an
 * answer, finds nothing left to answer with.
 */
#include "webview/invocation.hpp"

#include "common/messages.hpp"

#include <nlohmann/json.hpp>

namespace tarnwick::webview {

Invocation::Invocation(std::string command, nlohmann::json args, std::shared_ptr<App> app,
                       std::unique_ptr<Responder> responder)
    : command_(std::move(command)), args_(std::make_unique<nlohmann::json>(std::move(args))),
      app_(std::move(app)), responder_(std::move(responder)) {
    // Any argument value that is not an object, such as null or an array, becomes {}, so arg can
    // always look keys up.
    if (!args_->is_object()) {
        *args_ = nlohmann::json::object();
    }
}

Invocation::Invocation(Invocation&&) noexcept = default;

// A moved-from invocation holds no responder, so only the one that still holds it rejects.
Invocation::~Invocation() {
    if (responder_) {
        responder_->reject(messages::ended_unanswered(command_));
    }
}

const nlohmann::json* Invocation::arg(std::string_view key) const {
    const auto found = args_->find(key);
    return found == args_->end() ? nullptr : &*found;
}

void Invocation::resolve(std::string reply_json) {
    if (auto responder = std::move(responder_)) {
        responder->resolve(std::move(reply_json));
    }
}

void Invocation::reject(std::string message) {
    if (auto responder = std::move(responder_)) {
        responder->reject(std::move(message));
    }
}

Result<std::string> string_value(const nlohmann::json& value) {
    if (!value.is_string()) {
        return make_error(messages::expected_string);
    }
    return value.get<std::string>();
}

} // namespace tarnwick::webview
