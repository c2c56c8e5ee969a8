#include "platform/core/command_docs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <string_view>

#include "platform/core/command_table.hpp"
#include "platform/fake/fake_services.hpp"
#include "service_calls.hpp"

namespace {

using namespace service_calls;
namespace core = platform::core;

// A granted row tells its answer and its arguments, each once; a refused one declares nothing.
TEST(CommandDocs, EveryGrantedRowAndOnlyThoseIsDocumented) {
    for (const auto& command : core::command_table()) {
        SCOPED_TRACE(command.key);
        EXPECT_EQ(!command.answer_type.empty(), command.granted);
        EXPECT_EQ(!command.answer.empty(), command.granted);
        if (!command.granted) {
            EXPECT_TRUE(command.arguments.empty() && command.errors.empty());
        }
        std::set<std::string_view> names;
        for (const core::ArgSpec* argument : command.arguments) {
            EXPECT_TRUE(names.insert(argument->name).second) << argument->name << " twice";
            EXPECT_FALSE(argument->type.empty() || argument->meaning.empty()) << argument->name;
            EXPECT_FALSE(json::parse(argument->example, nullptr, false).is_discarded())
                << argument->name << ": " << argument->example;
        }
    }
}

TEST(CommandDocs, HelpersAndShapesHaveOneNameEach) {
    std::map<std::string_view, int> names;
    for (const auto& helper : core::page_api_docs().helpers) {
        ++names[helper.path];
    }
    for (const auto& type : core::page_api_docs().types) {
        ++names[type.name];
    }
    for (const auto& [name, count] : names) {
        EXPECT_EQ(count, 1) << name;
    }
}

// A command called as a page would, over the fake backend, each call on a fresh host.
json call_fresh(std::string_view key, json args) {
    platform::fake::FakeApp app{platform::fake::test_context({})};
    app.add_window({.label = "main", .title = "Velmoria"});
    TestDeliveries deliveries;
    platform::fake::FakeServiceHost host{app, deliveries};
    for (const auto which : {core::SystemDirectory::data, core::SystemDirectory::local_data}) {
        host.folders[which] = "/home/player/.local/share";
    }
    core::Services services{host, deliveries};
    return dispatched(services, std::string(key), std::move(args));
}

json examples(const core::CommandSpec& command) {
    json args = json::object();
    for (const core::ArgSpec* argument : command.arguments) {
        args[std::string(argument->name)] = json::parse(argument->example);
    }
    return args;
}

// The rows say what the handlers read: taking a required argument away, or giving any declared
// argument a value of another type, is an error about that argument. A command that
// answers from its state before it reads everything (an image that does not exist) may give
// that answer instead.
TEST(CommandDocs, DocumentedArgumentsAreTheOnesTheHandlersRead) {
    for (const auto& doc : core::command_table()) {
        if (!doc.granted) {
            continue;
        }
        const json all = examples(doc);
        const json baseline = call_fresh(doc.key, all);
        EXPECT_EQ(baseline.value("error", "").find("does not declare"), std::string::npos)
            << doc.key << ": " << baseline;
        for (const core::ArgSpec* declared : doc.arguments) {
            const core::ArgSpec& argument = *declared;
            const std::string about = "invalid args `" + std::string(argument.name) +
                                      "` for command `" + std::string(doc.key) + "`";
            const auto about_it = [&](const json& reply) {
                const std::string error = reply.value("error", "");
                EXPECT_EQ(error.find("does not declare"), std::string::npos)
                    << doc.key << ": " << error;
                return error.starts_with(about) ||
                       (baseline.contains("error") && reply == baseline);
            };
            if (argument.required) {
                json without = all;
                without.erase(std::string(argument.name));
                EXPECT_TRUE(about_it(call_fresh(doc.key, without)))
                    << doc.key << " without " << argument.name << ": "
                    << call_fresh(doc.key, without);
            }
            if (argument.type == "unknown" || argument.type == "unknown[]") {
                continue;  // anything goes
            }
            json wrong = all;
            wrong[std::string(argument.name)] =
                all[std::string(argument.name)].is_string() ? json(12345) : json("wrong");
            EXPECT_TRUE(about_it(call_fresh(doc.key, wrong)))
                << doc.key << " with a wrong " << argument.name << ": "
                << call_fresh(doc.key, wrong);
        }
    }
}

// A handler reads only what its row declares: the row's own spec reads the argument, a spec of
// another command's (even of the same name) rejects the call, as a fault of the program's.
TEST(CommandDocs, AHandlerReadsOnlyTheArgumentsItsRowDeclares) {
    const auto* set_title = core::find_command("window:set_title");
    ASSERT_NE(set_title, nullptr);
    const core::ArgSpec& title =
        **std::ranges::find(set_title->arguments, "title", &core::ArgSpec::name);
    auto declared = make_call("window:set_title", json{{"title", "Hi"}, {"frame", frame_a}});
    EXPECT_EQ(core::Args(declared->call).text(title), "Hi");
    EXPECT_FALSE(declared->reply.has_value());

    for (const core::ArgSpec* other : {&core::frame_arg, &title}) {
        const std::string command = other == &title ? "window:title" : "window:set_title";
        auto undeclared = make_call(command, json{{"title", "Hi"}, {"frame", frame_a}});
        EXPECT_EQ(core::Args(undeclared->call).text(*other), std::nullopt);
        EXPECT_EQ(reply_of(std::move(undeclared)),
                  invalid(command, other->name, "the command does not declare this argument"));
    }
}

// A copy of `value` whose first text is `text`; unchanged when it holds none.
bool replace_first_text(json& value, const std::string& text) {
    if (value.is_string()) {
        value = text;
        return true;
    }
    if (value.is_structured()) {
        for (auto& item : value) {
            if (replace_first_text(item, text)) {
                return true;
            }
        }
    }
    return false;
}

// A command refuses a text one byte over its argument's limit, before it does anything, while the
// limit itself passes that check.
TEST(CommandDocs, EveryTextLimitIsKept) {
    for (const auto& command : core::command_table()) {
        for (const core::ArgSpec* argument : command.arguments) {
            if (!argument->max_bytes) {
                continue;
            }
            const std::size_t limit = *argument->max_bytes;
            SCOPED_TRACE(std::string(command.key) + " " + std::string(argument->name));
            const json all = examples(command);
            const std::string key(argument->name);
            json over = all;
            ASSERT_TRUE(replace_first_text(over[key], std::string(limit + 1, 'x')))
                << "the example holds no text";
            const std::string reason =
                (over[key].is_string() ? "longer than " : "holds a text longer than ") +
                std::to_string(limit) + " bytes";
            EXPECT_EQ(call_fresh(command.key, over), invalid(command.key, key, reason));
            json at = all;
            replace_first_text(at[key], std::string(limit, 'x'));
            EXPECT_NE(call_fresh(command.key, at), invalid(command.key, key, reason));
        }
    }
}

}  // namespace
