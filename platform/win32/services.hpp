#pragma once

// The shared services' needs met on Win32.

#include <string>

#include "platform/core/services.hpp"
#include "services_hotkeys.hpp"
#include "services_notification.hpp"
#include "win.hpp"

namespace platform::win32 {

class AppImpl;

class WinServiceHost final : public core::ServiceHost {
  public:
    // The pages' keys are hotkeys of `window`, and their notifications' icon is its.
    WinServiceHost(AppImpl& app, core::Deliveries& deliveries, HWND window)
        : app_(app),
          deliveries_(deliveries),
          page_hotkeys_(app, window, deliveries),
          page_notifications_(app, window, deliveries) {}

    const Config& config() const override;
    bool has_plugin(PluginKind kind) const override;
    std::string engine_version() const override { return engine_version_; }
    Result<void> open_address(std::string_view address) override;
    Result<void> place_window(std::string_view window_label, Position position) override;

    void windows(const core::Call& call, std::string_view command) override;
    void dialogs(const core::Call& call, std::string_view command) override;
    void hotkeys(const core::Call& call, std::string_view command) override;
    void notifications(const core::Call& call, std::string_view command) override;
    void paths(const core::Call& call, std::string_view command) override;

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
    core::Deliveries& deliveries_;
    std::string engine_version_;
    PageHotkeys page_hotkeys_;
    PageNotifications page_notifications_;
};

}  // namespace platform::win32
