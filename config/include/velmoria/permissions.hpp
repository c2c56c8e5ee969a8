#pragma once

#include "platform/command_authority.hpp"

namespace config {

// The pages of the maker's web site, from the build setting VELMORIA_MAKER_SITE_ORIGIN.
platform::UrlPattern maker_site_pattern();

// Each command that the command table (platform/core/command_table.hpp) grants, with two grants
// for window "main": one for built-in pages, one for the pages of `maker_site`.
platform::PermissionTable permission_table(const platform::UrlPattern& maker_site);

// The table for the build's maker site, with the catalogue.
platform::Permissions permissions();

}  // namespace config
