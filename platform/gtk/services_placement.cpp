// The window-positioning service's move on GTK: the outer frame (title bar and borders included)
// goes against the monitor's edges, or is centred on them as the start-up centring does, in
// physical pixels.
#include "platform/core/geometry.hpp"
#include "services.hpp"
#include "x11_window.hpp"

namespace platform::gtk {

Result<void> GtkServices::place_window(std::string_view window_label, Position position) {
    WindowImpl* window = app_.gtk_window(window_label);
    ::GtkWindow* widget = window != nullptr ? window->widget() : nullptr;
    if (widget == nullptr) {
        return fail("the calling window has gone");
    }
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(widget));
    if (surface == nullptr) {
        return fail("the window has no surface yet");
    }
    GdkMonitor* monitor =
        gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface);
    if (monitor == nullptr) {
        return fail("no monitor holds the window");
    }
    GdkRectangle area{};
    gdk_monitor_get_geometry(monitor, &area);
    const int monitor_scale = gdk_monitor_get_scale_factor(monitor);
    const int scale = gdk_window_get_scale_factor(surface);
    int width = 0;
    int height = 0;
    gtk_window_get_size(widget, &width, &height);
    const core::FrameExtents frame = frame_extents(surface).value_or(core::FrameExtents{});
    const core::Size outer = core::outer_size({width * scale, height * scale}, frame);
    const core::Point origin =
        core::placed_origin(position,
                            {area.x * monitor_scale, area.y * monitor_scale,
                             area.width * monitor_scale, area.height * monitor_scale},
                            outer);
    gtk_window_move(widget, origin.x / scale, origin.y / scale);
    return {};
}

}  // namespace platform::gtk
