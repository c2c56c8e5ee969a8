// Writes the page authors' reference from the command table's rows and the helpers' and shapes'
// documents: docs/page-api.md
// and docs/velmoria-host.d.ts. `page_api write DIR` writes them into DIR; `page_api check DIR`
// fails, saying how to refresh them, when the files in DIR are not what it would write.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/command_docs.hpp"
#include "platform/core/command_table.hpp"
#include "platform/core/document_frames.hpp"
#include "platform/core/page_hotkeys.hpp"
#include "platform/core/resources.hpp"

namespace {

namespace core = platform::core;

constexpr std::string_view refresh_command = "cmake --build --preset dev --target page-api-docs";
constexpr std::string_view markdown_file = "page-api.md";
constexpr std::string_view typescript_file = "velmoria-host.d.ts";

constexpr std::string_view who_may =
    "built-in pages and pages of the maker's web site, from the top-level document of window "
    "`main`";

// Text as inline code, which may itself hold backticks (the argument errors do).
std::string code(std::string_view text) {
    // Appended piece by piece: GCC 12 at -O3 warns wrongly (-Wrestrict) on "literal" + string.
    const std::string_view fence = text.find('`') == std::string_view::npos ? "`" : "`` ";
    const std::string_view close = fence.size() == 1 ? "`" : " ``";
    std::string out;
    out.reserve(fence.size() + text.size() + close.size());
    out.append(fence).append(text).append(close);
    return out;
}

std::string plugin_note(const core::ServiceSpec& service) {
    if (!service.plugin) {
        return {};
    }
    const std::string name(platform::plugin_name(*service.plugin));
    const std::string_view when = *service.plugin == platform::PluginKind::global_shortcut
                                      ? "when the first game page loads"
                                      : "at start";
    return "Its commands work once the program has registered the " + name +
           " service, which it does " + std::string(when) + "; before that they answer `the " +
           name + " service is not registered`.\n\n";
}

// Whether a documented argument is a text itself rather than something holding texts.
bool is_text(const core::ArgSpec& argument) {
    return argument.type == "string" || argument.type == "string | null";
}

// An argument's meaning, with the limit of its texts.
std::string argument_meaning(const core::ArgSpec& argument) {
    std::string meaning(argument.meaning);
    if (const auto limit = argument.max_bytes) {
        meaning += is_text(argument) ? "; at most " : "; each text in it at most ";
        meaning += std::to_string(*limit) + " bytes";
    }
    return meaning;
}

// The command's own errors: those of its text limits, then the documented ones.
std::vector<std::string> command_errors(const core::CommandSpec& command) {
    std::vector<std::string> errors;
    for (const core::ArgSpec* argument : command.arguments) {
        if (const auto limit = argument->max_bytes) {
            errors.push_back("invalid args `" + std::string(argument->name) + "` ...: " +
                             (is_text(*argument) ? "longer than " : "holds a text longer than ") +
                             std::to_string(*limit) + " bytes");
        }
    }
    for (const core::CommandError& error : command.errors) {
        errors.push_back(error.argument == nullptr ? std::string(error.text)
                                                   : "invalid args `" +
                                                         std::string(error.argument->name) +
                                                         "` ...: " + std::string(error.text));
    }
    return errors;
}

// The example call: the required arguments, the document's token as the page has it.
std::string example_call(const core::CommandSpec& command) {
    std::string args;
    for (const core::ArgSpec* argument : command.arguments) {
        if (!argument->required) {
            continue;
        }
        args += args.empty() ? "{" : ", ";
        args += std::string(argument->name) + ": ";
        args += argument->name == "frame" ? std::string("velmoriaHost.frame")
                                          : nlohmann::json::parse(argument->example).dump();
    }
    std::string call = "await velmoriaHost.invoke(\"" + std::string(command.key) + "\"";
    if (!args.empty()) {
        call += ", " + args + "}";
    }
    return call + ")";
}

void markdown_command(std::ostream& out, const core::CommandSpec& command) {
    out << "### `" << command.key << "`\n\n" << command.description << ".\n\n";
    out << "- **Who may call it:** " << who_may << ".\n";
    if (command.arguments.empty()) {
        out << "- **Arguments:** none.\n";
    } else {
        out << "- **Arguments:**\n";
        for (const core::ArgSpec* argument : command.arguments) {
            out << "  - `" << argument->name << "` (`" << argument->type << "`, "
                << (argument->required ? "required" : "optional")
                << "): " << argument_meaning(*argument) << "\n";
        }
    }
    out << "- **Answer:** `" << command.answer_type << "`: " << command.answer << ".\n";
    const auto errors = command_errors(command);
    if (errors.empty()) {
        out << "- **Errors:** only those every command can answer.\n";
    } else {
        out << "- **Errors**, beyond those every command can answer:\n";
        for (const auto& error : errors) {
            out << "  - " << code(error) << "\n";
        }
    }
    out << "- **Example:** `" << example_call(command) << "`\n\n";
}

std::string markdown() {
    const auto& docs = core::page_api_docs();
    std::ostringstream out;
    out << "# Page API reference\n\n"
        << "<!-- Written by tools/page_api.cpp from the command table "
           "(platform/core/command_table.cpp) and its documents "
           "(platform/core/command_docs*.cpp). Do not edit; refresh with `"
        << refresh_command << "`. -->\n\n"
        << "Pages shown in the program's window call the host through `window.velmoriaHost`. "
           "TypeScript declarations: [velmoria-host.d.ts](velmoria-host.d.ts).\n\n"
        << "```js\nconst title = await velmoriaHost.invoke(\"window:title\");\n```\n\n"
        << "`invoke(command, args)` sends the arguments as one JSON object (bytes as standard "
           "Base64 text) and returns a promise: it resolves with the command's answer, or "
           "rejects with an error text.\n\n"
        << "## Who may call what\n\n"
        << "The commands described below may be called by " << who_may
        << ". Every other page, the game service's pages among them, is refused every command, "
           "and so is every frame of another origin than its top-level document's and every "
           "sandboxed frame. What runs with the top-level document's own origin inside it (its "
           "same-origin frames, srcdoc, about:blank and blob: frames among them, and its "
           "workers) can script that document anyway, so it gets nothing the document lacks: "
           "on Linux its calls count as the document's; on Windows frames are refused and the "
           "host takes no messages from workers. The commands listed under \"Refused to every "
           "page\" are refused to all. Which page calls is decided from what the web view "
           "reports about the caller, never from anything the page sends.\n\n"
        << "## Errors every command can answer\n\n"
        << "Errors are shown as the page receives them; capitals (KEY, RID, N, TEXT) stand for "
           "the call's values, and \"...\" for the start of an argument error.\n\n"
        << "- `Command KEY not allowed`: the calling page may not call it.\n"
        << "- `Command KEY not found`: no command has that key.\n"
        << "- " << code("invalid args `NAME` for command `KEY`: REASON")
        << ": an argument is missing or has the wrong type or value.\n"
        << "- `invalid page message: REASON`: the call itself is malformed (more than 16 MiB, "
           "say).\n\n"
        << "## Resources\n\n"
        << "Images, menus, menu entries and tray icons are resources: the command that makes "
           "one answers with its handle (`rid`), held by the document named in its `frame` "
           "argument (`velmoriaHost.frame`). Only the page that made a resource may use it; "
           "`resource:release` lets it go, and all of a document's resources go when the "
           "document does (a navigation or reload), and never before: a quiet page keeps what "
           "it made. A top-level document holds at most "
        << core::ResourceTable::per_document
        << ", counted over all the tokens it names (at most "
        << core::DocumentFrames::tokens_per_document << "), and at most "
        << core::PageHotkeys::per_document << " shortcuts.\n\n"
        << "## Callbacks\n\n"
        << core::deliveries_doc() << "\n\n"
        << "## Helpers\n\n"
        << "Beside `invoke`, the page script gives these functions; each calls the command "
           "named.\n\n";
    for (const auto& helper : docs.helpers) {
        out << "- `velmoriaHost." << helper.path << "`: " << helper.meaning << ".\n";
    }
    out << "\n## Shapes\n\n";
    for (const auto& type : docs.types) {
        out << "- `" << type.name << "`: " << type.meaning << ".\n  `" << type.definition << "`\n";
    }
    out << "\n";
    for (const auto& service : core::service_table()) {
        out << "## " << service.description << " (`" << service.name << "`)\n\n"
            << plugin_note(service);
        std::string refused;
        for (const auto& command : core::command_table()) {
            if (command.key.substr(0, command.key.find(':')) != service.name) {
                continue;
            }
            if (command.granted) {
                markdown_command(out, command);
            } else {
                refused += "- `" + std::string(command.key) +
                           "`: " + std::string(command.description) + ".\n";
            }
        }
        if (!refused.empty()) {
            out << "Refused to every page:\n\n" << refused << "\n";
        }
    }
    return out.str();
}

// Text for a documentation comment, as a sentence.
std::string comment_text(std::string_view text) {
    std::string out(text);
    if (!out.empty() && out.front() >= 'a' && out.front() <= 'z') {
        out.front() = static_cast<char>(out.front() - 'a' + 'A');
    }
    for (auto at = out.find("*/"); at != std::string::npos; at = out.find("*/", at)) {
        out.replace(at, 2, "* /");
    }
    return out;
}

void typescript_command(std::ostream& out, const core::CommandSpec& command) {
    out << "  /**\n   * " << comment_text(command.description)
        << ".\n   * Answer: " << comment_text(command.answer) << ".\n";
    for (const auto& error : command_errors(command)) {
        out << "   * @throws " << comment_text(error) << "\n";
    }
    out << "   */\n  \"" << command.key << "\": {\n    args: ";
    if (command.arguments.empty()) {
        // Not {}, which would take any object.
        out << "Record<string, never>";
    } else {
        out << "{\n";
        for (const core::ArgSpec* argument : command.arguments) {
            out << "      /** " << comment_text(argument_meaning(*argument)) << " */\n      "
                << argument->name << (argument->required ? "" : "?") << ": " << argument->type
                << ";\n";
        }
        out << "    }";
    }
    out << ";\n    answer: " << command.answer_type << ";\n  };\n";
}

// The helpers below velmoriaHost, grouped by the object they are on.
std::map<std::string_view, std::vector<const core::HelperDoc*>> helper_groups() {
    std::map<std::string_view, std::vector<const core::HelperDoc*>> groups;
    for (const auto& helper : core::page_api_docs().helpers) {
        groups[helper.path.substr(0, helper.path.find('.'))].push_back(&helper);
    }
    return groups;
}

std::string typescript() {
    const auto& docs = core::page_api_docs();
    std::ostringstream out;
    out << "// The page API of window.velmoriaHost. Written by tools/page_api.cpp from the "
           "command table;\n// do not edit. Refresh with `"
        << refresh_command << "`.\n\n";
    for (const auto& type : docs.types) {
        out << "/** " << comment_text(type.meaning) << ". */\ntype " << type.name << " = "
            << type.definition << ";\n\n";
    }
    out << "/** The commands a built-in page or a page of the maker's web site may call. */\n"
        << "interface VelmoriaCommands {\n";
    for (const auto& command : core::command_table()) {
        if (command.granted) {
            typescript_command(out, command);
        }
    }
    out << "}\n\n"
        << "/** A command's arguments: optional where the command needs none. */\n"
        << "type VelmoriaCommandArgs<K extends keyof VelmoriaCommands> =\n"
        << "  {} extends VelmoriaCommands[K][\"args\"]\n"
        << "    ? [args?: VelmoriaCommands[K][\"args\"]]\n"
        << "    : [args: VelmoriaCommands[K][\"args\"]];\n\n"
        << "interface VelmoriaHost {\n"
        << "  /** Calls a host command; rejects with the command's error text. */\n"
        << "  invoke<K extends keyof VelmoriaCommands>(\n"
        << "    command: K,\n"
        << "    ...args: VelmoriaCommandArgs<K>\n"
        << "  ): Promise<VelmoriaCommands[K][\"answer\"]>;\n"
        << "  /** This document's token: the `frame` of the commands that make resources. */\n"
        << "  readonly frame: string;\n";
    for (const auto& [group, helpers] : helper_groups()) {
        out << "  readonly " << group << ": {\n";
        for (const auto* helper : helpers) {
            out << "    /** " << comment_text(helper->meaning) << ". */\n    readonly "
                << helper->path.substr(helper->path.find('.') + 1) << ": " << helper->signature
                << ";\n";
        }
        out << "  };\n";
    }
    out << "}\n\n"
        << "interface Window {\n  readonly velmoriaHost: VelmoriaHost;\n}\n"
        << "declare var velmoriaHost: VelmoriaHost;\n";
    return out.str();
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool write_text(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

// Every granted command's row needs its answer (a unit test says which are missing).
bool documented() {
    bool all = true;
    for (const auto& command : core::command_table()) {
        if (command.granted && command.answer_type.empty()) {
            std::fprintf(stderr, "page_api: %.*s has no answer in its row\n",
                         static_cast<int>(command.key.size()), command.key.data());
            all = false;
        }
    }
    return all;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string_view mode = argc == 3 ? argv[1] : "";
    if (mode != "write" && mode != "check") {
        std::fprintf(stderr, "usage: page_api write|check DIR\n");
        return 2;
    }
    if (!documented()) {
        return 1;
    }
    const std::string dir = argv[2];
    const std::pair<std::string_view, std::string> files[] = {
        {markdown_file, markdown()},
        {typescript_file, typescript()},
    };
    bool current = true;
    for (const auto& [name, text] : files) {
        const std::string path = dir + "/" + std::string(name);
        if (mode == "write") {
            if (!write_text(path, text)) {
                std::fprintf(stderr, "page_api: cannot write %s\n", path.c_str());
                return 1;
            }
        } else if (read_text(path) != text) {
            std::fprintf(stderr, "page_api: %s is not what the command table says\n", path.c_str());
            current = false;
        }
    }
    if (!current) {
        std::fprintf(stderr, "Refresh the page-API reference with: %.*s\n",
                     static_cast<int>(refresh_command.size()), refresh_command.data());
        return 1;
    }
    return 0;
}
