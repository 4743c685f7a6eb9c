#include "host/run_app.hpp"

#include "common/messages.hpp"
#include "host/dispatcher.hpp"
#include "host/setup.hpp"
#include "platform/thread_stack.hpp"
#include "webview/application.hpp"
#include "webview/plugins.hpp"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace tarnwick::host {
namespace {

constexpr std::size_t context_thread_stack = 8 * 1024 * 1024;

/// Stops the process at once, without clean-up, with status 1: a start-up failure is an ordinary
/// error to report, not a crash to dump.
[[noreturn]] void stop(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    std::_Exit(1);
}

} // namespace

void run_app() {
    webview::AppBuilder builder;
    builder.add_plugin(webview::dialog_plugin());
    builder.add_plugin(webview::clipboard_plugin());
    builder.add_plugin(webview::opener_plugin());
    builder.set_command_handler(invoke_handler);
    builder.set_setup_hook(setup_hook);
    builder.add_window_listener(on_window_event);

    // The context is built on a thread of its own with a large stack, and joined before the
    // application is built.
    std::optional<webview::AppContext> context;
    auto started = platform::run_on_thread_with_stack(context_thread_stack, "build-context", [&context] {
        context = webview::build_app_context(webview::generated_context());
    });
    if (!started) {
        stop(messages::startup_thread_not_created(started.error()));
    }
    if (!context) {
        stop(messages::context_not_built);
    }

    auto application = std::move(builder).build(std::move(*context));
    if (!application) {
        stop(messages::application_failed(application.error()));
    }
    std::exit(application->run());
}

} // namespace tarnwick::host
