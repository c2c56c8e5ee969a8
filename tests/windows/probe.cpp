// Looks at the Wine desktop and files from the inside, for the test scripts:
//
//   probe.exe hold VK        holds the key (a virtual-key code) system-wide, as another program
//                            would; prints "held" once it does and keeps it until ended
//   probe.exe free VK        whether nobody holds the key: status 0 when it could be registered
//                            (and is let go again at once), 1 when it is held
//   probe.exe texts TITLE    the texts of the visible top-level window titled TITLE (a box
//                            first) and of its child windows (labels, buttons), one a line;
//                            status 1 without it
//   probe.exe foreground TITLE
//                            whether the window Wine has in front (GetForegroundWindow) is
//                            titled TITLE: status 0 when it is, 1 when not
//   probe.exe security PATH  the current user's SID ("user S-1-..."), then the access list of
//                            the file or folder as the system reads it back ("dacl D:...");
//                            status 1 when it cannot be read

#include <windows.h>
// after windows.h
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

std::string utf8(const std::wstring& text) {
    std::string out(text.size() * 4 + 1, '\0');
    const int length =
        WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()), out.data(),
                            static_cast<int>(out.size()), nullptr, nullptr);
    out.resize(static_cast<std::size_t>(length));
    return out;
}

void print_text(HWND window) {
    wchar_t text[1024] = {};
    if (GetWindowTextW(window, text, static_cast<int>(std::size(text))) > 0) {
        std::printf("%s\n", utf8(text).c_str());
    }
}

BOOL CALLBACK print_child(HWND child, LPARAM) {
    print_text(child);
    return TRUE;
}

// A box (dialog class) before any other window of the title: a page's box may bear the title of
// the program's window.
int texts(const wchar_t* title) {
    HWND window = FindWindowW(L"#32770", title);
    if (window == nullptr || !IsWindowVisible(window)) {
        window = FindWindowW(nullptr, title);
    }
    if (window == nullptr || !IsWindowVisible(window)) {
        return 1;
    }
    print_text(window);
    EnumChildWindows(window, print_child, 0);
    return 0;
}

int foreground(const wchar_t* title) {
    wchar_t text[1024] = {};
    GetWindowTextW(GetForegroundWindow(), text, static_cast<int>(std::size(text)));
    return std::wcscmp(text, title) == 0 ? 0 : 1;
}

std::wstring user_sid() {
    HANDLE token = nullptr;
    unsigned char buffer[256];
    DWORD size = sizeof buffer;
    LPWSTR text = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token) ||
        !GetTokenInformation(token, TokenUser, buffer, size, &size) ||
        !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid, &text)) {
        return L"?";
    }
    CloseHandle(token);
    std::wstring sid = text;
    LocalFree(text);
    return sid;
}

int security(const wchar_t* path) {
    std::printf("user %s\n", utf8(user_sid()).c_str());
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    LPWSTR text = nullptr;
    if (GetNamedSecurityInfoW(path, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              nullptr, nullptr, &descriptor) != ERROR_SUCCESS ||
        !ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        return 1;
    }
    std::printf("dacl %s\n", utf8(text).c_str());
    LocalFree(text);
    LocalFree(descriptor);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 3) {
        return 2;
    }
    const std::wstring command = argv[1];
    const auto key = static_cast<UINT>(std::wcstoul(argv[2], nullptr, 0));
    if (command == L"hold") {
        if (!RegisterHotKey(nullptr, 1, 0, key)) {
            return 1;
        }
        std::printf("held\n");
        std::fflush(stdout);
        MSG message;
        while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        }
        return 0;
    }
    if (command == L"free") {
        if (!RegisterHotKey(nullptr, 1, 0, key)) {
            return 1;
        }
        UnregisterHotKey(nullptr, 1);
        return 0;
    }
    if (command == L"texts") {
        return texts(argv[2]);
    }
    if (command == L"foreground") {
        return foreground(argv[2]);
    }
    if (command == L"security") {
        return security(argv[2]);
    }
    return 2;
}
