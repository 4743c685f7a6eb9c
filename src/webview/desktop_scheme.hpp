#pragma once
// The desktop's light or dark preference, handed to the web views: the engine reports a dark
// preferred colour scheme to pages when GTK's "prefer dark theme" setting is on, or when the GTK
// theme is a dark variant. Where the desktop's settings portal runs, its colour scheme decides that
// setting, and a change there reaches the pages at once; elsewhere the setting stays as the
// desktop's GTK settings have it.

#include "webview/gobject_ptr.hpp"

#include <gio/gio.h>
#include <gtk/gtk.h>

namespace tarnwick::webview {

/// Keeps the window's frame dark whatever the preference the web views are given, where the
/// platform lets the two differ: on X11, where the window manager draws the frame by the window's
/// theme variant. Until the window is destroyed.
void keep_dark_frame(GtkWindow* window);

/// Follows the settings portal's colour scheme while it lives; needs GTK initialised.
class DesktopColorScheme {
  public:
    DesktopColorScheme();
    DesktopColorScheme(const DesktopColorScheme&) = delete;
    DesktopColorScheme& operator=(const DesktopColorScheme&) = delete;
    ~DesktopColorScheme();

  private:
    static void on_portal(GObject*, GAsyncResult* result, gpointer self);
    static void on_read(GObject* proxy, GAsyncResult* result, gpointer self);
    static void on_signal(GDBusProxy*, const char* sender, const char* signal, GVariant* parameters,
                          gpointer self);
    void read(const char* method);
    /// Sets GTK's preference from the portal's colour scheme, a `u` value.
    void apply(GVariant* scheme);

    GObjectPtr<GCancellable> cancellable_;
    GObjectPtr<GDBusProxy> portal_;
    /// What GTK's own settings said before the portal was heard: the preference where it has none.
    bool gtk_prefers_dark_ = false;
};

} // namespace tarnwick::webview
