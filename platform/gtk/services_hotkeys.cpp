// The keyboard-shortcut service's page commands: is registered, register, unregister.
#include "services_hotkeys.hpp"

#include <X11/XKBlib.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <glib-unix.h>

#include <algorithm>
#include <array>

#include "services.hpp"
#include "x11_keymap.hpp"

namespace platform::gtk {

namespace {

bool grab_refused = false;
int note_refusal(Display*, XErrorEvent*) {
    grab_refused = true;
    return 0;
}

}  // namespace

PageHotkeys::~PageHotkeys() {
    if (watch_ != 0) {
        g_source_remove(watch_);
    }
    if (display_ != nullptr) {
        XCloseDisplay(display_);  // lets every grab of this connection go
    }
}

Result<void> PageHotkeys::connect() {
    if (display_ != nullptr) {
        return {};
    }
    GdkDisplay* gdk_display = gdk_display_get_default();
    if (gdk_display == nullptr || !GDK_IS_X11_DISPLAY(gdk_display)) {
        return fail("system-wide shortcuts need an X11 display");
    }
    display_ = XOpenDisplay(DisplayString(GDK_DISPLAY_XDISPLAY(gdk_display)));
    if (display_ == nullptr) {
        return fail("cannot connect to the X server for shortcuts");
    }
    // A held key is one press and one release, not a stream of both.
    XkbSetDetectableAutoRepeat(display_, True, nullptr);
    watch_ = g_unix_fd_add(
        ConnectionNumber(display_), G_IO_IN,
        [](gint, GIOCondition, gpointer self) -> gboolean {
            static_cast<PageHotkeys*>(self)->read_events();
            return G_SOURCE_CONTINUE;
        },
        this);
    return {};
}

// Grabs the key with every lock combination; false (and nothing held) when the server refuses.
bool PageHotkeys::grab(int keycode, unsigned int modifiers) {
    XSync(display_, False);
    grab_refused = false;
    auto* previous = XSetErrorHandler(note_refusal);
    for (unsigned int lock : lock_variants) {
        XGrabKey(display_, keycode, modifiers | lock, DefaultRootWindow(display_), False,
                 GrabModeAsync, GrabModeAsync);
    }
    XSync(display_, False);
    XSetErrorHandler(previous);
    if (grab_refused) {
        for (unsigned int lock : lock_variants) {
            XUngrabKey(display_, keycode, modifiers | lock, DefaultRootWindow(display_));
        }
        XSync(display_, False);
        return false;
    }
    return true;
}

void PageHotkeys::ungrab(const Grab& grab) {
    for (unsigned int lock : lock_variants) {
        XUngrabKey(display_, grab.keycode, grab.modifiers | lock, DefaultRootWindow(display_));
    }
    XFlush(display_);
}

Result<void> PageHotkeys::add(const std::vector<Request>& shortcuts, const std::string& frame,
                              std::int64_t handler) {
    if (auto connected = connect(); !connected) {
        return connected;
    }
    std::vector<Grab> added;
    const auto undo = [&] {
        for (const Grab& grab : added) {
            ungrab(grab);
        }
    };
    for (const Request& request : shortcuts) {
        if (registered(request.shortcut) || std::ranges::any_of(added, [&](const Grab& g) {
                return g.request.shortcut == request.shortcut;
            })) {
            undo();
            return fail("the shortcut " + request.text + " is already registered");
        }
        const KeyCode keycode = XKeysymToKeycode(display_, keysym(request.shortcut.key));
        if (keycode == 0) {
            undo();
            return fail("the keyboard has no key for the shortcut " + request.text);
        }
        const unsigned int modifiers = x_modifiers(request.shortcut.modifiers);
        if (!grab(keycode, modifiers)) {
            undo();
            return fail("the shortcut " + request.text + " is held by another program");
        }
        added.push_back({request, keycode, modifiers, frame, handler});
    }
    grabs_.insert(grabs_.end(), added.begin(), added.end());
    return {};
}

void PageHotkeys::remove(const Shortcut& shortcut) {
    std::erase_if(grabs_, [&](const Grab& grab) {
        if (!(grab.request.shortcut == shortcut)) {
            return false;
        }
        ungrab(grab);
        return true;
    });
}

bool PageHotkeys::registered(const Shortcut& shortcut) const {
    return std::ranges::any_of(grabs_,
                               [&](const Grab& grab) { return grab.request.shortcut == shortcut; });
}

void PageHotkeys::read_events() {
    while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type != KeyPress && event.type != KeyRelease) {
            continue;
        }
        const bool pressed = event.type == KeyPress;
        for (Grab& grab : grabs_) {
            if (grab.keycode != static_cast<int>(event.xkey.keycode) ||
                (event.xkey.state & significant_modifiers) != grab.modifiers ||
                grab.held == pressed) {
                continue;
            }
            grab.held = pressed;
            deliveries_.push(grab.frame, grab.handler,
                             {{"shortcut", grab.request.text},
                              {"id", grab.request.shortcut.id()},
                              {"state", pressed ? "Pressed" : "Released"}});
            break;
        }
    }
}

void GtkServices::hotkeys(const Call& call, std::string_view command) {
    const Args args(call);
    const auto parse_all =
        [&](const std::vector<std::string>& texts,
            std::string_view key) -> std::optional<std::vector<PageHotkeys::Request>> {
        std::vector<PageHotkeys::Request> requests;
        for (const auto& text : texts) {
            auto shortcut = parse_shortcut(text);
            if (!shortcut) {
                return args.invalid(key, shortcut.error().message);
            }
            requests.push_back({text, *shortcut});
        }
        return requests;
    };
    if (command == "is_registered") {
        const auto text = args.text("shortcut");
        const auto requests = text ? parse_all({*text}, "shortcut") : std::nullopt;
        if (requests) {
            call->resolve(hotkeys_->registered(requests->front().shortcut));
        }
    } else if (command == "register") {
        const auto texts = args.texts("shortcuts");
        const auto requests = texts ? parse_all(*texts, "shortcuts") : std::nullopt;
        const auto handler = requests ? args.integer("handler") : std::nullopt;
        const auto frame = handler ? args.text("frame") : std::nullopt;
        if (!frame) {
            return;
        }
        if (!deliveries_.claim(*frame, call->caller())) {
            args.invalid("frame", "not a document of this page");
            return;
        }
        if (auto added = hotkeys_->add(*requests, *frame, *handler); !added) {
            call->reject(added.error().message);
            return;
        }
        call->resolve(nullptr);
    } else if (command == "unregister") {
        const auto texts = args.texts("shortcuts");
        const auto requests = texts ? parse_all(*texts, "shortcuts") : std::nullopt;
        if (!requests) {
            return;
        }
        for (const auto& request : *requests) {
            hotkeys_->remove(request.shortcut);
        }
        call->resolve(nullptr);
    } else {
        not_available(call);
    }
}

}  // namespace platform::gtk
