#include "webview2_loader.hpp"

#include <shlobj.h>

#include <array>
#include <vector>
#include <optional>

#include "com.hpp"
#include "environment_options.hpp"
#include "platform/core/runtime_discovery.hpp"
#include "text.hpp"

namespace platform::win32 {

namespace {

using core::InstallScope;
using core::RuntimeChannel;

// EdgeUpdate's client ids of the runtime: the WebView2 Runtime itself, then the Beta, Dev and
// Canary channels of the browser, which carry it too.
struct Channel {
    RuntimeChannel channel;
    std::wstring_view id;
};
constexpr std::array<Channel, 4> channels{{
    {RuntimeChannel::stable, L"{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"},
    {RuntimeChannel::beta, L"{2CD8A007-E189-409D-A2C8-9AF4EF3C72AA}"},
    {RuntimeChannel::dev, L"{0D50BFEC-CD6A-4F9A-964C-C7416E3ACB10}"},
    {RuntimeChannel::canary, L"{65C35B14-6C1D-4122-AC46-7148CC9D6497}"},
}};

// Machine-wide installs are registered in the 32-bit view of the registry, the user's own in
// the user's hive.
struct Installs {
    InstallScope scope;
    HKEY root;
    // Extra access flag for RegOpenKeyExW; 0 leaves the process's default view.
    REGSAM view;
};
// registered_runtimes walks this table outside and the channels inside, so each machine-wide
// install is listed before the first per-user one.
const std::array<Installs, 2> install_scopes{{
    {InstallScope::machine, HKEY_LOCAL_MACHINE, KEY_WOW64_32KEY},
    {InstallScope::user, HKEY_CURRENT_USER, 0},
}};

// A string value; a DWORD one (as a policy may be given) in decimal.
std::optional<std::wstring> registry_string(HKEY root, REGSAM view, const std::wstring& subkey,
                                            const wchar_t* name) {
    HKEY key = nullptr;
    // A key that is missing and one that may not be read both count as no value.
    if (RegOpenKeyExW(root, subkey.c_str(), 0, KEY_QUERY_VALUE | view, &key) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD size = 0;
    DWORD type = 0;
    std::optional<std::wstring> value;
    // This first call only asks for type and size; the value is fetched below once its form is
    // known.
    if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ | RRF_RT_REG_DWORD, &type, nullptr,
                     &size) == ERROR_SUCCESS) {
        if (type == REG_DWORD) {
            DWORD number = 0;
            size = sizeof number;
            if (RegGetValueW(key, nullptr, name, RRF_RT_REG_DWORD, nullptr, &number, &size) ==
                ERROR_SUCCESS) {
                value = std::to_wstring(number);
            }
        } else if (size >= sizeof(wchar_t)) {
            std::wstring text(size / sizeof(wchar_t), L'\0');
            if (RegGetValueW(key, nullptr, name, RRF_RT_REG_SZ, nullptr, text.data(), &size) ==
                ERROR_SUCCESS) {
                // The second call has set size to the bytes copied, terminator included: "1.2"
                // gives 8 bytes, hence 4 - 1 = 3 characters. Had the value grown since the first
                // call, this read would fail and the result stay empty.
                text.resize(size / sizeof(wchar_t) - 1);
                value = std::move(text);
            }
        }
    }
    RegCloseKey(key);
    return value;
}

std::optional<std::string> utf8(const std::optional<std::wstring>& text) {
    return text ? std::optional(narrow(*text)) : std::nullopt;
}

std::vector<core::RuntimeInstall> registered_runtimes() {
    std::vector<core::RuntimeInstall> installs;
    for (const Installs& scope : install_scopes) {
        for (const Channel& channel : channels) {
            const std::wstring id(channel.id);
            const auto version = registry_string(
                scope.root, scope.view, L"SOFTWARE\\Microsoft\\EdgeUpdate\\Clients\\" + id, L"pv");
            const auto folder = registry_string(scope.root, scope.view,
                                                L"SOFTWARE\\Microsoft\\EdgeUpdate\\ClientState\\" + id,
                                                L"EBWebView");
            // An install needs both its version and its folder; a client with just one of them is
            // left out.
            if (version && folder) {
                installs.push_back({scope.scope, channel.channel, narrow(*version), narrow(*folder)});
            }
        }
    }
    return installs;
}

std::optional<std::wstring> environment_variable(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) {
        return std::nullopt;
    }
    // The size counts the terminator, while the copying call returns the length without it: "abc"
    // gives 4, then 3. A variable set to nothing gives 1, then 0, and so comes back as an empty
    // string, distinct from an unset one.
    std::wstring value(size, L'\0');
    value.resize(GetEnvironmentVariableW(name, value.data(), size));
    return value;
}

core::LoaderOverrides environment_overrides() {
    // The fields are filled by position, in the same order as in policy_overrides; all four have
    // the same type, so a swap would compile unnoticed.
    return {utf8(environment_variable(L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER")),
            utf8(environment_variable(L"WEBVIEW2_USER_DATA_FOLDER")),
            utf8(environment_variable(L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE")),
            utf8(environment_variable(L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS"))};
}

// A loader-override policy for this program: the value named after the executable's file name,
// else the one named "*", which applies to every program.
std::optional<std::string> policy(HKEY root, const wchar_t* name, const std::wstring& program) {
    const std::wstring key = L"SOFTWARE\\Policies\\Microsoft\\Edge\\WebView2\\" + std::wstring(name);
    auto value = registry_string(root, 0, key, program.c_str());
    // The program's own value wins even when it is an empty string; "*" is read only when there is
    // none.
    return utf8(value ? value : registry_string(root, 0, key, L"*"));
}

core::LoaderOverrides policy_overrides(HKEY root, const std::wstring& program) {
    return {policy(root, L"BrowserExecutableFolder", program),
            policy(root, L"UserDataFolder", program),
            policy(root, L"ReleaseChannelPreference", program),
            policy(root, L"AdditionalBrowserArguments", program)};
}

bool file_exists(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

std::wstring executable_path() {
    std::wstring path(MAX_PATH, L'\0');
    while (true) {
        const DWORD length =
            GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        // A buffer that is too small gets a cut-off path and a return value equal to its size, so
        // only a smaller length proves the path whole. A path of 300 characters fills the first
        // 260, then fits in 520.
        if (length < path.size()) {
            path.resize(length);
            break;
        }
        path.resize(path.size() * 2);
    }
    return path;
}

HRESULT last_error() {
    // Call this directly after the failed function, as a later Windows call may overwrite the
    // thread's error code.
    return HRESULT_FROM_WIN32(GetLastError());
}

// Loads a library by its full path; its own dependencies are looked up beside it.
template <class Function>
HRESULT load_export(const std::wstring& library, const char* name, Function& function) {
    // After success the module must stay loaded, because the returned function points into it.
    HMODULE module = LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (module == nullptr) {
        return last_error();
    }
    // Nothing checks that Function matches the export's real signature; the caller's pointer type
    // has to be right.
    function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
    return function != nullptr ? S_OK : last_error();
}

}  // namespace

HRESULT create_environment(
    const std::wstring& user_data_folder,
    wv2::ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
    const std::wstring program = executable_path();
    // The folder has no trailing backslash: "C:\Games\play.exe" gives "C:\Games", 8 characters,
    // and the substr from 9 further down gives "play.exe".
    const std::wstring folder = program.substr(0, program.find_last_of(L'\\'));
    // Once the file exists this route is final: a failure to load it is returned, without trying
    // the registered runtimes.
    if (const std::wstring loader = folder + L"\\WebView2Loader.dll"; file_exists(loader)) {
        wv2::CreateEnvironmentWithOptions create = nullptr;
        const HRESULT loaded =
            load_export(loader, "CreateCoreWebView2EnvironmentWithOptions", create);
        return FAILED(loaded) ? loaded
                              : create(nullptr, user_data_folder.c_str(),
                                       make_environment_options(std::wstring(browser_arguments)).Get(), handler);
    }
    const core::DiscoveryInputs inputs{
        environment_overrides(),
        policy_overrides(HKEY_LOCAL_MACHINE, program.substr(folder.size() + 1)),
        policy_overrides(HKEY_CURRENT_USER, program.substr(folder.size() + 1)),
        registered_runtimes(),
        narrow(user_data_folder),
        narrow(browser_arguments),
    };
    // The predicate only tests that the engine library is there as a file; loading it can still
    // fail below.
    const auto runtime = core::choose_runtime(inputs, [](const std::string& runtime_folder) {
        return file_exists(widen(core::engine_library(runtime_folder)));
    });
    if (!runtime) {
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    wv2::CreateRuntimeEnvironment create = nullptr;
    const HRESULT loaded = load_export(widen(core::engine_library(runtime->folder)),
                                       "CreateWebViewEnvironmentWithOptionsInternal", create);
    if (FAILED(loaded)) {
        return loaded;
    }
    const int runtime_kind = runtime->fixed_version ? 1 : 0;
    // Folder and arguments are taken from the chosen runtime, not from this function's parameter
    // and constant, which were only inputs to the choice. The temporaries behind these pointers
    // live until the call returns.
    return create(true, runtime_kind, widen(runtime->user_data_folder).c_str(),
                  make_environment_options(widen(runtime->browser_arguments)).Get(), handler);
}

Result<std::wstring> user_data_folder(std::string_view identifier) {
    PWSTR local_data = nullptr;
    const HRESULT found = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &local_data);
    const std::wstring folder = take_co_string(local_data);
    if (FAILED(found)) {
        return fail("cannot find the local application data folder: " + hresult_code(found));
    }
    return folder + L"\\" + widen(identifier);
}

}  // namespace platform::win32
