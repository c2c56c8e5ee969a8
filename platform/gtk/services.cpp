// The GTK host of the services: the application's configuration and plug-ins, the web engine's
// version, the default handler, the pages' tray icons, and the shortcut and notification
// services.
#include "services.hpp"

#include "services_hotkeys.hpp"
#include "services_notification.hpp"
#include "tray.hpp"

namespace platform::gtk {

GtkServices::GtkServices(AppImpl& app, core::Deliveries& deliveries)
    : app_(app),
      hotkeys_(std::make_unique<PageHotkeys>(deliveries)),
      notifications_(std::make_unique<PageNotifications>(app, deliveries)) {}

GtkServices::~GtkServices() = default;

const Config& GtkServices::config() const {
    return app_.context().config;
}

bool GtkServices::has_plugin(PluginKind kind) const {
    return app_.has_plugin(kind);
}

std::string GtkServices::engine_version() const {
    return std::to_string(webkit_get_major_version()) + "." +
           std::to_string(webkit_get_minor_version()) + "." +
           std::to_string(webkit_get_micro_version());
}

Result<void> GtkServices::open_address(std::string_view address) {
    return app_.open_address(address);
}

Result<std::unique_ptr<core::NativeTrayIcon>> GtkServices::add_tray_icon(
    std::string_view id, core::TrayIconEvents events) {
    return app_.tray().add_page_icon(id, std::move(events));
}

core::PageHotkeys& GtkServices::hotkeys() {
    return *hotkeys_;
}

core::NotificationService& GtkServices::notifications() {
    return notifications_->service();
}

}  // namespace platform::gtk
