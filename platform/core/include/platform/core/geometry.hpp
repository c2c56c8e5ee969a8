#pragma once

#include "platform/plugins.hpp"

namespace platform::core {

struct Point {
    int x = 0;
    int y = 0;
    friend constexpr bool operator==(const Point&, const Point&) = default;
};

struct Size {
    int width = 0;
    int height = 0;
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct Rect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// Space the window manager adds around a window's client area.
struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

constexpr Size outer_size(Size inner, FrameExtents frame) {
    return {inner.width + frame.left + frame.right, inner.height + frame.top + frame.bottom};
}

// Where the outer frame's top-left corner goes so that its centre lies at the monitor's centre,
// each half-size rounded down.
constexpr Point centred_origin(Rect monitor, Size outer) {
    return {monitor.x + monitor.width / 2 - outer.width / 2,
            monitor.y + monitor.height / 2 - outer.height / 2};
}

// Where the outer frame's top-left corner goes for a named place on the monitor: against its
// edges, or centred on them as centred_origin does.
constexpr Point placed_origin(Position position, Rect monitor, Size outer) {
    const Point centre = centred_origin(monitor, outer);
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

}  // namespace platform::core
