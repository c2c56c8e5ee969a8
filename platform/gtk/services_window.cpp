// Windows as the page commands read them: facts, monitors and the pointer, in physical pixels.
#include "services.hpp"
#include "x11_window.hpp"

namespace platform::gtk {

namespace {

// GDK gives logical pixels, so position and size are both multiplied: at scale 2, an area at x
// 1920 that is 1280 wide becomes x 3840 and width 2560.
core::Rect physical(const GdkRectangle& area, int scale) {
    return {area.x * scale, area.y * scale, area.width * scale, area.height * scale};
}

// Accepts null so that callers can pass a GDK lookup straight in; a monitor without a model name
// still yields its other facts.
std::optional<core::MonitorFacts> facts(GdkMonitor* monitor) {
    if (monitor == nullptr) {
        return std::nullopt;
    }
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle area{};
    GdkRectangle work{};
    gdk_monitor_get_geometry(monitor, &area);
    gdk_monitor_get_workarea(monitor, &work);
    const char* model = gdk_monitor_get_model(monitor);
    return core::MonitorFacts{model != nullptr ? std::optional<std::string>(model) : std::nullopt,
                              physical(area, scale), physical(work, scale),
                              static_cast<double>(scale)};
}

::GtkWindow* widget_of(Window& window) {
    return gtk_window_of(window).widget();
}

// Null until GTK has realized the window, so callers must check before they use the surface.
GdkWindow* surface_of(Window& window) {
    return gtk_widget_get_window(GTK_WIDGET(widget_of(window)));
}

int scale_of(Window& window) {
    return gtk_widget_get_scale_factor(GTK_WIDGET(widget_of(window)));
}

bool maximized(GdkWindow* surface) {
    return surface != nullptr &&
           has_wm_states(surface, {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"});
}

}  // namespace

// Gives null both for an unknown label and for a window whose widget has gone. The methods below
// use the widget without checking it again.
Window* GtkServices::window(std::string_view label) {
    WindowImpl* window = app_.gtk_window(label);
    return window != nullptr && window->widget() != nullptr ? window : nullptr;
}

// The setting belongs to the whole program, so each window gets the same answer.
std::string GtkServices::theme(Window&) {
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return dark ? "dark" : "light";
}

double GtkServices::scale_factor(Window& window) {
    return scale_of(window);
}

// The first rectangle is the surface's own origin and size, the second includes the window
// manager's frame. Both are scaled to physical pixels: an origin of 100, 130 at scale 2 is
// reported as 200, 260.
Result<core::WindowGeometry> GtkServices::geometry(Window& window) {
    GdkWindow* surface = surface_of(window);
    if (surface == nullptr) {
        return fail("the window has no surface yet");
    }
    const int scale = scale_of(window);
    GdkRectangle frame{};
    gdk_window_get_frame_extents(surface, &frame);
    int x = 0;
    int y = 0;
    gdk_window_get_origin(surface, &x, &y);
    return core::WindowGeometry{
        {x * scale, y * scale, gdk_window_get_width(surface) * scale,
         gdk_window_get_height(surface) * scale},
        physical(frame, scale),
    };
}

core::WindowFlags GtkServices::flags(Window& window) {
    ::GtkWindow* widget = widget_of(window);
    GdkWindow* surface = surface_of(window);
    // Without a surface the state is empty, so the window counts as neither minimized nor
    // maximized.
    const auto state = surface != nullptr ? gdk_window_get_state(surface) : GdkWindowState{};
    return {
        .closable = gtk_window_get_deletable(widget) != FALSE,
        .decorated = gtk_window_get_decorated(widget) != FALSE,
        .focused = gtk_window_is_active(widget) != FALSE,
        .maximized = maximized(surface),
        .minimizable = true,  // the frame always keeps its minimize function
        .minimized = (state & GDK_WINDOW_STATE_ICONIFIED) != 0,
        .visible = gtk_widget_get_visible(GTK_WIDGET(widget)) != FALSE,
    };
}

Result<void> GtkServices::unmaximize(Window& window) {
    gtk_window_unmaximize(widget_of(window));
    return {};
}

Result<void> GtkServices::move_window(Window& window, Position position) {
    return gtk::move_window(gtk_window_of(window), position);
}

// GDK gives the position relative to the root window in logical pixels; it is scaled by the factor
// of the given window, not of the monitor under the pointer.
Result<core::Point> GtkServices::cursor_position(Window& window) {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(widget_of(window)));
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
    int x = 0;
    int y = 0;
    gdk_device_get_position(pointer, nullptr, &x, &y);
    const int scale = scale_of(window);
    return core::Point{x * scale, y * scale};
}

std::vector<core::MonitorFacts> GtkServices::monitors() {
    GdkDisplay* display = gdk_display_get_default();
    std::vector<core::MonitorFacts> list;
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        if (auto monitor = facts(gdk_display_get_monitor(display, i))) {
            list.push_back(std::move(*monitor));
        }
    }
    return list;
}

// The monitor is looked up by surface, so a window not yet realized has none.
std::optional<core::MonitorFacts> GtkServices::current_monitor(Window& window) {
    GdkWindow* surface = surface_of(window);
    return surface != nullptr
               ? facts(gdk_display_get_monitor_at_window(gdk_window_get_display(surface), surface))
               : std::nullopt;
}

std::optional<core::MonitorFacts> GtkServices::primary_monitor() {
    return facts(gdk_display_get_primary_monitor(gdk_display_get_default()));
}

std::optional<core::MonitorFacts> GtkServices::monitor_at(Window& window, double x, double y) {
    // GDK looks monitors up in logical pixels; the point is physical, like every other.
    const int scale = scale_of(window);
    // At scale 2, the physical x 3841 becomes the logical 1920, which can be compared with GDK's
    // geometry.
    const int lx = static_cast<int>(x / scale);
    const int ly = static_cast<int>(y / scale);
    GdkDisplay* display = gdk_display_get_default();
    for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        GdkMonitor* monitor = gdk_display_get_monitor(display, i);
        GdkRectangle area{};
        gdk_monitor_get_geometry(monitor, &area);
        // The right and bottom edges are excluded so that neighbours do not both claim a point: a
        // monitor at x 0 with width 1920 holds 0 to 1919, and 1920 belongs to the next one.
        if (lx >= area.x && lx < area.x + area.width && ly >= area.y && ly < area.y + area.height) {
            return facts(monitor);
        }
    }
    // The point lies in a gap between monitors or outside them all.
    return std::nullopt;
}

}  // namespace platform::gtk
