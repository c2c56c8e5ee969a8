#include "platform/core/command_docs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/command_table.hpp"
#include "platform/core/notifications.hpp"
#include "platform/core/page_hotkeys.hpp"
#include "platform/core/tray_icons.hpp"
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
    // Helpers and types are counted in one map, so a helper path equal to a type name counts 2 and
    // fails as well.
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
    // The host refers to the app and the services to the host, so the declaration order matters:
    // destruction runs in reverse and takes the users first.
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

// A handler reads only what its row declares: the row's own declaration reads the argument, a
// declaration of another command's (even of the same name) rejects the call, as a fault of the
// program's.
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

// `text` as a pattern: each word in capitals (RID, N, TEXT, ...) stands for any value, and "..."
// for the rest of an argument error's start.
std::string value_pattern(std::string_view text) {
    static const std::regex placeholder(R"(\b[A-Z]+\b|\\\.\\\.\\\.)");
    static const std::regex special(R"([\\^$.|?*+()\[\]{}])");
    const std::string escaped = std::regex_replace(std::string(text), special, R"(\$&)");
    return std::regex_replace(escaped, placeholder, ".+");
}

// Whether `answer` is one of the errors the row of `key` lists (" / " parting the alternatives of
// one error), as the reference shows them.
bool listed(std::string_view key, const std::string& answer) {
    const core::CommandSpec* row = core::find_command(key);
    if (row == nullptr) {
        return false;
    }
    for (const core::CommandError& error : row->errors) {
        const std::string prefix = error.argument == nullptr
                                       ? std::string()
                                       : "invalid args `" + std::string(error.argument->name) +
                                             "` for command `" + std::string(key) + "`: ";
        std::string_view rest = error.text;
        for (std::size_t cut = 0; cut != std::string_view::npos; rest.remove_prefix(cut + 3)) {
            cut = rest.find(" / ");
            if (std::regex_match(answer, std::regex(value_pattern(prefix) +
                                                    value_pattern(rest.substr(0, cut))))) {
                return true;
            }
            if (cut == std::string_view::npos) {
                break;
            }
        }
    }
    return false;
}

class ListedErrorsTest : public testing::Test {
  protected:
    // The call's error, checked to be one its row lists.
    std::string refused(std::string_view key, json args) {
        const json reply = dispatched(services, std::string(key), std::move(args));
        std::string error = reply.value("error", "");
        EXPECT_FALSE(error.empty()) << key << " answered " << reply;
        EXPECT_TRUE(listed(key, error))
            << key << " answered an error its row does not list: " << error;
        return error;
    }
    json made(std::string_view key, json args) {
        const json reply = dispatched(services, std::string(key), std::move(args));
        EXPECT_TRUE(reply.contains("ok")) << key << " answered " << reply;
        return reply.value("ok", json());
    }

    platform::fake::FakeApp app{platform::fake::test_context({})};
    TestDeliveries deliveries;
    platform::fake::FakeServiceHost host{app, deliveries};
    core::Services services{host, deliveries};
};

// The errors the commands answer are the ones their rows list, values aside: an answer written
// apart from its row drifts from what the reference says.
TEST_F(ListedErrorsTest, EachRefusalIsAnErrorItsRowLists) {
    const json entry =
        made("menu:create", {{"kind", "entry"}, {"text", "Mute"}, {"frame", frame_a}});
    const json menu = made("menu:create", {{"kind", "menu"}, {"frame", frame_a}});
    const struct {
        std::string_view key;
        json args;
    } refusals[] = {
        {"tray:create", {{"menu", entry}, {"frame", frame_a}}},
        {"tray:create", {{"id", "an id with spaces"}, {"frame", frame_a}}},
        {"image:from_pixels",
         {{"width", 2}, {"height", 1}, {"rgba", "AAAAAA=="}, {"frame", frame_a}}},
        {"image:from_encoded", {{"bytes", "not Base64!"}, {"frame", frame_a}}},
        {"placement:move_to", {{"position", "middle"}}},
        {"path:resolve_directory", {{"directory", "attic"}}},
        {"path:resolve_directory", {{"directory", "app_data"}, {"path", "../saves"}}},
        {"shell:open", {{"path", "file:///etc/passwd"}}},
        {"hotkey:register", {{"shortcuts", {"K"}}, {"handler", 1}, {"frame", frame_a}}},
        {"hotkey:register", {{"shortcuts", {"Ctrl+C"}}, {"handler", 1}, {"frame", frame_a}}},
        {"menu:create", {{"kind", "gadget"}, {"frame", frame_a}}},
        {"menu:create", {{"kind", "separator"}, {"text", "Go"}, {"frame", frame_a}}},
        {"menu:create", {{"kind", "icon"}, {"text", "Go"}, {"icon", 99}, {"frame", frame_a}}},
        {"menu:insert", {{"rid", menu}, {"entries", {entry}}, {"position", 5}}},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.args.dump());
        refused(refusal.key, refusal.args);
    }

    const json icon = made("tray:create", {{"frame", frame_a}})["rid"];
    refused("tray:set_menu", {{"rid", icon}, {"menu", entry}});
}

// So are the errors of the bounds, whose numbers are the bounds the code keeps.
TEST_F(ListedErrorsTest, TheBoundsAreAnsweredAsTheirRowsSay) {
    const auto past_bound = [&](std::string_view key, std::size_t bound, auto args_of) {
        for (std::size_t i = 0; i < bound; ++i) {
            made(key, args_of(i));
        }
        const std::string error = refused(key, args_of(bound));
        EXPECT_NE(error.find(std::to_string(bound)), std::string::npos) << error;
    };
    past_bound("tray:create", core::max_page_tray_icons, [](std::size_t) {
        return json{{"frame", frame_a}};
    });
    past_bound("notification:create_channel", core::NotificationService::max_channels,
               [](std::size_t i) {
                   return json{{"id", "c" + std::to_string(i)}, {"name", "Channel"}};
               });
    std::vector<std::string> keys;
    for (std::size_t key = 1; key <= core::PageHotkeys::per_document; ++key) {
        keys.push_back("F" + std::to_string(key));
    }
    made("hotkey:register", {{"shortcuts", keys}, {"handler", 1}, {"frame", frame_a}});
    const std::string error =
        refused("hotkey:register", {{"shortcuts", {"F24"}}, {"handler", 1}, {"frame", frame_a}});
    EXPECT_NE(error.find(std::to_string(core::PageHotkeys::per_document)), std::string::npos)
        << error;
}

}  // namespace
