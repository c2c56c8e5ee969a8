/*
 * Checks that the tray is built in a fixed order and that menu choices and icon events cause the
 * expected platform calls. The tests run on a fake app whose journal lists calls by name in order,
 * failed ones included, and can make a named call fail. TrayGame prepares such an app, with or
 * without the game window, and empties the journal before the handler under test is called
 * directly.
 */
#include "tray.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake.hpp"
#include "velmoria/config.hpp"

namespace {

using platform::fake::FakeApp;
using testing::ElementsAre;
using testing::ElementsAreArray;

// Keeps the menu's order, so the comparison checks positions as well as ids.
std::vector<std::string> entry_ids(const platform::Menu& menu) {
    std::vector<std::string> ids;
    for (const auto& entry : menu.entries) {
        ids.push_back(entry.id);
    }
    return ids;
}

// Creation order and display order differ: full_screen is created first, but the menu shows
// official_website first. The journal pins the one, entry_ids the other.
TEST(CreateTray, BuildsTheEntriesThenTheMenuInItsOwnOrderThenTheIcon) {
    FakeApp app(
        platform::make_context(config::app_config(), config::default_window_icon()).value());
    ASSERT_TRUE(tray::create_tray(app));
    EXPECT_THAT(app.journal().entries(),
                ElementsAre("create_menu_entry full_screen", "create_check_entry mute",
                            "create_menu_entry refresh", "create_menu_entry official_website",
                            "create_menu_entry quit", "create_menu", "add_tray_icon tray"));

    const auto* icon = app.fake_tray_icon("tray");
    ASSERT_NE(icon, nullptr);
    const auto& options = icon->options();
    EXPECT_EQ(options.tooltip, "Velmoria");
    EXPECT_FALSE(options.menu_on_left_click);
    // Comparing addresses ties the icon to the very functions that the tests below call directly.
    EXPECT_EQ(options.on_menu_event, &tray::on_tray_menu_event);
    EXPECT_EQ(options.on_icon_event, &tray::on_tray_icon_event);
    ASSERT_TRUE(options.icon.has_value());
    const auto& window_icon = config::default_window_icon();
    EXPECT_TRUE(std::ranges::equal(options.icon->rgba, window_icon.rgba));
    EXPECT_NE(options.icon->rgba.data(), window_icon.rgba.data());  // the tray keeps its own copy

    ASSERT_TRUE(options.menu.has_value());
    EXPECT_THAT(entry_ids(*options.menu),
                ElementsAre("official_website", "full_screen", "mute", "refresh", "quit"));
    // Same order as the ids above, because the loop pairs them by index. nullopt marks a plain
    // entry; mute is a check entry and starts unchecked.
    const std::pair<const char*, std::optional<bool>> labels[] = {
        {"游戏官网", std::nullopt}, {"全屏模式", std::nullopt}, {"静音模式", false},
        {"刷新", std::nullopt},     {"退出", std::nullopt},
    };
    for (std::size_t i = 0; i < options.menu->entries.size(); ++i) {
        EXPECT_EQ(options.menu->entries[i].label, labels[i].first);
        EXPECT_EQ(options.menu->entries[i].checked, labels[i].second);
        EXPECT_TRUE(options.menu->entries[i].enabled);
    }
}

TEST(CreateTray, StopsAtTheFirstFailedEntryOrMenuButNotAtTheIcon) {
    // The flag tells whether create_tray still succeeds. When refresh fails, for example,
    // official_website, quit, the menu and the icon are not attempted; a failed icon is tolerated.
    const std::pair<const char*, bool> cases[] = {
        {"create_menu_entry full_screen", false},
        {"create_check_entry mute", false},
        {"create_menu_entry refresh", false},
        {"create_menu_entry official_website", false},
        {"create_menu_entry quit", false},
        {"create_menu", false},
        {"add_tray_icon tray", true},
    };
    for (const auto& [failing, succeeds] : cases) {
        SCOPED_TRACE(failing);
        FakeApp app(platform::fake::test_context({}));
        app.journal().fail(failing);
        const auto result = tray::create_tray(app);
        EXPECT_EQ(result.has_value(), succeeds);
        if (!succeeds) {
            EXPECT_EQ(result.error().message, std::string(failing) + " failed");
        }
        // A failed call is recorded too, so finding it last shows that nothing followed it.
        EXPECT_EQ(app.journal().entries().back(), failing);
    }
}

struct TrayGame {
    FakeApp app{
        platform::make_context(config::app_config(), config::default_window_icon()).value()};
    platform::fake::FakeWindow* window = nullptr;

    // on_game_page is expressed through the maximizable flag, which the full_screen entry reads
    // before it acts. Without a window it has no effect and window stays null.
    explicit TrayGame(bool with_window = true, bool on_game_page = false) {
        if (with_window) {
            window = &app.add_window(config::app_config().windows[0]);
            static_cast<void>(window->set_maximizable(on_game_page));
        }
        // Anything recorded during set-up would otherwise stand in front of the calls the tests
        // compare.
        app.journal().clear();
    }
    void choose(const std::string& id) { tray::on_tray_menu_event(app, {id}); }
};

TEST(TrayMenu, EachEntryDoesItsOneThing) {
    struct Case {
        const char* id;
        bool on_game_page;
        std::vector<std::string> journal;
    };
    // full_screen asks first and goes on only if the window is maximizable, so off the game page
    // the query is the only call. Ids match exactly: "Quit" differs in case, and "tray" is the
    // icon's id, not an entry's, so both do nothing.
    const std::vector<Case> cases = {
        {"official_website", false, {"open_address"}},
        {"full_screen", false, {"main.is_maximizable"}},
        {"full_screen", true, {"main.is_maximizable", "main.set_fullscreen"}},
        {"mute", false, {"main.with_native", "main.set_audio_muted"}},
        {"refresh", false, {"main.evaluate_script"}},
        {"quit", false, {"exit 0"}},
        {"Quit", false, {}},
        {"", false, {}},
        {"tray", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        TrayGame game(true, c.on_game_page);
        game.choose(c.id);
        EXPECT_THAT(game.app.journal().entries(), ElementsAreArray(c.journal));
    }
}

TEST(TrayMenu, EntryEffects) {
    TrayGame game(true, true);
    // Chosen twice on purpose: a toggle would be back out of full screen after the second choice.
    game.choose("full_screen");
    game.choose("full_screen");
    EXPECT_TRUE(game.window->fullscreen());  // the entry only enters full screen

    game.choose("refresh");
    EXPECT_THAT(game.window->fake_webview().evaluated_scripts(),
                ElementsAre("window.location.reload();"));

    game.choose("official_website");
    EXPECT_THAT(game.app.opened_addresses(),
                ElementsAre(tray::official_website(config::app_config().windows[0].url)));
    game.choose("quit");
    EXPECT_EQ(game.app.exit_code(), 0);
}

TEST(TrayMenu, TheWebSiteIsTheLoginPageWithoutItsClientPart) {
    EXPECT_EQ(tray::official_website("https://game.velmoria.example/qelt/client/login.php"),
              "https://game.velmoria.example/qelt/");
    EXPECT_EQ(tray::official_website("http://127.0.0.1:47811/qelt/client/login.php"),
              "http://127.0.0.1:47811/qelt/");
    EXPECT_EQ(tray::official_website("https://h.example/client/login.phpclient/login.php"),
              "https://h.example/");
}

// The muted state flips before the web view is touched, so a failing setter still flips it;
// a function that cannot be handed over leaves it as it was.
TEST(TrayMenu, MuteFlipsTheStateEvenWhenTheSetterFails) {
    // Three choices give two requests: the failing setter still records its value, while a failing
    // with_native never reaches the web view. Requests are compared with each other, not with true
    // or false, so the test holds whatever the muted state was at the start.
    TrayGame game;
    const auto& requests = game.window->fake_webview().native().mute_requests();
    game.choose("mute");
    game.app.journal().fail("main.set_audio_muted");
    game.choose("mute");
    game.app.journal().fail("main.with_native");
    game.choose("mute");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1], requests[0]);

    // If the requests above were true and then false, this game has to ask for true and its web
    // view has to end up muted.
    TrayGame next;
    next.choose("mute");
    ASSERT_EQ(next.window->fake_webview().native().mute_requests().size(), 1u);
    EXPECT_NE(next.window->fake_webview().native().mute_requests()[0], requests[1]);
    EXPECT_EQ(next.window->fake_webview().native().audio_muted(), !requests[1]);
}

TEST(TrayMenu, WithoutTheGameWindowOnlyTheAppWideEntriesAct) {
    for (const char* id : {"full_screen", "mute", "refresh", "official_website", "quit"}) {
        TrayGame game(false);
        game.choose(id);
        const bool app_wide = std::string(id) == "official_website" || std::string(id) == "quit";
        // Opening the web site and quitting go through the app and leave a journal entry; the
        // other choices need the window and must leave none.
        EXPECT_EQ(game.app.journal().entries().empty(), !app_wide) << id;
    }
}

TEST(TrayIcon, OnlyALeftButtonReleaseBringsTheWindowBack) {
    using platform::ButtonState;
    using platform::MouseButton;
    using platform::TrayIconEventKind;
    struct Case {
        const char* what;
        TrayIconEventKind kind;
        MouseButton button;
        ButtonState state;
        bool acts;
    };
    // Each later row differs from the first in one field only, so a failing row names the
    // condition that the handler misses.
    const Case cases[] = {
        {"left up", TrayIconEventKind::click, MouseButton::left, ButtonState::up, true},
        {"left down", TrayIconEventKind::click, MouseButton::left, ButtonState::down, false},
        {"right up", TrayIconEventKind::click, MouseButton::right, ButtonState::up, false},
        {"middle up", TrayIconEventKind::click, MouseButton::middle, ButtonState::up, false},
        {"move", TrayIconEventKind::move, MouseButton::left, ButtonState::up, false},
        {"enter", TrayIconEventKind::enter, MouseButton::left, ButtonState::up, false},
        {"leave", TrayIconEventKind::leave, MouseButton::left, ButtonState::up, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TrayGame game;
        // The handler receives the icon, not the app, so one must exist first. Adding it is
        // journaled as well, hence the second clear.
        ASSERT_TRUE(game.app.add_tray_icon({.id = "tray"}));
        game.app.journal().clear();
        tray::on_tray_icon_event(
            *game.app.tray_icon("tray"),
            {.kind = c.kind, .id = "tray", .button = c.button, .state = c.state});
        EXPECT_THAT(game.app.journal().entries(),
                    ElementsAreArray(c.acts ? std::vector<std::string>{"main.unminimize",
                                                                       "main.show", "main.focus"}
                                            : std::vector<std::string>{}));
        // The fixture never shows the window, so the rows that do nothing must not find it both
        // visible and focused.
        EXPECT_EQ(game.window->visible() && game.window->focused(), c.acts);
    }
}

TEST(TrayIcon, ALeftClickRestoresAMinimizedWindowBeforeShowingAndFocusingIt) {
    TrayGame game;
    ASSERT_TRUE(game.app.add_tray_icon({.id = "tray"}));
    ASSERT_TRUE(game.window->minimize());
    ASSERT_TRUE(game.window->hide());
    // A default-made event counts as the left button release, the one event that acts.
    tray::on_tray_icon_event(*game.app.tray_icon("tray"), {});
    EXPECT_FALSE(game.window->minimized());
    EXPECT_TRUE(game.window->visible());
    EXPECT_TRUE(game.window->focused());
}

// The three steps don't depend on each other's success: focus is still tried after unminimize and
// show have both failed.
TEST(TrayIcon, AFailedShowStillFocusesAndNoWindowDoesNothing) {
    TrayGame game;
    ASSERT_TRUE(game.app.add_tray_icon({.id = "tray"}));
    game.app.journal().clear();
    game.app.journal().fail("main.unminimize");
    game.app.journal().fail("main.show");
    tray::on_tray_icon_event(*game.app.tray_icon("tray"), {});
    EXPECT_THAT(game.app.journal().entries(),
                ElementsAre("main.unminimize", "main.show", "main.focus"));

    TrayGame empty(false);
    ASSERT_TRUE(empty.app.add_tray_icon({.id = "tray"}));
    empty.app.journal().clear();
    tray::on_tray_icon_event(*empty.app.tray_icon("tray"), {});
    EXPECT_THAT(empty.app.journal().entries(), ElementsAre());
}

}  // namespace
