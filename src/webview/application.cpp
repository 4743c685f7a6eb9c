#include "webview/application.hpp"

#include "common/messages.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "webview/asset_scheme.hpp"
#include "webview/assets.hpp"
#include "webview/command_router.hpp"
#include "webview/desktop_scheme.hpp"
#include "webview/page_events.hpp"
#include "webview/page_restarts.hpp"
#include "webview/policy.hpp"
#include "webview/web_window.hpp"

#include <gtk/gtk.h>

namespace tarnwick::webview {
namespace {

/// Set to the path of a script file, this injects that script into the page after the bridge and
/// writes the page's console to the program's output. For tests of the real program only: unset,
/// as in every normal start, nothing of it is active.
constexpr const char* test_script_variable = "TARNWICK_TEST_SCRIPT";
constexpr std::size_t max_test_script_size = std::size_t{16} << 20;

GObjectPtr<GdkPixbuf> decode_png(std::span<const unsigned char> png) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) {
        return nullptr;
    }
    GObjectPtr<GdkPixbuf> pixbuf;
    if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) &&
        gdk_pixbuf_loader_close(loader, nullptr)) {
        if (GdkPixbuf* decoded = gdk_pixbuf_loader_get_pixbuf(loader)) {
            pixbuf = retain(decoded);
        }
    } else {
        gdk_pixbuf_loader_close(loader, nullptr);
    }
    g_object_unref(loader);
    return pixbuf;
}

} // namespace

struct Application::Runtime final : WindowOwner {
    CommandRouter router;
    SetupHook setup_hook;
    std::vector<WindowListener> window_listeners;

    AppContext context;
    std::shared_ptr<PageEvents> events;
    std::shared_ptr<App> app;
    PageScripts scripts;
    GObjectPtr<WebKitWebContext> web_context;
    std::vector<std::unique_ptr<WebWindow>> windows;
    PageRestarts page_restarts;
    std::unique_ptr<DesktopColorScheme> color_scheme;
    int exit_code = 0;
    bool started = false;

    ~Runtime() override {
        if (events) {
            events->close();
        }
    }

    void start() {
        started = true;
        auto window = std::make_unique<WebWindow>(*this, context, web_context.get(), scripts);
        // The page takes longest to arrive, so it is asked for first and the window's set-up and
        // showing happen while it loads; none of its commands is served before this returns to the loop.
        window->load_page();
        for (const auto& plugin : router.plugins()) {
            plugin->attach(*window);
        }
        app->add_window(window.get());
        WebWindow& created = *window;
        windows.push_back(std::move(window));
        if (setup_hook) {
            if (auto result = setup_hook(*app); !result) {
                // An ordinary failure to start: said on standard error, and once the window is
                // gone the loop ends with a failure.
                g_printerr("%s\n", messages::setup_hook_failed(result.error()).c_str());
                exit_code = 1;
                created.close();
                return;
            }
        }
        if (!created.destroyed()) {
            created.show();
        }
    }

    void deliver(std::span<const QueuedEvent> taken) {
        for (const auto& window : windows) {
            window->deliver(taken);
        }
    }

    void on_bridge_message(WebWindow& window, std::string_view text,
                           std::unique_ptr<Responder> responder) override {
        router.route(window, text, std::move(responder));
    }

    void on_window_event(WebWindow& window, WindowEvent event) override {
        if (event == WindowEvent::Destroyed) {
            app->remove_window(&window);
        }
        for (const auto& listener : window_listeners) {
            listener(*app, window, event);
        }
        if (event == WindowEvent::Destroyed &&
            std::all_of(windows.begin(), windows.end(), [](const auto& w) { return w->destroyed(); })) {
            events->close();
            gtk_main_quit();
        }
        if (event == WindowEvent::PageTerminated) {
            reload_or_give_up(window);
        }
    }

    /// After the listeners have let go of what the lost page held: its page is loaded again, unless
    /// pages keep losing their process; then every window is closed and the program ends with a
    /// failure.
    void reload_or_give_up(WebWindow& window) {
        if (page_restarts.allow(PageRestarts::Clock::now())) {
            g_printerr("%s\n", messages::page_reloaded(window.page_end_reason()).c_str());
            window.load_page();
            return;
        }
        g_printerr("%s\n", messages::page_given_up(window.page_end_reason(), PageRestarts::limit,
                                                   PageRestarts::period.count())
                               .c_str());
        exit_code = 1;
        // Not from inside the web view's own signal: its window is destroyed from the loop.
        g_idle_add_full(
            G_PRIORITY_HIGH,
            [](gpointer runtime) {
                for (const auto& open : static_cast<Runtime*>(runtime)->windows) {
                    open->close();
                }
                return G_SOURCE_REMOVE;
            },
            this, nullptr);
    }
};

AppContext build_app_context(const GeneratedContext& generated) {
    AppContext context;
    context.generated = &generated;
    context.policy = compose_policy(generated.csp, app_origin, generated.script_hashes);
    for (const WindowIcon& icon : generated.icons) {
        if (auto pixbuf = decode_png(icon.png)) {
            context.icons.push_back(std::move(pixbuf));
        }
    }
    return context;
}

Application::Application(std::unique_ptr<Runtime> runtime) : runtime_(std::move(runtime)) {}
Application::Application(Application&&) noexcept = default;
Application::~Application() = default;

int Application::run() {
    g_idle_add_full(
        G_PRIORITY_HIGH,
        [](gpointer runtime) {
            static_cast<Runtime*>(runtime)->start();
            return G_SOURCE_REMOVE;
        },
        runtime_.get(), nullptr);
    gtk_main();
    return runtime_->exit_code;
}

void Application::request_close() {
    // At once when this is the main thread, otherwise on it.
    g_main_context_invoke_full(
        nullptr, G_PRIORITY_DEFAULT,
        [](gpointer runtime) {
            for (const auto& window : static_cast<Runtime*>(runtime)->windows) {
                window->request_close();
            }
            return G_SOURCE_REMOVE;
        },
        runtime_.get(), nullptr);
}

AppBuilder::AppBuilder() : runtime_(std::make_unique<Application::Runtime>()) {}
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;
AppBuilder::~AppBuilder() = default;

AppBuilder& AppBuilder::add_plugin(std::unique_ptr<Plugin> plugin) {
    runtime_->router.add_plugin(std::move(plugin));
    return *this;
}

AppBuilder& AppBuilder::set_command_handler(CommandHandler handler) {
    runtime_->router.set_command_handler(std::move(handler));
    return *this;
}

AppBuilder& AppBuilder::set_setup_hook(SetupHook hook) {
    runtime_->setup_hook = std::move(hook);
    return *this;
}

AppBuilder& AppBuilder::add_window_listener(WindowListener listener) {
    runtime_->window_listeners.push_back(std::move(listener));
    return *this;
}

Result<Application> AppBuilder::build(AppContext context) && {
    if (!gtk_init_check(nullptr, nullptr)) {
        return make_error(messages::no_display);
    }
    auto runtime = std::move(runtime_);
    runtime->context = std::move(context);
    const GeneratedContext& generated = *runtime->context.generated;
    // The window's dark theme stays with its frame (keep_dark_frame): GTK's own dark preference
    // is the one the pages read, so it is left to the desktop.
    runtime->color_scheme = std::make_unique<DesktopColorScheme>();
    // A focused text field's caret blinks by GTK's settings, and each blink has the web view draw
    // and keeps its frame clock running; the hidden field that takes a terminal's keys has the
    // focus all the time, and the terminal draws a cursor of its own. The longest blink time keeps
    // carets from blinking ("no blinking" has the engine run its frame clock without a pause).
    g_object_set(gtk_settings_get_default(), "gtk-cursor-blink-time", G_MAXINT, nullptr);
    runtime->events = PageEvents::create();
    runtime->events->set_delivery(
        [raw = runtime.get()](std::span<const QueuedEvent> taken) { raw->deliver(taken); });
    runtime->app = std::make_shared<App>(generated.product, runtime->events);
    std::string invoke_key = new_invoke_key();
    runtime->scripts.bridge = bridge_script(invoke_key);
    runtime->router.start(std::move(invoke_key), runtime->app);
    if (const auto path = platform::env_var(test_script_variable); path && !path->empty()) {
        auto source = platform::read_file(*path, max_test_script_size);
        if (!source) {
            return make_error(messages::test_script_unreadable(source.error()));
        }
        runtime->scripts.test_script = std::move(*source);
    }
    runtime->web_context = adopt(webkit_web_context_new());
    register_asset_scheme(runtime->web_context.get(), runtime->context);
    return Application(std::move(runtime));
}

} // namespace tarnwick::webview
