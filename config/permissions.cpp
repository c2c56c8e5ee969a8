#include "velmoria/permissions.hpp"

#include <cstdlib>
#include <string>

#include "platform/core/command_table.hpp"
#include "velmoria/build_settings.hpp"
#include "velmoria/config.hpp"

namespace config {

namespace {

constexpr std::string_view grant_window = main_window_label;

}  // namespace

platform::UrlPattern maker_site_pattern() {
    // The build setting is checked when the program is built (app_config.cpp); a form the
    // pattern does not take is a build fault, so stop at once rather than grant nothing.
    auto pattern = platform::site_pattern(build::maker_site_origin);
    if (!pattern) {
        std::abort();
    }
    return *pattern;
}

platform::PermissionTable permission_table(const platform::UrlPattern& maker_site) {
    platform::PermissionTable table;
    for (const auto& command : platform::core::command_table()) {
        if (!command.granted) {
            continue;
        }
        platform::Grant local;
        local.origin = platform::PageOrigin::local;
        local.windows = {std::string(grant_window)};
        platform::Grant remote;
        remote.origin = platform::PageOrigin::remote;
        remote.remote = maker_site;
        remote.windows = {std::string(grant_window)};
        table.emplace(command.key, std::vector{local, remote});
    }
    return table;
}

platform::Permissions permissions() {
    return {permission_table(maker_site_pattern()), platform::core::command_catalogue()};
}

}  // namespace config
