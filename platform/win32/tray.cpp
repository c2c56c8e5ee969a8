/*
 * Keeps icons in the notification area and turns their callback messages into tray events and
 * menus. Tray hands out ids and finds the icon that a message or timer names; the icon then
 * reports the event, opens its menu or checks where the pointer is. Both share one list of raw
 * pointers, which an icon joins when built and leaves when destroyed, so Tray owns no icon. An
 * icon first reaches the area through update(), which keeps the tooltip and picture so that the
 * icon can be added again to a new taskbar.
 */
#include "tray.hpp"

#include <shellapi.h>

#include <algorithm>
#include <string>

#include "text.hpp"

namespace platform::win32 {

namespace {

NOTIFYICONDATAW icon_data(HWND owner, UINT uid) {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = owner;
    data.uID = uid;
    return data;
}

// Adds the icon to the notification area (NIM_ADD) or changes it there (NIM_MODIFY); without a
// picture, one shown before goes. The icons speak version 4 of the callback: the event and the
// icon's id in the message's lParam, selection with the keyboard (NIN_KEYSELECT) and the
// context menu's key (WM_CONTEXTMENU) reported; the tooltip then shows only when asked for.
bool put_icon(DWORD action, HWND owner, UINT uid, std::string_view tooltip, HICON picture) {
    NOTIFYICONDATAW data = icon_data(owner, uid);
    data.uFlags = NIF_MESSAGE | NIF_TIP | NIF_ICON | NIF_SHOWTIP;
    data.uCallbackMessage = tray_message;
    data.hIcon = picture;
    // One place is left for the terminator, which the zeroed structure already holds: a field of
    // 128 takes 127 characters.
    const std::wstring tip = widen(tooltip).substr(0, std::size(data.szTip) - 1);
    tip.copy(data.szTip, tip.size());
    if (Shell_NotifyIconW(action, &data) == FALSE) {
        return false;
    }
    data.uVersion = NOTIFYICON_VERSION_4;
    // The version belongs to the icon in the area, so it is set after each add; a modified icon
    // keeps the one it has.
    return action != NIM_ADD || Shell_NotifyIconW(NIM_SETVERSION, &data) != FALSE;
}

// After a menu of the icon closed with nothing chosen, the keyboard goes back to the
// notification area, where the player was.
void return_focus(HWND owner, UINT uid) {
    NOTIFYICONDATAW data = icon_data(owner, uid);
    Shell_NotifyIconW(NIM_SETFOCUS, &data);
}

void remove_icon(HWND owner, UINT uid) {
    NOTIFYICONDATAW data = icon_data(owner, uid);
    Shell_NotifyIconW(NIM_DELETE, &data);
}

}  // namespace

NotifyIcon::NotifyIcon(NotifyIcons icons, core::TrayIconOwner owner, HWND window, UINT uid,
                       core::TrayIconEvents events)
    : icons_(std::move(icons)),
      owner_(owner),
      window_(window),
      uid_(uid),
      events_(std::move(events)) {
    // The list holds this address, so the icon must not be copied or moved, and the destructor
    // must take it out again.
    icons_->push_back(this);
}

NotifyIcon::~NotifyIcon() {
    std::erase(*icons_, this);
    // The leave check may still be running; its id is this icon's, and no timer with that id is an
    // ordinary case here.
    KillTimer(window_, uid_);
    if (shown_) {
        remove_icon(window_, uid_);
    }
}

Result<void> NotifyIcon::update(const core::TrayIconLook& look, core::MenuChosen chosen) {
    // Made before anything changes, so that a picture that fails leaves the icon as it was.
    UniqueIcon picture;
    if (look.icon) {
        picture = make_icon(*look.icon);
        if (!picture) {
            return fail("the tray icon's picture cannot be made");
        }
    }
    // A visible look adds the icon the first time and modifies it afterwards; a hidden look
    // removes it if it was shown and otherwise touches nothing in the area.
    if (look.visible &&
        !put_icon(shown_ ? NIM_MODIFY : NIM_ADD, window_, uid_, look.tooltip, picture.get())) {
        return fail("the notification area refused the icon");
    }
    if (!look.visible && shown_) {
        remove_icon(window_, uid_);
    }
    // Stored only past the failure returns, so a refused update keeps the previous look. The old
    // picture is released here, after the area has been given the new one.
    shown_ = look.visible;
    tooltip_ = look.tooltip;
    picture_ = std::move(picture);
    menu_ = look.menu ? std::make_unique<NativeMenu>(*look.menu, false, std::move(chosen))
                      : nullptr;
    menu_on_left_click_ = look.menu_on_left_click;
    return {};
}

void NotifyIcon::open_menu(POINT at) {
    if (!menu_) {
        return;
    }
    // Zero means that the menu closed without a choice, so no item may have the id 0.
    if (const UINT chosen = track_popup(menu_->handle(), window_, at); chosen != 0) {
        menu_->choose(chosen);
    } else {
        return_focus(window_, uid_);
    }
}

void NotifyIcon::show_again() {
    if (shown_) {
        // Added, not modified: the new taskbar knows nothing of the icon. Adding also sets the
        // callback version again.
        put_icon(NIM_ADD, window_, uid_, tooltip_, picture_.get());
    }
}

void NotifyIcon::report(TrayIconEventKind kind, POINT at, MouseButton button, ButtonState state) {
    if (events_) {
        events_({kind, "", at.x, at.y, button, state});
    }
}

void NotifyIcon::on_mouse(UINT mouse_message) {
    // The callback's event carries no position here, so the pointer's current one is used.
    POINT at{};
    GetCursorPos(&at);
    switch (mouse_message) {
        case WM_MOUSEMOVE:
            last_move_ = at;
            // The first move counts as entering: it reports enter, then move, and starts the
            // timer. Later moves report move alone until on_timer sees the pointer gone and clears
            // the flag.
            if (!pointer_inside_) {
                pointer_inside_ = true;
                report(TrayIconEventKind::enter, at);
                constexpr UINT leave_check_ms = 100;
                SetTimer(window_, uid_, leave_check_ms, nullptr);
            }
            return report(TrayIconEventKind::move, at);
        case WM_LBUTTONDOWN:
            return report(TrayIconEventKind::click, at, MouseButton::left, ButtonState::down);
        case WM_LBUTTONUP:
            // One left click brings both this message and NIN_SELECT. Each kind of icon listens to
            // just one of them, or the click would be reported twice.
            if (owner_ == core::TrayIconOwner::page) {
                left_released(at);
            }
            return;
        // The program's icon is chosen as a button is: the left button's release comes again
        // as NIN_SELECT, and the keyboard chooses the icon with NIN_KEYSELECT. Either is the
        // click that brings the window back.
        case NIN_SELECT:
        case NIN_KEYSELECT:
            if (owner_ == core::TrayIconOwner::program) {
                left_released(at);
            }
            return;
        case WM_RBUTTONDOWN:
            return report(TrayIconEventKind::click, at, MouseButton::right, ButtonState::down);
        case WM_RBUTTONUP:
            return report(TrayIconEventKind::click, at, MouseButton::right, ButtonState::up);
        // A right click brings this message besides its button messages, so the menu opens here
        // only; opening it on the button's release as well would show it twice.
        case WM_CONTEXTMENU:
            return open_menu(at);
        case WM_MBUTTONDOWN:
            return report(TrayIconEventKind::click, at, MouseButton::middle, ButtonState::down);
        case WM_MBUTTONUP:
            return report(TrayIconEventKind::click, at, MouseButton::middle, ButtonState::up);
        case WM_LBUTTONDBLCLK:
            return report(TrayIconEventKind::double_click, at, MouseButton::left);
        case WM_RBUTTONDBLCLK:
            return report(TrayIconEventKind::double_click, at, MouseButton::right);
        case WM_MBUTTONDBLCLK:
            return report(TrayIconEventKind::double_click, at, MouseButton::middle);
        default:
            return;
    }
}

void NotifyIcon::left_released(POINT at) {
    // Reported before the menu opens, since tracking the menu lasts until it closes.
    report(TrayIconEventKind::click, at, MouseButton::left, ButtonState::up);
    if (menu_on_left_click_) {
        open_menu(at);
    }
}

// The icon's place as the area reports it; where it cannot, a small icon's box around the
// pointer's last move over it.
bool NotifyIcon::pointer_over(POINT at) const {
    NOTIFYICONIDENTIFIER icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = window_;
    icon.uID = uid_;
    RECT place{};
    if (FAILED(Shell_NotifyIconGetRect(&icon, &place))) {
        const int half_width = GetSystemMetrics(SM_CXSMICON) / 2;
        const int half_height = GetSystemMetrics(SM_CYSMICON) / 2;
        // PtInRect leaves out the right and bottom edges, hence the 1 added there. With 16-pixel
        // icons and a last move at x 100, the box runs from 92 to 109 and holds pixels 92 to 108.
        place = {last_move_.x - half_width, last_move_.y - half_height,
                 last_move_.x + half_width + 1, last_move_.y + half_height + 1};
    }
    return PtInRect(&place, at) != FALSE;
}

void NotifyIcon::on_timer() {
    POINT at{};
    GetCursorPos(&at);
    if (pointer_over(at)) {
        return;
    }
    // The timer repeats until stopped. With it stopped and the flag cleared, the next move over
    // the icon enters anew.
    KillTimer(window_, uid_);
    pointer_inside_ = false;
    report(TrayIconEventKind::leave, at);
}

// A hidden program icon counts as none, so the notification service then falls back on its own.
std::optional<UINT> Tray::program_icon() const {
    const auto found = std::ranges::find_if(*icons_, [](const NotifyIcon* icon) {
        return icon->owner() == core::TrayIconOwner::program && icon->shown();
    });
    return found != icons_->end() ? std::optional((*found)->uid()) : std::nullopt;
}

std::unique_ptr<core::NativeTrayIcon> Tray::add(core::TrayIconOwner owner,
                                                core::TrayIconEvents events) {
    // Incremented before use, so the first page icon gets 0x101. The callback returns the id in 16
    // bits, so an id above 0xFFFF would not be found again.
    const UINT uid = owner == core::TrayIconOwner::program ? 1 : ++last_page_uid_;
    return std::make_unique<NotifyIcon>(icons_, owner, window_, uid, std::move(events));
}

// Null when no icon has the id, as when a message still queued arrives after its icon was
// destroyed; callers must check.
NotifyIcon* Tray::icon(UINT_PTR uid) const {
    const auto found =
        std::ranges::find_if(*icons_, [uid](const NotifyIcon* icon) { return icon->uid() == uid; });
    return found != icons_->end() ? *found : nullptr;
}

void Tray::on_tray_message(LPARAM event) {
    if (NotifyIcon* found = icon(HIWORD(event))) {
        found->on_mouse(LOWORD(event));
    }
}

// The answer tells the caller whether the timer was an icon's, so that it can handle its other
// timers itself.
bool Tray::on_timer(UINT_PTR id) {
    NotifyIcon* found = icon(id);
    if (found != nullptr) {
        found->on_timer();
    }
    return found != nullptr;
}

void Tray::on_taskbar_created() {
    // Hidden icons are in the list too; show_again leaves them out.
    for (NotifyIcon* shown : *icons_) {
        shown->show_again();
    }
}

}  // namespace platform::win32
