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
#include "platform/core/tray_icons.hpp"
#include "platform/tray.hpp"
#include "win.hpp"

namespace platform::win32 {

constexpr UINT tray_message = WM_APP + 1;
// The callback message of the notification service's own icon (its balloons), on the same
// window; WM_APP + 2 carries tasks posted to the UI thread.
constexpr UINT notification_message = WM_APP + 3;

class NotifyIcon;
// The icons that are there now. Shared with the icons, which their owners own and which may
// outlive the tray when the application ends.
using NotifyIcons = std::shared_ptr<std::vector<NotifyIcon*>>;

// An icon, the program's or a page's: in the notification area while visible. Besides clicks
// and double clicks it reports the pointer coming over it, moving and leaving; the area tells
// only of moves, so while the pointer is over the icon a timer (with the icon's id, on the
// window) watches for it to leave.
class NotifyIcon final : public core::NativeTrayIcon {
  public:
    NotifyIcon(NotifyIcons icons, core::TrayIconOwner owner, HWND window, UINT uid,
               core::TrayIconEvents events);
    ~NotifyIcon() override;
    NotifyIcon(const NotifyIcon&) = delete;
    NotifyIcon& operator=(const NotifyIcon&) = delete;

    Result<void> update(const core::TrayIconLook& look, core::MenuChosen chosen) override;
    bool shown() const override { return shown_; }
    core::TrayIconOwner owner() const { return owner_; }
    UINT uid() const { return uid_; }
    void on_mouse(UINT mouse_message);
    void on_timer();
    // Puts the icon into the notification area again, after Explorer restarted.
    void show_again();

  private:
    void report(TrayIconEventKind kind, POINT at, MouseButton button = MouseButton::left,
                ButtonState state = ButtonState::up);
    void left_released(POINT at);
    bool pointer_over(POINT at) const;
    void open_menu(POINT at);

    NotifyIcons icons_;
    core::TrayIconOwner owner_;
    HWND window_;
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
    explicit Tray(HWND window) : window_(window) {}
    Tray(const Tray&) = delete;
    Tray& operator=(const Tray&) = delete;

    // The id of the program's own icon in the notification area, while it is there.
    std::optional<UINT> program_icon() const;
    // An icon, shown by its first update.
    std::unique_ptr<core::NativeTrayIcon> add(core::TrayIconOwner owner,
                                              core::TrayIconEvents events);
    // An icon's callback message, as version 4 lays it out: the event in the low word of
    // lParam, the icon's id in its high word.
    void on_tray_message(LPARAM event);
    // A WM_TIMER of the window; false when it is not a tray icon's.
    bool on_timer(UINT_PTR id);
    void on_taskbar_created();

  private:
    NotifyIcon* icon(UINT_PTR uid) const;

    HWND window_;
    NotifyIcons icons_ = std::make_shared<std::vector<NotifyIcon*>>();
    // The program's icon is 1; page icons count from here, apart from the notification
    // service's; an id is never given twice.
    UINT last_page_uid_ = 0x100;
};

}  // namespace platform::win32
