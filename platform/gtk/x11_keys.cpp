#include "x11_keys.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <array>
#include <string>

namespace platform::gtk {

namespace {

KeySym keysym(Key key) {
    const int k = static_cast<int>(key);
    if (key >= Key::a && key <= Key::z) {
        return XK_a + (k - static_cast<int>(Key::a));
    }
    if (key >= Key::digit0 && key <= Key::digit9) {
        return XK_0 + (k - static_cast<int>(Key::digit0));
    }
    if (key >= Key::f1 && key <= Key::f24) {
        return XK_F1 + (k - static_cast<int>(Key::f1));
    }
    switch (key) {
        case Key::escape:
            return XK_Escape;
        case Key::enter:
            return XK_Return;
        case Key::space:
            return XK_space;
        case Key::tab:
            return XK_Tab;
        case Key::backspace:
            return XK_BackSpace;
        case Key::delete_key:
            return XK_Delete;
        case Key::insert:
            return XK_Insert;
        case Key::home:
            return XK_Home;
        case Key::end:
            return XK_End;
        case Key::page_up:
            return XK_Page_Up;
        case Key::page_down:
            return XK_Page_Down;
        case Key::arrow_up:
            return XK_Up;
        case Key::arrow_down:
            return XK_Down;
        case Key::arrow_left:
            return XK_Left;
        case Key::arrow_right:
            return XK_Right;
        default:
            return NoSymbol;
    }
}

unsigned int x_modifiers(std::uint8_t modifiers) {
    unsigned int mask = 0;
    mask |= (modifiers & modifier::shift) ? ShiftMask : 0;
    mask |= (modifiers & modifier::control) ? ControlMask : 0;
    mask |= (modifiers & modifier::alt) ? Mod1Mask : 0;
    mask |= (modifiers & modifier::super) ? Mod4Mask : 0;
    return mask;
}

constexpr unsigned int significant_modifiers = ShiftMask | ControlMask | Mod1Mask | Mod4Mask;

// Caps Lock and Num Lock must not stop a shortcut, so each key is grabbed with every
// combination of them.
constexpr std::array<unsigned int, 4> lock_variants{0, LockMask, Mod2Mask, LockMask | Mod2Mask};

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
    Display* display = x_display();
    for (unsigned int lock : lock_variants) {
        XUngrabKey(display, grab.keycode, grab.modifiers | lock, DefaultRootWindow(display));
    }
}

Result<void> GlobalKeys::add(ShortcutService service) {
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display)) {
        return fail("system-wide keys need an X11 display");
    }
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    // Without this, a held key arrives as a stream of release-press pairs.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    std::vector<Grab> added;
    for (const Shortcut& shortcut : service.shortcuts) {
        const KeyCode keycode = XKeysymToKeycode(display, keysym(shortcut.key));
        if (keycode == 0) {
            for (const Grab& grab : added) {
                ungrab(grab);
            }
            return fail("the keyboard has no key for shortcut " + std::to_string(shortcut.id()));
        }
        Grab grab{shortcut, keycode, x_modifiers(shortcut.modifiers), service.handler};
        gdk_x11_display_error_trap_push(gdk_display);
        for (unsigned int lock : lock_variants) {
            XGrabKey(display, keycode, grab.modifiers | lock, DefaultRootWindow(display), False,
                     GrabModeAsync, GrabModeAsync);
        }
        const bool refused = gdk_x11_display_error_trap_pop(gdk_display) != 0;
        added.push_back(grab);
        if (refused) {
            for (const Grab& undo : added) {
                ungrab(undo);
            }
            XFlush(display);
            return fail("the key \"" + std::string(XKeysymToString(keysym(shortcut.key))) +
                        "\" is already held by another program");
        }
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
        if (pressed && grab.shortcut.key == Key::escape && grab.modifiers == 0 &&
            escape_to_box_(app_)) {
            return GDK_FILTER_REMOVE;
        }
        const ShortcutEvent event{grab.shortcut.id(),
                                  pressed ? ShortcutState::pressed : ShortcutState::released};
        grab.handler(app_, grab.shortcut, event);
        return GDK_FILTER_REMOVE;
    }
    return GDK_FILTER_CONTINUE;
}

}  // namespace platform::gtk
