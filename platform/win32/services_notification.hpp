#pragma once

// The notification service's page commands, shown as balloons of the program's own icon in the
// notification area, so that the player sees one icon, not two. Without one (the tray icon
// could not be added), an icon of the service's own comes with the first notification and stays
// until the program ends (or Explorer restarts, when the next notification brings it back). An
// icon shows one balloon at a time: a new notification closes the one before.

#include <cstdint>
#include <string>
#include <string_view>

#include "icon.hpp"
#include "platform/core/notifications.hpp"
#include "win.hpp"

namespace platform::win32 {

class AppImpl;

class PageNotifications final : public core::NotificationDisplay {
  public:
    // The icon belongs to `window`, which hears of its balloon as `notification_message`.
    PageNotifications(AppImpl& app, HWND window, core::Deliveries& deliveries)
        : app_(app), window_(window), service_(*this, deliveries) {}
    ~PageNotifications();
    PageNotifications(const PageNotifications&) = delete;
    PageNotifications& operator=(const PageNotifications&) = delete;

    core::NotificationService& service() { return service_; }
    // The callback message of the icon that shows the balloon: the balloon clicked, timed out
    // or hidden.
    void on_icon_event(LPARAM event);

    void show(const std::string& title, const std::string& body, Shown done) override;
    void close(std::uint32_t id) override;

  private:
    bool show_balloon(const std::string& title, const std::string& body);

    AppImpl& app_;
    HWND window_;
    core::NotificationService service_;
    UniqueIcon icon_;
    bool icon_added_ = false;
    // The icon whose balloon is up.
    UINT balloon_icon_ = 0;
    std::uint32_t last_id_ = 0;
    // The notification whose balloon is up, or 0.
    std::uint32_t showing_ = 0;
};

}  // namespace platform::win32
