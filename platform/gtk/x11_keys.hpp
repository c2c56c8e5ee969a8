#pragma once

#include <gdk/gdk.h>

#include <vector>

#include "platform/app.hpp"
#include "platform/core/open_boxes.hpp"

namespace platform::gtk {

// System-wide keys through X11 key grabs on the root window. Each held key is reported once
// when it goes down and once when it comes up; auto-repeat is not reported.
class GlobalKeys {
  public:
    // While one of `boxes` is open, the keys obey core::route_key_press: the grab must not take
    // Escape from the program's own box, nor change the window behind it.
    GlobalKeys(App& app, core::OpenBoxes& boxes) : app_(app), boxes_(boxes) {}
    ~GlobalKeys();
    GlobalKeys(const GlobalKeys&) = delete;
    GlobalKeys& operator=(const GlobalKeys&) = delete;

    // Grabs every key of the service, or none of them when one is held by another program.
    Result<void> add(const ShortcutService& service);

  private:
    struct Grab {
        Shortcut shortcut;
        int keycode;
        unsigned int modifiers;
        ShortcutFn handler;
        bool held = false;
        bool swallowed = false;  // the press went to a box or nowhere, and so does its release
    };

    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer self);
    GdkFilterReturn on_key(int keycode, unsigned int state, bool pressed);
    void ungrab(const Grab& grab);

    App& app_;
    core::OpenBoxes& boxes_;
    std::vector<Grab> grabs_;
    bool filtering_ = false;
};

}  // namespace platform::gtk
