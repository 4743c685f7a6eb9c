// Process entry. Until the host lands this opens the window on the embedded page only.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "shell/assets.hpp"

namespace {

using tarnwick::shell::generated_context;

void serve_asset(WebKitURISchemeRequest* request, gpointer) {
    std::string key = webkit_uri_scheme_request_get_path(request);
    if (key.empty() || key == "/") {
        key = "/index.html";
    }
    const auto* asset = tarnwick::shell::find_asset(generated_context(), key);
    auto plain = asset ? tarnwick::shell::decode_asset(*asset) : std::nullopt;
    if (!plain) {
        GError* error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no asset %s", key.c_str());
        webkit_uri_scheme_request_finish_error(request, error);
        g_error_free(error);
        return;
    }
    GInputStream* stream = g_memory_input_stream_new_from_data(g_memdup2(plain->data(), plain->size()),
                                                               static_cast<gssize>(plain->size()), g_free);
    webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(plain->size()), asset->mime.data());
    g_object_unref(stream);
}

} // namespace

int main(int argc, char** argv) {
    gtk_init(&argc, &argv);
    const auto& window_config = generated_context().window;
    WebKitWebContext* web_context = webkit_web_context_get_default();
    webkit_web_context_register_uri_scheme(web_context, "tarnwick", serve_asset, nullptr, nullptr);
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_title(GTK_WINDOW(window), std::string(window_config.title).c_str());
    gtk_window_set_default_size(GTK_WINDOW(window), window_config.width, window_config.height);
    GtkWidget* view = webkit_web_view_new_with_context(web_context);
    gtk_container_add(GTK_CONTAINER(window), view);
    webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "tarnwick://app/index.html");
    g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
    gtk_widget_show_all(window);
    gtk_main();
    return 0;
}
