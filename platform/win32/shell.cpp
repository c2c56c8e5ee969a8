#include "shell.hpp"

// The shell API needs <windows.h> first.
// clang-format off
#include "win.hpp"
#include <shellapi.h>
// clang-format on

#include "text.hpp"

namespace platform::win32 {

Result<void> open_with_default_handler(std::string_view address) {
    const std::wstring file = widen(address);
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    // No error box of the shell's is shown to the player: a failure is the command's answer.
    info.fMask = SEE_MASK_FLAG_NO_UI;
    info.lpVerb = L"open";
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        return fail("cannot open " + std::string(address) + ": " +
                    hresult_code(HRESULT_FROM_WIN32(GetLastError())));
    }
    return {};
}

}  // namespace platform::win32
