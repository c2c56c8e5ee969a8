/*
 * Brings the program up on one UI thread, runs its message loop and takes it down again.
 * run_application calls run, which enters COM, builds an AppImpl in the fixed order services,
 * windows, web views, program setup, and then loops until a quit message. A hidden window receives
 * posted tasks, hotkeys, tray and notification events, and handle_message passes them to the
 * member concerned. The last window to close posts the quit, and exit_code_ becomes the result. A
 * failed build step travels up as a value.
 */
#include "app.hpp"

#include <shellapi.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <utility>

#include "com.hpp"
#include "private_folder.hpp"
#include "services.hpp"
#include "shell.hpp"
#include "startup_failure.hpp"
#include "taskbar.hpp"
#include "text.hpp"
#include "webview2_loader.hpp"

namespace platform::win32 {

namespace {

constexpr const wchar_t* message_class_name = L"Velmoria.Messages";
// Carries a task posted to the UI thread (AppImpl::post); after the tray's message.
constexpr UINT task_message = tray_message + 1;

// How long the web-view runtime may take to create the web views before start-up gives up.
constexpr auto web_view_start_limit = std::chrono::seconds(60);

// Dispatches messages until `done` holds. False when the time ran out or the loop was told to
// quit first; the quit stays queued for the event loop.
template <class Done>
bool dispatch_until(Done done, std::chrono::steady_clock::time_point deadline) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    MSG message;
    // The condition is tested before the clock, so work that finished late still counts as done.
    // Less than a whole millisecond left truncates to 0 and counts as run out.
    while (!done()) {
        const auto left = duration_cast<milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            return false;
        }
        // MWMO_INPUTAVAILABLE makes the wait return for messages that are already queued but were
        // seen by an earlier peek; without it the thread could sleep on beside them. The result is
        // not needed, as the loop tests the condition and the time again.
        MsgWaitForMultipleObjectsEx(0, nullptr, static_cast<DWORD>(left.count()), QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                // The peek has already taken the quit off the queue, so it is posted again with
                // the same code.
                PostQuitMessage(static_cast<int>(message.wParam));
                return false;
            }
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return true;
}

// What the web views' start-up has come to; shared with the runtime's callbacks, which may
// outlive the wait for them.
struct WebViewStart {
    std::size_t waiting = 0;
    std::optional<Error> failure;

    // Counts failures down like successes, so one failing view cannot hold up the wait. With three
    // windows and a failure in the second, waiting goes 3, 2, 1, 0 and failure keeps the second's
    // error; later errors are dropped. The test for zero keeps the unsigned count from wrapping.
    void finished(Result<void> started) {
        waiting = waiting > 0 ? waiting - 1 : 0;
        if (!started && !failure) {
            failure = started.error();
        }
    }
};

// One window class serves every window, so a single dark window gives all of them the black
// background. Stock and system brushes are not ours to delete.
HBRUSH background_brush(const Config& config) {
    const bool dark = std::ranges::any_of(
        config.windows, [](const WindowConfig& window) { return window.theme == Theme::dark; });
    return dark ? static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)) : GetSysColorBrush(COLOR_WINDOW);
}

}  // namespace

AppImpl::AppImpl(Assembly assembly, Context context)
    : assembly_(std::move(assembly)),
      context_(std::move(context)),
      ui_thread_(GetCurrentThreadId()),
      taskbar_created_(RegisterWindowMessageW(L"TaskbarCreated")) {}

AppImpl::~AppImpl() {
    if (message_window_ != nullptr) {
        MSG message;
        // Each queued task message owns the function in its lParam, and destroying the window
        // would drop the messages and leak them. The tasks are deleted without being run.
        while (PeekMessageW(&message, message_window_, task_message, task_message, PM_REMOVE)) {
            delete reinterpret_cast<std::function<void()>*>(message.lParam);
        }
    }
    // The keys first: their watchers report to the program's key services until they stop.
    hotkeys_.reset();
    // The program was built on the host, so it goes before it. The message window goes last,
    // because the hotkeys, the tray and the host all hold its handle.
    program_.reset();
    tray_.reset();
    windows_.clear();
    bridge_.reset();
    host_.reset();  // lets go of the pages' keys while their window is still there
    if (message_window_ != nullptr) {
        DestroyWindow(message_window_);
    }
    // A class can be unregistered only once no window of it is left.
    UnregisterClassW(WindowImpl::class_name, GetModuleHandleW(nullptr));
    UnregisterClassW(message_class_name, GetModuleHandleW(nullptr));
}

Result<void> AppImpl::register_classes() {
    // Kept in a member because the class goes on using the handle after this method returns.
    default_icon_ = make_icon(context_.default_window_icon);
    WNDCLASSEXW windows{};
    windows.cbSize = sizeof windows;
    windows.lpfnWndProc = WindowImpl::procedure;
    windows.hInstance = GetModuleHandleW(nullptr);
    windows.hIcon = default_icon_.get();
    windows.hIconSm = default_icon_.get();
    windows.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    windows.hbrBackground = background_brush(context_.config);
    windows.lpszClassName = WindowImpl::class_name;
    WNDCLASSEXW messages{};
    messages.cbSize = sizeof messages;
    messages.lpfnWndProc = message_procedure;
    messages.hInstance = GetModuleHandleW(nullptr);
    messages.lpszClassName = message_class_name;
    // The first failure skips the second call, so GetLastError still describes the one that
    // failed.
    if (RegisterClassExW(&windows) == 0 || RegisterClassExW(&messages) == 0) {
        return fail("cannot register the window classes: " +
                    hresult_code(HRESULT_FROM_WIN32(GetLastError())));
    }
    return {};
}

App& AppImpl::program() {
    return *program_;
}

Result<void> AppImpl::build() {
    if (auto started = start_services(); !started) {
        return started;
    }
    if (auto created = create_windows(); !created) {
        return created;
    }
    if (auto loading = start_web_views(); !loading) {
        return loading;
    }
    return run_setup();
}

Result<void> AppImpl::start_services() {
    if (auto registered = register_classes(); !registered) {
        return registered;
    }
    // Passes this as the creation parameter, which message_procedure stores in the window. It is a
    // top-level window without WS_VISIBLE, not a message-only one, since broadcasts such as
    // TaskbarCreated do not reach message-only windows.
    message_window_ = CreateWindowExW(0, message_class_name, L"", WS_POPUP, 0, 0, 0, 0, nullptr,
                                      nullptr, GetModuleHandleW(nullptr), this);
    if (message_window_ == nullptr) {
        return fail("cannot create the message window: " +
                    hresult_code(HRESULT_FROM_WIN32(GetLastError())));
    }
    hotkeys_ = std::make_unique<Hotkeys>(message_window_, program_hotkey_ids);
    tray_ = std::make_unique<Tray>(message_window_);
    host_ = std::make_unique<WinServiceHost>(*this, deliveries_, message_window_);
    program_ = std::make_unique<core::ProgramApp>(*host_);
    for (const Plugin& plugin : assembly_.plugins) {
        if (auto added = registered_.add(plugin.kind); !added) {
            return added;
        }
    }
    return {};
}

Result<void> AppImpl::create_windows() {
    for (const WindowConfig& config : context_.config.windows) {
        auto window = WindowImpl::create(*this, config);
        if (!window) {
            return std::unexpected(window.error());
        }
        // Keeps windows_ in the order of the configuration; start_web_views pairs the two by
        // index.
        windows_.push_back(std::move(*window));
    }
    return {};
}

// Starts a web view in every window, each loading its window's page; waits, dispatching
// messages, until all are loading.
Result<void> AppImpl::start_web_views() {
    if (windows_.empty()) {
        return {};
    }
    const auto folder = user_data_folder(context_.config.identifier);
    if (!folder) {
        return std::unexpected(folder.error());
    }
    // Before the engine writes anything there.
    if (auto made = make_private_folder(*folder); !made) {
        return made;
    }
    bridge_ = std::make_unique<Bridge>(*this);
    auto start = std::make_shared<WebViewStart>();
    // Set before the first start, so that a callback arriving at once is already counted.
    start->waiting = windows_.size();
    for (std::size_t i = 0; i < windows_.size(); ++i) {
        windows_[i]->web_view().start(
            *folder, context_.config.windows[i].url,
            [start](Result<void> started) { start->finished(std::move(started)); });
    }
    // One limit shared by all the views, not one for each.
    const auto deadline = std::chrono::steady_clock::now() + web_view_start_limit;
    if (!dispatch_until([&start] { return start->waiting == 0; }, deadline)) {
        return fail("the WebView2 runtime did not create the web views");
    }
    if (const auto& failure = start->failure) {
        return std::unexpected(*failure);
    }
    return {};
}

Result<void> AppImpl::run_setup() {
    return assembly_.setup != nullptr ? assembly_.setup(*program_) : Result<void>{};
}

int AppImpl::run_loop() {
    // True for an empty list as well: without an open window nothing would post the quit, and the
    // loop would wait for ever.
    if (std::ranges::none_of(windows_, [](const auto& window) { return window->open(); })) {
        return exit_code_;
    }
    MSG message;
    // GetMessageW gives 0 for a quit and -1 for an error; either ends the loop.
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // A message a window takes as an accelerator must not be dispatched too, or the key would
        // act twice.
        if (std::ranges::any_of(windows_, [&message](const auto& window) {
                return window->translate_accelerator(message);
            })) {
            continue;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    return exit_code_;
}

// Only requests the end: the loop stops when it reaches the quit. Must run on the UI thread,
// because PostQuitMessage serves the calling thread's queue.
void AppImpl::exit(int code) {
    exit_code_ = code;
    PostQuitMessage(code);
}

void AppImpl::wait(std::chrono::milliseconds duration) {
    Sleep(static_cast<DWORD>(duration.count()));
}

Result<void> AppImpl::open_address(std::string_view address) {
    return open_with_default_handler(address);
}

WindowImpl* AppImpl::win_window(std::string_view label) {
    for (const auto& window : windows_) {
        // A closed window can still be in the list, so its label alone is not enough. The list
        // keeps ownership of what is returned.
        if (window->open() && window->label() == label) {
            return window.get();
        }
    }
    return nullptr;
}

// Relies on the closing window already reporting itself as not open. With two windows, the first
// close changes nothing and the second ends the loop with code 0.
void AppImpl::window_destroyed() {
    if (std::ranges::none_of(windows_, [](const auto& window) { return window->open(); })) {
        exit(0);
    }
}

LRESULT CALLBACK AppImpl::message_procedure(HWND window, UINT message, WPARAM wparam,
                                            LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* created = reinterpret_cast<CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(created->lpCreateParams));
    }
    auto* self = reinterpret_cast<AppImpl*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    // While CreateWindowExW is still running message_window_ is not yet set, so creation messages
    // take the default path below.
    if (self != nullptr && self->message_window_ == window) {
        return self->handle_message(message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

// Hands the function to the UI thread as a raw pointer in the message; handle_message or the
// destructor takes it back. When it cannot be posted it is deleted here, unrun, and the caller is
// not told.
void AppImpl::post(std::function<void()> task) {
    auto* posted = new std::function<void()>(std::move(task));
    if (message_window_ == nullptr ||
        !PostMessageW(message_window_, task_message, 0, reinterpret_cast<LPARAM>(posted))) {
        delete posted;
    }
}

LRESULT AppImpl::handle_message(UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == task_message) {
        // Takes ownership before the call, so the function is freed however the task ends.
        const std::unique_ptr<std::function<void()>> task(
            reinterpret_cast<std::function<void()>*>(lparam));
        (*task)();
        return 0;
    }
    if (message == WM_HOTKEY) {
        // The id tells the two owners apart: from page_hotkey_ids upwards they are the pages',
        // below it the program's.
        if (wparam >= static_cast<WPARAM>(page_hotkey_ids)) {
            host_->on_page_hotkey(wparam);
        } else {
            hotkeys_->on_hotkey(wparam);
        }
        return 0;
    }
    // The balloons of the pages' notifications show on the program's icon when it has one.
    const bool balloon_event = LOWORD(lparam) >= NIN_BALLOONSHOW &&
                               LOWORD(lparam) <= NIN_BALLOONUSERCLICK;
    // Has to come before the plain tray test, which would otherwise take the balloon events. On
    // tray_message, a low word of NIN_BALLOONUSERCLICK (1029) goes to the host, while WM_LBUTTONUP
    // (514) goes on to the tray.
    if (message == notification_message || (message == tray_message && balloon_event)) {
        host_->on_notification_event(lparam);
        return 0;
    }
    if (message == tray_message) {
        tray_->on_tray_message(lparam);
        return 0;
    }
    // Explorer broadcasts this when it makes a new taskbar, which has lost the earlier icons. Its
    // number is known only at run time.
    if (message == taskbar_created_) {
        tray_->on_taskbar_created();
        return 0;
    }
    if (message == WM_TIMER && tray_->on_timer(wparam)) {
        return 0;
    }
    return DefWindowProcW(message_window_, message, wparam, lparam);
}

}  // namespace platform::win32

namespace platform {

namespace {

// The UI thread is a single-threaded COM apartment, as the web-view runtime requires.
class ComApartment {
  public:
    ComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ~ComApartment() {
        // S_FALSE, for a thread already initialised, also counts as success and needs its own
        // CoUninitialize; a failed call must not be balanced.
        if (SUCCEEDED(result_)) {
            CoUninitialize();
        }
    }
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;
    HRESULT result() const { return result_; }

  private:
    HRESULT result_;
};

Result<int> run(Assembly assembly, Context context) {
    win32::set_app_user_model_id(context.config.identifier);
    // Declared before the application, so it is destroyed after it and COM is still there while
    // the web views are released.
    const ComApartment apartment;
    if (FAILED(apartment.result())) {
        return fail("cannot prepare COM on the UI thread: " +
                    win32::hresult_code(apartment.result()));
    }
    win32::AppImpl app(std::move(assembly), std::move(context));
    if (auto built = app.build(); !built) {
        return std::unexpected(built.error());
    }
    return app.run_loop();
}

}  // namespace

// The box comes once the application has gone, so that none of its windows is left behind it.
Result<int> run_application(Assembly assembly, Context context) {
    // Copied first, because the context is moved away on the next line.
    const std::string product = context.config.product_name;
    auto exit_code = run(std::move(assembly), std::move(context));
    if (!exit_code) {
        win32::show_startup_failure(product, exit_code.error());
    }
    return exit_code;
}

}  // namespace platform
