#pragma once

#include <gdk/gdk.h>

#include <vector>

#include "platform/app.hpp"

namespace platform::gtk {

// System-wide keys through X11 key grabs on the root window. Each held key is reported once
// when it goes down and once when it comes up; auto-repeat is not reported.
class GlobalKeys {
  public:
    // `escape_to_box` hands an Escape press to an open message box of the program and tells
    // whether there was one: the grab must not take Escape from the program's own box.
    GlobalKeys(App& app, bool (*escape_to_box)(App&)) : app_(app), escape_to_box_(escape_to_box) {}
    ~GlobalKeys();
    GlobalKeys(const GlobalKeys&) = delete;
    GlobalKeys& operator=(const GlobalKeys&) = delete;

    // Grabs every key of the service, or none of them when one is held by another program.
    Result<void> add(ShortcutService service);

  private:
    struct Grab {
        Shortcut shortcut;
        int keycode;
        unsigned int modifiers;
        ShortcutFn handler;
        bool held = false;
    };

    static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer self);
    GdkFilterReturn on_key(int keycode, unsigned int state, bool pressed);
    void ungrab(const Grab& grab);

    App& app_;
    bool (*escape_to_box_)(App&);
    std::vector<Grab> grabs_;
    bool filtering_ = false;
};

}  // namespace platform::gtk
