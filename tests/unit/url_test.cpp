/*
 * Pins down which addresses parse_url accepts and how it splits them into parts. Accepted and
 * refused addresses are tables run through the parser, and two static_asserts use is_valid_url at
 * compile time, so a break there stops the build.
 */
#include "platform/url.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

// The compile-time check and the run-time parser are the same function.
static_assert(platform::is_valid_url("https://game.velmoria.example/qelt/client/login.php"));
static_assert(!platform::is_valid_url("https://game velmoria/qelt/client/login.php"));

TEST(Url, SplitsValidAddresses) {
    struct Case {
        std::string_view text;
        std::string_view scheme, host;
        std::optional<std::uint16_t> port;
        std::string_view path;
        std::optional<std::string_view> query, fragment;
    };
    // A part that is absent is nullopt, one that is present but empty is "": "?#" gives an empty
    // query and an empty fragment. A missing path becomes "/". The first # ends the query search,
    // so "#x?y" is all fragment.
    const Case cases[] = {
        {"https://game.velmoria.example/qelt/client/login.php", "https", "game.velmoria.example",
         std::nullopt, "/qelt/client/login.php", std::nullopt, std::nullopt},
        {"http://127.0.0.1:47811/qelt/client/login.php", "http", "127.0.0.1", 47811,
         "/qelt/client/login.php", std::nullopt, std::nullopt},
        {"https://h.example", "https", "h.example", std::nullopt, "/", std::nullopt, std::nullopt},
        {"https://h.example/a?is_client=1&domain=s8#top", "https", "h.example", std::nullopt, "/a",
         "is_client=1&domain=s8", "top"},
        {"https://h.example?#", "https", "h.example", std::nullopt, "/", "", ""},
        {"https://h.example/a#x?y", "https", "h.example", std::nullopt, "/a", std::nullopt, "x?y"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto url = platform::parse_url(c.text);
        ASSERT_TRUE(url) << url.error().message;
        EXPECT_EQ(url->scheme, c.scheme);
        EXPECT_EQ(url->host, c.host);
        EXPECT_EQ(url->port, c.port);
        EXPECT_EQ(url->path, c.path);
        EXPECT_EQ(url->query, c.query);
        EXPECT_EQ(url->fragment, c.fragment);
    }
}

TEST(Url, RejectsWhatIsNotAnAbsoluteWebAddress) {
    // The rows cover a missing or unsupported scheme, a missing host, bad ports, user information,
    // and spaces or a line end. A port must fit 16 bits, so 99999 is over the limit of 65535, and
    // a colon without digits is refused too.
    for (std::string_view text :
         {"", "game.velmoria.example/qelt", "/qelt/client/login.php", "ftp://h.example/",
          "https:h.example", "https://", "https:///path", "https://h.example:/",
          "https://h.example:99999/", "https://h.example:8x/", "https://user@h.example/",
          "https://h ex.example/", "https://h.example/a b", "https://h.example/a\n"}) {
        SCOPED_TRACE(text);
        const auto url = platform::parse_url(text);
        ASSERT_FALSE(url);
        EXPECT_TRUE(url.error().message.starts_with("invalid URL \"")) << url.error().message;
    }
}

}  // namespace
