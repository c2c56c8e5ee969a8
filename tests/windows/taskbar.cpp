// Plays the part of Explorer restarting, for the program's tray icon, and says which icons are
// there:
//
//   taskbar.exe remove     takes the program's icon out of the notification area, as a
//                          restarting Explorer loses every icon
//   taskbar.exe announce   broadcasts "TaskbarCreated", as the new taskbar does
//   taskbar.exe has ID     succeeds when the program's icon ID is in the notification area (a
//                          change that changes nothing is accepted only for an icon there)
//   taskbar.exe keyselect ID
//                          tells the program that the player chose its icon ID with the
//                          keyboard (NIN_KEYSELECT), as the taskbar does for an icon of
//                          callback version 4; Wine's notification area has no keyboard focus
//
// The program's icons belong to its message window (class "Velmoria.Messages"), whose callback
// message for them is WM_APP + 1; its first icon has the id 1.

// The shell API needs <windows.h> first.
// clang-format off
#include <windows.h>
#include <shellapi.h>
// clang-format on

#include <cstdio>
#include <cwchar>

namespace {

NOTIFYICONDATAW program_icon(UINT id) {
    NOTIFYICONDATAW icon{};
    icon.cbSize = sizeof icon;
    icon.hWnd = FindWindowW(L"Velmoria.Messages", nullptr);
    icon.uID = id;
    return icon;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 2 && std::wcscmp(argv[1], L"remove") == 0) {
        NOTIFYICONDATAW icon = program_icon(1);
        return icon.hWnd != nullptr && Shell_NotifyIconW(NIM_DELETE, &icon) ? 0 : 1;
    }
    if (argc == 3 && std::wcscmp(argv[1], L"has") == 0) {
        NOTIFYICONDATAW icon = program_icon(static_cast<UINT>(std::wcstoul(argv[2], nullptr, 0)));
        return icon.hWnd != nullptr && Shell_NotifyIconW(NIM_MODIFY, &icon) ? 0 : 1;
    }
    if (argc == 3 && std::wcscmp(argv[1], L"keyselect") == 0) {
        const NOTIFYICONDATAW icon =
            program_icon(static_cast<UINT>(std::wcstoul(argv[2], nullptr, 0)));
        // Version 4: the anchor (the icon's place) in wParam, the event and the id in lParam.
        return icon.hWnd != nullptr &&
                       PostMessageW(icon.hWnd, WM_APP + 1, 0, MAKELPARAM(NIN_KEYSELECT, icon.uID))
                   ? 0
                   : 1;
    }
    if (argc == 2 && std::wcscmp(argv[1], L"announce") == 0) {
        DWORD_PTR answer = 0;
        SendMessageTimeoutW(HWND_BROADCAST, RegisterWindowMessageW(L"TaskbarCreated"), 0, 0,
                            SMTO_ABORTIFHUNG, 5000, &answer);
        return 0;
    }
    std::fprintf(stderr, "usage: taskbar.exe remove|announce|has ID|keyselect ID\n");
    return 2;
}
