/*
 * Sends window events to handle_window_event and checks how a close request is settled. The answer
 * to the confirmation box is queued in box_answers before the request, and the handler's decision
 * is read back from the event. Accepting lets the close go on; declining prevents it and hides the
 * window, or minimizes it when there is no tray icon.
 */
#include "window_event.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/fake/fake_services.hpp"
#include "velmoria/config.hpp"

namespace {

using platform::WindowEvent;
using platform::WindowEventKind;
using testing::ElementsAre;

// The app must stay declared before the window, because members are initialized in that order and
// the reference is obtained from the app.
struct ClosingGame {
    platform::fake::FakeApp app{platform::fake::test_context({})};
    platform::fake::FakeWindow& window;

    // A reference has to be bound in the initializer list, so the comma expression is what gets
    // the dialog plugin added before the window.
    explicit ClosingGame(bool with_tray)
        : window((static_cast<void>(app.add_plugin(platform::plugins::dialog())),
                  app.add_window(config::app_config().windows[0]))) {
        static_cast<void>(window.show());
        if (with_tray) {
            static_cast<void>(app.program().add_tray_icon({.id = "tray"}));
        }
        app.journal().clear();
    }

    // Hands the event back so that the caller can ask whether the close was prevented.
    WindowEvent close() {
        WindowEvent event(WindowEventKind::close_requested);
        window_event::handle_window_event(window, event);
        return event;
    }
};

TEST(CloseConfirmation, AsksWithTheGamesOwnTexts) {
    ClosingGame game(true);
    game.app.host().box_answers.push_back(true);
    game.close();
    // Guards the access to boxes[0] below.
    ASSERT_EQ(game.app.host().boxes.size(), 1u);
    const auto& [owner, box] = game.app.host().boxes[0];
    EXPECT_EQ(owner, "");  // the program's own box, over no window
    EXPECT_EQ(box.title, "请确认");
    EXPECT_EQ(box.message, "确认要关闭该游戏吗?");
    EXPECT_EQ(box.kind, platform::MessageKind::information);
    EXPECT_THAT(box.labels, ElementsAre("关闭游戏", "最小化到系统托盘"));
}

TEST(CloseConfirmation, AcceptLetsTheCloseThroughAndDeclineSendsTheWindowAway) {
    struct Case {
        const char* what;
        bool accept;
        bool with_tray;
        bool close_prevented;
        std::vector<std::string> journal;
    };
    // Pressing the second button and dismissing the box both arrive as false, so one row covers
    // both.
    const std::vector<Case> cases = {
        {"accept", true, true, false, {"show_box"}},
        {"decline or dismissal, with a tray icon", false, true, true, {"show_box", "main.hide"}},
        // Nothing could bring a hidden window back without the tray.
        {"decline without a tray icon", false, false, true, {"show_box", "main.minimize"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ClosingGame game(c.with_tray);
        game.app.host().box_answers.push_back(c.accept);
        const auto event = game.close();
        EXPECT_EQ(event.close_prevented(), c.close_prevented);
        EXPECT_THAT(game.app.journal().entries(), testing::ElementsAreArray(c.journal));
    }
}

TEST(CloseConfirmation, AFailedHideStillCancelsTheClose) {
    ClosingGame game(true);
    // The window stays visible when hiding fails, but the player declined, so the close must still
    // be cancelled.
    game.app.journal().fail("main.hide");
    game.app.host().box_answers.push_back(false);
    EXPECT_TRUE(game.close().close_prevented());
    EXPECT_TRUE(game.window.visible());
}

TEST(CloseConfirmation, EveryCloseAsksAgain) {
    ClosingGame game(true);
    game.app.host().box_answers.push_back(false);
    // One answer for each of the two requests. The window is shown again in between because the
    // first decline hides it, and two boxes prove that the earlier answer is not remembered.
    game.app.host().box_answers.push_back(false);
    game.close();
    static_cast<void>(game.window.show());
    game.close();
    EXPECT_EQ(game.app.host().boxes.size(), 2u);
}

TEST(CloseConfirmation, OtherWindowEventsAreIgnored) {
    for (auto kind : {WindowEventKind::destroyed, WindowEventKind::resized, WindowEventKind::moved,
                      WindowEventKind::focus_changed, WindowEventKind::scale_factor_changed}) {
        // No answer is queued, as no box may appear; the empty journal confirms it.
        ClosingGame game(true);
        WindowEvent event(kind);
        window_event::handle_window_event(game.window, event);
        EXPECT_FALSE(event.close_prevented());
        EXPECT_THAT(game.app.journal().entries(), ElementsAre());
    }
}

}  // namespace
