// Test tool: a desktop settings portal on the session bus that DBUS_SESSION_BUS_ADDRESS names,
// holding one setting, the appearance's colour scheme (0 no preference, 1 dark, 2 light), so the
// end-to-end tests can give the real program a desktop preference and change it while it runs.
//
// usage: fake-settings-portal <scheme> [1]
//   prints "ready" once it owns the portal's name; each line of its input ("0", "1" or "2") sets
//   the scheme and announces the change, and prints "set <scheme>"; it ends with its input. With
//   "1" it serves the interface's first version, which has Read but not ReadOne.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <gio/gio.h>

namespace {

/// The interface's second version; the first has no ReadOne.
constexpr const char* interface_xml = R"(
<node>
  <interface name="org.freedesktop.portal.Settings">
    <method name="ReadOne">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <method name="Read">
      <arg type="s" name="namespace" direction="in"/>
      <arg type="s" name="key" direction="in"/>
      <arg type="v" name="value" direction="out"/>
    </method>
    <signal name="SettingChanged">
      <arg type="s" name="namespace"/>
      <arg type="s" name="key"/>
      <arg type="v" name="value"/>
    </signal>
    <property name="version" type="u" access="read"/>
  </interface>
</node>)";

constexpr const char* object_path = "/org/freedesktop/portal/desktop";
/// RequestName's flag that refuses to wait for the name, and its answer when the name is had.
constexpr guint32 do_not_queue = 4;
constexpr guint32 primary_owner = 1;
constexpr const char* interface_name = "org.freedesktop.portal.Settings";

struct Portal {
    GMainLoop* loop = nullptr;
    GDBusConnection* connection = nullptr;
    guint32 scheme = 0;
    guint32 version = 2;
};

void on_call(GDBusConnection*, const char*, const char*, const char*, const char* method,
             GVariant* parameters, GDBusMethodInvocation* invocation, gpointer data) {
    const auto& portal = *static_cast<Portal*>(data);
    if (portal.version < 2 && std::strcmp(method, "ReadOne") == 0) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.DBus.Error.UnknownMethod",
                                                   "No such method ReadOne");
        return;
    }
    const char* setting_namespace = nullptr;
    const char* key = nullptr;
    g_variant_get(parameters, "(&s&s)", &setting_namespace, &key);
    if (std::strcmp(setting_namespace, "org.freedesktop.appearance") != 0 ||
        std::strcmp(key, "color-scheme") != 0) {
        g_dbus_method_invocation_return_dbus_error(invocation, "org.freedesktop.portal.Error.NotFound",
                                                   "Requested setting not found");
        return;
    }
    GVariant* value = g_variant_new_uint32(portal.scheme);
    // Read, of the first version of the interface, wraps the value once more.
    if (std::strcmp(method, "Read") == 0) {
        value = g_variant_new_variant(value);
    }
    g_dbus_method_invocation_return_value(invocation, g_variant_new("(v)", value));
}

GVariant* on_get(GDBusConnection*, const char*, const char*, const char*, const char*, GError**,
                 gpointer data) {
    return g_variant_new_uint32(static_cast<Portal*>(data)->version);
}

gboolean on_input(GIOChannel* channel, GIOCondition, gpointer data) {
    auto& portal = *static_cast<Portal*>(data);
    char* line = nullptr;
    if (g_io_channel_read_line(channel, &line, nullptr, nullptr, nullptr) != G_IO_STATUS_NORMAL) {
        g_main_loop_quit(portal.loop);
        return G_SOURCE_REMOVE;
    }
    portal.scheme = static_cast<guint32>(std::strtoul(line, nullptr, 10));
    g_free(line);
    g_dbus_connection_emit_signal(portal.connection, nullptr, object_path, interface_name, "SettingChanged",
                                  g_variant_new("(ssv)", "org.freedesktop.appearance", "color-scheme",
                                                g_variant_new_uint32(portal.scheme)),
                                  nullptr);
    g_dbus_connection_flush_sync(portal.connection, nullptr, nullptr);
    std::printf("set %u\n", portal.scheme);
    std::fflush(stdout);
    return G_SOURCE_CONTINUE;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: fake-settings-portal <scheme> [1]\n");
        return 2;
    }
    Portal portal;
    portal.scheme = static_cast<guint32>(std::strtoul(argv[1], nullptr, 10));
    if (argc == 3) {
        portal.version = static_cast<guint32>(std::strtoul(argv[2], nullptr, 10));
    }
    GError* error = nullptr;
    portal.connection = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (portal.connection == nullptr) {
        std::fprintf(stderr, "fake-settings-portal: %s\n", error->message);
        return 1;
    }
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(interface_xml, nullptr);
    const GDBusInterfaceVTable vtable{on_call, on_get, nullptr, {}};
    g_dbus_connection_register_object(portal.connection, object_path, node->interfaces[0], &vtable, &portal,
                                      nullptr, nullptr);
    GVariant* owned = g_dbus_connection_call_sync(
        portal.connection, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
        "RequestName", g_variant_new("(su)", "org.freedesktop.portal.Desktop", do_not_queue),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr, &error);
    guint32 reply = 0;
    if (owned != nullptr) {
        g_variant_get(owned, "(u)", &reply);
        g_variant_unref(owned);
    }
    if (reply != primary_owner) {
        std::fprintf(stderr, "fake-settings-portal: the portal's name is taken\n");
        return 1;
    }
    std::printf("ready\n");
    std::fflush(stdout);

    portal.loop = g_main_loop_new(nullptr, FALSE);
    GIOChannel* input = g_io_channel_unix_new(0);
    g_io_add_watch(input, static_cast<GIOCondition>(G_IO_IN | G_IO_HUP), on_input, &portal);
    g_main_loop_run(portal.loop);
    g_io_channel_unref(input);
    g_dbus_node_info_unref(node);
    g_object_unref(portal.connection);
    return 0;
}
