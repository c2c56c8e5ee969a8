/* The desktop's notification server, for the tests: owns org.freedesktop.Notifications on the
 * session bus, answers Notify with increasing ids, closes on CloseNotification (with the
 * NotificationClosed signal), and appends each call to LOG as one JSON line:
 *   {"call":"Notify","id":1,"app":"...","summary":"...","body":"..."}
 *   {"call":"CloseNotification","id":1}
 * READY_FILE is created once the name is owned.
 *
 *   notify_server LOG READY_FILE
 */
#include <gio/gio.h>
#include <stdio.h>
#include <stdlib.h>

/* Answers the desktop notification interface from a GLib main loop and leaves a trace that a test
   can read. main stores the two paths and asks for the bus name; GLib then calls on_bus to export
   the object and on_name to announce readiness, or on_lost to end the process. Method calls arrive
   in on_call, which logs Notify and CloseNotification through json_string and record before it
   replies. The paths and the last id are shared by these callbacks, so the paths must be set
   before the loop runs. */
static const char* log_path;
static const char* ready_path;
static guint32 last_id;

/* GDBus checks incoming calls against this XML before on_call sees them, so the argument types
   here must agree with the format strings used there. */
static const char introspection[] =
    "<node><interface name='org.freedesktop.Notifications'>"
    "<method name='Notify'><arg type='s' direction='in'/><arg type='u' direction='in'/>"
    "<arg type='s' direction='in'/><arg type='s' direction='in'/><arg type='s' direction='in'/>"
    "<arg type='as' direction='in'/><arg type='a{sv}' direction='in'/>"
    "<arg type='i' direction='in'/><arg type='u' direction='out'/></method>"
    "<method name='CloseNotification'><arg type='u' direction='in'/></method>"
    "<method name='GetCapabilities'><arg type='as' direction='out'/></method>"
    "<method name='GetServerInformation'><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/><arg type='s' direction='out'/>"
    "<arg type='s' direction='out'/></method>"
    "<signal name='NotificationClosed'><arg type='u'/><arg type='u'/></signal>"
    "<signal name='ActionInvoked'><arg type='u'/><arg type='s'/></signal>"
    "</interface></node>";

/* text as a JSON string: the bus hands us UTF-8, so only quotes, backslashes and control
 * characters need escapes */
static void json_string(GString* out, const char* text) {
    g_string_append_c(out, '"');
    for (const unsigned char* c = (const unsigned char*)text; *c; c++) {
        if (*c == '"' || *c == '\\')
            g_string_append_printf(out, "\\%c", *c);
        else if (*c < 0x20)
            g_string_append_printf(out, "\\u%04x", *c);
        else
            g_string_append_c(out, (char)*c);
    }
    g_string_append_c(out, '"');
}

/* Takes ownership of line and frees it even when the log cannot be opened. Closing the file after
   each line flushes it, so a reader need not wait for this process to end. */
static void record(GString* line) {
    FILE* f = fopen(log_path, "a");
    if (f) {
        fprintf(f, "%s\n", line->str);
        fclose(f);
    }
    g_string_free(line, TRUE);
}

static void on_call(GDBusConnection* connection, const char* sender, const char* path,
                    const char* interface, const char* method, GVariant* params,
                    GDBusMethodInvocation* invocation, gpointer data) {
    (void)sender;
    (void)data;
    if (g_strcmp0(method, "Notify") == 0) {
        const char *app, *icon, *summary, *body;
        guint32 replaces;
        /* The & strings point into params and must not be freed; the NULLs skip the actions, the
           hints and the timeout. */
        g_variant_get(params, "(&su&s&s&s@as@a{sv}i)", &app, &replaces, &icon, &summary, &body,
                      NULL, NULL, NULL);
        GString* line = g_string_new(NULL);
        /* Incremented before use, so the first notification gets 1 and 0 is never the first id.
           The replaces value has no effect: a call that names id 1 still gets a new id. */
        g_string_append_printf(line, "{\"call\":\"Notify\",\"id\":%u,\"app\":", ++last_id);
        json_string(line, app);
        g_string_append(line, ",\"summary\":");
        json_string(line, summary);
        g_string_append(line, ",\"body\":");
        json_string(line, body);
        g_string_append_c(line, '}');
        record(line);
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(u)", last_id));
    } else if (g_strcmp0(method, "CloseNotification") == 0) {
        guint32 id;
        g_variant_get(params, "(u)", &id);
        GString* line = g_string_new(NULL);
        g_string_append_printf(line, "{\"call\":\"CloseNotification\",\"id\":%u}", id);
        record(line);
        g_dbus_method_invocation_return_value(invocation, NULL);
        /* Sent after the reply, to every listener, from the same object path and interface that
           were called. The id is echoed without checking that it was ever issued. */
        g_dbus_connection_emit_signal(connection, NULL, path, interface, "NotificationClosed",
                                      g_variant_new("(uu)", id, 3u), NULL);
    } else if (g_strcmp0(method, "GetCapabilities") == 0) {
        const char* caps[] = {"body", NULL};
        g_dbus_method_invocation_return_value(invocation, g_variant_new("(^as)", caps));
    } else {
        /* Only GetServerInformation can get here, since GDBus itself refuses methods that the XML
           does not declare. */
        g_dbus_method_invocation_return_value(
            invocation, g_variant_new("(ssss)", "tests", "tests", "1", "1.2"));
    }
}

static const GDBusInterfaceVTable vtable = {on_call, NULL, NULL, {0}};

static void on_bus(GDBusConnection* connection, const char* name, gpointer data) {
    (void)name;
    (void)data;
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(introspection, NULL);
    /* Done once the bus is connected but before the name is requested, so a client that sees the
       name also finds the object. The registration keeps its own reference to the interface, which
       lets the node be released below. */
    g_dbus_connection_register_object(connection, "/org/freedesktop/Notifications",
                                      node->interfaces[0], &vtable, NULL, NULL, NULL);
    g_dbus_node_info_unref(node);
}

static void on_name(GDBusConnection* connection, const char* name, gpointer data) {
    (void)connection;
    (void)name;
    (void)data;
    g_file_set_contents(ready_path, "", 0, NULL);
}

static void on_lost(GDBusConnection* connection, const char* name, gpointer data) {
    (void)connection;
    (void)data;
    fprintf(stderr, "notify_server: could not own %s\n", name);
    /* Exiting here means a test run never goes on against some other notification server that
       already holds the name. */
    exit(3);
}

int main(int argc, char** argv) {
    if (argc != 3) {
        fprintf(stderr, "usage: notify_server LOG READY_FILE\n");
        return 2;
    }
    log_path = argv[1];
    ready_path = argv[2];
    g_bus_own_name(G_BUS_TYPE_SESSION, "org.freedesktop.Notifications", G_BUS_NAME_OWNER_FLAGS_NONE,
                   on_bus, on_name, on_lost, NULL, NULL);
    g_main_loop_run(g_main_loop_new(NULL, FALSE));
    return 0;
}
