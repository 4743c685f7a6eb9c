#include "webview/invocation.hpp"

#include <nlohmann/json.hpp>

namespace tarnwick::webview {

Invocation::Invocation(std::string command, nlohmann::json args, std::shared_ptr<App> app,
                       std::unique_ptr<Responder> responder)
    : command_(std::move(command)), args_(std::make_unique<nlohmann::json>(std::move(args))),
      app_(std::move(app)), responder_(std::move(responder)) {
    if (!args_->is_object()) {
        *args_ = nlohmann::json::object();
    }
}

Invocation::Invocation(Invocation&&) noexcept = default;

Invocation::~Invocation() {
    if (responder_) {
        responder_->reject("command " + command_ + " ended without an answer");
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
        return make_error("expected a string");
    }
    return value.get<std::string>();
}

std::string command_not_found_error(std::string_view command) {
    return "command " + std::string(command) + " not found";
}

std::string missing_state_error(std::string_view command) {
    return "state not managed for command " + std::string(command);
}

std::string missing_key_error(std::string_view command, std::string_view key) {
    return "command " + std::string(command) + " missing required key " + std::string(key);
}

std::string invalid_args_error(std::string_view key, std::string_view command, std::string_view message) {
    return "invalid args `" + std::string(key) + "` for command `" + std::string(command) +
           "`: " + std::string(message);
}

} // namespace tarnwick::webview
