// The system's folders for the paths service (the shell's known folders) and the current
// directories of the drives.
#include <optional>
#include <string>
#include <string_view>

#include "com.hpp"
#include "services.hpp"
#include "text.hpp"

// The shell's folder declarations need <windows.h> first.
// clang-format off
#include "win.hpp"
#include <knownfolders.h>
#include <shlobj.h>
// clang-format on

namespace platform::win32 {

namespace {

std::optional<std::string> known_folder(const KNOWNFOLDERID& id) {
    PWSTR path = nullptr;
    const HRESULT found = SHGetKnownFolderPath(id, KF_FLAG_DEFAULT, nullptr, &path);
    const std::wstring folder = take_co_string(path);
    if (FAILED(found) || folder.empty()) {
        return std::nullopt;
    }
    return narrow(folder);
}

std::optional<std::string> temp_folder() {
    std::wstring path(MAX_PATH + 1, L'\0');
    const DWORD length = GetTempPathW(static_cast<DWORD>(path.size()), path.data());
    if (length == 0 || length > path.size()) {
        return std::nullopt;
    }
    path.resize(length);
    return narrow(path);
}

}  // namespace

// Settings roam with the user's profile; caches and logs stay on the machine.
std::optional<std::string> WinServiceHost::system_directory(core::SystemDirectory which) {
    using enum core::SystemDirectory;
    switch (which) {
        case home:
            return known_folder(FOLDERID_Profile);
        case config:
        case data:
            return known_folder(FOLDERID_RoamingAppData);
        case local_data:
        case cache:
            return known_folder(FOLDERID_LocalAppData);
        case runtime:
            return std::nullopt;  // Windows keeps no per-session folder for it
        case temp:
            return temp_folder();
        case desktop:
            return known_folder(FOLDERID_Desktop);
        case document:
            return known_folder(FOLDERID_Documents);
        case download:
            return known_folder(FOLDERID_Downloads);
        case audio:
            return known_folder(FOLDERID_Music);
        case picture:
            return known_folder(FOLDERID_Pictures);
        case public_share:
            return known_folder(FOLDERID_Public);
        case templates:
            return known_folder(FOLDERID_Templates);
        case video:
            return known_folder(FOLDERID_Videos);
    }
    return std::nullopt;
}

// The current directory of a drive ("C:"), or the process's (no device).
std::string WinServiceHost::current_directory(std::string_view device) {
    const std::wstring of = device.empty() ? L"." : widen(device);
    std::wstring path(GetFullPathNameW(of.c_str(), 0, nullptr, nullptr), L'\0');
    const DWORD length =
        GetFullPathNameW(of.c_str(), static_cast<DWORD>(path.size()), path.data(), nullptr);
    path.resize(length < path.size() ? length : 0);
    return narrow(path);
}

}  // namespace platform::win32
