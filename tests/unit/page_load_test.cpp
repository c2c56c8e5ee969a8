#include "page_load.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_services.hpp"
#include "velmoria/config.hpp"

namespace {

using platform::fake::FakeApp;
using platform::fake::FakeWindow;
using testing::ElementsAre;
using testing::ElementsAreArray;

constexpr const char* login_page = "https://game.velmoria.example/qelt/client/login.php";
// The query carries both things the hook reads: the marker `is_client=1` and a `domain` whose
// value becomes the server name, "s8" giving "8".
constexpr const char* game_page =
    "https://game.velmoria.example/qelt/client/game.php?is_client=1&domain=s8";
const std::string s8_title =
    "双线8服 - Velmoria - Korvessa游戏   |   小提示：1.F11键进入全屏/Esc键取消全屏.  "
    "2.按Ctrl+R键刷新游戏.";
// The calls that run at each notification of a game page, in this order. They come before the
// title and the keys, and they are repeated after those are done.
const std::vector<std::string> window_steps = {"wait 1000ms", "main.set_maximizable",
                                               "main.maximize", "main.set_resizable"};

// One app, one window and one hook state. `window` refers to an object the app hands out, so `app`
// has to be declared first; `state` stays across calls so that a test can follow several pages.
struct GameWindow {
    FakeApp app{platform::fake::test_context({})};
    FakeWindow& window{app.add_window(config::app_config().windows[0])};
    page_load::HookState state;

    // A complete load sends two notifications for the same address, which is why per-notification
    // work shows up twice in the journal.
    void load(const std::string& url) {
        for (auto kind : {platform::PageLoadKind::started, platform::PageLoadKind::finished}) {
            notify(url, kind);
        }
    }
    void notify(const std::string& url,
                platform::PageLoadKind kind = platform::PageLoadKind::started) {
        page_load::handle_page_load(state, window.webview(), {kind, url});
    }
    const std::vector<std::string>& journal() { return app.journal().entries(); }
};

TEST(GameClientPage, IsMarkedByTheRawQueryText) {
    // The marker is searched as plain text within the query, so `this_client=10` and
    // `is_client=12` both match because they contain `is_client=1`. Nothing is decoded and case
    // counts, so `%3D` and `IS_CLIENT` do not match. Text in the path or after `#` is outside the
    // query, even when the fragment has a `?` of its own.
    const std::pair<const char*, bool> cases[] = {
        {game_page, true},
        {"https://g.example/p?this_client=10", true},
        {"https://g.example/p?x=1&is_client=12", true},
        {"https://g.example/p?a=b&is_client=1#top", true},
        {login_page, false},
        {"https://g.example/p?IS_CLIENT=1", false},
        {"https://g.example/p?is_client%3D1", false},
        {"https://g.example/is_client=1/p", false},
        {"https://g.example/p#is_client=1", false},
        {"https://g.example/p?x=1#?is_client=1", false},
        {"", false},
    };
    for (const auto& [url, game] : cases) {
        EXPECT_EQ(page_load::is_game_client_page(url), game) << url;
    }
}

TEST(PageLoad, OrdinaryPagesGetTheContextMenuScriptAtBothNotifications) {
    GameWindow game;
    game.load(login_page);
    EXPECT_THAT(game.journal(), ElementsAre("main.evaluate_script", "main.evaluate_script"));
    EXPECT_THAT(game.window.fake_webview().evaluated_scripts(),
                ElementsAre(page_load::context_menu_script, page_load::context_menu_script));
    // Pins the length of the script, so an accidental edit of its text fails here even though the
    // comparison above uses the same constant.
    EXPECT_EQ(page_load::context_menu_script.size(), 77u);
    EXPECT_FALSE(game.window.maximizable());
    EXPECT_FALSE(game.window.resizable());
}

TEST(PageLoad, AGamePageReadiesTheWindowTitlesItAndAddsTheKeysOnce) {
    GameWindow game;
    game.load(game_page);
    std::vector<std::string> expected = window_steps;
    expected.insert(expected.end(), {"main.title", "main.set_title", "grab_keys"});
    expected.insert(expected.end(), window_steps.begin(), window_steps.end());
    EXPECT_THAT(game.journal(), ElementsAreArray(expected));

    EXPECT_TRUE(game.window.maximizable());
    EXPECT_TRUE(game.window.maximized());
    EXPECT_TRUE(game.window.resizable());
    EXPECT_EQ(game.window.current_title(), s8_title);
    EXPECT_TRUE(game.state.shortcuts_installed);
    ASSERT_EQ(game.app.host().grabbed.size(), 1u);
    const platform::Shortcut f11{platform::modifier::none, platform::Key::f11};
    EXPECT_THAT(
        game.app.host().grabbed[0].shortcuts,
        ElementsAre(f11, platform::Shortcut{platform::modifier::none, platform::Key::escape}));
    // The keys reach the full-screen handler.
    game.app.shortcut_event(f11, platform::ShortcutState::pressed);
    EXPECT_TRUE(game.window.fullscreen());
}

TEST(PageLoad, LaterPagesOnlyRepeatTheWindowStepsOnGamePages) {
    GameWindow game;
    game.load(game_page);
    game.app.journal().clear();
    game.load(login_page);
    game.notify("https://g.example/other?is_client=1&domain=s9");
    EXPECT_THAT(game.journal(),
                ElementsAre("main.evaluate_script", "main.evaluate_script", "wait 1000ms",
                            "main.set_maximizable", "main.maximize", "main.set_resizable"));
    EXPECT_EQ(game.window.current_title(), s8_title);
    EXPECT_EQ(game.app.host().grabbed.size(), 1u);
}

TEST(PageLoad, TheServerNameIsTheFirstDecodedDomainWithoutLowerCaseS) {
    // Names and values are decoded before use: `%64omain` is read as `domain`, `%73%31` as "s1"
    // and `+` as a space. Every lower-case s is then dropped, wherever it stands, so "s1s2" gives
    // "12" while "S12" stays whole. With two `domain` pairs the first wins, and `Domain` is a
    // different name.
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {"is_client=1&domain=s8", "8"},
        {"is_client=1&domain=s12", "12"},
        {"is_client=1&domain=s1s2", "12"},
        {"is_client=1&domain=S12", "S12"},
        {"is_client=1&domain=%73%31", "1"},
        {"is_client=1&domain=a+b", "a b"},
        {"is_client=1&domain=", ""},
        {"is_client=1&domain=sss", ""},
        {"domain=s3&is_client=1&domain=s4", "3"},
        {"is_client=1&%64omain=s5", "5"},
        {"is_client=1&Domain=s6", std::nullopt},
        {"is_client=1", std::nullopt},
    };
    for (const auto& [query, server] : cases) {
        SCOPED_TRACE(query);
        GameWindow game;
        game.notify(std::string("https://g.example/game.php?") + query);
        // A missing `domain` and an empty one differ: the first leaves the plain window title, the
        // second still gives the long title with no server name in it.
        const std::string expected =
            server ? page_load::game_title(*server, "Velmoria") : std::string("Velmoria");
        EXPECT_EQ(game.window.current_title(), expected);
        // The keys do not depend on a server name; they are added even when the address has no
        // `domain`.
        EXPECT_TRUE(game.state.shortcuts_installed);
    }
}

TEST(PageLoad, TheTitleIsBuiltFromTheFivePieces) {
    // The server name goes between 双线 and 服, so "8" gives 双线8服 and an empty name closes the gap to
    // 双线服.
    EXPECT_EQ(page_load::game_title("8", "Velmoria"), s8_title);
    EXPECT_EQ(page_load::game_title("", "T"),
              "双线服 - T - Korvessa游戏   |   小提示：1.F11键进入全屏/Esc键取消全屏.  "
              "2.按Ctrl+R键刷新游戏.");
}

// A failed step ends that notification; the keys count as added only when adding succeeded.
TEST(PageLoad, AFailedStepStopsTheLaterOnes) {
    struct Case {
        const char* failing;
        std::vector<std::string> journal;
    };
    const std::vector<Case> cases = {
        {"main.set_maximizable", {"wait 1000ms", "main.set_maximizable"}},
        {"main.maximize", {"wait 1000ms", "main.set_maximizable", "main.maximize"}},
        {"main.set_resizable", window_steps},
        {"main.title",
         {"wait 1000ms", "main.set_maximizable", "main.maximize", "main.set_resizable",
          "main.title"}},
        {"main.set_title",
         {"wait 1000ms", "main.set_maximizable", "main.maximize", "main.set_resizable",
          "main.title", "main.set_title"}},
        {"grab_keys",
         {"wait 1000ms", "main.set_maximizable", "main.maximize", "main.set_resizable",
          "main.title", "main.set_title", "grab_keys"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.failing);
        GameWindow game;
        game.app.journal().fail(c.failing);
        game.notify(game_page);
        EXPECT_THAT(game.journal(), ElementsAreArray(c.journal));
        EXPECT_FALSE(game.state.shortcuts_installed);
    }
}

TEST(PageLoad, KeysThatCouldNotBeAddedAreTriedAgainWithoutRewritingTheTitle) {
    GameWindow game;
    game.app.journal().fail("grab_keys");
    game.notify(game_page);
    EXPECT_FALSE(game.state.shortcuts_installed);
    game.notify(game_page, platform::PageLoadKind::finished);
    EXPECT_EQ(game.window.current_title(), s8_title);
    EXPECT_THAT(game.journal(), testing::Contains("grab_keys").Times(2));
    EXPECT_THAT(game.journal(), testing::Contains("main.set_title").Times(1));
}

// The handler of F11 and Escape over key, maximizable, full screen and failures.
TEST(Shortcut, TogglesFullScreenOnlyOnTheGamePage) {
    using platform::Key;
    using platform::ShortcutState;
    struct Case {
        Key key;
        std::uint8_t modifiers;
        bool maximizable;
        bool fullscreen;
        const char* failing;
        std::optional<bool> set_to;  // the full-screen request made, if any
    };
    const std::vector<Case> cases = {
        {Key::f11, 0, true, false, nullptr, true},
        {Key::f11, 0, true, true, nullptr, false},
        {Key::f11, platform::modifier::shift, true, false, nullptr, true},
        {Key::escape, 0, true, true, nullptr, false},
        {Key::escape, 0, true, false, nullptr, false},
        {Key::f11, 0, false, false, nullptr, std::nullopt},
        {Key::escape, 0, false, true, nullptr, std::nullopt},
        {Key::a, 0, true, true, nullptr, std::nullopt},
        {Key::f11, 0, true, false, "main.is_maximizable", std::nullopt},
        {Key::f11, 0, true, true, "main.is_fullscreen", true},
        {Key::escape, 0, true, true, "main.is_fullscreen", false},
        {Key::f11, 0, true, false, "main.set_fullscreen", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(c.key) << " maximizable "
                                        << c.maximizable << " fullscreen " << c.fullscreen
                                        << " failing " << (c.failing ? c.failing : "-"));
        GameWindow game;
        ASSERT_TRUE(game.window.set_maximizable(c.maximizable));
        ASSERT_TRUE(game.window.set_fullscreen(c.fullscreen));
        game.app.journal().clear();
        if (c.failing != nullptr) {
            game.app.journal().fail(c.failing);
        }
        const platform::Shortcut shortcut{c.modifiers, c.key};
        page_load::on_shortcut(game.app.program(), shortcut,
                               {shortcut.id(), ShortcutState::pressed});

        std::vector<std::string> expected = {"main.is_maximizable", "main.is_fullscreen"};
        if (c.set_to) {
            expected.push_back("main.set_fullscreen");
        }
        EXPECT_THAT(game.journal(), ElementsAreArray(expected));
        if (c.set_to && c.failing == nullptr) {
            EXPECT_EQ(game.window.fullscreen(), *c.set_to);
        }
    }
}

TEST(Shortcut, ReleasesAndAMissingWindowDoNothing) {
    GameWindow game;
    ASSERT_TRUE(game.window.set_maximizable(true));
    game.app.journal().clear();
    const platform::Shortcut f11{0, platform::Key::f11};
    page_load::on_shortcut(game.app.program(), f11, {f11.id(), platform::ShortcutState::released});
    EXPECT_THAT(game.journal(), ElementsAre());

    FakeApp empty(platform::fake::test_context({}));
    page_load::on_shortcut(empty.program(), f11, {f11.id(), platform::ShortcutState::pressed});
    EXPECT_THAT(empty.journal().entries(), ElementsAre());
}

}  // namespace

namespace {

// Hostile addresses must neither crash nor hang the hook; what matters is that it finishes and
// still treats the page by its marker.
TEST(PageLoad, HostileQueriesAreHandled) {
    // The wanted pair comes last, behind 100000 others, so the search has to walk through all of
    // them before it finds "7".
    std::string many_pairs = "https://g.example/p?is_client=1";
    for (int i = 0; i < 100000; ++i) {
        many_pairs += "&k" + std::to_string(i) + "=v";
    }
    many_pairs += "&domain=s7";
    // A value of 1048576 letters s and a 9. Removing each s leaves "9", and the cost of that
    // removal must not explode with the length.
    const std::string huge_value =
        "https://g.example/p?is_client=1&domain=" + std::string(1 << 20, 's') + "9";
    // The explicit length 4 keeps the NUL bytes, which would otherwise end the string at its first
    // character.
    const std::string nul_bytes =
        "https://g.example/p?is_client=1&domain=" + std::string("\0s2\0", 4);
    // Broken escapes such as `%ZZ` stay as written. `%E5%8F` decodes to an unfinished UTF-8
    // sequence and becomes one replacement character, whereas the stray bytes FF and FE become one
    // each. The NUL bytes survive, so "\0s2\0" ends as three bytes; its literal is split because
    // "\02" would be read as a single octal escape.
    const std::pair<std::string, std::string> cases[] = {
        {many_pairs, "7"},
        {huge_value, "9"},
        {"https://g.example/p?is_client=1&domain=%ZZ%%%s%E5%8F", "%ZZ%%%\xEF\xBF\xBD"},
        {"https://g.example/p?is_client=1&domain=\xFF\xFEs3",
         "\xEF\xBF\xBD\xEF\xBF\xBD"
         "3"},
        {nul_bytes, std::string("\0"
                                "2\0",
                                3)},
    };
    for (const auto& [url, server] : cases) {
        GameWindow game;
        game.notify(url);
        EXPECT_EQ(game.window.current_title(), page_load::game_title(server, "Velmoria"));
    }
}

}  // namespace
