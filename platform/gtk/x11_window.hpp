#pragma once

#include <gdk/gdk.h>

#include <initializer_list>
#include <optional>

#include "platform/core/geometry.hpp"

namespace platform::gtk {

// The frame the window manager puts around the window. For a window that has not been mapped
// yet the manager is asked for its estimate (_NET_REQUEST_FRAME_EXTENTS). Empty when the display
// is not X11 or the manager does not answer.
std::optional<core::FrameExtents> frame_extents(GdkWindow* window);

// Whether the window manager lists every one of the states (such as "_NET_WM_STATE_FULLSCREEN")
// in the window's _NET_WM_STATE.
bool has_wm_states(GdkWindow* window, std::initializer_list<const char*> states);

// Waits until has_wm_states gives `wanted`, reading the server without dispatching events;
// false when the window manager has not done so in time.
bool await_wm_states(GdkWindow* window, std::initializer_list<const char*> states, bool wanted);

// Waits until the window's outer frame has its top-left corner at `origin` (physical pixels),
// reading the server without dispatching events; false when the window manager has not moved it
// there in time.
bool await_frame_origin(GdkWindow* window, core::Point origin, core::FrameExtents frame);

// What the X server fills the window with where the toolkit has not drawn yet: white, or black
// when dark. Nothing on another display.
void set_background(GdkWindow* window, bool dark);

}  // namespace platform::gtk
