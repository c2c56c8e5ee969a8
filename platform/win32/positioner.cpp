#include "app.hpp"
#include "platform/core/geometry.hpp"

namespace platform::win32 {

// Moves the outer frame (title bar and borders included) to a place on the full area of the
// monitor that holds the window, in physical pixels.
Result<void> move_window(WindowImpl& window, Position position) {
    const HWND handle = window.handle();
    if (handle == nullptr) {
        return fail("no open window labelled \"" + std::string(window.label()) + "\"");
    }
    MONITORINFO monitor{};
    monitor.cbSize = sizeof monitor;
    if (!GetMonitorInfoW(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST), &monitor)) {
        return fail("no monitor holds the window");
    }
    RECT frame{};
    GetWindowRect(handle, &frame);
    const RECT& area = monitor.rcMonitor;
    const core::Point origin = core::placed_origin(
        position, {area.left, area.top, area.right - area.left, area.bottom - area.top},
        {frame.right - frame.left, frame.bottom - frame.top});
    SetWindowPos(handle, nullptr, origin.x, origin.y, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    return {};
}

}  // namespace platform::win32
