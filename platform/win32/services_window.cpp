// Windows as the page commands read them: facts, monitors and the pointer. The process is
// per-monitor DPI aware, so positions and sizes are physical pixels.
#include <algorithm>
#include <climits>
#include <cmath>

#include "app.hpp"
#include "dpi.hpp"
#include "services.hpp"
#include "text.hpp"

namespace platform::win32 {

namespace {

// Win32 rectangles end just past their last pixel, so the plain difference of the edges is the
// size: left 1920 and right 3840 give x 1920 and width 1920.
core::Rect rect(const RECT& area) {
    return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

// Empty for a null handle, which is how a point on no monitor arrives from monitor_at, and for a
// monitor that the system can no longer describe.
std::optional<core::MonitorFacts> facts(HMONITOR monitor) {
    MONITORINFOEXW info{};
    // The size tells GetMonitorInfoW that this is the extended structure; with the plain one's
    // size, szDevice would stay unfilled.
    info.cbSize = sizeof info;
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) {
        return std::nullopt;
    }
    return core::MonitorFacts{narrow(info.szDevice), rect(info.rcMonitor), rect(info.rcWork),
                              scale_factor(monitor_dpi(monitor))};
}

// `list` is the vector of monitors(), passed through as a number; it is still alive here because
// the enumeration calls back before it returns.
BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    if (auto found = facts(monitor)) {
        reinterpret_cast<std::vector<core::MonitorFacts>*>(list)->push_back(std::move(*found));
    }
    // TRUE goes on to the next monitor, so one that cannot be read is left out and the others are
    // still listed.
    return TRUE;
}

// A coordinate of a point a page names: the pixel that holds it, within the screen's range.
LONG pixel(double coordinate) {
    // Floor rather than a bare cast, which rounds toward zero: -0.5 belongs to pixel -1, not 0.
    // The clamp comes before the cast because converting a double beyond LONG's range is
    // undefined; 1e12 becomes LONG_MAX.
    return static_cast<LONG>(
        std::clamp(std::floor(coordinate), double{LONG_MIN}, double{LONG_MAX}));
}

// Whether the user's apps are to be light: the system's setting, light when there is none.
bool system_prefers_light() {
    DWORD light = 1;
    DWORD bytes = sizeof light;
    const LSTATUS read = RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &bytes);
    // A value that is missing or not a DWORD fails the read and counts as light; only a stored 0
    // means dark.
    return read != ERROR_SUCCESS || light != 0;
}

}  // namespace

WindowImpl& win_window_of(Window& window) {
    // The cast is unchecked: the window passed in must be a WindowImpl.
    return static_cast<WindowImpl&>(window);
}

Window* WinServiceHost::window(std::string_view label) {
    return app_.win_window(label);
}

// The theme the window was configured with, the system's when it asks for none.
std::string WinServiceHost::theme(Window& window) {
    // Matched by label; a window with no entry in the configuration follows the system too.
    const auto found = std::ranges::find(config().windows, window.label(), &WindowConfig::label);
    const Theme theme = found != config().windows.end() ? found->theme : Theme::system;
    if (theme == Theme::system) {
        return system_prefers_light() ? "light" : "dark";
    }
    return theme == Theme::dark ? "dark" : "light";
}

double WinServiceHost::scale_factor(Window& window) {
    // The qualification is needed: inside the class, the member of the same name hides the
    // namespace's function.
    return win32::scale_factor(window_dpi(win_window_of(window).handle()));
}

Result<core::WindowGeometry> WinServiceHost::geometry(Window& window) {
    const HWND handle = win_window_of(window).handle();
    RECT frame{};
    RECT client{};
    POINT origin{};
    GetWindowRect(handle, &frame);
    GetClientRect(handle, &client);
    // A client rectangle starts at 0,0 in its own coordinates, so its place on the screen comes
    // from converting that point.
    ClientToScreen(handle, &origin);
    return core::WindowGeometry{
        {origin.x, origin.y, client.right - client.left, client.bottom - client.top},
        rect(frame),
    };
}

core::WindowFlags WinServiceHost::flags(Window& window) {
    const WindowImpl& shown = win_window_of(window);
    const HWND handle = shown.handle();
    const LONG_PTR style = shown.framed_style();
    // CS_NOCLOSE is a style of the window class, not of the window, and takes the close button
    // away even where WS_SYSMENU is set.
    const bool no_close = (GetClassLongPtrW(handle, GCL_STYLE) & CS_NOCLOSE) != 0;
    const bool visible = IsWindowVisible(handle) != FALSE;
    // WS_CAPTION is two bits, WS_BORDER and WS_DLGFRAME, so the whole mask is compared: a window
    // with only a thin border would pass a test for nonzero.
    return {
        .closable = (style & WS_SYSMENU) != 0 && !no_close,
        .decorated = (style & WS_CAPTION) == WS_CAPTION,
        .focused = GetForegroundWindow() == handle,
        .maximized = visible && shown.is_maximized(),  // a hidden window is not
        .minimizable = (style & WS_MINIMIZEBOX) != 0,
        .minimized = IsIconic(handle) != FALSE,
        .visible = visible,
    };
}

Result<void> WinServiceHost::unmaximize(Window& window) {
    return win_window_of(window).unmaximize();
}

Result<void> WinServiceHost::move_window(Window& window, Position position) {
    return win32::move_window(win_window_of(window), position);
}

Result<core::Point> WinServiceHost::cursor_position(Window&) {
    POINT cursor{};
    if (!GetCursorPos(&cursor)) {
        return fail("the cursor position cannot be read now");
    }
    return core::Point{cursor.x, cursor.y};
}

std::vector<core::MonitorFacts> WinServiceHost::monitors() {
    std::vector<core::MonitorFacts> list;
    EnumDisplayMonitors(nullptr, nullptr, &add_monitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

std::optional<core::MonitorFacts> WinServiceHost::current_monitor(Window& window) {
    // The nearest monitor stands in when the window lies outside them all.
    return facts(MonitorFromWindow(win_window_of(window).handle(), MONITOR_DEFAULTTONEAREST));
}

std::optional<core::MonitorFacts> WinServiceHost::primary_monitor() {
    // The primary monitor has its top left corner at 0,0 by definition.
    return facts(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY));
}

std::optional<core::MonitorFacts> WinServiceHost::monitor_at(Window&, double x, double y) {
    // A point between or beyond the monitors gives null, and so an empty answer, rather than the
    // nearest monitor.
    return facts(MonitorFromPoint({pixel(x), pixel(y)}, MONITOR_DEFAULTTONULL));
}

}  // namespace platform::win32
