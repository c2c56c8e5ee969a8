#pragma once

#include <string>
#include <vector>

#include "platform/command_authority.hpp"
#include "platform/content.hpp"
#include "platform/error.hpp"
#include "platform/image.hpp"
#include "platform/url.hpp"
#include "platform/version.hpp"

namespace platform {

enum class Theme { system, light, dark };

// How a window is created when the application is built.
struct WindowConfig {
    std::string label;
    std::string url;  // external address the window's web view loads first
    std::string title;
    double width = 800;  // inner size, logical pixels
    double height = 600;
    bool resizable = true;
    bool maximizable = true;
    bool visible = true;
    Theme theme = Theme::system;
};

// The compiled-in application record.
struct Config {
    std::string product_name;
    std::string description;
    std::string short_name;
    std::string identifier;
    std::string version;
    std::vector<WindowConfig> windows;
    // Installs the platform's page-side API object in every page, remote pages included.
    bool global_page_api = false;
};

// Everything the platform is handed at start: the configuration with its parsed values and the
// compiled-in resources.
struct Context {
    Config config;
    Version version;
    ImagePixels default_window_icon;
    // Which host commands pages may call; without a table, no page may call any.
    Permissions permissions;
    // The built-in content, served from the application's own origin.
    ContentTable content;
};

// Builds the context, parsing the version and every window's start address.
Result<Context> make_context(Config config, ImagePixels default_window_icon,
                             Permissions permissions = {}, ContentTable content = {});

}  // namespace platform
