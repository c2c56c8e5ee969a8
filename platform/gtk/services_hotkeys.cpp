// Page shortcuts as grabs of keys on the X server.
#include "services_hotkeys.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>

#include <algorithm>
#include <array>

#include "services.hpp"
#include "x11_keymap.hpp"

namespace platform::gtk {


PageHotkeys::~PageHotkeys() {
    if (watch_ != 0) {
        g_source_remove(watch_);
    }
    if (display_ != nullptr) {
        XCloseDisplay(display_);  // lets every grab of this connection go
    }
}

Result<void> PageHotkeys::start() {
    if (display_ != nullptr) {
        return {};
    }
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display)) {
        return fail("system-wide shortcuts need an X11 display");
    }
    display_ = XOpenDisplay(DisplayString(GDK_DISPLAY_XDISPLAY(gdk_display)));
    if (display_ == nullptr) {
        return fail("cannot connect to the X server for shortcuts");
    }
    // A held key is one press and one release, not a stream of both.
    XkbSetDetectableAutoRepeat(display_, True, nullptr);
    watch_ = g_unix_fd_add(
        ConnectionNumber(display_), G_IO_IN,
        [](gint, GIOCondition, gpointer self) -> gboolean {
            static_cast<PageHotkeys*>(self)->read_events();
            return G_SOURCE_CONTINUE;
        },
        this);
    return {};
}

Result<void> PageHotkeys::grab(const core::HotkeyRequest& request) {
    const KeyCode keycode = XKeysymToKeycode(display_, keysym(request.shortcut.key));
    if (keycode == 0) {
        return fail("the keyboard has no key for the shortcut " + request.text);
    }
    const unsigned int modifiers = x_modifiers(request.shortcut.modifiers);
    if (!grab_key(display_, keycode, modifiers)) {
        return fail("the shortcut " + request.text + " is held by another program");
    }
    keys_.push_back({request.shortcut, keycode, modifiers});
    return {};
}

void PageHotkeys::release(const Shortcut& shortcut) {
    std::erase_if(keys_, [&](const Key& key) {
        if (!(key.shortcut == shortcut)) {
            return false;
        }
        ungrab_key(display_, key.keycode, key.modifiers);
        XFlush(display_);
        return true;
    });
}

void PageHotkeys::read_events() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != KeyPress && event.type != KeyRelease) {
            continue;
        }
        const bool pressed = event.type == KeyPress;
        for (const Key& key : keys_) {
            // A release ends the held shortcut of its key whatever modifiers are still down: the
            // player may have let them go first (the grab keeps the key ours until released).
            if (key.keycode == static_cast<int>(event.xkey.keycode) &&
                (!pressed || (event.xkey.state & significant_modifiers) == key.modifiers) &&
                report(key.shortcut, pressed)) {
                break;
            }
        }
    }
}

}  // namespace platform::gtk
