#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/image.hpp"
#include "platform/menu.hpp"

namespace platform {

class App;

struct MenuEvent {
    std::string id;
};

enum class TrayIconEventKind { click, double_click, enter, move, leave };
enum class MouseButton { left, right, middle };
enum class ButtonState { up, down };

struct TrayIconEvent {
    TrayIconEventKind kind = TrayIconEventKind::click;
    std::string id;
    int x = 0;  // pointer position on the screen
    int y = 0;
    MouseButton button = MouseButton::left;  // clicks and double clicks only
    ButtonState state = ButtonState::up;     // clicks only
};

class TrayIcon {
  public:
    virtual std::string_view id() const = 0;
    virtual App& app() = 0;

  protected:
    ~TrayIcon() = default;
};

using TrayMenuFn = void (*)(App&, const MenuEvent&);
using TrayIconFn = void (*)(TrayIcon&, const TrayIconEvent&);

// What a tray icon is built from.
struct TrayIconOptions {
    std::string id;
    std::string tooltip;
    std::optional<ImagePixels> icon;
    std::optional<MenuLayout> menu;  // from App::create_menu
    bool menu_on_left_click = true;
    TrayMenuFn on_menu_event = nullptr;
    TrayIconFn on_icon_event = nullptr;
};

}  // namespace platform
