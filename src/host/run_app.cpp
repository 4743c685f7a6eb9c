#include "host/run_app.hpp"

#include "common/messages.hpp"
#include "host/dispatcher.hpp"
#include "host/setup.hpp"
#include "platform/termination_signals.hpp"
#include "platform/thread_stack.hpp"
#include "webview/application.hpp"
#include "webview/plugins.hpp"

#include <atomic>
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
    // A logout's signals end the program as closing its window does, and then by that signal.
    std::atomic<int> ended_by = -1;
    if (auto handled = platform::handle_termination_signals([&](platform::TerminationSignal signal) {
            ended_by = static_cast<int>(signal);
            application->request_close();
        });
        !handled) {
        std::fprintf(stderr, "%s\n", messages::termination_signals_not_handled(handled.error()).c_str());
    }
    const int code = application->run();
    if (const int signal = ended_by; signal >= 0) {
        std::fflush(nullptr);
        platform::end_by_signal(static_cast<platform::TerminationSignal>(signal));
    }
    std::exit(code);
}

} // namespace tarnwick::host
