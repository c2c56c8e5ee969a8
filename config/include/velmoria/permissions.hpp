#pragma once

#include <span>
#include <string_view>

#include "platform/command_authority.hpp"

namespace config {

// One command a page can name, as "service:command".
struct PageCommandInfo {
    std::string_view key;
    std::string_view description;
    // Granted to built-in pages and to pages of the maker's web site, in window "main".
    bool granted;
};

// Every command of the fourteen services, granted or not, grouped by service.
std::span<const PageCommandInfo> page_commands();

// The services' catalogue: every key above with its description.
platform::CommandCatalogue command_catalogue();

// The pages of the maker's web site, from the build setting VELMORIA_MAKER_SITE_ORIGIN.
platform::UrlPattern maker_site_pattern();

// Each granted command with two grants for window "main": one for built-in pages, one for the
// pages of `maker_site`.
platform::PermissionTable permission_table(const platform::UrlPattern& maker_site);

// The table for the build's maker site, with the catalogue.
platform::Permissions permissions();

}  // namespace config
