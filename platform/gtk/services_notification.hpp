/*
 * Shows a page's notifications through the session bus and passes the server's signals back to the
 * notification service. The service calls show and close on this object as its display; on_signal
 * reports closings and chosen actions to the service. Both directions share one connection, opened
 * at the first need.
 */
#pragma once

// The notification service's page commands, shown as system notifications over the desktop's
// org.freedesktop.Notifications on the session bus.

#include <gio/gio.h>

#include <cstdint>
#include <memory>
#include <string>

#include "gobject.hpp"
#include "platform/core/notifications.hpp"

namespace platform::gtk {

class AppImpl;

class PageNotifications final : public core::NotificationDisplay {
  public:
    PageNotifications(AppImpl& app, core::Deliveries& deliveries)
        : app_(app), service_(*this, deliveries) {}
    ~PageNotifications();
    PageNotifications(const PageNotifications&) = delete;
    PageNotifications& operator=(const PageNotifications&) = delete;

    core::NotificationService& service() { return service_; }

    void show(const std::string& title, const std::string& body, Shown done) override;
    void close(std::uint32_t id) override;

  private:
    GDBusConnection* bus();
    static void on_signal(GDBusConnection*, const char* sender, const char* path,
                          const char* interface, const char* signal, GVariant* parameters,
                          gpointer self);

    AppImpl& app_;
    core::NotificationService service_;
    GRef<GDBusConnection> bus_;
    guint subscription_ = 0;
    // Pending replies watch this through weak pointers to learn whether the object still exists.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace platform::gtk
