#include "platform/core/page_scripts.hpp"

#include <gtest/gtest.h>

#include <array>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>

#include "platform/core/command_table.hpp"

namespace {

namespace core = platform::core;

// The script with every service's part, split into the command keys it is handed and the rest.
struct Script {
    nlohmann::json keys;
    std::string rest;
};

Script script_with_every_part() {
    const std::array plugins{platform::PluginKind::notification,
                             platform::PluginKind::window_positioning, platform::PluginKind::dialog,
                             platform::PluginKind::shell, platform::PluginKind::global_shortcut};
    const std::string script = core::page_script(plugins);
    const std::string start = "const commands = ";
    const auto from = script.find(start);
    const auto to = script.find(";\n", from);
    EXPECT_NE(from, std::string::npos);
    return {nlohmann::json::parse(script.substr(from + start.size(), to - from - start.size())),
            script.substr(0, from) + script.substr(to)};
}

// The scripts name commands only through the keys the table hands them: none spells a key again,
// and each one they name is a command pages may call.
TEST(PageScripts, NameCommandsOnlyThroughTheTablesKeys) {
    const Script script = script_with_every_part();
    for (const auto& command : core::command_table()) {
        const auto colon = command.key.find(':');
        const std::string service(command.key.substr(0, colon));
        const std::string name(command.key.substr(colon + 1));
        EXPECT_EQ(script.keys.contains(service) && script.keys[service].contains(name),
                  command.granted)
            << command.key;
        if (command.granted) {
            EXPECT_EQ(script.keys[service][name], command.key);
        }
        EXPECT_EQ(script.rest.find("\"" + std::string(command.key) + "\""), std::string::npos)
            << command.key << " is spelled in a page script";
    }
    const std::regex named(R"(commands\.([a-z_]+)\.([a-z_]+))");
    int uses = 0;
    for (auto it = std::sregex_iterator(script.rest.begin(), script.rest.end(), named);
         it != std::sregex_iterator(); ++it, ++uses) {
        const auto key = (*it)[1].str() + ":" + (*it)[2].str();
        const auto* command = core::find_command(key);
        EXPECT_TRUE(command != nullptr && command->granted) << key << " is no command pages call";
    }
    EXPECT_GT(uses, 0);
}

}  // namespace
