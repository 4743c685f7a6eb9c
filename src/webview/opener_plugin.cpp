/*
 * Provides the opener plug-in, whose single operation opens an address in the desktop's default
 * program after three checks in this order: the url argument must be a string, the window's scope
 * for the command must admit that exact text, and the platform call must succeed. The first
 * failure rejects the invocation with its message.
 */
#include "common/messages.hpp"
#include "platform/open_url.hpp"
#include "webview/plugins.hpp"
#include "webview/web_window.hpp"

namespace tarnwick::webview {
namespace {

constexpr std::string_view operations[] = {"open"};

class OpenerPlugin final : public Plugin {
  public:
    std::string_view name() const override { return "opener"; }
    std::span<const std::string_view> operations() const override { return webview::operations; }

    void run(std::string_view, Invocation invocation, WebWindow& window) override {
        auto url = read_arg(invocation, "url", string_value);
        if (!url) {
            invocation.reject(std::move(url).error());
            return;
        }
        const std::string& address = *url;
        if (!window.scope_admits(invocation.command(), address)) {
            invocation.reject(messages::not_in_scope(address, invocation.command()));
            return;
        }
        if (auto opened = platform::open_in_default_program(address); !opened) {
            invocation.reject(std::move(opened).error());
            return;
        }
        // The operation has no result to return, so the reply is JSON null.
        invocation.resolve("null");
    }
};

} // namespace

std::unique_ptr<Plugin> opener_plugin() {
    return std::make_unique<OpenerPlugin>();
}

} // namespace tarnwick::webview
