#pragma once

// The notification service's page commands, shown as balloons of a notification-area icon of
// the service's own: the icon comes with the first notification and stays until the program
// ends (or Explorer restarts, when the next notification brings it back).

#include <cstdint>
#include <string>
#include <string_view>

#include "icon.hpp"
#include "platform/core/services.hpp"
#include "win.hpp"

namespace platform::win32 {

class AppImpl;

class PageNotifications {
  public:
    // The icon belongs to `window`.
    PageNotifications(AppImpl& app, HWND window) : app_(app), window_(window) {}
    ~PageNotifications();
    PageNotifications(const PageNotifications&) = delete;
    PageNotifications& operator=(const PageNotifications&) = delete;

    void handle(const core::Call& call, std::string_view command);

  private:
    bool show(const std::string& title, const std::string& body);

    AppImpl& app_;
    HWND window_;
    UniqueIcon icon_;
    bool icon_added_ = false;
    std::uint32_t last_id_ = 0;
};

}  // namespace platform::win32
