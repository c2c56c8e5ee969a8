/*
 * Checks how a call from a page is attributed to a caller, using tables of origins and addresses.
 * classify_caller weighs the reported origin against the window's top-level address, while
 * top_level_caller goes by the address alone. Both give a local caller, a remote caller or none,
 * and the first two tests also check the address passed on with it. The last test covers the
 * address helpers by themselves: cutting an origin out of an address, and telling whether an
 * address is one of the program's own pages.
 */
#include "platform/core/calling_document.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace {

using platform::PageOrigin;
using platform::core::CallingDocument;

constexpr std::string_view app = "velmoria://app";

// What the engine reports (the calling document's origin, the window's committed top-level
// address) -> who calls: the program's own page, a remote page with its address, or nobody.
TEST(CallingDocument, OnlyTheTopLevelDocumentCallsAndOwnPagesNeedTheirOwnOrigin) {
    struct Case {
        std::string_view what;
        // A missing origin and an empty one are separate inputs; both must give no caller, even
        // under the program's own page.
        std::optional<std::string_view> origin;
        std::string_view top_level;
        // Empty when the call must be attributed to nobody.
        std::optional<PageOrigin> kind;
    };
    const Case cases[] = {
        {"the program's own page", "velmoria://app", "velmoria://app/index.html",
         PageOrigin::local},
        {"a maker page", "https://maker.example", "https://maker.example/a?b#c",
         PageOrigin::remote},
        {"a page with a port", "http://127.0.0.1:47812", "http://127.0.0.1:47812/calls.html",
         PageOrigin::remote},
        {"user-info in the page's address", "https://maker.example",
         "https://user:pw@maker.example/", PageOrigin::remote},
        {"no Origin from the program's own page", std::nullopt, "velmoria://app/index.html",
         std::nullopt},
        {"no Origin from a remote page", std::nullopt, "https://maker.example/", std::nullopt},
        {"an empty Origin", "", "https://maker.example/", std::nullopt},
        {"an opaque origin (sandboxed frame)", "null", "https://maker.example/", std::nullopt},
        {"a maker frame in a game page", "https://maker.example", "https://game.example/play",
         std::nullopt},
        {"a maker frame in the program's page", "https://maker.example",
         "velmoria://app/index.html", std::nullopt},
        {"a frame of the program's own in a game page", "velmoria://app",
         "https://game.example/play", std::nullopt},
        {"a game frame in the program's page", "https://game.example",
         "velmoria://app/index.html", std::nullopt},
        {"another port of the same host", "https://maker.example:8443", "https://maker.example/",
         std::nullopt},
        {"another scheme of the same host", "http://maker.example", "https://maker.example/",
         std::nullopt},
        {"a look-alike of the program's origin", "velmoria://app.evil",
         "velmoria://app.evil/index.html", PageOrigin::remote},
        {"the program's origin without a path: not one of its pages", "velmoria://app",
         "velmoria://app", PageOrigin::remote},
        {"no document committed yet", "velmoria://app", "", std::nullopt},
        {"a top-level document without a host", "null", "about:blank", std::nullopt},
        {"a top-level data document", "null", "data:text/html,x", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto caller =
            platform::core::classify_caller(app, "main", CallingDocument{c.origin, c.top_level});
        // Stops the test on a mismatch, because the checks below read *c.kind, which holds a value
        // only if the two agree.
        ASSERT_EQ(caller.has_value(), c.kind.has_value());
        if (!caller) {
            continue;
        }
        EXPECT_EQ(caller->origin, *c.kind);
        EXPECT_EQ(caller->window, "main");
        // A remote caller carries the full top-level address, with its query, fragment and
        // user-info, not just the origin; a local one carries an empty address.
        EXPECT_EQ(caller->url, *c.kind == PageOrigin::remote ? c.top_level : "");
    }
}

// Where the engine vouches that a call comes from the top-level document itself (Windows' message
// event, a page's own box), its address alone decides.
TEST(CallingDocument, ATopLevelDocumentIsTheCallerItsAddressSays) {
    const std::pair<std::string_view, std::optional<PageOrigin>> cases[] = {
        {"velmoria://app/index.html", PageOrigin::local},
        {"https://maker.example/a?b#c", PageOrigin::remote},
        {"https://user@velmoria.localhost/index.html", PageOrigin::remote},
        {"velmoria://app", PageOrigin::remote},
        {"about:blank", std::nullopt},
        {"data:text/html,x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [address, kind] : cases) {
        SCOPED_TRACE(address);
        const auto caller = platform::core::top_level_caller(app, "main", address);
        // Must hold before *kind is read below; a mismatch ends the test at this row.
        ASSERT_EQ(caller.has_value(), kind.has_value());
        if (caller) {
            EXPECT_EQ(caller->origin, *kind);
            EXPECT_EQ(caller->url, *kind == PageOrigin::remote ? address : "");
        }
    }
}

TEST(CallingDocument, OriginsAndOwnPagesFromAddresses) {
    const std::pair<std::string_view, std::string_view> origins[] = {
        {"https://maker.example/a", "https://maker.example"},
        {"https://maker.example", "https://maker.example"},
        {"https://maker.example?x#y", "https://maker.example"},
        {"https://a@b@maker.example:1/", "https://maker.example:1"},
        {"velmoria://app/x", "velmoria://app"},
        {"about:blank", ""},
        {"file:///etc/passwd", ""},
        {"", ""},
    };
    for (const auto& [address, origin] : origins) {
        EXPECT_EQ(platform::core::origin_of(address), origin) << address;
    }
    // An own origin in https form, unlike the one used above, so that ports, user-info and longer
    // host names can be tried against it.
    const std::string_view own = "https://velmoria.localhost";
    EXPECT_TRUE(platform::core::is_app_document(own, "https://velmoria.localhost/index.html"));
    // Each differs from an own page in one respect: a longer host, another scheme, an added port,
    // user-info, the origin appearing only in the query, or no slash after the host.
    for (std::string_view other :
         {"https://velmoria.localhost.evil.example/index.html", "http://velmoria.localhost/",
          "https://velmoria.localhost:8443/", "https://user@velmoria.localhost/",
          "https://evil.example/?https://velmoria.localhost/", "https://velmoria.localhost"}) {
        EXPECT_FALSE(platform::core::is_app_document(own, other)) << other;
    }
}

}  // namespace
