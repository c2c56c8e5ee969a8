#pragma once

// Every page command of every service, declared once in one row: its key, what it does, whether
// pages of this program may call it, the handler that answers it over the backend's primitives,
// the arguments the handler reads (through the row's own declarations), its answer and its errors.
// The permission table, the services' catalogue, the dispatch, the text limits and the page-API
// reference are all built from the rows, so a command cannot be granted without a handler nor
// documented otherwise than it reads.

#include <concepts>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

#include "platform/command_authority.hpp"
#include "platform/core/services.hpp"
#include "platform/plugins.hpp"

namespace platform::core {

using CommandHandler = void (*)(ServiceState& state, const Call& call);
struct CommandSpec;

struct ServiceSpec {
    std::string_view name;  // the part of a key before the colon
    std::string_view description;
    // The plug-in the program must have registered for the service's commands to run.
    std::optional<PluginKind> plugin;
    // The rows of the commands it answers, each beside its handler in the service's own file.
    std::span<const CommandSpec> (*rows)() = nullptr;
};

// One of a command's own errors: a text the call answers with, or why the call's argument is
// refused, which it answers as "invalid args `NAME` for command `KEY`: REASON".
struct CommandError {
    // From a literal, a view or a FixedText, each kept for the whole run.
    template <class Text>
    requires std::convertible_to<const Text&, std::string_view>
    constexpr CommandError(const Text& answer) : text(answer) {}  // NOLINT(*-explicit-*)
    constexpr CommandError(const ArgSpec& refused, std::string_view reason)
        : argument(&refused), text(reason) {}

    const ArgSpec* argument = nullptr;
    std::string_view text;
};

inline constexpr bool granted = true;
inline constexpr bool refused = false;

struct CommandSpec {
    std::string_view key;  // "service:command"
    std::string_view description;
    // Granted to built-in pages and to pages of the maker's web site, in window "main".
    bool granted;
    // Reads the arguments and answers the call; none for a refused command, which never runs.
    CommandHandler handler;
    // Every argument the handler reads, in the order the reference lists them.
    std::span<const ArgSpec* const> arguments{};
    std::string_view answer_type{};  // TypeScript
    std::string_view answer{};
    // The command's own errors, beyond those every command can answer and those of its
    // arguments' sizes.
    std::span<const CommandError> errors{};
};

// The fourteen services, and their commands grouped by service.
std::span<const ServiceSpec> service_table();
std::span<const CommandSpec> command_table();

// The part of a key before the colon.
constexpr std::string_view service_of(std::string_view key) {
    return key.substr(0, key.find(':'));
}

// nullptr when no service or command has that name.
const ServiceSpec* find_service(std::string_view name);
const CommandSpec* find_command(std::string_view key);

// Every key with its description.
CommandCatalogue command_catalogue();

}  // namespace platform::core
