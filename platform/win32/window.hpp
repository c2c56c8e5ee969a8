#pragma once

// A top-level window holding one web view.

#include <memory>
#include <string>

#include "menus.hpp"
#include "platform/app.hpp"
#include "webview.hpp"
#include "win.hpp"

namespace platform::win32 {

class AppImpl;

class WindowImpl final : public Window {
  public:
    static constexpr const wchar_t* class_name = L"Velmoria.Window";

    // Creates the window, hidden unless the configuration says visible, sized to its client
    // area at the monitor's scale.
    static Result<std::unique_ptr<WindowImpl>> create(AppImpl& app, const WindowConfig& config);
    ~WindowImpl();
    WindowImpl(const WindowImpl&) = delete;
    WindowImpl& operator=(const WindowImpl&) = delete;

    std::string_view label() const override { return label_; }
    App& app() override;
    WebView& webview() override { return webview_; }
    Result<void> show() override;
    Result<void> hide() override;
    Result<void> focus() override;
    Result<void> minimize() override;
    Result<void> unminimize() override;
    Result<std::string> title() const override;
    Result<void> set_title(std::string_view title) override;
    Result<bool> is_maximizable() const override;
    Result<void> set_maximizable(bool maximizable) override;
    Result<bool> is_resizable() const override;
    Result<void> set_resizable(bool resizable) override;
    Result<void> maximize() override;
    Result<bool> is_fullscreen() const override;
    Result<void> set_fullscreen(bool fullscreen) override;

    // Whether the window is maximized; in full screen, whether it comes back maximized.
    bool is_maximized() const;
    // Back from maximized, as the frame's restore button does; a window in full screen comes
    // back from it unmaximized, and a hidden one is no longer maximized when it is shown (it
    // keeps a maximized state it had before it was hidden: restoring would show it).
    Result<void> unmaximize();
    // The window's style; in full screen, that of the frame it gets back.
    LONG_PTR framed_style() const {
        return fullscreen_ ? style_before_fullscreen_ : GetWindowLongPtrW(window_, GWL_STYLE);
    }

    HWND handle() const { return window_; }
    // The handle while the window is on screen, so that a box comes up over it; null otherwise.
    HWND box_owner() const {
        return window_ != nullptr && IsWindowVisible(window_) ? window_ : nullptr;
    }
    AppImpl& win_app() { return app_; }
    WebViewImpl& web_view() { return webview_; }
    bool open() const { return window_ != nullptr; }

    // A page's menu as the window's menu (null: none), its accelerators working while the window
    // is active.
    void set_menu_bar(std::unique_ptr<NativeMenu> menu);
    // Pops the menu up at the pointer once the message being handled is done: a popup's modal
    // loop must not run inside a web view's callback.
    void popup_later(std::unique_ptr<NativeMenu> menu);
    // Turns a key message into a command of the menu bar's accelerators; true when it did.
    bool translate_accelerator(MSG& message) const;

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

  private:
    WindowImpl(AppImpl& app, const WindowConfig& config);
    Result<void> alive() const;
    LRESULT handle_message(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    void request_close();
    void destroyed();
    void deliver(WindowEventKind kind);
    void apply_frame_style();
    void enter_fullscreen();
    void leave_fullscreen();
    void keep_fullscreen_area();
    void show_popup();

    AppImpl& app_;
    std::string label_;
    HWND window_ = nullptr;
    WebViewImpl webview_;
    bool resizable_;
    bool maximizable_;
    // A maximize asked of a hidden window, carried out when it is shown.
    bool maximize_when_shown_ = false;
    bool fullscreen_ = false;
    LONG_PTR style_before_fullscreen_ = 0;
    WINDOWPLACEMENT placement_before_fullscreen_{};
    std::unique_ptr<NativeMenu> menu_bar_;
    std::unique_ptr<NativeMenu> popup_;
};

// Posted to a window to pop up its waiting page menu.
constexpr UINT popup_menu_message = WM_APP + 4;
// Posted to a window in full screen that was moved or sized off its monitor's area.
constexpr UINT fullscreen_area_message = WM_APP + 5;

// Dispatches a window event to the program's handler.
void deliver_window_event(WindowImpl& window, WindowEvent& event);

}  // namespace platform::win32
