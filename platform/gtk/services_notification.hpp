#pragma once

// The notification service's page commands, shown as system notifications over the desktop's
// org.freedesktop.Notifications on the session bus.

#include <gio/gio.h>

#include <cstdint>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "platform/command_router.hpp"

namespace platform::core {
class Deliveries;
}  // namespace platform::core

namespace platform::gtk {

class AppImpl;

class PageNotifications {
  public:
    PageNotifications(AppImpl& app, core::Deliveries& deliveries)
        : app_(app), deliveries_(deliveries) {}
    ~PageNotifications();
    PageNotifications(const PageNotifications&) = delete;
    PageNotifications& operator=(const PageNotifications&) = delete;

    void handle(const std::shared_ptr<RoutedCommand>& call, std::string_view command);

  private:
    struct Shown;
    struct Listener {
        std::int64_t id;
        std::string frame;
        std::int64_t handler;
    };

    GDBusConnection* bus();
    void show(const std::shared_ptr<RoutedCommand>& call);
    void show_batch(const std::shared_ptr<RoutedCommand>& call);
    void notify(const std::string& title, const std::string& body,
                std::function<void(std::optional<std::uint32_t>, std::string)> done);
    void tell_listeners(nlohmann::json payload);
    static void on_signal(GDBusConnection*, const char* sender, const char* path,
                          const char* interface, const char* signal, GVariant* parameters,
                          gpointer self);

    AppImpl& app_;
    core::Deliveries& deliveries_;
    GDBusConnection* bus_ = nullptr;
    guint subscription_ = 0;
    // Shown and not closed yet, by the notification server's id.
    std::map<std::uint32_t, nlohmann::json> active_;
    std::map<std::string, nlohmann::json> channels_;
    nlohmann::json action_types_ = nlohmann::json::array();
    std::vector<Listener> listeners_;
    std::int64_t last_listener_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::gtk
