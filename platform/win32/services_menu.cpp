// Pages' menus as a window's menu, or popped up at the pointer.
#include "services.hpp"
#include "window.hpp"

namespace platform::win32 {

Result<void> WinServiceHost::show_menu_bar(Window& window, const MenuLayout& bar,
                                           core::MenuChosen chosen) {
    auto menu = std::make_unique<NativeMenu>(bar, true, std::move(chosen));
    if (menu->handle() == nullptr) {
        return fail("the menu cannot be made");
    }
    win_window_of(window).set_menu_bar(std::move(menu));
    return {};
}

void WinServiceHost::remove_menu_bar(Window& window) {
    win_window_of(window).set_menu_bar(nullptr);
}

Result<void> WinServiceHost::popup_menu(Window& window, const MenuLayout& menu,
                                        core::MenuChosen chosen) {
    auto popup = std::make_unique<NativeMenu>(menu, false, std::move(chosen));
    if (popup->handle() == nullptr) {
        return fail("the menu cannot be made");
    }
    win_window_of(window).popup_later(std::move(popup));
    return {};
}

// The engine's child window takes the page's input, so the system's last input stands for it; the
// core lets a popup through only while the window has the focus, where that input went.
std::optional<std::chrono::milliseconds> WinServiceHost::since_page_input(Window&) {
    LASTINPUTINFO last{};
    last.cbSize = sizeof last;
    if (!GetLastInputInfo(&last)) {
        return std::nullopt;
    }
    return std::chrono::milliseconds(GetTickCount() - last.dwTime);
}

}  // namespace platform::win32
