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
    const std::wstring tip = widen(tooltip).substr(0, std::size(data.szTip) - 1);
    tip.copy(data.szTip, tip.size());
    if (Shell_NotifyIconW(action, &data) == FALSE) {
        return false;
    }
    data.uVersion = NOTIFYICON_VERSION_4;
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
    return put_icon(NIM_ADD, owner, uid_, options_.tooltip, icon_.get());
}

void TrayIconImpl::remove(HWND owner) const {
    remove_icon(owner, uid_);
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
        // The left button's release comes again as NIN_SELECT, the icon chosen; the keyboard
        // chooses it with NIN_KEYSELECT. Either is the click that brings the window back.
        case NIN_SELECT:
        case NIN_KEYSELECT:
            report_click(MouseButton::left, ButtonState::up, at);
            if (options_.menu_on_left_click) {
                open_menu(owner, at);
            }
            return;
        case WM_RBUTTONUP:
            return report_click(MouseButton::right, ButtonState::up, at);
        // After the right button's release, or from the keyboard's menu key.
        case WM_CONTEXTMENU:
            return open_menu(owner, at);
        default:
            return;
    }
}

void TrayIconImpl::report_click(MouseButton button, ButtonState state, POINT at) {
    if (options_.on_icon_event != nullptr) {
        options_.on_icon_event(*this, {TrayIconEventKind::click, options_.id, at.x, at.y, button, state});
    }
}

void TrayIconImpl::open_menu(HWND owner, POINT at) {
    if (menu_ == nullptr || !options_.menu) {
        return;
    }
    const UINT chosen = track_popup(menu_, owner, at);
    if (chosen > 0 && chosen <= options_.menu->entries.size()) {
        choose(options_.menu->entries[chosen - 1], chosen);
    } else {
        return_focus(owner, uid_);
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

PageNotifyIcon::PageNotifyIcon(PageIcons icons, HWND owner, UINT uid, core::TrayIconEvents events)
    : icons_(std::move(icons)), owner_(owner), uid_(uid), events_(std::move(events)) {
    icons_->push_back(this);
}

PageNotifyIcon::~PageNotifyIcon() {
    std::erase(*icons_, this);
    KillTimer(owner_, uid_);
    if (shown_) {
        remove_icon(owner_, uid_);
    }
}

Result<void> PageNotifyIcon::update(const core::TrayIconLook& look, core::MenuChosen chosen) {
    UniqueIcon picture;
    if (look.icon) {
        picture = make_icon(look.icon->rgba, static_cast<std::uint32_t>(look.icon->width),
                            static_cast<std::uint32_t>(look.icon->height));
        if (!picture) {
            return fail("the tray icon's picture cannot be made");
        }
    }
    if (look.visible && !put_icon(shown_ ? NIM_MODIFY : NIM_ADD, owner_, uid_, look.tooltip,
                                  picture.get())) {
        return fail("the notification area refused the icon");
    }
    if (!look.visible && shown_) {
        remove_icon(owner_, uid_);
    }
    shown_ = look.visible;
    tooltip_ = look.tooltip;
    picture_ = std::move(picture);
    menu_ = look.menu ? std::make_unique<NativeMenu>(*look.menu, false, std::move(chosen))
                      : nullptr;
    menu_on_left_click_ = look.menu_on_left_click;
    return {};
}

void PageNotifyIcon::open_menu(POINT at) {
    if (!menu_) {
        return;
    }
    if (const UINT chosen = track_popup(menu_->handle(), owner_, at); chosen != 0) {
        menu_->choose(chosen);
    } else {
        return_focus(owner_, uid_);
    }
}

void PageNotifyIcon::show_again() {
    if (shown_) {
        put_icon(NIM_ADD, owner_, uid_, tooltip_, picture_.get());
    }
}

void PageNotifyIcon::report(TrayIconEventKind kind, POINT at, MouseButton button,
                            ButtonState state) {
    if (events_) {
        events_({kind, "", at.x, at.y, button, state});
    }
}

void PageNotifyIcon::on_mouse(UINT mouse_message) {
    POINT at{};
    GetCursorPos(&at);
    switch (mouse_message) {
        case WM_MOUSEMOVE:
            last_move_ = at;
            if (!pointer_inside_) {
                pointer_inside_ = true;
                report(TrayIconEventKind::enter, at);
                constexpr UINT leave_check_ms = 100;
                SetTimer(owner_, uid_, leave_check_ms, nullptr);
            }
            return report(TrayIconEventKind::move, at);
        case WM_LBUTTONDOWN:
            return report(TrayIconEventKind::click, at, MouseButton::left, ButtonState::down);
        case WM_LBUTTONUP:
            report(TrayIconEventKind::click, at, MouseButton::left, ButtonState::up);
            if (menu_on_left_click_) {
                open_menu(at);
            }
            return;
        case WM_RBUTTONDOWN:
            return report(TrayIconEventKind::click, at, MouseButton::right, ButtonState::down);
        case WM_RBUTTONUP:
            return report(TrayIconEventKind::click, at, MouseButton::right, ButtonState::up);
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

// The icon's place as the area reports it; where it cannot, a small icon's box around the
// pointer's last move over it.
bool PageNotifyIcon::pointer_over(POINT at) const {
    NOTIFYICONIDENTIFIER icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = owner_;
    icon.uID = uid_;
    RECT place{};
    if (FAILED(Shell_NotifyIconGetRect(&icon, &place))) {
        const int half_width = GetSystemMetrics(SM_CXSMICON) / 2;
        const int half_height = GetSystemMetrics(SM_CYSMICON) / 2;
        place = {last_move_.x - half_width, last_move_.y - half_height,
                 last_move_.x + half_width + 1, last_move_.y + half_height + 1};
    }
    return PtInRect(&place, at) != FALSE;
}

void PageNotifyIcon::on_timer() {
    POINT at{};
    GetCursorPos(&at);
    if (pointer_over(at)) {
        return;
    }
    KillTimer(owner_, uid_);
    pointer_inside_ = false;
    report(TrayIconEventKind::leave, at);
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

std::optional<UINT> Tray::program_icon() const {
    return icons_.empty() ? std::nullopt : std::optional<UINT>(icons_.front()->uid());
}

std::unique_ptr<core::NativeTrayIcon> Tray::add_page_icon(core::TrayIconEvents events) {
    return std::make_unique<PageNotifyIcon>(page_icons_, owner_, ++last_page_uid_,
                                            std::move(events));
}

PageNotifyIcon* Tray::page_icon(UINT_PTR uid) const {
    const auto found = std::ranges::find_if(
        *page_icons_, [uid](const PageNotifyIcon* icon) { return icon->uid() == uid; });
    return found != page_icons_->end() ? *found : nullptr;
}

void Tray::on_tray_message(LPARAM event) {
    const UINT uid = HIWORD(event);
    const UINT mouse_message = LOWORD(event);
    for (const auto& icon : icons_) {
        if (icon->uid() == uid) {
            icon->on_mouse(owner_, mouse_message);
            return;
        }
    }
    if (PageNotifyIcon* icon = page_icon(uid)) {
        icon->on_mouse(mouse_message);
    }
}

bool Tray::on_timer(UINT_PTR id) {
    PageNotifyIcon* icon = page_icon(id);
    if (icon != nullptr) {
        icon->on_timer();
    }
    return icon != nullptr;
}

void Tray::on_taskbar_created() {
    for (const auto& icon : icons_) {
        icon->show(owner_);
    }
    for (PageNotifyIcon* icon : *page_icons_) {
        icon->show_again();
    }
}

}  // namespace platform::win32
