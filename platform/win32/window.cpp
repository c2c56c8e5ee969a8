#include "window.hpp"

#include <dwmapi.h>

#include "app.hpp"
#include "dpi.hpp"
#include "taskbar.hpp"
#include "text.hpp"

namespace platform::win32 {

namespace {

// The frame functions the window's settings decide; the title bar, the window menu and the
// minimize button are always there.
constexpr LONG_PTR frame_bits =
    WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_THICKFRAME | WS_MAXIMIZEBOX;

DWORD frame_style(bool resizable, bool maximizable) {
    DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
    style |= resizable ? WS_THICKFRAME : 0;
    style |= maximizable ? WS_MAXIMIZEBOX : 0;
    return style;
}

// DWMWA_USE_IMMERSIVE_DARK_MODE: Windows 10 20H1 and later draw a dark title bar; older
// systems refuse the attribute and keep their own.
void use_dark_title_bar(HWND window) {
    constexpr DWORD immersive_dark_mode = 20;
    const BOOL dark = TRUE;
    DwmSetWindowAttribute(window, immersive_dark_mode, &dark, sizeof dark);
}

bool moved_or_sized(const WINDOWPOS& position) {
    constexpr UINT neither = SWP_NOMOVE | SWP_NOSIZE;
    return (position.flags & neither) != neither;
}

RECT monitor_area(HWND window) {
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor);
    return monitor.rcMonitor;
}

void refresh_frame(HWND window) {
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOOWNERZORDER |
                     SWP_NOACTIVATE);
}

}  // namespace

WindowImpl::WindowImpl(AppImpl& app, const WindowConfig& config)
    : app_(app),
      label_(config.label),
      webview_(*this),
      resizable_(config.resizable),
      maximizable_(config.maximizable) {}

Result<std::unique_ptr<WindowImpl>> WindowImpl::create(AppImpl& app, const WindowConfig& config) {
    std::unique_ptr<WindowImpl> window(new WindowImpl(app, config));
    const DWORD style = frame_style(config.resizable, config.maximizable);
    // The procedure keeps the handle as soon as the window exists (WM_NCCREATE).
    CreateWindowExW(0, class_name, widen(config.title).c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, GetModuleHandleW(nullptr),
                    window.get());
    if (window->window_ == nullptr) {
        return fail("cannot create the window \"" + config.label +
                    "\": " + hresult_code(HRESULT_FROM_WIN32(GetLastError())));
    }
    const SIZE client{static_cast<LONG>(config.width), static_cast<LONG>(config.height)};
    const SIZE outer = outer_size(client, style, 0, window_dpi(window->window_));
    SetWindowPos(window->window_, nullptr, 0, 0, outer.cx, outer.cy,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    if (config.theme == Theme::dark) {
        use_dark_title_bar(window->window_);
    }
    if (config.visible) {
        ShowWindow(window->window_, SW_SHOW);
    }
    return window;
}

// The window goes quietly: the program hears of no event while the application is ending.
WindowImpl::~WindowImpl() {
    webview_.close();
    if (window_ != nullptr) {
        SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
        DestroyWindow(window_);
    }
}

App& WindowImpl::app() {
    return app_.program();
}

Result<void> WindowImpl::alive() const {
    if (window_ == nullptr) {
        return fail("the window \"" + label_ + "\" has been closed");
    }
    return {};
}

// Showing does not restore a minimized window; it only makes it visible again.
Result<void> WindowImpl::show() {
    return then(alive(), [this] {
        ShowWindow(window_, maximize_when_shown_ ? SW_SHOWMAXIMIZED : SW_SHOW);
        maximize_when_shown_ = false;
    });
}

Result<void> WindowImpl::hide() {
    return then(alive(), [this] { ShowWindow(window_, SW_HIDE); });
}

// Brings the window to the front with the keyboard focus in its page, so that keys reach the
// game after a restore from the tray. A minimized window is left as it is.
Result<void> WindowImpl::focus() {
    return then(alive(), [this] {
        if (IsIconic(window_)) {
            return;
        }
        SetForegroundWindow(window_);
        if (!webview_.take_focus()) {
            SetFocus(window_);
        }
    });
}

Result<void> WindowImpl::minimize() {
    return then(alive(), [this] { ShowWindow(window_, SW_MINIMIZE); });
}

// Back to the state before minimizing (maximized or not), which also shows a hidden window.
Result<void> WindowImpl::unminimize() {
    return then(alive(), [this] {
        if (IsIconic(window_)) {
            ShowWindow(window_, SW_RESTORE);
        }
    });
}

Result<std::string> WindowImpl::title() const {
    return then(alive(), [this] {
        std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window_)) + 1, L'\0');
        text.resize(static_cast<std::size_t>(
            GetWindowTextW(window_, text.data(), static_cast<int>(text.size()))));
        return narrow(text);
    });
}

Result<void> WindowImpl::set_title(std::string_view title) {
    return then(alive(), [this, title] { SetWindowTextW(window_, widen(title).c_str()); });
}

Result<bool> WindowImpl::is_maximizable() const {
    return then(alive(), [this] { return maximizable_; });
}

Result<void> WindowImpl::set_maximizable(bool maximizable) {
    return then(alive(), [this, maximizable] {
        maximizable_ = maximizable;
        apply_frame_style();
    });
}

Result<bool> WindowImpl::is_resizable() const {
    return then(alive(), [this] { return resizable_; });
}

Result<void> WindowImpl::set_resizable(bool resizable) {
    return then(alive(), [this, resizable] {
        resizable_ = resizable;
        apply_frame_style();
    });
}

// In full screen the frame is off: the settings then apply to the frame it gets back.
void WindowImpl::apply_frame_style() {
    const LONG_PTR wanted = frame_style(resizable_, maximizable_);
    if (fullscreen_) {
        style_before_fullscreen_ = (style_before_fullscreen_ & ~frame_bits) | wanted;
        return;
    }
    const LONG_PTR style = GetWindowLongPtrW(window_, GWL_STYLE);
    SetWindowLongPtrW(window_, GWL_STYLE, (style & ~frame_bits) | wanted);
    refresh_frame(window_);
}

// A hidden window, or one in full screen, is maximized when it is shown or leaves full screen.
Result<void> WindowImpl::maximize() {
    if (auto open = alive(); !open) {
        return open;
    }
    if (!maximizable_) {
        return fail("the window may not be maximized");
    }
    if (fullscreen_) {
        placement_before_fullscreen_.showCmd = SW_SHOWMAXIMIZED;
    } else if (!IsWindowVisible(window_)) {
        maximize_when_shown_ = true;
    } else {
        ShowWindow(window_, SW_MAXIMIZE);
    }
    return {};
}

bool WindowImpl::is_maximized() const {
    if (fullscreen_) {
        return placement_before_fullscreen_.showCmd == SW_SHOWMAXIMIZED;
    }
    return window_ != nullptr && IsZoomed(window_) != FALSE;
}

Result<void> WindowImpl::unmaximize() {
    return then(alive(), [this] {
        maximize_when_shown_ = false;
        if (fullscreen_) {
            if (placement_before_fullscreen_.showCmd == SW_SHOWMAXIMIZED) {
                placement_before_fullscreen_.showCmd = SW_SHOWNORMAL;
            }
        } else if (IsZoomed(window_) && IsWindowVisible(window_)) {
            ShowWindow(window_, SW_RESTORE);
        }
    });
}

Result<bool> WindowImpl::is_fullscreen() const {
    return then(alive(), [this] { return fullscreen_; });
}

Result<void> WindowImpl::set_fullscreen(bool fullscreen) {
    return then(alive(), [this, fullscreen] {
        if (fullscreen && !fullscreen_) {
            enter_fullscreen();
        } else if (!fullscreen && fullscreen_) {
            leave_fullscreen();
        }
    });
}

// Borderless, covering the whole monitor that holds the window, taskbar included. The taskbar
// gives way only to a window that is restored before it is sized to the monitor, or that is
// marked for it: this one is both. The placement kept says whether it comes back maximized.
void WindowImpl::enter_fullscreen() {
    const RECT area = monitor_area(window_);
    placement_before_fullscreen_.length = sizeof placement_before_fullscreen_;
    GetWindowPlacement(window_, &placement_before_fullscreen_);
    if (maximize_when_shown_) {
        placement_before_fullscreen_.showCmd = SW_SHOWMAXIMIZED;
        maximize_when_shown_ = false;
    }
    const bool visible = IsWindowVisible(window_) != FALSE;
    if (IsZoomed(window_) && visible) {
        ShowWindow(window_, SW_RESTORE);
    }
    // Restoring a hidden window would show it; it loses the maximized state with its frame.
    style_before_fullscreen_ = GetWindowLongPtrW(window_, GWL_STYLE) & ~LONG_PTR{WS_MAXIMIZE};
    SetWindowLongPtrW(window_, GWL_STYLE, style_before_fullscreen_ & ~frame_bits);
    fullscreen_ = true;
    SetWindowPos(window_, HWND_TOP, area.left, area.top, area.right - area.left,
                 area.bottom - area.top,
                 SWP_FRAMECHANGED | SWP_NOOWNERZORDER | (visible ? 0 : SWP_NOACTIVATE));
    mark_fullscreen_for_taskbar(window_, true);
}

// The window manager may carry out the restore above only after the window was sized to the
// monitor (openbox under Wine does when busy), which Wine passes on as a move back to the
// restored place and size: whatever order its answers come in, the window ends on the monitor.
void WindowImpl::keep_fullscreen_area() {
    RECT now{};
    if (!fullscreen_ || IsIconic(window_) || !GetWindowRect(window_, &now)) {
        return;
    }
    if (const RECT area = monitor_area(window_); !EqualRect(&now, &area)) {
        SetWindowPos(window_, nullptr, area.left, area.top, area.right - area.left,
                     area.bottom - area.top, SWP_NOZORDER | SWP_NOOWNERZORDER | SWP_NOACTIVATE);
    }
}

// Back to the frame, place and state the window had. Setting the placement of a hidden window
// would show it, so a hidden window gets its place now and its state when it is shown.
void WindowImpl::leave_fullscreen() {
    fullscreen_ = false;
    SetWindowLongPtrW(window_, GWL_STYLE, style_before_fullscreen_);
    WINDOWPLACEMENT placement = placement_before_fullscreen_;
    if (!IsWindowVisible(window_)) {
        maximize_when_shown_ = placement.showCmd == SW_SHOWMAXIMIZED;
        placement.showCmd = SW_HIDE;
    }
    SetWindowPlacement(window_, &placement);
    refresh_frame(window_);
    mark_fullscreen_for_taskbar(window_, false);
}

LRESULT CALLBACK WindowImpl::procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<WindowImpl*>(created->lpCreateParams);
        self->window_ = window;
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    }
    auto* self = reinterpret_cast<WindowImpl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (self == nullptr) {
        return DefWindowProcW(window, message, wparam, lparam);
    }
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        self->window_ = nullptr;
        return DefWindowProcW(window, message, wparam, lparam);
    }
    return self->handle_message(window, message, wparam, lparam);
}

LRESULT WindowImpl::handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_CLOSE:
            request_close();
            return 0;
        case WM_DESTROY:
            if (menu_bar_) {
                menu_bar_->release();  // destroyed with the window
            }
            destroyed();
            return 0;
        case WM_COMMAND:
            // Menu choices and accelerators; the page's callback may replace this very menu.
            if (lparam == 0 && menu_bar_ && menu_bar_->choose(LOWORD(wparam))) {
                return 0;
            }
            break;
        case popup_menu_message:
            show_popup();
            return 0;
        case WM_WINDOWPOSCHANGED:
            // Put right once the move is done with: it may come from inside Wine's handling of
            // the window manager's answer.
            if (fullscreen_ && moved_or_sized(*reinterpret_cast<const WINDOWPOS*>(lparam))) {
                PostMessageW(window, fullscreen_area_message, 0, 0);
            }
            break;
        case fullscreen_area_message:
            keep_fullscreen_area();
            return 0;
        case WM_SIZE:
            if (wparam != SIZE_MINIMIZED) {
                webview_.fit();
            }
            deliver(WindowEventKind::resized);
            break;
        case WM_MOVE:
            webview_.parent_moved();
            deliver(WindowEventKind::moved);
            break;
        case WM_ACTIVATE:
            deliver(WindowEventKind::focus_changed);
            break;
        case WM_SETFOCUS:
            webview_.take_focus();
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            SetWindowPos(window, nullptr, suggested->left, suggested->top,
                         suggested->right - suggested->left, suggested->bottom - suggested->top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            deliver(WindowEventKind::scale_factor_changed);
            return 0;
        }
        case WM_SYSCOMMAND:
            // Without its maximize box the window can still be maximized by a double click on
            // its title bar or from its window menu.
            if ((wparam & 0xFFF0) == SC_MAXIMIZE && !maximizable_) {
                return 0;
            }
            break;
        default:
            break;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

void WindowImpl::set_menu_bar(std::unique_ptr<NativeMenu> menu) {
    if (window_ == nullptr) {
        return;
    }
    SetMenu(window_, menu ? menu->handle() : nullptr);
    DrawMenuBar(window_);
    menu_bar_ = std::move(menu);  // the menu it replaced goes now that no window shows it
    webview_.fit();
}

void WindowImpl::popup_later(std::unique_ptr<NativeMenu> menu) {
    popup_ = std::move(menu);
    PostMessageW(window_, popup_menu_message, 0, 0);
}

void WindowImpl::show_popup() {
    const std::unique_ptr<NativeMenu> popup = std::move(popup_);
    POINT pointer{};
    if (!popup || window_ == nullptr || !GetCursorPos(&pointer)) {
        return;
    }
    if (const UINT command = track_popup(popup->handle(), window_, pointer); command != 0) {
        popup->choose(command);
    }
}

bool WindowImpl::translate_accelerator(MSG& message) const {
    if (window_ == nullptr || !menu_bar_ || menu_bar_->accelerators() == nullptr ||
        (message.hwnd != window_ && !IsChild(window_, message.hwnd))) {
        return false;
    }
    return TranslateAcceleratorW(window_, menu_bar_->accelerators(), &message) != 0;
}

// A close request that comes while a message box waits for the player (the confirmation of an
// earlier request) is answered by that box.
void WindowImpl::request_close() {
    if (app_.asking()) {
        return;
    }
    WindowEvent event(WindowEventKind::close_requested);
    deliver_window_event(*this, event);
    if (!event.close_prevented() && window_ != nullptr) {
        DestroyWindow(window_);
    }
}

// The window counts as closed from here on, though its last messages are still to come.
void WindowImpl::destroyed() {
    webview_.close();
    deliver(WindowEventKind::destroyed);
    window_ = nullptr;
    app_.window_destroyed();
}

void WindowImpl::deliver(WindowEventKind kind) {
    WindowEvent event(kind);
    deliver_window_event(*this, event);
}

void deliver_window_event(WindowImpl& window, WindowEvent& event) {
    if (auto handler = window.win_app().assembly().window_event; handler != nullptr) {
        handler(window, event);
    }
}

}  // namespace platform::win32
