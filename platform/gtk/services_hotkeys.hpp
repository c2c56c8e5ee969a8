#pragma once

// Keyboard shortcuts that pages register, system-wide, with a handler in the page.
//
// They are grabbed by a grabber of their own, apart from the program's keys (F11, Escape): the
// server then refuses a page the keys the program holds (and the program the keys a page holds),
// and a page that lets a key go can never take the program's grab with it.

#include "platform/core/page_hotkeys.hpp"
#include "x11_keys.hpp"

namespace platform::gtk {

class PageHotkeys final : public core::PageHotkeys {
  public:
    using core::PageHotkeys::PageHotkeys;

  private:
    // Connects to the X server.
    Result<void> start() override;
    // Fails when the keyboard has no key for the shortcut or another program holds it.
    Result<void> grab(const core::HotkeyRequest& request) override;
    void release(const Shortcut& shortcut) override;

    KeyGrabber keys_;
};

}  // namespace platform::gtk
