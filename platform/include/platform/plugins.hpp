#pragma once

#include <string_view>

#include "platform/error.hpp"

namespace platform {

class Window;

// The optional services a program may register with the application. The platform creates and
// initialises the first four, in registration order, when the application is built; the
// keyboard-shortcut service is registered by App::add_shortcut_service on a running application.
enum class PluginKind { notification, window_positioning, dialog, shell, global_shortcut };

struct Plugin {
    PluginKind kind;

    friend constexpr bool operator==(const Plugin&, const Plugin&) = default;
};

namespace plugins {
constexpr Plugin notification() {
    return {PluginKind::notification};
}
constexpr Plugin window_positioning() {
    return {PluginKind::window_positioning};
}
constexpr Plugin dialog() {
    return {PluginKind::dialog};
}
constexpr Plugin shell() {
    return {PluginKind::shell};
}
}  // namespace plugins

constexpr std::string_view plugin_name(PluginKind kind) {
    switch (kind) {
        case PluginKind::notification:
            return "notification";
        case PluginKind::window_positioning:
            return "window-positioning";
        case PluginKind::dialog:
            return "dialog";
        case PluginKind::shell:
            return "shell";
        case PluginKind::global_shortcut:
            return "keyboard-shortcut";
    }
    return "unknown";
}

// Where the window-positioning service puts a window on its monitor: the outer frame against the
// monitor's edges, or centred on them.
enum class Position {
    center,
    top_left,
    top_right,
    bottom_left,
    bottom_right,
    top_center,
    bottom_center,
    left_center,
    right_center,
};

// The window-positioning service.
class Positioner {
  public:
    virtual Result<void> move_window(Window& window, Position position) = 0;

  protected:
    ~Positioner() = default;
};

}  // namespace platform
