/*
 * Asks the X server directly about a GDK window, through the Xlib display and window id behind it.
 * The results of the window manager's work are read from window properties or coordinates, never
 * from events. Each wait is the same loop: read the value, return if it is the wanted one,
 * otherwise pause briefly and read again until a steady-clock deadline. No state is kept between
 * calls, but the calling thread is blocked while a wait lasts.
 */
#include "x11_window.hpp"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <poll.h>

#include <algorithm>
#include <chrono>

namespace platform::gtk {

namespace {

// How long to wait for the window manager's answer: it comes within milliseconds when a
// manager runs; without one we must not hold the program.
constexpr std::chrono::milliseconds answer_deadline{500};
constexpr std::chrono::milliseconds state_deadline{1000};

// Sleeps until the server has something for us or a short while has passed.
void pause_for_server(Display* display) {
    // The 2 ms limit matters: the reads between pauses can pull events off the socket into Xlib's
    // own queue, and poll does not wake for those. The result is ignored because the caller reads
    // its value again either way.
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    poll(&connection, 1, 2);
}

std::optional<core::FrameExtents> read_extents(Display* display, ::Window xid, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, xid, property, 0, 4, False, XA_CARDINAL, &type,
                                          &format, &count, &remaining, &data);
    std::optional<core::FrameExtents> extents;
    // A missing property also gives Success, with type None and no items, so the status alone
    // proves nothing.
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 4) {
        // Xlib hands out format 32 items as C longs, 8 bytes each on 64-bit Linux, so reading them
        // as 32-bit integers would give wrong values. Their order is left, right, top, bottom.
        const auto* values = reinterpret_cast<const long*>(data);
        extents = core::FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]),
                                     static_cast<int>(values[2]), static_cast<int>(values[3])};
    }
    if (data != nullptr) {
        XFree(data);
    }
    return extents;
}

void request_extents(Display* display, ::Window xid) {
    XEvent request{};
    request.xclient.type = ClientMessage;
    request.xclient.window = xid;
    request.xclient.message_type = XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False);
    request.xclient.format = 32;
    // The event goes to the root window with the substructure masks because the window manager
    // listens there; xclient.window tells it which window is meant.
    XSendEvent(display, DefaultRootWindow(display), False,
               SubstructureRedirectMask | SubstructureNotifyMask, &request);
    XFlush(display);
}

// Waits until the property appears, without dispatching the toolkit's events.
std::optional<core::FrameExtents> await_extents(Display* display, ::Window xid, Atom property) {
    const auto deadline = std::chrono::steady_clock::now() + answer_deadline;
    while (std::chrono::steady_clock::now() < deadline) {
        if (auto extents = read_extents(display, xid, property)) {
            return extents;
        }
        pause_for_server(display);
    }
    return std::nullopt;
}

}  // namespace

std::optional<core::FrameExtents> frame_extents(GdkWindow* window) {
    GdkDisplay* gdk_display = gdk_window_get_display(window);
    if (!GDK_IS_X11_DISPLAY(gdk_display)) {
        return std::nullopt;
    }
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    const ::Window xid = GDK_WINDOW_XID(window);
    const Atom property = XInternAtom(display, "_NET_FRAME_EXTENTS", False);
    // A window that already has the property is answered without a request or a wait.
    if (auto known = read_extents(display, xid, property)) {
        return known;
    }
    // Without this check, a manager that does not support the request would cost the caller the
    // full 500 ms of await_extents.
    if (!gdk_x11_screen_supports_net_wm_hint(
            gdk_window_get_screen(window),
            gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
        return std::nullopt;
    }
    request_extents(display, xid);
    return await_extents(display, xid, property);
}

void set_background(GdkWindow* window, bool dark) {
    GdkDisplay* gdk_display = gdk_window_get_display(window);
    if (!GDK_IS_X11_DISPLAY(gdk_display)) {
        return;
    }
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    const int screen = GDK_SCREEN_XNUMBER(gdk_window_get_screen(window));
    // This changes only what the server paints on later clears and exposures; what is on the
    // screen stays until then.
    XSetWindowBackground(display, GDK_WINDOW_XID(window),
                         dark ? BlackPixel(display, screen) : WhitePixel(display, screen));
}

bool has_wm_states(GdkWindow* window, std::initializer_list<const char*> states) {
    GdkDisplay* gdk_display = gdk_window_get_display(window);
    if (!GDK_IS_X11_DISPLAY(gdk_display)) {
        return false;
    }
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(
        display, GDK_WINDOW_XID(window), XInternAtom(display, "_NET_WM_STATE", False), 0, 64, False,
        XA_ATOM, &type, &format, &count, &remaining, &data);
    // A window without the property gives false, even for an empty list of states.
    bool all = status == Success && type == XA_ATOM && format == 32;
    if (all) {
        const auto* atoms = reinterpret_cast<const Atom*>(data);
        for (const char* state : states) {
            const Atom wanted = XInternAtom(display, state, False);
            all = all && std::find(atoms, atoms + count, wanted) != atoms + count;
        }
    }
    if (data != nullptr) {
        XFree(data);
    }
    return all;
}

bool await_wm_states(GdkWindow* window, std::initializer_list<const char*> states, bool wanted) {
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_window_get_display(window));
    // Sends out requests still in Xlib's buffer, such as a state change just asked for, before the
    // clock starts.
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + state_deadline;
    while (std::chrono::steady_clock::now() < deadline) {
        // With `wanted` false, a window that has no _NET_WM_STATE property ends the wait at once.
        if (has_wm_states(window, states) == wanted) {
            return true;
        }
        pause_for_server(display);
    }
    return false;
}

bool await_frame_origin(GdkWindow* window, core::Point origin, core::FrameExtents frame) {
    GdkDisplay* gdk_display = gdk_window_get_display(window);
    if (!GDK_IS_X11_DISPLAY(gdk_display)) {
        return true;  // nothing to read back
    }
    Display* display = GDK_DISPLAY_XDISPLAY(gdk_display);
    const ::Window xid = GDK_WINDOW_XID(window);
    XFlush(display);
    const auto deadline = std::chrono::steady_clock::now() + state_deadline;
    while (std::chrono::steady_clock::now() < deadline) {
        int x = 0;
        int y = 0;
        ::Window child = None;
        // Translates the client area's corner to root coordinates, then steps back over the frame:
        // a client area at (110, 130) with a frame of 10 left and 30 top has its outer corner at
        // (100, 100). Zero means the translation failed, so x and y are not used.
        if (XTranslateCoordinates(display, xid, DefaultRootWindow(display), 0, 0, &x, &y, &child) !=
                0 &&
            core::Point{x - frame.left, y - frame.top} == origin) {
            return true;
        }
        pause_for_server(display);
    }
    return false;
}

}  // namespace platform::gtk
