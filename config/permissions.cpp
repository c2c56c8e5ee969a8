#include "velmoria/permissions.hpp"

#include <cstdlib>
#include <string>

#include "velmoria/build_settings.hpp"
#include "velmoria/config.hpp"

namespace config {

namespace {

constexpr bool granted = true;
constexpr bool refused = false;

// What pages may call is decided here once: built-in pages and the maker's web site get the
// reads and harmless actions below; nothing that shows, hides, closes, moves, resizes, focuses
// or switches a window to full screen, and no web-view command.
constexpr PageCommandInfo commands[] = {
    // Application information
    {"app:name", "Read the application's name", granted},
    {"app:version", "Read the application's version", granted},
    {"app:platform_version", "Read the version of the application platform", granted},
    {"app:hide", "Hide the application", refused},
    {"app:show", "Show the application", refused},
    {"app:default_window_icon", "Read the default window icon", refused},

    // Events
    {"event:emit", "Send an event to every listener", granted},
    {"event:emit_to", "Send an event to one target", granted},
    {"event:listen", "Start listening to an event", granted},
    {"event:unlisten", "Stop listening to an event", granted},

    // Images
    {"image:from_encoded", "Make an image from encoded bytes", granted},
    {"image:from_file", "Make an image from a file path", granted},
    {"image:from_pixels", "Make an image from raw pixels", granted},
    {"image:pixels", "Read an image's pixels", granted},
    {"image:size", "Read an image's size", granted},

    // Menus
    {"menu:create", "Make a menu or menu entry", granted},
    {"menu:create_default", "Make the default menu", granted},
    {"menu:find", "Find an entry by id", granted},
    {"menu:append", "Append entries", granted},
    {"menu:prepend", "Prepend entries", granted},
    {"menu:insert", "Insert entries at a position", granted},
    {"menu:remove", "Remove an entry", granted},
    {"menu:remove_at", "Remove the entry at a position", granted},
    {"menu:entries", "List a menu's entries", granted},
    {"menu:label", "Read an entry's text", granted},
    {"menu:set_label", "Set an entry's text", granted},
    {"menu:is_enabled", "Ask whether an entry is enabled", granted},
    {"menu:set_enabled", "Set whether an entry is enabled", granted},
    {"menu:is_checked", "Ask whether a check entry is checked", granted},
    {"menu:set_checked", "Set whether a check entry is checked", granted},
    {"menu:set_accelerator", "Set an entry's accelerator", granted},
    {"menu:set_icon", "Set an entry's icon", granted},
    {"menu:popup", "Pop a menu up", granted},
    {"menu:install_app_menu", "Install a menu as the application menu", granted},
    {"menu:install_window_menu", "Install a menu as a window's menu", granted},
    {"menu:install_help_menu", "Install a menu as the help menu (macOS only)", granted},
    {"menu:install_window_list_menu", "Install a menu as the window-list menu (macOS only)",
     granted},

    // Notification service
    {"notification:show", "Show a notification", granted},
    {"notification:post", "Show a notification (second form)", granted},
    {"notification:post_batch", "Send a batch of notifications", granted},
    {"notification:cancel", "Cancel notifications", granted},
    {"notification:pending", "List pending notifications", granted},
    {"notification:active", "List active notifications", granted},
    {"notification:remove_active", "Remove active notifications", granted},
    {"notification:is_permission_granted", "Ask whether permission is granted", granted},
    {"notification:check_permissions", "Check permissions", granted},
    {"notification:permission_state", "Read the permission state", granted},
    {"notification:request_permission", "Request permission", granted},
    {"notification:register_action_types", "Register action types", granted},
    {"notification:add_listener", "Register a listener", granted},
    {"notification:create_channel", "Create a channel", granted},
    {"notification:delete_channel", "Delete a channel", granted},
    {"notification:channels", "List channels", granted},

    // Paths
    {"path:base_name", "Base name of a path", granted},
    {"path:dir_name", "Directory name of a path", granted},
    {"path:extension", "Extension of a path", granted},
    {"path:is_absolute", "Ask whether a path is absolute", granted},
    {"path:join", "Join paths", granted},
    {"path:normalize", "Normalize a path", granted},
    {"path:resolve", "Resolve a path", granted},
    {"path:resolve_directory", "Resolve a well-known directory", granted},

    // Resources
    {"resource:release", "Release a resource handle", granted},

    // Tray icons
    {"tray:create", "Make a tray icon", granted},
    {"tray:find", "Find a tray icon by id", granted},
    {"tray:remove", "Remove a tray icon by id", granted},
    {"tray:set_icon", "Set a tray icon's image", granted},
    {"tray:set_template_icon", "Set a tray icon's template-image mode", granted},
    {"tray:set_menu", "Set a tray icon's menu", granted},
    {"tray:set_menu_on_left_click", "Set whether the menu opens on a left click", granted},
    {"tray:set_temp_dir", "Set a tray icon's temporary-file directory", granted},
    {"tray:set_title", "Set a tray icon's title", granted},
    {"tray:set_tooltip", "Set a tray icon's tooltip", granted},
    {"tray:set_visible", "Show or hide a tray icon", granted},

    // Web views: pages get none of these.
    {"webview:create", "Make a web view", refused},
    {"webview:list", "List web views", refused},
    {"webview:position", "Read a web view's position", refused},
    {"webview:size", "Read a web view's size", refused},
    {"webview:set_position", "Move a web view", refused},
    {"webview:set_size", "Resize a web view", refused},
    {"webview:set_focus", "Focus a web view", refused},
    {"webview:set_zoom", "Set a web view's zoom", refused},
    {"webview:set_background_color", "Set a web view's background colour", refused},
    {"webview:clear_browsing_data", "Clear a web view's browsing data", refused},
    {"webview:reparent", "Move a web view to another window", refused},
    {"webview:print", "Print a web view's page", refused},
    {"webview:show", "Show a web view", refused},
    {"webview:hide", "Hide a web view", refused},
    {"webview:close", "Close a web view", refused},

    // Windows: reads, and the title; nothing that changes where or whether the window shows.
    {"window:title", "Read the title", granted},
    {"window:set_title", "Set the title", granted},
    {"window:theme", "Read the theme", granted},
    {"window:scale_factor", "Read the scale factor", granted},
    {"window:inner_position", "Read the inner position", granted},
    {"window:inner_size", "Read the inner size", granted},
    {"window:outer_position", "Read the outer position", granted},
    {"window:outer_size", "Read the outer size", granted},
    {"window:cursor_position", "Read the cursor position", granted},
    {"window:monitors", "List the monitors", granted},
    {"window:current_monitor", "Read the current monitor", granted},
    {"window:primary_monitor", "Read the primary monitor", granted},
    {"window:monitor_at_point", "Read the monitor at a point", granted},
    {"window:is_closable", "Ask whether the window is closable", granted},
    {"window:is_decorated", "Ask whether the window is decorated", granted},
    {"window:is_focused", "Ask whether the window is focused", granted},
    {"window:is_fullscreen", "Ask whether the window is full screen", granted},
    {"window:is_maximizable", "Ask whether the window is maximizable", granted},
    {"window:is_maximized", "Ask whether the window is maximized", granted},
    {"window:is_minimizable", "Ask whether the window is minimizable", granted},
    {"window:is_minimized", "Ask whether the window is minimized", granted},
    {"window:is_resizable", "Ask whether the window is resizable", granted},
    {"window:is_visible", "Ask whether the window is visible", granted},
    {"window:toggle_maximize", "Toggle maximized, as a title-bar double click does", granted},
    {"window:create", "Make a window", refused},
    {"window:show", "Show the window", refused},
    {"window:hide", "Hide the window", refused},
    {"window:close", "Close the window", refused},
    {"window:destroy", "Destroy the window", refused},
    {"window:focus", "Focus the window", refused},
    {"window:set_fullscreen", "Switch the window to full screen or back", refused},
    {"window:maximize", "Maximize the window", refused},
    {"window:unmaximize", "Unmaximize the window", refused},
    {"window:minimize", "Minimize the window", refused},
    {"window:unminimize", "Unminimize the window", refused},
    {"window:center", "Centre the window", refused},
    {"window:set_position", "Move the window", refused},
    {"window:set_size", "Resize the window", refused},
    {"window:set_min_size", "Set the window's minimum size", refused},
    {"window:set_max_size", "Set the window's maximum size", refused},
    {"window:set_resizable", "Set whether the window is resizable", refused},
    {"window:set_maximizable", "Set whether the window is maximizable", refused},
    {"window:set_minimizable", "Set whether the window is minimizable", refused},
    {"window:set_closable", "Set whether the window is closable", refused},
    {"window:set_decorations", "Set whether the window is decorated", refused},
    {"window:set_always_on_top", "Keep the window above others", refused},
    {"window:set_icon", "Set the window's icon", refused},
    {"window:set_theme", "Set the window's theme", refused},
    {"window:request_attention", "Ask for the user's attention", refused},
    {"window:start_dragging", "Start moving the window with the pointer", refused},
    {"window:set_skip_taskbar", "Hide the window from the taskbar", refused},

    // Dialog service
    {"dialog:ask", "Ask a yes/no question", granted},
    {"dialog:confirm", "Ask for confirmation", granted},
    {"dialog:message", "Show a message", granted},
    {"dialog:open", "File-open dialog", granted},
    {"dialog:save", "File-save dialog", granted},

    // Keyboard-shortcut service
    {"hotkey:is_registered", "Ask whether a shortcut is registered", granted},
    {"hotkey:register", "Register a shortcut", granted},
    {"hotkey:unregister", "Unregister a shortcut", granted},

    // Window-positioning service
    {"placement:move_to", "Move the window to a named position", granted},

    // Shell service: web, mail and telephone addresses only (see platform/address_policy.hpp).
    {"shell:open", "Open an address with the system's default handler", granted},
};

constexpr std::string_view grant_window = main_window_label;

}  // namespace

std::span<const PageCommandInfo> page_commands() {
    return commands;
}

platform::CommandCatalogue command_catalogue() {
    platform::CommandCatalogue catalogue;
    for (const auto& command : commands) {
        catalogue.emplace(command.key, command.description);
    }
    return catalogue;
}

platform::UrlPattern maker_site_pattern() {
    // The build setting is checked when the program is built (app_config.cpp); a form the
    // pattern does not take is a build fault, so stop at once rather than grant nothing.
    auto pattern = platform::site_pattern(build::maker_site_origin);
    if (!pattern) {
        std::abort();
    }
    return *pattern;
}

platform::PermissionTable permission_table(const platform::UrlPattern& maker_site) {
    platform::PermissionTable table;
    for (const auto& command : commands) {
        if (!command.granted) {
            continue;
        }
        platform::Grant local;
        local.origin = platform::PageOrigin::local;
        local.windows = {std::string(grant_window)};
        platform::Grant remote;
        remote.origin = platform::PageOrigin::remote;
        remote.remote = maker_site;
        remote.windows = {std::string(grant_window)};
        table.emplace(command.key, std::vector{local, remote});
    }
    return table;
}

platform::Permissions permissions() {
    return {permission_table(maker_site_pattern()), command_catalogue()};
}

}  // namespace config
