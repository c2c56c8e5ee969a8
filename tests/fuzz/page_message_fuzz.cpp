// Feeds arbitrary page messages from arbitrary callers through the command router and the
// authority. Input: the calling frame's address, a newline, then the message. Every message must
// get exactly one reply, well-formed and under the request's id; and no address that is not on
// the maker's site may be let through, whatever its spelling.
// (Built without std::expected, which clang 14 cannot compile with libstdc++ 12.)
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "platform/command_router.hpp"

namespace {

using nlohmann::json;

void check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

const platform::CommandAuthority& authority() {
    static const platform::CommandAuthority instance = [] {
        platform::Permissions permissions;
        platform::Grant local;
        local.origin = platform::PageOrigin::local;
        local.windows = {"main"};
        platform::Grant remote;
        remote.origin = platform::PageOrigin::remote;
        remote.remote = platform::site_pattern("https://www.korvessa.example");
        remote.windows = {"main"};
        for (const char* key : {"window:is_fullscreen", "app:name", "event:emit", "shell:open"}) {
            permissions.table.emplace(key, std::vector{local, remote});
            permissions.catalogue.emplace(key, "");
        }
        permissions.catalogue.emplace("window:set_fullscreen", "");
        return platform::CommandAuthority(std::move(permissions));
    }();
    return instance;
}

bool handle(platform::PageCommand& command) {
    if (command.name() != "greet") {
        return false;
    }
    const json* args = command.args();
    if (args != nullptr && args->contains("name") && (*args)["name"].is_string()) {
        command.resolve((*args)["name"]);
    } else {
        command.reject("invalid args `name` for command `greet`");
    }
    return true;
}

// Independent of the matcher: the address must be the maker's https origin, any case, with no
// port, an empty one or the default one (leading zeros allowed, as the URL standard reads a
// port), followed by nothing or a path, query or fragment.
bool on_maker_site(std::string_view url) {
    constexpr std::string_view origin = "https://www.korvessa.example";
    if (url.size() < origin.size()) {
        return false;
    }
    for (std::size_t i = 0; i < origin.size(); ++i) {
        const char c = url[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != origin[i]) {
            return false;
        }
    }
    auto rest = url.substr(origin.size());
    if (rest.starts_with(':')) {
        rest.remove_prefix(1);
        const auto port = rest.substr(0, rest.find_first_not_of("0123456789"));
        const auto significant = port.find_first_not_of('0');
        if (!port.empty() &&
            (significant == std::string_view::npos || port.substr(significant) != "443")) {
            return false;
        }
        rest.remove_prefix(port.size());
    }
    return rest.empty() || rest[0] == '/' || rest[0] == '?' || rest[0] == '#';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    const auto newline = input.find('\n');
    const std::string_view url = input.substr(0, newline);
    const std::string_view message =
        newline == std::string_view::npos ? std::string_view{} : input.substr(newline + 1);

    platform::Caller caller;
    caller.window = url.size() % 5 == 0 ? "other" : "main";
    caller.webview = caller.window;
    caller.origin = url.empty() ? platform::PageOrigin::local : platform::PageOrigin::remote;
    caller.url = url;

    if (caller.origin == platform::PageOrigin::remote &&
        authority().check("window:is_fullscreen", caller) == platform::Verdict::allowed) {
        check(caller.window == "main" && on_maker_site(url));
    }

    const auto parsed = platform::parse_page_message(message);
    check(parsed.request.has_value() == parsed.error.empty());

    int replies = 0;
    std::string last;
    {
        const platform::CommandRouter router(
            handle, authority(), [](std::shared_ptr<platform::RoutedCommand> call) {
                if (call->id() % 3 == 0) {
                    return;  // dropped: the router must still answer
                }
                call->resolve(call->args() != nullptr ? *call->args() : json(nullptr));
            });
        router.handle_message(message, caller, [&](std::string reply) {
            ++replies;
            last = std::move(reply);
        });
    }
    check(replies == 1);
    const json reply = json::parse(last, nullptr, false);
    check(reply.is_object() && reply.size() == 2 && reply.contains("id"));
    check(reply.contains("ok") != reply.contains("error"));
    if (parsed.id) {
        check(reply["id"] == *parsed.id);
    } else {
        check(reply["id"].is_null());
    }
    return 0;
}
