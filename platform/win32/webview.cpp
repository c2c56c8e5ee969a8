#include "webview.hpp"

#include "app.hpp"
#include "text.hpp"
#include "window.hpp"

namespace platform::win32 {

namespace {

Result<void> checked(HRESULT hr, std::string_view what) {
    if (FAILED(hr)) {
        return fail(std::string(what) + ": " + hresult_code(hr));
    }
    return {};
}

}  // namespace

Result<void> NativeWebViewImpl::set_audio_muted(bool muted) {
    ComPtr<wv2::ICoreWebView2_8> media;
    if (FAILED(core_->QueryInterface(wv2::ICoreWebView2_8::iid,
                                     reinterpret_cast<void**>(media.GetAddressOf())))) {
        return fail("this WebView2 runtime cannot mute a page");
    }
    return checked(media->put_IsMuted(muted ? TRUE : FALSE), "cannot mute the page");
}

WebViewImpl::~WebViewImpl() {
    close();
}

Window& WebViewImpl::window() {
    return window_;
}

Result<void> WebViewImpl::evaluate_script(std::string_view script) {
    if (!core_) {
        return fail("the web view is not ready");
    }
    if (!window_.win_app().on_ui_thread()) {
        return fail("the web view can only be reached from the UI thread");
    }
    auto ignore_result = make_handler<wv2::ICoreWebView2ExecuteScriptCompletedHandler>(
        [](HRESULT, LPCWSTR) { return S_OK; });
    return checked(core_->ExecuteScript(widen(script).c_str(), ignore_result.Get()),
                   "cannot run the script");
}

Result<void> WebViewImpl::with_native(void (*fn)(NativeWebView&)) {
    if (!core_) {
        return fail("the web view is not ready");
    }
    if (!window_.win_app().on_ui_thread()) {
        return fail("the web view can only be reached from the UI thread");
    }
    NativeWebViewImpl native(core_.Get());
    fn(native);
    return {};
}

void WebViewImpl::start(wv2::ICoreWebView2Environment* environment, std::string url,
                        Started started) {
    ComPtr<wv2::ICoreWebView2Environment> env(environment);
    auto created = make_handler<wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [this, env, url, started](HRESULT error, wv2::ICoreWebView2Controller* controller) {
            const HRESULT hr = FAILED(error) ? error : attach(controller, env.Get(), url);
            started(checked(hr, "cannot create the web view"));
            return S_OK;
        });
    const HRESULT requested =
        environment->CreateCoreWebView2Controller(window_.handle(), created.Get());
    if (FAILED(requested)) {
        started(checked(requested, "cannot create the web view"));
    }
}

HRESULT WebViewImpl::attach(wv2::ICoreWebView2Controller* controller,
                            wv2::ICoreWebView2Environment* environment, const std::string& url) {
    if (controller == nullptr) {
        return E_POINTER;
    }
    controller_ = controller;
    if (HRESULT hr = controller_->get_CoreWebView2(core_.ReleaseAndGetAddressOf()); FAILED(hr)) {
        return hr;
    }
    fit();
    if (HRESULT hr = window_.win_app().bridge()->attach(*this, core_.Get(), environment);
        FAILED(hr)) {
        return hr;
    }
    auto starting = make_handler<wv2::ICoreWebView2NavigationStartingEventHandler>(
        [this](wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationStartingEventArgs* args) {
            LPWSTR uri = nullptr;
            args->get_Uri(&uri);
            const std::wstring address = take_co_string(uri);
            window_.win_app().bridge()->document_changed(*this, narrow(address));
            report_load(PageLoadKind::started, address);
            return S_OK;
        });
    auto completed = make_handler<wv2::ICoreWebView2NavigationCompletedEventHandler>(
        [this](wv2::ICoreWebView2* sender, wv2::ICoreWebView2NavigationCompletedEventArgs*) {
            LPWSTR uri = nullptr;
            sender->get_Source(&uri);
            report_load(PageLoadKind::finished, take_co_string(uri));
            return S_OK;
        });
    wv2::EventToken token{};
    if (HRESULT hr = core_->add_NavigationStarting(starting.Get(), &token); FAILED(hr)) {
        return hr;
    }
    if (HRESULT hr = core_->add_NavigationCompleted(completed.Get(), &token); FAILED(hr)) {
        return hr;
    }
    return core_->Navigate(widen(url).c_str());
}

void WebViewImpl::report_load(PageLoadKind kind, std::wstring url) {
    if (auto hook = window_.win_app().assembly().page_load; hook != nullptr) {
        hook(*this, PageLoadEvent{kind, narrow(url)});
    }
}

void WebViewImpl::fit() {
    if (controller_) {
        RECT client{};
        GetClientRect(window_.handle(), &client);
        controller_->put_Bounds(client);
    }
}

void WebViewImpl::parent_moved() {
    if (controller_) {
        controller_->NotifyParentWindowPositionChanged();
    }
}

void WebViewImpl::post_message(std::string_view message) {
    if (core_) {
        core_->PostWebMessageAsString(widen(message).c_str());
    }
}

bool WebViewImpl::take_focus() {
    return controller_ && SUCCEEDED(controller_->MoveFocus(wv2::move_focus_programmatic));
}

void WebViewImpl::use_engine_script_dialogs(bool engine) {
    ComPtr<wv2::ICoreWebView2Settings> settings;
    if (core_ && SUCCEEDED(core_->get_Settings(settings.GetAddressOf()))) {
        settings->put_AreDefaultScriptDialogsEnabled(engine ? TRUE : FALSE);
    }
}

void WebViewImpl::close() {
    if (controller_) {
        controller_->Close();
    }
    core_.Reset();
    controller_.Reset();
}

}  // namespace platform::win32
