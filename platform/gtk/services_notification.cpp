// Notifications shown and closed by the desktop's notification server, which tells of their
// closing and of their actions by signals.
#include "services_notification.hpp"

#include <functional>
#include <optional>
#include <utility>

#include "services.hpp"

namespace platform::gtk {

namespace {

constexpr const char* server_name = "org.freedesktop.Notifications";
constexpr const char* server_path = "/org/freedesktop/Notifications";
constexpr const char* server_interface = "org.freedesktop.Notifications";

}  // namespace

// The subscription holds a bare pointer to this object, so it must end here or a later signal
// would reach a destroyed object. It is nonzero only after bus_ was set, so bus_ needs no check of
// its own.
PageNotifications::~PageNotifications() {
    *alive_ = false;
    if (subscription_ != 0) {
        g_dbus_connection_signal_unsubscribe(bus_.get(), subscription_);
    }
}

// Connects on first use, blocking the caller meanwhile. A failure is not remembered: bus_ stays
// null and the next call tries again. The signals are subscribed to along with the connection, so
// before the first notification is sent.
GDBusConnection* PageNotifications::bus() {
    if (!bus_) {
        bus_ = GRef<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr));
        if (bus_) {
            subscription_ = g_dbus_connection_signal_subscribe(
                bus_.get(), nullptr, server_interface, nullptr, server_path, nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
        }
    }
    return bus_.get();
}

// Without a bus, done runs before this returns; otherwise it runs later, when the server's reply
// or an error arrives.
void PageNotifications::show(const std::string& title, const std::string& body, Shown done) {
    GDBusConnection* connection = bus();
    if (connection == nullptr) {
        done(std::nullopt, "no session bus to show notifications on");
        return;
    }
    struct Pending {
        Shown done;
        // The reply can come after this object has gone; the expired pointer shows that without
        // touching the object.
        std::weak_ptr<bool> alive;
    };
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    const std::string& app_name = app_.context().config.product_name;
    // The body is markup to the notification server (links, images, local files): the page's
    // text is escaped to show as written. The summary is plain text to it.
    const GCharsPtr escaped(g_markup_escape_text(body.c_str(), static_cast<gssize>(body.size())));
    // The 0 asks for a new notification instead of replacing one, the null stands for an empty
    // list of actions, and -1 leaves the display time to the server. The call uses up the hints
    // builder, so it needs no clearing.
    GVariant* arguments = g_variant_new("(susssasa{sv}i)", app_name.c_str(), 0u, "",
                                        title.c_str(), escaped.get(), nullptr, &hints, -1);
    g_dbus_connection_call(
        connection, server_name, server_path, server_interface, "Notify", arguments,
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            // Takes ownership first, so that each early return below frees the request.
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            GErrorPtr error;
            const GVariantPtr reply(
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, out(error)));
            if (pending->alive.expired()) {
                return;  // the application is closing; the call goes unanswered with it
            }
            if (!reply) {
                pending->done(std::nullopt, std::string("the notification was not shown: ") +
                                                (error ? error->message : "no answer"));
                return;
            }
            guint32 id = 0;
            g_variant_get(reply.get(), "(u)", &id);
            // The server's id links the later signals to this notification: a reply of 7 gives
            // done(7), and a NotificationClosed carrying 7 gives closed(7).
            pending->done(id, {});
        },
        new Pending{std::move(done), alive_});
}

// Sends the request and ignores its outcome; the closing itself is heard of through on_signal.
void PageNotifications::close(std::uint32_t id) {
    if (GDBusConnection* connection = bus()) {
        g_dbus_connection_call(connection, server_name, server_path, server_interface,
                               "CloseNotification", g_variant_new("(u)", id), nullptr,
                               G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
    }
}

void PageNotifications::on_signal(GDBusConnection*, const char*, const char*, const char*,
                                  const char* signal, GVariant* parameters, gpointer self) {
    auto& notifications = *static_cast<PageNotifications*>(self);
    const std::string_view name = signal;
    // The type is checked before unpacking because g_variant_get requires a matching format.
    if (name == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        guint32 id = 0;
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        notifications.service_.closed(id);
    } else if (name == "ActionInvoked" &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        guint32 id = 0;
        const char* action = nullptr;
        // The & borrows the text from parameters, so action is valid only during this handler.
        g_variant_get(parameters, "(u&s)", &id, &action);
        notifications.service_.action_invoked(id, action);
    }
}

}  // namespace platform::gtk
