#include "platform/core/program_app.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/fake/fake_services.hpp"

namespace {

using platform::Key;
using platform::Shortcut;
using platform::ShortcutState;
using platform::fake::FakeApp;
using testing::ElementsAre;
using testing::ElementsAreArray;

const Shortcut f11{platform::modifier::none, Key::f11};
const Shortcut escape{platform::modifier::none, Key::escape};

std::vector<std::string> heard;

void note_key(platform::App&, const Shortcut& shortcut, const platform::ShortcutEvent& event) {
    heard.push_back(std::string(shortcut == f11 ? "f11" : "escape") +
                    (event.state == ShortcutState::pressed ? " down" : " up"));
}

struct KeyedApp {
    FakeApp app{platform::fake::test_context({})};
    int dismissed = 0;

    KeyedApp() {
        heard.clear();
        EXPECT_TRUE(app.program().add_shortcut_service({{f11, escape}, note_key}));
    }
    // A box that goes when it is answered.
    void open_box() {
        auto& boxes = app.host().open_boxes_now;
        auto id = std::make_shared<platform::core::OpenBoxes::Id>();
        *id = boxes.open([this, &boxes, id] {
            ++dismissed;
            boxes.close(*id);
        });
    }
    void key(const Shortcut& shortcut, bool pressed) {
        app.shortcut_event(shortcut, pressed ? ShortcutState::pressed : ShortcutState::released);
    }
};

// A system-wide key comes before any box: while one is open, Escape answers it and every other
// key does nothing, its release included, even when the box has gone by the release.
TEST(ProgramKeys, WhileABoxIsOpenEscapeAnswersItAndNothingReachesTheHandler) {
    struct Step {
        enum { open_box, close_boxes, press, release } what;
        const Shortcut* shortcut = nullptr;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::vector<std::string> heard;
        int dismissed;
    };
    const std::vector<Case> cases = {
        {"no box", {{Step::press, &f11}, {Step::release, &f11}}, {"f11 down", "f11 up"}, 0},
        {"escape answers the box",
         {{Step::open_box}, {Step::press, &escape}, {Step::release, &escape}},
         {},
         1},
        {"f11 goes nowhere", {{Step::open_box}, {Step::press, &f11}, {Step::release, &f11}}, {}, 0},
        {"pressed over a box, released after it",
         {{Step::open_box}, {Step::press, &f11}, {Step::close_boxes}, {Step::release, &f11}},
         {},
         0},
        {"pressed before the box, released over it",
         {{Step::press, &f11}, {Step::open_box}, {Step::release, &f11}},
         {"f11 down", "f11 up"},
         0},
        {"the keys work again once the box is answered",
         {{Step::open_box}, {Step::press, &escape}, {Step::release, &escape}, {Step::press, &f11}},
         {"f11 down"},
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        KeyedApp keyed;
        for (const Step& step : c.steps) {
            if (step.what == Step::open_box) {
                keyed.open_box();
            } else if (step.what == Step::close_boxes) {
                while (keyed.app.host().open_boxes_now.dismiss_newest()) {
                }
                keyed.dismissed = 0;
            } else {
                keyed.key(*step.shortcut, step.what == Step::press);
            }
        }
        EXPECT_THAT(heard, ElementsAreArray(c.heard));
        EXPECT_EQ(keyed.dismissed, c.dismissed);
    }
}

TEST(ProgramKeys, KeysThatCannotBeGrabbedAreNotKept) {
    FakeApp app(platform::fake::test_context({}));
    app.journal().fail("grab_keys");
    heard.clear();
    EXPECT_FALSE(app.program().add_shortcut_service({{f11}, note_key}));
    EXPECT_FALSE(app.host().has_plugin(platform::PluginKind::global_shortcut));
    app.shortcut_event(f11, ShortcutState::pressed);
    EXPECT_THAT(heard, ElementsAre());
}

std::vector<std::string> chosen;

void note_choice(platform::App&, const platform::MenuEvent& event) {
    chosen.push_back(event.id);
}

TEST(ProgramTray, ACheckEntryShowsItsNewMarkBeforeTheProgramHearsOfTheChoice) {
    FakeApp app(platform::fake::test_context({}));
    auto& program = app.program();
    const auto menu = program.create_menu({*program.create_check_entry("mute", "Mute", true, false),
                                           *program.create_menu_entry("off", "Off", false),
                                           *program.create_menu_entry("quit", "Quit", true)});
    ASSERT_TRUE(program.add_tray_icon({.id = "tray", .menu = *menu, .on_menu_event = note_choice}));
    chosen.clear();
    auto* icon = app.host().tray.find(platform::core::TrayIconOwner::program, "tray");
    ASSERT_NE(icon, nullptr);
    const auto rid = [&](std::size_t entry) { return icon->look.menu->entries[entry].rid; };

    icon->chosen(rid(0));
    EXPECT_TRUE(icon->look.menu->entries[0].checked);
    icon->chosen(rid(0));
    EXPECT_FALSE(icon->look.menu->entries[0].checked);
    icon->chosen(rid(1));  // disabled
    icon->chosen(0);       // the menu itself
    icon->chosen(99);
    icon->chosen(rid(2));
    EXPECT_THAT(chosen, ElementsAre("mute", "mute", "quit"));
}

TEST(ProgramTray, TheProgramShowsOneIconAndHasItOnlyWhileItIsShown) {
    FakeApp app(platform::fake::test_context({}));
    ASSERT_TRUE(app.program().add_tray_icon({.id = "tray"}));
    EXPECT_NE(app.program().tray_icon("tray"), nullptr);
    EXPECT_EQ(app.program().tray_icon("other"), nullptr);
    EXPECT_FALSE(app.program().add_tray_icon({.id = "second"}));

    FakeApp refused(platform::fake::test_context({}));
    refused.host().tray.refusal = "no notification area";
    EXPECT_FALSE(refused.program().add_tray_icon({.id = "tray"}));
    EXPECT_EQ(refused.program().tray_icon("tray"), nullptr);
    refused.host().tray.refusal.reset();
    EXPECT_TRUE(refused.program().add_tray_icon({.id = "tray"}));  // nothing was kept of the first
}

// The program's box waits for the player; a box the player dismisses (Escape, its close button)
// is declined.
TEST(ProgramBox, AnswersWithTheButtonChosenAndDeclinesADismissal) {
    FakeApp app(platform::fake::test_context({}));
    ASSERT_TRUE(app.add_plugin(platform::plugins::dialog()));
    auto* dialogs = app.program().dialogs();
    ASSERT_NE(dialogs, nullptr);
    app.host().box_answers = {false, true};
    EXPECT_FALSE(dialogs->ask({.text = "?"}));
    EXPECT_TRUE(dialogs->ask({.text = "?"}));
    app.host().boxes_stay_open = true;
    EXPECT_FALSE(dialogs->ask({.text = "?"}));
    EXPECT_FALSE(app.host().open_boxes_now.any());

    FakeApp without(platform::fake::test_context({}));
    EXPECT_EQ(without.program().dialogs(), nullptr);
    EXPECT_EQ(without.program().positioner(), nullptr);
}

}  // namespace
