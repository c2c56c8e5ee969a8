/*
 * sniwatch: the desktop's side of the tray protocol, for the tray tests. Talks
 * to the session bus in DBUS_SESSION_BUS_ADDRESS. Prints JSON on stdout.
 *
 *   sniwatch watcher --log FILE [--ready-file FILE]
 *       Owns org.kde.StatusNotifierWatcher and accepts every item that
 *       registers: one JSON line per registration is appended to FILE
 *       ({"service": argument as given, "sender": unique name of the caller}).
 *       --ready-file is created once the name is ours. Runs until SIGTERM or
 *       SIGINT; exits 3 if the name belongs to someone else.
 *
 *   sniwatch props SERVICE
 *       Every property of the item's org.kde.StatusNotifierItem interface at
 *       /StatusNotifierItem, as one JSON object.
 *
 *   sniwatch call SERVICE Activate|SecondaryActivate|ContextMenu X Y
 *       Calls the method as a panel does when the icon is clicked.
 *
 *   sniwatch layout SERVICE MENU_PATH
 *       The whole menu (com.canonical.dbusmenu GetLayout from the root):
 *       {"revision": N, "root": ITEM} with ITEM = {"id": N, "props": {...},
 *       "children": [ITEM, ...]}.
 *
 *   sniwatch event SERVICE MENU_PATH ID [NAME]
 *       Sends Event(ID, NAME, 0, 0) to the menu; NAME defaults to "clicked",
 *       what a panel sends when the player picks the entry.
 *
 * GVariant values become JSON naturally: byte arrays become a hex string,
 * a{s*} dictionaries objects, other arrays and tuples lists.
 */
#include <gio/gio.h>
#include <glib-unix.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Plays two roles on the session bus: a long-running watcher that tray items register with, and
   one-shot commands that query or poke an item as a panel would. main picks the command and turns
   its result into the exit status. The one-shot commands go through call, which exits on any D-Bus
   error, so the code after it can rely on having a reply; props and layout then turn that reply
   into JSON with json_value. The watcher instead keeps its state in w, which its callbacks share
   while the main loop runs. */
#define ITEM_PATH "/StatusNotifierItem"
#define ITEM_INTERFACE "org.kde.StatusNotifierItem"
#define WATCHER_NAME "org.kde.StatusNotifierWatcher"
#define MENU_INTERFACE "com.canonical.dbusmenu"
/* Ten seconds: long enough for a slow item to answer, but an item that hangs still ends in an
   error instead of blocking the test for good. */
#define CALL_TIMEOUT_MS 10000

static void json_string(GString* out, const char* s) {
    g_string_append_c(out, '"');
    for (const unsigned char* p = (const unsigned char*)s; *p; p++) {
        if (*p == '"' || *p == '\\')
            g_string_append_printf(out, "\\%c", *p);
        else if (*p < 0x20)
            g_string_append_printf(out, "\\u%04x", *p);
        else
            g_string_append_c(out, (char)*p);
    }
    g_string_append_c(out, '"');
}

/* Appends one value and recurses into containers, so nesting in the GVariant becomes nesting in
   the JSON. It borrows v; children fetched on the way are new references and are released after
   use. */
static void json_value(GString* out, GVariant* v) {
    switch (g_variant_classify(v)) {
        case G_VARIANT_CLASS_BOOLEAN:
            g_string_append(out, g_variant_get_boolean(v) ? "true" : "false");
            return;
        case G_VARIANT_CLASS_BYTE:
            g_string_append_printf(out, "%u", g_variant_get_byte(v));
            return;
        case G_VARIANT_CLASS_INT16:
            g_string_append_printf(out, "%d", g_variant_get_int16(v));
            return;
        case G_VARIANT_CLASS_UINT16:
            g_string_append_printf(out, "%u", g_variant_get_uint16(v));
            return;
        case G_VARIANT_CLASS_INT32:
            g_string_append_printf(out, "%d", g_variant_get_int32(v));
            return;
        case G_VARIANT_CLASS_UINT32:
            g_string_append_printf(out, "%u", g_variant_get_uint32(v));
            return;
        case G_VARIANT_CLASS_INT64:
            g_string_append_printf(out, "%" G_GINT64_FORMAT, g_variant_get_int64(v));
            return;
        case G_VARIANT_CLASS_UINT64:
            g_string_append_printf(out, "%" G_GUINT64_FORMAT, g_variant_get_uint64(v));
            return;
        case G_VARIANT_CLASS_HANDLE:
            g_string_append_printf(out, "%d", g_variant_get_handle(v));
            return;
        case G_VARIANT_CLASS_DOUBLE:
            /* Seventeen significant digits are enough to read back the same double, at the price
               of longer text: 0.1 is printed as 0.10000000000000001. */
            g_string_append_printf(out, "%.17g", g_variant_get_double(v));
            return;
        case G_VARIANT_CLASS_STRING:
        case G_VARIANT_CLASS_OBJECT_PATH:
        case G_VARIANT_CLASS_SIGNATURE:
            json_string(out, g_variant_get_string(v, NULL));
            return;
        /* The variant wrapper leaves no mark in the output: a variant holding the number 5 prints
           as 5, which is why a{sv} properties read as plain JSON members. */
        case G_VARIANT_CLASS_VARIANT: {
            GVariant* inner = g_variant_get_variant(v);
            json_value(out, inner);
            g_variant_unref(inner);
            return;
        }
        case G_VARIANT_CLASS_MAYBE: {
            GVariant* inner = g_variant_get_maybe(v);
            if (inner) {
                json_value(out, inner);
                g_variant_unref(inner);
            } else {
                g_string_append(out, "null");
            }
            return;
        }
        case G_VARIANT_CLASS_ARRAY:
            /* Must come before the general array case, or icon pixels would become a long list of
               numbers. The bytes 0x0f 0xff give "0fff", two digits for each byte, and an empty
               array gives "". */
            if (g_variant_is_of_type(v, G_VARIANT_TYPE_BYTESTRING)) {
                gsize n = 0;
                const guint8* bytes = g_variant_get_fixed_array(v, &n, 1);
                g_string_append_c(out, '"');
                for (gsize i = 0; i < n; i++) g_string_append_printf(out, "%02x", bytes[i]);
                g_string_append_c(out, '"');
                return;
            }
            /* Only string keys qualify, since JSON object keys must be strings. A dictionary with
               other keys falls through to the list case and becomes a list of pairs: {1: "x"} as
               a{us} prints as [[1,"x"]]. */
            if (g_variant_type_is_dict_entry(g_variant_type_element(g_variant_get_type(v))) &&
                g_variant_type_equal(
                    g_variant_type_key(g_variant_type_element(g_variant_get_type(v))),
                    G_VARIANT_TYPE_STRING)) {
                g_string_append_c(out, '{');
                for (gsize i = 0; i < g_variant_n_children(v); i++) {
                    GVariant* entry = g_variant_get_child_value(v, i);
                    GVariant* key = g_variant_get_child_value(entry, 0);
                    GVariant* value = g_variant_get_child_value(entry, 1);
                    /* The comma goes before each entry but the first, so an empty dictionary comes
                       out as {} and no trailing comma can appear. */
                    if (i) g_string_append_c(out, ',');
                    json_string(out, g_variant_get_string(key, NULL));
                    g_string_append_c(out, ':');
                    json_value(out, value);
                    g_variant_unref(value);
                    g_variant_unref(key);
                    g_variant_unref(entry);
                }
                g_string_append_c(out, '}');
                return;
            }
            /* other arrays are lists */
            G_GNUC_FALLTHROUGH;
        /* Tuples and dictionary entries keep their order but lose their type: (3, "a") prints as
           [3,"a"], just like an array would. */
        case G_VARIANT_CLASS_TUPLE:
        case G_VARIANT_CLASS_DICT_ENTRY:
            g_string_append_c(out, '[');
            for (gsize i = 0; i < g_variant_n_children(v); i++) {
                GVariant* child = g_variant_get_child_value(v, i);
                if (i) g_string_append_c(out, ',');
                json_value(out, child);
                g_variant_unref(child);
            }
            g_string_append_c(out, ']');
            return;
    }
    /* Reached only for a class without a case above; writing null keeps the surrounding JSON
       well-formed. */
    g_string_append(out, "null");
}

/* Never returns NULL, as failure ends the process with status 1. GLib hands out one shared session
   connection, so repeated calls do not open new ones. */
static GDBusConnection* bus(void) {
    GError* error = NULL;
    GDBusConnection* c = g_bus_get_sync(G_BUS_TYPE_SESSION, NULL, &error);
    if (!c) {
        fprintf(stderr, "sniwatch: no session bus: %s\n", error->message);
        exit(1);
    }
    return c;
}

/* Calls and returns the reply, or exits 1 with the D-Bus error. */
static GVariant* call(const char* service, const char* path, const char* interface,
                      const char* method, GVariant* args, const char* reply_type) {
    GError* error = NULL;
    /* A floating args value is consumed by the call. A reply whose type differs from reply_type
       counts as an error, so callers can unpack it without checking. Without auto-start, a missing
       service fails instead of being launched by the bus. The caller owns the returned reply. */
    GVariant* reply =
        g_dbus_connection_call_sync(bus(), service, path, interface, method, args,
                                    reply_type ? G_VARIANT_TYPE(reply_type) : NULL,
                                    G_DBUS_CALL_FLAGS_NO_AUTO_START, CALL_TIMEOUT_MS, NULL, &error);
    if (!reply) {
        fprintf(stderr, "sniwatch: %s.%s on %s %s: %s\n", interface, method, service, path,
                error->message);
        exit(1);
    }
    return reply;
}

/* Adds the final newline and frees the buffer, so out must not be used afterwards. */
static void print_and_free(GString* out) {
    puts(out->str);
    g_string_free(out, TRUE);
}

/* ---------- the watcher ----------------------------------------------------- */

static const char watcher_xml[] =
    "<node><interface name='org.kde.StatusNotifierWatcher'>"
    "<method name='RegisterStatusNotifierItem'><arg name='service' type='s' "
    "direction='in'/></method>"
    "<method name='RegisterStatusNotifierHost'><arg name='service' type='s' "
    "direction='in'/></method>"
    "<property name='RegisteredStatusNotifierItems' type='as' access='read'/>"
    "<property name='IsStatusNotifierHostRegistered' type='b' access='read'/>"
    "<property name='ProtocolVersion' type='i' access='read'/>"
    "<signal name='StatusNotifierItemRegistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierItemUnregistered'><arg type='s'/></signal>"
    "<signal name='StatusNotifierHostRegistered'/>"
    "<signal name='StatusNotifierHostUnregistered'/>"
    "</interface></node>";

/* Shared by cmd_watcher and its callbacks, which are registered without user data. Being static it
   starts zeroed: the exit status is 0 unless name_lost changes it, and a host is reported as
   present unless the option says otherwise. */
static struct {
    const char* log;
    const char* ready;
    GMainLoop* loop;
    GPtrArray* items;
    int rc;
    gboolean no_host;
} w;

static void watcher_method(GDBusConnection* c, const char* sender, const char* path,
                           const char* interface, const char* method, GVariant* params,
                           GDBusMethodInvocation* invocation, gpointer data) {
    (void)path;
    (void)interface;
    (void)data;
    /* The log line is written and the file closed before the reply is sent, so an item that has
       its answer can count on the line having been handled. The service text is kept exactly as
       given, whether it is a bus name or an object path; the sender tells who really called. */
    if (strcmp(method, "RegisterStatusNotifierItem") == 0) {
        const char* service = NULL;
        g_variant_get(params, "(&s)", &service);
        GString* line = g_string_new("{\"service\":");
        json_string(line, service);
        g_string_append(line, ",\"sender\":");
        json_string(line, sender);
        g_string_append(line, "}\n");
        FILE* f = fopen(w.log, "a");
        if (f) {
            fputs(line->str, f);
            fclose(f);
        }
        g_string_free(line, TRUE);
        /* Copied because service points into params, which does not outlive the call for long; the
           array frees its copies itself. Registering the same service twice lists it twice. */
        g_ptr_array_add(w.items, g_strdup(service));
        g_dbus_method_invocation_return_value(invocation, NULL);
        /* Announced after the item is in the list, so a listener that reads
           RegisteredStatusNotifierItems in response will find it there. */
        g_dbus_connection_emit_signal(c, NULL, "/StatusNotifierWatcher", WATCHER_NAME,
                                      "StatusNotifierItemRegistered", g_variant_new("(s)", service),
                                      NULL);
        return;
    }
    /* What remains is RegisterStatusNotifierHost, which is acknowledged without being recorded;
       whether a host is present depends on w.no_host alone. */
    g_dbus_method_invocation_return_value(invocation, NULL);
}

static GVariant* watcher_property(GDBusConnection* c, const char* sender, const char* path,
                                  const char* interface, const char* name, GError** error,
                                  gpointer data) {
    (void)c;
    (void)sender;
    (void)path;
    (void)interface;
    (void)error;
    (void)data;
    /* The value is built afresh on each read, so it reflects the registrations up to now. With
       none it is an empty array of strings, because the builder is given the type up front. */
    if (strcmp(name, "RegisteredStatusNotifierItems") == 0) {
        GVariantBuilder b;
        g_variant_builder_init(&b, G_VARIANT_TYPE("as"));
        for (guint i = 0; i < w.items->len; i++)
            g_variant_builder_add(&b, "s", (const char*)g_ptr_array_index(w.items, i));
        return g_variant_builder_end(&b);
    }
    if (strcmp(name, "IsStatusNotifierHostRegistered") == 0) return g_variant_new_boolean(!w.no_host);
    /* Only ProtocolVersion is left, as GDBus rejects properties that the XML does not declare. */
    return g_variant_new_int32(0);
}

static void name_acquired(GDBusConnection* c, const char* name, gpointer data) {
    (void)c;
    (void)name;
    (void)data;
    if (w.ready) {
        /* Opening for writing is enough to create the file; its existence is the message and it
           stays empty. */
        FILE* f = fopen(w.ready, "w");
        if (f) fclose(f);
    }
}

static void name_lost(GDBusConnection* c, const char* name, gpointer data) {
    (void)c;
    (void)data;
    fprintf(stderr, "sniwatch: %s belongs to someone else\n", name);
    /* The status is set before the loop is told to quit, because cmd_watcher returns it as soon as
       the loop ends. This also runs if the name is lost later on. */
    w.rc = 3;
    g_main_loop_quit(w.loop);
}

/* Called by the main loop rather than in signal context, so it may use GLib. It leaves w.rc alone,
   so a requested stop normally exits with 0. */
static gboolean on_signal(gpointer data) {
    (void)data;
    g_main_loop_quit(w.loop);
    return G_SOURCE_REMOVE;
}

static int cmd_watcher(int argc, char** argv) {
    /* Options are read as name and value pairs, hence the step of two. An unknown name returns 2,
       which makes main print the usage hint. */
    for (int i = 0; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--log"))
            w.log = argv[i + 1];
        else if (!strcmp(argv[i], "--ready-file"))
            w.ready = argv[i + 1];
        else if (!strcmp(argv[i], "--host"))
            w.no_host = strcmp(argv[i + 1], "no") == 0;
        else
            return 2;
    }
    if (!w.log) return 2;
    w.loop = g_main_loop_new(NULL, FALSE);
    /* Must exist before the object is registered, since both the method and the property callback
       use it. */
    w.items = g_ptr_array_new_with_free_func(g_free);
    GDBusConnection* c = bus();
    GDBusNodeInfo* node = g_dbus_node_info_new_for_xml(watcher_xml, NULL);
    static const GDBusInterfaceVTable vtable = {watcher_method, watcher_property, NULL, {0}};
    GError* error = NULL;
    /* The object is exported before the name is requested, so nobody who sees the name appear can
       call a path that is not there yet. */
    if (!g_dbus_connection_register_object(c, "/StatusNotifierWatcher", node->interfaces[0],
                                           &vtable, NULL, NULL, &error)) {
        fprintf(stderr, "sniwatch: %s\n", error->message);
        return 1;
    }
    g_unix_signal_add(SIGTERM, on_signal, NULL);
    g_unix_signal_add(SIGINT, on_signal, NULL);
    /* Without queueing, a name that is already taken leads straight to name_lost instead of a wait
       for its owner to leave. The outcome is delivered by the loop started below, so quitting from
       there takes effect. */
    g_bus_own_name_on_connection(c, WATCHER_NAME, G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                 name_acquired, name_lost, NULL, NULL);
    g_main_loop_run(w.loop);
    return w.rc;
}

/* ---------- the panel's calls ------------------------------------------------ */

static int cmd_props(int argc, char** argv) {
    if (argc != 1) return 2;
    GVariant* reply = call(argv[0], ITEM_PATH, "org.freedesktop.DBus.Properties", "GetAll",
                           g_variant_new("(s)", ITEM_INTERFACE), "(a{sv})");
    /* The reply is a tuple with the dictionary as its single member; taking that member out prints
       an object instead of a one-element list around it. */
    GVariant* all = g_variant_get_child_value(reply, 0);
    GString* out = g_string_new(NULL);
    json_value(out, all);
    print_and_free(out);
    g_variant_unref(all);
    g_variant_unref(reply);
    return 0;
}

static int cmd_call(int argc, char** argv) {
    if (argc != 4) return 2;
    const char* method = argv[1];
    /* Each strcmp is nonzero on a mismatch, so the test holds only when the name is none of the
       three. A mistyped method is thus a usage error and never reaches the bus. */
    if (strcmp(method, "Activate") && strcmp(method, "SecondaryActivate") &&
        strcmp(method, "ContextMenu"))
        return 2;
    /* Waits for the empty reply, so success means the item has answered the click, not merely that
       the message was sent. */
    GVariant* reply = call(argv[0], ITEM_PATH, ITEM_INTERFACE, method,
                           g_variant_new("(ii)", atoi(argv[2]), atoi(argv[3])), "()");
    g_variant_unref(reply);
    return 0;
}

/* (ia{sv}av) -> {"id":, "props":, "children": [...]} */
static void json_layout_item(GString* out, GVariant* item) {
    gint32 id = 0;
    GVariant* props = NULL;
    GVariant* children = NULL;
    /* The @ forms give new references to the two containers, released at the end. The format must
       match the item's type exactly, which the reply type in cmd_layout ensures for the root. */
    g_variant_get(item, "(i@a{sv}@av)", &id, &props, &children);
    g_string_append_printf(out, "{\"id\":%d,\"props\":", id);
    json_value(out, props);
    g_string_append(out, ",\"children\":[");
    for (gsize i = 0; i < g_variant_n_children(children); i++) {
        /* Children travel as variants, so each is unboxed before the recursion. An entry without
           children ends it and prints "children":[], so readers always find the key. */
        GVariant* boxed = g_variant_get_child_value(children, i);
        GVariant* child = g_variant_get_variant(boxed);
        if (i) g_string_append_c(out, ',');
        json_layout_item(out, child);
        g_variant_unref(child);
        g_variant_unref(boxed);
    }
    g_string_append(out, "]}");
    g_variant_unref(props);
    g_variant_unref(children);
}

static int cmd_layout(int argc, char** argv) {
    if (argc != 2) return 2;
    /* Starts at parent 0, the root, with depth -1 for all levels and an empty list of property
       names, which asks for all properties. */
    GVariant* reply =
        call(argv[0], argv[1], MENU_INTERFACE, "GetLayout",
             g_variant_new("(ii@as)", 0, -1, g_variant_new_strv(NULL, 0)), "(u(ia{sv}av))");
    guint32 revision = 0;
    GVariant* root = NULL;
    g_variant_get(reply, "(u@(ia{sv}av))", &revision, &root);
    GString* out = g_string_new(NULL);
    g_string_append_printf(out, "{\"revision\":%u,\"root\":", revision);
    json_layout_item(out, root);
    g_string_append_c(out, '}');
    print_and_free(out);
    g_variant_unref(root);
    g_variant_unref(reply);
    return 0;
}

static int cmd_event(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 2;
    /* The zeros fill the event's data and timestamp. The data must be a variant even when unused,
       so a plain integer is boxed. Since the reply is awaited, the menu has answered the event by
       the time the command exits. */
    GVariant* reply = call(argv[0], argv[1], MENU_INTERFACE, "Event",
                           g_variant_new("(isvu)", atoi(argv[2]), argc == 4 ? argv[3] : "clicked",
                                         g_variant_new_int32(0), 0u),
                           "()");
    g_variant_unref(reply);
    return 0;
}

int main(int argc, char** argv) {
    /* Starting from 2 covers both a missing and an unknown command. Each command receives only the
       arguments after its own name, so argv[0] there is the first real argument, such as the
       service. */
    int rc = 2;
    if (argc >= 2) {
        const char* cmd = argv[1];
        if (!strcmp(cmd, "watcher"))
            rc = cmd_watcher(argc - 2, argv + 2);
        else if (!strcmp(cmd, "props"))
            rc = cmd_props(argc - 2, argv + 2);
        else if (!strcmp(cmd, "call"))
            rc = cmd_call(argc - 2, argv + 2);
        else if (!strcmp(cmd, "layout"))
            rc = cmd_layout(argc - 2, argv + 2);
        else if (!strcmp(cmd, "event"))
            rc = cmd_event(argc - 2, argv + 2);
    }
    if (rc == 2) fprintf(stderr, "sniwatch: bad usage; see the comment at the top of sniwatch.c\n");
    return rc;
}
