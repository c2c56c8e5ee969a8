/*
 * Checks the ids of tray icons and turns an event on an icon into the JSON its page receives. The
 * payload has a common part for all events, and clicks add details of the mouse button, with the
 * enumerations written out as fixed words.
 */
#include "platform/core/tray_icons.hpp"

#include <algorithm>

namespace platform::core {

namespace {

std::string_view event_type(TrayIconEventKind kind) {
    switch (kind) {
        case TrayIconEventKind::click:
            return "click";
        case TrayIconEventKind::double_click:
            return "double_click";
        case TrayIconEventKind::enter:
            return "enter";
        case TrayIconEventKind::move:
            return "move";
        case TrayIconEventKind::leave:
            return "leave";
    }
    // Reached only by a value outside the enumeration. With no default label in the switch,
    // compilers can still warn when a new kind lacks a case.
    return "click";
}

std::string_view button_name(MouseButton button) {
    switch (button) {
        case MouseButton::left:
            return "left";
        case MouseButton::right:
            return "right";
        case MouseButton::middle:
            return "middle";
    }
    return "left";
}

}  // namespace

bool valid_tray_icon_id(std::string_view id) {
    // Comparing ranges rather than asking the locale keeps ids to ASCII, so 128 bytes is also 128
    // characters.
    return !id.empty() && id.size() <= 128 && std::ranges::all_of(id, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '-' || c == '_' || c == '.' || c == ':';
    });
}

nlohmann::json tray_event_json(const PageTrayIcon& icon, const TrayIconEvent& event) {
    nlohmann::json payload{{"id", icon.id},
                           {"rid", icon.rid},
                           {"type", event_type(event.kind)},
                           {"position", {{"x", event.x}, {"y", event.y}}}};
    if (event.kind == TrayIconEventKind::click || event.kind == TrayIconEventKind::double_click) {
        payload["button"] = button_name(event.button);
    }
    // Only a single click tells press from release; a double click names its button but carries no
    // state.
    if (event.kind == TrayIconEventKind::click) {
        payload["button_state"] = event.state == ButtonState::up ? "up" : "down";
    }
    return payload;
}

}  // namespace platform::core
