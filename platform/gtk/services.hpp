#pragma once

// The GTK backend's host (platform/core/services.hpp) of the program's API and the page commands,
// each kind in its own file (services_<service>.cpp). Every call is answered on the UI thread,
// now or later.

#include <memory>
#include <string>
#include <string_view>

#include "backend.hpp"
#include "platform/core/services.hpp"
#include "x11_keys.hpp"

namespace platform::gtk {

// Declared but not defined here, so that users of this header do not pull in Xlib through the
// shortcut helper.
class PageHotkeys;
class PageNotifications;

class GtkServices final : public core::ServiceHost {
  public:
    GtkServices(AppImpl& app, core::Deliveries& deliveries);
    // Defined in services.cpp, where both helpers are complete types; the unique_ptr members could
    // not delete them from an inline destructor here.
    ~GtkServices();
    GtkServices(const GtkServices&) = delete;
    GtkServices& operator=(const GtkServices&) = delete;

    const Context& context() const override;
    void exit(int code) override;
    void wait(std::chrono::milliseconds duration) override;
    // A main loop of its own, on the UI thread.
    void wait_until(const std::function<bool()>& answered) override;
    bool has_plugin(PluginKind kind) const override;
    // WebKitGTK's version, major.minor.micro.
    std::string engine_version() const override;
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

    // On a grabber apart from the pages', so that the server refuses pages the program's keys.
    Result<void> grab_keys(std::span<const Shortcut> shortcuts, KeyEvents events) override;
    core::PageHotkeys& hotkeys() override;
    core::NotificationService& notifications() override;

    // services_image.cpp
    void decode_image(core::ImageFormat format, std::vector<std::uint8_t> bytes,
                      ImageDone done) override;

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

  private:
    AppImpl& app_;
    KeyGrabber program_keys_;
    std::unique_ptr<PageHotkeys> hotkeys_;
    std::unique_ptr<PageNotifications> notifications_;
};

// Every window the services see is one of ours (see GtkServices::window).
inline WindowImpl& gtk_window_of(Window& window) {
    // The cast is unchecked: a Window that is not a WindowImpl would be undefined behaviour.
    return static_cast<WindowImpl&>(window);
}

}  // namespace platform::gtk
