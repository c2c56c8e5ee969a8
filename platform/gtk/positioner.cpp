#include "backend.hpp"
#include "platform/core/geometry.hpp"
#include "platform/core/startup_trace.hpp"
#include "x11_window.hpp"

namespace platform::gtk {

namespace {

// GDK reports the area in logical units, so it is multiplied by the scale: 1920 by 1080 at scale 2
// becomes 3840 by 2160.
Result<core::Rect> physical_monitor_area(GdkWindow* window) {
    GdkDisplay* display = gdk_window_get_display(window);
    GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, window);
    if (monitor == nullptr) {
        return fail("no monitor holds the window");
    }
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const int scale = gdk_monitor_get_scale_factor(monitor);
    return core::Rect{area.x * scale, area.y * scale, area.width * scale, area.height * scale};
}

// GTK writes the size hints only when it maps the window, but the window manager's frame
// estimate depends on them (a fixed-size window gets no resize handle), so announce them first.
void announce_fixed_size(::GtkWindow* widget, GdkWindow* gdk_window, int width, int height) {
    // A mapped window has had its hints written by GTK, and a resizable one must not be pinned to
    // one size.
    if (gtk_widget_get_mapped(GTK_WIDGET(widget)) || gtk_window_get_resizable(widget)) {
        return;
    }
    GdkGeometry hints{};
    hints.min_width = hints.max_width = width;
    hints.min_height = hints.max_height = height;
    gdk_window_set_geometry_hints(
        gdk_window, &hints, static_cast<GdkWindowHints>(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
}

}  // namespace

Result<void> move_window(WindowImpl& window, Position position) {
    ::GtkWindow* widget = window.widget();
    if (widget == nullptr) {
        return fail("no open window labelled \"" + std::string(window.label()) + "\"");
    }
    GdkWindow* gdk_window = gtk_widget_get_window(GTK_WIDGET(widget));
    if (gdk_window == nullptr) {
        return fail("the window has no surface yet");
    }
    const auto monitor = physical_monitor_area(gdk_window);
    if (!monitor) {
        return std::unexpected(monitor.error());
    }
    const int scale = gdk_window_get_scale_factor(gdk_window);
    int width = 0;
    int height = 0;
    gtk_window_get_size(widget, &width, &height);
    announce_fixed_size(widget, gdk_window, width, height);
    const core::FrameExtents frame = frame_extents(gdk_window).value_or(core::FrameExtents{});
    const core::Size outer = core::outer_size({width * scale, height * scale}, frame);
    const core::Point origin = core::placed_origin(position, *monitor, outer);
    gtk_window_move(widget, origin.x / scale, origin.y / scale);
    core::trace_startup("window placed");
    // A shown window is moved by the window manager, after the request: the move is done when
    // the call returns. A hidden one takes the place when it is shown.
    if (gtk_widget_get_mapped(GTK_WIDGET(widget)) &&
        !await_frame_origin(gdk_window, {origin.x / scale * scale, origin.y / scale * scale},
                            frame)) {
        return fail("the window manager did not move the window");
    }
    return {};
}

}  // namespace platform::gtk
