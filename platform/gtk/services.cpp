// The GTK host: the application's life and plug-ins, the web engine's version, the default
// handler, the tray icons, the program's keys, and the shortcut and notification services.
#include "services.hpp"

#include <algorithm>
#include <string>

#include "services_hotkeys.hpp"
#include "services_notification.hpp"
#include "tray.hpp"
#include "x11_keymap.hpp"

namespace platform::gtk {

namespace {

std::string program_key_refusal(GrabRefusal refusal, const Shortcut& shortcut) {
    if (refusal == GrabRefusal::no_key) {
        return "the keyboard has no key for shortcut " + std::to_string(shortcut.id());
    }
    if (refusal == GrabRefusal::held) {
        return "the key \"" + std::string(XKeysymToString(keysym(shortcut.key))) +
               "\" is already held by another program";
    }
    return refusal == GrabRefusal::no_x11 ? "system-wide keys need an X11 display"
                                          : "cannot connect to the X server for keys";
}

}  // namespace

GtkServices::GtkServices(AppImpl& app, core::Deliveries& deliveries)
    : app_(app),
      hotkeys_(std::make_unique<PageHotkeys>(deliveries)),
      notifications_(std::make_unique<PageNotifications>(app, deliveries)) {}

GtkServices::~GtkServices() = default;

const Context& GtkServices::context() const {
    return app_.context();
}

void GtkServices::exit(int code) {
    app_.exit(code);
}

void GtkServices::wait(std::chrono::milliseconds duration) {
    app_.wait(duration);
}

void GtkServices::wait_until(const std::function<bool()>& answered) {
    while (!answered()) {
        g_main_context_iteration(nullptr, TRUE);
    }
}

// Every key or none.
Result<void> GtkServices::grab_keys(std::span<const Shortcut> shortcuts, KeyEvents events) {
    for (auto shortcut = shortcuts.begin(); shortcut != shortcuts.end(); ++shortcut) {
        if (auto grabbed = program_keys_.grab(*shortcut, events); !grabbed) {
            std::for_each(shortcuts.begin(), shortcut,
                          [this](const Shortcut& taken) { program_keys_.release(taken); });
            return fail(program_key_refusal(grabbed.error(), *shortcut));
        }
    }
    app_.plugins().include(PluginKind::global_shortcut);
    return {};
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
    core::TrayIconOwner owner, std::string_view id, core::TrayIconEvents events) {
    return app_.tray().add(owner, id, std::move(events));
}

core::PageHotkeys& GtkServices::hotkeys() {
    return *hotkeys_;
}

core::NotificationService& GtkServices::notifications() {
    return notifications_->service();
}

}  // namespace platform::gtk
