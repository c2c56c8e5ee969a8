/*
 * Runs the tray functions against a fake app and checks them in two ways: through the journal, an
 * ordered list of the steps that reached the fake platform, and through the state left on the fake
 * host, window and web view. Menu choices go in by id and icon clicks as events, mostly by direct
 * calls to the handlers; the first test uses the callbacks stored on the icon, which covers the
 * wiring too. Preparing a window or an icon can write to the journal as well, so it is cleared
 * before the action under test. The names given to fail() are the strings the journal records.
 */
#include "tray.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_services.hpp"
#include "velmoria/config.hpp"

namespace {

using platform::fake::FakeApp;
using testing::ElementsAre;
using testing::ElementsAreArray;

using platform::MenuKind;
using platform::core::TrayIconOwner;

TEST(CreateTray, ShowsTheMenuInItsOwnOrderUnderTheProgramsIcon) {
    FakeApp app(
        platform::make_context(config::app_config(), config::default_window_icon()).value());
    ASSERT_TRUE(tray::create_tray(app.program()));
    // Nothing clears the journal here, so building the app must leave it empty and create_tray
    // must add exactly one icon.
    EXPECT_THAT(app.journal().entries(), ElementsAre("add_tray_icon tray"));

    const auto* icon = app.host().tray.find(TrayIconOwner::program, "tray");
    ASSERT_NE(icon, nullptr);
    const auto& look = icon->look;
    EXPECT_EQ(look.tooltip, "Velmoria");
    EXPECT_EQ(look.title, "Velmoria");
    // A left click brings the window back, so it must not open the menu as well.
    EXPECT_FALSE(look.menu_on_left_click);
    ASSERT_TRUE(look.icon.has_value());
    const auto& window_icon = config::default_window_icon();
    EXPECT_EQ(*look.icon, window_icon);

    ASSERT_TRUE(look.menu.has_value());
    struct Entry {
        const char* text;
        MenuKind kind;
    };
    // The order is part of the check: rows are compared by index, and the choice made further down
    // relies on the last row being the quit entry.
    const Entry entries[] = {
        {"游戏官网", MenuKind::entry}, {"全屏模式", MenuKind::entry}, {"静音模式", MenuKind::check},
        {"刷新", MenuKind::entry},     {"退出", MenuKind::entry},
    };
    // Stops the test on a wrong count, since the loop and the later use of entries[4] index
    // without a check.
    ASSERT_EQ(look.menu->entries.size(), std::size(entries));
    for (std::size_t i = 0; i < std::size(entries); ++i) {
        EXPECT_EQ(look.menu->entries[i].text, entries[i].text);
        EXPECT_EQ(look.menu->entries[i].kind, entries[i].kind);
        EXPECT_FALSE(look.menu->entries[i].checked);
        EXPECT_TRUE(look.menu->entries[i].enabled);
    }
    // The menu's choices and the icon's clicks reach the program's handlers.
    auto& window = app.add_window(config::app_config().windows[0]);
    // The callback takes the entry's rid, while the menu handler works with ids such as "quit", so
    // exit code 0 shows that one is mapped to the other.
    icon->chosen(look.menu->entries[4].rid);
    EXPECT_EQ(app.exit_code(), 0);
    // An empty event acts as a left button release. The window was added after create_tray, so the
    // handler has to look it up when the event arrives.
    icon->events({});
    EXPECT_TRUE(window.visible() && window.focused());
}

// An icon that no notification area takes leaves the program without one, not without a start.
TEST(CreateTray, AnIconThatCannotBeShownDoesNotFail) {
    // Covers both ways to fail: a step made to fail through the journal, and a host that refuses
    // with a reason. In both, create_tray reports success and the lookup by id finds no icon.
    for (const bool journal_fails : {true, false}) {
        SCOPED_TRACE(journal_fails);
        FakeApp app(platform::fake::test_context({}));
        if (journal_fails) {
            app.journal().fail("add_tray_icon tray");
        } else {
            app.host().tray.refusal = "no notification area";
        }
        EXPECT_TRUE(tray::create_tray(app.program()));
        EXPECT_EQ(app.program().tray_icon("tray"), nullptr);
    }
}

// A game with its own fake app, ready for menu choices and icon events. The window pointer stays
// null when built without a window, so such tests must not follow it.
struct TrayGame {
    FakeApp app{
        platform::make_context(config::app_config(), config::default_window_icon()).value()};
    platform::fake::FakeWindow* window = nullptr;

    explicit TrayGame(bool with_window = true, bool on_game_page = false) {
        if (with_window) {
            window = &app.add_window(config::app_config().windows[0]);
            // Being on the game page is expressed by the maximizable flag, which the full screen
            // entry reads before it acts.
            static_cast<void>(window->set_maximizable(on_game_page));
        }
        app.journal().clear();
    }
    // Goes straight to the handler by id, so ids that no menu entry has can be tried too.
    void choose(const std::string& id) { tray::on_tray_menu_event(app.program(), {id}); }
};

TEST(TrayMenu, EachEntryDoesItsOneThing) {
    struct Case {
        const char* id;
        bool on_game_page;
        std::vector<std::string> journal;
    };
    // Off the game page, full screen stops after the query. Mute needs two steps, first reaching
    // the native view and then setting the sound. The last three rows show that ids match exactly,
    // including case, and that the icon's own id is not a menu choice.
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
    game.choose("full_screen");
    // Chosen twice because a toggle would be out of full screen again after the second choice.
    game.choose("full_screen");
    EXPECT_TRUE(game.window->fullscreen());  // the entry only enters full screen

    game.choose("refresh");
    EXPECT_THAT(game.window->fake_webview().evaluated_scripts(),
                ElementsAre("window.location.reload();"));

    // The expected address comes from the configured start address through the same function, so
    // this checks only that the entry opens it; the conversion has its own test.
    game.choose("official_website");
    EXPECT_THAT(game.app.host().opened,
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
    // The muted state outlives a single game and other tests flip it too, so requests are compared
    // with each other and never with a fixed value. If the first choice asks for true, the second
    // asks for false although its setter fails, and the third sends nothing.
    TrayGame game;
    // Taken before the first choice; being a reference, it also shows the requests made later.
    const auto& requests = game.window->fake_webview().native().mute_requests();
    game.choose("mute");
    game.app.journal().fail("main.set_audio_muted");
    game.choose("mute");
    game.app.journal().fail("main.with_native");
    game.choose("mute");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[1], requests[0]);

    // A second game shows where the state was left. After requests of true and false it must ask
    // for true; had the failed third choice flipped the state, it would ask for false again.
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
        // Works in both directions: entries that need the window must leave no trace, and the
        // other two must leave one.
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
    // The move, enter and leave rows carry the left button and the up state on purpose, so only
    // their kind can rule them out.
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
        ASSERT_TRUE(game.app.program().add_tray_icon({.id = "tray"}));
        game.app.journal().clear();
        tray::on_tray_icon_event(
            *game.app.program().tray_icon("tray"),
            {.kind = c.kind, .id = "tray", .button = c.button, .state = c.state});
        EXPECT_THAT(game.app.journal().entries(),
                    ElementsAreArray(c.acts ? std::vector<std::string>{"main.unminimize",
                                                                       "main.show", "main.focus"}
                                            : std::vector<std::string>{}));
        // Also relies on a new window not being both visible and focused, or the rows that do
        // nothing would fail.
        EXPECT_EQ(game.window->visible() && game.window->focused(), c.acts);
    }
}

TEST(TrayIcon, ALeftClickRestoresAMinimizedWindowBeforeShowingAndFocusingIt) {
    TrayGame game;
    ASSERT_TRUE(game.app.program().add_tray_icon({.id = "tray"}));
    ASSERT_TRUE(game.window->minimize());
    ASSERT_TRUE(game.window->hide());
    tray::on_tray_icon_event(*game.app.program().tray_icon("tray"), {});
    EXPECT_FALSE(game.window->minimized());
    EXPECT_TRUE(game.window->visible());
    EXPECT_TRUE(game.window->focused());
}

TEST(TrayIcon, AFailedShowStillFocusesAndNoWindowDoesNothing) {
    TrayGame game;
    ASSERT_TRUE(game.app.program().add_tray_icon({.id = "tray"}));
    game.app.journal().clear();
    // The journal lists a step even when it is made to fail, so all three names appear, and focus
    // shows that the handler does not stop at the first failure.
    game.app.journal().fail("main.unminimize");
    game.app.journal().fail("main.show");
    tray::on_tray_icon_event(*game.app.program().tray_icon("tray"), {});
    EXPECT_THAT(game.app.journal().entries(),
                ElementsAre("main.unminimize", "main.show", "main.focus"));

    TrayGame empty(false);
    ASSERT_TRUE(empty.app.program().add_tray_icon({.id = "tray"}));
    empty.app.journal().clear();
    tray::on_tray_icon_event(*empty.app.program().tray_icon("tray"), {});
    EXPECT_THAT(empty.app.journal().entries(), ElementsAre());
}

}  // namespace
