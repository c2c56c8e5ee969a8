// The command table: the services, and every page command in their order. What pages may call is
// decided by the rows: each service's granted rows stand beside its handlers; the refused ones
// are written here, where they never run. Built-in pages and the maker's web site get reads and
// harmless actions; nothing that shows, hides, closes, moves, resizes, focuses or switches a
// window to full screen, and no web-view command.
#include "platform/core/command_table.hpp"

#include <algorithm>
#include <iterator>
#include <vector>

#include "service_handlers.hpp"

namespace platform::core {

namespace {

constexpr ServiceSpec services[] = {
    {"app", "Application information", std::nullopt, app_commands},
    {"event", "Events between pages", std::nullopt, event_commands},
    {"image", "Images", std::nullopt, image_commands},
    {"menu", "Menus", std::nullopt, menu_commands},
    {"notification", "Notification service", PluginKind::notification, notification_commands},
    {"path", "Paths", std::nullopt, path_commands},
    {"resource", "Resources", std::nullopt, resource_commands},
    {"tray", "Tray icons", std::nullopt, tray_commands},
    {"webview", "Web views", std::nullopt},
    {"window", "Windows", std::nullopt, window_commands},
    {"dialog", "Dialog service", PluginKind::dialog, dialog_commands},
    {"hotkey", "Keyboard-shortcut service", PluginKind::global_shortcut, hotkey_commands},
    {"placement", "Window-positioning service", PluginKind::window_positioning, placement_commands},
    {"shell", "Shell service", PluginKind::shell, shell_commands},
};

// The commands no page may call, which have no handler.
constexpr CommandSpec refused_commands[] = {
    // Application information
    {"app:hide", "Hide the application", refused, nullptr},
    {"app:show", "Show the application", refused, nullptr},
    {"app:default_window_icon", "Read the default window icon", refused, nullptr},

    // Web views: pages get none of these.
    {"webview:create", "Make a web view", refused, nullptr},
    {"webview:list", "List web views", refused, nullptr},
    {"webview:position", "Read a web view's position", refused, nullptr},
    {"webview:size", "Read a web view's size", refused, nullptr},
    {"webview:set_position", "Move a web view", refused, nullptr},
    {"webview:set_size", "Resize a web view", refused, nullptr},
    {"webview:set_focus", "Focus a web view", refused, nullptr},
    {"webview:set_zoom", "Set a web view's zoom", refused, nullptr},
    {"webview:set_background_color", "Set a web view's background colour", refused, nullptr},
    {"webview:clear_browsing_data", "Clear a web view's browsing data", refused, nullptr},
    {"webview:reparent", "Move a web view to another window", refused, nullptr},
    {"webview:print", "Print a web view's page", refused, nullptr},
    {"webview:show", "Show a web view", refused, nullptr},
    {"webview:hide", "Hide a web view", refused, nullptr},
    {"webview:close", "Close a web view", refused, nullptr},

    // Windows: nothing that changes where or whether the window shows.
    {"window:create", "Make a window", refused, nullptr},
    {"window:show", "Show the window", refused, nullptr},
    {"window:hide", "Hide the window", refused, nullptr},
    {"window:close", "Close the window", refused, nullptr},
    {"window:destroy", "Destroy the window", refused, nullptr},
    {"window:focus", "Focus the window", refused, nullptr},
    {"window:set_fullscreen", "Switch the window to full screen or back", refused, nullptr},
    {"window:maximize", "Maximize the window", refused, nullptr},
    {"window:unmaximize", "Unmaximize the window", refused, nullptr},
    {"window:minimize", "Minimize the window", refused, nullptr},
    {"window:unminimize", "Unminimize the window", refused, nullptr},
    {"window:center", "Centre the window", refused, nullptr},
    {"window:set_position", "Move the window", refused, nullptr},
    {"window:set_size", "Resize the window", refused, nullptr},
    {"window:set_min_size", "Set the window's minimum size", refused, nullptr},
    {"window:set_max_size", "Set the window's maximum size", refused, nullptr},
    {"window:set_resizable", "Set whether the window is resizable", refused, nullptr},
    {"window:set_maximizable", "Set whether the window is maximizable", refused, nullptr},
    {"window:set_minimizable", "Set whether the window is minimizable", refused, nullptr},
    {"window:set_closable", "Set whether the window is closable", refused, nullptr},
    {"window:set_decorations", "Set whether the window is decorated", refused, nullptr},
    {"window:set_always_on_top", "Keep the window above others", refused, nullptr},
    {"window:set_icon", "Set the window's icon", refused, nullptr},
    {"window:set_theme", "Set the window's theme", refused, nullptr},
    {"window:request_attention", "Ask for the user's attention", refused, nullptr},
    {"window:start_dragging", "Start moving the window with the pointer", refused, nullptr},
    {"window:set_skip_taskbar", "Hide the window from the taskbar", refused, nullptr},
};

static_assert(std::ranges::none_of(refused_commands, &CommandSpec::granted),
              "the commands written here are refused");
static_assert(std::ranges::all_of(refused_commands,
                                  [](const CommandSpec& command) {
                                      return std::ranges::any_of(
                                          services, [&](const ServiceSpec& service) {
                                              return service.name == service_of(command.key) &&
                                                     command.key.size() > service.name.size() + 1;
                                          });
                                  }),
              "every command belongs to a service");

// The table in the services' order: each service's own rows, then its refused ones.
std::vector<CommandSpec> every_command() {
    std::vector<CommandSpec> all;
    for (const auto& service : services) {
        if (service.rows != nullptr) {
            std::ranges::copy(service.rows(), std::back_inserter(all));
        }
        std::ranges::copy_if(
            refused_commands, std::back_inserter(all),
            [&](const CommandSpec& command) { return service_of(command.key) == service.name; });
    }
    return all;
}

}  // namespace

// A view of the constant array, in the order written above. The array lasts as long as the program
// and does not change, so callers may keep the span, and threads may read it without a lock.
std::span<const ServiceSpec> service_table() {
    return services;
}

std::span<const CommandSpec> command_table() {
    static const std::vector<CommandSpec> table = every_command();
    return table;
}

// Looks a service up by its exact name without the colon, so "menu" is found while "Menu", "menu:"
// and an empty name give null. The result points into the constant table: callers may keep it, and
// must not free it.
const ServiceSpec* find_service(std::string_view name) {
    // The last argument is a projection: `name` is compared with the name field of each row, not
    // with the row as a whole.
    const auto found = std::ranges::find(services, name, &ServiceSpec::name);
    // The end has to be tested first, because dereferencing the end iterator is undefined. `&*`
    // then turns the iterator into a plain pointer to the row.
    return found == std::end(services) ? nullptr : &*found;
}

const CommandSpec* find_command(std::string_view key) {
    const auto table = command_table();
    const auto found = std::ranges::find(table, key, &CommandSpec::key);
    return found == table.end() ? nullptr : &*found;
}

CommandCatalogue command_catalogue() {
    CommandCatalogue catalogue;
    for (const auto& command : command_table()) {
        catalogue.emplace(command.key, command.description);
    }
    return catalogue;
}

}  // namespace platform::core
