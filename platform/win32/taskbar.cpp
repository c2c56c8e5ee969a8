/*
 * Sets the process's taskbar identity and marks windows as full screen there. The two functions
 * share no state, and both give up silently when the system lacks what they need.
 */
#include "taskbar.hpp"

#include <shobjidl.h>

#include "com.hpp"
#include "text.hpp"

namespace platform::win32 {

void set_app_user_model_id(std::string_view identifier) {
    // Windows 7 and later: looked up at run time.
    using SetId = HRESULT(WINAPI*)(PCWSTR);
    const auto set_id = reinterpret_cast<SetId>(reinterpret_cast<void*>(GetProcAddress(
        GetModuleHandleW(L"shell32.dll"), "SetCurrentProcessExplicitAppUserModelID")));
    if (set_id != nullptr) {
        set_id(widen(identifier).c_str());
    }
}

void mark_fullscreen_for_taskbar(HWND window, bool fullscreen) {
    ComPtr<ITaskbarList2> taskbar;
    // The taskbar object must be initialised with HrInit before its other methods are called, and
    // COM must already be running on this thread.
    if (SUCCEEDED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                   IID_PPV_ARGS(taskbar.GetAddressOf()))) &&
        SUCCEEDED(taskbar->HrInit())) {
        taskbar->MarkFullscreenWindow(window, fullscreen ? TRUE : FALSE);
    }
}

}  // namespace platform::win32
