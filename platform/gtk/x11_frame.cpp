/*
 * Learns from an X11 window manager how wide a frame it draws around a window. The extents are
 * first read straight from the window's property; only when that yields nothing, and the manager
 * advertises the request hint, is a request sent and the property polled until it appears or the
 * deadline passes. The answer travels through the property alone, so no event handler is involved,
 * and the calling thread is blocked for the whole wait.
 */
#include "x11_frame.hpp"

#include <X11/Xatom.h>
#include <gdk/gdkx.h>
#include <poll.h>

#include <chrono>

namespace platform::gtk {

namespace {

// How long to wait for the window manager's answer: it comes within milliseconds when a
// manager runs; without one we must not hold start-up.
constexpr std::chrono::milliseconds answer_deadline{500};

// EWMH lists the values as left, right, top, bottom, and they are passed on in that order.
std::optional<core::FrameExtents> read_extents(Display* display, ::Window xid, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(display, xid, property, 0, 4, False, XA_CARDINAL, &type,
                                          &format, &count, &remaining, &data);
    std::optional<core::FrameExtents> extents;
    if (status == Success && type == XA_CARDINAL && format == 32 && count == 4) {
        // Xlib delivers format 32 data as an array of long, even where long has 64 bits. Read as
        // int on such a little-endian machine, 1, 2, 30, 4 would come out as 1, 0, 2, 0.
        const auto* values = reinterpret_cast<const long*>(data);
        extents = core::FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]),
                                     static_cast<int>(values[2]), static_cast<int>(values[3])};
    }
    // Xlib can return memory for a property that failed the checks above, so freeing does not
    // depend on them.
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
    // Sent to the root window with the substructure masks, the message reaches the window manager,
    // which selects for them; the window it concerns is named inside the event.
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
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        // Wakes early on server traffic. With no traffic, the 500 ms deadline allows roughly 250
        // reads of the property.
        poll(&connection, 1, 2);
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
    if (auto known = read_extents(display, xid, property)) {
        return known;
    }
    // A manager that does not know the request would never answer, and the wait would run to its
    // full deadline.
    if (!gdk_x11_screen_supports_net_wm_hint(
            gdk_window_get_screen(window),
            gdk_atom_intern_static_string("_NET_REQUEST_FRAME_EXTENTS"))) {
        return std::nullopt;
    }
    request_extents(display, xid);
    return await_extents(display, xid, property);
}

}  // namespace platform::gtk
