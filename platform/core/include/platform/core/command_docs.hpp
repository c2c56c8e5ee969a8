#pragma once

// What page authors are told about the page API, declared beside the command table so that the
// reference in docs/ (page-api.md, velmoria-host.d.ts) is generated from the program itself:
// every granted command's arguments, answer and own errors, the helper functions the page
// script puts beside `invoke`, and the shapes they share. Types are TypeScript, as the
// declaration file gives them.

#include <span>
#include <string_view>
#include <vector>

#include "platform/core/command_table.hpp"

namespace platform::core {

// The commands whose rows declare their arguments are documented from the rows themselves.
using ArgumentDoc = ArgSpec;

struct CommandDoc {
    std::string_view key;
    std::vector<ArgumentDoc> arguments;
    std::string_view answer_type;  // TypeScript
    std::string_view answer;
    // The command's own errors, beyond those every command can answer.
    std::vector<std::string_view> errors;
};

// A function of window.velmoriaHost beside `invoke`, added by the page script.
struct HelperDoc {
    std::string_view path;       // below velmoriaHost, such as "event.listen"
    std::string_view signature;  // TypeScript function type
    std::string_view meaning;
};

// A named shape the commands and helpers share.
struct TypeDoc {
    std::string_view name;
    std::string_view definition;  // TypeScript
    std::string_view meaning;
};

struct PageApiDocs {
    std::vector<CommandDoc> commands;
    std::vector<HelperDoc> helpers;
    std::vector<TypeDoc> types;
};

// Every part's documents together.
const PageApiDocs& page_api_docs();
// nullptr when the command has none.
const CommandDoc* find_command_doc(std::string_view key);

// The parts, each in its own file: the menus' and the tray icons' beside the rest.
PageApiDocs common_api_docs();
PageApiDocs menu_api_docs();
PageApiDocs tray_api_docs();

}  // namespace platform::core
