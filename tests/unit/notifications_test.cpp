#include "platform/core/notifications.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/fake/fake_services.hpp"
#include "service_calls.hpp"

namespace {

namespace core = platform::core;
using namespace service_calls;

const std::string& frame = frame_a;

// Shows every notification at once with the next id, except those whose title it refuses.
class TestDisplay final : public core::NotificationDisplay {
  public:
    // `done` runs before `show` returns, so a reply is complete as soon as the command is. A
    // refusal uses up no id: with "B" refused, showing "A", "B", "C" numbers "A" as 1 and "C" as
    // 2.
    void show(const std::string& title, const std::string&, Shown done) override {
        if (refused.contains(title)) {
            done(std::nullopt, "refused " + title);
            return;
        }
        done(++last_id, {});
    }
    // Only records the request. It does not report back through `service.closed`, so a test that
    // wants the desktop's own close event has to call that itself.
    void close(std::uint32_t id) override { closed.push_back(id); }

    std::set<std::string> refused;
    std::uint32_t last_id = 0;
    std::vector<std::uint32_t> closed;
};

class NotificationServiceTest : public testing::Test {
  protected:
    // The page's reply to one call.
    json call(const std::string& command, json args = json::object()) {
        return dispatched(services, "notification:" + command, std::move(args));
    }

    TestDisplay display;
    TestDeliveries deliveries;
    // Members are built in declaration order and destroyed in reverse, so `display` and
    // `deliveries` must stay above the service that is constructed from them, and `host` above
    // `services`.
    core::NotificationService service{display, deliveries};
    platform::fake::FakeApp app{platform::fake::test_context({})};
    platform::fake::FakeServiceHost host{app, deliveries};
    core::Services services{host, deliveries};

    // Commands reach the service through this pointer, so it has to be set before the first
    // `call`. The service is a member of the fixture and outlives each test body.
    void SetUp() override { host.notification_service = &service; }
};

TEST_F(NotificationServiceTest, ShownNotificationsAreActiveUntilClosedOrRemoved) {
    EXPECT_EQ(call("show", {{"title", "Raid"}, {"body", "soon"}}), ok(1));
    EXPECT_EQ(call("post", {{"title", "Guild"}}), ok(2));
    // One reply covers the whole batch and lists the ids in the order of the request, here 3 and 4
    // after the two single shows.
    EXPECT_EQ(call("post_batch", {{"notifications", {{{"title", "A"}}, {{"title", "B"}}}}}),
              ok({3, 4}));
    // The desktop closed this one itself, so it leaves the active list without a request to the
    // display; 1 is therefore absent from `display.closed` below.
    service.closed(1);
    // Of these only 4 is active. The unknown 99, the text "x" and the negative number are passed
    // over without failing the command.
    EXPECT_EQ(call("remove_active", {{"ids", {4, 99, "x", -1}}}), ok(nullptr));
    EXPECT_EQ(display.closed, std::vector<std::uint32_t>{4}) << "only active ones are closed";
    EXPECT_EQ(call("active"), ok({{{"id", 2}, {"title", "Guild"}, {"body", ""}},
                                  {{"id", 3}, {"title", "A"}, {"body", ""}}}));
    EXPECT_EQ(call("pending"), ok(json::array()));
}

TEST_F(NotificationServiceTest, ABatchIsAnsweredOnceWithItsFirstFailure) {
    // Two refusals in one batch show which one is reported: "B" comes before "C", so its text is
    // the reply, while "A" was already shown as id 1 and is not taken back.
    display.refused = {"B", "C"};
    EXPECT_EQ(call("post_batch",
                   {{"notifications", {{{"title", "A"}}, {{"title", "B"}}, {{"title", "C"}}}}}),
              error("refused B"));
    EXPECT_EQ(call("active"), ok({{{"id", 1}, {"title", "A"}, {"body", ""}}}))
        << "what was shown stays active";
    EXPECT_EQ(call("show", {{"title", "C"}}), error("refused C"));
    // An empty batch shows nothing, so no display callback could complete it; the reply has to
    // come without one.
    EXPECT_EQ(call("post_batch", {{"notifications", json::array()}}), ok(json::array()));
}

TEST_F(NotificationServiceTest, ListenersHearOfActionsAndClosesOfActiveNotificationsOnly) {
    EXPECT_EQ(call("add_listener", {{"handler", 7}, {"frame", frame}}), ok(1));
    EXPECT_EQ(call("add_listener", {{"handler", 8}, {"frame", "not a token"}}),
              error("invalid args `frame` for command `notification:add_listener`: not a "
                    "document of this page"));
    call("show", {{"title", "Raid"}});
    service.action_invoked(1, "default");
    // Id 5 was never shown, and the second `closed(1)` below finds 1 already gone. Four events
    // therefore give two pushes, one action and one close.
    service.action_invoked(5, "default");
    service.closed(1);
    service.closed(1);
    EXPECT_EQ(deliveries.pushed,
              (std::vector<json>{
                  {{"frame", frame},
                   {"handler", 7},
                   {"payload", {{"type", "action"}, {"id", 1}, {"action", "default"}}}},
                  {{"frame", frame}, {"handler", 7}, {"payload", {{"type", "closed"}, {"id", 1}}}},
              }));
}

TEST_F(NotificationServiceTest, BadArgumentsAreRefusedWithTheCommandsOwnText) {
    // Takes the key first, unlike the shared helper, and adds the command prefix so that the table
    // can name commands the way `call` does.
    const auto invalid = [](std::string key, std::string command, std::string reason) {
        return service_calls::invalid("notification:" + command, key, reason);
    };
    struct Case {
        std::string command;
        json args;
        json reply;
    };
    // The batch of 65 is one over the limit of 64. "schedule" is the odd one out: it fails as an
    // unknown command, not for its arguments.
    const Case cases[] = {
        {"show", {{"body", "x"}}, invalid("title", "show", "missing required key title")},
        {"show", {{"title", 5}}, invalid("title", "show", "expected a string, got number")},
        {"post_batch",
         {{"notifications", {{{"body", "x"}}}}},
         invalid("notifications", "post_batch", "each notification needs a string title")},
        {"post_batch",
         {{"notifications", json::array_t(65, {{"title", "x"}})}},
         invalid("notifications", "post_batch", "expected a list of at most 64 {title, body}")},
        {"cancel", {{"ids", "all"}}, invalid("ids", "cancel", "expected a list of ids")},
        {"remove_active", json::object(),
         invalid("ids", "remove_active", "expected a list of ids")},
        {"register_action_types",
         {{"types", 1}},
         invalid("types", "register_action_types", "expected a list of action types")},
        {"create_channel",
         {{"id", "raids"}},
         invalid("name", "create_channel", "missing required key name")},
        {"schedule", json::object(), error("Command notification:schedule not found")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(call(c.command, c.args), c.reply) << c.command << " " << c.args;
    }
    // All cases ran on the same fixture, so these two checks cover the whole table: a bad batch is
    // refused before its first entry is shown, and bad id lists close nothing.
    EXPECT_TRUE(display.closed.empty());
    EXPECT_EQ(display.last_id, 0u) << "nothing was shown";
}

TEST_F(NotificationServiceTest, ChannelsAndPermissions) {
    EXPECT_EQ(call("create_channel", {{"id", "raids"}, {"name", "Raids"}}), ok(nullptr));
    EXPECT_EQ(call("create_channel", {{"id", "guild"}, {"name", "Guild"}}), ok(nullptr));
    EXPECT_EQ(call("delete_channel", {{"id", "guild"}}), ok(nullptr));
    EXPECT_EQ(call("channels"), ok({{{"id", "raids"}, {"name", "Raids"}}}));
    EXPECT_EQ(call("is_permission_granted"), ok(true));
    // These three answer with a text, whereas `is_permission_granted` answers with a boolean.
    for (const char* command : {"check_permissions", "permission_state", "request_permission"}) {
        EXPECT_EQ(call(command), ok("granted")) << command;
    }
}

// A page's notifications within a time it sets.
class NotificationLimitTest : public NotificationServiceTest {
  protected:
    json show_from(const Caller& page, std::size_t count = 1) {
        json list = json::array();
        for (std::size_t i = 0; i < count; ++i) {
            list.push_back({{"title", "t"}});
        }
        return dispatched(services, count == 1 ? "notification:show" : "notification:post_batch",
                          count == 1 ? json{{"title", "t"}} : json{{"notifications", list}}, page);
    }

    std::chrono::steady_clock::time_point now{};
    core::NotificationService timed{display, deliveries, [this] { return now; }};
    void SetUp() override { host.notification_service = &timed; }
};

TEST_F(NotificationLimitTest, APageShowsTenInTenSecondsCountedByItsOrigin) {
    const Caller page{"main", "main", PageOrigin::remote, "https://www.korvessa.example/a"};
    const Caller same_origin{"main", "main", PageOrigin::remote,
                             "https://www.korvessa.example/b?x=1"};
    const Caller other_origin{"main", "main", PageOrigin::remote, "https://other.example/a"};
    const json too_many = error("too many notifications: a page may show 10 in 10 seconds");
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(show_from(i % 2 == 0 ? page : same_origin).contains("ok")) << i;
    }
    EXPECT_EQ(show_from(page, 3), too_many) << "a batch that would pass the rate shows nothing";
    EXPECT_TRUE(show_from(page, 2).contains("ok"));
    EXPECT_EQ(show_from(same_origin), too_many) << "another address of the same origin";
    EXPECT_TRUE(show_from(other_origin).contains("ok"));
    EXPECT_TRUE(show_from(built_in_page).contains("ok"));
    now += std::chrono::milliseconds(9999);
    EXPECT_EQ(show_from(page), too_many);
    now += std::chrono::milliseconds(1);
    EXPECT_TRUE(show_from(page).contains("ok"));
    EXPECT_EQ(display.last_id, 13u);
}

TEST_F(NotificationLimitTest, TheOldestShownNotificationGoesForANewOneAndChannelsAreBounded) {
    for (int i = 0; i < 70; ++i) {
        now += std::chrono::seconds(1);
        ASSERT_TRUE(show_from(built_in_page).contains("ok")) << i;
    }
    const json active = call("active")["ok"];
    ASSERT_EQ(active.size(), 64u);
    EXPECT_EQ(active.front()["id"], 7);
    EXPECT_EQ(display.closed, (std::vector<std::uint32_t>{1, 2, 3, 4, 5, 6}));

    for (int i = 0; i < 64; ++i) {
        ASSERT_EQ(call("create_channel", {{"id", std::to_string(i)}, {"name", "n"}}), ok(nullptr));
    }
    EXPECT_EQ(call("create_channel", {{"id", "64"}, {"name", "n"}}),
              error("at most 64 channels are kept"));
    EXPECT_EQ(call("create_channel", {{"id", "3"}, {"name", "renamed"}}), ok(nullptr));
}

}  // namespace
