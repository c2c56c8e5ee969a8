#pragma once

// Which WebView2 runtime the Windows backend starts, and with what, when it goes to the installed
// runtime itself instead of through WebView2Loader.dll. The loader's documented overrides (its
// environment variables and its policies) are honoured on its behalf; the program has no
// settings of its own here. Pure decisions over what the backend read from the system, so that
// they can be checked anywhere.

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::core {

enum class RuntimeChannel { stable, beta, dev, canary };
enum class InstallScope { machine, user };

// A runtime registered with EdgeUpdate: its channel, where it is registered, the version it
// gives ("pv") and its version folder ("EBWebView").
struct RuntimeInstall {
    InstallScope scope;
    RuntimeChannel channel;
    std::string version;
    std::string folder;
};

// One source of the loader's overrides: WEBVIEW2_BROWSER_EXECUTABLE_FOLDER,
// WEBVIEW2_USER_DATA_FOLDER, WEBVIEW2_RELEASE_CHANNEL_PREFERENCE and
// WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS, or the policies BrowserExecutableFolder,
// UserDataFolder, ReleaseChannelPreference and AdditionalBrowserArguments.
struct LoaderOverrides {
    std::optional<std::string> browser_folder;
    std::optional<std::string> user_data_folder;
    std::optional<std::string> channel_preference;
    std::optional<std::string> browser_arguments;
};

struct DiscoveryInputs {
    LoaderOverrides environment;
    LoaderOverrides machine_policy;
    LoaderOverrides user_policy;
    std::vector<RuntimeInstall> installs;
    // What the program asks for when nothing overrides it.
    std::string user_data_folder;
    std::string browser_arguments;
};

struct RuntimeChoice {
    // The runtime's folder, which holds the engine library (engine_library).
    std::string folder;
    // A folder given by an override is a fixed-version runtime; a registered one is Evergreen.
    bool fixed_version = false;
    std::string user_data_folder;
    std::string browser_arguments;
};

// The engine library within a runtime folder.
std::string engine_library(std::string_view folder);

// Whether an installed version "a.b.c.d" can serve: at least 86.0.616.0. A missing version, an
// empty one and "0.0.0.0" mean the runtime was uninstalled.
bool usable_runtime_version(std::string_view version);

// Each setting from the environment variable, else the machine's policy, else the user's; an
// empty value counts as not set.
LoaderOverrides effective_overrides(const DiscoveryInputs& inputs);

// The channels in search order: the WebView2 Runtime, Beta, Dev, Canary; reversed when the
// preference is "1".
std::vector<RuntimeChannel> channel_order(const std::optional<std::string>& preference);

// The runtime to start, or none. `has_engine` tells whether a folder holds the engine library.
std::optional<RuntimeChoice> choose_runtime(
    const DiscoveryInputs& inputs, const std::function<bool(const std::string&)>& has_engine);

}  // namespace platform::core
