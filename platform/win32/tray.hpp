#pragma once

// Icons in the notification area (Shell_NotifyIconW). Mouse events on an icon come to the
// application's message window as tray_message; a right click (or a left click, when the icon
// asks for it) opens the icon's menu. When Explorer restarts, the taskbar announces itself with
// the "TaskbarCreated" message and every icon is added again.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "icon.hpp"
#include "menus.hpp"
#include "platform/app.hpp"
#include "platform/core/tray_icons.hpp"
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

class PageNotifyIcon;
// The pages' icons that are there now. Shared with the icons, which their pages own and which
// may outlive the tray when the application ends.
using PageIcons = std::shared_ptr<std::vector<PageNotifyIcon*>>;

// A page's icon: in the notification area while visible. Besides clicks and double clicks it
// reports the pointer coming over it, moving and leaving; the area tells only of moves, so
// while the pointer is over the icon a timer (with the icon's id, on the owner) watches for it
// to leave.
class PageNotifyIcon final : public core::NativeTrayIcon {
  public:
    PageNotifyIcon(PageIcons icons, HWND owner, UINT uid, core::TrayIconEvents events);
    ~PageNotifyIcon() override;
    PageNotifyIcon(const PageNotifyIcon&) = delete;
    PageNotifyIcon& operator=(const PageNotifyIcon&) = delete;

    Result<void> update(const core::TrayIconLook& look, core::MenuChosen chosen) override;
    UINT uid() const { return uid_; }
    void on_mouse(UINT mouse_message);
    void on_timer();
    // Puts the icon into the notification area again, after Explorer restarted.
    void show_again();

  private:
    void report(TrayIconEventKind kind, POINT at, MouseButton button = MouseButton::left,
                ButtonState state = ButtonState::up);
    bool pointer_over(POINT at) const;
    void open_menu(POINT at);

    PageIcons icons_;
    HWND owner_;
    UINT uid_;
    core::TrayIconEvents events_;
    std::string tooltip_;
    UniqueIcon picture_;
    bool shown_ = false;
    bool pointer_inside_ = false;
    POINT last_move_{};
    std::unique_ptr<NativeMenu> menu_;
    bool menu_on_left_click_ = true;
};

class Tray {
  public:
    explicit Tray(App& app, HWND owner) : app_(app), owner_(owner) {}
    ~Tray();
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    Result<void> add(TrayIconOptions options);
    TrayIcon* find(std::string_view id);
    // The id of the program's own icon in the notification area, when it has one.
    std::optional<UINT> program_icon() const;
    // A page's icon, shown by its first update.
    std::unique_ptr<core::NativeTrayIcon> add_page_icon(core::TrayIconEvents events);
    // An icon's callback message, as version 4 lays it out: the event in the low word of
    // lParam, the icon's id in its high word.
    void on_tray_message(LPARAM event);
    // A WM_TIMER of the owner; false when it is not a tray icon's.
    bool on_timer(UINT_PTR id);
    void on_taskbar_created();

  private:
    PageNotifyIcon* page_icon(UINT_PTR uid) const;

    App& app_;
    HWND owner_;
    std::vector<std::unique_ptr<TrayIconImpl>> icons_;
    PageIcons page_icons_ = std::make_shared<std::vector<PageNotifyIcon*>>();
    // Page icons count from here, apart from the program's (from 1) and the notification
    // service's; an id is never given twice.
    UINT last_page_uid_ = 0x100;
};

}  // namespace platform::win32
