// The notification service's page commands. Notifications show at once (none is scheduled), so
// nothing is ever pending; permission is the desktop's to give, and it has no question to ask.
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
constexpr std::size_t max_batch = 64;

}  // namespace

PageNotifications::~PageNotifications() {
    *alive_ = false;
    if (bus_ != nullptr) {
        if (subscription_ != 0) {
            g_dbus_connection_signal_unsubscribe(bus_, subscription_);
        }
        g_object_unref(bus_);
    }
}

GDBusConnection* PageNotifications::bus() {
    if (bus_ == nullptr) {
        bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (bus_ != nullptr) {
            subscription_ = g_dbus_connection_signal_subscribe(
                bus_, nullptr, server_interface, nullptr, server_path, nullptr,
                G_DBUS_SIGNAL_FLAGS_NONE, on_signal, this, nullptr);
        }
    }
    return bus_;
}

void PageNotifications::notify(
    const std::string& title, const std::string& body,
    std::function<void(std::optional<std::uint32_t>, std::string)> done) {
    GDBusConnection* connection = bus();
    if (connection == nullptr) {
        done(std::nullopt, "no session bus to show notifications on");
        return;
    }
    struct Pending {
        std::function<void(std::optional<std::uint32_t>, std::string)> done;
        std::weak_ptr<bool> alive;
    };
    GVariantBuilder hints;
    g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
    const std::string& app_name = app_.context().config.product_name;
    g_dbus_connection_call(
        connection, server_name, server_path, server_interface, "Notify",
        g_variant_new("(susssasa{sv}i)", app_name.c_str(), 0u, "", title.c_str(), body.c_str(),
                      nullptr, &hints, -1),
        G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
            std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
            GError* error = nullptr;
            GVariant* reply =
                g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &error);
            if (pending->alive.expired()) {
                g_clear_error(&error);
                if (reply != nullptr) {
                    g_variant_unref(reply);
                }
                return;  // the application is closing; the call goes unanswered with it
            }
            if (reply == nullptr) {
                std::string message = std::string("the notification was not shown: ") +
                                      (error != nullptr ? error->message : "no answer");
                g_clear_error(&error);
                pending->done(std::nullopt, std::move(message));
                return;
            }
            guint32 id = 0;
            g_variant_get(reply, "(u)", &id);
            g_variant_unref(reply);
            pending->done(id, {});
        },
        new Pending{std::move(done), alive_});
}

void PageNotifications::show(const std::shared_ptr<RoutedCommand>& call) {
    const Args args(call);
    const auto title = args.text("title");
    const auto body = title ? args.text_or("body", "") : std::nullopt;
    if (!body) {
        return;
    }
    notify(*title, *body, [this, call, title = *title, body = *body](auto id, std::string error) {
        if (!id) {
            call->reject(std::move(error));
            return;
        }
        active_[*id] = {{"id", *id}, {"title", title}, {"body", body}};
        call->resolve(*id);
    });
}

void PageNotifications::show_batch(const std::shared_ptr<RoutedCommand>& call) {
    const Args args(call);
    const nlohmann::json list = args.value("notifications");
    if (!list.is_array() || list.size() > max_batch) {
        args.invalid("notifications", "expected a list of at most 64 {title, body}");
        return;
    }
    for (const auto& item : list) {
        if (!item.is_object() || !item.contains("title") || !item["title"].is_string() ||
            (item.contains("body") && !item["body"].is_string())) {
            args.invalid("notifications", "each notification needs a string title");
            return;
        }
    }
    struct Batch {
        nlohmann::json ids = nlohmann::json::array();
        std::size_t left;
        std::string error;
    };
    auto batch = std::make_shared<Batch>(Batch{nlohmann::json::array(), list.size(), {}});
    if (list.empty()) {
        call->resolve(nlohmann::json::array());
        return;
    }
    for (const auto& item : list) {
        const std::string title = item["title"].get<std::string>();
        const std::string body = item.value("body", "");
        notify(title, body, [this, call, batch, title, body](auto id, std::string error) {
            if (id) {
                active_[*id] = {{"id", *id}, {"title", title}, {"body", body}};
                batch->ids.push_back(*id);
            } else if (batch->error.empty()) {
                batch->error = std::move(error);
            }
            if (--batch->left == 0) {
                if (batch->error.empty()) {
                    call->resolve(batch->ids);
                } else {
                    call->reject(batch->error);
                }
            }
        });
    }
}

void PageNotifications::tell_listeners(nlohmann::json payload) {
    for (const Listener& listener : listeners_) {
        deliveries_.push(listener.frame, listener.handler, payload);
    }
}

void PageNotifications::on_signal(GDBusConnection*, const char*, const char*, const char*,
                                  const char* signal, GVariant* parameters, gpointer self) {
    auto& notifications = *static_cast<PageNotifications*>(self);
    const std::string_view name = signal;
    if (name == "NotificationClosed" && g_variant_is_of_type(parameters, G_VARIANT_TYPE("(uu)"))) {
        guint32 id = 0;
        guint32 reason = 0;
        g_variant_get(parameters, "(uu)", &id, &reason);
        if (notifications.active_.erase(id) > 0) {
            notifications.tell_listeners({{"type", "closed"}, {"id", id}});
        }
    } else if (name == "ActionInvoked" &&
               g_variant_is_of_type(parameters, G_VARIANT_TYPE("(us)"))) {
        guint32 id = 0;
        const char* action = nullptr;
        g_variant_get(parameters, "(u&s)", &id, &action);
        if (notifications.active_.contains(id)) {
            notifications.tell_listeners({{"type", "action"}, {"id", id}, {"action", action}});
        }
    }
}

void PageNotifications::handle(const std::shared_ptr<RoutedCommand>& call,
                               std::string_view command) {
    const Args args(call);
    if (command == "show" || command == "post") {
        show(call);
    } else if (command == "post_batch") {
        show_batch(call);
    } else if (command == "cancel") {
        if (args.value("ids").is_array() || !args.present("ids")) {
            call->resolve(nullptr);  // nothing is ever scheduled
        } else {
            args.invalid("ids", "expected a list of ids");
        }
    } else if (command == "pending") {
        call->resolve(nlohmann::json::array());
    } else if (command == "active") {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [id, shown] : active_) {
            list.push_back(shown);
        }
        call->resolve(std::move(list));
    } else if (command == "remove_active") {
        const nlohmann::json ids = args.value("ids");
        if (!ids.is_array()) {
            args.invalid("ids", "expected a list of ids");
            return;
        }
        for (const auto& id : ids) {
            if (!id.is_number_unsigned() || id.get<std::uint64_t>() > UINT32_MAX ||
                !active_.contains(id.get<std::uint32_t>())) {
                continue;
            }
            if (GDBusConnection* connection = bus()) {
                g_dbus_connection_call(connection, server_name, server_path, server_interface,
                                       "CloseNotification",
                                       g_variant_new("(u)", id.get<std::uint32_t>()), nullptr,
                                       G_DBUS_CALL_FLAGS_NONE, -1, nullptr, nullptr, nullptr);
            }
            active_.erase(id.get<std::uint32_t>());
        }
        call->resolve(nullptr);
    } else if (command == "is_permission_granted") {
        call->resolve(true);
    } else if (command == "check_permissions" || command == "permission_state" ||
               command == "request_permission") {
        call->resolve("granted");
    } else if (command == "register_action_types") {
        const nlohmann::json types = args.value("types");
        if (!types.is_array()) {
            args.invalid("types", "expected a list of action types");
            return;
        }
        action_types_ = types;
        call->resolve(nullptr);
    } else if (command == "add_listener") {
        const auto handler = args.integer("handler");
        const auto frame = handler ? args.text("frame") : std::nullopt;
        if (!frame) {
            return;
        }
        if (!deliveries_.claim(*frame, call->caller())) {
            args.invalid("frame", "not a document of this page");
            return;
        }
        listeners_.push_back({++last_listener_, *frame, *handler});
        call->resolve(last_listener_);
    } else if (command == "create_channel") {
        const auto id = args.text("id");
        const auto name = id ? args.text("name") : std::nullopt;
        if (!name) {
            return;
        }
        channels_[*id] = {{"id", *id}, {"name", *name}};
        call->resolve(nullptr);
    } else if (command == "delete_channel") {
        if (const auto id = args.text("id")) {
            channels_.erase(*id);
            call->resolve(nullptr);
        }
    } else if (command == "channels") {
        nlohmann::json list = nlohmann::json::array();
        for (const auto& [id, channel] : channels_) {
            list.push_back(channel);
        }
        call->resolve(std::move(list));
    } else {
        not_available(call);
    }
}

void GtkServices::notifications(const Call& call, std::string_view command) {
    notifications_->handle(call, command);
}

}  // namespace platform::gtk
