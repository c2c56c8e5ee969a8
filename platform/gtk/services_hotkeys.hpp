#pragma once

// Keyboard shortcuts that pages register, system-wide, with a handler in the page.
//
// They are grabbed on a connection to the X server of their own: the program's own keys (F11,
// Escape) are grabbed on GDK's connection, so the server refuses a page the keys the program
// holds (and the program the keys a page holds), and a page that lets a key go can never take
// the program's grab with it.

#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/error.hpp"
#include "platform/shortcuts.hpp"

namespace platform::core {
class Deliveries;
}  // namespace platform::core

namespace platform::gtk {

class PageHotkeys {
  public:
    explicit PageHotkeys(core::Deliveries& deliveries) : deliveries_(deliveries) {}
    ~PageHotkeys();
    PageHotkeys(const PageHotkeys&) = delete;
    PageHotkeys& operator=(const PageHotkeys&) = delete;

    struct Request {
        std::string text;  // as the page wrote it; handed back with each press
        Shortcut shortcut;
    };

    // Grabs every shortcut, or none when one cannot be had (already registered, held by
    // another program, or a key the keyboard does not have).
    Result<void> add(const std::vector<Request>& shortcuts, const std::string& frame,
                     std::int64_t handler);
    void remove(const Shortcut& shortcut);
    bool registered(const Shortcut& shortcut) const;

  private:
    struct Grab {
        Request request;
        int keycode;
        unsigned int modifiers;
        std::string frame;
        std::int64_t handler;
        bool held = false;
    };

    Result<void> connect();
    bool grab(int keycode, unsigned int modifiers);
    void ungrab(const Grab& grab);
    void read_events();

    core::Deliveries& deliveries_;
    Display* display_ = nullptr;
    unsigned int watch_ = 0;
    std::vector<Grab> grabs_;
};

}  // namespace platform::gtk
