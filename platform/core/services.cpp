// The services' dispatch: a call runs its command's handler from the command table. A plug-in
// service's commands are refused while the program has not registered it.
#include "platform/core/services.hpp"

#include <algorithm>
#include <initializer_list>
#include <utility>

#include "platform/core/command_table.hpp"
#include "service_handlers.hpp"

namespace platform::core {

bool Deliveries::valid_frame(std::string_view frame) {
    return frame.size() == 32 && std::ranges::all_of(frame, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

namespace {

// The longest text in a value: the value itself, or any text inside it.
std::size_t longest_text(const nlohmann::json& value) {
    if (value.is_string()) {
        return value.get_ref<const std::string&>().size();
    }
    std::size_t longest = 0;
    if (value.is_structured()) {
        for (const auto& item : value) {
            longest = std::max(longest, longest_text(item));
        }
    }
    return longest;
}

// Rejects the call when an argument holds a text beyond its limit.
bool within_text_limits(const CommandSpec& command, const Call& call) {
    const Args args(call);
    return std::ranges::all_of(command.arguments, [&](const ArgSpec* argument) {
        const nlohmann::json* value = argument->max_bytes ? args.find(*argument) : nullptr;
        if (value == nullptr || longest_text(*value) <= *argument->max_bytes) {
            return true;
        }
        args.invalid(*argument, std::string(value->is_string() ? "longer than "
                                                               : "holds a text longer than ") +
                                    std::to_string(*argument->max_bytes) + " bytes");
        return false;
    });
}

}  // namespace

void Services::dispatch(const Call& call) {
    const CommandSpec* command = find_command(call->name());
    if (command == nullptr || command->handler == nullptr) {
        // The router lets through only what the table grants; anything else is a fault of the
        // caller's, answered as the router would.
        call->reject(command == nullptr ? command_not_found(call->name())
                                        : command_not_allowed(call->name()));
        return;
    }
    const ServiceSpec* service = find_service(service_of(command->key));
    if (service->plugin && !state_.host.has_plugin(*service->plugin)) {
        call->reject("the " + std::string(plugin_name(*service->plugin)) +
                     " service is not registered");
        return;
    }
    if (within_text_limits(*command, call)) {
        command->handler(state_, call);
    }
}

void Services::documents_gone(std::string_view window) {
    state_.host.open_boxes().dismiss_page_boxes(window);
    state_.resources.drop_gone(state_.deliveries);
    refresh_menu_bars(state_);
}

nlohmann::json Services::features(const CommandAuthority& authority, const Caller& caller) const {
    const auto allowed = [&](const CommandSpec& command) {
        return authority.check(command.key, caller) == Verdict::allowed;
    };
    // The services whose page parts stand in for the web view's own alert, links and
    // notifications: a page uses one when it may call every command the service grants.
    nlohmann::json features = nlohmann::json::object();
    for (const PluginKind kind :
         {PluginKind::dialog, PluginKind::shell, PluginKind::notification}) {
        const ServiceSpec& service =
            *std::ranges::find(service_table(), kind, &ServiceSpec::plugin);
        features[std::string(service.name)] =
            state_.host.has_plugin(kind) &&
            std::ranges::all_of(command_table(), [&](const CommandSpec& command) {
                return !command.granted || service_of(command.key) != service.name ||
                       allowed(command);
            });
    }
    return features;
}

bool Services::may_poll(const CommandAuthority& authority, const Caller& caller) const {
    // The commands that register a callback of the page's, which the host then calls.
    return std::ranges::any_of(command_table(), [&](const CommandSpec& command) {
        return std::ranges::find(command.arguments, &handler_arg) != command.arguments.end() &&
               authority.check(command.key, caller) == Verdict::allowed;
    });
}

}  // namespace platform::core
