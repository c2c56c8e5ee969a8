#include "window_event.hpp"

#include "velmoria/config.hpp"

namespace window_event {

namespace {

constexpr std::string_view tray_icon_id = "tray";

platform::MessageBox close_confirmation() {
    return {.text = "确认要关闭该游戏吗?",
            .caption = "请确认",
            .kind = platform::MessageKind::information,
            .accept_label = "关闭游戏",
            .decline_label = "最小化到系统托盘"};
}

// Sends the window to the tray. Without a tray icon nothing could bring a hidden window back,
// so it is minimized instead and stays in the taskbar.
void send_to_tray(platform::App& app, platform::Window& window) {
    if (app.tray_icon(tray_icon_id) != nullptr) {
        static_cast<void>(window.hide());
    } else {
        static_cast<void>(window.minimize());
    }
}

}  // namespace

void handle_window_event(platform::Window& window, platform::WindowEvent& event) {
    if (event.kind() != platform::WindowEventKind::close_requested) {
        return;
    }
    platform::App& app = window.app();
    platform::Window* game = app.window(config::main_window_label);
    platform::Dialogs* dialogs = app.dialogs();
    if (game == nullptr || dialogs == nullptr) {
        return;
    }
    if (dialogs->ask(close_confirmation())) {
        return;
    }
    event.prevent_close();
    send_to_tray(app, *game);
}

}  // namespace window_event
