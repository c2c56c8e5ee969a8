#pragma once

// The Win32 backend's application: its windows, services and event loop on the UI thread.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bridge.hpp"
#include "hotkeys.hpp"
#include "icon.hpp"
#include "platform/app.hpp"
#include "platform/core/plugin_registry.hpp"
#include "platform/core/program_app.hpp"
#include "tray.hpp"
#include "win.hpp"
#include "window.hpp"

namespace platform::win32 {

// Moves the window's outer frame to a named place on its monitor.
Result<void> move_window(WindowImpl& window, Position position);

class WinServiceHost;

// The application: its windows, its message loop and the host of the program's API and the page
// services (WinServiceHost), which the program reaches through the core's App.
class AppImpl final {
  public:
    AppImpl(Assembly assembly, Context context);
    ~AppImpl();
    AppImpl(const AppImpl&) = delete;
    AppImpl& operator=(const AppImpl&) = delete;

    const Context& context() const { return context_; }
    // The program's API, as its handlers get it; there from the services' start.
    App& program();
    WinServiceHost& host() { return *host_; }
    PostedDeliveries& deliveries() { return deliveries_; }
    void exit(int code);
    // Blocks the UI thread.
    void wait(std::chrono::milliseconds duration);
    Result<void> open_address(std::string_view address);
    Hotkeys& hotkeys() { return *hotkeys_; }
    core::PluginRegistry& plugins() { return registered_; }

    // Builds the application: the services in registration order, the configured windows with
    // their web views loading their pages, then the set-up step.
    Result<void> build();
    // Runs the event loop until the application exits; gives the exit code.
    int run_loop();

    const Assembly& assembly() const { return assembly_; }
    bool has_plugin(PluginKind kind) const { return registered_.has(kind); }
    // The pages' side door; there once the web views are being made.
    Bridge* bridge() { return bridge_.get(); }
    // Runs `task` on the UI thread from the message loop; from any thread.
    void post(std::function<void()> task);
    // Whether one of the program's own boxes is waiting for an answer.
    bool asking() const { return asking_ > 0; }
    void ask_begins() { ++asking_; }
    void ask_ends() { --asking_; }
    // Every box of the program's own that is open now, the pages' included.
    core::OpenBoxes& open_boxes() { return open_boxes_; }
    bool on_ui_thread() const { return GetCurrentThreadId() == ui_thread_; }
    // The hidden window that receives hotkeys and tray icon events.
    HWND message_window() const { return message_window_; }
    // The notification area's icons, the program's and the pages'.
    Tray& tray() { return *tray_; }
    WindowImpl* win_window(std::string_view label);
    // A window has been destroyed; the application exits with its last window.
    void window_destroyed();

  private:
    static LRESULT CALLBACK message_procedure(HWND window, UINT message, WPARAM wparam,
                                              LPARAM lparam);
    LRESULT handle_message(UINT message, WPARAM wparam, LPARAM lparam);
    Result<void> start_services();
    Result<void> register_classes();
    Result<void> create_windows();
    Result<void> start_web_views();
    Result<void> run_setup();

    Assembly assembly_;
    Context context_;
    DWORD ui_thread_;
    UniqueIcon default_icon_;
    // Receives hotkeys, tray icon events and the taskbar's broadcasts; a hidden top-level
    // window, since message-only windows get no broadcasts.
    HWND message_window_ = nullptr;
    UINT taskbar_created_;
    core::OpenBoxes open_boxes_;
    int asking_ = 0;
    core::PluginRegistry registered_;
    std::vector<std::unique_ptr<WindowImpl>> windows_;
    std::unique_ptr<Hotkeys> hotkeys_;
    std::unique_ptr<Tray> tray_;
    PostedDeliveries deliveries_{*this};
    std::unique_ptr<WinServiceHost> host_;
    std::unique_ptr<core::ProgramApp> program_;
    std::unique_ptr<Bridge> bridge_;
    int exit_code_ = 0;
};

}  // namespace platform::win32
