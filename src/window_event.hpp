#pragma once

#include "platform/app.hpp"

namespace window_event {

// The close confirmation: asks whether to quit or to send the window to the tray.
void handle_window_event(platform::Window& window, platform::WindowEvent& event);

}  // namespace window_event
