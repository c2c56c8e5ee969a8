// The services' dispatch: a call goes to its service by the name before the colon. A plug-in
// service's commands are refused while the program has not registered it.
#include "platform/core/services.hpp"

#include <algorithm>
#include <initializer_list>
#include <utility>

namespace platform::core {

bool Deliveries::valid_frame(std::string_view frame) {
    return frame.size() == 32 && std::ranges::all_of(frame, [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

void Services::dispatch(Call call) {
    const std::string_view key = call->name();
    const auto colon = key.find(':');
    const std::string_view service = key.substr(0, colon);
    const std::string_view command = colon == std::string_view::npos ? "" : key.substr(colon + 1);
    const auto plugin_missing = [&](PluginKind kind) {
        if (host_.has_plugin(kind)) {
            return false;
        }
        call->reject("the " + std::string(plugin_name(kind)) + " service is not registered");
        return true;
    };
    if (service == "app") {
        app_info(call, command);
    } else if (service == "event") {
        events(call, command);
    } else if (service == "path") {
        host_.paths(call, command);
    } else if (service == "resource") {
        resources(call, command);
    } else if (service == "window") {
        host_.windows(call, command);
    } else if (service == "dialog") {
        if (!plugin_missing(PluginKind::dialog)) {
            host_.dialogs(call, command);
        }
    } else if (service == "shell") {
        if (!plugin_missing(PluginKind::shell)) {
            shell(call, command);
        }
    } else if (service == "placement") {
        if (!plugin_missing(PluginKind::window_positioning)) {
            placement(call, command);
        }
    } else if (service == "notification") {
        if (!plugin_missing(PluginKind::notification)) {
            host_.notifications(call, command);
        }
    } else if (service == "hotkey") {
        host_.hotkeys(call, command);
    } else {
        // Images, menus and tray icons from pages come later.
        not_available(call);
    }
}

nlohmann::json Services::features(const CommandAuthority& authority, const Caller& caller) const {
    const auto may = [&](PluginKind kind, std::initializer_list<std::string_view> keys) {
        return host_.has_plugin(kind) && std::ranges::all_of(keys, [&](std::string_view key) {
                   return authority.check(key, caller) == Verdict::allowed;
               });
    };
    return {
        {"dialog", may(PluginKind::dialog, {"dialog:message", "dialog:confirm"})},
        {"shell", may(PluginKind::shell, {"shell:open"})},
        {"notification", may(PluginKind::notification, {"notification:show"})},
    };
}

bool Services::may_poll(const CommandAuthority& authority, const Caller& caller) const {
    return std::ranges::any_of(
        std::initializer_list<std::string_view>{"event:listen", "hotkey:register",
                                                "notification:add_listener"},
        [&](std::string_view key) { return authority.check(key, caller) == Verdict::allowed; });
}

}  // namespace platform::core
