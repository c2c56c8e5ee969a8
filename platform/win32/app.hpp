#pragma once

// The Win32 backend's application: its windows, services and event loop on the UI thread.

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "bridge.hpp"
#include "dialogs.hpp"
#include "hotkeys.hpp"
#include "icon.hpp"
#include "platform/app.hpp"
#include "platform/core/plugin_registry.hpp"
#include "tray.hpp"
#include "win.hpp"
#include "window.hpp"

namespace platform::win32 {

class AppImpl;

class PositionerImpl final : public Positioner {
  public:
    explicit PositionerImpl(AppImpl& app) : app_(app) {}
    Result<void> move_window(Window& window, Position position) override;

  private:
    AppImpl& app_;
};

// Moves the window's outer frame to a named place on its monitor.
Result<void> move_to(WindowImpl& window, Position position);

class AppImpl final : public App {
  public:
    AppImpl(Assembly assembly, Context context);
    ~AppImpl();
    AppImpl(const AppImpl&) = delete;
    AppImpl& operator=(const AppImpl&) = delete;

    const Context& context() const override { return context_; }
    Window* window(std::string_view label) override { return win_window(label); }
    Positioner* positioner() override { return positioner_ ? &*positioner_ : nullptr; }
    Dialogs* dialogs() override { return dialogs_ ? &*dialogs_ : nullptr; }
    void exit(int code) override;
    Result<void> add_shortcut_service(ShortcutService service) override;
    void wait(std::chrono::milliseconds duration) override;
    Result<MenuEntry> create_menu_entry(std::string_view id, std::string_view label,
                                        bool enabled) override;
    Result<MenuEntry> create_check_entry(std::string_view id, std::string_view label, bool enabled,
                                         bool checked) override;
    Result<Menu> create_menu(std::vector<MenuEntry> entries) override;
    Result<void> add_tray_icon(TrayIconOptions options) override;
    TrayIcon* tray_icon(std::string_view id) override;
    Result<void> open_address(std::string_view address) override;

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
    // Whether a message box of the dialog service is waiting for an answer.
    bool asking() const { return dialogs_ && dialogs_->asking(); }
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
    Result<void> add_plugin(Plugin plugin);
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
    std::optional<PositionerImpl> positioner_;
    core::OpenBoxes open_boxes_;
    std::optional<DialogsImpl> dialogs_;
    core::PluginRegistry registered_;
    std::vector<std::unique_ptr<WindowImpl>> windows_;
    std::unique_ptr<Hotkeys> hotkeys_;
    std::unique_ptr<Tray> tray_;
    std::unique_ptr<Bridge> bridge_;
    int exit_code_ = 0;
};

}  // namespace platform::win32
