/*
 * Pins the application's built-in configuration to exact values and checks that
 * platform::make_context accepts it. The first two tests read config::app_config() and compare its
 * window and identity fields, taking the login address and the maker's domain from config::build
 * so that these two follow the build settings. The last two hand the configuration to make_context
 * with an icon, first the compiled-in one and then small made-up ones, to show which icon sizes
 * are accepted.
 */
#include "velmoria/config.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/parse_url.hpp"
#include "velmoria/build_settings.hpp"

namespace {

TEST(Config, DeclaresTheHiddenFixedSizeGameWindowOnTheLoginPage) {
    const auto config = config::app_config();
    // Stops the test when the count is wrong, because windows[0] below would read past the end of
    // an empty list.
    ASSERT_EQ(config.windows.size(), 1u);
    const auto& window = config.windows[0];
    EXPECT_EQ(window.label, "main");
    EXPECT_EQ(window.title, "Velmoria");
    EXPECT_EQ(window.width, 600);
    EXPECT_EQ(window.height, 430);
    EXPECT_FALSE(window.resizable);
    EXPECT_FALSE(window.maximizable);
    EXPECT_FALSE(window.visible);
    EXPECT_EQ(window.theme, platform::Theme::dark);

    const auto url = platform::parse_url(window.url);
    ASSERT_TRUE(url) << url.error().message;
    EXPECT_EQ(url->path, "/qelt/client/login.php");
    EXPECT_FALSE(url->query.has_value());
    EXPECT_FALSE(url->fragment.has_value());
    EXPECT_EQ(window.url, std::string(config::build::login_url));
}

TEST(Config, NamesTheProductAndItsIdentity) {
    const auto config = config::app_config();
    EXPECT_EQ(config.product_name, "Velmoria");
    EXPECT_EQ(config.description, "Velmoria");
    EXPECT_EQ(config.short_name, "qelt");
    EXPECT_EQ(config.version, "1.2.5");
    EXPECT_EQ(config.identifier, "qelt." + std::string(config::build::maker_domain));
    EXPECT_TRUE(config.global_page_api);
}

TEST(Config, TheContextParsesAndKeepsTheIcon) {
    const auto context =
        platform::make_context(config::app_config(), config::default_window_icon());
    ASSERT_TRUE(context) << context.error().message;
    EXPECT_EQ(context->default_window_icon.width, 32);
    EXPECT_EQ(context->default_window_icon.height, 32);
    // 32 x 32 pixels at 4 bytes each make 4096.
    EXPECT_EQ(context->default_window_icon.rgba.size(), 4096u);
}

// The icon's sides are signed: a negative pair must not pass because its product wraps round to
// the number of bytes given.
TEST(Config, TheContextRefusesAnIconWhosePixelsDoNotFitItsSize) {
    struct Case {
        int width;
        int height;
        std::size_t bytes;
        bool accepted;
    };
    // The bytes must equal width x height x 4: 2 x 1 needs 8, so 7 is refused, and 2 x 2 needs 16,
    // so 8 is refused. An empty 0 x 0 icon passes with no bytes. -1 x -2 x 4 is also 8, so only a
    // look at the signs can refuse the last case.
    const Case cases[] = {
        {2, 1, 8, true}, {0, 0, 0, true}, {2, 1, 7, false}, {2, 2, 8, false}, {-1, -2, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << ", " << c.bytes);
        const auto context = platform::make_context(
            config::app_config(),
            platform::ImagePixels{c.width, c.height, std::vector<std::uint8_t>(c.bytes)});
        EXPECT_EQ(context.has_value(), c.accepted);
    }
}

}  // namespace
