#pragma once

// What the services' files share: each service's rows of the command table, written beside its
// handlers (services_<service>.cpp, notifications.cpp, page_hotkeys.cpp), and the menus' and tray
// icons' ways of following each other.

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/core/command_table.hpp"
#include "platform/core/services.hpp"

namespace platform::core {

// What a menu or tray command answers when the image it names is not one the page holds.
inline constexpr std::string_view unknown_image = "no image with id N";

std::span<const CommandSpec> app_commands();
std::span<const CommandSpec> event_commands();
std::span<const CommandSpec> image_commands();
std::span<const CommandSpec> menu_commands();
std::span<const CommandSpec> notification_commands();
std::span<const CommandSpec> path_commands();
std::span<const CommandSpec> resource_commands();
std::span<const CommandSpec> tray_commands();
std::span<const CommandSpec> window_commands();
std::span<const CommandSpec> dialog_commands();
std::span<const CommandSpec> hotkey_commands();
std::span<const CommandSpec> placement_commands();
std::span<const CommandSpec> shell_commands();

// Shows on each window the menu bar installed for it now, after menus or their entries changed or
// went; a window whose menu has gone loses its menu bar. Tray icons' menus follow too.
void refresh_menu_bars(ServiceState& state);
// Shows each tray icon's menu as it is now; an icon whose menu has gone loses it.
void refresh_tray_menus(ServiceState& state);
// How a shown menu reports the player's choice: a check entry's mark flips, then the page that
// made the menu `root` hears of it.
MenuChosen menu_chooser(ServiceState& state, const Caller& page, std::int64_t root);

}  // namespace platform::core
