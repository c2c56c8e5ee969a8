// Tray icons that pages make: arguments, what the notification area shows, the page's own ids,
// lifetime as a resource, and events delivered to the page.
#include "platform/core/tray_icons.hpp"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "platform/core/services.hpp"
#include "platform/fake/fake_services.hpp"
#include "platform/page_message.hpp"
#include "service_calls.hpp"

namespace {

using namespace service_calls;
namespace core = platform::core;

// A second caller, with a remote origin. Paired with frame_b, it checks that one page's ids and
// handles mean nothing to built_in_page, which works in frame_a.
const Caller maker_page{"main", "main", PageOrigin::remote, "https://www.korvessa.example/a"};

// Sends JSON commands to core::Services over a fake host, then checks three places: the reply, the
// icons in host.tray, and the messages in deliveries.pushed. GoogleTest builds a new fixture for
// each test, so icons, ids and handles do not carry over.
class TrayIconTest : public testing::Test {
  protected:
    json call(std::string command, json args, const Caller& caller = built_in_page) {
        return dispatched(services, std::move(command), std::move(args), caller);
    }
    // An image of the page, every byte `fill`; its handle.
    json image(int width, int height, std::uint8_t fill, const Caller& caller = built_in_page,
               const std::string& frame = frame_a) {
        // The cast comes first so that the whole product is computed as std::size_t. Each pixel
        // takes four bytes: a 2 x 1 image has 8.
        const std::vector<std::uint8_t> rgba(static_cast<std::size_t>(width) * height * 4, fill);
        return call("image:from_pixels",
                    {{"width", width},
                     {"height", height},
                     {"rgba", platform::encode_base64(rgba)},
                     {"frame", frame}},
                    caller)["ok"];
    }
    // Adds frame_a only when the key is absent. A frame that is present but null is sent as it is,
    // which the "no document" case relies on; calls for maker_page name frame_b themselves.
    json create(json args, const Caller& caller = built_in_page) {
        if (!args.contains("frame")) {
            args["frame"] = frame_a;
        }
        return call("tray:create", std::move(args), caller);
    }
    // The only icon in the notification area.
    const platform::fake::FakeTrayArea::Shown& shown() const {
        // EXPECT rather than ASSERT, as GoogleTest's ASSERT macros work only in functions that
        // return void. The reference returned points into the host's icons, so call this again
        // after icons come or go.
        EXPECT_EQ(host.tray.icons.size(), 1u);
        return host.tray.icons.begin()->second;
    }

    // Members are built from top to bottom and destroyed in reverse. The host refers to app and
    // deliveries, and services refers to host and deliveries, so this order must stay.
    platform::fake::FakeApp app{platform::fake::test_context({})};
    TestDeliveries deliveries;
    platform::fake::FakeServiceHost host{app, deliveries};
    core::Services services{host, deliveries};
};

TEST_F(TrayIconTest, AnIconShowsWhatItWasMadeWithAndEachSettingChangesIt) {
    const json picture = image(2, 1, 7);
    const json made = create({{"id", "status"},
                              {"icon", picture},
                              {"tooltip", "Online"},
                              {"title", "Status"},
                              {"menu_on_left_click", false}});
    ASSERT_TRUE(made.contains("ok")) << made;
    const json rid = made["ok"]["rid"];
    EXPECT_EQ(made["ok"]["id"], "status");
    EXPECT_EQ(shown().id, "status");
    // visible was not passed to create, so the first true here is its default. The 2 x 1 picture
    // filled with 7 comes back as eight bytes of 7.
    const core::TrayIconLook first{"Online", "Status",
                                   platform::ImagePixels{2, 1, std::vector<std::uint8_t>(8, 7)},
                                   true, false};
    EXPECT_EQ(shown().look, first);

    // The picture was copied: the image may go.
    EXPECT_EQ(call("resource:release", {{"rid", picture}}), ok(nullptr));
    EXPECT_EQ(shown().look, first);

    const json other = image(1, 1, 3);
    struct Case {
        const char* command;
        json args;
        core::TrayIconLook look;
    };
    const platform::ImagePixels small{1, 1, std::vector<std::uint8_t>(4, 3)};
    // The cases run in order on one icon, so each look carries the changes before it: "Away" is
    // cleared to "" by the null tooltip and stays "" in every later row. Moving or dropping a row
    // means adjusting the looks after it. Null empties a text and removes the icon.
    const std::vector<Case> cases{
        {"tray:set_tooltip", {{"tooltip", "Away"}}, {"Away", "Status", first.icon, true, false}},
        {"tray:set_tooltip", {{"tooltip", nullptr}}, {"", "Status", first.icon, true, false}},
        {"tray:set_title", {{"title", "Chat"}}, {"", "Chat", first.icon, true, false}},
        {"tray:set_icon", {{"icon", other}}, {"", "Chat", small, true, false}},
        {"tray:set_icon", {{"icon", nullptr}}, {"", "Chat", std::nullopt, true, false}},
        {"tray:set_visible", {{"visible", false}}, {"", "Chat", std::nullopt, false, false}},
        {"tray:set_menu_on_left_click",
         {{"enabled", true}},
         {"", "Chat", std::nullopt, false, true}},
        {"tray:set_visible", {{"visible", true}}, {"", "Chat", std::nullopt, true, true}},
        // Stored for other desktops; nothing changes here.
        {"tray:set_template_icon", {{"template", true}}, {"", "Chat", std::nullopt, true, true}},
        {"tray:set_temp_dir", {{"path", "/tmp/x"}}, {"", "Chat", std::nullopt, true, true}},
        {"tray:set_menu", {{"menu", nullptr}}, {"", "Chat", std::nullopt, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        // The case is const, so the handle goes into a copy.
        json args = c.args;
        args["rid"] = rid;
        EXPECT_EQ(call(c.command, args), ok(nullptr));
        // Comparing the whole look also catches a command that alters a setting other than its
        // own.
        EXPECT_EQ(shown().look, c.look);
    }
}

TEST_F(TrayIconTest, BadArgumentsAreRefusedWithTheirReasonAndMakeNothing) {
    // The image service accepts these sizes; the limit of 256 belongs to the tray. The handles are
    // therefore valid, and the refusals below are about size, not about an unknown image.
    const json too_large = image(257, 1, 1);
    const json too_tall = image(1, 257, 1);
    const json largest = image(256, 256, 1);
    const json maker_image = image(1, 1, 1, maker_page, frame_b);
    // Serves the duplicate-id case, and is the one icon that must remain once all the refusals are
    // done.
    ASSERT_TRUE(create({{"id", "taken"}}).contains("ok"));
    struct Case {
        const char* what;
        json args;
        json reply;
    };
    // Each case spoils one argument. invalid() is the reply for a value that is wrong in itself
    // and names the argument and reason; error() is for a well-formed value that does not fit what
    // exists, such as an id in use or an unknown handle. Lengths sit one past the limit: 129 for
    // 128, 1025 for 1024. Another page's image gets the same wording as one that was never made.
    const std::vector<Case> cases{
        {"no document",
         {{"frame", nullptr}},
         invalid("tray:create", "frame", "expected a string, got null")},
        {"an id with a space",
         {{"id", "a b"}},
         invalid("tray:create", "id", "1 to 128 letters, digits, -, _, . and :")},
        {"an empty id",
         {{"id", ""}},
         invalid("tray:create", "id", "1 to 128 letters, digits, -, _, . and :")},
        {"an id too long",
         {{"id", std::string(129, 'a')}},
         invalid("tray:create", "id", "1 to 128 letters, digits, -, _, . and :")},
        {"an id the page uses",
         {{"id", "taken"}},
         error("a tray icon with id taken already exists")},
        {"an image nobody made", {{"icon", 99}}, error("no image with id 99")},
        {"another page's image",
         {{"icon", maker_image}},
         error("no image with id " + maker_image.dump())},
        {"an image too wide for a tray",
         {{"icon", too_large}},
         invalid("tray:create", "icon", "a tray icon's image may be at most 256 x 256 pixels")},
        {"an image too tall for a tray",
         {{"icon", too_tall}},
         invalid("tray:create", "icon", "a tray icon's image may be at most 256 x 256 pixels")},
        {"an icon that is no handle",
         {{"icon", "x.png"}},
         invalid("tray:create", "icon", "expected an integer, got string")},
        {"a tooltip too long",
         {{"tooltip", std::string(1025, 'x')}},
         invalid("tray:create", "tooltip", "longer than 1024 bytes")},
        {"a title that is no text",
         {{"title", 3}},
         invalid("tray:create", "title", "expected a string, got number")},
        {"visible that is no flag",
         {{"visible", "yes"}},
         invalid("tray:create", "visible", "expected a boolean, got string")},
        {"a handler that is no callback id",
         {{"handler", "f"}},
         invalid("tray:create", "handler", "expected an integer, got string")},
        {"a menu nobody made", {{"menu", 5}}, error("no menu with id 5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(create(c.args), c.reply);
    }
    EXPECT_EQ(host.tray.icons.size(), 1u) << "only the first icon is shown";
    EXPECT_TRUE(create({{"id", "largest"}, {"icon", largest}}).contains("ok"))
        << "256 x 256 is allowed";

    // Setting up "taken" kept no handle, so it is looked up by id. The icon made just above is a
    // second one, which is why shown() cannot be used in the rest of this test.
    const json rid = call("tray:find", {{"id", "taken"}})["ok"];
    struct Change {
        const char* what;
        json rid;
        const Caller& caller;
    };
    // A handle must exist, belong to the caller and be a tray icon. The three cases each miss one
    // of these and get the same answer; largest is a live handle, but of an image.
    const std::vector<Change> changes{
        {"an icon nobody made", 77, built_in_page},
        {"another page's icon", rid, maker_page},
        {"an image that is no tray icon", largest, built_in_page},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call("tray:set_tooltip", {{"rid", c.rid}, {"tooltip", "x"}}, c.caller),
                  error("no tray icon with id " + c.rid.dump()));
    }
    // These rows hold their full arguments, because tray:find and tray:remove take an id while the
    // others take a rid. A null flag is refused here, unlike a null tooltip or icon, which clears
    // the setting.
    const std::vector<std::tuple<const char*, json, json>> setters{
        {"tray:set_visible",
         {{"rid", rid}},
         invalid("tray:set_visible", "visible", "missing required key visible")},
        {"tray:set_template_icon",
         {{"rid", rid}, {"template", 1}},
         invalid("tray:set_template_icon", "template", "expected a boolean, got number")},
        {"tray:set_menu_on_left_click",
         {{"rid", rid}, {"enabled", nullptr}},
         invalid("tray:set_menu_on_left_click", "enabled", "expected a boolean, got null")},
        {"tray:set_temp_dir",
         {{"rid", rid}, {"path", false}},
         invalid("tray:set_temp_dir", "path", "expected a string, got boolean")},
        {"tray:set_title",
         {{"rid", rid}, {"title", std::string(257, 'x')}},
         invalid("tray:set_title", "title", "longer than 256 bytes")},
        {"tray:set_icon",
         {{"rid", rid}, {"icon", too_large}},
         invalid("tray:set_icon", "icon", "a tray icon's image may be at most 256 x 256 pixels")},
        {"tray:set_menu", {{"rid", rid}, {"menu", 8}}, error("no menu with id 8")},
        {"tray:find", {{"id", 1}}, invalid("tray:find", "id", "expected a string, got number")},
        {"tray:remove", json::object(), invalid("tray:remove", "id", "missing required key id")},
    };
    for (const auto& [command, args, reply] : setters) {
        SCOPED_TRACE(command);
        EXPECT_EQ(call(command, args), reply);
    }
    // "taken" was made with an id alone, so its look must still equal a default one.
    EXPECT_EQ(host.tray.icons.begin()->second.look, core::TrayIconLook{})
        << "the refused changes left the icon as it was";
}

TEST_F(TrayIconTest, IdsBelongToTheCallingPage) {
    const json mine = create({{"id", "chat"}})["ok"]["rid"];
    // The same id in two pages is no clash: each page gets its own handle and finds its own icon.
    const json theirs = create({{"id", "chat"}, {"frame", frame_b}}, maker_page)["ok"]["rid"];
    ASSERT_TRUE(mine.is_number() && theirs.is_number());
    EXPECT_EQ(call("tray:find", {{"id", "chat"}}), ok(mine));
    EXPECT_EQ(call("tray:find", {{"id", "chat"}}, maker_page), ok(theirs));
    // An id that is not found is an ordinary answer of null, not an error.
    EXPECT_EQ(call("tray:find", {{"id", "other"}}), ok(nullptr));

    EXPECT_EQ(call("tray:remove", {{"id", "chat"}}, maker_page), ok(true));
    // Removing again is no error either; the reply only tells whether there was an icon to remove.
    EXPECT_EQ(call("tray:remove", {{"id", "chat"}}, maker_page), ok(false));
    EXPECT_EQ(shown().look, core::TrayIconLook{}) << "the built-in page's icon stays";
    // Removing by id also ends the handle, so a page that kept it gets the reply for an unknown
    // icon.
    EXPECT_EQ(call("tray:set_visible", {{"rid", theirs}, {"visible", false}}, maker_page),
              error("no tray icon with id " + theirs.dump()));
    EXPECT_EQ(call("tray:find", {{"id", "chat"}}), ok(mine));
    EXPECT_TRUE(create({{"id", "chat"}, {"frame", frame_b}}, maker_page).contains("ok"))
        << "a removed icon's id is free again";
}

TEST_F(TrayIconTest, UnnamedIconsGetFreshIds) {
    // Taking tray-2 by hand first puts it in the way of the generated ids, which give tray-1 and
    // then step over it to tray-3.
    EXPECT_EQ(create({{"id", "tray-2"}})["ok"]["id"], "tray-2");
    EXPECT_EQ(create(json::object())["ok"]["id"], "tray-1");
    EXPECT_EQ(create(json::object())["ok"]["id"], "tray-3") << "tray-2 is taken";
    EXPECT_EQ(host.tray.icons.size(), 3u);
}

TEST_F(TrayIconTest, AnIconLeavesTheAreaWhenReleasedOrWhenItsDocumentGoes) {
    const json released = create({{"id", "a"}})["ok"]["rid"];
    create({{"id", "b"}});
    create({{"id", "c"}, {"frame", frame_b}}, maker_page);
    ASSERT_EQ(host.tray.icons.size(), 3u);

    // Releasing the handle does the same as removing by id: the icon leaves the area, its id is no
    // longer found and the handle stops working.
    EXPECT_EQ(call("resource:release", {{"rid", released}}), ok(nullptr));
    EXPECT_EQ(host.tray.icons.size(), 2u);
    EXPECT_EQ(call("tray:find", {{"id", "a"}}), ok(nullptr));
    EXPECT_EQ(call("tray:set_title", {{"rid", released}, {"title", "x"}}),
              error("no tray icon with id " + released.dump()));

    // The frame must be marked as gone before the call below, which is given only "main" and so
    // does not say which document went. The icon of frame_b has to survive it.
    deliveries.gone.insert(frame_a);
    services.documents_gone("main");
    EXPECT_EQ(shown().id, "c") << "only the other document's icon is left";
    EXPECT_EQ(call("tray:find", {{"id", "b"}}), ok(nullptr));
}

TEST_F(TrayIconTest, ThePlatformsRefusalIsTheAnswerAndLeavesNothingBehind) {
    // While this is set, the fake tray turns requests down, and its text must reach the page
    // unchanged as the error.
    host.tray.refusal = "no session bus for the tray icon";
    EXPECT_EQ(create({{"id", "a"}}), error("no session bus for the tray icon"));
    // The refused icon must not hold on to its id either; the same id is used again below.
    EXPECT_EQ(call("tray:find", {{"id", "a"}}), ok(nullptr));
    host.tray.refusal.reset();

    const json rid = create({{"id", "a"}, {"tooltip", "kept"}})["ok"]["rid"];
    host.tray.refusal = "the bus name is taken";
    EXPECT_EQ(call("tray:set_visible", {{"rid", rid}, {"visible", false}}),
              error("the bus name is taken"));
    host.tray.refusal.reset();
    // A second, accepted change is needed here. Had the refused visible = false been stored, it
    // could reach the icon together with this tooltip.
    EXPECT_EQ(call("tray:set_tooltip", {{"rid", rid}, {"tooltip", "new"}}), ok(nullptr));
    EXPECT_TRUE(shown().look.visible) << "a refused change is not kept";
}

TEST_F(TrayIconTest, AMenuOpensFromTheIconFollowsItsChangesAndDeliversChoicesToItsPage) {
    // The entry is made before the menu because the menu lists its entries by handle. The frame is
    // spelled out, since call() does not add one as create() does.
    const json entry =
        call("menu:create",
             {{"kind", "check"}, {"id", "mute"}, {"text", "Mute"}, {"frame", frame_a}})["ok"];
    const json menu = call("menu:create", {{"kind", "menu"},
                                           {"entries", json::array({entry})},
                                           {"handler", 9},
                                           {"frame", frame_a}})["ok"];
    // The handler was given to the menu, not to the icon, so choices go to 9 although the icon has
    // no handler of its own.
    const json rid = create({{"id", "chat"}, {"menu", menu}})["ok"]["rid"];
    ASSERT_TRUE(shown().look.menu);
    EXPECT_EQ(shown().look.menu->entries.at(0).text, "Mute");
    EXPECT_FALSE(shown().look.menu->entries.at(0).checked);

    // The player picks the entry in the notification area's menu.
    ASSERT_TRUE(shown().chosen);
    // The callback takes the handle of the chosen entry, the same number the page knows as its
    // rid.
    shown().chosen(entry.get<std::int64_t>());
    // The entry started unchecked. The choice flips it before the message goes out, so the page is
    // told the new state, true.
    const json click{{"id", "mute"}, {"rid", entry}, {"checked", true}};
    const json expected{{"frame", frame_a}, {"handler", 9}, {"payload", click}};
    EXPECT_EQ(deliveries.pushed, std::vector<json>{expected});
    EXPECT_TRUE(shown().look.menu->entries.at(0).checked) << "the icon shows the new mark";

    // Only the entry is changed, with no new tray:set_menu; the icon must pick up the text by
    // itself.
    EXPECT_EQ(call("menu:set_label", {{"rid", entry}, {"text", "Quiet"}}), ok(nullptr));
    EXPECT_EQ(shown().look.menu->entries.at(0).text, "Quiet") << "the icon follows the menu";

    const json others =
        call("menu:create", {{"kind", "menu"}, {"frame", frame_b}}, maker_page)["ok"];
    // The entry is a valid handle of this page but of kind "check", so it gets its own reason. The
    // other page's menu is answered as if it did not exist. Neither refusal may take away the menu
    // already set.
    const struct {
        const char* what;
        json menu;
        json reply;
    } refused[] = {
        {"an entry", entry, error("menu entry " + entry.dump() + " holds no entries")},
        {"another page's menu", others, error("no menu with id " + others.dump())},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call("tray:set_menu", {{"rid", rid}, {"menu", c.menu}}), c.reply);
        EXPECT_TRUE(shown().look.menu) << "the icon keeps its menu";
    }

    EXPECT_EQ(call("resource:release", {{"rid", menu}}), ok(nullptr));
    EXPECT_FALSE(shown().look.menu) << "a released menu leaves the icon";
    // Clearing a menu that is already gone succeeds, so a page may release and clear in either
    // order.
    EXPECT_EQ(call("tray:set_menu", {{"rid", rid}, {"menu", nullptr}}), ok(nullptr));
    EXPECT_FALSE(shown().look.menu);
}

TEST_F(TrayIconTest, EventsOnTheIconReachThePagesHandler) {
    const json rid = create({{"id", "chat"}, {"handler", 4}})["ok"]["rid"];
    create({{"id", "quiet"}});
    // Must hold before the at() calls below. The fake's keys follow the order of creation: 1 is
    // "chat" and 2 is "quiet".
    ASSERT_EQ(host.tray.icons.size(), 2u);
    ASSERT_FALSE(host.tray.icons.at(2).events) << "an icon without a handler wants no events";
    const auto& events = host.tray.icons.at(1).events;
    using Kind = platform::TrayIconEventKind;
    using platform::ButtonState;
    using platform::MouseButton;
    struct Case {
        platform::TrayIconEvent event;
        json payload;
    };
    const json at = {{"x", 5}, {"y", 6}};
    // The payload carries only what suits the kind of event. A click has button and state; a
    // double click leaves out the state though the event has one, and leave omits even the middle
    // button it was given.
    const std::vector<Case> cases{
        {{Kind::click, "", 5, 6, MouseButton::left, ButtonState::up},
         {{"type", "click"}, {"button", "left"}, {"button_state", "up"}}},
        {{Kind::click, "", 5, 6, MouseButton::right, ButtonState::down},
         {{"type", "click"}, {"button", "right"}, {"button_state", "down"}}},
        {{Kind::double_click, "", 5, 6, MouseButton::left, ButtonState::up},
         {{"type", "double_click"}, {"button", "left"}}},
        {{Kind::enter, "", 5, 6}, {{"type", "enter"}}},
        {{Kind::move, "", 5, 6}, {{"type", "move"}}},
        {{Kind::leave, "", 5, 6, MouseButton::middle}, {{"type", "leave"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.payload.dump());
        // Deliveries pile up over the cases, and the check below compares the whole list, so each
        // case starts from an empty one.
        deliveries.pushed.clear();
        events(c.event);
        json payload = c.payload;
        // The fields common to every kind are added here: the icon's id and handle, and the
        // event's 5 and 6 as position.
        payload["id"] = "chat";
        payload["rid"] = rid;
        payload["position"] = at;
        const json expected{{"frame", frame_a}, {"handler", 4}, {"payload", payload}};
        EXPECT_EQ(deliveries.pushed, std::vector<json>{expected});
    }
}

// A few page icons in all, and none that passes for the program's own.
TEST_F(TrayIconTest, PagesShowAFewIconsNoneNamedLikeTheProgram) {
    const json made = create({{"id", "a"}});
    const json rid = made["ok"]["rid"];
    const std::vector<std::tuple<const char*, json, json>> named{
        {"tray:create",
         {{"title", "Velmoria"}},
         invalid("tray:create", "title", "a page's tray icon may not be named like the program")},
        {"tray:create",
         {{"tooltip", " velMORIA\u202E "}},
         invalid("tray:create", "tooltip", "a page's tray icon may not be named like the program")},
        {"tray:set_title",
         {{"rid", rid}, {"title", "VELMORIA"}},
         invalid("tray:set_title", "title",
                 "a page's tray icon may not be named like the program")},
        {"tray:set_tooltip",
         {{"rid", rid}, {"tooltip", "Vel moria"}},
         invalid("tray:set_tooltip", "tooltip",
                 "a page's tray icon may not be named like the program")},
    };
    for (const auto& [command, args, reply] : named) {
        SCOPED_TRACE(args.dump());
        json sent = args;
        // tray:create needs a document, while the setters already carry a rid. The string_view
        // makes this compare text; two const char pointers would compare addresses.
        if (std::string_view(command) == "tray:create") {
            sent["frame"] = frame_a;
        }
        EXPECT_EQ(call(command, sent), reply);
    }
    // The rule is about the whole text: a title that merely contains the name is allowed.
    EXPECT_TRUE(call("tray:set_title", {{"rid", rid}, {"title", "Velmoria news"}}).contains("ok"));

    // One icon exists at this point, as the refused ones above took no place. b, c and d bring the
    // total to the limit of four, counted over both pages.
    ASSERT_TRUE(create({{"id", "b"}}).contains("ok"));
    ASSERT_TRUE(create({{"id", "c"}, {"frame", frame_b}}, maker_page).contains("ok"))
        << "another page's count too";
    ASSERT_TRUE(create({{"id", "d"}}).contains("ok"));
    EXPECT_EQ(create({{"id", "e"}}), error("pages may show at most 4 tray icons"));
    EXPECT_EQ(host.tray.icons.size(), 4u);
    EXPECT_EQ(call("tray:remove", {{"id", "a"}}), ok(true));
    EXPECT_TRUE(create({{"id", "e"}}).contains("ok")) << "a removed icon makes room";
    // The area is full again with b, c, d and e. documents_gone is not called here, so tray:create
    // itself has to drop the icons of frame_a, which are b, d and e, before it counts.
    deliveries.gone.insert(frame_a);
    EXPECT_TRUE(create({{"id", "f"}, {"frame", frame_b}}, maker_page).contains("ok"))
        << "so do the icons of a document that has gone";
}

}  // namespace
