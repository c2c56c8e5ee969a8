#include "platform/core/page_scripts.hpp"

#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/command_table.hpp"

namespace platform::core {

namespace page_script_text {
extern const std::string_view bridge;
extern const std::string_view transport_scheme;
extern const std::string_view transport_messages;
extern const std::string_view dialog;
extern const std::string_view shell;
extern const std::string_view notification;
extern const std::string_view placement;
}  // namespace page_script_text

namespace {

std::string_view part_of(PluginKind kind) {
    switch (kind) {
        case PluginKind::notification:
            return page_script_text::notification;
        case PluginKind::window_positioning:
            return page_script_text::placement;
        case PluginKind::dialog:
            return page_script_text::dialog;
        case PluginKind::shell:
            return page_script_text::shell;
        case PluginKind::global_shortcut:
            break;  // the page's keys are part of the bridge
    }
    // An empty part means the kind adds no script of its own; page_script then leaves out its
    // call.
    return {};
}

// The keys of the commands pages may call, as the page scripts name them: `commands.event.listen`
// is "event:listen". Taken from the command table, so that no script spells a key again.
std::string command_keys() {
    nlohmann::json keys = nlohmann::json::object();
    for (const CommandSpec& command : command_table()) {
        if (command.granted) {
            const auto colon = command.key.find(':');
            keys[std::string(command.key.substr(0, colon))]
                [std::string(command.key.substr(colon + 1))] = command.key;
        }
    }
    return keys.dump();
}

// The expression that makes the transport's connect function.
std::string connect_function(PageTransport transport) {
    std::string expression = "(";
    if (transport == PageTransport::web_messages) {
        expression += page_script_text::transport_messages;
        expression += ")()";
        return expression;
    }
    expression += page_script_text::transport_scheme;
    expression += ")(";
    // The JSON dump quotes and escapes the address, so it stands in the script as a string
    // literal.
    expression += nlohmann::json(std::string(app_origin) + std::string(channel_path)).dump();
    expression += ")";
    return expression;
}

}  // namespace

std::string page_script(std::span<const PluginKind> plugins, PageTransport transport) {
    std::string script = "(function () {\n\"use strict\";\nconst commands = " + command_keys() +
                         ";\nconst bridge = (";
    script += page_script_text::bridge;
    script += ")(" + connect_function(transport) + ");\n";
    for (PluginKind kind : plugins) {
        if (const auto part = part_of(kind); !part.empty()) {
            script += "(";
            script += part;
            script += ")(bridge);\n";
        }
    }
    script += "bridge.seal();\n})();\n";
    return script;
}

}  // namespace platform::core
