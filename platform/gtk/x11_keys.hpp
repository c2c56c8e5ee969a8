#pragma once

#include <expected>
#include <functional>
#include <memory>
#include <vector>

#include "platform/shortcuts.hpp"

namespace platform::gtk {

// Why a key could not be grabbed; each user words it for its own callers.
enum class GrabRefusal {
    no_x11,         // the display is not an X11 one
    no_connection,  // the X server did not take a connection
    no_key,         // the keyboard has no key for the shortcut
    held,           // another client holds the key
};

// System-wide keys through X11 key grabs on the root window, on a connection to the X server of
// the grabber's own. Two grabbers are two clients, so the server refuses one the keys the other
// holds, and one that lets a key go never takes the other's grab with it. Each held key is
// reported once when it goes down and once when it comes up; auto-repeat is not reported.
class KeyGrabber {
  public:
    using Events = std::function<void(const Shortcut& shortcut, bool pressed)>;

    KeyGrabber();
    ~KeyGrabber();
    KeyGrabber(const KeyGrabber&) = delete;
    KeyGrabber& operator=(const KeyGrabber&) = delete;

    // Connects to the X server that GDK uses, once; grab connects by itself.
    std::expected<void, GrabRefusal> connect();
    // Takes the shortcut's key; `events` hears its presses and releases on the UI thread.
    std::expected<void, GrabRefusal> grab(const Shortcut& shortcut, Events events);
    void release(const Shortcut& shortcut);

  private:
    struct Grab {
        Shortcut shortcut;
        int keycode;
        unsigned int modifiers;
        Events events;
        bool held = false;
    };

    // The connection and the watch on it (x11_keys.cpp), kept out of here so that the X
    // headers' macros stay out of the files that include this one.
    struct Connection;

    void read_events();
    void on_key(int keycode, unsigned int state, bool pressed);

    std::unique_ptr<Connection> connection_;
    std::vector<Grab> grabs_;
};

}  // namespace platform::gtk
