#include "platform/context.hpp"

#include <utility>

#include "platform/parse_url.hpp"

namespace platform {

Result<Context> make_context(Config config, ImagePixels default_window_icon,
                             Permissions permissions, ContentTable content) {
    auto version = parse_version(config.version);
    if (!version) {
        return std::unexpected(version.error());
    }
    for (const auto& window : config.windows) {
        if (auto url = parse_url(window.url); !url) {
            return fail("window \"" + window.label + "\": " + url.error().message);
        }
    }
    const ImagePixels& icon = default_window_icon;
    if (icon.width < 0 || icon.height < 0 ||
        icon.rgba.size() != std::size_t(icon.width) * std::size_t(icon.height) * 4) {
        return fail("default window icon: pixel data does not match its size");
    }
    return Context{std::move(config), *version, std::move(default_window_icon),
                   std::move(permissions), content};
}

}  // namespace platform
