#pragma once

#include <string>
#include <string_view>

#include "platform/error.hpp"

namespace platform {

class App;
class Window;

// The engine's own web view object, handed to a function run on the UI thread.
class NativeWebView {
  public:
    // Mutes or unmutes every sound the page plays.
    virtual Result<void> set_audio_muted(bool muted) = 0;

  protected:
    ~NativeWebView() = default;
};

class WebView {
  public:
    virtual Window& window() = 0;
    // Hands the script to the page for execution and returns at once; no result comes back.
    virtual Result<void> evaluate_script(std::string_view script) = 0;
    // Runs `fn` on the UI thread with the engine's web view; done when this returns.
    virtual Result<void> with_native(void (*fn)(NativeWebView&)) = 0;

  protected:
    ~WebView() = default;
};

// Every operation is carried out when it returns (on the UI thread) and reports failure as a value.
class Window {
  public:
    virtual std::string_view label() const = 0;
    virtual App& app() = 0;
    virtual WebView& webview() = 0;

    virtual Result<void> show() = 0;
    virtual Result<void> hide() = 0;
    virtual Result<void> focus() = 0;
    // Iconifies the window; it stays in the taskbar.
    virtual Result<void> minimize() = 0;
    // Restores an iconified window to its earlier state; nothing for a window that is not.
    virtual Result<void> unminimize() = 0;
    virtual Result<std::string> title() const = 0;
    virtual Result<void> set_title(std::string_view title) = 0;
    virtual Result<bool> is_maximizable() const = 0;
    virtual Result<void> set_maximizable(bool maximizable) = 0;
    virtual Result<bool> is_resizable() const = 0;
    virtual Result<void> set_resizable(bool resizable) = 0;
    virtual Result<void> maximize() = 0;
    virtual Result<bool> is_fullscreen() const = 0;
    // Borderless full screen on the monitor that holds the window, or back.
    virtual Result<void> set_fullscreen(bool fullscreen) = 0;

  protected:
    ~Window() = default;
};

enum class WindowEventKind {
    close_requested,
    destroyed,
    resized,
    moved,
    focus_changed,
    scale_factor_changed,
};

class WindowEvent {
  public:
    explicit WindowEvent(WindowEventKind kind) : kind_(kind) {}

    WindowEventKind kind() const { return kind_; }
    // Cancels a pending close; only meaningful for close_requested, during the handler.
    void prevent_close() { close_prevented_ = true; }
    bool close_prevented() const { return close_prevented_; }

  private:
    WindowEventKind kind_;
    bool close_prevented_ = false;
};

enum class PageLoadKind { started, finished };

struct PageLoadEvent {
    PageLoadKind kind;
    std::string url;
};

}  // namespace platform
