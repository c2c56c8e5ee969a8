#pragma once

// Display scaling. The process is per-monitor DPI aware (its manifest says so), so window sizes
// and positions are physical pixels; the functions that tell a monitor's scale came with Windows
// 10, so they are looked up at run time and older systems get the system-wide scale.

#include "win.hpp"

namespace platform::win32 {

UINT window_dpi(HWND window);
// The monitor's effective DPI; the system-wide one before Windows 8.1.
UINT monitor_dpi(HMONITOR monitor);
// A DPI as a scale factor: 1 at 96 DPI, 1.5 at 144.
double scale_factor(UINT dpi);

// The outer size of a window whose client area is `client` logical pixels at `dpi`.
SIZE outer_size(SIZE client, DWORD style, DWORD ex_style, UINT dpi);

}  // namespace platform::win32
