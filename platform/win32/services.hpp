#pragma once

// The Win32 backend's host (platform/core/services.hpp) of the program's API and the page
// commands, each kind in its own file (services_<service>.cpp).

#include <chrono>
#include <optional>
#include <string>

#include "platform/core/services.hpp"
#include "services_hotkeys.hpp"
#include "services_notification.hpp"
#include "win.hpp"

namespace platform::win32 {

class AppImpl;
class WindowImpl;

class WinServiceHost final : public core::ServiceHost {
  public:
    // The pages' keys are hotkeys of `window`, and their notifications' icon is its.
    WinServiceHost(AppImpl& app, core::Deliveries& deliveries, HWND window)
        : app_(app),
          page_hotkeys_(app, window, deliveries),
          page_notifications_(app, window, deliveries) {}

    const Context& context() const override;
    void exit(int code) override;
    void wait(std::chrono::milliseconds duration) override;
    // Dispatches messages until answered, or until the loop is told to end.
    void wait_until(const std::function<bool()>& answered) override;
    bool has_plugin(PluginKind kind) const override;
    std::string engine_version() const override { return engine_version_; }
    Result<void> open_address(std::string_view address) override;

    // services_window.cpp
    Window* window(std::string_view label) override;
    std::string theme(Window& window) override;
    double scale_factor(Window& window) override;
    Result<core::WindowGeometry> geometry(Window& window) override;
    core::WindowFlags flags(Window& window) override;
    Result<void> unmaximize(Window& window) override;
    Result<void> move_window(Window& window, Position position) override;
    Result<core::Point> cursor_position(Window& window) override;
    std::vector<core::MonitorFacts> monitors() override;
    std::optional<core::MonitorFacts> current_monitor(Window& window) override;
    std::optional<core::MonitorFacts> primary_monitor() override;
    std::optional<core::MonitorFacts> monitor_at(Window& window, double x, double y) override;

    // services_dialog.cpp
    core::OpenBoxes& open_boxes() override;
    void show_box(std::string_view window_label, const core::MessageBoxRequest& box,
                  BoxDone done) override;
    void show_file_dialog(std::string_view window_label, const core::FileDialogRequest& request,
                          FilesDone done) override;

    // Hotkeys of the message window. Each key is registered on its own, so that a key another
    // program holds leaves the others working; a later call registers the ones missing. A
    // release is reported from a thread of its own.
    Result<void> grab_keys(std::span<const Shortcut> shortcuts, KeyEvents events) override;
    core::PageHotkeys& hotkeys() override { return page_hotkeys_; }
    core::NotificationService& notifications() override { return page_notifications_.service(); }

    // services_image.cpp
    void decode_image(core::ImageFormat format, std::vector<std::uint8_t> bytes,
                      ImageDone done) override;

    // The owner's id is its own; the notification area knows its icons by number.
    Result<std::unique_ptr<core::NativeTrayIcon>> add_tray_icon(
        core::TrayIconOwner owner, std::string_view id, core::TrayIconEvents events) override;

    // services_menu.cpp
    Result<void> show_menu_bar(Window& window, const MenuLayout& bar,
                               core::MenuChosen chosen) override;
    void remove_menu_bar(Window& window) override;
    Result<void> popup_menu(Window& window, const MenuLayout& menu,
                            core::MenuChosen chosen) override;
    std::optional<std::chrono::milliseconds> since_page_input(Window& window) override;

    // services_paths.cpp
    std::optional<std::string> system_directory(core::SystemDirectory which) override;
    std::string current_directory(std::string_view device) override;

    // The runtime's version, as its environment reports it.
    void set_engine_version(std::string version) { engine_version_ = std::move(version); }
    // A WM_HOTKEY of one of the pages' keys (an id from page_hotkey_ids on).
    void on_page_hotkey(WPARAM id) { page_hotkeys_.on_hotkey(id); }
    // Documents have gone: what they registered goes with them.
    void documents_gone() { page_hotkeys_.drop_gone_documents(); }
    // The notification icon's callback message.
    void on_notification_event(LPARAM event) { page_notifications_.on_icon_event(event); }

  private:
    AppImpl& app_;
    std::string engine_version_;
    PageHotkeys page_hotkeys_;
    PageNotifications page_notifications_;
};

// Every window the services see is one of ours (see WinServiceHost::window).
WindowImpl& win_window_of(Window& window);

}  // namespace platform::win32
