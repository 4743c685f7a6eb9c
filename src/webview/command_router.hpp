#pragma once
// Where every call the page posts on the bridge goes: the invoke key is checked first; then the
// web-view layer's own operations ("event.*") and the plug-ins' ("<plug-in>.<operation>") run after
// the window's permission check, and every other name goes to the program's command handler.

#include "webview/app.hpp"
#include "webview/application.hpp"
#include "webview/invocation.hpp"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::webview {

class WebWindow;

class CommandRouter {
  public:
    void add_plugin(std::unique_ptr<Plugin> plugin) { plugins_.push_back(std::move(plugin)); }
    void set_command_handler(CommandHandler handler) { command_handler_ = std::move(handler); }
    const std::vector<std::unique_ptr<Plugin>>& plugins() const { return plugins_; }

    /// Fixed once the application is built: the key every call must carry, and the handle the
    /// calls are given.
    void start(std::string invoke_key, std::shared_ptr<App> app);

    /// Reads a message posted by the page in `window` and answers it, now or later, through
    /// `responder`.
    void route(WebWindow& window, std::string_view text, std::unique_ptr<Responder> responder);

  private:
    void run_webview_command(WebWindow& window, Invocation invocation, std::size_t dot);

    std::vector<std::unique_ptr<Plugin>> plugins_;
    CommandHandler command_handler_;
    std::string invoke_key_;
    std::shared_ptr<App> app_;
};

} // namespace tarnwick::webview
