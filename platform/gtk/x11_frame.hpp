#pragma once

#include <gdk/gdk.h>

#include <optional>

#include "platform/core/geometry.hpp"

namespace platform::gtk {

// The frame the window manager puts around the window. For a window that has not been mapped
// yet the manager is asked for its estimate (_NET_REQUEST_FRAME_EXTENTS). Empty when the display
// is not X11 or the manager does not answer.
std::optional<core::FrameExtents> frame_extents(GdkWindow* window);

}  // namespace platform::gtk
