// bare_webview: the least a web-view window does. It opens a GTK window with a WebKit web view,
// set up as the program's own is (no hardware acceleration), loads a page from memory and prints
// the page's own "painted <milliseconds since the epoch>" (to the standard error stream, as the
// engine writes the console) once the page has had its first frame.
//   bare_webview          an empty page; quits soon after it has painted (the start-up baseline of
//                         bench/window/startup.mjs)
//   bare_webview idle     a page of static text that stays until the process is ended (the idle
//                         baseline of bench/window/idle.mjs)
//   bare_webview blink    the same text, ending in a bar cursor that blinks twice a second by a
//                         timer, with the keyboard focus in a hidden text field whose caret does
//                         not blink, as the program's terminal does: the least that a web view
//                         showing one idle terminal with a blinking cursor costs (the blinking
//                         baseline of bench/window/idle.mjs)
//   bare_webview terminal XTERM_JS XTERM_CSS FONT_FAMILY_JSON FONT_SIZE
//                         a page with the terminal component's script and stylesheet inlined,
//                         which opens one terminal filling the window in that font (a JSON
//                         string) and writes a prompt to it from memory; prints "painted" in the
//                         frame after the prompt is parsed and quits as the empty page does: the
//                         least a web view showing a terminal does (the second baseline of
//                         bench/window/startup.mjs)
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

/// The page's report of the moment it painted, as the benchmarks read it.
constexpr std::string_view log_painted =
    "console.log('painted ' + (performance.timeOrigin + performance.now()).toFixed(1))";

enum class Mode { empty, idle, blink, terminal };

// A web terminal's screen: one fixed-height row of monospace text per line.
constexpr const char* screen_style =
    R"(<style>.rows { color: #d8d8d8; font: 14px monospace; margin: 8px; white-space: pre; })"
    R"(.rows > div { height: 17px; line-height: 17px; overflow: hidden; }</style>)";

// A bar cursor blinked by a class that a timer toggles on its own cell, and the hidden text field
// that has the focus for the keys.
constexpr const char* blinking_cursor =
    R"(<span id="cursor"> </span></div></div><textarea id="keys"></textarea>)"
    R"(<style>#cursor { box-shadow: 2px 0 0 #d8d8d8 inset; } #cursor.hidden { box-shadow: none; })"
    R"(#keys { position: absolute; opacity: 0; left: -9999em; top: 0; width: 0; height: 0; padding: 0;)"
    R"( border: 0; z-index: -5; white-space: nowrap; overflow: hidden; resize: none; }</style>)"
    R"(<script>document.getElementById('keys').focus();)"
    R"(setInterval(() => document.getElementById('cursor').classList.toggle('hidden'), 500);</script>)";

/// A whole page on the dark background, with `head` in its head.
std::string document(std::string_view head, std::string_view body) {
    return std::string(R"(<!doctype html><html><head><meta charset="utf-8"><title>bare</title>)") +
           std::string(head) + R"(</head><body style="background:#1a1b20;margin:0">)" + std::string(body) +
           "</body></html>";
}

std::string page(Mode mode) {
    std::string body;
    if (mode != Mode::empty) {
        // About what an idle terminal shows: a few lines of text and the prompt.
        body = std::string(screen_style) + R"(<div class="rows">)";
        for (int line = 1; line <= 12; ++line) {
            const std::string n = std::to_string(line);
            body += "<div>bash-5.2$ echo line " + n + "</div><div>line " + n + "</div>";
        }
        body += "<div>bash-5.2$ ";
        body += mode == Mode::blink ? blinking_cursor : "</div></div>";
    }
    return document("", body + "<script>requestAnimationFrame(() => requestAnimationFrame(() => " +
                            std::string(log_painted) + "));</script>");
}

/// The contents of `path`; the program ends when it cannot be read.
std::string file_text(const char* path) {
    gchar* text = nullptr;
    gsize size = 0;
    if (!g_file_get_contents(path, &text, &size, nullptr)) {
        g_printerr("bare_webview: cannot read %s\n", path);
        std::exit(2);
    }
    std::string copy(text, size);
    g_free(text);
    return copy;
}

/// The page of one terminal; `args` are the mode's four arguments.
std::string terminal_page(char** args) {
    return document("<style>" + file_text(args[1]) + " #term { position: absolute; inset: 0; }</style>",
                    R"(<div id="term"></div><script>)" + file_text(args[0]) +
                        "</script><script>const term = new Terminal({ fontFamily: " + args[2] +
                        ", fontSize: " + args[3] + R"(, cursorBlink: true });
term.open(document.getElementById('term'));
term.write('bash-5.2$ ', () => requestAnimationFrame(() => )" +
                        std::string(log_painted) + "));</script>");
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
    const std::string_view arg = argc > 1 ? argv[1] : "";
    const Mode mode = arg == "idle"       ? Mode::idle
                      : arg == "blink"    ? Mode::blink
                      : arg == "terminal" ? Mode::terminal
                                          : Mode::empty;
    if (mode == Mode::terminal && argc < 6) {
        g_printerr("usage: bare_webview terminal XTERM_JS XTERM_CSS FONT_FAMILY_JSON FONT_SIZE\n");
        return 2;
    }
    if (mode == Mode::blink) {
        // The longest blink time: a caret that blinks keeps the engine's frame clock running.
        g_object_set(gtk_settings_get_default(), "gtk-cursor-blink-time", G_MAXINT, nullptr);
    }
    WebKitSettings* settings = webkit_settings_new();
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_settings_set_enable_write_console_messages_to_stdout(settings, TRUE);
    GtkWidget* view = webkit_web_view_new_with_settings(settings);
    g_object_unref(settings);
    if (mode == Mode::empty || mode == Mode::terminal) {
        g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
    }

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 1180, 780);
    gtk_container_add(GTK_CONTAINER(window), view);
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    const std::string html = mode == Mode::terminal ? terminal_page(argv + 2) : page(mode);
    webkit_web_view_load_html(WEBKIT_WEB_VIEW(view), html.c_str(), "about:blank");
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
