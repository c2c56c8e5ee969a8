/*
 * Tests the program's own page command handler without a router. RecordedCommand plays the call:
 * it hands the handler a name and arguments and stores whatever answer comes back. The handler's
 * return value says whether it claimed the call, so the tests check that value together with the
 * stored reply and error.
 */
#include "commands.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

class RecordedCommand final : public platform::PageCommand {
  public:
    RecordedCommand(std::string name, std::optional<nlohmann::json> args)
        : name_(std::move(name)), args_(std::move(args)) {}

    std::string_view name() const override { return name_; }
    // Null stands for a call that carried raw bytes instead of an argument object.
    const nlohmann::json* args() const override { return args_ ? &*args_ : nullptr; }
    void resolve(nlohmann::json reply) override { reply_ = std::move(reply); }
    void reject(std::string error) override { error_ = std::move(error); }

    // Empty means no answer was given, which differs from a reply of JSON null. A second answer
    // would overwrite the first.
    std::optional<nlohmann::json> reply_;
    std::optional<std::string> error_;

  private:
    std::string name_;
    std::optional<nlohmann::json> args_;
};

TEST(Greet, RepliesWithTheNameUnchanged) {
    for (const std::string name : {"", "Ada", "<b>bold</b> & \"quotes\"", "双线8服 玩家"}) {
        RecordedCommand command("greet", nlohmann::json{{"name", name}, {"extra", 1}});
        EXPECT_TRUE(commands::handle_page_command(command));
        // An empty optional equals no value, so this also fails if no reply was given.
        EXPECT_EQ(command.reply_, nlohmann::json(name));
        EXPECT_FALSE(command.error_.has_value());
    }
}

// A bad argument still returns true: the handler claims the call and rejects it, rather than
// passing it on.
TEST(Greet, RejectsArgumentsWithoutAStringName) {
    const std::vector<std::optional<nlohmann::json>> bad_args = {
        nlohmann::json::object(),
        nlohmann::json{{"name", 42}},
        nlohmann::json{{"name", nullptr}},
        nlohmann::json{{"Name", "Ada"}},
        nlohmann::json::array({"Ada"}),
        std::nullopt,  // raw bytes instead of an argument object
    };
    for (const auto& args : bad_args) {
        SCOPED_TRACE(args ? args->dump() : "raw bytes");
        RecordedCommand command("greet", args);
        EXPECT_TRUE(commands::handle_page_command(command));
        EXPECT_FALSE(command.reply_.has_value());
        ASSERT_TRUE(command.error_.has_value());
        EXPECT_TRUE(command.error_->starts_with("invalid args `name` for command `greet`: "))
            << *command.error_;
    }
}

// Names must match exactly, in case and in trailing spaces. An unclaimed call must be left
// unanswered, so that whoever handles it next can reply.
TEST(Greet, OtherNamesAreLeftToThePlatform) {
    for (const char* name : {"Greet", "greet ", "greeting", ""}) {
        RecordedCommand command(name, nlohmann::json{{"name", "Ada"}});
        EXPECT_FALSE(commands::handle_page_command(command)) << name;
        EXPECT_FALSE(command.reply_.has_value());
        EXPECT_FALSE(command.error_.has_value());
    }
}

}  // namespace
