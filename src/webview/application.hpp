#pragma once
// Assembling and running the application: plug-ins, the command handler, the setup hook and the
// window listeners are registered on a builder, which is then built with the application context
// and run on the main thread until the last window is gone.

#include "common/result.hpp"
#include "webview/app.hpp"
#include "webview/generated_context.hpp"
#include "webview/gobject_ptr.hpp"
#include "webview/invocation.hpp"

#include <functional>
#include <gdk-pixbuf/gdk-pixbuf.h>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::webview {

class WebWindow;

/// Everything the application needs that is prepared before it starts: the generated description of the
/// application, the policy header of served pages and the decoded window icons.
struct AppContext {
    const GeneratedContext* generated = nullptr;
    std::string policy;
    std::vector<GObjectPtr<GdkPixbuf>> icons; // largest last; empty when none decodes
};

/// Builds the context from the generated description. Never fails: icons that do not decode are
/// left out.
AppContext build_app_context(const GeneratedContext& generated);

/// A page-side service beyond the program's own commands, called as "<name>.<operation>" and
/// subject to the window's permission set.
class Plugin {
  public:
    virtual ~Plugin() = default;
    virtual std::string_view name() const = 0;
    virtual std::span<const std::string_view> operations() const = 0;
    /// Called once for every window after it is created, before its page loads.
    virtual void attach(WebWindow& window) { (void)window; }
    /// Runs a permitted operation; answers the invocation now or later.
    virtual void run(std::string_view operation, Invocation invocation, WebWindow& window) = 0;
};

/// Receives every command that is neither the web-view layer's nor a plug-in's. Returns false, without
/// answering, for a name it does not know.
using CommandHandler = std::function<bool(Invocation&)>;
/// Runs once when the loop starts, after the windows exist. A failure is written to standard error
/// and closes the windows, and the loop then ends with exit code 1.
using SetupHook = std::function<Result<void>(App&)>;
using WindowListener = std::function<void(App&, Window&, WindowEvent)>;

class Application {
  public:
    struct Runtime;
    explicit Application(std::unique_ptr<Runtime> runtime);
    Application(Application&&) noexcept;
    ~Application();

    /// Runs the main loop until the last window has been destroyed; returns the loop's exit code:
    /// 0, or 1 when the setup hook failed or the program gave up on a page that kept losing its
    /// process.
    int run();

    /// Closes every window as its close button does (see WebWindow::request_close), from any
    /// thread; the loop then ends as it does when the last window is gone.
    void request_close();

  private:
    std::unique_ptr<Runtime> runtime_;
};

class AppBuilder {
  public:
    AppBuilder();
    AppBuilder(AppBuilder&&) noexcept;
    ~AppBuilder();

    AppBuilder& add_plugin(std::unique_ptr<Plugin> plugin);
    AppBuilder& set_command_handler(CommandHandler handler);
    AppBuilder& set_setup_hook(SetupHook hook);
    AppBuilder& add_window_listener(WindowListener listener);

    /// Opens the display and prepares the web engine; fails with the reason.
    Result<Application> build(AppContext context) &&;

  private:
    std::unique_ptr<Application::Runtime> runtime_;
};

} // namespace tarnwick::webview
