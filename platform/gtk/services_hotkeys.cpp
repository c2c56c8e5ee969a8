// Page shortcuts as grabs of keys on the X server.
#include "services_hotkeys.hpp"

namespace platform::gtk {

// Only the no_x11 refusal gets the shared text; any other failed connection is reported with one
// general message.
Result<void> PageHotkeys::start() {
    if (auto connected = keys_.connect(); !connected) {
        return fail(connected.error() == GrabRefusal::no_x11
                        ? std::string(core::shortcuts_need_x11)
                        : "cannot connect to the X server for shortcuts");
    }
    return {};
}

Result<void> PageHotkeys::grab(const core::HotkeyRequest& request) {
    // Presses and releases both arrive through this one handler, told apart by the flag, and
    // report passes them on.
    auto grabbed = keys_.grab(request.shortcut, [this](const Shortcut& shortcut, bool pressed) {
        report(shortcut, pressed);
    });
    if (grabbed) {
        return {};
    }
    if (grabbed.error() == GrabRefusal::no_key) {
        return fail("the keyboard has no key for the shortcut " + request.text);
    }
    // Every refusal other than no_key ends here, with the shortcut's text put in place of TEXT.
    return fail(core::filled(core::shortcut_held, "TEXT", request.text));
}

void PageHotkeys::release(const Shortcut& shortcut) {
    keys_.release(shortcut);
}

}  // namespace platform::gtk
