#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "platform/error.hpp"

namespace platform {

class App;

enum class Key : std::uint8_t {
    // clang-format off
    a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
    digit0, digit1, digit2, digit3, digit4, digit5, digit6, digit7, digit8, digit9,
    f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
    f13, f14, f15, f16, f17, f18, f19, f20, f21, f22, f23, f24,
    escape, enter, space, tab, backspace, delete_key, insert, home, end, page_up, page_down,
    arrow_up, arrow_down, arrow_left, arrow_right,
    // clang-format on
};

namespace modifier {
inline constexpr std::uint8_t none = 0;
inline constexpr std::uint8_t shift = 1;
inline constexpr std::uint8_t control = 2;
inline constexpr std::uint8_t alt = 4;
inline constexpr std::uint8_t super = 8;
}  // namespace modifier

// A key with a set of modifier keys, registered system-wide.
struct Shortcut {
    std::uint8_t modifiers = modifier::none;
    Key key = Key::escape;

    // The service's identifier of the shortcut.
    constexpr std::uint32_t id() const {
        return (std::uint32_t{modifiers} << 8) | static_cast<std::uint32_t>(key);
    }
    friend constexpr bool operator==(const Shortcut&, const Shortcut&) = default;
};

// Reads texts such as "f11", "Escape" or "ctrl+shift+A", without regard to case.
Result<Shortcut> parse_shortcut(std::string_view text);

// How a shortcut is shown beside a menu entry: "Ctrl+Shift+M", "F5".
std::string shortcut_text(const Shortcut& shortcut);

enum class ShortcutState { pressed, released };

struct ShortcutEvent {
    std::uint32_t id;
    ShortcutState state;
};

using ShortcutFn = void (*)(App&, const Shortcut&, const ShortcutEvent&);

// The keyboard-shortcut service: its shortcuts and the one handler that gets every press and
// release of them. Added to a running application with App::add_shortcut_service.
struct ShortcutService {
    std::vector<Shortcut> shortcuts;
    ShortcutFn handler = nullptr;
};

// Fails when a text names no key.
Result<ShortcutService> build_shortcut_service(std::initializer_list<std::string_view> texts,
                                               ShortcutFn handler);

}  // namespace platform
