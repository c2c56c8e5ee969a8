#pragma once

// The web view of a window: a WebView2 controller hosted in the window's client area.

#include <functional>
#include <memory>
#include <optional>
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

// Mutes `core` through ICoreWebView2_8, which older runtimes lack: then the page cannot be muted.
Result<void> mute(wv2::ICoreWebView2* core, bool muted);

class NativeWebViewImpl final : public NativeWebView {
  public:
    // `muted` keeps the last setting, for a web view made anew.
    NativeWebViewImpl(wv2::ICoreWebView2* core, std::optional<bool>& muted)
        : core_(core), muted_(muted) {}
    Result<void> set_audio_muted(bool muted) override;

  private:
    wv2::ICoreWebView2* core_;
    std::optional<bool>& muted_;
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
    HRESULT listen(wv2::ICoreWebView2* core);
    HRESULT take_accelerators();
    void accelerator_key(wv2::ICoreWebView2AcceleratorKeyPressedEventArgs* args);
    void report_load(PageLoadKind kind, const std::wstring& url);
    void navigation_starting(wv2::ICoreWebView2NavigationStartingEventArgs* args);
    void content_loading(wv2::ICoreWebView2ContentLoadingEventArgs* args);
    void navigation_completed(wv2::ICoreWebView2* sender,
                              wv2::ICoreWebView2NavigationCompletedEventArgs* args);
    void process_failed(wv2::ProcessFailedKind kind);
    void browser_process_failed();
    void restart_failed(const Error& error);

    WindowImpl& window_;
    // Expires with the web view, for the runtime's callbacks that come after it.
    std::shared_ptr<int> alive_ = std::make_shared<int>();
    std::wstring user_data_folder_;
    // The page to load, then the last address the web view went to.
    std::string url_;
    Started started_;
    int attempts_ = 0;
    ComPtr<wv2::ICoreWebView2Environment> environment_;
    ComPtr<wv2::ICoreWebView2Controller> controller_;
    ComPtr<wv2::ICoreWebView2> core_;
    // The last top-level navigation started: its end is judged by whether its document came.
    struct TopNavigation {
        UINT64 id = 0;
        bool committed = false;
        bool error_page = false;
    };
    TopNavigation navigation_;
    core::HangWatch hang_;
    // The page's muted setting, once the tray has set it.
    std::optional<bool> muted_;
    // Made with the first web view, kept when a new one replaces it.
    std::unique_ptr<PageRecovery> recovery_;
};

}  // namespace platform::win32
