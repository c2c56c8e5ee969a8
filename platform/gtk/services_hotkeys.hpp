#pragma once

// Keyboard shortcuts that pages register, system-wide, with a handler in the page.
//
// They are grabbed on a connection to the X server of their own: the program's own keys (F11,
// Escape) are grabbed on GDK's connection, so the server refuses a page the keys the program
// holds (and the program the keys a page holds), and a page that lets a key go can never take
// the program's grab with it.

#include <X11/Xlib.h>

#include <vector>

#include "platform/core/page_hotkeys.hpp"

namespace platform::gtk {

class PageHotkeys final : public core::PageHotkeys {
  public:
    using core::PageHotkeys::PageHotkeys;
    ~PageHotkeys();

  private:
    struct Key {
        Shortcut shortcut;
        int keycode;
        unsigned int modifiers;
    };

    // Connects to the X server.
    Result<void> start() override;
    // Fails when the keyboard has no key for the shortcut or another program holds it.
    Result<void> grab(const core::HotkeyRequest& request) override;
    void release(const Shortcut& shortcut) override;
    void read_events();

    Display* display_ = nullptr;
    unsigned int watch_ = 0;
    std::vector<Key> keys_;
};

}  // namespace platform::gtk
