// The window-positioning service's page command: the window moved to a named place on its
// monitor. The outer frame (title bar and borders included) goes against the monitor's edges, or
// is centred on them as the start-up centring does, in physical pixels.
#include <algorithm>
#include <array>
#include <utility>

#include "platform/core/geometry.hpp"
#include "services.hpp"
#include "x11_window.hpp"

namespace platform::gtk {

namespace {

constexpr std::array<std::pair<std::string_view, Position>, 9> position_names{{
    {"center", Position::center},
    {"top_left", Position::top_left},
    {"top_right", Position::top_right},
    {"bottom_left", Position::bottom_left},
    {"bottom_right", Position::bottom_right},
    {"top_center", Position::top_center},
    {"bottom_center", Position::bottom_center},
    {"left_center", Position::left_center},
    {"right_center", Position::right_center},
}};

core::Point origin_for(Position position, core::Rect monitor, core::Size outer) {
    const core::Point centre = core::centred_origin(monitor, outer);
    const int left = monitor.x;
    const int top = monitor.y;
    const int right = monitor.x + monitor.width - outer.width;
    const int bottom = monitor.y + monitor.height - outer.height;
    switch (position) {
        case Position::center:
            return centre;
        case Position::top_left:
            return {left, top};
        case Position::top_right:
            return {right, top};
        case Position::bottom_left:
            return {left, bottom};
        case Position::bottom_right:
            return {right, bottom};
        case Position::top_center:
            return {centre.x, top};
        case Position::bottom_center:
            return {centre.x, bottom};
        case Position::left_center:
            return {left, centre.y};
        case Position::right_center:
            return {right, centre.y};
    }
    return centre;
}

}  // namespace

Result<void> place_window(WindowImpl& window, Position position) {
    ::GtkWindow* widget = window.widget();
    GdkWindow* surface = widget != nullptr ? gtk_widget_get_window(GTK_WIDGET(widget)) : nullptr;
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
    const core::Point origin = origin_for(position,
                                          {area.x * monitor_scale, area.y * monitor_scale,
                                           area.width * monitor_scale, area.height * monitor_scale},
                                          outer);
    gtk_window_move(widget, origin.x / scale, origin.y / scale);
    return {};
}

void Services::placement(const Call& call, std::string_view command) {
    if (command != "move_to") {
        not_available(call);
        return;
    }
    const Args args(call);
    const auto name = args.text("position");
    if (!name) {
        return;
    }
    const auto found =
        std::ranges::find(position_names, *name, &std::pair<std::string_view, Position>::first);
    if (found == position_names.end()) {
        args.invalid("position", "no position called \"" + *name + "\"");
        return;
    }
    WindowImpl* window = app_.gtk_window(call->caller().window);
    if (window == nullptr || window->widget() == nullptr) {
        call->reject("the calling window has gone");
        return;
    }
    if (auto placed = place_window(*window, found->second); !placed) {
        call->reject(placed.error().message);
        return;
    }
    call->resolve(nullptr);
}

}  // namespace platform::gtk
