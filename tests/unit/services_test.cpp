/*
 * Checks the service commands a page can call, using a fake app, windows and host. Most tests send
 * a command through Services::dispatch and compare the whole JSON reply with ok(...) or
 * error(...). They script the host first (plugins, refusal, box_answers) and afterwards read what
 * reached it, or what was put in deliveries.pushed. The argument tests read a call through
 * core::Args without any services, and the resource tests call a handler from the command table on
 * a bare ServiceState. Fixtures are built anew for each test, so listener ids start again at 1 and
 * no window or resource state carries over.
 */
#include "platform/core/services.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/command_table.hpp"
#include "platform/fake/fake_services.hpp"
#include "service_calls.hpp"
#include "velmoria/permissions.hpp"

namespace {

using namespace service_calls;
namespace core = platform::core;
using platform::PluginKind;
using platform::Position;

// This page and the next share the window "main" and a remote origin, so only the address tells
// them apart. The authority test relies on that: the first gets every feature, the second none.
const Caller maker_page{"main", "main", PageOrigin::remote, "https://www.korvessa.example/news"};
const Caller game_page{"main", "main", PageOrigin::remote,
                       "https://game.velmoria.example/qelt/client/login.php"};

// Builds one entry as expected in deliveries.pushed. The outer part says which document and which
// of its handlers to call, the inner part is what the handler receives. item(frame_a, 7, "score",
// 1, {{"n", 1}}) gives handler 7 the payload {"event": "score", "id": 1, "payload": {"n": 1}}.
json item(const std::string& frame, std::int64_t handler, std::string_view event,
          std::int64_t listener, json payload) {
    // A braced list becomes a JSON object when each element is a pair starting with a string, and
    // an array otherwise. The tables below depend on this: {{"paths", {"a", "b"}}} is an object
    // holding an array.
    return {{"frame", frame},
            {"handler", handler},
            {"payload", {{"event", event}, {"id", listener}, {"payload", std::move(payload)}}}};
}

// Member order matters: the windows come from app, host is built from app and deliveries, and
// services from host and deliveries. Members are destroyed in reverse, so services goes before
// what it was built from.
class ServicesTest : public testing::Test {
  protected:
    // Sends one command and hands back its reply, as the built-in page unless a caller is given. A
    // call that has to stay unanswered for a while is made with make_call and dispatched by hand
    // instead.
    json call(std::string command, json args = json::object(),
              const Caller& caller = built_in_page) {
        return dispatched(services, std::move(command), std::move(args), caller);
    }

    // On success the reply is the new listener's id, counted from 1 within a test. That id is not
    // the handler: listening with handler 7 first answers 1, and later deliveries carry both
    // numbers.
    json listen(std::string_view event, const std::string& frame, std::int64_t handler,
                const Caller& caller = built_in_page) {
        return call("event:listen", {{"event", event}, {"frame", frame}, {"handler", handler}},
                    caller);
    }

    platform::fake::FakeApp app{platform::fake::test_context({})};
    // The labels are how commands find a window, either through the caller or through a `label`
    // argument. The title given here is what window:title is expected to report.
    platform::fake::FakeWindow& main_window =
        app.add_window({.label = "main", .title = "Velmoria"});
    platform::fake::FakeWindow& other_window = app.add_window({.label = "second"});
    TestDeliveries deliveries;
    platform::fake::FakeServiceHost host{app, deliveries};
    core::Services services{host, deliveries};
};

// A page's box or file dialog goes when its document goes, answered as cancelled, and a page
// shows one at a time.
TEST_F(ServicesTest, APagesBoxGoesWithItsDocumentAndComesOneAtATime) {
    struct Case {
        std::string_view command;
        // The reply body for a cancelled box: false where the page asked a yes or no question,
        // null for a plain message and for the file dialogs.
        json cancelled;
    };
    const Case cases[] = {
        {"dialog:message", nullptr}, {"dialog:ask", false},    {"dialog:confirm", false},
        {"dialog:open", nullptr},    {"dialog:save", nullptr},
    };
    // Keeps the fake from answering a box as soon as it opens. Without this the calls below would
    // be answered already and there would be no open box to refuse a second one.
    host.boxes_stay_open = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command));
        // Kept as a pending call, because its missing reply is checked while the box is open and
        // its final reply only after the document has gone.
        auto open = make_call(std::string(c.command), json{{"message", "Sure?"}});
        services.dispatch(open->call);
        // A box of the same kind in the second window shows that the limit of one counts per page
        // and that clearing "main" leaves other windows alone.
        auto elsewhere = make_call(std::string(c.command), json{{"message", "?"}}, second_window);
        services.dispatch(elsewhere->call);
        // Tries each kind against each open kind, 5 by 5, so a file dialog also blocks a message
        // box and the other way round.
        for (const Case& second : cases) {
            EXPECT_EQ(call(std::string(second.command), {{"message", "Again?"}}),
                      error("this page has a box open already; wait for its answer"));
        }
        EXPECT_FALSE(open->reply.has_value());

        services.documents_gone("main");
        EXPECT_EQ(open->reply, ok(c.cancelled));
        EXPECT_FALSE(elsewhere->reply.has_value()) << "another window's page keeps its box";
        // The slot has to be free again, not just the call answered, or the next round's box would
        // be refused.
        EXPECT_FALSE(host.open_boxes_now.page_box_open("main"));
        services.documents_gone("second");
        EXPECT_EQ(elsewhere->reply, ok(c.cancelled));
    }
}

TEST_F(ServicesTest, ACallRunsItsCommandsHandlerFromTheTable) {
    struct Case {
        std::string_view command;
        json args;
        json reply;
    };
    // The rows cover three endings: a handler that succeeds, a handler that fails by itself
    // because the id holds nothing, and a command that never reaches its handler. In the last
    // group an unknown name is "not found", while a known but withheld one such as app:hide is
    // "not allowed".
    const Case cases[] = {
        {"window:title", json::object(), ok("Velmoria")},
        {"path:join", {{"paths", {"a", "b"}}}, ok("a/b")},
        {"hotkey:is_registered", {{"shortcut", "Ctrl+K"}}, ok(false)},
        {"notification:pending", json::object(), ok(json::array())},
        {"image:size", {{"rid", 4}}, error("no image with id 4")},
        {"menu:label", {{"rid", 4}}, error("no menu or menu entry with id 4")},
        {"tray:set_title", {{"rid", 3}}, error("no tray icon with id 3")},
        // What the router never lets through is answered as it would.
        {"made:up", json::object(), error("Command made:up not found")},
        {"app", json::object(), error("Command app not found")},
        {"app:hide", json::object(), error("Command app:hide not allowed")},
        {"window:set_fullscreen",
         {{"fullscreen", true}},
         error("Command window:set_fullscreen not allowed")},
        {"resource:release", {{"rid", 5}}, error("no resource with id 5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(call(std::string(c.command), c.args), c.reply);
    }
    // The refused window:set_fullscreen must also have had no effect, which the reply alone would
    // not show.
    EXPECT_FALSE(main_window.fullscreen());
}

TEST_F(ServicesTest, APluginServiceIsRefusedWhileItIsNotRegistered) {
    // The fake host starts with its plug-ins registered, as the hotkey row of the previous test
    // shows, so they are removed here before any call.
    host.plugins.clear();
    struct Case {
        std::string_view command;
        json args;
        json reply;
    };
    const Case cases[] = {
        {"dialog:message", {{"message", "hi"}}, error("the dialog service is not registered")},
        {"shell:open",
         {{"path", "https://example.org/"}},
         error("the shell service is not registered")},
        {"placement:move_to",
         {{"position", "center"}},
         error("the window-positioning service is not registered")},
        {"notification:show",
         {{"title", "hi"}},
         error("the notification service is not registered")},
        // Registered by the program only once a game page is ready for play.
        {"hotkey:is_registered",
         {{"shortcut", "Ctrl+K"}},
         error("the keyboard-shortcut service is not registered")},
        // The platform's own services are always there.
        {"window:title", json::object(), ok("Velmoria")},
        {"path:join", {{"paths", {"a"}}}, ok("a")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(call(std::string(c.command), c.args), c.reply);
    }
    // The refusal has to come before the host is touched: no address opened, no box shown and no
    // window moved.
    EXPECT_TRUE(host.opened.empty());
    EXPECT_TRUE(host.boxes.empty());
    EXPECT_FALSE(main_window.position().has_value());
}

// An argument a row declares, read below as each type in turn (the reading checks the type).
const core::ArgSpec& x() {
    // The result is used unchecked, so the command table must keep window:monitor_at_point with an
    // argument named "x". Renaming either breaks the argument tests below.
    const auto* command = core::find_command("window:monitor_at_point");
    // Searches by the name member. The first star dereferences the iterator, the second the
    // pointer stored in the argument list.
    return **std::ranges::find(command->arguments, "x", &core::ArgSpec::name);
}

TEST(ServiceArgs, AWrongOrMissingArgumentRejectsTheCallWithItsReason) {
    using Read = std::optional<json> (*)(const core::Args&);
    // Each reader captures nothing, so it converts to the plain function pointer Read, and its
    // typed result is widened to optional JSON. That lets one table hold readers of different
    // types.
    constexpr Read text = [](const core::Args& a) -> std::optional<json> { return a.text(x()); };
    constexpr Read text_or = [](const core::Args& a) -> std::optional<json> {
        return a.text_or(x(), "fallback");
    };
    constexpr Read flag_or = [](const core::Args& a) -> std::optional<json> {
        return a.flag_or(x(), true);
    };
    constexpr Read integer = [](const core::Args& a) -> std::optional<json> {
        return a.integer(x());
    };
    constexpr Read number = [](const core::Args& a) -> std::optional<json> {
        return a.number(x());
    };
    constexpr Read texts = [](const core::Args& a) -> std::optional<json> { return a.texts(x()); };
    // Hides the helper of the same name and fills in the command and key, which are the same in
    // each row.
    const auto invalid = [](std::string_view reason) {
        return service_calls::invalid("window:monitor_at_point", "x", reason);
    };
    struct Case {
        std::string_view what;
        Read read;
        std::optional<json> args;  // none: the call carries raw bytes
        json reply;
    };
    // A missing key and a null differ by reader: text rejects {"x": null} as a wrong type and {}
    // as a missing key, while text_or takes its fallback for both. The range row uses 2 to the
    // power 63, 9223372036854775808, one more than the largest int64. An array with one wrong
    // element is refused as a whole.
    const Case cases[] = {
        {"text", text, json{{"x", "a"}}, ok("a")},
        {"text missing", text, json::object(), invalid("missing required key x")},
        {"text null", text, json{{"x", nullptr}}, invalid("expected a string, got null")},
        {"text of a number", text, json{{"x", 5}}, invalid("expected a string, got number")},
        {"text of an object", text, json{{"x", json::object()}},
         invalid("expected a string, got object")},
        {"text from raw bytes", text, std::nullopt,
         invalid("expected an argument object, not raw bytes")},
        {"text_or absent", text_or, json::object(), ok("fallback")},
        {"text_or null", text_or, json{{"x", nullptr}}, ok("fallback")},
        {"text_or of a boolean", text_or, json{{"x", true}},
         invalid("expected a string, got boolean")},
        {"flag_or absent", flag_or, json::object(), ok(true)},
        {"flag_or", flag_or, json{{"x", false}}, ok(false)},
        {"flag_or of a string", flag_or, json{{"x", "yes"}},
         invalid("expected a boolean, got string")},
        {"flag_or from raw bytes", flag_or, std::nullopt, invalid("expected an argument object")},
        {"integer", integer, json{{"x", -7}}, ok(-7)},
        {"integer missing", integer, json::object(), invalid("missing required key x")},
        {"integer of a fraction", integer, json{{"x", 1.5}},
         invalid("expected an integer, got number")},
        {"integer of a string", integer, json{{"x", "3"}},
         invalid("expected an integer, got string")},
        {"integer beyond int64", integer, json{{"x", std::uint64_t{1} << 63}},
         invalid("out of range")},
        {"number", number, json{{"x", 3}}, ok(3.0)},
        {"number of a string", number, json{{"x", "1"}}, invalid("expected a number, got string")},
        {"texts", texts, json{{"x", {"a", "b"}}}, ok({"a", "b"})},
        {"texts missing", texts, json::object(), invalid("missing required key x")},
        {"texts of a string", texts, json{{"x", "a"}},
         invalid("expected an array of strings, got string")},
        {"texts holding a number", texts, json{{"x", {"a", 1}}},
         invalid("expected an array of strings")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sent = make_call("window:monitor_at_point", c.args, built_in_page);
        // An empty result means the reader has already rejected the call with its reason, so the
        // call is resolved only when a value came back. Resolving it here in both cases would
        // answer it twice.
        if (auto value = c.read(core::Args(sent->call))) {
            sent->call->resolve(*value);
        }
        EXPECT_EQ(reply_of(std::move(sent)), c.reply);
    }
}

TEST_F(ServicesTest, EmitReachesEveryListenerOfTheEventAndEmitToOnlyTheTargetsOnes) {
    // Ids are handed out across events and windows in one sequence: 1 and 2 for the "score"
    // listeners, 3 for "chat". The chat listener is there to show that an emit for another event
    // passes it by.
    ASSERT_EQ(listen("score", frame_a, 7), ok(1));
    ASSERT_EQ(listen("score", frame_b, 8, second_window), ok(2));
    ASSERT_EQ(listen("chat", frame_a, 9), ok(3));

    EXPECT_EQ(call("event:emit", {{"event", "score"}, {"payload", {{"n", 1}}}}), ok(nullptr));
    // The vector comparison also fixes the order, which is the order of listening, and the count,
    // so a stray delivery to handler 9 would fail it.
    EXPECT_EQ(deliveries.pushed, (std::vector{item(frame_a, 7, "score", 1, {{"n", 1}}),
                                              item(frame_b, 8, "score", 2, {{"n", 1}})}));

    deliveries.pushed.clear();
    // No payload is passed here, and the listener is expected to receive null in its place. The
    // target is a window label, so only listener 2 is reached.
    EXPECT_EQ(call("event:emit_to", {{"event", "score"}, {"target", "second"}}), ok(nullptr));
    EXPECT_EQ(deliveries.pushed, (std::vector{item(frame_b, 8, "score", 2, nullptr)}));

    deliveries.pushed.clear();
    // A target without listeners and an event nobody listens to both succeed and push nothing. A
    // page cannot tell from the reply whether anyone was reached.
    EXPECT_EQ(call("event:emit_to", {{"event", "score"}, {"target", "nobody"}}), ok(nullptr));
    EXPECT_EQ(call("event:emit", {{"event", "quiet"}}), ok(nullptr));
    EXPECT_TRUE(deliveries.pushed.empty());
}

TEST_F(ServicesTest, OnlyThePageThatListensCanStopItsListener) {
    ASSERT_EQ(listen("score", frame_a, 7), ok(1));
    // Shares the window label with the listening page but not its origin or address, so a check of
    // the label alone would let it remove the listener.
    const Caller same_window_remote{"main", "main", PageOrigin::remote, "https://evil.test/"};
    const std::vector<std::pair<std::string_view, Caller>> strangers = {
        {"a page in another window", second_window},
        {"a remote page in the same window", same_window_remote},
        {"a remote page without an address in the same window",
         {"main", "main", PageOrigin::remote, ""}},
    };
    for (const auto& [what, caller] : strangers) {
        SCOPED_TRACE(what);
        // The reply is ok even when nothing is removed, so it proves nothing about the listener.
        // The emit after the loop does, by still arriving once.
        EXPECT_EQ(call("event:unlisten", {{"event", "score"}, {"id", 1}}, caller), ok(nullptr));
    }
    // The right id under another event name is not this listener either.
    EXPECT_EQ(call("event:unlisten", {{"event", "chat"}, {"id", 1}}), ok(nullptr));
    call("event:emit", {{"event", "score"}});
    EXPECT_EQ(deliveries.pushed.size(), 1u);

    // Page, event name and id all match this time, and the next emit finds no listener.
    EXPECT_EQ(call("event:unlisten", {{"event", "score"}, {"id", 1}}), ok(nullptr));
    deliveries.pushed.clear();
    call("event:emit", {{"event", "score"}});
    EXPECT_TRUE(deliveries.pushed.empty());
}

TEST_F(ServicesTest, AListenerNeedsADocumentOfTheCallingPage) {
    ASSERT_EQ(listen("score", frame_a, 7), ok(1));
    // One reply covers three different cases below: a token held by another page, a well-sized one
    // in capital letters and one that is too short.
    const auto not_ours =
        error("invalid args `frame` for command `event:listen`: not a document of this page");
    EXPECT_EQ(listen("score", frame_a, 7, second_window), not_ours);
    EXPECT_EQ(listen("score", "0123456789ABCDEF0123456789ABCDEF", 7), not_ours);
    EXPECT_EQ(listen("score", "0123", 7), not_ours);
    // The frame is a fresh token, so the only thing wrong with this call is the missing handler.
    EXPECT_EQ(call("event:listen", {{"event", "score"}, {"frame", frame_b}}),
              error("invalid args `handler` for command `event:listen`: missing required key "
                    "handler"));
    // Answers 2 although four calls were refused since the first listener, so a refused call uses
    // up no id. It also shows one page listening through two tokens.
    EXPECT_EQ(listen("score", frame_b, 8), ok(2));
}

TEST_F(ServicesTest, EventNamesHoldOnlyLettersDigitsAndFourMarks) {
    // The empty name is refused with the same reason as a bad character. The last name starts with
    // a two-byte UTF-8 letter, so letters outside ASCII do not count as letters here.
    for (const std::string& name :
         std::vector<std::string>{"", "a b", "a.b", "score!", "\xc3\xa9vent"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call("event:emit", {{"event", name}}),
                  error("invalid args `event` for command `event:emit`: event names hold only "
                        "letters, digits, -, /, : and _"));
    }
    // The limit is inclusive and counted in bytes: 257 is refused here, and 256 passes in the loop
    // below.
    EXPECT_EQ(call("event:emit", {{"event", std::string(257, 'a')}}),
              error("invalid args `event` for command `event:emit`: longer than 256 bytes"));
    for (const std::string& name : std::vector<std::string>{"a-b/c:d_E9", std::string(256, 'z')}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call("event:emit", {{"event", name}}), ok(nullptr));
    }
}

TEST_F(ServicesTest, FullListenersMakeRoomOnlyByDroppingThoseOfGoneDocuments) {
    // The loop fills 4095 places from frame_a, and the chat listener of frame_b takes the last
    // one. The next attempt is refused because every listener still belongs to a living document.
    constexpr int cap = 4096;
    for (int i = 1; i < cap; ++i) {
        ASSERT_EQ(listen("score", frame_a, i), ok(i));
    }
    ASSERT_EQ(listen("chat", frame_b, 1), ok(cap));
    EXPECT_EQ(listen("chat", frame_a, 2), error("too many event listeners"));

    // Marking the document gone frees nothing by itself. The next listen finds the table full,
    // drops the listener of frame_b and takes its place with id 4097, so neither the refused
    // attempt used a number nor is an old one given again.
    deliveries.gone.insert(frame_b);
    EXPECT_EQ(listen("chat", frame_a, 3), ok(cap + 1));
    deliveries.pushed.clear();
    call("event:emit", {{"event", "chat"}});
    // Only the new listener receives the event; the dropped one, which had the same event name, no
    // longer does.
    EXPECT_EQ(deliveries.pushed, (std::vector{item(frame_a, 3, "chat", cap + 1, nullptr)}));
    // Exactly one place had been freed and it is taken again, so the table is back at its limit.
    EXPECT_EQ(listen("chat", frame_a, 4), error("too many event listeners"));
}

TEST_F(ServicesTest, ShellOpensOnlyWebMailAndPhoneAddresses) {
    struct Case {
        std::string_view path;
        bool opens;
    };
    const Case cases[] = {
        {"https://example.org/news?a=1", true}, {"http://example.org/", true},
        {"mailto:player@example.org", true},    {"tel:+4930123456", true},
        {"file:///etc/passwd", false},          {"/usr/bin/xterm", false},
        {"javascript:alert(1)", false},         {"smb://server/share", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The host keeps adding to this list, so it is emptied each round to let the checks below
        // speak for one address only.
        host.opened.clear();
        const json reply = call("shell:open", {{"path", c.path}});
        if (c.opens) {
            EXPECT_EQ(reply, ok(nullptr));
            EXPECT_EQ(host.opened, std::vector<std::string>{std::string(c.path)});
        } else {
            // The choice falls on the scheme. A bare path such as /usr/bin/xterm has none and is
            // refused like file: and smb: addresses.
            EXPECT_EQ(reply,
                      error("invalid args `path` for command `shell:open`: only http, https, "
                            "mailto and tel addresses can be opened"));
            EXPECT_TRUE(host.opened.empty());
        }
    }
    // Makes the host itself fail for an address that passes the scheme check. Its message must
    // reach the page unchanged, without the "invalid args" wording.
    host.refusal = "no default handler";
    EXPECT_EQ(call("shell:open", {{"path", "https://example.org/"}}), error("no default handler"));
}

TEST_F(ServicesTest, PlacementMovesTheCallersWindowToTheNamedPosition) {
    const std::pair<std::string_view, Position> names[] = {
        {"center", Position::center},
        {"top_left", Position::top_left},
        {"top_right", Position::top_right},
        {"bottom_left", Position::bottom_left},
        {"bottom_right", Position::bottom_right},
        {"top_center", Position::top_center},
        {"bottom_center", Position::bottom_center},
        {"left_center", Position::left_center},
        {"right_center", Position::right_center},
    };
    for (const auto& [name, position] : names) {
        SCOPED_TRACE(name);
        // Called from the second window without naming it, so the window that moves has to come
        // from the caller. The main window staying unplaced through all nine rounds confirms it.
        EXPECT_EQ(call("placement:move_to", {{"position", name}}, second_window), ok(nullptr));
        EXPECT_EQ(other_window.position(), position);
        EXPECT_FALSE(main_window.position().has_value());
    }
}

TEST_F(ServicesTest, PlacementRefusesAnUnknownPositionAndPassesOnTheHostsError) {
    EXPECT_EQ(call("placement:move_to", {{"position", "middle"}}),
              error("invalid args `position` for command `placement:move_to`: no position called "
                    "\"middle\""));
    // Names are compared exactly, so "Center" is as unknown as "middle" and no nearest match is
    // tried.
    EXPECT_EQ(call("placement:move_to", {{"position", "Center"}}),
              error("invalid args `position` for command `placement:move_to`: no position called "
                    "\"Center\""));
    EXPECT_FALSE(main_window.position().has_value());

    // A caller whose label matches no window of the app, as when the window closes while its call
    // is on the way. The position is valid, so the error is about the window.
    const Caller gone{"closed", "closed", PageOrigin::local, ""};
    EXPECT_EQ(call("placement:move_to", {{"position", "center"}}, gone),
              error("the calling window has gone"));
    host.refusal = "no monitor holds the window";
    EXPECT_EQ(call("placement:move_to", {{"position", "center"}}),
              error("no monitor holds the window"));
}

TEST_F(ServicesTest, AppInformationComesFromTheConfigurationAndTheEngine) {
    EXPECT_EQ(call("app:name"), ok("Velmoria"));
    EXPECT_EQ(call("app:version"), ok("1.2.5"));
    EXPECT_EQ(call("app:platform_version"), ok("2.44.3"));
}

// Builds the authority from the program's own permission table and the full command catalogue, not
// from a table made up for the test. A change to the grants can therefore change the results
// expected below.
platform::CommandAuthority app_authority() {
    return platform::CommandAuthority(
        {config::permission_table(platform::site_pattern("https://www.korvessa.example").value()),
         core::command_catalogue()});
}

TEST_F(ServicesTest, FeaturesAndPollingFollowTheAuthorityAndTheRegisteredPlugins) {
    const auto authority = app_authority();
    const json all = {{"dialog", true}, {"shell", true}, {"notification", true}};
    const json none = {{"dialog", false}, {"shell", false}, {"notification", false}};
    struct Case {
        std::string_view what;
        Caller caller;
        json features;
        bool may_poll;
    };
    // Neither the window nor the origin decides alone. The game page shares its window with two
    // pages that get everything, and the page in the second window gets nothing although it is
    // built in.
    const Case cases[] = {
        {"built-in page", built_in_page, all, true},
        {"maker's site", maker_page, all, true},
        {"game page", game_page, none, false},
        {"built-in page in a window without grants", second_window, none, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(services.features(authority, c.caller), c.features);
        EXPECT_EQ(services.may_poll(authority, c.caller), c.may_poll);
    }

    // A feature needs both a grant and a registered plug-in. The page keeps all its grants here,
    // yet only shell stays true; window positioning has no entry in the answer at all.
    host.plugins = {PluginKind::shell, PluginKind::window_positioning};
    EXPECT_EQ(services.features(authority, built_in_page),
              (json{{"dialog", false}, {"shell", true}, {"notification", false}}));
    // Listening for events needs no plug-in.
    host.plugins.clear();
    EXPECT_TRUE(services.may_poll(authority, built_in_page));
}

}  // namespace

namespace {

using service_calls::error;
using service_calls::ok;

// Adds nothing to the fixture. googletest ties a suite to one fixture class, so the subclass is
// what gives these tests a suite name of their own.
class TableTest : public ServicesTest {};

TEST_F(TableTest, WindowCommandsAnswerWithTheTargetWindowsFacts) {
    // The work area is 40 lower than the monitor, 1400 against 1440, so a reply that mixed up the
    // two sizes would be noticed.
    const json primary = {
        {"name", "Primary"},
        {"position", {{"x", 0}, {"y", 0}}},
        {"size", {{"width", 2560}, {"height", 1440}}},
        {"work_area",
         {{"position", {{"x", 0}, {"y", 0}}}, {"size", {{"width", 2560}, {"height", 1400}}}}},
        {"scale_factor", 2.0}};
    // Starts at x 2560, where the primary monitor ends, and has no name, which must come out as
    // null and not as an empty string.
    const json second = {
        {"name", nullptr},
        {"position", {{"x", 2560}, {"y", 0}}},
        {"size", {{"width", 1920}, {"height", 1080}}},
        {"work_area",
         {{"position", {{"x", 2560}, {"y", 0}}}, {"size", {{"width", 1920}, {"height", 1080}}}}},
        {"scale_factor", 1.0}};
    // Gives the windows different states, so that is_focused and is_visible have something to
    // report and a reply about the wrong window would show.
    ASSERT_TRUE(main_window.focus());
    ASSERT_TRUE(other_window.hide());
    const auto invalid = [](std::string_view command, std::string_view key,
                            std::string_view reason) {
        return service_calls::invalid("window:" + std::string(command), key, reason);
    };
    struct Case {
        std::string_view command;
        json args;
        json reply;
    };
    // The point (3000, 10.5) lies in the second monitor, which spans x from 2560 to 4480; (-1, 0)
    // lies in none, which answers null and is no error. The outer frame exceeds the inner one by 4
    // on each side, 30 above and 4 below: 1200 + 8 = 1208 and 860 + 34 = 894. An unknown label is
    // refused even for monitors, whose answer does not depend on the window.
    const Case cases[] = {
        {"theme", json::object(), ok("dark")},
        {"scale_factor", json::object(), ok(2.0)},
        {"inner_position", json::object(), ok({{"x", 100}, {"y", 80}})},
        {"inner_size", json::object(), ok({{"width", 1200}, {"height", 860}})},
        {"outer_position", json::object(), ok({{"x", 96}, {"y", 50}})},
        {"outer_size", json::object(), ok({{"width", 1208}, {"height", 894}})},
        {"inner_size", {{"label", "second"}}, error("the window has no surface yet")},
        {"cursor_position", json::object(), ok({{"x", 640}, {"y", 360}})},
        {"monitors", json::object(), ok({primary, second})},
        {"current_monitor", json::object(), ok(primary)},
        {"primary_monitor", json::object(), ok(primary)},
        {"monitor_at_point", {{"x", 3000}, {"y", 10.5}}, ok(second)},
        {"monitor_at_point", {{"x", -1}, {"y", 0}}, ok(nullptr)},
        {"monitor_at_point",
         {{"x", 1}},
         invalid("monitor_at_point", "y", "missing required key y")},
        {"is_focused", json::object(), ok(true)},
        {"is_visible", json::object(), ok(true)},
        {"is_visible", {{"label", "second"}}, ok(false)},
        {"is_maximized", json::object(), ok(false)},
        {"is_minimized", json::object(), ok(false)},
        {"is_closable", json::object(), ok(true)},
        {"is_fullscreen", json::object(), ok(false)},
        {"is_maximizable", json::object(), ok(true)},
        {"is_resizable", json::object(), ok(true)},
        {"title", {{"label", "nowhere"}}, error("no window labelled \"nowhere\"")},
        {"monitors", {{"label", "nowhere"}}, error("no window labelled \"nowhere\"")},
        {"title", {{"label", 3}}, invalid("title", "label", "expected a string, got number")},
        {"set_title", json::object(), invalid("set_title", "title", "missing required key title")},
    };
    for (const auto& c : cases) {
        // Several commands appear more than once with different arguments, so the arguments are
        // needed to tell which row failed.
        SCOPED_TRACE(std::string(c.command) + " " + c.args.dump());
        EXPECT_EQ(call("window:" + std::string(c.command), c.args), c.reply);
    }
}

TEST_F(TableTest, SetTitleAndToggleMaximizeChangeOnlyTheTargetWindow) {
    // A page in the main window names another window through `label`, and the title of its own
    // must not change. The title also shows that text outside ASCII arrives intact.
    EXPECT_EQ(call("window:set_title", {{"title", "双线8服"}, {"label", "second"}}), ok(nullptr));
    EXPECT_EQ(other_window.current_title(), "双线8服");
    EXPECT_EQ(main_window.current_title(), "Velmoria");

    // Without a label the command acts on the caller's window. The second call restores it, so the
    // command flips the state and does not just set it.
    EXPECT_EQ(call("window:toggle_maximize"), ok(nullptr));
    EXPECT_TRUE(main_window.maximized());
    EXPECT_EQ(call("window:is_maximized"), ok(true));
    EXPECT_EQ(call("window:toggle_maximize"), ok(nullptr));
    EXPECT_FALSE(main_window.maximized());
    EXPECT_FALSE(other_window.maximized());
}

// Control characters and bidirectional overrides would let a page's title pass for another.
TEST_F(TableTest, TitlesLoseControlCharactersAndBidirectionalOverrides) {
    struct Case {
        std::string_view what;
        std::string given;
        std::string shown;
    };
    const Case cases[] = {
        {"plain", "双线8服 – Velmoria", "双线8服 – Velmoria"},
        {"line breaks, tabs, escapes, DEL", "a\nb\tc\x1b[31md\x7f", "abc[31md"},
        {"C1 controls", "a\u0085b\u009bc\u00a0d", "abc\u00a0d"},
        {"embeddings and overrides", "exe.\u202Egnp\u202C \u202A\u202B\u202D", "exe.gnp "},
        {"isolates", "\u2066a\u2067b\u2068c\u2069", "abc"},
        {"marks and joiners stay", "a\u200Eb\u200Dc", "a\u200Eb\u200Dc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(call("window:set_title", {{"title", c.given}}), ok(nullptr));
        EXPECT_EQ(main_window.current_title(), c.shown);
        // Tray titles and tooltips are shown outside the page as well, so they have to pass
        // through the same cleaning as window titles.
        const json made =
            call("tray:create",
                 {{"frame", service_calls::frame_a}, {"title", c.given}, {"tooltip", c.given}});
        ASSERT_TRUE(made.contains("ok")) << made;
        // Reads the last entry as the icon just made. The icon is released at the end of the round
        // through the id in its reply.
        const auto& look = host.tray.icons.rbegin()->second.look;
        EXPECT_EQ(look.title, c.shown);
        EXPECT_EQ(look.tooltip, c.shown);
        call("resource:release", {{"rid", made["ok"]["rid"]}});
    }
}

TEST_F(TableTest, ResolveDirectoryPutsTheApplicationsFoldersBelowTheSystemsOwn) {
    using platform::core::SystemDirectory;
    // Only these folders exist on the fake system. A name without an entry, such as "runtime", is
    // answered like an unknown name.
    host.folders = {{SystemDirectory::config, "/home/p/.config"},
                    {SystemDirectory::data, "/home/p/.local/share"},
                    {SystemDirectory::local_data, "/home/p/.local/share"},
                    {SystemDirectory::cache, "/home/p/.cache"},
                    {SystemDirectory::picture, "/home/p/Bilder"}};
    host.current_directories = {{"", "/srv/game"}};
    // The part added for the app_ names only, which is why "config" and "app_config" give
    // different folders although both start from /home/p/.config.
    const std::string own = "/" + app.context().config.identifier;
    const auto invalid = [](std::string_view key, std::string_view reason) {
        return service_calls::invalid("path:resolve_directory", key, reason);
    };
    struct Case {
        json args;
        json reply;
    };
    // The rule on ".." goes by whole path components: "saves/.." is refused although it stays
    // inside the folder, while "a..b/..c" passes because its dots belong to names. An absolute
    // path is refused too, since joining it could replace the folder. app_log lies in "logs" below
    // the application's local data folder.
    const Case cases[] = {
        {{{"directory", "picture"}, {"path", "shot.png"}}, ok("/home/p/Bilder/shot.png")},
        {{{"directory", "config"}}, ok("/home/p/.config")},
        {{{"directory", "app_config"}}, ok("/home/p/.config" + own)},
        {{{"directory", "app_data"}, {"path", "saves/1"}},
         ok("/home/p/.local/share" + own + "/saves/1")},
        {{{"directory", "app_cache"}}, ok("/home/p/.cache" + own)},
        {{{"directory", "app_log"}}, ok("/home/p/.local/share" + own + "/logs")},
        {{{"directory", "runtime"}},
         invalid("directory", "no directory called \"runtime\" on this system")},
        {{{"directory", "Home"}},
         invalid("directory", "no directory called \"Home\" on this system")},
        {{{"directory", "config"}, {"path", "/etc"}},
         invalid("path", "expected a path relative to the directory")},
        {{{"directory", "app_data"}, {"path", "../../../../etc/passwd"}},
         invalid("path", "the path may not contain \"..\"")},
        {{{"directory", "app_data"}, {"path", "saves/../../x"}},
         invalid("path", "the path may not contain \"..\"")},
        {{{"directory", "app_data"}, {"path", "saves/.."}},
         invalid("path", "the path may not contain \"..\"")},
        {{{"directory", "app_data"}, {"path", "a..b/..c"}},
         ok("/home/p/.local/share" + own + "/a..b/..c")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.dump());
        EXPECT_EQ(call("path:resolve_directory", c.args), c.reply);
    }
    // Unlike resolve_directory, this command accepts ".." and folds it: /srv/game, then a, then
    // ../b, gives /srv/game/b.
    EXPECT_EQ(call("path:resolve", {{"paths", {"a", "../b"}}}), ok("/srv/game/b"));
    EXPECT_EQ(call("path:base_name", {{"path", "/x/y.txt"}, {"ext", ".txt"}}), ok("y"));
}

TEST_F(TableTest, DialogsAnswerWithThePlayersChoice) {
    // Used up in order, one per box. The message box takes the first false but still answers null,
    // ask takes the second and confirm gets true.
    host.box_answers = {false, false, true};
    // Four answers for five file dialogs. With `multiple` the whole list is returned, without it
    // only the first path. The empty list makes save answer null, the failure becomes an error,
    // and the last open finds no answer left, which counts as cancelling.
    host.file_answers = {std::vector<std::string>{"/home/p/a.png", "/home/p/b.png"},
                         std::vector<std::string>{"/home/p/a.png", "/home/p/b.png"},
                         std::vector<std::string>{}, platform::fail("the file dialog failed")};
    EXPECT_EQ(call("dialog:message", {{"message", "Saved"}}), ok(nullptr));
    EXPECT_EQ(call("dialog:ask", {{"message", "Leave?"}}, second_window), ok(false));
    EXPECT_EQ(call("dialog:confirm", {{"message", "Sure?"}}), ok(true));
    EXPECT_EQ(call("dialog:open", {{"multiple", true}}), ok({"/home/p/a.png", "/home/p/b.png"}));
    EXPECT_EQ(call("dialog:open"), ok("/home/p/a.png"));
    EXPECT_EQ(call("dialog:save"), ok(nullptr));
    EXPECT_EQ(call("dialog:open"), error("the file dialog failed"));
    EXPECT_EQ(call("dialog:open"), ok(nullptr)) << "the player cancels";

    // Message boxes and file dialogs are recorded apart, 3 and 5 for the eight calls. Each box is
    // stored with the label of the window that asked, and a box given no title carries "Velmoria".
    ASSERT_EQ(host.boxes.size(), 3u);
    EXPECT_EQ(host.boxes[0].first, "main");
    EXPECT_EQ(host.boxes[0].second.title, "Velmoria");
    EXPECT_EQ(host.boxes[1].first, "second");
    EXPECT_EQ(host.file_dialogs.size(), 5u);
}

}  // namespace

namespace {

// A host object that says when it goes.
class Marker final : public platform::core::HostObject {
  public:
    explicit Marker(std::vector<int>& gone, int id) : gone_(gone), id_(id) {}
    // Writing the id on destruction lets a test see which objects were destroyed and in what
    // order, which the table's replies do not tell.
    ~Marker() override { gone_.push_back(id_); }

  private:
    // Held by reference, so the vector has to outlive each Marker, including those still in the
    // table when the test ends.
    std::vector<int>& gone_;
    int id_;
};

// Holds a ServiceState without the Services around it, so tests can reach the resource table
// directly and still run the real release handler on the same state.
class ResourceTest : public testing::Test {
  protected:
    // Expects the table to accept the object and returns its handle, or 0 after recording a
    // failure. Tests that want a refusal call resources.add themselves.
    std::int64_t add(int id, const std::string& frame = frame_a,
                     const Caller& page = built_in_page) {
        auto rid = state.resources.add(frame, page, std::make_unique<Marker>(gone, id), deliveries);
        EXPECT_TRUE(rid.has_value()) << (rid ? "" : rid.error().message);
        return rid.value_or(0);
    }
    // Runs the handler straight from the command table, without dispatch. The lookup is not
    // checked, so resource:release must stay in the table.
    json release(std::int64_t rid, const Caller& page = built_in_page) {
        auto sent = make_call("resource:release", json{{"rid", rid}}, page);
        platform::core::find_command("resource:release")->handler(state, sent->call);
        return reply_of(std::move(sent));
    }

    // Declared first so that it is destroyed last. When state goes, the Markers left in its table
    // still write their ids here.
    std::vector<int> gone;
    TestDeliveries deliveries;
    platform::fake::FakeApp app{platform::fake::test_context({})};
    platform::fake::FakeServiceHost host{app, deliveries};
    core::ServiceState state{host, deliveries};
};

TEST_F(ResourceTest, AHandleIsReleasedOnceAndOnlyByThePageThatHoldsIt) {
    // Ties the token to the page. Tokens are claimed before resources are added under them
    // throughout these tests.
    ASSERT_TRUE(deliveries.claim(frame_a, built_in_page));
    const auto first = add(1);
    const auto second = add(2);
    EXPECT_NE(first, second);
    EXPECT_NE(state.resources.find<Marker>(first, built_in_page), nullptr);
    // A page asking for another page's handle gets the same null as for one that does not exist.
    EXPECT_EQ(state.resources.find<Marker>(first, maker_page), nullptr);

    // The wording is the same as for an unknown id, so a stranger does not learn that the handle
    // is in use. The object must survive the attempt, hence the check that nothing is gone yet.
    EXPECT_EQ(release(first, maker_page), error("no resource with id " + std::to_string(first)));
    EXPECT_TRUE(gone.empty());
    EXPECT_EQ(release(first), ok(nullptr));
    EXPECT_EQ(gone, std::vector{1});
    EXPECT_EQ(release(first), error("no resource with id " + std::to_string(first)));
    EXPECT_EQ(state.resources.find<Marker>(first, built_in_page), nullptr);
    EXPECT_EQ(release(99), error("no resource with id 99"));
    EXPECT_EQ(gone, std::vector{1});
    EXPECT_GT(add(3), second) << "a released handle is never given again";
}

TEST_F(ResourceTest, EveryResourceOfADocumentGoesWithIt) {
    ASSERT_TRUE(deliveries.claim(frame_a, built_in_page));
    ASSERT_TRUE(deliveries.claim(frame_b, built_in_page));
    const auto kept = add(1, frame_b);
    add(2);
    add(3);
    // Only marks the document as gone. Its resources stay until drop_gone asks deliveries which
    // documents still live, so the two steps have to come in this order.
    deliveries.gone.insert(frame_a);
    state.resources.drop_gone(deliveries);
    EXPECT_EQ(gone, (std::vector{2, 3}));
    // The surviving object belongs to the same page but to another token, so cleaning up goes by
    // document and not by page.
    EXPECT_NE(state.resources.find<Marker>(kept, built_in_page), nullptr);
}

// A page chooses its tokens, so the bound is its top-level document's, whichever token it names.
TEST_F(ResourceTest, ATopLevelDocumentHoldsABoundedNumberWhateverTokensItNames) {
    const std::string frame_c = "00000000000000000000000000000000";
    ASSERT_TRUE(deliveries.claim(frame_a, built_in_page));
    ASSERT_TRUE(deliveries.claim(frame_b, built_in_page));
    ASSERT_TRUE(deliveries.claim(frame_c, built_in_page));
    // Makes frame_b a token of another top-level document. frame_a and frame_c have no entry and
    // count as one document, which the refusals below depend on.
    deliveries.documents[frame_b] = 2;
    constexpr auto cap = platform::core::ResourceTable::per_document;
    std::int64_t last = 0;
    for (std::size_t i = 0; i < cap; ++i) {
        last = add(static_cast<int>(i));
    }
    // Both tokens are refused although frame_c holds nothing yet, because the 1000 objects added
    // under frame_a count for the document they share.
    for (const std::string& frame : {frame_a, frame_c}) {
        auto refused = state.resources.add(frame, built_in_page, std::make_unique<Marker>(gone, -1),
                                           deliveries);
        ASSERT_FALSE(refused.has_value()) << frame;
        EXPECT_EQ(refused.error().message,
                  "this page holds 1000 resources already; release some with resource:release "
                  "first");
    }
    // add takes ownership before it decides, so a refused object is destroyed with the call. One
    // -1 for each token shows that neither lingers.
    EXPECT_EQ(gone, (std::vector{-1, -1})) << "the refused object goes at once";
    add(-2, frame_b);  // another document has its own bound

    EXPECT_EQ(release(last), ok(nullptr));
    add(-3, frame_c);
    // 1000 objects, one more under frame_b, one released and one added in its place under frame_c:
    // 1001. The refused ones are not counted.
    EXPECT_EQ(state.resources.size(), cap + 1);
}

// An object of a given weight.
class Weight final : public platform::core::HostObject {
  public:
    explicit Weight(std::size_t bytes) : bytes_(bytes) {}
    // The figure the table adds up per document. Marker does not override it, so the count tests
    // above do not depend on this weight.
    std::size_t kept_bytes() const override { return bytes_; }

  private:
    std::size_t bytes_;
};

const std::string frame_c = "00000000000000000000000000000000";

TEST_F(ResourceTest, ADocumentsResourcesWeighABoundedAmountUntilItReleasesSome) {
    using platform::core::ResourceTable;
    ASSERT_TRUE(deliveries.claim(frame_a, built_in_page));
    ASSERT_TRUE(deliveries.claim(frame_b, built_in_page));
    deliveries.documents[frame_b] = 2;
    // Returns the result unchecked, unlike add, because refusals are expected here as often as
    // successes.
    const auto weigh = [&](std::size_t bytes, const std::string& frame = frame_a) {
        return state.resources.add(frame, built_in_page, std::make_unique<Weight>(bytes),
                                   deliveries);
    };
    const std::size_t most = ResourceTable::max_document_weight;
    // Leaves exactly 10 bytes below the limit. Adding 10 reaches it and is allowed, and one byte
    // more is refused, so the limit itself is still permitted.
    const auto heavy = weigh(most - 10);
    ASSERT_TRUE(heavy.has_value());
    ASSERT_TRUE(weigh(10).has_value()) << "up to the limit";
    const auto refused = weigh(1);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error().message,
              "this page's resources weigh 160 MiB at most; release some with resource:release "
              "first");
    EXPECT_TRUE(weigh(most, frame_b).has_value()) << "each document has its own";
    // Releasing the heavy object leaves 10 bytes in use, so another of the same weight fills the
    // document to the limit again. The two checks that follow need it to be full.
    EXPECT_EQ(release(*heavy), ok(nullptr));
    EXPECT_TRUE(weigh(most - 10).has_value()) << "a release makes room";
    EXPECT_TRUE(weigh(0).has_value()) << "weightless objects always fit";

    // Another token of a document weighs with the document's own.
    const std::string same_document = "11111111111111111111111111111111";
    ASSERT_TRUE(deliveries.claim(same_document, built_in_page));
    // This token holds nothing of its own, so the refusal can only come from the weight already
    // counted for the document it shares with frame_a.
    EXPECT_FALSE(weigh(20, same_document).has_value()) << "the document is full already";

    // An object being made holds its weight until it is added.
    ASSERT_TRUE(deliveries.claim(frame_c, built_in_page));
    deliveries.documents[frame_c] = 3;
    // Reserving counts like a stored object: 10 bytes remain, so 11 more are refused both as a
    // second reservation and as a finished object. A reservation can itself fail, which is why its
    // result is checked before use.
    const auto held_for = state.resources.reserve(frame_c, most - 10, deliveries);
    ASSERT_TRUE(held_for.has_value());
    EXPECT_FALSE(state.resources.reserve(frame_c, 11, deliveries).has_value());
    EXPECT_FALSE(weigh(11, frame_c).has_value());
    // Hands back what was reserved, using the value from reserve and the same number of bytes. The
    // full limit fitting afterwards shows that the two refused attempts left no weight behind
    // either.
    state.resources.settle(*held_for, most - 10);
    EXPECT_TRUE(weigh(most, frame_c).has_value()) << "settled, the weight is free again";
}

}  // namespace
