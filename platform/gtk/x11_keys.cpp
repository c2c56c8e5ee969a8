#include "x11_keys.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <array>
#include <string>

#include "x11_keymap.hpp"

namespace platform::gtk {

namespace {

Display* x_display() {
    return GDK_DISPLAY_XDISPLAY(gdk_display_get_default());
}

}  // namespace

GlobalKeys::~GlobalKeys() {
    for (const Grab& grab : grabs_) {
        ungrab(grab);
    }
    if (filtering_) {
        gdk_window_remove_filter(gdk_get_default_root_window(), filter, this);
    }
}

void GlobalKeys::ungrab(const Grab& grab) {
    ungrab_key(x_display(), grab.keycode, grab.modifiers);
}

Result<void> GlobalKeys::add(std::span<const Shortcut> shortcuts, const Events& events) {
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display)) {
        return fail("system-wide keys need an X11 display");
    }
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    // Without this, a held key arrives as a stream of release-press pairs.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    std::vector<Grab> added;
    for (const Shortcut& shortcut : shortcuts) {
        const KeyCode keycode = XKeysymToKeycode(display, keysym(shortcut.key));
        if (keycode == 0) {
            for (const Grab& grab : added) {
                ungrab(grab);
            }
            return fail("the keyboard has no key for shortcut " + std::to_string(shortcut.id()));
        }
        Grab grab{shortcut, keycode, x_modifiers(shortcut.modifiers), events};
        if (!grab_key(display, keycode, grab.modifiers)) {
            for (const Grab& undo : added) {
                ungrab(undo);
            }
            XFlush(display);
            return fail("the key \"" + std::string(XKeysymToString(keysym(shortcut.key))) +
                        "\" is already held by another program");
        }
        added.push_back(grab);
    }
    grabs_.insert(grabs_.end(), added.begin(), added.end());
    if (!filtering_) {
        gdk_window_add_filter(gdk_get_default_root_window(), filter, this);
        filtering_ = true;
    }
    return {};
}

GdkFilterReturn GlobalKeys::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
    const auto* event = static_cast<const XEvent*>(xevent);
    if (event->type != KeyPress && event->type != KeyRelease) {
        return GDK_FILTER_CONTINUE;
    }
    return static_cast<GlobalKeys*>(self)->on_key(static_cast<int>(event->xkey.keycode),
                                                  event->xkey.state, event->type == KeyPress);
}

GdkFilterReturn GlobalKeys::on_key(int keycode, unsigned int state, bool pressed) {
    for (Grab& grab : grabs_) {
        if (grab.keycode != keycode || (state & significant_modifiers) != grab.modifiers) {
            continue;
        }
        if (grab.held == pressed) {
            return GDK_FILTER_REMOVE;  // auto-repeat of a held key
        }
        grab.held = pressed;
        // Copies: the handler may grab more keys, which moves the grabs.
        const Shortcut shortcut = grab.shortcut;
        const Events events = grab.events;
        events(shortcut, pressed);
        return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
}

}  // namespace platform::gtk
