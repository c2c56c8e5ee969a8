/*
 * Tests the path of a page's message through the command router: the program's own handler sees
 * the call first, then the authority decides whether the caller may make it, and only then does a
 * service get it. Page collects the replies and Services stands in for the backend, recording
 * calls and answering, keeping or dropping them. The tests hold the router to one reply per
 * message, also when a handler throws, forgets to answer, or no service exists.
 */
#include "platform/command_router.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "commands.hpp"
#include "platform/core/command_table.hpp"
#include "velmoria/permissions.hpp"

namespace {

using nlohmann::json;
using platform::Caller;
using platform::PageOrigin;

// The two callers share window and label and differ in origin and address, so a different outcome
// for the same command comes from where the page was loaded.
const Caller built_in_page{"main", "main", PageOrigin::local, ""};
const Caller game_page{"main", "main", PageOrigin::remote,
                       "https://game.velmoria.example/qelt/client/login.php"};

// Combines the program's real permission table with the platform's command catalogue. The site
// pattern given here names another host than game_page's address. value() throws if the pattern
// does not parse, which fails the test at once.
platform::CommandAuthority authority() {
    return platform::CommandAuthority(
        {config::permission_table(platform::site_pattern("https://www.korvessa.example").value()),
         platform::core::command_catalogue()});
}

// The page's side of the channel: every reply received, in order.
struct Page {
    std::vector<json> replies;
    // The returned function holds a pointer to this Page, so the Page must outlive every call that
    // can still answer. The tests declare it before Services, so that it is destroyed after any
    // kept calls.
    platform::ReplyFn channel() {
        return [this](std::string reply) { replies.push_back(json::parse(reply)); };
    }
};

// Services that answer every call with its key, unless told to keep or drop calls.
struct Services {
    enum class Mode { answer, keep, drop } mode = Mode::answer;
    std::vector<std::shared_ptr<platform::RoutedCommand>> kept;
    std::vector<std::string> called;

    // In drop mode neither branch runs: the call's last reference here goes when the function
    // returns, with no answer given. The returned function points at this object and reads mode at
    // each call, so a test can change the mode after building the router.
    platform::ServiceFn fn() {
        return [this](std::shared_ptr<platform::RoutedCommand> call) {
            // The name is copied before the call can be moved into kept, after which the pointer
            // would be empty.
            called.emplace_back(call->name());
            if (mode == Mode::answer) {
                call->resolve("served " + std::string(call->name()));
            } else if (mode == Mode::keep) {
                kept.push_back(std::move(call));
            }
        };
    }
};

// The JSON library writes object keys in sorted order, so the text reads args, cmd, id, whatever
// the order here.
std::string request(std::uint64_t id, std::string_view command, json args = json::object()) {
    return json{{"id", id}, {"cmd", command}, {"args", std::move(args)}}.dump();
}

// The replies show which stage decided. greet succeeds even from a game page because the program's
// handler runs before the authority. An unknown name is "not found", while a known one the caller
// may not use is "not allowed". The same window:is_fullscreen is refused to the game page and
// served to the built-in one.
TEST(CommandRouter, ProgramHandlerFirstThenTheAuthorityThenTheServices) {
    struct Case {
        std::string_view what;
        Caller caller;
        std::string command;
        json args;
        json reply;
        bool reaches_services;
    };
    const Case cases[] = {
        {"greet from a built-in page",
         built_in_page,
         "greet",
         {{"name", "Ada"}},
         {{"id", 1}, {"ok", "Ada"}},
         false},
        {"greet from a game page: the program's command is not in the table",
         game_page,
         "greet",
         {{"name", "双线"}},
         {{"id", 1}, {"ok", "双线"}},
         false},
        {"greet with a bad argument",
         built_in_page,
         "greet",
         {{"name", 42}},
         {{"id", 1}, {"error", "invalid args `name` for command `greet`: expected a string"}},
         false},
        {"a name differing in case",
         built_in_page,
         "Greet",
         {{"name", "Ada"}},
         {{"id", 1}, {"error", "Command Greet not found"}},
         false},
        {"a name nobody knows",
         built_in_page,
         "made:up",
         json::object(),
         {{"id", 1}, {"error", "Command made:up not found"}},
         false},
        {"a known service command not granted",
         built_in_page,
         "window:set_fullscreen",
         json::object(),
         {{"id", 1}, {"error", "Command window:set_fullscreen not allowed"}},
         false},
        {"a granted command from a game page",
         game_page,
         "window:is_fullscreen",
         json::object(),
         {{"id", 1}, {"error", "Command window:is_fullscreen not allowed"}},
         false},
        {"a granted command from a built-in page",
         built_in_page,
         "window:is_fullscreen",
         json::object(),
         {{"id", 1}, {"ok", "served window:is_fullscreen"}},
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Page page;
        Services services;
        const platform::CommandRouter router(commands::handle_page_command, authority(),
                                             services.fn());
        router.handle_message(request(1, c.command, c.args), c.caller, page.channel());
        // Fatal, because the next line reads replies[0].
        ASSERT_EQ(page.replies.size(), 1u);
        EXPECT_EQ(page.replies[0], c.reply);
        EXPECT_EQ(services.called.size(), c.reaches_services ? 1u : 0u);
    }
}

TEST(CommandRouter, EveryCallIsAnsweredExactlyOnce) {
    Page page;
    Services services;
    services.mode = Services::Mode::keep;
    // With no program handler, every call goes straight on to the authority and the services.
    const platform::CommandRouter router(nullptr, authority(), services.fn());

    router.handle_message(request(1, "dialog:ask"), built_in_page, page.channel());
    router.handle_message(request(2, "dialog:confirm"), built_in_page, page.channel());
    EXPECT_TRUE(page.replies.empty());  // kept by the service, answered later

    services.kept[0]->resolve(true);
    services.kept[0]->resolve(false);  // a second answer is ignored
    services.kept[0]->reject("late");
    ASSERT_EQ(page.replies.size(), 1u);
    EXPECT_EQ(page.replies[0], (json{{"id", 1}, {"ok", true}}));

    // Clearing the list releases both calls. Call 1 has its answer already and adds nothing; call
    // 2 has none, so letting go of it produces the error reply and the total becomes 2.
    services.kept.clear();  // the service lets go of call 2 without answering it
    ASSERT_EQ(page.replies.size(), 2u);
    EXPECT_EQ(page.replies[1],
              (json{{"id", 2}, {"error", "Command dialog:confirm gave no reply"}}));

    services.mode = Services::Mode::drop;
    router.handle_message(request(3, "dialog:message"), built_in_page, page.channel());
    ASSERT_EQ(page.replies.size(), 3u);
    EXPECT_EQ(page.replies[2]["id"], 3);
    EXPECT_TRUE(page.replies[2].contains("error"));
}

// Claims the call by returning true but never resolves or rejects it.
bool handler_that_forgets(platform::PageCommand& command) {
    return command.name() == "forget";
}

bool handler_that_throws(platform::PageCommand& command) {
    if (command.name() == "throw") {
        throw std::runtime_error("boom");
    }
    return false;
}

// The thrown text "boom" is not part of the reply: the page only learns that the command failed.
// Both routers write to the same Page, so the ids 1 to 3 tell their replies apart.
TEST(CommandRouter, AHandlerThatClaimsACallWithoutAnsweringOrThrowsStillAnswersThePage) {
    Page page;
    const platform::CommandRouter forgetful(handler_that_forgets, authority(), nullptr);
    forgetful.handle_message(request(1, "forget"), built_in_page, page.channel());
    const platform::CommandRouter throwing(handler_that_throws, authority(), nullptr);
    EXPECT_NO_THROW(throwing.handle_message(request(2, "throw"), built_in_page, page.channel()));
    // No services at all: a granted command is refused rather than left hanging.
    throwing.handle_message(request(3, "app:name"), built_in_page, page.channel());

    ASSERT_EQ(page.replies.size(), 3u);
    EXPECT_EQ(page.replies[0], (json{{"id", 1}, {"error", "Command forget gave no reply"}}));
    EXPECT_EQ(page.replies[1], (json{{"id", 2}, {"error", "Command throw failed"}}));
    EXPECT_EQ(page.replies[2], (json{{"id", 3}, {"error", "Command app:name is not available"}}));
}

TEST(CommandRouter, ABurstOfMixedCallsGetsOneReplyEach) {
    Page page;
    Services services;
    const platform::CommandRouter router(commands::handle_page_command, authority(), services.fn());
    // Six kinds: calls that can succeed, an unknown name, a bad argument, and a message cut off
    // after "args": which is not valid JSON. Even that one has to be answered under its own id.
    const std::string kinds[] = {
        request(0, "greet", {{"name", "x"}}), request(0, "window:title"),
        request(0, "window:close"),           request(0, "nope"),
        R"({"id":0,"cmd":"greet","args":)",   request(0, "greet", {{"name", 1}}),
    };
    constexpr std::uint64_t calls = 6000;
    for (std::uint64_t id = 1; id <= calls; ++id) {
        // Kinds and callers both follow the id, so they stay paired: odd ids send kinds 1, 3 and 5
        // from the built-in page, even ids send kinds 0, 2 and 4 from the game page. Id 7, for
        // example, is kind 1, window:title, from the built-in page.
        auto message = kinds[id % std::size(kinds)];
        // The position is searched for because id comes last in the dumped messages but first in
        // the cut-off one. The 6 is the length of "id":0 with its quotes.
        message.replace(message.find("\"id\":0"), 6, "\"id\":" + std::to_string(id));
        router.handle_message(message, id % 2 ? built_in_page : game_page, page.channel());
    }
    ASSERT_EQ(page.replies.size(), calls);
    std::map<std::uint64_t, int> answers;
    for (const auto& reply : page.replies) {
        ++answers[reply["id"].get<std::uint64_t>()];
        // The two flags must differ, so a reply with both ok and error fails, as does one with
        // neither.
        EXPECT_NE(reply.contains("ok"), reply.contains("error")) << reply.dump();
    }
    // 6000 replies with 6000 different ids, the lowest 1 and the highest 6000, leave no room for a
    // missing or doubled answer.
    EXPECT_EQ(answers.size(), calls);
    EXPECT_EQ(answers.begin()->first, 1u);
    EXPECT_EQ(answers.rbegin()->first, calls);
}

TEST(CommandRouter, RawBytesReachTheServiceAsBytes) {
    Page page;
    std::vector<std::uint8_t> received;
    const platform::CommandRouter router(commands::handle_page_command, authority(),
                                         [&](std::shared_ptr<platform::RoutedCommand> call) {
                                             // A call carrying raw bytes has no argument object,
                                             // so args() is null and raw() holds the decoded
                                             // bytes.
                                             EXPECT_EQ(call->args(), nullptr);
                                             const auto raw = call->raw();
                                             // A fatal assertion leaves only this lambda, not the
                                             // test; it keeps the next line from reading bytes
                                             // that are not there.
                                             ASSERT_TRUE(raw);
                                             received.assign(raw->begin(), raw->end());
                                             call->resolve(nullptr);
                                         });
    router.handle_message(R"({"id":4,"cmd":"image:from_encoded","raw":"iVBORw=="})", built_in_page,
                          page.channel());
    EXPECT_EQ(received, (std::vector<std::uint8_t>{0x89, 'P', 'N', 'G'}));
    // greet refuses raw bytes with its invalid-argument error.
    router.handle_message(R"({"id":5,"cmd":"greet","raw":"QWRh"})", built_in_page, page.channel());
    ASSERT_EQ(page.replies.size(), 2u);
    EXPECT_EQ(page.replies[1]["error"],
              "invalid args `name` for command `greet`: expected an argument object");
}

}  // namespace
