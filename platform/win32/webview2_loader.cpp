#include "webview2_loader.hpp"

#include <shlobj.h>

#include <array>
#include <charconv>
#include <optional>

#include "com.hpp"
#include "text.hpp"

namespace platform::win32 {

namespace {

// EdgeUpdate's client ids of the runtime, in order of preference: the WebView2 Runtime itself,
// then the Beta, Dev and Canary channels of the browser, which carry it too.
constexpr std::array<std::wstring_view, 4> channels{
    L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}",
    L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}",
    L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}",
    L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}",
};

struct Installs {
    HKEY root;
    REGSAM view;
};

constexpr std::array<unsigned, 4> oldest_runtime{86, 0, 616, 0};

std::optional<std::wstring> registry_string(const Installs& scope, const std::wstring& subkey,
                                            const wchar_t* name) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(scope.root, subkey.c_str(), 0, KEY_QUERY_VALUE | scope.view, &key) !=
        ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD size = 0;
    std::optional<std::wstring> value;
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, nullptr, &size) == ERROR_SUCCESS &&
        size >= sizeof(wchar_t)) {
        std::wstring text(size / sizeof(wchar_t), L'\0');
        if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text.data(), &size) ==
            ERROR_SUCCESS) {
            text.resize(size / sizeof(wchar_t) - 1);
            value = std::move(text);
        }
    }
    RegCloseKey(key);
    return value;
}

// Whether an installed version "a.b.c.d" is one this backend can use. A missing version, an
// empty one and "0.0.0.0" mean the runtime was uninstalled.
bool usable_version(std::wstring_view version) {
    std::array<unsigned, 4> parts{};
    const std::string text = narrow(version);
    const char* at = text.data();
    const char* end = text.data() + text.size();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const auto [next, error] = std::from_chars(at, end, parts[i]);
        if (error != std::errc{} ||
            (i + 1 < parts.size() ? next == end || *next != '.' : next != end)) {
            return false;
        }
        at = next + 1;
    }
    return parts >= oldest_runtime;
}

bool file_exists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// The runtime's engine library of the first usable install. Machine-wide installs, which are
// registered in the 32-bit view of the registry, come before the user's own.
std::optional<std::wstring> installed_runtime() {
    const std::array<Installs, 2> scopes{{
        {HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
        {HKEY_CURRENT_USER, 0},
    }};
    for (const Installs& scope : scopes) {
        for (std::wstring_view channel : channels) {
            const auto version = registry_string(
                scope, L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\" + std::wstring(channel),
                L"pv");
            if (!version || !usable_version(*version)) {
                continue;
            }
            const auto folder = registry_string(
                scope, L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\" + std::wstring(channel),
                L"EBWebView");
            if (!folder || folder->empty()) {
                continue;
            }
            std::wstring library = *folder + L"\\EBWebView\\x64\\EmbeddedBrowserWebView.dll";
            if (file_exists(library)) {
                return library;
            }
        }
    }
    return std::nullopt;
}

std::wstring executable_folder() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path.substr(0, path.find_last_of(L'\\'));
}

HRESULT last_error() {
    return HRESULT_FROM_WIN32(GetLastError());
}

// Loads a library by its full path; its own dependencies are looked up beside it.
template <class Function>
HRESULT load_export(const std::wstring& library, const char* name, Function& function) {
    HMODULE module = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        return last_error();
    }
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr ? S_OK : last_error();
}

}  // namespace

HRESULT create_environment(
    const std::wstring& user_data_folder, wv2::ICoreWebView2EnvironmentOptions* options,
    wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    const std::wstring loader = executable_folder() + L"\\WebView2Loader.dll";
    if (file_exists(loader)) {
        wv2::CreateEnvironmentWithOptions create = nullptr;
        const HRESULT loaded =
            load_export(loader, "CreateCoreWebView2EnvironmentWithOptions", create);
        return FAILED(loaded) ? loaded
                              : create(nullptr, user_data_folder.c_str(), options, handler);
    }
    const auto runtime = installed_runtime();
    if (!runtime) {
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    wv2::CreateRuntimeEnvironment create = nullptr;
    const HRESULT loaded =
        load_export(*runtime, "CreateWebViewEnvironmentWithOptionsInternal", create);
    return FAILED(loaded) ? loaded : create(true, 0, user_data_folder.c_str(), options, handler);
}

Result<std::wstring> user_data_folder(std::string_view identifier) {
    PWSTR local_data = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local_data);
    if (FAILED(found)) {
        CoTaskMemFree(local_data);
        return fail("cannot find the local application data folder: " + hresult_code(found));
    }
    return take_co_string(local_data) + L"\\" + widen(identifier);
}

}  // namespace platform::win32
