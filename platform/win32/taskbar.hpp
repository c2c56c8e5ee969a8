#pragma once

// The taskbar's part: which button the program's windows group under, and full screen, where
// the taskbar stays above a window that covers the monitor unless the window is marked.

#include <string_view>

#include "win.hpp"

namespace platform::win32 {

// Gives the process the application's identifier as its AppUserModelID, before any window or
// web view exists: its windows then group with the installer's shortcuts, which carry the same
// identifier, and the web-view runtime does not set a generated one.
void set_app_user_model_id(std::string_view identifier);

// Marks the window as full screen for the taskbar, or clears the mark. Without a taskbar (no
// shell) nothing happens.
void mark_fullscreen_for_taskbar(HWND window, bool fullscreen);

}  // namespace platform::win32
