#pragma once
// One command call from the page: its name, its argument object, the application handle and a
// one-shot answer, and the reading of its arguments.

#include "common/messages.hpp"
#include "common/result.hpp"
#include "webview/app.hpp"

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <utility>

namespace tarnwick::webview {

/// Delivers the one answer of an invocation to whoever asked; it may be given on any thread.
class Responder {
  public:
    virtual ~Responder() = default;
    /// Success, carrying the reply as JSON text.
    virtual void resolve(std::string reply_json) = 0;
    /// Failure, carrying the error text (sent to the page as a JSON string).
    virtual void reject(std::string message) = 0;
};

/// A command call. Answered at most once; an invocation dropped unanswered rejects itself, so the
/// page never waits for ever. A command may move it elsewhere and answer it later, on another
/// thread.
class Invocation {
  public:
    Invocation(std::string command, nlohmann::json args, std::shared_ptr<App> app,
               std::unique_ptr<Responder> responder);
    Invocation(Invocation&&) noexcept;
    Invocation& operator=(Invocation&&) = delete;
    ~Invocation();

    const std::string& command() const { return command_; }
    /// The argument object (an empty object when the page sent none).
    const nlohmann::json& args() const { return *args_; }
    /// The named argument, or null when the key is absent.
    const nlohmann::json* arg(std::string_view key) const;

    App& app() const { return *app_; }
    const std::shared_ptr<App>& app_handle() const { return app_; }

    void resolve(std::string reply_json);
    void reject(std::string message);
    bool answered() const { return responder_ == nullptr; }

  private:
    std::string command_;
    std::unique_ptr<nlohmann::json> args_;
    std::shared_ptr<App> app_;
    std::unique_ptr<Responder> responder_;
};

/// The web-view layer's own reader of a text argument (plug-in and event operations).
Result<std::string> string_value(const nlohmann::json& value);

/// Reads the named argument with `reader` (a callable from a JSON value to Result<T>, whose error
/// is the JSON reader's message), wrapping its failure, or the key's absence, in the web-view
/// layer's argument errors.
template <class Reader>
auto read_arg(const Invocation& invocation, std::string_view key, Reader&& reader)
    -> decltype(reader(std::declval<const nlohmann::json&>())) {
    const nlohmann::json* value = invocation.arg(key);
    if (value == nullptr) {
        return make_error(messages::missing_key(invocation.command(), key));
    }
    auto result = reader(*value);
    if (!result) {
        return make_error(messages::invalid_args(key, invocation.command(), result.error()));
    }
    return result;
}

/// The managed state of type T, or the missing-state error naming the command.
template <class T>
Result<std::shared_ptr<T>> read_state(const Invocation& invocation) {
    auto state = invocation.app().state<T>();
    if (!state) {
        return make_error(messages::state_not_managed(invocation.command()));
    }
    return state;
}

} // namespace tarnwick::webview
