#include "x11_keys.hpp"

#include <X11/XKBlib.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>

#include <algorithm>
#include <memory>
#include <utility>

#include "x11_keymap.hpp"

namespace platform::gtk {

struct KeyGrabber::Connection {
    explicit Connection(Display* opened) : display(opened) {}
    ~Connection() {
        if (watch != 0) {
            g_source_remove(watch);
        }
        XCloseDisplay(display);  // lets every grab of this connection go
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    Display* display;
    unsigned int watch = 0;
};

KeyGrabber::KeyGrabber() = default;
KeyGrabber::~KeyGrabber() = default;

std::expected<void, GrabRefusal> KeyGrabber::connect() {
    if (connection_) {
        return {};
    }
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display)) {
        return std::unexpected(GrabRefusal::no_x11);
    }
    Display* display = XOpenDisplay(DisplayString(GDK_DISPLAY_XDISPLAY(gdk_display)));
    if (display == nullptr) {
        return std::unexpected(GrabRefusal::no_connection);
    }
    connection_ = std::make_unique<Connection>(display);
    // Without this, a held key arrives as a stream of release-press pairs.
    XkbSetDetectableAutoRepeat(display, True, nullptr);
    connection_->watch = g_unix_fd_add(
        ConnectionNumber(display), G_IO_IN,
        [](gint, GIOCondition, gpointer self) -> gboolean {
            static_cast<KeyGrabber*>(self)->read_events();
            return G_SOURCE_CONTINUE;
        },
        this);
    return {};
}

std::expected<void, GrabRefusal> KeyGrabber::grab(const Shortcut& shortcut, Events events) {
    if (auto connected = connect(); !connected) {
        return connected;
    }
    Display* display = connection_->display;
    const KeyCode keycode = XKeysymToKeycode(display, keysym(shortcut.key));
    if (keycode == 0) {
        return std::unexpected(GrabRefusal::no_key);
    }
    const unsigned int modifiers = x_modifiers(shortcut.modifiers);
    if (!grab_key(display, keycode, modifiers)) {
        return std::unexpected(GrabRefusal::held);
    }
    grabs_.push_back({shortcut, keycode, modifiers, std::move(events)});
    return {};
}

void KeyGrabber::release(const Shortcut& shortcut) {
    std::erase_if(grabs_, [&](const Grab& grab) {
        if (!(grab.shortcut == shortcut)) {
            return false;
        }
        ungrab_key(connection_->display, grab.keycode, grab.modifiers);
        XFlush(connection_->display);
        return true;
    });
}

void KeyGrabber::read_events() {
    Display* display = connection_->display;
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        if (event.type == KeyPress || event.type == KeyRelease) {
            on_key(static_cast<int>(event.xkey.keycode), event.xkey.state,
                   event.type == KeyPress);
        }
    }
}

// A press is the grab's chord; a release ends the held chord of its key whatever modifiers are
// still down, as the player may let them go first (the grab keeps the key ours until released).
void KeyGrabber::on_key(int keycode, unsigned int state, bool pressed) {
    const auto grab = std::ranges::find_if(grabs_, [&](const Grab& candidate) {
        return candidate.keycode == keycode &&
               (pressed ? (state & significant_modifiers) == candidate.modifiers
                        : candidate.held);
    });
    if (grab == grabs_.end() || grab->held == pressed) {
        return;  // not ours, or auto-repeat of a held key
    }
    grab->held = pressed;
    // Copies: the handler may grab or let go of keys, which moves the grabs.
    const Shortcut shortcut = grab->shortcut;
    const Events events = grab->events;
    events(shortcut, pressed);
}

}  // namespace platform::gtk
