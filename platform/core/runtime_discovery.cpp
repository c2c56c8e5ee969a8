/*
 * Decides which installed WebView2 runtime to use, working only on the inputs given and a callback
 * that tells whether a folder has an engine. Overrides are merged first, since they can name a
 * folder outright, replace the data folder and browser arguments, or reverse the channel search.
 * Without a named folder, the installs are searched by channel and then by scope.
 */
#include "platform/core/runtime_discovery.hpp"

#include <algorithm>
#include <array>
#include <charconv>

namespace platform::core {

namespace {

constexpr std::array<unsigned, 4> oldest_runtime{86, 0, 616, 0};

std::optional<std::string> first_set(std::initializer_list<const std::optional<std::string>*> from) {
    for (const auto* value : from) {
        // An empty string counts as unset, so an empty environment value lets the machine policy
        // through, and then the user policy.
        if (*value && !(*value)->empty()) {
            return **value;
        }
    }
    return std::nullopt;
}

}  // namespace

std::string engine_library(std::string_view folder) {
    std::string path(folder);
    // With or without its trailing backslash, a folder gives the same path; an empty one gives a
    // relative path.
    if (!path.empty() && !path.ends_with('\\')) {
        path += '\\';
    }
    return path + "EBWebView\\x64\\EmbeddedBrowserWebView.dll";
}

bool usable_runtime_version(std::string_view version) {
    std::array<unsigned, 4> parts{};
    const char* at = version.data();
    const char* end = version.data() + version.size();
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

// Each setting is resolved separately, so the folder may come from the environment and the
// arguments from the user policy.
LoaderOverrides effective_overrides(const DiscoveryInputs& inputs) {
    const LoaderOverrides& env = inputs.environment;
    const LoaderOverrides& machine = inputs.machine_policy;
    const LoaderOverrides& user = inputs.user_policy;
    return {
        first_set({&env.browser_folder, &machine.browser_folder, &user.browser_folder}),
        first_set({&env.user_data_folder, &machine.user_data_folder, &user.user_data_folder}),
        first_set({&env.channel_preference, &machine.channel_preference,
                   &user.channel_preference}),
        first_set({&env.browser_arguments, &machine.browser_arguments,
                   &user.browser_arguments}),
    };
}

std::vector<RuntimeChannel> channel_order(const std::optional<std::string>& preference) {
    std::vector<RuntimeChannel> order{RuntimeChannel::stable, RuntimeChannel::beta,
                                      RuntimeChannel::dev, RuntimeChannel::canary};
    // Only exactly "1" reverses the order; an unset preference or any other text keeps stable
    // first.
    if (preference == "1") {
        std::ranges::reverse(order);
    }
    return order;
}

std::optional<RuntimeChoice> choose_runtime(
    const DiscoveryInputs& inputs, const std::function<bool(const std::string&)>& has_engine) {
    const LoaderOverrides overrides = effective_overrides(inputs);
    RuntimeChoice choice{{},
                         false,
                         overrides.user_data_folder.value_or(inputs.user_data_folder),
                         overrides.browser_arguments.value_or(inputs.browser_arguments)};
    // A named folder is final: if it has no engine the result is empty, with no fallback to the
    // installs.
    if (overrides.browser_folder) {
        if (!has_engine(*overrides.browser_folder)) {
            return std::nullopt;
        }
        choice.folder = *overrides.browser_folder;
        choice.fixed_version = true;
        return choice;
    }
    for (RuntimeChannel channel : channel_order(overrides.channel_preference)) {
        // Scope is the inner loop, so a stable install for the user wins over a beta install for
        // the machine.
        for (InstallScope scope : {InstallScope::machine, InstallScope::user}) {
            const auto found = std::ranges::find_if(inputs.installs, [&](const RuntimeInstall& i) {
                return i.channel == channel && i.scope == scope &&
                       usable_runtime_version(i.version) && !i.folder.empty() &&
                       has_engine(i.folder);
            });
            if (found != inputs.installs.end()) {
                choice.folder = found->folder;
                return choice;
            }
        }
    }
    return std::nullopt;
}

}  // namespace platform::core
