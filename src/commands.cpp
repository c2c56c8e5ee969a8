/*
 * Answers the page command greet by resolving it with its own name argument, or rejecting it with
 * a reason; any other command gets false.
 */
#include "commands.hpp"

#include <string>

namespace commands {

namespace {

void greet(platform::PageCommand& command) {
    const nlohmann::json* args = command.args();
    std::string reason;
    // The null test must come first, since is_object and the find below both dereference args.
    if (args == nullptr || !args->is_object()) {
        reason = "expected an argument object";
    } else if (const auto name = args->find("name"); name == args->end()) {
        reason = "missing required key name";
    } else if (!name->is_string()) {
        reason = "expected a string";
    } else {
        command.resolve(name->get<std::string>());
        return;
    }
    command.reject("invalid args `name` for command `greet`: " + reason);
}

}  // namespace

bool handle_page_command(platform::PageCommand& command) {
    if (command.name() != "greet") {
        return false;
    }
    greet(command);
    return true;
}

}  // namespace commands
