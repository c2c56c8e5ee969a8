#pragma once

// Icons in the notification area (Shell_NotifyIconW). Mouse events on an icon come to the
// application's message window as tray_message; a right click (or a left click, when the icon
// asks for it) opens the icon's menu. When Explorer restarts, the taskbar announces itself with
// the "TaskbarCreated" message and every icon is added again.

#include <memory>
#include <string_view>
#include <vector>

#include "icon.hpp"
#include "platform/app.hpp"
#include "win.hpp"

namespace platform::win32 {

constexpr UINT tray_message = WM_APP + 1;
// The callback message of the notification service's own icon (its balloons), on the same
// window; WM_APP + 2 carries tasks posted to the UI thread.
constexpr UINT notification_message = WM_APP + 3;

class TrayIconImpl final : public TrayIcon {
  public:
    TrayIconImpl(App& app, TrayIconOptions options, UINT uid, UniqueIcon icon);
    ~TrayIconImpl();
    TrayIconImpl(const TrayIconImpl&) = delete;
    TrayIconImpl& operator=(const TrayIconImpl&) = delete;

    std::string_view id() const override { return options_.id; }
    App& app() override { return app_; }

    UINT uid() const { return uid_; }
    // Puts the icon into the notification area (again, after Explorer restarted).
    bool show(HWND owner) const;
    void remove(HWND owner) const;
    void on_mouse(HWND owner, UINT mouse_message);

  private:
    void report_click(MouseButton button, ButtonState state, POINT at);
    void open_menu(HWND owner, POINT at);
    void choose(MenuEntry& entry, UINT command);

    App& app_;
    TrayIconOptions options_;
    UINT uid_;
    UniqueIcon icon_;
    HMENU menu_ = nullptr;
};

class Tray {
  public:
    explicit Tray(App& app, HWND owner) : app_(app), owner_(owner) {}
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    Result<void> add(TrayIconOptions options);
    TrayIcon* find(std::string_view id);
    void on_tray_message(WPARAM uid, LPARAM mouse_message);
    void on_taskbar_created();

  private:
    App& app_;
    HWND owner_;
    std::vector<std::unique_ptr<TrayIconImpl>> icons_;
};

}  // namespace platform::win32
