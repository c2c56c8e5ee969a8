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

#include "service_calls.hpp"
#include "velmoria/permissions.hpp"

namespace {

using namespace service_calls;
namespace core = platform::core;
using platform::PluginKind;
using platform::Position;

const Caller maker_page{"main", "main", PageOrigin::remote, "https://www.korvessa.example/news"};
const Caller game_page{"main", "main", PageOrigin::remote,
                       "https://game.velmoria.example/qelt/client/login.php"};

// The platform as the services see it: every plug-in registered unless taken away, and a record
// of everything asked of it. The platform's own services answer with what they were asked.
class TestHost final : public core::ServiceHost {
  public:
    const platform::Config& config() const override { return config_; }
    bool has_plugin(PluginKind kind) const override { return plugins.contains(kind); }
    std::string engine_version() const override { return "2.44.3"; }
    platform::Result<void> open_address(std::string_view address) override {
        opened.emplace_back(address);
        return outcome();
    }
    platform::Result<void> place_window(std::string_view label, Position position) override {
        placed.emplace_back(label, position);
        return outcome();
    }
    void windows(const core::Call& call, std::string_view command) override {
        own(call, "window", command);
    }
    void dialogs(const core::Call& call, std::string_view command) override {
        own(call, "dialog", command);
    }
    void hotkeys(const core::Call& call, std::string_view command) override {
        own(call, "hotkey", command);
    }
    void notifications(const core::Call& call, std::string_view command) override {
        own(call, "notification", command);
    }
    void paths(const core::Call& call, std::string_view command) override {
        own(call, "path", command);
    }

    std::set<PluginKind> plugins{PluginKind::notification, PluginKind::window_positioning,
                                 PluginKind::dialog, PluginKind::shell};
    // When set, opening and placing fail with this text.
    std::optional<std::string> refusal;
    std::vector<std::string> opened;
    std::vector<std::pair<std::string, Position>> placed;

  private:
    platform::Result<void> outcome() const {
        if (refusal) {
            return platform::fail(*refusal);
        }
        return {};
    }
    static void own(const core::Call& call, std::string_view service, std::string_view command) {
        call->resolve("host " + std::string(service) + " " + std::string(command));
    }

    platform::Config config_{.product_name = "Velmoria", .version = "1.4.2"};
};

json item(const std::string& frame, std::int64_t handler, std::string_view event,
          std::int64_t listener, json payload) {
    return {{"frame", frame},
            {"handler", handler},
            {"payload", {{"event", event}, {"id", listener}, {"payload", std::move(payload)}}}};
}

class ServicesTest : public testing::Test {
  protected:
    json call(std::string command, json args = json::object(),
              const Caller& caller = built_in_page) {
        auto sent = make_call(std::move(command), std::move(args), caller);
        services.dispatch(sent->call);
        return reply_of(std::move(sent));
    }

    json listen(std::string_view event, const std::string& frame, std::int64_t handler,
                const Caller& caller = built_in_page) {
        return call("event:listen", {{"event", event}, {"frame", frame}, {"handler", handler}},
                    caller);
    }

    TestHost host;
    TestDeliveries deliveries;
    core::Services services{host, deliveries};
};

TEST_F(ServicesTest, EachServiceGoesToItsHandlerAndUnbuiltOnesAreNotAvailable) {
    struct Case {
        std::string_view command;
        json args;
        json reply;
    };
    const Case cases[] = {
        {"window:title", json::object(), ok("host window title")},
        {"dialog:message", json::object(), ok("host dialog message")},
        {"hotkey:register", json::object(), ok("host hotkey register")},
        {"notification:show", json::object(), ok("host notification show")},
        {"path:join", json::object(), ok("host path join")},
        {"image:size", json::object(), error("Command image:size is not available yet")},
        {"menu:create", json::object(), error("Command menu:create is not available yet")},
        {"tray:new", json::object(), error("Command tray:new is not available yet")},
        {"made:up", json::object(), error("Command made:up is not available yet")},
        {"app:hide", json::object(), error("Command app:hide is not available yet")},
        {"app", json::object(), error("Command app is not available yet")},
        {"shell:execute", json::object(), error("Command shell:execute is not available yet")},
        {"placement:move", json::object(), error("Command placement:move is not available yet")},
        {"resource:take", json::object(), error("Command resource:take is not available yet")},
        {"event:bubble", {{"event", "score"}}, error("Command event:bubble is not available yet")},
        {"resource:release", {{"rid", 5}}, error("no resource with id 5")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(call(std::string(c.command), c.args), c.reply);
    }
    EXPECT_TRUE(host.opened.empty());
    EXPECT_TRUE(host.placed.empty());
}

TEST_F(ServicesTest, APluginServiceIsRefusedWhileItIsNotRegistered) {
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
        // The platform's own services are always there.
        {"window:title", json::object(), ok("host window title")},
        {"hotkey:register", json::object(), ok("host hotkey register")},
        {"path:join", json::object(), ok("host path join")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(call(std::string(c.command), c.args), c.reply);
    }
    EXPECT_TRUE(host.opened.empty());
    EXPECT_TRUE(host.placed.empty());
}

TEST(ServiceArgs, AWrongOrMissingArgumentRejectsTheCallWithItsReason) {
    using Read = std::optional<json> (*)(const core::Args&);
    constexpr Read text = [](const core::Args& a) -> std::optional<json> { return a.text("k"); };
    constexpr Read text_or = [](const core::Args& a) -> std::optional<json> {
        return a.text_or("k", "fallback");
    };
    constexpr Read flag_or = [](const core::Args& a) -> std::optional<json> {
        return a.flag_or("k", true);
    };
    constexpr Read integer = [](const core::Args& a) -> std::optional<json> {
        return a.integer("k");
    };
    constexpr Read number = [](const core::Args& a) -> std::optional<json> {
        return a.number("k");
    };
    constexpr Read texts = [](const core::Args& a) -> std::optional<json> { return a.texts("k"); };
    const auto invalid = [](std::string_view reason) {
        return error("invalid args `k` for command `test:read`: " + std::string(reason));
    };
    struct Case {
        std::string_view what;
        Read read;
        std::optional<json> args;  // none: the call carries raw bytes
        json reply;
    };
    const Case cases[] = {
        {"text", text, json{{"k", "a"}}, ok("a")},
        {"text missing", text, json::object(), invalid("missing required key k")},
        {"text null", text, json{{"k", nullptr}}, invalid("expected a string, got null")},
        {"text of a number", text, json{{"k", 5}}, invalid("expected a string, got number")},
        {"text of an object", text, json{{"k", json::object()}},
         invalid("expected a string, got object")},
        {"text from raw bytes", text, std::nullopt,
         invalid("expected an argument object, not raw bytes")},
        {"text_or absent", text_or, json::object(), ok("fallback")},
        {"text_or null", text_or, json{{"k", nullptr}}, ok("fallback")},
        {"text_or of a boolean", text_or, json{{"k", true}},
         invalid("expected a string, got boolean")},
        {"flag_or absent", flag_or, json::object(), ok(true)},
        {"flag_or", flag_or, json{{"k", false}}, ok(false)},
        {"flag_or of a string", flag_or, json{{"k", "yes"}},
         invalid("expected a boolean, got string")},
        {"flag_or from raw bytes", flag_or, std::nullopt, invalid("expected an argument object")},
        {"integer", integer, json{{"k", -7}}, ok(-7)},
        {"integer missing", integer, json::object(), invalid("missing required key k")},
        {"integer of a fraction", integer, json{{"k", 1.5}},
         invalid("expected an integer, got number")},
        {"integer of a string", integer, json{{"k", "3"}},
         invalid("expected an integer, got string")},
        {"integer beyond int64", integer, json{{"k", std::uint64_t{1} << 63}},
         invalid("out of range")},
        {"number", number, json{{"k", 3}}, ok(3.0)},
        {"number of a string", number, json{{"k", "1"}}, invalid("expected a number, got string")},
        {"texts", texts, json{{"k", {"a", "b"}}}, ok({"a", "b"})},
        {"texts missing", texts, json::object(), invalid("missing required key k")},
        {"texts of a string", texts, json{{"k", "a"}},
         invalid("expected an array of strings, got string")},
        {"texts holding a number", texts, json{{"k", {"a", 1}}},
         invalid("expected an array of strings")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto sent = make_call("test:read", c.args, built_in_page);
        if (auto value = c.read(core::Args(sent->call))) {
            sent->call->resolve(*value);
        }
        EXPECT_EQ(reply_of(std::move(sent)), c.reply);
    }
}

TEST_F(ServicesTest, EmitReachesEveryListenerOfTheEventAndEmitToOnlyTheTargetsOnes) {
    ASSERT_EQ(listen("score", frame_a, 7), ok(1));
    ASSERT_EQ(listen("score", frame_b, 8, second_window), ok(2));
    ASSERT_EQ(listen("chat", frame_a, 9), ok(3));

    EXPECT_EQ(call("event:emit", {{"event", "score"}, {"payload", {{"n", 1}}}}), ok(nullptr));
    EXPECT_EQ(deliveries.pushed, (std::vector{item(frame_a, 7, "score", 1, {{"n", 1}}),
                                              item(frame_b, 8, "score", 2, {{"n", 1}})}));

    deliveries.pushed.clear();
    EXPECT_EQ(call("event:emit_to", {{"event", "score"}, {"target", "second"}}), ok(nullptr));
    EXPECT_EQ(deliveries.pushed, (std::vector{item(frame_b, 8, "score", 2, nullptr)}));

    deliveries.pushed.clear();
    EXPECT_EQ(call("event:emit_to", {{"event", "score"}, {"target", "nobody"}}), ok(nullptr));
    EXPECT_EQ(call("event:emit", {{"event", "quiet"}}), ok(nullptr));
    EXPECT_TRUE(deliveries.pushed.empty());
}

TEST_F(ServicesTest, OnlyThePageThatListensCanStopItsListener) {
    ASSERT_EQ(listen("score", frame_a, 7), ok(1));
    const Caller same_window_remote{"main", "main", PageOrigin::remote, "https://evil.test/"};
    const std::vector<std::pair<std::string_view, Caller>> strangers = {
        {"a page in another window", second_window},
        {"a remote page in the same window", same_window_remote},
        {"a remote page without an address in the same window",
         {"main", "main", PageOrigin::remote, ""}},
    };
    for (const auto& [what, caller] : strangers) {
        SCOPED_TRACE(what);
        EXPECT_EQ(call("event:unlisten", {{"event", "score"}, {"id", 1}}, caller), ok(nullptr));
    }
    // The right id under another event name is not this listener either.
    EXPECT_EQ(call("event:unlisten", {{"event", "chat"}, {"id", 1}}), ok(nullptr));
    call("event:emit", {{"event", "score"}});
    EXPECT_EQ(deliveries.pushed.size(), 1u);

    EXPECT_EQ(call("event:unlisten", {{"event", "score"}, {"id", 1}}), ok(nullptr));
    deliveries.pushed.clear();
    call("event:emit", {{"event", "score"}});
    EXPECT_TRUE(deliveries.pushed.empty());
}

TEST_F(ServicesTest, AListenerNeedsADocumentOfTheCallingPage) {
    ASSERT_EQ(listen("score", frame_a, 7), ok(1));
    const auto not_ours =
        error("invalid args `frame` for command `event:listen`: not a document of this page");
    EXPECT_EQ(listen("score", frame_a, 7, second_window), not_ours);
    EXPECT_EQ(listen("score", "0123456789ABCDEF0123456789ABCDEF", 7), not_ours);
    EXPECT_EQ(listen("score", "0123", 7), not_ours);
    EXPECT_EQ(call("event:listen", {{"event", "score"}, {"frame", frame_b}}),
              error("invalid args `handler` for command `event:listen`: missing required key "
                    "handler"));
    EXPECT_EQ(listen("score", frame_b, 8), ok(2));
}

TEST_F(ServicesTest, EventNamesHoldOnlyLettersDigitsAndFourMarks) {
    for (const std::string& name : std::vector<std::string>{
             "", "a b", "a.b", "score!", "\xc3\xa9vent", std::string(257, 'a')}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call("event:emit", {{"event", name}}),
                  error("invalid args `event` for command `event:emit`: event names hold only "
                        "letters, digits, -, /, : and _"));
    }
    for (const std::string& name : std::vector<std::string>{"a-b/c:d_E9", std::string(256, 'z')}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(call("event:emit", {{"event", name}}), ok(nullptr));
    }
}

TEST_F(ServicesTest, FullListenersMakeRoomOnlyByDroppingThoseOfGoneDocuments) {
    constexpr int cap = 4096;
    for (int i = 1; i < cap; ++i) {
        ASSERT_EQ(listen("score", frame_a, i), ok(i));
    }
    ASSERT_EQ(listen("chat", frame_b, 1), ok(cap));
    EXPECT_EQ(listen("chat", frame_a, 2), error("too many event listeners"));

    deliveries.gone.insert(frame_b);
    EXPECT_EQ(listen("chat", frame_a, 3), ok(cap + 1));
    deliveries.pushed.clear();
    call("event:emit", {{"event", "chat"}});
    EXPECT_EQ(deliveries.pushed, (std::vector{item(frame_a, 3, "chat", cap + 1, nullptr)}));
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
        host.opened.clear();
        const json reply = call("shell:open", {{"path", c.path}});
        if (c.opens) {
            EXPECT_EQ(reply, ok(nullptr));
            EXPECT_EQ(host.opened, std::vector<std::string>{std::string(c.path)});
        } else {
            EXPECT_EQ(reply,
                      error("invalid args `path` for command `shell:open`: only http, https, "
                            "mailto and tel addresses can be opened"));
            EXPECT_TRUE(host.opened.empty());
        }
    }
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
        host.placed.clear();
        EXPECT_EQ(call("placement:move_to", {{"position", name}}, second_window), ok(nullptr));
        EXPECT_EQ(host.placed,
                  (std::vector<std::pair<std::string, Position>>{{"second", position}}));
    }
}

TEST_F(ServicesTest, PlacementRefusesAnUnknownPositionAndPassesOnTheHostsError) {
    EXPECT_EQ(call("placement:move_to", {{"position", "middle"}}),
              error("invalid args `position` for command `placement:move_to`: no position called "
                    "\"middle\""));
    EXPECT_EQ(call("placement:move_to", {{"position", "Center"}}),
              error("invalid args `position` for command `placement:move_to`: no position called "
                    "\"Center\""));
    EXPECT_TRUE(host.placed.empty());

    host.refusal = "the calling window has gone";
    EXPECT_EQ(call("placement:move_to", {{"position", "center"}}),
              error("the calling window has gone"));
}

TEST_F(ServicesTest, AppInformationComesFromTheConfigurationAndTheEngine) {
    EXPECT_EQ(call("app:name"), ok("Velmoria"));
    EXPECT_EQ(call("app:version"), ok("1.4.2"));
    EXPECT_EQ(call("app:platform_version"), ok("2.44.3"));
}

platform::CommandAuthority app_authority() {
    return platform::CommandAuthority(
        {config::permission_table(platform::site_pattern("https://www.korvessa.example").value()),
         config::command_catalogue()});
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

    host.plugins = {PluginKind::shell, PluginKind::window_positioning};
    EXPECT_EQ(services.features(authority, built_in_page),
              (json{{"dialog", false}, {"shell", true}, {"notification", false}}));
    // Listening for events needs no plug-in.
    host.plugins.clear();
    EXPECT_TRUE(services.may_poll(authority, built_in_page));
}

}  // namespace
