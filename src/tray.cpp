/*
 * Builds the tray menu and icon and answers their events. create_tray hands its two handlers to
 * the icon; the menu handler tells entries apart by the id strings they were created with, so an
 * id must change in both places. The game window is looked up afresh by label for each event that
 * needs it, and nothing happens if it is gone. The mute state is the one piece of state kept here,
 * for the life of the process.
 */
#include "tray.hpp"

#include <atomic>
#include <string>

#include "velmoria/config.hpp"

namespace tray {

namespace {

std::atomic<bool> muted{false};

// Flips the muted state in one atomic step and gives the new value.
bool flip_muted() {
    // A failed exchange, spurious or not, reloads was, so the next try negates the current value.
    // From false, true is stored and returned.
    bool was = muted.load();
    while (!muted.compare_exchange_weak(was, !was)) {
    }
    return !was;
}

void toggle_mute(platform::NativeWebView& webview) {
    const bool now_muted = flip_muted();
    static_cast<void>(webview.set_audio_muted(now_muted));
}

void open_official_website(platform::App& app) {
    const auto& windows = app.context().config.windows;
    if (!windows.empty()) {
        static_cast<void>(app.open_address(official_website(windows.front().url)));
    }
}

void enter_full_screen(platform::Window& window) {
    // A failed query counts as not maximizable, leaving the window as it is.
    if (window.is_maximizable().value_or(false)) {
        static_cast<void>(window.set_fullscreen(true));
    }
}

}  // namespace

std::string official_website(std::string_view login_url) {
    constexpr std::string_view page = "client/login.php";
    std::string address(login_url);
    // Each search resumes at the cut, so "a/client/login.php?b" is cut at index 2 and gives
    // "a/?b", while a match formed by joining the text on both sides of a cut stays.
    for (auto at = address.find(page); at != std::string::npos; at = address.find(page, at)) {
        address.erase(at, page.size());
    }
    return address;
}

platform::Result<void> create_tray(platform::App& app) {
    auto full_screen = app.create_menu_entry("full_screen", "全屏模式", true);
    if (!full_screen) {
        return std::unexpected(full_screen.error());
    }
    auto mute = app.create_check_entry("mute", "静音模式", true, false);
    if (!mute) {
        return std::unexpected(mute.error());
    }
    auto refresh = app.create_menu_entry("refresh", "刷新", true);
    if (!refresh) {
        return std::unexpected(refresh.error());
    }
    auto website = app.create_menu_entry("official_website", "游戏官网", true);
    if (!website) {
        return std::unexpected(website.error());
    }
    auto quit = app.create_menu_entry("quit", "退出", true);
    if (!quit) {
        return std::unexpected(quit.error());
    }
    // This list sets the menu's order, which differs from the order of creation above.
    auto menu = app.create_menu({*website, *full_screen, *mute, *refresh, *quit});
    if (!menu) {
        return std::unexpected(menu.error());
    }
    platform::TrayIconOptions icon{
        .id = std::string(icon_id),
        .tooltip = app.context().config.description,
        .icon = app.context().default_window_icon,
        .menu = std::move(*menu),
        .menu_on_left_click = false,
        .on_menu_event = on_tray_menu_event,
        .on_icon_event = on_tray_icon_event,
    };
    // Without the icon, start-up still succeeds, and the close handler, finding no icon under this
    // id, minimizes the window instead of hiding it.
    static_cast<void>(app.add_tray_icon(std::move(icon)));
    return {};
}

void on_tray_menu_event(platform::App& app, const platform::MenuEvent& event) {
    if (event.id == "official_website") {
        open_official_website(app);
        return;
    }
    if (event.id == "quit") {
        app.exit(0);
        return;
    }
    // The entries above need no window and work without one; those below act on it.
    platform::Window* window = app.window(config::main_window_label);
    if (window == nullptr) {
        return;
    }
    if (event.id == "full_screen") {
        enter_full_screen(*window);
    } else if (event.id == "mute") {
        static_cast<void>(window->webview().with_native(toggle_mute));
    } else if (event.id == "refresh") {
        static_cast<void>(window->webview().evaluate_script("window.location.reload();"));
    }
}

void on_tray_icon_event(platform::TrayIcon& icon, const platform::TrayIconEvent& event) {
    if (event.kind != platform::TrayIconEventKind::click ||
        event.button != platform::MouseButton::left || event.state != platform::ButtonState::up) {
        return;
    }
    platform::Window* window = icon.app().window(config::main_window_label);
    if (window == nullptr) {
        return;
    }
    // A minimized window would stay minimized behind the click: showing does not restore it,
    // and focusing passes over it.
    static_cast<void>(window->unminimize());
    // Declining to close may have hidden the window, so it is shown before it is focused.
    static_cast<void>(window->show());
    static_cast<void>(window->focus());
}

}  // namespace tray
