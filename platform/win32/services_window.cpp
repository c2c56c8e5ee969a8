// Windows: what a page may read about its window, its title, and the title-bar double click.
// The process is per-monitor DPI aware, so positions and sizes are physical pixels.
#include <algorithm>
#include <climits>
#include <cmath>

#include "app.hpp"
#include "dpi.hpp"
#include "services.hpp"
#include "text.hpp"

namespace platform::win32 {

namespace {

using core::answer;
using core::Args;
using core::Call;
using nlohmann::json;

core::Rect rect(const RECT& area) {
    return {area.left, area.top, area.right - area.left, area.bottom - area.top};
}

json monitor_json(HMONITOR monitor) {
    MONITORINFOEXW info{};
    info.cbSize = sizeof info;
    if (monitor == nullptr || !GetMonitorInfoW(monitor, &info)) {
        return nullptr;
    }
    return core::monitor_json({narrow(info.szDevice), rect(info.rcMonitor), rect(info.rcWork),
                               scale_factor(monitor_dpi(monitor))});
}

BOOL CALLBACK add_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM list) {
    reinterpret_cast<json*>(list)->push_back(monitor_json(monitor));
    return TRUE;
}

json all_monitors() {
    json list = json::array();
    EnumDisplayMonitors(nullptr, nullptr, &add_monitor, reinterpret_cast<LPARAM>(&list));
    return list;
}

// A coordinate of a point a page names: the pixel that holds it, within the screen's range.
LONG pixel(double coordinate) {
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
    return read != ERROR_SUCCESS || light != 0;
}

// The theme the window was configured with, the system's when it asks for none.
const char* theme_of(const Config& config, std::string_view label) {
    const auto found = std::ranges::find(config.windows, label, &WindowConfig::label);
    const Theme theme = found != config.windows.end() ? found->theme : Theme::system;
    if (theme == Theme::system) {
        return system_prefers_light() ? "light" : "dark";
    }
    return theme == Theme::dark ? "dark" : "light";
}

// Maximized as the user sees it: a hidden window is not.
bool shown_maximized(const WindowImpl& window) {
    return IsWindowVisible(window.handle()) && window.is_maximized();
}

void answer_geometry(const Call& call, std::string_view command, HWND handle) {
    RECT frame{};
    RECT client{};
    POINT origin{};
    GetWindowRect(handle, &frame);
    GetClientRect(handle, &client);
    ClientToScreen(handle, &origin);
    if (command == "inner_position") {
        call->resolve(core::point_json(origin.x, origin.y));
    } else if (command == "outer_position") {
        call->resolve(core::point_json(frame.left, frame.top));
    } else if (command == "inner_size") {
        call->resolve(core::size_json(client.right - client.left, client.bottom - client.top));
    } else {
        call->resolve(core::size_json(frame.right - frame.left, frame.bottom - frame.top));
    }
}

void answer_monitor_at_point(const Call& call) {
    const Args args(call);
    const auto x = args.number("x");
    const auto y = x ? args.number("y") : std::nullopt;
    if (y) {
        call->resolve(
            monitor_json(MonitorFromPoint({pixel(*x), pixel(*y)}, MONITOR_DEFAULTTONULL)));
    }
}

void answer_cursor_position(const Call& call) {
    POINT cursor{};
    if (!GetCursorPos(&cursor)) {
        call->reject("the cursor position cannot be read now");
        return;
    }
    call->resolve(core::point_json(cursor.x, cursor.y));
}

// As a double click on the title bar: back from maximized, or maximized where the window may be.
void toggle_maximize(const Call& call, WindowImpl& window) {
    if (shown_maximized(window)) {
        answer(call, window.unmaximize());
    } else {
        answer(call, window.maximize());
    }
}

}  // namespace

void WinServiceHost::windows(const Call& call, std::string_view command) {
    WindowImpl* window =
        core::target_window(call, [&](const std::string& label) { return app_.win_window(label); });
    if (window == nullptr) {
        return;
    }
    const HWND handle = window->handle();
    const LONG_PTR style = window->framed_style();

    if (core::answer_window_command(call, command, *window)) {
        return;
    }
    if (command == "theme") {
        call->resolve(theme_of(config(), window->label()));
    } else if (command == "scale_factor") {
        call->resolve(scale_factor(window_dpi(handle)));
    } else if (command == "inner_position" || command == "outer_position" ||
               command == "inner_size" || command == "outer_size") {
        answer_geometry(call, command, handle);
    } else if (command == "cursor_position") {
        answer_cursor_position(call);
    } else if (command == "monitors") {
        call->resolve(all_monitors());
    } else if (command == "current_monitor") {
        call->resolve(monitor_json(MonitorFromWindow(handle, MONITOR_DEFAULTTONEAREST)));
    } else if (command == "primary_monitor") {
        call->resolve(monitor_json(MonitorFromPoint({0, 0}, MONITOR_DEFAULTTOPRIMARY)));
    } else if (command == "monitor_at_point") {
        answer_monitor_at_point(call);
    } else if (command == "is_closable") {
        const bool no_close = (GetClassLongPtrW(handle, GCL_STYLE) & CS_NOCLOSE) != 0;
        call->resolve((style & WS_SYSMENU) != 0 && !no_close);
    } else if (command == "is_decorated") {
        call->resolve((style & WS_CAPTION) == WS_CAPTION);
    } else if (command == "is_focused") {
        call->resolve(GetForegroundWindow() == handle);
    } else if (command == "is_maximized") {
        call->resolve(shown_maximized(*window));
    } else if (command == "is_minimizable") {
        call->resolve((style & WS_MINIMIZEBOX) != 0);
    } else if (command == "is_minimized") {
        call->resolve(IsIconic(handle) != FALSE);
    } else if (command == "is_visible") {
        call->resolve(IsWindowVisible(handle) != FALSE);
    } else if (command == "toggle_maximize") {
        toggle_maximize(call, *window);
    } else {
        core::not_available(call);
    }
}

}  // namespace platform::win32
