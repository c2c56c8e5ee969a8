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

HMENU build_menu(const Menu& menu) {
    HMENU popup = CreatePopupMenu();
    for (std::size_t i = 0; i < menu.entries.size(); ++i) {
        const MenuEntry& entry = menu.entries[i];
        UINT flags = MF_STRING;
        flags |= entry.enabled ? MF_ENABLED : MF_GRAYED;
        flags |= entry.checked.value_or(false) ? MF_CHECKED : MF_UNCHECKED;
        // Command ids start at 1: TrackPopupMenu answers 0 when nothing was chosen.
        AppendMenuW(popup, flags, i + 1, widen(entry.label).c_str());
    }
    return popup;
}

}  // namespace

TrayIconImpl::TrayIconImpl(App& app, TrayIconOptions options, UINT uid, UniqueIcon icon)
    : app_(app), options_(std::move(options)), uid_(uid), icon_(std::move(icon)) {
    if (options_.menu) {
        menu_ = build_menu(*options_.menu);
    }
}

TrayIconImpl::~TrayIconImpl() {
    if (menu_ != nullptr) {
        DestroyMenu(menu_);
    }
}

bool TrayIconImpl::show(HWND owner) const {
    NOTIFYICONDATAW data = icon_data(owner, uid_);
    data.uFlags = NIF_MESSAGE | NIF_TIP | (icon_ ? NIF_ICON : 0);
    data.uCallbackMessage = tray_message;
    data.hIcon = icon_.get();
    const std::wstring tip = widen(options_.tooltip).substr(0, std::size(data.szTip) - 1);
    tip.copy(data.szTip, tip.size());
    return Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
}

void TrayIconImpl::remove(HWND owner) const {
    NOTIFYICONDATAW data = icon_data(owner, uid_);
    Shell_NotifyIconW(NIM_DELETE, &data);
}

void TrayIconImpl::on_mouse(HWND owner, UINT mouse_message) {
    POINT at{};
    GetCursorPos(&at);
    switch (mouse_message) {
        case WM_MOUSEMOVE:
            if (options_.on_icon_event != nullptr) {
                options_.on_icon_event(*this, {TrayIconEventKind::move, options_.id, at.x, at.y});
            }
            return;
        case WM_LBUTTONDOWN:
            return report_click(MouseButton::left, ButtonState::down, at);
        case WM_RBUTTONDOWN:
            return report_click(MouseButton::right, ButtonState::down, at);
        case WM_MBUTTONDOWN:
            return report_click(MouseButton::middle, ButtonState::down, at);
        case WM_MBUTTONUP:
            return report_click(MouseButton::middle, ButtonState::up, at);
        case WM_LBUTTONUP:
            report_click(MouseButton::left, ButtonState::up, at);
            if (options_.menu_on_left_click) {
                open_menu(owner, at);
            }
            return;
        case WM_RBUTTONUP:
            report_click(MouseButton::right, ButtonState::up, at);
            open_menu(owner, at);
            return;
        default:
            return;
    }
}

void TrayIconImpl::report_click(MouseButton button, ButtonState state, POINT at) {
    if (options_.on_icon_event != nullptr) {
        options_.on_icon_event(*this, {TrayIconEventKind::click, options_.id, at.x, at.y, button, state});
    }
}

// The owner must be the foreground window while the menu is open, or the menu would not close
// when the player clicks elsewhere; the empty message afterwards lets it close properly.
void TrayIconImpl::open_menu(HWND owner, POINT at) {
    if (menu_ == nullptr || !options_.menu) {
        return;
    }
    SetForegroundWindow(owner);
    const UINT chosen = static_cast<UINT>(TrackPopupMenu(
        menu_, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, at.x, at.y, 0, owner, nullptr));
    PostMessageW(owner, WM_NULL, 0, 0);
    if (chosen > 0 && chosen <= options_.menu->entries.size()) {
        choose(options_.menu->entries[chosen - 1], chosen);
    }
}

// A check entry's mark flips before the handler hears of the choice.
void TrayIconImpl::choose(MenuEntry& entry, UINT command) {
    if (entry.checked) {
        entry.checked = !*entry.checked;
        CheckMenuItem(menu_, command, MF_BYCOMMAND | (*entry.checked ? MF_CHECKED : MF_UNCHECKED));
    }
    if (options_.on_menu_event != nullptr) {
        options_.on_menu_event(app_, {entry.id});
    }
}

Tray::~Tray() {
    for (const auto& icon : icons_) {
        icon->remove(owner_);
    }
}

Result<void> Tray::add(TrayIconOptions options) {
    if (find(options.id) != nullptr) {
        return fail("a tray icon \"" + options.id + "\" already exists");
    }
    UniqueIcon picture;
    if (options.icon) {
        picture = make_icon(options.icon->rgba, options.icon->width, options.icon->height);
        if (!picture) {
            return fail("the tray icon's picture cannot be made");
        }
    }
    const auto uid = static_cast<UINT>(icons_.size() + 1);
    auto icon = std::make_unique<TrayIconImpl>(app_, std::move(options), uid, std::move(picture));
    if (!icon->show(owner_)) {
        return fail("the notification area refused the icon");
    }
    icons_.push_back(std::move(icon));
    return {};
}

TrayIcon* Tray::find(std::string_view id) {
    const auto found =
        std::ranges::find_if(icons_, [id](const auto& icon) { return icon->id() == id; });
    return found != icons_.end() ? found->get() : nullptr;
}

void Tray::on_tray_message(WPARAM uid, LPARAM mouse_message) {
    for (const auto& icon : icons_) {
        if (icon->uid() == uid) {
            icon->on_mouse(owner_, static_cast<UINT>(mouse_message));
            return;
        }
    }
}

void Tray::on_taskbar_created() {
    for (const auto& icon : icons_) {
        icon->show(owner_);
    }
}

}  // namespace platform::win32
