// bare_webview: the least a web-view window does before it shows something. It opens a GTK
// window with a WebKit web view, loads an empty page from memory, and prints the page's own
// "painted <milliseconds since the epoch>" (to the standard error stream, as the engine writes the
// console) once the page has had its first frame; then it quits.
// bench/window/startup.mjs times it against the program's start to its first shell prompt.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

namespace {

constexpr const char* page = R"(<!doctype html><html><head><meta charset="utf-8"><title>empty</title></head>
<body style="background:#1a1b20"><script>
requestAnimationFrame(() => requestAnimationFrame(() =>
  console.log('painted ' + (performance.timeOrigin + performance.now()).toFixed(1))));
</script></body></html>)";

gboolean quit_later(gpointer) {
    gtk_main_quit();
    return G_SOURCE_REMOVE;
}

void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) {
    if (event == WEBKIT_LOAD_FINISHED) {
        // The page prints when it has painted; give it time, then end.
        g_timeout_add(2000, quit_later, nullptr);
    }
}

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    GtkWidget* view = webkit_web_view_new_with_settings(settings);
    g_object_unref(settings);
    g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1180, 780);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page, "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
