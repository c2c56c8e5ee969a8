#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/context.hpp"

namespace platform {

class App;

// A menu entry: plain, or a check entry whose mark the menu flips itself when chosen.
struct MenuEntry {
    std::string id;
    std::string label;
    bool enabled = true;
    std::optional<bool> checked;  // set for a check entry: its initial mark
};

struct Menu {
    std::vector<MenuEntry> entries;
};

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

// An icon the tray keeps its own copy of.
struct OwnedIcon {
    std::vector<std::uint8_t> rgba;
    std::uint32_t width = 0;
    std::uint32_t height = 0;

    static OwnedIcon copy_of(const Icon& icon) {
        return {{icon.rgba.begin(), icon.rgba.end()}, icon.width, icon.height};
    }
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
    std::optional<OwnedIcon> icon;
    std::optional<Menu> menu;
    bool menu_on_left_click = true;
    TrayMenuFn on_menu_event = nullptr;
    TrayIconFn on_icon_event = nullptr;
};

}  // namespace platform
