#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/image.hpp"
#include "platform/shortcuts.hpp"

namespace platform {

enum class MenuKind { menu, submenu, entry, check, separator, icon };

// A menu as a backend shows it, the program's and the pages' alike: a menu and its entries as
// they are at one moment. A check entry's mark flips itself when chosen.
struct MenuLayout {
    std::int64_t rid = 0;  // how a chosen entry is reported
    MenuKind kind = MenuKind::menu;
    std::string text;
    bool enabled = true;
    bool checked = false;
    std::optional<Shortcut> accelerator;
    std::shared_ptr<const ImagePixels> icon;
    std::vector<MenuLayout> entries;
    std::string id;  // how the program and the pages name the entry

    friend bool operator==(const MenuLayout&, const MenuLayout&) = default;
};

}  // namespace platform
