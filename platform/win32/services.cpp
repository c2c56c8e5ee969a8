// The Win32 host: the application's life, plug-ins and default handler, the program's keys and
// the tray icons.
#include "services.hpp"

#include <string>

#include "app.hpp"

namespace platform::win32 {

const Context& WinServiceHost::context() const {
    return app_.context();
}

void WinServiceHost::exit(int code) {
    app_.exit(code);
}

void WinServiceHost::wait(std::chrono::milliseconds duration) {
    app_.wait(duration);
}

void WinServiceHost::wait_until(const std::function<bool()>& answered) {
    MSG message;
    while (!answered()) {
        if (GetMessageW(&message, nullptr, 0, 0) <= 0) {
            PostQuitMessage(static_cast<int>(message.wParam));
            return;
        }
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
}

Result<void> WinServiceHost::grab_keys(std::span<const Shortcut> shortcuts, KeyEvents events) {
    Hotkeys& keys = app_.hotkeys();
    std::string failures;
    for (const Shortcut& shortcut : shortcuts) {
        if (keys.holds(shortcut)) {
            continue;  // from an earlier call, which stays as it is
        }
        if (auto grabbed = keys.grab(shortcut, shortcut_text(shortcut), events); !grabbed) {
            failures += (failures.empty() ? "" : "; ") + grabbed.error().message;
        }
    }
    app_.plugins().include(PluginKind::global_shortcut);
    return failures.empty() ? Result<void>{} : fail(failures);
}

bool WinServiceHost::has_plugin(PluginKind kind) const {
    return app_.has_plugin(kind);
}

Result<void> WinServiceHost::open_address(std::string_view address) {
    return app_.open_address(address);
}

Result<std::unique_ptr<core::NativeTrayIcon>> WinServiceHost::add_tray_icon(
    core::TrayIconOwner owner, std::string_view, core::TrayIconEvents events) {
    return app_.tray().add(owner, std::move(events));
}

}  // namespace platform::win32
