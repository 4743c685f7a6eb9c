#pragma once
// A top-level GTK window whose whole content is a web view showing the application's own page:
// its bridge channel, its injected scripts, its navigation policy and the events it listens to.

#include "webview/app.hpp"
#include "webview/bridge.hpp"
#include "webview/gobject_ptr.hpp"
#include "webview/invocation.hpp"

#include <gtk/gtk.h>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <webkit2/webkit2.h>

namespace tarnwick::webview {

class WebWindow;
struct AppContext;

/// What a window reports to the application that made it.
class WindowOwner {
  public:
    virtual ~WindowOwner() = default;
    /// A message posted on the bridge channel, with the one way to answer it.
    virtual void on_bridge_message(WebWindow& window, std::string_view text,
                                   std::unique_ptr<Responder> responder) = 0;
    virtual void on_window_event(WebWindow& window, WindowEvent event) = 0;
};

/// The scheme and host under which the application's own page is served.
inline constexpr std::string_view app_scheme = "tarnwick";
inline constexpr std::string_view app_origin = "tarnwick://app";

/// How long a closing window waits for its page to finish what it does on its way out (its last
/// save, a write and a rename): ample for a page that answers, and the longest a page that does not
/// answer (busy, or hung) can keep the window from going.
inline constexpr unsigned close_wait_ms = 2000;

/// Whether `uri` belongs to the application's own origin.
bool is_app_uri(const char* uri);

/// What every window's page gets injected, fixed once per process.
struct PageScripts {
    std::string bridge;      // the bridge object with the invoke key
    std::string test_script; // empty unless a test asked for one (see Application)
};

class WebWindow final : public Window {
  public:
    WebWindow(WindowOwner& owner, const AppContext& context, WebKitWebContext* web_context,
              const PageScripts& scripts);
    WebWindow(const WebWindow&) = delete;
    WebWindow& operator=(const WebWindow&) = delete;
    ~WebWindow() override;

    std::string_view label() const override { return label_; }
    Result<void> set_size(double width, double height) override;
    Result<void> maximize() override;

    GtkWindow* gtk_window() const { return window_; }
    WebKitWebView* web_view() const { return view_.get(); }
    bool destroyed() const { return destroyed_; }

    /// Shows the window.
    void show();
    /// Loads the application's page afresh, as at the start.
    void load_page();
    /// Closes the window as its close button does: the page is told that it is going and given
    /// until the commands it invokes then are answered (its last save), at most `close_wait`,
    /// before the window is destroyed. Asked again meanwhile, it does nothing more.
    void request_close();
    /// Destroys the window at once, with nothing asked of its page.
    void close();
    /// Why the page's process ended the last time, in words, for the program's messages.
    std::string_view page_end_reason() const { return page_end_reason_; }

    /// Whether this window's page may call the web-view operation `operation`.
    bool permits(std::string_view operation) const;
    /// Whether the scope of `operation` admits `value` for this window's page.
    bool scope_admits(std::string_view operation, std::string_view value) const;

    /// The page's event subscriptions, counted by event name.
    void add_listener(const std::string& event);
    void remove_listener(const std::string& event);

    /// Hands a batch of events to the page's listeners: at once when the page has run every
    /// earlier delivery, otherwise with the next one, sent when the page has run the one before.
    void deliver(std::span<const QueuedEvent> events);

  private:
    static gboolean on_message(WebKitUserContentManager*, JSCValue* value, WebKitScriptMessageReply* reply,
                               gpointer self);
    static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                     WebKitPolicyDecisionType type, gpointer self);
    static void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                          gpointer self);
    static void on_delivered(GObject* view, GAsyncResult* result, gpointer self);
    /// Sends the events gathered while a delivery was running, if any.
    void send_gathered();
    /// Forgets a page that is gone: its subscriptions, the delivery running in it, and what was
    /// gathered for it.
    void forget_page();
    static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
    static gboolean on_destroy_event(GtkWidget*, GdkEvent*, gpointer self);
    static void on_destroy(GtkWidget*, gpointer self);
    static void on_page_left(GObject* view, GAsyncResult* result, gpointer self);
    static gboolean on_close_wait_over(gpointer self);
    /// Ends the wait of a close for its page, if one waits.
    void stop_close_wait();

    WindowOwner& owner_;
    const AppContext& context_;
    std::string label_;
    GtkWindow* window_ = nullptr; // owned by GTK until destroyed
    GObjectPtr<WebKitUserContentManager> content_;
    GObjectPtr<WebKitWebView> view_;
    std::unordered_map<std::string, int> listeners_;
    /// Set while the page has a delivery it has not finished running; cancelled (and replaced)
    /// when that page is gone, so that its late answer is ignored.
    GObjectPtr<GCancellable> delivering_;
    /// The entries of the events that came while a delivery was running, in order.
    std::string gathered_;
    std::string_view page_end_reason_;
    /// Set while a close waits for the page (see request_close), with the timer that ends the wait.
    GObjectPtr<GCancellable> closing_;
    guint close_wait_timer_ = 0;
    bool destroyed_ = false;
};

} // namespace tarnwick::webview
