/*
 * Checks which calling page may run which command. A CommandAuthority is built from a permission
 * table and the command catalogue, then asked for a verdict on a command key and a Caller; the
 * main tests cross a shared list of pages with the keys. Later tests look at the table's own shape
 * and at the parts a grant is matched with: site patterns, label globs and single grants. The
 * totals of 104 grants and 14 services are fixed here, so granting another command or adding a
 * service means changing these numbers too.
 */
#include "platform/command_authority.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/command_table.hpp"
#include "velmoria/build_settings.hpp"
#include "velmoria/permissions.hpp"

namespace {

using platform::Caller;
using platform::PageOrigin;
using platform::Verdict;

// The release form of the maker's site; the build under test may use a loopback stand-in.
constexpr std::string_view maker_origin = "https://www.korvessa.example";

// Built from the fixed origin above, so the results don't vary with the build's settings. If that
// origin stopped parsing, value() would throw and fail the test instead of leaving a table without
// a site.
platform::CommandAuthority release_authority() {
    const auto maker = platform::site_pattern(maker_origin);
    return platform::CommandAuthority(
        {config::permission_table(maker.value()), platform::core::command_catalogue()});
}

// One label serves for both the window and the web view. A case where the two differ has to spell
// out its Caller, as the preview row below does.
Caller built_in_page(std::string window = "main") {
    return {window, window, PageOrigin::local, ""};
}

// The address is passed on as given, so malformed ones reach the authority unchanged.
Caller remote_page(std::string url, std::string window = "main") {
    return {window, window, PageOrigin::remote, std::move(url)};
}

struct Place {
    // A view kept in a static list, so it has to refer to text that lasts for the whole run, such
    // as a literal.
    std::string_view what;
    Caller caller;
    bool gets_grants;  // whether the granted commands are let through for this page
};

// Shared by the two tests that cross pages with commands, so a page added here is checked against
// the sampled keys and against the complete command table.
const std::vector<Place>& places() {
    // The web view labelled preview gets the grants because they name window main and no web view.
    // For remote pages scheme, host and port must all fit: capitals and a written-out :443 make no
    // difference, but :80 on https, an empty port, a trailing dot or an escaped dot do. User-info
    // refuses a page even when the host after it is the maker's. Window labels are compared with
    // case, so Main is not main.
    static const std::vector<Place> all = {
        {"built-in page", built_in_page(), true},
        {"built-in page, web view with another label",
         {"main", "preview", PageOrigin::local, ""},
         true},
        {"maker page https", remote_page("https://www.korvessa.example/news/launch?id=3#top"),
         true},
        {"maker origin as the engine serialises it", remote_page("https://www.korvessa.example"),
         true},
        {"maker page with the default port written out",
         remote_page("https://www.korvessa.example:443/"), true},
        {"maker host in capitals", remote_page("HTTPS://WWW.Korvessa.Example/a"), true},
        {"maker page http", remote_page("http://www.korvessa.example/"), false},
        {"maker host, another port", remote_page("https://www.korvessa.example:8443/"), false},
        {"maker host, http's port on https", remote_page("https://www.korvessa.example:80/"),
         false},
        {"maker host, empty port", remote_page("https://www.korvessa.example:/"), false},
        {"longer host ending in the maker's host", remote_page("https://evilwww.korvessa.example/"),
         false},
        {"subdomain of the maker's host", remote_page("https://cdn.www.korvessa.example/"), false},
        {"maker's host as a prefix", remote_page("https://www.korvessa.example.evil.test/"), false},
        {"maker's host with a trailing dot", remote_page("https://www.korvessa.example./"), false},
        {"user-info naming the maker's host",
         remote_page("https://www.korvessa.example@evil.test/"), false},
        {"user-info on the maker's host", remote_page("https://player:pw@www.korvessa.example/"),
         false},
        {"backslash before user-info", remote_page("https://www.korvessa.example\\@evil.test/"),
         false},
        {"escaped dot in the host", remote_page("https://www%2Ekorvessa.example/"), false},
        {"maker's host without the slashes", remote_page("https:www.korvessa.example/"), false},
        {"web socket scheme", remote_page("wss://www.korvessa.example/"), false},
        {"file page", remote_page("file:///usr/share/doc/index.html"), false},
        {"opaque origin", remote_page("null"), false},
        {"no address", remote_page(""), false},
        {"game login page", remote_page("https://game.velmoria.example/qelt/client/login.php"),
         false},
        {"game client page",
         remote_page("https://game.velmoria.example/qelt/client/index.php?is_client=1&domain=s8"),
         false},
        {"stand-in game page", remote_page("http://127.0.0.1:47811/qelt/client/login.php"), false},
        {"game page naming the maker's site in its query",
         remote_page("https://game.velmoria.example/?next=https://www.korvessa.example/"), false},
        {"built-in page in another window", built_in_page("settings"), false},
        {"built-in page, window label in capitals", built_in_page("Main"), false},
        {"maker page in another window", remote_page("https://www.korvessa.example/", "main-2"),
         false},
    };
    return all;
}

TEST(CommandAuthority, GrantsFollowTheCommandAndTheCallingPage) {
    struct Key {
        std::string_view key;
        bool granted;
    };
    // The keys marked false are commands the catalogue knows but nobody is granted, which is why
    // they are expected to be not_allowed and not unknown.
    const Key keys[] = {
        {"window:is_fullscreen", true},
        {"window:set_title", true},
        {"window:toggle_maximize", true},
        {"app:name", true},
        {"app:platform_version", true},
        {"event:emit_to", true},
        {"dialog:confirm", true},
        {"shell:open", true},
        {"notification:show", true},
        {"menu:install_window_list_menu", true},
        {"placement:move_to", true},
        {"hotkey:register", true},
        {"window:set_fullscreen", false},
        {"window:show", false},
        {"window:hide", false},
        {"window:close", false},
        {"window:set_position", false},
        {"window:set_size", false},
        {"window:maximize", false},
        {"window:minimize", false},
        {"window:focus", false},
        {"app:hide", false},
        {"app:show", false},
        {"app:default_window_icon", false},
        {"webview:create", false},
        {"webview:set_zoom", false},
    };
    const auto authority = release_authority();
    for (const auto& place : places()) {
        for (const auto& key : keys) {
            // Both conditions are needed: window:show is refused even to the built-in page, and
            // shell:open is refused to the game login page though it is granted to others.
            const auto expected =
                key.granted && place.gets_grants ? Verdict::allowed : Verdict::not_allowed;
            EXPECT_EQ(authority.check(key.key, place.caller), expected)
                << key.key << " from " << place.what;
        }
    }
}

TEST(CommandAuthority, BuiltInAndMakerPagesGetThe104GrantsOthersNone) {
    const auto authority = release_authority();
    for (const auto& place : places()) {
        int allowed = 0;
        // Goes through the complete table, not a sample, so a command granted by mistake changes
        // the count even if the key list above doesn't mention it.
        for (const auto& command : platform::core::command_table()) {
            // The comparison adds 1 for an allowed command and 0 otherwise.
            allowed += authority.check(command.key, place.caller) == Verdict::allowed;
        }
        EXPECT_EQ(allowed, place.gets_grants ? 104 : 0) << place.what;
    }
}

TEST(CommandAuthority, NamesNoServiceKnowsAreUnknownNotRefused) {
    const auto authority = release_authority();
    // Keys are matched exactly: a capital W or a trailing space is enough to make a granted
    // command unknown. The caller is a page that does get grants, so the verdict can only come
    // from the key.
    for (std::string_view key : {"greet", "window:nope", "Window:is_fullscreen",
                                 "window:is_fullscreen ", "", "window", ":"}) {
        EXPECT_EQ(authority.check(key, built_in_page()), Verdict::unknown) << key;
    }
}

TEST(CommandAuthority, TheBuildsOwnMakerSiteIsTheOneGranted) {
    // Here both the grants and the page address come from the build's settings, so the test also
    // holds when the maker's site is a loopback address.
    const platform::CommandAuthority authority(config::permissions());
    const std::string maker(config::build::maker_site_origin);
    EXPECT_EQ(authority.check("window:is_fullscreen", remote_page(maker + "/any/page?x=1")),
              Verdict::allowed);
    EXPECT_EQ(authority.check("window:is_fullscreen", remote_page(maker)), Verdict::allowed);
    // The build's login page must not share the maker site's origin, or it would receive the
    // grants and this check would fail.
    EXPECT_EQ(
        authority.check("window:is_fullscreen", remote_page(std::string(config::build::login_url))),
        Verdict::not_allowed);
}

TEST(PermissionTable, EveryGrantIsALocalAndAMakerSitePairForWindowMain) {
    const auto maker = platform::site_pattern(maker_origin).value();
    const auto table = config::permission_table(maker);
    const auto catalogue = platform::core::command_catalogue();
    for (const auto& [key, grants] : table) {
        SCOPED_TRACE(key);
        // Catches a grant whose key is misspelt or whose command has been removed from the
        // catalogue.
        EXPECT_TRUE(catalogue.contains(key));
        // Has to stop the test here, since the next lines index both entries. Their order, local
        // first, is part of what is checked.
        ASSERT_EQ(grants.size(), 2u);
        EXPECT_EQ(grants[0].origin, PageOrigin::local);
        EXPECT_EQ(grants[1].origin, PageOrigin::remote);
        EXPECT_EQ(grants[1].remote, maker);
        for (const auto& grant : grants) {
            EXPECT_EQ(grant.windows, std::vector<std::string>{"main"});
            // With no web view patterns, the window label alone places a caller; a pattern here
            // would let a web view in by its own label, even outside window main.
            EXPECT_TRUE(grant.webviews.empty());
        }
    }
}

TEST(PermissionTable, GrantsPerServiceAndACatalogueOfFourteenServices) {
    // The counts add up to the 104 grants expected elsewhere. webview is listed with 0 because its
    // commands are in the table without being granted.
    const std::map<std::string, int> expected = {
        {"app", 3},    {"event", 4},    {"image", 5},     {"menu", 22},   {"notification", 16},
        {"path", 8},   {"resource", 1}, {"tray", 11},     {"webview", 0}, {"window", 24},
        {"dialog", 5}, {"hotkey", 3},   {"placement", 1}, {"shell", 1},
    };
    std::map<std::string, int> granted;
    std::set<std::string> keys;
    for (const auto& command : platform::core::command_table()) {
        const auto colon = command.key.find(':');
        // Without a colon, substr would take the whole key as a service name and the tally would
        // be misleading.
        ASSERT_NE(colon, std::string_view::npos) << command.key;
        // insert reports false for a key already seen; a duplicate would otherwise be counted
        // twice in the tally.
        EXPECT_TRUE(keys.insert(std::string(command.key)).second) << "twice: " << command.key;
        // The entry is created even when granted is false and adds 0, so a service with no granted
        // command still has to appear in the expected map.
        granted[std::string(command.key.substr(0, colon))] += command.granted;
    }
    EXPECT_EQ(granted, expected);
    const auto table = config::permission_table(platform::site_pattern(maker_origin).value());
    EXPECT_EQ(table.size(), 104u);

    // Every service is entered first, so that the catalogue can be checked against this list.
    std::map<std::string, int> services;
    for (const auto& service : platform::core::service_table()) {
        services[std::string(service.name)] = 0;
    }
    for (const auto& [key, description] : platform::core::command_catalogue()) {
        // at() throws for a service that isn't in the map, so a command of an unlisted service
        // fails the test, where operator[] would quietly add an entry.
        ++services.at(key.substr(0, key.find(':')));
    }
    EXPECT_EQ(services.size(), 14u);
    EXPECT_EQ(services.size(), expected.size());
}

TEST(SitePattern, TakesABareOriginOnly) {
    struct Case {
        std::string_view origin;
        std::optional<platform::UrlPattern> pattern;
    };
    const Case cases[] = {
        {"https://www.korvessa.example", platform::UrlPattern{"https", "www.korvessa.example", {}}},
        {"https://www.korvessa.example/",
         platform::UrlPattern{"https", "www.korvessa.example", {}}},
        {"https://WWW.Korvessa.example:443",
         platform::UrlPattern{"https", "www.korvessa.example", {}}},
        {"http://127.0.0.1:47812", platform::UrlPattern{"http", "127.0.0.1", 47812}},
        {"https://www.korvessa.example/news", std::nullopt},
        {"https://www.korvessa.example?x", std::nullopt},
        {"https://user@www.korvessa.example", std::nullopt},
        {"https://www.korvessa.example:99999", std::nullopt},
        {"ftp://www.korvessa.example", std::nullopt},
        {"www.korvessa.example", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::site_pattern(c.origin), c.pattern) << c.origin;
    }
}

TEST(SitePattern, AStandInOriginMatchesItsSchemeHostAndPortExactly) {
    const auto standin = platform::site_pattern("http://127.0.0.1:47812").value();
    EXPECT_TRUE(platform::url_matches(standin, "http://127.0.0.1:47812/maker/page.html"));
    for (std::string_view url :
         {"http://127.0.0.1:47811/", "https://127.0.0.1:47812/", "http://127.0.0.1/",
          "http://localhost:47812/", "http://127.0.0.10:47812/", "http://[::1]:47812/"}) {
        EXPECT_FALSE(platform::url_matches(standin, url)) << url;
    }
}

TEST(Glob, MatchesLabels) {
    struct Case {
        std::string_view pattern, text;
        bool matches;
    };
    // A star takes any run of characters, even an empty one, and a question mark takes exactly
    // one. The whole text must be used up, so *a*b fits xaxxb but not xaxxbx. The last row has no
    // b to find: a matcher that retried every way of sharing the text among its stars would do far
    // more work there than one that goes back only to the latest star.
    const Case cases[] = {
        {"main", "main", true},
        {"main", "main2", false},
        {"main", "mai", false},
        {"main", "Main", false},
        {"main*", "main", true},
        {"main*", "main-2", true},
        {"*", "", true},
        {"", "", true},
        {"", "main", false},
        {"m?in", "main", true},
        {"m?in", "min", false},
        {"*a*b", "xaxxb", true},
        {"*a*b", "xaxxbx", false},
        {"*-view", "game-view", true},
        {"a*a*a*a*b", std::string_view("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::glob_matches(c.pattern, c.text), c.matches)
            << c.pattern << " ~ " << c.text;
    }
}

TEST(Grant, WebViewPatternsAlsoPlaceACaller) {
    platform::Grant grant;
    grant.origin = PageOrigin::local;
    // No window pattern is set, so the web view label decides alone: with window other in both
    // calls, preview-1 fits and main does not.
    grant.webviews = {"preview-*"};
    EXPECT_TRUE(platform::grant_matches(grant, {"other", "preview-1", PageOrigin::local, ""}));
    EXPECT_FALSE(platform::grant_matches(grant, {"other", "main", PageOrigin::local, ""}));
    // A remote grant without a site covers no page.
    grant.origin = PageOrigin::remote;
    // The web view label still fits and the origin kind agrees, so the refusal comes from the
    // unset site; a missing site must not be read as any site.
    EXPECT_FALSE(platform::grant_matches(
        grant, {"other", "preview-1", PageOrigin::remote, "https://www.korvessa.example/"}));
}

}  // namespace

TEST(CommandTable, GrantedCommandsAndOnlyThoseHaveHandlers) {
    for (const auto& command : platform::core::command_table()) {
        // Comparing the two flags catches both directions: a granted command with a null handler,
        // which would be allowed with nothing to call, and a handler on a command that is not
        // granted.
        EXPECT_EQ(command.handler != nullptr, command.granted) << command.key;
    }
}
