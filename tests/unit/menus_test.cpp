// Menus that pages make: building them, reading and changing entries, menu bars and popups, and
// what the player's choice delivers.
#include "platform/core/menus.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/services.hpp"
#include "platform/fake/fake_services.hpp"
#include "platform/page_message.hpp"
#include "service_calls.hpp"

namespace {

using namespace service_calls;
namespace core = platform::core;

// Drives the menu commands the way a page does: each test sends JSON commands through the
// services, checks the exact reply, and then looks at what the fake host was asked to show.
// Handles returned by menu:create tie the steps together, since later commands name menus and
// entries by them. The player's side is played by calling the chosen callback stored with a menu
// bar or popup, and whatever that delivers to the page is collected in deliveries.pushed. Tests
// share no state, because googletest builds a new fixture for each one. The members are declared
// in dependency order: the windows come from app, host needs app and deliveries, and services
// needs host and deliveries.
class MenuTest : public testing::Test {
  protected:
    // The members are complete when this body runs, so both windows are on screen before a test
    // sends its first command. The popup test relies on that: it has to hide the main window to
    // get the refusal for a window that is not on screen.
    MenuTest() {
        main_window.show();
        second_window_shown.show();
    }

    json call(std::string command, json args, const Caller& caller = built_in_page) {
        return dispatched(services, std::move(command), std::move(args), caller);
    }
    // The handle of a new menu or entry; fails the test when none is made.
    std::int64_t make(json args, const Caller& caller = built_in_page,
                      const std::string& frame = frame_a) {
        // The frame is written over whatever args holds, so a test that wants another document
        // must pass it as the third argument. A case that needs a bad frame uses call directly.
        args["frame"] = frame;
        const json made = call("menu:create", args, caller);
        EXPECT_TRUE(made.contains("ok")) << made;
        // The expectation above does not stop the test, so a failed creation goes on with handle 0
        // instead of throwing here.
        return made.value("ok", json(0)).get<std::int64_t>();
    }
    // The text is derived from the id, so entry("quit") reads "Text quit". Tests of menu bars
    // recognise entries by that text.
    std::int64_t entry(std::string_view id, std::string_view kind = "entry") {
        return make({{"kind", kind}, {"id", id}, {"text", "Text " + std::string(id)}});
    }
    // The ids of a menu's entries, in order.
    std::vector<std::string> ids(std::int64_t menu) {
        std::vector<std::string> out;
        // The ok list is read without a check, so pass only a handle that menu:entries accepts,
        // which means a menu or a submenu. An entry made without an id is listed as an empty
        // string.
        const json listing = call("menu:entries", {{"rid", menu}});
        for (const auto& listed : listing["ok"]) {
            out.push_back(listed["id"].get<std::string>());
        }
        return out;
    }
    // Chooses the entry in the menu bar the window shows, as the player would.
    void choose_in_bar(std::string_view window, std::int64_t rid) {
        // A failed assertion here leaves only this helper, not the calling test, and keeps the
        // line below from using a bar that is not there.
        ASSERT_TRUE(host.menu_bars.contains(window));
        host.menu_bars.find(window)->second.chosen(rid);
    }

    // The context names the same two labels that the windows below are added under. The tests use
    // "main" as the calling page's window and "second" as one that the caller is not in.
    platform::fake::FakeApp app{
        platform::fake::test_context({{.label = "main"}, {.label = "second"}})};
    platform::fake::FakeWindow& main_window = app.add_window({.label = "main"});
    platform::fake::FakeWindow& second_window_shown = app.add_window({.label = "second"});
    TestDeliveries deliveries;
    platform::fake::FakeServiceHost host{app, deliveries};
    core::Services services{host, deliveries};
};

TEST_F(MenuTest, EntriesAreAddedAndTakenOutWhereThePageSays) {
    const auto menu = make({{"kind", "menu"}});
    const auto a = entry("a");
    const auto b = entry("b");
    const auto c = entry("c");
    const auto d = entry("d");
    // The steps run in order on one menu, so each row starts from the after list of the row before
    // it. Inserting or moving a row changes what the later rows must expect.
    struct Step {
        std::string_view command;
        json args;
        json reply;
        std::vector<std::string> after;
    };
    // Inserting c and d at position 1 of a, b puts them ahead of b and keeps their order: a, c, d,
    // b. Removing by position replies with the handle taken out, here b at position 2 of a, d, b.
    // A position equal to the length is valid for an insert and means the end, but not for a
    // removal: with four entries the ranges are 0 to 4 and 0 to 3.
    const Step steps[] = {
        {"menu:append", {{"entries", {b}}}, ok(nullptr), {"b"}},
        {"menu:prepend", {{"entries", {a}}}, ok(nullptr), {"a", "b"}},
        {"menu:insert", {{"entries", {c, d}}, {"position", 1}}, ok(nullptr), {"a", "c", "d", "b"}},
        {"menu:remove", {{"entry", c}}, ok(nullptr), {"a", "d", "b"}},
        {"menu:remove_at", {{"position", 2}}, ok(b), {"a", "d"}},
        {"menu:insert", {{"entries", {b, c}}, {"position", 2}}, ok(nullptr), {"a", "d", "b", "c"}},
        // Failures change nothing: nothing of a list is added when one entry cannot be.
        {"menu:append",
         {{"entries", {a}}},
         error("menu entry " + std::to_string(a) + " is in a menu already; remove it first"),
         {"a", "d", "b", "c"}},
        {"menu:remove_at",
         {{"position", 4}},
         invalid("menu:remove_at", "position", "expected 0 to 3"),
         {"a", "d", "b", "c"}},
        {"menu:insert",
         {{"entries", {a}}, {"position", -1}},
         invalid("menu:insert", "position", "expected 0 to 4"),
         {"a", "d", "b", "c"}},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string(step.command) + " " + step.args.dump());
        json args = step.args;
        // The table rows leave out the menu's handle, which is added to a copy because the rows
        // are const.
        args["rid"] = menu;
        EXPECT_EQ(call(std::string(step.command), args), step.reply);
        // The contents are read back after refused steps too, which is what proves that a refusal
        // left the menu as it was.
        EXPECT_EQ(ids(menu), step.after);
    }
    // Taken out, an entry is still the page's and can go elsewhere.
    const auto other = make({{"kind", "submenu"}, {"text", "More"}});
    // The removal has to come first: an entry can be in one menu at a time, and the append below
    // would otherwise be refused as in the failing step above.
    EXPECT_EQ(call("menu:remove", {{"rid", menu}, {"entry", a}}), ok(nullptr));
    EXPECT_EQ(call("menu:append", {{"rid", other}, {"entries", {a}}}), ok(nullptr));
    EXPECT_EQ(ids(other), std::vector<std::string>{"a"});
}

TEST_F(MenuTest, EachKindTakesOnlyItsOwnProperties) {
    const auto menu = make({{"kind", "menu"}});
    // The properties set here are the opposite of the defaults, an unchecked and enabled entry, so
    // the listing below shows that they were really stored.
    const auto check = make({{"kind", "check"},
                             {"id", "mute"},
                             {"text", "Mute"},
                             {"checked", true},
                             {"enabled", false},
                             {"accelerator", "ctrl+m"}});
    const auto separator = make({{"kind", "separator"}});
    const auto plain = entry("plain");
    // Giving entries at creation puts them in at once, so plain already belongs to this submenu
    // and does not appear in the outer menu's listing.
    const auto submenu = make({{"kind", "submenu"}, {"text", "More"}, {"entries", {plain}}});
    ASSERT_EQ(call("menu:append", {{"rid", menu}, {"entries", {check, separator, submenu}}}),
              ok(nullptr));
    // A listing carries only the keys that the kind has: a separator has neither text nor enabled,
    // and checked appears for the check entry alone. The accelerator is not listed although one
    // was set, and a submenu is listed without its own entries. An id that was not given reads as
    // the empty string.
    EXPECT_EQ(call("menu:entries", {{"rid", menu}}),
              ok({{{"rid", check},
                   {"kind", "check"},
                   {"id", "mute"},
                   {"text", "Mute"},
                   {"enabled", false},
                   {"checked", true}},
                  {{"rid", separator}, {"kind", "separator"}, {"id", ""}},
                  {{"rid", submenu},
                   {"kind", "submenu"},
                   {"id", ""},
                   {"text", "More"},
                   {"enabled", true}}}));

    const std::string n = std::to_string(separator);
    struct Case {
        std::string_view command;
        json args;
        json reply;
    };
    // Two sorts of refusal are told apart. A bad argument gives the invalid reply, which names the
    // command and the key; a sound request on a handle that is unknown or of the wrong kind gives
    // a plain error. The 1025-byte text is one byte over the limit, "ctrl+" leaves an empty key
    // name after the plus sign, and leaving out the accelerator is refused because only an
    // explicit null clears it.
    const Case cases[] = {
        {"menu:create",
         {{"kind", "button"}},
         invalid("menu:create", "kind",
                 R"(expected one of "menu", "submenu", "entry", "check", "separator", "icon")")},
        {"menu:create",
         {{"kind", "entry"}, {"checked", true}},
         invalid("menu:create", "checked", R"(a menu entry of kind "entry" has no mark)")},
        {"menu:create",
         {{"kind", "menu"}, {"text", "Bar"}},
         invalid("menu:create", "text", R"(a menu entry of kind "menu" has no text)")},
        {"menu:create",
         {{"kind", "separator"}, {"accelerator", "ctrl+s"}},
         invalid("menu:create", "accelerator",
                 R"(a menu entry of kind "separator" takes no accelerator)")},
        {"menu:create",
         {{"kind", "entry"}, {"icon", 1}},
         invalid("menu:create", "icon", R"(a menu entry of kind "entry" has no icon)")},
        {"menu:create",
         {{"kind", "check"}, {"entries", json::array()}},
         invalid("menu:create", "entries", R"(a menu entry of kind "check" holds no entries)")},
        {"menu:create",
         {{"kind", "entry"}, {"accelerator", "ctrl+"}},
         invalid("menu:create", "accelerator", R"(invalid shortcut "ctrl+": unknown key "")")},
        {"menu:create",
         {{"kind", "icon"}, {"icon", 999}},
         invalid("menu:create", "icon", "no image with id 999")},
        {"menu:create",
         {{"kind", "entry"}, {"text", std::string(1025, 'x')}},
         invalid("menu:create", "text", "longer than 1024 bytes")},
        {"menu:create",
         {{"kind", "entry"}, {"frame", "nope"}},
         invalid("menu:create", "frame", "not a document of this page")},
        {"menu:label", {{"rid", separator}}, error("menu entry " + n + " has no text")},
        {"menu:set_enabled",
         {{"rid", separator}, {"enabled", false}},
         error("menu entry " + n + " cannot be enabled or disabled")},
        {"menu:is_checked",
         {{"rid", plain}},
         error("menu entry " + std::to_string(plain) + " is not a check entry")},
        {"menu:set_icon",
         {{"rid", plain}, {"icon", nullptr}},
         error("menu entry " + std::to_string(plain) + " is not an icon entry")},
        {"menu:set_accelerator",
         {{"rid", submenu}, {"accelerator", "F5"}},
         error("menu entry " + std::to_string(submenu) + " takes no accelerator")},
        {"menu:set_accelerator",
         {{"rid", plain}},
         invalid("menu:set_accelerator", "accelerator",
                 "missing required key accelerator (null clears it)")},
        {"menu:entries",
         {{"rid", plain}},
         error("menu entry " + std::to_string(plain) + " holds no entries")},
        {"menu:label", {{"rid", 4242}}, error("no menu or menu entry with id 4242")},
        {"menu:set_checked",
         {{"rid", check}, {"checked", "yes"}},
         invalid("menu:set_checked", "checked", "expected a boolean, got string")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        json args = c.args;
        // Creation needs a document, so the frame is filled in unless the row brings its own, as
        // the row with the unknown frame does. The other commands find their target by rid and get
        // no frame.
        if (c.command == "menu:create" && !args.contains("frame")) {
            args["frame"] = frame_a;
        }
        EXPECT_EQ(call(std::string(c.command), args), c.reply);
    }
}

TEST_F(MenuTest, AMenuTreeHasNoLoopsNoNestedMenusAndABoundedDepth) {
    const auto menu = make({{"kind", "menu"}});
    const auto outer = make({{"kind", "submenu"}, {"text", "Outer"}});
    const auto inner = make({{"kind", "submenu"}, {"text", "Inner"}});
    const auto plain = entry("x");
    // With inner inside outer, putting outer into inner would close a loop through two levels. The
    // cases below test that as well as the direct one, where inner is put into itself.
    ASSERT_EQ(call("menu:append", {{"rid", outer}, {"entries", {inner}}}), ok(nullptr));
    struct Case {
        std::int64_t into;
        json entries;
        std::string reply;
    };
    // Some rows break two rules at once and so fix which one is reported. Inner is already in
    // outer, yet adding it to itself is answered as a loop. Adding a menu to a plain entry is
    // answered with the target's fault, that it holds no entries, and not with the rule against
    // nested menus.
    const Case cases[] = {
        {inner, {outer}, "a submenu cannot hold itself"},
        {inner, {inner}, "a submenu cannot hold itself"},
        {outer, {menu}, "a menu cannot be an entry of another; make a submenu"},
        {outer, {plain, plain}, "menu entry " + std::to_string(plain) + " is given twice"},
        {plain, {menu}, "menu entry " + std::to_string(plain) + " holds no entries"},
        {menu, {4242}, "no menu or menu entry with id 4242"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries.dump());
        EXPECT_EQ(call("menu:append", {{"rid", c.into}, {"entries", c.entries}}), error(c.reply));
    }
    // Outer still holds just inner, so the row that gave plain twice did not add it once either.
    // That also leaves plain free for the depth check at the end.
    EXPECT_EQ(ids(outer).size(), 1U);

    // Submenus nest as deep as the limit and no deeper.
    std::int64_t deepest = menu;
    // Each round hangs a new submenu under the last one, so level 1 sits directly in the menu and
    // the last round fills the deepest level allowed.
    for (std::size_t level = 1; level <= core::max_menu_depth; ++level) {
        const auto next = make({{"kind", "submenu"}, {"text", "Level"}});
        ASSERT_EQ(call("menu:append", {{"rid", deepest}, {"entries", {next}}}), ok(nullptr))
            << level;
        deepest = next;
    }
    // Plain entries count towards the depth as well: the submenu on the last level may exist but
    // cannot be given even one entry. The reply spells out 16 while the loop follows
    // core::max_menu_depth, so a changed limit affects this text too.
    EXPECT_EQ(call("menu:append", {{"rid", deepest}, {"entries", {plain}}}),
              error("menus nest at most 16 deep"));
}

TEST_F(MenuTest, PropertiesReadBackAsSetAndAnIconKeepsItsOwnPixels) {
    const auto check = make({{"kind", "check"}, {"text", "Sound"}});
    const auto icon = make({{"kind", "icon"}, {"text", "Logo"}});
    // One opaque red pixel, with one byte each for red, green, blue and alpha.
    const std::vector<std::uint8_t> red{255, 0, 0, 255};
    const json image = call(
        "image:from_pixels",
        {{"width", 1}, {"height", 1}, {"rgba", platform::encode_base64(red)}, {"frame", frame_a}});
    ASSERT_TRUE(image.contains("ok")) << image;

    EXPECT_EQ(call("menu:set_label", {{"rid", check}, {"text", "Sound on"}}), ok(nullptr));
    EXPECT_EQ(call("menu:label", {{"rid", check}}), ok("Sound on"));
    EXPECT_EQ(call("menu:is_checked", {{"rid", check}}), ok(false));
    EXPECT_EQ(call("menu:set_checked", {{"rid", check}, {"checked", true}}), ok(nullptr));
    EXPECT_EQ(call("menu:is_checked", {{"rid", check}}), ok(true));
    EXPECT_EQ(call("menu:set_enabled", {{"rid", check}, {"enabled", false}}), ok(nullptr));
    EXPECT_EQ(call("menu:is_enabled", {{"rid", check}}), ok(false));
    EXPECT_EQ(call("menu:set_accelerator", {{"rid", check}, {"accelerator", "Ctrl+Shift+S"}}),
              ok(nullptr));
    EXPECT_EQ(call("menu:set_icon", {{"rid", icon}, {"icon", image["ok"]}}), ok(nullptr));
    // The image is released before the menu is even built. The icon must still show the red pixel
    // below, which it can do only if the entry does not depend on the image resource staying
    // alive.
    EXPECT_EQ(call("resource:release", {{"rid", image["ok"]}}), ok(nullptr));

    const auto menu = make({{"kind", "menu"}, {"entries", {check, icon}}});
    ASSERT_EQ(call("menu:install_window_menu", {{"rid", menu}}), ok(nullptr));
    const auto& bar = host.menu_bars.at("main").layout;
    ASSERT_EQ(bar.entries.size(), 2U);
    EXPECT_EQ(bar.entries[0].text, "Sound on");
    EXPECT_TRUE(bar.entries[0].checked);
    EXPECT_FALSE(bar.entries[0].enabled);
    // The text "Ctrl+Shift+S" reaches the host already parsed into modifiers and a key, and letter
    // case does not matter: other cases write "ctrl" in lower case.
    EXPECT_EQ(bar.entries[0].accelerator,
              (platform::Shortcut{platform::modifier::control | platform::modifier::shift,
                                  platform::Key::s}));
    ASSERT_NE(bar.entries[1].icon, nullptr);
    EXPECT_EQ(bar.entries[1].icon->rgba, red);

    // The buffer must match the stated size at four bytes a pixel: 1024 x 512 x 4 is 2097152
    // bytes.
    const json large =
        call("image:from_pixels",
             {{"width", 1024},
              {"height", 512},
              {"rgba", platform::encode_base64(std::vector<std::uint8_t>(1024 * 512 * 4, 9))},
              {"frame", frame_a}});
    EXPECT_EQ(call("menu:set_icon", {{"rid", icon}, {"icon", large["ok"]}}), ok(nullptr));
    // The layout is looked up again because a change to a menu on show rebuilds the bar.
    const auto& shown = host.menu_bars.at("main").layout.entries[1].icon;
    ASSERT_NE(shown, nullptr);
    // Both sides shrink by the same factor of 16, so 1024 by 512 becomes 64 by 32 and the shape is
    // kept.
    EXPECT_EQ(std::pair(shown->width, shown->height), std::pair(64, 32))
        << "a large icon is kept at the most a menu needs";

    // Null takes a property away. Both removals must reach the bar already on show without
    // installing the menu again.
    EXPECT_EQ(call("menu:set_accelerator", {{"rid", check}, {"accelerator", nullptr}}),
              ok(nullptr));
    EXPECT_EQ(call("menu:set_icon", {{"rid", icon}, {"icon", nullptr}}), ok(nullptr));
    EXPECT_EQ(host.menu_bars.at("main").layout.entries[0].accelerator, std::nullopt);
    EXPECT_EQ(host.menu_bars.at("main").layout.entries[1].icon, nullptr);
}

TEST_F(MenuTest, AChoiceFlipsACheckEntryFirstAndGoesToTheNearestHandler) {
    // Handlers are set on three levels so that the number delivered tells which one was used. Mute
    // has its own, 7. Reload has none and falls back to its submenu's 8. The menu's 9 must not
    // appear, since each delivered choice finds a nearer handler.
    const auto mute = make({{"kind", "check"}, {"id", "mute"}, {"text", "Mute"}, {"handler", 7}});
    const auto reload = entry("reload");
    const auto off = make({{"kind", "entry"}, {"id", "off"}, {"enabled", false}});
    const auto submenu =
        make({{"kind", "submenu"}, {"text", "Game"}, {"entries", {reload, off}}, {"handler", 8}});
    const auto menu = make({{"kind", "menu"}, {"entries", {mute, submenu}}, {"handler", 9}});
    ASSERT_EQ(call("menu:install_window_menu", {{"rid", menu}}), ok(nullptr));

    choose_in_bar("main", mute);
    choose_in_bar("main", reload);
    choose_in_bar("main", off);      // disabled: nothing
    choose_in_bar("main", submenu);  // a submenu is opened, not chosen
    choose_in_bar("main", mute);
    // Five choices give three deliveries. Mute starts unchecked, so its first choice reports true
    // and its second false: the payload carries the mark after the flip. Reload has no checked key
    // because it is not a check entry.
    EXPECT_EQ(
        deliveries.pushed,
        (std::vector<json>{
            {{"frame", frame_a},
             {"handler", 7},
             {"payload", {{"id", "mute"}, {"rid", mute}, {"checked", true}}}},
            {{"frame", frame_a}, {"handler", 8}, {"payload", {{"id", "reload"}, {"rid", reload}}}},
            {{"frame", frame_a},
             {"handler", 7},
             {"payload", {{"id", "mute"}, {"rid", mute}, {"checked", false}}}},
        }));
    // The flipped mark shows in the menu bar and reads back.
    EXPECT_EQ(call("menu:is_checked", {{"rid", mute}}), ok(false));
    EXPECT_FALSE(host.menu_bars.at("main").layout.entries[0].checked);

    // An entry taken out since the menu was shown delivers nothing.
    deliveries.pushed.clear();
    // The callback is copied before the removal, because the change rebuilds the bar and the
    // stored one may be replaced. Calling the copy plays a click on a bar that was drawn while
    // reload was still in it.
    const auto stale = host.menu_bars.at("main").chosen;
    ASSERT_EQ(call("menu:remove", {{"rid", submenu}, {"entry", reload}}), ok(nullptr));
    stale(reload);
    EXPECT_TRUE(deliveries.pushed.empty());
}

TEST_F(MenuTest, AMenuBarFollowsItsMenuAndGoesWithItOrItsDocument) {
    const auto quit = entry("quit");
    const auto menu = make({{"kind", "menu"}, {"entries", {quit}}});
    ASSERT_EQ(call("menu:install_window_menu", {{"rid", menu}}), ok(nullptr));
    EXPECT_EQ(host.menu_bars.at("main").layout.entries.at(0).text, "Text quit");
    EXPECT_FALSE(host.menu_bars.contains("second"));

    // The count is taken after the install, so the check below sees only what the label change and
    // the read add.
    const int builds = host.menu_bar_builds;
    EXPECT_EQ(call("menu:set_label", {{"rid", quit}, {"text", "Leave"}}), ok(nullptr));
    EXPECT_EQ(host.menu_bars.at("main").layout.entries.at(0).text, "Leave");
    EXPECT_EQ(call("menu:label", {{"rid", quit}}), ok("Leave"));
    EXPECT_EQ(host.menu_bar_builds, builds + 1);  // a read rebuilds nothing

    // A released entry leaves the bar; a released menu takes the bar away.
    EXPECT_EQ(call("resource:release", {{"rid", quit}}), ok(nullptr));
    EXPECT_TRUE(host.menu_bars.at("main").layout.entries.empty());
    EXPECT_EQ(call("resource:release", {{"rid", menu}}), ok(nullptr));
    EXPECT_FALSE(host.menu_bars.contains("main"));

    // A bar installed by a document goes when the document does; null takes it away too.
    const auto again = make({{"kind", "menu"}}, built_in_page, frame_b);
    ASSERT_EQ(call("menu:install_window_menu", {{"rid", again}}), ok(nullptr));
    EXPECT_TRUE(host.menu_bars.contains("main"));
    // The frame must be marked gone before the services are told: documents_gone is given only the
    // window's label, so which document has left has to be learned elsewhere.
    deliveries.gone.insert(frame_b);
    services.documents_gone("main");
    EXPECT_FALSE(host.menu_bars.contains("main"));
    const auto third = make({{"kind", "menu"}});
    ASSERT_EQ(call("menu:install_window_menu", {{"rid", third}}), ok(nullptr));
    EXPECT_EQ(call("menu:install_window_menu", {{"rid", nullptr}}), ok(nullptr));
    EXPECT_FALSE(host.menu_bars.contains("main"));
}

TEST_F(MenuTest, TheAppMenuIsEveryWindowsBarUnlessTheWindowHasItsOwn) {
    const auto app_menu = make({{"kind", "menu"}, {"entries", {entry("app")}}});
    const auto own_entry = entry("own");
    const auto own = make({{"kind", "menu"}, {"entries", {own_entry}}});
    // The at calls throw when a window has no bar or the bar is empty, so a missing bar fails the
    // test instead of reading as empty text.
    const auto first_text = [&](std::string_view window) {
        return host.menu_bars.at(std::string(window)).layout.entries.at(0).text;
    };
    ASSERT_EQ(call("menu:install_app_menu", {{"rid", app_menu}}), ok(nullptr));
    EXPECT_EQ(first_text("main"), "Text app");
    EXPECT_EQ(first_text("second"), "Text app");
    ASSERT_EQ(call("menu:install_window_menu", {{"rid", own}}), ok(nullptr));
    EXPECT_EQ(first_text("main"), "Text own");
    EXPECT_EQ(first_text("second"), "Text app");
    // Null removes only the window's own menu. With an app menu installed the window falls back to
    // that one and is not left without a bar.
    ASSERT_EQ(call("menu:install_window_menu", {{"rid", nullptr}}), ok(nullptr));
    EXPECT_EQ(first_text("main"), "Text app");

    // A bar the platform cannot show is an error, and the one before stays.
    host.menu_refusal = "no menu bar here";
    EXPECT_EQ(call("menu:install_window_menu", {{"rid", own}}), error("no menu bar here"));
    host.menu_refusal.reset();
    EXPECT_EQ(first_text("main"), "Text app");
    // This checks that the refused menu was not remembered as the window's own. Had it been,
    // changing one of its entries would rebuild the bar from it now that the host accepts bars
    // again, and main would show "Changed".
    EXPECT_EQ(call("menu:set_label", {{"rid", own_entry}, {"text", "Changed"}}), ok(nullptr));
    EXPECT_EQ(first_text("main"), "Text app");

    struct Case {
        std::string_view command;
        json args;
        json reply;
    };
    const auto plain = entry("plain");
    // The last two rows pass a proper menu, so their replies concern the platform and not the
    // argument. A missing rid is refused while null is accepted, so a forgotten key cannot take a
    // menu bar away.
    const Case cases[] = {
        {"menu:install_app_menu",
         {{"rid", plain}},
         error(R"(only a menu of kind "menu" can be a menu bar)")},
        {"menu:install_window_menu", json::object(),
         invalid("menu:install_window_menu", "rid",
                 "missing required key rid (null removes the menu bar)")},
        {"menu:install_help_menu", {{"rid", own}}, error("the help menu exists on macOS only")},
        {"menu:install_window_list_menu",
         {{"rid", own}},
         error("the window-list menu exists on macOS only")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(call(std::string(c.command), c.args), c.reply);
    }
}

TEST_F(MenuTest, APopupShowsOverTheCallersWindowAndDeliversTheChoice) {
    const auto mute = make({{"kind", "check"}, {"id", "mute"}, {"text", "Mute"}});
    const auto menu = make({{"kind", "menu"}, {"entries", {mute}}, {"handler", 3}});
    const auto empty = make({{"kind", "menu"}});
    EXPECT_EQ(call("menu:popup", {{"rid", empty}}), error("the menu has no entries"));
    EXPECT_EQ(call("menu:popup", {{"rid", mute}}),
              error("menu entry " + std::to_string(mute) + " holds no entries"));
    // The window must be shown again afterwards, or the cases below would meet this refusal
    // instead of their own.
    main_window.hide();
    EXPECT_EQ(call("menu:popup", {{"rid", menu}}), error("the window is not on screen"));
    main_window.show();

    // An open popup takes the desktop's input: it answers only the player's own input in the
    // page, while the window has the focus and the pointer is over it.
    using std::chrono::milliseconds;
    struct Case {
        bool focused;
        platform::core::Point pointer;
        std::optional<milliseconds> since_input;
        std::string_view refusal;
    };
    // The unfocused case has to stay first: later cases give the window the focus and nothing
    // takes it away. Apart from that, each row breaks one condition only. The pointer rows lie
    // just outside the window, at x 99 on the left and y 940 at the bottom. An input age without a
    // value stands for no input in the page at all, and is refused like one that is too old.
    const Case cases[] = {
        {false, {640, 360}, milliseconds{10}, "a menu pops up only while the window has the focus"},
        {true,
         {99, 360},
         milliseconds{10},
         "a menu pops up only while the pointer is over the window"},
        {true,
         {640, 940},
         milliseconds{10},
         "a menu pops up only while the pointer is over the window"},
        {true,
         {640, 360},
         milliseconds{1500},
         "a menu pops up only right after a click or the menu key in the page"},
        {true,
         {640, 360},
         std::nullopt,
         "a menu pops up only right after a click or the menu key in the page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.refusal));
        if (c.focused) {
            ASSERT_TRUE(main_window.focus());
        }
        host.cursor = c.pointer;
        host.page_input_age = c.since_input;
        EXPECT_EQ(call("menu:popup", {{"rid", menu}}), error(c.refusal));
        EXPECT_FALSE(host.popup);
    }
    // The last accepted values face the refused ones: y 939 is still inside where 940 was not, and
    // an input 900 milliseconds old still counts where 1500 was too old. The focus is left over
    // from the loop.
    host.cursor = {1299, 939};
    host.page_input_age = milliseconds{900};

    ASSERT_EQ(call("menu:popup", {{"rid", menu}}), ok(nullptr));
    ASSERT_TRUE(host.popup);
    EXPECT_EQ(host.popup->layout.entries.at(0).rid, mute);
    // Mute has no handler of its own, so the choice goes to the menu's handler 3, and its mark is
    // flipped before delivery just as in a menu bar.
    host.popup->chosen(mute);
    EXPECT_EQ(
        deliveries.pushed,
        (std::vector<json>{{{"frame", frame_a},
                            {"handler", 3},
                            {"payload", {{"id", "mute"}, {"rid", mute}, {"checked", true}}}}}));
}

TEST_F(MenuTest, MenusBelongToThePageThatMadeThemAndGoWithTheirDocument) {
    // A second page in the same window, with another origin. The window alone must therefore not
    // be enough to reach a menu.
    const Caller maker_page{"main", "main", PageOrigin::remote, "https://www.korvessa.example/"};
    const auto menu = make({{"kind", "menu"}});
    const auto plain = entry("a");
    const std::string no_menu = "no menu or menu entry with id " + std::to_string(menu);
    // Another page's menu gets the same reply as an id that does not exist, so the caller cannot
    // tell the two apart.
    EXPECT_EQ(call("menu:entries", {{"rid", menu}}, maker_page), error(no_menu));
    const auto theirs = make({{"kind", "entry"}}, maker_page, frame_b);
    // The same holds in the other direction: the built-in page may not put an entry it did not
    // make into its own menu.
    EXPECT_EQ(call("menu:append", {{"rid", menu}, {"entries", {theirs}}}),
              error("no menu or menu entry with id " + std::to_string(theirs)));

    // A released menu leaves its entries free for another.
    ASSERT_EQ(call("menu:append", {{"rid", menu}, {"entries", {plain}}}), ok(nullptr));
    EXPECT_EQ(call("resource:release", {{"rid", menu}}), ok(nullptr));
    // Creation with entries would be refused if plain still counted as part of the released menu,
    // so success shows that releasing a menu neither releases its entries nor keeps hold of them.
    const auto next = make({{"kind", "menu"}, {"entries", {plain}}});
    EXPECT_EQ(ids(next), std::vector<std::string>{"a"});

    deliveries.gone.insert(frame_a);
    services.documents_gone("main");
    EXPECT_EQ(call("menu:entries", {{"rid", next}}),
              error("no menu or menu entry with id " + std::to_string(next)));
}

TEST_F(MenuTest, TheDefaultMenuHoldsTheEditEntriesFoundById) {
    const json made = call("menu:create_default", {{"frame", frame_a}, {"handler", 5}});
    ASSERT_TRUE(made.contains("ok")) << made;
    const auto menu = made["ok"].get<std::int64_t>();
    EXPECT_EQ(ids(menu), std::vector<std::string>{"edit"});
    const json edit = call("menu:find", {{"rid", menu}, {"id", "edit"}});
    // The empty string between redo and cut is an entry without an id, so it cannot be looked up
    // by name like the others.
    EXPECT_EQ(ids(edit["ok"].get<std::int64_t>()),
              (std::vector<std::string>{"undo", "redo", "", "cut", "copy", "paste", "select_all"}));
    // The search starts at the top menu but reaches into submenus, since copy lies inside edit. An
    // id that is not found replies with null and is not an error, as the lookup of "print" shows.
    const json copy = call("menu:find", {{"rid", menu}, {"id", "copy"}});
    EXPECT_EQ(call("menu:label", {{"rid", copy["ok"]}}), ok("Copy"));
    EXPECT_EQ(call("menu:find", {{"rid", menu}, {"id", "print"}}), ok(nullptr));

    // A popup is refused without the focus. The pointer and the age of the last input are left as
    // the fake host starts with them, and the popup below depends on those values being
    // acceptable.
    ASSERT_TRUE(main_window.focus());
    ASSERT_EQ(call("menu:popup", {{"rid", menu}}), ok(nullptr));
    host.popup->chosen(copy["ok"].get<std::int64_t>());
    // Handler 5 was given once, when the default menu was made, and it receives the choice of an
    // entry nested in the edit submenu.
    EXPECT_EQ(deliveries.pushed.at(0)["handler"], 5);
    EXPECT_EQ(deliveries.pushed.at(0)["payload"]["id"], "copy");
}

}  // namespace
