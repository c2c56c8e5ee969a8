#pragma once

// The web view of a window: a WebView2 controller hosted in the window's client area.

#include <functional>
#include <memory>
#include <string>

#include "com.hpp"
#include "platform/window.hpp"
#include "recovery.hpp"
#include "webview2.hpp"
#include "win.hpp"

namespace platform::win32 {

class WindowImpl;

// The fatal start-up error for a runtime that could not be started.
std::unexpected<Error> start_failure(HRESULT hr);

class NativeWebViewImpl final : public NativeWebView {
  public:
    explicit NativeWebViewImpl(wv2::ICoreWebView2* core) : core_(core) {}
    // Through ICoreWebView2_8, which older runtimes lack: then the page cannot be muted.
    Result<void> set_audio_muted(bool muted) override;

  private:
    wv2::ICoreWebView2* core_;
};

class WebViewImpl final : public WebView {
  public:
    explicit WebViewImpl(WindowImpl& window) : window_(window) {}
    ~WebViewImpl();
    WebViewImpl(const WebViewImpl&) = delete;
    WebViewImpl& operator=(const WebViewImpl&) = delete;

    Window& window() override;
    Result<void> evaluate_script(std::string_view script) override;
    Result<void> with_native(void (*fn)(NativeWebView&)) override;

    using Started = std::function<void(Result<void>)>;
    // Creates an environment and the controller in the window, and starts loading `url` once
    // the page script is in place; `started` hears, on the UI thread, when the web view is
    // loading or why it could not be made.
    void start(std::wstring user_data_folder, std::string url, Started started);
    // Keeps the web view filling the window's client area.
    void fit();
    void parent_moved();
    // Posts a message to the page's top-level document (the page script's channel).
    void post_message(std::string_view message);
    // Gives the page the keyboard focus; false while there is no web view yet.
    bool take_focus();
    // Whether the engine shows the next document's alert, confirm, prompt and beforeunload boxes
    // itself; otherwise they come to the bridge.
    void use_engine_script_dialogs(bool engine);
    // Goes to `address` from the message loop, never inside the engine's callbacks; a web view
    // whose browser process has ended is made anew there first.
    void go_to(std::string address);
    void close();

  private:
    void create();
    void create_controller(wv2::ICoreWebView2Environment* environment);
    void controller_failed(HRESULT error);
    void finish(Result<void> outcome);
    HRESULT attach(wv2::ICoreWebView2Controller* controller,
                   wv2::ICoreWebView2Environment* environment);
    void report_load(PageLoadKind kind, const std::wstring& url);
    void navigation_starting(wv2::ICoreWebView2NavigationStartingEventArgs* args);
    void navigation_completed(wv2::ICoreWebView2* sender,
                              wv2::ICoreWebView2NavigationCompletedEventArgs* args);
    void process_failed(wv2::ProcessFailedKind kind);

    WindowImpl& window_;
    // Expires with the web view, for the runtime's callbacks that come after it.
    std::shared_ptr<int> alive_ = std::make_shared<int>();
    std::wstring user_data_folder_;
    // The page to load, then the last address the web view went to.
    std::string url_;
    Started started_;
    int attempts_ = 0;
    ComPtr<wv2::ICoreWebView2Controller> controller_;
    ComPtr<wv2::ICoreWebView2> core_;
    // Made with the first web view, kept when a new one replaces it.
    std::unique_ptr<PageRecovery> recovery_;
};

}  // namespace platform::win32
