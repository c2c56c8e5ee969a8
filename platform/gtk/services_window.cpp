// Windows: what a page may read about its window, its title, and the title-bar double click.
// Positions and sizes are in physical pixels.
#include "services.hpp"
#include "x11_window.hpp"

namespace platform::gtk {

namespace {

using core::answer;
using core::point_json;
using core::size_json;

core::Rect physical(const GdkRectangle& area, int scale) {
    return {area.x * scale, area.y * scale, area.width * scale, area.height * scale};
}

nlohmann::json monitor_json(GdkMonitor* monitor) {
    if (monitor == nullptr) {
        return nullptr;
    }
    const int scale = gdk_monitor_get_scale_factor(monitor);
    GdkRectangle area{};
    GdkRectangle work{};
    gdk_monitor_get_geometry(monitor, &area);
    gdk_monitor_get_workarea(monitor, &work);
    const char* model = gdk_monitor_get_model(monitor);
    return core::monitor_json({model != nullptr ? std::optional<std::string>(model) : std::nullopt,
                               physical(area, scale), physical(work, scale),
                               static_cast<double>(scale)});
}

}  // namespace

void GtkServices::windows(const Call& call, std::string_view command) {
    WindowImpl* window = target_window(call);
    if (window == nullptr) {
        return;
    }
    ::GtkWindow* widget = window->widget();
    GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(widget));
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(widget));
    const int scale = gtk_widget_get_scale_factor(GTK_WIDGET(widget));
    const auto state = surface != nullptr ? gdk_window_get_state(surface) : GdkWindowState{};

    if (core::answer_window_command(call, command, *window)) {
        return;
    }
    if (command == "theme") {
        gboolean dark = FALSE;
        g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark,
                     nullptr);
        call->resolve(dark ? "dark" : "light");
    } else if (command == "scale_factor") {
        call->resolve(scale);
    } else if (command == "inner_position" || command == "outer_position" ||
               command == "inner_size" || command == "outer_size") {
        if (surface == nullptr) {
            call->reject("the window has no surface yet");
            return;
        }
        GdkRectangle frame{};
        gdk_window_get_frame_extents(surface, &frame);
        int x = 0;
        int y = 0;
        gdk_window_get_origin(surface, &x, &y);
        if (command == "inner_position") {
            call->resolve(point_json(x * scale, y * scale));
        } else if (command == "outer_position") {
            call->resolve(point_json(frame.x * scale, frame.y * scale));
        } else if (command == "inner_size") {
            call->resolve(size_json(gdk_window_get_width(surface) * scale,
                                    gdk_window_get_height(surface) * scale));
        } else {
            call->resolve(size_json(frame.width * scale, frame.height * scale));
        }
    } else if (command == "cursor_position") {
        GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
        int x = 0;
        int y = 0;
        gdk_device_get_position(pointer, nullptr, &x, &y);
        call->resolve(point_json(x * scale, y * scale));
    } else if (command == "monitors") {
        nlohmann::json list = nlohmann::json::array();
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
            list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
        }
        call->resolve(std::move(list));
    } else if (command == "current_monitor") {
        call->resolve(monitor_json(
            surface != nullptr ? gdk_display_get_monitor_at_window(display, surface) : nullptr));
    } else if (command == "primary_monitor") {
        call->resolve(monitor_json(gdk_display_get_primary_monitor(display)));
    } else if (command == "monitor_at_point") {
        const Args args(call);
        const auto x = args.number("x");
        const auto y = x ? args.number("y") : std::nullopt;
        if (!y) {
            return;
        }
        // GDK looks monitors up in logical pixels; the point is physical, like every other.
        const int lx = static_cast<int>(*x / scale);
        const int ly = static_cast<int>(*y / scale);
        for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
            GdkMonitor* monitor = gdk_display_get_monitor(display, i);
            GdkRectangle area{};
            gdk_monitor_get_geometry(monitor, &area);
            if (lx >= area.x && lx < area.x + area.width && ly >= area.y &&
                ly < area.y + area.height) {
                call->resolve(monitor_json(monitor));
                return;
            }
        }
        call->resolve(nullptr);
    } else if (command == "is_closable") {
        call->resolve(gtk_window_get_deletable(widget) != FALSE);
    } else if (command == "is_decorated") {
        call->resolve(gtk_window_get_decorated(widget) != FALSE);
    } else if (command == "is_focused") {
        call->resolve(gtk_window_is_active(widget) != FALSE);
    } else if (command == "is_maximized") {
        call->resolve(surface != nullptr &&
                      has_wm_states(surface, {"_NET_WM_STATE_MAXIMIZED_VERT",
                                              "_NET_WM_STATE_MAXIMIZED_HORZ"}));
    } else if (command == "is_minimizable") {
        call->resolve(true);  // the frame always keeps its minimize function
    } else if (command == "is_minimized") {
        call->resolve((state & GDK_WINDOW_STATE_ICONIFIED) != 0);
    } else if (command == "is_visible") {
        call->resolve(gtk_widget_get_visible(GTK_WIDGET(widget)) != FALSE);
    } else if (command == "toggle_maximize") {
        // As a double click on the title bar: back from maximized, or maximized where the window
        // may be.
        const bool maximized =
            surface != nullptr && has_wm_states(surface, {"_NET_WM_STATE_MAXIMIZED_VERT",
                                                          "_NET_WM_STATE_MAXIMIZED_HORZ"});
        if (maximized) {
            gtk_window_unmaximize(widget);
            call->resolve(nullptr);
        } else {
            answer(call, window->maximize());
        }
    } else {
        not_available(call);
    }
}

}  // namespace platform::gtk
