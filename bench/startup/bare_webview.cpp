// bare_webview: the least a web-view window does. It opens a GTK window with a WebKit web view,
// set up as the program's own is (no hardware acceleration), loads a page from memory and prints
// the page's own "painted <milliseconds since the epoch>" (to the standard error stream, as the
// engine writes the console) once the page has had its first frame.
//   bare_webview          an empty page; quits soon after it has painted (the start-up baseline of
//                         bench/window/startup.mjs)
//   bare_webview idle     a page of static text that stays until the process is ended (the idle
//                         baseline of bench/window/idle.mjs)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

namespace {

constexpr const char* report_painted = R"(<script>
requestAnimationFrame(() => requestAnimationFrame(() =>
  console.log('painted ' + (performance.timeOrigin + performance.now()).toFixed(1))));
</script>)";

std::string page(bool idle) {
    std::string body;
    if (idle) {
        // About what an idle terminal shows: a few lines of monospace text.
        body = R"(<pre style="color:#d8d8d8;font:14px/1.25 monospace;margin:8px">)";
        for (int line = 1; line <= 12; ++line) {
            body += "bash-5.2$ echo line " + std::to_string(line) + "\nline " + std::to_string(line) + "\n";
        }
        body += "bash-5.2$ </pre>";
    }
    return std::string(R"(<!doctype html><html><head><meta charset="utf-8"><title>bare</title></head>)") +
           R"(<body style="background:#1a1b20;margin:0">)" + body + report_painted + "</body></html>";
}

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
    const bool idle = argc > 1 && std::string_view(argv[1]) == "idle";
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    GtkWidget* view = webkit_web_view_new_with_settings(settings);
    g_object_unref(settings);
    if (!idle) {
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1180, 780);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), page(idle).c_str(), "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
