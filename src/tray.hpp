#pragma once

#include "platform/app.hpp"

namespace tray {

inline constexpr std::string_view icon_id = "tray";

// Builds the five-entry menu and the tray icon. Fails with the error of the first entry or of
// the menu that could not be created; an icon that cannot be registered is left out.
platform::Result<void> create_tray(platform::App& app);

// Carries out the chosen menu entry.
void on_tray_menu_event(platform::App& app, const platform::MenuEvent& event);

// A left click (button released) brings the game window back and in front.
void on_tray_icon_event(platform::TrayIcon& icon, const platform::TrayIconEvent& event);

// The game's web site: the login page's address without "client/login.php".
std::string official_website(std::string_view login_url);

}  // namespace tray
