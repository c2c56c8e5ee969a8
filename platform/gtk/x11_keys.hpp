#pragma once

#include <gdk/gdk.h>

#include <functional>
#include <span>
#include <vector>

#include "platform/error.hpp"
#include "platform/shortcuts.hpp"

namespace platform::gtk {

// System-wide keys through X11 key grabs on the root window. Each held key is reported once
// when it goes down and once when it comes up; auto-repeat is not reported.
class GlobalKeys {
  public:
    using Events = std::function<void(const Shortcut& shortcut, bool pressed)>;

    GlobalKeys() = default;
    ~GlobalKeys();
    GlobalKeys(const GlobalKeys&) = delete;
    GlobalKeys& operator=(const GlobalKeys&) = delete;

    // Grabs every key, or none of them when one is held by another program; `events` hears
    // their presses and releases.
    Result<void> add(std::span<const Shortcut> shortcuts, const Events& events);

  private:
    struct Grab {
        Shortcut shortcut;
        int keycode;
        unsigned int modifiers;
        Events events;
        bool held = false;
    };

    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer self);
    GdkFilterReturn on_key(int keycode, unsigned int state, bool pressed);
    void ungrab(const Grab& grab);

    std::vector<Grab> grabs_;
    bool filtering_ = false;
};

}  // namespace platform::gtk
