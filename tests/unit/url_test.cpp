/*
 * Checks address handling at two levels. split_url cuts any text into parts without judging it,
 * and is_web_address then judges such a split; parse_url accepts only absolute web addresses and
 * otherwise returns an error with a message. Throughout, a part that is absent (nullopt) differs
 * from one that is present but empty.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string_view>

#include "platform/parse_url.hpp"

namespace {

// The compile-time check and the run-time parser are the same function.
static_assert(platform::is_valid_url("https://game.velmoria.example/qelt/client/login.php"));
// The space in the host makes the address invalid; a parser that let it through would stop the
// build instead of failing a test.
static_assert(!platform::is_valid_url("https://game velmoria/qelt/client/login.php"));

TEST(Url, SplitsValidAddresses) {
    struct Case {
        std::string_view text;
        std::string_view scheme, host;
        std::optional<std::uint16_t> port;
        std::string_view path;
        std::optional<std::string_view> query, fragment;
    };
    // A missing path becomes "/", so callers get a path even for a bare host. "?#" gives a query
    // and a fragment that are both present and empty. In "/a#x?y" the fragment starts first, so
    // the question mark belongs to it and there is no query.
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
        // Ends the test on a failed parse, because the lines below read the value without
        // checking.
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
    // Each row breaks one rule: no scheme, another scheme, no "//", no host, a port that is empty,
    // not a number or above 65535, a user part, or white space. Some of these, such as the user
    // part and the empty port, are split without complaint by split_url, so the refusal is
    // parse_url's own.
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

// The one reader of addresses splits any reference; what is required of the parts is each
// caller's (these readings are what the permission check, the origins and the shell rely on).
TEST(Url, SplitsAnyReferenceIntoItsParts) {
    // Unlike in the parsed form, the port is kept as text, so an empty or senseless one can still
    // be represented.
    struct Case {
        std::string_view text;
        std::string_view scheme;
        std::optional<std::string_view> userinfo;
        std::string_view host;
        std::optional<std::string_view> port;
        std::string_view before_query, path;
        std::optional<std::string_view> query, fragment;
    };
    const Case cases[] = {
        {"https://a@b@h.example:8443/p?q#f", "https", "a@b", "h.example", "8443",
         "https://a@b@h.example:8443/p", "/p", "q", "f"},
        {"http://[::1]:80/x", "http", std::nullopt, "[::1]", "80", "http://[::1]:80/x", "/x",
         std::nullopt, std::nullopt},
        {"http://[::1]x/", "http", std::nullopt, "[::1]x", std::nullopt, "http://[::1]x/", "/",
         std::nullopt, std::nullopt},
        {"https://h.example:/", "https", std::nullopt, "h.example", "", "https://h.example:/", "/",
         std::nullopt, std::nullopt},
        {"mailto:a@b.example?subject=x#y", "mailto", std::nullopt, "", std::nullopt,
         "mailto:a@b.example", "a@b.example", "subject=x", "y"},
        {"C:\\Windows\\win.ini", "C", std::nullopt, "", std::nullopt, "C:\\Windows\\win.ini",
         "\\Windows\\win.ini", std::nullopt, std::nullopt},
        {"/__error?cause=dns#top", "", std::nullopt, "", std::nullopt, "/__error", "/__error",
         "cause=dns", "top"},
        {"a/b:c?d", "", std::nullopt, "", std::nullopt, "a/b:c", "a/b:c", "d", std::nullopt},
        {"1x://h/", "", std::nullopt, "", std::nullopt, "1x://h/", "1x://h/", std::nullopt,
         std::nullopt},
        {"https://h.example#a?b", "https", std::nullopt, "h.example", std::nullopt,
         "https://h.example", "", std::nullopt, "a?b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const platform::UrlSplit parts = platform::split_url(c.text);
        EXPECT_EQ(parts.scheme, c.scheme);
        EXPECT_EQ(parts.userinfo, c.userinfo);
        EXPECT_EQ(parts.host, c.host);
        EXPECT_EQ(parts.port, c.port);
        EXPECT_EQ(parts.before_query, c.before_query);
        EXPECT_EQ(parts.path, c.path);
        EXPECT_EQ(parts.query, c.query);
        EXPECT_EQ(parts.fragment, c.fragment);
    }
}

TEST(Url, WebAddressesAreHttpOrHttpsWithAHost) {
    for (std::string_view text : {"https://h.example/", "HTTP://h.example", "http://@/"}) {
        EXPECT_TRUE(platform::is_web_address(platform::split_url(text))) << text;
    }
    // The scheme must match as a whole, so "httpx" fails, although case does not matter, as "HTTP"
    // above shows. "//h/" has a host but no scheme.
    for (std::string_view text :
         {"https:///p", "https:h.example", "httpx://h.example/", "ftp://h.example/", "//h/"}) {
        EXPECT_FALSE(platform::is_web_address(platform::split_url(text))) << text;
    }
}

}  // namespace
