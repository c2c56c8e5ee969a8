/*
 * Translates the platform's keys and modifier bits into X11 key symbols and masks, and takes or
 * gives back grabs on the root window. A grab is made once for every lock combination and counts
 * only if the server accepted them all. Refusals arrive as asynchronous X errors, so grab_key
 * installs a temporary error handler that sets a shared flag, and forces round trips around the
 * requests to know which errors are its own.
 */
#include "x11_keymap.hpp"

#include <X11/keysym.h>

namespace platform::gtk {

KeySym keysym(Key key) {
    const int k = static_cast<int>(key);
    if (key >= Key::a && key <= Key::z) {
        // This relies on the enumerators from a to z being consecutive, as the X symbols are:
        // Key::c is 2 past Key::a and gives XK_c. The digits and function keys work the same way.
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
            // A key without a symbol here finds no keycode later, and KeyGrabber then reports
            // no_key.
            return NoSymbol;
    }
}

unsigned int x_modifiers(std::uint8_t modifiers) {
    unsigned int mask = 0;
    mask |= (modifiers & modifier::shift) ? ShiftMask : 0;
    mask |= (modifiers & modifier::control) ? ControlMask : 0;
    // By the usual X11 layout, Mod1 carries Alt and Mod4 the Super key.
    mask |= (modifiers & modifier::alt) ? Mod1Mask : 0;
    mask |= (modifiers & modifier::super) ? Mod4Mask : 0;
    return mask;
}

namespace {

// Xlib hands an error handler no user data, so the result has to travel through a variable at file
// level.
bool grab_refused = false;
int note_refusal(Display*, XErrorEvent*) {
    grab_refused = true;
    return 0;
}

}  // namespace

// The server answers a refused grab with an error, which comes by the next round trip.
bool grab_key(Display* display, int keycode, unsigned int modifiers) {
    // Errors from earlier requests are brought in first, while the previous handler is still in
    // place, so they aren't taken for a refused grab.
    XSync(display, False);
    grab_refused = false;
    auto* previous = XSetErrorHandler(note_refusal);
    for (unsigned int lock : lock_variants) {
        XGrabKey(display, keycode, modifiers | lock, DefaultRootWindow(display), False,
                 GrabModeAsync, GrabModeAsync);
    }
    // XGrabKey only queues its request. This round trip makes any error arrive before the handler
    // is put back and the flag is read.
    XSync(display, False);
    XSetErrorHandler(previous);
    if (grab_refused) {
        // Some of the four variants may have been granted before another was refused; all are
        // released so that no partial grab remains.
        ungrab_key(display, keycode, modifiers);
        XSync(display, False);
        return false;
    }
    return true;
}

void ungrab_key(Display* display, int keycode, unsigned int modifiers) {
    for (unsigned int lock : lock_variants) {
        // The requests are only queued; the caller must flush or sync for them to reach the server
        // promptly.
        XUngrabKey(display, keycode, modifiers | lock, DefaultRootWindow(display));
    }
}

}  // namespace platform::gtk
