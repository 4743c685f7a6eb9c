/*
 * Builds and runs the application window: a GTK top-level holding a WebKit view whose content
 * manager carries the bridge channel and user scripts. Bridge messages go to the owner together
 * with a PageResponder, which returns the answer on the main loop. Events reach the page through
 * deliver, batched so that one script is evaluated at a time. Closing gives the page a bounded
 * wait, and the destroy handler cuts signals and tells the owner.
 */
#include "webview/web_window.hpp"

#include "common/messages.hpp"
#include "webview/application.hpp"
#include "webview/desktop_scheme.hpp"
#include "webview/policy.hpp"

#include <cmath>

namespace tarnwick::webview {
namespace {

/// Answers a bridge message through the reply object the web view handed over. The answer may be
/// given on any thread: it reaches the web view on the main loop.
class PageResponder final : public Responder {
  public:
    // The answer lives on the heap so send can hand it to the main loop whole; once it is handed
    // over, answer_ is empty.
    PageResponder(WebKitScriptMessageReply* reply, JSCContext* context)
        : answer_(std::make_unique<Answer>(reply, context)) {}

    void resolve(std::string reply_json) override { send(reply_ok(reply_json)); }
    void reject(std::string message) override { send(reply_err(message)); }

  private:
    struct Answer {
        // Takes its own references to the reply and the JS context, so both outlive the signal
        // handler that supplied them.
        Answer(WebKitScriptMessageReply* message_reply, JSCContext* js_context)
            : reply(webkit_script_message_reply_ref(message_reply)), context(retain(js_context)) {}
        Answer(const Answer&) = delete;
        Answer& operator=(const Answer&) = delete;
        ~Answer() { webkit_script_message_reply_unref(reply); }

        WebKitScriptMessageReply* reply;
        GObjectPtr<JSCContext> context;
        std::string text;
    };

    void send(std::string text) {
        // A second answer finds answer_ already moved out and does nothing.
        if (!answer_) {
            return;
        }
        answer_->text = std::move(text);
        // Called at once when this is the main thread, otherwise queued to it.
        g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, &PageResponder::deliver,
                                   hand_over(std::move(answer_)), release_owned<Answer>);
    }

    static gboolean deliver(gpointer data) {
        const Answer& answer = *static_cast<Answer*>(data);
        // The text goes back as a JS string made in the message's own context.
        const auto value = adopt(jsc_value_new_string(answer.context.get(), answer.text.c_str()));
        webkit_script_message_reply_return_value(answer.reply, value.get());
        return G_SOURCE_REMOVE;
    }

    std::unique_ptr<Answer> answer_;
};

// Injects the script into the top frame only, at document start; the content manager keeps the
// script, so the local reference is dropped.
void add_user_script(WebKitUserContentManager* content, const std::string& source) {
    WebKitUserScript* script =
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
}

} // namespace

// True only for an address with the application's scheme and host and with no port or user info;
// path, query and fragment are not compared.
bool is_app_uri(const char* uri) {
    if (uri == nullptr) {
        return false;
    }
    GUri* parsed = g_uri_parse(uri, G_URI_FLAGS_NONE, nullptr);
    if (parsed == nullptr) {
        return false;
    }
    const char* scheme = g_uri_get_scheme(parsed);
    const char* host = g_uri_get_host(parsed);
    const bool ours = scheme != nullptr && host != nullptr && app_scheme == scheme &&
                      app_origin.substr(app_scheme.size() + 3) == host && g_uri_get_port(parsed) == -1 &&
                      g_uri_get_userinfo(parsed) == nullptr;
    g_uri_unref(parsed);
    return ours;
}

WebWindow::WebWindow(WindowOwner& owner, const AppContext& context, WebKitWebContext* web_context,
                     const PageScripts& scripts)
    : owner_(owner), context_(context), label_(context.generated->window.label) {
    const WindowConfig& config = context.generated->window;

    // The manager is complete, with its channel, reply signal and scripts, before the view is
    // created with it.
    content_ = adopt(webkit_user_content_manager_new());
    webkit_user_content_manager_register_script_message_handler_with_reply(
        content_.get(), std::string(bridge_channel).c_str(), nullptr);
    g_signal_connect(content_.get(),
                     ("script-message-with-reply-received::" + std::string(bridge_channel)).c_str(),
                     G_CALLBACK(on_message), this);
    add_user_script(content_.get(), scripts.bridge);
    if (!scripts.test_script.empty()) {
        add_user_script(content_.get(), scripts.test_script);
    }

    WebKitSettings* settings = webkit_settings_new();
    // The engine's counterpart of turning the GPU off; it also lowers the memory in use.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_javascript(settings, TRUE);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    if (!scripts.test_script.empty()) {
        webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    }

    auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context, "settings",
                                              settings, "user-content-manager", content_.get(), nullptr));
    // The view keeps the settings it was given, so this creation reference is released.
    g_object_unref(settings);
    view_ = retain(view); // the window's container takes the floating reference
    g_signal_connect(view, "decide-policy", G_CALLBACK(on_decide_policy), this);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), this);
    g_signal_connect(view, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);

    window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
    gtk_window_set_title(window_, std::string(config.title).c_str());
    gtk_window_set_default_size(window_, config.width, config.height);
    GdkGeometry hints{};
    hints.min_width = config.min_width;
    hints.min_height = config.min_height;
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
    if (config.center) {
        gtk_window_set_position(window_, GTK_WIN_POS_CENTER);
    }
    if (!context.icons.empty()) {
        // The list borrows the icons held by context; only its nodes are freed afterwards.
        GList* icons = nullptr;
        for (const auto& icon : context.icons) {
            icons = g_list_append(icons, icon.get());
        }
        gtk_window_set_icon_list(window_, icons);
        g_list_free(icons);
    }
    if (config.dark_theme) {
        keep_dark_frame(window_);
    }
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(view));
    // All handlers carry this as their data, which is how the destructor and on_destroy disconnect
    // them.
    g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
    g_signal_connect(window_, "destroy-event", G_CALLBACK(on_destroy_event), this);
    g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
}

WebWindow::~WebWindow() {
    // Pending close and delivery work is cancelled first, so their callbacks, which run later with
    // a cancellation error, leave this object alone.
    stop_close_wait();
    forget_page();
    // The handlers are disconnected before the widget is destroyed, so on_destroy does not run for
    // an object being torn down and the owner gets no Destroyed event from here.
    if (!destroyed_ && window_ != nullptr) {
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(GTK_WIDGET(window_));
    }
    g_signal_handlers_disconnect_by_data(content_.get(), this);
    g_signal_handlers_disconnect_by_data(view_.get(), this);
}

void WebWindow::show() {
    gtk_widget_show_all(GTK_WIDGET(window_));
}

void WebWindow::load_page() {
    const std::string url = std::string(app_origin) + "/" + std::string(context_.generated->window.url);
    webkit_web_view_load_uri(view_.get(), url.c_str());
}

void WebWindow::close() {
    if (!destroyed_) {
        gtk_widget_destroy(GTK_WIDGET(window_)); // its destroy handler reports the destroyed event
    }
}

void WebWindow::request_close() {
    // A close already waiting, or a window already gone, makes a repeated request do nothing.
    if (destroyed_ || closing_) {
        return;
    }
    // The bridge tells the page that it is going and answers once what it invoked then has been
    // answered; a page without the bridge (not loaded yet, or not ours) answers at once.
    static constexpr std::string_view leave = "const bridge = window.__tarnwickBridge;"
                                              "if (bridge && typeof bridge.beforeClose === 'function')"
                                              "  await bridge.beforeClose();";
    // The page's function and a timer race: whichever ends first calls close. The destroy that
    // follows runs stop_close_wait, which removes the timer or cancels the call.
    closing_ = adopt(g_cancellable_new());
    close_wait_timer_ = g_timeout_add(close_wait_ms, &WebWindow::on_close_wait_over, this);
    webkit_web_view_call_async_javascript_function(view_.get(), leave.data(),
                                                   static_cast<gssize>(leave.size()), nullptr, nullptr,
                                                   nullptr, closing_.get(), &WebWindow::on_page_left, this);
}

void WebWindow::on_page_left(GObject* view, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    const auto value =
        adopt(webkit_web_view_call_async_javascript_function_finish(WEBKIT_WEB_VIEW(view), result, &error));
    // self is only touched when the call was not cancelled, because a cancelled call may arrive
    // after the WebWindow is gone.
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    if (!cancelled) { // cancelled: the window went meanwhile
        static_cast<WebWindow*>(self)->close();
    }
}

gboolean WebWindow::on_close_wait_over(gpointer self) {
    auto& window = *static_cast<WebWindow*>(self);
    // Zeroed first: this source ends by returning G_SOURCE_REMOVE, so stop_close_wait, reached
    // through close, must not remove it again.
    window.close_wait_timer_ = 0;
    window.close();
    return G_SOURCE_REMOVE;
}

void WebWindow::stop_close_wait() {
    if (close_wait_timer_ != 0) {
        g_source_remove(close_wait_timer_);
        close_wait_timer_ = 0;
    }
    if (closing_) {
        g_cancellable_cancel(closing_.get());
        closing_.reset();
    }
}

Result<void> WebWindow::set_size(double width, double height) {
    if (destroyed_) {
        return make_error(messages::window_destroyed);
    }
    // Sizes must be finite and lie within 1 to 1e6 before rounding, which keeps the int conversion
    // in range; for example, 800.6 by 600.4 becomes 801 by 600.
    if (!std::isfinite(width) || !std::isfinite(height) || width < 1 || height < 1 || width > 1e6 ||
        height > 1e6) {
        return make_error(messages::invalid_window_size);
    }
    // GTK sizes are in logical pixels already: the display's scale factor is applied by GDK.
    gtk_window_resize(window_, static_cast<int>(std::lround(width)), static_cast<int>(std::lround(height)));
    return {};
}

Result<void> WebWindow::maximize() {
    if (destroyed_) {
        return make_error(messages::window_destroyed);
    }
    gtk_window_maximize(window_);
    return {};
}

bool WebWindow::permits(std::string_view operation) const {
    // The from-app flag is read from the view's current URI at each check, so a page that has left
    // the app origin loses capabilities limited to "app".
    return permitted(context_.generated->capabilities, label_,
                     is_app_uri(webkit_web_view_get_uri(view_.get())), operation);
}

bool WebWindow::scope_admits(std::string_view operation, std::string_view value) const {
    return webview::scope_admits(context_.generated->capabilities, label_,
                                 is_app_uri(webkit_web_view_get_uri(view_.get())), operation, value);
}

void WebWindow::add_listener(const std::string& event) {
    // Listeners are counted per event name, so two adds need two removes before the name stops
    // being delivered.
    ++listeners_[event];
}

void WebWindow::remove_listener(const std::string& event) {
    const auto found = listeners_.find(event);
    if (found != listeners_.end() && --found->second <= 0) {
        listeners_.erase(found);
    }
}

void WebWindow::deliver(std::span<const QueuedEvent> events) {
    // With no listener at all nothing is gathered, so events sent before the page subscribes are
    // lost.
    if (destroyed_ || listeners_.empty()) {
        return;
    }
    // append_delivery_entries is given the test of whether the page listens to a name, and it adds
    // to gathered_ even while a delivery is running.
    append_delivery_entries(gathered_, events, [this](const std::string& name) { return listeners_.contains(name); });
    // A running delivery calls send_gathered when it finishes, which sends whatever gathered in
    // the meantime.
    if (!delivering_) {
        send_gathered();
    }
}

// One delivery at a time: while the page is busy, events that arrive meanwhile are gathered and go
// as one script when it is done, rather than each as a script of its own waiting in line.
void WebWindow::send_gathered() {
    // An empty batch ends the chain: delivering_ is reset so the next deliver sends at once.
    if (gathered_.empty()) {
        delivering_.reset();
        return;
    }
    std::string script = std::move(gathered_);
    gathered_.clear();
    finish_delivery_script(script);
    delivering_ = adopt(g_cancellable_new());
    webkit_web_view_evaluate_javascript(view_.get(), script.data(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, delivering_.get(), &WebWindow::on_delivered, this);
}

void WebWindow::on_delivered(GObject* view, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    const auto value = adopt(webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(view), result, &error));
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_clear_error(&error);
    if (!cancelled) { // a cancelled delivery belonged to a page (or a window) that is gone
        // Errors other than cancellation, such as a failing script, still move on to the next
        // batch.
        static_cast<WebWindow*>(self)->send_gathered();
    }
}

void WebWindow::forget_page() {
    // Clearing the listeners, cancelling the running script and dropping the batch together keep
    // anything meant for an old page from reaching a new one.
    listeners_.clear();
    if (delivering_) {
        g_cancellable_cancel(delivering_.get());
        delivering_.reset();
    }
    gathered_.clear();
}

gboolean WebWindow::on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self) {
    auto& window = *static_cast<WebWindow*>(self);
    // The responder is made before the type check so that even a malformed message gets its one
    // answer; it references the reply, so the answer can still be given later.
    auto responder = std::make_unique<PageResponder>(reply, jsc_value_get_context(value));
    if (!jsc_value_is_string(value)) {
        responder->reject(messages::malformed_bridge_message);
        return TRUE;
    }
    // jsc_value_to_string returns a newly allocated string, which GMemPtr frees after the owner
    // returns.
    const GMemPtr<char> text(jsc_value_to_string(value));
    window.owner_.on_bridge_message(window, text.get(), std::move(responder));
    // Returning TRUE tells WebKit the reply will be given through the responder.
    return TRUE;
}

gboolean WebWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer) {
    switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
            WEBKIT_NAVIGATION_POLICY_DECISION(decision));
        WebKitURIRequest* request = webkit_navigation_action_get_request(action);
        if (is_app_uri(webkit_uri_request_get_uri(request))) {
            return FALSE; // the default: go ahead
        }
        webkit_policy_decision_ignore(decision);
        return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION:
        webkit_policy_decision_ignore(decision); // the application has one window
        return TRUE;
    default:
        return FALSE;
    }
}

void WebWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
    if (event == WEBKIT_LOAD_COMMITTED) {
        static_cast<WebWindow*>(self)->forget_page(); // the new document has subscribed to nothing yet
    }
}

void WebWindow::on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer self) {
    auto& window = *static_cast<WebWindow*>(self);
    // The reason is stored before the page is forgotten and before the owner is told, so it is
    // already set when PageTerminated arrives.
    switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED:
        window.page_end_reason_ = messages::page_process_crashed;
        break;
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
        window.page_end_reason_ = messages::page_process_out_of_memory;
        break;
    default:
        window.page_end_reason_ = messages::page_process_ended;
        break;
    }
    window.forget_page(); // nothing of the lost page listens any more
    window.owner_.on_window_event(window, WindowEvent::PageTerminated);
}

gboolean WebWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
    auto& window = *static_cast<WebWindow*>(self);
    window.owner_.on_window_event(window, WindowEvent::CloseRequested);
    window.request_close();
    return TRUE; // destroyed once the page is done
}

// The window's X window was destroyed from outside (`xdotool windowclose`): the page still runs
// and is let go as on a close.
gboolean WebWindow::on_destroy_event(GtkWidget*, GdkEvent*, gpointer self) {
    static_cast<WebWindow*>(self)->request_close();
    return TRUE;
}

void WebWindow::on_destroy(GtkWidget*, gpointer self) {
    auto& window = *static_cast<WebWindow*>(self);
    // Marked destroyed first, so from now on close, set_size, maximize and deliver do nothing, and
    // the destructor won't destroy the widget again.
    window.destroyed_ = true;
    window.stop_close_wait();
    window.forget_page();
    // Content and view are still held by this object, so their handlers are cut here to keep late
    // messages and load events from reaching a window that is gone.
    g_signal_handlers_disconnect_by_data(window.content_.get(), self);
    g_signal_handlers_disconnect_by_data(window.view_.get(), self);
    window.owner_.on_window_event(window, WindowEvent::Destroyed);
}

} // namespace tarnwick::webview
