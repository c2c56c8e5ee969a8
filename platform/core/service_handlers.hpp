#pragma once


#include <span>

#include "platform/core/command_table.hpp"
#include "platform/core/services.hpp"

namespace platform::core {

// Each service's rows of the command table, beside its handlers.
std::span<const CommandSpec> window_commands();
std::span<const CommandSpec> tray_commands();
std::span<const CommandSpec> notification_commands();
std::span<const CommandSpec> hotkey_commands();
std::span<const CommandSpec> dialog_commands();
std::span<const CommandSpec> image_commands();
std::span<const CommandSpec> event_commands();
std::span<const CommandSpec> path_commands();
std::span<const CommandSpec> resource_commands();
std::span<const CommandSpec> shell_commands();
std::span<const CommandSpec> placement_commands();
std::span<const CommandSpec> app_commands();
std::span<const CommandSpec> tray_commands();
std::span<const CommandSpec> notification_commands();
std::span<const CommandSpec> hotkey_commands();
std::span<const CommandSpec> dialog_commands();
std::span<const CommandSpec> image_commands();

#define VELMORIA_HANDLER(name) void name(ServiceState& state, const Call& call)


// Menus
VELMORIA_HANDLER(menu_create);
VELMORIA_HANDLER(menu_create_default);
VELMORIA_HANDLER(menu_find);
VELMORIA_HANDLER(menu_append);
VELMORIA_HANDLER(menu_prepend);
VELMORIA_HANDLER(menu_insert);
VELMORIA_HANDLER(menu_remove);
VELMORIA_HANDLER(menu_remove_at);
VELMORIA_HANDLER(menu_entries);
VELMORIA_HANDLER(menu_label);
VELMORIA_HANDLER(menu_set_label);
VELMORIA_HANDLER(menu_is_enabled);
VELMORIA_HANDLER(menu_set_enabled);
VELMORIA_HANDLER(menu_is_checked);
VELMORIA_HANDLER(menu_set_checked);
VELMORIA_HANDLER(menu_set_accelerator);
VELMORIA_HANDLER(menu_set_icon);
VELMORIA_HANDLER(menu_popup);
VELMORIA_HANDLER(menu_install_app_menu);
VELMORIA_HANDLER(menu_install_window_menu);
VELMORIA_HANDLER(menu_install_help_menu);
VELMORIA_HANDLER(menu_install_window_list_menu);







#undef VELMORIA_HANDLER

// Shows on each window the menu bar installed for it now, after menus or their entries changed or
// went; a window whose menu has gone loses its menu bar. Tray icons' menus follow too.
void refresh_menu_bars(ServiceState& state);
// Shows each tray icon's menu as it is now; an icon whose menu has gone loses it.
void refresh_tray_menus(ServiceState& state);
// How a shown menu reports the player's choice: a check entry's mark flips, then the page that
// made the menu `root` hears of it.
MenuChosen menu_chooser(ServiceState& state, const Caller& page, std::int64_t root);

}  // namespace platform::core
