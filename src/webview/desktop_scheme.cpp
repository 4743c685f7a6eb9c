#include "webview/desktop_scheme.hpp"

#include <cstring>
#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

namespace tarnwick::webview {
namespace {

constexpr const char* portal_name = "org.freedesktop.portal.Desktop";
constexpr const char* portal_path = "/org/freedesktop/portal/desktop";
constexpr const char* settings_interface = "org.freedesktop.portal.Settings";
constexpr const char* appearance_namespace = "org.freedesktop.appearance";
constexpr const char* color_scheme_key = "color-scheme";
/// The portal's colour schemes besides 0, no preference.
constexpr guint32 scheme_dark = 1;
constexpr guint32 scheme_light = 2;
constexpr const char* prefer_dark_property = "gtk-application-prefer-dark-theme";

void set_dark_variant(GtkWidget* widget) {
#ifdef GDK_WINDOWING_X11
    GdkWindow* window = gtk_widget_get_window(widget);
    if (window != nullptr && GDK_IS_X11_WINDOW(window)) {
        static char dark[] = "dark"; // the call takes a mutable text, which it only reads
        gdk_x11_window_set_theme_variant(window, dark);
    }
#else
    (void)widget;
#endif
}

} // namespace

void keep_dark_frame(GtkWindow* window) {
    GtkWidget* widget = GTK_WIDGET(window);
    // GTK sets the variant from the preference whenever the window is mapped and whenever the
    // preference changes; this sets it after GTK each time.
    g_signal_connect_after(
        widget, "map", G_CALLBACK(+[](GtkWidget* mapped, gpointer) { set_dark_variant(mapped); }), nullptr);
    g_signal_connect_after(
        gtk_widget_get_settings(widget), "notify::gtk-application-prefer-dark-theme",
        G_CALLBACK(+[](GObject*, GParamSpec*, gpointer kept) { set_dark_variant(GTK_WIDGET(kept)); }),
        widget);
    g_signal_connect(widget, "destroy", G_CALLBACK(+[](GtkWidget* destroyed, gpointer) {
                         g_signal_handlers_disconnect_by_data(gtk_widget_get_settings(destroyed), destroyed);
                     }),
                     nullptr);
}

DesktopColorScheme::DesktopColorScheme() : cancellable_(adopt(g_cancellable_new())) {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), prefer_dark_property, &dark, nullptr);
    gtk_prefers_dark_ = dark != FALSE;
    // Without a session bus or a portal on it, GTK's settings stand.
    g_dbus_proxy_new_for_bus(G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES, nullptr,
                             portal_name, portal_path, settings_interface, cancellable_.get(), &on_portal,
                             this);
}

DesktopColorScheme::~DesktopColorScheme() {
    g_cancellable_cancel(cancellable_.get());
    if (portal_) {
        g_signal_handlers_disconnect_by_data(portal_.get(), this);
    }
}

void DesktopColorScheme::on_portal(GObject*, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GDBusProxy* proxy = g_dbus_proxy_new_for_bus_finish(result, &error);
    g_clear_error(&error);
    if (proxy == nullptr) {
        return; // no session bus, or cancelled: `self` may be gone
    }
    auto& scheme = *static_cast<DesktopColorScheme*>(self);
    scheme.portal_ = adopt(proxy);
    g_signal_connect(proxy, "g-signal", G_CALLBACK(on_signal), self);
    scheme.read("ReadOne");
}

void DesktopColorScheme::read(const char* method) {
    g_dbus_proxy_call(portal_.get(), method, g_variant_new("(ss)", appearance_namespace, color_scheme_key),
                      G_DBUS_CALL_FLAGS_NONE, -1, cancellable_.get(), &on_read, this);
}

void DesktopColorScheme::on_read(GObject* proxy, GAsyncResult* result, gpointer self) {
    GError* error = nullptr;
    GVariant* reply = g_dbus_proxy_call_finish(G_DBUS_PROXY(proxy), result, &error);
    if (reply == nullptr) {
        // A portal older than ReadOne answers Read only (a cancelled call is no such answer, and
        // `self` may be gone then). No portal, or none with an appearance setting, leaves GTK's
        // settings as they are.
        const bool older = g_error_matches(error, G_DBUS_ERROR, G_DBUS_ERROR_UNKNOWN_METHOD);
        g_clear_error(&error);
        if (older) {
            static_cast<DesktopColorScheme*>(self)->read("Read");
        }
        return;
    }
    GVariant* value = nullptr;
    g_variant_get(reply, "(v)", &value);
    // Read's value comes wrapped in one more variant.
    while (g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(value);
        g_variant_unref(value);
        value = inner;
    }
    static_cast<DesktopColorScheme*>(self)->apply(value);
    g_variant_unref(value);
    g_variant_unref(reply);
}

void DesktopColorScheme::on_signal(GDBusProxy*, const char*, const char* signal, GVariant* parameters,
                                   gpointer self) {
    if (std::strcmp(signal, "SettingChanged") != 0 ||
        !g_variant_is_of_type(parameters, G_VARIANT_TYPE("(ssv)"))) {
        return;
    }
    const char* setting_namespace = nullptr;
    const char* key = nullptr;
    GVariant* value = nullptr;
    g_variant_get(parameters, "(&s&sv)", &setting_namespace, &key, &value);
    if (std::strcmp(setting_namespace, appearance_namespace) == 0 &&
        std::strcmp(key, color_scheme_key) == 0) {
        static_cast<DesktopColorScheme*>(self)->apply(value);
    }
    g_variant_unref(value);
}

void DesktopColorScheme::apply(GVariant* scheme) {
    if (!g_variant_is_of_type(scheme, G_VARIANT_TYPE_UINT32)) {
        return;
    }
    const guint32 said = g_variant_get_uint32(scheme);
    const gboolean dark = said == scheme_dark || (said != scheme_light && gtk_prefers_dark_);
    GtkSettings* settings = gtk_settings_get_default();
    gboolean now = FALSE;
    g_object_get(settings, prefer_dark_property, &now, nullptr);
    if (now != dark) {
        g_object_set(settings, prefer_dark_property, dark, nullptr);
    }
}

} // namespace tarnwick::webview
