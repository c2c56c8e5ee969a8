// The Win32 host of the services: the application's configuration, plug-ins and default
// handler, and the pages' tray icons.
#include "services.hpp"

#include "app.hpp"

namespace platform::win32 {

const Config& WinServiceHost::config() const {
    return app_.context().config;
}

bool WinServiceHost::has_plugin(PluginKind kind) const {
    return app_.has_plugin(kind);
}

Result<void> WinServiceHost::open_address(std::string_view address) {
    return app_.open_address(address);
}

Result<std::unique_ptr<core::NativeTrayIcon>> WinServiceHost::add_tray_icon(
    std::string_view, core::TrayIconEvents events) {
    return app_.tray().add_page_icon(std::move(events));
}

}  // namespace platform::win32
