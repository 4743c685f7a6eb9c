#include "webview/application.hpp"

#include "common/json_text.hpp"
#include "platform/env.hpp"
#include "platform/fs.hpp"
#include "webview/asset_scheme.hpp"
#include "webview/assets.hpp"
#include "webview/event_queue.hpp"
#include "webview/policy.hpp"
#include "webview/web_window.hpp"

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

namespace tarnwick::webview {
namespace {

/// Set to the path of a script file, this injects that script into the page after the bridge and
/// writes the page's console to the program's output. For tests of the real program only: unset,
/// as in every normal start, nothing of it is active.
constexpr const char* test_script_variable = "TARNWICK_TEST_SCRIPT";

/// Compares two keys in time that does not depend on where they differ.
bool same_key(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    }
    return difference == 0;
}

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

/// Events for the page: queued from any thread, delivered by the main loop in order.
class PageEvents final : public EventTarget {
  public:
    PageEvents()
        : queue_([this] {
              // The pending drain keeps the target alive; the main loop runs it once.
              if (auto self = self_.lock()) {
                  g_idle_add_full(G_PRIORITY_DEFAULT, &PageEvents::drain,
                                  hand_over(std::make_unique<std::shared_ptr<PageEvents>>(self)),
                                  release_owned<std::shared_ptr<PageEvents>>);
              }
          }) {}

    static std::shared_ptr<PageEvents> create() {
        auto events = std::make_shared<PageEvents>();
        events->self_ = events;
        return events;
    }

    Result<void> send(std::string_view event, std::string payload_json) override {
        if (!queue_.push(event, std::move(payload_json))) {
            return make_error("the application's windows are closed");
        }
        return {};
    }

    /// Where taken events go; main thread.
    void set_delivery(std::function<void(std::span<const QueuedEvent>)> deliver) {
        deliver_ = std::move(deliver);
    }
    void close() {
        queue_.close();
        deliver_ = nullptr;
    }

  private:
    static gboolean drain(gpointer held) {
        auto& events = **static_cast<std::shared_ptr<PageEvents>*>(held);
        const std::vector<QueuedEvent> taken = events.queue_.take();
        if (events.deliver_ && !taken.empty()) {
            events.deliver_(taken);
        }
        return G_SOURCE_REMOVE;
    }

    std::weak_ptr<PageEvents> self_;
    EventQueue queue_;
    std::function<void(std::span<const QueuedEvent>)> deliver_;
};

struct Application::Runtime final : WindowOwner {
    std::vector<std::unique_ptr<Plugin>> plugins;
    CommandHandler command_handler;
    SetupHook setup_hook;
    std::vector<WindowListener> window_listeners;

    AppContext context;
    std::shared_ptr<PageEvents> events;
    std::shared_ptr<App> app;
    PageScripts scripts;
    std::string invoke_key;
    GObjectPtr<WebKitWebContext> web_context;
    std::vector<std::unique_ptr<WebWindow>> windows;
    bool started = false;

    ~Runtime() override {
        if (events) {
            events->close();
        }
    }

    void start() {
        started = true;
        auto window = std::make_unique<WebWindow>(*this, context, web_context.get(), scripts);
        for (const auto& plugin : plugins) {
            plugin->attach(*window);
        }
        app->add_window(window.get());
        WebWindow& created = *window;
        windows.push_back(std::move(window));
        if (setup_hook) {
            if (auto result = setup_hook(*app); !result) {
                g_printerr("error in the setup hook: %s\n", result.error().c_str());
                std::abort();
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
        nlohmann::json args;
        auto call = parse_bridge_call(text, args);
        if (!call) {
            responder->reject(call.error());
            return;
        }
        if (!same_key(call->key, invoke_key)) {
            responder->reject("the invoke key does not match: the call was refused");
            return;
        }
        Invocation invocation(std::move(call->command), std::move(args), app, std::move(responder));
        const std::string& command = invocation.command();
        if (const auto dot = command.find('.'); dot != std::string::npos) {
            run_webview_command(window, std::move(invocation), dot);
            return;
        }
        const bool handled = command_handler && command_handler(invocation);
        if (!handled && !invocation.answered()) {
            invocation.reject(command_not_found_error(command));
        }
    }

    /// The web-view layer's own operations ("event.*") and the plug-ins' ("<plug-in>.<operation>").
    void run_webview_command(WebWindow& window, Invocation invocation, std::size_t dot) {
        const std::string command = invocation.command();
        const std::string_view area = std::string_view(command).substr(0, dot);
        const std::string_view operation = std::string_view(command).substr(dot + 1);
        Plugin* plugin = nullptr;
        bool known =
            area == "event" && (operation == "listen" || operation == "unlisten" || operation == "emit");
        for (const auto& candidate : plugins) {
            if (!known && candidate->name() == area) {
                const auto ops = candidate->operations();
                if (std::find(ops.begin(), ops.end(), operation) != ops.end()) {
                    plugin = candidate.get();
                    known = true;
                }
            }
        }
        if (!known) {
            invocation.reject(command_not_found_error(command));
            return;
        }
        if (!window.permits(command)) {
            invocation.reject(command + " is not allowed in the window " + std::string(window.label()));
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
            const nlohmann::json* payload = invocation.arg("payload");
            (void)app->emit(*event, payload != nullptr ? payload->dump() : "null");
        }
        invocation.resolve("null");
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
    return 0;
}

AppBuilder::AppBuilder() : runtime_(std::make_unique<Application::Runtime>()) {}
AppBuilder::AppBuilder(AppBuilder&&) noexcept = default;
AppBuilder::~AppBuilder() = default;

AppBuilder& AppBuilder::add_plugin(std::unique_ptr<Plugin> plugin) {
    runtime_->plugins.push_back(std::move(plugin));
    return *this;
}

AppBuilder& AppBuilder::set_command_handler(CommandHandler handler) {
    runtime_->command_handler = std::move(handler);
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
        return make_error("cannot open the display");
    }
    auto runtime = std::move(runtime_);
    runtime->context = std::move(context);
    const GeneratedContext& generated = *runtime->context.generated;
    if (generated.window.dark_theme) {
        g_object_set(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", TRUE, nullptr);
    }
    runtime->events = PageEvents::create();
    runtime->events->set_delivery(
        [raw = runtime.get()](std::span<const QueuedEvent> taken) { raw->deliver(taken); });
    runtime->app = std::make_shared<App>(generated.product, runtime->events);
    runtime->invoke_key = new_invoke_key();
    runtime->scripts.bridge = bridge_script(runtime->invoke_key);
    if (const auto path = platform::env_var(test_script_variable); path && !path->empty()) {
        auto source = platform::read_file(*path);
        if (!source) {
            return make_error("cannot read the test script: " + source.error());
        }
        runtime->scripts.test_script = std::move(*source);
    }
    runtime->web_context = adopt(webkit_web_context_new());
    register_asset_scheme(runtime->web_context.get(), runtime->context);
    return Application(std::move(runtime));
}

} // namespace tarnwick::webview
