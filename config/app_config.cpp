/*
 * Assembles the application's fixed configuration from build settings and constants, and hands out
 * the icon pixels. Compile-time assertions check both URLs and the version, so app_config() copies
 * the login URL and version without testing them again. Each app_config() call builds a fresh
 * record, while default_window_icon() keeps returning one shared object.
 */
#include <array>
#include <cstdint>
#include <string>

#include "platform/url.hpp"
#include "platform/version.hpp"
#include "velmoria/build_settings.hpp"
#include "velmoria/config.hpp"

namespace config {

namespace detail {
extern const std::array<std::uint8_t, std::size_t{32} * 32 * 4> window_icon_rgba;
}

namespace {

// The parser writes through its second argument, so a scratch value is needed before its result
// can serve in a static assertion.
constexpr bool version_is_valid() {
    platform::Version v;
    return platform::parse_version_into(build::product_version, v);
}

static_assert(platform::is_valid_url(build::login_url),
              "VELMORIA_GAME_ORIGIN does not make a valid login page URL");
static_assert(platform::is_valid_url(build::maker_site_origin),
              "VELMORIA_MAKER_SITE_ORIGIN is not a valid URL");
static_assert(version_is_valid(), "the project version is not major.minor.patch");

constexpr std::string_view product_name = "Velmoria";
constexpr std::string_view short_name = "qelt";

platform::WindowConfig main_window() {
    platform::WindowConfig window;
    window.label = main_window_label;
    window.url = build::login_url;
    window.title = product_name;
    window.width = 600;
    window.height = 430;
    window.resizable = false;
    window.maximizable = false;
    window.visible = false;
    window.theme = platform::Theme::dark;
    return window;
}

}  // namespace

platform::Config app_config() {
    platform::Config config;
    config.product_name = product_name;
    config.description = product_name;
    config.short_name = short_name;
    // A maker domain of "example.org" gives "qelt.example.org".
    config.identifier = std::string(short_name) + "." + std::string(build::maker_domain);
    config.version = build::product_version;
    config.windows = {main_window()};
    config.global_page_api = true;
    return config;
}

const platform::ImagePixels& default_window_icon() {
    // Built on the first call and kept until the program ends, so callers may hold the reference;
    // it copies 4096 bytes (32 x 32 x 4).
    static const platform::ImagePixels icon{
        32, 32, {detail::window_icon_rgba.begin(), detail::window_icon_rgba.end()}};
    return icon;
}

}  // namespace config
