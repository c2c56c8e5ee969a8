#include "webview.hpp"

#include <utility>

#include "app.hpp"
#include "startup_failure.hpp"
#include "text.hpp"
#include "webview2_loader.hpp"
#include "window.hpp"

namespace platform::win32 {

namespace {

// Controller creations tried, each from a new environment, before start-up gives up.
constexpr int controller_attempts = 3;

// Success codes other than S_OK pass too, since FAILED looks only at the sign bit. A failure reads
// as the text in `what`, a colon and the code, as in "cannot run the script: " followed by
// hresult_code(hr).
Result<void> checked(HRESULT hr, std::string_view what) {
    if (FAILED(hr)) {
        return fail(std::string(what) + ": " + hresult_code(hr));
    }
    return {};
}

}  // namespace

std::unexpected<Error> start_failure(HRESULT hr) {
    if (hr == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) {
        return fail("cannot start the web view: no WebView2 runtime is installed (" +
                        hresult_code(hr) + ")",
                    ErrorCode::web_engine_missing);
    }
    return fail("cannot start the web view: " + hresult_code(hr));
}

Result<void> mute(wv2::ICoreWebView2* core, bool muted) {
    ComPtr<wv2::ICoreWebView2_8> media;
    if (FAILED(core->QueryInterface(wv2::ICoreWebView2_8::iid,
                                    reinterpret_cast<void**>(media.GetAddressOf())))) {
        return fail("this WebView2 runtime cannot mute a page");
    }
    return checked(media->put_IsMuted(muted ? TRUE : FALSE), "cannot mute the page");
}

Result<void> NativeWebViewImpl::set_audio_muted(bool muted) {
    auto done = mute(core_, muted);
    if (done) {
        muted_ = muted;
    }
    return done;
}

WebViewImpl::~WebViewImpl() {
    // The controller is closed here while the members still exist, because the event handlers
    // added in attach hold a bare `this`.
    close();
}

Window& WebViewImpl::window() {
    return window_;
}

Result<void> WebViewImpl::evaluate_script(std::string_view script) {
    // core_ is set early in attach, so this test passes a little before the first page has begun
    // to load.
    if (!core_) {
        return fail("the web view is not ready");
    }
    if (!window_.win_app().on_ui_thread()) {
        return fail("the web view can only be reached from the UI thread");
    }
    // The script's own result and error are dropped. A caller learns only whether the engine
    // accepted the request, not whether the script ran without an exception.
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
    NativeWebViewImpl native(core_.Get(), muted_);
    fn(native);
    return {};
}

void WebViewImpl::start(std::wstring user_data_folder, std::string url, Started started) {
    user_data_folder_ = std::move(user_data_folder);
    // An existing recovery is kept, so what it has counted survives a restart. It is given a copy
    // of `url`, which is why this stands before the move into url_.
    if (!recovery_) {
        recovery_ = std::make_unique<PageRecovery>(*this, url);
    }
    url_ = std::move(url);
    started_ = std::move(started);
    // Each start gets the full number of attempts; create counts them up again from 1.
    attempts_ = 0;
    create();
}

// One attempt: a new environment, then the controller in it.
void WebViewImpl::create() {
    ++attempts_;
    std::weak_ptr<void> alive = alive_;
    auto created = make_handler<wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
        [this, alive](HRESULT error, wv2::ICoreWebView2Environment* environment) {
            if (alive.expired()) {
                return S_OK;
            }
            if (FAILED(error) || environment == nullptr) {
                finish(start_failure(FAILED(error) ? error : E_POINTER));
            } else {
                create_controller(environment);
            }
            return S_OK;
        });
    if (const HRESULT requested = create_environment(user_data_folder_, created.Get());
        FAILED(requested)) {
        finish(start_failure(requested));
    }
}

void WebViewImpl::create_controller(wv2::ICoreWebView2Environment* environment) {
    // The callback's pointer is borrowed. The counted copy, captured by the lambda below, keeps
    // the environment alive until the controller arrives and attach needs it.
    ComPtr<wv2::ICoreWebView2Environment> env(environment);
    std::weak_ptr<void> alive = alive_;
    auto created = make_handler<wv2::ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        [this, alive, env](HRESULT error, wv2::ICoreWebView2Controller* controller) {
            if (alive.expired()) {
                // The controller has arrived for a web view that no longer exists. Nobody else
                // will own it, so it is closed here instead of being left running in the window.
                if (controller != nullptr) {
                    controller->Close();
                }
                return S_OK;
            }
            if (FAILED(error) || controller == nullptr) {
                // A good attach reports nothing here, because the outcome waits for the page
                // script. A failed one ends the start without another attempt.
                controller_failed(FAILED(error) ? error : E_POINTER);
            } else if (const HRESULT hr = attach(controller, env.Get()); FAILED(hr)) {
                finish(checked(hr, "cannot create the web view"));
            }
            return S_OK;
        });
    if (const HRESULT requested =
            environment->CreateCoreWebView2Controller(window_.handle(), created.Get());
        FAILED(requested)) {
        controller_failed(requested);
    }
}

// As the runtime documents: a failed controller creation is tried again from a new environment,
// except when the runtime says its state forbids it (another process holds the user-data
// folder with other options).
void WebViewImpl::controller_failed(HRESULT error) {
    // With a limit of 3, failures at attempts_ 1 and 2 call create again, which raises the count
    // to 2 and 3. The third failure finds 3 < 3 false and is reported.
    if (error != HRESULT_FROM_WIN32(ERROR_INVALID_STATE) && attempts_ < controller_attempts) {
        create();
        return;
    }
    finish(checked(error, "cannot create the web view"));
}

void WebViewImpl::finish(Result<void> outcome) {
    if (started_) {
        // started_ is emptied before the callback runs. A second outcome is therefore ignored, and
        // a callback that calls start again does not have its new started_ wiped afterwards.
        std::exchange(started_, nullptr)(std::move(outcome));
    }
}

HRESULT WebViewImpl::attach(wv2::ICoreWebView2Controller* controller,
                            wv2::ICoreWebView2Environment* environment) {
    controller_ = controller;
    environment_ = environment;
    if (HRESULT hr = controller_->get_CoreWebView2(core_.ReleaseAndGetAddressOf()); FAILED(hr)) {
        return hr;
    }
    fit();
    navigation_ = {};
    if (muted_) {
        // the tray's setting, on a web view made anew
        static_cast<void>(mute(core_.Get(), *muted_));
    }
    if (HRESULT hr = listen(core_.Get()); FAILED(hr)) {
        return hr;
    }
    if (HRESULT hr = take_accelerators(); FAILED(hr)) {
        return hr;
    }
    // The page script applies to documents created after its completion has arrived: the first
    // page waits for it.
    std::weak_ptr<void> alive = alive_;
    return window_.win_app().bridge()->attach(
        *this, core_.Get(), environment, [this, alive](HRESULT added) {
            if (alive.expired()) {
                return;
            }
            const HRESULT hr = FAILED(added) ? added : core_->Navigate(widen(url_).c_str());
            finish(checked(hr, "cannot create the web view"));
        });
}

HRESULT WebViewImpl::listen(wv2::ICoreWebView2* core) {
    auto starting = make_handler<wv2::ICoreWebView2NavigationStartingEventHandler>(
        [this](wv2::ICoreWebView2*, wv2::ICoreWebView2NavigationStartingEventArgs* args) {
            navigation_starting(args);
            return S_OK;
        });
    auto content = make_handler<wv2::ICoreWebView2ContentLoadingEventHandler>(
        [this](wv2::ICoreWebView2*, wv2::ICoreWebView2ContentLoadingEventArgs* args) {
            content_loading(args);
            return S_OK;
        });
    auto failed = make_handler<wv2::ICoreWebView2ProcessFailedEventHandler>(
        [this](wv2::ICoreWebView2*, wv2::ICoreWebView2ProcessFailedEventArgs* args) {
            wv2::ProcessFailedKind kind{};
            if (SUCCEEDED(args->get_ProcessFailedKind(&kind))) {
                process_failed(kind);
            }
            return S_OK;
        });
    auto completed = make_handler<wv2::ICoreWebView2NavigationCompletedEventHandler>(
        [this](wv2::ICoreWebView2* sender, wv2::ICoreWebView2NavigationCompletedEventArgs* args) {
            navigation_completed(sender, args);
            return S_OK;
        });
    wv2::EventToken token{};
    if (HRESULT hr = core->add_NavigationStarting(starting.Get(), &token); FAILED(hr)) {
        return hr;
    }
    if (HRESULT hr = core->add_ContentLoading(content.Get(), &token); FAILED(hr)) {
        return hr;
    }
    if (HRESULT hr = core->add_NavigationCompleted(completed.Get(), &token); FAILED(hr)) {
        return hr;
    }
    return core->add_ProcessFailed(failed.Get(), &token);
}

// Keys typed into the page go to the engine's own window, never through the program's message
// loop: the engine hands over those that may be accelerators, and the page menu's are taken here.
HRESULT WebViewImpl::take_accelerators() {
    auto pressed = make_handler<wv2::ICoreWebView2AcceleratorKeyPressedEventHandler>(
        [this](wv2::ICoreWebView2Controller*,
               wv2::ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
            accelerator_key(args);
            return S_OK;
        });
    wv2::EventToken token{};
    return controller_->add_AcceleratorKeyPressed(pressed.Get(), &token);
}

void WebViewImpl::accelerator_key(wv2::ICoreWebView2AcceleratorKeyPressedEventArgs* args) {
    wv2::KeyEventKind kind{};
    UINT key = 0;
    INT lparam = 0;
    if (FAILED(args->get_KeyEventKind(&kind)) ||
        (kind != wv2::key_down && kind != wv2::system_key_down) ||
        FAILED(args->get_VirtualKey(&key)) || FAILED(args->get_KeyEventLParam(&lparam))) {
        return;
    }
    MSG message{};
    message.hwnd = window_.handle();
    message.message = kind == wv2::key_down ? WM_KEYDOWN : WM_SYSKEYDOWN;
    message.wParam = key;
    message.lParam = lparam;
    if (window_.translate_accelerator(message)) {
        args->put_Handled(TRUE);
    }
}

// A reload of the error page is the player's retry: the recovery loads the failed address
// instead, and the error page stays until that one starts.
void WebViewImpl::navigation_starting(wv2::ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR uri = nullptr;
    UINT64 id = 0;
    if (FAILED(args->get_Uri(&uri))) {
        return;
    }
    std::wstring address = take_co_string(uri);
    if (FAILED(args->get_NavigationId(&id))) {
        return;
    }
    if (!recovery_->starting(narrow(address))) {
        args->put_Cancel(TRUE);
        return;
    }
    navigation_ = {id};
    url_ = narrow(address);
    window_.win_app().bridge()->navigation_started(*this, url_);
    report_load(PageLoadKind::started, address);
}

// The navigation committed: its document (or the engine's error page for it) replaces the old
// one, which goes with what it registered.
void WebViewImpl::content_loading(wv2::ICoreWebView2ContentLoadingEventArgs* args) {
    UINT64 id = 0;
    BOOL error_page = FALSE;
    if (SUCCEEDED(args->get_NavigationId(&id)) && id == navigation_.id) {
        navigation_.committed = true;
        navigation_.error_page = SUCCEEDED(args->get_IsErrorPage(&error_page)) && error_page;
    }
    hang_.document_gone();
    window_.win_app().bridge()->document_started(*this);
}

// Only the last navigation started counts, and only once its document came: one that never
// committed (a download, a 204 answer, one cancelled or replaced) leaves the page as it is. The
// HTTP status comes with newer runtimes only; without it a server error is the server's page.
void WebViewImpl::navigation_completed(wv2::ICoreWebView2* sender,
                                       wv2::ICoreWebView2NavigationCompletedEventArgs* args) {
    UINT64 id = 0;
    LPWSTR uri = nullptr;
    if (FAILED(args->get_NavigationId(&id)) || id != navigation_.id ||
        FAILED(sender->get_Source(&uri))) {
        return;
    }
    std::wstring address = take_co_string(uri);
    core::NavigationReport report;
    BOOL success = FALSE;
    report.success = SUCCEEDED(args->get_IsSuccess(&success)) && success != FALSE;
    args->get_WebErrorStatus(&report.web_error_status);
    ComPtr<wv2::ICoreWebView2NavigationCompletedEventArgs2> with_status;
    if (SUCCEEDED(args->QueryInterface(wv2::ICoreWebView2NavigationCompletedEventArgs2::iid,
                                       reinterpret_cast<void**>(with_status.GetAddressOf())))) {
        with_status->get_HttpStatusCode(&report.http_status);
    }
    report.committed = navigation_.committed;
    report.error_page = navigation_.error_page;
    recovery_->completed(narrow(address), report);
    if (navigation_.committed) {
        report_load(PageLoadKind::finished, address);
    }
}

// A page whose render process ended, or one of whose frames lost its render process (the game
// may live in that frame), or that has hung for a while (a busy page is reported every few
// seconds until it answers, and is waited for), is loaded again, at most three times a minute,
// then the error page shows. Other processes' failures the runtime recovers from itself.
void WebViewImpl::process_failed(wv2::ProcessFailedKind kind) {
    if (kind == wv2::render_process_exited || kind == wv2::frame_render_process_exited) {
        recovery_->process_gone();
    } else if (kind == wv2::render_process_unresponsive) {
        if (hang_.unresponsive(core::HangWatch::Clock::now())) {
            recovery_->process_gone();
        }
    } else if (kind == wv2::browser_process_exited) {
        std::weak_ptr<void> alive = alive_;
        window_.win_app().post([this, alive] {
            if (!alive.expired() && window_.open()) {
                browser_process_failed();
            }
        });
    }
}

// The browser process's end takes the web view and its environment: both are closed, and made
// anew at the address the recovery gives once the old processes have gone and let go of the
// user-data folder (BrowserProcessExited; runtimes without it: at once).
void WebViewImpl::browser_process_failed() {
    ComPtr<wv2::ICoreWebView2Environment5> processes;
    const bool reported =
        environment_ && SUCCEEDED(environment_->QueryInterface(
                            wv2::ICoreWebView2Environment5::iid,
                            reinterpret_cast<void**>(processes.GetAddressOf())));
    close();
    environment_.Reset();
    std::weak_ptr<void> alive = alive_;
    auto make_anew = [this, alive] {
        if (!alive.expired() && window_.open()) {
            recovery_->process_gone();
        }
    };
    if (!reported) {
        make_anew();
        return;
    }
    auto exited = make_handler<wv2::ICoreWebView2BrowserProcessExitedEventHandler>(
        [&app = window_.win_app(), make_anew](wv2::ICoreWebView2Environment*,
                                              wv2::ICoreWebView2BrowserProcessExitedEventArgs*) {
            app.post(make_anew);
            return S_OK;
        });
    wv2::EventToken token{};
    if (FAILED(processes->add_BrowserProcessExited(exited.Get(), &token))) {
        make_anew();
    }
}

// The web view could not be made again: the window would stay blank, so the player is told, and
// the program ends.
void WebViewImpl::restart_failed(const Error& error) {
    std::weak_ptr<void> alive = alive_;
    window_.win_app().post([this, alive, error] {
        if (alive.expired()) {
            return;
        }
        const std::string& product = window_.win_app().context().config.product_name;
        show_fatal_error(product, "游戏页面意外终止，且无法重新载入。请重新启动 " + product + "。",
                         "The game page stopped and could not be loaded again. Please start " +
                             product + " again.",
                         error);
        window_.win_app().exit(1);
    });
}

void WebViewImpl::go_to(std::string address) {
    std::weak_ptr<void> alive = alive_;
    window_.win_app().post([this, alive, address = std::move(address)] {
        if (alive.expired() || !window_.open()) {
            return;
        }
        if (started_) {
            url_ = address;  // being made: its first page
        } else if (core_) {
            core_->Navigate(widen(address).c_str());
        } else {
            start(user_data_folder_, address, [this, alive](Result<void> started) {
                if (!alive.expired() && !started) {
                    restart_failed(started.error());
                }
            });
        }
    });
}

void WebViewImpl::report_load(PageLoadKind kind, const std::wstring& url) {
    // The hook is optional; without one, the event is not built at all.
    if (auto hook = window_.win_app().assembly().page_load; hook != nullptr) {
        hook(*this, PageLoadEvent{kind, narrow(url)});
    }
}

void WebViewImpl::fit() {
    if (controller_) {
        // A client rectangle starts at 0,0, which is also the origin the controller's bounds use.
        // A client area of 800 by 600 gives {0, 0, 800, 600}.
        RECT client{};
        GetClientRect(window_.handle(), &client);
        controller_->put_Bounds(client);
    }
}

void WebViewImpl::parent_moved() {
    if (controller_) {
        // A move of the top-level window leaves the bounds unchanged, so fit would tell the engine
        // nothing; things it places by screen position need this call.
        controller_->NotifyParentWindowPositionChanged();
    }
}

void WebViewImpl::post_message(std::string_view message) {
    // With no web view the message is dropped, not queued.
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
        // Close shuts the browser side down even if someone else still holds a reference. Both
        // pointers are then emptied, so a second call does nothing, while url_, the folder and the
        // recovery remain for a restart.
        controller_->Close();
    }
    core_.Reset();
    controller_.Reset();
}

}  // namespace platform::win32
