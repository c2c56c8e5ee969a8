/*
 * Works out the scale a window or monitor is shown at and turns logical client sizes into outer
 * window sizes. The newer system functions are looked up on first use and kept in function-local
 * statics, so a missing one is not searched for again. Where a lookup gives null, the DPI of the
 * whole screen or the older frame calculation takes over.
 */
#include "dpi.hpp"

namespace platform::win32 {

namespace {

constexpr int standard_dpi = 96;

template <class Function>
Function user32_function(const char* name) {
    // GetModuleHandleW adds no reference; user32.dll stays loaded because this code also links to
    // it directly.
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"user32.dll"), name)));
}

UINT system_dpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = GetDeviceCaps(screen, LOGPIXELSX);
    ReleaseDC(nullptr, screen);
    return static_cast<UINT>(dpi);
}

// GetDpiForMonitor, from shcore.dll (Windows 8.1 and later), loaded from the system folder only.
using DpiForMonitor = HRESULT(WINAPI*)(HMONITOR monitor, int type, UINT* x, UINT* y);
constexpr int effective_dpi = 0;  // MDT_EFFECTIVE_DPI

DpiForMonitor dpi_for_monitor() {
    HMODULE shcore = LoadLibraryExW(L"shcore.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (shcore == nullptr) {
        return nullptr;
    }
    // The library is not freed, as the pointer is kept for the life of the process.
    return reinterpret_cast<DpiForMonitor>(
        reinterpret_cast<void*>(GetProcAddress(shcore, "GetDpiForMonitor")));
}

}  // namespace

UINT window_dpi(HWND window) {
    static const auto for_window = user32_function<decltype(&GetDpiForWindow)>("GetDpiForWindow");
    if (for_window != nullptr) {
        return for_window(window);
    }
    return system_dpi();
}

UINT monitor_dpi(HMONITOR monitor) {
    static const DpiForMonitor for_monitor = dpi_for_monitor();
    UINT x = 0;
    UINT y = 0;
    if (for_monitor != nullptr && SUCCEEDED(for_monitor(monitor, effective_dpi, &x, &y))) {
        return x;
    }
    return system_dpi();
}

double scale_factor(UINT dpi) {
    return static_cast<double>(dpi) / standard_dpi;
}

SIZE outer_size(SIZE client, DWORD style, DWORD ex_style, UINT dpi) {
    static const auto adjust_for_dpi =
        user32_function<decltype(&AdjustWindowRectExForDpi)>("AdjustWindowRectExForDpi");
    // MulDiv rounds to the nearest pixel: 800 x 600 at 144 DPI becomes 1200 x 900, before the
    // frame is added.
    RECT frame{0, 0, MulDiv(client.cx, static_cast<int>(dpi), standard_dpi),
               MulDiv(client.cy, static_cast<int>(dpi), standard_dpi)};
    if (adjust_for_dpi != nullptr) {
        adjust_for_dpi(&frame, style, FALSE, ex_style, dpi);
    } else {
        AdjustWindowRectEx(&frame, style, FALSE, ex_style);
    }
    // The borders push left and top below zero, so the size is the difference of the edges.
    return {frame.right - frame.left, frame.bottom - frame.top};
}

}  // namespace platform::win32
